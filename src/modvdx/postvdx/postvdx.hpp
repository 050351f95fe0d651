#pragma once
// The unsaturated-zone post-processor: per post-processing step it takes
// each unit's state from the unsaturated-zone model, rebuilds its moisture
// and pressure-head profile on the output compartments of comp_post.csv,
// checks its water balances, computes soil temperature and writes csv
// profiles, profile files and grids by depth. Between its steps it divides
// each unit's drainage over the nodes of its profile, and at the start of
// every model step it forms the compartment moisture for the crop and
// infiltration models.
//
// Every routine that can fail returns an error code: 0 on success, -1 after
// an input error it has reported (log ".\post\info\info_postvadorex.out" and
// console), or the status of a failed allocation. The caller ends the run on
// a non-zero code.
#include "postvdx_data.hpp"
#include "vdx1infga.hpp"

namespace postvdx {

// The driver. TASK 1 set-up, 2 one step (the first one at the start time is
// the initial pass), 3 final, -1 restore the step-start state; other tasks
// do nothing. TCUM: time of the state (days of the model's time axis); TD:
// day within the year; the date of the state follows; DKTCOMP: the solute
// model runs as a component; PINCODE: code of the soil physical database.
void POSTVDX(int TASK, int POSTVDX_OPT, float TCUM, float TD, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE,
             int SECOND, bool DKTCOMP, float PINCODE, int& IERR);

// The soil profiles handed to the crop model after a step.
void POSTVDX_CROPPROFILE();
// The soil profile of every local SVAT for the Green-Ampt wetting front, from
// the profiles POSTVDX_CROPPROFILE last refreshed; null before the first.
const std::vector<vdx::GACOLUMN>* POSTVDX_GACOLUMNS();

// Switches of para_post.inp.
void POSTVDXREADPAR(int& IERR);
// Key file, per-soil layer tables, the model's box tables and the output
// compartments of comp_post.csv; NNODE receives the number of nodes of the
// post-processor's profiles.
void POSTVDX_UNSA(float PINCODE, int& NNODE, int& IERR);
// Creates every other array of the post-processor.
void POSTVDX1AL(int& IERR);
// Maps nodes to compartments and soil layers, and reads the lower boundary
// of each unit's profile from dqsat_svat.inp.
void POSTVDX_NODES(int& IERR, int NNODE);

// Soil temperature: task 0 set-up, 1 initial profile of local unit K, 2 one
// step of unit K, 3 final state file.
void POSTVDXTEMP(int TASK, int K, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND, int& IERR);
// Volumetric heat capacity C (J m-3 K-1) and thermal conductivity LAMBDA
// (W m-1 K-1) of N compartments by the de Vries method from the water
// content, the saturated water content and the volume fractions of non-clay
// minerals, clay and organic matter (arrays from 1).
void DEVRIES(int N, const D1& THETA, const D1& THETAS, D1& C, D1& LAMBDA, const D1& FMIN, const D1& FCLAY,
             const D1& FORG);

// One grid as a raster: KIND 1..3 the solute model's tables, 4 moisture, 5
// pressure head, 6 concentration by depth; INDEX the table entry or layer.
void PVDX_PRNVGFWRITE(int KIND, int INDEX, int YEAR, int MONTH, int DAY, int& IERR);
// Grids by depth: TASK 1 set-up, 2 the grids of a step.
void POSTVDX_VGF(int TASK, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND, int NSVAT, int& IERR);

// Hand-over of unit number UNIT (local index I) from the model.
void VDX2POSTVDX(int UNIT, int I, bool LFIRST, int& IERR);
// The table position of unit number UNIT only.
void VDX2POSTVDX_THETA(int UNIT, int I, bool LFIRST, int& IERR);

// Division of every processed unit's drainage over its nodes after a
// flow-model step.
void VDX2POSTVDXDIVDRA();
// The division of one unit: NC nodes of thicknesses DZ(1..NC) in soil
// layers LAY(1..NC) with vertical conductivity KSAT and anisotropy ANIS per
// layer; groundwater level GWL (m, negative below the surface); per system
// s = 1..NS its drain spacing, flux (m/d, drainage positive) and water
// level. QC(s, c) receives the part of system s taken from node c.
void DIVDRA(int NC, int NS, const D1& DZ, const D1& KSAT, const I1& LAY, const D1& ANIS, double GWL,
            const D1& SPACING, const D1& FLUX, D2& QC, const D1& LEVEL, double FMIN);

// Moisture of the output compartments for the crop and infiltration models
// at the start of a model step; NEWPERIOD restarts the period sums.
void POSTVDX_THETA(int TASK, int OPTION, bool NEWPERIOD, int& IERR);

// Per-unit profile files (binary .bun, text .bfo): task 1 header, 2 one
// output time, 3 close. S: the unit's soil unit.
void POSTVDX_BUN(int TASK, int K, int S);
void POSTVDX_BFO(int TASK, int K, int S);
// Csv profiles: task 0 set-up, 1 initial records, 2 step records, 3 close.
void POSTVDX_CSV(int TASK, int K, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND);

// The solute model's driver: 1 set-up, 20 and 22 around the per-unit loop,
// 21 per unit, 3 final, -1 restore.
void DEKANTO(int TASK, int A, int B, bool DKTCOMP, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND,
             int& IERR);

// Connects the post-processor to the unsaturated-zone model's calls.
void POSTVDX_CONNECT();

}  // namespace postvdx
