#pragma once
// Pieces the classic solvers share: the list-directed reading of their input
// lines, the check of their closure criteria and the record of the largest
// head change of an iteration. Not a public interface of the library.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "text_fields.hpp"
#include "vesk_array.hpp"

namespace solver7 {

// One list-directed read of the targets from unit in; a failure ends the run
// with the file layer's read error.
inline void read_values(int in, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    if (const int e = fio::read_list(src, targets, &err)) {
        if (err.empty()) fio::fatal(in, e);
        fio::fatal(in, err);
    }
}

// A closure criterion below 0 no iteration can meet (the largest change is
// compared by its magnitude): the run would iterate to its limit in every
// step and end as not converged, far from the line that asked for it.
// Refused naming the solver file and record. A criterion of 0 is met by a
// change of exactly 0, which a direct solution gives.
inline void require_closure(float value, const char* name, int in, int iout) {
    if (value >= 0.0f) return;
    const std::string text = text_fields::trim(fio::format_string(fio::cached_format("(G12.5)"), {value}));
    package_file::stop_in_file(in, iout, std::string(name) + " OF " + text + " IS BELOW 0: NO ITERATION CAN MEET IT");
}

// The largest head change of an iteration and its cell (layer, row, column),
// and the first cell whose change is not a number (bad_k 0: none).
struct HeadChange {
    float big = 0.0f;
    int lk = 0, li = 0, lj = 0;
    int bad_k = 0, bad_i = 0, bad_j = 0;

    void note(float change, int k, int i, int j) {
        if (!std::isfinite(change) && bad_k == 0) {
            bad_k = k;
            bad_i = i;
            bad_j = j;
        }
        if (std::fabs(change) > std::fabs(big)) {
            big = change;
            lk = k;
            li = i;
            lj = j;
        }
    }

    // Keeps the change as iteration n of the record. A coupled run may go on
    // iterating past MXITER: the last entry then holds the latest iteration.
    void record(vesk::Array<float, 1>& chg, vesk::Array<int, 2>& loc, int n) const {
        if (chg.size() == 0) return;
        const int slot = std::clamp(n, 1, static_cast<int>(chg.size()));
        chg(slot) = big;
        loc(1, slot) = lk;
        loc(2, slot) = li;
        loc(3, slot) = lj;
    }
};

}  // namespace solver7
