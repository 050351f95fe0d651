// Interpolation of the flow-and-head series in time: the mean of a
// piecewise-linear flow over a step and the value at a time, with
// extrapolation past the last listed time.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gwf2fhb7.hpp"

namespace {

struct Series {
    std::vector<float> t, v;
    float time(int k) const { return t[static_cast<std::size_t>(k - 1)]; }
    float value(int k) const { return v[static_cast<std::size_t>(k - 1)]; }
};

TEST(FhbSeries, StepMeansAndValuesAtTimes) {
    const Series rise{{0, 10}, {0, 10}};
    const Series peak{{0, 10, 20}, {0, 10, 0}};
    const Series heads{{0, 10}, {1, 2}};
    const auto T = [](const Series& s) { return [&s](int k) { return s.time(k); }; };
    const auto V = [](const Series& s) { return [&s](int k) { return s.value(k); }; };
    const auto mean = [&](const Series& s, float tb, float te) {
        const int nt = static_cast<int>(s.t.size());
        return gwf2fhb7::step_mean(T(s), V(s), nt, tb, te, te - tb);
    };
    const auto value = [&](const Series& s, float x) {
        const int nt = static_cast<int>(s.t.size());
        return gwf2fhb7::value_at(T(s), V(s), gwf2fhb7::upper_index(T(s), nt, x), x);
    };
    // Extrapolated to 15 on the line through the last two values.
    EXPECT_FLOAT_EQ(mean(rise, 5, 15), 10.0f);
    // Across the peak: (5 x 0.5 x (5 + 10) + 5 x 0.5 x (10 + 5)) / 10.
    EXPECT_FLOAT_EQ(mean(peak, 5, 15), 7.5f);
    // Within one interval the mean is that of the ends.
    EXPECT_FLOAT_EQ(mean(peak, 12, 16), 0.5f * (8.0f + 4.0f));
    EXPECT_FLOAT_EQ(value(heads, 5), 1.5f);
    EXPECT_FLOAT_EQ(value(heads, 12), 2.2f);
    EXPECT_FLOAT_EQ(value(heads, 0), 1.0f);
}

}  // namespace
