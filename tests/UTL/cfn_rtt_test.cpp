/*
 * Drives a global table of named stopwatches through enabling, starting, ending and listing, and
 * compares ids, seconds, counts and printed text with worked values. The clock is a number that
 * the tests advance by hand, so elapsed times are exact. Slot 0 holds the running total and the
 * ids follow from slot 1. The fixture clears the table around each test, so a test that wants
 * something booked must first call CFN_RTT_INIT.
 */
#include "cfn_rtt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfn_getrec.hpp"
#include "vesk_test_support.hpp"

namespace {

// A fake clock, debug level 0 and a disabled, empty table; the console
// output of a listing is captured.
class Rtt : public ::testing::Test {
protected:
    void SetUp() override { reset_table(); }
    void TearDown() override { reset_table(); }
    static void reset_table() {
        cfn::RTT_ENABLED = false;
        cfn::NRTT = 0;
        cfn::RTT = {};
    }
    static std::string listing() {
        vesk_test::StdoutCapture out;
        CFN_RTT_LIST(0);
        return out.take();
    }
    static const cfn::RttEntry& entry(int i) { return cfn::RTT.at(static_cast<std::size_t>(i)); }

    vesk_test::ClockGuard clock_{1000000.0};
    // Refers into clock_, so it must stay declared after it: members are initialized in
    // declaration order.
    double& now_ = clock_.clock().now;
    const vesk_test::Override<int> debug_{cfn::IDEBUG, 0};
};

TEST_F(Rtt, DisabledTableTimesAndListsNothing) {
    CFN_RTT_STRT("solve");
    now_ += 5;
    CFN_RTT_END("solve");
    EXPECT_EQ(cfn::NRTT, 0);
    EXPECT_EQ(listing(), "");
}

TEST_F(Rtt, InitEnablesByDebugLevel) {
    struct Case {
        int idebug, ilevel;
        bool enabled;
    };
    // Level -1 enables and -2 disables whatever IDEBUG is. With IDEBUG 3, level 2 enables and 4
    // does not; with IDEBUG -2, level 2 enables but level 1 does not.
    const std::vector<Case> cases = {
        {0, 0, true},  {0, 1, false},  {0, -1, true}, {0, -2, false}, {3, 2, true},
        {3, 4, false}, {-2, 2, true},  {-2, 1, false}, {-2, -1, true},
    };
    for (const Case& c : cases) {
        cfn::IDEBUG = c.idebug;
        // Preset to the opposite of the expected result, so an init that leaves the flag untouched
        // fails.
        cfn::RTT_ENABLED = !c.enabled;
        CFN_RTT_INIT(c.ilevel);
        EXPECT_EQ(cfn::RTT_ENABLED, c.enabled) << "IDEBUG " << c.idebug << " ILEVEL " << c.ilevel;
    }
}

TEST_F(Rtt, EnablingEmptiesTheTableDisablingKeepsIt) {
    CFN_RTT_INIT(-1);
    CFN_RTT_STRT("a");
    CFN_RTT_END("a");
    CFN_RTT_INIT(-2);
    EXPECT_EQ(cfn::NRTT, 1);
    now_ += 7;
    CFN_RTT_INIT(-1);
    EXPECT_EQ(cfn::NRTT, 0);
    EXPECT_EQ(entry(0).id, "Total");
    // The total restarts at the enabling call: 1000000 from the fixture plus the 7 seconds just
    // added.
    EXPECT_EQ(entry(0).start, 1000007);
}

TEST_F(Rtt, IdsAreLeftAdjustedLowerCaseAndCutToEightCharacters) {
    CFN_RTT_INIT(-1);
    CFN_RTT_STRT("  SoLvE");
    now_ += 3;
    CFN_RTT_END("solve");
    CFN_RTT_STRT("abcdefghXYZ");
    now_ += 4;
    CFN_RTT_END("ABCDEFGH");
    ASSERT_EQ(cfn::NRTT, 2);
    // Five letters remain after the leading blanks go, then three blanks pad the id to eight.
    EXPECT_EQ(entry(1).id, "solve   ");
    EXPECT_EQ(entry(1).seconds, 3);
    EXPECT_EQ(entry(2).id, "abcdefgh");
    EXPECT_EQ(entry(2).seconds, 4);
}

TEST_F(Rtt, IntervalsAccumulateWholeSecondsAndCount) {
    CFN_RTT_INIT(-1);
    now_ = 2000000.2;
    CFN_RTT_STRT("io");
    now_ = 2000000.9;  // shorter than a second: 0 seconds, still counted
    CFN_RTT_END("io");
    CFN_RTT_STRT("io");
    // Seconds are not rounded up: the 0.7 interval adds 0 and this one 3, where rounding would
    // give 4.
    now_ += 3.0;
    CFN_RTT_END("io");
    EXPECT_EQ(entry(1).seconds, 3);
    EXPECT_EQ(entry(1).count, 2);
    // A start of 0 marks a stopwatch that is not running.
    EXPECT_EQ(entry(1).start, 0);
    // Ending again without a start books nothing; an unknown id is ignored.
    now_ += 100.0;
    CFN_RTT_END("io");
    CFN_RTT_END("other");
    EXPECT_EQ(entry(1).seconds, 3);
    EXPECT_EQ(entry(1).count, 2);
    EXPECT_EQ(cfn::NRTT, 1);
}

TEST_F(Rtt, FiftyFirstIdIsNotTimed) {
    CFN_RTT_INIT(-1);
    // The last start finds the table full, so its id gets no slot and its end changes nothing.
    for (int i = 1; i <= 51; ++i) CFN_RTT_STRT("id" + std::to_string(i));
    now_ += 2;
    for (int i = 1; i <= 51; ++i) CFN_RTT_END("id" + std::to_string(i));
    EXPECT_EQ(cfn::NRTT, cfn::MXRTT);
    EXPECT_EQ(entry(1).seconds, 2);
    EXPECT_EQ(entry(50).id, "id50    ");
    EXPECT_EQ(entry(50).count, 1);
}

TEST_F(Rtt, ListingShowsPercentagesOfTheTotal) {
    CFN_RTT_INIT(-1);
    CFN_RTT_STRT("FM");
    now_ += 5;
    CFN_RTT_END("fm");
    CFN_RTT_STRT("sol");
    now_ += 15;
    CFN_RTT_END("sol");
    // These 20 seconds belong to no id but do count in the total: 5 + 15 + 20 = 40, hence 5/40 =
    // 12.50 and 15/40 = 37.50 percent.
    now_ += 20;
    const std::string expected =
        "\n"
        " RTT overview\n"
        " id         time (s)          %     number\n"
        " -------- ---------- ---------- ----------\n"
        " fm                5      12.50          1\n"
        " sol              15      37.50          1\n"
        " -------- ---------- ---------- ----------\n"
        "\n"
        " Total            40     100.00          1\n"
        " -------- ---------- ---------- ----------\n"
        "\n";
    EXPECT_EQ(listing(), expected);
    // A second listing continues the total and counts the listings.
    now_ += 10;
    const std::string second = listing();
    // The id still has 5 seconds, but the total has grown to 50, so its share falls to 10.00.
    EXPECT_NE(second.find(" fm                5      10.00          1\n"), std::string::npos) << second;
    EXPECT_NE(second.find(" Total            50     100.00          2\n"), std::string::npos) << second;
}

TEST_F(Rtt, ShortTotalDividesByOne) {
    CFN_RTT_INIT(-1);
    CFN_RTT_STRT("a");
    now_ += 1;
    CFN_RTT_END("a");
    const std::string out = listing();
    EXPECT_NE(out.find(" a                 1     100.00          1\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" Total             1     100.00          1\n"), std::string::npos) << out;
}

}  // namespace
