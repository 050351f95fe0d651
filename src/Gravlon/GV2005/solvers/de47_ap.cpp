// Solve of the direct D4 solver: numbering, assembly of the residual form,
// elimination of the upper part into the band of the lower part, band
// factorisation, substitution, head update and the iteration report.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "de47.hpp"
#include "listing_out.hpp"
#include "solver7_internal.hpp"

namespace {

// The layer, row and column of equation E (only on the failure path).
void de4_ap_cell_of(const vesk::Array<int, 3>& IEQNO, int E, int NUMCOL, int NUMROW, int NLAY, int& k, int& i, int& j) {
    k = i = j = 0;
    for (int kk = 1; kk <= NLAY; ++kk) {
        for (int ii = 1; ii <= NUMROW; ++ii) {
            for (int jj = 1; jj <= NUMCOL; ++jj) {
                if (IEQNO(jj, ii, kk) == E) {
                    k = kk;
                    i = ii;
                    j = jj;
                    return;
                }
            }
        }
    }
}

// A zero pivot leaves the elimination without a finite answer; the cell
// usually has no conductance to any other cell and no storage or boundary
// term, so its equation reads 0 = RSIDE.
void zero_pivot(int IOUT, const vesk::Array<int, 3>& IEQNO, int E, int NUMCOL, int NUMROW, int NLAY) {
    int k = 0, i = 0, j = 0;
    de4_ap_cell_of(IEQNO, E, NUMCOL, NUMROW, NLAY, k, i, j);
    listing_out::line(IOUT, " ");
    listing_out::lines(IOUT, "(1X,'DIVIDE BY 0 IN DE4 AT LAYER',I3,',  ROW',I4,',  COLUMN',I4)", {k, i, j});
    listing_out::line(IOUT, " THE CELL HAS NO CONDUCTANCE TO AN ACTIVE CELL AND NO HEAD-DEPENDENT TERM.  CHECK");
    listing_out::line(IOUT, " FOR THIS SITUATION AT THE INDICATED CELL -- STOP EXECUTION (DE47AP)");
}

// y -= m x over n entries of two different columns of the band.
void axpy_down(float* __restrict y, const float* __restrict x, float m, int n) {
    for (int q = 0; q < n; ++q) y[q] -= x[q] * m;
}

bool usable_pivot(float p) { return p != 0.0f && std::isfinite(p); }

// Whether the cells with IBOUND > 0 are no longer those that have an
// equation: factors kept over time steps would then solve for cells that
// dropped out and leave out cells that came in.
bool numbering_stale(const vesk::Array<int, 3>& IBOUND, const vesk::Array<int, 3>& IEQNO) {
    const int* ib = IBOUND.data();
    const int* eq = IEQNO.data();
    const std::ptrdiff_t n = IBOUND.size();
    for (std::ptrdiff_t c = 0; c < n; ++c) {
        if ((ib[c] > 0) != (eq[c] != 0)) return true;
    }
    return false;
}

// The cell arrays of one solve, flat.
struct De4Cells {
    int nc, nr, nl;
    std::ptrdiff_t npl;
    const float* cr;
    const float* cc;
    const float* cv;
    const float* hc;
    const float* rs;
    const int* eqno;
    double* h;
    float* rhs;  // rhs[e - 1] is RHSD4(e)
};

// Residual of every equation; the matrix rows when eliminating.
void de4_assemble(const De4Cells& g, bool eliminate, const int* order, int NUPD4, vesk::Array<float, 2>& AL,
                  vesk::Array<int, 2>& IUPCON, vesk::Array<float, 2>& AUP) {
    const int nc = g.nc, nr = g.nr, nl = g.nl;
    const std::ptrdiff_t npl = g.npl;
    const float* cr = g.cr;
    const float* cc = g.cc;
    const float* cv = g.cv;
    const float* hc = g.hc;
    const float* rs = g.rs;
    const int* eqno = g.eqno;
    const double* h = g.h;
    float* rhs = g.rhs;
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const std::ptrdiff_t N = (k - 1) * npl + static_cast<std::ptrdiff_t>(i - 1) * nc + (j - 1);
                const int e = eqno[N];
                if (e == 0) continue;
                // Neighbours 1 column-1, 2 row-1, 3 layer-1, 4 layer+1,
                // 5 row+1, 6 column+1; index 0 unused.
                double cond[7] = {0, 0, 0, 0, 0, 0, 0};
                int nbr_eq[7] = {0, 0, 0, 0, 0, 0, 0};
                double diag = hc[N];
                double res = rs[N];
                auto link = [&](int side, std::ptrdiff_t M, float c) {
                    diag -= c;
                    res -= static_cast<double>(c) * h[M];
                    cond[side] = c;
                    nbr_eq[side] = eqno[M];
                };
                if (j > 1) link(1, N - 1, cr[N - 1]);
                if (i > 1) link(2, N - nc, cc[N - nc]);
                if (k > 1) link(3, N - npl, cv[N - npl]);
                if (k < nl) link(4, N + npl, cv[N]);
                if (i < nr) link(5, N + nc, cc[N]);
                if (j < nc) link(6, N + 1, cr[N]);
                rhs[e - 1] = static_cast<float>(res - diag * h[N]);
                if (!eliminate) continue;
                if (e > NUPD4) {
                    AL(1, e - NUPD4) = static_cast<float>(diag);
                    continue;
                }
                int m = 1;
                for (int s = 0; s < 6; ++s) {
                    const int side = order[s];
                    if (nbr_eq[side] == 0) continue;
                    ++m;
                    IUPCON(m, e) = nbr_eq[side];
                    AUP(m, e) = static_cast<float>(cond[side]);
                }
                IUPCON(1, e) = m;
                AUP(1, e) = static_cast<float>(diag);
            }
        }
    }
}

// The band of the reduced system: its width, the upper equations
// eliminated into the lower ones and the band factorised. False (with the
// reason in the listing) when the band does not fit or a pivot is zero.
bool de4_factorise(int IOUT, const vesk::Array<int, 3>& IEQNO, vesk::Array<int, 2>& IUPCON,
                   vesk::Array<float, 2>& AUP, vesk::Array<float, 2>& AL, int MXBW, int nc, int nr, int nl, int NUPD4,
                   int NLOWD4, int& NBWD4, int& NUPRD4, int& NLORD4, int& NBWRD4) {
    int maxd = 0, mind = 999999;
    bool coupled = false;
    for (int e = 1; e <= NUPD4; ++e) {
        const int n = IUPCON(1, e);
        if (n < 2) continue;
        coupled = true;
        maxd = std::max(maxd, IUPCON(n, e) - e);
        mind = std::min(mind, IUPCON(2, e) - e);
    }
    // Without any coupling the reduced system is its diagonal.
    NBWD4 = coupled ? maxd - mind + 1 : 1;
    if (NUPD4 != NUPRD4 || NLOWD4 != NLORD4 || NBWD4 != NBWRD4) {
        listing_out::line(IOUT, " ");
        listing_out::lines(IOUT,
                           "(1X,I7,' UPPER PART EQS.',I10,' LOWER PART EQS.    BAND WIDTH + 1 =',I5)",
                           {NUPD4, NLOWD4, NBWD4});
        NUPRD4 = NUPD4;
        NLORD4 = NLOWD4;
        NBWRD4 = NBWD4;
    }
    if (NBWD4 > MXBW) {
        listing_out::line(IOUT, " INSUFFICIENT MEMORY FOR DE4 SOLVER:");
        listing_out::lines(IOUT, "(1X,'MXBW MUST BE AT LEAST',I5)", {NBWD4});
        return false;
    }
    const std::ptrdiff_t ld = AL.extent(1);  // leading dimension, MXBW
    float* al = AL.data();                   // al[(r-1)*ld + d-1] is AL(d, r)
    for (int r = 1; r <= NLOWD4; ++r) {
        std::fill(al + (r - 1) * ld + 1, al + (r - 1) * ld + NBWD4, 0.0f);
    }

    // Upper equations into the band of the lower ones. The increasing
    // order of the connections keeps every target inside the band.
    for (int e = 1; e <= NUPD4; ++e) {
        const int n = IUPCON(1, e);
        const float piv = AUP(1, e);
        if (!usable_pivot(piv)) {
            zero_pivot(IOUT, IEQNO, e, nc, nr, nl);
            return false;
        }
        const float inv = 1.0f / piv;
        for (int p = 2; p <= n; ++p) {
            const int g = IUPCON(p, e);
            const float m = inv * AUP(p, e);
            float* col = al + (g - NUPD4 - 1) * ld;
            for (int q = p; q <= n; ++q) col[IUPCON(q, e) - g] -= AUP(q, e) * m;
            AUP(p, e) = m;
        }
    }

    // Band factorisation without pivoting; zero entries are skipped.
    for (int r = 1; r <= NLOWD4; ++r) {
        float* col = al + (r - 1) * ld;
        if (!usable_pivot(col[0])) {
            zero_pivot(IOUT, IEQNO, NUPD4 + r, nc, nr, nl);
            return false;
        }
        if (r == NLOWD4) break;
        const float inv = 1.0f / col[0];
        for (int d = 2; d <= NBWD4; ++d) {
            if (col[d - 1] == 0.0f) continue;
            const float m = inv * col[d - 1];
            float* target = al + (r + d - 2) * ld - (d - 1);  // target[q-1] is AL(q-d+1, r+d-1)
            // A zero term subtracts nothing; leaving the test out of
            // this loop lets it run on whole vectors.
            axpy_down(target + d - 1, col + d - 1, m, NBWD4 - d + 1);
            col[d - 1] = m;
        }
    }
    return true;
}

// Substitution: upper forward, lower forward and back, upper back.
void de4_substitute(const vesk::Array<int, 2>& IUPCON, const vesk::Array<float, 2>& AUP,
                    const vesk::Array<float, 2>& AL, int NUPD4, int NLOWD4, int NBWD4, float* rhs) {
    for (int e = 1; e <= NUPD4; ++e) {
        const int n = IUPCON(1, e);
        const float x = rhs[e - 1];
        for (int p = 2; p <= n; ++p) rhs[IUPCON(p, e) - 1] -= AUP(p, e) * x;
        rhs[e - 1] = x / AUP(1, e);
    }
    if (NLOWD4 >= 1) {
        const std::ptrdiff_t ld = AL.extent(1);
        const float* al = AL.data();
        float* low = rhs + NUPD4;  // low[r-1] is RHSD4(NUPD4+r)
        for (int r = 1; r <= NLOWD4 - 1; ++r) {
            const float* col = al + (r - 1) * ld;
            const float x = low[r - 1];
            for (int d = 2; d <= NBWD4; ++d) {
                if (col[d - 1] == 0.0f) continue;
                low[r + d - 2] -= col[d - 1] * x;
            }
            low[r - 1] = x / col[0];
        }
        low[NLOWD4 - 1] /= al[(NLOWD4 - 1) * ld];
        for (int r = NLOWD4 - 1; r >= 1; --r) {
            const float* col = al + (r - 1) * ld;
            float x = low[r - 1];
            for (int d = 2; d <= NBWD4; ++d) {
                if (col[d - 1] == 0.0f) continue;
                x -= col[d - 1] * low[r + d - 2];
            }
            low[r - 1] = x;
        }
    }
    for (int e = NUPD4; e >= 1; --e) {
        const int n = IUPCON(1, e);
        float x = rhs[e - 1];
        for (int p = 2; p <= n; ++p) x -= AUP(p, e) * rhs[IUPCON(p, e) - 1];
        rhs[e - 1] = x;
    }
}

// Head update and the largest change.
solver7::HeadChange de4_update_heads(const De4Cells& g, float ACCD4) {
    const int nc = g.nc, nr = g.nr, nl = g.nl;
    const std::ptrdiff_t npl = g.npl;
    const int* eqno = g.eqno;
    double* h = g.h;
    const float* rhs = g.rhs;
    solver7::HeadChange change;
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const std::ptrdiff_t N = (k - 1) * npl + static_cast<std::ptrdiff_t>(i - 1) * nc + (j - 1);
                const int e = eqno[N];
                if (e == 0) continue;
                const float delta = ACCD4 * rhs[e - 1];
                change.note(delta, k, i, j);
                h[N] += delta;
            }
        }
    }
    return change;
}

// The listing at the end of a time step's iterations, as MUTED4 asks.
void de4_report(const vesk::Array<float, 1>& CHGD4, const vesk::Array<int, 2>& LOCD4, bool internal, bool closed,
                int n, int KSTEPC, int IPERDAT, int NTSTEP, int IPRTD4, int MUTED4, int nc, int nr, int IOUT) {
    const char* kind = internal ? " INTERNAL ITERATIONS FOR TIME STEP" : " EXTERNAL ITERATIONS FOR TIME STEP";
    auto iteration_line = [&] {
        if (KSTEPC == 1) listing_out::line(IOUT, " ");
        listing_out::lines(IOUT, std::string("(1X,I5,'") + kind + "',I4,' IN STRESS PERIOD ',I4)",
                           {n, KSTEPC, IPERDAT});
    };
    const int every = IPRTD4 > 0 ? IPRTD4 : 999;
    switch (MUTED4) {
        case 0:
            iteration_line();
            if (!closed || KSTEPC == NTSTEP || KSTEPC % every == 0) SDE47P(CHGD4, LOCD4, n, nc, nr, IOUT);
            break;
        case 1:
            iteration_line();
            break;
        case 3:
            if (!closed) SDE47P(CHGD4, LOCD4, n, nc, nr, IOUT);
            break;
        default:
            break;
    }
}

}  // namespace

void SDE47P(const vesk::Array<float, 1>& CHGD4, const vesk::Array<int, 2>& LOCD4, int N, int NUMCOL, int NUMROW,
            int IOUT) {
    const int n = std::min(N, static_cast<int>(CHGD4.size()));
    const bool wide = NUMCOL > 999 || NUMROW > 999;
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " MAXIMUM HEAD CHANGE FOR EACH ITERATION:");
    listing_out::line(IOUT, " ");
    if (wide) {
        listing_out::line(IOUT, " " + std::string("    HEAD CHANGE  LAY,ROW,COL  ") + "    HEAD CHANGE  LAY,ROW,COL  ");
        listing_out::line(IOUT, " " + std::string(60, '-'));
    } else {
        std::string heads = " ";
        for (int r = 0; r < 3; ++r) heads += "  HEAD CHANGE  LAY,ROW,COL";
        listing_out::line(IOUT, heads);
        listing_out::line(IOUT, " " + std::string(79, '-'));
    }
    const int per_line = wide ? 2 : 3;
    const char* fmt = wide ? "(2(:,2X,1PE10.3,' (',I3,',',I5,',',I5,')'))" : "(3(:,2X,1PE10.3,' (',I3,',',I3,',',I3,')'))";
    std::vector<fio::FValue> values;
    for (int first = 1; first <= n; first += per_line) {
        values.clear();
        for (int e = first; e <= std::min(n, first + per_line - 1); ++e) {
            values.emplace_back(CHGD4(e));
            values.emplace_back(LOCD4(1, e));
            values.emplace_back(LOCD4(2, e));
            values.emplace_back(LOCD4(3, e));
        }
        listing_out::lines(IOUT, fmt, values);
    }
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " ");
}

void DE47AP(vesk::Array<double, 3>& HNEW, const vesk::Array<int, 3>& IBOUND, vesk::Array<float, 2>& AUP,
            vesk::Array<float, 2>& AL, vesk::Array<int, 2>& IUPCON, vesk::Array<int, 3>& IEQNO,
            vesk::Array<float, 1>& RHSD4, int MXUP, int MXLOW, int MXTOT, int MXBW, const vesk::Array<float, 3>& CONDR,
            const vesk::Array<float, 3>& CONDC, const vesk::Array<float, 3>& CONDV,
            const vesk::Array<float, 3>& HCOEF, const vesk::Array<float, 3>& RSIDE, float ACCD4, int KITER,
            int MAXITD4, int MXITER, int NINTD4, float HCLSD4, int IPRTD4, int& ISOLCNV, int NUMCOL, int NUMROW,
            int NLAY, int IOUT, vesk::Array<int, 2>& LOCD4, vesk::Array<float, 1>& CHGD4, int IFREQ, int KSTEPC,
            int IPERDAT, float DELT, int NTSTEP, int KORDD4, int NCONND4, int MUTED4, float& DTLSD4, int& NBWRD4,
            int& NUPRD4, int& NLORD4, int& NLOWD4, int& NEQD4, int& NUPD4, int& NBWD4, int& IERR) {
    (void)MXTOT;
    (void)MAXITD4;
    ISOLCNV = 0;
    bool eliminate = IFREQ == 3 || (IFREQ == 2 && KSTEPC == 1) || (IFREQ == 1 && IPERDAT == 1 && KSTEPC == 1) ||
                     !(DELT == DTLSD4);
    DTLSD4 = DELT;
    if (!eliminate && numbering_stale(IBOUND, IEQNO)) eliminate = true;

    if (eliminate) {
        SDE47N(IEQNO, IBOUND, NUMCOL, NUMROW, NLAY, KORDD4, NUPD4, NLOWD4, NEQD4);
        if (NUPD4 > MXUP || NLOWD4 > MXLOW) {
            listing_out::line(IOUT, " INSUFFICIENT MEMORY FOR DE4 SOLVER:");
            listing_out::lines(IOUT, "(1X,'MXUP MUST BE AT LEAST',I8)", {NUPD4});
            listing_out::lines(IOUT, "(1X,'MXLOW MUST BE AT LEAST',I8)", {NLOWD4});
            IERR = 1;
            return;
        }
        for (int e = 1; e <= NUPD4; ++e) {
            for (int m = 2; m <= NCONND4; ++m) AUP(m, e) = 0.0f;
        }
    }

    const int nc = NUMCOL, nr = NUMROW, nl = NLAY;
    const std::ptrdiff_t npl = static_cast<std::ptrdiff_t>(nc) * nr;
    float* rhs = RHSD4.data();  // rhs[e - 1] is RHSD4(e)
    const De4Cells cells{nc, nr, nl, npl, CONDR.data(), CONDC.data(), CONDV.data(), HCOEF.data(), RSIDE.data(),
                         IEQNO.data(), HNEW.data(), rhs};
    const int* order = de47::kNeighbourOrder[(KORDD4 >= 1 && KORDD4 <= 6 ? KORDD4 : 1) - 1];
    const bool internal = NINTD4 > 1;
    const bool external = !internal && MXITER > 1;

    for (int kit = 1;; ++kit) {
        de4_assemble(cells, eliminate, order, NUPD4, AL, IUPCON, AUP);

        if (eliminate && !de4_factorise(IOUT, IEQNO, IUPCON, AUP, AL, MXBW, nc, nr, nl, NUPD4, NLOWD4, NBWD4, NUPRD4,
                                        NLORD4, NBWRD4)) {
            IERR = 1;
            return;
        }

        de4_substitute(IUPCON, AUP, AL, NUPD4, NLOWD4, NBWD4, rhs);

        solver7::HeadChange change = de4_update_heads(cells, ACCD4);
        const auto [big, lk, li, lj, bad_k, bad_i, bad_j] = change;
        eliminate = false;

        // A pivot too small for single precision overflows the substitution;
        // no closure test can see changes that are no numbers.
        if (bad_k != 0) {
            listing_out::line(IOUT, " ");
            listing_out::lines(IOUT, "(1X,'HEAD CHANGE IS NOT A NUMBER IN DE4 AT LAYER',I3,',  ROW',I4,',  COLUMN',I4)",
                               {bad_k, bad_i, bad_j});
            ISOLCNV = 0;
            IERR = 1;
            return;
        }

        if (!internal && !external) {
            ISOLCNV = 1;
            if (MUTED4 < 2) {
                listing_out::line(IOUT, " ");
                listing_out::lines(IOUT,
                                   "(1X,'MAXIMUM HEAD CHANGE IN TIME STEP ',I3,' OF STRESS PERIOD ',I4,' =',G15.5,"
                                   "' AT LAYER =',I3,', ROW =',I5,', COL=',I5)",
                                   {KSTEPC, IPERDAT, big, lk, li, lj});
            }
            return;
        }

        // A coupled run may go on iterating past MXITER: the last entry of
        // the record then holds the latest iteration.
        const int n = internal ? kit : KITER;
        change.record(CHGD4, LOCD4, n);
        const bool closed = std::fabs(big) <= HCLSD4;
        if (closed) ISOLCNV = 1;
        const bool last = internal ? kit >= NINTD4 : KITER >= MXITER;
        if (!closed && !last) {
            if (internal) continue;
            return;
        }

        de4_report(CHGD4, LOCD4, internal, closed, n, KSTEPC, IPERDAT, NTSTEP, IPRTD4, MUTED4, nc, nr, IOUT);
        return;
    }
}
