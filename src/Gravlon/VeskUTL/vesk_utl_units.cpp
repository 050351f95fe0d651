/*
 * Finds free unit numbers, opens text and direct-access files on them, and closes or deletes files
 * by unit. The text opener takes its unit from the bounded search; the direct-access openers use
 * the unbounded one, and only when the caller passes 0. Opens of existing files test the name
 * first, so a blank or absent name gets its own message before OSD_OPEN2 is tried. A search
 * reserves nothing: the number stays free until a file is opened on it, so the open must follow
 * before the next search.
 */
#include "vesk_utl_units.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "osd_open.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "text_fields.hpp"
#include "stop_exchange.hpp"

namespace VESK_UTL {

namespace {

constexpr int kFirstUnit = 20;

// Callers rely on this not returning: the openers have no return after it and would carry on with
// an unusable unit or mode.
[[noreturn]] void error_stop(const std::string& txt) {
    VESK_UTL_PRINTTEXT(txt, 2);
    vesk::stop(1);  // not reached: type 2 stops
}

// A unit from GETUNIT, or a stop naming the file when none is free: opening
// on unit 0 would take over the console.
int free_unit_or_stop(const std::string& failure) {
    const int iu = GETUNIT();
    if (iu == 0) error_stop(failure);
    return iu;
}

// The mode must be exactly one character, in either case: for 'W' the second test compares with
// 'W' - 'A' + 'a' = 'w'. A longer text such as "WR" matches no mode.
bool mode_is(std::string_view mode, char upper) {
    const std::string_view m = cfn::text(mode);
    return m.size() == 1 && (m[0] == upper || m[0] == static_cast<char>(upper - 'A' + 'a'));
}

void log_lines(int lu, const std::string& first, const std::string& second) {
    fio::write_line(lu, fio::list_record({first}));
    fio::write_line(lu, fio::list_record({second}));
}

}  // namespace

int GETUNIT() {
    // The upper limit is read at each call, so a changed LAST_SEARCH_UNIT takes effect at once;
    // the number in the message below is fixed text.
    const int iu = CFN_GETLUN(kFirstUnit, units_detail::LAST_SEARCH_UNIT);
    if (iu > 0) return iu;
    mpi_stop::hold(fio::list_record({"Can not open more than 5000 files simultaneously!"}) + '\n');
    return 0;
}

int VESK_UTL_GETUNIT(std::optional<int> IU) {
    // With units 20 and 21 open the default call gives 22. There is no upper limit, and so no 0
    // for "none free" as in GETUNIT.
    int iu = IU.value_or(kFirstUnit);
    while (fio::is_open(iu)) ++iu;
    return iu;
}

void VESK_UTL_CLOSEUNITS() {
    // Only the open units are visited: probing all ten thousand numbers
    // costs more than the closes whenever few files are open.
    for (const int iu : fio::open_units()) {
        if (iu < 10 || iu > 9999) continue;
        fio::Unit* u = fio::find_unit(iu);
        if (u == nullptr) continue;
        // The name is copied while the unit is still open, because the error message needs it
        // after the close.
        const std::string name = u->name();
        if (const int rc = fio::close(iu))
            vesk::stop(2, "Error closing file " + name + ": " + fio::ios_text(rc));
    }
}

void VESK_UTL_DELETE_BY_UNIT(int IU) {
    fio::Unit* u = fio::find_unit(IU);
    // The console is left alone too, as it has no file to delete.
    if (u == nullptr || u->is_console()) return;
    const std::string name = u->name();
    if (const int rc = fio::close(IU))
        vesk::stop(2, "Error closing file " + name + ": " + fio::ios_text(rc));
    std::error_code ec;
    std::filesystem::remove(name, ec);  // a file that is gone already is no error
    if (ec) vesk::stop(2, "Error deleting file " + name + ": " + ec.message());
}

// IU is output only: its incoming value is ignored, unlike in the direct-access openers.
void VESK_UTL_OPENASC(int& IU, std::string_view FNAME, std::string_view MODE) {
    const std::string name = text_fields::rtrim_pad(FNAME);
    IU = free_unit_or_stop("Cannot open sequential file: [" + name + "]");

    std::string options;
    if (mode_is(MODE, 'W')) {
        options = "WRITE,UNKNOWN,FORMATTED";
    } else if (mode_is(MODE, 'R')) {
        VESK_UTL_MODEL1CHECKFNAME(FNAME);
        options = "READONLY,SHARED,OLD,FORMATTED";
    } else if (mode_is(MODE, 'A')) {
        VESK_UTL_MODEL1CHECKFNAME(FNAME);
        options = "OLD,FORMATTED,APPEND";
    } else {
        error_stop("Wrong open statement, cannot open sequential file: [" + name + "]");
    }
    if (OSD_OPEN2(IU, 0, FNAME, options) != 0)
        error_stop("Cannot open sequential file: [" + name + "]");
}

void VESK_UTL_OPENVGF(int& IU, std::string_view FNAME, std::string_view MODE, int RECL) {
    if (IU == 0) IU = VESK_UTL_GETUNIT();
    std::string options;
    if (mode_is(MODE, 'W')) {
        options = "REPLACE,UNFORMATTED,DIRECT";
    } else if (mode_is(MODE, 'R')) {
        VESK_UTL_MODEL1CHECKFNAME(FNAME);
        options = "READONLY,SHARED,OLD,UNFORMATTED,DIRECT";
    }
    // A mode other than W or R arrives here with empty options and without a name test.
    if (OSD_OPEN2(IU, RECL, FNAME, options) != 0)
        error_stop("Can not open indexed file: " + text_fields::rtrim_pad(FNAME));
}

void VESK_UTL_MODEL1CHECKFNAME(std::string_view FNAME, int LU) {
    if (CFN_LENGTH(FNAME) == 0) {
        if (LU == 0) error_stop("No file given");
        if (LU > 0) log_lines(LU, "Error:", "  No file given");
        return;  // one report for a blank name, not a second "does not exist"
    }

    // Blanks and control characters before the name do not belong to it.
    std::size_t start = 0;
    while (start < FNAME.size() && static_cast<unsigned char>(FNAME[start]) <= 32) ++start;
    const std::string name = text_fields::rtrim_pad(FNAME.substr(start));

    // A run-file entry may give a constant instead of a file. Only a number
    // actually read counts: a read that a slash ends ("/data/...") or a null
    // item reads none.
    double value = std::numeric_limits<double>::quiet_NaN();
    // "0.5" is accepted here without looking for a file. The NaN start value shows whether a
    // number was stored, since the read can also succeed without storing one.
    if (!name.empty() && fio::read_list(name, {&value}) == 0 && !std::isnan(value)) return;

    if (!name.empty() && (fio::unit_of(name) >= 0 || fio::exists(name))) return;

    if (LU == 0) error_stop("File " + name + " does not exist !");
    if (LU > 0) log_lines(LU, "Error:", name + " does not exist!");
}

std::string VESK_UTL_GETFNAME(std::string_view LINE) {
    constexpr std::size_t kNameLen = 256;
    char quote = '\'';
    std::size_t first = LINE.find(quote);
    if (first == std::string_view::npos) {
        quote = '"';
        first = LINE.find(quote);
    }

    const std::string_view text = cfn::text(LINE);
    if (first == std::string_view::npos) {
        const std::size_t sep = text.find_last_of(" ,");
        const std::string_view name = sep == std::string_view::npos ? text : text.substr(sep + 1);
        return std::string(name.substr(0, kNameLen));
    }

    const std::size_t last = LINE.rfind(quote);
    // First and last quote at the same position means that there is only one.
    if (last == first) {
        VESK_UTL_PRINTTEXT("", 0);
        VESK_UTL_PRINTTEXT(std::string("Missing second quote ") + quote + " in line:", 0);
        VESK_UTL_PRINTTEXT(std::string(text), 0);
        error_stop("");
    }
    return std::string(LINE.substr(first + 1, std::min(last - first - 1, kNameLen)));
}

namespace {

// One 4-byte record of the raster file as an integer or a real.
template <class T>
int read_unit_item(int iu, std::int64_t rec, T& value) {
    // Returns the status instead of stopping, so that the caller can tolerate a record that is
    // absent; must_read makes the same failure fatal.
    fio::URecordReader r;
    if (const int rc = r.read_direct(iu, rec)) return rc;
    return r.get(value);
}

template <class T>
T must_read(int iu, std::int64_t rec) {
    T value{};
    if (const int rc = read_unit_item(iu, rec, value)) fio::fatal(iu, rc);
    return value;
}

}  // namespace

void VESK_UTL_READOPENFILE(int& IU, int& NROW, int& NCOL, std::string_view FNAME, double& NODATA,
                           double& XMIN, double& YMIN, double& XMAX, double& YMAX, double& CS,
                           int& IEQ, int& ITB) {
    const std::string name = text_fields::rtrim_pad(FNAME);
    if (IU == 0) IU = VESK_UTL_GETUNIT();
    VESK_UTL_MODEL1CHECKFNAME(FNAME);
    if (OSD_OPEN2(IU, 4, FNAME, "READONLY,SHARED,OLD,UNFORMATTED,DIRECT") != 0)
        error_stop("Can not open indexed file: " + name);
    if (IU < 1) error_stop("Can not open " + name + " for reading!");

    NCOL = must_read<std::int32_t>(IU, 2);
    NROW = must_read<std::int32_t>(IU, 3);
    // The file stores both X limits before both Y limits, unlike the argument list.
    XMIN = must_read<float>(IU, 4);
    XMAX = must_read<float>(IU, 5);
    YMIN = must_read<float>(IU, 6);
    YMAX = must_read<float>(IU, 7);
    NODATA = must_read<float>(IU, 10);
    // Set before the flag record is read, because the early return and a plain flag of 0 or 1 both
    // leave it at this value.
    ITB = 0;

    std::int32_t flags = 0;
    if (read_unit_item(IU, 11, flags) != 0) return;
    IEQ = flags;

    // Any other integer means that more than the first byte may be in use. On a little-endian
    // machine the bytes 0, 1, 0, 0 read as 256 and are split into IEQ 0 and ITB 1.
    if (IEQ != 0 && IEQ != 1) {
        // The flag record holds four bytes: IEQ, ITB, 0, 0.
        std::array<std::byte, 4> b{};
        if (fio::unit(IU).read_direct(11, b) == 0) {
            IEQ = static_cast<std::int8_t>(b[0]);
            ITB = static_cast<std::int8_t>(b[1]);
        } else {
            VESK_UTL_PRINTTEXT("Vesk can not read IEQ,ITB properly!", 0);
        }
    }

    if (IEQ == 0) {
        const float dx = must_read<float>(IU, 12);
        const float dy = must_read<float>(IU, 13);
        // Compared exactly, as the stored single-precision values, because CS can carry only one
        // cell size.
        if (dx != dy) error_stop(name + ": dx ne dy");
        CS = dx;
    } else {
        CS = 0.0;
        VESK_UTL_PRINTTEXT("Non-equidistantial VGF is used!", 0);
    }
}

}  // namespace VESK_UTL
