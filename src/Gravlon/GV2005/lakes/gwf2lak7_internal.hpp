#pragma once
// What the lake package's sources share among themselves.
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2lak7.hpp"
#include "layer_cells.hpp"
#include "listing_out.hpp"

namespace gwf2lak7 {

// Single-precision constants widened where the comparisons are made in
// double precision.
inline const double kTol9 = static_cast<double>(1.0E-9f);
inline const double kTol7 = static_cast<double>(1.0E-7f);
inline const double kDelH = static_cast<double>(1.0E-5f);

// Class of an interface type: 0 vertical, 1 between columns, 2 between rows.
inline int face_class(int type) {
    const int c = (type + 1) / 2;
    return c == 3 ? 0 : c;
}

// Runoff of lake l: a negative specified runoff is a factor of the
// precipitation on the gridded lake area.
inline double runoff(const GWFLAKMODULE::GWFLAKMODULE_DATA& D, int l) {
    const float r = D.LKRUNOFF(l);
    if (r >= 0.0f) return r;
    return -static_cast<double>(r) * D.LKPRECIP(l) * static_cast<double>(D.LKCELLAREA(l));
}

// Whether the lake listing tables are printed this step.
inline bool lak_printing(const GWFLAKMODULE::GWFLAKMODULE_DATA& D, const GWFBASMODULE::GWFBASMODULE_DATA& B) {
    return D.LKNOPRT <= 0 && B.ICBCFL > 0;
}

// Where a bad record of the lake input stops: the message, then the file and
// record.
[[noreturn]] void lak_refuse(int iout, int in, const std::string& message);
// One record of the lake input: list-directed in free format (a record may
// go on over further lines), else by the fixed format.
void lak_read(int in, int ifree, const char* fixed, const std::vector<fio::FTarget>& targets);

// The stage-volume-area tables of the lakes read from their own files
// (gwf2lak7_config.cpp).
void read_table_files(GWFLAKMODULE::GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in);
// A new lake configuration: the lake ID and lakebed leakance arrays, the
// interfaces, bottoms and tables that follow from them, the lake systems.
void read_configuration(GWFLAKMODULE::GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in, int iss,
                        int unitsfr);
// The segments that flow into and out of each lake, from the stream input
// of the period.
void link_streams(GWFLAKMODULE::GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const water_link::Segments& W,
                  int unitsfr);

// The conductance of every lake interface from the cells of the layer-flow
// package that runs, by that package's kind (gwf2lak7_cond.cpp).
void bcf_conductances(GWFLAKMODULE::GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const layer_cells::Cells& F);
void lpf_conductances(GWFLAKMODULE::GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const layer_cells::Cells& F);
void huf_conductances(GWFLAKMODULE::GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G);

// Forms the sets of connected lakes that stand above their sills and
// corrects their stages and volumes to one level (gwf2lak7_sets.cpp).
void connected_lakes(GWFLAKMODULE::GWFLAKMODULE_DATA& D, const GWFBASMODULE::GWFBASMODULE_DATA& B, int iout,
                     int stepnum, int iss);

}  // namespace gwf2lak7
