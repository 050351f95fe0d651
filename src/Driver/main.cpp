// Program entry of veskflux.
#include "driver.hpp"
#include "osd.hpp"
#include "vesk_array.hpp"
#include "vesk_main_guard.hpp"

int main(int argc, char** argv) {
    vesk::keep_freed_memory();
    OSD_SET_ARGS(argc, argv);
    return vesk_run_guarded([] { return DRIVER(); });
}
