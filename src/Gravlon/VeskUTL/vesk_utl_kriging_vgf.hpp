#pragma once
// Kriging with the zone grid given as a raster object: the zone of a cell is
// its value in the raster's X (or V, IXV 1) truncated to an integer, and a
// point takes part in a cell's estimate when it lies outside the raster or in
// a raster cell of the same zone. A raster without values puts every point
// outside (all points take part, every cell has zone 0).
#include <span>

#include "vesk_utl_kriging.hpp"
#include "vesk_vgf_lib.hpp"

namespace VESK_UTL {

// The zone grid of kriging read from the raster object ZONE. The result
// refers to ZONE's arrays: ZONE must outlive it and keep its arrays.
KrigingZones UTL_KRIGING_ZONES(const VESK_VGF::VGFOBJECT& ZONE);

// As the plain-array forms; the zone raster must cover the same NCOL x NROW
// cells as OUT (a raster with values of another shape stops the run with an
// error message, status 1).
void UTL_KRIGING_MAIN(int MD, std::span<double> XD, std::span<double> YD, std::span<double> ZD,
                      std::span<const double> XE, std::span<const double> YE, int NROW, int NCOL,
                      std::span<double> OUT, double NODATA, double RANGE, int KTYPE,
                      const VESK_VGF::VGFOBJECT& ZONE, int MAXPNT);

void UTL_KRIGING_FILLSYSTEM(std::span<const double> XD, std::span<const double> YD, std::span<const double> ZD,
                            int MD, double X, double Y, double RANGE, double C1, double C0, int KTYPE, double MEAN,
                            double& Z, double& ZVAR, double NODATA, int KZONE, const VESK_VGF::VGFOBJECT& ZONE,
                            int MAXPNT, KrigingWeights* WEIGHTS = nullptr);

}  // namespace VESK_UTL
