#pragma once
// The partition of the model grid as the flow model's packages see it: one
// object that answers which cells of the local grid this process owns, moves
// between the local numbering and that of the whole grid, sums and takes
// maxima over the processes, and refreshes the overlap of a grid array.
// Packages ask it; they neither call the MPI layer nor read its module data.
//
// A serial run has the serial partition, one process holding the whole grid:
// every cell is its own, the numberings are the same, a sum or maximum is the
// value itself and there is no overlap to refresh. Package code therefore
// needs no branch for the serial case.
//
// Columns and rows are those of the local grid (in a partitioned run the
// process's box with its overlap) unless a name says "grid" (the whole
// grid). Operations marked collective must be called by every process at the
// same point; the serial partition returns from them at once.
#include <span>
#include <string>

namespace vuv7mpi {

class Partition {
public:
    // One process holding the whole grid.
    static const Partition& serial();
    // The partition of this run's grid: split over the processes once the
    // grid has been partitioned, the serial partition before that and in a
    // run of one process.
    static const Partition& of_run();

    // The grid is split over more than one process.
    bool split() const;

    // Own cell: in this process's box, not in its overlap.
    bool owns(int col, int row) const;
    // A cell of the whole grid becomes the local cell; false (column and row
    // 0) when it lies outside this process's box with overlap.
    bool to_local(int& col, int& row) const;
    // The whole grid's column and row of a local cell.
    int grid_col(int col) const;
    int grid_row(int row) const;
    // The whole grid's columns and rows, given the local grid's.
    int grid_cols(int local_cols) const;
    int grid_rows(int local_rows) const;

    // The name of this process's own file of an output that every process
    // writes for its part of the grid: the name itself unless split, else
    // the name by the run's per-process rule ("model.FTL" gives
    // "model.FTL.p001" on process 1).
    std::string file_name(const std::string& name) const;

    // Sums over the processes, in place, element by element. Collective.
    void sum(std::span<double> values) const;
    void sum(double& a, double& b) const;
    // Maxima over the processes, in place. Collective.
    void max(double& a, double& b) const;

    // Refreshes the overlap cells of a local grid array (column fastest,
    // layer by layer) from their owners. Collective.
    void refresh_overlap(std::span<double> values) const;
    void refresh_overlap(std::span<float> values) const;
    void refresh_overlap(std::span<int> values) const;

private:
    explicit Partition(bool split) : split_(split) {}
    bool split_;
};

}  // namespace vuv7mpi
