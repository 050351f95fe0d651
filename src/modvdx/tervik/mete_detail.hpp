#pragma once
// What the station route and the grid route of the meteorological input
// share: the choice of variables, the record reading limits and messages,
// and the grid route's steps that READMETE calls.
#include <cstddef>
#include <string>

namespace vdx::mete_detail {

inline constexpr double kTolTime = static_cast<double>(1.0e-4f);  // record-time tolerance
inline constexpr std::size_t kLineLen = 2560;

// All variables are read (not only precipitation, reference
// evapotranspiration and temperatures) for the models that need them.
bool full();
bool is_mete_comment(const std::string& l);
// E55 (a record that cannot be read) and E56 (end of file) of the input.
void e55();
void e56();
// A line to the log and the console.
void marker(const char* text);

// One mete_grid.inp record: time and the kept grid fields.
struct GridRec {
    double day = 0.0;
    int year = 0;
};

bool grid_parse(int nfields, GridRec& r);
void grid_dims(int v, int& nr, int& nc);
int grid_load(int v, bool nxt, bool& stop_rest);
int grid_read(bool skip_comments);
int open_grid(bool& LMETE, int& IUMETE, double tbegin);

}  // namespace vdx::mete_detail
