/*
 * Reads an integer array through task 6, then checks the IFND values found, letting the missing
 * value XIM pass.
 */
#include <string>

#include "kaplex.hpp"
#include "kaplex_range.hpp"

void RDAINR(std::string_view XNAME, int IXMIN, int IXMAX, int* IX, int ILDEC, int& IFND) {
    RDARGS a;
    a.WHO = "RDAINR";
    a.XNAME = std::string(XNAME);
    a.VARTYP = 'I';
    a.XI = IX;
    a.ILDECI = ILDEC;
    RDDATA(6, a);
    IFND = a.IFND;
    kaplex::check_range("RDAINR", XNAME, IX, IFND, IXMIN, IXMAX, a.XIM, false);
}
