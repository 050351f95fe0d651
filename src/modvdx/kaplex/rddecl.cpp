/*
 * Decodes .TRUE. or .FALSE., in upper or lower case, into the current token; any other text is
 * reported and leaves false.
 */
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

void RDDECL(int IP1, int IP2) {
    kaplex::LexState& lx = kaplex::lexstate();
    lx.cur.lval = false;
    // Seven is the length of .FALSE., the longer word.
    if (IP2 - IP1 + 1 > 7) {
        RDERR(2, "not a logical value");
        return;
    }
    const std::string text = kaplex::upper(std::string_view(lx.rec.data() + IP1, static_cast<std::size_t>(IP2 - IP1 + 1)));
    if (text == ".TRUE.")
        lx.cur.lval = true;
    else if (text != ".FALSE.")
        RDERR(2, "not a logical value");
}
