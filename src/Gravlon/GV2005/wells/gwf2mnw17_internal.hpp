#pragma once
// What the sources of the older multi-node wells share among themselves.
#include <string>

#include "grid_store.hpp"
#include "gwf2mnw17.hpp"

namespace gwf2mnw17 {

// The per-grid records of the package data.
grid_store::GridStore<GWFMNW1MODULE::GWFMNW1MODULE_DATA>& records();

// The markers 1.0E31 and -1.0E31 of the node table are told by comparing
// with 1.0E30 as a single-precision constant.
inline constexpr double kMark = static_cast<double>(1.0e30f);
bool marked_low(double x);
bool marked_high(double x);

// The unit the package input is read from now: the REDIRECT file while one
// is open, else IN.
int reading_unit(int in);

std::string upper(std::string s);
std::string pad(std::string s, std::size_t n);
std::string trimmed(const std::string& s);

// Stops the run for input that cannot be used, naming the reason and the
// file and line read last (listing and console).
[[noreturn]] void refuse(const std::string& reason);

// IFRL of a number read from the file; one that no int holds (1e30, NaN)
// stops the run here, naming the file and line, instead of reaching the
// conversion.
int read_int(double x, const std::string& what);

// The next meaningful line of the package input; the end of the input
// stops the run naming WHAT was still to come.
std::string read_line(int in, const std::string& what);

// The part of a site file's name that the site identifier gives.
std::string site_file_name(const std::string& id);

// Column, row and layer of a node's cell.
struct Cell {
    int j = 1, i = 1, k = 1;
};
Cell cell_of(int cellno);

// The cell-to-well conductance of node n from the cells of the layer-flow
// package that runs, in a cell that is active; THRESH is the radius below
// which the radius counts as 0 (conductance x 1000) and whose negative is
// the bound of a given conductance.
double node_conductance(const GWFMNW1MODULE::GWFMNW1MODULE_DATA& D, int n, const layer_cells::Cells& flow,
                        double thresh);

}  // namespace gwf2mnw17
