#pragma once
// Reading of the soil physical database and the soil tables built from it.
#include <string>

namespace vdx {

// ITASK 0: locate the unit folders, read the key information and every
// unit's key records, write PreVadorex.key and build the node, layer and box
// tables. ITASK 1: start of the table pass (messages, ASCII dump switch,
// allocation of the profile tables). Any other task only tests that the
// database exists. IERR: 0, -1 after a reported error, or an allocation
// status.
void VDX1DFUNSA(int ITASK, float DTGW, int SOILEVAPORATION_MDL, int OXYGENSTRESS_MDL, int POSTVDX_OPT,
                int SALTSTRESS_MDL, int INFILTRATION_MDL, int IGSTEP, int IPSTEP, int LOGUNIT, float FACT_BETA2,
                const std::string& PATH, int& IERR);

// Builds DISTSM and DISTCU from DISTTB; false when the density has no
// weight over the unit interval (nothing to normalise by).
bool VDX1DISTTB();

// Horizon list, tabulated soil functions with their class index and the
// bare-soil evaporation parameters, from the folder DIR1 of soil unit 1.
// False after a reported error (IERR -1).
bool read_horizon_tables(const std::string& DIR1, int LOGUNIT, int& IERR);

// Node-to-layer and box tables after all units are read; node thicknesses
// from cm to m. False after a reported error (a root-zone depth that ends
// inside a node).
bool build_box_tables(int LOGUNIT, int& IERR);

// Soil unit and profile of every SVAT, the profile list and the box rows of
// the storage tables. False after a reported error.
bool VDX1PROFILES(int POSTVDX_OPT, int LOGUNIT, int& IERR);

// Optional per-SVAT and per-soil-unit modifiers that end the table pass.
// False after a reported error.
bool VDX1SOILMOD(int OXYGENSTRESS_MDL, int SALTSTRESS_MDL, int INFILTRATION_MDL, int LOGUNIT, int& IERR);

// Folder name of soil unit I below the database folder P: P, the number and
// a separator, with every separator a "/" so that messages name the file as
// this platform writes it.
std::string SPUFOLDER(const std::string& P, int I);

}  // namespace vdx
