#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "postvdx.hpp"
#include "printma.hpp"
#include "pvdx_util.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vesk_stop.hpp"

namespace postvdx {

namespace {

// Local index of the model for unit number UNIT; 0 after reporting a unit
// that is not held here.
int handover_local(int UNIT, int& IERR) {
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    const int k = UNIT >= 1 && UNIT <= v.KMAP.size() ? std::abs(v.KMAP(UNIT)) : 0;
    if (k == 0) {
        detail::pcon_all(" Error connection subroutine vdx2postvdx");
        IERR = -1;
    }
    return k;
}

// Number of boxes handed over: empty boxes at the bottom are dropped, but
// never below three, except for the state at the start time.
int handover_boxes(int k, bool lfirst) {
    const vdx::VDX1VAR_T& x = vdx::vdx1var();
    int n = vdx::unsatb().NBOX;
    if (!lfirst)
        while (n >= 4 && std::fabs(x.SSD(n, k)) < 1.0e-6f) --n;
    return n;
}

// Depth of the water level of drainage system s of local unit i below the
// surface, from the unit's coupling record in the top layer; -9999 without
// one.
float handover_level_depth(int i, int k, int s) {
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    const POSTVDXVAR_T& p = postvdxvar();
    const int r = p.IGRVREC_M.allocated() ? p.IGRVREC_M(i) : 0;
    if (r < 1 || !v.GRV.SRIV.allocated()) return kNoData;
    const float level = v.GRV.SRIV(r, s);
    if (level <= -9998.0f) return kNoData;
    return vdx::vdx1var().SURFLSV(k) - level;
}

// Saturated water (m) of box 1 of unit I: the moisture content at
// saturation, macropores included, over the box's nodes, scaled as the
// unit's moisture.
float handover_box1_capacity(int I) {
    const POSTVDXVAR_T& p = postvdxvar();
    const vdx::UNSATB_T& u = vdx::unsatb();
    const int s = p.ISOIL_M(I), z = p.IRZ_M(I);
    if (s < 1 || s > p.NSOILU || z < 1 || !u.BOXBOT.allocated() || z > u.BOXBOT.ubound(2)) return 0.0f;
    float c = 0.0f;
    for (int j = 1; j <= std::min(u.BOXBOT(s, z, 1), p.NNODE); ++j) {
        const int l = p.LAYNODE(s, j);
        c += (p.THETASLAY(s, l) + p.SPAR1LAY(s, l)) * p.DZNODE(j);
    }
    return c * p.XI_THETA_M(I);
}

}  // namespace

void VDX2POSTVDX(int UNIT, int I, bool LFIRST, int& IERR) {
    IERR = 0;
    const int k = handover_local(UNIT, IERR);
    if (k == 0) return;
    POSTVDXVAR_T& p = postvdxvar();
    PVDXSTEP_T& st = pvdxstep();
    const POSTVDXSWITCH_T& sw = postvdxswitch();
    const vdx::VDX1VAR_T& x = vdx::vdx1var();
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    const int n = handover_boxes(k, LFIRST);
    st.NLAYU_P = n;
    p.IRZ_M(I) = x.RZTPSV(k);
    // Box 1 is the root zone of the tables' profile; the root uptake is
    // spread over it.
    p.DPRZ_M(I) = x.RZDPRVSV(k);
    p.SPD_M(I) = x.SPDMAC(k) + x.SPDMIC(k);
    if (sw.SVAT_PER_SIC) {
        p.SIC_M(I) = x.SIC(k);
    } else {
        p.SPD_M(I) += x.SIC(k);
        p.SIC_M(I) = 0.0f;
    }
    const float c = handover_box1_capacity(I);
    p.SVBOX_M(1, I) = c + x.SRZ(k);
    p.SVBOXT_M(1, I) = c;
    for (int b = 2; b <= n; ++b) p.SVBOX_M(b, I) = x.SSD(b, k);
    st.IGWCL_P = x.IGW(k);
    st.FGWCL_P = x.FIGW(k);
    for (int b = 1; b <= n; ++b) {
        p.IPBOX(b) = x.IPRZ(b, k);
        p.FPBOX(b) = x.FIPRZ(b, k);
    }
    st.DNGW_M = -x.DPGWSV(k);
    // The model's sums since the previous hand-over, in 4-byte reals.
    auto r4 = [](double d) { return static_cast<float>(d); };
    st.FLPR = r4(x.PGROSS_PVDX(k));
    st.QTOPA_P = r4(x.PSGW_PVDX(k));
    st.QTOPB_P = r4(x.PSSW_PVDX(k));
    st.QTOPC_P = r4(x.ESP_PVDX(k));
    st.FLEVPN = r4(x.EPD_PVDX(k));
    if (sw.SVAT_PER_SIC) {
        st.FLEVIC = r4(x.EIC_PVDX(k));
    } else {
        st.FLEVIC = 0.0f;
        st.FLEVPN += r4(x.EIC_PVDX(k));
    }
    st.QBUN11 = r4(x.EBSPOT_PVDX(k));
    st.FLEVSO = r4(x.EBS_PVDX(k));
    st.QTRPOT_P = r4(x.TPOT_PVDX(k));
    st.FLTRTO = r4(x.TACT_PVDX(k));
    const float qrun = r4(x.QRUN_PVDX(k));
    if (qrun >= 0.0f) {
        st.FLRU = 0.0f;
        st.QTOPB_P += qrun;
    } else {
        st.FLRU = -qrun;
    }
    const double area = x.AREASV(k);
    for (int s = 1; s <= kNSys; ++s) {
        const std::size_t j = static_cast<std::size_t>(s - 1);
        const bool drn = v.DRNPVDXOUT.allocated();
        st.QDRSYS_P[j] = drn ? r4(-v.DRNPVDXOUT(k, s, 1) / area) : 0.0f;
        st.QINSYS_P[j] = drn ? r4(-v.DRNPVDXIN(k, s, 1) / area) : 0.0f;
        st.ZSWSYS_P[j] = handover_level_depth(I, k, s);
    }
    st.FLSPGW = -r4(x.QSPGW_PVDX(k));
    st.QBOTTOM_P = r4(x.QGRVF_PVDX(k));
    if (LFIRST) {
        p.TTOP_M(I) = x.TEMPSV(k);
    } else {
        const float dtper = vdx::postvdxin().DTPVDX;
        p.TTOP_M(I) = x.TEMPC_PVDX(k) <= -9998.0 || !(dtper > 0.0f) ? kNoData : r4(x.TEMPC_PVDX(k) / dtper);
    }
    // Nothing in the model gives a temperature below the profile: the
    // bottom is held at 0 degrees Celsius (said in the log at set-up).
    p.TBOT_M(I) = 0.0f;
}

void VDX2POSTVDX_THETA(int UNIT, int I, bool LFIRST, int& IERR) {
    (void)I;
    int ierr = 0;
    const int k = handover_local(UNIT, ierr);
    if (k == 0) {
        IERR = ierr;
        return;
    }
    POSTVDXVAR_T& p = postvdxvar();
    PVDXSTEP_T& st = pvdxstep();
    const vdx::VDX1VAR_T& x = vdx::vdx1var();
    const int n = handover_boxes(k, LFIRST);
    st.IGWCL_P = x.IGW(k);
    st.FGWCL_P = x.FIGW(k);
    for (int b = 1; b <= p.NXBP; ++b) {
        p.IPBOX(b) = b <= n ? x.IPRZ(b, k) : -vdx::unsatb().IPMIN;
        p.FPBOX(b) = b <= n ? x.FIPRZ(b, k) : 0.0f;
    }
}

void POSTVDX_THETA(int TASK, int OPTION, bool NEWPERIOD, int& IERR) {
    (void)OPTION;
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSELECT_T& sel = pvdxselect();
    if (!pvdxdriver().SETUP || !sel.MISON.allocated()) return;
    IERR = 0;
    if (NEWPERIOD) p.THETAPCSUM.fill(0.0f);
    if (TASK != 2) return;
    detail::pcon("POSTVDX_begin_task2");
    p.THETAPCAGG.fill(0.0f);
    const vdx::UNSATB_T& u = vdx::unsatb();
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    const vdx::VDX1VAR_T& x = vdx::vdx1var();
    const PVDXSTEP_T& st = pvdxstep();
    int nlast = p.NCP;
    if (p.NNODE != p.NCP) {
        nlast = 0;
        for (int k = 1; k <= p.NCP; ++k) nlast = std::max(nlast, p.NODEAGGLIM(k, 2));
    }
    for (int m = 1; m <= v.NUK; ++m) {
        const int e = v.EK(m);
        const int i = e >= 1 && e <= sel.ME.size() ? std::abs(sel.ME(e)) : 0;
        if (i == 0 || sel.MISON(i) != 1 || x.IVGKIND(m) < 2) continue;
        int ierr = 0;
        VDX2POSTVDX_THETA(sel.EM(i), i, false, ierr);
        if (ierr != 0) IERR = ierr;
        const int s = p.ISOIL_M(i), z = p.IRZ_M(i), c = detail::table_profile(s, z);
        if (c == 0) continue;
        int r = st.IGWCL_P;
        float f = st.FGWCL_P;
        if (r < 0) {
            r = 0;
            f = 0.0f;
        }
        const int r0 = std::min(r, u.IGMAX), r1 = std::min(r + 1, u.IGMAX);
        // One flat offset per node, walked by the node stride (as in the
        // post-processor's profile).
        const std::ptrdiff_t dr = r1 - r0;
        const auto shape = u.WNODTB.view();
        const std::ptrdiff_t level = shape.stride(2), next_node = shape.stride(4);
        const float* const wnod = u.WNODTB.data();
        std::ptrdiff_t node = nlast >= 1 ? &u.WNODTB(r0, u.IPMIN, c, 1) - wnod : 0;
        for (int j = 1; j <= nlast; ++j, node += next_node) {
            const int b = u.NODBOX(s, z, j);
            if (b < 1 || b > 18 || b > p.NXBP) {
                detail::pcon_all(fio::list_record({std::string("bug bn(node)"), j, b}));
                throw vesk::VeskStop(1, " bug bn(node)");
            }
            const int ip = std::clamp(p.IPBOX(b), u.IPMIN, u.IPMAX), ip1 = std::min(ip + 1, u.IPMAX);
            const float w = p.FPBOX(b);
            p.THETANODE(j) = detail::table_between(wnod + node + (ip - u.IPMIN) * level,
                                                   wnod + node + (ip1 - u.IPMIN) * level, dr, f, w);
        }
        for (int k = 1; k <= p.NCP; ++k) {
            if (p.NNODE == p.NCP) {
                p.THETAPCAGG(i, k) = 100.0f * p.THETANODE(k);
                continue;
            }
            const int a = p.NODEAGGLIM(k, 1), b = p.NODEAGGLIM(k, 2);
            if (b < a) continue;
            float d = 0.0f;
            for (int j = a; j <= b; ++j) d += p.DZNODE(j);
            float sum = 0.0f;
            for (int j = a; j <= b; ++j) sum += ((100.0f * p.THETANODE(j)) * p.DZNODE(j)) / d;
            p.THETAPCAGG(i, k) = sum;
        }
        for (int k = 1; k <= p.NCP; ++k) p.THETAPCSUM(i, k) += p.THETAPCAGG(i, k);
    }
}

}  // namespace postvdx
