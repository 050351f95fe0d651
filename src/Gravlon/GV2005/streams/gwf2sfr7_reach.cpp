// Streamflow routing: the depth and leakage of a reach found together, and
// routing through channel storage.
#include "gwf2sfr7_reach.hpp"

#include <algorithm>
#include <cmath>

#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;
using namespace sfr_detail;

// How close a depth search on a bracket closes, as a fraction of DLEAK: as
// close as a Newton pass that converged leaves the depth, so that the depth
// of a reach does not jump by DLEAK between outer iterations as one or the
// other ends the search.
constexpr double kClose = 1.0e-3;

// Two depths of a reach closer than this many DLEAK are one balance of its
// relation: the mismatch of single-precision pieces is noise that close.
constexpr double kApart = 10.0;

// What a trial at the current depth decided.
enum class Trial { kNewton, kBisect, kDry };

// The search of depth_leak: its bracket [DA, DB], the current depth D1 and
// what the Newton steps and bisections carry from one pass to the next.
class DepthSearch {
public:
    DepthSearch(const GWFSFRMODULE_DATA& d, const IterIn& i, const Rel& r)
        : D(d), in(i), rel(r), E(0.999 * d.DLEAK), dfloor(static_cast<double>(d.DLEAK) * 1.0e-6),
          hb(i.h > i.bot ? i.h : i.bot), top(i.top), h(i.h), one(i.icalc == 1), pe_base(i.ppt - i.et),
          uzl(i.uz != nullptr && !(i.h > i.bot)), WN(one ? i.width : 0.0) {}

    // The first bracket from the depth of the last iteration.
    void bracket();
    // One pass: a trial at D1, then a Newton step or a bisection. True when
    // the reach turned out dry; its depth is then in dry_depth.
    bool pass(double& dry_depth);
    double change_now() const { return change; }
    double depth() const { return dlast; }
    // A relation's reach at the end of its passes: true when their depth
    // holds against the relation at that depth alone, or when a search on a
    // bracket of that mismatch found one that does (dry is then set when it
    // lies at the depth floor); false when no bracket was found and the
    // passes' depth stands unconverged.
    bool confirm(bool& dry);
    // Where the relation balances at several depths at this head, the one
    // the reach goes on with from its depth prev of the last sweep: the
    // first balance reached from prev in the direction its mismatch points.
    // dry is set when that lies at the depth floor.
    void follow(double prev, bool& dry);
    void warn(int iout) const;
    IterOut result() const;
    IterOut dry(double depth) const;

private:
    double s(double d) { return SMOOTH(d, dydx); }
    double qman(double d) { return s(d) * in.fman * std::pow(d, 5.0 / 3.0); }
    static double dman(double q, double sm, float fman) {
        const double v = q / (sm * fman);
        return v > 0.0 ? std::pow(v, 0.6) : 0.0;
    }
    double dman(double q, double sm) const { return dman(q, sm, in.fman); }
    double dq_rel(double q, double& w, double& p) const {
        double d = 0.0;
        rel.d_of_q(q, d, w, p);
        return d;
    }
    double zone(double d, double k, double wper, double darcy) const {
        if (!uzl) return darcy;
        return CALCUNSATFLOBOT(*in.uz, in.l, d, in.nocell ? 0.0 : k, wper, in.thick, in.uzarea, in.len, in.tol2);
    }
    double pe_of(double w) const {
        if (w <= kTiny) return pe_base < kTiny ? 0.0 : pe_base;
        return pe_base * w;
    }
    // The most a losing bed can take at a width's rain and
    // evapotranspiration pe: the inflow and runoff with pe counted once,
    // and nothing where evapotranspiration takes all of it.
    double water(double pe) const { return std::max(0.0, in.q0 + pe); }
    // The flow at the middle of the reach at a width's rain and
    // evapotranspiration pe and a leakage leak. Evapotranspiration takes no
    // more of the inflow, runoff and rain than they hold, as in a channel of
    // fixed width (ICALC 1), whose middle flow before leakage is never below
    // 0; a gain from the aquifer is carried on top, and what
    // evapotranspiration takes of the gain is settled with the outflow
    // (dry_water). Consumed here, the gain would leave a channel whose width
    // shrinks with its flow no width to gain through, and the head of its
    // cell would swing between a channel and none from one iteration to the
    // next.
    double mid_flow(double pe, double leak) const { return std::max(0.0, in.qmid0 + pe / 2.0) - leak / 2.0; }
    // Width and perimeter slopes of the relation at a depth.
    void deriv(double d, double& dw, double& dp) const;
    Trial trial_wide(double D2, double& M1, double& M2, double& L1, double& DN, double& f);
    Trial trial_relation(double D2, double& M1, double& M2, double& L1, double& DN, double& f);
    // The Newton step from D1; true when it fell back to bisection (DN, f).
    bool newton(double D2, double M1, double M2, double L1, double& DN, double& f);
    // The leakage and the depth it leaves at a new depth (wide channel).
    double wide_at(double& DNEW);
    // The same by the relation; bis is set when the leakage took too much.
    double relation_at(double& DNEW, bool& bis);
    void take_bisection(double DN, double f);
    // A depth's own state: the relation's width and perimeter at it (not
    // those extrapolated by the last step), the bed conductivity of its own
    // stage, the leakage at most the water the reach has, and the flow
    // mismatch at the middle of the reach.
    struct Probe {
        double d = 0, m = 0, leak = 0, w = 0, p = 1, k = 0;
        bool all_lost = false;
    };
    Probe probe(double d) const;
    // Closes the bracket from lo (mismatch at least 0) to hi (below 0):
    // secant steps kept inside it, bisection where two of them do not
    // halve it. The end of the smaller mismatch is the depth.
    Probe refine(Probe& lo, Probe& hi) const;
    // Ends the search at r, the bracket it closed having been spread wide.
    void settle(const Probe& r, double spread, bool& dry);

    const GWFSFRMODULE_DATA& D;
    const IterIn& in;
    const Rel& rel;
    const double E, dfloor, hb, top, h;
    const bool one;
    const double pe_base;
    const bool uzl;
    double dydx = 0.0;
    double DA = 0.0, DB = 0.0, FA = 0.0, D1 = 0.0;
    double PREV = 1.0e6, DELTA = 0.0, LPREV = 0.0;
    int NSIGN = 0, NOSC = 0;
    double change = 1.0, change_prev = 1.0;
    double LN = 0.0, WN, PN = 1.0, dlast = 0.0;
    double K = 0.0;
    // The last leakage was all the water the reach has.
    bool all_lost = false;
};

void DepthSearch::bracket() {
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
        const double qb = water(PEB) <= LB ? water(PEB) / 2.0 : in.qmid0;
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
    D1 = DB / 2.0;
    DELTA = E;
    dlast = D1;
    K = in.k0;
}

bool DepthSearch::pass(double& dry_depth) {
    const double D2 = D1 + 2.0 * E;
    K = in.nocell ? 0.0 : (top + D1 - h <= 0.0 ? D.RCHREAL(6, in.l) : D.RCHREAL(6, in.l) * D.STRLOSSFAC);
    double M1 = 0, M2 = 0, L1 = 0, DN = 0, f = 0;
    const Trial t = one ? trial_wide(D2, M1, M2, L1, DN, f) : trial_relation(D2, M1, M2, L1, DN, f);
    if (t == Trial::kDry) {
        dry_depth = DN;
        return true;
    }
    const bool bisected = t == Trial::kBisect || newton(D2, M1, M2, L1, DN, f);
    if (bisected) take_bisection(DN, f);
    dlast = D1;
    return false;
}

Trial DepthSearch::trial_wide(double D2, double& M1, double& M2, double& L1, double& DN, double& f) {
    const double cnd = in.nocell ? 0.0 : in.cond1;
    const double Q1 = qman(D1), Q2 = qman(D2);
    L1 = zone(D1, K, in.width * s(D1), s(D1) * cnd * (D1 + top - hb));
    const double L2 = zone(D2, K, in.width * s(D2), s(D2) * cnd * (D2 + top - hb));
    if (L1 < in.qtot) {
        M1 = in.qmid0 - L1 / 2.0 - Q1;
        M2 = in.qmid0 - L2 / 2.0 - Q2;
        return Trial::kNewton;
    }
    DN = (DA + D1) / 2.0;
    DB = D1;
    LN = zone(DN, K, in.width * s(DN), s(DN) * cnd * (DN + top - hb));
    if (in.qmid0 < LN / 2.0) LN = in.qtot;
    const double sm = s(DN);
    const double depthn = sm > 0.0 ? dman(in.qmid0 - LN / 2.0, sm) : 0.0;
    f = DN - depthn;
    return Trial::kBisect;
}

void DepthSearch::deriv(double d, double& dw, double& dp) const {
    double lo = d * (1.0 - E), hi = d * (1.0 + E);
    if (lo < kTiny) lo = d;
    if (hi < kTiny) hi = E;
    double qa = 0, wa = 0, pa = 0, qb = 0, wb = 0, pb = 0;
    rel.q_of_d(lo, qa, wa, pa);
    rel.q_of_d(hi, qb, wb, pb);
    dw = hi != lo ? (wb - wa) / (hi - lo) : 0.0;
    dp = hi != lo ? (pb - pa) / (hi - lo) : 0.0;
}

Trial DepthSearch::trial_relation(double D2, double& M1, double& M2, double& L1, double& DN, double& f) {
    double Q1 = 0, W1 = 0, P1 = 0, Q2 = 0, W2 = 0, P2 = 0;
    rel.q_of_d(D1, Q1, W1, P1);
    rel.q_of_d(D2, Q2, W2, P2);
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
    if (water(PE1) < L1) {
        DN = (DA + DB) / 2.0;
        double QNr = 0, WNr = 0, PNr = 0;
        rel.q_of_d(DN, QNr, WNr, PNr);
        LN = zone(DN, K, PNr, kl * PNr / in.thick * (DN + top - hb));
        all_lost = LN >= water(PE1);
        if (all_lost) LN = water(PE1);
        const double QN = mid_flow(PE1, LN);
        double w = 0, p = 0;
        const double depthn = dq_rel(QN, w, p);
        WN = WNr;
        PN = PNr;
        if (DN > dfloor) {
            f = DN - depthn;
            return Trial::kBisect;
        }
        return Trial::kDry;
    }
    if (D1 <= dfloor) {
        DN = D1;
        return Trial::kDry;
    }
    M1 = mid_flow(PE1, L1) - Q1;
    M2 = mid_flow(PE2, L2) - Q2;
    return Trial::kNewton;
}

bool DepthSearch::newton(double D2, double M1, double M2, double L1, double& DN, double& f) {
    const double S = D1 != D2 ? (M1 - M2) / (D1 - D2) : 0.0;
    const double STEP = std::fabs(S) <= kTiny ? 0.0 : -M1 / S;
    double DNEW = D1 + STEP;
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
    const double depthn = one ? wide_at(DNEW) : relation_at(DNEW, bis);
    if (bis) {
        DN = DNEW;
        f = DNEW - depthn;
        return true;
    }
    change_prev = change;
    change = std::fabs(STEP);
    PREV = STEP;
    D1 = DNEW;
    DELTA = PREV;
    LPREV = L1;
    return false;
}

double DepthSearch::wide_at(double& DNEW) {
    const double cnd = in.nocell ? 0.0 : in.cond1;
    const double sm = s(DNEW);
    LN = zone(DNEW, K, sm * in.width, sm * cnd * (DNEW + top - hb));
    WN = sm * in.width;
    if (LN >= in.qtot) {
        LN = in.qtot;
        if (std::fabs(DA - DB) <= dfloor && sm > 0.0) DNEW = dman(in.qmid0 - in.qtot / 2.0, sm);
    }
    return sm > 0.0 ? dman(in.qmid0 - LN / 2.0, sm) : 0.0;
}

double DepthSearch::relation_at(double& DNEW, bool& bis) {
    const double kl = in.nocell ? 0.0 : K;
    double q = 0;
    rel.q_of_d(DNEW, q, WN, PN);
    double PEN = pe_of(WN);
    LN = zone(DNEW, K, PN, kl * PN * in.len / in.thick * (DNEW + top - hb));
    all_lost = false;
    if (LN > water(PEN)) {
        bis = true;
        DNEW = (DA + DB) / 2.0;
        rel.q_of_d(DNEW, q, WN, PN);
        PEN = pe_of(WN);
        LN = zone(DNEW, K, PN, kl * PN * in.len / in.thick * (DNEW + top - hb));
        all_lost = LN >= water(PEN);
        if (all_lost) LN = water(PEN);
    }
    const double QN = mid_flow(PEN, LN);
    double w = 0, p = 0;
    return dq_rel(QN, w, p);
}

void DepthSearch::take_bisection(double DN, double f) {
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

void DepthSearch::warn(int iout) const {
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, fmt("(5X,'*** WARNING *** SFR FAILED TO ','CONVERGE FOR SEGMENT',I7,' REACH NO.',I7,"
                                "' GRAVLON ITERATION IS',I7,' LAST ITERATION',1P,E21.10,' PREVIOUS ITERATION',"
                                "E21.10)",
                                {in.seg, in.nreach, in.kiter, change, change_prev}));
}

// A reach that carries no water past its bed: no leakage, no width.
IterOut DepthSearch::dry(double depth) const {
    IterOut o;
    o.depth = depth;
    o.leak = 0.0;
    o.width = 0.0;
    o.wetperm = 1.0;
    o.k = K;
    o.qtot = in.qin + in.runof;
    o.qmid = in.qin + in.runof / 2.0;
    return o;
}

DepthSearch::Probe DepthSearch::probe(double d) const {
    Probe r;
    r.d = d;
    double q = 0.0;
    rel.q_of_d(d, q, r.w, r.p);
    r.k = in.nocell ? 0.0 : (top + d - h <= 0.0 ? D.RCHREAL(6, in.l) : D.RCHREAL(6, in.l) * D.STRLOSSFAC);
    const double pe = pe_of(r.w);
    r.leak = zone(d, r.k, r.p, r.k * r.p * in.len / in.thick * (d + top - hb));
    r.all_lost = r.leak >= water(pe);
    if (r.all_lost) r.leak = water(pe);
    r.m = mid_flow(pe, r.leak) - q;
    return r;
}

DepthSearch::Probe DepthSearch::refine(Probe& lo, Probe& hi) const {
    const double tol = kClose * D.DLEAK;
    // The mismatch of an end kept twice running counts half, so that the
    // secant steps do not creep towards the root from one side only.
    double mlo = lo.m, mhi = hi.m;
    int moved = 0;  // the end the last step moved: -1 lo, 1 hi
    double width_before = hi.d - lo.d;
    for (int n = 0; n < 200 && hi.d - lo.d > tol; ++n) {
        const double w = hi.d - lo.d;
        double x = lo.d + w * mlo / (mlo - mhi);
        // Every second step, two that did not halve the bracket give way to
        // a bisection, as does a step that left it; none lands closer to an
        // end than a quarter of the tolerance, so the last one can close
        // the bracket.
        const bool slow = n > 0 && n % 2 == 0 && w > 0.5 * width_before;
        if (n > 0 && n % 2 == 0) width_before = w;
        if (slow || !(x > lo.d && x < hi.d)) x = lo.d + 0.5 * w;
        x = std::min(std::max(x, lo.d + 0.25 * tol), hi.d - 0.25 * tol);
        const Probe t = probe(x);
        if (t.m == 0.0) {
            lo = hi = t;
            return t;
        }
        if (t.m > 0.0) {
            lo = t;
            mlo = t.m;
            if (moved < 0) mhi /= 2.0;
            moved = -1;
        } else {
            hi = t;
            mhi = t.m;
            if (moved > 0) mlo /= 2.0;
            moved = 1;
        }
    }
    return std::fabs(lo.m) <= std::fabs(hi.m) ? lo : hi;
}

bool DepthSearch::confirm(bool& dry) {
    dry = false;
    const double tol = D.DLEAK;
    const Probe at = probe(D1);
    if (at.m == 0.0) return true;
    // The passes judge convergence on their last step, taken on widths
    // extrapolated by the step before and on slopes over a relative DLEAK of
    // the depth, which a relation of single-precision pieces leaves mostly
    // noise: a small step is then no sign of a small mismatch. The depth
    // stands when the mismatch of the relation at that depth alone changes
    // sign within DLEAK of it and the secant through the two puts the root
    // within the closing tolerance of it; a Newton pass that truly
    // converged leaves it closer than that.
    const bool up = at.m > 0.0;
    Probe near = probe(up ? D1 + tol : std::max(0.0, D1 - tol));
    Probe lo, hi;
    if (up ? near.m <= 0.0 : near.m >= 0.0) {
        if (std::fabs(near.d - D1) * at.m / (at.m - near.m) <= kClose * tol) return true;
        lo = up ? at : near;
        hi = up ? near : at;
    } else {
        // Otherwise bracket the sign change, widening by fourfold steps
        // from the depth the passes ended with (a depth of 0 carries no
        // flow, so the mismatch there is at least 0).
        bool found = false;
        double step = 4.0 * tol;
        for (int n = 0; n < 60 && !found; ++n, step *= 4.0) {
            const double d = up ? near.d + step : std::max(0.0, near.d - step);
            const Probe t = probe(d);
            found = up ? t.m <= 0.0 : (t.m >= 0.0 || d <= 0.0);
            if (found) {
                (up ? hi : lo) = t;
                (up ? lo : hi) = near;
            } else {
                near = t;
            }
        }
        if (!found) return false;
    }
    const Probe r = refine(lo, hi);
    settle(r, hi.d - lo.d, dry);
    return true;
}

void DepthSearch::settle(const Probe& r, double spread, bool& dry) {
    change_prev = change;
    change = spread;
    D1 = dlast = r.d;
    LN = r.leak;
    WN = r.w;
    PN = r.p;
    K = r.k;
    all_lost = r.all_lost;
    dry = r.d <= dfloor;
}

void DepthSearch::follow(double prev, bool& dry) {
    // A channel whose sides open and close again (a flat bench, an
    // overbank) can balance its gain or loss at two or three depths at one
    // head; the search finds whichever its bracket leads to, which changes
    // with the head. Jumping between them from one outer iteration to the
    // next switches the cell's head between the heads that each of them
    // gives, and the iterations never settle. The first balance on the side
    // of the last depth where the mismatch points is the one the reach was
    // moving towards; one where the mismatch turns from a surplus to a
    // deficit with depth, as every such first balance does.
    const double tol = D.DLEAK;
    const double apart = kApart * tol;
    const double r = dlast;
    if (!(prev > dfloor) || std::fabs(prev - r) <= apart) return;
    Probe near = probe(prev);
    if (near.m == 0.0) {
        settle(near, 0.0, dry);
        return;
    }
    const bool up = near.m > 0.0;
    // The passes' depth lies that way: no other balance comes before it
    // when the mismatch keeps its sign up to it.
    const bool toward = up == (r > prev);
    const double last = up ? r - apart : r + apart;
    // Steps grow fourfold but stay below a hundredth of the last depth, and
    // where the mismatch shrinks they go no further than the line through
    // the last two reaches 0: a mismatch that crosses 0 and comes back
    // between two balances close together bends away from 0 there, so that
    // line meets 0 before the mismatch does, and the pair is not stepped
    // over.
    const double cap = std::max(4.0 * tol, 0.01 * prev);
    const double way = up ? 1.0 : -1.0;
    Probe far, behind;
    bool found = false, have_behind = false;
    double step = 4.0 * tol;
    for (int n = 0; n < 200 && !found; ++n) {
        double st = step;
        if (have_behind) {
            const double k = (near.m - behind.m) / (near.d - behind.d);
            const double dist = k != 0.0 ? -way * near.m / k : 0.0;
            if (dist > 0.0) st = std::min(st, dist + 4.0 * tol);
        }
        double d = std::max(0.0, near.d + way * st);
        const bool past = toward && (up ? d >= last : d <= last);
        if (past) d = last;
        far = probe(d);
        found = up ? far.m <= 0.0 : (far.m >= 0.0 || d <= 0.0);
        if (!found && past) return;
        if (!found) {
            behind = near;
            have_behind = true;
            near = far;
            step = std::min(4.0 * st, cap);
        }
    }
    if (!found) return;
    Probe lo = up ? near : far;
    Probe hi = up ? far : near;
    if (lo.d - apart <= r && r <= hi.d + apart) return;
    const Probe t = refine(lo, hi);
    settle(t, hi.d - lo.d, dry);
}

IterOut DepthSearch::result() const {
    IterOut o;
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
        // A bed that took all the water takes it on the width the search
        // ends with, which the outflow and the budget step use.
        if (all_lost) o.leak = std::max(0.0, o.qtot);
        o.qmid = in.qin + (in.runof + pe_base * WN - o.leak) / 2.0;
    }
    return o;
}

}  // namespace

namespace sfr_detail {

// The search runs for every reach in every iteration: its steps and the
// relation of the reach are compiled into one body.
[[gnu::flatten]] IterOut depth_leak(const GWFSFRMODULE_DATA& D, const IterIn& in, const Rel& rel, int iout) {
    DepthSearch search(D, in, rel);
    search.bracket();
    int n = 0;
    bool done = false;
    while (!done && n < 100) {
        ++n;
        double dry_depth = 0.0;
        if (search.pass(dry_depth)) return search.dry(dry_depth);
        if (search.change_now() < D.DLEAK) done = true;
    }
    // A relation's depth is held to the relation itself, whether the passes
    // converged or ran out.
    if (in.icalc >= 2) {
        bool dry = false;
        done = search.confirm(dry);
        if (done && !dry) search.follow(in.dprev, dry);
        if (dry) return search.dry(search.depth());
    }
    if (!done) search.warn(iout);
    return search.result();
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
