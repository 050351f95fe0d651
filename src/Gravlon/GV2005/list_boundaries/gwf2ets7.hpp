#pragma once
// Segmented evapotranspiration package (ETS): removal of ground water from
// one cell of every column like the evapotranspiration package, but the rate
// falls from the maximum at the ET surface to nothing at the extinction depth
// along a piecewise-linear function of NUMSEG segments whose inner points
// (PXDP depth proportion, PETM rate proportion) are given per column; budget
// entry "     ET SEGMENTS".
//
// Module data: GWFETSMODULE::g points at the current grid's record. Every
// entry routine but AR switches it with SGWF2ETS7PNT first. ETSR holds volume
// rates (rate x DELR x DELC) from the end of every new read on.
#include "lmt7_bnd.hpp"
#include "vesk_array.hpp"

namespace GWFETSMODULE {

struct GWFETSMODULE_DATA {
    int IETSOPT = 0;  // 1 top layer, 2 layer from IETS, 3 highest active cell
    int IETSBUD = 0;  // > 0 cell-by-cell unit
    int NETSPAR = 0;  // ETS array parameters defined
    int IETSPRT = 0;  // print code of a parameter-built ETSR
    int NUMSEG = 0;   // segments of the rate function, 1 or more
    vesk::Array<int, 2> IETS;    // (NUMCOL,NUMROW) layer (option 2 read; option 3 set by BD)
    vesk::Array<float, 2> ETSR;  // (NUMCOL,NUMROW) maximum rate as a volume rate
    vesk::Array<float, 2> ETSX;  // (NUMCOL,NUMROW) extinction depth
    vesk::Array<float, 2> ETSS;  // (NUMCOL,NUMROW) ET surface elevation
    vesk::Array<float, 3> PXDP;  // (NUMCOL,NUMROW,NUMSEG) inner points' depth proportions
    vesk::Array<float, 3> PETM;  // (NUMCOL,NUMROW,NUMSEG) inner points' rate proportions

    // Columns whose rate was read as the no-data value of the array readers
    // (-9999, raster cells without data); ETSR itself holds the converted
    // volume, so the mark is kept beside it. A surface or depth of -9999 is
    // recognised in ETSS and ETSX themselves.
    vesk::Array<unsigned char, 2> etsr_nodata;
    bool etss_defined = false;
    bool etsr_defined = false;
    bool etsx_defined = false;
    bool iets_defined = false;
    bool seg_defined = false;
};

inline GWFETSMODULE_DATA* g = nullptr;

}  // namespace GWFETSMODULE

void SGWF2ETS7PSV(int IGRID);
void SGWF2ETS7PNT(int IGRID);

// Reads the option line (IETSOPT, IETSBUD, NETSPAR, NUMSEG) and the parameter
// definitions of the ETS file on IN.
void GWF2ETS7AR(int IN, int IGRID);
// Reads one stress period: ETSS, ETSR, ETSX, IETS (option 2) and the inner
// points of the rate function.
void GWF2ETS7RP(int IN, int IGRID);
// Adds the terms of the current heads to HCOEF and RSIDE.
void GWF2ETS7FM(int IGRID);
// Budget entry "     ET SEGMENTS" and its cell-by-cell record.
void GWF2ETS7BD(int KSTP, int KPER, int IGRID);
void GWF2ETS7DA(int IGRID);

namespace gwf2ets7 {

// No-data value of the array readers: a column holding it in its surface,
// rate or extinction depth has no evapotranspiration.
inline constexpr float kNoData = -9999.0f;

// The terms of one column's chosen cell. The flow into the cell is
// hc h - rc: formulate adds hc to HCOEF and rc to RSIDE; at full rate
// (head at or above the surface) it is the constant -c.
struct Terms {
    int kind = 0;  // 0 no term, 1 full rate, 2 head-dependent
    float hc = 0.0f;   // single-precision head coefficient (formulate)
    float rc = 0.0f;   // single-precision right-hand side part (formulate)
    double q = 0.0;    // rate of the budget, positive into the aquifer
};

// The rate function at head h for rate c, surface s, extinction depth x and
// the nseg-1 inner points given by pxdp(i), petm(i) (i = 1 ... nseg-1).
template <class PX, class PT>
Terms rate_terms(float c, float s, float x, double h, int nseg, const PX& pxdp, const PT& petm) {
    Terms t;
    if (h >= static_cast<double>(s)) {
        t.kind = 1;
        t.q = -static_cast<double>(c);
        return t;
    }
    const double d = static_cast<double>(s) - h;
    if (d >= static_cast<double>(x)) return t;
    t.kind = 2;
    if (nseg == 1) {
        t.hc = -(c / x);
        t.rc = c - (s * c) / x;
        t.q = h * static_cast<double>(t.hc) - static_cast<double>(t.rc);
        return t;
    }
    double p1 = 0.0;
    float r1 = 1.0f;
    double p2 = 1.0;
    float r2 = 0.0f;
    for (int i = 1; i <= nseg; ++i) {
        if (i < nseg) {
            p2 = static_cast<double>(pxdp(i));
            r2 = petm(i);
        } else {
            p2 = 1.0;
            r2 = 0.0f;
        }
        if (d <= p2 * static_cast<double>(x)) break;
        p1 = p2;
        r1 = r2;
    }
    const float dr = (r1 - r2) * c;
    const double hcd = -static_cast<double>(dr) / ((p2 - p1) * static_cast<double>(x));
    const float r1c = r1 * c;
    // Formulate rounds the coefficient first and builds its part from it;
    // the budget keeps both in double precision.
    t.hc = static_cast<float>(hcd);
    t.rc = static_cast<float>(static_cast<double>(t.hc) * (static_cast<double>(s) - p1 * static_cast<double>(x)) +
                              static_cast<double>(r1c));
    const double rcd = hcd * (static_cast<double>(s) - p1 * static_cast<double>(x)) + static_cast<double>(r1c);
    t.q = h * hcd - rcd;
    return t;
}

}  // namespace gwf2ets7

namespace GLOBAL {
struct GLOBAL_DATA;
}  // namespace GLOBAL

namespace gwf2ets7 {
// Whether grid igrid's evapotranspiration of the period reaches cell
// (k, i, j), which held IBOUND ib, for the listing of the cells the solver
// eliminates.
bool acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib);
}  // namespace gwf2ets7

// The segmented evapotranspiration's group of the transport link file.
lmt7::BoundaryGroup LMT7ETS7(int IGRID);
