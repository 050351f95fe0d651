#include "vdx1sptab.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "fio_units.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vesk_stop.hpp"

namespace vdx {

namespace {

[[noreturn]] void sptab_table_stop(const std::string& text) {
    con_line(ld(text));
    log_line(ld(text));
    fio::flush_all();
    vesk::stop(1, "");
}

}  // namespace

void check_sptab_node(int NODE) {
    const UNSATB_T& u = unsatb();
    if (NODE < 1 || NODE > u.NHZN || u.NSPTAB < 2)
        sptab_table_stop("Soil function table node " + std::to_string(NODE) + " does not exist (nodes 1.." +
                   std::to_string(u.NHZN) + ", rows " + std::to_string(u.NSPTAB) + ")");
}

int sptab_slot(double X) {
    double s = std::floor((std::log10(-X) + 1.0) * 1000.0) + 1.0;
    // Clamped before the conversion so that no head can index past the
    // class table, whatever the table's driest row.
    s = std::clamp(s, 1.0, static_cast<double>(NSPTABCLS));
    return static_cast<int>(s);
}

void EVALTABULATEDFUNCTION(int TASK, int IX, int IY, int IDY, int NODE, double X, double& Y, double& DYDX) {
    Y = 0.0;
    if (TASK != 0) return;
    if (X >= -1e-9) sptab_table_stop("Invalid call of Function EvalTabulatedFunction");
    check_sptab_node(NODE);
    const UNSATB_T& u = unsatb();
    const int n = NODE, nrow = u.NSPTAB;
    const int o = u.SPTABIX(n, sptab_slot(X));
    auto x = [&](int r) { return u.SPTAB(IX, n, r); };
    // The index only promises that the bracket lies among rows o-1 .. o+2;
    // a row outside the table means the head is not covered by it.
    auto bad = [&](int r) { return r < 1 || r > nrow; };
    // The rows are as many as the first table has: name the node's file and
    // that count, which is where a modeller finds a table that ends early.
    auto outside = [&]() {
        std::string text = "Head " + fmt1("E15.7", X) + " cm outside the soil function table of node " + std::to_string(n);
        if (static_cast<std::size_t>(n) <= u.SPTABFILE.size())
            text += ", " + std::to_string(nrow) + " rows read from " + u.SPTABFILE[static_cast<std::size_t>(n - 1)];
        sptab_table_stop(text);
    };
    if (bad(o)) outside();
    int lo, up;
    if (X < x(o)) {
        lo = o - 1;
        up = o;
    } else if (o + 1 <= nrow && X >= x(o + 1)) {
        lo = o + 1;
        up = o + 2;
    } else {
        lo = o;
        up = o + 1;
    }
    if (bad(lo) || bad(up)) outside();
    const double dx = x(up) - x(lo), f = X - x(lo);
    const double yl = u.SPTAB(IY, n, lo), yu = u.SPTAB(IY, n, up);
    const double dl = u.SPTAB(IDY, n, lo), du = u.SPTAB(IDY, n, up);
    const double s = (yu - yl) / dx;
    const double d1 = (dl - s) / dx, d2 = (du - s) / dx;
    const double c2 = -(2.0 * d1 + d2), c3 = (d1 + d2) / dx;
    Y = yl + f * (dl + f * (c2 + f * c3));
    DYDX = dl + f * (2.0 * c2 + 3.0 * c3 * f);
}

}  // namespace vdx
