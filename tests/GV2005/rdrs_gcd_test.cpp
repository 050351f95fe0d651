// Derived list input: entries from rasters, constants and point files, the
// column order, layer assignment, river bottoms, ISUB and the limits of the
// list.
#include <functional>
#include <string>
#include <vector>

#include "rdrs_fixture.hpp"
#include "rdrs_gcd.hpp"
#include "utl7_list.hpp"
#include "vsg_set_writer.hpp"

namespace {

using Lines = std::vector<std::string>;
using utl7_test::any_contains;

const std::string kDrain = "DRAIN NO.  LAYER   ROW   COL     ELEVATION  CONDUCTANCE";
const std::string kRiver = "REACH NO.  LAYER   ROW   COL     STAGE      CONDUCTANCE     BOTTOM EL.";
const std::string kWell = "WELL NO.  LAYER   ROW   COL   STRESS RATE";
const std::string kRdrsGcdChd = "CHD NO.   LAYER   ROW   COL    START HEAD        END HEAD";

// Two layers: layer 1 from 0 to -10 m with K 1, layer 2 from -10 to -20 m
// with K 3.
class DerivedList : public rdrstest::RasterGrid {
protected:
    DerivedList() : RasterGrid(2) {}
    void SetUp() override {
        RasterGrid::SetUp();
        GLOBAL::GLOBAL_DATA& G = grid_.G;
        G.NUMBOT = 2;
        G.LAYBOT.allocate(2);
        G.LAYBOT(1) = 1;
        G.LAYBOT(2) = 2;
        G.ZBOT.allocate({1, kNcol}, {1, kNrow}, {0, 2});
        for (int i = 1; i <= kNrow; ++i) {
            for (int j = 1; j <= kNcol; ++j) {
                G.ZBOT(j, i, 0) = 0.0f;
                G.ZBOT(j, i, 1) = -10.0f;
                G.ZBOT(j, i, 2) = -20.0f;
                G.TCELL(j, i, 1) = 10.0f;
                G.TCELL(j, i, 2) = 30.0f;
            }
        }
    }

    // ULSTRD on text: nlist entries of ldim values (the last ial not read).
    int read(const std::string& label, int ldim, int ial, const std::vector<std::string>& auxnames,
             const std::string& text, int slots = 40, int lstbeg = 1, int mxlist = -1) {
        open_input(kIn, "pkg.txt", text);
        rlist.allocate(ldim, slots);
        rlist.fill(-7.0f);
        std::vector<std::string> aux(20, std::string(16, ' '));
        for (std::size_t a = 0; a < auxnames.size(); ++a) aux[a] = utl7_test::padded(auxnames[a], 16);
        int n = 1;
        last_slot = mxlist < 0 ? slots : mxlist;
        ULSTRD(n, rlist, lstbeg, ldim, last_slot, ial, kIn, kLst, label, aux,
               static_cast<int>(auxnames.size()), 1, kNcol, kNrow, 2, 4, 4, 1, isubs);
        fio::close(kIn);
        return n;
    }
    std::vector<float> entry(int n, int nread) const {
        std::vector<float> e;
        for (int f = 1; f <= nread; ++f) e.push_back(rlist(f, n));
        return e;
    }
    // A raster with data only in cell (3, 2).
    std::string one_cell(const std::string& name, double v) const {
        return model_raster(name, [v](int j, int i) { return j == 3 && i == 2 ? v : -1.0; });
    }

    vesk::Array<float, 2> rlist;
    int last_slot = 0;  // the room given to the last read, as the read leaves it
    vesk::Array<int, 1> isubs;
    vesk_test::StdinSwap no_console_;
};

TEST_F(DerivedList, DrainFromRastersEqualsTheSameCellsAsAList) {
    // Conductance 10 j + i from a raster without data in cell (2,2),
    // elevation 5 everywhere: one entry per cell with data, elevation first.
    const std::string cond = model_raster("cond.vgf", [](int j, int i) { return j == 2 && i == 2 ? -1.0 : 10.0 * j + i; });
    const int n = read(kDrain, 6, 1, {},
                       "GCD\n1\n2 0\nOPEN/CLOSE " + cond + " 1.0 (FREE) -1 SCALING 2 0\nCONSTANT 5.0\n");
    ASSERT_EQ(n, 11);
    std::string list;
    for (int i = 1; i <= kNrow; ++i) {
        for (int j = 1; j <= kNcol; ++j) {
            if (j == 2 && i == 2) continue;
            list += "2 " + std::to_string(i) + " " + std::to_string(j) + " 5.0 " + std::to_string(10 * j + i) + "\n";
        }
    }
    const vesk::Array<float, 2> derived = rlist;
    open_input(kIn, "list.txt", list);
    std::vector<std::string> aux(20, std::string(16, ' '));
    vesk::Array<float, 2> given(6, 40);
    given.fill(-7.0f);
    int m = 11;
    int room = 40;
    ULSTRD(m, given, 1, 6, room, 1, kIn, kLst, kDrain, aux, 0, 1, kNcol, kNrow, 2, 5, 5, 1, isubs);
    ASSERT_EQ(m, n);
    for (int e = 1; e <= n; ++e) {
        for (int f = 1; f <= 6; ++f) EXPECT_EQ(derived(f, e), given(f, e)) << "entry " << e << " field " << f;
    }
    EXPECT_TRUE(any_contains(listing(), "DATA IDENTIFIED AS GCD"));
}

TEST_F(DerivedList, ConstantHeadListsKeepTheInputOrder) {
    const std::string a = one_cell("a.vgf", 1.0);
    const int n = read(kRdrsGcdChd, 6, 1, {}, "GCD\n1\n1 0\nOPEN/CLOSE " + a + " 1.0 (FREE) -1 SCALING 2 0\nCONSTANT 2.0\n");
    ASSERT_EQ(n, 1);
    EXPECT_EQ(entry(1, 5), (std::vector<float>{1, 2, 3, 1, 2}));
}

TEST_F(DerivedList, RiverBottomAboveStageIsLoweredAndItsFactorFlagged) {
    // Conductance, stage 5, bottom 6 and RFCT 0.5 at cell (3,2): bottom 5,
    // the factor negated for the echo's "*" and stored positive.
    const std::string c = one_cell("c.vgf", 10.0);
    const int n = read(kRiver, 8, 1, {"RFCT"},
                       "GCD\n1\n1 0\nOPEN/CLOSE " + c +
                           " 1.0 (FREE) -1 SCALING 2 0\nCONSTANT 5.0\nCONSTANT 6.0\nCONSTANT 0.5\n");
    ASSERT_EQ(n, 1);
    EXPECT_EQ(entry(1, 7), (std::vector<float>{1, 2, 3, 5, 10, 5, 0.5f}));
    const Lines lst = listing();
    EXPECT_TRUE(any_contains(lst, "*"));
}

TEST_F(DerivedList, RiverIntervalOverTwoLayersSharesTheConductance) {
    // Stage -5, bottom -15: half of the interval in each layer.
    const std::string c = one_cell("c.vgf", 8.0);
    const int n = read(kRiver, 7, 1, {},
                       "GCD\n0\n0 0\nOPEN/CLOSE " + c + " 1.0 (FREE) -1 SCALING 2 0\nCONSTANT -5.0\nCONSTANT -15.0\n");
    ASSERT_EQ(n, 2) << "a count of 0 reads one item";
    EXPECT_EQ(entry(1, 6), (std::vector<float>{1, 2, 3, -5, 4, -15}));
    EXPECT_EQ(entry(2, 6), (std::vector<float>{2, 2, 3, -5, 4, -15}));
}

TEST_F(DerivedList, RiverSegmentItemsGiveOneEntryPerCellOrLayerShare) {
    // A river along row 2 from x = 50 to 350: 50, 100, 100 and 50 m in
    // columns 1 to 4; stage -5, bottom -15, bed 10 days, factor 0.5, no
    // profile (wetted perimeter 10 + 5): conductance = length * 15 / 10.
    met_.IALLSS = 1;
    vsgtest::Segment s;
    s.pts = {{50.0, 150.0}, {350.0, 150.0}};
    for (double d : {0.0, 300.0}) {
        vsgtest::Node n;
        n.dist = d;
        n.recs.push_back({20000101, {-5.0, -15.0, 10.0, 0.5}});
        s.nodes.push_back(n);
    }
    const std::string f = vsgtest::SetWriter(4).write(path("river"), {s});
    const float cond[4] = {75.0f, 150.0f, 150.0f, 75.0f};

    int n = read(kRiver, 9, 1, {"RFCT", "ISUB"}, "GCD\n1\n1 7\nOPEN/CLOSE " + f + "\n");
    ASSERT_EQ(n, 4);
    for (int j = 1; j <= 4; ++j)
        EXPECT_EQ(entry(j, 8), (std::vector<float>{1, 2, static_cast<float>(j), -5, cond[j - 1], -15, 0.5f, 7}));

    // Layer 0: the stage-bottom interval lies half in each layer.
    n = read(kRiver, 9, 1, {"RFCT", "ISUB"}, "GCD\n1\n0 3\nOPEN/CLOSE " + f + "\n");
    ASSERT_EQ(n, 8);
    EXPECT_EQ(entry(3, 8), (std::vector<float>{1, 2, 2, -5, 75.0f, -15, 0.5f, 3}));
    EXPECT_EQ(entry(4, 8), (std::vector<float>{2, 2, 2, -5, 75.0f, -15, 0.5f, 3}));

    // Only river lists with their two auxiliary columns take segment files.
    auto r = vesk_test::run_captured([&] { read(kRiver, 8, 1, {"RFCT"}, "GCD\n1\n1 0\nOPEN/CLOSE " + f + "\n"); });
    EXPECT_EQ(r.status, 99);
    EXPECT_NE(r.out.find("ERROR. VSG only to be used for river."), std::string::npos);
    fio::close(kIn);
}

TEST_F(DerivedList, PointWellsAreSharedOverTheirScreen) {
    // Screen -5 to -15 over layers of K 1 and 3: the rate splits 1 : 3.
    // A screen above the model goes to layer 1, one below it nowhere.
    const std::string f = put("wells.vpf",
                              "3\n5\nx\ny\nq\ntop\nbot\n0 txt\n150 150 100 -5 -15\n250 50 8 10 5\n350 250 9 -30 -40\n");
    const int n = read(kWell, 5, 1, {}, "GCD\n1\n0 0\nOPEN/CLOSE " + f + " 1.0 (FREE) -1\n");
    ASSERT_EQ(n, 3);
    EXPECT_EQ(entry(1, 4), (std::vector<float>{1, 2, 2, 25}));
    EXPECT_EQ(entry(2, 4), (std::vector<float>{2, 2, 2, 75}));
    EXPECT_EQ(entry(3, 4), (std::vector<float>{1, 3, 3, 8}));
}

// The screen is shared by conductivity times screened length, not by
// transmissivity: layers of 5 and 15 m with transmissivities 10 and 30 have
// the one conductivity 2, so a screen through both (0 to -20 m) splits the
// rate 2 x 5 : 2 x 15.
TEST_F(DerivedList, PointWellScreenSharesFollowConductivityNotTransmissivity) {
    GLOBAL::GLOBAL_DATA& G = grid_.G;
    for (int i = 1; i <= kNrow; ++i) {
        for (int j = 1; j <= kNcol; ++j) G.ZBOT(j, i, 1) = -5.0f;
    }
    const std::string f = put("screen.vpf", "1\n5\nx\ny\nq\ntop\nbot\n0 txt\n150 150 100 0 -20\n");
    const int n = read(kWell, 5, 1, {}, "GCD\n1\n0 0\nOPEN/CLOSE " + f + " 1.0 (FREE) -1\n");
    ASSERT_EQ(n, 2);
    const double k1 = 10.0 / 5.0, k2 = 30.0 / 15.0;
    const double l1 = 5.0, l2 = 15.0;
    const std::vector<float> e1 = entry(1, 4), e2 = entry(2, 4);
    EXPECT_EQ(std::vector<float>(e1.begin(), e1.begin() + 3), (std::vector<float>{1, 2, 2}));
    EXPECT_EQ(std::vector<float>(e2.begin(), e2.begin() + 3), (std::vector<float>{2, 2, 2}));
    EXPECT_NEAR(e1[3], 100.0 * k1 * l1 / (k1 * l1 + k2 * l2), 1e-4);
    EXPECT_NEAR(e2[3], 100.0 * k2 * l2 / (k1 * l1 + k2 * l2), 1e-4);
}

TEST_F(DerivedList, PointItemWithFixedLayerTakesEveryColumnFromItsFile) {
    const std::string q = put("q.vpf", "2\n3\nx\ny\nq\n0 txt\n50 250 4\n350 50 6\n");
    const int n = read(kWell, 5, 1, {}, "GCD\n1\n2 0\nOPEN/CLOSE " + q + " FCT=2 (FREE) -1\n");
    ASSERT_EQ(n, 2);
    EXPECT_EQ(entry(1, 4), (std::vector<float>{2, 1, 1, 8}));
    EXPECT_EQ(entry(2, 4), (std::vector<float>{2, 3, 4, 12}));
}

TEST_F(DerivedList, ColumnsFromPointFilesHoldNoDataWhateverListCameBefore) {
    // Each read follows a list from a raster with data in every cell, whose
    // values the grids of the derived input may still hold.
    const std::string outside = put("outside.vpf", "1\n3\nx\ny\nq\n0 txt\n1000 1000 5\n");
    const std::string inside = put("inside.vpf", "1\n3\nx\ny\nq\n0 txt\n150 150 5\n");
    const auto after_raster_list = [&](double v) {
        const std::string r = model_raster("full.vgf", [v](int j, int i) { return v + j + 10 * i; });
        ASSERT_EQ(read(kWell, 5, 1, {}, "GCD\n1\n1 0\nOPEN/CLOSE " + r + " 1.0 (FREE) -1 SCALING 2 0\n"), 12);
    };
    struct Case {
        std::string what;
        std::string label;
        int ldim;
        std::string text;
    };
    // A point file that stores no point, or a column of points beside one
    // that is not, leaves the item to its grids, which hold no data there.
    const std::vector<Case> cases{
        {"wells whose points lie outside the grid", kWell, 5, "GCD\n1\n1 0\nOPEN/CLOSE " + outside + " 1.0 (FREE) -1\n"},
        {"drain conductance from points, elevation constant", kDrain, 6,
         "GCD\n1\n1 0\nOPEN/CLOSE " + inside + " 1.0 (FREE) -1\nCONSTANT 5.0\n"},
    };
    for (const Case& c : cases) {
        after_raster_list(100.0);
        EXPECT_EQ(read(c.label, c.ldim, 1, {}, c.text), 0) << c.what;
    }

    // A column of points that is printed shows the grid without data.
    std::vector<Lines> shown;
    for (double v : {100.0, 500.0}) {
        after_raster_list(v);
        const std::size_t before = listing().size();
        ASSERT_EQ(read(kWell, 5, 1, {}, "GCD\n1\n1 0\nOPEN/CLOSE " + inside + " 1.0 (FREE) 1\n"), 1);
        const Lines all = listing();
        shown.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(entry(1, 4), (std::vector<float>{1, 2, 2, 5}));
    }
    EXPECT_EQ(shown[0], shown[1]) << "the values of the list before must not show";
    EXPECT_TRUE(any_contains(shown[0], "  -9.999E+03 -9.999E+03 -9.999E+03 -9.999E+03"));
}

TEST_F(DerivedList, IsubAuxiliaryTakesTheItemsNumber) {
    const std::string c = one_cell("c.vgf", 8.0);
    const int n = read(kRiver, 8, 1, {"ISUB"},
                       "GCD\n1\n1 7\nOPEN/CLOSE " + c + " 1.0 (FREE) -1 SCALING 2 0\nCONSTANT 2.0\nCONSTANT 1.0\n");
    ASSERT_EQ(n, 1);
    EXPECT_EQ(entry(1, 7), (std::vector<float>{1, 2, 3, 2, 8, 1, 7}));
    ASSERT_TRUE(isubs.allocated());
    EXPECT_EQ(isubs(1), 7);
}

TEST_F(DerivedList, LimitsOfDerivedLists) {
    // Twelve cells into a list of four slots without parameter slots: the
    // list grows and keeps what it held beyond.
    const std::string text = "GCD\n1\n1 0\nCONSTANT 1.0\nCONSTANT 2.0\n";
    EXPECT_EQ(read(kDrain, 6, 1, {}, text, 4), 12);
    EXPECT_EQ(rlist.ubound(2), 12);
    EXPECT_EQ(last_slot, 12) << "the caller learns the room the list has now";
    EXPECT_EQ(rlist(6, 12), 0.0f) << "fields not read of new slots start at 0";
    EXPECT_EQ(rlist(6, 4), -7.0f) << "the slots the list had keep their fields not read";
    EXPECT_EQ(rlist(5, 4), 1.0f);

    // With parameter slots after the room the list cannot grow.
    auto s = vesk_test::run_captured([&] { read(kDrain, 6, 1, {}, text, 20, 1, 4); });
    EXPECT_EQ(s.status, 99);
    EXPECT_TRUE(any_contains(listing(), "BEFORE ITS PARAMETER ENTRIES"));
    EXPECT_EQ(rlist(1, 5), -7.0f) << "a parameter slot is never written over";
    fio::close(kIn);

    struct Case {
        std::string what;
        std::function<void()> run;
        std::string message;
    };
    const std::vector<Case> cases{
        {"entries from slot 5", [&] { read(kDrain, 6, 1, {}, text, 40, 5); }, "FROM ENTRY 5"},
        {"eleven input columns",
         [&] { read(kDrain, 15, 1, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}, text); }, "11 INPUT COLUMNS"},
        {"wells by interval", [&] { read(kWell, 5, 1, {}, "GCD\n1\n0 0\nCONSTANT 1.0\n"); }, "LAYER ASSIGNMENT"},
    };
    for (const Case& c : cases) {
        s = vesk_test::run_captured(c.run);
        EXPECT_EQ(s.status, 99) << c.what;
        EXPECT_TRUE(any_contains(listing(), c.message)) << c.what;
        fio::close(kIn);
    }
}

TEST_F(DerivedList, RiverSegmentsGiveRiverCells) {
    // A straight river due east along row 2 from (50,150) to (350,150),
    // stage 10 to 7 and bottom 2 below it, bed resistance 2 days and
    // infiltration factor 0.5: pieces of 50, 100, 100 and 50 m with their
    // stages at the pieces' middles; without a profile the channel is 5 m
    // wide, so the wetted perimeter is 7 and the conductance length * 7 / 2.
    met_.IALLSS = 1;
    vsgtest::Segment seg;
    seg.pts = {{50.0, 150.0}, {350.0, 150.0}};
    vsgtest::Node a;
    a.dist = 0.0;
    a.recs.push_back({20000101, {10.0, 8.0, 2.0, 0.5}});
    vsgtest::Node b;
    b.dist = 300.0;
    b.recs.push_back({20000101, {7.0, 5.0, 2.0, 0.5}});
    seg.nodes = {a, b};
    for (int ibyte : {4, 8}) {
        const std::string f = vsgtest::SetWriter(ibyte).write(path("river" + std::to_string(ibyte)), {seg});
        const std::string text = "GCD\n1\n1 4\nOPEN/CLOSE " + f + "\n";
        const auto s = vesk_test::run_captured([&] { EXPECT_EQ(read(kRiver, 9, 1, {"RFCT", "ISUB"}, text), 4); });
        ASSERT_FALSE(s.stopped) << s.out;
        const double stage[4] = {9.75, 9.0, 8.0, 7.25};
        const double len[4] = {50.0, 100.0, 100.0, 50.0};
        for (int c = 1; c <= 4; ++c) {
            const std::vector<float> e = entry(c, 8);
            EXPECT_EQ(e[0], 1.0f);
            EXPECT_EQ(e[1], 2.0f);
            EXPECT_EQ(e[2], static_cast<float>(c));
            EXPECT_NEAR(e[3], stage[c - 1], 1e-5);
            EXPECT_NEAR(e[4], len[c - 1] * 3.5, 1e-3);
            EXPECT_NEAR(e[5], stage[c - 1] - 2.0, 1e-5);
            EXPECT_NEAR(e[6], 0.5f, 1e-6);
            EXPECT_EQ(e[7], 4.0f) << "the item's ISUB";
        }
        EXPECT_NE(s.out.find("reading " + f), std::string::npos);
    }
    // Only river lists of two auxiliary values take segments.
    const std::string f = vsgtest::SetWriter(4).write(path("river"), {seg});
    const auto s = vesk_test::run_captured([&] { read(kRiver, 7, 1, {}, "GCD\n1\n1 4\nOPEN/CLOSE " + f + "\n"); });
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(s.out.find("ERROR. VSG only to be used for river."), std::string::npos) << s.out;
}

TEST_F(DerivedList, LayerSharesOfAnInterval) {
    std::vector<float> s(2);
    ASSIGN_LAYER(grid_.G, s, 1, 1, -5.0f, -15.0f, false);
    EXPECT_NEAR(s[0], 0.5f, 1e-6);
    EXPECT_NEAR(s[1], 0.5f, 1e-6);
    ASSIGN_LAYER(grid_.G, s, 1, 1, 5.0f, 1.0f, true);
    EXPECT_EQ(s, (std::vector<float>{1, 0}));
    ASSIGN_LAYER(grid_.G, s, 1, 1, -25.0f, -30.0f, true);
    EXPECT_EQ(s, (std::vector<float>{0, 0}));
    // An inactive layer takes nothing by conductivity.
    grid_.G.IBOUND(1, 1, 2) = 0;
    ASSIGN_LAYER(grid_.G, s, 1, 1, -5.0f, -15.0f, true);
    EXPECT_EQ(s, (std::vector<float>{1, 0}));
}

}  // namespace
