#pragma once
// Piecewise-linear lookup in a flat table of (x, y) pairs.
#include <cstddef>

namespace vdx {

// TABLE holds N values x1, y1, x2, y2, ...; only the first min(N, size)
// values are used, so a table shorter than N is never read past its end.
// X at or below x1 gives y1; otherwise the first pair whose x is >= X is
// interpolated from its predecessor; an x smaller than its predecessor ends
// the walk with the predecessor's y; beyond the last pair its y.
double AFGEN(const double* TABLE, std::size_t size, int N, double X);

// AFGEN for a run of lookups in one table whose arguments mostly rise from
// call to call (the depths down a column): each walk starts at the pair the
// previous one stopped at when it may, and gives AFGEN's value for every X.
// One object per table and run; a new run takes a new object.
class AfgenRising {
public:
    double operator()(const double* TABLE, std::size_t size, int N, double X);

private:
    std::size_t from_ = 2;
    double last_ = 0.0;
};

// AFGEN(bottom) - AFGEN(top) of one table for spans that go down a column
// (the layers of a root zone): the tops and the bottoms each take a rising
// lookup, and a top at the very depth (the same bits) of the bottom before
// it takes that bottom's value. One object per table and run.
class AfgenSpans {
public:
    double operator()(const double* TABLE, std::size_t size, int N, double top, double bottom);

private:
    AfgenRising tops_, bottoms_;
    bool held_ = false;
    double held_bottom_ = 0.0, held_value_ = 0.0;
};

}  // namespace vdx
