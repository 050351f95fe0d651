/*
 * Capitalises a to z in place and leaves other bytes unchanged.
 */
#include "kaplex.hpp"

void UPPERC(std::string& STRING) {
    for (char& c : STRING)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
