/*
 * Adapts a zone raster object to the plain-array kriging routines. Both entry points turn the
 * raster into a KrigingZones view and pass it on, with their other arguments unchanged, to the
 * overload that takes that type; no estimate is computed here. The grid-filling form first
 * compares the raster's shape with the output grid, while the single-estimate form makes no such
 * check.
 */
#include "vesk_utl_kriging_vgf.hpp"

#include <cstddef>
#include <string>

#include "vesk_utl_msg.hpp"
#include "vesk_utl_str.hpp"

namespace VESK_UTL {

namespace {

std::span<const double> whole(const vesk::Array<double, 1>& a) {
    if (!a.allocated()) return {};
    return {a.data(), static_cast<std::size_t>(a.size())};
}

std::string kriging_itos(int i) {
    std::string s = ITOS(i);
    const std::size_t n = s.find_last_not_of(' ');
    return n == std::string::npos ? std::string{} : s.substr(0, n + 1);
}

}  // namespace

KrigingZones UTL_KRIGING_ZONES(const VESK_VGF::VGFOBJECT& ZONE) {
    KrigingZones z;
    z.NCOL = ZONE.NCOL;
    z.NROW = ZONE.NROW;
    z.IEQ = ZONE.IEQ;
    z.XMIN = ZONE.XMIN;
    z.YMIN = ZONE.YMIN;
    z.XMAX = ZONE.XMAX;
    z.YMAX = ZONE.YMAX;
    z.DX = ZONE.DX;
    z.DY = ZONE.DY;
    z.SX = whole(ZONE.SX);
    z.SY = whole(ZONE.SY);
    // Negative counts are taken as 0 before the product, so n cannot wrap to a huge unsigned size.
    const std::size_t n = static_cast<std::size_t>(ZONE.NCOL > 0 ? ZONE.NCOL : 0) *
                          static_cast<std::size_t>(ZONE.NROW > 0 ? ZONE.NROW : 0);
    // Only values that cover the raster's own cells can be looked up by cell.
    if (ZONE.IXV == 1 && ZONE.V.allocated() && static_cast<std::size_t>(ZONE.V.size()) == n) {
        z.X = {ZONE.V.data(), n};
    } else if (ZONE.IXV == 0 && ZONE.X.allocated() && ZONE.X.extent(1) == ZONE.NCOL &&
               ZONE.X.extent(2) == ZONE.NROW) {
        // Both extents are compared, not just the total: a 2 by 3 array has the 6 values of a 3 by
        // 2 raster but would assign them to other cells.
        z.X = {ZONE.X.data(), n};
    }
    // When neither form fits, X stays empty and the raster counts as one without values.
    return z;
}

void UTL_KRIGING_MAIN(int MD, std::span<double> XD, std::span<double> YD, std::span<double> ZD,
                      std::span<const double> XE, std::span<const double> YE, int NROW, int NCOL,
                      std::span<double> OUT, double NODATA, double RANGE, int KTYPE,
                      const VESK_VGF::VGFOBJECT& ZONE, int MAXPNT) {
    const KrigingZones z = UTL_KRIGING_ZONES(ZONE);
    // Each output cell takes its zone from the same cell of the zone raster;
    // a raster of another shape would hand out zones of other cells.
    if (!z.X.empty() && (z.NCOL != NCOL || z.NROW != NROW)) {
        VESK_UTL_PRINTTEXT("Zone raster of kriging has " + kriging_itos(z.NCOL) + " columns and " + kriging_itos(z.NROW) +
                               " rows; the grid has " + kriging_itos(NCOL) + " columns and " + kriging_itos(NROW) + " rows",
                           2);
    }
    // z, being a KrigingZones, selects the plain-array overload; passing ZONE would call this
    // function again without end.
    UTL_KRIGING_MAIN(MD, XD, YD, ZD, XE, YE, NROW, NCOL, OUT, NODATA, RANGE, KTYPE, z, MAXPNT);
}

void UTL_KRIGING_FILLSYSTEM(std::span<const double> XD, std::span<const double> YD, std::span<const double> ZD,
                            int MD, double X, double Y, double RANGE, double C1, double C0, int KTYPE, double MEAN,
                            double& Z, double& ZVAR, double NODATA, int KZONE, const VESK_VGF::VGFOBJECT& ZONE,
                            int MAXPNT, KrigingWeights* WEIGHTS) {
    UTL_KRIGING_FILLSYSTEM(XD, YD, ZD, MD, X, Y, RANGE, C1, C0, KTYPE, MEAN, Z, ZVAR, NODATA, KZONE,
                           UTL_KRIGING_ZONES(ZONE), MAXPNT, WEIGHTS);
}

}  // namespace VESK_UTL
