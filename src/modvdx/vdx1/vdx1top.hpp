#pragma once
// The top system of every SVAT in one surface-water step: sprinkling losses,
// interception, net precipitation, infiltration, ponding and its
// evaporation, bare-soil evaporation and the reduced transpiration over the
// root zone; and the sprinkling decision of a flow-model step.
#include <vector>

#include "vdx1infga.hpp"

namespace vdx {

// IDTSW: number (1..NDTSW) of the sub-step. GACOLS: the soil profile of
// every SVAT for the Green-Ampt front (INFILTRATION_MDL 1). IERR 0 or the
// error of a routine called, or -1 for an oxygen factor outside 0..1, a
// growing crop without soil profile or crop slot, or salt stress without
// solute concentrations. Vegetation simulated by the crop model (IVGKIND 2
// or more) takes its compartments, root density, oxygen and salt stress
// from the crop side (cropside(), vdx1topcrop.hpp).
void VDX1TOP(int NSTEPGW, float DTGW, float DTSW, int NDTSW, int IDTSW, float DTGA, float PNADGA, int VEGETATION_MDL,
             int EVAPOTRANSPIRATION_MDL, int SOILEVAPORATION_MDL, int INFILTRATION_MDL, int OXYGENSTRESS_MDL,
             bool LO2STEP, int SALTSTRESS_MDL, double CONDUC_EBS, int LUMSG, const std::vector<GACOLUMN>& GACOLS,
             int& IERR);

// Sprinkling decision of one SVAT at the start of a flow-model step: a gift
// VSPRK (m) starts when the root zone is drier than the criterion PHCRIT
// (negative: a pressure head, positive: a relative dry-stress transpiration)
// inside the season TBSPRKLU..TESPRKLU and at least DTSPRKLU after the last.
// Inline: the decision is taken in the sweep over the columns.
inline void VDX1SPRK(float PHCRIT, float PHRZ1, float TRELDRY1, float VSPRKLU, float DTSPRKLU, float TBSPRKLU,
                     float TESPRKLU, double TCUR, float DAYNOW, float& TSPRK, float& VSPRK) {
    const bool inside = TESPRKLU > TBSPRKLU ? (TBSPRKLU + 1e-4f < DAYNOW && DAYNOW < TESPRKLU + 1e-4f)
                                            : (DAYNOW > TBSPRKLU + 1e-4f || DAYNOW < TESPRKLU + 1e-4f);
    if (!inside) {
        VSPRK = 0.0f;
        TSPRK = static_cast<float>(TCUR - DTSPRKLU - 0.001);
        return;
    }
    if (TCUR >= static_cast<double>(TSPRK) + DTSPRKLU) {
        const bool dry = (PHCRIT < 0.0f && PHRZ1 < PHCRIT) || (PHCRIT > 0.0f && TRELDRY1 < PHCRIT);
        if (dry) {
            VSPRK = VSPRKLU;
            TSPRK = static_cast<float>(TCUR - 0.001);
        } else {
            VSPRK = 0.0f;
        }
    }
}

}  // namespace vdx
