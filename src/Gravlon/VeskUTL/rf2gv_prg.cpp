// The run-file translator's entry, its driver over the run file's sections
// and the run check.
#include <filesystem>
#include <memory>
#include <span>

#include "rf2gv_origin.hpp"
#include "rf2gv_internal.hpp"
#include "rf2gv_entry.hpp"
#include "cfn_vcl.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "rf2gv_vadorex.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"
#include "timing.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"

namespace ZOR_RF2GV {

namespace {

// The settings shared by the whole translator. S() makes them on first use and RESET replaces the
// object, so a reference taken from S() must not be used after a RESET.
std::unique_ptr<Settings> g_settings;

using rf2gv_detail::trim;

}  // namespace

Settings& S() {
    if (!g_settings) g_settings = std::make_unique<Settings>();
    return *g_settings;
}

void RESET() {
    g_settings = std::make_unique<Settings>();
    ISUBMODEL = 0;
    VESK_VGF::VGFNULLIFY(GRIDDEF);
}

// Returns false with an empty line when the run file is not open or has no further record to give.
// LINENO moves only on a successful read, which keeps it at the line last read for RFERROR. The
// cut to maxlen comes before the clean-up of the text.
bool READLINE(std::string& line, std::size_t maxlen) {
    Settings& s = S();
    line.clear();
    fio::Unit* u = fio::find_unit(s.IURUN);
    if (u == nullptr) return false;
    if (u->read_record(line) != 0) {
        line.clear();
        return false;
    }
    ++s.LINENO;
    if (line.size() > maxlen) line.resize(maxlen);
    VESK_UTL::VESK_UTL_STRING(line);
    return true;
}

void BACKLINE() {
    Settings& s = S();
    if (fio::Unit* u = fio::find_unit(s.IURUN)) {
        u->backspace();
        if (s.LINENO > 0) --s.LINENO;
    }
}

// Blames the line read last; RFERROR_AT serves callers whose faulty entry stands on another line.
void RFERROR(const std::string& msg) { RFERROR_AT(msg, S().LINENO); }

void RFERROR_AT(const std::string& msg, int line) {
    Settings& s = S();
    // One line: what is wrong, and where the user finds it.
    std::string text = msg;
    if (!trim(s.RUNFILE).empty()) {
        text += line > 0 ? " (run file " + trim(s.RUNFILE) + ", line " + std::to_string(line) + ")"
                         : " (run file " + trim(s.RUNFILE) + ", which holds no line)";
    }
    VESK_UTL::VESK_UTL_PRINTTEXT(text, -3, s.IULOG);
    vesk::stop_together(1);  // not reached: the message stops
}

// Unlike RFERROR this returns, and the translation goes on. The line number is passed in by the
// caller, and the log gets the same text if it is open.
void RFWARNING(const std::string& msg, int line) {
    Settings& s = S();
    const std::string text = "Warning: " + msg + " (run file " + trim(s.RUNFILE) + ", line " + std::to_string(line) + ")";
    rf2gv_detail::master(text);
    if (s.IULOG > 0 && fio::is_open(s.IULOG)) fio::write_line(s.IULOG, text);
}

}  // namespace ZOR_RF2GV

namespace ZOR_RF2GV_MAIN {

using namespace ZOR_RF2GV;
namespace RF = RF2GV_MODULE;

namespace {

// Part of the run check's log name, RF2GV_1.0.log, and of the two banners.
constexpr const char* kVersion = "1.0";

using rf2gv_detail::trim;

using rf2gv_detail::master;

// Line 1 with quotes removed, cleaned and absolute.
void read_outdir() {
    Settings& s = S();
    std::string line;
    if (!READLINE(line)) RFERROR("ERROR reading the output folder:" + trim(line));
    line = trim(line);
    // Only a line that opens with a quote goes through the list reader, which takes the text
    // between the quotes. An unquoted path is taken as the whole line, so blanks inside it
    // survive.
    if (!line.empty() && (line.front() == '"' || line.front() == '\'')) {
        std::string v;
        if (fio::read_list(line, {fio::FTarget(&v)}) != 0) RFERROR("ERROR reading the output folder:" + line);
        line = trim(v);
    }
    OSD_S_FILENAME(line);
    if (line.empty()) RFERROR("ERROR reading the output folder:" + line);
    std::error_code ec;
    // A relative folder is resolved against the current directory of the process, not against the
    // run file's folder. Dots and a closing slash go as well: /d/./out/ becomes /d/out. If
    // resolving fails, the name is kept as given.
    const std::filesystem::path p = std::filesystem::absolute(line, ec).lexically_normal();
    std::string abs = ec ? line : p.generic_string();
    while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
    s.OUTDIR = abs;
}

// The run check: every line after the header lines that names a data file
// that does not exist is listed; then the process ends.
[[noreturn]] void run_check() {
    Settings& s = S();
    const std::string logname = std::string("RF2GV_") + kVersion + ".log";
    master("");
    master("Checking Run-file ...");
    master("Results written in " + logname);
    master("");
    const int iu = CFN_GETLUN(10, 99);
    fio::OpenSpec spec;
    spec.action = fio::Action::Write;
    spec.status = fio::Status::Replace;
    // Only the process that may write creates the list, so that several processes do not replace
    // each other's file.
    if (VUV7MPIMASTERWRITE() && fio::open(iu, logname, spec) == 0) {
        s.IULOG = iu;
    }
    auto out = [&](const std::string& t) {
        if (s.IULOG > 0 && fio::is_open(s.IULOG)) fio::write_line(s.IULOG, t);
    };
    out("Non-existing files:");
    out("");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10s", "Line");
    out(std::string(buf) + " File");
    int count = 0;
    std::string line;
    while (READLINE(line)) {
        ++count;
        // The capitals serve only the search for an extension; the name itself is cut from the
        // untouched line, since its case can matter to the file system.
        std::string up = line;
        VESK_UTL::VESK_UTL_S_CAP(up, "U");
        for (const char* ext : {".VGF", ".VPF", ".GEN", ".VSG"}) {
            if (up.find(ext) == std::string::npos) continue;
            // The file name is what follows the last comma, or the whole line without one, less
            // one quote at either end: 1,1.0,0.0,'data/top.vgf' gives data/top.vgf.
            const std::size_t comma = line.rfind(',');
            std::string name = trim(comma == std::string::npos ? line : line.substr(comma + 1));
            if (!name.empty() && (name.front() == '\'' || name.front() == '"')) name = name.substr(1);
            if (!name.empty() && (name.back() == '\'' || name.back() == '"')) name.pop_back();
            if (!fio::exists(name)) {
                std::snprintf(buf, sizeof buf, "%10d", count);
                out(std::string(buf) + " " + name);
            }
            // One extension is enough: a line that matches several is still tested and listed
            // once.
            break;
        }
    }
    fio::close(s.IURUN);
    if (s.IULOG > 0) fio::close(s.IULOG);
    master("");
    master("Finished checking Run-file ...");
    // The check ends with status 1 even when every file was found, and no model input is written.
    vesk::stop_together(1);
}

// Hands both windows of the settings to the MET keys, the _nb keys taking XMIN to YMAX, and puts
// in 1 January 2000 as the start. STARTDATE carries the same day as text, which RF2GV_PRG passes
// on if nothing replaces it later. The call has to precede the stress periods, or it would
// overwrite a date they set.
void met_window() {
    Settings& s = S();
    RF::Module& m = RF::M();
    auto real = [&](const char* key, double v) {
        RF::METKEY& k = m.met(key);
        k.ITYPE = 3;
        k.RVAL = v;
    };
    real("coord_xll", s.MXMIN);
    real("coord_yll", s.MYMIN);
    real("coord_xll_nb", s.XMIN);
    real("coord_yll_nb", s.YMIN);
    real("coord_xur_nb", s.XMAX);
    real("coord_yur_nb", s.YMAX);
    RF::METKEY& t = m.met("starttime");
    t.ITYPE = 5;
    t.IYR = 2000;
    t.IMH = 1;
    t.IDY = 1;
    s.STARTDATE = "20000101";
    s.LSTARTSET = false;
}

// Runs at the end of each pass, also for a submodel that is switched off, so that the next pass
// starts without the arrays of this one. The first seven are released regardless of what is
// active.
void release_writers() {
    Settings& s = S();
    RF::ALLOCNAM(2);
    RF::ALLOCDXC(2);
    RF::ALLOCDIS(2);
    RF::ALLOCBAS(2);
    RF::ALLOCBCF(2);
    RF::ALLOCMET(2);
    RF::ALLOCOC(2);
    if (s.MDL.empty()) return;
    // RIV and VSG share one set of arrays, as do DRN and OLF below, so either of a pair being
    // active calls for the release.
    if (s.pact(RIV) || s.pact(VSG)) RF::ALLOCRIV(2, 0);
    if (s.pact(DRN) || s.pact(OLF)) RF::ALLOCDRN(2, 0);
    if (s.pact(GHB)) RF::ALLOCGHB(2);
    if (s.pact(WEL)) RF::ALLOCWEL(2);
    if (s.mact(ANI)) RF::ALLOCANI(2);
    if (s.mact(HFB)) RF::ALLOCHFB(2);
    if (s.pact(RCH)) RF::ALLOCRCH(2);
    if (s.pact(EVT)) RF::ALLOCEVT(2);
    if (s.pact(CHD)) RF::ALLOCCHD(2);
    if (s.mact(SCR)) RF::ALLOCSCR(2);
    if (s.mact(PWT)) RF::ALLOCPWT(2);
    if (s.mact(CON)) RF::ALLOCCON(2);
}

// The other processes return at once and wait at the barrier that follows the call, so none goes
// on before the input files are written.
void write_all() {
    if (!VUV7MPIMASTERWRITE()) return;
    RF::WRITEDIS();
    RF::WRITEBAS();
    RF::WRITEBCF();
    RF::WRITEPWT();
    RF::WRITESCR();
    RF::WRITEMET();
    RF::WRITERIV();
    RF::WRITEDRN();
    RF::WRITEGHB();
    RF::WRITEWEL();
    RF::WRITEANI();
    RF::WRITEHFB();
    RF::WRITEPCG();
    RF::WRITEPKS();
    RF::WRITERCH();
    RF::WRITEEVT();
    RF::WRITEOC();
    RF::WRITECHD();
    RF::WRITENAM();
}

[[noreturn]] void not_available(const std::string& what) {
    RFERROR(what + " not available in this build");
}

// The run file's folder, as the model's and the caller's run folder.
void rundir_of(const std::string& name, std::string& RUNDIR) {
    RF::Module& m = RF::M();
    // For /p/run/a.run the folder is /p/run; a bare a.run gives the current directory. The result
    // goes both to the module and to the caller.
    const std::size_t slash = name.rfind('/');
    std::error_code ec;
    std::filesystem::path dir = slash == std::string::npos ? std::filesystem::current_path(ec)
                                                           : std::filesystem::absolute(name.substr(0, slash), ec);
    std::string d = dir.lexically_normal().generic_string();
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    m.RUNDIR = d;
    RUNDIR = d;
}

// The scenario file's line, where the run file has one.
void scenario_file() {
    Settings& s = S();
    // The line is read only when ISCEN announces it. Reading it regardless would swallow the next
    // line of the run file and shift everything after it.
    if (s.ISCEN != 0) {
        std::string line;
        if (!READLINE(line)) RFERROR("Cannot read the scenario file line");
        std::string v;
        fio::read_list(line, {fio::FTarget(&v)});
        v = trim(v);
        OSD_S_FILENAME(v);
        s.SCENFILE = v;
        if (!fio::exists(v)) RFERROR("Cannot find " + v);
        if (s.IULOG > 0 && fio::is_open(s.IULOG)) {
            fio::write_line(s.IULOG, "");
            fio::write_line(s.IULOG, "Using Scenario File: ");
            fio::write_line(s.IULOG, "  " + v);
        }
    }
}

// The module blocks, each once, in the order the run file gives them.
void module_blocks(std::string& DXCFILE, bool& LPEST, int IVDXOPT) {
    Settings& s = S();
    RF::Module& m = RF::M();
    bool anypending = false;
    // The sign of HDR is the bookkeeping: positive means a block still to come, negative one
    // already met, zero none expected. With 1, 0, 1 the loop goes over -1, 0, 1 to -1, 0, -1 and
    // stops, and the last loop of this function restores 1, 0, 1.
    for (int k = 1; k <= kModules; ++k) anypending = anypending || s.mdl(k).HDR > 0;
    while (anypending) {
        int j = 0;
        // Without a further block header the loop ends here, even if some blocks are still
        // pending.
        if (!RF2GV_UTL_READNLINES(0, j)) break;
        // Turned negative whatever the block does below, so a block that is passed over does not
        // keep the loop waiting.
        s.mdl(j).HDR = -s.mdl(j).HDR;
        if (j == PST) {
            if (s.mdl(PST).ACT > 0) {
                // The block's zones are cells of the whole grid, which a
                // process of a partitioned run does not hold.
                VUV7MPINOTSUPPORTED("VPEST");
                // The reader is a pointer that may be unset; the test must come before the call
                // through it.
                if (read_estimation_block == nullptr) not_available("Parameter estimation of a run file is");
                // The estimation keeps its logs and its zone dump in the
                // model's result folder, where its runs append to them: a
                // submodel's in the submodel's own folder, so that no
                // submodel takes over another's logs or zones.
                read_estimation_block(s.IURUN, s.LINENO, GRIDDEF, s.NLINES, s.NLAY, trim(m.met("resultdir").CVAL));
                LPEST = true;
            }
        } else if (j == GRS) {
            // Every process takes part: all make the folders and learn
            // the table's name, the master alone writes the input.
            ZOR_VADOREX::RF2GV_VADOREX(DXCFILE, GRIDDEF, IVDXOPT);
            // Holds all processes until each is through with the block, so none reads on while the
            // master is still writing its input.
            VUV7MPIBARRIER();
        } else {
            // The second argument tells the two kinds apart: 0 for a module here, 1 for a package
            // of a stress period in period_blocks.
            RF2GV_READ1MAIN(j, 0);
        }
        anypending = false;
        for (int k = 1; k <= kModules; ++k) anypending = anypending || s.mdl(k).HDR > 0;
    }
    for (int k = 1; k <= kModules; ++k) s.mdl(k).HDR = std::abs(s.mdl(k).HDR);
}

// The packages of every stress period.
void period_blocks() {
    Settings& s = S();
    RF::Module& m = RF::M();
    // The counter lives in the shared settings, so the routines called in the loop see the current
    // period. After the loop it stands at NPER + 1.
    for (s.KPER = 1; s.KPER <= s.NPER; ++s.KPER) {
        RF2GV_PERIODDEFINITION();
        // Done in the first period only, because the topic count is raised by adding: repeated in
        // each of 3 periods it would grow by 3 instead of 1. VSG counts for the river part because
        // it uses the river arrays.
        if (s.KPER == 1 && s.mact(CON)) {
            for (int p : {DRN, RIV, GHB}) {
                if (s.pact(p)) s.pck(p).NTOPICS += 1;
            }
            if (s.pact(RIV) || s.pact(VSG)) {
                m.RIV.LRCNC = true;
                for (RF::PCKPER& q : m.RIV.PER) q.NARR = 5;
            }
        }
        // Same sign scheme as in module_blocks, for the packages. The signs are restored at the
        // end of every period, otherwise the next one would expect no package at all.
        bool pending = false;
        for (int k = 1; k <= kPackages; ++k) pending = pending || s.pck(k).HDR > 0;
        while (pending) {
            int j = 0;
            if (!RF2GV_UTL_READNLINES(1, j)) break;
            s.pck(j).HDR = -s.pck(j).HDR;
            RF2GV_READ1MAIN(j, 1);
            pending = false;
            for (int k = 1; k <= kPackages; ++k) pending = pending || s.pck(k).HDR > 0;
        }
        for (int k = 1; k <= kPackages; ++k) s.pck(k).HDR = std::abs(s.pck(k).HDR);
    }
}

// The keys that close the translation, its banner and the run file closed.
void finish_translation() {
    Settings& s = S();
    RF::Module& m = RF::M();
    // The key is set only when not everything is saved anyway and saving without the buffer was
    // asked for. It carries no value; its presence is the message.
    if (!s.LSAVEALL && s.LSAVENB) {
        RF::METKEY& k = m.met("save_no_buf");
        k.ITYPE = 4;
        k.CVAL.clear();
    }
    RF::METKEY& sd = m.met("savedate");
    sd.ITYPE = 2;
    sd.IVAL = 0;
    master("  ");
    master("  " + std::string(45, '-'));
    master("  " + std::string("   Succesfully TRANSLATED Veskflux ") + kVersion);
    master("  " + std::string(45, '-'));
    fio::close(s.IURUN);
    if (s.IULOG > 0) fio::close(s.IULOG);
    // Messages test IULOG before writing, so the zero keeps later ones away from the closed unit.
    s.IULOG = 0;

}

}  // namespace

// Translates the run file in passes, each reading the file from its first line to one submodel. A
// run file without submodels takes a single pass. With several, the loop goes on until a pass
// finds ISUB beyond NMULT.
void RF2GV_GRAVLON(const std::string& RUNFILE, std::string& DXCFILE, std::vector<std::string>& SUBMODEL,
                   int& NSUBMODEL, int MXSUBMODEL, bool& LPEST, bool& LMERGE, std::string& RUNDIR, int IVDXOPT) {
    Settings& s = S();
    RF::Module& m = RF::M();
    VESK_UTL::VESK_UTL_CLOSEUNITS();
    s.RUNFILE = RUNFILE;
    // Origins left from an earlier translation would make a reader blame lines of the wrong run
    // file.
    rf2gv_origin::clear();
    std::string name = trim(RUNFILE);
    OSD_S_FILENAME(name);
    const std::size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    // Only the last extension goes: test.v2.run gives test.v2. A name without a dot leaves the
    // model name empty.
    m.MODELNAME = dot == std::string::npos ? std::string() : base.substr(0, dot);
    rundir_of(name, RUNDIR);
    s.ISUB = 0;
    NSUBMODEL = 0;
    SUBMODEL.clear();

    for (;;) {
        // One pass per submodel: the run file is read again from line 1.
        s.IURUN = VESK_UTL::VESK_UTL_GETUNIT();
        // The file is opened anew, so the count restarts too; otherwise messages of the second
        // pass would name lines past the true ones.
        s.LINENO = 0;
        s.IULOG = 0;
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        if (fio::open(s.IURUN, name, spec) != 0) {
            // A missing run file is an error: it stops at once with a
            // non-zero status, never waiting at the console.
            VESK_UTL::VESK_UTL_PRINTTEXT("Can not find runfile [" + trim(RUNFILE) + "]", 1);
            vesk::stop_together(1);
        }
        // From here the data sets are read one after another from the same unit. Each starts where
        // the one before stopped, so the order of these calls is the order of the file.
        read_outdir();
        RF2GV_DATASET2();
        RF2GV_INIT_ALLOCATE();
        RF2GV_DATASET3();
        RF2GV_DATASET4(LMERGE);
        RF::INITPKS();
        if (VUV7MPIMASTERWRITE() && !VESK_UTL::VESK_UTL_DIREXIST(s.OUTDIR)) VESK_UTL::VESK_UTL_CREATEDIR(s.OUTDIR);
        // Every process opens its own log in that folder next: none may try
        // before the master has made it.
        VUV7MPIBARRIER();
        RF2GV_DATASET5();
        // The way out for several submodels: with NMULT = 3, the pass that finds ISUB at 4 has
        // read only the head of the file, closes it and returns.
        if (s.ISUB > s.NMULT) {
            fio::close(s.IURUN);
            return;
        }
        // The name is noted before IACT is looked at, so the caller's list also holds submodels
        // that are switched off. The limit is tested first, so the list never exceeds MXSUBMODEL.
        if (s.NMULT > 1) {
            if (NSUBMODEL >= MXSUBMODEL) RFERROR("More than " + std::to_string(MXSUBMODEL) + " submodels");
            SUBMODEL.push_back(trim(s.SUBMODELNAME));
            ++NSUBMODEL;
        }
        if (s.IACT != 0) {
            scenario_file();
            std::string skip;
            // Steps over one line whose content is not used; without it the next data set would
            // start a line too early. The read before the stress periods does the same.
            READLINE(skip);
            RF2GV_DATASET7(DXCFILE);
            if (!s.mact(GRS)) VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_DISABLE();
            if (s.ICHECK != 0) run_check();
            RF2GV_EXTENT(GRIDDEF);
            // Takes the grid and window from the settings, so it can only follow the steps that
            // fill them.
            RF::PARTPKS();
            {
                // One text value, blank lines passed over.
                std::string line;
                while (READLINE(line)) {
                    if (!trim(line).empty()) break;
                }
            }
            met_window();

            module_blocks(DXCFILE, LPEST, IVDXOPT);
            // Copied after the module blocks because they get DXCFILE by reference and may set it.
            m.DXCFILE = DXCFILE;
            std::string skip2;
            READLINE(skip2);

            period_blocks();
            check_layers_given();
            // Reads on to the end of the run file in search of a further heading, so it belongs
            // after the last period and before finish_translation closes the file.
            warn_periods_beyond();
            finish_translation();

            write_all();
            VUV7MPIBARRIER();
        } else {
            // A submodel that is switched off never reaches finish_translation, so its run file
            // and log are closed here, before the next pass opens the file again.
            fio::close(s.IURUN);
            if (s.IULOG > 0) fio::close(s.IULOG);
            s.IULOG = 0;
        }
        release_writers();
        if (s.NMULT < 2) return;
    }
}

// Prints the usage text, cleans the run file's name, turns the optional numbers into the global
// switches and starts the translation. The two pointers are null when the option was not given;
// then errors do not pause and no single submodel is chosen.
void RF2GV(const std::string& RUNFILE, std::string& DXCFILE, std::vector<std::string>& SUBMODEL, int& NSUBMODEL,
           int MXSUBMODEL, bool& LPEST, bool& LMERGE, std::string& RUNDIR, int IVDXOPT, const int* IPAUSE,
           const int* IONLY) {
    VESK_UTL::VESK_UTL_OSSYSTEM();
    const std::string eq(68, '=');
    for (const std::string& t : std::vector<std::string>{
             eq, "", std::string(8, ' ') + "Veskflux 2005 " + kVersion + " (DOS-mode)", "", eq, "",
             "Syntax: veskflux.exe arg1 arg2 arg3", "", "  arg1: runfile",
             "  arg2: (optional) pause (0) or continue (1) after errors",
             "  arg3: (optional) surpress IACT and simulate submodel NUMBER only", "", "  e.g.: veskflux.exe test.run",
             "  e.g.: veskflux.exe test.run 1", "  e.g.: veskflux.exe test.run 0 23", "",
             "  Note: testmodels will be created after supplying a non-existing ", "        runfile called VESKFLUX.RUN",
             "", eq, ""}) {
        master(t);
    }
    std::string name = RUNFILE;
    VESK_UTL::VESK_UTL_STRING(name);
    name = trim(name);
    OSD_S_FILENAME(name);
    if (name.empty()) VESK_UTL::VESK_UTL_PRINTTEXT("Start code with *.exe *.run flags", -3);
    ISUBMODEL = 0;
    // The second number says what to do after an error, as the usage text
    // tells the user: 0 pause (wait for Enter), 1 continue (stop at once).
    VESK_UTL::PAUSEFLAG = 0;
    // The flag is the reverse of the number the user types: -rfopt 0 23 sets PAUSEFLAG to 1 and
    // ISUBMODEL to 23, while a first number of 1 leaves the flag at 0.
    if (IPAUSE != nullptr) VESK_UTL::PAUSEFLAG = *IPAUSE == 0 ? 1 : 0;
    if (IONLY != nullptr) ISUBMODEL = *IONLY;
    if (!fio::exists(name)) VESK_UTL::VESK_UTL_PRINTTEXT("RUN-FILE " + name + " does not exists!", -3);
    RF2GV_GRAVLON(name, DXCFILE, SUBMODEL, NSUBMODEL, MXSUBMODEL, LPEST, LMERGE, RUNDIR, IVDXOPT);
}

}  // namespace ZOR_RF2GV_MAIN

namespace {

using rf2gv_detail::trim;

// A value cut at its first blank by the word split gets back its quoted
// text from the command.
void unquote(std::string& value, const std::string& cmd) {
    // For the command -runfile "my dir/a.run" the split leaves "my with its opening quote. That
    // piece is found again in the command, and the text up to the matching quote, my dir/a.run,
    // becomes the value. Values without an opening quote stay as they are.
    const std::string v = trim(value);
    if (v.empty() || (v.front() != '"' && v.front() != '\'')) return;
    const char q = v.front();
    // Only the first 256 characters are searched. A value not found there is left alone, and one
    // without its closing quote there runs to the end of that stretch.
    const std::string head = cmd.substr(0, std::min<std::size_t>(cmd.size(), 256));
    const std::size_t at = head.find(v);
    if (at == std::string::npos) return;
    const std::size_t close = head.find(q, at + 1);
    value = head.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
}

}  // namespace

// Sorts out the command and takes one of two ways. With a name file nothing is translated: CMD
// becomes that name, WORKDIR its folder, and LDXC, WINDOW and RUNDIR stay as the caller had them.
// Otherwise the run file is translated and CMD is rebuilt as the command for the flow model.
void RF2GV_PRG(bool& LRUNFILE, bool& LPEST, bool& LMERGE, std::string& CMD, bool& LDXC,
               std::vector<std::string>& SUBMODEL, int& NSUBMODEL, int MXSUBMODEL, std::string& WORKDIR,
               std::array<float, 4>& WINDOW, std::string& RUNDIR, int IVDXOPT) {
    using namespace ZOR_RF2GV;
    TIMING_TIC("GRAVLON", "RF");
    RF2GV_MODULE::Module& m = RF2GV_MODULE::M();
    LPEST = false;
    if (!trim(WORKDIR).empty()) {
        // A folder given by the caller is remembered as such; without one, WORKDIR is filled from
        // the model's result folder after the translation.
        m.LWDIR = true;
        m.WDIRIN = trim(WORKDIR);
    } else {
        m.LWDIR = false;
        WORKDIR.clear();
    }
    std::string DXCFILE;
    LRUNFILE = false;
    int ivcl = 0;
    CFN_VCL_SET(CMD, ivcl);
    std::array<std::string, 1> val{};
    int iarg = 0;
    CFN_VCL_FNDC(ivcl, iarg, "-run*file", false, val, 1);
    std::string RUNFILE;
    if (iarg > 0) {
        LRUNFILE = true;
        RUNFILE = val[0];
        unquote(RUNFILE, CMD);
    }
    std::array<int, 2> rfopt{-1, -1};
    CFN_VCL_FNDI(ivcl, iarg, "-rfopt", false, rfopt, 2);
    const bool lrfopt = iarg > 0;
    std::array<std::string, 1> nam{};
    CFN_VCL_FNDC(ivcl, iarg, "-nam*file", false, nam, 1);
    const bool lnam = iarg > 0;
    std::string NAMFILE = nam[0];
    if (lnam) unquote(NAMFILE, CMD);
    std::array<std::string, 1> dxc{};
    CFN_VCL_FNDC(ivcl, iarg, "-dxc*file", false, dxc, 1);
    if (iarg > 0) DXCFILE = trim(dxc[0]);

    if (lnam) {
        const std::string n = trim(NAMFILE);
        CMD = n;
        // Either kind of slash ends the folder: work\a.nam gives work, and a bare a.nam gives the
        // current folder.
        const std::size_t cut = n.find_last_of("/\\");
        WORKDIR = cut == std::string::npos ? std::string(".\\") : n.substr(0, cut);
        TIMING_TOC("GRAVLON", "RF");
        return;
    }

    if (VUV7MPIMASTERWRITE()) VESK_UTL::VESK_UTL_PRINTTEXT(" running with vesk run-file.", 3);
    ZOR_RF2GV_MAIN::RF2GV(trim(RUNFILE), DXCFILE, SUBMODEL, NSUBMODEL, MXSUBMODEL, LPEST, LMERGE, RUNDIR, IVDXOPT,
                          lrfopt ? &rfopt[0] : nullptr, lrfopt ? &rfopt[1] : nullptr);
    if (!m.LWDIR) WORKDIR = m.RESULTDIR;
    // True whether the name came with the command or was set during the translation.
    LDXC = !trim(DXCFILE).empty();
    const std::string incoming = CMD;
    // For a run file test.run this becomes "test.nam" -starttime 20000101 if the date was not
    // changed. Apart from a start time, nothing of the caller's command is carried over.
    CMD = "\"" + trim(m.MODELNAME) + ".nam\"";
    std::array<std::string, 1> st{};
    CFN_VCL_FNDC(ivcl, iarg, "-start*time", false, st, 1);
    // A start time given on the flow command is passed on; otherwise the
    // run file's first date is.
    if (iarg > 0 && !trim(st[0]).empty()) {
        CMD += " -starttime " + trim(st[0]);
    } else {
        CMD += " -starttime " + S().STARTDATE;
    }
    (void)incoming;
    VESK_UTL::VESK_UTL_CLOSEUNITS();
    Settings& s = S();
    // Order is xmin, ymin, xmax, ymax, narrowed to single precision. The values are those the
    // settings hold after the last pass.
    WINDOW = {static_cast<float>(s.XMIN), static_cast<float>(s.YMIN), static_cast<float>(s.XMAX),
              static_cast<float>(s.YMAX)};
    TIMING_TOC("GRAVLON", "RF");
}
