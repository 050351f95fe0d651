#pragma once
// What the rivers and the drains let the surface-water exchange see and set
// of themselves: the exchange raises river stages and drain elevations to
// the levels of the surface-water model and hands the rivers a correction
// flux per reach, through these views alone, never through the packages'
// module data. A package builds its view in its own source (its record of
// the grid made current) and its row offers it (the row's surface-level
// hook); the exchange takes the views of the active rows.
#include <span>

namespace sw_levels {

enum class Kind { River, Drain };

struct Levels {
    Kind kind = Kind::River;
    bool present = false;     // the package has a record for the grid
    int count = 0;            // active entries of the period
    int capacity = 0;         // entries the list can hold
    bool subsystems = false;  // the entries carry a subsystem number
    // The column and row of entry e's cell.
    void (*cell)(int e, int& col, int& row) = nullptr;
    // The subsystem of entry e (only with subsystems).
    int (*subsystem)(int e) = nullptr;
    // The level in force at entry e (a river's stage, a drain's elevation)
    // and the lowest it may be raised to: a river's bottom, a drain's
    // elevation as its period input gave it.
    float (*level)(int e) = nullptr;
    float (*floor)(int e) = nullptr;
    void (*set_level)(int e, float value) = nullptr;
    // Rivers: the budget adds FLUX(e) of the exchange to reach e while it
    // is given (empty: these rivers take none); forget drops it when it is
    // still FLUX.
    void (*take_correction)(std::span<const float> flux) = nullptr;
    void (*forget_correction)(const float* flux) = nullptr;
};

}  // namespace sw_levels
