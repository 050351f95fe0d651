#pragma once
// Management factors of the crop model: a time series of grids
// (ManFactor_grid.inp) and the cell of every SVAT (svat2ManFactorGrid.inp).
#include "tvk_data.hpp"

namespace vdx {

struct MANFAC_T {
    int LUNMANFAC = 0;
    int LUNMANFACGRID = 0;
    IArr ROWMANFAC, COLMANFAC;  // by SVAT number
    int NROWMANFAC = 0, NCOLMANFAC = 0;
    RArr2 MANFACCUR, MANFACNEXT, MANFACMEAN;
    double TMANFACNEXT = 0.0;
    int MANFACENDCOUNT = 0;
};
MANFAC_T& manfac();

// Builds the cell map and grid size, opens the series and loads the record
// in force at T and the next one.
void OPENMANFAC(int& IERRMANFAC, int& LUNMANFAC, double T, int& IERR);
// Time-weighted mean factor per cell over [T0, T1] into MANFACMEAN.
void READMANFAC(int& IERRMANFAC, int LUNMANFAC, double T0, double T1, int& IERR);

}  // namespace vdx
