// The time step of the unsaturated-zone model: its start (tasks 101 and
// 102), the outer iterations (2 and 3), its end (4), the period and
// post-processing blocks and the end of the simulation (5).
#include "tervik.hpp"
#include "vuv7mpi_ms.hpp"

#include <cmath>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <algorithm>
#include <string>

#include "convt.hpp"
#include "fio_units.hpp"
#include "lusetb.hpp"
#include "manfac.hpp"
#include "mete.hpp"
#include "osd_open.hpp"
#include "partab.hpp"
#include "printdb.hpp"
#include "printma.hpp"
#include "prnvgf.hpp"
#include "readnx.hpp"
#include "readpar.hpp"
#include "readscap.hpp"
#include "readsel.hpp"
#include "readtim.hpp"
#include "tervik_dtsw_mete.hpp"
#include "tvk_data.hpp"
#include "vdx1var.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1cumper.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1postfm.hpp"
#include "vdx1unsa.hpp"
#include "flexdrain.hpp"
#include "vdx1bd.hpp"
#include "vdx1lanes.hpp"
#include "vesk_clock.hpp"
#include "vesk_console.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"
#include "tervik_crop.hpp"
#include "tervik_hooks.hpp"
#include "tervik_start.hpp"
#include "vdx1prep.hpp"
#include "vdx1runoff.hpp"
#include "vdx1sav.hpp"
#include "vdx1stor.hpp"
#include "vdx1top.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1vg.hpp"

#include "vdx1ini.hpp"

namespace vdx {

namespace {

using tervik_detail::both;
using tervik_detail::mark;
using tervik_detail::mark47;
using tervik_detail::tervik_gift_rate;
using tervik_detail::tiac_text;

// SVATs per block of the exchange with the flow model: a block's arrays stay
// in the core's cache from one sweep of the exchange to the next.
constexpr int kExchangeBlock = 256;

// The flow model's river and drain fluxes of the step, when it delivered
// any: per SVAT and drainage system the volumes out of and into the
// column, the drainage flux and the latest surface-water level.
void tervik_drainage_volumes() {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    auto& x = vdx1var();
    if (c.TERVIK_OPT != 0 || v.NGRVREC < 1 || !v.GRV.QRIV.allocated() ||
        !(std::fabs(v.GRV.QRIV(1, 1) + 9999.0f) > 0.0001f))
        return;
    both(" Drainage volumes from GRAVLON are available");
    log_flush();
    v.DRNVOLSET = true;
    for (auto* a : {&v.DRNVOLOUT, &v.DRNVOLIN})
        for (auto& e : *a) e = 0.0;
    for (int i = 1; i <= v.NGRVREC; ++i) {
        const int s = v.GRV.SVAT(i);
        const int k = s >= 1 && s <= v.NXKREC ? std::abs(v.KMAP(s)) : 0;
        if (k == 0 || v.GRV.LAY(i) != 1) continue;
        double qdr = 0.0;
        for (int sy = 1; sy <= 5; ++sy) {
            if (v.GRV.SRIV(i, sy) > -9998.0f) x.HSW(k) = v.GRV.SRIV(i, sy);
            // A system the flow model handed nothing for still holds the
            // fill of the previous step's end: it carries no flux.
            // The flow model hands the step's mean flux per area (m/d), so
            // the column books it as it comes, whatever the step's length:
            // the volumes as rates (m3/d, the balance multiplies them by the
            // step) and the drainage flux once.
            const float q = v.GRV.QRIV(i, sy) > -9998.0f ? v.GRV.QRIV(i, sy) : 0.0f;
            const double vol = static_cast<float>(q * x.AREASV(k));
            v.DRNVOLOUT(k, sy, 1) = q <= 0.0f ? vol : 0.0;
            v.DRNVOLIN(k, sy, 1) = q <= 0.0f ? 0.0 : vol;
            qdr += q;
        }
        x.QDRDTGW(k) = static_cast<float>(qdr);
        x.QGRVF(k) -= x.QDRDTGW(k);
    }
    for (auto* a : {&v.GRV.QRIV}) a->fill(-9999.0f);
    v.GRV.QSEEP.fill(-9999.0f);
}


// The line of a column whose coupling record has no active cell of the flow
// model under it, on the process that holds the column.
void no_cell_line(int k, int node) {
    const std::string l = " Column (SVAT)" + fmt1("I10", tvkvar().EK(k)) + " has no active cell under coupling id" +
                          fmt1("I10", node) + ": it exchanges no water with the flow model while it has none";
    log_line(l);
    log_flush();
    con_line(l);
}

// SVATs per block of the step start: the few dozen arrays it sweeps take
// some tens of kilobytes per block, well inside the core's own cache.
constexpr int kStepBlock = 512;

// The resistance between the flow model's head and the ponding, and the
// levels the step starts from (for the storage change of the step), of
// SVATs K0 to K1.
void step_start_levels(VDX1VAR_T& x, int K0, int K1) {
    // No resistance while the groundwater stays below the surface (the
    // additional resistance neither, so that only an inundated SVAT has a
    // positive one); the infiltration or the exfiltration resistance
    // otherwise, with the additional one on top.
    for (int k = K0; k <= K1; ++k) {
        float ci = -9999.0f;
        if (x.SURFLSV(k) <= x.HGW(k)) {
            ci = x.HGW(k) > x.HGWGRVF(k) ? x.CTOP_DN(k) : x.CTOP_UP(k);
            if (x.CTOP_ADD(k) > 0.0f) ci = ci > 0.0f ? ci + x.CTOP_ADD(k) : x.CTOP_ADD(k);
        }
        x.RGWPD(k) = ci;
    }
    const auto n = static_cast<std::size_t>(K1 - K0 + 1);
    std::copy_n(&x.HGWGRVF(K0), n, &x.HGWGRVF_OLD(K0));
    std::copy_n(&x.HGW(K0), n, &x.HGWOLD(K0));
    const bool all = all_active(x.ISVACT, K0, K1);
    copy_active(x.DPGW_OLD, x.DPGWSV, x.ISVACT, K0, K1, all);
    copy_active(x.IGW_OLD, x.IGW, x.ISVACT, K0, K1, all);
}

// Sprinkling decision of SVATs K0 to K1; an SVAT that may sprinkle from
// groundwater only books its abstraction for the whole step now. False,
// with IERR at -1, at a land use outside the tables.
bool sprinkling_decision(const TVKCTRL_T& c, TVKVAR_T& v, VDX1VAR_T& x, int K0, int K1, int& IERR) {
    const auto& lu = lusetb();
    for (int k = K0; k <= K1; ++k) {
        if (x.ISVACT(k) < 1) continue;
        const int u = x.LUSV(k);
        if (u < 1 || u > lu.SPCRITLU.size()) {
            both(ld("Land use " + std::to_string(u) + " not in the tables, k=" + std::to_string(v.EK(k))));
            log_flush();
            IERR = -1;
            return false;
        }
        // A pressure-head criterion (below 0) reads the root zone's head, a
        // transpiration one (above 0) the dry ratio; neither is read where
        // the land use does not sprinkle.
        const float crit = lu.SPCRITLU(u) * x.USCL3SV(k);
        const float phrz = crit < 0.0f ? x.PHRZ(1, k) : 0.0f, dry = crit > 0.0f ? x.TRELDRY_DTSW(k) : 0.0f;
        VDX1SPRK(crit, phrz, dry, lu.GISPLU(u), lu.DTMINSPLU(u), lu.DYBGSPLU(u), lu.DYEDSPLU(u),
                 static_cast<float>(c.TIAC), c.TDAYF, x.TSPRK(k), x.SPGIFT(k));
        double q = 0.0;
        if (x.SPGIFT(k) > 1.0e-6f && v.QSPGWMAX(k) > 1.0e-6f && v.QSPSWMAX(k) <= 1.0e-6f) {
            const double a = x.AREASV(k);
            q = std::min({static_cast<double>(v.QSPGWMAX(k)), x.SPGIFT(k) * a / c.DTGW,
                          tervik_gift_rate(lu.GISPLU(u), lu.TIGISPLU(u), a)});
            const int src = v.SPGWSVAT(k), lay = v.SPGWLAY(k);
            if (src >= 1 && src <= v.NXK && lay >= 1 && lay <= v.NLAYMAX) {
                v.QSPGWLAY(src, lay) += q;
                v.QLAYSET = true;
            }
        }
        v.QSPGWDTGW(k) = q;
    }
    return true;
}

}  // namespace

namespace tervik_detail {

void task101(double DT, int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    IERR = 0;
    mark(true, "1");
    both("GRAVLON_end");
    con_line("");
    log_realtime();
    both("Vadorex_begin, tiac = " + tiac_text());
    log_flush();
    if (c.TERVIK_OPT < 1) {
        c.DTGW = DT;
        c.DTGWR = static_cast<float>(DT);
        if (std::fabs(c.DTGW - c.DTGWOLD) > 1.0e-6) {
            if (DT < 1.0 / 1440.0) {
                both(" Attempt to make very small or negative dtgw:" + fmt1("F15.7", c.DTGW));
                log_close();
                IERR = -1;
                return;
            }
            // The storage tables hold the storage change over one step.
            VDX1SIGMA(c.DTGWR, c.LUNINFO);
            c.DTGWOLD = c.DTGW;
        }
    }
    if (!c.LINITDONE) {
        TERVIK_INI(IERR);
        if (IERR != 0) return;
    }
    log_flush();
    ++c.NSTEPGW;
    c.LDAYEND = false;
    const long s = std::lround(1.0 / c.DTGW);
    const bool newday = c.NSTEPGW == 1 || c.NSTEPDAY + 1 > s || c.DTGW >= 1.0;
    if (newday) {
        c.NSTEPDAY = 1;
        c.IDAYNR = static_cast<int>(static_cast<float>(c.TDAY) + 1.0f);
    } else {
        ++c.NSTEPDAY;
    }
    if (c.NSTEPDAY == s || c.DTGW >= 1.0) c.LDAYEND = true;
    if (newday && c.VEGETATION_MDL >= 2) {
        VDX1LUROTA();
        int nact = 0;
        TERVIK_CROP(5, true, nact, IERR);
        if (IERR != 0) return;
    }
    if (c.NSTEPGW == 1) {
        c.ITERUR1ACT = std::max(c.ITERUR1, 30);
        c.ITERUR2ACT = std::max(c.ITERUR2, 50);
    } else {
        c.ITERUR1ACT = c.ITERUR1;
        c.ITERUR2ACT = c.ITERUR2;
    }
    c.TIAC += c.DTGW;
    double r = std::lround(static_cast<float>(c.TIAC));
    if (std::fabs(c.TIAC - r) < c.DTGW * 0.01) c.TIAC = r;
    CONVT(2, c.TDAY, c.IYEAR, c.TIAC);
    c.TDAYF = static_cast<float>(c.TDAY);
    NRTODA(c.IYEAR, c.IDAYNR, c.IMONTH, c.IDAYMON);
    if (c.TDAY < 1.0e-6) {
        c.IDAYMON = 31;
        c.IYEAROUT = c.IYEAR - 1;
    } else {
        c.IYEAROUT = c.IYEAR;
    }
    double f = c.TIAC - std::floor(c.TIAC);
    c.IHOUR = static_cast<int>(24.0 * f);
    if (c.IHOUR == 0) c.IHOUR = 24;
    double rh = 24.0 * f - std::floor(24.0 * f);
    c.IMIN = static_cast<int>(rh * 60.0);
    double rm = rh * 60.0 - c.IMIN;
    c.ISEC = static_cast<int>(rm * 60.0);
    mark(false, "11");
    auto& x = vdx1var();
    // Most models book no layer fluxes at all: their zeros stay as they are.
    if (v.QLAYSET) {
        for (auto* a : {&v.QSPGWLAY, &v.QLAYFLEX})
            for (auto& e : *a) e = 0.0;
        v.QLAYSET = false;
    }
    mark(false, "12");
    if (c.IDAYNR != c.IDAYNRPREV && c.VEGETATION_MDL >= 2) {
        VDX1INIDAY();
        c.IDAYNRPREV = c.IDAYNR;
    }
    // The step sums are cleared array by array, one stream at a time; the
    // levels and the sprinkling decision go block by block, so that a
    // block's arrays stay in the cache from one to the other. None of these
    // reads what another writes, and the groundwater abstractions are added
    // in the order of the SVATs as before.
    VDX1INIDTGW();
    for (int k0 = 1; k0 <= v.NUK; k0 += kStepBlock) {
        const int k1 = std::min(v.NUK, k0 + kStepBlock - 1);
        step_start_levels(x, k0, k1);
        if (!sprinkling_decision(c, v, x, k0, k1, IERR)) return;
    }
    c.LPVDXENDPREV = c.LPVDXEND;
    c.LPVDXEND = c.NSTEPGW == c.POSTVDXO2_OPT * static_cast<int>((c.NSTEPGW + 0.01) / c.POSTVDXO2_OPT);
    if ((c.VEGETATION_MDL == 3 || c.INFILTRATION_MDL >= 1) && c.NSTEPGW >= 2 &&
        tervik_hooks::POSTVDX_THETA != nullptr) {
        tervik_hooks::POSTVDX_THETA(2, 2, c.LPVDXENDPREV, IERR);
        if (IERR != 0) return;
    }
    mark(false, "101");
}

void task102(int& IERR) {
    auto& c = tvkctrl();
    IERR = 0;
    c.NDTSW = static_cast<int>(std::lround(static_cast<float>(c.DTGW) / static_cast<float>(c.DTSW)));
    if (c.NDTSW != 0) {
        master_line(">> DO idtsw=1,nudtsw");
        master_line("     vdx1top");
        for (int i = 1; i <= c.NDTSW; ++i) {
            TERVIK_DTSW_KVL(1, i, IERR);
            if (IERR != 0) return;
        }
    }
    master_line("<< ENDDO");
    std::string l = "Vadorex_end, tiac = " + tiac_text();
    log_line(l);
    con_line(l);
    con_line("");
    log_realtime();
    both("GRAVLON_begin");
    log_flush();
    mark(false, "102");
}

// ---------------------------------------------------------------- iteration

void task2(int ITER, int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    auto& x = vdx1var();
    IERR = 0;
    mark(true, "1");
    if (ITER == 1) {
        for (int k = 1; k <= v.NUK; ++k) x.QDRDTGW(k) = c.QDR_FIX;
        if (c.SUBIRRIGATION_MDL >= 1) {
            TERVIK_FLEXDRAIN(IERR);
            if (IERR != 0) return;
        }
        // What enters the column at the top over the step; the column
        // physics adds the crack infiltration to it.
        // Without coupling records (a run without the flow model) no layer
        // takes abstractions.
        // Before any flux was booked on a layer its zeros are not read.
        const bool layers = v.QLAYFLEX.allocated() && v.NLAYMAX >= 1;
        const bool booked = v.QLAYSET;
        for (int k = 1; k <= v.NUK; ++k) {
            if (x.ISVACT(k) < 1) continue;
            if (layers && x.AREASV(k) > 0.0f)
                x.QSPGWDTGW(k) += static_cast<float>((booked ? v.QLAYFLEX(k, 1) : 0.0) / x.AREASV(k));
            x.RECHASL(k) = x.ISVACT(k) == 1 ? vdx::top_recharge(k) : 0.0f;
        }
        // The column takes up the step's water once; the later iterations
        // only follow the flow model's head through the flux QGRVF.
        VDX1UNSA(c.DTGWR, c.LUNINFO, IERR);
        if (IERR != 0) return;
    }
    if (c.TERVIK_OPT >= 1) {
        mark(false, "02");
        return;
    }
    if (ITER >= 2) {
        // Each block's storage coefficients are handed out while they are in
        // the cache.
        int n = 1;
        VDX1POSTFM_SC1(c.NSTEPGW, ITER, v.NUK, x.IGWSTAT, c.ITERUR1ACT, c.ITERUR2ACT,
                       v.GRVINORDER ? kExchangeBlock : 0,
                       [&](int k0, int k1) { n = grv_handout_part(ITER, k0, k1, n); });
    } else {
        GRV_HANDOUT(ITER);
    }
    mark(false, "02");
}

void task3(int ITER, int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    auto& x = vdx1var();
    const auto& u = unsatb();
    IERR = 0;
    mark(true, "3");
    // The flow model's heads of the SVATs k0..k1, from their layer-1
    // records in file order; the last SVAT's call takes every record left.
    int n = 1;
    auto place = [&](int k0, int k1) {
        if (k1 >= k0) std::copy(&x.HGWGRVF(k0), &x.HGWGRVF(k1) + 1, &x.HGWGRVF_IT(k0));
        if (c.TERVIK_OPT >= 1) return;
        if (n > v.NGRVREC) return;
        // The depth of the lowest level the tables cover, held over the
        // records: each record's stores would otherwise have it read again.
        const float lowest = u.DPGWTB(u.IGMIN - 1);
        // The SVATs' arrays one pointer each (Sweep, element k - 1 for SVAT
        // k of 1..NXK) and the record number in a register: through the
        // arrays and the captured count every record read them again.
        const Sweep at{1, v.NXK};
        const auto surflsv = at(x.SURFLSV), dbotsv = at(x.DBOTSV), sc1 = at(x.SC1), scbotsv = at(x.SCBOTSV),
                   hgwgrvf = at(x.HGWGRVF), hgwgrvf_it = at(x.HGWGRVF_IT), dpgwgrvf = at(x.DPGWGRVF),
                   hgw = at(x.HGW);
        const auto igwstat = at(x.IGWSTAT), isvact = at(x.ISVACT);
        const float nodata = v.HEADNODATA;
        int r = n;
        for (; r <= v.NGRVREC; ++r) {
            const int k = v.GRV.COL(r);
            if (k <= 0) continue;  // no SVAT, or a layer below the first
            if (k > k1 && k1 < v.NUK) break;
            const std::ptrdiff_t i = k - 1;
            // Below the lowest level the tables cover the column is left
            // alone, with the storage coefficient of its bottom.
            const float surf = surflsv[i];
            const float b = surf - dbotsv[i];
            const float h = v.GRV.HEAD(r);
            float hf;
            if (h == nodata) {
                // No active cell under the column: it exchanges nothing and
                // follows its own level, where a cell it gets again will
                // find it.
                if (igwstat[i] != kIgwstatNoCell) no_cell_line(k, v.GRV.NODE(r));
                igwstat[i] = kIgwstatNoCell;
                hf = hgw[i];
            } else if (h > b) {
                igwstat[i] = isvact[i];
                hf = h;
            } else {
                igwstat[i] = -1;
                hf = b;
                sc1[i] = scbotsv[i];
            }
            hf = std::min(hf, surf - lowest - 1.0f);
            hgwgrvf[i] = hf;
            if (std::fabs(hf - hgwgrvf_it[i]) > 500.0f && hgwgrvf_it[i] > -9998.0f) {
                std::string l = " Large change of ground waterlevel:";
                both(l);
                both(" Index of mapped unit (GRV2VDX mapping file)=" + fmt1("I10", r));
                both("  - Old ground water level =" + fmt1("F10.2", hgwgrvf_it[i]));
                both("  - New ground water level =" + fmt1("F10.2", hf));
                log_flush();
            }
            dpgwgrvf[i] = surf - hf;
        }
        n = r;
    };
    // Block by block only when the records come in the order of their
    // SVATs: a block's records are then the next ones in the file.
    VDX1POSTFM_QGRVF(c.DTGWR, c.NSTEPGW, ITER, c.ITERUR1ACT, c.ITERUR2ACT, true, false, IERR,
                     v.GRVINORDER ? kExchangeBlock : 0, place);
    if (IERR != 0) return;
    mark(false, "32");
}

// ---------------------------------------------------------------- end of a step

void period_block(int& IERR) {
    auto& c = tvkctrl();
    IERR = 0;
    mark(true, "1");
    PRNSVATPERBDA(IERR);
    if (IERR != 0) return;
    // The rasters take the period length from the period's start, so they
    // come before the start moves on.
    if (c.VGF_PER > 0) PRNVGFPERBDA(c.LDAYEND);
    mark(false, "461");
    // The next period sums from 0, once this period's output is written.
    VDX1INICUMPER();
    c.TLASTPER = c.TIAC;
    c.IPEROUT = 0;
    both("Vadorex_finalize&write_end, tiac = " + tiac_text());
    log_flush();
    mark(false, "463");
}

void post_block(int& IERR) {
    auto& c = tvkctrl();
    IERR = 0;
    mark(true, "1");
    PRNMA(1, IERR);
    if (IERR != 0) return;
    VDX1INICUMPER_PVDX();
    c.TLASTPVDX = static_cast<float>(c.TIAC);
    c.LFRACNEW = true;
    mark(false, "TS4");
}


void task4(int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    auto& x = vdx1var();
    IERR = 0;
    mark(true, "4");
    log_line("");
    master_line("");
    log_flush();
    both("GRAVLON_end");
    master_line("");
    log_realtime();
    both("Vadorex_finalize&write_begin,tiac = " + tiac_text());
    mark(false, "41");
    tervik_drainage_volumes();
    mark(false, "421");
    VDX1BD(0, IERR);
    if (IERR != 0) return;
    mark(false, "422");
    if (c.POSTVDX_OPT == 1) VDX2POSTVDXDIVDRA();
    mark(false, "423");
    VDX1OLD();
    if (c.NSTEPGW == 2) VDX1SAV(-1, c.TDAY, kVadorexVersion);
    else if (c.SVAT_SAV == 10 && c.NSTEPGW < 367) VDX1SAV(-c.NSTEPGW, c.TDAY, kVadorexVersion);
    // The crop state of a yearly save is written after the day's crop step
    // below, so that it holds the whole of the year's last day, as the soil
    // state saved here does: a run started from both goes on where this one
    // stands.
    bool crop_save_due = false;
    if (c.SVAT_SAV > 0 && c.TDAY < static_cast<double>(0.001f) && c.IYEAR == c.IYSAVNEXT) {
        VDX1SAV(-c.IYSAVNEXT, c.TDAY, kVadorexVersion);
        crop_save_due = c.VEGETATION_MDL > 1;
        c.IYSAVNEXT += c.SVAT_SAV;
    }
    mark(false, "424");
    // What the surface-water model gets: the run-on accumulated since the
    // last post-processing output, as a volume.
    for (auto& e : v.KRV.RUNON) e = 0.0f;
    for (auto& e : v.KRV.SPRDEM) e = 0.0f;
    for (int j = 1; j <= v.NLSWK; ++j) {
        const int s = v.KRV.REC(j);
        const int k = s >= 1 && s <= v.NXKREC ? v.KMAP(s) : 0;
        if (k <= 0) continue;
        v.KRV.RUNON(j) = static_cast<float>(static_cast<double>(x.AREASV(k)) * x.QRUN_PVDX(k));
    }
    mark(false, "425");
    if (c.DTGW + c.TIAC - c.TNEXTSW > 0.0001) {
        READT(IERR);
        if (IERR != 0) return;
    }
    if (c.POSTVDX_TIM == 0) c.IPVDXOUT = c.IPEROUT;
    else if (c.POSTVDX_TIM == 1 && !c.LDAYEND) c.IPVDXOUT = 0;
    else c.IPVDXOUT = 1;
    mark(false, "43");
    PRNSVATDTSWCSV(c.NDTSW);
    PRNSVATDTGWBDA();
    PRNSVAT2GWDTGWBDA(IERR);
    if (IERR != 0) return;
    mark(false, "45");
    if (c.POSTVDX_OPT != 0 && c.TERVIK_OPT != 0 && c.IPVDXOUT > 0) {
        post_block(IERR);
        if (IERR != 0) return;
    }
    if (c.OUTPUTPERIOD_OPT == 1 && c.IPEROUT >= 1) {
        period_block(IERR);
        if (IERR != 0) return;
    }
    mark(true, "1");
    if (c.LDAYEND) {
        if (c.VEGETATION_MDL > 1) {
            master_line("");
            log_realtime();
            con_line("CORVAL_begin");
            log_line("CORVAL_begin");
            log_flush();
            auto& mf = manfac();
            if (mf.LUNMANFAC > 0) {
                // The management factors of the day that has just ended.
                int errmf = 0;
                READMANFAC(errmf, mf.LUNMANFAC, c.TIAC - 1.0, c.TIAC, IERR);
                if (IERR != 0) return;
            }
            int nact = 0;
            for (int task : {6, 3, 4, 7}) {
                if (task == 3 && c.SVAT_VG_DAY_CSV != 1) continue;
                if (task == 4 && !(c.IPEROUT > 0 && c.SVAT_VG_PER_CSV == 1)) continue;
                TERVIK_CROP(task, true, nact, IERR);
                if (IERR != 0) return;
            }
            both("CORVAL_end, number of active units = " + fmt1("I8", nact));
        }
        VDX1VG(c.LUNINFO, c.EVAPOTRANSPIRATION_MDL, static_cast<int>(static_cast<float>(c.TDAY)) + 1, IERR);
        if (IERR != 0) return;
        both("Vadorex_rootzone_update_begin");
        VDX1VGRZWC(c.NSTEPGW, c.LUNINFO, IERR);
        if (IERR != 0) return;
        both("Vadorex_rootzone_update_end  ");
        log_flush();
    }
    if (crop_save_due) {
        int nact = 0;
        TERVIK_CROP(8, true, nact, IERR);
        if (IERR != 0) return;
    }
    mark47();
    master_line("");
    log_realtime();
    both("GRAVLON_begin");
    log_flush();
}

void task5(int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    const auto& m = msgcnt();
    IERR = 0;
    both("GRAVLON_END");
    both("Vadorex_begin, tiac = " + tiac_text());
    mark(true, "5");
    for (int k = 1; k <= v.NXK; ++k) vdx1var().VSPSWSUPST(k) = static_cast<float>(v.VSPSWSUP(k));
    VDX1SAV(0, c.TDAY, kVadorexVersion);
    if (c.POSTVDX_OPT >= 1) {
        POSTVDX(3, c.POSTVDX_OPT, static_cast<float>(c.TIAC), c.TDAYF, c.IYEAROUT, c.IMONTH, c.IDAYMON, c.IHOUR,
                c.IMIN, c.ISEC, c.LDEKANTO, unsatb().PINCODE, IERR);
        if (IERR != 0) return;
    }
    if (c.VEGETATION_MDL > 1) {
        int nact = 0;
        TERVIK_CROP(8, false, nact, IERR);
        if (IERR != 0) return;
    }
    long ti = 0, tw = 0, te = 0;
    for (int i = 1; i <= 100; ++i) {
        ti += m.MSGCNTI[i];
        tw += m.MSGCNTW[i];
        te += m.MSGCNTE[i];
    }
    const std::string b20(20, ' ');
    log_line("");
    log_line("** I29  Vadorex   **  Number of informative messages = " + fmt1("I10", ti));
    log_line(b20 + " Number of warnings             = " + fmt1("I10", tw));
    log_line(b20 + " Number of errors               = " + fmt1("I10", te));
    log_line("");
    log_line("** I30  Vadorex   **  List of informative messages, warnings and errors");
    log_line(b20 + " Code        ##");
    const std::pair<char, const std::array<int, 101>*> tables[] = {{'I', &m.MSGCNTI}, {'W', &m.MSGCNTW}, {'E', &m.MSGCNTE}};
    for (const auto& [kind, t] : tables) {
        for (int i = 1; i <= 99; ++i) {
            if ((*t)[static_cast<std::size_t>(i)] > 0) {
                // Room for any int: at -O1 the compiler no longer sees that i < 100.
                char code[16];
                std::snprintf(code, sizeof code, "%c%02d", kind, i);
                log_line(std::string(22, ' ') + code + fmt1("I10", (*t)[static_cast<std::size_t>(i)]));
            }
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && !VUV7MPIMASTERWRITE()) break;
        auto out = pass == 0 ? log_line : con_line;
        out("");
        out("** I28  tervik   **  E N D   O F   V A D O R E X");
        out(std::string(21, ' ') + std::string(29, '-'));
    }
    master_line("");
    log_realtime();
    log_close();
    int u = IGETUNIT(1001, 10000);
    if (OSD_OPEN2(u, 1, "Vadorex.ok", "REPLACE,FORMATTED,SEQUENTIAL") == 0) fio::close(u);
    if (c.LUNTIMESIM > 0) fio::close(c.LUNTIMESIM);
    c.LUNTIMESIM = 0;
    // The output database's files, so that a further simulation in the same
    // process can replace them.
    {
        auto& d = prndb();
        auto shut = [](int& u) {
            if (u > 0 && fio::is_open(u)) fio::close(u);
            u = 0;
        };
        for (int* u : {&d.LUKEYPER, &d.LUTIMPER, &d.LUTOTPER, &d.LUTOTDTGW, &d.LUKEYS2G, &d.LUTIMS2G, &d.LUBDAS2G})
            shut(*u);
        for (auto* a : {&d.LUSVATPER, &d.LUSVATDTGW, &d.LUSVATDTSW})
            for (auto& u : *a) shut(u);
    }
    if (c.LUNINFOSVAT > 0) fio::close(c.LUNINFOSVAT);
    if (metevar().IUMETE > 0) fio::close(metevar().IUMETE);
    if (c.VEGETATION_MDL > 1) {
        int nact = 0;
        TERVIK_CROP(9, false, nact, IERR);
        if (IERR != 0) return;
    }
    if (fio::exists("run.log")) {
        u = IGETUNIT(1001, 10000);
        if (OSD_OPEN2(u, 1, "succes.out", "REPLACE,FORMATTED,SEQUENTIAL") == 0) fio::close(u);
    }
    mark(false, "05");
}

}  // namespace tervik_detail

}  // namespace vdx
