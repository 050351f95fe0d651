// Preparation, sowing and germination of an arable crop, and the
// compartments of the grassland's mowing and grazing depths, decided once
// a day from the unit's soil profile.
#include <algorithm>
#include <cmath>

#include "crop_growth.hpp"
#include "cropreg.hpp"

namespace vdx {

CROPSLOTX_T::Slot& CROPSLOTX_T::cur() {
    static Slot none;
    if (current < 1) return none = Slot{};
    if (static_cast<int>(s.size()) < current) s.resize(static_cast<std::size_t>(current));
    return s[static_cast<std::size_t>(current - 1)];
}

namespace {

// The largest excess of the head over HCRIT in the test zone of depth Z:
// compartment 1 and every further one whose top lies above Z.
double field_excess(double z, double hcrit, double dh) {
    const CROPPROF_T& p = cropprof();
    double best = -1.0e30, top = 0.0;
    for (int j = 1; j <= p.N; ++j) {
        if (j > 1 && !(top < -z)) break;
        best = std::max(best, p.h[static_cast<std::size_t>(j - 1)] - hcrit + dh);
        top += p.dz[static_cast<std::size_t>(j - 1)];
    }
    return p.N > 0 ? best : -999999.0;
}

void field_prep(double dh) {
    CORVALCURVAR_T& c = corvalcurvar();
    c.dhprep = field_excess(c.zPrep, c.hPrep, dh);
    c.prepdone = !(c.dhprep > 0.0 && c.daycrop <= c.MaxPrepDelay);
    c.jdayprep = c.daycrop;
}

void field_sow(double dh) {
    CORVALCURVAR_T& c = corvalcurvar();
    const CROPPROF_T& p = cropprof();
    c.dhsow = field_excess(c.zSow, c.hSow, dh);
    int jt = 1;
    double sum = p.N > 0 ? p.dz[0] : 0.0;
    while (jt < p.N && sum < -c.zTempSow) sum += p.dz[static_cast<std::size_t>(jt++)];
    const double t = p.N > 0 ? p.T[static_cast<std::size_t>(jt - 1)] : 0.0;
    c.dtempsow = std::min(t - c.TempSow, 0.0);
    if (c.dtempsow < 0.0 || c.dhsow > 0.0) c.sowdone = c.daycrop > c.MaxSowDelay;
    else c.sowdone = true;
    c.jdaysow = c.daycrop;
}

void field_germ(int task, double offset) {
    CORVALCURVAR_T& c = corvalcurvar();
    const CROPPROF_T& p = cropprof();
    if (task == 1) {
        c.Tsumgerm = 0.0;
        c.dvs = -1.0;
        c.jdaygerm = 0;
    } else {
        // Mean head of the germination zone, weighted by the part of each
        // compartment inside it.
        const double zone = -c.zgerm;
        double rest = zone, hm = 0.0;
        for (int j = 1; j <= p.N && rest > 0.0; ++j) {
            const double w = std::min(p.dz[static_cast<std::size_t>(j - 1)], rest);
            hm += p.h[static_cast<std::size_t>(j - 1)] * w / zone;
            rest -= w;
        }
        hm += offset;
        const double x = std::log10(std::max(1.0, -hm));
        double s = c.tsumemeopt;
        if (hm < c.hdrygerm) s = c.agerm * x - c.bgerm;
        else if (hm > c.hwetgerm) s = c.cgerm - c.agerm * x;
        const double t = c.temp_mean;
        if (t > c.tbasem) {
            const double teff = t < c.teffmx ? t - c.tbasem : c.teffmx - c.tbasem;
            c.Tsumgerm += s < 0.1 ? teff : teff * c.tsumemeopt / s;
        }
        ++c.jdaygerm;
    }
    if (c.tsumemeopt > c.Tsumgerm) {
        c.dvs = -1.0;
        c.germdone = false;
    } else {
        c.germdone = true;
    }
}

// The compartment that holds depth Z: the walk ends at the profile's last
// compartment of positive thickness.
int field_compartment(double z) {
    const CROPPROF_T& p = cropprof();
    if (p.N < 1) return 1;
    double rest = -z - p.dz[0];
    if (rest <= 0.0) return 1;
    int j = 1;
    while (j < p.N) {
        const double d = p.dz[static_cast<std::size_t>(j)];
        if (d <= 0.0) break;
        ++j;
        rest -= d;
        if (rest <= 0.0) break;
    }
    return j;
}

}  // namespace

void CORVALARABLELANDPREP(int) { field_prep(0.0); }
void CORVALINDARABLELANDPREP(int, double dh_ind) { field_prep(dh_ind); }
void CORVALARABLELANDSOW(int) { field_sow(0.0); }
void CORVALINDARABLELANDSOW(int, double dh_ind) { field_sow(dh_ind); }
void CORVALARABLELANDGERM(int task, int) { field_germ(task, 0.0); }
void CORVALINDARABLELANDGERM(int task, int, double offset) { field_germ(task, offset); }

void CORVALGRASSLANDNODMOW(int) {
    CORVALCURVAR_T& c = corvalcurvar();
    c.nodmow = field_compartment(c.zmow);
    c.nodgrz = field_compartment(c.zgrz);
}

}  // namespace vdx
