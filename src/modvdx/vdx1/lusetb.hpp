#pragma once
// Land-use tables of the unsaturated-zone model, one instance per process.
namespace vdx {

struct LUSETB_T {
    // Some land use changes its root-zone depth during the run, so the node
    // values of the storage records are needed.
    bool LRZDYN = false;
};

LUSETB_T& lusetb();

}  // namespace vdx
