#pragma once
// Piecewise-linear lookup in a flat table of (x, y) pairs.
#include <cstddef>
#include <vector>

#include "held_call.hpp"

namespace vdx {

// TABLE holds N values x1, y1, x2, y2, ...; only the first min(N, size)
// values are used, so a table shorter than N is never read past its end.
// X at or below x1 gives y1; otherwise the first pair whose x is >= X is
// interpolated from its predecessor; an x smaller than its predecessor ends
// the walk with the predecessor's y; beyond the last pair its y.
double AFGEN(const double* TABLE, std::size_t size, int N, double X);

// AFGEN for a run of lookups in one table whose arguments mostly go on
// from where the call before stopped (the depths down a column): each walk
// starts at the pair the previous one stopped at, stepped back over the
// pairs at or above the new argument, and gives AFGEN's value for every X.
// One object per table; a table of other contents takes a new object.
class AfgenRising {
public:
    double operator()(const double* TABLE, std::size_t size, int N, double X);

private:
    std::size_t from_ = 2;
};

// AFGEN(bottom) - AFGEN(top) of one table for the spans (rows) of columns,
// such as the layers of a root zone: the tops and the bottoms of each row
// take rising lookups of their own, kept from column to column, so a
// column whose rows repeat those of the column before (the same layers,
// the same rooting depth) finds each value where the last one was found,
// and a row whose top and bottom are those of the same row of the last
// column (the same bits) takes that row's values without a lookup.
// Within a column a top at the very depth (the same bits) of the bottom of
// the row before takes that bottom's value. `column` starts a column. One
// object per table: a table of other contents takes a new object.
class AfgenSpans {
public:
    // Row `row` (from 0) of the current column.
    double operator()(const double* TABLE, std::size_t size, int N, std::size_t row, double top, double bottom) {
        if (row < rows_.size()) {
            const Row& r = rows_[row];
            if (r.met && same_bits(top, r.top) && same_bits(bottom, r.bottom)) {
                held_ = true;
                held_bottom_ = bottom;
                held_value_ = r.bottom_value;
                return r.span;
            }
        }
        return look_up(TABLE, size, N, row, top, bottom);
    }
    void column() { held_ = false; }

private:
    double look_up(const double* TABLE, std::size_t size, int N, std::size_t row, double top, double bottom);

    struct Row {
        AfgenRising tops, bottoms;
        // The last span of the row and its values.
        bool met = false;
        double top = 0.0, bottom = 0.0, bottom_value = 0.0, span = 0.0;
    };
    std::vector<Row> rows_;
    bool held_ = false;
    double held_bottom_ = 0.0, held_value_ = 0.0;
};

}  // namespace vdx
