/*
 * Reads a double array through task 6, then checks the IFND values found, letting the missing
 * value XDM pass.
 */
#include <string>

#include "kaplex.hpp"
#include "kaplex_range.hpp"

void RDADOR(std::string_view XNAME, double XMIN, double XMAX, double* X, int ILDEC, int& IFND) {
    RDARGS a;
    a.WHO = "RDADOR";
    a.XNAME = std::string(XNAME);
    a.VARTYP = 'D';
    a.XD = X;
    a.ILDECD = ILDEC;
    RDDATA(6, a);
    IFND = a.IFND;
    kaplex::check_range("RDADOR", XNAME, X, IFND, XMIN, XMAX, a.XDM, false);
}
