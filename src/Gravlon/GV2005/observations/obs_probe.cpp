// Cells of the whole grid for the observation and hydrograph packages.
#include "obs_probe.hpp"

#include <string>

#include "fio_units.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi_part.hpp"

namespace obs_probe {

namespace {

// The global width list holds one value for a uniform grid.
double obs_probe_width(const std::vector<float>& w, int n) {
    // An empty list gives width 0. Otherwise n counts from 1, so column 3 reads w[2]; a list of
    // one value gives w[0] for whatever n is passed.
    if (w.empty()) return 0.0;
    return static_cast<double>(w.size() == 1 ? w[0] : w[static_cast<std::size_t>(n - 1)]);
}

}  // namespace

bool partitioned() { return gwf2bas7_util::parallel_run(); }

int grid_cols(const GLOBAL::GLOBAL_DATA& G) { return partitioned() ? PKSMPI_ZOR::GNCOL : G.NUMCOL; }
int grid_rows(const GLOBAL::GLOBAL_DATA& G) { return partitioned() ? PKSMPI_ZOR::GNROW : G.NUMROW; }

double col_width(const GLOBAL::GLOBAL_DATA& G, int col) {
    return partitioned() ? obs_probe_width(PKSMPI_ZOR::GDELR, col) : G.DELR(col);
}

double row_height(const GLOBAL::GLOBAL_DATA& G, int row) {
    return partitioned() ? obs_probe_width(PKSMPI_ZOR::GDELC, row) : G.DELC(row);
}

// The outputs start as the whole-grid indices, which a serial run keeps. In a partitioned run they
// are translated in place, so they are local indices of an owned cell only when the result is
// true.
bool owned(const GLOBAL::GLOBAL_DATA& G, int col, int row, int& lcol, int& lrow) {
    lcol = col;
    lrow = row;
    if (!partitioned()) return true;
    bool inside = false;
    VUV7MPITRN(lcol, lrow, 1, inside);
    // The own test takes local indices, so it is reached only once the translation has reported
    // the cell inside.
    return inside && G.own(lcol, lrow);
}

void fetch(const GLOBAL::GLOBAL_DATA& G, const std::vector<Cell>& cells, Values& out, bool with_strt) {
    const std::size_t n = cells.size();
    out.head.assign(n, 0.0);
    out.ibound.assign(n, 0);
    out.strt.assign(with_strt ? n : 0, 0.0);
    const bool par = partitioned();
    // Each cell has one owner, so the sum over the processes of the owner's
    // value and everyone else's zero is the owner's value, exactly.
    std::vector<double> pack(par ? (with_strt ? 3 : 2) * n : 0, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        int lc = 0;
        int lr = 0;
        // A cell of another process keeps its zeros in pack, which the sum relies on.
        if (!owned(G, cells[i].col, cells[i].row, lc, lr)) continue;
        const int k = cells[i].lay;
        if (!par) {
            out.head[i] = G.HNEW(lc, lr, k);
            out.ibound[i] = G.IBOUND(lc, lr, k);
            if (with_strt) out.strt[i] = G.STRT(lc, lr, k);
            continue;
        }
        // pack holds n heads, then n cell statuses, then n starting heads if asked: with n = 4,
        // cell 1 uses entries 1, 5 and 9. One sum thus serves all of them, and a status passes
        // through double unchanged.
        pack[i] = G.HNEW(lc, lr, k);
        pack[n + i] = static_cast<double>(G.IBOUND(lc, lr, k));
        if (with_strt) pack[2 * n + i] = G.STRT(lc, lr, k);
    }
    if (!par) return;
    sum(pack);
    for (std::size_t i = 0; i < n; ++i) {
        out.head[i] = pack[i];
        out.ibound[i] = static_cast<int>(pack[n + i]);
        if (with_strt) out.strt[i] = pack[2 * n + i];
    }
}

void sum(std::vector<double>& x) {
    if (!partitioned() || x.empty()) return;
    // Work space for the reduction; the totals are left in x and w is dropped.
    std::vector<double> w(x.size());
    VUV7MPIWRPALLSUMD(x.data(), w.data(), static_cast<int>(x.size()));
}

void sum(vesk::Array<float, 1>& x) {
    if (!partitioned() || x.size() == 0) return;
    std::vector<float> w(static_cast<std::size_t>(x.size()));
    VUV7MPIWRPALLSUMR(x.data(), w.data(), static_cast<int>(x.size()));
}

bool writes_files() { return VUV7MPIMASTERWRITE(); }

void master_file(int IU) {
    if (!partitioned() || IU <= 0) return;
    const std::string plain = gwf2bas7_util::plain_name(IU);
    const fio::Unit* u = fio::find_unit(IU);
    if (u == nullptr) return;  // given up already
    if (plain.empty()) {
        // A file that kept its name is the master's already.
        if (!writes_files()) fio::close(IU);
        return;
    }
    if (u->name() == fio::normalize_path(plain)) return;  // taken back already
    fio::OpenSpec spec;
    // The settings are copied out while the unit is still open, since u may not outlive the close
    // below. Replace overwrites a file that already has the plain name.
    spec.status = fio::Status::Replace;
    spec.form = u->form();
    spec.access = u->access();
    spec.action = u->action();
    spec.recl = u->recl();
    spec.carriage = u->carriage();
    // Every process closes its own file first, because the master reopens the same unit number. On
    // the others the unit then stays closed, so a repeated call ends at the null test above.
    fio::close(IU, true);
    if (!writes_files()) return;
    if (const int ios = fio::open(IU, plain, spec); ios != 0) {
        vesk::stop(2, "Error opening " + plain + " on unit " + std::to_string(IU) + ": " + fio::ios_text(ios));
    }
}

}  // namespace obs_probe
