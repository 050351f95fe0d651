// Face conductances between cells of different sizes and properties, on
// small models written here: a strip along a column whose rows differ in
// height and anisotropy gives mirrored heads when mirrored, for every way of
// averaging; a barrier between two rows of wide, short cells, and the unit
// flow package across columns of different widths and thicknesses, match
// the series conductances of the cells; a convertible layer fed from above
// while its head stays below its top keeps its water.
#include <algorithm>
#include <cmath>

#include "model_case.hpp"
#include "vesk_test_support.hpp"

namespace {

using namespace modeltest;

constexpr const char* kFacesPcg = "100 50 1\n1.0E-8 1.0E-8 1.0 2 1 0 1.0\n";
constexpr const char* kFacesOc = "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  PRINT BUDGET\n  SAVE HEAD\n";

// Writes the files of one model (name, text) into dir and runs name file
// "m.nam" that lists them with the flow package `flow` on unit 10.
RunResult run_faces_model(const fs::path& dir, const std::string& flow_key, const std::string& flow,
                    const std::string& dis, const std::string& bas, const std::string& extra_key = "",
                    const std::string& extra = "") {
    fs::create_directories(dir);
    vesk_test::write_file(dir / "m.dis", dis);
    vesk_test::write_file(dir / "m.bas", bas);
    vesk_test::write_file(dir / "m.flw", flow);
    vesk_test::write_file(dir / "m.pcg", kFacesPcg);
    vesk_test::write_file(dir / "m.oc", kFacesOc);
    std::string nam = "LIST 7 m.lst\nBAS6 8 m.bas\nDIS 9 m.dis\n" + flow_key + " 10 m.flw\nPCG 11 m.pcg\nOC 12 m.oc\n";
    if (!extra_key.empty()) {
        vesk_test::write_file(dir / "m.ext", extra);
        nam += extra_key + " 13 m.ext\n";
    }
    nam += "DATA(BINARY) 30 m.hds REPLACE\nDATA(BINARY) 40 m.cbc REPLACE\n";
    vesk_test::write_file(dir / "m.nam", nam);
    return run_in(dir, "m.nam");
}

std::string faces_column(const std::vector<double>& v) {
    std::string s = "INTERNAL 1.0 (FREE) 0\n";
    for (double x : v) s += std::to_string(x) + "\n";
    return s;
}

// Five rows of one column, heads held at 10 m in one end row and 0 m in the
// other; the rows differ in height and in horizontal anisotropy, which acts
// along columns. Mirroring the rows mirrors the heads, with harmonic,
// logarithmic and arithmetic-thickness averaging alike.
TEST(FaceConductance, MirroredRowsGiveMirroredHeadsForEveryAveraging) {
    const std::vector<double> delc = {50, 100, 200, 80, 120};
    const std::vector<double> hani = {1.0, 0.2, 3.0, 0.5, 2.0};
    const fs::path root = scratch("faces_mirror");
    for (int avg = 0; avg <= 2; ++avg) {
        std::vector<float> heads[2];
        for (int m = 0; m < 2; ++m) {
            SCOPED_TRACE(testing::Message() << "LAYAVG " << avg << (m ? " mirrored" : ""));
            std::vector<double> dc = delc, ha = hani;
            if (m == 1) {
                std::reverse(dc.begin(), dc.end());
                std::reverse(ha.begin(), ha.end());
            }
            const std::string dis = "1 5 1 1 4 2\n0\nCONSTANT 100.0\n" + faces_column(dc) +
                                    "CONSTANT 20.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n";
            const std::string bas = std::string("FREE\nINTERNAL 1 (FREE) 0\n-1\n1\n1\n1\n-1\n-999.0\n") +
                                    (m == 0 ? "INTERNAL 1.0 (FREE) 0\n10\n5\n5\n5\n0\n"
                                            : "INTERNAL 1.0 (FREE) 0\n0\n5\n5\n5\n10\n");
            const std::string lpf = "40 -999.0 0\n0\n" + std::to_string(avg) + "\n-1.0\n0\n0\nCONSTANT 5.0\n" +
                                    faces_column(ha) + "CONSTANT 1.0\n";
            const fs::path dir = root / ("avg" + std::to_string(avg) + (m ? "m" : ""));
            const RunResult r = run_faces_model(dir, "LPF", lpf, dis, bas);
            ASSERT_EQ(r.status, 0) << r.console;
            const auto h = read_heads(dir / "m.hds");
            ASSERT_EQ(h.size(), 1u);
            heads[m] = h[0].h;
        }
        ASSERT_EQ(heads[0].size(), 5u);
        ASSERT_EQ(heads[1].size(), 5u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(heads[1][static_cast<std::size_t>(4 - i)], heads[0][static_cast<std::size_t>(i)], 1e-4)
                << "LAYAVG " << avg << " row " << i + 1;
        }
        // The anisotropy makes the inner heads differ from a straight line.
        EXPECT_GT(std::fabs(heads[0][2] - 5.0f), 0.1f);
    }
}

// Three rows of one column 100 m wide and 25 m high, 20 m thick with K 0.5
// (T = 10): each face conducts 10 x 100 / 25 = 40. A barrier of hydraulic
// characteristic 0.001 between rows 1 and 2 conducts 0.001 x 20 x 100 = 2
// across the column's width, in series with the face.
TEST(FaceConductance, ABarrierBetweenRowsSpansTheColumnWidth) {
    const fs::path dir = scratch("faces_hfb");
    const std::string dis = "1 3 1 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 25.0\nCONSTANT 20.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n";
    const std::string bas = "FREE\nINTERNAL 1 (FREE) 0\n-1\n1\n-1\n-999.0\nINTERNAL 1.0 (FREE) 0\n10\n5\n0\n";
    const std::string lpf = "40 -999.0 0\n0\n0\n1.0\n0\n0\nCONSTANT 0.5\nCONSTANT 0.5\n";
    const RunResult r = run_faces_model(dir, "LPF", lpf, dis, bas, "HFB6", "0 0 1\n1 1 1 2 1 0.001\n");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto h = read_heads(dir / "m.hds");
    ASSERT_EQ(h.size(), 1u);
    const double c12 = 40.0 * 2.0 / (40.0 + 2.0), c23 = 40.0;
    EXPECT_NEAR(h[0].at(1, 2), 10.0 * c12 / (c12 + c23), 1e-4);
}

// One hydrogeologic unit (K 1) through a row of three columns 50, 100 and
// 300 m wide whose layer is 20, 30 and 10 m thick: transmissivities 20, 30
// and 10. Between two cells the conductance is the series of their half
// cells, 2 T1 T2 DELC / (T1 DELR2 + T2 DELR1).
TEST(FaceConductance, UnitFlowAcrossColumnsOfDifferentWidthsIsTheSeriesOfHalfCells) {
    const fs::path dir = scratch("faces_huf");
    const std::string dis = "1 1 3 1 4 2\n0\nINTERNAL 1.0 (FREE) 0\n50 100 300\nCONSTANT 100.0\n"
                            "INTERNAL 1.0 (FREE) 0\n20 30 10\nCONSTANT 0.0\n1.0 1 1.0 SS\n";
    const std::string bas = "FREE\nINTERNAL 1 (FREE) 0\n-1 1 -1\n-999.0\nINTERNAL 1.0 (FREE) 0\n10 5 0\n";
    const std::string huf = "40 -999.0 1 2 0 0\n0\n0\nsand\nCONSTANT 40.0\nCONSTANT 40.0\nALL 1.0 0.0\n"
                            "HK_S HK 1.0 1\nsand NONE ALL\nVK_S VK 1.0 1\nsand NONE ALL\n";
    const RunResult r = run_faces_model(dir, "HUF2", huf, dis, bas);
    ASSERT_EQ(r.status, 0) << r.console;
    const auto h = read_heads(dir / "m.hds");
    ASSERT_EQ(h.size(), 1u);
    auto series = [](double t1, double t2, double d1, double d2) { return 2.0 * t1 * t2 * 100.0 / (t1 * d2 + t2 * d1); };
    const double c12 = series(20, 30, 50, 100), c23 = series(30, 10, 100, 300);
    EXPECT_NEAR(h[0].at(2), 10.0 * c12 / (c12 + c23), 1e-4);
}

// Two layers of a row of three 100 m cells: the upper one (20 to 5 m) held
// at 10 m, the lower, convertible one (5 to 0 m) held at 2 m in column 3.
// Water enters the lower cells of columns 1 and 2 from above at a rate set
// by the upper head and the lower top, whatever their own heads, and leaves
// through column 3: both stay wet below their top and the budget closes.
TEST(FaceConductance, AConvertibleCellBelowItsTopIsFedByTheHeadAboveItsTop) {
    const fs::path dir = scratch("faces_perched");
    const std::string dis = "2 1 3 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 20.0\nCONSTANT 5.0\n"
                            "CONSTANT 0.0\n1.0 1 1.0 SS\n";
    const std::string bas = "FREE\nINTERNAL 1 (FREE) 0\n-1 -1 -1\nINTERNAL 1 (FREE) 0\n1 1 -1\n-999.0\n"
                            "CONSTANT 10.0\nINTERNAL 1.0 (FREE) 0\n4 4 2\n";
    const std::string lpf = "40 -999.0 0\n0 1\n0 0\n1.0 1.0\n0 0\n0 0\nCONSTANT 1.0\nCONSTANT 0.001\n"
                            "CONSTANT 10.0\nCONSTANT 0.001\n";
    const RunResult r = run_faces_model(dir, "LPF", lpf, dis, bas);
    ASSERT_EQ(r.status, 0) << r.console;
    const auto h = read_heads(dir / "m.hds");
    ASSERT_EQ(h.size(), 2u);
    for (int j = 1; j <= 2; ++j) {
        EXPECT_GT(h[1].at(j), 2.0f) << "column " << j;
        EXPECT_LT(h[1].at(j), 5.0f) << "column " << j;
    }
    EXPECT_GT(h[1].at(1), h[1].at(2));
    const auto tables = read_budget_tables(dir / "m.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.01);
    ASSERT_TRUE(tables[0].in.count("CONSTANT HEAD"));
    EXPECT_GT(tables[0].in.at("CONSTANT HEAD"), 0.0);
}

// The unit flow package on two layers of one unit (HK 1, VK 0.0001 from 20 m
// to 0 m). A column of a 50 m by 200 m cell, 20 to 10 m held at 15 m over
// 10 to 0 m pumped at 0.05: the vertical conductance is the cell's area over
// the two half layers' resistance, 50 x 200 / 100000 = 0.1. A row of three
// 100 m cells, layer 1 (20 to 5 m) held at 10 m in column 1 over a
// convertible layer 2 (5 to 0 m) held at 2 m in column 3: the lower cells
// stay wet below their top, the upper ones between, and the budget closes.
TEST(FaceConductance, UnitFlowBetweenLayersOnOblongCellsAndOverAConvertibleLayer) {
    const std::string unit = "sand\nCONSTANT 20.0\nCONSTANT 20.0\nALL 1.0 0.0\nHK_S HK 1.0 1\nsand NONE ALL\n"
                             "VK_S VK 0.0001 1\nsand NONE ALL\n";
    {
        const fs::path dir = scratch("faces_huf_column");
        const std::string dis = "2 1 1 1 4 2\n0 0\nCONSTANT 50.0\nCONSTANT 200.0\nCONSTANT 20.0\nCONSTANT 10.0\n"
                                "CONSTANT 0.0\n1.0 1 1.0 SS\n";
        const std::string bas = "FREE\nCONSTANT -1\nCONSTANT 1\n-999.0\nCONSTANT 15.0\nCONSTANT 15.0\n";
        const RunResult r = run_faces_model(dir, "HUF2", "40 -999.0 1 2 0 0\n0 0\n0 0\n" + unit, dis, bas, "WEL",
                                            "1 0\n1\n2 1 1 -0.05\n");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto h = read_heads(dir / "m.hds");
        ASSERT_EQ(h.size(), 2u);
        EXPECT_NEAR(h[1].at(1), 15.0 - 0.05 / (50.0 * 200.0 / (5.0 / 0.0001 + 5.0 / 0.0001)), 1e-4);
    }
    {
        const fs::path dir = scratch("faces_huf_perched");
        const std::string dis = "2 1 3 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 20.0\nCONSTANT 5.0\n"
                                "CONSTANT 0.0\n1.0 1 1.0 SS\n";
        const std::string bas = "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1\nINTERNAL 1 (FREE) 0\n1 1 -1\n-999.0\n"
                                "INTERNAL 1.0 (FREE) 0\n10 10 10\nINTERNAL 1.0 (FREE) 0\n4 4 2\n";
        const RunResult r = run_faces_model(dir, "HUF2", "40 -999.0 1 2 0 0\n0 1\n0 0\n" + unit, dis, bas);
        ASSERT_EQ(r.status, 0) << r.console;
        const auto h = read_heads(dir / "m.hds");
        ASSERT_EQ(h.size(), 2u);
        for (int j = 1; j <= 2; ++j) {
            EXPECT_GT(h[1].at(j), 2.0f) << "column " << j;
            EXPECT_LT(h[1].at(j), 5.0f) << "column " << j;
        }
        for (int j = 2; j <= 3; ++j) {
            EXPECT_GT(h[0].at(j), 5.0f) << "column " << j;
            EXPECT_LT(h[0].at(j), 10.0f) << "column " << j;
        }
        const auto tables = read_budget_tables(dir / "m.lst");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.01);
    }
}

// Two layers of a row of three 100 m cells, layer 1 (20 to 5 m, K 1) held
// at 10 m in column 1 over a convertible layer 2 (5 to 0 m, K 50) held at
// 5.5 m in column 3, vertical K 0.01: the lower heads stay just above their
// top, so water moves between the layers by their head difference. The
// block-centred and the layer-property forms of the model agree, and both
// budgets close.
TEST(FaceConductance, ALowerHeadJustAboveItsTopTakesTheOrdinaryVerticalFlow) {
    const std::string dis = "2 1 3 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 20.0\nCONSTANT 5.0\n"
                            "CONSTANT 0.0\n1.0 1 1.0 SS\n";
    const std::string bas = "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1\nINTERNAL 1 (FREE) 0\n1 1 -1\n-999.0\n"
                            "INTERNAL 1.0 (FREE) 0\n10 10 10\nINTERNAL 1.0 (FREE) 0\n5.5 5.5 5.5\n";
    const std::string bcf = "40 -999.0 0 1.0 1 0\n0 3\nCONSTANT 1.0\nCONSTANT 15.0\nCONSTANT 0.001\nCONSTANT 50.0\n";
    const std::string lpf = "40 -999.0 0\n0 1\n0 0\n1.0 1.0\n0 0\n0 0\nCONSTANT 1.0\nCONSTANT 0.01\n"
                            "CONSTANT 50.0\nCONSTANT 0.01\n";
    std::vector<float> heads[2];
    const fs::path root = scratch("faces_above_top");
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f == 0 ? "BCF6" : "LPF");
        const fs::path dir = root / (f == 0 ? "bcf" : "lpf");
        const RunResult r = run_faces_model(dir, f == 0 ? "BCF6" : "LPF", f == 0 ? bcf : lpf, dis, bas);
        ASSERT_EQ(r.status, 0) << r.console;
        const auto h = read_heads(dir / "m.hds");
        ASSERT_EQ(h.size(), 2u);
        for (int j = 1; j <= 2; ++j) {
            EXPECT_GT(h[1].at(j), 5.0f) << "column " << j;
            EXPECT_LT(h[1].at(j), 6.0f) << "column " << j;
        }
        heads[f] = h[0].h;
        heads[f].insert(heads[f].end(), h[1].h.begin(), h[1].h.end());
        const auto tables = read_budget_tables(dir / "m.lst");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.01);
    }
    ASSERT_EQ(heads[0].size(), heads[1].size());
    for (std::size_t n = 0; n < heads[0].size(); ++n) EXPECT_NEAR(heads[0][n], heads[1][n], 1e-4) << n;
}

// The layer-property package along a column of three rows 50, 100 and 300
// m high whose layer is 20, 30 and 10 m thick (K 1, harmonic averaging):
// each face conducts the series of its half cells, 2 T1 T2 DELR / (T1 DELC2
// + T2 DELC1).
TEST(FaceConductance, HarmonicFacesAlongAColumnAreTheSeriesOfHalfCells) {
    const fs::path dir = scratch("faces_lpf_column");
    const std::string dis = "1 3 1 1 4 2\n0\nCONSTANT 100.0\nINTERNAL 1.0 (FREE) 0\n50\n100\n300\n"
                            "INTERNAL 1.0 (FREE) 0\n20\n30\n10\nCONSTANT 0.0\n1.0 1 1.0 SS\n";
    const std::string bas = "FREE\nINTERNAL 1 (FREE) 0\n-1\n1\n-1\n-999.0\nINTERNAL 1.0 (FREE) 0\n10\n5\n0\n";
    const std::string lpf = "40 -999.0 0\n0\n0\n1.0\n0\n0\nCONSTANT 1.0\nCONSTANT 1.0\n";
    const RunResult r = run_faces_model(dir, "LPF", lpf, dis, bas);
    ASSERT_EQ(r.status, 0) << r.console;
    const auto h = read_heads(dir / "m.hds");
    ASSERT_EQ(h.size(), 1u);
    auto series = [](double t1, double t2, double d1, double d2) { return 2.0 * t1 * t2 * 100.0 / (t1 * d2 + t2 * d1); };
    const double c12 = series(20, 30, 50, 100), c23 = series(30, 10, 100, 300);
    EXPECT_NEAR(h[0].at(1, 2), 10.0 * c12 / (c12 + c23), 1e-4);
}

}  // namespace
