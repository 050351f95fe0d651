// Variable-density flow through veskflux: a column of water growing saltier
// with depth at rest, one saline cell between a well and a general head, a
// specified head in saline water, and models run at zero concentration,
// which must be the constant-density runs in masses of reference water.
#include <cmath>
#include <fstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

void vdf_write(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::trunc);
    out << text;
}

RunResult vdf_run(const std::string& name, const std::string& nam = "model.nam") {
    RunResult r = run_case(name, nam);
    EXPECT_EQ(r.status, 0) << r.console;
    return r;
}

TEST(VariableDensity, ListingShowsTheEquationOfState) {
    const RunResult r = vdf_run("vdfcolumn");
    const std::string lst = r.text("model.lst");
    EXPECT_TRUE(has_line(lst, " VDF -- VARIABLE DENSITY FLOW, VERSION 1"));
    EXPECT_TRUE(has_line(lst, "  1000.     REFERENCE DENSITY"));
    EXPECT_TRUE(has_line(lst, "  1.316     DENSITY SLOPE FOR EQUATION OF STATE"));
    EXPECT_TRUE(has_line(lst, " RHO =     1000.00    "));
    EXPECT_TRUE(has_line(lst, "  +  1.316     * ( CONC(   1) -  0.000     )"));
    EXPECT_TRUE(has_line(lst, " INDENSE VALUE SPECIFIED AS:   2"));
}

// Layers of concentration 0, 17.5 and 35 (densities 1000, 1023.03,
// 1046.06) under a top layer held at 0 m: the freshwater heads rise down the
// column by the weight of the salt, and nothing flows.
TEST(VariableDensity, HydrostaticColumnIsAtRest) {
    const RunResult r = vdf_run("vdfcolumn");
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 3u);
    // Heads in each layer's own water: SALTHEAD of the freshwater heads
    // 0, 0.115150 and 0.460600 at the centres -5, -15, -25.
    const double native[] = {0.0, -0.225116, -0.660478};
    for (int k = 0; k < 3; ++k) {
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(heads[k].at(j), native[k], 2e-5) << "layer " << k + 1;
    }
    // No face flow and no constant-head flow beyond the single-precision
    // noise of a conductance of 1000 m2/d times 1 m.
    const auto terms = read_budget_file(r.dir / "model.cbc");
    for (const char* label : {"FLOW RIGHT FACE", "FLOW LOWER FACE", "CONSTANT HEAD"}) {
        const BudgetTerm* t = find_term(terms, label, 1, 1);
        ASSERT_NE(t, nullptr) << label;
        for (const float q : t->q) EXPECT_LT(std::fabs(q), 1e-3) << label;
    }
    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(tables[0].out.at("CONSTANT HEAD"), 1000.0 * 1e-3);
    EXPECT_LT(tables[0].in.at("CONSTANT HEAD"), 1000.0 * 1e-3);
    EXPECT_NE(r.text("model.lst").find("MASS BUDGET FOR ENTIRE MODEL AT END OF"), std::string::npos);
}

// One cell from 0 to -100 m of concentration 19 (density 1025.004): the
// boundary head 0 m in the cell's water is a freshwater head of 1.25020 m,
// the well takes 10 m3/d, so the freshwater head is 0.1 m lower and the
// head in the cell's water -0.1 x 1000 / 1025.004.
TEST(VariableDensity, SalineCellBetweenWellAndGeneralHead) {
    const RunResult r = vdf_run("vdfsaline");
    const auto heads = read_heads(r.dir / "model.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].at(1), -0.0975606, 2e-6);
    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("HEAD DEP BOUNDS"), 10250.04, 0.02);
    EXPECT_NEAR(tables[0].out.at("WELLS"), 10250.04, 0.02);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    // The records hold volumes.
    const auto terms = read_budget_file(r.dir / "model.cbc");
    const BudgetTerm* w = find_term(terms, "WELLS", 1, 1);
    const BudgetTerm* b = find_term(terms, "HEAD DEP BOUNDS", 1, 1);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(w->at(1), -10.0, 1e-4);
    EXPECT_NEAR(b->at(1), 10.0, 1e-3);

    // And so do the listed rates.
    const fs::path dir = r.dir;
    vdf_write(dir / "model.wel", "1 -1\n1\n1 1 1 -10.0\n");
    vdf_write(dir / "model.ghb", "1 -1\n1\n1 1 1 0.0 100.0\n");
    const RunResult l = run_in(dir, "model.nam");
    ASSERT_EQ(l.status, 0) << l.console;
    const std::string lst = l.text("model.lst");
    EXPECT_TRUE(has_line(lst, " WELL      1   LAYER   1   ROW     1   COL     1   RATE    -10.0000    "));
    EXPECT_TRUE(has_line(lst, " BOUNDARY      1   LAYER   1   ROW     1   COL     1   RATE     10.0000    "));
}

// The same cell fed by a river of fresh water (RIVDEN 1000) with its bottom
// at -10 m: the stage 0 m stays a freshwater head at 30 m, the flow takes a
// buoyancy part from the mean density over the 40 m between bottom and
// centre, and the water entering is the river's, so the record holds
// 10 x 1025.004 / 1000 m3/d of fresh water.
TEST(VariableDensity, SalineCellFedByAFreshRiver) {
    const fs::path dir = copy_case("vdfsaline", "vdfriver");
    vdf_write(dir / "riv.riv", "1 31 AUX RIVDEN\n1\n1 1 1 0.0 100.0 -10.0 1000.0\n");
    vdf_write(dir / "riv.nam",
              "LIST 7 riv.lst\nBAS6 8 model.bas\nDIS 9 model.dis\nBCF6 10 model.bcf\nWEL 13 model.wel\n"
              "RIV 14 riv.riv\nVDF 15 model.vdf\nSIP 11 model.sip\nOC 12 model.oc\n"
              "DATA(BINARY) 30 riv.hds REPLACE\nDATA(BINARY) 31 riv.cbc REPLACE\n");
    const RunResult r = run_in(dir, "riv.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const double r0 = 1000.0;
    const double rc = 1000.0 + 1.316 * 19.0;
    const double ra = (r0 + rc) / 2.0;
    // Freshwater head: the drive (Hr - Hc) + (ra - r0) / r0 x 40 carries
    // the well's mass at the river's density.
    const double drive = 10.0 * rc / (100.0 * r0);
    const double h = -drive + (ra - r0) / r0 * 40.0 - (rc - r0) / r0 * (-40.0);
    const auto heads = read_heads(dir / "riv.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].at(1), r0 * h / rc + (rc - r0) / rc * -50.0, 2e-5);
    const auto terms = read_budget_file(dir / "riv.cbc");
    const BudgetTerm* q = find_term(terms, "RIVER LEAKAGE", 1, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_NEAR(q->at(1), 10.0 * rc / r0, 2e-4);
    const auto tables = read_budget_tables(dir / "riv.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("RIVER LEAKAGE"), 10.0 * rc, 0.05);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

// The same cell fed by a general head in fresh water (GHBDEN 1000): the
// water entering is the boundary's, so its record holds the well's mass at
// the boundary's density, 10 x 1025.004 / 1000 m3/d.
TEST(VariableDensity, SalineCellFedByAFreshGeneralHead) {
    const fs::path dir = copy_case("vdfsaline", "vdfghbfresh");
    vdf_write(dir / "fresh.ghb", "1 31 AUX GHBDEN\n1\n1 1 1 0.0 100.0 1000.0\n");
    vdf_write(dir / "fresh.nam",
              "LIST 7 fresh.lst\nBAS6 8 model.bas\nDIS 9 model.dis\nBCF6 10 model.bcf\nWEL 13 model.wel\n"
              "GHB 14 fresh.ghb\nVDF 15 model.vdf\nSIP 11 model.sip\nOC 12 model.oc\n"
              "DATA(BINARY) 30 fresh.hds REPLACE\nDATA(BINARY) 31 fresh.cbc REPLACE\n");
    const RunResult r = run_in(dir, "fresh.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const double rc = 1000.0 + 1.316 * 19.0;
    const auto terms = read_budget_file(dir / "fresh.cbc");
    const BudgetTerm* q = find_term(terms, "HEAD DEP BOUNDS", 1, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_NEAR(q->at(1), 10.0 * rc / 1000.0, 2e-4);
    const auto tables = read_budget_tables(dir / "fresh.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("HEAD DEP BOUNDS"), 10.0 * rc, 0.05);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

// A specified head of 10 m in water of density 1025 at a centre 20 m down
// holds the freshwater head 10.75 m; its neighbour in the same water comes
// to rest at it, and both print 10 m.
TEST(VariableDensity, SpecifiedHeadIsInTheCellsOwnWater) {
    const RunResult r = vdf_run("vdfcolumn", "chd.nam");
    const auto heads = read_heads(r.dir / "chd.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].at(1), 10.0, 1e-5);
    EXPECT_NEAR(heads[0].at(2), 10.0, 1e-5);
}

// Two entries on the one cell, 8 m and 12 m in its own water, hold it at
// their mean: the freshwater head is linear in the head, so the mean of the
// two freshwater heads is that of 10 m, and both cells print 10 m again.
TEST(VariableDensity, SpecifiedHeadsListedTwiceForOneCellTakeTheirMean) {
    const RunResult r = run_edited("vdfcolumn", "vdf-chd-twice", "chd.nam", "chd.chd", "1\n1\n1 1 1 10.0 10.0\n",
                                   "2\n2\n1 1 1 8.0 8.0\n1 1 1 12.0 12.0\n");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto heads = read_heads(r.dir / "chd.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].at(1), 10.0, 1e-5);
    EXPECT_NEAR(heads[0].at(2), 10.0, 1e-5);
}

// Recharge of 1 mm/d on the saline pair held by the specified head: only
// the variable-head cell of 100 m x 100 m takes it. Water that enters is
// reference water, water that leaves (negative recharge) is the cell's own,
// so the mass budget books 10 m3/d at 1000 coming in and at the cell's
// density going out.
TEST(VariableDensity, RechargeEntersAsReferenceWaterAndLeavesAsTheCellsOwn) {
    const double rho_cell = 1000.0 + 1.316 * 18.99696;
    struct Case {
        std::string tag, flux;
        double in, out;
    };
    const Case cases[] = {
        {"vdf-rch-in", "0.001", 10.0 * 1000.0, 0.0},
        {"vdf-rch-out", "-0.001", 0.0, 10.0 * rho_cell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const fs::path dir = copy_case("vdfcolumn", c.tag);
        vdf_write(dir / "chd.rch", "# recharge to the top layer\n1 0\n1\nCONSTANT " + c.flux + "\n");
        edit_file(dir, "chd.nam", "VDF ", "RCH          15  chd.rch\nVDF ");
        const RunResult r = run_in(dir, "chd.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto tables = read_budget_tables(dir / "chd.lst");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("RECHARGE"), c.in, 0.05);
        EXPECT_NEAR(tables[0].out.at("RECHARGE"), c.out, 0.05);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
}

// At zero concentration every term is the constant-density term times the
// reference density: the same heads, budget entries 1000 times the volumes
// and the same cell-by-cell records. Runs the name files vdf (with a VDF
// file of zero concentration) and plain in dir, writing vdf.* and plain.*.
void expect_zero_is_constant(const fs::path& dir, const std::string& vdf, const std::string& plain) {
    const RunResult r = run_in(dir, vdf + ".nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const RunResult c = run_in(dir, plain + ".nam");
    ASSERT_EQ(c.status, 0) << c.console;
    const auto hv = read_heads(dir / (vdf + ".hds"));
    const auto hc = read_heads(dir / (plain + ".hds"));
    ASSERT_EQ(hv.size(), hc.size());
    for (std::size_t n = 0; n < hv.size(); ++n) {
        ASSERT_EQ(hv[n].h.size(), hc[n].h.size());
        for (std::size_t i = 0; i < hv[n].h.size(); ++i) EXPECT_NEAR(hv[n].h[i], hc[n].h[i], 1e-5) << i;
    }
    const auto tv = read_budget_tables(dir / (vdf + ".lst"));
    const auto tc = read_budget_tables(dir / (plain + ".lst"));
    ASSERT_EQ(tv.size(), tc.size());
    ASSERT_FALSE(tv.empty());
    for (std::size_t n = 0; n < tv.size(); ++n) {
        using Side = std::map<std::string, double> BudgetTable::*;
        for (const Side side : {&BudgetTable::in, &BudgetTable::out}) {
            const auto& mv = tv[n].*side;
            const auto& mc = tc[n].*side;
            ASSERT_EQ(mv.size(), mc.size());
            for (const auto& [term, vol] : mc) {
                EXPECT_NEAR(mv.at(term), 1000.0 * vol, 1e-5 * 1000.0 * (1.0 + std::fabs(vol))) << term;
            }
        }
        EXPECT_LT(std::fabs(tv[n].discrepancy()), 0.001);
    }
    const std::string lst = read_file(dir / (vdf + ".lst"));
    EXPECT_NE(lst.find("MASS BUDGET FOR ENTIRE MODEL AT END OF"), std::string::npos);
    EXPECT_EQ(lst.find("VOLUMETRIC BUDGET"), std::string::npos);
    if (fs::exists(dir / (plain + ".cbc"))) {
        const auto bv = read_budget_file(dir / (vdf + ".cbc"));
        const auto bc = read_budget_file(dir / (plain + ".cbc"));
        ASSERT_EQ(bv.size(), bc.size());
        for (std::size_t n = 0; n < bv.size(); ++n) {
            EXPECT_EQ(bv[n].text, bc[n].text);
            ASSERT_EQ(bv[n].q.size(), bc[n].q.size());
            for (std::size_t i = 0; i < bv[n].q.size(); ++i) {
                EXPECT_NEAR(bv[n].q[i], bc[n].q[i], 1e-4 * (1.0 + std::fabs(bc[n].q[i]))) << bv[n].text << i;
            }
        }
    }
}

// One model of layer-property flow with every list and areal boundary, one
// of block-centred flow whose cells dry and wet again, and one with the
// explicit cross terms of anisotropy.
TEST(VariableDensity, ZeroConcentrationIsTheConstantDensityRun) {
    for (const std::string name : {"vdfzero", "vdfwet"}) {
        SCOPED_TRACE(name);
        const fs::path dir = copy_case(name, name);
        expect_zero_is_constant(dir, "model", "const");
    }
    SCOPED_TRACE("anisotropy");
    const fs::path dir = copy_case("aniso", "vdfani");
    const std::string common =
        "BAS6 8 well.bas\nDIS 9 model.dis\nBCF6 10 iso.bcf\nOC 12 model.oc\n"
        "WEL 13 model.wel\nRCH 14 model.rch\nANI 15 a30.ani\n";
    vdf_write(dir / "plain.nam", "LIST 7 plain.lst\n" + common +
                                     "PCG 11 model.pcg\nDATA(BINARY) 30 plain.hds REPLACE\n"
                                     "DATA(BINARY) 31 plain.cbc REPLACE\n");
    // The residual criterion acts on mass rates: 1000 times the volumes'.
    vdf_write(dir / "mass.pcg", "200 50 1\n3.0E-6 1.0 1.0 2 1 0 1.0\n");
    vdf_write(dir / "vdf.nam", "LIST 7 vdf.lst\n" + common +
                                   "PCG 11 mass.pcg\nVDF 16 zero.vdf\nDATA(BINARY) 30 vdf.hds REPLACE\n"
                                   "DATA(BINARY) 31 vdf.cbc REPLACE\n");
    vdf_write(dir / "zero.vdf", "CONSTANT 0.0\n");
    expect_zero_is_constant(dir, "vdf", "plain");
}

// Input that variable-density flow cannot take stops before any step.
TEST(VariableDensity, RefusedInput) {
    {
        SCOPED_TRACE("with hydrogeologic units");
        const fs::path dir = copy_case("huf", "vdfhuf");
        vdf_write(dir / "cell.vdf", "CONSTANT 0.0\n");
        std::ofstream(dir / "cell.nam", std::ios::app) << "VDF          44  cell.vdf\n";
        const RunResult r = run_in(dir, "cell.nam");
        expect_refused(r, "cell.lst", {.status = 99, .listing = "VDF package is not supported for packages: ", .console = {}});
        const std::string lst = r.text("cell.lst");
        EXPECT_NE(lst.find("PWT,HUF2,LAK,FHB,RES,STR,IBS,ETS,DRT,UZF,SFR"), std::string::npos);
        EXPECT_NE(lst.find("MNW1,MNW2,SUB,SWT,SCR. Program terminated"), std::string::npos);
    }
    {
        // A density at or below 0 would divide the heads in the cell's water.
        SCOPED_TRACE("concentration giving no density");
        const fs::path dir = copy_case("vdfcolumn", "vdfconc");
        vdf_write(dir / "model.vdf", "CONSTANT 0.0\nCONSTANT 17.5\nCONSTANT -800.0\n");
        const RunResult r = run_in(dir, "model.nam");
        EXPECT_NE(r.status, 0);
        const std::string lst = r.text("model.lst");
        EXPECT_NE(lst.find("IN LAYER 3, ROW 1, COLUMN 1 OF model.vdf GIVES A FLUID DENSITY OF"), std::string::npos)
            << lst;
        EXPECT_EQ(lst.find("MASS BUDGET"), std::string::npos);
    }
    {
        SCOPED_TRACE("boundary water without density");
        const fs::path dir = copy_case("vdfsaline", "vdfghbden");
        vdf_write(dir / "model.ghb", "1 31 AUX GHBDEN\n1\n1 1 1 0.0 100.0 -3.0\n");
        const RunResult r = run_in(dir, "model.nam");
        EXPECT_NE(r.status, 0);
        const std::string lst = r.text("model.lst");
        EXPECT_NE(lst.find("ENTRY 1 (LAYER 1, ROW 1, COLUMN 1) OF model.ghb HAS GHBDEN"), std::string::npos) << lst;
        EXPECT_EQ(lst.find("MASS BUDGET"), std::string::npos);
    }
}

}  // namespace
