/*
 * Limits the infiltration rate of each SVAT by stepping a wetting front down its soil profile.
 * Front depth DINF and cumulative intake SINF live in vdx1var and carry over between calls, until
 * a first surface-water step without ponding restarts them. SINFDTSW counts the intake of one call
 * only, and its mean rate can lower QINFSV but not raise it.
 */
#include "vdx1infga.hpp"

#include <cmath>
#include <cstdlib>

#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1var.hpp"

namespace vdx {

void VDX1GA_PSIWF(double POR, float CLAY, float SAND1, float SAND2, float& PSIWF, int& IERR) {
    IERR = 0;
    const double s = static_cast<double>(SAND1) + SAND2, c = CLAY, n = POR;
    // The exponential gives centimetres; 0.01 turns them into metres.
    PSIWF = static_cast<float>(0.01 * std::exp(6.531 - 7.33 * n + 15.8 * c * c + 3.81 * n * n + 3.4 * s * c -
                                               4.98 * s * n + 16.1 * s * s * n * n + 16.0 * c * c * n * n -
                                               14.0 * s * s * c - 34.8 * c * c * n - 8.0 * s * s * n));
}

void VDX1GA_SINF(float DTSW, int IDTSW, float DTGA, float PNADGA, const std::vector<GACOLUMN>& COLS, int& IERR) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    const int nuk = tvkvar().NUK;
    if (static_cast<int>(COLS.size()) < nuk) {
        con_line(ld("Green-Ampt infiltration: no soil profile for every SVAT"));
        KILL_PROCESS(-1);
    }
    for (int k = 1; k <= nuk; ++k) {
        const GACOLUMN& col = COLS[static_cast<std::size_t>(k - 1)];
        // Set before any skip below, so a SVAT without water or compartments keeps the unreduced
        // capacity.
        v.QINFSV(k) = v.QINF0SV(k);
        // A new event starts from a small front rather than zero, because the step below divides
        // by both depth and intake.
        if (IDTSW == 1 && v.SPDTP0(k) < 1e-6f) {
            v.DINF(k) = 1e-4f;
            v.SINF(k) = 1e-4f;
        }
        v.SINFDTSW(k) = 0.0f;
        const float w = v.PNETDTSW(k) * DTSW + v.SPDTP0(k);
        const int ncomp = col.NCOMP();
        if (w <= 1e-6f || ncomp < 1) continue;
        // A SVAT ponded from the very first step has no front yet: start one
        // as a new event would, rather than divide by a zero depth.
        if (v.DINF(k) <= 0.0f || v.SINF(k) <= 0.0f) {
            v.DINF(k) = 1e-4f;
            v.SINF(k) = 1e-4f;
        }
        const int isoil = v.ISOILSV(k);
        if (isoil < 1 || isoil > v.FKSATGA.size()) {
            con_line(ld("Green-Ampt infiltration: soil unit " + std::to_string(isoil) + " out of range, k=" +
                        std::to_string(tvkvar().EK(k))));
            KILL_PROCESS(-1);
        }
        const float fk = v.FKSATGA(isoil);
        float dt = DTGA;
        // With PNADGA 0.01, for example, 0.0008 of water takes steps of 100 DTGA, 0.005 steps of
        // 10 DTGA and 0.02 plain DTGA.
        if (w <= 0.1f * PNADGA) dt = 100.0f * DTGA;
        else if (w <= PNADGA) dt = 10.0f * DTGA;
        float t = 0.0f;
        double deficit = 1.0;
        while (t < DTSW - 1e-6f) {
            // deficit is that of the previous step's front compartment; its start value of 1 lets
            // the first step run.
            if (w <= v.SINFDTSW(k) || deficit <= 1e-6) break;
            t += dt;
            const double dinf = v.DINF(k);
            // The front lies in the first compartment whose bottom reaches it, or in the deepest
            // one when it has passed them all.
            int m = ncomp;
            for (int j = 1; j <= ncomp; ++j)
                if (dinf <= std::fabs(col.ZAGG[static_cast<std::size_t>(j - 1)])) {
                    m = j;
                    break;
                }
            double ssat = 0.0, sdef = 0.0, r = 0.0, above = 0.0;
            for (int j = 1; j <= m; ++j) {
                const auto i = static_cast<std::size_t>(j - 1);
                ssat += col.DZAGG[i] * col.THETAS[i];
                sdef += col.DZAGG[i] * (col.THETAS[i] - col.THETA[i]);
                if (j < m) {
                    r += col.DZAGG[i] / col.KS[i];
                    above += col.DZAGG[i];
                }
            }
            const auto im = static_cast<std::size_t>(m - 1);
            // Resistances add up in series, the last compartment counting only down to the front:
            // 0.1 m at KS 1 and 0.05 m at KS 0.1 give r 0.6 and a mean conductivity of 0.25.
            r += (dinf - above) / col.KS[im];
            deficit = col.THETAS[im] - col.THETA[im];
            const float ksga = static_cast<float>(dinf / r);
            v.KS(k) = ksga;
            v.KEFF(k) = fk * ksga;
            v.DTHETA(k) = static_cast<float>(deficit);
            v.SSAT(k) = static_cast<float>(ssat);
            v.SDEF(k) = static_cast<float>(sdef);
            int ie = 0;
            float psi = 0.0f;
            VDX1GA_PSIWF(col.THETAS[im], col.CLAY[im], col.SAND1[im], col.SAND2[im], psi, ie);
            v.PSIWF(k) = psi;
            const float d = v.DINF(k), s = v.SINF(k);
            // The second term of the denominator damps the step, since capacity falls as the front
            // deepens.
            const float df = 2.0f * dt * v.KEFF(k) * (psi / d + 1.0f) / (2.0f + ksga * psi * dt / (d * s));
            v.SINF(k) += df;
            v.SINFDTSW(k) += df;
            // The intake fills the deficit, so a smaller deficit moves the front further; near
            // zero the front stays and the loop ends.
            if (v.DTHETA(k) > 1e-6f) v.DINF(k) += df / v.DTHETA(k);
        }
        // A front that ended in saturated soil sets no limit.
        if (v.SINFDTSW(k) / DTSW < v.QINFSV(k) && deficit > 1e-6) v.QINFSV(k) = v.SINFDTSW(k) / DTSW;
    }
}

}  // namespace vdx
