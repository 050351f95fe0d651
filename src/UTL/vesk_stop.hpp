#pragma once
// The one way the program ends early: a fatal stop is thrown as VeskStop and
// caught in main, which writes the message, flushes and closes every unit and
// exits with the status. Code that has already written its own message throws
// with an empty one.
#include <stdexcept>
#include <string>

namespace vesk {

class VeskStop : public std::runtime_error {
public:
    VeskStop(int status, std::string message, bool collective = false)
        : std::runtime_error(message), status_(status), collective_(collective) {}
    int status() const noexcept { return status_; }
    // True when every rank of a parallel run reaches this stop together, so
    // MPI can be finalised instead of aborting the other ranks.
    bool collective() const noexcept { return collective_; }
    std::string message() const { return what(); }

private:
    int status_;
    bool collective_;
};

[[noreturn]] inline void stop(int status, const std::string& message = {}) {
    throw VeskStop(status, message);
}

}  // namespace vesk
