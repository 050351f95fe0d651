// SWT package: input, initial state, formulate, budget and output.
#include "gwf2swt7.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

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
#include "vuv7mpiutl.hpp"

using GWFSWTMODULE::GWFSWTMODULE_DATA;

namespace {

// Turns the heads into effective stress and compaction of interbeds, and hands the water released
// to the flow equation as a storage term. GWF2SWT7AR reads the input and, unless the first period
// is steady, derives the initial state, which GWF2SWT7ST otherwise does at period 2. GWF2SWT7FM
// then adds the terms for the current heads, GWF2SWT7BD books compaction and budget from the heads
// of the finished step and closes the stresses, and GWF2SWT7OT writes the arrays. Formulation and
// budget both go through swt_coefficients, so the two agree on the water released.
grid_store::GridStore<GWFSWTMODULE_DATA> swt_records{GWFSWTMODULE::g};

constexpr const char* kSwtBudget = "INTERBED STORAGE";
constexpr interbed_stress::Wording kSwtWording{" NEGATIVE EFFECTIVE STRESS VALUE AT (ROW,COL,LAY):", "   ABORTING..."};
// The constant of the internal storage form, a single-precision value.
constexpr double kSwtLog = static_cast<double>(0.4342942f);

// Texts come in pairs, print format then save unit, in the array order 1 to 13 that
// write_compaction_arrays uses. Array 5, the preconsolidation stress, has the entries at 8 and 9;
// moving a pair would label another array's numbers.
constexpr const char* kSwtFormatTexts[26] = {
    "             SUBSIDENCE PRINT FORMAT IS NUMBER", "                 UNIT FOR SAVING SUBSIDENCE IS",
    "    COMPACTION BY LAYER PRINT FORMAT IS NUMBER", "        UNIT FOR SAVING COMPACTION BY LAYER IS",
    "   COMPACTION BY SYSTEM PRINT FORMAT IS NUMBER", "       UNIT FOR SAVING COMPACTION BY SYSTEM IS",
    "  VERTICAL DISPLACEMENT PRINT FORMAT IS NUMBER", "      UNIT FOR SAVING VERTICAL DISPLACEMENT IS",
    "PRECONSOLIDATION STRESS PRINT FORMAT IS NUMBER", "    UNIT FOR SAVING PRECONSOLIDATION STRESS IS",
    "CHANGE IN PRECON STRESS PRINT FORMAT IS NUMBER", " UNIT FOR SAVING CHANGE IN PRECONSOL STRESS IS",
    "       GEOSTATIC STRESS PRINT FORMAT IS NUMBER", "           UNIT FOR SAVING GEOSTATIC STRESS IS",
    "CHNGE IN GEOSTATIC STRS PRINT FORMAT IS NUMBER", " UNIT FOR SAVING CHANGE IN GEOSTATIC STRESS IS",
    "       EFFECTIVE STRESS PRINT FORMAT IS NUMBER", "           UNIT FOR SAVING EFFECTIVE STRESS IS",
    "  CHANGE IN EFF. STRESS PRINT FORMAT IS NUMBER", " UNIT FOR SAVING CHANGE IN EFFECTIVE STRESS IS",
    "             VOID RATIO PRINT FORMAT IS NUMBER", "                 UNIT FOR SAVING VOID RATIO IS",
    "              THICKNESS PRINT FORMAT IS NUMBER", "                  UNIT FOR SAVING THICKNESS IS",
    "       CENTER ELEVATION PRINT FORMAT IS NUMBER", "           UNIT FOR SAVING CENTER ELEVATION IS"};

constexpr interbed_output::CompactionTexts kSwtTexts{
    " The following subsidence array is the sum of compaction values for all systems of interbeds:", " SYSTEM",
    " OF SUBWT INTERBEDS:"};

void swt_out(int iout, const std::string& s) { listing_out::line(iout, s); }

// The fields are filled by position, so this order must follow StressState. GWF2SWT7AR allocates
// through the result and afterwards reads into D.GSTRS, so the arrays must be D's own and not
// copies. IPCOFF has to be read before the call, because the offset flag is worked out here.
interbed_stress::StressState swt_state(GWFSWTMODULE_DATA& D) {
    return {D.ZCTR,   D.GSTRS,  D.ESTRS,       D.ESTPRV, D.PCSTR,  D.PCSTR0,
            D.GSTRS0, D.ESTRS0, D.PCOFFS, D.IPCOFF != 0, D.SGMOIST, D.SGSAT};
}

// A centre stress that is not positive leaves the storage terms undefined:
// the run stops naming the cell, system and step.
float swt_centre(const GWFSWTMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int j, int i, int k, int n, int kstp,
                 int kper, const vuv7mpi::Partition& part) {
    // ESTPRV, not the stress at the present head, enters here: the divisor of the storage terms
    // rests on the stress the step started from.
    const float sc = interbed_stress::centre_stress(D.ESTPRV(j, i, k), D.ZCTR(j, i, k), G.ZBOT(j, i, k), D.SGSAT(j, i));
    // A NaN fails this test as well and so stops the run instead of spreading through the storage
    // terms.
    if (sc > 0.0f) return sc;
    using text_fields::iw;
    // i and j count within this process's box; the partition turns them into rows and columns of
    // the whole grid, which is what the user can look up.
    swt_out(G.IOUT, " STOPPING -- EFFECTIVE STRESS AT THE CENTRE OF A SUB-WT CELL IS NOT POSITIVE AT (ROW,COL,LAY):" +
                        iw(part.grid_row(i), 5) + iw(part.grid_col(j), 5) + iw(k, 5) + ", SYSTEM" + iw(n, 4) +
                        ", TIME STEP" + iw(kstp, 4) + ", STRESS PERIOD" + iw(kper, 4));
    // No value is returned after this call: the function relies on USTOP not coming back.
    USTOP(" ");
}

// The storage coefficients of system n's interbeds in cell (j, i, k) at head
// h, over the centre stress scen and times factor (1/DELT where a rate is
// wanted): the elastic ce and the one that applies, cu, inelastic while the
// current stress scur at the bottom is above the preconsolidation stress.
struct SwtCoefficients {
    double ce;
    double cu;
    double scur;
};
SwtCoefficients swt_coefficients(const GWFSWTMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int j, int i, int k, int n,
                                 double h, float scen, float factor) {
    // The bottom of the layer above serves as this layer's top, with ZBOT at index 0 as the top of
    // layer 1. That works only without confining beds between layers, which is why GWF2SWT7AR has
    // the grid checked for them.
    const float top = G.ZBOT(j, i, k - 1);
    const float bot = G.ZBOT(j, i, k);
    const float f = D.ITHKVAR > 0 ? interbed_stress::saturated_fraction(top, bot, static_cast<float>(h)) : 1.0f;
    // With half the layer saturated, thickness 10, factor 1, void ratio 1 and centre stress 50, sf
    // is 5 / (2 x 50) = 0.05. A CRCOEF of 20 then gives ce = 1, and a CCCOEF of 200 gives an
    // inelastic coefficient of 10. The caller must pass scen above zero.
    const float sf = (f * D.BEDTHK(j, i, n) * factor) / ((D.VOIDR(j, i, n) + 1.0f) * scen);
    const double ce = D.CRCOEF(j, i, n) * sf;
    // Geostatic stress less the pressure head h - bot. A geostatic stress of 120, head 80 and
    // bottom 30 give 70. Against a preconsolidation stress of 60 the inelastic coefficient
    // applies; at exactly 70 the elastic one still does.
    const double scur = (static_cast<double>(D.GSTRS(j, i, k)) - h) + bot;
    const double cu = scur > D.PCSTR(j, i, k) ? static_cast<double>(D.CCCOEF(j, i, n) * sf) : ce;
    return {ce, cu, scur};
}

// The initial state from the heads in HNEW; the storage properties are
// brought to their internal form once per grid.
void swt_initial(GWFSWTMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const vuv7mpi::Partition& part) {
    auto st = swt_state(D);
    // This has to come before the conversion below, since swt_centre reads ESTPRV and ZCTR.
    interbed_stress::initial_state(G, st, kSwtWording, part);
    // Until this is set, write_compaction_arrays writes zeros for the three arrays of changes,
    // which have no starting values to be compared with.
    D.references = true;
    // A second pass would multiply the coefficients by the cell area again.
    if (D.converted) return;
    D.converted = true;
    for (int n = 1; n <= D.NIBSYS; ++n) {
        const int k = D.ISYSLAY(n);
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) <= 0) continue;
                double f = G.DELR(j) * G.DELC(i);
                // Both input forms end up in one internal form. A specific storage of 1e-5 with
                // area 100, void ratio 1 and centre stress 50 is multiplied by 100 x 2 x 50 =
                // 10000 and becomes 0.1. swt_coefficients divides by void ratio plus one and
                // centre stress again, so at the initial state the product is specific storage x
                // thickness x area.
                if (D.IIDXCMP == 0) {
                    f *= kSwtLog;
                } else {
                    const float e1 = 1.0f + D.VOIDR(j, i, n);
                    const float sc = swt_centre(D, G, j, i, k, n, 1, 1, part);
                    f = f * static_cast<double>(e1) * static_cast<double>(sc);
                }
                const auto ff = static_cast<float>(f);
                D.CRCOEF(j, i, n) *= ff;
                D.CCCOEF(j, i, n) *= ff;
            }
        }
    }
}

// Prints the stress arrays, then the storage properties in the form that was not read: indices if
// specific storages were given, specific storages if indices were. It undoes the internal form, so
// swt_initial must have run before it.
void swt_print_calculated(GWFSWTMODULE_DATA& D, GLOBAL::GLOBAL_DATA& G, const char* when) {
    const std::string heading = std::string(" The following is a calculated (or recalculated) ") + when;
    const interbed_stress::CalculatedArray arrays[] = {{D.IPRZC, D.IFMZC, &D.ZCTR, "CENTER ELEVATION"},
                                                       {D.IPRGS, D.IFMGS, &D.GSTRS, "GEOSTATIC STRESS"},
                                                       {D.IPRES, D.IFMES, &D.ESTRS, "EFFECTIVE STRESS"},
                                                       {D.IPRPC, D.IFMPC, &D.PCSTR, "PRECONSOL STRESS"}};
    interbed_stress::print_calculated(G, heading, arrays);
    if (D.IPREQ <= 0) return;
    const auto terms = GLOBAL::take_cell_terms(G, "SWT");
    vesk::Array<double, 3>& buf = *terms;
    // A view of the buffer's first plane, taken once: each pass below refills that plane and
    // prints it through this view.
    const auto plane = utl7::layer(std::as_const(buf), 1);
    for (int n = 1; n <= D.NIBSYS; ++n) {
        const int k = D.ISYSLAY(n);
        for (int pass = 0; pass < 2; ++pass) {
            const vesk::Array<float, 3>& s = pass == 0 ? D.CRCOEF : D.CCCOEF;
            for (int i = 1; i <= G.NUMROW; ++i) {
                for (int j = 1; j <= G.NUMCOL; ++j) {
                    if (G.IBOUND(j, i, k) == 0) {
                        buf(j, i, 1) = 0.0;
                        continue;
                    }
                    const double area = G.DELR(j) * G.DELC(i);
                    // The reverse of the conversion in swt_initial. With area 100, a held value of
                    // 0.1 is an index of 0.1 / 43.42942, about 0.0023; with centre stress 50 and
                    // void ratio 1 it is a specific storage of 0.1 / 10000 = 1e-5.
                    if (D.IIDXCMP != 0) {
                        buf(j, i, 1) = s(j, i, n) / (area * kSwtLog);
                    } else {
                        const float sc = interbed_stress::centre_stress(D.ESTRS(j, i, k), D.ZCTR(j, i, k),
                                                                        G.ZBOT(j, i, k), D.SGSAT(j, i));
                        const float e1 = 1.0f + D.VOIDR(j, i, n);
                        buf(j, i, 1) = s(j, i, n) / ((area * sc) * static_cast<double>(e1));
                    }
                }
            }
            swt_out(G.IOUT, " The following array is for system" + text_fields::iw(n, 4) + " of compressible interbeds:");
            const char* label = D.IIDXCMP != 0 ? (pass == 0 ? "   EQUIVALENT Cr" : "   EQUIVALENT Cc")
                                               : (pass == 0 ? " EQUIVALENT Sske" : " EQUIVALENT Sskv");
            interbed_output::print_array(plane, label, 1, 1, k, D.IFMEQ, G);
        }
    }
}

}  // namespace

void SGWF2SWT7PSV(int IGRID) { swt_records.save(IGRID); }
// ST, FM, BD and OT each call this first, because GWFSWTMODULE::g is one pointer shared by all
// grids.
void SGWF2SWT7PNT(int IGRID) { swt_records.point(IGRID); }
void GWF2SWT7DA(int IGRID) { swt_records.release(IGRID); }

// Works on the grid GLOBAL::g already points to. The reads follow the order of the records in the
// input file: counts and options, layers, print flags, gravities, arrays by system,
// preconsolidation, output control. Moving one read past another would misread what follows.
void GWF2SWT7AR(int IN, int IGRID, const vuv7mpi::Partition& PART) {
    using text_fields::iw;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nlay = G.NLAY;
    GWFSWTMODULE_DATA& D = swt_records.fresh(IGRID);
    D.IAPRFM.allocate(13);
    D.IASVUN.allocate(13);
    swt_out(IOUT, "SWT -- SUBSIDENCE FOR WATER-TABLE PACKAGE, VERSION 1, 03/01/25 INPUT READ FROM UNIT" + iw(IN, 3));
    interbed_stress::check_grid(G,
                                " SUBSIDENCE CANNOT BE USED IN SIMULATIONS IN WHICH STRESS PERIODS OTHER THAN THE ",
                                "  FIRST ARE STEADY-STATE. SIMULATION ABORTED.",
                                " STOPPING -- QUASI-3D confining beds cannot ",
                                "be used with SWT");
    interbed_stress::read_ints(IN, IOUT, {&D.ICMPCB, &D.NCMPOC, &D.NIBSYS, &D.ITHKVAR, &D.IVRVAR, &D.IPCOFF, &D.IIDXCMP});
    if (D.ICMPCB > 0) swt_out(IOUT, " CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT" + iw(D.ICMPCB, 3));
    package_file::check_output_unit(D.ICMPCB, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (ISWTCB)");
    // Each system and output-control record takes a line of its own.
    package_file::check_count_fits(D.NIBSYS, IN, IOUT, "NSYSTM");
    package_file::check_count_fits(D.NCMPOC, IN, IOUT, "ISWTOC");
    if (D.NCMPOC > 0) {
        swt_out(IOUT, " " + iw(D.NCMPOC, 4) + " OUTPUT CONTROL RECORDS FOR SUB-WT PACKAGE WILL BE READ.");
    }
    swt_out(IOUT, "");
    swt_out(IOUT, "      NUMBER OF SYSTEMS OF INTERBEDS FOR WT SUBSIDENCE:" + iw(D.NIBSYS, 3));
    swt_out(IOUT, D.ITHKVAR > 0 ? " THICKNESS OF INTERBEDS FOR SUB-WT PACKAGE WILL BE TREATED AS A FUNCTION OF "
                                  "SATURATED THICKNESS."
                                : " THICKNESS OF INTERBEDS FOR SUB-WT PACKAGE WILL BE TREATED AS A CONSTANT.");
    swt_out(IOUT, D.IVRVAR > 0 ? " VOID RATIO FOR SUB-WT PACKAGE WILL BE TREATED AS A VARIABLE."
                               : " VOID RATIO FOR SUB-WT PACKAGE WILL BE TREATED AS A CONSTANT.");
    if (D.IPCOFF != 0) {
        swt_out(IOUT, " ARRAYS OF OFFSET VALUES WILL BE READ AND ADDED TO INITIAL");
        swt_out(IOUT, " EFFECTIVE STRESS TO GET INITIAL PRECONSOLIDATION STRESS.");
    } else {
        swt_out(IOUT, " ARRAYS OF PRECONSOLIDATION STRESS WILL BE READ.");
    }
    if (D.IIDXCMP != 0) {
        swt_out(IOUT, " RECOMPRESSION AND COMPRESSION INDICIES WILL BE COMPUTED FROM");
        swt_out(IOUT, " INITIAL SPECIFIC STORAGE, VOID RATIO, AND EFFECTIVE STRESS.");
    } else {
        swt_out(IOUT, " RECOMPRESSION AND COMPRESSION INDICES WILL BE READ");
        swt_out(IOUT, " DIRECTLY INTO ARRAYS.");
    }
    // Past this point there is at least one system, so the arrays sized by NIBSYS are not empty.
    if (D.NIBSYS <= 0) {
        swt_out(IOUT, " NO LAYERS WITH INTERBED STORAGE WERE SPECIFIED IN INPUT.");
        swt_out(IOUT, " SIMULATION ABORTED.");
        USTOP(" ");
    }
    D.ISYSLAY.allocate(D.NIBSYS);
    swt_out(IOUT, "");
    swt_out(IOUT, " MODEL LAYER ASSIGNMENTS FOR EACH OF" + iw(D.NIBSYS, 3) + " SUB-WT SYSTEMS OF INTERBEDS:");
    interbed_stress::read_layers(IN, IOUT, D.NIBSYS, D.ISYSLAY);
    // The layer numbers serve as subscripts from here on, starting with the thickness check that
    // follows, so a wrong one has to stop the run now.
    interbed_stress::check_layers(D.ISYSLAY, D.NIBSYS, nlay, IOUT,
                                  " IMPROPER LAYER ASSIGNMENT FOR SUB-WT SYSTEM OF INTERBEDS.", " ABORTING...");
    interbed_stress::check_thickness(G, D.ISYSLAY, D.NIBSYS, " STOPPING-- zero or negative layer thickness ",
                                     " found at (row, column, layer):", "  Check layer elevation arrays in DIS input.",
                                     PART);
    // The last extent counts systems, not layers. Several systems may lie in one layer, and
    // ISYSLAY leads from a system to the layer whose heads and stresses it uses.
    for (auto* a : {&D.BEDTHK, &D.CRCOEF, &D.CCCOEF, &D.SYSCMP, &D.VOIDR}) a->allocate(nc, nr, D.NIBSYS);
    {
        auto st = swt_state(D);
        // Must precede read_gravities, which fills GSTRS, SGMOIST and SGSAT, and must follow the
        // reading of IPCOFF, which decides the size of PCOFFS.
        interbed_stress::allocate_state(st, nc, nr, nlay);
    }
    interbed_stress::read_ints(IN, IOUT, {&D.IPRZC, &D.IFMZC, &D.IPRGS, &D.IFMGS, &D.IPRES, &D.IFMES, &D.IPRPC,
                                          &D.IFMPC, &D.IPREQ, &D.IFMEQ});
    interbed_stress::read_gravities(D.GSTRS, D.SGMOIST, D.SGSAT,
                                    {"        GEOSTATIC STRESS", "  MOIST SPECIFIC GRAVITY", "   SAT. SPECIFIC GRAVITY"},
                                    IN, IOUT);
    for (int n = 1; n <= D.NIBSYS; ++n) {
        const int k = D.ISYSLAY(n);
        U2DREL(utl7::layer(D.BEDTHK, n), " SILT AND CLAY THICKNESS", nr, nc, k, IN, IOUT);
        // Either form is read into the same arrays. Only the label tells them apart here;
        // swt_initial brings both to the internal form.
        U2DREL(utl7::layer(D.CRCOEF, n), D.IIDXCMP != 0 ? "ELASTIC SPECIFIC STORAGE" : "     RECOMPRESSION INDEX", nr,
               nc, k, IN, IOUT);
        U2DREL(utl7::layer(D.CCCOEF, n), D.IIDXCMP != 0 ? "INELAS. SPECIFIC STORAGE" : "       COMPRESSION INDEX", nr,
               nc, k, IN, IOUT);
        U2DREL(utl7::layer(D.VOIDR, n), "              VOID RATIO", nr, nc, k, IN, IOUT);
        U2DREL(utl7::layer(D.SYSCMP, n), "     STARTING COMPACTION", nr, nc, k, IN, IOUT);
        interbed_stress::check_void_ratio(D.VOIDR, n, k, IOUT, " STOPPING -- NEGATIVE VOID RATIO OF SUB-WT SYSTEM",
                                          " AT (ROW,COL,LAY):", PART);
    }
    interbed_stress::read_preconsolidation(D.PCSTR, D.PCOFFS, D.IPCOFF != 0, "     PRECONSOL.   STRESS", IN, IOUT);
    // A steady first period still has to find the heads from which the initial stresses follow, so
    // the initial state is left to GWF2SWT7ST.
    if (G.ISSPER(1) != 0) {
        swt_out(IOUT, " Calculated arrays for SUBWT will be printed after initial steady-state stress period.");
    } else {
        swt_initial(D, G, PART);
        swt_print_calculated(D, G, "SUB-WT array at the start of the simulation:");
    }
    // The offsets must exist before the output control is read, since a record's periods and steps
    // are turned into columns of LOCFLG through them.
    D.NSTPBEF = interbed_output::step_offsets(G);
    interbed_stress::read_output_control(IN, IOUT, D.NCMPOC, kSwtFormatTexts, D.IAPRFM, D.IASVUN, D.NSTPBEF, D.LOCFLG);
    SGWF2SWT7PSV(IGRID);
}

void GWF2SWT7ST(int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2SWT7PNT(IGRID);
    GWFSWTMODULE_DATA& D = *GWFSWTMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // With a transient first period GWF2SWT7AR has already derived the state. With a steady one it
    // is done once, on entry to period 2, while HNEW still holds the steady heads.
    if (KPER != 2 || G.ISSPER(1) == 0) return;
    swt_initial(D, G, PART);
    swt_print_calculated(D, G, "SUB-WT array after the initial steady-state stress period:");
}

// Adds the release of the interbeds to the equations of their cells as a part that varies with
// head, in HCOEF, and a constant part, in RSIDE. The coefficient that applies is chosen anew from
// the latest heads at each call, so a cell may change between elastic and inelastic from one
// iteration to the next.
void GWF2SWT7FM(int KPER, int IGRID) {
    SGWF2SWT7PNT(IGRID);
    GWFSWTMODULE_DATA& D = *GWFSWTMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // Storage plays no part in a steady period.
    if (G.ISSPER(KPER) != 0) return;
    const float rdelt = 1.0f / GWFBASMODULE::g->DELT;
    // Centres and geostatic stress are renewed before the loop, which reads both.
    interbed_stress::centres(G, D.ZCTR);
    interbed_stress::geostatic(G, D.GSTRS, D.SGMOIST, D.SGSAT);
    for (int n = 1; n <= D.NIBSYS; ++n) {
        const int k = D.ISYSLAY(n);
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) <= 0) continue;
                const float bot = G.ZBOT(j, i, k);
                // An iterate may pass through a state that the step will not
                // end in; the centre stress is kept positive there and
                // checked at the end of the step.
                const float scen = std::max(
                    interbed_stress::centre_stress(D.ESTPRV(j, i, k), D.ZCTR(j, i, k), bot, D.SGSAT(j, i)), 1.0e-6f);
                // The factor 1/DELT makes the coefficients rates, as the flow equation needs;
                // GWF2SWT7BD passes 1 to get volumes.
                const auto [ce, cu, scur] = swt_coefficients(D, G, j, i, k, n, G.HNEW(j, i, k), scen, rdelt);
                // HCOEF x head - RSIDE equals the release that GWF2SWT7BD books. Take ce 1, cu 10,
                // geostatic stress 120, bottom 30, preconsolidation stress 60 and previous stress
                // 50: RSIDE gets -1500 + 540 + 50 = -910 and HCOEF gets -10, so at head 80 the
                // release is -800 + 910 = 110. Both terms are added, as systems in one layer share
                // the cell.
                G.RSIDE(j, i, k) += static_cast<float>(-(static_cast<double>(D.GSTRS(j, i, k)) + bot) * cu +
                                                       D.PCSTR(j, i, k) * (cu - ce) + D.ESTPRV(j, i, k) * ce);
                G.HCOEF(j, i, k) += static_cast<float>(-cu);
            }
        }
    }
}

// Expects the final heads of the step in HNEW and must run once per step, because it adds to
// SYSCMP and may change void ratio and thickness.
void GWF2SWT7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2SWT7PNT(IGRID);
    GWFSWTMODULE_DATA& D = *GWFSWTMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const bool cbc = B.ICBCFL != 0 && D.ICMPCB > 0;
    const bool transient = G.ISSPER(KPER) == 0;
    double vin = 0.0;
    double vout = 0.0;
    {
        const auto terms = GLOBAL::take_cell_terms(G, "SWT");
        vesk::Array<double, 3>& buf = *terms;
        // Cells without active interbeds, and all cells in a steady period, are saved as zero; the
        // buffer may hold other values when it is taken.
        buf.fill(0.0);
        if (transient) {
            const float rdelt = 1.0f / B.DELT;
            for (int n = 1; n <= D.NIBSYS; ++n) {
                const int k = D.ISYSLAY(n);
                for (int i = 1; i <= G.NUMROW; ++i) {
                    for (int j = 1; j <= G.NUMCOL; ++j) {
                        if (G.IBOUND(j, i, k) <= 0) continue;
                        // Unlike GWF2SWT7FM, which raises a low centre stress to a small positive
                        // one, the finished step has to have a positive stress or the run stops.
                        const float scen = swt_centre(D, G, j, i, k, n, KSTP, KPER, PART);
                        const auto [ce, cu, scur] = swt_coefficients(D, G, j, i, k, n, G.HNEW(j, i, k), scen, 1.0f);
                        // The volume released over the step, elastic up to the preconsolidation
                        // stress and inelastic beyond it. With ce 1, cu 10, previous stress 50,
                        // preconsolidation stress 60 and current stress 70 it is -540 - 50 + 700 =
                        // 110, that is 10 x 1 + 10 x 10.
                        const auto dv =
                            static_cast<float>((-(cu - ce) * D.PCSTR(j, i, k) - ce * D.ESTPRV(j, i, k)) + cu * scur);
                        // Volume over cell area is the change in thickness: 110 over an area of
                        // 100 is a compaction of 1.1, and a negative value is expansion.
                        const auto db = static_cast<float>(dv / (G.DELR(j) * G.DELC(i)));
                        D.SYSCMP(j, i, n) += db;
                        if (D.IVRVAR > 0) {
                            // The volume of solids, thickness / (1 + void ratio), is kept. A
                            // compaction of 0.1 in a thickness of 10 at void ratio 1 gives eps =
                            // -0.01, void ratio 0.98 and thickness 9.9, and 9.9 / 1.98 is still 5.
                            // Strain uses the thickness before its update, and a bed of no
                            // thickness gets none.
                            const float eps = D.BEDTHK(j, i, n) > 0.0f ? -db / D.BEDTHK(j, i, n) : 0.0f;
                            D.VOIDR(j, i, n) = (1.0f + eps) * D.VOIDR(j, i, n) + eps;
                            D.BEDTHK(j, i, n) = (1.0f + eps) * D.BEDTHK(j, i, n);
                        }
                        buf(j, i, k) += dv * rdelt;
                        // Compaction is carried forward in each active cell of the box, but only
                        // the cells this process owns enter the sums, so that no cell counts twice
                        // in a partitioned run.
                        if (!PART.owns(j, i)) continue;
                        // Expanding beds take water up, which leaves the flow system and counts as
                        // outflow; compacting beds release it as inflow.
                        if (dv < 0.0f) {
                            vout -= dv;
                        } else {
                            vin += dv;
                        }
                    }
                }
            }
        }
        if (cbc) {
            UBUDSV(KSTP, KPER, kSwtBudget, D.ICMPCB,
                   std::span<const double>(buf.data(), static_cast<std::size_t>(buf.size())), G.NUMCOL, G.NUMROW,
                   G.NLAY, G.IOUT);
        }
    }
    // The sums are volumes up to here and become rates now; in a steady period they are zero.
    const double r = transient ? 1.0 / static_cast<double>(B.DELT) : 0.0;
    gwf2bas7::add_budget_entry(B, G.IOUT, vin * r, vout * r, kSwtBudget);
    auto st = swt_state(D);
    // Has to stay behind the loop, which needs ESTPRV and PCSTR as they stood when the step began.
    // It is called for steady steps too.
    interbed_stress::end_of_step(G, st, kSwtWording, PART);
}

void GWF2SWT7OT(int KSTP, int KPER, int IGRID) {
    SGWF2SWT7PNT(IGRID);
    const GWFSWTMODULE_DATA& D = *GWFSWTMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // Filled by position. The fourth value is the step's column in LOCFLG: if period 1 has 10
    // steps, step 3 of period 2 is column 13.
    const interbed_output::CompactionArrays a{D.IAPRFM, D.IASVUN, D.LOCFLG, D.NSTPBEF(KPER) + KSTP, D.NIBSYS,
                                              D.ISYSLAY, D.SYSCMP, D.VOIDR, D.BEDTHK, D.PCSTR, D.PCSTR0, D.GSTRS,
                                              D.GSTRS0, D.ESTRS, D.ESTRS0, D.ZCTR, D.references};
    interbed_output::write_compaction_arrays(a, kSwtTexts, KSTP, KPER, G);
}
