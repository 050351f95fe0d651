// The driver's part of the surface-water exchange: id lists, coupling tables
// and exchange arrays of the surface-water couplings, and the calls made at
// the start of a surface-water step, after each flow step and at the end of
// the surface-water step.
#include "driver_korvel.hpp"

#include <algorithm>
#include <utility>

#include "driver_module.hpp"
#include "driver_vadorex.hpp"
#include "driver_xch.hpp"
#include "gv2005_comp.hpp"
#include "dekanto_comp.hpp"
#include "korvel_comp.hpp"
#include "vadorex_comp.hpp"
#include "listing_out.hpp"
#include "fio_format.hpp"
#include "osd.hpp"

using DRIVER_MODULE::DRIVERCHK;

namespace driver {

namespace {

// Built on first use, so other static initialisers can reach it in whatever order they run. It may
// hold an incomplete set; krv_sides_set tells whether the set counts.
SurfaceWaterSides& krv_sides_slot() {
    static SurfaceWaterSides s;
    return s;
}
bool& krv_sides_set() {
    static bool set = false;
    return set;
}

// One coupling table: per target the 1-based positions of its sources.
struct KrvTable {
    // Source positions of all targets one after another; off marks where each target's run lies.
    // With sources {20, 10} and targets {10, 20}, target 10 refers to position 2 and target 20 to
    // position 1.
    std::vector<int> map;
    std::vector<int> off;
};

// Lists, tables and exchange arrays of the surface-water couplings of one
// simulation.
struct KrvExchange {
    // The counts fix the length of every list and array below and are passed along as target
    // counts, so they must not change once korvel_init_tables has sized them.
    int XCHKRVNID = 0, XCHKRVPVNID = 0, XCHGRVKRVNID = 0, XCHGRVKRVPVNID = 0, XCHTVKKRVNID = 0;
    std::vector<int> XCHKRVIDS, XCHKRVPVIDS, XCHGRVKRVIDS, XCHGRVKRVPVIDS, XCHTVKKRVIDS, XCHGRVKRVCELLS;
    KrvTable GRV2KRV, KRV2GRV, GRV2KRVPV, KRVPV2GRV, TVK2KRV, KRV2TVK;
    // One value per surface-water unit, in the order of XCHKRVIDS or XCHKRVPVIDS.
    std::vector<float> XCHKRVLEVELS, XCHKRVPVLEVELS, XCHKRVFRACTIONS, XCHKRVSALT;
    // One value per entry of the flow model's list XCHGRVKRVIDS, which is why a single table
    // serves all four.
    std::vector<float> XCHGRVKRVRIVFLUX1, XCHGRVKRVRIVFLUX2, XCHGRVKRVDRNFLUX, XCHGRVKRVSALTFLUX;
    // One value per unsaturated-zone record; the solute model's salt shares that order.
    std::vector<float> XCHTVKKRVSPRINKLING, XCHTVKKRVRUNON, XCHDKTKRVSALT;
};

// Shared by all the korvel_ functions, so one simulation at a time can use the exchange.
KrvExchange& krv_xch() {
    static KrvExchange x;
    return x;
}

// A negative count becomes 0. Cast directly, -1 would turn into the largest std::size_t and the
// assign calls would ask for that many elements.
std::size_t krv_len(int n) { return static_cast<std::size_t>(std::max(n, 0)); }

void krv_refill(std::vector<float>& a) { std::fill(a.begin(), a.end(), kXchNoData); }

// The flow model hands out rates (per day); the surface-water units sum
// what their cells exchanged over all flow steps of their step, so each
// step's rate goes in as the volume (or load) of its DT days. A unit's
// result then holds the water of its step once, however many flow steps
// it spans, and the result file's division by the step's seconds gives
// the mean rate.
void krv_step_amounts(std::vector<float>& a, double DT) {
    // No-data entries must stay exactly equal to kXchNoData, because the receiving routine is
    // given that same marker. A rate of 4 per day over a flow step of 0.25 days goes in as 1.
    // Applying this twice to one array would scale by DT squared.
    for (float& v : a)
        if (v != kXchNoData) v = static_cast<float>(static_cast<double>(v) * DT);
}

// Builds both directions from one pair of id lists: ab has the entries of b as targets and a as
// sources, ba the reverse. The capacity bounds either map, so callers pass the larger of the two
// counts, for example 5 for lists of 3 and 5 ids.
void krv_build_pair(KrvTable& ab, KrvTable& ba, const std::vector<int>& a, int na, const std::vector<int>& b, int nb,
                int capacity, const char* line_ab, const char* line_ba) {
    listing_out::master(fio::list_record({line_ab}));
    DRIVER_MODULE::MAPIDS(ab.map, capacity, ab.off, b.data(), nb, a.data(), na);
    listing_out::master(fio::list_record({line_ba}));
    DRIVER_MODULE::MAPIDS(ba.map, capacity, ba.off, a.data(), na, b.data(), nb);
}

}  // namespace

// The models flag is left out on purpose: it selects extra behaviour and is no callable entry. An
// empty entry would throw std::bad_function_call when the exchange calls it.
bool SurfaceWaterSides::complete() const {
    return uz_saverestore && uz_krv_count && uz_krv_ids && uz_get_fractions && uz_put_sprinkling && uz_put_runon &&
           sol_get_salt && sol_perform_iter && sol_put_salt && sol_finish_step;
}

// Several lambdas reduce spans to bare pointers, so the lengths are lost on the way. The callee
// relies on arrays sized from the count that uz_krv_count returned.
SurfaceWaterSides model_sides() {
    SurfaceWaterSides s;
    s.uz_saverestore = [](bool SAVE, bool RESTORE) { VADOREX_SAVERESTORE(SAVE, RESTORE); };
    s.uz_krv_count = [](int& N) { return VADOREX_PUTGRVKRVNUMBEROFIDS(N); };
    s.uz_krv_ids = [](std::span<int> IDS) { return VADOREX_PUTGRVKRVIDS(IDS.data()); };
    s.uz_get_fractions = [](std::span<const float> V, int N, std::span<const int> MAP, std::span<const int> OFF,
                            float NODATA) { return VADOREX_GETFRACTIONS(V.data(), N, MAP.data(), OFF.data(), NODATA); };
    s.uz_put_sprinkling = [](std::span<float> OUT, float NODATA) {
        return VADOREX_PUTCUMSWSPRINKLINGDEMANDFLUXES(OUT.data(), NODATA);
    };
    s.uz_put_runon = [](std::span<float> OUT, float NODATA) { return VADOREX_PUTCUMRUNONFLUXES(OUT.data(), NODATA); };
    s.sol_get_salt = [](std::span<const float> V, int N, std::span<const int> MAP, std::span<const int> OFF,
                        float NODATA) { return dekanto::DEKANTO_GETSALT(V, N, MAP, OFF, NODATA); };
    s.sol_perform_iter = [] { dekanto::DEKANTO_PERFORMITER(); };
    s.sol_put_salt = [](std::span<float> OUT, float NODATA) { return dekanto::DEKANTO_PUTSALT(OUT, NODATA); };
    s.sol_finish_step = [](double TIME) { dekanto::DEKANTO_FINISHTIMESTEP(TIME); };
    // Makes korvel_after_flow_step run uz_solute_after_flow_step when the solute model is on.
    s.models = true;
    return s;
}

void set_surface_water_sides(SurfaceWaterSides sides) {
    // Evaluated before the move, since moved-from functions no longer tell whether they were set.
    // An incomplete set also withdraws an earlier complete one: surface_water_sides then returns
    // null.
    krv_sides_set() = sides.complete();
    krv_sides_slot() = std::move(sides);
}

// Points at the one static slot, so a later set_surface_water_sides changes what an earlier caller
// sees through its pointer.
const SurfaceWaterSides* surface_water_sides() { return krv_sides_set() ? &krv_sides_slot() : nullptr; }

// The working directory stays at WDKRV afterwards; later calls switch it again where they need
// another folder.
void korvel_init_component(const KorvelOptions& O) {
    OSD_CHDIR(O.WDKRV);
    KORVEL_INITCOMPONENT(O.KRVRECORD);
    GV2005_GETDXCROOT(O.DXCROOT);
}

void korvel_init_simulation(const KorvelOptions& O, KorvelLoop& L, bool& ENDSIM, double TIME) {
    OSD_CHDIR(O.WDKRV);
    KORVEL_INITSIMULATION();
    // Both flags start cleared, so after the call they show what the first signal brought. The
    // same call closes each step in korvel_end_step, so the first step starts from the same state
    // as later ones.
    ENDSIM = false;
    L.LKRVNEWPERIOD = false;
    KORVEL_PREPARETIMESTEP(ENDSIM, L.LKRVNEWPERIOD, TIME);
}

// Needs the sides to be set already, as it calls them without a check. The order is counts, then
// arrays of that size, then ids, then tables, each stage using the one before.
void korvel_init_tables(int IGRID, const KorvelOptions& O) {
    const SurfaceWaterSides& S = krv_sides_slot();
    KrvExchange& X = krv_xch();
    // Starts from empty, so nothing of an earlier simulation survives.
    X = KrvExchange{};
    DRIVERCHK(GV2005_PUTGRVKRVRIVERSTOSKIP(IGRID, O.NHRIVSYS, O.HRIVSYS), "gv2005_PutGrvKrvRiversToSkip");
    DRIVERCHK(KORVEL_PUTGRVKRVNUMBEROFIDS(X.XCHKRVNID), "korvel_PutGrvKrvNumberOfIDs");
    DRIVERCHK(KORVEL_PUTGRVKRVPVNUMBEROFIDS(X.XCHKRVPVNID), "korvel_PutGrvKrvPVNumberOfIDs");
    DRIVERCHK(GV2005_PUTGRVKRVNUMBEROFIDS(IGRID, X.XCHGRVKRVNID), "gv2005_PutGrvKrvNumberOfIDs");
    DRIVERCHK(GV2005_PUTGRVKRVPVNUMBEROFIDS(IGRID, X.XCHGRVKRVPVNID), "gv2005_PutGrvKrvPVNumberOfIDs");
    DRIVERCHK(S.uz_krv_count(X.XCHTVKKRVNID), "vadorex_PutGrvKrvNumberOfIDs");

    X.XCHKRVIDS.assign(krv_len(X.XCHKRVNID), 0);
    X.XCHKRVPVIDS.assign(krv_len(X.XCHKRVPVNID), 0);
    X.XCHGRVKRVIDS.assign(krv_len(X.XCHGRVKRVNID), 0);
    // Keeps at least one element when there are no PV ids; the table capacity below has the same
    // lower bound of 1.
    X.XCHGRVKRVPVIDS.assign(std::max<std::size_t>(krv_len(X.XCHGRVKRVPVNID), 1), 0);
    X.XCHTVKKRVIDS.assign(krv_len(X.XCHTVKKRVNID), 0);
    // Three integers per flow-model entry, so 4 ids take 12.
    X.XCHGRVKRVCELLS.assign(3 * krv_len(X.XCHGRVKRVNID), 0);
    // The exchange arrays start as no-data, the same state krv_refill restores after a transfer.
    X.XCHKRVLEVELS.assign(krv_len(X.XCHKRVNID), kXchNoData);
    X.XCHKRVPVLEVELS.assign(krv_len(X.XCHKRVPVNID), kXchNoData);
    X.XCHKRVFRACTIONS.assign(krv_len(X.XCHKRVNID), kXchNoData);
    X.XCHGRVKRVRIVFLUX1.assign(krv_len(X.XCHGRVKRVNID), kXchNoData);
    X.XCHGRVKRVRIVFLUX2.assign(krv_len(X.XCHGRVKRVNID), kXchNoData);
    X.XCHGRVKRVDRNFLUX.assign(krv_len(X.XCHGRVKRVNID), kXchNoData);
    X.XCHGRVKRVSALTFLUX.assign(krv_len(X.XCHGRVKRVNID), kXchNoData);
    X.XCHTVKKRVSPRINKLING.assign(krv_len(X.XCHTVKKRVNID), kXchNoData);
    X.XCHTVKKRVRUNON.assign(krv_len(X.XCHTVKKRVNID), kXchNoData);
    X.XCHKRVSALT.assign(krv_len(X.XCHKRVNID), kXchNoData);
    X.XCHDKTKRVSALT.assign(krv_len(X.XCHTVKKRVNID), kXchNoData);

    DRIVERCHK(KORVEL_PUTGRVKRVIDS(X.XCHKRVIDS.data(), X.XCHKRVNID), "korvel_PutGrvKrvIDs");
    DRIVERCHK(KORVEL_PUTGRVKRVPVIDS(X.XCHKRVPVIDS.data(), X.XCHKRVPVNID), "korvel_PutGrvKrvPVIDs");
    DRIVERCHK(GV2005_PUTGRVKRVIDS(IGRID, X.XCHGRVKRVIDS), "gv2005_PutGrvKrvIDs");
    DRIVERCHK(GV2005_PUTGRVKRVPVIDS(IGRID, X.XCHGRVKRVPVIDS), "gv2005_PutGrvKrvPVIDs");
    DRIVERCHK(GV2005_PUTGRVKRVCELLS(IGRID, X.XCHGRVKRVCELLS), "gv2005_PutGrvKrvCells");
    DRIVERCHK(S.uz_krv_ids(X.XCHTVKKRVIDS), "vadorex_PutGrvKrvIDs");

    krv_build_pair(X.GRV2KRV, X.KRV2GRV, X.XCHGRVKRVIDS, X.XCHGRVKRVNID, X.XCHKRVIDS, X.XCHKRVNID,
               std::max(X.XCHKRVNID, X.XCHGRVKRVNID), "Constructing coupling tables: GRAVLON      --> KORVEL (LSW)",
               "Constructing coupling tables: KORVEL (LSW) --> GRAVLON");
    krv_build_pair(X.GRV2KRVPV, X.KRVPV2GRV, X.XCHGRVKRVPVIDS, X.XCHGRVKRVPVNID, X.XCHKRVPVIDS, X.XCHKRVPVNID,
               std::max({X.XCHKRVPVNID, X.XCHGRVKRVPVNID, 1}),
               "Constructing coupling tables: GRAVLON      --> KORVEL (PV)",
               "Constructing coupling tables: KORVEL (PV)  --> GRAVLON");
    krv_build_pair(X.TVK2KRV, X.KRV2TVK, X.XCHTVKKRVIDS, X.XCHTVKKRVNID, X.XCHKRVIDS, X.XCHKRVNID,
               std::max(X.XCHKRVNID, X.XCHTVKKRVNID), "Constructing coupling tables: Vadorex     --> KORVEL",
               "Constructing coupling tables: KORVEL       --> Vadorex");
}

double korvel_start_step(int IGRID, const KorvelOptions& O, KorvelLoop& L) {
    const SurfaceWaterSides& S = krv_sides_slot();
    KrvExchange& X = krv_xch();
    // The counter runs within a period: after steps 1, 2, 3 a new period begins again at 1. The
    // flag is cleared here because it has now been used.
    if (L.LKRVNEWPERIOD) {
        L.IKRVSTEP = 0;
        L.LKRVNEWPERIOD = false;
    }
    L.IKRVSTEP += 1;
    // Raised at the first step of every period, not just of the run; this function never lowers
    // it.
    if (L.IKRVSTEP == 1) L.LFIRSTKRVSTEP = true;
    // Both times are kept in L because korvel_end_step derives the step length from them.
    KORVEL_GETCURRENTTIME(L.currentTimeKorvel);
    KORVEL_GETENDOFCURRENTTIMESTEP(L.endOfCurrentTimeStepKorvel);

    OSD_CHDIR(O.WDKRV);
    KORVEL_INITTIMESTEP(L.IKRVSTEP);
    DRIVERCHK(KORVEL_PUTLSWLEVELS(X.XCHKRVLEVELS.data(), kXchNoData), "korvel_PutLSWLevels");
    DRIVERCHK(KORVEL_PUTPVLEVELS(X.XCHKRVPVLEVELS.data(), kXchNoData), "korvel_PutPVLevels");
    DRIVERCHK(KORVEL_PUTLSWFRACTIONS(X.XCHKRVFRACTIONS.data(), kXchNoData), "korvel_PutLSWFractions");
    // The levels are indexed by surface-water unit while the targets are flow-model entries, hence
    // the KRV2GRV table with the flow model's count.
    DRIVERCHK(GV2005_GETLSWLEVELS(IGRID, X.XCHKRVLEVELS, X.XCHGRVKRVNID, X.KRV2GRV.map, X.KRV2GRV.off, kXchNoData),
              "gv2005_GetLSWLevels");
    // Cleared as soon as it is handed over, so a unit that gets no value next step shows no-data
    // and not the old level.
    krv_refill(X.XCHKRVLEVELS);
    DRIVERCHK(GV2005_GETPVLEVELS(IGRID, X.XCHKRVPVLEVELS, X.XCHGRVKRVPVNID, X.KRVPV2GRV.map, X.KRVPV2GRV.off,
                                 kXchNoData),
              "gv2005_GetPVLevels");
    krv_refill(X.XCHKRVPVLEVELS);
    DRIVERCHK(S.uz_get_fractions(X.XCHKRVFRACTIONS, X.XCHTVKKRVNID, X.KRV2TVK.map, X.KRV2TVK.off, kXchNoData),
              "vadorex_GetFractions");
    krv_refill(X.XCHKRVFRACTIONS);
    return L.currentTimeKorvel;
}

void korvel_after_flow_step(int IGRID, const KorvelOptions& O, double DT) {
    // Skipped for sides supplied from outside, which are not the program's own models.
    if (O.LDKT && krv_sides_slot().models) uz_solute_after_flow_step(IGRID, O);
    KrvExchange& X = krv_xch();
    const int n = X.XCHGRVKRVNID;
    // The two river calls differ only in the last flag. Their results stay in separate arrays
    // because the surface-water model takes them under different numbers, 1 and 2.
    DRIVERCHK(GV2005_PUTRIVERFLUX(IGRID, X.XCHGRVKRVRIVFLUX1, X.XCHGRVKRVCELLS, n, kXchNoData, O.NHRIVSYS, O.HRIVSYS,
                                  O.NWRIVSYS, O.WRIVSYS, false, false),
              "gv2005_PutRiverFlux");
    DRIVERCHK(GV2005_PUTRIVERFLUX(IGRID, X.XCHGRVKRVRIVFLUX2, X.XCHGRVKRVCELLS, n, kXchNoData, O.NHRIVSYS, O.HRIVSYS,
                                  O.NWRIVSYS, O.WRIVSYS, false, true),
              "gv2005_PutRiverFlux");
    DRIVERCHK(GV2005_PUTDRAINFLUX(IGRID, X.XCHGRVKRVDRNFLUX, X.XCHGRVKRVCELLS, n, kXchNoData, false),
              "gv2005_PutDrainFlux");
    DRIVERCHK(GV2005_PUTSALTFLUX(IGRID, X.XCHGRVKRVSALTFLUX, X.XCHGRVKRVCELLS, n, kXchNoData, O.NWRIVSYS, O.WRIVSYS),
              "gv2005_PutSaltFlux");
    // Belongs between collecting and handing over: the arrays hold fresh rates here, and each is
    // scaled once.
    for (std::vector<float>* a : {&X.XCHGRVKRVRIVFLUX1, &X.XCHGRVKRVRIVFLUX2, &X.XCHGRVKRVDRNFLUX, &X.XCHGRVKRVSALTFLUX})
        krv_step_amounts(*a, DT);

    const int* map = X.GRV2KRV.map.data();
    const int* off = X.GRV2KRV.off.data();
    DRIVERCHK(KORVEL_GETRIVERDRAINFLUX(X.XCHGRVKRVRIVFLUX1.data(), X.XCHKRVNID, map, off, kXchNoData, 1),
              "KORVEL_GetRiverDrainFlux");
    krv_refill(X.XCHGRVKRVRIVFLUX1);
    DRIVERCHK(KORVEL_GETRIVERDRAINFLUX(X.XCHGRVKRVRIVFLUX2.data(), X.XCHKRVNID, map, off, kXchNoData, 2),
              "KORVEL_GetRiverDrainFlux");
    krv_refill(X.XCHGRVKRVRIVFLUX2);
    // Drain flux goes in under number 1, like the first river flux.
    DRIVERCHK(KORVEL_GETRIVERDRAINFLUX(X.XCHGRVKRVDRNFLUX.data(), X.XCHKRVNID, map, off, kXchNoData, 1),
              "KORVEL_GetRiverDrainFlux");
    krv_refill(X.XCHGRVKRVDRNFLUX);
    DRIVERCHK(KORVEL_GETSALT(X.XCHGRVKRVSALTFLUX.data(), X.XCHKRVNID, map, off, kXchNoData, 2), "KORVEL_GetSalt");
    krv_refill(X.XCHGRVKRVSALTFLUX);
}

// Salt from the surface water must reach the solute model before its iteration, and the salt sent
// back is fetched after it. The result file comes last, once demand, run-on and salt are in.
void korvel_end_step(const KorvelOptions& O, KorvelLoop& L, const std::string& WDVDXSUB, bool LSOLUTE, double TIME,
                     bool& ENDSIM) {
    const SurfaceWaterSides& S = krv_sides_slot();
    KrvExchange& X = krv_xch();
    DRIVERCHK(KORVEL_PUTLSWSALT(X.XCHKRVSALT.data(), kXchNoData), "Error korvel_PutLSWSalt");
    // The solute model keeps the records of the unsaturated-zone model, so
    // the tables to and from it are those of the unsaturated zone.
    DRIVERCHK(S.sol_get_salt(X.XCHKRVSALT, X.XCHTVKKRVNID, X.KRV2TVK.map, X.KRV2TVK.off, kXchNoData),
              "Error DEKANTO_GetSalt");
    krv_refill(X.XCHKRVSALT);
    // The solute iteration runs in WDVDXSUB; the folder changes back to WDKRV before the
    // surface-water step is finished.
    OSD_CHDIR(WDVDXSUB);
    S.sol_perform_iter();

    DRIVERCHK(S.uz_put_sprinkling(X.XCHTVKKRVSPRINKLING, kXchNoData), "Vadorex_PutCumSWSprinklingDemandFluxes");
    DRIVERCHK(S.uz_put_runon(X.XCHTVKKRVRUNON, kXchNoData), "Vadorex_PutCumRunonFluxes");
    DRIVERCHK(S.sol_put_salt(X.XCHDKTKRVSALT, kXchNoData), "DEKANTO_PutSalt");
    // The direction is now from records to units, so the targets are the XCHKRVNID units and the
    // table is TVK2KRV.
    const int* map = X.TVK2KRV.map.data();
    const int* off = X.TVK2KRV.off.data();
    DRIVERCHK(KORVEL_GETCUMSWSPRINKLINGDEMANDFLUXES(X.XCHTVKKRVSPRINKLING.data(), X.XCHKRVNID, map, off, kXchNoData),
              "KORVEL_GetCumSWSprinklingDemandFluxes");
    krv_refill(X.XCHTVKKRVSPRINKLING);
    DRIVERCHK(KORVEL_GETCUMRUNONFLUXES(X.XCHTVKKRVRUNON.data(), X.XCHKRVNID, map, off, kXchNoData),
              "KORVEL_GetCumRunonFluxes");
    DRIVERCHK(KORVEL_GETSALT(X.XCHDKTKRVSALT.data(), X.XCHKRVNID, map, off, kXchNoData, 1), "KORVEL_GetSalt");
    krv_refill(X.XCHDKTKRVSALT);

    S.sol_finish_step(TIME);
    // Length of the step from the times stored at its start: 10.0 to 11.5 gives 1.5.
    const double DTKRV = L.endOfCurrentTimeStepKorvel - L.currentTimeKorvel;
    OSD_CHDIR(O.WDKRV);
    KORVEL_FINISHTIMESTEP(L.IKRVSTEP, DTKRV, LSOLUTE);
    // Comes after the finished step, as it waits for the next signal. A new period flagged here is
    // acted on by the next korvel_start_step.
    KORVEL_PREPARETIMESTEP(ENDSIM, L.LKRVNEWPERIOD, TIME);
}

// Move-assigning an empty exchange frees the arrays. The sides stay set, so another simulation can
// follow without setting them again.
void korvel_release() { krv_xch() = KrvExchange{}; }

}  // namespace driver
