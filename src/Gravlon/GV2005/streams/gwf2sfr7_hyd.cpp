// The streamflow-routing reaches as the hydrographs see them.
#include "gwf2sfr7.hpp"
#include "stream_hyd_view.hpp"
#include "vesk_array.hpp"

namespace {

// RCHINT locates a reach; RCHREAL holds its stage (row 15), flow out (9),
// flow in (10) and leakage (11).
struct SfrReachTables {
    static const vesk::Array<int, 2>& loc() { return GWFSFRMODULE::g->RCHINT; }
    static int count() { return GWFSFRMODULE::g->NSTRM; }
    static float real(int row, int i) { return GWFSFRMODULE::g->RCHREAL(row, i); }
    static constexpr int kRow[] = {15, 9, 10, 11};
};

}  // namespace

hydrograph::StreamReaches GWF2SFR7HYD(int IGRID) {
    SGWF2SFR7PNT(IGRID);
    const GWFSFRMODULE::GWFSFRMODULE_DATA* S = GWFSFRMODULE::g;
    return stream_hyd::view<SfrReachTables>("SFR", S != nullptr ? S->NSTRM : 0, false);
}
