// MET package: grid coordinates, result options, fixed sides and the
// calendar of the stress periods.
#include "listing_out.hpp"
#include "gwf2met1.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cfn_date.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_util.hpp"
#include "package_file.hpp"
#include "text_fields.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpiutl.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_stop.hpp"
#include "vuv7mpi_xch.hpp"
#include <functional>
#include "grid_store.hpp"
#include "rdrs_zor.hpp"

using GWFMETMODULE::GWFMETMODULE_DATA;
using gwf2bas7_util::word;

namespace {

// Width that each MET record is padded or cut to. It doubles as the end-of-line mark in the
// STARTTIME loop, where URWORD answers with this column when it finds no further word.
constexpr int kMetLine = 300;

// Built on GWFMETMODULE::g, the current-grid pointer that current() and the routines below work
// through. They select the grid first and then fetch the record.
grid_store::GridStore<GWFMETMODULE_DATA> met_records{GWFMETMODULE::g};

GWFMETMODULE_DATA& current() {
    if (GWFMETMODULE::g == nullptr) vesk::stop(1, "MET package data used before the MET file was read");
    return *GWFMETMODULE::g;
}

// The text of LINE behind the scan column LLOC.
std::string rest_of(const std::string& line, int lloc) {
    // LLOC is a 1-based column. One past the end is normal after the last word and gives an empty
    // text, as substr with a larger offset would throw.
    if (lloc < 1 || lloc > static_cast<int>(line.size())) return std::string();
    return line.substr(static_cast<std::size_t>(lloc - 1));
}

// One list-directed item from the rest of a MET line; a value that is
// missing or of the wrong type is a read error of the file.
template <class T>
T read_value(int in, const std::string& text, const std::string& keyword) {
    T value{};
    std::string err;
    // The item goes into a variable of the caller's type T, so the same text can be valid for a
    // double and an error for an int. The keyword is passed along so that the message names the
    // setting.
    const int ios = fio::read_list(text, {&value}, &err);
    if (ios != 0) {
        fio::fatal(in, "value of " + keyword + ": " + (err.empty() ? fio::ios_text(ios) : err));
    }
    return value;
}

// Stop for MET input that the package cannot work with; the listing of grid
// G (none before the grid is read) tells why.
[[noreturn]] void met_stop(const GLOBAL::GLOBAL_DATA* G, const std::string& msg) {
    // Unit 0 stands for "no listing yet"; the message then goes to USTOP alone.
    const int iout = G != nullptr ? G->IOUT : 0;
    if (iout > 0) {
        listing_out::line(iout, " ");
        listing_out::line(iout, " " + msg);
    }
    USTOP(msg);
}

// The file a period's date came from, so that a date that cannot be read
// points at the line to mend: the MET start time or the period's line of
// the discretization file.
std::string met_date_source(const GLOBAL::GLOBAL_DATA& G, bool from_met) {
    if (from_met) return "STARTTIME of MET file " + package_file::of_slot(&G, M_GV2005_IU::IUMET);
    return "period dates of file " + package_file::of_slot(&G, M_GV2005_IU::IUDIS);
}

}  // namespace

void SGWF2MET1PNT(int IGRID) { met_records.point(IGRID); }

void SGWF2MET1PSV(int IGRID) { met_records.save(IGRID); }

const GWFMETMODULE::GWFMETMODULE_DATA* gwf2met1::record_of(int IGRID) { return met_records.find(IGRID); }

void GWF2MET1AR(int IN, int IGRID, int IOUT) {
    (void)IOUT;  // the MET file echoes nothing
    // M stays bound to this grid's new record for the whole read. Settings that are absent from
    // the file keep the record's initial state, which later code tests with has_value or value_or.
    GWFMETMODULE_DATA& M = met_records.fresh(IGRID);
    M.IEQ = 0;

    for (;;) {
        std::string rec;
        if (fio::unit(IN).read_record(rec) != 0) break;  // end of file or read error ends the file
        // Padding makes a short or empty record a full line of blanks, so LINE[0] exists and the
        // scan column can be compared with kMetLine. Text beyond column 300 is dropped.
        std::string LINE = vuv7mpiutl::field(rec, kMetLine);
        if (LINE.find_first_not_of(' ') == std::string::npos || LINE[0] == '#') continue;
        int LLOC = 1;
        int ISTART = 0;
        int ISTOP = 0;
        int N = 0;
        float R = 0.0f;
        // Code 1 makes URWORD convert the word to upper case inside LINE, so keywords match in any
        // case. LLOC is left behind the word, where the value starts.
        URWORD(LINE, LLOC, ISTART, ISTOP, 1, N, R, 0, IN);
        const std::string key = word(LINE, ISTART, ISTOP);
        const std::string rest = rest_of(LINE, LLOC);

        // The keyword tests are independent ifs: an unknown keyword matches none and is passed
        // over without a message, and a repeated keyword overwrites the earlier value.
        if (key == "COMMENT") M.METCOMMENT = gwf2bas7_util::rtrim(CFN_TRIM(rest));
        if (key == "COORD_XLL") {
            M.COORD_XLL = read_value<double>(IN, rest, key);
            // The name with a G at the end holds the whole grid's coordinate. It starts at zero
            // here and GWF2MET1VUV fills it in a partitioned run, when COORD_XLL itself moves to
            // the process's own corner.
            M.COORD_XLLG = 0.0;
        }
        if (key == "COORD_YLL") {
            M.COORD_YLL = read_value<double>(IN, rest, key);
            M.COORD_YLLG = 0.0;
        }
        if (key == "COORD_XUR") {
            M.COORD_XUR = read_value<double>(IN, rest, key);
            M.COORD_XURG = 0.0;
        }
        if (key == "COORD_YUR") {
            M.COORD_YUR = read_value<double>(IN, rest, key);
            M.COORD_YURG = 0.0;
        }
        if (key == "COORD_XLL_NB") M.COORD_XLL_NB = read_value<double>(IN, rest, key);
        if (key == "COORD_YLL_NB") M.COORD_YLL_NB = read_value<double>(IN, rest, key);
        if (key == "COORD_XUR_NB") M.COORD_XUR_NB = read_value<double>(IN, rest, key);
        if (key == "COORD_YUR_NB") M.COORD_YUR_NB = read_value<double>(IN, rest, key);
        if (key == "COORD_DESCR") M.COORD_DESCR = gwf2bas7_util::rtrim(CFN_TRIM(rest));
        if (key == "RESULTDIR") M.RESULTDIR = read_value<std::string>(IN, rest, key);
        if (key == "VPESTPDIR") M.VPESTPDIR = read_value<std::string>(IN, rest, key);
        // The four side keywords and SAVE_NO_BUF are switches: their presence sets them, and text
        // behind them is not read.
        if (key == "IBOUND_FIXED_WEST") M.IBOUND_FIXED_WEST = true;
        if (key == "IBOUND_FIXED_EAST") M.IBOUND_FIXED_EAST = true;
        if (key == "IBOUND_FIXED_NORTH") M.IBOUND_FIXED_NORTH = true;
        if (key == "IBOUND_FIXED_SOUTH") M.IBOUND_FIXED_SOUTH = true;
        if (key == "SAVE_NO_BUF") M.SAVE_NO_BUF = true;
        if (key == "SAVEDATE") M.SAVEDATE = read_value<int>(IN, rest, key);
        if (key == "SAVEDOUBLE") M.SAVEDOUBLE = read_value<int>(IN, rest, key);
        if (key == "WRITE_DEBUG_VGF") {
            M.DEBUGVGFDIR = read_value<std::string>(IN, rest, key);
            M.WRITE_DEBUG_VGF = true;
        }
        if (key == "STARTTIME") {
            // 1-based column of the last non-blank character; it ends the scan before the padding.
            const int last = static_cast<int>(LINE.find_last_not_of(' ')) + 1;
            // In "YEAR 2004 MONTH 5" the passes see YEAR, 2004, MONTH and 5. The numbers match no
            // name, leave target null and set nothing, so the parts may come in any order.
            while (LLOC <= last) {
                URWORD(LINE, LLOC, ISTART, ISTOP, 1, N, R, 0, IN);
                if (ISTART == kMetLine) break;
                const std::string sub = word(LINE, ISTART, ISTOP);
                std::optional<int>* target = nullptr;
                if (sub == "YEAR") target = &M.IYEAR;
                if (sub == "MONTH") target = &M.IMONTH;
                if (sub == "DAY") target = &M.IDAY;
                if (sub == "HOUR") target = &M.IHOUR;
                if (sub == "MINUTE") target = &M.IMINUTE;
                if (sub == "SECOND") target = &M.ISECOND;
                // The value is read here and passed over as the next word.
                if (target != nullptr) *target = read_value<int>(IN, rest_of(LINE, LLOC), "STARTTIME " + sub);
            }
        }
    }

    // This tests whether the optional holds a value, not whether the value is zero, so an explicit
    // 0 is kept. The range check below dereferences SAVEDOUBLE and relies on this default.
    if (!M.SAVEDOUBLE) M.SAVEDOUBLE = 0;
    if (!M.SAVEDATE) M.SAVEDATE = 1;
    // Raster values are 4 or 8 bytes; other sizes have no raster form.
    if (*M.SAVEDOUBLE != 0 && *M.SAVEDOUBLE != 1) {
        met_stop(GLOBAL::g, "SAVEDOUBLE MUST BE 0 OR 1 IN MET FILE " + fio::unit_name(IN) + ", BUT IS " +
                 std::to_string(*M.SAVEDOUBLE));
    }
    // A start date needs year, month and day together. If one is missing, TIMESTART stays unset
    // and advance_period_dates does nothing; a missing hour, minute or second counts as 0.
    if (M.IYEAR && M.IMONTH && M.IDAY) {
        // Packs the date as yyyymmdd: 2004, 5 and 1 give 20040000 + 500 + 1 = 20040501.
        const int idate = *M.IYEAR * 10000 + *M.IMONTH * 100 + *M.IDAY;
        double mjd = 0.0;
        CFN_DATEHMS2MJD(idate, M.IHOUR.value_or(0), M.IMINUTE.value_or(0), M.ISECOND.value_or(0), mjd);
        M.TIMESTART = mjd;
        // The start date is stored as the end of a period before the first one, since
        // advance_period_dates takes each begin label from the previous end label. Until then the
        // begin label is present but empty.
        M.CDATEPEREND = listing_out::edit("(I8)", {idate});
        M.CDATEPERBEGIN = std::string();
    }
    if (M.TIMESTART) M.TIMEPEREND = M.TIMESTART;
    SGWF2MET1PSV(IGRID);
}

void GWF2MET1DA(int IGRID) {
    // The derived-list mask is laid on grid 1 and lives as long as its MET
    // data.
    if (IGRID == 1) GCDMODULE::GCDMASK.deallocate();
    met_records.release(IGRID);
}

void GWF2MET1VUV(int IGRID, int NLAY, int& NROW, int& NCOL, double& XMIN, double& XMAX, double& YMIN,
                 double& YMAX) {
    (void)NLAY;
    // Serial runs keep the whole grid and its coordinates.
    if (!gwf2bas7_util::parallel_run()) return;
    using namespace PKSMPI_ZOR;
    const auto program_error = [](int n) {
        // Every process has read the same input, so all of them stop here.
        vuv7mpi_stop::console(" Program error " + std::to_string(n) + " initializing VUV package for MPI");
        vuv7mpi_stop::error(" ");
    };
    // The checks run before any value changes. NROW and NCOL must still be those of the whole grid
    // here, and the width lists must not be empty because span_of reads d[0].
    if (GNROW == 0 || GNCOL == 0) program_error(1);
    if (GNCOL != NCOL || GNROW != NROW) program_error(2);
    if (GDELR.empty() || GDELC.empty()) program_error(3);

    SGWF2MET1PNT(IGRID);
    GWFMETMODULE_DATA& M = current();
    // From here on the caller's NCOL and NROW are those of this process's part, no longer of the
    // whole grid.
    NCOL = PARTNCOL(MYPROC, 2);
    NROW = PARTNROW(MYPROC, 2);

    // A list of one value, or of equal values, is an equidistant grid.
    const auto width = [](const std::vector<float>& d, int i) {
        return d.size() == 1 ? d[0] : d[static_cast<std::size_t>(i - 1)];
    };
    const auto all_equal = [](const std::vector<float>& d) {
        return std::adjacent_find(d.begin(), d.end(), std::not_equal_to<>()) == d.end();
    };
    // Equal widths are required within each direction, not between them: columns of 100 and rows
    // of 50 still give 0. One uneven direction makes span_of add up widths in both.
    M.IEQ = (all_equal(GDELR) && all_equal(GDELC)) ? 0 : 1;
    const bool eq = *M.IEQ == 0;
    // Sum of the widths of lines first..last; an equidistant grid takes a
    // count times the first width.
    const auto span_of = [&](const std::vector<float>& d, int first, int last) {
        // An empty range is a regular case: a process that starts at column 1 asks for columns 1
        // to 0 and gets no offset.
        if (last < first) return 0.0f;
        if (eq) return static_cast<float>(last - first + 1) * d[0];
        float s = 0.0f;
        for (int i = first; i <= last; ++i) s += width(d, i);
        return s;
    };

    // The whole grid's corner must be copied before COORD_XLL and COORD_YLL are overwritten below,
    // as the window sides and the upper-right corner are measured from it.
    const double xllg = M.COORD_XLL.value_or(0.0);
    const double yllg = M.COORD_YLL.value_or(0.0);
    if (M.COORD_XLL) M.COORD_XLLG = xllg;
    if (M.COORD_YLL) M.COORD_YLLG = yllg;
    if (M.COORD_XLL) M.COORD_XLL = xllg + span_of(GDELR, 1, PARTIC1(MYPROC, 2) - 1);
    // Rows are numbered from north to south, so the lower edge lies above the grid's by the rows
    // south of the part. With 10 rows of 100 and a last row of 6, rows 7 to 10 add 400.
    if (M.COORD_YLL) M.COORD_YLL = yllg + span_of(GDELC, PARTIR2(MYPROC, 2) + 1, GNROW);

    const float west = static_cast<float>(xllg) + span_of(GDELR, 1, PARTIC1(MYPROC, 1) - 1);
    const float south = static_cast<float>(yllg) + span_of(GDELC, PARTIR2(MYPROC, 1) + 1, GNROW);
    const float east = west + span_of(GDELR, PARTIC1(MYPROC, 1), PARTIC2(MYPROC, 1));
    const float north = south + span_of(GDELC, PARTIR1(MYPROC, 1), PARTIR2(MYPROC, 1));
    if (M.COORD_XUR) M.COORD_XURG = xllg + span_of(GDELR, 1, GNCOL);
    if (M.COORD_YUR) M.COORD_YURG = yllg + span_of(GDELC, 1, GNROW);

    // The window becomes its overlap with the process's block: the larger lower side and the
    // smaller upper side. A window of 1000 to 5000 on a block of 2000 to 9000 becomes 2000 to
    // 5000. If the two do not meet, the lower side ends up beyond the upper one.
    if (M.COORD_XLL_NB) M.COORD_XLL_NB = std::max(*M.COORD_XLL_NB, static_cast<double>(west));
    if (M.COORD_YLL_NB) M.COORD_YLL_NB = std::max(*M.COORD_YLL_NB, static_cast<double>(south));
    if (M.COORD_XUR_NB) M.COORD_XUR_NB = std::min(*M.COORD_XUR_NB, static_cast<double>(east));
    if (M.COORD_YUR_NB) M.COORD_YUR_NB = std::min(*M.COORD_YUR_NB, static_cast<double>(north));
    XMIN = M.COORD_XLL_NB.value_or(0.0);
    XMAX = M.COORD_XUR_NB.value_or(0.0);
    YMIN = M.COORD_YLL_NB.value_or(0.0);
    YMAX = M.COORD_YUR_NB.value_or(0.0);
    SGWF2MET1PSV(IGRID);
}

void GWF2MET1VUV_GETCRD(int& NROW, int& NCOL, double& XMIN, double& XMAX, double& YMIN, double& YMAX) {
    // No grid is selected here: the answer is for whichever grid is current, and both NROW and
    // NCOL are 0 when no grid data are set.
    const GWFMETMODULE_DATA& M = current();
    NROW = GLOBAL::g != nullptr ? GLOBAL::g->NUMROW : 0;
    NCOL = GLOBAL::g != nullptr ? GLOBAL::g->NUMCOL : 0;
    // Without a window the whole grid counts as the window.
    XMIN = M.COORD_XLL_NB.value_or(M.COORD_XLL.value_or(0.0));
    XMAX = M.COORD_XUR_NB.value_or(M.COORD_XUR.value_or(0.0));
    YMIN = M.COORD_YLL_NB.value_or(M.COORD_YLL.value_or(0.0));
    YMAX = M.COORD_YUR_NB.value_or(M.COORD_YUR.value_or(0.0));
}

void GWF2MET1EXTENT(int IGRID, int NCOL, int NROW, std::span<const double> DELR, std::span<const double> DELC) {
    SGWF2MET1PNT(IGRID);
    GWFMETMODULE_DATA& M = current();
    if (!M.COORD_XLL || !M.COORD_YLL) {
        met_stop(GLOBAL::g, "MET PACKAGE NEEDS COORD_XLL AND COORD_YLL, THE LOWER-LEFT CORNER OF THE GRID, IN MET FILE " +
                                package_file::of_slot(GLOBAL::g, M_GV2005_IU::IUMET));
    }
    // NCOL and NROW must be at least 1 and no larger than the spans, since the iterators found
    // here are dereferenced.
    const auto [rmin, rmax] = std::minmax_element(DELR.begin(), DELR.begin() + NCOL);
    const auto [cmin, cmax] = std::minmax_element(DELC.begin(), DELC.begin() + NROW);
    M.IEQ = (*rmin != *rmax || *cmin != *cmax) ? 1 : 0;

    const double xll = *M.COORD_XLL;
    const double yll = *M.COORD_YLL;
    // Edges are numbered from 0, one more than there are cells: column j lies between XEDGE(j-1)
    // and XEDGE(j).
    M.XEDGE.allocate({0, NCOL});
    M.YEDGE.allocate({0, NROW});
    if (*M.IEQ == 0) {
        M.COORD_XUR = xll + NCOL * DELR[0];
        M.COORD_YUR = yll + NROW * DELC[0];
        const float dx = static_cast<float>(*rmax);
        const float dy = static_cast<float>(*cmax);
        const double yur = *M.COORD_YUR;
        // Each edge is computed from the corner, not from its neighbour, so rounding does not
        // build up along the grid. With a corner at 1000 and a width of 25, edge 4 is 1100.
        for (int i = 0; i <= NCOL; ++i) M.XEDGE(i) = xll + static_cast<double>(static_cast<float>(i) * dx);
        // YEDGE starts at the northern side and decreases with the row number, matching the row
        // order; YEDGE(NROW) is the lower side.
        for (int i = 0; i <= NROW; ++i) M.YEDGE(i) = yur - static_cast<double>(static_cast<float>(i) * dy);
    } else {
        double sx = 0.0;
        for (int i = 0; i < NCOL; ++i) sx += DELR[static_cast<std::size_t>(i)];
        double sy = 0.0;
        for (int i = 0; i < NROW; ++i) sy += DELC[static_cast<std::size_t>(i)];
        M.COORD_XUR = xll + sx;
        M.COORD_YUR = yll + sy;
        M.XEDGE(0) = xll;
        for (int i = 1; i <= NCOL; ++i) M.XEDGE(i) = M.XEDGE(i - 1) + DELR[static_cast<std::size_t>(i - 1)];
        M.YEDGE(0) = *M.COORD_YUR;
        for (int i = 1; i <= NROW; ++i) M.YEDGE(i) = M.YEDGE(i - 1) - DELC[static_cast<std::size_t>(i - 1)];
    }
    SGWF2MET1PSV(IGRID);
}

void GWF2MET1ISS(int IGRID) {
    SGWF2MET1PNT(IGRID);
    GWFMETMODULE_DATA& M = current();
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // Stays 1 when no stress period is transient; a single ISSPER of 0 clears it.
    M.IALLSS = 1;
    for (int k = 1; k <= G.NPER; ++k) {
        if (G.ISSPER(k) == 0) M.IALLSS = 0;
    }
    SGWF2MET1PSV(IGRID);
}

void GWF2MET1IBOUND(vesk::ArrayView<int, 3> IBOUND, int NCOL, int NROW, int NLAY, int IGRID) {
    SGWF2MET1PNT(IGRID);
    const GWFMETMODULE_DATA& M = current();
    const bool west = M.IBOUND_FIXED_WEST.value_or(false);
    const bool east = M.IBOUND_FIXED_EAST.value_or(false);
    const bool north = M.IBOUND_FIXED_NORTH.value_or(false);
    const bool south = M.IBOUND_FIXED_SOUTH.value_or(false);
    if (!(west || east || north || south)) return;
    // In a partitioned run the sides of a process's grid are mostly cut
    // lines inside the whole grid: the outermost overlap ring (mask -1) is
    // not a side of the model and stays as it is.
    bool set[4] = {false, false, false, false};  // west, east, north, south
    const auto fix = [&](int j, int i, int k, int side) {
        // Inactive cells (0) and cells already at constant head (negative) are left alone. A
        // corner cell on two fixed sides is therefore set by the first side handled, and the
        // second does not count it in its set flag.
        if (IBOUND(j, i, k) <= 0) return;
        double mask = 1.0;
        VUV7MPIMASKBOUND(mask, j, i, k, NCOL, NROW);
        // The mask is a real number, so -1 is recognised by a threshold halfway to zero, not by an
        // equality test.
        if (mask <= -0.5) return;
        IBOUND(j, i, k) = -1;
        set[side] = true;
    };
    for (int k = 1; k <= NLAY; ++k) {
        if (west) for (int i = 1; i <= NROW; ++i) fix(1, i, k, 0);
        if (east) for (int i = 1; i <= NROW; ++i) fix(NCOL, i, k, 1);
        if (north) for (int j = 1; j <= NCOL; ++j) fix(j, 1, k, 2);
        if (south) for (int j = 1; j <= NCOL; ++j) fix(j, NROW, k, 3);
    }
    int nrproc = 1;
    VUV7MPIGETNRPROC(nrproc);
    // The messages report what this process changed: a side whose cells were all skipped prints
    // nothing, and a serial run prints none at all.
    if (nrproc > 1) {
        int rank = 0;
        VUV7MPIGETMYRANK(rank);
        static const char* const kSide[4] = {" WEST", " EAST", "NORTH", "SOUTH"};
        for (int s : {2, 3, 1, 0}) {
            if (set[s]) {
                vuv7mpi_stop::console(
                    fio::list_record({std::string("Setting ibound=-1 for ") + kSide[s] + " boundary", rank}));
            }
        }
    }
}

namespace gwf2met1 {

void advance_period_dates(const GLOBAL::GLOBAL_DATA& G, int KPER, int IGRID, double TIMEVAL, double PERLEN_DAYS) {
    SGWF2MET1PNT(IGRID);
    GWFMETMODULE_DATA& M = current();
    if (!M.TIMESTART) return;
    // In MODFLOW, ITMUNI 5 means years, which have no fixed length in days. The stop applies only
    // when a start time exists, because the test above returns first.
    if (G.ITMUNI == 5) {
        listing_out::line(G.IOUT, fio::list_record({"ERROR. ITMUNI = 5 is not allowed using MET1 package."}));
        USTOP(" ");
    }
    // Steady-state periods take no calendar time: end time and both labels stay as the last
    // transient period left them.
    if (G.ISSPER(KPER) == 0) {
        M.TIMEPEREND = TIMEVAL + PERLEN_DAYS;
        // The old end label must be moved before the new one is written below, so that consecutive
        // transient periods join without a gap.
        M.CDATEPERBEGIN = M.CDATEPEREND;
        int idate = 0;
        int ih = 0;
        int im = 0;
        int is = 0;
        CFN_MJD2DATEHMS(*M.TIMEPEREND, idate, ih, im, is);
        // Gives 14 digits, yyyymmddhhmmss: 1 May 2004 at 06:00:00 becomes 20040501060000. The
        // label made from the start time has 8 digits, so readers must accept both lengths.
        M.CDATEPEREND = listing_out::edit("(I8,3I2.2)", {idate, ih, im, is});
    }
    SGWF2MET1PSV(IGRID);
}

bool met_active(const GLOBAL::GLOBAL_DATA& G) {
    // The order of the tests matters: IPKUNIT may be indexed only once it is allocated.
    return G.IPKUNIT.allocated() && G.IPKUNIT(M_GV2005_IU::IUMET) > 0 && GWFMETMODULE::g != nullptr;
}

bool labels_are_dates(const GLOBAL::GLOBAL_DATA& G, int IGRID) {
    if (!G.IPKUNIT.allocated() || G.IPKUNIT(M_GV2005_IU::IUMET) <= 0) return true;
    SGWF2MET1PNT(IGRID);
    const GWFMETMODULE_DATA* M = GWFMETMODULE::g;
    // Labels are something other than dates in one case: SAVEDATE is 0 and a start time is known.
    // A missing SAVEDATE counts as 1. Note that the call above has made IGRID the current grid.
    return M == nullptr || !(M->SAVEDATE.value_or(1) == 0 && M->TIMESTART);
}

void check_period_date(const GLOBAL::GLOBAL_DATA& G, int KPER, const std::string& date, bool from_met) {
    // A blank label is a period without a date: nothing reads it as one.
    if (text_fields::trim(date).empty()) return;
    std::string shifted = date;
    CFN_S_TRIM(shifted);
    int idate = 0;
    std::string err;
    // Only the first 8 characters are read as the date, so a label that goes on with hours,
    // minutes and seconds passes as well. The trimming works on a copy; the caller's label is
    // unchanged.
    const std::string head = vuv7mpiutl::field(shifted, 8);
    if (fio::read_formatted(std::string_view(head), fio::cached_format("(I8)"), {&idate}, &err) != 0) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Error cannot read date " + text_fields::trim(shifted) + " (stress period " +
                                         std::to_string(KPER) + ", " + met_date_source(G, from_met) + ")",
                                     2);
    }
    (void)VESK_UTL::VESK_UTL_IDATETOJDATE(
        idate, met_date_source(G, from_met) + " (stress period " + std::to_string(KPER) + ")");
}

std::string current_date(const GLOBAL::GLOBAL_DATA& G, int IGRID, int KPER) {
    SGWF2MET1PNT(IGRID);
    // Without a MET file every date is the period's date word.
    static const GWFMETMODULE_DATA kNoMet{};
    const GWFMETMODULE_DATA& M = GWFMETMODULE::g != nullptr ? *GWFMETMODULE::g : kNoMet;
    // A steady-state period returns its own label at once, neither trimmed nor checked as a date.
    if (G.ISSPER(KPER) != 0) return G.PERDATE(KPER, 1);

    // Computed dates need a start time; without one the period's own label
    // is its date, as with SAVEDATE 1.
    const bool from_met = M.SAVEDATE.value_or(1) == 0 && M.CDATEPERBEGIN.has_value();
    // CDATEPERBEGIN belongs to the transient period last passed to advance_period_dates, not to
    // KPER, so that routine must have run for KPER before this call.
    std::string date = from_met ? *M.CDATEPERBEGIN : G.PERDATE(KPER, 1);
    if (!from_met) CFN_S_TRIM(date);
    check_period_date(G, KPER, date, from_met);
    SGWF2MET1PSV(IGRID);
    return date;
}

}  // namespace gwf2met1
