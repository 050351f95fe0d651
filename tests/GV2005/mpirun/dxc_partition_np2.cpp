// The data-exchange package on two processes: every process reads the whole
// input and keeps the elements of its box and overlap, with local cells and
// the ids of overlap cells negated; each cell's element is kept as an own
// element by exactly one process. Ids that a partner process shares and the
// file does not hold here get one appended element, which acts on no cell;
// the formulate step puts every kept element's flux in its local cell.
#include <cmath>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "../grid_fixture.hpp"
#include "gwf2bas7.hpp"
#include "gwf2dxc1.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"
#include "vuv7mpi_part.hpp"

namespace {

using namespace PKSMPI_ZOR;

constexpr int kCol = 7, kRow = 5, kLay = 2;
constexpr int kAbsent = 999;  // an id no element of the file holds

int gid(int col, int row) { return col + (row - 1) * kCol; }

int run(const std::string& folder) {
    NOVL = NOVLAPIMPSOL = 1;
    STENIMPSOL = 2;
    PARTOPT = 0;
    VERBOSE = 0;
    {
        vesk_test::StdoutCapture quiet;
        VUV7MPIPART(kCol, kRow, kLay, 0, 0);
    }
    const int c1 = PARTIC1(MYPROC, 2), r1 = PARTIR1(MYPROC, 2);
    const int nc = PARTNCOL(MYPROC, 2), nr = PARTNROW(MYPROC, 2);
    gridtest::MemoryGrid grid(nc, nr, kLay);
    SGWF2BAS7PSV(1);

    // One element per cell of layer 2 (id = global cell number), one off
    // the grid; the id of the partner list's first entry is held by this
    // process's first own cell.
    int first_own = 0;
    for (int r = 1; r <= nr && first_own == 0; ++r) {
        for (int c = 1; c <= nc && first_own == 0; ++c) {
            double m = 0.0;
            VUV7MPIMASK(m, c, r, 0);
            if (m > 0.5) first_own = gid(c + c1 - 1, r + r1 - 1);
        }
    }
    std::vector<int> ids = {first_own, kAbsent};
    std::vector<int> loc(2, 0);
    gwf2dxc1::partner_lists = [&] {
        return std::vector<gwf2dxc1::PartnerList>{{std::span<const int>(ids), std::span<int>(loc)}};
    };
    const int unit = 40;
    MPI_CHECK(fio::open(unit, folder + "/m.dxc") == 0);
    {
        vesk_test::StdoutCapture quiet;
        GWF2DXC1AR(unit, 1);
    }
    gwf2dxc1::partner_lists = nullptr;
    fio::close(unit);

    const GWFDXCMODULE::GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    MPI_CHECK(D.MXDXC == kCol * kRow + 2);
    MPI_CHECK(D.MNDXCID == 1 && D.MXDXCID == 4000);  // the dropped record counts
    const int kept = D.NDXC - 1;
    MPI_CHECK(kept == nc * nr);
    int own = 0;
    for (int e = 1; e <= kept; ++e) {
        const int c = D.DXCIC(e), r = D.DXCIR(e);
        MPI_CHECK(c >= 1 && c <= nc && r >= 1 && r <= nr && D.DXCIL(e) == 2);
        double m = 0.0;
        VUV7MPIMASK(m, c, r, 0);
        const int g = gid(c + c1 - 1, r + r1 - 1);
        MPI_CHECK(D.DXCID(e) == (m > 0.5 ? g : -g));
        own += m > 0.5 ? 1 : 0;
    }
    // The file's element for the shared id, and one appended for the absent id.
    MPI_CHECK(loc[0] < 0 && D.DXCID(-loc[0]) == first_own);
    MPI_CHECK(loc[1] == D.NDXC && D.DXCID(D.NDXC) == kAbsent && D.DXCIL(D.NDXC) == 0);
    MPI_CHECK(D.DXCFLX.extent(1) == D.NDXC);

    // The surface-water records of the box and its overlap, local cells.
    MPI_CHECK(D.NKRVLSW == nc * nr);
    int pv = 0;
    for (int i = 1; i <= D.NKRVLSW; ++i) {
        const int c = D.KRVLSWIC(i), r = D.KRVLSWIR(i);
        MPI_CHECK(c >= 1 && c <= nc && r >= 1 && r <= nr);
        MPI_CHECK(D.KRVLSWID(i) == gid(c + c1 - 1, r + r1 - 1));
        pv += r + r1 - 1 == 2 ? 1 : 0;
    }
    MPI_CHECK(D.NKRVPV == pv);
    MPI_CHECK(D.KRVLEV.extent(1) == nc && D.KRVLEV.extent(2) == nr);

    // Every cell is an own cell of exactly one process.
    double total = own;
    double dummy = 0.0;
    VUV7MPIGXCHIP(total, dummy, 1);
    MPI_CHECK(total == kCol * kRow);

    // Fluxes into the equations of every kept cell, overlap included.
    GWFDXCMODULE::GWFDXCMODULE_DATA& W = *GWFDXCMODULE::g;
    for (int e = 1; e <= W.NDXC; ++e) W.DXCFLX(e) = 2.5f;
    GWF2DXC1FM(1);
    int wrong = 0;
    for (int r = 1; r <= nr; ++r) {
        for (int c = 1; c <= nc; ++c) {
            if (GLOBAL::g->RSIDE(c, r, 2) != -2.5f || GLOBAL::g->RSIDE(c, r, 1) != 0.0f) ++wrong;
        }
    }
    MPI_CHECK(wrong == 0);
    GWF2DXC1DA(1);
    gwf2bas7::release_grid(1);
    return 0;
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        const int me = vesk_test::start_parallel();
        int status = 1;
        {
            const vesk_test::SharedScratch dir("vesk_dxc_np2");
            if (me == 0) {
                std::string text = std::to_string(kCol * kRow) + " 0\n" + std::to_string(kCol * kRow + 1) + "\n";
                for (int r = 1; r <= kRow; ++r) {
                    for (int c = 1; c <= kCol; ++c) {
                        text += "2 " + std::to_string(r) + " " + std::to_string(c) + " " + std::to_string(gid(c, r)) +
                                "\n";
                    }
                }
                text += "1 9 9 4000\n";
                // Surface-water records for every cell, level areas on row 2.
                text += "KORVEL\n" + std::to_string(kCol * kRow) + "\n" + (dir.dir() / "sw.txt").string() + "\n";
                vesk_test::write_file(dir.dir() / "m.dxc", text);
                std::string sw = "col row lsw pv dlev\n";
                for (int r = 1; r <= kRow; ++r) {
                    for (int c = 1; c <= kCol; ++c) {
                        sw += std::to_string(c) + " " + std::to_string(r) + " " + std::to_string(gid(c, r)) + " " +
                              std::to_string(r == 2 ? 50 + c : 0) + " 0.0\n";
                    }
                }
                vesk_test::write_file(dir.dir() / "sw.txt", sw);
            }
            VUV7MPIBARRIER();
            run(dir.dir().string());
            status = vesk_test::mpi_result();
            VUV7MPIBARRIER();
        }
        return status;
    });
}
