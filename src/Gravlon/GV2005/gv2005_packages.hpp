#pragma once
// The packages and solvers of the flow model in one table. Each row names a
// package once: its key in the name file, its slot of IPKUNIT and its entry
// for every phase it takes part in. The component's phase routines walk the
// table; a row is active while its slot holds a unit (the basic package,
// slot 0, always is).
//
// Phases and their order:
//   allocate-and-read   table order: a package may read the data of those
//                       allocated before it
//   period read         table order, except where a row names a package
//                       whose period input it reads (drains after rivers)
//   advance, formulate, solve, budget
//                       table order
//   observe             end of a time step, after the budgets and the
//                       budget table: observations and hydrographs, in
//                       table order
//   report              end of the simulation, before the release:
//                       comparison tables and save files of observations
//   release             reverse table order, so the basic package, which
//                       holds the grid, goes last
//
// Adding a package means adding one row to the table in gv2005_packages.cpp.
#include <span>
#include <vector>

#include "gv2005_comp.hpp"
#include "gwf2bas7zor.hpp"

namespace gv2005_comp {

// What a phase entry gets: the grid number, its run state and its grid data.
struct PhaseCall {
    int igrid;
    M_GV2005_MAIN::RunState& S;
    GLOBAL::GLOBAL_DATA& G;
};

using PhaseEntry = void (*)(const PhaseCall&);

enum class Phase { AllocateRead, PeriodRead, Advance, Formulate, Solve, Budget, Observe, Report, Release };

struct PackageRow {
    const char* key = "";  // name-file key
    int slot = 0;          // slot of IPKUNIT; 0 for the basic package
    PhaseEntry allocate_read = nullptr;
    PhaseEntry period_read = nullptr;
    PhaseEntry advance = nullptr;
    PhaseEntry formulate = nullptr;
    PhaseEntry solve = nullptr;
    PhaseEntry budget = nullptr;
    PhaseEntry observe = nullptr;
    PhaseEntry report = nullptr;
    PhaseEntry release = nullptr;
    // The slot of a package whose period input must be read before this
    // row's (0: none).
    int period_read_after = 0;
    // The slot of a package whose advance step must come before this row's
    // (0: none).
    int advance_after = 0;
    // The slot of a package whose formulate step must follow this row's
    // (0: none).
    int formulate_before = 0;
    // Runs also while its slot holds no unit (the entries then see unit 0):
    // the count of completed time steps that every observation package
    // reads is kept whether or not head observations are given.
    bool always = false;
    // Reads the whole grid's input and keeps its box in a partitioned run;
    // an active row without it refuses such a run.
    bool partitioned = false;
};

// Every row, in table order.
std::span<const PackageRow> package_table();

// The row of a slot; null when no package of the table has it.
const PackageRow* package_row(int slot);

// The rows with an entry for the phase, in the phase's order.
const std::vector<const PackageRow*>& phase_order(Phase phase);

// In a partitioned run, stops the run at the first active package that
// cannot keep its box; nothing in a serial run.
void refuse_unpartitioned(const vesk::Array<int, 1>& IPKUNIT);

// Runs the phase's entry of every active row, in the phase's order.
void run_phase(Phase phase, const PhaseCall& call);

}  // namespace gv2005_comp
