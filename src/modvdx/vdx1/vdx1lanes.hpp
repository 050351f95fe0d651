#pragma once
// Sweeps of the SVATs' float arrays four columns at a time. Each lane takes
// exactly the operations one column takes on its own, in the same order and
// in single precision, so a value is the same bit for bit as from the loop
// of one column after another; only the loop's own work is shared.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "vdx1prep.hpp"

namespace vdx {

// One column (W 1) or four neighbouring columns (W 4) of a float array: a
// sweep's body is written once over these and serves both.
template <int W>
struct Lanes {
    static_assert(W == 1 || W == 4);
    using f4 = float __attribute__((vector_size(16)));
    using type = std::conditional_t<W == 1, float, f4>;
    static type load(const float* p) {
        type t;
        std::memcpy(&t, p, sizeof t);
        return t;
    }
    static void store(float* p, type t) { std::memcpy(p, &t, sizeof t); }
    static type splat(float x) {
        if constexpr (W == 1) return x;
        else return type{x, x, x, x};
    }
};

// Calls F(Lanes<W>{}, i) over the positions i of 0 to N - 1, four a call
// and the last few one by one.
template <class F>
inline void for_lanes(int N, F&& f) {
    int i = 0;
    for (; i + 4 <= N; i += 4) f(Lanes<4>{}, i);
    for (; i < N; ++i) f(Lanes<1>{}, i);
}

// The same over the positions i (from 0: SVAT i + 1) of every active SVAT
// of 1 to N: with all active (ALL, from all_active) four columns a call,
// otherwise one by one over the active ones.
template <class F>
inline void for_active_lanes(const vesk::Array<int, 1>& ACT, int N, bool ALL, F&& f) {
    if (ALL) {
        for_lanes(N, f);
        return;
    }
    for_active(ACT, N, false, [&](int k) { f(Lanes<1>{}, k - 1); });
}

// The boxes of a sweep's columns in an array of box by column (box
// fastest): boxes[i] points at box 1 of column from + i, its box b lying
// at boxes[i][b - 1].
template <class T>
struct SweepBoxes {
    T* first = nullptr;       // box 1 of the sweep's first column
    std::ptrdiff_t step = 0;  // from one column's boxes to the next
    T* operator[](std::ptrdiff_t i) const { return first + i * step; }
};

// A sweep over the columns from..to takes each array's entries through one
// pointer, sweep(array)[i] being column from + i; an empty sweep (from > to)
// gives null pointers, which nothing reads. Held as views, a sweep's arrays
// outnumber the registers, and every access worked a view's base out again
// from two spilled words. The empty asm makes the pointer one opaque word,
// which the compiler would otherwise split back into the view's start and
// offset. Checked builds check both ends once.
struct Sweep {
    int from, to;
    template <class A>
    auto* operator()(A& array) const {
        const auto view = array.view();
        decltype(&view(from)) p = nullptr;
        if (from > to) return p;
        if constexpr (vesk::kBoundsCheck) (void)view(to);
        p = &view(from);
        asm("" : "+r"(p));
        return p;
    }
    // The same for an array of boxes 1..n by column (n at least 1): the
    // columns' boxes through one pointer and the step between columns.
    template <class A>
    auto boxes(A& array) const {
        const auto view = array.view();
        SweepBoxes<std::remove_reference_t<decltype(view(1, from))>> b;
        if (from > to) return b;
        if constexpr (vesk::kBoundsCheck) (void)view(view.ubound(1), to);
        b.first = &view(1, from);
        b.step = view.stride(2);
        asm("" : "+r"(b.first));
        return b;
    }
};

}  // namespace vdx
