#pragma once
// A grid of the flow model built in memory for tests of kernels that read
// the current grid: uniform cell sizes, every cell variable head, all cell
// arrays allocated and zero. The grid and basic-package records are made
// current for the fixture's lifetime and the earlier ones restored after.
#include "gwf2bas7zor.hpp"

namespace gridtest {

struct MemoryGrid {
    GLOBAL::GLOBAL_DATA G;
    GWFBASMODULE::GWFBASMODULE_DATA B;
    GLOBAL::GLOBAL_DATA* saved_g;
    GWFBASMODULE::GWFBASMODULE_DATA* saved_b;

    MemoryGrid(int nc, int nr, int nl, double delr = 1.0, double delc = 1.0)
        : saved_g(GLOBAL::g), saved_b(GWFBASMODULE::g) {
        G.NUMCOL = nc;
        G.NUMROW = nr;
        G.NLAY = nl;
        G.NCELLS = nc * nr * nl;
        G.DELR.allocate(nc);
        G.DELR.fill(delr);
        G.DELC.allocate(nr);
        G.DELC.fill(delc);
        G.IBOUND.allocate(nc, nr, nl);
        G.IBOUND.fill(1);
        G.HNEW.allocate(nc, nr, nl);
        G.HNEW.fill(0.0);
        G.BUFCEL.allocate(nc, nr, nl);
        G.BUFCEL.fill(0.0);
        for (auto* a : {&G.CONDR, &G.CONDC, &G.CONDV, &G.TCELL, &G.HCOEF, &G.RSIDE, &G.STRT}) {
            a->allocate(nc, nr, nl);
            a->fill(0.0f);
        }
        B.HNOFLO = -999.0f;
        GLOBAL::g = &G;
        GWFBASMODULE::g = &B;
    }
    ~MemoryGrid() {
        GLOBAL::g = saved_g;
        GWFBASMODULE::g = saved_b;
    }
    MemoryGrid(const MemoryGrid&) = delete;
    MemoryGrid& operator=(const MemoryGrid&) = delete;
};

}  // namespace gridtest
