#pragma once
// The hand-off of the unsaturated-zone model's SVATs to its post-processor:
// the post-processor's input table, its entries as the model calls them, and
// PRNMA, the one routine through which the model drives it.
#include <functional>

#include "vesk_array.hpp"

namespace vdx {

// The post-processor's input table, one entry per handed-over SVAT in the
// order of the SVAT selection. The table belongs to the post-processor; the
// model only fills it, and it stays allocated until the next set-up.
struct POSTVDXIN_T {
    int NPVDXSVAT = 0;
    vesk::Array<int, 1> PVDXKSVAT;                    // local index of the SVAT
    vesk::Array<float, 1> PVDXAREA;                   // m2
    vesk::Array<int, 1> PVDXSOIL;                     // soil unit
    vesk::Array<float, 1> PVDXSCLTHETA, PVDXSCLCOND;  // moisture and conductivity scaling
    float DTPVDX = 0.0f;                              // days since the previous hand-off
};
POSTVDXIN_T& postvdxin();

// The post-processor's side of the hand-off. Empty entries stand for a run
// without a post-processor: POSTVDX then reports success and the drainage
// split does nothing.
struct POSTVDXSIDE {
    std::function<void(int TASK, int POSTVDX_OPT, float TIME, float TINYEAR, int YEAR, int MONTH, int DAY, int HOUR,
                       int MINUTE, int SECOND, bool LDEKANTO, float UNSACODE, int& IERR)>
        postvdx;
    std::function<void()> divdra;
};
POSTVDXSIDE& postvdxside();

// The post-processor's task entry: 1 set-up, 2 one interval, 3 finish, -1
// restore its saved state. IERR is 0 on entry and non-zero after a failure.
void POSTVDX(int TASK, int POSTVDX_OPT, float TIME, float TINYEAR, int YEAR, int MONTH, int DAY, int HOUR,
             int MINUTE, int SECOND, bool LDEKANTO, float UNSACODE, int& IERR);
// The post-processor's split of the step's drainage volumes over the
// drainage systems.
void VDX2POSTVDXDIVDRA();

// ITASK 0: fills the input table from the SVAT selection and, when
// post-processing is on, sets the post-processor up and runs its first
// interval at the start time. ITASK 1: refreshes the scaling factors and the
// interval length and runs one interval at the current time. Other tasks do
// nothing. IERR 0 on success; the allocation status after a failed
// allocation; the post-processor's own flag after it failed; -1 (with a
// message in the info log) when the selection points outside the SVATs.
void PRNMA(int ITASK, int& IERR);

}  // namespace vdx
