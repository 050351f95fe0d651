// The soil profiles the crop model and the root oxygen model read: the
// post-processor's compartments, their heads (cm) and temperatures per
// unit, refreshed after every step of the post-processor.
#include <cstdlib>

#include "postvdx.hpp"
#include "tvk_data.hpp"
#include "vdx1topcrop.hpp"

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
    vdx::cropside().PROF = &c;
}

}  // namespace postvdx
