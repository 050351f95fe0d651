/*
 * Builds the index of a data or rerun file: names, types and shapes once per name, and the row
 * count and position of each occurrence. RDSCTB delivers the file table by table, and RDINDX
 * enters each column in the caller's arrays. A data file may use a name once, while in a rerun
 * file the return of the first name starts a new set. Errors are reported through RDERR and
 * counted, so that one run shows as many as possible.
 */
#include <algorithm>
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

void RDINDX(int& IERR, int IUNIT, bool IRERUN, bool TOSCR, bool TOLOG, int IULOG, std::string_view DATFIL,
            std::string_view TMPFIL, std::span<std::string> NAMES, std::span<char> TYPES, std::span<char> SHAPES,
            int ILDEC, std::span<int> IARRAY, std::span<int> IPOINT, int IARPT, int& NNAME, int& NSETS) {
    using kaplex::columns;
    // ILDEC and IARPT are the capacities that later tests rely on, so they must not exceed the
    // arrays behind them.
    if (ILDEC < 0 || static_cast<std::size_t>(ILDEC) > std::min({NAMES.size(), TYPES.size(), SHAPES.size()}) ||
        IARPT < 0 || static_cast<std::size_t>(IARPT) > std::min(IARRAY.size(), IPOINT.size()))
        FATALERR("RDINDX", "internal error");
    columns().namelim = kaplex::NAMLEN;
    // The error state is cleared before the first read, since IERR is taken from its count at the
    // end.
    RDERRI(DATFIL, IULOG, TOSCR, TOLOG);
    kaplex::LexState& lx = kaplex::lexstate();
    lx.file = std::string(kaplex::trimmed(DATFIL));
    RECREAD_INIT(IUNIT + 1, DATFIL);
    lx.lineno = 0;
    RDLEX(1);
    int unit = IUNIT;
    RDTMP1(1, unit, TMPFIL);
    NNAME = 0;
    NSETS = 0;
    int nocc = 0;
    int last = 0;
    bool set_complete = true;
    const std::span<const std::string> names(NAMES.data(), NAMES.size());

    bool eof = false;
    // The columns are handled even in the pass that sets eof, so a table ending with the file is
    // not lost.
    while (!eof) {
        RDSCTB(eof);
        kaplex::ColumnTable& t = columns();
        // 12 values in 3 columns make 4 rows for each name. The max keeps a table without columns
        // from dividing by zero.
        const int rows = static_cast<int>(t.nval / std::max(t.ncol, 1));
        for (int col = 1; col <= t.ncount; ++col) {
            const std::size_t c = static_cast<std::size_t>(col);
            // RDERR task 4 takes the variable's name and line from this column.
            t.indexing = col;
            ++nocc;
            int k = NNAME == 0 ? 0 : IFINDC(names, ILDEC, 1, NNAME, t.name[c]);
            if (k == 0) {
                // Once a second set has begun the list of names is closed. The new name gets no
                // entry and k stays 0, which skips the type test below.
                if (NSETS > 1) {
                    RDERR(4, "name does not occur in previous set(s)");
                } else {
                    if (NNAME + 1 > ILDEC) {
                        RDERR(4, "exceeded maximum number of names");
                        kaplex::report_line("");
                        if (IRERUN) {
                            kaplex::report_line(" Too many names occur in the sets of rerun file " + lx.file);
                            kaplex::report_line(" Increase the value of ILNREP in RDMACHIN.INC.");
                        } else {
                            kaplex::report_line(" Too many names occur in the data file " + lx.file);
                            kaplex::report_line(" Increase the value of ILNDAT in RDMACHIN.INC.");
                        }
                        FATALERR(" ", " ");
                    }
                    k = ++NNAME;
                    NSETS = std::max(NSETS, 1);
                    NAMES[static_cast<std::size_t>(k - 1)] = t.name[c];
                    TYPES[static_cast<std::size_t>(k - 1)] = ' ';
                    SHAPES[static_cast<std::size_t>(k - 1)] = ' ';
                    last = k;
                }
            } else if (!IRERUN) {
                RDERR(4, "name already used");
            } else {
                // With names A, B, C, the next A opens set 2 and then only B and C may follow, in
                // that order. An A coming straight after B in a later set is an order error, as
                // that set is not complete.
                if (k == 1 && set_complete)
                    ++NSETS;
                else if (k != last + 1)
                    RDERR(4, "wrong name order in set");
                last = k;
                set_complete = k == NNAME;
            }
            // A data file repeats a name only when it is refused anyway:
            // occurrences beyond the arrays are not kept.
            if (nocc <= IARPT) {
                IARRAY[static_cast<std::size_t>(nocc - 1)] = rows;
                IPOINT[static_cast<std::size_t>(nocc - 1)] = t.pos[c];
            } else if (IRERUN) {
                // Occurrences beyond IARPT go to overflow storage under their own number, where
                // rerun_count and rerun_position find them.
                int v = rows;
                SWPI4(1, "RD\\IARREP", IUNIT + 2, IARPT, nocc, v);
                v = t.pos[c];
                SWPI4(1, "RD\\IPTREP", IUNIT + 3, IARPT, nocc, v);
            }
            if (k > 0) {
                char& type = TYPES[static_cast<std::size_t>(k - 1)];
                char& shape = SHAPES[static_cast<std::size_t>(k - 1)];
                // A blank type is still unknown, as when a column gave no type so far. The first
                // column with a type sets it, and later ones must agree.
                if (type == ' ') {
                    type = t.type[c];
                    shape = t.shape;
                } else if (t.type[c] != ' ') {
                    if (t.type[c] != type) RDERR(4, "data type is not consistent");
                    if (t.shape != shape) RDERR(4, "scalar / array inconsistency");
                }
            }
        }
    }
    int unused = 0;
    RDTMP1(9, unused, "");
    // Warnings are not included in this count.
    IERR = kaplex::errstate().nerr;
}
