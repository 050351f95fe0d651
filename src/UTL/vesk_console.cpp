#include "vesk_console.hpp"

#include <unistd.h>

#include <iostream>

#include "vuv7mpi.hpp"

namespace vesk {

bool console_is_interactive() { return VUV7MPIMASTERWRITE() && isatty(STDIN_FILENO) == 1; }

void wait_for_enter(const std::string& prompt) {
    if (!VUV7MPIMASTERWRITE()) return;
    if (!prompt.empty()) std::cout << prompt << '\n';
    std::cout.flush();
    if (!console_is_interactive()) return;
    // Through the standard stream, which shares its buffer with the other
    // console reads; an end of input ends the wait as Enter does.
    std::string line;
    if (!std::getline(std::cin, line)) std::cin.clear();
}

}  // namespace vesk
