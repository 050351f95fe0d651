// Streamflow routing, formulate step: the downstream sweep of the network,
// the inflow of each segment (headwater, tributaries, diversions, lake
// outlets), the depth and leakage of each reach found together, routing
// through channel storage and the terms of the cell equations.
#include <algorithm>
#include <cmath>

#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "listing_out.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;
using namespace sfr_detail;


// Flow, width and perimeter of a reach for a depth, by its relation
// (ICALC 2 to 4).
struct Rel {
    const GWFSFRMODULE_DATA& D;
    int icalc, seg, nreach;
    double slope;
    void q_of_d(double d, double& q, double& w, double& p) const {
        switch (icalc) {
            case 2:
                GWF2SFR7FLW(d, seg, D.SEGREAL(16, seg), D.SEGREAL(17, seg), slope, p, q, w);
                break;
            case 3: {
                q = std::pow(d / D.SEGREAL(9, seg), 1.0 / D.SEGREAL(10, seg));
                if (q <= kTiny) {
                    w = 0.0;
                    p = 1.0;
                } else {
                    w = D.SEGREAL(14, seg) * std::pow(q, static_cast<double>(D.SEGREAL(15, seg)));
                    p = w;
                }
                break;
            }
            default:
                GWF2SFR7TBF(q, d, w, D.SEGINT(2, seg), seg);
                p = w;
                break;
        }
    }
    void d_of_q(double q, double& d, double& w, double& p) const {
        if (q < kTiny) {
            d = 0.0;
            w = 0.0;
            p = 1.0;
            return;
        }
        switch (icalc) {
            case 2: {
                int it = 0;
                GWF2SFR7DPTH(q, slope, seg, nreach, D.SEGREAL(16, seg), D.SEGREAL(17, seg), p, d, it, w, 0);
                break;
            }
            case 3:
                d = D.SEGREAL(9, seg) * std::pow(q, static_cast<double>(D.SEGREAL(10, seg)));
                w = D.SEGREAL(14, seg) * std::pow(q, static_cast<double>(D.SEGREAL(15, seg)));
                p = w;
                if (q <= kTiny) {
                    w = 0.0;
                    p = 1.0;
                }
                break;
            default:
                GWF2SFR7TBD(q, d, w, D.SEGINT(2, seg), seg);
                p = w;
                break;
        }
    }
};

struct IterIn {
    double qin, runof, ppt, et, qtot, qmid0, depth0, h, top, bot, thick, len, k0, kl, cond1, width;
    float fman;  // ICALC 1 factor
    int icalc, seg, nreach, l, kiter;
    bool nocell;  // inactive, constant head or under a lake
    // An unsaturated reach: its leakage below the bed is that into the zone.
    GWFSFRMODULE_DATA* uz = nullptr;
    float uzarea = 0.0f;
    double tol2 = 0.0;
};

struct IterOut {
    double depth = 0, leak = 0, qtot = 0, qmid = 0, width = 0, wetperm = 1, k = 0;
};

// The depth and leakage of a reach that agree with each other: Newton steps
// on the flow mismatch at the middle of the reach inside a bracket, with
// bisection where they misbehave.
IterOut depth_leak(const GWFSFRMODULE_DATA& D, const IterIn& in, const Rel& rel, int iout) {
    IterOut o;
    const double E = 0.999 * D.DLEAK;
    const double floor = static_cast<double>(D.DLEAK) * 1.0e-6;
    const double hb = in.h > in.bot ? in.h : in.bot;
    const double top = in.top, h = in.h;
    const bool one = in.icalc == 1;
    double dydx = 0.0;
    const auto s = [&](double d) { return SMOOTH(d, dydx); };
    const auto qman = [&](double d) { return s(d) * in.fman * std::pow(d, 5.0 / 3.0); };
    const auto dman = [&](double q, double sm) {
        const double v = q / (sm * in.fman);
        return v > 0.0 ? std::pow(v, 0.6) : 0.0;
    };
    const auto dq_rel = [&](double q, double& w, double& p) {
        double d = 0.0;
        rel.d_of_q(q, d, w, p);
        return d;
    };
    const double pe_base = in.ppt - in.et;
    const bool uzl = in.uz != nullptr && !(h > in.bot);
    const auto zone = [&](double d, double k, double wper, double darcy) -> double {
        if (!uzl) return darcy;
        return CALCUNSATFLOBOT(*in.uz, in.l, d, in.nocell ? 0.0 : k, wper, in.thick, in.uzarea, in.len, in.tol2);
    };
    const auto pe_of = [&](double w) {
        if (w <= kTiny) return pe_base < kTiny ? 0.0 : pe_base;
        return pe_base * w;
    };

    double DA = 0.0, DB = 0.0, FA = 0.0;
    if (in.depth0 <= kTiny) {
        DB = top - h <= kTiny ? 0.99 * (h - top) : 1.0;
    } else {
        DB = top - h <= kTiny ? 1.1 * in.depth0 - (top - h) : 0.9 * in.depth0;
    }
    const double LA = h > top ? (top - h) * in.cond1 : 0.0;
    const double QA = in.qmid0 - LA / 2.0;
    double DAp = 0.0, DBp = 0.0;
    if (one) {
        const double LB = zone(DB, in.k0, in.width * s(DB), in.cond1 * (DB + top - hb));
        DBp = dman(in.qmid0 - std::min(LB, in.qtot) / 2.0, 1.0);
        DAp = dman(QA, 1.0);
    } else {
        double QB = 0, WB = 0, PB = 0;
        rel.q_of_d(DB, QB, WB, PB);
        const double PEB = pe_of(WB);
        const double LB = zone(DB, in.k0, PB, in.k0 * PB * in.len / in.thick * (DB + top - hb));
        const double qb = PEB + in.qtot <= LB ? (PEB + in.qtot) / 2.0 : in.qmid0;
        double w = 0, p = 0;
        DAp = dq_rel(QA, w, p);
        DBp = dq_rel(qb, w, p);
    }
    FA = DA - DAp;
    if (DAp <= kTiny) {
        DA = 0.0;
        FA = 0.0;
    }
    if (DBp > kTiny && DB - DBp < kTiny) DB = DBp;
    double D1 = DB / 2.0;
    double PREV = 1.0e6, DELTA = E, LPREV = 0.0;
    int NSIGN = 0, NOSC = 0;
    double change = 1.0, change_prev = 1.0;
    double LN = 0.0, WN = one ? in.width : 0.0, PN = 1.0, dlast = D1;
    double K = in.k0;
    int n = 0;
    bool done = false;
    while (!done && n < 100) {
        ++n;
        const double D2 = D1 + 2.0 * E;
        K = in.nocell ? 0.0 : (top + D1 - h <= 0.0 ? D.RCHREAL(6, in.l) : D.RCHREAL(6, in.l) * D.STRLOSSFAC);
        double M1 = 0, M2 = 0, L1 = 0;
        bool bisected = false;
        double DN = 0, f = 0;
        double DNEW = 0, STEP = 0;
        if (one) {
            const double cnd = in.nocell ? 0.0 : in.cond1;
            const double Q1 = qman(D1), Q2 = qman(D2);
            L1 = zone(D1, K, in.width * s(D1), s(D1) * cnd * (D1 + top - hb));
            const double L2 = zone(D2, K, in.width * s(D2), s(D2) * cnd * (D2 + top - hb));
            if (L1 < in.qtot) {
                M1 = in.qmid0 - L1 / 2.0 - Q1;
                M2 = in.qmid0 - L2 / 2.0 - Q2;
            } else {
                DN = (DA + D1) / 2.0;
                DB = D1;
                LN = zone(DN, K, in.width * s(DN), s(DN) * cnd * (DN + top - hb));
                if (in.qmid0 < LN / 2.0) LN = in.qtot;
                const double sm = s(DN);
                const double depthn = sm > 0.0 ? dman(in.qmid0 - LN / 2.0, sm) : 0.0;
                f = DN - depthn;
                bisected = true;
            }
        } else {
            double Q1 = 0, W1 = 0, P1 = 0, Q2 = 0, W2 = 0, P2 = 0;
            rel.q_of_d(D1, Q1, W1, P1);
            rel.q_of_d(D2, Q2, W2, P2);
            const auto deriv = [&](double d, double& dw, double& dp) {
                double lo = d * (1.0 - E), hi = d * (1.0 + E);
                if (lo < kTiny) lo = d;
                if (hi < kTiny) hi = E;
                double qa = 0, wa = 0, pa = 0, qb = 0, wb = 0, pb = 0;
                rel.q_of_d(lo, qa, wa, pa);
                rel.q_of_d(hi, qb, wb, pb);
                dw = hi != lo ? (wb - wa) / (hi - lo) : 0.0;
                dp = hi != lo ? (pb - pa) / (hi - lo) : 0.0;
            };
            double dW1 = 0, dP1 = 0, dW2 = 0, dP2 = 0;
            deriv(D1, dW1, dP1);
            deriv(D2, dW2, dP2);
            const double W1s = W1 + DELTA * dW1, P1s = P1 + DELTA * dP1;
            const double W2s = W2 + DELTA * dW2, P2s = P2 + DELTA * dP2;
            const double PE1 = W1 <= kTiny ? (pe_base < kTiny ? 0.0 : pe_base) : pe_base * W1s;
            const double PE2 = pe_base * W2s;
            const double kl = in.nocell ? 0.0 : in.len * K;
            L1 = zone(D1, K, P1s, P1s * kl / in.thick * (D1 + top - hb));
            const double L2 = zone(D2, K, P2s, P2s * kl / in.thick * (D2 + top - hb));
            if (PE1 + in.qtot < L1) {
                DN = (DA + DB) / 2.0;
                double QNr = 0, WNr = 0, PNr = 0;
                rel.q_of_d(DN, QNr, WNr, PNr);
                LN = std::min(zone(DN, K, PNr, kl * PNr / in.thick * (DN + top - hb)), in.qtot + PE1);
                const double QN = in.qmid0 + PE1 / 2.0 - LN / 2.0;
                double w = 0, p = 0;
                const double depthn = dq_rel(QN, w, p);
                WN = WNr;
                PN = PNr;
                if (DN > floor) {
                    f = DN - depthn;
                    bisected = true;
                } else {
                    o.depth = DN;
                    o.leak = 0.0;
                    o.width = 0.0;
                    o.wetperm = 1.0;
                    o.k = K;
                    o.qtot = in.qin + in.runof;
                    o.qmid = in.qin + in.runof / 2.0;
                    return o;
                }
            } else if (D1 <= floor) {
                o.depth = D1;
                o.leak = 0.0;
                o.width = 0.0;
                o.wetperm = 1.0;
                o.k = K;
                o.qtot = in.qin + in.runof;
                o.qmid = in.qin + in.runof / 2.0;
                return o;
            } else {
                M1 = in.qmid0 + (PE1 - L1) / 2.0 - Q1;
                M2 = in.qmid0 + (PE2 - L2) / 2.0 - Q2;
            }
        }
        if (!bisected) {
            const double S = D1 != D2 ? (M1 - M2) / (D1 - D2) : 0.0;
            STEP = std::fabs(S) <= kTiny ? 0.0 : -M1 / S;
            DNEW = D1 + STEP;
            bool bis = false;
            if ((DNEW >= DB || DNEW <= DA) && (std::fabs(PREV) < std::fabs(STEP) || DNEW < kTiny)) {
                bis = true;
                DNEW = (DA + DB) / 2.0;
            }
            NSIGN = LPREV * L1 < kTiny ? NSIGN + 1 : 0;
            if (STEP * PREV < kTiny || std::fabs(PREV) < std::fabs(STEP)) ++NOSC;
            if (NSIGN > 7 || NOSC > 12) {
                bis = true;
                DNEW = (DA + DB) / 2.0;
            }
            double depthn = 0.0;
            if (one) {
                const double cnd = in.nocell ? 0.0 : in.cond1;
                const double sm = s(DNEW);
                LN = zone(DNEW, K, sm * in.width, sm * cnd * (DNEW + top - hb));
                WN = sm * in.width;
                if (LN >= in.qtot) {
                    LN = in.qtot;
                    if (std::fabs(DA - DB) <= floor && sm > 0.0) DNEW = dman(in.qmid0 - in.qtot / 2.0, sm);
                }
                depthn = sm > 0.0 ? dman(in.qmid0 - LN / 2.0, sm) : 0.0;
            } else {
                const double kl = in.nocell ? 0.0 : K;
                double q = 0;
                rel.q_of_d(DNEW, q, WN, PN);
                double PEN = pe_of(WN);
                LN = zone(DNEW, K, PN, kl * PN * in.len / in.thick * (DNEW + top - hb));
                if (LN > in.qtot + PEN) {
                    bis = true;
                    DNEW = (DA + DB) / 2.0;
                    rel.q_of_d(DNEW, q, WN, PN);
                    PEN = pe_of(WN);
                    LN = std::min(zone(DNEW, K, PN, kl * PN * in.len / in.thick * (DNEW + top - hb)), PEN + in.qtot);
                }
                const double QN = in.qmid0 + PEN / 2.0 - LN / 2.0;
                double w = 0, p = 0;
                depthn = dq_rel(QN, w, p);
            }
            if (bis) {
                DN = DNEW;
                f = DNEW - depthn;
                bisected = true;
            } else {
                change_prev = change;
                change = std::fabs(STEP);
                PREV = STEP;
                D1 = DNEW;
                DELTA = PREV;
                LPREV = L1;
            }
        }
        if (bisected) {
            if (FA * f < 0.0) {
                DB = DN;
            } else {
                DA = DN;
                FA = f;
            }
            change_prev = change;
            change = std::min(std::fabs(f), std::fabs(DB - DA));
            PREV = f;
            D1 = DN;
            DELTA = PREV;
            LPREV = LN;
        }
        dlast = D1;
        if (change < D.DLEAK) done = true;
    }
    if (!done) {
        listing_out::line(iout, "");
        listing_out::line(iout, "");
        listing_out::line(iout, fmt("(5X,'*** WARNING *** SFR FAILED TO ','CONVERGE FOR SEGMENT',I7,' REACH NO.',I7,"
                                    "' GRAVLON ITERATION IS',I7,' LAST ITERATION',1P,E21.10,' PREVIOUS ITERATION',"
                                    "E21.10)",
                                    {in.seg, in.nreach, in.kiter, change, change_prev}));
    }
    o.depth = dlast;
    o.leak = LN;
    o.k = K;
    if (one) {
        o.width = in.width;
        o.wetperm = in.width;
        o.qtot = in.qin + in.runof + in.ppt - in.et;
        o.qmid = in.qin + (in.runof + in.ppt - in.et - o.leak) / 2.0;
    } else {
        o.width = WN;
        o.wetperm = PN;
        o.qtot = in.qin + in.runof + pe_base * WN;
        o.qmid = in.qin + (in.runof + pe_base * WN - o.leak) / 2.0;
    }
    return o;
}

}  // namespace

namespace sfr_detail {

// The inflow of the first reach of a segment (the segment head), after the
// segment just finished has been recorded and its diversions served.
double segment_head(GWFSFRMODULE_DATA& D, int l, double q, water_link::WaterLink* lakes, bool first_iteration, float w,
                    bool take_lake) {
    const int s = D.RCHINT(4, l);
    const int cls = D.SEGINT(3, s);
    if (cls == 5) q = D.SEGREAL(2, s);
    if (s >= 2) {
        const int k = D.RCHINT(4, l - 1);
        D.SEGFLWOUT(k) = D.RCHREAL(9, l - 1);
        if (lakes) lakes->SEGLKQ(k) = D.RCHREAL(9, l - 1);
    }
    if (lakes && D.SEGDIV(1, s) < 0) {
        const int lake = -D.SEGDIV(1, s);
        if (D.SEGREAL(2, s) >= 1.0e-15f) {
            q = lakes->SEGLKB(s);
        } else if (take_lake && first_iteration && lakes->lakes.ready()) {
            const auto& link = lakes->lakes;
            const float stg = static_cast<float>(w * link.stage(lake) + (1.0f - w) * link.stage_start(lake));
            const float d = stg - D.SEGREAL(8, s);
            const int icalc = D.SEGINT(1, s);
            const double slope = D.RCHREAL(2, l);
            if (d > kTiny) {
                double dy = 0.0;
                switch (icalc) {
                    case 1:
                        q = static_cast<double>((D.CMANN / D.SEGREAL(16, s)) * D.SEGREAL(9, s)) * SMOOTH(d, dy) *
                            std::pow(static_cast<double>(d), 5.0 / 3.0) * std::sqrt(slope);
                        break;
                    case 2: {
                        double p = 0, wd = 0;
                        GWF2SFR7FLW(d, s, D.SEGREAL(16, s), D.SEGREAL(17, s), slope, p, q, wd);
                        break;
                    }
                    case 3:
                        q = std::pow(static_cast<double>(d) / D.SEGREAL(9, s), 1.0 / D.SEGREAL(10, s));
                        break;
                    case 4: {
                        double wd = 0;
                        GWF2SFR7TBF(q, d, wd, D.SEGINT(2, s), s);
                        break;
                    }
                    default:
                        break;
                }
            } else if (d < kTiny && icalc > 0) {
                q = 0.0;
            }
            lakes->SEGLKA(s) = static_cast<float>(q);
        } else {
            q = lakes->SEGLKA(s);
        }
    }
    if (s >= 2) {
        const int src = s - 1;
        for (int j = 1; j <= D.NSS; ++j) {
            if (D.SEGDIV(1, j) != src) continue;
            double qd = D.SEGREAL(2, j);
            GWF2SFR7DIVERS(D.SEGDIV(2, j), D.SEGFLWOUT(src), qd);
            D.SEGDIVQ(j) = static_cast<float>(qd);
            D.SEGFLWOUT(src) = static_cast<float>(D.SEGFLWOUT(src) - qd);
        }
    }
    if (cls == 6 && D.SEGDIV(1, s) > 0) q = D.SEGDIVQ(s);
    if (cls == 7) {
        double sum = D.SEGREAL(2, s);
        for (int k = 1; k <= D.NSS; ++k) {
            if (D.SEGOUT(k) == s) sum += D.SEGFLWOUT(k);
        }
        if (sum < -kTiny) sum = 0.0;
        q = sum;
    }
    return q;
}

// The end of the network: the last segment's outflow, and its diversions,
// which no later segment head serves.
void network_end(GWFSFRMODULE_DATA& D, int l, water_link::WaterLink* lakes) {
    const int s = D.RCHINT(4, l);
    D.SEGFLWOUT(s) = D.RCHREAL(9, l);
    if (lakes) lakes->SEGLKQ(s) = D.RCHREAL(9, l);
    for (int j = 1; j <= D.NSS; ++j) {
        if (D.SEGDIV(1, j) != s) continue;
        double qd = D.SEGREAL(2, j);
        GWF2SFR7DIVERS(D.SEGDIV(2, j), D.SEGFLWOUT(s), qd);
        D.SEGDIVQ(j) = static_cast<float>(qd);
        D.SEGFLWOUT(s) = static_cast<float>(D.SEGFLWOUT(s) - qd);
    }
}

}  // namespace sfr_detail

void ROUTE_CHAN(double QINNEW, double QINOLD, double QOUTOLD, double QLATd, double& QOUTNEW, double& STORCHNG,
                double& QLOSS, int L, int seg, double DTSUB, double& DEPTH, double& WIDTH) {
    const auto& D = *GWFSFRMODULE::g;
    const int icalc = D.SEGINT(1, seg);
    const float qlat = static_cast<float>(QLATd);
    const float len = D.RCHREAL(1, L);
    const double slope = D.RCHREAL(2, L);
    const double W = D.WGTSTOR;
    const double DQ = std::max(kTiny, static_cast<double>(D.FLOWTOL / 10.0f));
    const double CONV = std::max(kTiny, static_cast<double>(D.FLOWTOL));
    const float wfac = icalc == 1 ? static_cast<float>(D.CMANN * WIDTH * std::sqrt(slope) / D.SEGREAL(16, seg)) : 0.0f;
    const double latl = static_cast<float>(qlat * len);
    if (QLOSS > latl + QINNEW) QLOSS = latl + QINNEW;
    const double loss = QLOSS / len;
    QOUTNEW = (QINNEW + QOUTOLD) / 2.0;
    const int nreach = D.RCHINT(5, L);
    const auto area = [&](double q) -> double {
        int it = 0;
        switch (icalc) {
            case 1:
                if (wfac > 0.0f && q > 0.0) {
                    DEPTH = std::pow(q / wfac, 0.6);
                    return DEPTH * WIDTH;
                }
                DEPTH = 0.0;
                return 0.0;
            case 2:
            case 3:
            case 4:
                if (q <= 0.0) {
                    DEPTH = 0.0;
                    return 0.0;
                }
                return CALC_XSA(q, wfac, D.SEGREAL(9, seg), D.SEGREAL(14, seg), D.SEGREAL(10, seg),
                                D.SEGREAL(15, seg), icalc, slope, seg, nreach, it, WIDTH, DEPTH);
            default:
                return 0.0;
        }
    };
    const double A1 = area(QINOLD), A2 = area(QOUTOLD), A3 = area(QINNEW);
    const auto R = [&](double q, double Aq) {
        const double X = QOUTOLD + QINOLD < kTiny ? q - QINNEW : W * (q - QINNEW) + (1.0 - W) * (QOUTOLD - QINOLD);
        return X / len + (Aq - A2 + A3 - A1) / (2.0 * DTSUB) - qlat + loss;
    };
    int count = 1;
    double A5 = 0.0, DX = 0.0;
    for (;;) {
        const double A4 = area(QOUTNEW);
        A5 = area(QOUTNEW + DQ);
        if (icalc == 3 || icalc == 4) area(QOUTNEW + 2.0 * DQ);
        const double R1 = R(QOUTNEW, A4), R2 = R(QOUTNEW + DQ, A5);
        const double G = (R2 - R1) / DQ;
        DX = G > 0.0 ? -R1 / G : 0.0;
        if (QOUTNEW + DX < kTiny) {
            DX = -QOUTNEW;
            QOUTNEW = 0.0;
        } else {
            QOUTNEW += DX;
        }
        ++count;
        if (count >= 200 || std::fabs(DX) <= CONV) break;
    }
    STORCHNG = static_cast<float>(len * (A5 + A3) / (2.0 * DTSUB) - len * (A2 + A1) / (2.0 * DTSUB));
    if (count >= 200) {
        listing_out::line(GLOBAL::g->IOUT, fio::list_record({std::string("Non-convergence in ROUTE_CHAN"), L, DX}));
    }
}

void GWF2SFR7FM(int KKITER, int KKPER, int KKSTP, int IUNITLAK, int IGRID, water_link::WaterLink& W) {
    SGWF2SFR7PNT(IGRID);
    auto& D = *GWFSFRMODULE::g;
    auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    if (D.NSTRM < 1) return;
    water_link::WaterLink* const lakes = IUNITLAK > 0 && W.lakes.ready() ? &W : nullptr;
    const bool steady = G.ISSPER(KKPER) != 0;
    float w = 1.0f;
    if (lakes) {
        for (int s = 1; s <= D.NSS; ++s) lakes->SEGLKQ(s) = 0.0f;
        w = steady ? 1.0f : lakes->lakes.theta();
    }
    const bool routing = !steady && D.IROUTOPT > 0;
    const int nsub = routing ? D.NSUBSTEP : 1;
    if (nsub < 1) return;
    const double DELT = B.DELT;
    const double dt = routing ? static_cast<double>(B.DELT / static_cast<float>(D.NSUBSTEP)) : DELT;
    const bool first_iteration = KKITER == 1 && KKSTP == 1 && KKPER == 1;
    const bool first_step = std::fabs(B.TOTIM - B.DELT) < 1.0e-10f;
    std::vector<double> qtot_last(static_cast<std::size_t>(D.NSTRM) + 1, 0.0);
    std::vector<int> layer_of(static_cast<std::size_t>(D.NSTRM) + 1, 0);
    std::vector<double> cond_last(static_cast<std::size_t>(D.NSTRM) + 1, 0.0);
    // Rate that reaches the water table beneath each unsaturated reach.
    std::vector<double> uz_recharge(D.IUNSAT == 1 ? static_cast<std::size_t>(D.NSTRM) + 1 : 0, 0.0);
    const double tol2 = std::max(5.0e-8, 1.0e-12 / dt);
    for (int ks = 1; ks <= nsub; ++ks) {
        for (int l = 1; l <= D.NSTRM; ++l) {
            auto R = [&](int c) -> float& { return D.RCHREAL(c, l); };
            const int seg = D.RCHINT(4, l);
            const int nreach = D.RCHINT(5, l);
            const int icalc = D.SEGINT(1, seg);
            if (ks == 1) {
                D.RCHLEAK8(l) = 0.0;
                if (!steady) {
                    R(27) = R(25);
                    R(28) = R(26);
                } else {
                    R(25) = R(9);
                    R(26) = R(10);
                }
            }
            double qin = R(10);
            if (nreach == 1) {
                qin = segment_head(D, l, qin, lakes, first_iteration, w, ks == 1);
            } else {
                qin = D.RCHREAL(9, l - 1);
            }
            const int k = active_layer(G, D, l);
            const int i = D.RCHINT(2, l), j = D.RCHINT(3, l);
            layer_of[static_cast<std::size_t>(l)] = k;
            D.RCHRHS8(l) = 0.0;
            double depth = R(7) < kTiny ? 0.0 : R(7);
            double h = G.HNEW(j, i, k);
            double hold = D.RCHHOLD(l);
            if (std::fabs(static_cast<float>(hold) - B.HDRYC) < 1.0e-15f) hold = h;
            const double top = R(3), bot = R(4), thick = R(8), len = R(1), slope = R(2);
            double width = R(5);
            double stage = top + depth;
            double strhc1 = R(6);
            if (stage - h > 0.0) strhc1 *= D.STRLOSSFAC;
            bool nocell = false;
            bool noiter = false;
            if (under_lake(G, j, i, k, lakes)) {
                strhc1 = 0.0;
                nocell = true;
            }
            if (G.IBOUND(j, i, k) < 1) {
                strhc1 = 0.0;
                h = stage;
                nocell = true;
                if (icalc <= 1) noiter = true;
            }
            const double kl = len * strhc1;
            double runof = R(12), runoff2 = R(24), precip = R(14), etsw = R(13);
            double qtot = 0, qmid = 0, cond = 0, wetperm = 1.0, leak = 0.0;
            float fman = 0.0f;
            if (icalc == 1) fman = static_cast<float>(D.CMANN * width * std::sqrt(slope) / D.SEGREAL(16, seg));
            const Rel rel{D, icalc, seg, nreach, slope};
            // The leakage of an unsaturated reach below its bed enters the
            // unsaturated zone beneath it.
            const bool uzr = D.IUNSAT == 1 && (icalc == 1 || icalc == 2);
            float uzarea = 0.0f;
            if (uzr) {
                const int nc = icalc == 2 ? D.NUZCOL : 1;
                for (int c = 1; c <= nc; ++c) {
                    uzarea += static_cast<float>(len * D.UZCWIDTH(c, l));
                    D.UZCINFIL(c, l) = 0.0;
                }
            }
            if (icalc <= 1) {
                qtot = qin + runof + runoff2 + precip - etsw;
                qmid = qin + (runof + runoff2 + precip - etsw) / 2.0;
                if (qmid < kTiny) qmid = 0.0;
                D.RCHFLWSAV(4, l) = static_cast<float>(width);
                if (icalc == 1) {
                    if (qtot < kTiny) qtot = 0.0;
                    depth = qmid > 0.0 ? std::pow(qmid / fman, 0.6) : 0.0;
                    if (depth < kTiny) {
                        depth = 0.0;
                        stage = top;
                    } else {
                        stage = top + depth;
                    }
                    cond = strhc1 * width * len / thick;
                }
            } else {
                qtot = qin + runof + runoff2;
                if (qtot < kTiny) qtot = 0.0;
                qmid = qin + (runof + runoff2) / 2.0;
                if (qmid < kTiny) {
                    depth = 0.0;
                    width = 0.0;
                    wetperm = 1.0;
                    qmid = 0.0;
                    if (strhc1 <= 1.0e-15) noiter = true;
                }
                if (!noiter) {
                    double qf = qmid;
                    if (qmid < kTiny && top < h) qf = kl / thick * std::fabs(top - h);
                    if (qf < kTiny) {
                        depth = 0.0;
                        width = 1.0;
                        wetperm = 1.0;
                    } else {
                        rel.d_of_q(qf, depth, width, wetperm);
                    }
                }
                qtot += (precip - etsw) * width;
                cond = strhc1 * wetperm * len / thick;
            }
            bool iterate = icalc >= 1 && !noiter && (top < h || qtot >= kTiny);
            if (icalc == 1 && !(stage > top || top < h)) iterate = false;
            if (iterate) {
                IterIn in{qin,  runof + runoff2, precip, etsw, qtot,   qmid,  depth,  h,       top,   bot,
                          thick, len,            strhc1, kl,   icalc == 1 ? cond : cond, width, fman,   icalc, seg,
                          nreach, l,             KKITER, nocell};
                if (uzr) {
                    in.uz = &D;
                    in.uzarea = uzarea;
                    in.tol2 = tol2;
                }
                const IterOut o = depth_leak(D, in, rel, G.IOUT);
                depth = o.depth;
                leak = o.leak;
                qtot = o.qtot;
                qmid = o.qmid;
                if (icalc == 1) {
                    // The conductance of the wide channel is that before the
                    // iteration.
                } else {
                    width = o.width;
                    wetperm = o.wetperm;
                    cond = o.k * wetperm * len / thick;
                }
                stage = top + depth;
            } else {
                if (icalc <= 1) {
                    qtot = qin + runof + runoff2 + precip - etsw;
                    qmid = qin + (runof + runoff2 + precip - etsw) / 2.0;
                    if (qmid < kTiny) qmid = 0.0;
                    if (icalc == 1) {
                        double dy = 0.0;
                        const double sm = SMOOTH(depth, dy);
                        depth = qmid > kTiny && sm > 0.0 ? std::pow(qmid / (sm * fman), 0.6) : 0.0;
                    }
                } else {
                    depth = 0.0;
                    width = dry_width(D, icalc, seg);
                    wetperm = width;
                    qtot = qin + runof + runoff2 + (precip - etsw) * width;
                    qmid = qin + (runof + runoff2 + (precip - etsw) * width) / 2.0;
                    if (qtot < kTiny) {
                        qtot = 0.0;
                        qmid = 0.0;
                        etsw = precip + (qin + runoff2 + runof) / width;
                    }
                }
                const auto cut = [&](double S, bool gain) {
                    if (runof < kTiny) {
                        if (S < kTiny && !gain) {
                            runof = 0.0;
                            etsw = 0.0;
                        } else if (S + runof <= etsw) {
                            runof = etsw - S;
                        }
                    } else {
                        if (etsw >= S + runof) {
                            etsw = S + runof;
                        } else if (!gain || S + runof < kTiny) {
                            etsw = 0.0;
                        }
                    }
                };
                if (icalc <= 1 && qtot <= kTiny) cut(qin + runoff2 + precip, false);
                if ((nocell && icalc <= 1) || (icalc >= 2 && qmid < kTiny && strhc1 <= 1.0e-15)) {
                    leak = 0.0;
                } else {
                    cond = kl * width / thick;
                    if (icalc >= 2) {
                        precip *= width;
                        etsw *= width;
                    }
                    if (qtot < kTiny) {
                        stage = top;
                        if (top <= h) {
                            const double gain = (h - top) * cond;
                            leak = -gain;
                            cut(qin + runoff2 + precip + gain, true);
                        } else {
                            leak = 0.0;
                        }
                        qtot = runof + qin + runoff2 + precip - etsw;
                    } else {
                        leak = h >= bot ? (stage - h) * cond : (stage - bot) * cond;
                        if (icalc == 1) {
                            double dy = 0.0;
                            leak *= SMOOTH(depth, dy);
                        }
                    }
                }
            }
            if (uzr) {
                if (qtot > kTiny && h < bot) {
                    double dy = 0.0;
                    const double wper = icalc == 2 ? wetperm : width * SMOOTH(depth, dy);
                    leak = CALCUNSATFLOBOT(D, l, depth, nocell ? 0.0 : strhc1, wper, thick, uzarea, len, tol2);
                } else {
                    for (int c = 1; c <= D.NUZCOL; ++c) D.UZCINFIL(c, l) = 0.0;
                }
            }
            leak = std::min(leak, qtot);
            double qout = 0.0;
            double qavail = qtot;
            if (!routing) {
                qout = qtot - leak;
                if (qout < kTiny) {
                    leak = qtot;
                    qout = 0.0;
                    depth = 0.0;
                    qmid = qtot / 2.0;
                }
                D.RCHLEAK8(l) = leak;
            } else {
                const float qlat = static_cast<float>((runof + runoff2 + precip - etsw) / len);
                double qoutold = R(27), qinold = R(28);
                if (first_step) qoutold = qinold = 0.0;
                const float tot = static_cast<float>(qinold + qoutold + qin + static_cast<double>(qlat) * len -
                                                     (leak < 0.0 ? leak : 0.0));
                if (tot <= 1.0e-30f) {
                    qout = 0.0;
                } else {
                    double stor = 0.0, rdepth = 0.0, rwidth = width;
                    ROUTE_CHAN(qin, qinold, qoutold, qlat, qout, stor, leak, l, seg, dt, rdepth, rwidth);
                    if (icalc >= 2) width = rwidth;
                }
                R(27) = static_cast<float>(qout);
                R(28) = static_cast<float>(qin);
                D.RCHLEAK8(l) += dt * leak;
                qavail = qin;
                qmid = (qin + qout) / 2.0;
                qtot = (qin + qout) / 2.0;
            }
            R(9) = static_cast<float>(qout);
            R(10) = static_cast<float>(qin);
            R(11) = static_cast<float>(leak);
            R(15) = static_cast<float>(stage);
            R(16) = static_cast<float>(cond);
            if (icalc > 0) R(7) = static_cast<float>(depth);
            if (icalc > 1) {
                R(5) = static_cast<float>(width);
                R(20) = static_cast<float>(wetperm);
            }
            D.RCHSTGSUB(l, ks) = stage;
            D.RCHWIDSUB(l, ks) = static_cast<float>(width);
            D.RCHPERSUB(l, ks) = static_cast<float>(wetperm);
            if (l == D.NSTRM) network_end(D, l, lakes);
            D.RCHFLWSAV(1, l) = static_cast<float>(qmid);
            D.RCHFLWSAV(2, l) = static_cast<float>(qtot);
            D.RCHFLWSAV(3, l) = static_cast<float>(leak);
            D.RCHFLWSAV(5, l) = static_cast<float>(qin);
            qtot_last[static_cast<std::size_t>(l)] = qavail;
            cond_last[static_cast<std::size_t>(l)] = cond;
            if (uzr && ks == nsub && G.IBOUND(j, i, k) > 0) {
                if (h < bot) {
                    const double l8 = routing ? D.RCHLEAK8(l) / DELT : D.RCHLEAK8(l);
                    D.NCOLWET[static_cast<std::size_t>(l)] =
                        CALC_UNSAT_INFIL(D, l, l8, nocell ? 0.0 : strhc1, depth, thick, qavail, icalc);
                    if (icalc == 1) {
                        const double l1 = D.UZCINFIL(1, l) * D.UZCWET(1, l) * len;
                        D.RCHLEAK8(l) = routing ? l1 * DELT : l1;
                    }
                }
                if (!steady && (h < bot || hold < bot)) {
                    uz_recharge[static_cast<std::size_t>(l)] =
                        sfr_unsat_route_fm(D, l, icalc, h, hold, static_cast<float>(DELT));
                }
            }
        }
    }
    // Terms of the cell equations, after the last sub-step.
    for (int l = 1; l <= D.NSTRM; ++l) {
        const int seg = D.RCHINT(4, l);
        const int icalc = D.SEGINT(1, seg);
        const int k = layer_of[static_cast<std::size_t>(l)];
        const int i = D.RCHINT(2, l), j = D.RCHINT(3, l);
        if (routing) D.RCHLEAK8(l) /= DELT;
        double stage = 0.0;
        for (int ks = 1; ks <= nsub; ++ks) stage += D.RCHSTGSUB(l, ks);
        stage /= nsub;
        const double bot = D.RCHREAL(4, l);
        double h = G.HNEW(j, i, k);
        double hold = D.RCHHOLD(l);
        if (std::fabs(static_cast<float>(hold) - B.HDRYC) < 1.0e-15f) hold = h;
        if (G.IBOUND(j, i, k) < 1) continue;
        double cond = cond_last[static_cast<std::size_t>(l)];
        if (icalc == 1) {
            double dy = 0.0;
            cond *= SMOOTH(stage - bot, dy);
        }
        if (D.IUNSAT == 1 && !steady && (icalc == 1 || icalc == 2)) {
            D.RCHRHS8(l) = uz_recharge[static_cast<std::size_t>(l)];
        } else if (h < bot) {
            D.RCHRHS8(l) = D.RCHLEAK8(l);
        }
        const double leak8 = D.RCHLEAK8(l);
        if (leak8 == 0.0) {
            if (h < bot || hold < bot) G.RSIDE(j, i, k) -= static_cast<float>(D.RCHRHS8(l));
        } else if (h < bot) {
            G.RSIDE(j, i, k) -= static_cast<float>(D.RCHRHS8(l));
        } else if (leak8 - qtot_last[static_cast<std::size_t>(l)] >= -1.0e-15) {
            G.RSIDE(j, i, k) -= static_cast<float>(leak8);
            if (!steady) G.RSIDE(j, i, k) -= static_cast<float>(D.RCHRHS8(l));
        } else {
            G.RSIDE(j, i, k) -= static_cast<float>(stage * cond);
            if (!steady) G.RSIDE(j, i, k) -= static_cast<float>(D.RCHRHS8(l));
            G.HCOEF(j, i, k) -= static_cast<float>(cond);
        }
    }
}
