/*
 * Groups the SVATs into control units and finds, per unit, one control level shared by its SVATs.
 * TERVIK_FLEXUNITS must run first, after WCTRL and ICAP are filled; TERVIK_FLEXDRAIN then works
 * from its lists. The settings of a unit come from its reference SVAT alone, while the exchange is
 * summed over all its members. The level is searched by halving between the drainage base and the
 * target, comparing the unit's intake with its capacity, and the resulting supply can be booked on
 * a layer of the coupling.
 */
#include "flexdrain.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1var.hpp"

namespace vdx {

FLEXUNITS_T& flexunits() {
    static FLEXUNITS_T s;
    return s;
}

namespace {

// Only sets the status: the caller has to return by itself.
void flexdrain_report(const std::string& text, int& IERR) {
    con_line(text);
    log_line(text);
    IERR = -1;
}

}  // namespace

void TERVIK_FLEXUNITS(int& IERR) {
    IERR = 0;
    FLEXUNITS_T& f = flexunits();
    const VDX1VAR_T& v = vdx1var();
    const int nuk = tvkvar().NUK;
    f = FLEXUNITS_T{};
    // The highest unit number sets the size, so a number that no SVAT uses still gets an empty
    // entry. With units 1 and 3 only, unit 2 has no reference SVAT and TERVIK_FLEXDRAIN stops on
    // it.
    for (int k = 1; k <= nuk; ++k) f.NSUBSYS = std::max(f.NSUBSYS, v.WCTRL(k));
    // Every control unit needs an SVAT of its own that holds the capacity,
    // so more units than SVATs cannot run; refuse them before their lists
    // are made, which a mistyped unit number would blow up.
    if (f.NSUBSYS > nuk) {
        flexdrain_report(" Water-control unit" + fmt1("I10", f.NSUBSYS) + " of grvsub_svat.inp above the number of SVATs" +
                             fmt1("I10", nuk),
                         IERR);
        log_close();
        f = FLEXUNITS_T{};
        return;
    }
    f.SUBSVATS.assign(static_cast<std::size_t>(f.NSUBSYS), {});
    f.SUBQCAPSVAT.assign(static_cast<std::size_t>(f.NSUBSYS), 0);
    for (int k = 1; k <= nuk; ++k) {
        const int kc = v.WCTRL(k);
        if (kc < 1) continue;
        const auto i = static_cast<std::size_t>(kc - 1);
        f.SUBSVATS[i].push_back(k);
        if (v.ICAP(k) >= 0.0f) {
            // SVAT numbers start at 1, so 0 means that no reference has been found yet.
            if (f.SUBQCAPSVAT[i] != 0) {
                // Every process reports its own units; the run ends on it.
                flexdrain_report("For i=" + fmt1("I10", kc) + " Two k with qcap>=0. k=" + fmt1("I10", f.SUBQCAPSVAT[i]) +
                                     fmt1("I10", k),
                                 IERR);
                log_close();
                return;
            }
            f.SUBQCAPSVAT[i] = k;
        }
    }
}

void TERVIK_FLEXDRAIN(int& IERR) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    TVKVAR_T& t = tvkvar();
    const TVKCTRL_T& c = tvkctrl();
    const FLEXUNITS_T& f = flexunits();
    v.STEPMARKS |= kStepMarkSubirrigation;
    // SVATs outside every control unit are not visited below and keep these zeros.
    for (auto* a : {&v.QDRMODDTGW, &v.QDRMODMAXDTGW, &v.QDRDTGW, &v.QSUBKDTGW}) a->fill(0.0f);
    for (int kc = 1; kc <= f.NSUBSYS; ++kc) {
        const auto ui = static_cast<std::size_t>(kc - 1);
        const int kref = f.SUBQCAPSVAT[ui];
        if (kref == 0) {
            flexdrain_report(" Control unit without a SVAT with qsub>= 0. i=" + std::to_string(kc), IERR);
            return;
        }
        const int lu = v.LUSV(kref), vg = v.VGSV(kref);
        // With TDAYF 10 and DTGW 1, d is 9. A TDAYF of about zero gives 366 instead of a negative
        // day, so the comparisons below treat it as late in the year.
        const float d = std::fabs(c.TDAYF) >= 0.001f ? c.TDAYF - static_cast<float>(c.DTGW) : 366.0f;
        // The supply window includes its first day and excludes its last. Outside it the capacity
        // is 0, and the search then lowers the level as soon as the unit takes in water on
        // balance.
        const float qcap = v.TBEGICAPSUBLU(lu) <= d && d < v.TENDICAPSUBLU(lu) ? v.ICAP(kref) : 0.0f;
        bool wet;
        if (v.LAI(kref) <= 1e-6f) {
            wet = true;
        } else {
            const int noj = v.IOPTNOJ(lu);
            if (noj == 0 || noj == 1) {
                const float ratio = noj == 0 ? v.TRELWET_DTSW(kref) : v.TRELWETNC_DTSW(kref);
                // Both conditions must hold. The depth limit is scaled by 0.01, so 80 is compared
                // with DPGWSV as 0.8.
                wet = v.TRELWETSUBLU(lu) <= ratio && 0.01f * v.DPGWCMSUBLU(lu) <= v.DPGWSV(kref);
            } else {
                wet = false;
            }
        }
        bool work = true;
        if (c.VEGETATION_MDL == 3 && v.LAI(kref) < 1e-6f && vg != 1) {
            // The head required for soil preparation comes with the crop files.
            flexdrain_report(" Soil preparation heads of the crop model are not available, kc=" + std::to_string(kc), IERR);
            return;
        }
        // The lowest-numbered system from 2 to 4 that has a level gives the base of the search;
        // system 1 takes no part. If none has one, s0 stays 4 and the test below reports it.
        int s0 = 4;
        for (int s = 2; s <= 4; ++s)
            if (v.LVBT(kref, s) >= -9998.0f) {
                s0 = s;
                break;
            }
        const float l0 = v.LVBT(kref, s0);
        if (l0 < -9998.0f) {
            flexdrain_report(" No drainage control system in kc =" + std::to_string(kc), IERR);
            return;
        }
        // Neither target may lie below the base, or the search interval would be upside down.
        if (l0 > v.LVTARH(kref)) {
            flexdrain_report(" High target level below bottom in kc,sys=" + std::to_string(kc) + " " + std::to_string(s0), IERR);
            return;
        }
        if (l0 > v.LVTARL(kref)) {
            flexdrain_report(" Low target level below bottom in kc,sys=" + std::to_string(kc) + " " + std::to_string(s0), IERR);
            return;
        }
        // With T1 to T4 at 60, 120, 200 and 270, day 90 gets the low target, day 150 the high one,
        // day 230 the low one and day 300 the high one.
        const bool season = d < v.T1_H2L_TARLU(lu) || (v.T2_L2H_TARLU(lu) <= d && d < v.T3_H2L_TARLU(lu)) ||
                            d >= v.T4_L2H_TARLU(lu);
        float target = wet && work && season ? v.LVTARH(kref) : v.LVTARL(kref);
        target = std::max(target, l0);
        v.HFDTAR(kref) = target;
        // HFDTAR is stored before this, so it keeps the target itself and only the upper end of
        // the search is raised.
        if (c.TERVIK_OPT == -2) target = std::max(target, v.H1D(kref));

        float lo = l0, hi = target;
        float qkc = 0.0f, qprev = 100000.0f;
        // The change criterion ends the halving within some thirty passes;
        // the cap only guards against a unit whose exchange does not grow
        // with the level.
        for (int pass = 1; pass <= 200; ++pass) {
            qprev = qkc;
            qkc = 0.0f;
            // Between 1.0 and 2.0 the first level tried is 1.5; the next is 1.75 if the intake
            // stays within the capacity, else 1.25. The level and fluxes kept are those of the
            // last midpoint tried.
            const float h = 0.5f * (lo + hi);
            v.HFD(kref) = h;
            for (int m : f.SUBSVATS[ui]) {
                // Cleared in each pass, so that the fluxes belong to the level of that pass only.
                v.QDRMODDTGW(m) = v.QSUBKDTGW(m) = 0.0f;
                v.HFD(m) = h;
                const float g = v.HGW(m);
                for (int s = 4; s >= s0; --s) {
                    const float b = v.LVBT(m, s), r = v.RDRN(m, s), fi = v.IFACT(m, s);
                    if (h > b && h > g) v.QSUBKDTGW(m) += (h - std::max(g, b)) / (r * fi);
                    if (g > b) {
                        // The outflow (g - b) / r is split at the control level. With b = 1, g =
                        // 1.5, r = 100 and h = 1.2, QDRMODDTGW gets 0.002 and QSUBKDTGW -0.003,
                        // together the full 0.005. A level below b counts as b.
                        if (h < g) {
                            const float hh = std::max(h, b);
                            v.QDRMODDTGW(m) += (hh - b) / r;
                            v.QSUBKDTGW(m) -= (g - hh) / r;
                        } else {
                            v.QDRMODDTGW(m) += (g - b) / r;
                        }
                        // This does not depend on h, so adding it in every pass would count it
                        // many times over.
                        if (pass == 1) v.QDRMODMAXDTGW(m) += (g - b) / r;
                    }
                }
                v.QDRDTGW(m) = std::max(v.QSUBKDTGW(m), 0.0f) + v.QDRMODDTGW(m);
                // From an amount per step of DTGW days to a volume per second: 0.01 over an area
                // of 86400 in one day adds 0.01. SVATs with a negative value offset the intake of
                // others.
                qkc = static_cast<float>(qkc + static_cast<double>(v.QSUBKDTGW(m)) * v.AREASV(m) / (c.DTGW * 86400.0));
            }
            if (qkc <= qcap) lo = h;
            else hi = h;
            if (std::fabs(qkc - qprev) <= 1e-5f) break;
        }
        // A unit that drains on balance asks for no supply.
        qkc = std::max(qkc, 0.0f);
        v.QSUBIKCDTGW(kref) = qkc;
        const int nab = t.NNAB.size() >= kref ? t.NNAB(kref) : 0;
        if (nab > 0 && t.QLAYFLEX.allocated()) {
            // The collector is a SVAT and a layer of the coupling; an entry
            // outside it would book the unit's supply on other memory.
            const int lab = t.NLAB.size() >= kref ? t.NLAB(kref) : 0;
            if (nab > t.QLAYFLEX.ubound(1) || lab < t.QLAYFLEX.lbound(2) || lab > t.QLAYFLEX.ubound(2)) {
                flexdrain_report(" Supply collector outside the coupling in kc,nnab,nlab=" + std::to_string(kc) + " " +
                                     std::to_string(nab) + " " + std::to_string(lab),
                                 IERR);
                return;
            }
            // Booked per day, and added because several units may share a collector; nothing here
            // clears the earlier amount.
            t.QLAYFLEX(nab, lab) += static_cast<double>(qkc) * 86400.0;
            t.QLAYSET = true;
        }
    }
}

}  // namespace vdx
