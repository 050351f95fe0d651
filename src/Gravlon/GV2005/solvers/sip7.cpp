// Strongly implicit procedure: input, per-grid records, iteration
// parameters, one factor-and-solve iteration and its report.
#include "sip7.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "solver7_internal.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace {

// Solves the seven-point flow equations with an approximate factorisation, one iteration per call.
// SIP7AR reads the options and sizes a grid's arrays; SIP7AP then factors the matrix in one sweep
// over the cells, leaving factor coefficients and reduced residuals, and a second sweep in exactly
// the reverse order turns those residuals into head changes and adds them to the heads. Both
// sweeps take their order from one SipSweep, which must not change between them. The largest
// change decides closure and is kept by iteration for the closing report.
grid_store::GridStore<SIPMODULE::SIPMODULE_DATA> sip_records{SIPMODULE::g};

// Release text of this solver in the listing banner.
constexpr const char* kSipVersion = "VERSION 7, 10/01/2025";

using solver7::read_values;

// The parameters, five per line.
void print_parameters(int IOUT, const vesk::Array<float, 1>& WPAR, int NWPAR) {
    std::vector<fio::FValue> v;
    // Counted in 64 bits: a count near the end of the int range would carry
    // the line's first parameter past it.
    for (long long first = 1; first <= NWPAR; first += 5) {
        v.clear();
        // The last line stops at NWPAR: with 7 parameters, first takes 1 and 6, and the second
        // line holds parameters 6 and 7.
        for (long long p = first; p <= std::min<long long>(NWPAR, first + 4); ++p) {
            v.emplace_back(WPAR(static_cast<int>(p)));
        }
        listing_out::lines(IOUT, "(1X,5G13.6)", v);
    }
}

// The order of one sweep over the grid: odd iterations sweep rows and
// layers forward, even ones backward.
struct SipSweep {
    int nc, nr, nl;
    std::ptrdiff_t npl;
    bool forward;
    std::ptrdiff_t ls;     // step to the next layer of the sweep
    std::ptrdiff_t rstep;  // step to the next row of the sweep
    // First layer, last layer and increment. Loops end at k1 + kd so that k1 itself is visited in
    // either direction: over 3 layers a forward sweep stops at 4, a backward one at 0.
    int k0, k1, kd;
    // The same for rows. Columns have no such fields because the factor sweep takes them upward in
    // both directions.
    int i0, i1, id;

    // Members are initialised in declaration order, so nc, nl, nr and npl must stay declared
    // before the fields computed from them. For 4 columns and 3 rows npl is 12, and a backward
    // sweep gets ls -12 and rstep -4. NUMCOL is widened first so that the product is not formed in
    // int.
    SipSweep(int NUMCOL, int NUMROW, int NLAY, bool fwd)
        : nc(NUMCOL),
          nr(NUMROW),
          nl(NLAY),
          npl(static_cast<std::ptrdiff_t>(NUMCOL) * NUMROW),
          forward(fwd),
          ls(fwd ? npl : -npl),
          rstep(fwd ? nc : -nc),
          k0(fwd ? 1 : nl),
          k1(fwd ? nl : 1),
          kd(fwd ? 1 : -1),
          i0(fwd ? 1 : nr),
          i1(fwd ? nr : 1),
          id(fwd ? 1 : -1) {}
};

// The factor sweep: the coefficients of the approximate factorisation and
// the reduced residual of every active cell. False (with the cell in the
// listing) on a zero pivot.
bool sip_factor_sweep(const SipSweep& sw, const float* cr, const float* cc, const float* cv, const float* hc,
                      const float* rs, const int* ib, const double* h, float* ee, float* ff, float* gg, float* rr,
                      double w, double acc, int IOUT) {
    const int nc = sw.nc, nr = sw.nr, nl = sw.nl;
    const std::ptrdiff_t npl = sw.npl;
    const bool forward = sw.forward;
    const std::ptrdiff_t ls = sw.ls;
    const std::ptrdiff_t rstep = sw.rstep;
    const int k0 = sw.k0, k1 = sw.k1, kd = sw.kd;
    const int i0 = sw.i0, i1 = sw.i1, id = sw.id;
    for (int k = k0; k != k1 + kd; k += kd) {
        // Previous and next are meant in sweep order: in a backward sweep the previous layer is k
        // + 1, which exists while k < nl.
        const bool has_pl = forward ? k > 1 : k < nl;
        const bool has_nl = forward ? k < nl : k > 1;
        for (int i = i0; i != i1 + id; i += id) {
            const bool has_pr = forward ? i > 1 : i < nr;
            const bool has_nr = forward ? i < nr : i > 1;
            for (int j = 1; j <= nc; ++j) {
                // 0-based position with the column running fastest. With 4 columns and 3 rows,
                // layer 2, row 2, column 3 gives 12 + 4 + 2 = 18.
                const std::ptrdiff_t N = (k - 1) * npl + static_cast<std::ptrdiff_t>(i - 1) * nc + (j - 1);
                // Such a cell gets no equation, but its head still enters the residuals of its
                // active neighbours through their conductances.
                if (ib[N] <= 0) continue;
                // The face conductance between N and a cell one step of the
                // sweep before it is stored with the lower-numbered cell.
                const std::ptrdiff_t PL = N - ls, NL = N + ls, PR = N - rstep, NR = N + rstep;
                // For N = 18 and 12 cells per layer, the previous layer's conductance is cv[6] in
                // a forward sweep and cv[18] in a backward one, where PL is 30. The has_ tests
                // must come before the reads, since at the edge of the grid the neighbour position
                // is no neighbour or lies outside the array.
                const double Z = has_pl ? cv[std::min(N, PL)] : 0.0;
                const double S = has_nl ? cv[std::min(N, NL)] : 0.0;
                const double B = has_pr ? cc[std::min(N, PR)] : 0.0;
                const double H = has_nr ? cc[std::min(N, NR)] : 0.0;
                // Without the tests on j, the first and last cells of a row would be coupled to
                // cells of the adjacent rows, which are next to them in storage.
                const double Dc = j > 1 ? cr[N - 1] : 0.0;
                const double F = j < nc ? cr[N] : 0.0;
                // The diagonal without HCOEF, which is added separately where the pivot and the
                // residual need it.
                const double E = -Z - B - Dc - F - H - S;

                // Factors and reduced residual of the previous layer's cell, finished earlier in
                // this sweep. The zeros make its terms vanish at the first layer; the row and
                // column groups below work the same way.
                double el = 0, fl = 0, gl = 0, rl = 0;
                if (has_pl) {
                    el = ee[PL];
                    fl = ff[PL];
                    gl = gg[PL];
                    rl = rr[PL];
                }
                double er = 0, fr = 0, gr = 0, rrow = 0;
                if (has_pr) {
                    er = ee[PR];
                    fr = ff[PR];
                    gr = gg[PR];
                    rrow = rr[PR];
                }
                double ec = 0, fc = 0, gc = 0, rc = 0;
                if (j > 1) {
                    ec = ee[N - 1];
                    fc = ff[N - 1];
                    gc = gg[N - 1];
                    rc = rr[N - 1];
                }
                // Entries of the lower factor. With w = 0 they are the plain conductances; a
                // larger w shifts more of the fill-in terms into them. For Z = 7, w = 0.5, el =
                // -0.4 and fl = -0.2 the divisor is 0.7 and alpha is 10.
                const double alpha = Z / (1.0 + w * (el + fl));
                const double beta = B / (1.0 + w * (er + gr));
                const double gamma = Dc / (1.0 + w * (fc + gc));
                // The pivot: the full diagonal, plus the damped fill-in of the three previous
                // cells, minus the usual elimination products of the lower entries with those
                // cells' coefficients toward this one.
                const double C = E + static_cast<double>(hc[N]) +
                                 w * (alpha * (el + fl) + beta * (er + gr) + gamma * (fc + gc)) - alpha * gl -
                                 beta * fr - gamma * ec;
                // The next steps divide by C. Returning here leaves the heads as they were,
                // because they change only in the back substitution.
                if (C == 0.0) {
                    listing_out::line(IOUT, " ");
                    listing_out::lines(IOUT, "(1X,'DIVIDE BY 0 IN SIP AT LAYER',I3,',  ROW',I4,',  COLUMN',I4)",
                                       {k, i, j});
                    listing_out::line(IOUT, " THIS CAN OCCUR WHEN A CELL IS CONNECTED TO THE REST OF");
                    listing_out::line(IOUT, " THE MODEL THROUGH A SINGLE CONDUCTANCE BRANCH.  CHECK");
                    listing_out::line(IOUT, " FOR THIS SITUATION AT THE INDICATED CELL.");
                    return false;
                }
                // The upper factor is stored already divided by the pivot, so its diagonal is 1
                // and the back substitution needs no division. The subtracted terms are the damped
                // fill-in.
                ee[N] = static_cast<float>((F - w * (alpha * el + beta * er)) / C);
                ff[N] = static_cast<float>((H - w * (alpha * fl + gamma * fc)) / C);
                gg[N] = static_cast<float>((S - w * (gamma * gc + beta * gr)) / C);

                const double hn = h[N];
                // Residual at the current heads: RSIDE minus the matrix row times h. With one
                // fixed-head neighbour at head 10, conductance 2, own head 9, RSIDE and HCOEF 0, E
                // is -2 and res is -20 + 18 = -2. The pivot is then -2 as well, so with acc = 1
                // the change is 1 and the head becomes 10.
                double res = rs[N];
                if (has_pl) res -= Z * h[PL];
                if (has_pr) res -= B * h[PR];
                if (j > 1) res -= Dc * h[N - 1];
                res -= E * hn;
                res -= static_cast<double>(hc[N]) * hn;
                if (j < nc) res -= F * h[N + 1];
                if (has_nr) res -= H * h[NR];
                if (has_nl) res -= S * h[NL];
                // Forward substitution. The acceleration factor multiplies the new residual alone,
                // as the reduced residuals of the previous cells already carry it.
                rr[N] = static_cast<float>((acc * res - alpha * rl - beta * rrow - gamma * rc) / C);
            }
        }
    }
    return true;
}

// Back substitution in the reverse of the sweep order; the heads take the
// changes.
solver7::HeadChange sip_back_substitute(const SipSweep& sw, const int* ib, const float* ee, const float* ff,
                                        const float* gg, float* rr, double* h) {
    const int nc = sw.nc, nr = sw.nr, nl = sw.nl;
    const std::ptrdiff_t npl = sw.npl;
    const bool forward = sw.forward;
    const std::ptrdiff_t ls = sw.ls;
    const std::ptrdiff_t rstep = sw.rstep;
    const int k0 = sw.k0, k1 = sw.k1, kd = sw.kd;
    const int i0 = sw.i0, i1 = sw.i1, id = sw.id;
    solver7::HeadChange change;
    // Runs from the last layer of the sweep back to its first. For a backward sweep over 3 layers
    // k1 is 1, k0 is 3 and kd is -1, so k takes 1, 2, 3 and stops at 4.
    for (int k = k1; k != k0 - kd; k -= kd) {
        const bool has_nl = forward ? k < nl : k > 1;
        for (int i = i1; i != i0 - id; i -= id) {
            const bool has_nr = forward ? i < nr : i > 1;
            for (int j = nc; j >= 1; --j) {
                const std::ptrdiff_t N = (k - 1) * npl + static_cast<std::ptrdiff_t>(i - 1) * nc + (j - 1);
                if (ib[N] <= 0) continue;
                // At this point rr[N] is still the reduced residual, while the three neighbours
                // read next already hold their final head changes. Any other visiting order would
                // mix the two meanings of the array.
                float r = rr[N];
                if (j < nc) r -= ee[N] * rr[N + 1];
                if (has_nr) r -= ff[N] * rr[N + rstep];
                if (has_nl) r -= gg[N] * rr[N + ls];
                rr[N] = r;
                // The change is single precision but is added to a double-precision head, so small
                // changes are not lost against a large head.
                h[N] += r;
                change.note(r, k, i, j);
            }
        }
    }
    return change;
}

}  // namespace

namespace sip7 {

void parameters(float SEED, vesk::Array<float, 1>& WPAR, int NWPAR) {
    if (NWPAR == 1) {
        // The exponent (i-1)/(NWPAR-1) is 0/0 here: one parameter is the one
        // the seed gives, the last of a longer table.
        WPAR(1) = 1.0f - SEED;
        return;
    }
    // A 64-bit counter can step past NWPAR even when that is the largest int.
    for (long long i = 1; i <= NWPAR; ++i) {
        // The exponent runs evenly from 0 to 1, so the powers of the seed are spaced
        // geometrically. Seed 0.01 with 5 parameters gives about 0, 0.684, 0.9, 0.968 and 0.99.
        const float p = static_cast<float>(i - 1) / static_cast<float>(NWPAR - 1);
        WPAR(static_cast<int>(i)) = 1.0f - std::pow(SEED, p);
    }
}

}  // namespace sip7

// GLOBAL::g must already point to the grid being set up, since the listing unit and the array
// sizes come from it. The first input line has to be read and checked before the arrays can be
// sized.
void SIP7AR(int IN, int& MXITER, int IGRID) {
    SIPMODULE::SIPMODULE_DATA& D = sip_records.fresh(IGRID);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;

    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " SIP -- STRONGLY-IMPLICIT PROCEDURE SOLUTION PACKAGE");
    listing_out::lines(IOUT, std::string("(20X,'") + kSipVersion + "',' INPUT READ FROM UNIT ',I4)", {IN});

    std::string LINE(200, ' ');
    URDCOM(IN, IOUT, LINE);
    // LLOC carries the scan position from one URWORD call to the next, so the calls must follow
    // the order of the words on the line. Code 2 asks for an integer, and R is just a placeholder
    // for the real result.
    int LLOC = 1, ISTART = 0, ISTOP = 0;
    float R = 0.0f;
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, MXITER, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, D.NWPAR, R, IOUT, IN);
    listing_out::lines(IOUT, "(1X,'MAXIMUM OF',I4,' ITERATIONS ALLOWED FOR CLOSURE',/,1X,I2,' ITERATION PARAMETERS')",
                       {MXITER, D.NWPAR});

    // Every time step makes at least one iteration, which the record must
    // hold, and the parameter of an iteration is taken modulo NWPAR.
    if (MXITER < 1 || D.NWPAR < 1) {
        const std::string msg = " MXITER AND NWPAR MUST BE AT LEAST 1 -- STOP EXECUTION (SIP7AR)";
        const std::string where = package_file::where_reading(IN);
        listing_out::line(IOUT, " ");
        listing_out::line(IOUT, msg);
        listing_out::line(IOUT, where);
        vesk::stop(1, msg + "\n" + where);
    }

    D.SPCE.allocate(G.NUMCOL, G.NUMROW, G.NLAY);
    D.SPCF.allocate(G.NUMCOL, G.NUMROW, G.NLAY);
    D.SPCG.allocate(G.NUMCOL, G.NUMROW, G.NLAY);
    D.SPRES.allocate(G.NUMCOL, G.NUMROW, G.NLAY);
    D.WPAR.allocate(D.NWPAR);
    // One entry per iteration up to MXITER; HeadChange::record puts later iterations into the last
    // one.
    D.LOCSP.allocate(3, MXITER);
    D.CHGSP.allocate(MXITER);

    // The seed is not kept in the record: it is used below or, when the parameters come from the
    // model, not at all.
    float WSEED = 0.0f;
    read_values(IN, {&D.ACCSP, &D.HCLSSP, &D.IPARCAL, &WSEED, &D.IPRTSP});
    solver7::require_closure(D.HCLSSP, "THE HEAD CHANGE CRITERION (HCLOSE)", IN, IOUT);
    // An input of 0 stands for the default of 1, which leaves the residual unscaled.
    if (D.ACCSP == 0.0f) D.ACCSP = 1.0f;
    // The interval later serves as a divisor in SIP7AP, so it must be positive here.
    if (D.IPRTSP <= 0) D.IPRTSP = 999;

    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, std::string(10, ' ') + "SOLUTION BY THE STRONGLY IMPLICIT PROCEDURE");
    listing_out::line(IOUT, std::string(10, ' ') + std::string(43, '-'));
    listing_out::lines(IOUT, "(1X,'MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =',I9)", {MXITER});
    listing_out::lines(IOUT, "(1X,16X,'ACCELERATION PARAMETER =',G15.5)", {D.ACCSP});
    listing_out::lines(IOUT, "(1X,5X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", {D.HCLSSP});
    listing_out::lines(IOUT, "(1X,5X,'SIP HEAD CHANGE PRINTOUT INTERVAL =',I9)", {D.IPRTSP});

    // The conductances are not at hand yet, so WPAR stays unfilled until the first SIP7AP call,
    // which runs SSIP7I while IPARCAL is not 0.
    if (D.IPARCAL != 0) {
        listing_out::line(IOUT, " ");
        listing_out::line(IOUT, "     CALCULATE ITERATION PARAMETERS FROM MODEL CALCULATED WSEED");
    } else {
        sip7::parameters(WSEED, D.WPAR, D.NWPAR);
        listing_out::line(IOUT, " ");
        listing_out::lines(IOUT, "(1X,I5,' ITERATION PARAMETERS CALCULATED FROM',' SPECIFIED WSEED =',F11.8,' :')",
                           {D.NWPAR, WSEED});
        listing_out::line(IOUT, " ");
        print_parameters(IOUT, D.WPAR, D.NWPAR);
    }

    SIP7PSV(IGRID);
}

void SIP7PSV(int IGRID) { sip_records.save(IGRID); }

void SIP7PNT(int IGRID) { sip_records.point(IGRID); }

void SIP7DA(int IGRID) { sip_records.release(IGRID); }

void SSIP7I(const vesk::Array<float, 3>& CONDR, const vesk::Array<float, 3>& CONDC,
            const vesk::Array<float, 3>& CONDV, const vesk::Array<int, 3>& IBOUND, int NUMCOL, int NUMROW, int NLAY,
            vesk::Array<float, 1>& WPAR, int NWPAR, int IOUT) {
    constexpr float kPiSq = 9.869604f;
    // Each factor falls with the square of the cell count in its direction: 10 columns give 9.8696
    // / 200, about 0.0493.
    const float cfx = kPiSq / (2.0f * static_cast<float>(NUMCOL) * static_cast<float>(NUMCOL));
    const float cfy = kPiSq / (2.0f * static_cast<float>(NUMROW) * static_cast<float>(NUMROW));
    const float cfz = kPiSq / (2.0f * static_cast<float>(NLAY) * static_cast<float>(NLAY));
    // The smaller and larger of a pair; a smaller of 0 is the larger.
    auto pair = [](float a, float b, float& lo, float& hi) {
        lo = std::min(a, b);
        hi = std::max(a, b);
        // The pair 0 and 4 becomes 4 and 4, so a cell at an edge still gets a seed in that
        // direction. Two zeros stay 0, which marks the direction as unconnected.
        if (lo == 0.0f) lo = hi;
    };
    // Summed in double: over many cells a single-precision sum drifts so far
    // that the average can come out below the smallest seed.
    double sum = 0.0;
    float wmin = 1.0f;
    int count = 0;
    for (int k = 1; k <= NLAY; ++k) {
        for (int i = 1; i <= NUMROW; ++i) {
            for (int j = 1; j <= NUMCOL; ++j) {
                if (IBOUND(j, i, k) <= 0) continue;
                float xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
                pair(j > 1 ? CONDR(j - 1, i, k) : 0.0f, j < NUMCOL ? CONDR(j, i, k) : 0.0f, xmin, xmax);
                pair(i > 1 ? CONDC(j, i - 1, k) : 0.0f, i < NUMROW ? CONDC(j, i, k) : 0.0f, ymin, ymax);
                pair(k > 1 ? CONDV(j, i, k - 1) : 0.0f, k < NLAY ? CONDV(j, i, k) : 0.0f, zmin, zmax);
                // Strong conductances across a direction lower its seed: cfx 0.0493, xmin 2, ymax
                // 6 and zmax 0 give 0.0493 / 4, about 0.0123. An unconnected direction gets 1,
                // which avoids the division by 0.
                const float x = xmin == 0.0f ? 1.0f : cfx / ((ymax + zmax) / xmin + 1.0f);
                const float y = ymin == 0.0f ? 1.0f : cfy / ((zmax + xmax) / ymin + 1.0f);
                const float z = zmin == 0.0f ? 1.0f : cfz / ((xmax + ymax) / zmin + 1.0f);
                const float seed = std::min({x, y, z});
                wmin = std::min(wmin, seed);
                sum += seed;
                ++count;
            }
        }
    }
    // Without any active cell there is nothing to average; the minimum's
    // start value stands in.
    const float average = count > 0 ? static_cast<float>(sum / count) : 1.0f;
    listing_out::line(IOUT, " ");
    listing_out::lines(IOUT, "(1X,'AVERAGE SEED =',F11.8)", {average});
    listing_out::lines(IOUT, "(1X,'MINIMUM SEED =',F11.8)", {wmin});
    // The average makes the table; the minimum is for the listing alone.
    sip7::parameters(average, WPAR, NWPAR);
    listing_out::line(IOUT, " ");
    listing_out::lines(IOUT, "(1X,I5,' ITERATION PARAMETERS CALCULATED FROM',' AVERAGE SEED:')", {NWPAR});
    listing_out::line(IOUT, " ");
    print_parameters(IOUT, WPAR, NWPAR);
}

void SSIP7P(const vesk::Array<float, 1>& CHGSP, const vesk::Array<int, 2>& LOCSP, int N, int IOUT) {
    // Iterations past the last slot share it, so the table ends there.
    const int n = std::min(N, static_cast<int>(CHGSP.size()));
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " MAXIMUM HEAD CHANGE FOR EACH ITERATION:");
    listing_out::line(IOUT, " ");
    std::string heads = " ";
    std::string cells = " ";
    for (int r = 0; r < 5; ++r) {
        heads += "   HEAD CHANGE";
        cells += " LAYER,ROW,COL";
    }
    listing_out::line(IOUT, heads);
    listing_out::line(IOUT, cells);
    listing_out::line(IOUT, " " + std::string(70, '-'));
    std::vector<fio::FValue> changes;
    std::vector<fio::FValue> where;
    for (int first = 1; first <= n; first += 5) {
        changes.clear();
        where.clear();
        for (int e = first; e <= std::min(n, first + 4); ++e) {
            changes.emplace_back(CHGSP(e));
            where.emplace_back(LOCSP(1, e));
            where.emplace_back(LOCSP(2, e));
            where.emplace_back(LOCSP(3, e));
        }
        listing_out::lines(IOUT, "(1X,5G14.4)", changes);
        // The colon ends the output once the cells run out, so a short last line shows no empty
        // brackets.
        listing_out::lines(IOUT, "(1X,5(:,' (',I3,',',I3,',',I3,')'))", where);
    }
    listing_out::line(IOUT, " ");
}

void SIP7AP(vesk::Array<double, 3>& HNEW, const vesk::Array<int, 3>& IBOUND, const vesk::Array<float, 3>& CONDR,
            const vesk::Array<float, 3>& CONDC, const vesk::Array<float, 3>& CONDV,
            const vesk::Array<float, 3>& HCOEF, const vesk::Array<float, 3>& RSIDE, vesk::Array<float, 3>& SPCE,
            vesk::Array<float, 3>& SPCF, vesk::Array<float, 3>& SPCG, vesk::Array<float, 3>& SPRES,
            vesk::Array<float, 1>& WPAR, vesk::Array<float, 1>& CHGSP, vesk::Array<int, 2>& LOCSP, int NWPAR,
            int ITERNC, float HCLSSP, float ACCSP, int& ISOLCNV, int KSTEPC, int IPERDAT, int& IPARCAL, int IPRTSP,
            int MXITER, int NTSTEP, int NUMCOL, int NUMROW, int NLAY, int NCELLS, int IOUT, int MUTSP, int& IERR) {
    // IPARCAL is the caller's variable: clearing it makes later calls reuse this table instead of
    // deriving it again.
    if (IPARCAL != 0) {
        SSIP7I(CONDR, CONDC, CONDV, IBOUND, NUMCOL, NUMROW, NLAY, WPAR, NWPAR, IOUT);
        IPARCAL = 0;
    }
    const std::size_t ncells = static_cast<std::size_t>(NCELLS);
    float* ee = SPCE.data();
    float* ff = SPCF.data();
    float* gg = SPCG.data();
    float* rr = SPRES.data();
    // Both sweeps skip inactive cells but read their entries from neighbouring cells, so values
    // left from another iteration would enter the factors. Clearing makes those terms 0. NCELLS
    // must cover the whole grid for this.
    std::fill(ee, ee + ncells, 0.0f);
    std::fill(ff, ff + ncells, 0.0f);
    std::fill(gg, gg + ncells, 0.0f);
    std::fill(rr, rr + ncells, 0.0f);

    // Odd iterations sweep rows and layers forward, even ones backward.
    const int n = std::max(ITERNC, 1);
    // With NWPAR 5, iteration 5 takes WPAR(5) and iteration 6 WPAR(1) again. An odd count also
    // changes the direction a parameter is used in from one cycle to the next: WPAR(1) serves
    // iteration 1 forward and iteration 6 backward.
    const double w = WPAR((n - 1) % NWPAR + 1);
    const SipSweep sw(NUMCOL, NUMROW, NLAY, ITERNC % 2 == 1);

    if (!sip_factor_sweep(sw, CONDR.data(), CONDC.data(), CONDV.data(), HCOEF.data(), RSIDE.data(), IBOUND.data(),
                          HNEW.data(), ee, ff, gg, rr, w, ACCSP, IOUT)) {
        IERR = 1;
        return;
    }

    solver7::HeadChange change = sip_back_substitute(sw, IBOUND.data(), ee, ff, gg, rr, HNEW.data());

    // The names bind by position, so they depend on the order of the fields in HeadChange.
    const auto [big, lk, li, lj, bad_k, bad_i, bad_j] = change;

    // A diverging iteration ends in changes that are no numbers, which no
    // closure test can see: stop instead of reporting a solution.
    if (bad_k != 0) {
        listing_out::line(IOUT, " ");
        listing_out::lines(IOUT,
                           "(1X,'HEAD CHANGE IS NOT A NUMBER IN SIP AT LAYER',I3,',  ROW',I4,',  COLUMN',I4,"
                           "' -- THE ITERATION DIVERGES')",
                           {bad_k, bad_i, bad_j});
        // The heads have taken this iteration's changes already, and CHGSP and LOCSP get no entry
        // for it.
        ISOLCNV = 0;
        IERR = 1;
        return;
    }

    // Recorded before the early return below, so that the table printed at the end of the step
    // includes the iterations that did not close.
    change.record(CHGSP, LOCSP, n);
    // big keeps its sign for the table, so its magnitude is compared. Equality closes, and without
    // an active cell big stays 0 and closes too.
    const bool closed = std::fabs(big) <= HCLSSP;
    ISOLCNV = closed ? 1 : 0;
    // More iterations follow, so nothing is printed yet. An unclosed iteration at or past MXITER
    // goes on to the report.
    if (!closed && n < MXITER) return;

    auto iteration_line = [&] {
        if (KSTEPC == 1) listing_out::line(IOUT, " ");
        listing_out::lines(IOUT, "(1X,I5,' ITERATIONS FOR TIME STEP',I4,' IN STRESS PERIOD ',I4)",
                           {n, KSTEPC, IPERDAT});
    };
    // The caller passes the interval as an argument, so it is guarded again before the modulo
    // below.
    const int every = IPRTSP > 0 ? IPRTSP : 999;
    switch (MUTSP) {
        case 0:
            iteration_line();
            // An interval of 10 prints the table at steps 10, 20 and so on, besides the last step
            // of the stress period and a step that failed to close.
            if (!closed || KSTEPC == NTSTEP || KSTEPC % every == 0) SSIP7P(CHGSP, LOCSP, n, IOUT);
            break;
        case 1:
            iteration_line();
            break;
        case 3:
            if (!closed) SSIP7P(CHGSP, LOCSP, n, IOUT);
            break;
        default:
            break;
    }
}
