#include "vuv7mpiwrp.hpp"

#include <mpi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

// Header-only: this library links nothing of the utility library.
#include "../../../UTL/vesk_stop.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The MPI library keeps memory of its own from start-up to the end of the
// process (in modules it unloads at finalisation); the leak checker of
// sanitizer builds is to report our leaks, not those.
#define VESK_MPI_LIBRARY_MEMORY __lsan::ScopedDisabler lsan_off_
#else
#define VESK_MPI_LIBRARY_MEMORY static_cast<void>(0)
#endif

static_assert(sizeof(MPI_Fint) == sizeof(int), "Fortran handles must fit the int handles of the call layer");

extern char** environ;

namespace {

// A run that no launcher started is ended by VUV7MPIWRPFINALIZE without MPI
// ever running; VUV7MPIWRPFINALIZED must still say the run has ended.
bool serial_run_ended = false;

// Status records of the wait-all; a wait never covers more than 64 requests.
constexpr int kWaitChunk = 64;
std::array<MPI_Status, kWaitChunk> MPISTATUS;

// True between start-up and finalisation of MPI. Outside that window the
// wrappers answer as a one-process run.
bool mpi_running() {
    int initialized = 0;
    int finalized = 0;
    MPI_Initialized(&initialized);
    MPI_Finalized(&finalized);
    return initialized != 0 && finalized == 0;
}

MPI_Comm comm_of(int handle) { return MPI_Comm_f2c(handle); }
MPI_Comm world() { return comm_of(PKSMPIWRP_ZOR::MPICOMM); }

void flush_output() {
    std::cout.flush();
    std::fflush(stdout);
}

[[noreturn]] void no_peer(const char* routine) {
    throw vesk::VeskStop(1, std::string("Program error: ") + routine +
                                " needs a second process, but MPI is not running");
}

template <class T>
void copy_own_block(const T* sbuf, int scount, T* rbuf, const int* displs) {
    if (scount > 0) std::copy(sbuf, sbuf + scount, rbuf + displs[0]);
}

template <class T>
void isend(const T* buf, int count, MPI_Datatype type, int dest, int tag, int comm, int& req,
           const char* routine) {
    if (!mpi_running()) no_peer(routine);
    MPI_Request r;
    MPI_Isend(buf, count, type, dest, tag, comm_of(comm), &r);
    req = MPI_Request_c2f(r);
}

template <class T>
void irecv(T* buf, int count, MPI_Datatype type, int source, int tag, int comm, int& req,
           const char* routine) {
    if (!mpi_running()) no_peer(routine);
    MPI_Request r;
    MPI_Irecv(buf, count, type, source, tag, comm_of(comm), &r);
    req = MPI_Request_c2f(r);
}

template <class T>
void allreduce_in_place(T* x, int n, MPI_Datatype type, MPI_Op op) {
    if (!mpi_running()) return;
    MPI_Allreduce(MPI_IN_PLACE, x, n, type, op, world());
}

template <class T>
void allsum_via_work(T* x, T* w, int n, MPI_Datatype type) {
    if (mpi_running()) {
        MPI_Allreduce(x, w, n, type, MPI_SUM, world());
    } else if (n > 0) {
        std::copy(x, x + n, w);
    }
    if (n > 0) std::copy(w, w + n, x);
}

}  // namespace

namespace vuv7mpiwrp_detail {

bool started_by_launcher(const char* const* env) {
    // Variables that the process managers of the common MPI implementations
    // hand to every process they start. Missing a launcher would let each
    // rank run the whole model on its own; a false alarm only costs the
    // start-up time, so the list errs on the generous side.
    static constexpr std::string_view kNames[] = {
        "PMI_RANK",          "PMI_SIZE",          "PMI_FD",        "PMI_PORT",
        "PMIX_RANK",         "OMPI_COMM_WORLD_SIZE", "OMPI_COMM_WORLD_RANK",
        "MPI_LOCALNRANKS",   "MV2_COMM_WORLD_SIZE",
    };
    static constexpr std::string_view kPrefixes[] = {"HYDRA_", "HYDI_"};
    if (env == nullptr) return false;
    for (; *env != nullptr; ++env) {
        const std::string_view entry(*env);
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = entry.substr(0, eq);
        for (const std::string_view n : kNames) {
            if (name == n) return true;
        }
        for (const std::string_view p : kPrefixes) {
            if (name.starts_with(p)) return true;
        }
    }
    return false;
}

}  // namespace vuv7mpiwrp_detail

void VUV7MPIWRPINIT() {
    const int required = MPI_THREAD_FUNNELED;
    int provided = required;
    int initialized = 0;
    MPI_Initialized(&initialized);
    if (initialized == 0 && !vuv7mpiwrp_detail::started_by_launcher(environ)) {
        // Starting the library costs a fifth of a second or more, a large
        // share of a small model's run; a process without launcher is the
        // only process anyway, and every wrapper answers as one.
        PKSMPIWRP_ZOR::WRPNRPROC = 1;
        PKSMPIWRP_ZOR::WRPMYRANK = 0;
        return;
    }
    if (initialized == 0) {
        VESK_MPI_LIBRARY_MEMORY;
        MPI_Init_thread(nullptr, nullptr, required, &provided);
    } else {
        MPI_Query_thread(&provided);
    }
    PKSMPIWRP_ZOR::MPICOMM = MPI_Comm_c2f(MPI_COMM_WORLD);
    MPI_Comm_size(world(), &PKSMPIWRP_ZOR::WRPNRPROC);
    MPI_Comm_rank(world(), &PKSMPIWRP_ZOR::WRPMYRANK);
    if (provided != required && PKSMPIWRP_ZOR::WRPMYRANK == 0) {
        std::cout << " Warning, could not guarantee thread safety." << std::endl;
    }
}

void VUV7MPIWRPFINALIZE() {
    if (!mpi_running()) {
        int initialized = 0;
        MPI_Initialized(&initialized);
        if (initialized == 0 && PKSMPIWRP_ZOR::WRPNRPROC > 0) serial_run_ended = true;
        return;
    }
    flush_output();
    VESK_MPI_LIBRARY_MEMORY;
    MPI_Finalize();
}

bool VUV7MPIWRPFINALIZED() {
    int finalized = 0;
    MPI_Finalized(&finalized);
    return finalized != 0 || serial_run_ended;
}

void VUV7MPIWRPABORT(int ERRCODE) {
    flush_output();
    if (mpi_running()) MPI_Abort(world(), ERRCODE);
    // MPI_Abort does not return; without MPI this process alone ends.
    std::exit(ERRCODE);
}

void VUV7MPIWRPERROR(const std::string& ROUTINE, const std::string& MESSAGE) {
    std::cout << '\n'
              << " *** fatal runtime error in subroutine " << ROUTINE << '\n'
              << '\n'
              << "     " << MESSAGE << '\n'
              << '\n'
              << " *** trying to terminate all processes..." << '\n'
              << '\n';
    // The stop path of main flushes every unit and then aborts all processes
    // with status 1; the report above is its message.
    throw vesk::VeskStop(1, std::string());
}

void VUV7MPIWRPBARRIER() {
    if (mpi_running()) MPI_Barrier(world());
}

int VUV7MPIWRPCOMM_SIZE(int COMM) {
    if (!mpi_running()) return 1;
    int n = 1;
    MPI_Comm_size(comm_of(COMM), &n);
    return n;
}

int VUV7MPIWRPCOMM_RANK(int COMM) {
    if (!mpi_running()) return 0;
    int r = 0;
    MPI_Comm_rank(comm_of(COMM), &r);
    return r;
}

void VUV7MPIWRPGET_PROCESSOR_NAME(std::string& NAME) {
    if (!mpi_running()) {
        NAME.clear();
        return;
    }
    std::array<char, MPI_MAX_PROCESSOR_NAME + 1> buf{};
    int len = 0;
    MPI_Get_processor_name(buf.data(), &len);
    NAME.assign(buf.data(), static_cast<std::size_t>(std::clamp(len, 0, MPI_MAX_PROCESSOR_NAME)));
}

void VUV7MPIWRPWAITALL(int N, int* REQ) {
    if (N <= 0 || !mpi_running()) return;
    std::array<MPI_Request, kWaitChunk> creq;
    for (int start = 0; start < N; start += kWaitChunk) {
        const int n = std::min(kWaitChunk, N - start);
        for (int i = 0; i < n; ++i) creq[i] = MPI_Request_f2c(REQ[start + i]);
        MPI_Waitall(n, creq.data(), MPISTATUS.data());
        for (int i = 0; i < n; ++i) REQ[start + i] = MPI_Request_c2f(creq[i]);
    }
}

void VUV7MPIWRPISENDI(const int* BUF, int COUNT, int DEST, int TAG, int COMM, int& REQ) {
    isend(BUF, COUNT, MPI_INT, DEST, TAG, COMM, REQ, "VUV7MPIWRPISENDI");
}
void VUV7MPIWRPISENDR(const float* BUF, int COUNT, int DEST, int TAG, int COMM, int& REQ) {
    isend(BUF, COUNT, MPI_FLOAT, DEST, TAG, COMM, REQ, "VUV7MPIWRPISENDR");
}
void VUV7MPIWRPISENDD(const double* BUF, int COUNT, int DEST, int TAG, int COMM, int& REQ) {
    isend(BUF, COUNT, MPI_DOUBLE, DEST, TAG, COMM, REQ, "VUV7MPIWRPISENDD");
}
void VUV7MPIWRPIRECVI(int* BUF, int COUNT, int SOURCE, int TAG, int COMM, int& REQ) {
    irecv(BUF, COUNT, MPI_INT, SOURCE, TAG, COMM, REQ, "VUV7MPIWRPIRECVI");
}
void VUV7MPIWRPIRECVR(float* BUF, int COUNT, int SOURCE, int TAG, int COMM, int& REQ) {
    irecv(BUF, COUNT, MPI_FLOAT, SOURCE, TAG, COMM, REQ, "VUV7MPIWRPIRECVR");
}
void VUV7MPIWRPIRECVD(double* BUF, int COUNT, int SOURCE, int TAG, int COMM, int& REQ) {
    irecv(BUF, COUNT, MPI_DOUBLE, SOURCE, TAG, COMM, REQ, "VUV7MPIWRPIRECVD");
}

void VUV7MPIWRPALLMINI(int* X, int N) { allreduce_in_place(X, N, MPI_INT, MPI_MIN); }
void VUV7MPIWRPALLMIND(double* X, int N) { allreduce_in_place(X, N, MPI_DOUBLE, MPI_MIN); }
void VUV7MPIWRPALLMAXR(float* X, int N) { allreduce_in_place(X, N, MPI_FLOAT, MPI_MAX); }
void VUV7MPIWRPALLMAXI(int* X, int N) { allreduce_in_place(X, N, MPI_INT, MPI_MAX); }
void VUV7MPIWRPALLMAXD(double* X, int N) { allreduce_in_place(X, N, MPI_DOUBLE, MPI_MAX); }
void VUV7MPIWRPALLSUMR(float* X, float* W, int N) { allsum_via_work(X, W, N, MPI_FLOAT); }
void VUV7MPIWRPALLSUMD(double* X, double* W, int N) { allsum_via_work(X, W, N, MPI_DOUBLE); }

void VUV7MPIWRPGATHERVI(const int* SBUF, int SCOUNT, int* RBUF, const int* RCOUNTS, const int* DISPLS,
                        int ROOT) {
    if (!mpi_running()) return copy_own_block(SBUF, SCOUNT, RBUF, DISPLS);
    MPI_Gatherv(SBUF, SCOUNT, MPI_INT, RBUF, RCOUNTS, DISPLS, MPI_INT, ROOT, world());
}

void VUV7MPIWRPGATHERVR(const float* SBUF, int SCOUNT, float* RBUF, const int* RCOUNTS, const int* DISPLS,
                        int ROOT) {
    if (!mpi_running()) return copy_own_block(SBUF, SCOUNT, RBUF, DISPLS);
    MPI_Gatherv(SBUF, SCOUNT, MPI_FLOAT, RBUF, RCOUNTS, DISPLS, MPI_FLOAT, ROOT, world());
}

void VUV7MPIWRPALLGATHERVD(const double* SBUF, int SCOUNT, double* RBUF, const int* RCOUNTS,
                           const int* DISPLS) {
    if (!mpi_running()) return copy_own_block(SBUF, SCOUNT, RBUF, DISPLS);
    MPI_Allgatherv(SBUF, SCOUNT, MPI_DOUBLE, RBUF, RCOUNTS, DISPLS, MPI_DOUBLE, world());
}

void VUV7MPIWRPREDUCERSUM(const float* SBUF, float* RBUF, int COUNT, int ROOT) {
    if (!mpi_running()) {
        if (COUNT > 0) std::copy(SBUF, SBUF + COUNT, RBUF);
        return;
    }
    MPI_Reduce(SBUF, RBUF, COUNT, MPI_FLOAT, MPI_SUM, ROOT, world());
}

void VUV7MPIWRPREDUCERMAX(const float* SBUF, float* RBUF, int COUNT, int ROOT) {
    if (!mpi_running()) {
        if (COUNT > 0) std::copy(SBUF, SBUF + COUNT, RBUF);
        return;
    }
    MPI_Reduce(SBUF, RBUF, COUNT, MPI_FLOAT, MPI_MAX, ROOT, world());
}
