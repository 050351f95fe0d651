#pragma once
// Land-use tables of the unsaturated-zone model, one instance per process.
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
};

LUSETB_T& lusetb();

}  // namespace vdx
