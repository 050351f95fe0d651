// The interbed-storage package's values as the hydrographs see them.
#include <algorithm>

#include "gwf2ibs7.hpp"

namespace {

int ibs_hyd_layer(int n) { return GWFIBSMODULE::g->IBSLAYNUM(n); }

// Counts flagged layers down to klay, capped at the last layer: flags 1, 0, 2 give 1, 1, 2. An
// unflagged layer gets the interbed layer above it, or 0.
int ibs_hyd_sb(int klay) {
    const GWFIBSMODULE::GWFIBSMODULE_DATA& D = *GWFIBSMODULE::g;
    int n = 0;
    for (int k = 1; k <= std::min(klay, static_cast<int>(D.IBSLAYFLAG.extent(1))); ++k) n += D.IBSLAYFLAG(k) > 0 ? 1 : 0;
    return n;
}

float ibs_hyd_value(bool head, int c, int r, int n) {
    const GWFIBSMODULE::GWFIBSMODULE_DATA& D = *GWFIBSMODULE::g;
    return head ? D.IBSHCRIT(c, r, n) : D.IBSCOMP(c, r, n);
}

}  // namespace

hydrograph::Interbeds GWF2IBS7HYD(int IGRID) {
    // The returned functions take no grid and read g when called, so they follow whichever grid is
    // current then.
    SGWF2IBS7PNT(IGRID);
    const GWFIBSMODULE::GWFIBSMODULE_DATA& D = *GWFIBSMODULE::g;
    int n = 0;
    for (int k = 1; k <= D.IBSLAYFLAG.extent(1); ++k) n += D.IBSLAYFLAG(k) > 0 ? 1 : 0;
    return {"IBS", n, ibs_hyd_layer, ibs_hyd_sb, ibs_hyd_value};
}
