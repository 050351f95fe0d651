// Per-grid records of the LPF module data: save, point and release.
#include "grid_store.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2lpf7_internal.hpp"

namespace {

grid_store::GridStore<GWFLPFMODULE::GWFLPFMODULE_DATA> lpf_data_records{GWFLPFMODULE::g};

}  // namespace

void GWF2LPF7PSV(int IGRID) { lpf_data_records.save(IGRID); }

void SGWF2LPF7PNT(int IGRID) { lpf_data_records.point(IGRID); }

const GWFLPFMODULE::GWFLPFMODULE_DATA& SGWF2LPF7REC(int IGRID) {
    const GWFLPFMODULE::GWFLPFMODULE_DATA* d = lpf_data_records.find(IGRID);
    return d != nullptr ? *d : *GWFLPFMODULE::g;
}

void GWF2LPF7DA(int IGRID) { lpf_data_records.release(IGRID); }

namespace gwf2lpf7::detail {

GWFLPFMODULE::GWFLPFMODULE_DATA& fresh_grid(int IGRID) { return lpf_data_records.fresh(IGRID); }

}  // namespace gwf2lpf7::detail
