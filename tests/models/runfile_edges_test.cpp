// Run-file models at their edges, each checked against a hand balance of
// its few cells. Every model is a strip or block of square cells of 100 m
// with its lower-left corner at the origin; its rasters, line files and
// point files are written here with the raster library, and the translated
// model runs from the run file as a user's would.
//
// - Barrier lines across a strip of 11 x 3 cells held at 20 m (column 1)
//   and 10 m (column 11), T = 100 m2/d: every face conducts C = 100, so a
//   row carries 10 / (10/C) = 100 m3/d, the strip 300. A barrier of factor
//   f on the face between columns 5 and 6 of every row leaves a row
//   10 / (9/C + 1/(f C)); a closed one (f = 0) lets nothing through, also
//   in the row whose face begins on the grid's north edge.
// - A boundary raster without data in cells 1-2 of an 11 x 1 strip, 1 in
//   cells 3-10 and -1 in cell 11 (start head 10 m), recharge 1 mm/d and
//   T = 100 m2/d: cells 1-2 lie outside, cells 3-10 drain their 8 x 10 m3/d
//   through cell 11. The face from cell m to m+1 carries 10 (m - 2) m3/d, so
//   h(m) = 10 + sum over n = m..10 of 10 (n - 2) / 100: h(3) = 13.6 m.
// - A vertical resistance raster holding 0 d: no leakance can be made of
//   it, and the run stops naming the raster and the cell.
// - Anisotropy factor 0.25 at angle 0 on a block of 13 x 3 cells: columns 2
//   and 12 fixed at 10 m, columns 1 and 13 outside, T = 100 m2/d across the
//   rows and 25 along them, recharge 1 mm/d on the 27 cells between: the
//   flow runs along the rows, h = 10 + N x (L - x) / (2 T f), 15 m in the
//   centre (L = 1000 m), and the fixed cells only drain: constant head in 0,
//   out 270 m3/d. Without recharge, columns 2 at 20 m and 12 at 10 m pass
//   3 x 25 x 10 / 10 = 75 m3/d, in as out.
// - The anisotropy package leaves the four corner cells out of the grid; a
//   corner that held a fixed head, and a well placed in one, each get a line
//   in the listing.
// - Creep subsidence in two layers of 3 x 3 cells: layer 1 fixed at 10 m,
//   layer 2 below a vertical resistance of 100 d, drained at 0 m through a
//   conductance of 100 m2/d in every cell: its leakance A/c = 100 m2/d gives
//   h2 = 10 x 100 / (100 + 100) = 5 m, 9 x 100 x 5 = 4500 m3/d through the
//   drains. A transient period of creep, with a well pumping from layer 2,
//   then runs as the name-file model of the same numbers runs.
// - Drain blocks given in two periods, the second larger: the list that
//   the first grew keeps its room, and grows again for the second. Each
//   drain takes what leaks from a fixed layer above through 100 m2/d; the
//   name-file model with room for all drains gives the same.
// - What a translated model leaves out is said in its listing: a layer
//   without a vertical anisotropy takes 1, and a specified head on a cell
//   that is not a fixed-head cell is dropped. An 11 x 1 strip held at 10 m
//   in cells 1 and 11, K = 10 m/d over 10 m, whose specified heads give
//   cell 1 12 m (kept) and cell 5 14 m (dropped): 100 x 2 / 10 = 20 m3/d.
#include "model_case.hpp"
#include "vesk_test_raster.hpp"

namespace {

using namespace modeltest;

constexpr double kEdgeCell = 100.0;

// The parts of a run file of one steady period on a grid of ncol x nrow
// cells of kEdgeCell whose window is the whole extent (no fixed ring).
struct EdgeRun {
    int nlay = 1;
    int ncol = 11;
    int nrow = 3;
    std::string headers;  // module and package header lines
    std::string modules;  // the module blocks
    std::string periods = "1 0.0 STEADY-STATE 1\n";  // headings and package blocks
};

std::string edge_run_text(const EdgeRun& e) {
    const std::string w = std::to_string(e.ncol * kEdgeCell);
    const std::string h = std::to_string(e.nrow * kEdgeCell);
    const std::string nlay = std::to_string(e.nlay);
    return "out\n" + nlay + " " + nlay + " 1 0 1 0 0 0\n1 0 0 0 0\n100 50 0.000001 0.001 0.98\n0.0 0.0 " + w + " " +
           h + " 100.0 0.0\nNOT READ\n" + e.headers + "0.0,0.0," + w + "," + h + "\nMODULES\n" + e.modules +
           "PERIODS\n" + e.periods;
}

void edge_raster(const fs::path& file, const EdgeRun& e, const std::function<double(int, int)>& value) {
    vesk_test::write_grid_raster(file.string(), e.ncol, e.nrow, kEdgeCell, value, 1);
}

// Writes model.run into dir and runs it.
RunResult run_edge(const fs::path& dir, const EdgeRun& e) {
    vesk_test::write_file(dir / "model.run", edge_run_text(e));
    return run_in(dir, "model.run");
}

// The budget tables of the translated model's listing.
std::vector<BudgetTable> edge_budgets(const RunResult& r) {
    return read_budget_tables(r.dir / "out" / "gv2005_tmp" / "model.list");
}

// ---- barrier lines across the strip ------------------------------------------

// The strip's boundary and heads, with the barrier line of `entry` drawn from
// beyond the south edge to beyond the north edge along x = 500, the edge
// between columns 5 and 6.
RunResult run_barrier_strip(const std::string& tag, const std::string& entry) {
    const fs::path dir = scratch(tag);
    EdgeRun e;
    edge_raster(dir / "bnd.vgf", e, [&](int j, int) { return j == 1 || j == e.ncol ? -1.0 : 1.0; });
    edge_raster(dir / "shd.vgf", e, [&](int j, int) { return j == 1 ? 20.0 : j == e.ncol ? 10.0 : 15.0; });
    vesk_test::write_file(dir / "wall.gen", "1\n500.0,-50.0\n500.0,350.0\nend\nend\n");
    e.headers = "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (hfb)\n";
    e.modules = "1 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n1 (shd)\n1,1.0,0.0,.\\shd.vgf\n1 (kdw)\n1,1.0,0.0,100.0\n1 (hfb)\n" +
                entry + "\n";
    return run_edge(dir, e);
}

TEST(RunFileBarrier, ALineTakesTheProductOfItsFactorAndAddition) {
    // 1,1.0,0.25: the barrier's value is 1.0 x 0.25, a quarter of each face.
    struct Case {
        std::string entry;
        double value;
    };
    const std::vector<Case> cases = {{"1,1.0,0.25,.\\wall.gen", 0.25}, {"1,0.5,0.5,.\\wall.gen", 0.25},
                                     {"1,2.0,0.25,.\\wall.gen", 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const RunResult r = run_barrier_strip("edge_barrier_value", c.entry);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string hfb = r.text("out/gv2005_tmp/model.hfb6");
        EXPECT_NE(hfb.find("hfbfact"), std::string::npos) << hfb;
        const double row = 10.0 / (9.0 / 100.0 + 1.0 / (c.value * 100.0));
        const auto tables = edge_budgets(r);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 3.0 * row, 1e-3 * row);
        EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), 3.0 * row, 1e-3 * row);
    }
}

TEST(RunFileBarrier, AClosedLineAcrossTheGridStopsTheFlowInEveryRow) {
    const RunResult r = run_barrier_strip("edge_barrier_closed", "1,1.0,0.0,.\\wall.gen");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = edge_budgets(r);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 0.0, 1e-3);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), 0.0, 1e-3);
    // Each side takes the head of its own fixed column, the north row too.
    int nc = 0, nr = 0;
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    ASSERT_TRUE(VESK_VGF::VGFREAD(v, (r.dir / "out" / "head" / "head_steady-state_l1.vgf").string(), 1));
    nc = v.NCOL;
    nr = v.NROW;
    ASSERT_EQ(nc, 11);
    ASSERT_EQ(nr, 3);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 11; ++j) {
            EXPECT_NEAR(v.X(j, i), j <= 5 ? 20.0 : 10.0, 1e-3) << "column " << j << " row " << i;
        }
    }
    VESK_VGF::VGFDEALLOCATEX(v);
}

// ---- no data in the boundary raster ------------------------------------------

constexpr double kEdgeNoData = -9999.0;

// The strip of 11 x 1 cells with cells 1-2 outside the boundary raster's
// data; shd gives the starting head of cell j.
RunResult run_nodata_strip(const std::string& tag, const std::function<double(int)>& shd) {
    const fs::path dir = scratch(tag);
    EdgeRun e;
    e.nrow = 1;
    edge_raster(dir / "bnd.vgf", e, [](int j, int) { return j <= 2 ? kEdgeNoData : j == 11 ? -1.0 : 1.0; });
    edge_raster(dir / "shd.vgf", e, [&](int j, int) { return shd(j); });
    e.headers = "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (rch)\n";
    e.modules = "1 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n1 (shd)\n1,1.0,0.0,.\\shd.vgf\n1 (kdw)\n1,1.0,0.0,100.0\n";
    e.periods += "1 (rch)\n1,1.0,0.0,1.0\n";
    return run_edge(dir, e);
}

TEST(RunFileNoData, ABoundaryRasterWithoutDataLeavesTheCellOutside) {
    // The starting head raster has no data where the boundary has none.
    const RunResult r = run_nodata_strip("edge_nodata", [](int j) { return j <= 2 ? kEdgeNoData : 10.0; });
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = edge_budgets(r);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), 80.0, 1e-3);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 0.0, 1e-6);
    EXPECT_NEAR(tables[0].in.at("RECHARGE"), 80.0, 1e-3);
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    ASSERT_TRUE(VESK_VGF::VGFREAD(v, (r.dir / "out" / "head" / "head_steady-state_l1.vgf").string(), 1));
    ASSERT_EQ(v.NCOL, 11);
    for (int m = 3; m <= 10; ++m) {
        double h = 10.0;
        for (int n = m; n <= 10; ++n) h += 10.0 * (n - 2) / 100.0;
        EXPECT_NEAR(v.X(m, 1), h, 1e-3) << "cell " << m;
    }
    EXPECT_NEAR(v.X(3, 1), 13.6, 1e-3);
    EXPECT_NEAR(v.X(11, 1), 10.0, 1e-6);
    VESK_VGF::VGFDEALLOCATEX(v);
}

TEST(RunFileNoData, AStartingHeadWithoutDataInAModelCellIsRefused) {
    struct Case {
        const char* what;
        int cell;  // the cell whose starting head has no data
        const char* kind;
    };
    for (const Case& c : {Case{"active", 5, "ACTIVE"}, Case{"fixed", 11, "FIXED-HEAD"}}) {
        SCOPED_TRACE(c.what);
        const RunResult r =
            run_nodata_strip("edge_nodata_shd", [&](int j) { return j <= 2 || j == c.cell ? kEdgeNoData : 10.0; });
        EXPECT_EQ(r.status, 99) << r.console;
        const std::string want = std::string("THE STARTING HEAD OF ") + c.kind + " CELL (1,1," +
                                 std::to_string(c.cell) + ") IS NO DATA IN RASTER " +
                                 (fs::canonical(r.dir) / "shd.vgf").string();
        EXPECT_NE(r.console.find(want), std::string::npos) << r.console;
        const std::string lst = r.text("out/gv2005_tmp/model.list");
        EXPECT_NE(lst.find(want), std::string::npos);
        EXPECT_EQ(lst.find("VOLUMETRIC BUDGET"), std::string::npos) << "no time step is solved";
    }
}

// ---- a vertical resistance of 0 -------------------------------------------------

TEST(RunFileResistance, AResistanceOfZeroIsRefusedNamingItsRasterAndCell) {
    const fs::path dir = scratch("edge_vcw");
    EdgeRun e;
    e.nlay = 2;
    e.ncol = 4;
    e.nrow = 3;
    edge_raster(dir / "vcw.vgf", e, [](int j, int i) { return j == 3 && i == 2 ? 0.0 : 250.0; });
    e.headers = "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (vcw)\n1 0 (rch)\n";
    e.modules = "2 (bnd)\n1,1.0,0.0,-1\n2,1.0,0.0,1\n2 (shd)\n1,1.0,0.0,2.0\n2,1.0,0.0,2.0\n2 (kdw)\n"
                "1,1.0,0.0,50.0\n2,1.0,0.0,800.0\n1 (vcw)\n1,1.0,0.0,.\\vcw.vgf\n";
    e.periods += "1 (rch)\n1,1.0,0.0,0.8\n";
    const RunResult r = run_edge(dir, e);
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("File: " + (fs::canonical(dir) / "vcw.vgf").string()), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("Value 0 at row 2, column 3 cannot enter a harmonic mean"), std::string::npos)
        << r.console;
    EXPECT_EQ(r.console.find("NON-DIAGONALLY DOMINANT"), std::string::npos);
    EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step is solved";

    // A constant of 0 is refused at its line of the run file (the 24th).
    std::string text = vesk_test::read_file(dir / "model.run");
    text.replace(text.find(".\\vcw.vgf"), 9, "0.0");
    vesk_test::write_file(dir / "model.run", text);
    const RunResult c = run_in(dir, "model.run");
    EXPECT_EQ(c.status, 1) << c.console;
    EXPECT_NE(c.console.find("A vertical resistance (vcw) of 0.0 d has no leakance"), std::string::npos) << c.console;
    EXPECT_NE(c.console.find("(run file model.run, line 24)"), std::string::npos) << c.console;
}

// ---- anisotropy: the constant-head budget and the corners -----------------------

// The 13 x 3 strip with fixed heads in columns 2 and 12, anisotropy factor
// 0.25 at `angle` degrees; `save` also saves the budget of its layer.
RunResult run_aniso_block(const std::string& tag, double recharge, double west_head, const std::string& angle = "0.0",
                          bool save = false) {
    const fs::path dir = scratch(tag);
    EdgeRun e;
    e.ncol = 13;
    edge_raster(dir / "bnd.vgf", e, [](int j, int) { return j == 1 || j == 13 ? 0.0 : j == 2 || j == 12 ? -1.0 : 1.0; });
    edge_raster(dir / "shd.vgf", e, [&](int j, int) { return j == 2 ? west_head : 10.0; });
    e.headers = std::string(save ? "1 1 1 (bnd)\n" : "1 0 (bnd)\n") + "1 1 0 (shd)\n1 0 (kdw)\n1 0 (ani)\n1 0 (rch)\n";
    e.modules = "1 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n1 (shd)\n1,1.0,0.0,.\\shd.vgf\n1 (kdw)\n1,1.0,0.0,100.0\n"
                "1 (ani)\n1,1.0,0.0,0.25\n1,1.0,0.0," + angle + "\n";
    e.periods += "1 (rch)\n1,1.0,0.0," + std::to_string(recharge) + "\n";
    return run_edge(dir, e);
}

TEST(RunFileAnisotropy, FixedCellsThatOnlyDrainShowNoInflow) {
    const RunResult r = run_aniso_block("edge_aniso_drain", 1.0, 10.0);
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = edge_budgets(r);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 0.0, 1e-2);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), 270.0, 1e-2);
    EXPECT_NEAR(tables[0].in.at("RECHARGE"), 270.0, 1e-2);
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    ASSERT_TRUE(VESK_VGF::VGFREAD(v, (r.dir / "out" / "head" / "head_steady-state_l1.vgf").string(), 1));
    for (int i = 1; i <= 3; ++i) {
        for (int j = 3; j <= 11; ++j) {
            const double x = (j - 2) * kEdgeCell;
            EXPECT_NEAR(v.X(j, i), 10.0 + 0.001 * x * (1000.0 - x) / (2.0 * 100.0 * 0.25), 2e-3)
                << "column " << j << " row " << i;
        }
    }
    EXPECT_NEAR(v.X(7, 2), 15.0, 2e-3);
    VESK_VGF::VGFDEALLOCATEX(v);
}

TEST(RunFileAnisotropy, ThroughFlowIsBookedOnceInAndOnceOut) {
    const RunResult r = run_aniso_block("edge_aniso_through", 0.0, 20.0);
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = edge_budgets(r);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 75.0, 1e-2);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), 75.0, 1e-2);
}

// At 45 degrees the cross terms of the fixed cells run against their face
// flows; each cell is booked as a whole, so the table's constant-head inflow
// and outflow are the gaining and losing cells of the saved raster, and a
// strip that only drains shows no inflow.
TEST(RunFileAnisotropy, ConstantHeadTotalsAreTheSavedCellsGainsAndLosses) {
    for (const double recharge : {1.0, 0.0}) {
        SCOPED_TRACE(recharge > 0.0 ? "drained" : "through flow");
        const RunResult r = run_aniso_block(recharge > 0.0 ? "edge_aniso45_drain" : "edge_aniso45_through", recharge,
                                            recharge > 0.0 ? 10.0 : 20.0, "45.0", true);
        ASSERT_EQ(r.status, 0) << r.console;
        const auto tables = edge_budgets(r);
        ASSERT_EQ(tables.size(), 1u);
        const fs::path saved = r.dir / "out" / "bdgbnd" / "bdgbnd_steady-state_l1.vgf";
        VESK_VGF::VGFOBJECT v;
        VESK_VGF::VGFNULLIFY(v);
        ASSERT_TRUE(VESK_VGF::VGFREAD(v, saved.string(), 1)) << saved;
        double gain = 0.0, loss = 0.0;
        for (int i = 1; i <= v.NROW; ++i) {
            for (int j = 1; j <= v.NCOL; ++j) {
                const double q = v.X(j, i);
                if (q == v.NODATA) continue;
                (q >= 0.0 ? gain : loss) += q;
            }
        }
        VESK_VGF::VGFDEALLOCATEX(v);
        EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), gain, 0.01);
        EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), -loss, 0.01);
        if (recharge > 0.0) {
            // 0.001 m/d over 27 cells of 10000 m2.
            EXPECT_NEAR(gain, 0.0, 0.01);
            EXPECT_NEAR(-loss, 270.0, 0.01);
        } else {
            EXPECT_GT(gain, 10.0);
            EXPECT_NEAR(gain, -loss, 0.01);
        }
    }
}

TEST(RunFileAnisotropy, CornerCellsMadeInactiveAreListed) {
    // The 11 x 3 strip held at 20 m and 10 m by its first and last column,
    // isotropic, with a well in its south-east corner.
    const fs::path dir = scratch("edge_aniso_corners");
    EdgeRun e;
    edge_raster(dir / "bnd.vgf", e, [&](int j, int) { return j == 1 || j == e.ncol ? -1.0 : 1.0; });
    edge_raster(dir / "shd.vgf", e, [&](int j, int) { return j == 1 ? 20.0 : j == e.ncol ? 10.0 : 15.0; });
    vesk_test::write_file(dir / "well.vpf", "1\n3\nX\nY\nQ\n0 txt\n1050.0 50.0 -10.0\n");
    e.headers = "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (ani)\n1 0 (wel)\n";
    e.modules = "1 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n1 (shd)\n1,1.0,0.0,.\\shd.vgf\n1 (kdw)\n1,1.0,0.0,100.0\n"
                "1 (ani)\n1,1.0,0.0,1.0\n1,1.0,0.0,0.0\n";
    e.periods += "1 (wel)\n1,1.0,0.0,.\\well.vpf\n";
    const RunResult r = run_edge(dir, e);
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("out/gv2005_tmp/model.list");
    for (const char* cell : {"(  1,    1,    1)", "(  1,    1,   11)", "(  1,    3,    1)", "(  1,    3,   11)"}) {
        EXPECT_EQ(count_lines(lst, std::string(" CORNER CELL ") + cell +
                                       " HELD A FIXED HEAD: THE ANISOTROPY PACKAGE MAKES IT INACTIVE"),
                  1u)
            << cell << "\n"
            << lst;
    }
    EXPECT_EQ(count_of(lst, "\n CORNER CELL ("), 4u);
    EXPECT_EQ(count_lines(lst, " WEL ENTRY IN CORNER CELL (  1,    3,   11) HAS NO EFFECT: THE ANISOTROPY PACKAGE MADE "
                               "THE CELL INACTIVE"),
              1u)
        << lst;
    // The well does nothing there.
    const auto tables = edge_budgets(r);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].out.at("WELLS"), 0.0, 1e-6);
}

// ---- creep subsidence in two layers -----------------------------------------------

// The volumetric rates of stress period kper in tables.
const BudgetTable& edge_period(const std::vector<BudgetTable>& tables, int kper) {
    for (const BudgetTable& t : tables) {
        if (t.kper == kper) return t;
    }
    ADD_FAILURE() << "no budget of period " << kper;
    return tables.front();
}

TEST(RunFileCreep, TwoLayersRunWithTheirVerticalResistance) {
    const fs::path dir = scratch("edge_creep");
    EdgeRun e;
    e.nlay = 2;
    e.ncol = 3;
    e.nrow = 3;
    e.headers = "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (vcw)\n1 0 (sto)\n1 0 (top)\n1 0 (bot)\n1 0 (scr)\n"
                "1 0 (drn)\n";
    e.modules =
        "2 (bnd)\n1,1.0,0.0,-1\n2,1.0,0.0,1\n2 (shd)\n1,1.0,0.0,10.0\n2,1.0,0.0,10.0\n"
        "2 (kdw)\n1,1.0,0.0,100.0\n2,1.0,0.0,100.0\n1 (vcw)\n1,1.0,0.0,100.0\n"
        "2 (sto)\n1,1.0,0.0,0.001\n2,1.0,0.0,0.001\n2 (top)\n1,1.0,0.0,20.0\n2,1.0,0.0,0.0\n"
        "2 (bot)\n1,1.0,0.0,0.0\n2,1.0,0.0,-50.0\n"
        // Stress at the top, moist and saturated specific gravity; one
        // system in layer 2: thickness, the three indices, void ratio,
        // starting compaction (and the seventh topic); the preconsolidation
        // stress of each layer.
        "1 (scr)\n1,0,0.0\n1,0,1.7\n1,0,2.0\n2,1,0,10.0\n2,1,0,0.01\n2,1,0,0.1\n2,1,0,0.005\n2,1,0,1.0\n"
        "2,1,0,0.0\n2,1,0,0\n1,1,0,0.0\n2,1,0,0.0\n";
    // A well pumps 2000 m3/d from the centre of layer 2 in the transient
    // period: the heads fall, and the interbeds compact under the larger
    // effective stress.
    vesk_test::write_file(dir / "well.vpf", "1\n3\nX\nY\nQ\n0 txt\n150.0 150.0 -2000.0\n");
    e.headers += "1 0 (wel)\n";
    // The translated file's weighting factor is 0: the first transient step
    // releases all it compacts, as it does after a steady step whatever the
    // factor, and a second transient period releases the increment of the
    // step before it.
    // Every period gives its drains again.
    const std::string drains = "1 (drn)\n2,1.0,0.0,100.0\n2,1.0,0.0,0.0\n";
    e.periods = "1 0.0 STEADY-STATE 1\n" + drains + "0 (wel)\n2 10.0 20000101 1\n" + drains +
                "1 (wel)\n2,1.0,0.0,.\\well.vpf\n3 10.0 20000111 1\n" + drains + "-1 (wel)\n";
    std::string run = edge_run_text(e);
    run.replace(run.find("2 2 1 0 1 0 0 0"), 15, "2 2 3 0 1 0 0 0");
    vesk_test::write_file(dir / "model.run", run);
    const RunResult r = run_in(dir, "model.run");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.find("quasi-3d confining beds"), std::string::npos);
    // No confining bed: the surfaces are the top of layer 1 and the bottom
    // of each layer.
    const std::string dis = r.text("out/gv2005_tmp/model.dis");
    EXPECT_NE(dis.find("\n0 0\nconstant 100\nconstant 100\nconstant 20\nconstant 0\nconstant -50\n"),
              std::string::npos)
        << dis;
    const auto tables = edge_budgets(r);
    ASSERT_EQ(tables.size(), 3u);
    const BudgetTable& steady = edge_period(tables, 1);
    EXPECT_NEAR(steady.out.at("DRAINS"), 4500.0, 1e-2);
    EXPECT_NEAR(steady.in.at("CONSTANT HEAD"), 4500.0, 1e-2);
    for (int k = 1; k <= 2; ++k) {
        VESK_VGF::VGFOBJECT v;
        VESK_VGF::VGFNULLIFY(v);
        ASSERT_TRUE(VESK_VGF::VGFREAD(
            v, (r.dir / "out" / "head" / ("head_steady-state_l" + std::to_string(k) + ".vgf")).string(), 1));
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(v.X(j, i), k == 1 ? 10.0 : 5.0, 1e-4) << k << j << i;
        }
        VESK_VGF::VGFDEALLOCATEX(v);
    }

    // The name-file model of the same numbers.
    const fs::path ref = dir / "ref";
    fs::create_directories(ref);
    vesk_test::write_file(ref / "ref.dis", "2 3 3 3 4 2\n0 0\nCONSTANT 100\nCONSTANT 100\nCONSTANT 20\nCONSTANT 0\n"
                                           "CONSTANT -50\n1.0 1 1.0 SS\n10.0 1 1.0 TR\n10.0 1 1.0 TR\n");
    vesk_test::write_file(ref / "ref.bas", "FREE\nCONSTANT -1\nCONSTANT 1\n1.0E30\nCONSTANT 10\nCONSTANT 10\n");
    vesk_test::write_file(ref / "ref.bcf", "0 1.0E30 0 0 0 0\n0 0\nCONSTANT 1\nCONSTANT 0.001\nCONSTANT 100\n"
                                           "CONSTANT 0.01\nCONSTANT 0.001\nCONSTANT 100\n");
    std::string drn = "9 0\n9\n";
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) drn += "2 " + std::to_string(i) + " " + std::to_string(j) + " 0.0 100.0\n";
    }
    vesk_test::write_file(ref / "ref.drn", drn + "-1\n-1\n");
    vesk_test::write_file(ref / "ref.wel", "1 0\n0\n1\n2 2 2 -2000.0\n-1\n");
    vesk_test::write_file(ref / "ref.scr", "0 0 1 0 0 0 2 0 0\n2\n-1 0 -1 0 -1 0 -1 0\nCONSTANT 0\nCONSTANT 1.7\n"
                                           "CONSTANT 2\nCONSTANT 10\nCONSTANT 0.01\nCONSTANT 0.1\nCONSTANT 0.005\n"
                                           "CONSTANT 1\nCONSTANT 0\nCONSTANT 0\nCONSTANT 0\n");
    vesk_test::write_file(ref / "ref.pcg", "100 50 1\n0.000001 0.001 0.98 1 1 0 1\n");
    vesk_test::write_file(ref / "ref.oc", "HEAD SAVE UNIT 50\nPERIOD 1 STEP 1\nSAVE HEAD\nPRINT BUDGET\n"
                                          "PERIOD 2 STEP 1\nSAVE HEAD\nPRINT BUDGET\nPERIOD 3 STEP 1\nSAVE HEAD\n"
                                          "PRINT BUDGET\n");
    vesk_test::write_file(ref / "ref.nam", "LIST 7 ref.lst\nBAS6 8 ref.bas\nDIS 9 ref.dis\nBCF6 10 ref.bcf\n"
                                           "PCG 11 ref.pcg\nOC 12 ref.oc\nDRN 13 ref.drn\nSCR 14 ref.scr\nWEL 15 ref.wel\n"
                                           "DATA(BINARY) 50 ref.hds\n");
    const RunResult rr = run_in(ref, "ref.nam");
    ASSERT_EQ(rr.status, 0) << rr.console;
    const auto want = read_budget_tables(ref / "ref.lst");
    ASSERT_EQ(want.size(), 3u);
    EXPECT_GT(edge_period(want, 3).in.at("INTERBED STORAGE"), 0.0) << "the interbeds release water";
    for (int kper = 2; kper <= 3; ++kper) {
        SCOPED_TRACE("period " + std::to_string(kper));
        const BudgetTable& a = edge_period(tables, kper);
        const BudgetTable& b = edge_period(want, kper);
        for (const char* term : {"INTERBED STORAGE", "DRAINS", "CONSTANT HEAD", "STORAGE", "WELLS"}) {
            const double x = a.in.at(term) + a.out.at(term);
            const double y = b.in.at(term) + b.out.at(term);
            EXPECT_NEAR(x, y, 1e-4 * std::max(1.0, std::fabs(y))) << term;
        }
    }
    const auto heads = read_heads(ref / "ref.hds");
    ASSERT_EQ(heads.size(), 6u);
    for (const auto& [date, at] : {std::pair<const char*, std::size_t>{"20000101", 3}, {"20000111", 5}}) {
        VESK_VGF::VGFOBJECT v;
        VESK_VGF::VGFNULLIFY(v);
        ASSERT_TRUE(VESK_VGF::VGFREAD(v, (r.dir / "out" / "head" / ("head_" + std::string(date) + "_l2.vgf")).string(),
                                      1));
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(v.X(j, i), heads[at].at(j, i), 1e-4) << date << " " << j << i;
        }
        VESK_VGF::VGFDEALLOCATEX(v);
    }
}

// ---- drain blocks given again in a later period -----------------------------------

TEST(RunFileDrains, ALargerDerivedBlockInALaterPeriodGrowsTheList) {
    // Layer 1 fixed at 10 m over layer 2, whose active cells (the corners
    // and the centre of 3 x 3) have no active neighbour: each drains only
    // the leakance A / c = 100 m2/d from layer 1. Period 1 drains cells
    // (1,1) and (2,2) at 0 m through 100 m2/d: 10 x 100 x 100 / 200 = 500
    // m3/d each, h2 = 5 m. Period 2 gives every cell a drain at 2 m of 300
    // m2/d: 8 x 100 x 300 / 400 = 600 m3/d at each of the five active
    // cells, h2 = (100 x 10 + 300 x 2) / 400 = 4 m. The translated file
    // holds room for one drain; the derived blocks need 2, then 9.
    const fs::path dir = scratch("edge_drains_again");
    EdgeRun e;
    e.nlay = 2;
    e.ncol = 3;
    e.nrow = 3;
    const auto active = [](int j, int i) { return (j + i) % 2 == 0; };
    edge_raster(dir / "bnd2.vgf", e, [&](int j, int i) { return active(j, i) ? 1.0 : 0.0; });
    edge_raster(dir / "drn1.vgf", e, [](int j, int i) { return j == i && j <= 2 ? 100.0 : kEdgeNoData; });
    e.headers = "1 0 (bnd)\n1 1 0 (shd)\n1 0 (kdw)\n1 0 (vcw)\n1 0 (drn)\n";
    e.modules = "2 (bnd)\n1,1.0,0.0,-1\n2,1.0,0.0,.\\bnd2.vgf\n2 (shd)\n1,1.0,0.0,10.0\n2,1.0,0.0,10.0\n"
                "2 (kdw)\n1,1.0,0.0,100.0\n2,1.0,0.0,100.0\n1 (vcw)\n1,1.0,0.0,100.0\n";
    e.periods = "1 0.0 STEADY-STATE 1\n1 (drn)\n2,1.0,0.0,.\\drn1.vgf\n2,1.0,0.0,0.0\n"
                "2 0.0 STEADY-STATE 1\n1 (drn)\n2,1.0,0.0,300.0\n2,1.0,0.0,2.0\n";
    std::string run = edge_run_text(e);
    run.replace(run.find("2 2 1 0 1 0 0 0"), 15, "2 2 2 0 1 0 0 0");
    vesk_test::write_file(dir / "model.run", run);
    const RunResult r = run_in(dir, "model.run");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("out/gv2005_tmp/model.list");
    EXPECT_EQ(count_lines(lst, " MAXIMUM OF        1 ACTIVE DRAINS AT ONE TIME"), 1u) << lst;
    EXPECT_EQ(count_lines(lst, "        2 DRAINS"), 1u) << lst;
    EXPECT_EQ(count_lines(lst, "        9 DRAINS"), 1u) << lst;
    const auto tables = edge_budgets(r);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_NEAR(edge_period(tables, 1).out.at("DRAINS"), 1000.0, 1e-2);
    EXPECT_NEAR(edge_period(tables, 1).in.at("CONSTANT HEAD"), 1000.0, 1e-2);
    EXPECT_NEAR(edge_period(tables, 2).out.at("DRAINS"), 3000.0, 1e-2);
    EXPECT_NEAR(edge_period(tables, 2).in.at("CONSTANT HEAD"), 3000.0, 1e-2);
    // Both periods write the same result name: the raster holds period 2.
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    ASSERT_TRUE(VESK_VGF::VGFREAD(v, (r.dir / "out" / "head" / "head_steady-state_l2.vgf").string(), 1));
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            if (active(j, i)) {
                EXPECT_NEAR(v.X(j, i), 4.0, 1e-4) << "column " << j << " row " << i;
            }
        }
    }

    // The name-file model of the same numbers, its list given room for the
    // nine drains from the start, runs as the translated one.
    const fs::path ref = dir / "ref";
    fs::create_directories(ref);
    vesk_test::write_file(ref / "ref.dis", "2 3 3 2 4 2\n0 0\nCONSTANT 100\nCONSTANT 100\nCONSTANT 20\nCONSTANT 0\n"
                                           "CONSTANT -50\n1.0 1 1.0 SS\n1.0 1 1.0 SS\n");
    vesk_test::write_file(ref / "ref.bas", "FREE\nCONSTANT -1\nINTERNAL 1 (FREE) 0\n1 0 1\n0 1 0\n1 0 1\n1.0E30\n"
                                           "CONSTANT 10\nCONSTANT 10\n");
    vesk_test::write_file(ref / "ref.bcf", "0 1.0E30 0 0 0 0\n0 0\nCONSTANT 1\nCONSTANT 100\nCONSTANT 0.01\n"
                                           "CONSTANT 100\n");
    std::string drn = "9 0\n2\n2 1 1 0.0 100.0\n2 2 2 0.0 100.0\n9\n";
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) drn += "2 " + std::to_string(i) + " " + std::to_string(j) + " 2.0 300.0\n";
    }
    vesk_test::write_file(ref / "ref.drn", drn);
    vesk_test::write_file(ref / "ref.pcg", "100 50 1\n0.000001 0.001 0.98 1 1 0 1\n");
    vesk_test::write_file(ref / "ref.oc", "HEAD SAVE UNIT 50\nPERIOD 1 STEP 1\nSAVE HEAD\nPRINT BUDGET\n"
                                          "PERIOD 2 STEP 1\nSAVE HEAD\nPRINT BUDGET\n");
    vesk_test::write_file(ref / "ref.nam", "LIST 7 ref.lst\nBAS6 8 ref.bas\nDIS 9 ref.dis\nBCF6 10 ref.bcf\n"
                                           "PCG 11 ref.pcg\nOC 12 ref.oc\nDRN 13 ref.drn\nDATA(BINARY) 50 ref.hds\n");
    const RunResult rr = run_in(ref, "ref.nam");
    ASSERT_EQ(rr.status, 0) << rr.console;
    const auto want = read_budget_tables(ref / "ref.lst");
    ASSERT_EQ(want.size(), 2u);
    for (int kper = 1; kper <= 2; ++kper) {
        SCOPED_TRACE("period " + std::to_string(kper));
        for (const char* term : {"DRAINS", "CONSTANT HEAD"}) {
            const double x = edge_period(tables, kper).in.at(term) + edge_period(tables, kper).out.at(term);
            const double y = edge_period(want, kper).in.at(term) + edge_period(want, kper).out.at(term);
            EXPECT_NEAR(x, y, 1e-4 * std::max(1.0, y)) << term;
        }
    }
    const auto heads = read_heads(ref / "ref.hds");
    ASSERT_EQ(heads.size(), 4u);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            if (active(j, i)) {
                EXPECT_NEAR(v.X(j, i), heads[3].at(j, i), 1e-4) << "column " << j << " row " << i;
            }
        }
    }
    VESK_VGF::VGFDEALLOCATEX(v);
}

// ---- what the listing notes ---------------------------------------------------------

TEST(RunFileNotes, TheListingSaysWhatTheTranslatedModelLeavesOut) {
    const fs::path dir = scratch("edge_notes");
    EdgeRun e;
    e.nrow = 1;
    edge_raster(dir / "bnd.vgf", e, [](int j, int) { return j == 1 || j == 11 ? -1.0 : 1.0; });
    edge_raster(dir / "chd.vgf", e, [](int j, int) { return j == 1 ? 12.0 : j == 5 ? 14.0 : kEdgeNoData; });
    e.headers = "1 0 (bnd)\n1 1 0 (shd)\n1 0 (khv)\n1 0 (top)\n1 0 (bot)\n1 0 (chd)\n";
    e.modules = "1 (bnd)\n1,1.0,0.0,.\\bnd.vgf\n1 (shd)\n1,1.0,0.0,10.0\n1 (khv)\n1,1.0,0.0,10.0\n"
                "1 (top)\n1,1.0,0.0,10.0\n1 (bot)\n1,1.0,0.0,0.0\n";
    e.periods += "1 (chd)\n1,1.0,0.0,.\\chd.vgf\n";
    const RunResult r = run_edge(dir, e);
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("out/gv2005_tmp/model.list");
    EXPECT_EQ(count_lines(lst, " # no vertical anisotropy (kva) for layer 1: constant 1"), 1u) << lst;
    EXPECT_EQ(count_lines(lst, "      1 CHD ENTRIES DROPPED: NEGBND KEEPS ONLY CELLS THAT ARE FIXED-HEAD CELLS "
                               "ALREADY (IBOUND < 0); THE FIRST AT CELL (  1,    1,    5)"),
              1u)
        << lst;
    const auto tables = edge_budgets(r);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 20.0, 1e-3);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), 20.0, 1e-3);
}

}  // namespace
