// Compressible interbeds: the subsidence package (no-delay and delay beds,
// restart records) and the interbed-storage package, through veskflux.
//
// No-delay beds by hand: one cell of 100 m by 100 m (storage coefficient
// 1e-4) starting at 100 m, preconsolidation head 95, Ske 5e-4, Skv 1e-2, three
// one-day periods pumped at 535, recharged at 24 and pumped at 529. From
// Q = A [S (h0 - h) + Ske (h0 - HC) + Skv (HC - h)] / dt the heads are 90, 94
// and 85, the compaction 0.0525, 0.0505 and 0.1025 and the critical head 90,
// 90 and 85.
//
// Delay beds: one bed 2 m thick (drainage path 1 m, cv = K/Sse = 1) whose
// faces drop from 10 m to 0 m. Its strings of NN nodes give, at time factors
// 0.008, 0.05, 0.197, 0.567 and 0.848, the fractions of the final compaction
// Sse b dh listed below (the series U = 1 - sum 2/M^2 exp(-M^2 Tv) gives
// 0.100925, 0.252313, 0.500338, 0.799919, 0.899979; the string comes closer
// with more nodes).
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

const char* const kIbCase = "interbeds";

// The layers of a file of saved arrays with the given label.
std::vector<HeadLayer> saved(const RunResult& r, const std::string& file, const std::string& label) {
    std::vector<HeadLayer> out;
    for (HeadLayer& l : read_heads(r.dir / file)) {
        if (l.text == label) out.push_back(std::move(l));
    }
    return out;
}

// The cumulative volumes in and out of a budget entry in the last budget
// table of a listing.
std::pair<double, double> cumulative(const std::string& listing, const std::string& name) {
    std::pair<double, double> v{0.0, 0.0};
    std::istringstream in(listing);
    bool out_section = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("VOLUMETRIC BUDGET FOR ENTIRE MODEL") != std::string::npos) out_section = false;
        if (line.find("OUT:") != std::string::npos) out_section = true;
        const auto at = line.find(name + " =");
        if (at == std::string::npos || at > 40) continue;
        const double x = std::atof(line.c_str() + at + name.size() + 2);
        (out_section ? v.second : v.first) = x;
    }
    return v;
}

struct NoDelayCase {
    const char* nam;
    const char* lst;
    const char* budget;     // budget entry
    const char* compaction; // label of the saved compaction
    const char* critical;   // label of the saved critical head
    const char* word;       // package word of the hydrograph points
};

TEST(Interbeds, NoDelayBedsCompactAsWorkedByHand) {
    const NoDelayCase cases[] = {
        {"nodelay.nam", "nodelay.lst", "INST. IB STORAGE", "NDSYS COMPACTION", "ND CRITICAL HEAD", "SUB"},
        {"ibs.nam", "ibs.lst", "INTERBED STORAGE", "      COMPACTION", "   CRITICAL HEAD", "IBS"},
    };
    const double heads[] = {90.0, 94.0, 85.0};
    const double comp[] = {0.0525, 0.0505, 0.1025};
    const double crit[] = {90.0, 90.0, 85.0};
    const double rin[] = {525.0, 0.0, 520.0};
    const double rout[] = {0.0, 20.0, 0.0};
    for (const NoDelayCase& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case(kIbCase, c.nam);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string base = std::string(c.nam).substr(0, std::string(c.nam).find('.'));
        const auto h = read_heads(r.dir / (base + ".hds"));
        const auto cp = saved(r, base + ".sav", c.compaction);
        const auto hc = saved(r, base + ".sav", c.critical);
        const auto sb = saved(r, base + ".sav", "      SUBSIDENCE");
        const auto tables = read_budget_tables(r.dir / c.lst);
        const auto cbc = read_budget_file(r.dir / (base + ".cbc"));
        ASSERT_EQ(h.size(), 3u);
        ASSERT_EQ(cp.size(), 3u);
        ASSERT_EQ(hc.size(), 3u);
        ASSERT_EQ(sb.size(), 3u);
        ASSERT_EQ(tables.size(), 3u);
        for (int p = 0; p < 3; ++p) {
            EXPECT_NEAR(h[p].at(1), heads[p], 1e-4) << "period " << p + 1;
            EXPECT_EQ(cp[p].kper, p + 1);
            EXPECT_NEAR(cp[p].at(1), comp[p], 1e-6) << "period " << p + 1;
            EXPECT_NEAR(sb[p].at(1), comp[p], 1e-6) << "period " << p + 1;
            EXPECT_NEAR(hc[p].at(1), crit[p], 1e-4) << "period " << p + 1;
            EXPECT_NEAR(tables[p].in.at(c.budget), rin[p], 1e-3) << "period " << p + 1;
            EXPECT_NEAR(tables[p].out.at(c.budget), rout[p], 1e-3) << "period " << p + 1;
            EXPECT_LT(std::fabs(tables[p].discrepancy()), 0.001);
            const BudgetTerm* t = find_term(cbc, c.budget, 1, p + 1);
            ASSERT_NE(t, nullptr) << "period " << p + 1;
            EXPECT_NEAR(t->at(1), rin[p] - rout[p], 1e-3);
        }
        // The water the beds gave up is their compaction over the area.
        const auto [vin, vout] = cumulative(r.text(c.lst), c.budget);
        EXPECT_NEAR(vin - vout, 1025.0, 1e-2);
        EXPECT_NEAR(vin - vout, comp[2] * 100.0 * 100.0, 1e-2);

        // Hydrographs: head, critical head, compaction and subsidence at the
        // cell, at time 0 and after every step.
        const std::string hyd = read_file(r.dir / (base + ".hyo"));
        EXPECT_EQ(hyd.size(), 220u);
        Records rec(r.dir / (base + ".hyo"));
        const std::string r1 = rec.next();
        EXPECT_EQ(item<std::int32_t>(r1, 0), 4);
        EXPECT_EQ(item<std::int32_t>(r1, 4), 4);
        const std::string r2 = rec.next();
        EXPECT_EQ(r2.substr(0, 4), "TIME");
        EXPECT_EQ(r2.substr(4, 6), "HDC001");
        EXPECT_EQ(r2.substr(24, 6), "HCC001");
        EXPECT_EQ(r2.substr(44, 6), "CPC001");
        EXPECT_EQ(r2.substr(64, 6), "SBC001");
        const double rows[4][5] = {{0, 100, 95, 0, 0},
                                   {1, 90, 90, 0.0525, 0.0525},
                                   {2, 94, 90, 0.0505, 0.0505},
                                   {3, 85, 85, 0.1025, 0.1025}};
        for (const auto& row : rows) {
            const std::vector<float> v = floats(rec.next());
            ASSERT_EQ(v.size(), 5u);
            for (int k = 0; k < 5; ++k) EXPECT_NEAR(v[static_cast<std::size_t>(k)], row[k], 1e-4) << "time " << row[0];
        }
        EXPECT_TRUE(has_line(r.text(c.lst), std::string(" A total of   3 points have been added for the hydrographs of ") +
                                                c.word + " arrays."));
    }
}

TEST(Interbeds, DelayBedsFollowTheConsolidationOfTheirStrings) {
    struct DelayCase {
        const char* base;
        double scale;  // Sse (or Ssv) b dh
        double fraction[5];
    };
    const DelayCase cases[] = {
        {"delay10", 0.02, {0.088324, 0.248080, 0.498158, 0.798477, 0.899013}},
        {"delay20", 0.02, {0.097083, 0.250843, 0.499552, 0.799314, 0.899553}},
        // Below the preconsolidation head from the first step on: the nodes
        // turn inelastic within the step in which they start to fall.
        {"virgin", 0.2, {0.088324, 0.248080, 0.498158, 0.798477, 0.899013}},
    };
    const int steps[] = {8, 50, 197, 567, 848};
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.base);
        const RunResult r = run_case(kIbCase, std::string(c.base) + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto sb = saved(r, std::string(c.base) + ".sav", "      SUBSIDENCE");
        ASSERT_EQ(sb.size(), 848u);
        for (int s = 0; s < 5; ++s) {
            const HeadLayer& l = sb[static_cast<std::size_t>(steps[s] - 1)];
            ASSERT_EQ(l.kstp, steps[s]);
            EXPECT_NEAR(l.at(1) / c.scale, c.fraction[s], 1e-5 * c.fraction[s]) << "step " << steps[s];
        }
        // The delay budget of the one system: storage released, the same
        // volume gone to the aquifer, no totals line.
        const std::string lst = r.text(std::string(c.base) + ".lst");
        EXPECT_EQ(count_of(lst, "VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS"), 1u);
        EXPECT_EQ(lst.find(" TOTALS:"), std::string::npos);
        const auto at = lst.find("  --------|");
        ASSERT_NE(at, std::string::npos);
        std::istringstream row(lst.substr(lst.find('\n', at) + 1));
        int sys = 0;
        double v1 = 0, v2 = 0;
        row >> sys >> v1 >> v2;
        EXPECT_EQ(sys, 1);
        const double total = sb.back().at(1);  // compaction times 1 m2
        EXPECT_NEAR(v1, total, 1e-4 * total);
        EXPECT_NEAR(v2, -total, 1e-4 * total);
        EXPECT_NEAR(cumulative(lst, "DELAY IB STORAGE").first, total, 1e-4 * total);
        EXPECT_LT(std::fabs(read_budget_tables(r.dir / (std::string(c.base) + ".lst")).back().discrepancy()), 0.001);
    }
}

// Two confined layers of 100 m by 100 m cells, no-delay interbeds in both,
// one day of pumping from the lower layer. From the heads at the end of the
// day each layer's compaction is Ske (h0 - HC) + Skv (HC - h); the vertical
// displacement of a layer is its own compaction and that of every layer
// below it, so the top layer moves by the subsidence and the bottom layer by
// its own compaction alone.
TEST(Interbeds, DisplacementOfALayerAddsTheCompactionOfTheLayersBelow) {
    const RunResult r = run_case(kIbCase, "layers.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto h = read_heads(r.dir / "layers.hds");
    ASSERT_EQ(h.size(), 2u);
    struct Beds {
        double hc, ske, skv;
    };
    const Beds beds[2] = {{149.0, 5.0e-4, 1.0e-2}, {148.0, 3.0e-4, 2.0e-2}};
    double comp[2];
    for (int k = 0; k < 2; ++k) {
        const double hk = h[static_cast<std::size_t>(k)].at(1);
        ASSERT_LT(hk, beds[k].hc) << "layer " << k + 1 << " is to fall below its preconsolidation head";
        comp[k] = beds[k].ske * (150.0 - beds[k].hc) + beds[k].skv * (beds[k].hc - hk);
    }
    const auto layer = saved(r, "layers.sav", "LAYER COMPACTION");
    const auto disp = saved(r, "layers.sav", "  Z DISPLACEMENT");
    const auto sub = saved(r, "layers.sav", "      SUBSIDENCE");
    ASSERT_EQ(layer.size(), 2u);
    ASSERT_EQ(disp.size(), 2u);
    ASSERT_EQ(sub.size(), 1u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(layer[static_cast<std::size_t>(k)].ilay, k + 1);
        EXPECT_EQ(disp[static_cast<std::size_t>(k)].ilay, k + 1);
        EXPECT_NEAR(layer[static_cast<std::size_t>(k)].at(1), comp[k], 1e-6) << "layer " << k + 1;
    }
    EXPECT_NEAR(disp[0].at(1), comp[0] + comp[1], 1e-6);
    EXPECT_NEAR(disp[1].at(1), comp[1], 1e-6);
    EXPECT_NEAR(sub[0].at(1), comp[0] + comp[1], 1e-6);
    // The water the beds gave up in the day, over the cells' area.
    const auto tables = read_budget_tables(r.dir / "layers.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("INST. IB STORAGE"), (comp[0] + comp[1]) * 1.0e4, 1e-2);
}

// A run in two parts: 197 steps that save the state of the delay beds, then
// 651 steps that read it back, compact as much as the 848 steps at once.
TEST(Interbeds, RestartRecordsCarryTheDelayBedsOverToAnotherRun) {
    const RunResult whole = run_case(kIbCase, "delay10.nam");
    ASSERT_EQ(whole.status, 0) << whole.console;
    const fs::path dir = copy_case(kIbCase, "restart");
    const RunResult first = run_in(dir, "first.nam");
    ASSERT_EQ(first.status, 0) << first.console;
    // The count (10 nodes), then the heads and the preconsolidation heads.
    const std::string bytes = read_file(dir / "first.rst");
    ASSERT_EQ(bytes.size(), 108u);
    Records rec(dir / "first.rst");
    const std::string r1 = rec.next();
    ASSERT_EQ(r1.size(), 4u);
    EXPECT_EQ(item<std::int32_t>(r1, 0), 10);
    EXPECT_EQ(rec.next().size(), 40u);
    EXPECT_EQ(rec.next().size(), 40u);

    const RunResult rest = run_in(dir, "rest.nam");
    ASSERT_EQ(rest.status, 0) << rest.console;
    EXPECT_TRUE(has_line(rest.text("rest.lst"),
                         " HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS ARE BEING READ FROM RESTART RECORDS"));
    const double total = saved(whole, "delay10.sav", "      SUBSIDENCE").back().at(1);
    const double parts = saved(first, "first.sav", "      SUBSIDENCE").back().at(1) +
                         saved(rest, "rest.sav", "      SUBSIDENCE").back().at(1);
    EXPECT_NEAR(parts, total, 1e-5 * total);

    // A steady period changes nothing: the state read is the state saved.
    const RunResult again = run_in(dir, "again.nam");
    ASSERT_EQ(again.status, 0) << again.console;
    EXPECT_EQ(read_file(dir / "again.rst"), bytes);

    // Strings of another length do not match the saved nodes.
    const RunResult wrong = run_in(dir, "wrong.nam");
    expect_refused(wrong, "wrong.lst",
                   {99, " HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS CANNOT BE READ FROM RESTART RECORDS\n"
                        " SIMULATION ABORTING\n",
                    ""});
}

// Input the packages refuse: status 99, the reason in the listing, no step.
TEST(Interbeds, RefusedInput) {
    struct Refused {
        const char* name;
        const char* nam_from;  // name file the case starts from
        const char* file;      // file replaced
        const char* from;      // text in it replaced
        const char* to;
        const char* listing;   // text the listing holds
    };
    const Refused cases[] = {
        {"steady2", "nodelay.nam", "cell.dis", "1.0 1 1.0 TR\n1.0 1 1.0 TR\n1.0 1 1.0 TR", "1.0 1 1.0 TR\n1.0 1 1.0 SS\n1.0 1 1.0 TR",
         " SUBSIDENCE CANNOT BE USED IN SIMULATIONS IN WHICH STRESS PERIODS OTHER THAN THE \n"
         "  FIRST ARE STEADY-STATE. SIMULATION ABORTED.\n"},
        {"both", "nodelay.nam", "nodelay.nam", "HYD          15  cell.hyd", "IBS          16  ibs.ibs",
         "0***ERROR*** THE IBS AND SUB PACKAGE SHOULD NOT BOTH BE USED IN \n"
         "THE SAME SIMULATION. ********STOPPING******** \n"},
        {"nn1", "delay10.nam", "delay10.sub", "0 1 0 1 1 10 ", "0 1 0 1 1 1 ",
         "  STOPPING-- Number of nodes in strings for delay beds (NN) should be at least 2.\n"},
        {"dz0", "delay10.nam", "delay10.sub", "CONSTANT 2.0", "CONSTANT 0.0",
         " A VALUE OF ZERO WAS FOUND IN THE DZ ARRAY WHERE DELAY INTERBEDS OCCUR.\n"},
        {"zone", "delay10.nam", "delay10.sub", "CONSTANT 1\n", "CONSTANT 2\n",
         " MATERIAL ZONE     2 OF DELAY SYSTEM   1 AT ROW     1, COLUMN     1 IS OUTSIDE THE ZONES 1 TO   1."},
        {"pivot", "delay10.nam", "delay10.sub", "1.0E-3 1.0E-3 1.0E-2", "0.0 0.0 1.0E-2", " MATERIAL ZONE   1 IS INVALID"},
        {"negative", "delay10.nam", "delay10.sub", "1.0E-3 1.0E-3 1.0E-2", "1.0E-3 -1.0E-3 1.0E-2",
         " MATERIAL ZONE   1 IS INVALID"},
        {"relax", "delay10.nam", "delay10.sub", " 0.0 1.0 0 0 0", " 0.0 -0.5 0 0 0",
         " FACTOR ON NODE-HEAD CORRECTIONS (DBRELAX) IS NEGATIVE:"},
        {"rstunit", "delay10.nam", "delay10.sub", " 0.0 1.0 0 0 0", " 0.0 1.0 0 77 0",
         " RESTART UNIT   77 FOR SAVING IS NOT OPEN AS A BINARY DATA FILE (DATA(BINARY)) OF THE NAME FILE"},
        {"rsttext", "delay10.nam", "delay10.sub", " 0.0 1.0 0 0 0", " 0.0 1.0 0 0 7",
         " RESTART UNIT    7 FOR READING IS NOT OPEN AS A BINARY DATA FILE (DATA(BINARY)) OF THE NAME FILE"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = copy_case(kIbCase, std::string("refused_") + c.name);
        std::string text = read_file(dir / c.file);
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        std::ofstream(dir / c.file, std::ios::trunc) << text;
        const std::string nam = c.nam_from;
        const RunResult r = run_in(dir, nam);
        expect_refused(r, nam.substr(0, nam.find('.')) + ".lst", {99, c.listing, ""});
    }
}

}  // namespace

namespace {

// A critical head or compaction of a system that does not exist names no
// values and no layer for its dry test: the record is rejected. A
// subsidence point sums the systems that exist.
TEST(Interbeds, HydrographPointsOfMissingSystemsAreRejected) {
    const fs::path dir = copy_case(kIbCase, "hydsystems");
    std::ofstream(dir / "cell.hyd", std::ios::app) << "SUB HC C 2 50.0 50.0 nosystem\n"
                                                      "SUB CP C 0 50.0 50.0 nosystem\n"
                                                      "SUB SB C 7 50.0 50.0 beyond\n";
    const RunResult r = run_in(dir, "nodelay.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("nodelay.lst");
    EXPECT_EQ(count_of(lst, " Coordinates of the following record are outside of the model grid:\n"
                            "SUB HC C 2 50.0 50.0 nosystem"),
              1u);
    EXPECT_EQ(count_of(lst, " Coordinates of the following record are outside of the model grid:\n"
                            "SUB CP C 0 50.0 50.0 nosystem"),
              1u);
    EXPECT_TRUE(has_line(lst, " A total of   4 points have been added for the hydrographs of SUB arrays."));
    Records rec(dir / "nodelay.hyo");
    rec.next();
    EXPECT_EQ(rec.next().substr(84, 6), "SBC007");
    std::vector<float> last;
    while (rec.more()) last = floats(rec.next());
    ASSERT_EQ(last.size(), 6u);
    EXPECT_NEAR(last[5], 0.1025f, 1e-6);
}

}  // namespace
