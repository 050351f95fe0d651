// The water of small coupled models over a season: five cells of 1 ha in a
// row (tests/models/coupledbalance), a soil column on each with the coupled
// example's soil, land use, crop and weather (examples/coupled/vdx), a root
// zone of 0.2 m, 365 daily steps. The flow model's storage of a coupled cell
// is its columns' own coefficient, so the water of a cell and its columns
// is theirs alone: every day a column's storage changes by its rain less its
// evaporation and runoff (with its drainage and sprinkling) and by what the
// grid's boundaries bring its cell (wells, general heads, the neighbouring
// cells), and by nothing else. The columns' daily records (five decimals of
// a millimetre) give their storage change and what entered them; the
// boundaries come from their closed forms or from the flow model's
// cell-by-cell budget.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model_case.hpp"
#include "salt_balance.hpp"
#include "vesk_test_support.hpp"

namespace {

using namespace modeltest;

constexpr int kBalanceDays = 365;
constexpr double kCellArea = 1.0e4;  // m2

// The columns' daily records hold millimetres with five decimals, and the
// flow model closes to 1e-8 m: a column's day, a tenth of a micrometre
// over a cell, balances within 0.01 m3; a season, within 0.2 m3 (20 um).
constexpr double kDayTol = 0.01, kSeasonTol = 0.2;

fs::path balance_case() { return cases_dir() / "coupledbalance"; }

// A scratch folder with the coupled example's unsaturated-zone input, the
// case's files over it, then the variant's own files (name relative to the
// folder, contents).
fs::path balance_copy(const std::string& tag, const std::map<std::string, std::string>& files = {}) {
    const fs::path dir = scratch(tag);
    fs::copy(cases_dir().parent_path().parent_path() / "examples" / "coupled" / "vdx", dir / "vdx",
             fs::copy_options::recursive);
    fs::copy(balance_case(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& [name, text] : files) vesk_test::write_file(dir / name, text);
    return dir;
}

// One day of a column, from its daily record (mm over the column, m).
struct ColumnDay {
    double area = 0.0;
    double storage = 0.0;  // change of the column's storage: surface, boxes
    double entered = 0.0;  // rain, evaporation, runoff, drainage, sprinkling
    double exchange = 0.0; // with the groundwater of the flow model (qgrvf)
    double vcr = 0.0;      // the column's own balance error
    double head = 0.0;     // the flow model's head at the column
};

// The daily records of every column a run wrote, by column number; in a
// partitioned run each process writes those of its own columns.
std::map<int, std::vector<ColumnDay>> balance_columns(const fs::path& dir) {
    std::map<int, std::vector<ColumnDay>> out;
    for (const auto& e : fs::directory_iterator(dir / "vdx" / "vdx" / "csv")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("svat_dtgw_", 0) != 0) continue;
        const std::vector<std::string> lines = vesk_test::read_lines(e.path());
        if (lines.empty()) continue;
        std::vector<std::string> head;
        {
            std::stringstream in(lines[0]);
            for (std::string f; std::getline(in, f, ',');) head.push_back(trim(f));
        }
        std::vector<ColumnDay>& days = out[std::stoi(name.substr(10, 10))];
        for (std::size_t l = 1; l < lines.size(); ++l) {
            std::map<std::string, double> v;
            std::stringstream in(lines[l]);
            std::size_t i = 0;
            for (std::string f; std::getline(in, f, ',') && i < head.size(); ++i) {
                if (i > 0 && !trim(f).empty()) v[head[i]] = std::atof(f.c_str());
            }
            ColumnDay d;
            d.area = v.at("area(m2)");
            // The records give each storage as its decrease.
            for (const auto& [key, x] : v)
                if (key.rfind("decS", 0) == 0 && key.find("tot") == std::string::npos) d.storage -= x;
            for (const char* key : {"Pm(mm)", "Psgw(mm)", "Pdgw(mm)", "Pssw(mm)", "Pdsw(mm)", "Esp(mm)", "Eic(mm)",
                                    "Epd(mm)", "Ebs(mm)", "Tact(mm)", "qrun(mm)", "qdr(mm)", "qspgw(mm)"})
                d.entered += v.at(key);
            d.exchange = v.at("qgrvf(mm)");
            d.vcr = v.at("vcr(mm)");
            d.head = v.at("Hgwgrvf(m)");
            days.push_back(d);
        }
    }
    return out;
}

// What the grid's boundaries bring a cell on a day (m3/d), given the
// flow model's head of the cell at the day's end.
using Boundary = std::function<double(double head)>;

// Every column on a cell of its own, every cell alike: no water moves
// between the cells, and each column's storage changes by what entered it
// and what the cell's boundary brings, every day and over the season. The
// head comes as a single-precision value, within 4.8e-7 m of the flow
// model's head near 7 to 10 m: a general head of conductance C turns that
// into C times as much water a day, which the day's bound takes twice.
void expect_columns_balance(const std::map<int, std::vector<ColumnDay>>& cols, const Boundary& boundary,
                            double conductance, const std::string& what) {
    const double day_tol = kDayTol + 2.0 * 4.8e-7 * conductance;
    ASSERT_EQ(cols.size(), 5u) << what;
    for (const auto& [k, days] : cols) {
        ASSERT_EQ(days.size(), static_cast<std::size_t>(kBalanceDays)) << what << " column " << k;
        double season = 0.0, brought = 0.0;
        for (std::size_t d = 0; d < days.size(); ++d) {
            const ColumnDay& c = days[d];
            const double kept = c.area * 0.001 * (c.storage - c.entered);
            const double b = boundary(c.head);
            ASSERT_NEAR(kept, b, day_tol) << what << " column " << k << " day " << d + 1;
            ASSERT_NEAR(c.vcr, 0.0, 1e-3) << what << " column " << k << " day " << d + 1;
            season += kept - b;
            brought += b;
        }
        EXPECT_NEAR(season, 0.0, kSeasonTol) << what << " column " << k << ": the grid brought " << brought << " m3";
    }
}

struct TableCase {
    const char* name;
    double start;        // head of every cell at the start (m)
    const char* package; // "", "GHB" or "WEL": the name file's boundary line
    const char* file;    // its input file in the case folder
    double conductance;  // of the general head (m2/d), 0 without one
    Boundary boundary;
};

// The cases: a closed grid with the water table 1.5 m and 1 m deep; every
// head held at 7 m by a general head of conductance 1e4 m2/d; a general head
// of 9.5 m and conductance 20 m2/d on every cell; a well of 20 m3/d in
// every cell.
std::vector<TableCase> table_cases() {
    return {
        {"closed", 8.5, "", "", 0.0, [](double) { return 0.0; }},
        {"closed1m", 9.0, "", "", 0.0, [](double) { return 0.0; }},
        {"held", 7.0, "GHB", "held.ghb", 1.0e4, [](double h) { return 1.0e4 * (7.0 - h); }},
        {"ghb", 8.5, "GHB", "model.ghb", 20.0, [](double h) { return 20.0 * (9.5 - h); }},
        {"well", 8.5, "WEL", "model.wel", 0.0, [](double) { return -20.0; }},
    };
}

fs::path table_copy(const TableCase& t, const std::string& tag) {
    std::string nam = read_file(balance_case() / "model.nam");
    if (*t.package) nam += std::string(t.package) + " 13 " + t.file + "\n";
    std::string bas = read_file(balance_case() / "model.bas");
    const std::size_t at = bas.find("CONSTANT 8.5");
    bas.replace(at, 12, "CONSTANT " + std::to_string(t.start));
    return balance_copy(tag + "_" + t.name, {{"model.nam", nam}, {"model.bas", bas}});
}

TEST(CoupledBalance, ColumnsChangeTheirStorageByWhatEntersThemAndWhatTheGridBrings) {
    for (const TableCase& t : table_cases()) {
        const fs::path dir = table_copy(t, "table");
        const RunResult r = run_in(dir, "-components model.cmp");
        ASSERT_EQ(r.status, 0) << t.name << "\n" << r.console;
        expect_columns_balance(balance_columns(dir), t.boundary, t.conductance, t.name);
        // The columns' salt, which leaves them through their bottoms, keeps
        // its balance as well.
        saltbal::expect_salt_closes(dir, t.name, 5);
    }
}

// The same cases on two processes, as the partitioned runs of the coupled
// year start them: each process writes the records of its own columns, and
// every column keeps the same balance.
TEST(CoupledBalance, ColumnsOfTwoProcessesKeepTheSameBalance) {
    for (const TableCase& t : table_cases()) {
        const fs::path dir = table_copy(t, "table_np2");
        const vesk_test::ProgramRun p =
            vesk_test::run_program(dir, VESK_MPIEXEC, "-n 2 '" + std::string(VESK_EXE) + "' -components model.cmp");
        ASSERT_EQ(p.status, 0) << t.name << "\n" << p.console;
        expect_columns_balance(balance_columns(dir), t.boundary, t.conductance, std::string(t.name) + " on two processes");
        saltbal::expect_salt_closes(dir, std::string(t.name) + " on two processes", 5);
    }
}

// What the grid's boundaries brought each cell every day (m3/d), from the
// flow model's cell-by-cell budget: the flows from the neighbouring cells
// and every boundary term but the storage and the columns' own exchange.
std::vector<std::vector<double>> cell_boundaries(const fs::path& dir, int layer = 1) {
    std::vector<std::vector<double>> out(kBalanceDays, std::vector<double>(5, 0.0));
    for (const BudgetTerm& t : read_budget_file(dir / "model.cbc")) {
        if (t.kstp < 1 || t.kstp > kBalanceDays) continue;
        std::vector<double>& day = out[static_cast<std::size_t>(t.kstp - 1)];
        const std::string text = trim(t.text);
        if (text == "STORAGE" || text == "DXC FLUXES") continue;
        for (int c = 1; c <= 5; ++c) {
            const auto i = static_cast<std::size_t>(c - 1);
            if (text == "FLOW RIGHT FACE") {
                day[i] += (c > 1 ? t.at(c - 1, 1, layer) : 0.0f) - t.at(c, 1, layer);
            } else if (text == "FLOW LOWER FACE") {
                day[i] += (layer > 1 ? t.at(c, 1, layer - 1) : 0.0f) - (layer < t.nlay ? t.at(c, 1, layer) : 0.0f);
            } else {
                day[i] += t.at(c, 1, layer);
            }
        }
    }
    return out;
}

// The cells' balance: the columns on cell c (cell_of, by column number)
// keep what entered them and what the grid brought the cell.
void expect_cells_balance(const fs::path& dir, const std::map<int, int>& cell_of, int layer = 1) {
    const auto cols = balance_columns(dir);
    ASSERT_EQ(cols.size(), cell_of.size());
    const auto grid = cell_boundaries(dir, layer);
    std::vector<double> season(5, 0.0);
    for (std::size_t d = 0; d < static_cast<std::size_t>(kBalanceDays); ++d) {
        std::vector<double> kept(5, 0.0);
        for (const auto& [k, days] : cols) {
            ASSERT_EQ(days.size(), static_cast<std::size_t>(kBalanceDays)) << "column " << k;
            const ColumnDay& c = days[d];
            kept[static_cast<std::size_t>(cell_of.at(k) - 1)] += c.area * 0.001 * (c.storage - c.entered);
        }
        for (std::size_t c = 0; c < 5; ++c) {
            ASSERT_NEAR(kept[c], grid[d][c], kDayTol * 2) << "cell " << c + 1 << " day " << d + 1;
            season[c] += kept[c] - grid[d][c];
        }
    }
    for (std::size_t c = 0; c < 5; ++c) EXPECT_NEAR(season[c], 0.0, kSeasonTol * 2) << "cell " << c + 1;
}

// Two columns of 6000 and 4000 m2 on the middle cell, which a well pumps at
// 20 m3/d, the other cells each under one column of 1 ha: the middle cell's
// storage is both columns' coefficients by their areas, it draws water from
// its neighbours, and every cell balances with the columns on it.
TEST(CoupledBalance, TwoColumnsOnOneCellShareWhatItsBoundariesBring) {
    const double areas[6] = {1e4, 1e4, 6e3, 1e4, 1e4, 4e3};
    const int node[6] = {1, 2, 3, 4, 5, 3};
    ColumnFiles columns;
    for (int k = 1; k <= 6; ++k) columns.add(k, areas[k - 1], node[k - 1], 3);
    std::map<std::string, std::string> files = columns.files;
    files["model.nam"] = read_file(balance_case() / "model.nam") + "WEL 13 one.wel\n";
    files["one.wel"] = "1 40\n1\n1 1 3 -20.0\n";
    const fs::path dir = balance_copy("twoinone", files);
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console;
    expect_cells_balance(dir, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 3}});
    // The well drew the middle cell down below its neighbours, which feed
    // it: they lose water to it, and it loses less than the well takes.
    const auto grid = cell_boundaries(dir);
    EXPECT_LT(grid[200][1], 0.0);
    EXPECT_LT(grid[200][3], 0.0);
    EXPECT_GT(grid[200][2], -20.0);
}

// A column with layer-1 records on two cells would hand each the whole of
// what reaches its groundwater; nothing in the input says how much of the
// column lies over each, so the start-up refuses it and names it and both
// cells' coupling ids.
TEST(CoupledBalance, AColumnOverTwoCellsIsRefusedAtStartUp) {
    const fs::path dir = balance_copy(
        "twocells", {{"vdx/grv2svat.inp", read_file(balance_case() / "vdx" / "grv2svat.inp") + "         2           1    1\n"}});
    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_EQ(r.status, 9) << r.console;
    EXPECT_NE(r.console.find(" Column (SVAT)         1 has layer-1 records in grv2svat.inp on coupling ids         1 "
                             "and         2: a column couples to one cell"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.console.find("GRAVLON_begin"), r.console.rfind("GRAVLON_begin")) << "no step is computed";
}

// A column over an inactive cell has no groundwater of the flow model: the
// start-up says so and names it, the column keeps its water (it exchanges
// none), and the flow model books none for the cell; the other cells
// balance with their columns and their neighbours.
TEST(CoupledBalance, AColumnOverAnInactiveCellExchangesNothing) {
    std::string bas = read_file(balance_case() / "model.bas");
    bas.replace(bas.find("1 1 1 1 1"), 9, "1 1 0 1 1");
    const fs::path dir = balance_copy("inactive", {{"model.bas", bas}});
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string line =
        " Column (SVAT)         3 has no active cell under coupling id         3: it exchanges no water with the flow "
        "model while it has none";
    EXPECT_EQ(count_of(r.console, line), 1u) << r.console;
    EXPECT_LT(r.console.find(line), r.console.find("GRAVLON_begin", r.console.find("Timestep     :     1")))
        << "said before the first step is computed";
    const auto cols = balance_columns(dir);
    for (const ColumnDay& d : cols.at(3)) {
        ASSERT_EQ(d.exchange, 0.0);
        ASSERT_NEAR(d.storage, d.entered, 1e-4);
    }
    for (const BudgetTerm& t : read_budget_file(dir / "model.cbc")) {
        if (trim(t.text) == "DXC FLUXES") {
            ASSERT_EQ(t.at(3), 0.0f) << "day " << t.kstp;
        }
    }
    expect_cells_balance(dir, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
}

// Over two layers whose top one lies above the water table: the top cells
// dry in the first iteration, and each column exchanges with the cell below
// its own, the highest active one, as the areal packages' option for the
// highest active cell does: the flow model books the columns' water in the
// lower layer, the columns follow its heads, and every cell and its column
// balance as over one layer.
TEST(CoupledBalance, AColumnOverADriedTopLayerExchangesWithTheLayerBelow) {
    const fs::path dir = balance_copy("dried", {{"model.cmp", "GRAVLON -namfile dry.nam\nVADOREX -wd /vdx\n"}});
    const RunResult r = run_in(dir, "-components model.cmp");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.find("has no active cell"), std::string::npos) << r.console;
    const std::vector<HeadLayer> heads = read_heads(dir / "model.hds");
    const auto cols = balance_columns(dir);
    double handed = 0.0;
    for (const BudgetTerm& t : read_budget_file(dir / "model.cbc")) {
        if (trim(t.text) != "DXC FLUXES") continue;
        for (int c = 1; c <= 5; ++c) {
            ASSERT_EQ(t.at(c, 1, 1), 0.0f) << "dry top cell " << c << " day " << t.kstp;
            handed += t.at(c, 1, 2);
        }
    }
    EXPECT_GT(handed, 1000.0) << "the rain of the year reaches the lower layer";
    for (const HeadLayer& h : heads) {
        if (h.ilay != 2) continue;
        for (int c = 1; c <= 5; ++c) {
            ASSERT_FLOAT_EQ(static_cast<float>(cols.at(c)[static_cast<std::size_t>(h.kstp - 1)].head), h.at(c))
                << "column " << c << " day " << h.kstp;
        }
    }
    expect_cells_balance(dir, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 2);
}

}  // namespace
