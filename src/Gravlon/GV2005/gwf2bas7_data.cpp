// Per-grid records of GLOBAL, GWFBASMODULE and PARAMMODULE, their switching
// and their release.
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_util.hpp"
#include "vesk_stop.hpp"

namespace {

using GLOBAL::GLOBAL_DATA;
using GWFBASMODULE::GWFBASMODULE_DATA;
using PARAMMODULE::PARAMMODULE_DATA;

constexpr int kMaxGrid = gwf2bas7::MAXGRID;

// Storage owned per grid; the records below only refer to it.
std::array<std::unique_ptr<GLOBAL_DATA>, kMaxGrid> global_store;
// The stores and the save records are separate on purpose: a grid made by create_grid is owned
// here and current at once, but its save record stays null until SGWF2BAS7PSV runs.
std::array<std::unique_ptr<GWFBASMODULE_DATA>, kMaxGrid> bas_store;
std::array<std::unique_ptr<PARAMMODULE_DATA>, kMaxGrid> param_store;

// The save records: what SGWF2BAS7PSV wrote for each grid.
std::array<GLOBAL_DATA*, kMaxGrid> global_rec{};
std::array<GWFBASMODULE_DATA*, kMaxGrid> bas_rec{};
std::array<PARAMMODULE_DATA*, kMaxGrid> param_rec{};

// Turns a grid number counted from 1 into an array index, so grid 1 gives 0. The range test has to
// come first: for 0 the cast of -1 to an unsigned type would give a huge index.
std::size_t slot(int igrid) {
    if (igrid < 1 || igrid > kMaxGrid) {
        vesk::stop(1, "Grid number " + std::to_string(igrid) + " is outside 1 to " + std::to_string(kMaxGrid));
    }
    return static_cast<std::size_t>(igrid - 1);
}

}  // namespace

// Saves the three current pointers, not the data behind them, so later changes made through those
// pointers need no new save.
void SGWF2BAS7PSV(int IGRID) {
    const std::size_t s = slot(IGRID);
    global_rec[s] = GLOBAL::g;
    bas_rec[s] = GWFBASMODULE::g;
    param_rec[s] = PARAMMODULE::g;
}

// Makes the saved records of a grid current. For a grid that was not saved, or was released, all
// three pointers become null, which is why GWF2BAS7DA tests for it.
void SGWF2BAS7PNT(int IGRID) {
    const std::size_t s = slot(IGRID);
    GLOBAL::g = global_rec[s];
    GWFBASMODULE::g = bas_rec[s];
    PARAMMODULE::g = param_rec[s];
}

namespace gwf2bas7 {

// Clears every pointer to the grid's storage first and frees the storage last. On a grid that was
// never created the three owners are empty, and only its own save slots are cleared.
void release_grid(int IGRID) {
    const std::size_t s = slot(IGRID);
    GLOBAL_DATA* gl = global_store[s].get();
    GWFBASMODULE_DATA* ba = bas_store[s].get();
    PARAMMODULE_DATA* pa = param_store[s].get();
    // Nothing may keep referring to storage that is about to go.
    for (std::size_t i = 0; i < global_rec.size(); ++i) {
        // All slots are searched because SGWF2BAS7PSV stores whatever is current under the number
        // it is given, so another slot may hold this grid's pointer.
        if (gl != nullptr && global_rec[i] == gl) global_rec[i] = nullptr;
        if (ba != nullptr && bas_rec[i] == ba) bas_rec[i] = nullptr;
        if (pa != nullptr && param_rec[i] == pa) param_rec[i] = nullptr;
    }
    // The grid's own slot goes to null even when it holds another grid's pointer, which the loop
    // above would not match.
    global_rec[s] = nullptr;
    bas_rec[s] = nullptr;
    param_rec[s] = nullptr;
    if (gl != nullptr && GLOBAL::g == gl) GLOBAL::g = nullptr;
    if (ba != nullptr && GWFBASMODULE::g == ba) GWFBASMODULE::g = nullptr;
    if (pa != nullptr && PARAMMODULE::g == pa) PARAMMODULE::g = nullptr;
    global_store[s].reset();
    bas_store[s].reset();
    param_store[s].reset();
}

// Any earlier records of the same number are dropped first. The new ones are current but not
// saved: SGWF2BAS7PSV must follow before anyone points back to this grid.
void create_grid(int IGRID) {
    const std::size_t s = slot(IGRID);
    release_grid(IGRID);
    global_store[s] = std::make_unique<GLOBAL_DATA>();
    bas_store[s] = std::make_unique<GWFBASMODULE_DATA>();
    param_store[s] = std::make_unique<PARAMMODULE_DATA>();
    GLOBAL::g = global_store[s].get();
    GWFBASMODULE::g = bas_store[s].get();
    PARAMMODULE::g = param_store[s].get();
}

bool grid_exists(int IGRID) { return global_store[slot(IGRID)] != nullptr; }

}  // namespace gwf2bas7

namespace {

// Capacity after growth: at least n, at least double the old one, at most
// the limit, so that adding entries one by one stays cheap.
vesk::index_t grown(int n, vesk::index_t have, int limit, const char* what) {
    if (n > limit) {
        vesk::stop(1, std::string("The ") + what + " table holds at most " + std::to_string(limit) + " entries; " +
                          std::to_string(n) + " were asked for");
    }
    // With a limit of 5000, asking for 1 entry of an empty table gives 1000, and asking for 1001
    // when 1000 are held gives 2000. With a limit of 1500 the second case gives 1500.
    return std::min<vesk::index_t>(limit, std::max<vesk::index_t>({n, 2 * have, 1000}));
}

}  // namespace

void PARAMMODULE::PARAMMODULE_DATA::reserve_params(int n) {
    // The length of PNAME stands for the capacity of all five parameter tables, so they must be
    // resized together.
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
    // The grid must be current before its listing unit can be looked up, and the unit closed
    // before release_grid frees the record that holds its number.
    SGWF2BAS7PNT(IGRID);
    GLOBAL_DATA* gl = GLOBAL::g;
    if (gl != nullptr) {
        // The listing file goes with the grid; its unit is free again.
        if (gl->IOUT > 0) fio::close(gl->IOUT);
    }
    gwf2bas7::release_grid(IGRID);
}

void gwf2bas7_util::partition_unavailable(const std::string& what) {
    USTOP("A partitioned (parallel) run needs the MPI partitioning layer, which this build lacks: " + what);
}
