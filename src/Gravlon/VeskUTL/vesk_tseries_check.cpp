// The checks of a measured series and of the points that name the series,
// made when the points are read: at the end of the run, when the series are
// merged with the computed heads, a record that does not read would end the
// series there and leave every later period without its measurement, and a
// date out of order would put a value into the wrong period.
#include "vesk_tseries_internal.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "tsvar.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_units.hpp"

namespace ts_detail {

namespace {

// The items of a record, separated by blanks, tabs or commas.
std::vector<std::string> tsc_items(const std::string& line) {
    // A run of separators counts as one, so an empty field vanishes instead of giving an empty
    // item: "20200131,,5" yields two items. In a series with three columns such a record then
    // stops at the count of values.
    std::vector<std::string> items;
    std::string item;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty()) items.push_back(item);
    return items;
}

// Folds the case of IDs for comparison. The cast to unsigned char is needed because toupper is
// undefined for the negative values a plain char can hold.
std::string tsc_upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Walks the series in the order it is laid out: a title, the number of columns, one line of name
// and no-data value per column, then the records until a read fails. The numbers are parsed only
// to prove that they read; nothing is kept for the merge, which opens the series again.
void ts_check_series(const std::string& sname) {
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, sname, "R");
    if (iu < 1) return;  // the opening has said why
    (void)ts_read_line(iu);  // a title
    // Only the first item of this line has to be an integer; what follows it is ignored.
    int ncol = 0;
    {
        const std::vector<std::string> items = tsc_items(ts_read_line(iu));
        if (items.empty() || fio::read_list(items[0], {&ncol}) != 0) {
            fio::fatal(iu, "the number of columns \"" + (items.empty() ? std::string() : items[0]) +
                               "\" of the measured series is no integer");
        }
    }
    // The record loop takes item 0 as the date and item 1 as the value. This minimum, together
    // with the test that each record has exactly ncol items, keeps both indexes in range.
    if (ncol < 2) {
        fio::fatal(iu, "the measured series gives " + std::to_string(ncol) +
                           " columns, where a date and a value column are the least");
    }
    std::string value_name;
    for (int c = 1; c <= ncol; ++c) {
        const std::string line = ts_read_line(iu);
        const std::vector<std::string> items = tsc_items(line);
        double nodata = 0.0;
        if (items.size() < 2 || fio::read_list(items[1], {&nodata}) != 0) {
            fio::fatal(iu, "the line of column " + std::to_string(c) + " [" + ts_trim(line) +
                               "] gives no name and no-data value");
        }
        // Column 2 is the one whose values are merged, so its name is kept for the message about a
        // value that does not read.
        if (c == 2) value_name = items[0];
    }
    std::int64_t last = 0;
    long long last_record = 0;
    std::string line;
    while (fio::unit(iu).read_record(line) == 0) {
        const std::vector<std::string> items = tsc_items(line);
        if (items.empty()) continue;
        const std::string record = " of the record [" + ts_trim(line) + "]";
        if (static_cast<int>(items.size()) != ncol) {
            fio::fatal(iu, "the record [" + ts_trim(line) + "] holds " + std::to_string(items.size()) +
                               " values where the header gives " + std::to_string(ncol) + " columns");
        }
        std::int64_t date = 0;
        if (fio::read_list(items[0], {&date}) != 0) fio::fatal(iu, "the date \"" + items[0] + "\"" + record + " is no integer");
        if (const std::string fault = VESK_UTL::VESK_UTL_DATEFAULT(date); !fault.empty()) {
            fio::fatal(iu, "the date " + items[0] + record + " is no date yyyymmdd: " + fault);
        }
        double v = 0.0;
        if (fio::read_list(items[1], {&v}) != 0) {
            fio::fatal(iu, "the value \"" + items[1] + "\" of column 2 (" + value_name + ")" + record + " is no number");
        }
        // A date without a time becomes midnight of that day, 20200131 giving 20200131000000, so
        // that dates and times can be compared in one column. The merge widens dates by the same
        // rule.
        const std::int64_t full = date < 100000000 ? date * 1000000 : date;
        // A last_record of 0 means that there is no earlier record to compare with. Equal moments
        // are refused too: 20200131 followed by 20200131000000 stops here.
        if (last_record > 0 && full <= last) {
            fio::fatal(iu, "the date " + items[0] + record + " does not come after the date of record " +
                               std::to_string(last_record) + ": the records follow each other in time");
        }
        last = full;
        last_record = fio::unit(iu).record_number();
    }
    fio::close(iu);
}

void ts_check_ids(const TSVAR::TSFILE& t, const std::vector<long long>& records) {
    // The smaller of the two counts bounds the loop, so neither PNT nor records is indexed past
    // its end.
    const int n = std::min<int>(t.NROWVPF, static_cast<int>(records.size()));
    std::vector<std::pair<std::string, int>> ids;
    for (int i = 0; i < n; ++i) ids.emplace_back(tsc_upper(ts_trim(t.PNT[static_cast<std::size_t>(i)].ID)), i);
    // Sorting brings equal IDs next to each other, so comparing neighbours is enough. With "P1",
    // "p2" and "p1" the order becomes P1 (index 0), P1 (index 2), P2 (index 1), and the first
    // comparison finds the pair.
    std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 1; k < ids.size(); ++k) {
        if (ids[k].first != ids[k - 1].first) continue;
        // The indexes are zero-based places in the point list; records turns them into lines of
        // the point file, the earlier one named first.
        const int a = std::min(ids[k - 1].second, ids[k].second);
        const int b = std::max(ids[k - 1].second, ids[k].second);
        ts_error("The point ID " + ts_trim(t.PNT[static_cast<std::size_t>(b)].ID) + " of " + ts_trim(t.VPFNAME) +
                 " is used twice, at lines " + std::to_string(records[static_cast<std::size_t>(a)]) + " and " +
                 std::to_string(records[static_cast<std::size_t>(b)]) +
                 ": the series of each point goes to a file named by its ID");
    }
}

}  // namespace ts_detail
