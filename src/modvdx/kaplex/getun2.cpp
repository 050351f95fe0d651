/*
 * Searches upwards for a run of free units and stops the run when it finds none.
 */
#include "fio_units.hpp"
#include "kaplex.hpp"

int GETUN2(int IBEG, int IEND, int NUM) {
    if (IBEG > IEND || IBEG < 10 || IBEG > 999 || IEND < 10 || IEND > 999)
        FATALERR("GETUN2", "unit number range invalid");
    if (NUM <= 0) FATALERR("GETUN2", "invalid value of NUM");
    int i = IBEG;
    while (i < IEND) {
        if (fio::is_open(i)) {
            ++i;
            continue;
        }
        // Unit i is known to be free here, so a request for one unit is met.
        if (NUM == 1) return i;
        bool busy = false;
        for (int k = i + 1; k <= i + NUM - 1; ++k) busy = busy || fio::is_open(k);
        if (!busy) return i;
        // An open first unit moves the search on by one, an open unit further inside the block by
        // NUM.
        i += NUM;
    }
    FATALERR("GETUN2", "cannot find free unit number");
}
