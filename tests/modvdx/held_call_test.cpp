// A power kept from the call before is the power of the arguments given:
// arguments that differ in the last bit, in the sign of a zero or in the
// bits of a NaN each take their own value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "held_call.hpp"

namespace {

TEST(HeldPow, EachCallGivesThePowerOfItsOwnArguments) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double other_nan = -nan;
    auto up = [](double x) { return std::nextafter(x, std::numeric_limits<double>::infinity()); };
    struct Call {
        double x, y;
    };
    // Calls that repeat the one before or change its arguments in the last
    // bit, in the sign of a zero or in the bits of a NaN.
    const std::vector<Call> calls{
        {2.0, -1.35}, {2.0, -1.35}, {up(2.0), -1.35}, {up(2.0), -1.35}, {up(2.0), up(-1.35)},
        {up(2.0), up(-1.35)}, {2.0, -1.35}, {0.0, -1.0}, {-0.0, -1.0}, {-0.0, -1.0},
        {0.0, -1.0}, {2.0, nan}, {2.0, other_nan}, {nan, 0.0}, {nan, 0.0},
        {1.7, 0.0}, {1.7, -0.0}, {-8.0, 1.0 / 3.0}};
    vdx::HeldPow held;
    for (const Call& c : calls) {
        const double want = std::pow(c.x, c.y), got = held(c.x, c.y);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
            << c.x << " ** " << c.y << ": " << got << " instead of " << want;
    }
}

}  // namespace
