// What the block-centred, layer-property and hydrogeologic-unit packages
// show the transport link file of themselves: how they class their layers,
// their storage rule and, for units with turned anisotropy, their horizontal
// face flows. The link file's writer forms the terms from them.
#include "layer_flow_link.hpp"

#include "gwf2bcf7.hpp"
#include "gwf2huf7.hpp"
#include "gwf2lpf7.hpp"

lmt7::LayerFlow LMT7BCF7(int IGRID) {
    SGWF2BCF7PNT(IGRID);
    const GWFBCFMODULE::GWFBCFMODULE_DATA& D = *GWFBCFMODULE::g;
    const int nl = GLOBAL::g->NLAY;
    lmt7::LayerFlow lc;
    for (int k = 1; k <= nl; ++k) {
        const int t = D.LAYCODE(k) % 10;
        lc.thickness.push_back(t == 1 || t == 3);
        lc.capped.push_back(t == 3);
        lc.convertible.push_back(t == 2 || t == 3);
    }
    lc.storage = lmt7::capacity_storage(lc.convertible, D.SC1, D.SCSEC);
    return lc;
}

lmt7::LayerFlow LMT7LPF7(int IGRID) {
    SGWF2LPF7PNT(IGRID);
    const GWFLPFMODULE::GWFLPFMODULE_DATA& D = *GWFLPFMODULE::g;
    const int nl = GLOBAL::g->NLAY;
    lmt7::LayerFlow lc;
    for (int k = 1; k <= nl; ++k) {
        const bool conv = D.LAYTYP(k) != 0;
        lc.thickness.push_back(conv);
        lc.capped.push_back(conv);
        lc.convertible.push_back(conv);
    }
    lc.storage = lmt7::capacity_storage(lc.convertible, D.SS, D.SY);
    return lc;
}

float LMT7HUFSTORAGE(int J, int I, int K, float TLED) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const GWFHUFMODULE::GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    const double hd = G.HNEW(J, I, K);
    const float ho = G.HPREV(J, I, K);
    const float top = G.ZBOT(J, I, G.LAYBOT(K) - 1);
    const float bot = G.ZBOT(J, I, G.LAYBOT(K));
    const double dtop = top;
    const float rho = D.HUFSC1(J, I, K) * TLED;
    // Above the top at both ends of the step the cell stores like a confined
    // one; otherwise the units the water table crossed give up or take
    // their specific yield.
    if (D.LTHUF(K) == 0 || (ho > top && hd > dtop)) return static_cast<float>(rho * (static_cast<double>(ho) - hd));
    float strg = 0.0f;
    if (ho > top) {
        strg = (ho - top) * D.HUFSC1(J, I, K) * TLED;
    } else if (hd > dtop) {
        strg = static_cast<float>(rho * (dtop - hd));
    }
    float coef = 0.0f;
    const float area = static_cast<float>(G.DELR(J) * G.DELC(I));
    SGWF2HUF7SC2(1, J, I, K, top, bot, hd, ho, TLED, coef, strg, area, G.IOUT);
    return strg;
}

lmt7::LayerFlow LMT7HUF7(int INLVDA, int IGRID) {
    SGWF2HUF7PNT(IGRID);
    const GWFHUFMODULE::GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    lmt7::LayerFlow lc;
    for (int k = 1; k <= G.NLAY; ++k) {
        const bool conv = D.LTHUF(k) != 0;
        lc.thickness.push_back(conv);
        lc.capped.push_back(conv);
        lc.convertible.push_back(conv);
    }
    lc.storage = [](int j, int i, int k, int, float tled) { return LMT7HUFSTORAGE(j, i, k, tled); };
    if (INLVDA > 0) {
        lc.faces = [d = &D, g = &G](int j, int i, int k, double& fl, double& fr, double& fb, double& ff) {
            SGWF2HUF7VDF9(i, j, k, d->HUFVDA3, g->HNEW, g->IBOUND, g->NLAY, g->NUMROW, g->NUMCOL, fl, fr, fb, ff);
        };
    }
    return lc;
}
