#pragma once
// Output control and array output shared by the compaction packages. Each
// package has a fixed list of output arrays, each with a print-format code
// and a save unit read from one line of its file, and a set of per-step
// flags read from output-control records that select time steps by ranges of
// stress periods and steps. The texts of the echo lines are the package's
// own and are handed in, so one reader serves every such package.
#include <span>
#include <string>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "vesk_array.hpp"

namespace interbed_output {

// Time steps of all stress periods before each period (first entry 0); the
// flags of step t of period k are column offsets(k) + t. An offset beyond
// every int is held at the end of the range (total_steps refuses such runs).
vesk::Array<int, 1> step_offsets(const GLOBAL::GLOBAL_DATA& G);

// Total number of time steps of the run, for tables of nflags values of
// 4 bytes for each step: a total that no int holds, or tables beyond the
// machine's memory, stop the run naming the package's file on unit in.
int total_steps(const GLOBAL::GLOBAL_DATA& G, int in, int iout, int nflags);

// Reads one line (comment lines skipped and echoed) of print-format code and
// save unit for each output array, in that order pair by pair, into fmt and
// unit, and echoes a blank line and one line per value: the text of texts
// (2 per array: the format's, then the unit's) and the value in 4 columns.
void read_formats(int in, int iout, std::span<const char* const> texts, vesk::Array<int, 1>& fmt,
                  vesk::Array<int, 1>& unit);

// Reads nrec output-control records (first and last stress period, first
// and last time step, then one flag per row of flags) and sets the flags of
// the selected steps: a flag above 0 sets the row, 0 clears it, below 0
// leaves it. Periods are limited to 1..NPER and steps to each period's
// count; the records are not echoed.
void read_flag_records(int in, int iout, int nrec, const GLOBAL::GLOBAL_DATA& G, const vesk::Array<int, 1>& offsets,
                       vesk::Array<int, 2>& flags);

// Prints a layer array: a negative code in strip form with its magnitude,
// others wrapped.
void print_array(std::span<const double> a, const std::string& label, int kstp, int kper, int layer, int fmt,
                 const GLOBAL::GLOBAL_DATA& G);

// Saves a layer array on unit (nothing for a unit below 1) with the step's
// period time and total time.
void save_array(std::span<const double> a, const std::string& label, int kstp, int kper, int layer, int unit,
                const GLOBAL::GLOBAL_DATA& G);
// Saves the array of a system of interbeds in layer: the record carries the
// system number; a raster unit names the raster by the system and places it
// in the layer.
void save_system_array(std::span<const double> a, const std::string& label, int kstp, int kper, int system,
                       int layer, int unit, const GLOBAL::GLOBAL_DATA& G);

// A single-precision layer (ncol x nrow values from first) widened to double
// for the printers and the saver.
std::span<const double> widened(std::span<const float> values, std::size_t first, std::size_t n);

// The 13 output arrays of the compaction packages (SWT, SCR): subsidence,
// compaction by layer and by system, vertical displacement, the
// preconsolidation, geostatic and effective stresses and their changes,
// void ratio, thickness and centre elevation. The texts of the header lines
// are the package's own.
struct CompactionTexts {
    const char* subsidence;     // the line before a printed subsidence
    const char* system_before;  // the line before a printed system's array: this, the system (I4), then
    const char* system_after;
};
struct CompactionArrays {
    const vesk::Array<int, 1>& fmt;     // (13) print-format codes
    const vesk::Array<int, 1>& unit;    // (13) save units
    const vesk::Array<int, 2>& flags;   // (26, steps): row 2i-1 prints, 2i saves array i
    int column;                         // the step's column of flags
    int nsys;
    const vesk::Array<int, 1>& syslay;  // (nsys) layer of each system
    const vesk::Array<float, 3>& compaction;  // per system
    const vesk::Array<float, 3>& voidr;       // per system
    const vesk::Array<float, 3>& thickness;   // per system
    const vesk::Array<float, 3>& pcs;         // per layer, and its reference
    const vesk::Array<float, 3>& pcs0;
    const vesk::Array<float, 3>& gs;          // layers 0..NLAY, and its reference
    const vesk::Array<float, 3>& gs0;
    const vesk::Array<float, 3>& es;          // per layer, and its reference
    const vesk::Array<float, 3>& es0;
    const vesk::Array<float, 3>& zc;          // per layer
    // The references are set (they are not during a steady first period,
    // whose changes are written as 0).
    bool references = true;
};

// Prints and saves the arrays that the step's flags ask for, in the fixed
// order: subsidence, system compaction, layer compaction (prints, then
// saves), vertical displacement (likewise), then arrays 5 to 13, print and
// save alternating by layer or system. Per-system arrays print under the
// system's layer and save with the system number as layer.
void write_compaction_arrays(const CompactionArrays& a, const CompactionTexts& t, int kstp, int kper,
                             GLOBAL::GLOBAL_DATA& G);

}  // namespace interbed_output
