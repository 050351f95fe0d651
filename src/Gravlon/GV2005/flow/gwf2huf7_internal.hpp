#pragma once
// Helpers shared by the HUF2 sources (not a public interface).
#include "gwf2bas7zor.hpp"
#include "gwf2huf7.hpp"

namespace gwf2huf7::detail {

// Gives grid KGRID a new, empty record and makes it current.
GWFHUFMODULE::GWFHUFMODULE_DATA& fresh_grid(int KGRID);
// The grid's record without making it current (the current record when the
// grid has none saved), for the views of the cells, whose conductivity
// works in the record's per-unit work arrays.
GWFHUFMODULE::GWFHUFMODULE_DATA& grid_record(int KGRID);

// The effective vertical hydraulic conductivity of the whole cell (J,I,KK)
// from all units: the full layer thickness over the summed resistance of
// the unit pieces inside the layer.
// Unlike HUFVK, which holds the resistance between the centres of the cell
// and the cell below, this is the cell's own conductivity. 0 for an
// inactive cell, and for a cell whose units give no finite resistance.
float cell_vertical_k(const GLOBAL::GLOBAL_DATA& G, GWFHUFMODULE::GWFHUFMODULE_DATA& D, int J, int I, int KK);

// Stops the run when the parameter just read (slot IP) has a cluster that
// names no hydrogeologic unit or no layer of the model; the callers check
// the parameter's type first.
void stop_on_bad_cluster(int IOUT, int IP);

// Top and bottom of layer k at column (j,i).
inline float layer_top(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k) - 1); }
inline float layer_bot(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k)); }

// The top of layer k, lowered to the head of a convertible layer whose head
// lies below it (compared in double precision) when limit is set.
inline float head_limited_top(const GLOBAL::GLOBAL_DATA& G, const GWFHUFMODULE::GWFHUFMODULE_DATA& D, int j, int i,
                              int k, bool limit) {
    const float t = layer_top(G, j, i, k);
    if (limit && D.LTHUF(k) != 0 && static_cast<double>(t) > G.HNEW(j, i, k)) return static_cast<float>(G.HNEW(j, i, k));
    return t;
}

// The layers a unit occupies at column (j,i): iusrch on
// entry asks for the head limit of convertible layers; on return 0 found,
// 1 not found. zutop and zubot are clipped to the active (saturated) part.
void unit_layers(const GLOBAL::GLOBAL_DATA& G, const GWFHUFMODULE::GWFHUFMODULE_DATA& D, int i, int j, float& zutop,
                 float& zubot, int& kutop, int& kubot, int& iusrch);

// Adds unit u's transmissivity (depth-decayed) to HUFHK and, times its
// horizontal anisotropy, to HUFKCOL for the layers kutop..kubot that the
// head-limited search found; UNTHK, UNTHANI and UNTKDEP hold
// the column's unit values.
void add_unit_transmissivity(GLOBAL::GLOBAL_DATA& G, GWFHUFMODULE::GWFHUFMODULE_DATA& D, int i, int j, float zutop,
                             float zubot, int kutop, int kubot, int u);

// The layers of the LVDA transmissivities and the coefficients (in
// gwf2huf7_vda.cpp), called by the substitution.
void lvda_transmissivities(GLOBAL::GLOBAL_DATA& G, GWFHUFMODULE::GWFHUFMODULE_DATA& D);
void lvda_coefficients(GLOBAL::GLOBAL_DATA& G, GWFHUFMODULE::GWFHUFMODULE_DATA& D, const vuv7mpi::Partition& part);
// The nine-point correction of the formulate step.
void lvda_correction(GLOBAL::GLOBAL_DATA& G, const GWFHUFMODULE::GWFHUFMODULE_DATA& D);

}  // namespace gwf2huf7::detail
