/*
 * Writes a routine name and message as one console line; trimming comes first, so strings of
 * blanks count as empty.
 */
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

void MESSWRT(std::string_view SUBNAM, std::string_view MESSAG) {
    const std::string sub(kaplex::trimmed(SUBNAM));
    const std::string msg(kaplex::trimmed(MESSAG));
    if (sub.empty() && msg.empty())
        kaplex::screen_line(" WARNING from MESSWRT: both strings EMPTY");
    else if (msg.empty())
        kaplex::screen_line(" " + sub);
    else
        kaplex::screen_line(" " + sub + ": " + msg);
}
