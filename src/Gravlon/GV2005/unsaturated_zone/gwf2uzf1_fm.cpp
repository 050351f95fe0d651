// Unsaturated-zone flow package: the formulate step (recharge, surface
// leakage and ground-water evapotranspiration of every column) and the
// overland runoff handed to streams and lakes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gwf2bas7zor.hpp"
#include "gwf2uzf1.hpp"
#include "gwf2uzf1_internal.hpp"
#include "gwf2uzf1_wave.hpp"

namespace {

using GWFUZFMODULE::GWFUZFMODULE_DATA;

// Runoff of the iteration to the segments and lakes.
void SGWF2UZF1OLF(GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, int JUNSFR, int JUNLAK) {
    U.UZTOTRO = 0.0f;
    if (JUNSFR > 0) U.UZSEGRO.fill(0.0f);
    if (JUNLAK > 0) U.UZLAKRO.fill(0.0f);
    const int nseg = JUNSFR > 0 ? U.UZSEGRO.extent(1) : 0;
    const int nlak = JUNLAK > 0 ? U.UZLAKRO.extent(1) : 0;
    for (int r = 1; r <= G.NUMROW; ++r) {
        for (int c = 1; c <= G.NUMCOL; ++c) {
            const float q = U.UZSEEP(c, r) + U.UZEXCESS(c, r) + U.UZREJECT(c, r);
            U.UZTOTRO += q;
            if (q > 0.0f) {
                const int t = U.IUZRUN(c, r);
                if (t > 0 && t <= nseg) {
                    U.UZSEGRO(t) += q;
                } else if (t < 0 && -t <= nlak) {
                    U.UZLAKRO(-t) += q;
                }
            }
            U.UZSEEP(c, r) = 0.0f;
        }
    }
}

// What the step's terms of one column read: the step, the column and its
// receiving cell's equation terms.
struct FmColumn {
    GWFUZFMODULE_DATA& U;
    float delt;
    int nsub;
    float sublen;
    bool steady;
    int c, r, k, v;
    double a, h, land, d, dold;
    float thick;
    bool kf, wf;
    float f, fp;
    float& rside;
    float& hcoef;

    // Infiltration taken in proportion to the depth left to the land
    // surface: a head-dependent term.
    void head_dependent() {
        const double q = static_cast<double>(f) * a / U.DEPRDEPTH;
        rside = static_cast<float>(rside - (U.DEPRDEPTH + land) * q);
        hcoef = static_cast<float>(hcoef - q);
    }

    // The water the column's stored waves deliver to the water table over
    // the step, routed on a work copy; returns the depth evapotranspiration
    // took from the unsaturated zone.
    double route_stored(const gwf2uzf1::WaveList& work) {
        const gwf2uzf1::WaveList stored = gwf2uzf1::stored_list(U, k);
        if (dold >= 0.0) {
            for (int j = 1; j <= std::min(6, U.NWAVMAX + 1); ++j) gwf2uzf1::clear_wave(stored, j, U.THTR(c, r));
        }
        int nw = U.NWAVES(c, r);
        for (int j = 1; j <= std::min(nw + 1, U.NWAVMAX + 1); ++j) gwf2uzf1::copy_wave(stored, j, work, j);
        const gwf2uzf1::Soil soil{static_cast<double>(U.THTR(c, r)), U.THTS(c, r), U.UZVKS(c, r), U.EPS(c, r)};
        float extwc = U.EXTWC(c, r);
        const gwf2uzf1::EtInput et = gwf2uzf1::et_input(U, c, r, wf, &extwc);
        const double wtdepth = d >= 0.0 ? 0.0 : land - h;
        const double wtold = std::max(stored.D(1), 0.0);
        const double len = nsub == 1 ? static_cast<double>(delt) : static_cast<double>(sublen);
        gwf2uzf1::SubStepSums sums;
        gwf2uzf1::route_sub_steps(k, fp, wtdepth, wtold, work, nw, soil, U.UZINFOLD(c, r), false, et, len, nsub, c, r,
                                  sums);
        if (sums.rsum >= 0.0) rside = static_cast<float>(rside - sums.rsum * a / delt);
        return sums.e;
    }

    // Recharge: the infiltration, or what the waves deliver, where the
    // water table stands (or stood) below the land surface; returns the
    // depth evapotranspiration took from the unsaturated zone.
    double recharge(const gwf2uzf1::WaveList& work) {
        if (d < -1.0e-15 || dold < -1.0e-15) {
            if (U.IUZFOPT < 1 || steady) {
                if (f > fp && fp > 1.0e-15f) {
                    head_dependent();
                } else {
                    rside = static_cast<float>(rside - static_cast<double>(fp) * a);
                }
            } else if (v < 0) {
                if (f > fp) {
                    head_dependent();
                } else {
                    rside = static_cast<float>(rside - static_cast<double>(f) * a);
                }
            } else {
                return route_stored(work);
            }
        } else if (fp > 1.0e-15f) {
            if (f > fp) {
                head_dependent();
            } else {
                rside = static_cast<float>(rside - static_cast<double>(f) * a);
            }
        }
        return 0.0;
    }

    // Ground water leaking out at the land surface where the head stands
    // above it.
    void surface_leakage() {
        if (U.INOSURF == 0 && d > -1.0e-15 && !kf) {
            const double cond = U.UZVKS(c, r) * a / static_cast<double>(0.5f * thick);
            double cs = std::min(cond, cond / U.DEPRDEPTH * (h - land));
            if (cs < 0.0) cs = 0.0;
            const double s = (h - land) * cs;
            if (s > 1.0e-15) {
                rside = static_cast<float>(rside - land * cs);
                hcoef = static_cast<float>(hcoef - cs);
                U.UZSEEP(c, r) = static_cast<float>(s);
            }
        }
    }

    // Evapotranspiration from ground water: the demand the unsaturated zone
    // left (e), falling linearly to nothing at the extinction depth.
    void ground_water_et(double e) {
        const double p = U.UZETDEM(c, r);
        const double x = U.UZEXTDEP(c, r);
        const double q = std::max(p - e / delt, 0.0) * a;
        double g = 0.0;
        if (h >= land) {
            g = kf ? 0.0 : q;
            rside = static_cast<float>(rside + g);
        } else if (h <= land - x) {
            g = 0.0;
        } else if ((h - (land - x)) * q / x / a + e / delt <= p) {
            if (!kf) {
                rside = static_cast<float>(rside + q - land * q / x);
                hcoef = static_cast<float>(hcoef - q / x);
                g = q * (1.0 - (land - h) / x);
            }
        } else {
            g = kf ? 0.0 : q;
            rside = static_cast<float>(rside + g);
        }
        U.UZETVOL(c, r) = static_cast<float>(e * a + g * delt);
    }
};

}  // namespace

void GWF2UZF1FM(int JPER, int JSTP, int JITER, int JUNSFR, int JUNLAK, int JUN58, int JGRID,
                const water_link::WaterLink& W) {
    (void)JSTP;
    (void)JITER;
    SGWF2UZF1PNT(JGRID);
    GWFUZFMODULE_DATA& U = *GWFUZFMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const float delt = B.DELT;
    int nsub = 1;
    float sublen = delt;
    gwf2uzf1::sub_steps(U.IETOPT, G.ITMUNI, delt, nsub, sublen);
    const bool steady = G.ISSPER(JPER) != 0;
    const gwf2uzf1::WaveList work{U.WDEPTH.data(), U.WTHETA.data(), U.WFLUX.data(),
                                  U.WSPEED.data(), U.WTRAILN.data(), U.WTRAILF.data()};

    gwf2uzf1::each_column(U, [&](int c, int r, int v, int k, float f) {
        U.UZETVOL(c, r) = 0.0f;
        U.UZSEEP(c, r) = 0.0f;
        if (v == 0) return;
        const int l = gwf2uzf1::receiving_layer(U, G, c, r);
        int m = std::abs(v);
        bool kf = false;
        bool wf = false;
        if (JUNLAK > 0 && gwf2uzf1::lake_above(G, W.lakes, c, r, l, kf, wf)) {
            m = std::max(m, l);
        } else if (l < 1) {
            return;
        }
        const gwf2uzf1::ColumnCell x = gwf2uzf1::column_cell(U, G, B, c, r, l, m);
        const double land = static_cast<float>(x.top - 0.5f * U.DEPRDEPTH);
        const double d = x.h - land;
        if (U.UZVKS(c, r) <= 1.0e-30f) return;
        if (wf && d > 0.0) f = 0.0f;
        const float fq = f / U.DEPRDEPTH;
        const float fp = static_cast<float>(
            std::clamp(static_cast<double>(fq) * (U.DEPRDEPTH + land - x.h), 0.0, static_cast<double>(f)));
        FmColumn col{U,    delt, nsub,        sublen,  steady, c,  r, k,  v, x.a,
                     x.h,  land, d,           x.ho - land, x.thick, kf, wf, f, fp,
                     G.RSIDE(c, r, l), G.HCOEF(c, r, l)};
        const double e = col.recharge(work);
        U.UZREJECT(c, r) = static_cast<float>((f - fp) * x.a);
        col.surface_leakage();
        if (U.IETOPT > 0) col.ground_water_et(e);
    });

    if (U.IRUNOPT > 0 && (JUNSFR > 0 || JUNLAK > 0 || JUN58 > 0)) SGWF2UZF1OLF(U, G, JUNSFR, JUNLAK);
}
