// Budgets of the BCF package: storage, constant-head flows and the flows
// through cell faces (the shared bodies of flow_budget.hpp), and the seepage
// below the top layer that coupled models read.
#include <algorithm>

#include "flow_budget.hpp"
#include "gwf2ani3.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "vdf2.hpp"

namespace {

using gwf2bcf7::detail::convertible;

// A convertible cell exchanges water with the layer above it at its top.
struct BcfBdRaiseConvertible {
    const GWFBCFMODULE::GWFBCFMODULE_DATA& D;
    bool operator()(int k) const { return convertible(D.LAYCODE(k)); }
};

// The cross-term flows of the anisotropy package in the constant-head
// budget (they count only while that package runs).
constexpr flow_budget::AniChd kBcfBdAniChd{GWF2ANI8BD_CHD};

constexpr flow_budget::ChdListing kBcfBdChdListing{"(1X,A,'   PERIOD',I3,'   STEP',I3)",
                                              "(1X,'LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1PG15.6)"};

// Seepage below the top layer, which coupled models read: the plain flow
// between layers 1 and 2, refreshed on every lower-face call.
void bcf_seepage(GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B, GWFBCFMODULE::GWFBCFMODULE_DATA& D,
                 const BcfBdRaiseConvertible& raise, int IC1, int IC2, int IR1, int IR2, int IGRID) {
    const bool chtoch = B.ICHTOCH != 0;
    const auto nodata = GWFBCFMODULE::SEEPFLUX_NODATA;
    // A range over the whole grid marks the cells without a flow in the same
    // pass; a smaller one leaves every other cell marked beforehand.
    const bool whole = IC1 <= 1 && IC2 >= G.NUMCOL && IR1 <= 1 && IR2 >= G.NUMROW;
    if (!whole) D.SEEPFLUX.fill(nodata);
    D.seepage_known = true;
    const int c1 = std::max(IC1, 1);
    const int c2 = std::min(IC2, G.NUMCOL);
    const int r1 = std::max(IR1, 1);
    const int r2 = std::min(IR2, G.NUMROW);
    // The flow of lower_flow (layer 1 into layer 2), row by row.
    const bool raise2 = raise(2);
    const float* top2 = &G.ZBOT(1, 1, G.LAYBOT(2) - 1);
    for (int i = r1; i <= r2; ++i) {
        const int* ib1 = &G.IBOUND(1, i, 1);
        const int* ib2 = &G.IBOUND(1, i, 2);
        const double* h1 = &G.HNEW(1, i, 1);
        const double* h2 = &G.HNEW(1, i, 2);
        const float* top = top2 + static_cast<std::ptrdiff_t>(i - 1) * G.NUMCOL;
        const float* condv = &G.CONDV(1, i, 1);
        auto* seep = &D.SEEPFLUX(1, i);
        for (int j = c1 - 1; j < c2; ++j) {
            if (flow_budget::pair_passes(chtoch, ib1[j], ib2[j])) {
                const double hl = flow_budget::head_or_top(h2[j], raise2, top[j]);
                seep[j] = static_cast<float>(h1[j] - hl) * condv[j];
            } else if (whole) {
                seep[j] = nodata;
            }
        }
    }
    SGWF2BCF7PSV(IGRID);
}

}  // namespace

void GWF2BCF7BDS(int KSTP, int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    const auto& D = *GWFBCFMODULE::g;
    flow_budget::storage(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, D.BCFCBUNIT,
                         [&D](int k) { return convertible(D.LAYCODE(k)); }, D.SC1, D.SCSEC, "GWF2BCF7BDS");
}

void GWF2BCF7BDCH(int KSTP, int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    const auto& D = *GWFBCFMODULE::g;
    flow_budget::constant_head(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, D.BCFCBUNIT, BcfBdRaiseConvertible{D},
                               kBcfBdChdListing, kBcfBdAniChd, IGRID, "GWF2BCF7BDCH");
}

void GWF2BCF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1,
                   int IL2, int IGRID) {
    (void)IL1;
    (void)IL2;
    SGWF2BCF7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    auto& D = *GWFBCFMODULE::g;
    const BcfBdRaiseConvertible raise{D};

    if (IDIR == 3 && G.NLAY > 1) bcf_seepage(G, B, D, raise, IC1, IC2, IR1, IR2, IGRID);

    flow_budget::face_flows(G, B, KSTP, KPER, IDIR, IBDRET, D.BCFCBUNIT, raise, GWF2ANI7BD,
                            IGRID, "GWF2BCF7BDADJ");
}

// The same budgets with variable density: masses in the budget table,
// freshwater volumes in the cell-by-cell records.
void VDF2BCF7BDS(int KSTP, int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    const auto& D = *GWFBCFMODULE::g;
    flow_budget::storage(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, D.BCFCBUNIT,
                         [&D](int k) { return convertible(D.LAYCODE(k)); }, D.SC1, D.SCSEC, "VDF2BCF7BDS",
                         VDFMODULE::g);
}

void VDF2BCF7BDCH(int KSTP, int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    const auto& D = *GWFBCFMODULE::g;
    flow_budget::constant_head(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, D.BCFCBUNIT, BcfBdRaiseConvertible{D},
                               kBcfBdChdListing, kBcfBdAniChd, IGRID, "VDF2BCF7BDCH",
                               flow_budget::ConductanceFaces{}, VDFMODULE::g, BcfBdRaiseConvertible{D});
}

void VDF2BCF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1,
                   int IL2, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    auto& D = *GWFBCFMODULE::g;
    const BcfBdRaiseConvertible raise{D};
    if (IDIR == 3 && G.NLAY > 1) bcf_seepage(G, B, D, raise, IC1, IC2, IR1, IR2, IGRID);
    (void)IL1;
    (void)IL2;
    flow_budget::face_flows(G, B, KSTP, KPER, IDIR, IBDRET, D.BCFCBUNIT, raise, GWF2ANI7BD,
                            IGRID, "VDF2BCF7BDADJ", flow_budget::ConductanceFaces{}, VDFMODULE::g, raise);
}
