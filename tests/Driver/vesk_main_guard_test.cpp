/*
 * Passes bodies that return, stop or throw to vesk_run_guarded and checks the exit status and the
 * captured standard output. The bodies go through run, which hands back both values as a pair. The
 * last test also checks the state of the file units and the text on disk after a stop.
 */
#include "vesk_main_guard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "fio_units.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;

class MainGuard : public testing::Test, protected vesk_test::ScratchDir {
protected:
    MainGuard() : ScratchDir("vesk_guard") {}

    // Runs body under the guard; returns its status and what it printed.
    static std::pair<int, std::string> run(const std::function<int()>& body) {
        // Must exist before the guard is called, since the text for an escaped exception is
        // printed during that call.
        vesk_test::StdoutCapture cap;
        const int status = vesk_run_guarded(body);
        return {status, cap.take()};
    }
};

TEST_F(MainGuard, NormalEndReturnsTheBodyStatus) {
    auto [status, out] = run([] { return 0; });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
    // A status other than 0 or 1 shows that the body's value is passed on unchanged.
    std::tie(status, out) = run([] { return 10; });
    EXPECT_EQ(status, 10);
}

TEST_F(MainGuard, StopWritesItsMessageAndExitsWithItsStatus) {
    struct Case {
        int status;
        std::string message;
        std::string printed;
    };
    const Case cases[] = {
        {99, "ERROR C IS zero", "ERROR C IS zero\n"},
        {2, "Error reading file model.bas, record 12: end of file",
         "Error reading file model.bas, record 12: end of file\n"},
        {1, "", ""},  // the stopping code wrote its own lines already
        {9, "", ""},
    };
    for (const auto& c : cases) {
        // The explicit int is needed: without a return statement the lambda would deduce void and
        // not convert to std::function<int()>.
        auto [status, out] = run([&]() -> int { vesk::stop(c.status, c.message); });
        EXPECT_EQ(status, c.status) << c.message;
        EXPECT_EQ(out, c.printed);
    }
}

TEST_F(MainGuard, OtherExceptionsEndWithStatusOne) {
    auto [status, out] = run([]() -> int { throw std::runtime_error("vector too long"); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "Error: vector too long\n");
    // An int carries no what() text, so only the prefix is checked.
    std::tie(status, out) = run([]() -> int { throw 42; });
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("Error: "), std::string::npos);
}

// Output written before a stop must reach its file: every unit is flushed and
// closed on the way out.
TEST_F(MainGuard, StopFlushesAndClosesEveryUnit) {
    const fs::path lst = dir() / "run.lst";
    const fs::path obs = dir() / "obs.txt";
    auto [status, out] = run([&]() -> int {
        // If an open fails, -1 comes back and the check for status 3 fails.
        if (fio::open(41, lst.string()) != 0 || fio::open(42, obs.string()) != 0) return -1;
        fio::write_line(41, " listing line");
        fio::write_line(42, "obs 1");
        vesk::stop(3, "stopped");
    });
    EXPECT_EQ(status, 3);
    EXPECT_FALSE(fio::is_open(41));
    EXPECT_FALSE(fio::is_open(42));
    EXPECT_EQ(get("run.lst"), " listing line\n");
    EXPECT_EQ(get("obs.txt"), "obs 1\n");
}

}  // namespace
