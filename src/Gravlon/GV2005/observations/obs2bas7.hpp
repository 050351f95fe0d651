#pragma once
// Observation times shared by every observation package (UOBSTI places a
// time given as a reference stress period and an offset in the sequence of
// time steps; UOBSSV writes an observation save file) and the head
// observations (key HOB, IPKUNIT slot 28), which also own the count of
// completed time steps NSTPDONE that every observation package compares
// its observations' steps with.
//
// In a partitioned run every process reads the whole input and computes every
// observation from the values of its cells, which their owners send (see
// obs_probe.hpp); the master writes the save file.
//
// Phases, called by the component for every grid:
//   OBS2BAS7AR(IN, IGRID)   simulation start; IN = slot 28, 0 when no HOB
//   OBS2BAS7SE(IN, IGRID)   end of every time step, after all budgets and
//                           before the flow observations
//   OBS2BAS7OT(IN, IGRID)   end of the simulation, only with IN > 0
//   OBS2BAS7DA(IN, IGRID)   release
#include <string>

#include "vesk_array.hpp"

namespace GLOBAL {
struct GLOBAL_DATA;
}

namespace OBSBASMODULE {

struct OBSBASMODULE_DATA {
    int NSTPDONE = 0;  // time steps completed in the simulation
    int NH = 0;        // head observations
    int MAXM = 0;      // most layers of a multilayer observation
    int MOBS = 0;      // multilayer observations
    int IHOBSAVE = 0;  // save unit, 0 or less: none
    float HDRYOBS = 0.0f;
    vesk::Array<int, 2> IHOBLOC;       // (5,NH): layer (or -layers), row, column, NSTPOBS, reference obs
    vesk::Array<int, 2> LAYML;         // (MAXM,MOBS)
    vesk::Array<int, 1> IROWDIR;       // (NH)
    vesk::Array<int, 1> ICOLDIR;       // (NH)
    vesk::Array<int, 1> IHOBOK;        // (NH) 1 in use, -1 omitted
    vesk::Array<float, 1> HOBEQ;       // (NH) simulated equivalent
    vesk::Array<float, 1> HOBVAL;      // (NH) observed value
    vesk::Array<float, 1> TSFRAC;      // (NH)
    vesk::Array<float, 1> ROWOFF;      // (NH)
    vesk::Array<float, 1> COLOFF;      // (NH)
    vesk::Array<float, 2> PROPML;      // (MAXM,MOBS)
    vesk::Array<float, 2> HOBWGT;      // (4,NH)
    vesk::Array<std::string, 1> HOBNAME;  // (NH), 12 characters
};

inline OBSBASMODULE_DATA* g = nullptr;

}  // namespace OBSBASMODULE

// Places the observation time (IREFSP, TOFFSET x TOFFMULT) in the time
// steps: NSTPOBS steps lie wholly before the observation's step, TSFRAC is
// its position in that step (0 start, 1 end), OBSTIM its time from the start
// of the simulation. Times that cannot be placed stop the run (USTOP).
void UOBSTI(const std::string& OBSID, int IOUT, const vesk::Array<int, 1>& ISSPER, int ISIMTYP, int NPER,
            const vesk::Array<int, 1>& NTSTEP, int IREFSP, int& NSTPOBS, const vesk::Array<float, 1>& PERLEN,
            float& TSFRAC, float TOFFSET, float TOFFMULT, const vesk::Array<float, 1>& TSMULT, int NOFIRST,
            float& OBSTIM);

// Writes the save file of NSAVOBS observations on unit ISAVEU (nothing for a
// unit of 0 or below), with the header line first when IHEADER is not 0.
void UOBSSV(int ISAVEU, int NSAVOBS, const vesk::Array<float, 1>& EQVAL, const vesk::Array<float, 1>& OBSVAL,
            const vesk::Array<std::string, 1>& OBSNAME, int IHEADER);

void OBS2BAS7AR(int IN, int IGRID);
void OBS2BAS7SE(int IN, int IGRID);
void OBS2BAS7OT(int IN, int IGRID);
void OBS2BAS7DA(int IN, int IGRID);
void SOBS2BAS7PSV(int IN, int IGRID);
void SOBS2BAS7PNT(int IN, int IGRID);

namespace obs2bas7 {

// The interpolation of one observation: weights of the own cell, the column
// neighbour, the row neighbour and the diagonal, and the two directions.
struct Interp {
    float w[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    int irowdir = 0;
    int icoldir = 0;
};

// The weight formulas: offsets as fractions of the cell, the own row and
// column (r, c) and the neighbour's (rn, cn), and the neighbour flags (row,
// column, diagonal). DELR/DELC are read for the cells named.
Interp weights(const GLOBAL::GLOBAL_DATA& G, float rowoff, float coloff, int r, int c, int rn, int cn, int ir, int ic, int id);
// The same from the row heights of the own and neighbour rows and the column
// widths of the own and neighbour columns.
Interp weights(float rowoff, float coloff, double delc_r, double delc_rn, double delr_c, double delr_cn, int ir,
               int ic, int id);

// Completed time steps of the current grid (0 before the first step).
int steps_done();

}  // namespace obs2bas7
