// The older multi-node wells end to end, on the grids of the newer wells'
// cases: a node in a confined cell of T 100 m2/d, 100 m wide, with rw 0.1 m
// has CWC = 2 pi T / ln(19.799 / 0.1) = 118.815 m2/d.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// A BYNODE record: A32, 1X, I8 entry, I8 cell, then G15.8 time, rate,
// well level, cell head and quality.
struct ByNode {
    std::string site;
    int entry = 0, cell = 0;
    double time = 0, q = 0, hwell = 0, hcell = 0, qw = 0;
};

// The time records of a BYNODE file (the header and the start-of-run node
// list, which has no time fields, left out).
std::vector<ByNode> read_bynode(const fs::path& p) {
    std::vector<ByNode> out;
    std::istringstream in(read_file(p));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("SiteID", 0), 0u) << line;
    while (std::getline(in, line)) {
        if (line.size() == 49) continue;  // node list: site, entry, cell
        if (line.rfind("EndOfFile__EndOfFile__EndOfFile_", 0) == 0) continue;
        EXPECT_EQ(line.size(), 124u) << line;
        ByNode r;
        r.site = trim(line.substr(0, 32));
        r.entry = std::atoi(line.substr(33, 8).c_str());
        r.cell = std::atoi(line.substr(41, 8).c_str());
        const auto g = [&](int k) { return std::atof(line.substr(49 + 15 * static_cast<std::size_t>(k), 15).c_str()); };
        r.time = g(0);
        r.q = g(1);
        r.hwell = g(2);
        r.hcell = g(3);
        r.qw = g(4);
        out.push_back(r);
    }
    return out;
}

// The start-of-run list of a BYNODE file: site, entry and cell of every
// node (A32, 1X, 2I8).
struct ListedNode {
    std::string site;
    int entry = 0, cell = 0;
};

std::vector<ListedNode> bynode_list(const fs::path& p) {
    std::vector<ListedNode> out;
    std::istringstream in(read_file(p));
    for (std::string line; std::getline(in, line);) {
        if (line.size() != 49) continue;
        out.push_back({trim(line.substr(0, 32)), std::atoi(line.substr(33, 8).c_str()),
                       std::atoi(line.substr(41, 8).c_str())});
    }
    return out;
}

std::vector<std::string> tab_fields(const std::string& s, char sep) {
    std::vector<std::string> v;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            v.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    v.push_back(cur);
    return v;
}

void expect_mnw1_budget_closes(const RunResult& r, const std::string& listing, double out) {
    const auto tables = read_budget_tables(r.dir / listing);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 1e-3);
    EXPECT_NEAR(tables[0].out.at("MNW"), out, 1e-3 * out);
}

// A well whose second line carries MN: one level for both nodes, the rate
// split as the layers' transmissivities, and the files of the package.
TEST(Mnw1, MultiNodeWellSplitsItsRateAndWritesItsFiles) {
    const RunResult r = run_case("mnw", "m1split.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto nodes = read_bynode(r.dir / "m1split.bynode");
    ASSERT_EQ(nodes.size(), 2u);
    const struct {
        int cell;
        double q;
    } want[] = {{221, -250.0}, {662, -750.0}};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(nodes[k].site, "W2L");
        EXPECT_EQ(nodes[k].cell, want[k].cell);
        EXPECT_NEAR(nodes[k].q, want[k].q, 0.05);
        EXPECT_NEAR(nodes[k].hwell - nodes[k].hcell, -2.1041, 1e-3);
    }
    EXPECT_NEAR(nodes[0].hwell, nodes[1].hwell, 1e-6);
    expect_mnw1_budget_closes(r, "m1split.lst", 1000.0);

    // The list at the head of the file: the cell of each node, (layer - 1)
    // 21 21 + (row - 1) 21 + column.
    const auto listed = bynode_list(r.dir / "m1split.bynode");
    ASSERT_EQ(listed.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(listed[static_cast<std::size_t>(k)].site, "W2L");
        EXPECT_EQ(listed[static_cast<std::size_t>(k)].entry, k + 1);
        EXPECT_EQ(listed[static_cast<std::size_t>(k)].cell, k * 21 * 21 + 10 * 21 + 11);
    }

    // The full cell-by-cell term holds the node flows at their cells.
    const auto terms = read_budget_file(r.dir / "m1split.cbc");
    const BudgetTerm* t = find_term(terms, "MNW", 1, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, "             MNW");
    EXPECT_NEAR(t->at(11, 11, 1), nodes[0].q, 1e-2);
    EXPECT_NEAR(t->at(11, 11, 2), nodes[1].q, 1e-2);

    // QSUM: 134 characters, the well's inflow and total.
    std::istringstream qs(r.text("m1split.qsum"));
    std::string line, rec;
    while (std::getline(qs, line)) {
        if (line.size() == 134) rec = line;
    }
    ASSERT_EQ(rec.size(), 134u);
    EXPECT_EQ(rec.substr(32, 12), " 00001-00002");
    EXPECT_NEAR(std::atof(rec.substr(59, 15).c_str()), -1000.0, 0.05);  // Qin
    EXPECT_NEAR(std::atof(rec.substr(89, 15).c_str()), -1000.0, 0.05);  // Qsum

    // WEL1: the first line, then a count that equals the records after it.
    std::istringstream wl(r.text("m1split.wel"));
    std::vector<std::string> wel;
    while (std::getline(wl, line)) wel.push_back(line);
    ASSERT_EQ(wel.size(), 4u);
    EXPECT_EQ(wel[0], "        10        50         0");
    EXPECT_EQ(std::atoi(wel[1].c_str()), 2);
    EXPECT_EQ(wel[2].substr(0, 29), "        1        11        11");

    // The site file: a header with the node columns, one line per step.
    std::istringstream site(r.text("OUTput_MNW.W2L.txt"));
    std::getline(site, line);
    EXPECT_EQ(tab_fields(line, '\t'), (std::vector<std::string>{"TIME", "Discharge", "H-Well", "Concentration", "Net-Inflow",
                                                           "Net-Outflow", "Node0000221", "Node0000662"}));
    std::getline(site, line);
    const auto v = tab_fields(line, '\t');
    ASSERT_EQ(v.size(), 8u) << line;
    EXPECT_NEAR(std::atof(v[0].c_str()), 1.0, 1e-9);
    EXPECT_NEAR(std::atof(v[1].c_str()), -1000.0, 0.05);
    EXPECT_NEAR(std::atof(v[6].c_str()), -250.0, 0.05);
    EXPECT_NEAR(std::atof(v[7].c_str()), -750.0, 0.05);
    EXPECT_FALSE(std::getline(site, line)) << line;
}

// A well whose level would fall to 39.084 is held at 40, given as a level
// or as a drawdown of 10 below its reference elevation (the starting head
// 50): it then takes 916.05.
TEST(Mnw1, LimitHoldsTheWellLevel) {
    const RunResult f = run_case("mnw", "m1free.nam");
    ASSERT_EQ(f.status, 0) << f.console;
    const auto free = read_bynode(f.dir / "m1free.bynode");
    ASSERT_EQ(free.size(), 1u);
    EXPECT_NEAR(free[0].q, -1000.0, 1e-3);
    EXPECT_NEAR(free[0].hwell, 39.084, 1e-3);
    for (const char* name : {"m1hlim", "m1dd"}) {
        SCOPED_TRACE(name);
        const RunResult r = run_case("mnw", std::string(name) + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto n = read_bynode(r.dir / (std::string(name) + ".bynode"));
        ASSERT_EQ(n.size(), 1u);
        EXPECT_NEAR(n[0].q, -916.05, 0.02);
        EXPECT_NEAR(n[0].hcell, 47.710, 1e-3);
        EXPECT_NEAR(n[0].hwell, 40.0, 1e-4);
        expect_mnw1_budget_closes(r, std::string(name) + ".lst", 916.05);
        // PREFIX:lim names the site file.
        std::istringstream site(r.text("lim.LIM.txt"));
        std::string line;
        std::getline(site, line);
        EXPECT_EQ(line, "TIME\tDischarge\tH-Well\tConcentration");
        std::getline(site, line);
        const auto v = tab_fields(line, '\t');
        ASSERT_EQ(v.size(), 4u) << line;
        EXPECT_NEAR(std::atof(v[1].c_str()), -916.05, 0.02);
    }
}

// Well lines read from a REDIRECT file (a name with a blank in it): a MULTI
// line makes one well from the cell of the line before to its own, each
// cell once, the rates summed.
TEST(Mnw1, RedirectedMultiLineMakesOneWellAlongARow) {
    const RunResult r = run_case("mnw", "m1multi.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto nodes = read_bynode(r.dir / "m1multi.bynode");
    ASSERT_EQ(nodes.size(), 3u);
    double sum = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(nodes[k].site, "ROW5");
        EXPECT_EQ(nodes[k].cell, 39 + static_cast<int>(k));
        EXPECT_NEAR(nodes[k].hwell, nodes[0].hwell, 1e-6);
        EXPECT_LT(nodes[k].q, 0.0);
        sum += nodes[k].q;
    }
    EXPECT_NEAR(sum, -600.0, 0.01);
    expect_mnw1_budget_closes(r, "m1multi.lst", 600.0);
    std::istringstream site(r.text("OUTput_MNW.ROW5.txt"));
    std::string line;
    std::getline(site, line);
    EXPECT_NE(line.find("Node0000039\tNode0000040\tNode0000041"), std::string::npos) << line;
}

// The well table of the listing: entry, layer, row, column, then the
// cut-off and switch-on percentages and the site (1X,4I6,6G11.4,G13.6,I10,
// G13.6,2F10.3,2X,A32).
struct TableRow {
    int entry = 0, lay = 0, row = 0, col = 0;
    double qoff = 0, qon = 0;
    std::string site;
};

std::vector<TableRow> well_table(const std::string& lst) {
    std::vector<TableRow> out;
    std::istringstream in(lst);
    std::string line;
    bool table = false;
    while (std::getline(in, line)) {
        if (line.rfind("    No.   Lay   Row   Col    Stress", 0) == 0) {
            table = true;
            continue;
        }
        if (!table) continue;
        if (line.size() < 149) break;
        TableRow t;
        const auto i = [&](std::size_t at) { return std::atoi(line.substr(at, 6).c_str()); };
        t.entry = i(1);
        t.lay = i(7);
        t.row = i(13);
        t.col = i(19);
        t.qoff = std::atof(line.substr(127, 10).c_str());
        t.qon = std::atof(line.substr(137, 10).c_str());
        t.site = trim(line.substr(149));
        out.push_back(t);
    }
    return out;
}

// The 3 by 3 grid held at 50 m along its west column only, so that the
// cells of the last row and column are active.
void hold_west_column(const fs::path& dir) {
    vesk_test::write_file(dir / "grid3.bas", "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1\n-1 1 1\n-1 1 1\n-999.0\nCONSTANT 50.0\n");
}

// A well in the last row and column of the grid is kept; lines beyond the
// last column or row are rejected and their rates summed. QCUT gives rates
// that become fractions of the well's rate, %CUT percentages; each line
// keeps its own pair.
TEST(Mnw1, CutOffFractionsAndTheCellsAtTheGridsEdge) {
    const fs::path dir = copy_case("mnw", "m1edge");
    hold_west_column(dir);
    const double q1 = -1000.0, q2 = -100.0, off1 = 100.0, on1 = 200.0, off2 = 5.0, on2 = 10.0;
    vesk_test::write_file(dir / "m1free.mnw1",
                          "5 50\n0\nFILE:m1free.bynode BYNODE:32 ALLTIME\n4\n"
                          "1 2 2 -1000.0 -1 0.1 0 -1.0E26 0 1 QCUT 100 200 SITE:FREE\n"
                          "1 3 3 -100.0 -1 0.1 0 -1.0E26 0 2 %CUT 5 10 SITE:EDGE\n"
                          "1 2 4 -50.0\n"
                          "1 4 1 -30.0\n");
    const RunResult r = run_in(dir, "m1free.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("m1free.lst");
    const auto rows = well_table(lst);
    ASSERT_EQ(rows.size(), 2u) << lst;
    const struct {
        int row, col;
        double qoff, qon;
        const char* site;
    } want[] = {{2, 2, off1 * 100.0 / q1, on1 * 100.0 / q1, "FREE"}, {3, 3, off2, on2, "EDGE"}};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].entry, static_cast<int>(k) + 1);
        EXPECT_EQ(rows[k].lay, 1);
        EXPECT_EQ(rows[k].row, want[k].row);
        EXPECT_EQ(rows[k].col, want[k].col);
        EXPECT_NEAR(rows[k].qoff, want[k].qoff, 1e-3);
        EXPECT_NEAR(rows[k].qon, want[k].qon, 1e-3);
        EXPECT_EQ(rows[k].site, want[k].site);
    }
    const auto rej = lst.find(" wells were outside of the model domain.");
    ASSERT_NE(rej, std::string::npos) << lst;
    const auto bol = lst.rfind('\n', rej) + 1;
    EXPECT_EQ(std::atoi(lst.substr(bol, rej - bol).c_str()), 2);
    const std::string total = "The rejected pumpage totaled: ";
    const auto sum = lst.find(total);
    ASSERT_NE(sum, std::string::npos);
    EXPECT_NEAR(std::atof(lst.substr(sum + total.size(), 14).c_str()), -50.0 - 30.0, 1e-6);
    // Both kept wells pump their full rates.
    const auto nodes = read_bynode(r.dir / "m1free.bynode");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_NEAR(nodes[0].q, q1, 1e-3);
    EXPECT_NEAR(nodes[1].q, q2, 1e-3);
    EXPECT_EQ(nodes[1].cell, 9);
}

// With REF:2 the reference elevation of a well given in period 2 is the
// head of its cell at the start of that period, not the starting head: a
// drawdown limit of 5 then holds the well 5 below the cell head that the
// smaller rate of period 1 left.
TEST(Mnw1, ReferenceElevationsOfALaterPeriodAreItsStartingHeads) {
    const fs::path dir = copy_case("mnw", "m1ref");
    edit_file(dir, "grid3.dis", "1 3 3 1 4 2", "1 3 3 2 4 2");
    edit_file(dir, "grid3.dis", "1.0 1 1.0 SS", "1.0 2 1.0 SS\n1.0 1 1.0 SS");
    vesk_test::write_file(dir / "model.oc", "HEAD SAVE UNIT 30\nCOMPACT BUDGET\nPERIOD 1 STEP 2\n  PRINT BUDGET\n"
                                            "PERIOD 2 STEP 1\n  PRINT BUDGET\n");
    const double dd = 5.0;
    vesk_test::write_file(dir / "m1free.mnw1", "5 50 0 REF:2\n0\nFILE:m1free.bynode BYNODE:32 ALLTIME\n"
                                               "1\n1 2 2 -500.0 -1 0.1 SITE:REF\n"
                                               "1\n1 2 2 -1000.0 -1 0.1 0 5.0 DD SITE:REF\n");
    const RunResult r = run_in(dir, "m1free.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto n = read_bynode(r.dir / "m1free.bynode");
    ASSERT_EQ(n.size(), 3u);
    EXPECT_NEAR(n[0].q, -500.0, 1e-3);
    EXPECT_NEAR(n[1].hcell, n[0].hcell, 1e-4) << "a steady period";
    EXPECT_LT(n[1].hcell, 50.0 - 1.0);
    // The limit binds: the well takes less than its rate.
    EXPECT_GT(n[2].q, -1000.0 + 1.0);
    EXPECT_NEAR(n[2].hwell, n[1].hcell - dd, 1e-3);
}

TEST(Mnw1, RefusedInput) {
    const struct {
        const char* nam;
        const char* listing;
    } rows[] = {
        {"r_nest", "REDIRECT inside a redirected file (file r_nest1.txt, line 2)"},
        {"r_unit", "the BYNODE file line names unit 7, which is open already on"},
        {"r_file", "the WEL1 file line names r_file.lst, which is open already on unit 7"},
        {"r_sites", "the sites a/b and a_b would both write the file OUTput_MNW.a_b.txt"},
        {"r_over", " nwell2(   2) IS GREATER THAN mxwel2(   1)"},
        {"r_eof", "input ends before well line 2 of stress period 1"},
        {"r_qcut", "QCUT is not followed by a number (file r_qcut.mnw1, line 4)"},
        {"r_period", "the first line of stress period 1 holds no number of wells"},
        {"r_mn", "MN on the first well line of stress period 1 has no well to continue"},
        {"r_power", " Power term of"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nam);
        const RunResult r = run_case("mnw", std::string(row.nam) + ".nam");
        expect_refused(r, std::string(row.nam) + ".lst", {.status = 99, .listing = row.listing, .console = {}});
    }
}

}  // namespace
