// SCR package: input, time tables, strain laws, formulate, budget, trace
// and output.
#include "gwf2scr7.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "interbed_output.hpp"
#include "interbed_stress.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

using GWFSCRMODULE::GWFSCRMODULE_DATA;

namespace {

grid_store::GridStore<GWFSCRMODULE_DATA> scr_records{GWFSCRMODULE::g};

constexpr const char* kScrBudget = "INTERBED STORAGE";
constexpr interbed_stress::Wording kScrWording{" negative effective stress value at (row,col,lay): ", "   aborting..."};
// Stresses of an iterate are kept above this in the logarithms.
constexpr double kScrFloor = 1.0e-6;

constexpr const char* kScrFormatTexts[26] = {
    "             subsidence print format is number", "                 unit for saving subsidence is",
    "    compaction by layer print format is number", "        unit for saving compaction by layer is",
    "   compaction by system print format is number", "       unit for saving compaction by system is",
    "  vertical displacement print format is number", "      unit for saving vertical displacement is",
    "preconsolidation stress print format is number", "    unit for saving preconsolidation stress is",
    "change in precon stress print format is number", " unit for saving change in preconsol stress is",
    "       geostatic stress print format is number", "           unit for saving geostatic stress is",
    "chnge in geostatic strs print format is number", " unit for saving change in geostatic stress is",
    "       effective stress print format is number", "           unit for saving effective stress is",
    "  change in eff. stress print format is number", " unit for saving change in effective stress is",
    "             void ratio print format is number", "                 unit for saving void ratio is",
    "              thickness print format is number", "                  unit for saving thickness is",
    "       center elevation print format is number", "           unit for saving center elevation is"};

constexpr interbed_output::CompactionTexts kScrTexts{
    " the following subsidence array is the sum of compaction values for all systems of interbeds:", " system",
    " of subwt interbeds:"};

constexpr const char* kScrTraceHeader =
    " col  row system         time    thickness         hold         hnew           nS           oS          pcs"
    "          sub         dblq         strg";

void scr_out(int iout, const std::string& s) { listing_out::line(iout, s); }

interbed_stress::StressState scr_state(GWFSCRMODULE_DATA& D) {
    return {D.ZCENTR, D.GSTRS,  D.ESTRS,  D.ESTOLD,         D.PCSTRS,  D.PCSINI,
            D.GSTINI, D.ESTINI, D.PCSADD, D.IPCOPT != 0, D.SGMOIST, D.SGSAT};
}

void scr_print_calculated(GWFSCRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const std::string& heading) {
    const interbed_stress::CalculatedArray arrays[] = {{D.KZCPRT, D.KZCFMT, &D.ZCENTR, "center elevation"},
                                                       {D.KGSPRT, D.KGSFMT, &D.GSTRS, "geostatic stress"},
                                                       {D.KESPRT, D.KESFMT, &D.ESTRS, "effective stress"},
                                                       {D.KPCPRT, D.KPCFMT, &D.PCSTRS, "preconsol stress"}};
    interbed_stress::print_calculated(G, heading, arrays);
}

// A stress that the logarithms cannot take at the end of a step.
[[noreturn]] void scr_bad_stress(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k, int kq, int kstp, int kper,
                                 const vuv7mpi::Partition& part) {
    using text_fields::iw;
    scr_out(G.IOUT, " stopping -- a stress of the creep laws is not positive at (row,col,lay):" +
                        iw(part.grid_row(i), 5) + iw(part.grid_col(j), 5) + iw(k, 5) + ", system" + iw(kq, 4) +
                        ", time step" + iw(kstp, 4) + ", stress period" + iw(kper, 4));
    USTOP(" ");
}

}  // namespace

double scr_primary(double sold, double snew, double pcs, float a, float b, bool common_log) {
    auto L = [&](double x) { return common_log ? std::log10(x) : std::log(x); };
    if (snew > sold && snew <= pcs) return a * L(snew / sold);
    if (snew > pcs && snew > sold) return a * L(pcs / sold) + b * L(snew / pcs);
    if (snew < sold) return a * L(snew / sold);
    return 0.0;
}

void scr_secondary(double tauold, double snew, double pcs, float a, float b, float c, double dt, bool common_log,
                   double& epss, double& tau) {
    const double rr = std::min(1.0, snew / pcs);
    const float x = (b - a) / c;
    tau = tauold + dt * std::pow(rr, static_cast<double>(x));
    epss = c * (common_log ? std::log10(1.0 + tau) : std::log(1.0 + tau));
}

void SGWF2SCR7PSV(int IGRID) { scr_records.save(IGRID); }
void SGWF2SCR7PNT(int IGRID) { scr_records.point(IGRID); }
void GWF2SCR7DA(int IGRID) {
    SGWF2SCR7PNT(IGRID);
    if (GWFSCRMODULE::g->trace_unit > 0 && fio::is_open(GWFSCRMODULE::g->trace_unit)) {
        fio::close_or_stop(GWFSCRMODULE::g->trace_unit);
    }
    scr_records.release(IGRID);
}

namespace {

// Item 1: the options of the package, reported; an unknown law, an alpha
// outside 0..1 and no systems stop the run.
void scr_read_header(GWFSCRMODULE_DATA& D, int IN, int IOUT) {
    using text_fields::iw;
    {
        std::string line = interbed_stress::next_line(IN, IOUT);
        vuv7mpiutl::Words w{line, IOUT, IN};
        for (int* v : {&D.ICBCUN, &D.NOCREC, &D.NSYS, &D.NOBSPT, &D.ITHKFL, &D.IVOIDFL, &D.IMETHOD, &D.IPCOPT}) {
            *v = w.next_int();
        }
        D.ALPHA = w.next_real();
    }
    const std::string alpha = fio::format_string(fio::cached_format("(F10.4)"), {D.ALPHA});
    if (D.ALPHA < 0.0f || D.ALPHA > 1.0f) {
        scr_out(IOUT, "  alpha should be between 0 and 1; alpha = " + alpha);
        package_file::stop_in_file(IN, IOUT, "ALPHA OF " + alpha + " IS NOT BETWEEN 0 AND 1");
    }
    // A blend of this step's increment with the last one's would hand
    // water to a later step than the one that compacts, and keep the last
    // step's share for ever.
    if (D.ALPHA != 1.0f) {
        scr_out(IOUT, " alpha = " + alpha + " delays no release: every time step releases the water of its own compaction.");
    }
    if (D.ICBCUN > 0) scr_out(IOUT, " cell-by-cell flow terms will be saved on unit" + iw(D.ICBCUN, 3));
    package_file::check_output_unit(D.ICBCUN, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (ISCRCB)");
    // Each observation point and each system takes values of the file of
    // its own further on.
    package_file::check_count_fits(D.NOBSPT, IN, IOUT, "NOBSPT");
    package_file::check_count_fits(D.NSYS, IN, IOUT, "NSYS");
    package_file::check_count_fits(D.NOCREC, IN, IOUT, "NOCREC");
    if (D.NOCREC > 0) scr_out(IOUT, " " + iw(D.NOCREC, 4) + " output control records for sub-cr package will be read.");
    scr_out(IOUT, "");
    scr_out(IOUT, "     number of systems of interbeds for wt subsidence:" + iw(D.NSYS, 3));
    scr_out(IOUT, D.ITHKFL > 0 ? " thickness of interbeds for sub-cr package will be treated as a function of saturated "
                                 "thickness."
                               : " thickness of interbeds for sub-cr package will be treated as a constant.");
    scr_out(IOUT, D.IVOIDFL > 0 ? " void ratio for sub-cr package will be treated as a variable."
                                : " void ratio for sub-cr package will be treated as a constant.");
    if (D.IMETHOD != 1 && D.IMETHOD != 2) {
        const std::string msg = "imethod= " + iw(D.IMETHOD, 3) + ", method is not known -- stop.";
        scr_out(IOUT, " " + msg);
        // An unknown law is an error of the input: the run ends with status 1,
        // naming the line that gives it.
        vesk::stop(1, msg + "\n" + package_file::where_reading(IN));
    }
    scr_out(IOUT, " imethod= " + iw(D.IMETHOD, 3) +
                      (D.IMETHOD == 1 ? ", the isotache method is selected." : ", the bjerrum method is selected."));
    if (D.IPCOPT == 0) {
        scr_out(IOUT, " arrays of preconsolidation stress will be read.");
    } else {
        scr_out(IOUT, " arrays of offset values will be read and added to initial");
        scr_out(IOUT, " effective stress to get initial preconsolidation stress.");
    }
    scr_out(IOUT, " alpha = " + alpha);
    if (D.NSYS < 1) {
        scr_out(IOUT, " no layers with interbed storage were specified in input.");
        scr_out(IOUT, " simulation aborted.");
        USTOP(" ");
    }
}

// The observation points: a column and a row each.
void scr_read_observation_points(GWFSCRMODULE_DATA& D, int IN, int IOUT) {
    using text_fields::iw;
    const int nobs = std::max(D.NOBSPT, 0);
    D.IOBSCOL.allocate(nobs);
    D.IOBSROW.allocate(nobs);
    scr_out(IOUT, "");
    scr_out(IOUT, " icol and irow for each subsidence observation pnts: " + iw(D.NOBSPT, 3) +
                      " sub-cr systems of interbeds:");
    if (nobs > 0) {
        vesk::Array<int, 1> pairs;
        pairs.allocate(2 * nobs);
        interbed_stress::read_layers(IN, -1, 2 * nobs, pairs);
        for (int m = 1; m <= nobs; ++m) {
            D.IOBSCOL(m) = pairs(2 * m - 1);
            D.IOBSROW(m) = pairs(2 * m);
        }
        for (const vesk::Array<int, 1>* a : {&D.IOBSCOL, &D.IOBSROW}) {
            for (int first = 1; first <= nobs; first += 25) {
                std::string l = " ";
                for (int m = first; m <= std::min(nobs, first + 24); ++m) l += iw((*a)(m), 4);
                scr_out(IOUT, l);
            }
        }
    }
}

// The arrays of every system: thickness, the three indices of its law, void
// ratio and starting compaction.
void scr_read_systems(GWFSCRMODULE_DATA& D, int IN, int IOUT, const vuv7mpi::Partition& PART) {
    using text_fields::iw;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const bool iso = D.IMETHOD == 1;
    for (int n = 1; n <= D.NSYS; ++n) {
        const int k = D.LAYSYS(n);
        U2DREL(utl7::layer(D.SYSTHK, n), " silt and clay thickness", nr, nc, k, IN, IOUT);
        U2DREL(utl7::layer(D.RCIDX, n), iso ? " iso recompression index" : "  bjerrum recompr. index", nr, nc, k, IN,
               IOUT);
        U2DREL(utl7::layer(D.CCIDX, n), iso ? "   iso compression index" : "    bjerrum compr. index", nr, nc, k, IN,
               IOUT);
        U2DREL(utl7::layer(D.SCIDX, n), iso ? "   iso sec. compr. index" : "bjerrum sec. compr.index", nr, nc, k, IN,
               IOUT);
        U2DREL(utl7::layer(D.SYSVOID, n), "              void ratio", nr, nc, k, IN, IOUT);
        U2DREL(utl7::layer(D.SYSCMP, n), "     starting compaction", nr, nc, k, IN, IOUT);
        interbed_stress::check_void_ratio(D.SYSVOID, n, k, IOUT, " stopping -- negative void ratio of sub-cr system",
                                          " at (row,col,lay):", PART);
        bool swapped = false;
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) swapped = swapped || D.RCIDX(j, i, n) > D.CCIDX(j, i, n);
        }
        // The laws take the recompression index at most equal to the
        // compression index; said once per system.
        if (swapped) {
            scr_out(IOUT, " system" + iw(n, 4) +
                              (iso ? ": b < a; a is set equal to b" : ": CR < RR; RR is set equal to CR"));
        }
    }
}

}  // namespace

void GWF2SCR7AR(int IN, int IGRID, const vuv7mpi::Partition& PART) {
    using text_fields::iw;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nlay = G.NLAY;
    GWFSCRMODULE_DATA& D = scr_records.fresh(IGRID);
    D.IOCFMT.allocate(13);
    D.IOCUNT.allocate(13);
    scr_out(IOUT, "scr -- subsidence for creep package, version 1, 03/01/25 input read from unit" + iw(IN, 3));
    interbed_stress::check_grid(G,
                                " subsidence cannot be used in simulations in which stress periods other than the ",
                                "  first are steady-state. simulation aborted.",
                                " stopping -- quasi-3d confining beds cannot ",
                                "be used with scr");
    scr_read_header(D, IN, IOUT);
    D.LAYSYS.allocate(D.NSYS);
    scr_out(IOUT, "");
    scr_out(IOUT, " model layer assignments for each of" + iw(D.NSYS, 3) + " sub-cr systems of interbeds:");
    interbed_stress::read_layers(IN, IOUT, D.NSYS, D.LAYSYS);
    scr_read_observation_points(D, IN, IOUT);
    interbed_stress::check_layers(D.LAYSYS, D.NSYS, nlay, IOUT, " improper layer assignment for sub-cr system of interbeds.",
                                  " aborting...");
    interbed_stress::check_thickness(G, D.LAYSYS, D.NSYS, " stopping-- zero or negative layer ",
                                     " thickness found at (row, column, layer):",
                                     "  check layer elevation arrays in dis input.", PART);
    // The 26 flags of the output control and the time of each step.
    D.NSTEPS = interbed_output::total_steps(G, IN, IOUT, 27);
    for (auto* a : {&D.SYSTHK, &D.RCIDX, &D.CCIDX, &D.SCIDX, &D.SYSVOID, &D.SYSCMP, &D.CMPPRV, &D.RLSITR, &D.RLSDQ}) {
        a->allocate(nc, nr, D.NSYS);
    }
    for (auto* a : {&D.TAUOLD, &D.TAUNEW, &D.EPSACC}) a->allocate(nc, nr, D.NSYS);
    {
        auto st = scr_state(D);
        interbed_stress::allocate_state(st, nc, nr, nlay);
    }
    interbed_stress::read_ints(IN, IOUT,
                               {&D.KZCPRT, &D.KZCFMT, &D.KGSPRT, &D.KGSFMT, &D.KESPRT, &D.KESFMT, &D.KPCPRT, &D.KPCFMT});
    interbed_stress::read_gravities(D.GSTRS, D.SGMOIST, D.SGSAT,
                                    {"        geostatic stress", "  moist specific gravity", "   sat. specific gravity"},
                                    IN, IOUT);
    scr_read_systems(D, IN, IOUT, PART);
    interbed_stress::read_preconsolidation(D.PCSTRS, D.PCSADD, D.IPCOPT != 0, "       preconsol. stress", IN, IOUT);
    if (G.ISSPER(1) == 0) {
        auto st = scr_state(D);
        interbed_stress::initial_state(G, st, kScrWording, PART);
        D.references = true;
        scr_print_calculated(D, G,
                             " the following is a calculated  (or recalculated) sub-cr array at the start of the "
                             "simulation:");
    } else {
        scr_out(IOUT, " calculated arrays for subcr will be printed after  initial steady-state stress period.");
    }
    D.NSTPOFF = interbed_output::step_offsets(G);
    interbed_stress::read_output_control(IN, IOUT, D.NOCREC, kScrFormatTexts, D.IOCFMT, D.IOCUNT, D.NSTPOFF, D.LOCSTP);
    SGWF2SCR7PSV(IGRID);
}

void GWF2SCR1TM(int IGRID) {
    SGWF2SCR7PNT(IGRID);
    GWFSCRMODULE_DATA& D = *GWFSCRMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    int maxstp = 1;
    for (int k = 1; k <= G.NPER; ++k) maxstp = std::max(maxstp, G.NTSTEP(k));
    D.IGSTEP.allocate(std::max(G.NPER, 1), maxstp);
    D.STPTIM.allocate({0, std::max(D.NSTEPS, 1)});
    int n = 0;
    for (int k = 1; k <= G.NPER; ++k) {
        const float perlen = G.PERLEN(k);
        const int nstp = G.NTSTEP(k);
        const float mult = G.TSMULT(k);
        float dt = mult == 1.0f ? perlen / static_cast<float>(nstp)
                                : (1.0f - mult) * perlen / (1.0f - std::pow(mult, static_cast<float>(nstp)));
        if (G.ISSPER(k) != 0) dt = 0.0f;
        for (int t = 1; t <= nstp; ++t) {
            if (t > 1) dt *= mult;
            D.IGSTEP(k, t) = ++n;
            D.STPTIM(n) = D.STPTIM(n - 1) + dt;
        }
    }
}

ScrCell GWF2SCR7CSUB(int J, int I, int K, int KQ, int KPER, int KSTP, bool commit, const vuv7mpi::Partition& PART) {
    const GWFSCRMODULE_DATA& D = *GWFSCRMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    ScrCell c;
    const int n = D.IGSTEP(KPER, KSTP);
    const float top = G.ZBOT(J, I, K - 1);
    const float bot = G.ZBOT(J, I, K);
    const float f = D.ITHKFL > 0 ? interbed_stress::saturated_fraction(top, bot, static_cast<float>(G.HNEW(J, I, K)))
                                 : 1.0f;
    c.THK = D.SYSTHK(J, I, KQ) * f;
    c.SNEW = static_cast<double>(D.GSTRS(J, I, K)) - G.HNEW(J, I, K) + bot;
    c.SOLD = D.ESTOLD(J, I, K);
    c.PCS = D.PCSTRS(J, I, K);
    if (c.SNEW <= 0.0 || c.SOLD <= 0.0 || c.PCS <= 0.0) {
        if (commit) scr_bad_stress(G, J, I, K, KQ, KSTP, KPER, PART);
        c.SNEW = std::max(c.SNEW, kScrFloor);
        c.SOLD = std::max(c.SOLD, kScrFloor);
        c.PCS = std::max(c.PCS, kScrFloor);
    }
    const float e = D.SYSVOID(J, I, KQ);
    const bool bj = D.IMETHOD == 2;
    float a = D.RCIDX(J, I, KQ);
    float b = D.CCIDX(J, I, KQ);
    const float cc = D.SCIDX(J, I, KQ);
    if (bj) {
        a = a / (1.0f + e);
        b = b / (1.0f + e);
    }
    a = std::min(a, b);
    if (cc < 1.0e-6f) {
        c.TAU = 0.0;
        c.EPSS = 0.0;
    } else {
        const double dt = static_cast<double>(D.STPTIM(n)) - static_cast<double>(D.STPTIM(n - 1));
        scr_secondary(D.TAUOLD(J, I, KQ), c.SNEW, c.PCS, a, b, cc, dt, bj, c.EPSS, c.TAU);
    }
    c.DEPSP = scr_primary(c.SOLD, c.SNEW, c.PCS, a, b, bj);
    const double eps = (D.EPSACC(J, I, KQ) + c.DEPSP) + c.EPSS;
    const double kept = std::exp(-eps);
    c.COMPAC = c.THK * (1.0 - kept);
    // How fast the strain grows with the effective stress at this iterate:
    // along the line the stress is on, and through the creep time while the
    // stress lies below the preconsolidation stress.
    double slope = (c.SNEW > c.PCS ? b : a) / c.SNEW;
    if (cc >= 1.0e-6f && c.SNEW < c.PCS) {
        const float x = (b - a) / cc;
        slope += cc * (c.TAU - D.TAUOLD(J, I, KQ)) * x / (c.SNEW * (1.0 + c.TAU));
    }
    if (bj) slope /= std::log(10.0);
    c.DSTRG = std::max(0.0, c.THK * kept * slope * G.DELR(J) * G.DELC(I));
    if (!std::isfinite(c.DSTRG)) c.DSTRG = 0.0;
    // A compaction beyond every range stops the run where it first arises,
    // in an outer iteration or at the end of a step: its release would turn
    // the heads into no number, and it would reach the saved arrays.
    if (!std::isfinite(c.COMPAC)) {
        using text_fields::iw;
        gwf2bas7::stop_not_finite(G.IOUT, " COMPACTION OF SYSTEM" + iw(KQ, 4) + " AT (ROW,COL) (" +
                                              iw(PART.grid_row(I), 5) + "," + iw(PART.grid_col(J), 5) +
                                              ") OF TIME STEP" + iw(KSTP, 3) + " IN STRESS PERIOD" + iw(KPER, 4));
    }
    // A saturated interbed expels the volume it loses: every step releases
    // its own compaction increment over the cell, the first one included
    // (the compaction before it is 0, and so is that of a steady first
    // period). Neither a share of pore space nor a lag to a later step
    // applies, so the water released over a run is its compaction times
    // the area of the cell, step by step.
    c.DBLQ = c.COMPAC - static_cast<double>(D.CMPPRV(J, I, KQ));
    c.STRG = c.DBLQ * G.DELR(J) * G.DELC(I);
    return c;
}

void GWF2SCR7ST(int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2SCR7PNT(IGRID);
    GWFSCRMODULE_DATA& D = *GWFSCRMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (KPER != 2 || G.ISSPER(1) == 0) return;
    auto st = scr_state(D);
    interbed_stress::initial_state(G, st, kScrWording, PART);
    D.references = true;
    scr_print_calculated(D, G,
                         " the following is a calculated (or recalculated) sub-cr array after the initial "
                         "steady-state stress period:");
}

void GWF2SCR7FM(int KPER, int KSTP, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2SCR7PNT(IGRID);
    GWFSCRMODULE_DATA& D = *GWFSCRMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (G.ISSPER(KPER) != 0) return;
    interbed_stress::centres(G, D.ZCENTR);
    interbed_stress::geostatic(G, D.GSTRS, D.SGMOIST, D.SGSAT);
    const float rdelt = 1.0f / GWFBASMODULE::g->DELT;
    // The release at the iterate enters the single-precision right-hand
    // side, whose last bit at a cell of large storage terms weighs far more
    // than the release changes between late iterates. A change below half
    // that bit can still turn the rounding of the sum, the head answers by a
    // fraction of a micrometre, which turns the rounding back: the outer
    // iterations alternate between two iterates for ever. A new rate that
    // the right-hand side cannot represent as a change is therefore not
    // taken; the previous iterate's rate stays in the equation.
    //
    // The release grows as the head falls, and where the interbeds store
    // more than the aquifer around them a release taken from the last
    // iterate alone overshoots from one iteration to the next without end.
    // It therefore enters as the release at the iterate plus a change with
    // the head, rate + dq (h_iterate - h): the head coefficient takes dq,
    // and at the converged head the term is the release itself. dq is the
    // steepest growth of the release the step's iterates have met, so the
    // head coefficient settles within the step and its last bit stays put;
    // taken at least as steep as the release, the iterates close in on the
    // head from one side.
    const int n = D.IGSTEP(KPER, KSTP);
    const bool same_step = D.rls_step == n;
    D.rls_step = n;
    for (int kq = 1; kq <= D.NSYS; ++kq) {
        const int k = D.LAYSYS(kq);
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) <= 0) continue;
                const ScrCell c = GWF2SCR7CSUB(j, i, k, kq, KPER, KSTP, false, PART);
                float& dqs = D.RLSDQ(j, i, kq);
                dqs = std::max(same_step ? dqs : 0.0f, static_cast<float>(rdelt * c.DSTRG));
                const float dq = dqs;
                auto rate = static_cast<float>(rdelt * c.STRG + static_cast<double>(dq) * G.HNEW(j, i, k));
                float& last = D.RLSITR(j, i, kq);
                if (same_step) {
                    const float held = G.RSIDE(j, i, k) - last;
                    const float a = std::fabs(held);
                    const float bit = std::nextafter(a, std::numeric_limits<float>::infinity()) - a;
                    // A unit of the last bit of the geostatic stress, which
                    // the head of the layer above turns, moves the release
                    // by dq times that unit: noise of the stress, no change.
                    const float gs = std::fabs(D.GSTRS(j, i, k));
                    const float gbit = std::nextafter(gs, std::numeric_limits<float>::infinity()) - gs;
                    if (std::fabs(rate - last) < std::max(0.5f * bit, 2.0f * dq * gbit)) rate = last;
                }
                last = rate;
                G.RSIDE(j, i, k) -= rate;
                G.HCOEF(j, i, k) -= dq;
            }
        }
    }
}

void GWF2SCR7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART, bool WRITER) {
    SGWF2SCR7PNT(IGRID);
    GWFSCRMODULE_DATA& D = *GWFSCRMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const int n = D.IGSTEP(KPER, KSTP);
    if (KSTP == 1 && KPER == 1 && WRITER) {
        // A file of its own per grid, on a unit no other file has.
        int u = 900;
        while (fio::is_open(u)) ++u;
        const std::string name = IGRID == 1 ? "trace.dat" : "trace" + std::to_string(IGRID) + ".dat";
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.action = fio::Action::Write;
        if (const int ios = fio::open(u, name, spec)) fio::fatal(u, ios);
        D.trace_unit = u;
        fio::write_line(u, kScrTraceHeader);
    }
    const bool cbc = B.ICBCFL != 0 && D.ICBCUN > 0;
    const bool transient = G.ISSPER(KPER) == 0;
    double vin = 0.0;
    double vout = 0.0;
    const int nobs = std::max(D.NOBSPT, 0);
    // Per point and system: present, then the nine values of a trace line.
    constexpr int kW = 10;
    std::vector<double> trace(static_cast<std::size_t>(nobs * D.NSYS * kW), 0.0);
    {
        const auto terms = GLOBAL::take_cell_terms(G, "SCR");
        vesk::Array<double, 3>& buf = *terms;
        buf.fill(0.0);
        if (transient) {
            const float rdelt = 1.0f / B.DELT;
            for (int kq = 1; kq <= D.NSYS; ++kq) {
                const int k = D.LAYSYS(kq);
                for (int i = 1; i <= G.NUMROW; ++i) {
                    for (int j = 1; j <= G.NUMCOL; ++j) {
                        if (G.IBOUND(j, i, k) <= 0) continue;
                        const ScrCell c = GWF2SCR7CSUB(j, i, k, kq, KPER, KSTP, true, PART);
                        D.CMPPRV(j, i, kq) = static_cast<float>(c.COMPAC);
                        D.SYSCMP(j, i, kq) = static_cast<float>(c.COMPAC);
                        if (PART.owns(j, i)) {
                            for (int p = 1; p <= nobs; ++p) {
                                if (D.IOBSCOL(p) != PART.grid_col(j) || D.IOBSROW(p) != PART.grid_row(i)) continue;
                                double* t = &trace[static_cast<std::size_t>(((p - 1) * D.NSYS + (kq - 1)) * kW)];
                                const double v[kW] = {1.0,    c.THK,  G.HPREV(j, i, k), G.HNEW(j, i, k),
                                                      c.SNEW, c.SOLD, c.PCS,            D.SYSCMP(j, i, kq),
                                                      c.DBLQ, c.STRG};
                                std::copy(v, v + kW, t);
                            }
                        }
                        if (D.IVOIDFL > 0) {
                            const double th = D.SYSTHK(j, i, kq);
                            const double d = th > 0.0 ? -c.DBLQ / th : 0.0;
                            D.SYSVOID(j, i, kq) = static_cast<float>(D.SYSVOID(j, i, kq) * (1.0 + d) + d);
                            D.SYSTHK(j, i, kq) = static_cast<float>(th * (1.0 + d));
                        }
                        buf(j, i, k) += c.STRG * rdelt;
                        if (PART.owns(j, i)) {
                            if (c.STRG >= 0.0) {
                                vin += c.STRG;
                            } else {
                                vout -= c.STRG;
                            }
                        }
                        D.TAUNEW(j, i, kq) = c.TAU;
                        D.TAUOLD(j, i, kq) = D.TAUNEW(j, i, kq);
                        D.EPSACC(j, i, kq) += c.DEPSP;
                    }
                }
            }
            if (nobs > 0) PART.sum(trace);
        }
        if (cbc) {
            UBUDSV(KSTP, KPER, kScrBudget, D.ICBCUN,
                   std::span<const double>(buf.data(), static_cast<std::size_t>(buf.size())), G.NUMCOL, G.NUMROW,
                   G.NLAY, G.IOUT);
        }
    }
    const double r = transient ? 1.0 / static_cast<double>(B.DELT) : 0.0;
    gwf2bas7::add_budget_entry(B, G.IOUT, vin * r, vout * r, kScrBudget);
    if (transient && WRITER && D.trace_unit > 0 && nobs > 0) {
        // Lines by system, row, column and list order, as a serial run meets
        // the points.
        std::vector<int> order(static_cast<std::size_t>(nobs));
        std::iota(order.begin(), order.end(), 1);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return D.IOBSROW(a) != D.IOBSROW(b) ? D.IOBSROW(a) < D.IOBSROW(b) : D.IOBSCOL(a) < D.IOBSCOL(b);
        });
        const fio::Format& fmt = fio::cached_format("(I4,1X,I4,1X,I6,10(1X,E12.5))");
        for (int kq = 1; kq <= D.NSYS; ++kq) {
            for (int p : order) {
                const double* t = &trace[static_cast<std::size_t>(((p - 1) * D.NSYS + (kq - 1)) * kW)];
                if (t[0] == 0.0) continue;
                fio::write_line(D.trace_unit,
                                fio::format_string(fmt, {D.IOBSCOL(p), D.IOBSROW(p), kq, D.STPTIM(n),
                                                         static_cast<float>(t[1]), static_cast<float>(t[2]), t[3],
                                                         t[4], t[5], t[6], static_cast<float>(t[7]), t[8], t[9]}));
            }
        }
    }
    auto st = scr_state(D);
    interbed_stress::end_of_step(G, st, kScrWording, PART);
    if (n == D.NSTEPS && D.trace_unit > 0 && fio::is_open(D.trace_unit)) {
        fio::close_or_stop(D.trace_unit);
        D.trace_unit = 0;
    }
}

void GWF2SCR7OT(int KSTP, int KPER, int IGRID) {
    SGWF2SCR7PNT(IGRID);
    const GWFSCRMODULE_DATA& D = *GWFSCRMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const interbed_output::CompactionArrays a{D.IOCFMT, D.IOCUNT, D.LOCSTP, D.NSTPOFF(KPER) + KSTP, D.NSYS,
                                              D.LAYSYS, D.SYSCMP, D.SYSVOID, D.SYSTHK, D.PCSTRS, D.PCSINI, D.GSTRS,
                                              D.GSTINI, D.ESTRS, D.ESTINI, D.ZCENTR, D.references};
    interbed_output::write_compaction_arrays(a, kScrTexts, KSTP, KPER, G);
}
