// What the box function of the groundwater storages and its row sums
// share: the column's values at a row, the reach of a box, and the box
// function's own steps, inline where a row sum runs them for every box.
#pragma once

#include <string>

#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1var.hpp"
#include "vesk_array.hpp"

namespace vdx::gwln_detail {

// Lines written to either log: a sum that wrote one is never held (see
// sgwln_hold_begin), so that every access writes its lines as before.
extern long gwln_lines;

// The profile, row and position of a lookup must lie in the tables; a state
// that points outside them is a fault to stop on, not to read past.
// The stop names the first index of the four that is out of range.
[[noreturn]] __attribute__((noinline, cold)) void lookup_stop(int B, int IG, int IP, int TS, int K);

// Called several times per box and column: the test alone stays inline.
inline __attribute__((always_inline)) void check_lookup(const UNSATB_T& u, int B, int IG, int IP, int TS, int K) {
    if (B > u.NBOX || TS < 1 || TS > u.NCNPTB || IG < -2 || IG > u.IGMAX || IP < u.IPMIN || IP >= u.IPMAX)
        lookup_stop(B, IG, IP, TS, K);
}
// The same check once the box, profile and row passed it (gwln_column):
// only the position is left to fail, and the stop names it as before.
inline void check_position(const UNSATB_T& u, int B, int IG, int IP, int TS, int K) {
    if (IP < u.IPMIN || IP >= u.IPMAX) lookup_stop(B, IG, IP, TS, K);
}

[[noreturn]] __attribute__((noinline, cold)) void soil_unit_stop(int s, int K);

// A box whose pressure head was never set starts at equilibrium with the
// groundwater.
__attribute__((noinline, cold)) void svgwln_first_head(VDX1VAR_T& v, int B, int IG, int K, float d);

// Where the heads and positions of column K's boxes lie (box B at index
// B - 1): found once per row sum instead of at every box.
struct ColumnBoxes {
    const float* phrz = nullptr;
    const int* iprz = nullptr;
    const float* fiprz = nullptr;
};
inline ColumnBoxes column_boxes(const VDX1VAR_T& v, int K) { return {&v.PHRZ(1, K), &v.IPRZ(1, K), &v.FIPRZ(1, K)}; }

// What the box function reads of column K at row IG besides the box's own
// state (its head, position and flux): the same for every box of a row
// sum, so taken once per row, and its column's part once for the rows of
// the column summed in one call.
struct GwlnColumn {
    int K = 0, IG = 0, s = 0, ts = 0;
    bool keep = false;  // the groundwater rose to the row or the root zone is dry: every box keeps its position
    bool quiet = false;  // neither equilibrium head is out of range (nothing to report for them)
    float d = 0.0f, dg = 0.0f, dgold = 0.0f, peq = 0.0f, pqt = 0.0f, sclth = 0.0f;
    ColumnBoxes boxes;
    // The storage table at row IG and profile ts: element (B, ip) lies at
    // stor[(B - 1) + (ip - ipmin) * pstep].
    const float* stor = nullptr;
    vesk::index_t pstep = 0;
    int ipmin = 0;
};

// Soil unit s of column K must be one the tables hold: a fault to stop on.
inline void check_soil(const UNSATB_T& u, int s, int K) {
    if (s < 1 || s > u.NSPU) soil_unit_stop(s, K);
}

// The values of column K that no row changes.
inline __attribute__((always_inline)) GwlnColumn gwln_column_part(const UNSATB_T& u, const VDX1VAR_T& v,
                                                                   const ColumnBoxes& boxes, int K, int s, int ts,
                                                                   float d) {
    // Built whole: filled member by member after a default start, the
    // value was first zeroed in memory at every row sum.
    const float dgold = v.DPGW_OLD(K);
    return {.K = K, .s = s, .ts = ts, .d = d, .dgold = dgold, .peq = 0.5f * d - dgold,
            .sclth = v.USCLTHSV(K), .boxes = boxes, .ipmin = u.IPMIN};
}

// The column's values moved to row IG, once the lookup of box B at that
// row passed its range check (CHECKED: known to pass, C being at another
// row of the same table already, whose position step it keeps).
inline __attribute__((always_inline)) void gwln_column_row(const UNSATB_T& u, const VDX1VAR_T& v, GwlnColumn& c,
                                                          int B, int IG, bool checked = false) {
    if (!checked) check_lookup(u, B, IG, u.IPMIN, c.ts, c.K);
    c.stor = &u.STORBTB(1, IG, u.IPMIN, c.ts);
    if (!checked) c.pstep = &u.STORBTB(1, IG, u.IPMIN + 1, c.ts) - c.stor;
    c.IG = IG;
    c.dg = u.DPGWTB(IG);
    c.pqt = 0.5f * c.d - c.dg;
    c.keep = v.IGW_OLD(c.K) >= IG || v.LRZDRY(c.K) != 0;
    c.quiet = !(c.peq < -9998.0f) && !(c.pqt < -9998.0f);
}

// The column's values at row IG, once the lookup of box B at that row
// passed its range check.
inline __attribute__((always_inline)) GwlnColumn gwln_column(const UNSATB_T& u, const VDX1VAR_T& v,
                                                              const ColumnBoxes& boxes, int B, int IG, int K, int s,
                                                              int ts, float d) {
    GwlnColumn c = gwln_column_part(u, v, boxes, K, s, ts, d);
    gwln_column_row(u, v, c, B, IG);
    return c;
}

// Depths below the surface of the top and the bottom of a box (the
// negated bottoms of the box above and of the box itself): a row sum takes
// each box's bottom once and hands it on as the top of the next.
// Column K's root-zone depth d and soil unit s give them.
struct BoxReach {
    float top = 0.0f, bot = 0.0f;
};
inline __attribute__((always_inline)) BoxReach box_reach(const UNSATB_T& u, float d, int s, int B) {
    return {-bottom_of_box(u, d, s, B - 1), -bottom_of_box(u, d, s, B)};
}
inline __attribute__((always_inline)) BoxReach next_box(const UNSATB_T& u, float d, int s, int B,
                                                        const BoxReach& above) {
    return {above.bot, -bottom_of_box(u, d, s, B)};
}

// A box whose pressure head was never set takes its first one before
// anything reads it.
inline void svgwln_head(VDX1VAR_T& v, const ColumnBoxes& boxes, int B, int IG, int K, float d) {
    if (boxes.phrz[B - 1] < -9998.0f) svgwln_first_head(v, B, IG, K, d);
}

// The rows at which box B holds no deficit (the groundwater at or above
// its top) or the root zone lies wholly above a row at or above the
// surface. True with OUT set when that settles the box. Every box below
// the first compares the row with its top (for box 2 the root-zone depth,
// for box 3 that plus the second box's depth).
inline __attribute__((always_inline)) bool svgwln_settled(const GwlnColumn& c, int B, const BoxReach& r,
                                                          float& OUT) {
    const float dg = c.dg;
    OUT = 0.0f;
    if (B == 1) {
        if (c.IG >= 1) return false;
        OUT = -dg;
        return true;
    }
    return dg <= r.top;
}

// Whether the box's position follows the new row: never where it keeps it
// (c.keep); else when the level of the step's start lies above the box's
// reach, or the box lies around it and is wetter than equilibrium with the
// new row.
inline __attribute__((always_inline)) bool svgwln_adjusts(const GwlnColumn& c, int B, const BoxReach& r,
                                                          float prz) {
    if (c.keep) return false;
    const float d = c.d, dgold = c.dgold;
    const float dub = B == 1 ? 0.9f * d : d + 0.3f;
    return dub >= dgold || (prz > c.pqt + 1e-4f && r.top < dgold && dgold <= r.bot);
}

// The box function past svgwln_settled: the box's pressure position at the
// new row and its storage there. The row's values come by value: taken by
// reference they were written to memory at every row sum, for the few
// boxes that come here.
float svgwln_moved(const UNSATB_T& u, VDX1VAR_T& v, GwlnColumn c, int B, BoxReach r);

// The box function past svgwln_settled. Most boxes keep their position at
// the new row (the groundwater rose to it, the root zone is dry, or the
// box does not follow the row) with a fraction in range and nothing to
// report: their storage is the table's at that position, taken here
// without the whole search; svgwln_moved does the rest and gives the same
// value for these.
inline __attribute__((always_inline)) bool svgwln_keeps(const UNSATB_T& u, const GwlnColumn& c, int B,
                                                        const BoxReach& r) {
    const int ip = c.boxes.iprz[B - 1];
    const float f = c.boxes.fiprz[B - 1];
    return c.quiet && f >= 0.0f && f <= 1.0f && ip < u.IPMAX && !svgwln_adjusts(c, B, r, c.boxes.phrz[B - 1]);
}
// The storage of a box that svgwln_keeps at its position, once the
// position passed its range check.
inline __attribute__((always_inline)) float svgwln_kept(const GwlnColumn& c, int B) {
    const int ip = c.boxes.iprz[B - 1];
    const float f = c.boxes.fiprz[B - 1];
    const float* x = c.stor + (B - 1) + (ip - c.ipmin) * c.pstep;
    const float s0 = x[0], s1 = x[c.pstep];
    return (s0 + f * (s1 - s0)) * c.sclth;
}
inline __attribute__((always_inline)) float svgwln_box(const UNSATB_T& u, VDX1VAR_T& v, const GwlnColumn& c,
                                                       int B, const BoxReach& r) {
    if (!svgwln_keeps(u, c, B, r)) return svgwln_moved(u, v, c, B, r);
    check_position(u, B, c.IG, c.boxes.iprz[B - 1], c.ts, c.K);
    return svgwln_kept(c, B);
}

}  // namespace vdx::gwln_detail
