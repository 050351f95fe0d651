#pragma once
// Numerical routines of the root oxygen-stress model: Romberg integration of
// the film integrand, polynomial extrapolation (Neville) and Brent's root
// search, in double precision.
#include <functional>

namespace vdx {

// Water-filled pores per m2 that suction X (Pa) contributes at moisture
// capacity Q (per Pa) and surface tension R (N/m): Q X^2 / (4 pi R^2).
double FUNCTAB(double X, double Q, double R);
// Stage J of the extended trapezoid rule of FUNCTAB on [A, B]: S holds the
// estimate of stage J-1 on entry and of stage J on return.
void TRAPZDTAB(double A, double B, double& S, int J, double Q, double R, int& NTRAP);
// Integral SS of FUNCTAB(x, Q, R) over [A, B] (relative tolerance 1e-5).
void QROMBDTAB(double A, double B, double& SS, double Q, double R, int& NTRAP);
// Value Y at X of the polynomial through the N points (XA, YA), and the last
// correction DY as its error estimate.
void POLINTD(const double* XA, const double* YA, int N, double X, double& Y, double& DY);
// Root of F in [X1, X2] to the absolute tolerance TOL; FA and FB are F at
// X1 and X2 and differ in sign.
double ZBREND(const std::function<double(double)>& F, double X1, double X2, double FA, double FB, double TOL);

// Thickness (m, at least 1e-6) of the water film around a root in a
// compartment at SUCTION (Pa) with surface tension SURFTENS (N/m) and own
// moisture capacity DTHDP (per Pa), from the retention table of node ITAB.
void WATERFILMTHICKNESS(double& FILMTH, double SUCTION, double SURFTENS, double DTHDP, int ITAB);

}  // namespace vdx
