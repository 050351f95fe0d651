// One input file of the unsaturated-zone model replaced by the fuzzer's
// bytes and read again by the reader the model reads it with, in a model
// that is set up once. A whole coupled run costs 50 to 200 ms under the
// sanitizers, half of it in reading the soil database; the readers of the
// small input files cost a few hundred microseconds.
//
// The set-up runs the template model (VESK_FUZZ_MODEL, started with
// VESK_FUZZ_ARGS) through the driver up to the end of its simulation start:
// the flow model is set up, the unsaturated-zone model has read all of its
// input and the soil database, the coupling tables are made and the heads
// of the first step are handed over. There the run is stopped, and the
// unsaturated zone's module data is kept as it stands. Each input then
// puts that data back, writes the damaged file (VESK_FUZZ_FILE, below the
// model folder), moves into the unsaturated zone's folder and calls the
// steps of the model's own start (or of its first step) that read the file
// and check what it gives, as the model calls them, with what comes after
// them up to where the file's values are used: VESK_FUZZ_UZ_READER names
// which. Every unit a reader leaves open is closed afterwards.
//
// A refusal (a non-zero error code or a stop of the program) is an
// ordinary outcome; a crash, a sanitizer report, a hang or memory beyond
// the fuzzer's limit is a finding.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver.hpp"
#include "driver_vadorex.hpp"
#include "fio_units.hpp"
#include "flexdrain.hpp"
#include "fuzz_model_frame.hpp"
#include "fuzz_support.hpp"
#include "keytab.hpp"
#include "lusetb.hpp"
#include "manfac.hpp"
#include "mete.hpp"
#include "osd.hpp"
#include "readnx.hpp"
#include "readpar.hpp"
#include "readsel.hpp"
#include "tervik.hpp"
#include "tervik_dtsw_mete.hpp"
#include "tervik_start.hpp"
#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1dfluse_detail.hpp"
#include "vdx1ini.hpp"
#include "vdx1var.hpp"
#include "vesk_clock.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_stop.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vdx;

// The module data the readers fill and check against, as the simulation
// start left it. The soil database's tables (the largest part of the data)
// are only read by the steps below and are not copied back.
enum : unsigned { kCtrl = 1, kVar = 2, kMete = 4, kStore = 8, kLanduse = 16, kKeys = 32, kOther = 64, kAll = 127 };

struct UzData {
    TVKCTRL_T ctrl;
    TVKVAR_T var;
    METEVAR_T mete;
    MSGCNT_T msg;
    PARTAB_T par;
    VDX1VAR_T x;
    LUSETB_T luse;
    VDX1INI_T ini;
    MANFAC_T manfac;
    FLEXUNITS_T flex;
    KEYTAB_T keys;

    // The units the start left open are closed with the set-up run: their
    // numbers would name whatever file a reader opens next. The readers
    // write their logs only to open units, so the logs are left out (the
    // lines are still made); the weather and factor files are opened by the
    // readers that read them.
    void take() {
        ctrl = tvkctrl();
        ctrl.LUNINFO = ctrl.LUNINFOSVAT = ctrl.LUNINFOMETE = ctrl.LUNDEBUG = ctrl.LUNTIMESIM = 0;
        var = tvkvar();
        mete = metevar();
        mete.IUMETE = 0;
        msg = msgcnt();
        par = partab();
        x = vdx1var();
        luse = lusetb();
        ini = vdx1ini();
        manfac = vdx::manfac();
        manfac.LUNMANFAC = manfac.LUNMANFACGRID = 0;
        flex = flexunits();
        keys = keytab();
    }
    // Only the parts a target's reader changes are put back before each of
    // its inputs (a copy of the per-SVAT store costs as much as a read);
    // the set-up puts back all of them once.
    void put_back(unsigned parts) const {
        if (parts & kCtrl) tvkctrl() = ctrl;
        if (parts & kVar) tvkvar() = var;
        if (parts & kMete) metevar() = mete;
        if (parts & kStore) vdx1var() = x;
        if (parts & kLanduse) lusetb() = luse;
        if (parts & kKeys) keytab() = keys;
        if (parts & kOther) {
            msgcnt() = msg;
            partab() = par;
            vdx1ini() = ini;
            vdx::manfac() = manfac;
            flexunits() = flex;
        }
    }
};

UzData& start_data() {
    static UzData d;
    return d;
}

fs::path& uz_folder() {
    static fs::path p;
    return p;
}

// The template model up to the end of its simulation start. Without it
// nothing the target does would mean anything: a template that no longer
// starts aborts the target at once.
void set_up_once() {
    static const bool done = [] {
        fuzz::enter_scratch();
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(VESK_FUZZ_MODEL, ec))
            fs::copy(e.path(), e.path().filename(), fs::copy_options::overwrite_existing | fs::copy_options::recursive,
                     ec);
        vesk::set_clock(std::make_unique<fuzz::NoWaitClock>());
        const fs::path root = fs::current_path();
        bool reached = false;
        driver::set_read_observer([&reached](int step) {
            if (step == 0) {
                // The first thing a flow step does: the columns get the
                // flow model's heads, which the first state starts from.
                driver::uz_heads(1);
                uz_folder() = fs::current_path() / fs::path(VESK_FUZZ_FILE).parent_path();
                start_data().take();
                start_data().put_back(kAll);
                reached = true;
            }
            throw vesk::VeskStop(0, "");
        });
        OSD_SET_ARGS(fuzz::command_line(VESK_FUZZ_ARGS));
        (void)vesk_run_guarded([] { return DRIVER(); });
        fio::close_all();
        driver::set_read_observer(nullptr);
        fs::current_path(root, ec);
        if (!reached || tervik_phase() != TaskPhase::Ready) {
            std::fputs("fuzz_uz_reader: the template model did not reach the end of its start\n", stderr);
            std::abort();
        }
        return true;
    }();
    (void)done;
}

}  // namespace

// --------------------------------------------------------------- the readers
// Each reader names the parts of the module data it changes, which are put
// back before each input.
namespace fuzz_uz_readers {

using namespace vdx;

// para_sim.inp: the model's keywords, then the start time's calendar, which
// converts what they give.
struct read_para_sim {
    static constexpr unsigned changes = kCtrl | kOther;
    static void read();
};
void read_para_sim::read() {
    int ierr = 0;
    READPAR(ierr);
    if (ierr != 0) return;
    tervik_detail::set_clock_at_start();
}

// mete_svat.inp and mete_stat.inp: the span of the weather records, the
// stations and the first records at the start, then each day of the
// template's run as its sub-step reads it and hands it to the columns.
struct read_weather {
    static constexpr unsigned changes = kCtrl | kMete | kStore | kOther;
    static void read();
};
void read_weather::read() {
    TVKCTRL_T& c = tvkctrl();
    METEVAR_T& m = metevar();
    PERIODMETE(c.TMETEFIRST, c.TMETELAST);
    bool lmete = false, lerr = false;
    int ierr = 0;
    OPENMETE(lmete, lerr, m.IUMETE, c.TIAC, ierr);
    if (ierr != 0 || !lmete || lerr) return;
    // The post-processor, which the first sub-step sets up, starts from the
    // first state and has targets of its own: it stays out of these runs.
    c.LPVDXINIT = true;
    for (int day = 1; day <= 3; ++day) {
        c.TIAC = c.TDBG + day * c.DTGW;
        const double tbeg = c.TIAC - c.DTGW;
        READMETE(m.IUMETE, tbeg, tbeg + c.DTSW, ierr);
        if (ierr != 0) return;
        TERVIK_DTSW_METE(1, ierr);
        if (ierr != 0) return;
    }
}

// area_svat.inp: the SVAT count and the arrays it sizes, the SVAT
// attributes, and the stations and weather factors.
struct read_area_svat {
    static constexpr unsigned changes = kAll;
    static void read();
};
void read_area_svat::read() {
    TVKCTRL_T& c = tvkctrl();
    TVKVAR_T& v = tvkvar();
    int ierr = 0;
    READNX(ierr);
    if (ierr != 0) return;
    tervik_detail::task0_count_lsw_plots();
    TVKALLOC(v.NXK, v.NXKREC, ierr);
    if (ierr != 0) return;
    VDX1AL(c.SAVERESTORE_OPT, ierr);
    if (ierr != 0) return;
    tervik_detail::task0_local_numbering();
    // The land-use reader's steps on the SVATs: their attributes, then the
    // infiltration input of each. The land uses and vegetation factors
    // before them do not depend on the SVATs and stay as the start read them.
    const dfluse_detail::Ctx ctx{c.LUNINFO, ierr};
    if (!dfluse_detail::area(ctx) || ierr != 0) return;
    if (!dfluse_detail::infiltration(ctx) || ierr != 0) return;
    bool exists = false, error = false;
    READMETESTAT(exists, error);
}

// luse_svat.inp and fact_svat.inp: the land-use input as one reader reads
// it (the vegetation factors, the land uses, then the SVATs that use them).
struct read_land_use {
    static constexpr unsigned changes = kVar | kStore | kLanduse | kOther;
    static void read();
};
void read_land_use::read() {
    int ierr = 0;
    VDX1DFLUSE(tvkctrl().VEGETATION_MDL, tvkctrl().LUNINFO, ierr);
}

// infi_svat.inp: the last file of the land-use input, read on the SVATs
// and land uses the ones before it gave.
struct read_infi_svat {
    static constexpr unsigned changes = kVar | kStore | kLanduse | kOther;
    static void read();
};
void read_infi_svat::read() {
    int ierr = 0;
    const dfluse_detail::Ctx c{tvkctrl().LUNINFO, ierr};
    (void)dfluse_detail::infiltration(c);
}

// init_svat.inp: the first state, read when the first step starts.
struct read_init_svat {
    static constexpr unsigned changes = kCtrl | kVar | kStore | kOther;
    static void read();
};
void read_init_svat::read() {
    int ierr = 0;
    TERVIK_INI(ierr);
}

// grv2svat.inp: its records counted, the arrays they size, the coupling of
// the SVATs, the check of the sprinkling wells, the coupling tables with
// the flow model's cells, and the first state from the flow model's heads.
struct read_grv2svat {
    static constexpr unsigned changes = kCtrl | kVar | kMete | kStore | kOther;
    static void read();
};
void read_grv2svat::read() {
    TVKVAR_T& v = tvkvar();
    int ierr = 0;
    if (!tervik_detail::task0_count_coupling_records(ierr) || ierr != 0) return;
    TVKALLOC(v.NXK, v.NXKREC, ierr);
    if (ierr != 0) return;
    if (!tervik_detail::task0_read_coupling(ierr) || ierr != 0) return;
    CHECK_GW_SPRINKLING(ierr);
    if (ierr != 0) return;
    driver::uz_init_tables();
    TERVIK_INI(ierr);
}

// sel_svat_csv.inp: the SVATs whose output is written per step.
struct read_sel_csv {
    static constexpr unsigned changes = kVar | kKeys | kOther;
    static void read();
};
void read_sel_csv::read() {
    bool exists = false;
    int ierr = 0;
    READSELSVAT(exists, ierr);
}

}  // namespace fuzz_uz_readers

// A stop leaves the unsaturated zone's data as it stood; the next input puts
// back its own. Short allocation stacks keep the runs fast.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:malloc_context_size=2"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    set_up_once();
    std::error_code ec;
    fs::current_path(uz_folder(), ec);
    start_data().put_back(fuzz_uz_readers::VESK_FUZZ_UZ_READER::changes);
    fuzz::write_file(fs::path(VESK_FUZZ_FILE).filename().string(), fuzz::as_text(data, size));
    fuzz::run([] { fuzz_uz_readers::VESK_FUZZ_UZ_READER::read(); });
    return 0;
}
