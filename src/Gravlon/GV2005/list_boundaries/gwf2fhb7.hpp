#pragma once
// Flow-and-head boundary package (FHB): specified flows and specified heads
// given as functions of the simulation time by their values at one common
// list of times, read once at set-up. Each time step a specified-flow cell
// receives the mean of its piecewise-linear flow over the step and a
// specified-head cell the value of its head function at the step's end. Up
// to five auxiliary variables per kind of cell are interpolated at a point
// of the step chosen by a weight. Budget entry " SPECIFIED FLOWS" (the flow
// through the specified-head cells is counted as constant-head flow).
//
// Module data: GWFFHBMODULE::g points at the current grid's record.
#include "lmt7_bnd.hpp"
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "vesk_array.hpp"

namespace GWFFHBMODULE {

struct GWFFHBMODULE_DATA {
    int NFHBTIME = 0;    // listed times NT
    int NFHBFLOW = 0;    // specified-flow cells
    int NFHBHEAD = 0;    // specified-head cells
    int IFHBSAVE = 0;    // > 0 cell-by-cell unit, < 0 print rates when ICBCFL not 0
    int NFHBAUXF = 0;    // auxiliary variables of the flow cells, 0-5
    int NFHBAUXH = 0;    // auxiliary variables of the head cells, 0-5
    int IFHBSTEADY = 0;  // all periods steady: 0 values of the first time, else interpolate
    vesk::Array<int, 2> FHBFCELL;    // (4,NFHBFLOW) layer, row, column, IAUX
    vesk::Array<int, 2> FHBHCELL;    // (4,NFHBHEAD)
    vesk::Array<float, 1> FHBTIME;   // (NT)
    vesk::Array<float, 2> FHBFVAL;   // (NT*(NFHBAUXF+1),NFHBFLOW) flows, then auxiliary series
    vesk::Array<float, 2> FHBHVAL;   // (NT*(NFHBAUXH+1),NFHBHEAD) heads, then auxiliary series
    vesk::Array<float, 2> FHBFCUR;   // (NFHBAUXF+2,NFHBFLOW) step's flow, budget rate, auxiliaries
    vesk::Array<float, 2> FHBHAUX;   // (NFHBAUXH,NFHBHEAD) current auxiliaries of the head cells
    vesk::Array<float, 1> FHBWEIGHT;  // (10) weights: 1-5 flow variables, 6-10 head variables
    std::array<std::string, 10> FHBAUXNAME;
    // Head cells found inactive when read: their heads are never written.
    std::vector<unsigned char> head_ignored;
};

inline GWFFHBMODULE_DATA* g = nullptr;

}  // namespace GWFFHBMODULE

void SGWF2FHB7PSV(int IGRID);
void SGWF2FHB7PNT(int IGRID);

// Reads the whole FHB file on unit IUNIT (the package's IPKUNIT slot); with
// no cells of either kind it sets the slot to 0 and the package is off.
void GWF2FHB7AR(int& IUNIT, int IGRID);
// The step's flows, heads and auxiliary values from TOTIM and DELT.
void GWF2FHB7AD(int IGRID);
// Adds the step's specified flows to RSIDE.
void GWF2FHB7FM(int IGRID);
// Budget entry " SPECIFIED FLOWS" and its cell-by-cell record.
void GWF2FHB7BD(int KSTP, int KPER, int IGRID);
void GWF2FHB7DA(int IGRID);
// The specified flows' group of the transport link file.
lmt7::BoundaryGroup LMT7FHB7(int IGRID);

namespace gwf2fhb7 {

// The smallest k from 2 to nt with t(k) >= x, nt when none.
template <class T>
int upper_index(const T& t, int nt, float x) {
    for (int k = 2; k <= nt; ++k) {
        if (t(k) >= x) return k;
    }
    return nt;
}

// The value at x of the line through (t(k2-1), v(k2-1)) and (t(k2), v(k2)).
template <class T, class V>
float value_at(const T& t, const V& v, int k2, float x) {
    const int k1 = k2 - 1;
    return v(k1) + (v(k2) - v(k1)) * ((x - t(k1)) / (t(k2) - t(k1)));
}

// The mean over [tb, te] of the piecewise-linear series v at the times t.
template <class T, class V>
float step_mean(const T& t, const V& v, int nt, float tb, float te, float delt) {
    const int kb = upper_index(t, nt, tb);
    const int ke = std::max(kb, upper_index(t, nt, te));
    const float fb = value_at(t, v, kb, tb);
    const float fe = value_at(t, v, ke, te);
    if (kb == ke) return (fe + fb) * 0.5f;
    float s = (t(kb) - tb) * 0.5f * (fb + v(kb));
    for (int k = kb; k <= ke - 2; ++k) s += (t(k + 1) - t(k)) * 0.5f * (v(k) + v(k + 1));
    s += (te - t(ke - 1)) * 0.5f * (fe + v(ke - 1));
    return s / delt;
}

}  // namespace gwf2fhb7
