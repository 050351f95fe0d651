#pragma once
// The depth and leakage of one reach found together: the reach's relation
// of flow to depth and the search that makes depth and leakage agree.
#include <cmath>

#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"

namespace sfr_detail {

// Flow, width and perimeter of a reach for a depth, by its relation
// (ICALC 2 to 4).
struct Rel {
    const GWFSFRMODULE::GWFSFRMODULE_DATA& D;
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
    GWFSFRMODULE::GWFSFRMODULE_DATA* uz = nullptr;
    float uzarea = 0.0f;
    double tol2 = 0.0;
    // ICALC 2 to 4: inflow and runoff, without the rain and
    // evapotranspiration that qtot holds on the width before the search.
    double q0 = 0.0;
    // The depth the reach had in the last sweep of this sub-step (0 or
    // below when it had none), from which it goes on where its relation
    // balances at several depths.
    double dprev = 0.0;
};

struct IterOut {
    double depth = 0, leak = 0, qtot = 0, qmid = 0, width = 0, wetperm = 1, k = 0;
};

// The depth and leakage of a reach that agree with each other: Newton steps
// on the flow mismatch at the middle of the reach inside a bracket, with
// bisection where they misbehave.
IterOut depth_leak(const GWFSFRMODULE::GWFSFRMODULE_DATA& D, const IterIn& in, const Rel& rel, int iout);

}  // namespace sfr_detail
