// Budgets of the LPF package: storage, constant-head flows and the flows
// through cell faces, through the bodies the layer flow packages share.
#include "flow_budget.hpp"
#include "gwf2ani3.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2lpf7_internal.hpp"
#include "vdf2.hpp"

namespace {

struct LpfBdRaiseConvertible {
    const GWFLPFMODULE::GWFLPFMODULE_DATA& D;
    bool operator()(int k) const { return gwf2lpf7::detail::flow_at_top(D, k); }
};

// The cross-term flows of the anisotropy package in the constant-head
// budget (they count only while that package runs).
constexpr flow_budget::AniChd kLpfBdAniChd{GWF2ANI8BD_CHD};

constexpr flow_budget::ChdListing kLpfBdChdListing{"(1X,A,'   PERIOD ',I4,'   STEP ',I3)",
                                              "(1X,'LAYER ',I3,'   ROW ',I5,'   COL ',I5,'   RATE ',1PG15.6)"};

}  // namespace

void GWF2LPF7BDS(int KSTP, int KPER, int IGRID) {
    SGWF2LPF7PNT(IGRID);
    const auto& D = *GWFLPFMODULE::g;
    flow_budget::storage(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, D.LPFCBUNIT,
                         [&D](int k) { return D.LAYTYP(k) != 0; }, D.SS, D.SY, "GWF2LPF7BDS");
}

void GWF2LPF7BDCH(int KSTP, int KPER, int IGRID) {
    SGWF2LPF7PNT(IGRID);
    const auto& D = *GWFLPFMODULE::g;
    flow_budget::constant_head(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, D.LPFCBUNIT, LpfBdRaiseConvertible{D},
                               kLpfBdChdListing, kLpfBdAniChd, IGRID, "GWF2LPF7BDCH");
}

void GWF2LPF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1,
                   int IL2, int IGRID) {
    (void)IC1;
    (void)IC2;
    (void)IR1;
    (void)IR2;
    (void)IL1;
    (void)IL2;
    SGWF2LPF7PNT(IGRID);
    const auto& D = *GWFLPFMODULE::g;
    flow_budget::face_flows(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, IDIR, IBDRET, D.LPFCBUNIT,
                            LpfBdRaiseConvertible{D}, GWF2ANI7BD, IGRID, "GWF2LPF7BDADJ");
}

// The same budgets with variable density: masses in the budget table,
// freshwater volumes in the cell-by-cell records. Every convertible layer
// takes water at its top when its own-fluid head lies below it, NOVFC or
// not.
void VDF2LPF7BDS(int KSTP, int KPER, int IGRID) {
    SGWF2LPF7PNT(IGRID);
    const auto& D = *GWFLPFMODULE::g;
    flow_budget::storage(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, D.LPFCBUNIT,
                         [&D](int k) { return D.LAYTYP(k) != 0; }, D.SS, D.SY, "VDF2LPF7BDS", VDFMODULE::g);
}

void VDF2LPF7BDCH(int KSTP, int KPER, int IGRID) {
    SGWF2LPF7PNT(IGRID);
    const auto& D = *GWFLPFMODULE::g;
    auto convertible = [&D](int k) { return D.LAYTYP(k) != 0; };
    flow_budget::constant_head(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, D.LPFCBUNIT, convertible, kLpfBdChdListing,
                               kLpfBdAniChd, IGRID, "VDF2LPF7BDCH", flow_budget::ConductanceFaces{},
                               VDFMODULE::g, convertible);
}

void VDF2LPF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1,
                   int IL2, int IGRID) {
    (void)IC1;
    (void)IC2;
    (void)IR1;
    (void)IR2;
    (void)IL1;
    (void)IL2;
    SGWF2LPF7PNT(IGRID);
    const auto& D = *GWFLPFMODULE::g;
    flow_budget::face_flows(*GLOBAL::g, *GWFBASMODULE::g, KSTP, KPER, IDIR, IBDRET, D.LPFCBUNIT,
                            LpfBdRaiseConvertible{D}, GWF2ANI7BD, IGRID, "VDF2LPF7BDADJ",
                            flow_budget::ConductanceFaces{}, VDFMODULE::g, [&D](int k) { return D.LAYTYP(k) > 0; });
}
