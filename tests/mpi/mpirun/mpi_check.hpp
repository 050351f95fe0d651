#pragma once
// Checks for programs run under mpiexec: a failed check is reported with its
// rank and line and counted; the program goes on, so that every rank still
// enters the same collective calls, and ends with a failing status.
#include <iostream>

#include "vuv7mpi.hpp"

namespace mpi_check {
inline int failures = 0;

// Status for main: 1 when a check failed on any rank.
inline int result() {
    int f = failures > 0 ? 1 : 0;
    VUV7MPIWRPALLMAXI(&f, 1);
    if (f == 0 && VUV7MPIMASTERWRITE()) std::cout << "all checks passed\n";
    return f;
}
}  // namespace mpi_check

#define MPI_CHECK(cond)                                                                                 \
    do {                                                                                                \
        if (!(cond)) {                                                                                  \
            ++mpi_check::failures;                                                                      \
            std::cout << "rank " << PKSMPI_ZOR::MYRANK << ": check failed at line " << __LINE__ << ": " \
                      << #cond << std::endl;                                                            \
        }                                                                                               \
    } while (0)
