// The source rows of the scaled read: a window of the rows the next target
// rows need, read from the source's file in large blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_internal.hpp"
#include "vesk_vgf_scale.hpp"

namespace VESK_VGF::scale_rows {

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

}  // namespace VESK_VGF::scale_rows
