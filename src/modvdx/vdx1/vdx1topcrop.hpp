#pragma once
// The crop model's side of the top system and of the step preparation: the
// crop registry, the parameters of the vegetation type being treated, the
// post-processor's soil profiles that the crop's compartments are built
// from and the solute concentrations of the salt stress. The crop model
// fills it when it joins the run; until then no vegetation type has a crop
// (ICRPTYPVG unallocated or 0) and the hooks are empty.
#include <vector>

#include "vdx1crpsoil.hpp"
#include "vesk_array.hpp"

namespace vdx {

struct CROPSIDE_T {
    // Crop type of every vegetation type (0: table vegetation; 1 fixed, 2
    // arable, 3 grassland), crop slot of every SVAT and the slot's day
    // counter (-1 on the day after the harvest).
    vesk::Array<int, 1> ICRPTYPVG, ICRPK, KCRPDAYSLOT;
    // Per slot: the registry entry the hand-over reads, the growing flag,
    // and the anaerobic bookkeeping the crop model reads back: duration (d)
    // and flag (-1 anaerobic, 0 not).
    std::vector<CRPSLOT_T> SLOT;
    vesk::Array<int, 1> ACTIVE, ANAERFLAG;
    vesk::Array<float, 1> ANAERDUR;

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

    int type_of(int vg) const {
        return ICRPTYPVG.allocated() && vg >= 1 && vg <= ICRPTYPVG.size() ? ICRPTYPVG(vg) : 0;
    }
    int slot_of(int k) const { return ICRPK.allocated() && k >= 1 && k <= ICRPK.size() ? ICRPK(k) : 0; }
    bool growing(int slot) const { return slot >= 1 && slot <= ACTIVE.size() && ACTIVE(slot) != 0; }
};

CROPSIDE_T& cropside();

}  // namespace vdx
