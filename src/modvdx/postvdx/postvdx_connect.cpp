#include "postvdx.hpp"
#include "printma.hpp"
#include "tervik_hooks.hpp"
#include "vdx1cumper.hpp"

namespace postvdx {

namespace {

// The post-processor's period sums of the compartment moisture go with the
// model's own when the coupled run saves and repeats a step.
void connect_cumper(bool RESTORE) {
    POSTVDXVAR_T& p = postvdxvar();
    if (RESTORE) {
        if (p.THETAPCSUMSAV.allocated()) p.THETAPCSUM = p.THETAPCSUMSAV;
        if (p.PERSUMAGGSAV.allocated()) p.PERSUMAGG = p.PERSUMAGGSAV;
    } else {
        p.THETAPCSUMSAV = p.THETAPCSUM;
        p.PERSUMAGGSAV = p.PERSUMAGG;
    }
}

}  // namespace

void POSTVDX_CONNECT() {
    vdx::POSTVDXSIDE& side = vdx::postvdxside();
    side.postvdx = [](int TASK, int OPT, float TIME, float TINYEAR, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE,
                      int SECOND, bool LDEKANTO, float UNSACODE, int& IERR) {
        POSTVDX(TASK, OPT, TIME, TINYEAR, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, LDEKANTO, UNSACODE, IERR);
    };
    side.divdra = [] { VDX2POSTVDXDIVDRA(); };
    vdx::tervik_hooks::POSTVDX_THETA = &POSTVDX_THETA;
    vdx::tervik_hooks::GACOLUMNS = &POSTVDX_GACOLUMNS;
    vdx::VDX1CUMPER_POSTVDX = &connect_cumper;
}

}  // namespace postvdx
