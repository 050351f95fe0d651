#pragma once
// What streams and lakes show the gage package of their own values: the
// gage package reads a stream reach or a lake through one of these views,
// never the package's module data. A package builds its view in its own
// source (selecting its own current record first) and its row of the package
// table offers it to the gage row (the row's gage hooks).
#include <functional>
#include <vector>

// A lake gage: its number among all gages, its lake, its output unit as read
// (negative when an output type was given) and its output type.
struct LakeGage {
    int number = 0;
    int lake = 0;
    int unit = 0;
    int outtype = 0;
};

namespace gage {

// The reaches of the stream package's current record as its gages see them.
struct StreamReaches {
    enum What {
        kStage,
        kFlowOut,
        kFlowIn,
        kDepth,         // the flow depth a gage reports: stage less bed top where the depth is fixed
        kChannelDepth,  // the depth the reach holds
        kWidth,
        kMidpointFlow,
        kPrecipitation,
        kEvaporation,
        kRunoff,
        kUzfRunoff,  // runoff the unsaturated zone routed to the reach
        kConductance,
        kHeadDifference,
        kGradient,
        kHead,  // head in the cell beneath the reach
        kLeakage,
        kUzRecharge,  // what the unsaturated zone beneath the reach delivers to the water table
        kUzStorageChange,
        kUzStorage,
    };
    int count = 0;  // reaches; 0 when the package has none or no record
    // The first reach with these segment and reach numbers; 0 when none.
    int (*reach_of)(int seg, int rch) = nullptr;
    // The cell (layer, row, column) of a reach.
    void (*cell)(int reach, int& lay, int& row, int& col) = nullptr;
    float (*value)(int reach, What what) = nullptr;
    // The segment a segment is diverted from (0 when none) and the rule of
    // the diversion (IPRIOR).
    void (*diversion)(int seg, int& from, int& iprior) = nullptr;
    // A segment's outflow after its diversions, and the flow it specifies
    // (the rate a diversion asks for).
    float (*segment_outflow)(int seg) = nullptr;
    float (*segment_flow)(int seg) = nullptr;
    // The water-content profile beneath a reach: its number of depths and,
    // at depth j, the depth, the content averaged over the channel's width
    // and that of the first column.
    int (*profile_depths)() = nullptr;
    void (*profile)(int reach, int j, float& depth, float& across, float& first) = nullptr;
    // The stream budget's cell-by-cell leakage switch of the step (the
    // profile records follow it).
    int (*leakage_saved)() = nullptr;
    // Sets what the stream budget calls after each routing sub-step (its end
    // time, whether it is the step's last, the gage unit); an empty function
    // clears it.
    void (*set_writer)(std::function<void(float time, bool last, int gage_unit)> writer) = nullptr;
};

// The lakes of the lake package's current record as their gages see them:
// the lake package writes the head of a lake gage's file and a record after
// every step's lake budget.
struct Lakes {
    bool active = false;  // the lake package has a record
    int count = 0;        // lakes
    // The head of a gage's file, or the warning of a gage on no lake.
    void (*head)(const LakeGage& gage, bool lakes_active, int unituzf, int iout) = nullptr;
    // The gages whose records the lake budget writes.
    void (*keep)(const std::vector<LakeGage>& gages) = nullptr;
};

}  // namespace gage
