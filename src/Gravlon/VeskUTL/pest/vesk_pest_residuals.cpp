// The residuals of a simulation for the calibration loop: the series files
// of this process's measurement points (steady points, transient series in
// the periods of the estimation) and the result files of the batch files,
// which run in the current folder with no console input.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tsvar.hpp"
#include "vesk_pest_internal.hpp"
#include "vesk_pest_residuals.hpp"
#include "vesk_tseries.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_sort.hpp"
#include "vesk_utl_units.hpp"

// Handed to posix_spawnp so that a batch command inherits the environment of this process.
extern char** environ;

using namespace PESTVAR;
using namespace pest_detail;
using pest_residuals::Residual;

namespace {

// Reads a record that must be there: end of file counts as an error and is fatal. Code that can
// accept a short file calls read_record directly.
std::string cyc_read(int iu) {
    std::string l;
    const int ios = fio::unit(iu).read_record(l);
    if (ios != 0) fio::fatal(iu, ios);
    VESK_UTL::VESK_UTL_STRING(l);
    return l;
}

// Both ends of a window are included, and d must be in the same 14-digit form as the bounds. With
// no periods set, every date counts.
bool cyc_in_windows(std::int64_t d) {
    if (PEST_NPERIOD <= 0) return true;
    for (const auto& w : PEST_IPERIOD) {
        if (w[0] <= d && d <= w[1]) return true;
    }
    return false;
}

// The series of one transient point: its rows that count.
void cyc_series(const std::string& name, int file, int point, double x, double y, int lay, double w, double acc,
                const std::string& id, std::vector<Residual>& out, double& xcross) {
    int iu = VESK_UTL::GETUNIT();
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    if (fio::open(iu, name, spec) != 0) fail("Cannot open the series file " + name);
    int nr = 0, nc = 0;
    std::string l = cyc_read(iu);
    if (!attempt(l, {&nr})) fio::fatal(iu, "the number of rows does not read");
    l = cyc_read(iu);
    if (!attempt(l, {&nc})) fio::fatal(iu, "the number of columns does not read");
    // At least three slots are reserved, because the code below reads nod[1] and nod[2] however
    // few columns the file declares.
    std::vector<double> nod(static_cast<std::size_t>(std::max(nc, 3)), -999.0);
    for (int c = 0; c < nc; ++c) {
        l = cyc_read(iu);
        std::string nm;
        double v = 0;
        if (!attempt(l, {&nm, &v})) fio::fatal(iu, "a column line does not read as a name and a no-data value");
        nod[static_cast<std::size_t>(c)] = v;
    }
    // With fewer than three column lines the computed head has no no-data value of its own and
    // takes that of the second column.
    if (nc < 3) nod[2] = nod[1];
    // A location file of a measurement file without series has no
    // "Measure" line: its rows hold the date, the no-data value and the head.
    std::vector<std::int64_t> dates;
    std::vector<double> msr, mdl;
    for (int k = 0; k < nr; ++k) {
        std::string row;
        // The declared row count is an upper limit: a file that ends sooner just ends the series,
        // and a row that does not parse is passed over.
        if (fio::unit(iu).read_record(row) != 0) break;
        std::int64_t d = 0;
        double a = 0, b = 0;
        if (!attempt(row, {&d, &a, &b})) continue;
        // A date without a time gets one of midnight: 20200115 becomes 20200115000000, so it can
        // be compared with the windows.
        if (d < 100000000LL) d *= 1000000LL;
        if (!cyc_in_windows(d)) continue;
        // A row is dropped as a whole when either value is missing. This keeps dates, msr and mdl
        // the same length and aligned by index.
        if (a == nod[1] || b == nod[2]) continue;
        if (!std::isfinite(a) || !std::isfinite(b)) continue;
        dates.push_back(d);
        msr.push_back(a);
        mdl.push_back(b);
    }
    fio::close(iu);
    const int n = static_cast<int>(dates.size());
    if (n == 0) return;
    double mmsr = 0, mmdl = 0;
    for (int k = 0; k < n; ++k) {
        mmsr += msr[static_cast<std::size_t>(k)];
        mmdl += mdl[static_cast<std::size_t>(k)];
    }
    mmsr /= n;
    mmdl /= n;
    const std::vector<double> perc{10.0, 90.0};
    // The percentile calls work on copies, so msr and mdl stay in step with dates whatever happens
    // to the arrays passed. The dynamics of a series are its 90th minus its 10th percentile.
    std::vector<double> c1 = msr, c2 = mdl, r1(2, -999.99), r2(2, -999.99);
    int mx = 0;
    VESK_UTL::VESK_UTL_GETMED(c1, n, -999.99, perc, 2, mx, r1);
    VESK_UTL::VESK_UTL_GETMED(c2, n, -999.99, perc, 2, mx, r2);
    const double dynmsr = r1[1] - r1[0];
    const double dynmdl = r2[1] - r2[0];
    // This value stays in the residuals of a series with a single row, for which no correlation
    // can be formed, and it is not added to xcross.
    double cross = -9999.99;
    if (n >= 2) {
        double sxy = 0, sxx = 0, syy = 0;
        for (int k = 0; k < n; ++k) {
            const double a = mmsr - msr[static_cast<std::size_t>(k)];
            const double b = mmdl - mdl[static_cast<std::size_t>(k)];
            sxy += a * b;
            sxx += a * a;
            syy += b * b;
        }
        // When either series is constant, all its deviations are zero and so is sxy; returning sxy
        // then gives 0 without a division by zero.
        cross = sxx != 0.0 && syy != 0.0 ? sxy / (std::sqrt(sxx) * std::sqrt(syy)) : sxy;
        xcross += cross;
    }
    // A nonzero PEST_DRES overrides the acceptable difference of the individual point.
    const double A = PEST_DRES != 0.0 ? PEST_DRES : acc;
    // When just the dynamics are a target, each row would yield the same residual, so a series of
    // 40 rows contributes one and not 40. Otherwise each row has its own head term, with the
    // shared dynamics term added to it.
    const int rows = PEST_ITARGET[0] == 0.0 && PEST_ITARGET[1] > 0.0 ? 1 : n;
    for (int k = 0; k < rows; ++k) {
        Residual r;
        r.file = file;
        r.point = point;
        r.date = dates[static_cast<std::size_t>(k)];
        const double head = PEST_ITARGET[0] > 0.0 ? PEST_ITARGET[0] * ZOR_PEST::acceptable(mdl[static_cast<std::size_t>(k)] - msr[static_cast<std::size_t>(k)], A) : 0.0;
        const double dyn = PEST_ITARGET[1] > 0.0 ? PEST_ITARGET[1] * ZOR_PEST::acceptable(dynmdl - dynmsr, A) : 0.0;
        r.r = head + dyn;
        r.w = w;
        r.x = x;
        r.y = y;
        r.lay = lay;
        r.msr = msr[static_cast<std::size_t>(k)];
        r.mdl = mdl[static_cast<std::size_t>(k)];
        r.dynmsr = dynmsr;
        r.dynmdl = dynmdl;
        r.cross = cross;
        r.first = k == 0;
        r.transient = true;
        r.label = id.substr(0, std::min<std::size_t>(32, id.size()));
        out.push_back(r);
    }
}

// A command line split into words (double quotes keep blanks).
std::vector<std::string> cyc_words(const std::string& cmd) {
    std::vector<std::string> w;
    std::string cur;
    bool quoted = false, have = false;
    for (char c : cmd) {
        if (c == '"') {
            quoted = !quoted;
            have = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (have) w.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur.push_back(c);
            have = true;
        }
    }
    if (have) w.push_back(cur);
    return w;
}

// Runs the batch command in the current folder with no console input;
// returns its exit status.
int cyc_spawn(const std::string& cmd) {
    std::vector<std::string> words = cyc_words(trim(cmd));
    if (words.empty()) fail("Batch file command is empty");
    std::vector<char*> argv;
    // The pointers refer to the strings in words, which must therefore stay unchanged until the
    // process has been started. The closing null pointer is required by posix_spawnp.
    for (std::string& s : words) argv.push_back(s.data());
    argv.push_back(nullptr);
    // Buffered output is written out first, so the command sees complete files and its own output
    // follows ours.
    fio::flush_all();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 0 of the child is opened on /dev/null, so a command that asks for input gets end
    // of file at once and does not wait for a user.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) fail("Cannot run the batch file " + trim(cmd));
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
    }
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    // A command killed by a signal is reported the way a shell does it: signal 9 gives 137. This
    // is nonzero, so the caller treats it as a failure.
    return 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
}

}  // namespace

namespace pest_residuals {

// Walks the point files of this process and returns the residuals in file and point order. npts
// and xcross are reset here and get one entry per file, with the number of point lines and the
// summed correlations. A skipped file keeps its zeros, so the index still matches the file number.
std::vector<Residual> cyc_own_series(bool LSS, const std::string& ROOT, std::vector<long long>& npts,
                                     std::vector<double>& xcross) {
    std::vector<Residual> out;
    const int nfiles = std::min<int>(std::abs(TSVAR::IIPF), static_cast<int>(TSVAR::TS.size()));
    npts.assign(static_cast<std::size_t>(nfiles), 0);
    xcross.assign(static_cast<std::size_t>(nfiles), 0.0);
    // The result folder is the model's own, a submodel's too: its series
    // lie right below it.
    const std::string folder = TSERIE_FOLDER(ROOT, "");
    int np = 1;
    VUV7MPIGETNRPROC(np);
    for (int i = 1; i <= nfiles; ++i) {
        const TSVAR::TSFILE& t = TSVAR::TS[static_cast<std::size_t>(i - 1)];
        const std::string name = TSERIE_POINTFILE(folder, t.VPFNAME);
        // A process without points of the file has deleted its point file.
        if (np > 1 && !fio::exists(name)) continue;
        int iu = 0;
        VESK_UTL::VESK_UTL_OPENASC(iu, name, "R");
        int nrow = 0, ncol = 0, iext = 0;
        std::string l = cyc_read(iu);
        if (!attempt(l.substr(0, std::min<std::size_t>(256, l.size())), {&nrow})) fio::fatal(iu, "the number of points does not read");
        l = cyc_read(iu);
        if (!attempt(l, {&ncol})) fio::fatal(iu, "the number of columns does not read");
        // The column names are of no use here, but their lines must be consumed to reach the line
        // with the series column and extension.
        for (int c = 0; c < ncol; ++c) cyc_read(iu);
        l = cyc_read(iu);
        std::replace(l.begin(), l.end(), ',', ' ');
        std::string ext;
        if (!attempt(l, {&iext, &ext})) fio::fatal(iu, "the series column and extension do not read");
        npts[static_cast<std::size_t>(i - 1)] = nrow;
        for (int j = 1; j <= nrow; ++j) {
            std::string row = cyc_read(iu);
            // A zero series column means steady points, with measured and computed head on the
            // point line itself. Otherwise the line names a series file, built from the id and the
            // extension, and cyc_series supplies the residuals.
            if (iext == 0) {
                double x = 0, y = 0, msr = 0, w = 0, mdl = 0, dif = 0, wdif = 0, acc = 0;
                int lay = 0, p = j;
                if (!attempt(row, {&x, &y, &lay, &msr, &w, &mdl, &dif, &wdif, &acc, &p})) {
                    fio::fatal(iu, "point line " + itos(j) + " does not read as ten values");
                }
                // Without a column for the acceptable difference the value read from the line does
                // not count, and the point gets 0 unless PEST_DRES is set.
                if (t.IDCOL == 0) acc = 0.0;
                Residual r;
                r.file = i;
                r.point = p;
                const double A = PEST_DRES != 0.0 ? PEST_DRES : acc;
                r.r = ZOR_PEST::acceptable(mdl - msr, A);
                r.w = w;
                r.x = x;
                r.y = y;
                r.lay = lay;
                r.msr = msr;
                r.mdl = mdl;
                r.label = "Measure" + itos(p) + "_vpf" + itos(i);
                out.push_back(r);
            } else {
                double x = 0, y = 0, w = 0, acc = 0;
                int lay = 0, p = j;
                std::string id;
                if (!attempt(row, {&x, &y, &lay, &id, &w, &acc, &p})) {
                    fio::fatal(iu, "point line " + itos(j) + " does not read as seven values");
                }
                std::string sname = folder + "/" + rtrim(id) + "." + rtrim(ext);
                cyc_series(sname, i, p, x, y, lay, w, acc, id, out, xcross[static_cast<std::size_t>(i - 1)]);
            }
        }
        fio::close(iu);
    }
    (void)LSS;
    return out;
}

// Runs the batch files one after another and reads each result before starting the next. Other
// processes return an empty list, so in a partitioned run each command is executed once and its
// residuals are counted once.
std::vector<Residual> cyc_batch_values(int nfiles) {
    std::vector<Residual> out;
    if (!master()) return out;
    for (int k = 1; k <= PEST_NBATCH; ++k) {
        const BATCHREC& b = PEST_IBATCH[static_cast<std::size_t>(k - 1)];
        const std::string outfile = fio::normalize_path(trim(b.OUTFILE));
        // An old result must never pass for the result of this run.
        std::error_code ec;
        if (std::filesystem::exists(outfile, ec)) std::filesystem::rename(outfile, outfile + ".old", ec);
        say(" Executing:" + rtrim(b.BATCHFILE));
        const int st = cyc_spawn(b.BATCHFILE);
        if (st != 0) fail("Batch file " + trim(b.BATCHFILE) + " ended with exit status " + itos(st));
        say(" Reading  :" + rtrim(b.OUTFILE));
        int iu = VESK_UTL::VESK_UTL_GETUNIT();
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        if (fio::open(iu, outfile, spec) != 0) fail("Batch file " + trim(b.BATCHFILE) + " wrote no result file " + outfile);
        int nval = 0;
        std::string l = cyc_read(iu);
        if (!attempt(l, {&nval}) || nval < 0) fio::fatal(iu, "the number of values does not read");
        for (int i = 1; i <= nval; ++i) {
            l = cyc_read(iu);
            double msr = 0, var = 0, mdl = 0;
            if (!attempt(l, {&msr, &var, &mdl}) || !std::isfinite(msr) || !std::isfinite(var) || !std::isfinite(mdl)) {
                fio::fatal(iu, "value " + itos(i) + " does not read as measured value, variance and computed value");
            }
            Residual r;
            // Batch files are numbered on from the point files: with 3 point files the first batch
            // file becomes 4. nfiles must therefore be the same count that cyc_own_series used.
            r.file = nfiles + k;
            r.point = i;
            // The weight is the inverse of the standard deviation, so a variance of 4 gives 0.5. A
            // zero or negative variance gives weight 0, which keeps the value in the list without
            // a division by zero.
            r.w = var > 0.0 ? 1.0 / std::sqrt(var) : 0.0;
            r.r = b.FRACTION * (mdl - msr);
            r.msr = msr;
            r.mdl = mdl;
            r.series = false;
            out.push_back(r);
        }
        fio::close(iu);
    }
    return out;
}

}  // namespace pest_residuals
