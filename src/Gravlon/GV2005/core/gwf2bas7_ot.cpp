// End-of-step output of a grid: head, drawdown and IBOUND output, the
// volumetric budget table, the drawdown-reference reset and the time summary.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "listing_out.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7_out_internal.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vuv7mpiutl.hpp"
#include "vuv7mpi_gxch.hpp"

namespace {

using gwf2bas7_out::iw;

// The three labels are padded on the left to 16 characters, the same width the budget table uses
// for its entry names.
const std::string kHeadLabel = "            HEAD";
const std::string kDrawdownLabel = "        DRAWDOWN";
const std::string kIboundLabel = "          IBOUND";


// Budget value in 17 columns: fixed with 4 decimals when it is 0 or lies in
// [0.1, upper), else scientific. IN - OUT values are tested on their magnitude.
std::string budget_value(float v, bool signed_test, float upper) {
    // Without the signed test a negative value fails t >= 0.1 and goes out in scientific form:
    // -5.0 is scientific through value17 but fixed through diff17. A NaN fails each comparison and
    // also takes the scientific form.
    const float t = signed_test ? std::fabs(v) : v;
    const bool fixed = t == 0.0f || (t >= 0.1f && t < upper);
    return fio::format_string(fio::cached_format(fixed ? "(F17.4)" : "(1PE17.4)"), {v});
}
// F17.4 leaves 12 digits before the point (12 + 1 + 4 = 17), which the limit just below 1E12
// respects. No sign column is needed, because negative values are not printed in fixed form here.
std::string value17(float v) { return budget_value(v, false, 9.99999E11f); }
// The limit is ten times lower than in value17: a difference may be negative, and the minus sign
// takes one of the 12 leading columns.
std::string diff17(float v) { return budget_value(v, true, 9.99999E10f); }

// Difference in percent of the mean of both sides: in 110 and out 90 give 20 * 100 / 100 = 20.
// With one side zero the result is 200 or -200. A zero mean, as in a budget without flow, returns
// 0 instead of dividing by zero.
float discrepancy(float in, float outv) {
    const float diff = in - outv;
    const float avg = (in + outv) * 0.5f;
    if (avg == 0.0f) return 0.0f;
    return diff * 100.0f / avg;
}

void save_message(int IOUT, const char* what, int unit, int KSTP, int KPER) {
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(" ") + what + iw(unit, 4) + " AT END OF TIME STEP " + iw(KSTP, 3) + ", STRESS PERIOD " +
                  iw(KPER, 4));
}

// Heads or drawdowns: prints the selected layers (column ipr of IOFLG) and
// saves the selected ones (column isv) from BUFCEL.
void print_and_save(GLOBAL::GLOBAL_DATA& G, int KSTP, int KPER, int& IPFLG, int ISA, int ipr, int isv, int prfm,
                    int svun, const std::string& svfm, int svlb, const std::string& label, const char* msg) {
    // BUFCEL must already hold the values of each selected layer; the callers fill it just before.
    // The flags in IOFLG are read per layer, or from row 1 alone when ICROSS is set.
    auto& B = *GWFBASMODULE::g;
    const auto& IOFLG = B.IOFLG;
    const int ncol = G.NUMCOL;
    const int nrow = G.NUMROW;
    const int nlay = G.NLAY;

    // ISA guards the printing alone. The save part below still runs when no flow equation was
    // solved.
    if (ISA != 0) {
        if (G.ICROSS == 0) {
            for (int k = 1; k <= nlay; ++k) {
                if (IOFLG(k, ipr) == 0) continue;
                ULAPRCODE(utl7::layer(std::as_const(G.BUFCEL), k), label, KSTP, KPER, ncol, nrow, k, prfm, G.IOUT);
                // Set for printed arrays but not for saved ones, so a step that merely saves does
                // not trigger the time summary in step_output.
                IPFLG = 1;
            }
        } else if (IOFLG(1, ipr) != 0) {
            // In a cross section the whole buffer goes out as one array of ncol columns by nlay
            // rows, with -1 in place of a layer number. That shape matches the buffer size when
            // the grid has a single row.
            const std::span<const double> all(G.BUFCEL.data(), static_cast<std::size_t>(G.BUFCEL.size()));
            ULAPRCODE(all, label, KSTP, KPER, ncol, nlay, -1, prfm, G.IOUT);
            IPFLG = 1;
        }
    }

    if (svun <= 0) return;
    // The format text chooses the file type: blank means an unformatted save through ULASAV,
    // anything else a formatted one through ULASV2, which also takes the label option svlb.
    const bool binary = gwf2bas7_out::is_blank(svfm);
    auto save = [&](std::span<const double> buf, int rows, int ilay) {
        if (binary) {
            ULASAV(buf, label, KSTP, KPER, B.TPERIOD, B.TOTIM, ncol, rows, ilay, svun);
        } else {
            ULASV2(buf, label, KSTP, KPER, B.TPERIOD, B.TOTIM, ncol, rows, ilay, svun, svfm, svlb);
        }
    };
    if (G.ICROSS == 0) {
        // The message is written once, ahead of the first selected layer, and not at all when no
        // layer is selected.
        bool told = false;
        for (int k = 1; k <= nlay; ++k) {
            if (IOFLG(k, isv) == 0) continue;
            if (!told) save_message(G.IOUT, msg, svun, KSTP, KPER);
            told = true;
            save(utl7::layer(std::as_const(G.BUFCEL), k), nrow, k);
        }
    } else if (IOFLG(1, isv) != 0) {
        save_message(G.IOUT, msg, svun, KSTP, KPER);
        save(std::span<const double>(G.BUFCEL.data(), static_cast<std::size_t>(G.BUFCEL.size())), nlay, -1);
    }
}

}  // namespace

namespace gwf2bas7 {

void add_budget_entry(double RATIN, double RATOUT, std::string_view NAME) {
    // Without a current grid the listing unit falls back to 0; the budget table itself is
    // dereferenced in any case and must exist.
    add_budget_entry(*GWFBASMODULE::g, GLOBAL::g != nullptr ? GLOBAL::g->IOUT : 0, RATIN, RATOUT, NAME);
}

void add_budget_entry(GWFBASMODULE::GWFBASMODULE_DATA& B, int iout, double rin, double rout, std::string_view NAME) {
    // The sum over the processes works on the double values in place and so must come before the
    // narrowing below.
    VUV7MPIGXCHIP(rin, rout, 2);
    const float RATIN = static_cast<float>(rin);
    const float RATOUT = static_cast<float>(rout);
    // NBUDENT is the 1-based number of the next free entry, not the count of entries. After three
    // entries it is 4, which is why SGWF2BAS7V works with MSUM - 1.
    const int n = B.NBUDENT;
    if (n < 1 || n > B.BUDVAL.extent(2) || n > B.BUDNAM.extent(1)) {
        vuv7mpiutl::listing_line(iout, "");
        vuv7mpiutl::listing_line(iout, " VOLUMETRIC BUDGET TABLE IS FULL: NO ROOM FOR ENTRY \"" + cfn::field(NAME, 16) +
                                           "\"; AT MOST " + std::to_string(B.BUDVAL.extent(2)) +
                                           " ENTRIES PER TIME STEP");
        USTOP("VOLUMETRIC BUDGET TABLE IS FULL");
    }
    // Rows 1 and 2 build on what the slot already holds, while rows 3 and 4 are overwritten. With
    // 50 in the slot, a rate of 2 and a DELT of 10, the total becomes 70. A term must therefore
    // land in the same slot in every step, or its volume is added to another term's total.
    B.BUDVAL(1, n) += RATIN * B.DELT;
    B.BUDVAL(2, n) += RATOUT * B.DELT;
    B.BUDVAL(3, n) = RATIN;
    B.BUDVAL(4, n) = RATOUT;
    B.BUDNAM(n) = cfn::field(NAME, 16);
    B.NBUDENT = n + 1;
}

bool same_array_name(std::string_view a, std::string_view b) {
    // Both names are brought to 10 characters before the comparison, so ZONEARRAY01 and
    // zonearray02 count as the same name.
    return CFN_UPCASE(cfn::field(a, 10)) == CFN_UPCASE(cfn::field(b, 10));
}

void stop_not_finite(int iout, const std::string& what) {
    const std::string msg = what + " IS NOT A FINITE NUMBER: AN INPUT VALUE IS FAR OUTSIDE ITS RANGE";
    listing_out::line(iout, msg);
    USTOP(msg);
}

}  // namespace gwf2bas7

void GWF2BAS7OT(int KSTP, int KPER, int ICNVG, int ISA, int IGRID, float& BUDPERC) {
    // The grid must be made current first: the next line and everything step_output calls read
    // GLOBAL::g and GWFBASMODULE::g.
    SGWF2BAS7PNT(IGRID);
    gwf2bas7_out::step_output(KSTP, KPER, ICNVG, ISA, IGRID, BUDPERC, GLOBAL::g->HNEW, false);
}

// The grid must already be current here; IGRID serves only the pointer save in the
// drawdown-reference reset. IPFLG collects whether anything was reported, and decides at the end
// whether the time summary follows.
void gwf2bas7_out::step_output(int KSTP, int KPER, int ICNVG, int ISA, int IGRID, float& BUDPERC,
                               const vesk::Array<double, 3>& heads, bool density) {
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    int IPFLG = 0;
    // Stays at this value when no budget table is due, so a caller can tell "not computed" from a
    // true discrepancy of 0.
    BUDPERC = 1.0E30f;

    if (ISA == 0) {
        listing_out::line(G.IOUT, "");
        listing_out::line(G.IOUT, std::string(11, ' ') + "NO FLOW EQUATION TO SOLVE IN TIME STEP" + iw(KSTP, 3) +
                        " OF STRESS PERIOD" + iw(KPER, 3));
        listing_out::line(G.IOUT, " ALL HEADS ARE 0.0");
        IPFLG = 1;
    }

    if (ICNVG == 0) {
        listing_out::line(G.IOUT, "");
        listing_out::line(G.IOUT, std::string(11, ' ') + "****FAILED TO MEET SOLVER CONVERGENCE CRITERIA IN TIME STEP" +
                        iw(KSTP, 3) + " OF STRESS PERIOD " + iw(KPER, 4) + "****");
        IPFLG = 1;
        // A step that failed shows its heads, except in a variable-density
        // run, whose output control alone decides.
        if (!density) B.IHDOUT = 1;
    }

    // IHDOUT gates all three outputs, and IOFLG then picks the layers. Heads and drawdowns share
    // BUFCEL, so each routine must print and save its values before the next one refills the
    // buffer.
    if (B.IHDOUT != 0) {
        head_output(KSTP, KPER, IPFLG, ISA, heads);
        drawdown_output(KSTP, KPER, IPFLG, ISA, heads);
        SGWF2BAS7IB(KSTP, KPER);
    }

    if (B.IPRBUD != 0) {
        BUDPERC = 0.0f;
        SGWF2BAS7V(B.NBUDENT, B.BUDNAM, B.BUDVAL, KSTP, KPER, G.IOUT, BUDPERC, density);
        IPFLG = 1;
    }

    // The reset comes after the drawdown output, so the drawdowns of this step still refer to the
    // old reference.
    if (B.IDDRST != 0) {
        // While the reference shares the starting heads, writing to it would overwrite them. The
        // grid therefore gets an array of its own first, and SGWF2BAS7PSV runs after the pointer
        // has changed so that it sees the new one.
        if (G.hrefdd_shares_strt()) {
            G.hrefdd_own.allocate(G.NUMCOL, G.NUMROW, G.NLAY);
            G.HREFDD = &G.hrefdd_own;
            SGWF2BAS7PSV(IGRID);
        }
        // A flat copy, which relies on the reference and the heads having the same shape and
        // element order. The narrowing to float loses digits: a head of 100.1 is kept as about
        // 100.0999985, so an unchanged head later shows a drawdown of about -1.5E-6 rather than
        // exactly 0.
        float* ref = G.HREFDD->data();
        const double* hnew = heads.data();
        const vesk::index_t n = heads.size();
        for (vesk::index_t i = 0; i < n; ++i) ref[i] = static_cast<float>(hnew[i]);
        listing_out::line(G.IOUT, " Drawdown Reference has been reset to the end of this time step");
        // The request holds for one step; left set, it would reset the reference at each later
        // step too.
        B.IDDRST = 0;
    }

    if (IPFLG != 0) {
        SGWF2BAS7T(KSTP, KPER, B.DELT, B.TPERIOD, B.TOTIM, G.ITMUNI, G.IOUT);
        // A "1" in the first column is the Fortran carriage control for a new page.
        listing_out::line(G.IOUT, "1");
    }
}

void SGWF2BAS7V(int MSUM, const vesk::Array<std::string, 1>& VBNM, const vesk::Array<float, 2>& VBVL, int KSTP,
                int KPER, int IOUT, float& BUDPERC, bool mass) {
    BUDPERC = 0.0f;
    // MSUM is the next free entry, so a completely filled table gives n equal to its extent and
    // still passes the check below.
    const int n = MSUM - 1;
    if (n < 1) return;
    if (n > VBNM.extent(1) || n > VBVL.extent(2)) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " VOLUMETRIC BUDGET TABLE HOLDS " + std::to_string(n) + " ENTRIES; IT HAS ROOM FOR " +
                      std::to_string(VBVL.extent(2)));
        USTOP("VOLUMETRIC BUDGET TABLE OVERFLOW");
    }

    float totrin = 0.0f;
    float totrot = 0.0f;
    float totvin = 0.0f;
    float totvot = 0.0f;
    for (int l = 1; l <= n; ++l) {
        totvin += VBVL(1, l);
        totvot += VBVL(2, l);
        totrin += VBVL(3, l);
        totrot += VBVL(4, l);
    }

    // Names are brought to 16 characters so that the columns of the table line up.
    auto nm = [&](int l) { return cfn::field(VBNM(l), 16); };

    listing_out::line(IOUT, "1");
    // A variable-density run balances masses.
    listing_out::line(IOUT, std::string(mass ? "  MASS" : "  VOLUMETRIC") + " BUDGET FOR ENTIRE MODEL AT END OF TIME STEP" +
                                iw(KSTP, 3) + " IN STRESS PERIOD" + iw(KPER, 4));
    listing_out::line(IOUT, "  " + std::string(78, '-'));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, mass ? std::string("     CUMULATIVE MASS") + std::string(6, ' ') + "M" + std::string(7, ' ') + "RATES FOR THIS TIME STEP" + std::string(6, ' ') + "M/T"
                                 : std::string("     CUMULATIVE VOLUMES      L**3       RATES FOR THIS TIME STEP      L**3/T"));
    listing_out::line(IOUT, "     " + std::string(18, '-') + std::string(17, ' ') + std::string(24, '-'));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(11, ' ') + "IN:" + std::string(38, ' ') + "IN:");
    listing_out::line(IOUT, std::string(11, ' ') + "---" + std::string(38, ' ') + "---");
    for (int l = 1; l <= n; ++l) {
        listing_out::line(IOUT, "    " + nm(l) + " =" + value17(VBVL(1, l)) + "      " + nm(l) + " =" + value17(VBVL(3, l)));
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(12, ' ') + "TOTAL IN =" + value17(totvin) + std::string(14, ' ') + "TOTAL IN =" +
                  value17(totrin));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(10, ' ') + "OUT:" + std::string(37, ' ') + "OUT:");
    listing_out::line(IOUT, std::string(10, ' ') + "----" + std::string(37, ' ') + "----");
    for (int l = 1; l <= n; ++l) {
        listing_out::line(IOUT, "    " + nm(l) + " =" + value17(VBVL(2, l)) + "      " + nm(l) + " =" + value17(VBVL(4, l)));
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(11, ' ') + "TOTAL OUT =" + value17(totvot) + std::string(13, ' ') + "TOTAL OUT =" +
                  value17(totrot));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(12, ' ') + "IN - OUT =" + diff17(totvin - totvot) + std::string(14, ' ') + "IN - OUT =" +
                  diff17(totrin - totrot));

    // Both discrepancies are printed, but BUDPERC returns the one of the rates, which concerns
    // this step alone and not the run so far.
    const float pctv = discrepancy(totvin, totvot);
    const float pctr = discrepancy(totrin, totrot);
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " PERCENT DISCREPANCY =" + fio::format_string(fio::cached_format("(F15.2)"), {pctv}) +
                  "     PERCENT DISCREPANCY =" + fio::format_string(fio::cached_format("(F15.2)"), {pctr}));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    BUDPERC = pctr;
    // A term without a finite value makes every result of the step
    // meaningless; the run stops at the first such budget.
    for (int l = 1; l <= n; ++l) {
        // The check follows the printing, so the listing already shows the whole table, including
        // the offending value, when the run stops.
        for (int c = 1; c <= 4; ++c) {
            if (std::isfinite(VBVL(c, l))) continue;
            gwf2bas7::stop_not_finite(IOUT, " BUDGET TERM " + text_fields::rtrim(VBNM(l)) + " OF TIME STEP" +
                                                iw(KSTP, 3) + " IN STRESS PERIOD" + iw(KPER, 4));
        }
    }
}

void SGWF2BAS7H(int KSTP, int KPER, int& IPFLG, int ISA) { gwf2bas7_out::head_output(KSTP, KPER, IPFLG, ISA, GLOBAL::g->HNEW); }

void SGWF2BAS7D(int KSTP, int KPER, int& IPFLG, int ISA) { gwf2bas7_out::drawdown_output(KSTP, KPER, IPFLG, ISA, GLOBAL::g->HNEW); }

void gwf2bas7_out::head_output(int KSTP, int KPER, int& IPFLG, int ISA, const vesk::Array<double, 3>& heads) {
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    // The cast comes before the multiplication, so the product is formed in index_t and not in
    // int.
    const vesk::index_t ncell = static_cast<vesk::index_t>(G.NUMCOL) * G.NUMROW;
    for (int k = 1; k <= G.NLAY; ++k) {
        // A cross section has its flags in row 1 of IOFLG, which then applies to every layer.
        const int l = G.ICROSS != 0 ? 1 : k;
        // Layers neither printed nor saved are skipped and keep old contents in BUFCEL. This is
        // harmless because print_and_save tests the same two columns; the column numbers here and
        // in that call must be changed together.
        if (B.IOFLG(l, 1) == 0 && B.IOFLG(l, 3) == 0) continue;
        const double* h = &heads(1, 1, k);
        double* buf = &G.BUFCEL(1, 1, k);
        for (vesk::index_t i = 0; i < ncell; ++i) buf[i] = h[i];
    }
    print_and_save(G, KSTP, KPER, IPFLG, ISA, 1, 3, B.IHPRFM, B.IHSVUN, B.CHSVFM, B.LHSVLB, kHeadLabel,
                   "HEAD WILL BE SAVED ON UNIT ");
}

// Works like head_output, but with columns 2 and 4 of IOFLG and with the reference minus the head
// in BUFCEL: a reference of 100 and a head of 97.5 give a drawdown of 2.5, and a rise in head
// comes out negative.
void gwf2bas7_out::drawdown_output(int KSTP, int KPER, int& IPFLG, int ISA, const vesk::Array<double, 3>& heads) {
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const vesk::index_t ncell = static_cast<vesk::index_t>(G.NUMCOL) * G.NUMROW;
    const auto& HREFDD = *G.HREFDD;
    for (int k = 1; k <= G.NLAY; ++k) {
        const int l = G.ICROSS != 0 ? 1 : k;
        if (B.IOFLG(l, 2) == 0 && B.IOFLG(l, 4) == 0) continue;
        const double* h = &heads(1, 1, k);
        const float* ref = &HREFDD(1, 1, k);
        const int* ib = &G.IBOUND(1, 1, k);
        double* buf = &G.BUFCEL(1, 1, k);
        for (vesk::index_t i = 0; i < ncell; ++i) {
            // Inactive cells carry their head (e.g. the no-flow head).
            buf[i] = ib[i] != 0 ? static_cast<double>(ref[i]) - h[i] : h[i];
        }
    }
    print_and_save(G, KSTP, KPER, IPFLG, ISA, 2, 4, B.IDPRFM, B.IDSVUN, B.CDSVFM, B.LDSVLB, kDrawdownLabel,
                   "DRAWDOWN WILL BE SAVED ON UNIT ");
}

void SGWF2BAS7IB(int KSTP, int KPER) {
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    // IBOUND is saved but not printed here, so a unit of 0 or less leaves nothing to do and IPFLG
    // plays no part.
    if (B.IBSVUN <= 0) return;
    // IBOUND has no binary form: a blank format falls back to the default.
    const std::string fmt = gwf2bas7_out::is_blank(B.CBSVFM) ? cfn::field("(20I4)", 20) : B.CBSVFM;
    if (G.ICROSS == 0) {
        bool told = false;
        for (int k = 1; k <= G.NLAY; ++k) {
            if (B.IOFLG(k, 5) == 0) continue;
            if (!told) save_message(G.IOUT, "IBOUND WILL BE SAVED ON UNIT ", B.IBSVUN, KSTP, KPER);
            told = true;
            // The integer array is passed on directly without going through BUFCEL, so the buffer
            // keeps whatever the drawdown output left in it.
            ULASV3(utl7::layer(std::as_const(G.IBOUND), k), kIboundLabel, KSTP, KPER, B.TPERIOD, B.TOTIM, G.NUMCOL,
                   G.NUMROW, k, B.IBSVUN, fmt, B.LBSVLB);
        }
    } else if (B.IOFLG(1, 5) != 0) {
        save_message(G.IOUT, "IBOUND WILL BE SAVED ON UNIT ", B.IBSVUN, KSTP, KPER);
        ULASV3(std::span<const int>(G.IBOUND.data(), static_cast<std::size_t>(G.IBOUND.size())), kIboundLabel, KSTP,
               KPER, B.TPERIOD, B.TOTIM, G.NUMCOL, G.NLAY, -1, B.IBSVUN, fmt, B.LBSVLB);
    }
}
