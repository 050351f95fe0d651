#pragma once
// Preparation of a flow-model step and of a new day: the per-step sums and
// the daily sums start from zero.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vesk_array.hpp"

namespace vdx {

// True when SVATs K0 to K1 are all active (ACT above 0): the per-step sweeps
// then store without testing each SVAT, one stream through memory.
inline bool all_active(const vesk::Array<int, 1>& ACT, int K0, int K1) {
    if (K1 < K0) return false;
    for (int k = K0; k <= K1; ++k)
        if (ACT(k) <= 0) return false;
    return true;
}
inline bool all_active(const vesk::Array<int, 1>& ACT, int N) { return all_active(ACT, 1, N); }

// Calls F(k) for every active SVAT k of 1 to N; ALL (from all_active) lets
// the loop skip the test of each SVAT. ALL is decided outside the loop, so
// that the loop of all SVATs carries no test at all.
template <class F>
inline void for_active(const vesk::Array<int, 1>& ACT, int N, bool ALL, F&& f) {
    if (ALL) {
        for (int k = 1; k <= N; ++k) f(k);
        return;
    }
    for (int k = 1; k <= N; ++k)
        if (ACT(k) > 0) f(k);
}

// True if the N amounts from X are all +0 or -0: their bits or'ed two at a
// time, the signs left out.
template <long N>
inline bool zero_amounts(const float* x) {
    static_assert(N % 2 == 0);
    std::uint64_t any = 0;
    for (long j = 0; j < N; j += 2) {
        std::uint64_t w;
        std::memcpy(&w, x + j, sizeof w);
        any |= w;
    }
    return (any & 0x7fffffff7fffffffULL) == 0;
}

// Adds TERM(X[i]) into S[i] for i of 0 to N - 1. With PLUS (no sum is -0,
// so adding a zero changes none) a block of a cache line's worth of sums
// whose amounts are all zero is neither read nor written, and the zeros of
// a block that is summed are added like the others.
template <class S, class T>
inline void period_take_run(S* s, const float* x, long n, bool plus, T term) {
    long i = 0;
    if (plus) {
        constexpr long kBlock = 64 / static_cast<long>(sizeof(S));
        for (; i + kBlock <= n; i += kBlock) {
            if (zero_amounts<kBlock>(x + i)) continue;
            for (long j = 0; j < kBlock; ++j) s[i + j] += term(x[i + j]);
        }
    }
    for (; i < n; ++i) s[i] += term(x[i]);
}

// True if the boxes of columns 1 to NUK of A lie in one run, box fastest.
template <class A>
inline bool boxes_in_a_run(const A& a, int nxb, int nuk) {
    return nxb >= 1 && nuk >= 1 && (nuk == 1 || &a(1, 2) - &a(1, 1) == nxb);
}

// DST(k) = SRC(k) for every active SVAT k of K0 to K1; with ALL one block copy.
template <class T>
inline void copy_active(vesk::Array<T, 1>& DST, const vesk::Array<T, 1>& SRC, const vesk::Array<int, 1>& ACT,
                        int K0, int K1, bool ALL) {
    if (K1 < K0) return;
    if (ALL) {
        std::copy_n(&SRC(K0), K1 - K0 + 1, &DST(K0));
        return;
    }
    for (int k = K0; k <= K1; ++k)
        if (ACT(k) > 0) DST(k) = SRC(k);
}
template <class T>
inline void copy_active(vesk::Array<T, 1>& DST, const vesk::Array<T, 1>& SRC, const vesk::Array<int, 1>& ACT,
                        int N, bool ALL) {
    copy_active(DST, SRC, ACT, 1, N, ALL);
}

// Moves every active SVAT whose crop was harvested the day before (the crop
// day of its crop slot at -1, for a vegetation type with a dynamic crop) one
// step on in its land-use rotation, or back to the first step past the
// rotation's end, and takes the vegetation type of the new land use; without
// rotations only the vegetation type is taken again. The slot's crop day
// goes to 0, so one harvest switches once.
void VDX1LUROTA();

// Clears the per-step sums and means of every active SVAT; a missing step
// temperature (-9999) is kept. The sums of the top system (VDX1TOP starts
// them at the step's first sub-step), the recharge and the drainage flux
// (set whole in the step's first iteration) are not swept here.
void VDX1INIDTGW();
// Clears the daily sums of every SVAT.
void VDX1INIDAY();

}  // namespace vdx
