#pragma once
// The cell arrays of a steady confined model as the flow package would leave
// them, assembled directly for the solver benchmarks, and the conjugate-
// gradient settings they share.
#include <time.h>

#include "gwf2bas7zor.hpp"
#include "pcg7.hpp"

namespace bench_grid {

// Seconds of processor time this process has used. On a machine shared with
// other work the wall-clock time of a solve also counts the time the process
// waited for a core; the processor time does not, so the per-iteration
// figures are given both ways.
inline double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The arrays of the grid that a solve reads and writes.
struct SolverGrid {
    int nc, nr, nl;
    GLOBAL::GLOBAL_DATA g;

    SolverGrid(int c, int r, int l) : nc(c), nr(r), nl(l) {
        g.HNEW.allocate(c, r, l);
        g.IBOUND.allocate(c, r, l);
        g.CONDR.allocate(c, r, l);
        g.CONDC.allocate(c, r, l);
        g.CONDV.allocate(c, r, l);
        g.HCOEF.allocate(c, r, l);
        g.RSIDE.allocate(c, r, l);
        g.NCELLS = c * r * l;
    }
    int ncells() const { return nc * nr * nl; }

    // Uniform conductances (leaky layers where there are several), heads
    // 100 and 50 held on the first and last column of every layer, 75
    // elsewhere.
    void formulate_confined() {
        g.IBOUND.fill(1);
        g.CONDR.fill(1.0f);
        g.CONDC.fill(1.0f);
        g.CONDV.fill(nl > 1 ? 0.5f : 0.0f);
        g.HCOEF.fill(0.0f);
        g.RSIDE.fill(0.0f);
        g.HNEW.fill(75.0);
        for (int k = 1; k <= nl; ++k) {
            for (int i = 1; i <= nr; ++i) {
                g.IBOUND(1, i, k) = -1;
                g.HNEW(1, i, k) = 100.0;
                g.IBOUND(nc, i, k) = -1;
                g.HNEW(nc, i, k) = 50.0;
            }
        }
    }
};

// Closure on hclose, no relaxation or damping, no printing.
inline void quiet_pcg_settings(PCGMODULE::PCGMODULE_DATA& d, float hclose) {
    d.PCHCLOS = hclose;
    d.PCRCLOS = 1e-3f;
    d.PCRELAX = 1.0f;
    d.PCDAMPS = 1.0f;
    d.PCDAMPT = 1.0f;
    d.PCPRINV = 999;
    d.PCMUTE = 2;
}

}  // namespace bench_grid
