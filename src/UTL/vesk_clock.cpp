#include "vesk_clock.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "stop_exchange.hpp"

namespace vesk {

namespace {

class SystemClock final : public Clock {
public:
    double now_seconds() override {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration<double>(since_epoch).count();
    }
    // In pieces: a process that waits (for a file another program writes)
    // must still hear of another process's stop, and end with it.
    void sleep_seconds(double s) override {
        constexpr double kPiece = 0.05;
        while (s > 0.0) {
            mpi_stop::poll();
            const double piece = std::min(s, kPiece);
            std::this_thread::sleep_for(std::chrono::duration<double>(piece));
            s -= piece;
        }
    }
};

// The clock a test installed; empty while the system clock is in use.
std::unique_ptr<Clock>& installed() {
    static std::unique_ptr<Clock> c;
    return c;
}

SystemClock& system_clock() {
    static SystemClock c;
    return c;
}

}  // namespace

Clock& clock() {
    Clock* c = installed().get();
    return c != nullptr ? *c : system_clock();
}

std::unique_ptr<Clock> set_clock(std::unique_ptr<Clock> c) {
    std::unique_ptr<Clock> previous = std::move(installed());
    installed() = std::move(c);
    return previous;
}

}  // namespace vesk
