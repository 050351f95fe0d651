#pragma once
// Basic package and grid framework of the flow model: grid initialisation
// from the name file, the discretization and the basic-package file, the
// model clock (stress periods and time steps), the clearing of the cell
// equations and the release of a grid. The module data are in
// gwf2bas7zor.hpp; output control, end-of-step output, multiplier and zone
// arrays and the parameter-value file are declared in gwf2bas7_out.hpp.
#include <array>
#include <span>
#include <string>

#include "gwf2bas7zor.hpp"

#include "gwf2bas7_out.hpp"

namespace gwf2bas7 {

// What the component hands the basic package before it reads a name file:
// the check of the packages the name file activates, made before anything
// else is read (a partitioned run refuses those that cannot keep their box);
// IOUT is the listing unit. Unset, every package is taken.
struct Services {
    void (*check_packages)(const vesk::Array<int, 1>& IPKUNIT, int IOUT) = nullptr;
};

inline Services services;

}  // namespace gwf2bas7

// Initialises grid IGRID: reads the name file open on INUNIT (and closes it),
// the MET options, the discretization, the basic-package file, output
// control, the zone and multiplier arrays and the parameter-value file, then
// records the grid (SGWF2BAS7PSV). CUNIT is the package-type table (100
// four-character keys, blank-padded; CUNIT[s-1] is the key of slot s).
// HEADNG receives the two heading lines of the basic-package file (80
// characters each, blank when absent). MAXUNIT is raised to the largest unit
// named in the name file.
void GWF2BAS7AR(int INUNIT, std::span<const std::string> CUNIT, const std::string& VERSION, int IUDIS,
                int IUZON, int IUMLT, int& MAXUNIT, int IGRID, int IUOC, std::array<std::string, 2>& HEADNG,
                int IUPVAL, const std::string& MFVNAM);

// Reads the name file on INUNIT: opens the listing file (IOUT) and every
// package and data file, fills IUNIT (slots 1..NIUNIT, cleared first) and
// INBAS, writes the head of the listing file. Closes INUNIT before returning.
void SGWF2BAS7OPEN(int INUNIT, int& IOUT, vesk::Array<int, 1>& IUNIT, std::span<const std::string> CUNIT,
                   int NIUNIT, const std::string& VERSION, int& INBAS, int& MAXUNIT, const std::string& MFVNAM);

// Reads the discretization file of the unit in IPKUNIT(IUDIS) into GLOBAL of
// the current grid. TBCHECK is set when the first line asks for the
// top/bottom consistency check.
void SGWF2BAS7ARDIS(int IUDIS, int IOUT, int IGRID, bool& TBCHECK);

// Start of stress period KPER: period heading, first step length, TPERIOD 0,
// from the second period on the parameter-definition check.
void GWF2BAS7ST(int KPER, int IGRID);
// Start of time step KSTP of period KPER: step length, TPERIOD, TOTIM, HPREV.
void GWF2BAS7AD(int KPER, int KSTP, int IGRID);
// Clears HCOEF and RSIDE before a formulation.
void GWF2BAS7FM(int IGRID);
// Writes the time summary of a time step to unit IOUT.
void SGWF2BAS7T(int KSTP, int KPER, float DELT, float PERTIM, float TOTIM, int ITMUNI, int IOUT);

// Releases grid IGRID's data and closes its listing file.
void GWF2BAS7DA(int IGRID);

