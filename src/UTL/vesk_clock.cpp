#include "vesk_clock.hpp"

#include <chrono>
#include <thread>

namespace vesk {

namespace {

class SystemClock final : public Clock {
public:
    double now_seconds() override {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration<double>(since_epoch).count();
    }
    void sleep_seconds(double s) override {
        if (s > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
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
