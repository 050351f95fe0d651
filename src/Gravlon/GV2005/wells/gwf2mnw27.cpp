// Multi-node wells: header, well definitions (nodes and open intervals,
// limits, capacity tables), the active wells of each stress period and the
// per-grid records.
#include "gwf2mnw27.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "vesk_int.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2mnw27_internal.hpp"
#include "listing_out.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2mnw27 {
const char* const kBudLabel = "            MNW2";

grid_store::GridStore<GWFMNW2MODULE::GWFMNW2MODULE_DATA>& records() {
    static grid_store::GridStore<GWFMNW2MODULE::GWFMNW2MODULE_DATA> r{GWFMNW2MODULE::g};
    return r;
}

[[noreturn]] void stop_with(const std::string& text) {
    const fio::InputPlace at = fio::last_input_place();
    std::string msg = " " + text;
    if (!at.file.empty()) {
        msg += "\n STOPPED AFTER READING RECORD " + std::to_string(at.record) + " OF FILE " + at.file;
    }
    vesk::stop(1, msg, {at.file, at.record});
}

std::string name20(std::string s) {
    s.resize(20, ' ');
    UPCASE(s);
    return s;
}

std::string trimmed(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace gwf2mnw27

namespace mnw2_input {

using namespace GWFMNW2MODULE;
using gwf2mnw27::stop_with;

// One free-format read of the unit; a short or bad record stops the run
// naming the file and record.
void mnw2_read(int in, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    if (const int ios = fio::read_list(src, targets, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// The next record of the unit as text (for records read twice).
std::string mnw2_record(int in) {
    std::string line;
    if (const int ios = fio::unit(in).read_record(line)) fio::fatal(in, ios);
    return line;
}

void mnw2_read_text(int in, const std::string& text, const std::vector<fio::FTarget>& targets) {
    std::string err;
    if (const int ios = fio::read_list(text, targets, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

void out(int iout, const std::string& s) { listing_out::line(iout, s); }
void outf(int iout, const char* fmt, const std::vector<fio::FValue>& v) { listing_out::lines(iout, fmt, v); }

const char* const kLossNames[] = {"NONE", "THIEM", "SKIN", "GENERAL", "SPECIFYCWC"};

int loss_code(const std::string& word) {
    for (int i = 0; i < 5; ++i) {
        if (gwf2mnw27::trimmed(word) == kLossNames[i]) return i;
    }
    return -1;
}

// The well-level loss values; a value that does not apply to every node is
// read per node or interval.
struct WellLoss {
    double rw = 0, rskin = 0, kskin = 0, b = 0, c = 0, p = 0, cwc = 0;
};

}  // namespace

void SGWF2MNW2PSV(int IGRID) { gwf2mnw27::records().save(IGRID); }
void SGWF2MNW2PNT(int IGRID) { gwf2mnw27::records().point(IGRID); }

void GWF2MNW27DA(int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_input;
    SGWF2MNW2PNT(IGRID);
    gwf2mnw27::records().release(IGRID);
}

void GWF2MNW27AR(int IN, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_input;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = gwf2mnw27::records().fresh(IGRID);
    out(IOUT, "");
    out(IOUT, " MNW2 -- MULTI-NODE WELL 2 PACKAGE, VERSION 7,");
    outf(IOUT, "(4X,'INPUT READ FROM UNIT ',I3)", {IN});
    D.NACTWEL = 0;
    D.NODUSED = 0;
    D.HCLOSEMNW = 0.0;

    std::string line;
    URDCOM(IN, IOUT, line);
    int lloc = 1, istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    URWORD(line, lloc, istart, istop, 2, D.MNWMAX, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.IWL2CB, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.MNWPRNT, r, IOUT, IN);
    package_file::check_count_fits(D.MNWMAX, IN, IOUT, "MNWMAX");
    outf(IOUT, "(1X,'MAXIMUM OF',I5,' ACTIVE MULTI-NODE WELLS AT ONE TIME')", {D.MNWMAX});
    out(IOUT, "");
    package_file::check_output_unit(D.IWL2CB, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (IWL2CB)");
    if (D.IWL2CB > 0) {
        outf(IOUT, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", {D.IWL2CB});
    } else if (D.IWL2CB < 0) {
        listing_out::list(IOUT, {"IWL2CB = ", D.IWL2CB});
        out(IOUT, " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0");
    }
    listing_out::list(IOUT, {"MNWPRNT = ", D.MNWPRNT});

    D.MNWAUXNAM.assign(20, std::string(16, ' '));
    int naux = 0;
    for (;;) {
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        const std::string word = line.substr(static_cast<std::size_t>(istart - 1),
                                             static_cast<std::size_t>(std::max(istop - istart + 1, 0)));
        if (word != "AUXILIARY" && word != "AUX") break;
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        if (naux < 5) {
            std::string name = line.substr(static_cast<std::size_t>(istart - 1),
                                           static_cast<std::size_t>(std::max(istop - istart + 1, 0)));
            name.resize(16, ' ');
            D.MNWAUXNAM[static_cast<std::size_t>(naux)] = name;
            ++naux;
            out(IOUT, " AUXILIARY MNW2 VARIABLE: " + gwf2mnw27::trimmed(name));
        }
    }
    D.NWELVAL = naux + 30;
    const int nw = std::max(D.MNWMAX, 1);
    D.NODCAP = (D.MNWMAX + 10) * G.NLAY + 25;
    D.WELLTAB.allocate(D.NWELVAL, nw);
    D.NODETAB.allocate(34, std::max(D.NODCAP, 1));
    D.INTVTAB.allocate(11, std::max(D.NODCAP, 1));
    D.CapTable.allocate(nw, 27, 2);
    D.WELLID.assign(static_cast<std::size_t>(std::max(D.MNWMAX, 0) + 1), std::string(20, ' '));
    D.composite.assign(static_cast<std::size_t>(std::max(D.NODCAP, 1) + 1), std::string(9, ' '));
    SGWF2MNW2PSV(IGRID);
}

namespace mnw2_input {

using gwf2mnw27::name20;
using gwf2mnw27::trimmed;

// Item 6: Hlim, QCUT and, with a cut-off, its two limits; the record is
// read once for Hlim and QCUT and again for all values.
void read_limits(int in, double& hlim, int& qcut, double& fmn, double& fmx) {
    const std::string rec = mnw2_record(in);
    mnw2_read_text(in, rec, {&hlim, &qcut});
    fmn = 0.0;
    fmx = 0.0;
    if (qcut != 0) mnw2_read_text(in, rec, {&hlim, &qcut, &fmn, &fmx});
}

void echo_limits(int iout, double hlim, int qcut, double fmn, double fmx) {
    outf(iout, "(A,G13.5)", {"     Hlim = ", hlim});
    outf(iout, "(A,I4)", {"     QCUT = ", qcut});
    if (qcut < 0) {
        outf(iout, "(A,G13.5)", {"   Qfrcmn = ", fmn});
        outf(iout, "(A,G13.5)", {"   Qfrcmx = ", fmx});
    } else if (qcut > 0) {
        outf(iout, "(A,G13.5,A)", {"   Qfrcmn = ", fmn, " L**3/T"});
        outf(iout, "(A,G13.5,A)", {"   Qfrcmx = ", fmx, " L**3/T"});
    }
    out(iout, "");
}

[[noreturn]] void fail(int iout, const std::string& message, const std::string& stoptext) {
    listing_out::list(iout, {message});
    stop_with(stoptext);
}

// Reads the loss values of one record: the values not given for the well
// first, then those after them (PP for a node), and stores them in column
// row of tab.
void read_record_values(int in, int lt, const WellLoss& w, std::vector<fio::FTarget> lead,
                        std::vector<fio::FTarget> tail, vesk::Array<double, 2>& tab, int row, int c0) {
    double rw = w.rw, rskin = w.rskin, kskin = w.kskin, b = w.b, c = w.c, p = w.p, cwc = w.cwc;
    std::vector<fio::FTarget> t = std::move(lead);
    if (lt == 1) {
        if (!(w.rw > 0)) t.emplace_back(&rw);
    } else if (lt == 2) {
        if (!(w.rw > 0)) t.emplace_back(&rw);
        if (!(w.rskin > 0)) t.emplace_back(&rskin);
        if (!(w.kskin > 0)) t.emplace_back(&kskin);
    } else if (lt == 3) {
        if (!(w.rw > 0)) t.emplace_back(&rw);
        if (!(w.b >= 0)) t.emplace_back(&b);
        if (!(w.c >= 0)) t.emplace_back(&c);
        if (!(w.p >= 0)) t.emplace_back(&p);
    } else if (lt == 4) {
        if (!(w.cwc > 0)) t.emplace_back(&cwc);
    }
    for (auto& e : tail) t.push_back(e);
    mnw2_read(in, t);
    // Loss columns start at c0: Rw, Rskin, Kskin, B, C, P, CWC.
    for (int k = 0; k < 7; ++k) tab(c0 + k, row) = 0.0;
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

void check_node_capacity(int iout, const GWFMNW2MODULE_DATA& D) {
    if (D.NODUSED > D.NODCAP) {
        out(iout, "");
        out(iout, "MNW2 NODE ARRAY ALLOCATION INSUFFICIENT");
        stop_with("MNW2 ALLOCATION ERROR");
    }
}

void check_in_grid(int iout, const GLOBAL::GLOBAL_DATA& G, int k, int i, int j) {
    if (k < 1 || k > G.NLAY || i < 1 || i > G.NUMROW || j < 1 || j > G.NUMCOL) {
        out(iout, "");
        listing_out::list(iout, {"MNW2 Node not in grid; Layer, Row, Col="});
        listing_out::list(iout, {k, i, j});
        stop_with("MNW2 ERROR - Grid");
    }
}

// The nodes of well w, given cell by cell (Part of the definition).
void read_nodes(int in, int iout, GLOBAL::GLOBAL_DATA& G, GWFMNW2MODULE_DATA& D, int w, int nn, int lt, int ppflag,
                const WellLoss& wl) {
    D.WELLTAB(IFIRSTNOD, w) = D.NODUSED + 1;
    const int first = D.NODUSED + 1;
    D.NODUSED += nn;
    check_node_capacity(iout, D);
    for (int k = 1; k <= nn; ++k) {
        const int n = first + k - 1;
        int lay = 0, row = 0, col = 0;
        double pp = 0.0;
        std::vector<fio::FTarget> tail;
        if (ppflag != 0) tail.emplace_back(&pp);
        read_record_values(in, lt, wl, {&lay, &row, &col}, tail, D.NODETAB, n, Rw);
        D.NODETAB(NODLAY, n) = lay;
        D.NODETAB(NODROW, n) = row;
        D.NODETAB(NODCOL, n) = col;
        D.NODETAB(QNODE, n) = 0.0;
        if (pp < 0.0 && ppflag != 0) {
            out(iout, "");
            listing_out::list(iout, {"***ERROR*** PP below 0 for node ", k, " of well ", trimmed(D.WELLID[static_cast<std::size_t>(w - 1)])});
            stop_with("MNW2 ERROR - PP");
        }
        D.NODETAB(PP, n) = ppflag > 0 ? pp : 0.0;
        if (D.NODETAB(PP, n) != 0.0) D.NODETAB(ZPPTOP, n) = 1.0e30;
        if (row != static_cast<int>(D.NODETAB(NODROW, first)) || col != static_cast<int>(D.NODETAB(NODCOL, first))) {
            D.WELLTAB(INONVERT, w) = 1;
        }
    }
    (void)G;
}

void make_node(int iout, GWFMNW2MODULE_DATA& D, int w, int lay, int row, int col, int j, bool& first) {
    const int n = ++D.NODUSED;
    check_node_capacity(iout, D);
    D.NODETAB(NODLAY, n) = lay;
    D.NODETAB(NODROW, n) = row;
    D.NODETAB(NODCOL, n) = col;
    D.NODETAB(QNODE, n) = 0.0;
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
    D.WELLTAB(IFIRSTINT, w) = D.NINTUSED + 1;
    const int firstint = D.NINTUSED + 1;
    D.NINTUSED += m;
    if (D.NINTUSED > D.NODCAP) {
        out(iout, "");
        out(iout, "MNW2 INTERVAL ARRAY ALLOCATION INSUFFICIENT");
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
        if (i > 1 && D.INTVTAB(Zbotm, j - 1) < ztop) {
            listing_out::list(iout, {"***ERROR*** Top of interval is ", "above bottom of last interval"});
            listing_out::list(iout, {"Well: ", name});
            stop_with("MNW2 ERROR - Intervals");
        }
        if (i > 1 && (irow != static_cast<int>(D.INTVTAB(INTROW, firstint)) ||
                      icol != static_cast<int>(D.INTVTAB(INTCOL, firstint)))) {
            listing_out::list(iout, {"***ERROR*** Row,Col must be constant in", "a vertical well (NNODES < 0)"});
            stop_with("MNW2 ERROR - Vertical");
        }
        // The column is checked before its cells are looked at.
        check_in_grid(iout, G, 1, irow, icol);
        int L = 0;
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
        if (nmade > 0 && static_cast<int>(D.NODETAB(NODLAY, D.NODUSED)) == L) {
            D.NODETAB(ILASTNINT, D.NODUSED) = j;
            continue;
        }
        make_node(iout, D, w, L, irow, icol, j, first);
        ++nmade;
        while (zbot < G.ZBOT(icol, irow, G.LAYBOT(L)) && L < G.NLAY) {
            ++L;
            make_node(iout, D, w, L, irow, icol, j, first);
            ++nmade;
        }
    }
    D.WELLTAB(NNODES, w) = -nmade;
    if (D.MNWPRNT >= 1) {
        out(iout, " NNODES < 0: well defined using open intervals as described below");
        static const char* const tails[] = {"  Row  Col", "  Row  Col      Rw     ",
                                            "  Row  Col      Rw     Rskin     Kskin ",
                                            "  Row  Col      Rw     B         C         P  ", "  Row  Col      spec.CWC"};
        out(iout, std::string(" Interval      Ztop       Zbotm    ") + tails[lt]);
        for (int i = 1; i <= m; ++i) {
            const int j = firstint + i - 1;
            std::vector<fio::FValue> v{i, D.INTVTAB(Ztop, j), D.INTVTAB(Zbotm, j), static_cast<int>(D.INTVTAB(INTROW, j)),
                                       static_cast<int>(D.INTVTAB(INTCOL, j))};
            std::string fmt = "(1X,I4,6X,2G12.5,1X,I4,1X,I4";
            if (lt == 1) {
                fmt += ",2X,G10.4";
                v.push_back(D.INTVTAB(IRw, j));
            } else if (lt == 2) {
                fmt += ",2X,3G10.4";
                v.insert(v.end(), {D.INTVTAB(IRw, j), D.INTVTAB(IRskin, j), D.INTVTAB(IKskin, j)});
            } else if (lt == 3) {
                fmt += ",2X,4G10.4";
                v.insert(v.end(), {D.INTVTAB(IRw, j), D.INTVTAB(IB, j), D.INTVTAB(IC, j), D.INTVTAB(IP, j)});
            } else if (lt == 4) {
                fmt += ",4X,G10.4";
                v.push_back(D.INTVTAB(ICWC, j));
            }
            outf(iout, (fmt + ")").c_str(), v);
        }
    }
}

void list_nodes(int iout, const GWFMNW2MODULE_DATA& D, int w, int lt, int ppflag) {
    const int first = static_cast<int>(D.WELLTAB(IFIRSTNOD, w));
    const int nn = std::abs(static_cast<int>(D.WELLTAB(NNODES, w)));
    if (D.WELLTAB(NNODES, w) < 0) {
        out(iout, " The following nodes were assigned to this well based on above open interval information");
        out(iout, " Node  Lay  Row  Col ");
        for (int k = 1; k <= nn; ++k) {
            const int n = first + k - 1;
            std::string s = listing_out::edit("(1X,I4,1X,I4,1X,I4,1X,I4)",
                                              {k, static_cast<int>(D.NODETAB(NODLAY, n)), static_cast<int>(D.NODETAB(NODROW, n)),
                                               static_cast<int>(D.NODETAB(NODCOL, n))});
            if (D.NODETAB(IFIRSTNINT, n) != D.NODETAB(ILASTNINT, n)) s += "  COMPOSITE";
            out(iout, s);
        }
        return;
    }
    static const char* const heads0[] = {" Node  Lay  Row  Col", " Node  Lay  Row  Col      Rw     ",
                                         " Node  Lay  Row  Col      Rw     Rskin     Kskin",
                                         " Node  Lay  Row  Col      Rw     B         C          P  ",
                                         " Node  Lay  Row  Col    spec.CWC"};
    static const char* const heads1[] = {" Node  Lay  Row  Col        PP", " Node  Lay  Row  Col      Rw        PP",
                                         " Node  Lay  Row  Col      Rw     Rskin     Kskin        PP",
                                         " Node  Lay  Row  Col      Rw     B         C          P        PP",
                                         " Node  Lay  Row  Col    spec.CWC        PP"};
    out(iout, ppflag != 0 ? heads1[lt] : heads0[lt]);
    for (int k = 1; k <= nn; ++k) {
        const int n = first + k - 1;
        std::vector<fio::FValue> v{k, static_cast<int>(D.NODETAB(NODLAY, n)), static_cast<int>(D.NODETAB(NODROW, n)),
                                   static_cast<int>(D.NODETAB(NODCOL, n))};
        std::string fmt = "(1X,I4,1X,I4,1X,I4,1X,I4";
        const char* g = ppflag != 0 && lt == 1 ? "G10.3" : "G10.4";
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
        outf(iout, (fmt + ")").c_str(), v);
    }
}

// The definitions of all wells, read in stress period 1.
void read_definitions(int in, GLOBAL::GLOBAL_DATA& G, GWFMNW2MODULE_DATA& D) {
    const int iout = G.IOUT;
    D.NODUSED = 0;
    D.NINTUSED = 0;
    for (auto& s : D.WELLID) s = std::string(20, ' ');
    D.WELLTAB.fill(0.0);
    D.NODETAB.fill(0.0);
    D.INTVTAB.fill(0.0);
    out(iout, "");
    listing_out::list(iout, {"MNW2 Input:"});
    for (int w = 1; w <= D.MNWMAX; ++w) {
        out(iout, "");
        out(iout, "");
        listing_out::list(iout, {"WELLID             NNODES    LOSSTYPE", " PUMPLOC  Qlimit  PPFLAG PUMPCAP"});
        std::string wellid, losstype;
        int nn = 0, pumploc = 0, qlimit = 0, ppflag = 0, pumpcap = 0;
        mnw2_read(in, {&wellid, &nn});
        mnw2_read(in, {&losstype, &pumploc, &qlimit, &ppflag, &pumpcap});
        wellid = name20(wellid);
        UPCASE(losstype);
        const int lt = loss_code(losstype);
        if (lt < 0) {
            listing_out::list(iout, {"***ERROR*** LOSSTYPE Not Recognized; stopping."});
            stop_with("MNW2 ERROR - LOSSTYPE");
        }
        static const char* const layouts[] = {"(1X,A20,1X,I4,6X,A10,1X,I3,3(5X,I3))", "(1X,A20,1X,I4,6X,A10,1X,I3,3(5X,I3))",
                                               "(1X,A20,1X,I4,6X,A10,1X,I3,3(5X,I3))", "(1X,A20,1X,I4,5X,A10,2X,I3,3(5X,I3))",
                                               "(1X,A20,1X,I4,2X,A10,5X,I3,3(5X,I3))"};
        outf(iout, layouts[lt], {wellid, nn, losstype, pumploc, qlimit, ppflag, pumpcap});
        for (int e = 1; e < w; ++e) {
            if (D.WELLID[static_cast<std::size_t>(e - 1)] == wellid) {
                listing_out::list(iout, {"***ERROR*** (MNW2) non-unique MNWID:,", wellid});
                stop_with("MNW2 ERROR - WELLID");
            }
        }
        D.WELLID[static_cast<std::size_t>(w - 1)] = wellid;
        if (nn == 0) {
            listing_out::list(iout, {"***ERROR*** NNODES = 0 for well ", trimmed(wellid)});
            stop_with("MNW2 ERROR - NNODES");
        }
        D.WELLTAB(PUMPLOC, w) = pumploc;
        D.WELLTAB(PUMPCAP, w) = pumpcap;
        if (pumpcap > 25) fail(iout, "***ERROR*** PUMPCAP cannot be greater than 25", "MNW2 ERROR - PUMPCAP");
        D.WELLTAB(WACTIVE, w) = 0;
        D.WELLTAB(NNODES, w) = nn;
        D.WELLTAB(LOSSTYPE, w) = lt;
        if (lt == 0 && nn != 1) {
            fail(iout, "***ERROR***  OPTION: NONE   REQUIRES NNODES=1", "MNW2 ERROR - OPTION: NONE  REQUIRES NNODES=1");
        }
        D.WELLTAB(Qdes, w) = 0;
        D.WELLTAB(Qlimit, w) = qlimit;
        D.WELLTAB(PPFLAG, w) = ppflag;
        D.WELLTAB(INONVERT, w) = 0;
        if (lt == 4 && ppflag > 0) {
            out(iout, "");
            listing_out::list(iout, {"***WARNING*** Partial penetration not", " calculated for LOSSTYPE = SPECIFYCWC"});
            out(iout, "");
        }
        WellLoss wl;
        if (lt == 1) mnw2_read(in, {&wl.rw});
        if (lt == 2) mnw2_read(in, {&wl.rw, &wl.rskin, &wl.kskin});
        if (lt == 3) mnw2_read(in, {&wl.rw, &wl.b, &wl.c, &wl.p});
        if (lt == 4) mnw2_read(in, {&wl.cwc});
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
        if (lt == 3 && ((wl.p > 0.0 && wl.p < 1.0) || wl.p > 3.5)) {
            listing_out::list(iout, {"***ERROR*** P=", wl.p, " exceeds 1 <= P <=3.5"});
            stop_with("MNW2 ERROR - P");
        }
        // Each node or interval takes a line of its own.
        package_file::check_count_fits(vesk::wide_abs(nn), in, iout, "NNODES");
        if (nn > 0) {
            read_nodes(in, iout, G, D, w, nn, lt, ppflag, wl);
        } else {
            read_intervals(in, iout, G, D, w, -nn, lt, wl);
        }
        out(iout, "");
        if (D.MNWPRNT >= 1) list_nodes(iout, D, w, lt, ppflag);
        const int first = static_cast<int>(D.WELLTAB(IFIRSTNOD, w));
        const int nodes = std::abs(static_cast<int>(D.WELLTAB(NNODES, w)));
        for (int n = first; n < first + nodes; ++n) {
            check_in_grid(iout, G, static_cast<int>(D.NODETAB(NODLAY, n)), static_cast<int>(D.NODETAB(NODROW, n)),
                          static_cast<int>(D.NODETAB(NODCOL, n)));
        }
        if (pumploc > 0) {
            int lp = 0, rp = 0, cp = 0;
            mnw2_read(in, {&lp, &rp, &cp});
            D.WELLTAB(LAYPUMP, w) = lp;
            D.WELLTAB(ROWPUMP, w) = rp;
            D.WELLTAB(COLPUMP, w) = cp;
        } else if (pumploc < 0) {
            double elev = 0.0;
            mnw2_read(in, {&elev});
            bool found = false;
            for (int n = first; n < first + nodes; ++n) {
                const int k = static_cast<int>(D.NODETAB(NODLAY, n));
                const int i = static_cast<int>(D.NODETAB(NODROW, n));
                const int j = static_cast<int>(D.NODETAB(NODCOL, n));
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
                D.WELLTAB(PUMPLOC, w) = 0;
            }
        }
        if (qlimit > 0) {
            double hlim = 0, fmn = 0, fmx = 0;
            int qcut = 0;
            read_limits(in, hlim, qcut, fmn, fmx);
            out(iout, " Qlimit > 0 : this well will be constrained");
            echo_limits(iout, hlim, qcut, fmn, fmx);
            D.WELLTAB(Hlim, w) = hlim;
            D.WELLTAB(QCUT, w) = qcut;
            D.WELLTAB(Qfrcmn, w) = fmn;
            D.WELLTAB(Qfrcmx, w) = fmx;
            if (qcut < 0 && fmn > 1) fail(iout, "***ERROR*** Qfrcmn > 1 is out of range", "MNW2 ERROR - Qfrcmn");
            if (qcut < 0 && fmx > 1) fail(iout, "***ERROR*** Qfrcmx > 1 is out of range", "MNW2 ERROR - Qfrcmx");
        }
        if (pumpcap > 0) {
            double href = 0, lzero = 0, ldes = 0, hwtol = 0;
            mnw2_read(in, {&href, &lzero, &ldes, &hwtol});
            D.WELLTAB(HREFLIFT, w) = href;
            D.WELLTAB(HWtol, w) = hwtol;
            D.CapTable(w, 1, 1) = lzero;
            D.CapTable(w, 1, 2) = 0.0;
            D.CapTable(w, pumpcap + 2, 1) = std::fabs(ldes);
            for (int k = 2; k <= pumpcap + 1; ++k) {
                double lift = 0, q = 0;
                mnw2_read(in, {&lift, &q});
                D.CapTable(w, k, 1) = lift;
                D.CapTable(w, k, 2) = std::fabs(q);
            }
            for (int k = 2; k <= pumpcap + 1; ++k) {
                if (D.CapTable(w, k, 1) > D.CapTable(w, k - 1, 1)) {
                    fail(iout, "***ERROR*** Lift values in capacity table must be in descending order",
                         "MNW2 ERROR - CapTable");
                }
                if (D.CapTable(w, k, 2) < D.CapTable(w, k - 1, 2)) {
                    fail(iout, "***ERROR*** Q values in capacity table must be in ascending order",
                         "MNW2 ERROR - CapTable");
                }
            }
        }
    }
}

}  // namespace

void GWF2MNW27RP(int IN, int KPER, double HCLOSE, int IGRID) {
    using namespace GWFMNW2MODULE;
    using namespace mnw2_input;
    SGWF2MNW2PNT(IGRID);
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFMNW2MODULE_DATA& D = *GWFMNW2MODULE::g;
    const int iout = G.IOUT;
    if (KPER < 2) {
        D.HCLOSEMNW = HCLOSE;
        read_definitions(IN, G, D);
    }
    int numact = 0;
    mnw2_read(IN, {&numact});
    out(iout, "");
    if (numact < 0) {
        out(iout, "0REUSING MNW2 INFORMATION FROM LAST STRESS PERIOD");
        return;
    }
    D.NACTWEL = 0;
    for (int w = 1; w <= D.MNWMAX; ++w) D.WELLTAB(WACTIVE, w) = 0;
    if (numact == 0) return;
    listing_out::list(iout, {"MNW2: ", numact, numact == 1 ? " active well in stress period " : " active wells in stress period ", KPER});
    out(iout, "");
    const int naux = D.NWELVAL - 30;
    for (int a = 1; a <= numact; ++a) {
        // The name is taken first, to know what else the record holds.
        const std::string rec = mnw2_record(IN);
        std::string name;
        mnw2_read_text(IN, rec, {&name});
        name = name20(name);
        int w = 0;
        for (int e = 1; e <= D.MNWMAX; ++e) {
            if (D.WELLID[static_cast<std::size_t>(e - 1)] == name) {
                w = e;
                break;
            }
        }
        if (w == 0) {
            listing_out::list(iout, {"***ERROR*** Well name not found in list"});
            stop_with("MNW2 ERROR - WELLID");
        }
        D.WELLTAB(WACTIVE, w) = 1;
        ++D.NACTWEL;
        double qdes = 0.0, mul = 0.0;
        std::vector<double> aux(static_cast<std::size_t>(naux), 0.0);
        std::vector<fio::FTarget> t{&name, &qdes};
        if (D.WELLTAB(PUMPCAP, w) != 0) t.emplace_back(&mul);
        for (auto& x : aux) t.emplace_back(&x);
        // Read again from its start; the record may go on over the lines
        // after it.
        if (const int ios = fio::unit(IN).backspace()) fio::fatal(IN, ios);
        mnw2_read(IN, t);
        for (int k = 0; k < naux; ++k) D.WELLTAB(31 + k, w) = aux[static_cast<std::size_t>(k)];
        if (naux > 0 && D.MNWPRNT > 0) {
            std::string s = "  Auxiliary Variable Information:  ";
            for (int k = 0; k < naux; ++k) s += D.MNWAUXNAM[static_cast<std::size_t>(k)] + "  ";
            out(iout, s);
            std::string v(35, ' ');
            for (int k = 0; k < naux; ++k) v += listing_out::edit("(F4.0,14X)", {aux[static_cast<std::size_t>(k)]});
            out(iout, v);
        }
        if (D.WELLTAB(Qlimit, w) < 0) {
            double hlim = 0, fmn = 0, fmx = 0;
            int qcut = 0;
            read_limits(IN, hlim, qcut, fmn, fmx);
            out(iout, " Qlimit < 0 : this well will be constrained");
            echo_limits(iout, hlim, qcut, fmn, fmx);
            D.WELLTAB(Hlim, w) = hlim;
            D.WELLTAB(QCUT, w) = qcut;
            D.WELLTAB(Qfrcmn, w) = fmn;
            D.WELLTAB(Qfrcmx, w) = fmx;
            if (qcut < 0) {
                if (fmn > 1) fail(iout, "***ERROR*** Qfrcmn > 1 is out of range", "MNW2 ERROR - Qfrcmn > 1");
                if (fmn > fmx) fail(iout, "***ERROR*** Qfrcmn > Qfrcmx ", "MNW2 ERROR - Qfrcmn > Qfrcmx");
                if (fmx > 1) fail(iout, "***ERROR*** Qfrcmx > 1 is out of range", "MNW2 ERROR - Qfrcmx > 1");
            }
        }
        D.WELLTAB(Qdes, w) = qdes;
        D.NODETAB(QNODE, static_cast<int>(D.WELLTAB(IFIRSTNOD, w))) = qdes;
        const int pc = static_cast<int>(D.WELLTAB(PUMPCAP, w));
        if (pc > 0) {
            if (qdes >= 0) {
                D.WELLTAB(ICAPON, w) = 0;
                D.WELLTAB(ICAPDONE, w) = 0;
            } else {
                D.WELLTAB(ICAPON, w) = 1;
                if (D.CapTable(w, pc + 2, 2) <= 0) D.CapTable(w, pc + 2, 2) = std::fabs(qdes);
                D.WELLTAB(PUMPCAPMUL, w) = mul;
                out(iout, "");
                outf(iout, "(A,1PE12.4)", {"Reference head for calculating lift = ", D.WELLTAB(HREFLIFT, w)});
                outf(iout, "(A,1PE12.4)", {"Pump Capacity Multiplier = ", mul});
                if (D.MNWPRNT > 0) outf(iout, "(A,1PE12.4)", {"HWtol = ", D.WELLTAB(HWtol, w)});
                if (D.MNWPRNT > 1) {
                    out(iout, "     (Note: Solution may be sensitive to value of HWtol; adjust value if solution fails to converge.)");
                }
                if (mul == 0.0) {
                    D.WELLTAB(ICAPON, w) = 0;
                    D.WELLTAB(ICAPDONE, w) = 0;
                }
                out(iout, "");
                listing_out::list(iout, {"Well Capacity Table"});
                listing_out::list(iout, {" Lift     Discharge"});
                for (int k = 1; k <= pc + 2; ++k) outf(iout, "(1X,G10.5,G10.4)", {D.CapTable(w, k, 1), D.CapTable(w, k, 2)});
            }
        }
    }
}

const GWFMNW2MODULE::GWFMNW2MODULE_DATA* gwf2mnw27::data_of(int igrid) { return records().find(igrid); }
