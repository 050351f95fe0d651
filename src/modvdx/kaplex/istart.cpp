/*
 * Skips blanks but not tabs: "  ab" gives 3.
 */
#include "kaplex.hpp"

int ISTART(std::string_view STRING) {
    const std::size_t p = STRING.find_first_not_of(' ');
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
