// Integers from values read as reals: the checked form gives none where no
// int holds the value, the saturated form holds it at the range's ends.
#include "vesk_int.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

TEST(IntFromReal, TruncatesTowardZeroOrRefuses) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v;
        std::optional<int> checked;
        int saturated;
    };
    const std::vector<Case> cases{
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {2147483647.9, 2147483647, 2147483647},
        {-2147483648.9, -2147483647 - 1, -2147483647 - 1},
        {2147483648.0, std::nullopt, 2147483647},
        {-2147483649.0, std::nullopt, -2147483647 - 1},
        {3e38, std::nullopt, 2147483647},
        {-inf, std::nullopt, -2147483647 - 1},
        {inf, std::nullopt, 2147483647},
        {nan, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vesk::int_toward_zero(c.v), c.checked) << c.v;
        EXPECT_EQ(vesk::int_saturated(c.v), c.saturated) << c.v;
    }
    EXPECT_EQ(vesk::real_text(-inf), "-inf");
    EXPECT_EQ(vesk::real_text(3e38), "3e+38");
}

}  // namespace
