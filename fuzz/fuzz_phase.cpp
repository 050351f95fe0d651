// One phase of a whole model, run again and again on one damaged input file.
// The model (VESK_FUZZ_MODEL, a template below fuzz/models) is set up once
// through the driver with its own command line (VESK_FUZZ_ARGS); when the
// driver has read flow step VESK_FUZZ_AT_STEP, the fuzzing loop starts from
// inside its read observer, with every table the damaged file is checked
// against in place. Each input is written over VESK_FUZZ_FILE (relative to
// the model's folder; the phase runs in that file's folder) and goes through
// the entries that read it and use it first:
//   VESK_FUZZ_PHASE_CROP_START  the crop model's start (vg2crp_svat.inp, the
//                               crop files, hcrit_svat.inp), its first
//                               morning and one day's growth;
//   VESK_FUZZ_PHASE_CROP_FILE   one crop file through the reader of its crop
//                               type, then the first morning and the day;
//   VESK_FUZZ_PHASE_CROP_STATE  the first morning, which reads the crop state
//                               file, and the day;
//   VESK_FUZZ_PHASE_POST        the post-processor's set-up with its first
//                               interval, one drainage split and one
//                               interval of a day.
// With VESK_FUZZ_CROP_LIST the model's crop list names one crop file alone
// and the model has no crop state file.
// Before each input the state those entries change is put back as it stood
// when the loop began: the model arrays they write, the keyword library's
// memory of parsed files, and the unit table (units the phase opened are
// closed, output files of the model are cut back to where they stood), so
// inputs do not see each other. A refusal (a stop or an error status) is an
// ordinary outcome; a crash or a sanitizer report is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver.hpp"
#include "fio_units.hpp"
#include "fuzz_model_frame.hpp"
#include "fuzz_support.hpp"
#include "kaplex_data.hpp"
#include "osd.hpp"
#include "tervik.hpp"
#include "vesk_clock.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_stop.hpp"
#if defined(VESK_FUZZ_PHASE_CROP_START) || defined(VESK_FUZZ_PHASE_CROP_FILE) || defined(VESK_FUZZ_PHASE_CROP_STATE)
#define VESK_FUZZ_PHASE_CROP 1
#include "corvalcurvar.hpp"
#include "crop.hpp"
#include "crop_growth.hpp"
#include "cropreg.hpp"
#include "kaplex.hpp"
#include "lusetb.hpp"
#include "tervik_crop.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1var.hpp"
#elif defined(VESK_FUZZ_PHASE_POST)
#include "printma.hpp"
#include "tvk_data.hpp"
#else
#error "a phase target needs VESK_FUZZ_PHASE_CROP_START, _CROP_FILE, _CROP_STATE or _POST"
#endif

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*callback)(const std::uint8_t*, std::size_t));

// The model's data stays allocated for the whole campaign; short allocation
// stacks keep each input fast.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:malloc_context_size=2"; }

namespace {

namespace fs = std::filesystem;

// An output unit of the model as it stood when the loop began.
struct KeptUnit {
    int number = 0;
    std::string name;
    fio::OpenSpec spec;
    std::int64_t pos = 0;
    bool cut_back = false;  // formatted sequential output: cut back after each input
};

struct PhaseFrame {
    fs::path folder;  // where the phase runs
    std::string file;  // the damaged file's name there
    std::vector<KeptUnit> units;
    std::vector<int> open_before;  // ascending
#if defined(VESK_FUZZ_PHASE_CROP)
    vdx::LUSETB_T luse;
    vesk::Array<float, 1> rzd, rzdact, lai, slcv, htvg, ftcrop, maxresp;
    vesk::Array<int, 1> vgkind;
    // The crop model as its start left it, for the phases that begin at
    // the first morning (the crop state file, a crop file read alone).
    vdx::CropRegistry vgvar, kvar, indkvar, kvar_sav, indkvar_sav;
    vdx::CROPSLOTX_T slotx;
    vdx::CROPINPUT_T input;
    vdx::CROPMAP_T map;
    // A crop file's record of the crop list.
    int vg = 0, croptype = 0, initcrp = 0;
    std::string crop_file;
    float cropstart = 0.0f, cropend = 0.0f;
#elif defined(VESK_FUZZ_PHASE_POST)
    vdx::TVKCTRL_T ctrl;
    vdx::POSTVDXIN_T postin;
#endif
};

PhaseFrame& frame() {
    static PhaseFrame f;
    return f;
}

void keep_model_state() {
    PhaseFrame& f = frame();
#if defined(VESK_FUZZ_PHASE_CROP)
    const vdx::VDX1VAR_T& x = vdx::vdx1var();
    f.luse = vdx::lusetb();
    f.rzd = x.RZDSV;
    f.rzdact = x.RZDACTSV;
    f.lai = x.LAI;
    f.slcv = x.SLCV;
    f.htvg = x.HTVG;
    f.ftcrop = x.FTCROPSV;
    f.vgkind = x.IVGKIND;
    f.maxresp = vdx::cropside().MAXRESPF;
#elif defined(VESK_FUZZ_PHASE_POST)
    f.ctrl = vdx::tvkctrl();
    f.postin = vdx::postvdxin();
#endif
}

void restore_model_state() {
    const PhaseFrame& f = frame();
#if defined(VESK_FUZZ_PHASE_CROP)
    vdx::VDX1VAR_T& x = vdx::vdx1var();
    vdx::lusetb() = f.luse;
    x.RZDSV = f.rzd;
    x.RZDACTSV = f.rzdact;
    x.LAI = f.lai;
    x.SLCV = f.slcv;
    x.HTVG = f.htvg;
    x.FTCROPSV = f.ftcrop;
    x.IVGKIND = f.vgkind;
    vdx::cropside().MAXRESPF = f.maxresp;
#if !defined(VESK_FUZZ_PHASE_CROP_START)
    vdx::corvalvgvar() = f.vgvar;
    vdx::corvalkvar() = f.kvar;
    vdx::corvalindkvar() = f.indkvar;
    vdx::corvalkvar_sav() = f.kvar_sav;
    vdx::corvalindkvar_sav() = f.indkvar_sav;
    vdx::cropslotx() = f.slotx;
    vdx::cropinput() = f.input;
    vdx::cropmap() = f.map;
    vdx::corvalcurvar() = vdx::CORVALCURVAR_T{};
#else
    // The crop start sizes its registries itself; the working variables
    // and the per-slot state it finds are a fresh process's.
    vdx::corvalcurvar() = vdx::CORVALCURVAR_T{};
    vdx::cropslotx() = vdx::CROPSLOTX_T{};
#endif
#elif defined(VESK_FUZZ_PHASE_POST)
    vdx::tvkctrl() = f.ctrl;
    vdx::postvdxin() = f.postin;
#endif
    // The crop files' reader recovers a file it parsed before from its
    // temporary copy: every input is parsed afresh. Assigning a kept fresh
    // state reuses the tables' storage, where making a new one would
    // allocate and clear them again for every input.
    static const kaplex::EngineState fresh{};
    kaplex::engine() = fresh;
}

void keep_units() {
    PhaseFrame& f = frame();
    f.open_before = fio::open_units();
    for (int n : f.open_before) {
        fio::Unit* u = fio::find_unit(n);
        if (u == nullptr || u->is_console()) continue;
        KeptUnit k;
        k.number = n;
        k.name = u->name();
        k.spec.form = u->form();
        k.spec.access = u->access();
        k.spec.action = u->action();
        k.pos = u->tell();
        k.cut_back = u->form() == fio::Form::Formatted && u->access() == fio::Access::Sequential &&
                     u->action() != fio::Action::Read && k.pos >= 0;
        f.units.push_back(k);
    }
}

// Closes what the phase opened, reopens what it closed of the model's and
// cuts the model's output files back, so the files do not grow over a
// campaign of a million inputs.
void restore_units() {
    const PhaseFrame& f = frame();
    for (int n : fio::open_units()) {
        auto it = std::lower_bound(f.open_before.begin(), f.open_before.end(), n);
        if (it == f.open_before.end() || *it != n) fio::close(n);
    }
    for (const KeptUnit& k : f.units) {
        fio::Unit* u = fio::find_unit(k.number);
        if (u == nullptr) {
            fio::OpenSpec spec = k.spec;
            spec.status = fio::Status::Unknown;
            if (fio::open(k.number, k.name, spec) != 0) continue;
            u = fio::find_unit(k.number);
            if (u == nullptr) continue;
        }
        if (!k.cut_back || u->tell() == k.pos) continue;
        u->seek(k.pos);
        u->endfile();
    }
}

#if defined(VESK_FUZZ_PHASE_CROP_FILE)
// The crop file of the crop list's one record, read by the reader of its
// crop type and stored with its vegetation type, as the crop model's start
// does for each record.
void read_crop_file(int& ierr) {
    const PhaseFrame& f = frame();
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    const int info = vdx::cropinput().info_unit;
    c.crop_file = f.crop_file;
    c.cropstart = f.cropstart;
    c.cropend = f.cropend;
    c.initcrp = f.initcrp;
    if (f.croptype == 1) {
        vdx::READCROPFIXED(info, ierr);
    } else if (f.croptype == 2) {
        vdx::READCORVAL(info, ierr);
        if (ierr == 0 && f.initcrp == 2) vdx::CORVALFIELDWORK(info, ierr);
    } else {
        vdx::READGRASS(info);
        // Harvest dates from the file are refused at the start.
        if (c.swharvest == 2) ierr = -1;
    }
    // The parsed copy would only litter the folder.
    RDARGS del;
    del.WHO = "CORVALDF";
    del.IUNIT = GETUN2(10, 90, 2);
    RDDATA(9, del);
    if (ierr != 0) return;
    c.saltmax = c.saltmaxin;
    c.saltslope = c.saltslopein;
    vdx::CORVALVGVARSTO(f.vg, f.croptype);
}
#endif

void run_phase() {
#if defined(VESK_FUZZ_PHASE_CROP)
    int ierr = 0, nact = 0;
#if defined(VESK_FUZZ_PHASE_CROP_START)
    vdx::TERVIK_CROP_START(ierr);
#elif defined(VESK_FUZZ_PHASE_CROP_FILE)
    read_crop_file(ierr);
#endif
    if (ierr != 0) return;
    // The first morning: a crop state file is read, else every crop
    // starts from its parameters.
    vdx::TERVIK_CROP(5, true, nact, ierr);
    if (ierr != 0) return;
    vdx::TERVIK_CROP(6, true, nact, ierr);
#elif defined(VESK_FUZZ_PHASE_POST)
    int ierr = 0;
    vdx::PRNMA(0, ierr);
    if (ierr != 0) return;
    vdx::VDX2POSTVDXDIVDRA();
    // One day after the start: the interval's rates use what the files gave.
    vdx::TVKCTRL_T& c = vdx::tvkctrl();
    c.TLASTPVDX = static_cast<float>(c.TDBG);
    c.TIAC = c.TDBG + 1.0;
    vdx::PRNMA(1, ierr);
#endif
}

int one_input(const std::uint8_t* data, std::size_t size) {
    const PhaseFrame& f = frame();
    const std::string_view text = fuzz::as_text(data, size);
#ifndef VESK_FUZZ_BINARY
    if (!fuzz::stays_inside(text)) return 0;
#endif
    std::error_code ec;
    fs::current_path(f.folder, ec);
    fuzz::write_file(f.file, text);
    restore_model_state();
    try {
        run_phase();
    } catch (const vesk::VeskStop&) {
    }
    restore_units();
    return 0;
}

int g_argc = 0;
char** g_argv = nullptr;
fs::path g_start_folder;

void start_fuzzing() {
    PhaseFrame& f = frame();
    const fs::path damaged = fs::path(VESK_FUZZ_FILE);
    f.folder = fs::absolute(damaged.parent_path().empty() ? fs::path(".") : damaged.parent_path());
    f.folder = f.folder.lexically_normal();
    f.file = damaged.filename().string();
#if defined(VESK_FUZZ_PHASE_POST)
    // The template's own post-processor ends here, closing its files, so
    // that every input sets one up afresh as a run's start does.
    {
        const vdx::TVKCTRL_T& c = vdx::tvkctrl();
        int ierr = 0;
        std::error_code ec;
        fs::current_path(f.folder, ec);
        vdx::POSTVDX(3, c.POSTVDX_OPT, c.TIACR, c.TDAYF, c.IYEAROUT, c.IMONTH, c.IDAYMON, c.IHOUR, c.IMIN, c.ISEC,
                     c.LDEKANTO, 0.0f, ierr);
    }
#endif
    keep_model_state();
#if defined(VESK_FUZZ_PHASE_CROP) && !defined(VESK_FUZZ_PHASE_CROP_START)
    // The crop model's start once more from the template's files, so that
    // each input finds the crop model as a run's first morning does.
    {
        std::error_code ec;
        fs::current_path(f.folder, ec);
        int ierr = 0;
        vdx::TERVIK_CROP_START(ierr);
        if (ierr != 0) {
            std::fprintf(stderr, "the template's crop input is refused\n");
            std::_Exit(1);
        }
        f.vgvar = vdx::corvalvgvar();
        f.kvar = vdx::corvalkvar();
        f.indkvar = vdx::corvalindkvar();
        f.kvar_sav = vdx::corvalkvar_sav();
        f.indkvar_sav = vdx::corvalindkvar_sav();
        f.slotx = vdx::cropslotx();
        f.input = vdx::cropinput();
        f.map = vdx::cropmap();
        restore_model_state();
    }
#endif
    keep_units();
    // The fuzzer's own files (the logs of its -jobs workers) go where it was
    // started, as with any target; each input moves to the phase's folder.
    std::error_code ec;
    fs::current_path(g_start_folder, ec);
    std::fflush(nullptr);
    const int status = LLVMFuzzerRunDriver(&g_argc, &g_argv, one_input);
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    g_start_folder = fs::current_path();
    fuzz::enter_scratch();
    const fs::path scratch = fs::current_path();
    std::fprintf(stderr, "model set up in %s\n", scratch.c_str());
    fuzz::copy_model_once(VESK_FUZZ_MODEL);
#ifdef VESK_FUZZ_CROP_LIST
    // A crop file's target gives the first vegetation type of the crop list
    // that one file (VESK_FUZZ_CROP_LIST: its record after the type), the
    // other types take crop factors as the first type of fact_svat.inp has
    // them, and the model has no crop state file: each input is parsed once
    // and the first morning starts the crops from the file's own parameters.
    {
        std::ifstream in("vdx/vg2crp_svat.inp");
        std::vector<std::string> types;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string vg;
            if (words >> vg) types.push_back(vg);
        }
        in.close();
        if (!types.empty()) fuzz::write_file("vdx/vg2crp_svat.inp", types.front() + " " VESK_FUZZ_CROP_LIST "\n");
#if defined(VESK_FUZZ_PHASE_CROP_FILE)
        PhaseFrame& f = frame();
        std::istringstream record(VESK_FUZZ_CROP_LIST);
        record >> f.crop_file >> f.cropstart >> f.cropend >> f.croptype >> f.initcrp;
        std::erase(f.crop_file, '\'');
        f.vg = types.empty() ? 0 : std::stoi(types.front());
#endif
        std::ifstream fin("vdx/fact_svat.inp");
        std::string fact, first, copy;
        for (std::string line; std::getline(fin, line);) {
            fact += line + "\n";
            std::istringstream words(line);
            std::string vg;
            if (!(words >> vg)) continue;
            if (first.empty()) first = vg;
            if (vg == first) copy += line.substr(line.find(vg) + vg.size()) + "\n";
        }
        fin.close();
        for (std::size_t i = 1; i < types.size(); ++i) {
            std::istringstream rest(copy);
            std::string field = types[i];
            if (field.size() < 6) field.insert(0, 6 - field.size(), ' ');
            for (std::string line; std::getline(rest, line);) fact += field + line + "\n";
        }
        fuzz::write_file("vdx/fact_svat.inp", fact);
        std::error_code gone;
        fs::remove("vdx/init_svatvg.inp", gone);
    }
#endif
    vesk::set_clock(std::make_unique<fuzz::NoWaitClock>());
    driver::set_read_observer([scratch](int step) {
        if (step != VESK_FUZZ_AT_STEP) return;
        std::error_code ec;
        fs::current_path(scratch, ec);
        start_fuzzing();
    });
    OSD_SET_ARGS(fuzz::command_line(VESK_FUZZ_ARGS));
    const int status = vesk_run_guarded([] { return DRIVER(); });
    std::fprintf(stderr, "the model %s ended with status %d before flow step %d was read\n", VESK_FUZZ_MODEL, status,
                 VESK_FUZZ_AT_STEP);
    return 1;
}
