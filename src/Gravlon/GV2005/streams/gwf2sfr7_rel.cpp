// Rating relations of stream segments: flow, depth, width and wetted
// perimeter of an eight-point cross section and of a rating table, the
// safeguarded secant search for the depth of a flow, and the ramp that
// smooths the terms of a nearly dry wide channel.
#include <algorithm>
#include <cmath>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "listing_out.hpp"
#include "vesk_array.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;

GWFSFRMODULE_DATA& sfr() { return *GWFSFRMODULE::g; }

// Entries i-1 and i of segment seg's rating table of n points (flows in rows
// 1 to n, depths in n+1 to 2n, widths in 2n+1 to 3n). Between two entries
// each quantity goes linearly with the others in their logarithms: t is the
// fraction of the way from the lower entry to the upper one.
struct RatingSpan {
    // Every bound except the fractions' end points must be positive, since both helpers take
    // logarithms. check_relations sees to that for the first entry and makes flows and depths rise
    // from there.
    double ql, qu, dl, du, wl, wu;

    // i runs from 2 to n. With i = 1 the lower depth would be read from row n, which holds the
    // last flow.
    RatingSpan(const vesk::Array<float, 2>& T, int n, int i, int seg)
        : ql(T(i - 1, seg)),
          qu(T(i, seg)),
          dl(T(n + i - 1, seg)),
          du(T(n + i, seg)),
          wl(T(2 * n + i - 1, seg)),
          wu(T(2 * n + i, seg)) {}

    // lo and up must differ, or the quotient divides by zero. An x above up gives a fraction over
    // 1, which at() turns into an extrapolation.
    static double fraction(double x, double lo, double up) {
        return (std::log10(x) - std::log10(lo)) / (std::log10(up) - std::log10(lo));
    }
    static double at(double t, double lo, double up) {
        return std::pow(10.0, std::log10(lo) + t * (std::log10(up) - std::log10(lo)));
    }
};

}  // namespace

// Applies Manning's equation to left bank, channel and right bank separately and sums the three
// flows. XSECTLVL is a level in the datum of the Z values in rows 9 to 16, not a depth, which is
// why GWF2SFR7DPTH adds the lowest Z first. SLOPE must not be negative because its square root is
// taken.
void GWF2SFR7FLW(double XSECTLVL, int ISTSG, float ROUGHCH, float ROUGHBK, double SLOPE, double& WETPERM, double& QFLOW,
                 double& TOPWDTH) {
    const auto& D = sfr();
    double area[3] = {0, 0, 0}, perim[3] = {0, 0, 0}, width[3] = {0, 0, 0};
    const double L = XSECTLVL;
    for (int j = 2; j <= 8; ++j) {
        // Points 1 to 3 bound the left bank, 3 to 6 the channel and 6 to 8 the right bank, so
        // pieces j = 2 and 3 go to part 0, 4 to 6 to part 1, and 7 and 8 to part 2.
        const int sub = j <= 3 ? 0 : (j <= 6 ? 1 : 2);
        const double x1 = D.XSECT(j - 1, ISTSG), x2 = D.XSECT(j, ISTSG);
        const double z1 = D.XSECT(8 + j - 1, ISTSG), z2 = D.XSECT(8 + j, ISTSG);
        double d1 = 0.0, d2 = 0.0, w = 0.0, wet = 0.0;
        if (L <= z1 && L <= z2) {
            continue;
        } else if (L <= z1) {
            // The water edge cuts the sloping side. For points (0,4) and (2,0) and level 1, xi = 2
            // - 2*(-1)/(-4) = 1.5, so the wet width is 0.5 and the area 0.25. z1 and z2 cannot be
            // equal here, since one lies below the level and the other does not.
            const double xi = x2 - (x2 - x1) * (z2 - L) / (z2 - z1);
            d2 = L - z2;
            w = std::fabs(x2 - xi);
            wet = std::sqrt((x2 - xi) * (x2 - xi) + (z2 - L) * (z2 - L));
        } else if (L <= z2) {
            const double xi = x1 + (x2 - x1) * (L - z1) / (z2 - z1);
            d1 = L - z1;
            w = std::fabs(xi - x1);
            wet = std::sqrt((xi - x1) * (xi - x1) + (L - z1) * (L - z1));
        } else {
            d1 = L - z1;
            d2 = L - z2;
            w = std::fabs(x2 - x1);
            wet = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
        }
        if (d1 + d2 > 0.0) {
            area[sub] += static_cast<float>(0.5 * (d1 + d2) * w);
            perim[sub] += static_cast<float>(wet);
            width[sub] += w;
        }
    }
    WETPERM = 0.0;
    QFLOW = 0.0;
    TOPWDTH = 0.0;
    const double two3 = static_cast<double>(2.0f / 3.0f);
    for (int s = 0; s < 3; ++s) {
        const double n = s == 1 ? ROUGHCH : ROUGHBK;
        // A dry part has no perimeter; skipping it avoids 0/0 in the hydraulic radius.
        if (perim[s] > 0.0) {
            const double pw = static_cast<float>(std::pow(area[s] / perim[s], two3));
            QFLOW += (static_cast<double>(D.CMANN) / n) * area[s] * pw * std::sqrt(SLOPE);
        }
        WETPERM += perim[s];
        TOPWDTH += width[s];
    }
}

void GWF2SFR7TBF(double& FLOW, double DEPTH, double& WIDTH, int NPTS, int ISTSG) {
    const auto& T = sfr().QDWTAB;
    const int n = NPTS;
    const double q1 = T(1, ISTSG), d1 = T(n + 1, ISTSG), w1 = T(2 * n + 1, ISTSG);
    // At or below the first entry flow and width run straight to the origin, so depth 0 gives flow
    // 0 without taking its logarithm.
    if (DEPTH <= d1) {
        FLOW = q1 / d1 * DEPTH;
        WIDTH = w1 / q1 * FLOW;
        return;
    }
    // The search stops at n, so a depth beyond the table extends the last span.
    int i = 2;
    while (i < n && static_cast<double>(T(n + i, ISTSG)) < DEPTH) ++i;
    const RatingSpan r(T, n, i, ISTSG);
    const double t = RatingSpan::fraction(DEPTH, r.dl, r.du);
    FLOW = RatingSpan::at(t, r.ql, r.qu);
    WIDTH = RatingSpan::at(t, r.wl, r.wu);
}

void GWF2SFR7TBD(double FLOW, double& DEPTH, double& WIDTH, int NPTS, int ISTSG) {
    const auto& T = sfr().QDWTAB;
    const int n = NPTS;
    const double q1 = T(1, ISTSG), d1 = T(n + 1, ISTSG), w1 = T(2 * n + 1, ISTSG);
    if (q1 >= FLOW) {
        DEPTH = d1 / q1 * FLOW;
        WIDTH = w1 / q1 * FLOW;
        return;
    }
    int i = 2;
    while (i < n && FLOW > static_cast<double>(T(i, ISTSG))) ++i;
    const RatingSpan r(T, n, i, ISTSG);
    const double t = RatingSpan::fraction(FLOW, r.ql, r.qu);
    DEPTH = RatingSpan::at(t, r.dl, r.du);
    WIDTH = RatingSpan::at(t, r.wl, r.wu);
}

void GWF2SFR7DPTH(double FLOW, double SLOPE, int ISTSG, int NREACH, float ROUGHCH, float ROUGHBK, double& WETPERM,
                  double& DEPTH, int& ITSTR, double& WDTH, int ITRACE) {
    const auto& D = sfr();
    WETPERM = 0.0;
    WDTH = 0.0;
    double zmin = D.XSECT(9, ISTSG);
    for (int k = 10; k <= 16; ++k) zmin = std::min(zmin, static_cast<double>(D.XSECT(k, ISTSG)));
    // Positive while the section carries less than FLOW at trial depth d; the search looks for its
    // zero.
    const auto residual = [&](double d) {
        double p = 0.0, q = 0.0, w = 0.0;
        GWF2SFR7FLW(zmin + d, ISTSG, ROUGHCH, ROUGHBK, SLOPE, p, q, w);
        return FLOW - q;
    };
    // The first guess treats the channel between points 3 and 6 as wide and rectangular. With
    // CMANN 1, roughness 0.03, flow 10, width 10 and slope 0.0009, e is 0.3 and the depth is
    // (0.3/0.3)^0.6 = 1.
    const double e = static_cast<double>((D.XSECT(6, ISTSG) - D.XSECT(3, ISTSG)) * D.CMANN) * std::sqrt(SLOPE);
    double depth1 = e > 0.0 && FLOW > 0.0 ? std::pow(ROUGHCH * FLOW / e, 0.6) : 0.0;
    // Written as a negation so that a depth that is not a number also ends here, with zero depth,
    // width and perimeter.
    if (!(depth1 > 0.0)) {
        DEPTH = 0.0;
        ITSTR = 0;
        return;
    }
    double depth2 = 1.1 * depth1;
    double f1 = residual(depth1), f2 = residual(depth2);
    // Halves a bracket whose ends differ by more than a factor of 2, otherwise takes the secant
    // step. Depths 1 and 5 with residuals 4 and -1 give 3, where the secant would give 4.2. Equal
    // residuals fall back to the midpoint, as the secant would divide by zero.
    const auto estimate = [&]() {
        if (f1 * f2 < 0.0 && (depth1 > 2.0 * depth2 || depth2 > 2.0 * depth1)) return 0.5 * (depth1 + depth2);
        if (f2 != f1) return depth2 - (depth2 - depth1) * f2 / (f2 - f1);
        return 0.5 * (depth1 + depth2);
    };
    const double tol = static_cast<double>(1.0e-6f);
    const double ftol = static_cast<double>(1.0e-4f);
    double depth3 = estimate();
    if (std::fabs(depth3 - depth1) < tol && std::fabs(depth3 - depth2) < tol) {
        depth3 = 0.5 * (depth1 + depth2);
    } else {
        ITSTR = 1;
        int iflg = 1;
        while (iflg == 1) {
            depth3 = estimate();
            // Clearing the flag does not leave at once: this pass still evaluates depth3 and
            // updates the bounds.
            if (ITSTR > 2 && (std::fabs(depth3 - depth1) < tol || std::fabs(depth3 - depth2) < tol ||
                              std::fabs(f2 - f1) < ftol)) {
                iflg = 0;
            }
            const double f3 = residual(depth3);
            // While the residuals differ in sign, the new point replaces the end that keeps the
            // root enclosed. Without a bracket the point with the larger residual is dropped.
            if (f1 * f2 < 0.0) {
                if (f2 * f3 < 0.0) {
                    depth1 = depth3;
                    f1 = f3;
                } else {
                    depth2 = depth3;
                    f2 = f3;
                }
            } else {
                if (std::fabs(f1) > std::fabs(f2)) {
                    depth1 = depth2;
                    f1 = f2;
                }
                depth2 = depth3;
                f2 = f3;
            }
            ++ITSTR;
            if (ITRACE == 1) {
                listing_out::line(GLOBAL::g->IOUT, fio::format_string(fio::cached_format("(1X,I5,3(1X,1PE15.6))"),
                                                                      {ITSTR, depth1, depth2, depth3}));
            }
            // After 100 passes the failure is listed, but the run goes on with the last estimate.
            if (ITSTR > 100) {
                const int iout = GLOBAL::g->IOUT;
                listing_out::line(iout, " ");
                listing_out::line(iout, fio::format_string(
                                            fio::cached_format("('SECANT METHOD FAILED TO FIND SOLUTION FOR',"
                                                               "' STREAM SEGMENT ',I5,' REACH ',I5,"
                                                               "'ESTIMATED DEPTH IS ',1PE15.6,"
                                                               "'AND BOUNDS ARE ',2(2X,E15.6))"),
                                            {ISTSG, NREACH, depth3, depth1, depth2}));
                break;
            }
        }
    }
    DEPTH = depth3;
    double q = 0.0;
    // The residual discards perimeter and width, so they are computed again at the final depth.
    GWF2SFR7FLW(zmin + DEPTH, ISTSG, ROUGHCH, ROUGHBK, SLOPE, WETPERM, q, WDTH);
}

// Returns the flow area for the segment's ICALC. WIDTH is an input for ICALC 1, which leaves DEPTH
// untouched, and an output for 2 to 4; any other value returns 0 and changes neither.
double CALC_XSA(double FLOW, float RECTCOEF, double CDPTH, double AWDTH, double FDPTH, double BWDTH, int ICALC,
                double SLOPE, int ISTSG, int NREACH, int& ITSTR, double& WIDTH, double& DEPTH) {
    const auto& D = sfr();
    switch (ICALC) {
        case 1:
            if (RECTCOEF > 0.0f) return WIDTH * std::pow(FLOW / RECTCOEF, 0.6);
            return 0.0;
        case 2: {
            double p = 0.0;
            GWF2SFR7DPTH(FLOW, SLOPE, ISTSG, NREACH, D.SEGREAL(16, ISTSG), D.SEGREAL(17, ISTSG), p, DEPTH, ITSTR,
                         WIDTH, 0);
            return DEPTH * WIDTH;
        }
        case 3:
            DEPTH = CDPTH * std::pow(FLOW, FDPTH);
            WIDTH = AWDTH * std::pow(FLOW, BWDTH);
            return DEPTH * WIDTH;
        case 4:
            GWF2SFR7TBD(FLOW, DEPTH, WIDTH, D.SEGINT(2, ISTSG), ISTSG);
            return DEPTH * WIDTH;
        default:
            return 0.0;
    }
}

// QDIVERT enters as the request and leaves as the flow diverted. With 5 available and 8 asked,
// priority 0 gives 5, -1 gives 0 and -3 gives 0; with 10 available, -3 gives the excess 2. For -2
// the request is a fraction, so 0.2 of 5 gives 1. Other codes leave the request as it is.
void GWF2SFR7DIVERS(int IPRIOR, double QAVAIL, double& QDIVERT) {
    switch (IPRIOR) {
        case 0:
            if (QAVAIL - QDIVERT < 0.0) QDIVERT = QAVAIL;
            break;
        case -1:
            if (QAVAIL - QDIVERT < 0.0) QDIVERT = 0.0;
            break;
        case -2:
            QDIVERT = QAVAIL * QDIVERT;
            break;
        case -3:
            QDIVERT = QAVAIL > QDIVERT ? QAVAIL - QDIVERT : 0.0;
            break;
        default:
            break;
    }
}
