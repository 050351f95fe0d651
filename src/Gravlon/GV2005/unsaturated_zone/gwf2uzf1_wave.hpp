#pragma once
// The column being routed and the moves on its wave list that the routing
// and the evapotranspiration pass share (not a public interface of the
// library).
#include <cmath>

#include "gwf2bas7zor.hpp"
#include "gwf2uzf1.hpp"

namespace gwf2uzf1 {

// Values of the column being routed that every step of the routing reads.
struct UzfRoute {
    const GWFUZFMODULE::GWFUZFMODULE_DATA* U;  // none when the streams route their own columns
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

// Copies wave `from` of list a to position `to` of list b.
inline void copy_wave(const WaveList& a, int from, const WaveList& b, int to) {
    b.D(to) = a.D(from);
    b.T(to) = a.T(from);
    b.F(to) = a.F(from);
    b.S(to) = a.S(from);
    b.N(to) = a.N(from);
    b.TF(to) = a.TF(from);
}

inline void copy_wave(const WaveList& w, int from, int to) { copy_wave(w, from, w, to); }

// Makes wave j a wave of water content thr at rest at the water table,
// without flux, and in no fan.
inline void clear_wave(const WaveList& w, int j, double thr) {
    w.D(j) = 0.0;
    w.T(j) = thr;
    w.F(j) = 0.0;
    w.S(j) = 0.0;
    w.N(j) = 0;
    w.TF(j) = 0;
}

// Removes wave p: the waves above it move down one position; the last
// position keeps its old content.
inline void remove_wave(const WaveList& w, int p, int n) {
    for (int j = p; j < n; ++j) copy_wave(w, j + 1, j);
}

// Water held by a list of n waves (content times thickness, residual
// water included).
inline double theta_storage(const WaveList& w, int n) {
    double s = 0.0;
    for (int k = 1; k <= n; ++k) s += (w.D(k) - (k < n ? w.D(k + 1) : 0.0)) * w.T(k);
    return s;
}

}  // namespace gwf2uzf1
