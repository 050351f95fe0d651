// Drain-return package: header and parameter definitions, its own list
// reader and parameter activation, drain and return-flow terms, budget and
// the per-grid records.
#include "gwf2drt7.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_loop.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "utl7_list_internal.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2drt7 {
const char* const kBudLabel = "    DRAINS (DRT)";
}  // namespace gwf2drt7

namespace {

using GWFDRTMODULE::GWFDRTMODULE_DATA;
using bnd::iw;
using utl7_list::detail::read_line;
using utl7_list::detail::trim_right;
using utl7_list::detail::Words;

grid_store::GridStore<GWFDRTMODULE_DATA> drt_records{GWFDRTMODULE::g};

const std::string kEntryLabel = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  STRESS FACTOR";
const std::string kActiveLabel = "DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  CONDUCTANCE  ";
const std::string kReturnHead1 = "          ----DRAIN CELL----  --RECIPIENT CELL--   RETURN";
const std::string kReturnHead2 = "DRAIN NO.  LAYER   ROW   COL   LAYER   ROW   COL    PROP.";

// Values of an entry: 1-3 the drain cell, 4 elevation, 5 conductance; with
// RETURNFLOW 6-8 the recipient cell and 9 the proportion; then the auxiliary
// values; the last two the return rate and the drain rate of the last budget.
constexpr int kDrtElev = 4;
constexpr int kDrtCond = 5;
constexpr int kRecLay = 6;
constexpr int kRecRow = 7;
constexpr int kRecCol = 8;
constexpr int kProp = 9;

int aux_count(const GWFDRTMODULE_DATA& D) { return D.NDRTCOL - D.NDRTRCOL - 7; }

std::span<const std::string> aux_span(const bnd::AuxNames& a) { return std::span<const std::string>(a.data(), a.size()); }

// A drain that hands a proportion of what it removes to a recipient cell.
// The return flow enters the recipient as a known inflow from the drain
// head of the iteration. In a partitioned run the returns come from the
// table the drain cells' owners filled (ret != nullptr), and an entry whose
// drain cell lies outside this process's box takes no part here.
struct ReturnDrainTerm {
    const GWFDRTMODULE_DATA& D;
    const std::vector<double>* ret = nullptr;
    static constexpr bool kOutflowOnly = true;
    bool draining(int l, double h) const { return h > static_cast<double>(D.DRTLIST(kDrtElev, l)); }
    bool out_of_service(int l) const { return bnd::cell_index(D.DRTLIST(3, l)) == 0; }
    bnd::Coef coef(int l, double h) const {
        if (!draining(l, h)) return {};
        const float c = D.DRTLIST(kDrtCond, l);
        return {c, c * D.DRTLIST(kDrtElev, l)};
    }
    double rate(int l, double h) const {
        if (!draining(l, h)) return 0.0;
        const float c = D.DRTLIST(kDrtCond, l);
        return static_cast<double>(c * D.DRTLIST(kDrtElev, l)) - h * static_cast<double>(c);
    }
    // A recipient layer of 0 means no return flow; a recipient column of 0
    // lies in another process's box.
    bool receiver(int l, bnd::Cell& rc) const {
        if (D.NDRTRCOL == 0) return false;
        rc.k = bnd::cell_index(D.DRTLIST(kRecLay, l));
        if (rc.k == 0) return false;
        rc.i = bnd::cell_index(D.DRTLIST(kRecRow, l));
        rc.j = bnd::cell_index(D.DRTLIST(kRecCol, l));
        return rc.j != 0;
    }
    bool own_returned_rhs(int l, double h, float& rhs) const {
        if (!draining(l, h)) return false;
        const float el = D.DRTLIST(kDrtElev, l);
        rhs = (D.DRTLIST(kDrtCond, l) * D.DRTLIST(kProp, l)) * (static_cast<float>(h) - el);
        return true;
    }
    float own_returned_rate(int l, double h) const {
        if (!draining(l, h)) return 0.0f;
        const float c = D.DRTLIST(kDrtCond, l);
        return static_cast<float>(static_cast<double>(D.DRTLIST(kProp, l)) *
                                  (static_cast<double>(c) * h - static_cast<double>(c * D.DRTLIST(kDrtElev, l))));
    }
    bool returned_rhs(int l, double h, float& rhs) const {
        if (ret == nullptr) return own_returned_rhs(l, h, rhs);
        if ((*ret)[static_cast<std::size_t>(2 * (l - 1))] == 0.0) return false;
        rhs = static_cast<float>((*ret)[static_cast<std::size_t>(2 * (l - 1) + 1)]);
        return true;
    }
    float returned_rate(int l, double h) const {
        if (ret == nullptr) return own_returned_rate(l, h);
        return static_cast<float>((*ret)[static_cast<std::size_t>(2 * (l - 1) + 1)]);
    }
};

// Fills the return table of a partitioned run: for each entry whose drain
// cell this process owns, a flag and the returned value, at formulate
// (budget false: the flag says the return enters this iteration) or at the
// budget (the flag says the drain cell is active, the value is the rate).
// Every process then holds the table of all entries.
void share_returns(GWFDRTMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const vuv7mpi::Partition& part, bool budget) {
    std::vector<double>& t = D.DRTRETX;
    t.assign(static_cast<std::size_t>(2 * std::max(D.NDRTACT, 1)), 0.0);
    const ReturnDrainTerm term{D};
    for (int l = 1; l <= D.NDRTACT; ++l) {
        if (term.out_of_service(l) || bnd::cell_index(D.DRTLIST(kRecLay, l)) == 0 || D.NDRTRCOL == 0) continue;
        const bnd::Cell c = bnd::cell_of(D.DRTLIST, l);
        if (!part.owns(c.j, c.i) || G.IBOUND(c.j, c.i, c.k) <= 0) continue;
        const double h = G.HNEW(c.j, c.i, c.k);
        const std::size_t at = static_cast<std::size_t>(2 * (l - 1));
        if (budget) {
            t[at] = 1.0;
            t[at + 1] = term.own_returned_rate(l, h);
        } else {
            float rhs = 0.0f;
            if (!term.own_returned_rhs(l, h, rhs)) continue;
            t[at] = 1.0;
            t[at + 1] = rhs;
        }
    }
    part.sum(std::span<double>(t).first(static_cast<std::size_t>(2 * D.NDRTACT)));
}

// Entries whose drain lies in another process's box and whose recipient
// lies in this one's: f(l, recipient cell, flag, value) for each.
template <class F>
void each_remote_drain(const GWFDRTMODULE_DATA& D, F&& f) {
    if (D.NDRTRCOL == 0) return;
    const ReturnDrainTerm term{D};
    for (int l = 1; l <= D.NDRTACT; ++l) {
        bnd::Cell rc;
        if (!term.out_of_service(l) || !term.receiver(l, rc)) continue;
        const std::size_t at = static_cast<std::size_t>(2 * (l - 1));
        f(l, rc, D.DRTRETX[at] != 0.0, D.DRTRETX[at + 1]);
    }
}

// The local cell of a cell of the whole grid, or row and column 0 outside
// this process's box.
void drt_localize(const vuv7mpi::Partition& part, vesk::Array<float, 2>& list, int l, int lay, int row, int col) {
    if (bnd::cell_index(list(lay, l)) == 0) return;
    int j = bnd::cell_index(list(col, l));
    int i = bnd::cell_index(list(row, l));
    part.to_local(j, i);
    list(row, l) = static_cast<float>(i);
    list(col, l) = static_cast<float>(j);
}

// The cell number to show in the listing: the whole grid's.
int drt_shown(const vuv7mpi::Partition& part, const vesk::Array<float, 2>& list, int f, int l) {
    const int v = bnd::cell_index(list(f, l));
    if (v == 0 || f == 1 || f == kRecLay) return v;
    return (f == 2 || f == kRecRow) ? part.grid_row(v) : part.grid_col(v);
}

std::string edit(const char* fmt, const std::vector<fio::FValue>& values) {
    return fio::format_string(fio::cached_format(fmt), values);
}

// Writes an error line for each index of a cell outside the grid; true when
// there was one. (A recipient layer of 0 never comes here: it means no
// return flow.)
bool drt_outside_grid(int iout, int k, int i, int j, int nlay, int nrow, int ncol) {
    bool bad = false;
    if (k < 1 || k > nlay) {
        listing_out::line(iout, " ERROR: Layer number is outside of the grid");
        bad = true;
    }
    if (i < 1 || i > nrow) {
        listing_out::line(iout, " ERROR: Row number is outside of the grid");
        bad = true;
    }
    if (j < 1 || j > ncol) {
        listing_out::line(iout, " ERROR: Column number is outside of the grid");
        bad = true;
    }
    return bad;
}

// The stop after an entry's error lines names the entry and the file.
[[noreturn]] void bad_entry(int iout, int entry, int in) {
    bnd::stop_reading(iout, in, "ENTRY " + std::to_string(entry) + " OF THE LIST");
}

// The entry line of the list echo: number, cell, elevation, conductance and
// the auxiliary values.
void echo_entry(const vuv7mpi::Partition& part, int iout, int num, const vesk::Array<float, 2>& list, int l, int naux,
                int firstaux) {
    std::vector<fio::FValue> v;
    v.emplace_back(num);
    for (int f = 1; f <= 3; ++f) v.emplace_back(drt_shown(part, list, f, l));
    v.emplace_back(list(kDrtElev, l));
    v.emplace_back(list(kDrtCond, l));
    for (int a = 0; a < naux; ++a) v.emplace_back(list(firstaux + a, l));
    listing_out::line(iout, edit("(1X,I6,I7,I7,I7,14G16.4)", v));
}

void echo_return(const vuv7mpi::Partition& part, int iout, int num, const vesk::Array<float, 2>& list, int l) {
    std::vector<fio::FValue> v;
    v.emplace_back(num);
    for (int f = 1; f <= 3; ++f) v.emplace_back(drt_shown(part, list, f, l));
    for (int f = kRecLay; f <= kRecCol; ++f) v.emplace_back(drt_shown(part, list, f, l));
    v.emplace_back(list(kProp, l));
    listing_out::line(iout, edit("(1X,I6,3I7,3I7,2X,F8.6)", v));
}

const bnd::BudgetWords kDrtBudget{gwf2drt7::kBudLabel, "DRAIN", "   RATE ", "GWF2DRT7BD"};

// The list's first line, from an EXTERNAL unit or an OPEN/CLOSE file when
// the package file names one; IN becomes the unit the list is read from.
void drt_lr_source(int& in, std::string& line, bool& opened, int IOUT) {
    read_line(in, line);
    Words w{line, IOUT, in};
    const std::string first = w.next(1);
    if (first == "EXTERNAL") {
        in = w.next_int();
        listing_out::line(IOUT, " Reading list on unit " + iw(in, 4));
        read_line(in, line);
    } else if (first == "OPEN/CLOSE") {
        const std::string fname(trim_right(w.next(0)));
        in = utl7::kOpenCloseUnit;
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " OPENING FILE ON UNIT " + iw(in, 4) + ":");
        listing_out::line(IOUT, " " + fname);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        if (const int e = fio::open(in, fname, spec)) vesk::stop(2, "Error opening file " + fname + ": " + fio::ios_text(e));
        opened = true;
        read_line(in, line);
    }
}

// One entry into slot L of the list: cell, elevation, conductance (scaled)
// and, with return flow, the recipient cell and proportion; then the
// auxiliary values. Returns the cell in K, I, J.
void drt_lr_entry(std::string& line, int in, int IOUT, int IFREFM, bool ret, int NAUX, int firstaux, float sfac,
                  const fio::Format& fixed, vesk::Array<float, 2>& RLIST, int l, int entry, int& k, int& i, int& j) {
    float elev = 0.0f;
    float cond = 0.0f;
    int rk = 0;
    int ri = 0;
    int rj = 0;
    float prop = 0.0f;
    Words w{line, IOUT, in};
    if (IFREFM != 0) {
        // A value the line does not give would be read as 0: a drain at
        // elevation 0, a return to no cell.
        static const char* const kDrtFields[] = {"",          "LAYER",          "ROW",            "COLUMN",
                                                 "ELEVATION", "CONDUCTANCE",    "RECIPIENT LAYER", "RECIPIENT ROW",
                                                 "RECIPIENT COLUMN", "RETURN PROPORTION"};
        int f = 0;
        const int nvals = ret ? 9 : 5;
        const auto need = [&] {
            ++f;
            if (w.blank()) utl7_list::refuse_short_entry(IOUT, in, entry, f, nvals, kDrtFields[f], line);
        };
        k = w.next_int();
        need();
        i = w.next_int();
        need();
        j = w.next_int();
        need();
        elev = w.next_real();
        need();
        cond = w.next_real();
        need();
        if (ret) {
            rk = w.next_int();
            need();
            // A drain without return flow and without auxiliary values
            // may end its line after the recipient layer.
            if (!(rk == 0 && NAUX == 0)) {
                ri = w.next_int();
                need();
                rj = w.next_int();
                need();
                prop = w.next_real();
                need();
            }
        }
    } else {
        std::string err;
        int ios = 0;
        if (ret) {
            ios = fio::read_formatted(std::string_view(line), fixed, {&k, &i, &j, &elev, &cond, &rk, &ri, &rj, &prop},
                                      &err);
        } else {
            ios = fio::read_formatted(std::string_view(line), fixed, {&k, &i, &j, &elev, &cond}, &err);
        }
        if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
        w.icol = ret ? 91 : 51;
    }
    RLIST(1, l) = static_cast<float>(k);
    RLIST(2, l) = static_cast<float>(i);
    RLIST(3, l) = static_cast<float>(j);
    RLIST(kDrtElev, l) = elev;
    RLIST(kDrtCond, l) = cond * sfac;
    if (ret) {
        RLIST(kRecLay, l) = static_cast<float>(rk);
        RLIST(kRecRow, l) = static_cast<float>(ri);
        RLIST(kRecCol, l) = static_cast<float>(rj);
        RLIST(kProp, l) = prop;
    }
    for (int a = 0; a < NAUX; ++a) RLIST(firstaux + a, l) = w.next_real();
}

// The recipient cells of return flow: listed, checked, and cleared where
// an entry returns nothing.
void drt_lr_returns(int NLIST, vesk::Array<float, 2>& RLIST, int LSTBEG, int in, int IOUT, int NCOL, int NROW,
                    int NLAY, int IPRFLG, const vuv7mpi::Partition& PART) {
    if (IPRFLG == 1) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " " + kReturnHead1);
        listing_out::line(IOUT, " " + kReturnHead2);
        for (int n = 1; n <= NLIST; ++n) echo_return(PART, IOUT, n, RLIST, LSTBEG + n - 1);
    }
    for (int n = 1; n <= NLIST; ++n) {
        const int l = LSTBEG + n - 1;
        const int rk = bnd::cell_index(RLIST(kRecLay, l));
        if (rk == 0) {
            for (int f = kRecLay; f <= kProp; ++f) RLIST(f, l) = 0.0f;
            continue;
        }
        const int ri = bnd::cell_index(RLIST(kRecRow, l));
        const int rj = bnd::cell_index(RLIST(kRecCol, l));
        const float prop = RLIST(kProp, l);
        bool bad = drt_outside_grid(IOUT, rk, ri, rj, NLAY, NROW, NCOL);
        if (prop < 0.0f || prop > 1.0f) {
            listing_out::line(IOUT, " ERROR: Proportion must be between 0.0 and 1.0");
            bad = true;
        }
        if (bad) bad_entry(IOUT, n, in);
        if (prop == 0.0f) {
            for (int f = kRecLay; f <= kProp; ++f) RLIST(f, l) = 0.0f;
        }
    }
}

}  // namespace

void SGWF2DRT7PSV(int IGRID) { drt_records.save(IGRID); }

void SGWF2DRT7PNT(int IGRID) { drt_records.point(IGRID); }

void GWF2DRT7DA(int IGRID) {
    SGWF2DRT7PNT(IGRID);
    drt_records.release(IGRID);
}

void GWF2DRT7AR(int IN, int IGRID, const vuv7mpi::Partition& PART) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = drt_records.fresh(IGRID);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " DRT -- DRAIN-RETURN PACKAGE, VERSION 7");
    listing_out::line(IOUT, " INPUT READ FROM UNIT " + iw(IN, 4));

    D.NDRTACT = 0;
    D.NDRTLST = 0;
    D.NDRTRCOL = 0;
    D.IDRTNOPR = 0;
    D.NDRTRET = 0;

    std::string line(vuv7mpiutl::kShortLine, ' ');
    URDCOM(IN, IOUT, line);
    std::array<int, 4> head{0, 0, 0, 0};
    const int lloc = bnd::read_leading_ints(line, head, G.IFREE, IOUT, IN);
    const int MXADRT = head[0];
    D.IDRTBUD = head[1];
    D.NDRTPAR = head[2];
    int mxpd = head[3];
    listing_out::line(IOUT, " MAXIMUM OF " + iw(MXADRT, 6) + " ACTIVE DRAINS WITH RETURN FLOW AT ONE TIME");
    bnd::report_budget_flag(IOUT, D.IDRTBUD, IN, "IDRTCB");
    if (D.NDRTPAR < 1) {
        D.NDRTPAR = 0;
        listing_out::line(IOUT, " No named parameters");
    } else {
        listing_out::line(IOUT, " " + iw(D.NDRTPAR, 5) + " Named Parameters     " + iw(mxpd, 5) + " List entries");
    }
    if (mxpd < 0) mxpd = 0;

    D.DRTAUXNAM = bnd::blank_aux_names();
    bnd::OptionWords words;
    words.aux_message = "AUXILIARY DRAIN-RETURN FLOW VARIABLE: ";
    words.noprint_message = "LISTS OF DRAIN-RETURN CELLS WILL NOT BE PRINTED";
    words.own = [&](const std::string& word, std::string&, int&) {
        if (word != "RETURNFLOW") return false;
        D.NDRTRCOL = 4;
        listing_out::line(IOUT, " RETURN FLOW OPTION IS SELECTED");
        return true;
    };
    const bnd::OptionResult opts = bnd::read_options(line, lloc, IOUT, IN, words, D.DRTAUXNAM);
    if (opts.noprint) D.IDRTNOPR = 1;

    D.NDRTCOL = opts.naux + 7 + D.NDRTRCOL;
    D.NDRTCAP = bnd::list_capacity(IOUT, IN, MXADRT, mxpd, D.NDRTCOL);
    D.IDRTPAR1 = MXADRT + 1;
    D.DRTLIST.allocate(D.NDRTCOL, D.NDRTCAP);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NDRTPAR, 5) + " Drain-return parameters");

    const int iprflg = D.IDRTNOPR == 1 ? 99 : 1;
    bnd::read_list_parameters(IN, IOUT, D.NDRTPAR, D.IDRTPAR1, D.NDRTCAP, "DRT", "DRT", 1,
                              [&](int first, int count) {
                                  SGWF2DRT7LR(count, D.DRTLIST, first, D.NDRTCOL, first + count - 1, IN, IOUT,
                                              D.DRTAUXNAM, opts.naux, G.IFREE, G.NUMCOL, G.NUMROW, G.NLAY, iprflg,
                                              D.NDRTRCOL, PART);
                              });

    SGWF2DRT7PSV(IGRID);
}

void SGWF2DRT7LR(int NLIST, vesk::Array<float, 2>& RLIST, int LSTBEG, int LDIM, int MXLIST, int INPACK, int IOUT,
                 const bnd::AuxNames& AUXNAM, int NAUX, int IFREFM, int NCOL, int NROW, int NLAY, int IPRFLG,
                 int NDRTRCOL, const vuv7mpi::Partition& PART) {
    if (NLIST < 1) return;
    if (LSTBEG < 1 || LSTBEG + NLIST - 1 > MXLIST || MXLIST > RLIST.ubound(2) || LDIM > RLIST.extent(1) ||
        LDIM < 7 + NAUX + NDRTRCOL) {
        vesk::stop(1, "Program error in SGWF2DRT7LR: the list has no room for the entries");
    }
    const bool ret = NDRTRCOL > 0;
    const int firstaux = 6 + NDRTRCOL;
    // Cells are read and checked in the whole grid, then made local.
    NCOL = PART.grid_cols(NCOL);
    NROW = PART.grid_rows(NROW);

    int in = INPACK;
    bool opened = false;
    std::string line;
    drt_lr_source(in, line, opened, IOUT);

    float sfac = 1.0f;
    {
        Words w{line, IOUT, in};
        if (w.next(1) == "SFAC") {
            sfac = w.next_real();
            listing_out::line(IOUT, edit("(1X,'LIST SCALING FACTOR= ',1PG12.5)", {sfac}));
            listing_out::line(IOUT, " (THE SCALE FACTOR WAS APPLIED TO FIELD 5)");
            read_line(in, line);
        }
    }

    if (IPRFLG == 1) {
        listing_out::line(IOUT, "");
        ULSTLB(IOUT, kEntryLabel, aux_span(AUXNAM), NAUX);
    }

    const fio::Format& fixed = fio::cached_format(ret ? "(3I10,2F10.0,3I10,F10.0)" : "(3I10,2F10.0)");
    for (int n = 1; n <= NLIST; ++n) {
        const int l = LSTBEG + n - 1;
        if (n > 1) read_line(in, line);
        int k = 0;
        int i = 0;
        int j = 0;
        drt_lr_entry(line, in, IOUT, IFREFM, ret, NAUX, firstaux, sfac, fixed, RLIST, l, n, k, i, j);
        if (IPRFLG == 1) echo_entry(PART, IOUT, n, RLIST, l, NAUX, firstaux);

        if (drt_outside_grid(IOUT, k, i, j, NLAY, NROW, NCOL)) bad_entry(IOUT, n, in);
    }

    if (ret) drt_lr_returns(NLIST, RLIST, LSTBEG, in, IOUT, NCOL, NROW, NLAY, IPRFLG, PART);

    for (int n = 1; n <= NLIST; ++n) {
        const int l = LSTBEG + n - 1;
        drt_localize(PART, RLIST, l, 1, 2, 3);
        if (ret) drt_localize(PART, RLIST, l, kRecLay, kRecRow, kRecCol);
    }
    if (opened) fio::close(in);
}

void SGWF2DRT7LS(int IN, int IOUTU, vesk::Array<float, 2>& RLIST, int LDIM, int MXLIST, int NREAD, int MXADRT,
                 int& NLIST, const bnd::AuxNames& AUXNAM, int NAUX, int NDRTRCOL, const vuv7mpi::Partition& PART) {
    const int iout = std::abs(IOUTU);
    const parutl7::ListSelection sel = parutl7::select_list_parameter(IN, iout, "DRT", "DRT", "SGWF2DRT7LS", true);
    const int n = sel.count;
    NLIST += n;
    if (NLIST > MXADRT) {
        listing_out::line(iout, "");
        listing_out::line(iout, " THE NUMBER OF ACTIVE LIST ENTRIES (" + iw(NLIST, 6) + ")");
        listing_out::line(iout, " IS GREATER THAN THE MAXIMUM ALLOWED (" + iw(MXADRT, 6) + ")");
        USTOP("");
    }
    if (NLIST > MXLIST || NLIST > RLIST.ubound(2) || NREAD > LDIM || NREAD > RLIST.extent(1)) {
        vesk::stop(1, "Program error in SGWF2DRT7LS: the list has no room for the parameter's entries");
    }

    // Recipient cells and proportions are copied as they are; only the
    // conductance takes the parameter's value.
    for (int j = 1; j <= n; ++j) {
        const int dst = NLIST - n + j;
        for (int f = 1; f <= NREAD; ++f) RLIST(f, dst) = RLIST(f, sel.first + j - 1);
        RLIST(kDrtCond, dst) *= sel.value;
    }

    if (IOUTU > 0) {
        const int firstaux = 6 + NDRTRCOL;
        ULSTLB(iout, kActiveLabel, aux_span(AUXNAM), NAUX);
        for (int j = 1; j <= n; ++j) {
            const int dst = NLIST - n + j;
            echo_entry(PART, iout, dst, RLIST, dst, NAUX, firstaux);
        }
        if (NDRTRCOL > 0) {
            listing_out::line(iout, "");
            listing_out::line(iout, " " + kReturnHead1);
            listing_out::line(iout, " " + kReturnHead2);
            for (int j = 1; j <= n; ++j) echo_return(PART, iout, j, RLIST, NLIST - n + j);
        }
    }
}

void GWF2DRT7RP(int IN, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2DRT7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFDRTMODULE::g;
    const int IOUT = G.IOUT;
    const int MXADRT = D.IDRTPAR1 - 1;

    int nlstper = 0;
    int nparper = 0;
    bnd::read_period_counts(IN, G.IFREE, D.NDRTPAR > 0, false, nlstper, nparper);
    const int naux = aux_count(D);
    const int iouts = D.IDRTNOPR == 1 ? -IOUT : IOUT;
    const int iprflg = D.IDRTNOPR == 1 ? 99 : 1;

    if (nlstper < 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " REUSING NON-PARAMETER DRAIN-RETURN CELLS FROM LAST STRESS PERIOD");
    } else {
        D.NDRTLST = nlstper;
    }

    if (nlstper > 0) {
        bnd::check_period_count(IOUT, IN, "DRT DRAINS", "MXADRT", D.NDRTLST, MXADRT);
        SGWF2DRT7LR(D.NDRTLST, D.DRTLIST, 1, D.NDRTCOL, MXADRT, IN, IOUT, D.DRTAUXNAM, naux, G.IFREE, G.NUMCOL,
                    G.NUMROW, G.NLAY, iprflg, D.NDRTRCOL, PART);
    }

    D.NDRTACT = D.NDRTLST;
    PRESET("DRT");
    for (int n = 1; n <= nparper; ++n) {
        SGWF2DRT7LS(IN, iouts, D.DRTLIST, D.NDRTCOL, D.NDRTCAP, D.NDRTCOL - 2, MXADRT, D.NDRTACT, D.DRTAUXNAM, naux,
                    D.NDRTRCOL, PART);
    }

    D.NDRTRET = 0;
    if (D.NDRTRCOL > 0) {
        for (int l = 1; l <= D.NDRTACT; ++l) {
            if (bnd::cell_index(D.DRTLIST(kRecLay, l)) > 0) ++D.NDRTRET;
        }
    }

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NDRTACT, 6) + " DRAIN-RETURN CELLS");
    SGWF2DRT7PSV(IGRID);
}

void GWF2DRT7FM(int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2DRT7PNT(IGRID);
    auto& D = *GWFDRTMODULE::g;
    auto& G = *GLOBAL::g;
    // A partitioned run shares the returns of every drain with the process
    // of its recipient.
    if (!PART.split()) {
        bnd::formulate(G, D.DRTLIST, D.NDRTACT, ReturnDrainTerm{D});
        return;
    }
    share_returns(D, G, PART, false);
    bnd::formulate(G, D.DRTLIST, D.NDRTACT, ReturnDrainTerm{D, &D.DRTRETX});
    each_remote_drain(D, [&](int, const bnd::Cell& rc, bool flows, double rhs) {
        if (flows && G.IBOUND(rc.j, rc.i, rc.k) > 0) G.RSIDE(rc.j, rc.i, rc.k) -= static_cast<float>(rhs);
    });
}

void GWF2DRT7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2DRT7PNT(IGRID);
    auto& D = *GWFDRTMODULE::g;
    const bnd::ListState list{D.DRTLIST,    D.IDRTBUD, D.NDRTCOL, D.NDRTACT, aux_span(D.DRTAUXNAM),
                              aux_count(D), 6 + D.NDRTRCOL};
    auto& G = *GLOBAL::g;
    if (!PART.split()) {
        bnd::budget(G, *GWFBASMODULE::g, kDrtBudget, list, ReturnDrainTerm{D}, KSTP, KPER);
        return;
    }
    // The list loop with the shared returns, then the returns of drains in
    // other processes' boxes into recipients in this one.
    share_returns(D, G, PART, true);
    const ReturnDrainTerm term{D, &D.DRTRETX};
    bnd::BudgetRun run(G, *GWFBASMODULE::g, kDrtBudget, list, nullptr, KSTP, KPER);
    run.clear_cells();
    if (run.compact()) {
        int extra = 0;
        each_remote_drain(D, [&](int, const bnd::Cell& rc, bool, double) {
            if (G.IBOUND(rc.j, rc.i, rc.k) > 0) ++extra;
        });
        run.header(run.label(), bnd::record_count(G, term, 1, D.NDRTACT) + extra);
    }
    bnd::budget_entries(run, list, term, 1, D.NDRTACT);
    each_remote_drain(D, [&](int l, const bnd::Cell& rc, bool active, double rate) {
        if (G.IBOUND(rc.j, rc.i, rc.k) <= 0) return;
        const float r = active ? static_cast<float>(rate) : 0.0f;
        if (active) {
            if (PART.owns(rc.j, rc.i)) run.add_in(static_cast<double>(r));
            if (run.listing()) run.print_return(l, rc, r);
            run.to_cells(rc, r);
        }
        if (run.compact()) run.record(rc, r, l);
    });
    if (D.NDRTACT > 0) run.save_full(run.label());
    run.finish();
}

bool gwf2drt7::acts_on(const GLOBAL::GLOBAL_DATA& /*G*/, int igrid, int k, int i, int j, int /*ib*/) {
    const GWFDRTMODULE_DATA* D = drt_records.find(igrid);
    return D != nullptr && bnd::lists_cell(D->DRTLIST, D->NDRTACT, k, i, j);
}

lmt7::BoundaryGroup LMT7DRT7(int IGRID, const vuv7mpi::Partition& PART) {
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
        if (!lmt7::in_grid(G, k, i, j) || !PART.owns(j, i)) continue;
        double& qr = shared[static_cast<std::size_t>(2 * (l - 1))];
        shared[static_cast<std::size_t>(2 * l - 1)] =
            ((k - 1) * static_cast<double>(PART.grid_rows(G.NUMROW)) + (PART.grid_row(i) - 1)) *
                PART.grid_cols(G.NUMCOL) +
            PART.grid_col(j);
        const float el = D.DRTLIST(4, l), c = D.DRTLIST(5, l);
        const double h = G.HNEW(j, i, k);
        if (G.IBOUND(j, i, k) > 0 && h > el) {
            qr = static_cast<float>(D.DRTLIST(9, l) * (c * h - static_cast<double>(c * el)));
        }
    }
    if (ret && n > 0) PART.sum(std::span<double>(shared));

    std::vector<lmt7::ListEntry> e;
    for (int l = 1; l <= n; ++l) {
        const int k = cell(1, l), i = cell(2, l), j = cell(3, l);
        if (lmt7::in_grid(G, k, i, j)) {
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
        if (!lmt7::in_grid(G, kr, ir, jr) || G.IBOUND(jr, ir, kr) <= 0) continue;
        e.push_back({kr, ir, jr, static_cast<float>(shared[static_cast<std::size_t>(2 * (l - 1))]),
                     static_cast<int>(shared[static_cast<std::size_t>(2 * l - 1)]), true});
    }
    return lmt7::list_group("DRT", e);
}
