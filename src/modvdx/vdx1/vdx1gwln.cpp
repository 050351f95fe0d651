// The box function of the groundwater storages: a box's storage at a row
// of the table, from its pressure position there, and the table positions
// of pressure heads; and the row sums of those storages, each row of a
// column's table the sum of its boxes' storages, filled when first read,
// with the hold that keeps a step's sums from one access to the next. The
// two stay in one file: the row sums call the box function for every box
// that moved, with a column's values by value, which the compiler passes
// cheaply only within one translation unit.
#include "vdx1gwln.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln_box.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace gwln_detail {

long gwln_lines = 0;

}  // namespace gwln_detail

using namespace gwln_detail;

namespace {

int lu_svgwln = 0;

int svgwln_log() { return diag_log_unit(lu_svgwln, "info_svgwln.out", "Log of errors in svgwlnfu"); }

// Unflushed diagnostics would be lost at a stop, so each line of the box
// function goes out at once.
void log1(const char* label, int B, int IG, int K, const char* tag, float v) {
    ++gwln_lines;
    fmt_unit(svgwln_log(), "(A16,I2,A4,I2,A3,I10,A5,E15.7)", {label, B, ",ig=", IG, ",k=", tvkvar().EK(K), tag, v}, true);
}
void log3(const char* label, int B, int IG, int K, const char* tag, float a, float b, float c) {
    ++gwln_lines;
    fmt_unit(svgwln_log(), "(A16,I2,A4,I2,A3,I10,A5,3E15.7)",
             {label, B, ",ig=", IG, ",k=", tvkvar().EK(K), tag, a, b, c}, true);
}

bool outside(float f, float lo, float hi) { return f < lo || f > hi; }

[[noreturn]] void gwln_index_stop(const std::string& what, int K) {
    con_line(ld("Storage table index out of range: " + what + ", k=" + std::to_string(tvkvar().EK(K))));
    KILL_PROCESS(-1);
}

// A head whose table position no int holds (a level record kilometres above
// the surface, an infinite or undefined head) lies past every position of
// the table: it gets the position after the last, which every lookup's
// range check refuses, instead of an undefined conversion.
bool position_beyond_int(float X, const UNSATB_T& u, int& IP, float& F) {
    if (std::fabs(X) < 2.0e9f) return false;
    IP = u.IPMAX;
    F = 0.0f;
    return true;
}

// Unclamped table position of P and the position value it came from.
// Inline: called for a head of every column on most steps, a call costs a
// fifth as much as the work.
inline __attribute__((always_inline)) void pftb_raw(const UNSATB_T& u, float P, int& IP, float& F, float& X) {
    if (P <= -0.01f) {
        X = std::log10(-100.0f * P) / u.DPSTEP;
        if (position_beyond_int(X, u, IP, F)) return;
        IP = std::min(static_cast<int>(X), u.IPMAX - 1);
        F = X - static_cast<float>(IP);
    } else if (P < 0.0f) {
        X = 0.0f;
        IP = 0;
        F = 0.0f;
    } else {
        X = -P / u.DPSTEP;
        if (position_beyond_int(X, u, IP, F)) return;
        IP = std::max(u.IPMIN, static_cast<int>(X) - 1);
        F = X - static_cast<float>(IP);
    }
}

}  // namespace

namespace gwln_detail {

void lookup_stop(int B, int IG, int IP, int TS, int K) {
    const UNSATB_T& u = unsatb();
    if (B > u.NBOX) gwln_index_stop("box " + std::to_string(B), K);
    if (TS < 1 || TS > u.NCNPTB) gwln_index_stop("profile " + std::to_string(TS), K);
    if (IG < -2 || IG > u.IGMAX) gwln_index_stop("groundwater row " + std::to_string(IG), K);
    gwln_index_stop("pressure position " + std::to_string(IP), K);
}

void soil_unit_stop(int s, int K) {
    gwln_index_stop("soil unit " + std::to_string(s), K);
}

void svgwln_first_head(VDX1VAR_T& v, int B, int IG, int K, float d) {
    float& prz = v.PHRZ(B, K);
    prz = 0.5f * d - v.DPGWSV(K);
    log3("Value  prz, b=", B, IG, K, ",prz=", prz, v.DPGWSV(K), d);
}

float svgwln_moved(const UNSATB_T& u, VDX1VAR_T& v, GwlnColumn c, int B, BoxReach r) {
    const int IG = c.IG, K = c.K, ts = c.ts;
    const float d = c.d;
    const float prz = c.boxes.phrz[B - 1];
    const float dg = c.dg;
    const float dgold = c.dgold;
    const float peq = c.peq, pqt = c.pqt;
    if (peq < -9998.0f) log3("Value  peq, b=", B, IG, K, ",peq=", peq, dgold, d);
    if (pqt < -9998.0f) log3("Value  pqt, b=", B, IG, K, ",pqt=", pqt, dg, d);
    const float dub = B == 1 ? 0.9f * d : d + 0.3f;

    // The box's own position, which nothing here moves.
    const int ipown = c.boxes.iprz[B - 1];
    const float fown = c.boxes.fiprz[B - 1];
    int ip = ipown;
    float f = fown;
    auto kept = [&](const char* label) {
        ip = ipown;
        f = fown;
        if (outside(f, -0.01f, 1.01f)) log1(label, B, IG, K, ",fip=", f);
    };
    if (!svgwln_adjusts(c, B, r, prz)) {
        kept("Value  fip_5, b=");
    } else if (dub < dgold && prz > peq + 1e-4f) {
        // The box keeps the flux it passes on: find the position whose steady
        // flux at the new row equals the flux at its own position.
        const int c0 = ipown;
        check_position(u, B, IG, c0, ts, K);
        const float sclk = v.USCLKSV(K);
        float z = (u.QSSTB(IG, c0, ts) + fown * (u.QSSTB(IG, c0 + 1, ts) - u.QSSTB(IG, c0, ts))) * sclk;
        if (std::min(0.0f, v.QM(B, K)) > z) z = 0.5f * z + 0.5f * v.QM(B, K);
        bool found = false;
        for (int q = c0; q < u.IPMAX; ++q) {
            const float lo = u.QSSTB(IG, q, ts) * sclk, hi = u.QSSTB(IG, q + 1, ts) * sclk;
            if (lo <= z && z <= hi) {
                float fc = hi - lo > 1e-6f ? (z - lo) / (hi - lo) : 0.0f;
                if (outside(fc, -0.01f, 1.01f)) log1("Value  fip_1, b=", B, IG, K, ",fip=", fc);
                fc = std::clamp(fc, 0.0f, 1.0f);
                const float ha = VDX1PHPOS(q, fc);
                const float hs = prz - (dg - dgold);
                if (ha >= hs) {
                    ip = q;
                    f = fc;
                } else {
                    float x = 0.0f;
                    pftb_raw(u, hs, ip, f, x);
                    if (outside(f, -0.01f, 1.01f)) log1("Value  fip_2, b=", B, IG, K, ",fip=", f);
                    f = std::clamp(f, 0.0f, 1.0f);
                }
                found = true;
                break;
            }
        }
        if (!found) kept("Value  fip_3, b=");
    } else {
        // The box's pressure head moves with the groundwater level.
        const float p = prz;
        float pnew;
        if (peq >= p && pqt < p) {
            pnew = pqt;
            if (pqt < -9998.0f) log1("Value 1pnw, b=", B, IG, K, ",pnw=", pqt);
        } else if (peq >= p) {
            pnew = p;
            if (p < -9998.0f) log1("Value 2pnw, b=", B, IG, K, ",pnw=", p);
        } else {
            pnew = p - (dg - dgold);
            if (pnew < -9998.0f) log3("Value 3pnw, b=", B, IG, K, ",pnw=", pnew, dg, dgold);
        }
        float x = 0.0f;
        pftb_raw(u, pnew, ip, f, x);
        if (outside(f, -0.01f, 1.01f)) {
            ++gwln_lines;
            fmt_unit(svgwln_log(), "(A16,I2,A4,I2,A3,I10,4(A8,E15.7),2(A6,I3))",
                     {"Value  fip_4, b=", B, ",ig=", IG, ",k=", tvkvar().EK(K), ",fip=", f, ",pnew=", pnew,
                      ",ddpptb=", u.DPSTEP, ",pFtb=", x, ",nuip=", u.IPMAX, ",nlip=", u.IPMIN},
                     true);
        }
        f = std::clamp(f, 0.0f, 1.0f);
    }
    if (ip >= u.IPMAX) {
        ip = u.IPMAX - 1;
        f = 1.0f;
    }
    // Never wetter than the box's own position.
    if (static_cast<float>(ipown) + fown > static_cast<float>(ip) + f) {
        ip = ipown;
        f = fown;
    }
    if (outside(f, -0.0001f, 1.0001f)) log1("Value  fip_6, b=", B, IG, K, ",fip=", f);
    f = std::clamp(f, 0.0f, 1.0f);
    check_position(u, B, IG, ip, ts, K);
    const float s0 = u.STORBTB(B, IG, ip, ts), s1 = u.STORBTB(B, IG, ip + 1, ts);
    return (s0 + f * (s1 - s0)) * c.sclth;
}

}  // namespace gwln_detail

void VDX1PFTB(float P, int& IP, float& FIP) {
    float x = 0.0f;
    pftb_raw(unsatb(), P, IP, FIP, x);
    FIP = std::clamp(FIP, 0.0f, 1.0f);
}

int pftb_index(float P) {
    // A suction head's index is the whole part of its position x, the
    // float log10 of -100 P over the pF step. The natural logarithm in
    // double gives x to within 1e-14; the float log10 and the division lie
    // within a few units in the last place of a float of x, below 2e-5 for
    // every position of the table. So a position more than a thousandth
    // from a whole number has the same whole part either way; those nearer
    // one, and heads outside the suction range, take the float log10.
    if (P <= -0.01f) {
        constexpr double kLog10e = 0.43429448190325182765;
        constexpr double kMargin = 1e-3;
        const UNSATB_T& u = unsatb();
        const double x = std::log(static_cast<double>(-100.0f * P)) * (kLog10e / u.DPSTEP);
        if (x > kMargin && x < 1e6) {
            const int n = static_cast<int>(x);
            const double r = x - n;
            if (r > kMargin && r < 1.0 - kMargin) return std::min(n, u.IPMAX - 1);
        }
    }
    int ip = 0;
    float f = 0.0f;
    VDX1PFTB(P, ip, f);
    return ip;
}

float SVGWLNFU(int B, int IG, int K) {
    if (B < 1) {
        con_line(ld("error dpgwub"));
        KILL_PROCESS(-1);
    }
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const int s = v.ISOILSV(K), ts = v.CNPSV(K);
    check_soil(u, s, K);
    // A box the column does not have is refused before its head is read.
    if (B > u.NBOX) lookup_stop(B, IG, u.IPMIN, ts, K);
    const float d = v.RZDPRVSV(K);
    const ColumnBoxes boxes = column_boxes(v, K);
    svgwln_head(v, boxes, B, IG, K, d);
    const GwlnColumn c = gwln_column(u, v, boxes, B, IG, K, s, ts, d);
    float out = 0.0f;
    const BoxReach r = box_reach(u, d, s, B);
    if (svgwln_settled(c, B, r, out)) return out;
    return svgwln_box(u, v, c, B, r);
}

// ---------------------------------------------------------------- row sums

namespace {

int lu_sgwln = 0;

int sgwln_log() { return diag_log_unit(lu_sgwln, "info_sgwln.out", "Log of errors in vdx1sgwln"); }

// The slot of row IG of column K among the box storages the row sums
// keep, and the tag it holds while it stands for that row.
inline std::size_t box_slot(int K, int IG) {
    return 2 * static_cast<std::size_t>(K) + static_cast<std::size_t>(IG & 1);
}
inline std::uint32_t box_tag(const VDX1VAR_T& v, int IG) {
    return v.SGWLNBOXGEN * 64u + static_cast<std::uint32_t>(IG + 2);
}

// Every slot kept so far stands for no row any more.
void next_box_generation(VDX1VAR_T& v) {
    if (++v.SGWLNBOXGEN >= (1u << 26)) {
        v.SGWLNBOXGEN = 1;
        std::fill(v.SGWLNBOXROW.begin(), v.SGWLNBOXROW.end(), 0u);
    }
}

// The box storages the last row sum of row IG kept for column K, or none.
inline const float* kept_boxes(const VDX1VAR_T& v, int K, int IG, int nbox) {
    const std::size_t slot = box_slot(K, IG);
    if (IG < -2 || IG > 61 || slot >= v.SGWLNBOXROW.size() || v.SGWLNBOXROW[slot] != box_tag(v, IG)) return nullptr;
    return &v.SGWLNBOXES[slot * static_cast<std::size_t>(nbox)];
}

}  // namespace

void svgwln_level_storages(int K, int IG, float FR) {
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    // A row summed under the hold without a line: each box's storage there
    // is what the box function gives again, the box states having stood
    // still since, so the sum's values are taken. Nor would the box
    // function write a line or set a head for that row: what it writes for
    // the other row stays as it was.
    const float* k0 = kept_boxes(v, K, IG, u.NBOX);
    const float* k1 = kept_boxes(v, K, IG + 1, u.NBOX);
    if (k0 != nullptr && k1 != nullptr) {
        for (int b = 1; b <= u.NBOX; ++b) {
            const float s0 = k0[b - 1], s1 = k1[b - 1];
            v.SSD(b, K) = s0 + (s1 - s0) * FR;
        }
        return;
    }
    const int s = v.ISOILSV(K), ts = v.CNPSV(K);
    if (u.NBOX >= 1) check_soil(u, s, K);
    const float d = v.RZDPRVSV(K);
    const ColumnBoxes boxes = u.NBOX >= 1 ? column_boxes(v, K) : ColumnBoxes{};
    GwlnColumn c0, c1;
    BoxReach r;
    // Box b's storage at row G: the row's kept value, else SVGWLNFU(b, G, K).
    auto at = [&](const float* kept, GwlnColumn& c, int b, int G) __attribute__((always_inline)) {
        if (kept != nullptr) return kept[b - 1];
        svgwln_head(v, boxes, b, G, K, d);
        if (b == 1) c = gwln_column(u, v, boxes, b, G, K, s, ts, d);
        float out = 0.0f;
        if (!svgwln_settled(c, b, r, out)) out = svgwln_box(u, v, c, b, r);
        return out;
    };
    for (int b = 1; b <= u.NBOX; ++b) {
        // The calls of SVGWLNFU(b, IG, K) and SVGWLNFU(b, IG + 1, K) in turn.
        r = b == 1 ? box_reach(u, d, s, 1) : next_box(u, d, s, b, r);
        const float s0 = at(k0, c0, b, IG);
        const float s1 = at(k1, c1, b, IG + 1);
        v.SSD(b, K) = s0 + (s1 - s0) * FR;
    }
}

namespace {

// Column K's values for its row sums, once its soil unit passed.
inline __attribute__((always_inline)) GwlnColumn row_column(const UNSATB_T& u, const VDX1VAR_T& v, int K) {
    const int s = v.ISOILSV(K), ts = v.CNPSV(K);
    if (u.NBOX >= 1) check_soil(u, s, K);
    const float d = v.RZDPRVSV(K);
    const ColumnBoxes boxes = u.NBOX >= 1 ? column_boxes(v, K) : ColumnBoxes{};
    return gwln_column_part(u, v, boxes, K, s, ts, d);
}

// Whether row IG of column K is held: summed under the hold to an entry
// that reads as not computed.
inline bool row_held(const VDX1VAR_T& v, int K, int IG) {
    return v.SGWLNHOLD && (v.SGWLNHELD[static_cast<std::size_t>(K)] & sgwln_held_bit(IG)) != 0;
}

// A row sum of VDX1SGWLNKIG under way: the row, the box storages so far
// and where they are kept.
struct RowSum {
    int IG = 0;
    std::uint64_t bit = 0;  // the row's bit in the records of rows summed
    long lines = 0;         // gwln_lines when the sum began
    float* keep = nullptr;
    std::uint32_t* tag = nullptr;
    double sum = 0.0;
};

// The start of the row sum of row IG of column K. Under the hold the box
// storages go to the row's slot as well, which stands for the row once the
// sum wrote no line. Rows 0 and 1, which the exchange's test against the
// surface sums whatever the level, are not kept: they would push out the
// rows around the level. Nor is the deepest row of the refresh, which the
// rows around the level summed after it mostly push out.
template <bool Cleared>
inline __attribute__((always_inline)) RowSum row_sum_begin(const UNSATB_T& u, VDX1VAR_T& v, int K, int IG) {
    RowSum s;
    s.IG = IG;
    s.bit = sgwln_held_bit(IG);
    s.lines = gwln_lines;
    if (!Cleared && v.SGWLNHOLD && u.NBOX >= 1 && IG >= 2 && IG <= 61) {
        const std::size_t slot = box_slot(K, IG);
        s.tag = &v.SGWLNBOXROW[slot];
        *s.tag = 0;
        s.keep = &v.SGWLNBOXES[slot * static_cast<std::size_t>(u.NBOX)];
    }
    return s;
}

// Box b's storage SB added to the row sum S (its line written when out of
// range).
inline __attribute__((always_inline)) void row_sum_add(RowSum& s, int K, int b, float sb) {
    if (s.keep != nullptr) s.keep[b - 1] = sb;
    if (sb < -100.0f || sb > 0.0f) {
        ++gwln_lines;
        fmt_unit(sgwln_log(), "(A12,E15.7,A3,I2,A4,I3,A3,I10)",
                 {"svgwlnfu_r4=", sb, ",b=", b, ",ig=", s.IG, ",k=", tvkvar().EK(K)});
    }
    s.sum += sb;
}

// Boxes B0..NBOX of the row sum S on column C's values, R the reach of
// box B0; with CHECKED the row's lookup is known to pass its range check.
inline __attribute__((always_inline)) void row_sum_boxes(const UNSATB_T& u, VDX1VAR_T& v, GwlnColumn& c,
                                                         RowSum& s, int b0, BoxReach r, bool checked) {
    const int K = c.K, IG = s.IG;
    svgwln_head(v, c.boxes, b0, IG, K, c.d);
    // The row's values, once the first box has its head: every box of the
    // row passes the same checks as the first.
    if (b0 == 1) gwln_column_row(u, v, c, 1, IG, checked);
    for (int b = b0; b <= u.NBOX; ++b) {
        if (b > b0) {
            r = next_box(u, c.d, c.s, b, r);
            svgwln_head(v, c.boxes, b, IG, K, c.d);
        }
        float sb = 0.0f;
        if (!svgwln_settled(c, b, r, sb)) sb = svgwln_box(u, v, c, b, r);
        row_sum_add(s, K, b, sb);
    }
}

// The row sum S stored for column K.
inline __attribute__((always_inline)) void row_sum_end(const UNSATB_T& u, VDX1VAR_T& v, int K, const RowSum& s) {
    sgwln_put(u, v, K, s.IG, static_cast<float>(s.sum));
    // A box that took its first head here would take another one at the
    // next access; a sum that wrote a line would write it again.
    // Either way the next refresh finds the row to clear: among the rows
    // held, or else in the record.
    const bool quiet = s.lines == gwln_lines;
    if (v.SGWLNHOLD && quiet) v.SGWLNHELD[static_cast<std::size_t>(K)] |= s.bit;
    else v.SGWLNROWS(K) |= s.bit;
    if (s.tag != nullptr && quiet) *s.tag = box_tag(v, s.IG);
}

// The row sum of VDX1SGWLNKIG past its test, on column C's values; with
// CHECKED the row's lookup is known to pass its range check. Cleared, the
// entry is summed whatever it holds: the refresh sums each column's
// deepest row in place of clearing it first.
template <bool Cleared>
inline __attribute__((always_inline)) void sum_row(const UNSATB_T& u, VDX1VAR_T& v, GwlnColumn& c, int IG,
                                                   bool checked = false) {
    RowSum s = row_sum_begin<Cleared>(u, v, c.K, IG);
    if (u.NBOX >= 1) row_sum_boxes(u, v, c, s, 1, box_reach(u, c.d, c.s, 1), checked);
    row_sum_end(u, v, c.K, s);
}

// Box B's storage SB at C's row when the box function gives it without a
// line, a stop or the moved-box search: the box has its head, and it is
// settled or keeps its position, in range, with a storage in range.
inline __attribute__((always_inline)) bool svgwln_quiet(const UNSATB_T& u, const GwlnColumn& c, int B,
                                                        const BoxReach& r, float& SB) {
    if (c.boxes.phrz[B - 1] < -9998.0f) return false;
    if (!svgwln_settled(c, B, r, SB)) {
        if (!svgwln_keeps(u, c, B, r) || c.boxes.iprz[B - 1] < u.IPMIN) return false;
        SB = svgwln_kept(c, B);
    }
    return !(SB < -100.0f || SB > 0.0f);
}

// Rows IG and IG + 1 of column K summed in one pass over the boxes, each
// box's reach, head and position taken once for both. Row IG + 1 goes
// along while its boxes are quiet (svgwln_quiet): nothing it does then is
// seen before row IG ends. From its first box that is not, it is summed
// after row IG as on its own, so that the lines and stops of the two sums
// come one row after the other, and the box states it reads are those row
// IG left.
inline __attribute__((always_inline)) void sum_two_rows(const UNSATB_T& u, VDX1VAR_T& v, GwlnColumn& c,
                                                        int IG) {
    const int K = c.K;
    RowSum s0 = row_sum_begin<false>(u, v, K, IG), s1 = row_sum_begin<false>(u, v, K, IG + 1);
    BoxReach r = box_reach(u, c.d, c.s, 1), rest_reach;
    svgwln_head(v, c.boxes, 1, IG, K, c.d);
    gwln_column_row(u, v, c, 1, IG);
    // Row IG + 1 lies in the tables where row IG's lookup passed.
    GwlnColumn c1 = c;
    gwln_column_row(u, v, c1, 1, IG + 1, true);
    int rest = 0;  // the first box of row IG + 1 left to sum after row IG
    for (int b = 1; b <= u.NBOX; ++b) {
        if (b > 1) {
            r = next_box(u, c.d, c.s, b, r);
            svgwln_head(v, c.boxes, b, IG, K, c.d);
        }
        float sb = 0.0f;
        if (!svgwln_settled(c, b, r, sb)) sb = svgwln_box(u, v, c, b, r);
        row_sum_add(s0, K, b, sb);
        if (rest == 0) {
            float sb1 = 0.0f;
            if (svgwln_quiet(u, c1, b, r, sb1)) {
                row_sum_add(s1, K, b, sb1);
            } else {
                rest = b;
                rest_reach = r;
            }
        }
    }
    row_sum_end(u, v, K, s0);
    // Row IG + 1 wrote nothing so far: its lines count from here.
    s1.lines = gwln_lines;
    if (rest != 0) row_sum_boxes(u, v, c1, s1, rest, rest_reach, true);
    row_sum_end(u, v, K, s1);
}

// The row sum of VDX1SGWLNKIG on the instances its callers hold.
template <bool Cleared = false>
void sgwln_row(const UNSATB_T& u, VDX1VAR_T& v, int K, int IG) {
    if constexpr (!Cleared) {
        if (std::fabs(v.SGWLN(IG, K)) > 1e-6f) return;
        if (row_held(v, K, IG)) return;
    }
    GwlnColumn c = row_column(u, v, K);
    sum_row<Cleared>(u, v, c, IG);
}

// Rows IG and IG + 1 <= IGMAX of column K as the caller's reads of row IG
// and then row IG + 1 sum them, E0 and E1 telling whether the entry read
// for each (the row's or its copy, which holds the same) is below 1e-6 in
// absolute value: the column's values are taken once for both rows.
void sgwln_rows(const UNSATB_T& u, VDX1VAR_T& v, int K, int IG, bool E0, bool E1) {
    // Row IG's sum leaves row IG + 1's entry and bit as they were.
    const bool sum0 = E0 && !row_held(v, K, IG), sum1 = E1 && !row_held(v, K, IG + 1);
    if (!sum0 && !sum1) return;
    GwlnColumn c = row_column(u, v, K);
    if (sum0 && sum1 && u.NBOX >= 1) {
        sum_two_rows(u, v, c, IG);
        return;
    }
    if (sum0) sum_row<false>(u, v, c, IG);
    // Row IG + 1 lies in the tables where row IG's lookup passed.
    if (sum1) sum_row<false>(u, v, c, IG + 1, sum0);
}

}  // namespace

void VDX1SGWLNKIG(int K, int IG) { sgwln_row(unsatb(), vdx1var(), K, IG); }

namespace {

// The hold on the columns 0..N - 1, with no entry held yet but for those
// of SGWLNHELD the caller still clears itself.
void hold_start(VDX1VAR_T& v, std::size_t n) {
    v.SGWLNHOLD = true;
    const std::size_t nbox = static_cast<std::size_t>(std::max(unsatb().NBOX, 0));
    if (v.SGWLNBOXROW.size() != 2 * n || v.SGWLNBOXES.size() != 2 * n * nbox) {
        v.SGWLNBOXROW.assign(2 * n, 0u);
        v.SGWLNBOXES.assign(2 * n * nbox, 0.0f);
    }
    next_box_generation(v);
}

// The entries held are let go for the columns 0..N - 1. They were summed:
// the record of the rows to clear keeps them.
void let_go_held(VDX1VAR_T& v, std::size_t n) {
    const std::size_t m = std::min(v.SGWLNHELD.size(), static_cast<std::size_t>(v.SGWLNROWS.size()));
    for (std::size_t k = 0; k < m; ++k) v.SGWLNROWS(static_cast<vesk::index_t>(k)) |= v.SGWLNHELD[k];
    v.SGWLNHELD.assign(n, 0);
}

}  // namespace

void sgwln_hold_begin(int NXK) {
    VDX1VAR_T& v = vdx1var();
    const std::size_t n = static_cast<std::size_t>(std::max(NXK, 0) + 1);
    let_go_held(v, n);
    hold_start(v, n);
}

void sgwln_refresh(int NUK, int NXK) {
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const std::size_t n = static_cast<std::size_t>(std::max(NXK, 0) + 1);
    const int nuk = std::min(NUK, NXK), nuig = u.IGMAX;
    // The rows held and the record of the other rows written tell, column
    // by column, which of the rows 1..IGMAX a sum filled since the last
    // refresh (a few around the level): only those are set back to 0, and
    // each column's entries held are let go in the same pass, instead of
    // sweeping every row of every column and then the held entries once
    // more.
    if (v.SGWLNHELD.size() == n) {
        v.SGWLNHELD[0] = 0;
        std::fill(v.SGWLNHELD.begin() + std::max(nuk, 0) + 1, v.SGWLNHELD.end(), 0);
    } else {
        let_go_held(v, n);
    }
    hold_start(v, n);
    // Bit IG + 2 of a record is row IG, at offset IG + 2 from row -2.
    const std::uint64_t rows = nuig >= 1 ? ((std::uint64_t{1} << nuig) - 1) << 3 : 0;  // rows 1..nuig
    if (nuk < 1) return;
    std::uint64_t* held = v.SGWLNHELD.data();
    std::uint64_t* written = &v.SGWLNROWS(0);
    const vesk::index_t step = v.SGWLN.extent(1);  // the rows of a column
    float* col = &v.SGWLN(-2, 1);
    const std::uint64_t deepest = sgwln_held_bit(nuig);
    for (int k = 1; k <= nuk; ++k, col += step) {
        // An active column's deepest row is summed at once, over what it holds.
        const bool active = v.ISVACT(k) > 0;
        const std::uint64_t clear = (written[k] | held[k]) & (active ? rows & ~deepest : rows);
        for (std::uint64_t m = clear; m != 0; m &= m - 1) col[std::countr_zero(m)] = 0.0f;
        if ((clear & deepest) != 0) v.SGWLNENDS(2, k) = 0.0f;
        if ((clear & sgwln_held_bit(1)) != 0) v.SGWLNTOP(2, k) = 0.0f;
        written[k] = 0;
        held[k] = 0;
        if (active) sgwln_row<true>(u, v, k, nuig);
    }
}

void sgwln_hold_end() { vdx1var().SGWLNHOLD = false; }

void sgwln_boxes_drop() { next_box_generation(vdx1var()); }

namespace {

inline __attribute__((always_inline)) float cached(const UNSATB_T& u, VDX1VAR_T& v, int K, int IG) {
    if (std::fabs(v.SGWLN(IG, K)) < 1e-6f) sgwln_row(u, v, K, IG);
    return v.SGWLN(IG, K);
}

}  // namespace

float sgwln_at_filling(int K, int IG, float FR) {
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    if (IG >= u.IGMAX) return cached(u, v, K, IG);
    const bool e0 = std::fabs(v.SGWLN(IG, K)) < 1e-6f, e1 = std::fabs(v.SGWLN(IG + 1, K)) < 1e-6f;
    if (e0 || e1) sgwln_rows(u, v, K, IG, e0, e1);
    return sgwln_at_ready(u, v, K, IG, FR);
}

float sgwln_surface(int K) {
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const bool e0 = std::fabs(v.SGWLNTOP(1, K)) < 1e-6f;
    if (u.IGMAX <= 0) {
        if (e0) sgwln_row(u, v, K, 0);
    } else {
        const bool e1 = std::fabs(v.SGWLNTOP(2, K)) < 1e-6f;
        if (e0 || e1) sgwln_rows(u, v, K, 0, e0, e1);
    }
    return sgwln_surface_as_is(u, v, K);
}

float sgwln_slope(int K, int IG) {
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    IG = std::min(IG, u.IGMAX - 1);
    return (cached(u, v, K, IG) - cached(u, v, K, IG + 1)) / (u.DPGWTB(IG + 1) - u.DPGWTB(IG));
}

}  // namespace vdx
