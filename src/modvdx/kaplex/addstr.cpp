/*
 * Appends a text without its outer blanks to a buffer of fixed length. STRING keeps its size; SLEN
 * counts the characters in use and moves on with each append.
 */
#include <string>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"

void ADDSTR(std::string& STRING, int& SLEN, std::string_view TEXT) {
    const int b = ISTART(TEXT);
    // Without this return a blank TEXT would give b - 1 = -1 as the start of the copy.
    if (b == 0) return;
    const int e = kaplex::len_trim(TEXT);
    // For "  ab " b is 3 and e is 4, so n is 2; with SLEN 3 the text lands at offsets 3 and 4 and
    // SLEN becomes 5.
    const std::size_t n = static_cast<std::size_t>(e - b + 1);
    if (SLEN < 0 || static_cast<std::size_t>(SLEN) + n > STRING.size()) {
        kaplex::screen_line(fio::list_record({std::string(kaplex::trimmed(STRING)), "(LEN=",
                                              static_cast<long long>(STRING.size()), ") add:",
                                              std::string(kaplex::trimmed(TEXT))}));
        FATALERR("ADDSTR", "internal_1");
    }
    STRING.replace(static_cast<std::size_t>(SLEN), n, TEXT.substr(static_cast<std::size_t>(b - 1), n));
    SLEN += static_cast<int>(n);
}
