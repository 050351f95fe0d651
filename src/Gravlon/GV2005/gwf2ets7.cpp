// Segmented evapotranspiration package: option line and parameter input,
// stress-period input, formulation, budget and the per-grid records.
#include "gwf2ets7.hpp"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2areal7_internal.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "listing_out.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"

namespace {

using GWFETSMODULE::GWFETSMODULE_DATA;
using bnd::iw;
using gwf2areal7::reuse_before_read;
using gwf2areal7::whole;
using gwf2ets7::kNoData;

// Each stage after allocation goes through SGWF2ETS7PNT and then dereferences GWFETSMODULE::g, so
// GWF2ETS7AR must have run for a grid before its number is used anywhere else.
grid_store::GridStore<GWFETSMODULE_DATA> records{GWFETSMODULE::g};

// The budget label is padded on the left to 16 characters and the array labels below to 24, which
// keeps the text right-aligned in listings and budget files. Keep these widths when changing the
// wording.
const std::string kBudLabel = "     ET SEGMENTS";
const std::string kSurfLabel = "       ET SURFACE (ETSS)";
const std::string kRateLabel = " EVAPOTRANS. RATE (ETSR)";
const std::string kDepthLabel = " EXTINCTION DEPTH (ETSX)";
const std::string kLayerLabel = "   ET LAYER INDEX (IETS)";
const std::string kPxdpLabel = "EXTINCT. DEP. PROPORTION";
const std::string kPetmLabel = "      ET RATE PROPORTION";

// The layer chosen for column (c, r), 0 for none. Under option 3 the first
// layer whose cell is not inactive (layer 1 when all are); the caller still
// tests that cell for being a variable-head cell.
inline int chosen_layer(const GWFETSMODULE_DATA& D, const vesk::Array<int, 3>& ibound, int nlay, int c, int r) {
    switch (D.IETSOPT) {
        case 1:
            return 1;
        case 2:
            // The result may be 0, which check_layers accepts as a column without
            // evapotranspiration. Callers therefore test for 0 before they index IBOUND with it.
            return D.IETS(c, r);
        default:
            for (int l = 1; l <= nlay; ++l) {
                // A constant-head cell ends the search as well. With IBOUND values 0, -1, 1 from
                // the top the result is layer 2, which the callers then skip because it is not
                // positive, so layer 3 below it gets no evapotranspiration.
                if (ibound(c, r, l) != 0) return l;
            }
            return 1;
    }
}

void reusing(int in, int iout, const std::string& what, bool defined) {
    // The defined flags are set once an array has been read, so a negative input flag that comes
    // before any reading is handed to reuse_before_read instead of passing for a normal reuse.
    if (!defined) reuse_before_read(in, iout, what);
    listing_out::line(iout, "");
    listing_out::line(iout, " REUSING " + what + " FROM LAST STRESS PERIOD");
}

// The terms of column (j, i) at head h; no term where the column has no data.
inline gwf2ets7::Terms column_terms(const GWFETSMODULE_DATA& D, int j, int i, double h) {
    const float s = D.ETSS(j, i);
    const float x = D.ETSX(j, i);
    // Surface and depth are kept as read and can be compared with the marker directly. ETSR has
    // been multiplied by the cell area by now, so its marker would no longer match, and the mask
    // taken before the scaling is tested instead.
    if (s == kNoData || x == kNoData || D.etsr_nodata(j, i) != 0) return {};
    // The segment tables are passed as callables and read on demand. With one segment PXDP and
    // PETM are 1 by 1 by 1, so they may be called only when NUMSEG is above 1, and only planes 1
    // to NUMSEG - 1 hold input.
    return gwf2ets7::rate_terms(
        D.ETSR(j, i), s, x, h, D.NUMSEG, [&](int k) { return D.PXDP(j, i, k); },
        [&](int k) { return D.PETM(j, i, k); });
}

// The flag values of a period: fields of ten columns on one line in fixed
// form, list-directed from the file (over several lines) in free form.
void read_flags(int in, int ifree, std::vector<int>& vals) {
    std::vector<fio::FTarget> targets;
    targets.reserve(vals.size());
    // The targets point into vals, so the vector must keep its size until the read is done.
    for (int& v : vals) targets.emplace_back(&v);
    std::string err;
    fio::UnitRecordSource src(in);
    int ios = 0;
    if (ifree == 0) {
        // The repeat count follows the number of flags, so three flags give the format (3I10) and
        // five give (5I10).
        ios = fio::read_formatted(src, fio::cached_format("(" + std::to_string(vals.size()) + "I10)"), targets, &err);
    } else {
        ios = fio::read_list(src, targets, &err);
    }
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// Layers of option 2: 0 (no evapotranspiration in the column) to NLAY. A
// value outside would index a layer the grid does not have.
void check_layers(const vesk::Array<int, 2>& layers, int nlay, int iout, int in) {
    for (int i = 1; i <= layers.extent(2); ++i) {
        for (int j = 1; j <= layers.extent(1); ++j) {
            const int l = layers(j, i);
            // With NLAY = 3 the values 0, 1, 2 and 3 pass, while -1 or 4 is listed with its column
            // and row and goes to stop_reading.
            if (l >= 0 && l <= nlay) continue;
            listing_out::line(iout, "");
            listing_out::line(iout, " INVALID LAYER NUMBER IN IETS FOR COLUMN" + iw(j, 4) + "  ROW" + iw(i, 4) + "  :" +
                                        iw(l, 4));
            bnd::stop_reading(iout, in, "ARRAY IETS");
        }
    }
}

}  // namespace

void SGWF2ETS7PSV(int IGRID) { records.save(IGRID); }

void SGWF2ETS7PNT(int IGRID) { records.point(IGRID); }

void GWF2ETS7DA(int IGRID) { records.release(IGRID); }

// Reads the option line, sizes the arrays from the grid dimensions, reads the parameter
// definitions and saves the record under IGRID. The input unit is read in sequence, so the order
// of the reads is the order of the file.
void GWF2ETS7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = records.fresh();
    D.IETSPRT = 20;

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " ETS -- EVAPOTRANSPIRATION SEGMENTS PACKAGE, INPUT READ FROM UNIT " + iw(IN, 4));

    std::string line(gwf2areal7::kLine, ' ');
    URDCOM(IN, IOUT, line);
    std::array<int, 4> head{0, 0, 0, 0};
    bnd::read_leading_ints(line, head, G.IFREE, IOUT, IN);
    D.IETSOPT = head[0];
    D.IETSBUD = head[1];
    D.NETSPAR = head[2];
    D.NUMSEG = head[3];

    // chosen_layer takes every code other than 1 and 2 for option 3, so a code such as 0 or 7 has
    // to be caught here or it would silently run as option 3.
    if (D.IETSOPT < 1 || D.IETSOPT > 3) {
        listing_out::line(IOUT, " ILLEGAL ET OPTION CODE. SIMULATION ABORTING");
        bnd::stop_reading(IOUT, IN, "OPTION LINE");
    }
    if (D.IETSOPT == 1) {
        listing_out::line(IOUT, " OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER");
    } else if (D.IETSOPT == 2) {
        listing_out::line(IOUT, " OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED NODE IN EACH VERTICAL COLUMN");
    } else {
        listing_out::line(IOUT, " OPTION 3 -- EVAPOTRANSPIRATION FROM UPPERMOST ACTIVE CELL");
    }
    if (D.IETSBUD > 0) listing_out::line(IOUT, " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT " + iw(D.IETSBUD, 4));

    if (D.NUMSEG < 1) {
        listing_out::line(IOUT, " ERROR: EVAPOTRANSPIRATION RATE FUNCTION MUST CONTAIN AT");
        listing_out::line(IOUT, " LEAST ONE SEGMENT -- STOP EXECUTION (GWF2ETS7ALP)");
        bnd::stop_reading(IOUT, IN, "OPTION LINE");
    }
    if (D.NUMSEG == 1) {
        listing_out::line(IOUT, " EVAPOTRANSPIRATION RATE FUNCTION IS LINEAR");
    } else {
        listing_out::line(IOUT, " " + iw(D.NUMSEG, 5) + " SEGMENTS DEFINE EVAPOTRANSPIRATION RATE FUNCTION");
    }

    D.ETSR.allocate(G.NUMCOL, G.NUMROW);
    D.ETSX.allocate(G.NUMCOL, G.NUMROW);
    D.ETSS.allocate(G.NUMCOL, G.NUMROW);
    // NUMSEG segments meet at NUMSEG - 1 intersections, so a single segment needs no tables and
    // gets one-element placeholders.
    if (D.NUMSEG > 1) {
        D.PXDP.allocate(G.NUMCOL, G.NUMROW, D.NUMSEG);
        D.PETM.allocate(G.NUMCOL, G.NUMROW, D.NUMSEG);
    } else {
        D.PXDP.allocate(1, 1, 1);
        D.PETM.allocate(1, 1, 1);
    }
    // IETS is allocated under every option: option 2 reads it, option 3 has the budget routine
    // fill it, and compact saving passes it on whatever the option.
    D.IETS.allocate(G.NUMCOL, G.NUMROW);
    D.etsr_nodata.allocate(G.NUMCOL, G.NUMROW);
    D.etsr_nodata.fill(0);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NETSPAR, 5) + " Evapotranspiration segments parameters");

    gwf2areal7::read_array_parameters(IN, IOUT, D.NETSPAR, "ETS");

    SGWF2ETS7PSV(IGRID);
}

// Reads one stress period. A negative flag keeps the array of the previous period; zero or above
// reads a new one. The arrays follow the flag record in the order surface, rate, depth, layers,
// segment tables.
void GWF2ETS7RP(int IN, int IGRID) {
    SGWF2ETS7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFETSMODULE::g;
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;

    // With several segments there are five flags, and the fourth is the layer flag even under
    // options 1 and 3, where it is read but not used. With one segment, option 2 has four flags
    // and the other options three.
    const std::size_t nflags = D.NUMSEG > 1 ? 5 : (D.IETSOPT == 2 ? 4 : 3);
    std::vector<int> flags(nflags, 0);
    read_flags(IN, G.IFREE, flags);
    const int IRDETSS = flags[0];
    const int IRDETSR = flags[1];
    const int IRDETSX = flags[2];
    const int IRDIETS = nflags >= 4 ? flags[3] : 0;
    const int IRDSEG = nflags == 5 ? flags[4] : 0;

    if (IRDETSS < 0) {
        reusing(IN, IOUT, "ETSS", D.etss_defined);
    } else {
        U2DREL(whole(D.ETSS), kSurfLabel, nr, nc, 0, IN, IOUT);
        D.etss_defined = true;
    }

    if (IRDETSR < 0) {
        // A kept ETSR is already a volume rate.
        reusing(IN, IOUT, "ETSR", D.etsr_defined);
    } else {
        if (D.NETSPAR == 0) {
            U2DREL(whole(D.ETSR), kRateLabel, nr, nc, 0, IN, IOUT);
            // The mask must be taken before the loop below multiplies by the cell area, because
            // afterwards a cell without data can no longer be recognised by its value.
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) D.etsr_nodata(j, i) = D.ETSR(j, i) == kNoData ? 1 : 0;
            }
        } else {
            PRESET("ETS");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " ETSR array defined by the following parameters:");
            // When parameters exist, a flag of zero or above is the number of parameters that make
            // up the rate in this period, so zero would leave the array without any source.
            if (IRDETSR == 0) gwf2areal7::no_parameter_named(IOUT, IN, "ETS", "GWF2ETS7RPSS");
            UPARARRSUB2(whole(D.ETSR), nc, nr, 0, IRDETSR, IN, IOUT, "ETS", kRateLabel, "ETS", D.IETSPRT);
            // A rate built from parameters has no cells marked as missing; the mask is filled only
            // from a directly read array.
            D.etsr_nodata.fill(0);
        }
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                // Turns a rate per unit area into a volume rate for the cell. A rate of 0.002 on a
                // cell of 100 by 50 becomes 10. The product is formed in double and rounded once.
                D.ETSR(j, i) = static_cast<float>(static_cast<double>(D.ETSR(j, i)) * G.DELR(j) * G.DELC(i));
            }
        }
        D.etsr_defined = true;
    }

    if (IRDETSX < 0) {
        reusing(IN, IOUT, "ETSX", D.etsx_defined);
    } else {
        U2DREL(whole(D.ETSX), kDepthLabel, nr, nc, 0, IN, IOUT);
        D.etsx_defined = true;
    }

    if (D.IETSOPT == 2) {
        if (IRDIETS < 0) {
            reusing(IN, IOUT, "IETS", D.iets_defined);
        } else {
            U2DINT(whole(D.IETS), kLayerLabel, nr, nc, 0, IN, IOUT);
            check_layers(D.IETS, G.NLAY, IOUT, IN);
            D.iets_defined = true;
        }
    }

    if (D.NUMSEG > 1) {
        if (IRDSEG < 0) {
            if (!D.seg_defined) reuse_before_read(IN, IOUT, "PXDP AND PETM");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " REUSING PXDP AND PETM FROM LAST STRESS PERIOD");
        } else {
            const auto plane_size = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr);
            // Each intersection supplies its PXDP plane and then its PETM plane. Three segments
            // give k = 1 and 2, hence four arrays in the input.
            for (int k = 1; k < D.NUMSEG; ++k) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, " PXDP AND PETM ARRAYS FOR INTERSECTION " + iw(k, 4) + " OF HEAD/ET RELATION:");
                // The span covers one whole layer plane from its first element, which relies on
                // the column index running fastest in storage.
                U2DREL(std::span<float>(&D.PXDP(1, 1, k), plane_size), kPxdpLabel, nr, nc, 0, IN, IOUT);
                U2DREL(std::span<float>(&D.PETM(1, 1, k), plane_size), kPetmLabel, nr, nc, 0, IN, IOUT);
            }
            D.seg_defined = true;
        }
    }
}

void GWF2ETS7FM(int IGRID) {
    SGWF2ETS7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& D = *GWFETSMODULE::g;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int l = chosen_layer(D, G.IBOUND, G.NLAY, j, i);
            if (l == 0 || G.IBOUND(j, i, l) <= 0) continue;
            const gwf2ets7::Terms t = column_terms(D, j, i, G.HNEW(j, i, l));
            // A rate that does not depend on head goes to the right-hand side alone. A withdrawal
            // is added there, since RSIDE carries constant inflows with a negative sign.
            if (t.kind == 1) {
                G.RSIDE(j, i, l) += D.ETSR(j, i);
            } else if (t.kind == 2) {
                // Here the rate varies with head, so both the constant part and the head
                // coefficient are updated. They are worked out from the current HNEW and change as
                // the head moves to another segment.
                G.RSIDE(j, i, l) = t.rc + G.RSIDE(j, i, l);
                G.HCOEF(j, i, l) = t.hc + G.HCOEF(j, i, l);
            }
        }
    }
}

// Evaluates the same column terms as GWF2ETS7FM, now at the final heads of the step, then saves
// the cell rates if asked and passes the total to the budget.
void GWF2ETS7BD(int KSTP, int KPER, int IGRID) {
    SGWF2ETS7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    auto& D = *GWFETSMODULE::g;
    // The work array is borrowed: cells and buf below refer into it, so terms has to stay alive
    // until the saving calls are done.
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2ETS7BD");
    vesk::Array<double, 3>& cells = *terms;
    cells.fill(0.0);
    // Mode 0 saves nothing, 1 writes the full three-dimensional array and 2 writes one value per
    // column together with its layer.
    const int mode = D.IETSBUD > 0 ? B.ICBCFL : 0;

    double ratout = 0.0;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int l = chosen_layer(D, G.IBOUND, G.NLAY, j, i);
            // Under option 3 IETS tells later readers which layer was used.
            if (D.IETSOPT == 3) D.IETS(j, i) = l;
            if (l == 0 || G.IBOUND(j, i, l) <= 0) continue;
            const double q = column_terms(D, j, i, G.HNEW(j, i, l)).q;
            // The rate is negative for water leaving the aquifer, so subtracting it makes the
            // outflow total positive: -10 adds 10.
            ratout -= q;
            cells(j, i, l) = q;
        }
    }

    const std::span<const double> buf(cells.data(), static_cast<std::size_t>(cells.size()));
    if (mode == 1) {
        UBUDSV(KSTP, KPER, kBudLabel, D.IETSBUD, buf, G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT);
    } else if (mode == 2) {
        UBDSV3(KSTP, KPER, kBudLabel, D.IETSBUD, buf,
               std::span<const int>(D.IETS.data(), static_cast<std::size_t>(D.IETS.size())), D.IETSOPT, G.NUMCOL,
               G.NUMROW, G.NLAY, G.IOUT, B.DELT, B.TPERIOD, B.TOTIM);
    }

    // Evapotranspiration only removes water: nothing on the inflow side.
    gwf2bas7::add_budget_entry(B, G.IOUT, 0.0f, static_cast<float>(ratout), kBudLabel);
}
