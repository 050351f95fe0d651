// Grid partitioning, cell numbering and the exchange tables, computed for
// every rank of a run inside one process.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "fio_units.hpp"
#include "vesk_array.hpp"
#include "vuv7mpi_part_testutil.hpp"
#include "vuv7mpi_ring.hpp"

namespace {

using namespace PKSMPI_ZOR;
using part_test::Case;

struct Box {
    int c1, c2, r1, r2;
    bool operator==(const Box&) const = default;
};

Box own_box(int p) { return {PARTIC1(p, 1), PARTIC2(p, 1), PARTIR1(p, 1), PARTIR2(p, 1)}; }

class Partition : public ::testing::Test {
protected:
    part_test::Roles roles;
};

TEST_F(Partition, DefaultGridExamples) {
    struct Row {
        int nproc, ncol, nrow;
        std::vector<Box> boxes;  // own boxes, rank order
    };
    const std::vector<Row> rows = {
        // 2 x 2 processes on a square grid.
        {4, 100, 100, {{1, 50, 1, 50}, {51, 100, 1, 50}, {1, 50, 51, 100}, {51, 100, 51, 100}}},
        // One process row of column strips 24, 24, 25, 25 wide over the
        // interior of 98 columns; the edge boxes take the border column.
        {4, 100, 80, {{1, 25, 1, 80}, {26, 49, 1, 80}, {50, 74, 1, 80}, {75, 100, 1, 80}}},
    };
    for (const Row& row : rows) {
        part_test::build(Case{row.ncol, row.nrow, 3, 1, 2, 0}, row.nproc, 0, false);
        for (int p = 1; p <= row.nproc; ++p) {
            EXPECT_EQ(own_box(p), row.boxes[static_cast<std::size_t>(p - 1)]) << row.ncol << "x" << row.nrow << " p" << p;
        }
    }
    // Rank 0 of the square grid: its box with overlap reaches one column and
    // one row into its neighbours.
    part_test::build(Case{100, 100, 3, 1, 2, 0}, 4, 0, false);
    EXPECT_EQ(PARTIC2(1, 2), 51);
    EXPECT_EQ(PARTIR2(1, 2), 51);
    EXPECT_EQ(PARTNODES(1, 2), 7803);
}

// On a small grid the guess of the default method can give a process row
// or column no interior line, and so a box of the border alone that the
// first box holds too: the next grid in the method's order that gives every
// process a column and a row of its own is taken. Where none does, the run
// is refused once, naming the grid, the overlap and the largest count below
// the process count that fits.
TEST_F(Partition, DefaultGridOnSmallGrids) {
    // 5 x 5 on 4: the guess 3 does not divide 4, and 4 process rows do not
    // fit 3 interior rows; 2 x 2 does.
    part_test::build(Case{5, 5, 1, 1, 2, 0}, 4, 0, false);
    const std::vector<Box> want = {{1, 2, 1, 2}, {3, 5, 1, 2}, {1, 2, 3, 5}, {3, 5, 3, 5}};
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(own_box(p), want[static_cast<std::size_t>(p - 1)]) << "p" << p;

    struct Row {
        int ncol, nrow, novl, nproc, fits;
    };
    const Row rows[] = {
        {4, 4, 1, 3, 2}, {5, 5, 1, 5, 4}, {5, 5, 1, 7, 6}, {6, 6, 1, 5, 4}, {2, 2, 1, 3, 1}, {6, 6, 2, 3, 2},
        // 7 would fill 3 x 3 interior cells, but no grid of 7 fits: 6 does.
        {5, 5, 1, 8, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.ncol) + " x " + std::to_string(row.nrow) + " on " + std::to_string(row.nproc));
        const auto out = vesk_test::run_captured([&] {
            MPIPAR = 2;
            NRPROC = row.nproc;
            MYRANK = 0;
            MYPROC = 1;
            NOVL = NOVLAPIMPSOL = row.novl;
            STENIMPSOL = 2;
            PARTOPT = 0;
            VERBOSE = 0;
            VUVFILE = "grid.vuv";
            VUVLINE = VuvLines{};
            VUVLINE.PARTOPT = 3;
            VUV7MPIPART(row.ncol, row.nrow, 1, 0, 0);
        });
        EXPECT_TRUE(out.stopped);
        EXPECT_EQ(out.status, 1);
        const std::string want_text = " STOP. grid too small for " + std::to_string(row.nproc) + " processes: " +
                                      std::to_string(row.ncol) + " columns and " + std::to_string(row.nrow) +
                                      " rows with an overlap of " + std::to_string(row.novl) +
                                      " give no process grid in which every process has a column and a row of its "
                                      "own; the largest count below " +
                                      std::to_string(row.nproc) + " that fits is " + std::to_string(row.fits);
        // Said once on the console; the stop names the VUV file and the
        // PARTOPT that chose the default method, not a record of another file.
        const std::size_t at = out.out.find(want_text + "\n");
        EXPECT_NE(at, std::string::npos) << out.out;
        EXPECT_EQ(out.out.find("grid too small", at + want_text.size()), std::string::npos) << out.out;
        EXPECT_EQ(out.message, " PARTOPT 0 IN LINE 3 OF FILE grid.vuv");
        EXPECT_EQ(out.file, "grid.vuv");
    }
}

TEST_F(Partition, TenProcessesMakeTwoRowsOfFive) {
    part_test::build(Case{100, 100, 1, 1, 2, 0}, 10, 0, false);
    // Interior widths 19, 19, 20, 20, 20 in both process rows.
    const std::vector<int> widths = {19, 19, 20, 20, 20};
    for (int i = 0; i < 2; ++i) {
        for (int j = 1; j <= 5; ++j) {
            const int p = i * 5 + j;
            const int w = PARTIC2(p, 1) - PARTIC1(p, 1) + 1 - (j == 1 || j == 5 ? 1 : 0);
            EXPECT_EQ(w, widths[static_cast<std::size_t>(j - 1)]) << "p" << p;
        }
    }
    EXPECT_EQ(PARTIR2(1, 1), 50);
    EXPECT_EQ(PARTIR1(6, 1), 51);
}

TEST_F(Partition, BisectionSplitsByLoad) {
    std::vector<float> load(10 * 4, 1.0f);
    std::vector<int> c1, c2, r1, r2;
    NRPROC = 2;
    VUV7MPIPARTRCB(c1, c2, r1, r2, 10, 4, load.data(), -9999.0f);
    EXPECT_EQ(c1, (std::vector<int>{1, 7}));
    EXPECT_EQ(c2, (std::vector<int>{6, 10}));
    EXPECT_EQ(r1, (std::vector<int>{1, 1}));
    EXPECT_EQ(r2, (std::vector<int>{4, 4}));
    NRPROC = 4;
    VUV7MPIPARTRCB(c1, c2, r1, r2, 10, 4, load.data(), -9999.0f);
    EXPECT_EQ(c1, (std::vector<int>{1, 5, 7, 10}));
    EXPECT_EQ(c2, (std::vector<int>{4, 6, 9, 10}));
    NRPROC = 1;
    VUV7MPIPARTRCB(c1, c2, r1, r2, 10, 4, load.data(), -9999.0f);
    EXPECT_EQ(c1, (std::vector<int>{1}));
    EXPECT_EQ(c2, (std::vector<int>{10}));
    EXPECT_EQ(VUV7MPIPRIMEFACTORS(12), (std::vector<int>{2, 2, 3}));
    EXPECT_TRUE(VUV7MPIPRIMEFACTORS(1).empty());
}

TEST_F(Partition, UserStartsAndUserBoxes) {
    NRPROC_NCOL = 2;
    NRPROC_NROW = 2;
    NRPROC_COL = {1, 51, 0};
    NRPROC_ROW = {1, 41, 0};
    {
        vesk_test::StdoutCapture quiet;
        part_test::build(Case{100, 80, 1, 1, 2, 1}, 4, 3, false);
    }
    EXPECT_EQ(own_box(1), (Box{1, 50, 1, 40}));
    EXPECT_EQ(own_box(4), (Box{51, 100, 41, 80}));

    PARTBOX.allocate(4, 2);
    const int boxes[2][4] = {{1, 3, 1, 5}, {4, 8, 1, 5}};
    for (int p = 1; p <= 2; ++p)
        for (int i = 1; i <= 4; ++i) PARTBOX(i, p) = boxes[p - 1][i - 1];
    part_test::build(Case{8, 5, 1, 1, 2, 3}, 2, 0, false);
    EXPECT_EQ(own_box(2), (Box{4, 8, 1, 5}));
}

TEST_F(Partition, RefusesBoxesThatDoNotTileTheGrid) {
    struct Row {
        const char* what;
        int boxes[2][4];
        const char* text;
    };
    const Row rows[] = {
        {"gap", {{1, 3, 1, 5}, {5, 8, 1, 5}}, "do not cover the grid"},
        {"overlap", {{1, 4, 1, 5}, {4, 8, 1, 5}}, "overlap"},
        {"outside", {{1, 3, 1, 5}, {4, 9, 1, 5}}, "outside the grid"},
    };
    for (const Row& row : rows) {
        PARTBOX.allocate(4, 2);
        for (int p = 1; p <= 2; ++p)
            for (int i = 1; i <= 4; ++i) PARTBOX(i, p) = row.boxes[p - 1][i - 1];
        const auto out = vesk_test::run_captured([] {
            MPIPAR = 2;
            NRPROC = 2;
            MYRANK = 0;
            MYPROC = 1;
            PARTOPT = 3;
            VUV7MPIPART(8, 5, 1, 0, 0);
        });
        EXPECT_TRUE(out.stopped) << row.what;
        EXPECT_NE(out.status, 0) << row.what;
        EXPECT_NE(out.out.find(row.text), std::string::npos) << row.what << ": " << out.out;
    }
    // Options without a partition method, and more processes than interior
    // cells, stop instead of dividing by zero or leaving boxes unset.
    for (int opt : {4, -5}) {
        const auto out = vesk_test::run_captured([&] { part_test::build(Case{8, 5, 1, 1, 2, opt}, 2, 0, false); });
        EXPECT_TRUE(out.stopped);
        EXPECT_NE(out.status, 0);
    }
    const auto small = vesk_test::run_captured([] {
        MPIPAR = 2;
        NRPROC = 4;
        MYRANK = 0;
        MYPROC = 1;
        NOVL = 1;
        PARTOPT = 0;
        VUV7MPIPART(3, 3, 1, 0, 0);
    });
    EXPECT_TRUE(small.stopped);
    EXPECT_NE((small.out + small.message).find("grid too small"), std::string::npos) << small.out;
}

// An overlap is read as it stands, up to the end of the int range. One wider
// than the grid gives every box the whole grid; one whose exchange buffers
// no process can hold is refused, naming the VUV file (its width once
// overflowed the box arithmetic and stopped on a garbled box, or listed
// rings for hours).
TEST_F(Partition, AnOverlapBeyondTheGridTakesTheGridAndOneBeyondTheBuffersIsRefused) {
    vesk_test::ScratchDir d("vesk_part_novl");
    fio::OpenSpec spec;
    spec.action = fio::Action::Write;
    ASSERT_EQ(fio::open(77, d.path("wide.vuv"), spec), 0);
    auto user_boxes = [] {
        PARTBOX.allocate(4, 2);
        const int boxes[2][4] = {{1, 3, 1, 5}, {4, 8, 1, 5}};
        for (int p = 1; p <= 2; ++p)
            for (int i = 1; i <= 4; ++i) PARTBOX(i, p) = boxes[p - 1][i - 1];
    };
    auto partition = [&](int novl, int partopt) {
        return vesk_test::run_captured([&] {
            MPIPAR = 2;
            NRPROC = 2;
            MYRANK = 0;
            MYPROC = 1;
            NOVL = NOVLAPIMPSOL = novl;
            STENIMPSOL = 2;
            PARTOPT = partopt;
            VERBOSE = 0;
            user_boxes();
            VUV7MPIPART(8, 5, 1, 77, 0);
        });
    };
    for (int novl : {20, 1000}) {
        const auto out = partition(novl, 3);
        ASSERT_FALSE(out.stopped) << novl << ": " << out.out;
        for (int p = 1; p <= 2; ++p) {
            EXPECT_EQ((Box{PARTIC1(p, 2), PARTIC2(p, 2), PARTIR1(p, 2), PARTIR2(p, 2)}), (Box{1, 8, 1, 5})) << novl;
        }
    }
    struct Row {
        int novl, partopt;
        const char* text;
    };
    std::vector<Row> rows = {
        {2147483647, 3, "overlap of 2147483647 cells on a grid of 8 columns and 5 rows hold more values than a "
                        "buffer can index"},
        {100000, 3, "NOVLAPIMPSOL OF FILE "},
        // The default grid's interior is empty under such an overlap.
        {2147483647, 0, "grid too small for"},
    };
    // 2 * 12000 * (2 * (3 + 5) + 4 * 12000) values of 32 bytes: 37 GB.
    if (vesk::physical_memory_bytes() < 36000000000LL) {
        rows.push_back({12000, 3, "overlap of 12000 cells on a grid of 8 columns and 5 rows need more memory than "
                                  "this machine has"});
    }
    for (const Row& row : rows) {
        const auto out = partition(row.novl, row.partopt);
        EXPECT_TRUE(out.stopped) << row.novl;
        EXPECT_NE(out.status, 0) << row.novl;
        EXPECT_NE((out.out + out.message).find(row.text), std::string::npos) << row.novl << ": " << out.out;
        if (row.partopt == 3) {
            EXPECT_NE(out.out.find("STOP. wrong overlap:"), std::string::npos) << out.out;
            EXPECT_NE(out.out.find("wide.vuv"), std::string::npos) << out.out;
        }
    }
    fio::close(77);
}

TEST_F(Partition, PartitionTableInListing) {
    vesk_test::StdoutCapture cap;
    MPIPAR = 2;
    NRPROC = 4;
    MYRANK = 0;
    MYPROC = 1;
    NOVL = NOVLAPIMPSOL = 1;
    STENIMPSOL = 2;
    PARTOPT = 0;
    VERBOSE = 0;
    VUV7MPIPART(100, 100, 3, 0, 0);
    const std::string out = cap.take();
    EXPECT_NE(out.find(" Number of MPI processes:   4\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" implicit solver: overlap of  1 cells\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" p000 :   50   50    7500    1   50    1   50 |   51   51    7803    1   51    1   51 \n"),
              std::string::npos)
        << out;
}

TEST_F(Partition, VerboseEndsEveryRankAfterTheTable) {
    const auto out = vesk_test::run_captured([] {
        MPIPAR = 2;
        NRPROC = 2;
        MYRANK = 0;
        MYPROC = 1;
        NOVL = 1;
        PARTOPT = 0;
        VERBOSE = 1;
        VUV7MPIPART(10, 10, 1, 0, 0);
    });
    VERBOSE = 0;
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.collective);
    EXPECT_NE(out.out.find("Number of MPI processes"), std::string::npos);
}

// The numbering example: rank 1 of four on 100 x 100 x 3 (own box columns
// 51-100, rows 1-50; local grid columns 50-100, rows 1-51).
TEST_F(Partition, NumberingOnRankOne) {
    part_test::build(Case{100, 100, 3, 1, 2, 0}, 4, 1);
    int c = 50, r = 1;
    bool in = false;
    VUV7MPITRN(c, r, 0, in);
    EXPECT_TRUE(in);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 1);
    c = 49;
    r = 1;
    VUV7MPITRN(c, r, 0, in);
    EXPECT_FALSE(in);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
    double m = -1;
    VUV7MPIMASK(m, 1, 1, 0);
    EXPECT_EQ(m, 0.0);
    VUV7MPIMASK(m, 2, 1, 0);
    EXPECT_EQ(m, 1.0);
    bool ln, ls, le, lw;
    VUV7MPIBOUNDS(2, 1, 51, 51, ln, ls, le, lw);
    EXPECT_TRUE(lw && ln);
    EXPECT_FALSE(le || ls);
    EXPECT_EQ(VUV7MPIG2LNODE(50, 1, 2), 2602);
    EXPECT_EQ(VUV7MPIL2GNODE(2602, 2), 50 + 100 * 100);
    EXPECT_EQ(VUV7MPIGNODE2RANK(1), 0);
    EXPECT_EQ(VUV7MPIGNODE2RANK(100), 1);
    int nlay = 0, nrow = 0, ncol = 0;
    VUV7MPISETRCL(nlay, nrow, ncol);
    EXPECT_EQ(nlay, 3);
    EXPECT_EQ(nrow, 51);
    EXPECT_EQ(ncol, 51);
    std::string str(8, ' ');
    VUV7MPIPARTSTR(str);
    EXPECT_EQ(str, "_p001   ");
    bool skip = false;
    VUV7MPISKIPLNOD(1, skip);
    EXPECT_TRUE(skip);
    VUV7MPISKIPLNOD(2, skip);
    EXPECT_FALSE(skip);
    int g = 60;  // column 60, row 1: local column 11
    VUV7MPISKIPGNOD(g, skip);
    EXPECT_FALSE(skip);
    EXPECT_EQ(g, 11);
    g = 10;
    VUV7MPISKIPGNOD(g, skip);
    EXPECT_TRUE(skip);
    // The cell mark: own 1, overlap 0 on an inner ring, -1 on the outermost.
    double mask = 0;
    VUV7MPIMASKBOUND(mask, 2, 1, 1, 51, 51);
    EXPECT_EQ(mask, 1.0);
    VUV7MPIMASKBOUND(mask, 1, 5, 2, 51, 51);
    EXPECT_EQ(mask, -1.0);
    // In a serial run every query gives the one-process answer.
    MPIPAR = 0;
    VUV7MPIMASKBOUND(mask, 1, 5, 2, 51, 51);
    EXPECT_EQ(mask, 1.0);
    VUV7MPIMASK(m, 1, 1, 0);
    EXPECT_EQ(m, 1.0);
    VUV7MPIPARTSTR(str);
    EXPECT_EQ(str, "        ");
}

TEST_F(Partition, WorkArraysOnlyGrow) {
    MPIPAR = 2;
    IWRK.deallocate();
    VUV7MPIALLOCIWRK(10);
    EXPECT_EQ(IWRK.size(), 10);
    VUV7MPIALLOCIWRK(5);
    EXPECT_EQ(IWRK.size(), 10);
    VUV7MPIALLOCIWRK(20);
    EXPECT_EQ(IWRK.size(), 20);
    MPIPAR = 0;
    DWRK.deallocate();
    VUV7MPIALLOCDWRK(7);
    EXPECT_FALSE(DWRK.allocated());
}

TEST_F(Partition, IndexMapMarksOverlapRings) {
    part_test::build(Case{12, 12, 1, 2, 2, 0}, 4, 0);
    const int n = PARTNODES(1, 2);
    std::vector<int> ixmap(static_cast<std::size_t>(n));
    VUV7MPISETIXMAP(ixmap.data(), n);
    // Rank 0 owns columns/rows 1-6 and sees two overlap rings, up to 8.
    const int ncl = PARTNCOL(1, 2);
    auto at = [&](int c, int r) { return ixmap[static_cast<std::size_t>((r - 1) * ncl + c - 1)]; };
    EXPECT_EQ(at(3, 3), (3 - 1) * ncl + 3);
    EXPECT_EQ(at(7, 3), -((3 - 1) * ncl + 7));
    EXPECT_EQ(at(8, 3), -n - ((3 - 1) * ncl + 8));
    EXPECT_EQ(at(8, 8), -n - ((8 - 1) * ncl + 8));
}

TEST_F(Partition, RingAroundBox) {
    GNCOL = 10;
    GNROW = 10;
    std::vector<int> list(2 * 40);
    std::array<int, 8> side{};
    int n = 0;
    // A box on the west edge: no west strip, no western corners.
    VUV7MPIGETOVERLAP(1, 3, 4, 5, 2, 1, list.data(), 40, n, side);
    EXPECT_EQ(side, (std::array<int, 8>{1, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(n, 3 + 3 + 2 + 1 + 1);
    // Under the five-point stencil no corner at all.
    VUV7MPIGETOVERLAP(4, 5, 4, 5, 1, 2, list.data(), 40, n, side);
    EXPECT_EQ(n, 8);
    // Nine-point, ring 2: each corner adds 2k - 1 = 3 cells; with -1 the
    // corner entries come negated.
    VUV7MPIGETOVERLAP(4, 5, 4, 5, -1, 2, list.data(), 40, n, side);
    EXPECT_EQ(n, 8 + 4 * 3);
    EXPECT_EQ(list[8], -2);       // first north-west corner cell: column 2
    EXPECT_EQ(list[40 + 8], -2);  // row 2
    // A box one column from the west edge: ring 2 has no west strip, but the
    // north-west corner cell in column 1 lies in the grid (and in the box
    // with overlap), so it is listed and the exchange refreshes it.
    VUV7MPIGETOVERLAP(2, 5, 4, 5, 2, 2, list.data(), 40, n, side);
    std::set<std::pair<int, int>> cells;
    for (int i = 0; i < n; ++i) cells.insert({list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(40 + i)]});
    EXPECT_TRUE(cells.count({1, 2}));
    EXPECT_FALSE(cells.count({0, 2}));
    // An invalid stencil and a list too short stop the run.
    EXPECT_TRUE(vesk_test::run_captured([&] { VUV7MPIGETOVERLAP(4, 5, 4, 5, 3, 1, list.data(), 40, n, side); }).stopped);
    const auto over = vesk_test::run_captured([&] { VUV7MPIGETOVERLAP(1, 10, 2, 9, 2, 1, list.data(), 5, n, side); });
    EXPECT_TRUE(over.stopped);
    EXPECT_NE(over.out.find("STOP. n > nmax, n."), std::string::npos) << over.out;
}

// Every global cell is owned by exactly one process, and after an exchange
// (simulated here from the send and receive tables of every rank) every
// overlap cell holds its owner's value: random grids, 1 to 8 processes,
// overlap 1 and 2, both stencils.
TEST_F(Partition, PropertyOwnershipAndExchange) {
    std::mt19937 rng(20261217);
    for (int trial = 0; trial < 60; ++trial) {
        const int nproc = 1 + static_cast<int>(rng() % 8);
        Case c;
        c.novl = 1 + static_cast<int>(rng() % 2);
        c.sten = 1 + static_cast<int>(rng() % 2);
        c.nlay = 1 + static_cast<int>(rng() % 3);
        c.ncol = 2 * c.novl + 3 + static_cast<int>(rng() % 40);
        c.nrow = 2 * c.novl + 3 + static_cast<int>(rng() % 40);
        SCOPED_TRACE(::testing::Message() << nproc << " processes on " << c.ncol << "x" << c.nrow << "x" << c.nlay
                                          << " overlap " << c.novl << " stencil " << c.sten);
        struct RankData {
            std::vector<int> ilg;                 // local -> signed global
            std::map<int, std::vector<std::vector<int>>> snd, rcv;  // by rank, per ring
            std::vector<bool> must;               // overlap cells an exchange refreshes
        };
        std::vector<RankData> ranks(static_cast<std::size_t>(nproc));
        std::vector<int> owners(static_cast<std::size_t>(c.ncol * c.nrow * c.nlay), 0);
        for (int r = 0; r < nproc; ++r) {
            part_test::build(c, nproc, r);
            RankData& d = ranks[static_cast<std::size_t>(r)];
            for (int n = 1; n <= PARTNODES(MYPROC, 2); ++n) {
                d.ilg.push_back(VUV7MPILGNOD(n));
                d.must.push_back(part_test::refreshed(n));
                if (VUV7MPILGNOD(n) > 0) owners[static_cast<std::size_t>(VUV7MPILGNOD(n) - 1)] += 1;
            }
            for (int m = 0; m < NNB; ++m) {
                for (int k = 0; k < NOVL; ++k) {
                    d.snd[NBXCH[m].IRANK].push_back(NBXCH[m].SNDLEV[k].NODES);
                    d.rcv[NBXCH[m].IRANK].push_back(NBXCH[m].RCVLEV[k].NODES);
                }
            }
            // The cells of the solver's exchange, once each in ascending
            // order: the sent ones this process's own, the received ones
            // its overlap, every one of the tables' entries.
            std::vector<int> send, recv;
            VUV7MPILXCHDUNSCELLS(send, recv);
            std::set<int> want_send, want_recv;
            for (int m = 0; m < NNB; ++m) {
                for (int k = 0; k < NOVLAPIMPSOL; ++k) {
                    want_send.insert(NBXCH[m].SNDLEV[k].NODES.begin(), NBXCH[m].SNDLEV[k].NODES.end());
                    want_recv.insert(NBXCH[m].RCVLEV[k].NODES.begin(), NBXCH[m].RCVLEV[k].NODES.end());
                }
            }
            ASSERT_EQ(send, std::vector<int>(want_send.begin(), want_send.end())) << "rank " << r;
            ASSERT_EQ(recv, std::vector<int>(want_recv.begin(), want_recv.end())) << "rank " << r;
            for (const int n : send) ASSERT_GT(VUV7MPILGNOD(n), 0) << "rank " << r << " sends local cell " << n;
            for (const int n : recv) ASSERT_LT(VUV7MPILGNOD(n), 0) << "rank " << r << " receives local cell " << n;
        }
        for (std::size_t g = 0; g < owners.size(); ++g) ASSERT_EQ(owners[g], 1) << "global cell " << g + 1;

        // Each rank's local array: own cells hold their global number, overlap
        // cells a value no owner has.
        std::vector<std::vector<int>> values(static_cast<std::size_t>(nproc));
        for (int r = 0; r < nproc; ++r) {
            for (int v : ranks[static_cast<std::size_t>(r)].ilg) values[static_cast<std::size_t>(r)].push_back(v > 0 ? v : -1);
        }
        for (int r = 0; r < nproc; ++r) {
            RankData& d = ranks[static_cast<std::size_t>(r)];
            for (auto& [q, rings] : d.rcv) {
                const auto& sent = ranks[static_cast<std::size_t>(q)].snd.at(r);
                ASSERT_EQ(sent.size(), rings.size());
                for (std::size_t k = 0; k < rings.size(); ++k) {
                    ASSERT_EQ(sent[k].size(), rings[k].size()) << "ring " << k + 1 << " from " << q << " to " << r;
                    for (std::size_t i = 0; i < rings[k].size(); ++i) {
                        values[static_cast<std::size_t>(r)][static_cast<std::size_t>(rings[k][i] - 1)] =
                            values[static_cast<std::size_t>(q)][static_cast<std::size_t>(sent[k][i] - 1)];
                    }
                }
            }
        }
        for (int r = 0; r < nproc; ++r) {
            const RankData& d = ranks[static_cast<std::size_t>(r)];
            for (std::size_t n = 0; n < d.ilg.size(); ++n) {
                if (d.must[n]) {
                    ASSERT_EQ(values[static_cast<std::size_t>(r)][n], -d.ilg[n]) << "rank " << r << " local cell " << n + 1;
                }
            }
        }
    }
}

// The overlap ring at distance 1 around a box of columns 2 to 5 and rows 2
// to 4 in a grid of 6 columns and 5 rows: every side lies in the grid, the
// last column and the last row included, so the ring holds the row above
// and below (4 cells each) and the column on either side (3 cells each).
TEST(OverlapRing, ASideOnTheLastColumnOrRowBelongsToTheRing) {
    const int saved_c = GNCOL, saved_r = GNROW;
    GNCOL = 6;
    GNROW = 5;
    constexpr int nmax = 32;
    std::vector<int> list(2 * nmax, 0);
    std::array<int, 8> side{};
    int n = 0;
    VUV7MPIGETOVERLAP(2, 5, 2, 4, 1, 1, list.data(), nmax, n, side);
    GNCOL = saved_c;
    GNROW = saved_r;
    ASSERT_EQ(n, 14);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(side[static_cast<std::size_t>(s)], 1) << s;
    std::set<std::pair<int, int>> cells;
    for (int m = 0; m < n; ++m) cells.insert({list[static_cast<std::size_t>(m)], list[static_cast<std::size_t>(nmax + m)]});
    for (int r = 2; r <= 4; ++r) {
        EXPECT_TRUE(cells.count({1, r})) << "west, row " << r;
        EXPECT_TRUE(cells.count({6, r})) << "east, row " << r;
    }
    for (int c = 2; c <= 5; ++c) {
        EXPECT_TRUE(cells.count({c, 1})) << "north, column " << c;
        EXPECT_TRUE(cells.count({c, 5})) << "south, column " << c;
    }
}

}  // namespace
