#pragma once
// The crop model's side of the top system and of the step preparation: what
// it reads of the crop registries, the parameters of the vegetation type
// being treated, the post-processor's soil profiles that the crop's
// compartments are built from and the solute concentrations of the salt
// stress. Until the crop model has read its input no vegetation type has a
// crop and the hook is empty.
#include <vector>

#include "cropreg.hpp"
#include "vdx1crpsoil.hpp"
#include "vesk_array.hpp"

namespace vdx {

struct CROPSIDE_T {
    // Maximum root-respiration factor of every SVAT, handed over by the
    // crop model's daily step.
    vesk::Array<float, 1> MAXRESPF;

    // Parameters of the vegetation type being treated, set by CORVALVGVARRCL.
    O2CROP_T O2;                 // working variables of the oxygen model
    std::vector<double> RDTB;    // cumulative root fraction over relative depth, 101 pairs
    float SALTTHRESH = 0.0f;     // salinity at which the uptake starts to drop
    float SALTSLOPE = 0.0f;      // drop of the uptake per unit of salinity above it
    bool LANAERDUR = false;      // book the anaerobic duration of the aeration compartment
    bool LANAERFLAG = false;     // book the anaerobic flag at the lowest compartment
    int IAERCOMP = 0;            // the aeration compartment
    double DVSANAER = 0.0;       // development stage above which anaerobic time counts

    // The post-processor's soil profiles (not owned) and, per SVAT and
    // solute compartment, the salt concentration.
    POSTPROF_T* PROF = nullptr;
    vesk::Array<float, 2> CSALTK;

    // Oxygen-stress factor of every root compartment of each SVAT ([k-1],
    // compartments 1..NC and five more), kept between oxygen steps.
    std::vector<std::vector<float>> ALFARBWETK;

    // Recalls the crop parameters of vegetation type VG into the fields above.
    void (*CORVALVGVARRCL)(int VG) = nullptr;
    // The maximum root-respiration factor of the crop of vegetation type VG
    // in crop slot SLOT as it stands now, at the day's mean air temperature:
    // the oxygen steps ask for it each time they hand a crop over, so it
    // follows the crop's latest stored state rather than last evening's.
    double (*MAXRESPFACTOR)(int VG, int SLOT, double TEMPMEAN) = nullptr;

    // Crop type of vegetation type vg (0 table vegetation, 1 fixed, 2
    // arable, 3 grassland) and crop slot of SVAT k (0 without a crop).
    int type_of(int vg) const { return crop_type_of(vg); }
    int slot_of(int k) const { return crop_slot_of(k); }
    // A slot whose crop period runs: its crop grows.
    bool growing(int slot) const {
        const CropRegistry& r = corvalkvar();
        return slot >= 1 && !r.a.empty() && slot <= r(kvar_no::in_crop_period).cols && r(kvar_no::in_crop_period).l(slot);
    }
    bool has_slot(int slot) const {
        const CropRegistry& r = corvalkvar();
        return slot >= 1 && !r.a.empty() && slot <= r(kvar_no::dvs).cols;
    }
    // The registry entry of a slot that the hand-over reads.
    CRPSLOT_T slot_entry(int slot) const {
        const CropRegistry& r = corvalkvar();
        CRPSLOT_T e;
        e.KCRPDAY = r(kvar_no::daycrop).i(slot);
        e.DVS = r(kvar_no::dvs).r(slot);
        e.ROOTWT = r(kvar_no::wrt).r(slot);
        e.GRASSDEV = r(kvar_no::daycrop_real).r(slot);
        return e;
    }
    // The anaerobic bookkeeping the crop model reads back: duration (d) and
    // whether root growth stops.
    CropArray& anaer_duration() { return corvalkvar()(kvar_no::nonox_stress_sum); }
    CropArray& anaer_flag() { return corvalkvar()(kvar_no::root_growth_stopped); }
};

CROPSIDE_T& cropside();

}  // namespace vdx
