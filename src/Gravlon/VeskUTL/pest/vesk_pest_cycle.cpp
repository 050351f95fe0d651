// The calibration loop after every simulation: the objective function from
// the series files and the batch files, the choice of the next run
// (perturbed runs, the Marquardt step, halving line search, next cycle), the
// stop rules, and the logs the loop keeps.
//
// In a partitioned run every process reads the series of its own points;
// the residuals of all processes are gathered on every process in the order
// of measurement file, point and date, so that every process takes the same
// decisions from the same numbers. Only the master writes the logs and runs
// the batch files. The residuals are read in vesk_pest_residuals.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <tuple>

#include "fio_records.hpp"
#include "tsvar.hpp"
#include "vesk_pest_internal.hpp"
#include "vesk_pest_residuals.hpp"
#include "vesk_tseries.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_sort.hpp"
#include "vesk_utl_units.hpp"

using namespace PESTVAR;
using namespace pest_detail;
using pest_residuals::Residual;
using pest_residuals::cyc_batch_values;
using pest_residuals::cyc_own_series;

namespace {


using CycKey = std::tuple<int, int, std::int64_t>;
// Tuples compare item by item, so this one key gives the sort order (file, then point, then date)
// and also the identity by which duplicates are dropped and a later run finds its column.
CycKey cyc_key(const Residual& r) { return {r.file, r.point, r.date}; }

// Columns of the base run's residuals: later runs put each residual in the
// column of the same point and date.
std::map<CycKey, int> cyc_columns;

// Doubles taken by one packed residual: 16 numbers and 32 label characters. cyc_pack, cyc_unpack
// and the counts in cyc_gather all rest on this length, so a new field changes all of them
// together. Three residuals travel as 144 doubles.
constexpr int kPacked = 16 + 32;

// Everything is turned into a double so that a single gather of doubles can carry the whole
// record. The date survives this exactly as long as it stays below 2^53, which a 14-digit date
// such as 20050101000000 does. The order of the 16 slots has to match the indices read in
// cyc_unpack.
void cyc_pack(const Residual& r, std::vector<double>& b) {
    const double v[16] = {static_cast<double>(r.file), static_cast<double>(r.point), static_cast<double>(r.date), r.r, r.w, r.x, r.y,
                          static_cast<double>(r.lay), r.msr, r.mdl, r.dynmsr, r.dynmdl, r.cross, r.series ? 1.0 : 0.0,
                          r.first ? 1.0 : 0.0, r.transient ? 1.0 : 0.0};
    b.insert(b.end(), v, v + 16);
    // A label is cut at 32 characters or filled up with blanks (32.0 is the character code of a
    // blank), so that every record has the same length. The unsigned char keeps codes above 127
    // from turning negative.
    for (int i = 0; i < 32; ++i) b.push_back(i < static_cast<int>(r.label.size()) ? static_cast<unsigned char>(r.label[static_cast<std::size_t>(i)]) : 32.0);
}

// Reverses cyc_pack slot by slot; v must point at a full record of kPacked doubles. The three
// flags come back from 1.0 and 0.0.
Residual cyc_unpack(const double* v) {
    Residual r;
    r.file = static_cast<int>(v[0]);
    r.point = static_cast<int>(v[1]);
    r.date = static_cast<std::int64_t>(v[2]);
    r.r = v[3];
    r.w = v[4];
    r.x = v[5];
    r.y = v[6];
    r.lay = static_cast<int>(v[7]);
    r.msr = v[8];
    r.mdl = v[9];
    r.dynmsr = v[10];
    r.dynmdl = v[11];
    r.cross = v[12];
    r.series = v[13] != 0.0;
    r.first = v[14] != 0.0;
    r.transient = v[15] != 0.0;
    for (int i = 0; i < 32; ++i) r.label.push_back(static_cast<char>(static_cast<int>(v[16 + i])));
    // Removes the blanks that cyc_pack filled in. Trailing blanks the label had of its own are
    // lost too, so in a partitioned run labels come back trimmed.
    r.label = rtrim(r.label);
    return r;
}

// Every process gets the residuals of all, in the order of file, point and date.
std::vector<Residual> cyc_gather(std::vector<Residual> own) {
    // With one process the exchange is skipped, but the sort and the removal of duplicates below
    // still apply, so the order does not depend on the number of processes.
    int np = 1;
    VUV7MPIGETNRPROC(np);
    if (np > 1) {
        int rank = 0;
        VUV7MPIGETMYRANK(rank);
        // Each process fills in its own slot and leaves the others 0, so the sum over the
        // processes gives everyone the full table of lengths. With 3 and 2 residuals on two
        // processes, {144,0} and {0,96} add up to {144,96}; the offsets become 0 and 144 and the
        // total 240.
        std::vector<double> counts(static_cast<std::size_t>(np), 0.0), work(static_cast<std::size_t>(np), 0.0);
        counts[static_cast<std::size_t>(rank)] = static_cast<double>(own.size() * kPacked);
        VUV7MPIWRPALLSUMD(counts.data(), work.data(), np);
        std::vector<int> rc(static_cast<std::size_t>(np)), disp(static_cast<std::size_t>(np));
        int total = 0;
        for (int i = 0; i < np; ++i) {
            rc[static_cast<std::size_t>(i)] = static_cast<int>(counts[static_cast<std::size_t>(i)]);
            disp[static_cast<std::size_t>(i)] = total;
            total += rc[static_cast<std::size_t>(i)];
        }
        std::vector<double> send;
        for (const Residual& r : own) cyc_pack(r, send);
        // At least one element, so that the buffer has a real address even when no process has a
        // residual.
        std::vector<double> recv(static_cast<std::size_t>(std::max(total, 1)));
        VUV7MPIWRPALLGATHERVD(send.data(), static_cast<int>(send.size()), recv.data(), rc.data(), disp.data());
        own.clear();
        // total is a sum of multiples of kPacked, so the steps end exactly on the last record. The
        // list own now holds the residuals of all processes, this one's included, which is why it
        // was cleared first.
        for (int i = 0; i < total; i += kPacked) own.push_back(cyc_unpack(recv.data() + i));
    }
    // The sort is stable and the records arrive by rank, so among equal keys the one of the lowest
    // rank stands first, and unique keeps that first one. Every process therefore keeps the same
    // copy. Sorting has to come before unique, which compares neighbours alone.
    std::stable_sort(own.begin(), own.end(), [](const Residual& a, const Residual& b) { return cyc_key(a) < cyc_key(b); });
    // A point in the overlap of two parts is reported by both: it counts once.
    own.erase(std::unique(own.begin(), own.end(), [](const Residual& a, const Residual& b) { return cyc_key(a) == cyc_key(b); }),
              own.end());
    return own;
}

// Sum of an integer over the processes.
long long cyc_allsum(long long v) {
    int np = 1;
    VUV7MPIGETNRPROC(np);
    if (np <= 1) return v;
    // The sum goes through a double, exact for whole numbers up to 2^53, and is rounded back to an
    // integer. The processes have to make this call the same number of times and in the same
    // order, since each call is one joint exchange.
    double x = static_cast<double>(v), w = 0.0;
    VUV7MPIWRPALLSUMD(&x, &w, 1);
    return static_cast<long long>(std::llround(x));
}

std::string cyc_g(double v) { return trim(fmt("(G15.7)", {v})); }

// Writes the headings above the rows of PESTPROGRESS. Both pick parameters by the same test,
// active and with a positive group number, so a change to the test in one place has to be made in
// the other. Members that pin_groups gave a negative number have no column, since they follow
// their leader.
void cyc_progress_header() {
    std::string l1 = fmt("(3A5,A15)", {"IT", "GD", "LS", "TOT_J"});
    std::string l2(30, ' '), l3(30, ' ');
    for (const PARAMREC& p : PARAM) {
        if (std::abs(p.IACT) != 1 || p.IGROUP <= 0) continue;
        l1 = rtrim(l1) + rtrim(fmt("(3X,A2,2I5.5)", {p.PTYPE, p.ILS, p.IZONE}));
        l2 = rtrim(l2) + fmt("(12X,I3.3)", {std::abs(p.IGROUP)});
        l3 = rtrim(l3) + rtrim(p.ACRONYM);
        if (l3.size() < 30) l3.resize(30, ' ');
    }
    logw(IUPESTPROGRESS, "");
    logw(IUPESTPROGRESS, l1.substr(0, std::min<std::size_t>(2100, l1.size())));
    logw(IUPESTPROGRESS, l2.substr(0, std::min<std::size_t>(2100, l2.size())));
    logw(IUPESTPROGRESS, l3.substr(0, std::min<std::size_t>(2100, l3.size())));
}

}  // namespace

namespace ZOR_PEST {

// Turns a difference D into the part that counts, given the acceptable difference A. For a
// positive A, differences smaller than A vanish and larger ones keep their excess over A: with A =
// 0.5, D = 0.75 gives 0.25, D = -0.75 gives -0.25 and D = 0.3 gives 0.
double acceptable(double D, double A) {
    if (A >= 0.0) {
        if (std::fabs(D) < A) return 0.0;
        if (D > A) return D - A;
        if (D < -A) return D + A;
        return D;
    }
    // A negative A works the other way round, as a cut-off for large differences: with A = -2, D =
    // 3 becomes 0, while D = 1.5 is kept whole.
    return std::fabs(D) > std::fabs(A) ? 0.0 : D;
}

// Size of the change PESTNEXTGRAD makes in ALPHA, and so tied to the formulas there. A
// log-transformed parameter moves by DELTA itself; an untransformed one goes from ALPHA[1] to
// ALPHA[1] * DELTA, a change of ALPHA[1] * (DELTA - 1): with ALPHA[1] = 2 and DELTA = 1.1 that is
// 0.2.
double perturbation(int p) {
    const PARAMREC& q = P(p);
    if (q.LTRANS == 1 || q.LTRANS == 2) return q.DELTA;
    return q.ALPHA[1] * (q.DELTA - 1.0);
}

// Adds one row for the run just evaluated, with the factors that run used (ALPHA[0], turned back
// from its logarithm). The headings are repeated before each row with PEST_IGRAD 0, that is at the
// base run and at every line-search run. TJ has to be complete before the call.
void PESTPROGRESS() {
    if (PEST_IGRAD == 0) cyc_progress_header();
    std::string l = fmt("(3I5,E15.7)", {PEST_ITER, PEST_IGRAD, PEST_ILNSRCH, TJ});
    for (const PARAMREC& p : PARAM) {
        if (std::abs(p.IACT) != 1 || p.IGROUP <= 0) continue;
        l = rtrim(l) + rtrim(fmt("(E15.7)", {factor_of(p.ALPHA[0], p.LTRANS)}));
    }
    logw(IUPESTPROGRESS, l.substr(0, std::min<std::size_t>(2100, l.size())));
}

void PEST_ECHOPARAMETERS(double& VLEN) {
    const int n = PEST_ITER;
    logw(IUPESTOUT, "");
    logw(IUPESTOUT, "Upgrade Vector Parameter History:");
    // Tables of more than 99 cycles show the latest 99.
    const int k0 = std::max(0, n - 98);
    std::string h = fmt("(A19)", {"Parameter"});
    // Three blanks, ITER and three digits make 10 characters, the width of the F10.5 values below.
    // The remainder by 1000 keeps the cycle number at three digits.
    for (int k = n; k >= k0; --k) h += "   ITER" + fmt("(I3.3)", {k % 1000});
    logw(IUPESTOUT, h);
    std::vector<double> D(static_cast<std::size_t>(n + 1), 0.0);
    for (const PARAMREC& p : PARAM) {
        if (std::abs(p.IACT) != 1 || p.IGROUP <= 0) continue;
        std::string lab = trim(p.ACRONYM).empty()
                              ? fmt("(3X,A2,2I5.5,A,I3.3)", {p.PTYPE, p.ILS, p.IZONE, "-", std::abs(p.IGROUP)})
                              : "    " + pad15(p.ACRONYM);
        // A cycle that has no entry in the history yet reads as 0 instead of running past the end
        // of the vector.
        auto hist = [&](int k) {
            return k < static_cast<int>(p.ALPHA_HISTORY.size()) ? p.ALPHA_HISTORY[static_cast<std::size_t>(k)] : 0.0;
        };
        for (int k = n; k >= k0; --k) lab += fmt("(F10.5)", {hist(k)});
        logw(IUPESTOUT, lab);
        // Collects per cycle the squared change of each listed parameter over all cycles, also
        // those too old for the table. The root taken below makes it the length of the step:
        // changes of 0.3 and 0.4 in cycle k give 0.5. The values are those of the history, so
        // logarithms for transformed parameters.
        for (int k = 1; k <= n; ++k) {
            const double d = hist(k) - hist(k - 1);
            D[static_cast<std::size_t>(k)] += d * d;
        }
    }
    std::string l(19, ' ');
    for (int k = n; k >= std::max(1, k0); --k) {
        D[static_cast<std::size_t>(k)] = std::sqrt(D[static_cast<std::size_t>(k)]);
        l += fmt("(E10.3)", {D[static_cast<std::size_t>(k)]});
    }
    logw(IUPESTOUT, l);
    // Hands back the length of the latest step, which cyc_step compares with PEST_PADJ. For n of 1
    // or more the loop above has already taken the root of D[n]; in cycle 0 there is no step and
    // the length is 0.
    VLEN = n >= 1 ? D[static_cast<std::size_t>(n)] : 0.0;
}

void PEST_BATCHFILES() {}

// Evaluates the run just finished. Own series and batch values are gathered over the processes,
// laid into row PEST_IGRAD of RES and summed into TJ; the residual log, the summary and the
// progress row follow. Row 0 belongs to base and line-search runs, row i to the run with parameter
// i perturbed. Row 0 must be filled first in a cycle, because it fixes the columns and weights the
// perturbed runs use.
void PEST_GETJ(bool LSS, const std::string& ROOT) {
    say("");
    say(" Getting residuals from VPF files ...");
    std::vector<long long> npts;
    std::vector<double> xcross;
    std::vector<Residual> own = cyc_own_series(LSS, ROOT, npts, xcross);
    const int nfiles = static_cast<int>(npts.size());
    for (int i = 0; i < nfiles; ++i) {
        // The loop runs over the measurement files, whose number is the same on every process, so
        // the joint sums stay paired. Summing both the number of points and the cross-correlations
        // lets the mean printed further down cover the whole model.
        npts[static_cast<std::size_t>(i)] = cyc_allsum(npts[static_cast<std::size_t>(i)]);
        if (!LSS) {
            int np = 1;
            VUV7MPIGETNRPROC(np);
            if (np > 1) {
                double x = xcross[static_cast<std::size_t>(i)], w = 0;
                VUV7MPIWRPALLSUMD(&x, &w, 1);
                xcross[static_cast<std::size_t>(i)] = x;
            }
        }
    }
    const std::vector<Residual> batch = cyc_batch_values(nfiles);
    own.insert(own.end(), batch.begin(), batch.end());
    const std::vector<Residual> all = cyc_gather(std::move(own));

    const int npar = NPARAM();
    if (static_cast<int>(RES.size()) != npar + 1) RES.assign(static_cast<std::size_t>(npar + 1), {});
    const int row = PEST_IGRAD;
    if (row == 0) {
        // The base and line-search runs fix the columns of the residuals.
        cyc_columns.clear();
        // The gathered list is sorted and free of duplicates, so its index can serve as the column
        // number, the same on every process.
        for (std::size_t c = 0; c < all.size(); ++c) cyc_columns[cyc_key(all[c])] = static_cast<int>(c);
        NOBS = static_cast<int>(all.size());
        for (auto& r : RES) {
            // Rows grow but do not shrink. When a later run has fewer residuals, a row stays
            // longer than NOBS, so NOBS and not the size of the row tells how many columns count.
            if (static_cast<int>(r.size()) < NOBS) r.resize(static_cast<std::size_t>(NOBS), 0.0);
        }
        std::fill(RES[0].begin(), RES[0].end(), 0.0);
        W.assign(static_cast<std::size_t>(NOBS), 0.0);
        XOBS.assign(static_cast<std::size_t>(NOBS), 0.0);
        YOBS.assign(static_cast<std::size_t>(NOBS), 0.0);
        LAYOBS.assign(static_cast<std::size_t>(NOBS), 0);
        LABOBS.assign(static_cast<std::size_t>(NOBS), std::string());
    } else {
        // Starts from a copy of the base row. A point that gives no residual in this run then
        // keeps its base value and shows no change, where a 0 would look like a strong reaction to
        // the parameter.
        RES[static_cast<std::size_t>(row)] = RES[0];
    }
    TJ = 0.0;
    std::vector<double> wmdl, wmsr;
    auto& res = RES[static_cast<std::size_t>(row)];
    int used = 0;
    for (const Residual& r : all) {
        const auto it = cyc_columns.find(cyc_key(r));
        if (it == cyc_columns.end()) continue;  // not in the base run: no column to compare with
        const std::size_t c = static_cast<std::size_t>(it->second);
        res[c] = r.r;
        if (row == 0) {
            W[c] = r.w;
            XOBS[c] = r.x;
            YOBS[c] = r.y;
            LAYOBS[c] = r.lay;
            LABOBS[c] = r.label;
        }
        // The weight is the one stored at the base run, not the one read with this residual, so
        // all runs of a cycle are weighed alike. A weight of 0.5 and a residual of 2 add 0.5 * 2 *
        // 2 = 2.
        TJ += W[c] * r.r * r.r;
        ++used;
        // Batch values count in TJ but stay out of the two lists the goodness of fit is computed
        // from.
        if (r.series) {
            wmdl.push_back(W[c] * r.mdl);
            wmsr.push_back(W[c] * r.msr);
        }
    }
    // A comparison with NaN is false, so without this stop cyc_step would find TJ not above
    // PEST_TJ_PREV and accept the step.
    if (!std::isfinite(TJ)) fail("The objective function is not a number: the model produced heads that are not numbers");
    // The unit is above 0 on the master alone, and just for runs with PEST_IGRAD 0, since cyc_step
    // opens the file for those runs and closing the logs sets the unit back to 0.
    if (IUPESTRESIDUAL > 0) {
        for (int i = 1; i <= nfiles; ++i) logf(IUPESTRESIDUAL, "(I10,A,A)", {i, ",", rtrim(TSVAR::TS[static_cast<std::size_t>(i - 1)].VPFNAME)});
        if (LSS) {
            logf(IUPESTRESIDUAL, "(2A16,A11,6A16,A11,A32)",
                 {"X,", "Y,", "ILAY,", "MSR,", "MDL,", "J,", "WMDL,", "WRESIDUAL,", "WEIGH,", "VPF,", "LABEL"});
        } else {
            logf(IUPESTRESIDUAL, "(2A16,A11,8A16,A11,A32,1X,A15)",
                 {"X,", "Y,", "ILAY,", "WEIGH,", "MSR,", "MDL,", "MDL-MSR,", "DYNMSR,", "DYNMDL,", "DYNMSR-DYNMDL,",
                  "CROSS-COR,", "VPF,", "LABEL", "DATE"});
        }
        // Three row layouts: batch values without coordinates, steady points, and transient points
        // with their dynamic values, cross-correlation and date. The list all is used here, not
        // RES, because it still carries the separate parts of each residual.
        for (const Residual& r : all) {
            if (!r.series) {
                logf(IUPESTRESIDUAL, "(30X,I10,6F15.7)",
                     {r.point, r.msr, r.mdl, r.w * r.r * r.r, r.w * r.msr, r.w * r.r, r.w});
            } else if (!r.transient) {
                logf(IUPESTRESIDUAL, "(2(G15.7,1X),I10,1X,6(G15.7,1X),I10,1X,A32)",
                     {r.x, r.y, r.lay, r.msr, r.mdl, r.w * r.r * r.r, r.w * r.mdl, r.w * (r.mdl - r.msr), r.w, r.file, r.label});
            } else {
                logf(IUPESTRESIDUAL, "(2(G15.7,1X),I10,1X,8(G15.7,1X),I10,1X,A32,1X,I15)",
                     {r.x, r.y, r.lay, r.w, r.msr, r.mdl, r.mdl - r.msr, r.dynmsr, r.dynmdl, r.dynmdl - r.dynmsr, r.cross,
                      r.file, r.label, r.date});
            }
        }
    }
    if (!LSS) {
        for (int i = 1; i <= nfiles; ++i) {
            const long long n = npts[static_cast<std::size_t>(i - 1)];
            // Files without a point are left out, which also keeps the division below from
            // dividing by 0. A summed cross-correlation of 4.5 over 6 points prints as 0.75.
            if (n <= 0) continue;
            const float xc = static_cast<float>(xcross[static_cast<std::size_t>(i - 1)]) / static_cast<float>(n);
            VESK_UTL::VESK_UTL_PRINTTEXT("MEAN Cross-Correlation         : " + trim(fmt("(F15.7)", {xc})) + " (n=" + itos(n) + ")", 1);
        }
    }
    // A base or line-search run counts all its residuals; a perturbed run counts those that found
    // a column of the base run, the same ones that went into TJ.
    const int nmeas = row == 0 ? NOBS : used;
    int nseries = 0;
    for (const Residual& r : all) nseries += r.series ? 1 : 0;
    // Without any series the run stops when there is something to estimate and no batch file to
    // estimate it from. With batch files, in a sensitivity run (PEST_NITER 0) or when the
    // objective alone is asked for, the message is printed and the run goes on.
    if (nseries == 0) {
        const std::string msg = "No measurements available within current spatial/temporal space.";
        if (PEST_JONLY == 0 && PEST_NITER >= 1 && PEST_NBATCH == 0) fail(msg);
        VESK_UTL::VESK_UTL_PRINTTEXT(msg, 1);
    }
    PEST_PLAUS = 0.0;
    // LGRAD is false during the line search, so those runs, although also at PEST_IGRAD 0, do not
    // print the summary below.
    const bool base = LGRAD && PEST_IGRAD == 0;
    if (base) {
        say_log("Best Match Value   :             " + cyc_g(TJ));
        say_log("Plausibility Value :             " + cyc_g(PEST_PLAUS));
    }
    TJ += PEST_PLAUS;
    if (base) {
        say_log("TOTAL Objective Function Value : " + cyc_g(TJ));
        const double mean = nmeas >= 1 ? TJ / nmeas : 0.0;
        say_log("MEAN Objective Function Value  : " + cyc_g(mean) + " (n=" + itos(nmeas) + ")");
        const float gof = nmeas >= 1 ? PEST_GOODNESS_OF_FIT(wmdl, wmsr, static_cast<int>(wmdl.size())) : 0.0f;
        say_log("Goodness of Fit:                 " + cyc_g(gof) + " (n=" + itos(nmeas) + ")");
        say_log(">> Provides a measure of the extent to which variability of field measurements is explained");
        say_log("   by the calibrated model compared to that which can be constructed as purely random. <<");
    }
    PESTPROGRESS();
    if (LGRAD) {
        if (PEST_IGRAD == 0) {
            if (PEST_ITER == 1) {
                logf(IUPESTEFFICIENCY, "(3E15.7)", {TJ, std::sqrt(TJ), nmeas >= 1 ? TJ / nmeas : 0.0});
            }
            // The value the line search has to reach. It is set here for the base run and in
            // cyc_step after each accepted step.
            PEST_TJ_PREV = TJ;
        } else {
            // A perturbed run leaves its objective value with its parameter and does not touch the
            // reference value.
            P(PEST_IGRAD).TJ = TJ;
        }
    }
    say("");
    say(" Finished Getting residuals from VPF files ...");
}

// Moves on to the next parameter that needs a run of its own and sets ALPHA[0] for it; false means
// that all perturbed runs of the cycle are done. PEST_IGRAD remembers the place between
// simulations. With IGROUP 1, -1, 2 and an inactive fourth parameter, the calls give runs 1 and 3,
// and the third call returns false with PEST_IGRAD at 5.
bool PESTNEXTGRAD() {
    const int npar = NPARAM();
    int k = PEST_IGRAD + 1;
    if (k > npar) {
        PEST_IGRAD = k;
        return false;
    }
    int lead = npar + 1;
    for (int j = k; j <= npar; ++j) {
        const PARAMREC& p = P(j);
        if (p.IACT == 0 || p.IGROUP < 0) {
            // Inactive parameters and group followers get no run; the copied base row makes their
            // difference 0 instead of leaving residuals of an earlier cycle there.
            if (static_cast<int>(RES.size()) > j) RES[static_cast<std::size_t>(j)] = RES[0];
            continue;
        }
        lead = j;
        break;
    }
    PEST_IGRAD = lead;
    // This return comes before the reset below, so ALPHA[0] still holds the last perturbed set
    // when PESTGRADIENT is entered.
    if (lead > npar) return false;
    // Takes back the previous perturbation, so that each run differs from the accepted factors in
    // one group alone.
    for (PARAMREC& p : PARAM) p.ALPHA[0] = p.ALPHA[1];
    const int g = std::abs(P(lead).IGROUP);
    // Starting at the leader is enough: pin_groups keeps the first active member positive, so its
    // followers stand later in the list. The whole group is perturbed together.
    for (int i = lead; i <= npar; ++i) {
        PARAMREC& p = P(i);
        if (p.IACT == 0 || std::abs(p.IGROUP) != g) continue;
        // Adding to a logarithm multiplies the factor: DELTA = ln(1.1) = 0.0953 raises it by 10%.
        // An untransformed ALPHA[1] of 2 with DELTA 1.1 becomes 2.2. The function perturbation has
        // to give the same change.
        if (p.LTRANS == 1 || p.LTRANS == 2) {
            p.ALPHA[0] = p.ALPHA[1] + p.DELTA;
        } else {
            p.ALPHA[0] = p.ALPHA[1] * p.DELTA;
        }
        const std::string f = trim(VESK_UTL::VESK_UTL_DTOS(factor_of(p.ALPHA[0], p.LTRANS), "*", 0));
        say("Adjusting Parameter " + p.PTYPE + ";ils=" + itos(p.ILS) + ";izone=" + itos(p.IZONE) + ";igroup=" +
            itos(p.IGROUP) + ";factor=" + f);
        logw(IUPESTOUT, "Adjusting Parameter " + p.PTYPE + "[" + p.ACRONYM + "];ils=" + itos(p.ILS) + ";izone=" +
                            itos(p.IZONE) + ";igroup=" + itos(p.IGROUP) + ";factor=" + f);
    }
    return true;
}

namespace {

// One step of the cycle after a simulation; true when the estimation ends.
bool cyc_step(bool LSS, const std::string& ROOT) {
    // The flags tell which run has just finished: LSENS for a sensitivity run, LGRAD for the base
    // and perturbed runs, LLNSRCH for a trial of the upgraded parameters. Each call evaluates that
    // run, then sets ALPHA[0] and the flags for the next one. LSENS is tested first because
    // PEST1INIT sets LGRAD along with it.
    if (!PARAM_ALLOCATED) vesk::stop(1, "The parameter estimation has no parameters");
    PEST1CLOSELOGFILES();
    PEST1APPENDLOGFILE(ROOT);
    // This stands before PEST_ITER goes from 0 to 1, so the base run writes log_pest_residual_0
    // and the line search of cycle 1 log_pest_residual_1. The file is opened for replacement, so
    // the last trial of a cycle is the one that stays.
    if (PEST_IGRAD == 0) PESTOPENFILE(IUPESTRESIDUAL, "log_pest_residual_" + itos(PEST_ITER), "txt", 0, ROOT);
    const bool first = PEST_ITER == 0;
    if (PEST_ITER == 0) PEST_ITER = 1;
    PEST_GETJ(LSS, ROOT);
    if (first) {
        // A parameter that no package applied would be estimated from runs
        // that do not differ.
        for (int i = 1; i <= NPARAM(); ++i) {
            const PARAMREC& p = P(i);
            if (p.IACT == 1 && p.NAPPLIED == 0) {
                fail("Parameter " + itos(i) + " (" + p.PTYPE + ", ils=" + itos(p.ILS) + ", zone=" + itos(p.IZONE) +
                     ") is applied by no package of this model: its runs would change nothing");
            }
        }
    }
    if (PEST_JONLY == 1) return true;
    if (LSENS) {
        if (!PESTNEXTGRAD()) PESTGRADIENT(ROOT);
    } else if (LGRAD) {
        if (!PESTNEXTGRAD()) {
            PESTGRADIENT(ROOT);
            double vlen = 0.0;
            PEST_ECHOPARAMETERS(vlen);
            LLNSRCH = true;
            PEST_ILNSRCH = 1;
            LGRAD = false;
            // The next simulation runs the upgraded parameters and belongs in row 0, where
            // PEST_GETJ sets up columns and weights anew.
            PEST_IGRAD = 0;
        }
    } else if (LLNSRCH && TJ > PEST_TJ_PREV) {
        if (PEST_ILNSRCH >= 20) {
            // The step does not improve however short: the estimation ends
            // with the factors of the last accepted run.
            for (PARAMREC& p : PARAM) p.ALPHA[0] = p.ALPHA[1];
            say_log("");
            say_log("Line search stopped after 20 halvings without a decrease of the objective function; the "
                    "estimation ends at the factors of the last accepted run");
            return true;
        }
        if (!PESTUPGRADEVECTOR(0.5, false)) fail("ERROR PESTUPGRADEVECTOR IN LINESEARCH");
        PEST_ILNSRCH += 1;
    } else if (LLNSRCH) {
        double L = 0.0;
        PEST_ECHOPARAMETERS(L);
        for (const PARAMREC& p : PARAM) {
            (void)p;
        }
        // Gives every member of a group the value of its leader before ALPHA[0] is taken over as
        // the accepted set, so that the group starts the next cycle from one factor.
        for (int i = 1; i <= NPARAM(); ++i) {
            const PARAMREC& p = P(i);
            if (p.IACT == 0 || p.IGROUP <= 0) continue;
            for (PARAMREC& q : PARAM) {
                if (std::abs(q.IGROUP) == p.IGROUP) q.ALPHA[0] = p.ALPHA[0];
            }
        }
        // Total change of the step in percent, each group counted once through its leader. Factors
        // going from 1.0 to 1.2 and from 2.0 to 1.9 give 20 + 5 = 25.
        double A = 0.0;
        for (const PARAMREC& p : PARAM) {
            if (p.IACT == 0 || p.IGROUP < 0) continue;
            A += std::fabs(100.0 * factor_of(p.ALPHA[0], p.LTRANS) / factor_of(p.ALPHA[1], p.LTRANS) - 100.0);
        }
        const float nm = static_cast<float>(NOBS);
        // An objective of 0 (every residual within its acceptable difference)
        // or no measurement leaves a ratio without a value: the log shows 0
        // there, never an infinity or NaN.
        const double mean = nm > 0.0f ? TJ / static_cast<double>(nm) : 0.0;
        // The root is taken of the total and then divided by the number of measurements: TJ = 100
        // with 4 measurements gives a mean of 25 and here 10 / 4 = 2.5.
        const float mean_root = nm > 0.0f ? static_cast<float>(std::sqrt(static_cast<float>(TJ)) / nm) : 0.0f;
        // An objective beyond the single-precision range (a measurement far
        // off the heads) has its mean root computed in double instead of
        // printing an infinity.
        const fio::FValue root = std::isfinite(mean_root) ? fio::FValue(mean_root) : fio::FValue(std::sqrt(TJ) / nm);
        // Previous objective over the present one: 200 followed by 100 gives 2. An accepted step
        // with a TJ above 0 has at least 1 here, because a larger TJ went to the halving branch.
        const double efficiency = TJ > 0.0 ? PEST_TJ_PREV / TJ : 0.0;
        logf(IUPESTEFFICIENCY, "(6E15.7)", {TJ, std::sqrt(TJ), mean, root, A, efficiency});
        logf(IUPESTRUNFILE, "(/A,I10/)", {"Copy in the runfile, iteration ", PEST_ITER});
        // The items follow the order of the twelve-item parameter line in pin_parameters, with the
        // present factor in the place of the initial value. Values kept as logarithms are turned
        // back and the group number is made positive again, so that the line can be read as input.
        for (const PARAMREC& p : PARAM) {
            logf(IUPESTRUNFILE, "(I2,1X,A,1X,2(I4,1X),5(G15.7,1X),I4,1X,I2,1X,A)",
                 {std::abs(p.IACT), p.PTYPE, p.ILS, p.IZONE, factor_of(p.ALPHA[0], p.LTRANS), factor_of(p.DELTA, p.LTRANS),
                  factor_of(p.MIN, p.LTRANS), factor_of(p.MAX, p.LTRANS), p.FADJ, std::abs(p.IGROUP), p.LTRANS,
                  rtrim(p.ACRONYM)});
        }
        // L is the length of the latest step from PEST_ECHOPARAMETERS. A length is never negative,
        // so a PEST_PADJ of 0 switches this rule off. The stop rules come after the logs above, so
        // the accepted step is on record whichever rule ends the run.
        if (PEST_PADJ > L) {
            say_log("Process stopped, less than " + dtos(PEST_PADJ, "F", 3) + " of vector length");
            return true;
        }
        if (PEST_ITER >= PEST_NITER) {
            say_log("");
            say_log("Pest iteration terminated: PEST_ITER (=" + itos(PEST_ITER) + ") = PEST_NITER (=" + itos(PEST_NITER) + ")");
            return true;
        }
        if (TJ <= 0.0) {
            say_log("");
            say_log("Objective Function <= 0.0 (" + cyc_g(TJ) + ")");
            return true;
        }
        if (A <= PEST_JSTOP) {
            say_log("");
            say_log("Pest iteration terminated decrease objective function (" + cyc_g(100.0 * A) + "%) > PEST_JSTOP (" +
                    cyc_g(100.0 * PEST_JSTOP) + "%)");
            return true;
        }
        // The accepted run becomes the reference for the new cycle: its objective, and its factors
        // as ALPHA[1], from which PESTNEXTGRAD perturbs.
        PEST_TJ_PREV = TJ;
        for (PARAMREC& p : PARAM) p.ALPHA[1] = p.ALPHA[0];
        PEST_ITER += 1;
        say_log("");
        say_log("");
        say_log(" *** Next Outer Iteration ***");
        LLNSRCH = false;
        LGRAD = true;
        // PESTNEXTGRAD adds one first, so 0 makes it start at parameter 1. No new base run is
        // needed: the accepted run has already filled row 0 of RES.
        PEST_IGRAD = 0;
        PEST_ILNSRCH = 0;
        PESTNEXTGRAD();
    }
    return false;
}

}  // namespace

// Called once after each simulation. False asks for another run with the factors now in ALPHA[0];
// true ends the estimation.
bool PESTNEXT(bool LSS, const std::string& ROOT) {
    const bool done = cyc_step(LSS, ROOT);
    // The logs are closed also when the estimation ends: a submodel that
    // runs next, or the model after it in the same process, takes units
    // afresh and would find them held by this estimation's logs.
    PEST1CLOSELOGFILES();
    return done;
}

}  // namespace ZOR_PEST
