#pragma once
// Budgets that the layer flow packages (BCF and LPF) share: the storage term,
// the flows of constant-head cells and the flows through cell faces. The
// packages differ only in which layers are convertible, which arrays hold the
// storage capacities and where a head is raised to the top of its cell; they
// hand those in and keep nothing else of their own here.
//
// Cell values are single precision (a double head difference is narrowed
// before it meets a conductance); the in and out sums are double.
#include <cmath>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "flow_budget_ani.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"
#include "vdfmodule.hpp"

namespace flow_budget {

inline constexpr const char* kStorage = "         STORAGE";
inline constexpr const char* kConstantHead = "   CONSTANT HEAD";
inline constexpr const char* kFaceLabel[] = {"FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "};

inline std::span<const double> whole(const vesk::Array<double, 3>& a) {
    return std::span<const double>(a.data(), static_cast<std::size_t>(a.size()));
}

// Logarithmic mean of two single-precision values; close values (and 0/0)
// take the arithmetic mean, which is both accurate there and defined.
inline float log_mean(float a, float b) {
    const float ratio = b / a;
    if (ratio > 1.005f || ratio < 0.995f) return (b - a) / std::log(ratio);
    return (a + b) * 0.5f;
}

// The head of a cell whose layer raises heads to the top where it exchanges
// water with the layer above it.
inline double head_or_top(double h, bool raise, float top) {
    if (raise && static_cast<float>(h) < top) return top;
    return h;
}

// Storage of every variable-head cell in a transient period: rate(j,i,k)
// gives the cell's rate over the step (positive: released from storage),
// called layer by layer, row by row, column fastest.
// With variable density (vdf set) rate gives a mass rate: the totals take
// it as it is and the cell array the volume, divided by the cell's density.
// The storage term of a cell over a step, from its head HP at the start of
// the step to HN: a confined cell with capacity A (coefficient over the
// step's length), or a convertible cell whose capacity is P while its head
// stands above its top TOP and S below it, for each end of the step alone.
inline float storage_term(float a, float hp, float hn) { return a * hp - a * hn; }
inline float storage_term(float p, float s, float top, float hp, float hn) {
    const float sold = hp > top ? p : s;
    const float snew = hn > top ? p : s;
    return sold * (hp - top) + snew * top - snew * hn;
}

template <class CellRate>
void storage_rates(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, int KSTP, int KPER, int cbunit,
                   CellRate rate, const char* user, const VDFMODULE::VDFMODULE_DATA* vdf = nullptr) {
    double rin = 0.0;
    double rout = 0.0;
    if (G.ISSPER(KPER) == 0) {
        const int mode = cbunit > 0 ? B.ICBCFL : 0;
        // Only a saved term reads the cell values: without one the
        // whole-grid buffer is neither cleared nor filled.
        const bool saved = mode == 1 || mode == 2;
        const auto terms = GLOBAL::take_cell_terms(G, user);
        vesk::Array<double, 3>& buf = *terms;
        if (saved) buf.fill(0.0);
        // The cells in memory order: c is the index of (j,i,k) in every
        // (NUMCOL,NUMROW,NLAY) array, which a rate may take instead of
        // indexing by three.
        const int* ibound = G.IBOUND.data();
        double* cells = buf.data();
        vesk::index_t c = 0;
        // The cells this process owns, a row's share found once per row.
        const int own_c1 = G.OWNC1;
        const int own_c2 = G.OWNC2;
        const int own_r1 = G.OWNR1;
        const int own_r2 = G.OWNR2;
        for (int k = 1; k <= G.NLAY; ++k) {
            for (int i = 1; i <= G.NUMROW; ++i) {
                const bool own_row = i >= own_r1 && i <= own_r2;
                for (int j = 1; j <= G.NUMCOL; ++j, ++c) {
                    if (ibound[c] <= 0) continue;
                    float q = 0.0f;
                    if constexpr (std::is_invocable_v<CellRate, int, int, int, vesk::index_t>) {
                        q = rate(j, i, k, c);
                    } else {
                        q = rate(j, i, k);
                    }
                    if (saved) cells[c] = vdf != nullptr ? q / vdf->DENSE(j, i, k) : q;
                    if (!own_row || j < own_c1 || j > own_c2) continue;
                    if (q >= 0.0f) {
                        rin += q;
                    } else {
                        rout -= q;
                    }
                }
            }
        }
        if (mode == 1) {
            UBUDSV(KSTP, KPER, kStorage, cbunit, whole(buf), G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT);
        } else if (mode == 2) {
            UBDSV1(KSTP, KPER, kStorage, cbunit, whole(buf), G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT, B.DELT, B.TPERIOD,
                   B.TOTIM);
        }
    }
    gwf2bas7::add_budget_entry(B, G.IOUT, rin, rout, kStorage);
}

// Storage of the layer flow packages: convertible(k) tells whether layer k
// stores by the secondary capacity below its top; primary holds a capacity
// per cell and layer, secondary per cell and convertible layer in layer
// order.
// With variable density the rates are masses, and a convertible cell's
// capacity is chosen by its head in its own fluid.
template <class Convertible>
void storage(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, int KSTP, int KPER, int cbunit,
             Convertible convertible, const vesk::Array<float, 3>& primary, const vesk::Array<float, 3>& secondary,
             const char* user, const VDFMODULE::VDFMODULE_DATA* vdf = nullptr) {
    // The secondary plane of each layer, 0 for a confined one.
    std::vector<int> plane(static_cast<std::size_t>(G.NLAY) + 1, 0);
    int ns = 0;
    for (int k = 1; k <= G.NLAY; ++k) {
        if (convertible(k)) plane[static_cast<std::size_t>(k)] = ++ns;
    }
    const float rdelt = G.ISSPER(KPER) == 0 ? 1.0f / B.DELT : 0.0f;
    const auto plane_shaped = [&G](const auto& a) {
        return a.allocated() && a.extent(1) == G.NUMCOL && a.extent(2) == G.NUMROW;
    };
    const bool cell_shaped = plane_shaped(primary) && primary.extent(3) == G.NLAY && plane_shaped(G.ZBOT) &&
                             (ns == 0 || plane_shaped(secondary)) && G.HPREV.size() == G.HNEW.size() &&
                             G.HNEW.size() == primary.size();
    if (vdf == nullptr && cell_shaped && G.NLAY >= 1) {
        // The same rates as below, the arrays taken at the cell's index and
        // each layer's top and secondary capacity plane looked up once.
        const vesk::index_t ncell = static_cast<vesk::index_t>(G.NUMCOL) * G.NUMROW;
        std::vector<const float*> tops(static_cast<std::size_t>(G.NLAY) + 1, nullptr);
        std::vector<const float*> seconds(static_cast<std::size_t>(G.NLAY) + 1, nullptr);
        for (int k = 1; k <= G.NLAY; ++k) {
            const int np = plane[static_cast<std::size_t>(k)];
            if (np == 0) continue;
            tops[static_cast<std::size_t>(k)] = &G.ZBOT(1, 1, G.LAYBOT(k) - 1);
            seconds[static_cast<std::size_t>(k)] = &secondary(1, 1, np);
        }
        const double* hnew = G.HNEW.data();
        const float* hprev = G.HPREV.data();
        const float* prim = primary.data();
        storage_rates(
            G, B, KSTP, KPER, cbunit,
            [&](int, int, int k, vesk::index_t c) {
                const float hn = static_cast<float>(hnew[c]);
                const float hp = hprev[c];
                const float* topk = tops[static_cast<std::size_t>(k)];
                if (topk == nullptr) return storage_term(prim[c] * rdelt, hp, hn);
                const vesk::index_t at = c - static_cast<vesk::index_t>(k - 1) * ncell;
                return storage_term(prim[c] * rdelt, seconds[static_cast<std::size_t>(k)][at] * rdelt, topk[at], hp,
                                    hn);
            },
            user, vdf);
        return;
    }
    storage_rates(
        G, B, KSTP, KPER, cbunit,
        [&](int j, int i, int k) {
            const float hn = static_cast<float>(G.HNEW(j, i, k));
            const float hp = G.HPREV(j, i, k);
            const int np = plane[static_cast<std::size_t>(k)];
            if (vdf != nullptr) {
                const float rho = vdf->DENSE(j, i, k);
                const double hnd = G.HNEW(j, i, k);
                if (np == 0) {
                    const float r = primary(j, i, k) * rdelt;
                    return static_cast<float>(static_cast<double>(rho) * (r * hp - r * hnd));
                }
                const float zc = vdf->ZCELL(j, i, k);
                const float top = G.ZBOT(j, i, G.LAYBOT(k) - 1);
                const float p = primary(j, i, k) * rdelt;
                const float s = secondary(j, i, np) * rdelt;
                const float so = VDFMODULE::SALTHEAD(hp, rho, zc, vdf->DENSEREF) > top ? p : s;
                const float sn = VDFMODULE::SALTHEAD(hnd, rho, zc, vdf->DENSEREF) > top ? p : s;
                const float part = (so * rho) * (hp - top) + (sn * rho) * top;
                return static_cast<float>(static_cast<double>(part) - static_cast<double>(rho * sn) * hnd);
            }
            if (np == 0) return storage_term(primary(j, i, k) * rdelt, hp, hn);
            return storage_term(primary(j, i, k) * rdelt, secondary(j, i, np) * rdelt, G.ZBOT(j, i, G.LAYBOT(k) - 1),
                                hp, hn);
        },
        user, vdf);
}

// Variable density: faces between cells of different fluids. A flow through
// a face is the conductance times the freshwater head difference plus a
// buoyancy part driven by the density at the face; a layer's top and bottom
// are its own surfaces (through LAYBOT), so confining beds between layers do
// not shift the cell centres or the face densities.
namespace vdf_faces {

inline float layer_top(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k) - 1); }
inline float layer_bottom(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k)); }

// Density at a face along a row or column: each cell's density weighed by
// its own half width.
inline float horizontal_density(float rc, float rn, double wc, double wn) {
    const float lc = static_cast<float>(wc * 0.5);
    const float ln = static_cast<float>(wn * 0.5);
    return (ln * rn + lc * rc) / (ln + lc);
}

// Density at the face between (j,i,k) and the cell below it: each density
// weighed by the distance of its cell centre from the face; 1000 for two
// cells without thickness.
inline float vertical_density(const GLOBAL::GLOBAL_DATA& G, const VDFMODULE::VDFMODULE_DATA& V, int j, int i, int k) {
    const float du = V.ZCELL(j, i, k) - layer_bottom(G, j, i, k);
    const float dl = layer_top(G, j, i, k + 1) - V.ZCELL(j, i, k + 1);
    if (!(du + dl > 0.0f)) return 1000.0f;
    return (V.DENSE(j, i, k) * du + V.DENSE(j, i, k + 1) * dl) / (du + dl);
}

// Buoyancy part of the flow into a cell at zc from a neighbour at zn.
inline float buoyancy(float rhof, float rho0, float C, float zc, float zn) {
    return ((rhof - rho0) * C / rho0) * (zn - zc);
}

}  // namespace vdf_faces

// Horizontal faces as the layer flow packages form them: conductance times
// head difference, a face passing to a variable-head neighbour also from a
// cell of no status, and constant-head cells exchanging water only with
// variable-head neighbours. A package with another law hands in its own.
struct ConductanceFaces {
    // Whether flows() gives the horizontal face flows.
    bool multipoint() const { return false; }
    // Flows toward column J-1, J+1, row I-1, I+1 (each positive toward the
    // higher index).
    void flows(int, int, int, double&, double&, double&, double&) const {}
    // A right or front face needs an active cell (a constant-head one only
    // toward a variable-head neighbour).
    bool need_active_cell() const { return false; }
    // With the CHTOCH option a constant-head cell's faces toward other
    // constant-head cells count in its net flow (not in the totals).
    bool chd_pairs() const { return false; }
};

// Listing layout of the constant-head flows printed cell by cell.
struct ChdListing {
    const char* header;  // edit list of the label, period and step
    const char* line;    // edit list of layer, row, column and rate
};

// Never perched: the constant-density forms.
struct NeverPerched {
    bool operator()(int) const { return false; }
};

// The flows out of constant-head cell (j,i,k) at head h through its six
// faces (toward column j-1, j+1, row i-1, i+1, layer k-1, k+1) as the
// flow package forms them, to every neighbour that counts(IBOUND) takes;
// variable[f] tells a variable-head neighbour.
template <class Faces, class Raise, class Counts>
void chd_face_flows(const GLOBAL::GLOBAL_DATA& G, const Faces& faces, Raise raise, Counts counts, int j, int i, int k,
                    double h, float (&x)[6], bool (&variable)[6]) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const bool mp = faces.multipoint();
    double fl = 0.0;
    double fr = 0.0;
    double fb = 0.0;
    double ff = 0.0;
    if (mp) faces.flows(j, i, k, fl, fr, fb, ff);
    if (j > 1 && counts(G.IBOUND(j - 1, i, k))) {
        x[0] = mp ? static_cast<float>(-fl) : G.CONDR(j - 1, i, k) * static_cast<float>(h - G.HNEW(j - 1, i, k));
        variable[0] = G.IBOUND(j - 1, i, k) > 0;
    }
    if (j < nc && counts(G.IBOUND(j + 1, i, k))) {
        x[1] = mp ? static_cast<float>(fr) : G.CONDR(j, i, k) * static_cast<float>(h - G.HNEW(j + 1, i, k));
        variable[1] = G.IBOUND(j + 1, i, k) > 0;
    }
    if (i > 1 && counts(G.IBOUND(j, i - 1, k))) {
        x[2] = mp ? static_cast<float>(-fb) : G.CONDC(j, i - 1, k) * static_cast<float>(h - G.HNEW(j, i - 1, k));
        variable[2] = G.IBOUND(j, i - 1, k) > 0;
    }
    if (i < nr && counts(G.IBOUND(j, i + 1, k))) {
        x[3] = mp ? static_cast<float>(ff) : G.CONDC(j, i, k) * static_cast<float>(h - G.HNEW(j, i + 1, k));
        variable[3] = G.IBOUND(j, i + 1, k) > 0;
    }
    if (k > 1 && counts(G.IBOUND(j, i, k - 1))) {
        const double hu = head_or_top(h, raise(k), G.ZBOT(j, i, G.LAYBOT(k) - 1));
        x[4] = G.CONDV(j, i, k - 1) * static_cast<float>(hu - G.HNEW(j, i, k - 1));
        variable[4] = G.IBOUND(j, i, k - 1) > 0;
    }
    if (k < nl && counts(G.IBOUND(j, i, k + 1))) {
        const double hl = head_or_top(G.HNEW(j, i, k + 1), raise(k + 1), G.ZBOT(j, i, G.LAYBOT(k + 1) - 1));
        x[5] = G.CONDV(j, i, k) * static_cast<float>(h - hl);
        variable[5] = G.IBOUND(j, i, k + 1) > 0;
    }
}

// The same flows with variable density: the buoyancy part added, a cell
// of a perched layer below its top taking water from above by the upper
// cell's own-fluid head, and mass[f] the flow weighed by the density of the
// cell it leaves.
template <class Raise, class Perched, class Counts>
void chd_density_flows(const GLOBAL::GLOBAL_DATA& G, const VDFMODULE::VDFMODULE_DATA& V, Raise raise,
                       Perched perched, Counts counts, int j, int i, int k, double h, float (&x)[6],
                       float (&mass)[6]) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const float r0 = V.DENSEREF;
    const float rc = V.DENSE(j, i, k);
    const float zc = V.ZCELL(j, i, k);
    // Flow into the constant-head cell from neighbour (jn,in,kn).
    auto inflow = [&](int f, int jn, int in, int kn, float C) {
        const float rn = V.DENSE(jn, in, kn);
        const float zn = V.ZCELL(jn, in, kn);
        const double hn = G.HNEW(jn, in, kn);
        float qin = 0.0f;
        if (f < 4) {
            const float rf = f < 2 ? vdf_faces::horizontal_density(rc, rn, G.DELR(j), G.DELR(jn))
                                   : vdf_faces::horizontal_density(rc, rn, G.DELC(i), G.DELC(in));
            qin = C * (static_cast<float>(hn) - static_cast<float>(h)) + vdf_faces::buoyancy(rf, r0, C, zc, zn);
        } else if (f == 4) {
            const float rf = vdf_faces::vertical_density(G, V, j, i, k - 1);
            const float top = vdf_faces::layer_top(G, j, i, k);
            const double hc = head_or_top(h, raise(k), top);
            qin = C * static_cast<float>(hn - hc) + vdf_faces::buoyancy(rf, r0, C, zc, zn);
            if (perched(k) && VDFMODULE::SALTHEAD(h, rc, zc, r0) < top) {
                qin = rn / r0 * C * (VDFMODULE::SALTHEAD(hn, rn, zn, r0) - top);
            }
        } else {
            const float rf = vdf_faces::vertical_density(G, V, j, i, k);
            const float top = vdf_faces::layer_top(G, j, i, k + 1);
            const double hl = head_or_top(hn, raise(k + 1), top);
            qin = C * static_cast<float>(hl - h) + vdf_faces::buoyancy(rf, r0, C, zc, zn);
            if (perched(k + 1) && VDFMODULE::SALTHEAD(hn, rn, zn, r0) < top) {
                qin = rc / r0 * C * (top - VDFMODULE::SALTHEAD(h, rc, zc, r0));
            }
        }
        x[f] = -qin;
        mass[f] = -qin * (qin < 0.0f ? rc : rn);
    };
    if (j > 1 && counts(G.IBOUND(j - 1, i, k))) inflow(0, j - 1, i, k, G.CONDR(j - 1, i, k));
    if (j < nc && counts(G.IBOUND(j + 1, i, k))) inflow(1, j + 1, i, k, G.CONDR(j, i, k));
    if (i > 1 && counts(G.IBOUND(j, i - 1, k))) inflow(2, j, i - 1, k, G.CONDC(j, i - 1, k));
    if (i < nr && counts(G.IBOUND(j, i + 1, k))) inflow(3, j, i + 1, k, G.CONDC(j, i, k));
    if (k > 1 && counts(G.IBOUND(j, i, k - 1))) inflow(4, j, i, k - 1, G.CONDV(j, i, k - 1));
    if (k < nl && counts(G.IBOUND(j, i, k + 1))) inflow(5, j, i, k + 1, G.CONDV(j, i, k));
}

// Flow between every constant-head cell and its variable-head neighbours.
// raise(k): a cell of layer k exchanges water with the layer above it at its
// top when its head lies below that top. ani_chd: the cross-term flows of the
// anisotropy package (null without that package). With variable density
// (vdf set) the face flows take their buoyancy part, a cell of a layer where
// perched(k) holds whose own-fluid head lies below its top takes water from
// above driven by the upper cell's own-fluid head, and the totals weigh each
// flow by the density of the cell it leaves; cell values stay volumes.
template <class Raise, class Faces = ConductanceFaces, class Perched = NeverPerched>
void constant_head(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, int KSTP, int KPER, int cbunit,
                   Raise raise, const ChdListing& layout, const AniChd& ani_chd, int IGRID,
                   const char* user, const Faces& faces = {}, const VDFMODULE::VDFMODULE_DATA* vdf = nullptr,
                   Perched perched = {}) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    int mode = 0;
    if (cbunit > 0) {
        mode = B.ICBCFL;
    } else if (cbunit < 0 && B.ICBCFL != 0) {
        mode = -1;
    }
    double rin = 0.0;
    double rout = 0.0;
    const auto terms = GLOBAL::take_cell_terms(G, user);
    vesk::Array<double, 3>& buf = *terms;
    const bool ani = G.IPKUNIT(M_GV2005_IU::IUANI) > 0 && ani_chd.cells != nullptr;
    // The cell values are wanted only for the array saved below and to add
    // the anisotropy flows to; otherwise the whole-grid buffer is left alone,
    // which on a large grid spares a pass over it, and on its first use the
    // kernel's clearing of its pages.
    const bool cells = mode == 1 || ani;
    if (cells) buf.fill(0.0);
    // The cross terms of the anisotropy package join each constant-head
    // cell's flow. They cannot be told apart by face (a diagonal coupling
    // leaves through two faces, or a corner), so with them every cell is
    // booked as a whole: the in and out totals are then the positive and
    // negative sums of the saved cell values.
    if (ani) ani_chd.cells(IGRID, buf);

    if (mode == 2) {
        int nch = 0;
        for (const int ib : G.IBOUND) {
            if (ib < 0) ++nch;
        }
        UBDSV2(KSTP, KPER, kConstantHead, cbunit, nc, nr, nl, nch, G.IOUT, B.DELT, B.TPERIOD, B.TOTIM);
    }

    const auto book = [&rin, &rout](double q) {
        if (q >= 0.0) {
            rin += q;
        } else {
            rout -= q;
        }
    };
    bool header = false;
    // Constant-head cells are few: the scan for them runs over IBOUND in
    // memory order.
    const int* ibound = G.IBOUND.data();
    vesk::index_t c = 0;
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j, ++c) {
                if (ibound[c] >= 0) continue;
                const double h = G.HNEW(j, i, k);
                // Flows to the six neighbours; variable-head neighbours
                // count in the totals, constant-head ones (CHTOCH, where the
                // package counts them) only in the cell's net flow.
                const bool pairs = faces.chd_pairs() && B.ICHTOCH != 0;
                auto counts = [&](int ib) { return ib > 0 || (pairs && ib < 0); };
                float x[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                bool variable[6] = {false, false, false, false, false, false};
                chd_face_flows(G, faces, raise, counts, j, i, k, h, x, variable);
                float mass[6] = {x[0], x[1], x[2], x[3], x[4], x[5]};
                if (vdf != nullptr) chd_density_flows(G, *vdf, raise, perched, counts, j, i, k, h, x, mass);
                float rate = 0.0f;
                // What the cell exchanges with its variable-head neighbours,
                // as the totals weigh it.
                float exchanged = 0.0f;
                // Cells of the overlap count in their owner's budget.
                const bool own = G.own(j, i);
                for (int f = 0; f < 6; ++f) {
                    if (variable[f]) {
                        // Without cross terms each face is booked by itself.
                        if (own && !ani) book(static_cast<double>(mass[f]));
                        exchanged += mass[f];
                    }
                    rate += x[f];
                }
                if (ani) {
                    // With variable density the cross terms are mass rates at
                    // the reference density.
                    const double cross = buf(j, i, k);
                    if (own) {
                        book(static_cast<double>(exchanged) +
                             (vdf != nullptr ? static_cast<double>(vdf->DENSEREF) * cross : cross));
                    }
                    buf(j, i, k) += rate;
                    // The listing and the compact record carry the cell's
                    // whole flow, as the full array does.
                    rate = static_cast<float>(buf(j, i, k));
                } else if (cells) {
                    buf(j, i, k) = rate;
                }
                if (mode == -1) {
                    if (!header) {
                        listing_out::line(G.IOUT, " ");
                        listing_out::lines(G.IOUT, layout.header, {kConstantHead, KPER, KSTP});
                        header = true;
                    }
                    listing_out::lines(G.IOUT, layout.line,
                                       {k, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j), rate});
                } else if (mode == 2) {
                    UBDSVA(cbunit, nc, nr, j, i, k, rate);
                }
            }
        }
    }

    if (mode == 1) UBUDSV(KSTP, KPER, kConstantHead, cbunit, whole(buf), nc, nr, nl, G.IOUT);

    gwf2bas7::add_budget_entry(B, G.IOUT, rin, rout, kConstantHead);
}

// A pair of cells exchanges water when one of them is variable head, or,
// with the CHTOCH option, when neither is inactive.
inline bool pair_passes(bool chtoch, int ibc, int ibn) { return chtoch ? (ibc != 0 && ibn != 0) : (ibc > 0 || ibn > 0); }

// Flow through the lower face of (j,i,k); a lower cell whose layer raises
// heads (raise(k+1)) takes water at its top while its head is below it.
template <class Raise>
float lower_flow(const GLOBAL::GLOBAL_DATA& G, Raise raise, int j, int i, int k) {
    const double hl = head_or_top(G.HNEW(j, i, k + 1), raise(k + 1), G.ZBOT(j, i, G.LAYBOT(k + 1) - 1));
    return static_cast<float>(G.HNEW(j, i, k) - hl) * G.CONDV(j, i, k);
}

// The flow of variable density from (j,i,k) through its right (IDIR 1),
// front (2) or lower (3) face, as a freshwater volume: the buoyancy part
// added, and a lower cell of a layer where perched(k+1) holds, whose
// own-fluid head lies below its top, taking water at its top driven by the
// upper cell's own-fluid head.
template <class Raise, class Perched>
float density_face_flow(const GLOBAL::GLOBAL_DATA& G, const VDFMODULE::VDFMODULE_DATA& V, Raise raise,
                        Perched perched, int IDIR, int j, int i, int k) {
    const float r0 = V.DENSEREF;
    const int jn = IDIR == 1 ? j + 1 : j;
    const int in = IDIR == 2 ? i + 1 : i;
    const int kn = IDIR == 3 ? k + 1 : k;
    const float r1 = V.DENSE(j, i, k);
    const float r2 = V.DENSE(jn, in, kn);
    const float z1 = V.ZCELL(j, i, k);
    const float z2 = V.ZCELL(jn, in, kn);
    const double h1 = G.HNEW(j, i, k);
    double h2 = G.HNEW(jn, in, kn);
    if (IDIR == 1) {
        const float C = G.CONDR(j, i, k);
        const float rf = vdf_faces::horizontal_density(r1, r2, G.DELR(j), G.DELR(jn));
        return C * static_cast<float>(h1 - h2) + vdf_faces::buoyancy(rf, r0, C, z2, z1);
    }
    if (IDIR == 2) {
        const float C = G.CONDC(j, i, k);
        const float rf = vdf_faces::horizontal_density(r1, r2, G.DELC(i), G.DELC(in));
        return C * static_cast<float>(h1 - h2) + vdf_faces::buoyancy(rf, r0, C, z2, z1);
    }
    const float C = G.CONDV(j, i, k);
    const float rf = vdf_faces::vertical_density(G, V, j, i, k);
    const float top2 = vdf_faces::layer_top(G, j, i, kn);
    const double hs2 = VDFMODULE::SALTHEAD(h2, r2, z2, r0);
    h2 = head_or_top(h2, raise(kn), top2);
    float q = C * static_cast<float>(h1 - h2) + vdf_faces::buoyancy(rf, r0, C, z2, z1);
    if (perched(kn) && hs2 < static_cast<double>(top2)) {
        const double hs1 = VDFMODULE::SALTHEAD(h1, r1, z1, r0);
        q = static_cast<float>(static_cast<double>(r1 / r0 * C) * (hs1 - static_cast<double>(top2)));
    }
    return q;
}

// Flows through the right (IDIR 1), front (2) or lower (3) face of every
// cell, saved on cbunit when the step asks for cell-by-cell terms; with
// variable density (vdf set) in their freshwater form.
template <class Raise, class Faces = ConductanceFaces, class Perched = NeverPerched>
void face_flows(GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B, int KSTP, int KPER, int IDIR,
                int IBDRET, int cbunit, Raise raise, void (*ani_face)(int, int, vesk::Array<double, 3>&), int IGRID,
                const char* user, const Faces& faces = {}, const VDFMODULE::VDFMODULE_DATA* vdf = nullptr,
                Perched perched = {}) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const bool chtoch = B.ICHTOCH != 0;
    const int mode = cbunit > 0 ? B.ICBCFL : 0;
    if (mode == 0 && IBDRET == 0) return;
    if ((IDIR == 1 && nc == 1) || (IDIR == 2 && nr == 1) || (IDIR == 3 && nl == 1)) return;

    const auto terms = GLOBAL::take_cell_terms(G, user);
    vesk::Array<double, 3>& buf = *terms;
    buf.fill(0.0);
    const int jn = IDIR == 1 ? 1 : 0;
    const int in = IDIR == 2 ? 1 : 0;
    const int kn = IDIR == 3 ? 1 : 0;
    for (int k = 1; k <= nl - kn; ++k) {
        for (int i = 1; i <= nr - in; ++i) {
            for (int j = 1; j <= nc - jn; ++j) {
                const int ibc = G.IBOUND(j, i, k);
                if (!pair_passes(chtoch, ibc, G.IBOUND(j + jn, i + in, k + kn))) continue;
                if (IDIR != 3 && faces.need_active_cell() && ibc == 0) continue;
                if (IDIR != 3 && faces.multipoint()) {
                    double fl = 0.0;
                    double fr = 0.0;
                    double fb = 0.0;
                    double ff = 0.0;
                    faces.flows(j, i, k, fl, fr, fb, ff);
                    buf(j, i, k) = IDIR == 1 ? fr : ff;
                    continue;
                }
                float q = 0.0f;
                if (vdf != nullptr) {
                    q = density_face_flow(G, *vdf, raise, perched, IDIR, j, i, k);
                } else if (IDIR == 1) {
                    q = static_cast<float>(G.HNEW(j, i, k) - G.HNEW(j + 1, i, k)) * G.CONDR(j, i, k);
                } else if (IDIR == 2) {
                    q = static_cast<float>(G.HNEW(j, i, k) - G.HNEW(j, i + 1, k)) * G.CONDC(j, i, k);
                } else {
                    q = lower_flow(G, raise, j, i, k);
                }
                buf(j, i, k) = q;
            }
        }
    }

    if (IDIR != 3 && G.IPKUNIT(M_GV2005_IU::IUANI) > 0 && ani_face != nullptr) ani_face(IGRID, IDIR, buf);

    const char* label = kFaceLabel[IDIR - 1];
    if (mode == 1) {
        UBUDSV(KSTP, KPER, label, cbunit, whole(buf), nc, nr, nl, G.IOUT);
    } else if (mode == 2) {
        UBDSV1(KSTP, KPER, label, cbunit, whole(buf), nc, nr, nl, G.IOUT, B.DELT, B.TPERIOD, B.TOTIM);
    }
}

}  // namespace flow_budget
