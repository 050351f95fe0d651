// Per-grid records of the BCF module data: save, point and release.
#include "grid_store.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"

namespace {

grid_store::GridStore<GWFBCFMODULE::GWFBCFMODULE_DATA> bcf_data_records{GWFBCFMODULE::g};

}  // namespace

void SGWF2BCF7PSV(int IGRID) { bcf_data_records.save(IGRID); }

void SGWF2BCF7PNT(int IGRID) { bcf_data_records.point(IGRID); }

const GWFBCFMODULE::GWFBCFMODULE_DATA& SGWF2BCF7REC(int IGRID) {
    const GWFBCFMODULE::GWFBCFMODULE_DATA* d = bcf_data_records.find(IGRID);
    return d != nullptr ? *d : *GWFBCFMODULE::g;
}

void GWF2BCF7DA(int IGRID) { bcf_data_records.release(IGRID); }

namespace gwf2bcf7::detail {

GWFBCFMODULE::GWFBCFMODULE_DATA& fresh_grid(int IGRID) { return bcf_data_records.fresh(IGRID); }

}  // namespace gwf2bcf7::detail
