#pragma once
// Numerical helpers of the multi-node wells: modified Bessel functions by
// their polynomial approximations, the Stehfest weights of the numerical
// Laplace inversion, the drawdown of a fully and of a partially penetrating
// well at the well face, and the time march that turns the two into the
// head loss of a partially penetrating screen.
#include <array>

// Modified Bessel functions of the first (I) and second (K) kind, orders 0
// and 1. I0/I1 switch to their large-argument forms at |x| = 3.75, K0/K1 at
// x = 2 (x = 2 takes the small form). K0 and K1 take x > 0.
double BESSI0(double x);
double BESSI1(double x);
double BESSK0(double x);
double BESSK1(double x);

// The N Stehfest weights (N even, 4 to 20) into V(1..N), V[0] unused.
void LINVST(std::array<double, 21>& V, int N);

namespace mnw2pp {

// Settings of the partially penetrating well solution: depth of the screen
// top and bottom below the top of the saturated thickness (fractions of it)
// and the anisotropy and radius parameter (Kz/Kr)(rw/b)^2.
struct PPSettings {
    double PPZTOPD = 0.0;
    double PPZBOTD = 0.0;
    double PPBETAW = 0.0;
    int NSTEHF = 8;
    int NSERMAX = 200;
    double SERTOL = 1e-7;
    double ARGMAX = 708.0;
    double LN2 = 0.6931471805599453;
    std::array<double, 21> STEHV{};  // weights 1..NSTEHF
};

// Settings with the eight weights filled and the screen and parameter given.
PPSettings settings(double ztopd, double zbotd, double betaw);

// Dimensionless drawdown at the face of a fully penetrating well at
// dimensionless time t (the Theis well function by the inversion).
double LTST1(double t, const PPSettings& s);

// Dimensionless drawdown at the face of the partially penetrating well.
double LTST2(double t, const PPSettings& s);

// The head loss of partial penetration for a node flow q (negative for
// withdrawal) in a cell of transmissivity sqrt(tx*ty): trials at t = 1e5,
// 1e6, ... (at most ten) until two significant ones agree. flag: 1 when
// converged, -1 when the last significant trial did not agree with the one
// before, 0 when no trial was significant (|loss| < 0.001).
struct PPResult {
    double dpp = 0.0;
    int flag = 0;
    bool any_significant = false;
};
PPResult march(const PPSettings& s, double q, double tx, double ty);

}  // namespace mnw2pp
