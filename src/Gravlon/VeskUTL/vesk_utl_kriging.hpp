#pragma once
// Kriging of scattered point values onto the cells of a rectangular grid with
// non-uniform cell sizes.
//
// Point arrays hold entry k at index k-1. Cell edges XE(0..NCOL) (x, rising
// from the left) and YE(0..NROW) (y, falling from the top) hold entry k at
// index k. Grid values V(ICOL, IROW), row 1 at the top, live at
// V[(ICOL-1) + (IROW-1)*NCOL].
//
// KTYPE: abs value 1 linear, 2 spherical, 3 exponential, 4 gaussian, 5 power;
// negative for ordinary kriging, positive for simple kriging.
#include <span>
#include <vector>

namespace VESK_UTL {

// The zone raster as plain data: the fields of a raster that kriging reads.
// IEQ 0: equidistant, located from XMIN, XMAX, YMIN, YMAX, DX, DY with a
// tolerance of 0.001; IEQ 1: located by bisection on SX(0..NCOL) and
// SY(0..NROW). X holds the zone of each cell (the value truncated to an
// integer is the cell's zone); it covers the same cells as the kriged grid.
// A default-constructed (empty) zone grid puts every point outside, so all
// points take part and every cell has zone 0.
struct KrigingZones {
    int NCOL = 0;
    int NROW = 0;
    int IEQ = 0;
    double XMIN = 0.0;
    double YMIN = 0.0;
    double XMAX = 0.0;
    double YMAX = 0.0;
    double DX = 0.0;
    double DY = 0.0;
    std::span<const double> SX;
    std::span<const double> SY;
    std::span<const double> X;
};

// What one estimate was built from: the selected point numbers (from 1, by
// increasing distance) and their kriging weights (Lagrange term left out).
// W is {1} when a single point was selected and empty when no system was
// solved (no point, all beyond the range, or an unsolvable system).
struct KrigingWeights {
    std::vector<int> POINTS;
    std::vector<double> W;
};

// Distance between two points, as a real.
float UTL_DIST(double X1, double Y1, double X2, double Y2);

// Variogram value g*C1 + C0 between two points, g = 1 at and beyond RANGE.
// A KTYPE whose absolute value is not 1..5 shows "UNKNOWN KTYPE" and the
// value at the console pause and stops with status 1.
float UTL_KRIGING_GETGAMMA(double X1, double Y1, double X2, double Y2, double RANGE, double C1, double C0,
                           int KTYPE);

// RANGE when positive, otherwise the largest distance between the points
// XD(IDX(k)), YD(IDX(k)), k = 1..N (0 for fewer than two points).
float UTL_KRIGING_RANGE(double RANGE, int N, std::span<const double> XD, std::span<const double> YD,
                        std::span<const int> IDX);

// Quadrant of (X1, Y1) about (X2, Y2): 1 NE, 2 SE, 3 SW, 4 NW (straight
// above or below counts as west).
int UTL_KRIGING_QUADRANT(double X1, double Y1, double X2, double Y2);

// Point preparation: points inside the grid move to their cell centre,
// points within 0.1 of each other merge into their mean, and the remaining
// valid points are compacted to the front; MDOUT is their number.
void UTL_KRIGING_INIT(int MD, std::span<double> XD, std::span<double> YD, std::span<double> ZD, int& MDOUT,
                      double NODATA, int NROW, int NCOL, std::span<const double> XE, std::span<const double> YE);

// One estimate at (X, Y) from at most MAXPNT nearest eligible points (outside
// the zone grid, or in a cell of zone KZONE). Z = NODATA and ZVAR = 0 when no
// point is selected, every selected point is at or beyond the range, or the
// kriging system has no solution. WEIGHTS, when given, receives the points
// and weights used. Simple kriging (KTYPE > 0) estimates
// MEAN + sum W(i)*(ZD(i) - MEAN).
void UTL_KRIGING_FILLSYSTEM(std::span<const double> XD, std::span<const double> YD, std::span<const double> ZD,
                            int MD, double X, double Y, double RANGE, double C1, double C0, int KTYPE, double MEAN,
                            double& Z, double& ZVAR, double NODATA, int KZONE, const KrigingZones& ZONES, int MAXPNT,
                            KrigingWeights* WEIGHTS = nullptr);

// Prepares the points (XD, YD, ZD are changed, MD is not) and fills every
// cell of OUT that holds NODATA with its kriged value (sill 100, nugget 0,
// mean 0 for simple kriging). RANGE <= 0 asks for an automatic range.
void UTL_KRIGING_MAIN(int MD, std::span<double> XD, std::span<double> YD, std::span<double> ZD,
                      std::span<const double> XE, std::span<const double> YE, int NROW, int NCOL,
                      std::span<double> OUT, double NODATA, double RANGE, int KTYPE, const KrigingZones& ZONES,
                      int MAXPNT);

}  // namespace VESK_UTL
