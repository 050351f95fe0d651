#pragma once
// Hydrographs (key HYD, IPKUNIT slot 43): the value of chosen quantities at
// chosen points after every time step, written as one binary hydrograph
// file. This holds what every hydrograph package shares (input file,
// location and interpolation of points, labels, the running point count,
// the file) and the head and drawdown points (package word "BAS").
//
// Points are given in the coordinates of the whole grid. In a partitioned run
// every process locates every point and computes its value from the values
// of its cells, which their owners send (see obs_probe.hpp); the master
// writes the file.
//
// Phases, for every grid whose slot 43 holds a unit:
//   GWF2HYD7BAS7AR(IN, IGRID)           simulation start
//   GWF2HYD7BAS7SE(1, IGRID)            end of every time step
//   GWF2HYD7BAS7OT(KSTP, KPER, IGRID)   after the value steps: the file
//   GWF2HYD7DA(IGRID)                   release
//
// The points of other packages (interbeds, streams) come in between, each
// through the view its package gives of its own values
// (hydrograph_points.hpp): this package reads no other package's data. The
// package table calls them through the hydrograph hooks of the rows.
#include <string>

#include "hydrograph_points.hpp"

#include "vuv7mpi_partition.hpp"

#include "vesk_array.hpp"

namespace HYDBASMODULE {

struct HYDBASMODULE_DATA {
    int NHPTOT = 0;
    int IHPUNIT = 0;
    float HPDRYVAL = 0.0f;
    int NHPBAS = 0;
    vesk::Array<float, 2> HPVAL;           // (NHPREC,2)
    vesk::Array<std::string, 1> HYDLBL;    // (NHPREC), 20 characters
    vesk::Array<std::string, 1> HPBASCODE; // (NHPBAS), 4 characters
    vesk::Array<int, 2> HPBASCELL;         // (3,NHPBAS): column, row, layer
    vesk::Array<float, 2> HPBASWGT;        // (4,NHPBAS)
    vesk::Array<int, 1> HPBASINTP;         // (NHPBAS): 1 interpolated
    vesk::Array<float, 1> HPBASREF;        // (NHPBAS)
};

inline HYDBASMODULE_DATA* g = nullptr;

}  // namespace HYDBASMODULE

void GWF2HYD7BAS7AR(int IN, int IGRID);
void GWF2HYD7BAS7SE(int IHYDLOC, int IGRID);
void GWF2HYD7BAS7OT(int KSTP, int KPER, int IGRID);
void GWF2HYD7DA(int IGRID);
void SGWF2HYD7BAS7PSV(int IGRID);
void SGWF2HYD7BAS7PNT(int IGRID);

// Locates the point (XL, YL) in the current grid: the containing cell (row
// irow, column icol), the first corner (ir1, ic1) of its interpolation
// square and the square's western/eastern x and southern/northern y.
void SGWF2HYD7GRDLOC(float XL, float YL, int& irow, int& icol, int& ir1, int& ic1, float& X1, float& X2, float& Y1,
                     float& Y2);
// Bilinear weights of the four corners (south-west, south-east, north-east,
// north-west).
void SGWF2HYD7MW(float XL, float YL, float X1, float X2, float Y1, float Y2, float& W1, float& W2, float& W3,
                 float& W4);
float SHYD7WTAVG(int N);

// Interbed and subsidence hydrographs: points of the package words "IBS"
// (interbed-storage package) and "SUB" (subsidence package), array codes
// "HC" (critical head), "CP" (compaction of one interbed layer or no-delay
// system) and "SB" (subsidence: compaction summed over the interbed layers
// or systems up to the one given). Their values follow the head and
// drawdown values, interbed-storage points first.
namespace HYDINTERBED {

// The points of one of the two packages (NHPIBS, HPIBSCODE, ... of the
// interbed-storage package; NHPSUB, HPSUBCODE, ... of the subsidence
// package).
struct HYDINTERBED_DATA {
    int NHP = 0;                        // accepted points
    vesk::Array<std::string, 1> CODE;   // "HC", "CP" or "SB", 4 characters
    vesk::Array<int, 2> CELL;           // (3,NHP) column, row, index
    vesk::Array<float, 2> WGT;          // (4,NHP)
    vesk::Array<int, 1> CHK;            // (NHP) 1: the dry test applies
    vesk::Array<int, 1> INTP;           // (NHP) 1: interpolated
};

}  // namespace HYDINTERBED

namespace HYDIBSMODULE {
inline HYDINTERBED::HYDINTERBED_DATA* g = nullptr;
}
namespace HYDSUBMODULE {
inline HYDINTERBED::HYDINTERBED_DATA* g = nullptr;
}

// Called after GWF2HYD7BAS7AR when the interbed-storage (slot 19) or the
// subsidence package (slot 54) is on, interbed storage first; the value
// steps after GWF2HYD7BAS7SE in the same order. SRC is the package's view of
// its interbeds.
void GWF2HYD7IBS7AR(int IN, int IGRID, const hydrograph::Interbeds& SRC);
void GWF2HYD7SUB7AR(int IN, int IGRID, const hydrograph::Interbeds& SRC);
void GWF2HYD7IBS7SE(int IHYDLOC, int IGRID, const hydrograph::Interbeds& SRC);
void GWF2HYD7SUB7SE(int IHYDLOC, int IGRID, const hydrograph::Interbeds& SRC);
void SGWF2HYD7IBS7PSV(int IGRID);
void SGWF2HYD7IBS7PNT(int IGRID);
void SGWF2HYD7SUB7PSV(int IGRID);
void SGWF2HYD7SUB7PNT(int IGRID);
void SGWF2HYD7IBS7DA(int IGRID);
void SGWF2HYD7SUB7DA(int IGRID);

// Stream points (package words "STR" of the stream package and "SFR" of
// streamflow routing; one implementation for both): "ST" stage, "SO" flow
// out of the reach, "SI" flow into it, "SA" its leakage; read and located in
// the first stress period, after the stream package's own period input.
// Their values follow those of the interbed points, stream-package points
// first. SRC is the stream package's view of its reaches. A package whose
// list is read anew every period (the stream package) has its points take
// the reach of the period's list with their segment and reach numbers, or
// the dry value when the list has none, so that every record of the file
// holds as many values as the first announced. The dry test of a leakage
// point asks the owner of the reach's cell through the partition.
namespace HYDSTREAM {

struct HYDSTREAM_DATA {
    int NHP = 0;                       // accepted points (NHPSTR, NHPSFR)
    vesk::Array<std::string, 1> CODE;  // 4 characters (HPSTRCODE, HPSFRCODE)
    vesk::Array<int, 1> RCH;           // position of the reach, 0 none (HPSTRRCH, HPSFRRCH)
    vesk::Array<int, 2> SEG;           // (2,points) segment and reach numbers
};

}  // namespace HYDSTREAM

namespace HYDSFRMODULE {
inline HYDSTREAM::HYDSTREAM_DATA* g = nullptr;
}
namespace HYDSTRMODULE {
inline HYDSTREAM::HYDSTREAM_DATA* g = nullptr;
}

void GWF2HYD7SFR7AR(int IN, int IGRID);
void GWF2HYD7SFR7RP(int IN, int KPER, int IGRID, const hydrograph::StreamReaches& SRC);
void GWF2HYD7SFR7SE(int IHYDLOC, int IGRID, const hydrograph::StreamReaches& SRC, const vuv7mpi::Partition& PART);
void SGWF2HYD7SFR7PSV(int IGRID);
void SGWF2HYD7SFR7PNT(int IGRID);
void SGWF2HYD7SFR7DA(int IGRID);

void GWF2HYD7STR7AR(int IN, int IGRID);
void GWF2HYD7STR7RP(int IN, int KPER, int IGRID, const hydrograph::StreamReaches& SRC);
void GWF2HYD7STR7SE(int IHYDLOC, int IGRID, const hydrograph::StreamReaches& SRC, const vuv7mpi::Partition& PART);
void SGWF2HYD7STR7PSV(int IGRID);
void SGWF2HYD7STR7PNT(int IGRID);
void SGWF2HYD7STR7DA(int IGRID);
