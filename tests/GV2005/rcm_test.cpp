// Reverse Cuthill-McKee ordering: the worked graphs (star, chain, several
// components), the work arrays' state on return, and the profile it gives a
// grid graph numbered at random.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "rcm.hpp"

namespace {

// A graph in compressed adjacency form from its lists (node i's list is
// lists[i-1]), with the results of GENRCM.
struct Graph {
    std::vector<int> iaptr;
    std::vector<int> ialist;
    std::vector<int> iperm, imask, iwork;

    explicit Graph(const std::vector<std::vector<int>>& lists) {
        iaptr.push_back(1);
        for (const auto& l : lists) {
            ialist.insert(ialist.end(), l.begin(), l.end());
            iaptr.push_back(static_cast<int>(ialist.size()) + 1);
        }
        const std::size_t n = lists.size();
        iperm.assign(n, -7);
        imask.assign(n, -7);
        iwork.assign(n + 1, -7);
    }
    int nodes() const { return static_cast<int>(iaptr.size()) - 1; }
    std::vector<int> order() {
        GENRCM(nodes(), static_cast<int>(ialist.size()), iaptr, ialist, iperm, imask, iwork);
        return iperm;
    }
};

TEST(Rcm, WorkedGraphs) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> lists;
        std::vector<int> expect;
    };
    const Case cases[] = {
        {"star, centre's list ascending", {{2, 3, 4}, {1}, {1}, {1}}, {4, 2, 1, 3}},
        {"star, centre's list descending", {{4, 3, 2}, {1}, {1}, {1}}, {2, 4, 1, 3}},
        {"chain of six", {{2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5}}, {6, 5, 4, 3, 2, 1}},
        {"components {1,3} and {2}", {{3}, {}, {1}}, {3, 1, 2}},
        {"no edges", {{}, {}, {}, {}}, {1, 2, 3, 4}},
        {"single node", std::vector<std::vector<int>>(1), {1}},
        // Lists holding the node itself order as without it.
        {"star with self entries", {{1, 2, 3, 4}, {2, 1}, {1, 3}, {4, 1}}, {4, 2, 1, 3}},
        {"chain with self entries", {{1, 2}, {1, 2, 3}, {2, 3, 4}, {4, 3}}, {4, 3, 2, 1}},
        // Two stars and a lone node: components follow their lowest node.
        {"several components", {{5}, {}, {4, 6, 7}, {3}, {1}, {3}, {3}}, {5, 1, 2, 7, 4, 3, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g(c.lists);
        const std::vector<int> ptr = g.iaptr;
        EXPECT_EQ(g.order(), c.expect);
        EXPECT_EQ(g.iaptr, ptr) << "pointers restored";
        EXPECT_TRUE(std::all_of(g.imask.begin(), g.imask.end(), [](int m) { return m == 0; }));
    }
}

TEST(Rcm, LevelStructuresOfTheStar) {
    Graph g({{2, 3, 4}, {1}, {1}, {1}});
    std::vector<int> mask(4, 1), xls(5, 0), ls(4, 0);
    int nlvl = 0;
    ROOTLS(1, g.iaptr, g.ialist, mask, nlvl, xls, ls);
    EXPECT_EQ(nlvl, 2);
    EXPECT_EQ(ls, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<int>(xls.begin(), xls.begin() + 3), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(mask, (std::vector<int>{1, 1, 1, 1}));
    // From the centre the search moves to leaf 2, then to leaf 3, where the
    // number of levels stops growing.
    int root = 1;
    FNROOT(root, g.iaptr, g.ialist, mask, nlvl, xls, ls);
    EXPECT_EQ(root, 3);
    EXPECT_EQ(nlvl, 3);
}

TEST(Rcm, NothingIsTouchedWithoutNodes) {
    Graph g(std::vector<std::vector<int>>{});
    std::vector<int> perm{5}, mask{6}, work{7};
    GENRCM(0, 0, g.iaptr, g.ialist, perm, mask, work);
    EXPECT_EQ(perm[0], 5);
    EXPECT_EQ(mask[0], 6);
    EXPECT_EQ(work[0], 7);
}

TEST(Rcm, SingleNodeWritesTwoLevelPointers) {
    Graph g(std::vector<std::vector<int>>(1));
    g.order();
    EXPECT_EQ(g.iperm[0], 1);
    EXPECT_NE(g.iwork[0], -7);
    EXPECT_NE(g.iwork[1], -7);
}

// A 12 x 9 grid of five-point cells numbered at random: the ordering is a
// permutation and brings every neighbour within the grid's short side plus
// a little of its own position, where the random numbering spreads them over
// the whole range.
TEST(Rcm, NarrowsTheBandOfAShuffledGrid) {
    const int nx = 12, ny = 9, n = nx * ny;
    std::vector<int> label(static_cast<std::size_t>(n));
    std::iota(label.begin(), label.end(), 1);
    std::mt19937 rng(7);
    std::shuffle(label.begin(), label.end(), rng);
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(n));
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            auto& l = lists[static_cast<std::size_t>(label[static_cast<std::size_t>(y * nx + x)] - 1)];
            if (x > 0) l.push_back(label[static_cast<std::size_t>(y * nx + x - 1)]);
            if (x < nx - 1) l.push_back(label[static_cast<std::size_t>(y * nx + x + 1)]);
            if (y > 0) l.push_back(label[static_cast<std::size_t>((y - 1) * nx + x)]);
            if (y < ny - 1) l.push_back(label[static_cast<std::size_t>((y + 1) * nx + x)]);
        }
    }
    auto bandwidth = [&](const std::vector<int>& position) {
        int bw = 0;
        for (int i = 1; i <= n; ++i) {
            for (int j : lists[static_cast<std::size_t>(i - 1)]) {
                bw = std::max(bw, std::abs(position[static_cast<std::size_t>(i - 1)] -
                                           position[static_cast<std::size_t>(j - 1)]));
            }
        }
        return bw;
    };
    std::vector<int> identity(static_cast<std::size_t>(n));
    std::iota(identity.begin(), identity.end(), 1);
    Graph g(lists);
    const std::vector<int> perm = g.order();
    std::vector<int> sorted = perm;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, identity);
    std::vector<int> position(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) position[static_cast<std::size_t>(perm[static_cast<std::size_t>(k - 1)] - 1)] = k;
    EXPECT_GT(bandwidth(identity), 4 * ny);
    EXPECT_LE(bandwidth(position), ny + 2);
}

}  // namespace
