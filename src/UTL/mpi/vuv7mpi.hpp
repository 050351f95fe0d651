#pragma once
// Process roles of a run: start-up and finalisation of MPI, parallel mode,
// process count and rank, the master test, a global barrier and per-process
// file names. A serial run answers as a one-process run: under mpiexec it
// makes no MPI call but start-up and finalisation, without a launcher none.
#include <string>

#include "vuv7mpiwrp.hpp"

// Module data of the process roles. The members of the partition, halo and
// observation layers join this namespace from their own headers.
namespace PKSMPI_ZOR {
// Start-up has begun to initialise MPI; VUV7MPIFINALIZE finalises only then.
inline bool LMPIINIT = false;
// Number of processes (1 in a serial run once started).
inline int NRPROC = 0;
// Own rank, 0-based (0 for the master).
inline int MYRANK = 0;
// MYRANK + 1: index of this process in every per-process array.
inline int MYPROC = 0;
// Parallel mode: 2 with more than one process, else 0.
inline int MPIPAR = 0;
// While true, process count and rank queries answer as a serial run.
inline bool SERFLG = false;
}  // namespace PKSMPI_ZOR

// Starts MPI and fixes the roles for the rest of the run; LSERIAL is true when
// the run has one process. Called once, first thing, by every process.
void VUV7MPIINI1(bool& LSERIAL);
void VUV7MPIACTIVE(bool& LPAR);
void VUV7MPIGETNRPROC(int& N);
void VUV7MPIGETMYRANK(int& R);
// True in a serial run, and on rank 0 only in a parallel run: the one process
// that writes console messages and shared files.
bool VUV7MPIMASTERWRITE();
bool VUV7MPIMASTER();
// Every process writes its own observation output.
bool VUV7MPIMASTERWRITEOBS();
void VUV7MPIBARRIER();
void VUV7MPISETSERFLG(bool L);
// X[0..N-1] becomes the element-wise maximum over all processes (the slowest
// process's timers).
void VUV7MPILGXCHTIMING(float* X, int N);
void VUV7MPIFINALIZE();

// Makes FNAME this process's own file name in a parallel run; NLEN (the used
// length of FNAME) grows by the number of characters added. Nothing in a
// serial run.
void VUV7MPIFNAME(std::string& FNAME, int& NLEN);

namespace vuv7mpi_detail {
// The per-process name rule for an explicit rank and process count.
void per_process_name(std::string& fname, int& nlen, int rank, int nrproc);
}  // namespace vuv7mpi_detail
