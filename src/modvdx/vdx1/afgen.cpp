#include "afgen.hpp"

#include <algorithm>

namespace vdx {

namespace {

// The walk of AFGEN from pair index i (an even index >= 2) on; `ended` is
// where it stopped: the pair that gave the value, or n past the last.
// The walk reads each x once: a pair's x is the next one's x0. n >= 2.
double afgen_from(const double* TABLE, std::size_t n, std::size_t i, double X, std::size_t& ended) {
    const std::size_t last = n - 1;
    if (i < last) {
        double x0 = TABLE[i - 2];
        for (; i < last; i += 2) {
            const double x1 = TABLE[i];
            if (x1 < x0) break;
            if (X <= x1) {
                ended = i;
                const double y0 = TABLE[i - 1], y1 = TABLE[i + 1];
                return y0 + (X - x0) * (y1 - y0) / (x1 - x0);
            }
            x0 = x1;
        }
    }
    ended = i;
    return i < last ? TABLE[i - 1] : TABLE[last];
}

std::size_t pairs_used(std::size_t size, int N) {
    std::size_t n = std::min<std::size_t>(N > 0 ? static_cast<std::size_t>(N) : 0, size);
    return n - n % 2;
}

}  // namespace

double AFGEN(const double* TABLE, std::size_t size, int N, double X) {
    const std::size_t n = pairs_used(size, N);
    if (n < 2) return 0.0;
    if (X <= TABLE[0]) return TABLE[1];
    std::size_t ended = 0;
    return afgen_from(TABLE, n, 2, X, ended);
}

double AfgenRising::operator()(const double* TABLE, std::size_t size, int N, double X) {
    const std::size_t n = pairs_used(size, N);
    if (n < 2) return 0.0;
    if (X <= TABLE[0]) return TABLE[1];
    // Every pair before the one the last walk stopped at was passed by a
    // walk: their xs do not fall. Those below X (all before the first at
    // or above it, as they do not fall) the walk from the start passes as
    // well; it starts at the first that is not below X. An X that is not a
    // number steps back to the table's start.
    std::size_t start = std::min(from_, n);
    while (start > 2 && !(X > TABLE[start - 2])) start -= 2;
    return afgen_from(TABLE, n, start, X, from_);
}

double AfgenSpans::look_up(const double* TABLE, std::size_t size, int N, std::size_t row, double top,
                           double bottom) {
    // A row met for the first time starts where the row above it is: the
    // rows go down the column.
    while (rows_.size() <= row) rows_.push_back(rows_.empty() ? Row{} : rows_.back());
    Row& r = rows_[row];
    const double b = r.bottoms(TABLE, size, N, bottom);
    const double t = held_ && same_bits(top, held_bottom_) ? held_value_ : r.tops(TABLE, size, N, top);
    r.met = true;
    r.top = top;
    r.bottom = bottom;
    r.bottom_value = b;
    r.span = b - t;
    held_ = true;
    held_bottom_ = bottom;
    held_value_ = b;
    return r.span;
}

}  // namespace vdx
