// Boundary-flow groups of the transport link file.
#include "lmt7_bnd.hpp"

#include <algorithm>
#include <vector>

#include "gwf2drn7.hpp"
#include "gwf2drt7.hpp"
#include "gwf2ets7.hpp"
#include "gwf2evt7.hpp"
#include "gwf2fhb7.hpp"
#include "gwf2ghb7.hpp"
#include "gwf2mnw17.hpp"
#include "gwf2rch7.hpp"
#include "gwf2res7.hpp"
#include "gwf2riv7.hpp"
#include "gwf2str7.hpp"
#include "gwf2wel7.hpp"
#include "lmt7.hpp"

namespace {

// One record of a list group: layer, row and column of the cell and its flow, positive into the
// aquifer and negative out of it. With six set the record grows from four items to six, so the
// entries of one group should agree on it.
struct Entry {
    int k, i, j;
    float q;
    int n = 0;      // six-item entries: the integer
    bool six = false;
};

// Callers test this before they index IBOUND or HNEW with the cell, since layer, row and column
// come straight from package lists and may lie outside this process's box.
bool in_grid(const GLOBAL::GLOBAL_DATA& G, int k, int i, int j) {
    return k >= 1 && k <= G.NLAY && i >= 1 && i <= G.NUMROW && j >= 1 && j <= G.NUMCOL;
}

// A list group: the header with the count of the entries written, then the
// entries.
void write_list(const lmt7::Link& link, const char* label, const std::vector<Entry>& e) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // The count in the header is the size of the finished vector, so whatever is to be left out
    // must be dropped before this call; a skipped entry in the loop below would make the header
    // disagree with the records.
    lmt7::group_header(link, G, label, static_cast<int>(e.size()));
    for (const Entry& x : e) {
        lmt7::Record r(link);
        r.i(x.k).i(x.i).i(x.j).f(x.q);
        // The sixth item is written as zero for every such entry; only the integer carries
        // information.
        if (x.six) r.i(x.n).f(0.0f);
        r.write();
    }
}

// Entries of a list package whose first three values are layer, row and
// column; RATE gives the flow of an active cell from its entry and head.
template <class Rate>
std::vector<Entry> list_entries(const vesk::Array<float, 2>& list, int n, Rate rate) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    std::vector<Entry> e;
    // A negative count would turn into a huge size in the cast, so it reserves nothing; the loop
    // below then does not run either.
    e.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int l = 1; l <= n; ++l) {
        const int k = static_cast<int>(list(1, l)), i = static_cast<int>(list(2, l)), j = static_cast<int>(list(3, l));
        // A partitioned run keeps entries outside the box with row or column 0.
        if (!in_grid(G, k, i, j)) continue;
        // The rate is evaluated only for a variable-head cell. An inactive or constant-head cell
        // still gets its entry, with zero flow, so the count of the group follows the entries in
        // the grid and not the state of the cells.
        const float q = G.IBOUND(j, i, k) > 0 ? rate(l, G.HNEW(j, i, k)) : 0.0f;
        e.push_back({k, i, j, q});
    }
    return e;
}

// Areal groups: the layer record and the first-layer plane of volume rates.
template <class Layer, class Value>
void write_areal(const lmt7::Link& link, const char* label, int option, const vesk::Array<int, 2>& layers,
                 Layer layer, Value value) {
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL, nr = G.NUMROW;
    lmt7::group_header(link, G, label);
    // The three-dimensional work buffer is borrowed under the group's label. Only its first layer
    // is filled and written here, but it is cleared first because cells skipped below must read as
    // zero.
    auto buf = GLOBAL::take_cell_terms(G, label);
    vesk::Array<double, 3>& B = *buf;
    B.fill(0.0);
    // Layer option 1 means layer 1 everywhere, which this initial value already gives; the
    // package's layer array is read only for the other options.
    std::vector<int> lay(static_cast<std::size_t>(nc) * nr, 1);
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            if (option != 1) lay[static_cast<std::size_t>((i - 1) * nc + j - 1)] = layers(j, i);
            const int l = layer(j, i);
            // A layer number outside the grid leaves the rate at zero, while the layer record
            // still carries the number as the package holds it.
            if (l < 1 || l > G.NLAY) continue;
            // The rate goes into plane 1 whatever layer it acts on, since the layer record tells
            // the reader where it belongs. The head and the active test do use the real layer l.
            if (G.IBOUND(j, i, l) > 0) B(j, i, 1) = value(j, i, G.HNEW(j, i, l));
        }
    lmt7::int_record(link, lay);
    lmt7::real_record(link, std::span<const double>(B.data(), static_cast<std::size_t>(nc) * nr));
}

// The linear ET rule, kept in double precision.
double linear_et(float s, float r, float x, double h) {
    // The rate is full at or above the surface s, falls linearly, and is zero from depth x down.
    // With s = 10, x = 2 and h = 9 it is -9r/2 + (10r/2 - r) = -r/2. With x = 0 no head gets as
    // far as the division.
    if (h >= s) return -r;
    if (s - h < x) return h * static_cast<double>(-(r / x)) + static_cast<double>((s * r) / x - r);
    return 0.0;
}

}  // namespace

void LMT7WEL7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    // The package pointer g is read right after this call, so the call has to stay first; the
    // other routines here follow the same order.
    SGWF2WEL7PNT(IGRID);
    const auto& D = *GWFWELMODULE::g;
    write_list({ILNKFM, ILNKUN, KSTP, KPER}, "WEL",
               list_entries(D.WELLIST, D.NWELACT, [&](int l, double) { return D.WELLIST(4, l); }));
}

void LMT7DRN7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2DRN7PNT(IGRID);
    const auto& D = *GWFDRNMODULE::g;
    write_list({ILNKFM, ILNKUN, KSTP, KPER}, "DRN", list_entries(D.DRNLIST, D.NDRNACT, [&](int l, double h) {
                   const float el = D.DRNLIST(4, l), c = D.DRNLIST(5, l);
                   // A drain only removes water: with elevation 5, conductance 2 and head 6 the
                   // flow is 10 - 12 = -2, and at or below the elevation it is zero. The product c
                   // * el is formed in single precision before it is widened, so regrouping the
                   // terms can change the last digits.
                   return h > el ? static_cast<float>(static_cast<double>(c * el) - c * h) : 0.0f;
               }));
}

void LMT7RIV7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2RIV7PNT(IGRID);
    const auto& D = *GWFRIVMODULE::g;
    write_list({ILNKFM, ILNKUN, KSTP, KPER}, "RIV", list_entries(D.RIVLIST, D.NRIVACT, [&](int l, double h) {
                   const float hr = D.RIVLIST(4, l), rb = D.RIVLIST(6, l);
                   float c = D.RIVLIST(5, l);
                   // The factor column, when there is one, scales the conductance only while the
                   // head is at or below the stage, that is, while the river loses water to the
                   // aquifer.
                   if (D.IRFACTCOL > 0 && h <= hr) c = c * D.RIVLIST(D.IRFACTCOL, l);
                   // Below the river bottom the loss no longer depends on the head. With stage 3,
                   // bottom 1, conductance 4 and no factor, head 2 gives 12 - 8 = 4, and any head
                   // at or below 1 gives 4 * 2 = 8.
                   if (h > rb) return static_cast<float>(static_cast<double>(c * hr) - c * h);
                   return c * (hr - rb);
               }));
}

void LMT7GHB7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2GHB7PNT(IGRID);
    const auto& D = *GWFGHBMODULE::g;
    write_list({ILNKFM, ILNKUN, KSTP, KPER}, "GHB", list_entries(D.GHBLIST, D.NGHBACT, [&](int l, double h) {
                   const float hb = D.GHBLIST(4, l), c = D.GHBLIST(5, l);
                   // Unlike a drain this works in both directions: positive when the boundary head
                   // is above the cell's head, negative when it is below.
                   return static_cast<float>(static_cast<double>(c * hb) - c * h);
               }));
}

void LMT7FHB7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2FHB7PNT(IGRID);
    const auto& D = *GWFFHBMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    std::vector<Entry> e;
    for (int l = 1; l <= D.NFHBFLOW; ++l) {
        const int k = D.FHBFCELL(1, l), i = D.FHBFCELL(2, l), j = D.FHBFCELL(3, l);
        if (!in_grid(G, k, i, j)) continue;
        // The flow is the package's current value for the cell, not derived from the head; a cell
        // that is not variable-head keeps its entry with zero flow.
        e.push_back({k, i, j, G.IBOUND(j, i, k) > 0 ? D.FHBFCUR(1, l) : 0.0f});
    }
    write_list({ILNKFM, ILNKUN, KSTP, KPER}, "FHB", e);
}

void LMT7STR7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2STR7PNT(IGRID);
    const auto& D = *GWFSTRMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    std::vector<Entry> e;
    for (int l = 1; l <= D.NSTRACT; ++l) {
        // The reach's cell in this process's numbering (0: outside its box).
        const int k = D.STRLOC(1, l), i = D.STRCELL(2, l), j = D.STRCELL(1, l);
        // The box test uses the local row and column, so a reach of another process is dropped
        // before its cell is looked up.
        if (!in_grid(G, k, i, j)) continue;
        e.push_back({k, i, j, G.IBOUND(j, i, k) > 0 ? D.STRLIST(11, l) : 0.0f});
    }
    write_list({ILNKFM, ILNKUN, KSTP, KPER}, "STR", e);
}

void LMT7RES7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2RES7PNT(IGRID);
    const auto& D = *GWFRESMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const lmt7::Link link{ILNKFM, ILNKUN, KSTP, KPER};
    auto buf = GLOBAL::take_cell_terms(G, "LMT7RES7");
    vesk::Array<double, 3>& B = *buf;
    B.fill(0.0);
    for (int i = 1; i <= G.NUMROW; ++i)
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int r = D.RSVCELL(j, i);
            // Columns whose number names no reservoir are passed over, which also keeps the stage
            // lookup below in range.
            if (r < 1 || r > D.NRSV) continue;
            int l = 0;
            if (D.RSVOPT == 1) {
                l = 1;
            } else if (D.RSVOPT == 2) {
                l = D.RSVLAY(j, i);
            } else {
                for (int k = 1; k <= G.NLAY; ++k) {
                    // The search goes down from the top to the first cell that is not inactive. If
                    // that is a constant-head cell, l stays 0 and the column is skipped, even when
                    // variable-head cells lie beneath it.
                    if (G.IBOUND(j, i, k) < 0) break;
                    if (G.IBOUND(j, i, k) > 0) {
                        l = k;
                        break;
                    }
                }
            }
            if (l < 1 || l > G.NLAY || G.IBOUND(j, i, l) <= 0) continue;
            const float stage = D.RSVHEAD(r);
            if (stage > D.RSVLAND(j, i)) {
                float hc = static_cast<float>(G.HNEW(j, i, l));
                // The head is held at the bed bottom, which caps the leakage. With stage 10,
                // bottom 7 and conductance 2, head 5 counts as 7 and gives 6, head 9 gives 2, and
                // head 11 gives -2, water flowing into the reservoir.
                if (hc <= D.RSVBOT(j, i)) hc = D.RSVBOT(j, i);
                B(j, i, l) += (stage - hc) * D.RSVCOND(j, i);
            }
        }
    std::vector<Entry> e;
    for (int k = 1; k <= G.NLAY; ++k)
        for (int i = 1; i <= G.NUMROW; ++i)
            for (int j = 1; j <= G.NUMCOL; ++j) {
                const float q = static_cast<float>(B(j, i, k));
                // The flow is tested after narrowing to single precision, so a value that becomes
                // zero there is not listed. Walking the buffer by layer, row and column also fixes
                // the order of the entries.
                if (G.IBOUND(j, i, k) > 0 && q != 0.0f) e.push_back({k, i, j, q});
            }
    write_list(link, "RES", e);
}

void LMT7MNW17(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2MNW1PNT(IGRID);
    using namespace GWFMNW1MODULE;
    const auto& D = *g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int plane = G.NUMROW * G.NUMCOL;
    std::vector<Entry> e;
    e.reserve(static_cast<std::size_t>(std::max(D.nwell2, 0)));
    for (int m = 1; m <= D.nwell2; ++m) {
        // Nodes are kept by cell number; the entry carries the node's well.
        const int c = IFRL(D.WELNOD(NODENO, m)) - 1;
        // The zero-based number c splits by plane, then row. With 3 rows and 4 columns, cell
        // number 18 gives c = 17, hence layer 2, row 2, column 2.
        const int k = c / plane + 1, i = (c % plane) / G.NUMCOL + 1, j = c % G.NUMCOL + 1;
        const bool active = in_grid(G, k, i, j) && G.IBOUND(j, i, k) > 0;
        // Every node is written, even one outside the grid or in a cell that is not active; those
        // carry zero flow, so the count stays equal to the number of nodes.
        e.push_back({k, i, j, active ? static_cast<float>(D.WELNOD(QFLOW, m)) : 0.0f, IFRL(D.WELNOD(IWELLNO, m)), true});
    }
    write_list({ILNKFM, ILNKUN, KSTP, KPER}, "MNW", e);
}

void LMT7DRT7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2DRT7PNT(IGRID);
    const auto& D = *GWFDRTMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const bool ret = D.NDRTRCOL > 0;
    const int n = std::max(D.NDRTACT, 0);
    // A drain and its recipient may lie in different boxes of a partitioned
    // run: the owner of each drain cell gives its returned flow and its cell
    // number in the whole grid, so that the box holding the recipient can
    // write it.
    std::vector<double> shared(static_cast<std::size_t>(2 * n), 0.0);
    const auto cell = [&](int col, int l) { return static_cast<int>(D.DRTLIST(col, l)); };
    for (int l = 1; l <= n && ret; ++l) {
        const int k = cell(1, l), i = cell(2, l), j = cell(3, l);
        // Only the owner fills a drain's pair of values. If a process that merely overlaps the
        // cell filled it too, the sum below would count the flow and the cell number twice.
        if (!in_grid(G, k, i, j) || !PART.owns(j, i)) continue;
        // Drain l uses two neighbouring places: the returned flow at 2(l - 1) and the cell number
        // at 2l - 1, so drain 3 has 4 and 5.
        double& qr = shared[static_cast<std::size_t>(2 * (l - 1))];
        shared[static_cast<std::size_t>(2 * l - 1)] =
            ((k - 1) * static_cast<double>(PART.grid_rows(G.NUMROW)) + (PART.grid_row(i) - 1)) *
                PART.grid_cols(G.NUMCOL) +
            PART.grid_col(j);
        const float el = D.DRTLIST(4, l), c = D.DRTLIST(5, l);
        const double h = G.HNEW(j, i, k);
        if (G.IBOUND(j, i, k) > 0 && h > el) {
            // The returned flow is positive, the drain's own flow turned round and scaled by value
            // 9. With c = 2, elevation 5, head 6 and a fraction of 0.5, it is 1 while the drain's
            // entry shows -2.
            qr = static_cast<float>(D.DRTLIST(9, l) * (c * h - static_cast<double>(c * el)));
        }
    }
    // With one owner per drain and zeros elsewhere, the sum hands every process the owner's values
    // unchanged. It must come before the entries are built, since they read the recipients' flows
    // from it.
    if (ret && n > 0) PART.sum(std::span<double>(shared));

    std::vector<Entry> e;
    for (int l = 1; l <= n; ++l) {
        const int k = cell(1, l), i = cell(2, l), j = cell(3, l);
        // No early continue here: the recipient may lie in this box although its drain does not.
        if (in_grid(G, k, i, j)) {
            float q = 0.0f;
            const double h = G.HNEW(j, i, k);
            const float el = D.DRTLIST(4, l), c = D.DRTLIST(5, l);
            if (G.IBOUND(j, i, k) > 0 && h > el) q = static_cast<float>(static_cast<double>(c * el) - c * h);
            e.push_back({k, i, j, q, 0, true});
        }
        if (!ret) continue;
        // Only recipients that take water at the end of the step are
        // written; the count says how many entries follow. The recipient
        // names its drain by the drain's cell number in the whole grid.
        const int kr = cell(6, l), ir = cell(7, l), jr = cell(8, l);
        // A recipient that is not a variable-head cell gets no entry at all, whereas a drain in
        // such a cell is still listed with zero flow.
        if (!in_grid(G, kr, ir, jr) || G.IBOUND(jr, ir, kr) <= 0) continue;
        e.push_back({kr, ir, jr, static_cast<float>(shared[static_cast<std::size_t>(2 * (l - 1))]),
                     static_cast<int>(shared[static_cast<std::size_t>(2 * l - 1)]), true});
    }
    write_list({ILNKFM, ILNKUN, KSTP, KPER}, "DRT", e);
}

void LMT7RCH7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2RCH7PNT(IGRID);
    const auto& D = *GWFRCHMODULE::g;
    write_areal({ILNKFM, ILNKUN, KSTP, KPER}, "RCH", D.NRCHOP, D.IRCH,
                [&](int j, int i) { return D.NRCHOP == 1 ? 1 : D.IRCH(j, i); },
                [&](int j, int i, double) { return static_cast<double>(D.RECH(j, i)); });
}

void LMT7EVT7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2EVT7PNT(IGRID);
    const auto& D = *GWFEVTMODULE::g;
    write_areal({ILNKFM, ILNKUN, KSTP, KPER}, "EVT", D.NEVTOP, D.IEVT,
                [&](int j, int i) { return D.NEVTOP == 1 ? 1 : D.IEVT(j, i); },
                [&](int j, int i, double h) { return linear_et(D.SURF(j, i), D.EVTR(j, i), D.EXDP(j, i), h); });
}

void LMT7ETS7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID) {
    SGWF2ETS7PNT(IGRID);
    const auto& D = *GWFETSMODULE::g;
    write_areal({ILNKFM, ILNKUN, KSTP, KPER}, "ETS", D.IETSOPT, D.IETS,
                [&](int j, int i) { return D.IETSOPT == 1 ? 1 : D.IETS(j, i); },
                [&](int j, int i, double h) -> double {
                    const float s = D.ETSS(j, i), r = D.ETSR(j, i), x = D.ETSX(j, i);
                    double q = 0.0;
                    if (h >= s) {
                        // These two outer cases settle heads at or above the surface and at or
                        // below the extinction depth, so the segments only see depths strictly
                        // between 0 and x.
                        q = -r;
                    } else if (s - h >= x) {
                        q = 0.0;
                    } else if (D.NUMSEG < 2) {
                        q = linear_et(s, r, x, h);
                    } else {
                        const double d = s - h;
                        float ps = 0.0f, ms = 1.0f;
                        for (int k = 1; k <= D.NUMSEG; ++k) {
                            // NUMSEG segments need only NUMSEG - 1 stored break points, because
                            // the last one ends at the full extinction depth with zero rate.
                            const float pe = k < D.NUMSEG ? D.PXDP(j, i, k) : 1.0f;
                            const float me = k < D.NUMSEG ? D.PETM(j, i, k) : 0.0f;
                            if (d <= static_cast<double>(pe) * x || k == D.NUMSEG) {
                                // Linear interpolation between the segment's ends. With s = 10, x
                                // = 4, a break at depth fraction 0.5 and rate fraction 0.3, head 9
                                // lies in the first segment: the slope is -0.7r / 2 = -0.35r and q
                                // = -3.15r + 3.5r - r = -0.65r.
                                const double slope = -static_cast<double>((ms - me) * r) /
                                                     ((static_cast<double>(pe) - ps) * x);
                                q = h * slope - (s - static_cast<double>(ps) * x) * slope - static_cast<double>(r * ms);
                                break;
                            }
                            // The end of this segment becomes the start of the next, so the break
                            // points have to be stored in order of increasing depth.
                            ps = pe;
                            ms = me;
                        }
                    }
                    return static_cast<double>(static_cast<float>(q));
                });
}
