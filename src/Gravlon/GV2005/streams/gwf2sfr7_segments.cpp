// Streamflow routing input: the segment records, read and printed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "listing_out.hpp"
#include "vesk_int.hpp"

namespace {
using namespace sfr_detail;
}  // namespace

// Reads count record sets into the rows from first on (mode 0: rows of
// parameter instances).
void SGWF2SFR7RDSEG(int NLST, int LSTBEG, int IN, int MODE, int KPER) {
    auto& D = *GWFSFRMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    for (int iqseg = LSTBEG; iqseg < LSTBEG + NLST; ++iqseg) {
        // The record is read twice. This first pass takes the four leading integers as free-format
        // values, because ICALC and the upstream segment number decide how many more values follow
        // on the same line.
        std::string line;
        auto& u = fio::unit(IN);
        if (const int ios = u.read_record(line)) fio::fatal(IN, ios);
        int nseg = 0, icalc = 0, outseg = 0, iupseg = 0;
        {
            std::string err;
            if (const int ios = fio::read_list(line, {&nseg, &icalc, &outseg, &iupseg}, &err)) {
                // A message set by the list reader takes precedence; the general text for the
                // status code is the fallback when err was left empty.
                fio::fatal(IN, err.empty() ? fio::ios_text(ios) : err);
            }
        }
        // Steps back over the record just peeked at, so that the read_list call below gets the
        // same line again with its full target list. Without this step the values would come from
        // the next record.
        u.backspace();
        // A negative number is accepted by its magnitude, while zero or a magnitude above NSS ends
        // the run. The test must come before std::abs and before nseg is used as an array index.
        if (nseg == 0 || vesk::wide_abs(nseg) > D.NSS) {
            listing_out::line(IOUT, " ");
            listing_out::line(IOUT, fmt("(1X,'SEGMENT NUMBER (NSEG) OUT OF RANGE: ',I6)", {nseg}));
            // The entry is counted from 1 within this call: with LSTBEG = 11, iqseg = 13 is
            // reported as entry 3.
            listing_out::line(IOUT, fmt("(1X,'READING ENTRY ',I6,A)", {iqseg - LSTBEG + 1, MODE == 0 ? " OF ITEM 4A" : " OF ITEM 6A"}));
            stop_input(IN);
        }
        nseg = std::abs(nseg);
        int n = nseg;
        // In mode 0 the row is the running index iqseg, so the segment number has to be kept in
        // SEGINT(3, n) for later lookup. In other modes the row is the segment number itself, so
        // records may come in any order, and a repeated segment overwrites its row while NSEGDEF
        // counts both.
        if (MODE == 0) {
            n = iqseg;
            D.SEGINT(3, n) = nseg;
            // The length is not part of this record; it is copied from the segment's own row,
            // which must therefore hold it before mode 0 is used.
            D.SEGREAL(1, n) = D.SEGREAL(1, nseg);
        } else {
            D.NSEGDEF(nseg) += 1;
        }
        // ICALC outside 0 to 4 has no layout: the record is refused at once
        // rather than read wrongly.
        if (icalc < 0 || icalc > 4) {
            listing_out::line(IOUT, " ");
            listing_out::line(IOUT, fmt("(1X,'ICALC OF SEGMENT',I6,' IS',I6,': IT MUST BE 0 TO 4')", {nseg, icalc}));
            stop_input(IN);
        }
        int dummy = 0;
        // Targets are filled from left to right, so the order of the emplace_back calls is the
        // order of values on the line. The segment number goes to dummy because nseg already holds
        // it without its sign. Example: ICALC = 1 with upstream segment 3 gives 4 + 1 + 4 + 1 = 10
        // values, ending with SEGREAL(16, n).
        std::vector<fio::FTarget> t{&dummy, &D.SEGINT(1, n), &D.SEGOUT(n), &D.SEGDIV(1, n)};
        if (iupseg > 0) t.emplace_back(&D.SEGDIV(2, n));
        if (icalc == 4) t.emplace_back(&D.SEGINT(2, n));
        for (int c = 2; c <= 5; ++c) t.emplace_back(&D.SEGREAL(c, n));
        if (icalc == 1) t.emplace_back(&D.SEGREAL(16, n));
        if (icalc == 2) {
            t.emplace_back(&D.SEGREAL(16, n));
            t.emplace_back(&D.SEGREAL(17, n));
        }
        if (icalc == 3) {
            // For ICALC = 3 the columns that otherwise hold width and depth carry the coefficients
            // and exponents of the depth and width equations. The upstream and downstream lines
            // for this ICALC stop at column 8 (13 downstream), so they do not overwrite them.
            for (int c : {9, 10, 14, 15}) t.emplace_back(&D.SEGREAL(c, n));
        }
        read_list(IN, t);
        // The record has no priority value when there is no upstream segment, so the column is
        // cleared; otherwise a value from an earlier read of this row could remain.
        if (iupseg <= 0) D.SEGDIV(2, n) = 0;
        // Upstream and downstream lines.
        const bool first = KPER == 1;
        // The first pass reads the upstream line and the second the downstream line. Both use the
        // same upstream column numbers, which are shifted when the targets are built.
        for (int end = 0; end < 2; ++end) {
            const int o = end == 0 ? 0 : 5;    // 6..10 or 11..15
            const int ou = end == 0 ? 0 : 4;   // 18..21 or 22..25
            std::vector<int> cols;
            switch (D.ISFROPT) {
                case 0:
                    if (icalc == 0) cols = {6, 7, 8, 9, 10};
                    else if (icalc == 1) cols = {6, 7, 8, 9};
                    else cols = {6, 7, 8};
                    break;
                case 1:
                    if (icalc == 0) cols = {9, 10};
                    else if (icalc == 1) cols = {9};
                    break;
                case 2:
                case 3:
                    // With options 2 and 3, ICALC = 1 takes its width in the first stress period
                    // alone; later periods have no such line and the row keeps the earlier value.
                    // ICALC = 0 supplies width and depth each time.
                    if (icalc == 0) cols = {9, 10};
                    else if (icalc == 1 && first) cols = {9};
                    break;
                case 4:
                case 5: {
                    const bool five = D.ISFROPT == 5;
                    if (icalc == 0) {
                        cols = {6, 7, 8, 9, 10};
                    } else if (icalc == 1 || icalc == 2) {
                        // The first period supplies the full set, including the water contents and
                        // the Brooks-Corey exponent in 18 to 20, and column 21 for option 5. Later
                        // periods replace just column 6, so the other columns must survive in the
                        // row between calls.
                        if (first) {
                            cols = icalc == 1 ? std::vector<int>{6, 7, 8, 9} : std::vector<int>{6, 7, 8};
                            cols.push_back(18);
                            cols.push_back(19);
                            cols.push_back(20);
                            if (five) cols.push_back(21);
                        } else {
                            cols = {6};
                        }
                    } else {
                        cols = {6, 7, 8};
                    }
                    break;
                }
                default:
                    break;
            }
            // No columns means that the input has no line for this end, so reading is skipped to
            // keep the file position in step with the layout.
            if (cols.empty()) continue;
            std::vector<fio::FTarget> tt;
            // Columns below 18 come in groups of five per end and those from 18 on in groups of
            // four, hence two offsets. Downstream, 7 becomes 12 and 19 becomes 23.
            for (int c : cols) tt.emplace_back(&D.SEGREAL(c >= 18 ? c + ou : c + o, n));
            read_list(IN, tt);
        }
        // The cross-section takes two lines: eight X values into positions 1 to 8, then eight Z
        // values into 9 to 16. With option 2 or higher it is read in the first period alone and
        // kept afterwards.
        if (icalc == 2 && (KPER == 1 || D.ISFROPT < 2)) {
            std::vector<fio::FTarget> x, z;
            for (int k = 1; k <= 8; ++k) {
                x.emplace_back(&D.XSECT(k, n));
                z.emplace_back(&D.XSECT(8 + k, n));
            }
            read_list(IN, x);
            read_list(IN, z);
        }
        if (icalc == 4) {
            const int npts = D.SEGINT(2, n);
            // The count was filled by the read_list call above. Both limits are checked before the
            // table is read, because npts sets the subscripts used in QDWTAB.
            if (npts < 2) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, fmt("(1X,'NUMBER OF POINTS USED TO RELATE STREAMFLOW WITH STREAM DEPTH AND WIDTH FOR "
                              "SEGMENT ',I6,' IS LESS THAN TWO')",
                              {nseg}));
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, " PROGRAM STOPPING");
                stop_input(IN);
            }
            // Each point needs a flow, a depth and a width, so a column of NQDWTAB entries holds a
            // third as many points: 150 entries allow 50.
            if (npts > D.NQDWTAB / 3) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, fmt("(1X,'FOR SEGMENT ',I6,' NUMBER OF POINTSUSED TO RELATE STREAMFLOW WITH DEPTH AND "
                              "WIDTH IS ',I5)",
                              {nseg, npts}));
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, " WHICH IS MORE THAN MAXIMUM NUMBER OF 50 POINTS");
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, " PROGRAM STOPPING");
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, "");
                stop_input(IN);
            }
            for (int part = 0; part < 3; ++part) {
                std::vector<fio::FTarget> tt;
                // The three blocks are packed one after another with npts as the stride, not at
                // fixed positions. With npts = 5, flows take 1 to 5, depths 6 to 10 and widths 11
                // to 15.
                for (int k = 1; k <= npts; ++k) tt.emplace_back(&D.QDWTAB(part * npts + k, n));
                read_list(IN, tt);
            }
        }
    }
}

// Echoes segment rows to the listing file.
void SGWF2SFR7PRSEG(int NLST, int LSTBEG, int KPER) {
    const auto& D = *GWFSFRMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    // A list starting at row 1 is taken to be the segments themselves, so the row is the label.
    // Any other start means parameter rows, whose segment number was stored in SEGINT(3, n) by the
    // mode 0 read.
    const auto label = [&](int n) { return LSTBEG == 1 ? n : D.SEGINT(3, n); };
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(20, ' ') + "INPUT DATA FOR EACH STREAM SEGMENT");
    listing_out::line(IOUT, " " + std::string(93, '-'));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " SEGMENT    SEG.     INFLOW   OVERLAND   STREAM    STREAM   ICALC  OUTFLOW  DIVERSION PRIORITY");
    listing_out::line(IOUT, "    NO.    LENGTH     RATE     RUNOFF      ET       PPT.    METH.  TO SEG.  FROM SEG.    NO.");
    listing_out::line(IOUT, "");
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        listing_out::line(IOUT, fmt("(1X,I6,1X,1P,5E10.3,2X,I3,3X,I6,3X,I6,4X,I5)",
                      {label(n), D.SEGREAL(1, n), D.SEGREAL(2, n), D.SEGREAL(3, n), D.SEGREAL(4, n), D.SEGREAL(5, n),
                       D.SEGINT(1, n), D.SEGOUT(n), D.SEGDIV(1, n), D.SEGDIV(2, n)}));
    }
    // An option outside 0 to 5 ends the listing here, which also leaves out the cross-section,
    // equation and table sections below.
    if (D.ISFROPT < 0 || D.ISFROPT > 5) return;
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(9, ' ') + "STREAMBED PROPERTIES AND STREAM DIMENSIONS");
    listing_out::line(IOUT, "");
    const bool first = KPER == 1;
    if (LSTBEG != 1) {
        listing_out::line(IOUT, " SEGMENT  BED HYD. COND. FACTOR  BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF STREAM     "
                  "DEPTH OF STREAM    STREAM ROUGHNESS");
        listing_out::line(IOUT, "    No.     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER "
                  "    LOWER   CHANNEL      BANK");
    } else if (D.ISFROPT >= 1 && D.ISFROPT <= 3) {
        listing_out::line(IOUT, " SEGMENT     WIDTH OF STREAM     DEPTH OF STREAM    STREAM ROUGHNESS");
        listing_out::line(IOUT, "    No.     UPPER     LOWER     UPPER     LOWER     CHANNEL      BANK");
    } else {
        // The three extra headings match columns 18 to 20 and 22 to 24, which the rows below print
        // for options 4 and 5 in the first period alone.
        listing_out::line(IOUT, " SEGMENT     BED HYD. COND.      BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF STREAM     "
                  "DEPTH OF STREAM    STREAM ROUGHNESS" +
                      std::string(D.ISFROPT >= 4 && first ? "    SAT. WATER CONT.    INT. WATER CONT.    "
                                                            "BROOKS/COREY EPS."
                                                          : ""));
        listing_out::line(IOUT, "    No.     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER "
                  "    LOWER   CHANNEL      BANK");
    }
    listing_out::line(IOUT, "");
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        const int icalc = D.SEGINT(1, n);
        // Builds one row from a list of codes: a positive code prints that SEGREAL column in ten
        // characters, a negative one leaves that many blanks. In {9, 14, -20, 16} the 20 blanks
        // stand in for the depth pair, so the roughness lands under its own heading.
        const auto cols = [&](std::initializer_list<int> c) {
            std::string s;
            for (int k : c) {
                if (k < 0) {
                    s += std::string(static_cast<std::size_t>(-k), ' ');
                } else {
                    s += fmt("(1P,E10.3)", {D.SEGREAL(k, n)});
                }
            }
            return s;
        };
        const std::string lab = fmt("(I6)", {label(n)});
        const int opt = D.ISFROPT;
        std::string l;
        if (icalc == 0) {
            // Upstream and downstream values are interleaved, 6 with 11 and 7 with 12, to fit the
            // UPPER and LOWER headings.
            l = (opt == 0 || opt > 3) ? cols({6, 11, 7, 12, 8, 13, 9, 14, 10, 15}) : cols({9, 14, 10, 15});
            l = lab + " " + l;
        } else if (icalc == 1) {
            if (opt == 0) l = lab + " " + cols({6, 11, 7, 12, 8, 13, 9, 14, -20, 16});
            else if (opt <= 3) l = lab + "   " + cols({9, 14, -21, 16});
            else if (first) l = lab + " " + cols({6, 11, 7, 12, 8, 13, 9, 14, -20, 16, -10, 18, 22, 19, 23, 20, 24});
            else l = lab + " " + cols({6, 11});
        } else if (icalc == 2) {
            if (opt == 0) l = lab + " " + cols({6, 11, 7, 12, 8, 13, -40, 16, 17});
            else if (opt <= 3) l = lab + cols({-40, 16, 17});
            else if (first) l = lab + " " + cols({6, 11, 7, 12, 8, 13, -40, 16, 17, 18, 22, 19, 23, 20, 24});
            else l = lab + " " + cols({6, 11, -80, 16, 17});
        } else if (opt == 0) {
            l = lab + " " + cols({6, 11, 7, 12, 8, 13});
        }
        // The text stays empty for ICALC 3 or 4 unless ISFROPT is 0, and then no line is written
        // for the segment here.
        if (!l.empty()) listing_out::line(IOUT, l);
    }
    // The heading is held back until a matching segment turns up, so an unused section leaves no
    // trace. For the cross-sections the flag also decides whether the Z pass is run.
    bool head = false;
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        if (D.SEGINT(1, n) != 2) continue;
        if (!head) {
            listing_out::line(IOUT, " ");
            listing_out::line(IOUT, "  EIGHT POINT CROSS-SECTION DATA FOR SEGMENTS WITH ICALC = 2");
            listing_out::line(IOUT, "    X VALUES X VALUES START FROM LEFT SIDE LOOKING DOWNSTREAM");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, "     SEGMENT NO.        X1        X2        X3        X4        X5        X6        X7        X8");
            head = true;
        }
        std::string l = std::string(7, ' ') + fmt("(I6)", {label(n)}) + std::string(5, ' ');
        for (int k = 1; k <= 8; ++k) l += fmt("(1P,E10.3)", {D.XSECT(k, n)});
        listing_out::line(IOUT, l);
    }
    if (head) {
        listing_out::line(IOUT, " ");
        listing_out::line(IOUT, "    Z VALUES ARE RELATIVE TO STREAMBED ELEVATION");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "     SEGMENT NO.          Z1        Z2        Z3        Z4        Z5        Z6        Z7        Z8");
        for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
            if (D.SEGINT(1, n) != 2) continue;
            std::string l = std::string(7, ' ') + fmt("(I6)", {label(n)}) + std::string(5, ' ');
            for (int k = 9; k <= 16; ++k) l += fmt("(1P,E10.3)", {D.XSECT(k, n)});
            listing_out::line(IOUT, l);
        }
    }
    // The flag is reused by the next section and must be reset, or its heading would be lost after
    // a cross-section listing.
    head = false;
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        if (D.SEGINT(1, n) != 3) continue;
        if (!head) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " STREAMFLOW RELATION WITH DEPTH IS BASED ON EQUATION Q = CDPTH*(DEPTH)**FDPTH");
            listing_out::line(IOUT, " STREAMFLOW RELATION WITH WIDTH IS BASED ON EQUATION Q = AWDTH*(WIDTH)**BWDTH");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " SEGMENT NO.      CDPTH     FDPTH    AWDTH     BWDTH");
            listing_out::line(IOUT, "");
            head = true;
        }
        listing_out::line(IOUT, fmt("(5X,I6,1P,4E10.3)",
                      {label(n), D.SEGREAL(9, n), D.SEGREAL(10, n), D.SEGREAL(14, n), D.SEGREAL(15, n)}));
    }
    head = false;
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        if (D.SEGINT(1, n) != 4) continue;
        if (!head) {
            listing_out::line(IOUT, " ");
            listing_out::line(IOUT, " STREAMFLOW RELATION WITH DEPTH AND WIDTH IS BASED ON TABULATED VALUES");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, "  SEGMENT NO.   STREAMFLOW       DEPTH       WIDTH");
            listing_out::line(IOUT, "");
            head = true;
        }
        // The same count that packed the table is needed to unpack it: with npts = 5, point 2 is
        // found at 2, 7 and 12.
        const int npts = D.SEGINT(2, n);
        for (int k = 1; k <= npts; ++k) {
            listing_out::line(IOUT, fmt("(5X,I6,2X,1P,3E13.4)",
                          {label(n), D.QDWTAB(k, n), D.QDWTAB(npts + k, n), D.QDWTAB(2 * npts + k, n)}));
        }
    }
}
