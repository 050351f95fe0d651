#pragma once
// The flow model as a component of a coupled run: its run state, the entries
// through which the driver initialises it, steps it through time, iterates
// it and finishes it, and the queries the driver makes of every run.
//
// One simulation, as the driver runs it:
//
//     GV2005_INITCOMPONENT(args, st);            // banner, name file, basic package, start time
//     GV2005_GETCURRENTTIME(t, st);
//     GV2005_INITSIMULATION(t, st);              // solver check, every package's input
//     for (;;) {
//         GV2005_PREPARETIMESTEP(t, false, st);
//         GV2005_INITTIMESTEP(t, st, lastInPeriod);
//         GV2005_GETENDOFCURRENTTIMESTEP(tEnd, st);
//         do { GV2005_PERFORMITER(st, lim); GV2005_FINISHITER(conv, st); } while (!conv);
//         GV2005_FINISHTIMESTEP(st, lim, nNotConverged);
//         GV2005_GETBEGINOFNEXTTIMESTEP(t, st);
//         if (st == -1) break;                    // that was the last step
//     }
//     GV2005_FINISHSIMULATION(st);
//
// Status arguments are 0 for success (see Status below). The run state
// exists per grid (the model has one grid, NGRIDC is 1); M_GV2005_MAIN::g
// points at the current grid's record and every entry switches it
// (SGWF2INS1PNT) together with the grid data (SGWF2BAS7PNT), then hands the
// grid's data by reference to the package phases.
//
// The packages that take part are the rows of the package table
// (gv2005_packages.hpp). A name file that activates a package without a row
// is refused when the simulation is set up.
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "vesk_pest.hpp"
#include <array>
#include <memory>
#include <span>
#include <string>

// ---------------------------------------------------------------- run state

namespace M_GV2005_MAIN {

// Logicals of the run state are integers: -1 true, 0 false, tested by the
// lowest bit.
inline constexpr int LTRUE = -1;
inline constexpr int LFALSE = 0;
inline bool is_true(int l) { return (l & 1) != 0; }

// Highest grid number of the grid table.
inline constexpr int MAXGRID = grid_store::kMaxGrid;

// Status values of the entries.
enum Status : int {
    kOk = 0,
    kFailed = -1,     // time mismatch, solver problem, non-convergence at the end
    kLastStep = -1,   // no further time step (GV2005_PREPARETIMESTEP, GV2005_GETBEGINOFNEXTTIMESTEP)
    kTooManyGrids = 3,
};

// The run state of one grid. The snapshot of the state-save facility writes
// the counters in this order.
struct RunState {
    int NSOL = 0;      // number of solutes handed to stream, lake and gage packages
    int ISOLOUT = 0;   // solute output setting, never assigned here
    int IPERIOD = 0;   // stress period, 0 before the first
    int IPERDAT = 0;   // stress period handed to the packages
    int KSTEPN = 0;    // time step within the period, 0 at its start
    int KSTEPC = 0;    // time step handed to the packages
    int ITERNO = 0;    // outer iteration of the time step
    int ITERNC = 0;    // outer iteration handed to formulate and solve
    int ISOLCNV = 0;   // 1 when the solver met its criteria
    int LNKFMT = 0;    // transport link file: 0 unformatted, 1 formatted
    int LNKSTDY = 0;   // transport link file: 1 all periods steady
    int LNKUNIT = 0;   // transport link file unit, 0 none
    double TIMEVAL = 0.0;  // modified Julian date at which the current step begins
    int KPREPD = LFALSE;   // a next time step has been prepared
    int IRESTRP = LFALSE;  // the current time step has been finished
    int ICONVIT = LFALSE;  // the outer iteration converged (or reached MXITER)
    // Set by a package's formulate entry when a state of its own is still to
    // be judged on heads of the current step: the iteration then does not
    // end the step, whatever the solver said (MXITER still does). Cleared
    // before every formulate pass. A package that runs partitioned sets it
    // from values reduced over the processes, so that all of them agree.
    bool HOLDITER = false;
};

// Number of grids; every run has one.
inline int NGRIDC = 1;
// Unit of the name file (99 once the component is initialised).
inline int INAMUN = 0;
// Name of the name file (200 characters at most).
inline std::string NAMFILE;
// The two heading lines of the basic-package file (80 characters each).
inline std::array<std::string, 2> HEADTXT;
// Date and time at initialisation: year, month, day, minutes from UTC,
// hour, minute, second, millisecond.
inline std::array<int, 8> IBEGDT{};

// The current grid's run state.
inline RunState* g = nullptr;

// The package-type table: 100 four-character keys, blank-padded; entry s-1
// is the key of IPKUNIT slot s. The lower-case keys can never match a
// name-file type (types are upper-cased before the lookup).
const std::array<std::string, 100>& CUNIT();

}  // namespace M_GV2005_MAIN

// Set by the driver when its command line names a run file; read by input
// readers that treat translated input differently.
inline bool LRUNFILE = false;


// Creates the run state of a new grid (number NGRIDC) with every value 0,
// makes it current and records it. ISTAT 3 (with a console message) when the
// grid table is full.
void GV2005_ARGS(const std::string& ARGS, int& IGRID, int& ISTAT);
// TIMEVAL of grid IGRID from "-start*time yyyymmdd[.fraction]" in ARGS, else
// from the MET start date (at 00:00), else 1 January 2000.
void GV2005_ARGS_TIME(const std::string& ARGS, int IGRID);
// Records the current run state under grid IGRID.
void SGWF2INS1PSV(int IGRID);
// Makes grid IGRID's run state current.
void SGWF2INS1PNT(int IGRID);
// Releases grid IGRID's run state; pointers to it (the current one included)
// become null.
void SGWF2INS1DA(int IGRID);
// The listing-file unit of the current grid.
void GV2005_RETURNIOUT(int& IU);

// ------------------------------------------------------------ the entries

// Banner, run state, name file (first item of ARGS, quoted when it holds
// blanks), basic package and start time. ISTAT is non-zero when the grid
// table is full or ARGS holds no name; a name file that cannot be opened
// stops the run (status 2).
void GV2005_INITCOMPONENT(const std::string& ARGS, int& ISTAT);

// Checks that TIME is the model time, that exactly one solver is active and
// that every active package is available, then reads the input of every
// package and solver. ISTAT -1 on a time mismatch or a solver problem (the
// driver then ends the run); an unavailable package stops the run (status 1).
void GV2005_INITSIMULATION(double TIME, int& ISTAT);

// Takes over the driver's TIME and advances the period and step counters.
// ISTAT -1 when the simulation has no further step. A TIME before the model
// time, or a transient step that is repeated, restores the flow state saved
// at TIME; otherwise LSAVE saves it (both on the state-save file).
void GV2005_PREPARETIMESTEP(double TIME, bool LSAVE, int& ISTAT);

// Snapshots of the current grid on the state-save file: the run-state
// counters, NPER, NTSTEP, TSMULT, DELT, TOTIM, TPERIOD and TIME; HNEW;
// IBOUND; BUDVAL, as four unformatted records at the unit's position. The
// restore reads the four records there back, sets HPREV from the heads and
// stops (status 11) when they belong to another time value.
void GV2005_STATESAVE(double TIME);
void GV2005_STATERESTORE(double TIME);
// Stress-period input at the first step of a period, then the advance phase.
// ISTAT is always 0; LPEREND is true at the last step of a period.
void GV2005_INITTIMESTEP(double TIME, int& ISTAT, bool& LPEREND);
// The console line of a time step (the driver calls it on the master).
void GV2005_WRITETIMESTEP(int ISTEP, int IDATE, int IHOUR, int IMINUTE, int ISECOND);

// One outer iteration: formulate (GV2005_INITITER) and solve. IRES -1 when an
// all-steady simulation is asked for an iteration beyond MXITER (nothing is
// done then). LMAXITER is true once ITERNO has reached MXITER.
void GV2005_PERFORMITER(int& IRES, bool& LMAXITER);
// The formulate phase of every grid; IRES is always 0.
void GV2005_INITITER(int& IRES);
// LCONV is true when every grid's outer iteration converged; IRES is 0.
void GV2005_FINISHITER(bool& LCONV, int& IRES);

// Output control, budgets and output of the step; a step that ended at
// MXITER without solver convergence stops the run (status 99) when its
// budget discrepancy exceeds STOPERROR, else it counts in NNOTCONV and the
// run goes on. IRES is always 0.
void GV2005_FINISHTIMESTEP(int& IRES, bool LMAXITER, int& NNOTCONV);

// End-of-run report, release of every package and of the run state. IRES -1
// when the last solve did not converge.
void GV2005_FINISHSIMULATION(int& IRES);

// ------------------------------------------------------------ model time

// TIMEVAL of grid 1.
void GV2005_GETCURRENTTIME(double& TIME, int& ISTAT);
// TIMEVAL plus the current step's length in days (grid 1).
void GV2005_GETENDOFCURRENTTIMESTEP(double& TIME, int& ISTAT);
// Start of the next step (TIMEVAL itself while the current one is not
// finished); ISTAT -1 when the current step is the last of the simulation.
void GV2005_GETBEGINOFNEXTTIMESTEP(double& TIME, int& ISTAT);
// True when grid IGRID's counters stand on (or beyond) the last step.
bool GV2005_LASTTIMESTEP(int IGRID);
// From-date and to-date words of the current stress period, blank-padded to
// the size of the texts (256 when they are empty).
void GV2005_GETFROMDATETODATE(std::string& FROMDATE, std::string& TODATE);
// Length of the current time step of grid IGRID in days: 0 in a steady
// period, -1 beyond the last step.
double SUTL_GETTIMESTEPLENGTH(int IGRID);
// Length of the current stress period of grid IGRID in days.
double SUTL_GETLENGTHTOTALSTRESSPERIOD(int IGRID);
// MET dates of a new stress period of grid IGRID.
void GWF2MET1ST(int KPER, int IGRID);

// --------------------------------------------- queries of every driver run

// N = NGRIDC; true when there is a grid.
bool GV2005_PUTNUMBEROFGRIDS(int& N);
// Whether the layer-property flow package is active.
bool GV2005_PUTLPFACTIVE(int IGRID, bool& LACTIVE);
// Whether every stress period is steady state; false when the discretization
// was never read.
bool GV2005_PUTSIMULATIONTYPE(int IGRID, bool& LALLSTEADY);
// The head of no-flow cells.
bool GV2005_PUTHEADNOFLO(int IGRID, float& HNOFLO);
// The MET folders "RESULTDIR" and "VPESTPDIR" of grid 1, each only when
// given (blank-padded or cut to the text's size); otherwise left as they are.
void GV2005_GETSAVEPATH_TS(std::string& RESULTDIR, std::string& VPESTDIR);

// ------------------------------------- exchange with the coupled models
//
// Put routines hand a quantity out of the flow model, Get routines take one
// in; all are true on success. The names the coupled models call keep two
// exceptions: GV2005_PUTGRVKRVRIVERSTOSKIP takes a list in (the river
// subsystems whose exchange is skipped), and the getters of the model time and
// of the run's dates and folders (GV2005_GETCURRENTTIME,
// GV2005_GETENDOFCURRENTTIMESTEP, GV2005_GETBEGINOFNEXTTIMESTEP,
// GV2005_GETFROMDATETODATE, GV2005_GETSAVEPATH_TS, above) hand values out.
// Cells are three integers each (layer, row, column). A coupling map
// (POSITIONS, ENDS) names the values of element i: VALUES(POSITIONS(j)) for j
// = ENDS(i-1)+1 .. ENDS(i), ENDS(0) = 0. NODATA is the driver's no-data value.
// A position outside the values prints "Error: coupling node index out of
// range" and stops (status 1).

// Unsaturated zone.
bool GV2005_PUTGRIDDIMENSIONS(int IGRID, int& NROW, int& NCOL, int& NLAY);
bool GV2005_PUTGRVTVKNUMBEROFIDS(int IGRID, int& IDMIN, int& IDMAX, int& N);
bool GV2005_PUTGRVTVKIDS(int IGRID, std::span<int> IDS);
bool GV2005_PUTGRVTVKCELLS(int IGRID, std::span<int> CELLS);
bool GV2005_PUTPWTACTIVE(int IGRID, bool& LACTIVE);
bool GV2005_GETPESTFLAG(bool LPEST);
// HEADS(i) = HNEW of cell i in single precision; NODATA for layer 0 and
// no-flow cells.
bool GV2005_PUTHEADS(int IGRID, std::span<const int> CELLS, int N, std::span<float> HEADS, float NODATA);
// DXCFLX(i) = sum of the values of element i divided by DELT (0 when none).
bool GV2005_GETUNSATURATEDZONEFLUX(int IGRID, int N, std::span<const float> VALUES, std::span<const int> POSITIONS,
                                   std::span<const int> ENDS, float NODATA);
// The primary storage of element i's cell becomes the sum of its values
// (kept when it has none). False for a position outside the values or a
// model without storage per cell.
bool GV2005_GETSTORAGEFACTORLPF(int IGRID, std::span<const float> VALUES, int N, std::span<const int> POSITIONS,
                                std::span<const int> ENDS, float NODATA);
bool GV2005_GETSTORAGEFACTOR(int IGRID, std::span<const float> VALUES, int N, std::span<const int> POSITIONS,
                             std::span<const int> ENDS, float NODATA);

// Surface water and solutes.
bool GV2005_GETDXCROOT(const std::string& ROOT);
// False for more than 100 subsystems.
bool GV2005_PUTGRVKRVRIVERSTOSKIP(int IGRID, int N, std::span<const int> LIST);
bool GV2005_PUTGRVKRVNUMBEROFIDS(int IGRID, int& N);
bool GV2005_PUTGRVKRVPVNUMBEROFIDS(int IGRID, int& N);
bool GV2005_PUTGRVKRVIDS(int IGRID, std::span<int> IDS);
bool GV2005_PUTGRVKRVPVIDS(int IGRID, std::span<int> IDS);
bool GV2005_PUTGRVKRVCELLS(int IGRID, std::span<int> CELLS);
// Level of record i: the last value of its window (no level when none).
bool GV2005_GETLSWLEVELS(int IGRID, std::span<const float> VALUES, int N, std::span<const int> POSITIONS,
                         std::span<const int> ENDS, float NODATA);
bool GV2005_GETPVLEVELS(int IGRID, std::span<const float> VALUES, int N, std::span<const int> POSITIONS,
                        std::span<const int> ENDS, float NODATA);
// Per requested cell (its layer ignored) the sum over the selected reaches
// or drains in its column and row, NODATA where none lies; per area when
// PERAREA. River hand-outs select by subsystem and need the RSUBSYS column
// (the salt selection also RCONC), drain subsystems DSUBSYS: a list without
// it stops the run naming the file.
bool GV2005_PUTRIVERFLUX(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA, int NLIST1,
                         std::span<const int> LIST1, int NLIST2, std::span<const int> LIST2, bool PERAREA, bool SALT);
bool GV2005_PUTDRAINFLUX(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                         bool PERAREA);
bool GV2005_PUTSALTFLUX(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA, int NLIST2,
                        std::span<const int> LIST2);
bool GV2005_PUTRIVERFLUXSUBSYS(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                               bool PERAREA, int ISUB);
bool GV2005_PUTDRAINFLUXSUBSYS(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                               bool PERAREA, int ISUB);
// False when two reaches of the subsystem share a column and row (the
// first one's stage is handed out).
bool GV2005_PUTRIVERSTAGESUBSYS(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                                int ISUB);
// The flow below layer 1 for layer-1 cells; false, with a message, for a
// model without the block-centred flow package.
bool GV2005_PUTSEEPAGEFLUX(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                           bool PERAREA);

// ------------------------------------- head time series at measurement points
//
// The points are those of the measurement files in TSVAR; a negative file
// count asks for heads interpolated from the 3 by 3 cells around a point.

// Recomputes every point's active flag (weight not 0, layer 0 to NLAY and,
// in a parallel or parameter-estimation run, strictly inside the MET
// window) and locates active points without a cell; a point off the grid or
// (layer 1 or more) in an inactive cell becomes inactive. False without the
// MET package, its window corners or its cell edges.
bool GV2005_TIMESERIEINIT(int IGRID, bool LPEST);
// HCALC of every active point: the head of its cell (layer 0: the first
// layer whose head is not HNOFLO) or the interpolated head. False when an
// active point has no cell.
bool GV2005_TIMESERIEGETHEAD(int IGRID);
// The head at (X, Y) interpolated from the 3 by 3 cells around (ICOL, IROW),
// layer ILAY (0: the first layer with a head), HNOFLO as no-data value.
float GV2005_TSERIE1HMEAN(double X, double Y, int ICOL, int IROW, int ILAY);
// The date label of the current stress period of grid IGRID (blank-padded
// to the size of DATE, 32 when empty); a transient period's label that does
// not begin with an 8-digit date stops the run ("Error cannot read date").
void GWF2GETCURRENTDATE(int IGRID, std::string& DATE);

namespace gv2005_comp {

// The stop of coupling_position for a position outside the values.
[[noreturn]] void coupling_position_out_of_range();
// The coupling-map position of window entry j, checked against the number of
// values (a stop with status 1 outside them). Inline: every exchange of
// values with the columns takes it once per record and iteration.
inline int coupling_position(std::span<const int> positions, int j, std::size_t nvalues) {
    const int p = j >= 1 && static_cast<std::size_t>(j) <= positions.size() ? positions[static_cast<std::size_t>(j - 1)] : 0;
    // A position beyond the values would read another element's memory.
    if (p < 1 || static_cast<std::size_t>(p) > nvalues) coupling_position_out_of_range();
    return p;
}
// The first window entry of element i.
inline int coupling_window_start(std::span<const int> ends, int i) {
    return i == 1 ? 1 : ends[static_cast<std::size_t>(i - 2)] + 1;
}

// Version texts handed to the basic package.
inline constexpr const char* kVersion = "1.0.0";
inline constexpr const char* kVersionName = "-2005";

// Whether the package table has a row for the slot whose package this build
// has.
bool slot_available(int slot);

// The elapsed-time report of the end of a run from the start and end stamps
// (year, month, day, minutes from UTC, hour, minute, second, millisecond):
// the end-date line and the elapsed-time line, each without the leading
// blank of the listing copy.
std::array<std::string, 2> elapsed_time_lines(const std::array<int, 8>& begin, const std::array<int, 8>& end);

// The time-unit factor from ITMUNI to days (0 and unknown codes: days).
double time_unit_days(int ITMUNI);

// The run state recorded under grid IGRID (null when there is none), read
// without switching the current one.
M_GV2005_MAIN::RunState* run_state(int IGRID);

// Hands the period and the model time of the run state down to the current
// grid's basic-package record, where the grid's readers and writers take
// them; called wherever they change.
void hand_down_time(const M_GV2005_MAIN::RunState& S);

}  // namespace gv2005_comp
