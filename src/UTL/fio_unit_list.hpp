#pragma once
// The numbers of the units that are open, for code that must put the unit
// table back as it found it (a harness that runs one phase of a model again
// and again closes what the phase opened).
#include <vector>

namespace fio {

// Ascending, console units included.
std::vector<int> open_units();

}  // namespace fio
