/*
 * Estimates values at target positions from scattered data points by kriging, using the nearest
 * usable points of each target. UTL_KRIGING_MAIN merges close points, finds the zone of each point
 * once and then fills the NODATA cells of a grid, while UTL_KRIGING_FILLSYSTEM serves a single
 * target and expects its points to be prepared already. Both end in estimate, which selects
 * points, builds the covariance system, solves it and combines the weights. The sign of KTYPE
 * chooses the method, negative for ordinary and positive for simple kriging, and its size chooses
 * the variogram model.
 */
#include "vesk_utl_kriging.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include "vesk_console.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_lu.hpp"
#include "vesk_utl_polint.hpp"
#include "vesk_utl_vgfcell.hpp"

namespace VESK_UTL {
namespace {

double distance(double x1, double y1, double x2, double y2) {
    const double s = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
    return s == 0.0 ? 0.0 : std::sqrt(s);
}

// Column (or row) of a value on edges E(0..n) by bisection: the j with
// E(j-1) < v <= E(j) on rising edges, E(j-1) >= v > E(j) on falling ones; 0 outside.
int edge_interval(std::span<const double> edges, int n, double v) {
    int j = 0;
    VESK_UTL_POL1LOCATED(edges, n + 1, v, j);
    return (j < 0 || j > n) ? 0 : j;
}

// The zone grid as a raster object, so that points are located by the
// raster library's own rule.
VESK_VGF::VGFOBJECT zone_raster(const KrigingZones& z) {
    VESK_VGF::VGFOBJECT g;
    g.NCOL = z.NCOL;
    g.NROW = z.NROW;
    g.IEQ = z.IEQ;
    g.XMIN = z.XMIN;
    g.YMIN = z.YMIN;
    g.XMAX = z.XMAX;
    g.YMAX = z.YMAX;
    g.DX = z.DX;
    g.DY = z.DY;
    // Edge arrays are copied for IEQ 1 alone, with lower bound 0 so that edge k keeps index k.
    // Other grids are described by their extent and cell size.
    if (z.IEQ == 1) {
        auto copy = [](std::span<const double> from, vesk::Array<double, 1>& to) {
            if (from.empty()) return;
            to.allocate({0, static_cast<vesk::index_t>(from.size()) - 1});
            std::copy(from.begin(), from.end(), to.begin());
        };
        copy(z.SX, g.SX);
        copy(z.SY, g.SY);
    }
    return g;
}

// Work space of one estimate, kept across the cells of a grid fill so the
// per-cell work allocates nothing once it has grown to size.
struct Workspace {
    std::vector<double> sel_dist;
    std::vector<int> sel_point;
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> cov0;
    std::vector<double> lu_work;
};

// Whether each point lies inside the zone grid and, if so, its zone value.
struct PointZones {
    // A point outside the zone grid keeps 0 here and is then used for targets of every zone,
    // because the zone test in estimate applies to inside points alone.
    std::vector<char> inside;
    std::vector<double> value;
};

void locate_points(std::span<const double> xd, std::span<const double> yd, int md, const KrigingZones& zones,
                   PointZones& pz) {
    pz.inside.assign(static_cast<std::size_t>(std::max(md, 0)), 0);
    pz.value.assign(static_cast<std::size_t>(std::max(md, 0)), 0.0);
    // Without zones all points count as outside, which switches the zone test off.
    if (zones.X.empty()) return;
    const VESK_VGF::VGFOBJECT grid = zone_raster(zones);
    for (int k = 0; k < md; ++k) {
        int icol = 0;
        int irow = 0;
        VESK_UTL::UTL_VGFIROWICOL(grid, irow, icol, xd[k], yd[k]);
        if (icol > 0 && irow > 0) {
            pz.inside[k] = 1;
            // Zone values are stored row by row: with 5 columns, row 2 and column 3 are at index 2
            // + 1 * 5 = 7.
            pz.value[k] = zones.X[(icol - 1) + static_cast<std::size_t>(irow - 1) * zones.NCOL];
        }
    }
}

void estimate(std::span<const double> xd, std::span<const double> yd, std::span<const double> zd, int md,
              double x, double y, double range, double c1, double c0, int ktype, double mean, double& z,
              double& zvar, double nodata, int kzone, const PointZones& pz, int maxpnt, Workspace& ws,
              KrigingWeights* weights) {
    if (weights) {
        weights->POINTS.clear();
        weights->W.clear();
    }
    // Set first, so that each early return below leaves NODATA and variance 0 as the result.
    z = nodata;
    zvar = 0.0;
    if (maxpnt < 1) return;

    // Nearest points first; an equal distance queues behind the earlier point.
    ws.sel_dist.assign(static_cast<std::size_t>(maxpnt), DBL_MAX);
    // Point numbers are kept from 1, so 0 marks a free slot.
    ws.sel_point.assign(static_cast<std::size_t>(maxpnt), 0);
    const double zone = static_cast<double>(kzone);
    for (int k = 0; k < md; ++k) {
        if (zd[k] == nodata) continue;
        if (pz.inside[k] && pz.value[k] != zone) continue;
        const double d = UTL_DIST(xd[k], yd[k], x, y);
        // The list is sorted, so its last entry is the one to beat. Passing this test also
        // guarantees that the search below stops inside the list.
        if (!(d < ws.sel_dist[maxpnt - 1])) continue;
        int pos = 0;
        while (ws.sel_dist[pos] <= d) ++pos;
        // Shifts the farther points back and drops the last. With three slots holding distances 2,
        // 5, 8, a new point at 5 goes to the third slot and the one at 8 is lost.
        for (int m = maxpnt - 1; m > pos; --m) {
            ws.sel_dist[m] = ws.sel_dist[m - 1];
            ws.sel_point[m] = ws.sel_point[m - 1];
        }
        ws.sel_dist[pos] = d;
        ws.sel_point[pos] = k + 1;
    }
    int h = 0;
    while (h < maxpnt && ws.sel_point[h] != 0) ++h;
    // The point list is stored before the system is solved, so a caller can get POINTS filled
    // while W is empty; that means no estimate was made.
    if (weights) weights->POINTS.assign(ws.sel_point.begin(), ws.sel_point.begin() + h);
    if (h == 0) return;
    auto P = [&](int i) { return ws.sel_point[i - 1] - 1; };  // 0-based index of selected point i
    // A single point passes its value on unchanged with variance 0, whatever its distance, the
    // range or the mean.
    if (h == 1) {
        z = zd[P(1)];
        if (weights) weights->W.assign(1, 1.0);
        return;
    }

    // With a range of 0 or less this is the largest distance among the selected points, so it can
    // differ from target to target.
    const double r = UTL_KRIGING_RANGE(range, h, xd, yd, std::span<const int>(ws.sel_point.data(), h));
    // Ordinary kriging has one more unknown than points, for the condition that the weights sum to
    // 1.
    const int n = ktype > 0 ? h : h + 1;
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    ws.a.assign(nn, 0.0);
    ws.b.assign(static_cast<std::size_t>(n), 0.0);
    ws.cov0.assign(static_cast<std::size_t>(h), 0.0);
    auto A = [&](int i, int j) -> double& { return ws.a[(i - 1) + static_cast<std::size_t>(j - 1) * n]; };
    for (int i = 1; i <= h; ++i) {
        for (int j = i; j <= h; ++j) {
            // Covariance is the sill less the variogram: with c1 100 and c0 0 it is 100 at
            // distance 0, 75 for the linear model at a quarter of the range, and 0 from the range
            // onward.
            const double cov =
                c1 - UTL_KRIGING_GETGAMMA(xd[P(i)], yd[P(i)], xd[P(j)], yd[P(j)], r, c1, c0, ktype);
            A(i, j) = cov;
            A(j, i) = cov;
        }
        // Kept apart from b, because the solver replaces b by the weights and the variance still
        // needs the covariances to the target.
        ws.cov0[i - 1] = c1 - UTL_KRIGING_GETGAMMA(xd[P(i)], yd[P(i)], x, y, r, c1, c0, ktype);
        ws.b[i - 1] = ws.cov0[i - 1];
    }
    if (ktype < 0) {
        for (int j = 1; j <= h; ++j) {
            // The last row and column of ones, with 1 on the right-hand side, force the weights to
            // sum to 1.
            A(n, j) = 1.0;
            A(j, n) = 1.0;
        }
        A(n, n) = 0.0;
        ws.b[n - 1] = 1.0;
    }

    double bsum = 0.0;
    // Sums the h covariances and leaves out the added 1 of ordinary kriging, which would otherwise
    // hide that all of them are zero.
    for (int i = 0; i < h; ++i) bsum += ws.b[i];
    if (bsum == 0.0) return;  // every selected point at or beyond the range

    // An unsolvable system yields no estimate rather than non-finite values.
    if (!UTL_LUDCMP(ws.a, ws.b, n, ws.lu_work)) return;

    double est = 0.0;
    if (ktype < 0) {
        double mzz = 0.0;
        for (int i = 1; i <= h; ++i) mzz += zd[P(i)];
        mzz /= h;
        est = mzz;
        // As the weights sum to 1, taking out the local mean does not change the estimate: values
        // 10 and 20 with weights 0.25 and 0.75 give 15 - 1.25 + 3.75 = 17.5, the same as 2.5 + 15.
        for (int i = 1; i <= h; ++i) est += ws.b[i - 1] * (zd[P(i)] - mzz);
    } else {
        // Simple kriging weighs the deviations from the known mean, so that a
        // data point is reproduced whatever the mean.
        est = mean;
        for (int i = 1; i <= h; ++i) est += ws.b[i - 1] * (zd[P(i)] - mean);
    }
    double var = c1;
    for (int i = 1; i <= h; ++i) var -= ws.b[i - 1] * ws.cov0[i - 1];
    z = est;
    zvar = var;
    // Copies h entries, so the extra unknown of ordinary kriging is not handed out as a weight.
    if (weights) weights->W.assign(ws.b.begin(), ws.b.begin() + h);
}

void prepare_points(int md, std::span<double> xd, std::span<double> yd, std::span<double> zd, int& mdout,
                    double nodata, int nrow, int ncol, std::span<const double> xe, std::span<const double> ye) {
    // Points inside the grid move to the centre of their cell.
    for (int k = 0; k < md; ++k) {
        const int icol = edge_interval(xe, ncol, xd[k]);
        const int irow = edge_interval(ye, nrow, yd[k]);
        if (icol > 0 && irow > 0) {
            // Moving the points to the centre puts all points of one cell at the same position, so
            // the merge below is sure to join them.
            xd[k] = (xe[icol - 1] + xe[icol]) * 0.5;
            yd[k] = (ye[irow - 1] + ye[irow]) * 0.5;
        }
    }
    // Points within 0.1 of each other (so all points of one cell) become one
    // point with their mean position and value.
    const float near = 0.1f;
    for (int i = 0; i < md; ++i) {
        if (zd[i] == nodata) continue;
        const double xi = xd[i];
        const double yi = yd[i];
        double sx = xi;
        double sy = yi;
        double sz = zd[i];
        int count = 1;
        for (int j = i + 1; j < md; ++j) {
            if (zd[j] == nodata) continue;
            // Distances are taken from the original position of point i, not from the growing
            // mean. Points at 0, 0.08 and 0.16 on a line outside the grid therefore become two:
            // 0.04 from the first pair, and 0.16.
            if (UTL_DIST(xi, yi, xd[j], yd[j]) <= near) {
                sx += xd[j];
                sy += yd[j];
                sz += zd[j];
                ++count;
                // Marks point j as used, so it is neither counted again nor kept by the compaction
                // below.
                zd[j] = nodata;
            }
        }
        // Position and value are plain means: values 4, 6 and 11 become 7.
        xd[i] = sx / count;
        yd[i] = sy / count;
        zd[i] = sz / count;
    }
    mdout = 0;
    for (int k = 0; k < md; ++k) {
        if (zd[k] == nodata) continue;
        // Compacts in place; mdout never runs ahead of k, so no unread point is overwritten.
        // Entries from mdout on are leftovers and must not be used.
        xd[mdout] = xd[k];
        yd[mdout] = yd[k];
        zd[mdout] = zd[k];
        ++mdout;
    }
}

}  // namespace

// The result is rounded to single precision, so distances that differ very slightly can compare as
// equal in point selection and merging.
float UTL_DIST(double X1, double Y1, double X2, double Y2) { return static_cast<float>(distance(X1, Y1, X2, Y2)); }

float UTL_KRIGING_GETGAMMA(double X1, double Y1, double X2, double Y2, double RANGE, double C1, double C0,
                           int KTYPE) {
    const double d = distance(X1, Y1, X2, Y2);
    double g = 1.0;
    // At or beyond the range g stays 1 and the result is C1 + C0. KTYPE is not looked at there, so
    // an unknown model stops the run only when a distance falls within the range.
    if (d < RANGE) {
        const double q = d / RANGE;
        switch (std::abs(KTYPE)) {
            case 1:
                g = q;
                break;
            case 2:
                // Spherical model: at half the range g is 0.75 - 0.0625 = 0.6875.
                g = 1.5 * q - (d * d * d) / (2.0 * RANGE * RANGE * RANGE);
                break;
            case 3:
                // Comes close to 1 but does not reach it: just inside the range g is about 0.999,
                // and from the range on it is exactly 1.
                g = 1.0 - std::pow(10.0, -3.0 * q);
                break;
            case 4:
                g = 1.0 - std::pow(10.0, -3.0 * (d * d) / (RANGE * RANGE));
                break;
            case 5:
                g = std::pow(d, 0.5);
                break;
            default:
                vesk::wait_for_enter("UNKNOWN KTYPE " + std::to_string(KTYPE));
                vesk::stop(1);
        }
    }
    return static_cast<float>(g * C1 + C0);
}

float UTL_KRIGING_RANGE(double RANGE, int N, std::span<const double> XD, std::span<const double> YD,
                        std::span<const int> IDX) {
    if (RANGE > 0.0) return static_cast<float>(RANGE);
    float r = 0.0f;
    for (int i = 0; i < N; ++i) {
        for (int j = i + 1; j < N; ++j) {
            // IDX holds point numbers from 1, as the selection in estimate stores them.
            const int p = IDX[i] - 1;
            const int q = IDX[j] - 1;
            r = std::max(r, UTL_DIST(XD[p], YD[p], XD[q], YD[q]));
        }
    }
    return r;
}

int UTL_KRIGING_QUADRANT(double X1, double Y1, double X2, double Y2) {
    // Tells on which side of point 2 point 1 lies: 1 right and above, 2 right and below, 3 left
    // and below, 4 left and above. Equal x counts as left and equal y as above, so (5,5) against
    // (3,8) gives 2 and coinciding points give 4.
    if (X1 > X2) return Y1 < Y2 ? 2 : 1;
    return Y1 < Y2 ? 3 : 4;
}

void UTL_KRIGING_INIT(int MD, std::span<double> XD, std::span<double> YD, std::span<double> ZD, int& MDOUT,
                      double NODATA, int NROW, int NCOL, std::span<const double> XE, std::span<const double> YE) {
    // Changes the caller's arrays; the first MDOUT entries are the points to pass on. Run it
    // before UTL_KRIGING_FILLSYSTEM, which merges nothing: two points at one place would give the
    // system two equal rows.
    prepare_points(MD, XD, YD, ZD, MDOUT, NODATA, NROW, NCOL, XE, YE);
}

void UTL_KRIGING_FILLSYSTEM(std::span<const double> XD, std::span<const double> YD, std::span<const double> ZD,
                            int MD, double X, double Y, double RANGE, double C1, double C0, int KTYPE, double MEAN,
                            double& Z, double& ZVAR, double NODATA, int KZONE, const KrigingZones& ZONES, int MAXPNT,
                            KrigingWeights* WEIGHTS) {
    PointZones pz;
    // Zones are located anew at each call, so the cost grows with the number of points even when
    // few are selected.
    locate_points(XD, YD, MD, ZONES, pz);
    Workspace ws;
    estimate(XD, YD, ZD, MD, X, Y, RANGE, C1, C0, KTYPE, MEAN, Z, ZVAR, NODATA, KZONE, pz, MAXPNT, ws, WEIGHTS);
}

void UTL_KRIGING_MAIN(int MD, std::span<double> XD, std::span<double> YD, std::span<double> ZD,
                      std::span<const double> XE, std::span<const double> YE, int NROW, int NCOL,
                      std::span<double> OUT, double NODATA, double RANGE, int KTYPE, const KrigingZones& ZONES,
                      int MAXPNT) {
    int npoints = 0;
    prepare_points(MD, XD, YD, ZD, npoints, NODATA, NROW, NCOL, XE, YE);

    // A point's zone does not depend on the target, so it is found once.
    PointZones pz;
    locate_points(XD, YD, npoints, ZONES, pz);
    Workspace ws;
    for (int irow = 1; irow <= NROW; ++irow) {
        for (int icol = 1; icol <= NCOL; ++icol) {
            const std::size_t cell = (icol - 1) + static_cast<std::size_t>(irow - 1) * NCOL;
            // Cells that already hold a value are kept and do not act as data; estimates draw on
            // the prepared points alone, so the order of the cells does not affect the result.
            if (OUT[cell] != NODATA) continue;
            const double x = (XE[icol - 1] + XE[icol]) * 0.5;
            const double y = (YE[irow - 1] + YE[irow]) * 0.5;
            // The zone is read at the output cell's own index, so the zone grid must have the same
            // rows and columns as OUT.
            const int kzone = ZONES.X.empty() ? 0 : static_cast<int>(ZONES.X[cell]);
            double z = NODATA;
            double zvar = 0.0;
            // Sill 100, nugget 0 and mean 0 are fixed here, so simple kriging pulls estimates
            // towards 0 away from the data. The variance is not returned.
            estimate(XD, YD, ZD, npoints, x, y, RANGE, 100.0, 0.0, KTYPE, 0.0, z, zvar, NODATA, kzone, pz, MAXPNT,
                     ws, nullptr);
            OUT[cell] = z;
        }
    }
}

}  // namespace VESK_UTL
