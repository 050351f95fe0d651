// The rings of cells around a box.
#include "vuv7mpi_ring.hpp"

#include <string>

#include "fio_format.hpp"
#include "vuv7mpi_part_data.hpp"
#include "vuv7mpi_stop.hpp"

namespace {

using namespace PKSMPI_ZOR;

// Writer of one ring listing; every entry first counts, then is checked
// against the room of the list.
struct RingWriter {
    int* list;
    int nmax;
    int& n;
    void add(int c, int r, const char* part) {
        n += 1;
        if (n > nmax) {
            if (MYRANK == 0) vuv7mpi_stop::console(std::string(" STOP. n > nmax, ") + part + ".");
            vuv7mpi_stop::error(" ");
        }
        list[n - 1] = c;
        list[nmax + n - 1] = r;
    }
};

}  // namespace

void VUV7MPIGETOVERLAP(int IC1, int IC2, int IR1, int IR2, int KSTEN, int K, int* LIST, int NMAX, int& N,
                       std::array<int, 8>& ISIDE) {
    ISIDE.fill(0);
    N = 0;
    RingWriter w{LIST, NMAX, N};
    if (IR1 - K >= 1) {
        ISIDE[0] = 1;
        for (int c = IC1; c <= IC2; ++c) w.add(c, IR1 - K, "n");
    }
    if (IR2 + K <= GNROW) {
        ISIDE[1] = 1;
        for (int c = IC1; c <= IC2; ++c) w.add(c, IR2 + K, "s");
    }
    if (IC1 - K >= 1) {
        ISIDE[2] = 1;
        for (int r = IR1; r <= IR2; ++r) w.add(IC1 - K, r, "w");
    }
    if (IC2 + K <= GNCOL) {
        ISIDE[3] = 1;
        for (int r = IR1; r <= IR2; ++r) w.add(IC2 + K, r, "e");
    }
    if (KSTEN == 1) return;
    if (!(KSTEN == 2 || KSTEN < 0)) {
        if (MYRANK == 0) vuv7mpi_stop::console(fio::list_record({"STOP. invalid stencil:", KSTEN}));
        vuv7mpi_stop::error(" ");
    }
    const int sgn = KSTEN == -1 ? -1 : 1;
    // A corner cell is listed whenever it lies in the grid, also when the box
    // is nearer the grid edge than K: otherwise those cells of the overlap
    // would never be refreshed and keep stale values.
    auto corner = [&](int flag, int c, int r, const char* part) {
        if (c < 1 || c > GNCOL || r < 1 || r > GNROW) return;
        ISIDE[static_cast<std::size_t>(flag)] = 1;
        w.add(sgn * c, sgn * r, part);
    };
    if (IR1 - K >= 1 || IC1 - K >= 1) {
        for (int t = 0; t <= K - 1; ++t) corner(4, IC1 - K + t, IR1 - K, "nw 1");
        for (int t = 1; t <= K - 1; ++t) corner(4, IC1 - K, IR1 - K + t, "nw 2");
    }
    if (IR1 - K >= 1 || IC2 + K <= GNCOL) {
        for (int t = 1; t <= K; ++t) corner(5, IC2 + t, IR1 - K, "ne 1");
        for (int t = 1; t <= K - 1; ++t) corner(5, IC2 + K, IR1 - K + t, "ne 2");
    }
    if (IR2 + K <= GNROW || IC1 - K >= 1) {
        for (int t = 0; t <= K - 1; ++t) corner(6, IC1 - K + t, IR2 + K, "sw 1");
        for (int t = 1; t <= K - 1; ++t) corner(6, IC1 - K, IR2 + t, "sw 2");
    }
    if (IR2 + K <= GNROW || IC2 + K <= GNCOL) {
        for (int t = 1; t <= K; ++t) corner(7, IC2 + t, IR2 + K, "se 1");
        for (int t = 1; t <= K - 1; ++t) corner(7, IC2 + K, IR2 + t, "se 2");
    }
}

int vuv7mpi_ring_stencil(int) { return NOVL >= 2 ? 2 : STENIMPSOL; }
