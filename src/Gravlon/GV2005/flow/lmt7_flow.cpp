// Flow terms of the block-centred, layer-property and hydrogeologic-unit
// packages for the transport link file. The packages differ in how they
// class their layers, in their storage rule and, for units with turned
// anisotropy, in their horizontal face flows; everything else is one writer.
// Cell arithmetic is in single precision as the packages' own budgets do it.
#include "lmt7_flow.hpp"

#include <functional>

#include "gwf2bcf7.hpp"
#include "gwf2huf7.hpp"
#include "gwf2lpf7.hpp"
#include "lmt7.hpp"

namespace {

using StorageRule = std::function<float(int j, int i, int k, int kt, float tled)>;

// How a layer-flow package classes its layers, stores water and, when its
// horizontal flows are not conductance times head difference, gives them.
struct LayerClasses {
    std::vector<char> thickness;   // saturated thickness computed as head - bottom
    std::vector<char> capped;      // and capped at the cell thickness
    std::vector<char> convertible; // lower-head limit and convertible storage
    // Storage rate of variable-head cell (j,i,k); kt counts the convertible
    // layers down to k, tled is 1/DELT.
    StorageRule storage;
    // Flows through the four horizontal faces of a cell (toward J-1, J+1,
    // I-1, I+1, positive toward the higher index); empty: conductances.
    std::function<void(int j, int i, int k, double& fl, double& fr, double& fb, double& ff)> faces;
};

// The storage rule of the block-centred and layer-property packages: a
// primary capacity, and in convertible layers a secondary one below the top.
StorageRule capacity_storage(const std::vector<char>& convertible, const vesk::Array<float, 3>& sc1,
                                            const vesk::Array<float, 3>& sc2) {
    return [&convertible, &sc1, &sc2](int j, int i, int k, int kt, float tled) -> float {
        const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        const float hs = static_cast<float>(G.HNEW(j, i, k));
        const float hp = G.HPREV(j, i, k);
        if (!convertible[k - 1]) {
            const float rho = sc1(j, i, k) * tled;
            return rho * hp - rho * hs;
        }
        const float tp = G.ZBOT(j, i, G.LAYBOT(k) - 1);
        const float rho1 = sc1(j, i, k) * tled;
        const float rho2 = sc2(j, i, kt) * tled;
        const float sold = hp > tp ? rho1 : rho2;
        const float snew = hs > tp ? rho1 : rho2;
        return sold * (hp - tp) + tp * snew - snew * hs;
    };
}

void write_flow_terms(const LayerClasses& lc, int ILNKFM, int ILNKSS, int ILNKUN, int KSTP, int KPER) {
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL, nr = G.NUMROW, nl = G.NLAY;
    const lmt7::Link link{ILNKFM, ILNKUN, KSTP, KPER};
    auto buf = GLOBAL::take_cell_terms(G, "LMT7BCF7");
    vesk::Array<double, 3>& B = *buf;
    const auto& IB = G.IBOUND;
    const auto& H = G.HNEW;
    const auto top = [&](int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k) - 1); };
    const auto bot = [&](int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k)); };
    const auto write_all = [&] { lmt7::real_record(link, std::span<const double>(B.data(), B.size())); };
    // The head of the lower cell of a vertical face, held at its top when
    // the layer is convertible and the head is below it.
    const auto lower_head = [&](int j, int i, int k) -> double {
        const double h = H(j, i, k);
        if (lc.convertible[k - 1] && top(j, i, k) > static_cast<float>(h)) return static_cast<double>(top(j, i, k));
        return h;
    };

    // Saturated thickness.
    for (int k = 1; k <= nl; ++k)
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) B(j, i, k) = IB(j, i, k) == 0 ? static_cast<double>(1.0e30f) : -111.0;
    for (int k = 1; k <= nl; ++k) {
        if (!lc.thickness[k - 1]) continue;
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                if (IB(j, i, k) == 0) continue;
                float t = static_cast<float>(H(j, i, k)) - bot(j, i, k);
                if (lc.capped[k - 1]) {
                    const float full = top(j, i, k) - bot(j, i, k);
                    if (full < t) t = full;
                }
                B(j, i, k) = t;
            }
    }
    lmt7::group_header(link, G, "THKSAT");
    write_all();

    // Turned anisotropy gives its face flows unrounded.
    double fl = 0, fr = 0, fb = 0, ff = 0;
    if (nc > 1) {
        B.fill(0.0);
        for (int k = 1; k <= nl; ++k)
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j < nc; ++j) {
                    if (IB(j, i, k) == 0 || IB(j + 1, i, k) == 0) continue;
                    if (lc.faces) {
                        lc.faces(j, i, k, fl, fr, fb, ff);
                        B(j, i, k) = fr;
                    } else {
                        B(j, i, k) = static_cast<float>(H(j, i, k) - H(j + 1, i, k)) * G.CONDR(j, i, k);
                    }
                }
        lmt7::group_header(link, G, "QXX");
        write_all();
    }
    if (nr > 1) {
        B.fill(0.0);
        for (int k = 1; k <= nl; ++k)
            for (int i = 1; i < nr; ++i)
                for (int j = 1; j <= nc; ++j) {
                    if (IB(j, i, k) == 0 || IB(j, i + 1, k) == 0) continue;
                    if (lc.faces) {
                        lc.faces(j, i, k, fl, fr, fb, ff);
                        B(j, i, k) = ff;
                    } else {
                        B(j, i, k) = static_cast<float>(H(j, i, k) - H(j, i + 1, k)) * G.CONDC(j, i, k);
                    }
                }
        lmt7::group_header(link, G, "QYY");
        write_all();
    }
    if (nl > 1) {
        B.fill(0.0);
        for (int k = 1; k < nl; ++k)
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j <= nc; ++j)
                    if (IB(j, i, k) != 0 && IB(j, i, k + 1) != 0)
                        B(j, i, k) = static_cast<float>(H(j, i, k) - lower_head(j, i, k + 1)) * G.CONDV(j, i, k);
        lmt7::group_header(link, G, "QZZ");
        write_all();
    }
    if (ILNKSS == 0) {
        B.fill(0.0);
        if (G.ISSPER(KPER) == 0) {
            const float tled = 1.0f / GWFBASMODULE::g->DELT;
            int kt = 0;
            for (int k = 1; k <= nl; ++k) {
                if (lc.convertible[k - 1]) ++kt;
                for (int i = 1; i <= nr; ++i)
                    for (int j = 1; j <= nc; ++j)
                        if (IB(j, i, k) > 0) B(j, i, k) = lc.storage(j, i, k, kt, tled);
            }
        }
        lmt7::group_header(link, G, "STO");
        write_all();
    }

    // Constant-head cells: their net flow into the neighbours.
    B.fill(0.0);
    int n = 0;
    for (int k = 1; k <= nl; ++k)
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                if (IB(j, i, k) >= 0) continue;
                ++n;
                const double h = H(j, i, k);
                float x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
                if (lc.faces) {
                    lc.faces(j, i, k, fl, fr, fb, ff);
                    if (j > 1 && IB(j - 1, i, k) != 0) x1 = -static_cast<float>(fl);
                    if (j < nc && IB(j + 1, i, k) != 0) x2 = static_cast<float>(fr);
                    if (i > 1 && IB(j, i - 1, k) != 0) y1 = -static_cast<float>(fb);
                    if (i < nr && IB(j, i + 1, k) != 0) y2 = static_cast<float>(ff);
                } else {
                    if (j > 1 && IB(j - 1, i, k) != 0) x1 = static_cast<float>(h - H(j - 1, i, k)) * G.CONDR(j - 1, i, k);
                    if (j < nc && IB(j + 1, i, k) != 0) x2 = static_cast<float>(h - H(j + 1, i, k)) * G.CONDR(j, i, k);
                    if (i > 1 && IB(j, i - 1, k) != 0) y1 = static_cast<float>(h - H(j, i - 1, k)) * G.CONDC(j, i - 1, k);
                    if (i < nr && IB(j, i + 1, k) != 0) y2 = static_cast<float>(h - H(j, i + 1, k)) * G.CONDC(j, i, k);
                }
                if (k > 1 && IB(j, i, k - 1) != 0)
                    z1 = static_cast<float>(lower_head(j, i, k) - H(j, i, k - 1)) * G.CONDV(j, i, k - 1);
                if (k < nl && IB(j, i, k + 1) != 0)
                    z2 = static_cast<float>(h - lower_head(j, i, k + 1)) * G.CONDV(j, i, k);
                B(j, i, k) = x1 + x2 + y1 + y2 + z1 + z2;
            }
    lmt7::group_header(link, G, "CNH", n);
    for (int k = 1; k <= nl && n > 0; ++k)
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j)
                if (IB(j, i, k) < 0) lmt7::Record(link).i(k).i(i).i(j).d(B(j, i, k)).write();
}

}  // namespace

void LMT7BCF7(int ILNKFM, int ILNKSS, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    const GWFBCFMODULE::GWFBCFMODULE_DATA& D = *GWFBCFMODULE::g;
    const int nl = GLOBAL::g->NLAY;
    LayerClasses lc;
    for (int k = 1; k <= nl; ++k) {
        const int t = D.LAYCODE(k) % 10;
        lc.thickness.push_back(t == 1 || t == 3);
        lc.capped.push_back(t == 3);
        lc.convertible.push_back(t == 2 || t == 3);
    }
    lc.storage = capacity_storage(lc.convertible, D.SC1, D.SCSEC);
    write_flow_terms(lc, ILNKFM, ILNKSS, ILNKUN, KSTP, KPER);
}

void LMT7LPF7(int ILNKFM, int ILNKSS, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2LPF7PNT(IGRID);
    const GWFLPFMODULE::GWFLPFMODULE_DATA& D = *GWFLPFMODULE::g;
    const int nl = GLOBAL::g->NLAY;
    LayerClasses lc;
    for (int k = 1; k <= nl; ++k) {
        const bool conv = D.LAYTYP(k) != 0;
        lc.thickness.push_back(conv);
        lc.capped.push_back(conv);
        lc.convertible.push_back(conv);
    }
    lc.storage = capacity_storage(lc.convertible, D.SS, D.SY);
    write_flow_terms(lc, ILNKFM, ILNKSS, ILNKUN, KSTP, KPER);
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

void LMT7HUF7(int ILNKFM, int ILNKSS, int ILNKUN, int KSTP, int KPER, int INLVDA, int IGRID) {
    SGWF2HUF7PNT(IGRID);
    const GWFHUFMODULE::GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    LayerClasses lc;
    for (int k = 1; k <= G.NLAY; ++k) {
        const bool conv = D.LTHUF(k) != 0;
        lc.thickness.push_back(conv);
        lc.capped.push_back(conv);
        lc.convertible.push_back(conv);
    }
    lc.storage = [](int j, int i, int k, int, float tled) { return LMT7HUFSTORAGE(j, i, k, tled); };
    if (INLVDA > 0) {
        lc.faces = [&](int j, int i, int k, double& fl, double& fr, double& fb, double& ff) {
            SGWF2HUF7VDF9(i, j, k, D.HUFVDA3, G.HNEW, G.IBOUND, G.NLAY, G.NUMROW, G.NUMCOL, fl, fr, fb, ff);
        };
    }
    write_flow_terms(lc, ILNKFM, ILNKSS, ILNKUN, KSTP, KPER);
}
