#include "vesk_main_guard.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "fio_units.hpp"
#include "vesk_clock.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"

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

}  // namespace

int vesk_run_guarded(const std::function<int()>& body) {
    try {
        const int status = body();
        return end_run(status, true);
    } catch (const vesk::VeskStop& s) {
        const std::string msg = s.message();
        if (!msg.empty()) {
            // Every process reaches a collective stop with the same reason:
            // the console gets it once, from the master; each process's own
            // listing still ends with it.
            if (!s.collective() || VUV7MPIMASTERWRITE()) std::cout << msg << '\n';
            echo_to_listing(msg);
        }
        return end_run(s.status(), s.collective());
    } catch (const std::bad_alloc&) {
        // Sizes are checked against the files as they are read; what is
        // left is a model larger than this machine's memory.
        const std::string msg = "Error: the model needs more memory than this machine can give";
        std::cout << msg << '\n';
        echo_to_listing(msg);
        return end_run(1, false);
    } catch (const std::exception& e) {
        std::cout << "Error: " << e.what() << '\n';
        return end_run(1, false);
    } catch (...) {
        std::cout << "Error: unknown exception" << '\n';
        return end_run(1, false);
    }
}
