// Unsaturated-zone flow package: kinematic-wave routing of one column over
// a time step and evapotranspiration from its unsaturated zone.
#include "gwf2uzf1.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"

namespace gwf2uzf1 {

namespace {

using GWFUZFMODULE::GWFUZFMODULE_DATA;

// The thresholds written as single-precision constants.
const double kTiny15 = static_cast<double>(1.0e-15f);
const double kTiny7 = static_cast<double>(1.0e-7f);

// Values of the column being routed that every step of the routing reads.
struct UzfRoute {
    const GWFUZFMODULE_DATA* U;  // none when the streams route their own columns
    const WaveList& w;
    const Soil& soil;
    double wavtol;
    double W;  // characteristic-speed factor
    double botth = 0.0;
    double botfl = 0.0;
    double wtflux = 0.0;
    int cell = 0;
    int col = 0;
    int row = 0;
    WaveRules rules{};
    // Meeting times and marks of the lead-wave pass, one per wave.
    double* ctime = nullptr;
    int* cmark = nullptr;
    double& CT(int k) const { return ctime[k - 1]; }
    int& CM(int k) const { return cmark[k - 1]; }

    double x_of(double th) const { return (th - soil.thetar) / (static_cast<double>(soil.thetas) - soil.thetar); }
    double flux_of(double th) const {
        return static_cast<double>(soil.ks) * std::pow(x_of(th), static_cast<double>(soil.eps));
    }
    double theta_of(double f) const {
        const double ie = static_cast<double>(1.0f / soil.eps);
        return soil.thetar + (static_cast<double>(soil.thetas) - soil.thetar) *
                                 std::pow(f / static_cast<double>(soil.ks), ie);
    }
    double char_speed(double th) const {
        double x = x_of(th);
        if (x < 1.0e-30) x = 0.0;
        return W * std::pow(x, static_cast<double>(soil.eps) - 1.0);
    }
    // Speed of a wave m that was a fan member, against the wave ahead of it;
    // lim is the difference of water contents below which the
    // characteristic form applies.
    double member_speed(int m, double lim) const {
        const double e = soil.eps;
        double ym = std::pow(x_of(w.T(m)), e);
        double yp = std::pow(x_of(w.T(m - 1)), e);
        if (ym < 1.0e-30) ym = 0.0;
        if (yp < 1.0e-30) yp = 0.0;
        if (std::fabs(w.T(m) - w.T(m - 1)) < lim) return W * std::pow(ym, e - 1.0);
        return static_cast<double>(soil.ks) * (yp - ym) / (w.T(m - 1) - w.T(m));
    }
};

void copy_wave(const WaveList& w, int from, int to) {
    w.D(to) = w.D(from);
    w.T(to) = w.T(from);
    w.F(to) = w.F(from);
    w.S(to) = w.S(from);
    w.N(to) = w.N(from);
    w.TF(to) = w.TF(from);
}

// Removes wave p: the waves above it move down one position; the last
// position keeps its old content.
void remove_wave(const WaveList& w, int p, int n) {
    for (int j = p; j < n; ++j) copy_wave(w, j + 1, j);
}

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
    int k = 2;
    while (k <= n) {
        const int nf = w.N(k);
        if (nf == 0) {
            w.D(k) += w.S(k) * t;
            ++k;
            continue;
        }
        for (int m = k; m <= k + nf - 1; ++m) {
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
    r.botth = w.T(2);
    r.botfl = w.F(2);
    const int nf = w.N(3);
    remove_wave(w, 1, n);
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
        auto shock = [&] {
            if (std::fabs(w.T(x) - thb) < 1.0e-9) w.T(x) = thb - 1.0e-9;
            if (std::fabs(w.F(x) - flb) < 1.0e-15) w.F(x) = flb - 1.0e-15;
            w.S(x) = (w.F(x) - flb) / (w.T(x) - thb);
        };
        // The fan whose last member is wave x-1 loses it.
        auto fan_count = [&] {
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
            if (cut && w.T(x - 2) >= w.T(x)) {
                w.TF(x) = 1;
                w.S(x) = r.char_speed(w.T(x));
            } else {
                w.TF(x) = 0;
            }
        } else if (w.TF(x) == 1) {
            const int nf = w.N(x + 1);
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
    if (trailset == 0 && influx - topfluxold > r.wavtol) {
        w.F(n) = influx < 1.0e-30 ? 0.0 : influx;
        w.T(n) = r.theta_of(w.F(n));
        const double dth = w.T(n) - w.T(n - 1);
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
    while (more()) {
        const double rem = time - elapsed;
        for (int k = 1; k <= n; ++k) {
            ctime(k) = 0.0;
            cmark(k) = 0;
        }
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
        delivdepth += (newtime - elapsed) * r.wtflux;
        if (arrived) r.wtflux = w.F(1);
        elapsed = newtime;
        n -= removed;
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
        w.S(p) = i == 1 ? r.char_speed(w.T(p)) : 0.0;
        w.D(p) = 0.0;
    }
    w.TF(l) = 1;
    n = l + U.NTRAIL - 1;
    w.N(l + 1) = U.NTRAIL - 1;
    if (n >= U.NWAVMAX) {
        too_many_waves(r, n, "TOO MANY WAVES IN UNSAT CELL|   PROGRAM TERMINATED IN UZFLOW-4",
                       "TOO MANY WAVES IN UNSAT CELL|   PROGRAM TERMINATED IN UZFLOW-4; INCREASE NSETS2");
    }
}

double theta_storage(const WaveList& w, int n) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k) s += (w.D(k) - (k < n ? w.D(k + 1) : 0.0)) * w.T(k);
    return s;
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
    for (int j = 1; j <= n - 1; ++j) s += (w.T(j) - thetar) * (w.D(j) - w.D(j + 1));
    if (n >= 1) s += (w.T(n) - thetar) * w.D(n);
    return s;
}

void TRANSPIRATION(int& NWAVESC, const WaveList& w, const Soil& soil, double TIME, double ETDEMAND, double& ETREMOVED,
                   float& EXTWC, float EXTDEPTH) {
    const double dth = TIME * ETDEMAND;
    if (dth <= 1.0e-10) return;
    const GWFUZFMODULE_DATA& U = *GWFUZFMODULE::g;
    UzfRoute r{&U, w, soil, 0.0, 0.0};
    r.W = static_cast<double>(soil.eps * soil.ks) / (static_cast<double>(soil.thetas) - soil.thetar);
    const double thr = soil.thetar;
    const double e = soil.eps;
    int n = NWAVESC;
    ETREMOVED = 0.0;
    // The list as it was, restored when a pass would add water. The copies
    // grow to the longest list met and are reused from cell to cell.
    const auto keep = static_cast<std::size_t>(std::min(n + 2, U.NWAVMAX + 1));
    static thread_local std::vector<double> sd, st, sf, ss;
    static thread_local std::vector<int> sn, stf;
    sd.assign(w.depth, w.depth + keep);
    st.assign(w.theta, w.theta + keep);
    sf.assign(w.flux, w.flux + keep);
    ss.assign(w.speed, w.speed + keep);
    sn.assign(w.trailn, w.trailn + keep);
    stf.assign(w.trailf, w.trailf + keep);
    if (static_cast<double>(EXTWC) < thr) EXTWC = static_cast<float>(thr + 1.0e-5);
    const double the = thr + static_cast<double>(static_cast<float>(static_cast<double>(EXTWC) - thr));
    const double de = EXTDEPTH;
    const double before = theta_storage(w, n);
    auto lowered = [&](double th) {
        if (th - dth > the) return th - dth;
        if (th > the) return the;
        return th;
    };
    auto char_rule = [&](int m) { return r.member_speed(m, 1.0e-6); };
    auto y_of = [&](double th) {
        double y = std::pow(r.x_of(th), e);
        return y < 1.0e-30 ? 0.0 : y;
    };

    if (n == 1 && w.D(1) <= de) {
        const double old = w.T(1);
        w.T(1) = lowered(old);
        if (w.T(1) != old) w.F(1) = r.flux_of(w.T(1));
    } else if (n == 1) {
        if (dth > 1.0e-30 && w.T(1) > the) {
            const double th2 = w.T(1) - dth > the ? w.T(1) - dth : the;
            w.T(2) = th2;
            w.N(2) = 0;
            w.TF(2) = 1;
            w.F(2) = r.flux_of(th2);
            w.D(2) = de;
            w.S(2) = (w.F(1) - w.F(2)) / (w.T(1) - w.T(2));
            n = 2;
        }
    } else if (w.D(n) > de) {
        const double thn = lowered(w.T(n));
        if (w.T(n) - thn > 1.0e-30) {
            w.T(n + 1) = thn;
            w.N(n + 1) = 0;
            w.F(n + 1) = r.flux_of(thn);
            w.TF(n + 1) = 1;
            w.D(n + 1) = de;
            w.S(n + 1) = (w.F(n) - w.F(n + 1)) / (w.T(n) - thn);
            ++n;
        }
    } else {
        int s = 1;
        if (w.D(1) > de) {
            int k0 = 1;
            for (int k = n - 1; k >= 1; --k) {
                if (w.D(k) > de) {
                    k0 = k;
                    break;
                }
            }
            if (w.T(k0) > the) {
                int v = 0;
                for (int k = k0; k >= 1; --k) {
                    if (w.N(k) > 0 && k0 < k + w.N(k) - 1) {
                        v = k;
                        break;
                    }
                }
                if (std::fabs(w.D(k0) - de) <= 1.0e-5) {
                    s = k0;
                } else {
                    for (int j = n; j >= k0 + 1; --j) copy_wave(w, j, j + 1);
                    copy_wave(w, k0, k0 + 1);
                    w.D(k0 + 1) = de;
                    if (v > 0) {
                        const double th = thr + (w.T(v - 1) - thr) * std::pow(de / w.D(v - 1), 1.0 / (e - 1.0));
                        w.T(k0 + 1) = th;
                        w.F(k0 + 1) = r.flux_of(th);
                        w.S(k0 + 1) = r.char_speed(th);
                    }
                    ++n;
                    s = k0 + 1;
                }
                if (v > 0) {
                    const int nold = w.N(v);
                    const int keepn = std::max(0, s - v);
                    w.N(v) = keepn;
                    for (int m = s + 1; m <= s + nold - keepn && m <= n; ++m) {
                        w.N(m) = 0;
                        w.TF(m) = 1;
                        w.S(m) = char_rule(m);
                    }
                }
            } else {
                s = n;
                for (int k = k0 + 1; k <= n - 1; ++k) {
                    if (w.T(k) > the) {
                        s = k;
                        break;
                    }
                }
            }
        }
        int k = s;
        while (k <= n) {
            const int nf = k + 1 <= n ? w.N(k + 1) : 0;
            if (nf > 0) {
                for (int m = k; m <= k + nf; ++m) {
                    w.T(m) = lowered(w.T(m));
                    w.S(m) = m == k ? r.W * std::pow(y_of(w.T(m)), e - 1.0) : char_rule(m);
                    w.TF(m) = 1;
                    w.F(m) = r.flux_of(w.T(m));
                    w.N(m) = 0;
                }
                k += nf + 1;
                continue;
            }
            if (w.T(k) > the) {
                w.T(k) = lowered(w.T(k));
                if (k == 1) {
                    w.N(1) = 0;
                    w.TF(1) = 0;
                    w.F(1) = r.flux_of(w.T(1));
                } else if (w.T(k) > w.T(k - 1)) {
                    w.F(k) = r.flux_of(w.T(k));
                    w.N(k) = 0;
                    w.TF(k) = 0;
                    w.S(k) = (w.F(k) - w.F(k - 1)) / (w.T(k) - w.T(k - 1));
                } else {
                    w.N(k) = 0;
                    w.TF(k) = 1;
                    w.F(k) = r.flux_of(w.T(k));
                    w.S(k) = char_rule(k);
                }
            } else if (w.TF(k) == 1 && k > 1) {
                w.S(k) = char_rule(k);
            }
            ++k;
        }
    }

    // Neighbours of equal water content outside any fan become one wave.
    int last_member = 0;
    int k = 1;
    while (k <= n - 1) {
        if (w.N(k) > 0) last_member = std::max(last_member, k + w.N(k) - 1);
        const int after = k + 2 <= n ? w.N(k + 2) : 0;
        if (std::fabs(w.T(k) - w.T(k + 1)) < 1.0e-6 && k > last_member && after == 0) {
            remove_wave(w, k + 1, n);
            --n;
            continue;
        }
        ++k;
    }

    ETREMOVED = before - theta_storage(w, n);
    if (ETREMOVED < 0.0) {
        std::copy(sd.begin(), sd.end(), w.depth);
        std::copy(st.begin(), st.end(), w.theta);
        std::copy(sf.begin(), sf.end(), w.flux);
        std::copy(ss.begin(), ss.end(), w.speed);
        std::copy(sn.begin(), sn.end(), w.trailn);
        std::copy(stf.begin(), stf.end(), w.trailf);
        n = NWAVESC;
        ETREMOVED = 0.0;
    }
    NWAVESC = n;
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
    if (rest_at_bottom) {
        DELIVDEPTH += (TIME - elapsed) * w.F(1);
        elapsed = 0.0;
    }

    if (rose) {
        double s = 0.0;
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

    if (U.IETOPT != 0 && et.extwc != nullptr) {
        TRANSPIRATION(n, w, soil, TIME, et.etdemand, ETOUT, *et.extwc, et.extdepth);
    }
}

}  // namespace gwf2uzf1
