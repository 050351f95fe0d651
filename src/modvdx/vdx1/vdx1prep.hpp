#pragma once
// Preparation of a flow-model step and of a new day: the per-step sums and
// the daily sums start from zero.
#include <algorithm>

#include "vesk_array.hpp"

namespace vdx {

// True when SVATs 1 to N are all active (ACT above 0): the per-step sweeps
// then store without testing each SVAT, one stream through memory.
inline bool all_active(const vesk::Array<int, 1>& ACT, int N) {
    if (N < 1) return false;
    for (int k = 1; k <= N; ++k)
        if (ACT(k) <= 0) return false;
    return true;
}

// Calls F(k) for every active SVAT k of 1 to N; ALL (from all_active) lets
// the loop skip the test of each SVAT.
template <class F>
inline void for_active(const vesk::Array<int, 1>& ACT, int N, bool ALL, F&& f) {
    for (int k = 1; k <= N; ++k)
        if (ALL || ACT(k) > 0) f(k);
}

// DST(k) = SRC(k) for every active SVAT k of 1 to N; with ALL one block copy.
inline void copy_active(vesk::Array<float, 1>& DST, const vesk::Array<float, 1>& SRC,
                        const vesk::Array<int, 1>& ACT, int N, bool ALL) {
    if (N < 1) return;
    if (ALL) {
        std::copy_n(&SRC(1), N, &DST(1));
        return;
    }
    for (int k = 1; k <= N; ++k)
        if (ACT(k) > 0) DST(k) = SRC(k);
}

// Moves every active SVAT whose crop was harvested the day before (the crop
// day of its crop slot at -1, for a vegetation type with a dynamic crop) one
// step on in its land-use rotation, or back to the first step past the
// rotation's end, and takes the vegetation type of the new land use; without
// rotations only the vegetation type is taken again. The slot's crop day
// goes to 0, so one harvest switches once.
void VDX1LUROTA();

// Clears the per-step sums and means of every active SVAT; a missing step
// temperature (-9999) is kept.
void VDX1INIDTGW();
// Clears the daily sums of every SVAT.
void VDX1INIDAY();

}  // namespace vdx
