#pragma once
// Interception by the canopy (three models, chosen per land use) and the
// bare-soil evaporation relation of the top system.
#include <algorithm>
#include <cmath>

namespace vdx {

// Storage model, for the active SVATs whose land use has ICMDLLU < 1: the
// canopy store SIC fills from PINSV and empties by EICPOTSV over the
// sub-step DTSW, starting from the SIC it finds. Writes SIC, DECSICDTSW, QICDTSW, EICDTSW and FWETIC. IERR
// -1 after " Interception cap. >0, but soil cover = 0" (written to LUMSG
// and the console; LUMSG is closed then).
void VDX1EIC(float EPS, float DTSW, int LUMSG, int& IERR);
// Leaf-area (ICMDLLU 1) and Gash (ICMDLLU 2) models: interception without
// storage, from the precipitation and irrigation rates of the sub-step.
void VDX1VONHHBRADEN();
void VDX1GASH();

// The two closed forms on plain values (rates in the unit of P).
double VONHHBRADEN(double P, double Q, double G1, double SC, double G2, int FLAG);
double GASH(double P, double Q, double E, double R, double p, double pt, double S, int FLAG);

// Actual bare-soil evaporation rate for demand EP and supply P over DT,
// with the cumulative actual and potential evaporation since the last
// wetting SUMEA, SUMEP (m) and the soil's BETA (m^0.5). Inline: the top
// system takes it once per column and sub-step.
inline float EABARESOIL(float EP, float P, float DT, float BETA, float& SUMEA, float& SUMEP) {
    const float a0 = SUMEA, b2 = BETA * BETA;
    if (EP > P) {
        SUMEP += (EP - P) * DT;
        SUMEA = SUMEP <= b2 ? SUMEP : BETA * std::sqrt(SUMEP);
        return (SUMEA - a0) / DT + P;
    }
    SUMEA = std::max(0.0f, a0 - (P - EP) * DT);
    SUMEP = SUMEA < b2 ? SUMEA : SUMEA * SUMEA / b2;
    return EP;
}

}  // namespace vdx
