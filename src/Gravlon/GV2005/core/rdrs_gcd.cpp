// Derived list input: list entries from rasters, points and river segments.
#include "rdrs_gcd.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2met1.hpp"
#include "gwf2vsg.hpp"
#include "listing_out.hpp"
#include "rdrs_main.hpp"
#include "rdrs_zor.hpp"
#include "utl7.hpp"
#include "utl7_internal.hpp"
#include "vesk_utl_tseries.hpp"
#include "vuv7mpi_part.hpp"

using RDRSMODULE::RDRSNODATA;

namespace {

constexpr int kMaxInputColumns = 10;
constexpr float kMaskData = -12345.0f;

std::string upper_trim(std::string_view s) {
    std::string t(utl7::detail::trim_right(s));
    t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

[[noreturn]] void gcd_stop(int iout, int in, const std::string& msg) {
    listing_out::line(iout, "");
    listing_out::line(iout, " " + msg);
    listing_out::line(iout, " DERIVED LIST (GCD) READ FROM FILE " + utl7::detail::file_of(in));
    USTOP(msg);
}

// The gridded input columns of every item. Lists are read again every
// period, and a grid-sized block made anew each time is fresh pages for the
// kernel to zero: the block of the largest list read so far is kept. Each
// column is set when it is read (no data, then the read's values); a column
// a point file reads keeps its points in a table instead and is set to no
// data only when something looks at it as a grid.
struct KeptGrids {
    std::unique_ptr<float[]> v;
    std::size_t size = 0;
};
KeptGrids& kept_gcd_grids() {
    thread_local KeptGrids k;
    return k;
}

struct Grids {
    int ncol = 0;
    int nrow = 0;
    int nin = 0;
    float* data = nullptr;
    void allocate(int c, int r, int items, int ninput) {
        ncol = c;
        nrow = r;
        nin = ninput;
        const std::size_t n = static_cast<std::size_t>(c) * static_cast<std::size_t>(r) *
                              static_cast<std::size_t>(items) * static_cast<std::size_t>(ninput);
        KeptGrids& k = kept_gcd_grids();
        if (k.size < n || k.v == nullptr) {
            k.v.reset();
            k.v.reset(new float[std::max<std::size_t>(n, 1)]);
            k.size = n;
        }
        data = k.v.get();
    }
    std::size_t plane() const { return static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow); }
    std::span<float> slice(int item, int c) {
        const std::size_t k = static_cast<std::size_t>(item - 1) * static_cast<std::size_t>(nin) +
                              static_cast<std::size_t>(c - 1);
        return std::span<float>(data + k * plane(), plane());
    }
    void blank(int item, int c) {
        const std::span<float> s = slice(item, c);
        std::fill(s.begin(), s.end(), RDRSNODATA);
    }
};

// One entry of the result: layer, row, column and list fields 4 to NREAD.
struct Entries {
    int nread = 0;
    std::vector<float> v;  // nread values per entry
    float* add(int k, int i, int j) {
        const std::size_t at = v.size();
        v.resize(at + static_cast<std::size_t>(nread), 0.0f);
        v[at] = static_cast<float>(k);
        v[at + 1] = static_cast<float>(i);
        v[at + 2] = static_cast<float>(j);
        return v.data() + at;  // field f at index f-1
    }
    int count() const { return nread > 0 ? static_cast<int>(v.size() / static_cast<std::size_t>(nread)) : 0; }
};

// The entries of a river-segment item: the file set gridded for the current
// period into river cells (one element per cell, or per layer share of the
// stage-bottom interval with ILAY 0 or less), conductance and infiltration
// factor recomputed when the river package asks for it, one entry per row.
void read_segment_item(const GLOBAL::GLOBAL_DATA& G, int nread, int in, const std::string& fname, int lay, int isub,
                       bool has_isub, std::span<float> shares, Entries& out) {
    VSGINIT();
    if (nread != 8) {
        listing_out::list(0, {"ERROR. VSG only to be used for river."});
        USTOP(" ");
    }
    listing_out::master(" reading " + fname);
    int nelem = 0;
    PCK1RPVSG(nelem, fname, lay);
    const vesk::Array<double, 2> elem = std::move(ZOR_VSGVAR::vsg.ELEMTAB);
    ZOR_VSGVAR::vsg.ELEMTAB.deallocate();
    std::string line;
    if (int e = fio::unit(in).read_record(line)) fio::fatal(in, e);  // the OPEN/CLOSE line

    // Rows of the cells in this process's part of the grid; rows keep the
    // whole model's row and column, which the recomputation expects.
    std::vector<std::array<float, 11>> rows;
    for (int e = 1; e <= nelem; ++e) {
        std::array<float, 11> r{};
        for (int c = 1; c <= 11; ++c) r[static_cast<std::size_t>(c - 1)] = static_cast<float>(elem(e, c));
        int i = static_cast<int>(r[1]);
        int j = static_cast<int>(r[2]);
        bool inside = false;
        VUV7MPITRN(j, i, 1, inside);
        if (!inside || i < 1 || i > G.NUMROW || j < 1 || j > G.NUMCOL) continue;
        if (lay >= 1) {
            rows.push_back(r);
            continue;
        }
        ASSIGN_LAYER(G, shares, i, j, r[3], r[5], false);
        for (int k = 1; k <= G.NLAY; ++k) {
            const float sh = shares[static_cast<std::size_t>(k - 1)];
            if (!(sh > 0.0f)) continue;
            std::array<float, 11> rk = r;
            rk[0] = static_cast<float>(k);
            rk[4] = sh * r[4];
            rows.push_back(rk);
        }
    }
    const int n = static_cast<int>(rows.size());
    vesk::Array<float, 2> A(std::max(n, 1), 11);
    for (int e = 1; e <= n; ++e)
        for (int c = 1; c <= 11; ++c) A(e, c) = rows[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(c - 1)];
    PCK3RPVSG(A, n);
    for (int e = 1; e <= n; ++e) {
        int i = static_cast<int>(A(e, 2));
        int j = static_cast<int>(A(e, 3));
        bool inside = false;
        VUV7MPITRN(j, i, 1, inside);
        float* f = out.add(static_cast<int>(A(e, 1)), i, j);
        for (int c = 4; c <= 7; ++c) f[c - 1] = A(e, c);
        if (has_isub) f[7] = static_cast<float>(isub);
    }
    VSGFINALIZE();
}

// The name of the file the next record opens (OPEN/CLOSE), or nothing, the
// record taken to its first LEN characters; the record is left to be read
// again.
std::string next_open_close_name(int IOUT, int INPACK, std::size_t len) {
    std::string next;
    if (int e = fio::unit(INPACK).read_record(next)) fio::fatal(INPACK, e);
    if (int e = fio::unit(INPACK).backspace()) fio::fatal(INPACK, e);
    next = vuv7mpiutl::field(next, len);
    utl7::detail::Words w{next, IOUT, INPACK};
    const std::string first = w.next(1);
    if (first != "OPEN/CLOSE") return {};
    return std::string(utl7::detail::trim_right(w.next(0)));
}

// Whether the item's next record opens a river-segment file (its name in
// FNAME); the record is left to be read again.
bool gcd_segment_file(int IOUT, int INPACK, std::string& fname) {
    fname = next_open_close_name(IOUT, INPACK, 256);
    std::string low = fname;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return low.size() >= 4 && low.compare(low.size() - 4, 4, ".vsg") == 0;
}

// What the steps of one derived-list item share.
struct GcdItem {
    const GLOBAL::GLOBAL_DATA& G;
    Grids& grids;
    Entries& out;
    std::span<float> shares;
    const std::array<int, kMaxInputColumns>& order;
    const std::array<int, kMaxInputColumns>& inverse;
    int nin;
    int nval;
    int iout;
    int in;
    int lay;
    int isub;
};

// The input columns of the current item as grids; the first column's data
// cells mask the reads of the others. A column read from a point file is
// left unset (marked in UNSET) unless its read showed it.
void gcd_read_columns(const GcdItem& it, int isub_aux, const std::string& name_head, std::vector<char>& unset) {
    using namespace GCDMODULE;
    Grids& grids = it.grids;
    const int ncol = it.G.NUMCOL;
    const int nrow = it.G.NUMROW;
    const int nin = it.nin;
    const int nval = it.nval;
    const int lay = it.lay;
    const int isub = it.isub;
    const int INPACK = it.in;
    const int IOUT = it.iout;
    // A point file needs the screen of its points to share them over
    // layers: ask for it whenever the layer is to be assigned.
    const int klay = lay > 0 ? lay : 0;
    unset.assign(static_cast<std::size_t>(nin) + 1, 0);
    const auto read_column = [&](int c) {
        IGCDCOL = c;
        const std::string aname = name_head + " " + std::to_string(c % 10);
        const std::span<float> s = grids.slice(IGCD, c);
        // A point file leaves the column as it is: no data. The name is
        // taken as the array reader takes it from its control record.
        const std::string fname = vuv7mpiutl::field(
            next_open_close_name(IOUT, INPACK, utl7::detail::kLineU2DREL), utl7::detail::kFileNameLen);
        const bool points = RDRS_KIND(fname) == RdrsKind::Vpf;
        if (points) {
            GCDUNSET = s;
        } else {
            grids.blank(IGCD, c);
        }
        U2DREL(s, aname, nrow, ncol, klay, INPACK, IOUT);
        if (points) unset[static_cast<std::size_t>(c)] = GCDUNSET.empty() ? 0 : 1;
        GCDUNSET = {};
    };
    // The mask is made when the first of the other reads comes: an item of
    // one column (a well list) has none for it to mask.
    bool masked = false;
    const auto mask_by_first = [&] {
        if (masked || nval < 1) return;
        masked = true;
        if (unset[1] != 0) {
            grids.blank(IGCD, 1);
            unset[1] = 0;
        }
        if (!GCDMASK.allocated()) GCDMASK.allocate(ncol, nrow);
        const std::span<const float> c1 = grids.slice(IGCD, 1);
        for (int i = 1; i <= nrow; ++i) {
            for (int j = 1; j <= ncol; ++j) {
                const float v = c1[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ncol) +
                                   static_cast<std::size_t>(j - 1)];
                GCDMASK(j, i) = v == RDRSNODATA ? RDRSNODATA : kMaskData;
            }
        }
        LGCDMASK = true;
    };
    for (int c = 1; c <= nval; ++c) {
        if (c > 1) mask_by_first();
        read_column(c);
    }
    for (int c = nval + 1; c <= nin; ++c) {
        if (c == isub_aux) {
            const std::span<float> s = grids.slice(IGCD, c);
            std::fill(s.begin(), s.end(), static_cast<float>(isub));
        } else {
            mask_by_first();
            read_column(c);
        }
    }
    LGCDMASK = false;
}

// A cell without data in any column has none; a reach whose bottom lies
// above its stage gets the stage as bottom and its reversed factors.
void gcd_clean_item(const GcdItem& it, const std::string& LABEL, const std::vector<int>& rfct_cols) {
    using namespace GCDMODULE;
    Grids& grids = it.grids;
    const int nin = it.nin;
    const int nval = it.nval;
    const std::span<float> c1 = grids.slice(IGCD, 1);
    for (int c = 2; c <= nin; ++c) {
        const std::span<const float> s = grids.slice(IGCD, c);
        for (std::size_t n = 0; n < s.size(); ++n) {
            if (s[n] == RDRSNODATA) c1[n] = RDRSNODATA;
        }
    }
    if (vuv7mpiutl::field(LABEL, 5) == "REACH" && nval >= 3) {
        const std::span<float> stage = grids.slice(IGCD, 2);
        const std::span<float> bottom = grids.slice(IGCD, 3);
        for (std::size_t n = 0; n < c1.size(); ++n) {
            if (c1[n] == RDRSNODATA || !(bottom[n] > stage[n])) continue;
            bottom[n] = stage[n];
            for (int rc : rfct_cols) {
                float& f = grids.slice(IGCD, rc)[n];
                f = -f;
            }
        }
    }
}

// The entry of cell (k, i, j): the item's input values, value(c) of input
// column c, in the list's column order.
template <class Value>
float* gcd_add_entry(const GcdItem& it, int k, int i, int j, const Value& value) {
    float* e = it.out.add(k, i, j);
    for (int jj = 1; jj <= it.nin; ++jj) e[2 + jj] = value(it.order[static_cast<std::size_t>(jj - 1)]);
    return e;
}

// One entry per layer that holds a share of the interval top..bot of cell
// (i, j), its first value taken by that share.
template <class Value>
void gcd_add_layer_entries(const GcdItem& it, int i, int j, float top, float bot, bool lkh, const Value& value) {
    ASSIGN_LAYER(it.G, it.shares, i, j, top, bot, lkh);
    for (int k = 1; k <= it.G.NLAY; ++k) {
        const float sh = it.shares[static_cast<std::size_t>(k - 1)];
        if (sh <= 0.0f) continue;
        float* e = gcd_add_entry(it, k, i, j, value);
        e[2 + it.inverse[0]] = sh * value(1);
    }
}

// Entries of an item given by point files: one per point, or one per
// layer share of its screen.
void gcd_point_entries(const GcdItem& it) {
    using namespace GCDMODULE;
    const int nin = it.nin;
    const int lay = it.lay;
    const int IOUT = it.iout;
    const int INPACK = it.in;
    const LISTTYPE& t1 = GCDLISTS(IGCD, 1);
    for (int p = 1; p <= t1.NPTS; ++p) {
        for (int c = 2; c <= nin; ++c) {
            if (GCDLISTS(IGCD, c).NPTS < p) {
                gcd_stop(IOUT, INPACK, "THE POINT FILES OF ITEM " + std::to_string(IGCD) +
                                           " OF THE DERIVED LIST DO NOT HOLD THE SAME POINTS");
            }
        }
        const int i = static_cast<int>(t1.PTDATA(1, p));
        const int j = static_cast<int>(t1.PTDATA(2, p));
        // Points take the list's column order as cells do, so that
        // a drain from points is the same drain as from rasters.
        const auto value = [&](int c) { return GCDLISTS(IGCD, c).PTDATA(3, p); };
        if (lay >= 1) {
            gcd_add_entry(it, lay, i, j, value);
        } else {
            gcd_add_layer_entries(it, i, j, t1.PTDATA(4, p), t1.PTDATA(5, p), true, value);
        }
    }
}

// Entries of an item given by grids: one per data cell, or one per layer
// share of the cell's interval.
void gcd_cell_entries(const GcdItem& it) {
    using namespace GCDMODULE;
    const GLOBAL::GLOBAL_DATA& G = it.G;
    Grids& grids = it.grids;
    const int ncol = G.NUMCOL;
    const int nrow = G.NUMROW;
    const int nin = it.nin;
    const int nval = it.nval;
    const int lay = it.lay;
    const int IOUT = it.iout;
    const int INPACK = it.in;
    // Layer assignment of cells takes the interval from the second and
    // third columns, which a list of one value does not have.
    if (lay <= 0 && nval < 2) {
        gcd_stop(IOUT, INPACK, "ITEM " + std::to_string(IGCD) + " OF THE DERIVED LIST ASKS FOR LAYER " +
                                   "ASSIGNMENT, WHICH NEEDS A TOP AND BOTTOM COLUMN THAT THIS LIST DOES NOT HAVE");
    }
    for (int i = 1; i <= nrow; ++i) {
        for (int j = 1; j <= ncol; ++j) {
            const std::size_t at = static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ncol) +
                                   static_cast<std::size_t>(j - 1);
            bool data = true;
            for (int c = 1; c <= nin && data; ++c) data = grids.slice(IGCD, c)[at] != RDRSNODATA;
            if (!data) continue;
            const auto value = [&](int c) { return grids.slice(IGCD, c)[at]; };
            if (lay >= 1) {
                gcd_add_entry(it, lay, i, j, value);
                continue;
            }
            gcd_add_layer_entries(it, i, j, value(2), value(nval >= 3 ? 3 : 2), false, value);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------

void GCD_SET_UNSET(std::span<float> A) {
    using namespace GCDMODULE;
    if (GCDUNSET.empty() || GCDUNSET.data() != A.data()) return;
    // Only a read that put its values into the point table left it so.
    if (!GCDLISTS.allocated() || !GCDLISTS(IGCD, IGCDCOL).PTDATA.allocated()) return;
    std::fill(GCDUNSET.begin(), GCDUNSET.end(), RDRSNODATA);
    GCDUNSET = {};
}

// ---------------------------------------------------------------------------

void ASSIGN_LAYER(const GLOBAL::GLOBAL_DATA& G, std::span<float> SHARES, int IROW, int ICOL, float TOPZ, float BOTZ,
                  bool LKH) {
    const int nlay = G.NLAY;
    std::vector<float> tl(static_cast<std::size_t>(nlay));
    std::vector<float> bl(tl.size());
    std::vector<float> w(tl.size());
    bool any = false;
    for (int k = 1; k <= nlay; ++k) {
        const auto u = static_cast<std::size_t>(k - 1);
        tl[u] = G.ZBOT(ICOL, IROW, G.LAYBOT(k) - 1);
        bl[u] = G.ZBOT(ICOL, IROW, G.LAYBOT(k));
        const float thick = tl[u] - bl[u];
        if (G.IBOUND(ICOL, IROW, k) < 1 || thick <= 0.0f) {
            w[u] = 0.0f;
        } else {
            // Without transmissivities every active layer weighs the same.
            w[u] = G.TCELL.allocated() ? G.TCELL(ICOL, IROW, k) / thick : 1.0f;
            any = true;
        }
    }
    if (!LKH && any) std::fill(w.begin(), w.end(), 1.0f);
    const std::span<float> s = SHARES.first(static_cast<std::size_t>(nlay));
    VESK_UTL::VESK_UTL_ST1CREATEVPF_GETTLP(nlay, s, w, tl, bl, TOPZ, BOTZ, 0.0f, 1, "error-txt");
    const auto sum = [&]() { return std::accumulate(s.begin(), s.end(), 0.0f); };
    if (sum() <= 0.0f) {
        std::fill(s.begin(), s.end(), 0.0f);
        if (nlay >= 1 && tl[0] <= BOTZ) s[0] = 1.0f;
    }
    if (sum() <= 0.0f) {
        std::fill(s.begin(), s.end(), 0.0f);
        for (int k = 1; k < nlay; ++k) {
            const auto u = static_cast<std::size_t>(k - 1);
            if (TOPZ <= bl[u] && tl[u + 1] <= BOTZ) s[u] = 1.0f;
        }
    }
}

// ---------------------------------------------------------------------------

void RDGCD(int& NLIST, vesk::Array<float, 2>& RLIST, vesk::Array<float, 2>& WORK, int LSTBEG, int LDIM, int& MXLIST,
           int IAL, int INPACK, int IOUT, const std::string& LABEL, std::span<const std::string> CAUX, int NAUX,
           int NCOL, int NROW, int NLAY, vesk::Array<int, 1>& GCDISUB) {
    (void)NCOL;
    (void)NROW;
    (void)NLAY;
    using namespace GCDMODULE;
    // The list belongs to the grid of the package reading it, which is the
    // current one.
    if (GLOBAL::g == nullptr) vesk::stop(1, "Program error: derived list input without a model grid");
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nread = LDIM - IAL;
    const int nin = nread - 3;
    const int nval = nin - NAUX;

    // The column order has ten places, and entries are laid from the first
    // slot: lists beyond either cannot be derived.
    if (nin > kMaxInputColumns) {
        gcd_stop(IOUT, INPACK, "A LIST OF " + std::to_string(nin) + " INPUT COLUMNS CANNOT BE DERIVED (GCD); " +
                                   "AT MOST " + std::to_string(kMaxInputColumns) + " ARE POSSIBLE");
    }
    if (LSTBEG != 1) {
        gcd_stop(IOUT, INPACK, "DERIVED LIST INPUT (GCD) CAN ONLY FILL A LIST FROM ITS FIRST ENTRY, NOT FROM ENTRY " +
                                   std::to_string(LSTBEG) + " (PARAMETER ENTRIES CANNOT BE DERIVED)");
    }

    const std::string head = vuv7mpiutl::field(LABEL, 3);
    std::array<int, kMaxInputColumns> order{};
    std::iota(order.begin(), order.end(), 1);
    // Conductance comes first in the input and second in the list; a list
    // with one value has nothing to swap it with.
    if (head != "CHD" && nval >= 2) std::swap(order[0], order[1]);
    std::copy(order.begin(), order.end(), GCDCOLORD);
    std::array<int, kMaxInputColumns> inverse{};
    for (int j = 1; j <= kMaxInputColumns; ++j) inverse[static_cast<std::size_t>(order[static_cast<std::size_t>(j - 1)] - 1)] = j;

    int nitem = 0;
    {
        fio::UnitRecordSource src(INPACK);
        std::string err;
        if (int e = fio::read_list(src, {&nitem}, &err)) fio::fatal(INPACK, err.empty() ? fio::ios_text(e) : err);
    }
    nitem = std::max(nitem, 1);

    int isub_aux = 0;  // input column of an auxiliary named ISUB
    for (int a = 1; a <= NAUX; ++a) {
        if (upper_trim(CAUX[static_cast<std::size_t>(a - 1)]) == "ISUB") isub_aux = nval + a;
    }
    std::vector<int> rfct_cols;
    for (int a = 1; a <= NAUX; ++a) {
        if (upper_trim(CAUX[static_cast<std::size_t>(a - 1)]) == "RFCT") rfct_cols.push_back(nval + a);
    }

    const int ncol = G.NUMCOL;
    const int nrow = G.NUMROW;
    Grids grids;
    grids.allocate(ncol, nrow, nitem, nin);
    GCDLISTS.deallocate();
    GCDLISTS.allocate(nitem, std::max(nin, 1));
    std::vector<int> ilay(static_cast<std::size_t>(nitem), 0);
    GCDISUB.deallocate();
    GCDISUB.allocate(nitem);
    NLIST = 0;

    // Cleared on every way out, a stop included, so that no later array
    // read is masked.
    struct Reset {
        ~Reset() {
            GCDMODULE::LGCDMASK = false;
            GCDMODULE::GCDUNSET = {};
            GCDMODULE::GCDLISTS.deallocate();
            GCDMODULE::IGCD = 0;
            GCDMODULE::IGCDCOL = 0;
        }
    } reset;

    Entries out;
    out.nread = nread;
    std::vector<float> shares(static_cast<std::size_t>(std::max(G.NLAY, 1)));
    std::vector<char> unset;
    const std::string name_head(utl7::detail::trim_right(LABEL));

    for (IGCD = 1; IGCD <= nitem; ++IGCD) {
        std::string line;
        if (int e = fio::unit(INPACK).read_record(line)) fio::fatal(INPACK, e);
        line = vuv7mpiutl::field(line, 256);
        int lay = 0;
        int isub = 0;
        {
            std::string err;
            if (int e = fio::read_list(line, {&lay, &isub}, &err)) {
                fio::fatal(INPACK, "item line of derived list: " + (err.empty() ? fio::ios_text(e) : err));
            }
        }
        ilay[static_cast<std::size_t>(IGCD - 1)] = lay;
        GCDISUB(IGCD) = isub;

        if (std::string fname; gcd_segment_file(IOUT, INPACK, fname)) {
            read_segment_item(G, nread, INPACK, fname, lay, isub, isub_aux != 0, shares, out);
            continue;
        }

        GcdItem it{G, grids, out, shares, order, inverse, nin, nval, IOUT, INPACK, lay, isub};
        gcd_read_columns(it, isub_aux, name_head, unset);
        bool points = nin >= 1;
        for (int c = 1; c <= nin; ++c) {
            if (GCDLISTS(IGCD, c).NPTS == 0) points = false;
        }
        // The grids of an item are looked at below unless it is one column
        // of points (a well list from a point file).
        if (!points || nin > 1) {
            for (int c = 1; c <= nin; ++c) {
                if (unset[static_cast<std::size_t>(c)] != 0) grids.blank(IGCD, c);
            }
        }
        gcd_clean_item(it, LABEL, rfct_cols);

        // Entries of the item.
        if (points) {
            gcd_point_entries(it);
            continue;
        }
        gcd_cell_entries(it);
    }

    NLIST = out.count();
    WORK.deallocate();
    WORK.allocate(LDIM, std::max(NLIST, 1));
    for (int n = 1; n <= NLIST; ++n) {
        const float* e = out.v.data() + static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(nread);
        for (int f = 1; f <= nread; ++f) WORK(f, n) = e[f - 1];
    }

    if (NLIST > MXLIST - LSTBEG + 1) {
        // Slots after MXLIST hold parameter entries, which a larger list
        // would overwrite.
        if (RLIST.ubound(2) > MXLIST) {
            gcd_stop(IOUT, INPACK, "THE DERIVED LIST HAS " + std::to_string(NLIST) + " ENTRIES, MORE THAN THE " +
                                       std::to_string(MXLIST - LSTBEG + 1) + " THE LIST CAN HOLD BEFORE ITS " +
                                       "PARAMETER ENTRIES");
        }
        // Grown, keeping every entry it holds.
        RLIST.resize(vesk::Extent(RLIST.lbound(1), RLIST.ubound(1)), vesk::Extent(RLIST.lbound(2), LSTBEG + NLIST - 1));
        MXLIST = LSTBEG + NLIST - 1;
    }
}
