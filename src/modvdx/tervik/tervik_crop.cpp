#include "tervik_crop.hpp"

#include <algorithm>
#include <string>

#include "crop.hpp"
#include "crop_growth.hpp"
#include "prnvgf.hpp"
#include "fio_units.hpp"
#include "lusetb.hpp"
#include "manfac.hpp"
#include "osd_open.hpp"
#include "convt.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1var.hpp"
#include "vuv7mpiwrp.hpp"

namespace vdx {

namespace {

// Per-SVAT arrays of the crop's argument list that the model keeps no
// array for: the management factor of the day (1 without management-factor
// input) and the two arrays the crop model only passes on.
struct CROPCALL_T {
    vesk::Array<float, 1> MANFAC, ARR34, ARR41;
    int NCROPUNIT = 0;
};
CROPCALL_T& cropcall() {
    static CROPCALL_T c;
    return c;
}

void sized(vesk::Array<float, 1>& a, int n, float v) {
    if (!a.allocated() || a.size() != n) a.allocate(n);
    a.fill(v);
}

}  // namespace

void TERVIK_CROP(int TASK, bool DATED, int& NACTIVE, int& IERR) {
    const TVKCTRL_T& c = tvkctrl();
    TVKVAR_T& v = tvkvar();
    VDX1VAR_T& x = vdx1var();
    LUSETB_T& l = lusetb();
    CROPCALL_T& cc = cropcall();
    const int n = v.NUK;
    if (!cc.MANFAC.allocated() || cc.MANFAC.size() != n) {
        sized(cc.MANFAC, n, 1.0f);
        sized(cc.ARR34, n, 0.0f);
        sized(cc.ARR41, n, 0.0f);
    }
    // The management factor of each unit: the day's mean of its cell in the
    // management-factor input, read before the day's crop tasks; 1 where
    // the run has none.
    const MANFAC_T& mf = manfac();
    if (DATED && mf.LUNMANFAC > 0 && mf.MANFACMEAN.allocated())
        for (int k = 1; k <= n; ++k) {
            const int e = v.EK(k);
            if (e >= 1 && e <= mf.ROWMANFAC.size()) cc.MANFAC(k) = mf.MANFACMEAN(mf.ROWMANFAC(e), mf.COLMANFAC(e));
        }
    auto& maxresp = cropside().MAXRESPF;
    if (!maxresp.allocated() || maxresp.size() != n) sized(maxresp, n, 1.0f);
    const int y = DATED ? c.IYEAROUT : 0, mo = DATED ? c.IMONTH : 0, d = DATED ? c.IDAYMON : 0,
              h = DATED ? c.IHOUR : 0, mi = DATED ? c.IMIN : 0, s = DATED ? c.ISEC : 0;
    const float t = DATED ? c.TDAYF : 0.0f;
    VGMDLTASK(c.VEGETATION_MDL, c.INDIRECTDAMAGE_MDL, TASK, y, mo, d, h, mi, s, t, c.CO2, l.NVG, n, c.NXLVAGE_DIM,
              c.SVAT_VG_DAY_CSV, c.SVAT_VG_PER_CSV, v.NSVATCSV, v.SELSVATCSV, v.EK, x.AREASV, x.LATSV, x.TEMPSUMSV,
              x.TMINDSV, x.TMAXDSV, x.RADSUMSV, x.TPOT_DAY, x.TACT_DAY, x.TREL_DAY, x.TRELDRY_DAY, x.TRELWET_DAY,
              x.TRELSALT_DAY, cc.MANFAC, x.VGSV, cc.ARR34, x.RZDSV, x.IVGKIND, x.RZDACTSV, x.LAI, x.SLCV, x.HTVG,
              cc.ARR41, maxresp, x.FTCROPSV, l.ALBEDOVG, l.RSCVG, l.RSWVG, l.KDIFVG, l.KDIRVG, cc.NCROPUNIT, NACTIVE,
              IERR);
    if (TASK == 1 && IERR == 0) {
        // The crop rasters: the keys the crop model selected, their values
        // read from its registries.
        PRNVGF_T& g = prnvgf();
        for (int m = 0; m < NCROPVGF; ++m) g.VGF_CRPSEL[static_cast<std::size_t>(m)] = sel_key_flags()[static_cast<std::size_t>(m)];
        VGFCROPSOURCE& src = vgfcropsource();
        src.active = [](int i) { return vdx1var().IVGKIND(i) > 1; };
        src.entry = [](int m, int i) {
            const int s = crop_slot_of(i);
            return s >= 1 ? crop_key_value(m, s, vdx1var().VGSV(i)) : 0.0f;
        };
    }
}

void TERVIK_CROP_START(int& IERR) {
    const TVKCTRL_T& c = tvkctrl();
    TVKVAR_T& v = tvkvar();
    LUSETB_T& l = lusetb();
    auto both = [](const std::string& line) {
        log_line(line);
        master_line(line);
    };
    both(" Reading files of vegetations simulated by CORVAL");
    log_flush();
    int nact = 0;
    TERVIK_CROP(0, false, nact, IERR);
    if (IERR != 0) return;
    const VDX1VAR_T& x = vdx1var();
    if (c.POSTVDX_OPT == 2) {
        const int u = IGETUNIT(1001, 10000);
        if (u < 0 || OSD_OPEN2(u, 1, "sel_svat_post.inp", "REPLACE,FORMATTED,SEQUENTIAL") != 0) {
            both(" sel_svat_post.inp cannot be written");
            IERR = -1;
            return;
        }
        IntLines line(u);
        for (int k = 1; k <= v.NUK; ++k)
            if (x.IVGKIND(k) > 1) line(v.EK(k), 10);
        fio::close(u);
    }
    for (int vg = 1; vg <= l.NVG; ++vg) {
        if (!(l.ALBEDOVG(vg) > -9999.0f)) continue;
        both("  -->vegetation parameters from CORVAL , vg = " + fmt1("I3", vg));
        log_flush();
    }
    // Land uses of such a vegetation type take its surface parameters.
    for (int lu = 1; lu <= l.NLU; ++lu) {
        const int vg = l.VGLU(lu);
        if (vg < 1 || vg > l.NVG || !(l.ALBEDOVG(vg) > -9999.0f)) continue;
        l.ALBEDOLU(lu) = l.ALBEDOVG(vg);
        l.RSCLU(lu) = l.RSCVG(vg);
        l.RSWLU(lu) = l.RSWVG(vg);
        l.KDIFLU(lu) = l.KDIFVG(vg);
        l.KDIRLU(lu) = l.KDIRVG(vg);
    }
    // The units of every process together. A unit of the overlap is
    // simulated by both of its processes but belongs to one: only there
    // is it counted.
    int own = 0;
    for (int k = 1; k <= v.NUK; ++k) {
        if (x.IVGKIND(k) <= 1) continue;
        const int e = v.EK.allocated() && k <= v.EK.size() ? v.EK(k) : 0;
        if (!v.KMAP.allocated() || e < 1 || e > v.KMAP.size() || v.KMAP(e) > 0) ++own;
    }
    log_line(" Units simulated with CORVAL on this process: " + std::to_string(cropcall().NCROPUNIT) + ", of them " +
             std::to_string(own) + " its own");
    // Their SVAT numbers in crop-slot order: the order of the records of
    // this process's crop state file.
    IntLines line(tvkctrl().LUNINFO);
    for (int k = 1; k <= v.NUK; ++k)
        if (x.IVGKIND(k) > 1) line(v.EK.allocated() && k <= v.EK.size() ? v.EK(k) : k, 10);
    double total = own, work = 0.0;
    VUV7MPIWRPALLSUMD(&total, &work, 1);
    both("  -->number of units simulated with CORVAL = " + fmt1("I8", static_cast<int>(total)));
    log_flush();
}

}  // namespace vdx
