// The storage rate that the link file gives for a cell of hydrogeologic
// units: one convertible cell from 0 to 10 m of one unit, capacity 2, steps
// of 4 days (1/DELT = 0.25), 100 m2, and a specific-yield parameter of 0.1.
#include <gtest/gtest.h>

#include "grid_fixture.hpp"
#include "gwf2huf7.hpp"
#include "layer_flow_link.hpp"
#include "vesk_stop.hpp"

namespace {

// One cell with its unit and parameter tables held in members, while the two module pointers aim
// at them. Those pointers are saved by the member initialisers, which run before the constructor
// body replaces them. The members must therefore outlive each call to rate.
struct OneUnitCell {
    gridtest::MemoryGrid grid{1, 1, 1, 10.0, 10.0};
    GWFHUFMODULE::GWFHUFMODULE_DATA huf;
    PARAMMODULE::PARAMMODULE_DATA par;
    GWFHUFMODULE::GWFHUFMODULE_DATA* saved_huf = GWFHUFMODULE::g;
    PARAMMODULE::PARAMMODULE_DATA* saved_par = PARAMMODULE::g;

    OneUnitCell(bool convertible, bool with_sy) {
        GLOBAL::GLOBAL_DATA& G = grid.G;
        G.LAYBOT.allocate(1);
        G.LAYBOT(1) = 1;
        G.ZBOT.allocate(1, 1, {0, 1});
        G.ZBOT(1, 1, 0) = 10.0f;
        G.ZBOT(1, 1, 1) = 0.0f;
        G.HPREV.allocate(1, 1, 1);
        huf.NHGU = 1;
        huf.LTHUF.allocate(1);
        huf.LTHUF(1) = convertible ? 1 : 0;
        huf.HUFSC1.allocate(1, 1, 1);
        huf.HUFSC1(1, 1, 1) = 2.0f;
        huf.HUFGEOM.allocate(1, 1, 1, 2);
        huf.HUFGEOM(1, 1, 1, 1) = 10.0f;  // top of the unit
        huf.HUFGEOM(1, 1, 1, 2) = 10.0f;  // its thickness
        par.reserve_params(1);
        par.reserve_clusters(1);
        // Without this block no parameter is set up, so a unit has capacity only.
        if (with_sy) {
            par.NPARDEF = 1;
            par.PTYPE(1) = "SY  ";
            par.PVALUE(1) = 0.1f;
            par.IPLIST(1, 1) = 1;
            par.IPLIST(2, 1) = 1;
            par.ICLSTR(1, 1) = 1;  // the unit, no multiplier, no zone
        }
        GWFHUFMODULE::g = &huf;
        PARAMMODULE::g = &par;
    }
    // Puts the earlier pointers back, because the members they would otherwise point to die here.
    ~OneUnitCell() {
        GWFHUFMODULE::g = saved_huf;
        PARAMMODULE::g = saved_par;
    }
    // Positive when the head falls, so water released from storage counts as a gain. From 8 to 6
    // gives 0.1 * 100 * 0.25 * 2 = 5.
    float rate(float hprev, double hnew) {
        grid.G.HPREV(1, 1, 1) = hprev;
        grid.G.HNEW(1, 1, 1) = hnew;
        return LMT7HUFSTORAGE(1, 1, 1, 0.25f);
    }
};

TEST(LinkFileUnitStorage, CapacityAboveTheTopAndSpecificYieldOfTheCrossedUnitBelowIt) {
    struct Case {
        const char* what;
        bool convertible, with_sy;
        float hprev;
        double hnew;
        float want;
    };
    const Case cases[] = {
        // (12 - 10) * 2 * 0.25 above the top, 0.1 * 100 * 0.25 * (10 - 8) below.
        {"falls across the top", true, true, 12.0f, 8.0, 6.0f},
        {"rises across the top", true, true, 8.0f, 12.0, -6.0f},
        {"falls inside the unit", true, true, 8.0f, 6.0, 5.0f},
        {"stays above the top", true, true, 13.0f, 11.0, 1.0f},
        {"stays above the top without specific yield", true, false, 13.0f, 11.0, 1.0f},
        {"confined layer", false, false, 12.0f, 8.0, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new cell for each case; the last one has already restored the pointers, so no case
        // sees another's tables.
        OneUnitCell cell(c.convertible, c.with_sy);
        EXPECT_FLOAT_EQ(cell.rate(c.hprev, c.hnew), c.want);
    }
}

TEST(LinkFileUnitStorage, ConvertibleCellBelowItsTopWithoutSpecificYieldStops) {
    // The fall from 12 to 8 crosses the top at 10. Only the part below the top needs specific
    // yield, which is why the case that stays between 13 and 11 passes without it.
    OneUnitCell cell(true, false);
    EXPECT_THROW(cell.rate(12.0f, 8.0), vesk::VeskStop);
}

}  // namespace
