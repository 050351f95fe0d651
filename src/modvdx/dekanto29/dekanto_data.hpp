#pragma once
// Data of the solute model: per-unit arrays (DEKANTOVAR), the work area of
// the one column being computed (DEKANTOCOL) and the salt exchange arrays
// with the surface-water model (DKTKRVSALT).
//
// Units and signs: concentrations kg/m3, salt amounts kg/m2 per step, water
// amounts m per step, fluxes m/d positive downward (drainage positive out of
// the soil), depths m below the surface. Every per-unit array is indexed by
// the post-processor's local unit (1..NUKP); profiles run over compartments
// 0..NUCP+1, 0 being the ponding water on the surface and the entries below
// a unit's column holding the groundwater concentration.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "vesk_array.hpp"
#include "vesk_module_state.hpp"

namespace dekanto {

using R1 = vesk::Array<float, 1>;
using R2 = vesk::Array<float, 2>;
using I1 = vesk::Array<int, 1>;

// Capacity of the column work area: compartments 0..1500, so a model of at
// most 1499 compartments (entry NUCP+1 is the groundwater below).
inline constexpr int kColCap = 1501;
inline constexpr int kMaxNucp = kColCap - 2;
inline constexpr float kNoData = -9999.0f;

struct DEKANTOVAR_T {
    int NUCP = 0;
    R1 CONPR_M, CONIRR_M, CONINF_M;
    I1 NODEQSAT_M;
    R1 DQSAT_M, CONGW_M;
    R2 COLIII_M, COLIIIOLD_M;  // (NUKP, 0:NUCP+1)
    // Set from the whole copy GETSOLUTE takes at the start of a pass of
    // steps until the pass is put out: COLIIIOLD_M then holds every profile
    // as the pass found it, and a unit's step need not copy its own again.
    bool STEP_START_COPIED = false;
    R1 CROOT_M, CONDRRU_M;
    R2 CONDRRUSYS_M;  // (NUKP, 6)
    R1 CONINRU_M;
    R2 CONINRUSYS_M;
    R1 AMDRRU_M;
    R2 AMDRRUSYS_M;
    R1 AMINRU_M;
    R2 AMINRUSYS_M;
    R1 AMTP_M, AMBTIN_M, AMBTOU_M, AMTR_M, AMSTOROLD_M, AMSTOR_M, AMCREATE_M;
    R1 FRTZ05_M, FRTZ16_M, FRTZ50_M, FRTZ84_M, FRTZ95_M, FRTSIGX2_M, FRT95MIN5_M;
    R1 FLDRRU_M;
    R1 FLINRU_M;
    R1 FLTP_M, FLBTIN_M, FLBTOU_M, FLTR_M, FLSTOROLD_M, FLSTOR_M, FLCREATE_M, ZROOT_M;
    // Units without a column whose skipped step has been logged once.
    std::vector<char> NOCOLUMN_LOGGED;
};

using Col = std::array<float, kColCap>;

struct DEKANTOCOL_T {
    // settings
    int MSGSW = 0;
    int MSGUNIT = 0;
    Col FTRCON{}, DZ{};
    // the column of the unit being computed
    int NUCPCOL = 0;
    float DT = 0.0f, TITO = 0.0f;
    Col THETAI{}, THETAT{}, FLABHY{}, FLTR{};
    std::array<Col, 5> FLD{};  // FLD1..FLD5
    // The last NSYSIDLE systems hold +0 in FLD at every compartment: the
    // hand-over counts them as it fills FLD, and the column step leaves
    // them out where a +0 flux changes no sum.
    int NSYSIDLE = 0;
    float FLPR = 0.0f, FLINPR = 0.0f, FLINSW = 0.0f, FLINGW = 0.0f;
    float FLEVIC = 0.0f, FLEVSO = 0.0f, FLEVPN = 0.0f, FLRU = 0.0f;
    float WAPNII = 0.0f, WAPNTT = 0.0f, ZROOTCOL = 0.0f;
    // derived by the water-flux step
    int IPOND = 0;
    float FLRUPR = 0.0f, FLRUPN = 0.0f, FLRUC1 = 0.0f, FLRUON = 0.0f;
    Col QINTOP{}, QINBOT{}, QINLAT{}, QOUT{};
    std::array<int, kColCap> ICOMPORD{};
    // set by the column step
    float CONCTOP = 0.0f, CONCINF = 0.0f, CONCBOT = 0.0f;
    Col COINI{};
    // returned by the transport step
    Col AVCO{}, RSCO{}, AMIN{}, AMOUT{};
};

struct DKTKRVSALT_T {
    int NSALTREC = 0;
    I1 SVATSALT_K;
    R1 SALTSW_K, SALTLOAD_K;
};

VESK_MODULE_STATE DEKANTOVAR_T dekantovar_instance;
inline DEKANTOVAR_T& dekantovar() { return dekantovar_instance; }
VESK_MODULE_STATE DEKANTOCOL_T dekantocol_instance;
inline DEKANTOCOL_T& dekantocol() { return dekantocol_instance; }
VESK_MODULE_STATE DKTKRVSALT_T dktkrvsalt_instance;
inline DKTKRVSALT_T& dktkrvsalt() { return dktkrvsalt_instance; }
// Back to the state of a fresh process (a new simulation, or a test).
void DEKANTO_RESET();

// Creates the per-unit arrays for NSVAT units and NUCP compartments, all
// zero; STATUS 0 or the status of the first creation that failed.
void DEKANTO_ALLOCATE(int NSVAT, int NUCP, int& STATUS);

// Levelled message (1 warning, 2 recoverable, 3 fatal) of module MODULE with
// up to three labelled values; switch 2 keeps only fatal messages. A fatal
// message is also shown on the console; the caller goes on.
struct Triple {
    std::string label;
    float value = 0.0f;
    std::string unit;
};
void ERRHANDL(int UNIT, int SWITCH, int LEVEL, const std::string& MODULE, const std::string& MESSAGE,
              const Triple& T1, const Triple& T2, const Triple& T3);
// The value of a message triple: fixed 12.3 within 1..100000, else E10.3.
std::string errhandl_value(float v);

// Water side of a column step, and the transport over the step; TRANSPORT
// returns 0 or 1220 (a strongly negative concentration at compartment
// FAILED_AT).
void HYDROLO(int SVAT);
int TRANSPORT(int SVAT, int& FAILED_AT);
// Mean and end concentration over a step DT of one mixing cell whose water
// content goes linearly from TS to TE: start concentration C0, outflow
// coefficient VOUT (outflow and transpired salt per thickness, 1/d, without
// the change of water content) and input rate U (kg/m3 times 1/d).
void SOLVE_CELL(double C0, double TS, double TE, double DT, double VOUT, double U, double& MEAN, double& END);
// The column step of local unit K (external number SVAT); TASK -1 restores
// every profile to the start of its latest step.
void DEKANTO29(int TASK, int K, int SVAT);

// Hand-over of the post-processor's water results: 1 set-up, 2 unit K, 3 end.
void VDX2DEKANTO(int TASK, int K, int UNIT, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND, int& IERR);
// Input: 1 set-up, 2 start of a step (surface-water salt of a coupled run).
void GETSOLUTE(int TASK, int NSVAT, bool DKTCOMP, int YEAR, int MONTH, int DAY, int& IERR);
// Output: 1 set-up, 2 end of a step, 3 end of the run.
void PUTSOLUTE(int TASK, int NSVAT, int K, bool DKTCOMP, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE,
               int SECOND, int& IERR);
// Concentrations to the unsaturated zone's salt stress for local unit K.
void DEKANTO2VDX1TOP(int K);

// Connects the solute model to the post-processor's solute driver.
void DEKANTO_CONNECT();

}  // namespace dekanto
