// Ends a run through the stop path of main, for the exit-status tests:
//   stop_one_rank RANK STATUS [collective|error|throw|report|busy]
// RANK is the rank that stops ("all": every rank; with "collective" all
// stop together with one reason); the others wait in a barrier that the
// stopping rank never reaches. "report": the stopping ranks write a report
// line before they stop, as the flow model's stops do; "busy": rank 0
// computes for seven seconds without a call into MPI before it enters the
// barrier, longer than a stopped rank waits for it to take up its stop (five
// seconds), so that the stopped rank has to write its report itself.
// "held": rank 1 holds a console line and computes for half a second before
// it enters the barrier, so that rank 0 has ended the run for the stopping
// rank's stop by then.
// "lines": before the stop every rank but 0 writes a console line and holds
// another, and all meet in a barrier, so that rank 0 writes the reason after
// them; a rank that does not stop holds one more line at the end. RANK -1
// stops no rank: the run ends normally.
// "frame": rank 0 waits in the barrier inside a frame that says so on the
// console when it is left; a stop that reaches rank 0 there ends the run
// inside the wait, whose operation may still write into such frames.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "vesk_main_guard.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"
#include "stop_exchange.hpp"

namespace {

struct FrameWatch {
    bool on = false;
    explicit FrameWatch(bool watch) : on(watch) {}
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;
    ~FrameWatch() {
        if (on) std::cout << " the frame of the wait was left" << std::endl;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string who = argc > 1 ? argv[1] : "0";
    const int status = argc > 2 ? std::atoi(argv[2]) : 1;
    const std::string how = argc > 3 ? argv[3] : "";
    return vesk_run_guarded([&]() -> int {
        bool lserial = true;
        VUV7MPIINI1(lserial);
        const int me = PKSMPI_ZOR::MYRANK;
        const std::string rank = std::to_string(me);
        if (how == "lines") {
            if (me != 0) {
                mpi_stop::write(" a line rank " + rank + " wrote\n");
                mpi_stop::report(" a line rank " + rank + " held");
            }
            VUV7MPIBARRIER();
        }
        if (who == "all" || std::atoi(who.c_str()) == me) {
            const std::string msg = "stop on rank " + std::to_string(me);
            // Every rank stops with the same reason, which is to be printed once.
            if (how == "collective") throw vesk::VeskStop(status, "stop on every rank", true);
            if (how == "error") VUV7MPIWRPERROR("STOP_ONE_RANK", msg);
            if (how == "throw") throw std::runtime_error(msg);
            if (how == "report") {
                mpi_stop::report(" the report of a stop");
                vesk::stop(status);
            }
            vesk::stop(status, msg);
        }
        if (how == "busy" && me == 0) std::this_thread::sleep_for(std::chrono::seconds(7));
        if (how == "held" && me == 1) {
            mpi_stop::report(" a line held on rank 1");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        {
            const FrameWatch watch(how == "frame" && me == 0);
            VUV7MPIBARRIER();
        }
        if (how == "lines" && me != 0) mpi_stop::report(" the last line of rank " + rank);
        return 0;
    });
}
