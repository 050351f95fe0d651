#pragma once
// Console waits. A wait for Enter happens only on the master rank and only
// when standard input is a terminal; batch, CI and MPI worker runs go on at
// once and never hang on the console.
#include <string>

namespace vesk {

// True when this process may wait on the console (master rank and stdin is a terminal).
bool console_is_interactive();

// Writes prompt (when not empty) to standard output on the master rank, then
// waits for Enter if console_is_interactive().
void wait_for_enter(const std::string& prompt = {});

}  // namespace vesk
