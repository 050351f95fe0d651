// The post-processor's driver: set-up with its unit tables and selections,
// the step with each unit's work in a fixed order, the end of the run and
// the restore of the step-start state when the coupled run repeats a step.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "convt.hpp"
#include "dekanto.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx.hpp"
#include "printma.hpp"
#include "pvdx_util.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1var.hpp"

namespace postvdx {

namespace {

// Reports a failure to the log and to pcon_all and sets IERR to -1. It does not end the run: the
// caller has to return, and set-up stops at the first nonzero IERR.
void drv_fail(const std::string& text, int& IERR) {
    detail::plog(text);
    detail::plog_flush();
    detail::pcon_all(text);
    IERR = -1;
}

// VGF_DEKANTO_PER is left out on purpose of the result: callers that need the cell tables for it
// as well test it next to this call.
bool drv_grids_on() {
    const POSTVDXSWITCH_T& s = postvdxswitch();
    return s.VGF_THETA || s.VGF_PHEAD || s.VGF_SOLCON;
}

// The unit map: local index of every handed-over unit number, negative for
// a unit the model flags with a negative map entry.
void drv_unit_map() {
    const vdx::POSTVDXIN_T& in = vdx::postvdxin();
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    POSTVDXVAR_T& p = postvdxvar();
    PVDXSELECT_T& sel = pvdxselect();
    // A negative count becomes zero, so the loops over units simply do not run.
    p.NUKP = std::max(in.NPVDXSVAT, 0);
    // One spare element lets the local index start at 1. The numbers are kept between two passes,
    // because ME can only be sized once the largest unit number is known.
    std::vector<int> number(static_cast<std::size_t>(p.NUKP) + 1, 0);
    sel.NSVATMAX_P = 0;
    for (int i = 1; i <= p.NUKP; ++i) {
        const int k = in.PVDXKSVAT(i);
        // An index outside EK gives number 0; such a unit gets EM(i) = 0 and no entry in ME.
        const int n = k >= 1 && k <= v.EK.size() ? v.EK(k) : 0;
        const bool flagged = n >= 1 && n <= v.KMAP.size() && v.KMAP(n) < 0;
        // The sign carries the flag from here to ME. If local unit 2 has number 7 and KMAP(7) is
        // negative, number becomes -7, which gives EM(2) = 7 and ME(7) = -2.
        number[static_cast<std::size_t>(i)] = flagged ? -n : n;
        sel.NSVATMAX_P = std::max(sel.NSVATMAX_P, n);
    }
    sel.EM.allocate(p.NUKP);
    sel.ME.allocate(sel.NSVATMAX_P);
    sel.ME.fill(0);
    for (int i = 1; i <= p.NUKP; ++i) {
        const int n = number[static_cast<std::size_t>(i)];
        sel.EM(i) = std::abs(n);
        // ME is 0 for a number without a local unit and negative for a flagged one, so its readers
        // test for 0 or take the absolute value before using it as an index.
        if (n != 0) sel.ME(std::abs(n)) = n > 0 ? i : -i;
    }
}

// The output grid of the model as para_sim.inp gives it.
void drv_copy_grid() {
    const vdx::TVKCTRL_T& c = vdx::tvkctrl();
    PVDXSELECT_T& sel = pvdxselect();
    // drv_vgf_cells later overwrites these fields with the window's grid, so this has to run
    // first, while the counts still describe the whole grid.
    sel.VGFNCOL = c.VGFNCOL0;
    sel.VGFNROW = c.VGFNROW0;
    sel.VGFSX = c.VGFSX0;
    sel.VGFSY = c.VGFSY0;
    sel.VGFXMIN = c.VGFXMIN0;
    sel.VGFYMIN = c.VGFYMIN0;
    sel.VGFNODATA = c.VGFNODATA;
}

// vgf_svat.inp: the grid row and column of each unit number; then the
// output grid is cut to the window of this process's units.
bool drv_vgf_cells(int& IERR) {
    PVDXSELECT_T& sel = pvdxselect();
    const std::string file = "vgf_svat.inp";
    const int u = vdx::IGETUNIT(1001, 10000);
    if (u <= 0 || OSD_OPEN2(u, 1, file, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
        drv_fail(" File vgf_svat.inp needed for vgf_par=1", IERR);
        return false;
    }
    const fio::Format& f = fio::cached_format("(3I10)");
    std::string line;
    int nmax = 0;
    // Gives the next record that is not blank and returns false at the end of the file. Any other
    // read or format error ends in fio::fatal. Both passes over the file use it.
    auto next = [&](int& n, int& row, int& col) {
        for (;;) {
            const int e = fio::unit(u).read_record(line);
            if (e == fio::IOS_EOF) return false;
            if (e != 0) fio::fatal(u, e);
            if (line.find_first_not_of(' ') == std::string::npos) continue;
            std::string err;
            if (fio::read_formatted(line, f, {&n, &row, &col}, &err) != 0) fio::fatal(u, err);
            return true;
        }
    };
    // The first pass only looks for the largest unit number, which sizes the tables; the second
    // pass, after the rewind, fills them.
    for (int n = 0, row = 0, col = 0; next(n, row, col);) nmax = std::max(nmax, n);
    // Units above the model's last keep no cell, so the tables end there,
    // however large a number the file gives (ten digits would take gigabytes).
    nmax = std::min(nmax, std::max(sel.NSVATMAX_P, 0));
    // The tables start at index 0 because EM(i) can be 0 for a unit without a number, and the
    // window loops below look that entry up. It stays 0, which means no cell.
    sel.PVDX_VGF_IXE.allocate({0, nmax});
    sel.PVDX_VGF_IYE.allocate({0, nmax});
    sel.PVDX_VGF_IXE.fill(0);
    sel.PVDX_VGF_IYE.fill(0);
    fio::unit(u).rewind();
    for (int n = 0, row = 0, col = 0; next(n, row, col);) {
        if (n < 0 || n > nmax) continue;
        // Number 0, numbers without a local unit and flagged units (negative ME) get no cell, and
        // their row and column are not checked against the grid.
        if (n > sel.NSVATMAX_P || n < 1 || sel.ME(n) <= 0) {
            sel.PVDX_VGF_IXE(n) = 0;
            sel.PVDX_VGF_IYE(n) = 0;
            continue;
        }
        // Row 0 is a unit without a cell; a cell in a row needs its column
        // too, or the window of the grid would start before its first one.
        const auto refuse = [&](const std::string& l) {
            fio::close(u);
            detail::plog(l);
            detail::plog_flush();
            detail::pcon_all(l);
            detail::pcon_all(" Fatal error postvdx");
            IERR = -1;
            return false;
        };
        if (row > 0 && col == 0) {
            const long long rec = fio::unit(u).record_number();
            return refuse(" vgf-COL-id of svat= " + vdx::fmt1("I10", n) + " is 0 in a row of the grid, in " + file +
                          ", record " + std::to_string(rec));
        }
        // Zero passes this test, since it stands for no cell. When both row and column are out of
        // range, the message names the row.
        if (row > sel.VGFNROW || col > sel.VGFNCOL || row < 0 || col < 0) {
            const bool r = row > sel.VGFNROW || row < 0;
            return refuse(std::string(r ? " vgf-ROW-id of svat= " : " vgf-COL-id of svat= ") + vdx::fmt1("I10", n) +
                          (r ? " is greater than vgf_nrow" : " is greater than vgf_ncol"));
        }
        // The loops below test only the row, so a record with row 0 counts as having no cell
        // whatever its column is.
        sel.PVDX_VGF_IYE(n) = row;
        sel.PVDX_VGF_IXE(n) = col;
    }
    fio::close(u);
    // The window of this process's units.
    int cmin = 1000000000, cmax = 0, rmin = 1000000000, rmax = 0;
    for (int i = 1; i <= postvdxvar().NUKP; ++i) {
        const int n = sel.EM(i);
        // The comparison with nmax must come first: the file may end at a lower number than this
        // unit's, and then the tables have no entry for it.
        if (n > nmax || sel.PVDX_VGF_IYE(n) == 0) continue;
        cmin = std::min(cmin, sel.PVDX_VGF_IXE(n));
        cmax = std::max(cmax, sel.PVDX_VGF_IXE(n));
        rmin = std::min(rmin, sel.PVDX_VGF_IYE(n));
        rmax = std::max(rmax, sel.PVDX_VGF_IYE(n));
    }
    // A stored row above 0 has a column of at least 1, so cmax stays 0 only if no unit here has a
    // cell.
    const bool empty = cmax == 0;
    if (!empty) {
        for (int i = 1; i <= postvdxvar().NUKP; ++i) {
            const int n = sel.EM(i);
            if (n > nmax || sel.PVDX_VGF_IYE(n) == 0) continue;
            // Cells are renumbered from the window's first column and row: with cmin = 12, column
            // 12 becomes 1 and column 15 becomes 4.
            sel.PVDX_VGF_IXE(n) -= cmin - 1;
            sel.PVDX_VGF_IYE(n) -= rmin - 1;
        }
        // Reduces a list of cell sizes to cells lo to hi and moves the origin over the cells
        // dropped before it. With from_end the origin lies at the far end of the numbering, as for
        // y, where the dropped cells are those above hi.
        auto cut = [](D1& sz, double& origin, int lo, int hi, int n, bool from_end) {
            if (sz.size() == 1) {
                // A single size holds for all cells. With size 25, a first column of 12 moves the
                // origin by 11 * 25 = 275; with 100 rows and a last row of 40, y moves by 60 * 25
                // = 1500.
                origin += static_cast<double>(from_end ? n - hi : lo - 1) * sz(1);
                return;
            }
            // With a size per cell, the origin moves by the sum of the dropped sizes, as far as
            // the list goes.
            if (from_end) {
                for (int j = hi + 1; j <= std::min<int>(n, static_cast<int>(sz.size())); ++j) origin += sz(j);
            } else {
                for (int j = 1; j <= lo - 1 && j <= sz.size(); ++j) origin += sz(j);
            }
            D1 w(hi - lo + 1);
            // Cells beyond the end of the list take its last size, so the new list always has one
            // size per cell of the window.
            for (int j = lo; j <= hi; ++j) w(j - lo + 1) = j <= sz.size() ? sz(j) : sz(sz.size());
            sz = w;
        };
        // Both cuts come before the counts are replaced, because the y cut needs the row count of
        // the whole grid.
        if (sel.VGFSX.size() >= 1) cut(sel.VGFSX, sel.VGFXMIN, cmin, cmax, sel.VGFNCOL, false);
        if (sel.VGFSY.size() >= 1) cut(sel.VGFSY, sel.VGFYMIN, rmin, rmax, sel.VGFNROW, true);
        sel.VGFNCOL = cmax - cmin + 1;
        sel.VGFNROW = rmax - rmin + 1;
    } else {
        // Without cells the grid shrinks to 0 by 0, and the origin and sizes stay as they were.
        sel.VGFNCOL = 0;
        sel.VGFNROW = 0;
    }
    sel.PVDX_VGF_VARIXIY.allocate(sel.VGFNCOL, sel.VGFNROW);
    return true;
}

}  // namespace

namespace detail {

// DLdra_svat.inp: per unit number the depths and spacings of its five
// drainage systems.
bool read_drainage_systems(int& IERR) {
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSELECT_T& sel = pvdxselect();
    // Filled before the file is tried, so that units read as no data when the file is absent and
    // the option lets the run go on.
    p.DDRA_M.fill(kNoData);
    p.LDRA_M.fill(kNoData);
    const std::string file = "DLdra_svat.inp";
    const int u = vdx::IGETUNIT(1001, 10000);
    if (!fio::exists(file) || u <= 0 || OSD_OPEN2(u, 1, file, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
        // Only option 1 cannot do without the file. For other options a missing file is a normal
        // outcome and the function returns true.
        if (pvdxdriver().POSTVDX_OPT == 1) {
            drv_fail(" Dldra_svat.inp needed for postvdx_opt=1", IERR);
            detail::pcon_all(" Terminal error PostVadorex");
            return false;
        }
        return true;
    }
    fio::UnitRecordSource src(u);
    fio::ListReader reader(src);
    // The targets of a record, made once for all of them; what a record
    // leaves out reads as no data.
    int num = 0;
    // Ten values per record: places 0 to 4 for the depths, 5 to 9 for the spacings. The targets
    // below point into this vector, so it may be refilled but never resized.
    std::vector<float> v(10, kNoData);
    std::vector<fio::FTarget> t{&num};
    for (float& x : v) t.emplace_back(&x);
    std::string line;
    // The file must hold a record for every number from 1 to NSVATMAX_P, in that order, also for
    // numbers without a local unit.
    for (int n = 1; n <= sel.NSVATMAX_P; ++n) {
        std::string err;
        // A number without a local unit still has its record, which is read as a raw line and
        // dropped to keep the file in step with n.
        if (sel.ME(n) == 0) {
            const int e = fio::unit(u).read_record(line);
            if (e != 0) fio::fatal(u, e);
            continue;
        }
        // The absolute value lets flagged units get their drainage data too.
        const int i = std::abs(sel.ME(n));
        num = 0;
        std::fill(v.begin(), v.end(), kNoData);
        const int e = detail::read_table_record(reader, u, line, num, v, t, &err);
        if (e == fio::IOS_EOF) fio::fatal(u, fio::IOS_EOF);
        if (e != 0) fio::fatal(u, err);
        // A missing or misplaced record shows up as a different number here. Going on would give
        // units the data of their neighbours.
        if (num != n) {
            const std::string l1 = " Dldra_svat.inp does not contain all svat-records";
            const std::string l2 = " k = " + vdx::fmt1("I10", n);
            for (const std::string& l : {l1, l2}) {
                detail::plog(l);
                detail::pcon_all(l);
            }
            detail::plog_flush();
            detail::pcon_all(" Terminal error, see log file");
            fio::close(u);
            IERR = -1;
            return false;
        }
        for (int s = 1; s <= kNSys; ++s) {
            // System 1 takes its depth from v[0] and its spacing from v[5]; system 5 takes v[4]
            // and v[9].
            p.DDRA_M(i, s) = v[static_cast<std::size_t>(s - 1)];
            p.LDRA_M(i, s) = v[static_cast<std::size_t>(s + 4)];
        }
    }
    fio::close(u);
    return true;
}

}  // namespace detail

namespace {

// sel_svat_ext.inp: the external number of each local unit, which names
// its profile files; without it the local index does.
void drv_external_numbers() {
    PVDXSELECT_T& sel = pvdxselect();
    const int n = postvdxvar().NUKP;
    sel.SVAT_M.allocate(n);
    // The local indices go in first, so the early return without a file leaves a complete table.
    for (int i = 1; i <= n; ++i) sel.SVAT_M(i) = i;
    const std::string file = "sel_svat_ext.inp";
    const int u = vdx::IGETUNIT(1001, 10000);
    if (!fio::exists(file) || u <= 0 || OSD_OPEN2(u, 1, file, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return;
    fio::UnitRecordSource src(u);
    fio::ListReader reader(src);
    // The values follow the order of the local units, not the unit numbers, and a file with fewer
    // than NUKP values is fatal.
    for (int i = 1; i <= n; ++i) {
        std::string err;
        const int e = reader.read({&sel.SVAT_M(i)}, &err);
        if (e == fio::IOS_EOF) fio::fatal(u, fio::IOS_EOF);
        if (e != 0) fio::fatal(u, err);
    }
    fio::close(u);
}

// The model's coupling record of each unit in the top layer, which carries
// the water levels of its drainage systems.
void drv_coupling_records() {
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSELECT_T& sel = pvdxselect();
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    // Zero stands for a unit without a coupling record, and it remains for all units when the
    // model has no coupling table.
    p.IGRVREC_M.fill(0);
    if (!v.GRV.SVAT.allocated()) return;
    for (int r = 1; r <= v.NGRVREC; ++r) {
        const int n = v.GRV.SVAT(r);
        // Records of other layers and of units not held here are passed over. If a unit has
        // several records in layer 1, the last one stays.
        if (v.GRV.LAY(r) != 1 || n < 1 || n > sel.NSVATMAX_P || sel.ME(n) == 0) continue;
        p.IGRVREC_M(std::abs(sel.ME(n))) = r;
    }
}

// The order matters: the log opens first because later failures report to it, the node count and
// the unit map come before the tables sized by NUKP, and POSTVDX_NODES needs ME. SETUP turns true
// only after the last step has succeeded.
void drv_setup(float TD, int YEAR, float PINCODE, int& IERR) {
    PVDXDRIVER_T& d = pvdxdriver();
    POSTVDXVAR_T& p = postvdxvar();
    PVDXSELECT_T& sel = pvdxselect();
    const POSTVDXSWITCH_T& sw = postvdxswitch();
    detail::pcon("POSTVDX_begin_task1");
    d.TSTART_P = TD;
    // Makes the next drv_step the initial pass, in which the outputs are started instead of a step
    // being worked out.
    d.LINIPASS_P = true;
    d.TPREV_P = 0.0f;
    d.IYSTART_P = YEAR;
    d.IULOG_P = vdx::IGETUNIT(1001, 10000);
    if (d.IULOG_P <= 0 ||
        OSD_OPEN2(d.IULOG_P, 1, ".\\post\\info\\info_postvadorex.out", "REPLACE,FORMATTED,SEQUENTIAL") != 0) {
        // Zero marks that there is no log unit, so the message goes to pcon_all alone.
        d.IULOG_P = 0;
        detail::pcon_all(" Cannot create the post-processor's log .\\post\\info\\info_postvadorex.out");
        IERR = -1;
        return;
    }
    // The log keeps what it was told when a restore sends the steps back:
    // it reports what the run did, and its set-up lines come only once.
    fio::unit(d.IULOG_P).leave_group();
    POSTVDXREADPAR(IERR);
    if (IERR != 0) return;
    if (drv_grids_on() || sw.VGF_DEKANTO_PER) drv_copy_grid();
    int nnode = 0;
    POSTVDX_UNSA(PINCODE, nnode, IERR);
    if (IERR != 0) return;
    p.NNODE = nnode;
    drv_unit_map();
    POSTVDX1AL(IERR);
    if (IERR != 0) return;
    p.TEMPC.fill(kNoData);
    p.TEMPCOLD.fill(kNoData);
    // By default all units are selected for the step's work and none for the BUN, BFO and CSV
    // output.
    sel.MISON.allocate(p.NUKP);
    sel.MISON.fill(1);
    sel.MISON_WR.allocate(p.NUKP);
    sel.MISON_WR.fill(0);
    sel.IMSELCSV.allocate(p.NUKP);
    sel.IMSELCSV.fill(0);
    // Needs both the grid copied above and EM and ME from drv_unit_map. A false result comes with
    // IERR already set.
    if ((drv_grids_on() || sw.VGF_DEKANTO_PER) && !drv_vgf_cells(IERR)) return;
    const vdx::POSTVDXIN_T& in = vdx::postvdxin();
    for (int i = 1; i <= p.NUKP; ++i) {
        // Area and soil are taken once here, while the two scale factors are fetched again at each
        // step.
        p.AREA_M(i) = in.PVDXAREA(i);
        p.ISOIL_M(i) = in.PVDXSOIL(i);
        p.XI_THETA_M(i) = in.PVDXSCLTHETA(i);
        p.KSATFAC_M(i) = in.PVDXSCLCOND(i);
        p.NUSY_M(i) = kNSys;
    }
    if (!detail::read_drainage_systems(IERR)) return;
    drv_external_numbers();
    drv_coupling_records();
    POSTVDX_NODES(IERR, nnode);
    if (IERR != 0) return;
    // drv_step closes the sel_svat_post_kwel.out unit once it has passed this index; it stays 0
    // when there are no units.
    sel.ILASTSEL_P = 0;
    for (int i = 1; i <= p.NUKP; ++i)
        if (sel.MISON(i) == 1) sel.ILASTSEL_P = i;
    {
        const int u = vdx::IGETUNIT(1001, 10000);
        // Lists the selected local indices. The run does not depend on this file, so a failure to
        // open it is passed over.
        if (u > 0 && OSD_OPEN2(u, 1, "sel_svat_post.out", "REPLACE,FORMATTED,SEQUENTIAL") == 0) {
            vdx::IntLines line(u);
            for (int i = 1; i <= p.NUKP; ++i)
                if (sel.MISON(i) == 1) line(i, 10);
            fio::close(u);
        }
        // This file stays open after set-up. If it cannot be opened, IUKWEL becomes 0, which
        // drv_close_kwel takes as nothing to close.
        sel.IUKWEL = vdx::IGETUNIT(1001, 10000);
        if (sel.IUKWEL <= 0 || OSD_OPEN2(sel.IUKWEL, 1, "sel_svat_post_kwel.out", "REPLACE,FORMATTED,SEQUENTIAL") != 0)
            sel.IUKWEL = 0;
    }
    if (sw.SVAT_PVDX_PER_CSV && fio::exists("sel_svat_csv.inp")) POSTVDX_CSV(0, -9999, d.IYEAR, d.IMONTH, d.IDAY, 0, 0, 0);
    if (drv_grids_on()) {
        POSTVDX_VGF(1, d.IYEAR, d.IMONTH, d.IDAY, d.IHOUR, d.IMINUTE, d.ISECOND, p.NUKP, IERR);
        if (IERR != 0) return;
    }
    if (sw.DODEKANTO) {
        detail::pboth(" Initialization of DEKANTO module");
        DEKANTO(1, 9999, 9999, d.DKTCOMP, d.IYEAR, d.IMONTH, d.IDAY, d.IHOUR, d.IMINUTE, d.ISECOND, IERR);
        detail::plog_flush();
        if (IERR != 0) return;
    }
    if (sw.DOTEMPR) {
        detail::pboth(" Initialization of TEMPERATURE module");
        // Nothing gives a temperature below the profile: say which one the
        // computation holds there.
        detail::plog(" Soil temperature: the bottom of the profile is held at 0 degrees Celsius");
        detail::plog_flush();
        POSTVDXTEMP(0, 9999, d.IYEAR, d.IMONTH, d.IDAY, d.IHOUR, d.IMINUTE, d.ISECOND, IERR);
        if (IERR != 0) return;
    }
    d.TSTART_P = TD;
    d.IYSTART_P = YEAR;
    d.SETUP = true;
    detail::pcon("POSTVDX_end_task1");
}

void drv_close_kwel() {
    PVDXSELECT_T& sel = pvdxselect();
    if (sel.IUKWEL > 0 && fio::is_open(sel.IUKWEL)) fio::close(sel.IUKWEL);
    // The zero makes later calls harmless: both drv_step and drv_final call this, and the unit
    // number could belong to another file by then.
    sel.IUKWEL = 0;
}

void drv_step(float TCUM, int& IERR) {
    PVDXDRIVER_T& d = pvdxdriver();
    POSTVDXVAR_T& p = postvdxvar();
    PVDXSELECT_T& sel = pvdxselect();
    const POSTVDXSWITCH_T& sw = postvdxswitch();
    const vdx::POSTVDXIN_T& in = vdx::postvdxin();
    detail::pcon("POSTVDX_begin_task2");
    // Compares with the time of the previous call, so it must come before TPREV_P is overwritten.
    // drv_restore leaves TPREV_P alone, so a step repeated to the same time counts as the same
    // time.
    d.LSAMET_P = std::fabs(TCUM - d.TPREV_P) < 0.001f;
    d.TPREV_P = TCUM;
    // Times less than 0.001 apart count as equal: with a start at 10.0, a call at 10.0005 is still
    // the first.
    d.LFIRST_P = std::fabs(TCUM - d.TSTART_P) < 0.001f;
    // Passes the stored date to a call, so that the modules in this step all get the same six
    // values in the same order.
    auto date = [&](auto f) { f(d.IYEAR, d.IMONTH, d.IDAY, d.IHOUR, d.IMINUTE, d.ISECOND); };
    // DEKANTO gets code 20 before the units, 21 for each unit and 22 after them. On the first call
    // the opening and closing codes are skipped.
    if (sw.DODEKANTO && !d.LFIRST_P) {
        date([&](int y, int mo, int dd, int h, int mi, int s) { DEKANTO(20, 9999, 9999, d.DKTCOMP, y, mo, dd, h, mi, s, IERR); });
        if (IERR != 0) return;
    }
    for (int i = 1; i <= p.NUKP; ++i) {
        p.XI_THETA_M(i) = in.PVDXSCLTHETA(i);
        p.KSATFAC_M(i) = in.PVDXSCLCOND(i);
    }
    // The sums are cleared before the old values are saved below, so a restore after the first
    // step also goes back to zero. Setting TCUM to the start makes DT about 0.
    if (d.LFIRST_P) {
        p.SIC_M.fill(0.0f);
        p.SPD_M.fill(0.0f);
        p.SVBOX_M.fill(0.0f);
        p.SVBOXT_M.fill(0.0f);
        p.THETAAGG.fill(0.0);
        p.QDRAAGG_M.fill(0.0);
        p.IRZ_M.fill(0);
        d.TCUM = d.TSTART_P;
    }
    // Saves the state at the start of the step for drv_restore. It has to happen before the units'
    // work overwrites it, and only one step back is kept.
    p.DPGWOLD_M = p.DPGW_M;
    p.SICOLD_M = p.SIC_M;
    p.SPDOLD_M = p.SPD_M;
    p.SVBOXOLD_M = p.SVBOX_M;
    p.SVBOXTOLD_M = p.SVBOXT_M;
    p.THETAOLDAGG = p.THETAAGG;
    p.HAGGOLD = p.HAGG;
    p.TEMPCOLD = p.TEMPC;
    // For a step from 10 to 11 this keeps 10 and gives DT = 1. A restore puts TCUM back to 10, so
    // the repeated step again gets a length of 1.
    d.TCUMOLD_P = d.TCUM;
    d.TCUM = TCUM;
    d.DT = d.TCUM - d.TCUMOLD_P;
    // Read once before the loop, so that all units take the same branch; the flag itself is
    // cleared after the loop.
    const bool inipass = d.LINIPASS_P;
    // A step of no length after the initial pass has no rates to form:
    // the units keep what the previous step gave them.
    const bool empty = !inipass && !(d.DT > 0.0f);
    if (empty) {
        detail::plog(" Post-processing step of no length at tcum =" + vdx::fmt1("F10.2", d.TCUM) +
                     ": the units keep their state");
        detail::plog_flush();
    }
    for (int i = 1; i <= p.NUKP; ++i) {
        // The model's values must be fetched before the groundwater and the rates are worked out
        // for the unit.
        if (sel.MISON(i) == 1 && !empty) {
            VDX2POSTVDX(sel.EM(i), i, d.LFIRST_P, IERR);
            if (IERR != 0) return;
            detail::unit_groundwater(i);
            detail::unit_rates(i);
            // The profile is built for the full balance of option 1 or when CROPPROF asks for it;
            // option 2 alone does without it.
            if ((d.POSTVDX_OPT == 1 || d.CROPPROF) && !detail::unit_profile(i, IERR)) return;
        }
        // The initial pass starts the unit's outputs with code 1 and ends in continue, so no
        // uptake, balance or fluxes are formed. Later steps use code 2, and drv_final ends with
        // code 3.
        if (inipass) {
            if (sel.MISON(i) == 1) {
                const int s = p.ISOIL_M(i);
                if (sw.DOTEMPR) {
                    date([&](int y, int mo, int dd, int h, int mi, int sc) { POSTVDXTEMP(1, i, y, mo, dd, h, mi, sc, IERR); });
                    if (IERR != 0) return;
                }
                if (sw.SVAT_PVDX_PER_CSV && sel.NSELCSV >= 1 && sel.IMSELCSV(i) > 0)
                    date([&](int y, int mo, int dd, int h, int mi, int sc) { POSTVDX_CSV(1, i, y, mo, dd, h, mi, sc); });
                if (sw.SVAT_PER_BUN && sel.MISON_WR(i) == 1) POSTVDX_BUN(1, i, s);
                if (sw.SVAT_PER_BFO && sel.MISON_WR(i) == 1) POSTVDX_BFO(1, i, s);
            }
            continue;
        }
        if (sel.MISON(i) != 1 || empty) continue;
        // A sign of progress at unit numbers that are multiples of 10000, such as 20000; it goes
        // by unit number, not by local index.
        if (sel.EM(i) % 10000 == 0) {
            detail::pcon(" tcum = " + vdx::fmt1("F10.2", d.TCUM) + " SVAT=" + vdx::fmt1("I10", sel.EM(i)));
            detail::plog_flush();
        }
        // Option 2 does only the temperature, option 1 the full set of balances. With any other
        // value the unit goes straight on to the CSV output.
        if (d.POSTVDX_OPT == 2) {
            if (sw.DOTEMPR) {
                date([&](int y, int mo, int dd, int h, int mi, int sc) { POSTVDXTEMP(2, i, y, mo, dd, h, mi, sc, IERR); });
                if (IERR != 0) return;
            }
        } else if (d.POSTVDX_OPT == 1) {
            detail::unit_root_uptake(i);
            detail::unit_drainage_and_balance(i);
            detail::unit_fluxes(i);
            if (sw.DOTEMPR) {
                date([&](int y, int mo, int dd, int h, int mi, int sc) { POSTVDXTEMP(2, i, y, mo, dd, h, mi, sc, IERR); });
                if (IERR != 0) return;
            }
            if (sw.SVAT_PER_BUN && sel.MISON_WR(i) == 1) POSTVDX_BUN(2, i, p.ISOIL_M(i));
            // BUN output comes before this call, BFO and DEKANTO after it, so anything it changes
            // reaches only those two in this step.
            detail::unit_shortened_balance(i);
            if (sw.SVAT_PER_BFO && sel.MISON_WR(i) == 1) POSTVDX_BFO(2, i, p.ISOIL_M(i));
            if (sw.DODEKANTO) {
                date([&](int y, int mo, int dd, int h, int mi, int sc) {
                    DEKANTO(21, i, sel.EM(i), d.DKTCOMP, y, mo, dd, h, mi, sc, IERR);
                });
                if (IERR != 0) return;
            }
        }
        // Initial and empty passes leave the loop body earlier, so the file closes in the first
        // step with real work, after its last selected unit.
        if (i >= sel.ILASTSEL_P) drv_close_kwel();
        if (sw.SVAT_PVDX_PER_CSV && sel.NSELCSV >= 1 && sel.IMSELCSV(i) > 0)
            date([&](int y, int mo, int dd, int h, int mi, int sc) { POSTVDX_CSV(2, i, y, mo, dd, h, mi, sc); });
    }
    // A step that returned early with an error does not get here, so the next call would again be
    // an initial pass.
    d.LINIPASS_P = false;
    // The grids are updated on every step that gets this far, the initial and empty ones included.
    if (drv_grids_on()) {
        date([&](int y, int mo, int dd, int h, int mi, int sc) { POSTVDX_VGF(2, y, mo, dd, h, mi, sc, p.NUKP, IERR); });
        // The code from the grid output is dropped, so an error there does not stop the run as it
        // does in set-up.
        IERR = 0;
    }
    if (sw.DODEKANTO && !d.LFIRST_P) {
        date([&](int y, int mo, int dd, int h, int mi, int s) { DEKANTO(22, 9999, 9999, d.DKTCOMP, y, mo, dd, h, mi, s, IERR); });
        if (IERR != 0) return;
    }
    detail::pcon("POSTVDX_end_task2");
}

// The modules finish first, while the log is still open, and the files close after them. If a
// module fails, the function returns before the success file is written and SETUP stays true.
void drv_final(int& IERR) {
    PVDXDRIVER_T& d = pvdxdriver();
    const POSTVDXVAR_T& p = postvdxvar();
    const PVDXSELECT_T& sel = pvdxselect();
    const POSTVDXSWITCH_T& sw = postvdxswitch();
    detail::pcon("POSTVDX_begin_task3");
    if (sw.DODEKANTO) {
        detail::pboth(" Finalization of DEKANTO simulation");
        detail::plog_flush();
        DEKANTO(3, 9999, 9999, d.DKTCOMP, d.IYEAR, d.IMONTH, d.IDAY, d.IHOUR, d.IMINUTE, d.ISECOND, IERR);
        if (IERR != 0) return;
    }
    if (sw.DOTEMPR) {
        detail::pboth(" Finalization of TEMPERATURE simulation");
        detail::plog_flush();
        POSTVDXTEMP(3, 9999, d.IYEAR, d.IMONTH, d.IDAY, d.IHOUR, d.IMINUTE, d.ISECOND, IERR);
        if (IERR != 0) return;
    }
    // Goes through the list of selected units, unlike the BUN and BFO loops, which test each local
    // unit's own flag.
    if (sw.SVAT_PVDX_PER_CSV)
        for (int j = 1; j <= sel.NSELCSV; ++j)
            POSTVDX_CSV(3, sel.MSELCSV(j), d.IYEAR, d.IMONTH, d.IDAY, d.IHOUR, d.IMINUTE, d.ISECOND);
    if (sw.SVAT_PER_BUN)
        for (int i = 1; i <= p.NUKP; ++i)
            if (sel.MISON_WR(i) == 1) POSTVDX_BUN(3, i, -9999);
    if (sw.SVAT_PER_BFO)
        for (int i = 1; i <= p.NUKP; ++i)
            if (sel.MISON_WR(i) == 1) POSTVDX_BFO(3, i, -9999);
    // The table exists only if it was allocated, and entries of 0 or units already closed are
    // passed over.
    if (p.ISVATTEMPRCSV.allocated())
        for (int u : p.ISVATTEMPRCSV)
            if (u > 0 && fio::is_open(u)) fio::close(u);
    drv_close_kwel();
    detail::plog_close();
    const int u = vdx::IGETUNIT(1001, 10000);
    if (u > 0 && OSD_OPEN2(u, 1, "success_postvadorex.out", "REPLACE,FORMATTED,SEQUENTIAL") == 0) {
        fio::write_line(u, fio::list_record({std::string("Successful completion of postvadorex")}));
        fio::close(u);
    }
    // From here on POSTVDX ignores steps, restores and a second end until a new set-up succeeds.
    d.SETUP = false;
    detail::pcon("POSTVDX_end_task3");
}

void drv_restore(int& IERR) {
    PVDXDRIVER_T& d = pvdxdriver();
    POSTVDXVAR_T& p = postvdxvar();
    detail::pcon("POSTVDX_begin_RestoreState");
    // The counterpart of the saving in drv_step: a state table that must survive a repeated step
    // needs a line in both places. A second restore in a row gives the same state again.
    p.SIC_M = p.SICOLD_M;
    p.SPD_M = p.SPDOLD_M;
    p.SVBOX_M = p.SVBOXOLD_M;
    p.SVBOXT_M = p.SVBOXTOLD_M;
    p.THETAAGG = p.THETAOLDAGG;
    p.HAGG = p.HAGGOLD;
    p.DPGW_M = p.DPGWOLD_M;
    p.TEMPC = p.TEMPCOLD;
    d.TCUM = d.TCUMOLD_P;
    DEKANTO(-1, 9999, 9999, d.DKTCOMP, d.IYEAR, d.IMONTH, d.IDAY, d.IHOUR, d.IMINUTE, d.ISECOND, IERR);
    if (IERR != 0) return;
    detail::pcon("POSTVDX_end_RestoreState");
}

}  // namespace

void POSTVDX(int TASK, int POSTVDX_OPT, float TCUM, float TD, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE,
             int SECOND, bool DKTCOMP, float PINCODE, int& IERR) {
    IERR = 0;
    // The reset comes before the date and options are stored, so it cannot wipe what this call
    // sets.
    if (TASK == 1) POSTVDX_RESET();
    PVDXDRIVER_T& d = pvdxdriver();
    // The date is stored before the task is chosen, because set-up, step, end and restore read it
    // from the driver and not from arguments.
    d.IYEAR = YEAR;
    d.IMONTH = MONTH;
    d.IDAY = DAY;
    d.IHOUR = HOUR;
    d.IMINUTE = MINUTE;
    d.ISECOND = SECOND;
    switch (TASK) {
        case 1:
            d.POSTVDX_OPT = POSTVDX_OPT;
            d.CROPPROF = vdx::tvkctrl().VEGETATION_MDL > 1 || vdx::tvkctrl().INFILTRATION_MDL == 1;
            d.DKTCOMP = DKTCOMP;
            drv_setup(TD, YEAR, PINCODE, IERR);
            // The crop profile is renewed after each change of state, that is set-up, step and
            // restore, but only when that task succeeded.
            if (IERR == 0) POSTVDX_CROPPROFILE();
            return;
        case 2:
            // A step without a completed set-up does nothing and returns with IERR = 0; the end
            // and the restore behave the same.
            if (!d.SETUP) return;
            drv_step(TCUM, IERR);
            if (IERR == 0) POSTVDX_CROPPROFILE();
            return;
        case 3:
            if (!d.SETUP) return;
            drv_final(IERR);
            return;
        case -1:
            if (!d.SETUP) return;
            drv_restore(IERR);
            if (IERR == 0) POSTVDX_CROPPROFILE();
            return;
        default:
            return;
    }
}

}  // namespace postvdx
