#pragma once
// The MPI call layer: the only code of the program that calls the MPI library.
// Everything parallel reaches MPI through these wrappers, always on the world
// communicator unless a communicator is passed.
//
// Handles are the MPI library's Fortran integer handles (communicators and
// requests), so this header needs no <mpi.h> and callers keep plain int
// arrays of requests.
//
// Before MPI is started (or after it is finalised) the wrappers behave as a
// one-process run: reductions leave the values as they are, gathers copy the
// own block, barriers and waits return at once. Unit tests of the layers above
// can therefore run without starting MPI.
#include <string>

namespace PKSMPIWRP_ZOR {
// Communicator of every wrapper that takes none; the world communicator once
// VUV7MPIWRPINIT has run. The 64 status records of VUV7MPIWRPWAITALL are kept
// inside the layer (their type is the MPI library's).
inline int MPICOMM = 0;
// Process count and own rank as MPI reported them at start-up.
inline int WRPNRPROC = 0;
inline int WRPMYRANK = 0;
// True when the ranks of a node outnumber the CPUs they may run on (set at
// start-up, the same on every rank). Every wait of the layer polls briefly,
// yielding the core between tries, and then naps, so no waiting rank spins
// away a core that another rank or other work on the machine needs; with
// more ranks than CPUs the poll is cut to almost nothing, as the rank waited
// for cannot run while another polls.
inline bool WRPYIELD = false;
}  // namespace PKSMPIWRP_ZOR

// Start-up: MPI with thread level "funneled", the world communicator, size and
// rank. Writes " Warning, could not guarantee thread safety." on rank 0 when the
// library grants another thread level. A process that no MPI launcher started
// does not start MPI at all: it is a run of one process (size 1, rank 0) and
// the wrappers answer as such.
void VUV7MPIWRPINIT();
// Finalises MPI; does nothing when MPI was never started or is finalised
// already, so the stop path may call it after a stop that finalised itself.
void VUV7MPIWRPFINALIZE();
// True once MPI has been finalised, or once a run that never started MPI has
// been ended by VUV7MPIWRPFINALIZE.
bool VUV7MPIWRPFINALIZED();
// Ends every process of the world communicator with the given exit status.
// Without a running MPI it ends this process with the status.
[[noreturn]] void VUV7MPIWRPABORT(int ERRCODE);
// Fatal-error report on standard output, then a stop of this process (a
// vesk::VeskStop with status 1 and no further message): main flushes the
// units and aborts all processes with status 1.
[[noreturn]] void VUV7MPIWRPERROR(const std::string& ROUTINE, const std::string& MESSAGE);

void VUV7MPIWRPBARRIER();
int VUV7MPIWRPCOMM_SIZE(int COMM);
int VUV7MPIWRPCOMM_RANK(int COMM);
void VUV7MPIWRPGET_PROCESSOR_NAME(std::string& NAME);

// Waits for REQ[0..N-1], at most 64 per MPI wait call; completed requests are
// set to the null request.
void VUV7MPIWRPWAITALL(int N, int* REQ);

// Non-blocking point-to-point transfers of integers, singles and doubles.
void VUV7MPIWRPISENDI(const int* BUF, int COUNT, int DEST, int TAG, int COMM, int& REQ);
void VUV7MPIWRPISENDR(const float* BUF, int COUNT, int DEST, int TAG, int COMM, int& REQ);
void VUV7MPIWRPISENDD(const double* BUF, int COUNT, int DEST, int TAG, int COMM, int& REQ);
void VUV7MPIWRPIRECVI(int* BUF, int COUNT, int SOURCE, int TAG, int COMM, int& REQ);
void VUV7MPIWRPIRECVR(float* BUF, int COUNT, int SOURCE, int TAG, int COMM, int& REQ);
void VUV7MPIWRPIRECVD(double* BUF, int COUNT, int SOURCE, int TAG, int COMM, int& REQ);

// In-place reductions over all processes of X[0..N-1].
void VUV7MPIWRPALLMINI(int* X, int N);
void VUV7MPIWRPALLMIND(double* X, int N);
void VUV7MPIWRPALLMAXR(float* X, int N);
void VUV7MPIWRPALLMAXI(int* X, int N);
void VUV7MPIWRPALLMAXD(double* X, int N);
// Sums into the caller's work array W (at least N elements), then X = W.
void VUV7MPIWRPALLSUMR(float* X, float* W, int N);
void VUV7MPIWRPALLSUMD(double* X, double* W, int N);

// Variable-count gathers to ROOT (RCOUNTS and DISPLS: one entry per process,
// element counts, 0-based displacements; read on ROOT only).
void VUV7MPIWRPGATHERVI(const int* SBUF, int SCOUNT, int* RBUF, const int* RCOUNTS, const int* DISPLS,
                        int ROOT);
void VUV7MPIWRPGATHERVR(const float* SBUF, int SCOUNT, float* RBUF, const int* RCOUNTS, const int* DISPLS,
                        int ROOT);
void VUV7MPIWRPALLGATHERVD(const double* SBUF, int SCOUNT, double* RBUF, const int* RCOUNTS,
                           const int* DISPLS);

// Reductions of singles to ROOT.
void VUV7MPIWRPREDUCERSUM(const float* SBUF, float* RBUF, int COUNT, int ROOT);
void VUV7MPIWRPREDUCERMAX(const float* SBUF, float* RBUF, int COUNT, int ROOT);

namespace vuv7mpiwrp_detail {
// True when the environment (NAME=VALUE entries up to a null pointer, as in
// environ) shows that an MPI launcher started this process.
bool started_by_launcher(const char* const* env);
}  // namespace vuv7mpiwrp_detail
