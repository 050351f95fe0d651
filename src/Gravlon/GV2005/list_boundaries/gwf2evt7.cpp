// Evapotranspiration package: option line and parameter input,
// stress-period input, formulation, budget and the per-grid records.
#include "vesk_pest.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "gwf2evt7.hpp"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2areal7_internal.hpp"
#include "package_file.hpp"
#include "vdfmodule.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2bas7zor.hpp"
#include "parutl7.hpp"
#include "rdrs_zor.hpp"
#include "utl7.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using GWFEVTMODULE::GWFEVTMODULE_DATA;
using bnd::iw;
using gwf2areal7::reusing;
using gwf2areal7::whole;

// The store and the rest of the program share GWFEVTMODULE::g, which is why the entry routines
// call SGWF2EVT7PNT before they take the record from it.
grid_store::GridStore<GWFEVTMODULE_DATA> evt_records{GWFEVTMODULE::g};

const std::string kEvtBudLabel = "              ET";
const std::string kEvtSurfLabel = "              ET SURFACE";
const std::string kEvtrLabel = " EVAPOTRANSPIRATION RATE";
const std::string kExdpLabel = "        EXTINCTION DEPTH";
const std::string kIevtLabel = "          ET LAYER INDEX";

// Gives 0 for a column without a cell to act on. Formulate and budget share this choice, which
// keeps the equations and the reported flows on the same layer.
inline int evt_chosen_layer(const GWFEVTMODULE_DATA& D, const vesk::Array<int, 3>& ibound, int nlay, int c, int r) {
    return gwf2areal7::et_layer(D.NEVTOP, D.IEVT, ibound, nlay, c, r);
}

// Raster cells without data hold the readers' no-data value (-9999): as a
// surface it would put every head above it and give the full rate, as a
// depth a negative one. Such a column has no evapotranspiration.
constexpr float kEvtNoData = -9999.0f;
// Comparing for equality works because -9999 is held exactly in single precision.
inline bool evt_column_has_data(float surf, float exdp) { return surf != kEvtNoData && exdp != kEvtNoData; }

// A rate cell without data removes nothing; taken as a value it would be a
// huge inflow once made a volume.
void evt_rate_nodata_to_zero(vesk::Array<float, 2>& evtr) {
    // Takes the marker from the array readers' own module, so the test follows the value they use.
    const float nodata = RDRSMODULE::RDRSNODATA;
    for (int i = 1; i <= evtr.extent(2); ++i) {
        for (int j = 1; j <= evtr.extent(1); ++j) {
            if (evtr(j, i) == nodata) evtr(j, i) = 0.0f;
        }
    }
}

}  // namespace

void SGWF2EVT7PSV(int IGRID) { evt_records.save(IGRID); }

void SGWF2EVT7PNT(int IGRID) { evt_records.point(IGRID); }

void GWF2EVT7DA(int IGRID) { evt_records.release(IGRID); }

// Sets up the grid's record in the order of the file: option lines, then parameter definitions.
// The arrays are sized here but get their values in GWF2EVT7RP.
void GWF2EVT7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = evt_records.fresh();
    D.IEVTPRT = 0;

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " EVT -- EVAPOTRANSPIRATION PACKAGE, INPUT READ FROM UNIT " + iw(IN, 4));

    std::string line(gwf2areal7::kLine, ' ');
    URDCOM(IN, IOUT, line);
    // Must run before the integers are taken: if the line declares parameters, their number is
    // taken from it and the line is replaced by the next one, which holds the options.
    UPARARRAL(IN, IOUT, line, D.NEVTPAR);

    std::array<int, 2> head{0, 0};
    bnd::read_leading_ints(line, head, G.IFREE, IOUT, IN);
    D.NEVTOP = head[0];
    D.IEVTBUD = head[1];

    // Refused at once, because the stress-period input and the layer choice both branch on this
    // code.
    if (D.NEVTOP < 1 || D.NEVTOP > 3) {
        listing_out::line(IOUT, " ILLEGAL ET OPTION CODE (NEVTOP = " + iw(D.NEVTOP, 5) + ") -- SIMULATION ABORTING");
        gwf2areal7::stop_run();
    }
    gwf2areal7::echo_et_option(IOUT, D.NEVTOP, " OPTION 3 -- EVAPOTRANSPIRATION FROM HIGHEST ACTIVE NODE IN EACH VERTICAL COLUMN", D.IEVTBUD);
    package_file::check_budget_unit(D.IEVTBUD, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (IEVTCB)");

    D.EVTR.allocate(G.NUMCOL, G.NUMROW);
    D.EXDP.allocate(G.NUMCOL, G.NUMROW);
    D.SURF.allocate(G.NUMCOL, G.NUMROW);
    D.IEVT.allocate(G.NUMCOL, G.NUMROW);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NEVTPAR, 5) + " Evapotranspiration parameters");

    gwf2areal7::read_array_parameters(IN, IOUT, D.NEVTPAR, "EVT");

    // The record is filed last, so that the saved state includes the parameter count and the
    // allocated arrays.
    SGWF2EVT7PSV(IGRID);
}

// Reads the flags of the period and then the arrays in file order. A negative flag keeps what an
// earlier period gave; a new array passes through its corrections exactly once, right after it is
// read.
void GWF2EVT7RP(int IN, int IGRID) {
    SGWF2EVT7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFEVTMODULE::g;
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;

    // The layer flag is expected under option 2 alone, so a line holds 4 values there and 3
    // otherwise.
    std::vector<int> flags(D.NEVTOP == 2 ? 4 : 3, 0);
    gwf2areal7::period_values(IN, G.IFREE, flags);
    gwf2areal7::mark_period(IN, flags);
    const int IRDSURF = flags[0];
    const int IRDEVTR = flags[1];
    const int IRDEXDP = flags[2];
    const int IRDIEVT = D.NEVTOP == 2 ? flags[3] : 0;

    if (IRDSURF < 0) {
        reusing(IN, IOUT, "SURF", D.surf_defined);
    } else {
        U2DREL(whole(D.SURF), kEvtSurfLabel, nr, nc, 0, IN, IOUT);
        D.surf_defined = true;
    }

    if (IRDEVTR < 0) {
        // A kept EVTR is already a volume rate with its estimation factors.
        reusing(IN, IOUT, "EVTR", D.evtr_defined);
    } else {
        if (gwf2areal7::read_rate_array(D.EVTR, D.NEVTPAR, IRDEVTR, IN, IOUT, kEvtrLabel, "EVTR", "EVT",
                                        "GWF2EVT7RPSS", D.IEVTPRT)) {
            // Has to come before the estimation factors and the area: once multiplied, the marker
            // no longer equals the no-data value and would pass as a rate.
            evt_rate_nodata_to_zero(D.EVTR);
        }
        PEST1ALPHA_GRID("ER", whole(D.EVTR), nr, nc, 1, IOUT);
        // Turns a rate per area into a volume rate: 0.002 in a 100 by 50 cell becomes 10. Skipped
        // for a kept array, which has been through it already.
        gwf2areal7::scale_by_cell_area(D.EVTR, G);
        D.evtr_defined = true;
    }

    if (IRDEXDP < 0) {
        reusing(IN, IOUT, "EXDP", D.exdp_defined);
    } else {
        U2DREL(whole(D.EXDP), kExdpLabel, nr, nc, 0, IN, IOUT);
        // Applied to a newly read depth only; a kept one has had this step in the period that read
        // it.
        PEST1ALPHA_GRID("ED", whole(D.EXDP), nr, nc, 1, IOUT);
        D.exdp_defined = true;
    }

    if (D.NEVTOP == 2) {
        if (IRDIEVT < 0) {
            reusing(IN, IOUT, "IEVT", D.ievt_defined);
        } else {
            U2DINT(whole(D.IEVT), kIevtLabel, nr, nc, 0, IN, IOUT);
            gwf2areal7::check_layer_array(D.IEVT, G.NLAY, IOUT, IN, "IEVT");
            D.ievt_defined = true;
        }
    }
}

namespace {

// With variable density (vdf set) the surface and the extinction depth meet
// the cell's own-fluid head, and the water evaporates at the reference
// density: masses in the equations and the budget, volumes in the records.
void evt_formulate(int IGRID, const VDFMODULE::VDFMODULE_DATA* vdf) {
    SGWF2EVT7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& D = *GWFEVTMODULE::g;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int l = evt_chosen_layer(D, G.IBOUND, G.NLAY, j, i);
            // The zero test guards the index into IBOUND; cells that are inactive or of constant
            // head are passed over.
            if (l == 0 || G.IBOUND(j, i, l) <= 0) continue;
            const float c = D.EVTR(j, i);
            const float s = D.SURF(j, i);
            const float x = D.EXDP(j, i);
            if (!evt_column_has_data(s, x)) continue;
            const double h = G.HNEW(j, i, l);
            if (vdf != nullptr) {
                const float r0 = vdf->DENSEREF;
                const float rc = vdf->DENSE(j, i, l);
                const float z = vdf->ZCELL(j, i, l);
                // The surface and depth are compared with this converted head, while the unknown
                // of the equations stays h. The terms below must therefore be written back in
                // terms of h.
                const double hs = VDFMODULE::SALTHEAD(h, rc, z, r0);
                if (static_cast<double>(s) <= hs) {
                    // The volume rate times the reference density gives a mass rate.
                    G.RSIDE(j, i, l) += c * r0;
                } else if (static_cast<double>(s) - hs < static_cast<double>(x)) {
                    // The rate c r0 (s - hs) / x - c r0 is split with hs = (r0 / rc) h + ((rc -
                    // r0) / rc) z. The part with h goes to HCOEF, the parts with s and z to RSIDE.
                    // When rc equals r0 the z part vanishes and the result is the constant-density
                    // one times r0.
                    G.RSIDE(j, i, l) = (G.RSIDE(j, i, l) + c * r0) - c * r0 * s / x;
                    G.RSIDE(j, i, l) += (c * r0 / x) * (rc - r0) / rc * z;
                    G.HCOEF(j, i, l) -= (r0 * r0 / rc) * c / x;
                }
                continue;
            }
            // A head exactly at the surface draws the full rate, and a depth of exactly x draws
            // nothing. With x = 0 the second condition cannot hold below the surface, so the
            // divisions by x are not reached.
            if (static_cast<double>(s) <= h) {
                G.RSIDE(j, i, l) += c;
            } else if (static_cast<double>(s) - h < static_cast<double>(x)) {
                // Linear share: the head-dependent part goes to HCOEF.
                G.RSIDE(j, i, l) = (G.RSIDE(j, i, l) + c) - (s * c) / x;
                G.HCOEF(j, i, l) -= c / x;
            }
        }
    }
}

// Repeats the case distinction of evt_formulate with the present heads; a change to the rate
// function must be made in both, or the budget no longer matches the equations.
void evt_budget(int KSTP, int KPER, int IGRID, const VDFMODULE::VDFMODULE_DATA* vdf) {
    SGWF2EVT7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    auto& D = *GWFEVTMODULE::g;
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2EVT7BD");
    vesk::Array<double, 3>& cells = *terms;
    // Every path that leaves the loop early relies on its cell being zero already.
    cells.fill(0.0);
    const int mode = D.IEVTBUD > 0 ? B.ICBCFL : 0;

    double ratout = 0.0;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int l = evt_chosen_layer(D, G.IBOUND, G.NLAY, j, i);
            // Under option 3 IEVT tells later readers which layer was used.
            if (D.NEVTOP == 3) D.IEVT(j, i) = l;
            if (l == 0 || G.IBOUND(j, i, l) <= 0) continue;
            const float c = D.EVTR(j, i);
            const float s = D.SURF(j, i);
            const float x = D.EXDP(j, i);
            if (!evt_column_has_data(s, x)) continue;
            const double h = G.HNEW(j, i, l);
            double q = 0.0;
            if (vdf != nullptr) {
                const float r0 = vdf->DENSEREF;
                const double hs = VDFMODULE::SALTHEAD(h, vdf->DENSE(j, i, l), vdf->ZCELL(j, i, l), r0);
                if (static_cast<double>(s) <= hs) {
                    q = -static_cast<double>(c * r0);
                } else if (static_cast<double>(s) - hs >= static_cast<double>(x)) {
                    continue;
                } else {
                    // Example with c = 10, s = 50, hs = 49, x = 4 and r0 = 1000: q = 1000 x (2.5 -
                    // 10) = -7500, a mass rate.
                    q = static_cast<double>(r0) * (static_cast<double>(c) * (s - hs) / x - c);
                }
                if (G.own(j, i)) ratout -= q;
                // Divided by the reference density to store a volume: a q of -7500 at r0 = 1000 is
                // recorded as -7.5, while the outflow total above grows by 7500.
                cells(j, i, l) = static_cast<float>(q) / r0;
                continue;
            }
            if (static_cast<double>(s) <= h) {
                q = -static_cast<double>(c);
            } else if (static_cast<double>(s) - h >= static_cast<double>(x)) {
                continue;
            } else {
                // The coefficient and constant are formed in single precision, as in formulate,
                // and only the product with the head is in double precision.
                const float cx = c / x;
                const float a = (s * c) / x - c;
                q = h * static_cast<double>(-cx) + static_cast<double>(a);
            }
            if (G.own(j, i)) ratout -= q;
            // The record is rounded to single precision; the total above keeps the unrounded rate.
            cells(j, i, l) = static_cast<float>(q);
        }
    }

    gwf2areal7::save_column_budget(KSTP, KPER, kEvtBudLabel, D.IEVTBUD, mode, cells, D.IEVT, D.NEVTOP, G, B,
                                   0.0, ratout);  // evapotranspiration only removes water
}

}  // namespace

void GWF2EVT7FM(int IGRID) { evt_formulate(IGRID, nullptr); }
void GWF2EVT7BD(int KSTP, int KPER, int IGRID) { evt_budget(KSTP, KPER, IGRID, nullptr); }
// The density record is taken as it stands: SGWF2EVT7PNT switches the evapotranspiration pointer
// only, so VDFMODULE::g must already belong to IGRID.
void VDF2EVT7FM(int IGRID) { evt_formulate(IGRID, VDFMODULE::g); }
void VDF2EVT7BD(int KSTP, int KPER, int IGRID) { evt_budget(KSTP, KPER, IGRID, VDFMODULE::g); }

bool gwf2evt7::acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib) {
    // Evapotranspiration reaches variable-head cells only.
    if (ib <= 0) return false;
    // Uses find so that the current grid is not changed. Rate cells without data count as not
    // reached here, since they were set to zero when read.
    const GWFEVTMODULE_DATA* D = evt_records.find(igrid);
    return D != nullptr && D->EVTR.allocated() && D->EVTR(j, i) != 0.0f &&
           gwf2areal7::reaches_layer(G.IBOUND, D->NEVTOP, D->IEVT, k, i, j);
}

// Layers come from IEVT unless option 1 is set; under option 3 they are the ones left by the last
// budget call, which must come first.
lmt7::BoundaryGroup LMT7EVT7(int IGRID) {
    SGWF2EVT7PNT(IGRID);
    const auto& D = *GWFEVTMODULE::g;
    return lmt7::areal_group("EVT", D.NEVTOP, D.IEVT,
                      [&](int j, int i) { return D.NEVTOP == 1 ? 1 : D.IEVT(j, i); },
                      [&](int j, int i, double h) { return lmt7::linear_et(D.SURF(j, i), D.EVTR(j, i), D.EXDP(j, i), h); });
}
