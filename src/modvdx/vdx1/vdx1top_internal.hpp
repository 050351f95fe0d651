// What the passes of the columns' top in a sub-step share: the step's
// values every column reads, the table level of a column, the stops and
// errors that name a column, and the transpiration pass.
#pragma once

#include <string>
#include <utility>

#include "lusetb.hpp"
#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"

namespace vdx::top_detail {

// What every column of one sub-step reads: the step lengths, the sub-step's
// number and the models switched on.
struct TopStep {
    int NSTEPGW = 0;
    float DTGW = 0.0f, DTSW = 0.0f;
    int NDTSW = 0, IDTSW = 0;
    int VEGETATION_MDL = 0, EVAPOTRANSPIRATION_MDL = 0, SOILEVAPORATION_MDL = 0, OXYGENSTRESS_MDL = 0;
    bool LO2STEP = false;
    int SALTSTRESS_MDL = 0;
    double CONDUC_EBS = 0.0;
    int LUMSG = 0;
    float rn = 1.0f;  // sub-steps per flow-model step
    bool first = false;  // the step's first sub-step: the step sums start here
};

// Groundwater class and fraction within it of SVAT k, held inside the rows
// of the storage tables.
// IGW and FIGW are the arrays or views of them.
template <class Igw, class Figw>
std::pair<int, float> table_level(const Igw& IGW, const Figw& FIGW, int igmax, int k) {
    const int g = IGW(k);
    if (g < -1) return {-1, 0.0f};
    if (g >= igmax) return {igmax - 1, 1.0f};
    return {g, FIGW(k)};
}

[[noreturn]] void top_table_stop(const std::string& what, int K);

// An error that ends the sub-step: to the console and the log.
void top_error(const std::string& what, int K, int LUMSG);

// The stop of a land use or soil unit N outside the tables, out of the
// sweeps' way: the checks below stay a compare and a branch per column.
[[noreturn, gnu::noinline, gnu::cold]] void top_number_stop(const char* what, int N, int K);

inline int top_land_use(int K) {
    const int lu = vdx1var().LUSV(K);
    if (lu < 1 || lu > lusetb().H1LU.size()) top_number_stop("Land use", lu, K);
    return lu;
}

// Transpiration of every active column, vegetation type by vegetation type
// where the crop side recalls parameters, so that a crop's parameters are
// recalled once per sub-step. False on an error (IERR set).
bool top_transpiration(VDX1VAR_T& v, const UNSATB_T& u, const LUSETB_T& l, const TopStep& st, int nuk, int& IERR);

}  // namespace vdx::top_detail
