// Observations and hydrographs of a transient model (3 rows, 6 columns of
// 100 m, constant heads of 10 m in the western column, a drain, a river reach
// and two general heads in the east; two periods of 10 days in steps of 5).
// The simulated equivalents are recomputed here from the saved heads and the
// cell-by-cell budget terms: head observations by their interpolation in
// space and time, flow observations as the budget terms of their cells at
// the ends of the steps around the observation time, hydrographs as the
// heads of their cells after every step.
#include <fstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

struct Saved {
    double sim = 0, obs = 0;
    std::string name;
};

std::vector<std::string> lines_of(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::vector<Saved> read_saved(const fs::path& p, bool header) {
    std::vector<Saved> out;
    std::vector<std::string> lines = lines_of(p);
    std::size_t first = 0;
    if (header) {
        EXPECT_FALSE(lines.empty());
        if (lines.empty()) return out;
        EXPECT_EQ(lines[0], "\"SIMULATED EQUIVALENT\"   \"OBSERVED VALUE\"    \"OBSERVATION NAME\"");
        first = 1;
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // 1 blank, 19 and 20 columns of numbers, 2 blanks, 12 of name.
        EXPECT_EQ(l.size(), 1u + 19u + 20u + 2u + 12u) << "'" << l << "'";
        EXPECT_EQ(l[16], 'E') << l;
        Saved s;
        s.sim = std::atof(l.substr(1, 19).c_str());
        s.obs = std::atof(l.substr(20, 20).c_str());
        s.name = trim(l.substr(42));
        out.push_back(s);
    }
    return out;
}

const HeadLayer& heads_at(const std::vector<HeadLayer>& h, int kstp, int kper) {
    for (const HeadLayer& l : h) {
        if (l.kstp == kstp && l.kper == kper) return l;
    }
    ADD_FAILURE() << "no heads of step " << kstp << " period " << kper;
    return h.front();
}

double term_at(const std::vector<BudgetTerm>& terms, const std::string& text, int kstp, int kper,
               const std::vector<std::pair<int, int>>& cells) {
    const BudgetTerm* t = find_term(terms, text, kstp, kper);
    EXPECT_NE(t, nullptr) << text << " " << kstp << " " << kper;
    if (t == nullptr) return 0.0;
    double s = 0.0;
    for (auto [c, r] : cells) s += t->at(c, r);
    return s;
}

void expect_rel(double got, double want, const std::string& what) {
    EXPECT_NEAR(got, want, 2e-6 * std::max(1.0, std::fabs(want))) << what;
}

// The case runs once, in the first test that asks for it.
class Observe : public ::testing::Test {
protected:
    void SetUp() override {
        static const RunResult run = run_case("observe");
        run_ = &run;
    }
    const RunResult* run_ = nullptr;
};

TEST_F(Observe, HeadObservationsInterpolateInSpaceAndTime) {
    ASSERT_EQ(run_->status, 0) << run_->console;
    const auto h = read_heads(run_->dir / "model.hds");
    ASSERT_EQ(h.size(), 4u);
    const auto saved = read_saved(run_->dir / "hob.sav", true);
    ASSERT_EQ(saved.size(), 5u);

    // h1: offsets 0.25 (towards row 3) and 0.5 (towards column 4) of square
    // cells give weights 3/8, 3/8, 1/8, 1/8; the time lies halfway through
    // step 2.
    auto w1 = [&](const HeadLayer& l) {
        return 0.375 * l.at(3, 2) + 0.375 * l.at(4, 2) + 0.125 * l.at(3, 3) + 0.125 * l.at(4, 3);
    };
    const double a = w1(heads_at(h, 1, 1));
    const double b = w1(heads_at(h, 2, 1));
    const struct {
        const char* name;
        double sim, obs;
    } want[] = {
        {"h1", a + 0.5 * (b - a), 9.0},
        // At the start of period 2: the heads at the end of period 1.
        {"h2", heads_at(h, 2, 1).at(4, 2), 8.0},
        // Row 1 has no row to the north: the row offset is dropped, the
        // column offset 0.2 gives 0.8 and 0.2.
        {"h3", 0.8 * heads_at(h, 1, 1).at(5, 1) + 0.2 * heads_at(h, 1, 1).at(6, 1), 7.0},
        {"hs1", heads_at(h, 1, 1).at(2, 2), 9.5},
        // A change in head against the series' first time.
        {"hs2", heads_at(h, 1, 2).at(2, 2) - heads_at(h, 1, 1).at(2, 2), -0.5},
    };
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].name, want[i].name);
        expect_rel(saved[i].sim, want[i].sim, want[i].name);
        EXPECT_DOUBLE_EQ(saved[i].obs, want[i].obs) << want[i].name;
    }

    const std::string lst = run_->text("model.lst");
    EXPECT_NE(lst.find("\n HEAD AND DRAWDOWN OBSERVATIONS\n OBSERVATION       OBSERVED           SIMULATED\n"
                       "   NAME              VALUE              VALUE             DIFFERENCE\n " +
                       std::string(68, '-') + "\n h1              9.0000000000 "),
              std::string::npos)
        << lst;
    EXPECT_NE(lst.find("     3  h3              1    1    5   0.000   0.200        0\n"), std::string::npos);
    EXPECT_NE(lst.find("     5  hs2             1    2    2   0.000   0.000        4\n"), std::string::npos);
    EXPECT_NE(lst.find(" SUM OF SQUARED DIFFERENCE:"), std::string::npos);
}

TEST_F(Observe, FlowObservationsEqualTheBudgetTermsOfTheirCells) {
    ASSERT_EQ(run_->status, 0) << run_->console;
    const auto terms = read_budget_file(run_->dir / "model.cbc");
    const struct {
        const char* file;
        const char* name;
        double sim;
    } want[] = {
        // At the end of period 1: only the step that ends there counts.
        {"drob.sav", "d1", term_at(terms, "DRAINS", 2, 1, {{5, 2}})},
        // Halfway through the first step of period 2.
        {"drob.sav", "d2",
         0.5 * term_at(terms, "DRAINS", 2, 1, {{5, 2}}) + 0.5 * term_at(terms, "DRAINS", 1, 2, {{5, 2}})},
        // A factor of 2.
        {"rvob.sav", "r1", 2.0 * term_at(terms, "RIVER LEAKAGE", 2, 2, {{6, 2}})},
        // Inside the first step: moved to its end; a negative cell count
        // makes the factors (3 in the file) 1.
        {"gbob.sav", "g1", term_at(terms, "HEAD DEP BOUNDS", 1, 1, {{6, 1}, {6, 3}})},
        // A factor of 0 counts as 1.
        {"chob.sav", "c1", term_at(terms, "CONSTANT HEAD", 1, 2, {{1, 1}, {1, 2}, {1, 3}})},
    };
    std::map<std::string, std::vector<Saved>> files;
    for (const auto& w : want) {
        if (!files.count(w.file)) files[w.file] = read_saved(run_->dir / w.file, false);
    }
    ASSERT_EQ(files["drob.sav"].size(), 3u);
    // A drain whose elevation stays above the head takes nothing.
    EXPECT_EQ(files["drob.sav"][2].name, "d3");
    EXPECT_EQ(files["drob.sav"][2].sim, 0.0);
    std::map<std::string, int> next;
    for (const auto& w : want) {
        const auto& f = files[w.file];
        const std::size_t i = static_cast<std::size_t>(next[w.file]++);
        ASSERT_LT(i, f.size()) << w.file;
        EXPECT_EQ(f[i].name, w.name);
        EXPECT_NE(w.sim, 0.0) << w.name;
        expect_rel(f[i].sim, w.sim, w.name);
    }

    const std::string lst = run_->text("model.lst");
    for (const char* title : {"DRAIN FLOW OBSERVATIONS", "RIVER FLOW OBSERVATIONS", "GHB FLOW OBSERVATIONS",
                              "CONSTANT HEAD FLOW OBSERVATIONS"}) {
        EXPECT_NE(lst.find(std::string("\n ") + title + "\n OBSERVATION       OBSERVED           SIMULATED\n"),
                  std::string::npos)
            << title;
    }
    EXPECT_NE(lst.find(" The observation is being moved to the end of the time step."), std::string::npos);
    // The drain that stays dry is reported at both steps around its time:
    // at the end of period 2 and, with no weight, at the step before.
    for (const char* step : {"    3", "    4"}) {
        const std::string block = std::string("\n OBS#      3, ID d3          , TIME STEP ") + step +
                                  "\n    LAYER   ROW  COLUMN\n      1      3      3\n      1 OF THE      1 CELLS USED TO "
                                  "SIMULATE THE GAIN OR LOSS ARE\n                      AFFECTED.\n";
        EXPECT_NE(lst.find(block), std::string::npos) << block;
    }
    EXPECT_EQ(count_of(lst, " HEADS AT DRAIN CELLS ARE BELOW THE BOTTOM OF THE DRAIN BED AT THE CELLS LISTED\n"), 2u);
    EXPECT_NE(lst.find("   GROUP NUMBER:      1   BOUNDARY TYPE: GHB   NUMBER OF CELLS IN GROUP:     -2\n"),
              std::string::npos);
}

TEST_F(Observe, HydrographsHoldTheHeadsOfTheirCellsAfterEveryStep) {
    ASSERT_EQ(run_->status, 0) << run_->console;
    const auto h = read_heads(run_->dir / "model.hds");
    Records r(run_->dir / "hyd.out");
    ASSERT_TRUE(r.more());
    const std::string r1 = r.next();
    ASSERT_EQ(r1.size(), 8u);
    EXPECT_EQ(item<std::int32_t>(r1, 0), 3);
    EXPECT_EQ(item<std::int32_t>(r1, 4), 4);  // days
    const std::string r2 = r.next();
    EXPECT_EQ(r2, std::string("TIME") + "HDC001pointC        " + "HDI001pointI        " + "DDC001ddpt          ");
    const std::vector<float> r3 = floats(r.next());
    ASSERT_EQ(r3.size(), 4u);
    EXPECT_EQ(r3[0], 0.0f);
    EXPECT_FLOAT_EQ(r3[1], 10.0f);
    EXPECT_FLOAT_EQ(r3[2], 10.0f);
    EXPECT_FLOAT_EQ(r3[3], 0.0f);
    int n = 0;
    const int steps[][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    for (const auto& s : steps) {
        ASSERT_TRUE(r.more());
        const std::vector<float> v = floats(r.next());
        ASSERT_EQ(v.size(), 4u);
        const HeadLayer& l = heads_at(h, s[0], s[1]);
        EXPECT_FLOAT_EQ(v[0], 5.0f * static_cast<float>(++n));
        EXPECT_FLOAT_EQ(v[1], l.at(3, 2));
        // (275, 175): a quarter of the way from the centre of (3,2) towards
        // column 4 and towards row 1.
        const double wi = 0.5625 * l.at(3, 2) + 0.1875 * l.at(4, 2) + 0.0625 * l.at(4, 1) + 0.1875 * l.at(3, 1);
        EXPECT_NEAR(v[2], wi, 2e-6 * std::fabs(wi));
        EXPECT_FLOAT_EQ(v[3], 10.0f - l.at(5, 1));
    }
    EXPECT_FALSE(r.more());
    EXPECT_NE(run_->text("model.lst").find(" A TOTAL OF   3 HYDROGRAPH POINTS HAVE BEEN PREPARED."), std::string::npos);
}

// The observed drain of "observe" dropped from the list of period 2, and d2
// moved to the start of period 2: the end of period 1, as d1 gives it from
// the other side. A time at the start of a step needs no interpolation, so
// the step that ends there takes the observation whole and the next step
// no part of it: that step's list, which lacks the drain, is never searched
// for it.
TEST(FlowObservations, AnObservationAtAStepsEndLeavesTheNextStepAlone) {
    const fs::path dir = copy_case("observe", "obs_drain_gone");
    edit_file(dir, "model.drob", "d2 2 2.5 -5.0", "d2 2 0.0 -5.0");
    edit_file(dir, "model.drn", "\n-1\n", "\n1\n1 3 3 12.0 5.0\n");
    const RunResult r = run_in(dir, "model.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto terms = read_budget_file(r.dir / "model.cbc");
    const double end1 = term_at(terms, "DRAINS", 2, 1, {{5, 2}});
    EXPECT_LT(end1, -1.0);
    EXPECT_EQ(term_at(terms, "DRAINS", 1, 2, {{5, 2}}), 0.0) << "the drain is gone in period 2";
    const auto saved = read_saved(r.dir / "drob.sav", false);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].name, "d1");
    EXPECT_EQ(saved[1].name, "d2");
    expect_rel(saved[0].sim, end1, "d1");
    expect_rel(saved[1].sim, end1, "d2");
}

TEST(HeadObservations, SpanLayersAndGiveWayToInactiveCells) {
    // Two layers, steady; cell (4,1) of layer 1 is inactive.
    const RunResult r = run_case("obslayers");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto h = read_heads(r.dir / "model.hds");
    ASSERT_EQ(h.size(), 2u);
    const HeadLayer& l1 = h[0].ilay == 1 ? h[0] : h[1];
    const HeadLayer& l2 = h[0].ilay == 1 ? h[1] : h[0];
    const auto saved = read_saved(r.dir / "hob.sav", true);
    ASSERT_EQ(saved.size(), 3u);
    // Proportions 0.6 and 0.4 of the two layers.
    expect_rel(saved[0].sim, 0.6 * l1.at(2, 3) + 0.4 * l2.at(2, 3), "ml");
    // An inactive own cell: omitted, reported with the dry value.
    EXPECT_EQ(saved[1].sim, -888.0);
    // The column neighbour is inactive: the weights become 0.75 (own),
    // -0.25 (row neighbour) and 0.5 (diagonal).
    expect_rel(saved[2].sim, 0.75 * l1.at(3, 1) - 0.25 * l1.at(3, 2) + 0.5 * l1.at(4, 2), "int");
    const std::string lst = r.text("model.lst");
    EXPECT_NE(lst.find("\n HEAD OBS#    2, ID dry          IS DRY -- OMIT (OBS2BAS7SE)\n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("\n INTERPOLATION FOR HEAD OBS#    3, ID int          CHANGED BECAUSE AT LEAST ONE\n"
                       " NEIGHBORING CELL REQUIRED FOR INTERPOLATION IS DRY OR INACTIVE (OBS2BAS7SE)\n"),
              std::string::npos);
    EXPECT_NE(lst.find("     MULTIPLE LAYERS AND PROPORTIONS :    1, 0.60       2, 0.40\n"), std::string::npos);
    // The omitted observation stays out of the sum of squares.
    const double d0 = 9.0 - saved[0].sim;
    const double d2 = 9.0 - saved[2].sim;
    const auto at = lst.find(" SUM OF SQUARED DIFFERENCE:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::atof(lst.c_str() + at + 27), d0 * d0 + d2 * d2, 1e-4);
}

// Two columns in two layers, conductances 100 every way: constant heads of
// 10 m in layer 1 column 1 and 6 m in layer 2 column 2; layer 2 is of type 2
// with its top at 8 m and a well of 400 m3/d in column 1. The flow package
// lets a cell of layer 2 take water from above at its top while its head
// lies below it, which holds for both cells of layer 2. So the cell above
// the constant head of layer 2 gets 100 (10 - h) and gives 100 (h - 8):
// h = 9; the well's cell gets 100 x (10 - 8) = 200 from above and the other
// 200 from the side, 100 x (6 - h): h = 4. The flows out of the constant
// heads are those the budget books: 100 x (10 - 9) + 200 = 300 and
// 100 x (6 - 4) - 100 x (9 - 8) = 100, not 700 and -100 from the heads
// alone; together they are the budget's constant-head inflow less its
// outflow.
TEST(ConstantHeadObservations, AFlowIntoATypeTwoLayerIsTakenAtItsTop) {
    const RunResult r = run_case("chdtop");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto saved = read_saved(r.dir / "chob.sav", false);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, "above");
    expect_rel(saved[0].sim, 100.0 * (10.0 - 9.0) + 100.0 * (10.0 - 8.0), "above");
    EXPECT_EQ(saved[1].name, "beside");
    expect_rel(saved[1].sim, 100.0 * (6.0 - 4.0) - 100.0 * (9.0 - 8.0), "beside");
    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 1u);
    expect_rel(saved[0].sim + saved[1].sim, tables[0].in.at("CONSTANT HEAD") - tables[0].out.at("CONSTANT HEAD"),
               "the budget's constant-head net inflow");
}

}  // namespace
