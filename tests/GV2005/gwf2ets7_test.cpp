// The segmented rate function on its own: rate C = 10, surface S = 100,
// extinction depth X = 4, and the rate the function gives at head h as the
// budget computes it (q = hc h - rc) and as formulate enters it.
#include <gtest/gtest.h>

#include <vector>

#include "gwf2ets7.hpp"

namespace {

struct Points {
    std::vector<float> px, pt;  // inner points 1 ... nseg-1
    float pxdp(int i) const { return px[static_cast<std::size_t>(i - 1)]; }
    float petm(int i) const { return pt[static_cast<std::size_t>(i - 1)]; }
};

gwf2ets7::Terms ets_at(double h, const Points& p) {
    const int nseg = static_cast<int>(p.px.size()) + 1;
    return gwf2ets7::rate_terms(
        10.0f, 100.0f, 4.0f, h, nseg, [&](int i) { return p.pxdp(i); }, [&](int i) { return p.petm(i); });
}

TEST(EtsRateFunction, RatesAlongTheSegments) {
    const Points one{};
    const Points bent{{0.5f}, {0.8f}};
    const Points from_zero{{0.0f, 0.0f}, {0.6f, 0.6f}};  // repeated depth 0: passed at once
    const struct {
        const char* what;
        const Points* p;
        double h;
        double q;  // rate into the aquifer
    } cases[] = {
        {"above the surface", &bent, 101.0, -10.0},
        {"at the surface", &bent, 100.0, -10.0},
        {"at the extinction depth", &bent, 96.0, 0.0},
        {"below it", &bent, 90.0, 0.0},
        {"straight line, half way", &one, 98.0, -5.0},
        {"a quarter of X", &bent, 99.0, -9.0},
        {"half of X, on the inner point", &bent, 98.0, -8.0},
        {"three quarters of X", &bent, 97.0, -4.0},
        {"just below the surface after a point at depth 0", &from_zero, 99.9999, -6.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const gwf2ets7::Terms t = ets_at(c.h, *c.p);
        EXPECT_NEAR(t.q, c.q, 1e-3);
        if (t.kind == 2) {
            // Formulate's single-precision terms give the same flow.
            EXPECT_NEAR(static_cast<double>(t.hc) * c.h - static_cast<double>(t.rc), c.q, 1e-3);
        } else {
            EXPECT_EQ(t.kind, c.q == 0.0 ? 0 : 1);
        }
    }
}

TEST(EtsRateFunction, OneSegmentIsTheStraightLineOfTheLinearPackage) {
    const Points one{};
    const gwf2ets7::Terms t = ets_at(97.0, one);
    ASSERT_EQ(t.kind, 2);
    EXPECT_FLOAT_EQ(t.hc, -(10.0f / 4.0f));
    EXPECT_FLOAT_EQ(t.rc, 10.0f - (100.0f * 10.0f) / 4.0f);
}

}  // namespace
