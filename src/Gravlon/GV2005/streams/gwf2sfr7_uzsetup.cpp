// Streamflow routing: the unsaturated zone beneath a reach at the start of
// a period, its columns' widths under an eight-point channel and the
// profile each column starts from.
#include <algorithm>
#include <cmath>
#include <string>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "listing_out.hpp"
#include "vesk_utl_msg.hpp"

using GWFSFRMODULE::GWFSFRMODULE_DATA;

namespace sfr_detail {

// Floods the bed to NUZCOL equally spaced levels, sums the bed length under water at each, and
// gives column k the length that level k adds to the one before. Wetted lengths of 12, 15 and 19
// give widths of 12, 3 and 4, so the widths add up to the last wetted length.
void CHANNELAREA(GWFSFRMODULE_DATA& D, int seg, int L) {
    float zmax = D.XSECT(9, seg), zmin = D.XSECT(9, seg);
    for (int k = 10; k <= 16; ++k) {
        zmax = std::max(zmax, D.XSECT(k, seg));
        zmin = std::min(zmin, D.XSECT(k, seg));
    }
    const float dz = (zmax - zmin) / static_cast<float>(D.NUZCOL);
    float prev = 0.0f;
    for (int k = 1; k <= D.NUZCOL; ++k) {
        const double d = static_cast<float>(static_cast<float>(k) * dz);
        float p = 0.0f;
        for (int j = 2; j <= 8; ++j) {
            const double xa = D.XSECT(j - 1, seg), za = D.XSECT(8 + j - 1, seg);
            const double xb = D.XSECT(j, seg), zb = D.XSECT(8 + j, seg);
            if (!(d > za || d > zb)) continue;
            const bool flat = std::fabs(zb - za) < 1.0e-30;
            double m = 0.0;
            if (flat && std::fabs(xb - xa) < 1.0e-30) {
                VESK_UTL::VESK_UTL_PRINTTEXT(
                    fio::list_record({std::string("two cross-section points are identical,"),
                                      std::string(" check input. Segment number"), seg}),
                    1);
            } else if (flat) {
                m = 1.0e-5;
            } else if (std::fabs(xb - xa) < 1.0e-30) {
                // A vertical side has no finite slope. The value 10 keeps the division below
                // defined, at the cost of moving the crossing point sideways by up to a tenth of
                // the side's height.
                m = 10.0;
            } else {
                m = (zb - za) / (xb - xa);
            }
            if (flat) {
                p += static_cast<float>(std::fabs(xb - xa));
                continue;
            }
            const double zlo = std::min(za, zb), zhi = std::max(za, zb);
            if (d > zhi) {
                p += static_cast<float>(std::sqrt((xb - xa) * (xb - xa) + (zhi - zlo) * (zhi - zlo)));
            } else {
                // Where the water surface cuts the side, the wet part runs from that point to the
                // lower end. From (0, 4) to (2, 0) the slope is -2, so d = 1 gives xc = 1.5 and a
                // wet length of sqrt(0.25 + 1), about 1.12.
                const double xc = (d - (za - m * xa)) / m;
                const double xl = za > zb ? xb : xa;
                p += static_cast<float>(std::sqrt((xc - xl) * (xc - xl) + (d - zlo) * (d - zlo)));
            }
        }
        D.UZCWIDTH(k, L) = static_cast<double>(k == 1 ? p : p - prev);
        prev = p;
    }
}

// Finds the water table under reach i and gives the columns a one-wave starting profile. Mode 2
// derives the water content from UZCINFIL, which must be set beforehand. Other modes start from
// WCINIT, or from residual content when steady. With icalc 2, UZCWIDTH must be filled first too,
// since storage is computed from it.
void sfr_unsat_setup(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int i, int mode, bool steady) {
    const int icalc = D.SEGINT(1, D.RCHINT(4, i));
    const int k0 = D.RCHINT(1, i), r = D.RCHINT(2, i), c0 = D.RCHINT(3, i);
    const double B = D.RCHREAL(4, i);
    const double L = D.RCHREAL(1, i);
    const double thr = D.WCRES(i), ths = D.WCSAT(i), thi = D.WCINIT(i), eps = D.BCEPS(i);
    const double K = D.UZKVERT(i);
    if (icalc == 1 || icalc == 2) {
        // The relations below divide by these.
        if (!(K > 0.0) || !(eps > 0.0)) {
            listing_out::line(G.IOUT, "");
            listing_out::line(G.IOUT, fmt("(1X,'STREAM REACH',I6,': VERTICAL HYDRAULIC CONDUCTIVITY',1P,E12.4,' AND BROOKS-COREY "
                            "EPSILON',E12.4,' OF THE UNSATURATED ZONE MUST BE GREATER THAN ZERO')",
                            {i, static_cast<float>(K), static_cast<float>(eps)}));
            stop_blank();
        }
    }
    int ks = k0;
    int tested = k0;
    if (G.IBOUND(c0, r, k0) > 0) {
        // NLAY + 1 means that no layer has its head above its bottom; the water table is then put
        // at the bottom of the lowest layer and the activity test stays on layer k0.
        ks = G.NLAY + 1;
        for (int k = k0; k <= G.NLAY; ++k) {
            if (G.ZBOT(c0, r, k) < G.HNEW(c0, r, k)) {
                ks = k;
                break;
            }
        }
        if (ks <= G.NLAY) tested = ks;
    }
    const double wt = ks == G.NLAY + 1 ? static_cast<double>(G.ZBOT(c0, r, G.NLAY)) : G.HNEW(c0, r, ks);
    // The search does not look at IBOUND below k0, so the layer it found is tested here.
    if (G.IBOUND(c0, r, tested) < 1) {
        D.WVDEPTH0(1, i) = 0.0;
        D.WVFLUX0(1, i) = 0.0;
        D.WVSPEED0(1, i) = 0.0;
        D.WVTHETA0(1, i) = thr;
        D.UZCSTOR(1, i) = 0.0;
        D.UZCOLDQ(1, i) = 0.0;
        return;
    }
    const auto column = [&](int c, int s, double width, bool floor2) {
        D.WVDEPTH0(s, i) = B - wt;
        D.WVSPEED0(s, i) = 0.0;
        D.NUZCWAVE(c, i) = 1;
        if (mode == 2) {
            const double q = D.UZCINFIL(c, i);
            if (q <= 0.0) {
                D.WVFLUX0(s, i) = 0.0;
                D.WVTHETA0(s, i) = thr;
                D.UZCSTOR(c, i) = 0.0;
            } else {
                D.WVFLUX0(s, i) = q;
                // Inverts flux = K * se^eps. With eps = 4 and q = K / 16, se is 0.5, so contents
                // of 0.05 residual and 0.35 saturated give 0.20.
                const double th = std::pow(q / K, 1.0 / eps) * (ths - thr) + thr;
                D.WVTHETA0(s, i) = th;
                double d = static_cast<float>(th - thr);
                if (floor2 && d < 1.0e-15) d = 0.0;
                D.UZCSTOR(c, i) = d * D.WVDEPTH0(s, i) * D.UZCWIDTH(c, i) * L;
            }
        } else if (!steady) {
            D.WVTHETA0(s, i) = thi;
            double d = static_cast<float>(thi - thr);
            if (d < 1.0e-15) d = 0.0;
            D.UZCSTOR(c, i) = d * D.WVDEPTH0(s, i) * width * L;
            const float f = static_cast<float>(ths - thr);
            // Guards the division by f, and leaves a column at residual content without flux.
            if (f < 1.0e-15f || d < 1.0e-15) {
                D.WVFLUX0(s, i) = 0.0;
            } else {
                D.WVFLUX0(s, i) = K * std::pow(static_cast<double>(static_cast<float>(d) / f), eps);
            }
        } else {
            D.WVTHETA0(s, i) = thr;
            D.UZCSTOR(c, i) = 0.0;
            D.WVFLUX0(s, i) = 0.0;
        }
    };
    if (icalc == 2) {
        // This must precede the column loop, which writes the first slot of each column; run
        // afterwards, it would erase the starting contents.
        for (int s = 1; s <= D.NUZWAVE; ++s) D.WVTHETA0(s, i) = thr;
        for (int c = 1; c <= D.NUZCOL; ++c) {
            const int s = first_slot(D, c);
            if (wt >= B) {
                D.WVDEPTH0(s, i) = 0.0;
                D.WVFLUX0(s, i) = 0.0;
                D.WVSPEED0(s, i) = 0.0;
            } else {
                column(c, s, D.UZCWIDTH(c, i), false);
            }
        }
        // UZMASSBAL compares UZCINFIL with UZCOLDQ to detect a changed rate, so the old rate
        // starts as the flux the profile already carries.
        for (int c = 1; c <= D.NUZCOL; ++c) D.UZCOLDQ(c, i) = D.WVFLUX0(first_slot(D, c), i);
    } else if (icalc == 1) {
        D.UZCWIDTH(1, i) = D.RCHREAL(5, i);
        if (wt >= B) {
            D.WVTHETA0(1, i) = thr;
            D.WVDEPTH0(1, i) = 0.0;
            D.WVFLUX0(1, i) = 0.0;
            D.WVSPEED0(1, i) = 0.0;
            D.UZCSTOR(1, i) = 0.0;
        } else {
            column(1, 1, D.RCHREAL(5, i), true);
        }
        // Slot 1 holds the profile set above, so clearing starts at slot 2.
        for (int s = 2; s <= D.NUZWAVE; ++s) D.WVTHETA0(s, i) = thr;
        D.UZCOLDQ(1, i) = D.WVFLUX0(1, i);
    }
}

}  // namespace sfr_detail
