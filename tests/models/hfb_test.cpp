// Horizontal-flow barriers across a 1-D strip of six cells held at 10 m and
// 4 m. Every face conducts C = 10 m2/d; a barrier between columns 3 and 4
// replaces that face by the conductance its type gives, so the strip carries
// Q = 6 / (4/C + 1/C') and the head jumps by Q/C' across the barrier: a
// hydraulic characteristic of 0.001 /d over 20 m and a width of 100 m gives
// C' = 10·2/(10+2) = 1.6667, a resistance of 100 d gives 2000/(200+100) =
// 6.6667, a resistance of -100 d the barrier alone, 2000/100 = 20, and a
// factor of 0.25 gives 2.5. On a convertible layer the barrier acts over the
// saturated thickness (the resistance over the full thickness) with the
// conductance of the heads the run ends with. A barrier defined as a
// parameter (0.002 times its factor 0.5) acts as the same characteristic.
#include "model_case.hpp"

namespace {

using namespace modeltest;

struct StripCase {
    std::string nam;
    double barrier;  // face conductance with the barrier
};

TEST(FlowBarriers, AddTheResistanceTheirTypeSays) {
    const std::vector<StripCase> cases = {
        {"hc", 10.0 * 2.0 / 12.0}, {"hc_bcf", 10.0 * 2.0 / 12.0}, {"resis", 2000.0 / 300.0},
        {"resneg", 20.0},          {"fact", 2.5},          {"param", 10.0 * 2.0 / 12.0},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("hfb", c.nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const double q = 6.0 / (4.0 / 10.0 + 1.0 / c.barrier);
        const auto tables = read_budget_tables(r.dir / (c.nam + ".lst"));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), q, 1e-4 * q);
        const auto h = read_heads(r.dir / (c.nam + ".hds"));
        ASSERT_EQ(h.size(), 1u);
        EXPECT_NEAR(h[0].at(3) - h[0].at(4), q / c.barrier, 1e-4);
        // The faces without a barrier keep C.
        EXPECT_NEAR(h[0].at(1) - h[0].at(2), q / 10.0, 1e-4);
        const auto cbc = read_budget_file(r.dir / (c.nam + ".cbc"));
        const BudgetTerm* right = find_term(cbc, "FLOW RIGHT FACE", 1, 1);
        ASSERT_NE(right, nullptr);
        EXPECT_NEAR(right->at(3), q, 1e-4 * q);
    }
}

TEST(FlowBarriers, TheListEchoAndTheScaleFactor) {
    const RunResult r = run_case("hfb", "fact.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("fact.lst");
    EXPECT_NE(lst.find(" LIST SCALING FACTOR=   10.000    \n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("     1    1    1    3    1    4 0.2500    \n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("\n      1 HFB BARRIERS\n"), std::string::npos);
    const RunResult q = run_in(r.dir, "resis.nam");
    ASSERT_EQ(q.status, 0);
    // NOPRINT: the barrier is applied but not listed.
    const std::string quiet = q.text("resis.lst");
    EXPECT_EQ(quiet.find("BARRIER  LAYER  IROW1"), std::string::npos);
    EXPECT_NE(quiet.find("\n      1 HFB BARRIERS\n"), std::string::npos);
}

TEST(FlowBarriers, OnAConvertibleLayerActOverTheSaturatedThickness) {
    for (const std::string nam : {"hcconv", "resconv"}) {
        SCOPED_TRACE(nam);
        const RunResult r = run_case("hfb", nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto h = read_heads(r.dir / (nam + ".hds"));
        ASSERT_EQ(h.size(), 1u);
        const double h3 = h[0].at(3), h4 = h[0].at(4);
        const double t3 = 0.5 * h3, t4 = 0.5 * h4;
        const double c = 2.0 * t3 * t4 / (t3 + t4);
        double cb = 0.0;
        if (nam == "hcconv") {
            const double tw = 0.01 * 0.5 * (h3 + h4) * 100.0;
            cb = c * tw / (tw + c);
        } else {
            cb = 2000.0 / (2000.0 / c + 100.0);
        }
        const auto cbc = read_budget_file(r.dir / (nam + ".cbc"));
        const BudgetTerm* right = find_term(cbc, "FLOW RIGHT FACE", 1, 1);
        ASSERT_NE(right, nullptr);
        EXPECT_NEAR(right->at(3), (h3 - h4) * cb, 1e-3 * right->at(3));
        // Without the barrier the face would carry more.
        EXPECT_LT(right->at(3), 0.9 * (h3 - h4) * c);
    }
}

TEST(FlowBarriers, ReadAgainEachPeriodWhenTransient) {
    // No barrier at first, the characteristic barrier in period 1, none in
    // period 2: the strip carries 6 and then, with its face given back, 12.
    const RunResult r = run_case("hfb", "tran.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = read_budget_tables(r.dir / "tran.lst");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 6.0, 1e-4);
    EXPECT_NEAR(tables[1].in.at("CONSTANT HEAD"), 12.0, 1e-4);
    EXPECT_NE(r.console.find(" NO REMAINING HFB IN THIS STRESS-PERIOD"), std::string::npos);
}

}  // namespace

namespace {

using namespace modeltest;

// The strip as one confined hydrogeologic unit of K 0.5 from 20 to 0 m (every
// face conducts 10 m2/d, as in the layer-property strip), with the barrier
// of characteristic 0.001 /d between columns 3 and 4 in barrier system
// `system`. An estimation of one evaluation whose HF parameter of system 1
// has the factor 2 scales the barriers of that system to 0.002 (face
// conductance 10·4/14) and leaves those of another system as read.
fs::path huf_strip(const std::string& tag, const std::string& barrier) {
    const fs::path dir = copy_case("hfb", tag);
    vesk_test::write_file(dir / "huf.nam",
                          "LIST          7  huf.lst\nBAS6          8  strip.bas\nDIS           9  strip.dis\n"
                          "MET          14  huf.met\nHUF2         10  conf.huf\nHFB6         11  huf.hfb\n"
                          "PCG          12  model.pcg\nOC           13  model.oc\n"
                          "DATA(BINARY) 30  huf.hds REPLACE\nDATA(BINARY) 40  huf.cbc REPLACE\n");
    vesk_test::write_file(dir / "huf.met", "COORD_XLL 0.0\nCOORD_YLL 0.0\nRESULTDIR results\n");
    vesk_test::write_file(dir / "conf.huf",
                          "40 -999.0 1 1 0 0\n0\n0\naquifer\nCONSTANT 20.0\nCONSTANT 20.0\nALL 1.0 1.0\n"
                          "HK HK 0.5 1\naquifer NONE ALL\n");
    vesk_test::write_file(dir / "huf.hfb", "0 0 1\n" + barrier + "\n");
    vesk_test::write_file(dir / "meas.vpf", "1\n4\nX\nY\nLAYER\nHEAD\n0 TXT\n350.0 50.0 1 7.0\n");
    vesk_test::write_file(dir / "huf.pst",
                          "# the barrier's characteristic by one factor\n6 1 1 1\n0.0 0.0 600.0 100.0 0\n100.0\n1\n"
                          "meas.vpf 1 1 2 3 4 0\n1\n-1 0.01 0.0 0 0 1.0 0.0 0 0.001 0.0 3 0.0\n"
                          "1 HF 1 1 2.0 1.1 0.0001 10.0 10.0 1 0\n1\nCONSTANT 1\n");
    return dir;
}

TEST(FlowBarriers, AnEstimatedFactorScalesTheBarriersOfItsSystemUnderHydrogeologicUnits) {
    const double scaled = 10.0 * 4.0 / 14.0, as_read = 10.0 * 2.0 / 12.0;
    const struct {
        const char* tag;
        const char* barrier;
        const char* args;
        double face;  // conductance of the face with the barrier
    } cases[] = {
        {"huf_written", "1 1 3 1 4 0.002 1", "huf.nam", scaled},
        {"huf_as_read", "1 1 3 1 4 0.001 1", "huf.nam", as_read},
        {"huf_estimated", "1 1 3 1 4 0.001 1", "huf.nam -vpest huf.pst", scaled},
        {"huf_other_system", "1 1 3 1 4 0.001 2", "huf.nam -vpest huf.pst", as_read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult r = run_in(huf_strip(c.tag, c.barrier), c.args);
        ASSERT_EQ(r.status, 0) << r.console;
        const double q = 6.0 / (4.0 / 10.0 + 1.0 / c.face);
        const auto h = read_heads(r.dir / "huf.hds");
        ASSERT_EQ(h.size(), 1u);
        EXPECT_NEAR(h[0].at(3) - h[0].at(4), q / c.face, 1e-4);
        EXPECT_NEAR(h[0].at(1) - h[0].at(2), q / 10.0, 1e-4);
        const auto cbc = read_budget_file(r.dir / "huf.cbc");
        const BudgetTerm* right = find_term(cbc, "FLOW RIGHT FACE", 1, 1);
        ASSERT_NE(right, nullptr);
        EXPECT_NEAR(right->at(3), q, 1e-4 * q);
        // The estimation's one evaluation says what it scaled.
        if (std::string(c.args).find("-vpest") != std::string::npos) {
            EXPECT_NE(r.console.find("HF,n_adjusted="), std::string::npos) << r.console;
            EXPECT_NE(r.console.find(",f=2.0000000,ils=1]"), std::string::npos) << r.console;
            EXPECT_NE(r.console.find("TOTAL Objective Function Value :"), std::string::npos) << r.console;
        }
    }
}

}  // namespace
