// The stream package's reaches as the hydrographs see them.
#include "gwf2str7.hpp"

namespace {

int str_hyd_reach_of(int seg, int rch) {
    const GWFSTRMODULE::GWFSTRMODULE_DATA& S = *GWFSTRMODULE::g;
    for (int i = 1; i <= S.NSTRACT; ++i) {
        if (S.STRLOC(4, i) == seg && S.STRLOC(5, i) == rch) return i;
    }
    return 0;
}

void str_hyd_cell(int i, int& col, int& row, int& lay) {
    const GWFSTRMODULE::GWFSTRMODULE_DATA& S = *GWFSTRMODULE::g;
    col = S.STRLOC(3, i);
    row = S.STRLOC(2, i);
    lay = S.STRLOC(1, i);
}

float str_hyd_value(int i, hydrograph::StreamReaches::What what) {
    static constexpr int kColumn[] = {2, 9, 10, 11};
    return GWFSTRMODULE::g->STRLIST(kColumn[what], i);
}

}  // namespace

hydrograph::StreamReaches GWF2STR7HYD(int IGRID) {
    SGWF2STR7PNT(IGRID);
    return {.word = "STR",
            .count = GWFSTRMODULE::g->NSTRACT,
            .reach_of = str_hyd_reach_of,
            .cell = str_hyd_cell,
            .value = str_hyd_value,
            .relists = true};
}
