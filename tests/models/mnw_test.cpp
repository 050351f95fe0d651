// Multi-node wells end to end. The cases' numbers follow from the cells'
// geometry: 100 m cells give an equivalent radius of 0.28 x 100 x sqrt(2) / 2
// = 19.799 m, so with T 100 m2/d and rw 0.1 m a THIEM node has
// CWC = 2 pi T / ln(197.99) = 118.815 m2/d, and the well head lies
// Q / CWC below the cell head.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// A record of a node file: well, node, layer, row, column, time, node flow,
// well head, cell head.
struct NodeRecord {
    std::string well;
    int node = 0, lay = 0, row = 0, col = 0;
    double totim = 0, q = 0, hwell = 0, hcell = 0;
};

// The records of an MNWI node file (title line first), read by their
// columns: A20, four I6, 1X, four E14.6.
std::vector<NodeRecord> read_nodes(const fs::path& p) {
    std::vector<NodeRecord> out;
    std::istringstream in(read_file(p));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("WELLID                NODE   Lay", 0), 0u) << line;
    while (std::getline(in, line)) {
        EXPECT_GE(line.size(), 20u + 24u + 1u + 56u) << line;
        NodeRecord r;
        r.well = trim(line.substr(0, 20));
        r.node = std::atoi(line.substr(20, 6).c_str());
        r.lay = std::atoi(line.substr(26, 6).c_str());
        r.row = std::atoi(line.substr(32, 6).c_str());
        r.col = std::atoi(line.substr(38, 6).c_str());
        r.totim = std::atof(line.substr(45, 14).c_str());
        r.q = std::atof(line.substr(59, 14).c_str());
        r.hwell = std::atof(line.substr(73, 14).c_str());
        r.hcell = std::atof(line.substr(87, 14).c_str());
        out.push_back(r);
    }
    return out;
}

const NodeRecord* node_of(const std::vector<NodeRecord>& v, const std::string& well, int node = 1) {
    for (const auto& r : v) {
        if (r.well == well && r.node == node) return &r;
    }
    return nullptr;
}

// The CWC column of a well's node in the listing's conductance table.
double listed_cwc(const std::string& lst, const std::string& well, int node = 1) {
    char pos[8];
    std::snprintf(pos, sizeof pos, "%3d", node);
    std::istringstream in(lst);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind(well, 0) == 0 && l.size() > 30 && l.substr(15, 3) == pos) return std::atof(l.substr(18, 12).c_str());
    }
    return -1.0;
}

void expect_budget_closes(const RunResult& r, const std::string& listing, double mnw_out) {
    const auto tables = read_budget_tables(r.dir / listing);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 1e-3);
    EXPECT_NEAR(tables[0].out.at("MNW2"), mnw_out, 1e-3 * mnw_out);
}

TEST(Mnw2, ConductanceByLossType) {
    const struct {
        const char* well;
        double cwc;
    } cwc[] = {{"THIEM", 118.815}, {"SKIN", 54.511}, {"GENERAL", 48.980}}, trpy[] = {{"ANISO", 58.821}};
    const struct {
        const char* nam;
        std::vector<std::pair<const char*, double>> wells;
    } runs[] = {{"cwc", {{cwc[0].well, cwc[0].cwc}, {cwc[1].well, cwc[1].cwc}, {cwc[2].well, cwc[2].cwc}}},
                {"trpy", {{trpy[0].well, trpy[0].cwc}}}};
    for (const auto& run : runs) {
        // Each run replaces the scratch copy of the one before.
        const RunResult r = run_case("mnw", std::string(run.nam) + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto nodes = read_nodes(r.dir / (std::string(run.nam) + ".bynd"));
        for (const auto& [well, want] : run.wells) {
            SCOPED_TRACE(std::string(run.nam) + " " + well);
            EXPECT_NEAR(listed_cwc(r.text(std::string(run.nam) + ".lst"), well), want, 0.01);
            const NodeRecord* n = node_of(nodes, well);
            ASSERT_NE(n, nullptr);
            EXPECT_NEAR(n->q, -1000.0, 1e-3);
            EXPECT_NEAR(n->hwell - n->hcell, -1000.0 / want, 2e-3);
        }
        expect_budget_closes(r, std::string(run.nam) + ".lst", 1000.0 * static_cast<double>(run.wells.size()));
    }
}

// The compact cell-by-cell list of the wells: one entry per node with the
// well's auxiliary value, flows equal to the node flows.
TEST(Mnw2, CompactRecordsCarryNodeFlowsAndAuxiliaries) {
    const RunResult r = run_case("mnw", "cwc.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    Records rec(r.dir / "cwc.cbc");
    bool found = false;
    while (rec.more()) {
        const std::string head = rec.next();
        const std::string text = head.substr(8, 16);
        const int nlay = item<std::int32_t>(head, 32);
        if (nlay > 0) {
            rec.next();
            continue;
        }
        const std::string h2 = rec.next();
        const int itype = item<std::int32_t>(h2, 0);
        if (text != "            MNW2") {
            // Other compact terms of this case are plain lists or arrays.
            if (itype == 5) {
                const int nval = item<std::int32_t>(rec.next(), 0);
                if (nval > 1) rec.next();
                const int n = item<std::int32_t>(rec.next(), 0);
                for (int i = 0; i < n; ++i) rec.next();
            } else if (itype == 2) {
                const int n = item<std::int32_t>(rec.next(), 0);
                for (int i = 0; i < n; ++i) rec.next();
            } else {
                rec.next();
            }
            continue;
        }
        found = true;
        ASSERT_EQ(itype, 5);
        EXPECT_EQ(item<std::int32_t>(rec.next(), 0), 2);  // one auxiliary + 1
        EXPECT_EQ(rec.next().substr(0, 5), "DEPTH");
        ASSERT_EQ(item<std::int32_t>(rec.next(), 0), 3);
        const struct {
            int cell;
            float aux;
        } want[] = {{2 * 9 + 3, 5.0f}, {2 * 9 + 7, 6.0f}, {6 * 9 + 5, 7.0f}};
        for (const auto& w : want) {
            const std::string e = rec.next();
            EXPECT_EQ(item<std::int32_t>(e, 0), w.cell);
            EXPECT_NEAR(item<float>(e, 4), -1000.0f, 1e-2f);
            EXPECT_EQ(item<float>(e, 8), w.aux);
        }
    }
    EXPECT_TRUE(found) << "no MNW2 term";
}

// One well with a node in each of two layers of T 100 and 300: the node
// flows split as the transmissivities, so both layers draw down alike.
TEST(Mnw2, RateSplitsOverNodesByConductance) {
    const RunResult r = run_case("mnw", "split.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto nodes = read_nodes(r.dir / "split.bynd");
    const NodeRecord* n1 = node_of(nodes, "W1", 1);
    const NodeRecord* n2 = node_of(nodes, "W1", 2);
    ASSERT_TRUE(n1 != nullptr && n2 != nullptr);
    EXPECT_NEAR(n1->q, -250.0, 0.05);
    EXPECT_NEAR(n2->q, -750.0, 0.05);
    EXPECT_NEAR(n1->hcell, n2->hcell, 1e-4);
    EXPECT_NEAR(n1->hwell - n1->hcell, -2.1041, 1e-3);
    EXPECT_NEAR(n2->hwell - n2->hcell, -2.1041, 1e-3);
    // The full cell-by-cell term holds the node flows at their cells.
    const auto terms = read_budget_file(r.dir / "split.cbc");
    const BudgetTerm* t = find_term(terms, "MNW2", 1, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->at(11, 11, 1), n1->q, 1e-2);
    EXPECT_NEAR(t->at(11, 11, 2), n2->q, 1e-2);
    expect_budget_closes(r, "split.lst", 1000.0);
    // The site file: A20, six E14.6, then node and borehole flows as E12.4.
    std::istringstream site(r.text("split.site"));
    std::string title, line;
    std::getline(site, title);
    EXPECT_NE(title.find("hwell Flow@Nd-->1           2 QBH_seg-->1           2"), std::string::npos) << title;
    std::getline(site, line);
    ASSERT_EQ(line.size(), 20u + 6u * 14u + 4u * 12u) << line;
    EXPECT_EQ(trim(line.substr(0, 20)), "W1");
    EXPECT_NEAR(std::atof(line.substr(20 + 3 * 14, 14).c_str()), -1000.0, 1e-2);  // Qnet
    const double want[] = {-250.0, -750.0, 1000.0, 750.0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(std::atof(line.substr(104 + 12 * static_cast<std::size_t>(k), 12).c_str()), want[k], 0.05) << k;
    }
}

// A well in the middle of 3 x 3 cells with a ring at 50 m: free it would
// draw its head to 39.084; held at 40 it takes 916.05.
TEST(Mnw2, HeadLimitHoldsTheWellHead) {
    const RunResult free = run_case("mnw", "free.nam");
    ASSERT_EQ(free.status, 0) << free.console;
    const NodeRecord* f = node_of(read_nodes(free.dir / "free.bynd"), "LIM");
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->hwell, 39.084, 1e-3);

    const RunResult r = run_case("mnw", "hlim.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const NodeRecord* n = node_of(read_nodes(r.dir / "hlim.bynd"), "LIM");
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->q, -916.05, 0.02);
    EXPECT_NEAR(n->hcell, 47.710, 1e-3);
    EXPECT_NEAR(n->hwell, 40.0, 1e-4);
    expect_budget_closes(r, "hlim.lst", 916.05);
}

// A pump whose capacity falls with the lift 150 - hwell: 0 at a lift of 95,
// 1500 at 80 and the first period's 2000 at 50, linear in between. Asked
// for 2000 in periods 1 and 2 it delivers what its curve gives at the lift
// it ends with; asked for 600 in period 3 it pumps 600 although its curve
// would give more: the capacity only lowers a rate, also when the capacity
// iterations stop on a well head that no longer changes.
TEST(Mnw2, PumpCapacityOnlyLowersTheDesiredRate) {
    const RunResult r = run_case("mnw", "cap.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto nodes = read_nodes(r.dir / "cap.bynd");
    ASSERT_EQ(nodes.size(), 3u);
    for (int kper = 1; kper <= 2; ++kper) {
        SCOPED_TRACE(kper);
        const NodeRecord& n = nodes[static_cast<std::size_t>(kper - 1)];
        const double lift = 150.0 - n.hwell;
        ASSERT_GT(lift, 50.0);
        ASSERT_LT(lift, 80.0);
        const double capacity = 1500.0 + 500.0 * (80.0 - lift) / 30.0;
        EXPECT_NEAR(-n.q, capacity, 0.01 * capacity);
        EXPECT_LT(-n.q, 1990.0);
    }
    EXPECT_NEAR(nodes[2].q, -600.0, 1e-3);
    const double lift3 = 150.0 - nodes[2].hwell;
    EXPECT_GT(1500.0 + 500.0 * (80.0 - lift3) / 30.0, 1800.0) << "the curve offers more than 600";
    const std::string lst = r.text("cap.lst");
    EXPECT_NE(lst.find("  Capacity Q calculations stopped iter. no.   3 due to hwell change less than HWtol for well CAP"),
              std::string::npos)
        << "the capacity iterations of period 3 end on the well head";
    const auto tables = read_budget_tables(r.dir / "cap.lst");
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_NEAR(tables[2].out.at("MNW2"), 600.0, 1e-3);
}

// A screen through the middle half of the layer: the listed screen and
// conductance, and the head loss across it. Half the THIEM conductance,
// 59.4075, in series with the partial-penetration loss 4.15318 per 1000
// withdrawn gives 1 / (0.00415318 + 1 / 59.4075) = 47.651.
TEST(Mnw2, PartialPenetrationAddsItsLoss) {
    const RunResult r = run_case("mnw", "pp.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("pp.lst");
    EXPECT_NEAR(listed_cwc(lst, "PART"), 47.651, 0.01);
    EXPECT_NE(lst.find("PART             1  47.651      10.000      0.0000      7.5000      2.5000     0.50000"),
              std::string::npos);
    const NodeRecord* n = node_of(read_nodes(r.dir / "pp.bynd"), "PART");
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->hwell - n->hcell, -20.986, 2e-3);
}

// A horizontal well along row 5 in columns 3, 4 and 6: the pieces of the
// adjacent nodes meet at their common face, the gap of column 5 is closed
// casing.
TEST(Mnw2, HorizontalWellPieces) {
    const RunResult r = run_case("mnw", "horiz.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("horiz.lst");
    const auto at = lst.find("Segment Information for Well HORIZ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(lst.substr(at));
    std::string l;
    std::getline(in, l);
    std::getline(in, l);
    std::vector<double> len, tilt, mapang;
    std::vector<std::string> lines;
    for (int k = 0; k < 7 && std::getline(in, l); ++k) lines.push_back(l);
    ASSERT_EQ(lines.size(), 7u);
    // Node 1 piece 2, node 2 pieces 1 and 2, the casing line, node 3.
    const auto length = [](const std::string& s) { return std::atof(s.substr(24, 16).c_str()); };
    EXPECT_NEAR(length(lines[1]) + length(lines[2]), 100.0, 1e-3);
    EXPECT_NEAR(std::atof(lines[1].substr(40, 12).c_str()), 90.0, 1e-4);
    EXPECT_NEAR(std::atof(lines[1].substr(52, 12).c_str()), 360.0, 1e-3);
    EXPECT_EQ(lines[4].rfind("   Closed casing length = ", 0), 0u) << lines[4];
    EXPECT_NEAR(std::atof(lines[4].substr(26).c_str()), 100.0, 1e-3);
    expect_budget_closes(r, "horiz.lst", 1000.0);
}

// The conductances of the horizontal well's pieces. A piece along a row of
// length L takes L WX, WX = CX / ln(ROX / rw) / DX, in a slab of half the
// layer's thickness (DZ = 5): KY = T / DZ = 20, KZ = T / b = 10 (the flow
// package's vertical conductivity of a 10 m layer of T 100), ROX = 0.28
// sqrt(100^2 sqrt(KZ/KY) + 5^2 sqrt(KY/KZ)) / ((KZ/KY)^0.25 + (KY/KZ)^0.25)
// = 11.6269 and CX = 2 pi 100 sqrt(KZ KY) = 8885.77: WX = 18.6836 per m,
// 934.18 for the 50 m from a cell's centre to its face. The first node's
// upper piece is the vertical screen of half the layer above its centre,
// 2 pi (T / 2) / ln(197.99) = 59.4075; the last node has two equal pieces,
// the one towards node 2 and its mirror image.
TEST(Mnw2, HorizontalWellPiecesTakeTheConductanceAlongTheRow) {
    const RunResult r = run_case("mnw", "horiz.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("horiz.lst");
    const double piece = 934.181;
    const double want[] = {59.4075 + piece, 2.0 * piece, 2.0 * piece};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(listed_cwc(lst, "HORIZ", n), want[n - 1], 0.05);
    }
    const auto at = lst.find("Segment Information for Well HORIZ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(lst.substr(at));
    std::string l;
    std::getline(in, l);
    std::getline(in, l);
    std::vector<double> pieces;
    for (int k = 0; k < 7 && std::getline(in, l); ++k) {
        if (l.rfind("   Closed casing", 0) != 0) pieces.push_back(std::atof(l.substr(64, 12).c_str()));
    }
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_NEAR(pieces[0], 59.4075, 0.01);
    for (std::size_t k = 1; k < 6; ++k) EXPECT_NEAR(pieces[k], piece, 0.05) << "piece " << k;
}

// A well slanting down a row from the centre of a cell of layer 1 (20 to
// 10 m, T 100) to the centre of the next column's cell in layer 2 (10 to
// -10 m, T 200), on cells of 100 by 50 m. The segment from z 15 to 0 over
// 100 m (tilt arccos(15 / 101.119) = 81.469 degrees) leaves the first cell
// through its bottom at x 33.33 m on, so the pieces are 33.706 and 67.412 m
// long. Along a row a piece of length L takes L / (sin^2 tilt / WX + cos^2
// tilt / WZ), in the slab of half its layer: for node 1 (DZ 5, KX = KY = 20,
// KZ = T / b = 10) ROZ = 0.28 sqrt(100^2 + 50^2) / 2 = 15.6525, CZ = 2 pi 5
// 20, WZ = CZ / ln(ROZ / 0.1) / DZ = 24.8681; ROX = 0.28 sqrt(50^2
// sqrt(KZ/KY) + 5^2 sqrt(KY/KZ)) / ((KZ/KY)^0.25 + (KY/KZ)^0.25) = 5.85669,
// CX = 2 pi 100 sqrt(KZ KY), WX = 21.8314: 737.84, plus the vertical piece
// of the upper half, 2 pi 50 / ln(156.525) = 62.170. Node 2 (DZ 10, the same
// conductivities): WZ = 24.8681, ROX = 6.02649, WX = 21.6792: 1465.59 for
// each of its two pieces.
TEST(Mnw2, SlantedWellPiecesWeighTheirDirections) {
    const RunResult r = run_case("mnw", "slant.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("slant.lst");
    EXPECT_NEAR(listed_cwc(lst, "SLANT", 1), 62.170 + 737.838, 0.02);
    EXPECT_NEAR(listed_cwc(lst, "SLANT", 2), 2.0 * 1465.585, 0.2);
    const auto at = lst.find("Segment Information for Well SLANT");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(lst.substr(at));
    std::string l;
    std::getline(in, l);
    std::getline(in, l);
    const double want[4][3] = {{5.0, 0.0, 62.170}, {33.7062, 81.4692, 737.838}, {67.4125, 81.4692, 1465.585},
                               {67.4125, 81.4692, 1465.585}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(static_cast<bool>(std::getline(in, l)));
        ASSERT_GE(l.size(), 76u) << l;
        EXPECT_NEAR(std::atof(l.substr(24, 16).c_str()), want[k][0], 2e-3);
        EXPECT_NEAR(std::atof(l.substr(40, 12).c_str()), want[k][1], 2e-3);
        EXPECT_NEAR(std::atof(l.substr(64, 12).c_str()), want[k][2], 2e-3 * want[k][2]);
    }
    expect_budget_closes(r, "slant.lst", 1000.0);
}

// The hydrogeologic-unit twin of a three-layer layer-property model, one
// unit per layer with each layer's conductivities: the wells' cells get the
// same transmissivities and (for the loss of the screens through half a
// layer) the same vertical conductivity, so heads, node flows and well heads
// agree. The layers' vertical conductivities differ (1, 0.5, 2), so a value
// taken from the resistance between cell centres would shift the split of
// the two-node well.
TEST(Mnw2, HydrogeologicUnitsGiveTheLayerPropertyWells) {
    for (const std::string pkg : {"mnw2", "mnw1"}) {
        SCOPED_TRACE(pkg);
        const std::string lpf = "three_" + pkg + "_lpf", huf = "three_" + pkg + "_huf";
        const RunResult rl = run_case("huf", lpf + ".nam");
        ASSERT_EQ(rl.status, 0) << rl.console;
        const RunResult rh = run_in(rl.dir, huf + ".nam");
        ASSERT_EQ(rh.status, 0) << rh.console;
        const auto hl = read_heads(rl.dir / (lpf + ".hds"));
        const auto hh = read_heads(rh.dir / (huf + ".hds"));
        ASSERT_EQ(hl.size(), hh.size());
        ASSERT_FALSE(hl.empty());
        for (std::size_t n = 0; n < hl.size(); ++n) {
            ASSERT_EQ(hl[n].h.size(), hh[n].h.size());
            for (std::size_t c = 0; c < hl[n].h.size(); ++c) {
                EXPECT_NEAR(hh[n].h[c], hl[n].h[c], 1e-6 * std::max(1.0f, std::fabs(hl[n].h[c]))) << n << " " << c;
            }
        }
        // Every cell-by-cell record, the wells' among them.
        const auto fl = read_budget_file(rl.dir / (lpf + ".cbc"));
        const auto fh = read_budget_file(rh.dir / (huf + ".cbc"));
        ASSERT_EQ(fl.size(), fh.size());
        const std::string label = pkg == "mnw2" ? "MNW2" : "MNW";
        const BudgetTerm* wl = find_term(fl, label, 1, 1);
        const BudgetTerm* wh = find_term(fh, label, 1, 1);
        ASSERT_TRUE(wl != nullptr && wh != nullptr);
        // The two-node well draws from both layers.
        EXPECT_LT(wl->at(4, 3, 2), -1.0);
        EXPECT_LT(wl->at(4, 3, 3), -1.0);
        EXPECT_NEAR(wl->at(4, 3, 2) + wl->at(4, 3, 3), -100.0, 1e-3);
        for (std::size_t n = 0; n < fl.size(); ++n) {
            ASSERT_EQ(fl[n].q.size(), fh[n].q.size()) << fl[n].text;
            for (std::size_t q = 0; q < fl[n].q.size(); ++q) {
                EXPECT_NEAR(fh[n].q[q], fl[n].q[q], 1e-6 * std::max(1.0f, std::fabs(fl[n].q[q]))) << fl[n].text;
            }
        }
        if (pkg != "mnw2") continue;
        const auto nl = read_nodes(rl.dir / (lpf + ".bynd"));
        const auto nh = read_nodes(rh.dir / (huf + ".bynd"));
        ASSERT_EQ(nl.size(), 3u);
        ASSERT_EQ(nh.size(), nl.size());
        for (std::size_t n = 0; n < nl.size(); ++n) {
            EXPECT_EQ(nh[n].well, nl[n].well);
            // The file keeps six digits.
            EXPECT_NEAR(nh[n].q, nl[n].q, 1e-5 * std::fabs(nl[n].q));
            EXPECT_NEAR(nh[n].hwell, nl[n].hwell, 1e-5 * std::fabs(nl[n].hwell));
        }
    }
}

// The well of "split" (layers 10 to 0 and 0 to -10 m, T 100 and 300) given
// by one open interval instead of its nodes: an interval takes the layers
// whose part of the column it overlaps, so one that ends on the layers'
// common face stays in its own layer, and one over both splits its rate
// as the transmissivities, 250 and 750 of 1000.
TEST(Mnw2, AnOpenIntervalTakesTheLayersItOverlaps) {
    const struct {
        const char* tag;
        const char* interval;  // Ztop Zbotm row col
        std::vector<std::pair<int, double>> nodes;  // layer, node flow
    } cases[] = {
        {"int_upper", "10.0 0.0 11 11", {{1, -1000.0}}},
        {"int_lower", "0.0 -10.0 11 11", {{2, -1000.0}}},
        {"int_both", "10.0 -10.0 11 11", {{1, -250.0}, {2, -750.0}}},
        {"int_inner", "5.0 -5.0 11 11", {{1, -250.0}, {2, -750.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const fs::path dir = copy_case("mnw", c.tag);
        vesk_test::write_file(dir / "split.mnw2", std::string("1 50 1\nW1 -1\nTHIEM 0 0 0 0\n0.1\n") + c.interval +
                                                      "\n1\nW1 -1000.0\n");
        const RunResult r = run_in(dir, "split.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto nodes = read_nodes(dir / "split.bynd");
        ASSERT_EQ(nodes.size(), c.nodes.size());
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            SCOPED_TRACE(k + 1);
            EXPECT_EQ(nodes[k].lay, c.nodes[k].first);
            EXPECT_EQ(nodes[k].row, 11);
            EXPECT_EQ(nodes[k].col, 11);
            EXPECT_NEAR(nodes[k].q, c.nodes[k].second, 0.05);
        }
        expect_budget_closes(r, "split.lst", 1000.0);
    }
}

// The well held at 40 m of "hlim" could take only 916.05 of the 1000 asked,
// a share of 0.916. A cut-off of 0.95 of the rate, given as a fraction
// (QCUT < 0) or as the rate 950 (QCUT > 0), switches it off; with a
// switch-on share of 1 it stays off, and the cell keeps the 50 m of the ring
// around it.
TEST(Mnw2, ACutOffSwitchesOffAWellThatCannotTakeItsShare) {
    const struct {
        const char* tag;
        const char* limits;
        const char* echo;  // the limits as the listing's G13.5 gives them
    } cases[] = {
        {"cut_fraction", "40.0 -1 0.95 1.0", "   Qfrcmn =   0.95000    \n   Qfrcmx =    1.0000    \n"},
        {"cut_rate", "40.0 1 950.0 1000.0",
         "   Qfrcmn =    950.00     L**3/T\n   Qfrcmx =    1000.0     L**3/T\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult r = run_edited("mnw", c.tag, "hlim.nam", "hlim.mnw2", "40.0 0", c.limits);
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_NE(r.text("hlim.lst").find(c.echo), std::string::npos) << r.text("hlim.lst");
        const NodeRecord* n = node_of(read_nodes(r.dir / "hlim.bynd"), "LIM");
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(n->q, 0.0, 1e-6);
        EXPECT_NEAR(n->hcell, 50.0, 1e-4) << "nothing is drawn from the aquifer";
    }
}

// Between its two fractions a well that has not been stopped keeps running
// at the rate its limiting head leaves it: the well of "hlim" with a share
// of 0.916 between a lower fraction of 0.5 (or the rate 500) and an upper
// one of 1 takes the 916.05 it took without a cut-off, its head at 40 m.
TEST(Mnw2, AWellBetweenItsCutOffFractionsRunsAtItsHeadLimitedRate) {
    const struct {
        const char* tag;
        const char* limits;
    } cases[] = {{"band_fraction", "40.0 -1 0.5 1.0"}, {"band_rate", "40.0 1 500.0 1000.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult r = run_edited("mnw", c.tag, "hlim.nam", "hlim.mnw2", "40.0 0", c.limits);
        ASSERT_EQ(r.status, 0) << r.console;
        const NodeRecord* n = node_of(read_nodes(r.dir / "hlim.bynd"), "LIM");
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(n->q, -916.05, 0.02);
        EXPECT_NEAR(n->hwell, 40.0, 1e-4);
        EXPECT_NEAR(n->hcell, 47.710, 1e-3);
        expect_budget_closes(r, "hlim.lst", 916.05);
    }
}

// A well asked for 1000 per node, held at 40 m, stopped below 0.7 of its
// rate and started again above 0.99, in the middle of a ring that stands at
// 47 m in a steady period, rises from 47 to 48.5 m over three steps of the
// second period (47.5, 48 and 48.5 m at their ends), and stands at 47, 49
// and 49 m in the one step of each of the last three, all without storage.
// With the ring four faces of 100 away and a THIEM conductance of 118.815
// the running well can take (ring - 40) / (1/400 + 1/118.815): 641.2 at
// 47 m, below 0.7 of its rate, 778.64 at 48.5 m and 824.44 at 49 m, inside
// the band. Stopped, its cell stands at the ring's head and its potential
// rate is 118.815 x (ring - 40). Each step judges it on its own heads, not
// on those it starts from:
// - period 1: it runs, then stops (641.2);
// - period 2: 0.891 and 0.950 of the rate at 47.5 and 48 m, inside the
//   band, so it stays stopped; at 48.5 m (1.010) it starts again in the
//   third step and takes 778.64;
// - period 3: at 47 m it can take only 641.2 and stops;
// - periods 4 and 5: 1.069 at 49 m, so it starts again and takes the
//   824.44 its limiting head leaves it, its cell at 49 - 824.44/400 =
//   46.939.
// The same holds node by node for a well of two nodes in two equal layers.
TEST(Mnw2, AStoppedWellStaysStoppedInsideItsBandAndStartsAgainAboveIt) {
    const double cwc = 118.815;
    const double ring_end[] = {47.0, 47.5, 48.0, 48.5, 47.0, 49.0, 49.0};
    const bool running[] = {false, false, false, true, false, true, true};
    constexpr int kSteps = 7;
    for (const auto& [nam, nodes] : {std::pair<const char*, int>{"recover", 1}, {"recover2", 2}}) {
        SCOPED_TRACE(nam);
        const RunResult r = run_case("mnw", std::string(nam) + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto recs = read_nodes(r.dir / (std::string(nam) + ".bynd"));
        ASSERT_EQ(recs.size(), static_cast<std::size_t>(kSteps * nodes));
        for (int s = 0; s < kSteps; ++s) {
            SCOPED_TRACE(s);
            const double ring = ring_end[s];
            const bool runs = running[s];
            const double q = runs ? -(ring - 40.0) / (1.0 / 400.0 + 1.0 / cwc) : 0.0;
            for (int k = 0; k < nodes; ++k) {
                const NodeRecord& n = recs[static_cast<std::size_t>(s * nodes + k)];
                EXPECT_EQ(n.node, k + 1);
                EXPECT_NEAR(n.totim, s + 1.0, 1e-9);
                EXPECT_NEAR(n.q, q, runs ? 0.02 : 1e-4);
                EXPECT_NEAR(n.hcell, ring + q / 400.0, 1e-3);
                EXPECT_NEAR(n.hwell, runs ? 40.0 : ring, 1e-3);
            }
        }
        const auto tables = read_budget_tables(r.dir / (std::string(nam) + ".lst"));
        ASSERT_EQ(tables.size(), static_cast<std::size_t>(kSteps));
        EXPECT_NEAR(tables.back().out.at("MNW2"), nodes * (49.0 - 40.0) / (1.0 / 400.0 + 1.0 / cwc), 0.05 * nodes);
        EXPECT_LT(std::fabs(tables.back().discrepancy()), 1e-3);
    }
}

// Two cut-off wells of "pair", each in a cell of its own inside the ring of
// fixed heads (50, 47, 44, 44, 47 and 50 m over six one-day periods), so
// neither draws on the other's cell. W1 asks for 1000 above 40 m and stops
// below 0.6 of its rate, starting again above 0.9; W2 asks for 800 above
// 42 m, stopping below 300 and starting again above 580. A running well
// takes (ring - limit) / (1/400 + 1/118.815) = 91.605 x (ring - limit); a
// stopped one, its cell at the ring's head, could take 118.815 x (ring -
// limit):
//   period  ring   W1 (0.6 / 0.9 of 1000)     W2 (300 / 580 of 800)
//   1       50     runs, 916.05               runs, 732.84
//   2       47     641.23, inside: runs       458.02, inside: runs
//   3       44     366.42 < 600: stops        183.21 < 300: stops
//   4       44     could 475.26: stopped      could 237.63: stopped
//   5       47     could 831.71: stopped      could 594.07 > 580: runs, 458.02
//   6       50     could 1188.2: runs, 916.05 runs, 732.84
// Each well does so whether it is alone or beside the other, in either
// order of the list, and W2 does so node by node, with half the rate per
// node, when its screen is two equal layers of half the transmissivity
// each. Every node's written flow is its conductance times the written
// well head less the cell head, and a well at its limit has that head.
TEST(Mnw2, CutOffWellsStopAndStartOnTheirOwnHeadsOverSixPeriods) {
    const double ring[] = {50.0, 47.0, 44.0, 44.0, 47.0, 50.0};
    struct Well {
        const char* name;
        const char* cell;
        const char* limits;
        double qdes, hlim;
        bool runs[6];
    };
    const Well w1{"W1", "2 2", "40.0 -1 0.6 0.9", -1000.0, 40.0, {true, true, false, false, false, true}};
    const Well w2{"W2", "2 4", "42.0 1 300.0 580.0", -800.0, 42.0, {true, true, false, false, true, true}};
    const struct {
        const char* tag;
        std::vector<const Well*> wells;
        int layers;
    } cases[] = {
        {"pair_w1", {&w1}, 1}, {"pair_w2", {&w2}, 1}, {"pair_w1w2", {&w1, &w2}, 1},
        {"pair_w2w1", {&w2, &w1}, 1}, {"pair_w2_layers", {&w2}, 2},
    };
    const double ro = 0.28 * std::sqrt(100.0 * 100.0 + 100.0 * 100.0) / 2.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const fs::path dir = copy_case("mnw", c.tag);
        const double t = 100.0 / c.layers;                      // per layer
        const double cwc = 2.0 * 3.141592653589793 * t / std::log(ro / 0.1);  // per node
        const double cring = 4.0 * t;                            // per layer
        std::string mnw2 = std::to_string(c.wells.size()) + " 0 1\n";
        for (const Well* w : c.wells) {
            mnw2 += std::string(w->name) + " " + std::to_string(c.layers) + "\nTHIEM 0 1 0 0\n0.1\n";
            for (int k = 1; k <= c.layers; ++k) mnw2 += std::to_string(k) + " " + w->cell + "\n";
            mnw2 += std::string(w->limits) + "\n";
        }
        mnw2 += std::to_string(c.wells.size()) + "\n";
        for (const Well* w : c.wells) mnw2 += std::string(w->name) + " " + std::to_string(w->qdes) + "\n";
        for (int p = 2; p <= 6; ++p) mnw2 += "-1\n";
        vesk_test::write_file(dir / "pair.mnw2", mnw2);
        if (c.layers == 2) {
            for (const char* f : {"bas", "dis", "bcf", "chd"}) edit_file(dir, "pair.nam", std::string("pair.") + f, std::string("pair2.") + f);
        }
        const RunResult r = run_in(dir, "pair.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text("pair.lst");
        for (const Well* w : c.wells) EXPECT_NEAR(listed_cwc(lst, w->name), cwc, 0.005) << w->name;
        const auto recs = read_nodes(dir / "pair.bynd");
        ASSERT_EQ(recs.size(), 6 * c.wells.size() * static_cast<std::size_t>(c.layers));
        const auto tables = read_budget_tables(dir / "pair.lst");
        ASSERT_EQ(tables.size(), 6u);
        std::size_t at = 0;
        for (int p = 0; p < 6; ++p) {
            SCOPED_TRACE(p + 1);
            double out = 0.0;
            for (const Well* w : c.wells) {
                SCOPED_TRACE(w->name);
                const bool runs = w->runs[p];
                // Per node: the limited rate of the running well, split
                // equally; 0 for a stopped one.
                const double q = runs ? -(ring[p] - w->hlim) / (1.0 / cring + 1.0 / cwc) : 0.0;
                ASSERT_LT(std::fabs(q) * c.layers, std::fabs(w->qdes)) << "the limit binds wherever the well runs";
                for (int k = 1; k <= c.layers; ++k) {
                    const NodeRecord& n = recs[at++];
                    EXPECT_EQ(n.well, w->name);
                    EXPECT_EQ(n.node, k);
                    EXPECT_NEAR(n.totim, p + 1.0, 1e-9);
                    EXPECT_NEAR(n.q, q, 0.01);
                    EXPECT_NEAR(n.hcell, ring[p] + q / cring, 1e-4);
                    EXPECT_NEAR(n.hwell, runs ? w->hlim : ring[p], 1e-4);
                    // The written values hold seven digits: a head's last
                    // one times the conductance bounds the identity.
                    EXPECT_NEAR(n.q, cwc * (n.hwell - n.hcell), 2.0e-5 * cwc + 1.0e-4)
                        << "flow " << n.q << " head " << n.hwell << " cell " << n.hcell;
                    out -= n.q;
                }
            }
            // A stopped well of two nodes still passes a trace of water
            // from one layer to the other, so the balance is judged on the
            // difference itself.
            const BudgetTable& b = tables[static_cast<std::size_t>(p)];
            EXPECT_NEAR(b.out.at("MNW2") - b.in.at("MNW2"), out, 0.01);
            EXPECT_LT(std::fabs(b.in_minus_out), 1e-3);
        }
    }
}

// The well of "cap" over its three periods of one day, watched by a site:
// each record holds the period's node flow as the inflow and net flow of
// the well (it withdraws), nothing as outflow, and the volume withdrawn so
// far, the sum of the day's flows.
TEST(Mnw2, ASiteRecordsTheFlowsOfItsWellAndTheirSumOverTime) {
    const fs::path dir = copy_case("mnw", "cap_site");
    vesk_test::write_file(dir / "cap.mnwi", "0 41 40\n1\nCAP 42 0 0\n");
    edit_file(dir, "cap.nam", "cwc.mnwi", "cap.mnwi\nDATA         42  cap.site REPLACE");
    const RunResult r = run_in(dir, "cap.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto nodes = read_nodes(dir / "cap.bynd");
    ASSERT_EQ(nodes.size(), 3u);
    std::istringstream site(r.text("cap.site"));
    std::string line;
    std::getline(site, line);
    EXPECT_NE(line.find("Qnet         QCumu         hwell"), std::string::npos) << line;
    double volume = 0.0;
    for (int kper = 1; kper <= 3; ++kper) {
        SCOPED_TRACE(kper);
        ASSERT_TRUE(static_cast<bool>(std::getline(site, line)));
        ASSERT_GE(line.size(), 21u + 6u * 14u) << line;
        EXPECT_EQ(trim(line.substr(0, 20)), "CAP");
        double v[6];
        for (int k = 0; k < 6; ++k) v[k] = std::atof(line.substr(21 + 14 * static_cast<std::size_t>(k), 14).c_str());
        const NodeRecord& n = nodes[static_cast<std::size_t>(kper - 1)];
        volume += 1.0 * n.q;
        EXPECT_NEAR(v[0], static_cast<double>(kper), 1e-6);  // days
        EXPECT_NEAR(v[1], n.q, 1e-5 * std::fabs(n.q));
        EXPECT_EQ(v[2], 0.0);
        EXPECT_NEAR(v[3], n.q, 1e-5 * std::fabs(n.q));
        EXPECT_NEAR(v[4], volume, 1e-5 * std::fabs(volume));
        EXPECT_NEAR(v[5], n.hwell, 1e-4);
    }
}

TEST(Mnw2, RefusedInput) {
    const struct {
        const char* nam;
        const char* stoptext;
        const char* listing;
    } rows[] = {
        {"badloss", "MNW2 ERROR - LOSSTYPE", "***ERROR*** LOSSTYPE Not Recognized; stopping."},
        {"dupid", "MNW2 ERROR - WELLID", "***ERROR*** (MNW2) non-unique MNWID:,"},
        {"outside", "MNW2 ERROR - Grid", "MNW2 Node not in grid; Layer, Row, Col="},
        {"ppneg", "MNW2 ERROR - PP", "***ERROR*** PP below 0"},
        {"nonodes", "MNW2 ERROR - NNODES", "***ERROR*** NNODES = 0 for well W"},
        {"mnwionly", "MNWI ERROR", "MNWI PACKAGE CAN ONLY BE USED IF MNW2 PACKAGE IS ACTIVE"},
        {"mnwiunit", "MNWI ERROR", "QSUMflag UNIT 45 IS NOT A FILE OPENED AS DATA IN THE NAME FILE"},
        // A site writes its unit at every step: one that is no unit stopped
        // the run at the end of the first step on "Error on unit".
        {"mnwisite", "MNWI ERROR", "SITE w UNIT -2147483648 IS NOT A FILE OPENED AS DATA IN THE NAME FILE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nam);
        const RunResult r = run_case("mnw", std::string(row.nam) + ".nam");
        expect_refused(r, std::string(row.nam) + ".lst", {.status = 1, .listing = row.listing, .console = row.stoptext});
    }
}

}  // namespace
