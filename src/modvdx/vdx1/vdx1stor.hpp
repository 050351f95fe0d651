#pragma once
// Storage tables of the soil physical database: bulk records per profile,
// the axis tables, the sigma tables and their rebuild for a new step length.
namespace vdx {

// Allocates the per-profile storage tables for NCNPTB profiles over the
// axes of the store; WNODTB and PNODTB only when WANTWNOD / WANTPNOD.
// Returns 0 or an allocation status.
int VDX1ALSTOR(bool WANTWNOD, bool WANTPNOD);

// Reads the bulk records of every used soil unit into the profiles marked
// in CNUSED, CNSPU and CNRZ, builds the axis tables, writes percolmax.txt,
// makes box 1 relative to its reference storage and builds the sigma tables
// for step length DTGW. IERR 0, or -1 after a reported error.
void VDX1BULK(float DTGW, int POSTVDX_OPT, int SOILEVAPORATION_MDL, float FACT_BETA2, int LOGUNIT, int& IERR);

// Layer file thsat_svat.inp and soil evaporation parameter of soil unit S.
// False after a reported error.
bool VDX1LAYFILES(int S, int SOILEVAPORATION_MDL, float FACT_BETA2, int LOGUNIT, int& IERR);

// Sigma value of box IB (or of boxes 1 and 2 together) of profile IC for the
// local SVAT K at groundwater row IG and pressure column IP, for step length
// DT. LQ2 selects the precomputed sigma table (or, with uscl_svat.inp, the
// scaled storage with both fluxes). The flux is taken at the row of the most
// downward flux between IG and the row of the box's bottom.
float SIGMABTBFU(int IB, int K, int IG, int IP, int IC, float DT, bool LQ2);
float SIGMA12TBFU(int K, int IG, int IP, int IC, float DT, bool LQ2);

// Rebuilds the sigma tables for a new step length.
void VDX1SIGMA(float DTGW, int LOGUNIT);

}  // namespace vdx
