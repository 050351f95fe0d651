// Set-up of the parallel Krylov solver: the options of the VUV file, the
// solver data of the grid, the equation numbering, the compressed-row
// structure, the ordering and the preconditioner structure; the per-grid
// records.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "rcm.hpp"
#include "vuv7.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_xch.hpp"
#include "vuv7mpiutl.hpp"
#include "vuv7mpiwrp.hpp"
#include "vesk_array.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;

// The static is built on the first call and shared by the whole program. VUV7AR, VUV7PSV, VUV7PNT
// and VUV7DA all reach the per-grid records through this one function, so they work on the same
// store, the one bound to PKSMODULE::g.
grid_store::GridStore<PKSMODULE_DATA>& vuv_ar_records() {
    static grid_store::GridStore<PKSMODULE_DATA> r{PKSMODULE::g};
    return r;
}

const std::string kRule75 = " " + std::string(75, '-');

// A failed option check: the message after two empty lines, then the stop,
// each followed by where reading the VUV file on IN had come to.
[[noreturn]] void vuv_ar_refuse(int IN, int IOUT, const std::string& listing, const std::string& stop) {
    // Where the reader stands is taken once, before any output, and goes into both the listing and
    // the stop message. The function is noreturn, so the checks that call it need no else branch
    // behind them.
    const std::string where = package_file::where_reading(IN);
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, listing);
    listing_out::line(IOUT, where);
    USTOP(stop + "\n" + where);
}

// The callers choose the blanks so that the equals signs line up: in the option echo, 2 blanks
// with a 40-character label and 6 blanks with a 36-character label both end in column 42. Change
// the blanks whenever a label changes length.
void item_i(int IOUT, int blanks, const std::string& label, int v) {
    listing_out::line(IOUT, std::string(static_cast<std::size_t>(blanks), ' ') + label +
                                listing_out::edit("(I9)", {v}));
}
void item_g(int IOUT, int blanks, const std::string& label, float v) {
    listing_out::line(IOUT, std::string(static_cast<std::size_t>(blanks), ' ') + label +
                                listing_out::edit("(G15.5)", {v}));
}
void item_s(int IOUT, int blanks, const std::string& label, const std::string& v) {
    listing_out::line(IOUT, std::string(static_cast<std::size_t>(blanks), ' ') + label + "    " + v);
}

// A 1-based array of n entries (n below 1 gives none), zero-filled.
template <class T>
void alloc(PKSMODULE::Vec<T>& v, long long n, T fill = T{}) {
    // The array gets n + 1 entries, so that index n is valid and data() can be handed as it is to
    // routines counting from 1. With n = 0 or less, entry 0 still exists. Tests of an array's size
    // must allow for this extra entry, as vuv7::factor_storage does.
    v.assign(static_cast<std::size_t>(std::max<long long>(n, 0) + 1), fill);
    // Entry 0 is outside the 1-based range and stays zero even where the fill is something else,
    // such as the 1.0 of the scaling vectors.
    v[0] = T{};
}

// The options of a VUV file that names none.
void vuv_ar_defaults(PKSMODULE_DATA& D, int& MXITER, int IOUT) {
    // Every option is set here before the first keyword is read, so a record never carries a
    // setting over. ICNVGOPT has to start at 0 in particular, as the norm keywords take any other
    // value to mean that a norm was already chosen.
    MXITER = 1000;
    D.INNERIT = 50;
    D.GMRES_RESTART = 30;
    D.ISOLVER = 1;
    D.NPC = 2;
    D.NOPT = 1;
    D.ISCL = 0;
    D.IORD = 0;
    D.HCLOSEPKS = 0.001f;
    D.RCLOSEPKS = 0.1f;
    D.DAMP = 1.0f;
    D.DAMPT = 1.0f;
    D.RELAX = 1.0f;
    // A negative value means that the file gave none. vuv_ar_check replaces it once the method is
    // known: 0 for methods 1 and 3, 5 for method 2.
    D.RESIDUAL_UPDATE = -999;
    D.IFILL = 0;
    D.DROPTOL = 0.0f;
    D.NCORESM = 1;
    D.NCORESV = 1;
    D.IPRPKS = 1;
    D.MUTPKS = 1;
    D.IUNITPKS = IOUT;
    D.INEXACT = 1;
    D.ICNVGOPT = 0;
    D.EXPLINSYS = false;
}

// The keyword lines up to END.
void vuv_ar_keywords(PKSMODULE_DATA& D, int IN, int& MXITER, int IOUT) {
    std::string LINE(200, ' ');
    for (;;) {
        // The line is blanked on each pass, so that a short line can not keep the tail of a longer
        // one before it.
        LINE.assign(200, ' ');
        URDCOM(IN, IOUT, LINE);
        // LLOC is the read position within the line. It starts at 1 for each new line and is
        // carried on by the URWORD calls, so a value is looked for behind its keyword and not at
        // the start again.
        int LLOC = 1, ISTART = 0, ISTOP = 0, N = 0;
        float R = 0.0f;
        URWORD(LINE, LLOC, ISTART, ISTOP, 1, N, R, IOUT, IN);
        // ISTART and ISTOP count from 1 and both belong to the word: for a line "NPC 2" they are 1
        // and 3, which gives substr(0, 3). If ISTOP lies before ISTART the length becomes 0 and
        // the word is empty, instead of a negative length turning into a huge unsigned one.
        const std::string word = LINE.substr(static_cast<std::size_t>(ISTART - 1),
                                             static_cast<std::size_t>(std::max(ISTOP - ISTART + 1, 0)));
        // The two readers differ in the conversion code, 2 for an integer and 3 for a real. Each
        // passes the loop's N or R for the result that it does not need, so an option is changed
        // only through v.
        auto ival = [&](int& v) { URWORD(LINE, LLOC, ISTART, ISTOP, 2, v, R, IOUT, IN); };
        auto rval = [&](float& v) { URWORD(LINE, LLOC, ISTART, ISTOP, 3, N, v, IOUT, IN); };
        if (word == "MXITER") ival(MXITER);
        else if (word == "INNERIT") ival(D.INNERIT);
        else if (word == "GMRES_RESTART") ival(D.GMRES_RESTART);
        else if (word == "ISOLVER") ival(D.ISOLVER);
        else if (word == "NPC") ival(D.NPC);
        else if (word == "NOPT") ival(D.NOPT);
        else if (word == "ISCL") ival(D.ISCL);
        else if (word == "IORD") ival(D.IORD);
        else if (word == "HCLOSEPKS") rval(D.HCLOSEPKS);
        else if (word == "RCLOSEPKS") rval(D.RCLOSEPKS);
        else if (word == "DAMP") rval(D.DAMP);
        else if (word == "DAMPT") rval(D.DAMPT);
        else if (word == "RELAX") rval(D.RELAX);
        else if (word == "RESIDUAL_UPDATE") ival(D.RESIDUAL_UPDATE);
        else if (word == "IFILL") ival(D.IFILL);
        else if (word == "DROPTOL") rval(D.DROPTOL);
        else if (word == "NCORESM") ival(D.NCORESM);
        else if (word == "NCORESV") ival(D.NCORESV);
        else if (word == "IPRPKS") ival(D.IPRPKS);
        else if (word == "MUTPKS") ival(D.MUTPKS);
        else if (word == "IUNITPKS") ival(D.IUNITPKS);
        else if (word == "EXACT") D.INEXACT = 0;
        else if (word == "L2NORM") {
            // The test is for any norm chosen earlier, so the order of the two norm keywords makes
            // no difference: whichever comes second stops the run.
            if (D.ICNVGOPT != 0) {
                vuv_ar_refuse(IN, IOUT, "VUV7AR: L2NORM CAN NOT BE SPECIFIED WITH RELATIVE-L2NORM",
                       "VUV7AR: L2NORM OR RELATIVE-L2NORM OPTION");
            }
            D.ICNVGOPT = 1;
        } else if (word == "RELATIVE-L2NORM") {
            if (D.ICNVGOPT != 0) {
                vuv_ar_refuse(IN, IOUT, "VUV7AR: RELATIVE-L2NORM CAN NOT BE SPECIFIED WITH L2NORM",
                       "VUV7AR: RELATIVE-L2NORM OR L2NORM OPTION");
            }
            D.ICNVGOPT = 2;
        } else if (word == "EXPLINSYS") {
            // The value goes through a local integer because the option is a flag: 1 or more turns
            // it on, 0 or a negative number turns it off.
            int v = 0;
            ival(v);
            D.EXPLINSYS = v > 0;
        } else if (word == "END") {
            break;
        } else {
            // An unknown word does not stop the run. It is listed, the rest of its line is
            // ignored, and reading goes on with the next line.
            listing_out::line(IOUT, "UNRECOGNIZED VUV OPTION: " + (word.empty() ? std::string(" ") : word));
        }
    }
}

// Values the solve could not run with stop the run; some are set to what
// the method needs.
void vuv_ar_check(PKSMODULE_DATA& D, int MXITER, int IN, int IOUT) {
    // The order of the checks matters. Thread counts may change NOPT before NOPT is tested, and
    // GMRES may change ICNVGOPT before the echo uses it. Later steps rely on the ranges kept here:
    // NPC, ISOLVER and ICNVGOPT select table entries or switch cases, and MXITER and INNERIT size
    // the histories.
    if (D.NPC < 0 || D.NPC > 3) {
        vuv_ar_refuse(IN, IOUT, "VUV7AR: NPC MUST BE >= 0 AND <= 3", "VUV7AR: NPC MUST BE >= 0 AND <= 3");
    }
    if (D.ISCL != 0 && D.ISCL != 1) vuv_ar_refuse(IN, IOUT, "VUV7AR: ISCL MUST BE 0 OR 1", "VUV7AR: ISCL MUST BE 0 OR 1");
    if (D.IORD != 0 && D.IORD != 1) vuv_ar_refuse(IN, IOUT, "VUV7AR: IORD MUST BE 0 OR 1", "VUV7AR: IORD MUST BE 0 OR 1");
    // Asking for more than one chunk implies the threaded option: NOPT = 1 with NCORESV = 4 goes
    // on as NOPT = 2, which later makes VUV7AR call vuv_ar_threads.
    if (D.NCORESM > 1 || D.NCORESV > 1) D.NOPT = 2;
    // Every chunked kernel needs at least one chunk, whatever NOPT says.
    if (D.NCORESM < 1) vuv_ar_refuse(IN, IOUT, "VUV7AR: NCORESM MUST BE > 0", "VUV7AR: NCORESM MUST BE > 0");
    if (D.NCORESV < 1) vuv_ar_refuse(IN, IOUT, "VUV7AR: NCORESV MUST BE > 0", "VUV7AR: NCORESV MUST BE > 0");
    // NRPROC is stored here for the whole set-up. vuv_ar_require_equations reads it to decide
    // whether the equation count has to be compared between processes, so the options must be read
    // before that step.
    VUV7MPIGETNRPROC(D.NRPROC);
    // GMRES runs with the L2 norm only, so this replaces the default norm and also a
    // RELATIVE-L2NORM given in the file. The change is listed, as the echo will differ from what
    // the file says.
    if (D.ISOLVER == 3 && D.ICNVGOPT != 1) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "VUV7AR: RESETTING ICNVGOPT TO 1 FOR GMRES");
        D.ICNVGOPT = 1;
    }
    // The test is written as not greater than zero, rather than as less than or equal, so that a
    // NaN is refused as well: every comparison with a NaN is false.
    if (!(D.HCLOSEPKS > 0.0f)) vuv_ar_refuse(IN, IOUT, "VUV7AR: HCLOSE MUST BE > 0.0", "VUV7AR: HCLOSE MUST BE > 0.0");
    if (!(D.RCLOSEPKS > 0.0f)) vuv_ar_refuse(IN, IOUT, "VUV7AR: RCLOSE MUST BE > 0.0", "VUV7AR: RCLOSE MUST BE > 0.0");
    if (D.IPRPKS <= 0) D.IPRPKS = 999;
    if (D.MUTPKS < 0 || D.MUTPKS > 3) {
        vuv_ar_refuse(IN, IOUT, "VUV7AR: MUTPKS MUST BE 0, 1, 2, OR 3", "VUV7AR: MUTPKS MUST BE 0, 1, 2, OR 3");
    }
    if (D.IUNITPKS <= 0) D.IUNITPKS = IOUT;
    // A method outside 1 to 3 passes through here with the value still negative, but it is refused
    // by the method check that follows.
    if (D.RESIDUAL_UPDATE < 0) {
        if (D.ISOLVER == 1 || D.ISOLVER == 3) D.RESIDUAL_UPDATE = 0;
        else if (D.ISOLVER == 2) D.RESIDUAL_UPDATE = 5;
    }
    // Values the solve could not run with: a method other than the three,
    // and sizes that would leave the iteration arrays empty.
    if (D.ISOLVER < 1 || D.ISOLVER > 3) {
        vuv_ar_refuse(IN, IOUT, "VUV7AR: ISOLVER MUST BE 1, 2 OR 3", "VUV7AR: ISOLVER MUST BE 1, 2 OR 3");
    }
    if (D.NOPT != 1 && D.NOPT != 2) vuv_ar_refuse(IN, IOUT, "VUV7AR: NOPT MUST BE 1 OR 2", "VUV7AR: NOPT MUST BE 1 OR 2");
    if (MXITER < 1) vuv_ar_refuse(IN, IOUT, "VUV7AR: MXITER MUST BE > 0", "VUV7AR: MXITER MUST BE > 0");
    if (D.INNERIT < 1) vuv_ar_refuse(IN, IOUT, "VUV7AR: INNERIT MUST BE > 0", "VUV7AR: INNERIT MUST BE > 0");
    // The restart length is tested for GMRES alone. For the other methods vuv_ar_iteration_vectors
    // sets it to 1, whatever the file gave.
    if (D.ISOLVER == 3 && D.GMRES_RESTART < 1) {
        vuv_ar_refuse(IN, IOUT, "VUV7AR: GMRES_RESTART MUST BE > 0", "VUV7AR: GMRES_RESTART MUST BE > 0");
    }
    if (D.IFILL < 0) vuv_ar_refuse(IN, IOUT, "VUV7AR: IFILL MUST BE >= 0", "VUV7AR: IFILL MUST BE >= 0");
}

// This runs after vuv_ar_check, so it shows the values the solve will use, including those the
// check replaced, and can index its tables without testing the range. It changes nothing in D.
void vuv_ar_echo(const PKSMODULE_DATA& D, int MXITER, int IOUT) {
    using vuv7::method_name;
    using vuv7::preconditioner_name;
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(D.ISOLVER == 1 ? 18 : 11, ' ') + "SOLUTION BY THE " + method_name(D.ISOLVER) +
                                " METHOD");
    listing_out::line(IOUT, kRule75);
    static const char* const kNorm[] = {"INFINITY NORM", "L2 NORM", "RELATIVE L2 NORM"};
    // Text is padded to w characters but never cut: when the string is longer, the larger of the
    // two widths keeps it whole. "REVERSE CUTHILL-MCKEE" has 21 characters, which is why the
    // reordering line asks for 21 and not 16.
    auto name = [](const char* s, int w) {
        std::string t(s);
        t.resize(static_cast<std::size_t>(std::max<int>(w, static_cast<int>(t.size()))), ' ');
        return t;
    };
    item_i(IOUT, 2, "MAXIMUM NUMBER OF CALLS TO VUV ROUTINE =", MXITER);
    item_i(IOUT, 6, "MAXIMUM ITERATIONS PER CALL TO VUV =", D.INNERIT);
    item_i(IOUT, 13, "MATRIX PRECONDITIONING TYPE =", D.NPC);
    item_s(IOUT, 19, "MATRIX PRECONDITIONER =", name(preconditioner_name(D.NPC), 16));
    item_i(IOUT, 21, "MATRIX SCALING TYPE =", D.ISCL);
    item_s(IOUT, 26, "MATRIX SCALING =", name(D.ISCL == 1 ? "DIAGONAL" : "NONE", 16));
    item_i(IOUT, 18, "MATRIX REORDERING TYPE =", D.IORD);
    item_s(IOUT, 23, "MATRIX REORDERING =", name(D.IORD == 1 ? "REVERSE CUTHILL-MCKEE" : "NONE", 21));
    item_i(IOUT, 18, "HARDWARE SOLUTION TYPE =", D.NOPT);
    item_s(IOUT, 23, "HARDWARE SOLUTION =", name(D.NOPT == 2 ? "CPU-OPENMP" : "CPU", 16));
    item_g(IOUT, 7, "HEAD CHANGE CRITERION FOR CLOSURE =", D.HCLOSEPKS);
    item_g(IOUT, 3, "RESIDUAL CHANGE CRITERION FOR CLOSURE =", D.RCLOSEPKS);
    item_i(IOUT, 13, "RESIDUAL CONVERGENCE OPTION =", D.ICNVGOPT);
    // ICNVGOPT is the direct index into the three names: 0 without a norm keyword, 1 for L2NORM
    // and 2 for RELATIVE-L2NORM. A further norm needs an entry in the table as well as a keyword.
    item_s(IOUT, 15, "RESIDUAL CONVERGENCE NORM =", name(kNorm[D.ICNVGOPT], 16));
    item_s(IOUT, 24, "INEXACT SOLUTION =", D.INEXACT > 0 ? "T" : "F");
    listing_out::line(IOUT, std::string(15, ' ') + "RESIDUAL UPDATE FREQUENCY =" + "  " +
                                listing_out::edit("(I9)", {D.RESIDUAL_UPDATE}));
    item_g(IOUT, 23, "RELAXATION FACTOR =", D.RELAX);
    item_g(IOUT, 11, "STEADY-STATE DAMPENING FACTOR =", D.DAMP);
    item_g(IOUT, 14, "TRANSIENT DAMPENING FACTOR =", D.DAMPT);
    item_i(IOUT, 4, "SOLVER CONVERGENCE PRINTOUT INTERVAL =", D.IPRPKS);
    item_i(IOUT, 6, "SOLVER CONVERGENCE PRINTING OPTION =", D.MUTPKS);
    listing_out::line(IOUT, std::string(18, ' ') + "PRINTING IS LIMITED(1) OR SUPPRESSED (>1)");
    item_i(IOUT, 12, "VUV CONVERGENCE OUTPUT UNIT =", D.IUNITPKS);
    if (D.NPC == 3) {
        item_i(IOUT, 8, "MILUT PRECONDITIONER FILL LEVELS =", D.IFILL);
        item_g(IOUT, 20, "MILUT DROP TOLERENCE =", D.DROPTOL);
        listing_out::line(IOUT, kRule75);
    }
    if (D.ISOLVER == 3) item_i(IOUT, 17, "GMRES RESTART FREQUENCY =", D.GMRES_RESTART);
    listing_out::line(IOUT, kRule75);
}

}  // namespace

namespace vuv7 {

// Every value other than 1 and 2 gives the GMRES name. The options check lets only 1 to 3 through,
// so a new method must be added both there and here.
const char* method_name(int ISOLVER) {
    if (ISOLVER == 1) return "CONJUGATE-GRADIENT";
    if (ISOLVER == 2) return "BICONJUGATE-GRADIENT STABILIZED";
    return "GENERALIZED MINIMAL RESIDUAL";
}

const char* preconditioner_name(int NPC) {
    static const char* const kPc[] = {"JACOBI", "MIC0", "MILU0", "MILUT"};
    return NPC >= 0 && NPC <= 3 ? kPc[NPC] : "";
}

// Sets entries 1 to N of a 1-based array, chunk after chunk. The chunk length is N / NCORES
// rounded up: N = 10 with 4 chunks gives length 3 and the ranges 1-3, 4-6, 7-9 and 10-10. The cut
// at N keeps the last chunk inside the array and leaves surplus chunks empty; N = 0 writes
// nothing.
void SPKS_ISET(int NCORES, int N, int IVAL, int* IARR1) {
    if (NCORES < 1) return;
    const int chunk = NCORES == 1 ? N : (N - 1) / NCORES + 1;
    for (int c = 0; c < NCORES; ++c) {
        const int a = c * chunk + 1;
        const int b = std::min(N, (c + 1) * chunk);
        for (int i = a; i <= b; ++i) IARR1[i] = IVAL;
    }
}

// The order is fixed: defaults first, so that the keywords override them, then the checks on the
// combined result, then the echo of the checked values. MXITER goes back to the caller by
// reference, while the other options stay in D.
void read_options(PKSMODULE_DATA& D, int IN, int& MXITER, int IOUT) {
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " VUV -- PARALLEL KRYLOV SOLUTION PACKAGE, VERSION 1.0");
    listing_out::line(IOUT, "         INCLUDES SERIAL AND PARALLEL SUPPORT");

    vuv_ar_defaults(D, MXITER, IOUT);
    vuv_ar_keywords(D, IN, MXITER, IOUT);
    vuv_ar_check(D, MXITER, IN, IOUT);
    vuv_ar_echo(D, MXITER, IOUT);
}

// The largest (column - row) of a compressed-row structure.
static long long structure_reach(int n, const int* ia, const int* ja) {
    // Starting from 0 means the result is never negative: a structure with nothing right of the
    // diagonal gives 0. A row 2 with columns 2, 1, 3 and 5 gives 5 - 2 = 3.
    long long r = 0;
    for (int i = 1; i <= n; ++i) {
        for (int k = ia[i]; k < ia[i + 1]; ++k) r = std::max<long long>(r, ja[k] - i);
    }
    return r;
}

// Makes the row-compressed factor arrays at full size, from the NPC sizes that the set-up stored
// in D. It can be called again at no cost, because it returns when PCVAL and PCW already have
// their size. IAROWW and JACOLW must be set beforehand, as the factor structure is derived from
// them.
void factor_storage(PKSMODULE_DATA& D) {
    const int NIAC = D.NIAC, NNZ = D.NNZ;
    // The + 1 is the unused entry 0 that alloc adds. In the short form left by vuv_ar_storage,
    // PCVAL holds NIAC values and PCW none, so with equations present the sizes differ and the
    // arrays are built.
    if (D.PCVAL.size() == static_cast<std::size_t>(std::max(D.NPCVAL, 0)) + 1 &&
        D.PCW.size() == static_cast<std::size_t>(std::max(D.NPCW, 0)) + 1) {
        return;  // full size already
    }
    alloc(D.PCIW, D.NPCIW);
    alloc(D.PCW, D.NPCW);
    // The pivots held so far stay: the bands' sweeps read them until the
    // next factorisation.
    PKSMODULE::Vec<double> held = std::move(D.PCVAL);
    alloc(D.PCVAL, D.NPCVAL);
    // The new array is zero-filled and then takes over the old values from the front, up to the
    // shorter of the two lengths. Held pivots keep their index, 1 to NIAC, and the places behind
    // them stay zero.
    std::copy(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(std::min(held.size(), D.PCVAL.size())),
              D.PCVAL.begin());
    alloc(D.PCIA, D.NPCIA + 1);
    alloc(D.PCJA, D.NPCJA);
    alloc(D.PCIA0, D.NPCIA0 + 1);
    alloc(D.PCJA0, D.NPCJA0);
    if (D.NPC == 1 || D.NPC == 2) {
        const int* sia = D.IAROWW.data();
        const int* sja = D.JACOLW.data();
        SPKS_PCCRS(NIAC, NNZ, sia, sja, D.PCIA.data(), D.PCJA.data());
        // The saved structure is PCIA and PCJA as far as they go: a process
        // without equations has a single row pointer and no column.
        const int nia = std::min(D.NPCIA0 + 1, D.NPCIA + 1);
        const int nja = std::min(D.NPCJA0, D.NPCJA);
        for (int i = 1; i <= nia; ++i) D.PCIA0[static_cast<std::size_t>(i)] = D.PCIA[static_cast<std::size_t>(i)];
        for (int i = 1; i <= nja; ++i) D.PCJA0[static_cast<std::size_t>(i)] = D.PCJA[static_cast<std::size_t>(i)];
    }
}

}  // namespace vuv7

namespace {

// Histories of the inner iterations and the store of the damping. The
// history holds an entry for every inner iteration of a time step: a
// capacity that no int holds, or whose tables pass the machine's memory, is
// refused.
void vuv_ar_histories(PKSMODULE_DATA& D, int MXITER, long long ncells, int IN, int IOUT) {
    // The product is formed in 64 bits, since two valid ints can exceed an int. The defaults give
    // 1000 * 50 = 50000 entries, at 44 bytes each about 2.2 MB.
    const long long mxhist = static_cast<long long>(MXITER) * D.INNERIT;
    constexpr long long kEntryBytes = 5 * 4 + 2 * 3 * 4;  // five values and two cell locations
    // Dividing the memory by the entry size, instead of multiplying the count by it, keeps the
    // comparison itself from overflowing. The test must come before the cast to int and the
    // allocations.
    if (mxhist > std::numeric_limits<int>::max() || mxhist > vesk::physical_memory_bytes() / kEntryBytes) {
        package_file::stop_in_file(IN, IOUT, "VUV7AR: MXITER TIMES INNERIT (" + std::to_string(mxhist) +
                                                 ") IS MORE INNER ITERATIONS THAN THE HISTORY OF A TIME STEP CAN HOLD");
    }
    D.MXHIST = static_cast<int>(mxhist);
    alloc(D.IFIRSTHIST, D.MXHIST);
    alloc(D.HCHGHIST, D.MXHIST);
    alloc(D.RESHIST, D.MXHIST);
    alloc(D.L2HIST, D.MXHIST);
    alloc(D.RL2HIST, D.MXHIST);
    D.LHCHHIST.allocate(3, std::max(D.MXHIST, 0));
    D.LRESHIST.allocate(3, std::max(D.MXHIST, 0));
    // A copy for the whole grid is needed only if one of the two damping factors differs from 1;
    // otherwise a single entry stands in, so the array still exists.
    D.NHOLD = (D.DAMP != 1.0f || D.DAMPT != 1.0f) ? static_cast<int>(ncells) : 1;
    alloc(D.HOLDPKS, D.NHOLD);
    // The counters must be zero before vuv_ar_number_equations, which only adds to NIAC and NNZ.
    D.NITERTS = D.NNZ = D.NIAC = D.NIABCGS = D.NIAGMRES = D.NPCIW = D.NPCW = 0;
}

// Equations of the variable-head cells, layer by layer, row by row, column
// fastest; each with its neighbours that have one too.
void vuv_ar_number_equations(PKSMODULE_DATA& D) {
    // Gives each cell with IVHEAD above 0 the next equation number, from 1, and counts the entries
    // of the matrix. Other cells keep the 0 that VUV7AR put into ICELLEQ. Three such cells in a
    // line become equations 1, 2 and 3 with 2 + 3 + 2 = 7 entries.
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL, nr = G.NUMROW, nl = G.NLAY;
    const long long npl = static_cast<long long>(nc) * nr;
    const int* iv = G.IVHEAD.data();
    auto has = [&](long long n) { return iv[n] > 0; };
    int* eq = D.ICELLEQ.data();
    for (int k = 0; k < nl; ++k) {
        for (int i = 0; i < nr; ++i) {
            for (int j = 0; j < nc; ++j) {
                // The offset counts from 0 with columns fastest. In a grid of 10 columns and 5
                // rows, k = 1, i = 2, j = 3 gives 50 + 20 + 3 = 73; the neighbours are then 1, nc
                // or npl away.
                const long long n = k * npl + static_cast<long long>(i) * nc + j;
                if (!has(n)) continue;
                eq[n] = ++D.NIAC;
                // The count starts at 1 for the diagonal. The six tests must stay the same as
                // those in vuv_ar_row_structure, which fills arrays sized by this sum.
                int m = 1;
                if (k > 0 && has(n - npl)) ++m;
                if (i > 0 && has(n - nc)) ++m;
                if (j > 0 && has(n - 1)) ++m;
                if (j < nc - 1 && has(n + 1)) ++m;
                if (i < nr - 1 && has(n + nc)) ++m;
                if (k < nl - 1 && has(n + npl)) ++m;
                D.NNZ += m;
            }
        }
    }
}

// A model without any variable-head cell has nothing to solve. A process
// whose part of the grid (box and overlap) holds none takes part in the
// solve all the same, with an empty system: it meets the others in every
// exchange and adds nothing to their sums, so the run solves what one
// process solves.
void vuv_ar_require_equations(const PKSMODULE_DATA& D) {
    // The decision rests on the largest count over all processes, so they all come to the same
    // answer. With more than one process each of them must reach this call, including those that
    // have equations.
    int niacmax = D.NIAC;
    if (D.NRPROC > 1) VUV7MPIWRPALLMAXI(&niacmax, 1);
    if (niacmax == 0) {
        if (D.NIAC == 0) {
            int rank = 0;
            VUV7MPIGETMYRANK(rank);
            listing_out::line(0, " Error P" + listing_out::edit("(I3.3)", {rank}) + " : no active cells (NIAC=0)");
        }
        VUV7MPIWRPFINALIZE();
        USTOP(" ");
    }
}

// The vectors of the methods, the preconditioner's work space and the
// scaling.
void vuv_ar_iteration_vectors(PKSMODULE_DATA& D) {
    const int NIAC = D.NIAC, NNZ = D.NNZ;
    alloc(D.IEQCELL, NIAC);
    alloc(D.IAROW, NIAC + 1);
    alloc(D.JACOL, NNZ);
    alloc(D.BRHS, NIAC);
    alloc(D.XSOL, NIAC);
    alloc(D.RVEC, NIAC);
    alloc(D.ZVEC, NIAC);
    alloc(D.PVEC, NIAC);
    alloc(D.QVEC, NIAC);
    // Vectors that the chosen method does not use get one entry instead of NIAC. This saves memory
    // and still leaves a valid array to pass on.
    D.NIABCGS = D.ISOLVER == 2 ? NIAC : 1;
    alloc(D.BCGVEC1, D.NIABCGS);
    alloc(D.BCGVEC2, D.NIABCGS);
    alloc(D.BCGVEC3, D.NIABCGS);
    alloc(D.BCGVEC4, D.NIABCGS);
    if (D.ISOLVER == 3) {
        D.NIAGMRES = NIAC;
    } else {
        D.NIAGMRES = 1;
        D.GMRES_RESTART = 1;
    }
    // The GMRES arrays follow the restart length m: with m = 30, VGMRES holds 31 basis vectors of
    // NIAC entries and HGMRES is 31 by 30. For the other methods m is 1 by now, so these arrays
    // shrink to a few entries.
    const int m = D.GMRES_RESTART;
    alloc(D.CSGMRES, m);
    alloc(D.SNGMRES, m);
    alloc(D.SGMRES, m + 1);
    alloc(D.YGMRES, m + 1);
    D.HGMRES.allocate(m + 1, m);
    D.VGMRES.allocate(D.NIAGMRES, m + 1);
    // Only the sizes are set here; vuv7::factor_storage allocates PCIW and PCW from them later.
    // The default case is NPC = 3, the last value that the options check allows.
    switch (D.NPC) {
        case 0: D.NPCIW = 1; D.NPCW = 1; break;
        case 1:
        case 2: D.NPCIW = NIAC; D.NPCW = NIAC; break;
        default: D.NPCIW = 2 * NIAC; D.NPCW = NIAC + 1; break;
    }
    // The scaling vectors are read only when the system is scaled.
    alloc(D.DSCALE, D.ISCL == 1 ? NIAC : 1, 1.0);
    // The fill is 1.0, the factor that leaves a value unchanged.
    alloc(D.DUNSCALE, D.ISCL == 1 ? NIAC : 1, 1.0);
}

// Row structure: diagonal first, then the neighbours in ascending equation
// order (the cell order gives it without sorting).
void vuv_ar_row_structure(PKSMODULE_DATA& D, long long ncells) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL, nr = G.NUMROW, nl = G.NLAY;
    const long long npl = static_cast<long long>(nc) * nr;
    const int* iv = G.IVHEAD.data();
    auto has = [&](long long n) { return iv[n] > 0; };
    const int* eq = D.ICELLEQ.data();
    const int NIAC = D.NIAC, NNZ = D.NNZ;
    // pos counts the entries written so far, and a row starts at pos + 1. Three cells in a line
    // give IAROW = 1, 3, 6, 8 and JACOL = 1 2, 2 1 3, 3 2. The walk over the cells must match
    // vuv_ar_number_equations, so that pos ends at NNZ.
    int pos = 0;
    for (int k = 0; k < nl; ++k) {
        for (int i = 0; i < nr; ++i) {
            for (int j = 0; j < nc; ++j) {
                const long long n = k * npl + static_cast<long long>(i) * nc + j;
                if (!has(n)) continue;
                const int e = eq[n];
                D.IAROW[static_cast<std::size_t>(e)] = pos + 1;
                double v = 1.0;
                VUV7MPIMASKBOUND(v, j + 1, i + 1, k + 1, nc, nr);
                const int cell = static_cast<int>(n + 1);
                // One integer holds both the cell number and its mask class. With 1000 cells, cell
                // 42 is stored as 42 when v is above 0.5, as -1042 when v is below -0.5, and as
                // -42 in between. The two negative ranges, -1 to -1000 and -1001 to -2000, do not
                // overlap, so the cell can be recovered in each case.
                D.IEQCELL[static_cast<std::size_t>(e)] =
                    v > 0.5 ? cell : (v < -0.5 ? -cell - static_cast<int>(ncells) : -cell);
                if (v < -0.5) D.fixed_eqs = true;
                D.JACOL[static_cast<std::size_t>(++pos)] = e;
                auto add = [&](long long nb) {
                    if (has(nb)) D.JACOL[static_cast<std::size_t>(++pos)] = eq[nb];
                };
                // The order from the layer above to the layer below is the order of rising cell
                // offset and so of rising equation number. vuv_ar_place_kinds expects exactly this
                // sequence.
                if (k > 0) add(n - npl);
                if (i > 0) add(n - nc);
                if (j > 0) add(n - 1);
                if (j < nc - 1) add(n + 1);
                if (i < nr - 1) add(n + nc);
                if (k < nl - 1) add(n + npl);
            }
        }
    }
    // The extra pointer closes the last row, so that row r always runs from IAROW[r] to IAROW[r +
    // 1] - 1. Without equations it is IAROW[1] = 1.
    D.IAROW[static_cast<std::size_t>(NIAC + 1)] = NNZ + 1;
}

// Row statistics: they size the MILUT factor.
void vuv_ar_row_statistics(PKSMODULE_DATA& D, int IOUT) {
    const int NIAC = D.NIAC;
    int maxlower = 0, maxupper = 0;
    for (int r = 1; r <= NIAC; ++r) {
        int lo = 0, up = 0;
        for (int k = D.IAROW[static_cast<std::size_t>(r)]; k < D.IAROW[static_cast<std::size_t>(r + 1)]; ++k) {
            const int c = D.JACOL[static_cast<std::size_t>(k)];
            if (c < r) ++lo;
            if (c > r) ++up;
        }
        maxlower = std::max(maxlower, lo);
        maxupper = std::max(maxupper, up);
    }
    if (D.NPC == 3) {
        // The level count is the longest lower or upper part of any row, plus the fill asked for.
        // With at most 3 entries on either side and IFILL = 2 it is 5, and vuv_ar_storage then
        // reserves 2 * 5 + 1 = 11 places per equation.
        D.NMILUTLEV = std::max(maxlower, maxupper) + D.IFILL;
        item_i(IOUT, 9, "MAXIMUM NUMBER OF LOWER ENTRIES =", maxlower);
        item_i(IOUT, 9, "MAXIMUM NUMBER OF UPPER ENTRIES =", maxupper);
        item_i(IOUT, 18, "NUMBER OF MILUT LEVELS =", D.NMILUTLEV);
        listing_out::line(IOUT, std::string(22, ' ') + "DIAGONAL NOT INCLUDED IN MILUT LEVELS");
        listing_out::line(IOUT, kRule75);
        listing_out::line(IOUT, "");
    }
}

// The reverse Cuthill-McKee ordering, with its listing.
void vuv_ar_ordering(PKSMODULE_DATA& D, int IOUT) {
    const int NIAC = D.NIAC, NNZ = D.NNZ;
    // Without reordering the permutation arrays and the reordered matrix are kept at a token size.
    D.NIAPERM = D.IORD == 1 ? NIAC : 1;
    D.NNZPERM = D.IORD == 1 ? NNZ : 1;
    alloc(D.IPERMRCM, D.NIAPERM);
    alloc(D.IPERMINV, D.NIAPERM);
    alloc(D.IAROWP, D.NIAPERM + 1);
    alloc(D.JACOLP, D.NNZPERM);
    alloc(D.AVALSP, D.NNZPERM);
    if (D.IORD == 1) {
        std::vector<int> mask(static_cast<std::size_t>(NIAC), 0);
        std::vector<int> work(static_cast<std::size_t>(NIAC) + 1, 0);
        // The + 1 on the data pointers skips the unused entry 0, so the spans begin with the first
        // real value. The values inside them still count from 1.
        GENRCM(NIAC, NNZ, std::span<int>(D.IAROW.data() + 1, static_cast<std::size_t>(NIAC) + 1),
               std::span<const int>(D.JACOL.data() + 1, static_cast<std::size_t>(NNZ)),
               std::span<int>(D.IPERMRCM.data() + 1, static_cast<std::size_t>(NIAC)), mask, work);
        // IPERMINV undoes IPERMRCM: if IPERMRCM is 3, 1, 2, then IPERMINV becomes 2, 3, 1. Every
        // entry is set because a permutation names each number once.
        for (int k = 1; k <= NIAC; ++k) D.IPERMINV[static_cast<std::size_t>(D.IPERMRCM[static_cast<std::size_t>(k)])] = k;
        // The listing goes in blocks of six: 14 equations give 1-6, 7-12 and 13-14. The rules
        // below the heads keep their full width in a short last block.
        for (int k0 = 1; k0 <= NIAC; k0 += 6) {
            const int k1 = std::min(k0 + 5, NIAC);
            auto row = [&](const std::string& head, auto value) {
                std::string s = head;
                for (int k = k0; k <= k1; ++k) s += listing_out::edit("(I6)", {value(k)}) + " ";
                listing_out::line(IOUT, s);
            };
            row(" ORIGINAL NODE      : ", [](int k) { return k; });
            std::string dash = " " + std::string(20, '-') + " ";
            for (int q = 0; q < 6; ++q) dash += std::string(6, '-') + " ";
            listing_out::line(IOUT, dash);
            row(" REORDERED INDEX    : ", [&](int k) { return D.IPERMRCM[static_cast<std::size_t>(k)]; });
            row(" REORDERED NODE     : ", [&](int k) { return D.IPERMINV[static_cast<std::size_t>(k)]; });
            listing_out::line(IOUT, " " + std::string(62, '-'));
            listing_out::line(IOUT, "");
        }
    }
}

// The kind of each neighbour place, where the structure gives each place one
// kind and its entries follow the places in the order the assembly visits
// them (vuv_ar_row_structure's), the places before the cell on equations
// before it.
void vuv_ar_place_kinds(PKSMODULE_DATA& D) {
    // The flag is cleared first and set only at the very end, so each early return leaves it false
    // and D.place_kind untouched.
    D.kinds_by_place = false;
    if (D.entry_kind.empty()) return;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL, nr = G.NUMROW, nl = G.NLAY;
    const long long npl = static_cast<long long>(nc) * nr;
    const int* iv = G.IVHEAD.data();
    const int* eq = D.ICELLEQ.data();
    const int* ia = D.IAROW.data();
    const int* ja = D.JACOL.data();
    // 255 marks a place that no cell has used yet, so it can not serve as a kind of its own.
    constexpr int kNone = 255;
    int kind[6] = {kNone, kNone, kNone, kNone, kNone, kNone};
    for (int k = 0; k < nl; ++k) {
        for (int i = 0; i < nr; ++i) {
            for (int j = 0; j < nc; ++j) {
                const long long n = k * npl + static_cast<long long>(i) * nc + j;
                if (iv[n] <= 0) continue;
                const int e = eq[n];
                // m walks along the row, starting just behind the diagonal, and moves on by one
                // for each neighbour that has an equation.
                int m = ia[e] + 1;
                bool ok = true;
                auto place = [&](int slot, long long nb) {
                    if (!ok || iv[nb] <= 0) return;
                    // Three things must hold: the row still has an entry, the entry is the
                    // equation of this neighbour, and it lies on the right side of the diagonal.
                    // Slots 0 to 2 need a column before e, slots 3 to 5 one after it.
                    if (m >= ia[e + 1] || ja[m] != eq[nb] || (ja[m] > e) != (slot >= 3)) {
                        ok = false;
                        return;
                    }
                    const int kd = D.entry_kind[static_cast<std::size_t>(m)];
                    // The first cell that has this neighbour fixes the kind of the place, and
                    // every later one must agree. A single difference anywhere in the grid ends
                    // the attempt.
                    if (kind[slot] == kNone) kind[slot] = kd;
                    ok = kind[slot] == kd;
                    ++m;
                };
                if (k > 0) place(0, n - npl);
                if (i > 0) place(1, n - nc);
                if (j > 0) place(2, n - 1);
                if (j < nc - 1) place(3, n + 1);
                if (i < nr - 1) place(4, n + nc);
                if (k < nl - 1) place(5, n + npl);
                // The row must also be used up completely: an entry left over belongs to none of
                // the six places.
                if (!ok || m != ia[e + 1]) return;
            }
        }
    }
    // A place that no cell uses, such as the layers above and below in a one-layer grid, gets kind
    // 0.
    for (int s = 0; s < 6; ++s) D.place_kind[s] = static_cast<unsigned char>(kind[s] == kNone ? 0 : kind[s]);
    D.kinds_by_place = true;
}

// The bands (or links) of the structure; where they can be the only store
// of the values, AVALS and the row-compressed factor are not held
// (vuv7::form_rows makes them when a solve needs them after all). Then the
// preconditioner's storage and the working structure.
void vuv_ar_storage(PKSMODULE_DATA& D, int nc, int nr, long long ncells) {
    const int NIAC = D.NIAC, NNZ = D.NNZ;
    vuv7::band_structure(D, static_cast<long long>(nc) * nr, ncells);
    // The bands or links can stand alone only if some were found, the preconditioner is not MILUT
    // and EXPLINSYS is off. This decides the size of AVALS here and of the factor arrays further
    // down.
    D.held_only = (!D.band_dist.empty() || !D.link_up.empty()) && D.NPC <= 2 && !D.EXPLINSYS;
    if (D.held_only) vuv_ar_place_kinds(D);
    alloc(D.AVALS, D.held_only ? 0 : NNZ);

    // Preconditioner storage.
    switch (D.NPC) {
        case 0: D.NPCIA = 1; D.NPCJA = 1; D.NPCVAL = NNZ; D.NPCIA0 = 1; D.NPCJA0 = 1; break;
        case 1: D.NPCIA = NIAC; D.NPCJA = NNZ; D.NPCVAL = NNZ; D.NPCIA0 = NIAC; D.NPCJA0 = NNZ; break;
        case 2: D.NPCIA = NIAC; D.NPCJA = NNZ; D.NPCVAL = NNZ; D.NPCIA0 = 1; D.NPCJA0 = 1; break;
        default:
            D.NPCIA = NIAC;
            // Room for a full factor row of every level, lower and upper,
            // besides the inverse pivots in front.
            D.NPCJA = (2 * D.NMILUTLEV + 1) * NIAC;
            D.NPCVAL = D.NPCJA;
            D.NPCIA0 = 1;
            D.NPCJA0 = 1;
            break;
    }
    // The working arrays, those ending in W, stand for the reordered matrix or the natural one, so
    // later code need not ask about IORD. They are set before vuv7::factor_storage because it
    // reads IAROWW and JACOLW.
    if (D.IORD == 1) {
        vuv7::DPERM(NIAC, D.AVALS.data(), D.JACOL.data(), D.IAROW.data(), D.AVALSP.data(), D.JACOLP.data(),
                    D.IAROWP.data(), D.IPERMRCM.data(), nullptr, 1);
        D.AVALSW = PKSMODULE::Shared<double>(D.AVALSP);
        D.IAROWW = PKSMODULE::Shared<int>(D.IAROWP);
        D.JACOLW = PKSMODULE::Shared<int>(D.JACOLP);
    } else {
        D.AVALSW = PKSMODULE::Shared<double>(D.AVALS);
        D.IAROWW = PKSMODULE::Shared<int>(D.IAROW);
        D.JACOLW = PKSMODULE::Shared<int>(D.JACOL);
    }
    if (D.held_only) {
        // The inverse pivots (MIC0, MILU0) or inverse diagonals (Jacobi)
        // alone.
        alloc(D.PCVAL, NIAC);
        // Only the arrays are short; the NPC sizes in D keep their full values.
        // vuv7::factor_storage can therefore tell that the storage is not complete and build it
        // later.
        for (auto* v : {&D.PCIA, &D.PCJA, &D.PCIA0, &D.PCJA0, &D.PCIW}) alloc(*v, 0);
        alloc(D.PCW, 0);
    } else {
        vuv7::factor_storage(D);
    }
    const int* sia = D.IORD == 1 ? D.IAROWP.data() : D.IAROW.data();
    const int* sja = D.IORD == 1 ? D.JACOLP.data() : D.JACOL.data();
    // The reach of the natural order is kept even when the system is reordered. With every cell of
    // a 10 by 5 grid of several layers in the system, it is 50, the distance to the cell below.
    D.reach_natural = vuv7::structure_reach(NIAC, D.IAROW.data(), D.JACOL.data());
    D.reach_ordered = D.IORD == 1 ? vuv7::structure_reach(NIAC, sia, sja) : D.reach_natural;
}

// One thread per process: the chunk counts only ever cut loops into pieces
// run one after another.
void vuv_ar_threads(PKSMODULE_DATA& D, int IOUT) {
    // The counts from the file are replaced after the echo has shown them, so the listing gives
    // the requested option first and the count in use here.
    D.NCORESM = 1;
    D.NCORESV = 1;
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, kRule75);
    listing_out::line(IOUT, std::string(19, ' ') + " NUMBER OF OPENMP   V THREADS :" +
                                listing_out::edit("(I5)", {D.NCORESV}));
    listing_out::line(IOUT, std::string(19, ' ') + " NUMBER OF OPENMP SMV THREADS :" +
                                listing_out::edit("(I5)", {D.NCORESM}));
    listing_out::line(IOUT, kRule75);
}

}  // namespace

// Keeps the current solver data as the record of this grid. VUV7AR calls it as its last step, when
// every array and size is in place.
void VUV7PSV(int IGRID) { vuv_ar_records().save(IGRID); }
void VUV7PNT(int IGRID) { vuv_ar_records().point(IGRID); }
void VUV7DA(int IGRID) {
    // The grid's record is made the current one before it is released.
    vuv_ar_records().point(IGRID);
    vuv_ar_records().release(IGRID);
}

// Builds the solver record of one grid. The steps depend on each other: the options set the sizes,
// the numbering gives NIAC and NNZ, the vectors take their lengths from these, the row structure
// fills them, and the ordering and storage work on the finished rows. Any earlier record of the
// same grid is released first. MXITER is handed back to the caller.
void VUV7AR(int IN, int& MXITER, int IGRID) {
    vuv_ar_records().release(IGRID);
    PKSMODULE_DATA& D = vuv_ar_records().fresh();
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL, nr = G.NUMROW, nl = G.NLAY;
    const long long ncells = static_cast<long long>(nc) * nr * nl;

    D.ICELLEQ.allocate_for_overwrite(nc, nr, nl);
    // The array was allocated without initial values, so the zeros are needed: they mark cells
    // without an equation. SPKS_ISET counts from 1, so the pointer is moved back by one and its
    // entry 1 is the first cell.
    vuv7::SPKS_ISET(1, static_cast<int>(ncells), 0, D.ICELLEQ.data() - 1);

    vuv7::read_options(D, IN, MXITER, IOUT);

    vuv_ar_histories(D, MXITER, ncells, IN, IOUT);
    vuv_ar_number_equations(D);
    vuv_ar_require_equations(D);
    vuv_ar_iteration_vectors(D);
    vuv_ar_row_structure(D, ncells);
    vuv_ar_row_statistics(D, IOUT);
    vuv_ar_ordering(D, IOUT);
    vuv_ar_storage(D, nc, nr, ncells);
    if (D.NOPT == 2) vuv_ar_threads(D, IOUT);

    VUV7PSV(IGRID);
}
