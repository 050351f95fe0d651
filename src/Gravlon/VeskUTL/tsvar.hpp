#pragma once
// The measurement time series of a run: the measurement point files named
// by the run file, their points, and the heads the flow model computes at
// them. The run-file translator fills the per-file settings, the time-series
// reader the points; the flow model locates the points in its grid and
// stores the computed heads; the series writer writes them.
#include <string>
#include <vector>

namespace TSVAR {

struct TSPOINT {
    int IACT = -1;        // integer logical: the point takes part
    double X = 0.0;
    double Y = 0.0;
    double WGHT = 0.0;    // weight; a point with weight 0 takes no part
    double MEAS = 0.0;    // measured value
    double HCALC = 0.0;   // computed head
    double ACC = 0.0;     // acceptable difference
    int ILAY = 0;         // model layer; 0: the first layer that holds a head
    int ICOL = 0;         // column and row, 0 until the flow model locates the point
    int IROW = 0;
    std::string ID;       // identification (52 characters)
};

struct TSFILE {
    int VPFTYPE = 0;   // 1 steady-state series, 2 transient series
    int IXCOL = 0;
    int IYCOL = 0;
    int ILCOL = 0;
    int IMCOL = 0;
    int IVCOL = 0;
    int IDCOL = 0;     // column of the acceptable difference; 0 none
    int NROWVPF = 0;   // number of points
    int NCOLVPF = 0;   // number of columns of the file
    int IUVPF = 0;     // unit while the file is read, then of its output point file
    int IEXT = 0;
    std::string EXT;
    std::string VPFNAME;
    std::vector<TSPOINT> PNT;  // the points, 0-based
    bool IDELETE = false;      // output point file deleted instead of closed (no point on this process)
};

// Number of measurement files; a negative count asks for heads interpolated
// from the cells around each point instead of the head of its cell.
inline int IIPF = 0;
// One record per file (|IIPF| of them), 0-based.
inline std::vector<TSFILE> TS;
// Unit of the open collect file (0: none) and the blocks appended to it in
// this simulation.
inline int IUCOLLECT = 0;
inline int NCOLLECT = 0;

}  // namespace TSVAR
