// The views the rows offer the readers that name no package: the listing of
// eliminated cells, the flow observations, the surface-water exchange and
// the readers of layer-flow cells take them from the active rows.
#include <algorithm>
#include <vector>

#include "gv2005_packages.hpp"

namespace gv2005_comp {

namespace {

bool view_row_active(const PackageRow& r, const vesk::Array<int, 1>& IPKUNIT) {
    // Slot 0, which the basic package's row carries, is outside the 1-based unit array, so the
    // range tests must come before the lookup.
    return r.slot > 0 && r.slot <= IPKUNIT.extent(1) && IPKUNIT(r.slot) > 0;
}

}  // namespace

// The returned pointers refer to the static table itself, so they outlive the call.
std::vector<const PackageRow*> eliminated_cell_rows(const vesk::Array<int, 1>& IPKUNIT) {
    std::vector<const PackageRow*> rows;
    for (const PackageRow& r : package_table()) {
        if (r.eliminated.acts_on != nullptr && view_row_active(r, IPKUNIT)) rows.push_back(&r);
    }
    // Table order is not rank order: evapotranspiration (rank 9) stands before general heads (rank
    // 4) in the table but must follow them here.
    std::stable_sort(rows.begin(), rows.end(), [](const PackageRow* a, const PackageRow* b) {
        return a->eliminated.rank < b->eliminated.rank;
    });
    return rows;
}

const PackageRow* observed_row(const vesk::Array<int, 1>& IPKUNIT, int observer) {
    for (const PackageRow& r : package_table()) {
        // An observer of zero or less matches no row, even one whose own observer field holds that
        // number.
        if (r.flow_obs.observer == observer && observer > 0 && view_row_active(r, IPKUNIT)) return &r;
    }
    return nullptr;
}

// Gives 0 when the observed package is inactive.
int observed_unit(const PhaseCall& call, int observer) {
    const PackageRow* r = observed_row(call.G.IPKUNIT, observer);
    return r != nullptr ? call.G.IPKUNIT(r->slot) : 0;
}

flow_obs::BoundaryList observed_list(const PhaseCall& call, int observer) {
    const PackageRow* r = observed_row(call.G.IPKUNIT, observer);
    // A matching row may still lack this view: streams offer reaches and no list, which yields an
    // empty list.
    return r != nullptr && r->flow_obs.list != nullptr ? r->flow_obs.list(call.igrid) : flow_obs::BoundaryList{};
}

flow_obs::StreamReaches observed_reaches(const PhaseCall& call, int observer) {
    const PackageRow* r = observed_row(call.G.IPKUNIT, observer);
    return r != nullptr && r->flow_obs.reaches != nullptr ? r->flow_obs.reaches(call.igrid) : flow_obs::StreamReaches{};
}

flow_obs::ConstantHeadTerms constant_head_terms(const PhaseCall& call, int observer) {
    const PackageRow* r = observed_row(call.G.IPKUNIT, observer);
    // Hands back the function itself, uncalled; null when no active row matches.
    return r != nullptr ? r->flow_obs.constant_head_terms : nullptr;
}

sw_levels::Levels surface_levels(const PhaseCall& call, sw_levels::Kind kind) {
    for (const PackageRow& r : package_table()) {
        if (r.surface_levels.levels == nullptr || r.surface_levels.kind != kind) continue;
        if (view_row_active(r, call.G.IPKUNIT)) return r.surface_levels.levels(call.igrid);
    }
    sw_levels::Levels none;
    // The empty result still carries the kind that was asked for.
    none.kind = kind;
    return none;
}

layer_cells::Cells layer_flow_cells(const PhaseCall& call) {
    for (const PackageRow& r : package_table()) {
        // The first active row in table order wins, so BCF6 comes before LPF and HUF2.
        if (r.cells != nullptr && view_row_active(r, call.G.IPKUNIT)) return r.cells(call.igrid);
    }
    return {};
}

}  // namespace gv2005_comp
