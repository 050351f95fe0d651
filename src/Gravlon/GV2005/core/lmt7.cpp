// The link file's input, opening, header and record forms.
#include "lmt7.hpp"

#include <charconv>
#include <cstring>
#include <map>

#include "fio_units.hpp"
#include "listing_out.hpp"
#include "text_fields.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

using text_fields::iw_min;

namespace lmt7 {

namespace {

// The longest record whose counts fit in the 4-byte markers.
constexpr std::uint64_t kMaxRecordBytes = 2147483639ULL;

// Appends the memory image of the value, so the type of the argument fixes how many bytes the
// record gets and the byte order is the machine's own.
template <class T>
void put(std::vector<std::byte>& b, T v) {
    const auto* p = reinterpret_cast<const std::byte*>(&v);
    b.insert(b.end(), p, p + sizeof(T));
}

// Numbers of the formatted form keep the full precision of their type: the
// shortest text that reads back to the same value.
template <class T>
std::string number_text(T v) {
    // The shortest text of a float or double is far below 64 characters, so the conversion cannot
    // run out of room. The type matters: 0.1f gives 0.1, but widened to double first it would give
    // 0.10000000149011612.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A blank goes between items but not before the first.
void add_item(std::string& text, std::string_view item) {
    if (!text.empty()) text += ' ';
    text += item;
}

// Every record of the link file ends up here. Form 0 writes the bytes, form 1 the text, and any
// other form writes nothing. A failed write stops the run, so no later record can follow a broken
// one.
void write_payload(const Link& link, const std::vector<std::byte>& bytes, const std::string& text) {
    fio::Unit& u = fio::unit(link.unit);
    int e = 0;
    if (link.fmt == 0) {
        if (bytes.size() > kMaxRecordBytes) {
            vesk::stop(2, " LINK FILE " + u.name() + ": A RECORD OF " + std::to_string(bytes.size()) +
                              " DATA BYTES EXCEEDS THE LARGEST RECORD OF 2147483639 BYTES");
        }
        e = u.write_unformatted(bytes);
    } else if (link.fmt == 1) {
        e = u.write_record(text);
    } else {
        return;
    }
    if (e != 0) vesk::stop(2, " ERROR WRITING LINK FILE " + u.name() + ": " + fio::ios_text(e));
}

}  // namespace

// The cast pins the integer to 4 bytes whatever the width of int. Returning the record lets calls
// be chained, and the order of the calls is the order of the items in the file.
Record& Record::i(int v) {
    if (link_.fmt == 0) put(bytes_, static_cast<std::int32_t>(v));
    else if (link_.fmt == 1) add_item(text_, std::to_string(v));
    return *this;
}

Record& Record::f(float v) {
    if (link_.fmt == 0) put(bytes_, v);
    else if (link_.fmt == 1) add_item(text_, number_text(v));
    return *this;
}

Record& Record::d(double v) {
    if (link_.fmt == 0) put(bytes_, v);
    else if (link_.fmt == 1) add_item(text_, number_text(v));
    return *this;
}

// Cuts or pads the text to exactly the given width: with width 4, WEL becomes WEL and one blank,
// and ABCDE becomes ABCD. An unformatted reader depends on this fixed length.
Record& Record::a(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, std::min(width, text.size())));
    s.resize(width, ' ');
    if (link_.fmt == 0) {
        const auto* p = reinterpret_cast<const std::byte*>(s.data());
        bytes_.insert(bytes_.end(), p, p + s.size());
    } else if (link_.fmt == 1) {
        // The quotes keep a text with blanks together as one item when the line is read
        // list-directed.
        add_item(text_, "'" + s + "'");
    }
    return *this;
}

// The collected items are not cleared, so a second call would write the same record again. Use a
// new Record for each one.
void Record::write() { write_payload(link_, bytes_, text_); }

// The unformatted form puts step, grid size, label and count in one record; the formatted form
// splits them over two lines, with the label starting the second. A negative count means the group
// has none and is left out, while a count of 0 is written.
void group_header(const Link& link, const GLOBAL::GLOBAL_DATA& G, std::string_view label, int count) {
    if (link.fmt == 0) {
        Record r(link);
        r.i(link.kper).i(link.kstp).i(G.NUMCOL).i(G.NUMROW).i(G.NLAY).a(label, 16);
        if (count >= 0) r.i(count);
        r.write();
    } else if (link.fmt == 1) {
        Record(link).i(link.kper).i(link.kstp).i(G.NUMCOL).i(G.NUMROW).i(G.NLAY).write();
        Record r(link);
        r.a(label, 16);
        if (count >= 0) r.i(count);
        r.write();
    }
}

void real_record(const Link& link, std::span<const double> values) {
    if (link.fmt == 0) {
        // The size is formed in 64 bits and checked before the copy is allocated, so an oversized
        // array stops the run without first taking that memory again. The largest array that fits
        // has 268435454 values, or 2147483632 bytes.
        const std::uint64_t n = static_cast<std::uint64_t>(values.size()) * sizeof(double);
        if (n > kMaxRecordBytes) {
            vesk::stop(2, " LINK FILE " + fio::unit_name(link.unit) + ": A RECORD OF " + std::to_string(n) +
                              " DATA BYTES EXCEEDS THE LARGEST RECORD OF 2147483639 BYTES");
        }
        std::vector<std::byte> b(values.size() * sizeof(double));
        std::memcpy(b.data(), values.data(), b.size());
        write_payload(link, b, {});
    } else if (link.fmt == 1) {
        Record r(link);
        for (double v : values) r.d(v);
        r.write();
    }
}

// Builds the record item by item; the size limit is checked in write_payload once all the bytes
// are collected.
void int_record(const Link& link, std::span<const int> values) {
    Record r(link);
    for (int v : values) r.i(v);
    r.write();
}

std::string default_name(const std::string& input_name) {
    // Up to the first blank, as a blank-padded name field gives it.
    std::string name = input_name.substr(0, input_name.find(' '));
    // The last separator decides which dots belong to the file name. For run.1/model the dot lies
    // in the folder part, so the result is run.1/model.FTL, while run/model.lmt gives
    // run/model.FTL.
    const std::size_t sep = name.find_last_of("/\\");
    const std::size_t file = sep == std::string::npos ? 0 : sep + 1;
    const std::size_t dot = name.rfind('.');
    // A dot that starts the file name (".lmt") is no extension.
    if (dot != std::string::npos && dot > file) name.resize(dot);
    return name + ".FTL";
}

}  // namespace lmt7

namespace {

using lmt7::Settings;

// What one grid remembers between calls of LMT7BAS7: whether its input has been read, the settings
// found there, and the link file it opened itself.
struct GridLink {
    bool read = false;
    Settings s;
    std::string opened;  // name of the link file as opened
};

// Keyed by grid number. A map keeps references to its entries valid when other grids are added,
// which matters as LMT7BAS7 holds one while it works.
std::map<int, GridLink>& grid_links() {
    static std::map<int, GridLink> m;
    return m;
}

// Removes trailing blanks only; leading blanks and tabs stay.
std::string trim(const std::string& s) {
    const std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// An input error: its lines to the listing (the stop echoes them to the
// console), naming the input file and line.
[[noreturn]] void input_error(const std::vector<std::string>& lines, const std::string& file, long long line) {
    // Each line gets its own leading newline, and the record number is added only when a file name
    // is given.
    std::string msg;
    for (const std::string& l : lines) msg += "\n" + l;
    if (!file.empty()) msg += "\n STOPPED AFTER READING RECORD " + std::to_string(line) + " OF FILE " + file;
    vesk::stop_together(99, msg, {file, line});
}

// Starts from the default name and lets each keyword line replace one setting. If a keyword is
// repeated the later line wins, except that an empty name or a unit of 0 changes nothing.
Settings read_input(int inlmt, int iout) {
    Settings s;
    fio::Unit& u = fio::unit(inlmt);
    const std::string file = u.name();
    s.name = lmt7::default_name(file);
    std::string line;
    // Counting starts from the unit's present position, so the line numbers in error messages also
    // hold when the file was not at its start.
    long long lineno = u.record_number();
    while (u.read_record(line) == 0) {
        ++lineno;
        // Short lines are filled to 200 characters so that word positions can be cut from them,
        // and so that a missing word can be told by its position. Longer lines are not cut.
        if (line.size() < 200) line.resize(200, ' ');
        if (trim(line).empty() || line[0] == '#') continue;
        int icol = 1, istart = 0, istop = 0, n = 0;
        float r = 0.0f;
        // Code 1 makes URWORD turn the word into upper case, so keywords may be typed in either
        // case. The file name is read with code 0 and keeps its case.
        URWORD(line, icol, istart, istop, 1, n, r, iout, inlmt);
        const std::string key = line.substr(istart - 1, istop - istart + 1);
        if (key == "OUTPUT_FILE_NAME") {
            URWORD(line, icol, istart, istop, 0, n, r, iout, inlmt);
            const std::string w = trim(line.substr(istart - 1, istop - istart + 1));
            // With no name on the line the default stays. A word that starts and stops at column
            // 200, the end of the padded line, counts as missing too.
            if (!w.empty() && istop >= istart && !(istart == 200 && istop == 200)) {
                s.name = w;
                s.name_line = lineno;
            }
        } else if (key == "OUTPUT_FILE_UNIT") {
            URWORD(line, icol, istart, istop, 2, n, r, iout, inlmt);
            // A negative unit stops the run, 0 keeps the default, and a positive one is taken
            // along with its line number for later messages.
            if (n < 0) {
                input_error({" ERROR READING LMT PACKAGE INPUT DATA:", " INVALID OUTPUT FILE UNIT: " + iw_min(n, 5)},
                            file, lineno);
            }
            if (n > 0) {
                s.unit = n;
                s.unit_line = lineno;
            }
        } else if (key == "OUTPUT_FILE_HEADER") {
            URWORD(line, icol, istart, istop, 1, n, r, iout, inlmt);
            const std::string w = trim(line.substr(istart - 1, istop - istart + 1));
            // The header choice is not stored: STANDARD gives a warning and the run goes on, and
            // the extended header is written in either case.
            if (w == "STANDARD") {
                const char* l1 = " WARNING READING LMT PACKAGE INPUT DATA:";
                const char* l2 = " [STANDARD] HEADER NO LONGER SUPPORTED; [EXTENDED] HEADER USED INSTEAD.";
                listing_out::line(iout, "");
                listing_out::line(iout, l1);
                listing_out::line(iout, l2);
                listing_out::master("");
                listing_out::master(l1);
                listing_out::master(l2);
            } else if (!w.empty() && w != "EXTENDED") {
                input_error({" ERROR READING LMT PACKAGE INPUT DATA:", " INVALID OUTPUT_FILE_HEADER CODE: " + w}, file,
                            lineno);
            }
        } else if (key == "OUTPUT_FILE_FORMAT") {
            URWORD(line, icol, istart, istop, 1, n, r, iout, inlmt);
            const std::string w = trim(line.substr(istart - 1, istop - istart + 1));
            // A keyword without a value means the unformatted form, so it also undoes an earlier
            // FORMATTED line.
            if (w.empty() || w == "UNFORMATTED") {
                s.fmt = 0;
            } else if (w == "FORMATTED") {
                s.fmt = 1;
            } else {
                input_error({" ERROR READING LMT PACKAGE INPUT DATA:", " INVALID OUTPUT_FILE_FORMAT SPECIFIER: " + w},
                            file, lineno);
            }
        } else {
            input_error({" ERROR READING LMT PACKAGE INPUT DATA:", " UNRECOGNIZED KEYWORD: " + line}, file, lineno);
        }
    }
    return s;
}

// Keys are compared as four characters, so UZF has to be padded with a blank to match. The list
// counts from 0 and IPKUNIT from 1: a match at position 7 returns IPKUNIT(8). A package not in the
// list gives 0, the same as one without a unit.
int key_unit(std::span<const std::string> keys, const vesk::Array<int, 1>& IPKUNIT, std::string_view key) {
    std::string k(key);
    k.resize(4, ' ');
    for (std::size_t s = 0; s < keys.size() && s < 100; ++s) {
        if (keys[s] == k) return IPKUNIT(static_cast<int>(s) + 1);
    }
    return 0;
}


}  // namespace

// Drops the settings together with the name of the opened file. The next LMT7BAS7 for this grid
// reads its input again from wherever the unit then stands, and no longer takes an open link file
// for its own.
void lmt7::forget_input(int igrid) { grid_links().erase(igrid); }

void LMT7STEPNOTICE(int IOUT, int ILNKUN, int KSTP, int KPER) {
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " SAVING SATURATED THICKNESS AND FLOW TERMS ON UNIT" + iw_min(ILNKUN, 5) + " FOR MT3DMS");
    listing_out::line(IOUT, " BY THE LINK-MT3DMS PACKAGE V7 AT TIME STEP" + iw_min(KSTP, 5) + ", STRESS PERIOD" +
                                iw_min(KPER, 5));
    listing_out::line(IOUT, "");
}

// Prepares the link file of one grid: settings, checks, opening, listing lines, then the header
// record. Without the package it sets ILNKUN to 0 and leaves ILNKSS and ILNKFM as they were, so
// callers must test ILNKUN first.
void LMT7BAS7(int INAMUN, std::span<const std::string> KEYS, int& ILNKSS, int& ILNKUN, int& ILNKFM, int IGRID,
              const vuv7mpi::Partition& PART) {
    // The grid has to be made current before its data are taken through the global pointer on the
    // next line.
    SGWF2BAS7PNT(IGRID);
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    // Readers find these units by position in the header record, so the order of both lists is
    // part of the file's layout.
    static constexpr const char* kHeaderKeys[] = {"WEL", "DRN", "RCH", "EVT", "RIV", "GHB"};
    static constexpr const char* kTailKeys[] = {"STR", "RES", "FHB", "DRT", "ETS", "SUB", "IBS",
                                                "LAK", "MNW1", "SWT", "SFR", "UZF"};
    const int inlmt = key_unit(KEYS, G.IPKUNIT, "LMT6");
    if (inlmt <= 0) {
        ILNKUN = 0;
        return;
    }
    const std::string lmtfile = fio::unit_name(inlmt);

    // The input is read once: a run repeated in this process would find the
    // file at its end and fall back to the defaults.
    GridLink& gl = grid_links()[IGRID];
    if (!gl.read) {
        gl.s = read_input(inlmt, iout);
        gl.read = true;
    }
    const Settings& s = gl.s;
    // The partition may change the name, so the checks and the opening below use this name and not
    // the one in the settings.
    const std::string name = PART.file_name(s.name);

    // Every check comes before the file is opened, so that a stop leaves an
    // earlier link file as it was.
    const auto in_use = [&](long long line) {
        input_error({" ERROR IN LMT PACKAGE INPT DATA:",
                     " UNIT NUMBER GIVEN FOR FLOW-TRANSPORT LINK FILE:" + iw_min(s.unit, 4) + " ALREADY IN USE;",
                     " SPECIFY A UNIQUE UNIT NUMBER."},
                    lmtfile, line);
    };
    // True when the unit is still open on the file this grid opened earlier, as in a repeated run.
    // The checks for an open unit or name are then skipped; otherwise the second run would stop on
    // its own link file.
    const bool ours = !gl.opened.empty() && fio::is_open(s.unit) && fio::unit_name(s.unit) == gl.opened;
    if (s.unit == iout || s.unit == INAMUN) in_use(s.unit_line);
    for (int k = 1; k <= 100; ++k) {
        if (G.IPKUNIT(k) == s.unit) in_use(s.unit_line);
    }
    if (!ours && fio::is_open(s.unit)) in_use(s.unit_line);
    if (!ours) {
        // The same file open on a different unit would receive records from two places, so the
        // name is checked as well as the number.
        const int other = fio::unit_of(name);
        if (other > 0) {
            input_error({" ERROR IN LMT PACKAGE INPT DATA:",
                         " FILE NAME GIVEN FOR FLOW-TRANSPORT LINK FILE: " + name + " ALREADY IN USE ON UNIT" +
                             iw_min(other, 5) + ";",
                         " SPECIFY A UNIQUE FILE NAME."},
                        lmtfile, s.name_line);
        }
    }
    if (key_unit(KEYS, G.IPKUNIT, "EVT") > 0 && key_unit(KEYS, G.IPKUNIT, "ETS") > 0) {
        input_error({" ERROR IN LMT PACKAGE INPT DATA:", " Both EVT and ETS Packages are used in flow simulation;",
                     " Only one is allowed in the same transport simulation."},
                    lmtfile, 0);
    }

    ILNKUN = s.unit;
    ILNKFM = s.fmt;
    if (ours) {
        // The file stays open and is written again from its start, beginning with the header
        // below.
        fio::unit(ILNKUN).rewind();
    } else {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.form = s.fmt == 0 ? fio::Form::Unformatted : fio::Form::Formatted;
        const int e = fio::open(ILNKUN, name, spec);
        if (e != 0) vesk::stop(2, " CANNOT OPEN FLOW-TRANSPORT LINK FILE " + name + ": " + fio::ios_text(e));
        // The name is stored as the unit reports it, because a later call compares it with what
        // the unit reports then.
        gl.opened = fio::unit_name(ILNKUN);
    }

    // Pads the name to 200 characters for the listing; a longer name keeps its full length.
    std::string field = name;
    field.resize(std::max<std::size_t>(200, field.size()), ' ');
    listing_out::line(iout, " ");
    listing_out::line(iout, " ");
    listing_out::line(iout, " ***Link-MT3DMS Package v7***");
    listing_out::line(iout, " OPENING LINK-MT3DMS OUTPUT FILE: " + field);
    listing_out::line(iout, " ON UNIT NUMBER: " + iw_min(ILNKUN, 5));
    listing_out::line(iout, std::string(" FILE TYPE: ") + (s.fmt == 0 ? "UNFORMATTED" : "FORMATTED  "));
    listing_out::line(iout, " HEADER OPTION: EXTENDED");
    if (PART.split()) {
        // The pieces of a partitioned run are joined by their own cells.
        int c1 = std::max(G.OWNC1, 1), c2 = std::min(G.OWNC2, G.NUMCOL);
        // The own ranges are clipped to the local grid, so that the listing names no cell outside
        // this file.
        int r1 = std::max(G.OWNR1, 1), r2 = std::min(G.OWNR2, G.NUMROW);
        listing_out::line(iout, " THIS PROCESS'S PART OF THE GRID STARTS AT COLUMN" + iw_min(PART.grid_col(1), 5) +
                                    " AND ROW" + iw_min(PART.grid_row(1), 5) + " OF THE WHOLE GRID");
        listing_out::line(iout, " ITS OWN CELLS: COLUMNS" + iw_min(c1, 5) + " TO" + iw_min(c2, 5) + ", ROWS" +
                                    iw_min(r1, 5) + " TO" + iw_min(r2, 5) + " OF THIS FILE");
    }
    // The newer multi-node wells have no group the transport model reads:
    // their water is missing from its budget.
    if (key_unit(KEYS, G.IPKUNIT, "MNW2") > 0) {
        listing_out::line(iout, " WARNING: FLOWS OF THE MNW2 PACKAGE ARE NOT SAVED IN THE FLOW-TRANSPORT LINK FILE");
    }
    listing_out::line(iout, " ***Link-MT3DMS Package v7***");
    listing_out::line(iout, " ");

    // The flag stays 1 only if each period is steady. One transient period is enough to clear it:
    // ISSPER values 1, 0, 1 give 0.
    ILNKSS = 1;
    for (int p = 1; p <= G.NPER; ++p) {
        if (G.ISSPER(p) == 0) {
            ILNKSS = 0;
            break;
        }
    }
    // Counts the constant-head cells, those with a negative IBOUND, over all layers of this
    // process's grid.
    int nch = 0;
    for (int k = 1; k <= G.NLAY; ++k)
        for (int i = 1; i <= G.NUMROW; ++i)
            for (int j = 1; j <= G.NUMCOL; ++j)
                if (G.IBOUND(j, i, k) < 0) ++nch;

    const lmt7::Link link{ILNKFM, ILNKUN, 1, 1};
    lmt7::Record h(link);
    // The header is one record: the 11-character label, 6 units, the constant-head count, the
    // steady flag, the number of periods and 12 more units. Unformatted, that is 11 + 21 * 4 = 95
    // data bytes. A package not in use still takes its place, with 0.
    h.a("MT3D4.00.00", 11);
    for (const char* k : kHeaderKeys) h.i(key_unit(KEYS, G.IPKUNIT, k));
    h.i(nch).i(ILNKSS).i(G.NPER);
    for (const char* k : kTailKeys) h.i(key_unit(KEYS, G.IPKUNIT, k));
    h.write();
}
