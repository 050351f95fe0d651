#include "vdx1runoff.hpp"

#include <algorithm>

#include "tvk_data.hpp"
#include "vdx1var.hpp"

namespace vdx {

void VDX1RUNOFF(float DTSW, int NDTSW) {
    VDX1VAR_T& v = vdx1var();
    const int nuk = tvkvar().NUK;
    const float rn = static_cast<float>(NDTSW);
    // Each column's runoff and the ponding it leaves read that column
    // alone: one sweep.
    for (int k = 1; k <= nuk; ++k) {
        const float p3 = v.SPDTP3(k), c = v.VXMU(k);
        float q = 0.0f;
        if (v.ISVACT(k) > 0) {
            const float h = v.HSW(k) - v.SURFLSV(k);
            if (p3 > c) {
                // Ponding above the micro-relief drains towards the higher of
                // the surface water and the micro-relief rim; surface water
                // above the ponding flows in instead.
                const float t = std::max(h, c);
                v.CRSW3(k) = p3 > t ? v.CRUNOFF(k) : v.CRUNON(k);
                q = -(p3 - t) / v.CRSW3(k);
                if (v.CRUNON(k) > 9998.0f) q = std::min(q, 0.0f);
            } else if (c < h) {
                q = (h - c) / v.CRUNON(k);
                if (v.CRUNON(k) > 9998.0f) q = std::min(q, 0.0f);
            }
        }
        v.QRUNDTSW(k) = q;
        const float p = q * DTSW + p3;
        const float m = std::min(p, c);
        v.SPD(k) = p;
        v.QRUNDTGW(k) += q / rn;
        v.SPDMIC(k) = v.SPDMICTP4(k) = m;
        v.SPDMAC(k) = v.SPDMACTP4(k) = p - m;
    }
}

}  // namespace vdx
