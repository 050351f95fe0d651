// The solute model joins the post-processor's solute driver here; the salt
// exchange with the surface-water model of a coupled run goes through the
// two routines below.
#include "dekanto_comp.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "dekanto.hpp"
#include "dekanto_data.hpp"
#include "fio_format.hpp"
#include "pvdx_util.hpp"
#include "text_fields.hpp"
#include "tervik.hpp"
#include "timing.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"

namespace dekanto {

namespace {

// The column step of one unit, and the stop over a balance that is no
// finite number: it would pass NaN into every salt result and into the
// next step's profile, so the run stops before the step's records are
// written.
void checked_step(int TASK, int K, int SVAT) {
    // The step runs before the test because the test reads what the step leaves in dekantovar.
    DEKANTO29(TASK, K, SVAT);
    if (TASK != 2) return;
    const DEKANTOVAR_T& v = dekantovar();
    // K is held against the extent before NODEQSAT_M is read, so a unit number outside the arrays
    // never indexes them. GETSOLUTE gives a unit with a column at least 2; one its boundary table
    // left out still has the 0 from allocation and is passed over.
    if (K < 1 || K > v.NODEQSAT_M.extent(1) || v.NODEQSAT_M(K) < 2) return;  // no solute column
    bool finite = std::isfinite(v.AMCREATE_M(K)) && std::isfinite(v.FLCREATE_M(K));
    // The column takes compartments 0 to NODEQSAT_M-1: with 4, entries 0, 1, 2 and 3 are tested
    // and the groundwater entries below are not. The loop ends at the first bad value.
    for (int j = 0; j < v.NODEQSAT_M(K) && finite; ++j) finite = std::isfinite(v.COLIII_M(K, j));
    if (finite) return;
    vdx::stop_non_finite("the salt of unit " + std::to_string(SVAT) + " at time " +
                         text_fields::ltrim(postvdx::detail::fline("(F10.2)", {dekantocol().TITO})) + " d");
}

}  // namespace

// The driver's steps go through checked_step instead of DEKANTO29 itself, so a step made through
// this table cannot skip the balance test.
void DEKANTO_CONNECT() {
    postvdx::DEKANTOSIDE& s = postvdx::dekantoside();
    s.allocate = [](int NSVAT, int NUCP, int& IERR) { DEKANTO_ALLOCATE(NSVAT, NUCP, IERR); };
    s.vdx2dekanto = &VDX2DEKANTO;
    s.getsolute = &GETSOLUTE;
    s.putsolute = &PUTSOLUTE;
    s.step = &checked_step;
    s.concentration = [](int K, int IC) -> float {
        const DEKANTOVAR_T& v = dekantovar();
        // Until DEKANTO_ALLOCATE has made the profiles the answer is the missing value. After
        // that, with NUCP 30, IC 30 still reads the profile and IC 31 gives the groundwater
        // concentration.
        if (!v.COLIII_M.allocated()) return kNoData;
        // Below the solute model's compartments lies the groundwater.
        return IC <= v.NUCP ? v.COLIII_M(K, IC) : v.CONGW_M(K);
    };
}

// OFF holds running ends, so a record starts where the one before it stopped. With OFF {2, 3} and
// MAP {5, 7, 4}, record 1 takes value 5 and then value 7, which stays, and record 2 takes value 4.
// A record without positions keeps its earlier salt.
bool DEKANTO_GETSALT(std::span<const float> SALT, int N, std::span<const int> MAP, std::span<const int> OFF,
                     float NODATA) {
    DKTKRVSALT_T& x = dktkrvsalt();
    int first = 0;
    for (int r = 1; r <= N; ++r) {
        const int last = OFF[static_cast<std::size_t>(r - 1)];
        for (int pos = first; pos < last; ++pos) {
            const int p = MAP[static_cast<std::size_t>(pos)];
            // Records handled before the bad position have already been changed when false is
            // returned.
            if (p < 1) {
                postvdx::detail::pcon_all(fio::list_record({std::string("Error: coupling node index out of range")}));
                return false;
            }
            const float s = SALT[static_cast<std::size_t>(p - 1)];
            // Missing salt is stored as kNoData; GETSOLUTE later turns that, like any negative
            // value, into concentration 0. Records beyond SALTSW_K are not stored, but their
            // positions are still checked.
            if (r <= x.SALTSW_K.size()) x.SALTSW_K(r) = s == NODATA ? kNoData : s;
        }
        first = last;
    }
    return true;
}

bool DEKANTO_PUTSALT(std::span<float> VALUES, float NODATA) {
    // A process without coupled units has nothing to hand over; that is no
    // failure of the run.
    const DKTKRVSALT_T& x = dktkrvsalt();
    // The shorter of the two lengths decides; entries of VALUES beyond NSALTREC keep what the
    // caller put there.
    for (int r = 1; r <= x.NSALTREC && r <= static_cast<int>(VALUES.size()); ++r) {
        const float v = x.SALTLOAD_K(r);
        VALUES[static_cast<std::size_t>(r - 1)] = v == kNoData ? NODATA : v;
    }
    return true;
}

namespace {

// The step entries below return no status, so a failing task has to be dealt with here.
void comp_task(int task, double time) {
    int ierr = 0;
    double t = time;
    vdx::TERVIK(task, 0, t, 0.0, ierr);
    if (ierr != 0) vdx::KILL_PROCESS(ierr);
}

// Times the enclosing scope: the destructor stops the clock on every way out of it, an early
// return included. Copying is barred because each copy would call TIMING_TOC again for a single
// TIMING_TIC.
struct CompTimer {
    std::string sec;
    explicit CompTimer(std::string s) : sec(std::move(s)) { TIMING_TIC("DEKANTO", sec); }
    ~CompTimer() { TIMING_TOC("DEKANTO", sec); }
    CompTimer(const CompTimer&) = delete;
    CompTimer& operator=(const CompTimer&) = delete;
};

}  // namespace

void DEKANTO_INITCOMPONENT() { vdx::tvkctrl().LDEKANTO = true; }

void DEKANTO_PERFORMITER() {
    CompTimer t("performIter");
    comp_task(41, 0.0);
}

void DEKANTO_FINISHTIMESTEP(double TIME) {
    CompTimer t("finishTimestep");
    comp_task(42, TIME);
}

void DEKANTO_PREPAREITER(int ITER) {
    // In iteration 1 there is no earlier attempt to undo. Leaving before the timer is made also
    // keeps that call out of the timings.
    if (ITER < 2) return;
    CompTimer t("prepareIter");
    comp_task(-1, 0.0);
}

// One call fills one quantity, chosen by LABEL. Where a record has several positions, the later
// value overwrites the earlier one; nothing is summed.
bool DEKANTO_GETSEEPAGERIVERDRAIN(std::span<const float> VALUES, int N, std::span<const int> MAP,
                                  std::span<const int> OFF, float NODATA, const std::string& LABEL) {
    // Cutting to 10 characters comes before the trimming, so a blank-padded "qseep" followed by
    // other text past position 10 still becomes "QSEEP".
    std::string label = LABEL.substr(0, std::min<std::size_t>(LABEL.size(), 10));
    for (char& ch : label) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    while (!label.empty() && label.back() == ' ') label.pop_back();
    bool ok = true;
    // Without records the call succeeds before LABEL is looked at, so even an unknown label gives
    // true here.
    if (N < 1) return ok;
    vdx::GRVTVKREC_T& g = vdx::tvkvar().GRV;
    int first = 0;
    for (int j = 1; j <= N; ++j) {
        const int last = OFF[static_cast<std::size_t>(j - 1)];
        for (int pos = first; pos < last; ++pos) {
            const int p = MAP[static_cast<std::size_t>(pos)];
            if (p < 1) {
                postvdx::detail::pcon_all(fio::list_record({std::string("Error: coupling node index out of range")}));
                return false;
            }
            const float v = VALUES[static_cast<std::size_t>(p - 1)];
            const bool nd = v == NODATA;
            if (label == "QSEEP") {
                g.QSEEP(j) = nd ? 0.0f : v;
            } else if (label == "QRIVP" || label == "QRIVS" || label == "QRIVT" || label == "QDRNB" ||
                       label == "QDRNO") {
                static const char* const kq[5] = {"QRIVP", "QRIVS", "QRIVT", "QDRNB", "QDRNO"};
                // The place in kq is the column of QRIV: "QDRNB" stops at c = 4. The search must
                // end, since the branch lets in only the five names of the list.
                int c = 1;
                while (label != kq[c - 1]) ++c;
                g.QRIV(j, c) = nd ? 0.0f : v;
            } else if (label == "SRIVP" || label == "SRIVS" || label == "SRIVT") {
                const int c = label == "SRIVP" ? 1 : label == "SRIVS" ? 2 : 3;
                // A missing stage has to stay marked, since 0 would be a real level; a missing
                // flux can be 0 because it then adds no water.
                g.SRIV(j, c) = nd ? kNoData : v;
            } else {
                // An unknown label stores nothing, and the remaining positions are still checked
                // before false is returned.
                ok = false;
            }
        }
        first = last;
    }
    return ok;
}

}  // namespace dekanto
