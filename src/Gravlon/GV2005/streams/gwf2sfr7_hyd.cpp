// The streamflow-routing reaches as the hydrographs see them.
#include "gwf2sfr7.hpp"

namespace {

int sfr_hyd_reach_of(int seg, int rch) {
    const GWFSFRMODULE::GWFSFRMODULE_DATA& S = *GWFSFRMODULE::g;
    for (int i = 1; i <= S.NSTRM; ++i) {
        if (S.RCHINT(4, i) == seg && S.RCHINT(5, i) == rch) return i;
    }
    return 0;
}

void sfr_hyd_cell(int i, int& col, int& row, int& lay) {
    const GWFSFRMODULE::GWFSFRMODULE_DATA& S = *GWFSFRMODULE::g;
    col = S.RCHINT(3, i);
    row = S.RCHINT(2, i);
    lay = S.RCHINT(1, i);
}

float sfr_hyd_value(int i, hydrograph::StreamReaches::What what) {
    static constexpr int kColumn[] = {15, 9, 10, 11};
    return GWFSFRMODULE::g->RCHREAL(kColumn[what], i);
}

}  // namespace

hydrograph::StreamReaches GWF2SFR7HYD(int IGRID) {
    SGWF2SFR7PNT(IGRID);
    const GWFSFRMODULE::GWFSFRMODULE_DATA* S = GWFSFRMODULE::g;
    return {.word = "SFR",
            .count = S != nullptr ? S->NSTRM : 0,
            .reach_of = sfr_hyd_reach_of,
            .cell = sfr_hyd_cell,
            .value = sfr_hyd_value};
}
