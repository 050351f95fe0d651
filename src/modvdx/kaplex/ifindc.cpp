/*
 * Searches a list in either direction, both ends included, and returns the 1-based position of the
 * first match met.
 */
#include "kaplex.hpp"
#include "kaplex_data.hpp"

int IFINDC(std::span<const std::string> NAMLIS, int ILDEC, int IBEG, int IEND, std::string_view NAME) {
    const int size = static_cast<int>(NAMLIS.size());
    if (IBEG <= 0 || IBEG > ILDEC || IEND < 0 || IEND > ILDEC || ILDEC > size)
        FATALERR("IFINDC", "search outside array bounds");
    // IEND 0 stands for an empty list; with IBEG 1 the loop would otherwise step down to index -1.
    if (IEND == 0) return 0;
    const std::string_view name = kaplex::trimmed(NAME);
    const int step = IBEG <= IEND ? 1 : -1;
    for (int i = IBEG;; i += step) {
        if (kaplex::trimmed(NAMLIS[static_cast<std::size_t>(i - 1)]) == name) return i;
        if (i == IEND) break;
    }
    return 0;
}
