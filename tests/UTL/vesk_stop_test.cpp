#include "vesk_stop.hpp"

#include <gtest/gtest.h>

TEST(VeskStop, CarriesStatusAndMessage) {
    try {
        vesk::stop(99, "ERROR C IS zero");
        FAIL() << "stop returned";
    } catch (const vesk::VeskStop& s) {
        EXPECT_EQ(s.status(), 99);
        EXPECT_EQ(s.message(), "ERROR C IS zero");
        EXPECT_FALSE(s.collective());
    }
}
