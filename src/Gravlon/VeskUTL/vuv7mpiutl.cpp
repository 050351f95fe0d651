#include "vuv7mpiutl.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "vesk_console.hpp"
#include "vesk_stop.hpp"
#include "text_fields.hpp"
#include "stop_exchange.hpp"

namespace vuv7mpiutl {

std::string field(std::string_view text, std::size_t len) {
    std::string f(text.substr(0, std::min(len, text.size())));
    f.resize(len, ' ');
    return f;
}

namespace {

// The last block of lines written to a listing file (the lines after the
// last empty one, at most kBlockLines). Error reports are written to the
// listing as such a block just before a stop with a blank message; the stop
// shows it on the console too, so that no run ends without a word there.
constexpr std::size_t kBlockLines = 8;
std::vector<std::string>& last_block() {
    static std::vector<std::string> block;
    return block;
}

// One write per message, flushed at once (a process that is aborted next
// would lose what it had not flushed); the other processes of a partitioned
// run hand it to the first, which writes the console for all.
void mpi_console_line(std::string_view text) {
    // Whatever the console says after the listing's last block is the newer
    // report: the block is stale.
    last_block().clear();
    std::string line(text);
    line += '\n';
    mpi_stop::write(line);
}

// The console lines of a report written since the listing's last line:
// when one of them names the file read last, the stop need not name it again.
std::vector<std::string>& reported() {
    static std::vector<std::string> lines;
    return lines;
}

void stop_report_line(std::string_view text) {
    last_block().clear();
    if (reported().size() == kBlockLines) reported().erase(reported().begin());
    reported().emplace_back(text);
    mpi_stop::report(text);
}

std::string_view trim_right(std::string_view s) {
    const std::size_t n = s.find_last_not_of(' ');
    return s.substr(0, n == std::string_view::npos ? 0 : n + 1);
}

bool is_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool is_word_separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// Record read into a line variable: cut or blank-padded to its declared
// length; a line without one takes the record and one blank for the sentinel.
void assign_line(std::string& line, const std::string& record) {
    const std::size_t len = line.empty() ? record.size() + 1 : line.size();
    line.assign(record, 0, std::min(len, record.size()));
    line.resize(len, ' ');
}

void remember(std::string_view text) {
    reported().clear();
    std::vector<std::string>& block = last_block();
    if (is_blank(text)) {
        block.clear();
        return;
    }
    if (block.size() == kBlockLines) block.erase(block.begin());
    block.emplace_back(text);
}

// Shows the remembered block on the console (once). A block that names no
// file is followed by where reading had come to, so that the user knows
// which file to mend; that line is returned as the stop's message, which
// main writes to the console and the listing.
std::string show_last_block(int in = 0) {
    const std::vector<std::string> block = std::move(last_block());
    last_block().clear();
    for (const std::string& l : block) stop_report_line(l);
    fio::InputPlace at = fio::last_input_place();
    if (fio::Unit* u = in > 0 ? fio::find_unit(in) : nullptr) at = {u->name(), u->record_number()};
    if (at.file.empty()) return {};
    const std::size_t slash = at.file.find_last_of('/');
    const std::string base = slash == std::string::npos ? at.file : at.file.substr(slash + 1);
    for (const std::string& l : reported()) {
        if (l.find(base) != std::string::npos) return {};
    }
    return " STOPPED AFTER READING RECORD " + std::to_string(at.record) + " OF FILE " + at.file;
}

}  // namespace

void forget_listing_block() { last_block().clear(); }

void report_line(std::string_view text) { stop_report_line(text); }

void console_line(std::string_view text) { mpi_console_line(text); }

void listing_line(int iout, std::string_view text) {
    if (iout > 0) {
        remember(text);
        fio::write_line(iout, text);
    } else {
        // Without a listing file its lines go to the console; every process
        // of a partitioned run writes the same ones (the stop that mostly
        // follows them among them): once on the console.
        stop_report_line(text);
    }
}

}  // namespace vuv7mpiutl

using vuv7mpiutl::listing_line;

void URWORD(std::string& LINE, int& ICOL, int& ISTART, int& ISTOP, int NCODE, int& N, float& R, int IOUT,
            int IN) {
    const int L = static_cast<int>(LINE.size());
    if (L < 1) {
        // A line without columns has no word; conversions give 0.
        ISTART = ISTOP = 0;
        if (NCODE == 2) N = 0;
        if (NCODE == 3) R = 0.0f;
        return;
    }
    auto at = [&LINE](int pos) -> char& { return LINE[static_cast<std::size_t>(pos - 1)]; };
    at(L) = ' ';

    if (ICOL < 1 || ICOL > L - 1) {
        ISTART = ISTOP = L;
    } else {
        int i = ICOL;
        while (i <= L - 1 && vuv7mpiutl::is_word_separator(at(i))) ++i;
        if (i > L - 1) {
            ICOL = L;
            ISTART = ISTOP = L;
        } else {
            int first = i;
            int j = L;
            if (at(i) == '\'') {
                first = i + 1;
                for (int p = i + 1; p <= L - 1; ++p) {
                    if (at(p) == '\'') {
                        j = p;
                        break;
                    }
                }
            } else {
                for (int p = i; p <= L - 1; ++p) {
                    if (vuv7mpiutl::is_word_separator(at(p))) {
                        j = p;
                        break;
                    }
                }
            }
            ICOL = j + 1;
            if (first > j - 1) {
                ISTART = ISTOP = L;
            } else {
                ISTART = first;
                ISTOP = j - 1;
                if (NCODE == 1) {
                    for (int p = ISTART; p <= ISTOP; ++p) {
                        char& c = at(p);
                        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                    }
                    return;
                }
            }
        }
    }
    if (NCODE != 2 && NCODE != 3) return;

    const std::string_view word =
        std::string_view(LINE).substr(static_cast<std::size_t>(ISTART - 1), static_cast<std::size_t>(ISTOP - ISTART + 1));
    bool ok = false;
    if (word.size() <= 30) {
        // Right-justified in 30 columns and read with I30 or F30.0, so the
        // word is read by the same rules as fixed-column input.
        static const fio::Format kI30("(I30)");
        static const fio::Format kF30("(F30.0)");
        std::string field30(30 - word.size(), ' ');
        field30 += word;
        if (NCODE == 2) {
            std::int32_t n = 0;
            ok = fio::read_formatted(field30, kI30, {fio::FTarget(&n)}) == 0;
            if (ok) N = n;
        } else {
            float r = 0.0f;
            ok = fio::read_formatted(field30, kF30, {fio::FTarget(&r)}) == 0;
            if (ok) R = r;
        }
    }
    if (ok) return;

    if (IOUT < 0) {
        N = 0;
        R = 0.0f;
        at(L) = 'E';
        return;
    }
    const std::string type = NCODE == 2 ? "AN INTEGER" : "A REAL NUMBER";
    std::string msg = IN > 0 ? " FILE UNIT " + text_fields::iw(IN, 4) + " : ERROR CONVERTING \""
                             : std::string(" KEYBOARD INPUT : ERROR CONVERTING \"");
    msg.append(word);
    msg += "\" TO " + type + " IN LINE:";
    // Without a listing the lines are the console's report of the stop.
    auto say = [IOUT](std::string_view text) {
        if (IOUT > 0) {
            listing_line(IOUT, text);
        } else {
            vuv7mpiutl::report_line(text);
        }
    };
    say("");
    say(msg);
    say(" " + std::string(vuv7mpiutl::trim_right(LINE)));
    // The unit number alone does not tell the user which file to mend.
    if (const fio::Unit* u = IN > 0 ? fio::find_unit(IN) : nullptr; u != nullptr && !u->is_console()) {
        std::string where = " IN FILE " + u->name();
        if (const long long rec = fio::unit(IN).record_number(); rec > 0) where += ", RECORD " + std::to_string(rec);
        say(where);
    }
    if (IOUT > 0) fio::unit(IOUT).flush();
    // A word that is no number is an input error: the run must not end as
    // a success.
    PKSSTOP(" ", 1);
}

void URDCOM(int IN, int IOUT, std::string& LINE) {
    fio::Unit& u = fio::unit(IN);
    std::string record;
    for (;;) {
        if (int e = u.read_record(record)) fio::fatal(IN, e);
        if (!record.empty() && record[0] == '#') {
            if (IOUT > 0) {
                std::string echo = record;
                if (!LINE.empty() && echo.size() > LINE.size()) echo.resize(LINE.size());
                fio::write_line(IOUT, " " + std::string(vuv7mpiutl::trim_right(echo)));
            }
            continue;
        }
        vuv7mpiutl::assign_line(LINE, record);
        return;
    }
}

bool vuv7mpiutl::skip_comment_lines(int IU) {
    fio::Unit& u = fio::unit(IU);
    std::string line;
    for (;;) {
        if (u.read_record(line) != 0) return false;
        if (line.size() > vuv7mpiutl::kShortLine) line.resize(vuv7mpiutl::kShortLine);
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const std::string_view data = std::string_view(line).substr(first);
        if (data[0] == '#' || data[0] == '!' || data.substr(0, 2) == "//") continue;
        break;
    }
    if (int e = u.backspace()) fio::fatal(IU, e);
    return true;
}

void SSWR_RD_COMM(int IU) {
    if (vuv7mpiutl::skip_comment_lines(IU)) return;
    vuv7mpiutl::report_line(" COULD NOT READ FROM UNIT Iu");
    PKSSTOP(" ", 1);
}

void UPCASE(std::string& TEXT) {
    for (char& c : TEXT) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

void GETIRCL(int N, int& J, int& I, int& K, int NCOL, int NROW) {
    const int nrc = NCOL * NROW;
    K = (N - 1) / nrc + 1;
    const int r = (N - 1) % nrc;
    I = r / NCOL + 1;
    J = r % NCOL + 1;
}

void UMESPR(const std::string& TEXT1, const std::string& TEXT2, int IOUT) {
    listing_line(IOUT, "");
    listing_line(IOUT, " " + TEXT1 + TEXT2);
}

namespace {

// The shared part of the two stops of the flow model: the message on the
// console, or the listing's last report when it is blank; then the one stop,
// naming the input read last.
[[noreturn]] void flow_model_stop(const std::string& STOPMESS, int status, bool wait, int in = 0) {
    std::string where;
    if (!vuv7mpiutl::is_blank(STOPMESS)) {
        vuv7mpiutl::report_line(" " + std::string(vuv7mpiutl::trim_right(STOPMESS)));
    } else {
        where = vuv7mpiutl::show_last_block(in);
    }
    if (wait && vesk::console_is_interactive()) vesk::wait_for_enter("Press Enter to stop...");
    fio::InputPlace at = fio::last_input_place();
    vesk::stop(status, where, {std::move(at.file), at.record});
}

}  // namespace

void USTOP(const std::string& STOPMESS) { flow_model_stop(STOPMESS, 99, true); }

void USTOP_READING(int IN) { flow_model_stop(" ", 99, true, IN); }

void PKSSTOP(const std::string& STOPMESS, int ISTATUS) { flow_model_stop(STOPMESS, ISTATUS, false); }

// ---------------------------------------------------------------------------
// U1DRELDUM

namespace {

constexpr int kOpenCloseUnit = 99;

// Closes the OPEN/CLOSE file when the reader leaves, also by a stop, so that
// unit 99 is free for the next array.
struct CloseOnExit {
    bool opened = false;
    ~CloseOnExit() {
        if (opened) fio::close(kOpenCloseUnit);
    }
};

}  // namespace

void U1DRELDUM(int IN, int JJ, std::vector<double>* VALUES) {
    std::string CNTRL(vuv7mpiutl::kShortLine, ' ');
    {
        fio::Unit& u = fio::unit(IN);
        std::string record;
        if (int e = u.read_record(record)) fio::fatal(IN, e);
        vuv7mpiutl::assign_line(CNTRL, record);
    }
    int ICOL = 1;
    int ISTART = 0;
    int ISTOP = 0;
    int N = 0;
    float R = 0.0f;
    int LOCAT = 0;
    float cnstnt = 0.0f;
    std::string FMTIN = vuv7mpiutl::field("", 20);
    CloseOnExit guard;

    URWORD(CNTRL, ICOL, ISTART, ISTOP, 1, N, R, 0, IN);
    const std::string first = CNTRL.substr(static_cast<std::size_t>(ISTART - 1),
                                           static_cast<std::size_t>(ISTOP - ISTART + 1));
    if (first == "CONSTANT" || first == "INTERNAL" || first == "EXTERNAL" || first == "OPEN/CLOSE") {
        if (first == "CONSTANT") {
            LOCAT = 0;
        } else if (first == "INTERNAL") {
            LOCAT = IN;
        } else if (first == "EXTERNAL") {
            URWORD(CNTRL, ICOL, ISTART, ISTOP, 2, LOCAT, R, 0, IN);
        } else {
            URWORD(CNTRL, ICOL, ISTART, ISTOP, 0, N, R, 0, IN);
            const std::string fname = CNTRL.substr(static_cast<std::size_t>(ISTART - 1),
                                                   static_cast<std::size_t>(ISTOP - ISTART + 1));
            LOCAT = kOpenCloseUnit;
            fio::OpenSpec spec;
            spec.status = fio::Status::Old;
            spec.action = fio::Action::Read;
            if (int e = fio::open(kOpenCloseUnit, fname, spec)) {
                vesk::stop(2, "Error opening file " + fname + ": " + fio::ios_text(e));
            }
            guard.opened = true;
        }
        URWORD(CNTRL, ICOL, ISTART, ISTOP, 3, N, R, 0, IN);
        cnstnt = R;
        if (LOCAT != 0) {
            URWORD(CNTRL, ICOL, ISTART, ISTOP, 1, N, R, 0, IN);
            FMTIN = vuv7mpiutl::field(std::string_view(CNTRL).substr(static_cast<std::size_t>(ISTART - 1),
                                                                      static_cast<std::size_t>(ISTOP - ISTART + 1)),
                                      20);
            if (vuv7mpiutl::trim_right(FMTIN) == "(BINARY)" && LOCAT > 0) LOCAT = -LOCAT;
            URWORD(CNTRL, ICOL, ISTART, ISTOP, 2, N, R, 0, IN);
        }
    } else {
        int iprn = 0;
        static const fio::Format kFixed("(I10,F10.0,A20,I10)");
        if (fio::read_formatted(CNTRL, kFixed, {fio::FTarget(&LOCAT), fio::FTarget(&cnstnt),
                                                fio::FTarget(&FMTIN), fio::FTarget(&iprn)}) != 0) {
            vuv7mpiutl::report_line("");
            vuv7mpiutl::report_line(" ERROR READING ARRAY CONTROL RECORD FOR :");
            vuv7mpiutl::report_line(" " + CNTRL);
            PKSSTOP(" ", 1);
        }
        FMTIN = vuv7mpiutl::field(FMTIN, 20);
    }

    if (VALUES != nullptr) VALUES->assign(static_cast<std::size_t>(std::max(JJ, 0)), static_cast<double>(cnstnt));
    if (LOCAT <= 0 || JJ <= 0) return;
    std::vector<double> discard(static_cast<std::size_t>(JJ));
    fio::UnitRecordSource src(LOCAT);
    std::string err;
    int e = 0;
    if (vuv7mpiutl::trim_right(FMTIN) == "(FREE)") {
        fio::ListReader rd(src);
        e = rd.read_array(std::span<double>(discard), &err);
    } else {
        fio::FormattedReader rd(src);
        e = rd.read_array(fio::cached_format(vuv7mpiutl::trim_right(FMTIN)), std::span<double>(discard), &err);
    }
    if (e != 0) fio::fatal(LOCAT, err.empty() ? fio::ios_text(e) : err);
    if (VALUES == nullptr) return;
    for (double& v : discard) {
        if (cnstnt != 0.0f) v *= static_cast<double>(cnstnt);
    }
    *VALUES = std::move(discard);
}
