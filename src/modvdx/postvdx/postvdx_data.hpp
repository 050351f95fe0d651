#pragma once
// Module data of the unsaturated-zone post-processor, one instance of each
// per process:
//
//   POSTVDXSWITCH  the switches of para_post.inp
//   PVDXSELECT     the unit tables, the selections and the output window
//   POSTVDXVAR     per-unit state, per-soil tables, the maps between nodes,
//                  boxes and output compartments, and the work of one unit
//   PVDXDRIVER     the driver's scalars (clock, passes, log unit)
//   PVDXSTEP       the step values of the unit being processed
//
// Three vertical discretisations meet here: the nodes of the soil tables
// (NNODE of them, thicknesses DZNODE), the boxes of the model's column
// (NXBP), and the output compartments of comp_post.csv (NCP, thicknesses
// DZAGG). Every box and every output compartment is a run of whole nodes.
// Per-unit arrays end in _M; step-start copies end in OLD or OLD_M and are
// put back when the coupled run repeats a step. -9999 is the no-data value.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "vesk_array.hpp"
#include "vesk_module_state.hpp"

namespace postvdx {

using I1 = vesk::Array<int, 1>;
using R1 = vesk::Array<float, 1>;
using D1 = vesk::Array<double, 1>;
using I2 = vesk::Array<int, 2>;
using R2 = vesk::Array<float, 2>;
using D2 = vesk::Array<double, 2>;
using D3 = vesk::Array<double, 3>;

// Drainage amounts indexed (unit, system, node) but kept unit after unit,
// node after node, systems fastest: the drainage division adds a unit's
// amounts and the unit's balance takes them back in that order, so a
// unit's amounts share their cache lines instead of lying a unit count
// apart.
//
// Per unit it also knows whether nothing was written since the amounts were
// last +0 (allocated, filled with +0, or taken back by the balance): the
// balance of a unit without drainage then reads none of them.
struct UnitDrainage {
    D3 by_unit;  // (system, node, unit)
    std::vector<unsigned char> zero;  // per unit from zero_lo: every amount +0 since
    vesk::index_t zero_lo = 1;
    void allocate(vesk::Extent units, vesk::Extent systems, vesk::Extent nodes) {
        by_unit.allocate(systems, nodes, units);
        zero_lo = units.lo;
        zero.assign(static_cast<std::size_t>(units.size()), 1);
    }
    void fill(double v) {
        by_unit.fill(v);
        std::fill(zero.begin(), zero.end(), std::bit_cast<std::uint64_t>(v) == 0u ? 1 : 0);
    }
    double& operator()(vesk::index_t i, vesk::index_t s, vesk::index_t c) {
        if (known(i)) zero[static_cast<std::size_t>(i - zero_lo)] = 0;
        return by_unit(s, c, i);
    }
    const double& operator()(vesk::index_t i, vesk::index_t s, vesk::index_t c) const { return by_unit(s, c, i); }
    bool is_zero(vesk::index_t i) const { return known(i) && zero[static_cast<std::size_t>(i - zero_lo)] != 0; }
    // The balance has set every amount of unit i to +0.
    void zeroed(vesk::index_t i) {
        if (known(i)) zero[static_cast<std::size_t>(i - zero_lo)] = 1;
    }
    bool known(vesk::index_t i) const { return i >= zero_lo && static_cast<std::size_t>(i - zero_lo) < zero.size(); }
};

inline constexpr float kNoData = -9999.0f;
// Fixed bound of node-, compartment- and soil-layer-indexed tables; larger
// profiles are refused at set-up.
inline constexpr int kMaxProfile = 1500;
// Drainage systems per unit.
inline constexpr int kNSys = 5;

struct POSTVDXSWITCH_T {
    bool DODEKANTO = false, DOTEMPR = false;
    float FMOBILE_SALT = 1.0f;
    int CRZ_OPT = 2;
    bool VGF_DEKANTO_PER = false, SVAT_PVDX_PER_CSV = false;
    bool VGF_THETA = false, VGF_PHEAD = false, VGF_SOLCON = false;
    int VGF_THETA_PER = 0, VGF_THETA_PER_LB = 1;
    int VGF_PHEAD_PER = 0, VGF_PHEAD_PER_LB = 1;
    int VGF_SOLCON_PER = 0, VGF_SOLCON_PER_LB = 1;
    bool SVAT_TEMPR_PER_CSV = false, SVAT_DEKANTO_PER_CSV = false;
    bool SVAT_PER_BUN = false, SVAT_PER_BFO = false, SVAT_PER_SIC = false;
    float DY_END = 0.0f;
    int YR_END = 0;
};

struct PVDXSELECT_T {
    int NSVATMAX_P = 0;  // largest unit number among the local units
    int ILASTSEL_P = 0;  // highest local index processed after set-up
    I1 EM;               // unit number of each local unit (1..NUKP)
    I1 ME;               // local index of a unit number (1..NSVATMAX_P), negative when flagged
    I1 MISON, MISON_WR, SVAT_M;
    // csv selection: NSELCSV entries of MSELCSV, IMSELCSV per local unit
    int NSELCSV = 0;
    I1 IMSELCSV, MSELCSV;
    I1 ISVATTHETACSV, ISVATPHEADCSV, ISVATQMOISTCSV;
    // unit of sel_svat_post_kwel.out while it is open
    int IUKWEL = 0;
    // Grid cell of each unit number (0:largest number in vgf_svat.inp),
    // within this process's output window; row 0 = no cell.
    I1 PVDX_VGF_IXE, PVDX_VGF_IYE;
    D2 PVDX_VGF_VARIXIY;
    // The output window: columns, rows, left and lower edge, no-data value,
    // column widths and row heights (one element: equal throughout).
    int VGFNCOL = 0, VGFNROW = 0;
    double VGFXMIN = 0.0, VGFYMIN = 0.0, VGFNODATA = -9999.0;
    D1 VGFSX, VGFSY;
    // grids by depth: layer table and folders of comp_post_vgf.csv
    int NUVGF = 0;
    R1 DZVGF, ZVGF;
    I2 NODEVGF;
    std::vector<std::string> PVDX_THETA_NADIRVAR, PVDX_PHEAD_NADIRVAR, PVDX_SOLCON_NADIRVAR;
    std::string UNIT_THETA = "m3.m-3", UNIT_PHEAD = "m", UNIT_SOLCON = "kg.m-3";
    // Folders and unit texts of the solute model's grids: the root-zone
    // concentration, the concentrations of drainage and runoff (7), the
    // balance terms (20) and the salt front (3); a blank folder is off.
    std::string SOLDIRCONRZ, SOLUNITCONRZ, SOLUNITCON, SOLUNITBAL, SOLUNITFRT;
    std::vector<std::string> SOLDIRCON, SOLDIRBAL, SOLDIRFRT;
};

// The nodes and boxes of one soil unit and root-zone class as a unit's step
// takes them: they come from the set-up's tables alone, so each pair's are
// gathered once, on first use, and not again for every unit and step.
struct UnitBoxes {
    bool built = false;
    // The first node that lies in no box 1..NXBP (0: none); the runs end
    // before it.
    int stray = 0;
    // Runs of consecutive nodes in one box, in node order: box, first and
    // last node.
    std::vector<std::array<int, 3>> runs;
    // Per box (0..NXBP): its first and last node, the macropore room of its
    // nodes (m, summed node after node) and, from box 2 on, the saturated
    // water of its nodes (m, macropores included, summed node after node).
    std::vector<int> first, last;
    std::vector<double> mac;
    std::vector<float> sat;
};

struct POSTVDXVAR_T {
    // ---- sizes
    int NUKP = 0, NXBP = 0, NSOILU = 0, MXLP = kMaxProfile, MXCP = kMaxProfile, NCP = 0, NNODE = 0;

    // ---- per unit
    R1 AREA_M, XI_THETA_M, KSATFAC_M;
    I1 ISOIL_M, IRZ_M, NUSY_M;
    R1 DPRZ_M, DQSAT_M;
    I1 NODE_QSAT_M, NODEAGG_QSAT_M;
    R1 DPGW_M, DPGWOLD_M, SIC_M, SICOLD_M, SPD_M, SPDOLD_M, TTOP_M, TBOT_M;
    I1 AUN, AOUT;
    R2 DDRA_M, LDRA_M;  // (NUKP, 5)
    // the model's coupling record of the unit in the top layer (0: none),
    // which carries the water levels of its drainage systems
    I1 IGRVREC_M;

    // ---- per box of the unit being computed (work)
    I1 IPBOX;
    R1 FPBOX;
    // per box and unit (NXBP, NUKP): storage per box (box 1 the whole
    // root-zone water, boxes 2.. the change from saturation), and the
    // saturated part (box 1 its capacity, boxes 2.. their capacities)
    R2 SVBOX_M, SVBOXT_M, SVBOXOLD_M, SVBOXTOLD_M;

    // ---- per unit and output compartment (NUKP, NCP)
    D2 THETAAGG, THETAOLDAGG, THETAHAGG;
    R2 HAGG, THETAPCAGG, THETAPCSUM, PERSUMAGG, TEMPC, TEMPCOLD;
    // the heads at the start of the latest step, which a restore brings
    // back: the crop model reads its profile from them
    R2 HAGGOLD;
    // the period sums as the model's in-memory save kept them
    R2 THETAPCSUMSAV, PERSUMAGGSAV;

    // ---- per output compartment of the unit being computed (work)
    D1 VFMINAGG, VFCLAYAGG, VFORGAGG, THETAMAGG, THETASUAGG, TEMPNEW, TRIA, TRIB, TRIC, TRIR, HEATCAPAGG,
        THERMCONAGG, THERMCONFACE, SATRAGG;

    // ---- geometry
    R1 ZAGG, DZAGG;  // (0:NCP)
    R1 DZCAGG;       // (NCP)
    R1 DZNODE;       // (NNODE)
    I2 NODEAGGLIM;   // (NCP, 2)

    // ---- per node of the unit being computed (work)
    R1 THETANODE, HNODE, EXCNODE;
    D1 QROTNODE;
    I1 BNNODE, IPNODE;
    R1 FPNODE;
    // per compartment boundary of the unit being computed: SUMQ(1..NCP+1),
    // positive upward; root uptake; drainage per system (5, NCP)
    D1 SUMQ, SUMQROT;
    D2 SUMQDRA;
    // drainage of the step per node and system (5, NNODE), m/d
    D2 QDRNODE_P;
    // accumulated drainage amounts per unit, system and node (NUKP, 5, NNODE), m
    UnitDrainage QDRAAGG_M;

    // ---- per soil unit (NSOILU, MXLP) and (NSOILU, NNODE / NCP)
    R2 THETASLAY, SPAR1LAY, FMINALAY, FMINBLAY, FCLAYLAY, FORGLAY, VFMINLAY, VFCLAYLAY, VFORGLAY, BDLAY, FACLAY,
        SLAYA, SLAYB;
    D2 SPAR4LAY;
    I1 NLAYSOIL;
    // Last node of each soil layer, the last layer's clamped to NNODE (the
    // model's own table keeps what the database says).
    I2 LAYBOTNODE;  // (NSOILU, MXLP)
    I2 LAYNODE;    // (NSOILU, NNODE)
    I2 LAYAGG;     // (NSOILU, NCP)
    I2 AGGLAY;     // (NSOILU, MXLP)
    R2 THETASAGG;  // (NSOILU, NCP)

    // ---- soil-temperature csv units of the csv-selected units
    I1 ISVATTEMPRCSV;

    // ---- per soil unit and root-zone class of the tables' boxes (work):
    // (soil unit - 1) * classes + class - 1
    std::vector<UnitBoxes> UNITBOXES;
};

struct PVDXDRIVER_T {
    int IULOG_P = 0;
    int POSTVDX_OPT = 0;
    // The crop model reads the compartments' heads every evening, so the
    // profile is rebuilt for it also when the option asks for no profiles.
    bool CROPPROF = false;
    float TSTART_P = 0.0f, TPREV_P = 0.0f;
    int IYSTART_P = 0;
    bool LSAMET_P = false, LFIRST_P = false, LINIPASS_P = false;
    float TCUM = 0.0f, DT = 0.0f, TCUMOLD_P = 0.0f;
    bool DKTCOMP = false;
    // date of the current call
    int IYEAR = 0, IMONTH = 0, IDAY = 0, IHOUR = 0, IMINUTE = 0, ISECOND = 0;
    bool SETUP = false;  // the set-up task has completed
};

// The step values of the unit being processed (one set, overwritten for
// every unit): amounts of the step as handed over, turned into rates (m/d)
// by the rates step.
struct PVDXSTEP_T {
    int NLAYU_P = 0;
    int IGWCL_P = 0;
    float FGWCL_P = 0.0f;
    float DNGW_M = 0.0f;  // groundwater level, m, negative below the surface
    float FLPR = 0.0f, QTOPA_P = 0.0f, QTOPB_P = 0.0f, QTOPC_P = 0.0f, FLEVIC = 0.0f, FLEVPN = 0.0f, FLEVSO = 0.0f,
          FLTRTO = 0.0f, QTRPOT_P = 0.0f, QBUN11 = 0.0f, FLRU = 0.0f, FLSPGW = 0.0f, QBOTTOM_P = 0.0f, FLABHY = 0.0f;
    std::array<float, kNSys> QDRSYS_P{}, QINSYS_P{}, ZSWSYS_P{};
    float QTOPSUM_P = 0.0f, QTOPNET_P = 0.0f, WASTTO = 0.0f, TRRATIO = 0.0f;
    double FLDTOT = 0.0;
    // Set by the unit's drainage step when it left every QDRNODE_P at +0
    // (nothing drained since the last balance): the per-system sums over
    // the output compartments then stay +0 as cleared, and adding or
    // taking them away leaves every value as it is.
    bool DRAINAGE_CLEAR = false;
};

VESK_MODULE_STATE POSTVDXSWITCH_T postvdxswitch_instance;
inline POSTVDXSWITCH_T& postvdxswitch() { return postvdxswitch_instance; }
VESK_MODULE_STATE PVDXSELECT_T pvdxselect_instance;
inline PVDXSELECT_T& pvdxselect() { return pvdxselect_instance; }
VESK_MODULE_STATE POSTVDXVAR_T postvdxvar_instance;
inline POSTVDXVAR_T& postvdxvar() { return postvdxvar_instance; }
VESK_MODULE_STATE PVDXDRIVER_T pvdxdriver_instance;
inline PVDXDRIVER_T& pvdxdriver() { return pvdxdriver_instance; }
VESK_MODULE_STATE PVDXSTEP_T pvdxstep_instance;
inline PVDXSTEP_T& pvdxstep() { return pvdxstep_instance; }

// Puts every module of the post-processor back to its starting state (a
// new simulation, or a test).
void POSTVDX_RESET();

}  // namespace postvdx
