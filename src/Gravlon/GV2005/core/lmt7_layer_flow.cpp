// The layer-flow packages' terms in the transport link file.
#include "lmt7_layer_flow.hpp"

#include <span>
#include <utility>

#include "flow_budget.hpp"
#include "gwf2bas7zor.hpp"

namespace lmt7 {

// Computes a step's flow terms from heads and conductances and writes them to the link file, group
// after group. write_flow_terms fills one cell array per term, writes it behind its header and
// reuses the array for the next term, while the LayerFlow passed in supplies what differs between
// packages: layer classes, storage rule and optional face flows. capacity_storage builds such a
// storage rule from the capacity arrays, and write_flow_terms calls it for variable-head cells in
// transient periods.
StorageRule capacity_storage(std::vector<char> convertible, const vesk::Array<float, 3>& sc1,
                             const vesk::Array<float, 3>& sc2) {
    // The flags move into the rule, but sc1 and sc2 are held by reference, so both arrays must
    // outlive it.
    return [convertible = std::move(convertible), &sc1, &sc2](int j, int i, int k, int kt, float tled) -> float {
        const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        const float hs = static_cast<float>(G.HNEW(j, i, k));
        const float hp = G.HPREV(j, i, k);
        if (!convertible[k - 1]) return flow_budget::storage_term(sc1(j, i, k) * tled, hp, hs);
        // kt, not k, selects the secondary capacity: if layers 1 and 3 of three are convertible,
        // layer 3 uses sc2 layer 2.
        return flow_budget::storage_term(sc1(j, i, k) * tled, sc2(j, i, kt) * tled, G.ZBOT(j, i, G.LAYBOT(k) - 1), hp,
                                         hs);
    };
}

void write_flow_terms(const Link& link, int ILNKSS, int KPER, const LayerFlow& lc) {
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL, nr = G.NUMROW, nl = G.NLAY;
    auto buf = GLOBAL::take_cell_terms(G, "LMT7BCF7");
    vesk::Array<double, 3>& B = *buf;
    const auto& IB = G.IBOUND;
    const auto& H = G.HNEW;
    const auto top = [&](int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k) - 1); };
    const auto bot = [&](int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k)); };
    const auto write_all = [&] { real_record(link, std::span<const double>(B.data(), B.size())); };
    // The head of the lower cell of a vertical face, held at its top when
    // the layer is convertible and the head is below it.
    const auto lower_head = [&](int j, int i, int k) -> double {
        const double h = H(j, i, k);
        // An upper head of 30 over a lower cell with head 15 and top 20 gives a difference of 10,
        // not 15.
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
                // With bottom 0, top 20 and head 25 the thickness is 20 in a capped layer and 25
                // in an uncapped one. Active cells of layers without the thickness flag keep -111.
                if (lc.capped[k - 1]) {
                    const float full = top(j, i, k) - bot(j, i, k);
                    if (full < t) t = full;
                }
                B(j, i, k) = t;
            }
    }
    group_header(link, G, "THKSAT");
    write_all();

    // Turned anisotropy gives its face flows unrounded.
    double fl = 0, fr = 0, fb = 0, ff = 0;
    if (nc > 1) {
        // The array still holds the previous term, so it is cleared first; skipped cells and the
        // last column, which has no face to its right, then go out as 0.
        B.fill(0.0);
        for (int k = 1; k <= nl; ++k)
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j < nc; ++j) {
                    if (IB(j, i, k) == 0 || IB(j + 1, i, k) == 0) continue;
                    if (lc.faces) {
                        lc.faces(j, i, k, fl, fr, fb, ff);
                        B(j, i, k) = fr;
                    } else {
                        // The heads are subtracted in double precision and only the difference is
                        // rounded, which keeps small gradients between large heads.
                        B(j, i, k) = static_cast<float>(H(j, i, k) - H(j + 1, i, k)) * G.CONDR(j, i, k);
                    }
                }
        group_header(link, G, "QXX");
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
        group_header(link, G, "QYY");
        write_all();
    }
    if (nl > 1) {
        B.fill(0.0);
        for (int k = 1; k < nl; ++k)
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j <= nc; ++j)
                    if (IB(j, i, k) != 0 && IB(j, i, k + 1) != 0)
                        B(j, i, k) = static_cast<float>(H(j, i, k) - lower_head(j, i, k + 1)) * G.CONDV(j, i, k);
        group_header(link, G, "QZZ");
        write_all();
    }
    // A steady period in a run that is not all steady still writes this group, filled with zeros.
    if (ILNKSS == 0) {
        B.fill(0.0);
        if (G.ISSPER(KPER) == 0) {
            const float tled = 1.0f / GWFBASMODULE::g->DELT;
            int kt = 0;
            for (int k = 1; k <= nl; ++k) {
                // The count has to go up before the cells of layer k are visited, because the
                // storage rule indexes with it.
                if (lc.convertible[k - 1]) ++kt;
                for (int i = 1; i <= nr; ++i)
                    for (int j = 1; j <= nc; ++j)
                        if (IB(j, i, k) > 0) B(j, i, k) = lc.storage(j, i, k, kt, tled);
            }
        }
        group_header(link, G, "STO");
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
                    // Face flows are positive toward the higher index, so those at the J-1 and I-1
                    // faces change sign to count as outflow from this cell.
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
                // Here the constant-head cell is the lower one of the pair, so its own head takes
                // the limit at the top.
                if (k > 1 && IB(j, i, k - 1) != 0)
                    z1 = static_cast<float>(lower_head(j, i, k) - H(j, i, k - 1)) * G.CONDV(j, i, k - 1);
                if (k < nl && IB(j, i, k + 1) != 0)
                    z2 = static_cast<float>(h - lower_head(j, i, k + 1)) * G.CONDV(j, i, k);
                // With head 10, neighbours at 8 and 11 and conductances of 2, the sum is 4 - 2 = 2
                // out of the cell.
                B(j, i, k) = x1 + x2 + y1 + y2 + z1 + z2;
            }
    // The header carries the count, so the cells are counted and summed in a first pass and their
    // records written in a second. With no such cells the header stands alone.
    group_header(link, G, "CNH", n);
    for (int k = 1; k <= nl && n > 0; ++k)
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j)
                if (IB(j, i, k) < 0) Record(link).i(k).i(i).i(j).d(B(j, i, k)).write();
}


}  // namespace lmt7
