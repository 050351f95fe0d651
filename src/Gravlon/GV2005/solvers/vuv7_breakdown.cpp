// The report of a time step's solves, and the stop of a solve whose inner
// iterations went non-finite: what went non-finite, where the equations'
// largest right-hand side lies, and, where the partition makes it likely,
// what to change.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "listing_out.hpp"
#include "vesk_console.hpp"
#include "vesk_stop.hpp"
#include "vuv7.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_part_data.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;

const std::string kBreakdownRule76 = " " + std::string(76, '-');

// Overlaps of this many rings and more make the factors of neighbouring
// boxes disagree so much that conjugate gradients with MIC0 or MILU0 may
// break down where BiCGSTAB converges (the README gives the same bound).
constexpr int kWideOverlap = 20;

// The largest right-hand side of the equations (as assembled, unscaled)
// over this process's own equations, and the cell of the whole grid that
// holds it (0 for none); a value that is no number or infinite counts as
// the largest. On several processes the one with the largest wins, the
// first process on a tie; every process gets the same answer.
struct LargestRhs {
    double value = 0.0;
    int cell = 0;
};

LargestRhs largest_rhs(const PKSMODULE_DATA& D, int NCELLS) {
    const bool masked = D.NRPROC > 1;
    const bool scaled = D.ISCL == 1;
    auto size_of = [](double b) { return std::isfinite(b) ? std::fabs(b) : std::numeric_limits<double>::infinity(); };
    double best = 0.0;
    double key = -1.0;
    int at = 0;
    for (int e = 1; e <= D.NIAC; ++e) {
        const auto u = static_cast<std::size_t>(e);
        if (masked && D.IEQCELL[u] <= 0) continue;
        const double b = scaled ? D.BRHS[u] * D.DUNSCALE[u] : D.BRHS[u];
        if (size_of(b) > key) {
            key = size_of(b);
            best = b;
            at = e;
        }
    }
    if (!masked) {
        if (at == 0) return {};
        int c = D.IEQCELL[static_cast<std::size_t>(at)];
        if (c < -NCELLS) c += NCELLS;
        return {best, std::abs(c)};
    }
    // The convergence exchange finds the largest of a measure over the
    // processes with the cell it lies at, in the whole grid's numbering.
    double size = std::max(key, 0.0);
    int where = at;
    int proc = 0;
    double unused = 0.0;
    int unused_cell = 0, unused_proc = 0;
    double ssq1 = 0.0, ssq2 = 0.0;
    bool first = false;
    VUV7MPIGXCHCNVG(size, where, proc, unused, unused_cell, unused_proc, ssq1, ssq2, D.NIAC, D.IEQCELL.data() + 1,
                    NCELLS, first, nullptr);
    int rank = 0;
    VUV7MPIGETMYRANK(rank);
    double value = rank + 1 == proc ? best : 0.0;
    double none = 0.0;
    VUV7MPIGXCHIP(value, none, 1);
    return {value, proc > 0 ? where : 0};
}

// What the last inner iteration's measures show: no number, or infinity.
std::string nonfinite_kind(const PKSMODULE_DATA& D) {
    const auto last = static_cast<std::size_t>(std::min(D.NITERTS, D.MXHIST));
    if (last < 1) return "NaN";
    for (const float v : {D.L2HIST[last], D.RESHIST[last], D.HCHGHIST[last]}) {
        if (std::isnan(v)) return "NaN";
    }
    for (const float v : {D.L2HIST[last], D.RESHIST[last], D.HCHGHIST[last]}) {
        if (std::isinf(v)) return v > 0.0f ? "Infinity" : "-Infinity";
    }
    return "NaN";
}

// The line that says where the equations' largest right-hand side lies.
std::string largest_rhs_line(const GLOBAL::GLOBAL_DATA& G, const PKSMODULE_DATA& D, const LargestRhs& big,
                             const std::string& lead) {
    int k = 0, i = 0, j = 0;
    if (D.NRPROC > 1) {
        VUV7MPIGETGIRCL(big.cell, j, i, k);
    } else {
        const int npl = G.NUMCOL * G.NUMROW;
        k = (big.cell - 1) / npl + 1;
        const int m = big.cell - (k - 1) * npl;
        i = (m - 1) / G.NUMCOL + 1;
        j = m - (i - 1) * G.NUMCOL;
    }
    return listing_out::edit("(1X,A,'THE LARGEST RIGHT-HAND SIDE OF THE EQUATIONS IS',1PE13.5,"
                             "' AT (LAYER,ROW,COL):',I4,',',I5,',',I5)",
                             {lead, big.value, k, i, j});
}

}  // namespace

namespace vuv7 {

void step_summary(const GLOBAL::GLOBAL_DATA& G, const PKSMODULE_DATA& D, int KSTEPN, int IPERIOD, int ITERNO) {
    const int IOUT = G.IOUT;
    // A call that found its system solved already has no inner iteration to
    // show: its measures are 0.
    const auto last = static_cast<std::size_t>(std::min(D.NITERTS, D.MXHIST));
    auto hist = [&](const PKSMODULE::Vec<float>& h) { return last >= 1 ? h[last] : 0.0f; };
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, kBreakdownRule76);
    listing_out::lines(IOUT, "(9X,I6,' CALLS TO VUV ROUTINE FOR TIME STEP',I4,' IN STRESS PERIOD ',I4)",
                       {ITERNO, KSTEPN, IPERIOD});
    listing_out::lines(IOUT, "(9X,I6,' TOTAL ITERATIONS')", {D.NITERTS});
    listing_out::line(IOUT, kBreakdownRule76);
    listing_out::lines(IOUT, "(G15.6,' MAXIMUM HEAD CHANGE AT END OF TIMESTEP')", {hist(D.HCHGHIST)});
    listing_out::lines(IOUT, "(G15.6,' MAXIMUM RESIDUAL AT END OF TIMESTEP')", {hist(D.RESHIST)});
    listing_out::lines(IOUT, "(G15.6,' MAXIMUM L2-NORM AT END OF TIMESTEP')", {hist(D.L2HIST)});
    listing_out::lines(IOUT, "(G15.6,' MAXIMUM RELATIVE L2-NORM AT END OF TIMESTEP')", {hist(D.RL2HIST)});
    listing_out::line(IOUT, kBreakdownRule76);
    listing_out::lines(IOUT, "(G15.6,' SECONDS IN SOLVER AND PRECONDITIONER')", {D.TSOLVE});
    listing_out::lines(IOUT, "(G15.6,' SECONDS UPDATING THE PRECONDITIONER')", {D.TPCUPD});
    listing_out::lines(IOUT, "(G15.6,' SECONDS APPLYING THE PRECONDITIONER')", {D.TPCAPPL});
    listing_out::line(IOUT, kBreakdownRule76);
}

// The report of the time step so far shows where (its last entries hold
// NaN or Infinity); then the run stops, before any head of this outer
// iteration is kept, with a message that names the solver's failure, what
// went non-finite and where the equations' largest right-hand side lies
// (a rate far outside its range shows there). Every process comes here in
// the same inner iteration (the decision rests on sums over all of them),
// so the exchange that finds the largest right-hand side and the stop end
// MPI in order.
void nonfinite_stop(const GLOBAL::GLOBAL_DATA& G, PKSMODULE_DATA& D, const MethodEnd& end, int KSTEPN,
                    int IPERIOD, int ITERNO) {
    if (KSTEPN % D.IPRPKS == 0 || KSTEPN == G.NTSTEP(IPERIOD)) SPKS_PCNVG(D, G.NUMCOL, G.NUMROW, G.NCELLS);
    step_summary(G, D, KSTEPN, IPERIOD, ITERNO);
    const std::string solver = std::string("THE ") + method_name(D.ISOLVER) + " METHOD WITH THE " +
                               preconditioner_name(D.NPC) + " PRECONDITIONER";
    std::vector<std::string> msg;
    if (end.start_nonfinite) {
        msg.push_back(" VUV7AP: NON-FINITE VALUE IN THE EQUATIONS TO SOLVE, STOPPED IN " + solver);
    } else {
        msg.push_back(" VUV7AP: NON-FINITE VALUE IN " + solver);
    }
    msg.push_back(listing_out::edit("(1X,'INNER ITERATION',I5,' OF OUTER ITERATION',I5,', TIME STEP',I5,"
                                    "', STRESS PERIOD',I5,': NO HEAD OF THIS ITERATION IS KEPT')",
                                    {end.nonfinite_inner, ITERNO, KSTEPN, IPERIOD}));
    const LargestRhs big = largest_rhs(D, G.NCELLS);
    if (big.cell > 0) {
        const std::string lead = end.start_nonfinite ? "" : "THE ITERATION WENT " + nonfinite_kind(D) + "; ";
        msg.push_back(largest_rhs_line(G, D, big, lead));
    }
    // Conjugate gradients stand on a symmetric preconditioner, and the
    // factors of the processes' overlapping boxes do not add up to one; a
    // fully modified factor (RELAX 1), nearly singular where the rows of
    // the equations sum to zero, makes that the worse. With an overlap of
    // a ring or a few that is no likely cause.
    if (!end.start_nonfinite && D.ISOLVER == 1 && D.NRPROC > 1 && (D.NPC == 1 || D.NPC == 2) &&
        PKSMPI_ZOR::NOVLAPIMPSOL >= kWideOverlap) {
        msg.push_back(std::string(" WITH A WIDE OVERLAP ON SEVERAL PROCESSES, CONJUGATE GRADIENTS MAY NOT CONVERGE WITH "
                                  "MIC0 OR MILU0: USE BICGSTAB (ISOLVER 2)") +
                      (D.RELAX == 1.0f ? ", OR A RELAX BELOW 1 (0.97)" : ""));
    }
    listing_out::line(G.IOUT, "");
    for (const std::string& l : msg) {
        listing_out::line(G.IOUT, l);
        listing_out::master(l);
    }
    if (vesk::console_is_interactive()) vesk::wait_for_enter("Press Enter to stop...");
    vesk::stop_together(99);
}

}  // namespace vuv7
