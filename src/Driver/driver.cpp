// The coupled-run driver: the loop of simulations with the initialisation of the flow model, the time loop of a
// flow-only run, and the end of each simulation and of the run.
#include "driver.hpp"

#include <algorithm>
#include <cstdio>
#include <array>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cfn_date.hpp"
#include "cfn_rtt.hpp"
#include "cfn_vcl.hpp"
#include "dekanto_comp.hpp"
#include "driver_components.hpp"
#include "driver_korvel.hpp"
#include "driver_vadorex.hpp"
#include "vadorex_comp.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"
#include "driver_module.hpp"
#include "driver_state.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "listing_out.hpp"
#include "gv2005_comp.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2met1.hpp"
#include "sts2.hpp"
#include "tsvar.hpp"
#include "osd.hpp"
#include "rf2gv_zor.hpp"
#include "timing.hpp"
#include "vesk_stop.hpp"
#include "vesk_tseries.hpp"
#include "vesk_pest.hpp"
#include "vesk_pest_zor.hpp"
#include "utl7.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_lib.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_partition.hpp"
#include "vuv_vesk_utl.hpp"
#include "text_fields.hpp"

using DRIVER_MODULE::DRIVERCHK;

namespace {

std::function<void()>& driver_step_observer() {
    static std::function<void()> observer;
    return observer;
}

std::function<void(int)>& driver_read_observer() {
    static std::function<void(int)> observer;
    return observer;
}

using driver_detail::DriverState;

// The estimation of every submodel of a run file, in the order the
// translator read their blocks (one per pass, each against its submodel's
// grid), with that grid: a submodel takes both up when it runs, so that its
// factor rasters divide by the areas of its own cells. The translator makes
// the next submodel's grid in the same object, so the grid is kept as a copy.
struct SubmodelEstimation {
    PESTVAR::ESTIMATION state;
    VESK_VGF::VGFOBJECT grid;
};
std::vector<SubmodelEstimation>& submodel_estimations() {
    static std::vector<SubmodelEstimation> kept;
    return kept;
}

// Exit codes of a simulation that a flow-model entry ended, by the entry that
// failed; any of them ends the run with kStatusEntryFailed.
enum ExitCode : int {
    kExitNone = 0,
    kExitInitSimulation = -12,
    kExitInitTimeStep = -15,
    kExitEndOfTimeStep = -17,
    kExitPerformIter = -26,
    kExitFinishIter = -261,
    kExitFinishTimeStep = -31,
    kExitFinishSimulation = -61,
};

// Exit statuses of the process.
constexpr int kStatusEntryFailed = 10;

using driver_detail::blank;

using driver_detail::components_file;
using driver_detail::first_word;
using driver_detail::merge_switches;
using driver_detail::parameter_estimation_switch;
using driver_detail::run_mode;
using driver_detail::usage;
using driver_detail::wire_estimation;

// The unsaturated-zone model runs in the flow steps: run mode 2, and run
// mode 3 with the program's own models as the surface-water sides.
bool uz_runs() {
    if (DRIVER_MODULE::IRUNTYPE == 2) return true;
    const driver::SurfaceWaterSides* s = driver::surface_water_sides();
    return DRIVER_MODULE::IRUNTYPE == 3 && s != nullptr && s->models;
}

// Under estimation every run of the unsaturated zone starts from a fresh
// copy of its input folder, beside it with "_vpest" added: the scaling file
// and the weather file are rewritten there with the run's factors, so the
// user's input stays as it was and no run sees what an earlier one wrote.
void estimation_uz_folder(DriverState& D) {
    if (D.WDVDXINPUT.empty()) D.WDVDXINPUT = text_fields::rtrim(D.WDVDXSUB);
    // A folder given relative is the starting folder's.
    std::string input = (std::filesystem::path(D.ROOTDIR) / D.WDVDXINPUT).lexically_normal().string();
    while (input.size() > 1 && (input.back() == '/' || input.back() == '\\')) input.pop_back();
    const std::string copy = input + "_vpest";
    if (VUV7MPIMASTERWRITE()) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::remove_all(copy, ec);
        fs::copy(input, copy, fs::copy_options::recursive, ec);
        if (ec) vesk::stop(1, "Cannot copy the unsaturated zone's input folder " + input + " to " + copy + ": " + ec.message());
        int nrow = 0, ncol = 0, nlay = 0;
        bool lpwt = false;
        DRIVERCHK(GV2005_PUTGRIDDIMENSIONS(D.IGRID, nrow, ncol, nlay), "gv2005_PutGridDimensions");
        DRIVERCHK(GV2005_PUTPWTACTIVE(D.IGRID, lpwt), "gv2005_PutPWTActive");
        // The scaling file numbers cells of the whole grid.
        const vuv7mpi::Partition& part = vuv7mpi::Partition::of_run();
        nrow = part.grid_rows(nrow);
        ncol = part.grid_cols(ncol);
        OSD_CHDIR(input);
        ZOR_PEST::PEST1_METEO_VADOREX(copy);
        ZOR_PEST::PEST1ALPHA_VADOREX(nrow, ncol, lpwt, copy);
    } else {
        // The master's rewrite applies them for every process.
        for (PESTVAR::PARAMREC& p : PESTVAR::PARAM) {
            if (p.PTYPE == "MS" || p.PTYPE == "MC") ++p.NAPPLIED;
        }
    }
    VUV7MPIBARRIER();
    D.WDVDXSUB = copy;
}

// Initialisation of the flow model for one simulation.
void init_components(DriverState& D) {
    OSD_CHDIR(D.WDGVSUB);
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_READ(D.WDGVSUB);
    driver::uz_connect_cross_process();
    // Unit 8 is only a preference: the state-save file moves to a free unit
    // when the name file asks for it.
    if (D.LGVSTS) STS2INIT(D.LGVSTS, 8);
    GV2005_INITCOMPONENT(D.GVCOMMAND, D.IRET);
    D.RESULTFOLDER.assign(256, ' ');
    D.VPESTPFOLDER.assign(256, ' ');
    GV2005_GETSAVEPATH_TS(D.RESULTFOLDER, D.VPESTPFOLDER);
    D.RESULTFOLDER = text_fields::rtrim(D.RESULTFOLDER);
    D.VPESTPFOLDER = text_fields::rtrim(D.VPESTPFOLDER);
    // The result folder belongs to the model: one given relative lies in the
    // model's folder, wherever the program was started, and a model that
    // names none keeps its series and estimation logs in its own folder.
    {
        const std::filesystem::path model = std::filesystem::path(D.ROOTDIR) / D.WDGVSUB;
        if (D.RESULTFOLDER.empty()) {
            D.RESULTFOLDER = model.lexically_normal().string();
        } else if (std::filesystem::path(D.RESULTFOLDER).is_relative()) {
            D.RESULTFOLDER = (model / D.RESULTFOLDER).lexically_normal().string();
        }
        if (!D.VPESTPFOLDER.empty() && std::filesystem::path(D.VPESTPFOLDER).is_relative()) {
            D.VPESTPFOLDER = (model / D.VPESTPFOLDER).lexically_normal().string();
        }
        while (D.RESULTFOLDER.size() > 1 && D.RESULTFOLDER.back() == '/') D.RESULTFOLDER.pop_back();
    }
    if (D.LPEST && D.LVPESTLOOKED) {
        wire_estimation();
        int iout = 0;
        GV2005_RETURNIOUT(iout);
        const std::string dump = D.VPESTPFOLDER.empty() ? D.RESULTFOLDER : D.VPESTPFOLDER;
        OSD_CHDIR(D.ROOTDIR);
        ZOR_PEST::PEST1INIT(1, D.VPESTFILE, iout, D.RESULTFOLDER, dump, D.PESTGRID, 0);
        OSD_CHDIR(D.WDGVSUB);
        // A VPEST file without parameters asks for no estimation.
        if (!PESTVAR::PARAM_ALLOCATED) D.LPEST = false;
    }
    D.LOK = GV2005_PUTNUMBEROFGRIDS(D.NGRIDS);
    if (uz_runs()) VADOREX_INITCOMPONENT();
    if (uz_runs() && D.LDKT) dekanto::DEKANTO_INITCOMPONENT();
    DRIVERCHK(D.LOK, "gv2005_PutNumberOfGrids");
    if (D.NGRIDS != 1) DRIVERCHK(false, "More than one GRAVLON grids is not supported.");
    D.IGRID = 1;
    if (D.LPEST) DRIVERCHK(GV2005_GETPESTFLAG(D.LPEST), "gv2005_GetPestFlag");

    if (D.LKRV) driver::korvel_init_component(D.KRV);
    if (D.LPEST) {
        ZOR_PEST::PEST1APPENDLOGFILE(D.RESULTFOLDER);
        PEST1LOG();
        ZOR_PEST::PEST1CLOSELOGFILES();
    }

    if (D.IRET != 0) DRIVERCHK(false, "GRAVLON initialization failed.");

    GV2005_GETCURRENTTIME(D.currentTime, D.IRET);
    if (D.LGVSTS) STS2START(D.currentTime);
    OSD_CHDIR(D.WDGVSUB);
    GV2005_INITSIMULATION(D.currentTime, D.IRET);
    if (D.IRET != 0) D.IEXITCODE = kExitInitSimulation;
    if (uz_runs() && D.LPEST) estimation_uz_folder(D);
    if (uz_runs()) driver::uz_init_simulation(D.IGRID, D.WDVDXSUB, D.currentTime);

    DRIVERCHK(GV2005_PUTLPFACTIVE(D.IGRID, D.LLPF), "gv2005_PutLPFActive");
    DRIVERCHK(GV2005_PUTSIMULATIONTYPE(D.IGRID, D.LSIMSTEADY), "gv2005_PutSimulationType");
    if (uz_runs()) driver::uz_init_tables();
    DRIVERCHK(GV2005_PUTHEADNOFLO(D.IGRID, D.HEADNOFLO), "gv2005_PutHeadNoFlo");
    if (D.LPEST && D.IEXITCODE == kExitNone) {
        int iout = 0;
        GV2005_RETURNIOUT(iout);
        OSD_CHDIR(D.WDGVSUB);
        ZOR_PEST::PESTDUMPFCT(D.RESULTFOLDER, iout, D.PESTGRID);
    }

    if (DRIVER_MODULE::IRUNTYPE == 3) {
        D.KL = driver::KorvelLoop{};
        driver::korvel_init_simulation(D.KRV, D.KL, D.LENDSIM, D.currentTime);
        driver::korvel_init_tables(D.IGRID, D.KRV);
    }

    OSD_CHDIR(D.ROOTDIR);
    TSERIE1INIT1(D.LPEST, D.LSIMSTEADY, D.HEADNOFLO);
    DRIVERCHK(GV2005_TIMESERIEINIT(D.IGRID, D.LPEST), "gv2005_TimeserieInit");

    M_MAIN_INFO::ITIMESTEP = 0;
    D.NFLOWSTEP = 0;
    D.LSAVESTATE = false;
    if (const std::function<void(int)>& observe = driver_read_observer(); observe && D.IEXITCODE == kExitNone) {
        observe(0);
    }
}

// Outer iterations of one flow step; true when they ended converged.
bool outer_iterations(DriverState& D) {
    const bool uz = uz_runs();
    for (;;) {
        if (D.IEXITCODE != kExitNone) break;
        if (uz) driver::uz_before_iteration(D.IGRID, D.IVDXITER, D.LSIMSTEADY, D.LLPF);
        GV2005_PERFORMITER(D.IRET, D.LMAXITER);
        if (D.IRET != 0) D.IEXITCODE = kExitPerformIter;
        // The columns judge their own convergence; the step has converged
        // only when both models say so.
        bool lconvvdx = true;
        if (uz) driver::uz_after_iteration(D.IGRID, D.IVDXITER, D.IRET == 0, lconvvdx);
        GV2005_FINISHITER(D.LCONVGV, D.IRET);
        if (uz) listing_out::master(fio::list_record({" convergence GRAVLON - Vadorex: ", D.LCONVGV, lconvvdx}));
        const bool converged = D.LCONVGV && lconvvdx;
        if (D.IRET != 0) {
            D.IEXITCODE = kExitFinishIter;
            break;
        }
        if (converged) {
            if (D.IEXITCODE != kExitNone) D.LENDSIM = true;
            return true;
        }
    }
    listing_out::master(fio::list_record({" Model did not converge!", D.IEXITCODE}));
    D.LENDSIM = true;
    return false;
}

// End of a stress period: the heads at the measurement points and the
// period's date. The date text is not used here; asking for it makes grid
// 1's MET data current. Date labels were checked when the discretization
// file was read, so a label that is no date never gets this far, and a
// period without a label is no error.
void period_series(DriverState& D) {
    OSD_CHDIR(D.ROOTDIR);
    DRIVERCHK(GV2005_TIMESERIEGETHEAD(D.IGRID), "gv2005_timeseriegethead");
    std::string date(32, ' ');
    GWF2GETCURRENTDATE(D.IGRID, date);
    // A submodel's result folder is already the submodel's own folder (the
    // translator names it so): its series lie in that folder's "timeseries",
    // as those of a run without submodels lie in the run's.
    TSERIE1INIT2(D.LPEST, D.LSIMSTEADY, D.RESULTFOLDER, "");
    D.FROMDATE.assign(256, ' ');
    D.TODATE.assign(256, ' ');
    GV2005_GETFROMDATETODATE(D.FROMDATE, D.TODATE);
    TSERIE1WRITE(0, D.LSIMSTEADY, static_cast<double>(D.HEADNOFLO), D.RESULTFOLDER, "", D.FROMDATE,
                 D.TODATE);
}

// One flow step (prepare, iterate, finish, next time); sets LENDSIM or the
// exit code when the simulation is to end.
void flow_step(DriverState& D) {
    const int mode = DRIVER_MODULE::IRUNTYPE;
    D.NFLOWSTEP += 1;
    M_MAIN_INFO::ITIMESTEP += 1;
    CFN_MJD2DATEHMS(D.currentTime, D.IDATE, D.IHOUR, D.IMINUTE, D.ISECOND);
    const bool uz = uz_runs();
    if (uz) driver::uz_heads(D.IGRID);

    if (D.LSTS) {
        // The first flow step of a surface-water period is the one a repeat
        // of the period goes back to.
        if (D.KL.LFIRSTKRVSTEP) D.LSAVESTATE = true;
        OSD_CHDIR(D.WDGVSUB);
        GWF2BAS7_GETOC(D.IOCUNIT);
        if (D.LGVSTS) STS2SAVERESTORE(D.currentTime, D.LSAVESTATE, D.LRESTORESTATE, 1, D.IOCUNIT);
        if (mode == 3) {
            OSD_CHDIR(D.WDVDXSUB);
            driver::surface_water_sides()->uz_saverestore(D.LSAVESTATE, D.LRESTORESTATE);
        } else if (mode == 2) {
            driver::uz_saverestore(D.WDVDXSUB, D.LSAVESTATE, D.LRESTORESTATE);
        }
    }

    GV2005_PREPARETIMESTEP(D.currentTime, D.LSAVESTATE, D.IRET);
    OSD_CHDIR(D.WDGVSUB);
    GV2005_INITTIMESTEP(D.currentTime, D.IRET, D.LPEREND);
    if (D.IRET != 0) D.IEXITCODE = kExitInitTimeStep;
    GV2005_GETENDOFCURRENTTIMESTEP(D.endOfCurrentTimeStep, D.IRET);
    if (D.IRET != 0) D.IEXITCODE = kExitEndOfTimeStep;
    if (D.endOfCurrentTimeStep == D.nodataTime) DRIVERCHK(false, "endOfCurrentTimeStep = nodataTime");
    if (VUV7MPIMASTERWRITE()) GV2005_WRITETIMESTEP(D.NFLOWSTEP, D.IDATE, D.IHOUR, D.IMINUTE, D.ISECOND);
    if (uz && D.IEXITCODE == kExitNone) {
        driver::uz_init_step(D.WDVDXSUB, D.endOfCurrentTimeStep - D.currentTime, D.IVDXITER);
    }
    if (const std::function<void(int)>& observe = driver_read_observer(); observe && D.IEXITCODE == kExitNone) {
        observe(D.NFLOWSTEP);
    }

    const bool converged = outer_iterations(D);
    if (!converged || D.IEXITCODE != kExitNone) return;

    // Finish the step.
    OSD_CHDIR(D.WDGVSUB);
    GV2005_FINISHTIMESTEP(D.IRET, D.LMAXITER, D.NNOTCONV);
    if (D.IRET != 0) D.IEXITCODE = kExitFinishTimeStep;
    if (mode == 3) driver::korvel_after_flow_step(D.IGRID, D.KRV, D.endOfCurrentTimeStep - D.currentTime);
    if (const std::function<void()>& observe = driver_step_observer(); observe) observe();
    if (uz) driver::uz_finish_step(D.WDVDXSUB, D.currentTime);
    if (D.LPEREND) period_series(D);
    if (D.IEXITCODE != kExitNone) {
        D.LENDSIM = true;
        return;
    }
    GWF2BAS7_GETOC(D.IOCUNIT);
    if (D.LGVSTS) STS2SAVERESTORE(D.currentTime, D.LSAVESTATE, D.LRESTORESTATE, 2, D.IOCUNIT);
    if (D.KL.LFIRSTKRVSTEP) {
        D.LSAVESTATE = false;
        D.KL.LFIRSTKRVSTEP = false;
        D.LRESTORESTATE = false;
    }

    // The next time.
    GV2005_GETBEGINOFNEXTTIMESTEP(D.beginOfNextTimeStep, D.IRET);
    if (D.IRET == M_GV2005_MAIN::kLastStep) {
        D.LENDSIM = true;
        D.IRET = 0;
    } else if (D.IRET != 0) {
        D.IEXITCODE = kExitFinishTimeStep;
        D.LENDSIM = true;
        return;
    }
    D.currentTime = D.beginOfNextTimeStep == D.nodataTime ? D.nodataTime : D.beginOfNextTimeStep;
    if (D.currentTime == D.nodataTime && mode != 1) D.LENDSIM = true;
}

// Flow steps until the simulation ends. With the surface-water model the
// flow steps run within its steps: each surface-water step starts at the
// time it names, runs the flow steps that start before its end, and ends
// with the answer to the surface-water model; its next signal (or its
// finished file) decides whether the simulation goes on.
void time_loop(DriverState& D) {
    const bool surface_water = DRIVER_MODULE::IRUNTYPE == 3;
    if (surface_water) D.currentTime = driver::korvel_start_step(D.IGRID, D.KRV, D.KL);
    for (;;) {
        flow_step(D);
        if (!surface_water) {
            if (!D.LENDSIM && D.IEXITCODE == kExitNone) continue;
            return;
        }
        if (D.currentTime < D.KL.endOfCurrentTimeStepKorvel && !D.LENDSIM && D.IEXITCODE == kExitNone) continue;
        if (D.IEXITCODE != kExitNone) return;
        driver::korvel_end_step(D.KRV, D.KL, D.WDVDXSUB, D.LDKT, D.currentTime, D.LENDSIM);
        if (D.LENDSIM) return;
        D.currentTime = driver::korvel_start_step(D.IGRID, D.KRV, D.KL);
    }
}

void end_simulation(DriverState& D) {
    OSD_CHDIR(D.WDGVSUB);
    if (D.LPEST) PEST1_DEALLOCATE();
    if (D.IEXITCODE == kExitNone) {
        GV2005_FINISHSIMULATION(D.IRET);
        if (D.IRET != 0) D.IEXITCODE = kExitFinishSimulation;
        if (uz_runs()) driver::uz_finish_simulation(D.WDVDXSUB);
    }
    OSD_CHDIR(D.ROOTDIR);
    TSERIE1WRITE(1, D.LSIMSTEADY, static_cast<double>(D.HEADNOFLO), D.RESULTFOLDER, "", D.FROMDATE,
                 D.TODATE);
    TSERIE1CLOSE();
    CFN_RTT_LIST(0);
    driver::korvel_release();
    if (D.IEXITCODE != kExitNone) {
        listing_out::master(fio::list_record({"ERROR, exit code: ", D.IEXITCODE}));
        vesk::stop_together(kStatusEntryFailed);
    }
    if (D.NNOTCONV > 0) {
        listing_out::master(fio::list_record({"FAILED TO MEET SOLVER CONVERGENCE CRITERIA ", D.NNOTCONV, " TIME(S)"}));
    }
    VESK_UTL::VESK_UTL_CLOSEUNITS();
}

void simulation(DriverState& D, int isub) {
    D.WDGVSUB = D.WDGV;
    D.SUBMODEL.clear();
    if (D.LRUN) {
        if (D.NSUB > 0) {
            const std::string name = text_fields::rtrim(D.SUBNAMES[static_cast<std::size_t>(isub - 1)]);
            D.SUBMODEL = name;
            D.WDGVSUB = text_fields::rtrim(D.WDGV) + D.SLASH + name + D.SLASH + "gv2005_tmp";
            char count[64];
            std::snprintf(count, sizeof count, " (%03d/%03d)", isub, D.NSUB);
            VESK_UTL::VESK_UTL_PRINTTEXT(std::string(50, '+'), 1);
            VESK_UTL::VESK_UTL_PRINTTEXT(" Computing for submodel: " + name + count, 1);
            VESK_UTL::VESK_UTL_PRINTTEXT(std::string(50, '+'), 1);
        } else {
            D.WDGVSUB = text_fields::rtrim(D.WDGV) + D.SLASH + "gv2005_tmp";
        }
        OSD_S_FILENAME(D.WDGVSUB);
    }
    M_MAIN_INFO::ITIMESTEP = 1;
    D.IRET = 0;
    D.currentTime = D.nodataTime;
    D.LENDSIM = false;
    D.LSAVESTATE = false;
    D.LRESTORESTATE = false;
    D.IEXITCODE = kExitNone;
    // The translator puts the unsaturated zone's input in "vadorex" beside
    // "gv2005_tmp"; without the unsaturated zone the folder stays as it was.
    if (!D.LRUN) {
        D.WDVDXSUB = D.WDVDX;
    } else if (D.LVDX) {
        D.WDVDXSUB = text_fields::rtrim(D.WDVDX) + D.SLASH;
        if (D.NSUB > 0) D.WDVDXSUB += D.SUBMODEL + D.SLASH;
        D.WDVDXSUB += "vadorex";
        OSD_S_FILENAME(D.WDVDXSUB);
    }

    D.WDVDXINPUT.clear();
    // The estimation read for this submodel while its pass translated it,
    // and the grid it was read against.
    if (D.LRUN && static_cast<std::size_t>(isub) <= submodel_estimations().size()) {
        SubmodelEstimation& kept = submodel_estimations()[static_cast<std::size_t>(isub - 1)];
        PESTVAR::CURRENT = std::move(kept.state);
        D.PESTGRID = std::move(kept.grid);
    }

    // Under parameter estimation the simulation runs again until the
    // estimation has finished.
    for (;;) {
        init_components(D);
        if (!D.LENDSIM && D.IEXITCODE == kExitNone) time_loop(D);
        end_simulation(D);
        if (!D.LPEST) break;
        OSD_CHDIR(D.ROOTDIR);
        if (ZOR_PEST::PESTNEXT(D.LSIMSTEADY, D.RESULTFOLDER)) break;
        // The next run opens the flow model's files afresh.
        fio::close_all();
        M_MAIN_INFO::ITIMESTEP = 1;
        D.IRET = 0;
        D.currentTime = D.nodataTime;
        D.LENDSIM = false;
        D.LSAVESTATE = false;
        D.LRESTORESTATE = false;
        D.IEXITCODE = kExitNone;
    }
}

}  // namespace

namespace driver {

void set_step_observer(std::function<void()> observer) { driver_step_observer() = std::move(observer); }

void set_read_observer(std::function<void(int)> observer) { driver_read_observer() = std::move(observer); }

void namfile_command(const std::string& namfile, std::string& workdir, std::string& command) {
    const std::string name = text_fields::rtrim(namfile);
    const std::size_t cut = name.find_last_of("/\\");
    workdir = cut == std::string::npos ? std::string(".") : name.substr(0, cut == 0 ? 1 : cut);
    const std::string own = cut == std::string::npos ? name : name.substr(cut + 1);
    command = "\"" + own + "\"";
}

}  // namespace driver

int DRIVER() {
    DriverState D;
    // A run starts from a fresh estimation state and a fresh run-file
    // translator, also when a process runs several models one after the
    // other.
    ZOR_PEST::PEST_RESET();
    submodel_estimations().clear();
    ZOR_RF2GV::RESET();

    bool lserial = true;
    VUV7MPIINI1(lserial);
    VUV7MPIACTIVE(D.LPARALLEL);
    VUV7MPIBARRIER();

    D.nodataTime = CFN_MJD_NODATA();
    CFN_VCL_SET("", D.IVCL);

    OSD_GETCWD(D.ROOTDIR);
    D.ROOTDIR = text_fields::rtrim(D.ROOTDIR);
    D.WDGV = D.WDVDX = D.WDKRV = D.ROOTDIR;
    VESK_UTL::VESK_UTL_GETSLASH(D.SLASH);

    CFN_VCL_NARG(D.IVCL, D.NARG);
    if (D.NARG == 0) {
        usage();
        VUV7MPIFINALIZE();
        return 0;
    }

    merge_switches(D);
    if (D.MERGEONLY) {
        VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE(text_fields::rtrim(D.MERGEFILE), D.IDELETE);
        VUV7MPIFINALIZE();
        return 0;
    }
    wire_estimation();
    ZOR_RF2GV::read_estimation_block = [](int iurun, int& lineno, VESK_VGF::VGFOBJECT& grid, int npar, int nlay,
                                              const std::string& root) {
        ZOR_PEST::PEST1INIT(0, "", 0, root, root, grid, npar, iurun, nlay, &lineno);
        submodel_estimations().push_back({std::exchange(PESTVAR::CURRENT, PESTVAR::ESTIMATION{}), grid});
    };
    first_word(D);

    components_file(D);

    parameter_estimation_switch(D);
    run_mode(D);

    // A name file is one simulation (no submodels).
    for (int isub = 1; isub <= std::max(D.NSUB, 1); ++isub) {
        // The master of a partitioned run records the rasters of the
        // submodel, lists them at its end and merges them when asked.
        VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE_INIT();
        simulation(D, isub);
        OSD_CHDIR(D.ROOTDIR);
        VUV_VESK_UTL::VUV_VESK_UTL_WRITE_VGFMERGEFILE(D.WDGVSUB, D.MERGEFILE);
        if (D.LMERGE && D.LPARALLEL) VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE(text_fields::rtrim(D.MERGEFILE), D.IDELETE);
    }

    OSD_CHDIR(D.ROOTDIR);
    TIMING_STAT();
    VUV7MPIFINALIZE();
    return 0;
}
