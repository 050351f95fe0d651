#pragma once
// Cells of the whole grid for the observation and hydrograph packages.
//
// Observations and hydrograph points name cells of the whole grid, and their
// results go to files that must not depend on how the grid is split over
// processes. In a partitioned run each cell belongs to the one process whose
// own box holds it. The interpolating packages (head observations,
// hydrographs) ask for the cells they read, every process receives each
// cell's values from its owner, and every process then computes every point
// alike: a serial run computes nothing differently, and every listing shows
// what the serial listing shows. The flow observations sum the terms of the
// cells each process owns and add the sums of all processes.
//
// The files the packages write (observation save files, the hydrograph file)
// are written by the master alone, under the name the name file gives, so
// they equal the serial run's files.
#include <vector>

#include "vesk_array.hpp"

namespace GLOBAL {
struct GLOBAL_DATA;
}

namespace obs_probe {

// True in a partitioned run.
bool partitioned();

// Extent and cell sizes of the whole grid (the grid itself in a serial run).
int grid_cols(const GLOBAL::GLOBAL_DATA& G);
int grid_rows(const GLOBAL::GLOBAL_DATA& G);
double col_width(const GLOBAL::GLOBAL_DATA& G, int col);
double row_height(const GLOBAL::GLOBAL_DATA& G, int row);

// True when this process owns cell (col, row) of the whole grid; lcol and
// lrow are then its local column and row.
bool owned(const GLOBAL::GLOBAL_DATA& G, int col, int row, int& lcol, int& lrow);

// A cell of the whole grid.
struct Cell {
    int col = 0;
    int row = 0;
    int lay = 0;
};

// The values of cells, each taken from the process that owns it.
struct Values {
    std::vector<double> head;
    std::vector<int> ibound;
    std::vector<double> strt;  // with_strt only
};

// Fills out with the values of the cells (current heads and cell status,
// and the starting heads when asked). Collective in a partitioned run: every
// process calls it with the same cells.
void fetch(const GLOBAL::GLOBAL_DATA& G, const std::vector<Cell>& cells, Values& out, bool with_strt = false);

// Sums X over all processes, in place. Nothing in a serial run. Collective.
void sum(std::vector<double>& x);
void sum(vesk::Array<float, 1>& x);

// True on the process that writes the shared output files.
bool writes_files();

// Makes unit IU, opened by the name file as this process's own file, the
// master's file under the name the name file gives; the other processes
// give up the unit and their own empty file. Nothing in a serial run, and
// nothing once done for the unit.
void master_file(int IU);

}  // namespace obs_probe
