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

// Transmissivities along rows (tx) and columns (ty) of the cell of column
// c, row r, layer l from the cells of the block-centred flow package (eps:
// the small threshold of the face conductances), the layer-property flow
// package or the hydrogeologic-unit flow package. Both well packages take
// their cells' properties from here.
void bcf_transmissivities(const layer_cells::Cells& F, int c, int r, int l, double eps, double& tx, double& ty);
void lpf_transmissivities(const layer_cells::Cells& F, int c, int r, int l, double& tx, double& ty);
void huf_transmissivities(const layer_cells::Cells& F, int c, int r, int l, double& tx, double& ty);

}  // namespace gwf2mnw27
