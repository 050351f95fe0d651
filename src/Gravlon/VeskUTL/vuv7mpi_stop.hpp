#pragma once
// Ends of a parallel run raised by the partition and exchange layer.
#include <string>

namespace vuv7mpi_stop {
// An error found by this process alone, or by every process at once: the
// other processes may be waiting in a collective call already, so the run is
// aborted on every rank (status 1) rather than finalised, which could hang.
// TEXT (when not blank) goes to the console first.
[[noreturn]] void error(const std::string& text);
// A planned end that every process reaches at the same point (partition
// shown, load report done): MPI is finalised and the run ends with status 0.
[[noreturn]] void planned_end();
// One list-directed console line.
void console(const std::string& text);
}  // namespace vuv7mpi_stop
