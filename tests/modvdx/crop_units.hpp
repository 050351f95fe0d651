#pragma once
// The crop registries of a small case, set by hand: the crop type of each
// vegetation type, the crop slot of each unit (0 without one) and a unit
// registry with one column per slot.
#include <algorithm>
#include <vector>

#include "cropreg.hpp"
#include "crop.hpp"

namespace crop_test {

inline void set_crop_units(const std::vector<int>& croptype, const std::vector<int>& slot_of_unit,
                           int nxlvage_dim = 0) {
    int ierr = 0;
    vdx::CORVALVGVARDIM(static_cast<int>(croptype.size()), ierr);
    for (std::size_t v = 0; v < croptype.size(); ++v)
        vdx::corvalvgvar()(vdx::vgvar_no::croptype).set_i(static_cast<int>(v + 1), croptype[v]);
    auto& m = vdx::cropmap();
    const int n = static_cast<int>(slot_of_unit.size());
    m.crop_slot_of_unit.allocate(n);
    m.ncropunit = 0;
    for (int k = 1; k <= n; ++k) {
        m.crop_slot_of_unit(k) = slot_of_unit[static_cast<std::size_t>(k - 1)];
        m.ncropunit = std::max(m.ncropunit, m.crop_slot_of_unit(k));
    }
    m.unit_of_crop_slot.allocate(m.ncropunit);
    for (int k = 1; k <= n; ++k)
        if (m.crop_slot_of_unit(k) > 0) m.unit_of_crop_slot(m.crop_slot_of_unit(k)) = k;
    vdx::CORVALKVARDIM(m.ncropunit, nxlvage_dim, ierr);
    // New registries: the crop starts of an earlier morning are not theirs.
    vdx::CORVALINIFORGET();
}

// Back to a run without crop model.
inline void clear_crop_units() {
    for (auto* r : {&vdx::corvalvgvar(), &vdx::corvalkvar(), &vdx::corvalindkvar(), &vdx::corvalkvar_sav(),
                    &vdx::corvalindkvar_sav()})
        *r = vdx::CropRegistry{};
    vdx::cropmap() = vdx::CROPMAP_T{};
    vdx::corvalcurvar() = vdx::CORVALCURVAR_T{};
    vdx::cropinput() = vdx::CROPINPUT_T{};
}

inline vdx::CropArray& kvar(int n) { return vdx::corvalkvar()(n); }

}  // namespace crop_test
