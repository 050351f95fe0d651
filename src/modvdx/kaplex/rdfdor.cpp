/*
 * Reads IVALS doubles of variable XNAME into X through RDDATA, then has them checked against the
 * limits XMIN and XMAX.
 */
#include <string>

#include "kaplex.hpp"
#include "kaplex_range.hpp"

void RDFDOR(std::string_view XNAME, double XMIN, double XMAX, double* X, int ILDEC, int IVALS) {
    RDARGS a;
    a.WHO = "RDFDOR";
    a.XNAME = std::string(XNAME);
    a.VARTYP = 'D';
    a.XD = X;
    a.ILDECD = ILDEC;
    a.IFND = IVALS;
    RDDATA(7, a);
    kaplex::check_range("RDFDOR", XNAME, X, IVALS, XMIN, XMAX, a.XDM, false);
}
