#include "cfn_getrec.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iostream>
#include <limits>
#include <vector>

#include "cfn_cla.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "stop_exchange.hpp"

namespace {

constexpr char kRecNul = '\0';
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

std::istream*& console_stream() {
    static std::istream* in = nullptr;
    return in;
}

// One physical line of unit iu; 0, the end-of-file status or an error number.
int read_line(int iu, std::string& line) {
    if (iu <= 0) {
        std::istream& in = console_stream() ? *console_stream() : std::cin;
        if (std::getline(in, line)) return 0;
        return in.eof() ? OSD_IOS("EOF") : EIO;
    }
    fio::Unit* u = fio::find_unit(iu);
    if (u == nullptr) return EBADF;
    return u->read_record(line);
}

void say(const std::vector<fio::FValue>& items) {
    mpi_stop::hold(fio::list_record(items) + '\n');
}

// Reads one logical record into rec, a buffer of capacity cap (kNoLimit: it
// grows). Returns the status of the last read (0 when the record completed).
int build_record(int iu, std::string& rec, std::size_t cap, char ccomment, char ccont) {
    const bool bounded = cap != kNoLimit;
    const std::string comment_sep(1, ccomment);
    std::string line;
    std::size_t gathered = 0;  // L: characters of earlier lines
    std::size_t p0 = 0;        // where the next line goes (0-based)

    for (;;) {
        const int rc = read_line(iu, line);
        if (rc != 0) return rc;

        // The new line replaces everything from p0 on, cut to the room left.
        rec.resize(p0);
        rec += line;
        if (bounded) rec.resize(cap, ' ');

        // Text from the comment character on (outside quotes) is dropped.
        const std::string_view part = std::string_view(rec).substr(p0);
        const int lpart = CFN_LENGTH(part);
        if (lpart > 0) {
            int ib = 0, ie = 0;
            CFN_ELEM_BE(1, comment_sep, 1, part, lpart, ib, ie);
            if (ib >= 1 && ie < lpart)
                std::fill(rec.begin() + static_cast<std::ptrdiff_t>(p0 + static_cast<std::size_t>(std::max(ie, 0))),
                          rec.end(), ' ');
        }

        // A carriage return that ends the text is not part of it.
        std::size_t last = std::max(gathered, static_cast<std::size_t>(CFN_LENGTH(rec)));
        if (last > 0 && rec[last - 1] == '\r') rec[last - 1] = kRecNul;

        // Leading blanks of the new line go: the first line is left-adjusted,
        // a continuation line joins the text before it.
        const std::size_t first = rec.find_first_not_of(' ', p0);
        if (first != std::string::npos && first > p0) {
            const std::size_t shift = first - p0;
            rec.erase(p0, shift);
            if (bounded) rec.append(shift, ' ');
        }

        last = std::max(gathered, static_cast<std::size_t>(CFN_LENGTH(rec)));
        if (last == 0) {
            p0 = 0;  // blank or comment-only line before the record
            continue;
        }
        if (rec[last - 1] == ccont && last > gathered) {
            rec[last - 1] = ' ';
            gathered = last - 1;
            p0 = gathered;
            // The continuation character in the last position leaves no room
            // for the next line.
            if (bounded && last >= cap) {
                say({"ERROR. record variable too small!"});
                return 0;
            }
            continue;
        }
        return 0;
    }
}

}  // namespace

namespace cfn {
std::istream* set_getrec_console(std::istream* in) {
    std::istream* old = console_stream();
    console_stream() = in;
    return old;
}
}  // namespace cfn

void CFN_GETREC2(int IU, std::string& REC, int& IOS, int& LREC, char CCOMMENT, char CCONT) {
    cfn::GETREC_CCOMMENT = CCOMMENT;
    cfn::GETREC_CCONT = CCONT;

    const std::size_t cap = REC.empty() ? kNoLimit : REC.size();
    std::string rec;
    if (cap != kNoLimit) {
        rec.assign(cap, ' ');
        rec[0] = kRecNul;
    }
    const int rc = build_record(IU, rec, cap, CCOMMENT, CCONT);
    const int eof = OSD_IOS("EOF");
    if (rc != 0 && rc != eof)
        say({"ERROR. reading in record ended with I/O status ", rc});

    IOS = (rc == eof) ? 0 : rc;
    const int len = CFN_LENGTH(rec);
    LREC = IOS == 0 ? len : 0;

    if (cap == kNoLimit) {
        REC = len > 0 ? rec.substr(0, static_cast<std::size_t>(len)) : std::string(1, kRecNul);
    } else {
        if (len == 0) {
            std::fill(rec.begin(), rec.end(), ' ');
            rec[0] = kRecNul;
        }
        REC = std::move(rec);
    }
}

void CFN_GETREC(int IU, std::string& REC, char CCOMMENT, char CCONT) {
    int ios = 0;
    int lrec = 0;
    CFN_GETREC2(IU, REC, ios, lrec, CCOMMENT, CCONT);
}

namespace {

char rec_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void find_word(std::span<const std::string> words, int nwords, std::string_view word, bool whole,
               int& ifound) {
    const int n = CFN_LENGTH(word);
    ifound = 0;
    const int count = std::min(nwords, static_cast<int>(words.size()));
    for (int i = 0; i < count; ++i) {
        const std::string& w = words[static_cast<std::size_t>(i)];
        const int m = CFN_LENGTH(w);
        if (whole ? m != n : m < n) continue;
        bool same = true;
        for (int k = 0; k < n && same; ++k)
            same = rec_upper(w[static_cast<std::size_t>(k)]) == rec_upper(word[static_cast<std::size_t>(k)]);
        if (!same) continue;
        ifound = ifound == 0 ? i + 1 : -1;
    }
}

}  // namespace

void CFN_FINDWORD(std::span<const std::string> WORDS, int NWORDS, std::string_view WORD,
                  int& IFOUND) {
    find_word(WORDS, NWORDS, WORD, false, IFOUND);
}

void CFN_FINDWORDX(std::span<const std::string> WORDS, int NWORDS, std::string_view WORD,
                   int& IFOUND) {
    find_word(WORDS, NWORDS, WORD, true, IFOUND);
}

void CFN_DEBUG_INI(std::string_view OPTION, bool LSTRING) {
    // The string lookup writes the " CLA " messages itself and removes the
    // option and its value only when the value was read.
    int level = 0;
    const int status = LSTRING ? CFN_CLAS_GTI(OPTION, std::span<int>(&level, 1), 1)
                               : CFN_CLA_GTI(OPTION, std::span<int>(&level, 1), 1);
    cfn::IDEBUG = status == 0 ? level : 0;
}

bool CFN_DEBUG(int LEVEL) {
    const int d = cfn::IDEBUG;
    return d >= 0 ? LEVEL <= d : LEVEL == -d;
}
