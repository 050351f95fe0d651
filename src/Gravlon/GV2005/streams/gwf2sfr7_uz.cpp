// Streamflow routing: the unsaturated zone beneath streams. Where the water
// table lies below a streambed, the water lost through the bed crosses the
// unsaturated zone as kinematic waves before it recharges the aquifer. The
// profile of each reach (set up at the start of a period in
// gwf2sfr7_uzsetup.cpp) is routed on a working copy in every outer iteration
// and moved to the end of the step by the budget step, which adds each reach
// to the zone's own budget.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "gwf2uzf1.hpp"
#include "listing_out.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;
using gwf2uzf1::Soil;
using gwf2uzf1::WaveList;
using namespace sfr_detail;

const double kSingle15 = static_cast<double>(1.0e-15f);

// The rules by which the routing beneath streams differs from that of the
// unsaturated-zone flow package.
gwf2uzf1::WaveRules stream_rules() {
    gwf2uzf1::WaveRules r;
    r.new_wave_dtheta = 1.0e-7;
    r.drop_flat_wave = true;
    r.end_tol_single = true;
    r.plain_fan_time = true;
    return r;
}

Soil soil_of(const GWFSFRMODULE_DATA& D, int l) {
    return {D.WCRES(l), static_cast<float>(D.WCSAT(l)), D.UZKVERT(l), static_cast<float>(D.BCEPS(l))};
}

// Stored (0) or working wave list of column c of reach l.
WaveList column_list(GWFSFRMODULE_DATA& D, int l, int first, bool stored) {
    if (stored) {
        return {&D.WVDEPTH0(first, l), &D.WVTHETA0(first, l), &D.WVFLUX0(first, l), &D.WVSPEED0(first, l),
                &D.WVNFOL0(first, l), &D.WVLEAD0(first, l)};
    }
    return {&D.WVDEPTH(first, l), &D.WVTHETA(first, l), &D.WVFLUX(first, l), &D.WVSPEED(first, l),
            &D.WVNFOL(first, l), &D.WVLEAD(first, l)};
}

int columns_of(const GWFSFRMODULE_DATA& D, int icalc) {
    if (icalc == 2) return D.NUZCOL;
    return icalc == 1 ? 1 : 0;
}

// Flux and characteristic speed of a water content.
struct Hydraulics {
    double thr, ths, eps, ks;
    double se(double th) const { return (th - thr) / (ths - thr); }
    double K(double th) const { return ks * std::pow(se(th), eps); }
    double c(double th) const {
        double x = se(th);
        if (x < 1.0e-30) x = 0.0;
        return ks * eps / (ths - thr) * std::pow(x, eps - 1.0);
    }
    double theta(double q) const { return thr + (ths - thr) * std::pow(q / ks, 1.0 / eps); }
};

// A full column ends the run: a line on the console and one in the listing.
[[noreturn]] void too_many_waves(int reach, int n, const std::string& first, const std::string& where) {
    VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({first, reach, n, "   PROGRAM TERMINATED IN " + where}), 1);
    listing_out::line(GLOBAL::g->IOUT,
                      fio::list_record({first, reach, n, "   PROGRAM TERMINATED IN " + where + "; INCREASE NSFRSETS"}));
    vesk::stop(1, first);
}

// Routes one column of reach `reach` over a step of length delt: adapts it
// to the water table (depth dwt now, dwtold at the start), forms the wave of
// a changed infiltration rate qsurf and moves every front. Returns the depth
// of water delivered to the water table. `first` is the column's first slot
// among the reach's NUZWAVE slots, `limit` the waves a column may hold.
double route_column(const GWFSFRMODULE_DATA& D, const WaveList& w, int& n, double& qsurf, double dwt, double dwtold,
                    float delt, const Soil& soil, int first, int reach) {
    const int limit = D.NTRLWAVE * D.NSFRSETS;
    const double tol = std::max(1.0e-8, 1.0e-12 / static_cast<double>(delt));
    const double thr = soil.thetar;
    const Hydraulics hy{thr, static_cast<double>(soil.thetas), static_cast<double>(soil.eps),
                        static_cast<double>(soil.ks)};
    const double d0 = dwt;
    const double topold = w.F(n);
    double qtowt = 0.0;
    bool rose = false;
    if (dwt - dwtold < -tol) {
        rose = true;
        dwt = dwtold;
    } else if (dwt - dwtold > tol) {
        if (static_cast<float>(std::fabs(w.T(1) - thr)) > 1.0e-6f) {
            for (int j = n; j >= 1; --j) {
                w.D(j + 1) = w.D(j);
                w.T(j + 1) = w.T(j);
                w.F(j + 1) = w.F(j);
                w.S(j + 1) = w.S(j);
                w.N(j + 1) = w.N(j);
                w.TF(j + 1) = w.TF(j);
            }
            w.S(2) = w.T(2) > thr ? w.F(2) / (w.T(2) - thr) : 0.0;
            w.F(1) = 0.0;
            w.S(1) = 0.0;
            w.D(1) = dwt;
            w.TF(1) = 0;
            w.T(1) = thr;
            ++n;
            if (n > limit) too_many_waves(reach, n, "TOO MANY WAVES IN STREAM CELL", "UZFLOW-1");
        } else {
            w.D(1) = dwt;
        }
    }
    double botth = w.T(1), botfl = w.F(1), wtflux = w.F(1);
    const double dq = qsurf - w.F(n);
    int trailset = 0;
    int uniform = 0;
    double elapsed = 0.0;
    bool route = true;
    if (std::fabs(dq) > tol) {
        ++n;
        if (n > limit) too_many_waves(reach, n, "TOO MANY WAVES IN STREAM CELL", "UZFLOW-2");
    } else if (n == 1) {
        qtowt += static_cast<double>(delt) * w.F(1);
        route = false;
    }
    if (route && n > 1) {
        if (dq < -tol) {
            // A falling rate: a set of trailing waves from the last wave's
            // water content down to that of the new rate.
            botth = w.T(1);
            botfl = wtflux = w.F(1);
            if (qsurf < 1.0e-30) qsurf = 0.0;
            const double thnew = hy.theta(qsurf);
            const int N = n;
            const double thlast = w.T(N - 1);
            if (thlast - thnew > 1.0e-6) {
                float s = 0.0f;
                for (int i = 1; i <= D.NTRLWAVE; ++i) s += static_cast<float>(i);
                const double step = (thlast - thnew) / (static_cast<double>(s) - 1.0);
                int j = D.NTRLWAVE;
                for (int k = N; k <= N + D.NTRLWAVE - 1; ++k) {
                    if (first + k - 1 > D.NUZWAVE) {
                        too_many_waves(reach, N, "TOO MANY WAVES IN UNSAT CELL", "TRAILWAVE SFR2");
                    }
                    w.TF(k) = 0;
                    w.N(k) = 0;
                    double th = k == N ? w.T(k - 1) - 1.0e-8 : w.T(k - 1) - ((D.NTRLWAVE + 1) - j) * step;
                    --j;
                    if (th <= thr + 1.0e-6) th = thr + 1.0e-6;
                    w.T(k) = th;
                    w.F(k) = hy.K(th);
                    w.S(k) = k == N ? hy.c(th) : 0.0;
                    w.D(k) = 0.0;
                }
                w.TF(N) = 1;
                n = N + D.NTRLWAVE - 1;
                w.N(N + 1) = D.NTRLWAVE - 1;
                if (n > limit) too_many_waves(reach, n, "TOO MANY WAVES IN STREAM CELL", "UZFLOW-4");
            } else {
                w.N(N) = 0;
                w.TF(N) = 1;
                w.D(N) = 0.0;
                w.T(N) = thlast;
                w.S(N) = hy.c(thlast);
                w.F(N) = hy.K(thlast);
            }
            trailset = 1;
        }
        std::vector<double> ctime(static_cast<std::size_t>(limit) + 2, 0.0);
        std::vector<int> cmark(static_cast<std::size_t>(limit) + 2, 0);
        gwf2uzf1::lead_waves(w, soil, stream_rules(), tol, ctime.data(), cmark.data(), n, elapsed, qtowt, uniform, qsurf,
                             topold, trailset, static_cast<double>(delt), botth, botfl, wtflux);
        if (uniform == 1) qtowt += (static_cast<double>(delt) - elapsed) * w.F(1);
    }
    if (rose) {
        // The rising water table takes the water held above residual
        // content between its new and its old depth.
        int J = 1;
        for (int k = 2; k <= n; ++k) {
            if (w.D(k) >= d0) {
                J = k;
            } else {
                break;
            }
        }
        double v = 0.0;
        if (J > 1 && n > 1) {
            for (int i = 1; i <= J - 1; ++i) v += (w.D(i) - w.D(i + 1)) * (w.T(i) - thr);
            v += (w.T(J) - thr) * (w.D(J) - d0);
        } else {
            v = (w.D(1) - d0) * (w.T(1) - thr);
        }
        qtowt += v;
        if (qtowt < 1.0e-30) qtowt = 0.0;
    }
    return qtowt;
}

// Water above residual content held in a column's profile (per unit area).
double profile_storage(const WaveList& w, int n, double thr) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k) s += (w.T(k) - thr) * (w.D(k) - (k < n ? w.D(k + 1) : 0.0));
    return s;
}

void reset_column(const WaveList& w, int n, double thr) {
    for (int k = 1; k <= n; ++k) {
        w.T(k) = thr;
        w.D(k) = 0.0;
        w.S(k) = 0.0;
        w.F(k) = 0.0;
        w.N(k) = 0;
        w.TF(k) = 0;
    }
}

// Advances the stored waves of every column of reach l to the end of the
// step and returns per column the volume that reached the water table.
void ROUTWAVESST(GWFSFRMODULE_DATA& D, int l, double hnew, double hold, int wetcells, int icalc, float delt) {
    const int nc = columns_of(D, icalc);
    if (nc < 1) return;
    const Soil soil = soil_of(D, l);
    const double zbot = D.RCHREAL(4, l);
    const double len = D.RCHREAL(1, l);
    for (int c = 1; c <= nc; ++c) {
        const int first = first_slot(D, c);
        const WaveList w = column_list(D, l, first, true);
        int n = D.NUZCWAVE(c, l);
        if (c > wetcells && w.T(1) <= soil.thetar && n <= 1) {
            D.UZCRECH(c, l) = 0.0;
            w.D(1) = D.WVDEPTH0(1, l);
        } else {
            double dold = 0.0, dnew = 0.0;
            if (std::fabs(w.D(1)) > 1.0e-30) {
                dold = w.D(1);
                dnew = dold + hold - hnew;
            } else {
                dnew = zbot - hnew;
            }
            dnew = std::max(0.0, dnew);
            dold = std::max(0.0, dold);
            double q = D.UZCINFIL(c, l);
            const double v = route_column(D, w, n, q, dnew, dold, delt, soil, first, l);
            D.UZCRECH(c, l) = std::max(0.0, v * D.UZCWET(c, l) * len);
            D.NUZCWAVE(c, l) = n;
        }
        D.UZCOLDQ(c, l) = D.UZCINFIL(c, l);
    }
}


}  // namespace

namespace sfr_detail {

float CALCUNSATFLOBOT(const GWFSFRMODULE_DATA& D, int l, double depth, double sbk, double wper, double sbthk,
                      float area, float rlen, double tol2) {
    double q = static_cast<double>(static_cast<float>(sbk * (depth / sbthk + 1.0))) * rlen * wper;
    const float cap = D.UZKVERT(l) * area;
    if (q >= cap) q = cap;
    if (std::fabs(q) > 1.0e-30) {
        const double a = static_cast<double>(rlen) * wper;
        if (static_cast<float>(std::fabs(q / a - D.FLBTHOLD(l) / a)) <= tol2) q = D.FLBTHOLD(l);
        const int limw = D.NSFRSETS * D.NTRLWAVE;
        for (int c = 1; c <= D.NUZCOL; ++c) {
            if (D.NUZCWAVE(c, l) > limw - 2 * D.NTRLWAVE - 1) q = 0.0;
        }
    }
    if (q - tol2 < 1.0e-30) return 0.0f;
    return static_cast<float>(q);
}

int CALC_UNSAT_INFIL(GWFSFRMODULE_DATA& D, int l, double leak, double sbk, double depth, double sbthk, double qavail,
                     int icalc) {
    const double len = D.RCHREAL(1, l);
    const double thr = D.WCRES(l), ths = D.WCSAT(l), eps = D.BCEPS(l);
    const double kv = D.UZKVERT(l);
    int ncolwet = 1;
    const int nc = icalc == 2 ? D.NUZCOL : 1;
    if (leak <= 0.0 || qavail <= 0.0) {
        if (D.WVTHETA0(1, l) > thr || D.NUZCWAVE(1, l) > 1) D.UZCWET(1, l) = D.UZCWIDTH(1, l);
        for (int c = 1; c <= nc; ++c) D.UZCINFIL(c, l) = 0.0;
        return ncolwet;
    }
    if (icalc == 1) {
        D.UZCWET(1, l) = D.UZCWIDTH(1, l);
        double rate = sbk >= kv ? kv : sbk * (depth / sbthk + 1.0);
        if (rate * D.UZCWET(1, l) * len > qavail) rate = qavail / (len * D.UZCWET(1, l));
        D.UZCINFIL(1, l) = rate;
        return ncolwet;
    }
    const int top = D.NUZCWAVE(1, l) < 1 ? 1 : D.NUZCWAVE(1, l);
    double dth = D.WVTHETA0(top, l) - thr;
    if (!(D.WVTHETA0(top, l) > thr)) dth = 0.01;
    const double se = dth / (ths - thr);
    const double h = static_cast<float>(-0.15f * std::pow(se, -1.0 / eps));
    const double rate = std::min(kv, sbk * ((depth - h) / sbthk + 1.0));
    double rest = leak;
    const auto fill = [&](int c) {
        const double cap = static_cast<float>(rate * D.UZCWET(c, l) * len);
        if (rest > cap) {
            D.UZCINFIL(c, l) = rate;
            rest -= cap;
        } else {
            D.UZCINFIL(c, l) = rest / (len * D.UZCWET(c, l));
            rest = 0.0;
        }
    };
    D.UZCWET(1, l) = D.UZCWIDTH(1, l);
    fill(1);
    for (int c = 2; c <= D.NUZCOL; ++c) {
        const int s = first_slot(D, c);
        if (D.WVTHETA0(s, l) > thr || D.NUZCWAVE(c, l) > 1 || rest > 0.0) {
            D.UZCWET(c, l) = D.UZCWIDTH(c, l);
            ncolwet = c;
            if (rest > 0.0) fill(c);
        }
    }
    return ncolwet;
}

double sfr_unsat_route_fm(GWFSFRMODULE_DATA& D, int l, int icalc, double h, double hold, float delt) {
    const int nc = columns_of(D, icalc);
    const Soil soil = soil_of(D, l);
    const double bot = D.RCHREAL(4, l);
    const double len = D.RCHREAL(1, l);
    double sum = 0.0;
    for (int c = 1; c <= nc; ++c) {
        const int first = first_slot(D, c);
        if (!(D.WVTHETA0(first, l) > soil.thetar || D.NUZCWAVE(c, l) > 1 || D.UZCWET(c, l) > 0.0)) {
            D.UZCRECH(c, l) = 0.0;
            continue;
        }
        const WaveList w = column_list(D, l, first, false);
        int n = 0;
        if (hold - bot >= -2.0e-15) {
            const int m = std::min(6, D.NUZWAVE / D.NUZCOL);
            reset_column(w, m, soil.thetar);
            D.NUZCWAVE(c, l) = 1;
            n = 1;
        } else {
            n = D.NUZCWAVE(c, l);
            const WaveList s = column_list(D, l, first, true);
            for (int k = 1; k <= n; ++k) {
                w.D(k) = s.D(k);
                w.T(k) = s.T(k);
                w.F(k) = s.F(k);
                w.S(k) = s.S(k);
                w.N(k) = s.N(k);
                w.TF(k) = s.TF(k);
            }
        }
        const double d1 = D.WVDEPTH0(first, l);
        double dwt = 0.0, dwtold = 0.0;
        if (std::fabs(d1) > 1.0e-30) {
            dwt = std::max(0.0, hold + d1 - h);
            dwtold = std::max(0.0, d1);
        } else {
            dwt = std::max(0.0, bot - h);
        }
        double q = D.UZCINFIL(c, l);
        double qtowt = route_column(D, w, n, q, dwt, dwtold, delt, soil, first, l);
        D.UZCINFIL(c, l) = q;
        if (qtowt < 0.0) qtowt = 0.0;
        D.UZCRECH(c, l) = std::max(0.0, qtowt * D.UZCWET(c, l) * len);
        sum += D.UZCRECH(c, l);
    }
    return sum / static_cast<double>(delt);
}

}  // namespace sfr_detail

namespace {

// The unsaturated zone beneath one reach over the step of a budget: its
// columns, the water table at both ends of the step and the volumes the
// step moves.
struct MassBalance {
    GWFSFRMODULE_DATA& D;
    int l, nc, wetcells, icalc;
    double hnew, hold, thr, zbot;
    float rlen, delt;
    double rechvol = 0.0, storvol = 0.0, dstorvol = 0.0;

    WaveList list(int c) const { return column_list(D, l, first_slot(D, c), true); }
    bool active(int c) const {
        return D.WVTHETA0(first_slot(D, c), l) > thr || D.NUZCWAVE(c, l) > 1 || c <= wetcells;
    }
    double storage(int c) const { return profile_storage(list(c), D.NUZCWAVE(c, l), thr) * D.UZCWET(c, l) * rlen; }
    void route() const { ROUTWAVESST(D, l, hnew, hold, wetcells, icalc, delt); }
    // What the routed columns moved, added up over the active ones.
    void add_active_volumes() {
        for (int c = 1; c <= nc; ++c) {
            if (!active(c)) continue;
            rechvol += D.UZCRECH(c, l);
            dstorvol += D.UZCDSTOR(c, l);
            storvol += D.UZCSTOR(c, l);
        }
    }
};

// The water table rose to the bed during the step: the stored profiles
// drain to it and the columns start over.
void table_reached_bed(MassBalance& m) {
    auto& D = m.D;
    const int l = m.l;
    for (int c = 1; c <= m.nc; ++c) {
        if (!m.active(c)) continue;
        D.UZCDSTOR(c, l) = D.UZCSTOR(c, l);
        D.UZCSTOR(c, l) = 0.0;
    }
    m.route();
    for (int c = 1; c <= m.nc; ++c) {
        if (!m.active(c)) continue;
        reset_column(m.list(c), D.NUZWAVE / D.NUZCOL, m.thr);
        D.NUZCWAVE(c, l) = 1;
        D.UZCOLDQ(c, l) = 0.0;
        m.rechvol += D.UZCRECH(c, l);
        m.dstorvol += D.UZCDSTOR(c, l);
    }
}

// The water table fell below the bed during the step: the columns start
// empty and are routed from there.
void table_left_bed(MassBalance& m) {
    auto& D = m.D;
    const int l = m.l;
    for (int c = 1; c <= m.nc; ++c) {
        const WaveList w = m.list(c);
        reset_column(w, 1, m.thr);
        D.NUZCWAVE(c, l) = 1;
        D.UZCDSTOR(c, l) = 0.0;
    }
    m.route();
    for (int c = 1; c <= m.nc; ++c) {
        if (!m.active(c)) continue;
        D.UZCSTOR(c, l) = D.UZCDSTOR(c, l) = m.storage(c);
    }
    m.add_active_volumes();
}

// The water table rose into the profile of column c: the fronts it passed
// are dropped and the speeds of the leading fronts set anew.
void drop_passed_fronts(MassBalance& m, int c) {
    auto& D = m.D;
    const int l = m.l;
    const double hnew = m.hnew, hold = m.hold, thr = m.thr;
    const WaveList w = m.list(c);
    const int n = D.NUZCWAVE(c, l);
    int p = 0;
    for (int k = 2; k <= n; ++k) {
        if (m.zbot - w.D(k) <= hnew) p = k;
    }
    if (p == 0) {
        w.D(1) -= hnew - hold;
        return;
    }
    const int lead = w.N(p);
    const double dnew = static_cast<float>(w.D(1)) - (hnew - hold);
    for (int k = p; k <= n; ++k) {
        const int to = k - p + 1;
        w.D(to) = w.D(k);
        w.T(to) = w.T(k);
        w.F(to) = w.F(k);
        w.S(to) = w.S(k);
        w.N(to) = w.N(k);
        w.TF(to) = w.TF(k);
    }
    w.D(1) = dnew;
    w.S(1) = 0.0;
    w.N(1) = 0;
    w.TF(1) = 0;
    const int nn = n - (p - 1);
    D.NUZCWAVE(c, l) = nn;
    if (lead <= 0) return;
    const float ks = D.UZKVERT(l);
    const double eps = D.BCEPS(l), ths = D.WCSAT(l);
    const auto Kf = [&](double th) {
        double y = std::pow((th - thr) / (ths - thr), eps);
        if (y < kSingle15) y = 0.0;
        return static_cast<float>(ks * y);
    };
    for (int mm = 2; mm <= std::min(nn, lead + 1); ++mm) {
        w.TF(mm) = 1;
        w.N(mm) = 0;
        const double dth = w.T(mm - 1) - w.T(mm);
        if (std::fabs(dth) < 1.0e-30) {
            const Hydraulics hy{thr, ths, eps, static_cast<double>(ks)};
            w.S(mm) = hy.c(w.T(mm));
        } else {
            w.S(mm) = static_cast<float>(Kf(w.T(mm - 1)) - Kf(w.T(mm))) / dth;
        }
    }
}

// The water table stayed below the bed and something changed: the columns
// are routed and their storage follows.
void table_moved_below_bed(MassBalance& m) {
    auto& D = m.D;
    const int l = m.l;
    m.route();
    for (int c = 1; c <= m.nc; ++c) {
        if (!m.active(c)) continue;
        double snew = 0.0;
        if (m.hnew > m.hold) {
            drop_passed_fronts(m, c);
            snew = std::max(0.0, m.storage(c));
        } else {
            snew = m.storage(c);
        }
        const double sold = static_cast<float>(D.UZCSTOR(c, l));
        D.UZCDSTOR(c, l) = snew - sold;
        D.UZCSTOR(c, l) = snew;
    }
    m.add_active_volumes();
}

// Nothing changed beneath the reach: what infiltrates reaches the water
// table within the step.
void table_unchanged(MassBalance& m) {
    auto& D = m.D;
    const int l = m.l;
    for (int c = 1; c <= m.nc; ++c) {
        const WaveList w = m.list(c);
        D.UZCOLDQ(c, l) = D.UZCINFIL(c, l);
        D.UZCDSTOR(c, l) = 0.0;
        D.UZCRECH(c, l) = D.UZCINFIL(c, l) * D.UZCWET(c, l) * m.rlen * m.delt;
        w.D(1) -= m.hnew - m.hold;
        D.UZCSTOR(c, l) = w.D(1) * (w.T(1) - m.thr) * D.UZCWET(c, l) * m.rlen;
        D.SUZBUD(10) += static_cast<float>(D.UZCSTOR(c, l));
        m.storvol += D.UZCSTOR(c, l);
        m.rechvol += D.UZCRECH(c, l);
    }
    D.RCHREAL(29, l) = 0.0f;
}

// The reach's terms of the zone's budget and of the aquifer's, by the case
// the step took ('A' table reached the bed, '1' left it, '2' moved below
// it, '3' unchanged, 'C' at or above the bed throughout).
void zone_budget(MassBalance& m, char kase, double strflow, UzBalance& out) {
    auto& D = m.D;
    const int l = m.l;
    const float delt = m.delt;
    if (kase == 'A' || kase == '1' || kase == '2') {
        D.RCHRHS8(l) += m.rechvol;
        D.RCHREAL(29, l) += static_cast<float>(m.dstorvol);
    } else if (kase == '3') {
        D.RCHRHS8(l) += m.rechvol;
    }
    const double rv = D.RCHRHS8(l);
    const double ls = D.RCHLEAK8(l);
    const double ds = D.RCHREAL(29, l);
    auto& U = D.SUZBUD;
    out.gwrate = 0.0;
    out.gwin = 0.0;
    out.gwout = 0.0;
    if (kase == '1' || kase == '2' || kase == '3') {
        out.gwrate = rv / delt;
        out.gwin += out.gwrate;
        U(1) += static_cast<float>(delt * ls);
        U(2) += static_cast<float>(ds);
        U(3) += static_cast<float>(rv);
        U(4) += static_cast<float>(ls);
        U(5) += static_cast<float>(ds / delt);
        U(6) += static_cast<float>(rv / delt);
        U(7) += static_cast<float>(ls);
        U(8) += static_cast<float>(ls);
        if (kase != '3') U(10) += static_cast<float>(m.storvol);
    } else if (kase == 'A') {
        U(2) -= static_cast<float>(rv);
        U(3) += static_cast<float>(rv);
        U(5) -= static_cast<float>(rv / delt);
        U(6) += static_cast<float>(rv / delt);
        if (strflow >= 0.0) {
            out.gwin += ls + rv / delt;
            U(8) += static_cast<float>(ls);
        } else {
            out.gwout -= ls;
            out.gwin += rv / delt;
            U(9) -= static_cast<float>(ls);
        }
        out.gwrate = rv / delt + ls;
    } else {
        if (strflow >= 0.0) {
            out.gwin += ls;
            U(8) += static_cast<float>(ls);
        } else {
            out.gwout -= ls;
            U(9) -= static_cast<float>(ls);
        }
        out.gwrate = ls;
    }
}

// The gage profile of the water content beneath the reach: twenty depths
// down to the water table, over all columns and over the first.
void gage_profile(const MassBalance& m) {
    auto& D = m.D;
    const int l = m.l, nc = m.nc;
    const float rlen = m.rlen;
    const float T = static_cast<float>(D.WVDEPTH0(1, l));
    const float dz = T / 20.001f;
    float wsum = 0.0f;
    for (int c = 1; c <= nc; ++c) wsum += static_cast<float>(D.UZCWIDTH(c, l));
    const auto held = [&](int c, double z) {
        const WaveList w = m.list(c);
        const int n = D.NUZCWAVE(c, l);
        double v = 0.0;
        for (int k = n; k >= 1; --k) {
            const double top = k < n ? w.D(k + 1) : 0.0;
            const double bottom = std::min(w.D(k), z);
            if (bottom > top) v += (bottom - top) * w.T(k);
            if (w.D(k) >= z) break;
        }
        return v * D.UZCWIDTH(c, l) * rlen;
    };
    float prevall = 0.0f, prev1 = 0.0f;
    for (int k = 1; k <= 20 && dz > 0.0f; ++k) {
        const float z = static_cast<float>(k) * dz;
        if (z > T) break;
        double all = 0.0;
        for (int c = 1; c <= nc; ++c) all += held(c, z);
        const double one = held(1, z);
        D.SFRUZC(k, l) = z;
        D.SFRUZB(k, l) = static_cast<float>((all - prevall) / (rlen * wsum * dz));
        D.SFRUZA(k, l) = static_cast<float>((one - prev1) / (rlen * D.UZCWIDTH(1, l) * dz));
        prevall = static_cast<float>(all);
        prev1 = static_cast<float>(one);
    }
}

}  // namespace

namespace sfr_detail {

void UZMASSBAL(GWFSFRMODULE_DATA& D, GLOBAL::GLOBAL_DATA& G, int l, double hnew, double hold, int wetcells,
               int icalc, float delt, double strflow, bool profile, int gageunit, UzBalance& out) {
    (void)G;
    MassBalance m{D,    l,           columns_of(D, icalc), wetcells,        icalc, hnew,
                  hold, D.WCRES(l), D.RCHREAL(4, l),      D.RCHREAL(1, l), delt};
    const int nc = m.nc;
    const float d1 = static_cast<float>(hnew - m.zbot);
    const float d0 = static_cast<float>(hold - m.zbot);
    float chg = 0.0f;
    int nwsum = 0;
    for (int c = 1; c <= nc; ++c) {
        chg += static_cast<float>(std::fabs(D.UZCINFIL(c, l) - D.UZCOLDQ(c, l)));
        nwsum += D.NUZCWAVE(c, l);
    }
    const bool changed = chg >= 5.0e-10f;
    char kase = 'C';
    if (d1 >= -1.0e-15f && d0 < -1.0e-15f) {
        kase = 'A';
        table_reached_bed(m);
    } else if (d1 < -1.0e-15f) {
        const bool need = static_cast<float>(std::fabs(hnew - hold)) >= 0.0002f || nwsum != nc || changed;
        if (need && d0 >= -1.0e-15f) {
            kase = '1';
            table_left_bed(m);
        } else if (need) {
            kase = '2';
            table_moved_below_bed(m);
        } else {
            kase = '3';
            table_unchanged(m);
        }
    } else {
        for (int c = 1; c <= nc; ++c) {
            D.UZCDSTOR(c, l) = D.UZCSTOR(c, l) = 0.0;
            const WaveList w = m.list(c);
            w.D(1) = 0.0;
            w.T(1) = m.thr;
        }
    }
    zone_budget(m, kase, strflow, out);
    if (profile && gageunit > 0 && hnew < m.zbot && nc > 0) gage_profile(m);
    // Rates and storage of the step; a reach in steady routing shows what
    // it delivered and what it holds.
    D.RCHREAL(21, l) = static_cast<float>(m.rechvol / delt);
    D.RCHREAL(22, l) = static_cast<float>(m.dstorvol / delt);
    D.RCHREAL(23, l) = static_cast<float>(m.storvol);
    out.rechvol = m.rechvol;
    out.dstorvol = m.dstorvol;
    out.storvol = m.storvol;
}

}  // namespace sfr_detail
