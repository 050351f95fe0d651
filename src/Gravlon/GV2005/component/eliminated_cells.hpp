#pragma once
// Cells the solver eliminates because no conductance links them to any
// neighbour: what the boundary packages put on such a cell leaves the model
// with it, so the listing names the packages that act on each of them.
#include <string>
#include <vector>

#include "gwf2bas7zor.hpp"

namespace eliminated_cells {

// The name-file keys of the packages whose current input acts on cell
// (layer k, row i, column j) of grid igrid, comma separated; ib is the cell's
// IBOUND before it was eliminated; the active rows answer through their
// eliminated-cell hooks, in rank order. Empty when none does.
std::string packages_at(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);

// One listing line for each eliminated cell that a package acts on; cells
// holds layer, row, column and the former IBOUND, four values a cell.
void report(const GLOBAL::GLOBAL_DATA& G, int igrid, const std::vector<int>& cells);

}  // namespace eliminated_cells
