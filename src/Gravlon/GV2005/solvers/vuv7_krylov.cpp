// The inner iterations of the parallel Krylov solver: conjugate gradients,
// BiCGSTAB and restarted GMRES through the one Krylov kernel, with the
// solver's own measures, history, convergence test and progress line.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "krylov_kernel.hpp"
#include "krylov_nonsymmetric.hpp"
#include "listing_out.hpp"
#include "vuv7.hpp"
#include "vuv7_measures.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"
#include "vuv7mpi_xch.hpp"
#include "vuv7mpiwrp.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;
using krylov::idx;
using vuv7::measures::Iterate;
using vuv7::measures::MeasureRun;
using vuv7::measures::Measures;
using vuv7::measures::Recorder;
using vuv7::measures::measure;

constexpr double kEps = 2.220446049250313E-16;

double vuv_krylov_seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Sums over the processes; one process has nothing to add.
krylov::Reductions reductions(int nrproc) {
    if (nrproc <= 1) return krylov::local_reductions();
    return {[](std::span<double> v) {
                std::array<double, 8> w{};
                for (std::size_t a = 0; a < v.size(); a += w.size()) {
                    const int k = static_cast<int>(std::min(w.size(), v.size() - a));
                    VUV7MPIWRPALLSUMD(v.data() + a, w.data(), k);
                }
            },
            [](std::span<double> v) { VUV7MPIWRPALLMAXD(v.data(), static_cast<int>(v.size())); }};
}

// The working matrix as the kernel sees it: 0-based vectors of NIAC values.
class WorkMatrix {
public:
    WorkMatrix(PKSMODULE_DATA& D)
        : n_(D.NIAC),
          ia_(D.IAROWW.data() + 1),
          ja_(D.JACOLW.data()),
          a_(D.AVALSW.data()),
          D_(D),
          band_(D.band_rows > 0 && D.band_rows == D.NIAC),
          own_(PKSMODULE::own_cells(D)),
          celleq_(D.ICELLEQ.data()),
          masked_(D.NRPROC > 1),
          reach_(D.IORD == 1 ? D.reach_ordered : D.reach_natural),
          recv_(D.halo_recv),
          give_(D.halo_give),
          take_(D.halo_take),
          work_(D.halo_work.data()) {}

    idx reach() const { return reach_; }

    // The new direction's values of the overlap, from the processes that
    // own them: each computes p = beta p + z for the cells it sends as the
    // update will, so the values are those the update gives there. A cell
    // that no process sends a value for keeps its own update.
    // The values fetched wait in work_, one per received equation in the
    // order of recv_ (NaN where none came).
    void begin_direction(double beta, double* p, const double* z) {
        if (!masked_) return;
        double* w = work_;
        std::fill_n(w, recv_.size(), std::numeric_limits<double>::quiet_NaN());
        VUV7MPILXCHDUNSBY(
            [&](double* s) {
                const std::size_t n = give_.size();
                for (std::size_t j = 0; j < n; ++j) {
                    const int e = give_[j];
                    s[j] = e >= 0 ? beta * p[e] + z[e] : std::numeric_limits<double>::quiet_NaN();
                }
            },
            [&](const double* r) {
                const std::size_t n = take_.size();
                for (std::size_t j = 0; j < n; ++j) {
                    const int k = take_[j];
                    if (k >= 0 && !std::isnan(r[j])) w[k] = r[j];
                }
            });
        next_recv_ = 0;
        fetched_ = true;
    }
    void direction_done(idx lo, idx hi, double* p) {
        if (!fetched_) return;
        const double* w = work_;
        for (; next_recv_ < recv_.size(); ++next_recv_) {
            const int e = recv_[next_recv_];
            if (e >= hi) break;
            if (e >= lo && !std::isnan(w[next_recv_])) p[e] = w[next_recv_];
        }
    }

    // q = A p on rows [lo, hi); returns the share of p.q over them. In a
    // partitioned run the overlap entries of p come from the processes that
    // own them: fetched ahead for the conjugate-gradient direction, else
    // here, before the first row (the other methods give the whole of p at
    // once).
    double apply(idx lo, idx hi, const double* p, double* q) {
        if (!masked_) return product<true>(lo, hi, p, q, 0.0);
        // Without a direction fetched ahead, the overlap of p comes now.
        if (lo == 0 && !fetched_) VUV7MPILXCHDUNS(const_cast<double*>(p), celleq_);
        if (hi == n_) fetched_ = false;
        // The overlap rows' terms belong to other processes' share of p.q.
        // The product takes all rows in one pass (the own rows come in short
        // runs, a box's row each); the share then adds each run's terms as a
        // product of that run alone would.
        product<false>(lo, hi, p, q, 0.0);
        double s = 0.0;
        krylov::split_by_ranges(
            own_, lo, hi, [&](idx a, idx b) { s = krylov::products_in_two_lanes(a, b, p, q, s); },
            [](idx, idx) {});
        return s;
    }

    // q = A p on all rows with the sums of q*w (and q*q) in the same pass,
    // where the bands hold the matrix on one process; false otherwise.
    bool apply_dot(const double* p, double* q, const double* w, bool square, double* sums) {
        if (masked_ || !band_) return false;
        return vuv7::band_product_dot(D_, p, q, w, square, sums);
    }

private:
    // Row by row, each row's terms added in the order they are stored. Rows
    // of five and seven entries (a cell inside a grid of one or of several
    // layers) are spelled out: the loop over a row's entries is then no
    // chain of loop counters and spilled bounds, and the next rows' loads
    // go ahead while this row's sum completes.
    // With Sum, the terms p*q of the rows are added to s in two lanes, rows
    // lo, lo+2, ... in one and the others in the second, so the sum does not
    // chain from row to row; the lanes are added at the end.
    template <bool Sum>
    double product(idx lo, idx hi, const double* p, double* __restrict q, double s) const {
        if (band_) return vuv7::band_product(D_, lo, hi, p, q, Sum, s);
        const int* __restrict ia = ia_;
        const int* __restrict ja = ja_;
        const double* __restrict a = a_;
        const double* __restrict p1 = p - 1;  // column numbers count from 1
        auto row = [&](idx i) {
            const idx k = ia[i];
            const idx e = ia[i + 1];
            double t;
            if (e - k == 5) {
                t = a[k] * p1[ja[k]];
                t += a[k + 1] * p1[ja[k + 1]];
                t += a[k + 2] * p1[ja[k + 2]];
                t += a[k + 3] * p1[ja[k + 3]];
                t += a[k + 4] * p1[ja[k + 4]];
            } else if (e - k == 7) {
                t = a[k] * p1[ja[k]];
                t += a[k + 1] * p1[ja[k + 1]];
                t += a[k + 2] * p1[ja[k + 2]];
                t += a[k + 3] * p1[ja[k + 3]];
                t += a[k + 4] * p1[ja[k + 4]];
                t += a[k + 5] * p1[ja[k + 5]];
                t += a[k + 6] * p1[ja[k + 6]];
            } else {
                t = 0.0;
                for (idx m = k; m < e; ++m) t += a[m] * p1[ja[m]];
            }
            return t;
        };
        krylov::v2d lanes = {s, 0.0};
        krylov::rows_in_two_lanes<Sum>(lo, lo, hi, p, q, lanes, row);
        return lanes[0] + lanes[1];
    }

    idx n_;
    const int* ia_;
    const int* ja_;
    const double* a_;
    const PKSMODULE_DATA& D_;
    bool band_;  // the bands hold the matrix: the product reads them
    krylov::OwnCells own_;
    const int* celleq_;
    bool masked_;
    idx reach_;
    std::span<const int> recv_;
    std::span<const int> give_;
    std::span<const int> take_;
    double* work_;
    std::size_t next_recv_ = 0;
    bool fetched_ = false;
};

// This process's share of x.y: overlap equations belong to other processes.
struct Space {
    const int* ieq;  // 0-based view of IEQCELL
    idx n;
    bool masked;
    double dot(const double* x, const double* y) const {
        double s = 0.0;
        if (!masked) {
            for (idx i = 0; i < n; ++i) s += x[i] * y[i];
        } else {
            for (idx i = 0; i < n; ++i) {
                if (ieq[i] > 0) s += x[i] * y[i];
            }
        }
        return s;
    }
    bool owns_all() const { return !masked; }
    bool owns(idx i) const { return ieq[i] > 0; }
};

// The preconditioner, timed into TPCAPPL. With MIC0 the conjugate-gradient
// iteration splits it: the forward substitution follows the residual update
// block by block (the residual is still in cache), the backward substitution
// comes with finish(). Jacobi is done whole in the forward stage.
class Precond {
public:
    Precond(PKSMODULE_DATA& D, const Space& S, const double* r, double* z)
        : D_(D), S_(S), r_(r), z_(z), staged_(D.NPC == 1 || D.NPC == 0), jacobi_(D.NPC == 0) {}
    bool start() {
        if (staged_) whole_forward();
        return true;
    }
    void forward(idx a, idx b) {
        if (!staged_) return;
        const auto t0 = std::chrono::steady_clock::now();
        if (a == 0) rz_ = 0.0;
        if (jacobi_) {
            rz_ = vuv7::SPKS_JACOBI_FWD(D_, r_, z_, static_cast<int>(a), static_cast<int>(b), rz_);
        } else {
            rz_ += vuv7::SPKS_MIC0_FWD(D_, r_, z_, static_cast<int>(a), static_cast<int>(b));
        }
        D_.TPCAPPL += static_cast<float>(vuv_krylov_seconds_since(t0));
    }
    // The residual was recomputed after the forward stage had used it.
    void residual_replaced() { stale_ = staged_; }
    double finish() {
        if (stale_) {
            whole_forward();
            stale_ = false;
        }
        const auto t0 = std::chrono::steady_clock::now();
        double rz = 0.0;
        if (jacobi_) {
            rz = rz_;
        } else {
            rz = staged_ ? rz_ + vuv7::SPKS_MIC0_BWD(D_, r_, z_) : vuv7::SPKS_PCA_DOT(D_, r_, z_);
        }
        D_.TPCAPPL += static_cast<float>(vuv_krylov_seconds_since(t0));
        return rz;
    }
    void apply(const double* r, double* z) {
        const auto t0 = std::chrono::steady_clock::now();
        vuv7::SPKS_PCA(D_, r, z);
        D_.TPCAPPL += static_cast<float>(vuv_krylov_seconds_since(t0));
    }

private:
    void whole_forward() {
        rz_ = 0.0;
        forward(0, S_.n);
    }

    PKSMODULE_DATA& D_;
    const Space& S_;
    const double* r_;
    double* z_;
    bool staged_;
    bool jacobi_;
    bool stale_ = false;
    double rz_ = 0.0;
};

// r = b - A x.
void true_residual(PKSMODULE_DATA& D, WorkMatrix& A) {
    const idx n = D.NIAC;
    double* q = D.QVEC.data() + 1;
    A.apply(0, n, D.XSOL.data() + 1, q);
    const double* b = D.BRHS.data() + 1;
    double* r = D.RVEC.data() + 1;
    for (idx i = 0; i < n; ++i) r[i] = b[i] - q[i];
}

// Conjugate gradients through the kernel, with this solver's measures.
void vuv_krylov_cg(PKSMODULE_DATA& D, const Space& S, const krylov::Reductions& red, WorkMatrix& A, Recorder& rec) {
    const idx n = D.NIAC;
    double* x = D.XSOL.data() + 1;
    double* r = D.RVEC.data() + 1;
    const int ru = D.RESIDUAL_UPDATE;
    Precond M(D, S, r, D.ZVEC.data() + 1);
    krylov::Vectors<double> v;
    v.x = x;
    v.r = r;
    v.z = D.ZVEC.data() + 1;
    v.p = D.PVEC.data() + 1;
    v.q = D.QVEC.data() + 1;
    v.n = n;
    v.own = PKSMODULE::own_cells(D);
    krylov::Settings ks;
    ks.max_inner = D.INNERIT;
    ks.unit_step_on_zero_curvature = true;
    // The measures below are this solver's own; the kernel's maxima
    // need no reduction.
    ks.global_maxima = false;
    // The solver reports the highest equation among equal largest
    // changes or residuals.
    ks.last_of_ties = true;
    // Unscaled, the kernel's own maxima and sum of squares (over this
    // process's cells) are the measures: no pass of their own. Scaled,
    // they are taken block by block as the kernel updates the residual,
    // while the block is in cache.
    const bool plain = D.ISCL == 0;
    MeasureRun run;
    auto block = [&](idx a, idx b, double steplen) {
        if (plain) return;
        if (a == 0) run = MeasureRun{};
        run.add(D, steplen, v.p, r, a, b);
    };
    auto monitor = [&](krylov::Step& st) {
        Measures m;
        if (plain) {
            m.dxmax = std::fabs(st.dx);
            m.locdx = st.dx_cell >= 0 ? static_cast<int>(st.dx_cell + 1) : D.NIAC;
            m.rmax = std::fabs(st.r);
            m.locr = st.r_cell >= 0 ? static_cast<int>(st.r_cell + 1) : D.NIAC;
            m.l2 = st.r_sq;
        } else {
            m = run.result();
        }
        // On several processes the next r.z travels with the convergence
        // exchange: one collective less per inner iteration. A process
        // whose own measures pass the closure test holds its share back,
        // as the solve may stop here and the preconditioner's pass for it
        // would be thrown away; its share then counts as no number, so
        // every process sees whether one was held back. When the solve
        // goes on after all, the shares come in a second exchange, added
        // as the first adds them. A residual about to be replaced needs
        // no r.z.
        const bool replace = ru > 0 && (st.inner + 1) % ru == 0;
        const bool fold = D.NRPROC > 1 && st.inner < D.INNERIT && !replace;
        const bool held = fold && rec.passes_alone(st.inner, m);
        const double own_rz = fold && !held ? M.finish() : std::numeric_limits<double>::quiet_NaN();
        double rz = own_rz;
        const Iterate it{st.steplen, v.p, r, std::isfinite(st.steplen)};
        if (rec.record(st.inner, m, "OITER IITER BIGH BIGR = ", true, it, fold ? &rz : nullptr)) return true;
        if (replace) {
            true_residual(D, A);
            M.residual_replaced();
        }
        if (fold) {
            if (std::isnan(rz)) {
                rz = held ? M.finish() : own_rz;
                VUV7MPIGXCHSUMINORDER(rz);
            }
            st.rz = rz;
            st.rz_valid = true;
            st.rz_summed = true;
        }
        return false;
    };
    krylov::solve(v, A, M, red, ks, monitor, block);
}

// BiCGSTAB through the kernel: the half step's test and the full step's
// measures as the kernel writes the vectors.
void vuv_krylov_bicgstab(PKSMODULE_DATA& D, const Space& S, const krylov::Reductions& red, WorkMatrix& A,
                         Recorder& rec) {
    const idx n = D.NIAC;
    double* x = D.XSOL.data() + 1;
    double* r = D.RVEC.data() + 1;
    const int ru = D.RESIDUAL_UPDATE;
    Precond M(D, S, r, D.ZVEC.data() + 1);
    krylov::BicgstabVectors v;
    v.x = x;
    v.r = r;
    v.dx = D.ZVEC.data() + 1;
    v.p = D.PVEC.data() + 1;
    v.t = D.QVEC.data() + 1;
    v.v = D.BCGVEC1.data() + 1;
    v.rhat = D.BCGVEC2.data() + 1;
    v.phat = D.BCGVEC3.data() + 1;
    v.shat = D.BCGVEC4.data() + 1;
    v.n = n;
    // The half step counts only when s is negligible on every process;
    // a value that is no number is not: the largest |s| passes over it,
    // the sum of squares does not, so such a process offers an infinite
    // largest residual to the maximum.
    // Only whether every residual is negligible counts, so the test has
    // no chain of sums: a process offers the largest residual the test
    // can pass (0) or one it cannot (infinite). It looks at s block by
    // block as the kernel writes it, while the block is in cache.
    struct HalfTest {
        const PKSMODULE_DATA& D;
        const Space& S;
        bool big = false;
        void look(idx a, idx b, const double* s) {
            if (D.ISCL == 0 && !S.masked) {
                // Two at a time, a lane that fails the test stays
                // failed. The magnitude is the value with its sign bit
                // cleared (a no-number stays one and fails the test).
                using v2l = long long __attribute__((vector_size(16)));
                const krylov::v2d eps = {kEps, kEps};
                const v2l magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
                v2l ok = {-1, -1};
                idx e = a;
                for (; e + 2 <= b; e += 2) {
                    v2l bits;
                    std::memcpy(&bits, s + e, sizeof bits);
                    bits &= magnitude;
                    krylov::v2d w;
                    std::memcpy(&w, &bits, sizeof w);
                    ok &= w <= eps;
                }
                for (; e < b; ++e) big |= !(std::fabs(s[e]) <= kEps);
                big |= (ok[0] & ok[1]) != -1;
                return;
            }
            const double* du = D.DUNSCALE.data() + 1;
            for (idx e = a; e < b; ++e) {
                if (S.masked && S.ieq[e] <= 0) continue;
                const double w = D.ISCL == 1 ? s[e] * du[e] : s[e];
                big |= !(std::fabs(w) <= kEps);
            }
        }
        bool negligible() {
            double rmax = big ? std::numeric_limits<double>::infinity() : 0.0;
            big = false;
            VUV7MPIGXCHMAXD1(rmax);
            return std::fabs(rmax) <= kEps;
        }
    };
    HalfTest half{D, S};
    // The full step's measures, cell by cell as the kernel writes dx and
    // r: MeasureRun's comparisons and sums, in the same order.
    struct CellMeasures {
        const double* ds;
        const double* du;
        const int* ieq;
        bool scaled;
        bool masked;
        double dm = -1.0, rm = -1.0, ss = 0.0;
        int ld = 0, lr = 0;
        void operator()(idx e, double dx, double r) {
            if (masked && ieq[e] <= 0) return;
            double d = dx;
            double w = r;
            if (scaled) {
                d *= ds[e];
                w *= du[e];
            }
            MeasureRun::take(e, d, w, dm, rm, ss, ld, lr);
        }
    };
    struct MeasuredSpace : Space {
        const PKSMODULE_DATA* d;
        MeasureRun run;
        CellMeasures measures() const {
            return {d->DSCALE.data() + 1, d->DUNSCALE.data() + 1, d->IEQCELL.data() + 1, d->ISCL == 1,
                    d->NRPROC > 1};
        }
        void measured(const CellMeasures& c) {
            run.dmax = c.dm;
            run.rmax = c.rm;
            run.ss = c.ss;
            run.ld = c.ld;
            run.lr = c.lr;
        }
    };
    MeasuredSpace MS{S, &D, MeasureRun{}};
    auto monitor = [&](krylov::Change& c) {
        const Measures m = c.half ? measure(D, 1.0, c.dx, c.r) : MS.run.result();
        const Iterate it{1.0, c.dx, c.r, true};
        if (c.half) return rec.record(c.inner, m, "1: OITER IITER BIGH BIGR = ", false, it);
        const bool done = rec.record(c.inner, m, "2: OITER IITER BIGH BIGR = ", true, it);
        if (done) return true;
        if (ru > 0 && (c.inner + 1) % ru == 0) {
            true_residual(D, A);
            c.r_replaced = true;
        }
        return false;
    };
    krylov::bicgstab(v, A, M, MS, red, D.INNERIT, half, monitor);
}

// Restarted GMRES through the kernel.
void vuv_krylov_gmres(PKSMODULE_DATA& D, const Space& S, const krylov::Reductions& red, WorkMatrix& A,
                      Recorder& rec) {
    const idx n = D.NIAC;
    double* x = D.XSOL.data() + 1;
    double* r = D.RVEC.data() + 1;
    Precond M(D, S, r, D.ZVEC.data() + 1);
    krylov::GmresStore w;
    w.basis = D.VGMRES.data();
    w.h = D.HGMRES.data();
    w.cs = D.CSGMRES.data() + 1;
    w.sn = D.SNGMRES.data() + 1;
    w.g = D.SGMRES.data() + 1;
    w.y = D.YGMRES.data() + 1;
    w.x = x;
    w.r = r;
    w.z = D.PVEC.data() + 1;
    w.dx = D.ZVEC.data() + 1;
    w.b = D.BRHS.data() + 1;
    w.n = n;
    w.m = D.GMRES_RESTART;
    auto monitor = [&](const krylov::Change& c) {
        const Measures m = measure(D, 1.0, c.dx, c.r);
        return rec.record(c.inner, m, "OITER IITER BIGH BIGR = ", true, Iterate{1.0, c.dx, c.r, true});
    };
    // RCLOSEPKS bounds the L2 norm of the residual of the equations as
    // assembled; with scaling the iteration's residual is that of the
    // scaled ones, and a cycle must aim at the residual the closure
    // test measures, else it stops short of it at every restart.
    const double* du = D.DUNSCALE.data() + 1;
    const bool scaled = D.ISCL == 1;
    auto residual_norm = [&](const double* rv) {
        std::array<double, 1> s{0.0};
        for (idx e = 0; e < n; ++e) {
            if (S.masked && S.ieq[e] <= 0) continue;
            const double w = scaled ? rv[e] * du[e] : rv[e];
            s[0] += w * w;
        }
        red.sum(s);
        return std::sqrt(s[0]);
    };
    krylov::gmres(w, A, M, S, red, D.INNERIT, static_cast<double>(D.RCLOSEPKS), residual_norm, monitor);
}
}  // namespace

namespace vuv7 {

// The lists stand while their inputs are the same as when they were made:
// the numbering (NIAC, IEQCELL, ICELLEQ) and the exchange's cells in their
// order. Comparing them costs a small part of making the lists anew.
bool partition_lists(PKSMODULE_DATA& D) {
    if (D.NRPROC <= 1) {
        D.own_ranges.clear();
        return false;
    }
    const int* ieq = D.IEQCELL.data() + 1;
    const idx n = D.NIAC;
    const int* celleq = D.ICELLEQ.data();
    const auto ncells = static_cast<std::size_t>(D.ICELLEQ.size());
    VUV7MPILXCHDUNSORDER(D.lists_send_now, D.lists_recv_now);
    if (D.lists_made && D.lists_niac == n && std::equal(ieq, ieq + n, D.lists_ieqcell.begin(), D.lists_ieqcell.end()) &&
        std::equal(celleq, celleq + ncells, D.lists_celleq.begin(), D.lists_celleq.end()) &&
        D.lists_send_now == D.lists_send && D.lists_recv_now == D.lists_recv) {
        return false;
    }
    D.lists_made = true;
    D.lists_niac = static_cast<int>(n);
    D.lists_ieqcell.assign(ieq, ieq + n);
    D.lists_celleq.assign(celleq, celleq + ncells);
    D.lists_send = D.lists_send_now;
    D.lists_recv = D.lists_recv_now;

    D.own_ranges.clear();
    for (idx e = 0; e < n;) {
        if (ieq[e] <= 0) {
            ++e;
            continue;
        }
        const idx a = e;
        while (e < n && ieq[e] > 0) ++e;
        D.own_ranges.push_back({a, e});
    }
    // The cells of the direction's overlap exchange as equations: those
    // received, ascending and once each; the equation of each value sent and
    // the place in that list of each value received, in the exchange's
    // order (-1 for a cell without an equation).
    std::vector<int>& give = D.halo_give;
    std::vector<int>& take = D.halo_take;
    give = D.lists_send;
    take = D.lists_recv;
    for (int& c : give) c = celleq[c - 1] - 1;
    std::vector<int>& recv = D.halo_recv;
    recv.clear();
    for (const int c : take) {
        const int e = celleq[c - 1] - 1;
        if (e >= 0) recv.push_back(e);
    }
    std::sort(recv.begin(), recv.end());
    recv.erase(std::unique(recv.begin(), recv.end()), recv.end());
    for (int& c : take) {
        const int e = celleq[c - 1] - 1;
        c = e < 0 ? -1 : static_cast<int>(std::lower_bound(recv.begin(), recv.end(), e) - recv.begin());
    }
    D.halo_work.assign(D.halo_recv.size(), 0.0);
    return true;
}

void SPKS_TESTCNVG(int ICNVGOPT, int ITERNO, int MXITER, int ITER, int& INNERFLAG, int& ICONVIT, double RNORM0,
                   double EPSREL, double DXMAX, double RES, double HCLOSE, double RCLOSE) {
    const bool both = DXMAX <= HCLOSE && RES <= RCLOSE;
    if (ICNVGOPT == 0 || ICNVGOPT == 2) {
        if (both) INNERFLAG = 1;
    } else if (ICNVGOPT == 1) {
        if (RES <= RCLOSE || (EPSREL < 1.0 && RES <= RNORM0 * EPSREL)) INNERFLAG = 1;
    }
    if (MXITER == 1) {
        if (INNERFLAG == 1) ICONVIT = 1;
    } else if (ICNVGOPT == 0) {
        if (ITER == 1 && INNERFLAG == 1 && both) ICONVIT = 1;
    } else if (ICNVGOPT == 1 || ICNVGOPT == 2) {
        if (ITERNO > 1 && INNERFLAG == 1 && both) ICONVIT = 1;
    }
}

MethodEnd run_method(PKSMODULE_DATA& D, int& ICONVIT, int MXITER, int ITERNO, double RNORM0, double RHSSQ,
                     double EPSREL, int NCELLS) {
    ICONVIT = 0;
    if (ITERNO == 1) D.NITERTS = 0;
    if (D.INNERIT <= 0) return {};
    const idx n = D.NIAC;
    partition_lists(D);
    Space S{D.IEQCELL.data() + 1, n, D.NRPROC > 1};
    const krylov::Reductions red = reductions(D.NRPROC);
    WorkMatrix A(D);
    const double* r = D.RVEC.data() + 1;

    // The squared norms of the residual and of the right-hand side travel
    // in one reduction: a partitioned solve meets the other processes once
    // less per outer iteration.
    std::array<double, 2> norms{S.dot(r, r), RHSSQ};
    red.sum(norms);
    // 1 / the norm of the right-hand side, for the relative L2 norm. A zero
    // right-hand side has none: the relative norm is then the plain one.
    const double bnorm = std::sqrt(norms[1]);
    const double rnorminv = bnorm != 0.0 ? 1.0 / bnorm : 1.0;
    Recorder rec(D, ICONVIT, MXITER, ITERNO, RNORM0, rnorminv, EPSREL, NCELLS);

    // Nothing to do for a residual that is already zero: the measures of a
    // zero step decide the convergence.
    if (norms[0] == 0.0) {
        int flag = 0;
        SPKS_TESTCNVG(D.ICNVGOPT, ITERNO, MXITER, 1, flag, ICONVIT, 0.0, EPSREL, 0.0, 0.0,
                      static_cast<double>(D.HCLOSEPKS), static_cast<double>(D.RCLOSEPKS));
        return {};
    }

    if (D.ISOLVER == 1) {
        vuv_krylov_cg(D, S, red, A, rec);
    } else if (D.ISOLVER == 2) {
        vuv_krylov_bicgstab(D, S, red, A, rec);
    } else if (D.ISOLVER == 3) {
        vuv_krylov_gmres(D, S, red, A, rec);
    }
    // RNORM0 is global by now (the first convergence exchange made it so).
    return {rec.failed(), rec.failed() > 0 && !std::isfinite(RNORM0)};
}

}  // namespace vuv7
