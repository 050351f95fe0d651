// Reading VGF raster files, and the open step the writers share.
#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <span>
#include <vector>

#include "cfn_numeric.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vuv7mpi.hpp"
#include "vesk_clock.hpp"
#include "vesk_console.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_internal.hpp"
#include "vesk_vgf_lib.hpp"

namespace VESK_VGF {

namespace {

using vgf_detail::print_line;
using vgf_detail::trim;

static_assert(sizeof(VGFWORD) == 4, "comment words are read and written as 4 raw bytes");

// Seconds between two looks for a raster that another program has not
// written yet.
constexpr double kWaitSeconds = 10.0;

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool eq = std::filesystem::equivalent(a, b, ec);
    return !ec && eq;
}

template <class T>
std::span<std::byte> read_bytes_of(T& v) {
    return std::as_writable_bytes(std::span<T, 1>(&v, 1));
}

// Reads one item of sizeof(T) bytes: the next one of a stream unit, or the
// start of record IREC of a direct-access unit.
template <class T>
bool read_vgf_item(fio::Unit& u, int IBIN, std::int64_t IREC, T& value) {
    T got{};
    const int e = IBIN == 1 ? u.stream_read(read_bytes_of(got)) : u.read_direct(IREC, read_bytes_of(got));
    if (e != 0) return false;
    value = got;
    return true;
}

// Skips n bytes of a stream unit (the unused half of an 8-byte record).
bool skip_stream(fio::Unit& u, std::size_t n) {
    std::array<std::byte, 8> pad{};
    return n == 0 || u.stream_read(std::span<std::byte>(pad.data(), std::min(n, pad.size()))) == 0;
}

// Bytes of the file from the current position of a stream unit, or from the
// start of record REC of a direct-access unit, to its end.
std::int64_t bytes_left(fio::Unit& u, int IBIN, std::int64_t REC, int IPREC) {
    std::int64_t size = 0;
    if (u.size(size) != 0) return 0;
    const std::int64_t from = IBIN == 1 ? u.tell() : (REC - 1) * IPREC;
    return std::max<std::int64_t>(size - from, 0);
}

void open_failed(const std::string& name, int ios) {
    print_line("Error opening " + name + "\rStatus: " + std::to_string(ios) + " " + fio::ios_text(ios));
}

// The answer to the overwrite question: only a console user can give one, so
// a batch run keeps the existing file.
bool may_overwrite(const std::string& name) {
    print_line(name + " exists, overwrite it?");
    if (!vesk::console_is_interactive()) return false;
    std::string answer;
    if (fio::unit(5).read_record(answer) != 0 || answer.empty()) return false;
    return answer[0] == 'Y' || answer[0] == 'y';
}

// First record of the comment block.
std::int64_t read_comment_record(const VGFOBJECT& VGF) {
    const std::int64_t nc = VGF.NCOL;
    const std::int64_t nr = VGF.NROW;
    return 12 + 2 * (std::abs(VGF.IEQ - 1) + VGF.ITB) + nc * nr + VGF.IEQ * (nc + nr);
}

}  // namespace

bool VGFREADREAL(int IBIN, int IU, const VGFOBJECT& VGF, std::int64_t IREC, double& RVAL) {
    fio::Unit* u = IU > 0 ? fio::find_unit(IU) : nullptr;
    if (u == nullptr) return false;
    if (VGF.IPREC == 4) {
        float f = 0.0f;
        if (!read_vgf_item(*u, IBIN, IREC, f)) return false;
        RVAL = static_cast<double>(f);
        return true;
    }
    if (VGF.IPREC == 8) return read_vgf_item(*u, IBIN, IREC, RVAL);
    return false;
}

bool VGFREADINTEGER(int IBIN, int IU, const VGFOBJECT& VGF, std::int64_t IREC, int& IVAL) {
    fio::Unit* u = IU > 0 ? fio::find_unit(IU) : nullptr;
    if (u == nullptr) return false;
    if (IBIN == 1 && VGF.IPREC == 8) {
        std::array<std::int32_t, 2> pair{};
        if (u->stream_read(std::as_writable_bytes(std::span(pair))) != 0) return false;
        IVAL = pair[0];
        return true;
    }
    std::int32_t v = 0;
    if (!read_vgf_item(*u, IBIN, IREC, v)) return false;
    IVAL = v;
    return true;
}

void VGFGETILAY(VGFOBJECT& VGF, std::string_view FNAME) {
    VGF.ILAY = 0;
    std::string_view name = FNAME.substr(0, std::min<std::size_t>(FNAME.size(), 256));
    // Only the file's own name: a folder such as "L5/" is no layer.
    const std::size_t sep = name.find_last_of("/\\");
    if (sep != std::string_view::npos) name.remove_prefix(sep + 1);
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t l = upper.rfind('L');
    const std::size_t ext = upper.rfind(".VGF");
    if (l == std::string::npos || ext == std::string::npos || l + 1 >= ext) return;
    std::int32_t ilay = 0;
    if (fio::read_list(name.substr(l + 1, ext - l - 1), {&ilay}) == 0) VGF.ILAY = ilay;
}

bool VGFOPEN(int& IU, const std::string& FNAME, VGFOBJECT& VGF, std::string_view ACTION, int IBIN,
             std::optional<int> IQUESTION) {
    const std::string action = trim(ACTION);
    const char kind = action.empty() ? ' ' : action[0];
    if (kind != 'R' && kind != 'W') {
        print_line("Opening Status [ " + action + " ] not recognized");
        return false;
    }
    // The connections this object (or the caller's IU) held before: only those
    // may be taken over or closed here.
    const int own_candidates[2] = {IU, VGF.IU};
    IU = 0;
    const std::string name = trim(FNAME);
    if (name.empty()) {
        print_line("No VGF filename given!");
        return false;
    }
    // An output name is used exactly as built; only an input name is looked
    // up once more whatever its case.
    const fio::Lookup lookup = kind == 'W' ? fio::Lookup::Exact : fio::Lookup::Input;
    const bool exists = fio::exists(name, lookup);
    const bool read_write = kind == 'R' && action == "RW";

    if (exists) {
        const std::string found = kind == 'W' ? fio::normalize_path(name) : fio::resolve_input_path(name);
        int own = 0;
        for (int c : own_candidates) {
            if (c > 0 && fio::is_open(c) && same_file(fio::unit_name(c), found)) {
                own = c;
                break;
            }
        }
        if (own > 0) {
            fio::Unit& u = fio::unit(own);
            const bool fits = (u.action() == fio::Action::Read && kind == 'R') ||
                              (u.action() == fio::Action::Write && kind == 'W') ||
                              (u.action() == fio::Action::ReadWrite && action.size() == 2);
            std::int32_t word = 0;
            if (fits && IBIN == 0 && u.access() == fio::Access::Direct && u.read_direct(1, read_bytes_of(word)) == 0) {
                IU = own;
                VGF.IPREC = static_cast<int>((static_cast<std::int64_t>(word) - 247) / 256);
                return true;
            }
            fio::close(own);
            if (VGF.IU == own) VGF.IU = 0;
        }
        // Another raster (or routine) has the file open: leave its connection
        // alone. Two readers can share the file; a writer on either side cannot.
        if (const int other = fio::unit_of(name, lookup); other >= 0) {
            const fio::Unit* o = fio::find_unit(other);
            const bool they_write = o != nullptr && o->action() != fio::Action::Read;
            if (they_write || kind == 'W' || (read_write && IBIN == 0)) {
                open_failed(name, fio::IOS_IN_USE);
                return false;
            }
        }
    }

    fio::OpenSpec spec;
    spec.form = fio::Form::Unformatted;
    if (kind == 'R') {
        if (!exists) {
            print_line("Cannot find " + name);
            return false;
        }
        const int iu = VESK_UTL::GETUNIT();
        if (iu <= 0) return false;
        VGF.IPREC = VESK_UTL::UTL_GETRECORDLENGTH(name);
        spec.status = fio::Status::Old;
        if (IBIN == 1) {
            spec.access = fio::Access::Stream;
            spec.action = fio::Action::Read;
        } else {
            spec.access = fio::Access::Direct;
            spec.recl = VGF.IPREC;
            spec.action = read_write ? fio::Action::ReadWrite : fio::Action::Read;
        }
        if (const int e = fio::open(iu, name, spec); e != 0) {
            open_failed(name, e);
            return false;
        }
        IU = iu;
        return true;
    }

    if (IQUESTION.value_or(0) == 1 && exists && !may_overwrite(name)) return false;
    const int iu = VESK_UTL::GETUNIT();
    if (iu <= 0) return false;
    spec.status = fio::Status::Replace;
    if (IBIN == 1) {
        spec.access = fio::Access::Stream;
        spec.action = fio::Action::Write;
    } else {
        spec.access = fio::Access::Direct;
        spec.recl = VGF.IPREC;
        spec.action = fio::Action::ReadWrite;
    }
    if (const int e = fio::open(iu, name, spec); e != 0) {
        open_failed(name, e);
        return false;
    }
    IU = iu;
    return true;
}

bool VGFREADDIM(int IBIN, VGFOBJECT& VGF) {
    if (VGF.IU < 1) return false;
    fio::Unit* u = fio::find_unit(VGF.IU);
    if (u == nullptr) return false;
    // Only 4- and 8-byte values are read; another record length would read
    // the records at the wrong places.
    if (VGF.IPREC != 4 && VGF.IPREC != 8) return false;
    const int L = VGF.IPREC;
    const int iu = VGF.IU;

    if (IBIN == 1 && !skip_stream(*u, static_cast<std::size_t>(L))) return false;
    if (!VGFREADINTEGER(IBIN, iu, VGF, 2, VGF.NCOL)) return false;
    if (!VGFREADINTEGER(IBIN, iu, VGF, 3, VGF.NROW)) return false;
    // Negative counts come only from a damaged file; every size and record
    // number below is made from them.
    if (VGF.NCOL < 0 || VGF.NROW < 0) return false;
    if (!VGFREADREAL(IBIN, iu, VGF, 4, VGF.XMIN)) return false;
    if (!VGFREADREAL(IBIN, iu, VGF, 5, VGF.XMAX)) return false;
    if (!VGFREADREAL(IBIN, iu, VGF, 6, VGF.YMIN)) return false;
    if (!VGFREADREAL(IBIN, iu, VGF, 7, VGF.YMAX)) return false;
    if (!VGFREADREAL(IBIN, iu, VGF, 8, VGF.VMIN)) return false;
    if (!VGFREADREAL(IBIN, iu, VGF, 9, VGF.VMAX)) return false;
    if (!VGFREADREAL(IBIN, iu, VGF, 10, VGF.NODATA)) return false;

    std::array<std::int8_t, 4> flags{};
    const int e = IBIN == 1 ? u->stream_read(std::as_writable_bytes(std::span(flags)))
                            : u->read_direct(11, std::as_writable_bytes(std::span(flags)));
    if (e != 0) return false;
    if (IBIN == 1 && L == 8 && !skip_stream(*u, 4)) return false;
    VGF.IEQ = flags[0] >= 1 ? 1 : 0;
    VGF.ITB = flags[1] >= 1 ? 1 : 0;

    std::int64_t next = 12;
    if (VGF.IEQ == 0) {
        if (!VGFREADREAL(IBIN, iu, VGF, 12, VGF.DX)) return false;
        if (!VGFREADREAL(IBIN, iu, VGF, 13, VGF.DY)) return false;
        next = 14;
    }
    if (VGF.ITB == 1) {
        if (!VGFREADREAL(IBIN, iu, VGF, next, VGF.TOP)) return false;
        if (!VGFREADREAL(IBIN, iu, VGF, next + 1, VGF.BOT)) return false;
        next += 2;
    }
    if (IBIN == 0) {
        // A connected raster keeps its values in the file and may be read
        // while its writer is still at work, so its value block may be short;
        // but the edge arrays and the work rows of a scaled or window read
        // are sized by the counts: a count beyond the records of the file is
        // a damaged header, not a request for that much memory. (A stream
        // read checks the whole value block before it allocates it.)
        const std::int64_t records = bytes_left(*u, IBIN, 1, L) / L;
        if (VGF.NCOL > records || VGF.NROW > records) return false;
    }
    if (VGF.IEQ == 1) {
        const std::int64_t nc = VGF.NCOL;
        const std::int64_t nr = VGF.NROW;
        // A damaged header must not make us allocate what the file cannot hold.
        if (bytes_left(*u, IBIN, next, L) < (nc + nr) * L) return false;
        VGFDEALLOCATEX(VGF);
        if (!VGFALLOCATESXY(VGF)) return false;
        double dx = DBL_MAX;
        double dy = DBL_MAX;
        for (std::int64_t i = 1; i <= nc; ++i) {
            if (!VGFREADREAL(IBIN, iu, VGF, next++, VGF.SX(i))) return false;
            dx = std::min(dx, VGF.SX(i));
        }
        for (std::int64_t i = 1; i <= nr; ++i) {
            if (!VGFREADREAL(IBIN, iu, VGF, next++, VGF.SY(i))) return false;
            dy = std::min(dy, VGF.SY(i));
        }
        VGF.DX = dx;
        VGF.DY = dy;
        VGF.SX(0) = VGF.XMIN;
        for (std::int64_t i = 1; i <= nc; ++i) VGF.SX(i) = VGF.SX(i - 1) + VGF.SX(i);
        VGF.SY(0) = VGF.YMAX;
        for (std::int64_t i = 1; i <= nr; ++i) VGF.SY(i) = VGF.SY(i - 1) - VGF.SY(i);
    }
    return true;
}

bool VGFREADDATA(int IBIN, VGFOBJECT& VGF) {
    if (VGF.IU < 1 || IBIN == 0) return true;
    fio::Unit* u = fio::find_unit(VGF.IU);
    if (u == nullptr) return false;
    const std::int64_t n = static_cast<std::int64_t>(std::max(VGF.NCOL, 0)) * std::max(VGF.NROW, 0);
    const int L = VGF.IPREC == 4 ? 4 : 8;
    // Counted in values, so nothing overflows. A grid without rows (or
    // columns) has no values to check, but its edge arrays would still be
    // sized by the other count: that count must fit the file as well.
    const std::int64_t values_left = bytes_left(*u, IBIN, 0, L) / L;
    if (VGF.IXV != 2 && n > values_left) return false;
    if (VGF.NCOL > values_left || VGF.NROW > values_left) return false;
    // 4-byte values come through storage kept from call to call and X takes
    // them all, so neither is cleared first. X reads as a fresh allocation
    // (zero) after a failed read, as when it was cleared; an X of this shape
    // already there keeps its values then.
    const bool widen = VGF.IXV == 0 && VGF.IPREC == 4;
    const bool fresh = !(VGF.X.allocated() && VGF.X.extent(1) == std::max(VGF.NCOL, 0) &&
                         VGF.X.extent(2) == std::max(VGF.NROW, 0));
    if (!(widen ? vgf_detail::allocate_x_for_overwrite(VGF) : VGFALLOCATEX(VGF))) return false;
    double* dst = nullptr;
    if (VGF.IXV == 0) dst = VGF.X.data();
    if (VGF.IXV == 1) dst = VGF.V.data();
    if (dst == nullptr || n == 0) return true;
    const auto count = static_cast<std::size_t>(n);
    if (VGF.IPREC == 4) {
        thread_local std::vector<float> tmp;
        if (tmp.size() < count) tmp.resize(count);
        if (u->stream_read(std::as_writable_bytes(std::span(tmp.data(), count))) != 0) {
            if (widen && fresh) std::fill_n(dst, count, 0.0);
            return false;
        }
        cfn::to_doubles(std::span<const float>(tmp.data(), count), std::span<double>(dst, count));
        return true;
    }
    return u->stream_read(std::as_writable_bytes(std::span<double>(dst, count))) == 0;
}

void VGFGETCOMMENT(VGFOBJECT& VGF, int IBIN) {
    fio::Unit* u = VGF.IU > 0 ? fio::find_unit(VGF.IU) : nullptr;
    if (u == nullptr) return;
    const int L = VGF.IPREC == 8 ? 8 : 4;
    const std::int64_t c = read_comment_record(VGF);
    const int iu = VGF.IU;

    int flag = 0;
    if (!VGFREADINTEGER(IBIN, iu, VGF, c, flag)) return;
    std::array<int, 1> lowest_bit{};
    VESK_UTL::VESK_UTL_FILLARRAY(lowest_bit, 1, flag);
    if (flag <= 0 || lowest_bit[0] == 0) return;
    int n = 0;
    if (!VGFREADINTEGER(IBIN, iu, VGF, c + 1, n)) return;
    const std::int64_t words = std::max(n, 0);
    // A word count the file cannot hold is a damaged block, not a request to
    // allocate that much.
    if (bytes_left(*u, IBIN, c + 2, L) < words * 4) return;
    VGF.COMMENT.deallocate();
    VGF.COMMENT.allocate(words);
    if (words == 0) return;
    if (IBIN == 1) {
        u->stream_read(std::as_writable_bytes(std::span<VGFWORD>(VGF.COMMENT.data(), static_cast<std::size_t>(words))));
        return;
    }
    if (L == 4) {
        for (std::int64_t k = 1; k <= words; ++k) {
            if (u->read_direct(c + 1 + k, std::as_writable_bytes(std::span<VGFWORD, 1>(&VGF.COMMENT(k), 1))) != 0)
                return;
        }
        return;
    }
    for (std::int64_t k = 1; k <= words; k += 2) {
        const std::size_t nw = k == words ? 1 : 2;
        if (u->read_direct(c + 1 + (k + 1) / 2, std::as_writable_bytes(std::span<VGFWORD>(&VGF.COMMENT(k), nw))) != 0)
            return;
    }
}

bool VGFREAD(VGFOBJECT& VGF, const std::string& FNAME, int IACCESS) {
    const std::string name = trim(FNAME);
    // Another program may still be writing the raster: wait for it. A blank
    // name can never appear, so it goes straight to the open's message.
    if (!name.empty() && !fio::exists(name)) {
        // Named in full: a relative name is looked for in the current
        // folder, which the user may not think of. Every process of a
        // partitioned run reads the same rasters and waits alike: the first
        // says so for all.
        if (VUV7MPIMASTERWRITE()) {
            std::cout << "Veskflux keeps trying to find "
                      << std::filesystem::absolute(fio::normalize_path(name)).lexically_normal().string() << '\n'
                      << std::flush;
        }
        do {
            vesk::clock().sleep_seconds(kWaitSeconds);
        } while (!fio::exists(name));
    }
    const std::string action = IACCESS == -1 ? "RW" : "RO";
    const int ibin = IACCESS == 1 ? 1 : 0;
    VGFNULLIFY(VGF);
    if (!VGFOPEN(VGF.IU, name, VGF, action, ibin)) return false;

    auto fail = [&](const char* what) {
        print_line(std::string("Error occured reading ") + what + " from VGF\r" + name);
        if (ibin == 1) {
            fio::close(VGF.IU);
            VGF.IU = 0;
        }
        return false;
    };
    if (!VGFREADDIM(ibin, VGF)) return fail("DIMENSIONS");
    VGF.VGFNAME = name.substr(0, std::min<std::size_t>(name.size(), 256));
    if (!VGFREADDATA(ibin, VGF)) return fail("DATA");

    const int idate = VESK_UTL::UTL_VGFGETDATE(name, &VGF.DAYFRACTION, &VGF.IYR, &VGF.IMH, &VGF.IDY, &VGF.IHR,
                                               &VGF.IMT, &VGF.ISEC);
    VGF.JULDATE = idate != 0 ? VESK_UTL::IDATETOJDATE(idate) : 0;
    VGFGETILAY(VGF, name);
    VGFGETCOMMENT(VGF, ibin);
    if (ibin == 1) {
        fio::close(VGF.IU);
        VGF.IU = 0;
    }
    return true;
}

}  // namespace VESK_VGF
