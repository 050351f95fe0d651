#pragma once
// The one way the program ends early. Every stop, whatever name its caller
// knows it by (USTOP, PKSSTOP, DRIVERCHK, KILL_PROCESS, the list readers'
// stop, an I/O error), ends in vesk::stop, which throws VeskStop; main
// catches it, writes the message, flushes and closes every unit and exits
// with the status. A stop on one process of a partitioned run ends every
// process with that status; a stop that every process reaches together
// (stop_together) finalises MPI instead of aborting the others.
//
// In a partitioned run the console gets each stop once: the first process
// (rank 0) writes the reason, whether it found the stop itself or another
// process sent it one (the stop exchange of the MPI layer); the other
// processes keep their own copy in their listing. A stop raised on rank 0
// for another process's reason is Relayed; one raised on a process that
// rank 0 told to end, while it waited, is Follower and says nothing.
//
// The stop carries what its caller knew: the status, the message for the
// console and the listing (empty when the caller has reported already), and
// the input it is about, file and record, where known. Code that catches a
// stop (tests, a driver that reports it) reads them from the exception.
#include <stdexcept>
#include <string>
#include <utility>

namespace vesk {

// The input a stop is about: the file and its record (0 when not known);
// an empty file when the stop is not about input.
struct StopPlace {
    std::string file;
    long long record = 0;
};

class VeskStop : public std::runtime_error {
public:
    enum class Origin { Own, Relayed, Follower };
    VeskStop(int status, std::string message, bool collective = false, StopPlace place = {},
             Origin origin = Origin::Own)
        : std::runtime_error(message),
          status_(status),
          collective_(collective),
          place_(std::move(place)),
          origin_(origin) {}
    int status() const noexcept { return status_; }
    // True when every rank of a parallel run reaches this stop together, so
    // MPI can be finalised instead of aborting the other ranks.
    bool collective() const noexcept { return collective_; }
    std::string message() const { return what(); }
    const std::string& file() const noexcept { return place_.file; }
    long long record() const noexcept { return place_.record; }
    // Whose stop this is on this process (see above).
    Origin origin() const noexcept { return origin_; }

private:
    int status_;
    bool collective_;
    StopPlace place_;
    Origin origin_;
};

// Ends the run on this process (and so on every process of a partitioned
// run) with the status.
[[noreturn]] inline void stop(int status, const std::string& message = {}, StopPlace place = {}) {
    throw VeskStop(status, message, false, std::move(place));
}

// Ends the run at a point that every process of a partitioned run reaches
// at the same time: MPI is finalised rather than aborted.
[[noreturn]] inline void stop_together(int status, const std::string& message = {}, StopPlace place = {}) {
    throw VeskStop(status, message, true, std::move(place));
}

}  // namespace vesk
