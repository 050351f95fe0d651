#pragma once
// In-place ascending sorts and small order statistics of the model utility
// library.
//
// Array positions are counted from 1 as everywhere in the model: position k of
// a span or vector lives at index k-1. None of the sorts is stable; a companion
// element always travels with its key.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace VESK_UTL {

// A view of every stride-th element, for sorting a row or column of a larger
// array in place. Element k (counted from 1) is data[(k-1)*stride].
template <class T>
class StridedView {
public:
    StridedView() = default;
    StridedView(T* data, std::size_t n, std::ptrdiff_t stride = 1) : data_(data), n_(n), stride_(stride) {}
    StridedView(std::span<T> s) : data_(s.data()), n_(s.size()), stride_(1) {}
    StridedView(std::vector<T>& v) : data_(v.data()), n_(v.size()), stride_(1) {}

    T& operator()(std::ptrdiff_t k) const { return data_[(k - 1) * stride_]; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }

private:
    T* data_ = nullptr;
    std::size_t n_ = 0;
    std::ptrdiff_t stride_ = 1;
};

// Median-of-three quicksort (insertion sort below eight elements).
// NDIM is the declared length and is not consulted; ARR(1..N) is sorted.
void VESK_UTL_QKSORT(int NDIM, int N, std::span<double> ARR);
// Sorts ARR(1..N); BRR(1..N) follows its keys.
void VESK_UTL_QKSORT2(std::span<float> ARR, std::span<float> BRR, int NDIM, int N);
// Sorts all of ARR; BRR follows its keys. With BRR filled 1..n beforehand it
// ends up holding each sorted key's original position.
void VESK_UTL_QKSORT3(StridedView<int> ARR, StridedView<int> BRR);
// Double keys with one double companion (used to order cut points along a line).
void QKSORTDOUBLE2(std::span<double> ARR, std::span<double> BRR, int N);

// Shell sorts with the gaps 1, 4, 13, 40, ...
void VESK_UTL_SHELLSORT(int N, std::span<double> A);
void SHELLSORT_INT(int N, std::span<int> IA);

// Partition-exchange sort of the slice A(IB..IE). IPERM selects the
// companions moved along: 0 none, 1..7 the first IPERM of B..H, above 7 none,
// negative all seven. Companions that are not moved may be empty views.
void UTL_SORTEM(int IB, int IE, StridedView<float> A, int IPERM, StridedView<float> B, StridedView<float> C,
                StridedView<float> D, StridedView<float> E, StridedView<float> F, StridedView<float> G,
                StridedView<float> H);

// Percentiles (in percent) of the values of X(1..NX) that differ from NODATA.
// X is reordered: X(1..MX) holds the valid values ascending. Every element of
// XMED is first set to NODATA; XMED(k) receives percentile PERC(k), k=1..NPERC.
void VESK_UTL_GETMED(std::span<double> X, int NX, double NODATA, std::span<const double> PERC, int NPERC, int& MX,
                     std::span<double> XMED);
// Median of the valid values of X(1..NX) as a real; NODATA when none is valid.
float VESK_UTL_GETMED2(std::span<double> X, int NX, double NODATA, int& MX);
// Value of the longest run of equal neighbours of an ascending X(1..N); among
// equally long runs the first wins; with N < 2 it is X(1) (NaN for an empty
// array). NDIM is not consulted.
double VESK_UTL_GETMOSTFREQ(std::span<const double> X, int NDIM, int N);
// Sorts IX(1..N) and compacts it to its NU distinct values, leaving out
// NODATA when one is given.
void UTL_GETUNIQUE_INT(std::span<int> IX, int N, int& NU, std::optional<int> NODATA = std::nullopt);

}  // namespace VESK_UTL
