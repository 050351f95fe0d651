/*
 * Reads the keys of para_sim.inp into the shared control record that tvkctrl() returns, checks
 * their ranges and derives the dependent choices and step lengths. READPAR opens the file and runs
 * the parts in a fixed order, since later ones use what earlier ones set: the time frame needs
 * TERVIK_OPT, the raster grid needs POSTVDX_OPT and VGF_PER. One Reader goes through the parts
 * that check ranges and counts the failed checks, so that a single run can report several of them.
 * Combinations that cannot run return at once with IERR -1; counted errors give IERR -1 only at
 * the end.
 */
#include <filesystem>
#include "readpar.hpp"

#include <cmath>
#include <string>

#include "convt.hpp"
#include "fio_units.hpp"
#include "partab.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

// The file name handed to the range checks, without its extension.
constexpr const char* kFile = "para_sim";

// An empty string counts as blank too; a tab does not, as only spaces are passed over.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

long nint(double x) { return static_cast<long>(std::lround(x)); }  // halves away from zero

// Collects range errors instead of stopping on the first. The methods write straight into the
// control record, so a refused value may already stand there when nerr goes up; READPAR tests nerr
// after the last part and ends the run.
struct Reader {
    int nerr = 0;

    void check_int(int& v, int lo, int hi, int action, const char* name, const char* descr) {
        // The 0 stands where the readers of record files pass a line number: a key has none.
        if (!CTRL_INT(kFile, 0, v, lo, hi, action, name, descr)) ++nerr;
    }
    void check_real(float v, float lo, float hi, int action, const char* name, const char* descr) {
        if (!CTRL_REAL(kFile, 0, v, lo, hi, action, name, descr)) ++nerr;
    }
    // An integer key read only when given: a blank value keeps the member.
    void int_if(const char* key, int& m, int lo, int hi, const char* descr = "message control",
                const char* name = nullptr) {
        std::string v = GETPARAMETERVALUE(key);
        if (blank(v)) return;
        // The member itself serves as the default, so the caller has to preset it before the call;
        // whatever it held stays when the key is blank, and no range check is made then.
        m = RD_INT(key, v, m);
        // The check may report under another name than the key: dqgrvfdh_opt is reported as
        // dqgrvfdh.
        check_int(m, lo, hi, 3, name ? name : key, descr);
    }
    // An integer key always parsed: a blank value gives the default (W12).
    void int_always(const char* key, int& m, int def, int lo, int hi, const char* name, const char* descr) {
        // Unlike int_if, the check below also runs on the default, so a default outside lo..hi
        // makes the key in effect compulsory.
        m = RD_INT(key, GETPARAMETERVALUE(key), def);
        check_int(m, lo, hi, 3, name, descr);
    }
    void real_always(const char* key, float& m, float def, float lo, float hi, int action, const char* name,
                     const char* descr) {
        m = RD_REA(key, GETPARAMETERVALUE(key), def);
        check_real(m, lo, hi, action, name, descr);
    }
    void dbl_always(const char* key, double& m, double def, float lo, float hi, int action, const char* name,
                    const char* descr) {
        m = RD_DBL(key, GETPARAMETERVALUE(key), def);
        // The value is narrowed to float for the check only, as the bounds are floats; the member
        // keeps its double precision.
        check_real(static_cast<float>(m), lo, hi, action, name, descr);
    }
};

// The model choices and their options: vegetation, evaporation, stresses,
// post-processing, coupling and sub-steps. False on a combination that
// cannot run.
bool readpar_model_options(Reader& r, TVKCTRL_T& c, int& IERR) {
    c.VEGETATION_MDL = 1;
    r.int_if("vegetation_mdl", c.VEGETATION_MDL, 1, 3);
    // Choice 2 is accepted but runs as 3, so the code below meets only 1 or 3.
    if (c.VEGETATION_MDL == 2) c.VEGETATION_MDL = 3;
    if (c.VEGETATION_MDL == 1) {
        // With vegetation model 1 the only value accepted for this key is 1. With model 3 the key
        // is not read at all and the evaporation model is 3, so 2 never comes out of this reader.
        c.EVAPOTRANSPIRATION_MDL = 1;
        r.int_if("evapotranspiration_mdl", c.EVAPOTRANSPIRATION_MDL, 1, 1);
    } else {
        c.EVAPOTRANSPIRATION_MDL = 3;
    }
    c.OXYGENSTRESS_MDL = 1;
    r.int_if("oxygenstress_mdl", c.OXYGENSTRESS_MDL, 0, 4);
    c.INDIRECTDAMAGE_MDL = 0;
    r.int_if("indirectdamage_mdl", c.INDIRECTDAMAGE_MDL, 0, 1);
    // The default follows the evaporation model chosen above: 1 with model 3, otherwise 0. A given
    // value replaces it, within 0..3.
    c.SOILEVAPORATION_MDL = c.EVAPOTRANSPIRATION_MDL == 3 ? 1 : 0;
    {
        std::string v = GETPARAMETERVALUE("soilevaporation_mdl");
        if (!blank(v)) c.SOILEVAPORATION_MDL = RD_INT("soilevaporation_mdl", v, c.SOILEVAPORATION_MDL);
        r.check_int(c.SOILEVAPORATION_MDL, 0, 3, 3, "soilevaporation_mdl", "message control");
    }
    r.int_if("interception_mdl", c.INTERCEPTION_MDL, 0, 1);

    bool read_o2 = true;
    // As a component of the solute model the run has a fixed post-processing choice, and
    // postvdx_opt is not read; postvdxO2_opt still is.
    if (c.LDEKANTO) {
        c.POSTVDX_OPT = 1;
        c.POSTVDXO2_OPT = 1;
    } else {
        c.POSTVDX_OPT = 0;
        r.int_if("postvdx_opt", c.POSTVDX_OPT, 0, 2);
        // A vegetation model above 1 needs post-processing: 0, given or by default, becomes 2,
        // while a given 1 is kept.
        if (c.VEGETATION_MDL > 1 && c.POSTVDX_OPT == 0) c.POSTVDX_OPT = 2;
        c.POSTVDXO2_OPT = 1;
        read_o2 = c.POSTVDX_OPT >= 1;
    }
    if (read_o2) r.int_if("postvdxO2_opt", c.POSTVDXO2_OPT, 1, 11);
    r.int_if("infiltration_mdl", c.INFILTRATION_MDL, 0, 1);
    // Infiltration model 1 raises a 0 to 2 in the same way. This has to follow the reading of
    // postvdx_opt, which would otherwise overwrite it.
    if (c.INFILTRATION_MDL == 1 && c.POSTVDX_OPT == 0) c.POSTVDX_OPT = 2;
    c.POSTVDX_TIM = 0;
    r.int_if("postvdx_tim", c.POSTVDX_TIM, 0, 2);
    c.SUBIRRIGATION_MDL = 0;
    r.int_if("subirrigation_mdl", c.SUBIRRIGATION_MDL, 0, 1);
    c.TERVIK_OPT = 0;
    r.int_if("tervik_opt", c.TERVIK_OPT, -2, 1);
    if (c.LDEKANTO && c.TERVIK_OPT != 0) {
        // The solute model's step (task 41) post-processes the step; the
        // model's own step end would do it a second time, with no length.
        con_line(ld("tervik_opt in para_sim.inp must be 0 when the solute model runs as a component"));
        ++r.nerr;
    }
    // Without the model's own time control (0) subirrigation is refused at once, and period output
    // is off by default; any other value turns it on by default. The key outputperiod_opt, read
    // after this, can still override either default.
    if (c.TERVIK_OPT == 0) {
        if (c.SUBIRRIGATION_MDL > 0) {
            con_line(ld("KVL-coupling not compatible with aubirrigation "));
            IERR = -1;
            return false;
        }
        c.OUTPUTPERIOD_OPT = 0;
    } else {
        c.OUTPUTPERIOD_OPT = 1;
    }
    r.int_if("outputperiod_opt", c.OUTPUTPERIOD_OPT, 0, 1);
    c.SALTSTRESS_MDL = 0;
    r.int_if("saltstress_mdl", c.SALTSTRESS_MDL, 0, 1);
    if (c.LDEKANTO) {
        c.SAVERESTORE_OPT = 2;
    } else {
        c.SAVERESTORE_OPT = 0;
        r.int_if("save&restore_opt", c.SAVERESTORE_OPT, 0, 2);
    }
    c.IGSTEP = 1;
    r.int_if("igstep", c.IGSTEP, 1, 2);
    c.IPSTEP = 1;
    r.int_if("ipstep", c.IPSTEP, 1, 6);
    // The range check above lets 1..6 through, so the two unsupported values inside that range are
    // refused here by themselves, and the run ends without reading further.
    if (!blank(GETPARAMETERVALUE("ipstep")) && (c.IPSTEP == 4 || c.IPSTEP == 5)) {
        std::string l1 = " ipstep = " + fmt1("I2", c.IPSTEP) + " is not supported";
        con_line(l1);
        con_line(" Choose 1,2,3, or 6");
        log_line(l1);
        log_line(" Choose 1,2,3, or 6");
        log_close();
        IERR = -1;
        return false;
    }
    c.CONDUC_EBS = 2e-09;
    {
        std::string v = GETPARAMETERVALUE("conduc_ebs");
        if (!blank(v)) {
            c.CONDUC_EBS = RD_DBL("conduc_ebs", v, c.CONDUC_EBS);
            // The check sits inside the branch for a given value; the preset 2e-09 needs none.
            r.check_real(static_cast<float>(c.CONDUC_EBS), 1e-32f, 1.0f, 2, "conduc_ebs", "critical conductivity eact");
        }
    }
    c.CLOCKTIME = 0;
    r.int_if("clocktime", c.CLOCKTIME, 0, 1);
    c.SVAT_CSVDIGITS = 0;
    r.int_if("svat_csvdigits", c.SVAT_CSVDIGITS, 0, 1);
    c.SWNR_CSVDIGITS = 0;
    r.int_if("swnr_csvdigits", c.SWNR_CSVDIGITS, 0, 1);
    return true;
}

// Runoff by curve numbers is not offered: its input files must be absent.
bool readpar_no_curve_numbers(TVKCTRL_T& c, int& IERR) {
    // The first of the three files found ends the reading; the others are then not looked for.
    c.CNRUNOFF = 0;
    for (const char* f : {"slcn_svat.inp", "lusecn_svat.inp", "cn2_svat.inp"}) {
        if (fio::exists(f)) {
            std::string l = ld(std::string("CN file ") + f + " illegal presence");
            log_line(l);
            con_line(l);
            log_close();
            IERR = -1;
            return false;
        }
    }
    return true;
}

// The soil database folder, between quotes; a leading '$' is dropped.
void readpar_svat_path(TVKCTRL_T& c) {
    std::string v = GETPARAMETERVALUE("unsa_svat_path");
    std::string path;
    if (!blank(v)) {
        // The search starts at position 1 to pass over the opening quote, which is dropped without
        // being looked at. For example "$soil/db" in quotes gives soil/db; without a closing quote
        // the rest of the value is taken.
        auto q = v.find('"', 1);
        path = v.substr(1, q == std::string::npos ? std::string::npos : q - 1);
        if (!path.empty() && path[0] == '$') path.erase(0, 1);
    }
    // The path is padded with blanks to exactly 256 characters, and a longer one is cut there, so
    // users of it must expect trailing blanks. A blank key gives 256 blanks.
    path.resize(256, ' ');
    c.UNSA_SVAT_PATH = path;
}

// The simulated period, the time steps and the summer half-year.
void readpar_time_frame(Reader& r, TVKCTRL_T& c) {
    // The start year comes first because DYFUYR(IYBG) below sets the upper bound of the start day.
    r.int_always("iybg", c.IYBG, 0, 0, 9999, "iybg", "year NUMBER TO start calculations");
    if (c.TERVIK_OPT == 1) r.int_always("iyed", c.IYED, 0, 0, 9999, "iyed", "year NUMBER TO stop calculations");

    {
        std::string vi = GETPARAMETERVALUE("idbg");
        const char* key = nullptr;
        const char* descr = nullptr;
        std::string v;
        // When both are given idbg wins and tdbg is not read. The start has no default: with
        // neither key, one error is counted.
        if (!blank(vi)) {
            key = "idbg";
            descr = "day number to start calculations";
            v = vi;
        } else {
            v = GETPARAMETERVALUE("tdbg");
            if (!blank(v)) {
                key = "tdbg";
                descr = "time (d) to start calculations";
            }
        }
        if (key != nullptr) {
            double nd = DYFUYR(c.IYBG);
            c.TDBG = RD_DBL(key, v, c.TDBG);
            r.check_real(static_cast<float>(c.TDBG), 0.0f, static_cast<float>(nd), 3, key, descr);
        } else {
            ++r.nerr;
        }
    }
    // The stop time is read only when TERVIK_OPT is 1, as is the stop year above, whose DYFUYR
    // value bounds it. A blank tded leaves TDED as it was.
    if (c.TERVIK_OPT == 1) {
        std::string v = GETPARAMETERVALUE("tded");
        if (!blank(v)) {
            double nd = DYFUYR(c.IYED);
            c.TDED = RD_DBL("tded", v, c.TDED);
            r.check_real(static_cast<float>(c.TDED), 0.0f, static_cast<float>(nd), 3, "tdeb",
                         "(time (d) to stop calculations");
        }
    }

    r.dbl_always("dtgw", c.DTGW, 1.0, 0.01f, 100.0f, 2, "dtgw", "initial time interval");
    // A step below one day that nearly divides the day is made to divide it exactly, so that
    // rounded input does not drift. Given 0.333, n is 3, 3 * 0.333 misses 1 by 0.001, and the step
    // becomes 1/3. Given 0.3, n is also 3 but the miss is 0.1, so 0.3 stays.
    if (c.DTGW < 1.0) {
        long n = nint(1.0 / c.DTGW);
        if (n > 0 && std::fabs(1.0 - static_cast<double>(n) * c.DTGW) < 0.01) c.DTGW = 1.0 / static_cast<double>(n);
    }
    r.dbl_always("dtsw", c.DTSW, 0.05, 0.001f, 10.0f, 2, "dtsw", "time step for surface water");
    // The count must be taken after DTGW has been adjusted. A ratio of exactly one half still
    // rounds up to 1, as nint goes away from zero.
    c.NDTSW = c.DTSW > 0.0 ? static_cast<int>(nint(c.DTGW / c.DTSW)) : 0;
    // A sub-step longer than twice the step would round to no sub-step at
    // all; it is refused like any other range error.
    if (c.NDTSW < 1) {
        int n = c.NDTSW;
        r.check_int(n, 1, 2000000000, 3, "ndtsw", "number of surface water steps per dtgw");
        // Set to 1 after the refusal so that the division below stays defined while the remaining
        // keys are read.
        c.NDTSW = 1;
    }
    // The sub-step is recomputed to fit a whole number of times into the step. With DTGW 1, a
    // given 0.3 yields 3 sub-steps of 1/3, and the default 0.05 yields 20 of 0.05.
    c.DTSW = c.DTGW / c.NDTSW;
    r.dbl_always("dtga", c.DTGA, 6.944444e-05, 1e-05f, 0.001f, 2, "dtga", "time step for Green-Ampt");
    // The same scheme one level down, so DTSW must be final here: 0.05 over the default
    // 6.944444e-05 gives 720 Green-Ampt steps, and DTGA becomes 0.05 / 720.
    c.NDTGA = c.DTGA > 0.0 ? static_cast<int>(nint(c.DTSW / c.DTGA)) : 0;
    if (c.NDTGA < 1) {
        int n = c.NDTGA;
        r.check_int(n, 1, 2000000000, 3, "ndtga", "number of Green-Ampt steps per dtsw");
        c.NDTGA = 1;
    }
    c.DTGA = c.DTSW / c.NDTGA;
    r.real_always("Pnadga", c.PNADGA, 0.002f, 0.0001f, 0.005f, 3, "Pnadga", "adaptation criterion for Green-Ampt");

    // idbgsm and idedsm, when given, stand for tdbgsm and tdedsm.
    const char* kbeg = blank(GETPARAMETERVALUE("idbgsm")) ? "tdbgsm" : "idbgsm";
    c.TDBGSM = RD_DBL(kbeg, GETPARAMETERVALUE(kbeg), 91.0);
    r.check_real(static_cast<float>(c.TDBGSM), 0.0f, 366.0f, 3, kbeg, "day number begin summer");
    c.DHMXCV = 1e-05f;
    // Read only for a positive TERVIK_OPT; otherwise the preset above stands.
    if (c.TERVIK_OPT > 0)
        r.real_always("dhmxcv", c.DHMXCV, 1e-05f, 0.0f, 1000.0f, 3, "dhmxcv",
                      "criterium voor convergence Hvdx standalone version");
    const char* kend = blank(GETPARAMETERVALUE("idedsm")) ? "tdedsm" : "idedsm";
    c.TDEDSM = RD_DBL(kend, GETPARAMETERVALUE(kend), 270.0);
    r.check_real(static_cast<float>(c.TDEDSM), 0.0f, 366.0f, 3, kend, "day number end summer");
}

// Calibration factors, iteration counts and the switches of the exchange
// with groundwater.
void readpar_coefficients(Reader& r, TVKCTRL_T& c) {
    r.real_always("fact_beta2", c.CFBETA2, 1.0f, 0.0f, 100.0f, 3, "cfbeta2", "calibration factor of beta2");
    r.real_always("rcsoil", c.RCSOIL, 0.15f, 0.0f, 1000.0f, 3, "rcsoil", "refelection coeffeicient soil");
    r.real_always("co2", c.CO2, 404.21f, 0.0f, 1000.0f, 3, "co2", "co2 concentration");
    c.CFPOND = 1.0f;
    r.real_always("cfpond", c.CFPOND, 1.0f, 0.0f, 1000.0f, 3, "cfpond", "factor for ponding evap");

    c.ITERUR1 = 3;
    r.int_if("iterur1", c.ITERUR1, 1, 10000);
    c.ITERUR2 = 5;
    // The lower bound is the first count just read: with iterur1 = 8, a given iterur2 of 6 is out
    // of range.
    r.int_if("iterur2", c.ITERUR2, c.ITERUR1, 10000);
    // The working counts start equal to the ones read, so they must be copied after both keys.
    c.ITERUR1ACT = c.ITERUR1;
    c.ITERUR2ACT = c.ITERUR2;

    c.INFILIMSAT_OPT = 0;
    r.int_if("infilimsat_opt", c.INFILIMSAT_OPT, 0, 1, " ");
    c.DQGRVFDH_OPT = 1;
    r.int_if("dqgrvfdh_opt", c.DQGRVFDH_OPT, 0, 1, " ", "dqgrvfdh");
    c.GWASSIM_OPT = 0;
    r.int_if("gwassim_opt", c.GWASSIM_OPT, 0, 1, " ");
    c.SVAT_SAV = 0;
    r.int_always("svat_sav", c.SVAT_SAV, 0, 0, 10, "svat_sav", " ");
    r.int_always("vgf_per", c.VGF_PER, 0, 0, 10, "vgf_per", " ");
}

// The grid of the raster output; the post-processor's grids by depth take
// the same grid definition.
void readpar_raster_grid(Reader& r, TVKCTRL_T& c) {
    // Without raster output the grid is read only when post-processing is on and vgf_ncol is
    // given; otherwise the grid members are left untouched.
    if (!(c.VGF_PER > 0 || (c.POSTVDX_OPT != 0 && !blank(GETPARAMETERVALUE("vgf_ncol"))))) return;
    r.int_always("vgf_ncol", c.VGFNCOL, 0, 0, 999999, "vgf_ncol", " ");
    r.int_always("vgf_nrow", c.VGFNROW, 0, 0, 999999, "vgf_nrow", " ");
    // Fills the cell sizes along one axis. One element holds the uniform size, unless skey is 1:
    // then arr gets n elements, read from numbered keys such as vgf_dx1 and vgf_dx2. The uniform
    // size dkey is read and checked in both cases. The column and row counts must be known before
    // the calls.
    auto sizes = [&](const char* dkey, const char* skey, float& d, vesk::Array<double, 1>& arr, int n,
                     const char* descr) {
        r.real_always(dkey, d, -999.99f, 0.001f, 100000.0f, 2, dkey, descr);
        arr.allocate(1);
        arr(1) = d;
        int s = RD_INT(skey, GETPARAMETERVALUE(skey), -999);
        if (s == 1) {
            arr.allocate(n > 0 ? n : 0);
            for (int i = 1; i <= n; ++i) {
                std::string k = std::string(dkey) + std::to_string(i);
                arr(i) = RD_REA(skey, GETPARAMETERVALUE(k), -999.99f);
            }
        }
    };
    sizes("vgf_dx", "vgf_sx", c.VGFDX, c.VGFSX, c.VGFNCOL, "dx of vgf file");
    sizes("vgf_dy", "vgf_sy", c.VGFDY, c.VGFSY, c.VGFNROW, "dy of vgf file");
    float x = 0.0f;
    // For the corner and the no-data value the default -999.99 lies inside the bounds, so a blank
    // key passes; for the cell sizes above it lies below the least value, 0.001.
    r.real_always("vgf_xmin", x, -999.99f, -1e15f, 1e15f, 2, "vgf_xmin", "xmin of vgf file");
    c.VGFXMIN = x;
    r.real_always("vgf_ymin", x, -999.99f, -1e15f, 1e15f, 2, "vgf_ymin", "ymin of vgf file");
    c.VGFYMIN = x;
    r.real_always("vgf_nodata", x, -999.99f, -1e15f, 1e15f, 2, "vgf_nodata", "nodata of vgf file");
    c.VGFNODATA = x;
    // A second set of the grid as read. The copies must stay behind the reading of the sizes,
    // corner and counts, or they would hold the values from before.
    c.VGFNCOL0 = c.VGFNCOL;
    c.VGFNROW0 = c.VGFNROW;
    c.VGFSX0 = c.VGFSX;
    c.VGFSY0 = c.VGFSY;
    c.VGFXMIN0 = c.VGFXMIN;
    c.VGFYMIN0 = c.VGFYMIN;
}

// The output selections (csv files per step, period and vegetation) and the
// last fixed values.
void readpar_outputs(Reader& r, TVKCTRL_T& c) {
    r.int_always("svat2gw_dtgw", c.SVAT2GW_DTGW, 0, 0, 1, "svat2gw_dtgw", " ");
    r.int_always("svat_dtgw_csv", c.SVAT_DTGW_CSV, 0, 0, 3, "svat_dtgw_csv", "");
    c.SVAT_DTSW_CSV = RD_INT("svat_dtsw_csv", GETPARAMETERVALUE("svat_dtsw_csv"), 0);
    if (c.SVAT_DTSW_CSV == 1) {
        con_line(ld("!!!"));
        con_line(ld("Writing to dtsw csv files costs a lot of time !"));
        con_line(ld("!!!"));
    }
    r.check_int(c.SVAT_DTSW_CSV, 0, 1, 3, "svat_dtsw_csv", "");
    r.int_always("svat_per_csv", c.SVAT_PER_CSV, 0, 0, 1, "svat_per_csv", "");
    c.SVAT_PER_BAL_CSV = RD_INT("svat_per_bal_csv", GETPARAMETERVALUE("svat_per_bal_csv"), 0);
    // The balance file switches the period file on, whatever svat_per_csv said; this has to come
    // after that key is read, which would otherwise undo it.
    if (c.SVAT_PER_BAL_CSV == 1) c.SVAT_PER_CSV = 1;
    r.check_int(c.SVAT_PER_BAL_CSV, 0, 1, 3, "svat_per_bal_csv", "");
    r.int_always("svat_vg_per_csv", c.SVAT_VG_PER_CSV, 0, 0, 1, "svat_vg_per_csv", "");
    r.int_always("svat_vg_day_csv", c.SVAT_VG_DAY_CSV, 0, 0, 1, "svat_vg_day_csv", "");
    c.QDR_FIX = 0.0f;
    r.real_always("qdr_fix", c.QDR_FIX, 0.0f, -1.0f, 1.0f, 3, "qdr_fix", "fixed drainage");
    r.int_always("nxlvage_dim", c.NXLVAGE_DIM, 150, 0, 366, "nxlave_dim", "dimensioning of age classes");
}

}  // namespace

void READPAR(int& IERR) {
    auto& c = tvkctrl();
    IERR = 0;
    master_line(ld("Reading file para_sim.inp"));
    log_line(ld("Reading file para_sim.inp"));
    if (!READPARAMETERFILE("para_sim.inp")) {
        count_msg('E', 19);
        msg_lines("** E19  readpar  **", " Cannot open parameter file para_sim.inp for read");
        // The console says it too, with the folder the file was looked for
        // in: the run stops on it, and the log alone is easily missed.
        std::error_code ec;
        // With an error code the call does not throw; when the folder cannot be found, the message
        // below leaves it out.
        const std::string here = std::filesystem::current_path(ec).string();
        if (const std::string why = parameter_file_fault_line("para_sim.inp"); !why.empty()) master_line(why);
        master_line(ld("Cannot open parameter file para_sim.inp for read" + (ec ? std::string() : " in " + here)));
        IERR = -1;
        return;
    }
    Reader r;

    // The refusals in this call and the next return here directly, so errors counted up to then
    // are not summed up in the I31 message.
    if (!readpar_model_options(r, c, IERR)) return;

    if (!readpar_no_curve_numbers(c, IERR)) return;

    readpar_svat_path(c);

    msgcnt().MSGPRINT = true;
    msgcnt().MSGINFO = true;

    readpar_time_frame(r, c);

    readpar_coefficients(r, c);

    readpar_raster_grid(r, c);

    readpar_outputs(r, c);

    master_line(ld("End reading file para_sim.inp"));
    log_line(ld("End reading file para_sim.inp"));
    // Reached only after the whole file has been worked through; the count covers the failed
    // checks of all parts.
    if (r.nerr > 0) {
        count_msg('I', 31);
        std::string l1 = "** I31  readpar  **  " + fmt1("I5", r.nerr) + " errors found in TERVIK parameter input";
        std::string l2 = std::string(20, ' ') + " Program is discontinued";
        log_line("");
        log_line(l1);
        log_line(l2);
        con_line("");
        con_line(l1);
        con_line(l2);
        IERR = -1;
    }
}

}  // namespace vdx
