#pragma once
// The flow terms of the layer-flow packages in the transport link file:
// saturated thickness, the flows across column, row and layer faces,
// storage and the constant-head cells' flows. A layer-flow package shows the
// link file how it classes its layers, stores water and, where they are not
// conductance times head difference, gives its face flows (a LayerFlow);
// the terms themselves are the same for every package. Cell arithmetic is in
// single precision as the packages' own budgets do it.
#include <functional>
#include <vector>

#include "lmt7.hpp"
#include "vesk_array.hpp"

namespace lmt7 {

using StorageRule = std::function<float(int j, int i, int k, int kt, float tled)>;

// How a layer-flow package classes its layers, stores water and, when its
// horizontal flows are not conductance times head difference, gives them.
struct LayerFlow {
    std::vector<char> thickness;    // saturated thickness computed as head - bottom
    std::vector<char> capped;       // and capped at the cell thickness
    std::vector<char> convertible;  // lower-head limit and convertible storage
    // Storage rate of variable-head cell (j,i,k); kt counts the convertible
    // layers down to k, tled is 1/DELT.
    StorageRule storage;
    // Flows through the four horizontal faces of a cell (toward J-1, J+1,
    // I-1, I+1, positive toward the higher index); empty: conductances.
    std::function<void(int j, int i, int k, double& fl, double& fr, double& fb, double& ff)> faces;
};

// The storage rule of a primary capacity SC1 and, in the convertible layers,
// a secondary one SC2 below the top (the block-centred and layer-property
// packages); SC2 is indexed by the count of convertible layers.
StorageRule capacity_storage(std::vector<char> convertible, const vesk::Array<float, 3>& sc1,
                             const vesk::Array<float, 3>& sc2);

// Writes the groups of the current grid's flow terms for the step (ILNKSS
// nonzero: all periods steady, no storage group).
void write_flow_terms(const Link& link, int ILNKSS, int KPER, const LayerFlow& lc);

}  // namespace lmt7
