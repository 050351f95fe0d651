/*
 * Integrates the pore integrand by Romberg's method and finds roots by Brent's. QROMBDTAB asks
 * TRAPZDTAB for ever finer trapezoid sums, which pass their state on through S and NTRAP, and lets
 * POLINTD extrapolate the last five to a step of zero. ZBREND works apart from these on a function
 * the caller supplies. A search that runs out of steps prints a message, waits, and leaves its
 * latest estimate as the result.
 */
#include "vdx1o2num.hpp"

#include <array>
#include <cmath>

#include "tvk_msg.hpp"
#include "vesk_console.hpp"

namespace vdx {

namespace {

constexpr int KPOINTS = 5, JMAX = 100, ITMAX = 100;
constexpr double ROMBTOL = 1e-5, MACHEPS = 3e-16;

// A console message, then a wait for one line where the console allows it.
void pause_msg(const char* text) {
    con_line(ld(text));
    vesk::wait_for_enter();
}

}  // namespace

double FUNCTAB(double X, double Q, double R) { return Q / (12.566370614359172 * R * R / (X * X)); }

// NTRAP carries the number of midpoints the next stage adds, so the stages must run from 1 upward
// with S and NTRAP untouched between them. For an integrand x^2 on [0, 2], stage 1 gives 4, stage
// 2 adds x = 1 and gives 3, and stage 3 adds 0.5 and 1.5 and gives 2.75, nearing 8/3.
void TRAPZDTAB(double A, double B, double& S, int J, double Q, double R, int& NTRAP) {
    if (J == 1) {
        S = 0.5 * (B - A) * (FUNCTAB(A, Q, R) + FUNCTAB(B, Q, R));
        NTRAP = 1;
        return;
    }
    const int t = NTRAP;
    const double del = (B - A) / t;
    double x = A + 0.5 * del, sum = 0.0;
    for (int i = 0; i < t; ++i, x += del) sum += FUNCTAB(x, Q, R);
    S = 0.5 * (S + (B - A) * sum / t);
    NTRAP = 2 * t;
}

void QROMBDTAB(double A, double B, double& SS, double Q, double R, int& NTRAP) {
    std::array<double, JMAX + 2> s{}, h{};
    h[1] = 1.0;
    double dss = 0.0;
    SS = 0.0;
    for (int j = 1; j <= JMAX; ++j) {
        TRAPZDTAB(A, B, s[static_cast<std::size_t>(j)], j, Q, R, NTRAP);
        if (j >= KPOINTS) {
            POLINTD(&h[static_cast<std::size_t>(j - KPOINTS + 1)], &s[static_cast<std::size_t>(j - KPOINTS + 1)],
                    KPOINTS, 0.0, SS, dss);
            // The test includes equality so that a zero integral, with both sides 0, ends at the
            // fifth stage.
            if (std::fabs(dss) <= ROMBTOL * std::fabs(SS)) return;
        }
        // TRAPZDTAB refines in place, so the next slot must start from this estimate.
        s[static_cast<std::size_t>(j + 1)] = s[static_cast<std::size_t>(j)];
        // Halving the interval quarters the trapezoid error, so h stands for the squared step and
        // the extrapolation goes to h = 0.
        h[static_cast<std::size_t>(j + 1)] = 0.25 * h[static_cast<std::size_t>(j)];
    }
    pause_msg("QROMBDtab Too many steps.");
}

void POLINTD(const double* XA, const double* YA, int N, double X, double& Y, double& DY) {
    // The work arrays limit N to 12.
    std::array<double, 12> c{}, d{};
    int ns = 0;
    double dif = std::fabs(X - XA[0]);
    for (int i = 0; i < N; ++i) {
        const double dift = std::fabs(X - XA[i]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        c[static_cast<std::size_t>(i)] = YA[i];
        d[static_cast<std::size_t>(i)] = YA[i];
    }
    Y = YA[ns];
    DY = 0.0;
    --ns;  // 0-based: the index before the closest point
    for (int m = 1; m < N; ++m) {
        for (int i = 0; i < N - m; ++i) {
            const double ho = XA[i] - X, hp = XA[i + m] - X;
            const double w = c[static_cast<std::size_t>(i + 1)] - d[static_cast<std::size_t>(i)];
            double den = ho - hp;
            if (den == 0.0) {
                // Two equal abscissas define no polynomial: keep what has
                // been extrapolated so far.
                pause_msg("NR_POLINTD: DEN = 0");
                return;
            }
            den = w / den;
            d[static_cast<std::size_t>(i)] = hp * den;
            c[static_cast<std::size_t>(i)] = ho * den;
        }
        // Takes the correction that keeps the path through the tableau centred on X. With five
        // points and the last one closest, ns starts at 3 and d[3], d[2], d[1], d[0] are added in
        // turn. If the first is closest, ns stays -1 and c[0] is used each time.
        if (2 * (ns + 1) < N - m) {
            DY = c[static_cast<std::size_t>(ns + 1)];
        } else {
            DY = d[static_cast<std::size_t>(ns)];
            --ns;
        }
        Y += DY;
    }
}

double ZBREND(const std::function<double(double)>& F, double X1, double X2, double FA, double FB, double TOL) {
    double a = X1, b = X2, c = X2, d = 0.0, e = 0.0;
    double fa = FA, fb = FB, fc = fb;
    for (int iter = 1; iter <= ITMAX; ++iter) {
        // Keeps the root between b and c; starting c at X2 forces this reset in the first pass.
        if (fb * fc > 0.0) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = 2.0 * MACHEPS * std::fabs(b) + 0.5 * TOL;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0.0) return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            // Interpolation is accepted only if it stays within three quarters of the way to c and
            // is under half the step before last; otherwise the interval is bisected.
            if (2.0 * p < std::min(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // A step of at least tol1 keeps b from stalling beside the root.
        b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
        fb = F(b);
    }
    pause_msg("ZBREND exceeding maximum iterations.");
    return b;
}

}  // namespace vdx
