/*
 * Decodes a date, a time or both from the current record into the token's date/time value. RDDECT
 * cuts the text at its separators, and the first of these decides whether it starts with a date or
 * a time. decode_integer, month_of and RDDECD read the parts, and DTSYS joins them into one
 * number.
 */
#include <array>
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace {

constexpr std::array<const char*, 12> kMonthAbbrev{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<const char*, 12> kMonthNames{"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                                  "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// The month of a name, 0 after reporting why there is none.
int month_of(std::string_view field) {
    // Nine characters hold the longest name, SEPTEMBER.
    const std::string name = kaplex::upper(field.substr(0, 9));
    if (name.size() <= 2) {
        RDERR(2, "length of month not correct");
        return 0;
    }
    // Three letters are looked up as an abbreviation and longer names must be complete, so SEP and
    // SEPTEMBER pass but SEPT does not.
    const auto& list = name.size() == 3 ? kMonthAbbrev : kMonthNames;
    for (std::size_t m = 0; m < list.size(); ++m)
        if (kaplex::fixed(list[m], 9) == kaplex::fixed(name, 9)) return static_cast<int>(m) + 1;
    RDERR(2, "illegal month name");
    return 0;
}

}  // namespace

void RDDECT(int IP1, int IP2) {
    kaplex::LexState& lx = kaplex::lexstate();
    auto at = [&](int i) { return lx.rec[static_cast<std::size_t>(i)]; };
    // Parts that are not written keep these values: a date alone gets time 0:00:00, and a refused
    // month name leaves January.
    DtComponents c{1900, 1, 1, 0, 0, 0};
    float frac = 0.0f;

    // Separator positions P0..P(n+1); field k lies between P(k-1) and Pk.
    std::array<int, 8> sep{};
    int n = 0;
    sep[0] = IP1 - 1;
    // At most 6 separators are taken, so the end mark stored at n + 1 still fits in the 8 places.
    for (int i = IP1; i <= IP2 && n < 6; ++i) {
        const char x = at(i);
        if (x == '-' || x == '/' || x == ':' || x == '_' || x == '.') sep[static_cast<std::size_t>(++n)] = i;
    }
    sep[static_cast<std::size_t>(n + 1)] = IP2 + 1;
    auto field_from = [&](int k) { return sep[static_cast<std::size_t>(k - 1)] + 1; };
    auto field_to = [&](int k) { return sep[static_cast<std::size_t>(k)] - 1; };
    auto number = [&](int k) { return kaplex::decode_integer(field_from(k), field_to(k)); };
    auto text = [&](int k) {
        return std::string_view(lx.rec.data() + field_from(k), static_cast<std::size_t>(field_to(k) - field_from(k) + 1));
    };

    int f = 0;  // first time field
    // In 1994-02-25_12:30:05.5 the first separator is '-', so fields 1 to 3 are the date and the
    // time starts at field 4.
    if (n >= 1 && (at(sep[1]) == '-' || at(sep[1]) == '/')) {
        const std::string_view month = text(2);
        const bool numeric = month.find_first_not_of("0123456789") == std::string_view::npos;
        if (numeric) {
            c[0] = number(1);
            c[1] = number(2);
            c[2] = number(3);
        } else {
            // A month given by name means day first and year last, as in 25-Feb-1994.
            const int m = month_of(month);
            if (m > 0) c[1] = m;
            c[2] = number(1);
            c[0] = number(3);
        }
        if (n >= 3) f = 4;
    } else if (n >= 1 && at(sep[1]) == ':') {
        // A time without a date has zero for year, month and day, not the 1900 default.
        c[0] = c[1] = c[2] = 0;
        f = 1;
    }
    if (f > 0) {
        c[3] = number(f);
        c[4] = number(f + 1);
        if (n > f) c[5] = number(f + 2);
        // This is the separator after the seconds: number 6 after a date, number 3 for a time
        // alone.
        const int point = sep[static_cast<std::size_t>(std::min(f + 2, 7))];
        if (n >= f + 2 && point < IP2) {
            // The range starts at the point itself, because RDDECD needs a point or exponent
            // letter as its reference. For 05.5 it reads .5 and gives 0.5, overwriting the token's
            // rval.
            RDDECD(point, IP2);
            frac = static_cast<float>(lx.cur.rval);
        }
    }
    double value = 0.0;
    bool err = false;
    std::string msg;
    DTSYS(1, c, frac, value, err, msg);
    lx.cur.tval = err ? 0.0 : value;
    if (err) RDERR(2, msg);
}
