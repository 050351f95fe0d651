// Writing VGF raster files under the process-wide write mode, the standard
// comment, and the writer of a plain array as a raster.
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <span>
#include <vector>

#include "cfn_numeric.hpp"
#include "fio_units.hpp"
#include "timing.hpp"
#include "vesk_clock.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_internal.hpp"
#include "vesk_vgf_lib.hpp"

namespace VESK_VGF {

namespace {

using vgf_detail::trim;

template <class T>
std::span<const std::byte> write_bytes_of(const T& v) {
    return std::as_bytes(std::span<const T, 1>(&v, 1));
}

int put(fio::Unit& u, int IBIN, std::int64_t IREC, std::span<const std::byte> data) {
    return IBIN == 1 ? u.stream_write(data) : u.write_direct(IREC, data);
}

// A raster whose values or comment could not be written is no raster: the
// partial file goes, then the run stops with the I/O error report.
[[noreturn]] void write_fatal(int iu, int ios) {
    const std::string name = fio::unit_name(iu);
    fio::close(iu, /*delete_file=*/true);
    vesk::stop(2, "Error writing file " + name + ": " + fio::ios_text(ios));
}

std::int64_t write_comment_record(const VGFOBJECT& VGF) {
    const std::int64_t nc = VGF.NCOL;
    const std::int64_t nr = VGF.NROW;
    return 12 + 2 * (std::abs(VGF.IEQ - 1) + VGF.ITB) + nc * nr + VGF.IEQ * (nc + nr);
}

// The values an object holds for its file: X or V as IXV selects them; none
// for pairs or an absent array.
std::span<const double> held_values(const VGFOBJECT& VGF) {
    if (VGF.IXV == 0 && VGF.X.allocated()) return {VGF.X.data(), static_cast<std::size_t>(VGF.X.size())};
    if (VGF.IXV == 1 && VGF.V.allocated()) return {VGF.V.data(), static_cast<std::size_t>(VGF.V.size())};
    return {};
}

// Keeps the object's range when every value is NODATA.
void apply_range(VGFOBJECT& VGF, const VGFRANGE& range) {
    if (!range.ANY) return;
    VGF.VMIN = range.VMIN;
    VGF.VMAX = range.VMAX;
}

// The header records of an open raster, its range taken over values unless
// the caller took it already.
bool write_dim(int IBIN, VGFOBJECT& VGF, std::span<const double> values, const VGFRANGE* range);

// NCOL x NROW values in file order, as reals of IPREC bytes.
// F4, when it holds as many values, is them as 4-byte reals already.
void write_values(fio::Unit& u, const VGFOBJECT& VGF, std::span<const double> values,
                  std::span<const float> f4 = {});

// Opens FNAME, writes the header, the values and the comment, and closes
// it; values stand for the object's own array (a caller's array is written
// without a copy into X).
bool write_file(VGFOBJECT& VGF, const std::string& FNAME, std::optional<int> IQUESTION,
                const std::span<const double>* values, const VGFRANGE* range);

// The least and greatest value that is not NODATA, one by one: each
// replaced only by a value strictly beyond it (a no number never is).
VGFRANGE range_one_by_one(const double* p, std::size_t n, double NODATA) {
    std::size_t i = 0;
    while (i < n && p[i] == NODATA) ++i;
    if (i == n) return {};
    double lo = p[i];
    double hi = p[i];
    for (++i; i < n; ++i) {
        const double v = p[i];
        if (v == NODATA) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {true, lo, hi, {}};
}

// The same range two cells at a time, and with kMark in MARKED whether any
// value equals MARK. Each lane keeps the least and greatest value with data
// it has seen, replaced only by a value strictly beyond it as one by one; a
// no-data cell enters as a no number, which never replaces. Equal values
// are the same bits but for zeros: the one-by-one range keeps the zero that
// came first, so where the lanes end on zeros of opposite signs the range
// is taken again one by one.
template <bool kMark>
VGFRANGE range_in_lanes(const double* p, std::size_t n, double NODATA, double MARK, bool& MARKED) {
    bool marked = false;
    std::size_t i = 0;
    for (; i < n && p[i] == NODATA; ++i)
        if constexpr (kMark) marked |= p[i] == MARK;
    if (i == n) {
        MARKED = marked;
        return {};
    }
    const double first = p[i];
    if constexpr (kMark) marked |= first == MARK;
    ++i;
    if (first != first) {
        // A range that starts with no number stays no number.
        if constexpr (kMark)
            for (; i < n; ++i) marked |= p[i] == MARK;
        MARKED = marked;
        return {true, first, first, {}};
    }
    using d2 = double __attribute__((vector_size(16)));
    using l2 = long long __attribute__((vector_size(16)));
    d2 lo2 = {first, first};
    d2 hi2 = lo2;
    const d2 nd = {NODATA, NODATA};
    const d2 mk = {MARK, MARK};
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    l2 nan_bits;
    std::memcpy(&nan_bits, &qnan, sizeof qnan);
    nan_bits[1] = nan_bits[0];
    l2 seen = {0, 0};
    for (; i + 2 <= n; i += 2) {
        d2 v;
        std::memcpy(&v, p + i, sizeof v);
        if constexpr (kMark) seen |= v == mk;
        // The quiet bits on a number make it a no number.
        const d2 w = reinterpret_cast<d2>(reinterpret_cast<l2>(v) | ((v == nd) & nan_bits));
        lo2 = w < lo2 ? w : lo2;
        hi2 = hi2 < w ? w : hi2;
    }
    const double lo_a = lo2[0];
    const double lo_b = lo2[1];
    const double hi_a = hi2[0];
    const double hi_b = hi2[1];
    const auto opposite_zeros = [](double a, double b) {
        return a == 0.0 && b == 0.0 && std::signbit(a) != std::signbit(b);
    };
    if constexpr (kMark) marked |= seen[0] != 0 || seen[1] != 0;
    if (opposite_zeros(lo_a, lo_b) || opposite_zeros(hi_a, hi_b)) {
        if constexpr (kMark)
            for (; i < n; ++i) marked |= p[i] == MARK;
        MARKED = marked;
        return range_one_by_one(p, n, NODATA);
    }
    double lo = std::min(lo_a, lo_b);
    double hi = std::max(hi_a, hi_b);
    for (; i < n; ++i) {
        const double v = p[i];
        if constexpr (kMark) marked |= v == MARK;
        if (v == NODATA) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    MARKED = marked;
    return {true, lo, hi, {}};
}

}  // namespace

VGFRANGE VGFVALUERANGE(std::span<const double> X, double NODATA) {
    bool unused = false;
    return range_in_lanes<false>(X.data(), X.size(), NODATA, NODATA, unused);
}

VGFRANGE VGFVALUERANGE(std::span<const double> X, double NODATA, double MARK, bool& MARKED) {
    return range_in_lanes<true>(X.data(), X.size(), NODATA, MARK, MARKED);
}

bool VGFWRITEREAL(int IBIN, int IU, const VGFOBJECT& VGF, std::int64_t IREC, double RVAL) {
    fio::Unit* u = IU > 0 ? fio::find_unit(IU) : nullptr;
    if (u == nullptr) return false;
    if (VGF.IPREC == 4) {
        const float f = static_cast<float>(RVAL);
        return put(*u, IBIN, IREC, write_bytes_of(f)) == 0;
    }
    return put(*u, IBIN, IREC, write_bytes_of(RVAL)) == 0;
}

bool VGFWRITEINTEGER(int IBIN, int IU, const VGFOBJECT& VGF, std::int64_t IREC, int IVAL) {
    fio::Unit* u = IU > 0 ? fio::find_unit(IU) : nullptr;
    if (u == nullptr) return false;
    const std::int32_t v = IVAL;
    if (IBIN == 1 && VGF.IPREC == 8) {
        const std::array<std::int32_t, 2> pair{v, 0};
        return u->stream_write(std::as_bytes(std::span(pair))) == 0;
    }
    // A direct-access record is padded with zero bytes by the file layer.
    return put(*u, IBIN, IREC, write_bytes_of(v)) == 0;
}

bool VGFWRITEDIM(int IBIN, VGFOBJECT& VGF) { return write_dim(IBIN, VGF, held_values(VGF), nullptr); }

namespace {

bool write_dim(int IBIN, VGFOBJECT& VGF, std::span<const double> values, const VGFRANGE* range) {
    if (VGF.IU < 1) return false;
    fio::Unit* u = fio::find_unit(VGF.IU);
    if (u == nullptr) return false;
    // The header word is the only record of the value size; other sizes would
    // make files no reader can take.
    if (VGF.IPREC != 4 && VGF.IPREC != 8) return false;
    const int iu = VGF.IU;

    apply_range(VGF, range != nullptr ? *range : VGFVALUERANGE(values, VGF.NODATA));
    VGF.ITB = VGF.ITB > 0 ? 1 : 0;
    VGF.IEQ = VGF.IEQ > 0 ? 1 : 0;
    const std::int64_t nc = std::max(VGF.NCOL, 0);
    const std::int64_t nr = std::max(VGF.NROW, 0);
    if (VGF.IEQ == 1 && (!VGF.SX.allocated() || !VGF.SY.allocated() || VGF.SX.lbound(1) > 0 ||
                         VGF.SY.lbound(1) > 0 || VGF.SX.ubound(1) < nc || VGF.SY.ubound(1) < nr))
        return false;

    const int word = VESK_UTL::UTL_PUTRECORDLENGTH(VGF.IPREC);
    bool ok = VGFWRITEINTEGER(IBIN, iu, VGF, 1, word) && VGFWRITEINTEGER(IBIN, iu, VGF, 2, VGF.NCOL) &&
              VGFWRITEINTEGER(IBIN, iu, VGF, 3, VGF.NROW) && VGFWRITEREAL(IBIN, iu, VGF, 4, VGF.XMIN) &&
              VGFWRITEREAL(IBIN, iu, VGF, 5, VGF.XMAX) && VGFWRITEREAL(IBIN, iu, VGF, 6, VGF.YMIN) &&
              VGFWRITEREAL(IBIN, iu, VGF, 7, VGF.YMAX) && VGFWRITEREAL(IBIN, iu, VGF, 8, VGF.VMIN) &&
              VGFWRITEREAL(IBIN, iu, VGF, 9, VGF.VMAX) && VGFWRITEREAL(IBIN, iu, VGF, 10, VGF.NODATA);
    if (!ok) return false;

    // Record 11: IEQ, ITB and two zero bytes; an 8-byte file repeats the
    // header word in the second half.
    std::array<std::byte, 8> rec11{};
    rec11[0] = static_cast<std::byte>(VGF.IEQ);
    rec11[1] = static_cast<std::byte>(VGF.ITB);
    const std::int32_t w = word;
    std::size_t len = 4;
    if (VGF.IPREC == 8) {
        std::memcpy(rec11.data() + 4, &w, 4);
        len = 8;
    }
    put(*u, IBIN, 11, std::span<const std::byte>(rec11.data(), len));

    std::int64_t rec = 12;
    if (VGF.IEQ == 0) {
        ok = VGFWRITEREAL(IBIN, iu, VGF, rec, VGF.DX) && VGFWRITEREAL(IBIN, iu, VGF, rec + 1, VGF.DY);
        rec += 2;
    }
    if (ok && VGF.ITB == 1) {
        ok = VGFWRITEREAL(IBIN, iu, VGF, rec, VGF.TOP) && VGFWRITEREAL(IBIN, iu, VGF, rec + 1, VGF.BOT);
        rec += 2;
    }
    if (ok && VGF.IEQ == 1) {
        for (std::int64_t i = 1; ok && i <= nc; ++i) ok = VGFWRITEREAL(IBIN, iu, VGF, rec++, VGF.SX(i) - VGF.SX(i - 1));
        for (std::int64_t i = 1; ok && i <= nr; ++i) ok = VGFWRITEREAL(IBIN, iu, VGF, rec++, VGF.SY(i - 1) - VGF.SY(i));
    }
    // Writes are buffered: only the flush tells whether the header reached
    // the file.
    return ok && u->flush() == 0;
}

}  // namespace

bool VGFWRITEDATA(int IBIN, const VGFOBJECT& VGF) {
    if (VGF.IU < 1 || IBIN == 0) return true;
    fio::Unit* u = fio::find_unit(VGF.IU);
    if (u == nullptr) return false;
    const std::int64_t n = static_cast<std::int64_t>(std::max(VGF.NCOL, 0)) * std::max(VGF.NROW, 0);
    if (VGF.IXV != 0 && VGF.IXV != 1) return true;
    const bool allocated = VGF.IXV == 0 ? VGF.X.allocated() : VGF.V.allocated();
    const std::span<const double> held = held_values(VGF);
    // Without the values the file would end in the middle of a raster.
    if (!allocated || static_cast<std::int64_t>(held.size()) < n) return false;
    write_values(*u, VGF, held.first(static_cast<std::size_t>(n)));
    return true;
}

namespace {

void write_values(fio::Unit& u, const VGFOBJECT& VGF, std::span<const double> values,
                  std::span<const float> f4) {
    if (values.empty()) return;
    const double* src = values.data();
    const std::size_t count = values.size();
    // The values go to the file with the header records before them and
    // without a copy into the unit's buffer.
    int e = 0;
    if (VGF.IPREC == 4 && f4.size() == count) {
        e = u.stream_write_through(std::as_bytes(f4));
    } else if (VGF.IPREC == 4) {
        // Converted a block at a time into storage kept from call to call:
        // no raster-sized copy.
        constexpr std::size_t kBlock = 64 * 1024;
        thread_local std::vector<float> block;
        if (block.size() < kBlock) block.resize(kBlock);
        for (std::size_t at = 0; at < count && e == 0; at += kBlock) {
            const std::size_t k = std::min(kBlock, count - at);
            cfn::to_floats(std::span<const double>(src + at, k), block);
            e = u.stream_write_through(std::as_bytes(std::span<const float>(block.data(), k)));
        }
    } else {
        e = u.stream_write_through(std::as_bytes(std::span<const double>(src, count)));
    }
    if (e != 0) write_fatal(VGF.IU, e);
}

}  // namespace

void VGFWRITECOMMENT(const VGFOBJECT& VGF, int IBIN) {
    if (!VGF.COMMENT.allocated()) return;
    fio::Unit* u = VGF.IU > 0 ? fio::find_unit(VGF.IU) : nullptr;
    if (u == nullptr) return;
    const int iu = VGF.IU;
    const auto n = static_cast<std::int64_t>(VGF.COMMENT.size());
    if (n > INT32_MAX) write_fatal(iu, fio::IOS_RECORD_TOO_LONG);
    const std::int64_t c = write_comment_record(VGF);
    if (!VGFWRITEINTEGER(IBIN, iu, VGF, c, 1) || !VGFWRITEINTEGER(IBIN, iu, VGF, c + 1, static_cast<int>(n)))
        write_fatal(iu, EIO);
    const auto* words = reinterpret_cast<const std::byte*>(VGF.COMMENT.data());
    int e = 0;
    if (IBIN == 1) {
        e = u->stream_write(std::span<const std::byte>(words, static_cast<std::size_t>(n) * 4));
    } else {
        // One word per 4-byte record, two per 8-byte record.
        const std::int64_t per = VGF.IPREC == 8 ? 2 : 1;
        for (std::int64_t k = 0; e == 0 && k < n; k += per) {
            const std::size_t nw = static_cast<std::size_t>(std::min(per, n - k));
            e = u->write_direct(c + 2 + k / per, std::span<const std::byte>(words + 4 * k, 4 * nw));
        }
    }
    if (e == 0) e = u->flush();
    if (e != 0) write_fatal(iu, e);
}

bool VGFWRITE(VGFOBJECT& VGF, const std::string& FNAME, std::optional<int> IQUESTION) {
    return write_file(VGF, FNAME, IQUESTION, nullptr, nullptr);
}

namespace {

bool write_file(VGFOBJECT& VGF, const std::string& FNAME, std::optional<int> IQUESTION,
                const std::span<const double>* values, const VGFRANGE* range) {
    if (VGFWRITEMODE == 0) return true;
    if (VGFWRITEMODE == -1) {
        vgf_detail::record_name(FNAME);
        return true;
    }
    bool ok = false;
    if (VGFOPEN(VGF.IU, FNAME, VGF, "WO", 1, IQUESTION)) {
        // Values after a failed header would make a file that reads as a
        // different raster: stop at the first failure.
        if (values == nullptr) {
            ok = VGFWRITEDIM(1, VGF) && VGFWRITEDATA(1, VGF);
        } else {
            ok = write_dim(1, VGF, *values, range);
            if (ok)
                write_values(*fio::find_unit(VGF.IU), VGF, *values,
                             range != nullptr ? range->F4 : std::span<const float>{});
        }
        if (ok) VGFWRITECOMMENT(VGF, 1);
        const std::string name = fio::unit_name(VGF.IU);
        const int e = fio::close(VGF.IU, /*delete_file=*/!ok);
        if (ok && e != 0) {
            std::error_code ec;
            std::filesystem::remove(name, ec);
            ok = false;
        }
    }
    VGF.IU = 0;
    // Only a raster that is on disk may be merged later.
    if (ok && VGFWRITEMODE == 1) vgf_detail::record_name(FNAME);
    return ok;
}

}  // namespace

std::string VGFGETENV(std::string_view NAME) {
    const char* v = std::getenv(std::string(NAME).c_str());
    std::string value = v != nullptr ? v : "";
    value.resize(50, ' ');
    return value;
}

void VGFFILLCOMMENT_DATETIME(std::string& DATETIME) {
    static constexpr const char* kDay[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonth[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto t = static_cast<std::time_t>(std::floor(vesk::clock().now_seconds()));
    std::tm tm{};
    localtime_r(&t, &tm);
    // The C library's calendar text, without depending on the locale.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDay[tm.tm_wday % 7], kMonth[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    const std::size_t len = DATETIME.empty() ? 0 : DATETIME.size();
    DATETIME = buf;
    if (len > 0) DATETIME.resize(len, ' ');
}

void VGFFILLCOMMENT2(VGFOBJECT& VGF, std::string_view STR) {
    const auto len = static_cast<std::int64_t>(STR.size());
    const std::int64_t n = (len + 3) / 4;
    VGF.COMMENT.deallocate();
    VGF.COMMENT.allocate(n);
    for (std::int64_t k = 1; k <= n; ++k) {
        VGFWORD w{' ', ' ', ' ', ' '};
        for (std::int64_t i = 0; i < 4 && 4 * (k - 1) + i < len; ++i) w[static_cast<std::size_t>(i)] = STR[static_cast<std::size_t>(4 * (k - 1) + i)];
        VGF.COMMENT(k) = w;
    }
}

void VGFFILLCOMMENT(VGFOBJECT& VGF, std::string_view STR) {
    // On this platform the login name is in USER when USERNAME is not set.
    std::string user = trim(VGFGETENV("USERNAME"));
    if (user.empty()) user = trim(VGFGETENV("USER"));
    std::string date;
    VGFFILLCOMMENT_DATETIME(date);
    std::string head = "User :" + user + "\r\nVeskflux Version 2005: \r\nCreation Date: " + date + "\r\n";
    if (head.size() > 256) head.resize(256);
    std::string text = trim(head);
    text.append(STR);
    VGFFILLCOMMENT2(VGF, text);
}

namespace {

bool write_wrapper(int NCOL, int NROW, std::span<const double> X, std::span<const double> DELR,
                   std::span<const double> DELC, double XMIN, double YMIN, double NODATA, std::string_view TEXT,
                   const std::string& FNAME, std::optional<int> IPREC, const VGFRANGE* range) {
    VGFOBJECT& o = VGFWRITEOBJ;
    // Whatever is left from an earlier call goes, the value range included:
    // a raster of only NODATA must not carry the range of the previous one.
    VGFDEALLOCATEX(o);
    if (o.IU > 0 && fio::is_open(o.IU)) fio::close(o.IU);
    o = VGFOBJECT{};
    o.IPREC = IPREC.value_or(4);
    o.NCOL = NCOL;
    o.NROW = NROW;
    o.XMIN = XMIN;
    o.YMIN = YMIN;
    o.NODATA = NODATA;

    auto release = [] {
        VGFDEALLOCATEX(VGFWRITEOBJ);
        return false;
    };
    const std::size_t nc = static_cast<std::size_t>(std::max(NCOL, 0));
    const std::size_t nr = static_cast<std::size_t>(std::max(NROW, 0));
    if (DELR.size() == 1 && DELC.size() == 1) {
        o.IEQ = 0;
        o.DX = DELR[0];
        o.DY = DELC[0];
        o.XMAX = XMIN + static_cast<double>(NCOL) * o.DX;
        o.YMAX = YMIN + static_cast<double>(NROW) * o.DY;
    } else {
        // Widths and heights must cover the grid; reading past them would
        // make up edges.
        if (DELR.size() < nc || DELC.size() < nr) return release();
        if (!VGFALLOCATESXY(o)) return release();
        o.IEQ = 1;
        double sum = 0.0;
        for (std::size_t i = 0; i < nc; ++i) sum += DELR[i];
        o.XMAX = XMIN + sum;
        sum = 0.0;
        for (std::size_t i = 0; i < nr; ++i) sum += DELC[i];
        o.YMAX = YMIN + sum;
        o.SX(0) = o.XMIN;
        for (std::size_t i = 1; i <= nc; ++i) o.SX(static_cast<vesk::index_t>(i)) = o.SX(static_cast<vesk::index_t>(i - 1)) + DELR[i - 1];
        o.SY(0) = o.YMAX;
        for (std::size_t i = 1; i <= nr; ++i) o.SY(static_cast<vesk::index_t>(i)) = o.SY(static_cast<vesk::index_t>(i - 1)) - DELC[i - 1];
    }
    if (X.size() < nc * nr) return release();
    // The caller's values go to the file as they are: a raster-sized copy
    // into X would be one more pass and, on every call, fresh pages.
    const std::span<const double> values = X.first(nc * nr);

    VGFFILLCOMMENT(o, TEXT);

    const std::string name = trim(FNAME);
    std::size_t cut = name.find_last_of('/');
    if (cut == std::string::npos) cut = name.find_last_of('\\');
    if (cut != std::string::npos) VESK_UTL::VESK_UTL_CREATEDIR(name.substr(0, cut + 1));

    const bool ok = write_file(o, FNAME, 0, &values, range);
    VGFDEALLOCATEX(o);
    if (o.IU > 0 && fio::is_open(o.IU)) fio::close(o.IU);
    o.IU = 0;
    return ok;
}

}  // namespace

bool VGFWRITE_WRAPPER(int NCOL, int NROW, std::span<const double> X, std::span<const double> DELR,
                      std::span<const double> DELC, double XMIN, double YMIN, double NODATA,
                      std::string_view TEXT, const std::string& FNAME, std::optional<int> IPREC) {
    // Every way out of the writer, the failing ones too, stops the timer.
    TIMING_TIC("IO", "VGFWRITE");
    const bool ok = write_wrapper(NCOL, NROW, X, DELR, DELC, XMIN, YMIN, NODATA, TEXT, FNAME, IPREC, nullptr);
    TIMING_TOC("IO", "VGFWRITE");
    return ok;
}

bool VGFWRITE_WRAPPER(const VGFRANGE& RANGE, int NCOL, int NROW, std::span<const double> X,
                      std::span<const double> DELR, std::span<const double> DELC, double XMIN, double YMIN,
                      double NODATA, std::string_view TEXT, const std::string& FNAME, std::optional<int> IPREC) {
    TIMING_TIC("IO", "VGFWRITE");
    const bool ok = write_wrapper(NCOL, NROW, X, DELR, DELC, XMIN, YMIN, NODATA, TEXT, FNAME, IPREC, &RANGE);
    TIMING_TOC("IO", "VGFWRITE");
    return ok;
}

}  // namespace VESK_VGF
