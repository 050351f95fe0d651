#pragma once
// Multi-dimensional arrays laid out as the model's files and algorithms expect:
// each dimension has its own bounds (1-based by default, any lower bound such
// as 0:NUMBOT), the first index runs fastest so memory order equals file
// order, and an array is either allocated or not.
//
//   vesk::Array<float, 3> hnew(ncol, nrow, nlay);   // 1..ncol, 1..nrow, 1..nlay
//   vesk::Array<double, 1> zbot;
//   zbot.allocate({0, numbot});                     // 0..numbot
//   hnew(j, i, k) = 0.0f;
//
// Builds that define VESK_BOUNDS_CHECK (Debug and sanitizer builds) check
// every index and throw std::out_of_range; otherwise element access is plain
// index arithmetic with nothing else on the path.
//
// allocate() zero-fills; allocate_for_overwrite() leaves numbers unset, for
// arrays that are written whole before they are read. Arrays of 2 MiB and
// more are mapped from a huge-page boundary (each starting a few cache lines
// into it), ask the kernel for huge pages and come zeroed from it, so their
// zero fill costs no pass over the memory.
// allocate_in_pages() zero-fills too, but gives an array of a page or more
// pages of its own straight from the kernel: a page nobody writes costs
// neither a clearing pass nor memory.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vesk {

using index_t = std::ptrdiff_t;

// Bytes of physical memory of this machine (the largest long long when the
// system does not tell). Readers refuse sizes beyond it before allocating.
long long physical_memory_bytes();

// Whether a flow model of this many cells can exist here: cell numbers are
// ints, and every cell carries at least its heads, boundary flag, storage
// and conductances (some 48 bytes) in every flow model.
bool cells_fit_machine(long long cells);

// Makes the pages of n bytes from p present and writable at once, as their
// first writes would, without writing them: a fill that follows then costs
// no page fault, so the fault's time is spent here rather than inside the
// work that is timed. A hint: where the system cannot do it, nothing happens.
void make_present(void* p, std::size_t n) noexcept;

// Sets the general allocator, once at program start, to keep what the
// program frees for its next blocks instead of giving it back to the system.
void keep_freed_memory() noexcept;

// Bounds lo..hi of one dimension; a single number n means 1..n. A dimension
// with hi < lo is empty.
struct Extent {
    index_t lo = 1;
    index_t hi = 0;
    constexpr Extent() = default;
    constexpr Extent(index_t n) : lo(1), hi(n) {}  // NOLINT: a plain count is the common case
    constexpr Extent(index_t lower, index_t upper) : lo(lower), hi(upper) {}
    constexpr index_t size() const { return hi >= lo ? hi - lo + 1 : 0; }
};

#ifdef VESK_BOUNDS_CHECK
inline constexpr bool kBoundsCheck = true;
#else
inline constexpr bool kBoundsCheck = false;
#endif

namespace array_detail {
template <std::size_t, class U>
using repeat_t = U;

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks from this size on are mapped on their own (huge pages, kernel-zeroed).
inline constexpr std::size_t kHugeThreshold = kHugePage;

struct Block {
    void* p;
    bool zeroed;  // the memory reads as zero already
};
// Raw memory for an array's elements, aligned for any element type, read as
// zero when zero is asked for and the block says so; release takes the same
// byte count back.
Block acquire(std::size_t bytes, bool zero);
void release(void* p, std::size_t bytes) noexcept;

template <class T>
struct Release {
    std::size_t n = 0;
    void operator()(T* p) const noexcept {
        std::destroy_n(p, n);
        release(p, n * sizeof(T));
    }
};

template <class T>
using Storage = std::unique_ptr<T[], Release<T>>;

enum class Fill { zero, none };

// n elements: value-initialised with Fill::zero, default-initialised (numbers
// left unset) with Fill::none; poisoned instead when asked.
template <class T>
Storage<T> make_storage(std::size_t n, Fill fill, bool poison) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "array elements need a stricter alignment");
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    constexpr bool kPlain = std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>;
    const Block b = acquire(n * sizeof(T), kPlain && fill == Fill::zero);
    T* p = static_cast<T*>(b.p);
    if constexpr (kPlain) {
        if (fill == Fill::zero && !b.zeroed) {
            std::uninitialized_value_construct_n(p, n);
        } else {
            std::uninitialized_default_construct_n(p, n);
        }
        if (poison && fill == Fill::none && n > 0) std::memset(static_cast<void*>(p), 0xFF, n * sizeof(T));
    } else {
        try {
            std::uninitialized_value_construct_n(p, n);
        } catch (...) {
            release(p, n * sizeof(T));
            throw;
        }
    }
    return Storage<T>(p, Release<T>{n});
}
// Zeroed memory for n elements in pages of their own (from a page's size
// on; smaller blocks and those of the huge-page path as acquire gives them):
// the pages never written stay unbacked. release knows these blocks.
void* acquire_pages(std::size_t bytes);

template <class T>
Storage<T> make_storage_in_pages(std::size_t n) {
    constexpr bool kPlain = std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>;
    if constexpr (!kPlain) {
        return make_storage<T>(n, Fill::zero, false);
    } else {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "array elements need a stricter alignment");
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        T* p = static_cast<T*>(acquire_pages(n * sizeof(T)));
        std::uninitialized_default_construct_n(p, n);
        return Storage<T>(p, Release<T>{n});
    }
}

// The bounds check shared by arrays and views: index i of dimension d
// (0-based) must lie in lo..hi. The report is built out of line, so that the
// check itself is two compares the compiler inlines into every access of the
// checked builds.
[[noreturn]] void throw_index_outside(index_t lo, index_t hi, int d, index_t i);
inline void check_index(index_t lo, index_t hi, int d, index_t i) {
    if (i < lo || i > hi) [[unlikely]] throw_index_outside(lo, hi, d, i);
}

// Dimension number dim (1-based) of a rank-R array as a 0-based index. The
// report is built out of line, so that the check inlines into the loops that
// ask an array for its bounds.
[[noreturn]] void throw_dim_outside(int dim);
inline int dim_index(int dim, int rank) {
    if (dim < 1 || dim > rank) [[unlikely]] throw_dim_outside(dim);
    return dim - 1;
}

}  // namespace array_detail

template <class T, int R, bool Checked, class Seq>
class BasicArrayView;

// A view of an array's elements that owns nothing: a pointer, the bounds and
// the stride of every dimension. Kernels take views, so they serve any array
// and any box of one (the part of a grid a process owns) alike. Indices are
// those of the array it views, boxes keep their parent's numbering, and the
// bounds checks follow the array's.
template <class T, int R, bool Checked, std::size_t... I>
class BasicArrayView<T, R, Checked, std::index_sequence<I...>> {
    static_assert(R >= 1, "a view has at least one dimension");

public:
    using value_type = std::remove_const_t<T>;
    static constexpr int rank = R;

    BasicArrayView() = default;
    // first points at the element with indices lo; stride[d] is the distance
    // in elements between neighbours along dimension d, except that stride[0]
    // is always 1: as in the arrays, the first index runs over adjacent
    // elements, which keeps a kernel's innermost loop a plain walk.
    BasicArrayView(T* first, const std::array<index_t, R>& lo, const std::array<index_t, R>& hi,
                   const std::array<index_t, R>& stride)
        : first_(first), lo_(lo), hi_(hi), stride_(stride) {
        stride_[0] = 1;
        base_ = 0;
        for (int d = 0; d < R; ++d) {
            hi_[d] = std::max(hi_[d], lo_[d] - 1);
            base_ -= lo_[d] * stride_[d];
        }
    }

    // A view of writable elements is also one of read-only elements.
    template <class U>
        requires(std::is_same_v<const U, T> && !std::is_same_v<U, T>)
    BasicArrayView(const BasicArrayView<U, R, Checked, std::index_sequence<I...>>& o)  // NOLINT: as T* to const T*
        : first_(o.first_), lo_(o.lo_), hi_(o.hi_), stride_(o.stride_), base_(o.base_) {}

    T& operator()(array_detail::repeat_t<I, index_t>... i) const { return first_[offset(i...)]; }

    T* data() const noexcept { return first_; }
    bool empty() const noexcept { return size() == 0; }
    index_t size() const noexcept {
        index_t n = 1;
        for (int d = 0; d < R; ++d) n *= hi_[d] - lo_[d] + 1;
        return n;
    }
    index_t lbound(int dim) const { return lo_[dim_index(dim)]; }
    index_t ubound(int dim) const { return hi_[dim_index(dim)]; }
    index_t extent(int dim) const {
        const int d = dim_index(dim);
        return hi_[d] - lo_[d] + 1;
    }
    index_t stride(int dim) const { return stride_[dim_index(dim)]; }

    // The part lo..hi of every dimension, indexed as in this view. A box
    // reaching outside the view is a program error in every build: it is
    // made once per box, not per element.
    BasicArrayView box(array_detail::repeat_t<I, Extent>... e) const {
        const std::array<Extent, R> ext{e...};
        std::array<index_t, R> lo{};
        std::array<index_t, R> hi{};
        bool any = true;
        for (int d = 0; d < R; ++d) {
            lo[d] = ext[d].lo;
            hi[d] = std::max(ext[d].hi, ext[d].lo - 1);
            if (hi[d] < lo[d]) {
                any = false;
            } else if (lo[d] < lo_[d] || hi[d] > hi_[d]) {
                throw std::out_of_range("box " + std::to_string(lo[d]) + ":" + std::to_string(hi[d]) +
                                        " outside bounds " + std::to_string(lo_[d]) + ":" + std::to_string(hi_[d]) +
                                        " of dimension " + std::to_string(d + 1));
            }
        }
        T* first = any ? first_ + unchecked_offset(lo) : first_;
        return BasicArrayView(first, lo, hi, stride_);
    }

private:
    template <class, int, bool, class>
    friend class BasicArrayView;

    index_t offset(array_detail::repeat_t<I, index_t>... i) const {
        if constexpr (Checked) check(i...);
        index_t off = base_;
        ((off += (I == 0 ? i : i * stride_[I])), ...);
        return off;
    }

    index_t unchecked_offset(const std::array<index_t, R>& idx) const {
        index_t off = base_;
        ((off += idx[I] * stride_[I]), ...);
        return off;
    }

    void check(array_detail::repeat_t<I, index_t>... i) const {
        if (first_ == nullptr) throw std::out_of_range("view of no array used");
        (check_one(static_cast<int>(I), i), ...);
    }

    void check_one(int d, index_t i) const { array_detail::check_index(lo_[d], hi_[d], d, i); }

    static int dim_index(int dim) { return array_detail::dim_index(dim, R); }

    T* first_ = nullptr;
    std::array<index_t, R> lo_ = filled(1);
    std::array<index_t, R> hi_ = filled(0);
    std::array<index_t, R> stride_ = filled(0);
    index_t base_ = 0;

    static constexpr std::array<index_t, R> filled(index_t v) { return {(static_cast<void>(I), v)...}; }
};

template <class T, int R, bool Checked, class Seq>
class BasicArray;

// The index sequence spells the argument lists out as R plain parameters, so
// calls convert their arguments and accept braces: a.allocate({0, n}, m).
template <class T, int R, bool Checked, std::size_t... I>
class BasicArray<T, R, Checked, std::index_sequence<I...>> {
    static_assert(R >= 1, "an array has at least one dimension");

public:
    using value_type = T;
    static constexpr int rank = R;

    BasicArray() = default;
    explicit BasicArray(array_detail::repeat_t<I, Extent>... e) { allocate(e...); }

    BasicArray(const BasicArray& o) { copy_from(o); }
    BasicArray& operator=(const BasicArray& o) {
        if (this != &o) copy_from(o);
        return *this;
    }
    BasicArray(BasicArray&& o) noexcept { take_from(o); }
    BasicArray& operator=(BasicArray&& o) noexcept {
        if (this != &o) take_from(o);
        return *this;
    }
    ~BasicArray() = default;

    // Allocates with the given bounds; elements start value-initialised (zero
    // for numbers). Any previous contents are dropped.
    void allocate(array_detail::repeat_t<I, Extent>... e) { allocate_filled(array_detail::Fill::zero, {e...}); }

    // As allocate(), but numbers start unset: for arrays that are written
    // whole before anything reads them.
    void allocate_for_overwrite(array_detail::repeat_t<I, Extent>... e) {
        allocate_filled(array_detail::Fill::none, {e...});
    }

    // As allocate(), with the memory in pages of its own from the kernel
    // (from a page's size on): the pages a run never writes are never
    // cleared nor backed. Each such array is one mapping, so this is for
    // long-lived arrays of which a run may use little, not for scratch.
    void allocate_in_pages(array_detail::repeat_t<I, Extent>... e) {
        data_.reset();
        allocated_ = false;
        set_shape({e...});
        data_ = array_detail::make_storage_in_pages<T>(static_cast<std::size_t>(size_));
        allocated_ = true;
    }

    void deallocate() {
        data_.reset();
        size_ = 0;
        lo_.fill(1);
        hi_.fill(0);
        stride_.fill(0);
        base_ = 0;
        allocated_ = false;
    }

    // New bounds; elements whose indices lie inside both the old and the new
    // bounds keep their values, the others start value-initialised. On an
    // array that is not allocated it is allocate().
    void resize(array_detail::repeat_t<I, Extent>... e) {
        BasicArray fresh(e...);
        if (allocated_) {
            std::array<index_t, R> lo{};
            std::array<index_t, R> hi{};
            for (int d = 0; d < R; ++d) {
                lo[d] = std::max(lo_[d], fresh.lo_[d]);
                hi[d] = std::min(hi_[d], fresh.hi_[d]);
                if (hi[d] < lo[d]) {
                    *this = std::move(fresh);
                    return;
                }
            }
            std::array<index_t, R> idx = lo;
            for (;;) {
                fresh.data_[fresh.offset_of(idx)] = std::move(data_[offset_of(idx)]);
                int d = 0;
                while (d < R && ++idx[d] > hi[d]) {
                    idx[d] = lo[d];
                    ++d;
                }
                if (d == R) break;
            }
        }
        *this = std::move(fresh);
    }

    bool allocated() const noexcept { return allocated_; }

    void fill(const T& v) { std::fill(data_.get(), data_.get() + size_, v); }

    T* data() noexcept { return data_.get(); }
    const T* data() const noexcept { return data_.get(); }
    index_t size() const noexcept { return size_; }
    T* begin() noexcept { return data_.get(); }
    T* end() noexcept { return data_.get() + size_; }
    const T* begin() const noexcept { return data_.get(); }
    const T* end() const noexcept { return data_.get() + size_; }

    // Bounds of dimension dim, counted from 1.
    index_t lbound(int dim) const { return lo_[dim_index(dim)]; }
    index_t ubound(int dim) const { return hi_[dim_index(dim)]; }
    index_t extent(int dim) const {
        const int d = dim_index(dim);
        return hi_[d] >= lo_[d] ? hi_[d] - lo_[d] + 1 : 0;
    }

    using View = BasicArrayView<T, R, Checked, std::index_sequence<I...>>;
    using ConstView = BasicArrayView<const T, R, Checked, std::index_sequence<I...>>;

    // The whole array as a view; an array that is not allocated gives an
    // empty view.
    View view() noexcept { return View(data_.get(), lo_, hi_, stride_); }
    ConstView view() const noexcept { return ConstView(data_.get(), lo_, hi_, stride_); }
    operator View() noexcept { return view(); }  // NOLINT: kernels take views of arrays
    operator ConstView() const noexcept { return view(); }  // NOLINT

    T& operator()(array_detail::repeat_t<I, index_t>... i) { return data_[offset(i...)]; }
    const T& operator()(array_detail::repeat_t<I, index_t>... i) const { return data_[offset(i...)]; }

private:
    void allocate_filled(array_detail::Fill fill, const std::array<Extent, R>& e) {
        data_.reset();
        allocated_ = false;
        set_shape(e);
        // Checked arrays poison what is to be overwritten (NaN for reals, -1
        // for integers), so a read before the first write shows in tests.
        data_ = array_detail::make_storage<T>(static_cast<std::size_t>(size_), fill, Checked);
        allocated_ = true;
    }

    void set_shape(const std::array<Extent, R>& e) {
        index_t stride = 1;
        base_ = 0;
        for (int d = 0; d < R; ++d) {
            lo_[d] = e[d].lo;
            hi_[d] = std::max(e[d].hi, e[d].lo - 1);
            stride_[d] = stride;
            base_ -= lo_[d] * stride;
            stride *= e[d].size();
        }
        size_ = stride;
    }

    index_t offset(array_detail::repeat_t<I, index_t>... i) const {
        if constexpr (Checked) check(i...);
        index_t off = base_;
        // The first stride is 1; leaving its multiply out keeps the fastest
        // index a plain add.
        ((off += (I == 0 ? i : i * stride_[I])), ...);
        return off;
    }

    index_t offset_of(const std::array<index_t, R>& idx) const { return offset(idx[I]...); }

    void check(array_detail::repeat_t<I, index_t>... i) const {
        if (!allocated_) throw std::out_of_range("array used while not allocated");
        (check_one(static_cast<int>(I), i), ...);
    }

    void check_one(int d, index_t i) const { array_detail::check_index(lo_[d], hi_[d], d, i); }

    static int dim_index(int dim) { return array_detail::dim_index(dim, R); }

    void copy_from(const BasicArray& o) {
        array_detail::Storage<T> d;
        if (o.allocated_) {
            d = array_detail::make_storage<T>(static_cast<std::size_t>(o.size_), array_detail::Fill::none, false);
            std::copy(o.data_.get(), o.data_.get() + o.size_, d.get());
        }
        data_ = std::move(d);
        size_ = o.size_;
        lo_ = o.lo_;
        hi_ = o.hi_;
        stride_ = o.stride_;
        base_ = o.base_;
        allocated_ = o.allocated_;
    }

    void take_from(BasicArray& o) noexcept {
        data_ = std::move(o.data_);
        size_ = std::exchange(o.size_, 0);
        lo_ = o.lo_;
        hi_ = o.hi_;
        stride_ = o.stride_;
        base_ = std::exchange(o.base_, 0);
        allocated_ = std::exchange(o.allocated_, false);
        o.lo_.fill(1);
        o.hi_.fill(0);
        o.stride_.fill(0);
    }

    array_detail::Storage<T> data_;
    index_t size_ = 0;
    std::array<index_t, R> lo_ = filled(1);
    std::array<index_t, R> hi_ = filled(0);
    std::array<index_t, R> stride_ = filled(0);
    index_t base_ = 0;
    bool allocated_ = false;

    static constexpr std::array<index_t, R> filled(index_t v) { return {(static_cast<void>(I), v)...}; }
};

// The array of the code base; bounds checks follow the build.
template <class T, int R>
using Array = BasicArray<T, R, kBoundsCheck, std::make_index_sequence<static_cast<std::size_t>(R)>>;

// Always checked, whatever the build (for tests of the checks themselves).
template <class T, int R>
using CheckedArray = BasicArray<T, R, true, std::make_index_sequence<static_cast<std::size_t>(R)>>;

// Views of the arrays above.
template <class T, int R>
using ArrayView = BasicArrayView<T, R, kBoundsCheck, std::make_index_sequence<static_cast<std::size_t>(R)>>;
template <class T, int R>
using CheckedArrayView = BasicArrayView<T, R, true, std::make_index_sequence<static_cast<std::size_t>(R)>>;

namespace array_detail {
// Whether the n bytes at p are all zero, reading only the pages that the
// process has touched: see all_zero_bits.
bool all_zero_bytes(const unsigned char* p, std::size_t n) noexcept;
}  // namespace array_detail

// Whether every element of an array (or view) is all zero bits, as a fresh
// zero-filled array is; -0.0 is not. Only reads: an array that is zero
// already can be left alone instead of filled with zero again, so its pages
// that were never written stay out of the resident memory. Pages of a
// large array that the process never touched are not read at all: they
// read as zero, and a read would cost a page fault of its own before the
// first write faults again.
template <class A>
bool all_zero_bits(const A& a) {
    using T = std::remove_cv_t<std::remove_reference_t<decltype(*a.data())>>;
    static_assert(std::is_trivially_copyable_v<T>, "bit test of plain numbers only");
    return array_detail::all_zero_bytes(reinterpret_cast<const unsigned char*>(a.data()),
                                        static_cast<std::size_t>(a.size()) * sizeof(T));
}

// An allocator for standard containers that holds large work vectors: a
// block of kHugeThreshold bytes or more is mapped on its own like an
// array's (from a huge-page boundary, huge pages asked for). From the general
// allocator it would come in 4 KiB pages, each fault a trip through the
// kernel that costs more than filling the page.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    constexpr LargeAllocator(const LargeAllocator<U>&) noexcept {}  // NOLINT: rebinding
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(array_detail::acquire(n * sizeof(T), false).p);
    }
    void deallocate(T* p, std::size_t n) noexcept { array_detail::release(p, n * sizeof(T)); }
    template <class U>
    friend constexpr bool operator==(const LargeAllocator&, const LargeAllocator<U>&) noexcept {
        return true;
    }
};

// A vector of the above.
template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace vesk
