#pragma once
// Cutting a straight segment at the lines of a model grid.
//
// The pieces are listed from the first end point to the second. For each
// piece the work arrays hold the cell (column, row) of its midpoint, its
// length and the corner of that cell nearest to its midpoint. Entry k of a
// work array lives at index k-1. Edge arrays XEDGE(0..NCOL), YEDGE(0..NROW)
// keep entry k at index k.
#include <span>
#include <vector>

namespace VESK_UTL {

// Work arrays and line state shared by all intersection calls. One
// intersection must be read before the next one starts.
struct ISECT_DATA {
    std::vector<double> XPT;      // cut points of the current call, end points included
    std::vector<double> YPT;
    std::vector<int> PCOL;        // cell of piece k (between points k and k+1)
    std::vector<int> PROW;
    std::vector<double> PLEN;     // length of piece k
    std::vector<double> PCORNER;  // 0 none, 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left
    int IVERT = 0;                // 1 when the last segment's end points had equal x
    int IHOR = 0;                 // 1 when they had equal y
    double SLOPE = 0.0;           // y = SLOPE*x + ICEPT, kept from the last non-vertical segment
    double ICEPT = 0.0;

    bool allocated() const { return !XPT.empty(); }
};
extern ISECT_DATA ISECT;

// Appends the points and pieces of the segment (X1,Y1)-(X2,Y2) after the N
// entries already in use; N returns the index of the last piece. Columns
// count from XMIN, rows from YMAX downward. HALF also cuts at the cell centre
// lines so that each piece lies in one quarter of a cell. Column and row
// numbers are kept as computed, also outside the grid.
void VESK_UTL_INTERSECT_EQUI(double XMIN, double XMAX, double YMIN, double YMAX, double CSX, double CSY, double X1,
                             double X2, double Y1, double Y2, int& N, bool HALF);
// The same on column edges XEDGE(0..NCOL) (rising) and row edges YEDGE(0..NROW)
// (falling); a piece outside the grid gets column, row and corner 0.
void VESK_UTL_INTERSECT_NONEQUI(std::span<const double> XEDGE, std::span<const double> YEDGE, int NROW, int NCOL,
                                double X1, double X2, double Y1, double Y2, int& N, bool HALF);

// Orders the end points (X1 <= X2 afterwards, swapping the pairs and setting
// IDIR = -1 when needed, else IDIR = 0), appends the start twice, the
// midpoint and the end twice after the N points in use (N grows by 5) and
// sets the line state. The grid extent is not used.
void INTERSECT_EQUATION(double XMIN, double XMAX, double YMIN, double YMAX, double& X1, double& X2, double& Y1,
                        double& Y2, int& N, int& IDIR);
// Orders the points I1..I2 along the segment whose start minus end is (DX, DY).
void INTERSECT_SORT(double DX, double DY, int I1, int I2, int& IDIR);
// Takes corner IC when (XA,YA)-(XB,YB) is 0 or shorter than DMIN.
void VESK_UTL_INTERSECT_NCORNER(int& ICORNER, double& DMIN, double XA, double YA, double XB, double YB, int IC);
// Grows the six work arrays by 100 entries at a time until N entries fit.
void INTERSECT_RESIZEVECTORS(int N);
// Marks the work arrays as not allocated (the next call allocates anew).
void INTERSECT_NULLIFY();
void INTERSECT_DEALLOCATE();

}  // namespace VESK_UTL
