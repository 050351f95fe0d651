// One outer iteration of the parallel Krylov solver: the cell equations into
// the compressed-row system, ordering, scaling, preconditioner, the inner
// iterations, the heads back, damping and the report of the time step.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <string>
#include <type_traits>

#include "gwf2bas7_util.hpp"
#include "listing_out.hpp"
#include "vuv7.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_xch.hpp"
#include "vuv7mpiwrp.hpp"

namespace {

using PKSMODULE::PKSMODULE_DATA;

float vuv_ap_seconds_since(std::chrono::steady_clock::time_point t0) {
    return static_cast<float>(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}


// Inactive cells conduct nothing, on every face.
void vuv_ap_close_inactive_faces(GLOBAL::GLOBAL_DATA& G) {
    const long long nc = G.NUMCOL;
    const long long npl = nc * G.NUMROW;
    const int NCELLS = G.NCELLS;
    const int* ib = G.IBOUND.data();
    float* cr = G.CONDR.data();
    float* cc = G.CONDC.data();
    float* cv = G.CONDV.data();
    // Inactive cells are few: found by a search that unrolls.
    const int* end = ib + NCELLS;
    for (const int* at = std::find(ib, end, 0); at != end; at = std::find(at + 1, end, 0)) {
        const long long n = at - ib;
        cr[n] = 0.0f;
        cc[n] = 0.0f;
        if (n < NCELLS - npl) cv[n] = 0.0f;
        if (n >= 1) cr[n - 1] = 0.0f;
        if (n >= nc) cc[n - nc] = 0.0f;
        if (n >= npl) cv[n - npl] = 0.0f;
    }
}

// Row e's diagonal and its entries in the order of JACOL, into the bands
// where they hold the values alone, else into AVALS. Taken once per
// assembly: the structure and the kinds of its entries are the grid's.
//
// Where the kinds go by neighbour place (PKSMODULE_DATA::kinds_by_place),
// the assembly puts each entry into its band as it visits the neighbour
// (start, entry, then put with the count of entries and whether the bands
// held them all), reading neither JACOL nor the kinds; a row whose count
// differs from its structure's (a cell that lost its variable head after
// set-up) is put from the structure as before.
class RowPut {
public:
    explicit RowPut(PKSMODULE_DATA& D)
        : D_(D), ia_(D.IAROW.data()), ja_(D.JACOL.data()), kind_(D.entry_kind.data()), eq_(D.ICELLEQ.data()),
          nk_(vuv7::held_kinds(D)), held_only_(D.held_only), placing_(D.kinds_by_place && D.held_only),
          diag_(D.band_diag.data()) {
        const auto un = static_cast<std::size_t>(D.NIAC);
        for (std::size_t k = 0; k < nk_ && k < 3; ++k) band_[k] = D.band_up.data() + k * un;
        // A kind the grid lacks shares the first one's band, so that a row's
        // places are cleared by three stores without a test.
        for (std::size_t k = nk_; k < 3 && nk_ > 0; ++k) band_[k] = band_[0];
        for (int s = 0; s < 6; ++s) place_band_[s] = D.place_kind[s] < 3 ? band_[D.place_kind[s]] : nullptr;
    }

    // Whether this row's entries go in by place; its bands cleared if so.
    [[gnu::always_inline]] bool start(int e) const {
        if (!placing_) return false;
        clear(static_cast<std::size_t>(e - 1));
        return true;
    }

    // Entry v of row e with the neighbour in place `place`, cell m; false
    // where the bands cannot hold it.
    [[gnu::always_inline]] bool entry(int place, int e, long long m, double v) const {
        const auto row = static_cast<std::size_t>(e - 1);
        const bool upper = place >= 3;
        const auto j = upper ? row : static_cast<std::size_t>(eq_[m]) - 1;
        return band_entry(place_band_[place], row, j, upper, v);
    }

    // Inline in the assembly's loop: a call per row costs as much as the
    // row's entries. by_place and held as start and the entries gave them,
    // count the entries visited.
    [[gnu::always_inline]] void operator()(int e, double diag, const double* off, bool by_place, int count,
                                           bool held_all) const {
        if (held_only_) {
            if (by_place && count == ia_[e + 1] - ia_[e] - 1) {
                if (held_all) {
                    diag_[e - 1] = diag;
                    return;
                }
            } else if (held(e, diag, off, count)) {
                return;
            }
        }
        in_rows(e, diag, off, count);
    }

private:
    // off holds the count entries visited; a row whose structure has more
    // (a neighbour that lost its variable head) has zero for the rest.
    [[gnu::noinline]] void in_rows(int e, double diag, const double* off, int count) const {
        // Not a pair of equal entries, or no single-precision value: from
        // this row on the matrix is kept in rows.
        if (held_only_) {
            vuv7::form_rows(D_, e - 1);
            held_only_ = false;
            placing_ = false;
        }
        double* a = D_.AVALS.data();
        const int m0 = ia_[e] + 1, m1 = ia_[e + 1];
        a[ia_[e]] = diag;
        for (int q = 0, m = m0; m < m1; ++q, ++m) a[m] = q < count ? off[q] : 0.0;
    }

    // The row into the bands from its structure; false where they cannot
    // hold it. The entries after the first that fails are put all the same:
    // they are row e's own, which the rows formed from the bands before it
    // never read.
    [[gnu::always_inline]] bool held(int e, double diag, const double* off, int count) const {
        const auto row = static_cast<std::size_t>(e - 1);
        const int m0 = ia_[e] + 1, m1 = ia_[e + 1];
        clear(row);
        bool ok = true;
        for (int q = 0, m = m0; m < m1; ++q, ++m) {
            const auto j = static_cast<std::size_t>(ja_[m] - 1);
            ok = band_entry(band_[kind_[m]], row, j, j > row, q < count ? off[q] : 0.0) && ok;
        }
        if (ok) diag_[row] = diag;
        return ok;
    }

    // Row `row`'s place in each band zeroed.
    [[gnu::always_inline]] void clear(std::size_t row) const {
        band_[0][row] = 0.0f;
        band_[1][row] = 0.0f;
        band_[2][row] = 0.0f;
    }

    // An entry of row `row` with row j: after it (upper) it is kept in the
    // row's band; before it, it must equal the entry that row j kept. Every
    // entry is a single-precision conductance widened, or zero, so single
    // precision holds a finite one exactly: only an infinite or NaN one
    // keeps the row out of the bands.
    [[gnu::always_inline]] static bool band_entry(float* band, std::size_t row, std::size_t j, bool upper, double v) {
        if (upper) {
            band[row] = static_cast<float>(v);
            return std::fabs(v) <= static_cast<double>(FLT_MAX);
        }
        return static_cast<double>(band[j]) == v;
    }

    PKSMODULE_DATA& D_;
    const int* ia_;
    const int* ja_;
    const unsigned char* kind_;
    const int* eq_;
    std::size_t nk_;
    // Whether the bands still hold the matrix: D.held_only, kept here since
    // only in_rows ends it, so that the stores of the assembly do not make
    // every row read it again.
    mutable bool held_only_;
    mutable bool placing_;  // rows go into the bands by place
    double* diag_;
    float* band_[3] = {nullptr, nullptr, nullptr};  // the values of each kind, by row
    float* place_band_[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
};

// Assembly in the positive-diagonal form, row by row into AVALS or, where
// they hold the values alone, into the bands. A cell whose diagonal is zero
// leaves the model at HNOFLO.
//
// The loop runs hot at every outer iteration: which of a cell's six places
// lie inside the grid is decided once per grid row (the first and the last
// column by a variant of their own), and whether the row goes into the bands
// by place once per cell, so that a neighbour's visit tests only the
// neighbour.
class Assembly {
public:
    Assembly(GLOBAL::GLOBAL_DATA& G, PKSMODULE_DATA& D, float HNOFLO)
        : nc_(G.NUMCOL), nr_(G.NUMROW), nl_(G.NLAY), ncells_(G.NCELLS), ncl_(G.NUMCOL),
          npl_(static_cast<long long>(G.NUMCOL) * G.NUMROW),
          IOUT_(G.IOUT), HNOFLO_(HNOFLO), hnew_(G.HNEW.data()), ib_(G.IBOUND.data()), iv_(G.IVHEAD.data()),
          cr_(G.CONDR.data()), cc_(G.CONDC.data()), cv_(G.CONDV.data()), hc_(G.HCOEF.data()), rs_(G.RSIDE.data()),
          eq_(D.ICELLEQ.data()), ieq_(D.IEQCELL.data()), b_(D.BRHS.data()), x_(D.XSOL.data()), put_(D) {}

    void run() {
        for (int k = 0; k < nl_; ++k) {
            for (int i = 0; i < nr_; ++i) {
                const Row r{k, i, k * npl_ + static_cast<long long>(i) * nc_, k > 0, i > 0, i < nr_ - 1, k < nl_ - 1};
                if (nc_ == 1) {
                    cell<false, false>(r, 0);
                    continue;
                }
                cell<false, true>(r, 0);
                for (int j = 1; j < nc_ - 1; ++j) cell<true, true>(r, j);
                cell<true, false>(r, nc_ - 1);
            }
        }
    }

private:
    // A grid row: its layer and row, its first cell and which of the places
    // off the row lie inside the grid.
    struct Row {
        int k, i;
        long long n0;
        bool below, north, south, above;
    };

    // The sums of one row of the equations as its neighbours are visited;
    // off holds the entries visited (p of them), unset beyond.
    struct Sums {
        explicit Sums(double r) : rhs(r) {}
        double rhs;
        // The conductances the diagonal sums, in the order of the places. A
        // place without one would add +0.0, which leaves every sum as it is
        // but a zero's sign, and a zero sum makes the cell leave the model
        // whatever its sign.
        double csum = 0.0;
        int p = 0;
        bool held_all = true;
    };

    template <bool West, bool East>
    [[gnu::always_inline]] void cell(const Row& r, int j) {
        const long long n = r.n0 + j;
        if (iv_[n] <= 0) return;
        const int e = eq_[n];
        if (ib_[n] <= 0) {
            const double none[6] = {0, 0, 0, 0, 0, 0};
            put_(e, 1.0, none, false, 0, false);
            b_[e] = hnew_[n];
            x_[e] = hnew_[n];
            return;
        }
        if (put_.start(e)) {
            row<West, East, true>(r, j, n, e);
        } else {
            row<West, East, false>(r, j, n, e);
        }
    }

    template <bool West, bool East, bool ByPlace>
    [[gnu::always_inline]] void row(const Row& r, int j, long long n, int e) {
        Sums s(-static_cast<double>(rs_[n]));
        double off[6];
        if (r.below) visit<ByPlace>(s, off, 0, e, n - npl_, cv_[n - npl_]);
        if (r.north) visit<ByPlace>(s, off, 1, e, n - ncl_, cc_[n - ncl_]);
        if (West) visit<ByPlace>(s, off, 2, e, n - 1, cr_[n - 1]);
        if (East) visit<ByPlace>(s, off, 3, e, n + 1, cr_[n]);
        if (r.south) visit<ByPlace>(s, off, 4, e, n + ncl_, cc_[n]);
        if (r.above) visit<ByPlace>(s, off, 5, e, n + npl_, cv_[n]);
        const double d = s.csum - static_cast<double>(hc_[n]);
        b_[e] = s.rhs;
        if (d == 0.0) [[unlikely]] {
            leave(r, j, n, e, off, ByPlace, s.p, s.held_all);
            return;
        }
        put_(e, d, off, ByPlace, s.p, s.held_all);
        x_[e] = hnew_[n];
    }

    template <bool ByPlace>
    [[gnu::always_inline]] void visit(Sums& s, double* off, int slot, int e, long long m, float cond) const {
        const double c = cond;
        const int ivm = iv_[m], ibm = ib_[m];
        if (ivm <= 0) {
            if (ibm < 0) s.rhs += c * hnew_[m];
            s.csum += c;
            return;
        }
        // The entry is put from a register, not read back from off.
        double v = 0.0;
        if (ibm > 0) {
            v = -c;
            s.csum += c;
        } else if (ibm < 0) {
            s.rhs += c * hnew_[m];
            s.csum += c;
        }
        off[s.p++] = v;
        if (ByPlace) s.held_all = put_.entry(slot, e, m, v) & s.held_all;
    }

    // Nothing holds this cell's head: it leaves the model, and the listing
    // says which cell it was. A cell of the outer ring of a process's
    // overlap sees only the neighbours inside that process's part of the
    // grid: its row here may sum to zero where its owner's does not. It
    // keeps its head (its owner's, after each solve) and its place; the
    // owner alone decides whether it leaves.
    [[gnu::noinline]] void leave(const Row& r, int j, long long n, int e, const double* off, bool by_place, int p,
                                 bool held_all) {
        if (ieq_[e] < -ncells_) {
            put_(e, 1.0, off, by_place, p, held_all);
            b_[e] = hnew_[n];
            x_[e] = hnew_[n];
            return;
        }
        ib_[n] = 0;
        hnew_[n] = HNOFLO_;
        put_(e, 1.0, off, by_place, p, held_all);
        b_[e] = HNOFLO_;
        x_[e] = HNOFLO_;
        listing_out::lines(IOUT_,
                           "(1X,'ZERO DIAGONAL, CELL MADE INACTIVE (LAYER,ROW,COL):',I4,',',I5,',',I5,' (VUV7AP)')",
                           {r.k + 1, gwf2bas7_util::global_row(r.i + 1), gwf2bas7_util::global_col(j + 1)});
    }

    const int nc_, nr_, nl_;
    const int ncells_;
    const long long ncl_, npl_;  // the steps to the next row and layer
    const int IOUT_;
    const float HNOFLO_;
    double* hnew_;
    int* ib_;
    const int* iv_;
    const float* cr_;
    const float* cc_;
    const float* cv_;
    const float* hc_;
    const float* rs_;
    const int* eq_;
    const int* ieq_;  // the kind of each equation's cell (own, overlap, outer ring)
    double* b_;
    double* x_;
    const RowPut put_;
};

void vuv_ap_assemble(GLOBAL::GLOBAL_DATA& G, PKSMODULE_DATA& D, float HNOFLO) { Assembly(G, D, HNOFLO).run(); }

void vuv_ap_export_system(PKSMODULE_DATA& D, int KSTEPN, int IPERIOD, int ITERNO) {
    std::string fa = "a", fx = "x", fb = "b";
    int len = 0;
    VUV7MPIFNAME(fa, len);
    VUV7MPIFNAME(fx, len);
    VUV7MPIFNAME(fb, len);
    vuv7::EXPORT_SYSTEM(D.NIAC, D.XSOL.data(), D.BRHS.data(), D.AVALS.data(), D.IAROW.data(), D.JACOL.data(), fa, fx,
                        fb, "csv", IPERIOD, KSTEPN, ITERNO);
}

// This process's share of the squared norm of the right-hand side, taken
// before the system is scaled; the solve sums the shares with its first
// reduction (vuv7::run_method).
double vuv_ap_rhs_square_sum(const PKSMODULE_DATA& D) {
    const double* b = D.BRHS.data();
    const int* ieq = D.IEQCELL.data();
    // masked (a std::bool_constant) decided once for the sweep.
    auto sum = [&](auto masked) {
        double s = 0.0;
        for (int e = 1; e <= D.NIAC; ++e) {
            if (!masked || ieq[e] > 0) s += b[e] * b[e];
        }
        return s;
    };
    return D.NRPROC > 1 ? sum(std::true_type{}) : sum(std::false_type{});
}

// The working system in the reordered numbering.
void vuv_ap_reorder(PKSMODULE_DATA& D, int NCELLS) {
    const int NIAC = D.NIAC;
    vuv7::DPERM(NIAC, D.AVALS.data(), D.JACOL.data(), D.IAROW.data(), D.AVALSP.data(), D.JACOLP.data(),
                D.IAROWP.data(), D.IPERMRCM.data(), nullptr, 1);
    vuv7::VPERM(NIAC, D.XSOL.data(), D.IPERMRCM.data());
    vuv7::VPERM(NIAC, D.BRHS.data(), D.IPERMRCM.data());
    vuv7::IVPERM(NIAC, D.IEQCELL.data(), D.IPERMRCM.data());
    if (D.NRPROC > 1) {
        // The overlap exchange of the reordered vectors must find each
        // cell's unknown under its new number.
        int* ce = D.ICELLEQ.data();
        D.celleq_natural.assign(ce, ce + NCELLS);
        for (int e = 1; e <= NIAC; ++e) {
            int c = D.IEQCELL[static_cast<std::size_t>(e)];
            if (c < -NCELLS) c += NCELLS;
            ce[std::abs(c) - 1] = e;
        }
    }
}

// Back to the natural numbering after the inner iterations.
void vuv_ap_restore_order(PKSMODULE_DATA& D) {
    const int NIAC = D.NIAC;
    vuv7::VPERM(NIAC, D.XSOL.data(), D.IPERMINV.data());
    vuv7::VPERM(NIAC, D.BRHS.data(), D.IPERMINV.data());
    vuv7::IVPERM(NIAC, D.IEQCELL.data(), D.IPERMINV.data());
    if (D.NRPROC > 1) std::copy(D.celleq_natural.begin(), D.celleq_natural.end(), D.ICELLEQ.data());
}

// The initial residual r = b - A x into RVEC, and its norm.
double vuv_ap_initial_residual(PKSMODULE_DATA& D) {
    const int NIAC = D.NIAC;
    double rnorm0 = 0.0;
    double* r = D.RVEC.data();
    const double* xs = D.XSOL.data();
    const double* bs = D.BRHS.data();
    const double* du = D.DUNSCALE.data();
    const int* ieq = D.IEQCELL.data();
    // masked and scaled (std::bool_constant) decided once for the sweep.
    auto sweep = [&](auto masked, auto scaled) {
        // Equation e's residual from its product t, and its share of the norm.
        auto residual = [&](int e, double t) {
            r[e] = bs[e] - t;
            const double w = scaled ? r[e] * du[e] : r[e];
            if (!masked || ieq[e] > 0) rnorm0 += w * w;
        };
        if (D.band_rows > 0 && D.band_rows == NIAC) {
            // A x from the bands where they hold the matrix (the same numbers
            // as from its rows), into r for the moment.
            vuv7::band_product(D, 0, NIAC, xs + 1, r + 1, false, 0.0);
            for (int e = 1; e <= NIAC; ++e) residual(e, r[e]);
        } else {
            const double* aw = D.AVALSW.data();
            const int* iaw = D.IAROWW.data();
            const int* jaw = D.JACOLW.data();
            for (int e = 1; e <= NIAC; ++e) {
                double t = 0.0;
                for (int q = iaw[e]; q < iaw[e + 1]; ++q) t += aw[q] * xs[jaw[q]];
                residual(e, t);
            }
        }
    };
    auto masked_sweep = [&](auto masked) {
        if (D.ISCL == 1) {
            sweep(masked, std::true_type{});
        } else {
            sweep(masked, std::false_type{});
        }
    };
    if (D.NRPROC > 1) {
        masked_sweep(std::true_type{});
    } else {
        masked_sweep(std::false_type{});
    }
    if (D.NRPROC <= 1) rnorm0 = std::sqrt(rnorm0);
    return rnorm0;
}

// The solution into the heads. Overlap cells take their heads from their
// owners afterwards; the solution there is not this process's to give (a
// corner cell that a five-point exchange never refreshes would keep
// whatever the iteration left).
void vuv_ap_heads_back(const PKSMODULE_DATA& D, double* hnew, int NCELLS) {
    const double* x = D.XSOL.data();
    const bool own_only = D.NRPROC > 1;
    if (!own_only) {
        // Every equation's head goes back: found by cell from the numbering
        // the assembly has just read, not from the cells of the equations.
        const int* eq = D.ICELLEQ.data();
        for (long long n = 0; n < NCELLS; ++n) {
            if (eq[n] > 0) hnew[n] = x[eq[n]];
        }
        return;
    }
    for (int e = 1; e <= D.NIAC; ++e) {
        int c = D.IEQCELL[static_cast<std::size_t>(e)];
        if (own_only && c <= 0) continue;
        if (c < -NCELLS) c += NCELLS;
        hnew[std::abs(c) - 1] = x[e];
    }
}

}  // namespace

void VUV7AP(GLOBAL::GLOBAL_DATA& G, PKSMODULE_DATA& D, int& ICONVIT, int KSTEPN, int IPERIOD, int ITERNO,
            float HNOFLO) {
    const int NCELLS = G.NCELLS;
    const int MXITER = G.MXITER;
    const int IOUT = G.IOUT;
    const int ISSPER = G.ISSPER(IPERIOD);
    double* hnew = G.HNEW.data();
    const int* ib = G.IBOUND.data();

    const double dampfac = ISSPER == 0 ? static_cast<double>(D.DAMPT) : static_cast<double>(D.DAMP);
    const bool damping = MXITER > 1 && D.NHOLD == NCELLS;
    if (damping) std::copy(hnew, hnew + NCELLS, D.HOLDPKS.begin() + 1);

    // Overlap heads from the processes that own them.
    const int ioff[1] = {1};
    VUV7MPILXCHD(hnew, ioff, 1, 2);

    std::fill(D.AVALS.begin(), D.AVALS.end(), 0.0);
    vuv_ap_close_inactive_faces(G);
    vuv_ap_assemble(G, D, HNOFLO);
    if (D.EXPLINSYS) vuv_ap_export_system(D, KSTEPN, IPERIOD, ITERNO);

    const auto t_solve = std::chrono::steady_clock::now();
    ++D.NPKSCALL;
    const double rhs_square = vuv_ap_rhs_square_sum(D);

    // The working system, reordered when asked.
    if (D.IORD == 1) vuv_ap_reorder(D, NCELLS);
    // The working matrix is AVALSP (reordered) or AVALS itself: no copy.
    if (D.ISCL == 1) vuv7::SPKS_SCL(1, D);
    if (D.held_only) {
        D.band_rows = D.NIAC;
    } else {
        vuv7::band_fill(D);
    }

    {
        const auto t0 = std::chrono::steady_clock::now();
        vuv7::SPKS_PCU(D, NCELLS, IOUT);
        D.TPCUPD += vuv_ap_seconds_since(t0);
    }

    const double rnorm0 = vuv_ap_initial_residual(D);

    double epsrel = 1.0;
    if (D.INEXACT > 0) epsrel = (KSTEPN == 1 && ITERNO == 1) ? 0.01 : 0.1;
    if (D.ISOLVER == 3) epsrel = 1.0;

    const vuv7::MethodEnd end = vuv7::run_method(D, ICONVIT, MXITER, ITERNO, rnorm0, rhs_square, epsrel, NCELLS);

    if (D.ISCL == 1) vuv7::SPKS_SCL(0, D);
    if (D.IORD == 1) vuv_ap_restore_order(D);
    if (end.nonfinite_inner > 0) {
        D.TSOLVE += vuv_ap_seconds_since(t_solve);
        vuv7::nonfinite_stop(G, D, end, KSTEPN, IPERIOD, ITERNO);
    }

    vuv_ap_heads_back(D, hnew, NCELLS);
    VUV7MPILXCHD(hnew, ioff, 1, 2);

    if (damping && NCELLS > 0) {
        const double* hold = D.HOLDPKS.data() + 1;
        for (long long n = 0; n < NCELLS; ++n) {
            if (ib[n] > 0) hnew[n] = (1.0 - dampfac) * hold[n] + dampfac * hnew[n];
        }
    }
    D.TSOLVE += vuv_ap_seconds_since(t_solve);

    if (ICONVIT == 0 && ITERNO != MXITER) return;
    if (KSTEPN % D.IPRPKS == 0 || KSTEPN == G.NTSTEP(IPERIOD)) vuv7::SPKS_PCNVG(D, G.NUMCOL, G.NUMROW, NCELLS);
    vuv7::step_summary(G, D, KSTEPN, IPERIOD, ITERNO);
    if (VUV7MPIMASTERWRITE()) {
        listing_out::master(" TOTAL ITERATIONS:" + listing_out::edit("(I12)", {D.NITERTS}));
    }
    D.NITERTS = 0;
}
