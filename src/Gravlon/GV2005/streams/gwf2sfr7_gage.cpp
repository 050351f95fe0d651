// The streamflow-routing reaches as the gages see them.
#include <utility>

#include "gwf2sfr7.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;
using What = gage::StreamReaches::What;

// The module pointer is read afresh on each call, so the callbacks below hold no grid of their
// own: they answer for the data it points to at that moment, and it must not be null then.
const GWFSFRMODULE_DATA& sfr() { return *GWFSFRMODULE::g; }

// Searches the reaches in order and returns the 1-based index of the first match, or 0 when the
// segment has no such reach; check for 0 before passing the result on as l.
int sfr_gage_reach_of(int seg, int rch) {
    const GWFSFRMODULE_DATA& S = sfr();
    for (int l = 1; l <= S.NSTRM; ++l) {
        if (S.RCHINT(4, l) == seg && S.RCHINT(5, l) == rch) return l;
    }
    return 0;
}

void sfr_gage_cell(int l, int& lay, int& row, int& col) {
    const GWFSFRMODULE_DATA& S = sfr();
    lay = S.RCHINT(1, l);
    row = S.RCHINT(2, l);
    col = S.RCHINT(3, l);
}

float sfr_gage_value(int l, What what) {
    const GWFSFRMODULE_DATA& S = sfr();
    const auto R = [&](int c) { return S.RCHREAL(c, l); };
    switch (what) {
        case What::kStage: return R(15);
        case What::kFlowOut: return R(9);
        case What::kFlowIn: return R(10);
        // A reach of a fixed depth (ICALC 0) keeps its depth in its stage.
        case What::kDepth: return S.SEGINT(1, S.RCHINT(4, l)) == 0 ? R(15) - R(3) : R(7);
        // Row 7 whatever the ICALC, whereas kDepth takes stage less row 3 when ICALC is 0: 12.5 -
        // 12.0 gives 0.5.
        case What::kChannelDepth: return R(7);
        case What::kWidth: return R(5);
        case What::kMidpointFlow: return S.RCHFLWSAV(1, l);
        case What::kPrecipitation: return R(14);
        case What::kEvaporation: return R(13);
        case What::kRunoff: return R(12);
        // SGWF2SFR7UZRO fills this row by length: a reach of 50 in a segment of 200 that receives
        // 8 gets 2.
        case What::kUzfRunoff: return R(24);
        case What::kConductance: return R(16);
        case What::kHeadDifference: return R(17);
        case What::kGradient: return R(18);
        case What::kHead: return R(19);
        case What::kLeakage: return R(11);
        case What::kUzRecharge: return R(21);
        case What::kUzStorageChange: return R(22);
        case What::kUzStorage: return R(23);
    }
    return 0.0f;
}

// A negative from marks a segment fed by a lake, the test GWF2SFR7LAKOUTFLW uses.
void sfr_gage_diversion(int seg, int& from, int& iprior) {
    from = sfr().SEGDIV(1, seg);
    iprior = sfr().SEGDIV(2, seg);
}

float sfr_gage_segment_outflow(int seg) { return sfr().SEGFLWOUT(seg); }
float sfr_gage_segment_flow(int seg) { return sfr().SEGREAL(2, seg); }
int sfr_gage_profile_depths() { return sfr().SFRUZN - 1; }

// Without an unsaturated zone beneath the streams the profile arrays have
// one column.
void sfr_gage_profile(int l, int j, float& depth, float& across, float& first) {
    const GWFSFRMODULE_DATA& S = sfr();
    const int ru = S.IUNSAT == 1 ? l : 1;
    depth = S.SFRUZC(j, ru);
    across = S.SFRUZB(j, ru);
    first = S.SFRUZA(j, ru);
}

// Gives 0 without stream data, so unlike the other callbacks it can be called then.
int sfr_gage_leakage_saved() { return GWFSFRMODULE::g != nullptr ? GWFSFRMODULE::g->ILKSAV : 0; }

// The writer is kept outside the grid data, so a later call replaces it for all grids.
void sfr_gage_set_writer(std::function<void(float time, bool last, int gage_unit)> writer) {
    GWFSFRMODULE::gage_writer = std::move(writer);
}

}  // namespace

gage::StreamReaches GWF2SFR7GAGE(int IGRID) {
    SGWF2SFR7PNT(IGRID);
    const GWFSFRMODULE_DATA* S = GWFSFRMODULE::g;
    // The count is fixed here, while the callbacks read the data when called; 0 means there are no
    // reaches to ask about.
    return {.count = S != nullptr ? S->NSTRM : 0,
            .reach_of = sfr_gage_reach_of,
            .cell = sfr_gage_cell,
            .value = sfr_gage_value,
            .diversion = sfr_gage_diversion,
            .segment_outflow = sfr_gage_segment_outflow,
            .segment_flow = sfr_gage_segment_flow,
            .profile_depths = sfr_gage_profile_depths,
            .profile = sfr_gage_profile,
            .leakage_saved = sfr_gage_leakage_saved,
            .set_writer = sfr_gage_set_writer};
}
