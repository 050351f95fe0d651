// Streamflow routing through veskflux, over columns that each balance alone.
//   wide, wideday: a wide channel, n 0.03, width 10, slope 0.001 and no
//   streambed flow has depth (Q/F)^0.6 with F = CMANN 10 0.001^0.5 / 0.03.
//   eight: an eight-point section (channel X 20 to 30, n 0.03, overbanks
//   0.05); a section whose lowest point lies 0.5 up gives the same depths.
//   net: segment 1 (two reaches) takes 10, segment 2 diverts 3 from it,
//   segment 3 takes 0.5, segment 4 gathers 1 to 3 and segment 5 diverts a
//   fifth of segment 4's outflow. Streambed conductance 3, stage 10, bottom
//   8; each cell drains to an outside head of 9 (0 under reach 2) through a
//   conductance of 1: h = (3 10 + 9) / 4 = 9.75 and the reach loses 0.75;
//   under reach 2 the head drops below the bed, which then loses 3 (10 - 8).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// The records of a gage file: the numbers of each line after the title.
std::vector<std::vector<double>> gage_records(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find('"') != std::string::npos || line.find_first_not_of(' ') == std::string::npos) continue;
        std::istringstream ls(line);
        std::vector<double> v;
        double x = 0;
        while (ls >> x) v.push_back(x);
        rows.push_back(v);
    }
    return rows;
}

// The lines of the stream listing: the numbers after the layer, row, column,
// segment and reach.
std::vector<std::vector<double>> stream_listing(const std::string& lst) {
    std::vector<std::vector<double>> rows;
    const std::size_t at = lst.find("STREAM LISTING");
    if (at == std::string::npos) return rows;
    std::istringstream in(lst.substr(at));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<double> v;
        double x = 0;
        while (ls >> x) v.push_back(x);
        if (v.size() >= 8) {
            rows.push_back(v);
        } else if (!rows.empty()) {
            break;
        }
    }
    return rows;
}

TEST(StreamflowRouting, DepthAndWidthFollowTheRatingRelation) {
    const struct {
        std::string nam;
        std::vector<std::pair<std::string, std::pair<double, double>>> gages;  // file: depth, width
    } cases[] = {
        {"wide", {{"wide1.ggo", {1.00000, 10.0}}, {"wide2.ggo", {1.51572, 10.0}}}},
        {"wideday", {{"wideday1.ggo", {1.00000, 10.0}}}},
        {"eight", {{"eight1.ggo", {1.30967, 8.61933}}, {"eight2.ggo", {2.70973, 24.1946}}, {"eight3.ggo", {1.30967, 8.61933}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("sfr", c.nam + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        for (const auto& [file, want] : c.gages) {
            SCOPED_TRACE(file);
            const auto rows = gage_records(r.text(file));
            ASSERT_EQ(rows.size(), 1u);
            ASSERT_EQ(rows[0].size(), 9u);  // time, stage, flow, depth, width, mid flow, ppt, et, runoff
            EXPECT_NEAR(rows[0][3], want.first, 2e-5);
            EXPECT_NEAR(rows[0][4], want.second, 1e-4);
            EXPECT_NEAR(rows[0][1] - rows[0][3], 10.0, 1e-5) << "stage = streambed top + depth";
        }
    }
    // The section lying 0.5 up is moved down to 0, with a warning.
    const RunResult r = run_case("sfr", "eight.nam");
    EXPECT_NE(r.text("eight.lst").find("THE SECTION IS SHIFTED SO THAT ITS LOWEST POINT IS 0"), std::string::npos);
}

TEST(StreamflowRouting, ANetworkWithTributariesAndDiversionsConservesItsWater) {
    const RunResult r = run_case("sfr", "net.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("net.lst");
    const auto rows = stream_listing(lst);
    ASSERT_EQ(rows.size(), 7u) << lst;
    // in, leakage, out, head by reach.
    const double want[7][4] = {{10, .75, 9.25, 9.75}, {9.25, 6, 3.25, 6},  {3, .75, 2.25, 9.75}, {.5, .5, 0, 9.5},
                               {2.5, .75, 1.75, 9.75}, {1.75, .75, 1, 9.75}, {.2, .2, 0, 9.2}};
    const auto heads = read_heads(r.dir / "net.hds");
    ASSERT_EQ(heads.size(), 1u);
    for (int l = 0; l < 7; ++l) {
        SCOPED_TRACE(l + 1);
        ASSERT_GE(rows[static_cast<std::size_t>(l)].size(), 8u);
        const auto& row = rows[static_cast<std::size_t>(l)];
        EXPECT_NEAR(row[5], want[l][0], 1e-4);
        EXPECT_NEAR(row[6], want[l][1], 1e-4);
        EXPECT_NEAR(row[7], want[l][2], 1e-4);
        EXPECT_NEAR(heads[0].at(l + 1), want[l][3], 1e-4);
    }
    const auto tables = read_budget_tables(r.dir / "net.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("STREAM LEAKAGE"), 9.7, 1e-4);  // 10.5 in = 9.7 leaked + 0.8 out
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

// A reach with no inflow over a cell held above its bed (outside head 12 m
// through a conductance of 1, streambed top 9, C = 3) lies dry: it gains
// C (h - 9) from the aquifer, measured from the bed top, and passes it on.
// The cell's balance 12 - h = 3 (h - 9) gives h = 9.75 and a gain of 2.25.
TEST(StreamflowRouting, ADryReachGainsFromAnAquiferAboveItsBedTop) {
    const RunResult r = run_case("sfr", "dry.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = stream_listing(r.text("dry.lst"));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_GE(rows[0].size(), 8u);
    EXPECT_NEAR(rows[0][5], 0.0, 1e-6);
    EXPECT_NEAR(rows[0][6], -2.25, 1e-4);
    EXPECT_NEAR(rows[0][7], 2.25, 1e-4);
    const auto heads = read_heads(r.dir / "dry.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].at(1), 9.75, 1e-4);
    const auto tables = read_budget_tables(r.dir / "dry.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].out.at("STREAM LEAKAGE"), 2.25, 1e-4);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

}  // namespace

namespace {

using namespace modeltest;

// Copies the case and replaces one line of one of its files.
RunResult run_changed(const std::string& tag, const std::string& nam, const std::string& file, const std::string& from,
                      const std::string& to) {
    return run_edited("sfr", tag, nam, file, from, to);
}

TEST(StreamflowRouting, RoutingThroughChannelStorageDelaysTheFloodWave) {
    // Flow area = flow, reaches of 600 m, 600-s steps, weight 1: the outflow
    // of a step is (inflow now + inflow before + outflow before) / 3. The
    // routing starts from the steady flows (10) of the first period.
    const RunResult r = run_case("sfr", "route.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = gage_records(r.text("route.ggo"));
    const double want[] = {10.0, 10.3704, 11.8519, 14.3210, 16.3100, 16.4198, 14.8468};
    ASSERT_EQ(rows.size(), 7u);
    for (std::size_t n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(rows[n].size(), 3u);  // time, stage, flow
        EXPECT_NEAR(rows[n][0], 600.0 * static_cast<double>(n + 1), 1e-3);
        EXPECT_NEAR(rows[n][2], want[n], 1e-4);
    }
    for (const auto& t : read_budget_tables(r.dir / "route.lst")) EXPECT_LT(std::fabs(t.discrepancy()), 0.001);
    // The "SO" hydrograph of the same reach: the point count and the time
    // unit, the labels, the values at time 0, then one record per step.
    EXPECT_NE(r.text("route.lst").find(" A total of   1 hydrographs have been added for SFR arrays."),
              std::string::npos);
    Records hyd(r.dir / "route.hyo");
    ASSERT_TRUE(hyd.more());
    std::string head = hyd.next();
    ASSERT_EQ(head.size(), 8u);
    std::int32_t nh = 0;
    std::memcpy(&nh, head.data(), 4);
    EXPECT_EQ(nh, 1);
    EXPECT_EQ(hyd.next(), "TIMESO001003outflow     ");
    hyd.next();  // time 0
    for (std::size_t n = 0; n < 7; ++n) {
        ASSERT_TRUE(hyd.more());
        const std::string rec = hyd.next();
        ASSERT_EQ(rec.size(), 8u);
        float t = 0, q = 0;
        std::memcpy(&t, rec.data(), 4);
        std::memcpy(&q, rec.data() + 4, 4);
        EXPECT_NEAR(t, 600.0 * static_cast<double>(n + 1), 1e-3);
        EXPECT_NEAR(q, want[n], 1e-4);
    }
}

// Every reach line of every stream listing of a run, in order (a routed
// step lists each sub-step): the numbers after the layer, row, column,
// segment and reach.
std::vector<std::vector<double>> every_listing_line(const std::string& lst) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(lst);
    bool listing = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("STREAM LISTING") != std::string::npos) {
            listing = true;
            continue;
        }
        if (!listing || line.find("LAYER") != std::string::npos || line.find("SEG.NO.") != std::string::npos) continue;
        std::istringstream ls(line);
        std::vector<double> v;
        for (double x = 0; ls >> x;) v.push_back(x);
        if (v.size() >= 8) {
            rows.emplace_back(v.begin() + 5, v.end());
        } else if (line.find_first_not_of(' ') != std::string::npos) {
            listing = false;
        }
    }
    return rows;
}

TEST(StreamflowRouting, OnlyTheFirstSubStepOfTheRunStartsFromAnEmptyChannel) {
    // Flow area = flow, reaches of 600 m, sub-steps of 300 s, weight 1: the
    // inflow of the sub-step cancels and a reach's outflow is (its outflow +
    // its inflow of the sub-step before) / 2. From an empty channel with
    // 9 m3/s coming in, over the two sub-steps of each of two steps:
    const double out[4][3] = {{0.0, 0.0, 0.0}, {4.5, 0.0, 0.0}, {6.75, 2.25, 0.0}, {7.875, 4.5, 1.125}};
    const RunResult r = run_case("sfr", "substeps.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = every_listing_line(r.text("substeps.lst"));
    ASSERT_EQ(rows.size(), 12u);
    double delivered = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("sub-step " + std::to_string(k + 1));
        double held = 0.0;
        for (std::size_t l = 0; l < 3; ++l) {
            SCOPED_TRACE("reach " + std::to_string(l + 1));
            const auto& q = rows[3 * k + l];
            EXPECT_NEAR(q[0], l == 0 ? 9.0 : out[k][l - 1], 1e-4) << "inflow";
            EXPECT_EQ(q[1], 0.0) << "no streambed flow";
            EXPECT_NEAR(q[2], out[k][l], 1e-4) << "outflow";
            held += 600.0 * (q[0] + q[2]) / 2.0;
        }
        delivered += 300.0 * out[k][2];
        // What came in is delivered or held in the channel at the end of
        // each step: 5400 m3 held after the first, 10462.5 held and 337.5
        // delivered after the second.
        if (k % 2 == 1) {
            EXPECT_NEAR(held + delivered, 9.0 * 300.0 * static_cast<double>(k + 1), 0.05);
        }
    }
}

TEST(StreamflowRouting, TabularInflowsAreListedAndTheListingWarnsThatTheyAreNotApplied) {
    // The table asks for 1000, 4000 and 9000 m3/d; no step applies it, so
    // the reach carries the 500 of its segment record in every step and the
    // listing says so, naming the table's file.
    const RunResult r = run_case("sfr", "tabinflow.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("tabinflow.lst");
    EXPECT_NE(lst.find("TABULAR INFLOWS WERE READ FOR SEGMENT      1FROM FILE UNIT NUMBER     40\n\n"
                       "          TIMES                    INFLOWS\n"
                       "             0.0000000000      1000.0000000000\n"
                       "             1.0000000000      4000.0000000000\n"
                       "             2.0000000000      9000.0000000000\n\n"
                       " *** WARNING *** THE TABULAR INFLOWS OF SEGMENT     1 READ FROM inflow.tab ARE NOT APPLIED:\n"
                       "     THE SEGMENT CARRIES THE INFLOW OF ITS SEGMENT DATA IN EVERY STRESS PERIOD\n"),
              std::string::npos)
        << lst;
    const auto rows = every_listing_line(lst);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& q : rows) {
        EXPECT_NEAR(q[0], 500.0, 1e-3);
        EXPECT_NEAR(q[2], 500.0, 1e-3);
    }
}

TEST(StreamflowRouting, BadInputStopsNamingWhatIsWrong) {
    const struct {
        const char* tag;
        const char* nam;
        const char* file;
        const char* from;
        const char* to;
        const char* listing;
    } cases[] = {
        {"cell", "net.nam", "net.sfr", "1 1 7 5 1 100.0", "1 1 8 5 1 100.0", "REACH     7 LIES IN CELL"},
        {"length", "net.nam", "net.sfr", "1 1 7 5 1 100.0", "1 1 7 5 1 0.0", "HAS LENGTH  0.0000E+00: IT MUST BE"},
        {"segment", "net.nam", "net.sfr", "1 1 7 5 1 100.0", "1 1 7 6 1 100.0",
         " SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS"},
        {"order", "net.nam", "net.sfr", "1 1 4 3 1 100.0", "1 1 4 4 1 100.0",
         " SEGMENTS MUST BE IN ORDER FROM 1 THROUGH NSS"},
        {"outflow", "net.nam", "net.sfr", "4 0 0 0 0.0 0 0 0", "4 0 9 0 0.0 0 0 0", "IS GREATER THAN NSS"},
        {"diverted", "net.nam", "net.sfr", "5 0 0 4 -2 0.2 0 0 0", "5 0 0 8 -2 0.2 0 0 0", "IS GREATER THAN NSS"},
        {"icalc", "net.nam", "net.sfr", "3 0 4 0 0.5 0 0 0", "3 5 4 0 0.5 0 0 0", "IS     5: IT MUST BE 0 TO 4"},
        {"isfropt", "net.nam", "net.sfr", "7 5 0 0 1.0 0.0001 -1 0 1", "7 5 0 0 1.0 0.0001 -1 0 6",
         "ISFROPT IS     6: IT MUST BE 0 TO 5"},
        {"nseg", "net.nam", "net.sfr", "3 0 4 0 0.5 0 0 0", "9 0 4 0 0.5 0 0 0", "SEGMENT NUMBER (NSEG) OUT OF RANGE:"},
        {"unsat", "net.nam", "net.sfr", "7 5 0 0 1.0 0.0001 -1 0 1", "7 5 0 0 1.0 0.0001 -1 0 3 1 0 1",
         "NUZCOL (     0) AND NSFRSETS (     1) MUST BE AT LEAST 1"},
        // Wave slots per reach past the int range, the most negative count
        // of trailing waves among them (it has no positive opposite).
        {"waves", "net.nam", "net.sfr", "7 5 0 0 1.0 0.0001 -1 0 1", "7 5 0 0 1.0 0.0001 -1 0 3 2147483647 1 10",
         " NUZCOL OF 1, NTRLWAVE OF 2147483647 AND NSFRSETS OF 10 GIVE MORE WAVES THAN THIS PROGRAM HOLDS"},
        {"columns", "net.nam", "net.sfr", "7 5 0 0 1.0 0.0001 -1 0 1", "7 5 0 0 1.0 0.0001 -1 0 3 15 2147483647 10",
         " NUZCOL OF 2147483647, NTRLWAVE OF 15 AND NSFRSETS OF 10 GIVE MORE WAVES THAN THIS PROGRAM HOLDS"},
        {"trailmin", "net.nam", "net.sfr", "7 5 0 0 1.0 0.0001 -1 0 1", "7 5 0 0 1.0 0.0001 -1 0 3 -2147483648 1 10",
         " NUZCOL OF 1, NTRLWAVE OF -2147483648 AND NSFRSETS OF 10 GIVE MORE WAVES THAN THIS PROGRAM HOLDS"},
        {"cmann", "wide.nam", "wide.sfr", "2 2 0 0 1.0 1.0E-6 -1 0", "2 2 0 0 0.0 1.0E-6 -1 0",
         "CMANN MUST BE GREATER THAN ZERO"},
        {"width", "wide.nam", "wide.sfr", "0.0 1.0 10.05 10.0", "0.0 1.0 10.05 0.0",
         "STREAM WIDTH MUST BE GREATER THAN ZERO WHEN ICALC IS 1"},
        {"gageunit", "wide.nam", "wide.gag", "2 1 42 1", "2 1 45 1", "NO FILE IS OPEN ON UNIT    45"},
        {"option", "net.nam", "net.sfr", "REACHINPUT", "REACHINPUT\nSTREAMS", "Invalid SFR2 Option: STREAMS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult r = run_changed(c.tag, c.nam, c.file, c.from, c.to);
        const std::string lst = std::string(c.nam).substr(0, std::string(c.nam).size() - 4) + ".lst";
        expect_refused(r, lst, {.status = 99, .listing = c.listing, .console = ""});
    }
}

}  // namespace

namespace {

using namespace modeltest;

TEST(StreamGages, LakeGagesWithoutLakesAndGagesWithoutStreamsWriteNothing) {
    {
        // A lake gage is read and warned about; the stream gages go on.
        const RunResult r = run_changed("lake", "wide.nam", "wide.gag", "2\n1 1 41 1\n2 1 42 1", "3\n1 1 41 1\n2 1 42 1\n-1 41");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text("wide.lst");
        EXPECT_NE(lst.find("  *** WARNING ***   GAGE   3 SPECIFIED, YET LAKES NOT ACTIVE"), std::string::npos) << lst;
        EXPECT_NE(lst.find("NO DATA WILL BE WRITTEN TO UNIT  41"), std::string::npos);
        EXPECT_EQ(gage_records(r.text("wide1.ggo")).size(), 1u);
    }
    {
        // Without streams and lakes the package turns itself off.
        const RunResult r = run_changed("alone", "wide.nam", "wide.nam", "SFR          15  wide.sfr\n", "");
        ASSERT_EQ(r.status, 0) << r.console;
        EXPECT_NE(r.text("wide.lst").find(" GAGE PACKAGE ACTIVE EVEN THOUGH SFR AND LAK PACKAGES ARE INACTIVE: GAGE "
                                          "PACKAGE IS BEING TURNED OFF"),
                  std::string::npos);
        EXPECT_TRUE(r.text("wide1.ggo").empty());
    }
}

}  // namespace

namespace {

using namespace modeltest;

TEST(StreamflowRouting, DiversionStreambedsFromTheLandSurfaceStayPutFromPeriodToPeriod) {
    // The downstream top of the diversion segment 2 is read as a depth below
    // the land surface (20) at the head of segment 3; its reach's top is
    // 20 - (10.95 - (10.95 - 20) / 2) = 4.525, and the stage 5.525, in the
    // first period and again in the second, which reads no segment data.
    const RunResult r = run_case("sfr", "net2.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("net2.lst");
    const std::size_t second = lst.find("STREAM LISTING", lst.find("STREAM LISTING") + 1);
    ASSERT_NE(second, std::string::npos);
    for (const auto& rows : {stream_listing(lst), stream_listing(lst.substr(second))}) {
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_NEAR(rows[2][11], 5.525, 1e-4);  // stage of the diversion reach
    }
}

// The wide channel of "wide" with a streambed of conductance 1 (K 0.001,
// width 10, length 100, thickness 1), its first cell drained through a
// general head of 0 m: that cell's head falls far below the streambed
// bottom (9 m), the reach goes through the depth-leakage iteration of a
// Manning channel, and its leakage is the fixed rate of stage minus bottom.
TEST(StreamflowRouting, AManningReachOverADeepWaterTableLeaksFromItsStageToItsBottom) {
    const fs::path dir = copy_case("sfr", "sfr_deep");
    std::string sfr = read_file(dir / "wide.sfr");
    for (const std::string from : {"0.0 1.0 10.05 10.0", "0.0 1.0  9.95 10.0"}) {
        for (std::size_t at = sfr.find(from); at != std::string::npos; at = sfr.find(from, at + 1)) {
            sfr.replace(at, 3, "0.001");
        }
    }
    std::ofstream(dir / "wide.sfr", std::ios::binary | std::ios::trunc) << sfr;
    std::ofstream(dir / "deep.ghb", std::ios::binary) << "1 0\n1 0\n1 1 1 0.0 10.0\n";
    std::string nam = read_file(dir / "wide.nam");
    nam.replace(nam.find("SFR"), 0, "GHB          14  deep.ghb\n");
    std::ofstream(dir / "deep.nam", std::ios::binary) << nam;
    const RunResult r = run_in(dir, "deep.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = stream_listing(r.text("wide.lst"));
    ASSERT_EQ(rows.size(), 2u);
    const auto& reach = rows[0];
    ASSERT_GE(reach.size(), 15u);
    const double stage = reach[11], cond = reach[14];
    EXPECT_NEAR(cond, 1.0, 1e-4);
    EXPECT_GT(stage, 10.0);
    EXPECT_NEAR(reach[6], (stage - 9.0) * cond, 1e-3);
    const auto heads = read_heads(dir / "wide.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_LT(heads[0].at(1), 1.0f);
    EXPECT_NEAR(heads[0].at(1), reach[6] / 10.0, 1e-3);
}

struct Edit {
    std::string file, from, to;  // every occurrence of from becomes to
};

// Copies the case, adds the files (name, text), applies the edits and runs
// name file nam.
RunResult run_edited(const std::string& tag, const std::string& nam, const std::vector<Edit>& edits,
                     const std::vector<std::pair<std::string, std::string>>& files = {}) {
    const fs::path dir = copy_case("sfr", tag);
    for (const auto& [name, text] : files) std::ofstream(dir / name, std::ios::binary) << text;
    for (const Edit& e : edits) {
        std::string text = read_file(dir / e.file);
        std::size_t n = 0;
        for (std::size_t at = text.find(e.from); at != std::string::npos; at = text.find(e.from, at + e.to.size())) {
            text.replace(at, e.from.size(), e.to);
            ++n;
        }
        EXPECT_GT(n, 0u) << e.file << ": " << e.from;
        std::ofstream(dir / e.file, std::ios::binary | std::ios::trunc) << text;
    }
    return run_in(dir, nam);
}

// The network of "net" with nothing diverted into segment 5, which loses 5
// to evapotranspiration, and an outside head of 12 m under its reach: the
// dry reach (streambed top 9, conductance 3) gains (h - 9) x 3 from the
// cell, which the outside head feeds through a conductance of 1: 12 - h =
// 3 (h - 9), h = 9.75, a gain of 2.25, all of which evaporates.
TEST(StreamflowRouting, ADryReachGainsFromAWaterTableAboveItsTop) {
    const RunResult r = run_edited("sfr_gain", "net.nam",
                                   {{"net.sfr", "5 0 0 4 -2 0.2 0 0 0", "5 0 0 4 -2 0.0 0 5.0 0"},
                                    {"net.ghb", "1 1 7 9.0 1.0", "1 1 7 12.0 1.0"}});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = stream_listing(r.text("net.lst"));
    ASSERT_EQ(rows.size(), 7u);
    const auto heads = read_heads(r.dir / "net.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(rows[6][5], 0.0, 1e-6);
    EXPECT_NEAR(heads[0].at(7), 9.75, 1e-4);
    EXPECT_NEAR(rows[6][6], -(heads[0].at(7) - 9.0) * 3.0, 1e-4);
    EXPECT_NEAR(rows[6][6], -2.25, 1e-4);
    EXPECT_NEAR(rows[6][10], 2.25, 1e-4);
    EXPECT_NEAR(rows[6][7], 0.0, 1e-6);
}

// The dry reach of "dry" feeding a second segment of one reach, over a cell
// drained to an outside head of 0 through a conductance of 1, far below its
// bed bottom (8). The first reach still gains 2.25 from the bed top (h =
// 9.75) and hands it on; the second one (stage 10, C = 3) could lose (10 -
// 8) 3 = 6 but has only the 2.25 it receives, which recharges its cell: h =
// 0 + 2.25 / 1 = 2.25. Rain on the dry reach that evaporates again (1 on
// its 200 m2) leaves the same gain to pass on. The outflow of the dry reach
// reaches its neighbour's cell only through the sweep of the formulate
// step, so a gain measured from another level than the bed top, or rain
// left out of the dry reach's outflow, moves that head.
TEST(StreamflowRouting, TheGainOfADryReachFeedsTheReachBelowIt) {
    const struct {
        const char* tag;
        const char* segment;  // segment 1: ET and precipitation rates
        double rain;          // on the reach
    } cases[] = {{"sfr_gain_down", "1 0 2 0 0.0 0 0 0", 0.0}, {"sfr_gain_rain", "1 0 2 0 0.0 0 0.005 0.005", 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult r = run_edited(
            c.tag, "dry.nam",
            {{"dry.sfr", "1 1 0 0 1.0 0.0001 -1 0 1\n1 1 1 1 1 100.0 9.0 0.001 1.0 0.015\n",
              "2 2 0 0 1.0 0.0001 -1 0 1\n1 1 1 1 1 100.0 9.0 0.001 1.0 0.015\n"
              "1 1 2 2 1 100.0 9.0 0.001 1.0 0.015\n"},
             {"dry.sfr", "1 0 0 0 0.0 0 0 0\n2.0 1.0\n2.0 1.0\n",
              std::string(c.segment) + "\n2.0 1.0\n2.0 1.0\n2 0 0 0 0.0 0 0 0\n2.0 1.0\n2.0 1.0\n"},
             {"dry.ghb", "1 1 2 9.0 1.0", "1 1 2 0.0 1.0"}});
        ASSERT_EQ(r.status, 0) << r.console;
        const auto rows = stream_listing(r.text("dry.lst"));
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_GE(rows[0].size(), 11u);
        ASSERT_GE(rows[1].size(), 8u);
        const auto heads = read_heads(r.dir / "dry.hds");
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_NEAR(heads[0].at(1), 9.75, 1e-4);
        EXPECT_NEAR(heads[0].at(2), 2.25, 1e-4);
        // in, leakage, out of each reach; the first one's rain and ET
        EXPECT_NEAR(rows[0][6], -2.25, 1e-4);
        EXPECT_NEAR(rows[0][7], 2.25, 1e-4);
        EXPECT_NEAR(rows[0][9], c.rain, 1e-5);
        EXPECT_NEAR(rows[0][10], c.rain, 1e-5);
        EXPECT_NEAR(rows[1][5], 2.25, 1e-4);
        EXPECT_NEAR(rows[1][6], 2.25, 1e-4);
        EXPECT_NEAR(rows[1][7], 0.0, 1e-6);
        const auto tables = read_budget_tables(r.dir / "dry.lst");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("STREAM LEAKAGE"), 2.25, 1e-4);
        EXPECT_NEAR(tables[0].out.at("STREAM LEAKAGE"), 2.25, 1e-4);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
}

// The wide channel as a power-law channel (depth 0.3 Q^0.35, width 3.8
// Q^0.6) over a water table drained below its bed: depth and width belong
// to the flow at the middle of the reach (inflow less half the leakage), the
// conductance to that width (K 0.001, length 100, thickness 1) and the
// leakage to the stage less the bottom (9 m).
TEST(StreamflowRouting, APowerLawChannelKeepsDepthWidthAndLeakageTogether) {
    const RunResult r = run_edited("sfr_power", "wide.nam",
                                   {{"wide.sfr", "1 1 0 0 10.5409 0 0 0 0.03", "1 3 0 0 10.5409 0 0 0 0.3 0.35 3.8 0.6"},
                                    {"wide.sfr", "2 1 0 0 21.0819 0 0 0 0.03", "2 3 0 0 21.0819 0 0 0 0.3 0.35 3.8 0.6"},
                                    {"wide.sfr", "0.0 1.0 10.05 10.0", "0.001 1.0 10.05"},
                                    {"wide.sfr", "0.0 1.0  9.95 10.0", "0.001 1.0  9.95"},
                                    {"wide.nam", "SFR", "GHB          14  deep.ghb\nSFR"}},
                                   {{"deep.ghb", "1 0\n1 0\n1 1 1 0.0 10.0\n"}});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = stream_listing(r.text("wide.lst"));
    ASSERT_EQ(rows.size(), 2u);
    const auto& reach = rows[0];
    ASSERT_GE(reach.size(), 15u);
    const double qin = reach[5], leak = reach[6], stage = reach[11], depth = reach[12], width = reach[13],
                 cond = reach[14];
    EXPECT_GT(leak, 1.0);
    const double qmid = qin - leak / 2.0;
    EXPECT_NEAR(depth, 0.3 * std::pow(qmid, 0.35), 1e-3);
    EXPECT_NEAR(width, 3.8 * std::pow(qmid, 0.6), 2e-2);
    EXPECT_NEAR(cond, 0.001 * width * 100.0, 2e-3);
    EXPECT_NEAR(leak, (stage - 9.0) * cond, 2e-3);
}

}  // namespace

namespace {

using namespace modeltest;

// The hydrograph points of the network of "net" in its one step: the stage
// of a reach of fixed depth (bed top 9 + depth 1), its inflow, outflow and
// leakage. Reach 1 takes the 10 of segment 1 and loses 0.75, reach 2 takes
// the rest, 9.25, and loses the 6 of a bed over a head below its bottom
// (10 - 8) x 3; the diversion takes 3 from what reach 2 passes on. A point
// on a reach the network does not have is left out.
TEST(StreamflowRouting, HydrographPointsTakeTheStageFlowsAndLeakageOfTheirReach) {
    const struct {
        const char* arr;
        int seg, rch;
        double value;
    } points[] = {
        {"ST", 1, 1, 10.0}, {"SI", 1, 1, 10.0}, {"SO", 1, 1, 9.25}, {"SA", 1, 1, 0.75},
        {"SI", 1, 2, 9.25}, {"SO", 1, 2, 3.25}, {"SA", 1, 2, 6.0},  {"SI", 2, 1, 3.0},
    };
    std::string hyd = "9 51 -999.0\n";
    for (const auto& p : points) {
        hyd += std::string("SFR ") + p.arr + " C 1 " + std::to_string(p.seg) + " " + std::to_string(p.rch) + " " + p.arr +
               "\n";
    }
    hyd += "SFR SO C 1 1 3 none\n";
    const RunResult r = run_edited(
        "sfr_hyd", "net.nam", {{"net.nam", "SFR          15  net.sfr\n",
                                "SFR          15  net.sfr\nHYD          17  net.hyd\nDATA(BINARY) 51  net.hyo REPLACE\n"}},
        {{"net.hyd", hyd}});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("net.lst");
    EXPECT_NE(lst.find(" Hydrograph specified for non-existent stream reach"), std::string::npos);
    EXPECT_NE(lst.find(" A total of   8 hydrographs have been added for SFR arrays."), std::string::npos) << lst;
    Records rec(r.dir / "net.hyo");
    ASSERT_TRUE(rec.more());
    const std::string head = rec.next();
    ASSERT_EQ(head.size(), 8u);
    std::int32_t nh = 0;
    std::memcpy(&nh, head.data(), 4);
    ASSERT_EQ(nh, 8);
    const std::string labels = rec.next();
    ASSERT_EQ(labels.size(), 4u + 8u * 20u);
    rec.next();  // time 0
    ASSERT_TRUE(rec.more());
    const std::string step = rec.next();
    ASSERT_EQ(step.size(), 4u * 9u);
    for (std::size_t n = 0; n < 8; ++n) {
        const auto& p = points[n];
        SCOPED_TRACE(labels.substr(4 + 20 * n, 20));
        char want[9];
        std::snprintf(want, sizeof want, "%s%03d%03d", p.arr, p.seg, p.rch);
        EXPECT_EQ(labels.substr(4 + 20 * n, 8), want);
        float v = 0;
        std::memcpy(&v, step.data() + 4 * (n + 1), 4);
        EXPECT_NEAR(v, p.value, 1e-4);
    }
}

// A leakage tolerance of 0 or less could never be met: it is replaced by
// 0.0001 with a warning, and the network flows as with the tolerance of its
// file.
TEST(StreamflowRouting, ALeakageToleranceOfZeroIsReplacedWithAWarning) {
    const RunResult r =
        run_edited("sfr_dleak", "net.nam", {{"net.sfr", "7 5 0 0 1.0 0.0001 -1 0 1", "7 5 0 0 1.0 0.0 -1 0 1"}});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("net.lst");
    EXPECT_NE(lst.find(" *** WARNING ***   DLEAK IS LESS THAN OR EQUAL TO ZERO --- DLEAK ASSIGNED A VALUE OF 0.0001"),
              std::string::npos)
        << lst;
    const auto rows = stream_listing(lst);
    ASSERT_EQ(rows.size(), 7u);
    const double leak[7] = {.75, 6, .75, .5, .75, .75, .2};
    for (int l = 0; l < 7; ++l) EXPECT_NEAR(rows[static_cast<std::size_t>(l)][6], leak[l], 1e-4) << l + 1;
}

// The eight-point sections of "eight" read again in a second period whose
// segments 1 and 2 swap their flows: a section is read with each segment
// record of a period, and the reaches take the depths and widths the other
// section gave to the same flow in the first period.
TEST(StreamflowRouting, EightPointSectionsAreReadWithTheSegmentsOfALaterPeriod) {
    std::string sfr = read_file(cases_dir() / "sfr" / "eight.sfr");
    std::string second = sfr.substr(sfr.find("3 0 0\n"));
    const std::size_t s1 = second.find("1 2 0 0 10.0"), s2 = second.find("2 2 0 0 40.0");
    ASSERT_NE(s1, std::string::npos);
    ASSERT_NE(s2, std::string::npos);
    second.replace(s2, 12, "2 2 0 0 10.0");
    second.replace(s1, 12, "1 2 0 0 40.0");
    const RunResult r = run_edited("sfr_eight2", "eight.nam",
                                   {{"eight.nam", "seven.dis", "seven2.dis"}, {"eight.nam", "model.oc", "two.oc"}},
                                   {{"eight.sfr", sfr + second}});
    ASSERT_EQ(r.status, 0) << r.console;
    const struct {
        const char* file;
        double depth[2], width[2];
    } gages[] = {
        {"eight1.ggo", {1.30967, 2.70973}, {8.61933, 24.1946}},
        {"eight2.ggo", {2.70973, 1.30967}, {24.1946, 8.61933}},
        {"eight3.ggo", {1.30967, 1.30967}, {8.61933, 8.61933}},
    };
    for (const auto& g : gages) {
        SCOPED_TRACE(g.file);
        const auto rows = gage_records(r.text(g.file));
        ASSERT_EQ(rows.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            ASSERT_EQ(rows[k].size(), 9u);
            EXPECT_NEAR(rows[k][3], g.depth[k], 2e-5);
            EXPECT_NEAR(rows[k][4], g.width[k], 1e-4);
        }
    }
}

}  // namespace

namespace {

using namespace modeltest;

// "etgain": reach 1 (segment 1, no inflow, bed top 9, C = 3) has
// evapotranspiration 3 and rain 1 and lies over a cell held by an outside
// head H through a conductance of 1; reach 2 (segment 2) takes its outflow
// over a cell drained to 0, far below its bed bottom (8), so that all it
// receives recharges that cell: h2 = its inflow. Dry, reach 1 gains from
// the bed top: 3 (h1 - 9) = H - h1, h1 = (H + 27) / 4. Its outflow is the
// gain plus the rain less the evapotranspiration, none when that is below
// 0; then the evapotranspiration takes only the rain and the gain.
//   H = 12: h1 = 9.75, gain 2.25, outflow 2.25 + 1 - 3 = 0.25, h2 = 0.25;
//   H = 9.2: h1 = 9.05, gain 0.15, evapotranspiration 1.15, h2 = 0.
// The wide channel (CMANN 86400, n 0.001, slope 0.001, width 2) carries
// the gain at depths of 2e-5 to 1e-4, which lower the gain by 3 x depth.
TEST(StreamflowRouting, ADryReachPassesOnItsGainPlusRainLessEvapotranspiration) {
    const std::vector<Edit> wide = {
        {"etgain.sfr", "2 2 0 0 1.0 1.0E-6", "2 2 0 0 86400.0 1.0E-6"},
        {"etgain.sfr", "1 0 2 0 0.0 0 0.015 0.005", "1 1 2 0 0.0 0 0.015 0.005 0.001"},
        {"etgain.sfr", "2 0 0 0 0.0 0 0 0", "2 1 0 0 0.0 0 0 0 0.001"},
        {"etgain.sfr", "2.0 1.0", "2.0"},
    };
    const struct {
        const char* tag;
        bool icalc1;
        const char* head;
        double h1, gain, out1, et1, tol;
    } cases[] = {
        {"sfr_etgain0", false, "12.0", 9.75, 2.25, 0.25, 3.0, 1e-4},
        {"sfr_etgain0_low", false, "9.2", 9.05, 0.15, 0.0, 1.15, 1e-4},
        {"sfr_etgain1", true, "12.0", 9.75, 2.25, 0.25, 3.0, 5e-4},
        {"sfr_etgain1_low", true, "9.2", 9.05, 0.15, 0.0, 1.15, 5e-4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        std::vector<Edit> edits = {{"etgain.ghb", "1 1 1 12.0 1.0", std::string("1 1 1 ") + c.head + " 1.0"}};
        if (c.icalc1) edits.insert(edits.end(), wide.begin(), wide.end());
        const RunResult r = run_edited(c.tag, "etgain.nam", edits);
        ASSERT_EQ(r.status, 0) << r.console;
        const auto rows = stream_listing(r.text("etgain.lst"));
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_GE(rows[0].size(), 15u);
        ASSERT_GE(rows[1].size(), 8u);
        const auto heads = read_heads(r.dir / "etgain.hds");
        ASSERT_EQ(heads.size(), 1u);
        const double h1 = heads[0].at(1), h2 = heads[0].at(2), stage1 = rows[0][11];
        EXPECT_NEAR(h1, c.h1, c.tol);
        EXPECT_NEAR(-rows[0][6], c.gain, c.tol);
        EXPECT_NEAR(rows[0][7], c.out1, c.tol);
        EXPECT_NEAR(rows[0][9], 1.0, 1e-5);
        EXPECT_NEAR(rows[0][10], c.et1, c.tol);
        EXPECT_NEAR(rows[0][8], 0.0, 1e-6) << "no runoff where the input gives none";
        // The same balances with the stage the reach settled on (the
        // listing's flows carry five digits).
        EXPECT_NEAR(h1, (std::stod(c.head) + 3.0 * stage1) / 4.0, 1e-5);
        EXPECT_NEAR(-rows[0][6], 3.0 * (h1 - stage1), 1e-4);
        EXPECT_NEAR(rows[0][7], std::max(0.0, -rows[0][6] + 1.0 - 3.0), 1e-4);
        // What the sweep passed on is what reach 2's cell received.
        EXPECT_NEAR(rows[1][5], rows[0][7], 1e-6);
        EXPECT_NEAR(rows[1][6], rows[0][7], 1e-6);
        EXPECT_NEAR(h2, rows[0][7], 1e-5);
        const auto tables = read_budget_tables(r.dir / "etgain.lst");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("STREAM LEAKAGE"), c.out1, c.tol);
        EXPECT_NEAR(tables[0].out.at("STREAM LEAKAGE"), c.gain, c.tol);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
}

// "etloss": one reach of 100 m with an inflow of 10 over a cell held at 0,
// 8 m below its bed bottom, through a conductance of 1000; its bed could
// take more than the reach carries, so it loses all the water it receives:
// the inflow less evapotranspiration (rate e a unit of area) on the width
// W at its middle, where half the loss has gone: Q = 10 / 2 = 5. The
// aquifer takes T = 10 - e 100 W, and the cell rises by T / 1000.
//   ICALC 3 (width 2 Q^0.3, e 0.01): W = 2 5^0.3 = 3.24131, T = 6.75869;
//   ICALC 2, a rectangle 10 wide with walls 3 high: W = 10, e 0.004 and
//   0.006 leave T = 6 and 4; with e 0.0125 evapotranspiration takes all
//   10 and the aquifer nothing (it never feeds the reach from 8 m below);
//   ICALC 4, a table of widths 5 (e 0.008): T = 10 - 4 = 6.
// With the coarser depth tolerance of 1e-4 the width is found to 4e-4,
// and the aquifer still takes what the reach books on that width.
TEST(StreamflowRouting, ALosingReachLosesTheWaterItReceivesLessItsEvapotranspiration) {
    const std::string seg3 = "1 3 0 0 10.0 0 0.01 0 0.3 0.4 2.0 0.3";
    const std::string rect = "\n0 0 0 0 10 10 10 10\n5 4 3 0 0 3 4 5";
    const double w3 = 2.0 * std::pow(5.0, 0.3);
    const struct {
        const char* tag;
        std::string segment;
        double width, T;
        const char* dleak;
        double tol;
    } cases[] = {
        {"sfr_etloss3", seg3, w3, 10.0 - w3, "1.0E-6", 1e-4},
        {"sfr_etloss3_coarse", seg3, w3, 10.0 - w3, "1.0E-4", 1e-3},
        {"sfr_etloss2", "1 2 0 0 10.0 0 0.004 0 0.03 0.03" + rect, 10.0, 6.0, "1.0E-6", 1e-4},
        {"sfr_etloss2_more", "1 2 0 0 10.0 0 0.006 0 0.03 0.03" + rect, 10.0, 4.0, "1.0E-6", 1e-4},
        {"sfr_etloss2_all", "1 2 0 0 10.0 0 0.0125 0 0.03 0.03" + rect, 10.0, 0.0, "1.0E-6", 1e-4},
        {"sfr_etloss4", "1 4 0 0 3 10.0 0 0.008 0\n1 10 100\n0.2 0.5 1.0\n5 5 5", 5.0, 6.0, "1.0E-6", 1e-4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult r = run_edited(c.tag, "etloss.nam",
                                       {{"etloss.sfr", seg3, c.segment},
                                        {"etloss.sfr", "1 1 0 0 1.0 1.0E-6", std::string("1 1 0 0 1.0 ") + c.dleak}});
        ASSERT_EQ(r.status, 0) << r.console;
        const auto rows = stream_listing(r.text("etloss.lst"));
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_GE(rows[0].size(), 15u);
        EXPECT_NEAR(rows[0][5], 10.0, 1e-5);
        EXPECT_NEAR(rows[0][6], c.T, c.tol);
        EXPECT_NEAR(rows[0][7], 0.0, 1e-6);
        EXPECT_NEAR(rows[0][8], 0.0, 1e-6) << "no runoff where the input gives none";
        // Evapotranspiration and width are listed with four digits.
        EXPECT_NEAR(rows[0][10], 10.0 - c.T, c.tol + 5e-4);
        EXPECT_NEAR(rows[0][13], c.width, c.tol + 5e-4);
        const auto heads = read_heads(r.dir / "etloss.hds");
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_NEAR(heads[0].at(1), c.T / 1000.0, c.tol / 100.0);
        const auto tables = read_budget_tables(r.dir / "etloss.lst");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("STREAM LEAKAGE"), c.T, c.tol);
        EXPECT_NEAR(tables[0].out.at("HEAD DEP BOUNDS"), c.T, c.tol);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
    // The depth of the power-law reach belongs to the flow at its middle.
    const RunResult r = run_case("sfr", "etloss.nam");
    const auto rows = stream_listing(r.text("etloss.lst"));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_GE(rows[0].size(), 13u);
    EXPECT_NEAR(rows[0][12], 0.3 * std::pow(5.0, 0.4), 1e-4);
}

// The power-law reach of "etloss" with an inflow of 20: its bed (bottom 8,
// C = 0.015 W 100 / 1 over the width W) takes C (1 + depth) < what it
// carries, so it flows on. With Q the flow at its middle, the inflow less
// half of its evapotranspiration W and half of its leakage L: W = 2
// Q^0.3, depth 0.3 Q^0.4, L = 1.5 W (1 + depth), outflow 20 - W - L.
TEST(StreamflowRouting, APowerLawReachThatFlowsOnLosesItsBedsRateAfterEvapotranspiration) {
    const RunResult r = run_edited("sfr_etloss3_flows", "etloss.nam",
                                   {{"etloss.sfr", "1 3 0 0 10.0 0 0.01", "1 3 0 0 20.0 0 0.01"}});
    ASSERT_EQ(r.status, 0) << r.console;
    double q = 20.0, w = 0.0, d = 0.0, leak = 0.0;
    for (int n = 0; n < 200; ++n) {
        w = 2.0 * std::pow(q, 0.3);
        d = 0.3 * std::pow(q, 0.4);
        leak = 1.5 * w * (1.0 + d);
        q = 20.0 - (w + leak) / 2.0;
    }
    const auto rows = stream_listing(r.text("etloss.lst"));
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_GE(rows[0].size(), 15u);
    EXPECT_NEAR(rows[0][13], w, 6e-4);
    EXPECT_NEAR(rows[0][10], w, 6e-4);
    EXPECT_NEAR(rows[0][12], d, 1e-4);
    EXPECT_NEAR(rows[0][6], leak, 1e-3);
    EXPECT_NEAR(rows[0][7], 20.0 - w - leak, 1e-3);
    const auto heads = read_heads(r.dir / "etloss.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].at(1), rows[0][6] / 1000.0, 1e-6);
    const auto tables = read_budget_tables(r.dir / "etloss.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

// Reach 1 of "etgain" as a wide channel over a cell drained to 0, far
// below its bed: it has no inflow and its bed takes nothing while it is
// dry. Evapotranspiration (2.0 asked) takes the rain (0.4) and any runoff
// that adds water; a withdrawal (negative runoff) takes from the same water
// before it, and no more than there is. The runoff listed is the input's
// where it adds water.
TEST(StreamflowRouting, ADryReachEvaporatesOnlyTheWaterItHas) {
    const struct {
        const char* tag;
        const char* runoff;
        const char* et;  // a unit of area
        double runoff_listed, et_listed;
    } cases[] = {
        {"sfr_dryet", "0", "0.01", 0.0, 0.4},
        {"sfr_dryet_runoff", "0.5", "0.01", 0.5, 0.9},
        {"sfr_dryet_taken", "-0.3", "0.01", -0.3, 0.1},
        {"sfr_dryet_taken_all", "-1.0", "0.01", -0.4, 0.0},
        // 0.35 asked: less than the rain, more than the rain less the
        // withdrawal.
        {"sfr_dryet_taken_rest", "-0.3", "0.00175", -0.3, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult r = run_edited(
            c.tag, "etgain.nam",
            {{"etgain.ghb", "1 1 1 12.0 1.0", "1 1 1 0.0 1.0"},
             {"etgain.sfr", "2 2 0 0 1.0 1.0E-6", "2 2 0 0 86400.0 1.0E-6"},
             {"etgain.sfr", "1 0 2 0 0.0 0 0.015 0.005",
              std::string("1 1 2 0 0.0 ") + c.runoff + " " + c.et + " 0.002 0.03"},
             {"etgain.sfr", "2 0 0 0 0.0 0 0 0", "2 1 0 0 0.0 0 0 0 0.03"},
             {"etgain.sfr", "2.0 1.0", "2.0"}});
        ASSERT_EQ(r.status, 0) << r.console;
        const auto rows = stream_listing(r.text("etgain.lst"));
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_GE(rows[0].size(), 11u);
        EXPECT_NEAR(rows[0][6], 0.0, 1e-6);
        EXPECT_NEAR(rows[0][7], 0.0, 1e-6);
        EXPECT_NEAR(rows[0][8], c.runoff_listed, 1e-5);
        EXPECT_NEAR(rows[0][9], 0.4, 1e-5);
        EXPECT_NEAR(rows[0][10], c.et_listed, 1e-5);
        EXPECT_NEAR(rows[1][5], 0.0, 1e-6);
        const auto tables = read_budget_tables(r.dir / "etgain.lst");
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("STREAM LEAKAGE"), 0.0, 1e-6);
        EXPECT_NEAR(tables[0].out.at("STREAM LEAKAGE"), 0.0, 1e-6) << "the cell 9 m below the bed feeds nothing";
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
}

// Reach 1 of "etgain" as an eight-point channel, a rectangle 2 m wide with
// walls of 3 m (n 0.001 under CMANN 86400, so that its gain runs at a depth
// of 1e-4 m), which takes its rain (0.005) and evapotranspiration (0.015 a
// unit of area) on its width: 1 and 3 on its 100 m. It gains (h1 - 9) C,
// C = 0.015 x 2 x 100 = 3, from the cell held at 12 through 1: h1 = 9.75,
// a gain of 2.25 and an outflow of 2.25 + 1 - 3 = 0.25, which reach 2
// takes to its cell (h2 = 0.25). The budget books the same rain and
// evapotranspiration on the width; a reach that passed on what the rates
// give on a unit width (1.25) would put water into reach 2's cell that the
// budget never books.
TEST(StreamflowRouting, AnEightPointReachTakesItsRainAndEvapotranspirationOnItsWidth) {
    const RunResult r = run_edited("sfr_etgain2", "etgain.nam",
                                   {{"etgain.sfr", "2 2 0 0 1.0 1.0E-6", "2 2 0 0 86400.0 1.0E-6"},
                                    {"etgain.sfr", "1 0 2 0 0.0 0 0.015 0.005\n2.0 1.0\n2.0 1.0",
                                     "1 2 2 0 0.0 0 0.015 0.005 0.001 0.001\n0 0 0 0 2 2 2 2\n5 4 3 0 0 3 4 5"}});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto rows = stream_listing(r.text("etgain.lst"));
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_GE(rows[0].size(), 14u);
    const auto heads = read_heads(r.dir / "etgain.hds");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].at(1), 9.75, 5e-4);
    EXPECT_NEAR(-rows[0][6], 2.25, 5e-4);
    EXPECT_NEAR(rows[0][9], 1.0, 1e-5);
    EXPECT_NEAR(rows[0][10], 3.0, 5e-4);
    EXPECT_NEAR(rows[0][13], 2.0, 5e-4);
    EXPECT_NEAR(rows[0][7], 0.25, 5e-4);
    EXPECT_NEAR(rows[1][5], rows[0][7], 1e-6);
    EXPECT_NEAR(heads[0].at(2), rows[0][7], 1e-5);
    const auto tables = read_budget_tables(r.dir / "etgain.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

}  // namespace

namespace {

using namespace modeltest;

// "drygain": one reach of 100 m without inflow (bed top 9, thickness 1, K
// 0.015, so C = 1.5 P for a wetted perimeter P) over a cell held towards an
// outside head H (12 m unless said) through 1 m2/d, with evapotranspiration
// 0.03 a unit of area (3 on each metre of width) that exceeds what the
// reach gains at every width. The reach carries its gain G, half of it by
// its middle, and evapotranspiration takes it all: no outflow. Depth d and
// perimeter P are the relation's at the flow G / 2, and G = C (h - 9 - d) =
// H - h:
//   ICALC 1, width 2, n 0.03: d = 0.60006, h = 10.20004;
//   ICALC 2, a rectangle 2 wide with walls of 3, n 0.03 (P = 2 + 2 d):
//     d = 0.77315, h = 10.12553;
//   ICALC 3, depth 0.3 Q^0.4 and width 2 Q^0.3: d = 0.30154, W = 2.00770,
//     h = 9.97421, G = 2.02579;
//   ICALC 4, a table of six points on the curves of ICALC 3: the same.
// A width that shrinks with the flow must not close over the bed the reach
// gains through, or the cell's head swings between 12 and 9.97 from one
// iteration to the next and the run never converges. The same reach over
// the middle cell of five that exchange 5 m2/d, each held towards H, and a
// chain of six such reaches over six cells of their own (each passes
// nothing to the next, so each cell is the single reach's) end as well.
//
// Channels whose width closes to 0 at depth 0, each at a depth tolerance of
// 1e-6 and several outside heads, by the same two equations:
//   "gully", ICALC 2, a V 0.4 wide at a depth of 2 (sides of 10 to 1) in a
//     valley whose sides rise 1 m over 2 m, then over 1 m (n 0.03):
//     H 10: d 0.96514, h 9.97406; 11: 1.83099, 10.85691;
//     12: 2.40354, 11.46480; 13: 2.66526, 11.78140;
//   "bench", ICALC 2, a V with sides of 1 to 1 and a flat bench 2.5 wide at
//     0.5 on one side: H 10: d 0.59659, h 9.65199; 12: 0.88405, 10.13297;
//   "vpower", ICALC 3, depth 0.1 Q^0.25 and width Q^0.6: H 10: d 0.06260,
//     h 9.69281; 11: 0.08267, 10.06594; 12: 0.09553, 10.33468;
//   "vtable", ICALC 4, six points on the curves of "vpower": the same.
// Their gains are small enough that the last head change of the outer
// iterations shows in the budget: within 0.05 % (0.001 % above).
// The pieces of an eight-point section are summed in single precision, so
// the slopes that a Newton step on the depth takes over a millionth of it
// are mostly noise, and the widths it extrapolates after a bisection are
// off by the bisection's mismatch: a step of 1e-7 then ends the search at a
// depth a tenth of a metre or more from the one that balances, and the
// cell's head never settles (the gully at 10, 12 and 13, "vpower" and
// "vtable" at 12) or the reach is left dry ("vpower" at 10 and 11,
// "vtable" at 11).
//
// Channels whose width jumps over a short rise of the stage, by the same
// equations (the model has one state at each H below):
//   "shelf", ICALC 2, a channel 0.9 wide at its bed whose banks spread over
//     a shelf 3 m wide between 1.0 and 1.05 (X 0 0.3 0.6 0.9 1.9 2.9 5.9
//     8.9, Z 2.35 2.05 2.0 0.3 0 1.0 1.05 1.35): near h 10.3 the reach
//     balances at three depths at one head (0.94, 1.03 and 1.06 at
//     h 10.27). H 12: d 0.98862, h 10.34075 (the lowest of 0.98862,
//     1.00355 and 1.11978); 12.2: 1.05513, 10.26106 (the highest of 0.9337,
//     1.0408, 1.0551); 12.5: 1.09901, 10.31446 (the highest);
//   "shelftable", ICALC 4, six points on the flows and wetted perimeters of
//     "shelf": H 12: d 0.98869, h 10.34072; 12.2: 1.05453, 10.26079; 12.5:
//     1.09563, 10.31301, again the lowest and the highest of three;
//   "ledge", ICALC 2, an overbank 2 m wide that rises only 0.05 above 0.8
//     (X 0 0.1 0.4 1.4 1.7 4.7 6.7 6.8, Z 0.6 0.3 0.3 0 0.3 0.8 0.85
//     0.85), one depth at each head: H 12: d 0.81193, h 10.04459; 12.1:
//     0.82313, 10.04907; 12.2: 0.83389, 10.05455;
//   "ledgetable", ICALC 4, six points on "ledge": H 12: d 0.81179,
//     h 10.04645; 12.1: 0.82294, 10.05142.
// A search that ends at whichever of several depths its bracket leads to
// switches the cell's head between the heads of two of them ("shelf" at 12
// and 12.2, "shelftable" at 12.2 and 12.5 never settle). Where the gain
// grows with the head far faster than the conductance says (the ledge, 18
// against 8.4), a term that holds the stage overshoots every iteration:
// the head swings between 10.0374 and 10.0516 for ever ("ledge" at 12 and
// 12.1, "ledgetable" at 12 and 12.1).
TEST(StreamflowRouting, ADryReachWhoseEvapotranspirationExceedsItsGainConverges) {
    struct Case {
        double outside, h, d;  // the outside head; the single reach's cell head and depth
    };
    const std::vector<Case> v_cases = {{10.0, 9.69281, 0.06260}, {11.0, 10.06594, 0.08267}, {12.0, 10.33468, 0.09553}};
    const std::string v_table =
        "1 4 0 0 6 0.0 0 0.03 0\n0.0001 0.01 0.1 1 10 100\n"
        "0.01 0.0316228 0.0562341 0.1 0.177828 0.316228\n"
        "0.00398107 0.0630957 0.251189 1 3.98107 15.8489";
    const struct {
        const char* name;
        std::string segment;
        std::vector<Case> cases;
        double most;  // |discrepancy| in percent
    } relations[] = {
        {"wide", "1 1 0 0 0.0 0 0.03 0 0.03\n2.0\n2.0", {{12.0, 10.20004, 0.60006}}, 0.001},
        {"rectangle",
         "1 2 0 0 0.0 0 0.03 0 0.03 0.03\n0 0 0 0 2 2 2 2\n5 4 3 0 0 3 4 5",
         {{12.0, 10.12553, 0.77315}},
         0.001},
        {"power", "1 3 0 0 0.0 0 0.03 0 0.3 0.4 2.0 0.3", {{12.0, 9.97421, 0.30154}}, 0.001},
        {"table",
         "1 4 0 0 6 0.0 0 0.03 0\n0.0001 0.01 0.1 1 10 100\n"
         "0.00753566 0.0475468 0.119432 0.3 0.753566 1.89287\n0.126191 0.502377 1.00237 2 3.99052 7.96214",
         {{12.0, 9.97421, 0.30154}},
         0.001},
        {"gully",
         "1 2 0 0 0.0 0 0.03 0 0.03 0.03\n0 1 3 3.2 3.4 5.4 6.4 7.4\n4 3 2 0 2 3 4 5",
         {{10.0, 9.97406, 0.96514}, {11.0, 10.85691, 1.83099}, {12.0, 11.46480, 2.40354}, {13.0, 11.78140, 2.66526}},
         0.05},
        {"bench",
         "1 2 0 0 0.0 0 0.03 0 0.03 0.03\n0 1 2 3 3.5 6 7 8\n3 2 1 0 0.5 0.5 1.5 3",
         {{10.0, 9.65199, 0.59659}, {12.0, 10.13297, 0.88405}},
         0.05},
        {"vpower", "1 3 0 0 0.0 0 0.03 0 0.1 0.25 1.0 0.6", v_cases, 0.05},
        {"vtable", v_table, v_cases, 0.05},
        {"shelf",
         "1 2 0 0 0.0 0 0.03 0 0.03 0.03\n0 0.3 0.6 0.9 1.9 2.9 5.9 8.9\n2.35 2.05 2.0 0.3 0 1.0 1.05 1.35",
         {{12.0, 10.34075, 0.98862}, {12.2, 10.26106, 1.05513}, {12.5, 10.31446, 1.09901}},
         0.05},
        {"shelftable",
         "1 4 0 0 6 0.0 0 0.03 0\n0.053505 0.5387 0.849114 0.956557 1.45584 8.61543\n"
         "0.3 0.8 1.0 1.05 1.2 2.0\n1.4683 2.6831 3.1691 6.2202 7.88 10.2",
         {{12.0, 10.34072, 0.98869}, {12.2, 10.26079, 1.05453}, {12.5, 10.31301, 1.09563}},
         0.05},
        {"ledge",
         "1 2 0 0 0.0 0 0.03 0 0.03 0.03\n0 0.1 0.4 1.4 1.7 4.7 6.7 6.8\n0.6 0.3 0.3 0 0.3 0.8 0.85 0.85",
         {{12.0, 10.04459, 0.81193}, {12.1, 10.04907, 0.82313}, {12.2, 10.05455, 0.83389}},
         0.05},
        {"ledgetable",
         "1 4 0 0 6 0.0 0 0.03 0\n0.00285806 0.053505 0.928278 1.14637 2.00426 12.9498\n"
         "0.1 0.3 0.8 0.85 1.0 2.0\n0.48943 1.4683 5.1259 7.1265 7.2265 7.3",
         {{12.0, 10.04645, 0.81179}, {12.1, 10.05142, 0.82294}},
         0.05},
    };
    const struct {
        const char* tag;
        int ncol;
        const char* bcf;
        std::vector<int> reaches;  // the column of each reach
    } layouts[] = {
        {"single", 1, "isolated.bcf", {1}},
        {"aquifer", 5, "aquifer.bcf", {3}},
        {"chain", 6, "isolated.bcf", {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& rel : relations) {
        for (const Case& c : rel.cases) {
            for (const auto& lay : layouts) {
                std::ostringstream outside;
                outside << c.outside;
                const std::string tag = std::string("sfr_drygain_") + rel.name + "_" + outside.str() + "_" + lay.tag;
                SCOPED_TRACE(tag);
                std::ostringstream ghb;
                ghb << lay.ncol << " 0\n" << lay.ncol << "\n";
                for (int col = 1; col <= lay.ncol; ++col) ghb << "1 1 " << col << " " << c.outside << " 1.0\n";
                std::string sfr = "REACHINPUT\n" + std::to_string(lay.reaches.size()) + " 1 0 0 1.0 1.0E-6 -1 0 1\n";
                for (std::size_t n = 0; n < lay.reaches.size(); ++n) {
                    sfr += "1 1 " + std::to_string(lay.reaches[n]) + " 1 " + std::to_string(n + 1) +
                           " 100.0 9.0 0.001 1.0 0.015\n";
                }
                sfr += "1 -1 0\n" + rel.segment + "\n";
                const RunResult r =
                    run_edited(tag, "drygain.nam",
                               {{"drygain.dis", "1 1 1 1 4 2", "1 1 " + std::to_string(lay.ncol) + " 1 4 2"},
                                {"drygain.nam", "isolated.bcf", lay.bcf}},
                               {{"drygain.ghb", ghb.str()}, {"drygain.sfr", sfr}});
                // Each case on its own: one that fails does not hide the others.
                EXPECT_EQ(r.status, 0) << r.console;
                const auto tables = read_budget_tables(r.dir / "drygain.lst");
                EXPECT_EQ(tables.size(), 1u);
                if (r.status != 0 || tables.size() != 1u) continue;
                EXPECT_LT(std::fabs(tables[0].discrepancy()), rel.most);
                // Every reach evaporates what it gains and passes nothing on
                // (evapotranspiration is listed with four digits); the middle
                // cell of the aquifer, fed by its neighbours too, gains more
                // than the single reach. The stage (six digits) is the bed
                // top and the depth that balances.
                const auto rows = stream_listing(r.text("drygain.lst"));
                ASSERT_EQ(rows.size(), lay.reaches.size());
                for (const auto& row : rows) {
                    ASSERT_GE(row.size(), 12u);
                    EXPECT_LT(row[6], -0.5 * (c.outside - c.h));
                    EXPECT_NEAR(row[10], -row[6], 5e-4 * -row[6]);
                    EXPECT_NEAR(row[7], 0.0, 1e-6);
                    if (lay.ncol != 5) {
                        EXPECT_NEAR(row[11], 9.0 + c.d, 1e-4);
                    }
                }
                if (lay.ncol == 5) continue;
                const auto heads = read_heads(r.dir / "drygain.hds");
                ASSERT_EQ(heads.size(), 1u);
                for (int col = 1; col <= lay.ncol; ++col) {
                    EXPECT_NEAR(heads[0].at(col), c.h, 1e-4) << "column " << col;
                }
            }
        }
    }
}

}  // namespace
