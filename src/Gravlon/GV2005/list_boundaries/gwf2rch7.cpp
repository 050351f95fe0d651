// Recharge package: header and parameter input, stress-period input,
// formulation, budget and the per-grid records.
#include "vesk_pest.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "gwf2rch7.hpp"

#include <algorithm>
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
#include "utl7.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using GWFRCHMODULE::GWFRCHMODULE_DATA;
using bnd::iw;
using gwf2areal7::reuse_before_read;
using gwf2areal7::whole;

grid_store::GridStore<GWFRCHMODULE_DATA> rch_records{GWFRCHMODULE::g};

const std::string kRchBudLabel = "        RECHARGE";
const std::string kRechLabel = "                RECHARGE";
const std::string kIrchLabel = "    RECHARGE LAYER INDEX";

// The layer that receives the recharge of column (c, r), 0 for none. Under
// option 3 the search stops at the first cell that is not inactive; only a
// variable-head cell receives.
inline int receiving_layer(const GWFRCHMODULE_DATA& D, const vesk::Array<int, 3>& ibound, int nlay, int c, int r) {
    switch (D.NRCHOP) {
        case 1:
            return ibound(c, r, 1) > 0 ? 1 : 0;
        case 2: {
            const int l = D.IRCH(c, r);
            return (l != 0 && ibound(c, r, l) > 0) ? l : 0;
        }
        default:
            for (int l = 1; l <= nlay; ++l) {
                const int ib = ibound(c, r, l);
                if (ib != 0) return ib > 0 ? l : 0;
            }
            return 0;
    }
}

}  // namespace

void SGWF2RCH7PSV(int IGRID) { rch_records.save(IGRID); }

void SGWF2RCH7PNT(int IGRID) { rch_records.point(IGRID); }

void GWF2RCH7DA(int IGRID) { rch_records.release(IGRID); }

void GWF2RCH7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = rch_records.fresh();
    D.IRCHPRT = 0;

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " RCH -- RECHARGE PACKAGE, INPUT READ FROM UNIT " + iw(IN, 4));

    std::string line(gwf2areal7::kLine, ' ');
    URDCOM(IN, IOUT, line);
    UPARARRAL(IN, IOUT, line, D.NRCHPAR);

    std::array<int, 2> head{0, 0};
    bnd::read_leading_ints(line, head, G.IFREE, IOUT, IN);
    D.NRCHOP = head[0];
    D.IRCHBUD = head[1];

    // "ADDRECH" may stand anywhere on the line, in either input form.
    D.IADDRECH = 0;
    int lloc = 1;
    int istart = 0;
    int istop = 0;
    float r = 0.0f;
    int n = 0;
    while (lloc < static_cast<int>(gwf2areal7::kLine)) {
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        if (istop >= istart && line.compare(static_cast<std::size_t>(istart - 1),
                                            static_cast<std::size_t>(istop - istart + 1), "ADDRECH") == 0) {
            D.IADDRECH = 1;
        }
    }

    if (D.NRCHOP < 1 || D.NRCHOP > 3) {
        listing_out::line(IOUT, " ILLEGAL RECHARGE OPTION CODE (NRCHOP = " + iw(D.NRCHOP, 5) + ") -- SIMULATION ABORTING");
        gwf2areal7::stop_run();
    }
    if (D.NRCHOP == 1) {
        listing_out::line(IOUT, " OPTION 1 -- RECHARGE TO TOP LAYER");
    } else if (D.NRCHOP == 2) {
        listing_out::line(IOUT, " OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH VERTICAL COLUMN");
    } else {
        listing_out::line(IOUT, " OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN EACH VERTICAL COLUMN");
    }
    if (D.IRCHBUD > 0) listing_out::line(IOUT, " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT " + iw(D.IRCHBUD, 4));
    package_file::check_budget_unit(D.IRCHBUD, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (IRCHCB)");

    D.RECH.allocate(G.NUMCOL, G.NUMROW);
    D.IRCH.allocate(G.NUMCOL, G.NUMROW);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NRCHPAR, 5) + " Recharge parameters");

    gwf2areal7::read_array_parameters(IN, IOUT, D.NRCHPAR, "RCH");

    SGWF2RCH7PSV(IGRID);
}

void GWF2RCH7RP(int IN, int IGRID) {
    SGWF2RCH7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFRCHMODULE::g;
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;

    std::vector<int> flags(D.NRCHOP == 2 ? 2 : 1, 0);
    gwf2areal7::period_values(IN, G.IFREE, flags);
    gwf2areal7::mark_period(IN, flags);
    const int IRDRECH = flags[0];
    const int IRDIRCH = D.NRCHOP == 2 ? flags[1] : 0;

    if (IRDRECH < 0) {
        // Recharge handed in from outside replaces RECH below, so only a
        // package without it needs a RECH from an earlier period.
        if (!D.rech_defined && !D.RECHEXT.allocated()) reuse_before_read(IN, IOUT, "RECH");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " REUSING RECH FROM LAST STRESS PERIOD");
    } else {
        if (gwf2areal7::read_rate_array(D.RECH, D.NRCHPAR, IRDRECH, IN, IOUT, kRechLabel, "RECH", "RCH", "GWF2RCH7RPLL",
                                        D.IRCHPRT)) {
            // cells without data give no recharge.
            if (D.IADDRECH == 1 && IRDRECH >= 2) {
                vesk::Array<float, 2> work(nc, nr);
                for (int k = 2; k <= IRDRECH; ++k) {
                    U2DREL(whole(work), kRechLabel, nr, nc, 0, IN, IOUT);
                    for (int i = 1; i <= nr; ++i) {
                        for (int j = 1; j <= nc; ++j) D.RECH(j, i) += work(j, i);
                    }
                }
            }
        }
        PEST1ALPHA_GRID("RE", whole(D.RECH), nr, nc, 1, IOUT);
        // Fluxes become volume rates of the column.
        gwf2areal7::scale_by_cell_area(D.RECH, G);
        D.rech_defined = true;
    }

    if (D.RECHEXT.allocated()) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) D.RECH(j, i) = D.RECHEXT(j, i);
        }
        D.rech_defined = true;
    }

    if (D.NRCHOP == 2) {
        if (IRDIRCH < 0) {
            if (!D.irch_defined) reuse_before_read(IN, IOUT, "IRCH");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " REUSING IRCH FROM LAST STRESS PERIOD");
        } else {
            U2DINT(whole(D.IRCH), kIrchLabel, nr, nc, 0, IN, IOUT);
            gwf2areal7::check_layer_array(D.IRCH, G.NLAY, IOUT, IN, "IRCH");
            D.irch_defined = true;
        }
    }
}

namespace {

// With variable density (vdf set) recharge enters at the reference density
// and leaves (negative recharge) at the cell's: the equations and the
// budget take masses, the records volumes.
float rch_density(const GWFRCHMODULE_DATA& D, const VDFMODULE::VDFMODULE_DATA* vdf, int j, int i, int l) {
    if (vdf == nullptr) return 1.0f;
    return D.RECH(j, i) >= 0.0f ? vdf->DENSEREF : vdf->DENSE(j, i, l);
}

void rch_formulate(int IGRID, const VDFMODULE::VDFMODULE_DATA* vdf) {
    SGWF2RCH7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& D = *GWFRCHMODULE::g;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int l = receiving_layer(D, G.IBOUND, G.NLAY, j, i);
            if (l == 0) continue;
            G.RSIDE(j, i, l) -= vdf != nullptr ? rch_density(D, vdf, j, i, l) * D.RECH(j, i) : D.RECH(j, i);
        }
    }
}

void rch_budget(int KSTP, int KPER, int IGRID, const VDFMODULE::VDFMODULE_DATA* vdf) {
    SGWF2RCH7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    auto& D = *GWFRCHMODULE::g;
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2RCH7BD");
    vesk::Array<double, 3>& cells = *terms;
    const int mode = D.IRCHBUD > 0 ? B.ICBCFL : 0;
    // Only a saved budget reads the cell values: without one the whole-grid
    // buffer is left alone.
    const bool saved = mode != 0;
    if (saved) cells.fill(0.0);

    double ratin = 0.0;
    double ratout = 0.0;
    // The cells in memory order, each row's own columns found once: the
    // same sums in the same order as cell by cell through the arrays.
    const int nc = G.NUMCOL;
    const int nlay = G.NLAY;
    const auto plane = static_cast<std::size_t>(nc) * static_cast<std::size_t>(G.NUMROW);
    const int* ib = G.IBOUND.data();
    const float* rech = D.RECH.data();
    int* irch = D.IRCH.data();
    const int option = D.NRCHOP;
    const int own_c1 = std::max(G.OWNC1, 1);
    const int own_c2 = std::min(G.OWNC2, nc);
    const int own_r1 = G.OWNR1;
    const int own_r2 = G.OWNR2;
    const int nr = G.NUMROW;
    // One loop per layer option, so that the cell's layer is found without
    // asking which option holds at every cell.
    const auto sweep = [&](auto layer_at) {
        for (int i = 1; i <= nr; ++i) {
            const bool own_row = i >= own_r1 && i <= own_r2;
            const std::size_t row = static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nc);
            for (int j = 1; j <= nc; ++j) {
                const std::size_t at = row + static_cast<std::size_t>(j - 1);
                const int l = layer_at(at);
                if (l == 0) continue;
                const double v = rech[at];
                if (saved) cells(j, i, l) = v;
                if (!own_row || j < own_c1 || j > own_c2) continue;
                const double q = vdf != nullptr ? static_cast<double>(rech[at] * rch_density(D, vdf, j, i, l)) : v;
                if (q < 0.0) {
                    ratout -= q;
                } else {
                    ratin += q;
                }
            }
        }
    };
    if (option == 1) {
        sweep([ib](std::size_t at) { return ib[at] > 0 ? 1 : 0; });
    } else if (option == 2) {
        sweep([ib, irch, plane](std::size_t at) {
            const int r = irch[at];
            return r != 0 && ib[at + static_cast<std::size_t>(r - 1) * plane] > 0 ? r : 0;
        });
    } else {
        sweep([ib, irch, plane, nlay, option](std::size_t at) {
            int l = 0;
            for (int k = 1; k <= nlay; ++k) {
                const int b = ib[at + static_cast<std::size_t>(k - 1) * plane];
                if (b != 0) {
                    l = b > 0 ? k : 0;
                    break;
                }
            }
            // Under option 3 IRCH tells later readers (compact records, the
            // transport link) which layer took the recharge.
            if (option == 3) irch[at] = l != 0 ? l : 1;
            return l;
        });
    }

    gwf2areal7::save_column_budget(KSTP, KPER, kRchBudLabel, D.IRCHBUD, mode, cells, D.IRCH, D.NRCHOP, G, B, ratin, ratout);
}

}  // namespace

void GWF2RCH7FM(int IGRID) { rch_formulate(IGRID, nullptr); }
void GWF2RCH7BD(int KSTP, int KPER, int IGRID) { rch_budget(KSTP, KPER, IGRID, nullptr); }
void VDF2RCH7FM(int IGRID) { rch_formulate(IGRID, VDFMODULE::g); }
void VDF2RCH7BD(int KSTP, int KPER, int IGRID) { rch_budget(KSTP, KPER, IGRID, VDFMODULE::g); }

int GV2005_GETRECHARGE(std::span<const float> RECHFLUX, int NC, int NR, int IGRID) {
    // A grid that does not exist has no recharge package.
    if (!gwf2bas7::grid_exists(IGRID)) return 0;
    // The basic package's data of the grid are made current for the call
    // and the caller's current grid is restored after it.
    auto* const g0 = GLOBAL::g;
    auto* const b0 = GWFBASMODULE::g;
    auto* const p0 = PARAMMODULE::g;
    SGWF2BAS7PNT(IGRID);
    struct Restore {
        decltype(g0) g;
        decltype(b0) b;
        decltype(p0) p;
        ~Restore() {
            GLOBAL::g = g;
            GWFBASMODULE::g = b;
            PARAMMODULE::g = p;
        }
    } restore{g0, b0, p0};

    const auto& G = *GLOBAL::g;
    if (G.IPKUNIT(M_GV2005_IU::IURCH) <= 0) return 0;
    SGWF2RCH7PNT(IGRID);
    auto& D = *GWFRCHMODULE::g;
    // RECH is copied from RECHEXT cell by cell, so a hand-in of another shape
    // could only be misplaced: refuse it.
    const auto need = static_cast<std::size_t>(G.NUMCOL) * static_cast<std::size_t>(G.NUMROW);
    if (NC != G.NUMCOL || NR != G.NUMROW || RECHFLUX.size() < need) {
        listing_out::line(G.IOUT, "");
        listing_out::line(G.IOUT, " RECHARGE HANDED IN FOR " + std::to_string(NC) + " COLUMNS AND " + std::to_string(NR) +
                        " ROWS DOES NOT FIT THE GRID OF " + std::to_string(G.NUMCOL) + " COLUMNS AND " +
                        std::to_string(G.NUMROW) + " ROWS");
        gwf2areal7::stop_run();
    }
    if (!D.RECHEXT.allocated()) D.RECHEXT.allocate(NC, NR);
    for (int i = 1; i <= NR; ++i) {
        for (int j = 1; j <= NC; ++j) {
            const double flux = RECHFLUX[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(NC) +
                                         static_cast<std::size_t>(j - 1)];
            D.RECHEXT(j, i) = static_cast<float>(flux * G.DELR(j) * G.DELC(i));
        }
    }
    SGWF2RCH7PSV(IGRID);
    return -1;
}

bool gwf2rch7::acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib) {
    // Recharge reaches variable-head cells only.
    if (ib <= 0) return false;
    const GWFRCHMODULE_DATA* D = rch_records.find(igrid);
    return D != nullptr && D->RECH.allocated() && D->RECH(j, i) != 0.0f &&
           gwf2areal7::reaches_layer(G.IBOUND, D->NRCHOP, D->IRCH, k, i, j);
}

lmt7::BoundaryGroup LMT7RCH7(int IGRID) {
    SGWF2RCH7PNT(IGRID);
    const auto& D = *GWFRCHMODULE::g;
    return lmt7::areal_group("RCH", D.NRCHOP, D.IRCH,
                      [&](int j, int i) { return D.NRCHOP == 1 ? 1 : D.IRCH(j, i); },
                      [&](int j, int i, double) { return static_cast<double>(D.RECH(j, i)); });
}
