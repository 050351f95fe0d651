// Point files (.vpf) of the array readers: the points of a derived list
// item, each with its own value or one read from its time series.
#include "rdrs_main.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "listing_out.hpp"
#include "osd.hpp"
#include "osd_open.hpp"
#include "rdrs_zor.hpp"
#include "vesk_clock.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_tseries.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiutl.hpp"
#include "text_fields.hpp"

namespace {

void vpf_console(const std::string& text) { listing_out::line(0, text); }

// Items of one point line: split at commas when it holds one, else words
// separated by blanks (quotes removed either way). 0 on success; the item
// number of an empty comma item, or -1 when the line has too few items.
int split_items(const std::string& line, int ncols, std::vector<std::string>& items) {
    // The vector takes its final size before the targets below point at its strings; growing it
    // later would leave those pointers dangling. It also clears what the previous line left
    // behind.
    items.assign(static_cast<std::size_t>(ncols), std::string());
    // One comma anywhere puts the whole line in comma mode, where blanks no longer separate items:
    // "100.0 200.0,5" with three columns takes "100.0 200.0" as item 1, finds no comma after item
    // 2 and returns 2.
    if (line.find(',') == std::string::npos) {
        std::vector<fio::FTarget> t;
        for (std::string& s : items) t.emplace_back(&s);
        return fio::read_list(line, t) == 0 ? 0 : -1;
    }
    std::size_t pos = 0;
    for (int j = 1; j <= ncols; ++j) {
        std::size_t end = line.size();
        if (j < ncols) {
            // Only the last column may end without a comma; it takes the rest of the line. A comma
            // line that is too short therefore gives a positive item number, not -1: "1,2" with
            // four columns returns 2.
            end = line.find(',', pos);
            if (end == std::string::npos) return j;  // fewer items than columns
        }
        const std::string raw = line.substr(pos, end - pos);
        if (raw.find_first_not_of(' ') == std::string::npos) return j;
        std::string& item = items[static_cast<std::size_t>(j - 1)];
        // The list read strips quotes; text it cannot take is kept as it stands, only trimmed.
        if (fio::read_list(raw, {&item}) != 0) item = text_fields::trim(raw);
        // After a comma that ends the line, pos equals line.size(), where substr still gives an
        // empty string, so the next item is reported as blank.
        pos = std::min(end + 1, line.size());
    }
    return 0;
}

// Callers carry on as if the number had been read, so this must not return: USTOP has to end the
// run.
[[noreturn]] void vpf_item_stop(const std::string& fname, const std::string& what, const std::string& shown) {
    vpf_console(what + " " + text_fields::trim(fname));
    vpf_console(shown);
    USTOP(what);
}

// T sets the precision: coordinates are read as double, values and filter levels as float. Near
// 200000 neighbouring floats lie 1/64 apart, which could move a point across a cell edge.
template <class T>
bool read_number(const std::string& item, T& v) {
    return fio::read_list(item, {&v}) == 0;
}

// The point lines of a point file: points outside the grid are skipped,
// the value is the line's own or read from its time series for the period.
// Returns the number of points stored.
int vpf_points(int iu, const std::string& name, int nrows, int ncols, int iext, const std::string& ext,
               const std::string& folder, std::int64_t stime, std::int64_t etime, int ILAY,
               const GLOBAL::GLOBAL_DATA& G, GWFMETMODULE::GWFMETMODULE_DATA& met, GCDMODULE::LISTTYPE* table,
               const std::vector<double>& xedge, const std::vector<double>& yedge, int ieq) {
    std::vector<std::string> items;
    int stored = 0;
    for (int line_no = 1; line_no <= nrows; ++line_no) {
        std::string line;
        if (int e = fio::unit(iu).read_record(line)) fio::fatal(iu, e);
        // Items beyond character 2048 are cut off and then count as missing.
        if (line.size() > 2048) line.resize(2048);
        const int bad = split_items(line, ncols, items);
        if (bad > 0) {
            vpf_console("");
            vpf_console("STOP ERROR READING VPF FILE");
            vpf_console("  " + name);
            vpf_console(listing_out::edit("(2(A,I10))", {"AT LINE ", line_no, " ITEM ", bad}));
            vpf_console("LINE:");
            vpf_console("  " + line);
            USTOP("Error reading VPF file");
        }
        if (bad < 0) {
            listing_out::list(0, {"ERROR. Reading vpf ", name});
            vpf_console(line);
            USTOP("Error reading VPF file");
        }
        double x = 0.0;
        double y = 0.0;
        // Only the coordinates are read before the grid test, so a point outside the grid never
        // has its value parsed or its time series opened.
        if (!read_number(items[0], x)) vpf_item_stop(name, "ERROR. Reading X-crd from vpf", line);
        if (!read_number(items[1], y)) vpf_item_stop(name, "ERROR. Reading Y-crd from vpf", line);
        int icol = 0;
        int irow = 0;
        VESK_UTL::VESK_UTL_GETICIR(x, y, icol, irow, G.NUMCOL, G.NUMROW, xedge, yedge, G.DELR(1), ieq);
        if (icol < 1 || icol > G.NUMCOL || irow < 1 || irow > G.NUMROW) continue;
        float top = 0.0f;
        float bot = 0.0f;
        // The levels follow the value, in columns 4 and 5. The caller has checked that there are
        // at least five columns when ILAY is 0, so these indices exist.
        if (ILAY == 0) {
            if (!read_number(items[3], top)) vpf_item_stop(name, "ERROR. Reading TopFilter from vpf", items[3]);
            if (!read_number(items[4], bot)) vpf_item_stop(name, "ERROR. Reading BotFilter from vpf", items[4]);
        }
        float value = 0.0f;
        if (iext == 0) {
            if (!read_number(items[2], value)) vpf_item_stop(name, "ERROR. Reading value from vpf", items[2]);
        } else {
            // The item in column iext names the series: "w1" with extension "txt" gives folder +
            // "w1.txt". No separator is inserted, so folder must bring its own. Column 3 is not
            // read as a value in this case.
            const std::string series = folder + text_fields::trim(items[static_cast<std::size_t>(iext - 1)]) + "." + ext;
            VESK_UTL::VESK_UTL_READVPF(stime, etime, value, series, met.IALLSS.value_or(2));
        }
        // Counted apart from line_no, so skipped points leave no gaps in the table.
        ++stored;
        // The row comes before the column, the reverse of the X, Y order in the file. Entry 3 must
        // stay the value, because APPLYARITHOPER changes exactly that entry for a point file.
        table->PTDATA(1, stored) = static_cast<float>(irow);
        table->PTDATA(2, stored) = static_cast<float>(icol);
        table->PTDATA(3, stored) = value;
        if (ILAY == 0) {
            table->PTDATA(4, stored) = top;
            table->PTDATA(5, stored) = bot;
        }
    }
    return stored;
}

}  // namespace

int RDRS_RDDATA_VPF(const std::string& FNAME, int IOUT, int ILAY) {
    (void)IOUT;
    // This test comes before GWFMETMODULE::g is dereferenced below. Like the other negative
    // returns, it makes rdrs_dispatch stop the run with the file's name.
    if (GLOBAL::g == nullptr || !gwf2met1::met_active(*GLOBAL::g)) return -20;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFMETMODULE::GWFMETMODULE_DATA& met = *GWFMETMODULE::g;
    if (!met.COORD_XLL || !met.COORD_YLL) return -10;
    const int iu = CFN_GETLUN(10, 99);
    if (iu < 0) {
        vpf_console(" ERROR. no free lun found for opening file.");
        return -12;
    }
    std::string name = text_fields::trim(FNAME);
    // Points land in the table of the derived item being read; anywhere else
    // there is no table to hold them.
    GCDMODULE::LISTTYPE* table = rdrs_point_table();
    if (table == nullptr) {
        vpf_console(" ERROR. Point file " + name + " can only be used in derived list input (GCD)");
        USTOP("Error reading VPF file");
    }

    bool announced = false;
    // The wait has no limit: the file is looked for every 10 seconds until it appears. A missing
    // file therefore holds the run here rather than giving -11, which reports a failed open.
    while (!fio::exists(fio::resolve_input_path(name))) {
        // The folder it is looked for in is the current one, which is not
        // always the folder the user thinks of: name the whole path. Every
        // process of a partitioned run reads the same point files and waits
        // alike: the first says so for all.
        if (!announced && VUV7MPIMASTERWRITE()) {
            vpf_console("Veskflux keeps trying to find " +
                    std::filesystem::absolute(fio::normalize_path(name)).lexically_normal().string());
        }
        announced = true;
        vesk::clock().sleep_seconds(10.0);
    }
    if (const int ios = OSD_OPEN2(iu, 0, name, "old,formatted,readonly,shared"); ios != 0) {
        listing_out::list(0, {" ERROR. opening file. ", "I/O status: ", ios});
        return -11;
    }
    // Declared only after the open succeeded, so that every return below gives the unit back.
    struct Closer {
        int iu;
        ~Closer() {
            if (fio::is_open(iu)) fio::close(iu);
        }
    } closer{iu};

    fio::UnitRecordSource src(iu);
    int nrows = 0;
    int ncols = 0;
    std::string err;
    if (int e = fio::read_list(src, {&nrows}, &err)) fio::fatal(iu, err.empty() ? fio::ios_text(e) : err);
    // Taken before the next read moves on, so that the messages below can name the record each
    // count came from.
    const long long rows_record = fio::unit(iu).record_number();
    if (int e = fio::read_list(src, {&ncols}, &err)) fio::fatal(iu, err.empty() ? fio::ios_text(e) : err);
    const long long cols_record = fio::unit(iu).record_number();
    // The table is sized from these counts: check them before anything is
    // stored.
    const int need = ILAY == 0 ? 5 : 3;
    if (nrows < 0) {
        vpf_console(" ERROR. Point file " + name + ", record " + std::to_string(rows_record) + ": the number of points " +
                    std::to_string(nrows) +
                    " is no count (0 or more)");
        USTOP("Error reading VPF file");
    }
    if (ncols < need) {
        vpf_console(" ERROR. Point file " + name + ", record " + std::to_string(cols_record) +
                    ": the number of columns " + std::to_string(ncols) +
                    " is below the " + std::to_string(need) + " a point of this file needs (" +
                    (ILAY == 0 ? "X, Y, the top, the bottom and the value" : "X, Y and the value") + ")");
        USTOP("Error reading VPF file");
    }
    // A column name and a point are a record each: counts the rest of the
    // file cannot hold would size the table for nothing.
    if (fio::count_beyond_file(iu, static_cast<long long>(ncols) + nrows)) {
        vpf_console(" ERROR. Point file " + name + " holds " + std::to_string(nrows) + " points of " +
                std::to_string(ncols) + " columns, more than the file can hold");
        USTOP("Error reading VPF file");
    }
    // The column names are read only to get past them; a column's meaning comes from its position.
    for (int c = 1; c <= ncols; ++c) {
        std::string skip;
        if (int e = fio::unit(iu).read_record(skip)) fio::fatal(iu, e);
    }
    int iext = 0;
    std::string ext;
    if (int e = fio::read_list(src, {&iext, &ext}, &err)) fio::fatal(iu, err.empty() ? fio::ios_text(e) : err);
    // At most three characters of the extension count: "text" becomes "tex".
    ext = text_fields::trim(ext.substr(0, std::min<std::size_t>(ext.size(), 3)));
    // 0 means the points carry their own values. The upper limit keeps items[iext - 1] inside the
    // line's items; it is tested here even if a steady period drops iext below.
    if (iext < 0 || iext > ncols) {
        vpf_console(" ERROR. Point file " + name + ": the column of associated files (" + std::to_string(iext) +
                ") is not one of its " + std::to_string(ncols) + " columns");
        USTOP("Error reading VPF file");
    }

    const int kper = GWFBASMODULE::g != nullptr && GWFBASMODULE::g->KPER > 0 ? GWFBASMODULE::g->KPER : 1;
    // Without a steady-state flag for this period, the period counts as steady.
    const bool steady = G.ISSPER.allocated() && kper <= G.ISSPER.ubound(1) ? G.ISSPER(kper) != 0 : true;
    met.IALLSS = steady ? 1 : 2;
    // In a steady period no series is read: column 3 must then hold a number for each point inside
    // the grid, whatever column the file names for its series.
    if (steady) iext = 0;

    std::string folder;
    std::int64_t stime = 0;
    std::int64_t etime = 0;
    if (iext != 0) {
        OSD_S_FILENAME(name);
        std::string base;
        OSD_FSPLIT(name, folder, base);
        if (!met.CDATEPERBEGIN || text_fields::trim(*met.CDATEPERBEGIN).empty()) {
            vpf_console(" ERROR. Point file " + name + " names time series, which need a STARTTIME in the MET file");
            USTOP("Error reading VPF file");
        }
        // Fourteen characters: eight for the date, then two each for hour, minute and second.
        const std::string begin = vuv7mpiutl::field(*met.CDATEPERBEGIN, 14);
        int idate = 0;
        int ih = 0;
        int im = 0;
        int is = 0;
        if (fio::read_list(begin.substr(0, 8), {&idate}) != 0 ||
            fio::read_formatted(begin.substr(8, 6), fio::cached_format("(3I2)"), {&ih, &im, &is}) != 0) {
            vpf_console(" ERROR. Cannot read the period's start date " + *met.CDATEPERBEGIN);
            USTOP("Error reading VPF file");
        }
        idate = VESK_UTL::VESK_UTL_JDATETOIDATE(VESK_UTL::VESK_UTL_IDATETOJDATE(idate));
        // Date and time packed into one decimal number: 12, 30 and 5 add 123005 after the date's
        // digits. The date is widened first because the product exceeds 32 bits.
        stime = static_cast<std::int64_t>(idate) * 1000000 + ih * 10000 + im * 100 + is;
        const float delt = GWFBASMODULE::g != nullptr ? GWFBASMODULE::g->DELT : 0.0f;
        VESK_UTL::VESK_UTL_STIMETOETIME(stime, delt, etime);
    }

    // Earlier points of this table are dropped. The first dimension is the file's column count, at
    // least need, so entries 1 to 3 (or 5) fit. The second is at least 1, so a file without points
    // still leaves an allocated table.
    table->PTDATA.deallocate();
    table->PTDATA.allocate(ncols, std::max(nrows, 1));
    table->NPTS = nrows;

    const std::vector<double> xedge(met.XEDGE.begin(), met.XEDGE.end());
    const std::vector<double> yedge(met.YEDGE.begin(), met.YEDGE.end());
    // Edges outnumber cells by one: 100 columns need 101 edges.
    if (xedge.size() < static_cast<std::size_t>(G.NUMCOL) + 1 || yedge.size() < static_cast<std::size_t>(G.NUMROW) + 1) {
        vesk::stop(1, "Program error: point file " + name + " read before the MET grid edges were set");
    }
    const int ieq = met.IEQ.value_or(0);

    const int stored = vpf_points(iu, name, nrows, ncols, iext, ext, folder, stime, etime, ILAY, G, met, table, xedge,
                                  yedge, ieq);
    // PTDATA keeps its size for all lines, but only the first NPTS points are filled. With 10
    // lines and 3 outside the grid, NPTS becomes 7 and points 8 to 10 hold nothing usable, so
    // loops must stop at NPTS and not at the array's bound.
    table->NPTS = stored;
    if (stored < nrows) listing_out::list(0, {"Items skipped for ", name, nrows - stored});
    return 0;
}
