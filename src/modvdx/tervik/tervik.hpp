#pragma once
// The task-code entry of the unsaturated-zone model.
//
// Calling protocol: task 0 once; per flow-model step (after an optional
// TERVIK_SAVE or restore, task -1) tasks 101 and 102, per outer iteration
// tasks 2 and 3, then task 4; tasks 41 and 42 after the step that ends a
// surface-water step; task 5 after the last step; task 10 at any time after
// task 0. A task out of this order is refused with a message and IERR -1;
// the caller hands every non-zero IERR to KILL_PROCESS.

namespace vdx {

struct TVKVAR_T;

void TERVIK(int TASK, int ITER, double& TIMEOUT, double DT, int& IERR);
// Keeps the model state in memory for a later task -1.
void TERVIK_SAVE(int& IERR);
// One surface-water sub-step (MODE 1), or only the infiltration bound.
void TERVIK_DTSW_KVL(int MODE, int IDTSW, int& IERR);

// The surface-water sprinkling supply of a sub-step: the fraction of each
// SVAT's demand that the surface-water model's availability covers.
void SURFACE_WATER_SUPPLY();

// Every SVAT that may take groundwater for sprinkling needs a coupling
// record of its source SVAT in the source layer; IERR -1 after the messages.
void CHECK_GW_SPRINKLING(int& IERR);

// What every coupling record hands to the flow model in outer iteration
// ITER, from the state of its SVAT: QUNSA, the volume over the step (m3,
// positive into the groundwater) of the column's recharge and drainage on
// a layer-1 record less the abstractions of the record's layer, and SC1,
// the storage coefficient times the SVAT's area (m2) on a layer-1 record.
// The first iteration also adds the abstractions to their totals. QUNSA
// depends only on values the first iteration of a step has set, so the
// later iterations leave it (and QPFM) as the first one made it and renew
// SC1 alone.
void GRV_HANDOUT(int ITER);
// The part of GRV_HANDOUT for the SVATs K0..K1: their records from record N
// on, up to the first layer-1 record of an SVAT beyond K1 (the part of the
// last SVAT takes every record left). Returns the record it stopped at.
// In parts only when the layer-1 records come in the order of their SVATs.
int grv_handout_part(int ITER, int K0, int K1, int N);
// Lays GRV.COL out from the coupling records and the SVAT map, once they
// are read (and again whenever either changes).
void grv_columns(TVKVAR_T& V);

// The group of every file the model opens while it runs a task, a save or a
// sub-step (the files of the crop model, the post-processor and the solute
// model among them, which it calls): a restore puts each back to its length
// at the save. The logs leave it, and keep all they were told.
inline constexpr int kModelFileGroup = 1;

// The version identifier of the model (8 characters).
inline constexpr const char* kVadorexVersion = "vdx-1.00";

// Where the calling protocol stands (for the protocol check and tests).
enum class TaskPhase { None, Ready, StepStarted, SubStepsDone, InIteration, IterationDone, StepEnded, Finished };
TaskPhase tervik_phase();
// Forgets a simulation left unfinished (a process that starts over, and the
// tests), so that task 0 is accepted again.
void tervik_protocol_reset();

}  // namespace vdx
