#pragma once
// What the factorisations of the parallel Krylov solver's preconditioners
// share: the pivot rules, and MILU0 where the bands or links alone hold the
// matrix (vuv7_milu0.cpp).
#include <cmath>

#include "vuv7.hpp"

namespace vuv7::pc {

// The diagonal of a fixed equation in the incomplete factorisations: large
// enough to decouple the equation, a single-precision constant as the pivot
// shifts are.
inline constexpr double kBigDiag = static_cast<double>(1.0E20f);
inline constexpr double kTinyPivot = 1.0E-6;

inline bool fixed_eq(const int* ieqcell, int i, int ncells) { return ieqcell[i] < -ncells; }

// A pivot is refused when it is zero or changes the sign of the row's own
// value (also when that value is not a number).
inline bool rejected(double u, double v) {
    return v == 0.0 || (u > 0.0 && v < 0.0) || (u < 0.0 && v > 0.0) || std::isnan(u);
}

// Modified pivot of a row: its diagonal d, shifted by delta, less relax times
// the dropped fill s. A pivot that vanishes or changes sign fails the
// factorisation (false), except on the last try (entry 2), which takes a tiny
// pivot of d's sign instead.
inline bool modified_pivot(double d, double s, double delta, double relax, int entry, double& v) {
    v = (1.0 + delta) * d - relax * s;
    if (!rejected(d, v)) return true;
    if (entry != 2) return false;
    v = d >= 0.0 ? kTinyPivot : -kTinyPivot;
    return true;
}

// The pivots of MILU0 from the bands or links (status as SPKS_MILU0's).
void held_milu0(PKSMODULE::PKSMODULE_DATA& D, double delta, int& status, int NCELLS);
// z = M^-1 r with that factor.
void held_milu0_apply(const PKSMODULE::PKSMODULE_DATA& D, const double* r, double* z);

}  // namespace vuv7::pc
