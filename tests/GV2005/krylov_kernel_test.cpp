// The Krylov kernel through its own interfaces: small operators and
// preconditioners written here, serial and split over two threads that stand
// for two processes.
#include "krylov_kernel.hpp"
#include "krylov_nonsymmetric.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using krylov::idx;

// A tridiagonal symmetric positive definite matrix: diagonal d, couplings -c
// to the next and previous cell.
struct Tridiagonal {
    std::vector<double> d, c;  // c[i] couples i and i+1
    idx reach() const { return 1; }
    double apply(idx a, idx b, const double* p, double* q) {
        const idx n = static_cast<idx>(d.size());
        double s = 0.0;
        for (idx i = a; i < b; ++i) {
            double v = d[i] * p[i];
            if (i > 0) v -= c[i - 1] * p[i - 1];
            if (i + 1 < n) v -= c[i] * p[i + 1];
            q[i] = v;
            s += p[i] * v;
        }
        return s;
    }
    std::vector<double> times(const std::vector<double>& x) {
        std::vector<double> y(x.size());
        apply(0, static_cast<idx>(x.size()), x.data(), y.data());
        return y;
    }
};

Tridiagonal laplace(idx n, double shift) {
    Tridiagonal t;
    t.d.assign(static_cast<std::size_t>(n), 2.0 + shift);
    t.c.assign(static_cast<std::size_t>(n), 1.0);
    t.c.back() = 0.0;
    return t;
}

// Jacobi preconditioner; counts the cells its forward stage saw, in order.
struct Jacobi {
    Jacobi(const std::vector<double>* diag, const double* res, double* zres, idx cells)
        : d(diag), r(res), z(zres), n(cells) {}
    const std::vector<double>* d;
    const double* r;
    double* z;
    idx n;
    bool refuse = false;
    std::vector<idx> forward_cells;
    bool start() { return !refuse; }
    void forward(idx a, idx b) {
        for (idx i = a; i < b; ++i) forward_cells.push_back(i);
    }
    double finish() {
        double s = 0.0;
        for (idx i = 0; i < n; ++i) {
            z[i] = r[i] / (*d)[static_cast<std::size_t>(i)];
            s += r[i] * z[i];
        }
        return s;
    }
};

// The work of one solve of t x = b from x = 0.
struct Work {
    std::vector<double> x, r, z, p, q;
    krylov::Vectors<double> v;
    explicit Work(const std::vector<double>& b) : x(b.size(), 0.0), r(b), z(b.size()), p(b.size()), q(b.size()) {
        v = {x.data(), r.data(), z.data(), p.data(), q.data(), static_cast<idx>(b.size()), {}};
    }
};

// One inner iteration with a unit preconditioner; the step it reports.
krylov::Step one_unpreconditioned_step(Work& run, Tridiagonal& op, const std::vector<double>& ones, bool last_of_ties) {
    Jacobi m{&ones, run.r.data(), run.z.data(), run.v.n};
    krylov::Settings s;
    s.max_inner = 1;
    s.last_of_ties = last_of_ties;
    krylov::Step seen;
    krylov::solve(run.v, op, m, krylov::local_reductions(), s, [&](const krylov::Step& st) {
        seen = st;
        return true;
    });
    return seen;
}

std::vector<double> pattern(idx n, double phase) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (idx i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = std::sin(0.37 * static_cast<double>(i) + phase);
    return x;
}

TEST(KrylovKernel, SolvesASymmetricSystemToItsKnownSolution) {
    for (idx n : {1, 7, 5000}) {  // one cell, one block, and past a block
        Tridiagonal t = laplace(n, 0.01);
        const std::vector<double> want = pattern(n, 0.0);
        Work run(t.times(want));
        Jacobi m{&t.d, run.r.data(), run.z.data(), n};
        krylov::Settings s;
        s.max_inner = 2000;
        int steps = 0;
        const auto out = krylov::solve(run.v, t, m, krylov::local_reductions(), s, [&](const krylov::Step& st) {
            steps = st.inner;
            return st.r_max < 1e-12;
        });
        EXPECT_EQ(out, krylov::Outcome::Stopped) << n;
        for (idx i = 0; i < n; ++i) EXPECT_NEAR(run.x[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], 1e-9) << i;
        // The residual is carried, not recomputed: it must still be the true one.
        const std::vector<double> ax = t.times(run.x);
        const std::vector<double> b = t.times(want);
        for (idx i = 0; i < n; ++i) {
            EXPECT_NEAR(b[static_cast<std::size_t>(i)] - ax[static_cast<std::size_t>(i)], run.r[static_cast<std::size_t>(i)], 1e-11);
        }
        // Conjugate gradients end in n steps.
        if (n <= 7) {
            EXPECT_LE(steps, n);
        }
    }
}

// With the identity as matrix and preconditioner one step solves the system:
// the step is the residual, and its largest value is reported at its first
// cell, with its sign.
TEST(KrylovKernel, ReportsTheFirstCellOfTheLargestChange) {
    Tridiagonal id;
    id.d = {1.0, 1.0, 1.0, 1.0};
    id.c = {0.0, 0.0, 0.0, 0.0};
    Work run({1.0, -3.0, 3.0, 2.0});
    Jacobi m{&id.d, run.r.data(), run.z.data(), 4};
    krylov::Settings s;
    s.max_inner = 5;
    krylov::Step seen;
    const auto out = krylov::solve(run.v, id, m, krylov::local_reductions(), s, [&](const krylov::Step& st) {
        seen = st;
        return true;
    });
    EXPECT_EQ(out, krylov::Outcome::Stopped);
    EXPECT_EQ(seen.inner, 1);
    EXPECT_DOUBLE_EQ(seen.steplen, 1.0);
    EXPECT_EQ(seen.dx_cell, 1);
    EXPECT_DOUBLE_EQ(seen.dx, -3.0);
    EXPECT_DOUBLE_EQ(seen.dx_max, 3.0);
    EXPECT_EQ(seen.r_cell, -1);
    EXPECT_EQ(seen.r_max, 0.0);
    EXPECT_EQ(run.x, (std::vector<double>{1.0, -3.0, 3.0, 2.0}));
}

// Equal largest values in two blocks of the update: the first of them is
// reported, or with last_of_ties the last, whichever block holds it. A
// diagonal operator of 1 and 3 and no preconditioning: p = r, the step is
// r.r / r.Ar = 32/64, so both changes are 2 in size and both residuals
// r(1 - d/2) are -2.
TEST(KrylovKernel, TiesInDifferentBlocksGoToTheFirstOrLastCell) {
    const idx n = 2 * krylov::kBlock + 10;
    const idx a = 5, b = krylov::kBlock + 7;
    for (const bool last : {false, true}) {
        Tridiagonal diag;
        diag.d.assign(static_cast<std::size_t>(n), 3.0);
        diag.d[static_cast<std::size_t>(a)] = 1.0;
        diag.c.assign(static_cast<std::size_t>(n), 0.0);
        const std::vector<double> ones(static_cast<std::size_t>(n), 1.0);
        std::vector<double> rhs(static_cast<std::size_t>(n), 0.0);
        rhs[static_cast<std::size_t>(a)] = -4.0;
        rhs[static_cast<std::size_t>(b)] = 4.0;
        Work run(rhs);
        const krylov::Step seen = one_unpreconditioned_step(run, diag, ones, last);
        EXPECT_DOUBLE_EQ(seen.steplen, 0.5);
        EXPECT_EQ(seen.dx_cell, last ? b : a) << last;
        EXPECT_DOUBLE_EQ(seen.dx, last ? 2.0 : -2.0) << last;
        EXPECT_EQ(seen.r_cell, last ? b : a) << last;
        EXPECT_DOUBLE_EQ(seen.r, -2.0) << last;
        EXPECT_DOUBLE_EQ(seen.r_sq, 8.0) << last;
    }
}

// Ranges split a span into the parts inside them and the parts between, in
// order, whatever the span cuts off. Every cell is inside on one process; a
// process that owns no cell has no range, and every cell is between.
TEST(KrylovKernel, SplitByRangesVisitsEveryCellOnceInOrder) {
    const std::vector<krylov::Range> g = {{2, 5}, {7, 8}, {10, 14}};
    const std::vector<krylov::Range> none;
    struct Case {
        krylov::OwnCells cells;
        idx lo, hi;
        std::string want;  // 'o' inside, '.' between, from lo on
    };
    const krylov::OwnCells rows = krylov::own_ranges(g);
    for (const Case& c : {Case{rows, 0, 16, "..ooo..o..oooo.."}, Case{rows, 3, 11, "oo..o..o"}, Case{rows, 5, 7, ".."},
                          Case{rows, 12, 13, "o"}, Case{rows, 4, 4, ""}, Case{krylov::OwnCells{}, 3, 6, "ooo"},
                          Case{krylov::own_ranges(none), 3, 6, "..."}}) {
        std::string seen;
        idx next = c.lo;
        auto visit = [&](char k) {
            return [&, k](idx a, idx b) {
                EXPECT_EQ(a, next);
                EXPECT_LT(a, b);
                next = b;
                seen.append(static_cast<std::size_t>(b - a), k);
            };
        };
        krylov::split_by_ranges(c.cells, c.lo, c.hi, visit('o'), visit('.'));
        EXPECT_EQ(seen, c.want) << c.lo << " " << c.hi;
    }
}

// The cells outside the own ranges (a partitioned run's overlap) are updated
// like every cell but never give the largest changes nor the sum of squares,
// also when they hold the largest values; a tie inside goes to the first own
// cell, or to the last when asked.
TEST(KrylovKernel, MeasuresCoverTheOwnCellsOnly) {
    for (const bool last : {false, true}) {
        // A diagonal operator and no preconditioning: p = r, Ap = a*r, and
        // the step is 1/2 as the a-weighted squares balance around 2.
        Tridiagonal diag;
        diag.d = {3.0, 2.0, 3.0, 2.0, 1.0, 1.0};
        diag.c.assign(6, 0.0);
        const std::vector<double> ones(6, 1.0);
        Work run({9.0, 1.0, -4.0, 8.0, 4.0, -9.0});
        const std::vector<krylov::Range> own = {{1, 3}, {4, 5}};
        run.v.own = krylov::own_ranges(own);
        const krylov::Step seen = one_unpreconditioned_step(run, diag, ones, last);
        EXPECT_DOUBLE_EQ(seen.steplen, 0.5);
        EXPECT_EQ(run.x, (std::vector<double>{4.5, 0.5, -2.0, 4.0, 2.0, -4.5}));
        EXPECT_EQ(run.r, (std::vector<double>{-4.5, 0.0, 2.0, 0.0, 2.0, -4.5}));
        // |dx| and |r| are 2 at own cells 2 and 4, larger only outside.
        EXPECT_EQ(seen.dx_cell, last ? 4 : 2);
        EXPECT_DOUBLE_EQ(seen.dx, last ? 2.0 : -2.0);
        EXPECT_EQ(seen.r_cell, last ? 4 : 2);
        EXPECT_DOUBLE_EQ(seen.r, 2.0);
        EXPECT_DOUBLE_EQ(seen.r_sq, 8.0);
    }
}

// A product written first and its p.q summed afterwards over a run gives the
// sum the fused pass gives, to the last bit: the same terms in the same two
// lanes, for runs of even and odd length, from any start and carrying on from
// an earlier run's sum. The terms differ in size so much that another order
// of the additions shows.
TEST(KrylovKernel, ProductsSummedAfterwardsEqualTheFusedPass) {
    const idx n = 41;
    std::vector<double> p(static_cast<std::size_t>(n)), q(static_cast<std::size_t>(n));
    for (idx i = 0; i < n; ++i) {
        p[static_cast<std::size_t>(i)] = std::ldexp(1.0 + 0.1 * static_cast<double>(i % 7), static_cast<int>((i * 37) % 60) - 30);
        q[static_cast<std::size_t>(i)] = (i % 3 == 0 ? -1.0 : 1.0) * (0.3 + 0.01 * static_cast<double>(i));
    }
    struct Run {
        idx lo, hi;
        double s;
    };
    for (const Run& c : {Run{0, 41, 0.0}, Run{0, 40, 0.0}, Run{3, 4, 0.0}, Run{5, 5, 1.25}, Run{7, 30, -3.5e-9},
                         Run{12, 37, 1e6}}) {
        std::vector<double> fused(q.size(), 0.0);
        krylov::v2d lanes = {c.s, 0.0};
        krylov::rows_in_two_lanes<true>(c.lo, c.lo, c.hi, p.data(), fused.data(), lanes,
                                        [&](idx i) { return q[static_cast<std::size_t>(i)]; });
        const double want = lanes[0] + lanes[1];
        EXPECT_EQ(krylov::products_in_two_lanes(c.lo, c.hi, p.data(), q.data(), c.s), want) << c.lo << " " << c.hi;
    }
    // One sum in a chain of a row's two lanes is not another: the check
    // above can tell a wrong order.
    double chained = 0.0;
    for (idx i = 0; i < n; ++i) chained += p[static_cast<std::size_t>(i)] * q[static_cast<std::size_t>(i)];
    EXPECT_NE(krylov::products_in_two_lanes(0, n, p.data(), q.data(), 0.0), chained);
}

// The cell of a largest value, first or last of its ties inside the ranges,
// wherever the ties fall against the groups of four the search takes at a
// time: at a span's ends, in its ragged tail, next to an excluded cell that
// holds the same value, and with no-numbers and the other sign around.
TEST(KrylovKernel, IndexAtFindsTheFirstOrLastTieInsideTheRanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const krylov::OwnCells none{};  // one process: every cell is its own
    const std::vector<krylov::Range> row_ranges = {{1, 6}, {8, 17}, {19, 22}};
    const krylov::OwnCells rows = krylov::own_ranges(row_ranges);
    const std::vector<krylov::Range> no_ranges;
    const krylov::OwnCells nothing = krylov::own_ranges(no_ranges);  // a process owning no cell
    struct Case {
        const krylov::OwnCells* ranges;
        idx a, b;
        std::vector<idx> ties;  // cells that hold -m or m
        idx first, last;        // the answers, -1 for none
    };
    const Case cases[] = {
        {&none, 0, 23, {0}, 0, 0},
        {&none, 0, 23, {22}, 22, 22},
        {&none, 0, 23, {3, 4, 11}, 3, 11},
        {&none, 2, 21, {1, 21}, -1, -1},           // only outside [a, b)
        {&none, 5, 6, {5}, 5, 5},                   // a span shorter than a group
        {&rows, 0, 23, {0, 7, 18, 22}, -1, -1},     // only between the ranges
        {&rows, 0, 23, {7, 9, 16, 18}, 9, 16},
        {&rows, 0, 23, {2, 20}, 2, 20},
        {&rows, 3, 20, {1, 2, 20, 21}, -1, -1},     // the ties cut off by [a, b)
        {&rows, 9, 20, {10, 19}, 10, 19},
        {&nothing, 0, 23, {0, 11, 22}, -1, -1},
    };
    for (const Case& c : cases) {
        std::vector<double> v(23);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = i % 3 == 0 ? -1.5 : (i % 5 == 0 ? nan : 0.25 * static_cast<double>(i % 4));
        for (std::size_t k = 0; k < c.ties.size(); ++k) v[static_cast<std::size_t>(c.ties[k])] = k % 2 == 0 ? 4.0 : -4.0;
        EXPECT_EQ(krylov::index_at<double>(*c.ranges, v.data(), c.a, c.b, 4.0, false), c.first) << c.a << " " << c.b;
        EXPECT_EQ(krylov::index_at<double>(*c.ranges, v.data(), c.a, c.b, 4.0, true), c.last) << c.a << " " << c.b;
        // A single-precision vector takes the same cells.
        const std::vector<float> f(v.begin(), v.end());
        EXPECT_EQ(krylov::index_at<float>(*c.ranges, f.data(), c.a, c.b, 4.0f, false), c.first);
        EXPECT_EQ(krylov::index_at<float>(*c.ranges, f.data(), c.a, c.b, 4.0f, true), c.last);
    }
}

// A zero residual gives p*Ap = 0: a unit step that changes nothing, or a
// breakdown before anything changes; a refusing preconditioner stops the
// solve before the first step.
TEST(KrylovKernel, ZeroCurvatureAndRefusedPreconditioner) {
    struct Case {
        bool unit_step;
        bool refuse;
        krylov::Outcome want;
    };
    for (const Case& c : {Case{true, false, krylov::Outcome::IterationLimit},
                          Case{false, false, krylov::Outcome::Breakdown},
                          Case{true, true, krylov::Outcome::PreconditionerFailed}}) {
        Tridiagonal t = laplace(6, 0.0);
        Work run(std::vector<double>(6, 0.0));
        run.x.assign(6, 4.0);
        Jacobi m{&t.d, run.r.data(), run.z.data(), 6};
        m.refuse = c.refuse;
        krylov::Settings s;
        s.max_inner = 1;
        s.unit_step_on_zero_curvature = c.unit_step;
        int calls = 0;
        const auto out = krylov::solve(run.v, t, m, krylov::local_reductions(), s, [&](const krylov::Step& st) {
            ++calls;
            EXPECT_EQ(st.steplen, 1.0);
            return false;
        });
        EXPECT_EQ(out, c.want);
        EXPECT_EQ(calls, c.want == krylov::Outcome::IterationLimit ? 1 : 0);
        EXPECT_EQ(run.x, std::vector<double>(6, 4.0));
    }
}

// The forward stage follows every inner iteration that another may follow,
// once over all cells in natural order, and not after the last.
TEST(KrylovKernel, ForwardStageRidesAlongAllButTheLastInnerIteration) {
    const idx n = 2 * krylov::kBlock + 123;
    Tridiagonal t = laplace(n, 0.5);
    Work run(pattern(n, 1.0));
    Jacobi m{&t.d, run.r.data(), run.z.data(), n};
    krylov::Settings s;
    s.max_inner = 3;
    const auto out =
        krylov::solve(run.v, t, m, krylov::local_reductions(), s, [](const krylov::Step&) { return false; });
    EXPECT_EQ(out, krylov::Outcome::IterationLimit);
    ASSERT_EQ(m.forward_cells.size(), static_cast<std::size_t>(2 * n));
    for (std::size_t i = 0; i < m.forward_cells.size(); ++i) {
        ASSERT_EQ(m.forward_cells[i], static_cast<idx>(i) % n) << i;
    }
}

// Two shares of one system solved by two threads that meet in the
// reductions give the solve of the whole: the same steps, the same largest
// changes, the same solution. The shares are uncoupled, so each thread's
// operator is its own part of the whole matrix.
TEST(KrylovKernel, ReductionsJoinTheSharesOfAPartitionedSolve) {
    const idx n = 300;
    Tridiagonal whole = laplace(2 * n, 0.02);
    whole.c[static_cast<std::size_t>(n - 1)] = 0.0;
    const std::vector<double> want = pattern(2 * n, 0.3);
    const std::vector<double> b = whole.times(want);
    constexpr double kClose = 1e-10;

    Work serial(b);
    Jacobi ms{&whole.d, serial.r.data(), serial.z.data(), 2 * n};
    krylov::Settings s;
    s.max_inner = 1000;
    std::vector<double> serial_dx;
    krylov::solve(serial.v, whole, ms, krylov::local_reductions(), s, [&](const krylov::Step& st) {
        serial_dx.push_back(st.dx_max);
        return st.r_max < kClose;
    });

    // Both threads post their values, wait, and take the combination.
    std::barrier sync(2);
    std::vector<double> post[2];
    auto combine = [&](int me, std::span<double> v, bool is_sum) {
        post[me].assign(v.begin(), v.end());
        sync.arrive_and_wait();
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = is_sum ? post[0][i] + post[1][i] : std::max(post[0][i], post[1][i]);
        }
        sync.arrive_and_wait();
    };
    std::vector<double> part_dx[2];
    std::vector<double> x[2];
    auto share = [&](int me) {
        const auto from = static_cast<std::ptrdiff_t>(me * n);
        Tridiagonal t;
        t.d.assign(whole.d.begin() + from, whole.d.begin() + from + n);
        t.c.assign(whole.c.begin() + from, whole.c.begin() + from + n);
        Work run(std::vector<double>(b.begin() + from, b.begin() + from + n));
        Jacobi m{&t.d, run.r.data(), run.z.data(), n};
        krylov::Reductions red{[&, me](std::span<double> v) { combine(me, v, true); },
                               [&, me](std::span<double> v) { combine(me, v, false); }};
        krylov::solve(run.v, t, m, red, s, [&](const krylov::Step& st) {
            part_dx[me].push_back(st.dx_max);
            return st.r_max < kClose;
        });
        x[me] = run.x;
    };
    std::thread t1(share, 1);
    share(0);
    t1.join();

    ASSERT_EQ(part_dx[0].size(), serial_dx.size());
    EXPECT_EQ(part_dx[0], part_dx[1]);
    for (std::size_t i = 0; i < serial_dx.size(); ++i) {
        EXPECT_NEAR(part_dx[0][i], serial_dx[i], 1e-9 * (1.0 + serial_dx[i])) << i;
    }
    for (idx i = 0; i < 2 * n; ++i) {
        EXPECT_NEAR(x[i / n][static_cast<std::size_t>(i % n)], serial.x[static_cast<std::size_t>(i)], 1e-9) << i;
    }
}

// The ways a partitioned solver saves collectives change no arithmetic: the
// next r*z taken before the monitor (summed by the kernel, or by the
// monitor in a reduction of its own, or thrown away because the monitor
// replaced the residual), maxima left local, and the hook that sees each
// block of the update. Every variant gives the plain solve bit for bit; the
// reductions it asks for are counted.
TEST(KrylovKernel, MonitorSumsAndLocalMaximaKeepTheSolve) {
    const idx n = 2 * krylov::kBlock + 77;
    Tridiagonal t = laplace(n, 0.05);
    const std::vector<double> b = t.times(pattern(n, 0.7));
    struct Variant {
        bool global_maxima;
        // The monitor takes r*z itself where it wants it, as a partitioned
        // solver does that may stop here, and with monitor_sums adds the
        // processes' shares in its own exchange.
        bool monitor_takes = false;
        bool monitor_sums = false;
    };
    struct Result {
        std::vector<double> x;
        std::vector<double> steps;
        int sums = 0;
        int maxima = 0;
        int inner = 0;
        int finishes = 0;
        bool hook_ok = true;
    };
    auto run_variant = [&](const Variant& v) {
        Result res;
        Work run(b);
        struct CountingJacobi : Jacobi {
            using Jacobi::Jacobi;
            int* finishes = nullptr;
            double finish() {
                ++*finishes;
                return Jacobi::finish();
            }
        } m{&t.d, run.r.data(), run.z.data(), n};
        m.finishes = &res.finishes;
        krylov::Reductions red{[&](std::span<double>) { ++res.sums; }, [&](std::span<double>) { ++res.maxima; }};
        krylov::Settings s;
        s.max_inner = 40;
        s.global_maxima = v.global_maxima;
        idx next_block = 0;
        double hook_step = 0.0;
        auto hook = [&](idx a, idx e, double steplen) {
            if (a != next_block % n || e - a > krylov::kBlock) res.hook_ok = false;
            next_block = e;
            hook_step = steplen;
        };
        krylov::solve(
            run.v, t, m, red, s,
            [&](krylov::Step& st) {
                res.inner = st.inner;
                res.steps.push_back(st.steplen);
                if (st.steplen != hook_step || next_block != n) res.hook_ok = false;
                if (v.monitor_takes && st.inner < s.max_inner && st.inner % 5 != 0) {
                    st.rz = m.finish();
                    st.rz_valid = true;
                    // The monitor's own exchange (one process: nothing to add).
                    st.rz_summed = v.monitor_sums;
                }
                return false;
            },
            hook);
        res.x = run.x;
        return res;
    };
    const Result plain = run_variant({true});
    EXPECT_TRUE(plain.hook_ok);
    EXPECT_EQ(plain.inner, 40);
    // r*z and p*q per inner iteration, the first iteration's two in one.
    EXPECT_EQ(plain.sums, 2 * 40 - 1);
    EXPECT_EQ(plain.maxima, 40);
    EXPECT_EQ(plain.finishes, 40);
    // Local maxima cost no reduction. A monitor that takes r*z in most
    // inner iterations (not after 5, 10, ..., nor after the last): where it
    // does not, the kernel takes it; the kernel sums what the monitor took
    // unless the monitor summed it. The solve stays the same in each.
    for (const Variant& v : {Variant{false}, Variant{false, true, true}, Variant{true, true, false}}) {
        const Result r = run_variant(v);
        EXPECT_TRUE(r.hook_ok);
        EXPECT_EQ(r.x, plain.x);
        EXPECT_EQ(r.steps, plain.steps);
        EXPECT_EQ(r.maxima, v.global_maxima ? 40 : 0);
        EXPECT_EQ(r.finishes, 40);
        EXPECT_EQ(r.sums, v.monitor_sums ? 40 + 7 : 79);
    }
}

// BiCGSTAB's half-step test sees s block by block as the update writes it:
// every cell once, in order, each block already updated (its values are
// those of s when the test answers), before the test answers once per step.
TEST(KrylovKernel, BicgstabHalfTestSeesEveryCellOfSOnceUpdated) {
    const idx n = 2 * krylov::kBlock + 123;
    Tridiagonal t = laplace(n, 0.5);
    const std::vector<double> want = pattern(n, 0.3);
    std::vector<double> x(static_cast<std::size_t>(n), 0.0), r = t.times(want);
    std::vector<std::vector<double>> work(7, std::vector<double>(static_cast<std::size_t>(n), 0.0));
    krylov::BicgstabVectors v;
    v.x = x.data();
    v.r = r.data();
    v.dx = work[0].data();
    v.p = work[1].data();
    v.t = work[2].data();
    v.v = work[3].data();
    v.rhat = work[4].data();
    v.phat = work[5].data();
    v.shat = work[6].data();
    v.n = n;
    struct Diagonal {
        const std::vector<double>* d;
        void apply(const double* in, double* out) const {
            for (std::size_t i = 0; i < d->size(); ++i) out[i] = in[i] / (*d)[i];
        }
    } m{&t.d};
    struct Operator {
        Tridiagonal* t;
        void apply(idx a, idx b, const double* p, double* q) { t->apply(a, b, p, q); }
    } a{&t};
    struct Space {
        idx n;
        bool owns_all() const { return true; }
        bool owns(idx) const { return true; }
        double dot(const double* p, const double* q) const {
            double s = 0.0;
            for (idx i = 0; i < n; ++i) s += p[i] * q[i];
            return s;
        }
    } space{n};
    struct HalfTest {
        const double* r;
        idx n;
        idx next = 0;
        int answers = 0;
        std::vector<double> seen;
        void look(idx lo, idx hi, const double* s) {
            EXPECT_EQ(lo, next);
            EXPECT_GT(hi, lo);
            EXPECT_EQ(s, r);
            seen.insert(seen.end(), s + lo, s + hi);
            next = hi;
        }
        bool negligible() {
            EXPECT_EQ(next, n);
            EXPECT_EQ(seen, std::vector<double>(r, r + n));
            next = 0;
            seen.clear();
            ++answers;
            return false;
        }
    } half{r.data(), n, 0, 0, {}};
    int steps = 0;
    const auto end = krylov::bicgstab(v, a, m, space, krylov::local_reductions(), 50, half,
                                      [&](const krylov::Change& c) {
                                          steps = c.inner;
                                          double big = 0.0;
                                          for (idx i = 0; i < n; ++i) big = std::max(big, std::fabs(c.r[i]));
                                          return big < 1e-10;
                                      });
    EXPECT_EQ(end, krylov::StepEnd::Stopped);
    EXPECT_EQ(half.answers, steps);
    for (idx i = 0; i < n; ++i) EXPECT_NEAR(x[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], 1e-9) << i;
}

}  // namespace
