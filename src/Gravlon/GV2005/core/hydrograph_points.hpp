#pragma once
// What a package shows the hydrograph package of its own values: the
// hydrograph package reads the points of a package through one of these
// views, never the package's module data. A package builds its view in its
// own source (selecting its own current record first) and its row of the
// package table hands it to the hydrograph entries (the row's hydrograph
// hooks).

namespace hydrograph {

// Interbed points (package words "IBS", "SUB"): critical head, compaction
// of one interbed layer or system, and their sum (subsidence).
struct Interbeds {
    const char* word = "";
    int count = 0;                           // interbed layers or no-delay systems
    int (*layer)(int index) = nullptr;       // model layer of an interbed layer or system
    int (*sb_index)(int klay) = nullptr;     // how many of 1..KLAY exist
    float (*value)(bool head, int c, int r, int index) = nullptr;  // critical head or compaction at a cell
};

// Stream points (package words "STR", "SFR"): one reach of the package's
// current reach list, found by its segment and reach numbers.
struct StreamReaches {
    enum What { kStage, kFlowOut, kFlowIn, kLeakage };
    const char* word = "";
    int count = 0;  // reaches of the current list; 0: none (or the package has no record)
    // The first reach of the list with these numbers; 0 when none has them.
    int (*reach_of)(int seg, int rch) = nullptr;
    // The cell (column, row, layer) beneath a reach.
    void (*cell)(int reach, int& col, int& row, int& lay) = nullptr;
    float (*value)(int reach, What what) = nullptr;
    // The list is read anew every stress period: each later period finds the
    // points' reaches again by their numbers.
    bool relists = false;
};

}  // namespace hydrograph
