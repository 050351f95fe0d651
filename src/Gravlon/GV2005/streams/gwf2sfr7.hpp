#pragma once
// Streamflow-routing package (SFR): stream networks of segments, each divided
// into reaches that lie in one cell. Every segment carries a rating relation
// (ICALC 0 to 4) between the flow in a reach and its depth and width; the
// formulate step sweeps the reaches downstream, settles each segment's
// inflow (headwater, tributaries, diversions, lake outlets), finds the depth
// and streambed leakage that agree with each other, optionally routes the
// flow through channel storage and the lost water through the unsaturated
// zone beneath the stream, and adds the leakage to the cell beneath. Budget
// entry "  STREAM LEAKAGE"; cell-by-cell records of the leakage and of
// "STREAMFLOW OUT  "; the stream listing; stream gages and hydrographs read
// what the budget step stores.
//
// Module data: GWFSFRMODULE::g points at the current grid's record. The
// lakes and the unsaturated-zone flow package see the segments only through
// the water link W of the grid (water_link.hpp), which the phase entries
// get: the stream package publishes its segments there at set-up, writes
// the flow of each segment into its lake and reads the lakes' stages and
// outflows and the runoff routed to its segments. The gage and hydrograph
// packages read the current record without selecting it.
#include <functional>
#include <string>
#include <vector>

#include "gage_points.hpp"
#include "hydrograph_points.hpp"
#include "layer_cells.hpp"
#include "vesk_array.hpp"
#include "water_link.hpp"

namespace GWFSFRMODULE {

// The stream gages: called by the budget step after each sweep (routing
// sub-step) with its end time, whether it is the last of the step, and the
// gage package's unit. Set by the gage package when it has stream gages.
inline std::function<void(float time, bool last, int gage_unit)> gage_writer;

// What a reach's term in its cell equation carries from one outer
// iteration of a time step to the next: the head it was formed at and the
// leakage it gave there, the head change that led to that head, how many
// times running the head turned back without settling, and, once it has
// done so twice, the slope of the leakage over the head that the term
// carries instead of the plain conductance.
struct ReachSwing {
    double h = 0.0, leak = 0.0, dh = 0.0, slope = 0.0;
    int seen = 0, turns = 0;
    bool on = false;
};

struct GWFSFRMODULE_DATA {
    vesk::Array<float, 2> SFRUZCELL;  // (NUMCOL,NUMROW) offered to the unsaturated-zone flow package; zero
    // Scalars.
    int NSS = 0;
    int NSTRM = 0;
    int NSFRPAR = 0;
    int ISFRCB = 0;
    int ISFRLST = 0;
    int IUNSAT = 0;
    int NQDWTAB = 150;
    int IROUTOPT = 0;
    int NSUBSTEP = 1;
    int NSEGROWS = 1;
    int ISFROPT = 0;
    int NTRLWAVE = 1;
    int NUZCOL = 1;
    int NSFRSETS = 1;
    int NUZRCH = 1;
    int NUZWAVE = 1;
    int SFRUZN = 1;
    int ISEGCNT = 0;
    int IPRSEGIN = 0;
    int IPRSEGOUT = 0;
    int NPARUSE = 0;
    float CMANN = 0.0f;
    float DLEAK = 0.0f;
    float WGTSTOR = 1.0f;
    float FLOWTOL = 1.0e-4f;
    float STRLOSSFAC = 1.0f;
    // Kept per grid here (the once-for-all-grids values of a single grid).
    int NUZQDIM = 1;
    int NTABFILE = 0;
    int MXTABROW = 1;
    int IROUTKEY = 0;
    int NSTRMDIM = 1;
    int NSSDIM = 1;
    // Arrays.
    vesk::Array<int, 1> SEGOUT;     // (NSEGROWS) downstream segment, -lake, 0
    vesk::Array<int, 1> NSEGDEF;    // (NSSDIM) definitions in the period
    vesk::Array<int, 1> UZWVMARK;   // (NUZWAVE)
    vesk::Array<int, 2> SEGINT;     // (4,NSEGROWS) ICALC, table points, class, reaches
    vesk::Array<int, 2> SEGDIV;     // (2,NSEGROWS) source segment (-lake), IPRIOR
    vesk::Array<int, 2> RCHINT;     // (6,NSTRMDIM) layer, row, column, segment, reach, IFACE
    vesk::Array<int, 2> WVLEAD;     // (NUZWAVE,NUZRCH)
    vesk::Array<int, 2> WVLEAD0;
    vesk::Array<int, 2> WVNFOL;
    vesk::Array<int, 2> WVNFOL0;
    vesk::Array<int, 2> NUZCWAVE;   // (NUZCOL,NUZRCH)
    vesk::Array<float, 1> UZKVERT;  // (NUZRCH)
    vesk::Array<float, 1> SEGFLWOUT;  // (NSSDIM) flow leaving a segment after its diversions
    vesk::Array<float, 1> SEGDIVQ;    // (NSSDIM) flow diverted into a segment
    vesk::Array<float, 1> SUZBUD;     // (10)
    vesk::Array<float, 2> SEGREAL;    // (27,NSEGROWS)
    vesk::Array<float, 2> RCHREAL;    // (31,NSTRMDIM)
    vesk::Array<float, 2> RCHFLWSAV;  // (5,NSTRMDIM) mid flow, available, leakage, width, inflow
    vesk::Array<float, 2> RCHWIDSUB;  // (NSTRMDIM,NSUBSTEP)
    vesk::Array<float, 2> RCHPERSUB;  // (NSTRMDIM,NSUBSTEP)
    vesk::Array<float, 2> QDWTAB;     // (NQDWTAB,NSEGROWS)
    vesk::Array<float, 2> XSECT;      // (16,NSEGROWS)
    vesk::Array<float, 2> SFRUZC;     // (SFRUZN,NUZRCH)
    vesk::Array<float, 2> SFRUZB;
    vesk::Array<float, 2> SFRUZA;
    vesk::Array<float, 2> TABFLOW;    // (MXTABROW,NSSDIM+NTABFILE+1)
    vesk::Array<float, 2> TABTIME;
    vesk::Array<int, 2> TABIDX;       // (3,NSSDIM+NTABFILE)
    vesk::Array<double, 1> WCSAT;     // (NUZRCH)
    vesk::Array<double, 1> WCRES;
    vesk::Array<double, 1> BCEPS;
    vesk::Array<double, 1> FLBTHOLD;  // (NUZQDIM)
    vesk::Array<double, 1> WCINIT;
    vesk::Array<double, 1> RCHLEAK8;  // (NSTRMDIM)
    vesk::Array<double, 1> RCHRHS8;
    vesk::Array<double, 1> RCHHOLD;
    vesk::Array<double, 2> UZCRECH;   // (NUZCOL,NUZRCH)
    vesk::Array<double, 2> UZCSTOR;
    vesk::Array<double, 2> UZCWET;
    vesk::Array<double, 2> UZCINFIL;
    vesk::Array<double, 2> UZCDSTOR;
    vesk::Array<double, 2> UZCWIDTH;
    vesk::Array<double, 2> UZCOLDQ;
    vesk::Array<double, 2> WVDEPTH;   // (NUZWAVE,NUZRCH)
    vesk::Array<double, 2> WVDEPTH0;
    vesk::Array<double, 2> WVTHETA;
    vesk::Array<double, 2> WVTHETA0;
    vesk::Array<double, 2> WVSPEED;
    vesk::Array<double, 2> WVSPEED0;
    vesk::Array<double, 2> WVFLUX;
    vesk::Array<double, 2> WVFLUX0;
    vesk::Array<double, 2> RCHSTGSUB;  // (NSTRMDIM,NSUBSTEP)
    vesk::Array<double, 2> LKQTAB;     // (200,NSSDIM)
    vesk::Array<double, 2> LKDQTAB;
    vesk::Array<double, 2> LKSTGTAB;
    // Streambed conductivity of each reach as read or interpolated, before
    // the estimation factors.
    std::vector<float> KREAD;
    // Last column of each reach that took part in its latest infiltration.
    std::vector<int> NCOLWET;
    // Per reach (1 to NSTRM): the outer iterations of the current time step
    // as its cell term saw them.
    std::vector<ReachSwing> SWING;
    // Whether a gage of type 7 asked for the unsaturated profile this step.
    int ILKSAV = 0;
};

inline GWFSFRMODULE_DATA* g = nullptr;

}  // namespace GWFSFRMODULE

void SGWF2SFR7PSV(int IGRID);
void SGWF2SFR7PNT(int IGRID);
// What the hydrographs see of the grid's reaches (its record made current;
// no reaches when the grid has none).
hydrograph::StreamReaches GWF2SFR7HYD(int IGRID);
// The reaches of the grid as the gage package sees them.
gage::StreamReaches GWF2SFR7GAGE(int IGRID);

// Allocate and read: header, options, reaches, the first period's segments
// (without parameters) and the parameter definitions. IN is the caller's
// slot of IPKUNIT: 0 is written into it when the package turns itself off.
// FLOW: the cells of the layer-flow package that runs, which give the
// unsaturated zone beneath the reaches its residual water content and
// vertical conductivity.
void GWF2SFR7AR(int& IN, const layer_cells::Cells& FLOW, int IGRID, water_link::WaterLink& W);
// Segment data of a stress period: read or reused, checked, classified and
// spread over the reaches.
void GWF2SFR7RP(int IN, int IUNITLAK, int KKPER, int IGRID);
// One sweep of the network with the current heads; adds the leakage terms.
void GWF2SFR7FM(int KKITER, int KKPER, int KKSTP, int IUNITLAK, int IGRID, water_link::WaterLink& W);
// The sweep with the final heads: budget entry, cell-by-cell terms, stream
// listing, unsaturated-zone budget and stream gage records.
void GWF2SFR7BD(int KSTP, int KPER, int IUNITLAK, int IUNITGAGE, int IGRID, water_link::WaterLink& W);
// Releases the grid's record and withdraws its segments from the link.
void GWF2SFR7DA(int IGRID, water_link::WaterLink& W);

// Relations between flow, depth and width.
// A smooth step from 0 at X = 0 to 1 at X = 1e-5, and its slope; the
// reaches call it in every trial of their depth, so it is inline.
inline double SMOOTH(double X, double& DYDX) {
    const double eps = 1.0e-5;
    if (X <= 0.0) {
        DYDX = 0.0;
        return 0.0;
    }
    if (X - eps > static_cast<double>(-1.0e-14f)) {
        DYDX = 0.0;
        return 1.0;
    }
    DYDX = 2.0 / eps - 2.0 * X / (eps * eps);
    return 2.0 * X / eps - X * X / (eps * eps);
}

void GWF2SFR7FLW(double XSECTLVL, int ISTSG, float ROUGHCH, float ROUGHBK, double SLOPE, double& WETPERM, double& QFLOW,
                 double& TOPWDTH);
void GWF2SFR7TBF(double& FLOW, double DEPTH, double& WIDTH, int NPTS, int ISTSG);
void GWF2SFR7TBD(double FLOW, double& DEPTH, double& WIDTH, int NPTS, int ISTSG);
void GWF2SFR7DPTH(double FLOW, double SLOPE, int ISTSG, int NREACH, float ROUGHCH, float ROUGHBK, double& WETPERM,
                  double& DEPTH, int& ITSTR, double& WDTH, int ITRACE);
double CALC_XSA(double FLOW, float RECTCOEF, double CDPTH, double AWDTH, double FDPTH, double BWDTH, int ICALC,
                double SLOPE, int ISTSG, int NREACH, int& ITSTR, double& WIDTH, double& DEPTH);
// The lake-outflow tables of every segment that leaves a lake: 200 stages
// from the segment's upstream streambed top up in steps of 0.05, with the
// outflow into the segment and its derivative.
void GWF2SFR7LAKOUTFLW();
// What the water link brings each segment in this iteration (the overland
// runoff of the unsaturated-zone package's latest formulate step; nothing
// without it), spread over the segment's reaches by their lengths.
void SGWF2SFR7UZRO(int IGRID, const water_link::WaterLink& W);
// Diversion rule: the diversion granted from QAVAIL for the request QDIVERT.
void GWF2SFR7DIVERS(int IPRIOR, double QAVAIL, double& QDIVERT);
