// The entries of the package table that take more than one call: the
// solvers' steps, the multi-node wells' node properties and the solver
// closure packages read.
#include "gv2005_package_entries.hpp"

#include <span>

#include "de47.hpp"
#include "gwf2bas7.hpp"
#include "gwf2mnw27.hpp"
#include "eliminated_cells.hpp"
#include "listing_out.hpp"
#include "pcg7.hpp"
#include "sip7.hpp"
#include "utl7.hpp"
#include "vuv7.hpp"

namespace gv2005_comp::package_entries {

void write_link_group(const PhaseCall& c, const lmt7::BoundaryGroup& group) {
    lmt7::write_group({c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT}, group);
}

void write_link_flow(const PhaseCall& c, const lmt7::LayerFlow& flow) {
    lmt7::write_flow_terms({c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT}, c.S.LNKSTDY, c.S.IPERDAT, flow);
}

using namespace M_GV2005_IU;

void pcg_solve(const PhaseCall& c) {
    PCG7PNT(c.igrid);
    PCGMODULE::PCGMODULE_DATA& P = *PCGMODULE::g;
    M_GV2005_MAIN::RunState& S = c.S;
    GLOBAL::GLOBAL_DATA& G = c.G;
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    int ierr = 0;
    {
        // PCG7AP sets the residual of every cell, inactive ones to zero.
        auto res = GLOBAL::take_residual_for_overwrite(G, "PCG7AP");
        PCG7AP(G.HNEW, G.IBOUND, G.CONDR, G.CONDC, G.CONDV, G.HCOEF, G.RSIDE, P.PCVEC, P.PCZRES, P.PCDIR, P.PCDIAG,
               P.PCDHMAX, P.PCDHCEL, P.PCRSMAX, P.PCRSCEL, S.ITERNC, P.PCNITS, P.PCHCLOS, P.PCRCLOS, S.ISOLCNV,
               S.KSTEPC, S.IPERDAT, P.PCPRINV, G.MXITER, P.ITER1, P.NPCOND, P.PCBPOPT, G.NTSTEP(S.IPERDAT), G.NUMCOL,
               G.NUMROW, G.NLAY, G.NCELLS, P.PCRELAX, G.IOUT, P.PCMUTE, P.PCFIRST, P.PCDAMPS,
               std::span<float>(res->data(), static_cast<std::size_t>(res->size())), P.PCHCSAV, ierr, P.PCHSTART,
               P.PCDAMPT, G.ISSPER(S.IPERDAT), B.HDRYC, P.pcdinv, &P.PCISOL);
    }
    // The numbers stay as the elimination leaves them; the listing says
    // which boundaries went with the cells.
    if (!P.PCISOL.empty()) eliminated_cells::report(G, c.igrid, P.PCISOL);
    if (ierr == 1) USTOP(" ");
}

void sip_solve(const PhaseCall& c) {
    SIP7PNT(c.igrid);
    SIPMODULE::SIPMODULE_DATA& D = *SIPMODULE::g;
    M_GV2005_MAIN::RunState& S = c.S;
    GLOBAL::GLOBAL_DATA& G = c.G;
    int ierr = 0;
    SIP7AP(G.HNEW, G.IBOUND, G.CONDR, G.CONDC, G.CONDV, G.HCOEF, G.RSIDE, D.SPCE, D.SPCF, D.SPCG, D.SPRES, D.WPAR,
           D.CHGSP, D.LOCSP, D.NWPAR, S.ITERNC, D.HCLSSP, D.ACCSP, S.ISOLCNV, S.KSTEPC, S.IPERDAT, D.IPARCAL,
           D.IPRTSP, G.MXITER, G.NTSTEP(S.IPERDAT), G.NUMCOL, G.NUMROW, G.NLAY, G.NCELLS, G.IOUT, 0, ierr);
    if (ierr == 1) USTOP(" ");
}

// The parallel Krylov solver counts the outer iterations by ITERNO and
// converges on ISOLCNV like the other solvers.
void vuv_solve(const PhaseCall& c) {
    VUV7PNT(c.igrid);
    VUV7AP(c.G, *PKSMODULE::g, c.S.ISOLCNV, c.S.KSTEPC, c.S.IPERDAT, c.S.ITERNO, GWFBASMODULE::g->HNOFLO);
}

// The room the D4 file gave is short of the equations of the grid (one
// enlarged in the discretization file, the D4 file left as it was): the
// stop names the D4 file, the record of the room and the value as written.
[[noreturn]] void de4_room_short(const DE4MODULE::DE4MODULE_DATA& D, int IOUT) {
    const bool up = D.NUPD4 > D.MXUP;
    const std::string name = up ? "MXUP" : "MXLOW";
    const std::string msg = name + " OF " + std::to_string(up ? D.MXUPREAD : D.MXLOWREAD) + " IN RECORD " +
                            std::to_string(D.ROOMRECORD) + " OF FILE " + D.ROOMFILE + " IS TOO SMALL FOR THE GRID: " +
                            name + " MUST BE AT LEAST " + std::to_string(up ? D.NUPD4 : D.NLOWD4);
    listing_out::line(IOUT, " " + msg);
    USTOP(msg);
}

// The D4 solver counts the outer iterations by ITERNO.
void de4_solve(const PhaseCall& c) {
    DE47PNT(c.igrid);
    DE4MODULE::DE4MODULE_DATA& D = *DE4MODULE::g;
    M_GV2005_MAIN::RunState& S = c.S;
    GLOBAL::GLOBAL_DATA& G = c.G;
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    int ierr = 0;
    DE47AP(G.HNEW, G.IBOUND, D.AUP, D.AL, D.IUPCON, D.IEQNO, D.RHSD4, D.MXUP, D.MXLOW, D.MXTOT, D.MXBW, G.CONDR,
           G.CONDC, G.CONDV, G.HCOEF, G.RSIDE, D.ACCD4, S.ITERNO, D.MAXITD4, G.MXITER, D.NINTD4, D.HCLSD4,
           D.IPRTD4, S.ISOLCNV, G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT, D.LOCD4, D.CHGD4, D.IFREQ, S.KSTEPC,
           S.IPERDAT, B.DELT, G.NTSTEP(S.IPERDAT), D.KORDD4, D.NCONND4, D.MUTED4, D.DTLSD4, D.NBWRD4, D.NUPRD4,
           D.NLORD4, D.NLOWD4, D.NEQD4, D.NUPD4, D.NBWD4, ierr);
    if (ierr == 1) de4_room_short(D, G.IOUT);
}





// A package that reads the closure of the running solver for its own small
// tolerances: the head-change criterion of SIP, DE4 or PCG (the last of
// them named wins), else that of the parallel solver.
double solver_hclose(const PhaseCall& c) {
    double h = 0.0;
    bool found = false;
    if (c.G.IPKUNIT(IUSIP) > 0) {
        SIP7PNT(c.igrid);
        h = SIPMODULE::g->HCLSSP;
        found = true;
    }
    if (c.G.IPKUNIT(IUDE4) > 0) {
        DE47PNT(c.igrid);
        h = DE4MODULE::g->HCLSD4;
        found = true;
    }
    if (c.G.IPKUNIT(IUPCG) > 0) {
        PCG7PNT(c.igrid);
        h = PCGMODULE::g->PCHCLOS;
        found = true;
    }
    if (!found && c.G.IPKUNIT(IUVUV) > 0) {
        VUV7PNT(c.igrid);
        h = PKSMODULE::g->HCLOSEPKS;
    }
    return h;
}

// The node properties of the multi-node wells come from the flow package
// that runs.
bool mnw2_fill(const PhaseCall& c) {
    const layer_cells::Cells cells = layer_flow_cells(c);
    switch (cells.flow) {
        case layer_cells::Flow::Bcf:
            GWF2MNW27BCF(c.S.IPERDAT, c.igrid, cells);
            return true;
        case layer_cells::Flow::Lpf:
            GWF2MNW27LPF(c.S.IPERDAT, c.igrid, cells);
            return true;
        case layer_cells::Flow::Huf:
            GWF2MNW27HUF(c.S.IPERDAT, c.igrid, cells);
            return true;
        case layer_cells::Flow::None:
            break;
    }
    return false;
}

void mnw2_advance(const PhaseCall& c) {
    if (!mnw2_fill(c)) {
        const int iout = c.G.IOUT;
        listing_out::line(iout, "");
        listing_out::line(iout, " ***ERROR: MNW2 PACKAGE DOES NOT SUPPORT");
        listing_out::line(iout, " SELECTED FLOW PACKAGE");
        listing_out::line(iout, " (MNW2 DOES FULLY SUPPORT BCF, LPF, AND HUF PACKAGES)");
        listing_out::line(iout, " -- STOP EXECUTION");
        USTOP("MNW2 error-flow package");
    }
    GWF2MNW27AD(c.S.KSTEPC, c.S.IPERDAT, c.igrid);
}

void mnw2_formulate(const PhaseCall& c) {
    mnw2_fill(c);
    GWF2MNW27FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.igrid);
    if (gwf2mnw27::cutoff_unjudged(c.S.ITERNC, c.igrid)) c.S.HOLDITER = true;
}

}  // namespace gv2005_comp::package_entries
