#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace kaplex {

ColumnTable& columns() {
    static ColumnTable t;
    return t;
}

}  // namespace kaplex

namespace {

// Next syntax state by token kind (rows 0..18) and state (columns -1..16).
// States 1 to 15 reject a move to -1 or 0 with their message; -1 (among
// names) and 0 (among values) recover after an error; 16 ends the statement.
constexpr std::array<std::array<signed char, 18>, 19> kSyntax{{
    {-1, 0, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       // 0 illegal
    {16, 16, 16, -1, -1, -1, -1, -1, 0, 16, 0, 16, 0, 16, 0, 16, 16, 0},  // 1 end of file
    {6, 15, 1, 3, 3, 4, 6, 6, 7, 15, 9, 15, 11, 15, 13, 15, 15, 0},      // 2 end of record
    {-1, 12, -1, -1, -1, -1, -1, 12, 12, 0, 12, 0, 0, 0, 12, 12, 12, 0},  // 3 date-time
    {-1, 8, -1, -1, -1, -1, -1, 8, 8, 0, 12, 0, 0, 0, 8, 8, 8, 0},        // 4 integer
    {-1, 12, -1, -1, -1, -1, -1, 12, 12, 0, 12, 0, 0, 0, 12, 12, 12, 0},  // 5 real
    {-1, 0, 1, 2, 3, 4, 5, 6, 7, 14, 9, 14, 11, 14, 13, 14, 15, 0},      // 6 blank
    {4, 13, -1, 4, -1, -1, 4, -1, 0, 13, 0, 13, 0, 13, 0, 13, 0, 0},      // 7 comma
    {7, 0, -1, 7, -1, -1, 7, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // 8 equals sign
    {16, 16, -1, -1, -1, -1, -1, -1, 0, 16, 0, 16, 0, 16, 0, 16, 16, 0},  // 9 semicolon
    {-1, 0, -1, -1, -1, -1, -1, -1, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0},        // 10 asterisk
    {-1, 0, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        // 11 left parenthesis
    {-1, 0, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        // 12 right parenthesis
    {-1, 0, -1, -1, -1, -1, -1, -1, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0},       // 13 concatenation
    {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0},       // 14 comment
    {5, 16, 2, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0},            // 15 name
    {-1, 10, -1, -1, -1, -1, -1, 10, 10, 0, 10, 0, 10, 0, 10, 10, 10, 0}, // 16 string
    {-1, 12, -1, -1, -1, -1, -1, 12, 12, 0, 12, 0, 0, 0, 12, 12, 12, 0},  // 17 logical
    {-1, 12, -1, -1, -1, -1, -1, 12, 12, 0, 12, 0, 0, 0, 12, 12, 12, 0},  // 18 missing value
}};

constexpr std::array<const char*, 16> kStateMessage{
    "",
    "Variable name expected",
    "Next variable name or = expected",
    "Without =, a next name is expected",
    "Next variable name expected",
    "Next name, = or value on next line",
    "Next name or first value expected",
    "Value expected",
    "Illegal after INTEGER value",
    "After * a value is expected",
    "Illegal after CHARACTER string",
    "After // next string expected",
    "No proper value separation",
    "There must be another value",
    "After a value this is illegal",
    "New variable or next value expected",
};

bool is_value(int kind) { return kind == 3 || kind == 4 || kind == 5 || kind == 16 || kind == 17 || kind == 18; }

// Reads records until one holds statements; false at the end of the file.
bool take_record(kaplex::LexState& lx) {
    std::string rec;
    for (;;) {
        int len = 0;
        bool endf = false, trunc = false;
        RECREAD(rec, kaplex::MAXREC, len, endf, trunc);
        if (endf) return false;
        ++lx.lineno;
        if (len > 0 && rec[0] == '\x1a') return false;
        if (len == 0 || rec[0] == '*' || rec[0] == '!') continue;
        std::copy(rec.begin(), rec.begin() + len, lx.rec.begin() + 1);
        lx.reclen = len;
        lx.trunc = trunc;
        if (trunc) {
            lx.cur.start = lx.cur.end = len - 1;
            RDERR(2, "Input record truncated");
        }
        RDLEX(2);
        return true;
    }
}

void add_column(kaplex::ColumnTable& t, const kaplex::LexState& lx) {
    if (t.ncol == kaplex::NCOLMX) {
        RDERR(2, "Too many columns in table");
        kaplex::report_line("");
        kaplex::report_line(" Table has more than" + kaplex::iw(kaplex::NCOLMX, 3) + " columns." + " Increase the value");
        kaplex::report_line(std::string(" of NCOLMX in the") + " subroutines RDSCTB and RDTMP1 (both!!).");
        FATALERR("RDSCTB", "too many columns");
    }
    const int len = lx.cur.end - lx.cur.start + 1;
    if (len > t.namelim) {
        RDERR(2, "Variable name too long");
        t.stmt_err = t.name_err = true;
        return;
    }
    ++t.ncol;
    if (!t.name_err) ++t.ncount;
    const std::size_t c = static_cast<std::size_t>(t.ncol);
    t.name[c] = kaplex::upper(std::string_view(lx.rec.data() + lx.cur.start, static_cast<std::size_t>(len)));
    t.line[c] = lx.lineno;
    t.type[c] = '-';
    int pos = 0;
    RDTMP1(4, pos, "");
    t.pos[c] = pos;
}

}  // namespace

void RDSCTB(bool& EOFF) {
    kaplex::ColumnTable& t = kaplex::columns();
    kaplex::LexState& lx = kaplex::lexstate();
    EOFF = false;
    t.stmt_err = t.name_err = false;
    t.shape = 's';
    t.ncol = t.ncount = 0;
    t.nval = 0;
    t.repeat = 1;
    bool row_complete = true;
    int unused = 0;
    RDTMP1(2, unused, "");
    int d = 1;
    for (;;) {
        // The end of the file stays the next token: a statement cut short
        // by it is reported once and ends there.
        if (lx.cur.kind != 1) {
            const bool more = lx.cur.kind == 2 || lx.cur.kind == -1 ? take_record(lx) : true;
            if (!more) {
                RECREAD_TERM();
                lx.lineno = 0;
                lx.reclen = 0;
                lx.cur = kaplex::Token{};
                lx.cur.start = lx.cur.end = 1;
                lx.cur.kind = 1;
            } else {
                RDLEX(3);
            }
        }
        const int f = lx.cur.kind;
        int b = kSyntax[static_cast<std::size_t>(f)][static_cast<std::size_t>(d + 1)];
        if (d >= 1 && b <= 0) {
            t.stmt_err = true;
            if (b == -1) t.name_err = true;
            if (b == 0) t.repeat = 1;
            RDERR(2, f == 1 ? "Unexpected End_Of_File" : kStateMessage[static_cast<std::size_t>(d)]);
        }

        if (f == 15) {
            if (b != 16) add_column(t, lx);
        } else if (is_value(f)) {
            bool factor = false;
            if (f == 4) {
                // Blanks around the asterisk belong to its token.
                RDLEX(3);
                factor = lx.cur.kind == 10;
                RDLEX(4);
            }
            if (factor) {
                t.repeat = lx.cur.ival;
                const bool legal = b > 0;
                if (legal && t.ncol >= 2) {
                    RDERR(2, "Repeat value not allowed in table");
                    t.stmt_err = true;
                } else if (t.repeat < 1) {
                    RDERR(2, "Repeat value should be positive");
                    if (legal) t.stmt_err = true;
                } else {
                    t.shape = 'a';
                }
                // The file is refused; its counts must still add up.
                if (t.repeat < 1) t.repeat = 1;
            } else if (d == 11) {
                if (f == 16) RDTMP1(7, unused, "");
            } else {
                if (t.nval + t.repeat > INT_MAX) {
                    // The value count of a name is an integer of the file.
                    RDERR(2, "Integer value too large");
                    t.stmt_err = true;
                } else {
                    int rep = t.repeat;
                    RDTMP1(6, rep, "");
                    t.nval += t.repeat;
                }
                const long long c = (t.nval - 1) % std::max(t.ncol, 1) + 1;
                if (f != 18 && c >= 1 && c <= t.ncol) {
                    char& col = t.type[static_cast<std::size_t>(c)];
                    if (col == '-') {
                        col = lx.cur.type;
                    } else if (col != lx.cur.type && !t.name_err) {
                        if (t.ncol <= 1) {
                            RDERR(2, "Inconsistent variable type");
                            t.stmt_err = true;
                        } else if (!t.stmt_err) {
                            RDERR(2, "Column type inconsistent ");
                            t.stmt_err = true;
                        }
                    }
                }
                row_complete = c == t.ncol;
                t.repeat = 1;
            }
        }
        if (b == 16) break;
        d = b;
    }
    if (!row_complete && !t.stmt_err) RDERR(2, "Previous table is incomplete");
    if (lx.cur.kind == 15) RDLEX(4);
    if (lx.cur.kind == 1) EOFF = true;
    if (t.nval > 1) t.shape = 'a';
    RDTMP1(8, unused, "");
}
