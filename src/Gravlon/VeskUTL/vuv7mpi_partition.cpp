// The partition object over the module data of the partition layer.
#include "vuv7mpi_partition.hpp"

#include "vesk_int.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_xch.hpp"

namespace vuv7mpi {

namespace {

using namespace PKSMPI_ZOR;

// The boxes exist once the grid has been partitioned, and only when there
// is more than one process.
bool grid_partitioned() { return MPIPAR != 0 && PARTIC1.allocated(); }

// The local cell's offsets in the whole grid.
int col_offset() { return PARTIC1(MYPROC, 2) - 1; }
int row_offset() { return PARTIR1(MYPROC, 2) - 1; }

}  // namespace

const Partition& Partition::serial() {
    static const Partition p(false);
    return p;
}

const Partition& Partition::of_run() {
    static const Partition p(true);
    return grid_partitioned() ? p : serial();
}

bool Partition::split() const { return split_; }

std::string Partition::file_name(const std::string& name) const {
    if (!split_) return name;
    std::string f = name;
    int n = static_cast<int>(f.size());
    VUV7MPIFNAME(f, n);
    return f;
}

bool Partition::owns(int col, int row) const {
    if (!split_) return true;
    const int gc = col + col_offset();
    const int gr = row + row_offset();
    return gc >= PARTIC1(MYPROC, 1) && gc <= PARTIC2(MYPROC, 1) && gr >= PARTIR1(MYPROC, 1) &&
           gr <= PARTIR2(MYPROC, 1);
}

bool Partition::to_local(int& col, int& row) const {
    if (!split_) return true;
    if (col >= PARTIC1(MYPROC, 2) && col <= PARTIC2(MYPROC, 2) && row >= PARTIR1(MYPROC, 2) &&
        row <= PARTIR2(MYPROC, 2)) {
        col -= col_offset();
        row -= row_offset();
        return true;
    }
    col = 0;
    row = 0;
    return false;
}

// An index read from a file that no grid holds stays at the end of the
// range rather than passing it with the offset.
int Partition::grid_col(int col) const {
    return split_ ? vesk::int_held(static_cast<long long>(col) + col_offset()) : col;
}
int Partition::grid_row(int row) const {
    return split_ ? vesk::int_held(static_cast<long long>(row) + row_offset()) : row;
}
int Partition::grid_cols(int local_cols) const { return split_ ? GNCOL : local_cols; }
int Partition::grid_rows(int local_rows) const { return split_ ? GNROW : local_rows; }

void Partition::sum(std::span<double> values) const {
    if (split_) VUV7MPIGXCHSUMD(values.data(), static_cast<int>(values.size()));
}

void Partition::sum(double& a, double& b) const {
    if (split_) VUV7MPIGXCHIP(a, b, 2);
}

void Partition::max(double& a, double& b) const {
    if (split_) VUV7MPIGXCHMAXD2(a, b);
}

namespace {

constexpr int kWholeArray[] = {1};

}  // namespace

void Partition::refresh_overlap(std::span<double> values) const {
    if (split_ && !values.empty()) VUV7MPILXCHD(values.data(), kWholeArray, 1, 0);
}

void Partition::refresh_overlap(std::span<float> values) const {
    if (split_ && !values.empty()) VUV7MPILXCHR(values.data(), kWholeArray, 1, 0);
}

void Partition::refresh_overlap(std::span<int> values) const {
    if (split_ && !values.empty()) VUV7MPILXCHI(values.data(), kWholeArray, 1, 0);
}

}  // namespace vuv7mpi
