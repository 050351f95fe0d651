// A failure inside the unsaturated-zone model on one process of a coupled
// run: that process starts the model in a folder without its input, the
// other waits in a barrier the first never reaches. Both must end with the
// model's message and its status.
//   uz_stop_one_rank RANK
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "osd.hpp"
#include "tervik.hpp"
#include "vadorex_comp.hpp"
#include "vesk_main_guard.hpp"
#include "vuv7mpi.hpp"

int main(int argc, char** argv) {
    const int who = argc > 1 ? std::atoi(argv[1]) : 1;
    return vesk_run_guarded([&]() -> int {
        bool lserial = true;
        VUV7MPIINI1(lserial);
        const int me = PKSMPI_ZOR::MYRANK;
        if (me == who) {
            const std::filesystem::path dir =
                std::filesystem::temp_directory_path() / ("vesk_uz_stop_" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            OSD_CHDIR(dir.string());
            VADOREX_INITCOMPONENT();
            VADOREX_INITSIMULATION(0.0);
        }
        VUV7MPIBARRIER();
        return 0;
    });
}
