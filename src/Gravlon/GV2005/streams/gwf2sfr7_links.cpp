// Streamflow routing: what streams exchange with lakes and the unsaturated
// zone besides their leakage. A segment leaving a lake gets a table of the
// lake stages with the outflow they drive into the segment and its
// derivative, which the lake's Newton iteration interpolates; the overland
// runoff the unsaturated-zone package gathers per segment is spread over the
// segment's reaches.
#include <cmath>

#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;

// Flow of a rating table at depth x: a straight line through the origin
// below the first point, the log-log line of the bracketing points above
// it (through the two highest points beyond the table).
double lake_outlet_table_flow(const GWFSFRMODULE_DATA& D, int seg, int npt, double x) {
    const auto QT = [&](int i) { return static_cast<double>(D.QDWTAB(i, seg)); };
    const auto DT = [&](int i) { return static_cast<double>(D.QDWTAB(npt + i, seg)); };
    if (x <= DT(1)) return QT(1) / DT(1) * x;
    int i = npt;
    for (int k = 2; k <= npt; ++k) {
        if (DT(k) >= x) {
            i = k;
            break;
        }
    }
    const double lq0 = std::log10(QT(i - 1)), lq1 = std::log10(QT(i));
    const double ld0 = std::log10(DT(i - 1)), ld1 = std::log10(DT(i));
    return std::pow(10.0, lq0 + (lq1 - lq0) / (ld1 - ld0) * (std::log10(x) - ld0));
}

}  // namespace

void GWF2SFR7LAKOUTFLW() {
    auto& D = *GWFSFRMODULE::g;
    constexpr int kRows = 200;
    // The step between stages and the offset of the derivative's second
    // point; the offset is a single-precision constant.
    const double step = 10.0 / kRows;
    const double dd = static_cast<double>(0.01f);
    const double five_thirds = 5.0 / 3.0;
    for (int L = 1; L <= D.NSTRM; ++L) {
        const int seg = D.RCHINT(4, L);
        if (D.RCHINT(5, L) != 1 || D.SEGDIV(1, seg) >= 0) continue;
        const int icalc = D.SEGINT(1, seg);
        const double slope = D.RCHREAL(2, L);
        const float rough = D.SEGREAL(16, seg);
        const double e0 = D.SEGREAL(8, seg);
        const auto eight_point = [&](double x) {
            double p = 0.0, q = 0.0, w = 0.0;
            GWF2SFR7FLW(x, seg, rough, D.SEGREAL(17, seg), slope, p, q, w);
            return q;
        };
        double stage = e0;
        for (int i = 1; i <= kRows; ++i) {
            if (i > 1) stage += step;
            D.LKSTGTAB(i, seg) = stage;
            const double d = stage - e0;
            const double d2 = d + dd;
            switch (icalc) {
                case 1: {
                    const float f = D.CMANN / rough * D.SEGREAL(9, seg);
                    const auto q = [&](double x) { return f * std::pow(x, five_thirds) * std::sqrt(slope); };
                    D.LKQTAB(i, seg) = q(d);
                    D.LKDQTAB(i, seg) = five_thirds * q(d2) / d2;
                    break;
                }
                case 2: {
                    const double q = eight_point(d);
                    D.LKQTAB(i, seg) = q;
                    D.LKDQTAB(i, seg) = (q - eight_point(d2)) / -dd;
                    break;
                }
                case 3: {
                    const double c = D.SEGREAL(9, seg), e = D.SEGREAL(10, seg);
                    D.LKQTAB(i, seg) = std::pow(d / c, 1.0 / e);
                    D.LKDQTAB(i, seg) = 1.0 / (c * e) * std::pow(d2 / c, 1.0 / e - 1.0);
                    break;
                }
                case 4: {
                    const int npt = D.SEGINT(2, seg);
                    const double q = lake_outlet_table_flow(D, seg, npt, d);
                    D.LKQTAB(i, seg) = q;
                    D.LKDQTAB(i, seg) = (q - lake_outlet_table_flow(D, seg, npt, d2)) / -dd;
                    break;
                }
                default:
                    break;
            }
        }
    }
}

void SGWF2SFR7UZRO(int IGRID, const water_link::WaterLink& W) {
    SGWF2SFR7PNT(IGRID);
    auto& D = *GWFSFRMODULE::g;
    for (int s = 1; s <= D.NSS; ++s) D.SEGREAL(26, s) = W.to_segment(s);
    for (int j = 1; j <= D.NSTRM; ++j) {
        const int s = D.RCHINT(4, j);
        const float len = D.SEGREAL(1, s);
        D.RCHREAL(24, j) = len > 0.0f ? D.RCHREAL(1, j) / len * D.SEGREAL(26, s) : 0.0f;
    }
}
