#pragma once
// What a boundary package shows the flow observations of its own values:
// the flow observations read the cells of a package through one of these
// views, never the package's module data. A package builds its view in its
// own source and its row of the package table offers it to the row of the
// observations that take it (the row's flow-observation hooks).
#include "vesk_array.hpp"

namespace flow_obs {

// The boundary list whose budget a member observes: the active entries of
// the period (layer, row and column in values 1 to 3) and the column of each
// entry's budget rate. The package's budget step stores in that column the
// flow it booked for the entry in this time step (0 for an entry on an
// inactive or constant-head cell), so an observation is exactly the budget
// term of its cells. bed_col is the column of the level below which the head
// leaves the flow independent of it (drain elevation, river bottom); 0 when
// there is none. An empty view (no list) is a package without a record.
struct BoundaryList {
    const vesk::Array<float, 2>* list = nullptr;
    int nact = 0;
    int rate_col = 0;
    int bed_col = 0;
};

// The reaches of the stream package's current reach list, found by their
// segment and reach numbers. The routing runs over every reach on every
// process; a reach's cell is this process's only where it owns it.
struct StreamReaches {
    enum What { kStage, kConductance, kBedBottom, kBedTop, kFlowIn, kLeakage };
    int count = 0;  // active reaches; 0: none (or the package has no record)
    // The segment and reach numbers of a reach.
    void (*numbers)(int reach, int& seg, int& rch) = nullptr;
    // The layer of a reach's cell and its column and row in this process's
    // numbering; false when another process owns the cell.
    bool (*cell)(int reach, int& lay, int& col, int& row) = nullptr;
    // Values the stream budget of this step left in a reach: the stage, the
    // bed's conductance, bottom and top, the flow into the reach and its
    // leakage into the aquifer.
    float (*value)(int reach, What what) = nullptr;
};

// The terms a package adds to the flow of constant-head cells (the
// anisotropy's cross terms), per cell, as the constant-head budget books
// them.
using ConstantHeadTerms = void (*)(int igrid, vesk::Array<double, 3>& terms);

}  // namespace flow_obs
