#pragma once
// The packages and solvers of the flow model in one table. A row is a
// package's whole declaration: its key in the name file, its slot of
// IPKUNIT, its source, its entry for every phase it takes part in, the
// entries of its density form, whether it keeps state between steps, whether
// it can run partitioned and where its phases must stand against those of
// other packages, and the views it offers its readers. The package-type
// table of the name file (CUNIT), the refusals under variable density, under
// state save and in a partitioned run, and the readers of other packages'
// values (hydrographs, gages, flow observations, eliminated cells, the
// transport link file, the data exchange, the readers of layer-flow cells)
// all read the rows; the few fixed
// texts that still name packages are listed in docs/architecture.md, and the
// table tests hold them against the rows. A row is active while its slot
// holds a unit (the basic package, slot 0, always is).
//
// Phases and their order:
//   allocate-and-read   table order: a package may read the data of those
//                       allocated before it
//   period read         table order, except where a row names a package
//                       whose period input it reads (drains after rivers)
//   advance, formulate, solve, budget
//                       table order; in a variable-density run a row's
//                       density form takes the place of its advance,
//                       formulate and budget entries
//   link output         after the budgets, while the transport link file
//                       is open: the package's terms for the transport model
//   observe             end of a time step, after the budgets and the
//                       budget table: observations and hydrographs, in
//                       table order
//   report              end of the simulation, before the release:
//                       comparison tables and save files of observations
//   release             reverse table order, so the basic package, which
//                       holds the grid, goes last
//
// Adding a package means adding its source and one row to the table in
// gv2005_packages.cpp; a slot whose package is still to come has a row
// without a source, and a name file that names it is refused.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "flow_obs_points.hpp"
#include "gage_points.hpp"
#include "gv2005_comp.hpp"
#include "gwf2bas7zor.hpp"
#include "layer_cells.hpp"
#include "surface_levels.hpp"
#include "vuv7mpi_partition.hpp"
#include "water_link.hpp"

namespace gv2005_comp {

// The water link of a grid: what its streams, lakes and unsaturated zone
// hand each other (water_link.hpp). The table owns one per grid.
water_link::WaterLink& water_link_of(int igrid);

// What a phase entry gets: the grid number, its run state, its grid data,
// the partition of the grid over the processes (the serial partition in a
// serial run), which a package that runs partitioned asks instead of the
// MPI layer, and the grid's water link, through which alone the packages
// that exchange water reach each other.
struct PhaseCall {
    int igrid;
    M_GV2005_MAIN::RunState& S;
    GLOBAL::GLOBAL_DATA& G;
    const vuv7mpi::Partition& part = vuv7mpi::Partition::of_run();
    water_link::WaterLink& water = water_link_of(igrid);
};

using PhaseEntry = void (*)(const PhaseCall&);

enum class Phase {
    AllocateRead,
    PeriodRead,
    Advance,
    Formulate,
    Solve,
    Budget,
    LinkOutput,
    Observe,
    Report,
    Release
};

// A package in a variable-density run: the entries of its density form take
// the place of its formulate and budget entries (the heads are freshwater
// heads there, and the water it moves is weighed by its density). A package
// that cannot run with variable density is refused; one whose plain entries
// hold there as they stand says so (plain). Every row with a formulate or
// budget entry chooses one of the three: the table tests refuse a row that
// leaves its density form out, which would run its plain entries unseen.
struct DensityForm {
    PhaseEntry formulate = nullptr;
    PhaseEntry budget = nullptr;
    // The step's own settings (specified heads in the cells' own fluid).
    PhaseEntry advance = nullptr;
    bool refused = false;
    bool plain = false;
    // Whether the row chose its form: entries of its own, refused or plain.
    bool chosen() const { return formulate != nullptr || budget != nullptr || advance != nullptr || refused || plain; }
};

// A package's points in the hydrograph file: the hydrograph package's
// entries for them, each handed the package's own view of its values. The
// hydrograph row calls the hooks of the active rows in rank order, after its
// own head points; it names no package itself.
struct HydrographHooks {
    int rank = 0;  // place of the package's values in a record (lower first)
    void (*allocate_read)(const PhaseCall&, int in) = nullptr;
    void (*period_read)(const PhaseCall&, int in) = nullptr;  // first step of every period
    void (*values)(const PhaseCall&) = nullptr;               // end of every time step
};

// What a package shows the gages of itself: the gage row takes the views
// of the active rows that offer them and names no package itself.
struct GageHooks {
    gage::StreamReaches (*streams)(const PhaseCall&) = nullptr;
    gage::Lakes (*lakes)(const PhaseCall&) = nullptr;
};

// What a package tells the listing of the cells the solver eliminates:
// whether its current input acts on a cell (layer k, row i, column j; ib the
// cell's IBOUND before it was eliminated). The listing names the active rows
// whose packages do, in rank order; it names no package itself.
struct EliminatedCellHooks {
    int rank = 0;  // place of the package's key in a cell's line (lower first)
    bool (*acts_on)(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib) = nullptr;
};

// What a package shows a flow-observation row of itself: the row of slot
// observer takes the view of the active row that names it, and names no
// package itself.
struct FlowObservationHooks {
    int observer = 0;  // slot of the flow observations that take the view
    flow_obs::BoundaryList (*list)(int igrid) = nullptr;      // a boundary list's budget rates
    flow_obs::StreamReaches (*reaches)(int igrid) = nullptr;  // the stream package's reaches
    flow_obs::ConstantHeadTerms constant_head_terms = nullptr;  // its terms in constant-head flows
};

// What a package lets the surface-water exchange see and set of itself (the
// rivers' stages, the drains' elevations): the exchange's row takes the view
// of the active row of each kind and names no package itself.
struct SurfaceLevelHooks {
    sw_levels::Kind kind = sw_levels::Kind::River;
    sw_levels::Levels (*levels)(int igrid) = nullptr;
};

struct PackageRow {
    const char* key = "";  // name-file key (lower case: a slot no name file can name)
    int slot = 0;          // slot of IPKUNIT; 0 for the basic package
    // The package's own source, by the name of its header ("gwf2riv7.hpp");
    // null for a package this build does not have: a name file that names
    // it is refused.
    const char* source = nullptr;
    PhaseEntry allocate_read = nullptr;
    PhaseEntry period_read = nullptr;
    PhaseEntry advance = nullptr;
    PhaseEntry formulate = nullptr;
    PhaseEntry solve = nullptr;
    PhaseEntry budget = nullptr;
    PhaseEntry observe = nullptr;
    PhaseEntry report = nullptr;
    PhaseEntry release = nullptr;
    // Its terms in the transport model's link file.
    PhaseEntry link_output = nullptr;
    // Its points in the hydrograph file, or none.
    HydrographHooks hydrograph = {};
    // What it shows the gages, or nothing.
    GageHooks gage = {};
    DensityForm density = {};
    // Carries state from one time step to the next beyond its input
    // (accumulated observations, hydrograph series, compaction, lake and
    // stream storage, well states): a snapshot of state save holds heads,
    // cell status and the budget table only, so repeating a step would carry
    // the later step's state back. Refused while state save is on.
    bool keeps_state = false;
    // The slot of a package whose period input must be read before this
    // row's (0: none).
    int period_read_after = 0;
    // The slot of a package whose advance step must come before this row's
    // (0: none).
    int advance_after = 0;
    // The slot of a package whose formulate step must follow this row's
    // (0: none).
    int formulate_before = 0;
    // Place of its group among the link-file groups of a step (the reader
    // of the link file expects them in one order; 0: none).
    int link_rank = 0;
    // The parts of the water link its entries write and read; the phase
    // orders are checked against them (check_water_order).
    water_link::WaterUse water_use = {};
    // Runs also while its slot holds no unit (the entries then see unit 0):
    // the count of completed time steps that every observation package
    // reads is kept whether or not head observations are given.
    bool always = false;
    // Reads the whole grid's input and keeps its box in a partitioned run;
    // an active row without it refuses such a run.
    bool partitioned = false;
    // Applies its flux to the highest active cell of each column in this
    // run: the shields of the active rows then bracket its formulate and
    // budget steps.
    bool (*top_cell_flux)(const PhaseCall&) = nullptr;
    // Marks the cells that stop such a flux before that package's step
    // (IFLAG 0) and clears the marks after it (IFLAG 1): a lake that holds
    // water over a column takes its recharge and evapotranspiration.
    void (*shield)(const PhaseCall&, int iflag) = nullptr;
    // Whether its input acts on a cell the solver eliminates, or nothing.
    EliminatedCellHooks eliminated = {};
    // What it shows the flow observations, or nothing.
    FlowObservationHooks flow_obs = {};
    // What it lets the surface-water exchange set, or nothing.
    SurfaceLevelHooks surface_levels = {};
    // What a layer-flow package shows other packages of its cells (its
    // conductivities, specific yield and storage), or nothing.
    layer_cells::Cells (*cells)(int igrid) = nullptr;
};

// The active rows with hydrograph hooks, in the order of their ranks.
std::vector<const PackageRow*> hydrograph_rows(const vesk::Array<int, 1>& IPKUNIT);

// The stream reaches and the lakes the active rows show the gages (empty
// views where no active row offers them).
struct GageViews {
    gage::StreamReaches streams;
    gage::Lakes lakes;
};
GageViews gage_views(const PhaseCall& call);

// The active rows whose packages tell the listing of eliminated cells
// whether they act on a cell, in the order of their ranks.
std::vector<const PackageRow*> eliminated_cell_rows(const vesk::Array<int, 1>& IPKUNIT);

// The active row whose flow-observation hooks name the observer slot; null
// when there is none (the observed package is off or not in the model).
const PackageRow* observed_row(const vesk::Array<int, 1>& IPKUNIT, int observer);
// The unit of that row's package (0 when there is none), which the
// observations check before they read their input.
int observed_unit(const PhaseCall& call, int observer);
// The views of that row (empty views when there is none): the boundary list
// or the stream reaches it shows, and the terms it adds to constant-head
// flows.
flow_obs::BoundaryList observed_list(const PhaseCall& call, int observer);
flow_obs::StreamReaches observed_reaches(const PhaseCall& call, int observer);
flow_obs::ConstantHeadTerms constant_head_terms(const PhaseCall& call, int observer);

// The view of the active row whose surface-level hooks are of the kind; an
// empty view of the kind (not present) when there is none.
sw_levels::Levels surface_levels(const PhaseCall& call, sw_levels::Kind kind);

// The cells of the grid as the active layer-flow row shows them (the first
// in table order); an empty view (flow None) when no such row is active.
layer_cells::Cells layer_flow_cells(const PhaseCall& call);

// Every row, in table order.
std::span<const PackageRow> package_table();

// The row of a slot; null when the slot has none (no name-file key).
const PackageRow* package_row(int slot);

// The package-type table of the name file from the rows: 100 four-character
// keys, blank-padded; entry s-1 is the key of IPKUNIT slot s, blank where no
// row has the slot.
std::array<std::string, 100> package_keys();

// The rows with an entry for the phase, in the phase's order.
const std::vector<const PackageRow*>& phase_order(Phase phase);

// In a partitioned run, stops the run at the first active package that
// cannot keep its box, and a name file that does not activate exactly one
// solver as the serial run ends it; nothing in a serial run. IOUT is the
// listing unit.
void refuse_unpartitioned(const vesk::Array<int, 1>& IPKUNIT, int IOUT);

// Whether the name file activates exactly one solver package; when not, the
// listing (IOUT) and the console say so.
bool one_solver(const vesk::Array<int, 1>& IPKUNIT, int IOUT);

// The exit status of a run whose name file does not activate exactly one
// solver: the driver's for a simulation that could not start.
inline constexpr int kStatusNoSolver = 10;

// The keys of the active rows whose packages keep state between steps, each
// with a blank before it, in table order (empty when there is none).
std::string state_keepers(const vesk::Array<int, 1>& IPKUNIT);

// Whether an active row's package cannot run with variable density.
bool density_refused(const vesk::Array<int, 1>& IPKUNIT);

// The two lines of the refusal under variable density, which name every
// package that has no density form.
inline constexpr const char* kDensityRefusedLines[] = {"PWT,HUF2,LAK,FHB,RES,STR,IBS,ETS,DRT,UZF,SFR",
                                                       "MNW1,MNW2,SUB,SWT,SCR. Program terminated"};

// The phases in which the values of a part of the water link are written
// (water_link::kParts).
std::vector<Phase> water_written_in(water_link::Kind part);

// The first fault of phase orders against the water-link use of their rows:
// in a phase in which a part is written, a row that reads it in the same
// pass coming before a row that writes it. Empty when there is none. ORDER
// gives the rows of a phase in their order (phase_order for the table).
std::string check_water_order(const std::function<std::vector<const PackageRow*>(Phase)>& order);

// Runs the phase's entry of every active row, in the phase's order.
void run_phase(Phase phase, const PhaseCall& call);

// For a program that embeds the flow model to try damaged package files
// (the fuzz targets of the package readers, which keep what the tables
// held before a package defined its parameters): called before the
// allocate-and-read entry of every active row. None by default; null
// removes it.
using AllocateObserver = void (*)(const PackageRow& row, const PhaseCall& call);
void set_allocate_observer(AllocateObserver observer);

}  // namespace gv2005_comp
