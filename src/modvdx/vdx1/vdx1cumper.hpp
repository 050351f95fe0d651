#pragma once
// Life cycle of the per-SVAT sums: the period sums run from one output
// period's end to the next, the post-processor sums from one hand-over to
// the next; the in-memory save of the coupled run keeps the period sums with
// the land-use and rotation state of each SVAT.

namespace vdx {

void VDX1INICUMPER();
void VDX1INICUMPER_PVDX();
void VDX1CUMPER_SAVE();
void VDX1CUMPER_RESTORE();

// The post-processor's period sums (its moisture for the crop model) are
// kept and put back with the model's own; empty while no post-processor is
// connected. RESTORE false saves, true restores.
inline void (*VDX1CUMPER_POSTVDX)(bool RESTORE) = nullptr;

}  // namespace vdx
