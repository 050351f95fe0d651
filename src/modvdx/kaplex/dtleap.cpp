/*
 * Applies the Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
 */
#include "kaplex.hpp"

bool DTLEAP(int IYEAR) { return IYEAR % 400 == 0 || (IYEAR % 4 == 0 && IYEAR % 100 != 0); }
