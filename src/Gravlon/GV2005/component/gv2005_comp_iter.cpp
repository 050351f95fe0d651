// Outer iteration of the flow-model component: formulate the cell equations
// of every active package, one pass of the solver, and the convergence
// report to the driver.
#include <cmath>
#include <string>

#include "fio_format.hpp"
#include "gv2005_comp.hpp"
#include "gv2005_packages.hpp"
#include "vdf2.hpp"
#include "gwf2bas7.hpp"
#include "timing.hpp"
#include "utl7.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"

using namespace M_GV2005_MAIN;

namespace {

bool heads_finite(const GLOBAL::GLOBAL_DATA& G) {
    const double* h = G.HNEW.data();
    const int* ib = G.IBOUND.data();
    const auto n = static_cast<std::size_t>(G.HNEW.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (ib[i] != 0 && !std::isfinite(h[i])) return false;
    }
    return true;
}

}  // namespace

void GV2005_PERFORMITER(int& IRES, bool& LMAXITER) {
    IRES = kOk;
    bool exceeded = false;
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        g->ITERNO += 1;
        g->ITERNC = g->ITERNO;
        if (g->ITERNC > GLOBAL::g->MXITER) exceeded = true;
    }
    // A steady-state simulation asked for more iterations than MXITER (a
    // coupled partner that does not converge) cannot go on: its heads will
    // not change any more. A transient one keeps iterating.
    if (exceeded) {
        const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        bool all_steady = true;
        for (int k = 1; k <= G.NPER; ++k) all_steady = all_steady && G.ISSPER(k) != 0;
        if (all_steady) {
            IRES = kFailed;
            return;
        }
    }

    int ires = 0;
    GV2005_INITITER(ires);

    TIMING_TIC("Gravlon", "SOL");
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        RunState& S = *g;
        GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        S.ITERNC = S.ITERNO;
        // With variable density the solver balances masses: it works on the
        // density-weighted conductances, and the plain ones, which the
        // budgets read, come back untouched; the cells' own-fluid heads
        // follow the new heads.
        const bool density = G.IPKUNIT(M_GV2005_IU::IUVDF) > 0;
        if (density) VDF2SOLVERCOND();
        gv2005_comp::run_phase(gv2005_comp::Phase::Solve, {igrid, S, G});
        if (density) {
            VDF2SOLVERCOND();
            VDF2HSALT();
        }
        // A head that became NaN or infinite passes every "change below the
        // criterion" test a solver makes (no comparison with NaN is true the
        // other way round): such an iteration has not converged, whatever
        // the solver said, and the step fails as any non-converged step.
        // Every process of a partitioned run must take the same decision.
        if (S.ISOLCNV == 1) {
            bool finite = heads_finite(G);
            VUV7MPIGXCHDIAG(finite);
            if (!finite) S.ISOLCNV = 0;
        }

        S.ICONVIT = S.ISOLCNV == 1 && !S.HOLDITER ? LTRUE : LFALSE;
        if (S.ITERNO >= G.MXITER) {
            S.ICONVIT = LTRUE;
            LMAXITER = true;
        } else {
            LMAXITER = false;
        }
        S.ITERNO = S.ITERNC;
    }
    TIMING_TOC("Gravlon", "SOL");
}

void GV2005_INITITER(int& IRES) {
    IRES = kOk;
    TIMING_TIC("Gravlon", "FM");
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        RunState& S = *g;
        GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        UMESPR("SOLVING FOR HEAD", " ", G.IOUT);
        if (VUV7MPIMASTERWRITE()) {
            VESK_UTL::VESK_UTL_PRINTTEXT(
                fio::format_string(fio::cached_format("(' Solving:  Stress period: ',I5,4X,'Time step: ',I5,4X,"
                                                      "'Ground-Water Flow Eqn.')"),
                                   {S.IPERIOD, S.KSTEPN}),
                1);
        }
        S.ITERNC = S.ITERNO;
        S.HOLDITER = false;
        gv2005_comp::run_phase(gv2005_comp::Phase::Formulate, {igrid, S, G});
    }
    TIMING_TOC("Gravlon", "FM");
}

void GV2005_FINISHITER(bool& LCONV, int& IRES) {
    LCONV = true;
    IRES = kOk;
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        LCONV = LCONV && is_true(g->ICONVIT);
    }
}
