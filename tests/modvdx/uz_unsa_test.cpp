// The column in the outer iterations: the unsaturated zone per iteration,
// the storage coefficient and the flux exchanged with the flow model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_msg.hpp"
#include "uz_column.hpp"
#include "vdx1gwln.hpp"
#include "vdx1postfm.hpp"
#include "vdx1stor.hpp"
#include "vdx1unsa.hpp"

namespace {

// One SVAT at rest: groundwater 0.7 m deep (row 3, half-way to row 4), the
// root zone and box 2 at one pressure position, box 3 below the level, the
// flow model's head at the column's level.
class Iteration : public UzColumn {
protected:
    Iteration() {
        auto& v = vdx::vdx1var();
        v.DPGWSV(1) = v.DPGW_OLD(1) = 0.7f;
        v.IGW(1) = v.IGW_OLD(1) = 3;
        v.FIGW(1) = 0.5f;
        v.HGW(1) = v.HGWOLD(1) = v.HGWGRVF(1) = v.HGWGRVF_OLD(1) = v.HGWGRVF_IT(1) = 9.3f;
        v.DPGWGRVF(1) = 0.7f;
        v.IGWGRVF(1) = 3;
        v.FIGWGRVF(1) = 0.5f;
        v.LRZDRY(1) = 1;
        v.DBOTSV(1) = 1.9f;
        for (int b = 1; b <= 2; ++b) v.SSD(b, 1) = at(b, 20);
        v.SSD(3, 1) = 0.0f;
        v.SBOXTOT_OLD(1) = v.SSD(1, 1) + v.SSD(2, 1);
        v.SC1(1) = 0.2f;
    }
    static float at(int b, int ip) { return 0.5f * (stor(b, 3, ip) + stor(b, 4, ip)); }
    int unsa(float dt = 1.0f) {
        int ierr = 7;
        vdx::VDX1UNSA(dt, vdx::tvkctrl().LUNINFO, ierr);
        return ierr;
    }
};

TEST_F(Iteration, AColumnAtRestStaysStill) {
    auto& v = vdx::vdx1var();
    const float s1 = v.SSD(1, 1), s2 = v.SSD(2, 1), tot = v.SBOXTOT_OLD(1);
    testing::internal::CaptureStdout();
    for (int it = 0; it < 25; ++it) {
        ASSERT_EQ(unsa(), 0);
        EXPECT_NEAR(v.HGWIT(1), 9.3f, 1e-5f);
        EXPECT_EQ(v.IGW(1), 3);
        EXPECT_NEAR(v.FIGW(1), 0.5f, 1e-4f);
        EXPECT_FLOAT_EQ(v.SSD(1, 1), s1);
        EXPECT_FLOAT_EQ(v.SSD(2, 1), s2);
        EXPECT_FLOAT_EQ(v.SBOXTOT(1), tot);
        EXPECT_NEAR(v.QM(1, 1), 0.0f, 1e-6f);
        EXPECT_NEAR(v.QGWNET(1), 0.0f, 1e-9f);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The storage coefficient is the slope of the column storage at the row.
    EXPECT_NEAR(v.SC1(1), vdx::sgwln_slope(1, 3), 1e-6f);
    EXPECT_EQ(v.SC1WB(1), v.SC1(1));
    // (A19,I8): the text loses its last character, "=".
    EXPECT_NE(log().find(" vdx1unsa_begin, k        1\n vdx1unsa_end,   k        1\n"), std::string::npos)
        << log();
    EXPECT_NE(out.find(" vdx1unsa_begin, k        1"), std::string::npos);
}

TEST_F(Iteration, RechargeFillsTheRootZone) {
    auto& v = vdx::vdx1var();
    const float s1 = v.SSD(1, 1), s2 = v.SSD(2, 1), tot = v.SBOXTOT_OLD(1);
    v.RECHASL(1) = 0.004f;
    testing::internal::CaptureStdout();
    ASSERT_EQ(unsa(), 0);
    // The root zone takes the water and becomes wetter than box 2, which
    // keeps its storage; nothing passes below the root zone.
    EXPECT_NEAR(v.SSD(1, 1) - s1, 0.004f, 1e-6f);
    EXPECT_NEAR(v.QM(1, 1), 0.0f, 1e-5f);
    EXPECT_LT(v.IPRZ(1, 1), 20);
    EXPECT_EQ(v.LRZDRY(1), 0);
    EXPECT_FLOAT_EQ(v.SSD(2, 1), s2);
    // The column gains the recharge and its level holds exactly that
    // storage: the water sits in the root zone, so the level stays.
    EXPECT_NEAR(v.QGWNET(1), 0.004f, 1e-7f);
    EXPECT_NEAR(v.SBOXTOT(1), tot + 0.004f, 1e-6f);
    EXPECT_NEAR(vdx::sgwln_at(1, v.IGW(1), v.FIGW(1)), v.SBOXTOT(1), 1e-6f);
    EXPECT_NEAR(v.HGWIT(1), 9.3f, 1e-4f);
    // Water the flow model draws off the column lowers the level.
    v.SSD(1, 1) = s1;
    v.RECHASL(1) = 0.0f;
    v.QGRVF(1) = -0.002f;
    ASSERT_EQ(unsa(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(v.HGWIT(1), 9.3f - 1e-3f);
    EXPECT_NEAR(vdx::sgwln_at(1, v.IGW(1), v.FIGW(1)), tot - 0.002f, 1e-6f);
    EXPECT_GE(v.SC1(1), 0.001f);
    EXPECT_LE(v.SC1(1), 1.0f);
}

// A root zone that dries over several pressure positions in one step lands
// where the sigma value of boxes 1 and 2 together is their storage before
// the step less the loss, at the fraction between the two positions.
TEST_F(Iteration, ARootZoneDryingOverSeveralPositionsLandsOnItsTarget) {
    auto& v = vdx::vdx1var();
    const float s1 = v.SSD(1, 1), s2 = v.SSD(2, 1);
    v.RECHASL(1) = -0.005f;
    testing::internal::CaptureStdout();
    ASSERT_EQ(unsa(), 0);
    testing::internal::GetCapturedStdout();
    const int ip = v.IPRZ(1, 1);
    const float f = v.FIPRZ(1, 1);
    ASSERT_GE(ip, 22) << "the root zone should have passed more than one position";
    ASSERT_EQ(v.LRZPF(1), 0) << "no storage inversion should move it afterwards";
    EXPECT_EQ(v.IPRZ(2, 1), ip);
    EXPECT_EQ(v.FIPRZ(2, 1), f);
    const vdx::BoxSigma sig(2, true, 1, v.CNPSV(1), 1.0f, false);
    const float t0 = sig.between(v.IGWC(1), v.FIGWC(1), ip), t1 = sig.between(v.IGWC(1), v.FIGWC(1), ip + 1);
    EXPECT_NEAR(t0 + f * (t1 - t0), s1 + s2 - 0.005f, 1e-6f);
}

// Drainage brings water into the column's groundwater and sprinkling from
// the groundwater takes it out: the net flux and the column storage they
// give, and the level that holds that storage.
TEST_F(Iteration, DrainageAddsAndSprinklingTakesFromTheGroundwater) {
    auto& v = vdx::vdx1var();
    const float tot = v.SBOXTOT_OLD(1);
    v.QDRDTGW(1) = 0.001f;
    v.QSPGWDTGW(1) = 0.003f;
    testing::internal::CaptureStdout();
    ASSERT_EQ(unsa(0.5f), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(v.QGWNET(1), 0.001f - 0.003f, 1e-9f);
    EXPECT_NEAR(v.SBOXTOT(1), tot + (0.001f - 0.003f) * 0.5f, 1e-6f);
    EXPECT_NEAR(vdx::sgwln_at(1, v.IGW(1), v.FIGW(1)), v.SBOXTOT(1), 1e-6f);
    EXPECT_LT(v.HGWIT(1), 9.3f - 5e-4f);
}

TEST_F(Iteration, CracksEndingInTheRootZoneAreRefused) {
    vdx::unsatb().DPCCIN(1) = 0.3f;
    testing::internal::CaptureStdout();
    EXPECT_EQ(unsa(), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Crack produced within root zone not enabled"),
              std::string::npos);
}

// Three SVATs at different levels, root-zone states and recharge, stepped
// together and each alone: a column's boxes, level and coefficient come out
// of the step with all three as they do from its step alone, to the bit.
class SideBySide : public UzColumn {
protected:
    SideBySide() : UzColumn(3) {}
    // Column k at the step's start: the level half-way between rows 2 + k
    // and 3 + k, the boxes at position 16 + 3k there, a dry root zone on
    // the odd columns and a recharge of 2k mm.
    static void start(int k, bool active) {
        auto& v = vdx::vdx1var();
        const int g = 2 + k, ip = 16 + 3 * k;
        const float dp = 0.2f * static_cast<float>(g) + 0.1f;
        v.ISVACT(k) = active ? 1 : 0;
        v.DPGWSV(k) = v.DPGW_OLD(k) = v.DPGWGRVF(k) = dp;
        v.IGW(k) = v.IGW_OLD(k) = v.IGWGRVF(k) = g;
        v.FIGW(k) = v.FIGWGRVF(k) = 0.5f;
        v.HGW(k) = v.HGWOLD(k) = v.HGWGRVF(k) = v.HGWGRVF_OLD(k) = v.HGWGRVF_IT(k) = 10.0f - dp;
        v.LRZDRY(k) = k % 2;
        v.DBOTSV(k) = 1.9f;
        v.RECHASL(k) = 0.002f * static_cast<float>(k);
        v.SBOXTOT_OLD(k) = 0.0f;
        for (int b = 1; b <= 3; ++b) {
            v.IPRZ(b, k) = ip;
            v.FIPRZ(b, k) = 0.0f;
            v.PHRZ(b, k) = vdx::VDX1PHPOS(ip, 0.0f);
            v.SSD(b, k) = 0.5f * (stor(b, g, ip) + stor(b, g + 1, ip));
            v.QM(b, k) = v.QMCC(b, k) = 0.0f;
            v.SBOXTOT_OLD(k) += v.SSD(b, k);
        }
        v.SC1(k) = 0.2f;
    }
    // What the step leaves of column k.
    static std::vector<float> after(int k) {
        const auto& v = vdx::vdx1var();
        std::vector<float> r;
        for (int b = 1; b <= 3; ++b)
            for (float x : {v.SSD(b, k), v.QM(b, k), v.QMCC(b, k), v.PHRZ(b, k), v.FIPRZ(b, k),
                            static_cast<float>(v.IPRZ(b, k))})
                r.push_back(x);
        for (float x : {v.SBOXTOT(k), v.QGWNET(k), v.HGWIT(k), v.FIGW(k), static_cast<float>(v.IGW(k)), v.SC1(k),
                        static_cast<float>(v.LRZDRY(k)), static_cast<float>(v.LRZPF(k))})
            r.push_back(x);
        return r;
    }
    // The step with column ONLY active, or all three with 0.
    static void step(int only) {
        for (int k = 1; k <= 3; ++k) start(k, only == 0 || only == k);
        int ierr = 7;
        testing::internal::CaptureStdout();
        vdx::VDX1UNSA(1.0f, vdx::tvkctrl().LUNINFO, ierr);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(ierr, 0) << only;
    }
};

TEST_F(SideBySide, EachColumnStepsOnItsOwnBoxes) {
    std::vector<std::vector<float>> alone;
    for (int k = 1; k <= 3; ++k) {
        step(k);
        alone.push_back(after(k));
    }
    // The columns step differently, so one that read another's boxes shows.
    EXPECT_NE(alone[0], alone[1]);
    EXPECT_NE(alone[1], alone[2]);
    step(0);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(after(k), alone[static_cast<std::size_t>(k - 1)]) << k;
}

TEST(Relaxation, WeightOfTheNewValue) {
    struct Case {
        int it, it1, it2;
        float f;
    };
    for (const Case& c : {Case{1, 30, 50, 1.0f}, Case{30, 30, 50, 1.0f}, Case{40, 30, 50, 0.5f}, Case{50, 30, 50, 0.0f},
                          Case{70, 30, 50, 0.0f}, Case{31, 30, 30, 0.0f}})
        EXPECT_FLOAT_EQ(vdx::relaxation(c.it, c.it1, c.it2), c.f) << c.it;
}

class Coefficient : public Iteration {
protected:
    void sc1(int iter, int it1 = 30, int it2 = 50) {
        testing::internal::CaptureStdout();
        vdx::VDX1POSTFM_SC1(1, iter, 1, vdx::vdx1var().ISVACT, it1, it2);
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(Coefficient, LevelsAtRestAboveTheSurfaceGiveOne) {
    auto& v = vdx::vdx1var();
    v.HGW(1) = v.HGWOLD(1) = v.HGWGRVF(1) = v.HGWGRVF_OLD(1) = 10.5f;
    sc1(2);
    EXPECT_EQ(v.SC1(1), 1.0f);
    EXPECT_EQ(v.SC1_PREV(1), 0.2f);
    // Below the surface at rest: the slope of the column storage.
    v.HGW(1) = v.HGWOLD(1) = v.HGWGRVF(1) = v.HGWGRVF_OLD(1) = 9.3f;
    sc1(2);
    EXPECT_NEAR(v.SC1(1), vdx::sgwln_slope(1, 3), 1e-6f);
}

TEST_F(Coefficient, ANegativeLevelEstimateTakesTheBalanceEstimate) {
    auto& v = vdx::vdx1var();
    v.HGW(1) = 9.2f;
    v.HGWGRVF(1) = 9.25f;
    v.SBOXTOT(1) = -0.05f;
    v.SGWLNGRVF(1) = -0.04f;
    v.SGWLNGRVFIT(1) = -0.03f;  // storage up while the head went down
    sc1(2);
    EXPECT_NEAR(v.SC1WB(1), 0.1f, 1e-6f);
    EXPECT_EQ(v.SC1LV(1), v.SC1WB(1));
    EXPECT_NEAR(v.SC1(1), 0.1f, 1e-6f);
}

TEST_F(Coefficient, ZigZagIsHalvedAndLateIterationsKeepTheValue) {
    auto& v = vdx::vdx1var();
    v.HGW(1) = v.HGWOLD(1) = v.HGWGRVF(1) = v.HGWGRVF_OLD(1) = 10.5f;  // new value 1
    v.SC1_PREV(1) = 0.3f;
    v.SC1(1) = 0.1f;  // 0.3 -> 0.1 -> 1 reverses
    sc1(3);
    EXPECT_FLOAT_EQ(v.SC1(1), 0.55f);
    // At iterur2 and beyond the previous value stays.
    v.SC1(1) = 0.1f;
    sc1(50);
    EXPECT_FLOAT_EQ(v.SC1(1), 0.1f);
    // Half-way the two are averaged.
    sc1(40);
    EXPECT_FLOAT_EQ(v.SC1(1), 0.55f);
    // A SVAT whose head is below its column keeps its coefficient.
    vesk::Array<int, 1> off(1);
    off(1) = -1;
    v.SC1(1) = 0.42f;
    testing::internal::CaptureStdout();
    vdx::VDX1POSTFM_SC1(1, 2, 1, off, 30, 50);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(v.SC1(1), 0.42f);
}

// Ponding joined to the groundwater: the coefficient moves from 0.01 toward
// its target over 50 iterations and never leaves 0.001 .. 1, also without a
// target of its own.
TEST_F(Coefficient, PondingJoinedToTheGroundwaterStaysAPositiveCoefficient) {
    auto& v = vdx::vdx1var();
    v.FRLAY1(1) = 2.0f;
    v.RGWPD(1) = 5.0f;
    struct Case {
        float target;
        int iter;
        float sc1;
    };
    for (const Case& c : {Case{-9999.0f, 1, (49 * 0.01f + 1.0f) / 50.0f}, Case{-9999.0f, 25, (25 * 0.01f + 25.0f) / 50.0f},
                          Case{-9999.0f, 60, 1.0f}, Case{0.3f, 10, (40 * 0.01f + 10 * 0.3f) / 50.0f},
                          Case{0.3f, 50, 0.3f}}) {
        v.SC1_TARGET(1) = c.target;
        sc1(c.iter);
        EXPECT_NEAR(v.SC1(1), c.sc1, 1e-6f) << c.target << " " << c.iter;
        EXPECT_GT(v.SC1(1), 0.0f);
    }
    // A resistance of 9999 leaves the coefficient as it is.
    v.RGWPD(1) = 9999.0f;
    v.SC1(1) = 0.42f;
    sc1(5);
    EXPECT_EQ(v.SC1(1), 0.42f);
}

class Exchange : public Iteration {
protected:
    int qgrvf(int iter = 2) {
        int ierr = 7;
        testing::internal::CaptureStdout();
        vdx::VDX1POSTFM_QGRVF(1.0f, 1, iter, 30, 50, true, false, ierr);
        out_ = testing::internal::GetCapturedStdout();
        return ierr;
    }
    std::string out_;
};

TEST_F(Exchange, HeadAtRestExchangesNothing) {
    auto& v = vdx::vdx1var();
    v.SBOXTOT_OLD(1) = vdx::sgwln_at(1, 3, 0.5f);
    ASSERT_EQ(qgrvf(), 0);
    EXPECT_EQ(v.IGWGRVF(1), 3);
    EXPECT_NEAR(v.FIGWGRVF(1), 0.5f, 1e-5f);
    EXPECT_NEAR(v.QGRVF(1), 0.0f, 1e-7f);
    EXPECT_NEAR(v.HGW(1), 9.3f, 1e-5f);
    EXPECT_NEAR(v.DPGWSV(1), 0.7f, 1e-5f);
}

TEST_F(Exchange, ARisingHeadFillsTheColumnByTheCoefficient) {
    auto& v = vdx::vdx1var();
    v.SBOXTOT_OLD(1) = vdx::sgwln_at(1, 3, 0.5f);
    v.HGWGRVF(1) = 9.4f;
    v.DPGWGRVF(1) = 0.6f;
    v.SC1(1) = 0.2f;
    ASSERT_EQ(qgrvf(), 0);
    EXPECT_EQ(v.IGWGRVF(1), 3);
    EXPECT_NEAR(v.FIGWGRVF(1), 0.0f, 1e-5f);
    EXPECT_NEAR(v.QGRVF(1), 0.1f * 0.2f, 1e-6f);
    EXPECT_NEAR(v.SBOXTOT(1), v.SBOXTOT_OLD(1) + 0.02f, 1e-6f);
    EXPECT_GT(v.HGW(1), 9.3f);
    EXPECT_NEAR(v.DPGWSV(1), 10.0f - v.HGW(1), 1e-6f);
}

TEST_F(Exchange, AHeadOutsideTheTableStops) {
    auto& v = vdx::vdx1var();
    v.DPGWGRVF(1) = 20.0f;
    EXPECT_EQ(qgrvf(), -1);
    EXPECT_NE(out_.find("error dpgwtb"), std::string::npos);
    EXPECT_EQ(v.QGRVF(1), 0.0f);
}

// Seven SVATs whose flow-model heads lie at different depths, every row of
// their column storages summed and held as in the outer iterations of a
// step. The exchange block by block must leave every value and every line
// as the whole sweeps one after the other do.
class ExchangeBlocks : public UzColumn {
protected:
    static constexpr int NSV = 7;
    static constexpr int TRACE = 7272;  // the trace SVAT's unit
    ExchangeBlocks() : UzColumn(NSV) {
        auto& v = vdx::vdx1var();
        vdx::sgwln_hold_begin(NSV);
        for (int k = 1; k <= NSV; ++k) {
            v.IGW(k) = 3;
            v.FIGW(k) = 0.5f;
            v.HGW(k) = v.HGWOLD(k) = v.HGWGRVF_OLD(k) = v.HGWGRVF_IT(k) = 9.3f;
            v.HGWGRVF(k) = 9.3f + 0.07f * static_cast<float>(k);
            v.DPGWGRVF(k) = v.SURFLSV(k) - v.HGWGRVF(k);
            v.DBOTSV(k) = 1.9f;
            v.LRZDRY(k) = 1;
            for (int b = 1; b <= 2; ++b) v.SSD(b, k) = 0.5f * (stor(b, 3, 20) + stor(b, 4, 20));
            v.SSD(3, k) = 0.0f;
            v.SC1(k) = 0.1f + 0.02f * static_cast<float>(k);
            v.QGRVF(k) = 0.001f * static_cast<float>(k);
            v.QPFM(k) = 0.002f;
            for (int g = -2; g <= IGMAX; ++g) vdx::VDX1SGWLNKIG(k, g);
            v.SBOXTOT_OLD(k) = vdx::sgwln_at(k, 3, 0.5f);
        }
        start_ = v;
    }
    // Row G of SVAT K as never summed.
    static void unsum(int K, int G) {
        auto& v = vdx::vdx1var();
        vdx::sgwln_put(vdx::unsatb(), v, K, G, 0.0f);
        v.SGWLNHELD[static_cast<std::size_t>(K)] &= ~vdx::sgwln_held_bit(G);
    }
    struct Outcome {
        int ierr = 0;
        std::string console, trace, logs;
        vdx::VDX1VAR_T state;
    };
    // The lines of the box function's and the row sums' logs as they stand,
    // without the heading the first line written puts above them.
    std::pair<std::string, std::string> logs() {
        fio::flush_all();
        auto lines = [this](const char* name) {
            const std::string text = get(name);
            const std::size_t end = text.find('\n');
            return end == std::string::npos ? std::string() : text.substr(end + 1);
        };
        return {lines("vdx/info/info_svgwln.out"), lines("vdx/info/info_sgwln.out")};
    }
    // The exchange from the start state in blocks of BLOCK SVATs (0: whole
    // sweeps); the heads' own console lines come from PLACE.
    Outcome run(int block) {
        auto& v = vdx::vdx1var();
        v = start_;
        EXPECT_EQ(OSD_OPEN2(TRACE, 1, "trace.out", "REPLACE,FORMATTED,SEQUENTIAL"), 0);
        Outcome o;
        o.ierr = 7;
        auto place = [](int k0, int k1) {
            for (int k = k0; k <= k1; ++k) vdx::con_line(" head of " + std::to_string(k));
        };
        const auto before = logs();
        testing::internal::CaptureStdout();
        vdx::VDX1POSTFM_QGRVF(1.0f, 1, 2, 30, 50, true, false, o.ierr, block, place);
        o.console = testing::internal::GetCapturedStdout();
        // Only what this run wrote (the logs are opened once).
        const auto after = logs();
        EXPECT_EQ(after.first.rfind(before.first, 0), 0u);
        EXPECT_EQ(after.second.rfind(before.second, 0), 0u);
        o.logs = after.first.substr(before.first.size()) + "|" + after.second.substr(before.second.size());
        fio::close(TRACE);
        o.trace = get("trace.out");
        o.state = v;
        return o;
    }
    vdx::VDX1VAR_T start_;
};

TEST_F(ExchangeBlocks, BlocksLeaveTheValuesAndLinesOfTheWholeSweeps) {
    auto& v = vdx::vdx1var();
    const vdx::VDX1VAR_T at_rest = v;
    struct Case {
        const char* what;
        std::function<void()> set;
        bool fails;
    };
    const std::vector<Case> cases = {
        {"every row summed", [] {}, false},
        {"a head's row to sum in the second block", [] { unsum(3, 2); }, false},
        {"a surface row to sum in the first block", [] { unsum(2, 1); }, false},
        {"the level's rows to sum in the last block",
         [] {
             unsum(7, 3);
             unsum(7, 4);
         },
         false},
        // As in a step's first iteration, whose column step cleared them.
        {"the surface rows of every SVAT to sum",
         [] {
             for (int k = 1; k <= NSV; ++k) unsum(k, 0), unsum(k, 1);
         },
         false},
        {"the surface rows of every SVAT to sum, one writing lines",
         [&v] {
             for (int k = 1; k <= NSV; ++k) unsum(k, 0), unsum(k, 1);
             v.FIPRZ(1, 4) = 1.05f;
         },
         false},
        {"a trace SVAT in the second block",
         [&v] {
             vdx::tvkctrl().KDEB = 4;
             v.FRLAY1(4) = 0.5f;
             v.RGWPD(4) = 2.0f;
         },
         false},
        {"a head outside the tables in the third block", [&v] { v.DPGWGRVF(6) = 20.0f; }, true},
        {"a trace SVAT, then a head outside the tables",
         [&v] {
             vdx::tvkctrl().KDEB = 4;
             v.FRLAY1(4) = 0.5f;
             v.RGWPD(4) = 2.0f;
             v.DPGWGRVF(6) = 20.0f;
         },
         true},
        {"a storage above the tables in the third block", [&v] { v.SBOXTOT_OLD(5) = 5000.0f; }, true},
    };
    for (const Case& c : cases) {
        v = at_rest;
        vdx::tvkctrl().KDEB = 0;
        c.set();
        start_ = v;
        const Outcome whole = run(0);
        EXPECT_EQ(whole.ierr, c.fails ? -1 : 0) << c.what;
        for (int block : {1, 2, 3}) {
            const Outcome part = run(block);
            const std::string what = std::string(c.what) + ", blocks of " + std::to_string(block);
            EXPECT_EQ(part.ierr, whole.ierr) << what;
            EXPECT_EQ(part.console, whole.console) << what;
            EXPECT_EQ(part.trace, whole.trace) << what;
            EXPECT_EQ(part.logs, whole.logs) << what;
            // A run that fails stops the process: its values are not used.
            if (c.fails) continue;
            auto same = [&](const auto& a, const auto& b, const char* name) {
                ASSERT_EQ(a.size(), b.size()) << name;
                EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(*a.data())), 0) << name << ": " << what;
            };
            const vdx::VDX1VAR_T& a = part.state;
            const vdx::VDX1VAR_T& b = whole.state;
            same(a.HGW, b.HGW, "HGW");
            same(a.IGW, b.IGW, "IGW");
            same(a.FIGW, b.FIGW, "FIGW");
            same(a.DPGWSV, b.DPGWSV, "DPGWSV");
            same(a.SBOXTOT, b.SBOXTOT, "SBOXTOT");
            same(a.QGWNET, b.QGWNET, "QGWNET");
            same(a.QGRVF, b.QGRVF, "QGRVF");
            same(a.QGRVF_IT1, b.QGRVF_IT1, "QGRVF_IT1");
            same(a.QGRVF_IT2, b.QGRVF_IT2, "QGRVF_IT2");
            same(a.IGWGRVF, b.IGWGRVF, "IGWGRVF");
            same(a.FIGWGRVF, b.FIGWGRVF, "FIGWGRVF");
            same(a.SGWLNGRVFIT, b.SGWLNGRVFIT, "SGWLNGRVFIT");
            same(a.SGWLN, b.SGWLN, "SGWLN");
            EXPECT_EQ(a.SGWLNHELD, b.SGWLNHELD) << what;
            EXPECT_EQ(a.SGWLNBOXROW, b.SGWLNBOXROW) << what;
            EXPECT_EQ(a.SGWLNBOXES, b.SGWLNBOXES) << what;
        }
    }
    // The cases are what they say: the first head lines precede the sweeps'
    // own, the failing head stops the run after every head is placed.
    v = at_rest;
    v.DPGWGRVF(6) = 20.0f;
    start_ = v;
    const std::string out = run(2).console;
    EXPECT_LT(out.find(" head of 7"), out.find("vdx1postfm_qgrvf_begin"));
    EXPECT_LT(out.find("vdx1postfm_qgrvf_begin"), out.find("error dpgwtb"));
}

// Each outer iteration moves the fluxes of the last two on by one in every
// column it takes; an inactive column, a slot past the columns in use and
// the columns a failing head leaves untaken keep all three.
TEST_F(ExchangeBlocks, TheLastTwoFluxesMoveOnInTheColumnsTaken) {
    auto& v = vdx::vdx1var();
    for (int k = 1; k <= NSV; ++k) {
        v.QGRVF_IT1(k) = -0.01f * static_cast<float>(k);
        v.QGRVF_IT2(k) = -0.1f * static_cast<float>(k);
    }
    v.ISVACT(3) = 0;
    start_ = v;
    vdx::tvkvar().NUK = NSV - 1;
    struct Case {
        const char* what;
        int block, taken;  // the columns 1..taken have their fluxes
        bool fails;
    };
    const Case cases[] = {
        {"whole sweeps", 0, NSV - 1, false},
        {"blocks of two", 2, NSV - 1, false},
        {"a failing head, whole sweeps", 0, 0, true},
        {"a failing head in the third block", 2, 4, true},
    };
    for (const Case& c : cases) {
        if (c.fails) start_.DPGWGRVF(6) = 20.0f;
        const Outcome o = run(c.block);
        EXPECT_EQ(o.ierr, c.fails ? -1 : 0) << c.what;
        const vdx::VDX1VAR_T& a = o.state;
        for (int k = 1; k <= NSV; ++k) {
            const std::string what = std::string(c.what) + ", SVAT " + std::to_string(k);
            if (k <= c.taken && k != 3) {
                EXPECT_EQ(a.QGRVF_IT1(k), start_.QGRVF(k)) << what;
                EXPECT_EQ(a.QGRVF_IT2(k), start_.QGRVF_IT1(k)) << what;
                EXPECT_NE(a.QGRVF(k), start_.QGRVF(k)) << what;
            } else {
                EXPECT_EQ(a.QGRVF(k), start_.QGRVF(k)) << what;
                EXPECT_EQ(a.QGRVF_IT1(k), start_.QGRVF_IT1(k)) << what;
                EXPECT_EQ(a.QGRVF_IT2(k), start_.QGRVF_IT2(k)) << what;
            }
        }
    }
}

// The storage coefficient's last two values move on in every column whose
// coefficient is found anew; a column below its tables, one whose ponding
// keeps its coefficient and a slot past the columns in use keep all three,
// and one without coupling takes 0 over its kept history.
TEST_F(ExchangeBlocks, TheLastTwoCoefficientsMoveOnInTheColumnsFoundAnew) {
    auto& v = vdx::vdx1var();
    vesk::Array<int, 1> stat(NSV);
    for (int k = 1; k <= NSV; ++k) {
        stat(k) = 1;
        v.SC1_PREV(k) = 0.3f + 0.01f * static_cast<float>(k);
        v.SC1_PREV2(k) = 0.5f + 0.01f * static_cast<float>(k);
    }
    stat(2) = -1;                               // below the tables
    v.FRLAY1(4) = 0.5f, v.RGWPD(4) = 9999.0f;   // ponding, coefficient kept
    v.GWCPL(5) = 0;                             // no coupling
    const vdx::VDX1VAR_T before = v;
    const int n = NSV - 1;                      // the last slot is not in use
    for (int block : {0, 2}) {
        v = before;
        testing::internal::CaptureStdout();
        vdx::VDX1POSTFM_SC1(1, 2, n, stat, 30, 50, block, {});
        testing::internal::GetCapturedStdout();
        for (int k = 1; k <= NSV; ++k) {
            const std::string what = "blocks of " + std::to_string(block) + ", SVAT " + std::to_string(k);
            if (k == 2 || k == 4 || k == 5 || k > n) {
                EXPECT_EQ(v.SC1(k), k == 5 ? 0.0f : before.SC1(k)) << what;
                EXPECT_EQ(v.SC1_PREV(k), before.SC1_PREV(k)) << what;
                EXPECT_EQ(v.SC1_PREV2(k), before.SC1_PREV2(k)) << what;
            } else {
                EXPECT_EQ(v.SC1_PREV(k), before.SC1(k)) << what;
                EXPECT_EQ(v.SC1_PREV2(k), before.SC1_PREV(k)) << what;
                EXPECT_NE(v.SC1(k), before.SC1_PREV2(k)) << what;
                EXPECT_GE(v.SC1(k), 0.001f) << what;
                EXPECT_LE(v.SC1(k), 1.0f) << what;
            }
        }
    }
}

// The later outer iterations of a step take the handed-out flux and the
// storage change the first one found, as long as they stand for this step
// and no SVAT has the driver's ponding data: every value as when each
// iteration reads them afresh.
TEST_F(ExchangeBlocks, LaterIterationsTakeWhatTheFirstFixed) {
    auto& v = vdx::vdx1var();
    const vdx::VDX1VAR_T at_rest = v;
    // Fluxes of far apart sizes, so that a sum in another order or a part
    // left out shows in the bits: (1 + 5e-8) - 1 is 0, 1 + (5e-8 - 1) is not.
    for (int k = 1; k <= NSV; ++k) {
        v.QPFM(k) = 1.0f;
        v.QDRDTGW(k) = 5.0e-8f * static_cast<float>(k);
        v.QSPGWDTGW(k) = 1.0f;
        v.DSGWLN(k) = 1.0e-3f / static_cast<float>(k);
        v.QSIMCORRGVDTGW(k) = -2.0e-4f * static_cast<float>(k);
    }
    const vdx::VDX1VAR_T fluxes = v;
    struct Case {
        const char* what;
        std::function<void()> set;     // before the first iteration
        std::function<void()> between;  // before each later one
        int later_step;                 // the step of the later iterations
    };
    const std::vector<Case> cases = {
        {"fixed values at rest", [] {}, [] {}, 1},
        {"a ponding SVAT", [&v] { v.FRLAY1(3) = 0.5f, v.RGWPD(3) = 2.0f; }, [] {}, 1},
        {"ponded water to join a full column",
         [&v] { v.SBOXTOT_OLD(2) = 0.02f, v.VPDJOIN(2) = 0.005f; }, [] {}, 1},
        {"later iterations of another step", [] {}, [&v] { v.QPFM(5) += 0.125f, v.DSGWLN(6) = 0.0f; }, 2},
    };
    auto same = [](const vdx::VDX1VAR_T& a, const vdx::VDX1VAR_T& b, const std::string& what) {
        auto eq = [&](const auto& x, const auto& y, const char* name) {
            ASSERT_EQ(x.size(), y.size()) << name;
            EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(*x.data())), 0) << name << ": " << what;
        };
        eq(a.QGRVF, b.QGRVF, "QGRVF");
        eq(a.QGWNET, b.QGWNET, "QGWNET");
        eq(a.SBOXTOT, b.SBOXTOT, "SBOXTOT");
        eq(a.QINFDTGW, b.QINFDTGW, "QINFDTGW");
        eq(a.HGW, b.HGW, "HGW");
        eq(a.FIGW, b.FIGW, "FIGW");
        eq(a.QGRVF_IT1, b.QGRVF_IT1, "QGRVF_IT1");
        eq(a.QGRVF_IT2, b.QGRVF_IT2, "QGRVF_IT2");
    };
    for (const Case& c : cases) {
        for (int block : {0, 2}) {
            // Three iterations of a quarter day, the later ones reading
            // everything afresh (nothing kept) or as the first one
            // left it.
            auto iterate = [&](bool afresh) {
                v = fluxes;
                c.set();
                int ierr = 7;
                testing::internal::CaptureStdout();
                vdx::VDX1POSTFM_QGRVF(0.25f, 1, 1, 30, 50, true, false, ierr, block, {});
                EXPECT_EQ(ierr, 0) << c.what;
                for (int iter = 2; iter <= 3; ++iter) {
                    c.between();
                    if (afresh) v.QGRVFFIXED.clear();
                    vdx::VDX1POSTFM_QGRVF(0.25f, c.later_step, iter, 30, 50, true, false, ierr, block, {});
                    EXPECT_EQ(ierr, 0) << c.what;
                }
                testing::internal::GetCapturedStdout();
                return v;
            };
            const vdx::VDX1VAR_T afresh = iterate(true);
            const vdx::VDX1VAR_T taken = iterate(false);
            same(taken, afresh, std::string(c.what) + ", blocks of " + std::to_string(block));
        }
    }
    v = at_rest;
}

// The storage coefficient block by block: each block's values go to AFTER
// once they are done, and the trace line still shows the flux handed out
// before any block was handed out anew.
TEST_F(Coefficient, BlocksHandOutAndTheTraceShowsTheFluxBefore) {
    auto& v = vdx::vdx1var();
    auto& c = vdx::tvkctrl();
    v.HGW(1) = 9.25f;
    v.QPFM(1) = 0.0125f;
    c.KDEB = 1;
    ASSERT_EQ(OSD_OPEN2(4711, 1, "svat.out", "REPLACE,FORMATTED,SEQUENTIAL"), 0);
    c.LUNINFOSVAT = 4711;
    std::vector<std::pair<int, int>> parts;
    float sc1_seen = -1.0f;
    testing::internal::CaptureStdout();
    vdx::VDX1POSTFM_SC1(1, 2, 1, v.ISVACT, 30, 50, 1, [&](int k0, int k1) {
        parts.emplace_back(k0, k1);
        sc1_seen = v.SC1(1);
        v.QPFM(1) = 9.0f;  // as the handing out does
    });
    testing::internal::GetCapturedStdout();
    fio::close(4711);
    c.LUNINFOSVAT = 0;
    EXPECT_EQ(parts, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(sc1_seen, v.SC1(1));
    const std::string line = get("svat.out");
    EXPECT_NE(line.find(vdx::fmt1("F10.5", 0.0125f)), std::string::npos) << line;
    EXPECT_EQ(line.find(vdx::fmt1("F10.5", 9.0f)), std::string::npos) << line;
}

}  // namespace
