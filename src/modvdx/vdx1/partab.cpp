/*
 * Reads a parameter file of "key = value" lines into the table of partab() and turns texts into
 * checked numbers. READPARAMETERFILE fills the table, GETPARAMETERVALUE looks a key up in it, and
 * RD_INT, RD_REA and RD_DBL parse a text, with a default for a blank one. CTRL_INT, CTRL_REAL and
 * CTRL_VAL check values against limits or the meteo stations. A text that is no number stops the
 * process here, while a failed check is returned to the caller. The line number kept for each key
 * lets the stop message name the place in the file.
 */
#include "partab.hpp"

#include "convt.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

// Control characters become blanks; the text from its first non-blank on,
// cut or padded to len.
std::string justify_left(std::string s, std::size_t len) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) <= 31) c = ' ';
    auto p = s.find_first_not_of(' ');
    std::string r = p == std::string::npos ? std::string() : s.substr(p);
    // Keys pass through here both when stored and when looked up, so two names that differ only
    // beyond 32 characters are the same key.
    r.resize(len, ' ');
    return r;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The token of a value: the first blank-delimited text within columns 1-80.
// Empty when those columns are blank.
std::string value_token(std::string_view str) {
    std::string s(str.substr(0, std::min<std::size_t>(80, str.size())));
    auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    auto e = s.find(' ', b);
    return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The line of the parameter file read last that gave the key NAME; 0 when
// none did.
int key_line(std::string_view name) {
    const auto& t = partab();
    std::string key = justify_left(std::string(name), 32);
    UPPERCASE(key, key);
    // The first match wins, as in GETPARAMETERVALUE, so when a key occurs twice the line belongs
    // to the value that was used.
    for (int i = 0; i < t.NPAR && i < static_cast<int>(t.PARLINE.size()); ++i)
        if (rtrim(t.PARKEY[static_cast<std::size_t>(i)]) == rtrim(key)) return t.PARLINE[static_cast<std::size_t>(i)];
    return 0;
}

// The stop over the value of a key, in the user's terms: the file, the line
// and the value as written.
void key_value_reason(std::string_view name, const std::string& value, const std::string& what) {
    const std::string file = partab().FNAME.empty() ? std::string("the parameter file") : partab().FNAME;
    stop_reason(input_fault(file, key_line(name), "the value \"" + value + "\" of " + std::string(name) + " " + what));
}

[[noreturn]] void bad_char(std::string_view label, char c, std::string_view name, const std::string& tok) {
    count_msg('E', 17);
    msg_lines(label, std::string(" Unexpected character \"") + c + "\" found in parameter " + std::string(name));
    key_value_reason(name, tok, "is no number");
    KILL_PROCESS(-1);
}

// A token of admitted characters that still is no number ("-", "1-2").
[[noreturn]] void not_a_number(std::string_view label, const std::string& tok, std::string_view name) {
    count_msg('E', 17);
    msg_lines(label, " Value \"" + tok + "\" of parameter " + std::string(name) + " is not a number");
    key_value_reason(name, tok, "is no number");
    KILL_PROCESS(-1);
}

template <class T>
T parse_value(std::string_view label12, std::string_view label17, std::string_view name, std::string_view str,
              T def, bool integer) {
    std::string tok = value_token(str);
    // The blanks that GETPARAMETERVALUE gives for an unknown key end here too and take the
    // default. The warning is counted even when its printing is off.
    if (tok.empty()) {
        count_msg('W', 12);
        if (msgcnt().MSGPRINT) {
            std::string d = integer ? fmt1("I5", static_cast<int>(def)) : fmt1("E10.2", static_cast<float>(def));
            msg_lines(label12, " Empty string found for parameter " + std::string(name),
                      {" set to default value = " + d});
        }
        return def;
    }
    // Characters are checked before the conversion so that the message can name the first one that
    // does not belong. A plus sign is admitted for integers only, a point and an exponent letter
    // for reals only.
    for (char c : tok) {
        bool ok = (c >= '0' && c <= '9') || c == '-' ||
                  (integer ? c == '+' : (c == '.' || c == 'E' || c == 'e'));
        if (!ok) bad_char(label17, c, name, tok);
    }
    // The format is made as wide as the token: "2.50" is read with (F04.0) and "12" with (F02.0),
    // where the zero means that no decimals are implied. A token has at most 80 characters, so two
    // digits suffice.
    std::string w = std::to_string(tok.size());
    if (w.size() < 2) w = "0" + w;
    T v{};
    std::string err;
    int e = integer ? fio::read_formatted(tok, fio::cached_format("(I" + w + ")"), {&v}, &err)
                    : fio::read_formatted(tok, fio::cached_format("(F" + w + ".0)"), {&v}, &err);
    if (e != 0) not_a_number(label17, tok, name);
    return v;
}

std::string trim_field(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : rtrim(s.substr(b));
}

std::string int_field(int v) { return fmt1("I5", v); }
std::string real_field(float v) { return fmt1("E11.4", v); }

template <class T>
bool ctrl_range(std::string_view rname, std::string_view FILE, int LINE, T& VALUE, T VMIN, T VMAX, int ACTION,
                std::string_view VARNAME, std::string_view DESCR, bool is_real) {
    auto field = [&](T v) { return is_real ? real_field(static_cast<float>(v)) : int_field(static_cast<int>(v)); };
    const bool above = VALUE > VMAX;
    const bool below = !above && VALUE < VMIN;
    // An action outside 1 to 3 switches the check off: the value passes without a message.
    if ((!above && !below) || ACTION < 1 || ACTION > 3) return true;
    int num;
    char kind;
    std::string close;
    // Action 1 moves the value to the limit, 2 leaves it and only warns, 3 is an error. The
    // message number also tells the side: a value above its maximum gives W08 for action 1, W09
    // for action 2, and for action 3 E11 with a line number or E12 without.
    if (ACTION == 1) {
        kind = 'W';
        num = above ? 8 : 10;
        close = above ? " Therefore the variable is set to maximum" : " Therefore the variable is set to minimum";
    } else if (ACTION == 2) {
        kind = 'W';
        num = above ? 9 : 11;
        close = " Check your input, run will continue with old value";
    } else {
        kind = 'E';
        num = above ? (LINE > 0 ? 11 : 12) : (LINE > 0 ? 13 : 14);
        close = " Run will stop due to error condition";
    }
    count_msg(kind, num);
    // Kept before VALUE is moved to the limit, so that the message shows the value as it came in.
    const T shown = VALUE;
    if (ACTION == 1) VALUE = above ? VMAX : VMIN;
    if (kind == 'E' || msgcnt().MSGPRINT) {
        char nb[3];
        std::snprintf(nb, sizeof nb, "%02d", num);
        std::string label = "** " + std::string(1, kind) + nb + "  " + std::string(rname) + " **";
        std::string head;
        if (kind == 'E' && LINE <= 0)
            head = (num == 12 && is_real) ? " parameter file" : " Parameter file";
        else
            head = " Line " + fmt1("I6", LINE) + " of file " + std::string(FILE) + ".inp";
        std::string vline = above ? " is" + std::string(24, ' ') + field(shown)
                                  : " is" + std::string(29, ' ') + field(shown);
        std::string lline = above ? " and exceeds maximum value " + field(VMAX)
                                  : " and is less than minimum value " + field(VMIN);
        msg_lines(label, head,
                  {" Variable " + std::string(VARNAME) + " " + std::string(DESCR), vline, lline, close});
    }
    if (kind == 'E') {
        // The run stops over it: the console names the file, its line and
        // the value.
        const std::string limit = above ? "is above " + trim_field(field(VMAX)) + ", the largest it may be"
                                        : "is below " + trim_field(field(VMIN)) + ", the least it may be";
        const std::string value = trim_field(field(shown));
        // Without a line from the caller the variable is taken as a parameter key, and its line is
        // looked up by name.
        if (LINE > 0) {
            stop_reason(input_fault(std::string(FILE) + ".inp", LINE,
                                    "the " + std::string(VARNAME) + " " + value + " " + limit));
        } else {
            key_value_reason(VARNAME, value, limit);
        }
    }
    // False only for action 3; the process is not stopped here, so the caller has to act on it.
    return kind != 'E';
}

}  // namespace

namespace {
// The line of the last read that had no "=" (line 0: none).
struct ParameterFileFault {
    int line = 0;
    std::string text;
};
ParameterFileFault& fault() {
    static ParameterFileFault f;
    return f;
}
}  // namespace

std::string parameter_file_fault_line(const std::string& FNAME) {
    const ParameterFileFault& f = fault();
    // Empty when the last read met no such line, also when that read failed for another reason.
    if (f.line <= 0) return {};
    return " Line " + std::to_string(f.line) + " of " + FNAME + " holds no \"=\": " + f.text;
}

bool READPARAMETERFILE(const std::string& FNAME) {
    auto& t = partab();
    // The old keys and fault are cleared before the file is opened, so after a failed open there
    // are no keys and GETPARAMETERVALUE gives blanks.
    t.NPAR = 0;
    t.FNAME = FNAME;
    t.PARLINE.clear();
    fault() = {};
    int nline = 0;
    int u = IGETUNIT(1001, 10000);
    if (u < 0 || OSD_OPEN2(u, 1, FNAME, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return false;
    t.PARKEY.assign(100, std::string(32, ' '));
    t.PARVAL.assign(100, std::string(256, ' '));
    std::string line;
    for (;;) {
        int e = fio::unit(u).read_record(line);
        if (e == fio::IOS_EOF) break;
        if (e != 0) {
            fio::close(u);
            return false;
        }
        // Blank and comment lines count too, so nline is the line number in the file.
        ++nline;
        // Kept for the fault message, which quotes the line as written, remark included, up to 80
        // characters.
        const std::string as_read = line;
        // Padding to 256 columns gives even an empty line a first character to test; text beyond
        // them is dropped.
        line.resize(256, ' ');
        if (line[0] == '*') {
            line.assign(256, ' ');
        } else {
            // Two asterisks begin a remark that runs to the end of the line: "DT = 1 ** step"
            // leaves "DT = 1".
            auto c = line.find("**");
            if (c != std::string::npos) line.replace(c, std::string::npos, 256 - c, ' ');
        }
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            const std::size_t end = as_read.find_last_not_of(" \t\r");
            fault() = {nline, end == std::string::npos ? std::string() : as_read.substr(0, std::min<std::size_t>(end + 1, 80))};
            return false;  // the file stays open, as the caller expects
        }
        ++t.NPAR;
        // Both arrays grow together by 100 entries, while PARLINE gets one entry per key; entry i
        // of all three belongs to the same key.
        if (t.NPAR > static_cast<int>(t.PARKEY.size())) {
            t.PARKEY.resize(t.PARKEY.size() + 100, std::string(32, ' '));
            t.PARVAL.resize(t.PARVAL.size() + 100, std::string(256, ' '));
        }
        std::string key = justify_left(line.substr(0, eq), 32);
        UPPERCASE(key, key);
        t.PARKEY[static_cast<std::size_t>(t.NPAR - 1)] = key;
        t.PARLINE.push_back(nline);
        t.PARVAL[static_cast<std::size_t>(t.NPAR - 1)] = justify_left(line.substr(eq + 1), 256);
    }
    fio::close(u);
    return true;
}

std::string GETPARAMETERVALUE(std::string_view NAME) {
    auto& t = partab();
    std::string key = justify_left(std::string(NAME), 32);
    UPPERCASE(key, key);
    for (int i = 0; i < t.NPAR; ++i)
        if (rtrim(t.PARKEY[static_cast<std::size_t>(i)]) == rtrim(key)) return t.PARVAL[static_cast<std::size_t>(i)];
    // An unknown key looks the same to the caller as a key with an empty value.
    return std::string(256, ' ');
}

int RD_INT(std::string_view NAME, std::string_view STR, int IDEF) {
    return parse_value<int>("  ** W12  rd_int **", "  ** E17  rd_int **", NAME, STR, IDEF, true);
}
float RD_REA(std::string_view NAME, std::string_view STR, float RDEF) {
    return parse_value<float>("  ** W12  rd_rea **", "  ** E17  rd_rea **", NAME, STR, RDEF, false);
}
double RD_DBL(std::string_view NAME, std::string_view STR, double DDEF) {
    return parse_value<double>("** W12  rd_dbl   **", "** E17  rd_dbl   **", NAME, STR, DDEF, false);
}

bool CTRL_INT(std::string_view FILE, int LINE, int& VALUE, int VMIN, int VMAX, int ACTION, std::string_view VARNAME,
              std::string_view DESCR) {
    return ctrl_range<int>("ctrl_int", FILE, LINE, VALUE, VMIN, VMAX, ACTION, VARNAME, DESCR, false);
}

bool CTRL_REAL(std::string_view FILE, int LINE, float& VALUE, float VMIN, float VMAX, int ACTION,
               std::string_view VARNAME, std::string_view DESCR) {
    return ctrl_range<float>("ctrl_rea", FILE, LINE, VALUE, VMIN, VMAX, ACTION, VARNAME, DESCR, true);
}

bool CTRL_VAL(std::string_view FILE, int LINE, int& VALUE, std::string_view KIND, std::string_view VARNAME,
              std::string_view DESCR) {
    // The only kind known here is the meteo station; any other returns false without a message.
    if (KIND != "me") return false;
    const auto& m = metevar();
    // On a match the station number is replaced by its position in the list: with stations 12, 40
    // and 7 the value 40 becomes 2. A second call on the same variable would look up that position
    // as a station number.
    for (int i = 1; i <= m.NMSTAT; ++i) {
        if (m.MSTATNR(i) == VALUE) {
            VALUE = i;
            return true;
        }
    }
    count_msg('E', 15);
    msg_lines("** E15  ctrl_val **", " Variable " + std::string(VARNAME) + " " + std::string(DESCR),
              {" Number " + fmt1("I5", VALUE) + " does not exist",
               " Check input on line " + fmt1("I5", LINE) + " of file " + std::string(FILE) + ".inp"});
    // The caller stops the process: the console names the file as well.
    con_line(" Error: " + std::string(DESCR) + " " + std::to_string(VALUE) + " does not exist (file " +
             std::string(FILE) + ".inp, record " + std::to_string(LINE) + ")");
    return false;
}

// IUNIT changes only when the file was opened, so test EXISTS before using it. The unit is left
// open for the caller.
void OPENFILE(int& IUNIT, const std::string& FNAME, bool& EXISTS) {
    EXISTS = false;
    if (fio::exists(FNAME)) {
        int u = IGETUNIT(1001, 10000);
        // A file that exists but cannot be opened is reported as not
        // available, so the caller's first read does not fail on it.
        if (u > 0 && OSD_OPEN2(u, 1, FNAME, "OLD,FORMATTED,SEQUENTIAL,SHARED") == 0) {
            IUNIT = u;
            EXISTS = true;
            master_line(ld("Reading file " + FNAME));
            log_line(ld("Reading file " + FNAME));
            return;
        }
    }
    log_line(ld("Not available file " + FNAME));
    master_line(ld("Not available file " + FNAME));
}

}  // namespace vdx
