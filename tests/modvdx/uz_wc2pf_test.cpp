// Box storages and root-zone fluxes turned back into pressure heads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "uz_column.hpp"
#include "vdx1gwln.hpp"
#include "vdx1wc2pf.hpp"
#include "vesk_stop.hpp"

namespace {

class Wc2pf : public UzColumn {
protected:
    Wc2pf() {
        auto& v = vdx::vdx1var();
        v.LRZPF(1) = 1;
        v.IGW(1) = 3;
        v.FIGW(1) = 0.5f;
        v.DPGWSV(1) = 0.7f;
        for (int b = 1; b <= 3; ++b) v.SSD(b, 1) = -0.5f;
    }
    // Storage of box b at row 3.5 and position (ip, f).
    static float at(int b, int ip, float f) {
        auto w = [&](int p) { return stor(b, 3, p) + 0.5f * (stor(b, 4, p) - stor(b, 3, p)); };
        return w(ip) + f * (w(ip + 1) - w(ip));
    }
    static int run(int task) {
        int ierr = 7;
        vdx::VDX1WC2PF(task, ierr);
        return ierr;
    }
};

// Three SVATs at different levels and storages, inverted together and
// each alone: a column's heads and positions come out of the inversion with
// all three as they do from its inversion alone, to the bit.
class Wc2pfSideBySide : public UzColumn {
protected:
    Wc2pfSideBySide() : UzColumn(3) {}
    // Column k: the level half-way between rows 2 + k and 3 + k, each box
    // at the storage of position 12 + 5k + b, fraction 0.3, there.
    static void start(int k, bool active) {
        auto& v = vdx::vdx1var();
        const int g = 2 + k;
        v.ISVACT(k) = active ? 1 : 0;
        v.LRZPF(k) = 1;
        v.IGW(k) = g;
        v.FIGW(k) = 0.5f;
        v.DPGWSV(k) = 0.2f * static_cast<float>(g) + 0.1f;
        for (int b = 1; b <= 3; ++b) {
            auto w = [&](int p) { return stor(b, g, p) + 0.5f * (stor(b, g + 1, p) - stor(b, g, p)); };
            const int ip = 12 + 5 * k + b;
            v.SSD(b, k) = w(ip) + 0.3f * (w(ip + 1) - w(ip));
            v.PHRZ(b, k) = -1.0f;
            v.IPRZ(b, k) = 20;
            v.FIPRZ(b, k) = 0.0f;
        }
        v.PRZUNI(k) = v.FIPRZUNI(k) = 0.0f;
        v.IPRZUNI(k) = 0;
    }
    static std::vector<float> after(int k) {
        const auto& v = vdx::vdx1var();
        std::vector<float> r;
        for (int b = 1; b <= 3; ++b)
            for (float x : {v.PHRZ(b, k), v.FIPRZ(b, k), static_cast<float>(v.IPRZ(b, k))}) r.push_back(x);
        for (float x : {v.PRZUNI(k), v.FIPRZUNI(k), static_cast<float>(v.IPRZUNI(k))}) r.push_back(x);
        return r;
    }
    static void invert(int task, int only) {
        for (int k = 1; k <= 3; ++k) start(k, only == 0 || only == k);
        int ierr = 7;
        vdx::VDX1WC2PF(task, ierr);
        ASSERT_EQ(ierr, 0);
    }
};

TEST_F(Wc2pfSideBySide, EachColumnInvertsItsOwnBoxes) {
    for (int task : {1, 2}) {
        std::vector<std::vector<float>> alone;
        for (int k = 1; k <= 3; ++k) {
            invert(task, k);
            alone.push_back(after(k));
        }
        EXPECT_NE(alone[0], alone[1]) << task;
        EXPECT_NE(alone[1], alone[2]) << task;
        invert(task, 0);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(after(k), alone[static_cast<std::size_t>(k - 1)]) << task << " " << k;
    }
}

// A sweep that inverts its columns as it goes holds the inversion's
// messages and its stop until the sweep ends: the file then reads as if the
// inversion had followed the sweep, the columns' messages in their order,
// then the stop for the first column outside the tables.
TEST_F(Wc2pfSideBySide, HeldMessagesAndStopComeAfterTheSweep) {
    auto& v = vdx::vdx1var();
    auto& c = vdx::tvkctrl();
    c.LUNINFOSVAT = 1200;
    auto message = [](int k) {
        return " Error table position pressure head wc2pf\n, k=         " + std::to_string(k) +
               ",b= 3,prz= -0.1000000E+01,iprz=   99,fiprz=  0.0000000E+00\n";
    };
    for (const bool stop : {false, true}) {
        if (fio::is_open(c.LUNINFOSVAT)) fio::close(c.LUNINFOSVAT);
        ASSERT_EQ(OSD_OPEN2(c.LUNINFOSVAT, 1, "info_svat.out", "REPLACE,FORMATTED,SEQUENTIAL"), 0);
        for (int k = 1; k <= 3; ++k) start(k, true);
        // The root-zone task leaves box 3 alone and reports its position
        // outside the table, for columns 1 and 3.
        v.IPRZ(3, 1) = v.IPRZ(3, 3) = 99;
        v.CNPSV(2) = stop ? 0 : 1;
        vdx::Wc2pfColumns heads(2, true);
        // Two blocks: the stop falls in the second.
        EXPECT_NO_THROW(heads.columns(1, 1)) << stop;
        EXPECT_NO_THROW(heads.columns(2, 3)) << stop;
        fio::unit(c.LUNINFOSVAT).flush();
        EXPECT_EQ(get("info_svat.out"), "") << stop;
        testing::internal::CaptureStdout();
        if (stop) EXPECT_THROW(heads.finish(), vesk::VeskStop);
        else EXPECT_NO_THROW(heads.finish());
        const std::string out = testing::internal::GetCapturedStdout();
        fio::unit(c.LUNINFOSVAT).flush();
        // With the stop at column 2, column 3 is never reached.
        EXPECT_EQ(get("info_svat.out"), stop ? message(1) : message(1) + message(3));
        EXPECT_EQ(out.find("Storage table index out of range: profile 0,") != std::string::npos, stop) << out;
    }
}

TEST_F(Wc2pf, StorageBackToItsPressureHead) {
    auto& v = vdx::vdx1var();
    // From a start below, above and at the answer.
    for (int start : {-10, 5, 17, 30, 41}) {
        v.SSD(1, 1) = at(1, 17, 0.3f);
        v.IPRZ(1, 1) = start;
        v.FIPRZ(1, 1) = 0.5f;
        ASSERT_EQ(run(1), 0);
        EXPECT_EQ(v.IPRZ(1, 1), 17) << start;
        EXPECT_NEAR(v.FIPRZ(1, 1), 0.3f, 2e-3f) << start;
        EXPECT_NEAR(v.PHRZ(1, 1), vdx::VDX1PHPOS(17, 0.3f), 1e-3f) << start;
    }
    // Box 2 (0.5 .. 0.8 m) lies in the groundwater at 0.7 m? No: its top is
    // above it, so it is inverted too; box 3 (0.8 .. 3 m) is below the level
    // and takes the equilibrium head of the middle of the root zone.
    EXPECT_FLOAT_EQ(v.PHRZ(3, 1), -0.7f + 0.25f);
}

TEST_F(Wc2pf, BoxesThatCannotBeInverted) {
    auto& v = vdx::vdx1var();
    // Drier than the driest tabulated storage.
    v.SSD(1, 1) = at(1, 41, 1.0f) - 1e-3f;
    run(1);
    EXPECT_FLOAT_EQ(v.PHRZ(1, 1), -0.7f + 0.25f);
    int ip = 0;
    float f = 0;
    vdx::VDX1PFTB(-0.45f, ip, f);
    EXPECT_EQ(v.IPRZ(1, 1), ip);
    // A box 2 of no thickness that cannot be inverted takes the root zone's
    // head.
    vdx::unsatb().DPBOX2(1) = 0.0f;
    v.SSD(1, 1) = at(1, 12, 0.5f);
    v.SSD(2, 1) = -50.0f;
    run(1);
    EXPECT_EQ(v.PHRZ(2, 1), v.PHRZ(1, 1));
    EXPECT_EQ(v.IPRZ(2, 1), 12);
    // Groundwater at or above the surface: every box in equilibrium.
    v.DPGWSV(1) = 0.0f;
    run(1);
    EXPECT_FLOAT_EQ(v.PHRZ(1, 1), 0.25f);
}

TEST_F(Wc2pf, RootZoneOnlyAtTheDeepestRow) {
    auto& v = vdx::vdx1var();
    const float s = stor(1, IGMAX, 25) + 0.4f * (stor(1, IGMAX, 26) - stor(1, IGMAX, 25));
    v.SSD(1, 1) = s;
    v.PHRZ(2, 1) = -3.0f;
    v.PHRZ(3, 1) = -4.0f;
    run(2);
    EXPECT_EQ(v.IPRZUNI(1), 25);
    EXPECT_NEAR(v.FIPRZUNI(1), 0.4f, 2e-3f);
    EXPECT_NEAR(v.PRZUNI(1), vdx::VDX1PHPOS(25, 0.4f), 1e-3f);
    EXPECT_EQ(v.PHRZ(2, 1), -3.0f);
    EXPECT_EQ(v.PHRZ(3, 1), -4.0f);
}

TEST_F(Wc2pf, PositionsOutsideTheTableAreReported) {
    auto& v = vdx::vdx1var();
    auto& c = vdx::tvkctrl();
    c.LUNINFOSVAT = 1200;
    ASSERT_EQ(OSD_OPEN2(c.LUNINFOSVAT, 1, "info_svat.out", "REPLACE,FORMATTED,SEQUENTIAL"), 0);
    v.SSD(1, 1) = at(1, 17, 0.3f);
    // The root-zone task leaves the deeper boxes alone, and reports a
    // position of theirs that lies outside the table.
    v.IPRZ(3, 1) = 99;
    run(2);
    fio::unit(c.LUNINFOSVAT).flush();
    EXPECT_EQ(get("info_svat.out"),
              " Error table position pressure head wc2pf\n, k=         1,b= 3,prz= -0.1000000E+01,iprz=   99,"
              "fiprz=  0.0000000E+00\n");
}

// A column whose profile or soil unit lies outside the tables stops, naming
// the index, before any of its boxes is touched; either task.
TEST_F(Wc2pf, ColumnOutsideTheTablesStops) {
    auto& v = vdx::vdx1var();
    const auto& u = vdx::unsatb();
    struct Case {
        int task, profile, soil;
        std::string want;
    };
    const int np = u.NCNPTB, ns = u.NSPU;
    for (const Case& c : std::vector<Case>{{1, 0, 1, "profile 0,"},
                                           {2, np + 1, 1, "profile " + std::to_string(np + 1) + ","},
                                           {1, 1, 0, "soil unit 0,"},
                                           {2, 1, ns + 1, "soil unit " + std::to_string(ns + 1) + ","},
                                           {1, 0, 0, "profile 0,"}}) {
        v.CNPSV(1) = c.profile;
        v.ISOILSV(1) = c.soil;
        v.PHRZ(1, 1) = v.PHRZ(2, 1) = -3.0f;
        testing::internal::CaptureStdout();
        EXPECT_THROW(run(c.task), vesk::VeskStop) << c.want;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Storage table index out of range: " + c.want), std::string::npos) << out;
        EXPECT_EQ(v.PHRZ(1, 1), -3.0f) << c.want;
        EXPECT_EQ(v.PHRZ(2, 1), -3.0f) << c.want;
    }
}

TEST_F(Wc2pf, RootZoneHeadWithTheGroundwaterAtRowTen) {
    auto& v = vdx::vdx1var();
    v.LCRPIND(1) = 1;
    v.DPGWSV(1) = 0.6f;
    v.PHRZ(1, 1) = -0.02f;
    auto w = [](int ip) { return flux(10, ip); };
    v.QM(1, 1) = w(5) + 0.3f * (w(6) - w(5));
    int ierr = 1;
    vdx::VDX1QMV2PF(0, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v.IPRZGW1M(1), 5);
    EXPECT_NEAR(v.FIPRZGW1M(1), 0.3f, 2e-3f);
    EXPECT_NEAR(v.PRZGW1M(1), vdx::VDX1PHPOS(5, 0.3f), 1e-4f);
    // Never wetter than the actual root zone ...
    v.PHRZ(1, 1) = -2.0f;
    vdx::VDX1QMV2PF(0, ierr);
    EXPECT_FLOAT_EQ(v.PRZGW1M(1), -2.0f);
    // ... and never drier than it by more than the extra depth 1 - 0.6 m.
    v.PHRZ(1, 1) = -0.001f;
    v.QM(1, 1) = w(40) + 0.5f * (w(41) - w(40));
    vdx::VDX1QMV2PF(0, ierr);
    EXPECT_FLOAT_EQ(v.PRZGW1M(1), -0.001f - 0.4f);
    // More upward flux than the table holds: the actual head.
    v.QM(1, 1) = w(42) + 1.0f;
    vdx::VDX1QMV2PF(0, ierr);
    EXPECT_FLOAT_EQ(v.PRZGW1M(1), -0.001f);
    // Groundwater 1 m deep or more: the actual head.
    v.DPGWSV(1) = 1.2f;
    v.PHRZ(1, 1) = -2.0f;
    vdx::VDX1QMV2PF(0, ierr);
    EXPECT_EQ(v.PRZGW1M(1), -2.0f);
}

// A flux that no table position carries (below the table's driest end, or
// on a node, which both neighbouring intervals exclude by their margins):
// the crop run takes the actual root-zone head, not the head of equilibrium
// with a level 1 m down (0.5 x 0.5 - 1 = -0.75 m, 0.25 m drier here), while
// the position left is that of the equilibrium head.
TEST_F(Wc2pf, FluxNoPositionCarriesTakesTheActualHead) {
    auto& v = vdx::vdx1var();
    v.LCRPIND(1) = 1;
    v.DPGWSV(1) = 0.6f;
    auto w = [](int ip) { return flux(10, ip); };
    struct Case {
        const char* what;
        float q;
    };
    for (const Case& c : std::vector<Case>{{"below the table", w(-10) - 0.01f}, {"on a node", w(7)}}) {
        v.PHRZ(1, 1) = -0.5f;
        v.IPRZGW1M(1) = -99;
        v.FIPRZGW1M(1) = -99.0f;
        v.PRZGW1M(1) = 0.0f;
        v.QM(1, 1) = c.q;
        int ierr = 1;
        vdx::VDX1QMV2PF(0, ierr);
        EXPECT_EQ(ierr, 0) << c.what;
        EXPECT_FLOAT_EQ(v.PRZGW1M(1), -0.5f) << c.what;
        EXPECT_NEAR(vdx::VDX1PHPOS(v.IPRZGW1M(1), v.FIPRZGW1M(1)), -0.75f, 1e-4f) << c.what;
    }
}

}  // namespace
