#pragma once
// Pieces of the streamflow-routing package shared between its sources.
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "layer_cells.hpp"

namespace sfr_detail {

// A flow or depth below it counts as none.
inline constexpr double kTiny = 1.0e-30;

std::string fmt(const char* f, const std::vector<fio::FValue>& v);
// One list-directed read from unit in; a failed read stops naming the file.
void read_list(int in, const std::vector<fio::FTarget>& t);
// Stops after an input error already written, naming the package file.
[[noreturn]] void stop_input(int in);
[[noreturn]] void stop_blank();
int ICHKSTRBOT(int laythd, int L, int& ierr, int iout);

void sfr_read_reaches(GWFSFRMODULE::GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int IN, bool iface,
                      const layer_cells::Cells& flow);
void sfr_unsat_by_reach(GWFSFRMODULE::GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G,
                        const layer_cells::Cells& flow);
void sfr_cell_pass(const GWFSFRMODULE::GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G);
void sfr_read_parameters(GWFSFRMODULE::GWFSFRMODULE_DATA& D, int IN, int nparseg);

// The first layer at or below the reach's own whose cell is not inactive;
// the reach's own layer when there is none.
int active_layer(const GLOBAL::GLOBAL_DATA& G, const GWFSFRMODULE::GWFSFRMODULE_DATA& D, int L);

// Whether a lake holds water above the reach's cell (no streambed flow then).
bool under_lake(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k, const water_link::WaterLink* lakes);

// Width of the channel when it carries no flow.
double dry_width(const GWFSFRMODULE::GWFSFRMODULE_DATA& D, int icalc, int seg);

// The terms of a reach whose water runs out before its end (inflow, runoff,
// rain less evapotranspiration below 1.0E-30). A is the water the reach has
// besides its overland runoff R: inflow, added runoff, rain and what it
// gains from the aquifer. Evapotranspiration E takes no more than A + R; a
// withdrawal (R < 0) no more than A; runoff that adds water stays as the
// input gives it. Outflow and leakage then come from what is left, so no
// term creates the water that a term before it took.
inline void cut_to_water(double A, double& R, double& E) {
    if (R < kTiny && A < kTiny) {
        R = 0.0;
        E = 0.0;
    } else if (R < 0.0 && A + R < 0.0) {
        R = -A;
        E = 0.0;
    } else if (E > A + R) {
        E = A + R;
    } else if (A + R < kTiny) {
        E = 0.0;
    }
}

// The water a reach that runs dry passes on: its inflow q, added runoff and
// rain, with a gaining bed's gain (leak < 0) counted as water it has and a
// losing bed given nothing (leak set to 0); runoff and evapotranspiration are
// cut to that water (cut_to_water). The formulate and budget steps both take
// the reach's terms through here, so the budget books what was routed.
inline double dry_reach_water(double q, double& runof, double runof2, double ppt, double& et, double& leak) {
    double A = q + runof2 + ppt;
    if (leak < 0.0) {
        A -= leak;
    } else {
        leak = 0.0;
    }
    cut_to_water(A, runof, et);
    return q + runof + runof2 + ppt - et;
}

// The first of the wave slots of column c among a reach's NUZWAVE slots.
inline int first_slot(const GWFSFRMODULE::GWFSFRMODULE_DATA& D, int c) { return (c - 1) * (D.NUZWAVE / D.NUZCOL) + 1; }

// The column widths of the unsaturated zone beneath the reaches of an
// eight-point segment.
void CHANNELAREA(GWFSFRMODULE::GWFSFRMODULE_DATA& D, int seg, int L);
// Unsaturated zone beneath reach i at the start of a period (mode 1 first
// period, 2 transient after steady).
void sfr_unsat_setup(GWFSFRMODULE::GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int i, int mode, bool steady);
// Leakage of reach l into the unsaturated zone at a depth: the bed's Darcy
// flow, no more than the zone's conductivity over its area, the held value
// when it changed by no more than tol2, none when a column is nearly full.
float CALCUNSATFLOBOT(const GWFSFRMODULE::GWFSFRMODULE_DATA& D, int l, double depth, double sbk, double wper,
                      double sbthk, float area, float rlen, double tol2);
// Spreads the leakage of reach l over its columns; returns the number of
// the last column that takes part.
int CALC_UNSAT_INFIL(GWFSFRMODULE::GWFSFRMODULE_DATA& D, int l, double leak, double sbk, double depth, double sbthk,
                     double qavail, int icalc);
// Routes a working copy of the columns of reach l over the step with the
// current head; returns the rate that reaches the water table.
double sfr_unsat_route_fm(GWFSFRMODULE::GWFSFRMODULE_DATA& D, int l, int icalc, double h, double hold, float delt);
struct UzBalance {
    double gwrate = 0, gwin = 0, gwout = 0, rechvol = 0, dstorvol = 0, storvol = 0;
};
// Water balance of the unsaturated zone beneath reach l over the step: moves
// the stored waves, keeps storage and recharge and adds the reach to the
// zone's budget.
void UZMASSBAL(GWFSFRMODULE::GWFSFRMODULE_DATA& D, GLOBAL::GLOBAL_DATA& G, int l, double hnew, double hold,
               int wetcells, int icalc, float delt, double strflow, bool profile, int gageunit, UzBalance& out);
void GWF2SFR7UZOT(int KSTP, int KPER);

// The inflow of the first reach l of a segment: records the segment just
// finished, serves its diversions, hands a lake what is left of it and
// settles the inflow by the segment's class. take_lake: a lake outlet may
// take its flow from the lake stage. lake_share: the sweep's part of the
// time step (1 without routing sub-steps), by which the lake's inflow of the
// step gathers the sweeps.
double segment_head(GWFSFRMODULE::GWFSFRMODULE_DATA& D, int l, double q, water_link::WaterLink* lakes, bool first_iteration, float w,
                    bool take_lake, double lake_share);
// The last reach l of the network: records its segment's outflow, serves
// the diversions from it and hands a lake the rest.
void network_end(GWFSFRMODULE::GWFSFRMODULE_DATA& D, int l, water_link::WaterLink* lakes, double lake_share);

}  // namespace sfr_detail

void SGWF2SFR7RDSEG(int NLST, int LSTBEG, int IN, int MODE, int KPER);
void SGWF2SFR7PRSEG(int NLST, int LSTBEG, int KPER);
void SGWF2SFR7PARMOV(int IN);
// The vertical conductivity of the unsaturated zone beneath each reach in
// an active cell, from the cells of the layer-property or
// hydrogeologic-unit flow package.
void SGWF2SFR7UHC(const layer_cells::Cells& FLOW);
// Routes the flow of a reach through channel storage over one sub-step.
void ROUTE_CHAN(double QIN_new, double QIN_old, double QOUT_old, double latinfl, double& QOUT, double& STORCHNG,
                double& LEAK, int L, int seg, double DELTAT, double& DEPTH, double& WIDTH);
