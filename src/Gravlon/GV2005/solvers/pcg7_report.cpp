// The report tables of the conjugate-gradient solver: the largest head change
// and residual of every recorded inner iteration.
#include <algorithm>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "listing_out.hpp"
#include "pcg7.hpp"

namespace {


std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One table: header, then value and cell lines in groups of five.
void pcg_report_table(int IOUT, const std::string& title, const std::string& column, bool last_form,
           const vesk::Array<float, 1>& value, const vesk::Array<int, 2>& cell, const vesk::Array<int, 1>& first,
           int from, int to, bool wide) {
    listing_out::line(IOUT, " ");
    if (last_form) {
        listing_out::line(IOUT, " " + title + " FOR LAST ITER1 ITERATIONS");
        listing_out::line(IOUT, " (1 INDICATES THE FIRST INNER ITERATION):");
    } else {
        listing_out::line(IOUT, " " + title + " FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):");
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + repeat(column, 5));
    listing_out::line(IOUT, " " + repeat("  LAYER,ROW,COL", 5));
    listing_out::line(IOUT, " " + std::string(75, '-'));

    const char* value_fmt = wide ? "(5(4X,I1,G12.4,2X))" : "(5(2X,I1,G12.4))";
    const char* cell_fmt = wide ? "(1X,5(:,'  (',I3,',',I5,',',I5,')'))" : "(1X,5(:,'  (',I3,',',I3,',',I3,')'))";
    std::vector<fio::FValue> values;
    std::vector<fio::FValue> cells;
    for (int g0 = from; g0 <= to; g0 += 5) {
        values.clear();
        cells.clear();
        for (int e = g0; e <= std::min(to, g0 + 4); ++e) {
            values.emplace_back(first(e));
            values.emplace_back(value(e));
            cells.emplace_back(cell(1, e));
            cells.emplace_back(cell(2, e));
            cells.emplace_back(cell(3, e));
        }
        listing_out::lines(IOUT, value_fmt, values);
        listing_out::lines(IOUT, cell_fmt, cells);
    }
}

}  // namespace

void SPCG7P(const vesk::Array<float, 1>& PCDHMAX, const vesk::Array<int, 2>& PCDHCEL,
            const vesk::Array<float, 1>& PCRSMAX, const vesk::Array<int, 2>& PCRSCEL, int ITER1, int PCNITS,
            int MXITER, int IOUT, int NPCOND, float B, const vesk::Array<int, 1>& PCFIRST, int FORM, int NUMCOL,
            int NUMROW) {
    (void)MXITER;
    if (NPCOND == 2) {
        listing_out::line(IOUT, " ");
        listing_out::lines(IOUT, "(1X,'B OF THE POLYNOMIAL PRECONDITIONING METHOD:',E13.4)", {B});
    }
    // Entries beyond the room of the record were folded into its last one.
    const int count = std::min(PCNITS, static_cast<int>(PCDHMAX.size()));
    const bool last_form = FORM < 0;
    const int from = last_form ? std::max(count - ITER1, 0) + 1 : 1;
    const bool wide = !(NUMCOL < 1000 && NUMROW < 1000);
    pcg_report_table(IOUT, "MAXIMUM HEAD CHANGE", "   HEAD CHANGE ", last_form, PCDHMAX, PCDHCEL, PCFIRST, from, count, wide);
    pcg_report_table(IOUT, "MAXIMUM RESIDUAL", "   RESIDUAL    ", last_form, PCRSMAX, PCRSCEL, PCFIRST, from, count, wide);
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " ");
}
