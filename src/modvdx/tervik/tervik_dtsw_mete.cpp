#include "tervik_dtsw_mete.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fio_units.hpp"
#include "lusetb.hpp"
#include "printma.hpp"
#include "tervik_start.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1penmon.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

// A negative input value of the sub-step, reported once in info_mete.out.
void dtsw_report(int k, const char* what, const char* desc, float value) {
    const TVKCTRL_T& c = tvkctrl();
    const int u = c.LUNINFOMETE;
    if (u <= 0 || !fio::is_open(u)) return;
    fio::write_line(u, "iyac=" + fmt1("I5", c.IYEAR) + "  tdac=" + fmt1("F6.1", c.TDAY) + "  k=" + fmt1("I10", k) +
                           what + fmt1(desc, value));
    fio::unit(u).flush();
}

// The value of variable VAR for SVAT I: its station's, or its grid cell's
// (precipitation has a grid of its own). Inline in the sweeps, which take
// it once per SVAT and variable.
[[gnu::always_inline]] inline float mete_value(const METEVAR_T& m, const TVKVAR_T& v, bool grid, int var, int i) {
    const auto w = static_cast<std::size_t>(var);
    if (!grid) return m.METESTCUR[w](m.MSTATSV(i));
    const int e = v.EK(i);
    if (var == PREC) return m.METEGRCUR[w](m.PRECROW(e), m.PRECCOL(e));
    return m.METEGRCUR[w](m.ETREFROW(e), m.ETREFCOL(e));
}

// The arrays of the sub-step's forcing, held as views over the sweeps: a
// store through an array itself has the compiler read the descriptors of
// all the others again.
#define METE_ARRAYS(X)                                                                                        \
    X(ALBEDOSV) X(ALBSOILSV) X(ALTSV) X(EBSPOTSV) X(EICPOTSV) X(EPDPOTSV) X(ETREFSV) X(FEBS) X(FEIC) X(FEPD)   \
    X(FT) X(FTCROPSV) X(HMEASSV) X(HTPMSV) X(HTVG) X(HUMGWSV) X(HUMSV) X(ISVACT) X(LAI) X(LAIPMSV) X(LATSV)   \
    X(LPMSV) X(LUSV) X(NRELGWSV) X(NRELSV) X(PINSV) X(PSV) X(RADGWSV) X(RADSUMSV) X(RADSV) X(RNTGWSV)        \
    X(RNTSV) X(RSCSV) X(RSOILSV) X(RSWSV) X(SCPMSV) X(SLCV) X(TEMPGWSV) X(TEMPSUMSV) X(TEMPSV) X(TMAXDSV)     \
    X(TMAXRSV) X(TMAXSV) X(TMINDSV) X(TMINRSV) X(TMINSV) X(TPOTSV) X(WINDGWSV) X(WINDSV)

struct MeteArrays {
#define METE_VIEW(a) decltype(std::declval<VDX1VAR_T&>().a.view()) a;
    METE_ARRAYS(METE_VIEW)
#undef METE_VIEW
};

MeteArrays mete_arrays(VDX1VAR_T& v) {
#define METE_TAKE(a) v.a.view(),
    return {METE_ARRAYS(METE_TAKE)};
#undef METE_TAKE
}
#undef METE_ARRAYS

// SVATs per block of the sub-step's forcing: a page of each array, the some
// twenty arrays of a block well inside the core's own cache.
constexpr int kMeteBlock = 1024;

// The passes of the sub-step's forcing over one SVAT, and what they all
// read: the models chosen, the sub-steps of the day and where each SVAT's
// weather comes from. Each pass reads only its own SVAT's values set before
// it. Inlined into the sweeps, as the views must stay in registers there.
struct MeteStep {
    const TVKCTRL_T& c;
    const TVKVAR_T& v;
    const METEVAR_T& m;
    const LUSETB_T& lu;
    const MeteArrays x;
    const int etmdl, vgmdl, nud, idtsw;
    const float fnud, dtsw;
    const bool grid;
    // Only these models read a minimum and maximum temperature; without them
    // both keep their start of zero all run, and so do the day's extremes.
    const bool extremes;

    MeteStep(const TVKCTRL_T& ctrl, VDX1VAR_T& xv, int IDTSW)
        : c(ctrl), v(tvkvar()), m(metevar()), lu(lusetb()), x(mete_arrays(xv)), etmdl(c.EVAPOTRANSPIRATION_MDL),
          vgmdl(c.VEGETATION_MDL), nud(std::max(c.NDTSW, 1)), idtsw(IDTSW), fnud(static_cast<float>(nud)),
          dtsw(static_cast<float>(c.DTSW)), grid(m.METEGRID != 0), extremes(etmdl >= 2 || vgmdl >= 2) {}

    [[gnu::always_inline]] float value(int var, int i) const { return mete_value(m, v, grid, var, i); }

    [[gnu::always_inline]] void crop_factors(int i) const {
        x.TPOTSV(i) = x.FT(i) * x.ETREFSV(i);
        x.EICPOTSV(i) = x.FEIC(i) * x.ETREFSV(i);
        x.EBSPOTSV(i) = x.FEBS(i) * x.ETREFSV(i);
        x.EPDPOTSV(i) = x.FEPD(i) * x.ETREFSV(i);
    }

    // The reference surface, or a land use without parameters of its own.
    [[gnu::always_inline]] bool reference(int i) const { return etmdl == 2 || lu.ALBEDOLU(x.LUSV(i)) <= 0.0f; }

    // Precipitation, temperatures and the reference evapotranspiration; a
    // negative precipitation, or a negative measured evapotranspiration,
    // is reported and taken as 0.
    [[gnu::always_inline]] void weather(int i) const {
        x.PSV(i) = m.PFACSV(i) * value(PREC, i);
        x.TEMPSV(i) = value(TEMP, i);
        if (extremes) {
            x.TMINSV(i) = value(TEMPMN, i);
            x.TMAXSV(i) = value(TEMPMX, i);
        }
        if (x.PSV(i) < -1.0e-5f) {
            dtsw_report(i, "  P=", "F10.6", x.PSV(i));
            x.PSV(i) = 0.0f;
        }
        x.PINSV(i) = x.PSV(i);
        x.ETREFSV(i) = m.ETFACSV(i) * value(EVGR, i);
        if (etmdl == 1 && x.ETREFSV(i) < -1.0e-5f) {
            dtsw_report(i, "  E=", "F10.2", x.ETREFSV(i));
            x.ETREFSV(i) = 0.0f;
        }
    }

    // What the Penman-Monteith evapotranspiration reads: radiation,
    // humidity and wind, the station's place, and the surface (the
    // reference grass, or the land use and its crop), with the day's sums.
    [[gnu::always_inline]] void surface(int i) const {
        x.NRELSV(i) = value(NREL, i);
        // The input gives MJ/m2/d; the evapotranspiration and the
        // output take J/m2/d (the output shows a thousandth as kJ),
        // so a factor of 1000 would leave the net radiation a
        // thousand times short.
        x.RADSV(i) = 1.0e6f * value(RAD, i);
        x.HUMSV(i) = value(HUM, i);
        x.WINDSV(i) = value(WIND, i);
        const int s = m.MSTATSV(i);
        x.LATSV(i) = m.METELAT(s);
        x.ALTSV(i) = m.METEALT(s);
        x.HMEASSV(i) = m.METEZMEASW(s);
        if (reference(i)) {
            x.RSOILSV(i) = 1.0e6f;
            x.LAIPMSV(i) = 3.0f;
            x.HTPMSV(i) = 0.12f;
            x.ALBEDOSV(i) = 0.23f;
            x.ALBSOILSV(i) = 1.0f;
            x.SCPMSV(i) = 1.0f;
            x.RSCSV(i) = 70.0f;
            x.RSWSV(i) = 70.0f;
        } else if (etmdl == 3) {
            const int l = x.LUSV(i);
            x.ALBSOILSV(i) = c.RCSOIL;
            x.RSOILSV(i) = lu.RSOILLU(l);
            x.HTPMSV(i) = x.HTVG(i);
            if (x.LAI(i) >= 0.0f) x.SLCV(i) = 1.0f - std::exp(-lu.KDIFLU(l) * lu.KDIRLU(l) * x.LAI(i));
            x.SCPMSV(i) = x.SLCV(i);
            x.LAIPMSV(i) = x.LAI(i);
            x.ALBEDOSV(i) = lu.ALBEDOLU(l);
            x.RSCSV(i) = lu.RSCLU(l);
            x.RSWSV(i) = lu.RSWLU(l);
        }
        x.RADGWSV(i) += x.RADSV(i) / fnud;
        x.HUMGWSV(i) += x.HUMSV(i) / fnud;
        x.WINDGWSV(i) += x.WINDSV(i) / fnud;
        x.RADSUMSV(i) += x.RADSV(i) * dtsw;
    }

    // The flow step's mean temperature, the day's sum and the day's
    // extremes.
    [[gnu::always_inline]] void temperatures(int i) const {
        if (x.TEMPSV(i) > -9999.0f) {
            x.TEMPGWSV(i) += x.TEMPSV(i) / fnud;
        } else {
            x.TEMPGWSV(i) = -9999.0f;
        }
        x.TEMPSUMSV(i) += x.TEMPSV(i) * dtsw;
        if (!extremes) return;
        // Hourly sub-steps without a minimum temperature: the day's
        // extremes are those of the hourly means.
        if (nud == 24 && x.TMINSV(i) < -9998.0f) {
            if (idtsw == 1) {
                x.TMINRSV(i) = 9999.0f;
                x.TMAXRSV(i) = -9999.0f;
            }
            x.TMINRSV(i) = std::min(x.TMINRSV(i), x.TEMPSV(i));
            x.TMAXRSV(i) = std::max(x.TMAXRSV(i), x.TEMPSV(i));
            if (idtsw == 24) {
                x.TMINDSV(i) = x.TMINRSV(i);
                x.TMAXDSV(i) = x.TMAXRSV(i);
            }
            x.TMINSV(i) = x.TEMPSV(i);
            x.TMAXSV(i) = x.TEMPSV(i);
        } else {
            x.TMINDSV(i) = x.TMINSV(i);
            x.TMAXDSV(i) = x.TMAXSV(i);
        }
    }

    // The Penman-Monteith evapotranspiration of every active SVAT, and the
    // potentials and flow-step means that follow from it.
    void penman_monteith() const {
        for (int k = 1; k <= v.NXK; ++k)
            if (x.ISVACT(k) > 0) x.LPMSV(k) = 1;
        VDX1PENMON(c.IDAYNR);
        for (int i = 1; i <= v.NUK; ++i) {
            if (x.ISVACT(i) <= 0) continue;
            if (x.LPMSV(i) != 0) {
                if (reference(i)) {
                    // A measured reference evapotranspiration stands; the
                    // computed one only fills sub-steps without one.
                    if (x.ETREFSV(i) < 0.0f) x.ETREFSV(i) = m.ETFACSV(i) * x.TPOTSV(i);
                    crop_factors(i);
                } else if (vgmdl == 3) {
                    x.TPOTSV(i) *= x.FTCROPSV(i);
                }
            }
            x.NRELGWSV(i) += x.NRELSV(i) / fnud;
            x.RNTGWSV(i) += x.RNTSV(i) / fnud;
        }
    }
};

}  // namespace

void TERVIK_DTSW_METE(int IDTSW, int& IERR) {
    IERR = 0;
    VDX1VAR_T& xv = vdx1var();
    const MeteStep step(tvkctrl(), xv, IDTSW);
    const int etmdl = step.etmdl;

    // The SVATs go block by block, each block in passes over a handful of
    // arrays instead of one pass over some twenty: a block's arrays stay in
    // the cache from one pass to the next, and memory serves a few streams
    // at a time. The reports of negative input keep their order in one pass.
    if (etmdl >= 2) xv.STEPMARKS |= kStepMarkWeather;
    for (int k0 = 1; k0 <= step.v.NUK; k0 += kMeteBlock) {
        const int k1 = std::min(step.v.NUK, k0 + kMeteBlock - 1);
        auto each = [&](auto&& f) {
            for (int i = k0; i <= k1; ++i)
                if (step.x.ISVACT(i) > 0) f(i);
        };
        each([&](int i) { step.weather(i); });
        each([&](int i) {
            if (etmdl == 1 || step.lu.ALBEDOLU(step.x.LUSV(i)) <= 0.0f) step.crop_factors(i);
        });
        if (etmdl >= 2) each([&](int i) { step.surface(i); });
        each([&](int i) { step.temperatures(i); });
    }
    if (etmdl >= 2) step.penman_monteith();

    // The post-processor is set up once per simulation, after the forcing
    // of its first sub-step exists.
    TVKCTRL_T& cw = tvkctrl();
    if (!cw.LPVDXINIT) {
        cw.LPVDXINIT = true;
        if (cw.POSTVDX_OPT != 0) PRNMA(0, IERR);
        if (IERR == 0) tervik_detail::keep_setup_files();
    }
}

}  // namespace vdx
