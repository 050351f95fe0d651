// The layer-property flow package against the block-centred one and against
// closed forms. The same models given both ways (confined layers, a
// convertible layer on a flat base, a transient convertible layer whose
// heads fall through its top, a cell that dries and rewets) give equal heads
// and budgets, also with the conductivities given by parameters. Vertical flow through two layers and a confining bed follows
// the series resistance of the half layers and the bed, whether the vertical
// conductivity is given as a value or as a ratio to the horizontal one.
#include "model_case.hpp"

namespace {

using namespace modeltest;

void expect_same_heads(const fs::path& a, const fs::path& b) {
    const auto ha = read_heads(a);
    const auto hb = read_heads(b);
    ASSERT_EQ(ha.size(), hb.size());
    ASSERT_FALSE(ha.empty());
    for (std::size_t n = 0; n < ha.size(); ++n) {
        ASSERT_EQ(ha[n].h.size(), hb[n].h.size());
        EXPECT_EQ(ha[n].kstp, hb[n].kstp);
        EXPECT_EQ(ha[n].ilay, hb[n].ilay);
        for (std::size_t c = 0; c < ha[n].h.size(); ++c) {
            EXPECT_NEAR(ha[n].h[c], hb[n].h[c], 1e-4) << "record " << n << " cell " << c;
        }
    }
}

void expect_same_lpf_budgets(const fs::path& a, const fs::path& b) {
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
                EXPECT_NEAR(v, mb.at(name), 1e-3 * std::max(1.0, std::fabs(v))) << name;
            }
        }
        EXPECT_NEAR(ta[n].total_in, tb[n].total_in, 1e-3 * std::max(1.0, ta[n].total_in));
    }
}

TEST(LayerPropertyFlow, GivesTheHeadsAndBudgetsOfTheBlockCentredForm) {
    // The LPF form of "conf" once more with its conductivities given by
    // parameters; "thick" is a layer that THICKSTRT makes confined with the
    // thickness of its starting heads.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"conf", "conf"}, {"conf", "confpar"}, {"flat", "flat"}, {"trans", "trans"}, {"wet", "wet"},
        {"thick", "thick"}};
    for (const auto& [b, l] : pairs) {
        SCOPED_TRACE(l);
        const RunResult rb = run_case("lpf", b + "_bcf.nam");
        ASSERT_EQ(rb.status, 0) << rb.console;
        const RunResult rl = run_in(rb.dir, l + "_lpf.nam");
        ASSERT_EQ(rl.status, 0) << rl.console;
        expect_same_heads(rb.dir / (b + "_bcf.hds"), rl.dir / (l + "_lpf.hds"));
        expect_same_lpf_budgets(rb.dir / (b + "_bcf.lst"), rl.dir / (l + "_lpf.lst"));
        // The face flows of the cell-by-cell file agree too.
        const auto fb = read_budget_file(rb.dir / (b + "_bcf.cbc"));
        const auto fl = read_budget_file(rl.dir / (l + "_lpf.cbc"));
        ASSERT_EQ(fb.size(), fl.size());
        for (std::size_t n = 0; n < fb.size(); ++n) {
            EXPECT_EQ(fb[n].text, fl[n].text);
            for (std::size_t q = 0; q < fb[n].q.size(); ++q) {
                EXPECT_NEAR(fb[n].q[q], fl[n].q[q], 1e-3 * std::max(1.0f, std::fabs(fb[n].q[q]))) << fb[n].text;
            }
        }
    }
}

TEST(LayerPropertyFlow, TheCasesExerciseWhatTheyClaim) {
    // The transient layer is drawn below its top next to the well, so both
    // storage capacities take part.
    const RunResult rt = run_case("lpf", "trans_lpf.nam");
    ASSERT_EQ(rt.status, 0) << rt.console;
    const auto h = read_heads(rt.dir / "trans_lpf.hds");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_LT(h[0].at(5), 10.0f);
    EXPECT_GT(h[0].at(2), 10.0f);
    // The wettable cell dries in iteration 1 and wets in iteration 2.
    const RunResult rw = run_in(rt.dir, "wet_lpf.nam");
    ASSERT_EQ(rw.status, 0) << rw.console;
    const std::string lst = rw.text("wet_lpf.lst");
    EXPECT_NE(lst.find(" CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=   1   (ROW,COL)\n"
                       "    DRY(  1,  3)   \n"),
              std::string::npos)
        << lst;
    EXPECT_NE(lst.find(" CELL CONVERSIONS FOR ITER.=  2  LAYER=  1  STEP=  1  PERIOD=   1   (ROW,COL)\n"
                       "    WET(  1,  3)   \n"),
              std::string::npos);
}

// Cells whose transmissivity falls below MINKD take the conductivity that
// gives it over their thickness: with MINKD 80 both 10 m layers of "conf"
// (HK 5, T 50) flow as layers of HK 8.
TEST(LayerPropertyFlow, TheMinimumTransmissivityRaisesTheConductivityOverTheCellThickness) {
    const RunResult rm =
        run_edited("lpf", "minkd", "conf_lpf.nam", "conf.lpf", "40 -999.0 0\n", "40 -999.0 0 MINKD 80.0\n");
    ASSERT_EQ(rm.status, 0) << rm.console;
    const RunResult rk = run_edited("lpf", "hk8", "conf_lpf.nam", "conf.lpf",
                                    "CONSTANT 5.0\nCONSTANT 1.0\nCONSTANT 5.0\nCONSTANT 1.0",
                                    "CONSTANT 8.0\nCONSTANT 1.0\nCONSTANT 8.0\nCONSTANT 1.0");
    ASSERT_EQ(rk.status, 0) << rk.console;
    expect_same_heads(rm.dir / "conf_lpf.hds", rk.dir / "conf_lpf.hds");
    expect_same_lpf_budgets(rm.dir / "conf_lpf.lst", rk.dir / "conf_lpf.lst");
    // Every one of the 2 x 3 x 5 cells was raised.
    EXPECT_TRUE(has_line(rm.text("conf_lpf.lst"), " No. of corrections       30"));
}

// A vertical parameter is checked against each cluster layer's LAYVKA. A
// cluster on a layer the grid does not have (0, or one far past it) has no
// LAYVKA to check: it applies to no layer, and the definitions are refused
// as incomplete, not read past the layer table.
TEST(LayerPropertyFlow, VerticalParametersAreCheckedAgainstTheirLayers) {
    const struct {
        const char* tag;
        const char* from;
        const char* to;
        std::vector<std::string> listing;
    } cases[] = {
        {"farlayer", "V1 VK 1.0 2\n1 NONE ALL\n2 NONE ALL", "V1 VK 1.0 2\n1 NONE ALL\n2147483647 NONE ALL",
         {" PARAMETER DEFINITIONS INCOMPLETE -- STOP EXECUTION (UPARARRCK)"}},
        {"layer0", "V1 VK 1.0 2\n1 NONE ALL\n2 NONE ALL", "V1 VK 1.0 2\n1 NONE ALL\n0 NONE ALL",
         {" PARAMETER DEFINITIONS INCOMPLETE -- STOP EXECUTION (UPARARRCK)"}},
        {"vani", "V1 VK 1.0 2", "V1 VANI 1.0 2",
         {"LAYVKA entered for layer   1 is:   0; however, layer   1 is",
          "parameters of type VANI can apply only to layers for which",
          " LAYVKA is not specified as zero -- STOP EXECUTION (SGWF2LPF7CK)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult r = run_edited("lpf", c.tag, "confpar_lpf.nam", "confpar.lpf", c.from, c.to);
        EXPECT_EQ(r.status, 99) << r.console;
        const std::string lst = r.text("confpar_lpf.lst");
        for (const std::string& l : c.listing) EXPECT_NE(lst.find(l), std::string::npos) << "lacks: " << l;
        EXPECT_NE(r.console.find("OF FILE confpar.lpf"), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Solving:"), std::string::npos);
    }
}

TEST(LayerPropertyFlow, VerticalFlowThroughAConfiningBedIsTheSeriesOfItsResistances) {
    // Layer 1 (10 m, Kv 2) held at 10 m, a bed of 5 m with Kv 0.5, layer 2
    // (20 m, Kv 4) pumped at 100 m3/d over 100 m x 100 m:
    // dh = Q (b1/(2 K1) + bcb/Kcb + b2/(2 K2)) / A = 100 (2.5 + 10 + 2.5) / 1e4.
    const double dh = 100.0 * (10.0 / 4.0 + 5.0 / 0.5 + 20.0 / 8.0) / 1.0e4;
    for (const std::string nam : {"cbed_value.nam", "cbed_ratio.nam"}) {
        SCOPED_TRACE(nam);
        const RunResult r = run_case("lpf", nam);
        ASSERT_EQ(r.status, 0) << r.console;
        const auto h = read_heads(r.dir / "cbed.hds");
        ASSERT_EQ(h.size(), 2u);
        EXPECT_FLOAT_EQ(h[0].at(1), 10.0f);
        EXPECT_NEAR(h[1].at(1), 10.0 - dh, 1e-5);
        const auto tables = read_budget_tables(r.dir / "cbed.lst");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 100.0, 1e-3);
    }
}

}  // namespace
