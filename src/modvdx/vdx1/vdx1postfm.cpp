#include "vdx1postfm.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1lanes.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

void console_progress(const char* text, int n) {
    if (VUV7MPIMASTERWRITE()) fmt_con("(A28,I8)", {std::string(text), n});
}

// Unit of the trace SVAT's flux lines, opened by the driver with kdeb.inp.
constexpr int TRACEUNIT = 7272;

}  // namespace

float relaxation(int ITER, int ITERUR1E, int ITERUR2E) {
    if (ITER <= ITERUR1E) return 1.0f;
    if (ITERUR2E <= ITERUR1E) return 0.0f;
    const float f = 1.0f - static_cast<float>(ITER - ITERUR1E) / static_cast<float>(ITERUR2E - ITERUR1E);
    return f > 0.0f ? f : 0.0f;
}

namespace {

// A value and its values of the last two iterations, NOW, PREV and PREV2,
// move on by one iteration when their arrays trade places: PREV takes
// NOW's, PREV2 PREV's, and NOW the oldest ones, which the sweep that moves
// them on overwrites in every column it takes. No column copies its old
// values. A column the sweep leaves as it was gets its three values back
// (history_back, given the column's three entries); the slots past the N
// columns in use get theirs at once.
inline void history_back(float& now, float& prev, float& prev2) {
    const float oldest = now;
    now = prev;
    prev = prev2;
    prev2 = oldest;
}

[[gnu::noinline]] void history_on(vesk::Array<float, 1>& now, vesk::Array<float, 1>& prev,
                                  vesk::Array<float, 1>& prev2, int n) {
    std::swap(prev2, prev);
    std::swap(prev, now);
    for (int k = std::max(n, 0) + 1; k <= static_cast<int>(now.size()); ++k) history_back(now(k), prev(k), prev2(k));
}

// The storage coefficient of the SVATs from..to.
void sc1_columns(int NSTEP, int ITER, int from, int to, const vesk::Array<int, 1>& ICPLSV, int ITERUR1E, float fr) {
    if (from > to) return;
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const int lus = tvkctrl().LUNINFOSVAT;
    const Sweep sweep{from, to};
    const auto icplsv = sweep(ICPLSV);
    const auto gwcpl = sweep(v.GWCPL), igwgrvf = sweep(v.IGWGRVF), igw = sweep(v.IGW);
    const auto sc1now = sweep(v.SC1), sc1prev = sweep(v.SC1_PREV), sc1prev2 = sweep(v.SC1_PREV2);
    const auto sc1wb = sweep(v.SC1WB), sc1lv = sweep(v.SC1LV);
    const auto surflsv = sweep(v.SURFLSV), frlay1 = sweep(v.FRLAY1), hgw0 = sweep(v.HGW), hgwold0 = sweep(v.HGWOLD),
               hgwgrvf = sweep(v.HGWGRVF), hgwgrvfold = sweep(v.HGWGRVF_OLD), sboxtot = sweep(v.SBOXTOT),
               sgrvfit = sweep(v.SGWLNGRVFIT), sgrvf = sweep(v.SGWLNGRVF), sgw = sweep(v.SGWLNGW), dbotsv = sweep(v.DBOTSV),
               rgwpd = sweep(v.RGWPD), target0 = sweep(v.SC1_TARGET);
    for (std::ptrdiff_t i = 0, n = to - from; i <= n; ++i) {
        const int k = from + static_cast<int>(i);
        if (icplsv[i] == -1 || icplsv[i] == kIgwstatNoCell) {
            history_back(sc1now[i], sc1prev[i], sc1prev2[i]);
            continue;
        }
        const float surf = surflsv[i];
        if (icplsv[i] >= 1 && gwcpl[i] != 0 && frlay1[i] <= 0.0f) {
            // SC1_PREV and SC1_PREV2 have moved on (history_on); the new
            // coefficient is set whole below. It and its two parts are
            // worked out in registers and stored once each.
            const float hgw = hgw0[i], hgwold = hgwold0[i], hf = hgwgrvf[i], hfold = hgwgrvfold[i];
            const float prev = sc1prev[i];
            const bool moved = std::fabs(hgw - hgwold) > 2.5e-4f || std::fabs(hf - hfold) > 2.5e-4f;
            float sc1;
            if (!moved) {
                sc1 = hgw > surf && hf > surf ? 1.0f : sgwln_slope(k, igwgrvf[i]);
            } else {
                float wb = sc1wb[i];
                if (std::fabs(hgw - hfold) > 2.5e-4f) wb = (sboxtot[i] - sgrvf[i]) / (hgw - hfold);
                else if (hgw > surf || surf < hgwold) {
                    if (std::fabs(hgw - hgwold) > 2.5e-4f) wb = (sboxtot[i] - sgw[i]) / (hgw - hgwold);
                } else {
                    wb = sgwln_slope(k, igw[i]);
                }
                wb = std::clamp(wb, 0.001f, 1.0f);
                sc1wb[i] = wb;
                float lv;
                if (std::fabs(hf - hfold) > 2.5e-4f) {
                    lv = (sgrvfit[i] - sgrvf[i]) / (hf - hfold);
                    if (lv < 0.0f) lv = wb;
                } else {
                    lv = sgwln_slope(k, igwgrvf[i]);
                }
                lv = std::clamp(lv, 0.001f, 1.0f);
                sc1lv[i] = lv;
                if (hf <= surf - dbotsv[i] + 1e-6f) sc1 = lv;
                else if (hf > surf) sc1 = wb;
                else if (hfold > surf && hf < hgw) sc1 = lv;
                else sc1 = 0.5f * (wb + lv);
                if (sc1 > 1.01f || sc1 < 0.0f) {
                    fmt_unit(lus,
                             "(' day=',I4,' Neg. sc1; k= ',I10,' sc1 =',F10.4,' sc1wb=',F10.4,' sc1lv=',F10.4,/,"
                             "'   dS=',F10.4,'dStp=',F10.4,'dlvgw= ',F10.4,' dlvgw= ',F10.4)",
                             {NSTEP, t.EK(k), sc1, wb, lv, sboxtot[i] - sgw[i],
                              sgrvfit[i] - sgrvf[i], hgw - hgwold, hf - hfold},
                             true);
                    sc1 = prev;
                }
                sc1 = std::max(sc1, 0.001f);
            }
            sc1 = std::clamp(sc1, 0.001f, 1.0f);
            // A zig-zag of the coefficient is damped while the full new
            // value is still taken.
            if (ITER >= 3 && ITER <= ITERUR1E && (sc1 - prev) * (prev - sc1prev2[i]) < 0.0f)
                sc1 = 0.5f * sc1 + 0.5f * prev;
            sc1now[i] = fr * sc1 + (1.0f - fr) * prev;
        } else {
            history_back(sc1now[i], sc1prev[i], sc1prev2[i]);
            if (gwcpl[i] == 0) sc1now[i] = 0.0f;
            else if (rgwpd[i] != 9999.0f) {
                // Ponding that joins the groundwater makes the cell's top
                // open water: without a target of its own the coefficient
                // grows toward 1, never toward the no-data mark, which would
                // hand the flow model a negative storage.
                const float target = target0[i] > -9998.0f ? std::clamp(target0[i], 0.001f, 1.0f) : 1.0f;
                sc1now[i] = ITER < 50
                               ? (static_cast<float>(50 - ITER) * 0.01f + static_cast<float>(ITER) * target) / 50.0f
                               : target;
            }
        }
    }
}

}  // namespace

void VDX1POSTFM_SC1(int NSTEP, int ITER, int N, const vesk::Array<int, 1>& ICPLSV, int ITERUR1E, int ITERUR2E) {
    VDX1POSTFM_SC1(NSTEP, ITER, N, ICPLSV, ITERUR1E, ITERUR2E, 0, {});
}

void VDX1POSTFM_SC1(int NSTEP, int ITER, int N, const vesk::Array<int, 1>& ICPLSV, int ITERUR1E, int ITERUR2E,
                    int BLOCK, const std::function<void(int, int)>& AFTER) {
    console_progress(" vdx1postfm_sc1_begin, k =", 1);
    const float fr = relaxation(ITER, ITERUR1E, ITERUR2E);
    VDX1VAR_T& v = vdx1var();
    const int lus = tvkctrl().LUNINFOSVAT;
    const int kt = tvkctrl().KDEB;
    const bool trace = kt >= 1 && kt <= N;
    // The trace shows the flux handed out before, which AFTER may change.
    const float qpfm = trace ? v.QPFM(kt) : 0.0f;
    const int b = BLOCK >= 1 ? BLOCK : std::max(N, 1);
    history_on(v.SC1, v.SC1_PREV, v.SC1_PREV2, N);
    for (int k0 = 1;; k0 += b) {
        const int k1 = std::min(N, k0 + b - 1);
        sc1_columns(NSTEP, ITER, k0, k1, ICPLSV, ITERUR1E, fr);
        if (AFTER) AFTER(k0, k1);
        if (k1 >= N) break;
    }
    if (trace && std::fabs(v.HGWGRVF(kt) + 9999.0f) > 1.0f) {
        fmt_unit(lus, "(I4,I3,10F10.5)",
                 {NSTEP, ITER, v.HGW(kt), v.HGWGRVF(kt), v.SC1(kt), v.SC1WB(kt), v.SC1LV(kt), v.SBOXTOT(kt),
                  v.QGRVF(kt), v.QSIMCORRGVDTGW(kt), v.QGWNET(kt), qpfm});
    }
    if (lus > 0 && fio::is_open(lus)) fio::unit(lus).flush();
    console_progress(" vdx1postfm_sc1_end  , k =", tvkvar().NUK);
}

namespace {

// What every sweep of one VDX1POSTFM_QGRVF takes.
struct QgrvfCall {
    const UNSATB_T& u;
    VDX1VAR_T& v;
    float DTGWR, fr;
    int NSTEP, ITER, nuk, kt;
};

// The fluxes of the last two iterations move on (history_on). Only ponding
// columns read them. The inactive columns get theirs back here, so that the
// sweep of the fluxes only passes an inactive column, as before: a store on
// that path costs the sweep its hoisted array addresses. The activity is
// looked at 64 columns at a time, with no branch per column.
[[gnu::noinline]] void flux_history_on(VDX1VAR_T& v, int nuk) {
    history_on(v.QGRVF, v.QGRVF_IT1, v.QGRVF_IT2, nuk);
    auto back = [&v](int k) { history_back(v.QGRVF(k), v.QGRVF_IT1(k), v.QGRVF_IT2(k)); };
    constexpr int kLine = 64;
    // The top bit of a | (a - 1) is set just where a <= 0; a full block's
    // count is a constant, for the loop to go a vector at a time.
    auto idle = [&v](int k0, int n) {
        const int* act = &v.ISVACT(k0);
        std::uint32_t any = 0;
        for (int i = 0; i < n; ++i) {
            const auto a = static_cast<std::uint32_t>(act[i]);
            any |= a | (a - 1u);
        }
        return (any >> 31) != 0;
    };
    for (int k0 = 1; k0 <= nuk; k0 += kLine) {
        const int n = std::min(kLine, nuk - k0 + 1);
        if (!(n == kLine ? idle(k0, kLine) : idle(k0, n))) continue;
        for (int k = k0; k < k0 + n; ++k)
            if (v.ISVACT(k) <= 0) back(k);
    }
}

// Column storage at (IG, FR) reads without a row sum.
bool storage_ready(const UNSATB_T& u, const VDX1VAR_T& v, int k, int ig) {
    return sgwln_ready(v, k, ig) && (ig >= u.IGMAX || sgwln_ready(v, k, ig + 1));
}

// Each sweep runs over the columns from..to and returns the first column it
// has not done (to + 1 when it did them all). Guarded, it writes nothing and
// stops nothing: it returns before a column that would write a line, need a
// row sum or fail, and leaves that column as it was.

// The table row and fraction of the flow model's head.
template <bool Guard>
int head_rows(const QgrvfCall& q, int from, int to, int& IERR) {
    const UNSATB_T& u = q.u;
    VDX1VAR_T& v = q.v;
    const int nuig = u.IGMAX;
    // The table's bounds are held over the sweep: the column's stores would
    // otherwise have them read again for every column.
    const float dlo = u.DPGWTB(-2), dhi = u.DPGWTB(nuig), step = u.DGWSTEP;
    const int jlo = u.IGDLO, jhi = u.IGDHI;
    if (from > to) return to + 1;
    const Sweep at{from, to};
    const auto isvact = at(v.ISVACT), gwcpl = at(v.GWCPL), igwgrvf = at(v.IGWGRVF);
    const auto dpgwgrvf = at(v.DPGWGRVF), figwgrvf = at(v.FIGWGRVF), sgrvfit = at(v.SGWLNGRVFIT);
    for (std::ptrdiff_t i = 0, n = to - from; i <= n; ++i) {
        const int k = from + static_cast<int>(i);
        if (isvact[i] <= 0 || gwcpl[i] == 0) continue;
        const float d = dpgwgrvf[i];
        if (d < dlo || d > dhi) {
            if constexpr (Guard) return k;
            con_line(" " + std::to_string(k) + " " + fmt1("G15.7", d));
            con_line(ld("error dpgwtb"));
            IERR = -1;
            return k;
        }
        const int j = static_cast<int>((d + 1e-6f) / step);
        if (j < jlo || j > jhi) {
            if constexpr (Guard) return k;
            con_line(ld("error dpgwtb"));
            IERR = -1;
            return k;
        }
        int ig = std::max(-2, u.IGDPTB(j) - (d < 0.0f ? 1 : 0));
        ig = std::min(ig, nuig - 1);
        if constexpr (Guard)
            if (!storage_ready(u, v, k, ig)) return k;
        const float t0 = u.DPGWTB(ig);
        const float fr = (d - t0) / (u.DPGWTB(ig + 1) - t0);
        igwgrvf[i] = ig;
        figwgrvf[i] = fr;
        sgrvfit[i] = Guard ? sgwln_at_ready(u, v, k, ig, fr) : sgwln_at(k, ig, fr);
    }
    return to + 1;
}

// The flux from the flow model and the column storage it gives. Fixed: a
// later iteration of the step whose first one left its fixed values in
// QGRVFFIXED and found no ponding data of the driver, which then reads
// neither those values' parts nor the ponding data.
template <bool Guard, bool Fixed>
int fluxes(const QgrvfCall& q, int from, int to) {
    VDX1VAR_T& v = q.v;
    const int kt = q.kt;
    const float fr = q.fr, DTGWR = q.DTGWR;
    float* fixed = v.QGRVFFIXED.data();
    const bool gather = !Fixed && q.ITER == 1;
    // Views held over the sweep: the arrays' own descriptors would be read
    // again after every call of the row sums.
    const auto isvact_ = v.ISVACT.view(), lpdkeep_ = v.LPDKEEP.view(), gwcpl_ = v.GWCPL.view(),
               igwstat_ = v.IGWSTAT.view();
    const auto frlay1_ = v.FRLAY1.view(), qpfm_ = v.QPFM.view(), qdrdtgw_ = v.QDRDTGW.view(),
               qspgwdtgw_ = v.QSPGWDTGW.view(), dsgwln_ = v.DSGWLN.view(), vpdjoin_ = v.VPDJOIN.view(),
               qgrvf_it1_ = v.QGRVF_IT1.view(), qgrvf_it2_ = v.QGRVF_IT2.view(), qinfit_ = v.QINFIT.view(),
               qinf_old_ = v.QINF_OLD.view(), qinfdtgw_ = v.QINFDTGW.view(), dhdq_ = v.DHDQ.view(),
               hgwgrvf_ = v.HGWGRVF.view(), hgwgrvf_it_ = v.HGWGRVF_IT.view(), rgwpd_ = v.RGWPD.view(),
               hgwgrvf_old_ = v.HGWGRVF_OLD.view(), hgw_ = v.HGW.view(), sc1_ = v.SC1.view(),
               qsimcorrgvdtgw_ = v.QSIMCORRGVDTGW.view(), qgrvf_ = v.QGRVF.view(), hgwold_ = v.HGWOLD.view(),
               surflsv_ = v.SURFLSV.view(), pnetdtgw_ = v.PNETDTGW.view(), tactdtgw_ = v.TACTDTGW.view(),
               ebsdtgw_ = v.EBSDTGW.view(), epddtgw_ = v.EPDDTGW.view(), qrundtgw_ = v.QRUNDTGW.view(),
               qgwnet_ = v.QGWNET.view(), sboxtot_old_ = v.SBOXTOT_OLD.view(), sboxtot_ = v.SBOXTOT.view();
    for (int k = from; k <= to; ++k) {
        if (isvact_(k) <= 0) continue;
        // Without ponding data: LPDKEEP 0, FRLAY1 0, VPDJOIN +0.
        const float frlay1 = Fixed ? 0.0f : frlay1_(k);
        const bool keep = Fixed ? false : lpdkeep_(k) != 0;
        if constexpr (Guard)
            if (k == kt || (!keep && frlay1 <= 0.0f && !sgwln_surface_ready(q.u, v, k))) return k;
        const std::size_t at = 2 * static_cast<std::size_t>(k);
        // The flux handed to the flow model and the step's change of the
        // column storage over the step length.
        float handed, dsgwln;
        if constexpr (Fixed) {
            handed = fixed[at];
            dsgwln = fixed[at + 1];
        } else {
            handed = qpfm_(k) + qdrdtgw_(k) - qspgwdtgw_(k);
            dsgwln = dsgwln_(k) / DTGWR;
            if (gather) {
                fixed[at] = handed;
                fixed[at + 1] = dsgwln;
                if (keep || !(frlay1 <= 0.0f) || std::bit_cast<std::uint32_t>(vpdjoin_(k)) != 0)
                    v.QGRVFPONDING = true;
            }
        }
        float qg;
        // A column without a cell under it exchanges nothing: what it
        // hands the flow model finds no cell there either.
        if (gwcpl_(k) == 0 || igwstat_(k) == kIgwstatNoCell) {
            qg = 0.0f;
        } else if (frlay1 > 0.0f) {
            const float it1 = qgrvf_it1_(k), it2 = qgrvf_it2_(k);
            qinfit_(k) = q.ITER == 1 ? qinf_old_(k) : qinfdtgw_(k);
            dhdq_(k) = std::fabs(it1 - it2) <= 1e-5f
                            ? 0.0f
                            : std::max(0.0f, -(hgwgrvf_(k) - hgwgrvf_it_(k)) / (it1 - it2));
            const float r = rgwpd_(k);
            if (r >= 0.0f) {
                // A resistance of exactly 0 (or 9999, against the previous
                // step's head) would divide by zero: take it as the
                // smallest resistance there is.
                const float rr = r >= 9999.0f ? std::max(r - 9999.0f, 1e-6f) : std::max(r, 1e-6f);
                float qn = r >= 9999.0f ? (hgwgrvf_old_(k) - hgw_(k)) / rr : (hgwgrvf_(k) - hgw_(k)) / rr;
                if ((qn - it1) * (it1 - it2) < 0.0f) qn = 0.25f * qn + 0.5f * it1 + 0.25f * it2;
                const float w =
                    r >= 9999.0f ? 0.001f : (q.ITER <= 500 ? 0.0005f : (q.ITER <= 1000 ? 0.003f : 0.01f));
                if (k == kt)
                    fmt_unit(TRACEUNIT, "(2I5,3F10.5,I2)", {q.NSTEP, q.ITER, qn, hgwgrvf_(k), hgw_(k), 1}, true);
                qn = w * qn + (1.0f - w) * it1;
                qg = fr * qn + (1.0f - fr) * it1;
                if (k == kt)
                    fmt_unit(TRACEUNIT, "(2I5,3F10.5,I2)", {q.NSTEP, q.ITER, qg, hgwgrvf_(k), hgw_(k), 2}, true);
            } else {
                const float dh = dhdq_(k), qi0 = qinfit_(k);
                const float qi = 0.75f * (fr * (hgw_(k) - hgwgrvf_(k) + dh * qi0) / (frlay1 + dh) +
                                          (1.0f - fr) * qi0) +
                                 0.25f * qinf_old_(k);
                qinfdtgw_(k) = qi;
                qg = -qi - qdrdtgw_(k) + qspgwdtgw_(k);
            }
        } else {
            qg = ((hgwgrvf_(k) - hgwgrvf_old_(k)) * sc1_(k) - qsimcorrgvdtgw_(k)) / DTGWR - handed + dsgwln;
        }
        // The column's results stay in registers until they are stored, once
        // each: a store through one array would have the others read again.
        qgrvf_(k) = qg;
        float net;
        if (frlay1 <= 0.0f || hgwold_(k) < surflsv_(k))
            net = handed + qg;
        else
            net = pnetdtgw_(k) - tactdtgw_(k) - ebsdtgw_(k) - epddtgw_(k) + qrundtgw_(k) + qdrdtgw_(k) -
                  qspgwdtgw_(k) + qg;
        qgwnet_(k) = net;
        float sbox = net * DTGWR + sboxtot_old_(k);
        if (!keep && frlay1 <= 0.0f && sbox > (Guard ? sgwln_surface_as_is(q.u, v, k) : sgwln_surface(k)) - 1e-6f)
            sbox += Fixed ? 0.0f : vpdjoin_(k);
        sboxtot_(k) = sbox;
    }
    return to + 1;
}

// The sweep of the fluxes as the step's fixed values allow.
template <bool Guard>
int fluxes(const QgrvfCall& q, bool fixed, int from, int to) {
    return fixed ? fluxes<Guard, true>(q, from, to) : fluxes<Guard, false>(q, from, to);
}

void depths(VDX1VAR_T& v, int from, int to) {
    for (int k = from; k <= to; ++k) v.DPGWSV(k) = v.SURFLSV(k) - v.HGW(k);
}

}  // namespace

void VDX1POSTFM_QGRVF(float DTGWR, int NSTEP, int ITER, int ITERUR1E, int ITERUR2E, bool LSTORE, bool LALT,
                      int& IERR) {
    VDX1POSTFM_QGRVF(DTGWR, NSTEP, ITER, ITERUR1E, ITERUR2E, LSTORE, LALT, IERR, 0, {});
}

void VDX1POSTFM_QGRVF(float DTGWR, int NSTEP, int ITER, int ITERUR1E, int ITERUR2E, bool LSTORE, bool LALT,
                      int& IERR, int BLOCK, const std::function<void(int, int)>& PLACE) {
    IERR = 0;
    (void)LALT;  // the driver passes false, the only case there is
    VDX1VAR_T& v = vdx1var();
    const QgrvfCall q{unsatb(), v, DTGWR, relaxation(ITER, ITERUR1E, ITERUR2E), NSTEP, ITER, tvkvar().NUK,
                      tvkctrl().KDEB};
    const int nuk = q.nuk;
    // The first iteration of a step gathers what stays fixed over its later
    // ones; each of those takes it when it stands for this step.
    const bool fixed = ITER >= 2 && v.QGRVFFIXSTEP == NSTEP && v.QGRVFFIXDT == DTGWR && !v.QGRVFPONDING &&
                       v.QGRVFFIXED.size() >= 2 * static_cast<std::size_t>(std::max(nuk, 0)) + 2;
    if (ITER == 1) {
        v.QGRVFFIXSTEP = -1;
        v.QGRVFPONDING = false;
        v.QGRVFFIXED.resize(2 * static_cast<std::size_t>(std::max(nuk, 0)) + 2);
    }
    // The sweeps are the heads (PLACE), their table rows, the fluxes, the
    // level search and the depths, each over every column in turn. Block by
    // block they keep a block's arrays in the cache from one sweep to the
    // next, as long as no sweep writes a line: the first column that would
    // ends the blocks, and every sweep then goes on from where it stands.
    // Each column sees its sweeps in the same order either way, and every
    // line comes where the whole sweeps one after the other put it.
    int next[5] = {1, 1, 1, 1, 1};
    bool placed = false;
    flux_history_on(v, nuk);
    if (BLOCK >= 1)
        for (int k0 = 1; k0 <= nuk; k0 += BLOCK) {
            const int k1 = std::min(nuk, k0 + BLOCK - 1);
            if (PLACE) PLACE(k0, k1);
            next[0] = k1 + 1;
            placed = k1 == nuk;
            if ((next[1] = head_rows<true>(q, k0, k1, IERR)) <= k1) break;
            if ((next[2] = fluxes<true>(q, fixed, k0, k1)) <= k1) break;
            if ((next[3] = gwint_range(v.SBOXTOT, v.HGW, v.IGW, v.FIGW, k0, k1, v.ISVACT, LSTORE, true, IERR)) <= k1)
                break;
            depths(v, k0, k1);
            next[4] = k1 + 1;
        }
    if (PLACE && !placed) PLACE(next[0], nuk);
    console_progress(" vdx1postfm_qgrvf_begin, k =", 1);
    head_rows<false>(q, next[1], nuk, IERR);
    if (IERR != 0) {
        for (int k = next[2]; k <= nuk; ++k)
            if (v.ISVACT(k) > 0) history_back(v.QGRVF(k), v.QGRVF_IT1(k), v.QGRVF_IT2(k));
        return;
    }
    // With every head's row found, the fluxes go on block by block with the
    // row sums they need (as at the step's first iteration, whose column
    // step cleared the surface rows): the lines of those sums come after
    // every line of the heads' rows and before any of the level search,
    // which stays guarded, as in the whole sweeps.
    if (BLOCK >= 1)
        while (next[2] <= nuk) {
            const int k1 = std::min(nuk, next[2] + BLOCK - 1);
            next[2] = fluxes<false>(q, fixed, next[2], k1);
            if ((next[3] = gwint_range(v.SBOXTOT, v.HGW, v.IGW, v.FIGW, next[3], k1, v.ISVACT, LSTORE, true, IERR)) <=
                k1)
                break;
            depths(v, next[4], k1);
            next[4] = k1 + 1;
        }
    fluxes<false>(q, fixed, next[2], nuk);
    if (ITER == 1) {
        v.QGRVFFIXSTEP = NSTEP;
        v.QGRVFFIXDT = DTGWR;
    }
    gwint_range(v.SBOXTOT, v.HGW, v.IGW, v.FIGW, next[3], nuk, v.ISVACT, LSTORE, false, IERR);
    if (IERR != 0) return;
    depths(v, next[4], nuk);
    console_progress(" vdx1postfm_qgrvf_end  , k =", nuk);
}

}  // namespace vdx
