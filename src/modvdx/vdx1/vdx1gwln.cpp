// The box function of the groundwater storages: a box's storage at a row
// of the table, from its pressure position there, and the table positions
// of pressure heads.
#include "vdx1gwln.hpp"

#include <algorithm>
#include <cmath>
#include <string>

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

}  // namespace vdx
