#pragma once
// Flow observations: groups of boundary cells whose flows, each times a
// factor, are summed and compared with observed flows at chosen times.
// Members: drains (key DROB, slot 33), rivers (RVOB, 34), general heads
// (GBOB, 35), streams (STOB, 36) and constant-head cells (CHOB, 38). The
// drain, river and general-head members take the flow of a cell from the
// budget of its boundary package (the rate each list entry holds after the
// package's budget step, see flow_obs::BoundaryList); the stream member
// names reaches by segment and reach and computes a reach's seepage from
// the flows the stream budget left in it and the head of its cell; the
// constant-head member computes the flow out of the cell through its six
// faces. Each observed package shows its values through its view
// (flow_obs_points.hpp), which the caller takes from the package's row and
// hands to the time-step entry; no member reads a package's data.
//
// Cells are given in the rows and columns of the whole grid. In a partitioned
// run each process adds the flows of the cells it owns, the report adds the
// sums of all processes, and the master writes the save file.
//
// Phases, for every grid whose member slot holds a unit:
//   OBS2xxx7AR    simulation start (DRN/RIV/GHB/STR also get the unit of
//                 the boundary package's slot)
//   OBS2xxx7SE    end of every time step, after OBS2BAS7SE has counted it
//   OBS2xxx7OT    end of the simulation: comparison table and save file
//   OBS2xxx7DA    release
#include <string>

#include "flow_obs_points.hpp"
#include "vesk_array.hpp"

namespace obs2flow7 {

// One member's module data (OBSDRNMODULE, OBSRIVMODULE, OBSGHBMODULE,
// OBSSTRMODULE, OBSCHDMODULE share the layout; NFLOTIM is NQTCH for the
// constant heads).
struct FLOWOBS_DATA {
    int NFLOGRP = 0;
    int NFLOCEL = 0;
    int NFLOTIM = 0;
    int IFLOSAVE = 0;
    vesk::Array<int, 1> NGRPTIM;      // (NFLOGRP)
    vesk::Array<int, 1> NGRPCEL;      // (NFLOGRP)
    vesk::Array<int, 1> FLOSTEP;      // (NFLOTIM)
    vesk::Array<float, 1> FLOSIM;     // (NFLOTIM)
    vesk::Array<float, 1> FLOMEAS;    // (NFLOTIM)
    vesk::Array<float, 1> FLOINTP;    // (NFLOTIM)
    vesk::Array<float, 1> FLOTIME;    // (NFLOTIM)
    vesk::Array<std::string, 1> FLONAME;  // (NFLOTIM), 12 characters
    vesk::Array<float, 2> FLOCELL;    // (4,NFLOCEL): layer, row, column, factor
                                      // (streams: segment, reach, 0, factor)
    // The observation file and the package file whose list its cells must
    // be in, for the stops that a cell of the one missing from the other
    // makes (the package file empty for the constant heads).
    std::string obs_file;
    std::string list_file;
};

}  // namespace obs2flow7

namespace OBSDRNMODULE {
inline obs2flow7::FLOWOBS_DATA* g = nullptr;
}
namespace OBSRIVMODULE {
inline obs2flow7::FLOWOBS_DATA* g = nullptr;
}
namespace OBSGHBMODULE {
inline obs2flow7::FLOWOBS_DATA* g = nullptr;
}
namespace OBSSTRMODULE {
inline obs2flow7::FLOWOBS_DATA* g = nullptr;
}
namespace OBSCHDMODULE {
inline obs2flow7::FLOWOBS_DATA* g = nullptr;
}

void OBS2DRN7AR(int IN, int IUPKG, int IGRID);
void OBS2DRN7SE(int IGRID, const flow_obs::BoundaryList& LIST);
void OBS2DRN7OT(int IGRID);
void OBS2DRN7DA(int IGRID);
void OBS2RIV7AR(int IN, int IUPKG, int IGRID);
void OBS2RIV7SE(int IGRID, const flow_obs::BoundaryList& LIST);
void OBS2RIV7OT(int IGRID);
void OBS2RIV7DA(int IGRID);
void OBS2GHB7AR(int IN, int IUPKG, int IGRID);
void OBS2GHB7SE(int IGRID, const flow_obs::BoundaryList& LIST);
void OBS2GHB7OT(int IGRID);
void OBS2GHB7DA(int IGRID);
void OBS2STR7AR(int IN, int IUPKG, int IGRID);
void OBS2STR7SE(int IGRID, const flow_obs::StreamReaches& REACHES);
void OBS2STR7OT(int IGRID);
void OBS2STR7DA(int IGRID);

void OBS2CHD7AR(int IN, int IGRID);
// TERMS: what another package adds to the constant-head flows (null: none).
void OBS2CHD7SE(int KPER, int IGRID, flow_obs::ConstantHeadTerms TERMS = nullptr);
void OBS2CHD7OT(int IGRID);
void OBS2CHD7DA(int IGRID);
// Flow out of constant-head cell (J, I, K) through its six faces, with the
// current grid's heads and conductances.
void SOBS2CHD7FFLW(int J, int I, int K, double& FLOW);
