// The unsaturated-zone side of a coupled run: id lists, tables and exchange
// arrays between the flow model and the unsaturated-zone model, and the
// calls of the time loop.
#include "driver_vadorex.hpp"

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

#include "dekanto_comp.hpp"
#include "dekanto_comp.hpp"
#include "driver_korvel.hpp"
#include "driver_module.hpp"
#include "driver_xch.hpp"
#include "fio_format.hpp"
#include "gv2005_comp.hpp"
#include "gwf2dxc1.hpp"
#include "listing_out.hpp"
#include "osd.hpp"
#include "postvdx.hpp"
#include "vadorex_comp.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_ms.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "text_fields.hpp"

namespace DRIVER_MODULE {

namespace {

std::size_t at_least_one(int n) { return static_cast<std::size_t>(std::max(n, 1)); }

}  // namespace

void DRIVERXCHINITGRVTVK1() {
    XCHGRVTVKIDS.assign(at_least_one(XCHGRVTVKNID), 0);
    XCHGRVTVKCELLS.assign(3 * at_least_one(XCHGRVTVKNID), 0);
}

void DRIVERXCHINITGRVTVK2() {
    XCHGRVTVKHEADS.assign(at_least_one(XCHGRVTVKNID), driver::kXchNoData);
    XCHTVKGRVIDS.assign(at_least_one(XCHTVKGRVNID), 0);
    XCHTVKGRVFLUX.assign(at_least_one(XCHTVKGRVNID), driver::kXchNoData);
    XCHTVKGRVSC.assign(at_least_one(XCHTVKGRVNID), driver::kXchNoData);
}

void DRIVERXCHINIMAPGRVTVK() {
    const int cap = std::max({XCHGRVTVKNID, XCHTVKGRVNID, 1});
    const auto n = static_cast<std::size_t>(cap);
    XCHGRV2TVKMAP.assign(n, 0);
    XCHGRV2TVKOFF.assign(n, 0);
    XCHTVK2GRVMAP.assign(n, 0);
    XCHTVK2GRVOFF.assign(n, 0);
    if (VUV7MPIMASTERWRITE()) {
        listing_out::master(fio::list_record({"Constructing coupling tables: GRAVLON      --> Vadorex"}));
    }
    MAPIDS(XCHGRV2TVKMAP, cap, XCHGRV2TVKOFF, XCHTVKGRVIDS.data(), XCHTVKGRVNID, XCHGRVTVKIDS.data(),
           XCHGRVTVKNID);
    if (VUV7MPIMASTERWRITE()) {
        listing_out::master(fio::list_record({"Constructing coupling tables: Vadorex     --> GRAVLON"}));
    }
    MAPIDS(XCHTVK2GRVMAP, cap, XCHTVK2GRVOFF, XCHGRVTVKIDS.data(), XCHGRVTVKNID, XCHTVKGRVIDS.data(),
           XCHTVKGRVNID);
}

void DRIVERXCHDEALLOCATEGRVTVK() {
    for (std::vector<int>* v : {&XCHGRVTVKIDS, &XCHGRVTVKCELLS, &XCHTVKGRVIDS, &XCHGRV2TVKMAP, &XCHGRV2TVKOFF,
                                &XCHTVK2GRVMAP, &XCHTVK2GRVOFF}) {
        v->clear();
        v->shrink_to_fit();
    }
    for (std::vector<float>* v : {&XCHGRVTVKHEADS, &XCHTVKGRVFLUX, &XCHTVKGRVSC}) {
        v->clear();
        v->shrink_to_fit();
    }
}

}  // namespace DRIVER_MODULE

namespace driver {

using namespace DRIVER_MODULE;

namespace {

void refill(std::vector<float>& v) { std::fill(v.begin(), v.end(), kXchNoData); }

// The cells of the coupling stay as the run's set-up found them, so the
// records below the top layer are listed once (deep_records) and only they
// are visited at every iteration.
std::vector<int> deep_records;

void list_deep_records() {
    deep_records.clear();
    for (int i = 1; i <= XCHGRVTVKNID; ++i)
        if (XCHGRVTVKCELLS[static_cast<std::size_t>(3 * (i - 1))] > 1) deep_records.push_back(i);
}

// A unit's record on a cell below the top layer (the well of its sprinkling)
// carries only the abstraction; its storage factor is zero by construction.
// Taken as a value it would replace the storage of that cell by nothing (in
// a partitioned run only where the unit is simulated, so the processes
// would not even agree on it). Such records hand over no storage factor and
// the cell keeps the storage of its layer.
void uz_keep_storage_below_top_layer() {
    for (const int i : deep_records) {
        const int last = XCHTVK2GRVOFF[static_cast<std::size_t>(i - 1)];
        for (int j = gv2005_comp::coupling_window_start(XCHTVK2GRVOFF, i); j <= last; ++j) {
            const int p = gv2005_comp::coupling_position(XCHTVK2GRVMAP, j, XCHTVKGRVSC.size());
            XCHTVKGRVSC[static_cast<std::size_t>(p - 1)] = kXchNoData;
        }
    }
}

}  // namespace

void uz_connect_cross_process() {
    gwf2dxc1::partner_lists = [] {
        std::vector<gwf2dxc1::PartnerList> lists;
        if (!VUV_IARMWP::LIARMWPXCH) return lists;
        for (int i = 0; i < VUV_IARMWP::NXCHNB; ++i) {
            VUV_IARMWP::XCHNBREC& nb = VUV_IARMWP::XCHNB[static_cast<std::size_t>(i)];
            nb.NBLOC.assign(nb.NBID.size(), 0);
            lists.push_back({std::span<const int>(nb.NBID), std::span<int>(nb.NBLOC)});
        }
        return lists;
    };
    gwf2dxc1::sum_partner_fluxes = [](std::span<float> flux) {
        VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH(flux.data(), "q");
    };
}

void uz_init_simulation(int IGRID, const std::string& WDVDXSUB, double TIME) {
    int idmin = 0, idmax = 0;
    DRIVERCHK(GV2005_PUTGRVTVKNUMBEROFIDS(IGRID, idmin, idmax, XCHGRVTVKNID), "gv2005_PutGrvTvkNumberOfIDs");
    DRIVERXCHINITGRVTVK1();
    DRIVERCHK(GV2005_PUTGRVTVKIDS(IGRID, XCHGRVTVKIDS), "gv2005_PutGrvTvkIDs");
    DRIVERCHK(GV2005_PUTGRVTVKCELLS(IGRID, XCHGRVTVKCELLS), "gv2005_PutGrvTvkCells");
    VUV7MPIMSSETIDS(XCHGRVTVKIDS.data(), XCHGRVTVKNID, idmin, idmax);
    if (OSD_CHDIR(WDVDXSUB) != 0) {
        // Without its folder the unsaturated zone would look for its input
        // in whatever folder the run stands in: stop as for any of its
        // missing input, naming the folder.
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        VESK_UTL::VESK_UTL_PRINTTEXT(
            "Error: the unsaturated zone's working folder " + text_fields::rtrim(WDVDXSUB) +
                (ec ? std::string() : " (from " + here + ")") + " does not exist; it holds para_sim.inp and the other input",
            1);
        vesk::stop(9);
    }
    postvdx::POSTVDX_CONNECT();
    dekanto::DEKANTO_CONNECT();
    VADOREX_INITSIMULATION(TIME);
}

void uz_init_tables() {
    DRIVERCHK(VADOREX_PUTGRVTVKNUMBEROFIDS(XCHTVKGRVNID), "vadorex_PutGrvTvkNumberOfIDs");
    DRIVERXCHINITGRVTVK2();
    DRIVERCHK(VADOREX_PUTGRVTVKIDS(XCHTVKGRVIDS.data()), "vadorex_PutGrvTvkIDs");
    DRIVERXCHINIMAPGRVTVK();
    list_deep_records();
}

void uz_heads(int IGRID) {
    DRIVERCHK(GV2005_PUTHEADS(IGRID, XCHGRVTVKCELLS, XCHGRVTVKNID, XCHGRVTVKHEADS, kXchNoData), "gv2005_PutHeads");
    DRIVERCHK(VADOREX_GETHEADS(XCHGRVTVKHEADS.data(), XCHTVKGRVNID, XCHGRV2TVKMAP.data(), XCHGRV2TVKOFF.data(),
                               kXchNoData),
              "vadorex_GetHeads");
    refill(XCHGRVTVKHEADS);
}

void uz_saverestore(const std::string& WDVDXSUB, bool SAVE, bool RESTORE) {
    OSD_CHDIR(WDVDXSUB);
    VADOREX_SAVERESTORE(SAVE, RESTORE);
}

void uz_init_step(const std::string& WDVDXSUB, double DT, int& IVDXITER) {
    OSD_CHDIR(WDVDXSUB);
    VADOREX_INITTIMESTEP(DT);
    IVDXITER = 0;
}

void uz_before_iteration(int IGRID, int& IVDXITER, bool STEADY, bool LLPF) {
    VADOREX_PREPAREITER(IVDXITER);
    VADOREX_PERFORMITER(IVDXITER);
    DRIVERCHK(VADOREX_PUTGRVTVKUNSATURATEDZONEFLUX(XCHTVKGRVFLUX.data(), kXchNoData),
              "vadorex_PutUnsaturatedZoneFlux");
    DRIVERCHK(GV2005_GETUNSATURATEDZONEFLUX(IGRID, XCHGRVTVKNID, XCHTVKGRVFLUX, XCHTVK2GRVMAP, XCHTVK2GRVOFF,
                                            kXchNoData),
              "gv2005_GetUnsaturatedZoneFlux");
    refill(XCHTVKGRVFLUX);
    if (STEADY) return;
    DRIVERCHK(VADOREX_PUTSTORAGEFACTOR(XCHTVKGRVSC.data(), kXchNoData), "vadorex_PutStorageFactor");
    uz_keep_storage_below_top_layer();
    if (LLPF) {
        DRIVERCHK(GV2005_GETSTORAGEFACTORLPF(IGRID, XCHTVKGRVSC, XCHGRVTVKNID, XCHTVK2GRVMAP, XCHTVK2GRVOFF,
                                             kXchNoData),
                  "gv2005_GetStorageFactorLPF");
    } else {
        DRIVERCHK(GV2005_GETSTORAGEFACTOR(IGRID, XCHTVKGRVSC, XCHGRVTVKNID, XCHTVK2GRVMAP, XCHTVK2GRVOFF,
                                          kXchNoData),
                  "gv2005_GetStorageFactor");
    }
    refill(XCHTVKGRVSC);
}

void uz_after_iteration(int IGRID, int IVDXITER, bool NEWHEADS, bool& LCONV) {
    if (NEWHEADS) uz_heads(IGRID);
    VADOREX_FINISHITER(IVDXITER, LCONV);
}

void uz_finish_step(const std::string& WDVDXSUB, double TIME) {
    OSD_CHDIR(WDVDXSUB);
    VADOREX_FINISHTIMESTEP(TIME);
}

void uz_finish_simulation(const std::string& WDVDXSUB) {
    OSD_CHDIR(WDVDXSUB);
    VADOREX_FINISHSIMULATION();
    DRIVERXCHDEALLOCATEGRVTVK();
    deep_records.clear();
    deep_records.shrink_to_fit();
}

// A subsystem the components file does not name (0) contributes nothing:
// the solute model gets a handover of no data for it, which it stores as
// no flux (and no stage), so no fill value of an earlier step stays behind.
void uz_solute_after_flow_step(int IGRID, const KorvelOptions& O) {
    const int n = XCHGRVTVKNID;
    std::vector<float> a(static_cast<std::size_t>(std::max(n, 1)), kXchNoData);
    const std::span<const int> cells(XCHGRVTVKCELLS);
    auto take = [&](const char* label) {
        DRIVERCHK(dekanto::DEKANTO_GETSEEPAGERIVERDRAIN(a, XCHTVKGRVNID, XCHGRV2TVKMAP, XCHGRV2TVKOFF, kXchNoData,
                                                        label),
                  "DEKANTO_GetSeepageRiverDrain");
        refill(a);
    };
    const std::pair<int, const char*> stages[] = {{O.IPRIVSYS, "srivp"}, {O.ISRIVSYS, "srivs"}, {O.ITRIVSYS, "srivt"}};
    for (const auto& [sub, label] : stages) {
        if (sub >= 1)
            DRIVERCHK(GV2005_PUTRIVERSTAGESUBSYS(IGRID, a, cells, n, kXchNoData, sub), "gv2005_PutRiverStageSubsys");
        take(label);
    }
    DRIVERCHK(GV2005_PUTSEEPAGEFLUX(IGRID, a, cells, n, kXchNoData, true), "gv2005_PutSeepageFlux");
    take("qseep");
    const std::pair<int, const char*> rivers[] = {{O.IPRIVSYS, "qrivp"}, {O.ISRIVSYS, "qrivs"}, {O.ITRIVSYS, "qrivt"}};
    for (const auto& [sub, label] : rivers) {
        if (sub >= 1)
            DRIVERCHK(GV2005_PUTRIVERFLUXSUBSYS(IGRID, a, cells, n, kXchNoData, true, sub),
                      "gv2005_PutRiverFluxSubsys");
        take(label);
    }
    const std::pair<int, const char*> drains[] = {{O.IBDRNSYS, "qdrnb"}, {O.IODRNSYS, "qdrno"}};
    for (const auto& [sub, label] : drains) {
        if (sub >= 1)
            DRIVERCHK(GV2005_PUTDRAINFLUXSUBSYS(IGRID, a, cells, n, kXchNoData, true, sub),
                      "gv2005_PutDrainFluxSubsys");
        take(label);
    }
}

}  // namespace driver
