/*
 * Checks that waiting for Enter reads a line only at a terminal. A pipe and then a pseudo-terminal
 * stand in for standard input through StdinSwap, inside a block so that the swap ends before the
 * descriptors are closed. What is left unread afterwards shows how much the wait took.
 */
#include "vesk_console.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "vesk_test_support.hpp"

namespace {

using vesk_test::StdinSwap;

// Reads to end of file, so every write end of a pipe must be closed first or it blocks.
std::string read_all(int fd) {
    std::string s;
    char buf[64];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

TEST(VeskConsole, BatchInputIsNeverWaitedOn) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "typed\n", 6), 6);
    close(p[1]);
    {
        StdinSwap swap(p[0]);
        EXPECT_FALSE(vesk::console_is_interactive());
        testing::internal::CaptureStdout();
        vesk::wait_for_enter(" Press a key...");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), " Press a key...\n");
    }
    // The line meant for a later read is still there.
    EXPECT_EQ(read_all(p[0]), "typed\n");
    close(p[0]);
}

TEST(VeskConsole, TerminalWaitTakesOneLine) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // Both lines are typed before the wait starts, so the test cannot block.
    ASSERT_EQ(write(master, "\nnext\n", 6), 6);
    {
        StdinSwap swap(slave);
        EXPECT_TRUE(vesk::console_is_interactive());
        testing::internal::CaptureStdout();
        vesk::wait_for_enter();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::string rest;
        ASSERT_TRUE(std::getline(std::cin, rest));
        // The wait took only the empty line.
        EXPECT_EQ(rest, "next");
    }
    close(slave);
    close(master);
}

}  // namespace
