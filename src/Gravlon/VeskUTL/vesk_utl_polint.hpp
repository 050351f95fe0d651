#pragma once
// Bracketing and polynomial interpolation in monotone tables.
//
// Positions are counted from 1: table entry k lives at index k-1. Edge arrays
// indexed 0..NCOL keep entry k at index k. A 2-D table YA(j, k) (j along the
// first coordinate, M entries; k along the second, N entries) lives at
// YA[(j-1) + (k-1)*M].
#include <span>

namespace VESK_UTL {

// Interval of a monotone table XX(1..N) holding X, 0..N. Ascending tables
// (XX(1) < XX(N)): J = k when XX(k) < X <= XX(k+1); descending ones (also a
// table whose ends are equal): J = k when XX(k) >= X > XX(k+1).
void VESK_UTL_POL1LOCATED(std::span<const double> XX, int N, double X, int& J);
void VESK_UTL_POL1LOCATEI(std::span<const int> XX, int N, int X, int& J);

// Neville interpolation through (XA(i), YA(i)), i = 1..N, at X. C and D are
// work arrays of N entries; NMAX is not read. DY receives the last
// correction (an error estimate); with one node it is left as it was.
// Two equal abscissae stop the program with "FAILURE IN POLINT".
void VESK_UTL_POL1DINT(std::span<const double> XA, std::span<const double> YA, std::span<double> C,
                       std::span<double> D, int N, int NMAX, double X, double& Y, double& DY);

// Interpolation at (X1, X2) in a window of IINT table points around the
// point; missing values (NODATA) in the window take the window's mean.
// Y = NODATA and DY = 0 when the window is empty or holds no value.
// C and D need max(M, N) entries, YMTMP M and YNTMP N.
void VESK_UTL_POL2DINT(std::span<const double> X1A, std::span<const double> X2A, std::span<const double> YA,
                       std::span<double> C, std::span<double> D, int NMAX, std::span<double> YMTMP,
                       std::span<double> YNTMP, int M, int N, double X1, double X2, double& Y, double& DY, int IINT,
                       double NODATA);

// Replaces every cell of X(NCOL, NROW) (column fastest, row 1 at the top)
// that is not NODATA by the table ZCRD(NPC, NPR) interpolated at the cell
// centre; XEDGE(0..NCOL) ascends, YEDGE(0..NROW) descends.
void VESK_UTL_POL1INTMAIN(int NCOL, int NROW, int NPC, int NPR, std::span<const double> XCRD,
                          std::span<const double> YCRD, std::span<const double> ZCRD, std::span<const double> XEDGE,
                          std::span<const double> YEDGE, std::span<double> X, int IINT, double NODATA);

}  // namespace VESK_UTL
