// Unsaturated-zone flow package: kinematic-wave routing of one column over
// a time step.
#include "gwf2uzf1.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2uzf1_wave.hpp"
#include "listing_out.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"

namespace gwf2uzf1 {

namespace {

using GWFUZFMODULE::GWFUZFMODULE_DATA;

// The threshold written as a single-precision constant.
const double kTiny7 = static_cast<double>(1.0e-7f);

// A full wave list ends the run: two lines, on the console and in the
// listing file.
[[noreturn]] void too_many_waves(const UzfRoute& r, int nw, const std::string& console, const std::string& listing) {
    const int iout = GLOBAL::g->IOUT;
    const std::string tail = fio::list_record({r.cell, nw, r.col, r.row});
    VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({console.substr(0, console.find('|'))}) + tail +
                                     fio::list_record({console.substr(console.find('|') + 1)}),
                                 1);
    listing_out::line(iout, fio::list_record({listing.substr(0, listing.find('|'))}) + tail +
                                fio::list_record({listing.substr(listing.find('|') + 1)}));
    vesk::stop(1, "TOO MANY WAVES IN UNSAT CELL");
}

// Scales 1.0e-9 metres per day to the model's units, so that flux changes are judged alike in any
// of them. Days with metres keep the factor 1; seconds with feet give 1.0e-9 / 86400 / 0.3048,
// about 3.8e-14.
double wave_tolerance(int itmuni, int lencode) {
    double t = 1.0;
    switch (itmuni) {
        case 1:
            t = 1.0 / 86400.0;
            break;
        case 2:
            t = 1.0 / 1440.0;
            break;
        case 3:
            t = 1.0 / 24.0;
            break;
        case 5:
            t = 365.0;
            break;
        default:
            break;
    }
    double l = 1.0;
    if (lencode == 1) {
        l = 1.0 / static_cast<double>(0.3048f);
    } else if (lencode == 3) {
        l = 100.0;
    }
    return 1.0e-9 * t * l;
}

// Moves every wave but the bottom one by time t; fan members follow their
// head's depth.
void advance_waves(const UzfRoute& r, int n, double t) {
    const WaveList& w = r.w;
    const double e = r.soil.eps;
    // Wave 1 rests at the water table, so the walk starts at 2. It must go up in index, because a
    // fan is placed from D(k - 1), which has to hold its new depth already.
    int k = 2;
    while (k <= n) {
        const int nf = w.N(k);
        if (nf == 0) {
            w.D(k) += w.S(k) * t;
            ++k;
            continue;
        }
        for (int m = k; m <= k + nf - 1; ++m) {
            // N(k) > 0 means that waves k to k + N(k) - 1 hang on wave k - 1. With residual 0.1,
            // contents 0.3 for the head and 0.2 for the first member, and eps 4, the ratio is
            // 0.1505 / 0.2 = 0.7525, and its cube puts the member at 0.426 of the head's depth.
            const double rr = (0.495 * w.T(m) + 0.505 * w.T(m - 1) - r.soil.thetar) /
                              std::max(1.0e-30, w.T(k - 1) - r.soil.thetar);
            w.D(m) = w.D(k - 1) * std::pow(rr, e - 1.0);
        }
        k += nf;
    }
}

// The lead wave reached the water table: it becomes the bottom wave.
void arrival(UzfRoute& r, int n) {
    const WaveList& w = r.w;
    // Taken before the removal shifts the list, as is N(3). catch_ups needs this pair as the state
    // below wave 3.
    r.botth = w.T(2);
    r.botfl = w.F(2);
    const int nf = w.N(3);
    remove_wave(w, 1, n);
    // The fan has lost its moving head, so its members, now at 2 to nf + 1, go on as separate
    // trailing waves with their own speeds.
    if (nf == 1) {
        w.N(2) = 0;
        w.TF(2) = 1;
        w.S(2) = r.char_speed(w.T(2));
    } else if (nf > 1) {
        for (int m = 2; m <= nf + 1; ++m) {
            w.TF(m) = 1;
            w.N(m) = 0;
            w.S(m) = r.member_speed(m, 1.0e-15);
        }
    }
    w.TF(1) = 0;
    w.S(1) = 0.0;
}

// Waves whose catch-up time is the smallest merge into the wave ahead of
// them. Returns the number of waves removed.
int catch_ups(UzfRoute& r, int n0) {
    const WaveList& w = r.w;
    const auto mark = [&r](int k) { return r.CM(k); };
    int n = n0;
    int removed = 0;
    int x = 3;
    while (x <= n) {
        const double thb = x == 3 ? r.botth : w.T(x - 2);
        const double flb = x == 3 ? r.botfl : w.F(x - 2);
        // Shock speed from mass balance: fluxes 0.020 and 0.005 at contents 0.30 and 0.25 give
        // 0.015 / 0.05 = 0.3. Nearly equal values are first set slightly apart, so the quotient
        // neither divides by zero nor vanishes.
        auto shock = [&] {
            if (std::fabs(w.T(x) - thb) < 1.0e-9) w.T(x) = thb - 1.0e-9;
            if (std::fabs(w.F(x) - flb) < 1.0e-15) w.F(x) = flb - 1.0e-15;
            w.S(x) = (w.F(x) - flb) / (w.T(x) - thb);
        };
        // The fan whose last member is wave x-1 loses it.
        auto fan_count = [&] {
            // The nearest N(k) > 0 below x belongs to a fan ending at k + N(k) - 1. With k = 5 and
            // N = 3 that is wave 7, so x = 8 cuts the count to 2, while x = 9 leaves it alone.
            for (int k = x - 1; k >= 1; --k) {
                if (w.N(k) > 0) {
                    if (x - k == w.N(k)) {
                        --w.N(k);
                        return true;
                    }
                    return false;
                }
            }
            return false;
        };
        if (mark(x) != 1) {
            x += w.N(x) > 0 ? w.N(x) : 1;
            continue;
        }
        int next = x + 1;
        if (w.TF(x) == 1 && w.N(x + 1) < 1) {
            w.N(x + 1) = 0;
            shock();
            const bool cut = fan_count();
            // A trailing wave that takes the end of another fan keeps trailing while it is no
            // wetter than the wave below, and the characteristic speed replaces the shock speed
            // just set. Otherwise it becomes a lead wave.
            if (cut && w.T(x - 2) >= w.T(x)) {
                w.TF(x) = 1;
                w.S(x) = r.char_speed(w.T(x));
            } else {
                w.TF(x) = 0;
            }
        } else if (w.TF(x) == 1) {
            const int nf = w.N(x + 1);
            // Wave x heads a fan. If the wave it meets is moving, the fan is dissolved into single
            // waves, and x trails on only if its flux is below the flux underneath; else it
            // becomes a shock.
            if (std::fabs(w.S(x - 1)) > 1.0e-15) {
                for (int m = x + 1; m <= x + nf; ++m) {
                    w.TF(m) = 1;
                    w.N(m) = 0;
                    w.S(m) = r.member_speed(m, 1.0e-15);
                }
                if (w.F(x) - flb < 0.0) {
                    w.TF(x) = 1;
                    w.S(x) = r.char_speed(w.T(x));
                } else {
                    w.TF(x) = 0;
                    shock();
                }
            }
            fan_count();
            next = x + 3 + w.N(x + 2);
        } else {
            fan_count();
            shock();
        }
        // The removal comes last, since shock and fan_count address the waves by their old
        // positions.
        remove_wave(w, x - 1, n);
        --n;
        ++removed;
        x = next;
    }
    return removed;
}

// Advances the list through the rest of the step, event by event.
void LEADWAVE2(UzfRoute& r, int& n, double& elapsed, double& delivdepth, int& allarrived, double influx,
               double topfluxold, int trailset, double time) {
    const WaveList& w = r.w;
    const auto ctime = [&r](int k) -> double& { return r.CT(k); };
    const auto cmark = [&r](int k) -> int& { return r.CM(k); };
    const double e = r.soil.eps;
    const double thr = r.soil.thetar;
    // UZFLOW2 has already counted position n for the new wave; a rise in infiltration fills it
    // here. After a drop trailset is 1, because TRAILWAVE2 has filled the top.
    if (trailset == 0 && influx - topfluxold > r.wavtol) {
        w.F(n) = influx < 1.0e-30 ? 0.0 : influx;
        w.T(n) = r.theta_of(w.F(n));
        const double dth = w.T(n) - w.T(n - 1);
        // A negative new_wave_dtheta ties the limit to the tolerance: wavtol 1.0e-9 gives 1.0e-10.
        // Below the limit the speed quotient could grow without bound, so the wave gets speed 0
        // and is dropped or kept as the rules say.
        const double lim = r.rules.new_wave_dtheta < 0.0 ? r.wavtol / 10.0 : r.rules.new_wave_dtheta;
        if (dth > lim) {
            w.S(n) = (w.F(n) - w.F(n - 1)) / dth;
            w.D(n) = 0.0;
            w.TF(n) = 0;
            w.N(n) = 0;
        } else {
            w.S(n) = 0.0;
            if (r.rules.drop_flat_wave) {
                --n;
            } else {
                w.D(n) = 0.0;
                w.TF(n) = 0;
                w.N(n) = 0;
            }
        }
    }
    r.wtflux = w.F(1);
    if (n == 0) {
        allarrived = 1;
        return;
    }
    if (allarrived == 1) return;
    const auto more = [&] {
        if (r.rules.end_tol_single) return static_cast<double>(static_cast<float>(time - elapsed)) > kTiny7;
        return time - elapsed > 1.0e-6;
    };
    // Each pass goes to the next event: wave 2 reaching the water table, a catch-up, or the end of
    // the step. Events change speeds and positions in the list, so the times are worked out anew
    // in each pass.
    while (more()) {
        const double rem = time - elapsed;
        for (int k = 1; k <= n; ++k) {
            ctime(k) = 0.0;
            cmark(k) = 0;
        }
        // Depth falls with the index, so wave j closes on j - 1 only if it is faster. Depths 10
        // and 4 with speeds 1 and 3 give (4 - 10) / (1 - 3) = 3; a slower j gives a negative time,
        // turned into 1.0e30 below.
        auto plain = [&](int j) {
            const double ds = w.S(j - 1) - w.S(j);
            ctime(j) = std::fabs(ds) > 1.0e-15 ? (w.D(j) - w.D(j - 1)) / ds : 1.0e30;
        };
        auto heads_fan = [&](int j) { return j < n && w.TF(j) != 0 && w.N(j + 1) > 0; };
        int j = 2;
        while (j <= n) {
            if (!heads_fan(j)) {
                plain(j);
                ++j;
                continue;
            }
            int i = j;
            while (true) {
                const int nf = w.N(j + 1);
                if (j > 2) plain(j);
                if (j + nf < n) {
                    // The wave behind the fan chases its last member, whose depth is y times the
                    // head's, so D(i) + S(i) t = y (D(j) + S(j) t). With y 0.5, depths 2 and 10
                    // and speeds 2 and 1 for i and j, t is (2 - 5) / (0.5 - 2) = 2 and both are at
                    // 6. This is the plain_fan_time form; without it the divisor is held at
                    // 1.0e-30 or more.
                    i = j + nf + 1;
                    double rr = 0.0;
                    if (std::fabs(w.T(j) - thr) > 1.0e-15) {
                        rr = (0.495 * w.T(i - 1) + 0.505 * w.T(i - 2) - thr) / (w.T(j) - thr);
                    }
                    if (rr < 1.0e-30) rr = 0.0;
                    const double y = std::pow(rr, e - 1.0);
                    const double den = w.S(j) * y - w.S(i);
                    ctime(i) = (w.D(i) - w.D(j) * y) / (r.rules.plain_fan_time ? den : std::max(1.0e-30, den));
                } else {
                    i = j + 1;
                }
                if (heads_fan(i)) {
                    j = i;
                    continue;
                }
                break;
            }
            j = i + 1;
        }
        for (int k = 2; k <= n; ++k) {
            if (ctime(k) < 1.0e-30) ctime(k) = 1.0e30;
        }
        double ta = 1.0e30;
        // Time until wave 2 meets the water table: depths 10 and 7 with speed 1.5 give 2. A wave
        // already past it gives a negative time, replaced by 1.0e-12 so that the arrival is due at
        // once.
        if (r.rules.plain_fan_time) {
            if (n >= 2) {
                ta = (w.D(1) - w.D(2)) / w.S(2);
                if (!(ta > 0.0)) ta = 1.0e-12;
            }
        } else if (w.S(2) > 0.0) {
            ta = (w.D(1) - w.D(2)) / w.S(2);
            if (ta < 0.0) ta = 1.0e-12;
        }
        double tmin = rem;
        if (n >= 3) {
            // Two passes let waves with equal times merge in one event. With times 2, 2 and 4 for
            // waves 3, 4 and 5 and 5 left in the step, the first pass marks all three while tmin
            // falls to 2, and the second clears wave 5.
            for (int k = n; k >= 3; --k) {
                if (ctime(k) <= tmin) {
                    cmark(k) = 1;
                    tmin = ctime(k);
                }
            }
            for (int k = 3; k <= n; ++k) {
                if (ctime(k) > tmin) cmark(k) = 0;
            }
        }
        double newtime = time;
        int removed = 0;
        bool arrived = false;
        // An arrival is taken only if it is strictly earlier than the catch-up; at equal times the
        // waves merge first.
        if (tmin > ta && elapsed + ta <= time) {
            advance_waves(r, n, ta);
            arrival(r, n);
            removed = 1;
            arrived = true;
            newtime = elapsed + ta;
        } else if (n >= 3 && (tmin < kTiny7 || elapsed + tmin < time)) {
            advance_waves(r, n, tmin);
            removed = catch_ups(r, n);
            newtime = elapsed + tmin;
        } else {
            advance_waves(r, n, rem);
            newtime = time;
        }
        // The time up to the event is charged at the old bottom flux, so wtflux may change only
        // after this line.
        delivdepth += (newtime - elapsed) * r.wtflux;
        if (arrived) r.wtflux = w.F(1);
        elapsed = newtime;
        n -= removed;
        // With one wave left nothing more can move. UZFLOW2 adds the rest of the step at F(1),
        // using the elapsed time handed back.
        if (n == 1) {
            allarrived = 1;
            return;
        }
    }
}

// A drop of infiltration forms trailing waves at the new top position n.
void TRAILWAVE2(UzfRoute& r, int& n, double& influx) {
    const WaveList& w = r.w;
    const GWFUZFMODULE_DATA& U = *r.U;
    r.botth = w.T(1);
    r.botfl = w.F(1);
    r.wtflux = r.botfl;
    if (influx < 1.0e-30) influx = 0.0;
    const double thn = r.theta_of(influx);
    const int l = n;
    const double thp = w.T(l - 1);
    if (thp - thn <= 1.0e-6) {
        w.TF(l) = 1;
        w.N(l) = 0;
        w.D(l) = 0.0;
        w.S(l) = r.char_speed(thp);
        w.F(l) = r.flux_of(thp);
        w.T(l) = thn;
        return;
    }
    float s = 0.0f;
    for (int i = 1; i <= U.NTRAIL; ++i) s += static_cast<float>(i);
    // The first wave drops by just 1.0e-6 and wave i by i * d, hence the - 1. For NTRAIL 3 and a
    // drop of 0.10, s is 6 and d is 0.02, and the steps 0.04 and 0.06 add up to the whole drop.
    const double d = (thp - thn) / (static_cast<double>(s) - 1.0);
    for (int i = 1; i <= U.NTRAIL; ++i) {
        const int p = l + i - 1;
        if (p > U.NWAVMAX) {
            too_many_waves(r, n, "TOO MANY WAVES IN UNSAT CELL|   PROGRAM TERMINATED IN TRAILWAVE2 UZF - 2",
                           "TOO MANY WAVES IN UNSAT CELL|   PROGRAM TERMINATED IN UZFLOW-2; INCREASE NSETS2");
        }
        w.TF(p) = 0;
        w.N(p) = 0;
        w.T(p) = i == 1 ? w.T(p - 1) - 1.0e-6 : w.T(p - 1) - i * d;
        if (w.T(p) <= r.soil.thetar + 1.0e-6) w.T(p) = r.soil.thetar + 1.0e-6;
        w.F(p) = r.flux_of(w.T(p));
        // Only the head gets a speed. advance_waves derives the other depths from it, and arrival
        // or catch_ups give the members speeds when the fan breaks up.
        w.S(p) = i == 1 ? r.char_speed(w.T(p)) : 0.0;
        w.D(p) = 0.0;
    }
    w.TF(l) = 1;
    n = l + U.NTRAIL - 1;
    // The member count sits on the first member, l + 1, not on the head; heads_fan and
    // advance_waves look for it there.
    w.N(l + 1) = U.NTRAIL - 1;
    if (n >= U.NWAVMAX) {
        too_many_waves(r, n, "TOO MANY WAVES IN UNSAT CELL|   PROGRAM TERMINATED IN UZFLOW-4",
                       "TOO MANY WAVES IN UNSAT CELL|   PROGRAM TERMINATED IN UZFLOW-4; INCREASE NSETS2");
    }
}

}  // namespace

void lead_waves(const WaveList& w, const Soil& soil, const WaveRules& rules, double wavtol, double* ctime, int* cmark,
                int& n, double& elapsed, double& delivdepth, int& allarrived, double influx, double topfluxold,
                int trailset, double time, double& botth, double& botfl, double& wtflux) {
    UzfRoute r{nullptr, w, soil, wavtol, 0.0};
    r.W = static_cast<double>(soil.eps * soil.ks) / (static_cast<double>(soil.thetas) - soil.thetar);
    r.rules = rules;
    r.ctime = ctime;
    r.cmark = cmark;
    r.botth = botth;
    r.botfl = botfl;
    r.wtflux = wtflux;
    LEADWAVE2(r, n, elapsed, delivdepth, allarrived, influx, topfluxold, trailset, time);
    botth = r.botth;
    botfl = r.botfl;
    wtflux = r.wtflux;
}

double storage_integral(const WaveList& w, int n, double thetar) {
    double s = 0.0;
    // Water above residual per unit area: each content fills the depth from its own wave up to the
    // next, the top one up to the land. Depths 10 and 4 with excesses 0.1 and 0.2 hold 0.6 + 0.8 =
    // 1.4; an empty list holds 0.
    for (int j = 1; j <= n - 1; ++j) s += (w.T(j) - thetar) * (w.D(j) - w.D(j + 1));
    if (n >= 1) s += (w.T(n) - thetar) * w.D(n);
    return s;
}

void UZFLOW2(int I, double& INFLUX, double& WTDEPTH, double WTDEPTHOLD, const WaveList& w, double& DELIVDEPTH,
             int& NWAVESC, const Soil& soil, double& TOPFLUXOLD, const EtInput& et, double& ETOUT, double TIME,
             int col, int row) {
    const GWFUZFMODULE_DATA& U = *GWFUZFMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    UzfRoute r{&U, w, soil, wave_tolerance(G.ITMUNI, G.LENCODE), 0.0};
    r.ctime = &const_cast<vesk::Array<double, 1>&>(U.CATCHTIME)(1);
    r.cmark = &const_cast<vesk::Array<int, 1>&>(U.CATCHMARK)(1);
    r.W = static_cast<double>(soil.eps * soil.ks) / (static_cast<double>(soil.thetas) - soil.thetar);
    r.cell = I;
    r.col = col;
    r.row = row;
    const double thr = soil.thetar;
    int& n = NWAVESC;
    double elapsed = 0.0;
    TOPFLUXOLD = w.F(n);
    ETOUT = 0.0;
    int trailset = 0;
    int allarrived = 0;

    const double dwt = WTDEPTH;
    bool rose = false;
    if (dwt - WTDEPTHOLD >= -r.wavtol) {
        if (dwt - WTDEPTHOLD > r.wavtol) {
            // After a fall of the water table, a bottom wave at residual content is simply
            // lengthened. A wetter one moves to index 2 above a new dry bottom wave and sinks at F
            // / (T - residual): flux 0.01 and excess 0.1 give 0.1.
            if (std::fabs(w.T(1) - thr) <= 1.0e-6) {
                w.D(1) = dwt;
            } else {
                if (n + 1 >= U.NWAVMAX) {
                    too_many_waves(r, n + 1, "TOO MANY WAVES IN UNSAT CELL |  PROGRAM TERMINATED IN UZFLOW-1",
                                   "TOO MANY WAVES IN UNSAT CELL| PROGRAM TERMINATED IN UZFLOW-1; INCREASE NSETS2");
                }
                for (int j = n; j >= 1; --j) copy_wave(w, j, j + 1);
                w.S(2) = w.T(2) > thr ? w.F(2) / (w.T(2) - thr) : 0.0;
                ++n;
                w.S(1) = 0.0;
                w.TF(1) = 0;
                w.N(1) = 0;
                w.F(1) = 0.0;
                w.D(1) = dwt;
                w.T(1) = thr;
            }
        }
    } else {
        rose = true;
        WTDEPTH = WTDEPTHOLD;
    }

    r.botth = w.T(1);
    r.botfl = w.F(1);
    DELIVDEPTH = 0.0;
    const double change = INFLUX - w.F(n);
    bool rest_at_bottom = false;
    if (std::fabs(change) > r.wavtol) {
        allarrived = 0;
        ++n;
        // A slot beyond n has to exist, because catch_ups reads N(x + 1) for x up to n.
        if (n >= U.NWAVMAX) {
            too_many_waves(r, n, "TOO MANY WAVES IN UNSAT CELL|   PROGRAM TERMINATED IN UZFLOW-2",
                           "TOO MANY WAVES IN UNSAT CELL|   PROGRAM TERMINATED IN UZFLOW-2; INCREASE NSETS2");
        }
        if (n > 1) {
            if (change < -r.wavtol) {
                TRAILWAVE2(r, n, INFLUX);
                trailset = 1;
            }
            LEADWAVE2(r, n, elapsed, DELIVDEPTH, allarrived, INFLUX, TOPFLUXOLD, trailset, TIME);
            rest_at_bottom = allarrived == 1;
        }
    } else if (n != 1) {
        allarrived = 0;
        LEADWAVE2(r, n, elapsed, DELIVDEPTH, allarrived, INFLUX, TOPFLUXOLD, trailset, TIME);
        rest_at_bottom = allarrived == 1;
    } else {
        rest_at_bottom = true;
    }
    // The part of the step not yet routed drains at the bottom flux: a step of 10 with 4 elapsed
    // and flux 0.01 adds 0.06.
    if (rest_at_bottom) {
        DELIVDEPTH += (TIME - elapsed) * w.F(1);
        elapsed = 0.0;
    }

    if (rose) {
        double s = 0.0;
        // The risen table takes over the water above residual between its new depth and the old
        // one. With a new depth of 5, waves at 10, 7 and 3 and excesses 0.1 and 0.2 in the first
        // two, m is 2 and s is 3 * 0.1 + 2 * 0.2 = 0.7.
        if (n < 2 || w.D(2) <= dwt) {
            s = (w.D(1) - dwt) * (w.T(1) - thr);
        } else {
            int m = 1;
            for (int k = 2; k <= n; ++k) {
                if (w.D(k) < dwt) break;
                m = k;
                if (w.D(k + 1) < dwt) break;
            }
            if (m < 2) {
                s = (w.D(1) - dwt) * (w.T(1) - thr);
            } else {
                s = (w.D(1) - w.D(2)) * (w.T(1) - thr);
                for (int k = 2; k <= m - 1; ++k) s += (w.D(k) - w.D(k + 1)) * (w.T(k) - thr);
                s += (w.D(m) - dwt) * (w.T(m) - thr);
            }
        }
        WTDEPTH = dwt;
        DELIVDEPTH += s;
        if (DELIVDEPTH < 1.0e-30) DELIVDEPTH = 0.0;
    }

    // Comes after the routing, so that it works on the wave list and count the step ends with.
    if (U.IETOPT != 0 && et.extwc != nullptr) {
        TRANSPIRATION(n, w, soil, TIME, et.etdemand, ETOUT, *et.extwc, et.extdepth);
    }
}

}  // namespace gwf2uzf1
