/*
 * Tells whether an input field holds a number, a no-value mark or a file name, and reads a grid
 * file with a six-record header into an array. GRIDSTRING only classifies the text and opens
 * nothing; READGRID takes a file name, checks the grid's size against the expected rows and
 * columns, and closes its unit again on success and on failure.
 */
#include "gridfld.hpp"

#include "cfn_numeric.hpp"
#include "convt.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_msg.hpp"

namespace vdx {

void GRIDSTRING(const std::string& FIELD, bool& ISFILE, float& VALUE) {
    std::string f = FIELD;
    // Padding to a fixed length lets the fixed-position tests below work on short and empty
    // fields.
    f.resize(256, ' ');
    if (f.compare(0, 2, "==") == 0) {
        ISFILE = false;
        VALUE = -9999.0f;
        return;
    }
    std::string w7 = f.substr(0, 7);
    // Only the first seven characters count, and only in these four spellings: NOVALUE in capitals
    // goes on to the type test.
    if (w7 == "NoValue" || w7 == "noValue" || w7 == "Novalue" || w7 == "novalue") {
        ISFILE = false;
        VALUE = -9999.0f;
        return;
    }
    int t = CFN_DETERM_TYPE(f);
    if (t == 1 || t == 2) {
        ISFILE = false;
        float v = 0.0f;
        if (fio::read_formatted(f.substr(0, 15), fio::cached_format("(E15.0)"), {&v}) == 0) VALUE = v;
        return;
    }
    ISFILE = true;
    VALUE = -9999.0f;
}

void READGRID(int& IUNIT, const std::string& FNAME, int NROW, int NCOL, RArr2& GRID, int& IERR) {
    IERR = 0;
    IUNIT = IGETUNIT(1001, 10000);
    std::string name = FNAME;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Having no free unit is handled like a file that does not open.
    int e = IUNIT > 0 ? OSD_OPEN2(IUNIT, 1, name, "OLD,FORMATTED,SEQUENTIAL,SHARED") : 1;
    std::string shown = FNAME;
    auto dot = FNAME.find('.');
    // The name shown ends at the first blank after its first dot, which drops the padding of a
    // fixed-length name.
    if (dot != std::string::npos) {
        auto b = FNAME.find(' ', dot);
        if (b != std::string::npos) shown = FNAME.substr(0, b + 1);
    }
    con_line(ld("Reading file " + shown));
    log_line(ld("Reading file " + shown));
    // Reports, closes the log and releases the unit if it was opened; the caller must still
    // return.
    auto fail = [&](std::initializer_list<std::string> lines, bool log_first) {
        if (log_first) {
            for (const auto& l : lines) log_line(l);
            for (const auto& l : lines) con_line(l);
        } else {
            for (const auto& l : lines) con_line(l);
            for (const auto& l : lines) log_line(l);
        }
        log_close();
        IERR = -1;
        if (fio::is_open(IUNIT)) fio::close(IUNIT);
    };
    if (e != 0) {
        std::string f = FNAME;
        f.resize(256, ' ');
        fail({ld("Missing gridfile " + f)}, true);
        return;
    }
    fio::UnitRecordSource src(IUNIT);
    fio::ListReader rd(src);
    std::string word;
    int n = 0;
    // The keyword is read but not compared, so the header must give the columns first and then the
    // rows.
    if (rd.read({&word, &n}) != 0 || n != NCOL) {
        fail({" Number of columns in grid-file =" + fmt1("I5", n),
              "  whereas columns in file used for dimensioning=" + fmt1("I5", NCOL)},
             false);
        return;
    }
    // Reset so that a failed read reports 0 rows and not the column count.
    n = 0;
    if (rd.read({&word, &n}) != 0 || n != NROW) {
        fail({" Number of rows in grid-file =" + fmt1("I5", n),
              "  whereas rows in file used for dimensioning=" + fmt1("I5", NROW)},
             false);
        return;
    }
    std::string skip;
    // The other four header records are passed over, so neither the grid's position nor its
    // no-data value is used, and cells come through as written.
    for (int i = 0; i < 4; ++i) fio::unit(IUNIT).read_record(skip);
    std::vector<float> row(static_cast<std::size_t>(NCOL > 0 ? NCOL : 0));
    for (int r = 1; r <= NROW; ++r) {
        std::string err;
        if (rd.read_array(row, &err) != 0) {
            // Taken before fail closes the unit.
            const long long rec = fio::unit(IUNIT).record_number();
            fail({ld("Error reading grid."), ld("Check nrows and ncols in grid-file header"),
                  input_fault(name, rec,
                              "row " + std::to_string(r) + " of the " + std::to_string(NROW) +
                                  " rows that the header gives does not read: " + err)},
                 true);
            return;
        }
        // Rows are copied one by one, so after an error in row r the rows before it have already
        // been replaced in GRID.
        for (int col = 1; col <= NCOL; ++col) GRID(r, col) = row[static_cast<std::size_t>(col - 1)];
    }
    fio::close(IUNIT);
}

}  // namespace vdx
