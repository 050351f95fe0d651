/*
 * Sizes the post-processor's shared arrays in one call, from counts that must already stand in the
 * POSTVDXVAR state. Arrays of equal shape are allocated in groups through lists of pointers, and a
 * shortage of memory comes back as an error code instead of an exception.
 */
#include <algorithm>
#include <new>

#include "postvdx.hpp"

namespace postvdx {

// Per-unit arrays take the number of units of this process, per-compartment
// arrays the compartments of comp_post.csv, per-node arrays the nodes of the
// soil tables: a unit's drainage accumulator then takes 40 bytes per node
// instead of a fixed 60 kB.
void POSTVDX1AL(int& IERR) {
    IERR = 0;
    POSTVDXVAR_T& p = postvdxvar();
    // A negative count becomes an empty extent. The layer tables take the fixed bound MXLP, not a
    // counted size.
    const vesk::Extent nu{std::max(p.NUKP, 0)}, nb{std::max(p.NXBP, 0)}, nc{std::max(p.NCP, 0)},
        nn{std::max(p.NNODE, 0)}, ns{std::max(p.NSOILU, 0)}, nl{p.MXLP}, sys{kNSys};
    try {
        for (R1* a : {&p.AREA_M, &p.XI_THETA_M, &p.KSATFAC_M, &p.DPRZ_M, &p.DQSAT_M, &p.DPGW_M, &p.DPGWOLD_M,
                      &p.SIC_M, &p.SICOLD_M, &p.SPD_M, &p.SPDOLD_M, &p.TTOP_M, &p.TBOT_M})
            a->allocate(nu);
        for (I1* a : {&p.ISOIL_M, &p.IRZ_M, &p.NUSY_M, &p.NODE_QSAT_M, &p.NODEAGG_QSAT_M, &p.AUN, &p.AOUT, &p.IGRVREC_M})
            a->allocate(nu);
        p.DDRA_M.allocate(nu, sys);
        p.LDRA_M.allocate(nu, sys);
        p.IPBOX.allocate(nb);
        p.FPBOX.allocate(nb);
        for (R2* a : {&p.SVBOX_M, &p.SVBOXT_M, &p.SVBOXOLD_M, &p.SVBOXTOLD_M}) a->allocate(nb, nu);
        for (D2* a : {&p.THETAAGG, &p.THETAOLDAGG, &p.THETAHAGG}) a->allocate(nu, nc);
        for (R2* a : {&p.HAGG, &p.THETAPCAGG, &p.THETAPCSUM, &p.PERSUMAGG, &p.TEMPC, &p.TEMPCOLD, &p.HAGGOLD})
            a->allocate(nu, nc);
        p.THETAPCSUM.fill(0.0f);
        p.PERSUMAGG.fill(0.0f);
        for (D1* a : {&p.VFMINAGG, &p.VFCLAYAGG, &p.VFORGAGG, &p.THETAMAGG, &p.THETASUAGG, &p.TEMPNEW, &p.TRIA, &p.TRIB,
                      &p.TRIC, &p.TRIR, &p.HEATCAPAGG, &p.THERMCONAGG, &p.THERMCONFACE, &p.SATRAGG})
            a->allocate(nc);
        // Starts at index 0, unlike the other compartment arrays, which start at 1.
        p.ZAGG.allocate({0, std::max(p.NCP, 0)});
        p.NODEAGGLIM.allocate(nc, 2);
        for (R1* a : {&p.THETANODE, &p.HNODE, &p.EXCNODE, &p.FPNODE}) a->allocate(nn);
        p.QROTNODE.allocate(nn);
        p.BNNODE.allocate(nn);
        p.IPNODE.allocate(nn);
        // Fluxes sit on compartment boundaries, one more than there are compartments: 20
        // compartments need 21 values.
        p.SUMQ.allocate(std::max(p.NCP, 0) + 1);
        p.SUMQROT.allocate(nc);
        p.SUMQDRA.allocate(sys, nc);
        p.QDRNODE_P.allocate(sys, nn);
        p.QDRAAGG_M.allocate(nu, sys, nn);
        p.LAYNODE.allocate(ns, nn);
        p.LAYAGG.allocate(ns, nc);
        p.AGGLAY.allocate(ns, nl);
        p.THETASAGG.allocate(ns, nc);
        // The box runs are gathered on first use from the set-up's tables, so a new allocation
        // must drop the old ones.
        p.UNITBOXES.clear();
    } catch (const std::bad_alloc&) {
        // Arrays allocated before the failure keep their new size, so the caller must check IERR
        // before using the set.
        IERR = 1;
    }
}

}  // namespace postvdx
