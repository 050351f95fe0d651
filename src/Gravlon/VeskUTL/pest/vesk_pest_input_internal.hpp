#pragma once
// The reader of the estimation input as its two sources share it: the file
// and record being read, the reads and stops that name them, and the zone
// block (vesk_pest_zones.cpp).
#include <initializer_list>
#include <string>
#include <vector>

#include "vesk_pest_internal.hpp"

namespace pest_input {

// The file the estimation input is read from and its last record read (the
// run file's own number when the block is part of a run file).
struct InputSource {
    int iu = 0;
    std::string name;
    long long record = 0;
};
extern InputSource pin_src;

// The next record, cut at 256 characters and cleaned; false at the end.
bool pin_read(std::string& line);
// A stop about the estimation input names the file and the record.
[[noreturn]] void pin_fail(const std::string& text);
// The next record, or a stop saying that `what` is missing.
std::string pin_line_or_fail(const std::string& what);
// A list-directed read of LINE into T: true when every target got its item,
// false when the line holds fewer (the caller then reads fewer). A value
// that does not read is refused, naming what it stands for (NAMES, one per
// target) and its text: a read of fewer items would take the items before
// it and leave the rest at their defaults without a word.
bool pin_attempt(const std::string& line, const std::vector<fio::FTarget>& t, std::initializer_list<const char*> names);
inline bool pin_finite(double v) { return std::isfinite(v); }
void pin_check_finite(std::initializer_list<double> v, const std::string& what);
// A raster object of NCOL x NROW cells of size cs from the extent, or with
// the cell edges xe, ye where given; every value 1.
void pin_grid_object(VESK_VGF::VGFOBJECT& g, int ncol, int nrow, double xmin, double ymin, double xmax, double ymax,
                     const std::vector<double>& xe, const std::vector<double>& ye, double cs);

// The zone block: NZONE, the entries, the cells of every parameter (or the
// dump file of an earlier run with the same input).
void pin_zones(int iform, const std::string& dumpdir, int ncol, int nrow, int iout);

}  // namespace pest_input
