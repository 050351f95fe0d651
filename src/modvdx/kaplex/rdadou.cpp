/*
 * Reads a double array of unspecified length through task 6, without a range check.
 */
#include <string>

#include "kaplex.hpp"

void RDADOU(std::string_view XNAME, double* X, int ILDEC, int& IFND) {
    RDARGS a;
    a.WHO = "RDADOU";
    a.XNAME = std::string(XNAME);
    a.VARTYP = 'D';
    a.XD = X;
    a.ILDECD = ILDEC;
    RDDATA(6, a);
    IFND = a.IFND;
}
