// Per-grid records of the BCF module data: save, point and release, and
// what the package shows other packages of its cells.
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "layer_cells.hpp"

namespace {

// This store holds one record per grid number and is bound to the pointer GWFBCFMODULE::g, through
// which the package routines reach the current grid. Saving, pointing, releasing and making a
// fresh record all go through it, so the grid number has to be the same in each of these calls.
grid_store::GridStore<GWFBCFMODULE::GWFBCFMODULE_DATA> bcf_data_records{GWFBCFMODULE::g};

}  // namespace

void SGWF2BCF7PSV(int IGRID) { bcf_data_records.save(IGRID); }

void SGWF2BCF7PNT(int IGRID) { bcf_data_records.point(IGRID); }

// Looks a grid up without making it current; a grid the store does not find gets the current
// record instead, so g must be set by then.
const GWFBCFMODULE::GWFBCFMODULE_DATA& SGWF2BCF7REC(int IGRID) {
    const GWFBCFMODULE::GWFBCFMODULE_DATA* d = bcf_data_records.find(IGRID);
    return d != nullptr ? *d : *GWFBCFMODULE::g;
}

void GWF2BCF7DA(int IGRID) { bcf_data_records.release(IGRID); }

namespace gwf2bcf7::detail {

GWFBCFMODULE::GWFBCFMODULE_DATA& fresh_grid(int IGRID) { return bcf_data_records.fresh(IGRID); }

}  // namespace gwf2bcf7::detail

namespace {

const GWFBCFMODULE::GWFBCFMODULE_DATA& bcf_cells_record(int igrid) { return SGWF2BCF7REC(igrid); }

// The place of layer k among the layers 1 to k whose codes the test takes:
// the slices of the arrays the package keeps for some layers only.
template <class Takes>
int bcf_cells_slice(const GWFBCFMODULE::GWFBCFMODULE_DATA& B, int k, Takes takes) {
    // With LAYCODE 1, 0, 3 and the head-dependent test, layer 3 gets slice 2. A layer that fails
    // the test itself gets the slice of an earlier layer, or 0, so callers test its code first.
    int n = 0;
    for (int l = 1; l <= k; ++l) n += takes(B.LAYCODE(l)) ? 1 : 0;
    return n;
}

bool bcf_cells_head_dependent(int code) { return code == 1 || code == 3; }
bool bcf_cells_convertible(int code) { return code == 2 || code == 3; }

constexpr layer_cells::Reads kBcfCells{
    .layer_type = [](int igrid, int k) { return bcf_cells_record(igrid).LAYCODE(k); },
    .hk = [](int igrid, int c, int r, int k) {
        const auto& B = bcf_cells_record(igrid);
        if (!bcf_cells_head_dependent(B.LAYCODE(k))) return 0.0f;
        return B.HKROW(c, r, bcf_cells_slice(B, k, bcf_cells_head_dependent));
    },
    .anisotropy = [](int igrid, int, int, int k) { return bcf_cells_record(igrid).TRPY(k); },
    .vk = [](int, int, int, int) { return 0.0f; },
    .specific_yield = [](int igrid, int c, int r, int k, double& sy) {
        const auto& B = bcf_cells_record(igrid);
        const auto& G = *GLOBAL::g;
        const double area = G.DELR(c) * G.DELC(r);
        // The capacities are divided by the cell area: 50 in a cell of 100 by 50 gives 0.01. An
        // array of one element or none counts as not kept, and the answer is false.
        if (!bcf_cells_convertible(B.LAYCODE(k))) {
            if (B.SC1.size() <= 1) return false;
            sy = static_cast<double>(B.SC1(c, r, k)) / area;
            return true;
        }
        if (B.SCSEC.size() <= 1) return false;
        sy = static_cast<double>(B.SCSEC(c, r, bcf_cells_slice(B, k, bcf_cells_convertible))) / area;
        return true;
    },
    .storage = [](int igrid, int c, int r, int k) { return bcf_cells_record(igrid).SC1(c, r, k); },
    .bed_vk = [](int, int, int, int) { return 0.0f; },
    .keeps_vertical_conductance = [](int igrid) { return bcf_cells_record(igrid).IWETTING != 0; },
    .vertical_conductance = [](int igrid, int c, int r, int k) { return bcf_cells_record(igrid).CONDVWET(c, r, k); },
    .vertical_resistance = [](int, int, int, int) { return 0.0f; },
    .last_unit_vani = [](int) { return 0.0f; },
};

}  // namespace

layer_cells::Cells GWF2BCF7CELLS(int IGRID) { return {layer_cells::Flow::Bcf, IGRID, &kBcfCells}; }
