#pragma once
// The one clock for sleeps and polls (waiting for a file another program
// writes) and for wall-clock readings. Tests install a fake clock so that no
// test sleeps for real.
#include <chrono>
#include <memory>

namespace vesk {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual double now_seconds() = 0;
    virtual void sleep_seconds(double s) = 0;
};

// The clock in use (the system clock unless a test replaced it).
Clock& clock();

// Replaces the clock; returns the previous one. Passing nullptr restores the system clock.
std::unique_ptr<Clock> set_clock(std::unique_ptr<Clock> c);

}  // namespace vesk
