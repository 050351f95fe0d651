/*
 * Averages the post-processor's fine soil compartments, weighted by thickness, into the coarser
 * compartments of the crop model and hands that column to the oxygen-stress calculation. The
 * thicknesses are read at the first hand-over, and the layout is rebuilt only when the root-zone
 * depth changes. Heads and moisture are refreshed at every call, the other column properties only
 * in an oxygen step. One shared column serves all SVATs, so the stress of a SVAT must be asked
 * after its own oxygen-step fill and before the next SVAT is filled.
 */
#include "vdx1crpsoil.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1tabfun.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

// Bounds both the thickness list and the search for the root-zone bottom; with the default
// thicknesses it reaches about 125 m.
constexpr int kCrpMaxComp = 2500;

// Thicknesses of the crop's compartments: comp_post_o2s.csv (m, after one
// header line) or 2, 3 and then 5 cm. False, with the reason given, on a
// record that does not read: the compartments after it would take 5 cm.
bool crpsoil_read_dzo2(HUMEXCRPVAR_T& h) {
    // The defaults go in first, so a missing file or a short one leaves them in the entries it
    // does not reach.
    h.DZO2.assign(kCrpMaxComp, 5.0);
    h.DZO2[0] = 2.0;
    h.DZO2[1] = 3.0;
    h.DZO2READ = true;
    // New thicknesses make any existing layout invalid.
    h.COLLAID = false;
    const int u = IGETUNIT(1001, 10000);
    if (u < 0 || !fio::exists("comp_post_o2s.csv") || OSD_OPEN2(u, 1, "comp_post_o2s.csv", "OLD,FORMATTED") != 0)
        return true;
    std::string line;
    fio::unit(u).read_record(line);
    std::size_t n = 0;
    while (n < h.DZO2.size() && fio::unit(u).read_record(line) == 0) {
        int nr = 0;
        double dz = 0.0;
        std::string err;
        // The number nr is read only to get past it: a thickness is placed by the order of the
        // records.
        const int e = fio::read_list(line, {&nr, &dz}, &err);
        if (e == fio::IOS_ERR_DATA) {
            stop_reason(input_fault("comp_post_o2s.csv", fio::unit(u).record_number(), err));
            fio::close(u);
            return false;
        }
        if (e != 0) break;
        h.DZO2[n++] = 100.0 * dz;
    }
    fio::close(u);
    return true;
}

}  // namespace

void VDX1TOHUMEXCRPVAR(int K, POSTPROF_T& P, const CRPSLOT_T& SLOT, O2CROP_T& C, int& IRSKIP, int& IERR) {
    IERR = 0;
    HUMEXCRPVAR_T& h = humexcrpvar();
    if (!h.DZO2READ && !crpsoil_read_dzo2(h)) {
        IERR = -1;
        return;
    }
    const VDX1VAR_T& v = vdx1var();
    const TVKCTRL_T& c = tvkctrl();
    const UNSATB_T& u = unsatb();
    const int s = v.ISOILSV(K);
    h.SWSOPHY = 1;
    h.KCRPDAY = SLOT.KCRPDAY;
    C.TAVAIR = c.NDTSW == 1 ? v.TEMPSV(K) : v.TEMPSUMOLD(K);
    const float dprz = v.RZDPRVSV(K);
    C.RD = 100.0 * dprz;

    O2COLUMN_T& col = h.COL;
    // The exact comparison is enough, since the layout depends on nothing but the thicknesses and
    // this depth, not on the soil unit.
    if (!h.COLLAID || h.COLDPRZ != dprz) {
        // The column ends at the root-zone depth, on a compartment boundary.
        int numnod = 0;
        float depth = 0.0f;
        for (int i = 1; i <= kCrpMaxComp; ++i) {
            depth += static_cast<float>(h.DZO2[static_cast<std::size_t>(i - 1)] / 100.0);
            // With 2, 3 and 5 cm the boundaries lie at 0.02, 0.05 and 0.10 m: a root zone of 0.10
            // m gives 3 compartments, one of 0.07 m passes the third boundary unmatched and is
            // refused.
            if (std::fabs(depth - dprz) <= 0.001f) {
                numnod = i;
                break;
            }
            if (depth > dprz + 0.001f) break;
        }
        if (numnod == 0) {
            const std::string l = ld("Root zone of " + fmt1("F8.3", dprz) +
                                     " m ends inside a crop soil compartment, k=" + std::to_string(tvkvar().EK(K)));
            con_line(l);
            log_line(l);
            // The column has not been touched yet, so the previous layout stays whole and valid.
            IERR = -1;
            return;
        }
        const std::size_t nn = static_cast<std::size_t>(numnod);
        col.NUMNOD = numnod;
        col.DZ.assign(h.DZO2.begin(), h.DZO2.begin() + numnod);
        col.ZCENT.resize(nn, 0.0);
        col.ZCENT[0] = -col.DZ[0] / 2.0;
        // Centres are in cm, negative downward: 2, 3 and 5 cm give -1, -3.5 and -7.5.
        for (std::size_t i = 1; i < nn; ++i) col.ZCENT[i] = col.ZCENT[i - 1] - col.DZ[i - 1] / 2.0 - col.DZ[i] / 2.0;
        for (auto* a : {&col.HNOD, &col.THETA, &col.THETA100, &col.THETA500, &col.DTHDH, &col.TSOIL, &col.THSAT,
                        &h.NODEPAR1, &h.NODEPAR3})
            a->resize(nn, 0.0);
        col.LAYNOD.resize(nn, 0);
        h.COLLAID = true;
        h.COLDPRZ = dprz;
    }
    const int numnod = col.NUMNOD;
    const std::size_t nn = static_cast<std::size_t>(numnod);
    // Head and moisture follow every call; the rest of the column only the
    // oxygen steps, and keeps its values in between. Each compartment's
    // sums start from 0 as the sweep below reaches it.
    const bool o2 = c.LPVDXEND;

    const int me = std::abs(P.ME.at(static_cast<std::size_t>(tvkvar().EK(K) - 1)));
    const int ncomp = static_cast<int>(P.ZAGG.size());
    if (o2) {
        // The crop state the oxygen model reads, and the layers' make-up.
        C.DVS = SLOT.DVS;
        C.ROOTWT = SLOT.ROOTWT;
        C.GRASSDEV = SLOT.GRASSDEV;
        const int nl = P.NLAYS(s);
        // Every entry is written below: the arrays only take the length.
        for (auto* a : {&col.BULKDENS, &col.OMFRAC, &col.CLAYFRAC, &h.FRAC2LAY, &h.FRAC3LAY})
            a->resize(static_cast<std::size_t>(nl));
        for (int l = 1; l <= nl; ++l) {
            const std::size_t li = static_cast<std::size_t>(l - 1);
            // From g/cm3 to kg/m3: 1.4 becomes 1400.
            col.BULKDENS[li] = 1000.0 * P.BDLAY(s, l);
            col.OMFRAC[li] = P.PFRAC1(s, l);
            h.FRAC2LAY[li] = P.PFRAC2(s, l);
            h.FRAC3LAY[li] = P.PFRAC3(s, l);
            col.CLAYFRAC[li] = P.PFRAC4(s, l);
        }
    }
    // At least 1, so the division into a mean below cannot be by zero.
    const double nper = std::max(c.POSTVDXO2_OPT, 1);
    // j is not reset per crop compartment: one downward sweep gives each post compartment to a
    // single crop compartment.
    int j = 1;
    for (std::size_t i = 0; i < nn; ++i) {
        col.HNOD[i] = col.THETA[i] = 0.0;
        if (o2)
            col.THETA100[i] = col.THETA500[i] = col.DTHDH[i] = col.TSOIL[i] = col.THSAT[i] = h.NODEPAR1[i] =
                h.NODEPAR3[i] = 0.0;
        const double bottom = col.ZCENT[i] - col.DZ[i] / 2.0;
        // Both depths are in cm, negative downward, with 0.1 cm of slack. For a crop bottom at -5,
        // a post compartment ending at 0.05 m belongs here (-5 > -5.1), while one ending at 0.06 m
        // waits for the next.
        for (; j <= ncomp && -100.0 * P.ZAGG[static_cast<std::size_t>(j - 1)] > bottom - 0.1; ++j) {
            const int lay = P.LAYAGG(s, j);
            const int node = u.LAYHZN(s, lay);
            // Share of the crop compartment's thickness: 1 cm within 5 cm weighs 0.2. The shares
            // add up to 1 when the post compartments fill it exactly.
            const double w = P.DZAGG[static_cast<std::size_t>(j - 1)] * 100.0 / col.DZ[i];
            if (!o2) {
                const double hj = P.HAGGCM(me, j);
                const double th = WATCON(node, hj, 1);
                P.THETAPOST(me, j) = th;
                col.HNOD[i] += w * hj;
                col.THETA[i] += w * th;
                continue;
            }
            // Overwritten by each post compartment in turn, so the deepest one decides the layer.
            col.LAYNOD[i] = lay;
            // The interval's sum of heads becomes its mean.
            P.PVDXPROF(me, j) = static_cast<float>(P.PVDXPROF(me, j) / nper);
            const double hj = P.PVDXPROF(me, j);
            const double th = WATCON(node, hj, 1);
            col.THETA[i] += w * th;
            col.DTHDH[i] += w * MOISCAP(node, hj, 1);
            col.HNOD[i] += w * hj;
            col.THETA100[i] += w * WATCON(node, -100.0, 1);
            col.THETA500[i] += w * WATCON(node, -500.0, 1);
            col.TSOIL[i] += w * P.TEMPC(me, j);
            col.THSAT[i] += w * u.SPTAB(2, node, u.NSPTAB);
            h.NODEPAR3[i] += w * u.SPTAB(3, node, u.NSPTAB);
            // The stored moisture follows the current head, as outside oxygen steps, and not the
            // interval's mean used for the column.
            P.THETAPOST(me, j) = WATCON(node, P.HAGGCM(me, j), 1);
        }
        if (o2) col.TSOIL[i] = std::clamp(col.TSOIL[i], -50.0, 50.0);
    }
    // Outside an oxygen step IRSKIP keeps the caller's value.
    if (!o2) return;
    IRSKIP = 0;
    // Counting stops at the first compartment that fails: saturation 0.43 with moisture 0.20
    // leaves 0.23 and counts, moisture 0.25 leaves 0.18 and ends it, even if deeper ones are
    // drier.
    while (IRSKIP < numnod && col.THSAT[static_cast<std::size_t>(IRSKIP)] - col.THETA[static_cast<std::size_t>(IRSKIP)] >
                                  static_cast<double>(0.2f))
        ++IRSKIP;
}

void VDX1OXYGENSTRESS(int K, int I, O2CROP_T& C, float& STRESS) {
    const HUMEXCRPVAR_T& h = humexcrpvar();
    const int s = vdx1var().ISOILSV(K);
    // The node of the crop compartment's own layer.
    const int node = unsatb().LAYHZN(s, h.COL.LAYNOD.at(static_cast<std::size_t>(I - 1)));
    double x = 0.0;
    OXYGENSTRESS(h.COL, C, I, node, x);
    STRESS = static_cast<float>(x);
}

void VDX1GETPFRACTIONSIHO(const POSTPROF_T& P, float& F1, float& F2, float& F3, float& F4, int S, int L) {
    F1 = P.PFRAC1(S, L);
    F2 = P.PFRAC2(S, L);
    F3 = P.PFRAC3(S, L);
    F4 = P.PFRAC4(S, L);
}

}  // namespace vdx
