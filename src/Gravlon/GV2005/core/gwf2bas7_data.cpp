// Per-grid records of GLOBAL, GWFBASMODULE and PARAMMODULE, their switching
// and their release.
#include <algorithm>
#include <string>

#include "vuv7mpi_gxch.hpp"
#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_util.hpp"
#include "grid_store.hpp"
#include "vesk_stop.hpp"

namespace {

using GLOBAL::GLOBAL_DATA;
using GWFBASMODULE::GWFBASMODULE_DATA;
using PARAMMODULE::PARAMMODULE_DATA;

// The three modules of a grid are made, switched and released together.
grid_store::GridStore<GLOBAL_DATA> global_records{GLOBAL::g};
grid_store::GridStore<GWFBASMODULE_DATA> bas_records{GWFBASMODULE::g};
grid_store::GridStore<PARAMMODULE_DATA> param_records{PARAMMODULE::g};

}  // namespace

void SGWF2BAS7PSV(int IGRID) {
    global_records.save(IGRID);
    bas_records.save(IGRID);
    param_records.save(IGRID);
}

void SGWF2BAS7PNT(int IGRID) {
    global_records.point(IGRID);
    bas_records.point(IGRID);
    param_records.point(IGRID);
}

namespace gwf2bas7 {

void release_grid(int IGRID) {
    global_records.release(IGRID);
    bas_records.release(IGRID);
    param_records.release(IGRID);
}

void create_grid(int IGRID) {
    global_records.fresh(IGRID);
    bas_records.fresh(IGRID);
    param_records.fresh(IGRID);
}

bool grid_exists(int IGRID) { return global_records.held(IGRID); }

}  // namespace gwf2bas7

namespace {

// Capacity after growth: at least n, at least double the old one, at most
// the limit, so that adding entries one by one stays cheap.
vesk::index_t grown(int n, vesk::index_t have, int limit, const char* what) {
    if (n > limit) {
        vesk::stop(1, std::string("The ") + what + " table holds at most " + std::to_string(limit) + " entries; " +
                          std::to_string(n) + " were asked for");
    }
    return std::min<vesk::index_t>(limit, std::max<vesk::index_t>({n, 2 * have, 1000}));
}

}  // namespace

void PARAMMODULE::PARAMMODULE_DATA::reserve_params(int n) {
    const vesk::index_t have = PNAME.allocated() ? PNAME.extent(1) : 0;
    if (n <= have) return;
    const vesk::index_t want = grown(n, have, MXPAR, "parameter");
    PVALUE.resize(want);
    IPACTV.resize(want);
    IPLIST.resize(4, want);
    PNAME.resize(want);
    PTYPE.resize(want);
    for (vesk::index_t i = have + 1; i <= want; ++i) {
        PNAME(i) = std::string(10, ' ');
        PTYPE(i) = std::string(4, ' ');
    }
}

void PARAMMODULE::PARAMMODULE_DATA::reserve_clusters(int n) {
    const vesk::index_t have = ICLSTR.allocated() ? ICLSTR.extent(2) : 0;
    if (n <= have) return;
    ICLSTR.resize(14, grown(n, have, MXCLST, "cluster"));
}

void PARAMMODULE::PARAMMODULE_DATA::reserve_instances(int n) {
    const vesk::index_t have = INSTNM.allocated() ? INSTNM.extent(1) : 0;
    if (n <= have) return;
    const vesk::index_t want = grown(n, have, MXINST, "instance-name");
    INSTNM.resize(want);
    for (vesk::index_t i = have + 1; i <= want; ++i) INSTNM(i) = std::string(10, ' ');
}

void GWF2BAS7DA(int IGRID) {
    SGWF2BAS7PNT(IGRID);
    GLOBAL_DATA* gl = GLOBAL::g;
    if (gl != nullptr) {
        // The listing file goes with the grid; its unit is free again. Its
        // last lines reach the disk only here, so a failed close is a failed
        // run.
        if (gl->IOUT > 0) {
            if (fio::listing_unit() == gl->IOUT) fio::set_listing_unit(0);
            fio::close_or_stop(gl->IOUT);
        }
    }
    gwf2bas7::release_grid(IGRID);
}

void gwf2bas7_util::partition_unavailable(const std::string& what) {
    VUV7MPINOTSUPPORTED(what);
    USTOP("Unsupported VUV feature : " + what);
}
