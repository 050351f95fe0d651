// Head time series on two processes whose points all lie in the part of
// process 0: each process writes its own files with its suffix, and the
// process without a point keeps neither its point file nor an empty
// location list.
#include <filesystem>
#include <string>

#include "fio_units.hpp"
#include "tsvar.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vesk_tseries.hpp"
#include "vuv7mpi.hpp"

namespace fs = std::filesystem;

namespace {

void run(const fs::path& dir, bool steady) {
    const int me = PKSMPI_ZOR::MYRANK;
    TSVAR::TS.assign(1, TSVAR::TSFILE{});
    TSVAR::TSFILE& t = TSVAR::TS[0];
    t.VPFNAME = (dir / (steady ? "obs.vpf" : "wells.vpf")).string();
    t.VPFTYPE = steady ? 1 : 2;
    t.IXCOL = 1;
    t.IYCOL = 2;
    t.ILCOL = 3;
    t.IMCOL = 4;
    TSVAR::IIPF = 1;
    {
        vesk_test::StdoutCapture quiet;
        TSERIE1INIT1(false, steady, -9999.0f);
        // What the flow model's location step leaves: every point active on
        // process 0, none on process 1.
        for (TSVAR::TSPOINT& p : t.PNT) {
            p.IACT = me == 0 ? -1 : 0;
            p.HCALC = 3.5;
        }
        const std::string res = dir.string();
        TSERIE1INIT2(false, steady, res, "");
        TSERIE1WRITE(0, steady, -9999.0, res, "", "20000101", "20000201");
        TSERIE1WRITE(1, steady, -9999.0, res, "", "", "");
        TSERIE1CLOSE();
    }
    const fs::path ts = dir / "timeseries";
    const std::string own = me == 0 ? "_p000" : "_p001";
    const std::string base = steady ? "obs" : "wells";
    MPI_CHECK(fs::exists(ts / (base + own + ".vpf")) == (me == 0));
    if (!steady) {
        MPI_CHECK(fs::exists(ts / ("timeseries_collect" + own + ".txt")));
        if (me == 0) MPI_CHECK(fs::exists(ts / "vpf1_pa.txt"));
    }
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        const int me = vesk_test::start_parallel();
        int status = 1;
        {
            const vesk_test::SharedScratch dir("vesk_tseries_np2");
            if (me == 0) {
                vesk_test::write_file(dir.dir() / "obs.vpf", "2\n4\nX\nY\nL\nH\n0 txt\n1 2 1 3.0\n4 5 1 3.25\n");
                vesk_test::write_file(dir.dir() / "wells.vpf", "1\n4\nX\nY\nL\nID\n0 txt\n1 2 1 pa\n");
            }
            VUV7MPIBARRIER();
            run(dir.dir(), true);
            VUV7MPIBARRIER();
            run(dir.dir(), false);
            status = vesk_test::mpi_result();
            VUV7MPIBARRIER();
        }
        return status;
    });
}
