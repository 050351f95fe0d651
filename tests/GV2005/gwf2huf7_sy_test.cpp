// Specific yield of the hydrogeologic units within a cell whose head rises
// from inside the cell to above its top during the step.
#include <gtest/gtest.h>

#include "gwf2bas7zor.hpp"
#include "gwf2huf7.hpp"

namespace {

// A cell from 0 to 10 m holding unit 1 (10..6 m) and unit 2 (6..0 m); the
// head rises from 2 m to 12 m at the rate factor 0.5 over an area of 100 m2.
// With one Sy parameter on one unit, F = Sy A R: the unit wholly above the
// old head fills completely, F (PB - PT); the unit holding the old head
// fills from it to its top, F (H0 - PT). Neither takes a head coefficient.
TEST(HufSpecificYield, CellFillingUpPastItsTop) {
    struct Case {
        const char* what;
        int unit;
        float sy;
        float rhs;
    };
    for (const Case k : {Case{"unit above the old head", 1, 0.2f, 0.2f * 100.0f * 0.5f * (6.0f - 10.0f)},
                         Case{"unit holding the old head", 2, 0.1f, 0.1f * 100.0f * 0.5f * (2.0f - 6.0f)}}) {
        PARAMMODULE::PARAMMODULE_DATA P;
        P.NPARDEF = 1;
        P.PTYPE.allocate(1);
        P.PTYPE(1) = "SY  ";
        P.PVALUE.allocate(1);
        P.PVALUE(1) = k.sy;
        P.IPLIST.allocate(4, 1);
        P.IPLIST.fill(0);
        P.IPLIST(1, 1) = P.IPLIST(2, 1) = 1;
        P.ICLSTR.allocate(14, 1);
        P.ICLSTR.fill(0);
        P.ICLSTR(1, 1) = k.unit;
        GWFHUFMODULE::GWFHUFMODULE_DATA D;
        D.HUFGEOM.allocate(1, 1, 2, 2);
        D.HUFGEOM(1, 1, 1, 1) = 10.0f;
        D.HUFGEOM(1, 1, 1, 2) = 4.0f;
        D.HUFGEOM(1, 1, 2, 1) = 6.0f;
        D.HUFGEOM(1, 1, 2, 2) = 6.0f;
        PARAMMODULE::PARAMMODULE_DATA* saved_p = PARAMMODULE::g;
        GWFHUFMODULE::GWFHUFMODULE_DATA* saved_d = GWFHUFMODULE::g;
        PARAMMODULE::g = &P;
        GWFHUFMODULE::g = &D;
        float coef = 0.0f, rhs = 0.0f;
        SGWF2HUF7SC2(1, 1, 1, 1, 10.0f, 0.0f, 12.0, 2.0f, 0.5f, coef, rhs, 100.0f, 0);
        PARAMMODULE::g = saved_p;
        GWFHUFMODULE::g = saved_d;
        EXPECT_FLOAT_EQ(rhs, k.rhs) << k.what;
        EXPECT_EQ(coef, 0.0f) << k.what;
    }
}

}  // namespace
