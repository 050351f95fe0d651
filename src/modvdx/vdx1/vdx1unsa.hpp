#pragma once
// The unsaturated zone of every SVAT in one outer iteration of the coupled
// run: the boxes take up the water they receive, the column storage follows
// the net flux into the groundwater, and the new level and a first storage
// coefficient follow from the storage tables.
#include <array>

#include "unsatb.hpp"

namespace vdx {

// DTGWR: step length (d); LU: unit of the model log. IERR 0, or -1 after a
// fatal message ("Crack produced within root zone not enabled", "Error crack
// flow", or the level search's "jumped to the sky").
void VDX1UNSA(float DTGWR, int LU, int& IERR);

// The pressure index of a head (pftb_index) from a likely index, such as
// the box's position of the step before: a suction head whose position lies
// inside that index's interval, more than a thousandth from either end, has
// that index whatever logarithm gives its position, and is known by two
// comparisons with powers of ten taken once for the pF step. Every other head
// takes the full lookup.
class PressureIndexFromGuess {
public:
    explicit PressureIndexFromGuess(const UNSATB_T& U);
    int operator()(float P, int GUESS) const;

private:
    int last_ = -1;  // the largest index a guess may keep
    std::array<double, 64> lo_{}, hi_{};  // -100 P of each index's inner interval
};

// Progress line of the iteration routines: TEXT cut or padded to WIDTH,
// then N in 8 columns, to unit LU (flushed) and on the master's console.
void progress_line(int LU, const char* TEXT, int WIDTH, int N);

}  // namespace vdx
