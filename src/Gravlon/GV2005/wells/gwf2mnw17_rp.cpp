// Older multi-node wells: the well lines of each stress period, the wells
// they make up and their echo.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2mnw17.hpp"
#include "gwf2mnw17_internal.hpp"
#include "listing_out.hpp"
#include "sts2.hpp"

// Separators, unprintable characters, ".." and a leading dot would put a
// site's file elsewhere or hide it.
std::string gwf2mnw17::site_file_name(const std::string& id) {
    using gwf2mnw17::trimmed;
    std::string s = trimmed(id);
    for (char& ch : s) {
        if (ch == '/' || ch == '\\' || ch < 33 || ch > 126) ch = '_';
    }
    for (auto p = s.find(".."); p != std::string::npos; p = s.find("..")) s.replace(p, 2, "__");
    if (!s.empty() && s[0] == '.') s[0] = '_';
    return s;
}

namespace mnw1_period {

using namespace GWFMNW1MODULE;
using gwf2mnw17::marked_high;
using gwf2mnw17::marked_low;
using gwf2mnw17::pad;
using gwf2mnw17::read_int;
using gwf2mnw17::refuse;
using gwf2mnw17::trimmed;
using gwf2mnw17::upper;

// Two sites whose names give one file name would write each other's file.
void check_site(GWFMNW1MODULE_DATA& D, const std::string& id) {
    if (id.rfind("NO-PRINT", 0) == 0) return;
    const std::string part = gwf2mnw17::site_file_name(id);
    for (const auto& [known, kpart] : D.site_files) {
        if (known == id) return;
        if (kpart == part) {
            refuse("the sites " + trimmed(known) + " and " + trimmed(id) + " would both write the file " +
                   trimmed(D.MNWPREFIX) + "." + part + ".txt");
        }
    }
    D.site_files.emplace_back(id, part);
}

// A new node entry; the run stops when the table is full.
int new_entry(GWFMNW1MODULE_DATA& D, int iout) {
    if (D.nwell2 + 1 > D.mxwel2) {
        listing_out::line(iout, " ");
        listing_out::lines(iout, "(1X,'nwell2(',I4,') IS GREATER THAN mxwel2(',I4,')')", {D.nwell2 + 1, D.mxwel2});
        refuse("more node entries than the maximum of " + std::to_string(D.mxwel2));
    }
    const int n = ++D.nwell2;
    for (int k = 1; k <= 18; ++k) D.WELNOD(k, n) = 0.0;
    return n;
}

// Reference elevations: the heads at the start of the first periods.
void set_reference_heads(GWFMNW1MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int KPER) {
    if (KPER != 1 && KPER > D.IREFSP) return;
    D.HABSMX = 0.0;
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                const double h = KPER == 1 ? G.HNEW(j, i, k) : static_cast<double>(G.HPREV(j, i, k));
                D.REFHEAD(j, i, k) = h;
                D.HABSMX = std::max(D.HABSMX, std::fabs(h));
            }
        }
    }
}

// What carries from one well line of a period to the next.
struct PeriodLines {
    std::string period;       // "stress period K", for the messages
    int nstart = 0;           // entries kept from the period before (ADD)
    double defoff = 1.0e-25;  // default cut-off and switch-on fractions
    double defon = 1.0e-25;
    int counter = 1;  // nodes so far of the well the lines continue
    int nrej = 0;     // lines outside the grid or in inactive cells
    double rejsum = 0.0;
};

// One well line as read: its cell, rate and where its optional values start.
struct WellLine {
    std::string raw;
    std::string up;
    int lay = 0, row = 0, col = 0;
    double q = 0.0;
    long long cell = 0;
    std::size_t rest_at = 40;
};

// Layer, row, column and rate: free format, else four fixed fields.
void read_cell_and_rate(WellLine& w, std::vector<double>& r) {
    int ierr = 0;
    QREAD(r, 4, w.up, ierr);
    if (ierr == 0 && r[4] == 0.0) {
        w.lay = read_int(r[0], "the layer");
        w.row = read_int(r[1], "the row");
        w.col = read_int(r[2], "the column");
        w.q = r[3];
        w.rest_at = static_cast<std::size_t>(r[5]);
        return;
    }
    std::string err;
    if (fio::read_formatted(w.up, fio::cached_format("(3I10,F10.0)"), {&w.lay, &w.row, &w.col, &w.q}, &err) != 0) {
        refuse("the well line holds no layer, row, column and rate");
    }
}

// A line outside the grid, or in an inactive cell that is not dry, is
// rejected and only counted.
bool in_active_cell(const WellLine& w, const GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B) {
    const int nc = G.NUMCOL, nr = G.NUMROW;
    if (w.col < 1 || w.col > nc || w.row < 1 || w.row > nr || w.cell < 1 || w.cell > G.NCELLS) return false;
    const double h = G.HNEW(w.col, w.row, w.lay);
    const bool dry = std::fabs(h - static_cast<double>(B.HDRYC)) < 1.0e-25;
    return dry || G.IBOUND(w.col, w.row, w.lay) != 0;
}

// Cut-off and switch-on fractions (QCUT as rates, %CUT as percentages),
// and the non-linear loss coefficient.
void read_cut_fractions(GWFMNW1MODULE_DATA& D, PeriodLines& P, const WellLine& w, int n) {
    int ierr = 0;
    const auto pq = w.up.find("QCUT"), pp = w.up.find("%CUT");
    if (pq != std::string::npos && pp != std::string::npos) refuse("the well line holds both QCUT and %CUT");
    if ((pq != std::string::npos || pp != std::string::npos) && std::fabs(w.q) > 1.0e-25) {
        const std::string after = w.up.substr((pq != std::string::npos ? pq : pp) + 4);
        std::vector<double> f(4, 0.0);
        QREAD(f, 2, after, ierr);
        if (ierr == 2) refuse(std::string(pq != std::string::npos ? "QCUT" : "%CUT") + " is not followed by a number");
        if (ierr == 1) f[1] = f[0];
        if (pq != std::string::npos) {
            f[0] = f[0] * 100.0 / w.q;
            f[1] = f[1] * 100.0 / w.q;
        }
        D.WELNOD(QOFFMIN, n) = f[0] * 0.01;
        D.WELNOD(QONMIN, n) = f[1] * 0.01;
        if (after.find("DEFAULT") != std::string::npos) {
            P.defoff = D.WELNOD(QOFFMIN, n);
            P.defon = D.WELNOD(QONMIN, n);
        }
    }
    if (const auto cp = w.up.find("CP:"); cp != std::string::npos && D.POWTERM > 1.001) {
        std::vector<double> f(3, 0.0);
        QREAD(f, 1, w.up.substr(cp + 3), ierr);
        if (ierr == 0) D.WELNOD(NLCP, n) = f[0];
    }
}

// The site identifier, blanked from the line so that the searches after it
// do not see it.
std::string read_site(GWFMNW1MODULE_DATA& D, WellLine& w) {
    const auto ps = w.up.find("SITE");
    if (ps == std::string::npos) return pad("NO-PRINT", 32);
    std::string id = pad(w.raw.size() > ps + 5 ? w.raw.substr(ps + 5, 32) : std::string(), 32);
    // The identifier ends at its first tab or blank.
    const std::size_t end = std::min(id.find('\t'), id.find(' '));
    const std::size_t e = end == std::string::npos ? 32 : end + 1;
    if (end != std::string::npos) std::fill(id.begin() + static_cast<std::ptrdiff_t>(end), id.end(), ' ');
    std::fill(w.up.begin() + static_cast<std::ptrdiff_t>(ps),
              w.up.begin() + static_cast<std::ptrdiff_t>(std::min(w.up.size(), ps + e + 5)), ' ');
    if (trimmed(id).empty()) refuse("SITE is not followed directly by a site identifier");
    check_site(D, id);
    return id;
}

// Optional values: QWPARM, RWELL, SKIN, WLLIM, WLREF, QWGRP; those missing
// take their defaults. Returns the rest of the line, for MULTI and MN.
std::string read_optional_values(GWFMNW1MODULE_DATA& D, const WellLine& w, int n) {
    const double s = std::fabs(w.q) > 1.0e-25 ? w.q / std::fabs(w.q) : 0.0;
    std::string rest = w.rest_at < w.up.size() ? w.up.substr(w.rest_at) : std::string();
    if (const auto z = rest.find("ZONE"); z != std::string::npos) rest.resize(z);
    std::vector<double> v(8, 0.0);
    int m = 0;
    QREAD(v, 6, rest, m);
    D.WELNOD(QWPARM, n) = v[0];
    D.WELNOD(RWELL, n) = v[1];
    D.WELNOD(SKIN, n) = v[2];
    D.WELNOD(WLLIM, n) = v[3];
    D.WELNOD(WLREF, n) = v[4];
    if (m < 1) read_int(v[5], "the group QWGRP");
    D.WELNOD(QWGRP, n) = v[5];
    if (m >= 1) D.WELNOD(QWGRP, n) = n;
    if (m >= 2 || std::fabs(D.WELNOD(WLREF, n)) > D.HABSMX) D.WELNOD(WLREF, n) = D.REFHEAD(w.col, w.row, w.lay);
    if (w.up.find("DD") != std::string::npos) D.WELNOD(WLLIM, n) = s * D.WELNOD(WLLIM, n) + D.WELNOD(WLREF, n);
    if (m >= 3) D.WELNOD(WLLIM, n) = s * 1.0e26;
    if (m >= 4) D.WELNOD(SKIN, n) = 0.0;
    if (m >= 5) D.WELNOD(RWELL, n) = 0.0;
    if (m == 6) D.WELNOD(QWPARM, n) = -1.0;
    return rest;
}

// Continuation of the well of the line before: MULTI fills the cells
// between, MN adds this line's cell as the next node.
void continue_well(GWFMNW1MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, PeriodLines& P, const WellLine& w,
                   const std::string& rest, const std::string& site, int n) {
    const bool radius = std::fabs(D.WELNOD(RWELL, n)) > 1.0e-25;
    const bool multi = rest.find("MULTI") != std::string::npos && radius;
    const bool mn = !multi && rest.find("MN") != std::string::npos && radius;
    if ((multi || mn) && n - 1 <= P.nstart) {
        refuse(std::string(multi ? "MULTI" : "MN") + " on the first well line of " + P.period +
               " has no well to continue");
    }
    if (multi) {
        // One well from the cell of the entry before to this line's cell:
        // the cells between, then this one, each once; the rate of the
        // line joins the well's.
        const int p = IFRL(D.WELNOD(NODENO, n - 1));
        const int cc = static_cast<int>(w.cell);
        const int d = IDIRECT(p, cc, G.NUMCOL, G.NUMROW);
        const int k = (cc - p) / d;
        if (k < 1 || p + k * d != cc) refuse("MULTI joins cells that are not in one row, column or vertical line");
        std::vector<double> tmpl(19, 0.0);
        for (int row2 = 1; row2 <= 18; ++row2) tmpl[static_cast<std::size_t>(row2)] = D.WELNOD(row2, n);
        --D.nwell2;
        for (int jj = 1; jj <= k; ++jj) {
            const int e = new_entry(D, G.IOUT);
            for (int row2 : {QWPARM, RWELL, SKIN, NLCP, QWGRP}) D.WELNOD(row2, e) = tmpl[static_cast<std::size_t>(row2)];
            D.WELNOD(NODENO, e) = p + jj * d;
            D.WELNOD(QASSIGN, e) = jj == k ? w.q : 0.0;
            D.WELNOD(QSTRESS, e) = jj == k ? w.q : 0.0;
            D.WELNOD(WLREF, e) = -1.0e31;
            D.WELNOD(WLLIM, e) = ++P.counter;
            D.SITEID[static_cast<std::size_t>(e - 1)] = jj == k ? site : pad("NO-PRINT", 32);
        }
    } else if (mn) {
        ++P.counter;
        D.WELNOD(WLREF, n) = -1.0e31;
        D.WELNOD(WLLIM, n) = P.counter;
    } else {
        P.counter = 1;
    }
}

// One well line: a node entry for its cell, or a rejection.
void read_well_line(GWFMNW1MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B,
                    PeriodLines& P, int IN, int line, std::vector<double>& r) {
    WellLine w;
    w.raw = gwf2mnw17::read_line(IN, "well line " + std::to_string(line) + " of " + P.period);
    w.up = upper(w.raw);
    read_cell_and_rate(w, r);
    w.cell = ((static_cast<long long>(w.lay) - 1) * G.NUMROW + w.row - 1) * G.NUMCOL + w.col;
    if (!in_active_cell(w, G, B)) {
        ++P.nrej;
        P.rejsum += w.q;
        return;
    }
    const int n = new_entry(D, G.IOUT);
    D.WELNOD(NODENO, n) = static_cast<double>(w.cell);
    D.WELNOD(QASSIGN, n) = w.q;
    D.WELNOD(QSTRESS, n) = w.q;
    D.WELNOD(QOFFMIN, n) = P.defoff;
    D.WELNOD(QONMIN, n) = P.defon;
    read_cut_fractions(D, P, w, n);
    const std::string site = read_site(D, w);
    D.SITEID[static_cast<std::size_t>(n - 1)] = site;
    const std::string rest = read_optional_values(D, w, n);
    continue_well(D, G, P, w, rest, site, n);
}

// Multi-node wells: rate, limit and reference on the last node, the first
// node pointing to the last, one site for all nodes; then the desired rates
// and the well numbers.
void gather_multi_node_wells(GWFMNW1MODULE_DATA& D, int first_entry) {
    for (int w = first_entry; w <= D.nwell2; ++w) {
        if (!marked_low(D.WELNOD(WLREF, w)) || (w < D.nwell2 && marked_low(D.WELNOD(WLREF, w + 1)))) continue;
        const int k = IFRL(D.WELNOD(WLLIM, w));
        const int f = w - k + 1;
        const double l0 = D.WELNOD(WLLIM, f), r0 = D.WELNOD(WLREF, f);
        double sum = 0.0;
        std::string id = pad("NO-PRINT", 32);
        for (int m = f; m <= w; ++m) {
            sum += D.WELNOD(QASSIGN, m);
            D.WELNOD(QASSIGN, m) = 0.0;
            D.WELNOD(WLLIM, m) = 1.0e31;
            D.WELNOD(WLREF, m) = 1.0e31;
            const std::string& sid = D.SITEID[static_cast<std::size_t>(m - 1)];
            if (sid.rfind("NO-PRINT", 0) != 0) id = sid;
        }
        for (int m = f; m <= w; ++m) D.SITEID[static_cast<std::size_t>(m - 1)] = id;
        D.WELNOD(WLLIM, f) = w;
        D.WELNOD(QASSIGN, w) = sum;
        D.WELNOD(WLLIM, w) = l0;
        D.WELNOD(WLREF, w) = r0;
    }
    for (int n = 1; n <= D.nwell2; ++n) D.WELNOD(QDESIR, n) = D.WELNOD(QASSIGN, n);
    int wno = 0;
    for (int n = 1; n <= D.nwell2;) {
        ++wno;
        const int last = marked_high(D.WELNOD(WLREF, n)) ? IFRL(D.WELNOD(WLLIM, n)) : n;
        for (int m = n; m <= last; ++m) D.WELNOD(IWELLNO, m) = wno;
        n = last + 1;
    }
}

// The table of the period's node entries, with each node's cell-to-well
// conductance, after the count of rejected lines.
void echo_wells(GWFMNW1MODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const PeriodLines& P,
                const layer_cells::Cells& flow) {
    const int iout = G.IOUT;
    if (P.nrej > 0) {
        listing_out::line(iout, " ");
        listing_out::lines(iout, "(5X,I5,A50)", {P.nrej, " wells were outside of the model domain."});
        listing_out::line(iout, " ");
        listing_out::lines(iout, "(1X,A34,G14.5)", {"The rejected pumpage totaled: ", P.rejsum});
    }
    listing_out::line(iout, " ");
    listing_out::lines(iout, "(10X,I5,A)", {D.nwell2, " MNW WELLS"});
    listing_out::line(iout, "    No.   Lay   Row   Col    Stress   QW param" + std::string(6, ' ') +
                                "Rw       Skin    WL Limit    WL Refer   NonLinear Cp" +
                                "  QW Group  Cell-To-Well  Min-Qoff  Min-Qon" + "  Site Identifier");
    double plim = 0.0, pref = 0.0;
    for (int n = 1; n <= D.nwell2; ++n) {
        const gwf2mnw17::Cell cl = gwf2mnw17::cell_of(IFRL(D.WELNOD(NODENO, n)));
        double cwc = 0.0;
        if (G.IBOUND(cl.j, cl.i, cl.k) != 0) cwc = gwf2mnw17::node_conductance(D, n, flow, 1.0e-25);
        D.WELNOD(CTWCOND, n) = cwc;
        if (!marked_high(D.WELNOD(WLREF, n))) {
            plim = D.WELNOD(WLLIM, n);
            pref = D.WELNOD(WLREF, n);
        } else if (!marked_high(D.WELNOD(WLLIM, n))) {
            const int l = IFRL(D.WELNOD(WLLIM, n));
            plim = D.WELNOD(WLLIM, l);
            pref = D.WELNOD(WLREF, l);
        }
        listing_out::lines(iout, "(1X,4I6,6G11.4,G13.6,I10,G13.6,2F10.3,2X,A32)",
                           {n, cl.k, cl.i, cl.j, D.WELNOD(QSTRESS, n), D.WELNOD(QWPARM, n), D.WELNOD(RWELL, n),
                            D.WELNOD(SKIN, n), plim, pref, D.WELNOD(NLCP, n), static_cast<int>(D.WELNOD(QWGRP, n)),
                            cwc, D.WELNOD(QOFFMIN, n) * 100.0, D.WELNOD(QONMIN, n) * 100.0,
                            D.SITEID[static_cast<std::size_t>(n - 1)]});
    }
}

// At the start of the run, the lists of the by-node and the summed-rate
// files: each node's site, and each multi-node well's range of entries.
void write_site_lists(const GWFMNW1MODULE_DATA& D) {
    if (D.IOMNW[1] != 0) {
        for (int m = 1; m <= D.nwell2; ++m) {
            fio::write_line(std::abs(D.IOMNW[1]), listing_out::edit("(A32,1X,2I8)", {D.SITEID[static_cast<std::size_t>(m - 1)], m,
                                                                                      IFRL(D.WELNOD(NODENO, m))}));
        }
    }
    if (D.IOMNW[2] != 0) {
        for (int n = 1; n <= D.nwell2;) {
            const bool mw = marked_high(D.WELNOD(WLREF, n));
            const int last = mw ? IFRL(D.WELNOD(WLLIM, n)) : n;
            if (mw) {
                fio::write_line(std::abs(D.IOMNW[2]), listing_out::edit("(A32,1X,I5.5,'-',I5.5)",
                                                                        {D.SITEID[static_cast<std::size_t>(n - 1)], n, last}));
            }
            n = last + 1;
        }
    }
}

}  // namespace mnw1_period

void GWF2MNW17RP(int IN, const layer_cells::Cells& FLOW, int KPER, int IGRID) {
    using namespace mnw1_period;
    SGWF2MNW1PNT(IGRID);
    GWFMNW1MODULE_DATA& D = *GWFMNW1MODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const int iout = G.IOUT;

    set_reference_heads(D, G, KPER);

    std::vector<double> r(8, 0.0);
    int ierr = 0;
    PeriodLines P;
    P.period = "stress period " + std::to_string(KPER);
    const std::string up = upper(gwf2mnw17::read_line(IN, "the well count of " + P.period));
    QREAD(r, 1, up, ierr);
    if (ierr != 0) refuse("the first line of " + P.period + " holds no number of wells");
    const int itmp = read_int(std::trunc(r[0]), "the number of wells");
    if (itmp < 0) {
        STS2NODATA(IN);
        listing_out::line(iout, " ");
        listing_out::line(iout, " REUSING MNW7  FROM LAST STRESS PERIOD");
        return;
    }
    STS2DATA(IN);
    if (up.find("ADD") == std::string::npos) D.nwell2 = 0;
    if (itmp == 0) return;
    P.nstart = D.nwell2;
    const int first_entry = std::max(D.nwell2, 1);

    for (int line = 1; line <= itmp; ++line) read_well_line(D, G, B, P, IN, line, r);
    D.WELNOD(WLREF, D.nwell2 + 1) = 0.0;
    gather_multi_node_wells(D, first_entry);

    if (D.INOPRT == 0) {
        echo_wells(D, G, P, FLOW);
    } else {
        listing_out::list(iout, {"WELLS WILL NOT BE PRINTED"});
    }
    if (B.TOTIM < 1.0e-26f) write_site_lists(D);
}
