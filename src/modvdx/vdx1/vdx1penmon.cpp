#include "vdx1penmon.hpp"

#include <algorithm>
#include <cmath>

#include "held_call.hpp"
#include "tvk_data.hpp"
#include "vdx1tabfun.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

constexpr float KARMAN = 0.41f;
constexpr float RAD = 0.0174533f;
constexpr float kPenmonPi = 3.1415926f;
constexpr float TWOPI = 6.2831852f;

// Aerodynamic resistance (s/m) of a surface of height g for wind u (m/s)
// given at its reference height.
float raero(float g, float u) {
    const float zr = std::max(g, 2.0f);
    const float d = (2.0f / 3.0f) * g, z0m = 0.123f * g, z0h = 0.1f * z0m;
    return std::log((zr - d) / z0m) * std::log((zr - d) / z0h) / (KARMAN * KARMAN * u);
}

// Relative sunshine duration from the global radiation RS (J/m2/d) and the
// extraterrestrial radiation of day D at latitude LAT (degrees).
float sunshine(float rs, float lat, int D) {
    if (std::fabs(lat) > 90.0f) FATALERR("astro", "lat > 90 or lat < -90");
    const float dec = -std::asin(std::sin(23.45f * RAD) * std::cos(TWOPI * (static_cast<float>(D) + 9.0f) / 365.0f));
    const float phi = lat * RAD;
    const float s = std::sin(phi) * std::sin(dec), co = std::cos(phi) * std::cos(dec);
    const float a = s / co;
    float daylen, sint;
    if (std::fabs(a) <= 1.0f) {
        daylen = 12.0f * (1.0f + 2.0f * std::asin(a) / kPenmonPi);
        sint = 3600.0f * (daylen * s + 24.0f * co * std::sqrt(1.0f - a * a) / kPenmonPi);
    } else {
        daylen = a > 1.0f ? 24.0f : 0.0f;
        sint = 3600.0f * daylen * s;
    }
    float tau = 0.0f;
    if (daylen > 0.0f)
        tau = rs / (sint * (1.0f + 0.033f * std::cos(TWOPI * (static_cast<float>(D) - 1.0f) / 365.0f)) * 1370.0f);
    return std::min(1.0f, std::max(0.0f, (tau - 0.25f) * 2.0f));
}

// The air over a column from its temperatures (mean, maximum, minimum),
// altitude and vapour pressure: pressure, latent heat, saturation pressure,
// vapour pressure and its deficit, the slope of the saturation curve, the
// psychrometric constant, the heat capacity and the density of the air.
struct Air {
    float p, lam, es, ea, dv, delta, gam, cp, rhoa;
};

Air air_of(float T, float tmx, float tmn, float alt, float hum) {
    Air a{};
    const float tk = T + 273.15f;
    a.p = 101.3f * std::pow((tk - 0.0065f * alt) / tk, 5.26f);
    a.lam = 2.501e6f - 2361.0f * T;
    a.es = 0.5f * 0.611f * (std::exp(17.27f * tmn / (tmn + 237.3f)) + std::exp(17.27f * tmx / (tmx + 237.3f)));
    a.ea = std::min(hum, a.es);
    a.dv = a.es - a.ea;
    a.delta = 4098.0f * a.es / ((T + 237.3f) * (T + 237.3f));
    a.gam = 1630.0f * a.p / a.lam;
    a.cp = 0.622f * a.gam * a.lam / a.p;
    a.rhoa = 3.486f * a.p / (tk / (1.0f - 0.378f * a.ea / a.p));
    return a;
}

}  // namespace

void VDX1PENMON(int D) {
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    // Columns under one weather station share their air, and at one latitude
    // their sunshine: the last ones worked out are kept for the columns
    // after them with the same inputs.
    Held<Air, float, float, float, float, float> held_air;
    Held<float, float, float> held_sunshine;
    const auto sunshine_today = [D](float rs, float lat) { return sunshine(rs, lat, D); };
    for (int k = 1; k <= t.NUK; ++k) {
        if (vdx1var().ISVACT(k) <= 0 || v.LPMSV(k) == 0) continue;
        const float h = std::max(v.HTPMSV(k), 0.12f);
        v.HTPMSV(k) = h;
        const float T = v.TEMPSV(k), tmx = v.TMAXSV(k), tmn = v.TMINSV(k);
        const float tk = T + 273.15f, tmxk = tmx + 273.15f, tmnk = tmn + 273.15f;
        v.TKELV(k) = tk;
        const float alt = v.ALTSV(k), hum = v.HUMSV(k);
        const Air& air = held_air(air_of, T, tmx, tmn, alt, hum);
        const float lam = air.lam, ea = air.ea, dv = air.dv, delta = air.delta, gam = air.gam, cp = air.cp,
                    rhoa = air.rhoa;

        // Wind carried from the measurement height over a blending height
        // to the vegetation when either is not the 2 m of the reference.
        float u = std::max(v.WINDSV(k), 1e-4f);
        const float zm = v.HMEASSV(k);
        if (h > 2.0f || zm > 2.0f) {
            const float dr = (2.0f / 3.0f) * 0.12f, z0r = 0.123f * 0.12f;
            const float d = (2.0f / 3.0f) * h, z0 = 0.123f * h;
            u = u * (std::log((100.0f - dr) / z0r) / std::log((zm - dr) / z0r)) *
                (std::log((std::max(h, 2.0f) - d) / z0) / std::log((100.0f - d) / z0));
        }
        const float c = v.SCPMSV(k);
        const float ras = 1.0f - c > 1e-6f ? raero(0.001f, u) / (1.0f - c) : 1e6f;
        const float rac = c > 1e-6f ? raero(h, u) / c : 1e6f;
        const float lai = v.LAIPMSV(k);
        const float fl = lai < 0.0f ? 1.0f : lai / (0.3f * lai + 1.2f);
        const float gs = ras <= 1e-6f ? 1e6f : gam * (1.0f + v.RSOILSV(k) / ras);
        const float gc = rac * fl <= 1e-6f ? 1e6f : gam * (1.0f + v.RSCSV(k) / (rac * fl));
        const float gw = rac * fl <= 1e-6f ? 1e6f : gam * (1.0f + v.RSWSV(k) / (rac * fl));
        const float gp = ras <= 1e-6f ? 1e6f : gam;

        const float rs = v.RADSV(k);
        const float rnss = (1.0f - v.ALBSOILSV(k)) * rs, rnsc = (1.0f - v.ALBEDOSV(k)) * rs;
        if (v.NRELSV(k) < 0.0f) v.NRELSV(k) = held_sunshine(sunshine_today, rs, v.LATSV(k));
        const float nrel = v.NRELSV(k);
        const float rnl = 0.0049f * 0.5f * (tmxk * tmxk * tmxk * tmxk + tmnk * tmnk * tmnk * tmnk) *
                          (0.34f - 0.14f * std::sqrt(ea)) * (0.9f * nrel + 0.1f);
        v.RNTSV(k) = (1.0f - c) * rnss + c * rnsc - rnl;

        auto aero = [&](float ra) { return (86400.0f / lam) * rhoa * cp * dv / ra; };
        const float epsoil = (aero(ras) + (1.0f - c) * delta * (rnss - rnl) / lam) / (delta + gs);
        const float tpot = (aero(rac) + c * delta * (rnsc - rnl) / lam) / (delta + gc);
        const float eic = (aero(rac) + c * delta * (rnsc - rnl) / lam) / (delta + gw);
        const double epd = static_cast<double>(aero(ras)) / (static_cast<double>(delta) + gp) +
                           static_cast<double>(delta) / (static_cast<double>(delta) + gp) * (1.0 - c) *
                               (0.92 * static_cast<double>(rs) - rnl) / lam;
        v.EBSPOTSV(k) = std::max(epsoil, 0.0f) * 0.001f;
        v.TPOTSV(k) = std::max(tpot, 0.0f) * 0.001f;
        v.EICPOTSV(k) = std::max(eic, 0.0f) * 0.001f;
        v.EPDPOTSV(k) = static_cast<float>(std::max(epd, 0.0) * 0.001);
    }
}

}  // namespace vdx
