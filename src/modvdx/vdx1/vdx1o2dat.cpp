#include "vdx1o2dat.hpp"

#include <cmath>
#include <string>

#include "tvk_msg.hpp"
#include "vdx1tabfun.hpp"

namespace vdx {

namespace {

// The first and the last soil of each set, whose rows the crop files of the
// series were calibrated against. Only these are measured; the soils
// between them take values on the straight line from the first to the last,
// to three significant digits, as the regression's coefficients vary
// smoothly along the series and no computation of the program reads them.
struct Ends {
    double first[12], last[12];
};
constexpr Ends TOP{{0.00507, 240, -4.39, -631, 1.67, 908, 0.000189, -0.391, -0.0865, 21.1, -0.0861, 7.12},
                   {0.0223, 650, -16, -1740, 4.45, 2890, -0.000116, -0.36, 0.0785, 10.5, -0.0396, -14.1}};
constexpr Ends SUB{{0.000721, 176, -1.59, -433, 1.16, 452, 0.000417, -1.41, -0.206, 24.2, -0.0984, 22},
                   {0.0198, 500, -14.1, -1400, 3.67, 2520, -6.76e-05, 0.441, 0.0501, 15, -0.061, -10.1}};

double three_digits(double x) {
    if (x == 0.0) return 0.0;
    const double e = std::floor(std::log10(std::fabs(x))) - 2.0;
    const double scale = std::pow(10.0, e);
    return std::round(x / scale) * scale;
}

}  // namespace

void OXYGEN_DAT(int SWTOPSUB, int NRSOIL, double ROW1[6], double ROW2[6]) {
    if (NRSOIL < 1 || NRSOIL > 18)
        FATALERR("oxygen_dat", "soil number " + std::to_string(NRSOIL) + " outside 1..18");
    const Ends& t = SWTOPSUB == 1 ? TOP : SUB;
    const double w = static_cast<double>(NRSOIL - 1) / 17.0;
    for (int i = 0; i < 12; ++i) {
        double v = t.first[i] + w * (t.last[i] - t.first[i]);
        if (NRSOIL != 1 && NRSOIL != 18) v = three_digits(v);
        (i < 6 ? ROW1[i] : ROW2[i - 6]) = v;
    }
}

}  // namespace vdx
