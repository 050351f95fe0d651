// Array printing to the listing file: row form, strip form, compact input
// echo and the column-number header.
#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"
#include "utl7_internal.hpp"

using utl7::detail::iw;

// Gives the shift from local to whole-grid numbers. It applies only in a parallel run, for an
// array with the shape of the model grid and a layer code of 0 or more; a box whose first column
// is global column 41 gives a shift of 40. In other cases the default origin is returned, so a
// cross section keeps its own numbering.
utl7::detail::PrintOrigin utl7::detail::print_origin(int ncol, int nrow, int ilay) {
    if (ilay < 0 || !gwf2bas7_util::parallel_run()) return {};
    const GLOBAL::GLOBAL_DATA* G = GLOBAL::g;
    if (G == nullptr || ncol != G->NUMCOL || nrow != G->NUMROW) return {};
    return {gwf2bas7_util::global_col(1) - 1, gwf2bas7_util::global_row(1) - 1};
}

namespace {

// One print layout: N values per line, the edit list of one line of values
// (each value preceded by one blank, so reversion starts the next line), the
// column header of the row form and of the strip form, and the blanks between
// the row number and the first value in the strip form.
struct Layout {
    // Must equal the repeat count in the edit list below: ULAPRS cuts strips of this many columns
    // and prints only the first record that each one yields.
    int n;
    const char* values;
    // Passed to UCOLNO in this order: leading blanks, labels per line, columns per label.
    std::array<int, 3> header;
    std::array<int, 3> strip_header;
    int strip_gap;
};

// The position in this table is the print code less one, so reordering or inserting entries
// changes what existing codes print.
const std::array<Layout, 21> kLayouts{{
    {11, "(1P,11(1X,G10.3))", {0, 11, 11}, {0, 11, 11}, 2},
    {9, "(1P,9(1X,G13.6))", {0, 9, 14}, {0, 9, 14}, 2},
    {15, "(15(1X,F7.1))", {3, 15, 8}, {3, 15, 8}, 2},
    {15, "(15(1X,F7.2))", {3, 15, 8}, {3, 15, 8}, 2},
    {15, "(15(1X,F7.3))", {3, 15, 8}, {3, 15, 8}, 2},
    {15, "(15(1X,F7.4))", {3, 15, 8}, {3, 15, 8}, 2},
    {20, "(20(1X,F5.0))", {3, 20, 6}, {3, 20, 6}, 2},
    {20, "(20(1X,F5.1))", {3, 20, 6}, {3, 20, 6}, 2},
    {20, "(20(1X,F5.2))", {3, 20, 6}, {3, 20, 6}, 2},
    {20, "(20(1X,F5.3))", {3, 20, 6}, {3, 20, 6}, 2},
    {20, "(20(1X,F5.4))", {3, 20, 6}, {3, 20, 6}, 2},
    {10, "(1P,10(1X,G11.4))", {0, 10, 12}, {0, 10, 12}, 2},
    {10, "(10(1X,F6.0))", {3, 10, 7}, {3, 10, 7}, 2},
    {10, "(10(1X,F6.1))", {3, 10, 7}, {3, 10, 7}, 2},
    {10, "(10(1X,F6.2))", {3, 10, 7}, {3, 10, 7}, 2},
    {10, "(10(1X,F6.3))", {3, 10, 7}, {3, 10, 7}, 2},
    {10, "(10(1X,F6.4))", {3, 10, 7}, {3, 10, 7}, 2},
    {10, "(10(1X,F6.5))", {3, 10, 7}, {3, 10, 7}, 2},
    {5, "(1P,5(1X,G12.5))", {0, 5, 13}, {3, 5, 13}, 1},
    {6, "(1P,6(1X,G11.4))", {0, 6, 12}, {3, 6, 12}, 1},
    {7, "(1P,7(1X,G9.2))", {0, 7, 10}, {3, 7, 10}, 1},
}};

const Layout& layout_of(int iprn) {
    // Codes outside the table, 0 included, fall back to code 12, which also keeps the index below
    // in range.
    if (iprn < 1 || iprn > 21) iprn = 12;
    return kLayouts[static_cast<std::size_t>(iprn - 1)];
}

// Page mark and title of a printed layer (layer code not 0).
void title_block(const std::string& text, int kstp, int kper, int ilay, int iout) {
    const std::string label = vuv7mpiutl::field(text, 16);
    // Layer code 0 passes both branches and prints no title; U2DREL relies on this, having written
    // its own heading.
    if (ilay > 0) {
        listing_out::line(iout, "1");
        listing_out::line(iout, "  " + label + " IN LAYER " + iw(ilay, 3) + " AT END OF TIME STEP " + iw(kstp, 3) +
                      " IN STRESS PERIOD " + iw(kper, 4));
        listing_out::line(iout, "  " + std::string(75, '-'));
    } else if (ilay < 0) {
        listing_out::line(iout, "1");
        listing_out::line(iout, " " + label + " FOR CROSS SECTION AT END OF TIME STEP" + iw(kstp, 3) + " IN STRESS PERIOD " +
                      iw(kper, 4));
        listing_out::line(iout, " " + std::string(79, '-'));
    }
}

// The rows of the row form: the first line of a row holds N values after the
// row number, further lines N values each under them.
void print_rows(std::span<const double> buf, int ncol, int nrow, const Layout& lay, int iout, int row0) {
    const fio::Format& fmt = fio::cached_format(lay.values);
    std::vector<std::string> recs;
    std::string line;
    for (int i = 1; i <= nrow; ++i) {
        // Rows lie one after another in buf. Both factors are widened before the multiplication,
        // so a large grid does not overflow int.
        const auto row = buf.subspan(static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ncol),
                                     static_cast<std::size_t>(ncol));
        recs.clear();
        // Format reversion splits the row: 25 values at 11 per line become records of 11, 11 and 3
        // values.
        if (int e = fio::write_formatted_array(fmt, row, recs)) fio::fatal(iout, e);
        for (std::size_t r = 0; r < recs.size(); ++r) {
            // Five blanks match the blank, three-column row number and blank of the first line,
            // which keeps continued values under it.
            line = r == 0 ? " " + iw(row0 + i, 3) + " " : std::string(5, ' ');
            line += recs[r];
            listing_out::line(iout, line);
        }
    }
}

}  // namespace

// Writes a blank line, the column numbers NLBL1 to NLBL2 in lines of NCPL labels, and a dotted
// rule. Each label is right-aligned in NDIG columns after NSPACE blanks.
void UCOLNO(int NLBL1, int NLBL2, int NSPACE, int NCPL, int NDIG, int IOUT) {
    listing_out::line(IOUT, " ");
    const int count = NLBL2 - NLBL1 + 1;
    const int width = NSPACE + NDIG * std::min(NCPL, count);
    // A header wider than 130 columns, or one without columns, loses its numbers but still gets
    // the blank line and the rule.
    if (width <= 130 && count > 0 && NCPL > 0) {
        // Division rounded up: 25 columns at 11 per line give 24 / 11 + 1 = 3 lines.
        const int nlines = (count - 1) / NCPL + 1;
        int c = NLBL1;
        for (int l = 0; l < nlines; ++l) {
            std::string buf(130, ' ');
            int p = NSPACE;
            // c is not reset between lines, so each line goes on from the last label; the last
            // line may be short.
            for (int k = 0; k < NCPL && c <= NLBL2; ++k, ++c) {
                p += NDIG;
                auto put = [&buf](int pos, char ch) {
                    // Positions count from 1; a digit that would fall outside the line is dropped
                    // rather than written out of bounds.
                    if (pos >= 1 && pos <= 130) buf[static_cast<std::size_t>(pos - 1)] = ch;
                };
                // Digits are placed from the right: column 123 puts 3 at p, 2 at p - 1 and 1 at p
                // - 2.
                put(p, static_cast<char>('0' + c % 10));
                if (c >= 10) put(p - 1, static_cast<char>('0' + (c / 10) % 10));
                if (c >= 100) put(p - 2, static_cast<char>('0' + (c / 100) % 10));
                // From 10000 on, an X replaces the thousands digit to mark a shortened number:
                // 12345 shows as X345.
                if (c >= 10000) {
                    put(p - 3, 'X');
                } else if (c >= 1000) {
                    put(p - 3, static_cast<char>('0' + (c / 1000) % 10));
                }
            }
            listing_out::line(IOUT, " " + buf.substr(0, static_cast<std::size_t>(std::clamp(p, 0, 130))));
        }
    }
    // The clamp matters for an empty range too, where width can be negative and would become a
    // huge string length.
    listing_out::line(IOUT, " " + std::string(static_cast<std::size_t>(std::clamp(width, 0, 130)), '.'));
}

// Row form: each row is printed whole, wrapped over as many lines as it needs, under a single
// header.
void ULAPRW(std::span<const double> BUF, const std::string& TEXT, int KSTP, int KPER, int NCOL, int NROW,
            int ILAY, int IPRN, int IOUT) {
    utl7::detail::require(BUF.size(), static_cast<long long>(NCOL) * NROW, "ULAPRW");
    title_block(TEXT, KSTP, KPER, ILAY, IOUT);
    const Layout& lay = layout_of(IPRN);
    const utl7::detail::PrintOrigin o = utl7::detail::print_origin(NCOL, NROW, ILAY);
    UCOLNO(o.col + 1, o.col + NCOL, lay.header[0], lay.header[1], lay.header[2], IOUT);
    print_rows(BUF, NCOL, NROW, lay, IOUT, o.row);
}

// Strip form: the columns are cut into strips of lay.n, and all rows are printed for one strip
// before the next. With 25 columns and 11 per strip these are 1-11, 12-22 and 23-25, each with its
// own title and header.
void ULAPRS(std::span<const double> BUF, const std::string& TEXT, int KSTP, int KPER, int NCOL, int NROW,
            int ILAY, int IPRN, int IOUT) {
    utl7::detail::require(BUF.size(), static_cast<long long>(NCOL) * NROW, "ULAPRS");
    const Layout& lay = layout_of(IPRN);
    const fio::Format& fmt = fio::cached_format(lay.values);
    std::vector<std::string> recs;
    const utl7::detail::PrintOrigin o = utl7::detail::print_origin(NCOL, NROW, ILAY);
    for (int j1 = 1; j1 <= NCOL; j1 += lay.n) {
        const int j2 = std::min(NCOL, j1 + lay.n - 1);
        title_block(TEXT, KSTP, KPER, ILAY, IOUT);
        UCOLNO(o.col + j1, o.col + j2, lay.strip_header[0], lay.strip_header[1], lay.strip_header[2], IOUT);
        for (int i = 1; i <= NROW; ++i) {
            // With 25 columns, row 2 of the strip starting at column 12 begins at index 25 + 11 =
            // 36.
            const auto strip = BUF.subspan(
                static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(NCOL) + static_cast<std::size_t>(j1 - 1),
                static_cast<std::size_t>(j2 - j1 + 1));
            recs.clear();
            if (int e = fio::write_formatted_array(fmt, strip, recs)) fio::fatal(IOUT, e);
            // The edit list puts one blank before each value, so the gap
            // after the row number is one blank less here.
            std::string line = " " + iw(o.row + i, 3) + std::string(static_cast<std::size_t>(lay.strip_gap - 1), ' ');
            // A strip holds at most lay.n values, so the edit list fills a single record.
            if (!recs.empty()) line += recs.front();
            listing_out::line(IOUT, line);
        }
    }
}

// The sign of IPRN picks the form and its magnitude the layout: -3 prints strips with layout 3,
// while 3 prints whole rows with it.
void ULAPRCODE(std::span<const double> BUF, const std::string& TEXT, int KSTP, int KPER, int NCOL, int NROW,
               int ILAY, int IPRN, int IOUT) {
    if (IPRN < 0) {
        // Negated in 64 bits because the lowest int has no positive counterpart; the value is then
        // capped at INT_MAX, which layout_of turns into code 12.
        const long long strip = -static_cast<long long>(IPRN);
        ULAPRS(BUF, TEXT, KSTP, KPER, NCOL, NROW, ILAY, static_cast<int>(std::min<long long>(strip, INT_MAX)), IOUT);
    } else {
        ULAPRW(BUF, TEXT, KSTP, KPER, NCOL, NROW, ILAY, IPRN, IOUT);
    }
}

void ULAPRWC(std::span<const float> A, int NCOL, int NROW, int ILAY, int IOUT, int IPRN, const std::string& ANAME) {
    // Negative dimensions count as zero, giving an empty array.
    const auto n = static_cast<std::size_t>(std::max(0, NCOL)) * static_cast<std::size_t>(std::max(0, NROW));
    utl7::detail::require(A.size(), static_cast<long long>(n), "ULAPRWC");
    const auto values = A.first(n);
    std::string suffix;
    if (ILAY >= 1) {
        suffix = " FOR LAYER" + iw(ILAY, 4);
    } else if (ILAY < 0) {
        suffix = " FOR CROSS SECTION";
    }
    // A uniform array is echoed as one line whatever IPRN is, even a negative one. NaN never
    // equals itself, so an array of NaN does not take this path.
    if (n > 0 && std::all_of(values.begin(), values.end(), [&](float v) { return v == values[0]; })) {
        static const fio::Format kG("(1P,G14.6)");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " " + ANAME + " =" + utl7::detail::edit(kG, values[0]) + suffix);
        return;
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(11, ' ') + ANAME + suffix);
    // A negative code leaves just the title of a non-uniform array.
    if (IPRN < 0) return;
    // print_rows takes doubles, so the floats are copied into a wider buffer first.
    const std::vector<double> wide(values.begin(), values.end());
    const Layout& lay = layout_of(IPRN);
    const utl7::detail::PrintOrigin o = utl7::detail::print_origin(NCOL, NROW, ILAY);
    UCOLNO(o.col + 1, o.col + NCOL, lay.header[0], lay.header[1], lay.header[2], IOUT);
    print_rows(wide, NCOL, NROW, lay, IOUT, o.row);
}
