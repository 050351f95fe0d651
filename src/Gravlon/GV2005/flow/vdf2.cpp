// Variable-density flow: set-up, the concentration input of each stress
// period, the own-fluid heads, the buoyancy terms and the density-weighted
// conductances, and the density forms of the layer flow packages' formulate
// steps.
#include "vdf2.hpp"

#include <memory>
#include <string>
#include <utility>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "flow_budget.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2lpf7_internal.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"
#include "vesk_stop.hpp"

namespace {

using VDFMODULE::VDFMODULE_DATA;
using flow_budget::vdf_faces::layer_bottom;
using flow_budget::vdf_faces::layer_top;

// Owns the package's one record. VDFMODULE::g only points into it, so the two must change
// together: VDF2AR sets the pointer straight after creating the record, and VDF2DA clears it
// before freeing the record.
std::unique_ptr<VDFMODULE_DATA> vdf_data;
// Whether the solver holds the density-weighted conductances.
bool vdf_swapped = false;

// Most entry points here fetch the record through this check, so a call made before VDF2AR or
// after VDF2DA stops the run instead of following a null pointer. VDF2DA tests the pointer itself,
// because clean-up without set-up must not stop.
VDFMODULE_DATA& vdf() {
    if (VDFMODULE::g == nullptr) vesk::stop(1, "The variable-density package holds no data");
    return *VDFMODULE::g;
}

std::string vdf_fmt(const char* f, const std::vector<fio::FValue>& v) { return fio::format_string(fio::cached_format(f), v); }

// The upstream density of the face between cell c and neighbour n for the
// flow into c: q = C (hn - hc) + B, or the perched flow when it applies.
float vdf_upstream(const GLOBAL::GLOBAL_DATA& G, const VDFMODULE_DATA& V, int jc, int ic, int kc, int jn, int in, int kn,
               float C, float B, bool perched_rule, bool c_is_upper) {
    const float rc = V.DENSE(jc, ic, kc);
    const float rn = V.DENSE(jn, in, kn);
    // The head difference is taken in double precision and only the result is rounded, since two
    // large, nearly equal heads would lose their difference in single precision. A positive q
    // flows into c. With C = 2, hn = 10, hc = 9 and B = -3, q is -1, so the water leaves c and
    // carries c's density.
    float q = static_cast<float>(static_cast<double>(C) * (G.HNEW(jn, in, kn) - G.HNEW(jc, ic, kc)) +
                                 static_cast<double>(B));
    // Only vertical faces ask for this rule. The caller says which of the two cells is the upper
    // one, so the same face can be seen from either side and still be worked out from the same
    // pair of layers, ku and ku + 1.
    if (perched_rule) {
        // The lower cell's own-fluid head below its top: it takes water at
        // its top, driven by the upper cell's own-fluid head.
        const int ju = c_is_upper ? jc : jn;
        const int iu = c_is_upper ? ic : in;
        const int ku = c_is_upper ? kc : kn;
        const int kl = ku + 1;
        const float top = layer_top(G, ju, iu, kl);
        const double hsl = VDFMODULE::SALTHEAD(G.HNEW(ju, iu, kl), V.DENSE(ju, iu, kl), V.ZCELL(ju, iu, kl), V.DENSEREF);
        if (hsl < static_cast<double>(top)) {
            const float ru = V.DENSE(ju, iu, ku);
            const double hsu = VDFMODULE::SALTHEAD(G.HNEW(ju, iu, ku), ru, V.ZCELL(ju, iu, ku), V.DENSEREF);
            // qd counts downward flow, hence the sign change when c is the upper cell. With ru =
            // 1025, DENSEREF = 1000, C = 2, hsu = 12 and top = 10, qd is 4.1. Seen from the lower
            // cell q is 4.1 and the neighbour's density is taken; seen from the upper cell q is
            // -4.1 and its own is taken. Both views therefore give ru.
            const float qd = static_cast<float>(static_cast<double>(ru / V.DENSEREF * C) * (hsu - top));
            q = c_is_upper ? -qd : qd;
        }
    }
    // A flow of exactly zero takes the density of c.
    return q > 0.0f ? rn : rc;
}

// Layer k as the perched-flow rule sees it: convertible in the flow
// package that runs.
bool perched_layer(const GLOBAL::GLOBAL_DATA& G, int k, int IBCF, int ILPF) {
    // The range test comes first because the layer arrays below are indexed with k.
    if (k < 1 || k > G.NLAY) return false;
    if (IBCF > 0 && GWFBCFMODULE::g != nullptr) {
        const int c = GWFBCFMODULE::g->LAYCODE(k);
        if (c == 2 || c == 3) return true;
    }
    if (ILPF > 0 && GWFLPFMODULE::g != nullptr && GWFLPFMODULE::g->LAYTYP(k) > 0) return true;
    return false;
}

}  // namespace

// Linear equation of state: the reference density plus, for each species, slope times the
// concentration's excess over its reference. With the values VDF2AR sets, a concentration of 19
// gives 1000 + 19 * 1.316 = 1025.004. The cell indices have no effect on the result.
float CALCDENS(int J, int I, int K, std::span<const float> CONC) {
    (void)J;
    (void)I;
    (void)K;
    const VDFMODULE_DATA& V = vdf();
    float r = V.DENSEREF;
    for (int n = 1; n <= V.NEOSSP; ++n) {
        // IEOSSP counts from 1 while the span counts from 0. CONC must reach at least as far as
        // the largest IEOSSP, as nothing here checks its length.
        r = r + (CONC[static_cast<std::size_t>(V.IEOSSP(n) - 1)] - V.EOSCREF(n)) * V.EOSSLP(n);
    }
    return r;
}

// Must run before the other steps of the package, as it creates the record they all fetch. The
// grid sizes in GLOBAL have to be known by then. IN is only echoed to the listing; nothing is read
// from the unit here.
void VDF2AR(int IN, int IGRID) {
    (void)IGRID;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // A second set-up frees the earlier record at this assignment, so pointers or references into
    // the old arrays end here.
    vdf_data = std::make_unique<VDFMODULE_DATA>();
    VDFMODULE::g = vdf_data.get();
    VDFMODULE_DATA& V = *vdf_data;
    const int nc = std::max(G.NUMCOL, 0);
    const int nr = std::max(G.NUMROW, 0);
    const int nl = std::max(G.NLAY, 0);
    V.DENSE.allocate(nc, nr, nl);
    V.HSALT.allocate(nc, nr, nl);
    V.ZCELL.allocate(nc, nr, nl);
    V.DCR.allocate(nc, nr, nl);
    V.DCC.allocate(nc, nr, nl);
    V.DCV.allocate(nc, nr, nl);
    // The new record's arrays have not been exchanged with the grid's, so the flag has to start
    // false; otherwise VDF2DA would swap them without cause.
    vdf_swapped = false;

    const int iout = G.IOUT;
    listing_out::line(iout, "");
    listing_out::line(iout, " VDF -- VARIABLE DENSITY FLOW, VERSION 1");
    listing_out::line(iout, vdf_fmt("(9X,'INPUT READ FROM UNIT',I3)", {IN}));
    listing_out::line(iout, "");
    // The reference density and the equation of state are constants set here, and the listing
    // lines below print them from the record, so a changed value shows up in the listing as well.
    V.DENSEREF = 1000.0f;
    V.IVDWTC = 0;
    V.IVDWGT = 1;
    listing_out::line(iout, " COUPLING BETWEEN FLOW AND TRANSPORT IS EXPLICIT");
    listing_out::line(iout, " VARIABLE-DENSITY WATER-TABLE CORRECTIONS NOT ADDED");
    listing_out::line(iout, " FLUID DENSITY IS SPECIFIED BY USER IN THE VDF FILE");
    listing_out::line(iout, " AN UPSTREAM-WEIGHTED ALGORITHM IS USED TO CALCULATE FLUID DENSITY TERMS THAT CONSERVE MASS");
    // With one species reading entry 1, CALCDENS needs a single concentration, which is what
    // VDF2RPSS hands it. More species would need a longer span there too.
    V.NEOSSP = 1;
    V.IEOSSP.allocate(V.NEOSSP);
    V.EOSSLP.allocate(V.NEOSSP);
    V.EOSCREF.allocate(V.NEOSSP);
    V.IEOSSP(1) = 1;
    V.EOSSLP(1) = 1.316f;
    V.EOSCREF(1) = 0.0f;
    listing_out::line(iout, vdf_fmt("(1X,G10.4,' REFERENCE DENSITY')", {V.DENSEREF}));
    listing_out::line(iout, vdf_fmt("(1X,G10.4,' DENSITY SLOPE FOR EQUATION OF STATE')", {V.EOSSLP(1)}));
    listing_out::line(iout, " DENSITY EQUATION OF STATE");
    listing_out::line(iout, vdf_fmt("(1X,'RHO = ',G15.6)", {V.DENSEREF}));
    for (int n = 1; n <= V.NEOSSP; ++n) {
        listing_out::line(iout, vdf_fmt("(1X,' + ',G10.4,' * ( CONC(',I4,') - ',G10.4,' )')",
                                    {V.EOSSLP(n), V.IEOSSP(n), V.EOSCREF(n)}));
    }
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
}

// Prepares what the first VDF2RPSS needs: cell centres, and a copy of the starting heads in HSALT.
// Layer surfaces and HNEW must already hold their starting values.
void VDF2IZ() {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    VDFMODULE_DATA& V = vdf();
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // The layer's own surfaces, so that a confining bed above or
                // below does not move the centre.
                const float top = layer_top(G, j, i, k);
                const float bot = layer_bottom(G, j, i, k);
                // Half the thickness above the bottom: a top of 10 and a bottom of 4 give a centre
                // of 7.
                V.ZCELL(j, i, k) = (top - bot) * 0.5f + bot;
                // Copied without conversion, since no densities exist yet. VDF2RPSS turns these
                // values into HNEW in the first period, so HSALT must not be overwritten in
                // between.
                V.HSALT(j, i, k) = G.HNEW(j, i, k);
            }
        }
    }
    V.DCR.fill(0.0f);
    V.DCC.fill(0.0f);
    V.DCV.fill(0.0f);
}

// DENSE serves as the input buffer: it holds concentrations after the read and densities after the
// conversion loop. Each value must pass through CALCDENS exactly once, and nothing may use DENSE
// as a density between the two loops.
void VDF2RPSS(int IPER, int IN, int IGRID) {
    (void)IGRID;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    VDFMODULE_DATA& V = vdf();
    const int iout = G.IOUT;
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, vdf_fmt("(1X,'INDENSE VALUE SPECIFIED AS:',I4)", {2}));
    listing_out::line(iout, " VALUES FOR THE DENSE ARRAY WILL BE READ FROM VDF FILE");
    listing_out::line(iout, " VALUES READ AS CONCENTRATION WILL BE CONVERTED TO FLUID DENSITY USING EQUATION OF STATE");
    for (int k = 1; k <= G.NLAY; ++k) {
        U2DREL(utl7::layer(V.DENSE, k), "           CONCENTRATION", G.NUMROW, G.NUMCOL, k, IN, iout);
    }
    // Every cell is converted: a cell inactive now may be wetted later in
    // the period and must then carry a density, not a concentration.
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                const float c = V.DENSE(j, i, k);
                const float rho = CALCDENS(j, i, k, std::span<const float>(&c, 1));
                // Written as a negated test so that a NaN density stops the run as well as a zero
                // or negative one. With the slope 1.316, a concentration of -760 gives 1000 -
                // 1000.16 = -0.16 and stops here.
                if (!(rho > 0.0f)) {
                    // Heads in the cell's own fluid divide by its density.
                    vesk::stop(1,
                               "CONCENTRATION " + fio::list_record({c}) + " IN LAYER " + std::to_string(k) + ", ROW " +
                                   std::to_string(gwf2bas7_util::global_row(i)) + ", COLUMN " +
                                   std::to_string(gwf2bas7_util::global_col(j)) + " OF " + fio::unit_name(IN) +
                                   " GIVES A FLUID DENSITY OF " + fio::list_record({rho}) + ": A DENSITY MUST BE ABOVE 0",
                               {fio::unit_name(IN), 0});
                }
                V.DENSE(j, i, k) = rho;
            }
        }
    }
    // Later periods only renew the densities. Converting again would throw away the heads the
    // solution has reached and replace them with values derived from HSALT.
    if (IPER != 1) return;
    // The starting heads were heads in each cell's own fluid.
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // Inactive cells keep whatever value HNEW holds for them, as it need not be a real
                // head.
                if (G.IBOUND(j, i, k) == 0) continue;
                G.HNEW(j, i, k) = VDFMODULE::FEHEAD(V.HSALT(j, i, k), V.DENSE(j, i, k), V.ZCELL(j, i, k));
            }
        }
    }
}

// Renews HSALT from the current heads and densities, so it has to follow a change in either before
// HSALT is used. VDF2LPF7FM reads it to choose storage and leakage, and VDF2BAS7OT passes it to
// the output.
void VDF2HSALT() {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    VDFMODULE_DATA& V = vdf();
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // Inactive cells take HNEW as it stands, so a marker value there is not distorted
                // by the conversion.
                V.HSALT(j, i, k) = G.IBOUND(j, i, k) != 0
                                       ? VDFMODULE::SALTHEAD(G.HNEW(j, i, k), V.DENSE(j, i, k), V.ZCELL(j, i, k))
                                       : G.HNEW(j, i, k);
            }
        }
    }
}

// Expects the plain conductances in GLOBAL, that is, outside a pair of VDF2SOLVERCOND calls. With
// the weighted ones in place the density would be multiplied in twice. The first pass changes
// RSIDE, the second fills DCR, DCC and DCV and leaves CONDR, CONDC and CONDV as they are.
void VDF2FM(int IBCF, int ILPF, int IHUF) {
    (void)IHUF;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    VDFMODULE_DATA& V = vdf();
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const float r0 = V.DENSEREF;
    using flow_budget::vdf_faces::buoyancy;
    using flow_budget::vdf_faces::horizontal_density;
    using flow_budget::vdf_faces::vertical_density;

    // Buoyancy terms of the six faces of every variable-head cell, as mass
    // rates on the right-hand side.
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                // Constant-head and inactive cells get no terms of their own, but a constant-head
                // neighbour still counts, because the term below skips only inactive neighbours.
                if (G.IBOUND(j, i, k) <= 0) continue;
                const float rc = V.DENSE(j, i, k);
                const float zc = V.ZCELL(j, i, k);
                // Faces at the grid edge or next to an inactive cell are left at zero, so the sum
                // below can run over all six.
                float t[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                auto term = [&](int f, int jn, int in, int kn, float C, float rf, bool perched, bool c_upper) {
                    if (G.IBOUND(jn, in, kn) == 0) return;
                    const float b = buoyancy(rf, r0, C, zc, V.ZCELL(jn, in, kn));
                    // b is a volume rate into the cell; multiplied by the upstream density it
                    // becomes a mass rate, matching the weighted conductances.
                    t[f] = b * vdf_upstream(G, V, j, i, k, jn, in, kn, C, b, perched, c_upper);
                };
                if (j > 1) {
                    // A conductance is stored with the lower-numbered cell of its face, so the
                    // face toward j - 1 reads CONDR at j - 1 and the one toward j + 1 reads it at
                    // j. Rows and layers follow the same pattern.
                    term(0, j - 1, i, k, G.CONDR(j - 1, i, k),
                         horizontal_density(rc, V.DENSE(j - 1, i, k), G.DELR(j), G.DELR(j - 1)), false, false);
                }
                if (j < nc) {
                    term(1, j + 1, i, k, G.CONDR(j, i, k),
                         horizontal_density(rc, V.DENSE(j + 1, i, k), G.DELR(j), G.DELR(j + 1)), false, false);
                }
                if (i > 1) {
                    term(2, j, i - 1, k, G.CONDC(j, i - 1, k),
                         horizontal_density(rc, V.DENSE(j, i - 1, k), G.DELC(i), G.DELC(i - 1)), false, false);
                }
                if (i < nr) {
                    term(3, j, i + 1, k, G.CONDC(j, i, k),
                         horizontal_density(rc, V.DENSE(j, i + 1, k), G.DELC(i), G.DELC(i + 1)), false, false);
                }
                if (k > 1) {
                    // The vertical density is asked for by the face's upper layer, here k - 1,
                    // whereas the perched rule is asked about the lower layer, here k. The last
                    // argument says that this cell is the lower one.
                    term(4, j, i, k - 1, G.CONDV(j, i, k - 1), vertical_density(G, V, j, i, k - 1),
                         perched_layer(G, k, IBCF, ILPF), false);
                }
                if (k < nl) {
                    term(5, j, i, k + 1, G.CONDV(j, i, k), vertical_density(G, V, j, i, k),
                         perched_layer(G, k + 1, IBCF, ILPF), true);
                }
                // The buoyancy flow does not depend on the unknown head, so as a known inflow it
                // moves to the right-hand side with its sign turned.
                for (const float x : t) G.RSIDE(j, i, k) -= x;
            }
        }
    }

    // Conductances times the density of the water that moves; faces on the
    // grid's (or this process's) last column, row and layer lead nowhere.
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const float rc = V.DENSE(j, i, k);
                const bool active = G.IBOUND(j, i, k) != 0;
                if (j < nc) {
                    const float C = G.CONDR(j, i, k);
                    float rho = rc;
                    // Next to an inactive cell no upstream side can be found, so the weight stays
                    // this cell's own density.
                    if (active && G.IBOUND(j + 1, i, k) != 0) {
                        const float rf = horizontal_density(rc, V.DENSE(j + 1, i, k), G.DELR(j), G.DELR(j + 1));
                        const float b = buoyancy(rf, r0, C, V.ZCELL(j, i, k), V.ZCELL(j + 1, i, k));
                        rho = vdf_upstream(G, V, j, i, k, j + 1, i, k, C, b, false, false);
                    }
                    // A plain conductance of 2 with upstream water of density 1025 is stored as
                    // 2050.
                    V.DCR(j, i, k) = C * rho;
                } else {
                    V.DCR(j, i, k) = 0.0f;
                }
                if (i < nr) {
                    const float C = G.CONDC(j, i, k);
                    float rho = rc;
                    if (active && G.IBOUND(j, i + 1, k) != 0) {
                        const float rf = horizontal_density(rc, V.DENSE(j, i + 1, k), G.DELC(i), G.DELC(i + 1));
                        const float b = buoyancy(rf, r0, C, V.ZCELL(j, i, k), V.ZCELL(j, i + 1, k));
                        rho = vdf_upstream(G, V, j, i, k, j, i + 1, k, C, b, false, false);
                    }
                    V.DCC(j, i, k) = C * rho;
                } else {
                    V.DCC(j, i, k) = 0.0f;
                }
                if (k < nl) {
                    const float C = G.CONDV(j, i, k);
                    float rho = rc;
                    if (active && G.IBOUND(j, i, k + 1) != 0) {
                        const float rf = vertical_density(G, V, j, i, k);
                        const float b = buoyancy(rf, r0, C, V.ZCELL(j, i, k), V.ZCELL(j, i, k + 1));
                        // Same arguments as the downward term of the first pass, so the face's
                        // conductance and its buoyancy term are weighted with the same density.
                        rho = vdf_upstream(G, V, j, i, k, j, i, k + 1, C, b, perched_layer(G, k + 1, IBCF, ILPF), true);
                    }
                    V.DCV(j, i, k) = C * rho;
                } else {
                    V.DCV(j, i, k) = 0.0f;
                }
            }
        }
    }
}

// Meant to be called in pairs, once before the solver and once after. After an odd number of calls
// GLOBAL holds the weighted conductances and the record holds the plain ones.
void VDF2SOLVERCOND() {
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    VDFMODULE_DATA& V = vdf();
    // An exchange of storage: whatever the solver does to the weighted
    // conductances stays with them, and the plain ones, which the budgets
    // read, come back untouched.
    std::swap(G.CONDR, V.DCR);
    std::swap(G.CONDC, V.DCC);
    std::swap(G.CONDV, V.DCV);
    vdf_swapped = !vdf_swapped;
}

void VDF2DA() {
    // While swapped, the grid's plain conductances live in this record, so they are handed back
    // before it is freed. The pointer tests come first because VDF2SOLVERCOND uses both records.
    if (vdf_swapped && GLOBAL::g != nullptr && VDFMODULE::g != nullptr) VDF2SOLVERCOND();
    VDFMODULE::g = nullptr;
    vdf_data.reset();
}

namespace {

// Leakage of variable density into and out of partly saturated cells of
// the convertible layers (convertible(k)): the matrix carries the weighted
// leakage at the current heads; it is moved to the right-hand side and the
// leakage driven by the own-fluid head against the cell top put in its
// place. hs_own(j,i,k): the own-fluid head that decides whether cell
// (j,i,k) is partly saturated.
template <class Convertible, class OwnHead>
void leakage_corrections(GLOBAL::GLOBAL_DATA& G, const VDFMODULE_DATA& V, Convertible convertible, OwnHead hs_own) {
    const int nl = G.NLAY;
    const float r0 = V.DENSEREF;
    for (int k = 1; k <= nl; ++k) {
        // First half: cell (j,i,k) is the lower cell and takes water from the layer above. The
        // second half treats the same kind of face for its upper cell, so each side's equation is
        // corrected separately.
        if (k > 1 && convertible(k)) {
            for (int i = 1; i <= G.NUMROW; ++i) {
                for (int j = 1; j <= G.NUMCOL; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float top = layer_top(G, j, i, k);
                    if (!(hs_own(j, i, k) < static_cast<double>(top))) continue;
                    const float zu = V.ZCELL(j, i, k - 1);
                    const float zl = V.ZCELL(j, i, k);
                    const float dzu = zu - layer_bottom(G, j, i, k - 1);
                    const float dzl = top - zl;
                    const float ru = V.DENSE(j, i, k - 1);
                    const float rl = V.DENSE(j, i, k);
                    // The face density is weighted by the distances from each centre to its own
                    // layer surface, leaving out a confining bed between them. With dzu = 2, ru =
                    // 1000, dzl = 3 and rl = 1025 it is (2000 + 3075) / 5 = 1015. The test avoids
                    // dividing by zero when both distances vanish.
                    const float rhof = dzu + dzl > 0.0f ? (dzu * ru + dzl * rl) / (dzu + dzl) : 1000.0f;
                    const float C = G.CONDV(j, i, k - 1);
                    float q = static_cast<float>(
                        static_cast<double>(C) * (G.HNEW(j, i, k - 1) - G.HNEW(j, i, k) +
                                                  static_cast<double>((rhof - r0) / r0 * (zu - zl))));
                    q = q > 0.0f ? q * ru : q * rl;
                    const float hsu = VDFMODULE::SALTHEAD(G.HNEW(j, i, k - 1), ru, zu, r0);
                    // Adding q cancels the leakage already in the equation, and q includes
                    // buoyancy because VDF2FM put that part on the right-hand side. The perched
                    // inflow is then subtracted as a known rate. If q is 500 and the perched
                    // inflow 700, RSIDE falls by 200.
                    G.RSIDE(j, i, k) += q - (ru / r0) * C * (hsu - top) * ru;
                }
            }
        }
        if (k < nl && convertible(k + 1)) {
            for (int i = 1; i <= G.NUMROW; ++i) {
                for (int j = 1; j <= G.NUMCOL; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float top1 = layer_top(G, j, i, k + 1);
                    const float rl = V.DENSE(j, i, k + 1);
                    const float zl = V.ZCELL(j, i, k + 1);
                    const float hs1 = VDFMODULE::SALTHEAD(G.HNEW(j, i, k + 1), rl, zl, r0);
                    if (!(hs1 < top1)) continue;
                    const float zu = V.ZCELL(j, i, k);
                    const float bot = layer_bottom(G, j, i, k);
                    const float dzu = zu - bot;
                    const float dzl = top1 - zl;
                    const float ru = V.DENSE(j, i, k);
                    const float rhof = dzu + dzl > 0.0f ? (dzl * rl + dzu * ru) / (dzu + dzl) : 1000.0f;
                    const float C = G.CONDV(j, i, k);
                    float q = static_cast<float>(
                        static_cast<double>(C) * (G.HNEW(j, i, k + 1) - G.HNEW(j, i, k) +
                                                  static_cast<double>((rhof - r0) / r0 * (zl - zu))));
                    // Here q is positive for water rising into the upper cell, so the positive
                    // case carries the lower cell's density, the reverse of the first half.
                    q = q > 0.0f ? q * rl : q * ru;
                    const float hsc = VDFMODULE::SALTHEAD(G.HNEW(j, i, k), ru, zu, r0);
                    G.RSIDE(j, i, k) += q - (ru / r0) * C * (bot - hsc) * ru;
                }
            }
        }
    }
}

}  // namespace

void VDF2BCF7FM(int KITER, int KSTP, int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBCFMODULE::GWFBCFMODULE_DATA& D = *GWFBCFMODULE::g;
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const VDFMODULE_DATA& V = vdf();
    // Runs first because the leakage corrections at the end read CONDV.
    gwf2bcf7::detail::convertible_layers(G, D, B, KITER, KSTP, KPER, &V);

    auto convertible = [&D](int k) { return gwf2bcf7::detail::convertible(D.LAYCODE(k)); };
    // Storage enters only in transient periods; the leakage corrections below are made in steady
    // ones too.
    if (G.ISSPER(KPER) == 0) {
        const float rdelt = 1.0f / B.DELT;
        int ksec = 0;
        for (int k = 1; k <= G.NLAY; ++k) {
            const bool sec = convertible(k);
            // SCSEC has entries for convertible layers only, so the counter must advance once for
            // each such layer, before its cells are visited. With layers confined, convertible,
            // convertible, the third reads entry 2.
            if (sec) ++ksec;
            for (int i = 1; i <= G.NUMROW; ++i) {
                for (int j = 1; j <= G.NUMCOL; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float rho = V.DENSE(j, i, k);
                    const float hp = G.HPREV(j, i, k);
                    if (!sec) {
                        const float s = D.SC1(j, i, k) * rdelt;
                        // The stored mass rate s * rho * (hp - h) is split: the factor of the
                        // unknown h goes to HCOEF and the known part to RSIDE. With s = 0.5, rho =
                        // 1000 and hp = 10 they fall by 500 and 5000.
                        G.HCOEF(j, i, k) -= rho * s;
                        G.RSIDE(j, i, k) -= s * hp * rho;
                        continue;
                    }
                    const float top = layer_top(G, j, i, k);
                    const float sp1 = D.SC1(j, i, k) * rdelt;
                    const float sp2 = D.SCSEC(j, i, ksec) * rdelt;
                    const float zc = V.ZCELL(j, i, k);
                    // The capacity is chosen by comparing the cell's own-fluid head with its top,
                    // separately for the start and the end of the step, since the water table may
                    // cross the top in between.
                    const float so = VDFMODULE::SALTHEAD(hp, rho, zc) > top ? sp1 : sp2;
                    const float sn = VDFMODULE::SALTHEAD(G.HNEW(j, i, k), rho, zc) > top ? sp1 : sp2;
                    G.HCOEF(j, i, k) -= rho * sn;
                    // Change above and below the top is counted separately. With top = 10, hp =
                    // 12, sp1 = 0.01, sp2 = 1, rho = 1000 and an end head below the top, RSIDE
                    // falls by 20 + 10000 and HCOEF by 1000. At h = 8 that releases 10020 - 8000 =
                    // 2020, which is 20 from above the top and 2000 from below.
                    G.RSIDE(j, i, k) -= so * rho * (hp - top) + rho * sn * top;
                }
            }
        }
    }
    leakage_corrections(G, V, convertible, [&G, &V](int j, int i, int k) {
        return static_cast<double>(VDFMODULE::SALTHEAD(G.HNEW(j, i, k), V.DENSE(j, i, k), V.ZCELL(j, i, k)));
    });
}

void VDF2LPF7FM(int KITER, int KSTP, int KPER, int IGRID) {
    SGWF2LPF7PNT(IGRID);
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFLPFMODULE::GWFLPFMODULE_DATA& D = *GWFLPFMODULE::g;
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const VDFMODULE_DATA& V = vdf();
    gwf2lpf7::detail::conductances(G, D, B, KITER, KSTP, KPER);

    if (G.ISSPER(KPER) == 0) {
        const float rdelt = 1.0f / B.DELT;
        for (int k = 1; k <= G.NLAY; ++k) {
            // LAYTYP does double duty: zero means confined, and another value is also the layer's
            // index into SY.
            const int ns = D.LAYTYP(k);
            for (int i = 1; i <= G.NUMROW; ++i) {
                for (int j = 1; j <= G.NUMCOL; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float rho = V.DENSE(j, i, k);
                    const float hp = G.HPREV(j, i, k);
                    if (ns == 0) {
                        const float s = D.SS(j, i, k) * rdelt;
                        G.HCOEF(j, i, k) -= rho * s;
                        G.RSIDE(j, i, k) -= s * hp * rho;
                        continue;
                    }
                    const float top = layer_top(G, j, i, k);
                    const float sp1 = D.SS(j, i, k) * rdelt;
                    const float sp2 = D.SY(j, i, ns) * rdelt;
                    const float so = VDFMODULE::SALTHEAD(hp, rho, V.ZCELL(j, i, k)) > top ? sp1 : sp2;
                    // The end head's own-fluid form as the start of the
                    // iteration left it.
                    const float sn = static_cast<float>(V.HSALT(j, i, k)) > top ? sp1 : sp2;
                    G.HCOEF(j, i, k) -= sn * rho;
                    G.RSIDE(j, i, k) -= so * (hp - top) * rho + sn * top * rho;
                }
            }
        }
    }
    // With variable density these corrections are made whatever NOVFC says.
    leakage_corrections(G, V, [&D](int k) { return D.LAYTYP(k) != 0; },
                        [&V](int j, int i, int k) { return V.HSALT(j, i, k); });
}

void VDF2BAS7OT(int KSTP, int KPER, int ICNVG, int IGRID, float& BUDPERC) {
    SGWF2BAS7PNT(IGRID);
    // HSALT is handed over as the last VDF2HSALT left it, so that step must follow the solution
    // before output is asked for.
    gwf2bas7_out::step_output(KSTP, KPER, ICNVG, 1, IGRID, BUDPERC, vdf().HSALT, true);
}
