// Streamflow routing, formulate step: the downstream sweep of the network,
// the inflow of each segment (headwater, tributaries, diversions, lake
// outlets), the depth and leakage of each reach found together, routing
// through channel storage and the terms of the cell equations.
#include <algorithm>
#include <cmath>

#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "gwf2sfr7_reach.hpp"
#include "listing_out.hpp"

using GWFSFRMODULE::GWFSFRMODULE_DATA;

namespace sfr_detail {

// What a segment that ends in a lake hands it in one sweep: the flow left
// after its diversions, so that the water a diversion takes does not reach
// the lake as well, weighted by the sweep's share of the time step so that
// the sub-steps of a routed step add up to the volume they delivered.
void hand_to_lake(const GWFSFRMODULE_DATA& D, int k, water_link::WaterLink* lakes, double lake_share) {
    if (lakes) lakes->SEGLKQ(k) = static_cast<float>(lakes->SEGLKQ(k) + lake_share * D.SEGFLWOUT(k));
}

// A finished segment serves the diversions taken from it, in segment order,
// each from what the earlier ones left, and hands the rest to its lake.
void serve_diversions(GWFSFRMODULE_DATA& D, int src, water_link::WaterLink* lakes, double lake_share) {
    for (int j = 1; j <= D.NSS; ++j) {
        if (D.SEGDIV(1, j) != src) continue;
        double qd = D.SEGREAL(2, j);
        GWF2SFR7DIVERS(D.SEGDIV(2, j), D.SEGFLWOUT(src), qd);
        D.SEGDIVQ(j) = static_cast<float>(qd);
        D.SEGFLWOUT(src) = static_cast<float>(D.SEGFLWOUT(src) - qd);
    }
    hand_to_lake(D, src, lakes, lake_share);
}

// The inflow of the first reach of a segment (the segment head), after the
// segment just finished has been recorded and its diversions served.
double segment_head(GWFSFRMODULE_DATA& D, int l, double q, water_link::WaterLink* lakes, bool first_iteration, float w,
                    bool take_lake, double lake_share) {
    const int s = D.RCHINT(4, l);
    const int cls = D.SEGINT(3, s);
    if (cls == 5) q = D.SEGREAL(2, s);
    if (s >= 2) {
        const int k = D.RCHINT(4, l - 1);
        D.SEGFLWOUT(k) = D.RCHREAL(9, l - 1);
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
    if (s >= 2) serve_diversions(D, s - 1, lakes, lake_share);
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
void network_end(GWFSFRMODULE_DATA& D, int l, water_link::WaterLink* lakes, double lake_share) {
    const int s = D.RCHINT(4, l);
    D.SEGFLWOUT(s) = D.RCHREAL(9, l);
    serve_diversions(D, s, lakes, lake_share);
}

}  // namespace sfr_detail


namespace {

using namespace sfr_detail;

// What holds for every reach of one formulate call, and what the sub-steps
// leave for the terms of the cell equations.
struct FmRun {
    GWFSFRMODULE_DATA& D;
    GLOBAL::GLOBAL_DATA& G;
    const GWFBASMODULE::GWFBASMODULE_DATA& B;
    water_link::WaterLink* lakes;
    bool steady;
    float w;
    bool routing;
    int nsub;
    double DELT, dt;
    bool first_iteration, first_step;
    int kiter;
    double tol2;
    std::vector<double> qtot_last;
    std::vector<int> layer_of;
    std::vector<double> cond_last;
    // Rate that reaches the water table beneath each unsaturated reach.
    std::vector<double> uz_recharge;
};

// One reach in one sub-step.
struct Reach {
    int l = 0, ks = 0, seg = 0, nreach = 0, icalc = 0, k = 0, i = 0, j = 0;
    double qin = 0, depth = 0, h = 0, hold = 0, top = 0, bot = 0, thick = 0, len = 0, slope = 0, width = 0;
    double stage = 0, strhc1 = 0, kl = 0;
    bool nocell = false, noiter = false;
    double runof = 0, runoff2 = 0, precip = 0, etsw = 0;
    // Rain and evapotranspiration of a wide channel are rates per unit
    // width until they are taken on the reach's width.
    bool on_width = false;
    // Inflow and runoff, the water a wide channel has before rain and
    // evapotranspiration on its width.
    double q0 = 0;
    double qtot = 0, qmid = 0, cond = 0, wetperm = 1.0, leak = 0.0, qout = 0.0, qavail = 0.0;
    float fman = 0.0f;
    // The leakage of an unsaturated reach below its bed enters the
    // unsaturated zone beneath it.
    bool uzr = false;
    float uzarea = 0.0f;
};

// The reach's inflow, cell, head and bed before its depth is known.
void reach_start(FmRun& run, Reach& r, int l, int ks) {
    auto& D = run.D;
    auto& G = run.G;
    auto R = [&](int c) -> float& { return D.RCHREAL(c, l); };
    r.l = l;
    r.ks = ks;
    r.seg = D.RCHINT(4, l);
    r.nreach = D.RCHINT(5, l);
    r.icalc = D.SEGINT(1, r.seg);
    if (ks == 1) {
        D.RCHLEAK8(l) = 0.0;
        if (!run.steady) {
            R(27) = R(25);
            R(28) = R(26);
        } else {
            R(25) = R(9);
            R(26) = R(10);
        }
    }
    r.qin = R(10);
    if (r.nreach == 1) {
        r.qin = segment_head(D, l, r.qin, run.lakes, run.first_iteration, run.w, ks == 1, run.dt / run.DELT);
    } else {
        r.qin = D.RCHREAL(9, l - 1);
    }
    r.k = active_layer(G, D, l);
    r.i = D.RCHINT(2, l);
    r.j = D.RCHINT(3, l);
    run.layer_of[static_cast<std::size_t>(l)] = r.k;
    D.RCHRHS8(l) = 0.0;
    r.depth = R(7) < kTiny ? 0.0 : R(7);
    r.h = G.HNEW(r.j, r.i, r.k);
    r.hold = D.RCHHOLD(l);
    if (std::fabs(static_cast<float>(r.hold) - run.B.HDRYC) < 1.0e-15f) r.hold = r.h;
    r.top = R(3);
    r.bot = R(4);
    r.thick = R(8);
    r.len = R(1);
    r.slope = R(2);
    r.width = R(5);
    r.stage = r.top + r.depth;
    r.strhc1 = R(6);
    if (r.stage - r.h > 0.0) r.strhc1 *= D.STRLOSSFAC;
    if (under_lake(G, r.j, r.i, r.k, run.lakes)) {
        r.strhc1 = 0.0;
        r.nocell = true;
    }
    if (G.IBOUND(r.j, r.i, r.k) < 1) {
        r.strhc1 = 0.0;
        r.h = r.stage;
        r.nocell = true;
        if (r.icalc <= 1) r.noiter = true;
    }
    r.kl = r.len * r.strhc1;
    r.runof = R(12);
    r.runoff2 = R(24);
    r.precip = R(14);
    r.etsw = R(13);
    if (r.icalc == 1)
        r.fman = static_cast<float>(D.CMANN * r.width * std::sqrt(r.slope) / D.SEGREAL(16, r.seg));
    r.uzr = D.IUNSAT == 1 && (r.icalc == 1 || r.icalc == 2);
    if (r.uzr) {
        const int nc = r.icalc == 2 ? D.NUZCOL : 1;
        for (int c = 1; c <= nc; ++c) {
            r.uzarea += static_cast<float>(r.len * D.UZCWIDTH(c, l));
            D.UZCINFIL(c, l) = 0.0;
        }
    }
}

// Flow, depth and conductance from the inflow alone, the start of the
// iteration.
void first_estimate(FmRun& run, Reach& r, const Rel& rel) {
    if (r.icalc <= 1) {
        r.qtot = r.qin + r.runof + r.runoff2 + r.precip - r.etsw;
        r.qmid = r.qin + (r.runof + r.runoff2 + r.precip - r.etsw) / 2.0;
        if (r.qmid < kTiny) r.qmid = 0.0;
        run.D.RCHFLWSAV(4, r.l) = static_cast<float>(r.width);
        if (r.icalc == 1) {
            if (r.qtot < kTiny) r.qtot = 0.0;
            r.depth = r.qmid > 0.0 ? std::pow(r.qmid / r.fman, 0.6) : 0.0;
            if (r.depth < kTiny) {
                r.depth = 0.0;
                r.stage = r.top;
            } else {
                r.stage = r.top + r.depth;
            }
            r.cond = r.strhc1 * r.width * r.len / r.thick;
        }
        return;
    }
    r.qtot = r.qin + r.runof + r.runoff2;
    if (r.qtot < kTiny) r.qtot = 0.0;
    r.q0 = r.qtot;
    r.qmid = r.qin + (r.runof + r.runoff2) / 2.0;
    if (r.qmid < kTiny) {
        r.depth = 0.0;
        r.width = 0.0;
        r.wetperm = 1.0;
        r.qmid = 0.0;
        if (r.strhc1 <= 1.0e-15) r.noiter = true;
    }
    if (!r.noiter) {
        double qf = r.qmid;
        if (r.qmid < kTiny && r.top < r.h) qf = r.kl / r.thick * std::fabs(r.top - r.h);
        if (qf < kTiny) {
            r.depth = 0.0;
            r.width = 1.0;
            r.wetperm = 1.0;
        } else {
            rel.d_of_q(qf, r.depth, r.width, r.wetperm);
        }
    }
    r.qtot += (r.precip - r.etsw) * r.width;
    r.cond = r.strhc1 * r.wetperm * r.len / r.thick;
}

// Depth and leakage that agree with each other.
void iterate_reach(FmRun& run, Reach& r, const Rel& rel) {
    IterIn in{r.qin,    r.runof + r.runoff2, r.precip, r.etsw,  r.qtot,  r.qmid,  r.depth, r.h,
              r.top,    r.bot,               r.thick,  r.len,   r.strhc1, r.kl,   r.cond,  r.width,
              r.fman,   r.icalc,             r.seg,    r.nreach, r.l,     run.kiter, r.nocell};
    in.q0 = r.q0;
    in.dprev = run.D.RCHSTGSUB(r.l, r.ks) - r.top;
    if (r.uzr) {
        in.uz = &run.D;
        in.uzarea = r.uzarea;
        in.tol2 = run.tol2;
    }
    const IterOut o = depth_leak(run.D, in, rel, run.G.IOUT);
    r.depth = o.depth;
    r.leak = o.leak;
    r.qtot = o.qtot;
    r.qmid = o.qmid;
    // The conductance of the wide channel stays that before the iteration.
    if (r.icalc != 1) {
        r.width = o.width;
        r.wetperm = o.wetperm;
        r.cond = o.k * r.wetperm * r.len / r.thick;
    }
    r.stage = r.top + r.depth;
}

// A reach whose depth needs no iteration: dry, inactive or of a fixed
// depth; its leakage from the stage and the head directly.
void fixed_reach(FmRun& run, Reach& r) {
    if (r.icalc <= 1) {
        r.qtot = r.qin + r.runof + r.runoff2 + r.precip - r.etsw;
        r.qmid = r.qin + (r.runof + r.runoff2 + r.precip - r.etsw) / 2.0;
        if (r.qmid < kTiny) r.qmid = 0.0;
        if (r.icalc == 1) {
            double dy = 0.0;
            const double sm = SMOOTH(r.depth, dy);
            r.depth = r.qmid > kTiny && sm > 0.0 ? std::pow(r.qmid / (sm * r.fman), 0.6) : 0.0;
        }
    } else {
        r.depth = 0.0;
        r.width = dry_width(run.D, r.icalc, r.seg);
        r.wetperm = r.width;
        r.qtot = r.qin + r.runof + r.runoff2 + (r.precip - r.etsw) * r.width;
        r.qmid = r.qin + (r.runof + r.runoff2 + (r.precip - r.etsw) * r.width) / 2.0;
        if (r.qtot < kTiny) {
            r.qtot = 0.0;
            r.qmid = 0.0;
        }
    }
    // What evapotranspiration takes of a dry reach is settled once its gain
    // from the aquifer is known (dry_water).
    if ((r.nocell && r.icalc <= 1) || (r.icalc >= 2 && r.qmid < kTiny && r.strhc1 <= 1.0e-15)) {
        r.leak = 0.0;
        return;
    }
    r.cond = r.kl * r.width / r.thick;
    if (r.icalc >= 2) {
        r.precip *= r.width;
        r.etsw *= r.width;
        r.on_width = true;
    }
    if (r.qtot < kTiny) {
        // Dry: its water and outflow follow in dry_water.
        r.stage = r.top;
        if (r.top <= r.h) {
            const double gain = (r.h - r.top) * r.cond;
            r.leak = -gain;
        } else {
            r.leak = 0.0;
        }
    } else {
        r.leak = r.h >= r.bot ? (r.stage - r.h) * r.cond : (r.stage - r.bot) * r.cond;
        if (r.icalc == 1) {
            double dy = 0.0;
            r.leak *= SMOOTH(r.depth, dy);
        }
    }
}

// Above an unsaturated zone the leakage is what the zone takes.
void unsat_leak(FmRun& run, Reach& r) {
    auto& D = run.D;
    if (r.qtot > kTiny && r.h < r.bot) {
        double dy = 0.0;
        const double wper = r.icalc == 2 ? r.wetperm : r.width * SMOOTH(r.depth, dy);
        r.leak = CALCUNSATFLOBOT(D, r.l, r.depth, r.nocell ? 0.0 : r.strhc1, wper, r.thick, r.uzarea, r.len,
                                 run.tol2);
    } else {
        for (int c = 1; c <= D.NUZCOL; ++c) D.UZCINFIL(c, r.l) = 0.0;
    }
}

// A reach whose water runs out before its end: evapotranspiration takes no
// more than the inflow, runoff, rain and gain it has, and a losing bed
// nothing; the budget step books the same terms, so the water passed on is
// the water it books.
void dry_water(Reach& r) {
    if (r.icalc >= 2 && !r.on_width && (r.precip != 0.0 || r.etsw != 0.0)) {
        r.precip *= r.width;
        r.etsw *= r.width;
        r.on_width = true;
    }
    if (r.qin + r.runof + r.runoff2 + r.precip - r.etsw >= kTiny) return;
    r.qtot = dry_reach_water(r.qin, r.runof, r.runoff2, r.precip, r.etsw, r.leak);
}

// The outflow of the reach: what is left after leakage, or routed through
// channel storage over the sub-step.
void settle_outflow(FmRun& run, Reach& r) {
    auto& D = run.D;
    auto R = [&](int c) -> float& { return D.RCHREAL(c, r.l); };
    dry_water(r);
    r.leak = std::min(r.leak, r.qtot);
    r.qout = 0.0;
    r.qavail = r.qtot;
    if (!run.routing) {
        r.qout = r.qtot - r.leak;
        if (r.qout < kTiny) {
            r.leak = r.qtot;
            r.qout = 0.0;
            r.depth = 0.0;
            r.qmid = r.qtot / 2.0;
        }
        D.RCHLEAK8(r.l) = r.leak;
        return;
    }
    const float qlat = static_cast<float>((r.runof + r.runoff2 + r.precip - r.etsw) / r.len);
    // The channel is empty at the start of the simulation; the later
    // sub-steps of that step go on from the flows the earlier ones left.
    double qoutold = R(27), qinold = R(28);
    if (run.first_step && r.ks == 1) qoutold = qinold = 0.0;
    const float tot = static_cast<float>(qinold + qoutold + r.qin + static_cast<double>(qlat) * r.len -
                                         (r.leak < 0.0 ? r.leak : 0.0));
    if (tot <= 1.0e-30f) {
        r.qout = 0.0;
    } else {
        double stor = 0.0, rdepth = 0.0, rwidth = r.width;
        ROUTE_CHAN(r.qin, qinold, qoutold, qlat, r.qout, stor, r.leak, r.l, r.seg, run.dt, rdepth, rwidth);
        if (r.icalc >= 2) r.width = rwidth;
    }
    R(27) = static_cast<float>(r.qout);
    R(28) = static_cast<float>(r.qin);
    D.RCHLEAK8(r.l) += run.dt * r.leak;
    r.qavail = r.qin;
    r.qmid = (r.qin + r.qout) / 2.0;
    r.qtot = (r.qin + r.qout) / 2.0;
}

// The reach's values as the network, the budget and the next sub-step see
// them.
void store_reach(FmRun& run, const Reach& r) {
    auto& D = run.D;
    const int l = r.l, ks = r.ks;
    auto R = [&](int c) -> float& { return D.RCHREAL(c, l); };
    R(9) = static_cast<float>(r.qout);
    R(10) = static_cast<float>(r.qin);
    R(11) = static_cast<float>(r.leak);
    R(15) = static_cast<float>(r.stage);
    R(16) = static_cast<float>(r.cond);
    if (r.icalc > 0) R(7) = static_cast<float>(r.depth);
    if (r.icalc > 1) {
        R(5) = static_cast<float>(r.width);
        R(20) = static_cast<float>(r.wetperm);
    }
    D.RCHSTGSUB(l, ks) = r.stage;
    D.RCHWIDSUB(l, ks) = static_cast<float>(r.width);
    D.RCHPERSUB(l, ks) = static_cast<float>(r.wetperm);
    if (l == D.NSTRM) network_end(D, l, run.lakes, run.dt / run.DELT);
    D.RCHFLWSAV(1, l) = static_cast<float>(r.qmid);
    D.RCHFLWSAV(2, l) = static_cast<float>(r.qtot);
    D.RCHFLWSAV(3, l) = static_cast<float>(r.leak);
    D.RCHFLWSAV(5, l) = static_cast<float>(r.qin);
    run.qtot_last[static_cast<std::size_t>(l)] = r.qavail;
    run.cond_last[static_cast<std::size_t>(l)] = r.cond;
}

// After the last sub-step: the leakage spread over the columns of the
// unsaturated zone and routed down to the water table.
void unsat_infiltration(FmRun& run, const Reach& r) {
    auto& D = run.D;
    const int l = r.l;
    if (r.h < r.bot) {
        const double l8 = run.routing ? D.RCHLEAK8(l) / run.DELT : D.RCHLEAK8(l);
        D.NCOLWET[static_cast<std::size_t>(l)] =
            CALC_UNSAT_INFIL(D, l, l8, r.nocell ? 0.0 : r.strhc1, r.depth, r.thick, r.qavail, r.icalc);
        if (r.icalc == 1) {
            const double l1 = D.UZCINFIL(1, l) * D.UZCWET(1, l) * r.len;
            D.RCHLEAK8(l) = run.routing ? l1 * run.DELT : l1;
        }
    }
    if (!run.steady && (r.h < r.bot || r.hold < r.bot)) {
        run.uz_recharge[static_cast<std::size_t>(l)] =
            sfr_unsat_route_fm(D, l, r.icalc, r.h, r.hold, static_cast<float>(run.DELT));
    }
}

// One reach in one sub-step of the downstream sweep.
void formulate_reach(FmRun& run, int l, int ks) {
    Reach r;
    reach_start(run, r, l, ks);
    const Rel rel{run.D, r.icalc, r.seg, r.nreach, r.slope};
    first_estimate(run, r, rel);
    bool iterate = r.icalc >= 1 && !r.noiter && (r.top < r.h || r.qtot >= kTiny);
    if (r.icalc == 1 && !(r.stage > r.top || r.top < r.h)) iterate = false;
    if (iterate) {
        iterate_reach(run, r, rel);
    } else {
        fixed_reach(run, r);
    }
    if (r.uzr) unsat_leak(run, r);
    settle_outflow(run, r);
    store_reach(run, r);
    if (r.uzr && ks == run.nsub && run.G.IBOUND(r.j, r.i, r.k) > 0) unsat_infiltration(run, r);
}

// A head that turns back by at least this share of the change before it
// has not begun to settle.
constexpr double kTurnBack = 0.5;

// The slope of a reach's leakage over its cell's head that its term in the
// cell equation carries at head h, where its leakage is leak; 0 for the
// plain conductance to the stage. The plain term holds the stage where the
// reach's depth left it, so the cell's head follows the stage, the depth
// follows the head and the leakage with them; where the leakage changes
// much faster with the head than the conductance says (a channel whose
// width jumps with its depth), each iteration overshoots the last and the
// head swings between two values for ever. Once it has turned back twice
// running without settling, the term carries the slope the leakage showed
// over the last two heads, a secant step on the cell's balance, for the
// rest of the time step. Head changes within tol say nothing about the
// slope and leave it as it was.
double swing_slope(GWFSFRMODULE::ReachSwing& sw, int kiter, double h, double leak, double tol) {
    if (kiter == 1) sw = GWFSFRMODULE::ReachSwing{};
    if (sw.seen > 0) {
        const double dh = h - sw.h;
        if (std::fabs(dh) <= tol) return sw.on ? sw.slope : 0.0;
        const bool back = sw.seen > 1 && dh * sw.dh < 0.0 && std::fabs(dh) >= kTurnBack * std::fabs(sw.dh);
        sw.turns = back ? sw.turns + 1 : 0;
        if (sw.turns >= 2) sw.on = true;
        if (sw.on) {
            // A leakage that rises with the head would be no slope the cell
            // can balance against: the plain term then.
            const double chord = (leak - sw.leak) / dh;
            sw.slope = chord < 0.0 && std::isfinite(chord) ? chord : 0.0;
        }
        sw.dh = dh;
    }
    sw.h = h;
    sw.leak = leak;
    ++sw.seen;
    return sw.on ? sw.slope : 0.0;
}

// Terms of the cell equations, after the last sub-step.
void cell_terms(FmRun& run) {
    auto& D = run.D;
    auto& G = run.G;
    for (int l = 1; l <= D.NSTRM; ++l) {
        const int seg = D.RCHINT(4, l);
        const int icalc = D.SEGINT(1, seg);
        const int k = run.layer_of[static_cast<std::size_t>(l)];
        const int i = D.RCHINT(2, l), j = D.RCHINT(3, l);
        if (run.routing) D.RCHLEAK8(l) /= run.DELT;
        double stage = 0.0;
        for (int ks = 1; ks <= run.nsub; ++ks) stage += D.RCHSTGSUB(l, ks);
        stage /= run.nsub;
        const double bot = D.RCHREAL(4, l);
        double h = G.HNEW(j, i, k);
        double hold = D.RCHHOLD(l);
        if (std::fabs(static_cast<float>(hold) - run.B.HDRYC) < 1.0e-15f) hold = h;
        // The swing of a reach's term is followed only while its cell is
        // active and the term head-dependent.
        auto& sw = D.SWING[static_cast<std::size_t>(l)];
        if (G.IBOUND(j, i, k) < 1) {
            sw = GWFSFRMODULE::ReachSwing{};
            continue;
        }
        double cond = run.cond_last[static_cast<std::size_t>(l)];
        if (icalc == 1) {
            double dy = 0.0;
            cond *= SMOOTH(stage - bot, dy);
        }
        if (D.IUNSAT == 1 && !run.steady && (icalc == 1 || icalc == 2)) {
            D.RCHRHS8(l) = run.uz_recharge[static_cast<std::size_t>(l)];
        } else if (h < bot) {
            D.RCHRHS8(l) = D.RCHLEAK8(l);
        }
        const double leak8 = D.RCHLEAK8(l);
        // A bed that takes all the water the reach has loses a fixed rate.
        // A gain stays head-dependent even where evapotranspiration takes
        // all of it: as a fixed rate it would swing the cell's head from
        // iteration to iteration.
        if (leak8 == 0.0) {
            sw = GWFSFRMODULE::ReachSwing{};
            if (h < bot || hold < bot) G.RSIDE(j, i, k) -= static_cast<float>(D.RCHRHS8(l));
        } else if (h < bot) {
            sw = GWFSFRMODULE::ReachSwing{};
            G.RSIDE(j, i, k) -= static_cast<float>(D.RCHRHS8(l));
        } else if (leak8 > 0.0 && leak8 - run.qtot_last[static_cast<std::size_t>(l)] >= -1.0e-15) {
            sw = GWFSFRMODULE::ReachSwing{};
            G.RSIDE(j, i, k) -= static_cast<float>(leak8);
            if (!run.steady) G.RSIDE(j, i, k) -= static_cast<float>(D.RCHRHS8(l));
        } else {
            const double leak = cond * (stage - h);
            const double slope = swing_slope(sw, run.kiter, h, leak, D.DLEAK);
            if (slope < 0.0) {
                // The leakage at this head and its change with the head.
                G.RSIDE(j, i, k) -= static_cast<float>(leak - slope * h);
                G.HCOEF(j, i, k) += static_cast<float>(slope);
            } else {
                G.RSIDE(j, i, k) -= static_cast<float>(stage * cond);
                G.HCOEF(j, i, k) -= static_cast<float>(cond);
            }
            if (!run.steady) G.RSIDE(j, i, k) -= static_cast<float>(D.RCHRHS8(l));
        }
    }
}

}  // namespace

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
    const std::size_t n = static_cast<std::size_t>(D.NSTRM) + 1;
    FmRun run{D,
              G,
              B,
              lakes,
              steady,
              w,
              routing,
              nsub,
              DELT,
              dt,
              KKITER == 1 && KKSTP == 1 && KKPER == 1,
              std::fabs(B.TOTIM - B.DELT) < 1.0e-10f,
              KKITER,
              std::max(5.0e-8, 1.0e-12 / dt),
              std::vector<double>(n, 0.0),
              std::vector<int>(n, 0),
              std::vector<double>(n, 0.0),
              std::vector<double>(D.IUNSAT == 1 ? n : 0, 0.0)};
    for (int ks = 1; ks <= nsub; ++ks) {
        for (int l = 1; l <= D.NSTRM; ++l) formulate_reach(run, l, ks);
    }
    cell_terms(run);
}
