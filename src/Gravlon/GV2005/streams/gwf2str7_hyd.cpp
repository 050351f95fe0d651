// The stream package's reaches as the hydrographs see them.
#include "gwf2str7.hpp"
#include "stream_hyd_view.hpp"
#include "vesk_array.hpp"

namespace {

// STRLOC locates a reach of the period's list; STRLIST holds its stage
// (row 2), flow out (9), flow in (10) and leakage (11).
struct StrReachTables {
    static const vesk::Array<int, 2>& loc() { return GWFSTRMODULE::g->STRLOC; }
    static int count() { return GWFSTRMODULE::g->NSTRACT; }
    static float real(int row, int i) { return GWFSTRMODULE::g->STRLIST(row, i); }
    static constexpr int kRow[] = {2, 9, 10, 11};
};

}  // namespace

// The list is read anew every stress period: the view says so, and the
// hydrographs find their reaches again by their numbers.
hydrograph::StreamReaches GWF2STR7HYD(int IGRID) {
    SGWF2STR7PNT(IGRID);
    return stream_hyd::view<StrReachTables>("STR", GWFSTRMODULE::g->NSTRACT, true);
}
