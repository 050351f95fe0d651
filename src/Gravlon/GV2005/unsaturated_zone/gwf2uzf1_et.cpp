// Unsaturated-zone flow package: evapotranspiration from the unsaturated
// zone of a routed column. The water content of every wave within the
// extinction depth is lowered by the step's demand, down to the extinction
// water content; a pass that would add water is undone.
#include "gwf2uzf1.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2uzf1_wave.hpp"

namespace gwf2uzf1 {

namespace {

// The values one pass over a list reads, and its steps.
struct EtPass {
    const UzfRoute& r;
    const WaveList& w;
    int& n;
    double dth;  // the lowering of the water content over the step
    double thr;  // residual water content
    double e;    // Brooks-Corey epsilon
    double the;  // extinction water content
    double de;   // extinction depth

    double lowered(double th) const {
        if (th - dth > the) return th - dth;
        if (th > the) return the;
        return th;
    }
    double char_rule(int m) const { return r.member_speed(m, 1.0e-6); }
    double y_of(double th) const {
        double y = std::pow(r.x_of(th), e);
        return y < 1.0e-30 ? 0.0 : y;
    }

    // A list of one wave: lowered where the water table lies within the
    // extinction depth, else a new wave at the extinction depth.
    void single_wave() {
        if (w.D(1) <= de) {
            const double old = w.T(1);
            w.T(1) = lowered(old);
            if (w.T(1) != old) w.F(1) = r.flux_of(w.T(1));
        } else if (dth > 1.0e-30 && w.T(1) > the) {
            const double th2 = w.T(1) - dth > the ? w.T(1) - dth : the;
            w.T(2) = th2;
            w.N(2) = 0;
            w.TF(2) = 1;
            w.F(2) = r.flux_of(th2);
            w.D(2) = de;
            w.S(2) = (w.F(1) - w.F(2)) / (w.T(1) - w.T(2));
            n = 2;
        }
    }

    // Every wave lies below the extinction depth: a new top wave at it.
    void below_roots() {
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
    }

    // The first wave the pass lowers where the list reaches below the
    // extinction depth: a wave is put at that depth when none lies there,
    // and a fan it cuts keeps only its members below.
    int first_lowered() {
        int s = 1;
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
        return s;
    }

    // Lowers the waves from s up; a fan's members become trailing waves of
    // their own.
    void lower_from(int s) {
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
    void merge_equal_neighbours() {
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
    }
};

}  // namespace

void TRANSPIRATION(int& NWAVESC, const WaveList& w, const Soil& soil, double TIME, double ETDEMAND, double& ETREMOVED,
                   float& EXTWC, float EXTDEPTH) {
    const double dth = TIME * ETDEMAND;
    if (dth <= 1.0e-10) return;
    const GWFUZFMODULE::GWFUZFMODULE_DATA& U = *GWFUZFMODULE::g;
    UzfRoute r{&U, w, soil, 0.0, 0.0};
    r.W = static_cast<double>(soil.eps * soil.ks) / (static_cast<double>(soil.thetas) - soil.thetar);
    const double thr = soil.thetar;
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
    const double before = theta_storage(w, n);
    EtPass pass{r, w, n, dth, thr, static_cast<double>(soil.eps), the, static_cast<double>(EXTDEPTH)};

    if (n == 1) {
        pass.single_wave();
    } else if (w.D(n) > pass.de) {
        pass.below_roots();
    } else {
        pass.lower_from(w.D(1) > pass.de ? pass.first_lowered() : 1);
    }
    pass.merge_equal_neighbours();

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

}  // namespace gwf2uzf1
