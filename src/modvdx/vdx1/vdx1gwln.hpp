#pragma once
// Storage of the boxes and of the whole column of a SVAT for a groundwater
// level at a row of the groundwater-level table, and the inverse: the level
// for a column storage. Storages in m (0 = saturated, negative = deficit,
// positive = ponded in box 1 for a level above the surface).
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vesk_array.hpp"

namespace vdx {

// Table position (IP, FIP) of pressure head P (m), FIP within 0..1.
void VDX1PFTB(float P, int& IP, float& FIP);
// Pressure head (m) of table position (IP, FIP). Inline: every box step
// and every inversion of a box storage ends in it.
// The tables U are those the caller holds already.
inline float VDX1PHPOS(const UNSATB_T& u, int IP, float FIP) {
    if (IP >= 0) return -0.01f * std::pow(10.0f, (static_cast<float>(IP) + FIP) * u.DPSTEP);
    const auto& t = vdx1var().PHTB;
    return t(IP) + FIP * (t(IP + 1) - t(IP));
}
inline float VDX1PHPOS(int IP, float FIP) { return VDX1PHPOS(unsatb(), IP, FIP); }
// The index IP of VDX1PFTB(P, IP, FIP), for callers that need no fraction.
int pftb_index(float P);

// Storage of box B of local SVAT K for a groundwater level at row IG. May
// set PHRZ(B, K) when it was never set.
float SVGWLNFU(int B, int IG, int K);
// Each box's storage SSD(b, K) for a level a fraction FR of the way from
// row IG to row IG + 1: SVGWLNFU at both rows, box by box, as
// s0 + (s1 - s0) * FR, with the column's values taken once per row.
void svgwln_level_storages(int K, int IG, float FR);

// Makes sure that SGWLN(IG, K) holds the column storage for row IG.
void VDX1SGWLNKIG(int K, int IG);

// A column storage of at most 1e-6 in absolute value reads as not yet
// computed and is summed again at every access. Between these two calls
// the box states (and whatever else the sum reads) stand still, so such a
// sum is done once per row and column and then held: from the refresh of
// the rows after the box step to the balance at the step's end. A sum that
// wrote a log line or set a box's first head is not held.
void sgwln_hold_begin(int NXK);
void sgwln_hold_end();
// The box states moved: rows 1..IGMAX of the columns 1..NUK are cleared
// (read as not computed), the hold begins as with sgwln_hold_begin(NXK), and
// each active column's deepest row is summed, column by column.
void sgwln_refresh(int NUK, int NXK);
// The row sums under the hold also keep each box's storage of the last row
// of either parity summed without a line; svgwln_level_storages takes them
// for its two rows until this call (after the step's box storages, before
// anything moves the boxes) or the next hold.
void sgwln_boxes_drop();

// Groundwater level HGW(c) for the column storage S(c) of every local SVAT
// c = 1..N whose KIND(c) is 1 or 2; IGV holds the row to start the search
// from, and with LSTORE the row and fraction found are stored in IGV and
// FIGV. A storage below the deepest row is clipped to it. IERR 0, or -1
// after "The groundwater level has jumped to the sky".
void VDX1GWINT(vesk::Array<float, 1>& S, vesk::Array<float, 1>& HGW, vesk::Array<int, 1>& IGV,
               vesk::Array<float, 1>& FIGV, int N, const vesk::Array<int, 1>& KIND, bool LSTORE, int& IERR);

// The search of VDX1GWINT over the columns C0..C1 only. With GUARD it writes
// nothing and stops nothing: it stops before the first column whose search
// would need a row sum or fail, leaves that column as it was and returns it
// (C1 + 1 when every column is done); the caller then runs the rest
// unguarded, which writes and stops as VDX1GWINT does.
int gwint_range(vesk::Array<float, 1>& S, vesk::Array<float, 1>& HGW, vesk::Array<int, 1>& IGV,
                vesk::Array<float, 1>& FIGV, int C0, int C1, const vesk::Array<int, 1>& KIND, bool LSTORE, bool GUARD,
                int& IERR);

// SGWLN(IG, K) = S, and its copy in SGWLNENDS for an end row and in
// SGWLNTOP for rows 0 and 1: every write of the column storages goes
// through here.
inline __attribute__((always_inline)) void sgwln_put(const UNSATB_T& u, VDX1VAR_T& v, int K, int IG, float S) {
    v.SGWLN(IG, K) = S;
    if (IG == -2) v.SGWLNENDS(1, K) = S;
    if (IG == u.IGMAX) v.SGWLNENDS(2, K) = S;
    if (IG == 0 || IG == 1) v.SGWLNTOP(IG + 1, K) = S;
}

// A column's storages laid afresh (start-up, restore): the rows above the
// surface hold the ponded depth on an active column, rows 1..IGMAX are
// filled on demand; the end rows' copy taken after the plain loops.
inline void sgwln_lay_column(const UNSATB_T& u, VDX1VAR_T& v, int K, bool active) {
    if (active)
        for (int m = u.IGMIN - 1; m <= 0; ++m) v.SGWLN(m, K) = -u.DPGWTB(m);
    for (int m = 1; m <= u.IGMAX; ++m) v.SGWLN(m, K) = 0.0f;
    v.SGWLNENDS(1, K) = v.SGWLN(-2, K);
    if (u.IGMAX >= -2) v.SGWLNENDS(2, K) = v.SGWLN(u.IGMAX, K);
    v.SGWLNTOP(1, K) = v.SGWLN(0, K);
    if (u.IGMAX >= 1) v.SGWLNTOP(2, K) = v.SGWLN(1, K);
}

// The bit of row IG in SGWLNHELD (none for a row beyond the 64 bits).
inline std::uint64_t sgwln_held_bit(int IG) { return IG >= -2 && IG <= 61 ? std::uint64_t{1} << (IG + 2) : 0; }

// Whether SGWLN(IG, K) reads as it stands, without a row sum (which may
// write log lines or stop the run): the rule of the on-demand filling.
// S is the entry as read.
inline bool sgwln_ready(const VDX1VAR_T& v, int K, int IG, float S) {
    if (!(std::fabs(S) < 1e-6f)) return true;
    return v.SGWLNHOLD && (v.SGWLNHELD[static_cast<std::size_t>(K)] & sgwln_held_bit(IG)) != 0;
}
inline bool sgwln_ready(const VDX1VAR_T& v, int K, int IG) { return sgwln_ready(v, K, IG, v.SGWLN(IG, K)); }

// The column storage a fraction FR of the way from row IG to row IG + 1,
// the rows as ROW(IG) reads them; row IG alone at the deepest row.
template <class Row>
inline __attribute__((always_inline)) float sgwln_between(const UNSATB_T& u, int IG, float FR, Row&& row) {
    const float t0 = row(IG);
    if (IG >= u.IGMAX) return t0;
    return t0 + FR * (row(IG + 1) - t0);
}

// sgwln_at(K, IG, FR) where both its entries are ready (sgwln_ready).
inline float sgwln_at_ready(const UNSATB_T& u, const VDX1VAR_T& v, int K, int IG, float FR) {
    return sgwln_between(u, IG, FR, [&](int a) { return v.SGWLN(a, K); });
}

// Column storage at row IG and fraction FR, and the slope of the column
// storage against depth at row IG (m/m), both filling the cache on demand.
// sgwln_at reads inline where both its rows hold their sums already, as
// they mostly do; sgwln_at_filling sums the rows that do not.
float sgwln_at_filling(int K, int IG, float FR);
inline float sgwln_at(int K, int IG, float FR) {
    const UNSATB_T& u = unsatb();
    const VDX1VAR_T& v = vdx1var();
    if (IG < u.IGMAX && !(std::fabs(v.SGWLN(IG, K)) < 1e-6f) && !(std::fabs(v.SGWLN(IG + 1, K)) < 1e-6f))
        return sgwln_at_ready(u, v, K, IG, FR);
    return sgwln_at_filling(K, IG, FR);
}
float sgwln_slope(int K, int IG);

// The column storage at the surface, sgwln_at(K, 0, 0.0f), its rows read
// from their copy in SGWLNTOP.
float sgwln_surface(int K);
// Whether sgwln_surface(K) reads without a row sum, and its value then.
inline bool sgwln_surface_ready(const UNSATB_T& u, const VDX1VAR_T& v, int K) {
    return sgwln_ready(v, K, 0, v.SGWLNTOP(1, K)) && (u.IGMAX <= 0 || sgwln_ready(v, K, 1, v.SGWLNTOP(2, K)));
}
inline float sgwln_surface_as_is(const UNSATB_T& u, const VDX1VAR_T& v, int K) {
    return sgwln_between(u, 0, 0.0f, [&](int a) { return v.SGWLNTOP(a + 1, K); });
}

// Depth of the bottom of box B (m, negative) of a SVAT of root-zone depth D
// and soil unit S: boxes 1 and 2 follow the root-zone depth, the deeper
// ones the soil unit. Inline: the box functions ask for it several times
// per box and column, and loops over one SVAT's boxes hold D and S.
inline __attribute__((always_inline)) float bottom_of_box(const UNSATB_T& u, float D, int S, int B) {
    if (B <= 0) return 0.0f;
    if (B == 1) return -D;
    if (B == 2) return -(D + u.DPBOX2(S));
    return u.DPBOXTB(S, B);
}
// The same for local SVAT K.
inline __attribute__((always_inline)) float bottom_of_box(const UNSATB_T& u, const VDX1VAR_T& v, int K, int B) {
    if (B <= 0) return 0.0f;
    return bottom_of_box(u, v.RZDPRVSV(K), B == 1 ? 0 : v.ISOILSV(K), B);
}

}  // namespace vdx
