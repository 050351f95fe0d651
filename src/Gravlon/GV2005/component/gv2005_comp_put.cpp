// What the driver asks the flow model in every run: the number of grids, the
// simulation type, the no-flow head, whether layer-property flow is active,
// and the result folders.
#include <string>

#include "gv2005_comp.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"

bool GV2005_PUTNUMBEROFGRIDS(int& N) {
    N = M_GV2005_MAIN::NGRIDC;
    return N >= 1;
}

bool GV2005_PUTLPFACTIVE(int IGRID, bool& LACTIVE) {
    SGWF2BAS7PNT(IGRID);
    LACTIVE = GLOBAL::g != nullptr && GLOBAL::g->IPKUNIT.allocated() && GLOBAL::g->IPKUNIT(M_GV2005_IU::IULPF) > 0;
    return true;
}

bool GV2005_PUTSIMULATIONTYPE(int IGRID, bool& LALLSTEADY) {
    SGWF2BAS7PNT(IGRID);
    const GLOBAL::GLOBAL_DATA* G = GLOBAL::g;
    if (G == nullptr || G->NPER <= 0 || !G->ISSPER.allocated()) return false;
    LALLSTEADY = true;
    for (int k = 1; k <= G->NPER; ++k) LALLSTEADY = LALLSTEADY && G->ISSPER(k) != 0;
    return true;
}

bool GV2005_PUTHEADNOFLO(int IGRID, float& HNOFLO) {
    SGWF2BAS7PNT(IGRID);
    if (GWFBASMODULE::g == nullptr) return false;
    HNOFLO = GWFBASMODULE::g->HNOFLO;
    return true;
}

void GV2005_GETSAVEPATH_TS(std::string& RESULTDIR, std::string& VPESTDIR) {
    SGWF2MET1PNT(1);
    const GWFMETMODULE::GWFMETMODULE_DATA* M = GWFMETMODULE::g;
    if (M == nullptr) return;
    auto put = [](std::string& target, const std::string& value) {
        const std::size_t n = target.empty() ? value.size() : target.size();
        target = value;
        target.resize(n, ' ');
    };
    if (M->RESULTDIR) put(RESULTDIR, *M->RESULTDIR);
    if (M->VPESTPDIR) put(VPESTDIR, *M->VPESTPDIR);
}
