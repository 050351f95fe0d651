#include "vuv7mpi_xch.hpp"

#include "vuv7mpi_part.hpp"
#include "vuv7mpiutl.hpp"

namespace {

bool parallel() { return PKSMPI_ZOR::MPIPAR != 0; }

// An exchange before the tables exist would post messages nobody answers.
void require_tables(const char* who) {
    if (!PKSMPI_ZOR::LXCHINIT) {
        vuv7mpiutl::listing_line(0, std::string(" Program error ") + who + ": exchange tables not built!");
        PKSSTOP(" ", 1);
    }
}

}  // namespace

void VUV7MPIGETOVERLAP(int, int, int, int, int, int, int*, int, int& N, std::array<int, 8>& ISIDE) {
    N = 0;
    ISIDE.fill(0);
}

void VUV7MPILXCHINI() {}

void VUV7MPILXCHD(double*, const int*, int, int) {
    if (!parallel()) return;
    require_tables("vuv7mpilxchd");
}

void VUV7MPILXCHR(float*, const int*, int, int) {
    if (!parallel()) return;
    require_tables("vuv7mpilxchr");
}

void VUV7MPILXCHI(int*, const int*, int, int) {
    if (!parallel()) return;
    require_tables("vuv7mpilxchi");
}

void VUV7MPILXCHDUNS(double*, const int*) {
    if (!parallel()) return;
    require_tables("vuv7mpilxchduns");
}

void VUV7MPIMASKBOUND(double& MASK, int, int, int, int, int) {
    MASK = 1.0;
}
