#pragma once
// The stress profile of the compaction packages (SWT and SCR): layer-centre
// elevations, geostatic stress at the bottom of every layer and effective
// stress there, from a head distribution. Stresses are heights of water; the
// geostatic stress array holds layer 0 (the load on the top of layer 1) as
// input. Both packages refuse quasi-3D confining beds, so surface k of ZBOT
// is the bottom of layer k. A column's stresses depend on that column only,
// so a partitioned run computes them in its box without exchange.
#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>

#include "gwf2bas7zor.hpp"
#include "vesk_array.hpp"
#include "vuv7mpi_partition.hpp"

namespace interbed_stress {

// The package's wording of the stop on a negative effective stress: the text
// before the row, column and layer, and the line after them.
struct Wording {
    const char* text;
    const char* abort;
};

// Elevation of every cell's centre, of its saturated part where the water
// table lies inside the layer.
void centres(const GLOBAL::GLOBAL_DATA& G, vesk::Array<float, 3>& zctr);

// Geostatic stress at the bottom of layers 1..NLAY from layer 0 down: moist
// weight above the head, saturated below; an inactive layer weighs moist.
void geostatic(const GLOBAL::GLOBAL_DATA& G, vesk::Array<float, 3>& gstrs, const vesk::Array<float, 2>& sgmoist,
               const vesk::Array<float, 2>& sgsat);

// Effective stress at the bottom of every layer (0 in inactive cells). The
// first negative value (layer, row, column order) stops the run with status
// 99 after the package's two lines, naming the cell in the whole grid.
void effective(const GLOBAL::GLOBAL_DATA& G, const vesk::Array<float, 3>& gstrs, vesk::Array<float, 3>& estrs,
               const Wording& w, const vuv7mpi::Partition& part);

// All three, in their order, for the heads in HNEW.
inline void profile(const GLOBAL::GLOBAL_DATA& G, vesk::Array<float, 3>& zctr, vesk::Array<float, 3>& gstrs,
                    vesk::Array<float, 3>& estrs, const vesk::Array<float, 2>& sgmoist,
                    const vesk::Array<float, 2>& sgsat, const Wording& w, const vuv7mpi::Partition& part) {
    centres(G, zctr);
    geostatic(G, gstrs, sgmoist, sgsat);
    effective(G, gstrs, estrs, w, part);
}

// Effective stress at the centre elevation: the stress at the bottom less
// the buoyant weight of the sediment between bottom and centre.
inline float centre_stress(float estrs, float zctr, float bot, float sgsat) {
    return estrs - (zctr - bot) * (sgsat - 1.0f);
}

// Saturated fraction of a layer, limited to 0..1: a head below the bottom
// holds no saturated interbeds (an unlimited fraction would give negative
// storage there).
inline float saturated_fraction(float top, float bot, float h) {
    const float f = (std::min(top, h) - bot) / (top - bot);
    return std::clamp(f, 0.0f, 1.0f);
}

// The stress state a compaction package keeps per layer.
struct StressState {
    vesk::Array<float, 3>& zctr;
    vesk::Array<float, 3>& gstrs;   // layers 0..NLAY
    vesk::Array<float, 3>& estrs;
    vesk::Array<float, 3>& prev;    // effective stress at the start of the step
    vesk::Array<float, 3>& pcs;     // preconsolidation stress
    vesk::Array<float, 3>& pcs0;    // references of the change output
    vesk::Array<float, 3>& gs0;
    vesk::Array<float, 3>& es0;
    vesk::Array<float, 3>& offsets;  // read when offsets_read
    bool offsets_read;
    vesk::Array<float, 2>& sgmoist;
    vesk::Array<float, 2>& sgsat;
};

// Sizes the stress state of an nc x nr grid of nlay layers: the geostatic
// stresses with their layer 0, the offsets only when they are read (one
// cell otherwise), the specific gravities per column.
void allocate_state(StressState& s, int nc, int nr, int nlay);

// The initial state from the heads in HNEW: the profile; the
// preconsolidation stress of every variable-head cell (offset plus
// effective stress, or the read value raised to the effective stress; 0
// elsewhere with offsets); the start-of-step stress; the references.
void initial_state(const GLOBAL::GLOBAL_DATA& G, StressState& s, const Wording& w, const vuv7mpi::Partition& part);

// End of a time step: the profile of the final heads, the preconsolidation
// stress raised to the effective stress and the start of the next step, in
// variable-head cells.
void end_of_step(const GLOBAL::GLOBAL_DATA& G, StressState& s, const Wording& w, const vuv7mpi::Partition& part);

// Refuses a grid the compaction packages cannot work on: a steady stress
// period after the first (two listing lines, steady1 and steady2) or
// quasi-3D confining beds (lines beds1 and beds2); each text is written as
// given, the package's own wording.
void check_grid(const GLOBAL::GLOBAL_DATA& G, const char* steady1, const char* steady2, const char* beds1,
                const char* beds2);

// Input lines: the next non-comment line of unit in (200 characters).
std::string next_line(int in, int iout);
// The next input line (next_line) with its leading integer words read into
// vars, in their order.
void read_ints(int in, int iout, std::initializer_list<int*> vars);
// n integers read free-format from one line (a read error naming the file
// when they are not there), echoed 25 to a line in 4 columns.
void read_layers(int in, int iout, int n, vesk::Array<int, 1>& out);
// Refuses a variable-head cell of a system's layer whose top is not above
// its bottom; lines: the first, the second with row, column and layer, the
// third (each written as given).
void check_thickness(const GLOBAL::GLOBAL_DATA& G, const vesk::Array<int, 1>& syslay, int nsys,
                     const char* first, const char* second, const char* third, const vuv7mpi::Partition& part);

// The read phase's steps the two packages share, each text in the package's
// own wording (interbed_read.cpp).
//
// Refuses a system assigned to a layer outside 1..NLAY: an empty line, then
// the lines first and second.
void check_layers(const vesk::Array<int, 1>& syslay, int nsys, int nlay, int iout, const char* first,
                  const char* second);
// The geostatic stress on top of layer 1 (layer 0 of gstrs) and the moist
// and saturated specific gravities, under their three labels.
void read_gravities(vesk::Array<float, 3>& gstrs, vesk::Array<float, 2>& sgmoist, vesk::Array<float, 2>& sgsat,
                    const char* const (&labels)[3], int in, int iout);
// Refuses a negative void ratio of system n (in layer k): the text, then the
// system number, the second text and the cell in the whole grid.
void check_void_ratio(const vesk::Array<float, 3>& voids, int n, int k, int iout, const char* text,
                      const char* at, const vuv7mpi::Partition& part);
// Preconsolidation stress of every layer, or the offsets added to the
// initial effective stress when offsets_read.
void read_preconsolidation(vesk::Array<float, 3>& pcs, vesk::Array<float, 3>& offsets, bool offsets_read,
                           const char* label, int in, int iout);
// The output control of the package: its formats and units, then nrec flag
// records over the steps of the run (flags sized to them).
void read_output_control(int in, int iout, int nrec, std::span<const char* const> texts, vesk::Array<int, 1>& fmt,
                         vesk::Array<int, 1>& units, const vesk::Array<int, 1>& offsets, vesk::Array<int, 2>& flags);

// One calculated layer array to print: its flag, format and 16-character
// label.
struct CalculatedArray {
    int flag;
    int fmt;
    const vesk::Array<float, 3>* values;
    const char* label;
};
// Prints every layer of each array whose flag is above 0, each after an
// empty line and the heading, as step 1 of period 1.
void print_calculated(const GLOBAL::GLOBAL_DATA& G, const std::string& heading, std::span<const CalculatedArray> arrays);

}  // namespace interbed_stress
