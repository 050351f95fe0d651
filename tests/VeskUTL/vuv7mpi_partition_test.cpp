// The partition object: the serial partition's answers, and for every rank
// of partitioned grids (built here one rank at a time, without MPI) own
// cells, the local and whole-grid numbering and the refusal of cells beyond
// a box, held against the partition layer's own cell map.
#include "vuv7mpi_partition.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "vuv7mpi_part_testutil.hpp"

namespace {


TEST(PartitionObject, SerialHoldsTheWholeGridAndSumsNothing) {
    const vuv7mpi::Partition& p = vuv7mpi::Partition::serial();
    EXPECT_FALSE(p.split());
    EXPECT_TRUE(p.owns(1, 1));
    EXPECT_TRUE(p.owns(500, 700));
    int col = 17, row = 4;
    EXPECT_TRUE(p.to_local(col, row));
    EXPECT_EQ(col, 17);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(p.grid_col(9), 9);
    EXPECT_EQ(p.grid_row(3), 3);
    EXPECT_EQ(p.grid_cols(40), 40);
    EXPECT_EQ(p.grid_rows(30), 30);
    std::vector<double> v{1.5, -2.0};
    p.sum(v);
    double a = 3.0, b = -1.0;
    p.sum(a, b);
    p.max(a, b);
    p.refresh_overlap(std::span<double>(v));
    EXPECT_EQ(v, (std::vector<double>{1.5, -2.0}));
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(b, -1.0);
    // A process of a run that was never partitioned has the serial one.
    EXPECT_EQ(&vuv7mpi::Partition::of_run(), &vuv7mpi::Partition::serial());
}

TEST(PartitionObject, EveryCellOfTheGridHasOneOwnerAndOneNumberingOnEveryRank) {
    struct Grid {
        part_test::Case c;
        int nproc;
    };
    std::vector<Grid> grids;
    for (int novl : {1, 2}) {
        for (int nproc : {2, 3, 4}) {
            part_test::Case c;
            c.ncol = 13;
            c.nrow = 9;
            c.nlay = 2;
            c.novl = novl;
            grids.push_back({c, nproc});
        }
    }
    for (const Grid& g : grids) {
        const part_test::Roles roles;
        std::vector<int> owners(static_cast<std::size_t>(g.c.ncol * g.c.nrow), 0);
        for (int rank = 0; rank < g.nproc; ++rank) {
            part_test::build(g.c, g.nproc, rank, false);
            const vuv7mpi::Partition& p = vuv7mpi::Partition::of_run();
            ASSERT_TRUE(p.split());
            EXPECT_EQ(p.grid_cols(1), g.c.ncol);
            EXPECT_EQ(p.grid_rows(1), g.c.nrow);
            const int nc = PKSMPI_ZOR::PARTNCOL(rank + 1, 2);
            const int nr = PKSMPI_ZOR::PARTNROW(rank + 1, 2);
            for (int r = 1; r <= nr; ++r) {
                for (int c = 1; c <= nc; ++c) {
                    const int n = c + (r - 1) * nc;  // layer 1
                    const int gcell = part_test::global_of(n);
                    const int gc = p.grid_col(c), gr = p.grid_row(r);
                    EXPECT_EQ(gcell, gc + (gr - 1) * g.c.ncol) << "rank " << rank << " cell " << c << "," << r;
                    // Own cells are those the layer's map marks as own.
                    EXPECT_EQ(p.owns(c, r), VUV7MPILGNOD(n) > 0) << "rank " << rank;
                    if (p.owns(c, r)) owners[static_cast<std::size_t>(gcell - 1)] += 1;
                    int lc = gc, lr = gr;
                    EXPECT_TRUE(p.to_local(lc, lr));
                    EXPECT_EQ(lc, c);
                    EXPECT_EQ(lr, r);
                }
            }
            // An index read from a file that no grid holds (a return cell's
            // column of 2147483647, echoed) stays at the end of the range
            // on every rank, whatever its offset.
            EXPECT_EQ(p.grid_col(std::numeric_limits<int>::max()), std::numeric_limits<int>::max()) << "rank " << rank;
            EXPECT_EQ(p.grid_row(std::numeric_limits<int>::max()), std::numeric_limits<int>::max()) << "rank " << rank;
            // A cell beyond the box with overlap is not held here.
            int outside_col = 0;
            for (int gc = 1; gc <= g.c.ncol && outside_col == 0; ++gc) {
                if (gc < PKSMPI_ZOR::PARTIC1(rank + 1, 2) || gc > PKSMPI_ZOR::PARTIC2(rank + 1, 2)) outside_col = gc;
            }
            if (outside_col != 0) {
                int lc = outside_col, lr = 1;
                EXPECT_FALSE(p.to_local(lc, lr));
                EXPECT_EQ(lc, 0);
                EXPECT_EQ(lr, 0);
            }
        }
        for (std::size_t i = 0; i < owners.size(); ++i) {
            EXPECT_EQ(owners[i], 1) << "cell " << i + 1 << " of " << g.nproc << " processes, overlap " << g.c.novl;
        }
    }
}

}  // namespace
