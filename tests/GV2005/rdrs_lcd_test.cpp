// The step from one cell a line crosses to the next as cell faces: a step
// along a row edge or a column edge is one face, a diagonal step two (the
// column edge of the western node, the row edge of the eastern one), and a
// leg that lies on the west or north edge of the grid none; a step that only
// starts on those edges is a face of the first column or row like any other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "rdrs_gen.hpp"
#include "rdrs_lcd.hpp"
#include "vesk_test_support.hpp"

namespace {

struct Step {
    const char* what;
    int ic1, ir1, code1, ic2, ir2, code2;
    int jc[4], ir[4];  // south face cells (1,2), east face cells (3,4)
};

TEST(LineCodedFaces, StepsBetweenNodesBecomeFaces) {
    // Corner codes: 1 NW, 2 NE, 3 SE, 4 SW; the SE corner of cell (c,r) is
    // node (c,r).
    const Step steps[] = {
        {"diagonal down", 2, 3, 3, 3, 4, 3, {3, 3, 2, 3}, {4, 5, 4, 4}},
        {"diagonal up", 2, 4, 3, 3, 3, 3, {3, 3, 2, 3}, {3, 4, 4, 4}},
        {"along a row edge", 2, 3, 3, 4, 3, 4, {3, 3, 0, 0}, {3, 4, 0, 0}},
        // Nodes (2,1) -> (3,1) on the edge of rows 1 and 2, the first row
        // edge inside the grid: the south face of cell (3,1).
        {"along the edge of rows 1 and 2", 2, 1, 3, 3, 1, 3, {3, 3, 0, 0}, {1, 2, 0, 0}},
        {"along a column edge", 2, 2, 3, 2, 3, 3, {0, 0, 2, 3}, {0, 0, 3, 3}},
        {"same node", 2, 3, 3, 3, 3, 4, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"west edge", 1, 3, 4, 1, 4, 4, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"north edge", 2, 1, 1, 3, 1, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // Nodes (1,0) -> (1,1): the east face of cell (1,1).
        {"in from the north edge", 2, 1, 1, 2, 1, 4, {0, 0, 1, 2}, {0, 0, 1, 1}},
        // Nodes (0,2) -> (1,3): the east leg lies on the west edge, the south
        // leg is the south face of cell (1,3).
        {"diagonal in from the west edge", 1, 2, 4, 1, 3, 3, {1, 1, 0, 0}, {3, 4, 0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        vesk::Array<signed char, 3> mask;
        mask.allocate(6, 6, 2);
        mask.fill(0);
        int jc[4] = {-1, -1, -1, -1};
        int ir[4] = {-1, -1, -1, -1};
        HFBGETFACES(s.ic1, s.ic2, s.ir1, s.ir2, s.code1, s.code2, mask, 6, 6, jc, ir);
        int flagged = 0;
        for (int n = 0; n < 4; ++n) {
            EXPECT_EQ(jc[n], s.jc[n]) << n;
            EXPECT_EQ(ir[n], s.ir[n]) << n;
        }
        for (const signed char f : mask) flagged += f;
        const int faces = (s.jc[0] != 0) + (s.jc[2] != 0);
        EXPECT_EQ(flagged, faces);
        if (s.jc[0] != 0) {
            EXPECT_EQ(mask(s.jc[0], s.ir[0], 2), 1);
        }
        if (s.jc[2] != 0) {
            EXPECT_EQ(mask(s.jc[2], s.ir[2], 1), 1);
        }
    }
}

TEST(LineCodedFaces, AnUnknownCornerKeepsThePreviousNode) {
    vesk::Array<signed char, 3> mask;
    mask.allocate(6, 6, 2);
    mask.fill(0);
    int jc[4], ir[4];
    HFBGETFACES(2, 3, 3, 3, 3, 3, mask, 6, 6, jc, ir);  // nodes (2,3) -> (3,3)
    // The second endpoint has no corner: it stays at node (3,3); the first
    // moves to node (3,2): a step along column edge 3.
    HFBGETFACES(3, 9, 2, 9, 3, 0, mask, 6, 6, jc, ir);
    EXPECT_EQ(jc[2], 3);
    EXPECT_EQ(ir[2], 3);
    EXPECT_EQ(jc[0], 0);
}

}  // namespace

namespace {

// A text GEN file on an equidistant grid of two 80 m cells. The segment from
// (50,30) at level 10 to (90,30) at level 20 is cut at its middle (70) and at
// the edge 80: pieces of 20, 10 and 10 m whose middles lie 10, 25 and 35 m
// along it, at levels 12.5, 16.25 and 18.75. A shape of one point adds no
// cells but takes its number; a blank line inside a shape cannot be read.
class GenFile : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace LCDMODULE;
        LCDFIRST = false;
        LCDIEQ = true;
        LCDCS = 80.0;
        LCDNCOL = 2;
        LCDNROW = 1;
        LCDXMIN = 0.0;
        LCDXMAX = 160.0;
        LCDYMIN = 0.0;
        LCDYMAX = 80.0;
        path_ = std::filesystem::temp_directory_path() / ("vesk_gen_" + std::to_string(::getpid()) + ".gen");
    }
    void TearDown() override {
        LCDMODULE::LCDFIRST = true;
        std::filesystem::remove(path_);
    }
    int read(const std::string& text, int ilay) {
        std::ofstream(path_) << text;
        return RDRS_RDDATA_GEN(path_.string(), 0, ilay);
    }
    std::filesystem::path path_;
};

TEST_F(GenFile, LevelsAtTheMiddleOfEachPiece) {
    ASSERT_EQ(read("1\n50.0,30.0,10.0\nend\n2\n50.0 30.0 10.0\n90.0,30.0,20.0\nend\nend\n", 0), 0);
    const auto& c = RDRS_GEN::GENCELLS;
    const auto& idx = RDRS_GEN::GENSHAPEIDX;
    ASSERT_EQ(idx.ubound(1), 2);
    EXPECT_EQ(idx(0), 0);
    EXPECT_EQ(idx(1), 0);
    EXPECT_EQ(idx(2), 3);
    const int want[3][5] = {{1, 1, 2, 0, 1250}, {1, 1, 2, 0, 1625}, {2, 1, 2, 0, 1875}};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(c(n, 1), want[n - 1][0]) << n;
        EXPECT_EQ(c(n, 2), want[n - 1][1]) << n;
        EXPECT_EQ(c(n, 3), want[n - 1][2]) << n;
        EXPECT_EQ(c(n, 5), want[n - 1][4]) << n;
    }
    // The last piece (80 to 90 at y = 30) lies nearest the south-west
    // corner (80,0) of its cell.
    EXPECT_EQ(c(3, 4), 4);
}

TEST_F(GenFile, ALevelBeyondTheIntegersIsAReadFailureNamingTheFile) {
    // Levels are kept in whole centimetres: 3e7 m is beyond the integers.
    for (const char* z : {"1.0E30", "-3.0E7"}) {
        int result = 0;
        const auto s = vesk_test::run_captured([&] {
            result = read(std::string("7\n50.0,30.0,10.0\n90.0,30.0,") + z + "\nend\nend\n", 0);
        });
        EXPECT_EQ(result, -14) << z;
        EXPECT_NE(s.out.find(" of line 7 in " + path_.string() + " is beyond the integers in cm"), std::string::npos)
            << s.out;
    }
}

TEST_F(GenFile, ABlankLineInsideAShapeIsAReadFailure) {
    EXPECT_EQ(read("1\n50.0,30.0\n\n90.0,30.0\nend\nend\n", 1), -14);
    LCDMODULE::LCDFIRST = true;
    EXPECT_EQ(read("1\n50.0,30.0\n90.0,30.0\nend\nend\n", 1), -20) << "the barrier grid is not prepared";
}

}  // namespace
