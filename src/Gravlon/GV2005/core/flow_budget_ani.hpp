#pragma once
// What the constant-head budget of the layer flow packages takes from the
// anisotropy package (they hand its function to the budget bodies here,
// which lie below the flow packages): each constant-head cell's cross-term
// flow as a whole.
#include "vesk_array.hpp"

namespace flow_budget {

struct AniChd {
    // Fills the cell terms with each constant-head cell's cross-term flow.
    void (*cells)(int igrid, vesk::Array<double, 3>& terms) = nullptr;
};

}  // namespace flow_budget
