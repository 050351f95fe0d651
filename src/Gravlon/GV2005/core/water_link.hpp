#pragma once
// The water that streams, lakes and the unsaturated zone of one grid hand
// each other, in one object. The package table keeps one per grid, empty at
// the start of the grid's set-up, and hands it to the three packages in
// every phase call; none of them reads or writes another's module data or
// selects another's current record.
//
// Each part has its writers, which fill it in their own phase entries; the
// others only read it. A part is either a view of the writer's own arrays,
// published once at set-up (the writer keeps them alive until its release,
// which clears the view), or a flow that lives here because the two sides
// exchange it every iteration:
//
//   part (Kind bit)       writer   read by        what
//   segments (kSegments)  streams  lakes, UZF     segment count, where segments
//                                                 end and start, their specified
//                                                 flows and outlet rating tables
//   lakes (kLakeCells)    lakes    streams, UZF   lake count and lake cells
//   lakes (kLakeStages)   lakes    streams, UZF   stages, time weight of the
//                                                 lake balance
//   runoff (kRunoff)      UZF      streams, lakes runoff routed to each segment
//                                                 and each lake in this iteration
//   SEGLKQ (kStreamToLake) streams lakes          flow of a segment into its lake
//   SEGLKA, SEGLKB        lakes,   streams        a lake's outflow into a segment
//          (kLakeToStream) streams                (SEGLKA also the streams' own
//                                                 first estimate from the stage)
//
// A row of the package table declares the parts its package writes and
// reads (WaterUse); the table's phase orders are checked against it: in a
// phase in which a part is written (kParts), its writers come before a
// package that reads it in the same pass. A package that takes what a writer
// left in an earlier call (the lake stage and outflow of the last iteration,
// the lake cells of the set-up) declares it among reads_earlier instead.
#include "vesk_array.hpp"

namespace water_link {

// The parts, as bits of a row's declaration.
enum Kind : unsigned {
    kSegments = 1u << 0,
    kLakeCells = 1u << 1,
    kLakeStages = 1u << 2,
    kRunoff = 1u << 3,
    kStreamToLake = 1u << 4,
    kLakeToStream = 1u << 5,
};

// The phase entries in which a part's writers write it, as bits.
enum WrittenIn : unsigned {
    kAtAllocateRead = 1u << 0,
    kAtPeriodRead = 1u << 1,
    kAtAdvance = 1u << 2,
    kAtFormulate = 1u << 3,
    kAtBudget = 1u << 4,
};

// Every part: its bit, the entries it is written in, and its name in the
// table's messages.
struct Part {
    Kind kind;
    unsigned written_in;
    const char* name;
};
inline constexpr Part kParts[] = {
    {kSegments, kAtAllocateRead | kAtPeriodRead, "segments"},
    {kLakeCells, kAtAllocateRead, "lake cells"},
    {kLakeStages, kAtAdvance | kAtFormulate, "lake stages"},
    {kRunoff, kAtFormulate, "runoff"},
    {kStreamToLake, kAtFormulate | kAtBudget, "SEGLKQ"},
    {kLakeToStream, kAtFormulate, "SEGLKA, SEGLKB"},
};

struct WaterUse {
    unsigned writes = 0;
    unsigned reads = 0;          // after its writer in the same pass
    unsigned reads_earlier = 0;  // what its writer left in the previous call
};

// The stream network as the lakes and the unsaturated zone see it: views of
// the stream package's own arrays (null: no streams).
struct Segments {
    int nss = 0;                                  // segments that can take runoff
    const vesk::Array<int, 1>* SEGOUT = nullptr;  // downstream segment, -lake, 0
    const vesk::Array<int, 2>* SEGDIV = nullptr;  // source segment (-lake), IPRIOR
    const vesk::Array<int, 2>* SEGINT = nullptr;  // ICALC, table points, class, reaches
    const vesk::Array<float, 2>* SEGREAL = nullptr;
    // Outflow of a lake into a segment, its derivative, and the stages of
    // the rows, per segment (200 rows).
    const vesk::Array<double, 2>* LKQTAB = nullptr;
    const vesk::Array<double, 2>* LKDQTAB = nullptr;
    const vesk::Array<double, 2>* LKSTGTAB = nullptr;
    bool ready() const { return SEGOUT != nullptr; }
};

// The lakes as the streams and the unsaturated zone see them: views of the
// lake package's own record (null: no lakes).
struct Lakes {
    int nlakes = 0;
    const vesk::Array<int, 3>* LKARR = nullptr;     // (NUMCOL,NUMROW,NLAY) lake of a cell, 0: none
    const vesk::Array<double, 1>* LAKSTG = nullptr;   // stage of the latest lake iteration
    const vesk::Array<double, 1>* LAKSTGI = nullptr;  // stage at the start of the time step
    const float* THETA = nullptr;                   // time weight of the lake water balance
    bool ready() const { return LKARR != nullptr && LAKSTG != nullptr && LAKSTGI != nullptr && THETA != nullptr; }
    double stage(int l) const { return (*LAKSTG)(l); }
    double stage_start(int l) const { return (*LAKSTGI)(l); }
    int lake_of_cell(int j, int i, int k) const { return (*LKARR)(j, i, k); }
    float theta() const { return *THETA; }
};

// The runoff the unsaturated zone routed in the latest formulate step: a
// view of its own arrays, rebuilt by every formulate step before the
// streams and lakes of the same iteration read them (null: no UZF).
struct Runoff {
    const vesk::Array<float, 1>* to_segment = nullptr;  // (max(NSS,1))
    const vesk::Array<float, 1>* to_lake = nullptr;     // (max(NLAKES,1))
};

struct WaterLink {
    Segments segments;
    Lakes lakes;
    Runoff runoff;
    // Flows exchanged between segments and lakes, per segment (NSSDIM);
    // sized by the streams at set-up.
    vesk::Array<float, 1> SEGLKQ;  // flow of a segment into its lake
    vesk::Array<float, 1> SEGLKA;  // lake outflow, no specified flow
    vesk::Array<float, 1> SEGLKB;  // lake outflow, specified flow

    // What the link brings segment S in this iteration from outside the
    // stream network: the runoff the unsaturated zone routed to it. The
    // streams add it to the segment's inflow whether or not the unsaturated
    // zone runs.
    float to_segment(int s) const {
        const vesk::Array<float, 1>* ro = runoff.to_segment;
        return ro != nullptr && s <= ro->extent(1) ? (*ro)(s) : 0.0f;
    }

    // The segment flows, zero, for NSSDIM segments.
    void size_segment_flows(int nssdim) {
        for (auto* a : {&SEGLKQ, &SEGLKA, &SEGLKB}) {
            a->allocate(nssdim);
            a->fill(0.0f);
        }
    }
};

}  // namespace water_link
