#include "tervik.hpp"
#include "vuv7mpi_ms.hpp"

#include <cmath>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <algorithm>
#include <string>
#include <vector>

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
#include "vdx1lanes.hpp"
#include "vdx1var.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1cumper.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1postfm.hpp"
#include "vdx1unsa.hpp"
#include "flexdrain.hpp"
#include "vdx1bd.hpp"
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


TaskPhase g_phase = TaskPhase::None;
bool g_saved = false;

// The copies kept by TERVIK_SAVE.
struct Saved {
    double TIAC = 0, TDAY = 0;
    int IYEAR = 0, NSTEPGW = 0, NSTEPDAY = 0, IHOUR = 0, IMIN = 0, ISEC = 0, IDAYNRPREV = 0;
    RArr VSPSWSUPST;
    // How far every file of the model was written.
    std::vector<fio::KeptLength> files;
} g_save;

// ---------------------------------------------------------------- run timing

// Six csv files of elapsed seconds per phase, written when CLOCKTIME is 1:
// totals per flow-model step, time outside the model, time inside it; each
// in CPU and in wall-clock seconds.
struct Timing {
    int unit[6] = {0, 0, 0, 0, 0, 0};  // total cpu, total real, flow cpu, flow real, uz cpu, uz real
    double wall_last = 0, cpu_last = 0, wall_step = 0, cpu_step = 0;
} g_time;

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

}  // namespace

// Shared with the simulation start and the time step.
namespace tervik_detail {

// Largest sprinkling rate (m3/d) of one application of GIFT (m) over
// DURATION (d) on AREA (m2); an application without a duration sets no
// bound.
double tervik_gift_rate(float GIFT, float DURATION, double AREA) {
    if (!(DURATION > 0.0f)) return std::numeric_limits<double>::infinity();
    return GIFT * AREA / DURATION;
}

void timing_start() {
    g_time.wall_last = g_time.wall_step = vesk::clock().now_seconds();
    g_time.cpu_last = g_time.cpu_step = cpu_seconds();
}

void timing_open() {
    const char* names[6] = {"vdx/time/GRVTVK_total_cputime.csv", "vdx/time/GRVTVK_total_realtime.csv",
                            "vdx/time/GRAVLON_cputime.csv",      "vdx/time/GRAVLON_realtime.csv",
                            "vdx/time/Vadorex_cputime.csv",      "vdx/time/Vadorex_realtime.csv"};
    for (int i = 0; i < 6; ++i) {
        if (g_time.unit[i] > 0) fio::close(g_time.unit[i]);
        g_time.unit[i] = IGETUNIT(1001, 10000);
        if (OSD_OPEN2(g_time.unit[i], 1, names[i], "REPLACE,FORMATTED,SEQUENTIAL") != 0) g_time.unit[i] = 0;
        // Where the time went, the restore's own and the steps computed
        // twice included: a restore leaves these files as they are.
        if (g_time.unit[i] > 0) fio::unit(g_time.unit[i]).leave_group();
    }
}

void timing_write(int cpu_unit, int real_unit, double cpu, double wall, const char* code) {
    const std::string tail = std::string(",\"") + code + "\"";
    if (cpu_unit > 0 && fio::is_open(cpu_unit)) {
        fio::write_line(cpu_unit, fio::list_record({cpu}) + tail);
        fio::unit(cpu_unit).flush();
    }
    if (real_unit > 0 && fio::is_open(real_unit)) {
        fio::write_line(real_unit, fio::list_record({wall}) + tail);
        fio::unit(real_unit).flush();
    }
}

// A time mark of the flow-model group (flow) or of the model's own group.
void mark(bool flow, const char* code) {
    if (tvkctrl().CLOCKTIME != 1) return;
    double w = vesk::clock().now_seconds(), c = cpu_seconds();
    int g = flow ? 2 : 4;
    timing_write(g_time.unit[g], g_time.unit[g + 1], c - g_time.cpu_last, w - g_time.wall_last, code);
    g_time.wall_last = w;
    g_time.cpu_last = c;
}

// The end of a flow-model step: the step's totals and the last phase.
void mark47() {
    if (tvkctrl().CLOCKTIME != 1) return;
    double w = vesk::clock().now_seconds(), c = cpu_seconds();
    timing_write(g_time.unit[0], g_time.unit[1], c - g_time.cpu_step, w - g_time.wall_step, "47");
    timing_write(g_time.unit[4], g_time.unit[5], c - g_time.cpu_last, w - g_time.wall_last, "47");
    g_time.wall_last = g_time.wall_step = w;
    g_time.cpu_last = g_time.cpu_step = c;
}

// The post-processor is set up with the forcing of its first sub-step, after
// the first save of a coupled run. A restore does not set it up again: what
// the set-up wrote stays, and only what the steps wrote after it goes.
void keep_setup_files() {
    if (!g_saved) return;
    int bad = 0;
    if (const int e = fio::keep_new_lengths(kModelFileGroup, g_save.files, bad)) fio::fatal(bad, e);
}

std::string tiac_text() { return fmt1("F8.2", tvkctrl().TIAC); }

void both(const std::string& l) {
    log_line(l);
    master_line(l);
}

}  // namespace tervik_detail

namespace {

using tervik_detail::both;
using tervik_detail::mark;
using tervik_detail::tervik_gift_rate;
using tervik_detail::tiac_text;
using tervik_detail::timing_open;
using tervik_detail::timing_start;

// ---------------------------------------------------------------- protocol

bool allowed(int task) {
    switch (task) {
        case 0: return g_phase == TaskPhase::None || g_phase == TaskPhase::Finished;
        case 101: return g_phase == TaskPhase::Ready || g_phase == TaskPhase::StepEnded;
        case 102: return g_phase == TaskPhase::StepStarted;
        case 2: return g_phase == TaskPhase::SubStepsDone || g_phase == TaskPhase::IterationDone;
        case 3: return g_phase == TaskPhase::InIteration;
        case 4: return g_phase == TaskPhase::IterationDone;
        case 41:
        case 42: return g_phase == TaskPhase::StepEnded;
        case 5: return g_phase == TaskPhase::Ready || g_phase == TaskPhase::StepEnded;
        case -1: return g_saved && (g_phase == TaskPhase::Ready || g_phase == TaskPhase::StepEnded);
        case 10: return g_phase != TaskPhase::None;
        default: return true;  // unknown codes do nothing
    }
}

void refuse(const std::string& what) {
    std::string l = ld(what + " of TERVIK called out of order");
    log_line(l);
    log_flush();
    con_line(l);
}

// ---------------------------------------------------------------- start-up

}  // namespace

namespace tervik_detail {

void open_replace(int& unit, const std::string& name) {
    unit = IGETUNIT(1001, 10000);
    if (unit < 0 || OSD_OPEN2(unit, 1, name, "REPLACE,FORMATTED,SEQUENTIAL") != 0)
        fio::fatal(unit, "cannot create " + name);
}

void set_clock_at_start() {
    auto& c = tvkctrl();
    c.TIAC = c.TDBG;
    c.TDAY = c.TDBG;
    c.TDAYF = static_cast<float>(c.TDBG);
    c.IDAYNR = static_cast<int>(static_cast<float>(c.TDBG) + 1.0f);
    c.IDAYNRPREV = 0;
    c.IYSAVNEXT = c.IYBG + c.SVAT_SAV;
    c.IYEAR = c.IYBG;
    NRTODA(c.IYEAR, c.IDAYNR, c.IMONTH, c.IDAYMON);
    if (std::fabs(c.TDAY) < 1e-6) {
        c.IYEAROUT = c.IYEAR - 1;
        c.IMONTH = 12;
        c.IDAYMON = 31;
    } else {
        c.IYEAROUT = c.IYEAR;
    }
    double f = c.TIAC - std::trunc(c.TIAC);
    c.IHOUR = static_cast<int>(24.0 * f);
    double r = 24.0 * f - c.IHOUR;
    c.IMIN = static_cast<int>(60.0 * r);
    c.ISEC = static_cast<int>((60.0 * r - c.IMIN) * 60.0);
    c.DTGWR = static_cast<float>(c.DTGW);
    // The first post-processing interval runs from the start.
    c.TIACR = c.TLASTPVDX = static_cast<float>(c.TDBG);
    c.DTSWR = static_cast<float>(c.DTSW);
    c.DTGAR = static_cast<float>(c.DTGA);
    c.NSTEPGW = 0;
    c.NSTEPDAY = 0;
    c.DTGWOLD = c.DTGW;
}

}  // namespace tervik_detail

namespace {

using tervik_detail::tervik_start;
using tervik_detail::period_block;
using tervik_detail::post_block;
using tervik_detail::task101;
using tervik_detail::task102;
using tervik_detail::task2;
using tervik_detail::task3;
using tervik_detail::task4;
using tervik_detail::task5;

// ---------------------------------------------------------------- restore

// The flow model's head of every coupled SVAT in the restored state, kept
// within the column and placed in the depth table as task 3 places it. A
// head the flow model has not delivered yet stays as it is.
void tervik_restore_heads(int& IERR) {
    const auto& v = tvkvar();
    const auto& u = unsatb();
    auto& x = vdx1var();
    for (int k = 1; k <= v.NUK; ++k) {
        if (x.GWCPL(k) == 0 || x.ISVACT(k) <= 0 || x.HGWGRVF(k) < -9998.0f) continue;
        const float surf = x.SURFLSV(k);
        x.HGWGRVF(k) = std::max(x.HGWGRVF(k), surf - x.DBOTSV(k));
        const float d = surf - x.HGWGRVF(k);
        const float top = u.DPGWTB(u.IGMIN - 1), bottom = u.DPGWTB(u.IGMAX);
        int ig = 0;
        float f = 0.0f;
        if (d < top || d > bottom || !VDX1DPGWPOS(d, ig, f)) {
            log_line(" Gravlon head out of range after restore:");
            log_line("- SVAT unit                   :" + fmt1("I10", k));
            log_line("- soil surface level          :" + fmt1("E15.6", surf));
            log_line("- gravlon head           (m)  :" + fmt1("E15.6", x.HGWGRVF(k)));
            log_line("- gravlon head       (m bss)  :" + fmt1("E15.6", d));
            log_line("- max level of model (m bss)  :" + fmt1("E15.6", top));
            log_line("- min level of model (m bss)  :" + fmt1("E15.6", bottom));
            log_close();
            IERR = -1;
            return;
        }
        x.DPGWGRVF(k) = d;
        x.IGWGRVF(k) = ig;
        x.FIGWGRVF(k) = f;
    }
}

void restore(int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    IERR = 0;
    mark(true, "1");
    both("GRAVLON_END");
    log_line("Vadorex_restore_state_begin,tiac = " + tiac_text());
    log_flush();
    master_line("Vadorex_restore_state_begin,tiac = " + tiac_text());
    if (c.SAVERESTORE_OPT == 0) {
        both(ld("Restore state function requires save&restore=1"));
        log_close();
        IERR = -1;
        return;
    }
    c.TIAC = g_save.TIAC;
    c.TDAY = g_save.TDAY;
    c.TDAYF = static_cast<float>(g_save.TDAY);
    c.IDAYNR = static_cast<int>(static_cast<float>(g_save.TDAY) + 1.0f);
    c.IYEAR = g_save.IYEAR;
    c.IHOUR = g_save.IHOUR;
    c.IMIN = g_save.IMIN;
    c.ISEC = g_save.ISEC;
    c.NSTEPGW = g_save.NSTEPGW;
    // The kept step number of the day comes back, so that a step after the
    // restore is counted in its day as it was the first time.
    c.NSTEPDAY = g_save.NSTEPDAY;
    // The day whose sums the saved state holds: a restore to the start of a
    // day that the thrown-away steps began starts that day again, and a
    // restore within a day keeps its sums up to the save.
    c.IDAYNRPREV = g_save.IDAYNRPREV;
    auto& m = metevar();
    if (m.IUMETE > 0) fio::close(m.IUMETE);
    bool lmete = false, lerr = false;
    OPENMETE(lmete, lerr, m.IUMETE, c.TIAC, IERR);
    if (IERR != 0) return;
    if (!lmete || lerr) {
        IERR = -1;
        return;
    }
    auto& mf = manfac();
    if (mf.LUNMANFAC > 0) fio::close(mf.LUNMANFAC);
    mf.LUNMANFAC = 0;
    if (c.VEGETATION_MDL > 1) {
        int errmf = 0;
        OPENMANFAC(errmf, mf.LUNMANFAC, c.TIAC, IERR);
        if (IERR == 0 && errmf != 0) IERR = -1;
        if (IERR != 0) return;
    }
    if (c.POSTVDX_OPT > 0) {
        POSTVDX(-1, c.POSTVDX_OPT, static_cast<float>(c.TIAC), c.TDAYF, c.IYEAROUT, c.IMONTH, c.IDAYMON, c.IHOUR,
                c.IMIN, c.ISEC, c.LDEKANTO, unsatb().PINCODE, IERR);
        if (IERR != 0) return;
    }
    PRNDB_RESTORE();
    // Whatever the steps after the save wrote goes, in every file of the
    // model: the steps computed again write it as the first time.
    int bad = 0;
    if (const int e = fio::cut_back(g_save.files, bad)) fio::fatal(bad, e);
    VDX1CUMPER_RESTORE();
    // The post-processor's sums start again, and its next interval is
    // measured from the restored time: its last hand-off may lie after it.
    VDX1INICUMPER_PVDX();
    c.TIACR = static_cast<float>(c.TIAC);
    c.TLASTPVDX = c.TIACR;
    auto& x = vdx1var();
    VDX1INISAV(v.NUK, x.ISVACT, c.LUNINFO, c.SAVERESTORE_OPT, IERR);
    if (IERR != 0) return;
    if (c.VEGETATION_MDL > 1) {
        int nact = 0;
        TERVIK_CROP(-1, false, nact, IERR);
        if (IERR != 0) return;
    }
    VDX1VG(c.LUNINFO, c.EVAPOTRANSPIRATION_MDL, c.IDAYNR, IERR);
    if (IERR != 0) return;
    if (g_save.VSPSWSUPST.allocated())
        for (int k = 1; k <= v.NXK; ++k) {
            x.VSPSWSUPST(k) = g_save.VSPSWSUPST(k);
            v.VSPSWSUP(k) = x.VSPSWSUPST(k);
        }
    tervik_restore_heads(IERR);
    if (IERR != 0) return;
    if (c.LUNTIMESIM > 0) {
        fio::unit(c.LUNTIMESIM).rewind();
        READT_FIRST(IERR);
        if (IERR != 0) return;
    } else {
        c.IPEROUT = 0;
    }
    log_line("Vadorex_restore_state_end, tiac = " + tiac_text());
    log_flush();
    master_line("Vadorex_restore_state_end, tiac = " + tiac_text());
    mark(false, "-1");
    master_line("");
    log_realtime();
    both("GRAVLON_begin");
    log_flush();
}

}  // namespace

TaskPhase tervik_phase() { return g_phase; }

void CHECK_GW_SPRINKLING(int& IERR) {
    const auto& v = tvkvar();
    IERR = 0;
    bool missing_any = false;
    for (int k = 1; k <= v.NUK; ++k) {
        if (!(v.QSPGWMAX(k) > 1.0e-4f)) continue;
        const int l = v.SPGWLAY(k), src = v.SPGWSVAT(k);
        // A source SVAT outside this process's SVATs has no record here either.
        bool missing = l < 1 || l > v.NLAYMAX || src < 1 || src > v.NXK || v.IRECLAY(src, l) == 0;
        if (missing) {
            both("Missing grv2svat-mapping for gw sprinkling of k=" + fmt1("I10", k));
            log_flush();
            missing_any = true;
        }
    }
    if (missing_any) {
        con_line(ld("Terminal error"));
        IERR = -1;
    }
}

void SURFACE_WATER_SUPPLY() {
    const auto& c = tvkctrl();
    auto& v = tvkvar();
    if (c.TERVIK_OPT != 0) {
        for (int k = 1; k <= v.NXK; ++k) {
            v.FSPSWSUP(k) = 1.0;
            if (vdx1var().ISVACT(k) > 0) v.VSPSWSUP(k) = v.QSPSWDTSW(k);
        }
        return;
    }
    const double small = static_cast<double>(0.001f);
    for (int k = 1; k <= v.NXK; ++k) {
        const double A = v.VSPSWAVL(k), D = v.VSPSWDEM(k);
        if (A < small) {
            if (A <= D) v.FSPSWSUP(k) = 1.0;
            else v.FSPSWSUP(k) = D < -1.0e-6 ? std::min(1.0, std::max(0.0, A / D)) : 0.0;
        }
        v.VSPSWAVL(k) = A - v.FSPSWSUP(k) * D;
        if (vdx1var().ISVACT(k) > 0) v.VSPSWSUP(k) = v.QSPSWDTSW(k) * v.FSPSWSUP(k);
    }
}

void tervik_protocol_reset() {
    g_phase = TaskPhase::None;
    g_saved = false;
}

void TERVIK_DTSW_KVL(int MODE, int IDTSW, int& IERR) {
    const fio::UnitGroup files(kModelFileGroup);
    auto& c = tvkctrl();
    auto& v = tvkvar();
    auto& x = vdx1var();
    IERR = 0;
    if (MODE != 1) return;
    if (IDTSW == 1) {
        std::string l = "Vadorex_dtsw_begin, tiac = " + fmt1("F8.2", c.TIAC - c.DTGW);
        master_line(l);
        log_line(l);
    }
    if (c.TERVIK_OPT == 0 && c.LFRACNEW) {
        for (auto& e : v.VSPSWAVL) e = 0.0;
        for (int j = 1; j <= v.NLSWK; ++j) {
            int s = v.KRV.REC(j);
            int k = (s >= 1 && s <= v.NXKREC) ? std::abs(v.KMAP(s)) : 0;
            if (k != 0 && (x.LAYSV(k) == 0 || x.LAYSV(k) == 1)) {
                v.VSPSWAVL(k) = v.KRV.FRAC(j) >= 0.0f ? -static_cast<double>(v.KRV.FRAC(j) * v.KRV.SPRDEM(j))
                                                      : static_cast<double>(-1.0e12f);
            }
        }
        for (auto& e : v.KRV.FRAC) e = -9999.0f;
        c.LFRACNEW = false;
    }
    const double tbeg = c.TIAC - c.DTGW + (IDTSW - 1) * c.DTSW;
    const double tend = tbeg + c.DTSW;
    READMETE(metevar().IUMETE, tbeg, tend, IERR);
    if (IERR != 0) return;
    TERVIK_DTSW_METE(IDTSW, IERR);
    if (IERR != 0) return;
    // Sprinkling of the sub-step: groundwater at the rate of the whole step,
    // surface water as supplied at the end of the previous sub-step.
    const float dtsw = static_cast<float>(c.DTSW);
    for (int k = 1; k <= v.NUK; ++k) {
        if (x.ISVACT(k) <= 0) continue;
        x.PGWDTSW(k) = static_cast<float>(v.QSPGWDTGW(k) / x.AREASV(k));
        x.PSWDTSW(k) = static_cast<float>(v.VSPSWSUP(k) / x.AREASV(k));
        v.VSPSWSUP(k) = 0.0;
        x.SPGIFT(k) = std::max(0.0f, x.SPGIFT(k) - (x.PGWDTSW(k) + x.PSWDTSW(k)) * dtsw);
        // Drip irrigation (type 1) bypasses the canopy; the top system adds it.
        if (x.IRRTYPE(k) == 0) x.PINSV(k) += x.PGWDTSW(k) + x.PSWDTSW(k);
    }
    mark(false, "141");
    const std::vector<GACOLUMN> no_columns;
    const std::vector<GACOLUMN>* cols = &no_columns;
    if (c.INFILTRATION_MDL == 1) {
        if (tervik_hooks::GACOLUMNS != nullptr) cols = tervik_hooks::GACOLUMNS();
        if (cols == nullptr || static_cast<int>(cols->size()) < v.NUK) {
            // The wetting front needs every SVAT's profile.
            both(ld("No soil profiles for the Green-Ampt infiltration"));
            log_flush();
            IERR = -1;
            return;
        }
    }
    VDX1TOP(c.NSTEPGW, c.DTGWR, dtsw, c.NDTSW, IDTSW, static_cast<float>(c.DTGA), c.PNADGA, c.VEGETATION_MDL,
            c.EVAPOTRANSPIRATION_MDL, c.SOILEVAPORATION_MDL, c.INFILTRATION_MDL, c.OXYGENSTRESS_MDL, c.LPVDXEND,
            c.SALTSTRESS_MDL, c.CONDUC_EBS, c.LUNINFO, *cols, IERR);
    if (IERR != 0) return;
    // The surface-water sprinkling the next sub-step asks for.
    const auto& lu = lusetb();
    // The cap of the demand is one per land use.
    std::vector<double> caps(static_cast<std::size_t>(lu.GISPLU.size()) + 1);
    for (int u = 1; u <= lu.GISPLU.size(); ++u)
        caps[static_cast<std::size_t>(u)] =
            std::min(static_cast<double>(lu.GISPLU(u)), tervik_gift_rate(lu.GISPLU(u), lu.TIGISPLU(u), c.DTGW));
    bool sw_capacity = false;
    for (int k = 1; k <= v.NUK; ++k) {
        sw_capacity |= v.QSPSWMAX(k) > 1.0e-6f;
        const int u = x.LUSV(k);
        if (u < 1 || u > lu.GISPLU.size()) continue;
        if (x.ISVACT(k) > 0) {
            if (v.QSPSWMAX(k) > 1.0e-6f) {
                const double a = x.AREASV(k);
                v.QSPSWDTSW(k) = std::min({static_cast<double>(v.QSPSWMAX(k)), x.SPGIFT(k) * a / c.DTSW,
                                           tervik_gift_rate(lu.GISPLU(u), lu.TIGISPLU(u), a)});
            } else {
                v.QSPSWDTSW(k) = 0.0;
            }
        }
        const double r = v.QSPSWDTSW(k) / x.AREASV(k);
        x.PSSWDEMDTGW(k) = static_cast<float>(std::min(x.PSSWDEMDTGW(k) + r / c.NDTSW, caps[static_cast<std::size_t>(u)]));
    }
    mark(false, "146");
    // The capacities are read once at the start of the run. Without any, no
    // SVAT asks for surface water all run: the supply stays at the zero the
    // sprinkling above left, and the demand, availability and fraction
    // supplied, read by the supply alone, are not needed.
    if (c.TERVIK_OPT == 0 && sw_capacity)
        for (int k = 1; k <= v.NUK; ++k)
            if (x.ISVACT(k) > 0) v.VSPSWDEM(k) = -c.DTSW * v.QSPSWDTSW(k);
    // Runoff and run-on with the surface water, and the new ponding.
    VDX1RUNOFF(dtsw, c.NDTSW);
    if (sw_capacity) SURFACE_WATER_SUPPLY();
    // Without coupling records no layer takes abstractions.
    // Before any flux was booked on a layer its zeros are not read.
    const bool layers = v.QSPGWLAY.allocated() && v.NLAYMAX >= 1;
    const bool booked = v.QLAYSET;
    for (int k = 1; k <= v.NUK; ++k)
        if (x.ISVACT(k) > 0)
            x.QSPGWDTGW(k) = layers ? static_cast<float>((booked ? v.QSPGWLAY(k, 1) : 0.0) / x.AREASV(k)) : 0.0f;
    if (IDTSW != c.NDTSW) {
        PRNSVATDTSWCSV(IDTSW);
        return;
    }
    log_line("Vadorex_dtsw_end, tiac = " + fmt1("F8.2", tend));
    master_line("Vadorex_dtsw_end,   tiac = " + tiac_text());
}

void TERVIK(int TASK, int ITER, double& TIMEOUT, double DT, int& IERR) {
    const fio::UnitGroup files(kModelFileGroup);
    IERR = 0;
    if (!allowed(TASK)) {
        refuse("Task " + std::to_string(TASK));
        IERR = -1;
        return;
    }
    switch (TASK) {
        case 0:
            tervik_start(IERR);
            if (IERR == 0) g_phase = TaskPhase::Ready;
            g_saved = false;
            break;
        case 101:
            task101(DT, IERR);
            if (IERR == 0) g_phase = TaskPhase::StepStarted;
            break;
        case 102:
            task102(IERR);
            if (IERR == 0) g_phase = TaskPhase::SubStepsDone;
            break;
        case 2:
            task2(ITER, IERR);
            if (IERR == 0) g_phase = TaskPhase::InIteration;
            break;
        case 3:
            task3(ITER, IERR);
            if (IERR == 0) g_phase = TaskPhase::IterationDone;
            break;
        case 4:
            task4(IERR);
            if (IERR == 0) g_phase = TaskPhase::StepEnded;
            break;
        case 41:
            if (tvkctrl().POSTVDX_OPT != 0) post_block(IERR);
            break;
        case 42:
            if (tvkctrl().OUTPUTPERIOD_OPT == 0) period_block(IERR);
            break;
        case 5:
            task5(IERR);
            if (IERR == 0) g_phase = TaskPhase::Finished;
            break;
        case -1:
            restore(IERR);
            if (IERR == 0) g_phase = TaskPhase::Ready;
            break;
        case 10:
            TIMEOUT = tvkctrl().TERVIK_OPT >= 1 ? 0.0 : tvkctrl().TMETELAST;
            break;
        default: break;
    }
}

void TERVIK_SAVE(int& IERR) {
    const fio::UnitGroup files(kModelFileGroup);
    auto& c = tvkctrl();
    const auto& v = tvkvar();
    IERR = 0;
    if (!(g_phase == TaskPhase::Ready || g_phase == TaskPhase::StepEnded)) {
        refuse("The state save");
        IERR = -1;
        return;
    }
    both("GRAVLON_END");
    both("TERVIK_save_state_begin,tiac= " + tiac_text());
    if (c.SAVERESTORE_OPT == 0) {
        both(ld("Save state function requires save&restore=1"));
        log_close();
        IERR = -1;
        return;
    }
    g_save.TIAC = c.TIAC;
    g_save.TDAY = c.TDAY;
    g_save.IYEAR = c.IYEAR;
    g_save.NSTEPGW = c.NSTEPGW;
    g_save.NSTEPDAY = c.NSTEPDAY;
    g_save.IHOUR = c.IHOUR;
    g_save.IMIN = c.IMIN;
    g_save.ISEC = c.ISEC;
    g_save.IDAYNRPREV = c.IDAYNRPREV;
    int bad = 0;
    if (const int e = fio::keep_lengths(kModelFileGroup, g_save.files, bad)) fio::fatal(bad, e);
    g_save.VSPSWSUPST.allocate(v.NXK);
    auto& x = vdx1var();
    for (int k = 1; k <= v.NXK; ++k) {
        g_save.VSPSWSUPST(k) = static_cast<float>(v.VSPSWSUP(k));
        if (x.VSPSWSUPST.allocated()) x.VSPSWSUPST(k) = g_save.VSPSWSUPST(k);
    }
    // The columns' own state goes to its in-memory copies.
    VDX1SAV(c.SAVERESTORE_OPT, c.TDAY, kVadorexVersion);
    VDX1CUMPER_SAVE();
    PRNDB_SAVE();
    if (c.VEGETATION_MDL > 1) {
        int nact = 0;
        TERVIK_CROP(-2, false, nact, IERR);
        if (IERR != 0) return;
    }
    g_saved = true;
    log_line("TERVIK_save_state_end,tiac= " + tiac_text());
    log_flush();
    master_line("TERVIK_save_state_end,tiac= " + tiac_text());
}

}  // namespace vdx
