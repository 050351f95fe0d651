#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "tvk_data.hpp"
#include "vdx1alloc.hpp"
#include "vdx1gwln.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"

namespace vdx {

void VDX1AL(int ISAVRES, int& IERR) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    const vesk::index_t nxk = std::max(tvkvar().NXK, 0), nbox = std::max(unsatb().NBOX, 0);
    Allocator al{IERR};

#define VDX1_AL_K(n, ...) al(v.n, nxk);
#define VDX1_AL_BK(n, ...) al(v.n, nbox, nxk);
    VDX1_G1_REAL(VDX1_AL_K)
    VDX1_G1_INT(VDX1_AL_K)
    VDX1_G1_BOX(VDX1_AL_BK)
    VDX1_G2_DBL(VDX1_AL_K)
    VDX1_G2_REAL(VDX1_AL_K)
    VDX1_G2_BOXDBL(VDX1_AL_BK)
    VDX1_G7_REAL(VDX1_AL_K)
    VDX1_G7_INT(VDX1_AL_K)
    VDX1_STEP_REAL(VDX1_AL_K)
    VDX1_STEP_DBL(VDX1_AL_K)
    VDX1_STEP_BOX(VDX1_AL_BK)
    VDX1_G6_REAL(VDX1_AL_K)
    VDX1_G6_INT(VDX1_AL_K)
#define VDX1_AL_DRN(n) al(v.n, nxk, vesk::index_t{4});
    for (auto* a : {&v.ISVACT, &v.IGWSTAT, &v.GWNODE, &v.LAYSV, &v.LPRZUNI, &v.GWCPL}) al(*a, nxk);
    al(v.VSPSWSUPST, nxk);
    // The post-processor's sums since its last hand-over are read only by
    // the post-processor and by the run-on handed to the surface water:
    // without either they are not kept at all.
    if (tvkctrl().POSTVDX_OPT != 0 || tvkvar().NLSWK > 0) {
        VDX1_G5_DBL(VDX1_AL_K)
    } else {
#define VDX1_DEAL(n) v.n.deallocate();
        VDX1_G5_DBL(VDX1_DEAL)
    }
    VDX1_DB_REAL(VDX1_AL_K)
    VDX1_DB_INT(VDX1_AL_K)
#define VDX1_AL_KSEL(n) al(v.n, nbox);
    VDX1_G6_DRN(VDX1_AL_DRN)
    VDX1_G6_KSEL(VDX1_AL_KSEL)
    VDX1_UZ_REAL(VDX1_AL_K)
    VDX1_UZ_INT(VDX1_AL_K)
    VDX1_UZ_PER(VDX1_AL_K)
    VDX1_UZ_BOX(VDX1_AL_BK)
    VDX1_UZ_IBOX(VDX1_AL_BK)
    VDX1_ROFF_REAL(VDX1_AL_K)
    VDX1_RSK_DBL(VDX1_AL_K)
    VDX1_OUTRATIO_REAL(VDX1_AL_K)
    // Only the groundwater rows of the soil tables in use: the rows above
    // them are never filled nor read.
    al(v.SGWLN, vesk::Extent{-2, std::clamp(unsatb().IGMAX, 0, MXGWROW)}, nxk);
    v.BDOLDTAKEN = false;
    v.RSKVOLSET = false;
    v.PERSUMSPLUS = false;
    v.STEPMARKS = 0;  // every step amount is made +0
    al(v.SGWLNROWS, vesk::Extent{0, nxk});
    al(v.SGWLNENDS, vesk::index_t{2}, vesk::Extent{0, nxk});
    al(v.SGWLNTOP, vesk::index_t{2}, vesk::Extent{0, nxk});
    al(v.PHTB, vesk::Extent{-10, 42});
    if (IERR != 0) return;
    v.SOILCODESV.assign(static_cast<std::size_t>(nxk), Name20{});

    // copies of the state for the in-memory save
    if (ISAVRES >= 1) {
        VDX1STATE_T& c = v.SAV;
        // Copies of the extended state only with option 2; otherwise they
        // are left as an earlier call left them.
        auto wanted = [&](std::string_view name) {
            if (ISAVRES == 2) return true;
#define VDX1_AL_EXT(n) if (name == #n) return false;
            VDX1_G1_EXTENDED(VDX1_AL_EXT)
            return true;
        };
#define VDX1_AL_CK(n, ...) if (wanted(#n)) al(c.n, nxk);
#define VDX1_AL_CBK(n, ...) if (wanted(#n)) al(c.n, nbox, nxk);
        VDX1_G1_REAL(VDX1_AL_CK)
        VDX1_G1_INT(VDX1_AL_CK)
        VDX1_G1_BOX(VDX1_AL_CBK)
        if (IERR != 0) return;
    }

    // Starting values; the rest is filled by its readers. The arrays were
    // made just above and read as zero already: a zero start leaves the
    // pages of an array that this run never uses untouched.
    auto start = [](auto& a, auto x) {
        if (x != 0 || std::signbit(x)) a.fill(x);
    };
#define VDX1_START(n, ...) __VA_OPT__(start(v.n, __VA_ARGS__);)
    VDX1_G1_REAL(VDX1_START)
    VDX1_G1_INT(VDX1_START)
    VDX1_G2_DBL(VDX1_START)
    VDX1_G2_REAL(VDX1_START)
    VDX1_G2_BOXDBL(VDX1_START)
    VDX1_G7_REAL(VDX1_START)
    VDX1_STEP_REAL(VDX1_START)
    VDX1_G6_REAL(VDX1_START)
    VDX1_G6_INT(VDX1_START)
    VDX1_UZ_REAL(VDX1_START)
    VDX1_UZ_INT(VDX1_START)
    VDX1_UZ_PER(VDX1_START)
    VDX1_UZ_BOX(VDX1_START)
    VDX1_UZ_IBOX(VDX1_START)
    VDX1_ROFF_REAL(VDX1_START)
    VDX1_RSK_DBL(VDX1_START)
    VDX1_OUTRATIO_REAL(VDX1_START)
    sgwln_hold_end();
    sgwln_boxes_drop();
    // Every SVAT takes part until the coupling says otherwise.
    v.ISVACT.fill(1);
    v.IGWSTAT.fill(2);
    v.LAYSV.fill(-9999);
}

}  // namespace vdx
