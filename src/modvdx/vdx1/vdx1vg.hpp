#pragma once
// Daily vegetation of every SVAT from the day tables, and the move of a
// SVAT's root zone to the storage-table profile that fits the depth its
// vegetation wants, keeping the water of the upper boxes.
namespace vdx {

// IDAY: day of the year the tables are read at. IERR -1 after an undefined
// vegetation type (LUMSG is closed then).
void VDX1VG(int LUMSG, int ETMDL, int IDAY, int& IERR);

// ISTEP only goes into the trace. IERR: the flag of the head inversion.
void VDX1VGRZWC(int ISTEP, int LUMSG, int& IERR);

}  // namespace vdx
