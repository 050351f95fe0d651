// The packages that act on a cell, for the report of cells the solver
// eliminates. Runs only for eliminated cells, so it may search the lists.
#include "isolated_cells.hpp"

#include <cstdlib>

#include "gwf2chd7.hpp"
#include "gwf2drn7.hpp"
#include "gwf2drt7.hpp"
#include "gwf2ets7.hpp"
#include "gwf2evt7.hpp"
#include "gwf2ghb7.hpp"
#include "gwf2mnw27.hpp"
#include "gwf2rch7.hpp"
#include "gwf2riv7.hpp"
#include "gwf2str7.hpp"
#include "gwf2wel7.hpp"
#include "listing_out.hpp"

namespace isolated_cells {

namespace {

// Whether one of the first n entries of a boundary list (layer, row and
// column in values 1 to 3) lies on the cell.
bool isol_listed(const vesk::Array<float, 2>& list, int n, int k, int i, int j) {
    for (int l = 1; l <= n; ++l) {
        if (static_cast<int>(list(1, l)) == k && static_cast<int>(list(2, l)) == i &&
            static_cast<int>(list(3, l)) == j) {
            return true;
        }
    }
    return false;
}

// Whether an areal package with layer option op (1 top layer, 2 the layer
// of its layer array, 3 the highest cell that is not inactive) reaches layer
// k of column (j, i). The cells above an eliminated cell are inactive when
// it was the highest.
bool isol_areal_layer(const GLOBAL::GLOBAL_DATA& G, int op, const vesk::Array<int, 2>& layer, int k, int i, int j) {
    switch (op) {
        case 1:
            return k == 1;
        case 2:
            return layer.allocated() && layer(j, i) == k;
        default:
            for (int l = 1; l < k; ++l) {
                if (G.IBOUND(j, i, l) != 0) return false;
            }
            return true;
    }
}

void isol_add(std::string& out, const char* key) {
    if (!out.empty()) out += ", ";
    out += key;
}

}  // namespace

std::string packages_at(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib) {
    using namespace M_GV2005_IU;
    std::string out;
    const auto on = [&](int slot) { return G.IPKUNIT(slot) > 0; };
    if (on(IUWEL)) {
        const auto* D = gwf2wel7::data_of(igrid);
        if (D != nullptr && isol_listed(D->WELLIST, D->NWELACT, k, i, j)) isol_add(out, "WEL");
    }
    if (on(IUDRN)) {
        const auto* D = gwf2drn7::data_of(igrid);
        if (D != nullptr && isol_listed(D->DRNLIST, D->NDRNACT, k, i, j)) isol_add(out, "DRN");
    }
    if (on(IURIV)) {
        const auto* D = gwf2riv7::data_of(igrid);
        if (D != nullptr && isol_listed(D->RIVLIST, D->NRIVACT, k, i, j)) isol_add(out, "RIV");
    }
    if (on(IUGHB)) {
        const auto* D = gwf2ghb7::data_of(igrid);
        if (D != nullptr && isol_listed(D->GHBLIST, D->NGHBACT, k, i, j)) isol_add(out, "GHB");
    }
    if (on(IUCHD)) {
        const auto* D = gwf2chd7::data_of(igrid);
        if (D != nullptr && isol_listed(D->CHDLIST, D->NCHDACT, k, i, j)) isol_add(out, "CHD");
    }
    if (on(IUDRT)) {
        const auto* D = gwf2drt7::data_of(igrid);
        if (D != nullptr && isol_listed(D->DRTLIST, D->NDRTACT, k, i, j)) isol_add(out, "DRT");
    }
    if (on(IUSTR)) {
        if (const auto* D = gwf2str7::data_of(igrid)) {
            for (int l = 1; l <= D->NSTRACT; ++l) {
                if (D->STRLOC(1, l) == k && D->STRLOC(2, l) == i && D->STRLOC(3, l) == j) {
                    isol_add(out, "STR");
                    break;
                }
            }
        }
    }
    // Recharge and evapotranspiration reach variable-head cells only.
    if (ib > 0 && on(IURCH)) {
        const auto* D = gwf2rch7::data_of(igrid);
        if (D != nullptr && D->RECH.allocated() && D->RECH(j, i) != 0.0f &&
            isol_areal_layer(G, D->NRCHOP, D->IRCH, k, i, j)) {
            isol_add(out, "RCH");
        }
    }
    if (ib > 0 && on(IUEVT)) {
        const auto* D = gwf2evt7::data_of(igrid);
        if (D != nullptr && D->EVTR.allocated() && D->EVTR(j, i) != 0.0f &&
            isol_areal_layer(G, D->NEVTOP, D->IEVT, k, i, j)) {
            isol_add(out, "EVT");
        }
    }
    if (ib > 0 && on(IUETS)) {
        const auto* D = gwf2ets7::data_of(igrid);
        if (D != nullptr && D->ETSR.allocated() && D->ETSR(j, i) != 0.0f &&
            isol_areal_layer(G, D->IETSOPT, D->IETS, k, i, j)) {
            isol_add(out, "ETS");
        }
    }
    if (on(IUMNW2)) {
        using namespace GWFMNW2MODULE;
        if (const auto* D = gwf2mnw27::data_of(igrid)) {
            bool found = false;
            for (int w = 1; w <= D->MNWMAX && !found; ++w) {
                if (D->WELLTAB(WACTIVE, w) != 1.0) continue;
                const int first = static_cast<int>(D->WELLTAB(IFIRSTNOD, w));
                const int nn = std::abs(static_cast<int>(D->WELLTAB(NNODES, w)));
                for (int n = first; n < first + nn && !found; ++n) {
                    found = static_cast<int>(D->NODETAB(NODLAY, n)) == k && static_cast<int>(D->NODETAB(NODROW, n)) == i &&
                            static_cast<int>(D->NODETAB(NODCOL, n)) == j;
                }
            }
            if (found) isol_add(out, "MNW2");
        }
    }
    return out;
}

void report(const GLOBAL::GLOBAL_DATA& G, int igrid, const std::vector<int>& cells) {
    for (std::size_t c = 0; c + 3 < cells.size(); c += 4) {
        const int k = cells[c], i = cells[c + 1], j = cells[c + 2];
        const std::string keys = packages_at(G, igrid, k, i, j, cells[c + 3]);
        if (keys.empty()) continue;
        listing_out::lines(G.IOUT, "(' ELIMINATED CELL (LAYER,ROW,COL):',3I6,' LOSES THE TERMS OF: ',A)",
                           {k, i, j, keys});
    }
}

}  // namespace isolated_cells
