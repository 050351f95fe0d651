#pragma once
// Module data of the flow model: the grid (GLOBAL), the basic-package state
// of the time step (GWFBASMODULE), the parameter tables (PARAMMODULE) and the
// slot numbers of the package unit table (M_GV2005_IU).
//
// Each module is one struct holding every member. There is one instance per
// model grid (grid numbers 1 to 10) and one current pointer per module:
//
//     GLOBAL::g->HNEW(j, i, k)        GWFBASMODULE::g->DELT
//     PARAMMODULE::g->PNAME(ip)
//
// SGWF2BAS7PNT(igrid) re-points the three current pointers at the grid's
// records, SGWF2BAS7PSV(igrid) records the current pointers under the grid;
// neither copies any data. GWF2BAS7AR creates a grid's instances and
// GWF2BAS7DA releases them.
//
// Rules every user of these modules follows:
//  - integer = int (32 bits), real = float, double = double. Cell arrays are
//    vesk::Array<T,3> indexed (column, row, layer) from 1, column fastest;
//    ZBOT's third index runs from 0 to NUMBOT.
//  - Character members hold exactly their declared length, blank-padded
//    (PERDATE 14, BUDNAM 16, PNAME/ZONNMS/MLTNMS/INSTNM 10, PTYPE 4, the save
//    formats 20); write them through cfn::field(text, n).
//  - HREFDD is a pointer to the array in use: &STRT until output control asks
//    for a new drawdown reference; then the grid's own storage hrefdd_own is
//    allocated, HREFDD is pointed at it and SGWF2BAS7PSV is called.
//  - The parameter tables grow on demand (their full sizes would cost tens of
//    megabytes per grid): before writing parameter slot n (PVALUE, IPACTV,
//    IPLIST, PNAME, PTYPE) call PARAMMODULE::g->reserve_params(n) (n up to
//    MXPAR); before writing cluster n reserve_clusters(n) (up to MXCLST);
//    before writing instance name n reserve_instances(n) (up to MXINST).
//    Slots added by growth hold the allocation defaults (blank names and
//    types, IPLIST rows 1 and 2 and IPACTV 0, PVALUE 0). Slots 1 to NPARDEF
//    (NCLUSED, INSTNXT-1) are always there.
#include "grid_store.hpp"
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <limits>

#include "scratch.hpp"
#include "vesk_array.hpp"

namespace GLOBAL {

struct GLOBAL_DATA {
    GLOBAL_DATA() = default;
    // HREFDD may point into this record, so a record never moves.
    GLOBAL_DATA(const GLOBAL_DATA&) = delete;
    GLOBAL_DATA& operator=(const GLOBAL_DATA&) = delete;

    int NUMCOL = 0;
    int NUMROW = 0;
    int NLAY = 0;
    int NPER = 0;
    int NUMBOT = 0;
    int NUMCBD = 0;
    int ITMUNI = 0;
    int LENCODE = 0;
    int ICROSS = 0;
    int ISIMTYP = 0;
    int IBASUN = 0;
    int IFREE = 0;
    int NCELLS = 0;
    int IOUT = 0;
    int MXITER = 0;
    vesk::Array<int, 1> IPKUNIT;        // (100)
    vesk::Array<double, 3> HNEW;        // (NUMCOL,NUMROW,NLAY)
    vesk::Array<int, 1> LAYBOT;         // (NLAY)
    vesk::Array<int, 1> ICBDLAY;        // (NLAY)
    vesk::Array<int, 1> LAYTHD;         // (NLAY)
    vesk::Array<int, 1> LAYSHD;         // (NLAY)
    // (NLAY) 1 where the flow package lets a cell take water from the layer
    // above at its own top while its head lies below that top, as its
    // formulate and budget steps do; 0 elsewhere and until a flow package
    // sets it.
    vesk::Array<int, 1> LAYVFC;
    vesk::Array<float, 1> PERLEN;       // (NPER)
    vesk::Array<std::string, 2> PERDATE;  // (NPER,3), 14 characters each
    vesk::Array<int, 1> NTSTEP;         // (NPER)
    vesk::Array<float, 1> TSMULT;       // (NPER)
    vesk::Array<int, 1> ISSPER;         // (NPER)
    vesk::Array<double, 1> DELR;        // (NUMCOL)
    vesk::Array<double, 1> DELC;        // (NUMROW)
    vesk::Array<float, 3> ZBOT;         // (NUMCOL,NUMROW,0:NUMBOT)
    vesk::Array<float, 3> HPREV;
    vesk::Array<int, 3> IBOUND;
    vesk::Array<float, 3> CONDR;
    vesk::Array<float, 3> CONDC;
    vesk::Array<float, 3> TCELL;
    vesk::Array<float, 3> CONDV;
    vesk::Array<float, 3> HCOEF;
    vesk::Array<float, 3> RSIDE;
    vesk::Array<double, 3> BUFCEL;
    vesk::Array<float, 3> STRT;
    vesk::Array<float, 3>* HREFDD = nullptr;  // &STRT or &hrefdd_own
    // Cells the solver takes as unknowns; made only for the solver that
    // numbers its equations by it (the others take IBOUND alone), and
    // whoever edits it first asks whether it is there.
    vesk::Array<int, 3> IVHEAD;
    // Corner cells (column, row, layer) that the anisotropy package made
    // inactive although the boundary array held them active or fixed.
    std::vector<std::array<int, 3>> ANICORNERS;

    // The cells this process owns, in local columns and rows: the whole grid
    // in a serial run, the own box without its overlap in a partitioned one.
    // Budgets sum only these, so that the sums over all processes count
    // every cell once. Until the discretization sets them every cell is own.
    int OWNC1 = 1;
    int OWNC2 = std::numeric_limits<int>::max();
    int OWNR1 = 1;
    int OWNR2 = std::numeric_limits<int>::max();
    bool own(int j, int i) const { return j >= OWNC1 && j <= OWNC2 && i >= OWNR1 && i <= OWNR2; }

    // Storage of HREFDD once it no longer shares STRT's.
    vesk::Array<float, 3> hrefdd_own;
    bool hrefdd_shares_strt() const { return HREFDD == &STRT; }

    // Named work arrays of the grid (see take_cell_terms and the others).
    scratch::Pool work;
};

inline GLOBAL_DATA* g = nullptr;

using CellLease = scratch::Lease<vesk::Array<double, 3>>;

// BUFCEL for the cell-by-cell terms of one budget or the layer values of
// one output step.
inline CellLease take_cell_terms(GLOBAL_DATA& G, const char* user) {
    return {G.work.holders, scratch::Name::CellTerms, G.BUFCEL, user};
}

// Saturated thicknesses (NUMCOL,NUMROW,NLAY), kept between leases: a layer's
// values are written before they are read.
inline CellLease take_thickness(GLOBAL_DATA& G, const char* user) {
    vesk::Array<double, 3>& t = G.work.thickness;
    if (!t.allocated() || t.extent(1) != G.NUMCOL || t.extent(2) != G.NUMROW || t.extent(3) != G.NLAY) {
        t.allocate(G.NUMCOL, G.NUMROW, G.NLAY);
    }
    return {G.work.holders, scratch::Name::SaturatedThickness, t, user};
}

// NCELLS solver residuals as the last user left them, for a solver that
// writes every one before it reads any (the conjugate-gradient solve of
// each outer iteration): a pass clearing them would be wasted.
inline scratch::Lease<vesk::Array<float, 1>> take_residual_for_overwrite(GLOBAL_DATA& G, const char* user) {
    vesk::Array<float, 1>& r = G.work.residual;
    const int n = G.NCELLS > 0 ? G.NCELLS : 0;
    if (!r.allocated() || r.extent(1) != n) r.allocate_for_overwrite(n);
    return {G.work.holders, scratch::Name::SolverResidual, r, user};
}

// NCELLS solver residuals, cleared.
inline scratch::Lease<vesk::Array<float, 1>> take_residual(GLOBAL_DATA& G, const char* user) {
    auto r = take_residual_for_overwrite(G, user);
    r->fill(0.0f);
    return r;
}

}  // namespace GLOBAL

namespace GWFBASMODULE {

struct GWFBASMODULE_DATA {
    int NBUDENT = 0;
    int IHPRFM = 0;
    int IHSVUN = 0;
    int IDPRFM = 0;
    int IDSVUN = 0;
    int IBSVUN = 0;
    int LHSVLB = 0;
    int LDSVLB = 0;
    int LBSVLB = 0;
    int IPRBUD = 0;
    int ICBCFL = 0;
    int IHDOUT = 0;
    int ISVAUX = 0;
    int IBUDOPT = 0;
    int IPRTIME = 0;
    int KPEROC = 0;
    int KSTPOC = 0;
    int ICHTOCH = 0;
    int IDDRST = 0;
    int IDDRNEW = 0;
    // What the output control asks to save at some step of the run, found
    // over its whole file when it is set up: a save unit that no entry of
    // the name file opens is refused at start-up then, where the first save
    // would stop the run only after the first step was solved.
    bool OCSAVEBUD = false;
    bool OCSAVEHEAD = false;
    bool OCSAVEDDN = false;
    bool OCSAVEIBD = false;
    float DELT = 0.0f;
    float TPERIOD = 0.0f;
    float TOTIM = 0.0f;
    float HNOFLO = 0.0f;
    float HDRYC = 0.0f;
    float STOPERR = 0.0f;
    // Where the simulation has come to, handed down by the component at
    // every step: the stress period (0 before the first) and the modified
    // Julian date at which the current step begins. Readers and writers of
    // the grid take them from here: a point file's steady or transient
    // period, the date in a result raster's name, the start of river-segment
    // gridding.
    int KPER = 0;
    double TIMEVAL = 0.0;
    std::string CHSVFM;                 // 20 characters
    std::string CDSVFM;                 // 20 characters
    std::string CBSVFM;                 // 20 characters
    vesk::Array<int, 2> IOFLG;          // (NLAY,5)
    vesk::Array<float, 2> BUDVAL;       // (4,100)
    vesk::Array<std::string, 1> BUDNAM;  // (100), 16 characters each
};

// Room of the volumetric budget table.
inline constexpr int NBUDMAX = 100;

inline GWFBASMODULE_DATA* g = nullptr;

}  // namespace GWFBASMODULE

namespace PARAMMODULE {

inline constexpr int MXPAR = 300000;    // parameters
inline constexpr int MXCLST = 1000000;  // clusters
inline constexpr int MXINST = 50000;    // instance names

struct PARAMMODULE_DATA {
    int NCLUSED = 0;
    int NPARDEF = 0;
    int INSTNXT = 0;
    int NMULT = 0;
    int NZONE = 0;
    int NPVAL = 0;
    vesk::Array<float, 1> PVALUE;        // (parameters reserved, at most MXPAR)
    vesk::Array<int, 1> IPACTV;          // (parameters reserved)
    vesk::Array<int, 2> IPLIST;          // (4, parameters reserved)
    vesk::Array<int, 2> ICLSTR;          // (14, clusters reserved, at most MXCLST)
    vesk::Array<int, 3> IZONES;          // (NUMCOL,NUMROW,NZONE), (1,1,1) when none
    vesk::Array<float, 3> RMULTS;        // (NUMCOL,NUMROW,NMULT), (1,1,1) when none
    vesk::Array<std::string, 1> PNAME;   // (parameters reserved), 10 characters
    vesk::Array<std::string, 1> PTYPE;   // (parameters reserved), 4 characters
    vesk::Array<std::string, 1> ZONNMS;  // (max(NZONE,1)), 10 characters
    vesk::Array<std::string, 1> MLTNMS;  // (max(NMULT,1)), 10 characters
    vesk::Array<std::string, 1> INSTNM;  // (instances reserved, at most MXINST), 10 characters

    // Make the tables hold at least n entries, keeping the entries already
    // there. n above the limit (MXPAR, MXCLST, MXINST) stops the run; callers
    // check their limits first and write their own messages.
    void reserve_params(int n);
    void reserve_clusters(int n);
    void reserve_instances(int n);
};

inline PARAMMODULE_DATA* g = nullptr;

}  // namespace PARAMMODULE

// Slots of the package unit table IPKUNIT (the package-type table of the
// component interface). A package is active when its slot holds a unit > 0.
namespace M_GV2005_IU {
inline constexpr int IUBCF6 = 1;
inline constexpr int IUWEL = 2;
inline constexpr int IUDRN = 3;
inline constexpr int IURIV = 4;
inline constexpr int IUEVT = 5;
inline constexpr int IUGHB = 7;
inline constexpr int IURCH = 8;
inline constexpr int IUSIP = 9;
inline constexpr int IUDE4 = 10;
inline constexpr int IUOC = 12;
inline constexpr int IUPCG = 13;
inline constexpr int IULMG = 14;
inline constexpr int IUGWT = 15;
inline constexpr int IUFHB = 16;
inline constexpr int IURES = 17;
inline constexpr int IUSTR = 18;
inline constexpr int IUIBS = 19;
inline constexpr int IUCHD = 20;
inline constexpr int IUHFB6 = 21;
inline constexpr int IULAK = 22;
inline constexpr int IULPF = 23;
inline constexpr int IUDIS = 24;
inline constexpr int IUPVAL = 26;
inline constexpr int IUHOB = 28;
inline constexpr int IUZONE = 31;
inline constexpr int IUMULT = 32;
inline constexpr int IUDROB = 33;
inline constexpr int IURVOB = 34;
inline constexpr int IUGBOB = 35;
inline constexpr int IUSTOB = 36;
inline constexpr int IUHUF2 = 37;
inline constexpr int IUCHOB = 38;
inline constexpr int IUETS = 39;
inline constexpr int IUDRT = 40;
inline constexpr int IUGMG = 42;
inline constexpr int IUHYD = 43;
inline constexpr int IUSFR = 44;
inline constexpr int IUGAGE = 46;
inline constexpr int IULVDA = 47;
inline constexpr int IULMT6 = 49;
inline constexpr int IUMNW2 = 50;
inline constexpr int IUMNWI = 51;
inline constexpr int IUMNW1 = 52;
inline constexpr int IUKDEP = 53;
inline constexpr int IUSUB = 54;
inline constexpr int IUUZF = 55;
inline constexpr int IUGWM = 56;
inline constexpr int IUSWT = 57;
inline constexpr int IUCFP = 58;
inline constexpr int IUPWT = 59;
inline constexpr int IUVDF = 60;
inline constexpr int IUSCR = 62;
inline constexpr int IUNRS = 63;
inline constexpr int IUDXC = 64;
inline constexpr int IUANI = 65;
inline constexpr int IUVUV = 66;
inline constexpr int IUMET = 68;
inline constexpr int NIUNIT = 100;  // slots of the table
}  // namespace M_GV2005_IU

// Records the current members of GLOBAL, GWFBASMODULE and PARAMMODULE under
// the grid number (1 to 10).
void SGWF2BAS7PSV(int IGRID);
// Makes the members recorded for the grid current; the inverse of PSV.
void SGWF2BAS7PNT(int IGRID);

namespace gwf2bas7 {

inline constexpr int MAXGRID = grid_store::kMaxGrid;

// Gives grid IGRID fresh, empty records of the three modules (any earlier
// ones are released) and makes them current. Used by GWF2BAS7AR.
void create_grid(int IGRID);
// Releases the records of grid IGRID; pointers that referred to them,
// current or recorded, become null. Used by GWF2BAS7DA.
void release_grid(int IGRID);
// True when grid IGRID has records.
bool grid_exists(int IGRID);

}  // namespace gwf2bas7
