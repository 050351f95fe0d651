#include <string>

#include "kaplex.hpp"
#include "kaplex_range.hpp"

void RDSINR(std::string_view XNAME, int XMIN, int XMAX, int& X) {
    int value = 0;
    RDARGS a;
    a.WHO = "RDSINR";
    a.XNAME = std::string(XNAME);
    a.VARTYP = 'I';
    a.XI = &value;
    RDDATA(5, a);
    X = value;
    kaplex::check_range("RDSINR", XNAME, &X, 1, XMIN, XMAX, a.XIM, true);
}
