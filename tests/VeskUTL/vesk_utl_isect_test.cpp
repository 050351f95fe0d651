#include "vesk_utl_isect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace VESK_UTL;

struct Piece {
    int col, row;
    double len;
    int corner;
};

struct Cut {
    std::vector<double> x, y;  // the points of the call
    std::vector<Piece> pieces;
};

// Entries n0+1..n of the work arrays.
Cut collect(int n0, int n) {
    Cut c;
    for (int k = n0 + 1; k <= n + 1; ++k) {
        c.x.push_back(ISECT.XPT[k - 1]);
        c.y.push_back(ISECT.YPT[k - 1]);
    }
    for (int k = n0 + 1; k <= n; ++k) {
        c.pieces.push_back(
            {ISECT.PCOL[k - 1], ISECT.PROW[k - 1], ISECT.PLEN[k - 1], static_cast<int>(ISECT.PCORNER[k - 1])});
    }
    return c;
}

double total_length(const Cut& c) {
    double s = 0;
    for (const auto& p : c.pieces) s += p.len;
    return s;
}

std::map<std::pair<int, int>, double> length_per_cell(const Cut& c) {
    std::map<std::pair<int, int>, double> m;
    for (const auto& p : c.pieces) {
        if (p.len > 0) m[{p.col, p.row}] += p.len;
    }
    return m;
}

class Intersect : public testing::Test {
protected:
    void SetUp() override { INTERSECT_DEALLOCATE(); }
    void TearDown() override { INTERSECT_DEALLOCATE(); }

    // The 10 x 10 grid of 1 m cells over (0..10, 0..10).
    static Cut equi(double x1, double y1, double x2, double y2, bool half = false, int n0 = 0) {
        int n = n0;
        VESK_UTL_INTERSECT_EQUI(0, 10, 0, 10, 1, 1, x1, x2, y1, y2, n, half);
        return collect(n0, n);
    }
};

TEST_F(Intersect, HorizontalSegmentInsideOneRow) {
    const Cut c = equi(0.5, 0.5, 2.5, 0.5);
    EXPECT_EQ(c.x, (std::vector<double>{0.5, 0.5, 1, 1.5, 2, 2.5, 2.5}));
    const std::vector<double> len{0, 0.5, 0.5, 0.5, 0.5, 0};
    const std::vector<int> col{0, 1, 2, 2, 3, 0};
    ASSERT_EQ(c.pieces.size(), len.size());
    for (std::size_t k = 0; k < len.size(); ++k) {
        EXPECT_DOUBLE_EQ(c.pieces[k].len, len[k]) << k;
        EXPECT_EQ(c.pieces[k].col, col[k]) << k;
        EXPECT_EQ(c.pieces[k].row, 10) << k;
    }
    EXPECT_EQ(ISECT.IHOR, 1);
    EXPECT_EQ(ISECT.IVERT, 0);

    // Given the other way round, the same pieces come in the reverse order.
    const Cut r = equi(2.5, 0.5, 0.5, 0.5);
    ASSERT_EQ(r.pieces.size(), c.pieces.size());
    for (std::size_t k = 0; k < c.pieces.size(); ++k) {
        const Piece& a = c.pieces[k];
        const Piece& b = r.pieces[c.pieces.size() - 1 - k];
        EXPECT_EQ(a.col, b.col);
        EXPECT_EQ(a.row, b.row);
        EXPECT_DOUBLE_EQ(a.len, b.len);
    }
    EXPECT_EQ(r.x.front(), 2.5);
    EXPECT_EQ(r.x.back(), 0.5);
}

TEST_F(Intersect, DiagonalThroughGridNodes) {
    // 45 degrees across 10 m cells: 14.142 m in each cell it crosses.
    int n = 0;
    VESK_UTL_INTERSECT_EQUI(0, 30, 0, 30, 10, 10, 0, 30, 0, 30, n, false);
    const Cut c = collect(0, n);
    EXPECT_NEAR(total_length(c), std::sqrt(1800.0), 1e-9);
    const auto cells = length_per_cell(c);
    ASSERT_EQ(cells.size(), 3u);
    for (auto cell : {std::pair{1, 3}, {2, 2}, {3, 1}}) EXPECT_NEAR(cells.at(cell), 14.142, 5e-4);
    // The node (10, 10) gives a zero-length piece in the cell below and right of it.
    bool node_piece = false;
    for (const auto& p : c.pieces) {
        if (p.len == 0 && p.col == 2 && p.row == 3) node_piece = true;
    }
    EXPECT_TRUE(node_piece);

    // The same edges given as arrays: same lengths, node piece below and left.
    const std::vector<double> xe{0, 10, 20, 30};
    const std::vector<double> ye{30, 20, 10, 0};
    n = 0;
    VESK_UTL_INTERSECT_NONEQUI(xe, ye, 3, 3, 0, 30, 0, 30, n, false);
    const Cut d = collect(0, n);
    EXPECT_EQ(length_per_cell(d), cells);
    node_piece = false;
    for (const auto& p : d.pieces) {
        if (p.len == 0 && p.col == 1 && p.row == 3) node_piece = true;
    }
    EXPECT_TRUE(node_piece);
}

TEST_F(Intersect, SegmentsAlongCellEdges) {
    const std::vector<double> xe{0, 10, 20, 30};
    const std::vector<double> ye{30, 20, 10, 0};
    struct Case {
        double x1, y1, x2, y2;
        std::map<std::pair<int, int>, double> equi, nonequi;
    };
    const std::vector<Case> cases{
        // On the column edge x = 10: the cell right of it on the equidistant grid, left on the other.
        {10, 5, 10, 25, {{{2, 3}, 5}, {{2, 2}, 10}, {{2, 1}, 5}}, {{{1, 3}, 5}, {{1, 2}, 10}, {{1, 1}, 5}}},
        // On the row edge y = 20: the row below it on both.
        {5, 20, 25, 20, {{{1, 2}, 5}, {{2, 2}, 10}, {{3, 2}, 5}}, {{{1, 2}, 5}, {{2, 2}, 10}, {{3, 2}, 5}}},
    };
    for (const auto& c : cases) {
        int n = 0;
        VESK_UTL_INTERSECT_EQUI(0, 30, 0, 30, 10, 10, c.x1, c.x2, c.y1, c.y2, n, false);
        EXPECT_EQ(length_per_cell(collect(0, n)), c.equi);
        n = 0;
        VESK_UTL_INTERSECT_NONEQUI(xe, ye, 3, 3, c.x1, c.x2, c.y1, c.y2, n, false);
        EXPECT_EQ(length_per_cell(collect(0, n)), c.nonequi);
    }
}

TEST_F(Intersect, HalfCellCuttingGivesQuarterCorners) {
    const Cut c = equi(0.1, 5.1, 0.9, 5.1, true);
    ASSERT_FALSE(c.pieces.empty());
    bool zero_at_half = false;
    for (std::size_t k = 0; k < c.pieces.size(); ++k) {
        const Piece& p = c.pieces[k];
        const double wx = (c.x[k] + c.x[k + 1]) / 2;
        if (p.len == 0 && wx == 0.5) zero_at_half = true;
        if (p.len == 0) continue;
        EXPECT_EQ(p.col, 1);
        EXPECT_EQ(p.row, 5);
        EXPECT_EQ(p.corner, wx < 0.5 ? 4 : 3) << "piece at x=" << wx;
    }
    EXPECT_TRUE(zero_at_half);

    // A steep segment through one cell on a non-equidistant grid, with half cuts.
    const std::vector<double> xe{0, 4, 10};
    const std::vector<double> ye{10, 2, 0};
    int n = 0;
    VESK_UTL_INTERSECT_NONEQUI(xe, ye, 2, 2, 5, 9, 3, 9.5, n, true);  // (5,3)-(9,9.5) in cell (2,1)
    const Cut d = collect(0, n);
    EXPECT_NEAR(total_length(d), std::hypot(4.0, 6.5), 1e-12);
    for (std::size_t k = 0; k < d.pieces.size(); ++k) {
        const Piece& p = d.pieces[k];
        if (p.len == 0) continue;
        const double wx = (d.x[k] + d.x[k + 1]) / 2;
        const double wy = (d.y[k] + d.y[k + 1]) / 2;
        EXPECT_EQ(p.col, 2);
        EXPECT_EQ(p.row, 1);
        const int expect = wy > 6 ? (wx < 7 ? 1 : 2) : (wx < 7 ? 4 : 3);
        EXPECT_EQ(p.corner, expect) << wx << "," << wy;
    }
}

TEST_F(Intersect, PointsOutsideTheGrid) {
    // Cut at the left outer edge; the piece left of it has column 0.
    const Cut c = equi(-0.5, 0.5, 0.5, 0.5);
    ASSERT_EQ(c.pieces.size(), 5u);
    EXPECT_DOUBLE_EQ(c.pieces[1].len, 0.5);
    EXPECT_EQ(c.pieces[1].col, 0);
    EXPECT_DOUBLE_EQ(c.pieces[3].len, 0.5);
    EXPECT_EQ(c.pieces[3].col, 1);

    // On a non-equidistant grid a segment crossing the left and top edges is
    // cut there, and the parts outside get no cell.
    const std::vector<double> xe{0, 5, 20, 50};
    const std::vector<double> ye{40, 30, 10, 0};
    int n = 0;
    VESK_UTL_INTERSECT_NONEQUI(xe, ye, 3, 3, -10, 10, 30, 50, n, false);  // (-10,30)-(10,50)
    const Cut d = collect(0, n);
    bool cut_left = false;
    bool cut_top = false;
    for (std::size_t k = 0; k < d.x.size(); ++k) {
        if (d.x[k] == 0 && std::abs(d.y[k] - 40) < 1e-12) cut_left = cut_top = true;  // passes the corner
        if (d.x[k] == 0) cut_left = true;
        if (d.y[k] == 40) cut_top = true;
    }
    EXPECT_TRUE(cut_left);
    EXPECT_TRUE(cut_top);
    for (std::size_t k = 0; k < d.pieces.size(); ++k) {
        const double wx = (d.x[k] + d.x[k + 1]) / 2;
        const double wy = (d.y[k] + d.y[k + 1]) / 2;
        if (wx < 0 || wy > 40) {
            EXPECT_EQ(d.pieces[k].col, 0);
            EXPECT_EQ(d.pieces[k].row, 0);
            EXPECT_EQ(d.pieces[k].corner, 0);
        }
    }

    // Wholly outside: only the midpoint cut, and no cell for anything.
    n = 0;
    VESK_UTL_INTERSECT_NONEQUI(xe, ye, 3, 3, 60, 80, -5, -20, n, false);
    const Cut e = collect(0, n);
    EXPECT_EQ(e.pieces.size(), 4u);
    for (const auto& p : e.pieces) EXPECT_EQ(p.col + p.row + p.corner, 0);
}

TEST_F(Intersect, CoincidentEndPointsGiveFourEmptyPieces) {
    const Cut c = equi(3.3, 4.4, 3.3, 4.4);
    ASSERT_EQ(c.pieces.size(), 4u);
    for (const auto& p : c.pieces) {
        EXPECT_EQ(p.len, 0.0);
        EXPECT_EQ(p.col, 4);  // both coordinates equal at the ends: both numbers filled
        EXPECT_EQ(p.row, 6);
    }
}

TEST_F(Intersect, RandomSegmentsOnAnIrregularGrid) {
    const std::vector<double> xe{0, 3, 3.5, 10, 17, 30};
    const std::vector<double> ye{25, 24, 12, 11.5, 3, 0};
    std::mt19937 gen(8);
    std::uniform_real_distribution<double> u(-5, 35);
    for (int trial = 0; trial < 200; ++trial) {
        const double x1 = u(gen), y1 = u(gen), x2 = u(gen), y2 = u(gen);
        for (bool half : {false, true}) {
            int n = 0;
            VESK_UTL_INTERSECT_NONEQUI(xe, ye, 5, 5, x1, x2, y1, y2, n, half);
            const Cut c = collect(0, n);
            EXPECT_NEAR(total_length(c), std::hypot(x2 - x1, y2 - y1), 1e-9);
            EXPECT_EQ(c.x.front(), x1);
            EXPECT_EQ(c.y.back(), y2);
            for (std::size_t k = 0; k < c.pieces.size(); ++k) {
                const Piece& p = c.pieces[k];
                // The points run monotonically from the first end to the second.
                EXPECT_LE((c.x[k] - x1) * (x2 - x1) + (c.y[k] - y1) * (y2 - y1),
                          (c.x[k + 1] - x1) * (x2 - x1) + (c.y[k + 1] - y1) * (y2 - y1) + 1e-9);
                if (p.len == 0 || p.col == 0) continue;
                const double wx = (c.x[k] + c.x[k + 1]) / 2;
                const double wy = (c.y[k] + c.y[k + 1]) / 2;
                EXPECT_GT(wx, xe[p.col - 1]);
                EXPECT_LE(wx, xe[p.col]);
                EXPECT_LE(wy, ye[p.row - 1]);
                EXPECT_GT(wy, ye[p.row]);
                // No piece crosses a cell line (nor a centre line when halving).
                EXPECT_GE(std::min(c.x[k], c.x[k + 1]), xe[p.col - 1] - 1e-9);
                EXPECT_LE(std::max(c.x[k], c.x[k + 1]), xe[p.col] + 1e-9);
                if (half) {
                    const double xc = (xe[p.col - 1] + xe[p.col]) / 2;
                    EXPECT_FALSE(std::min(c.x[k], c.x[k + 1]) < xc - 1e-9 && std::max(c.x[k], c.x[k + 1]) > xc + 1e-9);
                }
            }
        }
    }
}

TEST_F(Intersect, EquidistantMatchesEdgeArraysAwayFromEdges) {
    // A segment that touches no grid node or edge along its length.
    std::vector<double> xe, ye;
    for (int i = 0; i <= 10; ++i) {
        xe.push_back(i * 2.0);
        ye.push_back(20 - i * 2.0);
    }
    int n = 0;
    VESK_UTL_INTERSECT_EQUI(0, 20, 0, 20, 2, 2, 19.3, 0.9, 2.9, 17.3, n, true);
    const auto equi_cells = length_per_cell(collect(0, n));
    n = 0;
    VESK_UTL_INTERSECT_NONEQUI(xe, ye, 10, 10, 19.3, 0.9, 2.9, 17.3, n, true);
    const auto nonequi_cells = length_per_cell(collect(0, n));
    ASSERT_EQ(equi_cells.size(), nonequi_cells.size());
    for (const auto& [cell, len] : equi_cells) EXPECT_NEAR(nonequi_cells.at(cell), len, 1e-9);
}

TEST_F(Intersect, AppendsAfterEarlierEntriesAndGrowsTheArrays) {
    Cut first = equi(0.5, 0.5, 2.5, 0.5);
    const int n1 = static_cast<int>(first.pieces.size());
    EXPECT_EQ(ISECT.XPT.size(), 1000u);

    // 2000 columns crossed: the arrays grow in steps of 100 and keep the first call's pieces.
    int n = n1;
    VESK_UTL_INTERSECT_EQUI(0, 3000, 0, 10, 1, 1, 0.5, 2000.5, 0.5, 0.5, n, false);
    EXPECT_EQ(ISECT.XPT.size() % 100, 0u);
    EXPECT_GE(ISECT.XPT.size(), static_cast<std::size_t>(n + 1));
    EXPECT_LT(ISECT.XPT.size(), static_cast<std::size_t>(n + 1 + 100));
    for (const auto* v : {&ISECT.YPT, &ISECT.PLEN, &ISECT.PCORNER}) EXPECT_EQ(v->size(), ISECT.XPT.size());
    EXPECT_EQ(ISECT.PCOL.size(), ISECT.XPT.size());
    EXPECT_EQ(ISECT.PROW.size(), ISECT.XPT.size());
    const Cut again = collect(0, n1);
    for (int k = 0; k < n1; ++k) {
        EXPECT_EQ(again.pieces[k].col, first.pieces[k].col);
        EXPECT_EQ(again.pieces[k].len, first.pieces[k].len);
    }
    const Cut second = collect(n1, n);
    EXPECT_NEAR(total_length(second), 2000.0, 1e-9);
    EXPECT_EQ(second.pieces.size(), 2000u + 4u);  // 2000 lines and the midpoint cut the segment

    INTERSECT_RESIZEVECTORS(static_cast<int>(ISECT.XPT.size()) + 250);
    EXPECT_EQ(ISECT.XPT.size() % 100, 0u);
    EXPECT_EQ(ISECT.PCORNER.size(), ISECT.XPT.size());

    INTERSECT_DEALLOCATE();
    EXPECT_FALSE(ISECT.allocated());
    equi(1, 1, 2, 2);
    EXPECT_EQ(ISECT.XPT.size(), 1000u);
    INTERSECT_NULLIFY();
    EXPECT_FALSE(ISECT.allocated());
}

TEST_F(Intersect, EquationOrdersTheEndPointsAndSetsTheLine) {
    double x1 = 4, x2 = 2, y1 = 1, y2 = 5;
    int n = 3;
    int idir = 7;
    INTERSECT_EQUATION(0, 0, 0, 0, x1, x2, y1, y2, n, idir);
    EXPECT_EQ(idir, -1);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(y1, 5);
    EXPECT_EQ(x2, 4);
    EXPECT_EQ(y2, 1);
    EXPECT_DOUBLE_EQ(ISECT.SLOPE, -2.0);
    EXPECT_DOUBLE_EQ(ISECT.ICEPT, 9.0);
    EXPECT_EQ(ISECT.XPT[5], 3.0);  // the midpoint, third of the five points
    EXPECT_EQ(ISECT.YPT[5], 3.0);

    // A vertical line keeps the slope of the previous one.
    x1 = 6, x2 = 6, y1 = 0, y2 = 1;
    INTERSECT_EQUATION(0, 0, 0, 0, x1, x2, y1, y2, n, idir);
    EXPECT_EQ(idir, 0);
    EXPECT_EQ(ISECT.IVERT, 1);
    EXPECT_DOUBLE_EQ(ISECT.SLOPE, -2.0);
}

TEST_F(Intersect, CornerTest) {
    int corner = 0;
    double dmin = 1.0;
    VESK_UTL_INTERSECT_NCORNER(corner, dmin, 0, 0, 3, 4, 2);
    EXPECT_EQ(corner, 0);  // 5 is not nearer than 1
    VESK_UTL_INTERSECT_NCORNER(corner, dmin, 0, 0, 0.6, 0, 3);
    EXPECT_EQ(corner, 3);
    EXPECT_DOUBLE_EQ(dmin, 0.6);
    VESK_UTL_INTERSECT_NCORNER(corner, dmin, 0, 0, 0, 0.6, 4);
    EXPECT_EQ(corner, 3);  // a tie keeps the earlier corner
    dmin = 0.0;
    VESK_UTL_INTERSECT_NCORNER(corner, dmin, 1, 1, 1, 1, 1);
    EXPECT_EQ(corner, 1);  // distance 0 always wins
}

}  // namespace
