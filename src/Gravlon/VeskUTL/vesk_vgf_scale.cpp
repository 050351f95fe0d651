// The scaled read: every cell of a target grid gets the value of the block of
// source cells it covers, reduced with one of eleven upscaling methods.
//
// Every raster input of the model passes here, often with sources far larger
// than the model, so the source file is read in large blocks of rows through
// a read-only stream connection of its own, never value by value. Only when
// no such connection can be had (the source was opened read-write) or a read
// fails (a file that ends early) do the values come record by record, an
// unreadable one counting as NODATA.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "timing.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_polint.hpp"
#include "vesk_utl_sort.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_internal.hpp"
#include "vesk_vgf_scale.hpp"

namespace VESK_VGF {

namespace {

using vgf_detail::trim;

bool has_grid_values(const VGFOBJECT& VGF) {
    return VGF.X.allocated() && VGF.X.extent(1) == std::max(VGF.NCOL, 0) &&
           VGF.X.extent(2) == std::max(VGF.NROW, 0);
}

// Grows a work array when a block needs more room than planned; never shrinks.
void ensure_size(std::vector<double>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
}

// Code 10: the most frequent class (integer part) of the values, plus the
// mean fraction of that class's values over all n values when not every value
// is whole. XTMP(1..n) and FTMP(1..n) are overwritten.
double zone_fraction(std::vector<double>& XTMP, std::vector<double>& FTMP, int n) {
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

bool is_sum_code(int code) {
    return code == SCALE_MEAN || code == SCALE_SUM || code == SCALE_SUMAREA || code == SCALE_BLOCKMEAN;
}

// Results of a costly function of one positive value, kept for the values
// met last. The rasters reduced by the geometric mean are parameter maps
// (conductivities) that hold few distinct values, and the logarithm and the
// exponential are most of the cost of their cells. A value gives the same
// result however often it is computed, so taking it from here changes no
// number. The values of a 4-byte file have no low mantissa bits: the slot
// comes from a multiplicative hash of the high ones.
class ValueMemo {
public:
    template <class F>
    double get(double v, F f) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Entry& e = slot_[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> (64 - kBits))];
        if (e.bits != bits || bits == 0) {
            e.bits = bits;
            e.result = f(v);
        }
        return e.result;
    }

private:
    static constexpr int kBits = 12;
    struct Entry {
        std::uint64_t bits = 0;  // 0 (the value +0.0) marks an empty slot
        double result = 0.0;
    };
    std::array<Entry, std::size_t{1} << kBits> slot_{};
};

// ln v for the geometric mean's sums (v > 0).
double memo_log(double v) {
    thread_local ValueMemo memo;
    return memo.get(v, [](double x) { return std::log(x); });
}

// The geometric mean of a block of one positive value v, formed as the
// block reduction forms it.
double memo_geomean_one(double v) {
    thread_local ValueMemo memo;
    return memo.get(v, [](double x) {
        double value = 0.0;
        value += std::log(x);
        return std::exp(value / 1.0);
    });
}

// Codes whose blocks of one cell the row loop reduces itself.
bool one_cell_code(int code) {
    return is_sum_code(code) || code == SCALE_BOUNDARY || code == SCALE_GEOMEAN || code == SCALE_HARMONIC ||
           code == SCALE_HARMBLOCK;
}

// The value of a block of a summing code from its sum and count.
double finish_sum(int code, const Partial& part, long long nt, double nodata) {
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
    if (IDOWN == 1 && IR1 == IR2 && IC1 == IC2) return static_cast<double>(*rows.row(IR1, IC1, IC2));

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

// Source rows of the columns col0..col1, read from the source's file in
// blocks and kept while the next target rows still need them. Row r, column
// c is at buf[(r - lo) * width + (c - col0)]. T is the value type of the file
// (float for 4-byte files), so the bytes go straight into the window.
template <class T>
class RowWindow {
public:
    using value_type = T;

    RowWindow(const VGFOBJECT& src, int col0, int col1)
        : src_(src), col0_(col0), col1_(col1), width_(static_cast<std::size_t>(std::max(col1 - col0 + 1, 0))) {
        open_stream();
    }
    ~RowWindow() {
        if (stream_unit_ > 0) fio::close(stream_unit_);
    }
    RowWindow(const RowWindow&) = delete;
    RowWindow& operator=(const RowWindow&) = delete;

    // Makes rows a..b (a <= b) available.
    void load(int a, int b) {
        if (a >= lo_ && b <= hi_) return;
        // Whole rows are read ahead in large blocks: they go from the file
        // straight into the window instead of through the unit's buffer, and
        // the next target rows find them here.
        if (stream_unit_ > 0 && full_width()) {
            const std::size_t row_bytes = width_ * static_cast<std::size_t>(src_.IPREC);
            const int ahead = static_cast<int>(std::max<std::size_t>(1, kReadAhead / row_bytes));
            b = std::min(src_.NROW, std::max(b, a + ahead - 1));
        }
        const std::size_t need = static_cast<std::size_t>(b - a + 1) * width_;
        if (buf_.size() < need) buf_.resize(need);
        int keep_lo = std::max(a, lo_);
        int keep_hi = std::min(b, hi_);
        if (keep_lo <= keep_hi) {
            // Rows already here move to their new place (memmove: old and new
            // place may overlap).
            std::memmove(buf_.data() + static_cast<std::size_t>(keep_lo - a) * width_,
                         buf_.data() + static_cast<std::size_t>(keep_lo - lo_) * width_,
                         static_cast<std::size_t>(keep_hi - keep_lo + 1) * width_ * sizeof(T));
        } else {
            keep_lo = b + 1;
            keep_hi = b;
        }
        lo_ = a;
        hi_ = b;
        if (a < keep_lo) read_rows(a, keep_lo - 1);
        if (keep_hi < b) read_rows(keep_hi + 1, b);
    }

    const T* row(int ir, int ic1, int /*ic2*/) const {
        return buf_.data() + static_cast<std::size_t>(ir - lo_) * width_ + static_cast<std::size_t>(ic1 - col0_);
    }

private:
    static constexpr std::size_t kReadAhead = std::size_t{1} << 20;

    bool full_width() const { return col0_ == 1 && col1_ == src_.NCOL; }

    void open_stream() {
        if (src_.IU <= 0 || !fio::is_open(src_.IU) || width_ == 0) return;
        if (src_.IPREC != 4 && src_.IPREC != 8) return;
        const std::string name = fio::unit_name(src_.IU);
        const int iu = VESK_UTL::GETUNIT();
        if (iu <= 0) return;
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.form = fio::Form::Unformatted;
        spec.access = fio::Access::Stream;
        spec.action = fio::Action::Read;
        if (fio::open(iu, name, spec) == 0) stream_unit_ = iu;
    }

    // Rows r0..r1 into their place in the window.
    void read_rows(int r0, int r1) {
        T* dst = buf_.data() + static_cast<std::size_t>(r0 - lo_) * width_;
        if (full_width()) {
            // Whole rows follow each other in the file: one read for all.
            if (read_span(r0, col0_, static_cast<std::size_t>(r1 - r0 + 1) * width_, dst)) return;
        } else {
            bool ok = true;
            for (int r = r0; r <= r1 && ok; ++r)
                ok = read_span(r, col0_, width_, dst + static_cast<std::size_t>(r - r0) * width_);
            if (ok) return;
        }
        // A file that ends early or has no stream connection: value by value,
        // an unreadable value counting as NODATA.
        for (int r = r0; r <= r1; ++r)
            for (int c = col0_; c <= col1_; ++c)
                dst[static_cast<std::size_t>(r - r0) * width_ + static_cast<std::size_t>(c - col0_)] =
                    static_cast<T>(VGFGETVAL(src_, r, c));
    }

    // count values from cell (row, col) on, in file order.
    bool read_span(int row, int col, std::size_t count, T* dst) {
        if (stream_unit_ <= 0) return false;
        fio::Unit* u = fio::find_unit(stream_unit_);
        if (u == nullptr) return false;
        const std::int64_t pos = (VGFCELLRECORD(src_, row, col) - 1) * src_.IPREC;
        if (static_cast<int>(sizeof(T)) == src_.IPREC)
            return u->stream_read_at(pos, std::as_writable_bytes(std::span<T>(dst, count))) == 0;
        if (src_.IPREC != 4) return false;
        // Float values held as double.
        if (raw_.size() < count) raw_.resize(count);
        if (u->stream_read_at(pos, std::as_writable_bytes(std::span<float>(raw_.data(), count))) != 0) return false;
        for (std::size_t i = 0; i < count; ++i) dst[i] = static_cast<T>(raw_[i]);
        return true;
    }

    const VGFOBJECT& src_;
    int col0_;
    int col1_;
    std::size_t width_;
    int lo_ = 1;
    int hi_ = 0;
    int stream_unit_ = 0;
    // One window is open at a time; its storage stays for the next read, so
    // the rasters of a run do not map and zero fresh pages one after another.
    static std::vector<T>& kept_rows() {
        thread_local std::vector<T> v;
        return v;
    }
    static std::vector<float>& kept_raw() {
        thread_local std::vector<float> v;
        return v;
    }
    std::vector<T>& buf_ = kept_rows();
    std::vector<float>& raw_ = kept_raw();
};

// The error report of the scaled read: header lines, then the stop.
void report_source(const VGFOBJECT& VGFC) {
    VESK_UTL::VESK_UTL_PRINTTEXT("Error!", 0);
    VESK_UTL::VESK_UTL_PRINTTEXT("File: " + trim(VGFC.VGFNAME), 0);
}

std::string coord(double v) { return trim(VESK_UTL::VESK_UTL_DTOS(v, "F", 3)); }

void check_scale_coverage(const VGFOBJECT& VGFC, const VGFOBJECT& VGFM) {
    const bool xmin = VGFC.XMIN > VGFM.XMIN;
    const bool xmax = VGFM.XMAX > VGFC.XMAX;
    const bool ymin = VGFC.YMIN > VGFM.YMIN;
    const bool ymax = VGFM.YMAX > VGFC.YMAX;
    if (!(xmin || xmax || ymin || ymax)) return;
    const std::string rule(39, '=');
    VESK_UTL::VESK_UTL_PRINTTEXT(rule, 0);
    report_source(VGFC);
    VESK_UTL::VESK_UTL_PRINTTEXT("Undersizes current model dimensions!", 0);
    if (xmin) VESK_UTL::VESK_UTL_PRINTTEXT("XMIN VGF " + coord(VGFC.XMIN) + " > XMIN MODEL " + coord(VGFM.XMIN), 0);
    if (xmax) VESK_UTL::VESK_UTL_PRINTTEXT("XMAX VGF " + coord(VGFC.XMAX) + " < XMAX MODEL " + coord(VGFM.XMAX), 0);
    if (ymin) VESK_UTL::VESK_UTL_PRINTTEXT("YMIN VGF " + coord(VGFC.YMIN) + " > YMIN MODEL " + coord(VGFM.YMIN), 0);
    if (ymax) VESK_UTL::VESK_UTL_PRINTTEXT("YMAX VGF " + coord(VGFC.YMAX) + " < YMAX MODEL " + coord(VGFM.YMAX), 0);
    VESK_UTL::VESK_UTL_PRINTTEXT(rule, 0);
    VESK_UTL::VESK_UTL_PRINTTEXT("Error", 2);
}

// Source cells [k1, k2] touched by the range [lo, hi] in the edges E(0..n)
// (ascending or descending); false when the range does not lie on the source.
bool locate_range(const vesk::Array<double, 1>& E, int n, double a, double b, int& k1, int& k2) {
    const std::span<const double> e(E.data(), static_cast<std::size_t>(n) + 1);
    VESK_UTL::VESK_UTL_POL1LOCATED(e, n + 1, a, k1);
    VESK_UTL::VESK_UTL_POL1LOCATED(e, n + 1, b, k2);
    return k2 >= k1 && k2 <= n && k1 != 0 && k2 != 0;
}

// What every target row shares: the source columns of each target column
// (found once) and their span col_lo..col_hi, the method and whether the
// target's values are a mask.
struct Blocks {
    const std::vector<int>& ic1;
    const std::vector<int>& ic2;
    // Widths of each target column's source block and of the column itself.
    const std::vector<double>& src_width;
    const std::vector<double>& width;
    const std::vector<char>& col_on;
    bool single_columns;  // every target column takes one source column
    int col_lo;
    int col_hi;
    int code;
    double perc;
    bool mask;
    // The target's values are fresh (no mask): the cells the loop leaves
    // alone are set to NODATA there, instead of the whole grid beforehand.
    bool fill_skipped;
};

// A block of the one cell v reduced by a one_cell_code as block_value
// reduces it, the same operations in the same order; sum and count are the
// cell's column sums (codes that sum only).
inline double one_cell_value(int code, double v, double nodata, double sum, long long count) {
    switch (code) {
        case SCALE_BOUNDARY: {
            double value = 0.0;
            if (v < 0.0)
                value = v;
            else if (v > 0.0 && value == 0.0)
                value = v;
            return value;
        }
        case SCALE_GEOMEAN:
            return v != nodata && v > 0.0 ? memo_geomean_one(v) : nodata;
        case SCALE_HARMONIC:
        case SCALE_HARMBLOCK: {
            if (!(v != nodata && v != 0.0)) return nodata;
            double value = 0.0;
            value += 1.0 / v;
            return code == SCALE_HARMONIC ? 1.0 / (value / 1.0) : 1.0 / value;
        }
        default:
            return finish_sum(code, Partial{sum, count}, 1, nodata);
    }
}

// Fills the target's cells row by row; the result is IDOWN.
template <class Rows>
int lay_blocks(Rows& rows, const VGFOBJECT& VGFC, VGFOBJECT& VGFM, const Blocks& b, std::vector<double>& xtmp,
               std::vector<double>& ftmp) {
    const int tnc = VGFM.NCOL;
    const double nodata = VGFC.NODATA;
    const bool sweep = is_sum_code(b.code) && b.col_lo <= b.col_hi;
    const bool one_cell = one_cell_code(b.code);
    const int span = sweep ? b.col_hi - b.col_lo + 1 : 0;
    std::vector<double> colsum(static_cast<std::size_t>(span));
    std::vector<long long> colcnt(static_cast<std::size_t>(span));
    std::vector<const typename Rows::value_type*> rowptr;
    int idown = 0;
    double* tx = VGFM.X.data();
    for (int irow = 1; irow <= VGFM.NROW; ++irow) {
        const double h = VGFM.SY(irow - 1) - VGFM.SY(irow);
        // Pulled in by 1 % (at most 1.0) so that an edge lying on a source
        // edge does not take in the neighbouring source row.
        const double d = std::min(1.0, 0.01 * h);
        int ir1 = 0;
        int ir2 = 0;
        if (!locate_range(VGFC.SY, VGFC.NROW, VGFM.SY(irow - 1) - d, VGFM.SY(irow) + d, ir1, ir2)) {
            if (b.fill_skipped) {
                double* skipped = tx + static_cast<std::size_t>(irow - 1) * static_cast<std::size_t>(tnc);
                std::fill(skipped, skipped + tnc, nodata);
            }
            continue;
        }
        rows.load(ir1, ir2);
        if (sweep) {
            const auto nr = static_cast<std::size_t>(ir2 - ir1 + 1);
            if (rowptr.size() < nr) rowptr.resize(nr);
            for (int ir = ir1; ir <= ir2; ++ir)
                rowptr[static_cast<std::size_t>(ir - ir1)] = rows.row(ir, b.col_lo, b.col_hi);
            column_sums(rowptr.data(), static_cast<int>(nr), span, nodata, colsum.data(), colcnt.data());
        }
        const double block_h = VGFC.SY(ir1 - 1) - VGFC.SY(ir2);
        double* trow = tx + static_cast<std::size_t>(irow - 1) * static_cast<std::size_t>(tnc);
        if (ir1 == ir2 && b.single_columns && one_cell && b.col_lo <= b.col_hi) {
            // One source cell per target cell (a raster made for the model's
            // grid): the loop below without its block sums or its call of the
            // block reduction per cell, the same values.
            const typename Rows::value_type* src = rows.row(ir1, b.col_lo, b.col_hi);
            for (int icol = 1; icol <= tnc; ++icol) {
                const auto k = static_cast<std::size_t>(icol);
                double& cell = trow[icol - 1];
                if (!b.col_on[k]) {
                    if (b.fill_skipped) cell = nodata;
                    continue;
                }
                if (b.mask && cell == nodata) continue;
                const auto off = static_cast<std::size_t>(b.ic1[k] - b.col_lo);
                const double v = static_cast<double>(src[off]);
                double value = idown == 1 ? v
                               : sweep    ? finish_sum(b.code, Partial{colsum[off], colcnt[off]}, 1, nodata)
                                          : one_cell_value(b.code, v, nodata, 0.0, 0);
                const double block_area = b.src_width[k] * block_h;
                const double cell_area = b.width[k] * h;
                if (block_area > cell_area) {
                    idown = 1;
                    if (b.code == SCALE_SUMAREA && value != nodata) value *= cell_area / block_area;
                }
                cell = value;
            }
            continue;
        }
        for (int icol = 1; icol <= tnc; ++icol) {
            const auto k = static_cast<std::size_t>(icol);
            double& cell = trow[icol - 1];
            if (!b.col_on[k]) {
                if (b.fill_skipped) cell = nodata;
                continue;
            }
            if (b.mask && cell == nodata) continue;
            const int c1 = b.ic1[k];
            const int c2 = b.ic2[k];
            const double block_area = b.src_width[k] * block_h;
            const double cell_area = b.width[k] * h;
            double value = 0.0;
            if (sweep && !(idown == 1 && ir1 == ir2 && c1 == c2)) {
                const auto off = static_cast<std::size_t>(c1 - b.col_lo);
                const Partial part = add_columns(colsum.data() + off, colcnt.data() + off, c2 - c1 + 1);
                value = finish_sum(b.code, part, static_cast<long long>(ir2 - ir1 + 1) * (c2 - c1 + 1), nodata);
            } else {
                value = block_value(rows, VGFC, b.code, ir1, ir2, c1, c2, xtmp, ftmp, b.perc, idown);
            }
            if (block_area > cell_area) {
                idown = 1;
                if (b.code == SCALE_SUMAREA && value != nodata) value *= cell_area / block_area;
            }
            cell = value;
        }
    }
    return idown;
}

}  // namespace

void VGFGETBLOCKVALUE(const VGFOBJECT& VGF, int SCLTYPE, int IR1, int IR2, int IC1, int IC2,
                      std::vector<double>& XTMP, std::vector<double>& FTMP, double PERC, double& VALUE,
                      int IDOWN) {
    if (has_grid_values(VGF)) {
        const GridRows rows{VGF.X.data(), static_cast<std::size_t>(VGF.NCOL)};
        VALUE = block_value(rows, VGF, SCLTYPE, IR1, IR2, IC1, IC2, XTMP, FTMP, PERC, IDOWN);
    } else {
        const FileCells rows(VGF);
        VALUE = block_value(rows, VGF, SCLTYPE, IR1, IR2, IC1, IC2, XTMP, FTMP, PERC, IDOWN);
    }
}

namespace {

bool read_scale(VGFOBJECT& VGFC, VGFOBJECT& VGFM, int SCLTYPE_UP, int SCLTYPE_DOWN, std::optional<double> PERC);

}  // namespace

bool VGFREADSCALE(VGFOBJECT& VGFC, VGFOBJECT& VGFM, int SCLTYPE_UP, int SCLTYPE_DOWN, std::optional<double> PERC) {
    // Work arrays follow the grids' sizes; memory that runs out is a false
    // result with a message, never an exception out of a routine that
    // answers with true or false.
    try {
        return read_scale(VGFC, VGFM, SCLTYPE_UP, SCLTYPE_DOWN, PERC);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    vgf_detail::print_line("Can not allocate enough memory to scale " + vgf_detail::trim(VGFC.VGFNAME) +
                           " onto the model grid");
    return false;
}

namespace {

bool read_scale(VGFOBJECT& VGFC, VGFOBJECT& VGFM, int SCLTYPE_UP, int SCLTYPE_DOWN, std::optional<double> PERC) {
    TIMING_TIC("IO", "VGFREADSCALE");
    // The timer is stopped on every way out that returns, so that a failed
    // call does not leave it running for the next one to trip over (a stop
    // below ends the run anyway).
    struct TimerStop {
        ~TimerStop() { TIMING_TOC("IO", "VGFREADSCALE"); }
    };
    check_scale_coverage(VGFC, VGFM);
    if (SCLTYPE_UP < 1 || SCLTYPE_UP > 11) {
        report_source(VGFC);
        VESK_UTL::VESK_UTL_PRINTTEXT("Missing upscaling method", 2);
    }
    if (SCLTYPE_DOWN < 0 || SCLTYPE_DOWN > 1) {
        report_source(VGFC);
        VESK_UTL::VESK_UTL_PRINTTEXT("Missing downscaling method", 2);
    }
    TimerStop timer_stop;
    const double perc = PERC.value_or(50.0);
    const double nodata = VGFC.NODATA;

    // A target that holds its values already keeps its NODATA cells.
    const bool mask = has_grid_values(VGFM);
    if (!mask && !vgf_detail::allocate_x_for_overwrite(VGFM)) return false;
    VGFM.NODATA = nodata;
    if (!VGFFILLSXSY(VGFC) || !VGFFILLSXSY(VGFM)) {
        if (!mask) VGFM.X.fill(nodata);
        return false;
    }

    const int tnc = VGFM.NCOL;
    const int tnr = VGFM.NROW;
    const int snc = VGFC.NCOL;

    // Column blocks are the same in every target row: find them once.
    std::vector<int> ic1(static_cast<std::size_t>(std::max(tnc, 0)) + 1, 0);
    std::vector<int> ic2(ic1.size(), 0);
    std::vector<char> col_on(ic1.size(), 0);
    std::vector<double> src_width(ic1.size(), 0.0);
    std::vector<double> width(ic1.size(), 0.0);
    int col_lo = std::numeric_limits<int>::max();
    int col_hi = 0;
    double max_width = 0.0;
    for (int icol = 1; icol <= tnc; ++icol) {
        const double w = VGFM.SX(icol) - VGFM.SX(icol - 1);
        max_width = std::max(max_width, w);
        // Pulled in as the rows are (lay_blocks).
        const double d = std::min(1.0, 0.01 * w);
        const auto k = static_cast<std::size_t>(icol);
        if (!locate_range(VGFC.SX, snc, VGFM.SX(icol - 1) + d, VGFM.SX(icol) - d, ic1[k], ic2[k])) continue;
        col_on[k] = 1;
        src_width[k] = VGFC.SX(ic2[k]) - VGFC.SX(ic1[k] - 1);
        width[k] = VGFM.SX(icol) - VGFM.SX(icol - 1);
        col_lo = std::min(col_lo, ic1[k]);
        col_hi = std::max(col_hi, ic2[k]);
    }
    double max_height = 0.0;
    for (int irow = 1; irow <= tnr; ++irow) max_height = std::max(max_height, VGFM.SY(irow - 1) - VGFM.SY(irow));

    // Work arrays at the largest block the grid can produce.
    const auto cells_across = [](double size, double step) {
        const double q = step > 0.0 ? size / step : 0.0;
        return q < 1e9 ? static_cast<std::size_t>(q) + 2 : std::size_t{2};
    };
    const bool collect = SCLTYPE_UP == SCALE_MOSTFREQ || SCLTYPE_UP == SCALE_PERCENTILE ||
                         SCLTYPE_UP == SCALE_ZONEFRACTION;
    // A block never holds more cells than the source has: a damaged header
    // (a cell size of 1e-6 over a wide extent) must not size them beyond
    // that; the blocks grow them when they need more.
    const auto src_cells = static_cast<std::size_t>(std::max(snc, 0)) *
                           static_cast<std::size_t>(std::max(VGFC.NROW, 0));
    const std::size_t across = cells_across(max_width, VGFC.DX);
    const std::size_t down = cells_across(max_height, VGFC.DY);
    const std::size_t block_cells = across > src_cells / std::max<std::size_t>(down, 1) ? src_cells : across * down;
    std::vector<double> xtmp(collect ? std::min(block_cells, src_cells) + 1 : std::size_t{1});
    std::vector<double> ftmp(SCLTYPE_UP == SCALE_ZONEFRACTION ? xtmp.size() : std::size_t{1});

    // The values stay float when they come from a 4-byte file whose NODATA
    // is a float as well (a value the read fails on must still compare equal
    // to NODATA).
    int idown = 0;
    bool single_columns = true;
    for (std::size_t k = 1; k < ic1.size(); ++k) single_columns = single_columns && (!col_on[k] || ic1[k] == ic2[k]);
    const Blocks blocks{ic1, ic2,    src_width,  width, col_on, single_columns, col_lo,
                        col_hi, SCLTYPE_UP, perc, mask, !mask};
    if (!mask && !(has_grid_values(VGFC) || col_lo <= col_hi)) VGFM.X.fill(nodata);  // no cell to compute
    if (has_grid_values(VGFC)) {
        GridRows rows{VGFC.X.data(), static_cast<std::size_t>(snc)};
        idown = lay_blocks(rows, VGFC, VGFM, blocks, xtmp, ftmp);
    } else if (col_lo <= col_hi) {
        const bool as_float = VGFC.IPREC == 4 && static_cast<double>(static_cast<float>(nodata)) == nodata;
        if (as_float) {
            RowWindow<float> rows(VGFC, col_lo, col_hi);
            idown = lay_blocks(rows, VGFC, VGFM, blocks, xtmp, ftmp);
        } else {
            RowWindow<double> rows(VGFC, col_lo, col_hi);
            idown = lay_blocks(rows, VGFC, VGFM, blocks, xtmp, ftmp);
        }
    }

    if (idown == 1 && SCLTYPE_DOWN == 1) VGFSMOOTH(VGFC, VGFM, 4);
    return true;
}

}  // namespace

}  // namespace VESK_VGF
