#pragma once
// Infiltration capacity limited by a Green-Ampt wetting front that moves
// down through the compartments of a SVAT's soil profile.
#include <vector>

namespace vdx {

// The soil profile a wetting front moves through: per compartment j
// (0-based here) its thickness and bottom depth (m, positive downward), the
// current and saturated water content, the saturated conductivity (m/d) and
// the clay and two sand fractions of its soil layer. Filled by the caller
// from the post-processor's compartments and the tabulated soil functions.
struct GACOLUMN {
    std::vector<double> DZAGG, ZAGG, THETA, THETAS, KS;
    std::vector<float> CLAY, SAND1, SAND2;
    int NCOMP() const { return static_cast<int>(DZAGG.size()); }
};

// Wetting-front suction (m) of the Rawls-Brakensiek regression.
void VDX1GA_PSIWF(double POR, float CLAY, float SAND1, float SAND2, float& PSIWF, int& IERR);

// For every local SVAT k (COLS[k-1] its profile): resets QINFSV to QINF0SV
// and lowers it to the rate the wetting front takes in during the
// surface-water step IDTSW of length DTSW, in Green-Ampt steps of DTGA (10
// and 100 times longer when less than PNADGA or 0.1 PNADGA of water is
// available). IERR is always 0.
void VDX1GA_SINF(float DTSW, int IDTSW, float DTGA, float PNADGA, const std::vector<GACOLUMN>& COLS, int& IERR);

}  // namespace vdx
