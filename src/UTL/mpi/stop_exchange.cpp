// The stop exchange of a partitioned run (stop_exchange.hpp) over the MPI
// library: notices to rank 0, its answers and its call to end.
#include "stop_exchange.hpp"

#include <mpi.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Header-only: this library links nothing of the utility library.
#include "vesk_stop.hpp"
#include "vuv7mpiwrp.hpp"
#include "vuv7mpiwrp_internal.hpp"

namespace {

using vuv7mpiwrp_internal::flush_output;
using vuv7mpiwrp_internal::mpi_running;
using vuv7mpiwrp_internal::ring_world_rank;

// Its messages travel on a communicator of their own, so that no tag or
// wildcard receive of the model's exchanges can meet them.
constexpr int kStopNotice = 1;    // to rank 0: status, whether a follower, report
constexpr int kStopAnswer = 2;    // to a rank whose notice rank 0 took up
constexpr int kStopTold = 3;      // from rank 0: end, with this status
// Rank 0 waits this long after its console report before the abort, so that
// the launcher has forwarded it and the others have flushed their files;
// longer only while processes it has not heard of yet may still answer.
constexpr std::chrono::milliseconds kStopGrace{200};
constexpr std::chrono::milliseconds kStopHearFrom{1000};
// A rank that stopped waits this long for rank 0 to take up its stop: rank
// 0 polls in every wait of the call layer, so only a rank 0 that computes
// long without one (or gets no core on a busy machine) lets it pass.
constexpr std::chrono::milliseconds kStopMasterAnswer{5000};
// A rank rank 0 has answered waits this long to be ended.
constexpr std::chrono::milliseconds kStopEndedWithin{10000};
constexpr std::chrono::microseconds kStopNap{2000};

struct StopExchange {
    MPI_Comm comm = MPI_COMM_NULL;
    bool ending = false;           // a stop is being ended: no more polls
    std::string held;              // report lines held on a rank other than 0
    std::vector<char> heard;       // rank 0: processes that sent their notice
    std::vector<char> told;        // rank 0: processes told to end already
    std::vector<MPI_Request> sends;
    int told_status = 0;           // buffer of the ends rank 0 sends
};
StopExchange stop_exchange;

void stop_nap() {
    const timespec ts{0, static_cast<long>(kStopNap.count() * 1000)};
    nanosleep(&ts, nullptr);
}

void console_text(const std::string& text) {
    if (text.empty()) return;
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    flush_output();
}

struct StopNotice {
    int source = -1;
    int status = 0;
    bool follower = false;
    std::string report;
};

// Receives the notice whose envelope ST an probe found.
StopNotice receive_notice(MPI_Status& st) {
    int bytes = 0;
    MPI_Get_count(&st, MPI_BYTE, &bytes);
    std::vector<char> buf(static_cast<std::size_t>(std::max(bytes, 0)));
    MPI_Recv(buf.data(), bytes, MPI_BYTE, st.MPI_SOURCE, kStopNotice, stop_exchange.comm, MPI_STATUS_IGNORE);
    StopNotice n;
    n.source = st.MPI_SOURCE;
    std::int32_t head[2] = {1, 0};
    if (buf.size() >= sizeof head) {
        std::memcpy(head, buf.data(), sizeof head);
        n.report.assign(buf.data() + sizeof head, buf.size() - sizeof head);
    }
    n.status = head[0];
    n.follower = head[1] != 0;
    if (n.source >= 0 && n.source < static_cast<int>(stop_exchange.heard.size())) {
        stop_exchange.heard[static_cast<std::size_t>(n.source)] = 1;
    }
    return n;
}

bool probe(int source, int tag, MPI_Status& st) {
    int flag = 0;
    MPI_Iprobe(source, tag, stop_exchange.comm, &flag, &st);
    return flag != 0;
}

// Takes a message of ints from rank 0 with TAG, when one has come.
bool take_from_master(int tag, int& value) {
    MPI_Status st;
    if (!probe(0, tag, st)) return false;
    MPI_Recv(&value, 1, MPI_INT, 0, tag, stop_exchange.comm, MPI_STATUS_IGNORE);
    return true;
}

void send_to(int dest, int tag, int& value) {
    MPI_Request r = MPI_REQUEST_NULL;
    MPI_Isend(&value, 1, MPI_INT, dest, tag, stop_exchange.comm, &r);
    stop_exchange.sends.push_back(r);
    ring_world_rank(dest);
}

void progress_sends() {
    for (MPI_Request& r : stop_exchange.sends) {
        if (r == MPI_REQUEST_NULL) continue;
        int done = 0;
        MPI_Test(&r, &done, MPI_STATUS_IGNORE);
    }
}

[[noreturn]] void send_notice_and_wait(int status, bool follower, const std::string& report) {
    StopExchange& x = stop_exchange;
    x.ending = true;
    flush_output();
    std::string msg(2 * sizeof(std::int32_t), '\0');
    const std::int32_t head[2] = {status, follower ? 1 : 0};
    std::memcpy(msg.data(), head, sizeof head);
    msg += report;
    MPI_Request r = MPI_REQUEST_NULL;
    MPI_Isend(msg.data(), static_cast<int>(msg.size()), MPI_BYTE, 0, kStopNotice, x.comm, &r);
    x.sends.push_back(r);
    ring_world_rank(0);
    using clock = std::chrono::steady_clock;
    bool answered = follower;
    auto deadline = clock::now() + (follower ? kStopEndedWithin : kStopMasterAnswer);
    for (;;) {
        progress_sends();
        int value = 0;
        if (!answered && (take_from_master(kStopAnswer, value) || take_from_master(kStopTold, value))) {
            answered = true;
            deadline = clock::now() + kStopEndedWithin;
        }
        if (clock::now() >= deadline) break;
        stop_nap();
    }
    if (!answered) {
        // Rank 0 is busy without waiting: the report must not wait for it.
        console_text(report);
        std::this_thread::sleep_for(kStopGrace);
    }
    VUV7MPIWRPABORT(status);
}

}  // namespace

void vuv7mpiwrp_internal::open_stop_exchange() {
    StopExchange& x = stop_exchange;
    MPI_Comm_dup(MPI_COMM_WORLD, &x.comm);
    x.heard.assign(static_cast<std::size_t>(std::max(PKSMPIWRP_ZOR::WRPNRPROC, 1)), 0);
}

void vuv7mpiwrp_internal::close_stop_exchange() {
    StopExchange& x = stop_exchange;
    if (x.comm != MPI_COMM_NULL) MPI_Comm_free(&x.comm);
}

bool mpi_stop::active() {
    return stop_exchange.comm != MPI_COMM_NULL && PKSMPIWRP_ZOR::WRPNRPROC > 1 && mpi_running();
}

bool mpi_stop::holding() { return !stop_exchange.ending && PKSMPIWRP_ZOR::WRPMYRANK != 0 && active(); }

void mpi_stop::hold(std::string_view text) {
    if (holding()) {
        stop_exchange.held.append(text);
    } else {
        console_text(std::string(text));
    }
}

void mpi_stop::report(std::string_view lines) {
    std::string text(lines);
    text += '\n';
    // One write, flushed: the launcher merges the processes' lines, and
    // a process aborted next would lose what it had not flushed.
    hold(text);
}

std::string mpi_stop::take_held() { return std::exchange(stop_exchange.held, std::string()); }

namespace {

// True on a process other than the first once rank 0 has told it to end
// (or it is ending already). A probe does not bring a message that came
// through shared memory into view at once: the library's progress moves it
// there over a few calls, so an end sent long before would be missed by
// one probe. A few more, without any wait, find it.
constexpr int kToldProbes = 16;

bool told_to_end() {
    StopExchange& x = stop_exchange;
    if (x.ending) return true;
    if (!mpi_stop::active() || PKSMPIWRP_ZOR::WRPMYRANK == 0) return false;
    MPI_Status st;
    for (int i = 0; i < kToldProbes; ++i) {
        if (probe(0, kStopTold, st)) return true;
    }
    return false;
}

}  // namespace

void mpi_stop::release_held() {
    StopExchange& x = stop_exchange;
    if (x.held.empty()) return;
    // Rank 0 has ended the run for another process's stop and written its
    // reason: what this process held would reach the console after it. The
    // end it is told to take drops it, here, so that no later wait of the
    // ending process writes it either.
    if (told_to_end()) {
        x.held.clear();
        return;
    }
    console_text(take_held());
}

void mpi_stop::poll() {
    StopExchange& x = stop_exchange;
    if (x.ending || !active()) return;
    release_held();
    MPI_Status st;
    if (PKSMPIWRP_ZOR::WRPMYRANK == 0) {
        if (!probe(MPI_ANY_SOURCE, kStopNotice, st)) return;
        StopNotice n = receive_notice(st);
        x.ending = true;
        x.told_status = n.status;
        send_to(n.source, kStopAnswer, x.told_status);
        while (!n.report.empty() && n.report.back() == '\n') n.report.pop_back();
        throw vesk::VeskStop(n.status, n.report, false, {}, vesk::VeskStop::Origin::Relayed);
    }
    int status = 0;
    if (!take_from_master(kStopTold, status)) return;
    x.ending = true;
    throw vesk::VeskStop(status, std::string(), false, {}, vesk::VeskStop::Origin::Follower);
}

void mpi_stop::tell_end(int status) {
    StopExchange& x = stop_exchange;
    if (!active() || PKSMPIWRP_ZOR::WRPMYRANK != 0) return;
    x.ending = true;
    if (x.told.empty()) x.told_status = status;
    const int n = PKSMPIWRP_ZOR::WRPNRPROC;
    x.told.resize(static_cast<std::size_t>(n), 0);
    for (int q = 1; q < n; ++q) {
        const auto k = static_cast<std::size_t>(q);
        if (x.heard[k] == 0 && x.told[k] == 0) send_to(q, kStopTold, x.told_status);
        x.told[k] = 1;
    }
}

void mpi_stop::end_on_master(int status) {
    StopExchange& x = stop_exchange;
    x.ending = true;
    flush_output();
    if (!active()) VUV7MPIWRPABORT(status);
    tell_end(status);
    const int n = PKSMPIWRP_ZOR::WRPNRPROC;
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (;;) {
        progress_sends();
        MPI_Status st;
        while (probe(MPI_ANY_SOURCE, kStopNotice, st)) receive_notice(st);
        const bool all = std::count(x.heard.begin() + 1, x.heard.end(), 1) == n - 1;
        const auto spent = clock::now() - start;
        if ((all && spent >= kStopGrace) || spent >= kStopHearFrom) break;
        stop_nap();
    }
    VUV7MPIWRPABORT(status);
}

void mpi_stop::end_on_worker(int status, const std::string& report) {
    if (!active()) {
        console_text(report);
        VUV7MPIWRPABORT(status);
    }
    send_notice_and_wait(status, false, report);
}

void mpi_stop::end_as_follower(int status) {
    if (!active()) VUV7MPIWRPABORT(status);
    send_notice_and_wait(status, true, std::string());
}
