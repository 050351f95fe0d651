// The packages that act on a cell, for the report of cells the solver
// eliminates. Runs only for eliminated cells, so the packages may search
// their lists; each package answers for itself through its row.
#include "eliminated_cells.hpp"

#include "gv2005_packages.hpp"
#include "listing_out.hpp"

namespace eliminated_cells {

std::string packages_at(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib) {
    std::string out;
    for (const gv2005_comp::PackageRow* r : gv2005_comp::eliminated_cell_rows(G.IPKUNIT)) {
        if (!r->eliminated.acts_on(G, igrid, k, i, j, ib)) continue;
        if (!out.empty()) out += ", ";
        out += r->key;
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

}  // namespace eliminated_cells
