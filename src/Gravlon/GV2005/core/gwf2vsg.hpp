#pragma once
// River-segment gridding: a VSG river-segment file set (a text index ".VSG"
// and seven direct-access companions) becomes the river cells of the
// current stress period.
//
// The river list reader calls, for every list entry "OPEN/CLOSE x.vsg":
//   VSGINIT()                         describe the model grid (needs MET)
//   PCK1RPVSG(NELEM, FNAME, ILAY)     grid the set; ELEMTAB(1..NELEM, 1..11)
//   PCK3RPVSG(A, N)                   (river option RIZOLT) recompute
//                                     conductance and infiltration factor
//   VSGFINALIZE()                     release the grid description
// and copies the element table into its river list in between. Rows and
// columns in the element table are those of the whole model, also in a
// partitioned run.
//
// Element table columns: 1 layer code, 2 row, 3 column, 4 water level,
// 5 conductance, 6 bottom, 7 infiltration factor, 8 river length in the cell,
// 9 wetted perimeter, 10 bed resistance, 11 (per piece: channel width; per
// cell: 0).
#include <array>
#include <span>
#include <string>

#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "vesk_array.hpp"
#include "vesk_vgf_lib.hpp"

namespace ZOR_VSGVAR {

// Missing value of the river-segment files and of the gridding.
inline constexpr double NODATA = -9999.0;

// One cross-section header of the current segment.
struct XSHEADER {
    double DISTANCE = 0.0;  // along the segment from its first point
    int NREC = 0;           // > 0 profile points, < 0 bathymetry records, 0 none
};

// One cross-section record as the gridding keeps it: the three values of
// the ".VSC2" record (value 1, value 3, value 2) and a cell code. Profile:
// V1 position across the channel, V2 level. Bathymetry: V1 x, V2 y, V3 level.
struct XSPOINT {
    double V1 = 0.0;
    double V3 = 0.0;
    double V2 = 0.0;
    double CODE = 0.0;
    bool MARK = false;  // a plain record that only switches to the packed layout
};

struct VSG_DATA {
    // Grid description (VSGINIT).
    int NCOL = 0;
    int NROW = 0;
    vesk::Array<double, 1> XEDGE;  // (0:NCOL) west to east
    vesk::Array<double, 1> YEDGE;  // (0:NROW) north to south
    double CS = 0.0;               // cell size of a uniform grid
    bool LEQUI = false;
    int ISS = 1;                   // 1 all periods steady, 2 some transient
    float VSGDELT = 0.0f;          // time-step length at VSGINIT
    std::string SDATE = std::string(20, ' ');  // yyyymmdd and blanks
    double XMIN = 0.0;
    double YMIN = 0.0;
    double XMAX = 0.0;
    double YMAX = 0.0;
    double XPNT = 0.0;  // result of VSGADJUSTCOMPUTEXY
    double YPNT = 0.0;

    // Points of the current segment.
    int MAXPNT = 0;
    int NSEG = 0;
    vesk::Array<double, 1> X;
    vesk::Array<double, 1> Y;
    vesk::Array<double, 1> DIST;
    vesk::Array<int, 1> IPOS;
    vesk::Array<double, 2> RVAL;  // (4, 0:MAXPNT)

    // Cross-sections of the current segment.
    int NCRS = 0;
    vesk::Array<XSHEADER, 1> XSHDR;   // (NCRS)
    vesk::Array<XSPOINT, 2> XSPNT;    // (NCRS, points)

    // Element table handed to the list reader: (capacity, 11).
    vesk::Array<double, 2> ELEMTAB;

    // Accumulation rasters over the model grid (no-data value 0).
    std::array<VESK_VGF::VGFOBJECT, 10> ACCGRID;

    // The two-dimensional cross-section being applied.
    VESK_VGF::VGFOBJECT XSLEVEL;
    VESK_VGF::VGFOBJECT XSCODE;
    double ZLIMIT = 0.0;
};

inline VSG_DATA vsg;

// What the gridding needs of the river package, which hands it over when
// it reads its options (IRIZOLT 0: no river package, or RIZOLT off):
// conductances by the infiltration-factor formula (IRIZOLT 1), with the
// stream-flow thickness and permeability per cell when ISFT is 1.
struct RIVERBED {
    int IRIZOLT = 0;
    int ISFT = 0;
    const vesk::Array<float, 3>* RIVSFT = nullptr;  // (NUMCOL,NUMROW,2) with ISFT 1
};

inline RIVERBED riverbed;

}  // namespace ZOR_VSGVAR

// ------------------------------------------------------------ set-up

// Builds the grid description from the current grid, its MET data, the
// basic package's time-step length and the flow model's current time.
// Stops (status 99) without MET data or when MET lacks a flag or its edges.
void VSGINIT();
// The whole model as a partitioned run sees it: global column and row counts
// and the corners read from the MET file (not the own part's).
struct VSGWHOLEMODEL {
    int GNCOL = 0;
    int GNROW = 0;
    double XLL = 0.0;
    double YLL = 0.0;
    double XUR = 0.0;
    double YUR = 0.0;
};
// The same on explicit data; MET is null when the MET package is off, WHOLE
// is null in a single-process run.
void VSGINIT(const GLOBAL::GLOBAL_DATA& G, const GWFMETMODULE::GWFMETMODULE_DATA* MET, float DELT, double TIMEVAL,
             const VSGWHOLEMODEL* WHOLE = nullptr);
// Grid size of the gridding (the whole model) and the edge arrays, allocated
// when not allocated yet.
void VSGINIT1(const GLOBAL::GLOBAL_DATA& G, int& NROW, int& NCOL, const VSGWHOLEMODEL* WHOLE = nullptr);
// Fills the description; EXTENT is west, south, east, north.
void VSGINIT2(int ISS, const std::string& SDATE, float VSGDELT, double CS, const std::array<double, 4>& EXTENT,
              std::span<const double> XEDGE, std::span<const double> YEDGE, int NROW, int NCOL, bool LEQUI);
// Releases the edge arrays; harmless when they are not allocated.
void VSGFINALIZE();
// XPNT, YPNT := the point at the distance of cross-section header I along the
// current segment (on the extension of the last part beyond its end).
void VSGADJUSTCOMPUTEXY(int I);

// ------------------------------------------------------------ gridding

// Grids the file set FNAME (the ".vsg" index) for the current period:
// ELEMTAB rows 1..NELEM, one per river cell, layer code ILAY in column 1.
void PCK1RPVSG(int& NELEM, const std::string& FNAME, int ILAY);

// Places the calculation nodes (KIND 1, ".VSD1" on IU) or structures (KIND
// -1, ".VST1") ICLC+1..ICLC+N on the segment's points; IBYTE 4 or 8.
void PCK7RPVSG(int ICLC, int IU, int N, int MAXPNT, int& NSEG, vesk::Array<double, 1>& X, vesk::Array<double, 1>& Y,
               vesk::Array<double, 1>& DIST, vesk::Array<int, 1>& IPOS, int KIND, int IBYTE);
// DIST(k): distance of point k from point 1 along the polyline.
void PCK5RPVSG(const vesk::Array<double, 1>& X, const vesk::Array<double, 1>& Y, vesk::Array<double, 1>& DIST,
               int MAXPNT, int NSEG);
// The values of one node (KIND 1) or structure (KIND -1) series for the
// period JD1..JD2-1: the mean of the series (steady state) or the median of
// the days of the period (transient). DAYS is (NDAYS, 4), CNT (4).
void PCK2RPVSG(int JD1, int JD2, int NDAYS, vesk::Array<double, 2>& DAYS, std::span<double> CNT, int IU, int NVAL,
               std::span<double> VAL, int NREC, int IREC, int ISEG, int KIND, double NODATA, int IBYTE);
// The cross-section that applies at distance D along the segment; 0 none.
void PCK6RPVSG(int& IXS, int NCRS, double D);
// Wetted width W and perimeter WP of the channel at water level H above
// bottom B, from profile IXS (0: a 5 m wide box).
void PCK4RPVSG(int IXS, double B, double H, double& W, double& WP);

// ------------------------------------------------------------ rasters

// Gives the bathymetry raster of two-dimensional cross-section IXS its cell
// sizes and extent; false when a cell size is 0.
bool VSGATTRIBUTES_2DCROSS_VGFDIM(VESK_VGF::VGFOBJECT& XSVGF, int IXS);
// Fills XSLEVEL and XSCODE from the records of cross-section IXS; false when
// the rasters cannot be allocated.
bool VSGATTRIBUTES_2DCROSS_READ(int IXS, VESK_VGF::VGFOBJECT& XSLEVEL, VESK_VGF::VGFOBJECT& XSCODE, double& ZLIMIT);
// Adds the wet bathymetry cells (below water level HS) to the model cells.
void VSG2GRID_BATHEMETRY(std::span<VESK_VGF::VGFOBJECT> ACCGRID, const VESK_VGF::VGFOBJECT& XSLEVEL,
                         const VESK_VGF::VGFOBJECT& XSCODE, double ZLIMIT, double HS, double RS, double FS);
// Spreads rivers wider than 1.5 cell sides over the cells their width covers.
void VSG2GRID_EXTENT_WITH_WIDTH(int NVGF, std::span<VESK_VGF::VGFOBJECT> ACCGRID, double WMAX);
// The spreading of one source cell (ICOL, IROW) of area AREA over width W.
void VSG2GRID_EROSION_MATRIX(float AREA, double W, std::span<VESK_VGF::VGFOBJECT> ACCGRID, int ICOL, int IROW);

// ------------------------------------------------------------ RIZOLT

// Recomputes columns 5 (conductance) and 7 (infiltration factor) of the
// river cells A(1..N, 1..11) when the river package has RIZOLT on.
void PCK3RPVSG(vesk::ArrayView<float, 2> A, int N);
// The same on explicit data.
void PCK3RPVSG(vesk::ArrayView<float, 2> A, int N, const GLOBAL::GLOBAL_DATA& G, const ZOR_VSGVAR::RIVERBED& RIV);
// Conductance of a river of length LR and wetted perimeter WP in a cell.
float LEKCONDUCTANCE_Y(float AREA, float D, float KV, float KH, float RES, float LR, float WP, float C0);
// Hyperbolic cotangent, bounded to -1 below -4 and 1 above 4.
float CTNH(float X);
