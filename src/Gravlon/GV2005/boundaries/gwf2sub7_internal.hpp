#pragma once
// What the subsidence package's sources share among themselves.
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2sub7.hpp"

namespace gwf2sub7 {

// Element of cell (row i, column j) of system s in a per-system cell array.
inline int cell(int s, int i, int j, int nc, int nr) { return (s - 1) * nc * nr + (i - 1) * nc + j; }

// The first node, in the whole grid's serial node order (from 0), of every
// delay cell this process keeps, in its own node order; ntotal receives the
// node count of the whole grid. Collective in a partitioned run.
std::vector<int> whole_grid_nodes(const GWFSUBMODULE::GWFSUBMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G,
                                  const vuv7mpi::Partition& part, int& ntotal);

// The solver's head changes are used once it has iterated in this run.
void reset_solver_flag();

// Storage of a string node: inelastic below its preconsolidation head.
inline float node_storage(float hn, float dp, float sse, float ssv) { return hn < dp ? ssv : sse; }

// Release of a delay cell's beds over the step, per unit area, from the
// node heads as they stand (positive when the beds release water).
inline float string_release(const float* hn, const float* ho, const float* dp, int nn, float sse, float ssv, float dz,
                            float rnb) {
    float q = 0.0f;
    for (int m = 0; m < nn; ++m) {
        const float s = node_storage(hn[m], dp[m], sse, ssv);
        float qm = (dp[m] * (s - sse) + ho[m] * sse - hn[m] * s) * dz * rnb * 2.0f;
        if (m == nn - 1) qm *= 0.5f;
        q += qm;
    }
    return q;
}

}  // namespace gwf2sub7
