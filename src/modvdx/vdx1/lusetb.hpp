#pragma once
// Land-use tables of the unsaturated-zone model, one instance per process:
// the parameters of every land use (luse_svat.inp), the daily tables of every
// vegetation type (fact_svat.inp), the land-use rotation (lurota_svat.inp)
// and the curve-number tables (cn2_svat.inp, lusecn_svat.inp).
#include <string>
#include <vector>

#include "vesk_array.hpp"
#include "vesk_module_state.hpp"

// Land-use parameters, one real per land use, in the column order of
// luse_svat.inp (VGLU and ICMDLLU, the integers, are kept apart).
#define LUSETB_LU_REAL(X)                                                                                        \
    X(ALPHAWETCRITLU) X(ALPHADRYCRITLU) X(H1LU) X(H2LU) X(H3HLU) X(H3LLU) X(H4LU) X(TPOTHLU) X(TPOTLLU)            \
    X(SPCRITLU) X(SPLOSSLU) X(GISPLU) X(TIGISPLU) X(DTMINSPLU) X(DYBGSPLU) X(DYEDSPLU) X(ALBEDOLU) X(RSCLU)        \
    X(RSWLU) X(RSOILLU) X(KDIFLU) X(KDIRLU)
#define LUSETB_LU_INTERC(X) X(VXICLAILU) X(FEICLU) X(AVHBLU) X(PFREELU) X(PSTEMLU) X(SCANLU) X(RMEANLU) X(EMEANLU)
// Daily tables per vegetation type (NVG, 366); -9999 where no record gives
// a value.
#define LUSETB_VG_DAY(X) X(VXSCVG) X(VXLAIVG) X(VXICVG) X(VXFVEGVG) X(VXFICVG) X(VXFBSVG) X(VXFPDVG) X(VXCHVG) X(VXRZDVG)
// Penman-Monteith parameters per vegetation type from the crop model.
#define LUSETB_VG_PM(X) X(ALBEDOVG) X(RSCVG) X(RSWVG) X(KDIFVG) X(KDIRVG)

namespace vdx {

struct LUSETB_T {
    int NLU = 0;     // land uses, the largest index of luse_svat.inp
    int NVG = 0;     // vegetation types
    int NVGLU = 0;   // largest vegetation type luse_svat.inp uses
    int LULAST = 0;  // land use of the last record of luse_svat.inp

#define LUSETB_MEMBER_R(n) vesk::Array<float, 1> n;
#define LUSETB_MEMBER_R2(n) vesk::Array<float, 2> n;
    vesk::Array<int, 1> VGLU, ICMDLLU;
    LUSETB_LU_REAL(LUSETB_MEMBER_R)
    LUSETB_LU_INTERC(LUSETB_MEMBER_R)
    vesk::Array<int, 1> NRECVG;
    LUSETB_VG_DAY(LUSETB_MEMBER_R2)
    LUSETB_VG_PM(LUSETB_MEMBER_R)
#undef LUSETB_MEMBER_R
#undef LUSETB_MEMBER_R2

    // Some land use changes its root-zone depth during the run, so the node
    // values of the storage records are needed.
    bool LRZDYN = false;

    // Rotation: ILUROTA(starting land use, step) is the land use at that
    // step, -9999 where the rotation has no such step. NROTLU 0: none.
    int NROTLU = 0, NROT = 0;
    vesk::Array<int, 2> ILUROTA;

    // Curve numbers: tables (t1, 0:t2, hc[, soil group]); -9999 where no
    // record of cn2_svat.inp gives a value.
    int NTLCN1 = 0, NTLCN2 = 0, NHCCN = 0, NSGCN = 0;
    vesk::Array<float, 3> CNSCMINTB, CNSCMAXTB;
    vesk::Array<float, 4> CN1TB, CN2TB, CN3TB, SCN1TB, SCN2TB, SCN3TB;
    std::string SGCN;  // soil-group letters, SGCN[g-1]
    vesk::Array<int, 1> TLCN1LU, TLCN2LU;  // class pair per land use; 0: none

    // Cumulative root fraction over relative depth of table vegetation:
    // 101 pairs (relative depth 0..1, fraction). No input gives it; the
    // land-use reader sets a uniform root density.
    std::vector<double> RDTBLU;
};

// Constant-initialised as unsatb() is: the step reads land-use values column
// by column.
VESK_MODULE_STATE LUSETB_T lusetb_instance;
inline LUSETB_T& lusetb() { return lusetb_instance; }

// Reads the land-use, rotation and crop-factor tables, the SVAT attributes
// of area_svat.inp and the infiltration and curve-number tables, and sets the
// uniform root density of table vegetation. IERR 0; -1
// after a reported input error; an allocation status (41, 179) without one.
void VDX1DFLUSE(int VEGETATION_MDL, int LOGUNIT, int& IERR);

}  // namespace vdx
