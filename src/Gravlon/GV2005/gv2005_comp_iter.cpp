// Outer iteration of the flow-model component: formulate the cell equations
// of every active package, one pass of the solver, and the convergence
// report to the driver.
#include <string>

#include "fio_format.hpp"
#include "gv2005_comp.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2drn7.hpp"
#include "gwf2drt7.hpp"
#include "gwf2evt7.hpp"
#include "gwf2ghb7.hpp"
#include "gwf2rch7.hpp"
#include "gwf2riv7.hpp"
#include "gwf2wel7.hpp"
#include "pcg7.hpp"
#include "timing.hpp"
#include "utl7.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpi.hpp"

using namespace M_GV2005_MAIN;

// Runs one outer iteration over every grid in three passes: advance the counters, formulate all
// grids through GV2005_INITITER, then solve each grid. GV2005_FINISHITER afterwards reads the
// ICONVIT flags set here.
void GV2005_PERFORMITER(int& IRES, bool& LMAXITER) {
    IRES = 0;
    bool exceeded = false;
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        g->ITERNO += 1;
        g->ITERNC = g->ITERNO;
        // With MXITER 50, the call that raises ITERNO to 50 still solves; the next one, at 51,
        // sets this flag.
        if (g->ITERNC > GLOBAL::g->MXITER) exceeded = true;
    }
    // A steady-state simulation asked for more iterations than MXITER (a
    // coupled partner that does not converge) cannot go on: its heads will
    // not change any more. A transient one keeps iterating.
    if (exceeded) {
        const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        bool all_steady = true;
        // One transient period is enough to keep the run going: ISSPER values 1, 0, 1 leave
        // all_steady false.
        for (int k = 1; k <= G.NPER; ++k) all_steady = all_steady && G.ISSPER(k) != 0;
        if (all_steady) {
            // Leaves before anything is formulated or solved, so LMAXITER keeps the caller's value
            // while the counters have already advanced.
            IRES = -1;
            return;
        }
    }

    int ires = 0;
    // Must precede the solve, which takes the coefficients formulated here. The call leaves the
    // last grid selected, so the loop below points to each grid again.
    GV2005_INITITER(ires);

    TIMING_TIC("Gravlon", "SOL");
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        RunState& S = *g;
        GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
        S.ITERNC = S.ITERNO;
        int ierr = 0;

        // Without a PCG unit no solver runs here: ierr stays 0 and ISOLCNV keeps its earlier value
        // for the test below.
        if (G.IPKUNIT(M_GV2005_IU::IUPCG) > 0) {
            PCG7PNT(igrid);
            PCGMODULE::PCGMODULE_DATA& P = *PCGMODULE::g;
            std::span<float> res = pcg7::residual_storage(G.BUFCEL, G.NCELLS);
            PCG7AP(G.HNEW, G.IBOUND, G.CONDR, G.CONDC, G.CONDV, G.HCOEF, G.RSIDE, P.PCVEC, P.PCZRES, P.PCDIR,
                   P.PCDIAG, P.PCDHMAX, P.PCDHCEL, P.PCRSMAX, P.PCRSCEL, S.ITERNC, P.PCNITS, P.PCHCLOS, P.PCRCLOS,
                   S.ISOLCNV, S.KSTEPC, S.IPERDAT, P.PCPRINV, G.MXITER, P.ITER1, P.NPCOND, P.PCBPOPT,
                   G.NTSTEP(S.IPERDAT), G.NUMCOL, G.NUMROW, G.NLAY, G.NCELLS, P.PCRELAX, G.IOUT, P.PCMUTE,
                   P.PCFIRST, P.PCDAMPS, res, P.PCHCSAV, ierr, P.PCHSTART, P.PCDAMPT, G.ISSPER(S.IPERDAT),
                   B.HDRYC, P.pcdinv);
        }
        if (ierr == 1) USTOP(" ");

        S.ICONVIT = S.ISOLCNV == 1 ? LTRUE : LFALSE;
        // At the limit the grid counts as converged whatever the solver reported, so the driver's
        // loop can end; LMAXITER tells this case from true convergence.
        if (S.ITERNO >= G.MXITER) {
            S.ICONVIT = LTRUE;
            LMAXITER = true;
        } else {
            LMAXITER = false;
        }
        // Copied back only after the limit test, which therefore uses the count from before the
        // solver call.
        S.ITERNO = S.ITERNC;
    }
    TIMING_TOC("Gravlon", "SOL");
}

void GV2005_INITITER(int& IRES) {
    IRES = 0;
    TIMING_TIC("Gravlon", "FM");
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        RunState& S = *g;
        const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        UMESPR("SOLVING FOR HEAD", " ", G.IOUT);
        if (VUV7MPIMASTERWRITE()) {
            VESK_UTL::VESK_UTL_PRINTTEXT(
                fio::format_string(fio::cached_format("(' Solving:  Stress period: ',I5,4X,'Time step: ',I5,4X,"
                                                      "'Ground-Water Flow Eqn.')"),
                                   {S.IPERIOD, S.KSTEPN}),
                1);
        }
        S.ITERNC = S.ITERNO;
        // Comes first because, as in MODFLOW-2005, the basic package clears HCOEF and the
        // right-hand side, to which the packages below add their terms.
        GWF2BAS7FM(igrid);
        using namespace M_GV2005_IU;
        const vesk::Array<int, 1>& IU = G.IPKUNIT;
        if (IU(IUBCF6) > 0) GWF2BCF7FM(S.ITERNC, S.KSTEPC, S.IPERDAT, igrid);
        if (IU(IUWEL) > 0) GWF2WEL7FM(igrid);
        if (IU(IUDRN) > 0) GWF2DRN7FM(igrid);
        if (IU(IURIV) > 0) GWF2RIV7FM(igrid);
        if (IU(IUEVT) > 0) GWF2EVT7FM(igrid);
        if (IU(IUGHB) > 0) GWF2GHB7FM(igrid);
        if (IU(IURCH) > 0) GWF2RCH7FM(igrid);
        if (IU(IUDRT) > 0) GWF2DRT7FM(igrid);
    }
    TIMING_TOC("Gravlon", "FM");
}

void GV2005_FINISHITER(bool& LCONV, int& IRES) {
    LCONV = true;
    IRES = 0;
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        // A single unconverged grid makes the result false for the whole model; with no grids it
        // stays true.
        LCONV = LCONV && is_true(g->ICONVIT);
    }
}
