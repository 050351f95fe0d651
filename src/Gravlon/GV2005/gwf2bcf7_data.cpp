// Per-grid records of the BCF module data: save, point and release.
#include <array>
#include <memory>
#include <string>

#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "vesk_stop.hpp"

namespace {

using GWFBCFMODULE::GWFBCFMODULE_DATA;

constexpr int kMaxGrid = 10;

// Storage made by the allocate-and-read step of each grid; the records only
// refer to it.
std::array<std::unique_ptr<GWFBCFMODULE_DATA>, kMaxGrid> store;
std::array<GWFBCFMODULE_DATA*, kMaxGrid> rec{};

std::size_t slot(int igrid) {
    if (igrid < 1 || igrid > kMaxGrid) {
        vesk::stop(1, "Grid number " + std::to_string(igrid) + " is outside 1 to " + std::to_string(kMaxGrid));
    }
    return static_cast<std::size_t>(igrid - 1);
}

void forget(const GWFBCFMODULE_DATA* d) {
    if (d == nullptr) return;
    for (auto& r : rec) {
        if (r == d) r = nullptr;
    }
    if (GWFBCFMODULE::g == d) GWFBCFMODULE::g = nullptr;
}

}  // namespace

void SGWF2BCF7PSV(int IGRID) { rec[slot(IGRID)] = GWFBCFMODULE::g; }

void SGWF2BCF7PNT(int IGRID) { GWFBCFMODULE::g = rec[slot(IGRID)]; }

void GWF2BCF7DA(int IGRID) {
    const std::size_t s = slot(IGRID);
    GWFBCFMODULE_DATA* d = rec[s];
    rec[s] = nullptr;
    if (d == nullptr) return;
    // Only the storage the record refers to goes; it may belong to any grid
    // slot if the record was saved while another grid was current.
    for (auto& st : store) {
        if (st.get() == d) {
            forget(d);
            st.reset();
        }
    }
}

namespace gwf2bcf7::detail {

GWFBCFMODULE_DATA& fresh_grid(int IGRID) {
    const std::size_t s = slot(IGRID);
    // Storage of an earlier read of this grid that was never released.
    forget(store[s].get());
    store[s] = std::make_unique<GWFBCFMODULE_DATA>();
    GWFBCFMODULE::g = store[s].get();
    return *store[s];
}

}  // namespace gwf2bcf7::detail
