#pragma once
// Output side of the unsaturated-zone model: the files of the output
// database and of the csv output, created once at start-up with their
// header lines; the key files and the timer records of the two databases;
// the binary groundwater-exchange records of every flow-model step.
#include <cstdint>
#include <string>
#include <vector>

#include "tvk_data.hpp"

namespace vdx {

struct PRNDB_T {
    int LUKEYPER = 0, LUTIMPER = 0, LUTOTPER = 0, LUTOTDTGW = 0, LUKEYS2G = 0, LUTIMS2G = 0, LUBDAS2G = 0;
    IArr LUSVATPER, LUSVATDTGW, LUSVATDTSW;  // one unit per selected SVAT; 0 where none
    int NTIMPER = 0, NTIMS2G = 0;
    std::int64_t IRECS2G = 0;
    int NTIMPERS = 0, NTIMS2GS = 0;  // kept by the in-memory save
    std::int64_t IRECS2GS = 0;
    // 17-character column names: per-SVAT files, totals files, sub-step files.
    std::vector<std::string> COLNAME, TOTNAME, DTSWNAME;
};

PRNDB_T& prndb();

// Builds the name tables, creates the output files the switches ask for and
// writes their header lines. NXB: boxes of the SVAT columns; EK: external
// SVAT numbers by local index. IERR 0; -1 after a reported error.
void OPEN_OUT(int NXB, int NXK, const IArr& EK, int& IERR);
// The key files of both databases and their first timer records.
void PRNSVATKEY();
// The groundwater-exchange records of the SVATs of the database list at the
// end of a flow-model step, and its timer record. IERR 0; -1 after a failed
// depth-table search or ten failed write attempts.
void PRNSVAT2GWDTGWBDA(int& IERR);
// The period records of the selected SVATs, the period totals and the
// timer line of an output period. IERR 0.
void PRNSVATPERBDA(int& IERR);
// The step records (or the transpiration-only records) of the selected
// SVATs and the step totals.
void PRNSVATDTGWBDA();
// The records of sub-step ISW (1..NDTSW) of the selected SVATs.
void PRNSVATDTSWCSV(int ISW);
// One timer record: day number within the year (F12.6) and the year (I6).
std::string timer_record(double td, int iy);
// In-memory save and restore of the database counters; a restore also puts
// the two timer files back after their saved records.
void PRNDB_SAVE();
void PRNDB_RESTORE();

}  // namespace vdx
