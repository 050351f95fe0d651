// The HUF2 package's advance step, its formulate step (storage and the
// flow into a convertible cell from above) and the specific-yield storage
// of a convertible cell whose head crosses unit boundaries.
#include <algorithm>
#include <string>

#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2huf7.hpp"
#include "gwf2huf7_internal.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"
#include "utl7_list_internal.hpp"
#include "vuv7mpi_partition.hpp"

using GLOBAL::GLOBAL_DATA;
using GWFHUFMODULE::GWFHUFMODULE_DATA;
using utl7_list::detail::iw;

void GWF2HUF7AD(int KPER, int KGRID) {
    SGWF2HUF7PNT(KGRID);
    GLOBAL_DATA& G = *GLOBAL::g;
    const GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    // Steady-state periods have no storage term, so the previous head isn't needed.
    if (G.ISSPER(KPER) != 0) return;
    for (int k = 1; k <= G.NLAY; ++k) {
        const int lw = D.LAYWT(k);
        if (lw == 0) continue;
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // A dry cell that may become wet again gets its bottom as the previous head. If it
                // rewets during the step, storage is counted from an empty cell and not from a
                // left-over head.
                if (G.IBOUND(j, i, k) == 0 && D.HUFWETD(j, i, lw) != 0.0f) G.HPREV(j, i, k) = gwf2huf7::detail::layer_bot(G, j, i, k);
            }
        }
    }
}

void GWF2HUF7FM(int KITER, int KSTP, int KPER, int INLVDA, int KGRID, const vuv7mpi::Partition& part) {
    SGWF2HUF7PNT(KGRID);
    GLOBAL_DATA& G = *GLOBAL::g;
    GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    const auto& B = *GWFBASMODULE::g;
    const int nl = G.NLAY;
    bool convertible = false;
    for (int k = 1; k <= nl; ++k) convertible = convertible || D.LTHUF(k) != 0;
    // In convertible layers the saturated thickness changes with the head, so the properties are
    // formed anew in each call. With confined layers alone those from GWF2HUF7AR stay in force.
    if (convertible) SGWF2HUF7SP(KITER, KSTP, KPER, INLVDA, part);
    // Comes after the properties have been renewed, so that the correction belongs to the current
    // ones.
    if (INLVDA > 0) gwf2huf7::detail::lvda_correction(G, D);

    if (G.ISSPER(KPER) == 0) {
        const float t = 1.0f / B.DELT;
        for (int k = 1; k <= nl; ++k) {
            for (int i = 1; i <= G.NUMROW; ++i) {
                for (int j = 1; j <= G.NUMCOL; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float s1 = D.HUFSC1(j, i, k);
                    const float ho = G.HPREV(j, i, k);
                    if (D.LTHUF(k) == 0) {
                        // The storage flow s1 * t * (ho - hn) is split: the part with the unknown
                        // new head goes to HCOEF, the known part to RSIDE. With s1 5, t 0.1 and ho
                        // 12, HCOEF falls by 0.5 and RSIDE by 6.
                        G.HCOEF(j, i, k) -= s1 * t;
                        G.RSIDE(j, i, k) -= s1 * t * ho;
                        continue;
                    }
                    const float top = gwf2huf7::detail::layer_top(G, j, i, k);
                    const double hn = G.HNEW(j, i, k);
                    float hterm = 0.0f;
                    float rterm = 0.0f;
                    if (ho > top && hn > static_cast<double>(top)) {
                        hterm = s1 * t;
                        rterm = s1 * ho * t;
                    } else {
                        if (ho > top) {
                            // Only one head is above the top. The confined stretch ends at the
                            // top: for a falling head it is a known amount, for a rising one the
                            // new head stays unknown and needs a coefficient.
                            rterm = (ho - top) * s1 * t;
                        } else if (hn > static_cast<double>(top)) {
                            hterm = s1 * t;
                            rterm = s1 * top * t;
                        }
                        // SGWF2HUF7SC2 adds to hterm and rterm, so the confined part has to be in
                        // them before the call. Both are subtracted from the equations afterwards.
                        SGWF2HUF7SC2(0, j, i, k, top, gwf2huf7::detail::layer_bot(G, j, i, k), hn, ho, t, hterm, rterm,
                                     static_cast<float>(G.DELR(j) * G.DELC(i)), G.IOUT);
                    }
                    G.HCOEF(j, i, k) -= hterm;
                    G.RSIDE(j, i, k) -= rterm;
                }
            }
        }
    }

    // Flow into a convertible cell whose head has fallen below its top
    // enters at the top.
    for (int k = 1; k <= nl - 1; ++k) {
        if (D.LTHUF(k + 1) == 0) continue;
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) <= 0) continue;
                const float tp = gwf2huf7::detail::layer_top(G, j, i, k + 1);
                const float ht = static_cast<float>(G.HNEW(j, i, k + 1));
                // The matrix assumes flow driven by the head in the lower cell, but water falls in
                // at its top. With a top of 20, a head of 17 and a conductance of 2, the excess of
                // 3 * 2 = 6 is taken from RSIDE of the upper cell.
                if (ht < tp) G.RSIDE(j, i, k) -= (tp - ht) * G.CONDV(j, i, k);
            }
        }
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // The same amount enters the lower cell with the opposite sign, so no water is
                // lost between the two. It has its own loop because here the lower cell must be
                // the variable-head one.
                if (G.IBOUND(j, i, k + 1) <= 0) continue;
                const float tp = gwf2huf7::detail::layer_top(G, j, i, k + 1);
                const float ht = static_cast<float>(G.HNEW(j, i, k + 1));
                if (ht < tp) G.RSIDE(j, i, k + 1) += (tp - ht) * G.CONDV(j, i, k);
            }
        }
    }
}

// Adds the specific-yield storage of one cell to SYCOEF and SYRHS, which the caller must set
// beforehand. H0 is the old head, H1 the new one. With IYLDOPT 0 the released rate is SYRHS -
// SYCOEF * H1; with 1 that product is already taken off SYRHS. The coefficient comes from the unit
// that holds the new head, so it can change from one iteration to the next.
void SGWF2HUF7SC2(int IYLDOPT, int J, int I, int K, float ZT, float ZB, double H1, float H0, float R, float& SYCOEF,
                  float& SYRHS, float AREA, int IOUT) {
    const auto& P = *PARAMMODULE::g;
    const auto& D = *GWFHUFMODULE::g;
    bool found = false;
    const double zt = ZT;
    for (int ip = 1; ip <= P.NPARDEF; ++ip) {
        if (P.PTYPE(ip) != "SY  ") continue;
        const float y = P.PVALUE(ip) * AREA * R;
        for (int ic = P.IPLIST(1, ip); ic <= P.IPLIST(2, ip); ++ic) {
            const int u = P.ICLSTR(1, ic);
            const float zutop = D.HUFGEOM(J, I, u, 1);
            const float zubot = zutop - D.HUFGEOM(J, I, u, 2);
            if (zutop > ZT && zubot >= ZT) continue;
            if (zutop <= ZB && zubot < ZB) continue;
            // The unit is cut to the part inside the cell; all the lengths below refer to this
            // part.
            const float pt = std::min(ZT, zutop);
            const float pb = std::max(ZB, zubot);
            float m = 0.0f;
            UHUF7RMLT(m, J, I, P.ICLSTR(3, ic), P.ICLSTR(2, ic), ic);
            if (m <= 0.0f) continue;
            found = true;
            const float f = m * y;
            auto in1 = [&] { return static_cast<double>(pt) > H1 && H1 > static_cast<double>(pb); };
            auto in0 = [&] { return pt > H0 && H0 > pb; };
            // Called only where the new head lies inside the unit, as only then does the drained
            // length depend on the unknown head.
            auto coefficient = [&] {
                SYCOEF += f;
                if (IYLDOPT == 1) SYRHS = static_cast<float>(SYRHS - static_cast<double>(f) * H1);
            };
            // Take units 10 to 6 and 6 to 0, f 2, and a head falling from 12 to 4. The upper unit
            // drains wholly and adds 2 * 4 = 8; the lower adds 2 to the coefficient and 2 * 6 =
            // 12. The rate is 20 - 2 * 4 = 12, which is 2 times the 6 drained below the top.
            if (H0 > ZT) {
                if (in1()) {
                    coefficient();
                    SYRHS += f * pt;
                } else if (static_cast<double>(pb) > H1) {
                    SYRHS += f * (pt - pb);
                }
            } else if (H1 > zt) {
                // The new head is above the cell, so no unit holds it and the filled lengths are
                // known amounts; they are negative.
                if (in0()) {
                    SYRHS += f * (H0 - pt);
                } else if (pb > H0) {
                    SYRHS += f * (pb - pt);
                }
            } else if (H0 < ZT && H1 < zt) {
                if (static_cast<double>(H0) > H1) {
                    // Both heads in one unit need no unit boundary: the terms give f * (H0 - H1).
                    // The other branches split the change at the boundaries that it crosses.
                    if (in0() && in1()) {
                        coefficient();
                        SYRHS += f * H0;
                    } else if (in0()) {
                        SYRHS += f * (H0 - pb);
                    } else if (in1()) {
                        coefficient();
                        SYRHS += f * pt;
                    } else if (H0 > pt && static_cast<double>(pb) > H1) {
                        SYRHS += f * (pt - pb);
                    }
                } else {
                    // The rising case fills from below. From 4 to 8 with the units above, the
                    // lower adds 2 * (4 - 6) = -4 and the upper a coefficient of 2 and 2 * 6 = 12,
                    // so the rate is 8 - 16 = -8.
                    if (in0() && in1()) {
                        coefficient();
                        SYRHS += f * H0;
                    } else if (in0()) {
                        SYRHS += f * (H0 - pt);
                    } else if (in1()) {
                        coefficient();
                        SYRHS += f * pb;
                    } else if (pb > H0 && H1 > static_cast<double>(pt)) {
                        SYRHS += f * (pb - pt);
                    }
                }
            }
        }
    }
    // One unit with a positive multiplier inside the cell is enough, even if it added nothing.
    // Otherwise the run stops, with the row and column given in global numbers.
    if (found) return;
    listing_out::line(IOUT, "Sy not defined for cell at (layer,row,column):" + iw(K, 4) + "," +
                                iw(gwf2bas7_util::global_row(I), 4) + "," + iw(gwf2bas7_util::global_col(J), 4) + ",");
    USTOP(" ");
}
