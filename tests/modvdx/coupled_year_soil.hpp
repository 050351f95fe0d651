#pragma once
// The weather and soil tables of the coupled-year case, shared by its test and the
// coupled scaling benchmark: two soils and the bulk records the soil
// database needs, made from a retention curve so that the unsaturated zone
// can follow the seasons.
#include <algorithm>
#include <cmath>
#include <vector>

#include "soil_db_writer.hpp"

namespace coupled_year_soil {

// Daily rain and reference evaporation (mm/d): winter months wet, summer
// months dry, spring and autumn in between.
inline void weather_of(int day, double& rain, double& etref) {
    const int month = std::min(12, day / 31 + 1);
    if (month <= 3 || month >= 10) {
        rain = 4.0;
        etref = 0.5;
    } else if (month >= 5 && month <= 8) {
        rain = 0.0;
        etref = 4.0;
    } else {
        rain = 1.5;
        etref = 2.0;
    }
}

// Soil water of the database: a retention curve and a conductivity of the
// pressure head h (m, negative under suction), one pair per soil unit.
struct YearSoil {
    double thsat, thres, alpha, n, ksat;
    double theta(double h) const {
        if (h >= 0.0) return thsat;
        const double m = 1.0 - 1.0 / n;
        return thres + (thsat - thres) / std::pow(1.0 + std::pow(alpha * -h, n), m);
    }
    double k(double h) const { return h >= 0.0 ? ksat : ksat * std::exp(2.0 * alpha * h); }
};
constexpr YearSoil kYearSoils[2] = {{0.40, 0.05, 2.0, 1.6, 0.30}, {0.35, 0.08, 1.0, 1.3, 0.10}};

// Pressure head (m) of pressure class p: ponded for p <= 0, a suction of
// 10^(p/10) cm above.
inline double year_head_of_class(int p) { return p <= 0 ? -0.1 * p : -0.01 * std::pow(10.0, 0.1 * p); }

// Storage (m, relative to saturation: zero or negative) of a layer from
// depth z1 to z2 (m) when the middle of the root zone (depth zmid) stands at
// pressure head h and the water table at depth zg: hydrostatic above the
// middle of the root zone, and below it the head runs linearly to 0 at the
// water table, which is the hydrostatic profile in equilibrium and keeps
// the soil between root zone and a deeper water table unsaturated; below
// the water table the soil is saturated.
inline double year_layer_deficit(const YearSoil& s, double z1, double z2, double zg, double h, double zmid) {
    const int parts = 20;
    double w = 0.0;
    for (int i = 0; i < parts; ++i) {
        const double z = z1 + (z2 - z1) * (i + 0.5) / parts;
        if (z >= zg) continue;
        const double hz = z <= zmid || zg <= zmid ? h + (z - zmid) : h * (zg - z) / (zg - zmid);
        w += (s.theta(std::min(0.0, hz)) - s.thsat) * (z2 - z1) / parts;
    }
    return w;
}

// The bulk records of one soil unit: per root-zone position, groundwater
// class (level gwcm, cm below the surface) and pressure class, the storage of the four boxes
// relative to saturation (none in the groundwater),
// the steady flux between root zone and water table, the pressure heads of
// the root zone and the node contents. The storages fall as the water
// table deepens and the root zone dries, the flux runs downward from a root
// zone wetter than the equilibrium with the water table and upward from a
// drier one: what the unsaturated zone needs to follow the seasons.
inline std::vector<soildb::Rec> year_bulk(const YearSoil& s, const std::vector<float>& rzm, const std::vector<float>& gwcm,
                                   int nnode) {
    std::vector<soildb::Rec> v;
    for (std::size_t rz = 0; rz < rzm.size(); ++rz) {
        const double drz = rzm[rz];
        const double bottoms[4] = {drz, drz + 0.22, std::max(1.0, drz + 0.5), 3.0};
        for (int g = 0; g <= 51; ++g) {
            const double zg = -0.01 * gwcm[static_cast<std::size_t>(g)];
            for (int p = -10; p <= 42; ++p) {
                const double h = year_head_of_class(p);
                soildb::Rec r;
                r.i(7).i(static_cast<int>(rz) + 1).r(static_cast<float>(drz)).i(g).i(p);
                r.r(static_cast<float>(year_layer_deficit(s, 0.0, bottoms[0], zg, h, 0.5 * drz)));
                for (int b = 1; b < 4; ++b)
                    r.r(static_cast<float>(year_layer_deficit(s, bottoms[b - 1], bottoms[b], zg, h, 0.5 * drz)));
                const double heq = std::min(0.0, 0.5 * drz - zg);
                const double dist = std::max(0.1, zg - 0.5 * drz);
                const double q = -s.k(0.5 * (h + heq)) * (h - heq) / dist;
                r.r(static_cast<float>(std::clamp(q, -0.02, 0.005))).r(0.0f);
                for (int j = 1; j <= 10; ++j) r.r(static_cast<float>(h));
                r.i(0);
                for (int j = 1; j < nnode; ++j) r.r(static_cast<float>(s.theta(h)));
                for (int j = 1; j < nnode; ++j) r.r(static_cast<float>(h));
                v.push_back(r);
            }
        }
    }
    return v;
}

}  // namespace coupled_year_soil
