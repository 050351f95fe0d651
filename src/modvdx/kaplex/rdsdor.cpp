#include <string>

#include "kaplex.hpp"
#include "kaplex_range.hpp"

void RDSDOR(std::string_view XNAME, double XMIN, double XMAX, double& X) {
    double value = 0.0;
    RDARGS a;
    a.WHO = "RDSDOR";
    a.XNAME = std::string(XNAME);
    a.VARTYP = 'D';
    a.XD = &value;
    RDDATA(5, a);
    X = value;
    kaplex::check_range("RDSDOR", XNAME, &X, 1, XMIN, XMAX, a.XDM, true);
}
