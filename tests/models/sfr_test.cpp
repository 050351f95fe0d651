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

}  // namespace
