#pragma once
// What the flow-observation members share between the files of the
// observations: the member texts and stores, the input reader, the report
// and the release. The lists' and streams' members are in obs2flow7.cpp, the
// constant heads' in obs2flow7_chd.cpp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "obs2flow7.hpp"

namespace obs2flow7 {

void put(int iout, std::string_view text);
void put(int iout, std::string_view fmt, const std::vector<fio::FValue>& v);

// A layer, row, column, segment or reach read as a real. One that no int
// holds is held at the end of the int range, outside every grid and list,
// and is refused as any index outside them is.
int index_of(float v);

// The weight of observation time N in the simulation's step S, none when
// the time does not fall in it: 1 for a time at a step's end (FLOINTP 0);
// between two steps' ends, 1 − FLOINTP in the step before the time and
// FLOINTP in the step after, so the two steps' flows interpolate to it.
inline std::optional<float> time_weight(const FLOWOBS_DATA& D, int n, int s) {
    const float f = D.FLOINTP(n);
    if (s == D.FLOSTEP(n)) return f > 0.0f ? 1.0f - f : 1.0f;
    if (s == D.FLOSTEP(n) + 1 && f > 0.0f) return f;
    return std::nullopt;
}

enum class ObsFlowKind { Drain, River, Ghb, Stream, ConstantHead };

// The texts and the boundary list of one member.
struct Member {
    ObsFlowKind kind;
    const char* banner;
    const char* off;         // boundary package not open
    const char* word;        // DRAIN, RIVER, GHB, CONSTANT-HEAD
    const char* title;       // title word of the group heading
    const char* rc_stop;     // invalid row or column
    const char* final_stop;  // after the input
    const char* nf_stop;     // cell not found in the list
    const char* table;       // title of the comparison table
    const char* btype;       // boundary-type word
    const char* count_name;  // name of the declared observation total
    std::vector<const char*> explanation;
    grid_store::GridStore<FLOWOBS_DATA>* store;
};

// The texts and the store of a member.
const Member& member(ObsFlowKind k);

// Input of a member (its boundary package, when it has one, is on).
// IUPKG: the unit of the package whose list the cells are in (0: none).
void read_input(const GLOBAL::GLOBAL_DATA& G, const Member& m, int IN, int IGRID, int IUPKG = 0);
// The comparison table and the save file of a member.
void report(const GLOBAL::GLOBAL_DATA& G, ObsFlowKind k, int IGRID);
void release(ObsFlowKind k, int IGRID);

}  // namespace obs2flow7
