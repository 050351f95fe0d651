#pragma once
// The unsaturated zone of every SVAT in one outer iteration of the coupled
// run: the boxes take up the water they receive, the column storage follows
// the net flux into the groundwater, and the new level and a first storage
// coefficient follow from the storage tables.
namespace vdx {

// DTGWR: step length (d); LU: unit of the model log. IERR 0, or -1 after a
// fatal message ("Crack produced within root zone not enabled", "Error crack
// flow", or the level search's "jumped to the sky").
void VDX1UNSA(float DTGWR, int LU, int& IERR);

// Progress line of the iteration routines: TEXT cut or padded to WIDTH,
// then N in 8 columns, to unit LU (flushed) and on the master's console.
void progress_line(int LU, const char* TEXT, int WIDTH, int N);

}  // namespace vdx
