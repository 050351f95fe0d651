#pragma once
// Preparation of a flow-model step and of a new day: the per-step sums and
// the daily sums start from zero.
#include "vesk_array.hpp"

namespace vdx {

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
