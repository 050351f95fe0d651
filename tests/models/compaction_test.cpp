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
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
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
        // Every step, the first included, releases its own increment: the
        // saturated beds expel the volume they lose, the whole compaction
        // over the cell of 100 m2.
        const std::string lst = r.text(base + ".lst");
        EXPECT_NEAR(cumulative_in(lst, "INTERBED STORAGE"), l.c[3] * 100.0, 2e-3);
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

// Every step releases the water of its own compaction: the increment
// c(n) - c(n-1) from c(0) = 0, over the cell of 100 m2, whatever ALPHA
// asks (a blend with the last step's increment would hand water to the
// wrong step and keep the last one's share for ever; the listing says so).
// The compactions are the isotache ones above (times 1, 10, 100 and 1000;
// the release does not move the held head): the run releases c(4) x 100 =
// 75.6076 m3, where the porosity factor 0.7 / 1.7 and a first step that
// released nothing gave 24.409.
TEST(Compaction, EveryStepReleasesItsOwnCompactionWhateverAlpha) {
    const double c[5] = {0.0, 0.163277, 0.329547, 0.541604, 0.756076};
    const double area = 100.0;
    const double delt[5] = {0.0, 1.0, 9.0, 90.0, 900.0};
    const struct {
        const char* alpha;
        const char* echo;  // as F10.4, or null: no note
    } alphas[] = {{"1.0", nullptr}, {"0.0", "    0.0000"}, {"0.5", "    0.5000"}};
    for (const auto& al : alphas) {
        SCOPED_TRACE(std::string("alpha ") + al.alpha);
        const fs::path dir = copy_case(kCase, "compaction_release");
        edit_file(dir, "isotache.scr", "42 1 1 1 0 0 1 0 1.0", std::string("42 1 1 1 0 0 1 0 ") + al.alpha);
        const RunResult r = run_in(dir, "isotache.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text("isotache.lst");
        const std::string note = " delays no release: every time step releases the water of its own compaction.";
        if (al.echo != nullptr) {
            EXPECT_TRUE(has_line(lst, std::string(" alpha = ") + al.echo + note)) << lst.substr(0, 3000);
        } else {
            EXPECT_EQ(lst.find(note), std::string::npos);
        }
        std::istringstream in(r.text("trace.dat"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_EQ(lines.size(), 5u);
        const auto tables = read_budget_tables(dir / "isotache.lst");
        ASSERT_EQ(tables.size(), 4u);
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            std::istringstream w(lines[static_cast<std::size_t>(n)]);
            int col = 0, row = 0, sys = 0;
            double t = 0, thk = 0, hold = 0, hnew = 0, ns = 0, os = 0, pcs = 0, sub = 0, dblq = 0, strg = 0;
            w >> col >> row >> sys >> t >> thk >> hold >> hnew >> ns >> os >> pcs >> sub >> dblq >> strg;
            const double want = c[n] - c[n - 1];
            EXPECT_NEAR(sub, c[n], 1e-4 * c[4]);
            EXPECT_NEAR(dblq, want, 1e-4 * c[4]);
            EXPECT_NEAR(strg, want * area, 1e-4 * c[4] * area);
            // The step's rate is its volume over its length.
            EXPECT_NEAR(tables[static_cast<std::size_t>(n - 1)].in.at("INTERBED STORAGE"), want * area / delt[n], 1e-4 * area);
        }
        EXPECT_NEAR(cumulative_in(lst, "INTERBED STORAGE"), c[4] * area, 2e-4 * c[4] * area);
    }
}

// The drawdown case: a cell of 10 by 10 m beside a constant head lowered
// from 30 to 25 m, over 5 m of isotache beds (a 0.01, b 0.1, no creep, void
// ratio 0.5) preconsolidated to 32, the effective stress going from 30 to
// 35: the strain 0.01 ln(32/30) + 0.1 ln(35/32) compacts 5 (1 - exp(-eps))
// = 0.047803 m, and the saturated beds expel all they lose, 4.7803 m3, not
// the porosity share 1.5934 m3 of it. Without the second period the first
// step, which released nothing, compacts nearly all of it.
TEST(Compaction, AHeadLoweredOnceReleasesTheWholeCompactionOverTheCell) {
    const double eps = 0.01 * std::log(32.0 / 30.0) + 0.1 * std::log(35.0 / 32.0);
    const double hand = 5.0 * (1.0 - std::exp(-eps));
    ASSERT_NEAR(hand, 0.047803, 1e-6);
    for (const char* base : {"drawdown", "drawdown2"}) {
        SCOPED_TRACE(base);
        const RunResult r = run_case(kCase, std::string(base) + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto sys = saved(r, std::string(base) + ".sav", "SYSTM COMPACTION");
        ASSERT_FALSE(sys.empty());
        EXPECT_NEAR(sys.back().at(2), hand, 2e-6);
        const std::string lst = r.text(std::string(base) + ".lst");
        EXPECT_NEAR(cumulative_in(lst, "INTERBED STORAGE"), hand * 100.0, 2e-4);
        const auto tables = read_budget_tables(r.dir / (std::string(base) + ".lst"));
        ASSERT_FALSE(tables.empty());
        // The step that lowers the head: nearly all of it at once.
        const BudgetTable& first = tables[std::string(base) == "drawdown" ? 0 : 1];
        EXPECT_GT(first.in.at("INTERBED STORAGE"), 0.95 * hand * 100.0);
    }
}

// Over the compaction cases, each step's water from the beds is each
// step's compaction over the cells, c(n) - c(n-1) (c(0) = 0, a steady step
// keeps 0) summed over the systems and times the cells' area: the
// budget's INTERBED STORAGE (in less out) over the step's length, and,
// where the step's cell-by-cell flows are saved, cell by cell. Every
// budget closes. The compaction by system is saved at every step (the
// stress case is made to save it).
TEST(Compaction, EachStepReleasesItsCompactionOverTheCellsAndTheBudgetCloses) {
    // The creep cases hold their head through a conductance of 1e6 m2/d,
    // whose flow the single-precision equation books to a few tenths of a
    // cubic metre a day whatever the beds do: their balance closes to 1
    // m3/d, the others' to 0.01 % of the largest flow of the run (late
    // steps move next to nothing).
    const struct {
        const char* kase;
        const char* nam;
        double area;              // of every cell
        std::vector<int> layers;  // of the systems
        bool held;
    } cases[] = {
        {"compaction", "isotache.nam", 100.0, {1}, true},      {"compaction", "bjerrum.nam", 100.0, {1}, true},
        {"compaction", "aged.nam", 100.0, {1}, true},          {"compaction", "layouts_scr.nam", 100.0, {2, 2, 3}, false},
        {"compaction", "stress_scr.nam", 100.0, {2}, false},   {"compaction", "drawdown.nam", 100.0, {1}, false},
        {"compaction", "drawdown2.nam", 100.0, {1}, false},    {"partition/swt", "scr.nam", 1.0e4, {1, 2}, false},
        {"partition/swt", "wt.nam", 1.0e4, {1, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const std::string base = std::string(c.nam).substr(0, std::string(c.nam).find('.'));
        const fs::path dir = copy_case(c.kase, std::string("compaction_each_") + base);
        if (base == "stress_scr") {
            edit_file(dir, "stress.scr", "0 0 0 0 0 0 0 0 0 0 0 0 0 41 0 0 0 41", "0 0 0 0 0 41 0 0 0 0 0 0 0 41 0 0 0 41");
            edit_file(dir, "stress.scr", "1 1 1 1 0 0 0 0 0 0", "1 1 1 1 0 0 0 0 0 1");
        }
        if (base == "scr") edit_file(dir, "scr.nam", "VUV          11  model.vuv", "PCG          11  wt.pcg");
        const RunResult r = run_in(dir, c.nam);
        ASSERT_EQ(r.status, 0) << r.console;
        std::vector<std::vector<HeadLayer>> steps;  // the systems' arrays of each saved step
        for (HeadLayer& l : read_heads(dir / (base + ".sav"))) {
            if (l.text != "SYSTM COMPACTION") continue;
            if (steps.empty() || steps.back()[0].kper != l.kper || steps.back()[0].kstp != l.kstp) steps.emplace_back();
            steps.back().push_back(std::move(l));
        }
        const auto tables = read_budget_tables(dir / (base + ".lst"));
        ASSERT_FALSE(steps.empty());
        ASSERT_EQ(tables.size(), steps.size());
        double largest = 0.0;
        for (const BudgetTable& b : tables) largest = std::max({largest, b.total_in, b.total_out});
        const fs::path cbcfile = dir / (base + ".cbc");
        const auto cbc = fs::exists(cbcfile) ? read_budget_file(cbcfile) : std::vector<BudgetTerm>{};
        const std::size_t ncell = steps[0][0].h.size();
        std::vector<double> before(c.layers.size() * ncell, 0.0);
        float t0 = 0.0f;
        double released = 0.0, cum0 = 0.0;
        int checked_cells = 0;
        for (std::size_t s = 0; s < steps.size(); ++s) {
            const std::vector<HeadLayer>& st = steps[s];
            SCOPED_TRACE(testing::Message() << "period " << st[0].kper << " step " << st[0].kstp);
            ASSERT_EQ(st.size(), c.layers.size());
            const BudgetTable& b = tables[s];
            ASSERT_EQ(b.kper, st[0].kper);
            ASSERT_EQ(b.kstp, st[0].kstp);
            const double delt = static_cast<double>(st[0].totim) - t0;
            t0 = st[0].totim;
            const BudgetTerm* q = find_term(cbc, "INTERBED STORAGE", st[0].kstp, st[0].kper);
            double volume = 0.0, scale = 0.0;
            std::vector<double> by_cell(ncell * 8, 0.0);  // per layer and cell
            for (std::size_t n = 0; n < st.size(); ++n) {
                for (std::size_t k = 0; k < ncell; ++k) {
                    const double now = st[n].h[k];
                    const double dv = (now - before[n * ncell + k]) * c.area;
                    volume += dv;
                    scale += std::fabs(now) * c.area;
                    by_cell[static_cast<std::size_t>(c.layers[n] - 1) * ncell + k] += dv;
                    before[n * ncell + k] = now;
                }
            }
            // The step's volume from the cumulative ones, which the table
            // prints with more digits than the rate over a long step.
            const double cum = b.cum_in.at("INTERBED STORAGE") - b.cum_out.at("INTERBED STORAGE");
            const double booked = cum - cum0;
            cum0 = cum;
            EXPECT_NEAR(booked, volume, 1e-5 * scale + 2e-4) << "released " << booked << " compacted " << volume;
            EXPECT_NEAR((b.in.at("INTERBED STORAGE") - b.out.at("INTERBED STORAGE")) * delt, booked,
                        1e-5 * std::fabs(booked) + 5e-5 * delt);
            released += volume;
            if (q != nullptr) {
                for (int lay = 1; lay <= q->nlay; ++lay) {
                    for (std::size_t k = 0; k < ncell; ++k) {
                        const double want = by_cell[static_cast<std::size_t>(lay - 1) * ncell + k];
                        const double got = static_cast<double>(q->q[static_cast<std::size_t>(lay - 1) * ncell + k]) * delt;
                        EXPECT_NEAR(got, want, 1e-5 * std::fabs(want) + 1e-5 * c.area) << "layer " << lay << " cell " << k;
                        ++checked_cells;
                    }
                }
            }
            EXPECT_LT(std::fabs(b.in_minus_out), c.held ? 1.0 : 1e-4 * largest + 2e-5);
        }
        EXPECT_NEAR(cum0, released, 1e-5 * std::fabs(released) + 1e-3) << "the run's water is its compaction";
        if (!cbc.empty()) {
            EXPECT_GT(checked_cells, 0);
        }
    }
}

// After a steady first period of one step the first transient step, global
// step 2, releases all it compacts over the cell, whatever ALPHA: the
// steady step kept a compaction of 0.
TEST(Compaction, TheFirstTransientStepAfterASteadyOneReleasesItsWholeCompaction) {
    const double per_metre = 100.0;
    for (const char* alpha : {"1.0", "0.5", "0.0"}) {
        SCOPED_TRACE(std::string("alpha ") + alpha);
        const fs::path dir = copy_case(kCase, "compaction_steady_release");
        edit_file(dir, "steady.scr", "42 1 1 0 0 0 1 1 1.0", std::string("42 1 1 0 0 0 1 1 ") + alpha);
        const RunResult r = run_in(dir, "steady_scr.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto sys = saved(r, "steady_scr.sav", "SYSTM COMPACTION");
        ASSERT_EQ(sys.size(), 2u);
        const double c2 = sys[1].at(1);
        ASSERT_GT(c2, 1e-3) << "the transient period compacts";
        EXPECT_NEAR(cumulative_in(r.text("steady_scr.lst"), "INTERBED STORAGE"), c2 * per_metre, 1e-4 * c2 * per_metre);
    }
}

// A copy of the case with one text of one file replaced.
fs::path edited_case(const std::string& tag, const std::string& file, const std::string& from, const std::string& to) {
    const fs::path dir = copy_case(kCase, tag);
    if (!file.empty()) {
        std::string text = read_file(dir / file);
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from << " not in " << file;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        std::ofstream(dir / file) << text;
    }
    return dir;
}

// The steady first period (head 57, steady boundary 51: effective stress 18
// at the bottom) decides the preconsolidation stress printed at period 2:
// offsets are added to the steady stress, a read value below it is raised
// to it, one above it is kept.
TEST(Compaction, PreconsolidationAfterASteadyFirstPeriod) {
    struct Variant {
        const char* tag;
        const char* nam;
        const char* file;
        const char* from;
        const char* to;
        const char* label;
        double pcs;
    };
    const char* const swt_line = "42 1 1 0 0 1 1";
    const char* const swt_read = "42 1 1 0 0 0 1";
    for (const Variant& v :
         {Variant{"swt_offsets", "steady.nam", "", "", "", "PRECONSOL STRESS IN LAYER   1", 23.0},
          Variant{"swt_read_15", "steady.nam", "steady.swt", "CONSTANT 5.0\n0 41", "CONSTANT 15.0\n0 41",
                  "PRECONSOL STRESS IN LAYER   1", 18.0},
          Variant{"swt_read_25", "steady.nam", "steady.swt", "CONSTANT 5.0\n0 41", "CONSTANT 25.0\n0 41",
                  "PRECONSOL STRESS IN LAYER   1", 25.0},
          Variant{"scr_offsets", "steady_scr.nam", "", "", "", "preconsol stress IN LAYER   1", 23.0}}) {
        SCOPED_TRACE(v.tag);
        fs::path dir = edited_case(std::string("compaction_pcs_") + v.tag, v.file, v.from, v.to);
        if (std::string(v.tag).rfind("swt_read", 0) == 0) {
            std::string swt = read_file(dir / "steady.swt");
            swt.replace(swt.find(swt_line), std::string(swt_line).size(), swt_read);
            std::ofstream(dir / "steady.swt") << swt;
        }
        const RunResult r = run_in(dir, v.nam);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string base = std::string(v.nam).substr(0, std::string(v.nam).find('.'));
        const std::string lst = r.text(base + ".lst");
        const auto at = lst.find("array after the initial steady-state stress period:");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(printed_after(lst.substr(at), v.label), v.pcs, 1e-3);
        // The saved stress of period 2 starts from the same value (it only
        // rises with the effective stress, which falls to 23 there).
        const auto pc = saved(r, base + ".sav", "PRECONSOL STRESS");
        ASSERT_EQ(pc.size(), 2u);
        EXPECT_NEAR(pc[1].at(1), std::max(v.pcs, 23.0), 1e-3);
    }
}

// Three systems in layers 2, 2 and 3 of a grid of 2 rows, 3 columns and 4
// layers, every array printed and saved on one unit: 44 record pairs (a
// 44-byte header and 6 values) in the order of the arrays, per-system
// records carrying the system number and printed under the system's layer.
TEST(Compaction, SavedAndPrintedArraysFollowTheirLayout) {
    const std::vector<std::pair<std::string, std::vector<int>>> order = {
        {"      SUBSIDENCE", {1}},          {"SYSTM COMPACTION", {1, 2, 3}},    {"LAYER COMPACTION", {2, 3}},
        {"  Z DISPLACEMENT", {1, 2, 3, 4}}, {"PRECONSOL STRESS", {1, 2, 3, 4}}, {"CHANGE IN PCSTRS", {1, 2, 3, 4}},
        {"GEOSTATIC STRESS", {1, 2, 3, 4}}, {"CHANGE IN G-STRS", {1, 2, 3, 4}}, {"EFFECTIVE STRESS", {1, 2, 3, 4}},
        {"CHANGE IN EFF-ST", {1, 2, 3, 4}}, {"      VOID RATIO", {1, 2, 3}},    {"       THICKNESS", {1, 2, 3}},
        {"CENTER ELEVATION", {1, 2, 3, 4}}};
    for (const char* p : {"layouts_swt", "layouts_scr"}) {
        SCOPED_TRACE(p);
        const RunResult r = run_case(kCase, std::string(p) + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const fs::path sav = r.dir / (std::string(p) + ".sav");
        EXPECT_EQ(fs::file_size(sav), 3696u);
        std::vector<HeadLayer> recs;
        Records raw(sav);
        while (raw.more()) {
            const std::string head = raw.next();
            const std::string values = raw.next();
            EXPECT_EQ(head.size(), 44u);
            EXPECT_EQ(values.size(), 24u);
        }
        recs = read_heads(sav);
        ASSERT_EQ(recs.size(), 44u);
        std::size_t n = 0;
        for (const auto& [label, fields] : order) {
            for (int f : fields) {
                EXPECT_EQ(recs[n].text, label) << "record " << n + 1;
                EXPECT_EQ(recs[n].ilay, f) << label;
                EXPECT_EQ(recs[n].ncol, 3);
                EXPECT_EQ(recs[n].nrow, 2);
                ++n;
            }
        }
        const HeadLayer& sub = recs[0];
        const HeadLayer* sys = &recs[1];
        const HeadLayer& lay2 = recs[4];
        const HeadLayer* z = &recs[6];
        for (int row = 1; row <= 2; ++row) {
            for (int col = 1; col <= 3; ++col) {
                const double s1 = sys[0].at(col, row), s2 = sys[1].at(col, row), s3 = sys[2].at(col, row);
                const double tol = 1e-6 * (std::fabs(s1) + std::fabs(s2) + std::fabs(s3));
                EXPECT_NE(s3, 0.0f);
                EXPECT_NEAR(sub.at(col, row), s1 + s2 + s3, tol);
                EXPECT_NEAR(lay2.at(col, row), s1 + s2, tol);
                EXPECT_EQ(z[0].at(col, row), sub.at(col, row));
                EXPECT_EQ(z[1].at(col, row), sub.at(col, row));
                EXPECT_EQ(z[2].at(col, row), sys[2].at(col, row));
                EXPECT_EQ(z[3].at(col, row), 0.0f);
                // Each system's thickness (1, 2, 3) under its own number.
                for (int k = 0; k < 3; ++k) EXPECT_EQ(recs[37 + static_cast<std::size_t>(k)].at(col, row), k + 1.0f);
            }
        }
        // Printed: the per-system arrays under their layers 2, 2 and 3.
        const std::string lst = r.text(std::string(p) + ".lst");
        EXPECT_TRUE(
            has_line(lst, "        SUBSIDENCE IN LAYER   1 AT END OF TIME STEP   1 IN STRESS PERIOD    1"));
        for (const char* label : {"  SYSTM COMPACTION", "        VOID RATIO", "         THICKNESS"}) {
            std::vector<std::string> shown;
            for (auto at = lst.find(std::string(label) + " IN LAYER"); at != std::string::npos;
                 at = lst.find(std::string(label) + " IN LAYER", at + 1)) {
                shown.push_back(lst.substr(at + std::strlen(label) + 9, 4));
            }
            EXPECT_EQ(shown, (std::vector<std::string>{"   2", "   2", "   3"})) << label;
        }
        EXPECT_EQ(count_of(lst, "LAYER COMPACTION IN LAYER"), 2u);
        EXPECT_EQ(count_of(lst, "Z DISPLACEMENT IN LAYER"), 4u);
    }
}

// The cell values of a raster file of the 4-byte form: after a header of
// 13 words, whose second and third are the columns and rows.
std::vector<float> compaction_raster_values(const fs::path& p) {
    const std::string b = read_file(p);
    if (b.size() < 52) return {};
    const auto n =
        static_cast<std::size_t>(item<std::int32_t>(b, 4)) * static_cast<std::size_t>(item<std::int32_t>(b, 8));
    if (b.size() < 52 + 4 * n) return {};
    std::vector<float> v(n);
    std::memcpy(v.data(), b.data() + 52, n * 4);
    return v;
}

// The arrays of the systems saved on a raster unit are named by system and
// placed in the system's layer: two systems in layer 2 keep rasters of their
// own; output control's layer list selects by layer.
TEST(Compaction, RastersOfSystemsAreNamedBySystem) {
    const fs::path dir = edited_case("compaction_rasters", "layouts_swt.nam",
                                     "DATA(BINARY) 41  layouts_swt.sav REPLACE",
                                     "DATA(BINARYVGF) 41  'isto sub lcp scp zd pc dpc gs dgs es des vr thk zc'\n"
                                     "MET          15  rasters.met");
    std::ofstream(dir / "rasters.met") << "COORD_XLL 1000.0\nCOORD_YLL 2000.0\nRESULTDIR results\n";
    std::ofstream(dir / "layouts.oc") << "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  SAVE BUDGET 41 2 3\n";
    const RunResult r = run_in(dir, "layouts_swt.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const fs::path thk = dir / "results" / "thk";
    for (int k = 1; k <= 3; ++k) {
        const fs::path f = thk / ("thk_sys" + std::to_string(k) + "_steady-state_l" + (k < 3 ? "2" : "3") + ".vgf");
        SCOPED_TRACE(f.string());
        const auto v = compaction_raster_values(f);
        ASSERT_EQ(v.size(), 6u);
        for (float x : v) EXPECT_EQ(x, static_cast<float>(k));
    }
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(thk)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u);
    // Layers 1 and 4 are not selected; the subsidence (layer 1) neither.
    EXPECT_TRUE(fs::exists(dir / "results" / "zd" / "zd_steady-state_l3.vgf"));
    EXPECT_FALSE(fs::exists(dir / "results" / "zd" / "zd_steady-state_l4.vgf"));
    EXPECT_FALSE(fs::exists(dir / "results" / "sub"));
}

// Format code -2 prints the subsidence of 20 columns in strips of 9: columns
// 1 to 9, 10 to 18 and 19 to 20, each under the array's header, after the
// package's one subsidence line.
TEST(Compaction, NegativeFormatCodePrintsInStrips) {
    const RunResult r = run_case(kCase, "strips.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("strips.lst");
    const std::string header = "        SUBSIDENCE IN LAYER   1 AT END OF TIME STEP   1 IN STRESS PERIOD    1";
    EXPECT_EQ(count_lines(lst, header), 3u);
    EXPECT_EQ(count_of(lst, "The following subsidence array is the sum"), 1u);
    std::vector<std::vector<int>> strips;
    std::istringstream in(lst.substr(lst.find(header)));
    std::vector<double> values;
    for (std::string line; std::getline(in, line);) {
        if (line == header) {
            std::string l;
            std::getline(in, l);  // dashes
            std::getline(in, l);  // blank
            std::getline(in, l);  // column numbers
            std::istringstream w(l);
            strips.emplace_back(std::istream_iterator<int>(w), std::istream_iterator<int>());
            std::getline(in, l);  // dots
            std::getline(in, l);  // row 1
            std::istringstream v(l);
            int row = 0;
            v >> row;
            EXPECT_EQ(row, 1);
            for (double x; v >> x;) values.push_back(x);
        }
    }
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(strips[0], (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(strips[1], (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(strips[2], (std::vector<int>{19, 20}));
    ASSERT_EQ(values.size(), 20u);
    // The well's column sinks most.
    EXPECT_EQ(std::max_element(values.begin(), values.end()) - values.begin(), 9);
}

// The compaction of the systems is saved when it alone is asked for, with
// no subsidence asked for beside it.
TEST(Compaction, SystemCompactionAloneIsSaved) {
    const std::string all = "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
    const std::string alone = "1 1 1 1 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    for (const char* p : {"swt", "scr"}) {
        SCOPED_TRACE(p);
        const std::string base = std::string("layouts_") + p;
        const fs::path dir = edited_case(std::string("compaction_alone_") + p, std::string("layouts.") + p, all, alone);
        const RunResult r = run_in(dir, base + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto recs = read_heads(dir / (base + ".sav"));
        ASSERT_EQ(recs.size(), 3u);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(recs[static_cast<std::size_t>(k - 1)].text, "SYSTM COMPACTION");
            EXPECT_EQ(recs[static_cast<std::size_t>(k - 1)].ilay, k);
            EXPECT_NE(recs[static_cast<std::size_t>(k - 1)].at(1, 1), 0.0f);
        }
    }
}

// Later output-control records override earlier ones only where they give
// a flag of 0 or more: a negative flag keeps what the record before set.
// The first record saves the subsidence and the compaction by system, the
// second keeps the one and clears the other.
TEST(Compaction, NegativeFlagsOfALaterRecordKeepTheEarlierRequest) {
    const std::string all = "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
    std::string first = "1 1 1 1", second = "1 1 1 1";
    for (int f = 1; f <= 26; ++f) {
        first += f == 2 || f == 6 ? " 1" : " 0";
        second += f == 6 ? " 0" : " -1";
    }
    for (const char* p : {"swt", "scr"}) {
        SCOPED_TRACE(p);
        const std::string base = std::string("layouts_") + p;
        const std::string input = std::string("layouts.") + p;
        const fs::path dir = copy_case(kCase, std::string("compaction_keep_") + p);
        edit_file(dir, input, "0 1 3 0 0", "0 2 3 0 0");
        edit_file(dir, input, all, first + "\n" + second);
        const RunResult r = run_in(dir, base + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto recs = read_heads(dir / (base + ".sav"));
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0].text, "      SUBSIDENCE");
        EXPECT_EQ(recs[0].ilay, 1);
        EXPECT_NE(recs[0].at(1, 1), 0.0f);
    }
}

// A void ratio below 0 is no soil: both packages refuse it while reading,
// naming the system and the cell.
TEST(Compaction, NegativeVoidRatioIsRefused) {
    struct Bad {
        const char* pkg;
        const char* message;
    };
    for (const Bad& b : {Bad{"swt", " STOPPING -- NEGATIVE VOID RATIO OF SUB-WT SYSTEM   1 AT (ROW,COL,LAY):"},
                         Bad{"scr", " stopping -- negative void ratio of sub-cr system   1 at (row,col,lay):"}}) {
        SCOPED_TRACE(b.pkg);
        const std::string base = std::string("layouts_") + b.pkg;
        const fs::path dir = edited_case(std::string("compaction_void_") + b.pkg, std::string("layouts.") + b.pkg,
                                         "CONSTANT 0.6", "CONSTANT -0.5");
        const RunResult r = run_in(dir, base + ".nam");
        expect_refused(r, base + ".lst", {99, std::string(b.message) + "    1    1    2", ""});
        EXPECT_NE((r.console + r.text(base + ".lst")).find("OF FILE layouts." + std::string(b.pkg)), std::string::npos);
    }
}

// Stresses the storage terms and the creep laws cannot take stop the run at
// the end of the step, naming cell, system, step and period: with no load
// the centre of the virgin column carries no effective stress (10 at the
// bottom less 10 of buoyant weight); the creep column held at 20 starts at
// an effective stress of 0.
TEST(Compaction, NonPositiveStressesStopNamingTheCell) {
    struct Bad {
        const char* tag;
        const char* nam;
        const char* file;
        const char* from;
        const char* to;
        const char* message;
    };
    for (const Bad& b :
         {Bad{"swt", "voids.nam", "voids.swt", "CONSTANT 49.0", "CONSTANT 0.0",
              " STOPPING -- EFFECTIVE STRESS AT THE CENTRE OF A SUB-WT CELL IS NOT POSITIVE AT (ROW,COL,LAY):    1    1"
              "    1, SYSTEM   1, TIME STEP   1, STRESS PERIOD   1"},
          Bad{"scr", "isotache.nam", "isotache.scr", "CONSTANT 40.0", "CONSTANT 0.0",
              " stopping -- a stress of the creep laws is not positive at (row,col,lay):    1    1    1, system   1, "
              "time step   1, stress period   1"}}) {
        SCOPED_TRACE(b.tag);
        const fs::path dir = edited_case(std::string("compaction_stress_") + b.tag, b.file, b.from, b.to);
        if (std::string(b.tag) == "scr") {
            std::string bas = read_file(dir / "column.bas");
            bas.replace(bas.find("CONSTANT 10.0"), 13, "CONSTANT 20.0");
            std::ofstream(dir / "column.bas") << bas;
        }
        const RunResult r = run_in(dir, b.nam);
        EXPECT_EQ(r.status, 99) << r.console;
        const std::string base = std::string(b.nam).substr(0, std::string(b.nam).find('.'));
        EXPECT_TRUE(has_line(r.text(base + ".lst"), b.message));
        EXPECT_EQ(r.text(base + ".lst").find("VOLUMETRIC BUDGET FOR ENTIRE MODEL"), std::string::npos);
    }
}

TEST(Compaction, UnknownCreepLawIsAnError) {
    const fs::path dir = copy_case(kCase, "compaction_method");
    std::string scr = read_file(dir / "isotache.scr");
    scr.replace(scr.find("42 1 1 1 0 0 1 0 1.0"), 20, "42 1 1 1 0 0 3 0 1.0");
    { std::ofstream(dir / "isotache.scr") << scr; }
    const RunResult r = run_in(dir, "isotache.nam");
    expect_refused(r, "isotache.lst", {1, " imethod=   3, method is not known -- stop.", ""});
}

// Creep under a water table (partition/swt, wt.nam): the release changes
// between late iterates by less than the single-precision right-hand side
// of the cells of large storage terms can show, or by what one unit of the
// last bit of the single-precision geostatic stress makes of it. The outer
// iterations still end at a closure of 1e-7 m, with the conjugate-gradient
// package and with the parallel Krylov solver on one process, at heads one
// single-precision unit apart.
TEST(Compaction, CreepUnderAWaterTableSettlesWithBothSolvers) {
    const fs::path dir = copy_case("partition/swt", "compaction_watertable");
    std::string nam = read_file(dir / "wt.nam");
    nam.replace(nam.find("PCG          11  wt.pcg"), 23, "VUV          11  wt.vuv");
    nam.replace(nam.find("LIST          7  wt.lst"), 23, "LIST          7  wv.lst");
    nam.replace(nam.find("wt.hds"), 6, "wv.hds");
    { std::ofstream(dir / "wv.nam") << nam; }
    const RunResult pcg = run_in(dir, "wt.nam");
    ASSERT_EQ(pcg.status, 0) << pcg.console;
    const RunResult vuv = run_in(dir, "wv.nam");
    ASSERT_EQ(vuv.status, 0) << vuv.console;
    // Every step ends converged within a handful of outer iterations.
    for (const char* lst : {"wt.lst", "wv.lst"}) {
        const std::string text = read_file(dir / lst);
        EXPECT_EQ(text.find("FAILED TO MEET SOLVER CONVERGENCE CRITERIA"), std::string::npos) << lst;
    }
    const std::vector<HeadLayer> a = read_heads(dir / "wt.hds");
    const std::vector<HeadLayer> b = read_heads(dir / "wv.hds");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), 12u);  // six saved steps of two layers
    double worst = 0.0;
    for (std::size_t r = 0; r < a.size(); ++r) {
        ASSERT_EQ(a[r].h.size(), b[r].h.size());
        for (std::size_t c = 0; c < a[r].h.size(); ++c) {
            worst = std::max(worst, std::fabs(static_cast<double>(a[r].h[c]) - b[r].h[c]));
        }
    }
    EXPECT_LE(worst, 2.0e-6);
}

}  // namespace
