// River-segment gridding, the steps per segment: nodes and structures on
// the polyline, distances along it, the period's values of a dated series,
// the cross-section at a distance and the wetted width and perimeter.
#include <cmath>
#include <limits>

#include "fio_units.hpp"
#include "gwf2vsg.hpp"
#include "gwf2vsg_internal.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_sort.hpp"
#include "vesk_utl_str.hpp"
#include "text_fields.hpp"

using ZOR_VSGVAR::vsg;

namespace {

// The data file of a segment (open on its unit), for the stops about it.
std::string vsg_file_of(int iu) {
    // A unit that is zero, negative or without a name gives an empty text, so callers append the
    // result to a message without testing it.
    const std::string name = iu > 0 ? fio::unit_name(iu) : std::string();
    return name.empty() ? std::string() : " (" + name + ")";
}

}  // namespace

// Running distance from the first point to each point of the polyline. Entries after NSEG up to
// MAXPNT are left at 0.
void PCK5RPVSG(const vesk::Array<double, 1>& X, const vesk::Array<double, 1>& Y, vesk::Array<double, 1>& DIST,
               int MAXPNT, int NSEG) {
    for (int k = 1; k <= MAXPNT; ++k) DIST(k) = 0.0;
    for (int k = 2; k <= NSEG; ++k) {
        const double dx = X(k) - X(k - 1);
        const double dy = Y(k) - Y(k - 1);
        const double s = dx * dx + dy * dy;
        DIST(k) = DIST(k - 1) + (s > 0.0 ? std::sqrt(s) : 0.0);
    }
}

// Places N nodes (KIND 1) or structures (other kinds) at their distance along the polyline and
// notes in IPOS which item each point belongs to: positive for a node, negative for a structure, 0
// for a plain point. NSEG grows along the way, so X, Y and IPOS need room for one extra point per
// node and two per structure. The polyline needs at least two points, since a part runs from k - 1
// to k.
void PCK7RPVSG(int ICLC, int IU, int N, int MAXPNT, int& NSEG, vesk::Array<double, 1>& X, vesk::Array<double, 1>& Y,
               vesk::Array<double, 1>& DIST, vesk::Array<int, 1>& IPOS, int KIND, int IBYTE) {
    for (int j = 1; j <= N; ++j) {
        // The previous item may have inserted points, which shifts the numbering, so the distances
        // are made anew for each item.
        PCK5RPVSG(X, Y, DIST, MAXPNT, NSEG);
        // Item references count from 1 and lag one behind the record number: with ICLC 1, the
        // first item is record 2 and reference 1.
        const double D = vsgfile::read_item_header(IU, IBYTE, ICLC + j).DISTANCE;
        const int ref = ICLC + j - 1;

        // A distance beyond the end matches no part and falls to the last one. With points at 0,
        // 100 and 250, a node at 130 gives k = 3 and E = 30 / 150 = 0.2.
        int k = NSEG;
        for (int m = 2; m <= NSEG; ++m) {
            if (DIST(m - 1) <= D && D <= DIST(m)) {
                k = m;
                break;
            }
        }
        const double len = DIST(k) - DIST(k - 1);
        const double E = len != 0.0 ? (D - DIST(k - 1)) / len : 0.0;
        const double xn = X(k - 1) + E * (X(k) - X(k - 1));
        const double yn = Y(k - 1) + E * (Y(k) - Y(k - 1));

        if (KIND == 1) {
            // A node on an existing point marks that point instead of adding a second one at the
            // same place; a later node there replaces the earlier reference.
            if (E <= 0.0) {
                IPOS(k - 1) = ref;
            } else if (E >= 1.0) {
                IPOS(k) = ref;
            } else {
                // Shift from the end backwards, otherwise each point would be overwritten before
                // it is copied.
                for (int m = NSEG; m >= k; --m) {
                    X(m + 1) = X(m);
                    Y(m + 1) = Y(m);
                    IPOS(m + 1) = IPOS(m);
                }
                X(k) = xn;
                Y(k) = yn;
                IPOS(k) = ref;
                ++NSEG;
            }
        } else {
            // A structure is two points at one place: its upstream and its
            // downstream side.
            for (int m = NSEG; m >= k; --m) {
                X(m + 2) = X(m);
                Y(m + 2) = Y(m);
                IPOS(m + 2) = IPOS(m);
            }
            X(k) = xn;
            Y(k) = yn;
            X(k + 1) = xn;
            Y(k + 1) = yn;
            IPOS(k) = -ref;
            IPOS(k + 1) = -ref;
            NSEG += 2;
        }
    }
    // The end of the river takes the values of the last node before it.
    if (NSEG >= 1 && IPOS(NSEG) == 0) {
        // Structure references are negative and are passed over. Without a node the end keeps 0.
        for (int m = NSEG - 1; m >= 1; --m) {
            if (IPOS(m) > 0) {
                IPOS(NSEG) = IPOS(m);
                break;
            }
        }
    }
}

// Reduces a dated series to one value per column in VAL: the mean over all records in steady
// state, otherwise the median of the daily values from JD1 up to JD2. An empty series leaves VAL
// untouched.
void PCK2RPVSG(int JD1, int JD2, int NDAYS, vesk::Array<double, 2>& DAYS, std::span<double> CNT, int IU, int NVAL,
               std::span<double> VAL, int NREC, int IREC, int ISEG, int KIND, double NODATA, int IBYTE) {
    if (NREC < 1) {
        if (KIND == 1)
            VESK_UTL::VESK_UTL_PRINTTEXT("No waterlevels found for SEGMENT " + text_fields::rtrim(VESK_UTL::ITOS(ISEG)) +
                                             vsg_file_of(IU),
                                         2);
        return;
    }
    const int ISS = vsg.ISS;
    const int nread = KIND == 1 ? 4 : 2;
    const int ncol = NVAL < 4 ? NVAL : 4;

    // In steady state row 1 of DAYS serves as the running sum and so starts at 0; otherwise NODATA
    // marks days that no record covers.
    for (int d = 1; d <= NDAYS; ++d)
        for (int k = 1; k <= 4; ++k) DAYS(d, k) = ISS == 1 ? 0.0 : NODATA;
    for (double& c : CNT) c = 0.0;

    double vals[4];
    int r = 1;
    while (r <= NREC) {
        for (double& v : vals) v = 0.0;
        int IDATE = 0;
        vsgfile::read_series_record(IU, IBYTE, IREC + r, nread, IDATE, vals);

        if (ISS == 1) {
            // Steady state: the mean of every value given, whatever its date.
            for (int k = 0; k < ncol; ++k) {
                if (vals[k] != NODATA) {
                    DAYS(1, k + 1) += vals[k];
                    CNT[static_cast<std::size_t>(k)] += 1.0;
                }
            }
            ++r;
            continue;
        }

        const int T = VESK_UTL::VESK_UTL_IDATETOJDATE(IDATE);
        // Long series: jump near the record that should precede the period,
        // assuming equally spaced records, when that record does lie before it.
        if (r == 1 && NREC > 10) {
            const int T2 = VESK_UTL::VESK_UTL_IDATETOJDATE(vsgfile::read_series_date(IU, IREC + 2));
            if (T2 != T) {
                // Example: records at days 1000 and 1010 and JD1 = 1205 give S = 20 - 1 = 19, so
                // reading resumes at record 21, expected at day 1200. If that record turns out to
                // lie after JD1, the scan goes on from record 1.
                int S = (JD1 - T) / (T2 - T) - 1;
                if (S < 0) S = 0;
                if (S + 1 < NREC) {
                    const int TS = VESK_UTL::VESK_UTL_IDATETOJDATE(vsgfile::read_series_date(IU, IREC + S + 2));
                    if (TS <= JD1) {
                        r = S + 2;
                        continue;
                    }
                }
            }
        }
        // Relies on records in ascending date order: nothing later can touch the period.
        if (T > JD2) break;
        int TEND = JD2;
        if (r < NREC) TEND = VESK_UTL::VESK_UTL_IDATETOJDATE(vsgfile::read_series_date(IU, IREC + r + 1));
        if (TEND > JD2) TEND = JD2;
        if (TEND >= JD1) {
            const int from = T > JD1 ? T : JD1;
            // A record holds until the day before the next one. With JD1 = 100, JD2 = 110 and
            // records at 95 and 104, the first fills rows 1 to 4 and the second rows 5 to 10; day
            // JD2 itself is not filled.
            for (int day = from; day < TEND; ++day) {
                const int d = day - JD1 + 1;
                if (d < 1 || d > NDAYS) continue;
                for (int k = 0; k < ncol; ++k) DAYS(d, k + 1) = vals[k];
            }
        }
        ++r;
    }

    if (ISS == 1) {
        for (int k = 0; k < ncol; ++k) {
            const double c = CNT[static_cast<std::size_t>(k)];
            VAL[static_cast<std::size_t>(k)] = c > 0.0 ? DAYS(1, k + 1) / c : NODATA;
        }
        return;
    }
    std::vector<double> col(static_cast<std::size_t>(NDAYS));
    for (int k = 1; k <= ncol; ++k) {
        for (int d = 1; d <= NDAYS; ++d) col[static_cast<std::size_t>(d - 1)] = DAYS(d, k);
        int MX = 0;
        // The median comes back in single precision, so VAL carries no more than that here.
        const float med = VESK_UTL::VESK_UTL_GETMED2(col, NDAYS, NODATA, MX);
        if (MX == 0) {
            VESK_UTL::VESK_UTL_PRINTTEXT("No data found for current stress period in VSG file!" + vsg_file_of(IU), 2);
        }
        VAL[static_cast<std::size_t>(k - 1)] = static_cast<double>(med);
    }
}

// Sets IXS to the cross-section that applies at distance D, or 0 if none has a positive record
// count. One lying before D wins even if a later one is closer: with sections at 0, 500 and 900, D
// = 850 gives the one at 500.
void PCK6RPVSG(int& IXS, int NCRS, double D) {
    IXS = 0;
    if (NCRS == 1 && vsg.XSHDR(1).NREC > 0) {
        IXS = 1;
        return;
    }
    // The nearest cross-section at or before D, else the nearest after it;
    // of equal distances the later one.
    constexpr double kFar = 99999997952.0;
    double best_before = kFar;
    double best_after = kFar;
    int before = 0;
    int after = 0;
    for (int j = 1; j <= NCRS; ++j) {
        if (vsg.XSHDR(j).NREC <= 0) continue;
        const double d = vsg.XSHDR(j).DISTANCE - D;
        if (d <= 0.0) {
            if (-d <= best_before && -d < kFar) {
                best_before = -d;
                before = j;
            }
        } else if (d <= best_after && d < kFar) {
            best_after = d;
            after = j;
        }
    }
    IXS = before != 0 ? before : after;
}

// Width W and wetted perimeter WP at water level H over bottom B. Profile heights are compared
// with the depth H - B, so they count from the river bottom. Without a cross-section a width of 5
// is assumed.
void PCK4RPVSG(int IXS, double B, double H, double& W, double& WP) {
    const double depth = H - B;
    if (IXS == 0) {
        W = 5.0;
        WP = depth + 5.0;
        return;
    }
    const int n = vsg.XSHDR(IXS).NREC;
    auto x = [&](int i) { return vsg.XSPNT(IXS, i).V1; };
    auto z = [&](int i) { return vsg.XSPNT(IXS, i).V2; };
    // The outer profile points hold as water edges where no bank crosses the water level.
    double xl = x(1);
    double xr = x(n);
    WP = 0.0;
    for (int i = 1; i <= n - 1; ++i) {
        // Falling bank: interpolate the water edge and add the wetted slope below it. For a
        // profile (0,4), (3,0), (9,0), (12,4) and depth 2, xl = 1.5 and the slope adds 2.5.
        if (z(i) >= depth && depth >= z(i + 1) && z(i) != z(i + 1)) {
            xl = x(i) + (z(i) - depth) / (z(i) - z(i + 1)) * (x(i + 1) - x(i));
            WP += std::sqrt((xl - x(i + 1)) * (xl - x(i + 1)) + (depth - z(i + 1)) * (depth - z(i + 1)));
        }
    }
    for (int i = n - 1; i >= 1; --i) {
        // Rising bank, the mirror case: the same profile gives xr = 10.5 and another 2.5. Unequal
        // heights are required because their difference is the divisor.
        if (z(i + 1) >= depth && depth >= z(i) && z(i + 1) != z(i)) {
            xr = x(i + 1) - (z(i + 1) - depth) / (z(i + 1) - z(i)) * (x(i + 1) - x(i));
            WP += std::sqrt((xr - x(i)) * (xr - x(i)) + (depth - z(i)) * (depth - z(i)));
        }
    }
    for (int i = 1; i <= n - 1; ++i) {
        // Strictly below on both sides, as a part touching the water level was already counted
        // above. The example adds the bed of 6, so WP = 11 and W = 9.
        if (z(i) < depth && z(i + 1) < depth) {
            const double dx = x(i + 1) - x(i);
            const double dz = z(i + 1) - z(i);
            WP += std::sqrt(dx * dx + dz * dz);
        }
    }
    W = xr - xl;
}
