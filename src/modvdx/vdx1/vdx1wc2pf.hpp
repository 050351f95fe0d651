#pragma once
// Inversions of the storage and flux tables: box storages to box pressure
// heads, and the root-zone bottom flux to the root-zone head it would take
// with the groundwater at table row 10.
namespace vdx {

// TASK 1: for every active SVAT with LRZPF set, the pressure head PHRZ and
// table position (IPRZ, FIPRZ) of each box above the groundwater whose
// tabulated storage equals its storage SSD; the other boxes get the
// equilibrium head of the middle of the root zone. TASK 2: the root zone
// only, at the deepest groundwater row, into PRZUNI, IPRZUNI, FIPRZUNI.
// IERR 0.
void VDX1WC2PF(int TASK, int& IERR);

// For every active SVAT with LCRPIND set: PRZGW1M, IPRZGW1M, FIPRZGW1M.
void VDX1QMV2PF(int TASK, int& IERR);

}  // namespace vdx
