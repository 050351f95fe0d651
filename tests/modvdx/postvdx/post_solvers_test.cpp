// The tridiagonal solver of the soil-temperature step, the banded LU
// decomposition kept beside it, and the de Vries heat properties.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "postvdx.hpp"
#include "tridag.hpp"
#include "vesk_test_support.hpp"

namespace {

using D1 = vesk::Array<double, 1>;
using D2 = vesk::Array<double, 2>;

D1 vec(std::initializer_list<double> v) {
    D1 a(static_cast<vesk::index_t>(v.size()));
    int i = 1;
    for (double x : v) a(i++) = x;
    return a;
}

struct TridagCase {
    const char* what;
    D1 a, b, c, r;
    int ierr;
    std::vector<double> u;  // the solution, or what U keeps
};

}  // namespace

TEST(PostTridag, SolvesOrReportsTheRowWhosePivotVanishes) {
    const std::vector<TridagCase> cases{
        {"diagonally dominant", vec({-1, -1, -1, -1}), vec({4, 4, 4, 4}), vec({-1, -1, -1, -1}), vec({2, 4, 6, 13}), 0,
         {1, 2, 3, 4}},
        {"one row", vec({0}), vec({2}), vec({0}), vec({3}), 0, {1.5}},
        // U stays as it was when the first pivot is zero.
        {"first pivot zero", vec({-1, -1}), vec({0, 4}), vec({-1, -1}), vec({1, 1}), 1000, {7, 7}},
        // b(2) - a(2) c(1) / b(1) = 2 - 4 * 1 / 2 = 0.
        {"second pivot zero", vec({0, 4, -1}), vec({2, 2, 4}), vec({1, -1, 0}), vec({1, 1, 1}), 1002, {}},
    };
    for (const TridagCase& t : cases) {
        SCOPED_TRACE(t.what);
        const int n = static_cast<int>(t.b.size());
        D1 u(n);
        u.fill(7.0);
        int ierr = -5;
        postvdx::TRIDAG(n, t.a, t.b, t.c, t.r, u, ierr);
        EXPECT_EQ(ierr, t.ierr);
        for (std::size_t i = 0; i < t.u.size(); ++i) EXPECT_NEAR(u(static_cast<int>(i) + 1), t.u[i], 1e-12);
    }
}

namespace {

// A band matrix of order 6 with two sub- and one super-diagonal in compact
// storage (diagonal in column 3), and its product with x.
void band_system(D2& a, D1& b, const std::vector<double>& x, double first_diag) {
    const int n = 6, m1 = 2, m2 = 1;
    a.allocate(n, m1 + m2 + 1);
    a.fill(0.0);
    auto full = [&](int i, int j) -> double {
        if (j < i - m1 || j > i + m2 || j < 1 || j > n) return 0.0;
        if (i == j) return i == 1 ? first_diag : 10.0 + i;
        return 1.0 + 0.5 * i - 0.25 * j;
    };
    b.allocate(n);
    for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        for (int j = 1; j <= n; ++j) s += full(i, j) * x[static_cast<std::size_t>(j - 1)];
        b(i) = s;
        for (int j = std::max(1, i - m1); j <= std::min(n, i + m2); ++j) a(i, j - i + m1 + 1) = full(i, j);
    }
}

}  // namespace

TEST(PostBandSolver, DecomposesWithPivotingAndSolves) {
    const std::vector<double> x{1.0, -2.0, 3.0, 0.5, -1.5, 2.5};
    // A small first diagonal makes the decomposition exchange rows.
    for (double d : {12.0, 0.01}) {
        SCOPED_TRACE(d);
        D2 a, al(6, 2);
        D1 b;
        band_system(a, b, x, d);
        vesk::Array<int, 1> indx(6);
        double parity = 0.0;
        int zero = -1;
        postvdx::BANDEC(a, 6, 2, 1, 6, 4, al, 2, indx, parity, zero);
        EXPECT_EQ(zero, 0);
        // The small pivot makes the first step take another row.
        EXPECT_EQ(indx(1) != 1, d < 1.0);
        EXPECT_EQ(std::fabs(parity), 1.0);
        postvdx::BANBKS(a, 6, 2, 1, 6, 4, al, 2, indx, b);
        for (int i = 1; i <= 6; ++i) EXPECT_NEAR(b(i), x[static_cast<std::size_t>(i - 1)], 1e-10) << i;
    }
}

TEST(PostBandSolver, SaysSoWhenAPivotColumnIsZeroAndStopsOnBadDimensions) {
    // The first column is all zero: its pivot becomes 1e-20 and the
    // decomposition says so instead of going on unnoticed.
    D2 a(3, 3), al(3, 1);
    a.fill(0.0);
    a(1, 2) = 0.0;
    a(1, 3) = 1.0;
    a(2, 2) = 2.0;
    a(2, 3) = 1.0;
    a(3, 1) = 1.0;
    a(3, 2) = 3.0;
    vesk::Array<int, 1> indx(3);
    double d = 0.0;
    int zero = 0;
    const vesk_test::StopOutcome r =
        vesk_test::run_captured([&] { postvdx::BANDEC(a, 3, 1, 1, 3, 3, al, 1, indx, d, zero); });
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(zero, 1);
    EXPECT_EQ(indx(1), 1) << "the rows keep their order";
    EXPECT_EQ(a(1, 1), 1e-20);
    EXPECT_NE(r.out.find("zero pivot in column 1"), std::string::npos) << r.out;

    D2 b(3, 3), bl(3, 1);
    D1 rhs(3);
    for (const char* who : {"bandec", "banbks"}) {
        SCOPED_TRACE(who);
        const vesk_test::StopOutcome s = vesk_test::run_captured([&] {
            if (std::string(who) == "bandec")
                postvdx::BANDEC(b, 3, 1, 1, 3, 3, bl, 0, indx, d, zero);
            else
                postvdx::BANBKS(b, 3, 1, 1, 3, 3, bl, 0, indx, rhs);
        });
        EXPECT_TRUE(s.stopped);
        EXPECT_NE(s.status, 0);
        EXPECT_EQ(s.message, std::string("bad args in ") + who + " !");
    }
}

// The de Vries properties: a saturated soil of porosity 0.40 whose solids
// are all non-clay minerals, the dry and the wet formula at their limits and
// the interpolation between them.
TEST(PostDeVries, HeatCapacityAndConductivity) {
    D1 th = vec({0.40, 0.02, 0.05, 0.035}), ths = vec({0.40, 0.40, 0.40, 0.40});
    D1 q = vec({0.60, 0.60, 0.60, 0.60}), c0 = vec({0, 0, 0, 0}), o = vec({0, 0, 0, 0});
    D1 c(4), lam(4);
    postvdx::DEVRIES(4, th, ths, c, lam, q, c0, o);
    EXPECT_NEAR(c(1), 2.9488e6, 1.0);
    EXPECT_NEAR(lam(1), 2.79752, 1e-5);
    EXPECT_NEAR(lam(1) / c(1), 9.48697e-7, 1e-11);
    // Dry: air the medium, water as particles in it, times 1.25.
    auto weight = [](double l, double l0, double ga) {
        const double r = l / l0 - 1.0;
        return 0.66 / (1.0 + r * ga) + 0.33 / (1.0 + r * (1.0 - 2.0 * ga));
    };
    const double kq = weight(8.8, 0.025, 0.14), kw = weight(0.57, 0.025, 0.14);
    const double dry = 1.25 * (kq * 0.6 * 8.8 + 0.38 * 0.025 + kw * 0.02 * 0.57) / (kq * 0.6 + 0.38 + kw * 0.02);
    EXPECT_NEAR(lam(2), dry, 1e-12);
    const double kqw = weight(8.8, 0.57, 0.14), ka = weight(0.025, 0.57, 0.2);
    const double wet = (kqw * 0.6 * 8.8 + ka * 0.35 * 0.025 + 0.05 * 0.57) / (kqw * 0.6 + ka * 0.35 + 0.05);
    EXPECT_NEAR(lam(3), wet, 1e-12);
    // Halfway: the two formulas at 0.02 and 0.05 with the actual air.
    const double dry2 = 1.25 * (kq * 0.6 * 8.8 + 0.365 * 0.025 + kw * 0.02 * 0.57) / (kq * 0.6 + 0.365 + kw * 0.02);
    const double wet2 = (kqw * 0.6 * 8.8 + ka * 0.365 * 0.025 + 0.05 * 0.57) / (kqw * 0.6 + ka * 0.365 + 0.05);
    EXPECT_NEAR(lam(4), 0.5 * (dry2 + wet2), 1e-12);
    EXPECT_NEAR(c(4), 2660.0 * 800.0 * 0.6 + 4.18e6 * 0.035 + 1.2 * 1010.0 * 0.365, 1e-6);
}

// Clay and organic matter in the de Vries properties, alone and mixed with
// quartz, dry, wet and between: each constituent weighs by its own
// conductivity and shape in the medium of the regime (air when dry, water
// when wet) and adds its own heat capacity.
TEST(PostDeVries, ClayAndOrganicMatterTakeTheirOwnProperties) {
    struct Part {
        double lam, ga, rho_c;
    };
    const Part quartz{8.8, 0.14, 2660.0 * 800.0}, clay{2.92, 0.0, 2650.0 * 900.0}, org{0.25, 0.5, 1300.0 * 1920.0},
        water{0.57, 0.14, 1000.0 * 4180.0}, air{0.025, 0.2, 1.2 * 1010.0};
    auto weight = [](const Part& p, const Part& medium) {
        const double r = p.lam / medium.lam - 1.0;
        return 0.66 / (1.0 + r * p.ga) + 0.33 / (1.0 + r * (1.0 - 2.0 * p.ga));
    };
    // The weighted mean over the constituents, the medium itself of weight 1.
    auto mean = [&](const Part& medium, double q, double c, double o, double th, double a) {
        const std::pair<const Part*, double> parts[] = {{&quartz, q}, {&clay, c}, {&org, o}, {&water, th}, {&air, a}};
        double num = 0.0, den = 0.0;
        for (const auto& [p, x] : parts) {
            const double k = p == &medium ? 1.0 : weight(*p, medium);
            num += k * x * p->lam;
            den += k * x;
        }
        return num / den;
    };
    auto dry = [&](double q, double c, double o, double th, double a) { return 1.25 * mean(air, q, c, o, th, a); };
    auto wet = [&](double q, double c, double o, double th, double a) { return mean(water, q, c, o, th, a); };
    struct Case {
        const char* what;
        double q, c, o, ths, th;
    };
    const Case cases[] = {
        {"clay, dry", 0.0, 0.55, 0.0, 0.45, 0.01},     {"clay, wet", 0.0, 0.55, 0.0, 0.45, 0.30},
        {"clay, between", 0.0, 0.55, 0.0, 0.45, 0.04}, {"peat, dry", 0.0, 0.0, 0.30, 0.70, 0.015},
        {"peat, wet", 0.0, 0.0, 0.30, 0.70, 0.60},     {"mixed, dry", 0.30, 0.15, 0.05, 0.50, 0.02},
        {"mixed, wet", 0.30, 0.15, 0.05, 0.50, 0.05},  {"mixed, between", 0.30, 0.15, 0.05, 0.50, 0.03},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        D1 th = vec({k.th}), ths = vec({k.ths}), q = vec({k.q}), c0 = vec({k.c}), o = vec({k.o});
        D1 c(1), lam(1);
        postvdx::DEVRIES(1, th, ths, c, lam, q, c0, o);
        const double a = k.ths - k.th;
        double want = 0.0;
        if (k.th <= 0.02) {
            want = dry(k.q, k.c, k.o, k.th, a);
        } else if (k.th >= 0.05) {
            want = wet(k.q, k.c, k.o, k.th, a);
        } else {
            const double ld = dry(k.q, k.c, k.o, 0.02, a), lw = wet(k.q, k.c, k.o, 0.05, a);
            want = ld + (k.th - 0.02) / 0.03 * (lw - ld);
        }
        EXPECT_NEAR(lam(1), want, 1e-12 * want);
        const double cap = quartz.rho_c * k.q + clay.rho_c * k.c + org.rho_c * k.o + water.rho_c * k.th + air.rho_c * a;
        EXPECT_NEAR(c(1), cap, 1e-9 * cap);
    }
}
