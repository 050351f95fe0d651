/*
 * Clamps a value into a range and evaluates the tabulated soil functions: the three public
 * functions each pass a SoilFn to soil_function, which picks an end value or interpolates.
 */
#include "vdx1tabfun.hpp"

#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1sptab.hpp"

namespace vdx {

double INTERPOL(double XMIN, double XMAX, double X) {
    if (XMIN > XMAX)
        FATALERR("limit", "argument error, min = " + fmt1("G12.5", XMIN) + ", max = " + fmt1("G12.5", XMAX));
    if (XMIN > X) return XMIN;
    if (XMAX < X) return XMAX;
    return X;
}

namespace {

struct SoilFn {
    int iy, idy;
    bool derivative;     // the result is the derivative column
    double wet, dry;     // saturated and beyond-the-driest-row results
    bool wet_from_table; // the saturated result is the wet end of column iy
};

double soil_function(const SoilFn& f, int NODE, double H, int SWSOPHY) {
    if (SWSOPHY != 1) {
        con_line("error swsophy");
        KILL_PROCESS(-1);
    }
    const UNSATB_T& u = unsatb();
    // Must precede the reads below, which index SPTAB by NODE.
    check_sptab_node(NODE);
    // Heads from -1e-9 up count as saturated, so -1e-10 takes the last row without interpolation.
    if (H >= -1e-9) return f.wet_from_table ? u.SPTAB(f.iy, NODE, u.NSPTAB) : f.wet;
    // Row 1 is the driest; a head equal to its own still goes to the interpolation.
    if (H < u.SPTAB(1, NODE, 1)) return f.wet_from_table ? u.SPTAB(f.iy, NODE, 1) : f.dry;
    double y = 0.0, dydx = 0.0;
    EVALTABULATEDFUNCTION(0, 1, f.iy, f.idy, NODE, H, y, dydx);
    return f.derivative ? dydx : y;
}

}  // namespace

double WATCON(int NODE, double H, int SWSOPHY) {
    // With wet_from_table set, the two zeros are never returned.
    return soil_function({2, 4, false, 0.0, 0.0, true}, NODE, H, SWSOPHY);
}

double MOISCAP(int NODE, double H, int SWSOPHY) {
    // Same columns as WATCON, but returns dydx, so capacity is the slope of the moisture curve.
    return soil_function({2, 4, true, 1e-8, 0.0, false}, NODE, H, SWSOPHY);
}

double CONDUCH(int NODE, double H, int SWSOPHY) {
    return soil_function({3, 5, false, 1e-8, 100.0, false}, NODE, H, SWSOPHY);
}

}  // namespace vdx
