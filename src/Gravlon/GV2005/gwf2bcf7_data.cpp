// Per-grid records of the BCF module data: save, point and release.
#include "grid_store.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"

namespace {

grid_store::GridStore<GWFBCFMODULE::GWFBCFMODULE_DATA> records{GWFBCFMODULE::g};

}  // namespace

void SGWF2BCF7PSV(int IGRID) { records.save(IGRID); }

void SGWF2BCF7PNT(int IGRID) { records.point(IGRID); }

void GWF2BCF7DA(int IGRID) { records.release(IGRID); }

namespace gwf2bcf7::detail {

GWFBCFMODULE::GWFBCFMODULE_DATA& fresh_grid(int IGRID) { return records.fresh(IGRID); }

}  // namespace gwf2bcf7::detail
