// Streamflow routing input: the reach records, the unsaturated zone beneath
// each reach (with its vertical conductivity, a set-up step) and the check
// of the cells the reaches lie in.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "layer_cells.hpp"
#include "listing_out.hpp"
#include "vesk_int.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;

// Specific yield of the cell beneath a reach, from the cells of the
// layer-flow package that runs; false where it keeps none. The residual
// water content beneath a reach takes none from hydrogeologic units: it
// keeps its value there.
bool cell_specific_yield(const layer_cells::Cells& flow, int j, int i, int k, double& sy) {
    if (flow.flow == layer_cells::Flow::Huf) return false;
    return flow.specific_yield(j, i, k, sy);
}

}  // namespace

namespace {

using namespace sfr_detail;

// One reach record as read (the unsaturated-zone columns where the option
// has them).
struct ReachRecord {
    // The three grid numbers are kept in the order they are read: layer, row, column. The defaults
    // matter because a column the option lacks is never filled: face stays 0 without the IFACE
    // column, and that 0 is what gets stored for the reach.
    int k = 0, i = 0, j = 0, seg = 0, rch = 0, face = 0;
    float wcsat = 0, wcinit = 0, eps = 0, kv = 0;
};

// The heading of the stream network table, by the columns of the option.
void reach_table_header(const GWFSFRMODULE_DATA& D, int IOUT, bool iface) {
    // Eight characters either way, matching the I8 field that print_reach_row appends for the
    // face, so the last heading stays over its column.
    const std::string facelabel = iface ? "   IFACE" : std::string(8, ' ');
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "   STREAM NETWORK DESCRIPTION: ");
    listing_out::line(IOUT, "");
    int rule = 50;
    switch (D.ISFROPT) {
        case 1:
            listing_out::line(IOUT, "   LAYER    ROW    COL   SEGMENT   REACH     LENGTH     STREAMBED     STREAMBED   STREAMBED     "
                      "STREAMBED");
            listing_out::line(IOUT, std::string(26, ' ') + "NUMBER   NUMBER    IN CELL    TOP ELEV.       SLOPE     THICKNESS   HYDR. "
                                             "CONDUCT." + facelabel);
            rule = 105;
            break;
        case 2:
            listing_out::line(IOUT, "   LAYER  ROW   COL SEGMENT  REACH    LENGTH    STREAMBED   STREAMBED   STREAMBED   STREAMBED   "
                      "SATURATED   INITIAL    RESIDUAL    BROOKS/COREY");
            listing_out::line(IOUT, std::string(20, ' ') + "NUMBER  NUMBER   IN CELL    TOP ELEV.     SLOPE     THICKNESS   HYD. COND.  "
                                             "WAT.CONT.  WAT.CONT.   WAT.CONT.     EPSILON" + facelabel);
            rule = 140;
            break;
        case 3:
            listing_out::line(IOUT, "   LAYER  ROW   COL SEGMENT  REACH   LENGTH     STREAMBED   STREAMBED   STREAMBED  STREAMBED    "
                      "SATURATED    INITIAL    RESIDUAL  BROOKS/COREY  SAT. VERT.");
            listing_out::line(IOUT, std::string(20, ' ') + "NUMBER  NUMBER  IN CELL     TOP ELEV.     SLOPE     THICKNESS  HYD. COND.   "
                                             "WAT.CONT.   WAT.CONT.   WAT.CONT.    EPSILON    HYD. COND." + facelabel);
            rule = 151;
            break;
        default:
            listing_out::line(IOUT, "   LAYER    ROW    COL   SEGMENT   REACH     LENGTH");
            listing_out::line(IOUT, std::string(26, ' ') + "NUMBER   NUMBER    IN CELL" + facelabel);
            break;
    }
    // The rule grows by the eight characters of the face column when it is present, for example
    // from 105 to 113 dashes for option 1.
    listing_out::line(IOUT, "   " + std::string(static_cast<std::size_t>(rule + (iface ? 8 : 0)), '-'));
}

// Reads the record of reach L: the cell, segment and reach numbers into rec,
// the length and bed into the reach's columns.
void read_reach_record(GWFSFRMODULE_DATA& D, int IN, int L, bool iface, ReachRecord& rec) {
    // The targets are addresses, filled by read_list in the order they are listed here. That order
    // is therefore the layout of the input record: moving one entry would put values into the
    // wrong columns without any message. Five targets are integers in rec; the length goes
    // straight into the reach's own column.
    std::vector<fio::FTarget> t{&rec.k, &rec.i, &rec.j, &rec.seg, &rec.rch, &D.RCHREAL(1, L)};
    if (D.ISFROPT >= 1 && D.ISFROPT <= 3) {
        // The record gives bed top, slope, thickness and conductivity in that order, while their
        // storage columns are 3, 2, 8 and 6. The sequence of these four lines follows the record,
        // not the column numbers.
        t.emplace_back(&D.RCHREAL(3, L));
        t.emplace_back(&D.RCHREAL(2, L));
        t.emplace_back(&D.RCHREAL(8, L));
        t.emplace_back(&D.RCHREAL(6, L));
    }
    if (D.ISFROPT == 2 || D.ISFROPT == 3) {
        t.emplace_back(&rec.wcsat);
        t.emplace_back(&rec.wcinit);
        t.emplace_back(&rec.eps);
    }
    if (D.ISFROPT == 3) t.emplace_back(&rec.kv);
    if (iface) t.emplace_back(&rec.face);
    read_list(IN, t);
}

// The reach inside the grid with a length; its bed, its unsaturated-zone
// properties and its face kept; a bed that does not slope refused.
void settle_reach(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int IN, int L, const ReachRecord& rec,
                  const layer_cells::Cells& flow) {
    // Runs straight after the record is read and before its row is printed, because it fills the
    // bed bottom and the residual water content that later steps use. The grid test comes first
    // since the cell's numbers index IBOUND and the flow package's arrays further down.
    const int IOUT = G.IOUT;
    const int k = rec.k, i = rec.i, j = rec.j, seg = rec.seg, rch = rec.rch;
    // A reach outside the grid would address cells that do not exist.
    if (k < 1 || k > G.NLAY || i < 1 || i > G.NUMROW || j < 1 || j > G.NUMCOL) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, fmt("(1X,'REACH',I6,' LIES IN CELL (',I5,',',I5,',',I5,') OUTSIDE THE GRID')", {L, k, i, j}));
        stop_input(IN);
    }
    // The segment's gradients and the routing divide by the length.
    if (D.RCHREAL(1, L) <= 0.0f) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, fmt("(1X,'REACH',I6,' (SEGMENT',I6,', REACH',I6,') HAS LENGTH',1P,E12.4,"
                      "': IT MUST BE GREATER THAN ZERO')",
                      {L, seg, rch, D.RCHREAL(1, L)}));
        stop_input(IN);
    }
    const int nu = D.IUNSAT == 1 ? 1 : 0;
    // Without an unsaturated zone the water-content arrays are addressed only at element 1, which
    // successive reaches overwrite. With it, reach 7 writes element 7. Indexing by L
    // unconditionally would need an element per reach even when the zone is off.
    const int ul = nu == 1 ? L : 1;
    if (D.ISFROPT == 2 || D.ISFROPT == 3) {
        D.WCSAT(ul) = rec.wcsat;
        D.WCINIT(ul) = rec.wcinit;
        D.BCEPS(ul) = rec.eps;
    }
    if (D.ISFROPT == 3) D.UZKVERT(ul) = rec.kv;
    D.RCHINT(6, L) = rec.face;
    if (D.ISFROPT >= 1 && D.ISFROPT <= 3) {
        // Bottom of the bed is its top less its thickness: a top of 100.0 and a thickness of 1.5
        // store 98.5.
        D.RCHREAL(4, L) = D.RCHREAL(3, L) - D.RCHREAL(8, L);
        // Tested only for the options that read a slope with each reach; with the others column 2
        // has not been filled from the record.
        if (D.RCHREAL(2, L) <= 0.0f) {
            listing_out::line(IOUT, " ");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(' ***ERROR***  SLOPE IS SPECIFIED LESS THAN OR EQUAL TO ZERO FOR SEGMENT',I8,"
                          "' REACH',I8)",
                          {seg, rch}));
            listing_out::line(IOUT, " PROGRAM IS STOPPING");
            stop_blank();
        }
    }
    // A warning only, so the set-up of the reach goes on. Both zero and negative IBOUND values
    // lead here.
    if (D.IUNSAT == 1 && G.IBOUND(j, i, k) < 1) {
        listing_out::line(IOUT, "     **WARNING** CELL BENEATH STREAM REACH IS INACTIVE");
        listing_out::line(IOUT, "     CELL BELOW MUST HAVE THE SAME SPECIFIC YIELD");
        listing_out::line(IOUT, "     AND THE TOP ELEVATION OF ACTIVE CELL MUST EQUAL BOTTOM OF INACTIVE CELL");
        listing_out::line(IOUT, fmt("(5X,'INACTIVE CELL IS BELOW STREAM REACH AND SEGMENT:',2I5)", {rch, seg}));
    }
    // The residual content is what remains after the specific yield has drained from saturation:
    // 0.30 less a yield of 0.20 leaves 0.10. It must follow the storing of WCSAT above. When the
    // flow package gives no yield, WCRES keeps the value it already had.
    if ((D.ISFROPT == 2 || D.ISFROPT == 3) && nu == 1) {
        double sy = 0.0;
        if (G.ISIMTYP == 1 || G.ISIMTYP == -1) {
            if (cell_specific_yield(flow, j, i, k, sy)) D.WCRES(L) = D.WCSAT(L) - sy;
        } else {
            D.WCRES(L) = 0.0;
        }
    }
}

// The row of reach L in the stream network table.
void print_reach_row(const GWFSFRMODULE_DATA& D, int IOUT, int L, const ReachRecord& rec, bool iface) {
    const int k = rec.k, i = rec.i, j = rec.j, seg = rec.seg, rch = rec.rch;
    const int nu = D.IUNSAT == 1 ? 1 : 0;
    std::string row;
    switch (D.ISFROPT) {
        case 1:
            row = fmt("(2X,I6,2I7,I8,I9,3X,1P,E11.4,4(2X,1P,E11.4))",
                      {k, i, j, seg, rch, D.RCHREAL(1, L), D.RCHREAL(3, L), D.RCHREAL(2, L), D.RCHREAL(8, L),
                       D.RCHREAL(6, L)});
            break;
        case 2:
        case 3: {
            // WCRES is read at L only when the unsaturated zone is on, as settle_reach fills it by
            // reach only then; otherwise the table shows 0. The other contents come from rec,
            // because without the zone element 1 of the arrays holds just the latest reach.
            const double wres = nu == 1 ? D.WCRES(L) : 0.0;
            row = fmt("(3(1X,I5),1X,I5,3X,I5,1X,5(1X,1P,E11.4),3(1X,0P,E11.4),1X,1P,E11.4)",
                      {k, i, j, seg, rch, D.RCHREAL(1, L), D.RCHREAL(3, L), D.RCHREAL(2, L), D.RCHREAL(8, L),
                       D.RCHREAL(6, L), rec.wcsat, rec.wcinit, wres, rec.eps});
            if (D.ISFROPT == 3) row += fmt("(1X,1P,E11.4)", {rec.kv});
            break;
        }
        default:
            row = fmt("(2X,I5,2I7,I8,I9,3X,1P,E11.4)", {k, i, j, seg, rch, D.RCHREAL(1, L)});
            break;
    }
    if (iface) row += fmt("(I8)", {rec.face});
    listing_out::line(IOUT, row);
}

// Segments come in order from 1 and their reaches are numbered from 1 on.
void check_reach_order(const GWFSFRMODULE_DATA& D, int IN, int IOUT, const ReachRecord& rec, int& current,
                       int& count) {
    // Keeps the segment number within 1 to NSS, so the caller can use it afterwards as an index
    // into the segment arrays.
    if (rec.seg < 1 || rec.seg > D.NSS) {
        listing_out::line(IOUT, " SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS");
        stop_input(IN);
    }
    // A change of segment must be a step of exactly one. Starting from 0, the first record must
    // name segment 1; going from segment 1 to segment 3 raises current to 2, which does not match,
    // and neither does a return to an earlier segment. Resetting count makes the new segment start
    // at reach 1.
    if (rec.seg != current) {
        ++current;
        count = 0;
        if (rec.seg != current) {
            listing_out::line(IOUT, " SEGMENTS MUST BE IN ORDER FROM 1 THROUGH NSS");
            stop_input(IN);
        }
    }
    ++count;
    // After reaches 1 and 2 the count is 3, so a record numbered 4, or a repeated 2, is refused.
    if (rec.rch != count) {
        listing_out::line(IOUT, " EACH SEGMENT MUST START WITH REACH 1, AND");
        listing_out::line(IOUT, " REACHES MUST BE NUMBERED CONSECUTIVELY");
        stop_input(IN);
    }
}

}  // namespace

namespace sfr_detail {

// Takes each reach through reading, settling, printing and the order check before its numbers are
// stored. The segment totals come last because they index by rec.seg, which check_reach_order has
// by then confined to the valid range. sfr_unsat_by_reach and sfr_cell_pass work from what is
// stored here.
void sfr_read_reaches(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int IN, bool iface,
                      const layer_cells::Cells& flow) {
    const int IOUT = G.IOUT;
    reach_table_header(D, IOUT, iface);
    int ierr = 0;
    int current = 0, count = 0;
    for (int L = 1; L <= D.NSTRM; ++L) {
        ReachRecord rec;
        read_reach_record(D, IN, L, iface, rec);
        settle_reach(D, G, IN, L, rec, flow);
        // Once a bed-bottom check has failed, ierr stays 1 and no further table rows are printed,
        // but the remaining records are still read and checked.
        if (ierr == 0) print_reach_row(D, IOUT, L, rec, iface);
        check_reach_order(D, IN, IOUT, rec, current, count);
        D.RCHINT(1, L) = rec.k;
        D.RCHINT(2, L) = rec.i;
        D.RCHINT(3, L) = rec.j;
        D.RCHINT(4, L) = rec.seg;
        D.RCHINT(5, L) = rec.rch;
        // The segment's length builds up from its reaches, and its reach count is overwritten
        // until the last one stands. Reaches of 100, 150 and 50 give a length of 300 and a count
        // of 3; the count is right only because reaches are numbered consecutively.
        D.SEGREAL(1, rec.seg) += D.RCHREAL(1, L);
        D.SEGINT(4, rec.seg) = rec.rch;
        if (D.ISFROPT >= 1 && D.ISFROPT <= 3) {
            // The reach's cell and bed columns are filled before this call, which is handed the
            // reach number rather than those values.
            if (ICHKSTRBOT(G.LAYTHD(rec.k), L, ierr, IOUT) == 1) ierr = 1;
        }
    }
}

// Works out the water contents at the middle of each reach from the values at the two ends of its
// segment, then checks them. It needs the segment lengths and reach counts summed by
// sfr_read_reaches, and arrays with an element for each reach, since they are indexed by L.
void sfr_unsat_by_reach(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const layer_cells::Cells& flow) {
    const int IOUT = G.IOUT;
    int L = 0;
    for (int s = 1; s <= D.NSS; ++s) {
        const int icalc = D.SEGINT(1, s);
        const float ls = D.SEGREAL(1, s);
        float dsat = 0, dini = 0, deps = 0, dkv = 0;
        if (D.ISFROPT == 4 || D.ISFROPT == 5) {
            // Change per unit length from the upstream columns (18 to 21) to the downstream ones
            // (22 to 25), positive when the value falls downstream. Going from 0.35 to 0.25 over a
            // length of 200 gives 0.0005.
            dsat = (D.SEGREAL(18, s) - D.SEGREAL(22, s)) / ls;
            dini = (D.SEGREAL(19, s) - D.SEGREAL(23, s)) / ls;
            deps = (D.SEGREAL(20, s) - D.SEGREAL(24, s)) / ls;
            if (D.ISFROPT == 5) dkv = (D.SEGREAL(21, s) - D.SEGREAL(25, s)) / ls;
        }
        float dist = 0.0f;
        for (int r = 1; r <= D.SEGINT(4, s); ++r) {
            // L counts reaches over all segments, so it must advance before the skip below;
            // otherwise later segments would write to the wrong reaches. The skip can leave dist
            // alone because icalc is the same for the whole segment.
            ++L;
            if (icalc != 1 && icalc != 2) continue;
            // Distance from the segment's upstream end to the middle of the reach. Two reaches of
            // 100 have their middles at 50 and 150, so the example above gives them 0.325 and
            // 0.275.
            const float x = dist + D.RCHREAL(1, L) / 2.0f;
            if (D.ISFROPT == 4 || D.ISFROPT == 5) {
                D.WCSAT(L) = D.SEGREAL(18, s) - dsat * x;
                D.WCINIT(L) = D.SEGREAL(19, s) - dini * x;
                D.BCEPS(L) = D.SEGREAL(20, s) - deps * x;
                if (D.ISFROPT == 5) D.UZKVERT(L) = D.SEGREAL(21, s) - dkv * x;
                double sy = 0.0;
                if (G.ISIMTYP == 1) {
                    if (cell_specific_yield(flow, D.RCHINT(3, L), D.RCHINT(2, L), D.RCHINT(1, L), sy)) {
                        D.WCRES(L) = D.WCSAT(L) - sy;
                    }
                } else {
                    D.WCRES(L) = 0.0;
                }
            }
            // These checks also cover contents read reach by reach, not just interpolated ones.
            // Equality is refused as well, since it leaves no range between residual and
            // saturated.
            if (D.WCSAT(L) <= D.WCRES(L)) {
                listing_out::line(IOUT, " RESIDUAL WATER CONTENT IS EQUAL OR GREATER THAN SATURATED WATER CONTENT. CHECK INPUT "
                          "DATA FOR SPECIFIC YIELD AND SATURATED WATER CONTENT");
                stop_blank();
            }
            if (D.WCINIT(L) > D.WCSAT(L)) {
                listing_out::line(IOUT, " INITIAL WATER CONTENT IS GREATER THAN SATURATED WATER CONTENT. CHECK INPUT DATA");
                stop_blank();
            }
            // Too dry a start is corrected rather than refused: 0.05 with a residual of 0.10
            // becomes 0.10. The first check has already put the residual below saturation, so the
            // raised value cannot exceed it.
            if (D.WCINIT(L) < D.WCRES(L)) {
                listing_out::line(IOUT, fmt("(' INITIAL WATER CONTENT IS LESS THAN RESIDUAL WATER CONTENT FOR STREAM SEGMENT: ',"
                              "I5,' REACH: ',I5,' INITIAL WATER CONTENT RESET TO RESIDUAL OF ',E12.5)",
                              {D.RCHINT(4, L), D.RCHINT(5, L), D.WCRES(L)}));
                D.WCINIT(L) = D.WCRES(L);
            }
            dist += D.RCHREAL(1, L);
        }
    }
}

// Reports only: it alters neither the reaches nor IBOUND. Inactive cells are counted, with details
// for the first alone, while reaches in constant-head cells are each reported in full and left out
// of the count.
void sfr_cell_pass(const GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    const int IOUT = G.IOUT;
    int count = 0;
    for (int L = 1; L <= D.NSTRM; ++L) {
        const int k = D.RCHINT(1, L), i = D.RCHINT(2, L), j = D.RCHINT(3, L);
        const int ib = G.IBOUND(j, i, k);
        if (ib == 0) {
            ++count;
            if (count == 1) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, fmt("(' *** WARNING *** FIRST OCCURRENCE WHERE A STREAM REACH IS ASSIGNED TO AN INACTIVE "
                              "CELL IS SEGMENT',I5,' REACH NO.',I5)",
                              {D.RCHINT(4, L), D.RCHINT(5, L)}));
                listing_out::line(IOUT, fmt("('  IBOUND ARRAY VALUE IS',I5,' AT LAYER',I5,'; ROW',I5,'; COLUMN',I5,'.')",
                              {0, k, i, j}));
            }
        } else if (ib < 0) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(' *** WARNING *** STREAM SEGMENT',I5,' REACH NO.',I5,' IS CONNECTED TO A CONSTANT HEAD "
                          "CELL.')",
                          {D.RCHINT(4, L), D.RCHINT(5, L)}));
            listing_out::line(IOUT, fmt("(' IBOUND ARRAY VALUE IS',I5,' AT LAYER',I5,'; ROW',I5,'; COLUMN',I5,'.')", {ib, k, i, j}));
            listing_out::line(IOUT, " NO STREAM LEAKAGE WILL BE ALLOWED-- SUGGEST REMOVING STREAM REACH FROM CELL OR CHANGE CELL "
                      "TO VARIABLE HEAD.");
            listing_out::line(IOUT, "");
        }
    }
    if (count == 1) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " *** WARNING *** ONLY 1 STREAM REACH WAS ASSIGNED TO A CELL WHERE THE IBOUND ARRAY WAS ZERO.");
        listing_out::line(IOUT, " PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN,IF ALL CELLS ARE INACTIVE, STREAM "
                  "LEAKAGE WILL NOT BE ALLOWED. ");
        listing_out::line(IOUT, "");
    } else if (count > 1) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, fmt("(' *** WARNING *** A TOTAL OF',I6,'STREAM REACHES WERE ASSIGNED TO CELLS WHERE THE IBOUND "
                      "ARRAY WAS ZERO.')",
                      {count}));
        listing_out::line(IOUT, " PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN FOR ALL OCCURRENCES.");
        listing_out::line(IOUT, " IF ALL CELLS IN A VERTICAL COLUMN ARE INACTIVE, STREAM LEAKAGE WILL NOT BE ALLOWED FOR ASSOCIATED "
                  "STREAM REACH. ");
        listing_out::line(IOUT, "");
    }
}

}  // namespace sfr_detail

// Fills the vertical conductivity beneath the reaches from the flow package, replacing what
// UZKVERT held. The cells must already be stored in RCHINT. Reaches in cells that are not
// variable-head, and runs with a flow package other than the two handled here, keep their earlier
// values.
void SGWF2SFR7UHC(const layer_cells::Cells& FLOW) {
    auto& D = *GWFSFRMODULE::g;
    const auto& G = *GLOBAL::g;
    if (D.IUNSAT != 1) return;
    for (int i = 1; i <= D.NSTRM; ++i) {
        // The cell is stored as layer, row, column, but the grid arrays and the flow package's
        // functions take column, row, layer.
        const int k = D.RCHINT(1, i), r = D.RCHINT(2, i), c = D.RCHINT(3, i);
        if (G.IBOUND(c, r, k) <= 0) continue;
        if (FLOW.flow == layer_cells::Flow::Lpf) {
            D.UZKVERT(i) = FLOW.vk(c, r, k);
            if (G.LAYTHD(k) < 1) {
                listing_out::line(G.IOUT, " PROGRAM TERMINATED-LAYTYP MUST BE GREATER THAN ZERO WHEN ISFROPT IS 2 OR 4.");
                stop_blank();
            }
        } else if (FLOW.flow == layer_cells::Flow::Huf) {
            // Beneath a reach the units give the vertical value they keep
            // per cell where the last unit has no anisotropy, and the last
            // unit's anisotropy times the conductivity along rows where it
            // has one: not the cell's own vertical conductivity that the
            // unsaturated-zone flow package takes (SGWF2UZF1VKS).
            const float v = FLOW.last_unit_vani();
            // With an anisotropy of 0.1 and a conductivity along rows of 5, the reach gets 0.5; at
            // zero or below, the value kept per cell is used as it is, with no product.
            D.UZKVERT(i) = v <= 0.0f ? FLOW.vertical_resistance(c, r, k) : v * FLOW.hk(c, r, k);
        }
    }
}
