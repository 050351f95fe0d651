#pragma once
// The boundary packages' groups in the transport link file. A package shows
// the link file its group of a step as a BoundaryGroup built from its own
// data (its link-output entry in the package table hands it to write_group):
// a list group of cell entries, or an areal group of a layer record and a
// plane of volume rates. Entries are in the aquifer's sign (positive into the
// cell); a list entry whose cell lies outside this process's part of the grid
// is left out, one on an inactive cell has flow 0.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "lmt7.hpp"
#include "vesk_array.hpp"

namespace lmt7 {

// One entry of a list group: its cell and flow, and in six-item entries an
// integer (a node's well, a recipient's drain) and a real 0.
struct ListEntry {
    int k, i, j;
    float q;
    int n = 0;
    bool six = false;
};

// Whether layer k, row i, column j lies in the grid (a partitioned run keeps
// the entries outside its box with row or column 0).
inline bool in_grid(const GLOBAL::GLOBAL_DATA& G, int k, int i, int j) {
    return k >= 1 && k <= G.NLAY && i >= 1 && i <= G.NUMROW && j >= 1 && j <= G.NUMCOL;
}

// A package's group of a step: a list group (its entries) or an areal group
// (the layer record and the first-layer plane, NUMCOL by NUMROW).
struct BoundaryGroup {
    const char* label = "";
    bool areal = false;
    std::vector<ListEntry> entries;
    std::vector<int> layers;
    std::vector<double> plane;
};

inline BoundaryGroup list_group(const char* label, std::vector<ListEntry> e) {
    BoundaryGroup g;
    g.label = label;
    g.entries = std::move(e);
    return g;
}

// Writes the group: a list group as its header with the count of the
// entries, then the entries; an areal group as its header, the layer record
// and the plane.
void write_group(const Link& link, const BoundaryGroup& group);

// Entries of a list package whose first three values are layer, row and
// column; RATE gives the flow of an active cell from its entry and head.
template <class Rate>
std::vector<ListEntry> list_entries(const vesk::Array<float, 2>& list, int n, Rate rate) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    std::vector<ListEntry> e;
    e.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int l = 1; l <= n; ++l) {
        const int k = static_cast<int>(list(1, l)), i = static_cast<int>(list(2, l)), j = static_cast<int>(list(3, l));
        if (!in_grid(G, k, i, j)) continue;
        const float q = G.IBOUND(j, i, k) > 0 ? rate(l, G.HNEW(j, i, k)) : 0.0f;
        e.push_back({k, i, j, q});
    }
    return e;
}

// An areal group: the layer record (all 1 with option 1, else the layer
// array) and the first-layer plane of volume rates; LAYER gives the layer a
// column's rate goes to, VALUE the rate of an active cell from its head.
template <class Layer, class Value>
BoundaryGroup areal_group(const char* label, int option, const vesk::Array<int, 2>& layers, Layer layer, Value value) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL, nr = G.NUMROW;
    BoundaryGroup g;
    g.label = label;
    g.areal = true;
    g.layers.assign(static_cast<std::size_t>(nc) * nr, 1);
    g.plane.assign(static_cast<std::size_t>(nc) * nr, 0.0);
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            const std::size_t c = static_cast<std::size_t>((i - 1) * nc + j - 1);
            if (option != 1) g.layers[c] = layers(j, i);
            const int l = layer(j, i);
            if (l < 1 || l > G.NLAY) continue;
            if (G.IBOUND(j, i, l) > 0) g.plane[c] = value(j, i, G.HNEW(j, i, l));
        }
    return g;
}

// The linear evapotranspiration rule (surface s, maximum rate r, extinction
// depth x, head h), kept in double precision.
double linear_et(float s, float r, float x, double h);

}  // namespace lmt7
