#pragma once
// Helpers of the raster tests: a scratch folder with the library's state put
// back around each test, and a byte-level view of raster files that knows
// nothing of the library's reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_test_support.hpp"
#include "vesk_vgf_lib.hpp"

namespace vgftest {

namespace fs = std::filesystem;
using vesk_test::ClockGuard;
using vesk_test::run_captured;
using vesk_test::StopOutcome;

inline std::vector<std::uint8_t> file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Little-endian scalars at byte offsets.
template <class T>
T at(const std::vector<std::uint8_t>& b, std::size_t off) {
    T v{};
    EXPECT_LE(off + sizeof(T), b.size()) << "read past the end of the file at byte " << off;
    if (off + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + off, sizeof(T));
    return v;
}

// Appends scalars to a byte image (to build files by hand).
struct Bytes {
    std::vector<std::uint8_t> b;
    template <class T>
    Bytes& put(T v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof(T));
        return *this;
    }
    Bytes& raw(std::initializer_list<std::uint8_t> bytes) {
        b.insert(b.end(), bytes);
        return *this;
    }
    Bytes& text(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// A raster file decoded record by record from its bytes alone.
struct Decoded {
    int L = 0;
    std::int32_t word = 0;
    std::int32_t ncol = 0, nrow = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, vmin = 0, vmax = 0, nodata = 0;
    std::int8_t ieq = 0, itb = 0;
    std::uint8_t pad3 = 0, pad4 = 0;
    std::int32_t word_again = 0;  // second half of record 11 in 8-byte files
    double dx = 0, dy = 0, top = 0, bot = 0;
    std::vector<double> widths, heights, values;
    bool has_comment = false;
    std::int32_t comment_flag = 0;
    std::int32_t nwords = 0;
    std::string comment;            // the words as one text
    std::size_t end_of_data = 0;    // byte offset after the last value
    std::vector<std::int32_t> int_high_halves;  // second halves of the integer records (8-byte files)
};

inline Decoded decode(const std::vector<std::uint8_t>& b, int L) {
    Decoded d;
    d.L = L;
    auto rec = [L](std::size_t n) { return (n - 1) * static_cast<std::size_t>(L); };
    auto real = [&](std::size_t n) {
        return L == 4 ? static_cast<double>(at<float>(b, rec(n))) : at<double>(b, rec(n));
    };
    d.word = at<std::int32_t>(b, 0);
    d.ncol = at<std::int32_t>(b, rec(2));
    d.nrow = at<std::int32_t>(b, rec(3));
    if (L == 8)
        for (std::size_t n = 1; n <= 3; ++n) d.int_high_halves.push_back(at<std::int32_t>(b, rec(n) + 4));
    d.xmin = real(4);
    d.xmax = real(5);
    d.ymin = real(6);
    d.ymax = real(7);
    d.vmin = real(8);
    d.vmax = real(9);
    d.nodata = real(10);
    d.ieq = at<std::int8_t>(b, rec(11));
    d.itb = at<std::int8_t>(b, rec(11) + 1);
    d.pad3 = at<std::uint8_t>(b, rec(11) + 2);
    d.pad4 = at<std::uint8_t>(b, rec(11) + 3);
    if (L == 8) d.word_again = at<std::int32_t>(b, rec(11) + 4);
    std::size_t n = 12;
    if (d.ieq == 0) {
        d.dx = real(n++);
        d.dy = real(n++);
    }
    if (d.itb == 1) {
        d.top = real(n++);
        d.bot = real(n++);
    }
    if (d.ieq == 1) {
        for (int i = 0; i < d.ncol; ++i) d.widths.push_back(real(n++));
        for (int i = 0; i < d.nrow; ++i) d.heights.push_back(real(n++));
    }
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(d.ncol) * d.nrow; ++i) d.values.push_back(real(n++));
    d.end_of_data = rec(n);
    if (b.size() > d.end_of_data) {
        d.has_comment = true;
        d.comment_flag = at<std::int32_t>(b, rec(n));
        d.nwords = at<std::int32_t>(b, rec(n + 1));
        const std::size_t first = rec(n + 2);
        for (std::int32_t k = 0; k < d.nwords && first + 4 * (k + 1) <= b.size(); ++k)
            d.comment.append(reinterpret_cast<const char*>(b.data()) + first + 4 * k, 4);
    }
    return d;
}

// The comment words of a raster object as one text.
inline std::string comment_text(const VESK_VGF::VGFOBJECT& v) {
    std::string s;
    if (!v.COMMENT.allocated()) return s;
    for (const auto& w : v.COMMENT) s.append(w.data(), 4);
    return s;
}

// A fresh scratch folder per test; the library's process-wide state is put
// back to its start values around each test.
class Scratch : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    Scratch() : ScratchDir("vesk_vgf") {}
    void SetUp() override { reset_state(); }
    void TearDown() override {
        for (int u = 10; u < 6000; ++u)
            if (fio::is_open(u)) fio::close(u);
        reset_state();
    }
    static void reset_state() {
        VESK_VGF::VGFWRITEMODE = 0;
        VESK_VGF::VGFMERGEMODE = 0;
        VESK_VGF::NVGFNAMES = 0;
        VESK_VGF::VGFNAMELIST.deallocate();
    }
};

// A small raster: ncol x nrow values v(c, r) = 10*r + c (+0.1 so single
// precision rounds), equidistant unless edges are asked for.
inline VESK_VGF::VGFOBJECT make_raster(int ncol, int nrow, int prec, bool nonequi, bool topbot) {
    VESK_VGF::VGFOBJECT v;
    VESK_VGF::VGFNULLIFY(v);
    v.IPREC = prec;
    v.NCOL = ncol;
    v.NROW = nrow;
    v.XMIN = 100.0;
    v.YMIN = 200.0;
    v.NODATA = -9999.0;
    if (nonequi) {
        v.IEQ = 1;
        VESK_VGF::VGFALLOCATESXY(v);
        v.SX(0) = v.XMIN;
        for (int i = 1; i <= ncol; ++i) v.SX(i) = v.SX(i - 1) + 10.0 * i;
        v.XMAX = v.SX(ncol);
        v.YMAX = v.YMIN + 2.5 * nrow * (nrow + 1);
        v.SY(0) = v.YMAX;
        for (int i = 1; i <= nrow; ++i) v.SY(i) = v.SY(i - 1) - 5.0 * i;
    } else {
        v.DX = 25.0;
        v.DY = 12.5;
        v.XMAX = v.XMIN + ncol * v.DX;
        v.YMAX = v.YMIN + nrow * v.DY;
    }
    if (topbot) {
        v.ITB = 1;
        v.TOP = 12.25;
        v.BOT = -3.5;
    }
    VESK_VGF::VGFALLOCATEX(v);
    for (int r = 1; r <= nrow; ++r)
        for (int c = 1; c <= ncol; ++c) v.X(c, r) = 10.0 * r + c + 0.1;
    return v;
}

}  // namespace vgftest
