// Bessel functions, Stehfest inversion and the partial-penetration loss of
// the multi-node wells.
#include "mnw2_ltst.hpp"

#include <algorithm>
#include <cmath>

// Computes the extra head loss of a partially penetrating screen as the scaled difference of two
// dimensionless drawdowns. Each drawdown is a weighted sum of its Laplace-space solution over
// NSTEHF values of p, built from K0 and, for the partial screen, K1. The weights must be in STEHV
// before either drawdown is taken, so settings comes first and its result is passed to march.
// march then evaluates both drawdowns at growing times until the loss settles. The functions share
// no mutable state.
double BESSI0(double x) {
    const double ax = std::fabs(x);
    if (ax < 3.75) {
        const double t = x / 3.75;
        const double y = t * t;
        return 1.0 + y * (3.5156229 + y * (3.0899424 + y * (1.2067492 + y * (0.2659732 + y * (0.0360768 + y * 0.0045813)))));
    }
    const double u = 3.75 / ax;
    return (std::exp(ax) / std::sqrt(ax)) *
           (0.39894228 + u * (0.01328592 + u * (0.00225319 + u * (-0.00157565 + u * (0.00916281 +
            u * (-0.02057706 + u * (0.02635537 + u * (-0.01647633 + u * 0.00392377))))))));
}

double BESSI1(double x) {
    const double ax = std::fabs(x);
    if (ax < 3.75) {
        const double t = x / 3.75;
        const double y = t * t;
        return x * (0.5 + y * (0.87890594 + y * (0.51498869 + y * (0.15084934 + y * (0.02658733 + y * (0.00301532 + y * 0.00032411))))));
    }
    const double u = 3.75 / ax;
    const double v = (std::exp(ax) / std::sqrt(ax)) *
                     (0.39894228 + u * (-0.03988024 + u * (-0.00362018 + u * (0.00163801 + u * (-0.01031555 +
                      u * (0.02282967 + u * (-0.02895312 + u * (0.01787654 - u * 0.00420059))))))));
    // The large form works on |x|, so the sign of this odd function is put back here; the small
    // form gets it from its factor x.
    return x < 0.0 ? -v : v;
}

double BESSK0(double x) {
    if (x <= 2.0) {
        const double y = x * x * 0.25;
        // At x = 2 the logarithm is zero and y is 1, so the polynomial alone gives K0(2) =
        // 0.11389.
        return -std::log(0.5 * x) * BESSI0(x) +
               (-0.57721566 + y * (0.42278420 + y * (0.23069756 + y * (0.03488590 + y * (0.00262698 + y * (0.00010750 + y * 0.00000740))))));
    }
    const double y = 2.0 / x;
    return (std::exp(-x) / std::sqrt(x)) *
           (1.25331414 + y * (-0.07832358 + y * (0.02189568 + y * (-0.01062446 + y * (0.00587872 + y * (-0.00251540 + y * 0.00053208))))));
}

double BESSK1(double x) {
    if (x <= 2.0) {
        const double y = x * x * 0.25;
        return std::log(0.5 * x) * BESSI1(x) +
               (1.0 / x) * (1.0 + y * (0.15443144 + y * (-0.67278579 + y * (-0.18156897 + y * (-0.01919402 + y * (-0.00110404 - y * 0.00004686))))));
    }
    const double y = 2.0 / x;
    return (std::exp(-x) / std::sqrt(x)) *
           (1.25331414 + y * (0.23498619 + y * (-0.03655620 + y * (0.01504268 + y * (-0.00780353 + y * (0.00325614 - y * 0.00068245))))));
}

// Worked case N = 4: H = 2, 48 and V = -2, 26, -48, 24, which sum to zero.
void LINVST(std::array<double, 21>& V, int N) {
    std::array<double, 21> G{};
    std::array<double, 11> H{};
    const int NH = N / 2;
    G[1] = 1.0;
    for (int i = 2; i <= N; ++i) G[i] = G[i - 1] * i;
    // G[0] stays 0 rather than 0! = 1, so the first and last H, whose general formula would divide
    // by G[0], are written out separately.
    H[1] = 2.0 / G[NH - 1];
    for (int i = 2; i < NH; ++i) {
        H[i] = std::pow(static_cast<double>(i), NH) * G[2 * i] / (G[NH - i] * G[i] * G[i - 1]);
    }
    H[NH] = std::pow(static_cast<double>(NH), NH) * G[2 * NH] / (G[NH] * G[NH - 1]);
    // The starting sign is +1 for odd NH and -1 for even NH, then alternates with i.
    double s = 2.0 * (NH - (NH / 2) * 2) - 1.0;
    for (int i = 1; i <= N; ++i) {
        V[i] = 0.0;
        const int k1 = (i + 1) / 2;
        const int k2 = std::min(i, NH);
        for (int k = k1; k <= k2; ++k) {
            // The first two branches drop the factor that would be G[0]; without them the weight
            // would be divided by zero.
            if (2 * k == i) {
                V[i] += H[k] / G[i - k];
            } else if (k == i) {
                V[i] += H[k] / G[2 * k - i];
            } else {
                V[i] += H[k] / (G[i - k] * G[2 * k - i]);
            }
        }
        V[i] = s * V[i];
        s = -s;
    }
}

namespace mnw2pp {

// The weights belong to the NSTEHF in force here; changing it afterwards requires another LINVST
// call.
PPSettings settings(double ztopd, double zbotd, double betaw) {
    PPSettings s;
    s.PPZTOPD = ztopd;
    s.PPZBOTD = zbotd;
    s.PPBETAW = betaw;
    LINVST(s.STEHV, s.NSTEHF);
    return s;
}

double LTST1(double t, const PPSettings& s) {
    double sum = 0.0;
    for (int i = 1; i <= s.NSTEHF; ++i) {
        const double p = i * s.LN2 / t;
        const double x = std::min(s.ARGMAX, std::sqrt(p));
        sum += BESSK0(x) / p * s.STEHV[static_cast<std::size_t>(i)];
    }
    return 2.0 * sum * s.LN2 / t;
}

double LTST2(double t, const PPSettings& s) {
    constexpr double kPi = 3.141592653589793;
    const double len = s.PPZBOTD - s.PPZTOPD;
    double sum = 0.0;
    for (int i = 1; i <= s.NSTEHF; ++i) {
        const double p = i * s.LN2 / t;
        const double a = std::min(std::sqrt(p), s.ARGMAX);
        // For small a, a*K1(a) tends to 1, so after the final division by len this part approaches
        // LTST1. With a full screen (0 to 1) sn is practically zero too, and the loss vanishes.
        const double a0 = BESSK0(a) * len / (a * BESSK1(a));
        double e = 0.0;
        for (int n = 1; n < s.NSERMAX; ++n) {
            const double xn = n * kPi;
            // The cap keeps exp(-an) above zero; far beyond it K0 and K1 would both underflow and
            // their quotient would be 0/0.
            const double an = std::min(std::sqrt(s.PPBETAW * xn * xn + p), s.ARGMAX);
            const double sn = std::sin((1.0 - s.PPZTOPD) * xn) - std::sin((1.0 - s.PPZBOTD) * xn);
            const double term = (BESSK0(an) * sn * sn / (len * xn)) / (an / 2.0 * BESSK1(an) * xn);
            e += term;
            // The first small term from the 25th on ends the series. For a
            // centred screen the odd terms vanish, so its series always ends
            // at the 25th: 24 terms, about 1 % short of the converged sum.
            if (n >= 25 && std::fabs(term) < s.SERTOL * e) break;
        }
        sum += s.STEHV[static_cast<std::size_t>(i)] * (a0 + e) / p;
    }
    return 2.0 * sum * s.LN2 / (len * t);
}

PPResult march(const PPSettings& s, double q, double tx, double ty) {
    constexpr double kPi = 3.141592653589793;
    // Withdrawal (q < 0) makes the scale positive: q = -1256.64 with tx = ty = 100 gives about 1.
    const double scale = -q / (4.0 * kPi * std::sqrt(tx * ty));
    PPResult r;
    double t = 10000.0;
    double prev = 0.0;
    for (int trial = 1; trial <= 10; ++trial) {
        t *= 10.0;
        double hpp = LTST2(t, s);
        // Also removes small negative values the inversion may yield.
        if (hpp < 0.01) hpp = 0.0;
        double hfull = LTST1(t, s);
        if (hfull < 0.01) hfull = 0.0;
        const double d = (hpp - hfull) * scale;
        r.dpp = d;
        if (std::fabs(d) < 0.001) {
            // Clearing prev makes the next significant trial differ by a ratio of 1, so only two
            // consecutive significant trials can converge. The same holds for the first one.
            prev = 0.0;
            continue;
        }
        r.any_significant = true;
        if (std::fabs(d - prev) / std::fabs(d) < 1e-5) {
            r.flag = 1;
            return r;
        }
        r.flag = -1;
        prev = d;
    }
    return r;
}

}  // namespace mnw2pp
