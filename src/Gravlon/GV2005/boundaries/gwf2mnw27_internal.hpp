#pragma once
// What the sources of the multi-node wells share among themselves.
#include <string>

#include "grid_store.hpp"
#include "gwf2mnw27.hpp"

namespace gwf2mnw27 {

// The per-grid records of the package data.
grid_store::GridStore<GWFMNW2MODULE::GWFMNW2MODULE_DATA>& records();

// Stops the run with the stop text (status 1), naming the input read last.
[[noreturn]] void stop_with(const std::string& text);

// A well name as kept: 20 characters, upper case.
std::string name20(std::string s);

// The text without its trailing blanks.
std::string trimmed(const std::string& s);

}  // namespace gwf2mnw27
