/*
 * Reads an array of date-times, held as doubles, through task 6 of RDDATA.
 */
#include <string>

#include "kaplex.hpp"

void RDATIM(std::string_view XNAME, double* X, int ILDEC, int& IFND) {
    RDARGS a;
    a.WHO = "RDATIM";
    a.XNAME = std::string(XNAME);
    a.VARTYP = 'T';
    a.XD = X;
    a.ILDECD = ILDEC;
    RDDATA(6, a);
    IFND = a.IFND;
}
