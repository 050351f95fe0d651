#pragma once
// Unsaturated-zone flow package (UZF): infiltration at land surface routed
// down each column to the water table as kinematic waves of water content,
// evapotranspiration from the unsaturated zone and from ground water,
// infiltration rejected and ground water discharged where the water table
// reaches land surface, overland runoff handed to streams and lakes, its
// own budget table, cell-by-cell records and gage files.
//
// Module data: GWFUZFMODULE::g points at the current grid's record. Every
// entry routine switches it with SGWF2UZF1PNT first; outside users (the lake
// package reads IUZEXT and UZVKS and writes UZFLBOT) do the same.
#include <span>

#include "layer_cells.hpp"
#include "vesk_array.hpp"
#include "water_link.hpp"

namespace GWFUZFMODULE {

struct GWFUZFMODULE_DATA {
    int NUZTOP = 0;     // 1 top layer, 2 layer |IUZEXT|, 3 highest active cell
    int IUZFOPT = 0;    // 1, 2: kinematic waves (2: vertical K from LPF/HUF); <= 0 none
    int IRUNOPT = 0;    // > 0 runoff routed to streams and lakes
    int IETOPT = 0;     // > 0 evapotranspiration
    int NUZACT = 0;     // columns with a wave list
    int IUZBUD1 = 0;    // full cell-by-cell records
    int IUZBUD2 = 0;    // compact cell-by-cell records
    int NTRAIL = 1;     // trailing waves formed on a drop
    int NWAVMAX = 1;    // capacity of a wave list
    int NSETS2 = 1;     // wave sets
    int IUZBUD2IN = 0;  // IUZBUD2 as read (its sign asks for the extra records)
    int IUZBUD1IN = 0;
    int NUZGAGES = 0;
    int NUZGAGDIM = 1;
    int NUZCOL = 1;
    int NUZROW = 1;
    int NUZCELL = 0;
    int NUZNODES = 0;
    int INOSURF = 0;    // 1: no surface leakage
    int ITHTIOPT = 0;   // 1: THTI read
    int ITHTROPT = 0;   // 1: THTR read
    float UZTOTRO = 0.0f;    // runoff of the grid in the current iteration
    float DEPRDEPTH = 0.0f;  // surface depression depth

    // Scratch of the routing of one column. The wave arrays keep one zeroed
    // position beyond NWAVMAX: the routing reads the position after the last
    // wave, which may be the list's last position.
    vesk::Array<double, 1> CATCHTIME;  // (NWAVMAX+1)
    vesk::Array<int, 1> CATCHMARK;     // (NWAVMAX+1)
    vesk::Array<int, 2> IUZLAY;        // (NUMCOL,NUMROW) layer booked in the records
    vesk::Array<int, 1> IWAVWK;        // (NWAVMAX+1)
    vesk::Array<int, 2> IUZRUN;        // (NUMCOL,NUMROW) runoff target; (1,1) without runoff
    vesk::Array<int, 2> IUZEXT;        // (NUMCOL,NUMROW) areal extent and land-surface layer
    vesk::Array<int, 2> IUZGAGE;       // (4,NUZGAGDIM) row, column, unit, option
    vesk::Array<int, 2> NWAVES;        // (NUZCOL,NUZROW)
    vesk::Array<int, 2> IUZCELL;       // (2,NUZCELL) row, column in row-major order
    vesk::Array<int, 2> UZWTRAILF;     // (NWAVMAX+1,NUZACT) stored wave lists
    vesk::Array<int, 2> UZWTRAILN;
    vesk::Array<int, 1> WTRAILF;       // (NWAVMAX+1) working copy of one list
    vesk::Array<int, 1> WTRAILN;
    vesk::Array<float, 2> UZSEEP;      // (NUMCOL,NUMROW) surface leakage, volume/time
    vesk::Array<float, 2> UZEXCESS;    // infiltration above UZVKS, volume/time
    vesk::Array<float, 2> UZVKS;       // saturated vertical K
    vesk::Array<float, 2> UZREJECT;    // infiltration rejected, volume/time
    vesk::Array<float, 2> EPS;         // (NUZCOL,NUZROW) Brooks-Corey exponent
    vesk::Array<float, 2> THTS;
    vesk::Array<float, 2> THTI;
    vesk::Array<float, 2> THTR;
    vesk::Array<float, 2> UZETDEM;     // (NUMCOL,NUMROW) ET demand rate
    vesk::Array<float, 2> UZEXTDEP;    // extinction depth
    vesk::Array<float, 2> EXTWC;       // (NUZCOL,NUZROW) extinction water content
    vesk::Array<float, 2> UZFLBOT;     // (NUMCOL,NUMROW) infiltration rate
    vesk::Array<float, 2> UZETVOL;     // unsaturated ET of the column
    vesk::Array<float, 2> UZGWET;      // ground-water ET, volume/time
    vesk::Array<double, 1> UZBUDCUM;   // (5) running totals
    vesk::Array<double, 1> UZBUDSTEP;  // (7) sums of the step
    vesk::Array<double, 2> UZRECH;     // (NUMCOL,NUMROW) volume reaching the water table
    vesk::Array<double, 2> UZSTORE;    // (NUZCOL,NUZROW)
    vesk::Array<double, 2> UZWDEPTH;   // (NWAVMAX+1,NUZACT)
    vesk::Array<double, 2> UZWTHETA;
    vesk::Array<double, 1> WDEPTH;     // (NWAVMAX+1)
    vesk::Array<double, 1> WTHETA;
    vesk::Array<double, 2> UZWSPEED;
    vesk::Array<double, 2> UZWFLUX;
    vesk::Array<double, 1> WSPEED;
    vesk::Array<double, 1> WFLUX;
    vesk::Array<double, 2> UZSTCHG;    // (NUZCOL,NUZROW)
    vesk::Array<double, 2> UZINFOLD;   // (NUMCOL,NUMROW)
    vesk::Array<double, 2> UZWTOLD;
    vesk::Array<double, 3> UZCELLCUM;  // (NUMCOL,NUMROW,7)

    // Runoff handed to streams and lakes, rebuilt by every formulate step
    // before the stream and lake formulate steps of the same iteration read
    // it: UZSEGRO(s) is the runoff (volume/time) routed to stream segment s,
    // UZLAKRO(n) that routed to lake n. The stream package spreads a
    // segment's runoff over its reaches in proportion of their lengths; the
    // lake package adds a lake's to its inflow. Sized at set-up from the
    // counts the two packages gave in the water link.
    vesk::Array<float, 1> UZSEGRO;  // (max(NSS,1))
    vesk::Array<float, 1> UZLAKRO;  // (max(NLAKES,1))
};

inline GWFUZFMODULE_DATA* g = nullptr;

}  // namespace GWFUZFMODULE

// ------------------------------------------------------------ per grid

void SGWF2UZF1PSV(int IGRID);
void SGWF2UZF1PNT(int IGRID);
// Releases the grid's record and withdraws its runoff from the link.
void GWF2UZF1DA(int IGRID, water_link::WaterLink& W);

// Sets ARRAY(1..N) to VALUE.
void INITARRAY(int N, float VALUE, std::span<double> ARRAY);

// ------------------------------------------------------------ phases

// Reads the UZF file on unit IN up to its gage records; IN is set to 0 when
// the input asks for what the package cannot do (the package is then off).
// The segments and lakes that take runoff are those the stream and lake
// packages published in the grid's water link W (their set-up comes first);
// the runoff arrays are published there in turn. FLOW: the cells of the
// layer-flow package that runs, which give the residual water content and
// the saturated vertical conductivity.
void GWF2UZF1AR(int& IN, const layer_cells::Cells& FLOW, int IGRID, water_link::WaterLink& W);
// Stress-period input: infiltration, ET demand, extinction depth and water
// content; the initial wave lists in the first period.
void GWF2UZF1RP(int INUZF, int JPER, int JUNSFR, int JGRID);
// Recharge, surface leakage and ground-water ET of every column; runoff.
// The columns beneath a lake are found from the lakes of the link W.
void GWF2UZF1FM(int JPER, int JSTP, int JITER, int JUNSFR, int JUNLAK, int JUN58, int JGRID,
                const water_link::WaterLink& W);
// End of a time step: routing, balances, records, budget table and gages.
void GWF2UZF1BD(int KSTP, int KPER, int IUNITLAK, int IUNITSFR, int IGRID, const water_link::WaterLink& W);

// ------------------------------------------------------------ routing
// Shared by the formulate and budget steps and the tests.

namespace gwf2uzf1 {

// One column's wave list: six arrays of the positions 1 to NWAVMAX+1.
struct WaveList {
    double* depth;
    double* theta;
    double* flux;
    double* speed;
    int* trailn;
    int* trailf;
    double& D(int i) const { return depth[i - 1]; }
    double& T(int i) const { return theta[i - 1]; }
    double& F(int i) const { return flux[i - 1]; }
    double& S(int i) const { return speed[i - 1]; }
    int& N(int i) const { return trailn[i - 1]; }
    int& TF(int i) const { return trailf[i - 1]; }
};

// The soil of a column and the evapotranspiration asked of it.
struct Soil {
    double thetar;
    float thetas;
    float ks;
    float eps;
};
struct EtInput {
    double etdemand = 0.0;      // demand rate over extinction depth (1/time)
    float* extwc = nullptr;     // extinction water content (raised to THTR where below)
    float extdepth = 0.0f;
};

// Routes a column over a time step (see UZFLOW2 of the package's design):
// returns the depth delivered to the water table and the depth taken by
// evapotranspiration.
void UZFLOW2(int I, double& INFLUX, double& WTDEPTH, double WTDEPTHOLD, const WaveList& w, double& DELIVDEPTH,
             int& NWAVESC, const Soil& soil, double& TOPFLUXOLD, const EtInput& et, double& ETOUT, double TIME,
             int col, int row);

// Takes the evapotranspiration out of a routed list.
void TRANSPIRATION(int& NWAVESC, const WaveList& w, const Soil& soil, double TIME, double ETDEMAND, double& ETREMOVED,
                   float& EXTWC, float EXTDEPTH);

// The points where the routing beneath streams differs from the column
// routing of this package; the defaults are this package's.
struct WaveRules {
    double new_wave_dtheta = -1.0;  // below it a rising rate adds no front; < 0: a tenth of the tolerance
    bool drop_flat_wave = false;    // such a front is dropped rather than kept at rest
    bool end_tol_single = false;    // the step ends when the rest, in single precision, is not above 1e-7
    bool plain_fan_time = false;    // meeting and arrival times without the guards of this package
};

// Moves the fronts of a list through the rest of a step (the lead-wave pass
// of UZFLOW2): ctime and cmark are work lists of at least n entries; botth,
// botfl and wtflux carry the bottom wave's content and flux and the flux at
// the water table in and out.
void lead_waves(const WaveList& w, const Soil& soil, const WaveRules& rules, double wavtol, double* ctime, int* cmark,
                int& n, double& elapsed, double& delivdepth, int& allarrived, double influx, double topfluxold,
                int trailset, double time, double& botth, double& botfl, double& wtflux);

// Storage integral above THTR of a list of n waves.
double storage_integral(const WaveList& w, int n, double thetar);

}  // namespace gwf2uzf1
