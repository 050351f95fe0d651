#pragma once
#include "lmt7_bnd.hpp"
#include <cmath>
// Older multi-node wells (MNW1, IPKUNIT slot 52): a list of nodes, one per
// cell, where a run of consecutive nodes may form one well with a common
// water level. A node exchanges CTWCOND * (well level - cell head) with its
// cell; a well pumps at its desired rate until its level reaches its limit,
// and is cut off and switched back on by fractions of that rate. Budget
// entry "             MNW"; optional output files WEL1, BYNODE and QSUM, and
// at the end of the run one time-series file per site, <prefix>.<site>.txt.
//
// Module data: GWFMNW1MODULE::g points at the current grid's record; every
// entry point makes its grid's record current.
//
// Phases, called by the component for every grid whose slot 52 is above 0:
//   GWF2MNW17AR(IN, HCRIT, FNAME, IGRID)   simulation start: options, files
//   GWF2MNW17RP(IN, FLOW, KPER, IGRID)     first step of each period
//   GWF2MNW17AD(FLOW, IGRID)               every time step
//   GWF2MNW17FM(KITER, FLOW, IGRID)        every outer iteration
//   GWF2MNW17BD(NSTP, KSTP, KPER, IGRID)   end of each step
//   GWF2MNW17OT(IGRID)                     end of the simulation: site files
//   GWF2MNW17DA(IGRID)                     release
// FLOW: the cells of the layer-flow package that runs.
#include <array>
#include <string>
#include <vector>

#include "layer_cells.hpp"
#include "vesk_array.hpp"
#include "vesk_int.hpp"

namespace GWFMNW1MODULE {

// Rows of one node entry of WELNOD.
inline constexpr int NODENO = 1, QASSIGN = 2, QSTRESS = 3, QWPARM = 4, RWELL = 5, SKIN = 6, WLLIM = 7, WLREF = 8,
                     QWGRP = 9, WLWELL = 10, CTWCOND = 11, QWFLAG = 12, QOFFMIN = 13, QONMIN = 14, QDESIR = 15,
                     NLCP = 16, QFLOW = 17, IWELLNO = 18;

struct GWFMNW1MODULE_DATA {
    std::string MNWPREFIX = "OUTput_MNW";  // prefix of the site files
    int nwell2 = 0;       // node entries in use
    int mxwel2 = 0;       // node entries allowed
    int ICBMNW = 0;       // > 0 cell-by-cell unit, < 0 print tables
    int IREFSP = 1;       // last period whose starting heads are reference elevations
    int INOPRT = 0;       // non-zero: no well table per period
    int MAXQIT = 9999;    // outer iteration from which rates stay as they are
    double POWTERM = 0.0; // exponent of the non-linear well loss
    double HCRIT = 0.0;   // head criterion of the running solver
    double HABSMX = 0.0;  // largest |REFHEAD| when it was last filled
    std::vector<std::string> SITEID;  // (mxwel2) 32 characters
    std::array<int, 3> IOMNW{};       // WEL1, BYNODE, QSUM units; < 0 all-time
    vesk::Array<double, 2> WELNOD;    // (18, mxwel2 + 1)
    vesk::Array<double, 3> REFHEAD;   // (NUMCOL, NUMROW, NLAY)
    // The site names met so far, each with the file name it becomes, so
    // that two sites never write one file.
    std::vector<std::pair<std::string, std::string>> site_files;
};

inline GWFMNW1MODULE_DATA* g = nullptr;

}  // namespace GWFMNW1MODULE

namespace gwf2mnw17 {
// Budget label ("             MNW").
extern const char* const kBudLabel;
// The end marker of the BYNODE and QSUM files.
extern const char* const kEndMarker;
}  // namespace gwf2mnw17

// HCRIT: the head-change criterion of the running solver; FNAME: the name
// file (its name without extension is the site-file prefix FILEPREFIX).
void GWF2MNW17AR(int IN, double HCRIT, const std::string& FNAME, int IGRID);
void GWF2MNW17RP(int IN, const layer_cells::Cells& FLOW, int KPER, int IGRID);
void GWF2MNW17AD(const layer_cells::Cells& FLOW, int IGRID);
void GWF2MNW17FM(int KITER, const layer_cells::Cells& FLOW, int IGRID);
void GWF2MNW17BD(int NSTP, int KSTP, int KPER, int IGRID);
void GWF2MNW17OT(int IGRID);
// The group of the transport link file: one six-item entry per node, its
// well number in the integer item.
lmt7::BoundaryGroup LMT7MNW17(int IGRID);
void GWF2MNW17DA(int IGRID);
void SGWF2MNW1PSV(int IGRID);
void SGWF2MNW1PNT(int IGRID);

// The next meaningful line of the package input (comments dropped,
// REDIRECT files followed) into TXT; IERR 0 a line, 1 "<END>", 2 "<STOP>",
// -1 end of input (TXT then begins with "EOF").
void NCREAD(int IO, std::string& TXT, int& IERR);
// Up to NI numbers of TXT into R(1..NI); R has NI + 2 elements: R(NI+1) the
// words met, R(NI+2) the column of the end of the last number (256 when the
// line ran out). IERR: numbers not found.
void QREAD(std::vector<double>& R, int NI, const std::string& TXT, int& IERR);
// Step between cell numbers N1 and N2 along a row, column or layer.
int IDIRECT(int N1, int N2, int NC, int NR);
// Nearest integer, halves away from zero.
// Values no int holds are held at the ends of the range (NaN gives 0); the
// reader refuses such numbers in the file, so only values the program stored
// itself reach this.
inline int IFRL(double X) {
    const double a = std::floor(std::fabs(X) + 0.5);
    return vesk::int_saturated(X < 0.0 ? -a : a);
}

// Cell-to-well conductances from the transmissivities of the layer-flow
// package's cells.
double CEL2WELBCF(const layer_cells::Cells& FLOW, int IC, int IR, int IL, double RWN, double SKN, double QN, double CPN);
double CEL2WELLPF(const layer_cells::Cells& FLOW, int IC, int IR, int IL, double RWN, double SKN, double QN, double CPN);
double CEL2WELHUF(const layer_cells::Cells& FLOW, int IC, int IR, int IL, double RWN, double SKN, double QN, double CPN);
