// The stream package's reaches as the streamflow observations see them.
#include "gwf2str7.hpp"

namespace {

void str_obs_numbers(int p, int& seg, int& rch) {
    const GWFSTRMODULE::GWFSTRMODULE_DATA& S = *GWFSTRMODULE::g;
    seg = S.STRLOC(4, p);
    rch = S.STRLOC(5, p);
}

bool str_obs_cell(int p, int& lay, int& col, int& row) {
    const GWFSTRMODULE::GWFSTRMODULE_DATA& S = *GWFSTRMODULE::g;
    if (S.STRCELL(3, p) != 1) return false;
    lay = S.STRLOC(1, p);
    col = S.STRCELL(1, p);
    row = S.STRCELL(2, p);
    return true;
}

float str_obs_value(int p, flow_obs::StreamReaches::What what) {
    // Stage, conductance, bed bottom and top, flow in, leakage.
    static constexpr int kColumn[] = {2, 3, 4, 5, 10, 11};
    return GWFSTRMODULE::g->STRLIST(kColumn[what], p);
}

}  // namespace

flow_obs::StreamReaches GWF2STR7OBS(int IGRID) {
    SGWF2STR7PNT(IGRID);
    if (GWFSTRMODULE::g == nullptr) return {};
    return {.count = GWFSTRMODULE::g->NSTRACT,
            .numbers = str_obs_numbers,
            .cell = str_obs_cell,
            .value = str_obs_value};
}
