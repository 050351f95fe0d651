#pragma once
// The hydrograph view of a stream package's reaches, one code for both
// packages. Each keeps its reaches in two tables: a location table whose
// column of a reach holds its layer, row, column, segment and reach numbers
// (rows 1 to 5), and a table of real values with the reach's stage, flow
// out, flow in and leakage in rows of its own. A package names its tables in
// a small struct of static functions (selecting its current record is the
// package's business, before it builds the view):
//     static const vesk::Array<int, 2>& loc();  // the location table
//     static int count();                       // reaches of the current list
//     static float real(int row, int reach);    // the table of real values
//     static constexpr int kRow[4];             // its row of each What
#include "hydrograph_points.hpp"

namespace stream_hyd {

template <class Tables>
int reach_of(int seg, int rch) {
    const auto& loc = Tables::loc();
    for (int i = 1; i <= Tables::count(); ++i) {
        if (loc(4, i) == seg && loc(5, i) == rch) return i;
    }
    return 0;
}

template <class Tables>
void cell(int i, int& col, int& row, int& lay) {
    const auto& loc = Tables::loc();
    col = loc(3, i);
    row = loc(2, i);
    lay = loc(1, i);
}

template <class Tables>
float value(int i, hydrograph::StreamReaches::What what) {
    return Tables::real(Tables::kRow[what], i);
}

template <class Tables>
hydrograph::StreamReaches view(const char* word, int count, bool relists) {
    return {.word = word,
            .count = count,
            .reach_of = reach_of<Tables>,
            .cell = cell<Tables>,
            .value = value<Tables>,
            .relists = relists};
}

}  // namespace stream_hyd
