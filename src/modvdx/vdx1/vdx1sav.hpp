#pragma once
// The state of every SVAT leaving the running model and coming back: a
// saved-state text file that a later run starts from, or copies in memory
// for the coupled run's repeat of a time step.
#include <functional>
#include <string>

#include "vesk_array.hpp"

namespace vdx {

// TASK > 0: in-memory copies of the base state, with TASK 2 also of the
// extended state. TASK 0: vdx/init/init_svat.out and vdx/info/uscl_svat.out;
// -1: vdx/init/init_svat_idtgw2.out; -366..-2: init_svat_NNNN.out with the
// step number; below -366: init_sav.txt with the year, then
// init_svat_YYYY.out. TDAC: time of the state within its year (d); VERSION:
// the model's version tag (10 characters).
void VDX1SAV(int TASK, double TDAC, const std::string& VERSION);
// The per-step save of the first step of a run (init_svat_0001.out): the
// task codes name the later steps.
constexpr int VDX1SAV_FIRSTSTEP = -10001;

// Copies the in-memory state back (TASK 1 or 2, as saved) and derives from
// it what the state implies: previous-step copies, groundwater depth, box
// positions, ponding split, column storages and the storage of the
// saturated zone. IERR 0, or -1 after "Error Sgwdf init".
void VDX1INISAV(int NUK, const vesk::Array<int, 1>& SVATACT, int LOGUNIT, int TASK, int& IERR);

// The SAVED_STATE start: reads a saved-state file written by VDX1SAV
// (header and records) into the state. TD_BEGIN: start of the run within
// its year (d); TDCUR: current time (d). IERR 0, or -1 after a header that
// does not fit this run or a record that cannot be read (messages to the
// console and to LUMSG). ON_RECORD, when given, is called with the local
// index of each SVAT right after its record is stored, for the checks and
// adjustments of the caller's start-up.
void VDX1RDSAV(const std::string& FILE, double TD_BEGIN, double TDCUR, const std::string& VERSION, int LUMSG,
               int& IERR, const std::function<void(int)>& ON_RECORD = {});

}  // namespace vdx
