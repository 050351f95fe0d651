// The equations of a delay interbed's node heads over one time step.
#include <gtest/gtest.h>

#include <array>

#include "gwf2sub7.hpp"

namespace {

// A bed whose nodes stand at the aquifer head and did so at the start of the
// step is at rest: no residual, and a solve changes nothing. When the
// aquifer head then drops by 1, the change reaches the node next to the bed
// face most and the mid-plane node least, all between 0 and -1.
TEST(DelayInterbed, ABedAtRestStaysAtRestAndFollowsADropFromItsFace) {
    constexpr int nn = 4;
    const float hb = 12.0f, c = 0.8f, sse = 0.01f, ssv = 0.1f;
    std::array<float, nn> hn{}, ho{}, dp{}, diag{}, off{}, rhs{};
    hn.fill(hb);
    ho.fill(hb);
    dp.fill(5.0f);
    SGWF2SUB7A(hb, 1.0f, c, sse, ssv, 1.0f, hn.data(), ho.data(), dp.data(), nn, diag.data(), off.data(), rhs.data());
    for (int m = 0; m < nn; ++m) EXPECT_NEAR(rhs[static_cast<std::size_t>(m)], 0.0f, 1e-5f) << m;
    SGWF2SUB7S(nn, diag.data(), off.data(), rhs.data());
    for (int m = 0; m < nn; ++m) EXPECT_NEAR(rhs[static_cast<std::size_t>(m)], 0.0f, 1e-5f) << m;

    SGWF2SUB7A(hb - 1.0f, 1.0f, c, sse, ssv, 1.0f, hn.data(), ho.data(), dp.data(), nn, diag.data(), off.data(),
               rhs.data());
    SGWF2SUB7S(nn, diag.data(), off.data(), rhs.data());
    for (int m = 0; m < nn; ++m) {
        EXPECT_LT(rhs[static_cast<std::size_t>(m)], 0.0f) << m;
        EXPECT_GT(rhs[static_cast<std::size_t>(m)], -1.0f) << m;
        if (m > 0) { EXPECT_LT(rhs[static_cast<std::size_t>(m - 1)], rhs[static_cast<std::size_t>(m)]) << m; }
    }
}

}  // namespace
