/*
 * Copies text cut to the target's length; a blank source counts as one character, so an empty
 * target reports false.
 */
#include <algorithm>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

void STR_COPY(std::string_view SOURCE, std::string& TARGET, bool& OK) {
    std::size_t l = static_cast<std::size_t>(std::max(kaplex::len_trim(SOURCE), 1));
    OK = l <= TARGET.size();
    if (!OK) l = TARGET.size();
    TARGET = kaplex::fixed(kaplex::fixed(SOURCE, l), TARGET.size());
}
