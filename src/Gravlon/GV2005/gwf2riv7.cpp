// River package: header, options and parameter definitions, stress-period
// lists and subsystems, leakage terms, budget and the per-grid records.
//
// Hooks of facilities this build does not have yet are marked
// "HOOK(state save)" (STS2DATA / STS2NODATA) and "HOOK(estimation)"
// (PEST1ALPHA_LIST); each mark says which call goes there.
#include "gwf2riv7.hpp"

#include <array>
#include <span>
#include <string>

#include "gwf2bas7zor.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2riv7 {
// Padded on the left to the 16 characters of a budget label. The budget entry uses it for the
// whole package, and the saved flows use it when there are no subsystems.
const char* const kBudLabel = "   RIVER LEAKAGE";
}  // namespace gwf2riv7

namespace {

using GWFRIVMODULE::GWFRIVMODULE_DATA;
using bnd::iw;
using bnd::out;

bnd::GridRecords<GWFRIVMODULE_DATA> records;

const std::string kPeriodLabel = "REACH NO.  LAYER   ROW   COL     STAGE      CONDUCTANCE     BOTTOM EL.";
// In a parameter definition column 5 holds a stress factor and not yet a conductance; the
// parameter value is multiplied in when the parameter is activated for a period.
const std::string kParamLabel = "REACH NO.  LAYER   ROW   COL     STAGE    STRESS FACTOR     BOTTOM EL.";

// Values of a reach: 1-3 the cell, 4 stage, 5 conductance, 6 bottom, 7.. the
// auxiliary values, the last one the rate of the last budget.
constexpr int kStage = 4;
constexpr int kCond = 5;
constexpr int kBottom = 6;
constexpr int kFirstAux = 7;
// Column of an option whose auxiliary name has not been looked up yet.
constexpr int kPending = 999;

// The first and last scaled columns are both the conductance, so a parameter value changes that
// column alone, and stage and bottom elevation stay as they were read.
const bnd::ListInput kInput{.pack = "RIV",
                            .ptype = "RIV",
                            .reuse_message = "REUSING NON-PARAMETER RIVER REACHES FROM LAST STRESS PERIOD",
                            .counted = "REACHES",
                            .cap_name = "MXACTR",
                            .period_label = kPeriodLabel,
                            .activation_label = kPeriodLabel,
                            .first_scaled = kCond,
                            .last_scaled = kCond};

// Six fixed values and the trailing rate make seven. A row of 9 columns therefore has 2 auxiliary
// values, in columns 7 and 8, with the rate in column 9.
int aux_count(const GWFRIVMODULE_DATA& D) { return D.NRIVCOL - 7; }

std::span<const std::string> aux_names(const GWFRIVMODULE_DATA& D) {
    return std::span<const std::string>(D.RIVAUXNAM.data(), D.RIVAUXNAM.size());
}

// Effective conductance: the infiltration factor applies while the head is
// not above the stage (the river loses water to the aquifer).
inline float effective_conductance(const GWFRIVMODULE_DATA& D, int l, double h) {
    const float c = D.RIVLIST(kCond, l);
    // With conductance 20, factor 0.5 and stage 12, a head of 11 gives 10 and a head of 13 gives
    // 20. At a head equal to the stage the choice has no effect above the river bottom, as the
    // leakage is zero. A column of 0 means no factor was requested.
    if (D.IRFACTCOL > 0 && h <= static_cast<double>(D.RIVLIST(kStage, l))) return c * D.RIVLIST(D.IRFACTCOL, l);
    return c;
}

}  // namespace

void SGWF2RIV7PSV(int IGRID) { records.save(IGRID, GWFRIVMODULE::g); }

void SGWF2RIV7PNT(int IGRID) { records.point(IGRID, GWFRIVMODULE::g); }

void GWF2RIV7DA(int IGRID) {
    // The record of this grid is made current first, so that the release works on it and not on
    // the grid that was used last.
    SGWF2RIV7PNT(IGRID);
    records.release(IGRID, GWFRIVMODULE::g);
}

// Reads the header and options, lays out RIVLIST and reads the parameter definitions into its
// tail. Later stages rely on the column numbers and bounds fixed here, and the closing save keeps
// them under IGRID.
void GWF2RIV7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = *records.fresh(IGRID, GWFRIVMODULE::g);

    out(IOUT, "");
    out(IOUT, " RIV -- RIVER PACKAGE, VERSION 7, INPUT READ FROM UNIT " + iw(IN, 4));
    out(IOUT, " RIV7 OPTIONS: INFILTRATION FACTORS, SUBSYSTEMS, CONCENTRATIONS");

    D.NRIVACT = 0;
    D.NRIVLST = 0;
    // Zero means that an option is absent. The option reader sets only what it finds on the line,
    // so these must be cleared before it runs.
    D.IRFACTCOL = 0;
    D.IRSUBCOL = 0;
    D.IRCONCCOL = 0;
    D.IRIZOLT = 0;
    D.ISFT = 0;
    D.IRIVCORR = 0;
    D.NRIVSUB = 0;

    std::string line(vuv7mpiutl::kShortLine, ' ');
    URDCOM(IN, IOUT, line);
    int mxpr = 0;
    // mxpr comes back as the room needed for parameter reaches. It is added to the list capacity
    // below and must be known before RIVLIST is allocated.
    UPARLSTAL(IN, IOUT, line, D.NRIVPAR, mxpr);

    std::array<int, 2> head{0, 0};
    // lloc is the position in the line behind the two numbers, where the reading of option words
    // goes on.
    const int lloc = bnd::read_leading_ints(line, head, G.IFREE, IOUT, IN);
    const int MXACTR = head[0];
    D.IRIVBUD = head[1];
    out(IOUT, " MAXIMUM OF " + iw(MXACTR, 6) + " ACTIVE RIVER REACHES AT ONE TIME");
    bnd::report_budget_flag(IOUT, D.IRIVBUD);

    D.RIVAUXNAM = bnd::blank_aux_names();
    D.IRIVPRT = 1;
    std::string rfact;
    std::string rsubsys;
    std::string rconc;
    bnd::OptionWords words;
    words.aux_message = "AUXILIARY RIVER VARIABLE: ";
    words.noprint_message = "LISTS OF RIVER CELLS WILL NOT BE PRINTED";
    // Handles the words that belong to this package. Returning false hands a word back as not
    // recognised here, and next_name moves col past the name that follows a keyword.
    words.own = [&](const std::string& word, std::string& ln, int& col) {
        if (word == "RFACT") {
            rfact = bnd::next_name(ln, col, IOUT, IN);
            // Any nonzero value marks the option as present; the real column replaces it after the
            // line has been read.
            D.IRFACTCOL = kPending;
        } else if (word == "RSUBSYS") {
            rsubsys = bnd::next_name(ln, col, IOUT, IN);
            D.IRSUBCOL = kPending;
        } else if (word == "RCONC") {
            rconc = bnd::next_name(ln, col, IOUT, IN);
            D.IRCONCCOL = kPending;
        } else if (word == "RIZOLT") {
            D.IRIZOLT = 1;
            out(IOUT, " RIZOLT ACTIVE");
        } else if (word == "SFT") {
            D.ISFT = 1;
            out(IOUT, " SFT ACTIVE");
        } else {
            return false;
        }
        return true;
    };
    const bnd::OptionResult opts = bnd::read_options(line, lloc, IOUT, IN, words, D.RIVAUXNAM);
    if (opts.noprint) D.IRIVPRT = 0;

    // The options may name auxiliary variables declared after them, so the
    // columns are looked up once the whole line is read.
    if (D.IRFACTCOL != 0) {
        // The offset of 6 is the number of fixed columns, so the first auxiliary name is column 7
        // and the second is column 8.
        D.IRFACTCOL = bnd::aux_option_column(D.RIVAUXNAM, opts.naux, rfact, "RFACT", " used as infiltration factor.",
                                             kFirstAux - 1, IOUT);
    }
    if (D.IRSUBCOL != 0) {
        D.IRSUBCOL = bnd::aux_option_column(D.RIVAUXNAM, opts.naux, rsubsys, "RSUBSYS",
                                            " used for sub-system indices.", kFirstAux - 1, IOUT);
    }
    if (D.IRCONCCOL != 0) {
        D.IRCONCCOL = bnd::aux_option_column(D.RIVAUXNAM, opts.naux, rconc, "rconc",
                                             " used as chloride concentration.", kFirstAux - 1, IOUT);
    }
    // The two arrays stand in the package input after the option line and before the parameter
    // definitions, so they must be read at this point. Without the option a single element stands
    // in for them.
    if (D.ISFT != 0) {
        D.RIVSFT.allocate(G.NUMCOL, G.NUMROW, 2);
        U2DREL(utl7::layer(D.RIVSFT, 1), "sft stream flow thick.  ", G.NUMROW, G.NUMCOL, 1, IN, IOUT);
        U2DREL(utl7::layer(D.RIVSFT, 2), "sft permeability        ", G.NUMROW, G.NUMCOL, 1, IN, IOUT);
    } else {
        D.RIVSFT.allocate(1, 1, 1);
    }

    D.NRIVCOL = 7 + opts.naux;
    // RIVLIST has two parts. With MXACTR = 50 and mxpr = 20, rows 1 to 50 take the active reaches
    // of a period, IRIVPAR1 is 51, and rows 51 to 70 keep the parameter definitions for the whole
    // run.
    D.IRIVPAR1 = MXACTR + 1;
    D.NRIVCAP = MXACTR + mxpr;
    D.RIVLIST.allocate(D.NRIVCOL, D.NRIVCAP);

    out(IOUT, "");
    out(IOUT, "");
    out(IOUT, " " + iw(D.NRIVPAR, 5) + " River parameters");

    bnd::read_list_parameters(IN, IOUT, D.NRIVPAR, D.IRIVPAR1, D.NRIVCAP, "RIV", "RIV", D.IRIVPRT,
                              [&](int first, int count) {
                                  // Reads count reaches into the rows starting at first, inside
                                  // the parameter part of the list. The scaled columns are again
                                  // only the conductance, which here still holds the stress
                                  // factor.
                                  ULSTRD(count, D.RIVLIST, first, D.NRIVCOL, first + count - 1, 1, IN, IOUT,
                                         kParamLabel, aux_names(D), opts.naux, G.IFREE, G.NUMCOL, G.NUMROW, G.NLAY,
                                         kCond, kCond, D.IRIVPRT, D.RIVSUBID);
                              });

    SGWF2RIV7PSV(IGRID);
}

void GWF2RIV7RP(int IN, int IGRID) {
    SGWF2RIV7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFRIVMODULE::g;
    const int IOUT = G.IOUT;
    // The limit is not stored by itself; it is recovered from the start of the parameter part,
    // which lies one row behind it.
    const int MXACTR = D.IRIVPAR1 - 1;

    const int naux = aux_count(D);
    bool fresh = false;
    // Returns how many parameters are active in this period. NRIVLST counts the reaches that do
    // not come from parameters and is carried over when the period reuses the previous list.
    const int nparper = bnd::read_period_list(kInput, IN, IOUT, D.NRIVPAR > 0, D.RIVLIST, D.NRIVCOL, MXACTR,
                                              D.RIVAUXNAM, naux, D.IRIVPRT, D.RIVSUBID, D.NRIVLST, fresh);
    // HOOK(estimation): when fresh (a new list was read), PEST1ALPHA_LIST(code, NRIVLST, RIVLIST, NRIVCOL, NRIVCAP,
    // IRSUBCOL, factor column, IOUT) goes here, once for each code in this order: "RC" (0), "RI" (IRFACTCOL), "IC"
    // (0), "II" (IRFACTCOL), "IL" (0), "IB" (0), "RL" (0), "RB" (0); it scales only newly read reaches.

    D.NRIVACT = D.NRIVLST;
    // NRIVACT starts from the non-parameter count and grows as parameter reaches are copied in
    // behind them. With 12 listed reaches and a parameter of 5 it ends at 17. Restarting from
    // NRIVLST drops the parameter reaches of the previous period.
    bnd::activate_list_parameters(kInput, IN, IOUT, nparper, D.RIVLIST, D.NRIVCOL, D.NRIVCAP, MXACTR,
                                  D.RIVAUXNAM, naux, D.IRIVPRT, D.NRIVACT);

    out(IOUT, "");
    out(IOUT, " " + iw(D.NRIVACT, 6) + " RIVER REACHES");

    // Every reach belongs to exactly one subsystem, whatever its number.
    USUBSCNT(D.RIVLIST, D.NRIVCOL, D.NRIVACT, D.IRSUBCOL, D.NRIVSUB);
    // The budget walks each subsystem as one unbroken range of rows, from the first to the last
    // index set here.
    USUBSIDX(D.RIVLIST, D.NRIVCOL, D.NRIVACT, D.IRSUBCOL, D.RIVSUBIDX, D.NRIVSUB, D.RIVSUBID);

    SGWF2RIV7PSV(IGRID);
}

void GWF2RIV7FM(int IGRID) {
    SGWF2RIV7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& D = *GWFRIVMODULE::g;
    for (int l = 1; l <= D.NRIVACT; ++l) {
        const int k = bnd::cell_index(D.RIVLIST(1, l));
        const int i = bnd::cell_index(D.RIVLIST(2, l));
        const int j = bnd::cell_index(D.RIVLIST(3, l));
        // Leakage is applied to variable-head cells only; inactive and constant-head cells are
        // left alone.
        if (G.IBOUND(j, i, k) <= 0) continue;
        const double h = G.HNEW(j, i, k);
        const float s = D.RIVLIST(kStage, l);
        const float b = D.RIVLIST(kBottom, l);
        // The factor depends on the current head, so the conductance can switch between iterations
        // as the head crosses the stage.
        const float ce = effective_conductance(D, l, h);
        // Above the bottom the leakage is ce * (s - h), split into a head coefficient and a
        // constant. At or below the bottom it stays at ce * (s - b). With ce = 10, stage 12 and
        // bottom 9, a head of 11 gives 10, and any head from 9 down gives 30. Both forms agree at
        // the bottom.
        if (h > static_cast<double>(b)) {
            G.HCOEF(j, i, k) -= ce;
            G.RSIDE(j, i, k) -= ce * s;
        } else {
            G.RSIDE(j, i, k) -= ce * (s - b);
        }
    }
}

// Recomputes the leakage of each reach at the final heads, one subsystem at a time, so that every
// subsystem can have its own saved record while the totals run over the whole package.
void GWF2RIV7BD(int KSTP, int KPER, int IGRID) {
    SGWF2RIV7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    auto& D = *GWFRIVMODULE::g;
    const int IOUT = G.IOUT;
    const bnd::Save mode = bnd::saving_mode(D.IRIVBUD, B.ICBCFL);
    // Auxiliary values go into a compact budget file only when they were asked for; a count of 0
    // leaves them out.
    const int naux = B.ISVAUX != 0 ? aux_count(D) : 0;
    const bool corr = D.IRIVCORR == 1;
    // A view of BUFCEL, not a copy, so the filling and summing below show up in it when it is
    // saved.
    const std::span<const double> buf(G.BUFCEL.data(), static_cast<std::size_t>(G.BUFCEL.size()));

    double ratin = 0.0;
    double ratout = 0.0;
    bool header_done = false;

    if (D.NRIVACT != 0) {
        for (int ks = 1; ks <= D.NRIVSUB; ++ks) {
            // BUFCEL is written only by full saving, so only then is it kept.
            if (mode == bnd::Save::Full) G.BUFCEL.fill(0.0);
            const std::string label =
                D.IRSUBCOL == 0 ? std::string(gwf2riv7::kBudLabel) : bnd::numbered_label("RIV LEAKAGE", D.RIVSUBID(ks));
            const int first = D.RIVSUBIDX(ks, 1);
            const int last = D.RIVSUBIDX(ks, 2);
            // Both indices at 0 mark a subsystem without reaches. Full saving still writes its
            // zeroed array under the subsystem's label; the other modes write nothing for it.
            if (first == 0 && last == 0) {
                if (mode == bnd::Save::Full) {
                    UBUDSV(KSTP, KPER, label, D.IRIVBUD, buf, G.NUMCOL, G.NUMROW, G.NLAY, IOUT);
                }
                continue;
            }
            if (mode == bnd::Save::Compact) {
                // This header announces last - first + 1 entries, so the loop must write exactly
                // that many.
                UBDSV4(KSTP, KPER, label, naux, aux_names(D), D.IRIVBUD, G.NUMCOL, G.NUMROW, G.NLAY, last - first + 1,
                       IOUT, B.DELT, B.TPERIOD, B.TOTIM);
            }
            for (int l = first; l <= last; ++l) {
                const int k = bnd::cell_index(D.RIVLIST(1, l));
                const int i = bnd::cell_index(D.RIVLIST(2, l));
                const int j = bnd::cell_index(D.RIVLIST(3, l));
                float q = 0.0f;
                if (G.IBOUND(j, i, k) > 0) {
                    const double h = G.HNEW(j, i, k);
                    const float s = D.RIVLIST(kStage, l);
                    const float b = D.RIVLIST(kBottom, l);
                    const float ce = effective_conductance(D, l, h);
                    float c = 0.0f;
                    // Corrections are stored by row of the reach list. A reach beyond the end of
                    // the array, or one holding the no-data value, gets no correction.
                    if (corr && static_cast<std::size_t>(l) <= gwf2riv7::correction_flux.size()) {
                        const float v = gwf2riv7::correction_flux[static_cast<std::size_t>(l - 1)];
                        if (v != gwf2riv7::kNoData) c = v;
                    }
                    double qd = 0.0;
                    if (h <= static_cast<double>(b)) {
                        q = ce * (s - b) + c;
                        qd = q;
                    } else {
                        // The double value goes into the totals and its rounded float into the
                        // files and the list, so rounding of single reaches does not build up in
                        // the budget.
                        qd = static_cast<double>(s * ce) - static_cast<double>(ce) * h + static_cast<double>(c);
                        q = static_cast<float>(qd);
                    }
                    if (mode == bnd::Save::List) {
                        // The heading is printed once, before the first listed reach, and not
                        // again for later subsystems.
                        if (!header_done) {
                            bnd::rate_header(IOUT, gwf2riv7::kBudLabel, KPER, KSTP);
                            header_done = true;
                        }
                        out(IOUT, " REACH " + iw(l, 6) + bnd::cell_text(k, i, j) + "   RATE" + bnd::g15_6(q));
                    }
                    // Added and not assigned, because several reaches may lie in the same cell.
                    if (mode == bnd::Save::Full) G.BUFCEL(j, i, k) += static_cast<double>(q);
                    if (q >= 0.0f) {
                        ratin += qd;
                    } else {
                        ratout -= qd;
                    }
                }
                // Reaches in cells without variable head are written too, with a rate of 0, to
                // keep the number of entries equal to the count in the header.
                if (mode == bnd::Save::Compact) {
                    UBDSVB(D.IRIVBUD, G.NUMCOL, G.NUMROW, j, i, k, q,
                           std::span<const float>(&D.RIVLIST(1, l), static_cast<std::size_t>(D.NRIVCOL)), naux,
                           kFirstAux);
                }
                // The last column keeps the rate of this budget. It is set for skipped reaches as
                // well, so that no rate of an earlier step stays behind.
                D.RIVLIST(D.NRIVCOL, l) = q;
            }
            if (mode == bnd::Save::Full) {
                UBUDSV(KSTP, KPER, label, D.IRIVBUD, buf, G.NUMCOL, G.NUMROW, G.NLAY, IOUT);
            }
        }
    }

    // One entry covers all subsystems. It is made even with no active reaches, so the package then
    // shows zero rates.
    bnd::budget_entry(gwf2riv7::kBudLabel, ratin, ratout);
}
