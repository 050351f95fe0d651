#pragma once
// Ends of a parallel run raised by the partition and exchange layer.
#include <string>

namespace vuv7mpi_stop {
// An error found by this process alone, or by every process at once: the
// other processes may be waiting in a collective call already, so the run is
// aborted on every rank (status 1) rather than finalised, which could hang.
// TEXT (when not blank) goes to the console first.
[[noreturn]] void error(const std::string& text);
// A feature the partitioned run cannot take, refused with status 1. The
// refusal is its own reason: TEXT is the last line on the console (once)
// and in every process's listing, without the input read last, which the
// refusal is not about.
[[noreturn]] void refuse(const std::string& text);
// An option of the VUV file that the run cannot take, found while reading
// it or later (when the input read last is another file): status 1, and the
// stop's last line names the option, its value and the line of the VUV
// file that gave it (" PARTOPT 9 IN LINE 3 OF FILE model.vuv"; without a
// line for a default). TEXT (when not blank) goes to the console first.
[[noreturn]] void vuv_option_error(const std::string& text, const std::string& option, long long value,
                                   long long line);
// The VUV file ends before its END line: status 2, naming the file and the
// record that could not be read.
[[noreturn]] void vuv_file_ended(int in);
// A planned end that every process reaches at the same point (partition
// shown, load report done): MPI is finalised and the run ends with status 0.
[[noreturn]] void planned_end();
// One list-directed console line of the report of a stop: once on the
// console, however many processes write it (stop_exchange.hpp).
void console(const std::string& text);
// A console line that each process writes for itself, by design (what a
// process tells of its own box).
void every_process(const std::string& text);
}  // namespace vuv7mpi_stop
