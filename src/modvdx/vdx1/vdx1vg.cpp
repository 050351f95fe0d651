/*
 * Sets the vegetation state of each SVAT for a day and then fits its root zone to a tabulated
 * profile. VDX1VG copies the day's table values into the shared vdx1var() state, including the
 * rooting depth RZDACTSV. VDX1VGRZWC takes that depth, picks the nearest profile of the soil and,
 * where the profile depth changes, recuts the node moisture into the new boxes with their total
 * storage kept. It flags those SVATs in LRZPF, and the closing VDX1WC2PF call turns their storages
 * into pressure heads.
 */
#include "vdx1vg.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "lusetb.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"
#include "vdx1wc2pf.hpp"

namespace vdx {

namespace {

int nmsgrz = 0;  // "Large difference" messages written in this run

// Never returns, so code after a failed range test can use the index freely. The SVAT is reported
// by its EK number, not by the loop index.
[[noreturn]] void vg_table_stop(const std::string& what, int K) {
    con_line(ld(what + ", k=" + std::to_string(tvkvar().EK(K))));
    KILL_PROCESS(-1);
}

}  // namespace

void VDX1VG(int LUMSG, int ETMDL, int IDAY, int& IERR) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    const LUSETB_T& l = lusetb();
    const int d = IDAY;
    for (int k = 1; k <= tvkvar().NUK; ++k) {
        const int vg = v.VGSV(k), lu = v.LUSV(k);
        if (lu < 1 || lu > l.ICMDLLU.size()) vg_table_stop("Land use " + std::to_string(lu) + " not in the tables", k);
        // Kinds 3 and up skip the day tables and keep the values their fields already hold.
        if (v.IVGKIND(k) < 3) {
            if (vg < 1 || vg > l.NVG || d < 1 || d > 366)
                vg_table_stop("Vegetation type " + std::to_string(vg) + " or day " + std::to_string(d) +
                               " not in fact_svat.inp",
                           k);
            v.SICCAP(k) = l.VXICVG(vg, d);
            // A land use without parameters of its own keeps the table's
            // crop factors also under the Penman-Monteith route.
            if (ETMDL < 3 || !(l.ALBEDOLU(lu) > 0.0f)) {
                v.FT(k) = l.VXFVEGVG(vg, d);
                v.FEIC(k) = l.VXFICVG(vg, d);
                // A negative crop factor marks an undefined type. The return comes at the first
                // one, so SVATs after k are not updated.
                if (v.FT(k) < 0.0f) {
                    const std::string f = "(/,'  --> Error in fact_svat.inp; vg=, ',I3,'  This vg is not defined in fact_svat.inp')";
                    fmt_con(f, {vg});
                    fmt_unit(LUMSG, f, {vg});
                    if (LUMSG > 0 && fio::is_open(LUMSG)) fio::close(LUMSG);
                    IERR = -1;
                    return;
                }
            }
            v.FEBS(k) = l.VXFBSVG(vg, d);
            v.FEPD(k) = l.VXFPDVG(vg, d);
            const float rz = l.VXRZDVG(vg, d);
            // A negative table depth means none is given, and RZDSV is also the upper limit: with
            // RZDSV 0.5, table values -1, 0.8 and 0.3 give 0.5, 0.5 and 0.3.
            v.RZDACTSV(k) = rz < 0.0f ? v.RZDSV(k) : std::min(v.RZDSV(k), rz);
            v.LAI(k) = l.VXLAIVG(vg, d);
            v.HTVG(k) = l.VXCHVG(vg, d);
            v.SLCV(k) = l.VXSCVG(vg, d);
        }
        // Stands outside the kind test, so it applies to every kind and replaces a capacity read
        // above.
        if (l.ICMDLLU(lu) == -1) v.SICCAP(k) = std::max(0.0f, v.LAI(k)) * l.VXICLAILU(lu);
    }
}

void VDX1VGRZWC(int ISTEP, int LUMSG, int& IERR) {
    IERR = 0;
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const int nuk = tvkvar().NUK, nuig = u.IGMAX, nlip = u.IPMIN, nuip = u.IPMAX;
    // Flags left from an earlier call would make VDX1WC2PF invert columns that did not move now.
    for (int k = 1; k <= nuk; ++k) v.LRZPF(k) = 0;
    std::vector<double> thetacp(static_cast<std::size_t>(std::max(u.NNODE, 0) + 1));
    for (int k = 1; k <= nuk; ++k) {
        v.DPRZOLD(k) = v.RZDPRVSV(k);
        // Saved before the new choice overwrites them: the old moisture must be read with the old
        // profile and box layout.
        const int oldcl = v.RZTPSV(k), oldset = v.CNPSV(k);
        const bool crop = v.IVGKIND(k) > 1;
        const float kept = v.RZDACTSV(k);
        float want = kept;
        // With RZDSV 1.0 a depth of 0.05 is raised to 0.15; with RZDSV 0.10 only to 0.10.
        if (crop) want = std::max(want, std::min(0.15f, v.RZDSV(k)));
        // Past day 180 a drop of more than 0.05 is refused: from 0.60, a wanted 0.50 stays 0.60,
        // while 0.57 is accepted.
        if (want < v.DPRZOLD(k) - 0.05f && tvkctrl().TDAY > 180.0) want = v.DPRZOLD(k);
        if (std::fabs(want - v.RZDSTOSV(k)) > 1e-5f) {
            const int soil = v.ISOILSV(k);
            double best = 1e6;
            // Starting from the current profile keeps it when no profile belongs to this soil.
            int set = v.CNPSV(k);
            for (int s = 1; s <= u.NCNP; ++s) {
                if (u.CNSPU(s) != soil) continue;
                const double dist = std::fabs(want - u.CNDPRZ(s));
                // The strict test lets the first profile win a tie: for 0.50 between 0.25 and
                // 0.75, the one listed first.
                if (dist < best) {
                    best = dist;
                    set = s;
                }
            }
            v.CNPSV(k) = set;
            if (set >= 1 && set <= u.NCNP) v.RZDPRVSV(k) = u.CNDPRZ(set);
            if (nmsgrz < 20 && std::fabs(want - v.RZDPRVSV(k)) > 0.03f) {
                fmt_unit(LUMSG, "('Large difference root zone depth CORVAL and VDX:',/,' dprzvg= ',F10.3,'  dprztb=',F10.3)",
                         {want, v.RZDPRVSV(k)}, true);
                ++nmsgrz;
            }
            if (set >= 1 && set <= u.NCNP) v.RZTPSV(k) = u.CNRZ(set);
            const bool changed = std::fabs(v.RZDPRVSV(k) - v.DPRZOLD(k)) > 1e-5f;
            // With groundwater at or above the surface no water is recut, but the SVAT is still
            // flagged below for new heads.
            if (changed && v.DPGWSV(k) > 0.0f) {
                if (soil < 1 || soil > u.NSPU || oldset < 1 || oldset > u.NCNPTB || oldcl < 1 ||
                    v.RZTPSV(k) < 1 || !u.WNODTB.allocated())
                    vg_table_stop("Root-zone profile or node moisture table missing", k);
                // The upper three boxes, or all of a shorter column: a box
                // the column does not have is neither read nor filled.
                const int nb = std::min(3, u.NBOX);
                // Total before the move, taken now because SSD is overwritten below.
                double s0 = 0.0;
                for (int b = 1; b <= nb; ++b) s0 += v.SSD(b, k);
                // At the last row g1 equals g, so the interpolation stays inside the table.
                const int g = std::clamp(v.IGW(k), -2, nuig), g1 = std::min(g + 1, nuig);
                const float fg = v.FIGW(k);
                double sold = 0.0;
                // Node moisture of the old layout, each box at its own head.
                for (int b = 1; b <= nb; ++b) {
                    const int ip = std::clamp(v.IPRZ(b, k), nlip, nuip), ip1 = std::min(ip + 1, nuip);
                    const float fp = v.FIPRZ(b, k);
                    // Tests the stored position, not the clamped one, and only reports it.
                    if (fp > 1.01f || fp < -0.01f || v.IPRZ(b, k) < nlip || v.IPRZ(b, k) >= nuip)
                        fmt_unit(tvkctrl().LUNINFOSVAT,
                                 "(' Error table position pressure head vgrwc',/,',k=',I10,',b=',I2,',prz=',E15.7,"
                                 "',iprz=',I5,',fiprz=',E15.7)",
                                 {k, b, v.PHRZ(b, k), v.IPRZ(b, k), fp}, true);
                    for (int j = u.BOXBOT(soil, oldcl, b - 1) + 1; j <= u.BOXBOT(soil, oldcl, b); ++j) {
                        auto w = [&](int gg, int pp) { return static_cast<double>(u.WNODTB(gg, pp, oldset, j)); };
                        const double a = w(g, ip) + fg * (w(g1, ip) - w(g, ip));
                        const double c = w(g, ip1) + fg * (w(g1, ip1) - w(g, ip1));
                        // Linear in groundwater, then in head: 0.28 and 0.32 with fg 0.5 give a =
                        // 0.30; with c = 0.34 and fp 0.25 the node gets 0.31.
                        thetacp[static_cast<std::size_t>(j)] = a + fp * (c - a);
                        const int lay = u.NODLAY(soil, j);
                        // This sum only goes into the trace; the scaling below uses s0.
                        sold += (thetacp[static_cast<std::size_t>(j)] - u.LAYPAR1(soil, lay) - u.LAYPAR2(soil, lay)) *
                                u.DZNODE(j);
                    }
                }
                // The same moisture profile cut at the new box bottoms.
                const int cl = v.RZTPSV(k);
                double s1 = 0.0;
                for (int b = 1; b <= nb; ++b) {
                    double sb = 0.0;
                    for (int j = u.BOXBOT(soil, cl, b - 1) + 1; j <= u.BOXBOT(soil, cl, b); ++j) {
                        const int lay = u.NODLAY(soil, j);
                        sb += (thetacp[static_cast<std::size_t>(j)] - u.LAYPAR1(soil, lay) - u.LAYPAR2(soil, lay)) *
                              u.DZNODE(j);
                    }
                    v.SSD(b, k) = static_cast<float>(sb);
                    s1 += sb;
                }
                // Scales the new boxes back to the old total: s0 0.060 and s1 0.050 give 1.2, so
                // boxes of 0.020 and 0.030 become 0.024 and 0.036. A near-zero s1 would blow up
                // the quotient, so the boxes then stay unscaled.
                const double f = std::fabs(s1) <= 3e-5 ? 1.0 : s0 / s1;
                for (int b = 1; b <= nb; ++b) v.SSD(b, k) = static_cast<float>(v.SSD(b, k) * f);
                v.SRZ(k) = v.SSD(1, k);
                if (k == tvkctrl().KDEB)
                    fmt_unit(6687,
                             "('k=',I10,' idtgw=',I10,' dprz/old=',2F10.6,' f=',F10.6,'S=',F10.6,' S0=',F10.6,"
                             "' S1=',F10.6)",
                             {k, ISTEP, v.RZDPRVSV(k), v.DPRZOLD(k), f, sold, s0, s1}, true);
            }
            if (changed) v.LRZPF(k) = 1;
            // Keeps the wanted depth, not the profile's, so an unchanged wish skips the search
            // next time even when no profile fits it exactly.
            v.RZDSTOSV(k) = want;
        }
        // The crop keeps its own depth: the raise and the late-season rule
        // only steer the choice of the profile.
        v.RZDACTSV(k) = crop ? kept : want;
    }
    // Must follow the loop, as it reads the new profiles, depths and storages of the flagged
    // SVATs.
    VDX1WC2PF(1, IERR);
}

}  // namespace vdx
