#include <string>

#include "kaplex.hpp"

void RDSLOG(std::string_view XNAME, bool& X) {
    bool value = false;
    RDARGS a;
    a.WHO = "RDSLOG";
    a.XNAME = std::string(XNAME);
    a.VARTYP = 'L';
    a.XL = &value;
    RDDATA(5, a);
    X = value;
}
