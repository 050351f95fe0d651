// The driver run inside the test's own process, in a model's folder, as the
// program would run there: for tests that watch the run from its observers.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver.hpp"
#include "osd.hpp"
#include "vesk_main_guard.hpp"

namespace modeltest {

// Runs DRIVER with the command line ARGS in DIR, its console output in
// DIR/console.txt; the stop status of the run is returned and the test's
// folder and console are restored.
inline int run_driver_in(const std::filesystem::path& dir, std::vector<std::string> args) {
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::fflush(stdout);
    const int saved_out = ::dup(1);
    const int console = ::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(console, 1);
    ::close(console);
    OSD_SET_ARGS(std::move(args));
    const int status = vesk_run_guarded([] { return DRIVER(); });
    std::fflush(stdout);
    ::dup2(saved_out, 1);
    ::close(saved_out);
    std::filesystem::current_path(here);
    return status;
}

}  // namespace modeltest
