// The conjugate-gradient solve of one outer iteration (PCG7AP) and the step
// of the polynomial preconditioner (SPCG7E).
//
// PCG7AP prepares the equations (inactive and isolated cells, residuals,
// scaling), hands the inner iterations to the shared Krylov kernel with the
// seven-point matrix and one of the two preconditioners below, and keeps the
// solver's record, damping and report around it.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "krylov_kernel.hpp"
#include "listing_out.hpp"
#include "pcg7.hpp"
#include "pcg7_ap_kernels.hpp"

namespace {

using namespace pcg7_detail;

// Polynomial preconditioner: three steps of SPCG7E from the residual.
class Polynomial {
public:
    Polynomial(const vesk::Array<int, 3>& IBOUND, std::span<const float> PCRES, const vesk::Array<float, 3>& HCOEF,
               const vesk::Array<float, 3>& CONDR, const vesk::Array<float, 3>& CONDC,
               const vesk::Array<float, 3>& CONDV, vesk::Array<double, 3>& PCVEC, vesk::Array<double, 3>& PCZRES,
               std::array<float, 3> C, int KSCAL, int NUMCOL, int NUMROW, int NLAY, int NCELLS)
        : IBOUND_(IBOUND),
          PCRES_(PCRES),
          HCOEF_(HCOEF),
          CONDR_(CONDR),
          CONDC_(CONDC),
          CONDV_(CONDV),
          PCVEC_(PCVEC),
          PCZRES_(PCZRES),
          C_(C),
          KSCAL_(KSCAL),
          NUMCOL_(NUMCOL),
          NUMROW_(NUMROW),
          NLAY_(NLAY),
          NCELLS_(NCELLS) {}

    bool start() { return true; }
    void forward(idx, idx) {}

    double finish() {
        const idx ncells = static_cast<idx>(PCRES_.size());
        const float* res = PCRES_.data();
        double* vec = PCVEC_.data();
        const double* zres = PCZRES_.data();
        const int* ib = IBOUND_.data();
        for (idx n = 0; n < ncells; ++n) vec[n] = res[n];
        SPCG7E(IBOUND_, PCRES_, HCOEF_, CONDR_, CONDC_, CONDV_, PCVEC_, PCZRES_, C_[0], KSCAL_, NUMCOL_, NUMROW_,
               NLAY_, NCELLS_);
        SPCG7E(IBOUND_, PCRES_, HCOEF_, CONDR_, CONDC_, CONDV_, PCZRES_, PCVEC_, C_[1], KSCAL_, NUMCOL_, NUMROW_,
               NLAY_, NCELLS_);
        SPCG7E(IBOUND_, PCRES_, HCOEF_, CONDR_, CONDC_, CONDV_, PCVEC_, PCZRES_, C_[2], KSCAL_, NUMCOL_, NUMROW_,
               NLAY_, NCELLS_);
        double rz = 0.0;
        for (idx n = 0; n < ncells; ++n) {
            if (ib[n] > 0) rz += static_cast<double>(res[n]) * zres[n];
        }
        return rz;
    }

private:
    const vesk::Array<int, 3>& IBOUND_;
    std::span<const float> PCRES_;
    const vesk::Array<float, 3>& HCOEF_;
    const vesk::Array<float, 3>& CONDR_;
    const vesk::Array<float, 3>& CONDC_;
    const vesk::Array<float, 3>& CONDV_;
    vesk::Array<double, 3>& PCVEC_;
    vesk::Array<double, 3>& PCZRES_;
    std::array<float, 3> C_;
    int KSCAL_;
    int NUMCOL_, NUMROW_, NLAY_, NCELLS_;
};

// The matrix scaled to -1 on its diagonal, in place, for the polynomial
// preconditioner: HCOEF holds the full diagonal meanwhile. undo() brings
// conductances, heads and HCOEF back; it runs on every way out of the call,
// so a failed solve leaves no scaled matrix behind.
class Scaling {
public:
    Scaling(const Grid& g, const int* ib, float* hc, float* cr, float* cc, float* cv, double* hnew,
            const float* hcsav)
        : g_(g), ib_(ib), hc_(hc), cr_(cr), cc_(cc), cv_(cv), hnew_(hnew), hcsav_(hcsav) {}
    Scaling(const Scaling&) = delete;
    Scaling& operator=(const Scaling&) = delete;
    ~Scaling() { undo(); }

    void apply(float* res) {
        const idx nc = g_.nc, npl = g_.npl, ncells = g_.ncells;
        active_ = true;
        for (idx n = 0; n < ncells; ++n) {
            if (ib_[n] == 0) continue;
            const float d = std::sqrt(-hc_[n]);
            if (n < ncells - nc && cc_[n] > 0.0f) {
                cc_[n] = static_cast<float>(cc_[n] / (static_cast<double>(d) * std::sqrt(-hc_[n + nc])));
            }
            if (cr_[n] > 0.0f) {
                cr_[n] = static_cast<float>(cr_[n] / (static_cast<double>(d) * std::sqrt(-hc_[n + 1])));
            }
            if (n < ncells - npl && cv_[n] > 0.0f) {
                cv_[n] = static_cast<float>(cv_[n] / (static_cast<double>(d) * std::sqrt(-hc_[n + npl])));
            }
            hnew_[n] *= d;
            res[n] = static_cast<float>(res[n] / static_cast<double>(d));
        }
    }

    void undo() {
        if (!active_) return;
        active_ = false;
        const idx nc = g_.nc, npl = g_.npl, ncells = g_.ncells;
        for (idx n = 0; n < ncells; ++n) {
            if (ib_[n] == 0) continue;
            const float d = std::sqrt(-hc_[n]);
            if (n < ncells - nc && cc_[n] > 0.0f) {
                cc_[n] = static_cast<float>(cc_[n] * (static_cast<double>(d) * std::sqrt(-hc_[n + nc])));
            }
            if (n < ncells - 1 && cr_[n] > 0.0f) {
                cr_[n] = static_cast<float>(cr_[n] * (static_cast<double>(d) * std::sqrt(-hc_[n + 1])));
            }
            if (n < ncells - npl && cv_[n] > 0.0f) {
                cv_[n] = static_cast<float>(cv_[n] * (static_cast<double>(d) * std::sqrt(-hc_[n + npl])));
            }
            hnew_[n] /= d;
        }
        std::copy_n(hcsav_, ncells, hc_);
    }

private:
    const Grid& g_;
    const int* ib_;
    float* hc_;
    float* cr_;
    float* cc_;
    float* cv_;
    double* hnew_;
    const float* hcsav_;
    bool active_ = false;
};

// A solve that cannot go on: the two lines of its reason to the listing and
// the error flag for the caller, which ends the run.
void solve_failed(int IOUT, int& IERR, std::string_view line1, std::string_view line2) {
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, line1);
    listing_out::line(IOUT, line2);
    IERR = 1;
}

void write_cell_line(int iout, const std::string& head, const Grid& g, idx n) {
    int k = 0, i = 0, j = 0;
    if (n >= 0) g.cell(n, k, i, j);
    listing_out::lines(iout, "(/,A,3I6,/,' (PCG7AP)')", {head, k, i, j});
}

// Inactive cells: no conductance to or from them, no equation.
void pcg_clear_inactive(const Grid& g, const int* ib, float* cr, float* cc, float* cv, float* hc, float* rs) {
    const idx nc = g.nc;
    const idx npl = g.npl;
    const idx ncells = g.ncells;
    for (idx n = 0; n < ncells; ++n) {
        if (ib[n] != 0) continue;
        cc[n] = 0.0f;
        cr[n] = 0.0f;
        if (n < ncells - npl) cv[n] = 0.0f;
        if (n >= 1) cr[n - 1] = 0.0f;
        if (n >= nc) cc[n - nc] = 0.0f;
        if (n >= npl) cv[n - npl] = 0.0f;
        hc[n] = 0.0f;
        rs[n] = 0.0f;
    }
}

// Residuals, removal of isolated cells and (scaled matrix) the full
// diagonal in HCOEF.
void pcg_residuals(const Grid& g, int* ib, float* cr, float* cc, const float* cv, float* hc, float* rs,
                   double* hnew, float* res, int KSCAL, float HDRYC, int IOUT, std::vector<int>* ISOLATED) {
    const idx nc = g.nc;
    const idx nr = g.nr;
    const idx nl = g.nl;
    const idx npl = g.npl;
    for (idx k = 0; k < nl; ++k) {
        for (idx i = 0; i < nr; ++i) {
            for (idx j = 0; j < nc; ++j) {
                const idx n = k * npl + i * nc + j;
                if (ib[n] == 0) {
                    res[n] = 0.0f;
                    continue;
                }
                if (i == nr - 1) cc[n] = 0.0f;
                if (j == nc - 1) cr[n] = 0.0f;
                const double h = hnew[n];
                double cab = 0.0, cpr = 0.0, cpc = 0.0, cnc = 0.0, cnr = 0.0, cbe = 0.0;
                double fab = 0.0, fpr = 0.0, fpc = 0.0, fnc = 0.0, fnr = 0.0, fbe = 0.0;
                if (k > 0) {
                    cab = cv[n - npl];
                    fab = cab * (hnew[n - npl] - h);
                }
                if (i > 0) {
                    cpr = cc[n - nc];
                    fpr = cpr * (hnew[n - nc] - h);
                }
                if (j > 0) {
                    cpc = cr[n - 1];
                    fpc = cpc * (hnew[n - 1] - h);
                }
                if (j < nc - 1) {
                    cnc = cr[n];
                    fnc = cnc * (hnew[n + 1] - h);
                }
                if (i < nr - 1) {
                    cnr = cc[n];
                    fnr = cnr * (hnew[n + nc] - h);
                }
                if (k < nl - 1) {
                    cbe = cv[n];
                    fbe = cbe * (hnew[n + npl] - h);
                }
                const double csum = cab + cpr + cpc + cnc + cnr + cbe;
                // A cell that no face connects is isolated only when nothing
                // else holds its head either: one with a term of its own on
                // the diagonal (storage, a head-dependent boundary) keeps its
                // equation and is solved alone, h = RSIDE / HCOEF.
                if (csum == 0.0 && (ib[n] < 0 || hc[n] == 0.0f)) {
                    if (ISOLATED != nullptr) {
                        ISOLATED->insert(ISOLATED->end(), {static_cast<int>(k) + 1, static_cast<int>(i) + 1,
                                                           static_cast<int>(j) + 1, ib[n]});
                    }
                    ib[n] = 0;
                    rs[n] = 0.0f;
                    hc[n] = 0.0f;
                    hnew[n] = HDRYC;
                    res[n] = 0.0f;
                    write_cell_line(IOUT, " ISOLATED CELL IS BEING ELIMINATED (LAYER,ROW,COL):", g, n);
                    continue;
                }
                const double hc0 = hc[n];
                if (KSCAL == 1) hc[n] = static_cast<float>(hc0 - csum);
                if (ib[n] < 0) {
                    res[n] = 0.0f;
                } else {
                    res[n] = static_cast<float>(static_cast<double>(rs[n]) - fab - fpr - fpc - hc0 * h - fnc - fnr -
                                                fbe);
                }
            }
        }
    }
}

// The largest absolute row sum of the matrix over active cells: the bound
// of its eigenvalues the polynomial preconditioner is built on.
float pcg_row_sum_bound(const Grid& g, const int* ib, const float* hc, const float* cr, const float* cc,
                        const float* cv, int KSCAL) {
    const idx nc = g.nc;
    const idx nr = g.nr;
    const idx nl = g.nl;
    const idx npl = g.npl;
    float B = 0.0f;
    for (idx k = 0; k < nl; ++k) {
        for (idx i = 0; i < nr; ++i) {
            for (idx j = 0; j < nc; ++j) {
                const idx n = k * npl + i * nc + j;
                if (ib[n] <= 0) continue;
                double s = KSCAL == 1 ? 1.0 : std::fabs(static_cast<double>(hc[n]));
                if (k > 0) s += std::fabs(cv[n - npl]);
                if (i > 0) s += std::fabs(cc[n - nc]);
                if (j > 0) s += std::fabs(cr[n - 1]);
                if (j < nc - 1) s += std::fabs(cr[n]);
                if (i < nr - 1) s += std::fabs(cc[n]);
                if (k < nl - 1) s += std::fabs(cv[n]);
                B = std::max(B, static_cast<float>(s));
            }
        }
    }
    return B;
}

// The console line of the call and, at the end of a time step's solves,
// the listing's summary and (as asked) the record of maxima.
void pcg_report(vesk::Array<float, 1>& PCDHMAX, vesk::Array<int, 2>& PCDHCEL, vesk::Array<float, 1>& PCRSMAX,
                vesk::Array<int, 2>& PCRSCEL, vesk::Array<int, 1>& PCFIRST, int& PCNITS, int ISOLCNV, int ITERNC,
                int KSTEPC, int IPERDAT, int PCPRINV, int MXITER, int ITER1, int NPCOND, int NTSTEP, int NUMCOL,
                int NUMROW, int IOUT, int PCMUTE, float B) {
    const int nrec = static_cast<int>(PCDHMAX.size());
    const int e = std::min(PCNITS, nrec);
    listing_out::lines(
        0, "(1X,'stress per. =',I4,' step =',I4,'  iter =',I5,' dh =',G12.3,' cell=(',I3,',',I4,',',I4,')')",
        {IPERDAT, KSTEPC, PCNITS, PCDHMAX(e), PCDHCEL(1, e), PCDHCEL(2, e), PCDHCEL(3, e)});
    listing_out::lines(0, "(41X,'rc =',G12.4,' cell=(',I3,',',I4,',',I4,')')",
                       {PCRSMAX(e), PCRSCEL(1, e), PCRSCEL(2, e), PCRSCEL(3, e)});

    if (ISOLCNV == 1 || ITERNC == MXITER) {
        if (PCMUTE < 2) {
            if (KSTEPC == 1) {
                listing_out::line(IOUT, " ");
                listing_out::line(IOUT, " ");
            }
            listing_out::lines(
                IOUT,
                "(I6,' CALLS TO PCG ROUTINE FOR TIME STEP',I4,' IN STRESS PERIOD ',I4,/,I6,' TOTAL ITERATIONS')",
                {ITERNC, KSTEPC, IPERDAT, PCNITS});
            const bool multiple = PCPRINV > 0 && KSTEPC % PCPRINV == 0;
            if (PCMUTE < 1 && (ISOLCNV == 0 || KSTEPC == NTSTEP || multiple)) {
                SPCG7P(PCDHMAX, PCDHCEL, PCRSMAX, PCRSCEL, ITER1, PCNITS, MXITER, IOUT, NPCOND, B, PCFIRST, PCMUTE,
                       NUMCOL, NUMROW);
            }
        } else if (PCMUTE == 3 && ISOLCNV == 0) {
            SPCG7P(PCDHMAX, PCDHCEL, PCRSMAX, PCRSCEL, ITER1, PCNITS, MXITER, IOUT, NPCOND, B, PCFIRST, 0, NUMCOL,
                   NUMROW);
        }
        PCNITS = 0;
    }
}

// Each inner iteration: damped maxima in the record, closure criteria,
// the end of the inner iterations.
struct PcgMonitor {
    const Grid& g;
    const float* hc;
    vesk::Array<float, 1>& PCDHMAX;
    vesk::Array<int, 2>& PCDHCEL;
    vesk::Array<float, 1>& PCRSMAX;
    vesk::Array<int, 2>& PCRSCEL;
    vesk::Array<int, 1>& PCFIRST;
    int& PCNITS;
    int& ISOLCNV;
    int KSCAL;
    int MXITER;
    float DAMPF;
    float PCHCLOS;
    float PCRCLOS;
    int nrec;
    int iclose = 0;
    // Cells of the maxima, kept from one inner iteration to the next; -1
    // until a nonzero value is found (shown as cell 0,0,0).
    idx dh_cell = -1;
    idx rs_cell = -1;

    bool operator()(const krylov::Step& st) {
        ++PCNITS;
        float dhmax = 0.0f;
        float rsmax = 0.0f;
        if (st.dx_cell >= 0 && st.dx != 0.0) {
            dhmax = std::fabs(st.dx) >= static_cast<double>(FLT_MAX)
                        ? std::copysign(0.9999f * FLT_MAX, static_cast<float>(st.dx))
                        : static_cast<float>(st.dx);
            dh_cell = st.dx_cell;
        }
        if (st.r_cell >= 0) {
            rsmax = static_cast<float>(st.r);
            rs_cell = st.r_cell;
        }
        if (KSCAL == 1) {
            if (dh_cell >= 0) dhmax /= std::sqrt(-hc[dh_cell]);
            if (rs_cell >= 0) rsmax *= std::sqrt(-hc[rs_cell]);
        }
        dhmax *= DAMPF;
        rsmax *= DAMPF;
        const bool met = std::fabs(dhmax) <= PCHCLOS && std::fabs(rsmax) <= PCRCLOS;
        if (met) {
            iclose = 1;
            if (MXITER == 1 || st.inner == 1) ISOLCNV = 1;
        }

        // Record entry; a full record keeps overwriting its last entry.
        const int e = std::min(PCNITS, nrec);
        int k = 0, i = 0, j = 0;
        PCDHMAX(e) = dhmax;
        if (dh_cell >= 0) g.cell(dh_cell, k, i, j);
        PCDHCEL(1, e) = k;
        PCDHCEL(2, e) = i;
        PCDHCEL(3, e) = j;
        PCRSMAX(e) = rsmax;
        k = i = j = 0;
        if (rs_cell >= 0) g.cell(rs_cell, k, i, j);
        PCRSCEL(1, e) = k;
        PCRSCEL(2, e) = i;
        PCRSCEL(3, e) = j;
        PCFIRST(e) = st.inner == 1 ? 1 : 0;

        return MXITER == 1 ? ISOLCNV == 1 : iclose == 1;
    }
};

}  // namespace

void SPCG7E(const vesk::Array<int, 3>& IBOUND, std::span<const float> PCRES, const vesk::Array<float, 3>& HCOEF,
            const vesk::Array<float, 3>& CONDR, const vesk::Array<float, 3>& CONDC,
            const vesk::Array<float, 3>& CONDV, const vesk::Array<double, 3>& VIN, vesk::Array<double, 3>& VOUT,
            float C, int KSCAL, int NUMCOL, int NUMROW, int NLAY, int NCELLS) {
    const Grid g(NUMCOL, NUMROW, NLAY);
    (void)NCELLS;
    const int* ib = IBOUND.data();
    const float* res = PCRES.data();
    const float* hc = HCOEF.data();
    const float* cr = CONDR.data();
    const float* cc = CONDC.data();
    const float* cv = CONDV.data();
    const double* vin = VIN.data();
    double* vout = VOUT.data();
    const idx nc = g.nc;
    const idx npl = g.npl;
    const bool scaled = KSCAL == 1;
    // A constant-head neighbour contributes nothing.
    auto nb = [&](idx m) { return ib[m] >= 0 ? vin[m] : 0.0; };
    auto kernel = [&]<int LO, int HI>(idx a, idx b) {
        for (idx n = a; n < b; ++n) {
            double s = static_cast<double>(C * res[n]);
            if constexpr (LO >= 3) s += static_cast<double>(cv[n - npl]) * nb(n - npl);
            if constexpr (LO >= 2) s += static_cast<double>(cc[n - nc]) * nb(n - nc);
            if constexpr (LO >= 1) s += static_cast<double>(cr[n - 1]) * nb(n - 1);
            s += scaled ? -vin[n] : static_cast<double>(hc[n]) * vin[n];
            if constexpr (HI >= 1) s += static_cast<double>(cr[n]) * nb(n + 1);
            if constexpr (HI >= 2) s += static_cast<double>(cc[n]) * nb(n + nc);
            if constexpr (HI >= 3) s += static_cast<double>(cv[n]) * nb(n + npl);
            vout[n] = ib[n] > 0 ? s : 0.0;
        }
    };
    const Ranges rs = make_ranges(g);
    for (int s = 0; s < rs.n; ++s) run(rs.r[static_cast<std::size_t>(s)], kernel);
}

void PCG7AP(vesk::Array<double, 3>& HNEW, vesk::Array<int, 3>& IBOUND, vesk::Array<float, 3>& CONDR,
            vesk::Array<float, 3>& CONDC, vesk::Array<float, 3>& CONDV, vesk::Array<float, 3>& HCOEF,
            vesk::Array<float, 3>& RSIDE, vesk::Array<double, 3>& PCVEC, vesk::Array<double, 3>& PCZRES,
            vesk::Array<double, 3>& PCDIR, vesk::Array<float, 3>& PCDIAG, vesk::Array<float, 1>& PCDHMAX,
            vesk::Array<int, 2>& PCDHCEL, vesk::Array<float, 1>& PCRSMAX, vesk::Array<int, 2>& PCRSCEL,
            int ITERNC, int& PCNITS, float PCHCLOS, float PCRCLOS, int& ISOLCNV, int KSTEPC, int IPERDAT,
            int PCPRINV, int MXITER, int ITER1, int NPCOND, int PCBPOPT, int NTSTEP, int NUMCOL, int NUMROW,
            int NLAY, int NCELLS, float& PCRELAX, int IOUT, int PCMUTE, vesk::Array<int, 1>& PCFIRST,
            float PCDAMPS, std::span<float> PCRES, vesk::Array<float, 3>& PCHCSAV, int& IERR,
            vesk::Array<double, 3>& PCHSTART, float PCDAMPT, int ISSPER, float HDRYC,
            PCGMODULE::PCGFACTOR& pcdinv, std::vector<int>* ISOLATED) {
    if (ISOLATED != nullptr) ISOLATED->clear();
    const Grid g(NUMCOL, NUMROW, NLAY);
    const idx ncells = g.ncells;

    double* hnew = HNEW.data();
    int* ib = IBOUND.data();
    float* cr = CONDR.data();
    float* cc = CONDC.data();
    float* cv = CONDV.data();
    float* hc = HCOEF.data();
    float* rs = RSIDE.data();
    double* vec = PCVEC.data();
    double* zres = PCZRES.data();
    double* dir = PCDIR.data();
    float* pdiag = PCDIAG.data();
    float* res = PCRES.data();

    // ---- set-up of the call
    const float DAMPF = ISSPER != 0 ? PCDAMPS : PCDAMPT;
    if (NPCOND != 1) PCRELAX = 1.0f;
    const int KSCAL = NPCOND == 2 ? 1 : 0;
    if (KSCAL == 1) std::copy_n(hc, ncells, PCHCSAV.data());
    // The incomplete-Cholesky solve writes every cell of PCVEC, PCZRES and
    // PCDIAG before reading it (the factor pass gives cells without an
    // equation their zeros); the polynomial steps read PCVEC and PCZRES
    // from the start. The first direction is the preconditioned residual
    // plus zero times the old one, which must therefore be a number.
    if (NPCOND == 2) {
        std::fill_n(vec, ncells, 0.0);
        std::fill_n(zres, ncells, 0.0);
    }
    std::fill_n(dir, ncells, 0.0);
    // Damping blends the heads with those the call started from; a factor
    // of 1 keeps the new heads as they are, so neither copy nor blend is
    // needed.
    const bool damped = MXITER > 1 && DAMPF != 1.0f;
    if (damped) {
        if (static_cast<idx>(PCHSTART.size()) != ncells) PCHSTART.allocate(NUMCOL, NUMROW, NLAY);
        std::copy_n(hnew, ncells, PCHSTART.data());
    }

    pcg_clear_inactive(g, ib, cr, cc, cv, hc, rs);
    pcg_residuals(g, ib, cr, cc, cv, hc, rs, hnew, res, KSCAL, HDRYC, IOUT, ISOLATED);

    // Scaling to a diagonal of -1; undone when the call ends, whichever way.
    Scaling scaling(g, ib, hc, cr, cc, cv, hnew, PCHCSAV.data());
    if (KSCAL == 1) scaling.apply(res);

    // Polynomial coefficients.
    float B = 0.0f, C1 = 0.0f, C2 = 0.0f, C3 = 0.0f;
    if (NPCOND == 2) {
        B = PCBPOPT == 2 ? 2.0f : pcg_row_sum_bound(g, ib, hc, cr, cc, cv, KSCAL);
        C1 = 9.0f * 0.25f * B;
        C2 = 27.0f * 0.0625f * B * B;
        C3 = 15.0f * 0.03125f * B * B * B;
    }

    if (ITERNC == 1) PCNITS = 0;
    ISOLCNV = 0;
    PcgMonitor monitor{g, hc, PCDHMAX, PCDHCEL, PCRSMAX, PCRSCEL, PCFIRST, PCNITS, ISOLCNV, KSCAL, MXITER, DAMPF,
                       PCHCLOS, PCRCLOS, static_cast<int>(PCDHMAX.size())};

    // ---- inner iterations
    const Ranges ranges = make_ranges(g);
    Stencil7 matrix(g, ranges, ib, hc, cr, cc, cv, KSCAL == 1);
    krylov::Vectors<float> v;
    v.x = hnew;
    v.r = res;
    v.z = zres;
    v.p = dir;
    v.q = vec;
    v.n = ncells;
    krylov::Settings ks;
    ks.max_inner = std::max(ITER1, 1);
    ks.unit_step_on_zero_curvature = MXITER != 1;
    const krylov::Reductions reductions = krylov::local_reductions();
    krylov::Outcome outcome;
    if (NPCOND == 2) {
        Polynomial pre(IBOUND, PCRES, HCOEF, CONDR, CONDC, CONDV, PCVEC, PCZRES, {C1, C2, C3}, KSCAL, NUMCOL, NUMROW,
                       NLAY, NCELLS);
        outcome = krylov::solve(v, matrix, pre, reductions, ks, monitor);
    } else {
        IncompleteCholesky pre(g, ranges, ib, hc, cr, cc, cv, res, vec, zres, pdiag, pcdinv, NPCOND == 1, KSCAL == 1,
                               PCRELAX);
        outcome = krylov::solve(v, matrix, pre, reductions, ks, monitor);
    }
    // The inner iteration that fails counts, though it leaves no record entry.
    if (outcome == krylov::Outcome::PreconditionerFailed) {
        ++PCNITS;
        solve_failed(IOUT, IERR, " MATRIX IS SEVERELY NON-DIAGONALLY DOMINANT.  CHECK INPUT FILES.",
                     " -- STOP EXECUTION (PCG7AP)");
        return;
    }
    if (outcome == krylov::Outcome::Breakdown) {
        ++PCNITS;
        solve_failed(IOUT, IERR, " CONJUGATE-GRADIENT METHOD FAILED.",
                     " SET MXITER GREATER THAN ONE AND TRY AGAIN.  STOP EXECUTION");
        return;
    }

    // ---- after the inner iterations
    scaling.undo();
    if (damped) {
        const double* hstart = PCHSTART.data();
        const double damp = DAMPF;
        for (idx n = 0; n < ncells; ++n) {
            if (ib[n] > 0) hnew[n] = (1.0 - damp) * hstart[n] + damp * hnew[n];
        }
    }

    pcg_report(PCDHMAX, PCDHCEL, PCRSMAX, PCRSCEL, PCFIRST, PCNITS, ISOLCNV, ITERNC, KSTEPC, IPERDAT, PCPRINV,
               MXITER, ITER1, NPCOND, NTSTEP, NUMCOL, NUMROW, IOUT, PCMUTE, B);
}
