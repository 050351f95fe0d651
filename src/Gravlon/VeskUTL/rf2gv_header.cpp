// The run file's header: line 2 and the measurement files, dataset 4, the
// solver line, the window lines, the extent line and the cell sizes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "rf2gv_internal.hpp"
#include "cfn_numeric.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_rast2cell.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_vgf_check.hpp"
#include "vesk_stop.hpp"
#include "vesk_int.hpp"
#include "tsvar.hpp"
#include "vuv7mpi.hpp"

namespace ZOR_RF2GV {

namespace RF = RF2GV_MODULE;

namespace {

using rf2gv_detail::trim;

using rf2gv_detail::master;

// One attempt of a chain: the line read list-directed into the targets.
bool attempt(const std::string& line, const std::vector<fio::FTarget>& t) { return fio::read_list(line, t) == 0; }

// Formats one double through the given printf conversion. The text is cut at 63 characters, so the
// format must hold exactly one floating-point conversion and little else.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// A number of cells from a length and the cell size. A window, buffer or
// cell size far off (or upside down) gives a quotient that no int holds, or
// none at all: that is refused as the run file's error, not converted.
int window_cells(double cells, const char* what) {
    // The lower bound goes first, so a window far upside down is told it holds no cell. The upper
    // test is written as a negation because a quotient that is not a number fails every comparison
    // and would otherwise reach the cast.
    if (cells <= -2147483647.0) RFERROR("ERROR The simulation window holds no cell");
    if (!(cells < 2147483647.0)) {
        RFERROR("ERROR The " + std::string(what) + " of the simulation window, " + fmt("%g", cells) +
                " cells, is beyond what a grid can hold: check the window, the buffer and the cell size");
    }
    // The cast drops the fraction towards zero: 10.9 cells become 10, and -0.5 becomes 0. Callers
    // rely on this, and RF2GV_EXTENT moves the far edges to fit the whole cells.
    return static_cast<int>(cells);
}

// A feature the partitioned run lacks stops a parallel run; a serial run
// goes on.
void not_supported(const std::string& feature) {
    int n = 1;
    VUV7MPIGETNRPROC(n);
    if (n <= 1) return;
    const Settings& s = S();
    std::string where;
    if (!trim(s.RUNFILE).empty()) where = " (run file " + trim(s.RUNFILE) + ", line " + std::to_string(s.LINENO) + ")";
    VESK_UTL::VESK_UTL_PRINTTEXT("Unsupported VUV feature : " + feature + where, 3);
    vesk::stop_together(1);
}

// The measurement lines go to the time-series state, which reads the point
// files when the simulation starts; a run file without them leaves no files
// of an earlier translation behind.
void publish_measurement_files(const Settings& s) {
    // Replaces the whole time-series state rather than adding to it. RF2GV_DATASET2 calls this
    // twice, first with an empty list and again once every measurement line has been read.
    TSVAR::IIPF = s.IIPF;
    TSVAR::TS.clear();
    TSVAR::IUCOLLECT = 0;
    TSVAR::NCOLLECT = 0;
    for (const TSREC& r : s.TS) {
        TSVAR::TSFILE t;
        t.VPFTYPE = r.VPFTYPE;
        t.IXCOL = r.IXCOL;
        t.IYCOL = r.IYCOL;
        t.ILCOL = r.ILCOL;
        t.IMCOL = r.IMCOL;
        t.IVCOL = r.IVCOL;
        t.VPFNAME = r.VPFNAME;
        TSVAR::TS.push_back(std::move(t));
    }
    // The sign of IIPF is kept, but its magnitude must equal the number of files. On the first
    // call of RF2GV_DATASET2 the list is empty, so an IIPF of 3 is published as 0 until the files
    // are known.
    if (static_cast<int>(TSVAR::TS.size()) != std::abs(TSVAR::IIPF)) TSVAR::IIPF = 0;
}

// The solver's closure criteria and iteration counts: a criterion of 0 or
// less can never be met (the run goes through every iteration of every
// step unconverged), no iteration solves nothing. Refused at the run
// file's line rather than by the translated solver file or not at all.
void check_solver(const char* hkey, double hclose, const char* rkey, double rclose, int mxiter, const char* ikey,
                  int inner) {
    // The negated test also refuses a value that is not a number, which a plain comparison with 0
    // would let through.
    const auto positive = [](const char* what, const char* key, double v) {
        if (!(v > 0.0))
            RFERROR("ERROR the " + std::string(what) + " (" + key + ") of the solver line is " + fmt("%g", v) +
                    ": it must be larger than 0");
    };
    positive("head closure", hkey, hclose);
    positive("residual closure", rkey, rclose);
    if (mxiter < 1)
        RFERROR("ERROR the number of outer iterations (MXITER) of the solver line is " + std::to_string(mxiter) +
                ": it must be at least 1");
    if (inner < 1)
        RFERROR("ERROR the number of inner iterations (" + std::string(ikey) + ") of the solver line is " +
                std::to_string(inner) + ": it must be at least 1");
}

}  // namespace

// Reads the line of grid and run settings by trying the longest form first and dropping one
// optional item at a time, then checks the values, copies them to the shared module state and
// reads one line for each measurement file. Each check stops at the run file's current line, so it
// has to stand before the next READLINE.
void RF2GV_DATASET2() {
    Settings& s = S();
    std::string line;
    const bool got = READLINE(line);
    int ninth = 0;
    bool ok = got && attempt(line, {&s.NLAY, &s.MXNLAY, &s.NPER, &s.SDATE, &s.NSCL, &s.ICHECK, &s.ICONCHK, &s.IIPF,
                                    &ninth, &s.RIZOLT, &s.IARMWP});
    // Each dropped option is given its default before the shorter attempt, so that no value from
    // before remains. A line of nine items fails the attempts with eleven and ten, then reads with
    // IARMWP and RIZOLT both 0.
    if (!ok) {
        s.IARMWP = 0;
        ok = attempt(line, {&s.NLAY, &s.MXNLAY, &s.NPER, &s.SDATE, &s.NSCL, &s.ICHECK, &s.ICONCHK, &s.IIPF, &ninth,
                            &s.RIZOLT});
    }
    if (!ok) {
        s.RIZOLT = 0;
        ok = attempt(line, {&s.NLAY, &s.MXNLAY, &s.NPER, &s.SDATE, &s.NSCL, &s.ICHECK, &s.ICONCHK, &s.IIPF, &ninth});
    }
    if (!ok) {
        ninth = 0;
        ok = attempt(line, {&s.NLAY, &s.MXNLAY, &s.NPER, &s.SDATE, &s.NSCL, &s.ICHECK, &s.ICONCHK, &s.IIPF});
    }
    RF::M().RIV.LRIZOLT = s.RIZOLT != 0;
    // A line that is not this one (a run file missing its first line reads
    // the measurement line here) gives no grid kind to judge.
    if (!ok) RFERROR("ERROR reading the grid and run settings:" + trim(line));
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_INIT(s.IARMWP);
    if (s.NPER == 0) RFERROR("NPER.EQ.0");
    if (s.NPER < 0) RFERROR("NPER.LT.0");
    // Passing this check also means MXNLAY is at least 1, because NLAY lies between 1 and MXNLAY.
    if (s.NLAY <= 0 || s.NLAY > s.MXNLAY) RFERROR("NLAY.EQ.0.OR.NLAY.GT.MXNLAY");
    // Every module keeps a list of MXNLAY layers, and the layers beyond NLAY
    // are known only from the entries that name them: more than the run
    // file can name cannot be meant and would only reserve memory.
    if (std::int64_t size = 0; fio::Unit* u = fio::find_unit(s.IURUN)) {
        if (u->size(size) == 0 && s.MXNLAY > size) {
            RFERROR("ERROR MXNLAY (" + std::to_string(s.MXNLAY) + ") exceeds what the file can hold");
        }
    }
    if (s.SDATE < 0) RFERROR("SDATE.LT.0");
    if (s.NSCL < 0 || s.NSCL > 4) RFERROR("NSCL.LT.0.OR.NSCL.GT.4");
    // Only a run on more than one process stops here; a serial run keeps the other grid kinds and
    // goes on.
    if (s.NSCL != 1) not_supported("Non-uniform grid");
    // Grid kind 0 counts as not uniform for now. RF2GV_EXTENT changes it to kind 1 and uniform
    // when the boundary raster turns out to have equal cells.
    s.LUNIFORM = s.NSCL == 1 || s.NSCL == 3;
    RF::M().NLAY = s.NLAY;
    RF::M().NPER = s.NPER;
    RF::M().SDATE = s.SDATE;

    s.TS.clear();
    // Published while still empty, so that the early return for IIPF = 0 and any refusal below
    // leave no old file list in the time-series state.
    publish_measurement_files(s);
    if (s.IIPF == 0) return;
    // One line per measurement file follows: a count beyond the bytes of
    // the run file cannot be meant and would only reserve memory.
    std::int64_t bytes = 0;
    // The count is the magnitude of IIPF, since a negative value is allowed. It is taken in a
    // wider type because the smallest int has no positive counterpart in an int.
    if (fio::Unit* u = fio::find_unit(s.IURUN); u != nullptr && u->size(bytes) == 0 && vesk::wide_abs(s.IIPF) > bytes) {
        RFERROR("ERROR the number of measurement files (" + std::to_string(s.IIPF) +
                ") exceeds what the file can hold");
    }
    s.TS.assign(static_cast<std::size_t>(vesk::wide_abs(s.IIPF)), TSREC{});
    for (TSREC& t : s.TS) {
        if (!READLINE(line)) RFERROR("ERROR DataSet 3 (see manual):" + trim(line));
        // Names are kept with backslashes, so that a slash in a name does
        // not end the list-directed item.
        std::replace(line.begin(), line.end(), '/', '\\');
        bool done = attempt(line, {&t.VPFNAME, &t.VPFTYPE, &t.IXCOL, &t.IYCOL, &t.ILCOL, &t.IMCOL, &t.IVCOL});
        // Without the column numbers, x, y and layer are taken from columns 1, 2 and 3, and the
        // last two columns are set to 0. These defaults also hold for the next attempt, which
        // reads the name alone.
        if (!done) {
            t.IXCOL = 1;
            t.IYCOL = 2;
            t.ILCOL = 3;
            t.IMCOL = 0;
            t.IVCOL = 0;
            done = attempt(line, {&t.VPFNAME, &t.VPFTYPE});
        }
        // With only a name given, the type follows the run: 1 for a single stress period, 2 for
        // more. The result of this last attempt is not tested, because a name that did not read
        // stays empty and is refused by the existence check below.
        if (!done) {
            t.VPFTYPE = s.NPER == 1 ? 1 : 2;
            attempt(line, {&t.VPFNAME});
        }
        t.VPFNAME = trim(t.VPFNAME);
        std::replace(t.VPFNAME.begin(), t.VPFNAME.end(), '/', '\\');
        // A single stress period is treated as steady state here, and then only type 1 is
        // accepted. With more periods both 2 and 3 pass.
        if (s.NPER == 1 && t.VPFTYPE != 1) RFERROR("For steady-state simulation VPFTYPE(.)=1");
        if (s.NPER > 1 && t.VPFTYPE != 2 && t.VPFTYPE != 3) RFERROR("For transient simulations VPFTYPE(.)=2");
        // Only the part after the last backslash is shown. The name holds no forward slashes any
        // more, so looking for the backslash is enough.
        const std::size_t cut = t.VPFNAME.rfind('\\');
        master("  - " + (cut == std::string::npos ? t.VPFNAME : t.VPFNAME.substr(cut + 1)));
        if (t.VPFNAME.empty() || !fio::exists(t.VPFNAME)) RFERROR("VPF-file does not exist");
    }
    publish_measurement_files(s);
}

// Reads the line with the number of submodels and the run options, again from the longest form to
// the shortest. It needs NSCL from RF2GV_DATASET2 for its last check, and the NMULT it sets
// decides how many window lines RF2GV_DATASET5 reads.
void RF2GV_DATASET3() {
    Settings& s = S();
    RF::Module& m = RF::M();
    std::string line;
    const bool got = READLINE(line);
    int fourth = 0;
    bool ok = got && attempt(line, {&s.NMULT, &s.IDEBUG, &s.SAVEDOUBLE, &fourth, &s.ISCEN, &s.ISUBSYSDEF, &s.MINKD,
                                    &s.MINC});
    // The two flags record that the line itself gave the minima. A line of seven items sets only
    // the one for MINKD, and a shorter line sets neither.
    if (ok) {
        m.BCF.MINKD = static_cast<float>(s.MINKD);
        m.BCF.MINC = static_cast<float>(s.MINC);
        m.BCF.IMINKD = 1;
        m.BCF.IMINC = 1;
    }
    if (!ok) {
        ok = attempt(line, {&s.NMULT, &s.IDEBUG, &s.SAVEDOUBLE, &fourth, &s.ISCEN, &s.ISUBSYSDEF, &s.MINKD});
        if (ok) {
            m.BCF.MINKD = static_cast<float>(s.MINKD);
            m.BCF.IMINKD = 1;
        }
    }
    if (!ok) ok = attempt(line, {&s.NMULT, &s.IDEBUG, &s.SAVEDOUBLE, &fourth, &s.ISCEN, &s.ISUBSYSDEF});
    if (!ok) {
        s.ISUBSYSDEF = 0;
        ok = attempt(line, {&s.NMULT, &s.IDEBUG, &s.SAVEDOUBLE, &fourth, &s.ISCEN});
    }
    if (!ok) RFERROR("ERROR DataSet 4 (see manual):" + trim(line));
    // A submodel picked on the command line must exist among the run file's own. With NMULT = 0
    // any positive choice is refused, as there is no window line to pick.
    if (ISUBMODEL > 0 && ISUBMODEL > s.NMULT)
        RFERROR("The submodel " + std::to_string(ISUBMODEL) +
                " that the command line asks for (its third word) is none of the " + std::to_string(s.NMULT) +
                " submodel(s) of the run file (NMULT): it takes 0 for every submodel, or 1 to " +
                std::to_string(s.NMULT));
    if (s.NMULT < 0) RFERROR("NMULT.LT.0");
    // The translated MET file refuses any other precision, naming itself: the
    // user wrote the value here.
    if (s.SAVEDOUBLE != 0 && s.SAVEDOUBLE != 1)
        RFERROR("SAVEDOUBLE MUST BE 0 OR 1, BUT IS " + std::to_string(s.SAVEDOUBLE) + ": " + trim(line));
    m.IDEBUG = s.IDEBUG;
    // Both 1 and -1 ask for the debug folder. A separator is added only where OUTDIR lacks one,
    // and only the process for which VUV7MPIMASTERWRITE is true creates the folder.
    if (std::abs(s.IDEBUG) == 1) {
        std::string dir = trim(s.OUTDIR);
        if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
        dir += "debug";
        if (VUV7MPIMASTERWRITE() && !VESK_UTL::VESK_UTL_DIREXIST(dir)) VESK_UTL::VESK_UTL_CREATEDIR(dir);
    }
    // From one submodel on, a window line with its own cell size is read, whereas grid kind 0
    // takes window and cell size from the boundary raster in RF2GV_EXTENT. The two would
    // contradict each other.
    if (s.NMULT > 0 && s.NSCL == 0)
        RFERROR("You can not combine nmult.ge.1. with given raster definition (nscl.eq.0)");
}

// Reads the solver line, whose first item chooses the solver by its sign: negative means the VUV
// solver, zero or more the PCG solver. A line starting with -500 gives VUV 500 outer iterations.
// LMERGE is only ever raised to true here, so the caller must set its starting value.
void RF2GV_DATASET4(bool& LMERGE) {
    RF::Module& m = RF::M();
    std::string line;
    const bool got = READLINE(line);
    int first = 0;
    const bool readable = got && attempt(line, {&first});
    if (readable && first < 0) {
        RF::VUVREC& v = m.VUV;
        RF::ALLOCPKS(1);
        int imerge = 0;
        bool ok = attempt(line, {&v.MXITER, &v.INNERIT, &v.HCLOSEPKS, &v.RCLOSEPKS, &v.RELAX, &v.PARTOPT, &imerge,
                                 &v.PRESSAKEY});
        if (!ok) ok = attempt(line, {&v.MXITER, &v.INNERIT, &v.HCLOSEPKS, &v.RCLOSEPKS, &v.RELAX, &v.PARTOPT, &imerge});
        if (!ok) ok = attempt(line, {&v.MXITER, &v.INNERIT, &v.HCLOSEPKS, &v.RCLOSEPKS, &v.RELAX, &v.PARTOPT});
        if (!ok) ok = attempt(line, {&v.MXITER, &v.INNERIT, &v.HCLOSEPKS, &v.RCLOSEPKS, &v.RELAX});
        if (!ok) RFERROR("ERROR reading the solver line:" + trim(line));
        // The minus sign has done its work as the selector. It has to go before check_solver,
        // which refuses any count below 1.
        v.MXITER = std::abs(v.MXITER);
        check_solver("HCLOSEPKS", v.HCLOSEPKS, "RCLOSEPKS", v.RCLOSEPKS, v.MXITER, "INNERIT", v.INNERIT);
        if (imerge == 1) LMERGE = true;
        // These two partition options take one more line from the run file, the name of a load
        // file. The line must be consumed here, or the next reader would take it for a window
        // line.
        if (v.PARTOPT == 1 || v.PARTOPT == 2) {
            const std::string which = "Dataset 5: PARTOPT = " + std::to_string(v.PARTOPT) + " (RCB)";
            master(which + " activated");
            std::string lf;
            if (!READLINE(lf)) RFERROR(which);
            lf = trim(lf);
            VESK_UTL::VESK_UTL_FILENAME(lf);
            // A quoted name goes through the list-directed read to lose its quotes. An unquoted
            // name is taken as the whole line, so blanks inside it are kept.
            if (!lf.empty() && (lf.front() == '"' || lf.front() == '\'')) {
                std::string q;
                if (fio::read_list(lf, {&q}) != 0) RFERROR(which);
                lf = trim(q);
            }
            if (lf.empty()) RFERROR(which);
            v.LOADFILE = lf;
        } else if (v.PARTOPT != 0) {
            RFERROR("Dataset 5: PARTOPT must be 0, 1, or 2");
        }
        return;
    }
    int nproc = 1;
    VUV7MPIGETNRPROC(nproc);
    // This also catches a line whose first item did not read, since that counts as not negative: a
    // parallel run then gets this message rather than the one about reading the solver line.
    if (nproc > 1) RFERROR("Dataset 5: only VUV is supported in parallel mode");
    RF::ALLOCPCG(1);
    RF::PCGREC& p = m.PCG;
    float maxwbal = 0.0f;
    int mxcnvg = 0, ideltcnvg = 0, idamping = 0;
    bool ok = attempt(line, {&p.MXITER, &p.ITER1, &p.HCLOSE, &p.RCLOSE, &p.RELAX, &p.NPCOND, &maxwbal, &mxcnvg,
                             &ideltcnvg, &idamping});
    // Counts how many of the three ignored options the line gave, so that the loop below warns for
    // just those. A line of eight items fails with ten and nine, reads with eight, leaves the
    // count at 1 and warns for MXCNVG alone.
    int warn = ok ? 3 : 0;
    if (!ok) {
        idamping = 0;
        ok = attempt(line, {&p.MXITER, &p.ITER1, &p.HCLOSE, &p.RCLOSE, &p.RELAX, &p.NPCOND, &maxwbal, &mxcnvg,
                            &ideltcnvg});
        warn = ok ? 2 : 0;
    }
    if (!ok) {
        ideltcnvg = 0;
        ok = attempt(line, {&p.MXITER, &p.ITER1, &p.HCLOSE, &p.RCLOSE, &p.RELAX, &p.NPCOND, &maxwbal, &mxcnvg});
        warn = ok ? 1 : 0;
    }
    if (!ok) {
        // Only a default of an option that is not used: counts whose product
        // no int holds take the largest one.
        mxcnvg = static_cast<int>(std::clamp<long long>(static_cast<long long>(p.MXITER) * p.ITER1,
                                                        std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
        ok = attempt(line, {&p.MXITER, &p.ITER1, &p.HCLOSE, &p.RCLOSE, &p.RELAX, &p.NPCOND, &maxwbal});
    }
    // A line without a water balance limit gets 0, which leaves STOPERROR out of the options
    // below. One step shorter, NPCOND falls back to 1.
    if (!ok) {
        maxwbal = 0.0f;
        ok = attempt(line, {&p.MXITER, &p.ITER1, &p.HCLOSE, &p.RCLOSE, &p.RELAX, &p.NPCOND});
    }
    if (!ok) {
        p.NPCOND = 1;
        ok = attempt(line, {&p.MXITER, &p.ITER1, &p.HCLOSE, &p.RCLOSE, &p.RELAX});
    }
    if (!ok) RFERROR("ERROR reading the solver line:" + trim(line));
    check_solver("HCLOSE", p.HCLOSE, "RCLOSE", p.RCLOSE, p.MXITER, "ITER1", p.ITER1);
    const char* names[3] = {"MXCNVG", "IDELTCNVG", "IDAMPING"};
    for (int i = 0; i < warn; ++i) {
        master(std::string("Dataset 5: ***warning*** option ") + names[i] + " is not supported and will be ignored!");
    }
    if (p.NPCOND != 1 && p.NPCOND != 2) RFERROR("Dataset 5: NPCOND must be 1 or 2");
    // The limit is added behind the options already present, which must not be lost. Zero or a
    // negative limit adds nothing.
    if (maxwbal > 0.0f) {
        m.BAS.OPTIONS = trim(m.BAS.OPTIONS) + " STOPERROR " + RF::real_text(maxwbal);
    }
    p.PCGPOLY = p.NPCOND == 2 ? 2 : 1;
}

// Finds the next window to simulate and opens its log. With several submodels it is called once
// for each: ISUB remembers the last one handled, and an IACT of 0 on return means that none is
// left to run. The run file must stand at the first window line on every call.
void RF2GV_DATASET5() {
    Settings& s = S();
    RF::Module& m = RF::M();
    std::string line;
    // Builds the targets in the order of the line: the window, the cell size, the largest cell
    // size only for a grid that is not uniform, and one buffer. Submodel lines put IACT in front
    // of these, and the name is added behind them.
    auto values = [&](std::vector<fio::FTarget> t) {
        for (double* p : {&s.XMIN, &s.YMIN, &s.XMAX, &s.YMAX, &s.CSIZE}) t.emplace_back(p);
        if (!s.LUNIFORM) t.emplace_back(&s.MAXCSIZE);
        t.emplace_back(&s.BUFFER[0]);
        return t;
    };
    if (s.NMULT <= 1) {
        if (s.NMULT == 1) {
            if (!READLINE(line) || !attempt(line, values({}))) RFERROR("ERROR reading the window line:" + trim(line));
            s.ISUB = 1;
        } else {
            s.ISUB = 0;
        }
        s.SUBMODELDIR = s.OUTDIR;
        s.SUBMODELNAME.clear();
        s.IACT = 1;
    } else {
        for (int d = 1; d <= s.ISUB; ++d) READLINE(line);
        bool taken = false;
        for (int d = s.ISUB + 1; d <= s.NMULT; ++d) {
            s.ISUB = d;
            if (!READLINE(line)) RFERROR("ERROR reading the window line of submodel " + std::to_string(d) + ": " + trim(line));
            std::string name;
            std::vector<fio::FTarget> t = values({&s.IACT});
            t.emplace_back(&name);
            // A line without a name is read again without that target, and the name is made from
            // its number, such as submodel2. The name also becomes the folder, so it should differ
            // between submodels.
            if (!attempt(line, t)) {
                if (!attempt(line, values({&s.IACT}))) {
                    RFERROR("ERROR reading the window line of submodel " + std::to_string(d) + ": " + trim(line));
                }
                name = "submodel" + std::to_string(d);
            }
            s.SUBMODELNAME = trim(name);
            s.SUBMODELDIR = trim(s.OUTDIR) + "/" + s.SUBMODELNAME;
            VESK_UTL::VESK_UTL_FILENAME(s.SUBMODELDIR);
            bool take = false;
            // A choice on the command line overrides IACT, so even a submodel marked 0 runs.
            // Without one, 1 always runs and -1 runs only while its folder does not exist, which
            // is why the folder is created after this test.
            if (ISUBMODEL != 0) {
                take = d == ISUBMODEL;
            } else if (s.IACT == 1) {
                take = true;
            } else if (s.IACT == -1) {
                take = !VESK_UTL::VESK_UTL_DIREXIST(s.SUBMODELDIR);
            }
            // From here on IACT no longer holds the run file's code but just whether this submodel
            // runs.
            s.IACT = take ? 1 : 0;
            if (take) {
                if (!VESK_UTL::VESK_UTL_DIREXIST(s.SUBMODELDIR)) VESK_UTL::VESK_UTL_CREATEDIR(s.SUBMODELDIR);
                taken = true;
                // The remaining window lines are read past, so that the next reader finds the line
                // after the block whichever submodel was taken.
                for (int r = d + 1; r <= s.NMULT; ++r) READLINE(line);
                break;
            }
        }
        // One beyond the last submodel marks the end of the list. The test on ISUB below turns it
        // into IACT = 0 and returns before a log is opened.
        if (!taken) s.ISUB = s.NMULT + 1;
    }
    if (s.BUFFER[0] != 0.0 && m.VUV.LPKS) RFERROR("ERROR It is not allowed to combine a BUFEER>0 with VUV");
    // RF2GV_EXTENT divides by the cell size, so it must be positive. Grid kind 0 is exempt because
    // its cell size comes from the raster later.
    if (s.NSCL != 0 && s.CSIZE <= 0.0) RFERROR("ERROR Grid Size le 0.0");
    // Growing cells must grow: a largest cell below the cell size gives no
    // width to grow to.
    if ((s.NSCL == 2 || s.NSCL == 4) && s.MAXCSIZE < s.CSIZE)
        RFERROR("ERROR Largest cell size (" + trim(VESK_UTL::VESK_UTL_DTOS(s.MAXCSIZE, "F", 2)) +
                ") is smaller than the cell size (" + trim(VESK_UTL::VESK_UTL_DTOS(s.CSIZE, "F", 2)) + ")");
    // The line gives one buffer, which holds for all four sides. RF2GV_EXTENT uses them in the
    // order west, south, east, north.
    s.BUFFER.fill(s.BUFFER[0]);
    if (s.ISUB > s.NMULT) {
        s.IACT = 0;
        return;
    }
    if (s.IACT == 0) return;
    if (s.NMULT > 1) {
        master("Computing box: " + s.SUBMODELNAME);
        master("");
    }
    // Logs of all submodels go to the output folder itself, so the submodel's name keeps them
    // apart. With OUTDIR "out" and submodel2 the name starts as out/log_submodel2_1.0.txt, before
    // VUV7MPIFNAME adapts it.
    std::string log = trim(s.OUTDIR);
    if (!log.empty() && log.back() != '/' && log.back() != '\\') log += '/';
    log += "log_";
    if (!s.SUBMODELNAME.empty()) log += s.SUBMODELNAME + "_";
    log += "1.0.txt";
    int nlen = 0;
    VUV7MPIFNAME(log, nlen);
    OSD_S_FILENAME(log);
    s.IULOG = CFN_GETLUN(20, 5000);
    fio::OpenSpec spec;
    spec.action = fio::Action::Write;
    spec.status = fio::Status::Replace;
    if (const int ios = fio::open(s.IULOG, trim(log), spec); ios != 0) {
        // The unit never opened, so its number is cleared before the message is printed with IULOG
        // as an argument.
        s.IULOG = 0;
        // Each process opens a log of its own, so this failure may hit one
        // process alone: it reports itself and ends every process, instead
        // of a collective stop the others never reach. The log is the first
        // file written into the output folder: the folder is what to mend,
        // and line 1 of the run file names it.
        VESK_UTL::VESK_UTL_PRINTTEXT("Cannot open output file " + trim(log) + ": " + fio::ios_text(ios) +
                                         "\n  (the output folder " + trim(s.OUTDIR) + ", line 1 of run file " +
                                         trim(s.RUNFILE) + ")",
                                     2, s.IULOG);
    }
    fio::write_line(s.IULOG, "MODEL SIMULATION - SUMMARY");
    fio::write_line(s.IULOG, "");
    m.SUBMODELNAME = s.SUBMODELNAME;
    std::string rd = trim(s.OUTDIR);
    VESK_UTL::VESK_UTL_ABS_PATH(rd);
    // A trailing separator is removed, but a path that is only a separator stays, as it would
    // otherwise become empty.
    if (rd.size() > 1 && (rd.back() == '/' || rd.back() == '\\')) rd.pop_back();
    m.RESULTDIR = rd;
}

// Settles the grid of the simulation from the extent line, which is either a raster file or four
// coordinates. It needs the window, cell size and buffer from RF2GV_DATASET5 and leaves the final
// bounds and cell counts in the settings and in G.
void RF2GV_EXTENT(VESK_VGF::VGFOBJECT& G) {
    Settings& s = S();
    std::string line;
    READLINE(line);
    line = trim(line);
    OSD_S_FILENAME(line);
    if (!line.empty() && (line.front() == '"' || line.front() == '\'')) {
        std::string q;
        fio::read_list(line, {&q});
        line = trim(q);
    }
    s.BNDFILE = line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Whether the file exists decides how the line is read. A mistyped raster name is therefore
    // tried as four numbers and refused below as an extent that does not read.
    const bool raster = !line.empty() && fio::exists(line);
    if (raster) {
        VESK_VGF::VGFNULLIFY(G);
        if (!VESK_VGF::VGFREAD(G, line, 0)) RFERROR("Vesk cannot read the file");
        VESK_VGF::VGFCHECKINPUT(G);
        if (G.IU > 0) fio::close(G.IU);
        G.IU = 0;
        x1 = G.XMIN;
        y1 = G.YMIN;
        x2 = G.XMAX;
        y2 = G.YMAX;
    } else {
        if (fio::read_list(line, {&x1, &y1, &x2, &y2}) != 0) {
            master("");
            master("Reading " + line);
            master("from which no proper XMIN,YMIN,XMAX,YMAX can be read");
            RFERROR("Extent line: neither a raster file nor XMIN,YMIN,XMAX,YMAX");
        }
        master("");
        master("Using XMIN,YMIN,XMAX,YMAX as entered");
        master(" " + line);
    }
    if (s.NSCL == 0) {
        if (!raster) RFERROR("Cannot combine NSCL.eq.0 and reading x1,y1,x2,y2 for BNDFILE");
        master("");
        master("Using grid dimensions (read) specified by:");
        master(" " + line);
        s.XMIN = G.XMIN;
        s.YMIN = G.YMIN;
        s.XMAX = G.XMAX;
        s.YMAX = G.YMAX;
        s.CSIZE = G.DX;
        // A raster with equal cells continues as grid kind 1, so RF2GV_SCALE1DELRC fills the
        // widths from CSIZE. Otherwise the kind stays 0 and the edges are taken from the raster.
        if (G.IEQ == 0) {
            s.NSCL = 1;
            s.LUNIFORM = true;
        }
        s.NCOL = G.NCOL;
        s.NROW = G.NROW;
        s.MXMIN = x1;
        s.MYMIN = y1;
        s.MXMAX = x2;
        s.MYMAX = y2;
    } else {
        // The window itself must lie within the extent, edges included. The buffer is not part of
        // this test, as it is clipped just below.
        if (s.XMIN < x1 || x2 < s.XMAX || s.YMIN < y1 || y2 < s.YMAX) {
            auto f = [](double v) { return trim(VESK_UTL::VESK_UTL_DTOS(v, "F", 2)); };
            master("");
            master("Simulation window:");
            master("");
            master("xmin/xmax: " + f(s.XMIN) + "," + f(s.XMAX));
            master("ymin/ymax: " + f(s.YMIN) + "," + f(s.YMAX));
            master("");
            master("is outside model domain!");
            master("");
            master("xmin/xmax: " + f(x1) + "," + f(x2));
            master("ymin/ymax: " + f(y1) + "," + f(y2));
            RFERROR("The window of interest lies outside the extent " + s.BNDFILE);
        }
        // The buffer widens the window but not past the extent. With an extent of 0 to 1000, a
        // window of 200 to 800 and a buffer of 300, the bounds are max(0, -100) = 0 and min(1000,
        // 1100) = 1000; cells of 50 then give 20 columns.
        s.MXMIN = std::max(x1, s.XMIN - s.BUFFER[0]);
        s.MYMIN = std::max(y1, s.YMIN - s.BUFFER[1]);
        s.MXMAX = std::min(x2, s.XMAX + s.BUFFER[2]);
        s.MYMAX = std::min(y2, s.YMAX + s.BUFFER[3]);
        s.NCOL = window_cells((s.MXMAX - s.MXMIN) / s.CSIZE, "width");
        s.NROW = window_cells((s.MYMAX - s.MYMIN) / s.CSIZE, "height");
        if (s.NCOL < 1 || s.NROW < 1) RFERROR("ERROR The simulation window holds no cell");
        // The flow model numbers its cells in an int over all layers.
        if (const long long all = static_cast<long long>(s.NCOL) * s.NROW * std::max(s.NLAY, 1);
            all > std::numeric_limits<int>::max()) {
            RFERROR("ERROR The simulation window of " + std::to_string(s.NCOL) + " x " + std::to_string(s.NROW) +
                    " cells in " + std::to_string(std::max(s.NLAY, 1)) + " layers, " + std::to_string(all) +
                    " cells, is beyond what a grid can hold: check the window, the buffer and the cell size");
        }
        // The west and south edges stay put, and the east and north edges move in to the last
        // whole cell. A width of 1010 with cells of 100 gives 10 columns and an east edge at 1000.
        // Within the tolerance the old value is kept, so that rounding does not spoil the exact
        // comparison with the extent below.
        const double ex = s.MXMIN + s.NCOL * s.CSIZE;
        if (!VESK_UTL::VESK_UTL_EQUALS_DOUBLE(ex, s.MXMAX)) s.MXMAX = ex;
        const double ey = s.MYMIN + s.NROW * s.CSIZE;
        if (!VESK_UTL::VESK_UTL_EQUALS_DOUBLE(ey, s.MYMAX)) s.MYMAX = ey;
        // G may still hold the raster's header. It is rebuilt to describe the simulation grid,
        // with equal cells until RF2GV_SCALE1DELRC finds otherwise.
        VESK_VGF::VGFNULLIFY(G);
        G.NCOL = s.NCOL;
        G.NROW = s.NROW;
        G.DX = s.CSIZE;
        G.DY = s.CSIZE;
        G.IEQ = 0;
        G.XMIN = s.MXMIN;
        G.YMIN = s.MYMIN;
        G.XMAX = s.MXMAX;
        G.YMAX = s.MYMAX;
    }
    // An edge counts as 1 where the simulation reaches the extent itself, in the order west,
    // south, east, north. The comparison can be exact because max and min above hand the extent's
    // own value through unchanged.
    s.IBNDEDGE = {x1 == s.MXMIN ? 1 : 0, y1 == s.MYMIN ? 1 : 0, x2 == s.MXMAX ? 1 : 0, y2 == s.MYMAX ? 1 : 0};
    RF::Module& m = RF::M();
    const char* keys[4] = {"ibound_fixed_west", "ibound_fixed_south", "ibound_fixed_east", "ibound_fixed_north"};
    for (int i = 0; i < 4; ++i) {
        // Only edges that lie inside the extent get their key; an edge on the extent is left out.
        if (s.IBNDEDGE[static_cast<std::size_t>(i)] != 0) continue;
        RF::METKEY& k = m.met(keys[i]);
        k.ITYPE = 4;
        k.CVAL.clear();
    }
    // Must come after the bounds and counts are final, and before the messages, because growing
    // cells reduce NCOL and NROW.
    RF2GV_SCALE1DELRC(G);
    master("");
    master("Solving system (ncol x nrow x nlay): " + std::to_string(s.NCOL) + " x " + std::to_string(s.NROW) + " x " +
           std::to_string(s.NLAY));
    master("");
    master("Given window of interest:");
    master(" Xmin - Xmax - Delta X (m):" + fmt("%15.3f ", s.XMIN) + fmt("%15.3f ", s.XMAX) + fmt("%15.3f", s.XMAX - s.XMIN));
    master(" Ymin - Ymax - Delta Y (m):" + fmt("%15.3f ", s.YMIN) + fmt("%15.3f ", s.YMAX) + fmt("%15.3f", s.YMAX - s.YMIN));
    master("Computed window of simulation:");
    master(" Cellsize - Buffer (m)    :" + fmt("%15.3f ", s.CSIZE) + fmt("%15.3f", s.BUFFER[0]));
    master(" Xmin - Xmax - Delta X (m):" + fmt("%15.3f ", s.MXMIN) + fmt("%15.3f ", s.MXMAX) +
           fmt("%15.3f", s.MXMAX - s.MXMIN));
    master(" Ymin - Ymax - Delta Y (m):" + fmt("%15.3f ", s.MYMIN) + fmt("%15.3f ", s.MYMAX) +
           fmt("%15.3f", s.MYMAX - s.MYMIN));
    master(" Total Area (km2)         :" + fmt("%15.3f", (s.MXMAX - s.MXMIN) * (s.MYMAX - s.MYMIN) / 1.0e6));
}

// Turns a grouping of fine cells into widths: IA gives the new cell of each of the N fine cells,
// and a run of equal neighbours forms one cell. With IA = 1, 1, 2, 3, 3, 3 and a cell size of 25,
// DEL becomes 50, 25, 75.
void RF2GV_SCALE1RESULTS(const std::vector<int>& IA, std::vector<float>& DEL, int NNEW, int N) {
    Settings& s = S();
    DEL.assign(static_cast<std::size_t>(NNEW), 0.0f);
    int k = 0, run = 0;
    for (int i = 0; i < N; ++i) {
        ++run;
        if (i + 1 == N || IA[static_cast<std::size_t>(i + 1)] != IA[static_cast<std::size_t>(i)]) {
            // More runs than NNEW are counted but not stored, which keeps the write inside DEL.
            // With fewer runs the remaining widths stay 0.
            if (k < NNEW) DEL[static_cast<std::size_t>(k)] = static_cast<float>(run * s.CSIZE);
            ++k;
            run = 0;
        }
    }
    // Neighbours of equal width are reported together: widths 100, 100, 50 print as 2 x 100 and 1
    // x 50. Equal runs come from the same product, so comparing the floats exactly is enough.
    int count = 0;
    for (int i = 0; i < NNEW; ++i) {
        ++count;
        if (i + 1 == NNEW || DEL[static_cast<std::size_t>(i + 1)] != DEL[static_cast<std::size_t>(i)]) {
            const double w = DEL[static_cast<std::size_t>(i)];
            char buf[96];
            std::snprintf(buf, sizeof buf, "%5d x %10.2f = %10.2f", count, w, count * w);
            master(" Cellsizes: " + trim(buf));
            count = 0;
        }
    }
}

// Fills the column and row widths and the cell edges for each grid kind. XEDGE runs from west to
// east and YEDGE from north to south, each with one entry more than there are cells.
void RF2GV_SCALE1DELRC(VESK_VGF::VGFOBJECT& G) {
    Settings& s = S();
    RF::Module& m = RF::M();
    RF::DISREC& d = m.DIS;
    // The edges are appended below, so those of an earlier submodel must go first.
    s.XEDGE.clear();
    s.YEDGE.clear();
    // The sizes have to be in the record before ALLOCDIS is called. For growing cells this runs
    // only after MODELLHS1, when the final counts are known.
    auto alloc = [&]() {
        d.NLAY = s.NLAY;
        d.NPER = s.NPER;
        d.NCOL = s.NCOL;
        d.NROW = s.NROW;
        RF::ALLOCDIS(1);
    };
    if (s.NSCL == 1 || s.NSCL == 3) {
        alloc();
        // Each edge is computed from the origin rather than from the edge before it, so rounding
        // does not build up across many cells.
        for (int i = 0; i <= s.NCOL; ++i) s.XEDGE.push_back(s.MXMIN + i * s.CSIZE);
        for (int j = 0; j <= s.NROW; ++j) s.YEDGE.push_back(s.MYMAX - j * s.CSIZE);
        std::fill(d.DELR.begin(), d.DELR.end(), static_cast<float>(s.CSIZE));
        std::fill(d.DELC.begin(), d.DELC.end(), static_cast<float>(s.CSIZE));
        return;
    }
    if (s.NSCL == 2 || s.NSCL == 4) {
        // The largest cell may span this many whole fine cells: 250 over 100 gives 2, which keeps
        // it within MAXCSIZE.
        const int maxmult = window_cells(s.MAXCSIZE / s.CSIZE, "largest cell");
        // Positions count from 1, columns from the west and rows from the north. A west buffer of
        // 300 with cells of 100 puts the window's first column at 4. Where the north edge moved in
        // by part of a cell, the small negative quotient is cut to 0 and the first row is still 1.
        const int ic1 = window_cells((s.XMIN - s.MXMIN) / s.CSIZE, "west buffer") + 1;
        const int ic2 = window_cells((s.XMAX - s.MXMIN) / s.CSIZE, "width") + 1;
        const int ir1 = window_cells((s.MYMAX - s.YMAX) / s.CSIZE, "north buffer") + 1;
        const int ir2 = window_cells((s.MYMAX - s.YMIN) / s.CSIZE, "height") + 1;
        // The fine counts are kept because NCOL and NROW hold the reduced counts after the calls,
        // while iacol and iarow still have one entry for each fine cell.
        const int n0 = s.NCOL, m0 = s.NROW;
        std::vector<int> iacol(static_cast<std::size_t>(n0)), iarow(static_cast<std::size_t>(m0));
        int j1 = 0, j2 = 0;
        MODELLHS1(iacol, n0, s.NCOL, ic1, ic2, j1, j2, 1.0f, 0.02, 0.3f, 1, std::max(maxmult, 1), true);
        MODELLHS1(iarow, m0, s.NROW, ir1, ir2, j1, j2, 1.0f, 0.02, 0.3f, 1, std::max(maxmult, 1), true);
        alloc();
        G.NCOL = s.NCOL;
        G.NROW = s.NROW;
        master("");
        master("Scaling Results along COLUMN-direction:");
        master("");
        RF2GV_SCALE1RESULTS(iacol, d.DELR, s.NCOL, n0);
        master("");
        master("Scaling Results along ROW-direction:");
        master("");
        RF2GV_SCALE1RESULTS(iarow, d.DELC, s.NROW, m0);
        // If no cell grew, the widths are equal in both directions and G stays a grid of equal
        // cells without edge arrays.
        const auto [r0, r1] = std::minmax_element(d.DELR.begin(), d.DELR.end());
        const auto [c0, c1] = std::minmax_element(d.DELC.begin(), d.DELC.end());
        G.IEQ = (*r0 != *r1 || *c0 != *c1) ? 1 : 0;
        // The edges are summed from the stored widths, so that they agree with DELR and DELC.
        s.XEDGE.push_back(s.MXMIN);
        for (float w : d.DELR) s.XEDGE.push_back(s.XEDGE.back() + w);
        s.YEDGE.push_back(s.MYMAX);
        for (float w : d.DELC) s.YEDGE.push_back(s.YEDGE.back() - w);
        if (G.IEQ == 1) {
            G.SX.allocate({0, s.NCOL});
            G.SY.allocate({0, s.NROW});
            for (int i = 0; i <= s.NCOL; ++i) G.SX(i) = s.XEDGE[static_cast<std::size_t>(i)];
            for (int j = 0; j <= s.NROW; ++j) G.SY(j) = s.YEDGE[static_cast<std::size_t>(j)];
        }
        return;
    }
    // The grid of a boundary raster with cell widths per column and row.
    alloc();
    // Only grid kind 0 with unequal cells gets here, since RF2GV_EXTENT has turned an equal raster
    // into kind 1. The edges are indexed from 0 up to and including the count.
    for (int i = 0; i <= s.NCOL; ++i) s.XEDGE.push_back(G.SX(i));
    for (int j = 0; j <= s.NROW; ++j) s.YEDGE.push_back(G.SY(j));
    for (int i = 1; i <= s.NCOL; ++i) d.DELR[static_cast<std::size_t>(i - 1)] = static_cast<float>(G.SX(i) - G.SX(i - 1));
    // The y edges fall from north to south, so the difference is taken the other way round than
    // for the columns to give positive heights.
    for (int j = 1; j <= s.NROW; ++j) d.DELC[static_cast<std::size_t>(j - 1)] = static_cast<float>(G.SY(j - 1) - G.SY(j));
}

}  // namespace ZOR_RF2GV
