#pragma once
// The driver's run state and its start-up: the command line, the
// components file, the estimation switch and the run mode.
#include <string>
#include <vector>

#include "driver_korvel.hpp"
#include "vesk_vgf_lib.hpp"

namespace driver_detail {

// The run state of the driver for the whole run.
struct DriverState {
    int IVCL = 0;
    int NARG = 0;
    std::string ROOTDIR;
    std::string SLASH;
    std::string COMMENTCHAR = "!";
    std::string CONTINUECHAR = "\\";
    std::string WDGV, WDVDX, WDKRV;
    std::string MERGEFILE;
    int IDELETE = 0;
    bool LMERGE = false;
    bool MERGEONLY = false;  // a merge list on the command line: merge it, run nothing
    std::string WORD1;
    bool LRUN = false;
    bool LNAM = false;
    std::string GVCOMMAND;
    int NSUB = 0;
    std::vector<std::string> SUBNAMES;
    bool LPEST = false;
    bool LVPESTLOOKED = false;  // "-vpest" was looked for (a name file or a components file)
    bool LCOMPFILE = false;     // a components file was read
    std::string COMPFILE;       // its name as the command line gives it
    std::string VPESTFILE;
    VESK_VGF::VGFOBJECT PESTGRID;  // the estimation's model grid
    bool LGV = false, LVDX = false, LDKT = false, LKRV = false, LSTS = false;
    bool LGVSTS = false;
    bool LPARALLEL = false;
    // The surface-water record's options and the surface-water rhythm.
    driver::KorvelOptions KRV;
    driver::KorvelLoop KL;
    double nodataTime = 0.0;

    // One simulation.
    std::string WDGVSUB, WDVDXSUB;
    std::string WDVDXINPUT;  // the unsaturated zone's own input folder under estimation
    int IGRID = 1;
    int NGRIDS = 0;
    int IRET = 0;
    bool LOK = true;
    std::string RESULTFOLDER, VPESTPFOLDER;
    std::string SUBMODEL;           // name of the current submodel, blank without submodels
    std::string FROMDATE, TODATE;   // date words of the last finished stress period
    bool LLPF = false;
    // The unsaturated zone's iteration counter within a flow step.
    int IVDXITER = 0;
    bool LSIMSTEADY = false;
    float HEADNOFLO = 0.0f;

    // The time loop.
    double currentTime = 0.0;
    double endOfCurrentTimeStep = 0.0;
    double beginOfNextTimeStep = 0.0;
    bool LENDSIM = false;
    bool LSAVESTATE = false;
    bool LRESTORESTATE = false;
    int IOCUNIT = 0;
    int NFLOWSTEP = 0;
    int IDATE = 0, IHOUR = 0, IMINUTE = 0, ISECOND = 0;
    bool LPEREND = false;
    bool LMAXITER = false;
    bool LCONVGV = false;
    int IEXITCODE = 0;
    int NNOTCONV = 0;
};

// Whether S holds nothing but blanks.
bool blank(const std::string& s);

// The command-line help, shown when the driver is started without
// arguments.
void usage();
// The merge switches of the command line; a merge list alone only merges.
void merge_switches(DriverState& D);
// The parameter-estimation hooks of the flow model and the run file.
void wire_estimation();
// The first argument: a run file, a name file or a components file.
void first_word(DriverState& D);
// The models of a components file and their folders.
void components_file(DriverState& D);
// Parameter estimation asked for on the command line or in the run file.
void parameter_estimation_switch(DriverState& D);
// The run mode from the models that take part, on the console.
void run_mode(DriverState& D);

}  // namespace driver_detail
