/*
 * Passes FOPENG the type "FS" and the length 0 it demands for sequential files.
 */
#include "kaplex.hpp"

void FOPENS(int IUNIT, std::string_view FILNAM, std::string_view STATUS, std::string_view PRIV) {
    FOPENG(IUNIT, FILNAM, STATUS, "FS", 0, PRIV);
}
