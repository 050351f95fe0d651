// The update of the estimated parameters: a step that would carry a
// parameter past one of its bounds is shortened so that it ends on it.
#include <gtest/gtest.h>

#include "vesk_pest_zor.hpp"

namespace {

TEST(PestStep, AnUpdatePastABoundIsShortenedToEndOnIt) {
    const struct {
        double update, value;
    } cases[] = {{2.0, 2.0}, {-0.9, 0.5}, {0.5, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        PESTVAR::PARAMREC p;
        p.IACT = 1;
        p.IGROUP = 1;
        p.MIN = 0.5;
        p.MAX = 2.0;
        p.FADJ = 100.0;
        p.ALPHA = {1.0, 1.0};
        PESTVAR::PARAM = {p};
        PESTVAR::U = {c.update};
        bool reset = true;
        EXPECT_TRUE(ZOR_PEST::PESTUPGRADEVECTOR(1.0, true, &reset));
        EXPECT_NEAR(PESTVAR::PARAM[0].ALPHA[0], c.value, 1e-12);
        EXPECT_EQ(PESTVAR::PARAM[0].IACT, 1);
        EXPECT_FALSE(reset);
    }
    PESTVAR::PARAM.clear();
    PESTVAR::U.clear();
}

}  // namespace
