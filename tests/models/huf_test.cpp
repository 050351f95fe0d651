// The hydrogeologic-unit flow package against closed forms and against the
// layer-property package: units that share a layer add their
// transmissivities, conductivity decays with depth as the mean of 10^(-l d),
// vertical flow crosses the units' resistances between layer centres, one
// unit per layer is the layer-property model, specific yield is taken unit
// by unit, and a turned anisotropy gives the rotated tensor's flows. Heads
// and flows per unit are read back from their files; every input error
// stops with its message and no step solved.
#include <fstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

void expect_closed(const fs::path& listing) {
    const auto tables = read_budget_tables(listing);
    ASSERT_FALSE(tables.empty()) << listing;
    for (const BudgetTable& t : tables) EXPECT_LT(std::fabs(t.discrepancy()), 0.001) << listing << " step " << t.kstp;
}

// Runs a case (in dir when given, else in a fresh copy); the budgets of the
// package's runs close.
RunResult run_ok(const std::string& nam, const fs::path& dir = {}) {
    RunResult r = dir.empty() ? run_case("huf", nam + ".nam") : run_in(dir, nam + ".nam");
    EXPECT_EQ(r.status, 0) << nam << "\n" << r.console;
    if (r.text(nam + ".nam").find("HUF2") != std::string::npos) expect_closed(r.dir / (nam + ".lst"));
    return r;
}

void expect_same_heads(const fs::path& a, const fs::path& b, double tol) {
    const auto ha = read_heads(a);
    const auto hb = read_heads(b);
    ASSERT_EQ(ha.size(), hb.size());
    ASSERT_FALSE(ha.empty());
    for (std::size_t n = 0; n < ha.size(); ++n) {
        ASSERT_EQ(ha[n].h.size(), hb[n].h.size());
        for (std::size_t c = 0; c < ha[n].h.size(); ++c) {
            EXPECT_NEAR(ha[n].h[c], hb[n].h[c], tol) << "record " << n << " cell " << c;
        }
    }
}

void expect_same_unit_budgets(const fs::path& a, const fs::path& b) {
    const auto ta = read_budget_tables(a);
    const auto tb = read_budget_tables(b);
    ASSERT_EQ(ta.size(), tb.size());
    ASSERT_FALSE(ta.empty());
    for (std::size_t n = 0; n < ta.size(); ++n) {
        for (const bool in : {true, false}) {
            const auto& ma = in ? ta[n].in : ta[n].out;
            const auto& mb = in ? tb[n].in : tb[n].out;
            ASSERT_EQ(ma.size(), mb.size());
            for (const auto& [name, v] : ma) {
                ASSERT_TRUE(mb.count(name)) << name;
                EXPECT_NEAR(v, mb.at(name), 1e-3 * std::max(1.0, std::fabs(v))) << name << " table " << n;
            }
        }
    }
}

TEST(HydrogeologicUnits, UnitsInOneLayerAddTheirTransmissivitiesAndShareItsFlow) {
    // Units of 5 m with K 10 and 1 in a 10 m layer: T = 55, heads fall by
    // 1 m per 100 m cell, so 55 m3/d cross every face: 50 in the upper unit
    // and 5 in the lower.
    const RunResult r = run_ok("twounits");
    const auto h = read_heads(r.dir / "twounits.hds");
    ASSERT_EQ(h.size(), 1u);
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[0].at(j), 11 - j, 1e-5) << j;
    const auto cbc = read_budget_file(r.dir / "twounits.cbc");
    const BudgetTerm* right = find_term(cbc, "FLOW RIGHT FACE", 1, 1);
    ASSERT_NE(right, nullptr);
    const auto units = read_budget_file(r.dir / "twounits.ufl");
    const BudgetTerm* uright = find_term(units, "FLOW RIGHT FACE", 1, 1);
    const BudgetTerm* uchd = find_term(units, "CONSTANT HEAD", 1, 1);
    ASSERT_NE(uright, nullptr);
    ASSERT_NE(uchd, nullptr);
    EXPECT_EQ(uright->nlay, 2) << "one plane per unit";
    for (int j = 1; j <= 10; ++j) {
        EXPECT_NEAR(right->at(j), 55.0, 1e-3) << j;
        EXPECT_NEAR(uright->at(j, 1, 1), 50.0, 1e-3) << j;
        EXPECT_NEAR(uright->at(j, 1, 2), 5.0, 1e-3) << j;
        EXPECT_NEAR(uright->at(j, 1, 1) + uright->at(j, 1, 2), right->at(j), 1e-3) << j;
    }
    EXPECT_NEAR(uchd->at(1, 1, 1), 50.0, 1e-3);
    EXPECT_NEAR(uchd->at(11, 1, 2), -5.0, 1e-3);
    const auto t = read_budget_tables(r.dir / "twounits.lst");
    EXPECT_NEAR(t[0].in.at("CONSTANT HEAD"), 55.0, 1e-3);
    // One layer: the units have no layer centres to interpolate between.
    const auto uh = read_heads(r.dir / "twounits.uhd");
    ASSERT_EQ(uh.size(), 2u);
    EXPECT_EQ(uh[1].ilay, 2);
    EXPECT_EQ(uh[0].text, "     HEAD IN HGU");
    EXPECT_FLOAT_EQ(uh[0].at(5), -999.0f);
}

TEST(HydrogeologicUnits, AUnitsFaceFlowIsItsOwnHarmonicConductanceBetweenCellsOfOtherWidths) {
    // The two units of "twounits" with thicknesses that change from column
    // to column and columns of different widths: each unit's flow through a
    // right face is 2 DELC T1 T2 / (T1 DELR2 + T2 DELR1) times the head
    // difference, with T = K times the unit's thickness in each cell.
    const fs::path dir = copy_case("huf", "widths");
    const double delr[] = {50, 150, 100, 200, 80, 120, 60, 140, 100, 90, 110};
    const double upper[] = {2, 3, 4, 5, 6, 7, 8, 6, 4, 3, 2};
    std::string w, up, lo;
    for (int j = 0; j < 11; ++j) {
        w += " " + std::to_string(static_cast<int>(delr[j]));
        up += " " + std::to_string(static_cast<int>(upper[j]));
        lo += " " + std::to_string(static_cast<int>(10 - upper[j]));
    }
    edit_file(dir, "row.dis", "0\nCONSTANT 100.0\n", "0\nINTERNAL 1.0 (FREE) 0\n" + w + "\n");
    edit_file(dir, "twounits.huf", "upper\nCONSTANT 10.0\nCONSTANT 5.0\nlower\nCONSTANT 5.0\nCONSTANT 5.0\n",
         "upper\nCONSTANT 10.0\nINTERNAL 1.0 (FREE) 0\n" + up + "\nlower\nINTERNAL 1.0 (FREE) 0\n" + lo +
             "\nINTERNAL 1.0 (FREE) 0\n" + lo + "\n");
    const RunResult r = run_ok("twounits", dir);
    const auto h = read_heads(r.dir / "twounits.hds");
    ASSERT_EQ(h.size(), 1u);
    const auto units = read_budget_file(r.dir / "twounits.ufl");
    const BudgetTerm* uright = find_term(units, "FLOW RIGHT FACE", 1, 1);
    ASSERT_NE(uright, nullptr);
    const double k[] = {10.0, 1.0};
    for (int u = 1; u <= 2; ++u) {
        for (int j = 1; j <= 10; ++j) {
            const auto thk = [&](int c) { return u == 1 ? upper[c - 1] : 10.0 - upper[c - 1]; };
            const double t1 = k[u - 1] * thk(j);
            const double t2 = k[u - 1] * thk(j + 1);
            const double c = 2.0 * 100.0 * t1 * t2 / (t1 * delr[j] + t2 * delr[j - 1]);
            const double q = c * (h[0].at(j) - h[0].at(j + 1));
            EXPECT_NEAR(uright->at(j, 1, u), q, 1e-4 * std::max(1.0, std::fabs(q))) << "unit " << u << " column " << j;
        }
    }
}

TEST(HydrogeologicUnits, ConductivityDecaysWithDepthAsTheMeanOfAPowerOfTen) {
    // K 10 over 0 to 10 m below the ground, l = 0.1 /m: the mean of
    // 10^(-l d) is (1 - 10^-1) / (0.1 ln 10 10) = 0.390865, not an e-fold.
    const RunResult r = run_ok("kdep");
    const auto t = read_budget_tables(r.dir / "kdep.lst");
    EXPECT_NEAR(t[0].in.at("CONSTANT HEAD"), 39.0865, 2e-4);
    const auto cbc = read_budget_file(r.dir / "kdep.cbc");
    const BudgetTerm* right = find_term(cbc, "FLOW RIGHT FACE", 1, 1);
    ASSERT_NE(right, nullptr);
    EXPECT_NEAR(right->at(4), 39.0865, 2e-4);
    const std::string lst = r.text("kdep.lst");
    EXPECT_TRUE(has_line(lst, " KDEP1 -- KDEP CAPABILITY"));
    EXPECT_TRUE(has_line(lst, " Transferring ground surface from TOP"));
}

TEST(HydrogeologicUnits, ParametersTakeZonesMultipliersAndTheParameterValueFile) {
    // The upper unit's K 10 from a zoned parameter with a multiplier of a
    // half in the west and another in the east; the lower unit's K 3 from
    // the parameter-value file: T = 50 + 15 everywhere.
    const RunResult r = run_ok("zoned");
    const auto t = read_budget_tables(r.dir / "zoned.lst");
    EXPECT_NEAR(t[0].in.at("CONSTANT HEAD"), 65.0, 1e-3);
    const auto h = read_heads(r.dir / "zoned.hds");
    ASSERT_EQ(h.size(), 1u);
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(h[0].at(j), 11 - j, 1e-5) << j;
    const std::string lst = r.text("zoned.lst");
    EXPECT_TRUE(has_line(lst, " This parameter value has been replaced by the value from the"));
    EXPECT_TRUE(has_line(lst, " Parameter Value file:   3.0000    "));
    EXPECT_TRUE(has_line(lst, "                UNIT:  1   MULTIPLIER:HALF   ZONE:HALF"));
    EXPECT_TRUE(has_line(lst, "                ZONE VALUES:    1"));
}

TEST(HydrogeologicUnits, VerticalFlowCrossesTheUnitsBetweenLayerCentres) {
    struct Case {
        std::string nam;
        double head;         // layer 2 under 1000 m3/d pumping
        double unit_top;     // head in the upper unit (NaN: not checked)
        double unit_bottom;  // head in the lower unit
    };
    // Units 20-12 (K 10) and 12-0 (K 1): resistance 3/10 + 7/1 = 7.3,
    // CONDV 1e4/7.3, q 0.1 m/d; unit heads h + q (z - z_centre) / Kv at the
    // unit middles 16 and 6. Units split at 10: resistance 5.5, the
    // layer-property model with VK 10 and 1.
    const std::vector<Case> cases = {{"column", 10.0 - 1000.0 * 7.3 / 1.0e4, 10.01, 9.37},
                                     {"column_even", 10.0 - 1000.0 * 5.5 / 1.0e4, NAN, NAN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_ok(c.nam);
        const auto h = read_heads(r.dir / (c.nam + ".hds"));
        ASSERT_EQ(h.size(), 2u);
        EXPECT_NEAR(h[1].at(1), c.head, 1e-4);
        if (std::isnan(c.unit_top)) continue;
        const auto uh = read_heads(r.dir / (c.nam + ".uhd"));
        ASSERT_EQ(uh.size(), 2u);
        EXPECT_NEAR(uh[0].at(1), c.unit_top, 1e-4);
        EXPECT_NEAR(uh[1].at(1), c.unit_bottom, 1e-4);
        // The whole vertical flow goes to the unit whose bottom lies between
        // the layer centres; the constant-head cell gives it the same water.
        const auto units = read_budget_file(r.dir / (c.nam + ".ufl"));
        const BudgetTerm* lower = find_term(units, "FLOW LOWER FACE", 1, 1);
        const BudgetTerm* chd = find_term(units, "CONSTANT HEAD", 1, 1);
        ASSERT_NE(lower, nullptr);
        ASSERT_NE(chd, nullptr);
        EXPECT_NEAR(lower->at(1, 1, 1), 1000.0, 1e-2);
        // The vertical conductance: 1e4 m2 over the summed resistance.
        EXPECT_NEAR(1000.0 / (10.0 - h[1].at(1)), 1.0e4 / 7.3, 0.05);
        EXPECT_NEAR(lower->at(1, 1, 2), 0.0, 1e-6);
        EXPECT_NEAR(chd->at(1, 1, 1), 1000.0, 1e-2);
        EXPECT_NEAR(chd->at(1, 1, 2), 0.0, 1e-6);
    }
    const RunResult rl = run_ok("column_lpf");
    const RunResult rh = run_in(rl.dir, "column_even.nam");
    expect_same_heads(rl.dir / "column_lpf.hds", rh.dir / "column_even.hds", 1e-5);
}

TEST(HydrogeologicUnits, OneUnitPerLayerIsTheLayerPropertyModel) {
    // Three confined layers with wells, specified heads and recharge; one
    // convertible layer whose heads fall through its top next to a well.
    for (const std::string m : {"three", "trans"}) {
        SCOPED_TRACE(m);
        const RunResult rl = run_ok(m + "_lpf");
        const RunResult rh = run_ok(m + "_huf", rl.dir);
        expect_same_heads(rl.dir / (m + "_lpf.hds"), rh.dir / (m + "_huf.hds"), 1e-5);
        expect_same_unit_budgets(rl.dir / (m + "_lpf.lst"), rh.dir / (m + "_huf.lst"));
        const auto fl = read_budget_file(rl.dir / (m + "_lpf.cbc"));
        const auto fh = read_budget_file(rh.dir / (m + "_huf.cbc"));
        ASSERT_EQ(fl.size(), fh.size());
        for (std::size_t n = 0; n < fl.size(); ++n) {
            EXPECT_EQ(fl[n].text, fh[n].text);
            for (std::size_t q = 0; q < fl[n].q.size(); ++q) {
                EXPECT_NEAR(fl[n].q[q], fh[n].q[q], 1e-3 * std::max(1.0f, std::fabs(fl[n].q[q]))) << fl[n].text;
            }
        }
    }
    // The transient case exercises both storages: the well cell ends below
    // its top, the cells near the specified head above it.
    const RunResult r = run_ok("trans_huf");
    const auto h = read_heads(r.dir / "trans_huf.hds");
    ASSERT_EQ(h.size(), 5u);
    EXPECT_LT(h[4].at(5), 10.0f);
    EXPECT_GT(h[4].at(2), 10.0f);
}

TEST(HydrogeologicUnits, SpecificYieldIsTakenUnitByUnit) {
    // The water table rises from 4.9 m through 5 m: 0.1 m in the unit of
    // SY 0.3 and 0.2 m in the one of SY 0.1 take the 500 m3 of one day's
    // recharge over 1e4 m2.
    const RunResult r = run_ok("cell");
    const auto h = read_heads(r.dir / "cell.hds");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_NEAR(h[0].at(1), 5.2, 1e-5);
    EXPECT_NEAR(h[0].at(2), 5.2, 1e-5);
    const auto t = read_budget_tables(r.dir / "cell.lst");
    EXPECT_NEAR(t[0].in.at("RECHARGE"), 500.0, 1e-3);
    EXPECT_NEAR(t[0].out.at("STORAGE"), 500.0, 1e-3);
}

TEST(HydrogeologicUnits, TurnedAnisotropyGivesTheRotatedTensorsFlows) {
    // K 10 over 10 m with HANI 0.1 turned by 45 degrees: Txx = Tyy = 55,
    // Txy = 45. Heads 10 - 0.01 x on the edges are reproduced inside, and a
    // gradient of -0.01 along the rows drives 55 m3/d across each right face
    // and 45 m3/d across each front face, toward the higher rows.
    const RunResult r = run_ok("lvda45");
    const auto h = read_heads(r.dir / "lvda45.hds");
    ASSERT_EQ(h.size(), 1u);
    for (int i = 2; i <= 4; ++i) {
        for (int j = 2; j <= 4; ++j) EXPECT_NEAR(h[0].at(j, i), 10.0 - (j - 0.5), 1e-5) << i << "," << j;
    }
    const auto cbc = read_budget_file(r.dir / "lvda45.cbc");
    const BudgetTerm* right = find_term(cbc, "FLOW RIGHT FACE", 1, 1);
    const BudgetTerm* front = find_term(cbc, "FLOW FRONT FACE", 1, 1);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(front, nullptr);
    for (int i = 2; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) EXPECT_NEAR(right->at(j, i), 55.0, 1e-3) << i << "," << j;
    }
    for (int i = 1; i <= 4; ++i) {
        for (int j = 2; j <= 4; ++j) EXPECT_NEAR(front->at(j, i), 45.0, 1e-3) << i << "," << j;
    }
    // Around a well: an isotropic unit turned by 30 degrees is the
    // layer-property model, a direction of 0 the run without directions.
    const std::vector<std::pair<std::string, std::string>> same = {{"lpf_iso", "lvda30_iso"}, {"nolvda", "lvda0"}};
    for (const auto& [a, b] : same) {
        SCOPED_TRACE(b);
        const RunResult ra = run_ok(a, r.dir);
        const RunResult rb = run_ok(b, r.dir);
        expect_same_heads(r.dir / (a + ".hds"), r.dir / (b + ".hds"), 1e-5);
        expect_same_unit_budgets(r.dir / (a + ".lst"), r.dir / (b + ".lst"));
        const auto fa = read_budget_file(r.dir / (a + ".cbc"));
        const auto fb = read_budget_file(r.dir / (b + ".cbc"));
        ASSERT_EQ(fa.size(), fb.size());
        for (std::size_t n = 0; n < fa.size(); ++n) {
            for (std::size_t q = 0; q < fa[n].q.size(); ++q) {
                EXPECT_NEAR(fa[n].q[q], fb[n].q[q], 1e-3 * std::max(1.0f, std::fabs(fa[n].q[q]))) << fa[n].text;
            }
        }
    }
}

TEST(HydrogeologicUnits, TheListingInterpretsTheInputAndNamesEliminatedCells) {
    // Both units thin out to nothing in column 6: no unit gives that cell a
    // conductivity, so it is taken out and the flow stops there.
    const fs::path dir = copy_case("huf", "huf_listing");
    std::string text = read_file(dir / "twounits.huf");
    const std::string gap = "INTERNAL 1.0 (FREE) 0\n5 5 5 5 5 0 5 5 5 5 5\n";
    for (const std::string unit : {"upper\nCONSTANT 10.0\n", "lower\nCONSTANT 5.0\n"}) {
        const auto at = text.find(unit);
        ASSERT_NE(at, std::string::npos);
        text.replace(at + unit.size(), std::string("CONSTANT 5.0\n").size(), gap);
    }
    std::ofstream(dir / "twounits.huf", std::ios::binary) << text;
    const RunResult r = run_in(dir, "twounits.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("twounits.lst");
    for (const std::string line :
         {" HUF2 -- HYDROGEOLOGIC-UNIT FLOW PACKAGE, VERSION 7, 15/01/2025", " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT 40",
          " Hydrogeologic-Unit Flow Package Active with   2 units and   2 parameters",
          " HEADS IN HYDROGEOLOGIC UNITS WILL BE SAVED ON UNIT 50", " FLOWS IN HYDROGEOLOGIC UNITS WILL BE SAVED ON UNIT 60",
          "    1         0      CONFINED         0  NON-WETTABLE", " upper       1.000000        VERTICAL K",
          "UNIT LOWER     CORRESPONDS TO UNIT NO.     2", "   UNIT       HK   HANI   VK    SS    SY",
          "upper          1     0     0     0     0", "   HYD. COND. ALONG ROWS FOR UNIT lower     ",
          " NODE (LAYER,ROW,COL)   1   1   6 ELIMINATED BECAUSE ALL HYDRAULIC CONDUCTIVITIES TO NODE ARE 0",
          " Nodes are often elminated for the following reasons:"}) {
        EXPECT_TRUE(has_line(lst, line)) << "the listing lacks \"" << line << "\"";
    }
    const auto h = read_heads(dir / "twounits.hds");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_NEAR(h[0].at(3), 10.0, 1e-5);
    EXPECT_NEAR(h[0].at(9), 0.0, 1e-5);
    EXPECT_FLOAT_EQ(h[0].at(6), -999.0f);
}

TEST(HydrogeologicUnits, CompactUnitFlowsAreReadLikeOtherCompactRecords) {
    // Compact records carry minus the count of planes and double values,
    // the constant-head term included.
    const fs::path dir = copy_case("huf", "huf_compact");
    std::ofstream(dir / "model.oc") << "HEAD SAVE UNIT 30\nCOMPACT BUDGET\nPERIOD 1 STEP 1\n  SAVE HEAD\n  SAVE BUDGET\n";
    const RunResult r = run_in(dir, "twounits.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    Records recs(dir / "twounits.ufl");
    std::vector<std::string> labels;
    while (recs.more()) {
        const std::string head = recs.next();
        ASSERT_EQ(head.size(), 36u);
        labels.push_back(head.substr(8, 16));
        EXPECT_EQ(item<std::int32_t>(head, 32), -2) << labels.back();
        const std::string h2 = recs.next();
        EXPECT_EQ(item<std::int32_t>(h2, 0), 1);
        const std::string values = recs.next();
        ASSERT_EQ(values.size(), 11u * 2u * 8u) << labels.back();
        if (labels.back() == "FLOW RIGHT FACE ") {
            EXPECT_NEAR(item<double>(values, 0), 50.0, 1e-3);
            EXPECT_NEAR(item<double>(values, 11 * 8), 5.0, 1e-3);
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"   CONSTANT HEAD", "FLOW RIGHT FACE ", "FLOW FRONT FACE "}));
}

TEST(HydrogeologicUnits, InputErrorsStopWithTheirMessage) {
    struct Bad {
        std::string nam;   // model run
        std::string file;  // input changed
        std::vector<std::pair<std::string, std::string>> edits;  // text replaced, by what
        std::string message;
    };
    // Two more parameters on line 1 of twounits.huf.
    const std::pair<std::string, std::string> two_more = {"40 -999.0 2 2 50 60", "40 -999.0 2 4 50 60"};
    const std::vector<Bad> cases = {
        {"twounits", "twounits.huf", {{"ALL 1.0 0.0", "nowhere 1.0 0.0"}},
         "UNIT NOWHERE   NOT FOUND (STOP EXECUTION(GWF2HUF7RPGD))"},
        {"twounits", "twounits.huf", {{"ALL 1.0 0.0", "upper 1.0 0.0\nupper 2.0 0.0"}},
         "NO UNIT-FLAG LINE FOR HYDROGEOLOGIC UNIT lower"},
        {"twounits", "twounits.huf", {{"0\n0\nupper", "0\n1\nupper"}}, " LAYWT is not 0 and LTHUF is 0 for layer:"},
        {"twounits", "twounits.huf", {{"HK_L HK 1.0 1", "HK_L KX 1.0 1"}}, " Invalid parameter type for HUF Package"},
        {"twounits", "twounits.huf", {{"HK_L HK 1.0 1", "HK_U HK 1.0 1"}}, " Duplicate parameter name"},
        {"twounits", "twounits.huf", {{"lower NONE ALL", "nowhere NONE ALL"}},
         "ERROR IN A CLUSTER OF PARAMETER HK_L: UNIT NOWHERE IS NOT A HYDROGEOLOGIC UNIT"},
        {"twounits", "twounits.huf", {{"HK_L HK 1.0 1", "HK_L HK 1.0 -1"}}, "NEGATIVE NUMBER OF CLUSTERS (-1)"},
        {"twounits", "twounits.huf", {{"lower NONE ALL", "lower MULT1 ALL"}}, " Multiplier array has not been defined"},
        {"twounits", "twounits.huf", {{"CONSTANT 5.0\nCONSTANT 5.0\nALL", "CONSTANT 5.0\nCONSTANT -5.0\nALL"}},
         "NEGATIVE THICKNESS OF HYDROGEOLOGIC UNIT lower AT ROW    1, COLUMN    1"},
        {"twounits", "twounits.huf", {{"PRINT ALL 1 HK", "PRINT nowhere 1 HK"}},
         "UNIT NOWHERE   NOT FOUND (STOP EXECUTION)"},
        {"twounits", "twounits.huf",
         {two_more, {"lower NONE ALL", "lower NONE ALL\nVA VANI 1.0 1\nlower NONE ALL\nVB VANI 2.0 1\nlower NONE ALL"}},
         "Additive VANI parameters not allowed! STOP EXECUTION(UHUF7POP)"},
        {"twounits", "twounits.huf",
         {{"40 -999.0 2 2 50 60", "40 -999.0 2 3 50 60"},
          {"lower NONE ALL\nPRINT", "lower NONE ALL\nS SS 1e-5 1\nlower NONE ALL\nPRINT"}},
         "Simulation is steady state and storage parameters are defined in the HUF Package (STOP GWF2HUF7RPGD)"},
        {"cell", "cell.huf",
         {{"40 -999.0 2 5 0 0", "40 -999.0 2 4 0 0"}, {"SS SS 0.00001 2\nupper NONE ALL\nlower NONE ALL\n", ""}},
         "Simulation is transient and has convertible layers and only one storage parameter is defined in the HUF "
         "Package (STOP GWF2HUF7RPGD)"},
        {"cell", "cell.huf",
         {{"40 -999.0 2 5 0 0", "40 -999.0 2 2 0 0"}, {"SY_U SY 0.1 1\nupper NONE ALL\nSY_L SY 0.3 1\nlower NONE ALL\n", ""},
          {"SS SS 0.00001 2\nupper NONE ALL\nlower NONE ALL\n", ""}},
         "Simulation is transient and no storage parameters are defined in the HUF Package (STOP GWF2HUF7RPGD)"},
        {"kdep", "kdep.kdep", {{"LAMBDA KDEP", "LAMBDA HK"}}, " Invalid parameter type for KDEP capability"},
        {"lvda45", "a45.lvda", {{"ANGLE LVDA", "ANGLE KDEP"}}, " Invalid parameter type for LVDA capability"},
        {"lvda45", "a45.lvda", {{"1 NONE ALL", "2 NONE ALL"}},
         "ERROR IN A CLUSTER OF PARAMETER ANGLE: LAYER 2 IS NOT A LAYER OF THE MODEL (1 TO 1)"},
        {"three_huf", "three_huf.nam", {{"WEL          11  three.wel", "WEL          11  three.wel\nLPF          16  three.lpf"}},
         "HUF2 CANNOT BE USED TOGETHER WITH BCF6 OR LPF"},
        // Refused before any package reads its file.
        {"three_mnw2_huf", "three_mnw2_huf.nam", {{"MNW2         20", "LVDA         17  a0.lvda\nMNW2         20"}},
         " ERROR, multi-node wells (MNW2) cannot take their cells' transmissivities from HUF2 with variable-direction "
         "anisotropy (LVDA)"},
        {"three_mnw1_huf", "three_mnw1_huf.nam", {{"HUF2         10", "LVDA         17  a0.lvda\nHUF2         10"}},
         " ERROR, multi-node wells (MNW1) cannot take their cells' transmissivities from HUF2 with variable-direction "
         "anisotropy (LVDA)"},
        {"column", "column.dis",
         {{"0 0\n", "1 0\n"}, {"CONSTANT 10.0\nCONSTANT 0.0\n", "CONSTANT 10.0\nCONSTANT 5.0\nCONSTANT 0.0\n"}},
         "HUF2 DOES NOT SUPPORT QUASI-3D CONFINING BEDS"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.message);
        const fs::path dir = copy_case("huf", "huf_bad");
        std::string text = read_file(dir / b.file);
        for (const auto& [from, to] : b.edits) {
            const auto at = text.find(from);
            ASSERT_NE(at, std::string::npos) << b.file << " lacks " << from;
            text.replace(at, from.size(), to);
        }
        std::ofstream(dir / b.file, std::ios::binary) << text;
        const RunResult r = run_in(dir, b.nam + ".nam");
        expect_refused(r, b.nam + ".lst", {99, b.message, ""});
    }
}

}  // namespace
