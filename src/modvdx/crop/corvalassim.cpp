// The day's canopy assimilation of a crop: gross assimilation of the canopy
// over the day, from the light use of its leaves at three hours and three
// depths.
#include <algorithm>
#include <cmath>
#include <string>

#include "crop_growth.hpp"
#include "cropreg.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "held_call.hpp"
#include "kaplex.hpp"
#include "vdx1tabfun.hpp"

namespace vdx {

namespace {

constexpr double kAsPi = 3.1415926, kAsRad = 0.0174533;
constexpr double kAsX[3] = {0.1127017, 0.5, 0.8872983}, kAsW[3] = {0.2777778, 0.4444444, 0.2777778};

// The diffuse light's extinction at the three depths: the same for every
// hour of the day.
struct AsDepths {
    double ed[3];
};

AsDepths as_depths(double lai, double kdif) {
    AsDepths d{};
    for (int i = 0; i < 3; ++i) d.ed[i] = std::exp(-kdif * (lai * kAsX[i]));
    return d;
}

double as_assim(double amax, double eff, double lai, double kdif, double s, double pr, double pd, const AsDepths& d) {
    // Light is only absorbed while the sun is up: a point at or below the
    // horizon adds nothing.
    if (s <= 0.0) return 0.0;
    const double scv = 0.2, q = std::sqrt(1.0 - scv);
    const double refh = (1.0 - q) / (1.0 + q), refs = 2.0 * refh / (1.0 + 1.6 * s);
    const double kb = (0.5 / s) * kdif / (0.8 * q), kt = kb * q;
    // The light on a leaf in the sun's direction is the same at every depth.
    const double vp = (1.0 - scv) * pr / s;
    const double ep = vp <= 0.0 ? 0.0 : std::exp(-vp * eff / std::max(2.0, amax));
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double l = lai * kAsX[i];
        // The direct beam's extinction at this depth is also the sunlit
        // fraction of the leaves there.
        const double fs = std::exp(-kb * l);
        const double id = (1.0 - refs) * pd * kdif * d.ed[i];
        const double it = (1.0 - refs) * pr * kt * std::exp(-kt * l);
        const double ib = (1.0 - scv) * pr * kb * fs;
        const double vs = id + it - ib;
        const double gs = amax * (1.0 - std::exp(-vs * eff / std::max(2.0, amax)));
        const double gu = vp <= 0.0 ? gs : amax * (1.0 - (amax - gs) * (1.0 - ep) / (eff * vp));
        sum += (fs * gu + (1.0 - fs) * gs) * kAsW[i];
    }
    return sum * lai;
}

// The sun's elevation and the direct and diffuse light at the three hours
// of the day: the same for every canopy of the day.
struct AsHours {
    double s[3], pr[3], pd[3];
};

AsHours as_hours(double dl, double rad, double dif, double se, double a, double b) {
    AsHours h{};
    for (int i = 0; i < 3; ++i) {
        const double hour = 12.0 + 0.5 * dl * kAsX[i];
        const double s = std::max(0.0, a + b * std::cos((kAsPi + kAsPi) * (hour + 12.0) / 24.0));
        const double p = s > 0.0 ? 0.5 * rad * s * (1.0 + 0.4 * s) / se : 0.0;
        const double pd = std::min(p, s * dif), pr = p - pd;
        h.s[i] = s;
        h.pr[i] = pr;
        h.pd[i] = pd;
    }
    return h;
}

double as_totass(double dl, double amax, double eff, double lai, double kdif, const AsHours& h) {
    if (amax <= 0.0 || lai <= 0.0 || dl == 0.0) return 0.0;
    const AsDepths d = as_depths(lai, kdif);
    double tot = 0.0;
    for (int i = 0; i < 3; ++i) tot += as_assim(amax, eff, lai, kdif, h.s[i], h.pr[i], h.pd[i], d) * kAsW[i];
    return tot * dl;
}

}  // namespace

void ASTRO(int day, double latitude, double radiation, double& day_length, double& day_length_photo,
           double& sin_product, double& cos_product, double& diffuse_coef, double& clearness,
           double& sine_integral_eff) {
    if (std::fabs(latitude) > 90.0) FATALERR("astro", "lat > 90 or lat < -90");
    const double d = day;
    const double dec = -std::asin(std::sin(23.45 * kAsRad) * std::cos((kAsPi + kAsPi) * (d + 10.0) / 365.0));
    const double sc = 1370.0 * (1.0 + 0.033 * std::cos((kAsPi + kAsPi) * d / 365.0));
    const double a = std::sin(kAsRad * latitude) * std::sin(dec), b = std::cos(kAsRad * latitude) * std::cos(dec);
    const double r = a / b;
    double s = 0.0;
    if (std::fabs(r) <= 1.0) {
        day_length = 12.0 * (1.0 + 2.0 * std::asin(r) / kAsPi);
        const double q = std::sqrt(1.0 - r * r);
        s = 3600.0 * (day_length * a + 24.0 * b * q / kAsPi);
        sine_integral_eff = 3600.0 * (day_length * (a + 0.4 * (a * a + 0.5 * b * b)) +
                                      12.0 * b * (2.0 + 3.0 * 0.4 * a) * q / kAsPi);
    } else {
        day_length = r > 1.0 ? 24.0 : 0.0;
        s = 3600.0 * day_length * a;
        sine_integral_eff = 3600.0 * day_length * (a + 0.4 * (a * a + 0.5 * b * b));
    }
    const double rp = (a - std::sin(-4.0 * kAsRad)) / b;
    day_length_photo = rp > 1.0 ? 24.0 : rp < -1.0 ? 0.0 : 12.0 * (1.0 + 2.0 * std::asin(rp) / kAsPi);
    clearness = day_length > 0.0 ? radiation / (s * sc) : 0.0;
    const double t = clearness;
    const double f = t <= 0.07 ? 1.0 : t <= 0.35 ? 1.0 - 2.3 * (t - 0.07) * (t - 0.07) : t <= 0.75 ? 1.33 - 1.46 * t : 0.23;
    diffuse_coef = f * t * 0.5 * sc;
    sin_product = a;
    cos_product = b;
}

namespace {

// The day's assimilation of the last canopy that asked (amax, light use,
// leaf area, extinction): units of one crop grown alike share their canopy,
// and the number is the same for each.
using CanopyTotal = Held<double, double, double, double, double>;

// The sun of one day at one place and the light at the three hours: every
// unit under the same weather station on the same day has the same, so the
// last one made is kept for the units after it, with the last potential and
// actual canopy totals under it.
struct SunDay {
    bool made = false;
    int day = 0;
    double latitude = 0.0, radiation = 0.0;
    double dl = 0.0, dlp = 0.0;
    AsHours hours{};
    CanopyTotal potential{}, actual{};
};

SunDay& sun_day(int day_number, double latitude, double radiation) {
    static SunDay held;
    if (held.made && held.day == day_number && same_bits(held.latitude, latitude) &&
        same_bits(held.radiation, radiation))
        return held;
    double dl = 0.0, dlp = 0.0, a = 0.0, b = 0.0, dif = 0.0, tau = 0.0, se = 0.0;
    // A place the sun has no formula for stops here, before anything is kept.
    held.made = false;
    ASTRO(day_number + 1, latitude, radiation, dl, dlp, a, b, dif, tau, se);
    held.hours = as_hours(dl, radiation, dif, se, a, b);
    held.day = day_number;
    held.latitude = latitude;
    held.radiation = radiation;
    held.dl = dl;
    held.dlp = dlp;
    held.potential.forget();
    held.actual.forget();
    held.made = true;
    return held;
}

double canopy_total(const SunDay& sun, CanopyTotal& held, double amax, double eff, double lai, double kdif) {
    return held([&sun](double m, double e, double l, double k) { return as_totass(sun.dl, m, e, l, k, sun.hours); },
                amax, eff, lai, kdif);
}

}  // namespace

void CORVALASSIMILATION(int day_number, double tmin_mean7, double radiation, double latitude) {
    CORVALCURVAR_T& c = corvalcurvar();
    SunDay& sun = sun_day(day_number, latitude, radiation);
    const double dl = sun.dl;
    c.day_length = dl;
    c.daylength = sun.dlp;
    double m = 0.0;
    if (c.swbulb == 1) {
        const double r = c.bulb_reserve;
        if (0.0002 * c.pld < r) {
            const double gross = r * (1.0 - std::pow(2.71828, c.remoc));
            double cm = 0.025 * std::pow(c.q10, (c.temp_daytime - 25.0) / 10.0) * r;
            m = gross;
            if (m > cm) {
                m -= cm;
            } else {
                cm = m;
                m = 0.0;
            }
            c.bulb_reserve = r - m - cm;
        }
    }
    double amax = 0.0;
    if (c.croptype == 2)
        amax = c.facco2amax * crop_table(c.amaxtb, 30, c.dvs) *
               crop_table(c.tmpftb, 30, c.temp_daytime);
    else if (c.croptype == 3)
        amax = c.facco2amax * crop_table(c.amaxtb, 30, static_cast<double>(c.daycrop)) *
               crop_table(c.tmpftb, 30, c.temp_daytime);
    const double e = c.facco2eff * c.eff;
    const double tp = canopy_total(sun, sun.potential, amax, e, c.lai_pot, c.kdif);
    // A canopy without stress has the potential one's leaf area: its
    // assimilation is the same number.
    const double ta = c.lai_act == c.lai_pot ? tp : canopy_total(sun, sun.actual, amax, e, c.lai_act, c.kdif);
    const double t = crop_table(c.tmnftb, 30, tmin_mean7);
    c.assim_pot = t * tp * 30.0 / 44.0;
    c.assim_act = t * ta * 30.0 / 44.0;
    if (c.swbulb == 1) {
        c.assim_pot += 1.11 * m;
        c.assim_act += 1.11 * m;
    }
    if (c.swpotrelmf == 2) c.assim_pot *= c.relmf;
    c.assim_act *= c.relmf;
}

}  // namespace vdx
