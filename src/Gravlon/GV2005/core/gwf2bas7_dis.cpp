// Discretization: grid size, units, confining beds, cell sizes, elevations
// and the stress-period table of one grid.
#include <cstdint>
#include <string>
#include <vector>

#include "listing_out.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2met1.hpp"
#include "utl7.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_xch.hpp"
#include "vesk_array.hpp"
#include "text_fields.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

using gwf2bas7_util::word;

namespace {

constexpr int kBasDisLine = 200;

// Stop after a discretization error whose message is already in the
// listing file; the console names the file.
[[noreturn]] void dis_stop(int iu) {
    USTOP("Error in discretization file " + fio::unit_name(iu));
}

// A count of the first line that must be at least 1.
void check_count(int value, const char* name, const char* what, int iu, int iout) {
    if (value >= 1) return;
    const std::string msg = std::string(" ") + what + " (" + name + ") MUST BE AT LEAST 1, BUT IS " +
                            std::to_string(value) + " IN FILE " + fio::unit_name(iu);
    listing_out::line(iout, " ");
    listing_out::line(iout, msg);
    listing_out::line(iout, " -- STOP EXECUTION (SGWF2BAS7ARDIS)");
    USTOP(msg.substr(1));
}

// Cells of the grid against what the machine can hold.
void check_grid_size(const GLOBAL::GLOBAL_DATA& G, int iu, int iout) {
    const long long layer = static_cast<long long>(G.NUMROW) * G.NUMCOL;  // counts are at least 1 here
    long long cells = 0;
    const bool overflow = __builtin_mul_overflow(layer, static_cast<long long>(G.NLAY), &cells);
    if (!overflow && vesk::cells_fit_machine(cells)) return;
    const std::string count = overflow ? std::to_string(G.NLAY) + " x " + std::to_string(layer) : std::to_string(cells);
    const std::string msg = " GRID OF " + count + " CELLS IN FILE " + fio::unit_name(iu) +
                            " NEEDS MORE MEMORY THAN THIS MACHINE HAS";
    listing_out::line(iout, " ");
    listing_out::line(iout, msg);
    listing_out::line(iout, " -- STOP EXECUTION (SGWF2BAS7ARDIS)");
    USTOP(msg.substr(1));
}

// A date word of a period line: brackets, where the input writers put them,
// are dropped; upper case; 14 characters.
std::string period_date(std::string w, int istart, int istop, int L) {
    if (istart == L && istop == L) return std::string(14, ' ');  // no word
    if (!w.empty() && w.front() == '[') w.erase(0, 1);
    if (!w.empty() && w.back() == ']') w.pop_back();
    w.resize(14, ' ');
    return w;
}

// A date word as the time series at the end of the run read it: one
// integer (yyyymmdd or yyyymmddhhmmss).
bool reads_as_date(const std::string& w) {
    const std::string t = text_fields::trim(w);
    std::int64_t v = 0;
    return !t.empty() && fio::read_list(t, {&v}) == 0;
}

// Partition of the grid over the processes and the MET coordinates of
// this process's part. Nothing changes in a serial run.
// From here on the grid of this process is its box with overlap.
void dis_partition(GLOBAL::GLOBAL_DATA& G, int IGRID, int IOUT) {
    if (gwf2bas7_util::parallel_run()) {
        VUV7MPIPART(G.NUMCOL, G.NUMROW, G.NLAY, G.IPKUNIT(M_GV2005_IU::IUVUV), IOUT);
        if (G.IPKUNIT(M_GV2005_IU::IUMET) > 0) {
            double xmin = 0.0;
            double xmax = 0.0;
            double ymin = 0.0;
            double ymax = 0.0;
            GWF2MET1VUV(IGRID, G.NLAY, G.NUMROW, G.NUMCOL, xmin, xmax, ymin, ymax);
        }
        VUV7MPISETRCL(G.NLAY, G.NUMROW, G.NUMCOL);
        VUV7MPILXCHINI();
        using namespace PKSMPI_ZOR;
        G.OWNC1 = PARTIC1(MYPROC, 1) - PARTIC1(MYPROC, 2) + 1;
        G.OWNC2 = PARTIC2(MYPROC, 1) - PARTIC1(MYPROC, 2) + 1;
        G.OWNR1 = PARTIR1(MYPROC, 1) - PARTIR1(MYPROC, 2) + 1;
        G.OWNR2 = PARTIR2(MYPROC, 1) - PARTIR1(MYPROC, 2) + 1;
    } else {
        G.OWNC1 = 1;
        G.OWNC2 = G.NUMCOL;
        G.OWNR1 = 1;
        G.OWNR2 = G.NUMROW;
    }
}

// Confining-bed flags, one per layer, free format; the bottom numbering
// of layers and beds and the grid arrays of the file.
void dis_beds_and_arrays(GLOBAL::GLOBAL_DATA& G, int IN, int IOUT) {
    G.LAYBOT.allocate(G.NLAY);
    G.ICBDLAY.allocate(G.NLAY);
    {
        fio::UnitRecordSource src(IN);
        fio::ListReader rd(src);
        std::string err;
        const int ios =
            rd.read_array(std::span<std::int32_t>(G.ICBDLAY.data(), static_cast<std::size_t>(G.NLAY)), &err);
        if (ios != 0) fio::fatal(IN, err.empty() ? fio::ios_text(ios) : err);
    }
    G.ICBDLAY(G.NLAY) = 0;
    listing_out::line(IOUT, fio::list_record({"Confining bed flag for each layer:"}));
    listing_out::lines(IOUT, "(20I4)", std::vector<fio::FValue>(G.ICBDLAY.begin(), G.ICBDLAY.end()));

    G.NUMCBD = 0;
    for (int K = 1; K <= G.NLAY; ++K) {
        G.LAYBOT(K) = K + G.NUMCBD;
        if (G.ICBDLAY(K) != 0) {
            ++G.NUMCBD;
            G.ICBDLAY(K) = G.NUMCBD;
        }
    }
    G.NUMBOT = G.NLAY + G.NUMCBD;

    G.DELR.allocate(G.NUMCOL);
    G.DELC.allocate(G.NUMROW);
    G.ZBOT.allocate(G.NUMCOL, G.NUMROW, {0, G.NUMBOT});
    G.PERLEN.allocate(G.NPER);
    G.NTSTEP.allocate(G.NPER);
    G.TSMULT.allocate(G.NPER);
    G.ISSPER.allocate(G.NPER);
    G.PERDATE.allocate(G.NPER, 3);
    G.PERDATE.fill(std::string(14, ' '));
}

// Column widths and row heights, then the elevations of layer tops,
// bottoms and beds.
void dis_sizes_and_elevations(GLOBAL::GLOBAL_DATA& G, int IN, int IOUT, int IGRID) {
    int nrproc = 1;
    VUV7MPIGETNRPROC(nrproc);
    if (nrproc < 2) {
        U1DREL(std::span<double>(G.DELR.data(), static_cast<std::size_t>(G.NUMCOL)), "                    DELR",
               G.NUMCOL, IN, IOUT);
        U1DREL(std::span<double>(G.DELC.data(), static_cast<std::size_t>(G.NUMROW)), "                    DELC",
               G.NUMROW, IN, IOUT);
    } else {
        // The partitioned grid takes its widths from the VUV file; the
        // discretization's own are checked all the same, as a serial run
        // of the same files checks them.
        std::vector<double> file_delr, file_delc;
        VUV7MPISETDELRDELC(G.DELR.data(), G.DELC.data(), G.NUMCOL, G.NUMROW, IN, IOUT, &file_delr, &file_delc);
        const auto check_file = [&](const std::vector<double>& d, const char* what) {
            for (std::size_t i = 0; i < d.size(); ++i) {
                if (d[i] > 0.0) continue;
                vesk::stop(1, " " + std::string(what) + " " + std::to_string(i + 1) + " IS NOT POSITIVE (" +
                                  listing_out::edit("(1P,G12.5)", {d[i]}) + ") IN FILE " + fio::unit_name(IN));
            }
        };
        check_file(file_delr, "WIDTH (DELR) OF COLUMN");
        check_file(file_delc, "HEIGHT (DELC) OF ROW");
        VUV7MPICHECKDELRDELC(file_delr, file_delc, IN);
    }
    // A column or row without width gives cells without area and
    // conductances that divide by zero: the grid is refused.
    // The message numbers the column or row in the whole grid, and names
    // the file the widths came from (a partitioned grid's are the VUV
    // file's).
    const std::string source = nrproc < 2 || PKSMPI_ZOR::VUVFILE.empty() ? fio::unit_name(IN) : PKSMPI_ZOR::VUVFILE;
    const auto check_sizes = [&](const vesk::Array<double, 1>& d, const char* what, int n, int (*whole)(int)) {
        for (int i = 1; i <= n; ++i) {
            if (d(i) > 0.0) continue;
            const std::string msg = std::string(what) + " " + std::to_string(whole(i)) + " IS NOT POSITIVE (" +
                                    listing_out::edit("(1P,G12.5)", {d(i)}) + ") IN FILE " + source;
            vesk::stop(1, " " + msg);  // main shows it on the console and in the listing
        }
    };
    check_sizes(G.DELR, "WIDTH (DELR) OF COLUMN", G.NUMCOL, gwf2bas7_util::global_col);
    check_sizes(G.DELC, "HEIGHT (DELC) OF ROW", G.NUMROW, gwf2bas7_util::global_row);

    if (G.IPKUNIT(M_GV2005_IU::IUMET) > 0) {
        GWF2MET1EXTENT(IGRID, G.NUMCOL, G.NUMROW,
                       std::span<const double>(G.DELR.data(), static_cast<std::size_t>(G.NUMCOL)),
                       std::span<const double>(G.DELC.data(), static_cast<std::size_t>(G.NUMROW)));
    }

    // Elevations, read straight into their slices of ZBOT.
    U2DREL(utl7::layer(G.ZBOT, 0), "TOP ELEVATION OF LAYER 1", G.NUMROW, G.NUMCOL, 0, IN, IOUT);
    for (int K = 1; K <= G.NLAY; ++K) {
        U2DREL(utl7::layer(G.ZBOT, G.LAYBOT(K)), "  MODEL LAYER BOTTOM EL.", G.NUMROW, G.NUMCOL, K, IN, IOUT);
        if (G.ICBDLAY(K) != 0) {
            U2DREL(utl7::layer(G.ZBOT, G.LAYBOT(K) + 1), "BOT. EL. OF QUASI-3D BED", G.NUMROW, G.NUMCOL, K, IN,
                   IOUT);
        }
    }
}

// Stress periods, one line each, and the kind of simulation they make.
void dis_periods(GLOBAL::GLOBAL_DATA& G, int IN, int IOUT, int IGRID) {
    std::string LINE;
    int LLOC = 1;
    int ISTART = 0;
    int ISTOP = 0;
    int N = 0;
    float R = 0.0f;
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " STRESS PERIOD     LENGTH       TIME STEPS     MULTIPLIER FOR DELT    SS FLAG");
    listing_out::line(IOUT, " " + std::string(76, '-'));
    bool anyss = false;
    bool anytr = false;
    // A transient period's label is its date unless the MET file computes
    // the dates; a label that is no date stops here, before any time step,
    // rather than after the period's work.
    const bool check_dates = gwf2met1::labels_are_dates(G, IGRID);
    for (int k = 1; k <= G.NPER; ++k) {
        std::string rec;
        const int ios = fio::unit(IN).read_record(rec);
        if (ios != 0) fio::fatal(IN, ios);
        LINE = vuv7mpiutl::field(rec, kBasDisLine);
        LLOC = 1;
        URWORD(LINE, LLOC, ISTART, ISTOP, 3, N, G.PERLEN(k), IOUT, IN);
        URWORD(LINE, LLOC, ISTART, ISTOP, 2, G.NTSTEP(k), R, IOUT, IN);
        URWORD(LINE, LLOC, ISTART, ISTOP, 3, N, G.TSMULT(k), IOUT, IN);
        URWORD(LINE, LLOC, ISTART, ISTOP, 1, N, R, IOUT, IN);
        const std::string flag = word(LINE, ISTART, ISTOP);
        if (ISTART != kBasDisLine && flag == "TR") {
            G.ISSPER(k) = 0;
            anytr = true;
        } else if (ISTART != kBasDisLine && flag == "SS") {
            G.ISSPER(k) = 1;
            anyss = true;
        } else {
            listing_out::line(IOUT, " SSFLAG MUST BE EITHER \"SS\" OR \"TR\" -- STOP EXECUTION (SGWF2BAS7ARDIS)");
            dis_stop(IN);
        }

        std::string dates[3];
        for (int m = 0; m < 3; ++m) {
            URWORD(LINE, LLOC, ISTART, ISTOP, 1, N, R, IOUT, IN);
            const std::string w = word(LINE, ISTART, ISTOP);
            if (m == 0) {
                listing_out::lines(IOUT, "(1X,I8,1PG21.7,I7,0PF25.3,A11,A11)",
                     {k, G.PERLEN(k), G.NTSTEP(k), G.TSMULT(k), G.ISSPER(k) != 0 ? "SS" : "TR", w});
            }
            dates[m] = period_date(w, ISTART, ISTOP, kBasDisLine);
        }
        for (int m = 0; m < 3; ++m) G.PERDATE(k, m + 1) = dates[m];

        const char* msg = nullptr;
        if (G.NTSTEP(k) < 1) {
            msg = " THERE MUST BE AT LEAST ONE TIME STEP IN EVERY STRESS PERIOD";
        } else if (G.PERLEN(k) == 0.0f && G.ISSPER(k) == 0) {
            msg = " PERLEN MUST NOT BE 0.0 FOR TRANSIENT STRESS PERIODS";
        } else if (G.TSMULT(k) <= 0.0f) {
            msg = " TSMULT MUST BE GREATER THAN 0.0";
        } else if (G.PERLEN(k) < 0.0f) {
            msg = " PERLEN CANNOT BE LESS THAN 0.0 FOR ANY STRESS PERIOD";
        }
        if (msg != nullptr) {
            listing_out::line(IOUT, " ");
            listing_out::line(IOUT, msg);
            dis_stop(IN);
        }
        // A window with a beginning and no end cannot be matched with the
        // measurements; say so now rather than after the whole run.
        if (G.ISSPER(k) == 0 && reads_as_date(dates[1]) && !reads_as_date(dates[2])) {
            const std::string msg = " STRESS PERIOD " + std::to_string(k) + " OF FILE " + fio::unit_name(IN) +
                                    " HAS THE FROM-DATE " + text_fields::trim(dates[1]) +
                                    (text_fields::trim(dates[2]).empty()
                                         ? std::string(" BUT NO TO-DATE")
                                         : " BUT A TO-DATE THAT IS NO DATE: " + text_fields::trim(dates[2]));
            listing_out::line(IOUT, " ");
            listing_out::line(IOUT, msg);
            listing_out::line(IOUT, " -- STOP EXECUTION (SGWF2BAS7ARDIS)");
            USTOP(msg.substr(1));
        }
        if (G.ISSPER(k) == 0 && check_dates) gwf2met1::check_period_date(G, k, G.PERDATE(k, 1), false);
    }

    if (G.IPKUNIT(M_GV2005_IU::IUMET) > 0) GWF2MET1ISS(IGRID);

    listing_out::line(IOUT, "");
    if (anytr && !anyss) {
        G.ISIMTYP = 1;
        listing_out::line(IOUT, " TRANSIENT SIMULATION");
    } else if (anyss && !anytr) {
        G.ISIMTYP = 0;
        listing_out::line(IOUT, " STEADY-STATE SIMULATION");
    } else {
        G.ISIMTYP = -1;
        listing_out::line(IOUT, " COMBINED STEADY-STATE AND TRANSIENT SIMULATION");
    }
}

}  // namespace

void SGWF2BAS7ARDIS(int IUDIS, int IOUT, int IGRID, bool& TBCHECK) {
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IN = G.IPKUNIT(IUDIS);
    if (IN < 1) {
        listing_out::line(IOUT, fio::list_record({"DIS file must be specified for Gravlon to run"}));
        USTOP(" ");
    }

    listing_out::line(IOUT, " ");
    listing_out::lines(IOUT, "(1X,'DISCRETIZATION INPUT DATA READ FROM UNIT ',I4)", {IN});

    // First line: NLAY NROW NCOL NPER ITMUNI LENUNI [options].
    std::string LINE(kBasDisLine, ' ');
    URDCOM(IN, IOUT, LINE);
    int LLOC = 1;
    int ISTART = 0;
    int ISTOP = 0;
    int N = 0;
    float R = 0.0f;
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, G.NLAY, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, G.NUMROW, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, G.NUMCOL, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, G.NPER, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, G.ITMUNI, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, G.LENCODE, R, IOUT, IN);

    // A grid or calendar without cells or periods cannot be simulated; a
    // blank first line (all six numbers 0) ends here too.
    check_count(G.NLAY, "NLAY", "NUMBER OF LAYERS", IN, IOUT);
    check_count(G.NUMROW, "NROW", "NUMBER OF ROWS", IN, IOUT);
    check_count(G.NUMCOL, "NCOL", "NUMBER OF COLUMNS", IN, IOUT);
    check_count(G.NPER, "NPER", "NUMBER OF STRESS PERIODS", IN, IOUT);
    check_grid_size(G, IN, IOUT);

    dis_partition(G, IGRID, IOUT);

    // Options after the six numbers.
    TBCHECK = false;
    while (LLOC < kBasDisLine) {
        URWORD(LINE, LLOC, ISTART, ISTOP, 1, N, R, IOUT, IN);
        if (ISTART == kBasDisLine) break;
        if (word(LINE, ISTART, ISTOP) == "TBCHECK") {
            TBCHECK = true;
            listing_out::line(IOUT, "          Applying top/bot check");
        }
    }

    listing_out::lines(IOUT, "(1X,I4,' LAYERS',I10,' ROWS',I10,' COLUMNS')", {G.NLAY, G.NUMROW, G.NUMCOL});
    listing_out::lines(IOUT, "(1X,I4,' STRESS PERIOD(S) IN SIMULATION')", {G.NPER});

    if (G.ITMUNI < 0 || G.ITMUNI > 5) G.ITMUNI = 0;
    static const char* const time_units[] = {"UNDEFINED", "SECONDS", "MINUTES", "HOURS", "DAYS", "YEARS"};
    listing_out::line(IOUT, std::string(" MODEL TIME UNIT IS ") + time_units[G.ITMUNI]);
    if (G.LENCODE < 0 || G.LENCODE > 3) G.LENCODE = 0;
    static const char* const length_units[] = {"UNDEFINED", "FEET", "METERS", "CENTIMETERS"};
    listing_out::line(IOUT, std::string(" MODEL LENGTH UNIT IS ") + length_units[G.LENCODE]);

    dis_beds_and_arrays(G, IN, IOUT);

    dis_sizes_and_elevations(G, IN, IOUT, IGRID);

    dis_periods(G, IN, IOUT, IGRID);
}
