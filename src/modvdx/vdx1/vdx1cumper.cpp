#include "vdx1cumper.hpp"

#include "tvk_data.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

// A sum that is zero already is left alone: a drainage system or layer
// without flux keeps its pages untouched.
template <class A>
void zero(A& a) {
    if (a.allocated() && !vesk::all_zero_bits(a)) a.fill(0);
}

// Every period sum and its saved copy, the driver's sums included.
template <class F>
void each_pair(F&& f) {
    VDX1VAR_T& v = vdx1var();
    VDX1CUMSAV_T& s = v.CUMSAV;
    TVKVAR_T& t = tvkvar();
#define VDX1_CUM_PAIR(n, ...) f(v.n, s.n);
    VDX1_G2_DBL(VDX1_CUM_PAIR)
    VDX1_G2_REAL(VDX1_CUM_PAIR)
    VDX1_G2_BOXDBL(VDX1_CUM_PAIR)
    VDX1_STEP_DBL(VDX1_CUM_PAIR)
    VDX1_UZ_PER(VDX1_CUM_PAIR)
    f(t.CUMLAY1, t.CUMLAY1SAV);
    f(t.CUMLAY2, t.CUMLAY2SAV);
    f(t.DRNCUMOUT, t.DRNCUMOUTSAV);
    f(t.DRNCUMIN, t.DRNCUMINSAV);
}

}  // namespace

void VDX1INICUMPER() {
    // The copies take no part; zeroing them would be harmless but they only
    // change at a save.
    each_pair([](auto& a, auto&) { zero(a); });
    vdx1var().PERSUMSPLUS = true;
}

void VDX1INICUMPER_PVDX() {
    VDX1VAR_T& v = vdx1var();
#define VDX1_CUM_ZERO(n, ...) zero(v.n);
    VDX1_G5_DBL(VDX1_CUM_ZERO)
    zero(tvkvar().DRNPVDXOUT);
    zero(tvkvar().DRNPVDXIN);
}

// A copy takes the source's shape, and an unallocated source leaves its
// copy unallocated, so a restore also gives back the shape.
void VDX1CUMPER_SAVE() {
    each_pair([](auto& a, auto& sav) { sav = a; });
    VDX1VAR_T& v = vdx1var();
#define VDX1_CUM_SAVE(n) v.CUMSAV.n = v.n;
    VDX1_CUM_INT(VDX1_CUM_SAVE)
    v.CUMSAV.PERSUMSPLUS = v.PERSUMSPLUS;
    if (VDX1CUMPER_POSTVDX != nullptr) VDX1CUMPER_POSTVDX(false);
}

void VDX1CUMPER_RESTORE() {
    each_pair([](auto& a, auto& sav) { a = sav; });
    VDX1VAR_T& v = vdx1var();
#define VDX1_CUM_RESTORE(n) v.n = v.CUMSAV.n;
    VDX1_CUM_INT(VDX1_CUM_RESTORE)
    v.PERSUMSPLUS = v.CUMSAV.PERSUMSPLUS;
    if (VDX1CUMPER_POSTVDX != nullptr) VDX1CUMPER_POSTVDX(true);
}

}  // namespace vdx
