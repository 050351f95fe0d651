// Observation points of a partitioned run: each point belongs to the process
// whose own box holds it; rank 0 gathers the values and writes one line.
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "timing.hpp"
#include "vuv7mpi_part.hpp"

namespace {

using namespace PKSMPI_ZOR;

bool active() { return MPIPAR != 0 && IOBSMPI != 0; }

void write_edit(int iu, const char* fmt, const std::vector<fio::FValue>& v) {
    for (const std::string& rec : fio::format_records(fio::cached_format(fmt), v)) fio::write_line(iu, rec);
}

}  // namespace

// K = 1 has to come first, as that call allocates the table which the later ones fill. IOBS picks
// the point's triple of layer, row and column in OBSL, counted from 1.
void VUV7MPIREADOBS(const int* OBSL, int NCAP, int IOBS, int K, int NOBS) {
    if (!active() || NOBS == 0) return;
    if (K == 1) {
        NOBSMPI = NOBS;
        IOBSTAB.allocate(4, NCAP);
        if (MYRANK == 0) OBSVAL.assign(static_cast<std::size_t>(NOBSMPI), 0.0f);
    }
    const int* rec = OBSL + 3 * static_cast<std::size_t>(IOBS - 1);
    for (int i = 1; i <= 3; ++i) IOBSTAB(i, K) = rec[i - 1];
    // Global node number, from which the owner follows: layer 2, row 3, column 4 on 10 columns and
    // 8 rows gives 80 + 20 + 4 = 104.
    const int g = (rec[0] - 1) * GNCOL * GNROW + (rec[1] - 1) * GNCOL + rec[2];
    IOBSTAB(4, K) = VUV7MPIGNODE2RANK(g);
}

// IERR = -1 tells the caller that nothing was written because the gathering of points is off.
void VUV7MPIWRTOBSHDR(int IU, int& IERR) {
    if (!active()) {
        IERR = -1;
        return;
    }
    std::vector<fio::FValue> v;
    for (int k = 1; k <= NOBSMPI; ++k)
        for (int i = 1; i <= 3; ++i) v.emplace_back(IOBSTAB(i, k));
    write_edit(IU, "(1X,' STEP   TOTAL TIME','             LOCATION OF OBSERVATION POINTS (K,I,J)',/,1X,17X,"
                   "16(1X,3I4,1X),/,(1X,17X,16(1X,3I4,1X)))",
               v);
    IERR = 0;
}

// The gather needs every process, also one without points. OWNL must list this process's points
// with local indices in table order, because rank 0 matches values to points by order alone.
void VUV7MPIGXCHOBS(const int* OWNL, const float* DATA, int NCOL, int NROW, int IU, int STEPNO, int PRINTEVERY,
                    bool LASTSTEP, float TIME, int& IERR) {
    if (!active()) {
        IERR = -1;
        return;
    }
    TIMING_TIC("MPI", "GLOBAL-vuv7mpigxchobs");
    std::vector<int> counts(static_cast<std::size_t>(NRPROC), 0);
    for (int k = 1; k <= NOBSMPI; ++k) counts[static_cast<std::size_t>(IOBSTAB(4, k))] += 1;
    const int mine = counts[static_cast<std::size_t>(MYRANK)];
    // At least one element, so that the gather gets a valid pointer even from a process without
    // points.
    std::vector<float> send(static_cast<std::size_t>(std::max(mine, 1)));
    for (int j = 0; j < mine; ++j) {
        const int* rec = OWNL + 3 * static_cast<std::size_t>(j);
        send[static_cast<std::size_t>(j)] =
            DATA[(rec[2] - 1) + static_cast<std::size_t>(rec[1] - 1) * NCOL +
                 static_cast<std::size_t>(rec[0] - 1) * NCOL * NROW];
    }
    std::vector<int> displs(static_cast<std::size_t>(NRPROC), 0);
    for (int p = 1; p < NRPROC; ++p)
        displs[static_cast<std::size_t>(p)] = displs[static_cast<std::size_t>(p - 1)] + counts[static_cast<std::size_t>(p - 1)];
    std::vector<float> recv(static_cast<std::size_t>(std::max(NOBSMPI, 1)));
    VUV7MPIWRPGATHERVR(send.data(), mine, recv.data(), counts.data(), displs.data(), 0);
    if (MYRANK == 0) {
        // The values arrive grouped by owner; the header lists the points in
        // table order, so they are put back into that order.
        std::vector<int> next = displs;
        // With owners 1, 0, 1 the values arrive as those of points 2, 1, 3; the starts 0 and 1
        // then pick elements 1, 0 and 2.
        for (int k = 1; k <= NOBSMPI; ++k) {
            const auto owner = static_cast<std::size_t>(IOBSTAB(4, k));
            OBSVAL[static_cast<std::size_t>(k - 1)] = recv[static_cast<std::size_t>(next[owner]++)];
        }
        // PRINTEVERY = 5 prints steps 1, 6, 11 and so on, and the last step is printed in any
        // case. Testing for > 0 first keeps the remainder from dividing by zero.
        if ((PRINTEVERY > 0 && (STEPNO - 1) % PRINTEVERY == 0) || LASTSTEP) {
            std::vector<fio::FValue> v{STEPNO, TIME};
            for (float x : OBSVAL) v.emplace_back(x);
            if (NOBSMPI <= 16) {
                write_edit(IU, "(1X,I5,1X,1PE13.5,1X,16(E13.5,1X))", v);
            } else {
                write_edit(IU, "(1X,I5,1X,1PE13.5,1X,16(E13.5,1X),/,(1X,20X,16(E13.5,1X)))", v);
            }
        }
    }
    TIMING_TOC("MPI", "GLOBAL-vuv7mpigxchobs");
    IERR = 0;
}
