#pragma once
// Module data of the unsaturated-zone model's driver and input:
//
//   TVKCTRL  run control (the para_sim.inp members), model clock, log units
//   MSGCNT   counters of the numbered messages and the two message switches
//   PARTAB   the key = value table of the parameter-file reader
//   METEVAR  meteorological input per station and per grid
//   TVKVAR   coupling records, surface-water entries, SVAT numbering and the
//            driver's per-SVAT arrays
//
// One instance of each per process; plain data with default values, so the
// state save of the driver can copy what it keeps and tests can compare.
// Integers are int (32 bits), real is float, double is double, as the file
// formats and the precision rules of the model want. Per-SVAT, per-record
// and per-station arrays are 1-based vesk::Array.
#include <array>
#include <string>
#include <vector>

#include "vesk_array.hpp"
#include "vesk_module_state.hpp"

namespace vdx {

using IArr = vesk::Array<int, 1>;
using RArr = vesk::Array<float, 1>;
using DArr = vesk::Array<double, 1>;
using LArr = vesk::Array<int, 1>;  // logicals held as 0/1
using RArr2 = vesk::Array<float, 2>;
using DArr2 = vesk::Array<double, 2>;
using IArr2 = vesk::Array<int, 2>;
using DArr3 = vesk::Array<double, 3>;

// The nine meteorological variables in the order every record carries them.
enum MeteVar { PREC = 0, EVGR, TEMPMN, TEMPMX, TEMP, NREL, RAD, HUM, WIND, NMETEVAR };

struct TVKCTRL_T {
    // ---- model options (para_sim.inp)
    int VEGETATION_MDL = 1, EVAPOTRANSPIRATION_MDL = 1, OXYGENSTRESS_MDL = 1, INDIRECTDAMAGE_MDL = 0,
        SOILEVAPORATION_MDL = 0, INTERCEPTION_MDL = 0, INFILTRATION_MDL = 0, SUBIRRIGATION_MDL = 0,
        SALTSTRESS_MDL = 0;
    int POSTVDX_OPT = 0, POSTVDXO2_OPT = 1, POSTVDX_TIM = 0;
    int TERVIK_OPT = 0, OUTPUTPERIOD_OPT = 1, SAVERESTORE_OPT = 0, IGSTEP = 1, IPSTEP = 1, CLOCKTIME = 0,
        SVAT_CSVDIGITS = 0, SWNR_CSVDIGITS = 0, INFILIMSAT_OPT = 0, DQGRVFDH_OPT = 1, GWASSIM_OPT = 0,
        SVAT_SAV = 0, VGF_PER = 0, NXLVAGE_DIM = 150;
    int SVAT2GW_DTGW = 0, SVAT_DTGW_CSV = 0, SVAT_DTSW_CSV = 0, SVAT_PER_CSV = 0, SVAT_PER_BAL_CSV = 0,
        SVAT_VG_PER_CSV = 0, SVAT_VG_DAY_CSV = 0;
    int CNRUNOFF = 0;
    std::string UNSA_SVAT_PATH;  // 256 characters, blank-padded
    int IYBG = 0, IYED = 0;
    double TDBG = 0.0, TDED = 0.0;
    double DTGW = 1.0, DTSW = 0.05, DTGA = 6.944444e-05;
    int NDTSW = 1, NDTGA = 1;
    double TDBGSM = 91.0, TDEDSM = 270.0;
    double CONDUC_EBS = 2e-09;
    float PNADGA = 0.002f, DHMXCV = 1e-05f, CFBETA2 = 1.0f, RCSOIL = 0.15f, CO2 = 404.21f, CFPOND = 1.0f,
          QDR_FIX = 0.0f;
    int ITERUR1 = 3, ITERUR2 = 5, ITERUR1ACT = 3, ITERUR2ACT = 5;
    // output raster grid
    int VGFNCOL = 0, VGFNROW = 0;
    float VGFDX = 0.0f, VGFDY = 0.0f;
    vesk::Array<double, 1> VGFSX, VGFSY;
    double VGFXMIN = 0.0, VGFYMIN = 0.0, VGFNODATA = 0.0;
    // The grid as para_sim.inp gives it: the period rasters clip the members
    // above to the cells of this process's SVATs, the post-processor clips
    // its own copy of this one.
    int VGFNCOL0 = 0, VGFNROW0 = 0;
    vesk::Array<double, 1> VGFSX0, VGFSY0;
    double VGFXMIN0 = 0.0, VGFYMIN0 = 0.0;
    bool LDEKANTO = false;
    // Set by the coupling layer when the model runs as a component of the
    // coupled driver.
    bool LVADOREXCOMP = false;

    // ---- log units
    int LUNINFO = 0, LUNINFOSVAT = 0, LUNINFOMETE = 0, LUNDEBUG = 0;
    int KDEB = 0;
    int NLAYCHK = 1;

    // ---- model clock
    double TIAC = 0.0;
    double TDAY = 0.0;
    float TDAYF = 0.0f;
    int IYEAR = 0, IDAYNR = 1, IDAYNRPREV = 0, IMONTH = 1, IDAYMON = 1, IYEAROUT = 0, IHOUR = 0, IMIN = 0,
        ISEC = 0;
    int NSTEPGW = 0, NSTEPDAY = 0;
    float DTGWR = 1.0f, DTSWR = 0.05f, DTGAR = 0.0f;
    double DTGWOLD = 1.0;
    int IYSAVNEXT = 0;
    bool LDAYEND = false, LPVDXEND = true, LPVDXENDPREV = false;
    bool LINITDONE = false, LPVDXINIT = false, LFRACNEW = true;
    double TLASTPER = 0.0;
    float TLASTPVDX = 0.0f;  // start of the current post-processing interval
    // Single-precision copies of the current time and of the start time, as
    // the post-processor takes its times.
    float TIACR = 0.0f, TDBGR = 0.0f;
    int IPVDXOUT = 0;

    // ---- time switches (time_sim.inp)
    int LUNTIMESIM = 0;     // unit of time_sim.inp, 0 when the file is absent
    double TNEXTSW = 0.0;   // model time of the next block
    int IPEROUT = 0;        // an output period ends now
    double TDAYSW = 0.0;    // day number and year of the last time record read
    int IYEARSW = 0;

    // ---- meteorological input span (PERIODMETE): what task 10 returns
    double TMETEFIRST = 0.0, TMETELAST = 0.0;
};

struct MSGCNT_T {
    std::array<int, 101> MSGCNTI{}, MSGCNTW{}, MSGCNTE{};  // index 1..100
    bool MSGPRINT = false;  // range and empty-value warnings are written
    bool MSGINFO = false;   // informative lines of the time-file reader are written
};

struct PARTAB_T {
    std::vector<std::string> PARKEY;  // 32 characters, upper case
    std::vector<std::string> PARVAL;  // 256 characters
    int NPAR = 0;
    // The file read last and the line of each key, for the messages that
    // refuse a value.
    std::string FNAME;
    std::vector<int> PARLINE;
};

struct METEVAR_T {
    int METEGRID = 0;
    bool METETEXT = false;
    int IUMETE = 0;
    int METERECNR = 0;
    int NMSTAT = 0;
    IArr MSTATNR;
    RArr METELAT, METEALT, METEZMEASW;
    IArr PRECROW, PRECCOL, ETREFROW, ETREFCOL;
    int NROWPG = 0, NCOLPG = 0, NROWMG = 0, NCOLMG = 0;
    double TMETENXT = 0.0;
    std::array<RArr, NMETEVAR> METESTREC, METESTNXT, METESTCUR;  // per station position
    std::array<RArr2, NMETEVAR> METEGRREC, METEGRNXT, METEGRCUR;  // (row, column)
    // State kept by the per-step reader between calls.
    int NENDMETE = 0;
    std::string METELINE;
    std::array<std::string, NMETEVAR> GRIDFIELD;  // kept grid fields of the last line read
    // Per SVAT (local index): station position and the two factors.
    IArr MSTATSV;
    RArr PFACSV, ETFACSV;
    // The records of the station file that the values in force and those
    // read ahead came from, per station position (0 where not known), and
    // the first and last record of the weather of the latest step: a stop
    // over a step names them.
    std::vector<int> RECNRREC, RECNRNXT;
    int STEPREC1 = 0, STEPREC2 = 0;
};

// Coupling records between flow-model cells and SVATs.
struct GRVTVKREC_T {
    IArr NODE, SVAT, LAY;
    // Per record, from the three above and the SVAT map (grv_columns): the
    // record's local SVAT, negated below layer 1, 0 for none. The walks over
    // the records at every iteration read this one table.
    IArr COL;
    RArr HEAD, QUNSA, SC1, QSEEP;
    RArr2 QRIV, SRIV;  // (record, 1..5)
};

// Entries coupling SVATs to surface-water units.
struct TVKKRVREC_T {
    IArr REC, LSWID;
    RArr SPRDEM, RUNON, FRAC;
};

struct TVKVAR_T {
    int NGRVREC = 0, NLSWK = 0, NXK = 0, NXKREC = 0, NUK = 0, NDHGW = 0, NLAYMAX = 0;
    IArr KMAP, EK;
    GRVTVKREC_T GRV;
    // The layer-1 records of GRV come in the order of their SVATs (set where
    // the records are read): the exchange with the flow model may then run
    // block by block of SVATs.
    bool GRVINORDER = false;
    TVKKRVREC_T KRV;
    // The value the flow model hands as the head of a record that has no
    // active cell under it (set with the heads, VADOREX_GETHEADS).
    float HEADNODATA = -99999.0f;
    IArr DHGWMM, DHGWIDX, DHGWSORT;
    RArr QSPSWMAX, QSPGWMAX;
    IArr SPGWLAY, SPGWSVAT, NNAB, NLAB;
    DArr3 DRNVOLOUT, DRNVOLIN, DRNCUMOUT, DRNCUMIN, DRNCUMOUTSAV, DRNCUMINSAV, DRNPVDXOUT, DRNPVDXIN;
    // Set once the flow model has handed over drainage volumes since the
    // arrays above were made. Until then the volumes are zero and so are
    // their sums: the sums are left alone, and their memory untouched.
    bool DRNVOLSET = false;
    DArr QSPSWDTSW, VSPSWSUP, QSPGWDTGW, VSPSWDEM, VSPSWAVL, FSPSWSUP;
    IArr SELSVATOUT, SELSVATCSV;  // lists of local indices
    int NSVATPER = 0, NSVATCSV = 0;  // their lengths
    // per SVAT and layer (created by the start-up once NLAYMAX is known)
    IArr2 IRECLAY;
    DArr2 QSPGWLAY, QLAYFLEX, CUMLAY1, CUMLAY2, CUMLAY1SAV, CUMLAY2SAV;
    // Set where a flux is booked on QSPGWLAY or QLAYFLEX: until then both
    // hold zeros only (as made, or as the step start cleared them), and the
    // step start leaves them alone.
    bool QLAYSET = false;
};

VESK_MODULE_STATE TVKCTRL_T tvkctrl_instance;
inline TVKCTRL_T& tvkctrl() { return tvkctrl_instance; }
VESK_MODULE_STATE MSGCNT_T msgcnt_instance;
inline MSGCNT_T& msgcnt() { return msgcnt_instance; }
VESK_MODULE_STATE PARTAB_T partab_instance;
inline PARTAB_T& partab() { return partab_instance; }
VESK_MODULE_STATE METEVAR_T metevar_instance;
inline METEVAR_T& metevar() { return metevar_instance; }
VESK_MODULE_STATE TVKVAR_T tvkvar_instance;
inline TVKVAR_T& tvkvar() { return tvkvar_instance; }

}  // namespace vdx
