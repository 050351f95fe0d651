#include "vesk_main_guard.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>

#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "vesk_clock.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"
#include "stop_exchange.hpp"

namespace {

constexpr double kAbortGrace = 0.2;  // seconds

void close_units() {
    try {
        fio::close_all();
    } catch (...) {
        // The run is ending anyway; a unit that fails to close must not keep
        // the other processes from being told.
    }
    std::cout.flush();
    std::fflush(stdout);
}

// The stop's message in the listing file too (when one is open), so that it
// ends with the reason. A listing that cannot be written any more (the very
// error being reported, perhaps) is left as it is.
void echo_to_listing(const std::string& msg) {
    const int iu = fio::listing_unit();
    fio::Unit* u = iu > 0 ? fio::find_unit(iu) : nullptr;
    if (u == nullptr || u->is_console()) return;
    if (u->write_record(msg) == 0) u->flush();
}


int end_run(int status, bool collective) {
    close_units();
    if (VUV7MPIWRPFINALIZED()) return status;  // the stopping code finalised MPI already
    if (PKSMPI_ZOR::MPIPAR != 0 && !collective) {
        // The launcher forwards our output asynchronously and drops what it
        // has not forwarded when the abort arrives: give it a moment, so the
        // stop message reaches the console.
        vesk::clock().sleep_seconds(kAbortGrace);
        VUV7MPIWRPABORT(status);
    }
    VUV7MPIFINALIZE();
    return status;
}

// A stop that is not collective, in a partitioned run: the console gets one
// report, from rank 0, and every process ends with the status of the stop
// that came first (see stop_exchange.hpp).
[[noreturn]] void end_exchanged(const vesk::VeskStop& s, bool echo) {
    const std::string msg = s.message();
    switch (s.origin()) {
        case vesk::VeskStop::Origin::Follower:
            close_units();
            mpi_stop::end_as_follower(s.status());
        case vesk::VeskStop::Origin::Relayed:
            // Another process's reason, which came before this process met
            // it too (a file every process reads): the master's listing,
            // which holds the run's budget, ends with the reason as well.
            // The others are told to end first, so that what they held
            // stays off the console, after the reason.
            mpi_stop::tell_end(s.status());
            if (!msg.empty()) {
                echo_to_listing(msg);
                mpi_stop::write_reason(msg);
            }
            close_units();
            mpi_stop::end_on_master(s.status());
        case vesk::VeskStop::Origin::Own:
            break;
    }
    if (echo && !msg.empty()) echo_to_listing(msg);
    if (VUV7MPIMASTERWRITE()) {
        mpi_stop::tell_end(s.status());
        if (!msg.empty()) mpi_stop::write_reason(msg);
        close_units();
        mpi_stop::end_on_master(s.status());
    }
    std::string report = mpi_stop::take_held();
    if (!msg.empty()) report += msg + '\n';
    close_units();
    mpi_stop::end_on_worker(s.status(), report);
}

// Another process's stop, or the end rank 0 asked for, met in a wait of the
// MPI layer: ended there, since the operation waited for may still write
// into the frames that unwinding to here would free.
[[noreturn]] void end_in_wait(const vesk::VeskStop& s) { end_exchanged(s, true); }

// ECHO: whether the listing gets the message too (not for the text of an
// exception, which is no report of the model's).
int end_stopped(const vesk::VeskStop& s, bool echo) {
    if (mpi_stop::active() && !s.collective() && !VUV7MPIWRPFINALIZED()) end_exchanged(s, echo);
    const std::string msg = s.message();
    // What a process other than the first held for a collective stop is
    // that stop's report, which the first process writes.
    if (s.collective() && !VUV7MPIMASTERWRITE()) mpi_stop::take_held();
    // Every process reaches a collective stop with the same reason: the
    // console gets it once, from the master, as the last line (also when
    // its report came before); each process's own listing still ends with
    // it. A planned end without a message is no stop to report.
    if ((!msg.empty() || s.status() != 0) && (!s.collective() || VUV7MPIMASTERWRITE())) {
        mpi_stop::write_reason(msg);
    }
    if (!msg.empty() && echo) echo_to_listing(msg);
    return end_run(s.status(), s.collective());
}

// The stop a body ended with, or none when it returned.
struct Outcome {
    int status = 0;
    std::optional<vesk::VeskStop> stop;
    bool echo = true;
};

template <class Body>
Outcome run_caught(Body&& body) {
    Outcome o;
    try {
        o.status = body();
    } catch (const vesk::VeskStop& s) {
        o.stop = s;
    } catch (const std::bad_alloc&) {
        // Sizes are checked against the files as they are read; what is
        // left is a model larger than this machine's memory, or a count
        // that no check knew to be beyond its file: the record read last
        // is where that count stands.
        const fio::InputPlace at = fio::last_input_place();
        std::string msg = "Error: the model needs more memory than this machine can give";
        if (!at.file.empty()) msg += " (after reading record " + std::to_string(at.record) + " of file " + at.file + ")";
        o.stop = vesk::VeskStop(1, msg);
    } catch (const std::exception& e) {
        o.stop = vesk::VeskStop(1, std::string("Error: ") + e.what());
        o.echo = false;
    } catch (...) {
        o.stop = vesk::VeskStop(1, "Error: unknown exception");
        o.echo = false;
    }
    return o;
}

}  // namespace

int vesk_run_guarded(const std::function<int()>& body) {
    mpi_stop::set_ender(&end_in_wait);
    Outcome o = run_caught(body);
    if (!o.stop) {
        // Report lines a process held for a stop that never came are still
        // its words: the console gets them at the end.
        mpi_stop::release_held();
        const int status = o.status;
        // Another process's stop may reach this one in the barrier of the
        // end; it is then ended as that stop.
        o = run_caught([status] { return end_run(status, true); });
        if (!o.stop) return o.status;
    }
    // Ending a collective stop waits in the barrier of the end too.
    for (;;) {
        const vesk::VeskStop s = *o.stop;
        const bool echo = o.echo;
        o = run_caught([&s, echo] { return end_stopped(s, echo); });
        if (!o.stop) return o.status;
    }
}
