// The merge of per-process rasters on three processes, as a run ends: the
// master alone knows the merge list (the others pass a blank name), the
// names are shared out over the processes, and every name's merged raster
// is the whole raster, its parts deleted. Four names on three processes
// give one process two names and the others one each. The write mode of
// the processes other than the master is left as it was.
#include <filesystem>
#include <string>
#include <vector>

#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vesk_vgf_lib.hpp"
#include "vuv7mpi.hpp"
#include "vuv_vesk_utl.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kNames = 4;
constexpr int kRows = 3;
constexpr int kColsPerPart = 2;

double value_of(int name, int r, int c) { return 100.0 * name + 10.0 * r + c; }

std::string part_of(const fs::path& dir, int name, int rank) {
    return (dir / ("r" + std::to_string(name) + "_L1_p00" + std::to_string(rank) + ".vgf")).string();
}

void run_checks(int me, const fs::path& dir) {
    // Each process writes its columns of every raster.
    for (int n = 0; n < kNames; ++n) {
        std::vector<double> x;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColsPerPart; ++c) x.push_back(value_of(n, r, me * kColsPerPart + c));
        vesk_test::Override<int> mode(VESK_VGF::VGFWRITEMODE, 2);
        MPI_CHECK(VESK_VGF::VGFWRITE_WRAPPER(kColsPerPart, kRows, x, std::vector<double>{10.0},
                                             std::vector<double>{10.0}, 10.0 * kColsPerPart * me, 0.0, -99.0, "",
                                             part_of(dir, n, me)));
    }
    VUV7MPIBARRIER();

    std::string list;
    if (me == 0) {
        std::string text = "3\n# the run's rasters\n\n";
        for (int n = 0; n < kNames; ++n) text += part_of(dir, n, 0) + "\n";
        list = (dir / "pksvgfout.txt").string();
        vesk_test::write_file(list, text);
    }
    vesk_test::Override<int> mode(VESK_VGF::VGFWRITEMODE, 7);
    VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE(list, 1);
    MPI_CHECK(VESK_VGF::VGFWRITEMODE == (me == 0 ? 2 : 7));

    // After the merge's closing barrier every merged raster is in place.
    for (int n = 0; n < kNames; ++n) {
        VESK_VGF::VGFOBJECT m;
        const std::string merged = (dir / ("r" + std::to_string(n) + "_L1.vgf")).string();
        MPI_CHECK(VESK_VGF::VGFREAD(m, merged, 1));
        MPI_CHECK(m.NCOL == 3 * kColsPerPart && m.NROW == kRows);
        if (m.NCOL != 3 * kColsPerPart || m.NROW != kRows) continue;
        bool all = true;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= m.NCOL; ++c) all = all && m.X(c, r) == value_of(n, r, c);
        MPI_CHECK(all);
        for (int p = 0; p < 3; ++p) MPI_CHECK(!fs::exists(part_of(dir, n, p)));
        VESK_VGF::VGFDEALLOCATE(m);
    }
    VUV7MPIBARRIER();
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        const int me = vesk_test::start_parallel();
        const vesk_test::SharedScratch scratch("vesk_vgf_merge");
        run_checks(me, scratch.dir());
        return vesk_test::mpi_result();
    });
}
