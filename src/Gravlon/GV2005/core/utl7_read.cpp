// Array readers: the array control record and the values it points to.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "gwf2bas7_util.hpp"
#include "listing_out.hpp"
#include "gwf2bas7zor.hpp"
#include "rdrs_gcd.hpp"
#include "rdrs_main.hpp"
#include "utl7.hpp"
#include "utl7_internal.hpp"
#include "text_fields.hpp"
#include "vesk_int.hpp"
#include "vuv7mpi_part.hpp"

using utl7::detail::CloseOnExit;
using utl7::detail::iw;
using utl7::detail::trim_right;
using utl7::detail::Words;

namespace {

using utl7::detail::kLineU2DREL;
constexpr std::size_t kLineShort = 200;
using utl7::detail::kFileNameLen;
constexpr std::size_t kFormatLen = 20;
constexpr std::size_t kNameLen = 24;
constexpr int kUtlReadUnit99 = utl7::kOpenCloseUnit;

// Reads one record of unit IN into a line of the given declared length.
std::string read_control_record(int in, std::size_t len) {
    std::string record;
    if (int e = fio::unit(in).read_record(record)) fio::fatal(in, e);
    std::string line = record.substr(0, std::min(len, record.size()));
    line.resize(len, ' ');
    return line;
}

bool is_free_keyword(const std::string& w) {
    return w == "CONSTANT" || w == "INTERNAL" || w == "EXTERNAL" || w == "OPEN/CLOSE";
}

bool is_raster_point_or_polygon(const std::string& fname) { return RDRS_KIND(fname) != RdrsKind::None; }

// A raster fills one layer of the model grid G (null before the grid is
// read); an array of another shape cannot take it.
void check_raster_shape(const GLOBAL::GLOBAL_DATA* G, const std::string& fname, const std::string& name, int II, int JJ,
                        int iout) {
    if (RDRS_KIND(fname) != RdrsKind::Vgf) return;
    if (G != nullptr && II == G->NUMROW && JJ == G->NUMCOL) return;
    const std::string msg = "FILE " + std::string(trim_right(fname)) + ": the raster cannot fill " +
                            std::string(trim_right(name)) + ", which is not a layer of the model grid";
    listing_out::line(iout, "");
    listing_out::line(iout, " " + msg);
    USTOP(msg);
}

std::string record_of(int in);

// The file of an OPEN/CLOSE record of unit in: a file that cannot be opened
// is reported with the record that names it.
void open_close_file(const std::string& fname, bool binary, CloseOnExit& guard, int in) {
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    spec.form = binary ? fio::Form::Unformatted : fio::Form::Formatted;
    const std::string name(trim_right(fname));
    if (int e = fio::open(kUtlReadUnit99, name, spec))
        vesk::stop(2, "Error opening file " + name + ": " + fio::ios_text(e) + " (OPEN/CLOSE in " + record_of(in) + ")");
    guard.opened = true;
}

bool is_format(const std::string& fmtin, std::string_view word) { return trim_right(fmtin) == word; }

// Formatted rows of a 2-D array: one read per row, list-directed for "(FREE)".
// This is the serial reading of the MPI layer's row reader (VUV7MPISETU2DREL
// and VUV7MPISETU2DINT).
template <class T>
void read_rows(int locat, const std::string& fmtin, std::span<T> a, int nrow, int ncol) {
    fio::UnitRecordSource src(locat);
    std::string err;
    const auto n = static_cast<std::size_t>(ncol);
    if (is_format(fmtin, "(FREE)")) {
        fio::ListReader rd(src);
        for (int i = 0; i < nrow; ++i) {
            if (int e = rd.read_array(a.subspan(static_cast<std::size_t>(i) * n, n), &err))
                fio::fatal(locat, err.empty() ? fio::ios_text(e) : err);
        }
    } else {
        const fio::Format& fmt = fio::cached_format(trim_right(fmtin));
        fio::FormattedReader rd(src);
        for (int i = 0; i < nrow; ++i) {
            if (int e = rd.read_array(fmt, a.subspan(static_cast<std::size_t>(i) * n, n), &err))
                fio::fatal(locat, err.empty() ? fio::ios_text(e) : err);
        }
    }
}

// All values of a 1-D list in one read.
void read_list_values(int locat, const std::string& fmtin, std::span<double> a) {
    fio::UnitRecordSource src(locat);
    std::string err;
    int e = 0;
    if (is_format(fmtin, "(FREE)")) {
        fio::ListReader rd(src);
        e = rd.read_array(a, &err);
    } else {
        fio::FormattedReader rd(src);
        e = rd.read_array(fio::cached_format(trim_right(fmtin)), a, &err);
    }
    if (e != 0) fio::fatal(locat, err.empty() ? fio::ios_text(e) : err);
}

// A partitioned run reads a layer array of the grid as the whole grid's
// array and keeps the window of its box with overlap; arrays of any other
// shape are read as they are.
bool window_of_grid(int nrow, int ncol) {
    if (!gwf2bas7_util::parallel_run()) return false;
    const GLOBAL::GLOBAL_DATA* G = GLOBAL::g;
    return G != nullptr && nrow == G->NUMROW && ncol == G->NUMCOL;
}

// The two records of a binary layer array (as ULASAV writes them): header,
// then the values from the start of the data record. Both are checked
// against the grid before a value is taken: a header of another grid, a data
// record of another size (doubles where floats belong, another grid) or a
// value that is no finite number is refused naming the file and record. In
// a partitioned run the records hold the whole grid's layer, of which each
// process keeps the window of its box with overlap.
template <class T>
void read_binary(int unit, std::span<T> a, int nrow, int ncol) {
    const bool window = window_of_grid(nrow, ncol);
    const int fcol = window ? PKSMPI_ZOR::GNCOL : ncol;
    const int frow = window ? PKSMPI_ZOR::GNROW : nrow;
    fio::URecordReader rec;
    if (int e = rec.read(unit)) fio::fatal(unit, e);
    constexpr std::size_t kHeaderBytes = 4 * 4 + 16 + 3 * 4;
    if (rec.size() != kHeaderBytes)
        fio::fatal(unit, "binary array header of " + std::to_string(rec.size()) + " bytes where " +
                             std::to_string(kHeaderBytes) + " belong");
    std::int32_t kstp = 0, kper = 0, hcol = 0, hrow = 0, ilay = 0;
    float pertim = 0.0f, totim = 0.0f;
    std::string text;
    int e = rec.get(kstp);
    if (e == 0) e = rec.get(kper);
    if (e == 0) e = rec.get(pertim);
    if (e == 0) e = rec.get(totim);
    if (e == 0) e = rec.get_text(text, 16);
    if (e == 0) e = rec.get(hcol);
    if (e == 0) e = rec.get(hrow);
    if (e == 0) e = rec.get(ilay);
    if (e != 0) fio::fatal(unit, e);
    if (hcol != fcol || hrow != frow)
        fio::fatal(unit, "binary array of " + std::to_string(hcol) + " columns and " + std::to_string(hrow) +
                             " rows where the grid has " + std::to_string(fcol) + " and " + std::to_string(frow));

    if (int e2 = rec.read(unit)) fio::fatal(unit, e2);
    std::vector<T> whole;
    std::span<T> into = a;
    if (window) {
        whole.resize(static_cast<std::size_t>(fcol) * static_cast<std::size_t>(frow));
        into = std::span<T>(whole);
    }
    const std::size_t want = into.size() * sizeof(T);
    if (rec.size() != want)
        fio::fatal(unit, "binary array record of " + std::to_string(rec.size()) + " bytes where " +
                             std::to_string(want) + " (" + std::to_string(into.size()) + " values of 4 bytes) belong");
    if (int e2 = rec.get_array(into.data(), into.size())) fio::fatal(unit, e2);
    if constexpr (std::is_floating_point_v<T>) {
        for (std::size_t i = 0; i < into.size(); ++i) {
            if (!std::isfinite(into[i]))
                fio::fatal(unit, "value " + std::to_string(i + 1) + " of the binary array is not a finite number");
        }
    }
    if (window) {
        const int oc = PKSMPI_ZOR::PARTIC1(PKSMPI_ZOR::MYPROC, 2);
        const int orow = PKSMPI_ZOR::PARTIR1(PKSMPI_ZOR::MYPROC, 2);
        for (int i = 1; i <= nrow; ++i) {
            for (int j = 1; j <= ncol; ++j) {
                a[static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ncol)] =
                    whole[static_cast<std::size_t>(oc + j - 2) +
                          static_cast<std::size_t>(orow + i - 2) * static_cast<std::size_t>(fcol)];
            }
        }
    }
}

std::string layer_suffix(int k) { return k >= 1 ? " FOR LAYER" + iw(k, 4) : std::string(); }

// Heading before formatted values of the 2-D readers.
void heading_formatted(const std::string& name, int k, int locat, const std::string& fmtin, int iout) {
    listing_out::line(iout, " ");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    std::string title = std::string(11, ' ') + name;
    if (k > 0) {
        title += " FOR LAYER" + iw(k, 4);
    } else if (k < 0) {
        title += " FOR CROSS SECTION";
    }
    listing_out::line(iout, title);
    listing_out::line(iout, " READING ON UNIT " + iw(locat, 4) + " WITH FORMAT: " + vuv7mpiutl::field(fmtin, kFormatLen));
}

// Heading before binary values; the real reader indents the name of a layer
// array only.
void heading_binary(const std::string& name, int k, int locat, int iout, bool indent_all) {
    listing_out::line(iout, " ");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    std::string title;
    if (k > 0) {
        title = std::string(11, ' ') + name + " FOR LAYER" + iw(k, 4);
    } else {
        title = std::string(indent_all ? 11 : 1, ' ') + name;
        if (k < 0) title += " FOR CROSS SECTION";
    }
    listing_out::line(iout, title);
    listing_out::line(iout, " READING BINARY ON UNIT " + iw(locat, 4));
}

// Where a record of unit in is: its file and record, for messages that the
// console alone must make clear.
std::string record_of(int in) {
    if (fio::Unit* u = fio::find_unit(in)) {
        return "file " + std::string(trim_right(u->name())) + ", record " + std::to_string(u->record_number());
    }
    return "unit " + std::to_string(in);
}

// The control record came from unit in: the stop names its file and record,
// and what is missing when a word is (WHAT), so that the console alone shows
// which line to mend.
[[noreturn]] void bad_control_record(const std::string& name, int k, const std::string& cntrl, int in, int iout,
                                     const std::string& what = "") {
    listing_out::line(iout, "");
    listing_out::line(iout, " ERROR READING ARRAY CONTROL RECORD FOR " + name + layer_suffix(k) + ":");
    listing_out::line(iout, " " + cntrl);
    if (!what.empty()) listing_out::line(iout, " " + what);
    USTOP("ERROR READING ARRAY CONTROL RECORD FOR " + std::string(trim_right(name)) + layer_suffix(k) + " in " +
          record_of(in) + ": " + (what.empty() ? "" : what + ": ") + std::string(trim_right(cntrl)));
}

// A word the record needs that is not there: read as a number it would be
// 0, and the array would be zeros without a word of why.
void require_word(const Words& w, const char* what, const std::string& name, int k, const std::string& cntrl, int in,
                  int iout) {
    if (w.blank()) bad_control_record(name, k, cntrl, in, iout, std::string("THE RECORD GIVES NO ") + what);
}

// The unit a control record reads its values from must hold data: a unit
// that no entry of the name file opens, or the file of another package (a
// missing control record makes the first line of values one, and its first
// number a unit), is refused naming the file whose record it is, before a
// value is read from the wrong file.
bool is_package_unit(int unit) {
    const GLOBAL::GLOBAL_DATA* G = GLOBAL::g;
    if (G == nullptr || !G->IPKUNIT.allocated()) return false;
    for (const int u : G->IPKUNIT) {
        if (u == unit) return true;
    }
    return false;
}

void check_value_unit(const std::string& name, int k, const std::string& cntrl, int in, int iout, int locat) {
    if (locat == 0 || locat == in) return;
    std::string fault;
    const long long unit = vesk::wide_abs(locat);
    const fio::Unit* u = unit <= 2147483647LL ? fio::find_unit(static_cast<int>(unit)) : nullptr;
    if (u == nullptr) {
        fault = "UNIT " + std::to_string(unit) + " THAT NO ENTRY OF THE NAME FILE OPENS";
    } else if (is_package_unit(static_cast<int>(unit))) {
        fault = "UNIT " + std::to_string(unit) + ", WHICH IS THE INPUT FILE " + std::string(trim_right(u->name())) +
                " OF ANOTHER PACKAGE";
    } else {
        return;
    }
    listing_out::line(iout, "");
    listing_out::line(iout, " ARRAY CONTROL RECORD FOR " + name + layer_suffix(k) + " READS ITS VALUES FROM " + fault +
                                ":");
    listing_out::line(iout, " " + cntrl);
    bad_control_record(name, k, cntrl, in, iout);
}

// What the control record says, whichever form it has.
struct UtlReadControl {
    int locat = 0;
    std::string fmtin = vuv7mpiutl::field("", kFormatLen);
    int iprn = 0;
    bool open_close = false;
    bool handled = false;  // a raster, point or polygon file filled the array
};

// Where the values are by the first word of a free-format control record:
// nowhere for CONSTANT, the input file, another unit, or the file named next
// (OPEN/CLOSE, on unit 99).
void locate_values(const std::string& first, Words& w, int in, UtlReadControl& c, const std::string& name, int k,
                   int iout) {
    if (first == "CONSTANT") {
        c.locat = 0;
    } else if (first == "INTERNAL") {
        c.locat = in;
    } else if (first == "EXTERNAL") {
        c.locat = w.next_int();
        require_word(w, "UNIT", name, k, w.line, in, iout);
    } else {
        c.open_close = true;
        c.locat = kUtlReadUnit99;
    }
}

// The fixed-column form of a control record: unit, constant, format and
// print code by the edit list fmt.
template <class T>
void read_fixed_control(const std::string& cntrl, const fio::Format& fmt, UtlReadControl& c, T& cnst,
                        const std::string& name, int k, int in, int iout) {
    if (fio::read_formatted(cntrl, fmt, {fio::FTarget(&c.locat), fio::FTarget(&cnst), fio::FTarget(&c.fmtin),
                                         fio::FTarget(&c.iprn)}) != 0) {
        bad_control_record(name, k, cntrl, in, iout);
    }
    c.fmtin = vuv7mpiutl::field(c.fmtin, kFormatLen);
}

// The file name after OPEN/CLOSE, echoed to the listing.
std::string open_close_name(Words& w, int iout) {
    w.next(0);
    const std::string fname = vuv7mpiutl::field(w.text(), kFileNameLen);
    listing_out::line(iout, "");
    listing_out::line(iout, " OPENING FILE ON UNIT " + iw(kUtlReadUnit99, 4) + ":");
    listing_out::line(iout, " " + fname);
    return fname;
}

// Parses the OPEN/CLOSE words after the keyword up to the constant's place:
// the file name, SCALING codes and the operator word. Returns the file name.
std::string open_close_head(Words& w, int iout, int& iups, int& idowns, std::array<bool, 5>& opflags,
                            std::array<float, 5>& ropvalues, std::array<int, 5>& iopvalues, bool integer) {
    const std::string fname = open_close_name(w, iout);
    const int icol = w.icol;
    std::string fourth;
    for (int i = 0; i < 4; ++i) fourth = w.next(1);
    iups = -1;
    idowns = -1;
    if (fourth == "SCALING") {
        iups = w.next_int();
        idowns = w.next_int();
    }
    w.icol = icol;
    const std::string opword = w.next(0);
    if (integer) {
        GETARITHOPER(opword, opflags, iopvalues, fname);
    } else {
        GETARITHOPER(opword, opflags, ropvalues);
    }
    w.icol = icol;
    return fname;
}

}  // namespace

// ---------------------------------------------------------------------------

void GETARITHOPER(std::string_view WORD, std::array<bool, 5>& OPFLAGS, std::array<float, 5>& OPVALUES) {
    std::string w(WORD);
    UPCASE(w);
    OPFLAGS.fill(false);
    OPVALUES.fill(1.0f);
    const std::size_t last = w.find_last_not_of(' ');
    struct Key {
        const char* key;
        int slot;  // 0-based; IMP= moves to slot 2 for a negative number
    };
    static const std::array<Key, 4> keys{{{"FCT=", 0}, {"IMP=", 1}, {"POW=", 4}, {"DIV=", 3}}};
    for (const Key& k : keys) {
        const std::size_t pos = w.find(k.key);
        if (pos == std::string::npos) continue;
        const std::size_t start = pos + 4;
        const std::size_t us = w.find('_', start);
        const std::size_t end = us != std::string::npos ? us : (last == std::string::npos ? start : last + 1);
        const std::string number = start < end ? w.substr(start, end - start) : std::string();
        float v = 0.0f;
        if (fio::read_list(number, {fio::FTarget(&v)}) != 0) {
            // A file operator that cannot be read is an input error: the run
            // must not end as a success.
            PKSSTOP("cannot convert fct/imp/pow/div", 1);
        }
        int slot = k.slot;
        if (slot == 1 && v < 0.0f) slot = 2;
        OPFLAGS[static_cast<std::size_t>(slot)] = true;
        OPVALUES[static_cast<std::size_t>(slot)] = v;
    }
}

void GETARITHOPER(std::string_view WORD, std::array<bool, 5>& OPFLAGS, std::array<int, 5>& OPVALUES,
                  std::string_view FNAME) {
    std::array<float, 5> r{};
    GETARITHOPER(WORD, OPFLAGS, r);
    for (std::size_t i = 0; i < 5; ++i) {
        const std::optional<int> n = vesk::int_toward_zero(r[i]);
        if (!n) {
            // FCT=1E10 on a zone array has no integer value; taking the
            // wrapped-around one would report a number the input never had.
            std::string text = "cannot convert fct/imp/pow/div " + text_fields::trim(std::string(WORD));
            if (!FNAME.empty()) text += " of file " + text_fields::trim(std::string(FNAME));
            PKSSTOP(text + " to integers", 1);
        }
        OPVALUES[i] = *n;
    }
}

// ---------------------------------------------------------------------------

namespace {

// Echo layouts of integer arrays: values per line, edit width, and the
// column header's label width.
struct IntLayout {
    int n;
    int w;
    int label;
};
constexpr std::array<IntLayout, 9> kIntLayouts{{
    {60, 1, 2}, {40, 2, 3}, {30, 3, 4}, {25, 4, 5}, {20, 5, 6}, {10, 11, 12}, {25, 2, 3}, {15, 4, 5}, {10, 6, 7},
}};

void echo_int(std::span<const int> ia, int ncol, int nrow, int iprn, int iout) {
    if (iprn < 0) return;
    if (iprn == 0 || iprn > 9) iprn = 6;
    const IntLayout& lay = kIntLayouts[static_cast<std::size_t>(iprn - 1)];
    const utl7::detail::PrintOrigin o = utl7::detail::print_origin(ncol, nrow, 0);
    UCOLNO(o.col + 1, o.col + ncol, 4, lay.n, lay.label, iout);
    const std::string fmt_text = "(" + std::to_string(lay.n) + "(1X,I" + std::to_string(lay.w) + "))";
    const fio::Format& fmt = fio::cached_format(fmt_text);
    std::vector<std::string> recs;
    for (int i = 1; i <= nrow; ++i) {
        const auto row = ia.subspan(static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ncol),
                                    static_cast<std::size_t>(ncol));
        recs.clear();
        if (int e = fio::write_formatted_array(fmt, row, recs)) fio::fatal(iout, e);
        for (std::size_t r = 0; r < recs.size(); ++r) {
            listing_out::line(iout, (r == 0 ? " " + iw(o.row + i, 3) + " " : std::string(5, ' ')) + recs[r]);
        }
    }
}

// What the real and the integer 2-D readers do differently; the rest of the
// reading is one piece of code for both.
template <class T>
struct Reader2D;

template <>
struct Reader2D<float> {
    static constexpr std::size_t kLine = kLineU2DREL;
    static constexpr bool kInteger = false;
    // The real reader indents only a layer array's name in the binary
    // heading.
    static constexpr bool kIndentAllBinary = false;
    static const fio::Format& fixed() {
        static const fio::Format f("(I10,F10.0,A20,I10)");
        return f;
    }
    static float constant(Words& w) { return w.next_real(); }
    static std::string constant_text(float v) {
        static const fio::Format kG("(1P,G14.6)");
        return utl7::detail::edit(kG, v);
    }
};

template <>
struct Reader2D<int> {
    static constexpr std::size_t kLine = kLineShort;
    static constexpr bool kInteger = true;
    static constexpr bool kIndentAllBinary = true;
    static const fio::Format& fixed() {
        static const fio::Format f("(I10,I10,A20,I10)");
        return f;
    }
    static int constant(Words& w) { return w.next_int(); }
    static std::string constant_text(int v) { return iw(v, 15); }
};

// Reads the control record of a 2-D array and fills a (II rows of JJ) from
// it. Returns the print code of the values; -1 when nothing more is to be
// printed (a constant was echoed already). The OPEN/CLOSE file is closed on
// return, before the values are printed.
template <class T>
int read_2d(const GLOBAL::GLOBAL_DATA* G, std::span<T> a, const std::string& name, int II, int JJ, int K, int IN,
            int IOUT) {
    using R = Reader2D<T>;
    std::string CNTRL = read_control_record(IN, R::kLine);
    Words w{CNTRL, IOUT, IN};
    UtlReadControl c;
    CloseOnExit guard;
    T cnst = 0;

    const std::string first = w.next(1);
    if (is_free_keyword(first)) {
        std::string fname;
        locate_values(first, w, IN, c, name, K, IOUT);
        if (c.open_close) {
            int iups = -1, idowns = -1;
            std::array<bool, 5> opflags{};
            std::array<float, 5> ropvalues{};
            std::array<int, 5> iopvalues{};
            fname = open_close_head(w, IOUT, iups, idowns, opflags, ropvalues, iopvalues, R::kInteger);
            if (trim_right(fname).empty()) bad_control_record(name, K, CNTRL, IN, IOUT, "THE RECORD GIVES NO FILE NAME");
            int handled = -1;
            if (is_raster_point_or_polygon(fname)) {
                check_raster_shape(G, fname, name, II, JJ, IOUT);
                if constexpr (R::kInteger) {
                    handled = RDRS_MAIN(fname, a, IOUT, iups, idowns, K, opflags, iopvalues);
                } else {
                    handled = RDRS_MAIN(fname, a, IOUT, iups, idowns, K, opflags, ropvalues);
                    // The operators of a point file act on its points.
                    if (RDRS_KIND(fname) == RdrsKind::Vpf) APPLYARITHOPER(fname, a, JJ, II, opflags, ropvalues);
                }
            }
            if (handled >= 0) {
                w.next(0);
                w.next(0);
                c.iprn = w.next_int();
                c.handled = true;
            }
        }
        if (!c.handled) {
            cnst = R::constant(w);
            require_word(w, "CONSTANT", name, K, CNTRL, IN, IOUT);
            if (c.locat != 0) {
                c.fmtin = vuv7mpiutl::field(w.next(1), kFormatLen);
                require_word(w, "FORMAT", name, K, CNTRL, IN, IOUT);
                const bool binary = is_format(c.fmtin, "(BINARY)");
                if (c.open_close) open_close_file(fname, binary, guard, IN);
                if (binary && c.locat > 0) c.locat = -c.locat;
                c.iprn = w.next_int();
            }
        }
    } else {
        if (w.blank()) bad_control_record(name, K, CNTRL, IN, IOUT, "THE RECORD IS BLANK");
        read_fixed_control(CNTRL, R::fixed(), c, cnst, name, K, IN, IOUT);
    }

    if (!c.handled && !c.open_close) check_value_unit(name, K, CNTRL, IN, IOUT, c.locat);
    if (!c.handled) {
        if (c.locat == 0) {
            // A constant zero over an array that holds zero already (fresh
            // from the system) leaves its pages untouched: a bottom of zero
            // that nothing else writes then costs the run no memory.
            const bool zero_bits = vesk::all_zero_bits(std::span<const T>(&cnst, 1));
            if (!zero_bits || !vesk::all_zero_bits(a)) std::fill(a.begin(), a.end(), cnst);
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " " + name + " =" + R::constant_text(cnst) + layer_suffix(K));
            return -1;
        }
        if (c.locat > 0) {
            heading_formatted(name, K, c.locat, c.fmtin, IOUT);
            if (window_of_grid(II, JJ)) {
                if constexpr (R::kInteger) {
                    VUV7MPISETU2DINT(0, c.locat, c.fmtin, a.data(), II, JJ);
                } else {
                    VUV7MPISETU2DREL(0, c.locat, c.fmtin, a.data(), II, JJ);
                }
            } else {
                read_rows<T>(c.locat, c.fmtin, a, II, JJ);
            }
        } else {
            c.locat = -c.locat;
            heading_binary(name, K, c.locat, IOUT, R::kIndentAllBinary);
            read_binary<T>(c.locat, a, II, JJ);
        }
        if (cnst != 0) {
            if constexpr (R::kInteger) {
                // An integer that the constant carries beyond 32 bits is an
                // input error, not a value that wraps around.
                for (T& v : a) {
                    if (__builtin_mul_overflow(v, cnst, &v))
                        fio::fatal(c.locat, "an array value times the constant " + std::to_string(cnst) +
                                                " does not fit an integer");
                }
            } else {
                for (T& v : a) {
                    v *= cnst;
                    if (!std::isfinite(v))
                        fio::fatal(c.locat, "an array value times the constant " + R::constant_text(cnst) +
                                                " is not a finite number");
                }
            }
        }
    }
    return c.iprn;
}

}  // namespace

void U2DREL(std::span<float> A, const std::string& ANAME, int II, int JJ, int K, int IN, int IOUT) {
    const long long nval = static_cast<long long>(II) * JJ;
    utl7::detail::require(A.size(), nval, "U2DREL");
    const auto a = A.first(static_cast<std::size_t>(std::max(0LL, nval)));
    const int iprn = read_2d<float>(GLOBAL::g, a, ANAME, II, JJ, K, IN, IOUT);
    if (iprn >= 0) {
        GCD_SET_UNSET(a);
        const std::vector<double> wide(a.begin(), a.end());
        ULAPRW(wide, ANAME, 0, 0, JJ, II, 0, iprn, IOUT);
    }
}

void U2DINT(std::span<int> IA, const std::string& ANAME, int II, int JJ, int K, int IN, int IOUT) {
    const long long nval = static_cast<long long>(II) * JJ;
    utl7::detail::require(IA.size(), nval, "U2DINT");
    const auto a = IA.first(static_cast<std::size_t>(std::max(0LL, nval)));
    const std::string name = vuv7mpiutl::field(ANAME, kNameLen);
    echo_int(a, JJ, II, read_2d<int>(GLOBAL::g, a, name, II, JJ, K, IN, IOUT), IOUT);
}

// ---------------------------------------------------------------------------

void U1DREL(std::span<double> A, const std::string& ANAME, int JJ, int IN, int IOUT) {
    utl7::detail::require(A.size(), JJ, "U1DREL");
    const auto a = A.first(static_cast<std::size_t>(std::max(0, JJ)));
    const std::string name = vuv7mpiutl::field(ANAME, kNameLen);

    std::string CNTRL = read_control_record(IN, kLineShort);
    Words w{CNTRL, IOUT, IN};
    UtlReadControl c;
    CloseOnExit guard;
    float CNSTNT = 0.0f;

    const std::string first = w.next(1);
    if (is_free_keyword(first)) {
        std::string fname;
        locate_values(first, w, IN, c, name, 0, IOUT);
        if (c.open_close) {
            fname = open_close_name(w, IOUT);
            if (trim_right(fname).empty()) bad_control_record(name, 0, CNTRL, IN, IOUT, "THE RECORD GIVES NO FILE NAME");
            // The raster, point and polygon layer fills whole model layers of
            // single-precision values, which does not fit a 1-D list: such a
            // file is refused.
            if (is_raster_point_or_polygon(fname)) {
                const std::string msg = "FILE " + std::string(trim_right(fname)) + ": a 1-D array (" +
                                        std::string(trim_right(name)) +
                                        ") cannot be read from a raster, point or polygon file";
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, " " + msg);
                USTOP(msg);
            }
        }
        CNSTNT = w.next_real();
        require_word(w, "CONSTANT", name, 0, CNTRL, IN, IOUT);
        if (c.locat != 0) {
            c.fmtin = vuv7mpiutl::field(w.next(1), kFormatLen);
            require_word(w, "FORMAT", name, 0, CNTRL, IN, IOUT);
            if (c.open_close) open_close_file(fname, false, guard, IN);
            c.iprn = w.next_int();
        }
    } else {
        if (w.blank()) bad_control_record(name, 0, CNTRL, IN, IOUT, "THE RECORD IS BLANK");
        read_fixed_control(CNTRL, Reader2D<float>::fixed(), c, CNSTNT, name, 0, IN, IOUT);
    }

    if (c.locat <= 0) {
        std::fill(a.begin(), a.end(), static_cast<double>(CNSTNT));
        static const fio::Format kG("(1P,G14.6)");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " " + name + " =" + utl7::detail::edit(kG, CNSTNT));
        return;
    }
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(11, ' ') + name);
    listing_out::line(IOUT, " READING ON UNIT " + iw(c.locat, 4) + " WITH FORMAT: " + c.fmtin);
    read_list_values(c.locat, c.fmtin, a);
    if (CNSTNT != 0.0f) {
        for (double& v : a) v *= static_cast<double>(CNSTNT);
    }
    if (guard.opened) {
        fio::close(kUtlReadUnit99);
        guard.opened = false;
    }
    if (c.iprn >= 0) {
        const fio::Format& fmt = fio::cached_format(c.iprn == 0 ? "(1P,10(1X,G12.5))" : "(1P,5(1X,G12.5))");
        std::vector<std::string> recs;
        if (int e = fio::write_formatted_array(fmt, std::span<const double>(a.data(), a.size()), recs))
            fio::fatal(IOUT, e);
        for (const std::string& r : recs) listing_out::line(IOUT, r);
    }
}
