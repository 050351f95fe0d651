// Drain package: header, options and parameter definitions, stress-period
// lists, subsystems and the check against river stages, drain terms, budget
// and the per-grid records.
//
// Hooks of facilities this build does not have yet are marked
// "HOOK(state save)" (STS2DATA / STS2NODATA) and "HOOK(estimation)"
// (PEST1ALPHA_LIST); each mark says which call goes there.
#include "gwf2drn7.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2riv7.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2drn7 {
const char* const kBudLabel = "          DRAINS";
}  // namespace gwf2drn7

namespace {

using GWFDRNMODULE::GWFDRNMODULE_DATA;
using bnd::iw;
using bnd::out;

bnd::GridRecords<GWFDRNMODULE_DATA> records;

const std::string kPeriodLabel = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  CONDUCTANCE";
const std::string kParamLabel = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  STRESS FACTOR";

// Values of a drain: 1-3 the cell, 4 elevation, 5 conductance, 6.. the
// auxiliary values, the last one the rate of the last budget.
constexpr int kElev = 4;
// The sign of the conductance also carries the river check: a negative value marks a drain that is
// switched off.
constexpr int kCond = 5;
constexpr int kFirstAux = 6;

// Level of the river check where no reach lies.
constexpr float kNoRiver = -999.99f;

// The first and last scaled column are both the conductance, so scaling leaves the elevation and
// the auxiliary values alone.
const bnd::ListInput kInput{.pack = "DRN",
                            .ptype = "DRN",
                            .reuse_message = "REUSING NON-PARAMETER DRAINS FROM LAST STRESS PERIOD",
                            .counted = "DRAINS",
                            .cap_name = "MXACTD",
                            .period_label = kPeriodLabel,
                            .activation_label = kPeriodLabel,
                            .first_scaled = kCond,
                            .last_scaled = kCond};

// Five leading values and the closing rate make up the 6. With NDRNCOL = 8 there are 2 auxiliary
// values, in columns 6 and 7, and the rate is in column 8.
int aux_count(const GWFDRNMODULE_DATA& D) { return D.NDRNCOL - 6; }

std::span<const std::string> aux_names(const GWFDRNMODULE_DATA& D) {
    return std::span<const std::string>(D.DRNAUXNAM.data(), D.DRNAUXNAM.size());
}

// A drain that the river check switched off for the period.
inline bool switched_off(const GWFDRNMODULE_DATA& D, int l) { return D.ICONCHK == 1 && D.DRNLIST(kCond, l) <= 0.0f; }

// Switches off every drain lying in a row and column where a reach of the
// river list has a higher stage, and on again every other drain.
void river_check(GWFDRNMODULE_DATA& D, int igrid, int iout) {
    const auto& G = *GLOBAL::g;
    // Makes the river record of the same grid current and leaves it so; the check reads the river
    // list as it stands at this moment.
    SGWF2RIV7PNT(igrid);
    const GWFRIVMODULE::GWFRIVMODULE_DATA* R = GWFRIVMODULE::g;
    const auto ncol = static_cast<std::size_t>(G.NUMCOL);
    // Keeps one level for each row and column, the highest stage of the reaches there. Layers are
    // ignored, so a reach in layer 1 can switch off a drain in layer 3.
    std::vector<float> stage(ncol * static_cast<std::size_t>(G.NUMROW), kNoRiver);
    auto at = [&](float row, float col) -> float& {
        return stage[static_cast<std::size_t>(bnd::cell_index(row) - 1) * ncol +
                     static_cast<std::size_t>(bnd::cell_index(col) - 1)];
    };
    if (R != nullptr) {
        for (int r = 1; r <= R->NRIVACT; ++r) {
            float& v = at(R->RIVLIST(2, r), R->RIVLIST(3, r));
            v = std::max(v, R->RIVLIST(4, r));
        }
    }
    int ncorr = 0;
    for (int l = 1; l <= D.NDRNACT; ++l) {
        float& c = D.DRNLIST(kCond, l);
        // Dropping the sign first lets the check run again on drains reused from an earlier
        // period. A conductance of -2 with elevation 6 becomes 2 when the stage is 5, and goes
        // back to -2 when it is 7.
        c = std::fabs(c);
        // A stage equal to the drain elevation leaves the drain on.
        if (at(D.DRNLIST(2, l), D.DRNLIST(3, l)) > D.DRNLIST(kElev, l)) {
            c = -c;
            ++ncorr;
        }
    }
    out(iout, "Corrections caused by higher waterlevel in RIV package");
    out(iout, " No. of corrections " + iw(ncorr, 8));
}

}  // namespace

void SGWF2DRN7PSV(int IGRID) { records.save(IGRID, GWFDRNMODULE::g); }

void SGWF2DRN7PNT(int IGRID) { records.point(IGRID, GWFDRNMODULE::g); }

void GWF2DRN7DA(int IGRID) {
    SGWF2DRN7PNT(IGRID);
    records.release(IGRID, GWFDRNMODULE::g);
}

// Reads the package input in file order: parameter sizes, the two leading integers, options, then
// parameter definitions. The drain list can be allocated only after the options, because the
// auxiliary names set its width.
void GWF2DRN7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = *records.fresh(IGRID, GWFDRNMODULE::g);

    out(IOUT, "");
    out(IOUT, " DRN -- DRAIN PACKAGE, VERSION 7, INPUT READ FROM UNIT " + iw(IN, 4));

    // The defaults must stand before the options are read, since these may set ICONCHK and
    // IDSUBCOL.
    D.NDRNACT = 0;
    D.NDRNLST = 0;
    D.IDSUBCOL = 0;
    D.ICONCHK = 0;
    D.NDRNSUB = 0;

    std::string line(vuv7mpiutl::kShortLine, ' ');
    URDCOM(IN, IOUT, line);
    int mxpd = 0;
    UPARLSTAL(IN, IOUT, line, D.NDRNPAR, mxpd);

    std::array<int, 2> head{0, 0};
    const int lloc = bnd::read_leading_ints(line, head, G.IFREE, IOUT, IN);
    const int MXACTD = head[0];
    D.IDRNBUD = head[1];
    out(IOUT, " MAXIMUM OF " + iw(MXACTD, 8) + " ACTIVE DRAINS AT ONE TIME");
    bnd::report_budget_flag(IOUT, D.IDRNBUD);

    D.DRNAUXNAM = bnd::blank_aux_names();
    D.IDRNPRT = 1;
    std::string dsubsys;
    bool want_subsys = false;
    bnd::OptionWords words;
    words.aux_message = "AUXILIARY DRAIN VARIABLE: ";
    words.noprint_message = "LISTS OF DRAIN CELLS WILL NOT BE PRINTED";
    words.own = [&](const std::string& word, std::string& ln, int& col) {
        if (word == "DSUBSYS") {
            // Only the name is kept here. It is matched to a column after all options are read, as
            // the auxiliary variable it refers to may come later on the line.
            dsubsys = bnd::next_name(ln, col, IOUT, IN);
            want_subsys = true;
        } else if (word == "ICONCHK") {
            D.ICONCHK = 1;
            out(IOUT, " ICONCHK ACTIVE");
        } else {
            // False tells the option reader that the word is not one of this package's own.
            return false;
        }
        return true;
    };
    const bnd::OptionResult opts = bnd::read_options(line, lloc, IOUT, IN, words, D.DRNAUXNAM);
    if (opts.noprint) D.IDRNPRT = 0;

    if (want_subsys) {
        D.IDSUBCOL = bnd::aux_option_column(D.DRNAUXNAM, opts.naux, dsubsys, "DSUBSYS",
                                            " used for sub-system indices.", kFirstAux - 1, IOUT);
    }

    D.NDRNCOL = 6 + opts.naux;
    // The list has two parts: rows 1 to MXACTD for the active drains, and from IDRNPAR1 on the
    // parameter definitions. With MXACTD = 100 and mxpd = 50, the definitions take rows 101 to
    // 150.
    D.IDRNPAR1 = MXACTD + 1;
    D.NDRNCAP = MXACTD + mxpd;
    D.DRNLIST.allocate(D.NDRNCOL, D.NDRNCAP);

    out(IOUT, "");
    out(IOUT, "");
    out(IOUT, " " + iw(D.NDRNPAR, 5) + " Drain parameters");

    // The reader calls back with the first row and the number of drains of a block, and ULSTRD
    // fills those rows. Column 5 holds a factor here and not yet a conductance, hence the other
    // heading.
    bnd::read_list_parameters(IN, IOUT, D.NDRNPAR, D.IDRNPAR1, D.NDRNCAP, "DRN", "DRN", D.IDRNPRT,
                              [&](int first, int count) {
                                  ULSTRD(count, D.DRNLIST, first, D.NDRNCOL, first + count - 1, 1, IN, IOUT,
                                         kParamLabel, aux_names(D), opts.naux, G.IFREE, G.NUMCOL, G.NUMROW, G.NLAY,
                                         kCond, kCond, D.IDRNPRT, D.DRNSUBID);
                              });

    SGWF2DRN7PSV(IGRID);
}

// Builds the active drain list of a stress period: drains read or reused first, then those from
// parameters. The elevation copy, the subsystem index and the river check all depend on the
// finished list, so they come after it.
void GWF2DRN7RP(int IN, int IGRID, int INRIV) {
    SGWF2DRN7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFDRNMODULE::g;
    const int IOUT = G.IOUT;
    // Recovered from the start of the parameter part, which GWF2DRN7AR set to MXACTD + 1.
    const int MXACTD = D.IDRNPAR1 - 1;

    const int naux = aux_count(D);
    bool fresh = false;
    const int nparper = bnd::read_period_list(kInput, IN, IOUT, D.NDRNPAR > 0, D.DRNLIST, D.NDRNCOL, MXACTD,
                                              D.DRNAUXNAM, naux, D.IDRNPRT, D.DRNSUBID, D.NDRNLST, fresh);
    // HOOK(estimation): when fresh (a new list was read), PEST1ALPHA_LIST("DC", NDRNLST, DRNLIST, NDRNCOL, NDRNCAP,
    // IDSUBCOL, 0, IOUT) and then PEST1ALPHA_LIST("DL", ...) with the same arguments go here; they scale only newly
    // read drains.

    D.NDRNACT = D.NDRNLST;
    // NDRNACT starts at the number of non-parameter drains and is passed on to be updated, while
    // NDRNLST keeps that number for a later period that reuses them.
    bnd::activate_list_parameters(kInput, IN, IOUT, nparper, D.DRNLIST, D.NDRNCOL, D.NDRNCAP, MXACTD,
                                  D.DRNAUXNAM, naux, D.IDRNPRT, D.NDRNACT);

    // The elevations as the period input leaves them: the data-exchange
    // package never lowers a drain below them.
    if (!D.DRNELEVIN.allocated() || D.DRNELEVIN.size() <= D.NDRNACT) {
        D.DRNELEVIN.deallocate();
        D.DRNELEVIN.allocate(D.NDRNACT);
    }
    for (int l = 1; l <= D.NDRNACT; ++l) D.DRNELEVIN(l) = D.DRNLIST(kElev, l);

    out(IOUT, "");
    out(IOUT, " " + iw(D.NDRNACT, 8) + " DRAINS");

    // Every drain belongs to exactly one subsystem, whatever its number.
    USUBSCNT(D.DRNLIST, D.NDRNCOL, D.NDRNACT, D.IDSUBCOL, D.NDRNSUB);
    // GWF2DRN7BD takes the first and last list row of each subsystem from DRNSUBIDX, so the index
    // must be rebuilt whenever the active list changes.
    USUBSIDX(D.DRNLIST, D.NDRNCOL, D.NDRNACT, D.IDSUBCOL, D.DRNSUBIDX, D.NDRNSUB, D.DRNSUBID);

    // Runs in periods that reuse their drains too, because the river stages may have changed.
    if (D.ICONCHK == 1 && INRIV > 0) river_check(D, IGRID, IOUT);

    SGWF2DRN7PSV(IGRID);
}

// Adds the outflow c * (h - el) to the equations, split into a head part and a constant part. With
// c = 2, el = 5 and h = 8, HCOEF falls by 2 and RSIDE by 10, which stands for -2 * 8 + 10 = -6, a
// loss of 6.
void GWF2DRN7FM(int IGRID) {
    SGWF2DRN7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& D = *GWFDRNMODULE::g;
    for (int l = 1; l <= D.NDRNACT; ++l) {
        // The negative conductance of a switched-off drain must not reach the equations, where it
        // would act as a source.
        if (switched_off(D, l)) continue;
        const int k = bnd::cell_index(D.DRNLIST(1, l));
        const int i = bnd::cell_index(D.DRNLIST(2, l));
        const int j = bnd::cell_index(D.DRNLIST(3, l));
        if (G.IBOUND(j, i, k) <= 0) continue;
        const float el = D.DRNLIST(kElev, l);
        const float c = D.DRNLIST(kCond, l);
        // At or below its elevation a drain adds nothing, so it cannot feed water into the cell.
        // The test uses the current head and may turn out differently at the next call.
        if (G.HNEW(j, i, k) > static_cast<double>(el)) {
            G.HCOEF(j, i, k) -= c;
            G.RSIDE(j, i, k) -= c * el;
        }
    }
}

// Works out the rate of each drain, subsystem by subsystem, saves or lists it as asked and stores
// it in the last column of the list. The overall budget gets one entry for all subsystems
// together.
void GWF2DRN7BD(int KSTP, int KPER, int IGRID) {
    SGWF2DRN7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    auto& D = *GWFDRNMODULE::g;
    const int IOUT = G.IOUT;
    const bnd::Save mode = bnd::saving_mode(D.IDRNBUD, B.ICBCFL);
    const int naux = B.ISVAUX != 0 ? aux_count(D) : 0;
    // A view of BUFCEL and not a copy, so the sums put in later are what UBUDSV writes.
    const std::span<const double> buf(G.BUFCEL.data(), static_cast<std::size_t>(G.BUFCEL.size()));

    double ratout = 0.0;
    bool header_done = false;

    if (D.NDRNACT > 0) {
        for (int ks = 1; ks <= D.NDRNSUB; ++ks) {
            // Cleared for each subsystem, so that its array holds no flow of the one before.
            if (mode == bnd::Save::Full) G.BUFCEL.fill(0.0);
            const std::string label = D.IDSUBCOL == 0 ? std::string(gwf2drn7::kBudLabel)
                                                      : bnd::numbered_label("       DRAINS", D.DRNSUBID(ks));
            const int first = D.DRNSUBIDX(ks, 1);
            const int last = D.DRNSUBIDX(ks, 2);
            // Zero for both rows marks a subsystem without drains; its loops must be skipped, as
            // the list has no row 0.
            const bool none = first == 0 && last == 0;
            if (mode == bnd::Save::Compact && !none) {
                int nwritten = 0;
                // The header needs the count in advance. Switched-off drains are left out because
                // the loop below writes no record for them, whereas drains in inactive cells are
                // counted and written with a zero rate.
                for (int l = first; l <= last; ++l) {
                    if (!switched_off(D, l)) ++nwritten;
                }
                UBDSV4(KSTP, KPER, label, naux, aux_names(D), D.IDRNBUD, G.NUMCOL, G.NUMROW, G.NLAY, nwritten, IOUT,
                       B.DELT, B.TPERIOD, B.TOTIM);
            }
            for (int l = first; !none && l <= last; ++l) {
                if (switched_off(D, l)) {
                    // A drain switched off by the river check takes no water:
                    // its stored rate must not keep an earlier period's value.
                    D.DRNLIST(D.NDRNCOL, l) = 0.0f;
                    continue;
                }
                const int k = bnd::cell_index(D.DRNLIST(1, l));
                const int i = bnd::cell_index(D.DRNLIST(2, l));
                const int j = bnd::cell_index(D.DRNLIST(3, l));
                float q = 0.0f;
                if (G.IBOUND(j, i, k) > 0) {
                    const float el = D.DRNLIST(kElev, l);
                    const float c = D.DRNLIST(kCond, l);
                    const double h = G.HNEW(j, i, k);
                    if (h > static_cast<double>(el)) {
                        // Elevation part minus head part, so an outflow is negative: c = 2, el = 5
                        // and h = 8 give 10 - 16 = -6, and ratout grows by 6. The sum uses the
                        // double value; the narrowed one is saved.
                        const double qd = static_cast<double>(c * el) - static_cast<double>(c) * h;
                        q = static_cast<float>(qd);
                        ratout -= qd;
                    }
                    if (mode == bnd::Save::List) {
                        if (!header_done) {
                            // Printed once for the whole call, even when several subsystems list
                            // their drains.
                            bnd::rate_header(IOUT, gwf2drn7::kBudLabel, KPER, KSTP);
                            header_done = true;
                        }
                        out(IOUT, " DRAIN " + iw(l, 6) + bnd::cell_text(k, i, j) + "   RATE " + bnd::g15_6(q));
                    }
                    // Added and not assigned, as several drains may lie in the same cell.
                    if (mode == bnd::Save::Full) G.BUFCEL(j, i, k) += static_cast<double>(q);
                }
                if (mode == bnd::Save::Compact) {
                    // The rate is passed as q because the row's last column still holds the
                    // earlier rate until the store below.
                    UBDSVB(D.IDRNBUD, G.NUMCOL, G.NUMROW, j, i, k, q,
                           std::span<const float>(&D.DRNLIST(1, l), static_cast<std::size_t>(D.NDRNCOL)), naux,
                           kFirstAux);
                }
                D.DRNLIST(D.NDRNCOL, l) = q;
            }
            // An empty subsystem still gets its record here, filled with zeros.
            if (mode == bnd::Save::Full) {
                UBUDSV(KSTP, KPER, label, D.IDRNBUD, buf, G.NUMCOL, G.NUMROW, G.NLAY, IOUT);
            }
        }
    }

    // The inflow is zero by nature, as a drain only removes water. The entry is made even when the
    // period has no drains.
    bnd::budget_entry(gwf2drn7::kBudLabel, 0.0, ratout);
}
