#pragma once
// Multi-node wells (MNW2, IPKUNIT slot 50): wells screened over several
// cells with one head per well. Each node (a screened cell) exchanges
// CWC * (well-side head - cell head) with its cell; the cell-to-well
// conductance CWC carries the well losses (THIEM, SKIN, GENERAL, a given
// SPECIFYCWC), the screened share of open intervals, partial penetration and
// slanted pieces. The rate of a well is split over its nodes by the solution
// of its head in every outer iteration, cut by a limiting head (with rate
// cut-off) and by a pump capacity curve. Budget entry "            MNW2".
//
// Module data: GWFMNW2MODULE::g points at the current grid's record; every
// entry point makes its grid's record current.
//
// Phases, called by the component for every grid whose slot 50 is above 0:
//   GWF2MNW27AR(IN, IGRID)                 simulation start: header
//   GWF2MNW27RP(IN, KPER, HCLOSE, IGRID)   first step of each period: the
//                                          definitions (period 1) and the
//                                          active wells of the period
//   GWF2MNW27BCF / GWF2MNW27LPF / GWF2MNW27HUF(KPER, IGRID)
//                                          node properties from the flow
//                                          package, before AD and every FM
//   GWF2MNW27AD(KSTP, KPER, IGRID)         every time step
//   GWF2MNW27FM(KITER, KSTP, KPER, IGRID)  every outer iteration
//   GWF2MNW27BD(KSTP, KPER, IGRID)         end of each step
//   GWF2MNW27DA(IGRID)                     end of the simulation
#include <string>
#include <vector>

#include "layer_cells.hpp"
#include "vesk_array.hpp"

namespace GWFMNW2MODULE {

// WELLTAB values of a well (value k of well w: WELLTAB(k, w)).
inline constexpr int WACTIVE = 1, NNODES = 2, LOSSTYPE = 3, IFIRSTNOD = 4, Qdes = 5, Qlimit = 6, Hlim = 7, QCUT = 8,
                     Qfrcmn = 9, Qfrcmx = 10, PUMPLOC = 11, IFIRSTINT = 13, LAYPUMP = 14, ROWPUMP = 15, COLPUMP = 16,
                     hwell = 17, QAPPLIED = 18, PPFLAG = 19, IHLIMST = 20, INONVERT = 21, PUMPCAP = 22,
                     HREFLIFT = 23, PUMPCAPMUL = 24, ICAPON = 25, QCAPTAB = 26, ICAPDONE = 27, HWtol = 28,
                     QCAPLIM = 29, QHLIM = 30;
// NODETAB values of a node.
inline constexpr int NODLAY = 1, NODROW = 2, NODCOL = 3, QNODE = 4, Rw = 5, Rskin = 6, Kskin = 7, B = 8, C = 9, P = 10,
                     CWC = 11, IFIRSTNINT = 12, ILASTNINT = 13, CWCCALC = 14, HSEEP = 15, TXNODE = 16, TYNODE = 17,
                     dpp = 18, PP = 19, ZPPTOP = 20, ZPPBOT = 21, SEGLEN1 = 23, SEGLEN2 = 24, CASELEN = 25,
                     ZNODE = 26, QBH = 27, TILTSEG = 28, MAPANGSEG = 29, CWCSEG1 = 30, CWCSEG2 = 31, KZNODE = 33,
                     SSNODE = 34;
// INTVTAB values of an open interval.
inline constexpr int Ztop = 1, Zbotm = 2, INTROW = 3, INTCOL = 4, IRw = 5, IRskin = 6, IKskin = 7, IB = 8, IC = 9,
                     IP = 10, ICWC = 11;

struct GWFMNW2MODULE_DATA {
    int NACTWEL = 0;   // wells active in the period
    int MNWMAX = 0;    // wells defined
    int NODUSED = 0;   // rows of NODETAB in use
    int IWL2CB = 0;    // > 0 cell-by-cell unit, < 0 print tables
    int MNWPRNT = 0;   // print level 0, 1, 2
    int NODCAP = 0;    // rows of NODETAB and INTVTAB
    int NINTUSED = 0;  // rows of INTVTAB in use
    double HCLOSEMNW = 0.0;  // head criterion of the running solver
    int NWELVAL = 30;  // values per well: 30 + auxiliary names
    std::vector<std::string> WELLID;     // MNWMAX + 1 names, 20 characters, upper case
    std::vector<std::string> MNWAUXNAM;  // auxiliary names (at most 5 used)
    vesk::Array<double, 2> WELLTAB;      // (NWELVAL, MNWMAX)
    vesk::Array<double, 2> NODETAB;      // (34, NODCAP)
    vesk::Array<double, 2> INTVTAB;      // (11, NODCAP)
    vesk::Array<double, 3> CapTable;     // (MNWMAX, 27, 2)
    std::vector<std::string> composite;  // per node: "COMPOSITE" or blanks
};

inline GWFMNW2MODULE_DATA* g = nullptr;

}  // namespace GWFMNW2MODULE

namespace gwf2mnw27 {
// Budget label of the multi-node wells ("            MNW2").
extern const char* const kBudLabel;
}  // namespace gwf2mnw27

void GWF2MNW27AR(int IN, int IGRID);
// HCLOSE: the head-change criterion of the running solver, the wells' small
// tolerance (kept from stress period 1 on).
void GWF2MNW27RP(int IN, int KPER, double HCLOSE, int IGRID);
// The node properties from the cells of the layer-flow package that runs
// (block-centred, layer-property or hydrogeologic-unit flow).
void GWF2MNW27BCF(int KPER, int IGRID, const layer_cells::Cells& FLOW);
void GWF2MNW27LPF(int KPER, int IGRID, const layer_cells::Cells& FLOW);
void GWF2MNW27HUF(int KPER, int IGRID, const layer_cells::Cells& FLOW);
void GWF2MNW27AD(int KSTP, int KPER, int IGRID);
void GWF2MNW27FM(int KITER, int KSTP, int KPER, int IGRID);
void GWF2MNW27BD(int KSTP, int KPER, int IGRID);
// Borehole flows of well IW (NODETAB value 27) for the observation output.
void GWF2MNW27BH(int IW, int IGRID);
void GWF2MNW27DA(int IGRID);
void SGWF2MNW2PSV(int IGRID);
void SGWF2MNW2PNT(int IGRID);

// Cell-to-well conductances of every node of every active well into
// CWCCALC; IFMCALL 1 from the formulate step, 0 from the advance step.
void SMNW2COND(int IGRID, int KSTP, int KPER, int KITER, int IFMCALL);

// Conductance between a cell and a vertical screen in it; B is in and out
// (set to the loss term used for THIEM, SKIN and SPECIFYCWC).
double CEL2WEL2(int LOSSTYPE, double TX, double TY, double DX, double DY, double RW, double RSKIN, double KSKIN,
                double& B, double C, double P, double THICK, double Q, const std::string& WELLNAME, double& SKINCOEF);
// Conductance of a straight piece of length L at map angle MAPANG and tilt
// TILT (degrees) in a cell of widths DX, DY and thickness DZ.
double CEL2WEL2SEG(double L, double MAPANG, double TILT, int LOSSTYPE, double TX, double TY, double DX, double DY,
                   double RW, double RSKIN, double KSKIN, double B, double C, double P, double DZ, double Q,
                   const std::string& WELLNAME, double KZ);

namespace GLOBAL {
struct GLOBAL_DATA;
}  // namespace GLOBAL

namespace gwf2mnw27 {
// Whether a node of an active well of grid igrid lies on cell (k, i, j), for
// the listing of the cells the solver eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);
// Whether outer iteration KITER of grid IGRID has to be followed by another
// before the step may end: a well with a cut-off is stopped or started
// again only from the third iteration on, on the heads of the iteration
// before, so a step that ended sooner would keep whatever state the step
// started in, and whether it did would depend on how quickly the other
// wells and boundaries let the solver close.
bool cutoff_unjudged(int KITER, int IGRID);
}  // namespace gwf2mnw27
