/*
 * Puts a fake clock in place of the process-wide one, sleeps on it and restores the old one, then
 * compares the real clock with std::time. set_clock takes ownership of the new clock and returns
 * the one it replaced. A test must keep that one and put it back, or later code would run on the
 * fake.
 */
#include "vesk_clock.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

class FakeClock : public vesk::Clock {
public:
    explicit FakeClock(std::vector<double>* sleeps) : sleeps_(sleeps) {}
    double now_seconds() override { return now_; }
    // Moves the time forward instead of waiting: two sleeps of 10 take it from 1000 to 1020.
    void sleep_seconds(double s) override {
        sleeps_->push_back(s);
        now_ += s;
    }

private:
    std::vector<double>* sleeps_;
    double now_ = 1000.0;
};

TEST(VeskClock, FakeClockReplacesTheSystemClockUntilRestored) {
    std::vector<double> sleeps;
    auto fake = std::make_unique<FakeClock>(&sleeps);
    // Kept for comparison, since the move below empties fake.
    FakeClock* raw = fake.get();
    std::unique_ptr<vesk::Clock> previous = vesk::set_clock(std::move(fake));

    EXPECT_EQ(&vesk::clock(), raw);
    vesk::clock().sleep_seconds(10.0);
    vesk::clock().sleep_seconds(10.0);
    EXPECT_EQ(sleeps, (std::vector<double>{10.0, 10.0}));
    EXPECT_EQ(vesk::clock().now_seconds(), 1020.0);

    // Putting the previous clock back hands the fake out again.
    std::unique_ptr<vesk::Clock> removed = vesk::set_clock(std::move(previous));
    EXPECT_EQ(removed.get(), raw);
    EXPECT_NE(&vesk::clock(), raw);
}

TEST(VeskClock, SystemClockReadsWallTime) {
    vesk::set_clock(nullptr);
    const double t0 = static_cast<double>(std::time(nullptr));
    const double now = vesk::clock().now_seconds();
    EXPECT_NEAR(now, t0, 5.0);
    // Nothing to wait for: returns at once.
    vesk::clock().sleep_seconds(0.0);
    vesk::clock().sleep_seconds(-3.0);
    EXPECT_LT(vesk::clock().now_seconds() - now, 1.0);
}

}  // namespace
