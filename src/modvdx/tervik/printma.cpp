#include "printma.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"

namespace vdx {

POSTVDXIN_T& postvdxin() {
    static POSTVDXIN_T s;
    return s;
}

POSTVDXSIDE& postvdxside() {
    static POSTVDXSIDE s;
    return s;
}

void POSTVDX(int TASK, int POSTVDX_OPT, float TIME, float TINYEAR, int YEAR, int MONTH, int DAY, int HOUR,
             int MINUTE, int SECOND, bool LDEKANTO, float UNSACODE, int& IERR) {
    IERR = 0;
    const POSTVDXSIDE& side = postvdxside();
    if (side.postvdx)
        side.postvdx(TASK, POSTVDX_OPT, TIME, TINYEAR, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, LDEKANTO, UNSACODE,
                     IERR);
}

void VDX2POSTVDXDIVDRA() {
    const POSTVDXSIDE& side = postvdxside();
    if (side.divdra) side.divdra();
}

namespace {

// The status a failed allocation reports; the callers only test it for 0.
constexpr int kPrnmaAllocFailed = 1;

template <class A>
bool prnma_in(const A& a, int i) {
    return a.allocated() && i >= a.lbound(1) && i <= a.ubound(1);
}

// A selection that points outside the process's SVATs would read or write
// past the arrays: stop the run with a message instead.
void prnma_bad_index(const std::string& what, int& IERR) {
    error_return(tvkctrl().LUNINFO, " PRNMA: " + what, IERR);
}

// Local SVAT K of selection entry I, or 0 after reporting a bad entry.
int prnma_svat(int I, int& IERR) {
    const TVKVAR_T& t = tvkvar();
    if (!prnma_in(t.SELSVATOUT, I)) {
        prnma_bad_index("SVAT selection has no entry " + std::to_string(I) + " (" + std::to_string(t.NSVATPER) +
                            " selected)",
                        IERR);
        return 0;
    }
    const int k = std::abs(t.SELSVATOUT(I));
    const VDX1VAR_T& x = vdx1var();
    if (!prnma_in(x.AREASV, k) || !prnma_in(x.ISOILSV, k) || !prnma_in(x.USCLTHSV, k) ||
        !prnma_in(x.USCLKSV, k)) {
        prnma_bad_index("SVAT selection entry " + std::to_string(I) + " points to local SVAT " + std::to_string(k) +
                            ", which this process does not hold",
                        IERR);
        return 0;
    }
    return k;
}

// Frees A and gives it N elements; false after a failed allocation.
template <class A>
bool prnma_realloc(A& a, int n) {
    a.deallocate();
    try {
        a.allocate(std::max(n, 0));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void prnma_setup(int& IERR) {
    TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& t = tvkvar();
    const VDX1VAR_T& x = vdx1var();
    POSTVDXIN_T& p = postvdxin();
    p.NPVDXSVAT = t.NSVATPER;
    // In this order, so that after a failure the arrays that follow the
    // failing one stay unallocated.
    if (!prnma_realloc(p.PVDXKSVAT, p.NPVDXSVAT) || !prnma_realloc(p.PVDXAREA, p.NPVDXSVAT) ||
        !prnma_realloc(p.PVDXSOIL, p.NPVDXSVAT) || !prnma_realloc(p.PVDXSCLTHETA, p.NPVDXSVAT) ||
        !prnma_realloc(p.PVDXSCLCOND, p.NPVDXSVAT)) {
        IERR = kPrnmaAllocFailed;
        return;
    }
    for (int i = 1; i <= t.NSVATPER; ++i) {
        const int k = prnma_svat(i, IERR);
        if (k == 0) return;
        // The local index through the SVAT number, as the maps hold it.
        const int n = prnma_in(t.EK, k) ? t.EK(k) : 0;
        if (!prnma_in(t.KMAP, n) || std::abs(t.KMAP(n)) != k) {
            prnma_bad_index("local SVAT " + std::to_string(k) + " (number " + std::to_string(n) +
                                ") is not mapped back to itself",
                            IERR);
            return;
        }
        p.PVDXKSVAT(i) = std::abs(t.KMAP(n));
        p.PVDXAREA(i) = x.AREASV(k);
        p.PVDXSOIL(i) = x.ISOILSV(k);
        p.PVDXSCLTHETA(i) = x.USCLTHSV(k);
        p.PVDXSCLCOND(i) = x.USCLKSV(k);
    }
    if (c.POSTVDX_OPT <= 0) return;
    c.TDBGR = static_cast<float>(c.TDBG);
    c.DTGWR = static_cast<float>(c.DTGW);
    const float code = unsatb().PINCODE;
    // At this point the date fields still hold the start date.
    POSTVDX(1, c.POSTVDX_OPT, c.TDBGR, c.TDBGR, c.IYBG, c.IMONTH, c.IDAYMON, 0, 0, 0, c.LDEKANTO, code, IERR);
    if (IERR != 0) return;
    POSTVDX(2, c.POSTVDX_OPT, c.TDBGR, c.TDBGR, c.IYBG, c.IMONTH, c.IDAYMON, 0, 0, 0, c.LDEKANTO, code, IERR);
}

void prnma_interval(int& IERR) {
    TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& t = tvkvar();
    const VDX1VAR_T& x = vdx1var();
    POSTVDXIN_T& p = postvdxin();
    c.TIACR = static_cast<float>(c.TIAC);
    p.DTPVDX = c.TIACR - c.TLASTPVDX;
    // Only the scaling factors can change during a run (parameter
    // estimation); area and soil unit keep their set-up values.
    for (int i = 1; i <= t.NSVATPER; ++i) {
        const int k = prnma_svat(i, IERR);
        if (k == 0) return;
        if (!prnma_in(p.PVDXSCLTHETA, i) || !prnma_in(p.PVDXSCLCOND, i)) {
            prnma_bad_index("post-processor input table has no entry " + std::to_string(i) + " (" +
                                std::to_string(p.NPVDXSVAT) + " set up)",
                            IERR);
            return;
        }
        p.PVDXSCLTHETA(i) = x.USCLTHSV(k);
        p.PVDXSCLCOND(i) = x.USCLKSV(k);
    }
    if (c.POSTVDX_OPT <= 0) return;
    POSTVDX(2, c.POSTVDX_OPT, c.TIACR, c.TDAYF, c.IYEAROUT, c.IMONTH, c.IDAYMON, c.IHOUR, c.IMIN, c.ISEC,
            c.LDEKANTO, unsatb().PINCODE, IERR);
}

}  // namespace

void PRNMA(int ITASK, int& IERR) {
    IERR = 0;
    if (ITASK == 0) prnma_setup(IERR);
    else if (ITASK == 1) prnma_interval(IERR);
}

}  // namespace vdx
