#pragma once
// Runoff and run-on of one surface-water sub-step, after the top system:
// the ponding the top system leaves (SPDTP3) exchanges with the surface
// water through the SVAT's runoff and run-on resistances, and the new
// ponding is split at the micro-relief storage VXMU.
namespace vdx {

// For every active SVAT: QRUNDTSW (m/d, positive run-on, negative runoff)
// from the ponding above VXMU and the surface-water level HSW (-9999: none).
// For every SVAT: the new ponding SPD = SPDTP3 + QRUNDTSW * DTSW (not
// clipped at 0), SPDMIC = min(SPD, VXMU), SPDMAC = SPD - SPDMIC, and
// QRUNDTGW collects QRUNDTSW / NDTSW.
void VDX1RUNOFF(float DTSW, int NDTSW);

}  // namespace vdx
