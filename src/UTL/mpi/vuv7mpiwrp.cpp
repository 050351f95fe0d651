#include "vuv7mpiwrp.hpp"

#include <linux/futex.h>
#include <mpi.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Header-only: this library links nothing of the utility library.
#include "vesk_stop.hpp"
#include "stop_exchange.hpp"
#include "vuv7mpiwrp_internal.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_MPI_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VESK_MPI_ASAN)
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

// Shared with the stop exchange (vuv7mpiwrp_internal.hpp).
bool vuv7mpiwrp_internal::mpi_running() {
    int initialized = 0;
    int finalized = 0;
    MPI_Initialized(&initialized);
    MPI_Finalized(&finalized);
    return initialized != 0 && finalized == 0;
}

void vuv7mpiwrp_internal::flush_output() {
    std::cout.flush();
    std::fflush(stdout);
}

namespace {

using vuv7mpiwrp_internal::flush_output;
using vuv7mpiwrp_internal::mpi_running;
using vuv7mpiwrp_internal::ring_world_rank;

// A run that no launcher started is ended by VUV7MPIWRPFINALIZE without MPI
// ever running; VUV7MPIWRPFINALIZED must still say the run has ended.
bool serial_run_ended = false;

// Status records of the wait-all; a wait never covers more than 64 requests.
constexpr int kWaitChunk = 64;
std::array<MPI_Status, kWaitChunk> MPISTATUS;

MPI_Comm comm_of(int handle) { return MPI_Comm_f2c(handle); }
MPI_Comm world() { return comm_of(PKSMPIWRP_ZOR::MPICOMM); }

[[noreturn]] void no_peer(const char* routine) {
    vesk::stop(1, std::string("Program error: ") + routine + " needs a second process, but MPI is not running");
}

// Doorbells: one per process of the node, in memory the node's processes
// share, where every rank has a CPU of its own. A rank that naps in a wait sleeps on its own bell; a rank that
// sends to it, starts a collective or completes one rings the bell, so the
// sleeper wakes when its data can have come instead of at the end of its
// nap. The nap's timer stays, for partners on other nodes and for data that
// a rank sends from inside the library's progress (the middle rounds of a
// collective).
struct alignas(64) Bell {
    std::uint32_t rung = 0;    // counts the rings; the sleeper's futex word
    std::uint32_t asleep = 0;  // nonzero while the owner sleeps on RUNG
};

struct NodeBells {
    MPI_Comm node = MPI_COMM_NULL;
    MPI_Win win = MPI_WIN_NULL;
    Bell* bells = nullptr;      // by rank in the node
    int own = 0;                // own rank in the node
    int size = 0;               // processes in the node
    std::vector<int> of_world;  // world rank -> rank in the node, or -1
};
NodeBells node_bells;

long futex(std::uint32_t* word, int op, std::uint32_t value, const timespec* timeout) {
    return syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

void ring(int q) {
    Bell& b = node_bells.bells[q];
    std::atomic_ref<std::uint32_t>(b.rung).fetch_add(1);
    if (std::atomic_ref<std::uint32_t>(b.asleep).load() != 0) futex(&b.rung, FUTEX_WAKE, 1, nullptr);
}

}  // namespace

void vuv7mpiwrp_internal::ring_world_rank(int dest) {
    if (node_bells.bells == nullptr || dest < 0 || dest >= static_cast<int>(node_bells.of_world.size())) return;
    const int q = node_bells.of_world[static_cast<std::size_t>(dest)];
    if (q >= 0 && q != node_bells.own) ring(q);
}

namespace {

// A collective may hand data to any rank of the node.
void ring_node() {
    if (node_bells.bells == nullptr) return;
    for (int q = 0; q < node_bells.size; ++q) {
        if (q != node_bells.own) ring(q);
    }
}

// Sleeps for NAP or until the own bell rings; true when it rang. DONE is
// asked once more after the sleeper has shown itself asleep, so that a ring
// between the last poll and the sleep is not missed; FINISHED holds its
// answer.
template <class Done>
bool sleep_on_bell(std::chrono::microseconds nap, Done& done, bool& finished) {
    const auto us = nap.count();
    const timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
    if (node_bells.bells == nullptr) {
        nanosleep(&ts, nullptr);
        return false;
    }
    Bell& b = node_bells.bells[node_bells.own];
    std::atomic_ref<std::uint32_t> rung(b.rung);
    std::atomic_ref<std::uint32_t> asleep(b.asleep);
    const std::uint32_t seen = rung.load();
    asleep.store(1);
    finished = done();
    if (!finished) futex(&b.rung, FUTEX_WAIT, seen, &ts);
    asleep.store(0);
    return rung.load() != seen;
}

template <class T>
void copy_own_block(const T* sbuf, int scount, T* rbuf, const int* displs) {
    if (scount > 0) std::copy(sbuf, sbuf + scount, rbuf + displs[0]);
}

template <class T>
void isend(const T* buf, int count, MPI_Datatype type, int dest, int tag, int comm, int& req,
           const char* routine) {
    if (!mpi_running()) no_peer(routine);
    // What this process held goes to rank 0 ahead of the data, so that it
    // is on its way before anything this process sends lets another go on
    // (and rank 0 come to write a stop's reason).
    mpi_stop::release_held();
    MPI_Request r;
    MPI_Isend(buf, count, type, dest, tag, comm_of(comm), &r);
    req = MPI_Request_c2f(r);
    if (comm == PKSMPIWRP_ZOR::MPICOMM) {
        ring_world_rank(dest);
    } else {
        ring_node();
    }
}

template <class T>
void irecv(T* buf, int count, MPI_Datatype type, int source, int tag, int comm, int& req,
           const char* routine) {
    if (!mpi_running()) no_peer(routine);
    MPI_Request r;
    MPI_Irecv(buf, count, type, source, tag, comm_of(comm), &r);
    req = MPI_Request_c2f(r);
}

// How long a wait polls the library before it starts to nap. A partner on a
// core of its own mostly answers within the poll. The poll yields the core
// between tries: on a machine that other work shares, a core the affinity
// mask gives a rank alone is still wanted by others, among them at times
// the very rank waited for, and a poll that keeps the core for itself holds
// up every collective of the solve; where nothing else wants the core, the
// yield returns at once. Where ranks share cores by the mask, the poll is
// kept shorter, since other work on the machine may hold the core instead.
// A collective that runs in rounds needs every rank to poll for its next
// round, so naps stay short: with long naps a rank in a nap holds up the
// rounds of all the others. A rank woken by its bell polls again, shortly,
// for the rounds that follow the data that woke it.
constexpr std::chrono::microseconds kPollOwnCore{1000};
constexpr std::chrono::microseconds kPollSharedCore{300};
constexpr std::chrono::microseconds kPollAfterRing{100};
constexpr std::chrono::microseconds kFirstNap{20};
constexpr std::chrono::microseconds kLongestNap{200};

// Polls DONE for about POLL_FOR, yielding the core between tries; true once
// it says the operation completed.
template <class Done>
bool poll_until(Done& done, std::chrono::microseconds poll_for) {
    using clock = std::chrono::steady_clock;
    const auto poll_end = clock::now() + poll_for;
    for (int polls = 1;; ++polls) {
        if (done()) return true;
        if ((polls & 15) == 0 && clock::now() >= poll_end) return false;
        sched_yield();
    }
}

// Waits until DONE (which polls the library) says the operation completed.
// A waiting rank never spins for long: after a short poll it naps, so the
// cores go to the ranks that work and to whatever else runs on the machine
// (the blocking forms of the library poll until they complete).
template <class Done>
void wait_until(Done done) {
    // The process goes on past what it wrote: no stop's report.
    mpi_stop::release_held();
    if (done()) return;
    if (poll_until(done, PKSMPIWRP_ZOR::WRPYIELD ? kPollSharedCore : kPollOwnCore)) return;
    auto nap = kFirstNap;
    for (;;) {
        // A wait this long may be one for a process that has stopped.
        mpi_stop::poll_in_wait();
        bool finished = false;
        const bool rang = sleep_on_bell(nap, done, finished);
        if (finished) return;
        if (rang) {
            if (poll_until(done, kPollAfterRing)) return;
            nap = kFirstNap;
            continue;
        }
        if (done()) return;
        nap = std::min(nap * 2, kLongestNap);
    }
}

void wait_request(MPI_Request& req) {
    wait_until([&] {
        int done = 0;
        MPI_Test(&req, &done, MPI_STATUS_IGNORE);
        return done != 0;
    });
}

// Runs a collective in its nonblocking form and completes it through the
// napping wait: the blocking forms of the library spin until they complete.
template <class Start>
void collective(Start start) {
    // As before a send: the held lines go ahead of this process's part.
    mpi_stop::release_held();
    MPI_Request req = MPI_REQUEST_NULL;
    start(&req);
    ring_node();
    wait_request(req);
    // Its last round may have handed data to ranks that still wait.
    ring_node();
}

template <class T>
void allreduce_in_place(T* x, int n, MPI_Datatype type, MPI_Op op) {
    if (!mpi_running()) return;
    collective([&](MPI_Request* r) { MPI_Iallreduce(MPI_IN_PLACE, x, n, type, op, world(), r); });
}

template <class T>
void allsum_via_work(T* x, T* w, int n, MPI_Datatype type) {
    if (mpi_running()) {
        collective([&](MPI_Request* r) { MPI_Iallreduce(x, w, n, type, MPI_SUM, world(), r); });
    } else if (n > 0) {
        std::copy(x, x + n, w);
    }
    if (n > 0) std::copy(w, w + n, x);
}

template <class T>
void gatherv(const T* sbuf, int scount, T* rbuf, const int* rcounts, const int* displs, MPI_Datatype type,
             int root) {
    if (!mpi_running()) return copy_own_block(sbuf, scount, rbuf, displs);
    collective(
        [&](MPI_Request* r) { MPI_Igatherv(sbuf, scount, type, rbuf, rcounts, displs, type, root, world(), r); });
}

template <class T>
void reduce_to_root(const T* sbuf, T* rbuf, int count, MPI_Datatype type, MPI_Op op, int root) {
    if (!mpi_running()) {
        if (count > 0) std::copy(sbuf, sbuf + count, rbuf);
        return;
    }
    collective([&](MPI_Request* r) { MPI_Ireduce(sbuf, rbuf, count, type, op, root, world(), r); });
}

// Number of distinct CPUs that the processes of the node may run on: the
// union of their affinity masks (each rank may be bound to cores of its
// own, or all may share the launcher's mask).
int node_cpu_count(MPI_Comm node) {
    cpu_set_t own;
    CPU_ZERO(&own);
    if (sched_getaffinity(0, sizeof own, &own) != 0) {
        // Unknown: assume one CPU per thread the machine offers.
        return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    }
    constexpr int kWords = sizeof(cpu_set_t) / sizeof(unsigned long);
    std::array<unsigned long, kWords> mask{};
    std::memcpy(mask.data(), &own, sizeof own);
    MPI_Allreduce(MPI_IN_PLACE, mask.data(), kWords, MPI_UNSIGNED_LONG, MPI_BOR, node);
    cpu_set_t all;
    std::memcpy(&all, mask.data(), sizeof all);
    return CPU_COUNT(&all);
}

// Decides on every rank alike whether waits yield: yes when any node runs
// more ranks than it has CPUs for them.
bool ranks_outnumber_cpus(MPI_Comm node) {
    int local_ranks = 1;
    MPI_Comm_size(node, &local_ranks);
    int outnumber = local_ranks > node_cpu_count(node) ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &outnumber, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return outnumber != 0;
}

// Makes the bells of the node's processes in memory they share (the first
// process of the node holds them all) and the table from world ranks to
// ranks in the node. Where ranks share CPUs the bells stay off: a rank
// woken when its data can have come, not when it has, would take the CPU
// from the rank that works, and the nap's timer serves as before.
void open_bells() {
    NodeBells& nb = node_bells;
    MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &nb.node);
    PKSMPIWRP_ZOR::WRPYIELD = ranks_outnumber_cpus(nb.node);
    if (PKSMPIWRP_ZOR::WRPYIELD) return;
    MPI_Comm_size(nb.node, &nb.size);
    MPI_Comm_rank(nb.node, &nb.own);
    const auto bytes = static_cast<MPI_Aint>(nb.own == 0 ? nb.size * sizeof(Bell) : 0);
    void* base = nullptr;
    MPI_Win_allocate_shared(bytes, static_cast<int>(sizeof(Bell)), MPI_INFO_NULL, nb.node, &base, &nb.win);
    MPI_Aint held = 0;
    int unit = 0;
    MPI_Win_shared_query(nb.win, 0, &held, &unit, &base);
    auto* bells = static_cast<Bell*>(base);
    if (nb.own == 0) {
        for (int q = 0; q < nb.size; ++q) new (bells + q) Bell{};
    }
    MPI_Barrier(nb.node);
    nb.bells = bells;

    int world_size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &world_size);
    std::vector<int> world_ranks(static_cast<std::size_t>(world_size));
    for (int r = 0; r < world_size; ++r) world_ranks[static_cast<std::size_t>(r)] = r;
    nb.of_world.assign(static_cast<std::size_t>(world_size), -1);
    MPI_Group world_group = MPI_GROUP_NULL;
    MPI_Group node_group = MPI_GROUP_NULL;
    MPI_Comm_group(MPI_COMM_WORLD, &world_group);
    MPI_Comm_group(nb.node, &node_group);
    MPI_Group_translate_ranks(world_group, world_size, world_ranks.data(), node_group, nb.of_world.data());
    MPI_Group_free(&world_group);
    MPI_Group_free(&node_group);
    for (int& q : nb.of_world) {
        if (q == MPI_UNDEFINED) q = -1;
    }
}

// Every process of the node calls this together, after its last wait.
void close_bells() {
    NodeBells& nb = node_bells;
    nb.bells = nullptr;
    if (nb.win != MPI_WIN_NULL) MPI_Win_free(&nb.win);
    if (nb.node != MPI_COMM_NULL) MPI_Comm_free(&nb.node);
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
    {
        VESK_MPI_LIBRARY_MEMORY;
        open_bells();
        vuv7mpiwrp_internal::open_stop_exchange();
    }
    // The naps of a waiting rank are short; the default slack of the timer
    // would stretch each one by tens of microseconds.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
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
    // Finalisation waits for every rank by spinning; the ranks that come
    // early wait here instead, napping.
    VUV7MPIWRPBARRIER();
    vuv7mpiwrp_internal::end_console();
    VESK_MPI_LIBRARY_MEMORY;
    vuv7mpiwrp_internal::close_stop_exchange();
    close_bells();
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
    // A report: every process that meets the error has it on the console
    // once, through rank 0.
    mpi_stop::report("\n *** fatal runtime error in subroutine " + ROUTINE + "\n\n     " + MESSAGE +
                     "\n\n *** trying to terminate all processes...\n");
    // The stop path of main flushes every unit and then aborts all processes
    // with status 1; the report above is its message.
    vesk::stop(1, std::string());
}

void VUV7MPIWRPBARRIER() {
    if (!mpi_running()) return;
    collective([](MPI_Request* r) { MPI_Ibarrier(world(), r); });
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
        wait_until([&] {
            int done = 0;
            MPI_Testall(n, creq.data(), &done, MPISTATUS.data());
            return done != 0;
        });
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
    gatherv(SBUF, SCOUNT, RBUF, RCOUNTS, DISPLS, MPI_INT, ROOT);
}

void VUV7MPIWRPGATHERVR(const float* SBUF, int SCOUNT, float* RBUF, const int* RCOUNTS, const int* DISPLS,
                        int ROOT) {
    gatherv(SBUF, SCOUNT, RBUF, RCOUNTS, DISPLS, MPI_FLOAT, ROOT);
}

void VUV7MPIWRPALLGATHERVD(const double* SBUF, int SCOUNT, double* RBUF, const int* RCOUNTS,
                           const int* DISPLS) {
    if (!mpi_running()) return copy_own_block(SBUF, SCOUNT, RBUF, DISPLS);
    collective(
        [&](MPI_Request* r) {
            MPI_Iallgatherv(SBUF, SCOUNT, MPI_DOUBLE, RBUF, RCOUNTS, DISPLS, MPI_DOUBLE, world(), r);
        });
}

void VUV7MPIWRPREDUCERSUM(const float* SBUF, float* RBUF, int COUNT, int ROOT) {
    reduce_to_root(SBUF, RBUF, COUNT, MPI_FLOAT, MPI_SUM, ROOT);
}

void VUV7MPIWRPREDUCERMAX(const float* SBUF, float* RBUF, int COUNT, int ROOT) {
    reduce_to_root(SBUF, RBUF, COUNT, MPI_FLOAT, MPI_MAX, ROOT);
}
