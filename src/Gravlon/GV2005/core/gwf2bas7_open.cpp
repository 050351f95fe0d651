// The name file: opens the listing file and every package and data file of a
// grid on the units it names and fills the package unit table.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "listing_out.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_util.hpp"
#include "rdrs_fsplit.hpp"
#include "sts2.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpiutl.hpp"

using gwf2bas7_util::rtrim;
using gwf2bas7_util::word;

namespace {

constexpr int kBasOpenLine = 300;

// The identification block at the head of every listing file.
const char* const kIdentLines[] = {
    "",
    "veskflux",
    "regional groundwater-flow simulator",
    "",
    "flow model Gravlon",
    "",
    "The listing file records, for one model grid:",
    "  - the files of the run, as the name file lists them,",
    "  - the discretization, the basic package and the options read,",
    "  - the input arrays echoed as their control records ask,",
    "  - output control, multiplier, zone and parameter values,",
    "  - per stress period and time step: heads, drawdowns,",
    "    the volumetric budget and the time summary.",
    "",
    "Lines with a 1 in column 1 mark a new page.",
    "",
    "Units of length and time are those of the discretization file.",
    "",
};

void write_ident_block(int iout) {
    constexpr int width = 79;
    constexpr int lines = 40;
    const std::string border(width, '*');
    const std::string empty = "*" + std::string(width - 2, ' ') + "*";
    std::vector<std::string> body;
    for (const char* t : kIdentLines) {
        const std::string s(t);
        const std::size_t pad = (static_cast<std::size_t>(width - 2) - s.size()) / 2;
        std::string line = std::string(pad, ' ') + s;
        line.resize(width - 2, ' ');
        body.push_back("*" + line + "*");
    }
    const int filler = lines - 2 - static_cast<int>(body.size());
    listing_out::line(iout, border);
    for (int i = 0; i < filler / 2; ++i) listing_out::line(iout, empty);
    for (const std::string& b : body) listing_out::line(iout, b);
    for (int i = 0; i < filler - filler / 2; ++i) listing_out::line(iout, empty);
    listing_out::line(iout, border);
}

void write_title(int iout, const std::string& version, const std::string& suffix) {
    listing_out::line(iout, std::string(34, ' ') + "Gravlon" + rtrim(suffix));
    listing_out::line(iout, std::string(4, ' ') + "REGIONAL GROUNDWATER FLOW MODEL OF THE VESKFLUX SIMULATOR");
    // "VERSION " and the version text centred on column 40.
    const std::string v = "VERSION " + rtrim(version);
    const int lead = std::max(0, 40 - static_cast<int>(v.size() + 1) / 2);
    listing_out::line(iout, std::string(static_cast<std::size_t>(lead), ' ') + v);
    listing_out::line(iout, "");
}

// Stop after a name-file error whose message is already written: the stop
// shows it on the console (from the listing, when it went there) and names
// the record of the name file reached.
[[noreturn]] void name_stop() { USTOP(" "); }

fio::OpenSpec open_spec(const std::string& form, const std::string& status, const std::string& action) {
    fio::OpenSpec spec;
    spec.form = form == "UNFORMATTED" ? fio::Form::Unformatted : fio::Form::Formatted;
    spec.access = fio::Access::Sequential;
    if (status == "OLD") {
        spec.status = fio::Status::Old;
    } else if (status == "REPLACE") {
        spec.status = fio::Status::Replace;
    } else {
        spec.status = fio::Status::Unknown;
    }
    if (action == "READ") {
        spec.action = fio::Action::Read;
    } else if (action == "WRITE") {
        spec.action = fio::Action::Write;
    } else {
        spec.action = fio::Action::ReadWrite;
    }
    spec.shared = true;
    return spec;
}

// One line of the name file as far as the check of names needs it.
struct NameEntry {
    std::string line;  // the record, trailing blanks removed
    std::string path;  // the file it names, as the file system knows it
    bool output = false;
};

// The file a name stands for: the same file under another spelling
// ("./a.bas", "dir/../a.bas") compares equal; an input name that exists only
// in another case is found as the open would find it.
std::string file_identity(const std::string& name, bool input) {
    namespace fs = std::filesystem;
    std::string p = fio::normalize_path(name);
    if (input) p = fio::resolve_input_path(p);
    std::error_code ec;
    const fs::path canon = fs::weakly_canonical(fs::path(p), ec);
    return ec ? p : canon.string();
}

// Reads the whole name file before anything is opened: an output (the
// listing file, a data file that is not OLD) that names the same file as
// another line would destroy that file when it is opened for writing, so
// such a pair is refused with both lines and nothing is touched. Lines the
// main pass will refuse anyway are passed over here without a word.
void check_output_names(int innam) {
    fio::Unit& u = fio::unit(innam);
    std::vector<NameEntry> entries;
    bool first = true;
    for (;;) {
        std::string rec;
        const int rios = u.read_record(rec);
        if (rios == fio::IOS_EOF) break;
        if (rios != 0) fio::fatal(innam, rios);
        std::string LINE = vuv7mpiutl::field(rec, kBasOpenLine);
        if (LINE.find_first_not_of(' ') == std::string::npos || LINE[0] == '#') continue;
        int LLOC = 1, I1 = 0, I2 = 0, N = 0;
        float R = 0.0f;
        URWORD(LINE, LLOC, I1, I2, 1, N, R, -1, innam);
        std::string type = I1 == kBasOpenLine ? std::string() : word(LINE, I1, I2);
        if (type == "SPLITFILE") {
            URWORD(LINE, LLOC, I1, I2, 3, N, R, -1, innam);
            URWORD(LINE, LLOC, I1, I2, 1, N, R, -1, innam);
            type = I1 == kBasOpenLine ? std::string() : word(LINE, I1, I2);
        }
        URWORD(LINE, LLOC, I1, I2, 2, N, R, -1, innam);
        URWORD(LINE, LLOC, I1, I2, 0, N, R, -1, innam);
        const std::string fname = rtrim(word(LINE, I1, I2));
        int S1 = 0, S2 = 0;
        URWORD(LINE, LLOC, S1, S2, 1, N, R, -1, innam);
        const std::string status = S1 == kBasOpenLine ? std::string() : word(LINE, S1, S2);
        // Raster and NC output names are bases of names made later.
        if (fname.empty() || type == "DATA(BINARYVGF)" || type == "DATA(BINARYNC)") {
            first = false;
            continue;
        }
        NameEntry e;
        e.line = rtrim(rec);
        const bool data = type.rfind("DATA", 0) == 0;
        e.output = first || (data && status != "OLD");
        e.path = file_identity(fname, !e.output);
        entries.push_back(std::move(e));
        first = false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].output) continue;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            if (j == i || entries[j].path != entries[i].path) continue;
            if (entries[j].output && j < i) continue;  // the pair was reported from the other side
            const std::vector<std::string> msg = {
                "",
                " OUTPUT FILE OF NAME FILE " + fio::unit_name(innam) + " IS ALSO NAMED BY ANOTHER LINE:",
                "   " + entries[i].line,
                "   " + entries[j].line,
                " NO FILE HAS BEEN OPENED OR CHANGED.",
            };
            for (const std::string& m : msg) listing_out::line(0, m);
            vesk::stop(1, " Error in name file " + fio::unit_name(innam));
        }
    }
    if (int e = u.rewind()) fio::fatal(innam, e);
}

// The text of an entry as the name file holds it: a longer line would be
// cut and its name taken short; a byte that is no text (a control
// character, a file of zero bytes) would be read as a word of the entry.
// Refused naming the line, before a word of it is taken.
void check_entry_text(const std::string& rec, long long line, int innam, int where) {
    std::string why;
    const std::size_t end = rec.find_last_not_of(" \t\r");
    for (std::size_t i = 0; i < rec.size() && why.empty(); ++i) {
        const auto b = static_cast<unsigned char>(rec[i]);
        if (b < 32 && b != '\t' && !(b == '\r' && i + 1 == rec.size()))
            why = " HOLDS A CONTROL CHARACTER (BYTE " + std::to_string(b) + ") AT COLUMN " + std::to_string(i + 1) +
                  ": A NAME FILE IS TEXT";
    }
    if (why.empty() && end != std::string::npos && end >= static_cast<std::size_t>(kBasOpenLine))
        why = " HOLDS " + std::to_string(end + 1) + " CHARACTERS: A LINE OF A NAME FILE IS READ TO ITS " +
              std::to_string(kBasOpenLine) + "TH, AND THE REST WOULD BE LOST";
    if (why.empty()) return;
    listing_out::line(where, "");
    listing_out::line(where, " LINE " + std::to_string(line) + " OF NAME FILE " + fio::unit_name(innam) + why);
    name_stop();
}

// A word the entry cannot do without (the unit, the file name): I1 at the
// line's end means that the line has none, or an empty quoted word (a
// raster output may have an empty base name), which is no missing one.
void require_word(int i1, const char* what, const std::string& line, long long recno, int innam, int where) {
    if (i1 != kBasOpenLine || line.find_first_of("'\"") != std::string::npos) return;
    listing_out::line(where, "");
    listing_out::line(where, " LINE " + std::to_string(recno) + " OF NAME FILE " + fio::unit_name(innam) + " GIVES NO " +
                                 what + ": AN ENTRY IS A FILE TYPE, A UNIT AND A FILE NAME");
    listing_out::line(where, "   " + rtrim(line));
    name_stop();
}

// The lines that gave a package its unit (the basic package at slot 0): a
// second line of a package would replace the first, whose file would then
// be opened and never read. Refused naming both lines.
class PackageLines {
public:
    void take(int slot, const std::string& key, const std::string& line, long long recno, int innam, int iout) {
        if (slot < 0) return;
        if (static_cast<std::size_t>(slot) >= lines_.size()) lines_.resize(static_cast<std::size_t>(slot) + 1);
        auto& first = lines_[static_cast<std::size_t>(slot)];
        if (first.first == 0) {
            first = {recno, rtrim(line)};
            return;
        }
        listing_out::line(iout, "");
        listing_out::line(iout, " PACKAGE " + key + " IS GIVEN TWICE IN NAME FILE " + fio::unit_name(innam) + ", AT LINES " +
                                    std::to_string(first.first) + " AND " + std::to_string(recno) +
                                    ": THE SECOND WOULD REPLACE THE FIRST");
        listing_out::line(iout, "   " + first.second);
        listing_out::line(iout, "   " + rtrim(line));
        name_stop();
    }

private:
    std::vector<std::pair<long long, std::string>> lines_;
};

// Name-file names of the data files that a partitioned run renamed for its
// processes, by unit.
std::vector<std::pair<int, std::string>>& open_plain_names() {
    static std::vector<std::pair<int, std::string>> names;
    return names;
}

// The first entry: the listing file, opened anew, with the run's
// identification and title.
void open_listing(const std::string& FILTYP, int IU, std::string& FNAME, bool split, float splitsize, int& IOUT,
                  const std::string& VERSION, const std::string& MFVNAM) {
    if (FILTYP != "LIST") {
        listing_out::line(0, " FIRST ENTRY IN NAME FILE MUST BE \"LIST\".");
        name_stop();
    }
    if (split) {
        std::string fn = vuv7mpiutl::field(FNAME, kBasOpenLine);
        FSPLITINIT(IU, fn, "FORMATTED", "SEQUENTIAL", "REPLACE", "", splitsize, "size");
        FNAME = rtrim(fn);
    }
    IOUT = IU;
    int nlen = static_cast<int>(FNAME.size());
    VUV7MPIFNAME(FNAME, nlen);
    FNAME = rtrim(FNAME.substr(0, static_cast<std::size_t>(std::max(0, nlen))));
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    const int oios = fio::open(IU, FNAME, spec);
    if (oios != 0) {
        vesk::stop(2, "Error opening listing file " + FNAME + " on unit " + std::to_string(IU) + ": " +
                          fio::ios_text(oios));
    }
    fio::set_listing_unit(IOUT);
    STS2SUBSCRIBE(IOUT);
    write_ident_block(IOUT);
    write_title(IOUT, VERSION, MFVNAM);
    listing_out::line(IOUT, " LIST FILE: " + FNAME);
    listing_out::line(IOUT, listing_out::edit("(25X,'UNIT ',I4)", {IU}));
}

// The kind of a later entry: the basic-package file, a data file or a
// package key of the unit table, which gets the unit. Sets how the file is
// opened; an unknown type stops the run. Returns the slot of the package
// (0 for the basic package), -1 for a data file.
int classify_entry(const std::string& FILTYP, int IU, vesk::Array<int, 1>& IUNIT, std::span<const std::string> CUNIT,
                   int NIUNIT, int& INBAS, int IOUT, std::string& FMTARG, std::string& ACCARG, std::string& FILSTAT,
                   std::string& FILACT) {
    bool found = true;
    int slot = -1;
    if (FILTYP == "BAS6") {
        slot = 0;
        INBAS = IU;
        FILSTAT = "OLD";
        FILACT = "READ";
    } else if (FILTYP == "DATA(BINARY)" || FILTYP == "DATAGLO(BINARY)" || FILTYP == "DATA(BINARYVGF)" ||
               FILTYP == "DATA(BINARYNC)") {
        FMTARG = "UNFORMATTED";
        ACCARG = "SEQUENTIAL";
    } else if (FILTYP == "DATA" || FILTYP == "DATAGLO") {
        // defaults stand
    } else {
        found = false;
        // A type matches a key padded to four characters; blank slots and
        // the lower-case keys never match an (upper-cased) type.
        if (!FILTYP.empty() && FILTYP.size() <= 4) {
            for (int i = 1; i <= NIUNIT && i <= static_cast<int>(CUNIT.size()); ++i) {
                const std::string key = rtrim(CUNIT[static_cast<std::size_t>(i - 1)]);
                if (!key.empty() && key == FILTYP) {
                    IUNIT(i) = IU;
                    FILSTAT = "OLD";
                    FILACT = "READ";
                    found = true;
                    slot = i;
                    break;
                }
            }
        }
        if (!found) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " ILLEGAL FILE TYPE IN NAME FILE: " + FILTYP);
            name_stop();
        }
    }
    return slot;
}

// Opens a data or package file as its entry says; a file that cannot be
// opened stops the run with its status, format, access and action.
void open_entry(int IU, const std::string& FNAME, const std::string& FILTYP, const std::string& FMTARG,
                const std::string& ACCARG, const std::string& FILSTAT, const std::string& FILACT, int IOUT) {
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " OPENING " + FNAME);
    listing_out::line(IOUT, listing_out::edit("(1X,'FILE TYPE:',A,'   UNIT ',I4,3X,'STATUS:',A)", {FILTYP, IU, FILSTAT}));
    listing_out::line(IOUT, listing_out::edit("(1X,'FORMAT:',A,3X,'ACCESS:',A)", {FMTARG, ACCARG}));
    const int oios = fio::open(IU, FNAME, open_spec(FMTARG, FILSTAT, FILACT));
    if (oios != 0) {
        const std::vector<std::string> msg = {
            "",
            listing_out::edit("(1X,'*** ERROR OPENING FILE ',A,A,A,' ON UNIT ',I5)", {"\"", FNAME, "\"", IU}),
            "       SPECIFIED FILE STATUS: " + FILSTAT,
            "       SPECIFIED FILE FORMAT: " + FMTARG,
            "       SPECIFIED FILE ACCESS: " + ACCARG,
            "       SPECIFIED FILE ACTION: " + FILACT,
            "  -- STOP EXECUTION (SGWF2BAS7OPEN)",
        };
        // The stop shows the listing's report on the console as well.
        for (const std::string& m : msg) listing_out::line(IOUT, m);
        USTOP(" ");
    }
}

}  // namespace

void gwf2bas7_util::remember_plain_name(int unit, const std::string& name) {
    auto& v = open_plain_names();
    for (auto& e : v) {
        if (e.first == unit) {
            e.second = name;
            return;
        }
    }
    v.emplace_back(unit, name);
}

std::string gwf2bas7_util::plain_name(int unit) {
    for (const auto& e : open_plain_names()) {
        if (e.first == unit) return e.second;
    }
    return {};
}

void SGWF2BAS7OPEN(int INUNIT, int& IOUT, vesk::Array<int, 1>& IUNIT, std::span<const std::string> CUNIT,
                   int NIUNIT, const std::string& VERSION, int& INBAS, int& MAXUNIT, const std::string& MFVNAM) {
    IOUT = 0;
    INBAS = 0;
    if (!IUNIT.allocated()) IUNIT.allocate(NIUNIT);
    IUNIT.fill(0);

    check_output_names(INUNIT);

    int NFILE = 0;
    PackageLines packages;
    std::string LINE(kBasOpenLine, ' ');
    for (;;) {
        std::string rec;
        const int rios = fio::unit(INUNIT).read_record(rec);
        if (rios == fio::IOS_EOF) break;
        if (rios != 0) fio::fatal(INUNIT, rios);
        const long long recno = fio::unit(INUNIT).record_number();
        if (rec.find_first_not_of(' ') != std::string::npos && rec[0] != '#')
            check_entry_text(rec, recno, INUNIT, NFILE == 0 ? 0 : IOUT);
        LINE = vuv7mpiutl::field(rec, kBasOpenLine);
        if (LINE.find_first_not_of(' ') == std::string::npos) continue;
        if (LINE[0] == '#') {
            if (NFILE != 0) listing_out::line(IOUT, LINE);
            continue;
        }

        // [SPLITFILE size] type unit name [status]
        int LLOC = 1;
        int ITYP1 = 0;
        int ITYP2 = 0;
        int N = 0;
        float R = 0.0f;
        URWORD(LINE, LLOC, ITYP1, ITYP2, 1, N, R, IOUT, INUNIT);
        bool split = false;
        float splitsize = 0.0f;
        if (word(LINE, ITYP1, ITYP2) == "SPLITFILE" && ITYP1 != kBasOpenLine) {
            split = true;
            int i1 = 0;
            int i2 = 0;
            URWORD(LINE, LLOC, i1, i2, 3, N, splitsize, IOUT, INUNIT);
            URWORD(LINE, LLOC, ITYP1, ITYP2, 1, N, R, IOUT, INUNIT);
        }
        const std::string FILTYP = ITYP1 == kBasOpenLine ? std::string() : word(LINE, ITYP1, ITYP2);
        int IU = 0;
        int i1 = 0;
        int i2 = 0;
        URWORD(LINE, LLOC, i1, i2, 2, IU, R, IOUT, INUNIT);
        require_word(i1, "UNIT", rec, recno, INUNIT, NFILE == 0 ? 0 : IOUT);
        int INAM1 = 0;
        int INAM2 = 0;
        URWORD(LINE, LLOC, INAM1, INAM2, 0, N, R, IOUT, INUNIT);
        require_word(INAM1, "FILE NAME", rec, recno, INUNIT, NFILE == 0 ? 0 : IOUT);
        std::string FNAME = rtrim(word(LINE, INAM1, INAM2));

        // The state-save file was opened before the name file was read and
        // gives its unit up to the model's own file.
        if (fio::is_open(IU) && !sts2::move_state_file(IU)) {
            const int where = NFILE == 0 ? 0 : IOUT;
            listing_out::line(where, "");
            listing_out::line(where, listing_out::edit("(1X,'CANNOT OPEN ',A,' ON UNIT',I4,' BECAUSE UNIT IS ALREADY BEING USED')", {FNAME, IU}));
            name_stop();
        }
        MAXUNIT = std::max(MAXUNIT, IU);

        std::string FMTARG = "FORMATTED";
        std::string ACCARG = "SEQUENTIAL";
        std::string FILSTAT = "UNKNOWN";
        std::string FILACT;

        if (NFILE == 0) {
            open_listing(FILTYP, IU, FNAME, split, splitsize, IOUT, VERSION, MFVNAM);
            ++NFILE;
            continue;
        }

        packages.take(classify_entry(FILTYP, IU, IUNIT, CUNIT, NIUNIT, INBAS, IOUT, FMTARG, ACCARG, FILSTAT, FILACT),
                      FILTYP, rec, recno, INUNIT, IOUT);

        if (FILSTAT == "UNKNOWN") {
            int s1 = 0;
            int s2 = 0;
            URWORD(LINE, LLOC, s1, s2, 1, N, R, IOUT, INUNIT);
            const std::string w = word(LINE, s1, s2);
            if (s1 != kBasOpenLine && (w == "REPLACE" || w == "OLD")) FILSTAT = w;
        }
        if (FILACT.empty()) FILACT = "READWRITE";
        // Two processes must never write one file: in a partitioned run a
        // data file that is not opened as existing input is this process's
        // own file (heads, drawdowns and budgets of its box).
        if (FILTYP.rfind("DATA", 0) == 0 && FILSTAT != "OLD") {
            const std::string plain = FNAME;
            int nlen = static_cast<int>(FNAME.size());
            VUV7MPIFNAME(FNAME, nlen);
            FNAME = rtrim(FNAME.substr(0, static_cast<std::size_t>(std::max(0, nlen))));
            gwf2bas7_util::remember_plain_name(IU, plain != FNAME ? plain : std::string());
        }

        if (split && FILTYP.rfind("DATA", 0) == 0 && FILTYP != "DATA(BINARYVGF)" && FILTYP != "DATA(BINARYNC)") {
            std::string fn = vuv7mpiutl::field(FNAME, kBasOpenLine);
            FSPLITINIT(IU, fn, FMTARG, ACCARG, FILSTAT, FILACT, splitsize, "size");
            FNAME = rtrim(fn);
        }

        if (FILTYP == "DATA(BINARYVGF)" || FILTYP == "DATA(BINARYNC)") {
            // Raster and NC output: the unit is only registered; the savers
            // write the rasters themselves. The whole name field counts (a
            // quoted field may hold several base names).
            std::string base = vuv7mpiutl::field(word(LINE, INAM1, INAM2), kBasOpenLine);
            FSPLITINIT(IU, base, FMTARG, ACCARG, FILSTAT, FILACT, 0.0f,
                       FILTYP == "DATA(BINARYVGF)" ? "vgf" : "nc");
            ++NFILE;
            continue;
        }

        open_entry(IU, FNAME, FILTYP, FMTARG, ACCARG, FILSTAT, FILACT, IOUT);
        // A repeated time step reads and writes this file again from where
        // it stood at the saved time.
        STS2SUBSCRIBE(IU);
        ++NFILE;
        if (FILTYP == "VUV") {
            // The partition options come first, before the grid is read; the
            // solver reads the same file from its start later.
            VUV7MPIINI2(IU, IOUT);
        }
    }

    if (NFILE == 0) {
        listing_out::line(0, " NAME FILE IS EMPTY.");
        name_stop();
    }
    if (INBAS == 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " BAS PACKAGE FILE HAS NOT BEEN OPENED.");
        name_stop();
    }
    fio::close(INUNIT);
}
