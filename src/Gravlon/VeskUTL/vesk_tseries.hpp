#pragma once
// Measurement time series: the measurement point files named by the run file
// read into TSVAR, and the heads the flow model computes at their points
// written as series files in the folder "timeseries" of the result folder.
//
// Per simulation the driver calls
//     TSERIE1INIT1(...)                      read the point files
//     (flow model locates the points)
//     at the end of every stress period:
//         (flow model stores the heads)
//         TSERIE1INIT2(...)                  headers, weights, collect file
//         TSERIE1WRITE(0, ...)               one block of heads
//     at the end of the simulation:
//         TSERIE1WRITE(1, ...)               rows (steady) or the merge (transient)
//         TSERIE1CLOSE()
//
// Steady state (every period steady) gives per point file one file
// <base><suffix>.vpf with measured value, computed head and differences per
// point; a transient run gives per point file a list of locations and per
// location a text file vpf<f>_<id>.txt with one row per stress period:
// to-date, mean measured value of the period, computed head.
#include <string>

// Reads every measurement point file of TSVAR::TS (|TSVAR::IIPF| of them);
// nothing when IIPF is 0. LPEST: estimation mode; LSS: every period steady
// state; HNOFLO: head of no-flow cells (the measured value of a point that
// carries none). Errors stop the run (status 1).
void TSERIE1INIT1(bool LPEST, bool LSS, float HNOFLO);

// End of a stress period, after the computed heads are stored.
void TSERIE1INIT2(bool LPEST, bool LSS, const std::string& RESULTDIR, const std::string& SUBMODEL);

// IFLAG 0: end of a stress period (transient: one block of the collect file);
// IFLAG 1: end of the simulation. FROMDATE and TODATE: the period's date words
// (their first 14 characters count).
void TSERIE1WRITE(int IFLAG, bool LSS, double HNOFLO, const std::string& RESULTDIR, const std::string& SUBMODEL,
                  const std::string& FROMDATE, const std::string& TODATE);

// Frees the points.
void TSERIE1CLOSE();

// The names the series files get, shared by their writer and the estimation
// that reads them back: the series folder of a result folder (and submodel),
// the point file of a measurement file (with this process's suffix) and the
// location file of point identification ID of measurement file FILE.
std::string TSERIE_FOLDER(const std::string& RESULTDIR, const std::string& SUBMODEL);
std::string TSERIE_POINTFILE(const std::string& folder, const std::string& vpfname);
std::string TSERIE_LOCFILE(const std::string& folder, int file, const std::string& id);
