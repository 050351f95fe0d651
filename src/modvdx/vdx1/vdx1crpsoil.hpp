#pragma once
// The soil state handed to the crop model and to its root oxygen-stress
// model: the post-processor's compartments of a SVAT gathered into the
// crop's soil compartments down to the root-zone depth.
#include <vector>

#include "vdx1o2stress.hpp"
#include "vesk_array.hpp"
#include "vesk_module_state.hpp"

namespace vdx {

// The post-processor's soil profiles as the hand-over reads them.
struct POSTPROF_T {
    std::vector<int> ME;              // [n-1]: post unit of external SVAT n (sign not used)
    std::vector<double> ZAGG, DZAGG;  // [j-1]: bottom depth and thickness of compartment j (m, down)
    vesk::Array<int, 2> LAYAGG;       // (soil unit, compartment): soil layer
    vesk::Array<int, 1> NLAYS;        // (soil unit)
    vesk::Array<float, 2> BDLAY, PFRAC1, PFRAC2, PFRAC3, PFRAC4;  // (soil unit, layer); g/cm3, fractions
    vesk::Array<float, 2> HAGGCM, PVDXPROF, TEMPC;                // (post unit, compartment): cm, cm, oC
    vesk::Array<double, 2> THETAPOST;                             // (post unit, compartment)
    bool DOTEMPR = false;  // TEMPC holds computed soil temperatures
};

// Registry entry of the crop slot of a SVAT that the hand-over reads.
struct CRPSLOT_T {
    int KCRPDAY = 0;
    double DVS = 0.0, ROOTWT = 0.0, GRASSDEV = 0.0;
};

// The crop's soil column of the current unit (HUMEXCRPVAR): the oxygen
// model's column plus what only the crop model reads.
struct HUMEXCRPVAR_T {
    O2COLUMN_T COL;
    std::vector<double> DZO2;  // thicknesses of the compartments (cm), read once
    bool DZO2READ = false;
    std::vector<double> NODEPAR1, NODEPAR3;  // [i-1]: places 1 and 3 of the parameter record (2 is COL.THSAT)
    std::vector<double> FRAC2LAY, FRAC3LAY;  // [l-1]
    int KCRPDAY = 0, SWSOPHY = 0;
    // The root-zone depth COL's compartments are laid out for (NUMNOD, DZ,
    // ZCENT and the lengths of its arrays): a unit rooted as deep as the
    // one before keeps them.
    bool COLLAID = false;
    float COLDPRZ = 0.0f;
};
VESK_MODULE_STATE HUMEXCRPVAR_T humexcrpvar_instance;
inline HUMEXCRPVAR_T& humexcrpvar() { return humexcrpvar_instance; }

// Fills the crop's soil column of SVAT K from the post-processor's profile
// P. In an oxygen step (LPVDXEND) also the layers' composition, the crop
// state of SLOT and IRSKIP, the number of leading compartments with an
// air-filled porosity above 0.2. IERR 0, or -1 after a root zone that ends
// inside a compartment (message to the console and the log).
void VDX1TOHUMEXCRPVAR(int K, POSTPROF_T& P, const CRPSLOT_T& SLOT, O2CROP_T& C, int& IRSKIP, int& IERR);
// Oxygen-stress factor of compartment I of the column last filled for SVAT K.
void VDX1OXYGENSTRESS(int K, int I, O2CROP_T& C, float& STRESS);
// The four composition fractions of layer L of soil unit S.
void VDX1GETPFRACTIONSIHO(const POSTPROF_T& P, float& F1, float& F2, float& F3, float& F4, int S, int L);

}  // namespace vdx
