// The subsidence package's no-delay systems as the hydrographs see them.
#include <algorithm>

#include "gwf2bas7zor.hpp"
#include "gwf2sub7.hpp"

namespace {

// Gives the hydrograph code plain functions over the no-delay heads and compactions. They read
// whichever grid GWFSUBMODULE::g points to, so GWF2SUB7HYD points it first and the functions hold
// only while it stays there.
int sub_hyd_layer(int s) { return GWFSUBMODULE::g->LAYND(s); }

int sub_hyd_sb(int klay) { return std::clamp(klay, 0, GWFSUBMODULE::g->NSYSND); }

float sub_hyd_value(bool head, int c, int r, int s) {
    const GWFSUBMODULE::GWFSUBMODULE_DATA& D = *GWFSUBMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // With 10 columns and 5 rows, system 2, row 3, column 4 gives 50 + 20 + 4 = 74.
    const int n = (s - 1) * G.NUMCOL * G.NUMROW + (r - 1) * G.NUMCOL + c;
    return head ? D.NDHCRIT(n) : D.NDCOMP(n);
}

}  // namespace

hydrograph::Interbeds GWF2SUB7HYD(int IGRID) {
    SGWF2SUB7PNT(IGRID);
    return {"SUB", GWFSUBMODULE::g->NSYSND, sub_hyd_layer, sub_hyd_sb, sub_hyd_value};
}
