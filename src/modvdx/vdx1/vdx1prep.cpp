#include "vdx1prep.hpp"

#include <algorithm>
#include "cropreg.hpp"

#include "lusetb.hpp"
#include "tvk_data.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

// The step sums that every flow-model step starts from zero here. The sums
// of the top system start at its first sub-step, where they are first
// filled, and the recharge and the drainage flux are set whole in the step's
// first iteration before anything reads them: none of these is swept here.
constexpr vesk::Array<float, 1> VDX1VAR_T::*kStepSums[] = {&VDX1VAR_T::PSSWDEMDTGW, &VDX1VAR_T::QRUNDTGW};
// The sums of the full weather, filled only where the evapotranspiration
// model takes it, and those of the subirrigation, filled only where it is
// modelled: without their model nothing writes them, and they are not swept.
constexpr vesk::Array<float, 1> VDX1VAR_T::*kWeatherSums[] = {&VDX1VAR_T::NRELGWSV, &VDX1VAR_T::RADGWSV,
                                                              &VDX1VAR_T::HUMGWSV, &VDX1VAR_T::WINDGWSV,
                                                              &VDX1VAR_T::RNTGWSV};
constexpr vesk::Array<float, 1> VDX1VAR_T::*kSubirrigationSums[] = {
    &VDX1VAR_T::QDRMODDTGW, &VDX1VAR_T::QDRMODMAXDTGW, &VDX1VAR_T::QSUBKDTGW, &VDX1VAR_T::QSUBIKCDTGW};
constexpr vesk::Array<float, 1> VDX1VAR_T::*kSoilHeatSums[] = {&VDX1VAR_T::HGDTGW};

// The step's exchange volumes with the surface-water model are step
// amounts too: left over, they would enter the step totals again.
constexpr vesk::Array<double, 1> VDX1VAR_T::*kStepVolumes[] = {
    &VDX1VAR_T::TS2RSKPUT,    &VDX1VAR_T::TS2RSKGET,    &VDX1VAR_T::TS2RSKPUTSP, &VDX1VAR_T::TS2RSKGETSP,
    &VDX1VAR_T::TS2RSKPUTSUB, &VDX1VAR_T::TS2RSKGETSUB, &VDX1VAR_T::GRV2RSKDEF};

}  // namespace

// Each array is swept on its own: one stream at a time through memory
// instead of forty interleaved, and every value set is the same. With
// every SVAT active (the usual case) the sweeps only store.
void VDX1INIDTGW() {
    VDX1VAR_T& v = vdx1var();
    const int nuk = tvkvar().NUK;
    const vesk::Array<int, 1>& act = v.ISVACT;
    const bool all = all_active(act, nuk);
    auto clear = [&](vesk::Array<float, 1>& a) {
        if (vesk::all_zero_bits(a)) return;  // nothing to clear: its pages stay untouched
        if (all) {
            std::fill_n(&a(1), nuk, 0.0f);
            return;
        }
        for (int k = 1; k <= nuk; ++k)
            if (act(k) > 0) a(k) = 0.0f;
    };
    // A group of sums whose writer has not run since they were last cleared
    // holds +0 for every active SVAT already.
    auto clear_group = [&](std::uint32_t mark, auto&& sums) {
        if ((v.STEPMARKS & mark) == 0) return;
        for (auto m : sums) clear(v.*m);
        v.STEPMARKS &= ~mark;
    };
    const TVKCTRL_T& c = tvkctrl();
    for (auto m : kStepSums) clear(v.*m);
    if (c.EVAPOTRANSPIRATION_MDL >= 2) clear_group(kStepMarkWeather, kWeatherSums);
    if (c.SUBIRRIGATION_MDL >= 1) clear_group(kStepMarkSubirrigation, kSubirrigationSums);
    // The top system sums the soil heat flux only where the
    // evapotranspiration model computes it.
    if (c.EVAPOTRANSPIRATION_MDL <= 1) clear_group(kStepMarkSoilHeat, kSoilHeatSums);
    for (int k = 1; k <= nuk; ++k)
        if (act(k) > 0 && v.TEMPGWSV(k) > -9998.0f) v.TEMPGWSV(k) = 0.0f;
    // Without a second surface-water model nothing books a volume: they
    // stay zero, and their pages untouched. An SVAT that sits out keeps its
    // volumes, and with them the mark.
    if (!v.RSKVOLSET) return;
    for (auto m : kStepVolumes) {
        vesk::Array<double, 1>& a = v.*m;
        if (!a.allocated()) continue;
        if (all) {
            std::fill_n(&a(1), nuk, 0.0);
            continue;
        }
        for (int k = 1; k <= nuk; ++k)
            if (act(k) > 0) a(k) = 0.0;
    }
    v.RSKVOLSET = !all;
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
