// Numerical routines of the oxygen-stress model and the water-film
// thickness around roots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "unsatb.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1o2num.hpp"
#include "vdx_fixture.hpp"

namespace {

constexpr double PI = 3.141592653589793;

TEST(O2Numerics, RombergIntegratesTheFilmIntegrandExactly) {
    int ntrap = 0;
    struct Case {
        double a, b, q, r;
    };
    for (const Case& c : {Case{1e-6, 22.5, 1e-6, 0.0728}, Case{22.5, 5000.0, 3e-7, 0.0728}, Case{10.0, 11.0, 2.0, 1.0}}) {
        double ss = 0.0;
        vdx::QROMBDTAB(c.a, c.b, ss, c.q, c.r, ntrap);
        const double want = c.q * (c.b * c.b * c.b - c.a * c.a * c.a) / (12.0 * PI * c.r * c.r);
        EXPECT_NEAR(ss, want, 1e-9 * std::fabs(want)) << c.a << " " << c.b;
    }
    double ss = 1.0;
    testing::internal::CaptureStdout();
    vdx::QROMBDTAB(1.0, 5.0, ss, 0.0, 0.0728, ntrap);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ss, 0.0);
    EXPECT_EQ(ntrap, 16);  // converged at stage 5, after 1, 1, 2, 4 and 8 new points
}

TEST(O2Numerics, NevilleExtrapolation) {
    const double xa[] = {0.0, 1.0, 2.0, 4.0};
    double ya[4];
    auto cubic = [](double x) { return 1.0 - 2.0 * x + 0.5 * x * x * x; };
    for (int i = 0; i < 4; ++i) ya[i] = cubic(xa[i]);
    double y = 0.0, dy = 0.0;
    vdx::POLINTD(xa, ya, 4, 2.0, y, dy);
    EXPECT_DOUBLE_EQ(y, ya[2]);
    vdx::POLINTD(xa, ya, 4, -1.5, y, dy);
    EXPECT_NEAR(y, cubic(-1.5), 1e-12);
    vdx::POLINTD(xa, ya, 4, 3.0, y, dy);
    EXPECT_NEAR(y, cubic(3.0), 1e-12);
}

TEST(O2Numerics, BrentRootSearch) {
    int calls = 0;
    auto f = [&](double x) {
        ++calls;
        return x * x - 2.0;
    };
    EXPECT_NEAR(vdx::ZBREND(f, 0.0, 2.0, -2.0, 2.0, 1e-10), std::sqrt(2.0), 1e-10);
    EXPECT_LT(calls, 20);
    calls = 0;
    // A bracket value of zero is the root.
    EXPECT_EQ(vdx::ZBREND(f, 0.0, std::sqrt(2.0), -2.0, 0.0, 1e-10), std::sqrt(2.0));
    EXPECT_EQ(calls, 0);
    // A bracket narrower than the tolerance returns at once.
    EXPECT_EQ(vdx::ZBREND(f, 1.0, 1.0 + 1e-12, -1.0, 1.0, 1e-6), 1.0 + 1e-12);
    EXPECT_EQ(calls, 0);
}

// A retention table of 20 rows from -1e5 cm to -0.2 cm with one moisture
// capacity C (per cm) everywhere, so the pore count has a closed form
// whatever intervals the walk takes.
class Film : public VdxDir {
protected:
    static constexpr double R = 0.0728;
    double C = 1e-4;
    Film() { load(1e-4); }
    void load(double c) {
        C = c;
        vdx::unsatb() = vdx::UNSATB_T{};
        put("hznpar_humex.csv", "name\nloam\n");
        std::string t;
        char buf[200];
        for (int r = 1; r <= 20; ++r) {
            head[r] = -std::pow(10.0, 5.0 - 0.3 * (r - 1));
            std::snprintf(buf, sizeof buf, "%d,%.17g,0.3,1.0,%.17g,0.0\n", r, head[r], C);
            t += buf;
        }
        put("loam_sptab.csv", t);
        int ierr = 0;
        EXPECT_TRUE(vdx::read_horizon_tables("./", vdx::tvkctrl().LUNINFO, ierr));
    }
    ~Film() override { vdx::unsatb() = vdx::UNSATB_T{}; }
    double film(double upper, double suction) const {
        const double n = 0.01 * C * (upper * upper * upper - 1e-18) / (12.0 * PI * R * R);
        return 2.0 * (std::sqrt(1.0 / (PI * n)) - 2.0 * R / suction);
    }
    double head[21]{};
};

TEST_F(Film, PoreCountOverTheTableWalk) {
    double f = 0.0;
    // 50 cm of suction crosses several sampled rows.
    vdx::WATERFILMTHICKNESS(f, 5000.0, R, 0.01 * C, 1);
    EXPECT_NEAR(f, film(5000.0, 5000.0), 1e-5 * f);
    // Within the first midpoint only the last piece counts.
    const double m20 = -50.0 * (head[20] + head[19]);
    vdx::WATERFILMTHICKNESS(f, 0.5 * m20, R, 0.01 * C, 1);
    EXPECT_NEAR(f, std::max(1e-6, film(0.5 * m20, 0.5 * m20)), 1e-5 * f);
    // Beyond the second row's midpoint the integral stops there, but the
    // largest filled pore follows the suction itself. (A capacity small
    // enough to keep the film of that wide range above its floor.)
    load(1e-14);
    const double m2 = -50.0 * (head[2] + head[1]);
    vdx::WATERFILMTHICKNESS(f, 2.0 * m2, R, 0.01 * C, 1);
    EXPECT_NEAR(f, film(m2, 2.0 * m2), 1e-5 * f);
}

TEST_F(Film, FloorsOfTheFilm) {
    double f = 1.0;
    vdx::WATERFILMTHICKNESS(f, 0.1, R, 0.01 * C, 1);  // nearly saturated
    EXPECT_EQ(f, 1e-6);
    vdx::WATERFILMTHICKNESS(f, 5000.0, R, 0.0, 1);  // the last piece holds no pores
    EXPECT_GT(f, 1e-6);
    // Many pores and large ones: the formula would go below the floor.
    vdx::WATERFILMTHICKNESS(f, 20.0, R, 10.0, 1);
    EXPECT_EQ(f, 1e-6);
}

}  // namespace
