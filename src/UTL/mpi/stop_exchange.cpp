// The stop exchange of a partitioned run (stop_exchange.hpp) over the MPI
// library: notices to rank 0, its answers and its call to end.
#include "stop_exchange.hpp"

#include <mpi.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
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
constexpr int kConsoleText = 4;   // to rank 0: console text; empty at the sender's end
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
// At the end of a run rank 0 waits this long for the end marks of the
// others' console text, and they for their text to have gone.
constexpr std::chrono::milliseconds kConsoleEndWithin{5000};
constexpr std::chrono::microseconds kConsoleEndNap{100};
// A probe does not bring a message that came through shared memory into
// view at once: the library's progress moves it there over a few calls, so
// a message sent long before would be missed by one probe. A few more,
// without any wait, find it.
constexpr int kProbeRounds = 16;

// Console text on its way to rank 0: the buffer lives until the send is done.
struct ConsoleSend {
    std::string text;
    MPI_Request request = MPI_REQUEST_NULL;
};

struct StopExchange {
    MPI_Comm comm = MPI_COMM_NULL;
    bool ending = false;           // a stop is being ended: no more polls
    std::string held;              // report lines held on a rank other than 0
    std::vector<char> heard;       // rank 0: processes that sent their notice
    std::vector<char> told;        // rank 0: processes told to end already
    std::vector<MPI_Request> sends;
    int told_status = 0;           // buffer of the ends rank 0 sends
    std::deque<ConsoleSend> console_out;  // a rank other than 0: text handed to rank 0
    std::vector<char> console_ended;      // rank 0: processes whose last text came
    bool console_closed = false;   // rank 0: a stop's reason is written, no line follows it
    mpi_stop::StopEnder ender = nullptr;
};
StopExchange stop_exchange;

void nap_for(std::chrono::microseconds t) {
    const timespec ts{0, static_cast<long>(t.count() * 1000)};
    nanosleep(&ts, nullptr);
}

void stop_nap() { nap_for(kStopNap); }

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

// True once every console text this rank handed to rank 0 has gone; the
// buffers of the sends done so far are let go.
bool console_sent() {
    std::deque<ConsoleSend>& out = stop_exchange.console_out;
    while (!out.empty()) {
        int done = 0;
        MPI_Test(&out.front().request, &done, MPI_STATUS_IGNORE);
        if (done == 0) return false;
        out.pop_front();
    }
    return true;
}

// A rank other than 0: hands TEXT (empty: the mark of its end) to rank 0.
void hand_to_master(std::string text) {
    console_sent();
    // The deque keeps its elements in place as it grows: each buffer stays
    // where its send reads it.
    ConsoleSend& s = stop_exchange.console_out.emplace_back(ConsoleSend{std::move(text), MPI_REQUEST_NULL});
    MPI_Isend(s.text.data(), static_cast<int>(s.text.size()), MPI_BYTE, 0, kConsoleText, stop_exchange.comm,
              &s.request);
}

// Rank 0: writes the console text the others handed it, in ROUNDS rounds of
// probes; once a stop's reason is written, it only takes the text in.
void take_handed_over(int rounds) {
    StopExchange& x = stop_exchange;
    MPI_Status st;
    for (int i = 0; i < rounds; ++i) {
        while (probe(MPI_ANY_SOURCE, kConsoleText, st)) {
            int bytes = 0;
            MPI_Get_count(&st, MPI_BYTE, &bytes);
            std::string text(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
            MPI_Recv(text.data(), bytes, MPI_BYTE, st.MPI_SOURCE, kConsoleText, x.comm, MPI_STATUS_IGNORE);
            if (text.empty()) {
                if (st.MPI_SOURCE >= 0 && st.MPI_SOURCE < static_cast<int>(x.console_ended.size())) {
                    x.console_ended[static_cast<std::size_t>(st.MPI_SOURCE)] = 1;
                }
            } else if (!x.console_closed) {
                console_text(text);
            }
        }
    }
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
    x.console_ended.assign(x.heard.size(), 0);
}

void vuv7mpiwrp_internal::close_stop_exchange() {
    StopExchange& x = stop_exchange;
    // A send rank 0 never took (it stopped taking them): the library may
    // finish it; its buffer stays.
    for (ConsoleSend& s : x.console_out) {
        if (s.request != MPI_REQUEST_NULL) MPI_Request_free(&s.request);
    }
    if (x.comm != MPI_COMM_NULL) MPI_Comm_free(&x.comm);
}

void vuv7mpiwrp_internal::end_console() {
    StopExchange& x = stop_exchange;
    if (!mpi_stop::active() || x.ending) return;
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + kConsoleEndWithin;
    if (PKSMPIWRP_ZOR::WRPMYRANK != 0) {
        mpi_stop::release_held();
        hand_to_master(std::string());
        while (!console_sent() && clock::now() < deadline) nap_for(kConsoleEndNap);
        return;
    }
    const auto others = static_cast<std::ptrdiff_t>(x.console_ended.size()) - 1;
    for (;;) {
        take_handed_over(1);
        if (std::count(x.console_ended.begin() + 1, x.console_ended.end(), 1) == others) break;
        if (clock::now() >= deadline) break;
        nap_for(kConsoleEndNap);
    }
}

bool mpi_stop::active() {
    return stop_exchange.comm != MPI_COMM_NULL && PKSMPIWRP_ZOR::WRPNRPROC > 1 && mpi_running();
}

bool mpi_stop::holding() { return !stop_exchange.ending && PKSMPIWRP_ZOR::WRPMYRANK != 0 && active(); }

bool mpi_stop::writes_console() { return PKSMPIWRP_ZOR::WRPMYRANK == 0 || !active(); }

void mpi_stop::hold(std::string_view text) {
    if (holding()) {
        stop_exchange.held.append(text);
    } else {
        write(text);
    }
}

void mpi_stop::write(std::string_view text) {
    if (text.empty()) return;
    if (PKSMPIWRP_ZOR::WRPMYRANK != 0 && active()) {
        if (!stop_exchange.ending) hand_to_master(std::string(text));
        return;
    }
    write_handed_over();
    // One write, flushed: a process aborted next would lose what it had not
    // flushed.
    console_text(std::string(text));
}

void mpi_stop::write_handed_over() {
    if (PKSMPIWRP_ZOR::WRPMYRANK != 0 || stop_exchange.ending || !active()) return;
    take_handed_over(1);
}

void mpi_stop::write_reason(std::string_view line) {
    StopExchange& x = stop_exchange;
    if (PKSMPIWRP_ZOR::WRPMYRANK == 0 && active()) {
        // What another process handed over before the reason belongs
        // before it, also what has only just come.
        take_handed_over(kProbeRounds);
        x.console_closed = true;
    }
    if (line.empty()) return;
    std::string text(line);
    text += '\n';
    console_text(text);
}

void mpi_stop::report(std::string_view lines) {
    std::string text(lines);
    text += '\n';
    // A report may be the reason of a stop: on rank 0 every line another
    // process handed over before it comes first.
    if (PKSMPIWRP_ZOR::WRPMYRANK == 0 && active()) take_handed_over(kProbeRounds);
    hold(text);
}

std::string mpi_stop::take_held() { return std::exchange(stop_exchange.held, std::string()); }

namespace {

// True on a process other than the first once rank 0 has told it to end
// (or it is ending already); an end sent long before takes a few probes
// to find.
bool told_to_end() {
    StopExchange& x = stop_exchange;
    if (x.ending) return true;
    if (!mpi_stop::active() || PKSMPIWRP_ZOR::WRPMYRANK == 0) return false;
    MPI_Status st;
    for (int i = 0; i < kProbeRounds; ++i) {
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
    write(take_held());
}

void mpi_stop::poll() {
    StopExchange& x = stop_exchange;
    if (x.ending || !active()) return;
    release_held();
    MPI_Status st;
    if (PKSMPIWRP_ZOR::WRPMYRANK == 0) {
        take_handed_over(1);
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

void mpi_stop::set_ender(StopEnder ender) { stop_exchange.ender = ender; }

void mpi_stop::poll_in_wait() {
    try {
        poll();
    } catch (const vesk::VeskStop& s) {
        if (stop_exchange.ender != nullptr) stop_exchange.ender(s);
        throw;
    }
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
    x.console_closed = true;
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
