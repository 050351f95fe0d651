#pragma once
// Puts this process in the place of one rank of a partitioned run without any
// MPI call: the partition and the exchange tables are computed locally, the
// same on every rank, so a single process can build the tables of every rank
// in turn and check them against each other.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vesk_test_support.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_xch.hpp"

namespace part_test {

struct Case {
    int ncol = 10;
    int nrow = 10;
    int nlay = 1;
    int novl = 1;
    int sten = 2;
    int partopt = 0;
};

// Partition and exchange tables of rank `rank` of `nproc` (console output
// swallowed). MPIPAR, NRPROC, MYRANK and MYPROC are left set for the caller's
// checks: a Roles object restores them.
inline void build(const Case& c, int nproc, int rank, bool tables = true) {
    PKSMPI_ZOR::MPIPAR = 2;
    PKSMPI_ZOR::NRPROC = nproc;
    PKSMPI_ZOR::MYRANK = rank;
    PKSMPI_ZOR::MYPROC = rank + 1;
    PKSMPI_ZOR::NOVL = c.novl;
    PKSMPI_ZOR::NOVLAPIMPSOL = c.novl;
    PKSMPI_ZOR::STENIMPSOL = c.sten;
    PKSMPI_ZOR::PARTOPT = c.partopt;
    PKSMPI_ZOR::VERBOSE = 0;
    vesk_test::StdoutCapture quiet;
    VUV7MPIPART(c.ncol, c.nrow, c.nlay, 0, 0);
    if (tables) VUV7MPILXCHINI();
}

// Saves the process roles and restores them (a serial run) at the end,
// with the partition options build() sets: an overlap of 2 left behind
// changes the boxes every later partition of the process computes.
struct Roles {
    vesk_test::Override<int> par{PKSMPI_ZOR::MPIPAR};
    vesk_test::Override<int> nr{PKSMPI_ZOR::NRPROC};
    vesk_test::Override<int> me{PKSMPI_ZOR::MYRANK};
    vesk_test::Override<int> mp{PKSMPI_ZOR::MYPROC};
    vesk_test::Override<int> novl{PKSMPI_ZOR::NOVL};
    vesk_test::Override<int> novlimp{PKSMPI_ZOR::NOVLAPIMPSOL};
    vesk_test::Override<int> sten{PKSMPI_ZOR::STENIMPSOL};
    vesk_test::Override<int> partopt{PKSMPI_ZOR::PARTOPT};
    vesk_test::Override<int> verbose{PKSMPI_ZOR::VERBOSE};
    // A grid size a VUV file of one test gave must not refuse the next
    // test's grid.
    vesk_test::Override<int> vuv_gncol{PKSMPI_ZOR::VUVGNCOL};
    vesk_test::Override<int> vuv_gnrow{PKSMPI_ZOR::VUVGNROW};
};

// The global cell of local cell n of this rank.
inline int global_of(int n) { return std::abs(VUV7MPILGNOD(n)); }

// Whether local cell n of this rank must be refreshed by an exchange: every
// overlap cell under the nine-point stencil; under the five-point stencil the
// cells whose column or row lies within the own box (the diagonal blocks of
// the overlap are not exchanged).
inline bool refreshed(int n) {
    using namespace PKSMPI_ZOR;
    if (VUV7MPILGNOD(n) > 0) return false;
    if (STENIMPSOL == 2) return true;
    const int ncl = PARTNCOL(MYPROC, 2);
    const int nrl = PARTNROW(MYPROC, 2);
    const int local_in_layer = (n - 1) % (ncl * nrl);
    const int c = PARTIC1(MYPROC, 2) + local_in_layer % ncl;
    const int r = PARTIR1(MYPROC, 2) + local_in_layer / ncl;
    const bool col_in = c >= PARTIC1(MYPROC, 1) && c <= PARTIC2(MYPROC, 1);
    const bool row_in = r >= PARTIR1(MYPROC, 1) && r <= PARTIR2(MYPROC, 1);
    return col_in || row_in;
}

}  // namespace part_test
