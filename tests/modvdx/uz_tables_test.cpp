// Table functions, tabulated soil functions, and the storage and level
// functions of the column.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "uz_column.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1gwln.hpp"
#include "vdx1sptab.hpp"
#include "vdx1tabfun.hpp"
#include "vdx1unsa.hpp"
#include "vesk_stop.hpp"

namespace {

// ---------------------------------------------------------------- INTERPOL

TEST(Interpol, ClampsAndRefusesAnEmptyRange) {
    struct Case {
        double lo, hi, x, want;
    };
    for (const Case& c : std::vector<Case>{{0, 1, -1, 0}, {0, 1, 0.5, 0.5}, {0, 1, 2, 1}, {2, 2, -5, 2}, {2, 2, 7, 2}})
        EXPECT_EQ(vdx::INTERPOL(c.lo, c.hi, c.x), c.want) << c.lo << " " << c.hi << " " << c.x;
    testing::internal::CaptureStdout();
    EXPECT_THROW(vdx::INTERPOL(1.0, 0.0, 0.5), vesk::VeskStop);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" ERROR in limit: argument error, min ="), std::string::npos) << out;
}

// --------------------------------------------------- tabulated soil functions

// One horizon whose moisture and conductivity are cubics of the head: the
// Hermite evaluation with exact end slopes reproduces a cubic exactly, so
// every head checks against the closed form.
double th(double h) { return 0.45 + 2e-5 * h + 1e-9 * h * h + 1e-14 * h * h * h; }
double dth(double h) { return 2e-5 + 2e-9 * h + 3e-14 * h * h; }
double kh(double h) { return 30.0 + 3e-3 * h + 2e-7 * h * h + 5e-12 * h * h * h; }
double dkh(double h) { return 3e-3 + 4e-7 * h + 15e-12 * h * h; }

class SoilFunctions : public VdxDir {
protected:
    SoilFunctions() {
        vdx::unsatb() = vdx::UNSATB_T{};
        const std::vector<double> heads{-1e4, -3000, -1000, -300, -100, -30, -10, -3, -1, -0.3, -0.1, -0.01, -1e-6};
        put("hznpar_humex.csv", "name\nclay\n");
        std::string t;
        int r = 0;
        char buf[256];
        for (double h : heads) {
            std::snprintf(buf, sizeof buf, "%d,%.17g,%.17g,%.17g,%.17g,%.17g\n", ++r, h, th(h), kh(h), dth(h), dkh(h));
            t += buf;
        }
        put("clay_sptab.csv", t);
        int ierr = 0;
        EXPECT_TRUE(vdx::read_horizon_tables("./", vdx::tvkctrl().LUNINFO, ierr));
    }
    ~SoilFunctions() override { vdx::unsatb() = vdx::UNSATB_T{}; }
};

TEST_F(SoilFunctions, HermiteEvaluationIsExactForACubic) {
    // At the rows (the indexed row and its neighbours), between them, in
    // slot 1 and beyond the wettest row.
    for (double h : {-1e4, -1000.0, -5000.0, -2000.0, -650.0, -42.0, -3.0, -1.7, -0.25, -0.1, -0.05, -0.004, -1e-8}) {
        double y = 0, d = 0;
        vdx::EVALTABULATEDFUNCTION(0, 1, 2, 4, 1, h, y, d);
        EXPECT_NEAR(y, th(h), 1e-12) << h;
        EXPECT_NEAR(d, dth(h), 1e-12) << h;
        EXPECT_NEAR(vdx::WATCON(1, h, 1), th(h), 1e-12) << h;
        EXPECT_NEAR(vdx::MOISCAP(1, h, 1), dth(h), 1e-12) << h;
        EXPECT_NEAR(vdx::CONDUCH(1, h, 1), kh(h), 1e-9 * std::max(1.0, std::fabs(kh(h)))) << h;
    }
    EXPECT_EQ(vdx::sptab_slot(-0.1), 1);
    EXPECT_EQ(vdx::sptab_slot(-1e-5), 1);
}

TEST_F(SoilFunctions, FixedValuesAtSaturationAndBeyondTheDriestRow) {
    EXPECT_DOUBLE_EQ(vdx::WATCON(1, -1e-10, 1), th(-1e-6));  // the wet-end row
    EXPECT_DOUBLE_EQ(vdx::MOISCAP(1, 0.0, 1), 1e-8);
    EXPECT_DOUBLE_EQ(vdx::CONDUCH(1, -1e-10, 1), 1e-8);
    EXPECT_DOUBLE_EQ(vdx::WATCON(1, -2e4, 1), th(-1e4));
    EXPECT_DOUBLE_EQ(vdx::MOISCAP(1, -2e4, 1), 0.0);
    EXPECT_DOUBLE_EQ(vdx::CONDUCH(1, -2e4, 1), 100.0);
}

TEST_F(SoilFunctions, RefusedCallsStop) {
    double y = 1, d = 0;
    testing::internal::CaptureStdout();
    EXPECT_THROW(vdx::EVALTABULATEDFUNCTION(0, 1, 2, 4, 1, 0.0, y, d), vesk::VeskStop);
    EXPECT_EQ(y, 0.0);
    EXPECT_THROW(vdx::WATCON(2, -10.0, 1), vesk::VeskStop);  // no such node
    EXPECT_THROW(vdx::WATCON(1, -10.0, 0), vesk::VeskStop);  // closed-form physics
    // drier than the driest row: the callers give such heads fixed values,
    // the evaluation itself refuses them naming the table's file
    EXPECT_THROW(vdx::EVALTABULATEDFUNCTION(0, 1, 2, 4, 1, -2e4, y, d), vesk::VeskStop);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Invalid call of Function EvalTabulatedFunction"), std::string::npos);
    EXPECT_NE(out.find("error swsophy"), std::string::npos);
    EXPECT_NE(out.find("Head  -0.2000000E+05 cm outside the soil function table of node 1, 13 rows read from "
                       "./clay_sptab.csv"),
              std::string::npos)
        << out;
}

// ------------------------------------------------------ pressure positions

class Column : public UzColumn {};

TEST_F(Column, PressurePositions) {
    struct Case {
        float p;
        int ip;
        float f;
    };
    const std::vector<Case> cases{
        {-0.01f, 0, 0.0f}, {-0.005f, 0, 0.0f}, {0.0f, -1, 1.0f}, {0.25f, -3, 0.5f}, {-1e6f, 41, 1.0f}, {5.0f, -10, 0.0f}};
    for (const Case& c : cases) {
        int ip = 99;
        float f = -1;
        vdx::VDX1PFTB(c.p, ip, f);
        EXPECT_EQ(ip, c.ip) << c.p;
        EXPECT_NEAR(f, c.f, 1e-5) << c.p;
    }
    // Heads whose position no int holds lie past the table's end, which the
    // lookups refuse; their conversion to a position was undefined.
    const int past = vdx::unsatb().IPMAX;
    for (float p : {8.2e13f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
        int ip = 99;
        float f = -1;
        vdx::VDX1PFTB(p, ip, f);
        EXPECT_EQ(ip, past) << p;
        EXPECT_EQ(f, 0.0f) << p;
    }
    // Heads inside the table come back from their position.
    for (float p : {-0.02f, -0.3f, -1.0f, -7.5f, -150.0f, 0.05f, 0.6f}) {
        int ip = 0;
        float f = 0;
        vdx::VDX1PFTB(p, ip, f);
        EXPECT_NEAR(vdx::VDX1PHPOS(ip, f), p, 1e-4f * std::max(1.0f, std::fabs(p))) << p;
    }
}

// Heads that try a pressure lookup for pF step STEP: the odd ones, the
// floats around every boundary of the table and beyond it, and a sweep of
// the suction range.
std::vector<float> heads_around_boundaries(float step) {
    std::vector<float> heads{0.0f, -0.0f, 0.3f, 7.0f, -0.005f, -0.01f, -1e6f, -8.2e13f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    for (int i = 1; i <= 60; ++i) {
        float h = -0.01f * std::pow(10.0f, static_cast<float>(i) * step);
        for (int n = 0; n < 40; ++n) h = std::nextafter(h, 0.0f);
        for (int n = 0; n < 80; ++n, h = std::nextafter(h, -1e30f)) heads.push_back(h);
    }
    for (float h = -0.0101f; h > -1e5f; h *= 1.0137f) heads.push_back(h);
    return heads;
}

// The index alone comes back as VDX1PFTB gives it for every head, above all
// those next to a position boundary, where the float log10 and a
// logarithm of another precision can fall on either side.
TEST_F(Column, PressureIndexAloneAsTheFullLookup) {
    auto& u = vdx::unsatb();
    std::vector<float> heads;
    for (float step : {0.1f, 0.2f, 0.3f, 0.6f}) {
        u.DPSTEP = step;
        // The heads of the steps before stay in the list, as other steps' boundaries.
        for (float h : heads_around_boundaries(step)) heads.push_back(h);
        for (float p : heads) {
            int ip = 0;
            float f = 0.0f;
            vdx::VDX1PFTB(p, ip, f);
            ASSERT_EQ(vdx::pftb_index(p), ip) << "head " << p << " pF step " << step;
        }
    }
}

// A guessed index is kept only where it is the head's own: guesses one off
// either way, at the ends of the table and outside it, near every boundary,
// for pF steps with few and with many positions in the table.
TEST_F(Column, PressureIndexFromAGuessAsTheFullLookup) {
    auto& u = vdx::unsatb();
    for (int ipmax : {42, 12}) {
        u.IPMAX = ipmax;
        for (float step : {0.1f, 0.2f, 0.3f, 0.6f}) {
            u.DPSTEP = step;
            const vdx::PressureIndexFromGuess index(u);
            for (float p : heads_around_boundaries(step)) {
                const int want = vdx::pftb_index(p);
                for (int guess : {want - 1, want, want + 1, 0, ipmax - 2, ipmax - 1, ipmax, -1, -10})
                    ASSERT_EQ(index(p, guess), want)
                        << "head " << p << " guess " << guess << " pF step " << step << " IPMAX " << ipmax;
            }
        }
    }
}

// ------------------------------------------------------ box storages

TEST_F(Column, BoxStoragesAtTheEdgesOfTheColumn) {
    auto& v = vdx::vdx1var();
    v.LRZDRY(1) = 1;
    EXPECT_FLOAT_EQ(vdx::SVGWLNFU(1, -1, 1), 0.1f);     // ponded depth one step above the surface
    EXPECT_FLOAT_EQ(vdx::SVGWLNFU(1, -2, 1), 1000.0f);  // top of the table
    EXPECT_EQ(vdx::SVGWLNFU(2, 2, 1), 0.0f);            // level at 0.4 m: box 2 (0.5..0.8 m) is saturated
    EXPECT_EQ(vdx::SVGWLNFU(3, 4, 1), 0.0f);
    // Kept position: the box's own position at the row.
    v.IPRZ(2, 1) = 12;
    v.FIPRZ(2, 1) = 0.25f;
    EXPECT_NEAR(vdx::SVGWLNFU(2, 7, 1), stor(2, 7, 12) + 0.25f * (stor(2, 7, 13) - stor(2, 7, 12)), 1e-7);
    // An unset head gets the equilibrium head of the middle of the root zone.
    v.PHRZ(1, 1) = -9999.0f;
    vdx::SVGWLNFU(1, 5, 1);
    EXPECT_FLOAT_EQ(v.PHRZ(1, 1), 0.25f - 1.0f);
}

// A box holds no deficit from the row at its top on: box 2's top is the
// root-zone depth, box 3's that plus box 2's depth. A root zone of 0.4 m
// puts box 2 at 0.4..0.7 m and box 3 from 0.7 m, so row 2 (0.4 m) lies at
// box 2's top, row 3 (0.6 m) inside box 2 and above box 3, and row 4
// (0.8 m) inside box 3. The row sum sees the boxes as the box function does.
TEST_F(Column, BoxesSaturatedFromTheRowAtTheirTop) {
    auto& v = vdx::vdx1var();
    v.LRZDRY(1) = 1;  // every box keeps its position
    v.RZDPRVSV(1) = 0.4f;
    for (int b = 1; b <= 3; ++b) {
        v.IPRZ(b, 1) = 12;
        v.FIPRZ(b, 1) = 0.25f;
    }
    auto kept = [](int b, int g) { return stor(b, g, 12) + 0.25f * (stor(b, g, 13) - stor(b, g, 12)); };
    struct Case {
        int b, g;
        bool saturated;
    };
    for (const Case& c : std::vector<Case>{{2, 1, true}, {2, 2, true}, {2, 3, false}, {3, 2, true}, {3, 3, true},
                                           {3, 4, false}, {3, 5, false}}) {
        ASSERT_NE(kept(c.b, c.g), 0.0f);
        EXPECT_NEAR(vdx::SVGWLNFU(c.b, c.g, 1), c.saturated ? 0.0f : kept(c.b, c.g), 1e-7)
            << "box " << c.b << ", row " << c.g;
    }
    for (int g = 1; g <= 5; ++g) {
        float sum = 0.0f;
        for (int b = 1; b <= 3; ++b) sum += vdx::SVGWLNFU(b, g, 1);
        vdx::VDX1SGWLNKIG(1, g);
        EXPECT_NEAR(v.SGWLN(g, 1), sum, 1e-6) << "row " << g;
    }
}

TEST_F(Column, ShiftedPressureWhenTheLevelDrops) {
    auto& v = vdx::vdx1var();
    // Root zone 0.5 m; the level was at 0.4 m and the row asked for is at
    // 0.6 m: the box head drops by the 0.2 m the level drops.
    v.LRZDRY(1) = 0;
    v.IGW_OLD(1) = 0;
    v.DPGW_OLD(1) = 0.4f;
    v.PHRZ(1, 1) = -0.1f;
    v.IPRZ(1, 1) = 10;
    v.FIPRZ(1, 1) = 0.0f;
    const float x = std::log10(30.0f) / 0.1f;
    const int ip = static_cast<int>(x);
    const float f = x - static_cast<float>(ip);
    EXPECT_NEAR(vdx::SVGWLNFU(1, 3, 1), stor(1, 3, ip) + f * (stor(1, 3, ip + 1) - stor(1, 3, ip)), 1e-6);
    // A box whose own position is drier keeps it.
    v.IPRZ(1, 1) = 30;
    v.FIPRZ(1, 1) = 0.5f;
    EXPECT_NEAR(vdx::SVGWLNFU(1, 3, 1), stor(1, 3, 30) + 0.5f * (stor(1, 3, 31) - stor(1, 3, 30)), 1e-6);
}

TEST_F(Column, BoxAroundTheOldLevelFollowsTheRowOnlyWhenWetterThanItsEquilibrium) {
    auto& v = vdx::vdx1var();
    const auto& u = vdx::unsatb();
    // Root zone 0.5 m; the level was at 0.48 m, inside box 1 and below 0.9
    // of the root zone; the row asked for is at 0.6 m, where the middle of
    // the root zone is in equilibrium at 0.25 - 0.6 m.
    v.LRZDRY(1) = 0;
    v.IGW_OLD(1) = 0;
    v.DPGW_OLD(1) = 0.48f;
    v.IPRZ(1, 1) = 10;
    v.FIPRZ(1, 1) = 0.0f;
    const float pqt = 0.5f * v.RZDPRVSV(1) - u.DPGWTB(3);
    int ip = 0;
    float f = 0.0f;
    vdx::VDX1PFTB(pqt, ip, f);
    ASSERT_GT(static_cast<float>(ip) + f, 10.0f);
    const struct {
        float prz;
        int ip;
        float f;
    } cases[] = {
        {-0.3f, ip, f},     // wetter than equilibrium at the row: takes the row's equilibrium head
        {-0.4f, 10, 0.0f},  // drier: keeps its own position
    };
    for (const auto& c : cases) {
        v.PHRZ(1, 1) = c.prz;
        EXPECT_NEAR(vdx::SVGWLNFU(1, 3, 1), stor(1, 3, c.ip) + c.f * (stor(1, 3, c.ip + 1) - stor(1, 3, c.ip)), 1e-6)
            << c.prz;
    }
}

TEST_F(Column, BadIndexesStopWithAMessage) {
    auto& v = vdx::vdx1var();
    testing::internal::CaptureStdout();
    EXPECT_THROW(vdx::SVGWLNFU(0, 3, 1), vesk::VeskStop);
    v.CNPSV(1) = 3;
    EXPECT_THROW(vdx::SVGWLNFU(1, 3, 1), vesk::VeskStop);
    v.CNPSV(1) = 1;
    EXPECT_THROW(vdx::SVGWLNFU(1, IGMAX + 1, 1), vesk::VeskStop);
    // A box past the column's last, whose head lies outside the column.
    EXPECT_THROW(vdx::SVGWLNFU(4, 3, 1), vesk::VeskStop);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("error dpgwub"), std::string::npos);
    EXPECT_NE(out.find("profile 3"), std::string::npos);
    EXPECT_NE(out.find("box 4"), std::string::npos);
}

// ------------------------------------------------------ level from storage

TEST_F(Column, LevelAndStorageRoundTrip) {
    auto& v = vdx::vdx1var();
    v.LRZDRY(1) = 1;
    vesk::Array<float, 1> s(1), h(1), fig(1);
    vesk::Array<int, 1> ig(1);
    for (int g = 0; g < IGMAX; ++g) {
        for (float fr : {0.0f, 0.3f, 0.75f}) {
            s(1) = vdx::sgwln_at(1, g, fr);
            for (int start : {-2, 0, 9}) {
                for (float q : {-1.0f, 1.0f}) {
                    v.QGWNET(1) = q;
                    ig(1) = start;
                    int ierr = 5;
                    vdx::VDX1GWINT(s, h, ig, fig, 1, vdx::vdx1var().ISVACT, true, ierr);
                    ASSERT_EQ(ierr, 0);
                    const float depth = 0.2f * (static_cast<float>(g) + fr);
                    EXPECT_NEAR(h(1), 10.0f - depth, 2e-5) << g << " " << fr << " from " << start;
                    // The storage of the level found is the storage given.
                    EXPECT_NEAR(vdx::sgwln_at(1, ig(1), fig(1)), s(1), 1e-6);
                }
            }
        }
    }
    // A storage deeper than the deepest row is clipped to it.
    s(1) = v.SGWLN(IGMAX, 1) - 1.0f;
    int ierr = 0;
    vdx::VDX1GWINT(s, h, ig, fig, 1, vdx::vdx1var().ISVACT, false, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(s(1), v.SGWLN(IGMAX, 1));
    EXPECT_FLOAT_EQ(h(1), 10.0f - 2.0f);
    EXPECT_EQ(ig(1), IGMAX - 1);
    EXPECT_EQ(fig(1), 1.0f);
}

// With every row summed (and held, as within a step, so that a row summing
// to about 0 reads as summed), the guarded search finds the level itself,
// from either start and in either direction, bit for bit as the unguarded
// one.
TEST_F(Column, GuardedLevelSearchOnSummedRowsFindsWhatTheUnguardedFinds) {
    auto& v = vdx::vdx1var();
    v.LRZDRY(1) = 1;
    vdx::sgwln_hold_begin(1);
    for (int g = -2; g < IGMAX; ++g) vdx::sgwln_at(1, g, 0.0f);
    auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    vesk::Array<float, 1> s(1), h(1), fig(1), gs(1), gh(1), gfig(1);
    vesk::Array<int, 1> ig(1), gig(1);
    for (int g = 0; g < IGMAX; ++g) {
        for (float fr : {0.0f, 0.4f, 0.9f}) {
            for (int start : {-2, 0, 4, IGMAX - 1}) {
                for (float q : {-1.0f, 1.0f}) {
                    v.QGWNET(1) = q;
                    s(1) = gs(1) = vdx::sgwln_at(1, g, fr);
                    ig(1) = gig(1) = start;
                    int ierr = 5;
                    vdx::gwint_range(s, h, ig, fig, 1, 1, v.ISVACT, true, false, ierr);
                    ASSERT_EQ(ierr, 0);
                    const int next = vdx::gwint_range(gs, gh, gig, gfig, 1, 1, v.ISVACT, true, true, ierr);
                    ASSERT_EQ(ierr, 0);
                    const std::string at = std::to_string(g) + " " + std::to_string(fr) + " from " +
                                           std::to_string(start) + " q " + std::to_string(q);
                    ASSERT_EQ(next, 2) << at;  // not left to the unguarded search
                    EXPECT_EQ(gig(1), ig(1)) << at;
                    EXPECT_EQ(bits(gfig(1)), bits(fig(1))) << at;
                    EXPECT_EQ(bits(gh(1)), bits(h(1))) << at;
                    EXPECT_NEAR(h(1), 10.0f - 0.2f * (static_cast<float>(g) + fr), 2e-5) << at;
                }
            }
        }
    }
    vdx::sgwln_hold_end();
}

// Three columns whose boxes sit at positions of their own, the last one on
// a profile whose table differs from the first's: every column's row sum,
// box function and level storages take its own boxes' positions, each box
// its own part of the table at the row and profile asked for.
class ManyColumns : public UzColumn {
protected:
    ManyColumns() : UzColumn(3) {}
};

TEST_F(ManyColumns, EachColumnReadsItsOwnBoxesAndProfile) {
    auto& u = vdx::unsatb();
    auto& v = vdx::vdx1var();
    for (int b = 1; b <= 3; ++b)
        for (int g = -2; g <= IGMAX; ++g)
            for (int p = -10; p <= 42; ++p) u.STORBTB(b, g, p, 2) = 1.5f * stor(b, g, p) - 0.001f * static_cast<float>(b);
    struct Col {
        int ts;
        float scale;
        int ip[3];
        float f[3];
    };
    const Col cols[] = {{1, 1.0f, {12, 20, 30}, {0.25f, 0.5f, 0.75f}},
                        {1, 0.5f, {15, 25, 35}, {0.1f, 0.6f, 0.9f}},
                        {2, 1.0f, {18, 22, 28}, {0.3f, 0.0f, 1.0f}}};
    for (int k = 1; k <= 3; ++k) {
        const Col& c = cols[k - 1];
        v.CNPSV(k) = c.ts;
        v.USCLTHSV(k) = c.scale;
        v.LRZDRY(k) = 1;  // every box keeps its position at any row
        for (int b = 1; b <= 3; ++b) {
            v.IPRZ(b, k) = c.ip[b - 1];
            v.FIPRZ(b, k) = c.f[b - 1];
        }
    }
    // Box b of column k at row g, from the table itself.
    auto box = [&](int k, int b, int g) {
        const Col& c = cols[k - 1];
        const int ip = c.ip[b - 1];
        const float s0 = u.STORBTB(b, g, ip, c.ts), s1 = u.STORBTB(b, g, ip + 1, c.ts);
        return (s0 + c.f[b - 1] * (s1 - s0)) * c.scale;
    };
    constexpr int IG = 6;  // 1.2 m: below every box's top, so no box is settled by the level alone
    constexpr float FR = 0.25f;
    for (int k = 1; k <= 3; ++k) {
        double sum = 0.0;
        for (int b = 1; b <= 3; ++b) {
            EXPECT_EQ(vdx::SVGWLNFU(b, IG, k), box(k, b, IG)) << "column " << k << ", box " << b;
            sum += box(k, b, IG);
        }
        vdx::VDX1SGWLNKIG(k, IG);
        EXPECT_EQ(v.SGWLN(IG, k), static_cast<float>(sum)) << "column " << k;
        vdx::svgwln_level_storages(k, IG, FR);
        for (int b = 1; b <= 3; ++b) {
            const float s0 = box(k, b, IG), s1 = box(k, b, IG + 1);
            EXPECT_EQ(v.SSD(b, k), s0 + (s1 - s0) * FR) << "column " << k << ", box " << b;
        }
    }
    // The columns' storages differ, so one column's read for another's shows.
    EXPECT_NE(v.SGWLN(IG, 1), v.SGWLN(IG, 2));
    EXPECT_NE(v.SGWLN(IG, 2), v.SGWLN(IG, 3));
    EXPECT_NE(box(3, 1, IG), stor(1, IG, 18) + 0.3f * (stor(1, IG, 19) - stor(1, IG, 18)));
}

// A box that holds the old level and is wetter than equilibrium with it,
// below its own adjustment bound, keeps the flux it passes on: the steady
// flux at its position, scaled by its column's conductivity and drawn half
// way to its own flux where that is smaller, is found again along the row.
// The two columns differ only in that scale, so each must take its own.
TEST_F(ManyColumns, FluxKeptByABoxIsScaledByItsOwnColumnsConductivity) {
    auto& u = vdx::unsatb();
    auto& v = vdx::vdx1var();
    constexpr int IG = 6;  // 1.2 m, below the old level of 1.0 m in box 3 (0.8 .. 3.0 m)
    // A steady flux at row 6 steep enough for the position found to lie in
    // the table: -0.02 + 0.001 p.
    for (int c = 1; c <= 2; ++c)
        for (int p = -10; p <= 42; ++p) u.QSSTB(IG, p, c) = -0.02f + 0.001f * static_cast<float>(p);
    const float scale[] = {1.0f, 2.0f};
    constexpr float qm = -0.003f;  // the box's own flux, above the scaled steady one
    for (int k = 1; k <= 2; ++k) {
        v.LRZDRY(k) = 0;
        v.IGW_OLD(k) = 0;
        v.DPGW_OLD(k) = 1.0f;
        v.USCLKSV(k) = scale[k - 1];
        v.USCLTHSV(k) = 1.0f;
        v.PHRZ(3, k) = -0.5f;
        v.IPRZ(3, k) = 10;
        v.FIPRZ(3, k) = 0.0f;
        v.QM(3, k) = qm;
    }
    float found[2] = {};
    for (int k = 1; k <= 2; ++k) {
        const float s = scale[k - 1];
        const float z = 0.5f * (s * (-0.02f + 0.001f * 10.0f)) + 0.5f * qm;
        const float x = (z / s + 0.02f) / 0.001f;  // the position whose scaled flux is z
        ASSERT_GT(x, 10.5f);
        ASSERT_LT(x, 18.0f);  // wetter than the shifted head -0.7 m: the position found stands
        const int ip = static_cast<int>(x);
        const float want = stor(3, IG, ip) + (x - static_cast<float>(ip)) * (stor(3, IG, ip + 1) - stor(3, IG, ip));
        found[k - 1] = vdx::SVGWLNFU(3, IG, k);
        EXPECT_NEAR(found[k - 1], want, 2e-6f) << "column " << k;
        // The row sum takes the same storage for the box.
        const double sum = static_cast<double>(vdx::SVGWLNFU(1, IG, k)) + vdx::SVGWLNFU(2, IG, k) + found[k - 1];
        vdx::VDX1SGWLNKIG(k, IG);
        EXPECT_EQ(v.SGWLN(IG, k), static_cast<float>(sum)) << "column " << k;
    }
    EXPECT_GT(std::fabs(found[0] - found[1]), 1e-4f);
}

TEST_F(Column, StorageAtTheTopOfTheTableStops) {
    auto& v = vdx::vdx1var();
    vesk::Array<float, 1> s(1), h(1), fig(1);
    vesk::Array<int, 1> ig(1);
    vdx::VDX1SGWLNKIG(1, IGMAX);
    vdx::VDX1SGWLNKIG(1, -2);
    s(1) = v.SGWLN(-2, 1);
    h(1) = -5.0f;
    testing::internal::CaptureStdout();
    int ierr = 0;
    vdx::VDX1GWINT(s, h, ig, fig, 1, vdx::vdx1var().ISVACT, true, ierr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(h(1), -5.0f);
    EXPECT_NE(out.find(" The groundwater level has jumped to the sky"), std::string::npos);
    EXPECT_NE(out.find(" Check water balance terms, k=         1"), std::string::npos) << out;
}

TEST_F(Column, CacheLogsPondedBoxesAndKeepsRows) {
    auto& v = vdx::vdx1var();
    vdx::VDX1SGWLNKIG(1, -1);
    EXPECT_FLOAT_EQ(v.SGWLN(-1, 1), 0.1f);
    v.SGWLN(-1, 1) = 7.0f;  // a filled entry is not recomputed
    vdx::VDX1SGWLNKIG(1, -1);
    EXPECT_EQ(v.SGWLN(-1, 1), 7.0f);
    fio::close_all();
    const std::string log = get("vdx/info/info_sgwln.out");
    EXPECT_EQ(log.rfind("Log of errors in vdx1sgwln\n", 0), 0u);
    EXPECT_NE(log.find("svgwlnfu_r4=  0.1000000E+00,b= 1,ig= -1,k=       101"), std::string::npos) << log;
}

// A column storage near 0 reads as not yet computed and is summed at every
// access, so it follows the box states at once; while a hold stands it is
// summed once. Its end, and a sum that changed the state or wrote a line,
// give back the sum at every access.
TEST_F(Column, StorageNearZeroIsSummedOnceWithinAHold) {
    auto& u = vdx::unsatb();
    auto& v = vdx::vdx1var();
    // Box 2 holds a deficit at the surface row once the root zone is gone
    // (a storage away from 0 is then kept as any other: cleared by hand).
    for (int p = -10; p <= 42; ++p) u.STORBTB(2, 0, p, 1) = -0.05f;
    auto surface = [&](float rz) {
        v.RZDPRVSV(1) = rz;
        const float s = vdx::sgwln_at(1, 0, 0.0f);
        if (s != 0.0f) v.SGWLN(0, 1) = 0.0f;
        return s;
    };
    EXPECT_EQ(surface(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(surface(-0.1f), -0.05f);
    EXPECT_EQ(surface(0.5f), 0.0f);

    vdx::sgwln_hold_begin(1);
    EXPECT_EQ(surface(0.5f), 0.0f);
    EXPECT_EQ(surface(-0.1f), 0.0f);  // not what a hold allows: it shows that the zero is not summed again
    vdx::sgwln_hold_end();
    EXPECT_FLOAT_EQ(surface(-0.1f), -0.05f);
    // A new hold forgets what the last one held.
    vdx::sgwln_hold_begin(1);
    EXPECT_EQ(surface(0.5f), 0.0f);
    vdx::sgwln_hold_begin(1);
    EXPECT_FLOAT_EQ(surface(-0.1f), -0.05f);
    vdx::sgwln_hold_end();

    // A box without a head takes its first one in the sum and says so; such
    // a sum is not held, so the next access repairs the head again.
    vdx::sgwln_hold_begin(1);
    v.PHRZ(3, 1) = -9999.0f;
    EXPECT_EQ(surface(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(v.PHRZ(3, 1), 0.25f - 1.0f);
    v.PHRZ(3, 1) = -9999.0f;
    EXPECT_EQ(surface(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(v.PHRZ(3, 1), 0.25f - 1.0f);

    // Making the arrays anew ends a hold.
    int ierr = 0;
    vdx::VDX1AL(0, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(v.SGWLNHOLD);
}

// The box storages at a level between two rows, from the rows' sums kept
// under a hold or from the box function: the same values and lines either
// way, whichever rows were summed, in whatever order, and however the boxes
// moved since.
TEST_F(Column, LevelStoragesAsTheBoxFunctionWhateverTheRowSumsKept) {
    auto& v = vdx::vdx1var();
    constexpr int IG = 4;
    constexpr float FR = 0.375f;
    auto fresh = [](int b) {
        const float s0 = vdx::SVGWLNFU(b, IG, 1), s1 = vdx::SVGWLNFU(b, IG + 1, 1);
        return s0 + (s1 - s0) * FR;
    };
    auto unsum = [&v] {
        for (int g = 1; g <= IGMAX; ++g) vdx::sgwln_put(vdx::unsatb(), v, 1, g, 0.0f);
    };
    auto move_boxes = [&v] {
        for (int b = 1; b <= 3; ++b) v.IPRZ(b, 1) = 26;
    };
    struct Case {
        const char* what;
        std::vector<int> rows;  // summed under the hold, in this order
        bool drop_then_move;    // the boxes move after the hold's storages were taken
        bool new_hold;          // the boxes move, then a new hold sums nothing
    };
    const Case cases[] = {
        {"both rows", {IG, IG + 1}, false, false},
        {"both rows, the lower first", {IG + 1, IG}, false, false},
        {"the upper row's slot taken by the row below the lower", {IG, IG + 1, IG + 2}, false, false},
        {"the lower row's slot taken by the row above the upper", {IG + 1, IG, IG - 1}, false, false},
        {"both rows' slots taken by a row on either side", {IG, IG + 1, IG - 1, IG + 2}, false, false},
        {"one row", {IG + 1}, false, false},
        {"both rows, the boxes moved after they were used", {IG, IG + 1}, true, false},
        {"both rows, the boxes moved before a new hold", {IG, IG + 1}, false, true},
    };
    for (const Case& c : cases) {
        v.IPRZ(1, 1) = v.IPRZ(2, 1) = v.IPRZ(3, 1) = 20;
        unsum();
        vdx::sgwln_hold_begin(1);
        for (int g : c.rows) vdx::VDX1SGWLNKIG(1, g);
        vdx::sgwln_hold_end();
        if (c.new_hold) {
            move_boxes();
            unsum();
            vdx::sgwln_hold_begin(1);
            vdx::sgwln_hold_end();
        }
        vdx::svgwln_level_storages(1, IG, FR);
        if (c.drop_then_move) {
            for (int b = 1; b <= 3; ++b) EXPECT_EQ(v.SSD(b, 1), fresh(b)) << c.what << ", before the move, box " << b;
            vdx::sgwln_boxes_drop();
            move_boxes();
            vdx::svgwln_level_storages(1, IG, FR);
        }
        for (int b = 1; b <= 3; ++b) EXPECT_EQ(v.SSD(b, 1), fresh(b)) << c.what << ", box " << b;
    }
    // The rows differ box by box, so a row's storages taken for the other's
    // would show; the move shows too.
    EXPECT_NE(vdx::SVGWLNFU(1, IG, 1), vdx::SVGWLNFU(1, IG + 1, 1));
    EXPECT_NE(vdx::SVGWLNFU(1, IG + 2, 1), vdx::SVGWLNFU(1, IG, 1));
    v.IPRZ(1, 1) = 20;
    const float before = vdx::SVGWLNFU(1, IG, 1);
    move_boxes();
    EXPECT_NE(vdx::SVGWLNFU(1, IG, 1), before);

    // A sum that wrote a line is not taken: the box function writes it again.
    v.IPRZ(1, 1) = v.IPRZ(2, 1) = v.IPRZ(3, 1) = 20;
    v.FIPRZ(2, 1) = 1.05f;
    unsum();
    vdx::sgwln_hold_begin(1);
    vdx::VDX1SGWLNKIG(1, IG);
    vdx::VDX1SGWLNKIG(1, IG + 1);
    vdx::sgwln_hold_end();
    vdx::svgwln_level_storages(1, IG, FR);
    fio::close_all();
    const std::string log = get("vdx/info/info_svgwln.out");
    std::size_t lines = 0;
    for (std::size_t at = log.find("Value  fip_5, b= 2"); at != std::string::npos;
         at = log.find("Value  fip_5, b= 2", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u) << log;
}

// The lines of a log that name column K (",k=" and its number as written),
// in the order written, with the column's number taken out.
std::vector<std::string> column_lines(const std::string& log, const std::string& k) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = log.substr(at, end - at);
        const std::size_t kk = line.find(k);
        if (kk == std::string::npos) continue;
        out.push_back(line.erase(kk, k.size()));
    }
    return out;
}

// The refresh after the box step leaves every row below the surface as not
// computed, whichever rows were summed since the last refresh, under its
// hold or after it, and lets go of what the hold kept; the rows at and above
// the surface stay, and each active column sums its deepest row anew. The
// reference is the clear of every row of every column before that sum.
class RefreshedColumns : public UzColumn {
protected:
    RefreshedColumns() : UzColumn(3) {}

    // Column 1 wrote the lines of column 2, the reference, in the same order
    // in both level-row logs (the units closed first).
    void expect_lines_of_the_reference() {
        fio::close_all();
        for (const char* file : {"vdx/info/info_sgwln.out", "vdx/info/info_svgwln.out"}) {
            const std::string log = get(file);
            const auto ref = column_lines(log, ",k=       102"), subject = column_lines(log, ",k=       101");
            EXPECT_FALSE(ref.empty()) << file;
            EXPECT_EQ(subject, ref) << file;
        }
    }
};

TEST_F(RefreshedColumns, EveryRowSummedSinceTheLastRefreshReadsAsNotComputed) {
    auto& v = vdx::vdx1var();
    struct Case {
        const char* what;
        std::vector<int> held, loose;  // rows summed under the refresh's hold, and after it ended
        bool rehold = false;           // a new hold begins after the rows held were summed
    };
    const Case cases[] = {
        {"nothing summed but the deepest rows", {}, {}},
        {"rows around a level under the hold", {3, 4}, {}},
        {"rows summed after the hold", {}, {2, 7, 8}},
        {"both, the surface rows and the deepest one again", {-1, 0, 5, IGMAX}, {1, 9}},
        {"rows held by a hold that a new one replaced", {3, 6}, {}, true},
    };
    v.ISVACT(2) = 0;  // cleared like the others, its deepest row not summed
    auto move_boxes = [&v](int ip) {
        for (int k = 1; k <= 3; ++k)
            for (int b = 1; b <= 3; ++b) v.IPRZ(b, k) = ip + k;
    };
    auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    int ip = 20;
    for (const Case& c : cases) {
        vdx::sgwln_refresh(3, 3);
        for (int k = 1; k <= 3; ++k)
            for (int g : c.held) vdx::VDX1SGWLNKIG(k, g);
        if (c.rehold) vdx::sgwln_hold_begin(3);
        vdx::sgwln_hold_end();
        for (int k = 1; k <= 3; ++k)
            for (int g : c.loose) vdx::VDX1SGWLNKIG(k, g);
        for (int k = 1; k <= 3; ++k)
            for (int g : c.loose) ASSERT_NE(v.SGWLN(g, k), 0.0f) << c.what << ": the row holds a sum to clear";
        move_boxes(ip += 3);  // every sum below the surface differs now
        const vdx::VDX1VAR_T before = v;

        vdx::sgwln_refresh(3, 3);
        const vdx::VDX1VAR_T got = v;
        v = before;
        vdx::sgwln_hold_begin(3);
        for (int k = 1; k <= 3; ++k) {
            for (int g = 1; g <= IGMAX; ++g) vdx::sgwln_put(vdx::unsatb(), v, k, g, 0.0f);
            if (v.ISVACT(k) > 0) vdx::VDX1SGWLNKIG(k, IGMAX);
        }
        for (int k = 1; k <= 3; ++k)
            for (int g = -2; g <= IGMAX; ++g)
                EXPECT_EQ(bits(got.SGWLN(g, k)), bits(v.SGWLN(g, k))) << c.what << ": column " << k << ", row " << g;
        EXPECT_EQ(got.SGWLNHELD, v.SGWLNHELD) << c.what;
        EXPECT_TRUE(got.SGWLNHOLD) << c.what;
        EXPECT_EQ(v.SGWLN(IGMAX, 2), 0.0f) << c.what;
        EXPECT_NE(v.SGWLN(IGMAX, 3), before.SGWLN(IGMAX, 3)) << c.what << ": the deepest row is summed anew";
        v = got;
    }
    vdx::sgwln_hold_end();
}

// The side-by-side copies of the end rows and of the rows at the surface
// hold what their rows hold after every kind of write (a column laid
// afresh, a refresh, a row sum), so the exchange's storage at the surface,
// read from its copy, is the one of the rows themselves.
TEST_F(RefreshedColumns, CopiesOfTheEndAndSurfaceRowsFollowTheirRows) {
    auto& u = vdx::unsatb();
    auto& v = vdx::vdx1var();
    v.ISVACT(2) = 0;
    auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    auto agree = [&](const std::string& when) {
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(bits(v.SGWLNENDS(1, k)), bits(v.SGWLN(-2, k))) << when << ", column " << k;
            EXPECT_EQ(bits(v.SGWLNENDS(2, k)), bits(v.SGWLN(IGMAX, k))) << when << ", column " << k;
            EXPECT_EQ(bits(v.SGWLNTOP(1, k)), bits(v.SGWLN(0, k))) << when << ", column " << k;
            EXPECT_EQ(bits(v.SGWLNTOP(2, k)), bits(v.SGWLN(1, k))) << when << ", column " << k;
        }
    };
    for (int k = 1; k <= 3; ++k) vdx::sgwln_lay_column(u, v, k, v.ISVACT(k) > 0);
    agree("laid");
    for (int ip : {20, 26, 33}) {
        const std::string at = " at position " + std::to_string(ip);
        for (int k = 1; k <= 3; ++k)
            for (int b = 1; b <= 3; ++b) v.IPRZ(b, k) = ip + k;
        vdx::sgwln_refresh(3, 3);
        agree("refreshed" + at);
        for (int k = 1; k <= 3; ++k) {
            const float s = vdx::sgwln_surface(k);
            ASSERT_NE(v.SGWLN(1, k), 0.0f) << "row 1 holds a sum" << at;
            agree("surface read" + at);
            EXPECT_EQ(bits(s), bits(vdx::sgwln_at(k, 0, 0.0f))) << "column " << k << at;
            EXPECT_TRUE(vdx::sgwln_surface_ready(u, v, k)) << "column " << k << at;
            EXPECT_EQ(bits(vdx::sgwln_surface_as_is(u, v, k)), bits(s)) << "column " << k << at;
        }
        for (int k = 1; k <= 3; ++k)
            for (int g : {-2, -1, 0, 1, 4, IGMAX}) vdx::VDX1SGWLNKIG(k, g);
        agree("rows summed" + at);
        vdx::sgwln_hold_end();
    }
}

// The two rows that a read between rows (or of the surface) takes are
// summed as reads of each row alone sum them: row IG before row IG + 1, so
// the lines of either come in that order and a box's first head is taken
// at row IG; a row already filled is left as it is, the other one summed
// all the same. Column 2, summed row by row, is the reference of column 1.
TEST_F(RefreshedColumns, BothRowsOfAReadSummedAsEachAlone) {
    auto& u = vdx::unsatb();
    auto& v = vdx::vdx1var();
    fio::close_all();  // the logs open anew in this test's folder
    auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    struct Case {
        const char* what;
        int ig;              // the read's upper row; 0: the surface
        int filled = -9;     // a row filled before the read, or none
    };
    const Case cases[] = {
        {"both rows at a level", 4},
        {"the upper row filled", 6, 6},
        {"the lower row filled", 2, 3},
        {"the surface rows", 0},
        {"the surface, row 1 filled", 0, 1},
    };
    // Box 1 holds water above saturation at every row below the surface:
    // each sum of such a row writes a line.
    for (int c = 1; c <= 2; ++c)
        for (int g = 1; g <= IGMAX; ++g)
            for (int p = -10; p <= 42; ++p) u.STORBTB(1, g, p, c) = 0.01f * static_cast<float>(g);
    const float fr = 0.375f;
    for (const Case& c : cases) {
        for (int k = 1; k <= 2; ++k) {
            for (int g = 1; g <= IGMAX; ++g) vdx::sgwln_put(u, v, k, g, 0.0f);
            if (c.filled >= 0) vdx::sgwln_put(u, v, k, c.filled, -7.0f);
            v.PHRZ(2, k) = -9999.0f;  // takes its first head at the first row summed
        }
        for (int g : {c.ig, c.ig + 1})
            if (g != c.filled) vdx::VDX1SGWLNKIG(2, g);
        const float want = c.ig == 0 ? vdx::sgwln_surface_as_is(u, v, 2) : vdx::sgwln_at_ready(u, v, 2, c.ig, fr);
        const float got = c.ig == 0 ? vdx::sgwln_surface(1) : vdx::sgwln_at(1, c.ig, fr);
        EXPECT_EQ(bits(got), bits(want)) << c.what;
        for (int g = -2; g <= IGMAX; ++g)
            EXPECT_EQ(bits(v.SGWLN(g, 1)), bits(v.SGWLN(g, 2))) << c.what << ", row " << g;
        EXPECT_EQ(bits(v.PHRZ(2, 1)), bits(v.PHRZ(2, 2))) << c.what;
        EXPECT_EQ(v.SGWLNROWS(1), v.SGWLNROWS(2)) << c.what;
    }
    expect_lines_of_the_reference();
}

// A read between two rows sums both in one pass over the boxes: the lower
// row goes along while its boxes write nothing and is summed on after the
// upper row, from its first box that writes a line. Column 2, summed row by
// row under the same hold, is the reference of column 1: the sums, the
// heads, the rows held or recorded, the box storages kept and the lines in
// their order.
TEST_F(RefreshedColumns, LowerRowOfAReadSummedOnAfterTheUpperRowFromItsFirstBoxWithALine) {
    auto& u = vdx::unsatb();
    auto& v = vdx::vdx1var();
    fio::close_all();
    auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> wet;  // (box, row) holding water above saturation: a line
        int first_head = 0;                    // a box that takes its first head, or none
        bool off_range = false;                // box 2's fraction lies outside 0..1
    };
    const Case cases[] = {
        {"no line", {}},
        {"the upper row writes at every box", {{1, 5}, {2, 5}, {3, 5}}},
        {"the lower row writes from box 1", {{1, 6}, {3, 5}}},
        {"the lower row writes from box 2, the upper one at box 3", {{2, 6}, {3, 5}}},
        {"the lower row writes at box 3 only", {{1, 5}, {3, 6}}},
        {"both rows write at box 2", {{2, 5}, {2, 6}}},
        {"box 2 takes its first head at the upper row", {{3, 6}}, 2},
        {"box 2 searched at both rows", {{3, 5}}, 0, true},
    };
    const float fr = 0.375f;
    for (const Case& c : cases) {
        for (int b = 1; b <= 3; ++b)
            for (int g = -2; g <= IGMAX; ++g)
                for (int p = -10; p <= 42; ++p) u.STORBTB(b, g, p, 1) = stor(b, g, p);
        for (const auto& [b, g] : c.wet)
            for (int p = -10; p <= 42; ++p) u.STORBTB(b, g, p, 1) = 0.01f * static_cast<float>(b + g);
        for (int k = 1; k <= 2; ++k) {
            for (int g = 1; g <= IGMAX; ++g) vdx::sgwln_put(u, v, k, g, 0.0f);
            for (int b = 1; b <= 3; ++b) {
                v.PHRZ(b, k) = b == c.first_head ? -9999.0f : -1.0f;
                v.FIPRZ(b, k) = c.off_range && b == 2 ? 1.2f : 0.25f;
            }
        }
        vdx::sgwln_hold_begin(3);
        vdx::VDX1SGWLNKIG(2, 5);
        vdx::VDX1SGWLNKIG(2, 6);
        const float want = vdx::sgwln_at_ready(u, v, 2, 5, fr);
        EXPECT_EQ(bits(vdx::sgwln_at(1, 5, fr)), bits(want)) << c.what;
        for (int g = -2; g <= IGMAX; ++g)
            EXPECT_EQ(bits(v.SGWLN(g, 1)), bits(v.SGWLN(g, 2))) << c.what << ", row " << g;
        for (int b = 1; b <= 3; ++b) EXPECT_EQ(bits(v.PHRZ(b, 1)), bits(v.PHRZ(b, 2))) << c.what << ", box " << b;
        EXPECT_EQ(v.SGWLNROWS(1), v.SGWLNROWS(2)) << c.what;
        EXPECT_EQ(v.SGWLNHELD[1], v.SGWLNHELD[2]) << c.what;
        // The two slots of a column, rows 6 and 5.
        for (std::size_t slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(v.SGWLNBOXROW[2 + slot], v.SGWLNBOXROW[4 + slot]) << c.what << ", slot " << slot;
            for (std::size_t b = 0; b < 3; ++b)
                EXPECT_EQ(bits(v.SGWLNBOXES[(2 + slot) * 3 + b]), bits(v.SGWLNBOXES[(4 + slot) * 3 + b]))
                    << c.what << ", slot " << slot << ", box " << b + 1;
        }
        vdx::sgwln_hold_end();
    }
    expect_lines_of_the_reference();
}

// The level search takes each column's deepest row as the refresh left it
// after the boxes moved: summed anew for an active column, summed at the
// search itself for a column the refresh only cleared. A storage below it
// is clipped to exactly that sum.
TEST_F(RefreshedColumns, LevelSearchClipsToTheDeepestRowOfTheBoxesAsTheyStand) {
    auto& v = vdx::vdx1var();
    v.ISVACT(2) = 0;
    vesk::Array<float, 1> s(3), h(3), fig(3);
    vesk::Array<int, 1> ig(3), kind(3);
    auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    for (const bool guarded : {false, true}) {
        for (int ip : {20, 24, 31}) {
            for (int k = 1; k <= 3; ++k)
                for (int b = 1; b <= 3; ++b) v.IPRZ(b, k) = ip + k;
            vdx::sgwln_refresh(3, 3);
            for (int k = 1; k <= 3; ++k) {
                kind(k) = 1;  // every column searched, the inactive one too
                s(k) = -1.0e4f;
                ig(k) = 0;
            }
            int ierr = 0;
            int from = 1;
            if (guarded) from = vdx::gwint_range(s, h, ig, fig, 1, 3, kind, true, true, ierr);
            vdx::gwint_range(s, h, ig, fig, from, 3, kind, true, false, ierr);
            ASSERT_EQ(ierr, 0);
            for (int k = 1; k <= 3; ++k) {
                double sum = 0.0;
                for (int b = 1; b <= 3; ++b) sum += vdx::SVGWLNFU(b, IGMAX, k);
                EXPECT_EQ(bits(s(k)), bits(static_cast<float>(sum)))
                    << "column " << k << " at position " << ip << (guarded ? ", guarded" : "");
                EXPECT_EQ(ig(k), IGMAX - 1) << "column " << k;
            }
            vdx::sgwln_hold_end();
        }
    }
}
}  // namespace
