#pragma once
// MET package: per grid, the real-world coordinates of the grid and of its
// column and row edges, the window without buffer zone, the result folders
// and raster-output options, the sides whose cells become fixed heads, and a
// calendar start time from which the stress-period dates follow.
//
// Every scalar member is present or absent (std::optional): the MET file or
// a routine below makes it present. The current members are the record that
// GWFMETMODULE::g points to; SGWF2MET1PNT / SGWF2MET1PSV switch and record
// it per grid (grids 1 to 10), copying nothing.
#include <optional>
#include <span>
#include <string>

#include "vesk_array.hpp"

namespace GWFMETMODULE {

struct GWFMETMODULE_DATA {
    std::optional<std::string> METCOMMENT;   // text after COMMENT
    std::optional<std::string> COORD_DESCR;  // text after COORD_DESCR
    std::optional<int> SAVEDATE;             // 1 period date word, 0 computed date
    std::optional<int> IYEAR;
    std::optional<int> IMONTH;
    std::optional<int> IDAY;
    std::optional<int> IHOUR;
    std::optional<int> IMINUTE;
    std::optional<int> ISECOND;
    std::optional<double> TIMESTART;         // modified Julian date
    std::optional<double> TIMEPEREND;        // modified Julian date
    std::optional<std::string> CDATEPEREND;  // yyyymmdd, later yyyymmddhhmmss
    std::optional<std::string> CDATEPERBEGIN;
    std::optional<double> COORD_XLL;
    std::optional<double> COORD_YLL;
    std::optional<double> COORD_XUR;
    std::optional<double> COORD_YUR;
    std::optional<double> COORD_XLLG;
    std::optional<double> COORD_YLLG;
    std::optional<double> COORD_XURG;
    std::optional<double> COORD_YURG;
    std::optional<double> COORD_XLL_NB;
    std::optional<double> COORD_YLL_NB;
    std::optional<double> COORD_XUR_NB;
    std::optional<double> COORD_YUR_NB;
    std::optional<int> IALLSS;               // 1 all periods steady state
    std::optional<int> IEQ;                  // 0 equidistant grid, 1 otherwise
    std::optional<std::string> RESULTDIR;
    std::optional<std::string> VPESTPDIR;
    std::optional<std::string> DEBUGVGFDIR;
    std::optional<bool> IBOUND_FIXED_WEST;
    std::optional<bool> IBOUND_FIXED_EAST;
    std::optional<bool> IBOUND_FIXED_NORTH;
    std::optional<bool> IBOUND_FIXED_SOUTH;
    vesk::Array<double, 1> XEDGE;            // (0:NUMCOL), west to east
    vesk::Array<double, 1> YEDGE;            // (0:NUMROW), north to south
    std::optional<bool> SAVE_NO_BUF;
    std::optional<int> SAVEDOUBLE;           // 0 single, 1 double precision rasters
    std::optional<bool> WRITE_DEBUG_VGF;
    // Subsystems of the river and of the drain package in the current
    // period, handed over by those packages when they read it: the result
    // rasters of a package with one subsystem carry no subsystem number.
    int NRIVSUB = 0;
    int NDRNSUB = 0;
};

inline GWFMETMODULE_DATA* g = nullptr;

}  // namespace GWFMETMODULE

// Reads the MET file on unit IN for grid IGRID and records the members.
void GWF2MET1AR(int IN, int IGRID, int IOUT);
void SGWF2MET1PNT(int IGRID);
void SGWF2MET1PSV(int IGRID);
// Releases every member of the grid (and the derived-list mask of grid 1).
void GWF2MET1DA(int IGRID);
// Parallel runs: moves the coordinates to this process's part of the grid
// and returns that part's rows and columns in NROW and NCOL; the window
// without buffer comes back in XMIN, XMAX, YMIN, YMAX. Nothing in a serial run.
void GWF2MET1VUV(int IGRID, int NLAY, int& NROW, int& NCOL, double& XMIN, double& XMAX, double& YMIN,
                 double& YMAX);
// Rows and columns of the current members' grid and the window without
// buffer. The four window members must be present.
void GWF2MET1VUV_GETCRD(int& NROW, int& NCOL, double& XMIN, double& XMAX, double& YMIN, double& YMAX);
// IEQ, the upper-right corner and the edge arrays from the lower-left corner
// and the cell sizes. Needs COORD_XLL and COORD_YLL.
void GWF2MET1EXTENT(int IGRID, int NCOL, int NROW, std::span<const double> DELR, std::span<const double> DELC);
// IALLSS from ISSPER of the current GLOBAL grid.
void GWF2MET1ISS(int IGRID);
// Fixed sides: active cells of the chosen sides get IBOUND -1.
void GWF2MET1IBOUND(vesk::ArrayView<int, 3> IBOUND, int NCOL, int NROW, int NLAY, int IGRID);

namespace GLOBAL {
struct GLOBAL_DATA;
}

namespace gwf2met1 {

// The grid's record without making it current; null when the grid has none.
const GWFMETMODULE::GWFMETMODULE_DATA* record_of(int IGRID);

// The period-date step of the start of stress period KPER, given the
// component's time value TIMEVAL (modified Julian date of the start of the
// period's first time step) and the period's length in days. The component
// interface's GWF2MET1ST switches its run state to the grid and calls this
// with its TIMEVAL and the length of its current period.
void advance_period_dates(const GLOBAL::GLOBAL_DATA& G, int KPER, int IGRID, double TIMEVAL, double PERLEN_DAYS);

// The date label of stress period KPER (the component's IPERDAT) as
// GWF2GETCURRENTDATE returns it: a transient period's label, or with
// SAVEDATE 0 and a start time its computed begin date. A blank label is
// returned as it is: the period has no date.
std::string current_date(const GLOBAL::GLOBAL_DATA& G, int IGRID, int KPER);

// True when the date labels of grid IGRID's transient periods are their
// dates, that is unless the MET file computes the dates from its start time
// (SAVEDATE 0). The MET file must have been read.
bool labels_are_dates(const GLOBAL::GLOBAL_DATA& G, int IGRID);
// Stops unless DATE, the date of transient period KPER, is blank (no date)
// or begins with a valid date yyyymmdd. The message names the period and
// where the date came from: the MET start time (FROM_MET) or the period's
// line of the discretization file.
void check_period_date(const GLOBAL::GLOBAL_DATA& G, int KPER, const std::string& date, bool from_met);
// True when grid G has the MET package and its data is current.
bool met_active(const GLOBAL::GLOBAL_DATA& G);

}  // namespace gwf2met1

// ---------------------------------------------------------------- raster output
//
// Units declared "DATA(BINARYVGF)" (or "DATA(BINARYNC)") in the name file are
// never opened: budget terms and layer arrays saved on them are written as
// one VGF raster per layer on the MET grid, named from the entry's name, the
// budget label, the stress-period date and the layer, inside the MET result
// folder. The caller's values are never changed: the writers work on copies.

// Type 2 ("vgf") or 3 ("nc") and the index of the last table entry of unit
// IU with one of these modes; 0 and 0 when IU is no raster unit.
void MET1GETFILETYPE(int IU, int& ITYPE, int& IDX);
// A budget term of NCOL x NROW x NLAY values: HANDLED is true when the unit
// is a raster unit (and the term has been written for the layers that
// output control selected).
void MET1UBUDSV(const std::string& TEXT, int IU, std::span<const double> BUFF, int NCOL, int NROW, int NLAY,
                int IOUT, bool& HANDLED);
// One layer array of NCOL x NROW values; an array of a system of interbeds
// (SYSTEM above 0) in layer ILAY is named by its system.
void MET1ULASAV(const std::string& TEXT, int IU, std::span<const double> BUF, int NCOL, int NROW, int ILAY,
                bool& HANDLED, int SYSTEM = 0);
// The result file name of entry IDX, label TEXT, layer ILAY and extension
// EXT ("_sys<SYSTEM>" after the name for SYSTEM above 0). Makes the MET
// members of grid 1 current.
std::string MET1FNAME(int IDX, const std::string& TEXT, int ILAY, const std::string& EXT, int SYSTEM = 0);
// Writes NCOL x NROW values (row 1 the north row) as a raster on the MET
// grid of the current members; dry cells become HNOFLO. A failed write stops
// the run.
void MET1WRTVGF(const std::string& FNAME, std::span<const double> X, int NCOL, int NROW, double NODATA, int IOUT);
// Budget terms on NC units have no writer: they are reported as handled and
// nothing is written.
void MET1WRTNC();
