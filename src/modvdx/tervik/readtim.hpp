#pragma once

namespace vdx {

// tiop_sim.inp (the user's time switches, any order) becomes time_sim.inp,
// sorted by time in blocks. IERR 0, -1 after a reading problem.
void READTIM(int LUNLOG, int& IERR);
// Handles the blocks of time_sim.inp that the current time has reached:
// summer/winter switch (option 1) and period output (option 7).
void READT(int& IERR);
// Zeroes the message counters and opens time_sim.inp for READT.
void INIT();
// Reads the first record of time_sim.inp (start-up and restore): sets the
// next-block time, catches up with READT when due and clears IPEROUT.
void READT_FIRST(int& IERR);

}  // namespace vdx
