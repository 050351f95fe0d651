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

// Storage of a string node: inelastic below its preconsolidation head.
inline float node_storage(float hn, float dp, float sse, float ssv) { return hn < dp ? ssv : sse; }

// Release of one node of a delay cell's beds over the step, per unit area
// (positive when the beds release water). The terms nearly cancel once a
// node's head changes little: they are formed in double precision.
inline float node_release(float hn, float ho, float dp, bool last, float sse, float ssv, float dz, float rnb) {
    const double s = node_storage(hn, dp, sse, ssv);
    double q = (static_cast<double>(dp) * (s - sse) + static_cast<double>(ho) * sse - static_cast<double>(hn) * s) *
               dz * rnb * 2.0;
    if (last) q *= 0.5;
    return static_cast<float>(q);
}

// Release of a delay cell's beds over the step, per unit area, from the
// node heads as they stand.
inline float string_release(const float* hn, const float* ho, const float* dp, int nn, float sse, float ssv, float dz,
                            float rnb) {
    float q = 0.0f;
    for (int m = 0; m < nn; ++m) q += node_release(hn[m], ho[m], dp[m], m == nn - 1, sse, ssv, dz, rnb);
    return q;
}

}  // namespace gwf2sub7
