#include "vesk_utl_msg.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fio_units.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"

namespace {

using vesk_test::StopOutcome;

// Runs each test as the master of a serial run or as rank 1 of a parallel
// run (the message routine asks only the master test), with an echo file open
// on a unit and the module data restored afterwards.
class PrintText : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    PrintText() : ScratchDir("vesk_msg") {}
    void SetUp() override {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.action = fio::Action::Write;
        ASSERT_EQ(fio::open(kUnit, log_, spec), 0);
    }
    void TearDown() override { fio::close(kUnit); }

    static void as_worker() {
        PKSMPI_ZOR::MPIPAR = 2;
        PKSMPI_ZOR::MYRANK = 1;
    }

    // What is on disk in the echo file right now (the routine flushes it).
    std::string echoed() const { return get("echo.log"); }

    static StopOutcome run(const std::string& txt, int itype, std::optional<int> iu) {
        return vesk_test::run_captured([&] { VESK_UTL::VESK_UTL_PRINTTEXT(txt, itype, iu); });
    }

    static constexpr int kUnit = 71;
    const std::string log_ = path("echo.log");

private:
    const vesk_test::Override<int> mpipar_{PKSMPI_ZOR::MPIPAR};
    const vesk_test::Override<int> rank_{PKSMPI_ZOR::MYRANK};
    const vesk_test::Override<int> pause_{VESK_UTL::PAUSEFLAG};
};

struct TypeCase {
    int itype;
    bool master;
    const char* console;
    bool echo;
    bool stops;
    bool collective;
};

TEST_F(PrintText, TypeTableOnMasterAndWorker) {
    const std::string err = "\nError occured!\nbad value\n";
    const TypeCase cases[] = {
        {0, true, "bad value\n", true, false, false},
        {0, false, "bad value\n", true, false, false},
        {-1, true, "bad value\n", true, false, false},
        {-1, false, "bad value\n", true, false, false},
        {1, true, "bad value\n", false, false, false},
        {1, false, "bad value\n", false, false, false},
        {3, true, "bad value\n", false, false, false},
        {3, false, "", false, false, false},
        {-2, true, "", true, false, false},
        {-2, false, "", true, false, false},
        {2, true, err.c_str(), false, true, false},
        {2, false, err.c_str(), false, true, false},
        {-3, true, err.c_str(), true, true, true},
        {-3, false, "", true, true, true},
        {7, true, "bad value\n", false, false, false},
        {7, false, "bad value\n", false, false, false},
        {-7, true, "bad value\n", true, false, false},
        {-7, false, "bad value\n", true, false, false},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE("itype " + std::to_string(c.itype) + (c.master ? " master" : " worker"));
        PKSMPI_ZOR::MPIPAR = 0;
        PKSMPI_ZOR::MYRANK = 0;
        if (!c.master) as_worker();
        const std::string before = echoed();
        const StopOutcome o = run("bad value   ", c.itype, kUnit);
        EXPECT_EQ(o.out, c.console);
        EXPECT_EQ(echoed(), before + (c.echo ? "bad value\n" : ""));
        EXPECT_EQ(o.stopped, c.stops);
        if (c.stops) {
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.collective, c.collective);
        }
    }
}

// An error that ends the run is in the run's listing too, once, whether or
// not the echo unit is the listing; other messages stay out of it.
TEST_F(PrintText, StoppingErrorsReachTheListing) {
    const int saved_listing = fio::listing_unit();
    constexpr int kListing = 72;
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    spec.action = fio::Action::Write;
    ASSERT_EQ(fio::open(kListing, path("run.lst"), spec), 0);
    fio::set_listing_unit(kListing);
    const struct {
        int itype;
        std::optional<int> iu;
        const char* listed;
    } cases[] = {
        {2, std::nullopt, "bad value\n"},
        {2, kUnit, "bad value\n"},
        {-3, kListing, "bad value\n"},  // echoed once as the unit's echo
        {-3, std::nullopt, "bad value\n"},
        {0, std::nullopt, ""},
        {1, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itype);
        const std::string before = get("run.lst");
        run("bad value", c.itype, c.iu);
        EXPECT_EQ(get("run.lst"), before + c.listed);
    }
    fio::set_listing_unit(saved_listing);
    fio::close(kListing);
}

TEST_F(PrintText, AbsentOrClosedUnitIsPassedOver) {
    // -2 without a unit does nothing at all.
    StopOutcome o = run("quiet", -2, std::nullopt);
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(o.stopped);

    // A unit that is not open is skipped without a message.
    fio::close(kUnit);
    o = run("plain", 0, kUnit);
    EXPECT_EQ(o.out, "plain\n");
    EXPECT_FALSE(o.stopped);
    EXPECT_FALSE(fio::is_open(kUnit));

    // The error stop still happens.
    o = run("broken", -3, kUnit);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.out, "\nError occured!\nbroken\n");
}

TEST_F(PrintText, BlankTextsAndTrailingBlanks) {
    EXPECT_EQ(run("", 0, kUnit).out, "\n");
    EXPECT_EQ(run("      ", 0, kUnit).out, "\n");
    EXPECT_EQ(run("  lead and tail  ", 1, std::nullopt).out, "  lead and tail\n");
    EXPECT_EQ(echoed(), "\n\n");
    // The closing call of a multi-line error text.
    const StopOutcome o = run("", 2, std::nullopt);
    EXPECT_EQ(o.out, "\nError occured!\n\n");
    EXPECT_TRUE(o.stopped);
}

TEST_F(PrintText, PauseOnlyWithFlagOneAndOnlyOnTheMaster) {
    // Standard input is no terminal here, so the pause shows its prompt and
    // goes on at once.
    // No console input while a pause may be reached, so the test never waits
    // even when it is started from a terminal.
    const vesk_test::StdinSwap no_input;
    VESK_UTL::PAUSEFLAG = 1;
    const StopOutcome paused = run("stop here", 2, std::nullopt);
    const std::string form = "\nError occured!\nstop here\n";
    ASSERT_TRUE(paused.out.starts_with(form));
    EXPECT_GT(paused.out.size(), form.size()) << "no pause prompt after the error lines";
    EXPECT_TRUE(paused.stopped);

    VESK_UTL::PAUSEFLAG = 2;
    EXPECT_EQ(run("stop here", 2, std::nullopt).out, form);

    VESK_UTL::PAUSEFLAG = 1;
    as_worker();
    EXPECT_EQ(run("stop here", -3, std::nullopt).out, "");
}

TEST(OsSystem, SelectsTheSlashMode) {
    const int saved = VESK_UTL::IOSCODE;
    VESK_UTL::IOSCODE = 1;
    VESK_UTL::VESK_UTL_OSSYSTEM();
    EXPECT_EQ(VESK_UTL::IOSCODE, 2);
    EXPECT_EQ(VESK_UTL::OSNAME[2].size(), 20u);
    EXPECT_NE(VESK_UTL::OSNAME[2].find_first_not_of(' '), std::string::npos);
    VESK_UTL::IOSCODE = saved;
}

}  // namespace
