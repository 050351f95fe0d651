/*
 * Decodes a run of digits with an optional sign into an int, for RDDECI, which stores it in the
 * current token, and for the fields of dates.
 */
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace kaplex {

int decode_integer(int IP1, int IP2) {
    const LexState& lx = lexstate();
    int i = IP1;
    int sign = 1;
    if (i <= IP2 && (lx.rec[static_cast<std::size_t>(i)] == '-' || lx.rec[static_cast<std::size_t>(i)] == '+')) {
        if (lx.rec[static_cast<std::size_t>(i)] == '-') sign = -1;
        ++i;
    }
    const std::string digits(lx.rec.data() + i, static_cast<std::size_t>(IP2 - i + 1 > 0 ? IP2 - i + 1 : 0));
    // Texts of ten digits compare in numeric order, so 2147483648 is refused, also after a minus
    // sign. No digits at all give 0.
    if (digits.size() > 10 || (digits.size() == 10 && digits > "2147483647")) {
        RDERR(2, "Integer value too large");
        return 0;
    }
    long long v = 0;
    for (char c : digits) v = 10 * v + (c - '0');
    return static_cast<int>(sign * v);
}

}  // namespace kaplex

void RDDECI(int IP1, int IP2) { kaplex::lexstate().cur.ival = kaplex::decode_integer(IP1, IP2); }
