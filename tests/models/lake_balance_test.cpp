// Lakes and the aquifer: what a lake loses through a face the cell behind it
// receives, the tables built from the grid, connected lakes at their sills,
// and the water balance of every lake case against the aquifer's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "lake_case.hpp"
#include "model_case.hpp"

namespace {

using namespace modeltest;
using lakecase::influx_rows;
using lakecase::lake_flow_rows;
using lakecase::stage_rows;

// The cell-by-cell records of one time step, by name.
using StepTerms = std::map<std::string, const BudgetTerm*>;

std::vector<StepTerms> terms_by_step(const std::vector<BudgetTerm>& terms) {
    std::vector<StepTerms> steps;
    std::pair<int, int> at{-1, -1};
    for (const BudgetTerm& t : terms) {
        if (std::make_pair(t.kper, t.kstp) != at) {
            steps.emplace_back();
            at = {t.kper, t.kstp};
        }
        steps.back()[trim(t.text)] = &t;
    }
    return steps;
}

// What does not balance in a cell: the flows across its faces (a face flow
// goes from the cell to the next column, row or layer) and every other term
// (into the aquifer when positive); and the sum of their sizes.
std::pair<double, double> cell_imbalance(const StepTerms& step, int c, int r, int k) {
    double net = 0.0, gross = 0.0;
    auto add = [&](double q) {
        net += q;
        gross += std::fabs(q);
    };
    for (const auto& [name, t] : step) {
        const double q = t->at(c, r, k);
        if (name == "FLOW RIGHT FACE") {
            add(-q);
            if (c > 1) add(t->at(c - 1, r, k));
        } else if (name == "FLOW FRONT FACE") {
            add(-q);
            if (r > 1) add(t->at(c, r - 1, k));
        } else if (name == "FLOW LOWER FACE") {
            add(-q);
            if (k > 1) add(t->at(c, r, k - 1));
        } else {
            add(q);
        }
    }
    return {net, gross};
}

// The step lengths the lake tables of a listing name, step by step.
std::vector<double> lake_step_lengths(const std::string& lst) {
    std::vector<double> v;
    std::istringstream in(lst);
    const std::string key = "TIME STEP LENGTH ";
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(key);
        if (line.rfind(" PERIOD ", 0) == 0 && at != std::string::npos) {
            v.push_back(std::atof(line.c_str() + at + key.size()));
        }
    }
    return v;
}

// ---------------------------------------------------------------- faces

// side: rain of 20 m3/d on the lake of 1E4 m2 leaves through its bed (1000
// m2/d) into a cell held below the lakebed, and through its side (10 m/d per
// metre of the 10 m of a confined cell whose head lies below its bottom of
// 10) into that cell: 1100 (S - 10) = 20, S = 10.018182, 20/11 through the
// side and 200/11 through the bed.
// thin: rain of 100 m3/d leaves through the two sides of the lake into
// convertible cells that stand a millionth of a metre above their bottom:
// 50 through each.
// Every drop reaches the general-head boundaries that drain the aquifer.
TEST(LakeFaces, EachFaceGivesTheAquiferWhatTheLakeLosesThroughIt) {
    struct Face {
        int c, r, k;
        double q;
    };
    const struct {
        std::string nam;
        double rain, stage;  // stage 0: not checked
        std::vector<Face> faces;
        int col;             // the side cell, in layer 1
        double head_below;   // its head lies below this
    } cases[] = {
        {"side", 20.0, 10.0 + 20.0 / 1100.0, {{1, 1, 1, 20.0 / 11.0}, {2, 1, 2, 200.0 / 11.0}}, 1, 10.0},
        {"thin", 100.0, 0.0, {{1, 1, 1, 50.0}, {3, 1, 1, 50.0}}, 1, 1.0e-5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("lake", c.nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text(c.nam + ".lst");
        const auto stages = stage_rows(lst, 1);
        const auto flows = lake_flow_rows(lst, 1);
        const auto tables = read_budget_tables(r.dir / (c.nam + ".lst"));
        const auto heads = read_heads(r.dir / (c.nam + ".hds"));
        const auto terms = read_budget_file(r.dir / (c.nam + ".cbc"));
        ASSERT_EQ(stages.size(), 1u);
        ASSERT_EQ(flows.size(), 1u);
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(heads.size(), 2u);
        EXPECT_LT(heads[0].at(c.col), c.head_below) << "the side cell's head";
        if (c.stage != 0.0) {
            EXPECT_NEAR(stages[0][0], c.stage, 1e-5);
        }
        EXPECT_NEAR(stages[0][3], c.rain, 1e-4) << "rain";
        EXPECT_NEAR(flows[0][1], c.rain, 1e-3 * c.rain) << "ground-water outflow of the lake";
        const BudgetTerm* t = find_term(terms, "LAKE  SEEPAGE", 1, 1);
        ASSERT_NE(t, nullptr);
        for (const Face& f : c.faces) {
            EXPECT_NEAR(t->at(f.c, f.r, f.k), f.q, 1e-5 * c.rain) << "cell " << f.c << "," << f.r << "," << f.k;
        }
        EXPECT_NEAR(tables[0].in.at("LAKE  SEEPAGE"), c.rain, 1e-4 * c.rain);
        EXPECT_NEAR(tables[0].out.at("HEAD DEP BOUNDS"), c.rain, 1e-3 * c.rain) << "what leaves the aquifer";
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.01);
    }
}

// ---------------------------------------------------------------- tables

// The table a lake's listing shows: stage, volume and area of 151 rows.
std::vector<std::array<double, 3>> listed_table(const std::string& lst, int lake) {
    std::vector<std::array<double, 3>> rows;
    const std::string heading = " STAGE/VOLUME RELATION FOR LAKE" + std::string(lake < 10 ? "  " : " ") +
                                std::to_string(lake);
    const auto at = lst.find(heading);
    if (at == std::string::npos) return rows;
    std::istringstream in(lst.substr(at));
    for (std::string line; rows.size() < 151 && std::getline(in, line);) {
        std::istringstream f(line);
        std::array<double, 3> v{};
        if (f >> v[0] >> v[1] >> v[2]) {
            rows.push_back(v);
        } else if (!rows.empty()) {
            break;
        }
    }
    return rows;
}

// A table from the grid holds, in every row, the volume and the area of the
// lake's cells below the row's stage, for the cells' bottoms b and areas A:
// the sum of A max(S - b, 0), and of A over the cells with b < S (at the first
// row, b < S + 0.001); the row nearest to a bottom stands on it, and of two
// bottoms nearest to one row the nearer. table: cells ending at 10, 11 and 12
// (and at 10, 11 and 11.05: 11.05 takes the row of 11.0667, 11 lies between
// rows); steps: a deep cell down to 5, two shallow ones down to 10.
TEST(LakeTables, EveryRowOfATableFromTheGridHoldsTheVolumeBelowItsStage) {
    const struct {
        std::string nam, cells;  // the bottoms of the row case's cells
        std::vector<double> bottoms, rows;
    } cases[] = {
        {"table", "10.0 11.0 12.0", {10.0, 11.0, 12.0}, {10.0, 11.0, 12.0}},
        {"table", "10.0 11.0 11.05", {10.0, 11.0, 11.05}, {10.0, 11.05}},
        {"steps", "", {5.0, 10.0, 10.0}, {5.0, 10.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam + " " + c.cells);
        const RunResult r = c.cells.empty() ? run_case("lake", c.nam + ".nam")
                                            : run_edited("lake", "rows " + c.cells, c.nam + ".nam", "row.dis",
                                                         "10.0 11.0 12.0", c.cells);
        ASSERT_EQ(r.status, 0) << r.console;
        const auto rows = listed_table(r.text(c.nam + ".lst"), 1);
        ASSERT_EQ(rows.size(), 151u);
        EXPECT_NEAR(rows[0][0], c.bottoms[0], 1e-6);
        EXPECT_NEAR(rows[150][0], c.bottoms[0] + 40.0, 1e-3) << "150 steps of 40/150";
        for (std::size_t q = 0; q < rows.size(); ++q) {
            SCOPED_TRACE(rows[q][0]);
            const double s = rows[q][0];
            double v = 0.0, a = 0.0, wet = 0.0;
            for (double b : c.bottoms) {
                v += 1.0e4 * std::max(s - b, 0.0);
                if (q == 0 ? b < s + 0.001 : s - b > 1e-6) a += 1.0e4;
                if (s > b) wet += 1.0e4;
            }
            if (q > 0) {
                EXPECT_GT(s, rows[q - 1][0]);
            }
            // The listing shows six digits of the stage and of the volume.
            EXPECT_NEAR(rows[q][1], v, 5e-5 * wet + 1e-5 * v);
            EXPECT_NEAR(rows[q][2], a, 0.5);
        }
        for (double b : c.rows) {
            const bool on_row = std::any_of(rows.begin(), rows.end(), [b](const auto& x) {
                return std::fabs(x[0] - b) < 1e-5;
            });
            EXPECT_TRUE(on_row) << "a row at the bottom " << b;
        }
    }
}

// steps: from the stage 9 (4E4 m3 in the deep cell of 1E4 m2) the rain of
// 0.05 m/d adds 5000 m3 in each step of 10 days: 9.5, then 5E4 m3 at the
// bottom 10 of the shallow cells; the stage solution converges in both.
TEST(LakeTables, ALakeThatFillsItsDeepCellStandsAtTheBottomOfTheShallowOnes) {
    const RunResult r = run_case("lake", "steps.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("steps.lst");
    const auto rows = stage_rows(lst, 1);
    ASSERT_EQ(rows.size(), 2u);
    const double stage[] = {9.5, 10.0};
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s + 1);
        EXPECT_NEAR(rows[s][0], stage[s], 1e-5);
        EXPECT_NEAR(rows[s][1], 4.0e4 + 5000.0 * static_cast<double>(s + 1), 0.1);
        EXPECT_NEAR(rows[s][3], 5000.0, 0.1) << "rain of the step";
    }
    EXPECT_EQ(lst.find("DID NOT CONVERGE"), std::string::npos);
}

// ---------------------------------------------------------------- sills

// sill: a centre lake and its sublake of 1E4 m2 each, joined over a sill,
// with no rain and no seepage. Water crosses the sill only from the lake
// above it and only down to the sill; where the common level lies above the
// sill both share it. The second step keeps what the first left.
TEST(LakeSets, WaterStopsCrossingASillWhenTheLakeThatFeedsItReachesIt) {
    const struct {
        const char* stages;  // centre, sublake
        const char* sill;
        double centre, sub, moved;  // moved: from the centre to the sublake
        const char* readjust;       // nullptr: no lake stops at the sill
    } cases[] = {
        {"11.2\n10.2\n", "10.8", 10.8, 10.6, 4000.0,
         " READJUST STAGE OF LAKE   1 TO LAKE   2 SILL ELEVATION BY -0.40 TO   10.80"},
        {"11.2\n10.2\n", "10.5", 10.7, 10.7, 5000.0, nullptr},
        {"10.2\n11.2\n", "10.8", 10.6, 10.8, -4000.0,
         " READJUST STAGE OF LAKE   2 TO LAKE   2 SILL ELEVATION BY -0.40 TO   10.80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stages) + c.sill);
        const fs::path dir = copy_case("lake", std::string("sill") + c.sill + c.stages[1]);
        edit_file(dir, "sill.lak", "11.2\n10.2\n", c.stages);
        edit_file(dir, "sill.lak", "\n10.8\n", std::string("\n") + c.sill + "\n");
        const RunResult r = run_in(dir, "sill.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text("sill.lst");
        const auto s1 = stage_rows(lst, 1), s2 = stage_rows(lst, 2);
        const auto f1 = influx_rows(lst, 1), f2 = influx_rows(lst, 2);
        ASSERT_EQ(s1.size(), 2u);
        ASSERT_EQ(s2.size(), 2u);
        ASSERT_EQ(f1.size(), 2u);
        ASSERT_EQ(f2.size(), 2u);
        for (std::size_t s = 0; s < 2; ++s) {
            SCOPED_TRACE(s + 1);
            EXPECT_NEAR(s1[s][0], c.centre, 1e-5);
            EXPECT_NEAR(s2[s][0], c.sub, 1e-5);
            const double moved = s == 0 ? c.moved : 0.0;
            EXPECT_NEAR(f1[s][0], -moved, 0.05);
            EXPECT_NEAR(f2[s][0], moved, 0.05);
            EXPECT_NEAR(s1[s][1] + s2[s][1], 1.0e4 * (11.2 - 10.0 + 10.2 - 10.0), 0.1) << "water of both lakes";
        }
        if (c.readjust != nullptr) {
            EXPECT_EQ(count_lines(lst, c.readjust), 1u);
        } else {
            EXPECT_EQ(lst.find("READJUST STAGE"), std::string::npos);
        }
    }
}

// ---------------------------------------------------------------- balances

// Every lake case, each package writing its cell-by-cell flows: in every
// step each lake's rain - evaporation + runoff + seepage in - out + stream
// in - out - use + connected-lake influx equals its change of volume (none in
// a steady period); the seepage the lakes book is the sum of the seepage the
// cells receive, and every cell balances its flows with it, so that each
// face's seepage is what the aquifer took; the flow model's table books the
// same seepage in and out.
TEST(LakeBalance, EveryLakeAndEveryCellBalanceWithTheSameSeepage) {
    using Edit = std::array<std::string, 3>;
    const Edit lak1 = {"", "\n1 0\n", "\n1 50\n"};
    auto lak = [&](const std::string& file) { return Edit{file, lak1[1], lak1[2]}; };
    const Edit ghb = {"below.ghb", "\n1 0\n", "\n1 50\n"};
    const Edit rch = {"column.rch", "\n3 0\n", "\n3 50\n"};
    auto sfr = [](const std::string& file) { return Edit{file, "1.0E-6 -1 0", "1.0E-6 50 0"}; };
    const struct {
        std::string folder, nam;
        std::vector<Edit> edits;
        int lakes;
        bool cells;  // every package's flows are in the cell-by-cell file
    } cases[] = {
        {"lake", "below.nam", {ghb}, 1, true},
        {"lake", "above.nam", {{"above.ghb", "\n1 0\n", "\n1 50\n"}}, 1, true},
        {"lake", "belowlpf.nam", {ghb}, 1, true},
        {"lake", "reread.nam", {ghb}, 1, true},
        {"lake", "tablein.nam", {ghb}, 1, true},
        {"lake", "ss.nam", {lak("ss.lak"), ghb}, 1, true},
        {"lake", "dry.nam", {lak("dry.lak"), ghb, rch}, 1, true},
        {"lake", "wet.nam", {lak("wet.lak"), ghb, rch}, 1, true},
        {"lake", "routed.nam", {lak("routed.lak"), sfr("routed.sfr")}, 1, true},
        {"lake", "under.nam", {lak("under.lak"), sfr("under.sfr")}, 1, true},
        {"lake", "inflow.nam", {lak("inflow.lak"), sfr("inflow.sfr")}, 1, true},
        {"lake", "divert.nam", {lak("inflow.lak"), sfr("divert.sfr")}, 1, true},
        {"lake", "drain.nam", {lak("drain.lak"), sfr("drain.sfr")}, 1, true},
        {"lake", "outlet.nam", {lak("outlet.lak"), sfr("outlet.sfr")}, 1, true},
        {"lake", "uzfro.nam", {lak("uzfro.lak"), sfr("uzfro.sfr")}, 1, false},
        {"lake", "table.nam", {lak("table.lak")}, 1, true},
        {"lake", "vuv.nam", {lak("table.lak")}, 1, true},
        {"lake", "pair.nam", {{"pair.lak", "\n2 0\n", "\n2 50\n"}}, 2, true},
        {"lake", "side.nam", {}, 1, true},
        {"lake", "thin.nam", {}, 1, true},
        {"lake", "steps.nam", {}, 1, true},
        {"lake", "sill.nam", {}, 2, true},
        {"../../examples/lake", "lake.nam", {lak("lake.lak"), sfr("lake.sfr")}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const fs::path dir = copy_case(c.folder, "balance " + c.nam);
        for (const Edit& e : c.edits) edit_file(dir, e[0], e[1], e[2]);
        const RunResult r = run_in(dir, c.nam);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string stem = c.nam.substr(0, c.nam.size() - 4);
        const std::string lst = r.text(stem + ".lst");
        const auto tables = read_budget_tables(dir / (stem + ".lst"));
        const auto terms = read_budget_file(dir / (stem + ".cbc"));
        const auto steps = terms_by_step(terms);
        ASSERT_FALSE(tables.empty());
        ASSERT_EQ(steps.size(), tables.size());
        const auto delt = lake_step_lengths(lst);
        ASSERT_EQ(delt.size(), tables.size());
        std::vector<double> booked(tables.size(), 0.0);  // lakes' seepage out less in, as rates
        for (int l = 1; l <= c.lakes; ++l) {
            SCOPED_TRACE("lake " + std::to_string(l));
            const auto st = stage_rows(lst, l);
            const auto fl = lake_flow_rows(lst, l);
            const auto ix = influx_rows(lst, l);
            ASSERT_EQ(st.size(), tables.size());
            ASSERT_EQ(fl.size(), tables.size());
            ASSERT_EQ(ix.size(), tables.size());
            for (std::size_t s = 0; s < st.size(); ++s) {
                SCOPED_TRACE("step " + std::to_string(s + 1));
                // With the unsaturated zone the runoff is given, computed and
                // their total, and the lake loses infiltration too.
                const bool uz = st[s].size() > 6;
                ASSERT_GE(st[s].size(), 6u);
                ASSERT_GE(fl[s].size(), uz ? 6u : 5u);
                const double runoff = uz ? st[s][7] : st[s][5];
                const double uzinf = uz ? fl[s][5] : 0.0;
                const double terms[] = {st[s][3], -st[s][4], runoff, fl[s][0],  -fl[s][1],
                                        fl[s][2], -fl[s][3], -fl[s][4], -uzinf, ix[s][0]};
                double net = -st[s][2], size = std::fabs(st[s][2]);
                for (double x : terms) {
                    net += x;
                    size += std::fabs(x);
                }
                EXPECT_NEAR(net, 0.0, 2e-4 * size + 1e-3) << "the lake's balance";
                booked[s] += (fl[s][1] - fl[s][0]) / delt[s];
            }
        }
        for (std::size_t s = 0; s < steps.size(); ++s) {
            SCOPED_TRACE("step " + std::to_string(s + 1));
            const StepTerms& step = steps[s];
            ASSERT_TRUE(step.count("LAKE  SEEPAGE") == 1);
            const BudgetTerm& seep = *step.at("LAKE  SEEPAGE");
            double in = 0.0, out = 0.0;
            for (float q : seep.q) (q > 0 ? in : out) += std::fabs(static_cast<double>(q));
            // The lake tables show five digits of the seepage.
            EXPECT_NEAR(in - out, booked[s], 1e-4 * (in + out) + 1e-3) << "the lakes' seepage and the cells'";
            EXPECT_NEAR(tables[s].in.at("LAKE  SEEPAGE"), in, 1e-5 * in + 1e-4);
            EXPECT_NEAR(tables[s].out.at("LAKE  SEEPAGE"), out, 1e-5 * out + 1e-4);
            EXPECT_LT(std::fabs(tables[s].discrepancy()), 0.01);
            if (!c.cells) continue;
            for (int k = 1; k <= seep.nlay; ++k) {
                for (int rr = 1; rr <= seep.nrow; ++rr) {
                    for (int cc = 1; cc <= seep.ncol; ++cc) {
                        const auto [net, gross] = cell_imbalance(step, cc, rr, k);
                        EXPECT_NEAR(net, 0.0, 1e-4 * gross + 1e-4)
                            << "cell " << cc << "," << rr << "," << k << " with lake seepage " << seep.at(cc, rr, k);
                    }
                }
            }
        }
    }
}

}  // namespace
