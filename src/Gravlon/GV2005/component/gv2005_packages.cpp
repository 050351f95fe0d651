// The table of packages and solvers and the walk of a phase over it.
#include "vesk_pest.hpp"
#include "gv2005_packages.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "fio_input_place.hpp"
#include "gwf2ani3.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2chd7.hpp"
#include "gwf2drn7.hpp"
#include "gwf2drt7.hpp"
#include "gwf2dxc1.hpp"
#include "gwf2ets7.hpp"
#include "gwf2evt7.hpp"
#include "gwf2fhb7.hpp"
#include "gwf2gag7.hpp"
#include "gwf2ghb7.hpp"
#include "gwf2hfb7.hpp"
#include "gwf2lak7.hpp"
#include "gwf2huf7.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2met1.hpp"
#include "gwf2mnw17.hpp"
#include "gwf2mnw27.hpp"
#include "gwf2mnw2i7.hpp"
#include "listing_out.hpp"
#include "lmt7.hpp"
#include "lmt7_bnd.hpp"
#include "lmt7_flow.hpp"
#include "gwf2pwt3.hpp"
#include "gwf2rch7.hpp"
#include "gwf2res7.hpp"
#include "gwf2riv7.hpp"
#include "gwf2str7.hpp"
#include "gwf2hydmod7.hpp"
#include "gwf2ibs7.hpp"
#include "gwf2sub7.hpp"
#include "gwf2swt7.hpp"
#include "gwf2uzf1.hpp"
#include "gwf2scr7.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2wel7.hpp"
#include "isolated_cells.hpp"
#include "vdf2.hpp"
#include "de47.hpp"
#include "obs2bas7.hpp"
#include "obs2flow7.hpp"
#include "obs_probe.hpp"
#include "pcg7.hpp"
#include "sip7.hpp"
#include "vuv7.hpp"
#include "utl7.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"
#include "vuv7mpi_part.hpp"
#include "grid_store.hpp"
#include <string>

namespace gv2005_comp {

namespace {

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
    if (!P.PCISOL.empty()) isolated_cells::report(G, c.igrid, P.PCISOL);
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
    if (ierr == 1) USTOP(" ");
}

// The budget of a flow package: storage, constant-head flows, then the
// flows across the cell faces in each of the three directions.
template <auto BDS, auto BDCH, auto BDADJ>
void flow_budget(const PhaseCall& c) {
    const int kstp = c.S.KSTEPC;
    const int kper = c.S.IPERDAT;
    BDS(kstp, kper, c.igrid);
    BDCH(kstp, kper, c.igrid);
    for (int idir = 1; idir <= 3; ++idir) {
        BDADJ(kstp, kper, idir, 0, 1, c.G.NUMCOL, 1, c.G.NUMROW, 1, c.G.NLAY, c.igrid);
    }
}

// The flow packages' budgets take the anisotropic cross-term flows from the
// anisotropy package.
void wire_anisotropy() {
    gwf2bcf7::services.ani_face_flows = GWF2ANI7BD;
    gwf2bcf7::services.ani_chd_flows = GWF2ANI8BD_CHD;
    // The estimation's multiplier hooks for the flow packages and barriers.
    gwf2bcf7::services.pest_alpha_grid = [](const std::string& code, std::span<float> a, int nrow, int ncol, int nlay,
                                            int iout) { PEST1ALPHA_GRID(code, a, nrow, ncol, nlay, iout); };
    gwf2bcf7::services.estimation_mode = [] { return (VPESTRUN & 1) != 0; };
    gwf2hfb7::pest_alpha_list = [](const std::string& code, vesk::Array<float, 2>& list, int nrows, int n, int iout) {
        PEST1ALPHA_LIST(code, n, list, nrows, 1, 0, iout);
    };
}

// The unit of the row's own slot.
template <int Slot>
int& unit(const PhaseCall& c) {
    return c.G.IPKUNIT(Slot);
}

// A package that cannot run with variable density.
constexpr DensityForm kNoDensityForm{.refused = true};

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
    if (c.G.IPKUNIT(IUBCF6) > 0) {
        GWF2MNW27BCF(c.S.IPERDAT, c.igrid);
    } else if (c.G.IPKUNIT(IULPF) > 0) {
        GWF2MNW27LPF(c.S.IPERDAT, c.igrid);
    } else if (c.G.IPKUNIT(IUHUF2) > 0) {
        GWF2MNW27HUF(c.S.IPERDAT, c.igrid);
    } else {
        return false;
    }
    return true;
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
}

// clang-format off
constexpr PackageRow kTable[] = {
    // The basic package: the stress-period heading and step lengths, the
    // cleared equations, and the grid itself, released last. It is read
    // when the component is initialised.
    {.key = "BAS6", .slot = 0, .source = "gwf2bas7.hpp",
     .period_read = [](const PhaseCall& c) { GWF2BAS7ST(c.S.IPERDAT, c.igrid); },
     // Sets the period time that the specified heads are interpolated with.
     .advance = [](const PhaseCall& c) { GWF2BAS7AD(c.S.IPERDAT, c.S.KSTEPC, c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2BAS7FM(c.igrid); },
     .release = [](const PhaseCall& c) { GWF2BAS7DA(c.igrid); },
     // With variable density the cells' own-fluid heads follow the cleared
     // equations, before any package forms its terms from them.
     .density = {.formulate = [](const PhaseCall& c) {
         GWF2BAS7FM(c.igrid);
         VDF2HSALT();
     }}, .partitioned = true},
    // Files read by the basic package itself.
    {.key = "DIS", .slot = IUDIS, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "OC", .slot = IUOC, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "PVAL", .slot = IUPVAL, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "ZONE", .slot = IUZONE, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "MULT", .slot = IUMULT, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "MET", .slot = IUMET, .source = "gwf2met1.hpp",
     .period_read = [](const PhaseCall& c) { GWF2MET1ST(c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2MET1DA(c.igrid); }, .partitioned = true},
    // Flow package.
    {.key = "BCF6", .slot = IUBCF6, .source = "gwf2bcf7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         wire_anisotropy();
         GWF2BCF7AR(unit<IUBCF6>(c), c.igrid);
     },
     .advance = [](const PhaseCall& c) { GWF2BCF7AD(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2BCF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .budget = flow_budget<GWF2BCF7BDS, GWF2BCF7BDCH, GWF2BCF7BDADJ>,
     .release = [](const PhaseCall& c) { GWF2BCF7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7BCF7(c.S.LNKFMT, c.S.LNKSTDY, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2BCF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
                 .budget = flow_budget<VDF2BCF7BDS, VDF2BCF7BDCH, VDF2BCF7BDADJ>}, .link_rank = 1, .partitioned = true},
    {.key = "LPF", .slot = IULPF, .source = "gwf2lpf7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         wire_anisotropy();
         GWF2LPF7AR(unit<IULPF>(c), c.igrid);
     },
     .advance = [](const PhaseCall& c) { GWF2LPF7AD(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2LPF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .budget = flow_budget<GWF2LPF7BDS, GWF2LPF7BDCH, GWF2LPF7BDADJ>,
     .release = [](const PhaseCall& c) { GWF2LPF7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7LPF7(c.S.LNKFMT, c.S.LNKSTDY, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2LPF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
                 .budget = flow_budget<VDF2LPF7BDS, VDF2LPF7BDCH, VDF2LPF7BDADJ>}, .link_rank = 2, .partitioned = true},
    // Hydrogeologic units: the third flow package, with its anisotropy
    // directions (LVDA) and depth decay (KDEP) read from their own files.
    {.key = "HUF2", .slot = IUHUF2, .source = "gwf2huf7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2HUF7AR(unit<IUHUF2>(c), c.G.IPKUNIT(IULVDA), c.G.IPKUNIT(IUKDEP), c.igrid, c.part);
     },
     .advance = [](const PhaseCall& c) { GWF2HUF7AD(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) {
         GWF2HUF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.G.IPKUNIT(IULVDA), c.igrid, c.part);
     },
     .budget = [](const PhaseCall& c) {
         const int kstp = c.S.KSTEPC;
         const int kper = c.S.IPERDAT;
         const int lvda = c.G.IPKUNIT(IULVDA);
         GWF2HUF7BDS(kstp, kper, c.igrid);
         GWF2HUF7BDCH(kstp, kper, lvda, c.igrid);
         for (int idir = 1; idir <= 3; ++idir) {
             GWF2HUF7BDADJ(kstp, kper, idir, 0, 1, c.G.NUMCOL, 1, c.G.NUMROW, 1, c.G.NLAY, lvda, c.igrid);
         }
     },
     // Heads and flows per unit, after the basic package's output of the
     // step.
     .observe = [](const PhaseCall& c) {
         SGWF2HUF7PNT(c.igrid);
         if (GWFHUFMODULE::g->IOHUFHDS != 0 || GWFHUFMODULE::g->IOHUFFLWS != 0) {
             GWF2HUF7OT(c.S.KSTEPC, c.S.IPERDAT, c.S.ISOLCNV, 1, c.igrid);
         }
     },
     .release = [](const PhaseCall& c) { GWF2HUF7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) {
         LMT7HUF7(c.S.LNKFMT, c.S.LNKSTDY, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.G.IPKUNIT(IULVDA), c.igrid);
     },
     .density = kNoDensityForm, .link_rank = 3, .partitioned = true},
    // Files read by the hydrogeologic-unit package itself.
    {.key = "LVDA", .slot = IULVDA, .source = "gwf2huf7.hpp", .partitioned = true},
    {.key = "KDEP", .slot = IUKDEP, .source = "gwf2huf7.hpp", .partitioned = true},
    // Perched water tables: read after the flow package; its correction
    // comes before the flow packages form their terms.
    {.key = "PWT", .slot = IUPWT, .source = "gwf2pwt3.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2PWT3AR(unit<IUPWT>(c), c.G.IPKUNIT(IUBCF6), c.igrid, c.G.IOUT); },
     .formulate = [](const PhaseCall& c) { GWF2PWT3FM(c.S.ITERNC, c.S.IPERDAT, c.igrid, c.G.IPKUNIT(IUBCF6)); },
     .density = kNoDensityForm, .formulate_before = IUBCF6, .partitioned = true},
    // Barriers: after the flow packages, whose conductances they lower.
    {.key = "HFB6", .slot = IUHFB6, .source = "gwf2hfb7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2HFB7AR(unit<IUHFB6>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2HFB7RP(c.S.IPERDAT, unit<IUHFB6>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2HFB7FM(c.igrid); },
     .release = [](const PhaseCall& c) { GWF2HFB7DA(c.igrid); }, .partitioned = true},
    // Boundary packages.
    {.key = "WEL", .slot = IUWEL, .source = "gwf2wel7.hpp",
     // Switches itself off (slot 0) when it allows no wells.
     .allocate_read = [](const PhaseCall& c) { GWF2WEL7AR(unit<IUWEL>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2WEL7RP(unit<IUWEL>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2WEL7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2WEL7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2WEL7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7WEL7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2WEL7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2WEL7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 4, .partitioned = true},
    {.key = "DRN", .slot = IUDRN, .source = "gwf2drn7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2DRN7AR(unit<IUDRN>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2DRN7RP(unit<IUDRN>(c), c.igrid, unit<IURIV>(c)); },
     .formulate = [](const PhaseCall& c) { GWF2DRN7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2DRN7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2DRN7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7DRN7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2DRN7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2DRN7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     // The drains' check against river stages reads this period's rivers.
     .period_read_after = IURIV, .link_rank = 5, .partitioned = true},
    {.key = "RIV", .slot = IURIV, .source = "gwf2riv7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2RIV7AR(unit<IURIV>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2RIV7RP(unit<IURIV>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2RIV7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2RIV7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2RIV7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7RIV7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2RIV7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2RIV7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 9, .partitioned = true},
    {.key = "EVT", .slot = IUEVT, .source = "gwf2evt7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2EVT7AR(unit<IUEVT>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2EVT7RP(unit<IUEVT>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2EVT7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2EVT7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2EVT7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7EVT7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2EVT7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2EVT7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 7, .partitioned = true,
     .top_cell_flux = [](const PhaseCall& c) {
         SGWF2EVT7PNT(c.igrid);
         return GWFEVTMODULE::g->NEVTOP == 3;
     }},
    {.key = "GHB", .slot = IUGHB, .source = "gwf2ghb7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2GHB7AR(unit<IUGHB>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2GHB7RP(unit<IUGHB>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2GHB7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2GHB7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2GHB7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7GHB7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2GHB7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2GHB7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 10, .partitioned = true},
    {.key = "RCH", .slot = IURCH, .source = "gwf2rch7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2RCH7AR(unit<IURCH>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2RCH7RP(unit<IURCH>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2RCH7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2RCH7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2RCH7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7RCH7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2RCH7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2RCH7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 6, .partitioned = true,
     .top_cell_flux = [](const PhaseCall& c) {
         SGWF2RCH7PNT(c.igrid);
         return GWFRCHMODULE::g->NRCHOP == 3;
     }},
    {.key = "FHB", .slot = IUFHB, .source = "gwf2fhb7.hpp",
     // Switches itself off (slot 0) when it has no cells.
     .allocate_read = [](const PhaseCall& c) { GWF2FHB7AR(unit<IUFHB>(c), c.igrid); },
     .advance = [](const PhaseCall& c) { GWF2FHB7AD(c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2FHB7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2FHB7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2FHB7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7FHB7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); }, .density = kNoDensityForm,
     // Its heads are the ones in force on a cell that the time-variant
     // specified heads also set.
     .advance_after = IUCHD, .link_rank = 13},
    {.key = "RES", .slot = IURES, .source = "gwf2res7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2RES7AR(unit<IURES>(c), c.igrid, c.part); },
     .period_read = [](const PhaseCall& c) { GWF2RES7RP(unit<IURES>(c), c.igrid); },
     .advance = [](const PhaseCall& c) { GWF2RES7AD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2RES7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2RES7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .release = [](const PhaseCall& c) { GWF2RES7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7RES7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); }, .density = kNoDensityForm,
     .advance_after = IUCHD, .link_rank = 12, .partitioned = true},
    {.key = "STR", .slot = IUSTR, .source = "gwf2str7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2STR7AR(unit<IUSTR>(c), c.igrid, c.part); },
     .period_read = [](const PhaseCall& c) { GWF2STR7RP(unit<IUSTR>(c), c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2STR7FM(c.igrid, c.part); },
     .budget = [](const PhaseCall& c) { GWF2STR7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .release = [](const PhaseCall& c) { GWF2STR7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7STR7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     // Stream points are located once the streams have read their period
     // input.
     .hydrograph = {.rank = 3,
                    .allocate_read = [](const PhaseCall& c, int in) { GWF2HYD7STR7AR(in, c.igrid); },
                    .period_read = [](const PhaseCall& c, int in) {
                        GWF2HYD7STR7RP(in, c.S.IPERDAT, c.igrid, GWF2STR7HYD(c.igrid));
                    },
                    .values = [](const PhaseCall& c) { GWF2HYD7STR7SE(1, c.igrid, GWF2STR7HYD(c.igrid), c.part); }},
     .density = kNoDensityForm,
     .link_rank = 11, .partitioned = true},
    // Interbed storage: its stress set-up stops a steady period after the
    // first; its output reads a flag line per transient step.
    {.key = "IBS", .slot = IUIBS, .source = "gwf2ibs7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2IBS7AR(unit<IUIBS>(c), c.G.IPKUNIT(IUSUB), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2IBS7ST(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2IBS7FM(c.S.IPERDAT, c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2IBS7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .observe = [](const PhaseCall& c) { GWF2IBS7OT(c.S.KSTEPC, c.S.IPERDAT, unit<IUIBS>(c), c.igrid); },
     .release = [](const PhaseCall& c) { GWF2IBS7DA(c.igrid); },
     .hydrograph = {.rank = 1,
                    .allocate_read = [](const PhaseCall& c, int in) { GWF2HYD7IBS7AR(in, c.igrid, GWF2IBS7HYD(c.igrid)); },
                    .values = [](const PhaseCall& c) { GWF2HYD7IBS7SE(1, c.igrid, GWF2IBS7HYD(c.igrid)); }},
     .density = kNoDensityForm,
     .keeps_state = true, .partitioned = true},
    {.key = "CHD", .slot = IUCHD, .source = "gwf2chd7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2CHD7AR(unit<IUCHD>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2CHD7RP(unit<IUCHD>(c), c.igrid); },
     .advance = [](const PhaseCall& c) { GWF2CHD7AD(c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2CHD7DA(c.igrid); },
     .density = {.advance = [](const PhaseCall& c) { VDF2CHD7AD(c.S.IPERDAT, c.igrid); }}, .partitioned = true},
    {.key = "ETS", .slot = IUETS, .source = "gwf2ets7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2ETS7AR(unit<IUETS>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2ETS7RP(unit<IUETS>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2ETS7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2ETS7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2ETS7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7ETS7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); }, .density = kNoDensityForm,
     .link_rank = 8, .partitioned = true},
    {.key = "DRT", .slot = IUDRT, .source = "gwf2drt7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2DRT7AR(unit<IUDRT>(c), c.igrid, c.part); },
     .period_read = [](const PhaseCall& c) { GWF2DRT7RP(unit<IUDRT>(c), c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2DRT7FM(c.igrid, c.part); },
     .budget = [](const PhaseCall& c) { GWF2DRT7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .release = [](const PhaseCall& c) { GWF2DRT7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7DRT7(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); }, .density = kNoDensityForm,
     .link_rank = 15, .partitioned = true},
    // Data exchange: read after the rivers and drains, whose stages and
    // elevations its period step (the last one) raises to the surface-water
    // levels.
    {.key = "DXC", .slot = IUDXC, .source = "gwf2dxc1.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2DXC1AR(unit<IUDXC>(c), c.igrid, c.part); },
     .period_read = [](const PhaseCall& c) { GWF2DXC1RP(c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2DXC1FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2DXC1BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2DXC1DA(c.igrid); },
     // With variable density the exchanged water is weighed by its density.
     .density = {.formulate = [](const PhaseCall& c) { VDF2DXC1FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2DXC1BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .partitioned = true},
    // Subsidence: after the other boundaries. With SIP its strings of
    // settled cells are not solved again; its output comes after the basic
    // package's, and its restart records are written before its release.
    {.key = "SUB", .slot = IUSUB, .source = "gwf2sub7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2SUB7AR(unit<IUSUB>(c), c.igrid, c.part);
         // The restart file is one file of the whole grid, the master's.
         const int save = GWFSUBMODULE::g->IRSTSAVE;
         if (GWFSUBMODULE::g->LDBON && save > 0) obs_probe::master_file(save);
     },
     .period_read = [](const PhaseCall& c) { GWF2SUB7ST(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) {
         SubSolverChanges sip;
         const int iusip = c.G.IPKUNIT(IUSIP);
         if (iusip > 0) {
             SIP7PNT(c.igrid);
             sip = {&SIPMODULE::g->SPRES, SIPMODULE::g->HCLSSP};
         }
         GWF2SUB7FM(c.S.IPERDAT, c.S.ITERNC, iusip, c.igrid, sip);
     },
     .budget = [](const PhaseCall& c) { GWF2SUB7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .observe = [](const PhaseCall& c) { GWF2SUB7OT(c.S.KSTEPC, c.S.IPERDAT, unit<IUSUB>(c), c.igrid); },
     .release = [](const PhaseCall& c) {
         GWF2SUB7SV(c.igrid, c.part, obs_probe::writes_files());
         GWF2SUB7DA(c.igrid);
     },
     .hydrograph = {.rank = 2,
                    .allocate_read = [](const PhaseCall& c, int in) { GWF2HYD7SUB7AR(in, c.igrid, GWF2SUB7HYD(c.igrid)); },
                    .values = [](const PhaseCall& c) { GWF2HYD7SUB7SE(1, c.igrid, GWF2SUB7HYD(c.igrid)); }},
     .density = kNoDensityForm, .keeps_state = true, .partitioned = true},
    // Streamflow routing: after the unsaturated-zone flow package's
    // formulate and budget steps and before the lakes' (which read the flows
    // into lakes); ahead of the hydrographs and gages, which read its reaches.
    {.key = "SFR", .slot = IUSFR, .source = "gwf2sfr7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2SFR7AR(unit<IUSFR>(c), c.G.IPKUNIT(IUBCF6), c.G.IPKUNIT(IULPF), c.G.IPKUNIT(IUHUF2), c.igrid, c.water);
     },
     .period_read = [](const PhaseCall& c) {
         if (c.S.KSTEPC == 1) GWF2SFR7RP(unit<IUSFR>(c), c.G.IPKUNIT(IULAK), c.S.IPERDAT, c.igrid);
     },
     .formulate = [](const PhaseCall& c) {
         // The runoff the unsaturated zone routed to the segments in this
         // iteration enters their reaches.
         if (c.G.IPKUNIT(IUUZF) > 0) SGWF2SFR7UZRO(c.igrid, c.water);
         GWF2SFR7FM(c.S.ITERNC, c.S.IPERDAT, c.S.KSTEPC, c.G.IPKUNIT(IULAK), c.igrid, c.water);
     },
     .budget = [](const PhaseCall& c) {
         GWF2SFR7BD(c.S.KSTEPC, c.S.IPERDAT, c.G.IPKUNIT(IULAK), c.G.IPKUNIT(IUGAGE), c.igrid, c.water);
     },
     .release = [](const PhaseCall& c) { GWF2SFR7DA(c.igrid, c.water); },
     .hydrograph = {.rank = 4,
                    .allocate_read = [](const PhaseCall& c, int in) { GWF2HYD7SFR7AR(in, c.igrid); },
                    .period_read = [](const PhaseCall& c, int in) {
                        GWF2HYD7SFR7RP(in, c.S.IPERDAT, c.igrid, GWF2SFR7HYD(c.igrid));
                    },
                    .values = [](const PhaseCall& c) { GWF2HYD7SFR7SE(1, c.igrid, GWF2SFR7HYD(c.igrid), c.part); }},
     .gage = {.streams = [](const PhaseCall& c) { return GWF2SFR7GAGE(c.igrid); }},
     .density = kNoDensityForm, .keeps_state = true,
     // Its first guess of a lake outlet's flow (from the stage at the start
     // of the step) stands until the lakes' formulate step replaces it.
     .water_use = {.writes = water_link::kSegments | water_link::kStreamToLake | water_link::kLakeToStream,
                   .reads = water_link::kRunoff,
                   .reads_earlier = water_link::kLakeCells | water_link::kLakeStages | water_link::kLakeToStream}},
    // Anisotropy: its set-up reads the conductances and cell status that
    // the flow package left; its explicit terms are the last formulate step.
    {.key = "ANI", .slot = IUANI, .source = "gwf2ani3.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2ANI3AR(unit<IUANI>(c), c.G.IPKUNIT(IUPWT), c.G.IPKUNIT(IUHFB6), c.igrid);
     },
     .formulate = [](const PhaseCall& c) { GWF2ANI3FM(c.igrid); },
     .release = [](const PhaseCall& c) { GWF2ANI3DA(c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2ANI3FM(c.igrid); }}, .partitioned = true},
    // Observations: the head observations count the completed steps for
    // the flow observations after them, also without input of their own.
    // In a partitioned run they take the values of the whole grid's cells
    // from their owners, and the master writes their files.
    {.key = "HOB", .slot = IUHOB, .source = "obs2bas7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2BAS7AR(unit<IUHOB>(c), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2BAS7SE(unit<IUHOB>(c), c.igrid); },
     .report = [](const PhaseCall& c) {
         if (unit<IUHOB>(c) > 0) OBS2BAS7OT(unit<IUHOB>(c), c.igrid);
     },
     .release = [](const PhaseCall& c) { OBS2BAS7DA(unit<IUHOB>(c), c.igrid); },
     .keeps_state = true, .always = true, .partitioned = true},
    {.key = "DROB", .slot = IUDROB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2DRN7AR(unit<IUDROB>(c), c.G.IPKUNIT(IUDRN), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2DRN7SE(c.igrid); },
     .report = [](const PhaseCall& c) { OBS2DRN7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2DRN7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    {.key = "RVOB", .slot = IURVOB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2RIV7AR(unit<IURVOB>(c), c.G.IPKUNIT(IURIV), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2RIV7SE(c.igrid); },
     .report = [](const PhaseCall& c) { OBS2RIV7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2RIV7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    {.key = "GBOB", .slot = IUGBOB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2GHB7AR(unit<IUGBOB>(c), c.G.IPKUNIT(IUGHB), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2GHB7SE(c.igrid); },
     .report = [](const PhaseCall& c) { OBS2GHB7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2GHB7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    {.key = "STOB", .slot = IUSTOB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2STR7AR(unit<IUSTOB>(c), c.G.IPKUNIT(IUSTR), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2STR7SE(c.igrid); },
     .report = [](const PhaseCall& c) { OBS2STR7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2STR7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    {.key = "CHOB", .slot = IUCHOB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2CHD7AR(unit<IUCHOB>(c), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2CHD7SE(c.S.IPERDAT, c.igrid); },
     .report = [](const PhaseCall& c) { OBS2CHD7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2CHD7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    // Hydrographs: the head points, then those the active rows offer
    // through their hydrograph hooks; at the end of a step the values, then
    // the file record.
    {.key = "HYD", .slot = IUHYD, .source = "gwf2hydmod7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2HYD7BAS7AR(unit<IUHYD>(c), c.igrid);
         for (const PackageRow* r : hydrograph_rows(c.G.IPKUNIT)) r->hydrograph.allocate_read(c, unit<IUHYD>(c));
     },
     .period_read = [](const PhaseCall& c) {
         for (const PackageRow* r : hydrograph_rows(c.G.IPKUNIT)) {
             if (r->hydrograph.period_read != nullptr) r->hydrograph.period_read(c, unit<IUHYD>(c));
         }
     },
     .observe = [](const PhaseCall& c) {
         GWF2HYD7BAS7SE(1, c.igrid);
         for (const PackageRow* r : hydrograph_rows(c.G.IPKUNIT)) r->hydrograph.values(c);
         GWF2HYD7BAS7OT(c.S.KSTEPC, c.S.IPERDAT, c.igrid);
     },
     .release = [](const PhaseCall& c) { GWF2HYD7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    // Solvers, in the order the outer iteration calls them.
    {.key = "SIP", .slot = IUSIP, .source = "sip7.hpp",
     .allocate_read = [](const PhaseCall& c) { SIP7AR(unit<IUSIP>(c), c.G.MXITER, c.igrid); },
     .solve = sip_solve,
     .release = [](const PhaseCall& c) { SIP7DA(c.igrid); }},
    {.key = "DE4", .slot = IUDE4, .source = "de47.hpp",
     .allocate_read = [](const PhaseCall& c) { DE47AR(unit<IUDE4>(c), c.G.MXITER, c.igrid); },
     .solve = de4_solve,
     .release = [](const PhaseCall& c) { DE47DA(c.igrid); }},
    {.key = "PCG", .slot = IUPCG, .source = "pcg7.hpp",
     .allocate_read = [](const PhaseCall& c) { PCG7AR(unit<IUPCG>(c), c.G.MXITER, c.igrid); },
     .solve = pcg_solve,
     .release = [](const PhaseCall& c) { PCG7DA(c.igrid); }},
    {.key = "VUV", .slot = IUVUV, .source = "vuv7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         VUV7AR(unit<IUVUV>(c), c.G.MXITER, c.igrid);
         // The partition and load table of a partitioned run.
         VUV7MPIAR(c.G.IOUT, c.G.IBOUND.data(), c.G.NCELLS);
     },
     .solve = vuv_solve,
     .release = [](const PhaseCall& c) { VUV7DA(c.igrid); }, .partitioned = true},
    // The multigrid slot is inert: a name file may name it beside a solver,
    // nothing is read or solved for it. Named alone it is refused at set-up
    // (no solver would ever change a head).
    {.key = "GMG", .slot = IUGMG, .source = "gv2005_packages.hpp", .partitioned = true},
    // Slots whose packages are still to come: a name file that names one is
    // refused, after the refusals under variable density, which name them.
    // The lower-case keys are slots no name file can name.
    {.key = "lmg", .slot = IULMG},
    {.key = "gwt", .slot = IUGWT},
    // Lakes: after streamflow routing, whose segments they take and feed.
    // Streamflow routing without lakes gets a record without lakes. The
    // stages go into HNEW of the lake cells at the end of every step.
    {.key = "LAK", .slot = IULAK, .source = "gwf2lak7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         if (unit<IULAK>(c) > 0 || c.G.IPKUNIT(IUSFR) > 0) {
             GWF2LAK7AR(unit<IULAK>(c), c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IUGWT), c.G.IPKUNIT(IUUZF), c.S.NSOL, c.igrid,
                        c.water);
         }
     },
     .period_read = [](const PhaseCall& c) {
         if (unit<IULAK>(c) <= 0) return;
         GWF2LAK7RP(unit<IULAK>(c), c.G.IPKUNIT(IUBCF6), c.G.IPKUNIT(IUGWT), c.G.IPKUNIT(IULPF), c.G.IPKUNIT(IUHUF2),
                    c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IUUZF), c.S.IPERDAT, c.S.NSOL, c.S.ISOLOUT, c.igrid, c.water);
     },
     .advance = [](const PhaseCall& c) {
         if (unit<IULAK>(c) > 0) GWF2LAK7AD(c.S.IPERDAT, c.S.KSTEPC, c.G.IPKUNIT(IUGWT), c.igrid, c.water);
     },
     .formulate = [](const PhaseCall& c) {
         if (unit<IULAK>(c) <= 0) return;
         GWF2LAK7FM(c.S.ITERNC, c.S.IPERDAT, c.S.KSTEPC, c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IUUZF), c.igrid, c.water);
     },
     .budget = [](const PhaseCall& c) {
         if (unit<IULAK>(c) <= 0) return;
         GWF2LAK7BD(c.S.KSTEPC, c.S.IPERDAT, c.G.IPKUNIT(IUGWT), c.G.IPKUNIT(IUGAGE), c.G.IPKUNIT(IUSFR),
                    c.G.IPKUNIT(IUUZF), c.S.NSOL, c.igrid, c.water);
     },
     .release = [](const PhaseCall& c) { GWF2LAK7DA(unit<IULAK>(c), c.igrid, c.water); },
     .gage = {.lakes = [](const PhaseCall& c) { return GWF2LAK7GAGE(c.igrid); }}, .density = kNoDensityForm,
     .keeps_state = true, .period_read_after = IUUZF, .formulate_before = IUANI,
     .water_use = {.writes = water_link::kLakeCells | water_link::kLakeStages | water_link::kLakeToStream,
                   .reads = water_link::kSegments | water_link::kStreamToLake | water_link::kRunoff},
     .always = true,
     .shield = [](const PhaseCall& c, int iflag) { GWF2LAK7ST(iflag, c.igrid); }},
    // Unsaturated zone: set up after the flow and stream packages, whose
    // arrays it reads; its period input follows the streams'; its terms come
    // before the streams and lakes take its runoff in the same iteration.
    {.key = "UZF", .slot = IUUZF, .source = "gwf2uzf1.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2UZF1AR(unit<IUUZF>(c), c.G.IPKUNIT(IUBCF6), c.G.IPKUNIT(IULPF), c.G.IPKUNIT(IUHUF2), c.igrid, c.water);
     },
     .period_read = [](const PhaseCall& c) {
         GWF2UZF1RP(unit<IUUZF>(c), c.S.IPERDAT, c.G.IPKUNIT(IUSFR), c.igrid);
     },
     .formulate = [](const PhaseCall& c) {
         GWF2UZF1FM(c.S.IPERDAT, c.S.KSTEPC, c.S.ITERNC, c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IULAK), c.G.IPKUNIT(IUCFP),
                    c.igrid, c.water);
     },
     .budget = [](const PhaseCall& c) {
         GWF2UZF1BD(c.S.KSTEPC, c.S.IPERDAT, c.G.IPKUNIT(IULAK), c.G.IPKUNIT(IUSFR), c.igrid, c.water);
     },
     .release = [](const PhaseCall& c) { GWF2UZF1DA(c.igrid, c.water); }, .density = kNoDensityForm, .keeps_state = true,
     .period_read_after = IUSFR, .formulate_before = IUSFR,
     .water_use = {.writes = water_link::kRunoff,
                   .reads = water_link::kSegments | water_link::kLakeCells,
                   .reads_earlier = water_link::kLakeStages}},
    // Stream and lake gages, after the streams and lakes they read; alone
    // (streams and lakes refused or absent) it turns itself off.
    {.key = "GAGE", .slot = IUGAGE, .source = "gwf2gag7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2GAG7AR(unit<IUGAGE>(c), c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IULAK), c.igrid);
     },
     .period_read = [](const PhaseCall& c) {
         if (c.S.IPERDAT != 1) return;
         const GageViews views = gage_views(c);
         GWF2GAG7RP(c.G.IPKUNIT(IULAK), c.G.IPKUNIT(IUUZF), c.igrid, views.streams, views.lakes);
     },
     .release = [](const PhaseCall& c) { GWF2GAG7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    // The transport link file: opened at the end of the first step; its
    // groups are the link-output entries of the rows. Repeated steps would
    // write their groups twice, so it is refused under state save.
    {.key = "LMT6", .slot = IULMT6, .source = "lmt7.hpp", .keeps_state = true, .partitioned = true},
    // Multi-node wells: read after the solvers, whose closure they take
    // as their tolerance; their node properties come from the flow package
    // before the advance and every formulate step.
    {.key = "MNW2", .slot = IUMNW2, .source = "gwf2mnw27.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2MNW27AR(unit<IUMNW2>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2MNW27RP(unit<IUMNW2>(c), c.S.IPERDAT, solver_hclose(c), c.igrid); },
     .advance = mnw2_advance, .formulate = mnw2_formulate,
     .budget = [](const PhaseCall& c) { GWF2MNW27BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2MNW27DA(c.igrid); }, .density = kNoDensityForm, .keeps_state = true,
     // Their node flows are terms like any boundary's, before the explicit
     // cross terms of the anisotropy package.
     .formulate_before = IUANI},
    // Output of the multi-node wells: its sites are read once, at the
    // first step; its records follow the budget of every step.
    {.key = "MNWI", .slot = IUMNWI, .source = "gwf2mnw2i7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2MNW2I7AR(unit<IUMNWI>(c), c.G.IPKUNIT(IUMNW2), c.igrid); },
     .period_read = [](const PhaseCall& c) {
         if (c.S.IPERDAT == 1) GWF2MNW2I7RP(unit<IUMNWI>(c), c.igrid);
     },
     .observe = [](const PhaseCall& c) {
         GWF2MNW2I7OT(c.G.NTSTEP(c.S.IPERDAT), c.S.KSTEPC, c.S.IPERDAT, c.igrid);
     },
     .release = [](const PhaseCall& c) { GWF2MNW2I7DA(c.igrid); }, .keeps_state = true},
    // The older multi-node wells: read after the solvers, whose closure is
    // their tolerance; the name file's name gives their site files' prefix.
    {.key = "MNW1", .slot = IUMNW1, .source = "gwf2mnw17.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2MNW17AR(unit<IUMNW1>(c), solver_hclose(c), M_GV2005_MAIN::NAMFILE, c.igrid);
     },
     .period_read = [](const PhaseCall& c) {
         GWF2MNW17RP(unit<IUMNW1>(c), c.G.IPKUNIT(IUBCF6), c.G.IPKUNIT(IULPF), c.G.IPKUNIT(IUHUF2), c.S.IPERDAT,
                     c.igrid);
     },
     .advance = [](const PhaseCall& c) {
         GWF2MNW17AD(c.G.IPKUNIT(IUBCF6), c.G.IPKUNIT(IULPF), c.G.IPKUNIT(IUHUF2), c.igrid);
     },
     .formulate = [](const PhaseCall& c) {
         GWF2MNW17FM(c.S.ITERNC, c.G.IPKUNIT(IUBCF6), c.G.IPKUNIT(IULPF), c.G.IPKUNIT(IUHUF2), c.igrid);
     },
     .budget = [](const PhaseCall& c) {
         GWF2MNW17BD(c.G.NTSTEP(c.S.IPERDAT), c.S.KSTEPC, c.S.IPERDAT, c.igrid);
     },
     .report = [](const PhaseCall& c) { GWF2MNW17OT(c.igrid); },
     .release = [](const PhaseCall& c) { GWF2MNW17DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { LMT7MNW17(c.S.LNKFMT, c.S.LNKUNIT, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .density = kNoDensityForm, .keeps_state = true, .formulate_before = IUANI, .link_rank = 14},
    {.key = "gwm", .slot = IUGWM},
    // Compaction from stresses: its terms follow the subsidence package's,
    // before the anisotropy's; its output follows the basic package's.
    {.key = "SWT", .slot = IUSWT, .source = "gwf2swt7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2SWT7AR(unit<IUSWT>(c), c.igrid, c.part); },
     .period_read = [](const PhaseCall& c) { GWF2SWT7ST(c.S.IPERDAT, c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2SWT7FM(c.S.IPERDAT, c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2SWT7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .observe = [](const PhaseCall& c) { GWF2SWT7OT(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2SWT7DA(c.igrid); }, .density = kNoDensityForm,
     .keeps_state = true, .formulate_before = IUANI, .partitioned = true},
    {.key = "cfp", .slot = IUCFP},
    // Variable density: set up after the flow and boundary packages (the
    // starting heads are known), its concentrations read before the
    // boundaries' period input; its terms come last in every iteration (the
    // solve itself takes its density-weighted conductances).
    {.key = "VDF", .slot = IUVDF, .source = "vdf2.hpp",
     .allocate_read = [](const PhaseCall& c) {
         VDF2AR(unit<IUVDF>(c), c.igrid);
         VDF2IZ();
     },
     .period_read = [](const PhaseCall& c) { VDF2RPSS(c.S.IPERDAT, unit<IUVDF>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { VDF2FM(c.G.IPKUNIT(IUBCF6), c.G.IPKUNIT(IULPF), c.G.IPKUNIT(IUHUF2)); },
     .release = [](const PhaseCall&) { VDF2DA(); }, .period_read_after = IUHFB6, .partitioned = true},
    // Creep: read after the compaction package, its time tables right
    // after its input; its budget is the last; the master writes its trace.
    {.key = "SCR", .slot = IUSCR, .source = "gwf2scr7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2SCR7AR(unit<IUSCR>(c), c.igrid, c.part);
         GWF2SCR1TM(c.igrid);
     },
     .period_read = [](const PhaseCall& c) { GWF2SCR7ST(c.S.IPERDAT, c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2SCR7FM(c.S.IPERDAT, c.S.KSTEPC, c.igrid); },
     .budget = [](const PhaseCall& c) {
         GWF2SCR7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part, obs_probe::writes_files());
     },
     .observe = [](const PhaseCall& c) { GWF2SCR7OT(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2SCR7DA(c.igrid); }, .density = kNoDensityForm,
     .keeps_state = true, .formulate_before = IUANI, .partitioned = true},
    {.key = "nrs", .slot = IUNRS},
};
// clang-format on

PhaseEntry entry(const PackageRow& r, Phase phase) {
    switch (phase) {
        case Phase::AllocateRead:
            return r.allocate_read;
        case Phase::PeriodRead:
            return r.period_read;
        case Phase::Advance:
            return r.advance;
        case Phase::Formulate:
            return r.formulate;
        case Phase::Solve:
            return r.solve;
        case Phase::Budget:
            return r.budget;
        case Phase::LinkOutput:
            return r.link_output;
        case Phase::Observe:
            return r.observe;
        case Phase::Report:
            return r.report;
        case Phase::Release:
            return r.release;
    }
    return nullptr;
}

// The entry of the row's density form for the phase (null: none).
PhaseEntry density_entry(const PackageRow& r, Phase phase) {
    if (phase == Phase::Formulate) return r.density.formulate;
    if (phase == Phase::Budget) return r.density.budget;
    if (phase == Phase::Advance) return r.density.advance;
    return nullptr;
}

bool takes_part(const PackageRow& r, Phase phase) {
    return entry(r, phase) != nullptr || density_entry(r, phase) != nullptr;
}

constexpr int kPhases = 10;

// The rows with an entry for the phase, in the phase's order.
std::vector<const PackageRow*> make_order(Phase phase) {
    std::vector<const PackageRow*> rows;
    for (const PackageRow& r : kTable) {
        if (takes_part(r, phase)) rows.push_back(&r);
    }
    if (phase == Phase::Release) std::reverse(rows.begin(), rows.end());
    if (phase == Phase::LinkOutput) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const PackageRow* a, const PackageRow* b) { return a->link_rank < b->link_rank; });
    }
    if (phase == Phase::PeriodRead || phase == Phase::Advance) {
        // A row that reads another package's period input, or whose values
        // of a step must win over another's, moves behind it.
        const bool read = phase == Phase::PeriodRead;
        for (const PackageRow& r : kTable) {
            const int after = read ? r.period_read_after : r.advance_after;
            if (after == 0 || !takes_part(r, phase)) continue;
            auto self = std::find(rows.begin(), rows.end(), &r);
            rows.erase(self);
            auto first = std::find_if(rows.begin(), rows.end(),
                                      [&](const PackageRow* p) { return p->slot == after; });
            rows.insert(first == rows.end() ? first : first + 1, &r);
        }
    }
    if (phase == Phase::Formulate) {
        // A row that corrects another package's terms before that package
        // forms them moves ahead of it.
        for (const PackageRow& r : kTable) {
            if (r.formulate_before == 0 || !takes_part(r, phase)) continue;
            rows.erase(std::find(rows.begin(), rows.end(), &r));
            auto next = std::find_if(rows.begin(), rows.end(),
                                     [&](const PackageRow* p) { return p->slot == r.formulate_before; });
            rows.insert(next, &r);
        }
    }
    return rows;
}

}  // namespace

const std::vector<const PackageRow*>& phase_order(Phase phase) {
    static const std::array<std::vector<const PackageRow*>, kPhases> orders = [] {
        std::array<std::vector<const PackageRow*>, kPhases> o;
        for (int p = 0; p < kPhases; ++p) o[static_cast<std::size_t>(p)] = make_order(static_cast<Phase>(p));
        // A table whose orders let a package read a part of the water link
        // before its writer has written it this pass is a fault of the build.
        const std::string fault = check_water_order([&o](Phase p) { return o[static_cast<std::size_t>(p)]; });
        if (!fault.empty()) vesk::stop(1, "Package table: " + fault);
        return o;
    }();
    return orders[static_cast<std::size_t>(phase)];
}

std::span<const PackageRow> package_table() { return kTable; }

std::vector<const PackageRow*> hydrograph_rows(const vesk::Array<int, 1>& IPKUNIT) {
    std::vector<const PackageRow*> rows;
    for (const PackageRow& r : kTable) {
        if (r.hydrograph.allocate_read != nullptr && r.slot > 0 && r.slot <= IPKUNIT.extent(1) && IPKUNIT(r.slot) > 0) {
            rows.push_back(&r);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PackageRow* a, const PackageRow* b) { return a->hydrograph.rank < b->hydrograph.rank; });
    return rows;
}

GageViews gage_views(const PhaseCall& call) {
    GageViews v;
    for (const PackageRow& r : kTable) {
        if (r.gage.streams == nullptr && r.gage.lakes == nullptr) continue;
        if (r.slot != 0 && !r.always && call.G.IPKUNIT(r.slot) <= 0) continue;
        if (r.gage.streams != nullptr) v.streams = r.gage.streams(call);
        if (r.gage.lakes != nullptr) v.lakes = r.gage.lakes(call);
    }
    return v;
}

const PackageRow* package_row(int slot) {
    if (slot <= 0) return nullptr;
    for (const PackageRow& r : kTable) {
        if (r.slot == slot) return &r;
    }
    return nullptr;
}

std::array<std::string, 100> package_keys() {
    std::array<std::string, 100> t;
    t.fill("    ");
    for (const PackageRow& r : kTable) {
        if (r.slot <= 0) continue;
        std::string k(r.key);
        k.resize(4, ' ');
        t[static_cast<std::size_t>(r.slot - 1)] = k;
    }
    return t;
}

namespace {

bool active(const PackageRow& r, const vesk::Array<int, 1>& IPKUNIT) {
    return r.slot > 0 && r.slot <= IPKUNIT.extent(1) && IPKUNIT(r.slot) > 0;
}

}  // namespace

void refuse_unpartitioned(const vesk::Array<int, 1>& IPKUNIT) {
    bool lpar = false;
    VUV7MPIACTIVE(lpar);
    if (!lpar) return;
    // A package this build does not have is refused as such afterwards.
    for (const PackageRow& r : kTable) {
        if (r.partitioned || r.source == nullptr || !active(r, IPKUNIT)) continue;
        VUV7MPINOTSUPPORTED(std::string(r.key) + " package");
    }
}

std::string state_keepers(const vesk::Array<int, 1>& IPKUNIT) {
    std::string names;
    for (const PackageRow& r : kTable) {
        if (r.keeps_state && active(r, IPKUNIT)) names += std::string(" ") + r.key;
    }
    return names;
}

bool density_refused(const vesk::Array<int, 1>& IPKUNIT) {
    for (const PackageRow& r : kTable) {
        if (r.density.refused && active(r, IPKUNIT)) return true;
    }
    return false;
}

namespace {

void shield_all(const PhaseCall& call, int iflag) {
    for (const PackageRow& r : kTable) {
        if (r.shield != nullptr && active(r, call.G.IPKUNIT)) r.shield(call, iflag);
    }
}

}  // namespace

void run_phase(Phase phase, const PhaseCall& call) {
    // Only the allocate-and-read and period-read phases are about input: a
    // stop in any other phase (a solver that fails, a step that does not
    // converge, a cell that goes dry) must not send the user to the file
    // read last. A read made within the phase names its file again.
    if (phase != Phase::AllocateRead && phase != Phase::PeriodRead) fio::forget_input_place();
    const bool density = call.G.IPKUNIT(M_GV2005_IU::IUVDF) > 0;
    for (const PackageRow* r : phase_order(phase)) {
        // A package may switch itself off during an earlier phase.
        if (r->slot != 0 && !r->always && call.G.IPKUNIT(r->slot) <= 0) continue;
        const PhaseEntry e = density && density_entry(*r, phase) != nullptr ? density_entry(*r, phase) : entry(*r, phase);
        if (e == nullptr) continue;
        // A flux onto the highest active cell of a column stops at the
        // cells the shields mark.
        const bool shielded = !density && (phase == Phase::Formulate || phase == Phase::Budget) &&
                              r->top_cell_flux != nullptr && r->top_cell_flux(call);
        if (shielded) shield_all(call, 0);
        e(call);
        if (shielded) shield_all(call, 1);
    }
}

water_link::WaterLink& water_link_of(int igrid) {
    static std::array<water_link::WaterLink, grid_store::kMaxGrid> links;
    return links[grid_store::slot(igrid)];
}

std::span<const Phase> water_written_in(water_link::Kind part) {
    using namespace water_link;
    static constexpr Phase kSetUp[] = {Phase::AllocateRead, Phase::PeriodRead};
    static constexpr Phase kAllocate[] = {Phase::AllocateRead};
    static constexpr Phase kStages[] = {Phase::Advance, Phase::Formulate};
    static constexpr Phase kIteration[] = {Phase::Formulate};
    static constexpr Phase kIterationAndBudget[] = {Phase::Formulate, Phase::Budget};
    switch (part) {
        case kSegments:
            return kSetUp;
        case kLakeCells:
            return kAllocate;
        case kLakeStages:
            return kStages;
        case kRunoff:
        case kLakeToStream:
            return kIteration;
        case kStreamToLake:
            return kIterationAndBudget;
    }
    return {};
}

std::string check_water_order(const std::function<std::vector<const PackageRow*>(Phase)>& order) {
    for (const water_link::Kind part : water_link::kKinds) {
        for (const Phase phase : water_written_in(part)) {
            const std::vector<const PackageRow*> rows = order(phase);
            for (std::size_t w = 0; w < rows.size(); ++w) {
                if ((rows[w]->water_use.writes & part) == 0) continue;
                for (std::size_t r = 0; r < w; ++r) {
                    if ((rows[r]->water_use.reads & part) == 0 || (rows[r]->water_use.writes & part) != 0) continue;
                    static constexpr const char* kNames[] = {"allocate-read", "period-read", "advance", "formulate",
                                                             "solve", "budget", "link-output", "observe",
                                                             "report", "release"};
                    return std::string(rows[r]->key) + " reads in its " + kNames[static_cast<int>(phase)] +
                           " step what " + rows[w]->key + " writes after it (water-link kind " +
                           std::to_string(static_cast<unsigned>(part)) + ")";
                }
            }
        }
    }
    return {};
}

bool slot_available(int slot) {
    const PackageRow* r = package_row(slot);
    return r != nullptr && r->source != nullptr;
}

}  // namespace gv2005_comp
