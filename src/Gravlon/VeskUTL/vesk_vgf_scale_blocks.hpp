// The block reductions of the scaled read: the sums formed column by column,
// the remembered logarithms of the geometric mean, and the reduction of one
// block by each of the eleven methods, whatever holds the source's values.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "vesk_utl_sort.hpp"
#include "vesk_utl_polint.hpp"
#include "vesk_vgf_internal.hpp"
#include "vesk_vgf_scale.hpp"

namespace VESK_VGF::scale_blocks {

using vgf_detail::trim;

inline bool has_grid_values(const VGFOBJECT& VGF) {
    return VGF.X.allocated() && VGF.X.extent(1) == std::max(VGF.NCOL, 0) &&
           VGF.X.extent(2) == std::max(VGF.NROW, 0);
}

// Grows a work array when a block needs more room than planned; never shrinks.
inline void ensure_size(std::vector<double>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
}

// Code 10: the most frequent class (integer part) of the values, plus the
// mean fraction of that class's values over all n values when not every value
// is whole. XTMP(1..n) and FTMP(1..n) are overwritten.
inline double zone_fraction(std::vector<double>& XTMP, std::vector<double>& FTMP, int n) {
    const auto un = static_cast<std::size_t>(n);
    if (*std::max_element(XTMP.begin(), XTMP.begin() + static_cast<std::ptrdiff_t>(un)) <= 0.0) return 0.0;
    double fsum = 0.0;
    for (std::size_t i = 0; i < un; ++i) {
        const double v = XTMP[i];
        const double cls = std::trunc(v);
        double f = v - cls;
        if (f == 0.0) f = 1.0;
        XTMP[i] = cls;
        FTMP[i] = f;
        fsum += f;
    }
    VESK_UTL::QKSORTDOUBLE2(std::span<double>(XTMP.data(), un), std::span<double>(FTMP.data(), un), n);
    const double c = VESK_UTL::VESK_UTL_GETMOSTFREQ(std::span<const double>(XTMP.data(), un), n, n);
    double value = c;
    if (c > 0.0) {
        // Compared as doubles: raster values may be anything a file holds,
        // and a sum that is no number has no integer to convert to.
        if (std::trunc(fsum) == static_cast<double>(n)) return value;
        double csum = 0.0;
        for (std::size_t i = 0; i < un; ++i)
            if (XTMP[i] == c) csum += FTMP[i];
        const double m = csum / n;
        if (m < 1.0) value = c + m;
    }
    return value;
}

// Ways of getting at the source values of a block. row(ir, ic1, ic2) points
// at cell (ic1, ir), the cells up to ic2 following it; value_type is the type
// the values are held in (a 4-byte file's values stay float until used, the
// widening to double being exact).

// The source's values in memory, X(ICOL, IROW).
struct GridRows {
    using value_type = double;
    const double* x;
    std::size_t ncol;
    void load(int /*a*/, int /*b*/) {}
    const double* row(int ir, int ic1, int /*ic2*/) const {
        return x + static_cast<std::size_t>(ir - 1) * ncol + static_cast<std::size_t>(ic1 - 1);
    }
};

// The source's values read cell by cell from its file (one block at a time,
// for callers outside the scaled read).
class FileCells {
public:
    using value_type = double;
    explicit FileCells(const VGFOBJECT& vgf) : vgf_(vgf) {}
    const double* row(int ir, int ic1, int ic2) const {
        buf_.resize(static_cast<std::size_t>(ic2 - ic1 + 1));
        for (int ic = ic1; ic <= ic2; ++ic) buf_[static_cast<std::size_t>(ic - ic1)] = VGFGETVAL(vgf_, ir, ic);
        return buf_.data();
    }

private:
    const VGFOBJECT& vgf_;
    mutable std::vector<double> buf_;
};

// Sums of the valid values of a block are formed column by column: first
// each source column's sum over the block's rows (top to bottom), then the
// sum of these from the left. The scaled read forms the column sums of all
// blocks of a target row in one sweep along the source rows, two columns per
// vector operation, and adds up only the column sums per block; a block taken
// alone gets the very same sums in the very same order. An invalid cell adds
// +0.0, which leaves a sum as it is, so there is no branch.
struct Partial {
    double sum;
    long long count;
};

using pair_d = double __attribute__((vector_size(16)));
using pair_l = long long __attribute__((vector_size(16)));

// sum[k] and cnt[k]: sum and count of the valid values in column k of the
// rows rows[0..nrows-1] (each pointing at its first column), for k = 0..n-1.
template <class T>
void column_sums(const T* const* rows, int nrows, int n, double nodata, double* sum, long long* cnt) {
    const pair_d nd = {nodata, nodata};
    int k = 0;
    // Four columns at a time: one pass down the rows feeds two vectors.
    for (; k + 3 < n; k += 4) {
        pair_d s0 = {0.0, 0.0};
        pair_d s1 = {0.0, 0.0};
        pair_l c0 = {0, 0};
        pair_l c1 = {0, 0};
        for (int r = 0; r < nrows; ++r) {
            const T* p = rows[r] + k;
            const pair_d x0 = {static_cast<double>(p[0]), static_cast<double>(p[1])};
            const pair_d x1 = {static_cast<double>(p[2]), static_cast<double>(p[3])};
            const pair_l v0 = x0 != nd;
            const pair_l v1 = x1 != nd;
            s0 += reinterpret_cast<pair_d>(reinterpret_cast<pair_l>(x0) & v0);
            s1 += reinterpret_cast<pair_d>(reinterpret_cast<pair_l>(x1) & v1);
            c0 -= v0;
            c1 -= v1;
        }
        std::memcpy(sum + k, &s0, sizeof s0);
        std::memcpy(sum + k + 2, &s1, sizeof s1);
        std::memcpy(cnt + k, &c0, sizeof c0);
        std::memcpy(cnt + k + 2, &c1, sizeof c1);
    }
    for (; k + 1 < n; k += 2) {
        pair_d s = {0.0, 0.0};
        pair_l c = {0, 0};
        for (int r = 0; r < nrows; ++r) {
            const T* p = rows[r] + k;
            const pair_d x = {static_cast<double>(p[0]), static_cast<double>(p[1])};
            const pair_l valid = x != nd;  // all ones where valid (NaN included)
            s += reinterpret_cast<pair_d>(reinterpret_cast<pair_l>(x) & valid);
            c -= valid;
        }
        std::memcpy(sum + k, &s, sizeof s);
        std::memcpy(cnt + k, &c, sizeof c);
    }
    if (k < n) {
        double s = 0.0;
        long long c = 0;
        for (int r = 0; r < nrows; ++r) {
            const double a = static_cast<double>(rows[r][k]);
            const bool valid = a != nodata;
            s += valid ? a : 0.0;
            c += valid;
        }
        sum[k] = s;
        cnt[k] = c;
    }
}

// The block's sum from the column sums sum[0..n-1].
inline Partial add_columns(const double* sum, const long long* cnt, int n) {
    Partial r{0.0, 0};
    for (int k = 0; k < n; ++k) {
        r.sum += sum[k];
        r.count += cnt[k];
    }
    return r;
}

// One block alone, in the order of the sweep (a vector lane adds exactly as
// a plain double does).
template <class Rows>
Partial block_sum(const Rows& rows, int IR1, int IR2, int IC1, int IC2, double nodata) {
    Partial r{0.0, 0};
    for (int ic = IC1; ic <= IC2; ++ic) {
        double s = 0.0;
        long long c = 0;
        for (int ir = IR1; ir <= IR2; ++ir) {
            const double a = static_cast<double>(*rows.row(ir, ic, ic));
            const bool valid = a != nodata;
            s += valid ? a : 0.0;
            c += valid;
        }
        r.sum += s;
        r.count += c;
    }
    return r;
}

inline bool is_sum_code(int code) {
    return code == SCALE_MEAN || code == SCALE_SUM || code == SCALE_SUMAREA || code == SCALE_BLOCKMEAN;
}

// Results of a costly function of one positive value, kept for the values
// met last. The rasters reduced by the geometric mean are parameter maps
// (conductivities) that hold few distinct values, and the logarithm and the
// exponential are most of the cost of their cells. A value gives the same
// result however often it is computed, so taking it from here changes no
// number. The values of a 4-byte file have no low mantissa bits: the pair of
// slots comes from a multiplicative hash of the high ones, and a value takes
// the first slot of its pair, moving the one there to the second, so that two
// values of one pair met in turn both stay.
class ValueMemo {
public:
    template <class F>
    double get(double v, F f) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Entry* pair = &slot_[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> (64 - kBits)) * 2];
        if (bits != 0) {
            if (pair[0].bits == bits) return pair[0].result;
            if (pair[1].bits == bits) return pair[1].result;
        }
        pair[1] = pair[0];
        pair[0].bits = bits;
        pair[0].result = f(v);
        return pair[0].result;
    }

private:
    static constexpr int kBits = 11;  // pairs of slots
    struct Entry {
        std::uint64_t bits = 0;  // 0 (the value +0.0) marks an empty slot
        double result = 0.0;
    };
    std::array<Entry, std::size_t{2} << kBits> slot_{};
};

// ln v for the geometric mean's sums (v > 0).
inline double memo_log(double v) {
    thread_local ValueMemo memo;
    return memo.get(v, [](double x) { return std::log(x); });
}

// The geometric mean of a block of one positive value v, formed as the
// block reduction forms it.
inline double memo_geomean_one(double v) {
    thread_local ValueMemo memo;
    return memo.get(v, [](double x) {
        double value = 0.0;
        value += std::log(x);
        return std::exp(value / 1.0);
    });
}

// Codes whose blocks of one cell the row loop reduces itself.
inline bool one_cell_code(int code) {
    return is_sum_code(code) || code == SCALE_BOUNDARY || code == SCALE_GEOMEAN || code == SCALE_HARMONIC ||
           code == SCALE_HARMBLOCK;
}

// The value of a block of a summing code from its sum and count.
inline double finish_sum(int code, const Partial& part, long long nt, double nodata) {
    const long long n = code == SCALE_BLOCKMEAN ? nt : part.count;
    if (n <= 0) return nodata;
    // A block of one cell (a raster at the model's resolution) needs no
    // division: x / 1 is x.
    if (code == SCALE_MEAN || code == SCALE_BLOCKMEAN) return n == 1 ? part.sum : part.sum / static_cast<double>(n);
    return part.sum;
}

// The block reduction. The method is chosen once per block, outside the
// loops over its cells; cells are visited row by row, each row from the left
// (sums column by column, as above).
template <class Rows>
double block_value(const Rows& rows, const VGFOBJECT& VGF, int code, int IR1, int IR2, int IC1, int IC2,
                   std::vector<double>& XTMP, std::vector<double>& FTMP, double PERC, int IDOWN) {
    using T = typename Rows::value_type;
    if (IDOWN == 1 && IR1 == IR2 && IC1 == IC2) {
        const double v = static_cast<double>(*rows.row(IR1, IC1, IC2));
        // The boundary rule's cells without data lie outside the model, also
        // when a cell is taken as it is.
        return code == SCALE_BOUNDARY && v == VGF.NODATA ? 0.0 : v;
    }

    const double nodata = VGF.NODATA;
    const int len = IC2 - IC1 + 1;
    const long long nt = static_cast<long long>(IR2 - IR1 + 1) * len;
    double value = 0.0;
    long long n = 0;

    switch (code) {
        case SCALE_BOUNDARY:
            for (int ir = IR1; ir <= IR2; ++ir) {
                const T* p = rows.row(ir, IC1, IC2);
                for (int k = 0; k < len; ++k) {
                    const double v = static_cast<double>(p[k]);
                    // A cell without data lies outside the model: it takes
                    // no part, as a 0 takes none.
                    if (v == nodata) continue;
                    if (v < 0.0)
                        value = v;
                    else if (v > 0.0 && value == 0.0)
                        value = v;
                }
            }
            n = nt;
            break;
        case SCALE_MEAN:
        case SCALE_SUM:
        case SCALE_SUMAREA:
        case SCALE_BLOCKMEAN:
            return finish_sum(code, block_sum(rows, IR1, IR2, IC1, IC2, nodata), nt, nodata);
        case SCALE_GEOMEAN:
            for (int ir = IR1; ir <= IR2; ++ir) {
                const T* p = rows.row(ir, IC1, IC2);
                for (int k = 0; k < len; ++k) {
                    const double v = static_cast<double>(p[k]);
                    if (v != nodata && v > 0.0) {
                        value += memo_log(v);
                        ++n;
                    }
                }
            }
            break;
        case SCALE_HARMONIC:
        case SCALE_HARMBLOCK:
            for (int ir = IR1; ir <= IR2; ++ir) {
                const T* p = rows.row(ir, IC1, IC2);
                for (int k = 0; k < len; ++k) {
                    const double v = static_cast<double>(p[k]);
                    if (v != nodata && v != 0.0) {
                        value += 1.0 / v;
                        ++n;
                    }
                }
            }
            break;
        case SCALE_MOSTFREQ:
        case SCALE_PERCENTILE:
        case SCALE_ZONEFRACTION:
            ensure_size(XTMP, static_cast<std::size_t>(nt));
            if (code == SCALE_ZONEFRACTION) ensure_size(FTMP, static_cast<std::size_t>(nt));
            for (int ir = IR1; ir <= IR2; ++ir) {
                const T* p = rows.row(ir, IC1, IC2);
                for (int k = 0; k < len; ++k) {
                    const double v = static_cast<double>(p[k]);
                    if (v != nodata) XTMP[static_cast<std::size_t>(n++)] = v;
                }
            }
            break;
        default:
            for (long long k = 0; k < nt; ++k) vgf_detail::print_line("Scaling not known for: " + trim(VGF.VGFNAME));
            break;
    }

    if (n <= 0) return nodata;
    const int in = static_cast<int>(n);
    switch (code) {
        case SCALE_GEOMEAN:
            return std::exp(value / static_cast<double>(n));
        case SCALE_HARMONIC:
            return 1.0 / (value / static_cast<double>(n));
        case SCALE_HARMBLOCK:
            return static_cast<double>(nt) / value;
        case SCALE_MOSTFREQ: {
            std::span<double> x(XTMP.data(), static_cast<std::size_t>(n));
            VESK_UTL::VESK_UTL_QKSORT(in, in, x);
            return VESK_UTL::VESK_UTL_GETMOSTFREQ(x, in, in);
        }
        case SCALE_PERCENTILE: {
            const double perc[1] = {PERC};
            double med[1] = {nodata};
            int mx = 0;
            VESK_UTL::VESK_UTL_GETMED(std::span<double>(XTMP.data(), static_cast<std::size_t>(n)), in, nodata,
                                      perc, 1, mx, med);
            return med[0];
        }
        case SCALE_ZONEFRACTION:
            return zone_fraction(XTMP, FTMP, in);
        default:
            return value;
    }
}

}  // namespace VESK_VGF::scale_blocks
