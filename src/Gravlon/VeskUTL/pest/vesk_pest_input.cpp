// Estimation input: the VPEST file head (grid, measurement files), the
// estimation block (settings, batch files, periods, parameters), the
// parameter check and the logs the input opens and titles. The zones of the
// parameters with their dump file are read in vesk_pest_zones.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "fio_records.hpp"
#include "tsvar.hpp"
#include "vesk_pest_input_internal.hpp"
#include "vesk_pest_internal.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_scale.hpp"
#include "vuv7mpi_partition.hpp"

using namespace PESTVAR;
using namespace pest_detail;
using namespace pest_input;

namespace {

// The closed list of parameter types, in capitals; PEST1CHK refuses any other. A new type is added
// here with the array size raised, and gets its rule for ILS in PEST1CHK, since a type without one
// passes with any ILS.
const std::array<const char*, 32> kPestCodes = {"KD", "KH", "KV", "VC", "SC", "RC", "RI", "RL", "RB", "DC", "DL",
                                                "IC", "II", "IL", "IB", "AF", "AA", "VA", "HF", "MS", "MC", "RE",
                                                "EX", "EP", "QR", "GC", "SY", "MQ", "SF", "ED", "ER", "FQ"};

}  // namespace

namespace pest_input {

// Builds a grid object from its extent and either a cell size or two lists of cell edges. An empty
// xe chooses the cell size; otherwise xe needs ncol + 1 and ye nrow + 1 values, which are not
// checked here.
void pin_grid_object(VESK_VGF::VGFOBJECT& g, int ncol, int nrow, double xmin, double ymin, double xmax, double ymax,
                     const std::vector<double>& xe, const std::vector<double>& ye, double cs) {
    VESK_VGF::VGFNULLIFY(g);
    g.NCOL = ncol;
    g.NROW = nrow;
    g.XMIN = xmin;
    g.YMIN = ymin;
    g.XMAX = xmax;
    g.YMAX = ymax;
    g.SX.allocate({0, ncol});
    g.SY.allocate({0, nrow});
    if (xe.empty()) {
        g.IEQ = 0;
        g.DX = cs;
        g.DY = cs;
        // Each edge is computed from the corner instead of from the edge before it, so rounding
        // does not add up over many columns. With xmin 0, ymax 100 and size 25, SX runs 0, 25, 50
        // and SY runs 100, 75, 50: rows count downward from the top.
        for (int i = 0; i <= ncol; ++i) g.SX(i) = xmin + cs * i;
        for (int i = 0; i <= nrow; ++i) g.SY(i) = ymax - cs * i;
    } else {
        g.IEQ = 1;
        for (int i = 0; i <= ncol; ++i) g.SX(i) = xe[static_cast<std::size_t>(i)];
        for (int i = 0; i <= nrow; ++i) g.SY(i) = ye[static_cast<std::size_t>(i)];
        // With cell edges given, DX and DY describe the first column and row alone; other cells
        // take their size from SX and SY. SY falls with the row number, hence the reversed
        // difference.
        g.DX = g.SX(1) - g.SX(0);
        g.DY = g.SY(0) - g.SY(1);
    }
    g.X.allocate(ncol, nrow);
    // Every cell gets 1.0, a value different from the no-data value set below, so the whole grid
    // counts as filled.
    g.X.fill(1.0);
    g.NODATA = -9999.0;
}

}  // namespace pest_input

namespace {

// The grid of the estimation: columns, rows, extent, cell edges.
struct PestGrid {
    int ncol = 0, nrow = 0;
    VESK_VGF::VGFOBJECT vgf;
};

// ---------------------------------------------------------------- logs

void pin_open_logs(const std::string& root) {
    // The logs start empty here (IAPPEND 0); after each simulation cyc_step opens the same names
    // for appending. They have to be open before pin_settings, which reports what it reads to
    // them.
    ZOR_PEST::PESTOPENFILE(IUPESTOUT, "log_pest_", "txt", 0, root);
    ZOR_PEST::PESTOPENFILE(IUPESTPROGRESS, "log_pest_progress_", "txt", 0, root);
    ZOR_PEST::PESTOPENFILE(IUPESTEFFICIENCY, "log_pest_efficiency_", "txt", 0, root);
    ZOR_PEST::PESTOPENFILE(IUPESTSENSITIVITY, "log_pest_sensitivity_", "txt", 0, root);
    ZOR_PEST::PESTOPENFILE(IUPESTRUNFILE, "log_pest_runfile_", "txt", 0, root);
    // Six headings of 15 characters, the layout of the (6E15.7) rows that cyc_step adds for each
    // accepted step.
    logf(IUPESTEFFICIENCY, "(6A15)", {"TJ", "SQRT(TJ)", "MEAN(TJ)", "MEAN(SQRT(TJ))", "ADJUSTMENTS", "EFFICIENCY"});
    logf(IUPESTEFFICIENCY, "(6A15)", {"(L2)", "(L)", "MEAN(L2)", "MEAN(L)", "(%)", "-"});
    logw(IUPESTSENSITIVITY, "Sensitivity (%):");
    logw(IUPESTRUNFILE, "To be copied in the runfile:");
    logw(IUPESTOUT, "PEST-LOG");
    const int n = std::min<int>(std::abs(TSVAR::IIPF), static_cast<int>(TSVAR::TS.size()));
    for (int i = 0; i < n; ++i) {
        const TSVAR::TSFILE& t = TSVAR::TS[static_cast<std::size_t>(i)];
        logw(IUPESTOUT, "");
        logw(IUPESTOUT, " Reading:  " + rtrim(t.VPFNAME));
        std::string cols = t.VPFTYPE == 1   ? "X,Y,Layer,Measure,Weight"
                           : t.VPFTYPE == 2 ? "X,Y,Layer,IDentification,Weight"
                           : t.VPFTYPE == 3 ? "X,Y,Layer,IDentification,Weight (impulse)"
                                            : "";
        logw(IUPESTOUT, " VPF-type: (" + itos(t.VPFTYPE) + ") " + cols);
        logw(IUPESTOUT, "");
    }
    // Repeated file names would write the same series files.
    auto tail = [](const std::string& s) {
        // Compares names without their folder and by their first 52 characters, so a/obs.vpf and
        // b/obs.vpf count as the same name.
        const std::size_t c = s.find_last_of("/\\");
        std::string t = c == std::string::npos ? s : s.substr(c + 1);
        return t.substr(0, 52);
    };
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> same;
        // The inner loop also meets file i itself, so one match is normal and two or more mean a
        // duplicate.
        for (int j = 0; j < n; ++j) {
            if (tail(rtrim(TSVAR::TS[static_cast<std::size_t>(i)].VPFNAME)) ==
                tail(rtrim(TSVAR::TS[static_cast<std::size_t>(j)].VPFNAME))) {
                same.push_back(rtrim(TSVAR::TS[static_cast<std::size_t>(j)].VPFNAME));
            }
        }
        if (same.size() > 1) {
            say("Duplicate filename found, this is not allowed:");
            for (const std::string& s : same) say(s);
            fail("Duplicate measurement file name: " + same.front());
        }
    }
}

// Builds the heading of the sensitivity table: 30 characters for the counters and the objective,
// then 15 for each active group leader. It has to run after pin_groups, whose negative group
// numbers keep the followers out.
void pin_sensheader() {
    PEST_SENSHEADER = fmt("(3A5,A15)", {"IT", "GD", "LS", "TOT_J"});
    for (const PARAMREC& p : PARAM) {
        if (std::abs(p.IACT) != 1 || p.IGROUP < 1) continue;
        std::string name;
        if (trim(p.ACRONYM).empty()) {
            name = fmt("(3X,A2,2I5.5)", {p.PTYPE, p.ILS, p.IZONE});
        } else {
            name = p.ACRONYM;
        }
        PEST_SENSHEADER = rtrim(PEST_SENSHEADER) + rtrim(name);
        // The limit of 2100 characters leaves room for the first 30 and 138 names of 15.
        if (PEST_SENSHEADER.size() > 2100) PEST_SENSHEADER.resize(2100);
    }
    // Drops the 30 leading characters, since the sensitivity log has a single column of 10 in
    // front of the names. Without any listed parameter the names stay empty.
    const std::string names = PEST_SENSHEADER.size() > 30 ? PEST_SENSHEADER.substr(30) : std::string();
    logw(IUPESTSENSITIVITY, fmt("(A10)", {"Iteration"}) + rtrim(names));
    logw(IUPESTPROGRESS, "");
}

// Each item of a count takes a record of its own after the count's: a count
// beyond the bytes of the file cannot be meant and would only reserve
// memory for records that are not there.
void pin_check_count(long long n, const std::string& what) {
    std::int64_t bytes = 0;
    // When the size of the file cannot be found out, the check is passed over and a count that is
    // too large shows up later as a missing line.
    if (fio::unit(pin_src.iu).size(bytes) == 0 && n > bytes) {
        pin_fail("The number of " + what + " (" + itos(n) + ") exceeds what the file can hold");
    }
}

// ---------------------------------------------------------------- VPEST head

// The measurement-file lines of the VPEST file into TSVAR (the items of the
// run-file form and the acceptable-difference column as the eighth).
void pin_measurement_files(int nper) {
    std::string line = pin_line_or_fail("Number of measurement files");
    int nfiles = 0;
    // A negative count is refused here, because the conversion to an unsigned size below would
    // turn it into a huge number.
    if (!attempt(line, {&nfiles}) || nfiles < 0) pin_fail("Error reading the number of measurement files");
    // Each measurement file takes a line of its own after this one: a count
    // beyond the bytes of the file cannot be meant and would only reserve
    // memory for lines that are not there.
    std::int64_t bytes = 0;
    if (fio::unit(pin_src.iu).size(bytes) == 0 && nfiles > bytes) {
        pin_fail("The number of measurement files (" + itos(nfiles) + ") exceeds what the file can hold");
    }
    TSVAR::IIPF = nfiles;
    TSVAR::TS.assign(static_cast<std::size_t>(nfiles), TSVAR::TSFILE{});
    TSVAR::IUCOLLECT = 0;
    TSVAR::NCOLLECT = 0;
    for (TSVAR::TSFILE& t : TSVAR::TS) {
        std::string l;
        if (!pin_read(l)) pin_fail("ERROR DataSet 3 (see manual):" + l);
        // A slash ends the record in Fortran list-directed input, so a path would be cut at its
        // first folder. Slashes are swapped for backslashes before reading and put back after the
        // name has been read.
        std::replace(l.begin(), l.end(), '/', '\\');
        // The line is tried from its longest form to its shortest: eight items, seven without the
        // acceptable difference, name and type, and the name alone. A failed attempt may already
        // have filled some items, so each shorter form first sets the items it does not read.
        bool done = pin_attempt(l, {&t.VPFNAME, &t.VPFTYPE, &t.IXCOL, &t.IYCOL, &t.ILCOL, &t.IMCOL, &t.IVCOL, &t.IDCOL},
                                {"file name", "type (VPFTYPE)", "column of X", "column of Y", "column of the layer",
                                 "column of the measurement", "column of the weight",
                                 "column of the acceptable difference"});
        if (!done) {
            t.IDCOL = 0;
            done = attempt(l, {&t.VPFNAME, &t.VPFTYPE, &t.IXCOL, &t.IYCOL, &t.ILCOL, &t.IMCOL, &t.IVCOL});
        }
        if (!done) {
            // Without column numbers the first three columns are X, Y and layer, and the columns
            // of measurement and weight are 0.
            t.IXCOL = 1;
            t.IYCOL = 2;
            t.ILCOL = 3;
            t.IMCOL = 0;
            t.IVCOL = 0;
            done = attempt(l, {&t.VPFNAME, &t.VPFTYPE});
        }
        if (!done) {
            // With the name alone, the type follows from the number of periods: 1 for a single
            // period, 2 for more. The two checks below then hold by themselves.
            t.VPFTYPE = nper == 1 ? 1 : 2;
            if (!attempt(l, {&t.VPFNAME})) pin_fail("ERROR DataSet 3 (see manual):" + l);
        }
        t.VPFNAME = trim(t.VPFNAME);
        // Impulse series (type 3) are read as transient series.
        if (nper == 1 && t.VPFTYPE != 1) pin_fail("For steady-state simulation VPFTYPE needs to be 1");
        if (nper > 1 && t.VPFTYPE != 2 && t.VPFTYPE != 3) pin_fail("For transient simulations VPFTYPE needs to be 2");
        const std::size_t cut = t.VPFNAME.rfind('\\');
        say("  - " + (cut == std::string::npos ? t.VPFNAME : t.VPFNAME.substr(cut + 1)));
        std::replace(t.VPFNAME.begin(), t.VPFNAME.end(), '\\', '/');
        if (t.VPFNAME.empty() || !fio::exists(t.VPFNAME)) pin_fail("VPF-file does not exist: " + t.VPFNAME);
    }
}

// Returns the parameter count, 0 when the file asks for no estimation.
int pin_vpest_head(const std::string& fname, PestGrid& grid) {
    // Reads the file from the top: comment lines, grid line, extent, cell size or edges,
    // measurement files and the number of parameters. The unit stays open in pin_src when
    // parameters follow, because pin_settings, pin_parameters and pin_zones read on from there.
    if (trim(fname).empty()) fail("No vpest file given");
    pin_src.iu = VESK_UTL::VESK_UTL_GETUNIT();
    pin_src.name = trim(fname);
    pin_src.record = 0;
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    if (fio::open(pin_src.iu, pin_src.name, spec) != 0) {
        vesk::stop(1, "Can not find vpest file: [" + pin_src.name + "]");
    }
    std::string line;
    // Skips lines starting with # ahead of the grid line. An empty line ends the loop and is then
    // refused as a grid line.
    do {
        if (!pin_read(line)) pin_fail("The grid line is missing");
    } while (!line.empty() && line[0] == '#');
    int ncol = 0, nrow = 0, nlay = 0, nper = 0;
    // The numbers are looked for in the first 52 characters; text behind those is not read.
    if (!attempt(line.substr(0, std::min<std::size_t>(line.size(), 52)), {&ncol, &nrow, &nlay, &nper}) || ncol < 1 ||
        nrow < 1 || nlay < 1 || nper < 1) {
        pin_fail("Error reading NCOL,NROW,NLAY,NPER");
    }
    // The zones keep their cells' rows and columns in 16 bits; a grid beyond
    // that is refused here, before its rasters take the memory.
    if (ncol > 32767 || nrow > 32767) pin_fail("Grids of more than 32767 columns or rows cannot carry parameter zones");
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0, cs = 0;
    int ieq = 0;
    line = pin_line_or_fail("The extent line");
    if (!attempt(line, {&xmin, &ymin, &xmax, &ymax, &ieq})) pin_fail("Error reading XMIN,YMIN,XMAX,YMAX,IEQ");
    pin_check_finite({xmin, ymin, xmax, ymax}, "the extent");
    std::vector<double> xe, ye;
    if (ieq == 0) {
        line = pin_line_or_fail("The cell size");
        // Written as a negated comparison, so that a NaN is refused along with 0 and negative
        // sizes.
        if (!attempt(line, {&cs}) || !(cs > 0.0) || !pin_finite(cs)) pin_fail("Error reading the cell size");
        // The cells are laid out from XMIN and YMAX by the cell size: an
        // extent that does not hold the columns and rows the grid line
        // gives would place every zone raster wrongly.
        const double nx = (xmax - xmin) / cs, ny = (ymax - ymin) / cs;
        // Half a cell of slack is allowed for rounded extents. For 40 columns of size 25 an extent
        // of 1010 holds 40.4 cells and passes, while 1020 holds 40.8 and is refused.
        if (!(std::fabs(nx - ncol) <= 0.5) || !(std::fabs(ny - nrow) <= 0.5)) {
            auto g = [](double v) {
                char b[32];
                std::snprintf(b, sizeof b, "%g", v);
                return std::string(b);
            };
            pin_fail("The extent holds " + g(nx) + " x " + g(ny) + " cells of size " + g(cs) +
                     ", where the grid line gives " + itos(ncol) + " x " + itos(nrow));
        }
    } else {
        // Every cell edge is a number of its own in the file.
        std::int64_t bytes = 0;
        if (fio::unit(pin_src.iu).size(bytes) == 0 && static_cast<std::int64_t>(ncol) + nrow + 2 > bytes) {
            pin_fail("The cell edges of " + itos(ncol) + " columns and " + itos(nrow) + " rows exceed what the file can hold");
        }
        // One edge more than there are cells: the outer borders belong to the list.
        xe.resize(static_cast<std::size_t>(ncol + 1));
        ye.resize(static_cast<std::size_t>(nrow + 1));
        std::vector<fio::FTarget> tx, ty;
        // The read targets point into xe and ye, so neither vector may be resized until both have
        // been read.
        for (double& v : xe) tx.emplace_back(&v);
        for (double& v : ye) ty.emplace_back(&v);
        fio::UnitRecordSource src(pin_src.iu);
        if (fio::read_list(src, tx) != 0 || fio::read_list(src, ty) != 0) pin_fail("Error reading the cell edges");
    }
    int np = 1;
    VUV7MPIGETNRPROC(np);
    if (np > 1 && ZOR_PEST::services.own_part) {
        // A partitioned run works on its own part of the grid.
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        int nr = 0, nc = 0;
        ZOR_PEST::services.own_part(nr, nc, x0, x1, y0, y1);
        if (!xe.empty()) pin_fail("A VPEST grid given by cell edges cannot be partitioned");
        // From here on the grid is the part of this process: smaller counts and its own corner,
        // with the cell size unchanged. The swap has to come after the checks of the whole grid
        // and before the counts are stored and the grid object is built.
        ncol = nc;
        nrow = nr;
        xmin = x0;
        xmax = x1;
        ymin = y0;
        ymax = y1;
    }
    ZOR_PEST::NCOLPEST = ncol;
    ZOR_PEST::NROWPEST = nrow;
    ZOR_PEST::NLAYPEST = nlay;
    ZOR_PEST::NPERPEST = nper;
    grid.ncol = ncol;
    grid.nrow = nrow;
    pin_grid_object(grid.vgf, ncol, nrow, xmin, ymin, xmax, ymax, xe, ye, cs);

    pin_measurement_files(nper);
    line = pin_line_or_fail("The number of parameters");
    int npar = 0;
    if (!attempt(line, {&npar}) || npar < 0) pin_fail("Error reading the number of parameters");
    pin_check_count(npar, "parameters");
    // With no parameters nothing more is read, and PEST1INIT returns before opening any log, so
    // the unit is closed here.
    if (npar == 0) fio::close(pin_src.iu);
    return npar;
}

// ---------------------------------------------------------------- settings

void pin_settings() {
    // The settings line comes in three lengths: twelve items, eight, or seven without the scaling.
    // The batch-file lines and the period lines are then read in that order, as the file gives
    // them.
    std::string line = pin_line_or_fail("The settings line");
    int niter = 0, nperiod = 0, nbatch = 0, iscaling = 0, ktype = 3;
    double jstop = 0, sens = 0, it1 = 0, it2 = 0, padj = 0, dres = 0, krange = 0;
    bool ok = pin_attempt(line, {&niter, &jstop, &sens, &nperiod, &nbatch, &it1, &it2, &iscaling, &padj, &dres, &ktype,
                                 &krange},
                          {"number of iterations (NITER)", "stop criterion (JSTOP)", "sensitivity (SENSITIVITY)",
                           "number of periods (NPERIOD)", "number of batch files (NBATCH)", "fraction of heads (ITARGET)",
                           "fraction of dynamic heads (ITARGET)", "scaling (ISCALING)",
                           "termination criterion of the parameter adjustments (PADJ)",
                           "acceptable residual (DRES)", "kriging type (KTYPE)", "kriging range (KRANGE)"});
    if (!ok) {
        // A failed attempt can leave some of these items filled, so the ones the shorter forms do
        // not hold go back to their defaults: kriging type 3 and 0 for the others.
        krange = 0;
        ktype = 3;
        dres = 0;
        padj = 0;
        ok = attempt(line, {&niter, &jstop, &sens, &nperiod, &nbatch, &it1, &it2, &iscaling});
    }
    if (!ok) {
        iscaling = 0;
        ok = attempt(line, {&niter, &jstop, &sens, &nperiod, &nbatch, &it1, &it2});
    }
    if (!ok) {
        say("Error reading NITER,JSTOP,SENSITIVITY,NPERIOD,NBATCH,ITARGET[.]:");
        say(line);
        pin_fail("Error reading NITER,JSTOP,SENSITIVITY,NPERIOD,NBATCH,ITARGET[.]");
    }
    pin_check_finite({jstop, sens, it1, it2, padj, dres, krange}, "the settings line");
    if (nperiod < 0 || nbatch < 0) pin_fail("NPERIOD and NBATCH may not be negative");
    pin_check_count(nperiod, "periods");
    pin_check_count(nbatch, "batch files");
    if (iscaling < 0 || iscaling > 3) pin_fail("Select 0 =< ISCALING (" + itos(iscaling) + ") <= 3");
    PEST_NITER = niter;
    PEST_JSTOP = jstop;
    PEST_SENSITIVITY = sens;
    PEST_NPERIOD = nperiod;
    PEST_NBATCH = nbatch;
    PEST_ITARGET = {it1, it2};
    PEST_ISCALING = iscaling;
    PEST_PADJ = padj;
    PEST_DRES = dres;
    PEST_KTYPE = ktype;
    PEST_KRANGE = krange;

    if (std::abs(ktype) != 6 && krange > 0.0) {
        say("");
        say("=======================================================================");
        say("NOTE: It is adviced to have the RANGE for the KRIGING to be 0.0 and let");
        say("      Veskflux determing it automatically");
        say("=======================================================================");
        say("");
    }
    VESK_UTL::VESK_UTL_PRINTTEXT("", 1);
    VESK_UTL::VESK_UTL_PRINTTEXT(" Pest-Settings", 1);
    say_log(" - Number of Pest Iterations: " + itos(niter));
    if (niter == 0) say_log(" - Sensitivity Analyses Started");
    say_log(" - Stop Criterium Objective Function Value: " + dtos(jstop, "F", 3));
    say_log(" - Sensitivity to Exclude Parameter (temporarily): " + dtos(sens, "F", 3));
    say_log(" - Acceptable residual value: " + dtos(dres, "F", 3));
    static const char* scal[4] = {" - No  Scaling, No  SVD", " - Yes Scaling, No  SVD", " - Yes Scaling, Yes SVD",
                                  " - No  Scaling, Yes SVD"};
    say_log(scal[iscaling]);
    static const char* kt[6] = {" - Linear Semivariogram is used (if neccessary)",
                                " - Spherical Semivariogram is used (if neccessary)",
                                " - Exponential Semivariogram is used (if neccessary)",
                                " - Gaussian Semivariogram is used (if neccessary)",
                                " - Power Semivariogram is used (if neccessary)",
                                " - Thiessen Interpolation is used (if neccessary)"};
    // This check has to precede the next line, which uses the type as an index into six texts.
    if (ktype < 1 || ktype > 6) pin_fail(" Select 1 =< Kriging Type (" + itos(ktype) + ") <= 6");
    say_log(kt[ktype - 1]);
    say_log(" - Termination Criterion for Parameter Adjustments (vectorlength): " + dtos(padj, "F", 3));
    for (int i = 0; i < 2; ++i) {
        if (PEST_ITARGET[static_cast<std::size_t>(i)] < 0.0) pin_fail("Error PEST_ITARGET(" + itos(i + 1) + ") < 0.0");
    }
    PEST_NPNT = std::abs(ktype) == 6 ? 1 : 10;
    // The type is stored as a negative number, 3 as -3, so code that looks at PEST_KTYPE has to
    // compare its magnitude.
    PEST_KTYPE = -std::abs(ktype);
    // A negative NITER asks for the objective function alone: it becomes 1, and PEST_JONLY lets
    // cyc_step end after the first simulation. An NITER of 0 stays 0 and makes PEST1INIT choose
    // the sensitivity run, with the threshold for leaving out parameters set to 0.
    if (PEST_NITER < 0) {
        PEST_NITER = 1;
        PEST_JONLY = 1;
    } else {
        PEST_JONLY = 0;
        if (PEST_NITER == 0) PEST_SENSITIVITY = 0.0;
    }

    say_log(" - Number of BatchFiles Used: " + itos(nbatch));
    PEST_IBATCH.assign(static_cast<std::size_t>(nbatch), BATCHREC{});
    for (int i = 1; i <= nbatch; ++i) {
        BATCHREC& b = PEST_IBATCH[static_cast<std::size_t>(i - 1)];
        std::string l = pin_line_or_fail("Batch-file line");
        // The same swap of slashes as for the measurement files, here for the two file names of
        // the batch line.
        std::replace(l.begin(), l.end(), '/', '\\');
        if (!attempt(l, {&b.FRACTION, &b.BATCHFILE, &b.OUTFILE}) || trim(b.BATCHFILE).empty() ||
            trim(b.OUTFILE).empty()) {
            pin_fail("Error reading FRACTION,BATCHFILE,OUTFILE of batch file " + itos(i));
        }
        std::replace(b.BATCHFILE.begin(), b.BATCHFILE.end(), '\\', '/');
        std::replace(b.OUTFILE.begin(), b.OUTFILE.end(), '\\', '/');
        pin_check_finite({b.FRACTION}, "a batch-file line");
        if (b.FRACTION < 0.0) pin_fail("Error PEST_IBATCH(" + itos(i) + ")%FRACTION < 0.0");
    }
    // All fractions are scaled to a sum of 1. Heads 1, dynamic heads 1 and one batch file of 2
    // give s = 4 and the fractions 0.25, 0.25 and 0.5. The batch files have to be read before
    // this, and s has to be above 0 for the division.
    double s = PEST_ITARGET[0] + PEST_ITARGET[1];
    for (const BATCHREC& b : PEST_IBATCH) s += b.FRACTION;
    if (!(s > 0.0)) pin_fail("The fractions of heads, dynamic heads and batch files add up to 0");
    PEST_ITARGET[0] /= s;
    PEST_ITARGET[1] /= s;
    for (BATCHREC& b : PEST_IBATCH) b.FRACTION /= s;
    say_log(" - Fraction Heads: " + dtos(PEST_ITARGET[0], "F", 3));
    say_log(" - Fraction DynHd: " + dtos(PEST_ITARGET[1], "F", 3));
    for (int i = 1; i <= nbatch; ++i) {
        const BATCHREC& b = PEST_IBATCH[static_cast<std::size_t>(i - 1)];
        say_log(" - Fraction Batch " + itos(i) + ": " + dtos(b.FRACTION, "F", 3));
        say_log(" - BatchFile      " + itos(i) + ": " + trim(b.BATCHFILE));
        say_log(" - BatchOutFile   " + itos(i) + ": " + trim(b.OUTFILE));
    }
    say_log(" - Number of Periods Used: " + itos(nperiod));
    PEST_IPERIOD.assign(static_cast<std::size_t>(nperiod), {0, 0});
    for (int i = 1; i <= nperiod; ++i) {
        std::string l = pin_line_or_fail("Period line");
        auto& p = PEST_IPERIOD[static_cast<std::size_t>(i - 1)];
        if (!attempt(l, {&p[0], &p[1]})) {
            say("Error reading PERIOD1,PERIOD2: " + l);
            pin_fail("Error reading PERIOD1,PERIOD2");
        }
        say_log(" - Period " + itos(i) + ": " + itos(p[0]) + "-" + itos(p[1]));
        // Dates without a time of day start at midnight.
        for (auto& d : p) {
            // A date of 8 digits lies below 100000000 and gets six zeros: 20050101 becomes
            // 20050101000000. A date that already has 14 digits stays as it is.
            if (d < 100000000LL) d *= 1000000LL;
        }
    }
    VESK_UTL::VESK_UTL_PRINTTEXT("", 1);
}

// ---------------------------------------------------------------- parameters

void pin_parameters(int npar) {
    // A run file's block gives its count on its own heading line.
    if (npar < 0) pin_fail("The number of parameters (" + itos(npar) + ") may not be negative");
    pin_check_count(npar, "parameters");
    // Starts from fresh records, so nothing of earlier parameters remains. The flag below is what
    // cyc_step and PEST1INIT look at to see whether parameters have been read.
    PARAM.assign(static_cast<std::size_t>(npar), PARAMREC{});
    PARAM_ALLOCATED = true;
    for (int i = 1; i <= npar; ++i) {
        PARAMREC& p = P(i);
        std::string line = pin_line_or_fail("Parameter line " + itos(i));
        int act = 0;
        std::string acr, sdate, edate;
        // Three forms of the line are tried: sixteen items with prior value, prior weight and
        // dates, twelve up to the acronym, and eleven without it. What a shorter form lacks is set
        // after it has been read.
        bool ok = pin_attempt(line, {&act, &p.PTYPE, &p.ILS, &p.IZONE, &p.INI, &p.DELTA, &p.MIN, &p.MAX, &p.FADJ,
                                     &p.IGROUP, &p.LTRANS, &acr, &p.PARV13, &p.PARV14, &sdate, &edate},
                              {"activity", "type", "layer or system (ILS)", "zone (IZONE)", "initial value (INI)",
                               "step (DELTA)", "minimum (MIN)", "maximum (MAX)", "largest adjustment factor (FADJ)",
                               "group (IGROUP)", "log transform (LTRANS)", "acronym", "prior value", "prior weight",
                               "start date", "end date"});
        if (ok) {
            p.ACRONYM = pad15(acr);
            p.SDATE = sdate.substr(0, std::min<std::size_t>(14, sdate.size()));
            p.EDATE = edate.substr(0, std::min<std::size_t>(14, edate.size()));
        } else {
            ok = attempt(line, {&act, &p.PTYPE, &p.ILS, &p.IZONE, &p.INI, &p.DELTA, &p.MIN, &p.MAX, &p.FADJ, &p.IGROUP,
                                &p.LTRANS, &acr});
            if (ok) {
                acr = trim(acr).substr(0, std::min<std::size_t>(15, trim(acr).size()));
                // Puts the acronym at the right of 15 characters, the width of a column in the
                // logs: KH1 gets 12 blanks in front. It was cut to 15 one line earlier, so the
                // number of blanks cannot go below 0.
                p.ACRONYM = std::string(15 - acr.size(), ' ') + acr;
                // Without a prior the initial value takes its place with weight 0.
                p.PARV13 = p.INI;
                p.PARV14 = 0.0;
                p.SDATE.clear();
                p.EDATE.clear();
            }
        }
        if (!ok) {
            ok = attempt(line,
                         {&act, &p.PTYPE, &p.ILS, &p.IZONE, &p.INI, &p.DELTA, &p.MIN, &p.MAX, &p.FADJ, &p.IGROUP, &p.LTRANS});
            if (ok) {
                p.PARV13 = p.INI;
                p.PARV14 = 0.0;
                // The type is put in capitals ahead of time for this form, because the default
                // acronym on the next line is made from it.
                p.PTYPE = trim(VESK_UTL::VESK_UTL_CAPF(trim(p.PTYPE), "U"));
                p.ACRONYM = ZOR_PEST::default_acronym(p);
            }
        }
        if (!ok) {
            say("Missing parameter in: PTYPE,ILS,IZONE,INI,DELTA,MIN,MAX,FADJ");
            say(" reading: " + line);
            pin_fail("Missing parameter in: PTYPE,ILS,IZONE,INI,DELTA,MIN,MAX,FADJ");
        }
        pin_check_finite({p.INI, p.DELTA, p.MIN, p.MAX, p.FADJ}, "parameter line " + itos(i));
        p.PTYPE = trim(VESK_UTL::VESK_UTL_CAPF(trim(p.PTYPE), "U"));
        // An EX parameter has a second line of its own. It has to be taken here, or it would be
        // read as the next parameter line.
        if (p.PTYPE == "EX") {
            std::string l = pin_line_or_fail("Batch file of EX parameter " + itos(i));
            p.EXFILE = l.substr(0, std::min<std::size_t>(256, l.size()));
        }
        // Exactly 1.0 is refused as well: a largest adjustment factor of 1 would leave the
        // parameter no room to move.
        if (p.FADJ <= 1.0) {
            say("Maximal Adjustment Factor should be at least greater than 1.0");
            pin_fail("Parameter " + itos(i) + " has a value of " + dtos(p.FADJ, "F", 3));
        }
        // Any value of 1 or more means active; 0 and negative values mean inactive.
        p.IACT = act >= 1 ? 1 : 0;
        // Cycle 0 now; the later cycles' entries are added as they are run.
        p.ALPHA_HISTORY.assign(1, p.INI);
        p.ALPHA_ERROR_STDEV.assign(1, 0.0);
    }
}

// Marks the followers in each group. The first active parameter with a group number keeps it
// positive and leads; later active ones get it negative, so 3, 3, 5, 3 becomes 3, -3, 5, -3. The
// logs and PESTNEXTGRAD rely on this sign to treat a group as one parameter.
void pin_groups() {
    for (int i = 2; i <= NPARAM(); ++i) {
        PARAMREC& p = P(i);
        if (p.IACT != 1) continue;
        for (int j = 1; j < i; ++j) {
            const PARAMREC& q = P(j);
            // Compares magnitudes, since an earlier member may already have been made negative.
            if (q.IACT != 1 || std::abs(q.IGROUP) != std::abs(p.IGROUP)) continue;
            // The group is estimated with a single factor, so its members have to start from
            // exactly the same value; no tolerance is applied.
            if (q.INI != p.INI) {
                say("Initial factor in an group need to be identicial");
                fail("Check initial factors for group " + itos(std::abs(p.IGROUP)));
            }
            p.IGROUP = -std::abs(p.IGROUP);
            break;
        }
    }
}

}  // namespace

namespace ZOR_PEST {

// Turns an internal value back into the factor used in the model, undoing the logarithm taken in
// PEST1CHK: 0 gives 1 for both transforms, and 2 with the base-10 transform gives 100. Any other
// value of ltrans returns x unchanged.
double factor_of(double x, int ltrans) {
    if (ltrans == 1) return std::exp(x);
    if (ltrans == 2) return std::pow(10.0, x);
    return x;
}

// Makes a name of 15 characters from type, ILS, zone and group: KH, 1, 2 and group 3 give
// KH0000100002003. The magnitude of the group number is used, so the sign set by pin_groups does
// not alter the name.
std::string default_acronym(const PARAMREC& p) {
    return fmt("(A2,2I5.5,I3.3)", {p.PTYPE.substr(0, std::min<std::size_t>(2, p.PTYPE.size())), p.ILS, p.IZONE,
                                   std::abs(p.IGROUP)});
}

void PESTOPENFILE(int& IU, const std::string& BASE, const std::string& EXT, int IAPPEND, const std::string& ROOT) {
    // Set to 0 before the test for the master, so that on the other processes the unit reads as
    // not open.
    IU = 0;
    // The master of a partitioned run keeps the logs; the other processes
    // decide the same from the same residuals and write none.
    if (!master()) return;
    // The base name gets a fixed ending: log_pest_ with txt becomes pest/log_pest_gv2005.txt under
    // the root folder. The folder is created below if needed.
    std::string name = rtrim(ROOT) + "/pest/" + rtrim(BASE) + "gv2005." + rtrim(EXT);
    name = fio::normalize_path(name);
    const std::size_t cut = name.rfind('/');
    if (cut != std::string::npos) VESK_UTL::VESK_UTL_CREATEDIR(name.substr(0, cut));
    int n = static_cast<int>(name.size());
    VUV7MPIFNAME(name, n);
    IU = VESK_UTL::VESK_UTL_GETUNIT();
    fio::OpenSpec spec;
    spec.action = fio::Action::Write;
    std::error_code ec;
    // Appending needs a file that exists; when it does not, a new one is made even though
    // appending was asked for. The error code keeps the test from throwing.
    if (IAPPEND != 0 && std::filesystem::exists(name, ec)) {
        spec.status = fio::Status::Old;
        spec.access = fio::Access::Append;
    } else {
        spec.status = fio::Status::Replace;
    }
    if (IU <= 0 || fio::open(IU, name, spec) != 0) {
        // The unit is cleared before the stop, so that nothing after it takes the failed unit for
        // an open log.
        IU = 0;
        fail("Cannot open PEST-progress file " + name);
    }
}

// Closes whichever logs are open and sets their units to 0, so calling it twice in a row does no
// harm. The residual log is among them.
void PEST1CLOSELOGFILES() {
    for (int* iu : {&IUPESTOUT, &IUPESTPROGRESS, &IUPESTEFFICIENCY, &IUPESTSENSITIVITY, &IUPESTRUNFILE,
                    &IUPESTRESIDUAL}) {
        if (*iu > 0 && fio::is_open(*iu)) fio::close_or_stop(*iu);
        *iu = 0;
    }
}

// Closes first, because opening overwrites the unit numbers and the old units would be left open.
// The residual log is not opened again here; cyc_step does that for the runs that need it.
void PEST1APPENDLOGFILE(const std::string& ROOT) {
    PEST1CLOSELOGFILES();
    PESTOPENFILE(IUPESTOUT, "log_pest_", "txt", 1, ROOT);
    PESTOPENFILE(IUPESTPROGRESS, "log_pest_progress_", "txt", 1, ROOT);
    PESTOPENFILE(IUPESTEFFICIENCY, "log_pest_efficiency_", "txt", 1, ROOT);
    PESTOPENFILE(IUPESTSENSITIVITY, "log_pest_sensitivity_", "txt", 1, ROOT);
    PESTOPENFILE(IUPESTRUNFILE, "log_pest_runfile_", "txt", 1, ROOT);
}

// Checks one parameter and, for LTRANS 1 or 2, replaces its INI, MIN, MAX and DELTA by their
// logarithms. It may run once per parameter: a second pass would refuse the values or take the
// logarithm again.
void PEST1CHK(int IP) {
    PARAMREC& p = P(IP);
    p.PTYPE = trim(VESK_UTL::VESK_UTL_CAPF(trim(p.PTYPE), "U"));
    const std::string code = trim(p.PTYPE);
    if (std::find_if(kPestCodes.begin(), kPestCodes.end(), [&](const char* c) { return code == c; }) == kPestCodes.end()) {
        say("");
        say("Error can not recognize parameter type:" + code);
        say(" Choose from:");
        for (const char* c : kPestCodes) say(std::string(" - ") + c);
        fail("");
    }
    // The bounds are compared before the transform, in the units of the input. MIN has to be below
    // MAX, while INI may lie on either bound.
    if (p.MIN >= p.MAX) fail("No proper parameter width defined for parameter " + itos(IP));
    if (p.MIN > p.INI || p.INI > p.MAX) fail("Parameter " + itos(IP) + " outside parameter width");
    const int nlay = NLAYPEST;
    if (code == "KD" || code == "KH" || code == "SC" || code == "AF" || code == "VA" || code == "SY" || code == "AA") {
        if (p.ILS < 1 || p.ILS > nlay) fail("Parameter " + itos(IP) + ": ILS exceeds NLAY");
    } else if (code == "VC" || code == "KV") {
        // These types are refused for the last layer: with 3 layers ILS may be 1 or 2, and a model
        // of one layer cannot have them.
        if (p.ILS < 1 || p.ILS >= nlay) fail("Parameter " + itos(IP) + ": ILS exceeds NLAY-1");
    } else if (code == "EP" || code == "RE" || code == "ED" || code == "ER") {
        if (p.ILS != 1) fail("Parameter " + itos(IP) + ": ILS need to be equal to 1");
    }
    // Scaling nothing, an EX parameter could only ever be insensitive.
    if (code == "EX" && p.IACT == 1) {
        fail("Parameter " + itos(IP) + ": an active EX parameter scales nothing of the model");
    }
    if (p.LTRANS <= 0) {
        // The perturbation of an untransformed parameter is a factor: 1 changes nothing.
        if (p.DELTA == 1.0) fail("You can not specify delta alpha eq 1.0 for parameter " + itos(IP));
        return;
    }
    // The logarithm of 1 is 0, so this step would add nothing to the parameter and its run would
    // equal the base run.
    if (p.DELTA == 1.0) fail("You can not specify delta alpha eq 1.0 for log-transformed parameters");
    if (p.MIN == 0.0) fail("You can not specify minimal value eq 0.0 for log-transformed parameters");
    // A MIN of exactly 0 has been refused just above, so testing for a negative one is enough to
    // keep all four logarithms defined.
    if (p.MIN < 0.0 || p.INI <= 0.0 || p.MAX <= 0.0 || p.DELTA <= 0.0) {
        fail("Parameter " + itos(IP) + ": log-transformed parameters need positive INI, DELTA, MIN and MAX");
    }
    if (p.LTRANS == 1) {
        p.INI = std::log(p.INI);
        p.MIN = std::log(p.MIN);
        p.MAX = std::log(p.MAX);
        p.DELTA = std::log(p.DELTA);
    } else if (p.LTRANS == 2) {
        // From here on the four values are exponents: INI 1, MIN 0.1, MAX 10 and DELTA 1.1 become
        // 0, -1, 1 and 0.0414, and factor_of turns them back for the logs and the model.
        p.INI = std::log10(p.INI);
        p.MIN = std::log10(p.MIN);
        p.MAX = std::log10(p.MAX);
        p.DELTA = std::log10(p.DELTA);
    }
}

void PEST_RESET() {
    // Everything the estimation input and the cycle keep between calls goes
    // back to what a fresh process starts with: a run after another in the
    // same process, or a submodel after another, must read its own input,
    // not find the last one's parameters and take them as already read. The
    // log units were closed with the files of the last run.
    PESTVAR::CURRENT = PESTVAR::ESTIMATION{};
    pin_src = InputSource{};
}

// Reads the whole estimation input and puts the cycle at its start. IFORM 1 reads a file of its
// own named FNAME and hands the grid back in GRID; any other value reads a block from the open
// unit IURUN against the grid given in GRID. The logs are open while the settings and parameters
// are read and closed again at the end.
void PEST1INIT(int IFORM, const std::string& FNAME, int IOUT, const std::string& ROOT, const std::string& DUMPDIR,
               VESK_VGF::VGFOBJECT& GRID, int NPAR, int IURUN, int NLAY, int* IRECORD) {
    PestGrid grid;
    int npar = NPAR;
    if (IFORM == 1) {
        // A second call for the same file finds the parameters in place and leaves them, and the
        // state of the cycle, alone.
        if (PARAM_ALLOCATED) return;
        npar = pin_vpest_head(FNAME, grid);
        if (npar == 0) return;
    } else {
        // Every pass of the translator reads the block of its own submodel
        // against that submodel's grid: nothing of an earlier submodel's
        // estimation may carry over into it.
        PEST_RESET();
        if (TSVAR::IIPF == 0 || TSVAR::TS.empty()) fail("You should specify IVPF>0 in combination with PST module");
        pin_src.iu = IURUN;
        pin_src.name = fio::unit_name(IURUN);
        // The record count goes on from the caller's and is handed back at the end, so both sides
        // keep the same count of records in the file.
        pin_src.record = IRECORD != nullptr ? *IRECORD : 0;
        // The count stands on the block's heading line, the record just read.
        if (npar < 0) pin_fail("The number of parameters (" + itos(npar) + ") may not be negative");
        grid.ncol = GRID.NCOL;
        grid.nrow = GRID.NROW;
        VESK_VGF::VGFCOPY(GRID, grid.vgf);
        grid.vgf.X.allocate(grid.ncol, grid.nrow);
        grid.vgf.X.fill(1.0);
        NCOLPEST = grid.ncol;
        NROWPEST = grid.nrow;
        NLAYPEST = NLAY;
    }
    ROOTDIR = rtrim(ROOT);
    pin_open_logs(ROOT);
    pin_settings();
    // A copy of the estimation grid with every cell set to 1.0 serves as the starting mask.
    VESK_VGF::VGFCOPY(grid.vgf, PEST_KMASK);
    PEST_KMASK.X.allocate(grid.ncol, grid.nrow);
    PEST_KMASK.X.fill(1.0);
    // The order matters: the zones follow the parameter lines in the input and belong to
    // parameters already read, the groups are marked next, and the sensitivity heading needs those
    // marks.
    pin_parameters(npar);
    pin_zones(IFORM, DUMPDIR, grid.ncol, grid.nrow, IOUT);
    pin_groups();
    // Starts the cycle at the base run: cyc_step and PEST_GETJ see LGRAD with PEST_IGRAD 0 at the
    // first simulation. An NITER of 0 also sets LSENS, which sends cyc_step to the sensitivity
    // branch and not into a line search.
    LGRAD = true;
    PEST_IGRAD = 0;
    LLNSRCH = false;
    LSENS = PEST_NITER == 0;
    pin_sensheader();
    if (IFORM == 1) VESK_VGF::VGFCOPY(grid.vgf, GRID);
    if (IFORM != 1 && IRECORD != nullptr) *IRECORD = static_cast<int>(pin_src.record);
    // The logs do not stay open during the simulation; cyc_step opens them again for appending
    // once the run is done.
    PEST1CLOSELOGFILES();
}

}  // namespace ZOR_PEST
