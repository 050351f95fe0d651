/*
 * Canopy interception per SVAT by one of three models that write the same result arrays in
 * vdx1var. Each sweep picks its own SVATs by ICMDLLU (below 1, 1 or 2), so no SVAT is written by
 * two of them. The storage model carries SIC from call to call and closes a balance of inflow,
 * evaporation and storage change. The other two work out a rate from the current water input and
 * leave SIC at zero.
 */
#include "vdx1ic.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "fio_units.hpp"
#include "lusetb.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

// The stop of a land use LU of SVAT K outside the table, out of the
// sweeps' way: the check below stays a compare and a branch per column.
[[noreturn, gnu::noinline, gnu::cold]] void ic_land_use_stop(int lu, int K) {
    con_line(ld("Land use " + std::to_string(lu) + " not in the land-use table, k=" + std::to_string(tvkvar().EK(K))));
    KILL_PROCESS(-1);
}

// Land use of SVAT K, checked against the table.
inline int ic_land_use(int K) {
    const int lu = vdx1var().LUSV(K);
    // LUSV serves as a table index, so it is checked before use. The stop names the SVAT by EK(K),
    // not by the local K.
    if (lu < 1 || lu > lusetb().ICMDLLU.size()) ic_land_use_stop(lu, K);
    return lu;
}

// Daily precipitation and irrigation on the canopy in cm/d.
void water_input(int K, double& pr, double& pt) {
    const VDX1VAR_T& v = vdx1var();
    pr = 100.0 * static_cast<double>(v.PSV(K));
    pt = 100.0 * (static_cast<double>(v.PGWDTSW(K)) + v.PSWDTSW(K));
}

}  // namespace

void VDX1EIC(float EPS, float DTSW, int LUMSG, int& IERR) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const float dt = DTSW;
    // Views held over the sweep: the arrays' own descriptors would be read
    // again after every call of the land-use check.
    const auto isvact_ = v.ISVACT.view();
    const auto siccap_ = v.SICCAP.view(), slcv_ = v.SLCV.view(), eicpotsv_ = v.EICPOTSV.view(),
               pinsv_ = v.PINSV.view(), sic_ = v.SIC.view(), eicdtsw_ = v.EICDTSW.view(), qicdtsw_ = v.QICDTSW.view(),
               decsicdtsw_ = v.DECSICDTSW.view(), fwetic_ = v.FWETIC.view();
    for (int k = 1; k <= t.NUK; ++k) {
        if (isvact_(k) <= 0) continue;
        // Inactive SVATs are passed over first, so their land use is not checked here; the two
        // models below check every SVAT.
        if (lusetb().ICMDLLU(ic_land_use(k)) >= 1) continue;
        const float scmax = siccap_(k), sc = slcv_(k), ep = eicpotsv_(k), p = pinsv_(k), s0 = sic_(k);
        if (scmax > EPS && sc < EPS) {
            fmt_unit(LUMSG, "(A,I10)", {" Interception cap. >0, but soil cover = 0, k =", k});
            fmt_con("(A,I10)", {" Interception cap. >0, but soil cover = 0, k =", k});
            if (LUMSG > 0 && fio::is_open(LUMSG)) fio::close(LUMSG);
            IERR = -1;
            return;
        }
        // sic refers to the array element itself, while s0 keeps the starting store that the
        // balance below subtracts.
        float& sic = sic_(k);
        float& eic = eicdtsw_(k);
        // Without capacity, or with neither store nor rain, nothing is caught; any remaining store
        // evaporates within this step, whatever ep is.
        if (scmax < EPS || (sic < EPS && p < EPS)) {
            if (sic > EPS) {
                eic = sic / dt;
                sic = 0.0f;
            } else {
                eic = 0.0f;
            }
            qicdtsw_(k) = 0.0f;
        } else {
            if (s0 >= scmax - 2.0f * EPS && sc * p >= ep) {
                sic = scmax;
                eic = ep;
            } else if (ep < EPS) {
                // With ep near zero the b / a of the reservoir solution has no usable value, so
                // the store changes linearly between 0 and scmax.
                sic = std::min(std::max((sc * p - ep) * dt + s0, 0.0f), scmax);
                eic = sic >= scmax ? ep : (s0 - sic) / dt + sc * p;
            } else {
                // Linear reservoir dS/dt = b - a S, integrated exactly.
                const float a = ep / scmax, b = sc * p, ba = b / a;
                sic = std::max(0.0f, (s0 - ba) * std::exp(-a * dt) + ba);
                if (sic <= scmax) {
                    eic = (s0 - sic) / dt + sc * p;
                } else {
                    sic = scmax;
                    // The store fills at time tf and evaporates at ep from then on. With scmax
                    // 0.002, s0 0, sc * p 0.01, ep 0.004 and dt 1, ba is 0.005 and the unbounded
                    // store 0.0043; tf is then 0.255 and eic 0.0035.
                    const float tf = (1.0f / a) * std::log((s0 - ba) / (scmax - ba));
                    eic = ((s0 - sic) + sc * p * tf + (dt - tf) * ep) / dt;
                }
            }
            // Intake is what was stored plus what evaporated, so sic and eic must both be final
            // here.
            qicdtsw_(k) = (sic - s0) / dt + eic;
        }
        decsicdtsw_(k) = sic - s0;
        fwetic_(k) = ep <= EPS ? 0.0f : eic / ep;
    }
}

double VONHHBRADEN(double P, double Q, double G1, double SC, double G2, int FLAG) {
    const double a = FLAG != 0 ? 10.0 * P : 10.0 * (P + Q);
    const double g = G1 * G2;
    if (!(G1 > 1e-6)) return 0.0;
    // Rises with a towards g / 10: P 1, Q 0, G1 0.25, G2 4 and SC 0.5 give a 10, g 1 and a result
    // of 0.083.
    return g * (1.0 - 1.0 / (a * SC / g + 1.0)) / 10.0;
}

double GASH(double P, double Q, double E, double R, double p, double pt, double S, int FLAG) {
    const double c = 1.0 - p - pt;
    const double e = E / c, s = S / c;
    const double ptot = FLAG != 0 ? P : P + Q;
    // Depth of rain that saturates the canopy. Where e comes close to R or exceeds it the
    // logarithm fails, and s * R / e stands in.
    const double thr = 1.0 - e / R > 1e-4 ? -(s * R / e) * std::log(1.0 - e / R) : s * R / e;
    return thr > P ? c * ptot : c * (thr + (e * c / R) * (ptot - thr));
}

void VDX1VONHHBRADEN() {
    VDX1VAR_T& v = vdx1var();
    const LUSETB_T& l = lusetb();
    for (int k = 1; k <= tvkvar().NUK; ++k) {
        const int lu = ic_land_use(k);
        if (l.ICMDLLU(lu) != 1) continue;
        double pr = 0.0, pt = 0.0;
        water_input(k, pr, pt);
        const double g = static_cast<double>(l.AVHBLU(lu)) * v.LAI(k);
        double i = 0.0;
        // Both factors of g must be above zero, as g is a divisor; otherwise i stays 0.
        if (v.LAI(k) > 1e-6f && l.AVHBLU(lu) > 1e-6f) {
            const double p = (pr + pt) * 10.0;  // mm/d
            i = g * (1.0 - 1.0 / (p * v.SLCV(k) / g + 1.0)) / 10.0;
        }
        v.QICDTSW(k) = v.EICDTSW(k) = static_cast<float>(0.01 * i);
        v.SIC(k) = 0.0f;
        // With hardly any demand the canopy counts as fully wet, where the storage model gives 0.
        v.FWETIC(k) = v.EICPOTSV(k) <= 1e-4f ? 1.0f : std::min(1.0f, v.EICDTSW(k) / v.EICPOTSV(k));
    }
}

void VDX1GASH() {
    VDX1VAR_T& v = vdx1var();
    const LUSETB_T& l = lusetb();
    for (int k = 1; k <= tvkvar().NUK; ++k) {
        const int lu = ic_land_use(k);
        if (l.ICMDLLU(lu) != 2) continue;
        double pr = 0.0, pt = 0.0;
        water_input(k, pr, pt);
        // The factors 0.1 bring the table values to the centimetres of pr and pt; flag 0 counts
        // irrigation in the total.
        const double i = GASH(pr, pt, 0.1 * l.EMEANLU(lu), 0.1 * l.RMEANLU(lu), l.PFREELU(lu), l.PSTEMLU(lu),
                              0.1 * l.SCANLU(lu), 0);
        v.QICDTSW(k) = v.EICDTSW(k) = static_cast<float>(0.01 * i);
        v.SIC(k) = 0.0f;
        v.FWETIC(k) = v.EICPOTSV(k) == 0.0f ? 1.0f : std::min(1.0f, v.EICDTSW(k) / v.EICPOTSV(k));
    }
}

}  // namespace vdx
