#pragma once
// The entries of the package table that take more than one call, and the
// templates its rows are built from.
#include "gv2005_packages.hpp"
#include "lmt7_bnd.hpp"
#include "lmt7_layer_flow.hpp"

namespace gv2005_comp::package_entries {

// The solvers' solve steps.
void pcg_solve(const PhaseCall& c);
void sip_solve(const PhaseCall& c);
void vuv_solve(const PhaseCall& c);
void de4_solve(const PhaseCall& c);

// The budget of a flow package: storage, constant-head flows, then the
// flows across the cell faces in each of the three directions.
template <auto BDS, auto BDCH, auto BDADJ>
void flow_budget(const PhaseCall& c) {
    const int kstp = c.S.KSTEPC;
    const int kper = c.S.IPERDAT;
    BDS(kstp, kper, c.igrid);
    BDCH(kstp, kper, c.igrid);
    for (int idir = 1; idir <= 3; ++idir) {
        BDADJ(kstp, kper, idir, 0, 1, c.G.NUMCOL, 1, c.G.NUMROW, 1, c.G.NLAY, c.igrid);
    }
}

// The unit of the row's own slot.
template <int Slot>
int& unit(const PhaseCall& c) {
    return c.G.IPKUNIT(Slot);
}

// Writes a boundary package's group of the step to the link file.
void write_link_group(const PhaseCall& c, const lmt7::BoundaryGroup& group);
// Writes a layer-flow package's flow terms of the step to the link file.
void write_link_flow(const PhaseCall& c, const lmt7::LayerFlow& flow);

// A package that cannot run with variable density.
inline constexpr DensityForm kNoDensityForm{.refused = true};
// A package whose plain entries hold with variable density as they stand
// (barriers lower conductances, the density package forms its own terms).
inline constexpr DensityForm kPlainUnderDensity{.plain = true};

// A package that reads the closure of the running solver for its own small
// tolerances: the head-change criterion of SIP, DE4 or PCG (the last of
// them named wins), else that of the parallel solver.
double solver_hclose(const PhaseCall& c);

// The node properties of the multi-node wells come from the flow package
// that runs (false: none that they take them from); their advance and
// formulate steps take them first.
bool mnw2_fill(const PhaseCall& c);
void mnw2_advance(const PhaseCall& c);
void mnw2_formulate(const PhaseCall& c);

}  // namespace gv2005_comp::package_entries
