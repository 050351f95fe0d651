// The walk of a phase over the package table: the rows of each phase in
// their order, the refusals the rows declare, and the water link's order.
#include "gv2005_packages.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "fio_input_place.hpp"
#include "grid_store.hpp"
#include "listing_out.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"

namespace gv2005_comp {

namespace {

PhaseEntry entry(const PackageRow& r, Phase phase) {
    switch (phase) {
        case Phase::AllocateRead:
            return r.allocate_read;
        case Phase::PeriodRead:
            return r.period_read;
        case Phase::Advance:
            return r.advance;
        case Phase::Formulate:
            return r.formulate;
        case Phase::Solve:
            return r.solve;
        case Phase::Budget:
            return r.budget;
        case Phase::LinkOutput:
            return r.link_output;
        case Phase::Observe:
            return r.observe;
        case Phase::Report:
            return r.report;
        case Phase::Release:
            return r.release;
    }
    return nullptr;
}

// The entry of the row's density form for the phase (null: none).
PhaseEntry density_entry(const PackageRow& r, Phase phase) {
    if (phase == Phase::Formulate) return r.density.formulate;
    if (phase == Phase::Budget) return r.density.budget;
    if (phase == Phase::Advance) return r.density.advance;
    return nullptr;
}

bool takes_part(const PackageRow& r, Phase phase) {
    return entry(r, phase) != nullptr || density_entry(r, phase) != nullptr;
}

constexpr int kPhases = 10;

// The rows with an entry for the phase, in the phase's order.
std::vector<const PackageRow*> make_order(Phase phase) {
    std::vector<const PackageRow*> rows;
    for (const PackageRow& r : package_table()) {
        if (takes_part(r, phase)) rows.push_back(&r);
    }
    if (phase == Phase::Release) std::reverse(rows.begin(), rows.end());
    if (phase == Phase::LinkOutput) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const PackageRow* a, const PackageRow* b) { return a->link_rank < b->link_rank; });
    }
    if (phase == Phase::PeriodRead || phase == Phase::Advance) {
        // A row that reads another package's period input, or whose values
        // of a step must win over another's, moves behind it.
        const bool read = phase == Phase::PeriodRead;
        for (const PackageRow& r : package_table()) {
            const int after = read ? r.period_read_after : r.advance_after;
            if (after == 0 || !takes_part(r, phase)) continue;
            auto self = std::find(rows.begin(), rows.end(), &r);
            rows.erase(self);
            auto first = std::find_if(rows.begin(), rows.end(),
                                      [&](const PackageRow* p) { return p->slot == after; });
            rows.insert(first == rows.end() ? first : first + 1, &r);
        }
    }
    if (phase == Phase::Formulate) {
        // A row that corrects another package's terms before that package
        // forms them moves ahead of it.
        for (const PackageRow& r : package_table()) {
            if (r.formulate_before == 0 || !takes_part(r, phase)) continue;
            rows.erase(std::find(rows.begin(), rows.end(), &r));
            auto next = std::find_if(rows.begin(), rows.end(),
                                     [&](const PackageRow* p) { return p->slot == r.formulate_before; });
            rows.insert(next, &r);
        }
    }
    return rows;
}

}  // namespace

const std::vector<const PackageRow*>& phase_order(Phase phase) {
    static const std::array<std::vector<const PackageRow*>, kPhases> orders = [] {
        std::array<std::vector<const PackageRow*>, kPhases> o;
        for (int p = 0; p < kPhases; ++p) o[static_cast<std::size_t>(p)] = make_order(static_cast<Phase>(p));
        // A table whose orders let a package read a part of the water link
        // before its writer has written it this pass is a fault of the build.
        const std::string fault = check_water_order([&o](Phase p) { return o[static_cast<std::size_t>(p)]; });
        if (!fault.empty()) vesk::stop(1, "Package table: " + fault);
        return o;
    }();
    return orders[static_cast<std::size_t>(phase)];
}

std::vector<const PackageRow*> hydrograph_rows(const vesk::Array<int, 1>& IPKUNIT) {
    std::vector<const PackageRow*> rows;
    for (const PackageRow& r : package_table()) {
        if (r.hydrograph.allocate_read != nullptr && r.slot > 0 && r.slot <= IPKUNIT.extent(1) && IPKUNIT(r.slot) > 0) {
            rows.push_back(&r);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PackageRow* a, const PackageRow* b) { return a->hydrograph.rank < b->hydrograph.rank; });
    return rows;
}

GageViews gage_views(const PhaseCall& call) {
    GageViews v;
    for (const PackageRow& r : package_table()) {
        if (r.gage.streams == nullptr && r.gage.lakes == nullptr) continue;
        if (r.slot != 0 && !r.always && call.G.IPKUNIT(r.slot) <= 0) continue;
        if (r.gage.streams != nullptr) v.streams = r.gage.streams(call);
        if (r.gage.lakes != nullptr) v.lakes = r.gage.lakes(call);
    }
    return v;
}

const PackageRow* package_row(int slot) {
    if (slot <= 0) return nullptr;
    for (const PackageRow& r : package_table()) {
        if (r.slot == slot) return &r;
    }
    return nullptr;
}

std::array<std::string, 100> package_keys() {
    std::array<std::string, 100> t;
    t.fill("    ");
    for (const PackageRow& r : package_table()) {
        if (r.slot <= 0) continue;
        std::string k(r.key);
        k.resize(4, ' ');
        t[static_cast<std::size_t>(r.slot - 1)] = k;
    }
    return t;
}

namespace {

bool active(const PackageRow& r, const vesk::Array<int, 1>& IPKUNIT) {
    return r.slot > 0 && r.slot <= IPKUNIT.extent(1) && IPKUNIT(r.slot) > 0;
}

}  // namespace

void refuse_unpartitioned(const vesk::Array<int, 1>& IPKUNIT, int IOUT) {
    bool lpar = false;
    VUV7MPIACTIVE(lpar);
    if (!lpar) return;
    // A package this build does not have is refused as such afterwards.
    for (const PackageRow& r : package_table()) {
        if (r.partitioned || r.source == nullptr || !active(r, IPKUNIT)) continue;
        VUV7MPINOTSUPPORTED(std::string(r.key) + " package");
    }
    // Serially the solver is counted after the input has been read. A
    // partitioned run cannot read that far without its solver: the VUV
    // file gives the whole grid that the boxes are cut from. So the count
    // comes first here, with the serial run's reason and status. Every
    // process reads the same name file and stops here together.
    if (!one_solver(IPKUNIT, IOUT)) vesk::stop_together(kStatusNoSolver);
}

// Exactly one solver must solve the cell equations: without one the heads
// would never change and every step would end as converged at its first
// iteration; with two, each would undo the other's work.
bool one_solver(const vesk::Array<int, 1>& IPKUNIT, int IOUT) {
    std::string names;
    int n = 0;
    for (const PackageRow& r : package_table()) {
        if (r.solve != nullptr && IPKUNIT(r.slot) > 0) {
            ++n;
            names += (names.empty() ? "" : ", ") + std::string(r.key);
        }
    }
    if (n == 1) return true;
    const std::string msg = n == 0 ? " ERROR, the name file activates no solver package (one of PCG, SIP, DE4, VUV)"
                                   : " ERROR, the name file activates more than one solver package: " + names;
    listing_out::line(IOUT, "");
    // The multigrid slot takes its name-file key but solves nothing; named
    // as the only solver it would let every step "converge" untouched.
    if (n == 0 && IPKUNIT(M_GV2005_IU::IUGMG) > 0) {
        const std::string gmg = " ERROR, the multigrid solver slot GMG solves no equations";
        listing_out::line(IOUT, gmg);
        listing_out::master(gmg);
    }
    listing_out::line(IOUT, msg);
    listing_out::master(msg);
    return false;
}

std::string state_keepers(const vesk::Array<int, 1>& IPKUNIT) {
    std::string names;
    for (const PackageRow& r : package_table()) {
        if (r.keeps_state && active(r, IPKUNIT)) names += std::string(" ") + r.key;
    }
    return names;
}

bool density_refused(const vesk::Array<int, 1>& IPKUNIT) {
    for (const PackageRow& r : package_table()) {
        if (r.density.refused && active(r, IPKUNIT)) return true;
    }
    return false;
}

namespace {

void shield_all(const PhaseCall& call, int iflag) {
    for (const PackageRow& r : package_table()) {
        if (r.shield != nullptr && active(r, call.G.IPKUNIT)) r.shield(call, iflag);
    }
}

}  // namespace

namespace {

AllocateObserver allocate_observer = nullptr;

}  // namespace

void set_allocate_observer(AllocateObserver observer) { allocate_observer = observer; }

void run_phase(Phase phase, const PhaseCall& call) {
    // Only the allocate-and-read and period-read phases are about input: a
    // stop in any other phase (a solver that fails, a step that does not
    // converge, a cell that goes dry) must not send the user to the file
    // read last. A read made within the phase names its file again.
    if (phase != Phase::AllocateRead && phase != Phase::PeriodRead) fio::forget_input_place();
    const bool density = call.G.IPKUNIT(M_GV2005_IU::IUVDF) > 0;
    for (const PackageRow* r : phase_order(phase)) {
        // A package may switch itself off during an earlier phase.
        if (r->slot != 0 && !r->always && call.G.IPKUNIT(r->slot) <= 0) continue;
        const PhaseEntry e = density && density_entry(*r, phase) != nullptr ? density_entry(*r, phase) : entry(*r, phase);
        if (e == nullptr) continue;
        if (phase == Phase::AllocateRead && allocate_observer != nullptr) allocate_observer(*r, call);
        // A flux onto the highest active cell of a column stops at the
        // cells the shields mark.
        const bool shielded = !density && (phase == Phase::Formulate || phase == Phase::Budget) &&
                              r->top_cell_flux != nullptr && r->top_cell_flux(call);
        if (shielded) shield_all(call, 0);
        e(call);
        if (shielded) shield_all(call, 1);
    }
}

water_link::WaterLink& water_link_of(int igrid) {
    static std::array<water_link::WaterLink, grid_store::kMaxGrid> links;
    return links[grid_store::slot(igrid)];
}

std::span<const Phase> water_written_in(water_link::Kind part) {
    using namespace water_link;
    static constexpr Phase kSetUp[] = {Phase::AllocateRead, Phase::PeriodRead};
    static constexpr Phase kAllocate[] = {Phase::AllocateRead};
    static constexpr Phase kStages[] = {Phase::Advance, Phase::Formulate};
    static constexpr Phase kIteration[] = {Phase::Formulate};
    static constexpr Phase kIterationAndBudget[] = {Phase::Formulate, Phase::Budget};
    switch (part) {
        case kSegments:
            return kSetUp;
        case kLakeCells:
            return kAllocate;
        case kLakeStages:
            return kStages;
        case kRunoff:
        case kLakeToStream:
            return kIteration;
        case kStreamToLake:
            return kIterationAndBudget;
    }
    return {};
}

std::string check_water_order(const std::function<std::vector<const PackageRow*>(Phase)>& order) {
    for (const water_link::Kind part : water_link::kKinds) {
        for (const Phase phase : water_written_in(part)) {
            const std::vector<const PackageRow*> rows = order(phase);
            for (std::size_t w = 0; w < rows.size(); ++w) {
                if ((rows[w]->water_use.writes & part) == 0) continue;
                for (std::size_t r = 0; r < w; ++r) {
                    if ((rows[r]->water_use.reads & part) == 0 || (rows[r]->water_use.writes & part) != 0) continue;
                    static constexpr const char* kNames[] = {"allocate-read", "period-read", "advance", "formulate",
                                                             "solve", "budget", "link-output", "observe",
                                                             "report", "release"};
                    return std::string(rows[r]->key) + " reads in its " + kNames[static_cast<int>(phase)] +
                           " step what " + rows[w]->key + " writes after it (water-link kind " +
                           std::to_string(static_cast<unsigned>(part)) + ")";
                }
            }
        }
    }
    return {};
}

bool slot_available(int slot) {
    const PackageRow* r = package_row(slot);
    return r != nullptr && r->source != nullptr;
}

}  // namespace gv2005_comp
