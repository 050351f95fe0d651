// Program entry of veskflux.
#include "osd.hpp"
#include "vesk_main_guard.hpp"
#include "vuv7mpi.hpp"

int main(int argc, char** argv) {
    OSD_SET_ARGS(argc, argv);
    return vesk_run_guarded([] {
        bool lserial = true;
        VUV7MPIINI1(lserial);
        // The coupled-run driver takes over here once it exists.
        return 0;
    });
}
