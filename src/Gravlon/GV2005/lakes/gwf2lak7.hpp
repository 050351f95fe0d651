#pragma once
// Lake package (LAK): lakes made of inactive cells of the grid. A lake's
// stage follows its water balance (precipitation, evaporation, runoff,
// withdrawal, streams in and out, seepage through the lakebed interfaces
// with the aquifer), solved by Newton iteration in every outer iteration and
// settled in the budget step; connected lakes share one level above their
// sills. Budget entry "   LAKE  SEEPAGE"; the lake stages go into HNEW of the
// lake cells.
//
// Module data: GWFLAKMODULE::g points at the current grid's record. Every
// phase starts by making its grid's record current (SGWF2LAK7PNT).
#include <string>
#include <vector>

#include "gage_points.hpp"
#include "layer_cells.hpp"
#include "vesk_array.hpp"
#include "water_link.hpp"


namespace GWFLAKMODULE {

struct GWFLAKMODULE_DATA {
    // Options and sizes, fixed after the allocation step.
    int NLAKES = 0;      // lakes; 0 when the lake package is off
    int NLKDIM = 1;      // max(NLAKES, 1)
    int ILKCBU = 0;      // unit of the cell-by-cell seepage; <= 0 none
    int NSSITR = 0;      // largest number of iterations of the stage solution
    int MXLKND = 0;      // capacity of the interface table: cells / 2
    int NLKFACE = 0;     // interfaces in use
    int MXSYSLK = 0;     // most lakes in one connected system
    int NLKSYS = 0;      // connected systems
    int LKNOPRT = 0;     // > 0: no lake tables in the listing
    int MXOUTSEG = 0;    // most segments leaving one lake
    int MXINSEG = 0;     // most segments entering one lake
    int TABLEINPUT = 0;  // 1: stage-volume-area tables from files
    float THETA = 0.0f;      // time weight of the stage: 0, or 0.5 to 1
    float SSCNCR = 0.0f;     // closure of the stage solution
    float RAMPDEPTH = 0.0f;  // depth over which a vertical conductance ramps in
    int NSOL = 1;            // solutes (second extent of the solute arrays)

    vesk::Array<int, 1> NLKINSYS;   // (NLAKES) lakes of each system
    vesk::Array<int, 1> LKCNVFLG;   // (NLAKES) 1 converged in this formulate call
    vesk::Array<int, 1> LKTABUNIT;  // (NLAKES with TABLEINPUT, else 1) table file unit
    vesk::Array<int, 2> LKFACE;     // (5,MXLKND) layer, row, column, lake, type
    vesk::Array<int, 2> LKINSEG;    // (NLAKES,NSSD) segments flowing in
    vesk::Array<int, 2> LKOUTSEG;   // (NLAKES,NSSD) segments flowing out
    vesk::Array<int, 2> LKSYSLAK;   // (NLAKES,NLAKES) lakes of each system, centre first
    vesk::Array<int, 2> NLKSEGS;    // (2,NLAKES) segments in, out
    vesk::Array<int, 3> LKARR;      // (NUMCOL,NUMROW,NLAY) lake of each cell, 0 none
    vesk::Array<float, 1> LKSTGIN;  // (NLKDIM) initial stage
    vesk::Array<double, 1> LAKSTG;     // (NLKDIM) current stage
    vesk::Array<double, 1> LAKSTGI;    // (NLKDIM) stage at the start of the step
    vesk::Array<double, 1> LKSTGPREV;  // (NLKDIM) stage of the previous internal iteration
    vesk::Array<double, 1> LKVOLBEG;   // (NLKDIM) volume at the start of the step
    vesk::Array<float, 1> LKVOLUME;    // (NLKDIM) current volume
    vesk::Array<float, 1> LKDQDS;      // (NLAKES) d(surface outflow)/d(stage)
    vesk::Array<double, 1> LKPRECIP;   // (NLAKES) precipitation rate, length per time
    vesk::Array<double, 1> LKEVAP;     // (NLAKES) evaporation rate, length per time
    vesk::Array<float, 1> FACELEAK;    // (MXLKND) lakebed leakance of each interface
    vesk::Array<float, 1> LKWITHDR;    // (NLAKES) withdrawal, volume per time
    vesk::Array<float, 1> LKRUNOFF;    // (NLAKES) runoff; < 0 a factor of precipitation
    vesk::Array<float, 1> CUMRUNOFF, CUMPRECIP, CUMEVAP, CUMGWIN, CUMUZFINF, CUMGWOUT, CUMSWIN, CUMSWOUT,
        CUMWITHDR, CUMLKFLX;         // (NLAKES) cumulative volumes
    vesk::Array<float, 1> FACECOND;    // (MXLKND) conductance of each interface
    // (MXLKND) What the cell equations received from each interface in the
    // last formulate call, so that the budget books the same seepage: the
    // receiving layer (0: no term), and either a head-dependent seepage
    // FACEHCOND (FACEHREF - head) when FACEHCOND > 0, or the rate FACERATE.
    vesk::Array<int, 1> FACEKR;
    vesk::Array<double, 1> FACEHCOND, FACEHREF, FACERATE;
    vesk::Array<float, 1> LKVOLINIT;   // (NLAKES) reference volume
    vesk::Array<float, 1> LKBOTTOM;    // (NLAKES) lowest cell bottom under the lake
    vesk::Array<float, 1> LKCELLAREA;  // (NLAKES) area of the lake's vertical interfaces
    vesk::Array<float, 1> SSMINSTG, SSMAXSTG;  // (NLAKES) steady-state stage limits
    vesk::Array<float, 1> CUMVOLCHG, CUMPCTERR, LKTOTOUT, LKPCTERR, LKVOLCHG, LKTOTIN;  // (NLAKES)
    vesk::Array<double, 1> LKEVAPQ, LKPRECQ, LKEVAPQD, LKPRECQD;  // (NLAKES) volume rates at S and S+dh
    vesk::Array<double, 1> LKAVLH, LKAVLHD;    // (NLAKES) water still available to leave
    vesk::Array<double, 1> LKSEEPQ, LKSEEPQD;  // (NLAKES) net seepage into the lake
    vesk::Array<double, 1> LKUZFINF;           // (NLAKES) seepage handed to the unsaturated zone
    vesk::Array<double, 1> LKWITHDRQ;          // (NLAKES) withdrawal actually taken
    vesk::Array<double, 1> LKSTGAREA;          // (NLAKES) surface area at the stage
    vesk::Array<float, 1> LKSWIN, LKSWOUT;     // (NLAKES) stream inflow, outflow
    vesk::Array<float, 1> LKSUMCOND;           // (NLAKES) effective lateral conductances
    vesk::Array<float, 2> LKCONCINIT;          // (NLKDIM,NSOL)
    vesk::Array<float, 2> CRNF;                // (NLAKES,NSOL)
    vesk::Array<float, 2> LKSILLEL;            // (NLAKES,NLAKES) sills of each system
    vesk::Array<float, 2> CAUG, CPPT;          // (NLAKES,NSOL)
    vesk::Array<float, 3> LKBEDLEAK;           // (NUMCOL,NUMROW,NLAY) leakance as read
    vesk::Array<float, 1> LKSUPPLY;            // (NLAKES) water supplied in the step, as a rate
    vesk::Array<float, 1> LAKUZRO, CUMUZRO;    // (NLKDIM) runoff from unsaturated-zone cells
    vesk::Array<double, 2> TABSTAGE, TABAREA, TABVOL;  // (151,NLAKES)
    vesk::Array<float, 2> LKGCONC, LKGCONC0, LKGCONCS; // (NLAKES,1)
    vesk::Array<int, 1> LKDRYCELL;             // (NCELLS) vertical interfaces with a dry bottom
    vesk::Array<int, 1> SETMARK, SETFLAG, SETLAKES, NLKINSET;  // (NLAKES)
    vesk::Array<int, 2> LKSETLAK;              // (NLAKES,NLAKES)
    vesk::Array<float, 1> LKFLXIN;             // (NLAKES) connected-lake influx of the step
    vesk::Array<float, 1> LKVOLBEGS;           // (NLAKES)
    vesk::Array<float, 1> LKGWIN, LKGWOUT;     // (NLAKES) ground-water in and out, rates
    vesk::Array<float, 1> LKDSTG, CUMDSTG;     // (NLAKES) stage change of the step, since the start
    vesk::Array<float, 1> LKSILL, LKSTGCOR;    // (NLAKES)
    vesk::Array<float, 2> LKSEEPMAP;           // (NUMCOL,NUMROW)
    int NLKSETS = 0;                           // connected sets formed in the step
    std::vector<LakeGage> GAGES;               // lake gages of the grid
};

inline GWFLAKMODULE_DATA* g = nullptr;

// The rows of a stage-volume-area table.
inline constexpr int kTableRows = 151;

}  // namespace GWFLAKMODULE

void SGWF2LAK7PSV(int IGRID);
void SGWF2LAK7PNT(int IGRID);

// Allocation and the header of the LAK file on UNITLAK (0: streamflow routing
// without lakes, which only gets one-element stage arrays).
// The lakes are published in the grid's water link W for the streams and
// the unsaturated zone; the segments count comes from it.
void GWF2LAK7AR(int UNITLAK, int UNITSFR, int UNITGWT, int UNITUZF, int NSOL, int IGRID, water_link::WaterLink& W);
// The lake input of stress period PERNUM: stages, configuration, rates,
// connected systems, then the interface conductances from FLOW, the cells
// of the layer-flow package that runs.
void GWF2LAK7RP(int UNITLAK, const layer_cells::Cells& FLOW, int UNITGWT, int UNITSFR, int UNITUZF, int PERNUM,
                int NSOL, int IOUTS, int IGRID, const water_link::WaterLink& W);
// Stages and volumes at the start of a time step.
void GWF2LAK7AD(int PERNUM, int STEPNUM, int UNITGWT, int IGRID, const water_link::WaterLink& W);
// IFLAG 0 marks the lake cells over which a lake holds water with -7, so
// that recharge and evapotranspiration applied to the highest active cell
// stop there; IFLAG 1 clears the marks.
void GWF2LAK7ST(int IFLAG, int IGRID);
// Stage solution and the seepage terms of one outer iteration: takes the
// inflow of the segments and the runoff from the link W, and leaves the
// outflow into the segments there.
void GWF2LAK7FM(int OUTERIT, int PERNUM, int STEPNUM, int UNITSFR, int UNITUZF, int IGRID, water_link::WaterLink& W);
// Lake budget, listing tables, connected lakes, lake gages and the stages
// in HNEW.
void GWF2LAK7BD(int STEPNUM, int PERNUM, int UNITGWT, int UNITGAGE, int UNITSFR, int UNITUZF, int NSOL, int IGRID,
                const water_link::WaterLink& W);
// Releases the grid's record and withdraws its lakes from the link.
void GWF2LAK7DA(int UNITLAK, int IGRID, water_link::WaterLink& W);

// Stage-volume-area lookups of lake LAKE (current grid).
double VOLTERP(double STAGE, int LAKE);
double STGTERP(double VOLUME, int LAKE);
double FINTERP(double STAGE, int LAKE);
// Outflow into a segment with a specified flow, ramped in over two length
// units of stage above the outlet; DQDH receives its derivative.
double FXLKOT_TERP(double STAGE, double OUTELEV, double SPECFLOW, double& DQDH);
// Outflow into segment SEGNO, and its derivative, from the segment's
// lake-outflow table at a lake stage (0 below the table).
double OUTFLWTERP(double STAGE, int SEGNO, const water_link::Segments& W);
double DERIVTERP(double STAGE, int SEGNO, const water_link::Segments& W);

// Seepage of one lake-aquifer interface (positive from the lake into the
// aquifer) at the lake's current stage and at that stage plus DELH; limits
// it to the water the lake has left in pass 2.
void GET_FLOBOT(int IC, int IR, int IL, int ICLASS, int& LIMFLAG, double& COND, double& SEEP, double& SEEPD,
                double DELH, double TOL, double& HEAD, double THETA, int LAKE, int IPASS, double RAMPDEPTH,
                double CELLAREA, int UNITUZF, double BEDELEV, double CELLBOT);

// ---- lake gages ------------------------------------------------------------
// The lake gages of the current grid; the budget step writes a record for
// each of them in every time step when the gage slot is active.
void SGWF2LAK7GAGESET(const std::vector<LakeGage>& GAGES);
// The head of a lake gage's file, written once at the first time step of
// stress period 1 after the lake input: the identification line, and for
// output types 0 to 4 the title line and the record at time 0 (initial
// stage, initial volume, zeros). UNITUZF > 0 adds the unsaturated-flow
// columns. A lake outside 1 to NLAKES or a lake package that is off gets a
// warning in the listing (IOUT) and nothing in the file.
void SGWF2LAK7GAGEHEAD(const LakeGage& GAGE, bool LAKES_ACTIVE, int UNITUZF, int IOUT);
// One record of a lake gage from the lake budget of the step ending at TIME
// (DELT the step length).
void SGWF2LAK7GAGEREC(const LakeGage& GAGE, int UNITUZF, float TIME, float DELT);
// The lakes of the grid as the gage package sees them.
gage::Lakes GWF2LAK7GAGE(int IGRID);
