// The driver's start-up: the command line, the run or name file, the
// components file, the estimation switch and the run mode.
#include "driver.hpp"

#include <algorithm>
#include <cstdio>
#include <array>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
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
#include "utl7.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_partition.hpp"
#include "vuv_vesk_utl.hpp"
#include "text_fields.hpp"


using DRIVER_MODULE::DRIVERCHK;

namespace driver_detail {

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

void usage() {
    listing_out::master("");
    listing_out::master("Driver program valid arguments:");
    listing_out::master(" 1: <Vesk run-file> <optional subdomain number>");
    listing_out::master(" 2: <Gravlon-2005 nam-file>");
    listing_out::master(" 3: -components <components steering file>");
    listing_out::master(" 4: -pksmergevgf <VUV merge VGF file>");
    listing_out::master(" 5: -pksmergevgfdelete <VUV merge VGF file and deletes them>");
    listing_out::master(" 6: <Gravlon-2005 nam-file> -vpest <Gravlon-2005 pst-file>");
}

// The merge switches take the word after them off the command line.
void merge_switches(DriverState& D) {
    std::array<std::string, 1> value{};
    int iarg = 0;
    CFN_VCL_FNDC(D.IVCL, iarg, "-pksmergevgfdelete", true, value, 1);
    bool found = iarg > 0;
    if (found) {
        D.IDELETE = 1;
    } else {
        CFN_VCL_FNDC(D.IVCL, iarg, "-pksmergevgf", true, value, 1);
        found = iarg > 0;
        D.IDELETE = 0;
    }
    if (!found) return;
    D.MERGEFILE = value[0];
    if (!blank(D.MERGEFILE)) {
        D.MERGEFILE.erase(0, D.MERGEFILE.find_first_not_of(' '));
        if (D.MERGEFILE[0] != '-') {
            D.MERGEONLY = true;
            return;
        }
    }
    D.LMERGE = true;
}

// A run file is translated into a name file and package files below its
// output folder; the flow model then runs in that folder's "gv2005_tmp".
// The words after a run file: none, or the reaction to an error (0 waits
// for Enter, 1 stops at once) and the submodel to simulate (0 every one).
// Any other word would be dropped without a word, and the run would be
// another than the one asked for: refused, saying what the words mean.
void check_run_file_words(const DriverState& D) {
    int now = 0;
    CFN_VCL_NARG(D.IVCL, now);  // the merge switches are off the list by now
    const std::string usage = "the command line of a run file takes two numbers after it, or none: the reaction to "
                              "an error (0 to wait for Enter, 1 to stop at once) and the submodel to simulate (0 for "
                              "every one, or its number)";
    std::vector<std::string> extra;
    for (int i = 2; i <= now; ++i) {
        std::string w;
        int len = 0;
        CFN_VCL_ARG(D.IVCL, i, w, len);
        extra.push_back(text_fields::rtrim(w));
    }
    if (extra.empty()) return;
    if (extra.size() != 2) {
        std::string given;
        for (const std::string& w : extra) given += (given.empty() ? "\"" : " \"") + w + "\"";
        vesk::stop(1, "Error: " + usage + "; after " + D.WORD1 + " it holds " + given);
    }
    const auto integer = [](const std::string& w, int& v) {
        std::size_t used = 0;
        try {
            v = std::stoi(w, &used);
        } catch (const std::exception&) {
            return false;
        }
        return used == w.size();
    };
    int pause = 0, sub = 0;
    if (!integer(extra[0], pause) || (pause != 0 && pause != 1))
        vesk::stop(1, "Error: the reaction to an error \"" + extra[0] + "\" after " + D.WORD1 + " is neither 0 nor 1: " +
                          usage);
    if (!integer(extra[1], sub) || sub < 0)
        vesk::stop(1, "Error: the submodel \"" + extra[1] + "\" after " + D.WORD1 + " is no number of 0 or more: " + usage);
}

void run_file(DriverState& D) {
    check_run_file_words(D);
    D.GVCOMMAND = "-runfile \"" + D.WORD1 + "\"";
    if (D.NARG == 3) {
        std::string w2, w3;
        int len = 0;
        CFN_VCL_ARG(D.IVCL, 2, w2, len);
        CFN_VCL_ARG(D.IVCL, 3, w3, len);
        D.GVCOMMAND = text_fields::rtrim(D.GVCOMMAND) + " -rfopt " + text_fields::rtrim(w2);
        D.GVCOMMAND = text_fields::rtrim(D.GVCOMMAND) + " " + text_fields::rtrim(w3);
    }
    std::string outfolder;
    std::array<float, 4> window{};
    std::string dxcroot;
    bool lrun = D.LRUN;
    bool lvdx = false;
    RF2GV_PRG(lrun, D.LPEST, D.LMERGE, D.GVCOMMAND, lvdx, D.SUBNAMES, D.NSUB, 1000, outfolder, window, dxcroot, 0);
    D.LVDX = lvdx;
    OSD_S_FILENAME(outfolder);
    D.WDGV = text_fields::rtrim(outfolder);
    if (D.LVDX) D.WDVDX = D.WDGV;
}

void first_word(DriverState& D) {
    int len = 0;
    CFN_VCL_ARG(D.IVCL, 1, D.WORD1, len);
    D.WORD1 = text_fields::rtrim(D.WORD1);
    D.LNAM = VESK_UTL::VESK_UTL_HAS_EXT(D.WORD1, "nam");
    D.LRUN = VESK_UTL::VESK_UTL_HAS_EXT(D.WORD1, "run");
    LRUNFILE = D.LRUN;
    if (!D.LNAM && !D.LRUN) return;

    D.LGV = true;
    if (D.LRUN) {
        run_file(D);
        return;
    }

    std::string workdir;
    std::string command;
    driver::namfile_command(D.WORD1, workdir, command);
    D.GVCOMMAND = command;
    OSD_S_FILENAME(workdir);
    D.WDGV = text_fields::rtrim(workdir);
}

// The components steering file switches components on; only when the
// command line names one.
void components_file(DriverState& D) {
    int icomp = 0;
    CFN_VCL_FND(D.IVCL, icomp, "-components", false);
    if (icomp <= 0) return;
    std::array<std::string, 1> value{};
    CFN_VCL_FNDC(D.IVCL, icomp, "-components", true, value, 1);
    driver::Components C;
    C.LGV = D.LGV;
    C.LVDX = D.LVDX;
    C.WDGV = D.WDGV;
    C.WDVDX = D.WDVDX;
    C.WDKRV = D.WDKRV;
    driver::read_components(value[0], C, D.COMMENTCHAR[0], D.CONTINUECHAR[0], D.LPEST, D.LMERGE);
    D.LCOMPFILE = true;
    D.COMPFILE = text_fields::rtrim(value[0]);
    D.LGV = C.LGV;
    D.LVDX = C.LVDX;
    D.LDKT = C.LDKT;
    D.LKRV = C.LKRV;
    D.LSTS = C.LSTS;
    D.LGVSTS = C.LGVSTS;
    D.WDGV = text_fields::rtrim(C.WDGV);
    D.WDVDX = text_fields::rtrim(C.WDVDX);
    D.WDKRV = text_fields::rtrim(C.WDKRV);
    if (C.LGV) D.GVCOMMAND = C.GVCOMMAND;
    D.KRV.KRVRECORD = C.KRVRECORD;
    D.KRV.WDKRV = D.WDKRV;
    D.KRV.NHRIVSYS = C.NHRIVSYS;
    D.KRV.HRIVSYS = C.HRIVSYS;
    D.KRV.NWRIVSYS = C.NWRIVSYS;
    D.KRV.WRIVSYS = C.WRIVSYS;
    D.KRV.LDKT = C.LDKT;
    D.KRV.IPRIVSYS = C.IPRIVSYS;
    D.KRV.ISRIVSYS = C.ISRIVSYS;
    D.KRV.ITRIVSYS = C.ITRIVSYS;
    D.KRV.IBDRNSYS = C.IBDRNSYS;
    D.KRV.IODRNSYS = C.IODRNSYS;
}

void parameter_estimation_switch(DriverState& D) {
    if (!D.LNAM && !D.LCOMPFILE) return;
    D.LVPESTLOOKED = true;
    D.LPEST = false;
    std::array<std::string, 1> value{};
    int iarg = 0;
    CFN_VCL_FNDC(D.IVCL, iarg, "-vpest", true, value, 1);
    if (iarg <= 0) return;
    D.LPEST = true;
    D.VPESTFILE = text_fields::rtrim(value[0]);
    listing_out::master("");
    listing_out::master("running with VPEST using:");
    listing_out::master(D.VPESTFILE);
    listing_out::master("");
    // Checked before the model is set up, which can take long; every
    // process finds the same answer, so they stop together.
    if (!D.VPESTFILE.empty() && !fio::exists(fio::resolve_input_path(D.VPESTFILE)))
        vesk::stop_together(1, "Can not find vpest file: [" + D.VPESTFILE + "]");
}

// What the estimation needs of the flow model: its array reader for the
// zones of the estimation file, its raster writer, the own part of the grid.
void wire_estimation() {
    ZOR_PEST::services.read_array = [](std::span<float> a, const std::string& name, int nrow, int ncol, int in,
                                       int iout) { U2DREL(a, name, nrow, ncol, 0, in, iout); };
    ZOR_PEST::services.write_raster = [](const std::string& fname, std::span<const double> x, int ncol, int nrow,
                                         double nodata, int iout) { MET1WRTVGF(fname, x, ncol, nrow, nodata, iout); };
    ZOR_PEST::services.own_part = [](int& nrow, int& ncol, double& xmin, double& xmax, double& ymin, double& ymax) {
        GWF2MET1VUV_GETCRD(nrow, ncol, xmin, xmax, ymin, ymax);
    };
}

void run_mode(DriverState& D) {
    DRIVER_MODULE::IRUNTYPE = DRIVER_MODULE::DRIVERGETRUNTYPE(D.LGV, D.LVDX, D.LDKT, D.LKRV, D.LSTS, D.COMPFILE);
    std::string text = "Running mode: " + DRIVER_MODULE::runtype_name(DRIVER_MODULE::IRUNTYPE);
    if (D.LPARALLEL) text += " (Parallel Krylov Solver activated)";
    listing_out::master(std::string(79, '*'));
    listing_out::master(" " + text);
    listing_out::master(std::string(79, '*'));
    if (D.LSTS && !D.LGVSTS) DRIVERCHK(false, "GRAVLON state-save not activated.");
    if (D.LGVSTS && !D.LSTS) DRIVERCHK(false, "GRAVLON state-save activated.");
    // Run mode 3 couples this program's own unsaturated-zone and solute
    // models unless other sides were set before the run.
    if (DRIVER_MODULE::IRUNTYPE == 3 && driver::surface_water_sides() == nullptr)
        driver::set_surface_water_sides(driver::model_sides());
}

}  // namespace driver_detail
