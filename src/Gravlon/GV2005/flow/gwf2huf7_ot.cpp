// End-of-step output of the HUF2 package: heads at the middle of every
// hydrogeologic unit, interpolated from the layer heads through the unit's
// vertical conductivity, and the flows of the cell faces and constant-head
// cells split among the units.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gwf2huf7.hpp"
#include "gwf2huf7_internal.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"
#include "utl7_list_internal.hpp"
#include "vuv7mpiutl.hpp"

using GLOBAL::GLOBAL_DATA;
using GWFHUFMODULE::GWFHUFMODULE_DATA;
using utl7_list::detail::iw;

namespace {

// Turns the solved heads of one time step into values per hydrogeologic unit and hands them to the
// listing and the output files. The entry routine makes the grid current, stops early when there
// is no usable solution, then runs the head pass followed by the two flow passes. The passes share
// HUFUNITHK as their result buffer, so the heads must be printed and saved before the
// constant-head pass overwrites them, and each flow term must be saved before the next one is
// computed. UNTHK, UNTVK, UNTHANI and UNTKDEP are scratch arrays refilled for the column or cell
// in hand, and hold nothing lasting between calls.
constexpr const char* kHufHeadLabel = "     HEAD IN HGU";

// Index sort of n keys key(1..n) ascending: straight
// insertion for short ranges, median-of-three partitions otherwise. The
// stack of pending ranges grows as it needs.
template <class Key>
void huf_index_sort(int n, Key key, std::vector<int>& index) {
    index.resize(static_cast<std::size_t>(n) + 1);
    for (int m = 1; m <= n; ++m) index[static_cast<std::size_t>(m)] = m;
    auto ix = [&](int m) -> int& { return index[static_cast<std::size_t>(m)]; };
    std::vector<std::pair<int, int>> stack;
    int l = 1;
    int r = n;
    for (;;) {
        // Ranges of up to seven entries are finished by insertion. When no range is pending after
        // that, the whole index is in order.
        if (r - l < 7) {
            for (int jj = l + 1; jj <= r; ++jj) {
                const int it = ix(jj);
                const float a = key(it);
                int ii = jj - 1;
                for (; ii >= l; --ii) {
                    if (key(ix(ii)) <= a) break;
                    ix(ii + 1) = ix(ii);
                }
                ix(ii + 1) = it;
            }
            if (stack.empty()) return;
            l = stack.back().first;
            r = stack.back().second;
            stack.pop_back();
            continue;
        }
        const int k = (l + r) / 2;
        // The middle entry goes to l+1 and the three swaps leave key(l) <= key(l+1) <= key(r). The
        // two scans below have no bounds test: they rely on the entries at l+1 and r to stop them,
        // so these swaps must come first.
        std::swap(ix(k), ix(l + 1));
        if (key(ix(l)) > key(ix(r))) std::swap(ix(l), ix(r));
        if (key(ix(l + 1)) > key(ix(r))) std::swap(ix(l + 1), ix(r));
        if (key(ix(l)) > key(ix(l + 1))) std::swap(ix(l), ix(l + 1));
        int i = l + 1;
        int j = r;
        const int pivot = ix(l + 1);
        const float a = key(pivot);
        for (;;) {
            do {
                ++i;
            } while (key(ix(i)) < a);
            do {
                --j;
            } while (key(ix(j)) > a);
            if (j < i) break;
            std::swap(ix(i), ix(j));
        }
        // j now marks the last entry that is not above the pivot, so exchanging it with slot l+1
        // puts the pivot in its final place, and neither remaining part includes it.
        ix(l + 1) = ix(j);
        ix(j) = pivot;
        // The longer part is put aside and the shorter one is sorted next, which keeps the stack
        // to about log2(n) ranges even for badly split input.
        if (r - i + 1 >= j - l) {
            stack.emplace_back(i, r);
            r = j - 1;
        } else {
            stack.emplace_back(l, j - 1);
            l = i;
        }
    }
}

// Heads at the middle of the units into HUFUNITHK.
void huf_unit_heads(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, float hnoflo) {
    const int nl = G.NLAY;
    const int nu = D.NHGU;
    std::vector<int> order;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            // Ascending by top elevation, so the loop over n below runs backwards to go downward.
            // Units of equal top may come in either order.
            huf_index_sort(nu, [&](int u) { return D.HUFGEOM(j, i, u, 1); }, order);
            D.UNTHK.fill(0.0f);
            D.UNTVK.fill(0.0f);
            D.UNTKDEP.fill(0.0f);
            UHUF7POP(D.UNTHK, "HK  ", i, j, 0, G.IOUT);
            // UNTVK serves both VK and VANI: for a unit with HUFVANI zero it is read as a
            // conductivity, otherwise as the ratio of horizontal to vertical conductivity. A
            // positive HUFVANI is the fallback ratio where the slot is still zero.
            UHUF7POP(D.UNTVK, "VK  ", i, j, 0, G.IOUT);
            UHUF7POP(D.UNTVK, "VANI", i, j, 0, G.IOUT);
            UHUF7POP(D.UNTKDEP, "KDEP", i, j, 0, G.IOUT);
            for (int u = 1; u <= nu; ++u) {
                if (D.HUFVANI(u) > 0.0f && D.UNTVK(u) == 0.0f) D.UNTVK(u) = D.HUFVANI(u);
                // A unit no head reaches shows the no-flow head, not an
                // earlier step's value.
                D.HUFUNITHK(j, i, u) = hnoflo;
            }
            const double area = G.DELR(j) * G.DELC(i);
            auto centre_top = [&](int k) { return gwf2huf7::detail::head_limited_top(G, D, j, i, k, true); };
            // The centre of the layer's saturated part, since the top is lowered to the head in a
            // convertible layer. m_of below uses the full layer thickness instead, so the two
            // differ where the head is under the layer top.
            auto c_of = [&](int k) { return (centre_top(k) + gwf2huf7::detail::layer_bot(G, j, i, k)) / 2.0f; };
            auto d_of = [&](int k) { return (gwf2huf7::detail::layer_bot(G, j, i, k) + G.ZBOT(j, i, G.LAYBOT(k) + 1)) / 2.0f; };
            auto m_of = [&](int k) { return (gwf2huf7::detail::layer_top(G, j, i, k) + gwf2huf7::detail::layer_bot(G, j, i, k)) / 2.0f; };
            // Downward flux per unit area between layers a and a+1, positive when the upper head
            // is higher. With heads 20 and 18, CONDV 5 and area 100 it is 2 * 5 / 100 = 0.1. The
            // argument must be at most nl-1, because it reads layer a+1.
            auto q_of = [&](int a) { return (G.HNEW(j, i, a) - G.HNEW(j, i, a + 1)) * G.CONDV(j, i, a) / area; };
            // Set once some unit above has left its bottom head in the slot below. From then on a
            // unit within one interval starts from that head rather than from a layer head.
            bool carried = false;
            for (int n = nu; n >= 1; --n) {
                const int u = order[static_cast<std::size_t>(n)];
                const int next = n > 1 ? order[static_cast<std::size_t>(n - 1)] : 0;
                const float top = D.HUFGEOM(j, i, u, 1);
                const float thk = D.HUFGEOM(j, i, u, 2);
                const float bot = top - thk;
                const float mid = top - 0.5f * thk;
                // A unit of zero thickness loses no head, so it passes the carried value straight
                // to the unit below. Its own slot is reset to the no-flow head only after the
                // column is done.
                if (thk == 0.0f) {
                    if (!carried) {
                        D.HUFUNITHK(j, i, u) = hnoflo;
                    } else if (next != 0) {
                        D.HUFUNITHK(j, i, next) = D.HUFUNITHK(j, i, u);
                    }
                    continue;
                }
                // A single layer has no vertical head difference from which to derive a flux.
                if (nl == 1) {
                    D.HUFUNITHK(j, i, u) = hnoflo;
                    continue;
                }
                // Interval k runs from the centre of layer k to that of layer k+1, and kt is the
                // interval holding the unit's top. With centres at 90 and 70, a unit from 85 to 75
                // gets kt = 1. A unit whose top is above a centre it crosses also starts there,
                // while one lying wholly above the centre ends the search with no result.
                int kt = 0;
                bool none = false;
                for (int k = 1; k <= nl - 1 && kt == 0 && !none; ++k) {
                    if (G.IBOUND(j, i, k) == 0 || G.IBOUND(j, i, k + 1) == 0) continue;
                    const float c = c_of(k);
                    if (top > c && bot >= c) {
                        none = true;
                    } else if ((top > c && c > bot) || (c >= top && top >= d_of(k))) {
                        kt = k;
                    }
                }
                // kb is the interval holding the unit's bottom. A bottom below the last centre
                // gives kb = nl, which is no interval but the last layer: with centres at 90 and
                // 70 in two layers, a unit from 75 to 65 gets kt = 1 and kb = 2. That value makes
                // the code below take the flux of interval nl-1.
                int kb = 0;
                if (!none && kt != 0) {
                    for (int l = kt; l <= nl - 1; ++l) {
                        const float c = c_of(l);
                        const float d = d_of(l);
                        if (c >= bot && bot >= d) {
                            kb = l;
                            break;
                        }
                        if (l == nl - 1) {
                            if (d >= top && d > bot) break;
                            if (d > bot) kb = nl;
                        }
                    }
                }
                float kv = 0.0f;
                if (kb != 0) {
                    if (D.HUFVANI(u) == 0.0f) {
                        kv = D.UNTVK(u);
                    } else {
                        const float f =
                            D.UNTKDEP(u) != 0.0f ? SGWF2HUF7KDEP(D.UNTKDEP(u), top, bot, D.HUFGS(j, i)) : 1.0f;
                        // A zero ratio gives an infinite or undefined result here, which the
                        // finiteness test below turns into the no-flow head.
                        kv = f * D.UNTHK(u) / D.UNTVK(u);
                    }
                }
                // A unit outside the layer centres, or one without a vertical
                // conductivity, has no head of its own.
                if (kb == 0 || !(kv != 0.0f) || !std::isfinite(kv)) {
                    D.HUFUNITHK(j, i, u) = hnoflo;
                    continue;
                }
                // The whole unit lies in one interval, so a single flux holds from its top to its
                // bottom.
                if (kt == kb) {
                    const double q = q_of(kt);
                    if (!carried) {
                        // With no head from above, the upper layer's head at its midpoint is the
                        // starting point, and the loss down to the unit's middle, and then to its
                        // bottom, is taken off it.
                        D.HUFUNITHK(j, i, u) = static_cast<float>(G.HNEW(j, i, kt) - q * (m_of(kt) - mid) / kv);
                        if (next != 0) {
                            D.HUFUNITHK(j, i, next) = static_cast<float>(G.HNEW(j, i, kt) - q * (m_of(kt) - bot) / kv);
                        }
                        carried = true;
                    } else {
                        // The slot holds the head at the unit's top on entry. Half the thickness
                        // is lost on the way to the middle and half again to the bottom: with top
                        // head 10, q = 0.02, thickness 5 and kv = 0.1 each half costs 0.5, giving
                        // 9.5 here and 9.0 for the next unit.
                        const float h = static_cast<float>(D.HUFUNITHK(j, i, u) - 0.5 * q * thk / kv);
                        D.HUFUNITHK(j, i, u) = h;
                        if (next != 0) D.HUFUNITHK(j, i, next) = static_cast<float>(h - 0.5 * q * thk / kv);
                    }
                    continue;
                }
                // The unit crosses layer centres, so its head is taken from the layer that
                // contains its middle. The flux is that of the interval on the same side of the
                // layer's midpoint as the unit's middle; the first and last layers have an
                // interval on one side only and use that one.
                for (int lm = kt; lm <= kb && lm <= nl; ++lm) {
                    if (!(gwf2huf7::detail::layer_top(G, j, i, lm) > mid && mid >= gwf2huf7::detail::layer_bot(G, j, i, lm))) continue;
                    int a = lm;
                    if (mid > m_of(lm)) {
                        a = lm == 1 ? 1 : lm - 1;
                    } else {
                        a = lm == nl ? nl - 1 : lm;
                    }
                    D.HUFUNITHK(j, i, u) = static_cast<float>(G.HNEW(j, i, lm) + q_of(a) * (mid - m_of(lm)) / kv);
                    break;
                }
                if (next != 0) {
                    const int a = kb == nl ? nl - 1 : kb;
                    D.HUFUNITHK(j, i, next) = static_cast<float>(G.HNEW(j, i, kb) - q_of(a) * (m_of(kb) - bot) / kv);
                }
                carried = true;
            }
            // This has to wait until the column is finished, because units of zero thickness hold
            // the carried head for the units below them.
            for (int u = 1; u <= nu; ++u) {
                if (D.HUFGEOM(j, i, u, 2) == 0.0f) D.HUFUNITHK(j, i, u) = hnoflo;
            }
        }
    }
}

// Unit nu's share of the four horizontal conductances of cell (j,i,k):
// toward column j-1, j+1, row i-1, i+1.
struct HufShares {
    // A side at the edge of the grid keeps its zero.
    float crl = 0.0f, crr = 0.0f, cct = 0.0f, ccb = 0.0f;
};

// Combines the unit's transmissivity in this cell with that of each neighbour through a
// width-weighted harmonic mean. It overwrites the unit work arrays of D, so values a caller had
// placed there do not survive the call.
HufShares huf_unit_shares(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, int i, int j, int k, int nu) {
    HufShares s;
    float thk0 = 0.0f;
    float trc = 0.0f;
    float tcc = 0.0f;
    // Transmissivities of the unit (or of the units at its elevations) in
    // cell (jj,ii).
    auto visit = [&](int jj, int ii, bool self, float& tr, float& tc) {
        tr = 0.0f;
        tc = 0.0f;
        const float top = gwf2huf7::detail::head_limited_top(G, D, jj, ii, k, true);
        const float bot = gwf2huf7::detail::layer_bot(G, jj, ii, k);
        // The unit's slots are cleared first so that nothing remains from the cell visited before.
        // HUFHANI fills in the anisotropy where the parameters leave it zero.
        auto fill = [&](int u) {
            D.UNTHK(u) = 0.0f;
            D.UNTHANI(u) = 0.0f;
            D.UNTKDEP(u) = 0.0f;
            UHUF7POP(D.UNTHK, "HK  ", ii, jj, u, G.IOUT);
            UHUF7POP(D.UNTKDEP, "KDEP", ii, jj, u, G.IOUT);
            UHUF7POP(D.UNTHANI, "HANI", ii, jj, u, G.IOUT);
            if (D.HUFHANI(u) > 0.0f && D.UNTHANI(u) == 0.0f) D.UNTHANI(u) = D.HUFHANI(u);
        };
        float t = 0.0f;
        float ti = 0.0f;
        float bi = 0.0f;
        UHUF7THK(top, bot, D.HUFGEOM(jj, ii, nu, 1), D.HUFGEOM(jj, ii, nu, 2), t, ti, bi);
        // Thinner pieces than 1.0e-4 count as absent. In a neighbour that leads to the
        // substitution below; in the centre cell it leaves both transmissivities zero and with
        // them all four conductances.
        if (std::fabs(t) >= 1.0e-4f) {
            fill(nu);
            const float f = D.UNTKDEP(nu) != 0.0f ? SGWF2HUF7KDEP(D.UNTKDEP(nu), ti, bi, D.HUFGS(jj, ii)) : 1.0f;
            tr = D.UNTHK(nu) * t * f;
            tc = D.UNTHANI(nu) * tr;
            if (self) thk0 = t;
            return;
        }
        if (self) {
            thk0 = 0.0f;
            return;
        }
        // The neighbour lacks the unit in this layer, so the units found there between the
        // elevations of the centre cell's unit stand in for it, with the window cut to the
        // neighbour's own layer.
        const float up = std::min(top, D.HUFGEOM(j, i, nu, 1));
        const float lo = std::max(bot, D.HUFGEOM(j, i, nu, 1) - D.HUFGEOM(j, i, nu, 2));
        for (int u = 1; u <= D.NHGU; ++u) {
            if (std::fabs(D.HUFGEOM(jj, ii, u, 2)) < 1.0e-4f) continue;
            UHUF7THK(up, lo, D.HUFGEOM(jj, ii, u, 1), D.HUFGEOM(jj, ii, u, 2), t, ti, bi);
            if (!(std::fabs(t) > 1.0e-4f)) continue;
            fill(u);
            const float utop = D.HUFGEOM(jj, ii, u, 1);
            const float ubot = utop - D.HUFGEOM(jj, ii, u, 2);
            // The depth factor is taken over the full extent of the substitute unit, whereas the
            // branch above uses only the piece inside the layer.
            const float f = D.UNTKDEP(u) != 0.0f ? SGWF2HUF7KDEP(D.UNTKDEP(u), utop, ubot, D.HUFGS(jj, ii)) : 1.0f;
            // No single substitute may count for more thickness than the unit has in the centre
            // cell.
            t = std::min(t, thk0);
            tr += D.UNTHK(u) * t * f;
            tc += D.UNTHK(u) * D.UNTHANI(u) * t * f;
        }
    };
    visit(j, i, true, trc, tcc);
    // Transmissivities 10 and 30 with widths of 100 give 600 / 4000 = 0.15; the caller multiplies
    // by the width of the face, so 50 gives 7.5. If either transmissivity is zero the result is
    // zero, and the test on den covers the case where both are.
    auto mean = [](float tn, float tc_, double wc, double wn) {
        const double den = tn * wc + wn * tc_;
        return den != 0.0 ? static_cast<float>(2.0 * tn * tc_ * 1.0 / den) : 0.0f;
    };
    float tr = 0.0f;
    float tc = 0.0f;
    if (j > 1) {
        visit(j - 1, i, false, tr, tc);
        s.crl = static_cast<float>(mean(tr, trc, G.DELR(j), G.DELR(j - 1)) * G.DELC(i));
    }
    if (j < G.NUMCOL) {
        visit(j + 1, i, false, tr, tc);
        s.crr = static_cast<float>(mean(tr, trc, G.DELR(j), G.DELR(j + 1)) * G.DELC(i));
    }
    if (i > 1) {
        visit(j, i - 1, false, tr, tc);
        // Flow along columns uses the transmissivities already multiplied by the horizontal
        // anisotropy, and the roles of DELR and DELC change places.
        s.cct = static_cast<float>(mean(tc, tcc, G.DELC(i), G.DELC(i - 1)) * G.DELR(j));
    }
    if (i < G.NUMROW) {
        visit(j, i + 1, false, tr, tc);
        s.ccb = static_cast<float>(mean(tc, tcc, G.DELC(i), G.DELC(i + 1)) * G.DELR(j));
    }
    return s;
}

// The layers unit u occupies at column (j,i) for the face and constant-head
// terms; false when none.
bool huf_unit_range(const GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D, int j, int i, int u, int& first, int& last) {
    const int nl = G.NLAY;
    const float topu = D.HUFGEOM(j, i, u, 1);
    const float thku = D.HUFGEOM(j, i, u, 2);
    if (thku == 0.0f) return false;
    const float botu = topu - thku;
    first = 0;
    float utop = topu;
    for (int k = 1; k <= nl; ++k) {
        if (G.IBOUND(j, i, k) == 0) continue;
        const float t = gwf2huf7::detail::head_limited_top(G, D, j, i, k, true);
        const float b = gwf2huf7::detail::layer_bot(G, j, i, k);
        if (t >= topu && topu > b) {
            first = k;
            break;
        }
        // The unit reaches above the top of this active layer, so it is cut off there. The cut top
        // utop then shows whether any of the unit remains below it.
        if (topu > t) {
            first = k;
            utop = t;
            break;
        }
    }
    if (first == 0 || botu >= utop) return false;
    last = 0;
    for (int m = first; m <= nl; ++m) {
        if (G.IBOUND(j, i, m) == 0) continue;
        const float t = gwf2huf7::detail::head_limited_top(G, D, j, i, m, true);
        const float b = gwf2huf7::detail::layer_bot(G, j, i, m);
        if (t >= botu && botu >= b) {
            last = m;
            break;
        }
        // The bottom falls in a gap above this layer's top, left by a skipped layer or a lowered
        // head, so the range ends one layer higher.
        if (botu > t) {
            last = m - 1;
            break;
        }
        if (m == nl && b > botu) {
            last = nl;
            break;
        }
    }
    // Reached when the unit goes on below the deepest active layer and the layers beneath are
    // inactive; the range then ends at that active layer.
    if (last == 0) {
        for (int m = nl; m >= 1; --m) {
            if (G.IBOUND(j, i, m) != 0) {
                last = m;
                break;
            }
        }
        if (last == 0) return false;
    }
    return last >= first;
}

// Saves the unit term in HUFUNITHK on IOHUFFLWS: full or compact records as
// the budget savers write them, with the unit count for the layer count.
void huf_save_units(const GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D, const GWFBASMODULE::GWFBASMODULE_DATA& B,
                    int mode, const char* label, int ITSTEP, int IPER) {
    // Any other mode writes nothing, so the caller's computed term is simply dropped for this
    // step.
    if (mode != 1 && mode != 2) return;
    std::vector<double> values(D.HUFUNITHK.data(), D.HUFUNITHK.data() + D.HUFUNITHK.size());
    if (mode == 1) {
        UBUDSV(ITSTEP, IPER, label, D.IOHUFFLWS, values, G.NUMCOL, G.NUMROW, D.NHGU, G.IOUT);
    } else {
        UBDSV1(ITSTEP, IPER, label, D.IOHUFFLWS, values, G.NUMCOL, G.NUMROW, D.NHGU, G.IOUT, B.DELT, B.TPERIOD,
               B.TOTIM);
    }
}

// Flows of the constant-head cells within each unit.
void huf_unit_chd_flows(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, const GWFBASMODULE::GWFBASMODULE_DATA& B, int ITSTEP,
                        int IPER) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const bool chtoch = B.ICHTOCH != 0;
    // The range test comes first so that IBOUND is never read outside the grid. Neighbours that
    // are themselves constant-head cells count only when ICHTOCH is set.
    auto counts = [&](int jj, int ii, int kk) {
        if (jj < 1 || jj > nc || ii < 1 || ii > nr || kk < 1 || kk > nl) return false;
        const int ib = G.IBOUND(jj, ii, kk);
        return ib > 0 || (ib < 0 && chtoch);
    };
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            for (int u = 1; u <= D.NHGU; ++u) {
                float total = 0.0f;
                int first = 0;
                int last = 0;
                if (huf_unit_range(G, D, j, i, u, first, last)) {
                    for (int k = first; k <= last; ++k) {
                        const HufShares s = huf_unit_shares(G, D, i, j, k, u);
                        if (G.IBOUND(j, i, k) >= 0) continue;
                        const double h = static_cast<float>(G.HNEW(j, i, k));
                        float left = 0.0f;
                        float right = 0.0f;
                        float back = 0.0f;
                        float front = 0.0f;
                        float upper = 0.0f;
                        float lower = 0.0f;
                        if (counts(j - 1, i, k)) left = static_cast<float>(s.crl * (h - G.HNEW(j - 1, i, k)));
                        if (counts(j + 1, i, k)) right = static_cast<float>(s.crr * (h - G.HNEW(j + 1, i, k)));
                        if (counts(j, i - 1, k)) back = static_cast<float>(s.cct * (h - G.HNEW(j, i - 1, k)));
                        if (counts(j, i + 1, k)) front = static_cast<float>(s.ccb * (h - G.HNEW(j, i + 1, k)));
                        // Vertical flow enters only at the ends of the unit's range: through the
                        // top face of its first layer and the bottom face of its last. Faces
                        // between layers inside the range are left out.
                        if (k == first && k > 1 && counts(j, i, k - 1)) {
                            double hc = h;
                            const float t = gwf2huf7::detail::layer_top(G, j, i, k);
                            // When the head in a convertible layer is below the layer's top, flow
                            // from above is driven by the top elevation. With top 45, head 42 and
                            // 50 in the layer above, the difference is 45 - 50 = -5 rather than
                            // -8. The lower face applies the same rule to the layer beneath.
                            if (D.LTHUF(k) != 0 && t > hc) hc = t;
                            upper = static_cast<float>(G.CONDV(j, i, k - 1) * (hc - G.HNEW(j, i, k - 1)));
                        }
                        if (k == last && k < nl && counts(j, i, k + 1)) {
                            double hb = G.HNEW(j, i, k + 1);
                            const float t = gwf2huf7::detail::layer_top(G, j, i, k + 1);
                            if (D.LTHUF(k + 1) != 0 && t > hb) hb = t;
                            lower = static_cast<float>(G.CONDV(j, i, k) * (G.HNEW(j, i, k) - hb));
                        }
                        total += lower + (left + right + back + front + upper);
                    }
                }
                D.HUFUNITHK(j, i, u) = total;
            }
        }
    }
    huf_save_units(G, D, B, B.ICBCFL, "   CONSTANT HEAD", ITSTEP, IPER);
}

// Flows through the right, front and lower faces within each unit.
void huf_unit_face_flows(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, const GWFBASMODULE::GWFBASMODULE_DATA& B, int ITSTEP,
                         int IPER) {
    // Padded to 16 characters, the width of the text field in a budget record, and indexed by face
    // - 1.
    static constexpr const char* kLabels[] = {"FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "};
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const bool chtoch = B.ICHTOCH != 0;
    for (int face = 1; face <= 3; ++face) {
        if (face == 3 && nl == 1) break;
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                for (int u = 1; u <= D.NHGU; ++u) {
                    float value = 0.0f;
                    if (face != 3) {
                        const int jn = face == 1 ? j + 1 : j;
                        const int in = face == 2 ? i + 1 : i;
                        int first = 0;
                        int last = 0;
                        if (jn <= nc && in <= nr && huf_unit_range(G, D, j, i, u, first, last)) {
                            for (int k = first; k <= last; ++k) {
                                const int ibc = G.IBOUND(j, i, k);
                                const int ibn = G.IBOUND(jn, in, k);
                                // A face between two constant-head cells carries flow only when
                                // ICHTOCH is set, and a face touching an inactive cell carries
                                // none.
                                if (ibc == 0 || ibn == 0 || (!chtoch && ibc < 0 && ibn < 0)) continue;
                                const HufShares s = huf_unit_shares(G, D, i, j, k, u);
                                const double c = face == 1 ? s.crr : s.ccb;
                                value = static_cast<float>(value + c * (G.HNEW(j, i, k) - G.HNEW(jn, in, k)));
                            }
                        }
                    } else if (D.HUFGEOM(j, i, u, 2) != 0.0f) {
                        const float topu = D.HUFGEOM(j, i, u, 1);
                        const float botu = topu - D.HUFGEOM(j, i, u, 2);
                        auto ma = [&](int l) { return (gwf2huf7::detail::head_limited_top(G, D, j, i, l, true) + gwf2huf7::detail::layer_bot(G, j, i, l)) * 0.5f; };
                        auto mb = [&](int l) { return (gwf2huf7::detail::layer_bot(G, j, i, l) + G.ZBOT(j, i, G.LAYBOT(l) + 1)) * 0.5f; };
                        // The lower face of a unit is its bottom surface, so the flow wanted is
                        // that of the centre-to-centre interval containing the bottom. With
                        // centres at 90 and 70, a unit from 100 to 80 gives start = 1 and end = 1,
                        // and takes the flow between layers 1 and 2.
                        int start = 0;
                        for (int l = 1; l <= nl - 1; ++l) {
                            if (G.IBOUND(j, i, l) == 0 || G.IBOUND(j, i, l + 1) == 0) continue;
                            const float a = ma(l);
                            if (topu > a && botu >= a) break;
                            if ((topu > a && botu < a) || (topu <= a && topu >= mb(l))) {
                                start = l;
                                break;
                            }
                        }
                        // A bottom below the last centre matches no interval; end stays 0 and the
                        // value is zero.
                        int end = 0;
                        for (int m = start; start != 0 && m <= nl - 1; ++m) {
                            if (ma(m) >= botu && botu >= mb(m)) {
                                end = m;
                                break;
                            }
                        }
                        if (end != 0) {
                            const int i1 = G.IBOUND(j, i, end);
                            const int i2 = G.IBOUND(j, i, end + 1);
                            const bool counted = chtoch ? (i1 != 0 && i2 != 0) : (i1 > 0 || i2 > 0);
                            if (counted) {
                                value = static_cast<float>(G.CONDV(j, i, end) *
                                                           (G.HNEW(j, i, end) - G.HNEW(j, i, end + 1)));
                            }
                        }
                    }
                    D.HUFUNITHK(j, i, u) = value;
                }
            }
        }
        huf_save_units(G, D, B, B.ICBCFL, kLabels[face - 1], ITSTEP, IPER);
    }
}

}  // namespace

void GWF2HUF7OT(int ITSTEP, int IPER, int ICONV, int IFLOWEQ, int IGRIDNUM) {
    // This must precede the reads of the global pointers below, which refer to whichever grid is
    // current.
    SGWF2HUF7PNT(IGRIDNUM);
    GLOBAL_DATA& G = *GLOBAL::g;
    GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    const auto& B = *GWFBASMODULE::g;
    const int iout = G.IOUT;
    // With no flow equation and ICONV set, the step ends here. With ICONV zero the failure message
    // follows as well, and in both cases no unit output is produced.
    if (IFLOWEQ == 0) {
        listing_out::line(iout, " ");
        listing_out::line(iout, std::string(11, ' ') + "NO FLOW EQUATION TO SOLVE IN TIME STEP" + iw(ITSTEP, 3) +
                                    " OF STRESS PERIOD" + iw(IPER, 3));
        listing_out::line(iout, " ALL HEADS ARE 0.0");
        if (ICONV != 0) return;
    }
    if (ICONV == 0) {
        listing_out::line(iout, " ");
        listing_out::line(iout, std::string(11, ' ') + "****FAILED TO CONVERGE IN TIME STEP" + iw(ITSTEP, 3) +
                                    " OF STRESS PERIOD" + iw(IPER, 3) + "****");
        return;
    }
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const auto plane_cells = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr);
    if (D.IOHUFHDS > 0) {
        huf_unit_heads(G, D, B.HNOFLO);
        std::vector<double> plane(plane_cells);
        for (int u = 1; u <= D.NHGU; ++u) {
            listing_out::line(iout, "1");
            listing_out::line(iout, "  HEAD AT END OF TIME STEP" + iw(ITSTEP, 3) + " IN STRESS PERIOD" + iw(IPER, 3));
            listing_out::line(iout, "  IN HYDROGEOLOGIC UNIT" + iw(u, 3) + " WITH NAME " +
                                        vuv7mpiutl::field(D.HGUNAME(u), 10));
            listing_out::line(iout, "  " + std::string(71, '-'));
            const std::span<const float> src = utl7::layer(D.HUFUNITHK, u);
            // The buffer is single precision while the print and save routines take the plane in
            // double precision, hence the copy for each unit.
            std::copy(src.begin(), src.end(), plane.begin());
            ULAPRCODE(plane, kHufHeadLabel, ITSTEP, IPER, nc, nr, 0, B.IHPRFM, iout);
            if (u == 1) {
                listing_out::line(iout, " ");
                listing_out::line(iout, " HEAD IN HYDROGEOLOGIC UNITS WILL BE SAVED ON UNIT " + iw(D.IOHUFHDS, 4) +
                                            " AT END OF TIME STEP" + iw(ITSTEP, 3) + ", STRESS PERIOD" + iw(IPER, 3));
            }
            // A blank CHSVFM selects the unformatted file; otherwise its text is the format for a
            // formatted one. The unit number u goes where a layer number would.
            if (B.CHSVFM.find_first_not_of(" ") == std::string::npos) {
                ULASAV(plane, kHufHeadLabel, ITSTEP, IPER, B.TPERIOD, B.TOTIM, nc, nr, u, D.IOHUFHDS);
            } else {
                ULASV2(plane, kHufHeadLabel, ITSTEP, IPER, B.TPERIOD, B.TOTIM, nc, nr, u, D.IOHUFHDS, B.CHSVFM, 1);
            }
        }
    }
    if (D.IOHUFFLWS > 0) {
        huf_unit_chd_flows(G, D, B, ITSTEP, IPER);
        huf_unit_face_flows(G, D, B, ITSTEP, IPER);
    }
}
