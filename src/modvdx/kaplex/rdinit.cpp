#include <string>

#include "kaplex.hpp"

void RDINIT(int IUNIT, int IULOG, std::string_view DATFIL) {
    RDARGS a;
    a.WHO = "RDINIT";
    a.IUNIT = IUNIT;
    a.IULOG = IULOG;
    a.DATFIL = std::string(DATFIL);
    RDDATA(3, a);
}
