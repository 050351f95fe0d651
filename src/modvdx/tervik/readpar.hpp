#pragma once

namespace vdx {

// Reads para_sim.inp into the run control; IERR 0, or -1 after an unreadable
// file, a refused combination or range errors (counted in I31).
void READPAR(int& IERR);

}  // namespace vdx
