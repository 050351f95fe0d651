/*
 * Looks up the first 132 characters of a name with its separators converted; a blank name does not
 * exist.
 */
#include <string>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"

bool FLEXIST(std::string_view FILNAM) {
    std::string name(kaplex::trimmed(FILNAM.substr(0, 132)));
    FLNAME(name);
    return !name.empty() && fio::exists(name);
}
