#pragma once
// Land-use tables of the unsaturated-zone model, one instance per process.
#include <vector>

#include "vesk_array.hpp"

namespace vdx {

struct LUSETB_T {
    int NVG = 0;
    // Root-zone depth (m) per vegetation type and day of the year (NVG, 366);
    // not positive where no depth is given.
    vesk::Array<float, 2> VXRZDVG;
    // Some land use changes its root-zone depth during the run, so the node
    // values of the storage records are needed.
    bool LRZDYN = false;

    // ---- per land use (NLU): interception model and its parameters
    int NLU = 0;
    // 0 (or below) storage model, 1 leaf-area model, 2 Gash model
    vesk::Array<int, 1> ICMDLLU;
    // Leaf-area model: capacity per unit leaf area (mm).
    vesk::Array<float, 1> AVHBLU;
    // Gash model: free throughfall and stemflow fractions, canopy storage
    // (mm), mean rainfall intensity and mean wet-canopy evaporation (same
    // unit, only their ratio counts).
    vesk::Array<float, 1> PFREELU, PSTEMLU, SCANLU, RMEANLU, EMEANLU;
    // Vegetation type, fraction of sprinkled water lost, and the land use's
    // own reflection coefficient (not positive: the reference values).
    vesk::Array<int, 1> VGLU;
    vesk::Array<float, 1> SPLOSSLU, ALBEDOLU;
    // Transpiration reduction: pressure heads (m) h1, h2, h3 at high and at
    // low demand, h4; the demands (m/d) between which h3 moves; the critical
    // stress ratios of compensated uptake (1: none).
    vesk::Array<float, 1> H1LU, H2LU, H3HLU, H3LLU, H4LU, TPOTHLU, TPOTLLU, ALPHAWETCRITLU, ALPHADRYCRITLU;
    // Sprinkling: criterion (negative a pressure head in m, positive a
    // relative transpiration), gift (m), interval (d), season (day numbers).
    vesk::Array<float, 1> SPCRITLU, GISPLU, DTMINSPLU, DYBGSPLU, DYEDSPLU;
    // Cumulative root fraction over relative depth of table vegetation:
    // 101 pairs (relative depth 0..1, fraction).
    std::vector<double> RDTBLU;
};

LUSETB_T& lusetb();

}  // namespace vdx
