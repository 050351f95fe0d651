/*
 * Looks up option words and the values that follow them, along two separate paths. One reads the
 * process arguments afresh on each call and leaves them alone. The other works on a single shared
 * string that CFN_CLAS_INI must build first, and there a fully successful value lookup cuts the
 * option and its values out. Both paths find the option, check that enough arguments follow, then
 * convert them one by one through the same conversion helper. Failures are reported as a message
 * plus a negative status, which the found-flag forms translate into a flag and an error number.
 */
#include "cfn_cla.hpp"

#include <algorithm>

#include "cfn_free_value.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "osd.hpp"
#include "stop_exchange.hpp"

namespace {

constexpr std::size_t kWordLen = 256;   // option words and arguments
constexpr int kClasLen = 2048;          // the command-line string
constexpr std::string_view kClasSeps = " ,";

// An option word or argument as compared: a 256-character field, upper case,
// left-adjusted, over its text length.
std::string normalised(std::string_view word) {
    std::string f = cfn::field(word, kWordLen);
    CFN_S_UPCASE(f);
    CFN_S_TRIM(f);
    f.resize(static_cast<std::size_t>(CFN_LENGTH(f)));
    return f;
}

std::string process_arg(int i) {
    std::string a(kWordLen, ' ');
    OSD_GETARG(i, a);
    return a;
}

void too_few(std::string_view option) {
    mpi_stop::hold(fio::list_record({" CLA ", cfn::text(option), " too few arguments!"}) + '\n');
}

void wrong_type(std::string_view option, int i, std::string_view arg) {
    mpi_stop::hold(fio::list_record({" CLA ", cfn::text(option), " argument ", i, " wrong type. ", cfn::text(arg)}) +
                   '\n');
}

// Numbers read free-format; texts are the argument itself.
template <class T>
bool store_value(std::string_view arg, T& v) {
    return cfn::read_free_value(cfn::text(arg), v);
}
// Text accepts whatever it is given, so the text lookups never end in status -2.
template <>
bool store_value<std::string>(std::string_view arg, std::string& v) {
    // The marker's length is given explicitly, because a view made from the bare literal would
    // stop at the NUL and be empty.
    if (!arg.empty() && arg[0] == '\0')
        cfn::assign_field(v, std::string_view("\0", 1));  // an empty argument
    else
        cfn::assign_field(v, cfn::text(arg));
    return true;
}

// Values after OPTION among the process arguments (which never change).
template <class T>
int cla_values(std::string_view OPTION, std::span<T> vals, int NVAL) {
    const int K = CFN_CLA_FND(OPTION);
    if (K < 0) return -1;
    // The test uses the full NVAL even when vals is shorter: an option at position 3 with NVAL 2
    // needs at least 5 arguments.
    if (OSD_IARGC() < K + NVAL) {
        too_few(OPTION);
        return -3;
    }
    // With no values requested this is a pure presence test, and vals may be empty.
    if (NVAL < 1) return 0;
    const int nval = std::min(NVAL, static_cast<int>(vals.size()));
    int status = 0;
    for (int i = 1; i <= nval; ++i) {
        const std::string arg = process_arg(K + i);
        if (!store_value(arg, vals[static_cast<std::size_t>(i - 1)])) {
            wrong_type(OPTION, i, arg);
            status = -2;
        }
    }
    return status;
}

// ---- the command-line string ----------------------------------------------

struct Clas {
    std::string str = std::string(kClasLen, ' ');
    int lclas = 0;
    int nclas = 0;
};

Clas& clas() {
    static Clas c;
    return c;
}

// Arguments still held: every element after the program name. Counting the
// elements (instead of trusting earlier counts) keeps lookups and removals in
// step with the string when an argument was empty or held a separator.
int count_args(const Clas& c) {
    // The program name is element 1 and is not counted; the lower bound keeps an empty string at 0
    // instead of -1.
    return std::max(0, CFN_N_ELEM2(kClasSeps, 2, c.str, c.lclas) - 1);
}

// Element k of the string as a 256-character field (the NUL marker when empty).
std::string element(int k) { return CFN_ELEM2(k, kClasSeps, 2, clas().str, kClasLen, kWordLen); }

template <class T>
int clas_values(std::string_view OPTION, std::span<T> vals, int NVAL) {
    const int K = CFN_CLAS_FND(OPTION);
    if (K < 0) return -1;
    if (clas().nclas < K + NVAL) {
        too_few(OPTION);
        return -3;
    }
    const int nval = std::min(NVAL, static_cast<int>(vals.size()));
    int status = 0;
    for (int i = 1; i <= nval; ++i) {
        // Argument k is element k + 1, since the program name comes first: for an option at K = 2
        // the first value is element 4.
        const std::string arg = element(K + i + 1);
        if (!store_value(arg, vals[static_cast<std::size_t>(i - 1)])) {
            wrong_type(OPTION, i, arg);
            status = -2;
        }
    }
    // One unreadable value leaves the option and all its values in the string. With NVAL 0 just
    // the option word goes.
    if (status == 0) CFN_CLAS_CLR(K, K + NVAL);
    return status;
}

}  // namespace

// ---- process arguments --------------------------------------------------------

int CFN_CLA_FND(std::string_view OPTION) {
    const std::string option = normalised(OPTION);
    int found = -1;
    // There is no early exit, so the last match wins: "-n 1 -n 2" gives 3. Values are compared
    // too, so a value spelled like the option also matches.
    for (int i = 1; i <= OSD_IARGC(); ++i)
        if (normalised(process_arg(i)) == option) found = i;
    return found;
}

int CFN_CLA_GTI(std::string_view OPTION, std::span<int> IVALS, int NVAL) {
    return cla_values(OPTION, IVALS, NVAL);
}
int CFN_CLA_GTR(std::string_view OPTION, std::span<float> RVALS, int NVAL) {
    return cla_values(OPTION, RVALS, NVAL);
}
int CFN_CLA_GTD(std::string_view OPTION, std::span<double> DVALS, int NVAL) {
    return cla_values(OPTION, DVALS, NVAL);
}
int CFN_CLA_GTC(std::string_view OPTION, std::span<std::string> CVALS, int NVAL) {
    return cla_values(OPTION, CVALS, NVAL);
}

// ---- the command-line string ------------------------------------------------

int CFN_CLAS_INI() {
    Clas& c = clas();
    c.str.assign(kClasLen, ' ');
    std::size_t pos = 0;
    for (int i = 0; i <= OSD_IARGC() && pos < c.str.size(); ++i) {
        std::string arg;
        OSD_GETARG(i, arg);
        const std::string_view text = cfn::text(arg);
        // Text that would run past the end of the string is cut, and the loop then stops.
        const std::size_t n = std::min(text.size(), c.str.size() - pos);
        c.str.replace(pos, n, text.substr(0, n));
        pos += n + 1;  // a blank after the argument
    }
    // pos also counts the blank after the last argument, so it can pass the end: text filling all
    // 2048 characters leaves pos at 2049.
    c.lclas = static_cast<int>(std::min(pos, c.str.size()));
    // Counted from the string, because an unquoted argument such as "a,b" becomes two elements
    // here.
    c.nclas = count_args(c);
    return c.lclas;
}

int CFN_CLAS_IARGC() { return clas().nclas; }

int CFN_CLAS_FND(std::string_view OPTION) {
    const std::string option = normalised(OPTION);
    int found = -1;
    for (int k = 1; k <= clas().nclas; ++k)
        if (normalised(element(k + 1)) == option) found = k;
    return found;
}

void CFN_CLAS_GETARG(int I, std::string& ARG) {
    if (I < 0 || I > clas().nclas) {
        cfn::assign_field(ARG, "");
        return;
    }
    const std::string el = element(I + 1);
    if (ARG.empty())
        ARG = el[0] == '\0' ? std::string(1, '\0') : std::string(cfn::text(el));
    else
        cfn::assign_field(ARG, el);
    // Later arguments move down by one after the removal, so repeated calls with I = 1 read them
    // all in order.
    if (I >= 1) CFN_CLAS_CLR(I, I);
}

void CFN_CLAS_CLR(int I1, int I2) {
    Clas& c = clas();
    // The lower clamp keeps the program name from ever being removed.
    const int i1 = std::max(I1, 1);
    const int i2 = std::min(I2, c.nclas);
    if (i1 > i2) return;
    int ib = 0, ie = 0;
    // End of the argument just before the range (the program name when i1 = 1).
    CFN_ELEM_BE(i1, kClasSeps, 2, c.str, c.lclas, ib, ie);
    // ie is a 1-based end position, so as a 0-based index it points at the character just after
    // that argument.
    const auto e = static_cast<std::size_t>(std::max(ie, 0));
    int jb = 0, je = 0;
    if (i2 < c.nclas) CFN_ELEM_BE(i2 + 2, kClasSeps, 2, c.str, c.lclas, jb, je);
    // jb stays 0 when the range reaches the last argument; nothing has to be moved up, and the
    // tail is blanked.
    if (jb < 1) {
        std::fill(c.str.begin() + static_cast<std::ptrdiff_t>(e), c.str.end(), ' ');
    } else {
        // Keep the separator after the argument before the range.
        std::string joined = c.str.substr(0, e + 1);
        // Example: removing 1..2 from "prog -a 1 -b" has e = 4 and jb = 11, so "prog " is joined
        // with "-b".
        joined.append(c.str, static_cast<std::size_t>(jb - 1));
        // Padding back to the full length matters because element() always passes kClasLen as the
        // string's length.
        c.str = cfn::field(joined, kClasLen);
    }
    c.nclas = count_args(c);
}

int CFN_CLAS_GTI(std::string_view OPTION, std::span<int> IVALS, int NVAL) {
    return clas_values(OPTION, IVALS, NVAL);
}
int CFN_CLAS_GTR(std::string_view OPTION, std::span<float> RVALS, int NVAL) {
    return clas_values(OPTION, RVALS, NVAL);
}
int CFN_CLAS_GTC(std::string_view OPTION, std::span<std::string> CVALS, int NVAL) {
    return clas_values(OPTION, CVALS, NVAL);
}

// ---- found-flag forms -------------------------------------------------------

namespace {
void flag_result(int status, bool& LFOUND, int& IERR) {
    // LFOUND is also false when the option is present but its values fail; only IERR tells that
    // apart from an absent option.
    LFOUND = status == 0;
    IERR = status == -2 ? 2 : status == -3 ? 3 : 0;
}
}  // namespace

void CFN_SCLA_GTI(std::string_view OPTION, std::span<int> IVALS, int NVAL, bool& LFOUND,
                  int& IERR) {
    flag_result(CFN_CLA_GTI(OPTION, IVALS, NVAL), LFOUND, IERR);
}

void CFN_SCLA_GTR(std::string_view OPTION, std::span<float> RVALS, int NVAL, bool& LFOUND,
                  int& IERR) {
    flag_result(CFN_CLA_GTR(OPTION, RVALS, NVAL), LFOUND, IERR);
}

namespace cfn {
// The reference is to the live string, so later removals show through it; copy it to keep a
// snapshot.
const std::string& clas_string() { return clas().str; }
}  // namespace cfn
