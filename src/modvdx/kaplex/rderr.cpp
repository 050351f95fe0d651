/*
 * Reports errors and warnings met while reading, to the screen, the log or both, and counts them.
 * RDERRI names the file, sets the outputs and clears the counts, so it has to run before the first
 * RDERR for a file. RDERR prints the header ahead of the first message, then the message, either
 * with an excerpt of the record or with a variable's name and line. RDINDX takes its error total
 * from the shared state kept here.
 */
#include <algorithm>
#include <string>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"
#include "vuv7mpi.hpp"

namespace kaplex {

// One state for the whole process, made on first use.
ErrState& errstate() {
    static ErrState s;
    return s;
}

// The log is opened as RDINDX.LOG (one per process in a parallel run) when
// its unit is not open yet.
void report_line(const std::string& text) {
    ErrState& s = errstate();
    if (s.toscr) kaplex::screen_line(text);
    if (s.tolog && s.logunit > 0) {
        if (!fio::is_open(s.logunit)) {
            std::string name = "RDINDX.LOG";
            int len = static_cast<int>(name.size());
            VUV7MPIFNAME(name, len);
            FOPENS(s.logunit, name, "NEW", "DEL");
        }
        fio::write_line(s.logunit, text);
    }
}

}  // namespace kaplex

namespace {

using kaplex::errstate;
using kaplex::report_line;

void report_header() {
    const kaplex::ErrState& s = errstate();
    // The counts go up only after a message is written, so the header appears once, before the
    // first one after RDERRI.
    if (s.nerr != 0 || s.nwarn != 0) return;
    report_line("");
    report_line(" Error(s) or Warning(s) while reading from " + s.file);
    report_line("");
    report_line(" Line Error text" + std::string(31, ' ') + "Somewhere here");
    report_line(" ==== ==========" + std::string(31, ' ') + "==============");
}

// The message, its line and an excerpt of the record around the current
// token with a marker under the token.
void report_at_token(std::string_view message) {
    const kaplex::LexState& lx = kaplex::lexstate();
    std::string msg = kaplex::fixed(message, 40);
    if (msg[0] >= 'a' && msg[0] <= 'z') msg[0] = static_cast<char>(msg[0] - 'a' + 'A');
    const std::string head = " " + kaplex::iw_min(lx.lineno, 4) + " " + msg;
    // The excerpt ends 5 places after the token, or at reclen - 1, and is at most 30 characters
    // long. A token at 40 to 44 in a long record shows places 20 to 49.
    const int e = std::min(lx.cur.end + 5, lx.reclen - 1);
    if (e <= 0) {
        report_line(std::string(kaplex::trimmed(head)));
        return;
    }
    const int b = std::max(e - 29, 1);
    std::string excerpt, marker;
    for (int i = b; i <= e; ++i) {
        excerpt += lx.rec[static_cast<std::size_t>(i)];
        char m = ' ';
        // Carets mark both ends of the token and dashes the places between.
        if (i == lx.cur.start || i == lx.cur.end)
            m = '^';
        else if (i > lx.cur.start && i < lx.cur.end)
            m = '-';
        // The '<' shows that the token began left of the excerpt. For a token at 10 to 50 the
        // excerpt starts at 26, and the '<' stands there.
        if (i == b && lx.cur.start < b && lx.cur.end >= b && m != '^') m = '<';
        marker += m;
    }
    report_line(head + " [" + excerpt + "]");
    // 48 is the width before the excerpt: a blank, 4 for the line number, a blank, 40 for the
    // message and 2 for the blank and bracket.
    report_line(std::string(48, ' ') + std::string(kaplex::trimmed(marker)));
}

}  // namespace

void RDERRI(std::string_view FILNAM, int IULOG, bool TOSCR, bool TOLOG) {
    kaplex::ErrState& s = errstate();
    s.file = std::string(kaplex::trimmed(FILNAM.substr(0, 80)));
    s.logunit = IULOG;
    s.toscr = TOSCR;
    s.tolog = TOLOG;
    s.nerr = 0;
    s.nwarn = 0;
}

void RDERR(int ITASK, std::string_view MESSAG) {
    kaplex::ErrState& s = errstate();
    // Task 2 is an error and task 3 a warning; both point at the current token.
    if (ITASK == 2 || ITASK == 3) {
        report_header();
        report_at_token(MESSAG);
        ++(ITASK == 2 ? s.nerr : s.nwarn);
    } else if (ITASK == 4) {
        report_header();
        const kaplex::ColumnTable& t = kaplex::columns();
        // The column comes from t.indexing, which RDINDX sets before each check. It is held within
        // 1 to NCOLMX so that the table is not read outside its columns.
        const std::size_t c = static_cast<std::size_t>(std::clamp(t.indexing, 1, kaplex::NCOLMX));
        report_line(" " + kaplex::iw_min(t.line[c], 5) + "  Variable " + std::string(kaplex::trimmed(t.name[c])) +
                    ": " + std::string(kaplex::trimmed(MESSAG)));
        report_line("");
        ++s.nerr;
    } else {
        FATALERR("RDERR", "internal error");
    }
}
