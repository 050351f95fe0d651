#pragma once
// The forms of the boundary packages' groups in the transport link file. Each
// package writes its own group (its link-output entry in the package table),
// from its own data, through these: a list group of cell entries, or an areal
// group of a layer record and a plane of volume rates. Entries are in the
// aquifer's sign (positive into the cell); a list entry whose cell lies
// outside this process's part of the grid is not written, one on an inactive
// cell is written with flow 0.
#include <cstddef>
#include <span>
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

// A list group: the header with the count of the entries written, then the
// entries.
void write_list(const Link& link, const char* label, const std::vector<ListEntry>& e);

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
void write_areal(const Link& link, const char* label, int option, const vesk::Array<int, 2>& layers, Layer layer,
                 Value value) {
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL, nr = G.NUMROW;
    group_header(link, G, label);
    auto buf = GLOBAL::take_cell_terms(G, label);
    vesk::Array<double, 3>& B = *buf;
    B.fill(0.0);
    std::vector<int> lay(static_cast<std::size_t>(nc) * nr, 1);
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            if (option != 1) lay[static_cast<std::size_t>((i - 1) * nc + j - 1)] = layers(j, i);
            const int l = layer(j, i);
            if (l < 1 || l > G.NLAY) continue;
            if (G.IBOUND(j, i, l) > 0) B(j, i, 1) = value(j, i, G.HNEW(j, i, l));
        }
    int_record(link, lay);
    real_record(link, std::span<const double>(B.data(), static_cast<std::size_t>(nc) * nr));
}

// The linear evapotranspiration rule (surface s, maximum rate r, extinction
// depth x, head h), kept in double precision.
double linear_et(float s, float r, float x, double h);

}  // namespace lmt7
