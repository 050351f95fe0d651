#pragma once
// Small pure functions shared by the unsaturated-zone model and its crop
// model: clamping into a range, and the soil hydraulic functions of a node of
// the tabulated soil functions as functions of the pressure head (cm).
// Linear interpolation in (x, y) tables is AFGEN (afgen.hpp).
#include <string>

namespace vdx {

// Writes " ERROR in <ROUTINE>: <MESSAGE>" and " Press <Enter>" on the
// console, waits for Enter where the console allows, and stops the run.
[[noreturn]] void FATALERR(const std::string& ROUTINE, const std::string& MESSAGE);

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
