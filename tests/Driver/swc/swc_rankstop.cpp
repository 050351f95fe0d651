// A surface-water exchange on two processes where one process cannot read
// its id list: that process stops, and the stop must also end the other
// one, which is already waiting for a signal that never comes.
//   swc_rankstop RANK     (RANK: the process whose id list is missing)
#include <cstdlib>
#include <string>

#include "korvel_comp.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"

int main(int argc, char** argv) {
    const int failing = argc > 1 ? std::atoi(argv[1]) : 1;
    return vesk_run_guarded([&]() -> int {
        bool lserial = true;
        VUV7MPIINI1(lserial);
        const int me = PKSMPI_ZOR::MYRANK;
        const vesk_test::SharedScratch dir("vesk_swc_rankstop");
        const vesk_test::CurrentDir here(dir.dir());
        if (me == 0) {
            vesk_test::write_file(dir.dir() / "lsw.csv", "5\n");
            vesk_test::write_file(dir.dir() / "pv.csv", "7\n");
        }
        VUV7MPIBARRIER();
        const std::string lsw = me == failing ? "missing.csv" : "lsw.csv";
        KORVEL_INITCOMPONENT("sig.in sig.out fin " + lsw + " pv.csv lev.kvx frac.kvx salt.kvx d.kvx a.kvx");
        KORVEL_INITSIMULATION();
        bool finished = false, newperiod = false;
        KORVEL_PREPARETIMESTEP(finished, newperiod, 0.0);
        return 0;
    });
}
