// The soil profiles the crop model and the root oxygen model read: the
// post-processor's compartments, their heads (cm) and temperatures per
// unit, refreshed after every step of the post-processor.
#include <cstdlib>
#include <string>

#include "postvdx.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1crpsoil.hpp"
#include "vdx1infga.hpp"
#include "vdx1tabfun.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1var.hpp"

namespace postvdx {

void POSTVDX_CROPPROFILE() {
    const POSTVDXVAR_T& p = postvdxvar();
    const PVDXSELECT_T& sel = pvdxselect();
    const POSTVDXSWITCH_T& sw = postvdxswitch();
    static vdx::POSTPROF_T prof;
    vdx::POSTPROF_T& c = prof;
    const int nu = p.NUKP, nc = p.NCP, ns = p.NSOILU;
    if (nc < 1 || nu < 1) return;
    c.ME.assign(static_cast<std::size_t>(sel.NSVATMAX_P), 0);
    for (int n = 1; n <= sel.NSVATMAX_P && n <= sel.ME.size(); ++n) c.ME[static_cast<std::size_t>(n - 1)] = sel.ME(n);
    c.ZAGG.assign(static_cast<std::size_t>(nc), 0.0);
    c.DZAGG = c.ZAGG;
    for (int j = 1; j <= nc; ++j) {
        c.ZAGG[static_cast<std::size_t>(j - 1)] = p.ZAGG(j);
        c.DZAGG[static_cast<std::size_t>(j - 1)] = p.DZAGG(j);
    }
    int nl = 1;
    for (int s = 1; s <= ns; ++s) nl = std::max(nl, p.NLAYSOIL(s));
    if (!c.LAYAGG.allocated() || c.LAYAGG.extent(1) != ns || c.LAYAGG.extent(2) != nc) c.LAYAGG.allocate(ns, nc);
    if (!c.NLAYS.allocated() || c.NLAYS.extent(1) != ns) c.NLAYS.allocate(ns);
    for (auto* a : {&c.BDLAY, &c.PFRAC1, &c.PFRAC2, &c.PFRAC3, &c.PFRAC4})
        if (!a->allocated() || a->extent(1) != ns || a->extent(2) != nl) a->allocate(ns, nl);
    for (int s = 1; s <= ns; ++s) {
        c.NLAYS(s) = p.NLAYSOIL(s);
        for (int j = 1; j <= nc; ++j) c.LAYAGG(s, j) = p.LAYAGG(s, j);
        for (int l = 1; l <= std::min(nl, p.NLAYSOIL(s)); ++l) {
            c.BDLAY(s, l) = p.BDLAY(s, l);
            c.PFRAC1(s, l) = p.FORGLAY(s, l);
            c.PFRAC2(s, l) = p.FMINALAY(s, l);
            c.PFRAC3(s, l) = p.FMINBLAY(s, l);
            c.PFRAC4(s, l) = p.FCLAYLAY(s, l);
        }
    }
    for (auto* a : {&c.HAGGCM, &c.PVDXPROF, &c.TEMPC})
        if (!a->allocated() || a->extent(1) != nu || a->extent(2) != nc) a->allocate(nu, nc);
    if (!c.THETAPOST.allocated() || c.THETAPOST.extent(1) != nu || c.THETAPOST.extent(2) != nc)
        c.THETAPOST.allocate(nu, nc);
    // The oxygen steps average the heads over their interval; between two
    // post-processing steps the head is the step's.
    const float nper = static_cast<float>(std::max(vdx::tvkctrl().POSTVDXO2_OPT, 1));
    for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nc; ++j) {
            c.HAGGCM(i, j) = 100.0f * p.HAGG(i, j);
            c.PVDXPROF(i, j) = nper * c.HAGGCM(i, j);
            c.TEMPC(i, j) = p.TEMPC.allocated() ? p.TEMPC(i, j) : 0.0f;
        }
    c.DOTEMPR = sw.DOTEMPR;
    // The wetting front of the infiltration needs the moisture of every
    // unit's compartments, not only of those with a crop: the moisture the
    // soil functions give at the compartment's head, as the crop hand-over
    // writes it for its own units.
    if (vdx::tvkctrl().INFILTRATION_MDL == 1 && vdx::unsatb().NSPTAB > 0) {
        const vdx::UNSATB_T& u = vdx::unsatb();
        for (int i = 1; i <= nu; ++i) {
            const int s = p.ISOIL_M(i);
            if (s < 1 || s > ns) continue;
            for (int j = 1; j <= nc; ++j) {
                const int node = u.LAYHZN(s, c.LAYAGG(s, j));
                c.THETAPOST(i, j) = node >= 1 ? vdx::WATCON(node, c.HAGGCM(i, j), 1) : 0.0;
            }
        }
    }
    vdx::cropside().PROF = &c;
}

const std::vector<vdx::GACOLUMN>* POSTVDX_GACOLUMNS() {
    static std::vector<vdx::GACOLUMN> cols;
    const vdx::POSTPROF_T* prof = vdx::cropside().PROF;
    if (prof == nullptr || !prof->THETAPOST.allocated()) return nullptr;
    const vdx::POSTPROF_T& P = *prof;
    const vdx::UNSATB_T& u = vdx::unsatb();
    const vdx::TVKVAR_T& t = vdx::tvkvar();
    const vdx::VDX1VAR_T& x = vdx::vdx1var();
    const int nc = static_cast<int>(P.ZAGG.size());
    auto stop = [&](int k, const std::string& why) {
        const std::string l = vdx::ld("Green-Ampt infiltration: " + why + ", k=" + std::to_string(t.EK(k)));
        vdx::con_line(l);
        vdx::log_line(l);
        vdx::log_flush();
        vdx::KILL_PROCESS(-1);
    };
    if (u.NSPTAB < 1) stop(1, "no tabulated soil functions (hznpar_humex.csv and its _sptab.csv files)");
    cols.resize(static_cast<std::size_t>(t.NUK));
    for (int k = 1; k <= t.NUK; ++k) {
        vdx::GACOLUMN& col = cols[static_cast<std::size_t>(k - 1)];
        const int e = t.EK(k);
        const int me = e >= 1 && e <= static_cast<int>(P.ME.size()) ? std::abs(P.ME[static_cast<std::size_t>(e - 1)]) : 0;
        const int s = x.ISOILSV(k);
        if (me < 1 || me > P.THETAPOST.extent(1)) stop(k, "the unit has no profile of the post-processor");
        if (s < 1 || s > P.NLAYS.extent(1)) stop(k, "soil unit " + std::to_string(s) + " has no profile");
        for (auto* a : {&col.DZAGG, &col.ZAGG, &col.THETA, &col.THETAS, &col.KS}) a->resize(static_cast<std::size_t>(nc));
        for (auto* a : {&col.CLAY, &col.SAND1, &col.SAND2}) a->resize(static_cast<std::size_t>(nc));
        for (int j = 1; j <= nc; ++j) {
            const auto i = static_cast<std::size_t>(j - 1);
            const int l = P.LAYAGG(s, j);
            const int node = l >= 1 ? u.LAYHZN(s, l) : 0;
            if (node < 1) stop(k, "soil layer " + std::to_string(l) + " of soil unit " + std::to_string(s) +
                                      " has no tabulated soil functions");
            col.DZAGG[i] = P.DZAGG[i];
            col.ZAGG[i] = P.ZAGG[i];
            col.THETA[i] = P.THETAPOST(me, j);
            col.THETAS[i] = u.SPTAB(2, node, u.NSPTAB);
            col.KS[i] = 0.01 * u.SPTAB(3, node, u.NSPTAB);
            // The layer's fractions are organic matter, the two non-clay
            // mineral classes and clay: the front's suction takes clay and
            // the two mineral classes as its sand.
            float forg = 0.0f, fmina = 0.0f, fminb = 0.0f, fclay = 0.0f;
            vdx::VDX1GETPFRACTIONSIHO(P, forg, fmina, fminb, fclay, s, l);
            col.CLAY[i] = fclay;
            col.SAND1[i] = fmina;
            col.SAND2[i] = fminb;
        }
    }
    return &cols;
}

}  // namespace postvdx
