#pragma once
// The soil table store of the unsaturated-zone model: everything read from
// the soil physical database and built from it, one instance per process.
//
// Integers are int, reals float, double-precision tables double, 8-byte
// record numbers std::int64_t, 2-byte logicals int (0/1). Text fields keep
// their fixed width (blank-padded) since names are compared as such.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vesk_array.hpp"
#include "vesk_module_state.hpp"

namespace vdx {

struct UNSATB_T {
    // ---- dimensions and scalars
    std::string UNSAPATH;  // database folder as given
    int NSPU = 0, NSPUDB = 0;
    float PINCODE = 0.0f;
    int NNODE = 0;
    std::array<float, 8> KEYHDR{};
    int NDPRZTB = 0, NBOX = 0;
    int IGSTEPU = 1, IPSTEPU = 1, IGMIN = -1, IGMAX = 0, IPMIN = 0, IPMAX = 0;
    float DGWSTEP = 0.1f, DPSTEP = 0.1f;
    int NHZN = 0, NSPTAB = 0;
    int NCOMPPOST = 0;
    bool LUSCL = false;  // uscl_svat.inp was given

    // Record length of every database file in 4-byte words.
    int NW = 0;

    // ---- per soil unit and layer
    std::vector<std::string> SPUDIR;  // 1..NSPU at [s-1]
    vesk::Array<std::int64_t, 1> IRECSPU;
    std::vector<std::string> SPUNAME, SPUCODE;  // 20 and 3 characters
    vesk::Array<int, 1> IUNSPU, NLAYSPU;
    vesk::Array<float, 1> DPCCIN, DPCC, DPBOX2;
    vesk::Array<int, 2> LAYBOT, LAYHZN;      // (NSPU, 2500)
    vesk::Array<float, 3> LAYPAR;            // (11, NSPU, 2500)
    vesk::Array<float, 2> LAYPAR1, LAYPAR2;  // (NSPU, 2500)
    std::vector<std::string> LAYNAME;        // 2500 names of the unit being read
    vesk::Array<int, 2> NODLAY;              // (NSPU, NNODE)

    // ---- nodes, boxes, axes, horizons
    vesk::Array<float, 1> DZNODE;
    vesk::Array<int, 3> NODBOX;   // (NSPU, NDPRZTB, NNODE)
    vesk::Array<int, 3> BOXBOT;   // (NSPU, NDPRZTB, 0:NBOX)
    vesk::Array<float, 2> DPBOXTB;  // (NSPU, 0:NBOX)
    vesk::Array<int, 2> BOXWORK;  // (NSPU*NDPRZTB, NBOX)
    vesk::Array<float, 1> DPRZTB;
    vesk::Array<float, 1> DPGWTB;  // (-2:52)
    vesk::Array<float, 1> GWDBTB;  // (0:52)
    vesk::Array<float, 1> AUXLIST1, AUXLIST2;
    std::vector<std::string> HZNNAME;
    vesk::Array<float, 1> HZNCEBS;
    // Tabulated soil functions (5, NHZN, NSPTAB): head, moisture content,
    // conductivity and the two derivatives per row; and the row to start
    // from per pressure-head class (NHZN, 0:NSPTABCLS). Sized from the files
    // rather than for the largest database there could be.
    vesk::Array<double, 3> SPTAB;
    vesk::Array<int, 2> SPTABIX;
    std::vector<std::string> SPTABFILE;  // the file each horizon's table was read from

    // ---- unit-interval distribution
    vesk::Array<double, 1> DISTTB, DISTSM, DISTCU;

    // ---- start of the table pass
    vesk::Array<float, 1> QPERCMX, BETA2SPU;
    vesk::Array<int, 1> SPUUSED;
    vesk::Array<int, 2> CNUSED, CNPROF;  // (NSPU, NDPRZTB)
    vesk::Array<int, 1> CNSPU, CNRZ;
    vesk::Array<float, 1> CNDPRZ;
    vesk::Array<int, 1> SLCNID, SLCNP;
    vesk::Array<float, 1> SLCNDP;
    vesk::Array<float, 1> NODEWK;

    // ---- per-unit layer files
    int NTHLAY = 0;
    vesk::Array<float, 1> DZTHLAY;                 // (0:NTHLAY)
    vesk::Array<float, 1> ZTHLAY;                  // (-1:NTHLAY)
    vesk::Array<float, 2> THSAT1, THSAT2, THSAT3;  // (NSPU, NTHLAY)
    vesk::Array<float, 2> VTHCUM;                  // (NSPU, -1:NTHLAY)

    // ---- per-unit and per-SVAT soil modifiers
    vesk::Array<float, 1> FPRZ0, FPRZ50, FPRZ100, FBYPASS;
    vesk::Array<float, 1> ZCOMPPOST;
    vesk::Array<float, 2> POSTCP0;             // (NXK, 0:NCOMPPOST)
    vesk::Array<float, 2> POSTCPF1, POSTCPF2;  // (NXK, NCOMPPOST)
    int IUNUNSAASC = 0;  // unit of the ASCII dump, 0 without it

    // ---- profiles and storage tables (g = groundwater row, p = pressure
    // column, c = profile)
    int NCNP = 0, NCNPTB = 0;
    vesk::Array<float, 4> STORBTB;                         // (NBOX, -2:IGMAX, IPMIN:IPMAX, NCNPTB)
    vesk::Array<float, 3> QSSTB, QSS2TB, QNETTB, QPOSTB, QNEGTB;  // (-2:IGMAX, IPMIN:IPMAX, NCNPTB)
    vesk::Array<float, 1> STOREF;
    vesk::Array<float, 4> VTOPTB;          // (-2:IGMAX, IPMIN:IPMAX, NCNPTB, 10)
    vesk::Array<float, 4> WNODTB, PNODTB;  // (-2:IGMAX, IPMIN:IPMAX, NCNPTB, NNODE)
    vesk::Array<float, 4> SIGMABTB;        // (NBOX, -1:IGMAX, IPMIN:IPMAX, NCNPTB)
    vesk::Array<float, 3> SIGMA12TB;       // (-1:IGMAX, IPMIN:IPMAX, NCNPTB)
    // Row of the most downward flux from each groundwater row down to the
    // row of each box's bottom (NBOX, -2:IGMAX, IPMIN:IPMAX, NCNPTB): the
    // sigma lookups' scan over the rows, made once when the tables are read
    // instead of at every lookup. Not allocated: the lookups scan.
    vesk::Array<std::int8_t, 4> QROWTB;
    // Index arithmetic of the tables the sigma lookups read, set with
    // QROWTB: element (b, g, p, c) of STORBTB and QROWTB lies at
    // B4 + b + g*G4 + p*P4 + c*C4, element (g, p, c) of QSSTB, QSS2TB, QPOSTB
    // and QNEGTB at B3 + g + p*P3 + c*C3.
    struct SigmaLayout {
        vesk::index_t B4 = 0, G4 = 0, P4 = 0, C4 = 0, B3 = 0, P3 = 0, C3 = 0;
    } SIGLAYOUT;
    int IGDLO = 0, IGDHI = 0;
    vesk::Array<int, 1> IGDPTB;            // (IGDLO:IGDHI)
};

// Constant-initialised for the same reason as vdx1var(): every table lookup
// of the step goes through it.
VESK_MODULE_STATE UNSATB_T unsatb_instance;
inline UNSATB_T& unsatb() { return unsatb_instance; }

// Fixed layer axis of the layer tables; a unit may use at most MXLAYSPU.
inline constexpr int NLAYAXIS = 2500;
inline constexpr int MXLAYSPU = 100;
// Classes of the pressure-head index: 1000 per decade from |h| = 0.1.
inline constexpr int NSPTABCLS = 10000;
// Last row of the groundwater-depth axis tables DPGWTB and GWDBTB.
inline constexpr int MXGWROW = 52;

}  // namespace vdx
