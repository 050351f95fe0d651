#include "afgen.hpp"

#include <algorithm>

namespace vdx {

double AFGEN(const double* TABLE, std::size_t size, int N, double X) {
    std::size_t n = std::min<std::size_t>(N > 0 ? static_cast<std::size_t>(N) : 0, size);
    n -= n % 2;
    if (n < 2) return 0.0;
    if (X <= TABLE[0]) return TABLE[1];
    for (std::size_t i = 2; i + 1 < n; i += 2) {
        double x0 = TABLE[i - 2], y0 = TABLE[i - 1], x1 = TABLE[i], y1 = TABLE[i + 1];
        if (x1 < x0) return y0;
        if (X <= x1) return y0 + (X - x0) * (y1 - y0) / (x1 - x0);
    }
    return TABLE[n - 1];
}

}  // namespace vdx
