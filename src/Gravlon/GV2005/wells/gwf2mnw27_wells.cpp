// Multi-node wells: the definitions of the wells, read in the first stress
// period: name and switches, loss values, nodes or open intervals, pump
// location, head limit and capacity table.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "package_file.hpp"
#include "vesk_int.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2mnw27_input.hpp"
#include "gwf2mnw27_internal.hpp"
#include "listing_out.hpp"

namespace mnw2_input {

using namespace GWFMNW2MODULE;
using gwf2mnw27::name20;
using gwf2mnw27::stop_with;
using gwf2mnw27::trimmed;

// Reads the loss values of one record: the values not given for the well
// first, then those after them (PP for a node), and stores them in column
// row of tab.
void read_record_values(int in, int lt, const WellLoss& w, std::vector<fio::FTarget> lead,
                        std::vector<fio::FTarget> tail, vesk::Array<double, 2>& tab, int row, int c0) {
    // The locals start from the well-level values, so a value that is not read from this record is
    // stored for the row as the well gave it.
    double rw = w.rw, rskin = w.rskin, kskin = w.kskin, b = w.b, c = w.c, p = w.p, cwc = w.cwc;
    std::vector<fio::FTarget> t = std::move(lead);
    if (lt == 1) {
        // A positive well-level value holds for the whole well; otherwise each record carries its
        // own. Example for type 2 with Rw 0.1 and Rskin and Kskin both -1: a node's record is read
        // as layer, row, column, Rskin, Kskin, then PP if the tail holds it.
        if (!(w.rw > 0)) t.emplace_back(&rw);
    } else if (lt == 2) {
        if (!(w.rw > 0)) t.emplace_back(&rw);
        if (!(w.rskin > 0)) t.emplace_back(&rskin);
        if (!(w.kskin > 0)) t.emplace_back(&kskin);
    } else if (lt == 3) {
        if (!(w.rw > 0)) t.emplace_back(&rw);
        // For B, C and P zero is a real value, so only a negative one moves the reading to the
        // record, unlike Rw above.
        if (!(w.b >= 0)) t.emplace_back(&b);
        if (!(w.c >= 0)) t.emplace_back(&c);
        if (!(w.p >= 0)) t.emplace_back(&p);
    } else if (lt == 4) {
        // Here zero as well as a negative value makes the conductance a value of each record.
        if (!(w.cwc > 0)) t.emplace_back(&cwc);
    }
    // The tail must go in last, because the targets are filled in the order in which the values
    // stand in the record.
    for (auto& e : tail) t.push_back(e);
    mnw2_read(in, t);
    // Loss columns start at c0: Rw, Rskin, Kskin, B, C, P, CWC.
    for (int k = 0; k < 7; ++k) tab(c0 + k, row) = 0.0;
    // Only the columns of the loss type are filled; the others keep the 0 just set. The offsets
    // count from c0, which lets the same code serve the node table (from Rw) and the interval
    // table (from IRw).
    if (lt == 1) {
        tab(c0, row) = rw;
    } else if (lt == 2) {
        tab(c0, row) = rw;
        tab(c0 + 1, row) = rskin;
        tab(c0 + 2, row) = kskin;
    } else if (lt == 3) {
        tab(c0, row) = rw;
        tab(c0 + 3, row) = b;
        tab(c0 + 4, row) = c;
        tab(c0 + 5, row) = p;
    } else if (lt == 4) {
        tab(c0 + 6, row) = cwc;
    }
}

// Callers raise NODUSED first and call this before they write to the new columns of NODETAB, so an
// overflow stops the run ahead of any write past the end.
void check_node_capacity(int iout, const GWFMNW2MODULE_DATA& D) {
    if (D.NODUSED > D.NODCAP) {
        listing_out::line(iout, "");
        listing_out::line(iout, "MNW2 NODE ARRAY ALLOCATION INSUFFICIENT");
        stop_with("MNW2 ALLOCATION ERROR");
    }
}

// Layer, row and column count from 1, and both ends of each range are allowed. The arguments come
// in the order k, i, j, whereas the grid arrays are indexed j, i, k.
void check_in_grid(int iout, const GLOBAL::GLOBAL_DATA& G, int k, int i, int j) {
    if (k < 1 || k > G.NLAY || i < 1 || i > G.NUMROW || j < 1 || j > G.NUMCOL) {
        listing_out::line(iout, "");
        listing_out::list(iout, {"MNW2 Node not in grid; Layer, Row, Col="});
        listing_out::list(iout, {k, i, j});
        stop_with("MNW2 ERROR - Grid");
    }
}

// The nodes of well w, given cell by cell.
void read_nodes(int in, int iout, GLOBAL::GLOBAL_DATA& G, GWFMNW2MODULE_DATA& D, int w, int nn, int lt, int ppflag,
                const WellLoss& wl) {
    // The nodes of a well are consecutive, so the first number and the count describe them fully.
    // With NODUSED at 4 and nn at 3 the well gets nodes 5 to 7 and NODUSED becomes 7.
    D.WELLTAB(IFIRSTNOD, w) = D.NODUSED + 1;
    const int first = D.NODUSED + 1;
    D.NODUSED += nn;
    check_node_capacity(iout, D);
    for (int k = 1; k <= nn; ++k) {
        const int n = first + k - 1;
        int lay = 0, row = 0, col = 0;
        double pp = 0.0;
        std::vector<fio::FTarget> tail;
        // With a flag other than 0, PP is the last value of each node's record, behind any loss
        // values.
        if (ppflag != 0) tail.emplace_back(&pp);
        read_record_values(in, lt, wl, {&lay, &row, &col}, tail, D.NODETAB, n, Rw);
        D.NODETAB(NODLAY, n) = lay;
        D.NODETAB(NODROW, n) = row;
        D.NODETAB(NODCOL, n) = col;
        D.NODETAB(QNODE, n) = 0.0;
        if (pp < 0.0 && ppflag != 0) {
            listing_out::line(iout, "");
            listing_out::list(iout, {"***ERROR*** PP below 0 for node ", k, " of well ", trimmed(D.WELLID[static_cast<std::size_t>(w - 1)])});
            stop_with("MNW2 ERROR - PP");
        }
        D.NODETAB(PP, n) = ppflag > 0 ? pp : 0.0;
        // Same start value as make_node gives its nodes; a node with PP of 0 keeps the 0 from the
        // fill in read_definitions.
        if (D.NODETAB(PP, n) != 0.0) D.NODETAB(ZPPTOP, n) = 1.0e30;
        // One node off the row or column of the first is enough to mark the well as not vertical.
        // Nodes (1,5,5) and (2,5,5) leave the flag at 0, while (1,5,5) and (1,5,6) set it.
        // read_well_head has cleared it before.
        if (row != static_cast<int>(D.NODETAB(NODROW, first)) || col != static_cast<int>(D.NODETAB(NODCOL, first))) {
            D.WELLTAB(INONVERT, w) = 1;
        }
    }
    (void)G;
}

// Appends one node to the table for interval j. The loss values are not copied: they stay in the
// interval table, and the node refers to them through its first and last interval numbers. The
// flag first is shared by all calls for one well, so that only the first node made is recorded as
// the well's start.
void make_node(int iout, GWFMNW2MODULE_DATA& D, int w, int lay, int row, int col, int j, bool& first) {
    const int n = ++D.NODUSED;
    check_node_capacity(iout, D);
    D.NODETAB(NODLAY, n) = lay;
    D.NODETAB(NODROW, n) = row;
    D.NODETAB(NODCOL, n) = col;
    D.NODETAB(QNODE, n) = 0.0;
    // A new node begins with a single interval; read_intervals moves the last number on when
    // another interval starts in the same layer.
    D.NODETAB(IFIRSTNINT, n) = j;
    D.NODETAB(ILASTNINT, n) = j;
    D.NODETAB(ZPPTOP, n) = 1.0e30;
    if (first) {
        D.WELLTAB(IFIRSTNOD, w) = n;
        first = false;
    }
}

// The nodes of well w made from m open intervals by a search of the layer
// bottoms of their column.
void read_intervals(int in, int iout, GLOBAL::GLOBAL_DATA& G, GWFMNW2MODULE_DATA& D, int w, int m, int lt,
                    const WellLoss& wl) {
    // Like the nodes, the intervals of a well are consecutive, and the count is raised and checked
    // before the table is written.
    D.WELLTAB(IFIRSTINT, w) = D.NINTUSED + 1;
    const int firstint = D.NINTUSED + 1;
    D.NINTUSED += m;
    if (D.NINTUSED > D.NODCAP) {
        listing_out::line(iout, "");
        listing_out::line(iout, "MNW2 INTERVAL ARRAY ALLOCATION INSUFFICIENT");
        stop_with("MNW2 ALLOCATION ERROR");
    }
    bool first = true;
    int nmade = 0;
    const std::string& name = D.WELLID[static_cast<std::size_t>(w - 1)];
    for (int i = 1; i <= m; ++i) {
        const int j = firstint + i - 1;
        double ztop = 0, zbot = 0;
        int irow = 0, icol = 0;
        read_record_values(in, lt, wl, {&ztop, &zbot, &irow, &icol}, {}, D.INTVTAB, j, IRw);
        D.INTVTAB(Ztop, j) = ztop;
        D.INTVTAB(Zbotm, j) = zbot;
        D.INTVTAB(INTROW, j) = irow;
        D.INTVTAB(INTCOL, j) = icol;
        // Intervals must be given from the top down without overlap. After an interval ending at
        // 50, one starting at 50 or 40 is accepted and one starting at 60 stops the run.
        if (i > 1 && D.INTVTAB(Zbotm, j - 1) < ztop) {
            listing_out::list(iout, {"***ERROR*** Top of interval is ", "above bottom of last interval"});
            listing_out::list(iout, {"Well: ", name});
            stop_with("MNW2 ERROR - Intervals");
        }
        // The first interval sets the row and column, and the later ones are compared with it.
        if (i > 1 && (irow != static_cast<int>(D.INTVTAB(INTROW, firstint)) ||
                      icol != static_cast<int>(D.INTVTAB(INTCOL, firstint)))) {
            listing_out::list(iout, {"***ERROR*** Row,Col must be constant in", "a vertical well (NNODES < 0)"});
            stop_with("MNW2 ERROR - Vertical");
        }
        // The column is checked before its cells are looked at.
        check_in_grid(iout, G, 1, irow, icol);
        // 0 is no valid layer and so stands for "none found" after the search.
        int L = 0;
        // Takes the uppermost active layer whose bottom lies strictly below the top of the
        // interval. With bottoms at 80, 50 and 20 a top of 60 gives layer 2, and a top of exactly
        // 80 also gives layer 2, since 80 < 80 fails. A top above the grid falls to the first
        // active layer.
        for (int k = 1; k <= G.NLAY; ++k) {
            if (G.IBOUND(icol, irow, k) != 0 && G.ZBOT(icol, irow, G.LAYBOT(k)) < ztop) {
                L = k;
                break;
            }
        }
        if (L == 0) {
            listing_out::list(iout, {"***ERROR*** MNW: ", "Ztop below bottom of model"});
            stop_with("MNW2 ERROR - Ztop");
        }
        // The test on nmade keeps the comparison within this well: before its first node is made,
        // NODUSED still points at the last node of the well before, or at 0.
        if (nmade > 0 && static_cast<int>(D.NODETAB(NODLAY, D.NODUSED)) == L) {
            // Both intervals now belong to one node, whose first and last interval numbers differ;
            // list_nodes marks such a node as COMPOSITE.
            D.NODETAB(ILASTNINT, D.NODUSED) = j;
            continue;
        }
        make_node(iout, D, w, L, irow, icol, j, first);
        ++nmade;
        // Goes down one layer at a time while the interval reaches below the current bottom. With
        // bottoms at 80, 50 and 20, an interval from 60 to 20 makes nodes in layers 2 and 3 and
        // ends there, as 20 < 20 fails. An interval that goes deeper than the grid ends in the
        // lowest layer.
        while (zbot < G.ZBOT(icol, irow, G.LAYBOT(L)) && L < G.NLAY) {
            ++L;
            make_node(iout, D, w, L, irow, icol, j, first);
            ++nmade;
        }
    }
    // The count given in the file was that of intervals; from here on it is that of nodes. The
    // minus sign stays as the mark of a well made from intervals, so users of the count take its
    // absolute value. Two intervals that made five nodes turn -2 into -5.
    D.WELLTAB(NNODES, w) = -nmade;
    if (D.MNWPRNT >= 1) {
        listing_out::line(iout, " NNODES < 0: well defined using open intervals as described below");
        static const char* const tails[] = {"  Row  Col", "  Row  Col      Rw     ",
                                            "  Row  Col      Rw     Rskin     Kskin ",
                                            "  Row  Col      Rw     B         C         P  ", "  Row  Col      spec.CWC"};
        listing_out::line(iout, std::string(" Interval      Ztop       Zbotm    ") + tails[lt]);
        for (int i = 1; i <= m; ++i) {
            const int j = firstint + i - 1;
            // Built one value at a time: copies out of a brace list make
            // the compiler's flow analysis lose track of the variant.
            std::vector<fio::FValue> v;
            // Five values stand in every row, and type 3 adds the most, four more.
            v.reserve(9);
            // Appends its arguments from left to right, each with its own type. Row and column are
            // therefore cast to int before the call: the table holds doubles, but the format edits
            // them with I4.
            auto put = [&v](auto... x) { (v.emplace_back(x), ...); };
            put(i, D.INTVTAB(Ztop, j), D.INTVTAB(Zbotm, j), static_cast<int>(D.INTVTAB(INTROW, j)),
                static_cast<int>(D.INTVTAB(INTCOL, j)));
            // The format is left open here; each loss type adds its edits along with its values,
            // and the closing bracket comes at the write.
            std::string fmt = "(1X,I4,6X,2G12.5,1X,I4,1X,I4";
            if (lt == 1) {
                fmt += ",2X,G10.4";
                v.push_back(D.INTVTAB(IRw, j));
            } else if (lt == 2) {
                fmt += ",2X,3G10.4";
                put(D.INTVTAB(IRw, j), D.INTVTAB(IRskin, j), D.INTVTAB(IKskin, j));
            } else if (lt == 3) {
                fmt += ",2X,4G10.4";
                put(D.INTVTAB(IRw, j), D.INTVTAB(IB, j), D.INTVTAB(IC, j), D.INTVTAB(IP, j));
            } else if (lt == 4) {
                fmt += ",4X,G10.4";
                v.push_back(D.INTVTAB(ICWC, j));
            }
            listing_out::lines(iout, (fmt + ")").c_str(), v);
        }
    }
}

// Must run after the nodes are made, since it relies on IFIRSTNOD and on NNODES being a count of
// nodes. For a well made from intervals it lists the places only, as the loss values were listed
// with the intervals.
void list_nodes(int iout, const GWFMNW2MODULE_DATA& D, int w, int lt, int ppflag) {
    const int first = static_cast<int>(D.WELLTAB(IFIRSTNOD, w));
    const int nn = std::abs(static_cast<int>(D.WELLTAB(NNODES, w)));
    if (D.WELLTAB(NNODES, w) < 0) {
        listing_out::line(iout, " The following nodes were assigned to this well based on above open interval information");
        listing_out::line(iout, " Node  Lay  Row  Col ");
        for (int k = 1; k <= nn; ++k) {
            const int n = first + k - 1;
            std::string s = listing_out::edit("(1X,I4,1X,I4,1X,I4,1X,I4)",
                                              {k, static_cast<int>(D.NODETAB(NODLAY, n)), static_cast<int>(D.NODETAB(NODROW, n)),
                                               static_cast<int>(D.NODETAB(NODCOL, n))});
            if (D.NODETAB(IFIRSTNINT, n) != D.NODETAB(ILASTNINT, n)) s += "  COMPOSITE";
            listing_out::line(iout, s);
        }
        return;
    }
    // Both tables of headings are indexed by the loss type, 0 to 4, and must keep that order.
    static const char* const heads0[] = {" Node  Lay  Row  Col", " Node  Lay  Row  Col      Rw     ",
                                         " Node  Lay  Row  Col      Rw     Rskin     Kskin",
                                         " Node  Lay  Row  Col      Rw     B         C          P  ",
                                         " Node  Lay  Row  Col    spec.CWC"};
    static const char* const heads1[] = {" Node  Lay  Row  Col        PP", " Node  Lay  Row  Col      Rw        PP",
                                         " Node  Lay  Row  Col      Rw     Rskin     Kskin        PP",
                                         " Node  Lay  Row  Col      Rw     B         C          P        PP",
                                         " Node  Lay  Row  Col    spec.CWC        PP"};
    listing_out::line(iout, ppflag != 0 ? heads1[lt] : heads0[lt]);
    for (int k = 1; k <= nn; ++k) {
        const int n = first + k - 1;
        std::vector<fio::FValue> v;
        v.reserve(10);
        for (const int x : {k, static_cast<int>(D.NODETAB(NODLAY, n)), static_cast<int>(D.NODETAB(NODROW, n)),
                            static_cast<int>(D.NODETAB(NODCOL, n))})
            v.emplace_back(x);
        std::string fmt = "(1X,I4,1X,I4,1X,I4,1X,I4";
        // The edit for the numbers; PP narrows it to three digits for type 1 here and for type 0
        // further down.
        const char* g = ppflag != 0 && lt == 1 ? "G10.3" : "G10.4";
        // Adds the edit and the value together, so that format and values cannot get out of step.
        // It holds g by reference, which is why the later change of g for type 0 takes effect.
        auto add = [&](double x) {
            fmt += std::string(",") + g;
            v.push_back(x);
        };
        if (lt != 0) fmt += ",2X";
        if (lt == 1) add(D.NODETAB(Rw, n));
        if (lt == 2) {
            add(D.NODETAB(Rw, n));
            add(D.NODETAB(Rskin, n));
            add(D.NODETAB(Kskin, n));
        }
        if (lt == 3) {
            add(D.NODETAB(Rw, n));
            add(D.NODETAB(B, n));
            add(D.NODETAB(C, n));
            add(D.NODETAB(P, n));
        }
        if (lt == 4) add(D.NODETAB(CWC, n));
        if (ppflag != 0) {
            if (lt == 0) g = "G10.3";
            add(D.NODETAB(PP, n));
        }
        listing_out::lines(iout, (fmt + ")").c_str(), v);
    }
}

// The well's name, its counts and switches (the first two records of its
// definition), echoed and checked and kept in the well table.
struct WellHead {
    std::string wellid;
    // Above 0 the number of nodes given one by one, below 0 minus the number of open intervals; 0
    // is refused.
    int nn = 0;
    // The code from loss_code, 0 to 4, also used as an index into the format and heading tables.
    int lt = 0;
    int pumploc = 0;
    int qlimit = 0;
    int ppflag = 0;
    int pumpcap = 0;
};

WellHead read_well_head(int in, int iout, GWFMNW2MODULE_DATA& D, int w) {
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::list(iout, {"WELLID             NNODES    LOSSTYPE", " PUMPLOC  Qlimit  PPFLAG PUMPCAP"});
    WellHead h;
    std::string losstype;
    mnw2_read(in, {&h.wellid, &h.nn});
    mnw2_read(in, {&losstype, &h.pumploc, &h.qlimit, &h.ppflag, &h.pumpcap});
    // The name is brought to its kept form before the comparison below, so names that differ only
    // in case count as the same: "Well-a" and "WELL-A" clash.
    h.wellid = name20(h.wellid);
    UPCASE(losstype);
    h.lt = loss_code(losstype);
    // Must come before the echo, which uses the code as an index.
    if (h.lt < 0) {
        listing_out::list(iout, {"***ERROR*** LOSSTYPE Not Recognized; stopping."});
        stop_with("MNW2 ERROR - LOSSTYPE");
    }
    static const char* const layouts[] = {"(1X,A20,1X,I4,6X,A10,1X,I3,3(5X,I3))", "(1X,A20,1X,I4,6X,A10,1X,I3,3(5X,I3))",
                                           "(1X,A20,1X,I4,6X,A10,1X,I3,3(5X,I3))", "(1X,A20,1X,I4,5X,A10,2X,I3,3(5X,I3))",
                                           "(1X,A20,1X,I4,2X,A10,5X,I3,3(5X,I3))"};
    // The echo precedes the remaining checks, so the listing shows the values that a later message
    // complains about.
    listing_out::lines(iout, layouts[h.lt], {h.wellid, h.nn, losstype, h.pumploc, h.qlimit, h.ppflag, h.pumpcap});
    // Only the wells already read are compared; the names after them are still blank.
    for (int e = 1; e < w; ++e) {
        if (D.WELLID[static_cast<std::size_t>(e - 1)] == h.wellid) {
            listing_out::list(iout, {"***ERROR*** (MNW2) non-unique MNWID:,", h.wellid});
            stop_with("MNW2 ERROR - WELLID");
        }
    }
    D.WELLID[static_cast<std::size_t>(w - 1)] = h.wellid;
    // The sign of NNODES chooses between nodes and intervals, so 0 would choose neither.
    if (h.nn == 0) {
        listing_out::list(iout, {"***ERROR*** NNODES = 0 for well ", trimmed(h.wellid)});
        stop_with("MNW2 ERROR - NNODES");
    }
    D.WELLTAB(PUMPLOC, w) = h.pumploc;
    D.WELLTAB(PUMPCAP, w) = h.pumpcap;
    // The table needs two rows more than the number of points, one for zero discharge and one for
    // the design lift, so 25 points take 27 rows.
    if (h.pumpcap > 25) fail(iout, "***ERROR*** PUMPCAP cannot be greater than 25", "MNW2 ERROR - PUMPCAP");
    D.WELLTAB(WACTIVE, w) = 0;
    D.WELLTAB(NNODES, w) = h.nn;
    D.WELLTAB(LOSSTYPE, w) = h.lt;
    // This also rules out open intervals for NONE, since their count is negative.
    if (h.lt == 0 && h.nn != 1) {
        fail(iout, "***ERROR***  OPTION: NONE   REQUIRES NNODES=1", "MNW2 ERROR - OPTION: NONE  REQUIRES NNODES=1");
    }
    D.WELLTAB(Qdes, w) = 0;
    D.WELLTAB(Qlimit, w) = h.qlimit;
    D.WELLTAB(PPFLAG, w) = h.ppflag;
    D.WELLTAB(INONVERT, w) = 0;
    // Only a warning: the flag stays set, and PP is still read with each node.
    if (h.lt == 4 && h.ppflag > 0) {
        listing_out::line(iout, "");
        listing_out::list(iout, {"***WARNING*** Partial penetration not", " calculated for LOSSTYPE = SPECIFYCWC"});
        listing_out::line(iout, "");
    }
    return h;
}

// The well-level loss values of loss type lt, checked.
WellLoss read_well_loss(int in, int iout, int lt) {
    // All values start at 0, and type 0 has no record of its own, so nothing is read for it.
    WellLoss wl;
    if (lt == 1) mnw2_read(in, {&wl.rw});
    if (lt == 2) mnw2_read(in, {&wl.rw, &wl.rskin, &wl.kskin});
    if (lt == 3) mnw2_read(in, {&wl.rw, &wl.b, &wl.c, &wl.p});
    if (lt == 4) mnw2_read(in, {&wl.cwc});
    // Only 0 is refused. A negative radius is valid and means that each node or interval brings
    // its own; the same holds for Rskin and Kskin below.
    if (lt >= 1 && lt <= 3 && wl.rw == 0.0) {
        listing_out::list(iout, {"***ERROR*** Rw=0.0; Rw read=", wl.rw});
        stop_with("MNW2 ERROR - Rw");
    }
    if (lt == 2 && wl.rskin == 0.0) {
        listing_out::list(iout, {"***ERROR*** Rskin=0.0; Rskin read=", wl.rskin});
        stop_with("MNW2 ERROR");
    }
    if (lt == 2 && wl.kskin == 0.0) {
        listing_out::list(iout, {"***ERROR*** Kskin=0.0; Kskin read=", wl.kskin});
        stop_with("MNW2 ERROR - Kskin");
    }
    // P of 1 to 3.5 passes, while 0.5 or 4 stops the run. 0 also passes and holds for the whole
    // well, and a negative P is read with each node or interval.
    if (lt == 3 && ((wl.p > 0.0 && wl.p < 1.0) || wl.p > 3.5)) {
        listing_out::list(iout, {"***ERROR*** P=", wl.p, " exceeds 1 <= P <=3.5"});
        stop_with("MNW2 ERROR - P");
    }
    return wl;
}

// The nodes of the well, given one by one or made from its open intervals;
// listed, and each checked to lie in the grid.
void read_well_nodes(int in, int iout, GLOBAL::GLOBAL_DATA& G, GWFMNW2MODULE_DATA& D, int w, const WellHead& h,
                     const WellLoss& wl) {
    // Each node or interval takes a line of its own.
    package_file::check_count_fits(vesk::wide_abs(h.nn), in, iout, "NNODES");
    if (h.nn > 0) {
        read_nodes(in, iout, G, D, w, h.nn, h.lt, h.ppflag, wl);
    } else {
        read_intervals(in, iout, G, D, w, -h.nn, h.lt, wl);
    }
    listing_out::line(iout, "");
    if (D.MNWPRNT >= 1) list_nodes(iout, D, w, h.lt, h.ppflag);
    // Both numbers come from the well table and not from h, because read_intervals replaces the
    // count of intervals by that of nodes.
    const int first = static_cast<int>(D.WELLTAB(IFIRSTNOD, w));
    const int nodes = std::abs(static_cast<int>(D.WELLTAB(NNODES, w)));
    for (int n = first; n < first + nodes; ++n) {
        check_in_grid(iout, G, static_cast<int>(D.NODETAB(NODLAY, n)), static_cast<int>(D.NODETAB(NODROW, n)),
                      static_cast<int>(D.NODETAB(NODCOL, n)));
    }
}

// The pump's cell: given (PUMPLOC > 0), or the node whose cell holds the
// given elevation (PUMPLOC < 0), else the top node.
void read_pump_location(int in, int iout, const GLOBAL::GLOBAL_DATA& G, GWFMNW2MODULE_DATA& D, int w, int pumploc) {
    // A given cell is stored as it stands, without a comparison with the well's nodes.
    if (pumploc > 0) {
        int lp = 0, rp = 0, cp = 0;
        mnw2_read(in, {&lp, &rp, &cp});
        D.WELLTAB(LAYPUMP, w) = lp;
        D.WELLTAB(ROWPUMP, w) = rp;
        D.WELLTAB(COLPUMP, w) = cp;
        return;
    }
    // No record belongs to this case; the pump cell keeps the zeros from the fill.
    if (pumploc == 0) return;
    const int first = static_cast<int>(D.WELLTAB(IFIRSTNOD, w));
    const int nodes = std::abs(static_cast<int>(D.WELLTAB(NNODES, w)));
    double elev = 0.0;
    mnw2_read(in, {&elev});
    bool found = false;
    for (int n = first; n < first + nodes; ++n) {
        const int k = static_cast<int>(D.NODETAB(NODLAY, n));
        const int i = static_cast<int>(D.NODETAB(NODROW, n));
        const int j = static_cast<int>(D.NODETAB(NODCOL, n));
        // Both limits are strict: in a cell from 50 to 80 an elevation of 60 is found, but 50 or
        // 80 is not. The search does not end at a hit, so if several nodes fit, as in a well along
        // one layer, the last one is kept.
        if (G.ZBOT(j, i, G.LAYBOT(k)) < elev && elev < G.ZBOT(j, i, G.LAYBOT(k) - 1)) {
            D.WELLTAB(LAYPUMP, w) = k;
            D.WELLTAB(ROWPUMP, w) = i;
            D.WELLTAB(COLPUMP, w) = j;
            found = true;
        }
    }
    if (!found) {
        listing_out::list(iout, {"***WARNING*** Pump location specified but not found within a MNW2 node"});
        listing_out::list(iout, {" Pump assumed to be at top node"});
        // The switch goes back to 0, the value of a well without a given pump location, so that
        // the failed search is not taken for a found cell.
        D.WELLTAB(PUMPLOC, w) = 0;
    }
}

// The head limit of a well constrained for the whole run (Qlimit > 0).
void read_run_limits(int in, int iout, GWFMNW2MODULE_DATA& D, int w) {
    const Limits l = read_limits(in, iout, D, w, " Qlimit > 0 : this well will be constrained");
    // With a negative QCUT the two limits are fractions, hence the bound of 1; with another QCUT
    // they are not bounded here.
    if (l.qcut < 0 && l.fmn > 1) fail(iout, "***ERROR*** Qfrcmn > 1 is out of range", "MNW2 ERROR - Qfrcmn");
    if (l.qcut < 0 && l.fmx > 1) fail(iout, "***ERROR*** Qfrcmx > 1 is out of range", "MNW2 ERROR - Qfrcmx");
}

// The pump's capacity table: lift at no discharge, pumpcap points of lift
// and discharge (lift falling, discharge rising) and the design lift.
void read_capacity_table(int in, int iout, GWFMNW2MODULE_DATA& D, int w, int pumpcap) {
    double href = 0, lzero = 0, ldes = 0, hwtol = 0;
    mnw2_read(in, {&href, &lzero, &ldes, &hwtol});
    D.WELLTAB(HREFLIFT, w) = href;
    D.WELLTAB(HWtol, w) = hwtol;
    // Row 1 is the point of no discharge, rows 2 to pumpcap + 1 hold the points read, and row
    // pumpcap + 2 holds the design lift. With three points these are row 1, rows 2 to 4 and row 5.
    D.CapTable(w, 1, 1) = lzero;
    D.CapTable(w, 1, 2) = 0.0;
    D.CapTable(w, pumpcap + 2, 1) = std::fabs(ldes);
    for (int k = 2; k <= pumpcap + 1; ++k) {
        double lift = 0, q = 0;
        mnw2_read(in, {&lift, &q});
        D.CapTable(w, k, 1) = lift;
        // The discharge is kept as a magnitude, so the order check below works whichever sign the
        // file uses.
        D.CapTable(w, k, 2) = std::fabs(q);
    }
    // Each point is compared with the one before, starting from the row of no discharge. Equal
    // neighbours pass: lifts of 100, 80, 80 are accepted and 100, 80, 90 stop the run. The design
    // lift takes no part.
    for (int k = 2; k <= pumpcap + 1; ++k) {
        if (D.CapTable(w, k, 1) > D.CapTable(w, k - 1, 1)) {
            fail(iout, "***ERROR*** Lift values in capacity table must be in descending order", "MNW2 ERROR - CapTable");
        }
        if (D.CapTable(w, k, 2) < D.CapTable(w, k - 1, 2)) {
            fail(iout, "***ERROR*** Q values in capacity table must be in ascending order", "MNW2 ERROR - CapTable");
        }
    }
}

void read_definitions(int in, GLOBAL::GLOBAL_DATA& G, GWFMNW2MODULE_DATA& D) {
    const int iout = G.IOUT;
    // Both counters run on through all wells, which gives each well its own stretch of the node
    // and interval tables.
    D.NODUSED = 0;
    D.NINTUSED = 0;
    for (auto& s : D.WELLID) s = std::string(20, ' ');
    // The fills matter beyond tidiness: make_node and read_nodes set only some of the columns and
    // leave the others at 0.
    D.WELLTAB.fill(0.0);
    D.NODETAB.fill(0.0);
    D.INTVTAB.fill(0.0);
    listing_out::line(iout, "");
    listing_out::list(iout, {"MNW2 Input:"});
    // The file must define all MNWMAX wells, one after another. The calls follow the order of the
    // records, and the pump location also needs the nodes to be in place, since it searches their
    // cells.
    for (int w = 1; w <= D.MNWMAX; ++w) {
        const WellHead h = read_well_head(in, iout, D, w);
        const WellLoss wl = read_well_loss(in, iout, h.lt);
        read_well_nodes(in, iout, G, D, w, h, wl);
        read_pump_location(in, iout, G, D, w, h.pumploc);
        if (h.qlimit > 0) read_run_limits(in, iout, D, w);
        if (h.pumpcap > 0) read_capacity_table(in, iout, D, w, h.pumpcap);
    }
}

}  // namespace mnw2_input
