/*
 * Lowers A to Z in place; other characters stay unchanged.
 */
#include "kaplex.hpp"

void LOWERC(std::string& STRING) {
    for (char& c : STRING)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
