/*
 * Sorts arrays in place and reads percentiles, medians, most frequent and distinct values off the
 * sorted order. The quicksort and shell sort templates reach their data through 1-based accessors,
 * so one body serves contiguous spans and strided views; the exported sorts are thin wrappers
 * around them. UTL_SORTEM partitions on its own because it carries up to seven companions. The
 * statistics routines sort their argument themselves and leave it reordered, except
 * VESK_UTL_GETMOSTFREQ, which reads an array that must already be ascending.
 */
#include "vesk_utl_sort.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

#include "vesk_console.hpp"

namespace VESK_UTL {
namespace {

// 1-based access to a contiguous array, cheap enough for the inner loops.
template <class T>
struct Contig {
    // Borrowed pointer; no length is kept, so callers must stay within 1..N themselves.
    T* p;
    T& operator()(std::ptrdiff_t k) const { return p[k - 1]; }
};

// Stands in for the companion array of a key-only sort.
struct NoCompanion {};

// Pending segments of the quicksort: 25 of them cover any array below 2^28
// elements because the longer part is always the one put aside. Should that
// ever be exceeded, the operator is told and the segments spill into the heap
// instead of being written past the fixed stack.
class SegmentStack {
public:
    void push(std::ptrdiff_t l, std::ptrdiff_t r) {
        if (n_ < kSegments) {
            seg_[n_++] = {l, r};
            return;
        }
        vesk::wait_for_enter("NSTACK TOO SMALL");
        spill_.push_back({l, r});
    }
    bool pop(std::ptrdiff_t& l, std::ptrdiff_t& r) {
        // The heap part fills only while the fixed part is full, so its segments are the newest
        // and must leave first to keep last-in, first-out order.
        if (!spill_.empty()) {
            l = spill_.back().first;
            r = spill_.back().second;
            spill_.pop_back();
            return true;
        }
        if (n_ == 0) return false;
        --n_;
        l = seg_[n_].first;
        r = seg_[n_].second;
        return true;
    }

private:
    static constexpr int kSegments = 25;
    // Left uncleared (a pair would clear itself): a segment is read only
    // after it was pushed, and most sorts are of a handful of values that
    // never push one, where clearing the stack would cost more than the sort.
    struct Segment {
        std::ptrdiff_t first, second;
    };
    std::array<Segment, kSegments> seg_;
    int n_ = 0;
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> spill_;
};

// Median-of-three quicksort of a(1..n) with an optional companion b.
template <class KA, class CA>
void qksort(std::ptrdiff_t n, KA a, CA b) {
    // NoCompanion has no element access, so companion code must sit behind if constexpr to compile
    // for key-only sorts.
    constexpr bool kHasB = !std::is_same_v<CA, NoCompanion>;
    constexpr std::ptrdiff_t kInsertion = 7;
    using KT = std::remove_cvref_t<decltype(a(1))>;

    auto exch = [&](std::ptrdiff_t i, std::ptrdiff_t j) {
        std::swap(a(i), a(j));
        if constexpr (kHasB) std::swap(b(i), b(j));
    };

    SegmentStack stack;
    std::ptrdiff_t l = 1;
    std::ptrdiff_t r = n;
    for (;;) {
        // Parts of up to seven elements end here, including empty ones: with n = 0, r is 0, the
        // loop does nothing and the empty stack ends the sort.
        if (r - l < kInsertion) {
            for (std::ptrdiff_t j = l + 1; j <= r; ++j) {
                KT v = a(j);
                if constexpr (kHasB) {
                    auto w = b(j);
                    std::ptrdiff_t i = j - 1;
                    for (; i >= l && a(i) > v; --i) {
                        a(i + 1) = a(i);
                        b(i + 1) = b(i);
                    }
                    a(i + 1) = v;
                    b(i + 1) = w;
                } else {
                    std::ptrdiff_t i = j - 1;
                    for (; i >= l && a(i) > v; --i) a(i + 1) = a(i);
                    a(i + 1) = v;
                }
            }
            if (!stack.pop(l, r)) return;
            continue;
        }
        const std::ptrdiff_t k = (l + r) / 2;
        // These exchanges leave a(l+1) <= a(l) <= a(r), with the median at l as pivot. For 9, 5, 7
        // at l, middle and r, the 5 goes to l+1, then 9 and 7 swap, giving pivot 7. The outer two
        // stop the scans below, which have no bounds check of their own.
        exch(k, l + 1);
        if (a(l + 1) > a(r)) exch(l + 1, r);
        if (a(l) > a(r)) exch(l, r);
        if (a(l + 1) > a(l)) exch(l + 1, l);
        std::ptrdiff_t i = l + 1;
        std::ptrdiff_t j = r;
        const KT p = a(l);
        for (;;) {
            // Both scans also stop on keys equal to the pivot, so a segment of equal keys splits
            // near its middle instead of shedding one element per pass.
            do ++i;
            while (a(i) < p);
            do --j;
            while (a(j) > p);
            if (j < i) break;
            exch(i, j);
        }
        // j now marks the last key not above the pivot, so this swap puts the pivot in its final
        // place and neither remaining part includes it.
        a(l) = a(j);
        a(j) = p;
        if constexpr (kHasB) {
            auto pb = b(l);
            b(l) = b(j);
            b(j) = pb;
        }
        // With l = 1, r = 20, j = 12 and i = 13, 7 < 11 holds, so 1..11 is put aside and 13..20 is
        // sorted next.
        if (r - i < j - l) {
            stack.push(l, j - 1);
            l = i;
        } else {
            stack.push(i, r);
            r = j - 1;
        }
    }
}

template <class A>
void shellsort(std::ptrdiff_t n, A a) {
    // The gap grows past n and is divided by 3 before each pass: n = 50 reaches 121 and then uses
    // 40, 13, 4, 1. The final pass with gap 1 is a plain insertion sort, which guarantees the
    // order.
    std::ptrdiff_t h = 4;
    while (h <= n) h = 3 * h + 1;
    do {
        h /= 3;
        for (std::ptrdiff_t i = h + 1; i <= n; ++i) {
            auto v = a(i);
            std::ptrdiff_t j = i;
            while (a(j - h) > v) {
                a(j) = a(j - h);
                j -= h;
                // Leaves before the loop test would read a(j - h) at position 0 or below.
                if (j <= h) break;
            }
            a(j) = v;
        }
    } while (h > 1);
}

}  // namespace

void VESK_UTL_QKSORT(int /*NDIM*/, int N, std::span<double> ARR) {
    qksort(N, Contig<double>{ARR.data()}, NoCompanion{});
}

void VESK_UTL_QKSORT2(std::span<float> ARR, std::span<float> BRR, int /*NDIM*/, int N) {
    qksort(N, Contig<float>{ARR.data()}, Contig<float>{BRR.data()});
}

void VESK_UTL_QKSORT3(StridedView<int> ARR, StridedView<int> BRR) {
    // The length comes from ARR alone, so BRR must hold at least as many elements.
    qksort(static_cast<std::ptrdiff_t>(ARR.size()), ARR, BRR);
}

void QKSORTDOUBLE2(std::span<double> ARR, std::span<double> BRR, int N) {
    qksort(N, Contig<double>{ARR.data()}, Contig<double>{BRR.data()});
}

void VESK_UTL_SHELLSORT(int N, std::span<double> A) { shellsort(N, Contig<double>{A.data()}); }

void SHELLSORT_INT(int N, std::span<int> IA) { shellsort(N, Contig<int>{IA.data()}); }

void UTL_SORTEM(int IB, int IE, StridedView<float> A, int IPERM, StridedView<float> B, StridedView<float> C,
                StridedView<float> D, StridedView<float> E, StridedView<float> F, StridedView<float> G,
                StridedView<float> H) {
    const std::array<StridedView<float>, 7> comp{B, C, D, E, F, G, H};
    // Loops over the companions stop at m, so views beyond it are never dereferenced.
    const int m = IPERM < 0 ? 7 : (IPERM <= 7 ? IPERM : 0);

    auto move = [&](int dst, int src) {
        A(dst) = A(src);
        for (int c = 0; c < m; ++c) comp[c](dst) = comp[c](src);
    };
    auto exch = [&](int x, int y) {
        std::swap(A(x), A(y));
        for (int c = 0; c < m; ++c) std::swap(comp[c](x), comp[c](y));
    };

    // Continuing with the shorter part keeps the depth below log2 of the
    // slice length, so 64 entries cannot overflow.
    std::array<int, 64> lo{};
    std::array<int, 64> hi{};
    int pending = 0;

    int i = IB;
    int j = IE;
    for (;;) {
        if (j > i) {
            if (j == i + 1) {
                if (A(i) > A(j)) exch(i, j);
            } else {
                // The middle element becomes the pivot and is saved in ta and tc. The first
                // element takes its place, so slot i is free until the partition ends.
                const int p = (i + j) / 2;
                const float ta = A(p);
                std::array<float, 7> tc{};
                for (int c = 0; c < m; ++c) tc[c] = comp[c](p);
                move(p, i);
                int k = i;
                int q = j;
                for (;;) {
                    ++k;
                    if (k > q) break;
                    if (A(k) <= ta) continue;
                    bool exchanged = false;
                    for (;;) {
                        if (A(q) < ta) {
                            exch(k, q);
                            --q;
                            exchanged = true;
                            break;
                        }
                        --q;
                        // No key below the pivot is left from k on, so the left part ends at k -
                        // 1.
                        if (q <= k) {
                            q = k - 1;
                            break;
                        }
                    }
                    if (!exchanged) break;
                }
                // The last element of the left part fills the free slot and the pivot takes its
                // position. Keys 4 9 3 7 1 have pivot 3 and become 1 3 4 7 9 with q = 2; as 4 <=
                // 6, the longer part 3..5 is put aside.
                move(i, q);
                A(q) = ta;
                for (int c = 0; c < m; ++c) comp[c](q) = tc[c];
                if (2 * q <= i + j) {
                    lo[pending] = q + 1;
                    hi[pending] = j;
                    ++pending;
                    j = q - 1;
                } else {
                    lo[pending] = i;
                    hi[pending] = q - 1;
                    ++pending;
                    i = q + 1;
                }
                continue;
            }
        }
        if (pending == 0) return;
        --pending;
        i = lo[pending];
        j = hi[pending];
    }
}

void VESK_UTL_GETMED(std::span<double> X, int NX, double NODATA, std::span<const double> PERC, int NPERC, int& MX,
                     std::span<double> XMED) {
    for (double& v : XMED) v = NODATA;
    if (NX <= 0) {
        MX = 0;
        return;
    }
    if (NX == 1) {
        if (X[0] == NODATA) {
            MX = 0;
            return;
        }
        for (double& v : XMED) v = X[0];
        MX = 1;
        return;
    }
    MX = 0;
    // MX never runs ahead of i, so compacting in place overwrites no value still to be read.
    for (int i = 0; i < NX; ++i) {
        if (X[i] != NODATA) X[MX++] = X[i];
    }
    if (MX == 0) return;

    if (MX <= 100) {
        VESK_UTL_SHELLSORT(MX, X);
    } else {
        VESK_UTL_QKSORT(MX, MX, X);
    }

    for (int k = 0; k < NPERC; ++k) {
        // Percentiles at or beyond the ends give the smallest or largest value, which also keeps a
        // zero out of the division below.
        if (PERC[k] <= 0.0) {
            XMED[k] = X[0];
        } else if (PERC[k] >= 100.0) {
            XMED[k] = X[MX - 1];
        } else {
            // A whole rank MX*PERC/100 picks that value; a fractional one
            // averages the values at its truncation and the next position.
            const double frac = 1.0 / (PERC[k] / 100.0);
            const double xr = static_cast<double>(static_cast<float>(MX));
            // With MX = 10, PERC = 50 gives frac = 2 and picks X(5); PERC = 25 gives frac = 4,
            // leaves a remainder and averages X(2) and X(3).
            if (std::fmod(xr, frac) == 0.0) {
                const int ip = static_cast<int>(xr / frac);
                XMED[k] = X[ip - 1];
            } else {
                // The bounds keep both positions within 1..MX: a rank of 0.5 truncates to 0 and is
                // raised to 1.
                const int ip = std::max(1, static_cast<int>(xr / frac));
                XMED[k] = (X[ip - 1] + X[std::min(MX, ip + 1) - 1]) * 0.5;
            }
        }
    }
}

float VESK_UTL_GETMED2(std::span<double> X, int NX, double NODATA, int& MX) {
    if (NX <= 0) {
        MX = 0;
        return static_cast<float>(NODATA);
    }
    if (NX == 1) {
        if (X[0] != NODATA) {
            MX = 1;
            return static_cast<float>(X[0]);
        }
        MX = 0;
        return static_cast<float>(NODATA);
    }
    // NODATA entries are sorted along with the rest; dropping them afterwards keeps the valid
    // values ascending.
    VESK_UTL_SHELLSORT(NX, X);
    MX = 0;
    for (int i = 0; i < NX; ++i) {
        if (X[i] != NODATA) X[MX++] = X[i];
    }
    if (MX == 0) return static_cast<float>(NODATA);

    const float rmx = static_cast<float>(MX);
    // True for an odd MX: 5 values give the third, while 4 give the mean of the second and third.
    if (std::fmod(rmx + 1.0f, 2.0f) == 0.0f) {
        const int ip = static_cast<int>((rmx + 1.0f) * 0.5f);
        return static_cast<float>(X[ip - 1]);
    }
    const int ip = static_cast<int>(rmx * 0.5f);
    return static_cast<float>((X[ip - 1] + X[ip]) * 0.5);
}

double VESK_UTL_GETMOSTFREQ(std::span<const double> X, int /*NDIM*/, int N) {
    if (X.empty()) return std::nan("");
    double best = X[0];
    int best_run = 1;
    int run = 1;
    for (int i = 1; i < N; ++i) {
        if (X[i] == X[i - 1]) {
            ++run;
        } else {
            // A run is judged when the value changes, and strictly, so 1 2 2 3 3 returns 2.
            if (run > best_run) {
                best = X[i - 1];
                best_run = run;
            }
            run = 1;
        }
    }
    // No change of value follows the last run, so it is compared here.
    if (N >= 2 && run > best_run) return X[N - 1];
    return best;
}

void UTL_GETUNIQUE_INT(std::span<int> IX, int N, int& NU, std::optional<int> NODATA) {
    // Sorting makes duplicates adjacent, so comparing with the last kept value is enough. For 3 1
    // 3 2 with NODATA 1, IX starts with 2 3 and NU is 2.
    SHELLSORT_INT(N, IX);
    NU = 0;
    if (N <= 0) return;
    if (!NODATA) {
        NU = 1;
        for (int i = 1; i < N; ++i) {
            if (IX[i] != IX[NU - 1]) IX[NU++] = IX[i];
        }
        return;
    }
    const int nodata = *NODATA;
    for (int i = 0; i < N; ++i) {
        if (IX[i] == nodata) continue;
        // The NU == 0 test must come first, since there is no kept value to compare with yet.
        if (NU == 0 || IX[i] != IX[NU - 1]) IX[NU++] = IX[i];
    }
}

}  // namespace VESK_UTL
