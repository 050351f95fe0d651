#pragma once
// Meteorological input of the unsaturated-zone model: the station route
// (mete_svat.inp or the 32-byte records of mete_svat.bda) and the grid route
// (mete_grid.inp with the SVAT-to-cell maps and ASCII rasters).

namespace vdx {

// Allocates the per-station arrays of METEVAR for NXKREC stations and the
// per-SVAT station data for NXK SVATs (part of the driver's allocation).
void METEALLOC(int NXK, int NXKREC);
// Opens the route's input, positions it at TBEGIN and loads the record in
// force and the record read ahead.
void OPENMETE(bool& LMETE, bool& LMETEERR, int& IUMETE, double TBEGIN, int& IERR);
// Time-weighted means of every variable in use over [T0, T1] into METESTCUR
// or METEGRCUR. Missing values (-9999) are kept out of the means; a mean
// with no value at all is -9999.
void READMETE(int IUMETE, double T0, double T1, int& IERR);
// First and last time of the meteorological records; -9999 without input.
void PERIODMETE(double& TFIRST, double& TLAST);

}  // namespace vdx
