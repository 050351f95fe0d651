// Division of each unit's drainage and infiltration over the nodes of its
// profile after every flow-model step: a draining system draws its water
// from a zone below the groundwater level whose depth follows from the
// drain spacing and the soil's anisotropy, each node in proportion to its
// horizontal transmissivity; an infiltrating system spreads its water from
// its water level down to the bottom of its zone with a weight that peaks at
// the groundwater level.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "postvdx.hpp"
#include "pvdx_util.hpp"
#include "timing.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1var.hpp"

namespace postvdx {

namespace {

// The node that holds DEPTH among the NC nodes (the first whose bottom lies
// at or below it; the last node for a depth below the profile), with the
// parts of that node above and below the depth.
struct NodeAt {
    int comp = 1;
    double above = 0.0, below = 0.0;
};

NodeAt divdra_node(double depth, int nc, const std::vector<double>& cum, const D1& dz) {
    NodeAt r;
    r.comp = nc;
    for (int c = 1; c <= nc; ++c) {
        if (cum[static_cast<std::size_t>(c)] + 1.0e-10 >= depth) {
            r.comp = c;
            break;
        }
    }
    r.below = std::clamp(cum[static_cast<std::size_t>(r.comp)] - depth, 0.0, dz(r.comp));
    r.above = dz(r.comp) - r.below;
    return r;
}

// The work area of a division, kept from unit to unit so that no unit
// allocates: each call gives every array its length and first values anew.
struct DivdraWork {
    std::vector<double> kh, kv, cum, tk, f, dzone, cq, t, zb, dzl;
    std::vector<int> active, icb, list;
};

DivdraWork& divdra_work() {
    static DivdraWork w;
    return w;
}

void divdra_message(const std::string& line) {
    vdx::log_line(line);
    vdx::log_flush();
}

// Infiltration from systems whose flux enters the soil: shared over the
// compartments between the water level and the bottom of the system's
// zone, in proportion to their transmissivities, quadratically towards the
// groundwater level from above and from below.
void divdra_infiltration(const std::vector<int>& list, const D1& DZ, const D1& FLUX, const D1& LEVEL, D2& QC, int NC,
                         const std::vector<double>& cum, const std::vector<double>& kh,
                         const std::vector<double>& dzone, int icc, double dzb, double dza, double dpgw,
                         std::vector<double>& tk) {
    auto KH = [&](int c) { return kh[static_cast<std::size_t>(c)]; };
    for (int s : list) {
        if (!(FLUX(s) < -1.0e-10)) continue;
        const std::size_t is = static_cast<std::size_t>(s);
        // A water level below the groundwater level counts as at it: the
        // water then enters below the groundwater level only.
        const double ddr = std::min(-std::min(LEVEL(s), 0.0), dpgw);
        const NodeAt lv = divdra_node(ddr, NC, cum, DZ);
        const int idr = std::min(lv.comp, NC);
        const double xdr = lv.below;
        const NodeAt zn = divdra_node(dzone[is], NC, cum, DZ);
        const int iz = std::max(std::min(zn.comp, NC), icc);
        const double xz = iz == icc ? dzb : zn.above;
        std::fill(tk.begin(), tk.end(), 0.0);
        double tab = 0.0, above_icc = 0.0;
        if (idr < icc) {
            tk[static_cast<std::size_t>(idr)] = xdr * KH(idr);
            for (int c = idr + 1; c < icc; ++c) tk[static_cast<std::size_t>(c)] = DZ(c) * KH(c);
            for (int c = idr; c < icc; ++c) tab += tk[static_cast<std::size_t>(c)];
            above_icc = dza * KH(icc);
        } else {
            above_icc = std::max(xdr - dzb, 0.0) * KH(icc);
        }
        tab += above_icc;
        tk[static_cast<std::size_t>(icc)] = dzb * KH(icc);
        for (int c = icc + 1; c < iz; ++c) tk[static_cast<std::size_t>(c)] = DZ(c) * KH(c);
        if (iz > icc) tk[static_cast<std::size_t>(iz)] = xz * KH(iz);
        double tbel = 0.0;
        for (int c = icc; c <= iz; ++c) tbel += tk[static_cast<std::size_t>(c)];
        const double ttot = tab + tbel;
        if (!(ttot > 0.0)) {
            QC(s, icc) = FLUX(s);
            continue;
        }
        const double a = 2.0 * FLUX(s) / ttot, tabl = std::max(tab, 0.001);
        double share_icc = 0.0;
        if (idr >= icc) {
            share_icc = 0.5 * a * above_icc;
        } else {
            double tc = 0.0;
            for (int c = idr; c < icc; ++c) {
                const double v = tk[static_cast<std::size_t>(c)];
                QC(s, c) = 0.5 * (a / tabl) * ((tc + v) * (tc + v) - tc * tc);
                tc += v;
            }
            share_icc = 0.5 * (a / tabl) * ((tc + above_icc) * (tc + above_icc) - tc * tc);
        }
        if (tbel > 0.0) {
            double tc = 0.0;
            for (int c = iz; c >= icc; --c) {
                const double v = tk[static_cast<std::size_t>(c)];
                QC(s, c) = 0.5 * (a / tbel) * ((tc + v) * (tc + v) - tc * tc);
                tc += v;
            }
        }
        QC(s, icc) += share_icc;
    }
}

}  // namespace

void DIVDRA(int NC, int NS, const D1& DZ, const D1& KSAT, const I1& LAY, const D1& ANIS, double GWL,
            const D1& SPACING, const D1& FLUX, D2& QC, const D1& LEVEL, double FMIN) {
    const std::size_t n1 = static_cast<std::size_t>(NC) + 1;
    DivdraWork& w = divdra_work();
    std::vector<double> &kh = w.kh, &kv = w.kv, &cum = w.cum, &tk = w.tk;
    for (std::vector<double>* a : {&kh, &kv, &cum, &tk}) a->assign(n1, 0.0);
    for (int c = 1; c <= NC; ++c) {
        kv[static_cast<std::size_t>(c)] = KSAT(LAY(c));
        kh[static_cast<std::size_t>(c)] = KSAT(LAY(c)) * ANIS(LAY(c));
        cum[static_cast<std::size_t>(c)] = cum[static_cast<std::size_t>(c - 1)] + DZ(c);
    }
    auto KH = [&](int c) { return kh[static_cast<std::size_t>(c)]; };
    for (int s = 1; s <= NS; ++s)
        for (int c = 1; c <= NC; ++c) QC(s, c) = 0.0;
    bool inf = false;
    std::vector<int>& active = w.active;
    active.clear();
    for (int s = 1; s <= NS; ++s) {
        if (std::fabs(FLUX(s)) > 1.0e-10) active.push_back(s);
        if (FLUX(s) < -1.0e-10) inf = true;
    }
    if (active.empty() || NC < 1) return;
    const double dpgw = -std::min(GWL, 0.0);
    const NodeAt g = divdra_node(dpgw, NC, cum, DZ);
    const int icc = g.comp;
    const double dzb = g.below, dza = g.above;
    double d = dzb, kd = dzb * KH(icc), dk = kv[static_cast<std::size_t>(icc)] > 0.0 ? dzb / kv[static_cast<std::size_t>(icc)] : 0.0;
    for (int c = icc + 1; c <= NC; ++c) {
        d += DZ(c);
        kd += DZ(c) * KH(c);
        dk += DZ(c) / kv[static_cast<std::size_t>(c)];
    }
    // A water table at or below the bottom of the divided profile leaves no
    // saturated zone in it: its lowest node takes every system's flux.
    if (!(d > 0.0) || !(kd > 0.0) || !(dk > 0.0)) {
        for (int s : active) QC(s, NC) = FLUX(s);
        return;
    }
    const double ani = std::sqrt((d / dk) / (kd / d));
    const std::size_t ns1 = static_cast<std::size_t>(NS) + 1;
    std::vector<double> &f = w.f, &dzone = w.dzone, &cq = w.cq, &t = w.t, &zb = w.zb, &dzl = w.dzl;
    f.assign(ns1, 1.0);
    for (std::vector<double>* a : {&dzone, &cq, &t, &zb, &dzl}) a->assign(ns1, 0.0);
    std::vector<int>& icb = w.icb;
    icb.assign(ns1, icc);
    for (int s = 1; s <= NS; ++s) {
        const std::size_t is = static_cast<std::size_t>(s);
        if (FLUX(s) < -1.0e-10) f[is] = std::max(FMIN, dzb / (0.25 * SPACING(s) * ani));
        dzone[is] = std::min(dpgw + f[is] * 0.25 * SPACING(s) * ani, dpgw + d);
    }
    // Deepest zones first; equal keys keep the order of the systems.
    std::vector<int>& list = w.list;
    list.assign(active.begin(), active.end());
    auto key = [&](int s) { return f[static_cast<std::size_t>(s)] * SPACING(s); };
    for (std::size_t a = 0; a + 1 < list.size(); ++a)
        for (std::size_t b = a + 1; b < list.size(); ++b)
            if (key(list[b]) > key(list[a])) std::swap(list[a], list[b]);
    for (std::size_t e = list.size(); e-- > 0;) {
        const int s = list[e];
        const double own = std::fabs(FLUX(s) * SPACING(s)) * f[static_cast<std::size_t>(s)];
        cq[static_cast<std::size_t>(s)] = own + (e + 1 < list.size() ? cq[static_cast<std::size_t>(list[e + 1])] : 0.0);
    }
    // A zone cut off at its bottom depth.
    auto cut = [&](int s) {
        const std::size_t is = static_cast<std::size_t>(s);
        zb[is] = dzone[is];
        const double zt = dzone[is] - dpgw;
        int c = icc;
        double tt = dzb * KH(icc), cd = dzb;
        while (zt > cd && c < NC) {
            ++c;
            tt += DZ(c) * KH(c);
            cd += DZ(c);
        }
        const double over = cd - zt;
        icb[is] = c;
        t[is] = tt - over * KH(c);
        dzl[is] = DZ(c) - over;
    };
    for (std::size_t e = 0; e < list.size(); ++e) {
        const int s = list[e];
        const std::size_t is = static_cast<std::size_t>(s);
        if (e == 0) {
            icb[is] = NC;
            t[is] = kd;
            zb[is] = dpgw + d;
            dzl[is] = DZ(NC);
            if (dpgw + d > dzone[is]) cut(s);
            continue;
        }
        const std::size_t ia = static_cast<std::size_t>(list[e - 1]);
        t[is] = cq[ia] > 0.0 ? t[ia] * cq[is] / cq[ia] : 0.0;
        int c = icc;
        double ct = dzb * KH(icc), cd = dzb;
        while (t[is] > ct && c < NC) {
            ++c;
            ct += DZ(c) * KH(c);
            cd += DZ(c);
        }
        icb[is] = c;
        zb[is] = dpgw + cd - (ct - t[is]) / KH(c);
        dzl[is] = DZ(c) - (ct - t[is]) / KH(c);
        if (zb[is] > dzone[is]) cut(s);
    }
    for (int s : list) {
        const std::size_t is = static_cast<std::size_t>(s);
        if (inf && !(FLUX(s) > 1.0e-10)) continue;
        if (icb[is] == icc || !(t[is] > 0.0)) {
            QC(s, icc) = FLUX(s);
            continue;
        }
        QC(s, icc) = dzb * FLUX(s) * KH(icc) / t[is];
        for (int c = icc + 1; c < icb[is]; ++c) QC(s, c) = DZ(c) * FLUX(s) * KH(c) / t[is];
        QC(s, icb[is]) = dzl[is] * FLUX(s) * KH(icb[is]) / t[is];
    }
    if (!inf) return;
    divdra_infiltration(list, DZ, FLUX, LEVEL, QC, NC, cum, kh, dzone, icc, dzb, dza, dpgw, tk);
}

void VDX2POSTVDXDIVDRA() {
    if (!pvdxdriver().SETUP) return;
    TIMING_TIC("VADOREX", "DIVDRA");
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSELECT_T& sel = pvdxselect();
    PVDXSTEP_T& st = pvdxstep();
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    const vdx::VDX1VAR_T& x = vdx::vdx1var();
    const double dtgw = vdx::tvkctrl().DTGW;
    const int nn = p.NNODE;
    D1 dz(std::max(nn, 1)), ksat(p.MXLP), anis(p.MXLP), spacing(kNSys), flux(kNSys), level(kNSys);
    I1 lay(std::max(nn, 1));
    D2 qc(kNSys, std::max(nn, 1));
    // The node thicknesses are every unit's, the layers of the nodes every
    // unit's of one soil.
    for (int c = 1; c <= nn; ++c) dz(c) = p.DZNODE(c);
    int lay_soil = -1;
    for (int i = 1; i <= p.NUKP; ++i) {
        if (sel.MISON(i) != 1) continue;
        const int e = sel.EM(i);
        const int k = e >= 1 && e <= v.KMAP.size() ? std::abs(v.KMAP(e)) : 0;
        if (k == 0) continue;
        const int ns = std::min(p.NUSY_M(i), kNSys);
        const bool drn = v.DRNVOLOUT.allocated();
        auto rates = [&](int sy) {
            const std::size_t j = static_cast<std::size_t>(sy - 1);
            st.QDRSYS_P[j] = drn ? static_cast<float>(-v.DRNVOLOUT(k, sy, 1) / x.AREASV(k)) : 0.0f;
            st.QINSYS_P[j] = drn ? static_cast<float>(-v.DRNVOLIN(k, sy, 1) / x.AREASV(k)) : 0.0f;
        };
        bool active = false;
        for (int sy = 1; sy <= ns; ++sy) {
            rates(sy);
            const std::size_t j = static_cast<std::size_t>(sy - 1);
            flux(sy) = static_cast<double>(st.QDRSYS_P[j]) + st.QINSYS_P[j];
            active = active || std::fabs(flux(sy)) > 1.0e-10;
        }
        // Without a system that drains or infiltrates the division gives
        // every node 0 and no flux has anything to report: nothing to do.
        // The unit's water levels are not needed then, and the step values
        // are handed over anew (VDX2POSTVDX) before anything reads them.
        if (!active) continue;
        for (int sy = std::max(ns, 0) + 1; sy <= kNSys; ++sy) rates(sy);
        for (int sy = 1; sy <= kNSys; ++sy) {
            const int r = p.IGRVREC_M(i);
            const float lv = r >= 1 && v.GRV.SRIV.allocated() ? v.GRV.SRIV(r, sy) : kNoData;
            st.ZSWSYS_P[static_cast<std::size_t>(sy - 1)] = lv <= -9998.0f ? kNoData : x.SURFLSV(k) - lv;
        }
        st.DNGW_M = -x.DPGWSV(k);
        const int s = x.ISOILSV(k);
        if (s != lay_soil) {
            for (int c = 1; c <= nn; ++c) lay(c) = p.LAYNODE(s, c);
            lay_soil = s;
        }
        for (int l = 1; l <= std::max(p.NLAYSOIL(s), 1); ++l) {
            anis(l) = p.FACLAY(s, l);
            ksat(l) = p.SPAR4LAY(s, l) * p.KSATFAC_M(i);
        }
        for (int sy = 1; sy <= ns; ++sy) {
            const std::size_t j = static_cast<std::size_t>(sy - 1);
            spacing(sy) = std::max(p.LDRA_M(i, sy), 1.0f);
            double l = std::min(-static_cast<double>(st.ZSWSYS_P[j]), 0.0);
            l = std::max(l, -static_cast<double>(p.DQSAT_M(i)) + 0.1);
            level(sy) = l;
        }
        const int nc = std::min(p.NODE_QSAT_M(i) - 1, nn);
        if (nc >= 1) DIVDRA(nc, ns, dz, ksat, lay, anis, st.DNGW_M, spacing, flux, qc, level, 0.5);
        for (int sy = 1; sy <= ns; ++sy) {
            double tot = 0.0;
            for (int c = 1; c <= nc; ++c) tot += static_cast<float>(qc(sy, c));
            if (std::fabs(flux(sy)) > 1.0e-5 && p.DDRA_M(i, sy) < -9998.0f)
                divdra_message("Error DLdra: k=" + vdx::fmt1("I10", i) + " sy= " + vdx::fmt1("I5", sy) + "Ddra= " +
                               vdx::fmt1("F10.3", p.DDRA_M(i, sy)) + " Fluxdr(sy)= " + vdx::fmt1("E15.7", flux(sy)));
            if (std::fabs(flux(sy) - tot) > 1.0e-7) {
                if (std::fabs(flux(sy) - tot) > 0.001)
                    divdra_message("Warning DIVDRA:, k =" + vdx::fmt1("I10", e) + " dqsat =" +
                                   vdx::fmt1("F7.1", p.DQSAT_M(i)) + "  dngw_m = " + vdx::fmt1("F10.3", st.DNGW_M) +
                                   "  sy=" + vdx::fmt1("I5", sy) + "  Surflevdr(dr) = " + vdx::fmt1("F10.3", level(sy)) +
                                   "  Ddra = " + vdx::fmt1("F10.3", p.DDRA_M(i, sy)) + "  Fluxdr(sy)=" +
                                   vdx::fmt1("E15.7", flux(sy)) + "  Fluxdrtot(sy)=" + vdx::fmt1("E15.7", tot));
                if (std::fabs(tot) > 1.0e-7)
                    for (int c = 1; c <= nc; ++c) qc(sy, c) *= flux(sy) / tot;
            }
        }
        // An amount starts +0 and only takes sums, so it is never -0 and a
        // zero part leaves its bits as they are: it is not added.
        for (int c = 1; c <= nc; ++c)
            for (int sy = 1; sy <= ns; ++sy) {
                const float part = static_cast<float>(dtgw * qc(sy, c));
                if (part != 0.0f) p.QDRAAGG_M(i, sy, c) += part;
            }
    }
    TIMING_TOC("VADOREX", "DIVDRA");
}

}  // namespace postvdx
