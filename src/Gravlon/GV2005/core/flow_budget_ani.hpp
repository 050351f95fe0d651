#pragma once
// What the constant-head budget of the layer flow packages takes from the
// anisotropy package (they hand its functions to the budget bodies here,
// which lie below the flow packages): each constant-head cell's cross-term
// flow as a whole (the cell terms) and face by face (the in and out totals,
// where a face's cross term is booked with the face flow it corrects).
#include <array>

#include "vesk_array.hpp"

namespace flow_budget {

// Per cell (NUMCOL, NUMROW, NLAY) the flow out of a constant-head cell that
// the cross terms add through its left, right, back and front face.
struct AniChdFaces {
    std::array<const vesk::Array<float, 3>*, 4> face{};
};

struct AniChd {
    // Fills the cell terms with each constant-head cell's cross-term flow.
    void (*cells)(int igrid, vesk::Array<double, 3>& terms) = nullptr;
    // The same flows face by face.
    AniChdFaces (*faces)(int igrid) = nullptr;
};

}  // namespace flow_budget
