// The number reader, the rounding and the cell step of the older
// multi-node wells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gwf2mnw17.hpp"

namespace {

TEST(Mnw1Reader, NumbersAmongWords) {
    std::vector<double> r;
    int ierr = -1;
    // Colons, commas and equals signs separate; words are counted.
    QREAD(r, 2, "LAY=2, ROW=3", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(r[0], 2.0);
    EXPECT_EQ(r[1], 3.0);
    EXPECT_EQ(r[2], 2.0);
    EXPECT_EQ(r[3], 12.0);  // column of the last number's end
    r.assign(6, 7.0);
    QREAD(r, 4, "5", ierr);
    EXPECT_EQ(ierr, 3);
    EXPECT_EQ(r[0], 5.0);
    EXPECT_EQ(r[1], 7.0);  // not found: kept
    EXPECT_EQ(r[5], 256.0);
    QREAD(r, 1, "LINEAR:2.5E0 DD", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(r[0], 2.5);
    // A token in the last column is never a number.
    QREAD(r, 1, std::string(255, ' ') + "7", ierr);
    EXPECT_EQ(ierr, 1);
}

TEST(Mnw1Reader, RoundingAndCellSteps) {
    EXPECT_EQ(IFRL(2.5), 3);
    EXPECT_EQ(IFRL(-2.5), -3);
    EXPECT_EQ(IFRL(2.4999), 2);
    const struct {
        int n1, n2, step;
    } rows[] = {{10, 13, 1}, {13, 10, -1}, {10, 50, 20}, {10, 610, 300}, {610, 10, -300},
                // The cell of the next row, either way, and the last cell of a row.
                {10, 30, 20}, {30, 10, -20}, {1, 20, 1}};
    for (const auto& c : rows) EXPECT_EQ(IDIRECT(c.n1, c.n2, 20, 15), c.step) << c.n1 << " " << c.n2;
}

}  // namespace
