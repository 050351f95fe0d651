// Compaction from stresses: the SWT and creep (SCR) packages through
// veskflux, on one column of cells 10 by 10.
//
// Stresses: tops 100, 80 and 50, bottom 20, load 5, moist and saturated
// specific gravities 1.7 and 2.0, heads 90, 88 and 86 give centres 85, 65,
// 35, geostatic stresses 42, 102, 162 and effective stresses 32, 64, 96; the
// layer-2 system (Cr 0.03, Cc 0.3, e 0.7, centre stress 49) has the elastic
// and inelastic specific storages 0.4342942 Cr / ((1 + e) 49) = 1.56408e-4
// and 1.56408e-3.
//
// Virgin compaction: one layer 0 to -20, load 49, head 10 (effective 59,
// centre 49), b 10, Cc 0.3, e 0.7, preconsolidation 59, the head taken to
// 5.1 (centre ratio 1.1): b Cc / (1 + e) log10 1.1 = 0.0730459; the
// linearised step 0.4342942 Cc b dS / ((1 + e) S) over N equal periods
// gives 0.0766402 (N 1), 0.0733953 (10) and 0.0730807 (100).
//
// Creep, the same column with load 40: head 10 (stress 50, the
// preconsolidation stress), then 5 (55); compaction 10 (1 - exp(-eps)) at
// times 1, 10, 100 and 1000.
#include <cmath>
#include <fstream>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

const char* const kCase = "compaction";

std::vector<HeadLayer> saved(const RunResult& r, const std::string& file, const std::string& label) {
    std::vector<HeadLayer> out;
    for (HeadLayer& l : read_heads(r.dir / file)) {
        if (l.text == label) out.push_back(std::move(l));
    }
    return out;
}

// The value of row 1, column 1 of the first array printed after the line
// holding label (the row line of a one-column print: "1" and the value).
double printed_after(const std::string& listing, const std::string& label) {
    const auto at = listing.find(label);
    if (at == std::string::npos) return NAN;
    std::istringstream in(listing.substr(at));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string a, b;
        if (w >> a >> b && a == "1" && b.find_first_of(".E") != std::string::npos) return std::atof(b.c_str());
    }
    return NAN;
}

// Cumulative volume in of a budget entry in the last table of a listing.
double cumulative_in(const std::string& listing, const std::string& name) {
    double v = NAN;
    std::istringstream in(listing);
    bool out_section = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("VOLUMETRIC BUDGET FOR ENTIRE MODEL") != std::string::npos) out_section = false;
        if (line.find("OUT:") != std::string::npos) out_section = true;
        const auto p = line.find(name + " =");
        if (p == std::string::npos || p > 40 || out_section) continue;
        v = std::atof(line.c_str() + p + name.size() + 2);
    }
    return v;
}

TEST(Compaction, BothPackagesComputeOneStressProfile) {
    struct Pkg {
        const char* nam;
        const char* base;
        const char* sske;  // label of the printed equivalent storage, or null
    };
    for (const Pkg& p : {Pkg{"stress_swt.nam", "stress_swt", " EQUIVALENT Sske"}, Pkg{"stress_scr.nam", "stress_scr", nullptr}}) {
        SCOPED_TRACE(p.nam);
        const RunResult r = run_case(kCase, p.nam);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string sav = std::string(p.base) + ".sav";
        const auto gs = saved(r, sav, "GEOSTATIC STRESS");
        const auto es = saved(r, sav, "EFFECTIVE STRESS");
        const auto zc = saved(r, sav, "CENTER ELEVATION");
        ASSERT_EQ(gs.size(), 3u);
        ASSERT_EQ(es.size(), 3u);
        ASSERT_EQ(zc.size(), 3u);
        const double g[] = {42, 102, 162}, e[] = {32, 64, 96}, z[] = {85, 65, 35};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(gs[static_cast<std::size_t>(k)].ilay, k + 1);
            EXPECT_NEAR(gs[static_cast<std::size_t>(k)].at(1), g[k], 1e-3) << "layer " << k + 1;
            EXPECT_NEAR(es[static_cast<std::size_t>(k)].at(1), e[k], 1e-3) << "layer " << k + 1;
            EXPECT_NEAR(zc[static_cast<std::size_t>(k)].at(1), z[k], 1e-3) << "layer " << k + 1;
        }
        const std::string lst = r.text(std::string(p.base) + ".lst");
        if (p.sske != nullptr) {
            EXPECT_NEAR(printed_after(lst, " EQUIVALENT Sske"), 1.56408e-4, 1e-8);
            EXPECT_NEAR(printed_after(lst, " EQUIVALENT Sskv"), 1.56408e-3, 1e-7);
            EXPECT_NEAR(printed_after(lst, "EFFECTIVE STRESS IN LAYER   2"), 64.0, 1e-3);
        } else {
            EXPECT_NEAR(printed_after(lst, "effective stress IN LAYER   3"), 96.0, 1e-3);
            EXPECT_NEAR(printed_after(lst, "geostatic stress IN LAYER   1"), 42.0, 1e-3);
        }
    }
}

TEST(Compaction, NegativeEffectiveStressStops) {
    const RunResult r = run_case(kCase, "neg.nam");
    expect_refused(r, "neg.lst", {99, " NEGATIVE EFFECTIVE STRESS VALUE AT (ROW,COL,LAY):    1    1    3", ""});
    EXPECT_TRUE(has_line(r.text("neg.lst"), "   ABORTING..."));
}

TEST(Compaction, VirginCompactionApproachesTheLogarithmicLaw) {
    struct Run {
        const char* nam;
        int periods;
        double compaction;
    };
    const double exact = 0.0730459;
    for (const Run& c : {Run{"virgin1.nam", 1, 0.0766402}, Run{"virgin10.nam", 10, 0.0733953},
                         Run{"virgin100.nam", 100, 0.0730807}}) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case(kCase, c.nam);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string base = std::string(c.nam).substr(0, std::string(c.nam).find('.'));
        const auto sub = saved(r, base + ".sav", "      SUBSIDENCE");
        const auto sys = saved(r, base + ".sav", "SYSTM COMPACTION");
        ASSERT_EQ(sub.size(), static_cast<std::size_t>(c.periods));
        EXPECT_NEAR(sub.back().at(1), c.compaction, 2e-6);
        EXPECT_NEAR(sys.back().at(1), c.compaction, 2e-6);
        EXPECT_GT(sub.back().at(1), exact);
        // The water the beds gave up is their compaction over the cell.
        const std::string lst = r.text(base + ".lst");
        EXPECT_NEAR(cumulative_in(lst, "INTERBED STORAGE"), c.compaction * 100.0, 5e-4);
        // Stresses follow: 59 + 4.9 at the bottom; the change since the start.
        const auto es = saved(r, base + ".sav", "EFFECTIVE STRESS");
        const auto de = saved(r, base + ".sav", "CHANGE IN EFF-ST");
        EXPECT_NEAR(es.back().at(1), 63.9, 1e-3);
        EXPECT_NEAR(de.back().at(1), 4.9, 1e-3);
        const auto pc = saved(r, base + ".sav", "CHANGE IN PCSTRS");
        EXPECT_NEAR(pc.back().at(1), 4.9, 1e-3);
        // The cell-by-cell record is the release rate.
        const auto cbc = read_budget_file(r.dir / (base + ".cbc"));
        const BudgetTerm* t = find_term(cbc, "INTERBED STORAGE", 1, c.periods);
        ASSERT_NE(t, nullptr);
        EXPECT_GT(t->at(1), 0.0f);
    }
}

TEST(Compaction, VoidRatioAndThicknessFollowTheCompaction) {
    const RunResult r = run_case(kCase, "voids.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto e = saved(r, "voids.sav", "      VOID RATIO");
    const auto b = saved(r, "voids.sav", "       THICKNESS");
    ASSERT_EQ(e.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(e[0].at(1), 0.686971, 2e-6);
    EXPECT_NEAR(b[0].at(1), 9.92336, 2e-5);
}

TEST(Compaction, SteadyFirstPeriodSetsTheInitialStateAtPeriodTwo) {
    const RunResult r = run_case(kCase, "steady.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("steady.lst");
    EXPECT_TRUE(has_line(lst, " Calculated arrays for SUBWT will be printed after initial steady-state stress period."));
    EXPECT_NE(lst.find(" The following is a calculated (or recalculated) SUB-WT array after the initial steady-state "
                       "stress period:"),
              std::string::npos);
    // Offsets 5 on the steady stress 18, not on the starting 12.
    EXPECT_NEAR(printed_after(lst, "PRECONSOL STRESS IN LAYER   1"), 23.0, 1e-3);
    // Storages read, indices printed once, from the steady centre stress 8.
    EXPECT_EQ(count_of(lst, "   EQUIVALENT Cr"), 1u);
    EXPECT_NEAR(printed_after(lst, "   EQUIVALENT Cr"), 3.13152e-3, 1e-7);
    EXPECT_NEAR(printed_after(lst, "   EQUIVALENT Cc"), 3.13152e-2, 1e-6);
    // Period 2 at 46: stress 23, elastic, S b dS = 1e-4 10 5.
    const auto sub = saved(r, "steady.sav", "      SUBSIDENCE");
    const auto de = saved(r, "steady.sav", "CHANGE IN EFF-ST");
    const auto dp = saved(r, "steady.sav", "CHANGE IN PCSTRS");
    ASSERT_EQ(sub.size(), 2u);
    ASSERT_EQ(de.size(), 2u);
    EXPECT_NEAR(sub[0].at(1), 0.0, 1e-9);
    EXPECT_NEAR(sub[1].at(1), 0.005, 1e-6);
    // The changes of the steady period have no reference yet: 0.
    EXPECT_EQ(de[0].at(1), 0.0f);
    EXPECT_EQ(dp[0].at(1), 0.0f);
    EXPECT_NEAR(de[1].at(1), 5.0, 1e-3);
    EXPECT_NEAR(dp[1].at(1), 0.0, 1e-4);
}

TEST(Compaction, CreepLawsCompactAsWorkedByHand) {
    struct Law {
        const char* nam;
        double c[4];
    };
    for (const Law& l : {Law{"isotache.nam", {0.163277, 0.329547, 0.541604, 0.756076}},
                         Law{"bjerrum.nam", {0.102619, 0.175625, 0.269772, 0.366215}},
                         Law{"aged.nam", {0.0125864, 0.0847470, 0.263344, 0.478844}}}) {
        SCOPED_TRACE(l.nam);
        const RunResult r = run_case(kCase, l.nam);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string base = std::string(l.nam).substr(0, std::string(l.nam).find('.'));
        const auto sub = saved(r, base + ".sav", "      SUBSIDENCE");
        const auto sys = saved(r, base + ".sav", "SYSTM COMPACTION");
        ASSERT_EQ(sub.size(), 4u);
        ASSERT_EQ(sys.size(), 4u);
        for (int p = 0; p < 4; ++p) {
            EXPECT_NEAR(sub[static_cast<std::size_t>(p)].at(1), l.c[p], 2e-5 * (1 + l.c[p])) << "period " << p + 1;
            EXPECT_NEAR(sys[static_cast<std::size_t>(p)].at(1), l.c[p], 2e-5 * (1 + l.c[p])) << "period " << p + 1;
        }
        // Every increment is released once (ALPHA 1): the water in is the
        // final compaction times the porosity factor over the cell.
        const std::string lst = r.text(base + ".lst");
        EXPECT_NEAR(cumulative_in(lst, "INTERBED STORAGE"), l.c[3] * 100.0 * 0.7 / 1.7, 2e-3);
        // The trace: the header, a line per transient step.
        const std::string trace = r.text("trace.dat");
        std::istringstream in(trace);
        std::vector<std::string> lines;
        for (std::string s; std::getline(in, s);) lines.push_back(s);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0].size(), 146u);
        EXPECT_EQ(lines[0].substr(0, 16), " col  row system");
        for (int p = 1; p <= 4; ++p) {
            EXPECT_EQ(lines[static_cast<std::size_t>(p)].size(), 146u);
            std::istringstream w(lines[static_cast<std::size_t>(p)]);
            int col = 0, row = 0, sys = 0;
            double t = 0, thk = 0, hold = 0, hnew = 0, ns = 0, os = 0, pcs = 0, s = 0;
            w >> col >> row >> sys >> t >> thk >> hold >> hnew >> ns >> os >> pcs >> s;
            EXPECT_EQ(col, 1);
            EXPECT_EQ(sys, 1);
            EXPECT_NEAR(t, std::pow(10.0, p - 1), 1e-3 * std::pow(10.0, p - 1));
            EXPECT_NEAR(s, l.c[p - 1], 1e-4 * (1 + l.c[p - 1]));
        }
    }
}

TEST(Compaction, UnknownCreepLawIsAnError) {
    const fs::path dir = scratch("compaction_method");
    for (const auto& e : fs::directory_iterator(cases_dir() / kCase)) fs::copy(e.path(), dir / e.path().filename());
    std::string scr = read_file(dir / "isotache.scr");
    scr.replace(scr.find("42 1 1 1 0 0 1 0 1.0"), 20, "42 1 1 1 0 0 3 0 1.0");
    { std::ofstream(dir / "isotache.scr") << scr; }
    const RunResult r = run_in(dir, "isotache.nam");
    expect_refused(r, "isotache.lst", {1, " imethod=   3, method is not known -- stop.", ""});
}

}  // namespace
