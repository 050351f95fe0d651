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

// A stop that every process reaches together is marked so, and a stop about
// input carries its file and record besides the message.
TEST(VeskStop, TogetherAndThePlaceOfTheInput) {
    try {
        vesk::stop_together(2, "", {"model.bas", 14});
        FAIL() << "stop returned";
    } catch (const vesk::VeskStop& s) {
        EXPECT_EQ(s.status(), 2);
        EXPECT_TRUE(s.collective());
        EXPECT_EQ(s.file(), "model.bas");
        EXPECT_EQ(s.record(), 14);
    }
    try {
        vesk::stop(1, "no input");
    } catch (const vesk::VeskStop& s) {
        EXPECT_EQ(s.file(), "");
        EXPECT_EQ(s.record(), 0);
    }
}
