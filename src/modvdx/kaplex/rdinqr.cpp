#include <string>

#include "kaplex.hpp"

bool RDINQR(std::string_view XNAME) {
    RDARGS a;
    a.WHO = "RDINQR";
    a.XNAME = std::string(XNAME);
    RDDATA(8, a);
    return a.IS >= 1;
}
