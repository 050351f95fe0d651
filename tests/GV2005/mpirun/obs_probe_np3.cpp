// Cells of the whole grid for the observation packages on three processes:
// every process receives every cell's head, status and starting head from
// the cell's owner, exactly; each cell has one owner; sums add the shares
// of all processes; and a file that the name file opened per process becomes
// the master's file under its plain name, the others' own files removed.
#include <filesystem>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "../grid_fixture.hpp"
#include "gwf2bas7_util.hpp"
#include "obs_probe.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part.hpp"

namespace {

using namespace PKSMPI_ZOR;

constexpr int kCol = 9, kRow = 7, kLay = 2;

// A value no two cells share, and one whose last bits matter.
double head_of(int col, int row, int lay) { return 1000.0 * lay + 10.0 * row + col + 1.0 / 3.0; }
int status_of(int col, int row, int lay) { return (col + row + lay) % 3 - 1; }

int run(const std::string& folder) {
    NOVL = NOVLAPIMPSOL = 1;
    STENIMPSOL = 1;
    PARTOPT = 0;
    VERBOSE = 0;
    GDELR.assign(1, 50.0f);
    GDELC.assign(static_cast<std::size_t>(kRow), 0.0f);
    for (int r = 1; r <= kRow; ++r) GDELC[static_cast<std::size_t>(r - 1)] = 10.0f * static_cast<float>(r);
    {
        vesk_test::StdoutCapture quiet;
        VUV7MPIPART(kCol, kRow, kLay, 0, 0);
    }
    const int c1 = PARTIC1(MYPROC, 2), r1 = PARTIR1(MYPROC, 2);
    const int nc = PARTNCOL(MYPROC, 2), nr = PARTNROW(MYPROC, 2);
    gridtest::MemoryGrid grid(nc, nr, kLay);
    GLOBAL::GLOBAL_DATA& G = grid.G;
    G.OWNC1 = PARTIC1(MYPROC, 1) - c1 + 1;
    G.OWNC2 = PARTIC2(MYPROC, 1) - c1 + 1;
    G.OWNR1 = PARTIR1(MYPROC, 1) - r1 + 1;
    G.OWNR2 = PARTIR2(MYPROC, 1) - r1 + 1;
    // Own cells hold the true values; overlap cells hold stale ones, which
    // must never be taken.
    for (int k = 1; k <= kLay; ++k) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                const bool own = G.own(c, r);
                G.HNEW(c, r, k) = own ? head_of(c + c1 - 1, r + r1 - 1, k) : -7.0;
                G.IBOUND(c, r, k) = own ? status_of(c + c1 - 1, r + r1 - 1, k) : 5;
                G.STRT(c, r, k) = own ? static_cast<float>(head_of(c + c1 - 1, r + r1 - 1, k)) : -7.0f;
            }
        }
    }

    MPI_CHECK(obs_probe::partitioned());
    MPI_CHECK(obs_probe::grid_cols(G) == kCol && obs_probe::grid_rows(G) == kRow);
    MPI_CHECK(obs_probe::col_width(G, kCol) == 50.0 && obs_probe::row_height(G, 4) == 40.0);

    // Every cell of the grid, corners of the boxes included, in a shuffled
    // order, each with its owner's values.
    std::vector<obs_probe::Cell> cells;
    for (int k = kLay; k >= 1; --k) {
        for (int c = 1; c <= kCol; ++c) {
            for (int r = kRow; r >= 1; --r) cells.push_back({c, r, k});
        }
    }
    obs_probe::Values v;
    obs_probe::fetch(G, cells, v, true);
    int wrong = 0;
    int owned = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const obs_probe::Cell& x = cells[i];
        if (v.head[i] != head_of(x.col, x.row, x.lay) || v.ibound[i] != status_of(x.col, x.row, x.lay) ||
            v.strt[i] != static_cast<double>(static_cast<float>(head_of(x.col, x.row, x.lay)))) {
            ++wrong;
        }
        int lc = 0, lr = 0;
        if (x.lay == 1 && obs_probe::owned(G, x.col, x.row, lc, lr)) {
            ++owned;
            if (lc + c1 - 1 != x.col || lr + r1 - 1 != x.row) ++wrong;
        }
    }
    MPI_CHECK(wrong == 0);

    // Each cell has exactly one owner; sums add every process's share.
    std::vector<double> counts = {static_cast<double>(owned), 1.0};
    obs_probe::sum(counts);
    MPI_CHECK(counts[0] == kCol * kRow && counts[1] == 3.0);
    vesk::Array<float, 1> part(2);
    part(1) = static_cast<float>(MYRANK);
    part(2) = 0.5f;
    obs_probe::sum(part);
    MPI_CHECK(part(1) == 3.0f && part(2) == 1.5f);

    // A save file opened under this process's own name becomes the master's.
    const std::string plain = folder + "/obs.sav";
    const std::string mine = plain + ".p00" + std::to_string(MYRANK);
    const int unit = 41;
    MPI_CHECK(fio::open(unit, mine) == 0);
    gwf2bas7_util::remember_plain_name(unit, plain);
    obs_probe::master_file(unit);
    obs_probe::master_file(unit);  // a second package on the same unit
    MPI_CHECK(!std::filesystem::exists(mine));
    MPI_CHECK(fio::is_open(unit) == (MYRANK == 0));
    MPI_CHECK(obs_probe::writes_files() == (MYRANK == 0));
    if (MYRANK == 0) {
        fio::write_line(unit, "one line");
        fio::close(unit);
        MPI_CHECK(std::filesystem::exists(plain));
    }
    gwf2bas7_util::remember_plain_name(unit, "");
    return 0;
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        vesk_test::start_parallel();
        int status = 1;
        {
            const vesk_test::SharedScratch dir("vesk_obs_probe_np3");
            VUV7MPIBARRIER();
            run(dir.dir().string());
            status = vesk_test::mpi_result();
            VUV7MPIBARRIER();
        }
        return status;
    });
}
