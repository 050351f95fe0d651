/*
 * Tests table interpolation from the inside out: finding the interval, polynomial interpolation in
 * one dimension, the windowed version in two, and the driver that fills a whole grid. Expected
 * values come from polynomials and planes, which the interpolation must reproduce up to rounding.
 * The two-dimensional tests share a small table with descending y and check what happens at
 * borders, at missing values and with unsupported window sizes. Work arrays are supplied by the
 * caller throughout the one- and two-dimensional routines.
 */
#include "vesk_utl_polint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vesk_stop.hpp"

namespace {

using namespace VESK_UTL;

int locate(const std::vector<double>& xx, double x) {
    // An impossible index at the start would show up if the routine left its result unset.
    int j = -1;
    VESK_UTL_POL1LOCATED(xx, static_cast<int>(xx.size()), x, j);
    return j;
}

TEST(Bisection, AscendingAndDescendingTables) {
    struct Case {
        std::vector<double> table;
        double x;
        int j;
    };
    const std::vector<double> up{1, 2, 3};
    const std::vector<double> down{3, 2, 1};
    // In an ascending table the result is the number of nodes below x, so x = 2 in {1, 2, 3} gives
    // 1. In a descending one it is the number of nodes not below x, so x = 2 in {3, 2, 1} gives 2.
    // Thus 0 and n mean that x lies beyond an end.
    const std::vector<Case> cases{
        {up, 0.5, 0}, {up, 1, 0}, {up, 1.5, 1}, {up, 2, 1}, {up, 3, 2}, {up, 3.5, 3},
        {down, 3.5, 0}, {down, 3, 1}, {down, 2.5, 1}, {down, 2, 2}, {down, 1, 3}, {down, 0.5, 3},
        // one node counts as descending
        {{5}, 5, 1}, {{5}, 4, 1}, {{5}, 6, 0},
        // equal ends count as descending too
        {{2, 2}, 2, 2}, {{2, 2}, 3, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(locate(c.table, c.x), c.j) << "x=" << c.x << " n=" << c.table.size();
    EXPECT_EQ(locate({}, 1.0), 0);

    const std::vector<int> iup{10, 20, 30, 40};
    int j = -1;
    VESK_UTL_POL1LOCATEI(iup, 4, 20, j);
    // The integer search follows the same rule: 20 has one node below it, 21 has two.
    EXPECT_EQ(j, 1);
    VESK_UTL_POL1LOCATEI(iup, 4, 21, j);
    EXPECT_EQ(j, 2);
    VESK_UTL_POL1LOCATEI(iup, 4, 41, j);
    EXPECT_EQ(j, 4);
}

TEST(Neville, ReproducesPolynomialsThroughItsNodes) {
    std::vector<double> c(4), d(4);
    double y = 0;
    double dy = 0;
    const std::vector<double> xa{0, 1, 2};
    const std::vector<double> ya{0, 1, 4};
    // The nodes lie on y = x * x, and three of them fix a parabola, so 1.5 gives 2.25.
    VESK_UTL_POL1DINT(xa, ya, c, d, 3, 3, 1.5, y, dy);
    EXPECT_DOUBLE_EQ(y, 2.25);

    const std::vector<double> xl{1, 3};
    const std::vector<double> yl{2, 6};
    // Both nodes lie on y = 2x. The work arrays may be longer than the number of nodes.
    VESK_UTL_POL1DINT(xl, yl, c, d, 2, 2, 2.5, y, dy);
    EXPECT_DOUBLE_EQ(y, 5.0);
    VESK_UTL_POL1DINT(xl, yl, c, d, 2, 2, -1.0, y, dy);  // extrapolates along the line
    EXPECT_DOUBLE_EQ(y, -2.0);

    // A cubic through four unevenly spaced nodes, descending abscissae.
    auto cubic = [](double x) { return x * x * x - 2 * x + 1; };
    const std::vector<double> x4{3, 1.5, 0, -2};
    std::vector<double> y4;
    for (double x : x4) y4.push_back(cubic(x));
    VESK_UTL_POL1DINT(x4, y4, c, d, 4, 4, 0.7, y, dy);
    EXPECT_NEAR(y, cubic(0.7), 1e-12);

    double dy_kept = 42.0;
    const std::vector<double> x1{5};
    const std::vector<double> y1{8};
    // One node gives a constant, however far away x is, and there is no correction step that could
    // write the error estimate.
    VESK_UTL_POL1DINT(x1, y1, c, d, 1, 1, 100.0, y, dy_kept);
    EXPECT_EQ(y, 8.0);
    EXPECT_EQ(dy_kept, 42.0);
}

TEST(Neville, EqualAbscissaeStopWithAnErrorInsteadOfDividingByZero) {
    std::vector<double> c(3), d(3);
    const std::vector<double> xa{0, 1, 1};
    const std::vector<double> ya{0, 1, 2};
    double y = 0;
    double dy = 0;
    try {
        VESK_UTL_POL1DINT(xa, ya, c, d, 3, 3, 0.5, y, dy);
        FAIL() << "no error for equal abscissae";
    } catch (const vesk::VeskStop& e) {
        // Nodes 1 and 1 have distance zero, which would be a divisor in the scheme.
        EXPECT_EQ(e.status(), 1);
        EXPECT_EQ(e.message(), "FAILURE IN POLINT");
    }
}

// A 3 x 3 table on x = 0, 10, 20 and y = 30, 20, 10 (y descending as map rows are).
struct PlaneTable : testing::Test {
    std::vector<double> x1a{0, 10, 20};
    std::vector<double> x2a{30, 20, 10};
    std::vector<double> ya;
    std::vector<double> c = std::vector<double>(3), d = std::vector<double>(3), ym = std::vector<double>(3),
                        yn = std::vector<double>(3);
    static double plane(double x, double y) { return x + 2 * y; }
    void SetUp() override {
        // x runs fastest, so ya[0] is (0, 30), ya[1] is (10, 30) and ya[3] is (0, 20). The tests
        // that blank out single nodes rely on this order.
        for (double y : x2a)
            for (double x : x1a) ya.push_back(plane(x, y));
    }
    double at(double x, double y, int iint, double& dy) {
        double v = 0;
        // iint is the number of nodes in the window, 4 for 2 x 2 and 16 for 4 x 4, and the last
        // argument marks missing values.
        VESK_UTL_POL2DINT(x1a, x2a, ya, c, d, 3, ym, yn, 3, 3, x, y, v, dy, iint, -999.0);
        return v;
    }
};

TEST_F(PlaneTable, BilinearWindowReproducesAPlaneInside) {
    double dy = 0;
    for (auto [x, y] : {std::pair{5.0, 25.0}, {13.0, 11.0}, {0.5, 29.0}, {19.0, 21.0}, {10.0, 20.0}}) {
        EXPECT_NEAR(at(x, y, 4, dy), plane(x, y), 1e-12) << x << "," << y;
    }
    EXPECT_NEAR(at(7.0, 14.0, 9, dy), plane(7.0, 14.0), 1e-12);  // IINT 9 is the 2 x 2 window as well
}

TEST_F(PlaneTable, OutsideTheTableTheBorderValueIsHeld) {
    double dy = 0;
    // x is moved to the nearest border node before interpolating, so -5 yields the value at 0.
    EXPECT_NEAR(at(-5.0, 25.0, 4, dy), plane(0.0, 25.0), 1e-12);
    EXPECT_NEAR(at(30.0, 25.0, 4, dy), plane(20.0, 25.0), 1e-12);
    EXPECT_NEAR(at(5.0, 50.0, 4, dy), plane(5.0, 30.0), 1e-12);
    // A 4 x 4 window extrapolates along the border nodes instead.
    EXPECT_NEAR(at(-5.0, 25.0, 16, dy), plane(-5.0, 25.0), 1e-12);
}

TEST_F(PlaneTable, MissingValuesTakeTheWindowMeanAndEmptyWindowsGiveNoData) {
    ya[0] = -999.0;  // corner (x=0, y=30) of the window around (5, 25)
    double dy = 1.0;
    // The three remaining corners hold 70, 40 and 50, giving a mean of about 53.33.
    const double mean = (plane(10, 30) + plane(0, 20) + plane(10, 20)) / 3.0;
    // At the missing corner itself the mean stands in for it.
    EXPECT_NEAR(at(0.0 + 1e-9, 30.0 - 1e-9, 4, dy), mean, 1e-6);

    // Together with ya[0] these are all four corners of the window around (5, 25), so no mean can
    // be formed.
    ya[1] = ya[3] = ya[4] = -999.0;
    dy = 1.0;
    EXPECT_EQ(at(5.0, 25.0, 4, dy), -999.0);
    EXPECT_EQ(dy, 0.0);

    // The window around (15, 15) still holds three valued nodes, so the no-data result comes from
    // the window size alone.
    for (int iint : {0, 1, 2, 3}) {
        dy = 1.0;
        EXPECT_EQ(at(15.0, 15.0, iint, dy), -999.0) << iint;
        EXPECT_EQ(dy, 0.0);
    }
}

TEST(GridDriver, FillsValuedCellsAndKeepsNoDataCells) {
    const std::vector<double> xcrd{0, 10, 20};
    const std::vector<double> ycrd{20, 10, 0};
    std::vector<double> z;
    for (double y : ycrd)
        for (double x : xcrd) z.push_back(3 * x - y);
    // A 4 x 2 target grid over the table and one column beyond it.
    const std::vector<double> xedge{0, 5, 10, 20, 30};
    const std::vector<double> yedge{20, 10, 0};
    // The array is input as well as output: cells holding -1 are passed over, while the others are
    // overwritten. Cells run row by row, so out[5] is row 2, column 2.
    std::vector<double> out{1, -1, 1, 1, 1, 1, -1, 1};
    VESK_UTL_POL1INTMAIN(4, 2, 3, 3, xcrd, ycrd, z, xedge, yedge, out, 4, -1.0);
    EXPECT_DOUBLE_EQ(out[0], 3 * 2.5 - 15);
    EXPECT_EQ(out[1], -1.0);
    EXPECT_DOUBLE_EQ(out[2], 3 * 15.0 - 15);
    EXPECT_DOUBLE_EQ(out[3], 3 * 20.0 - 15);  // beyond the table: held at its last column
    EXPECT_DOUBLE_EQ(out[5], 3 * 7.5 - 5);
    EXPECT_EQ(out[6], -1.0);

    // A cell whose window holds only no-data becomes no-data.
    std::vector<double> empty_z(9, -1.0);
    // The starting value 5 marks the cell as one to be filled, so the -1 afterwards must come from
    // the interpolation.
    std::vector<double> one{5.0};
    const std::vector<double> xe1{2, 3};
    const std::vector<double> ye1{8, 7};
    VESK_UTL_POL1INTMAIN(1, 1, 3, 3, xcrd, ycrd, empty_z, xe1, ye1, one, 4, -1.0);
    EXPECT_EQ(one[0], -1.0);
}

}  // namespace
