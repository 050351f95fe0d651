#pragma once
// The residuals of a simulation as the calibration loop reads them: from the
// series files of the measurement points and from the result files of the
// user's batch files (vesk_pest_residuals.cpp).
#include <cstdint>
#include <string>
#include <vector>

namespace pest_residuals {

// One residual with what the logs and the Jacobian need of it.
struct Residual {
    int file = 0;            // measurement file (batch files follow them)
    int point = 0;           // point number in its file (value number of a batch file)
    std::int64_t date = 0;   // 0 for a steady point
    double r = 0, w = 0, x = 0, y = 0;
    int lay = 0;
    double msr = 0, mdl = 0, dynmsr = 0, dynmdl = 0, cross = 0;
    bool series = true;      // a series residual (in the goodness of fit)
    bool first = true;       // first row of its point (carries the point's cross-correlation)
    bool transient = false;
    std::string label;       // 32 characters at most
};

// The residuals of this process's series files; per file the number of
// points and the summed cross-correlation.
std::vector<Residual> cyc_own_series(bool LSS, const std::string& ROOT, std::vector<long long>& npts,
                                     std::vector<double>& xcross);
// The values of the batch files (master only; measurement files 1..nfiles
// come first, so batch file k is file nfiles + k).
std::vector<Residual> cyc_batch_values(int nfiles);

}  // namespace pest_residuals
