#pragma once
// Small pure functions shared by the unsaturated-zone model and its crop
// model: clamping into a range, and the soil hydraulic functions of a node of
// the tabulated soil functions as functions of the pressure head (cm).
// Linear interpolation in (x, y) tables is AFGEN (afgen.hpp). Their errors
// stop the run through FATALERR (kaplex.hpp), as those of the crop model do.
#include "kaplex.hpp"

namespace vdx {

// X clamped into XMIN..XMAX; an empty range (XMIN > XMAX) stops the run.
double INTERPOL(double XMIN, double XMAX, double X);

// Moisture content, moisture capacity (1/cm) and hydraulic conductivity of
// table node NODE at pressure head H (cm). SWSOPHY must be 1 (tabulated
// soil physics); any other value stops the run, since no closed-form soil
// functions exist to fall back on.
double WATCON(int NODE, double H, int SWSOPHY);
double MOISCAP(int NODE, double H, int SWSOPHY);
double CONDUCH(int NODE, double H, int SWSOPHY);

}  // namespace vdx
