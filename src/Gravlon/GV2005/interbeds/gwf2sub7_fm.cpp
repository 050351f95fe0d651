// Subsidence package: stress set-up, formulate and the delay-bed strings.
#include <cmath>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2sub7.hpp"
#include "gwf2sub7_internal.hpp"

using GWFSUBMODULE::GWFSUBMODULE_DATA;


void GWF2SUB7ST(int KPER, int IGRID) {
    SGWF2SUB7PNT(IGRID);
    GWFSUBMODULE_DATA& D = *GWFSUBMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (KPER != 2 || G.ISSPER(1) == 0) return;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    // Inactive cells hold no head of the period (a dry cell holds its
    // marker): they keep their preconsolidation heads and node heads.
    if (D.LNDBON) {
        for (int s = 1; s <= D.NSYSND; ++s) {
            const int k = D.LAYND(s);
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    if (G.IBOUND(j, i, k) == 0) continue;
                    const int n = gwf2sub7::cell(s, i, j, nc, nr);
                    D.NDHCRIT(n) = std::min(D.NDHCRIT(n), static_cast<float>(G.HNEW(j, i, k)));
                }
            }
        }
    }
    if (D.LDBON) {
        int p = 0;
        for (int s = 1; s <= D.NSYSD; ++s) {
            const int k = D.LAYD(s);
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    if (D.RNB(gwf2sub7::cell(s, i, j, nc, nr)) < 1.0f) continue;
                    const int p0 = p;
                    p += D.NN;
                    if (G.IBOUND(j, i, k) == 0) continue;
                    const float h = static_cast<float>(G.HNEW(j, i, k));
                    for (int m = 1; m <= D.NN; ++m) {
                        D.DBHCRIT(p0 + m) = std::min(D.DBHCRIT(p0 + m), h);
                        D.DBHEAD(p0 + m) = h;
                        D.DBHEADOLD(p0 + m) = h;
                    }
                }
            }
        }
    }
}

void SGWF2SUB7A(float HB, float F1, float C, float SSE, float SSV, float F2, const float* HN, const float* HO,
                const float* DP, int NN, float* DIAG, float* OFF, float* RHS) {
    const float F = F1 * F2;
    auto storage = [&](int m) { return gwf2sub7::node_storage(HN[m], DP[m], SSE, SSV); };
    // The coefficients are single precision. The residual is a small
    // difference of terms about as large as the storage times the head: it
    // is formed in double precision and rounded once, or its rounding would
    // move the node heads by several units in their last place at every
    // solve and the compaction of a step with them.
    const double c = C;
    auto e = [&](int m) {
        return static_cast<double>(F) * ((static_cast<double>(DP[m]) - HO[m]) * SSE - static_cast<double>(storage(m)) * DP[m]);
    };
    for (int m = 0; m < NN; ++m) {
        OFF[m] = C;
        if (m == 0) {
            // The bed face lies half a spacing from the first node.
            DIAG[m] = -3.0f * C - F * storage(m);
        } else if (m < NN - 1) {
            DIAG[m] = -2.0f * C - F * storage(m);
        } else {
            // The last node lies on the mid-plane: half a node of storage,
            // no flow through it.
            DIAG[m] = -C - 0.5f * F * storage(m);
        }
        // The diagonal of the residual is the unrounded one, so that a
        // string at rest has no residual at all.
        const double fs = static_cast<double>(F) * storage(m);
        const double d = m == 0 ? -3.0 * c - fs : (m < NN - 1 ? -2.0 * c - fs : -c - 0.5 * fs);
        double r = (m == NN - 1 ? 0.5 * e(m) : e(m)) - d * HN[m];
        if (m == 0) r -= 2.0 * c * HB;
        if (m > 0) r -= c * HN[m - 1];
        if (m < NN - 1) r -= c * HN[m + 1];
        RHS[m] = static_cast<float>(r);
    }
}

void SGWF2SUB7S(int NN, float* DIAG, float* OFF, float* RHS) {
    for (int m = 0; m < NN - 1; ++m) {
        const float r = 1.0f / DIAG[m];
        const float g = OFF[m] * r;
        DIAG[m + 1] -= OFF[m] * g;
        OFF[m] = g;
        RHS[m + 1] -= g * RHS[m];
        RHS[m] *= r;
    }
    RHS[NN - 1] /= DIAG[NN - 1];
    for (int m = NN - 2; m >= 0; --m) RHS[m] -= OFF[m] * RHS[m + 1];
}

void GWF2SUB7FM(int KPER, int KITER, int IUNITSIP, int IGRID, const SubSolverChanges& sip) {
    SGWF2SUB7PNT(IGRID);
    GWFSUBMODULE_DATA& D = *GWFSUBMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (G.ISSPER(KPER) == 1) return;
    const float T = 1.0f / GWFBASMODULE::g->DELT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;

    if (D.LNDBON) {
        for (int s = 1; s <= D.NSYSND; ++s) {
            const int k = D.LAYND(s);
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const int n = gwf2sub7::cell(s, i, j, nc, nr);
                    const float se = D.NDSKE(n) * T;
                    const float hc = D.NDHCRIT(n);
                    const float sc = G.HNEW(j, i, k) < static_cast<double>(hc) ? D.NDSKV(n) * T : se;
                    G.RSIDE(j, i, k) = G.RSIDE(j, i, k) - hc * (sc - se) - se * G.HPREV(j, i, k);
                    G.HCOEF(j, i, k) -= sc;
                }
            }
        }
    }

    if (D.LDBON) {
        const bool with_sip = IUNITSIP > 0 && sip.head_change != nullptr;
        const int nn = D.NN;
        float* diag = D.DBMDIAG.data();
        float* off = D.DBMOFF.data();
        float* rhs = D.DBMRHS.data();
        int p0 = 1 - nn;
        for (int s = 1; s <= D.NSYSD; ++s) {
            const int k = D.LAYD(s);
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    const int n = gwf2sub7::cell(s, i, j, nc, nr);
                    if (D.RNB(n) < 1.0f) continue;
                    p0 += nn;
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float x = with_sip && D.SOLVER_ITERATED ? (*sip.head_change)(j, i, k) : 0.0f;
                    const int z = D.DBZONE(n);
                    const float kv = D.DBZONEPROP(z, 1);
                    const float sse = D.DBZONEPROP(z, 2);
                    const float ssv = D.DBZONEPROP(z, 3);
                    const float C = kv / D.DZ(n);
                    float* hn = &D.DBHEAD(p0);
                    const float* ho = &D.DBHEADOLD(p0);
                    const float* dp = &D.DBHCRIT(p0);
                    const bool settled = IUNITSIP > 0 && KITER > D.NITDBMIN && std::fabs(x) < sip.closure;
                    if (!settled) {
                        const float hb = static_cast<float>(G.HNEW(j, i, k) + static_cast<double>(D.DBHDFAC * x));
                        // The storage of each node follows its head: a
                        // solve that moves a node across its
                        // preconsolidation head is repeated with the new
                        // storage, so the step ends with states that agree
                        // with the heads even when the aquifer head has
                        // settled.
                        for (int pass = 1; pass <= nn; ++pass) {
                            SGWF2SUB7A(hb, T, C, sse, ssv, D.DZ(n), hn, ho, dp, nn, diag, off, rhs);
                            SGWF2SUB7S(nn, diag, off, rhs);
                            bool changed = false;
                            for (int m = 0; m < nn; ++m) {
                                const bool before = hn[m] < dp[m];
                                hn[m] += D.DBRELAX * rhs[m];
                                changed = changed || (hn[m] < dp[m]) != before;
                            }
                            if (!changed) break;
                        }
                    }
                    const float q = gwf2sub7::string_release(hn, ho, dp, nn, sse, ssv, D.DZ(n), D.RNB(n));
                    const float area = static_cast<float>(G.DELR(j) * G.DELC(i));
                    G.RSIDE(j, i, k) -= q * area * T;
                }
            }
        }
    }
    if (IUNITSIP > 0) D.SOLVER_ITERATED = true;
}
