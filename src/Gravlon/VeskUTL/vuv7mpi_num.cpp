// Moves between the global numbering of the input and the local numbering of
// a process's box with overlap, and tells own cells from overlap cells.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "timing.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_partition.hpp"
#include "vuv7mpi_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using namespace PKSMPI_ZOR;

bool num_parallel() { return MPIPAR != 0; }

// Takes global column and row. In the PARTI tables the second index 1 selects the own box and 2
// the box with overlap, both with inclusive bounds.
bool own(int gc, int gr) {
    return gc >= PARTIC1(MYPROC, 1) && gc <= PARTIC2(MYPROC, 1) && gr >= PARTIR1(MYPROC, 1) &&
           gr <= PARTIR2(MYPROC, 1);
}

}  // namespace

void VUV7MPITRN(int& ICOL, int& IROW, int /*IDUM*/, bool& LIN) {
    LIN = vuv7mpi::Partition::of_run().to_local(ICOL, IROW);
}

void VUV7MPIMASK(double& M, int ICOL, int IROW, int /*IDUM*/) {
    M = vuv7mpi::Partition::of_run().owns(ICOL, IROW) ? 1.0 : 0.0;
}

void VUV7MPIMASKN(double& M, int N, int NCOL, int NROW, int /*NLAY*/) {
    if (!num_parallel()) {
        M = 1.0;
        return;
    }
    int c = 0;
    int r = 0;
    int l = 0;
    GETIRCL(N, c, r, l, NCOL, NROW);
    VUV7MPIMASK(M, c, r, 0);
}

// Zeros go only into the first nrl * ncl entries, one layer of the box with overlap, columns
// running fastest; the rest of the N entries stay 1. Own columns 4 to 6 within a box of columns 3
// to 7 give 0 1 1 1 0 along an own row.
void VUV7MPISETMASK(double* M, int N) {
    for (int i = 0; i < N; ++i) M[i] = 1.0;
    if (!num_parallel()) return;
    const int ncl = PARTNCOL(MYPROC, 2);
    const int nrl = PARTNROW(MYPROC, 2);
    for (int i = 1; i <= nrl; ++i) {
        for (int j = 1; j <= ncl; ++j) {
            if (!own(PARTIC1(MYPROC, 2) + j - 1, PARTIR1(MYPROC, 2) + i - 1)) M[(i - 1) * ncl + j - 1] = 0.0;
        }
    }
}

// In a partitioned run ICOL and IROW count within the box with overlap, and the flags mark the
// edge of the own box, not of the grid. If the overlap box starts at column 3 and the own box at
// 4, local column 2 is global 3 + 2 - 1 = 4 and sets LWEST.
void VUV7MPIBOUNDS(int ICOL, int IROW, int NCOL, int NROW, bool& LNORTH, bool& LSOUTH, bool& LEAST, bool& LWEST) {
    if (!num_parallel()) {
        LWEST = ICOL == 1;
        LEAST = ICOL == NCOL;
        LNORTH = IROW == 1;
        LSOUTH = IROW == NROW;
        return;
    }
    const int c = PARTIC1(MYPROC, 2) + ICOL - 1;
    const int r = PARTIR1(MYPROC, 2) + IROW - 1;
    LWEST = c == PARTIC1(MYPROC, 1);
    LEAST = c == PARTIC2(MYPROC, 1);
    LNORTH = r == PARTIR1(MYPROC, 1);
    LSOUTH = r == PARTIR2(MYPROC, 1);
}

// Nothing checks that the cell lies in the box; the caller must, or the result is some other
// cell's number. For a box of 5 columns and 4 rows starting at column 3, row 2, the cell at column
// 4, row 3, layer 2 gets 2 + (1 + 4) * 5 = 27.
int VUV7MPIG2LNODE(int ICOL, int IROW, int ILAY) {
    const int ncl = PARTNCOL(MYPROC, 2);
    const int nrl = PARTNROW(MYPROC, 2);
    return (ICOL - PARTIC1(MYPROC, 2) + 1) + ((IROW - PARTIR1(MYPROC, 2)) + (ILAY - 1) * nrl) * ncl;
}

// IP counts processes from 1, so it is the rank plus 1. The row term subtracts 2 because both the
// box start and r count from 1. With the box starting at column 3, row 2 and 5 by 4 cells large,
// on a grid of 10 columns and 8 rows, local node 27 is global 80 + 20 + 4 = 104.
int VUV7MPIL2GNODE(int NL, int IP) {
    int c = 0;
    int r = 0;
    int l = 0;
    GETIRCL(NL, c, r, l, PARTNCOL(IP, 2), PARTNROW(IP, 2));
    return (l - 1) * GNCOL * GNROW + (PARTIR1(IP, 2) + r - 2) * GNCOL + PARTIC1(IP, 2) + c - 1;
}

// Node numbers start at 1, so the sign can carry the ownership: a negative result is the global
// number of an overlap cell.
int VUV7MPILGNOD(int NL) {
    int c = 0;
    int r = 0;
    int l = 0;
    GETIRCL(NL, c, r, l, PARTNCOL(MYPROC, 2), PARTNROW(MYPROC, 2));
    const int gc = PARTIC1(MYPROC, 2) + c - 1;
    const int gr = PARTIR1(MYPROC, 2) + r - 1;
    const int g = (l - 1) * GNCOL * GNROW + (gr - 1) * GNCOL + gc;
    return own(gc, gr) ? g : -g;
}

void VUV7MPIGETGIRCL(int N, int& ICOL, int& IROW, int& ILAY) { GETIRCL(N, ICOL, IROW, ILAY, GNCOL, GNROW); }

bool VUV7MPIGNODEINPART(int ICOL, int IROW, int IC1, int IC2, int IR1, int IR2) {
    return ICOL >= IC1 && ICOL <= IC2 && IROW >= IR1 && IROW <= IR2;
}

// Only own boxes are searched, and each global cell has one owner, so at most one process matches.
// The layer plays no part, as layers are not divided.
int VUV7MPIGNODE2RANK(int N) {
    int c = 0;
    int r = 0;
    int l = 0;
    VUV7MPIGETGIRCL(N, c, r, l);
    int rank = -1;
    for (int p = 1; p <= NRPROC; ++p) {
        if (VUV7MPIGNODEINPART(c, r, PARTIC1(p, 1), PARTIC2(p, 1), PARTIR1(p, 1), PARTIR2(p, 1))) rank = p - 1;
    }
    if (rank < 0) {
        vuv7mpi_stop::console(" Error vuv7mpignode2rank: rank not found!");
        vuv7mpi_stop::console(
            fio::list_record({"n icol irow ilay gncol, gnrow, gnlay ", N, c, r, l, GNCOL, GNROW, GNLAY}));
        vuv7mpi_stop::error(" ");
    }
    return rank;
}

void VUV7MPISETRCL(int& NLAY, int& NROW, int& NCOL) {
    if (!num_parallel()) return;
    NLAY = GNLAY;
    NROW = PARTNROW(MYPROC, 2);
    NCOL = PARTNCOL(MYPROC, 2);
}

void VUV7MPIGETGNODES(int& N) {
    if (num_parallel()) N = GNODES;
}

// The text is padded to the length STR came with: rank 3 and length 8 give "_p003" and three
// blanks. A shorter STR grows instead of cutting the rank.
void VUV7MPIPARTSTR(std::string& STR) {
    const std::size_t len = STR.size();
    if (!num_parallel()) {
        STR.assign(len, ' ');
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "_p%03d", MYRANK);
    STR = buf;
    if (STR.size() < len) STR.resize(len, ' ');
}

void VUV7MPISKIPLNOD(int N, bool& SKIP) {
    SKIP = num_parallel() && VUV7MPILGNOD(N) <= 0;
}

// N goes in as a global node and comes out as the local one; when SKIP is true, or in a serial
// run, it keeps its value.
void VUV7MPISKIPGNOD(int& N, bool& SKIP) {
    SKIP = false;
    if (!num_parallel()) return;
    // The global-to-local map follows from the box alone; a table of it
    // would hold four bytes per cell of the whole grid on every process.
    if (N < 1 || N > GNODES) {
        SKIP = true;
        return;
    }
    int c = 0;
    int r = 0;
    int l = 0;
    GETIRCL(N, c, r, l, GNCOL, GNROW);
    // This test must come before VUV7MPIG2LNODE, which would number a cell outside the box without
    // complaint.
    if (!VUV7MPIGNODEINPART(c, r, PARTIC1(MYPROC, 2), PARTIC2(MYPROC, 2), PARTIR1(MYPROC, 2), PARTIR2(MYPROC, 2))) {
        SKIP = true;
        return;
    }
    N = VUV7MPIG2LNODE(c, r, l);
}

void VUV7MPISETIXMAP(int* IXMAP, int N) {
    for (int i = 0; i < N; ++i) IXMAP[i] = i + 1;
    if (!num_parallel()) return;
    for (int m = 0; m < NNB; ++m) {
        const NeighbourXch& nb = NBXCH[static_cast<std::size_t>(m)];
        for (int k = 1; k <= NOVLAPIMPSOL; ++k) {
            for (int c : nb.RCVLEV[static_cast<std::size_t>(k - 1)].NODES) {
                int& x = IXMAP[c - 1];
                // Inner rings get -x and the outermost ring -N - x, so the two remain
                // distinguishable: with N = 100, cell 7 becomes -7 or -107. The old entry is
                // negated, so this relies on each cell being received once.
                x = k < NOVLAPIMPSOL ? -x : -N - x;
            }
        }
    }
}

// Every process has to take part in the gather, but only rank 0 fills in the shares in percent;
// elsewhere PLOAD stays 0. Counts of 30 and 10 active cells give 75 and 25.
void VUV7MPILOADEST(const int* IBOUND, int N) {
    if (!num_parallel()) return;
    TIMING_TIC("MPI", "GLOBAL-vuv7mpiloadest");
    PLOAD.assign(static_cast<std::size_t>(NRPROC), 0.0f);
    int n = 0;
    for (int i = 0; i < N; ++i)
        if (IBOUND[i] != 0) ++n;
    std::vector<int> counts(static_cast<std::size_t>(NRPROC), 0);
    std::vector<int> rc(static_cast<std::size_t>(NRPROC), 1);
    std::vector<int> displs(static_cast<std::size_t>(NRPROC));
    for (int p = 0; p < NRPROC; ++p) displs[static_cast<std::size_t>(p)] = p;
    VUV7MPIWRPGATHERVI(&n, 1, counts.data(), rc.data(), displs.data(), 0);
    if (MYRANK == 0) {
        long long s = 0;
        for (int c : counts) s += c;
        // A grid without active cells has no shares: they stay 0 rather
        // than dividing by zero.
        if (s != 0) {
            for (int p = 0; p < NRPROC; ++p) {
                PLOAD[static_cast<std::size_t>(p)] =
                    static_cast<float>(counts[static_cast<std::size_t>(p)]) * 100.0f / static_cast<float>(s);
            }
        }
    }
    TIMING_TOC("MPI", "GLOBAL-vuv7mpiloadest");
}

namespace {

template <class T>
void grow(vesk::Array<T, 1>& a, int N) {
    if (!num_parallel()) return;
    if (!a.allocated()) {
        a.allocate(std::max(N, 0));
    } else if (a.size() < N) {
        a.deallocate();
        a.allocate(N);
    }
}

}  // namespace

void VUV7MPIALLOCIWRK(int N) { grow(IWRK, N); }
void VUV7MPIALLOCRWRK(int N) { grow(RWRK, N); }
void VUV7MPIALLOCDWRK(int N) { grow(DWRK, N); }
