#include "vdx1prep.hpp"
#include "cropreg.hpp"

#include "lusetb.hpp"
#include "tvk_data.hpp"
#include "vdx1var.hpp"

namespace vdx {

void VDX1INIDTGW() {
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    for (int k = 1; k <= t.NUK; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        for (auto* a : {&v.PMDTGW, &v.PGWDTGW, &v.PSWDTGW, &v.PSSWDEMDTGW, &v.PGROSSDTGW, &v.PNETDTGW, &v.ESPDTGW,
                        &v.EICDTGW, &v.EPDDTGW, &v.ETREFDTGW, &v.TPOTDTGW, &v.TACTDTGW, &v.TREL, &v.TRELDRY,
                        &v.TRELWET, &v.TRELSALT, &v.EBSPOTDTGW, &v.EBSDTGW, &v.NRELGWSV, &v.RADGWSV, &v.HUMGWSV,
                        &v.WINDGWSV, &v.RNTGWSV, &v.HGDTGW, &v.QRUNDTGW, &v.QINFDTGW, &v.QINFCCDTGW, &v.RECHASL,
                        &v.QDRDTGW, &v.QDRMODDTGW, &v.QDRMODMAXDTGW, &v.QSUBKDTGW, &v.QSUBIKCDTGW})
            (*a)(k) = 0.0f;
        if (v.TEMPGWSV(k) > -9998.0f) v.TEMPGWSV(k) = 0.0f;
        // The step's exchange volumes with the surface-water model are step
        // amounts too: left over, they would enter the step totals again.
        for (auto* a : {&v.TS2RSKPUT, &v.TS2RSKGET, &v.TS2RSKPUTSP, &v.TS2RSKGETSP, &v.TS2RSKPUTSUB, &v.TS2RSKGETSUB,
                        &v.GRV2RSKDEF})
            if (a->allocated()) (*a)(k) = 0.0;
    }
}

void VDX1INIDAY() {
    VDX1VAR_T& v = vdx1var();
    for (auto* a : {&v.TRELSALT_DAY, &v.TRELWET_DAY, &v.TRELDRY_DAY, &v.TREL_DAY, &v.TACT_DAY, &v.TPOT_DAY,
                    &v.RADSUMSV, &v.TEMPSUMSV})
        a->fill(0.0f);
}

void VDX1LUROTA() {
    VDX1VAR_T& v = vdx1var();
    const LUSETB_T& l = lusetb();
    for (int k = 1; k <= tvkvar().NUK; ++k) {
        if (v.ISVACT(k) <= 0) continue;
        const int vg = v.VGSV(k);
        if (crop_type_of(vg) <= 0) continue;
        const int slot = crop_slot_of(k);
        CropArray& daycrop = corvalkvar()(kvar_no::daycrop);
        if (slot < 1 || slot > daycrop.cols || daycrop.i(slot) != -1) continue;
        if (l.NROTLU != 0) {
            const int base = v.LUBASESV(k);
            int w = v.IROTSV(k) + 1;
            if (w > l.NROT) w = 1;
            int lu = l.ILUROTA(base, w);
            if (lu < 0) {
                // Past the last land use of this rotation: it starts again.
                w = 1;
                lu = l.ILUROTA(base, 1);
            }
            v.IROTSV(k) = w;
            v.LUSV(k) = lu;
        }
        v.VGSV(k) = l.VGLU(v.LUSV(k));
        daycrop.set_i(slot, 0);
    }
}

}  // namespace vdx
