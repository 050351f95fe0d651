// Per-grid records of the LPF module data: save, point and release, and
// what the package shows other packages of its cells.
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2lpf7_internal.hpp"

namespace {

// Keeps the LPF records of the grids and hands other packages a table of cell readers. Saving,
// pointing, releasing and creating records go through one store tied to the module pointer g. The
// readers look a record up by grid number on each call, so a Cells value carries no record
// pointer.
grid_store::GridStore<GWFLPFMODULE::GWFLPFMODULE_DATA> lpf_data_records{GWFLPFMODULE::g};

}  // namespace

void GWF2LPF7PSV(int IGRID) { lpf_data_records.save(IGRID); }

void SGWF2LPF7PNT(int IGRID) { lpf_data_records.point(IGRID); }

// Falls back to the current record when the store finds none, so g must then point to one.
const GWFLPFMODULE::GWFLPFMODULE_DATA& SGWF2LPF7REC(int IGRID) {
    const GWFLPFMODULE::GWFLPFMODULE_DATA* d = lpf_data_records.find(IGRID);
    return d != nullptr ? *d : *GWFLPFMODULE::g;
}

void GWF2LPF7DA(int IGRID) { lpf_data_records.release(IGRID); }

namespace gwf2lpf7::detail {

GWFLPFMODULE::GWFLPFMODULE_DATA& fresh_grid(int IGRID) { return lpf_data_records.fresh(IGRID); }

}  // namespace gwf2lpf7::detail

namespace {

const GWFLPFMODULE::GWFLPFMODULE_DATA& lpf_cells_record(int igrid) { return SGWF2LPF7REC(igrid); }

constexpr layer_cells::Reads kLpfCells{
    .layer_type = [](int igrid, int k) { return lpf_cells_record(igrid).LAYTYP(k); },
    .hk = [](int igrid, int c, int r, int k) { return lpf_cells_record(igrid).HK(c, r, k); },
    .anisotropy = [](int igrid, int c, int r, int k) {
        const auto& L = lpf_cells_record(igrid);
        // A positive CHANI is the ratio of the whole layer; otherwise its negated value picks the
        // HANI slice, so -2 reads slice 2.
        const float a = L.CHANI(k) > 0.0f ? L.CHANI(k) : L.HANI(c, r, static_cast<int>(-L.CHANI(k)));
        return static_cast<double>(a);
    },
    .vk = [](int igrid, int c, int r, int k) {
        const auto& L = lpf_cells_record(igrid);
        // With LAYVKA 0, VKA is the conductivity itself, otherwise a ratio: HK 10 and VKA 5 give
        // 2.
        return L.LAYVKA(k) == 0 ? L.VKA(c, r, k) : L.HK(c, r, k) / L.VKA(c, r, k);
    },
    .specific_yield = [](int igrid, int c, int r, int k, double& sy) {
        const auto& L = lpf_cells_record(igrid);
        const auto& G = *GLOBAL::g;
        const int slice = L.LAYTYP(k);
        if (slice < 1 || L.SY.size() <= 1) return false;
        // SY is kept multiplied by the cell area: 2000 in a 100 by 100 cell gives 0.2. The widths
        // come from the current global grid.
        sy = static_cast<double>(L.SY(c, r, slice)) / (G.DELR(c) * G.DELC(r));
        return true;
    },
    .storage = [](int igrid, int c, int r, int k) { return lpf_cells_record(igrid).SS(c, r, k); },
    .bed_vk = [](int igrid, int c, int r, int bed) { return lpf_cells_record(igrid).VKCB(c, r, bed); },
    .keeps_vertical_conductance = [](int) { return false; },
    .vertical_conductance = [](int, int, int, int) { return 0.0f; },
    .vertical_resistance = [](int, int, int, int) { return 0.0f; },
    .last_unit_vani = [](int) { return 0.0f; },
};

}  // namespace

layer_cells::Cells GWF2LPF7CELLS(int IGRID) { return {layer_cells::Flow::Lpf, IGRID, &kLpfCells}; }
