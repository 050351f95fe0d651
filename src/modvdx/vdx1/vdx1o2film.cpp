#include <algorithm>
#include <cmath>

#include "unsatb.hpp"
#include "vdx1o2num.hpp"
#include "vdx1sptab.hpp"

namespace vdx {

void WATERFILMTHICKNESS(double& FILMTH, double SUCTION, double SURFTENS, double DTHDP, int ITAB) {
    const UNSATB_T& u = unsatb();
    check_sptab_node(ITAB);
    const int nrow = u.NSPTAB;
    // A table of fewer than ten rows would be walked in steps of 0 rows;
    // walk it row by row instead.
    const int step = std::max(1, nrow / 10);
    auto mid = [&](int i) { return -50.0 * (u.SPTAB(1, ITAB, i) + u.SPTAB(1, ITAB, i - 1)); };
    constexpr double A0 = 1e-6;
    double a = A0, n = 0.0;
    int i = nrow, ntrap = 0;
    double b = std::min(mid(i), SUCTION);
    while (SUCTION > b) {
        if (i <= 2) break;
        double ss = 0.0;
        QROMBDTAB(a, b, ss, 0.01 * u.SPTAB(4, ITAB, i), SURFTENS, ntrap);
        n += ss;
        a = b;
        i -= step;
        if (i <= 2) i = 2;
        b = mid(i);
    }
    b = std::min(b, SUCTION);
    const double piece = static_cast<double>(0.1f);
    FILMTH = 1e-6;
    if (b > a + piece) {
        double ss = 0.0;
        QROMBDTAB(a, b, ss, DTHDP, SURFTENS, ntrap);
        n += ss;
    }
    // Also when the last piece is too short to integrate, the pores of the
    // intervals already counted still set the film: they are the wetter,
    // larger ones, and leaving them out would treat a moist soil as dry.
    if (n > 0.0 && (b > a + piece || a != A0))
        FILMTH = 2.0 * (std::sqrt(1.0 / (3.141592653589793 * n)) - 2.0 * SURFTENS / SUCTION);
    FILMTH = std::max(FILMTH, 1e-6);
}

}  // namespace vdx
