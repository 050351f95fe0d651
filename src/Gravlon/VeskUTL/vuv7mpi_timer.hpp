#pragma once
// The named timer of an exchange or reduction of the partition, on the
// primary "MPI". The exchanges run several times per inner iteration of a
// solve: while the timers are off, a timer costs one test and no name is
// made.
#include "timing.hpp"

namespace vuv7mpi {

class ExchangeTimer {
public:
    explicit ExchangeTimer(const char* name) : name_(TIMING_MODULE::LTIMING ? name : nullptr) {
        if (name_ != nullptr) TIMING_TIC("MPI", name_);
    }
    ~ExchangeTimer() {
        if (name_ != nullptr) TIMING_TOC("MPI", name_);
    }
    ExchangeTimer(const ExchangeTimer&) = delete;
    ExchangeTimer& operator=(const ExchangeTimer&) = delete;

private:
    const char* name_;
};

}  // namespace vuv7mpi
