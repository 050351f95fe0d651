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
#include "vesk_clock.hpp"
#include "vesk_console.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"
#include "tervik_crop.hpp"
#include "tervik_hooks.hpp"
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

// Largest sprinkling rate (m3/d) of one application of GIFT (m) over
// DURATION (d) on AREA (m2); an application without a duration sets no
// bound.
double tervik_gift_rate(float GIFT, float DURATION, double AREA) {
    if (!(DURATION > 0.0f)) return std::numeric_limits<double>::infinity();
    return GIFT * AREA / DURATION;
}

TaskPhase g_phase = TaskPhase::None;
bool g_saved = false;

// The copies kept by TERVIK_SAVE.
struct Saved {
    double TIAC = 0, TDAY = 0;
    int IYEAR = 0, NSTEPGW = 0, NSTEPDAY = 0, IHOUR = 0, IMIN = 0, ISEC = 0;
    RArr VSPSWSUPST;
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

std::string tiac_text() { return fmt1("F8.2", tvkctrl().TIAC); }

void both(const std::string& l) {
    log_line(l);
    master_line(l);
}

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

// grv2svat.inp record: node, SVAT, layer. False at the first unreadable one.
bool grv_record(fio::UnitRecordSource& src, int& node, int& s, int& lay) {
    return fio::read_formatted(src, fio::cached_format("(I10,2X,I10,I5)"), {&node, &s, &lay}) == 0;
}

// The per-SVAT input in its fixed order with one error flag: the
// meteorological input, sprinkling capacities, drainage subsystems (with
// subirrigation only), station numbers and output selections.
void READVAR(int& IERR) {
    IERR = 0;
    bool lmete = false, lerr = false;
    auto& m = metevar();
    OPENMETE(lmete, lerr, m.IUMETE, tvkctrl().TIAC, IERR);
    if (IERR != 0) return;
    bool exists = false, error = false;
    auto failed = [&] {
        count_msg('I', 31);
        IERR = -1;
    };
    if (!lmete || lerr) return failed();
    READSCAP(exists, error);
    if (error) return failed();
    if (tvkctrl().SUBIRRIGATION_MDL == 1) {
        READGRVSUB(exists, error);
        if (error) return failed();
        READPGDSUB(exists, error);
        if (error) return failed();
    }
    READMETESTAT(exists, error);
    if (!exists || error) return failed();
    READSELSVAT(exists, IERR);
    if (IERR != 0) return failed();
    count_msg('I', 17);
}

// A further simulation in the same process starts from scratch: the files
// of the previous one are closed and replaced, the debug trace and output
// folders are set up and the information files opened.
void task0_fresh_start() {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    for (int* u : {&c.LUNINFO, &c.LUNINFOSVAT, &c.LUNINFOMETE, &c.LUNDEBUG, &c.LUNTIMESIM, &metevar().IUMETE}) {
        if (*u > 0) fio::close(*u);
        *u = 0;
    }
    if (fio::exists("Debug_vsim.txt")) open_replace(c.LUNDEBUG, "vsimdebug.out");
    if (VUV7MPIMASTERWRITE() && fio::exists("Vadorex_pause.txt"))
        vesk::wait_for_enter(ld("Vadorex files can now be over-written, then hit RETURN"));
    VUV7MPIBARRIER();
    c.KDEB = 0;
    if (fio::exists("kdeb.inp")) {
        int u = IGETUNIT(1001, 10000), n = 0;
        if (OSD_OPEN2(u, 1, "kdeb.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED") == 0) {
            fio::UnitRecordSource src(u);
            // A file without a readable number traces nothing.
            if (fio::read_list(src, {&n}) == 0) {
                c.KDEB = (n >= 1 && n <= v.NXKREC && v.KMAP.allocated() && v.KMAP(n) != 0) ? std::abs(v.KMAP(n)) : n;
            }
            fio::close(u);
        }
    }
    // The output folders are made directly, not through the shell; an
    // existing folder is no error.
    for (const char* d : {"vdx/bda", "vdx/csv", "vdx/info", "vdx/init", "vdx/time", "post/csv", "post/bun",
                          "post/bfo", "post/info", "post/init", "dekanto/csv", "dekanto/init", "dekanto/sol",
                          "crv/csv", "crv/init", "crv/info"}) {
        std::error_code ec;
        std::filesystem::create_directories(d, ec);
    }
    open_replace(c.LUNINFO, "vdx/info/info_sim.out");
    open_replace(c.LUNINFOSVAT, "vdx/info/info_svat.out");
    master_line("");
    log_realtime();
    con_line("");
    both(std::string("Vadorex version ") + kVadorexVersion);
    log_flush();
    open_replace(c.LUNINFOMETE, "vdx/info/info_mete.out");
    timing_start();
}

// The meteorological period and the number of records of grv2svat.inp
// (this process's under a partition). False when the file is missing.
bool task0_count_coupling_records(int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    v.NGRVREC = 0;
    c.TMETEFIRST = 0.0;
    c.TMETELAST = 0.0;
    if (c.TERVIK_OPT < 1) {
        PERIODMETE(c.TMETEFIRST, c.TMETELAST);
        master_line(ld("Reading file grv2svat.inp"));
        if (!fio::exists("grv2svat.inp")) {
            master_line(ld(" File grv2svat.inp is missing"));
            log_line(ld(" File grv2svat.inp is missing"));
            log_close();
            IERR = -1;
            return false;
        }
        int u = IGETUNIT(1001, 10000);
        OSD_OPEN2(u, 1, "grv2svat.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED");
        fio::UnitRecordSource src(u);
        int node, s, lay;
        while (grv_record(src, node, s, lay)) ++v.NGRVREC;
        // Under a partition only the records of this process's SVATs count.
        VUV7MPIMSGSVAT2ID(u, v.NGRVREC);
        fio::close(u);
    }
    return true;
}

// The number of active SVATs listed in plot2lsw.csv.
void task0_count_lsw_plots() {
    auto& v = tvkvar();
    v.NLSWK = 0;
    if (fio::exists("plot2lsw.csv")) {
        int u = IGETUNIT(1001, 10000);
        OSD_OPEN2(u, 1, "plot2lsw.csv", "OLD,FORMATTED,SEQUENTIAL,SHARED");
        std::string line;
        fio::unit(u).read_record(line);
        while (fio::unit(u).read_record(line) == 0) {
            int s = 0;
            if (fio::read_list(line, {&s}) != 0) break;
            if (s >= 1 && s <= v.NXKREC && v.KMAP(s) == 1) ++v.NLSWK;
        }
        fio::close(u);
    }
}

// Local numbering: active SVATs count from 1, EK maps back to the record.
void task0_local_numbering() {
    auto& v = tvkvar();
    v.EK.allocate(v.NXK);
    int n = 0;
    for (int k = 1; k <= v.NXKREC; ++k) {
        if (v.KMAP(k) > 0) {
            ++n;
            v.KMAP(k) = v.KMAP(k) == 1 ? n : -n;
            v.EK(n) = k;
        }
    }
}

// The coupling to the groundwater model: node, layer and coupling flag
// per SVAT from grv2svat.inp and the SVATs' surface-water units from
// plot2lsw.csv; without groundwater every SVAT counts as coupled. False on
// an illegal SVAT number.
bool task0_read_coupling(int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    VDX1VAR_T& x = vdx1var();
    if (c.TERVIK_OPT < 1) {
        master_line(ld("Reading file grv2svat.inp"));
        for (int k = 1; k <= v.NXK; ++k) {
            x.LPRZUNI(k) = 0;
            x.GWNODE(k) = 0;
            x.LAYSV(k) = -9999;
            x.GWCPL(k) = 0;
        }
        int u = IGETUNIT(1001, 10000);
        OSD_OPEN2(u, 1, "grv2svat.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED");
        fio::UnitRecordSource src(u);
        int m = 0, node, s, lay;
        while (grv_record(src, node, s, lay)) {
            if (s < 1 || s > v.NXKREC) {
                master_line(" Illegal svat-id in grv2svat.inp file, k= " + fmt1("I10", s));
                log_line(ld(std::to_string(s)));
                log_close();
                fio::close(u);
                IERR = -1;
                return false;
            }
            int k = std::abs(v.KMAP(s));
            if (k == 0) continue;
            if (lay == 1) {
                x.GWCPL(k) = 1;
                x.GWNODE(k) = node;
            }
            x.LAYSV(k) = std::min(lay, 1);
            if (lay == -1) x.LPRZUNI(k) = 1;
            ++m;
            if (m > v.NGRVREC) {
                con_line(" Error, gvi out of bound " + std::to_string(PKSMPI_ZOR::MYRANK) + " " + std::to_string(m) +
                         " " + std::to_string(v.NGRVREC));
                fio::close(u);
                vesk::stop(1, "");
            }
            v.GRV.NODE(m) = node;
            v.GRV.SVAT(m) = s;
            v.GRV.LAY(m) = std::max(lay, 0);
        }
        fio::close(u);
        int ncpl = 0;
        for (int k = 1; k <= v.NXK; ++k) ncpl += x.GWCPL(k);
        VUV7MPIBARRIER();
        both(" --> number of SVATs     coupled to GRAVLON = " + fmt1("I10", ncpl));
        std::string l = " --> number of SVATs not coupled to GRAVLON = " + fmt1("I10", v.NXK - ncpl);
        con_line(l);
        log_line(l);
        log_flush();
        v.NLAYMAX = 0;
        for (int i = 1; i <= m; ++i) v.NLAYMAX = std::max(v.NLAYMAX, v.GRV.LAY(i));
        v.IRECLAY.allocate(v.NXK, v.NLAYMAX);
        for (auto* a : {&v.QSPGWLAY, &v.QLAYFLEX, &v.CUMLAY1, &v.CUMLAY2, &v.CUMLAY1SAV, &v.CUMLAY2SAV})
            a->allocate(v.NXK, v.NLAYMAX);
        if (fio::exists("plot2lsw.csv")) {
            master_line(ld("Reading file plot2lsw.csv"));
            u = IGETUNIT(1001, 10000);
            OSD_OPEN2(u, 1, "plot2lsw.csv", "OLD,FORMATTED,SEQUENTIAL,SHARED");
            std::string line;
            fio::unit(u).read_record(line);
            int j = 0;
            while (fio::unit(u).read_record(line) == 0) {
                int w = 0;
                s = 0;
                if (fio::read_list(line, {&s, &w}) != 0) break;
                if (s < 1 || s > v.NXKREC) {
                    master_line(" Illegal svat-id in plot2lsw.csv file, k= " + fmt1("I10", s));
                    log_line(ld(std::to_string(s)));
                    log_close();
                    fio::close(u);
                    IERR = -1;
                    return false;
                }
                if (v.KMAP(s) > 0 && j < v.NLSWK) {
                    ++j;
                    v.KRV.REC(j) = s;
                    v.KRV.LSWID(j) = w;
                }
            }
            fio::close(u);
        }
        for (int i = 1; i <= m; ++i) {
            int k = std::abs(v.KMAP(v.GRV.SVAT(i))), l2 = v.GRV.LAY(i);
            if (k != 0 && l2 > 0) v.IRECLAY(k, l2) = i;
        }

    } else {
        for (int k = 1; k <= v.NXK; ++k) {
            x.GWCPL(k) = 1;
            x.LAYSV(k) = 1;
        }
    }
    return true;
}

void task0(int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    IERR = 0;
    task0_fresh_start();

    READTIM(c.LUNINFO, IERR);
    if (IERR != 0) return;
    READPAR(IERR);
    if (IERR != 0) return;
    if (const char* env = std::getenv("UNSA_SVAT_PATH"); env != nullptr) {
        std::string p = env;
        while (!p.empty() && p.back() == ' ') p.pop_back();
        if (!p.empty()) {
            p.resize(256, ' ');
            c.UNSA_SVAT_PATH = p;
        }
    }
    set_clock_at_start();

    if (!task0_count_coupling_records(IERR)) return;
    master_line(ld(">> Reading array dimensions"));
    READNX(IERR);
    if (IERR != 0) return;
    task0_count_lsw_plots();
    master_line(ld(">> Allocating array dimensions"));
    TVKALLOC(v.NXK, v.NXKREC, IERR);
    if (IERR != 0) return;
    // The soil database's key information and unit tables, which give the
    // box count of the per-SVAT store.
    auto soil_tables = [&](int task) {
        VDX1DFUNSA(task, c.DTGWR, c.SOILEVAPORATION_MDL, c.OXYGENSTRESS_MDL, c.POSTVDX_OPT, c.SALTSTRESS_MDL,
                   c.INFILTRATION_MDL, c.IGSTEP, c.IPSTEP, c.LUNINFO, c.CFBETA2, c.UNSA_SVAT_PATH, IERR);
    };
    soil_tables(0);
    if (IERR != 0) return;
    // The per-SVAT store, with every SVAT active until the coupling says
    // otherwise.
    VDX1AL(c.SAVERESTORE_OPT, IERR);
    if (IERR != 0) return;

    task0_local_numbering();
    VDX1DFLUSE(c.VEGETATION_MDL, c.LUNINFO, IERR);
    if (IERR != 0) return;
    if (c.VEGETATION_MDL > 1) {
        TERVIK_CROP_START(IERR);
        if (IERR != 0) return;
    }
    soil_tables(1);
    if (IERR != 0) return;
    // Micro-relief storage and runoff resistances: without the file no SVAT
    // holds water in its micro-relief and ponding runs off within a sub-step.
    bool roff = false;
    READNDSB(roff, IERR);
    if (IERR != 0) return;
    if (!roff) {
        both("  No svat2swnr_roff.inp file:  mapping to swnr=0 used");
        log_flush();
    }
    VDX1VAR_T& x = vdx1var();
    if (!task0_read_coupling(IERR)) return;
    INIT();
    if (c.VEGETATION_MDL > 1) {
        int errmf = 0;
        OPENMANFAC(errmf, manfac().LUNMANFAC, c.TIAC, IERR);
        if (IERR == 0 && errmf != 0) IERR = -1;
        if (IERR != 0) return;
    }
    c.NLAYCHK = 1;
    READVAR(IERR);
    if (IERR != 0) return;
    // The control units of flexible drainage, from the water-control units
    // just read; a previous simulation's units go first, so without the
    // file there are none.
    flexunits() = FLEXUNITS_T{};
    if (fio::exists("grvsub_svat.inp")) {
        TERVIK_FLEXUNITS(IERR);
        if (IERR != 0) return;
    }
    if (c.TERVIK_OPT < 1) {
        CHECK_GW_SPRINKLING(IERR);
        if (IERR != 0) return;
    }
    OPEN_OUT(unsatb().NBOX, v.NXK, v.EK, IERR);
    if (IERR != 0) return;
    if (c.VEGETATION_MDL > 1) {
        int nact = 0;
        for (int task : {1, 2}) {
            TERVIK_CROP(task, true, nact, IERR);
            if (IERR != 0) return;
        }
    }
    VDX1INICUMPER();
    VDX1INICUMPER_PVDX();
    if (c.VEGETATION_MDL > 1) {
        int nact = 0;
        TERVIK_CROP(5, true, nact, IERR);
        if (IERR != 0) return;
        // A crop root zone is never shallower than 0.15 m where the soil
        // allows it.
        for (int k = 1; k <= v.NUK; ++k)
            if (x.IVGKIND(k) > 1) x.RZDACTSV(k) = std::max(x.RZDACTSV(k), std::min(0.15f, x.RZDSV(k)));
    }
    // The first step's top system needs the vegetation of the start day;
    // task 4 sets it only at the end of each day.
    VDX1VG(c.LUNINFO, c.EVAPOTRANSPIRATION_MDL, c.IDAYNR, IERR);
    if (IERR != 0) return;
    PRNSVATKEY();
    if (c.VGF_PER > 0) PRNVGFKEY();
    if (c.CLOCKTIME == 1) {
        timing_open();
        mark(false, "01");
        mark(false, "02");
    }
    READT_FIRST(IERR);
    if (IERR != 0) return;
    mark(false, "03");
    both("Vadorex_end, tiac = " + tiac_text());
    master_line("");
    log_realtime();
    both("GRAVLON_begin");
    log_flush();
}

// ---------------------------------------------------------------- time step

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
    for (auto* a : {&v.QSPGWLAY, &v.QLAYFLEX})
        for (auto& e : *a) e = 0.0;
    // Resistance between the flow model's head and the ponding: none while
    // the groundwater stays below the surface (the additional resistance
    // too, so that only an inundated SVAT has a positive one); the
    // infiltration or the exfiltration resistance otherwise, with the
    // additional one on top.
    for (int k = 1; k <= v.NUK; ++k) {
        float ci = -9999.0f;
        if (x.SURFLSV(k) <= x.HGW(k)) {
            ci = x.HGW(k) > x.HGWGRVF(k) ? x.CTOP_DN(k) : x.CTOP_UP(k);
            if (x.CTOP_ADD(k) > 0.0f) ci = ci > 0.0f ? ci + x.CTOP_ADD(k) : x.CTOP_ADD(k);
        }
        x.RGWPD(k) = ci;
    }
    mark(false, "12");
    if (c.IDAYNR != c.IDAYNRPREV && c.VEGETATION_MDL >= 2) {
        VDX1INIDAY();
        c.IDAYNRPREV = c.IDAYNR;
    }
    // The levels the step starts from, for the storage change of the step.
    for (int k = 1; k <= v.NUK; ++k) {
        x.HGWGRVF_OLD(k) = x.HGWGRVF(k);
        x.HGWOLD(k) = x.HGW(k);
        if (x.ISVACT(k) >= 1) {
            x.DPGW_OLD(k) = x.DPGWSV(k);
            x.IGW_OLD(k) = x.IGW(k);
        }
    }
    VDX1INIDTGW();
    // Sprinkling decision; an SVAT that may sprinkle from groundwater only
    // books its abstraction for the whole step now.
    const auto& lu = lusetb();
    for (int k = 1; k <= v.NUK; ++k) {
        if (x.ISVACT(k) < 1) continue;
        const int u = x.LUSV(k);
        if (u < 1 || u > lu.SPCRITLU.size()) {
            both(ld("Land use " + std::to_string(u) + " not in the tables, k=" + std::to_string(v.EK(k))));
            log_flush();
            IERR = -1;
            return;
        }
        VDX1SPRK(lu.SPCRITLU(u) * x.USCL3SV(k), x.PHRZ(1, k), x.TRELDRY_DTSW(k), lu.GISPLU(u), lu.DTMINSPLU(u),
                 lu.DYBGSPLU(u), lu.DYEDSPLU(u), static_cast<float>(c.TIAC), c.TDAYF, x.TSPRK(k), x.SPGIFT(k));
        double q = 0.0;
        if (x.SPGIFT(k) > 1.0e-6f && v.QSPGWMAX(k) > 1.0e-6f && v.QSPSWMAX(k) <= 1.0e-6f) {
            const double a = x.AREASV(k);
            q = std::min({static_cast<double>(v.QSPGWMAX(k)), x.SPGIFT(k) * a / c.DTGW,
                          tervik_gift_rate(lu.GISPLU(u), lu.TIGISPLU(u), a)});
            const int src = v.SPGWSVAT(k), lay = v.SPGWLAY(k);
            if (src >= 1 && src <= v.NXK && lay >= 1 && lay <= v.NLAYMAX) v.QSPGWLAY(src, lay) += q;
        }
        v.QSPGWDTGW(k) = q;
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
        const bool layers = v.QLAYFLEX.allocated() && v.NLAYMAX >= 1;
        for (int k = 1; k <= v.NUK; ++k) {
            if (x.ISVACT(k) < 1) continue;
            if (layers && x.AREASV(k) > 0.0f) x.QSPGWDTGW(k) += static_cast<float>(v.QLAYFLEX(k, 1) / x.AREASV(k));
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
    if (ITER >= 2) VDX1POSTFM_SC1(c.NSTEPGW, ITER, v.NUK, x.IGWSTAT, c.ITERUR1ACT, c.ITERUR2ACT);
    GRV_HANDOUT(ITER);
    mark(false, "02");
}

void task3(int ITER, int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    auto& x = vdx1var();
    const auto& u = unsatb();
    IERR = 0;
    mark(true, "3");
    for (int k = 1; k <= v.NUK; ++k) x.HGWGRVF_IT(k) = x.HGWGRVF(k);
    if (c.TERVIK_OPT < 1) {
        for (int n = 1; n <= v.NGRVREC; ++n) {
            const int s = v.GRV.SVAT(n);
            if (s < 1 || v.GRV.LAY(n) != 1) continue;
            const int k = std::abs(v.KMAP(s));
            if (k == 0) continue;
            // Below the lowest level the tables cover the column is left
            // alone, with the storage coefficient of its bottom.
            const float b = x.SURFLSV(k) - x.DBOTSV(k);
            const float h = v.GRV.HEAD(n);
            if (h > b) {
                x.IGWSTAT(k) = x.ISVACT(k);
                x.HGWGRVF(k) = h;
            } else {
                x.IGWSTAT(k) = -1;
                x.HGWGRVF(k) = b;
                x.SC1(k) = x.SCBOTSV(k);
            }
            x.HGWGRVF(k) = std::min(x.HGWGRVF(k), x.SURFLSV(k) - u.DPGWTB(u.IGMIN - 1) - 1.0f);
            if (std::fabs(x.HGWGRVF(k) - x.HGWGRVF_IT(k)) > 500.0f && x.HGWGRVF_IT(k) > -9998.0f) {
                std::string l = " Large change of ground waterlevel:";
                both(l);
                both(" Index of mapped unit (GRV2VDX mapping file)=" + fmt1("I10", n));
                both("  - Old ground water level =" + fmt1("F10.2", x.HGWGRVF_IT(k)));
                both("  - New ground water level =" + fmt1("F10.2", x.HGWGRVF(k)));
                log_flush();
            }
            x.DPGWGRVF(k) = x.SURFLSV(k) - x.HGWGRVF(k);
        }
    }
    VDX1POSTFM_QGRVF(c.DTGWR, c.NSTEPGW, ITER, c.ITERUR1ACT, c.ITERUR2ACT, true, false, IERR);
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
            const float q = v.GRV.QRIV(i, sy) > -9998.0f ? v.GRV.QRIV(i, sy) : 0.0f;
            const double vol = static_cast<float>(q * x.AREASV(k)) / c.DTGW;
            v.DRNVOLOUT(k, sy, 1) = q <= 0.0f ? vol : 0.0;
            v.DRNVOLIN(k, sy, 1) = q <= 0.0f ? 0.0 : vol;
            qdr += q / c.DTGW;
        }
        x.QDRDTGW(k) = static_cast<float>(qdr);
        x.QGRVF(k) -= x.QDRDTGW(k);
    }
    for (auto* a : {&v.GRV.QRIV}) a->fill(-9999.0f);
    v.GRV.QSEEP.fill(-9999.0f);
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
    for (int k = 1; k <= v.NUK; ++k) {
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
        const double cap = std::min(static_cast<double>(lu.GISPLU(u)),
                                    tervik_gift_rate(lu.GISPLU(u), lu.TIGISPLU(u), c.DTGW));
        x.PSSWDEMDTGW(k) = static_cast<float>(std::min(x.PSSWDEMDTGW(k) + r / c.NDTSW, cap));
    }
    mark(false, "146");
    if (c.TERVIK_OPT == 0)
        for (int k = 1; k <= v.NUK; ++k)
            if (x.ISVACT(k) > 0) v.VSPSWDEM(k) = -c.DTSW * v.QSPSWDTSW(k);
    // Runoff and run-on with the surface water, and the new ponding.
    VDX1RUNOFF(dtsw, c.NDTSW);
    SURFACE_WATER_SUPPLY();
    // Without coupling records no layer takes abstractions.
    const bool layers = v.QSPGWLAY.allocated() && v.NLAYMAX >= 1;
    for (int k = 1; k <= v.NUK; ++k)
        if (x.ISVACT(k) > 0) x.QSPGWDTGW(k) = layers ? static_cast<float>(v.QSPGWLAY(k, 1) / x.AREASV(k)) : 0.0f;
    if (IDTSW != c.NDTSW) {
        PRNSVATDTSWCSV(IDTSW);
        return;
    }
    log_line("Vadorex_dtsw_end, tiac = " + fmt1("F8.2", tend));
    master_line("Vadorex_dtsw_end,   tiac = " + tiac_text());
}

void TERVIK(int TASK, int ITER, double& TIMEOUT, double DT, int& IERR) {
    IERR = 0;
    if (!allowed(TASK)) {
        refuse("Task " + std::to_string(TASK));
        IERR = -1;
        return;
    }
    switch (TASK) {
        case 0:
            task0(IERR);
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


void GRV_HANDOUT(int ITER) {
    const auto& c = tvkctrl();
    auto& v = tvkvar();
    auto& x = vdx1var();
    // The flux handed to the flow model: the column's top recharge and the
    // drainage, over the step and the SVAT's area; the abstractions of
    // every layer come off it.
    for (int k = 1; k <= v.NUK; ++k) x.QPFM(k) = x.ISVACT(k) >= 1 ? x.RECHASL(k) : 0.0f;
    for (auto& q : v.GRV.QUNSA) q = 0.0f;
    for (auto& e : v.GRV.SC1) e = 0.0f;
    for (int n = 1; n <= v.NGRVREC; ++n) {
        int s = v.GRV.SVAT(n);
        if (s < 1) continue;
        int k = std::abs(v.KMAP(s)), L = v.GRV.LAY(n);
        if (k == 0 || L < 1 || L > v.NLAYMAX) continue;
        double q = v.GRV.QUNSA(n);
        if (L == 1 && x.ISVACT(k) >= 1) {
            const float d = c.SUBIRRIGATION_MDL != 0 ? x.QDRDTGW(k) : c.QDR_FIX;
            q = (static_cast<double>(x.QPFM(k)) + d) * x.AREASV(k) * c.DTGW;
            // The storage coefficient times the area; a coefficient not yet
            // computed (no head of the flow model so far) hands out none.
            if (x.SC1(k) >= 0.0f) v.GRV.SC1(n) += x.SC1(k) * x.AREASV(k);
        }
        q -= c.DTGW * v.QSPGWLAY(k, L);
        q -= c.DTGW * v.QLAYFLEX(k, L);
        v.GRV.QUNSA(n) = static_cast<float>(q);
        if (ITER == 1) {
            v.CUMLAY1(k, L) += c.DTGW * v.QSPGWLAY(k, L);
            v.CUMLAY2(k, L) += c.DTGW * v.QLAYFLEX(k, L);
        }
    }
}

}  // namespace vdx
