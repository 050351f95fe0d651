// The geostatic stress of the interbed packages down a column whose water
// table lies inside a layer: the sediment above the head weighs moist, the
// sediment below it saturated.
#include <gtest/gtest.h>

#include "grid_fixture.hpp"
#include "interbed_stress.hpp"

namespace {

// Three layers of 10 m from 30 m down to 0, a load of 5 on the top; the
// moist gravity 1.7 and the saturated gravity 2.1. With the head at 27 m
// layer 1 holds 3 m moist over 7 m saturated and the layers below are
// saturated; with the head at 3 m layers 1 and 2 weigh moist and layer 3
// holds 7 m moist over 3 m saturated; a dry
// bottom cell (head at its bottom) and an inactive one weigh moist too.
TEST(InterbedStress, GeostaticStressWeighsMoistAboveTheHeadAndSaturatedBelow) {
    gridtest::MemoryGrid grid{1, 1, 3};
    GLOBAL::GLOBAL_DATA& G = grid.G;
    G.ZBOT.allocate(1, 1, {0, 3});
    for (int k = 0; k <= 3; ++k) G.ZBOT(1, 1, k) = 30.0f - 10.0f * k;
    vesk::Array<float, 3> gstrs;
    gstrs.allocate(1, 1, {0, 3});
    vesk::Array<float, 2> moist, sat;
    moist.allocate(1, 1);
    sat.allocate(1, 1);
    moist(1, 1) = 1.7f;
    sat(1, 1) = 2.1f;
    const struct {
        double head;
        int ibound3;
        float g1, g2, g3;
    } cases[] = {
        {27.0, 1, 5.0f + 3 * 1.7f + 7 * 2.1f, 5.0f + 3 * 1.7f + 17 * 2.1f, 5.0f + 3 * 1.7f + 27 * 2.1f},
        {3.0, 1, 5.0f + 10 * 1.7f, 5.0f + 20 * 1.7f, 5.0f + 20 * 1.7f + 7 * 1.7f + 3 * 2.1f},
        {35.0, 1, 5.0f + 10 * 2.1f, 5.0f + 20 * 2.1f, 5.0f + 30 * 2.1f},
        {35.0, 0, 5.0f + 10 * 2.1f, 5.0f + 20 * 2.1f, 5.0f + 20 * 2.1f + 10 * 1.7f},
        {0.0, 1, 5.0f + 10 * 1.7f, 5.0f + 20 * 1.7f, 5.0f + 30 * 1.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "head " << c.head << " ibound " << c.ibound3);
        for (int k = 1; k <= 3; ++k) G.HNEW(1, 1, k) = c.head;
        G.IBOUND(1, 1, 3) = c.ibound3;
        gstrs(1, 1, 0) = 5.0f;
        interbed_stress::geostatic(G, gstrs, moist, sat);
        EXPECT_NEAR(gstrs(1, 1, 1), c.g1, 1e-4f);
        EXPECT_NEAR(gstrs(1, 1, 2), c.g2, 1e-4f);
        EXPECT_NEAR(gstrs(1, 1, 3), c.g3, 1e-4f);
    }
}

}  // namespace
