#pragma once
// Parameter estimation: the estimation state PESTVAR and the routines of the
// calibration loop (ZOR_PEST). The driver runs whole simulations again and
// again; before the first it reads the estimation input (PEST1INIT), after
// every one it asks PESTNEXT what to run next. The flow-model packages apply
// the parameters' factors through the multiplier hooks of the flow model,
// which read this state.
//
// This library sits below the flow model: what it needs of the flow model
// (the array reader for zone arrays, the raster writer, the own part of a
// partitioned grid) the driver hands it as services.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "vesk_vgf_lib.hpp"

namespace PESTVAR {

struct PARAMREC {
    int IACT = 0;             // 1 active, 0 inactive, -1 set aside for the current cycle
    std::string PTYPE;        // two-letter code, upper case
    std::string ACRONYM;      // 15 characters, blank-padded
    std::string EXFILE;       // batch file of an EX parameter
    double MIN = 0.0, MAX = 0.0, INI = 0.0, FADJ = 0.0;
    double PARV13 = 0.0, PARV14 = 0.0;
    std::array<double, 2> ALPHA{0.0, 0.0};  // (1) current, (2) reference of the cycle, transformed
    std::vector<double> ALPHA_HISTORY;      // 0..PEST_NITER, factors
    std::vector<double> ALPHA_ERROR_STDEV;  // 0..PEST_NITER
    double DELTA = 0.0;
    int ILS = 0;
    int IZONE = 0;
    int ZTYPE = 0;             // 0 zone cells, 1 pilot points (negated while consumed)
    int NODES = 0;             // locations in this process's grid (its overlap too)
    long long GRIDNODES = 0;   // locations of the whole grid, the same on every process
    int IBND = 0;
    int IGROUP = 0;
    int LTRANS = 0;
    std::string SDATE, EDATE;  // time window, 14 characters each, blank = always
    std::vector<std::int16_t> IROW, ICOL;
    std::vector<std::array<double, 2>> XY;
    std::vector<float> ORGVAL;
    bool ORGVAL_SET = false;   // ORGVAL allocated
    std::vector<float> ZFRAC;
    double TJ = 0.0;           // objective function of the run that perturbed this parameter's group
    int NAPPLIED = 0;          // times a hook or the unsaturated-zone files applied it
};

struct BATCHREC {
    std::string BATCHFILE;
    std::string OUTFILE;
    double FRACTION = 0.0;
};

// The whole estimation state of one model, as a fresh process starts it:
// the settings, the parameters and the cycle's progress. The driver holds
// one for each submodel of a run file (each reads its own block against its
// own grid while the run file is translated, and takes its state up again
// when it runs); a reset starts from a default one.
struct ESTIMATION {
    // Settings.
    int PEST_NITER = 0;
    double PEST_JSTOP = 0.0;
    double PEST_SENSITIVITY = 0.0;
    int PEST_NPERIOD = 0;
    int PEST_NBATCH = 0;
    std::array<double, 2> PEST_ITARGET{1.0, 0.0};
    int PEST_ISCALING = 0;
    double PEST_PADJ = 0.0;
    double PEST_DRES = 0.0;
    int PEST_KTYPE = 3;
    double PEST_KRANGE = 0.0;
    int PEST_NPNT = 10;
    VESK_VGF::VGFOBJECT PEST_KMASK;

    // Run state.
    int PEST_ITER = 0;
    int PEST_IGRAD = 0;
    bool LGRAD = true;
    bool LLNSRCH = false;
    bool LSENS = false;
    int PEST_JONLY = 0;
    int PEST_ILNSRCH = 0;
    std::string PEST_SENSHEADER;

    // Log units (0 = closed).
    int IUPESTOUT = 0;
    int IUPESTRESIDUAL = 0;
    int IUPESTPROGRESS = 0;
    int IUPESTEFFICIENCY = 0;
    int IUPESTSENSITIVITY = 0;
    int IUPESTRUNFILE = 0;

    // Observations of the latest simulation. RES[r][n-1] is the residual n
    // of the run that perturbed parameter r (row 0: base or line-search run).
    int NOBS = 0;
    std::vector<std::vector<double>> RES;
    std::vector<double> W, XOBS, YOBS;
    std::vector<int> LAYOBS;
    std::vector<std::string> LABOBS;
    double TJ = 0.0;
    double PEST_TJ_PREV = 0.0;
    double PEST_PLAUS = 0.0;

    // Marquardt step.
    std::vector<double> JQJ;  // NP x NP by columns
    std::vector<double> U;
    double MARQUARDT = 0.001;

    std::vector<BATCHREC> PEST_IBATCH;
    std::vector<std::array<std::int64_t, 2>> PEST_IPERIOD;
    std::vector<PARAMREC> PARAM;  // parameter p is PARAM[p-1]
    bool PARAM_ALLOCATED = false;

    // Result folder of the estimation.
    std::string ROOTDIR;

    // The grid of the estimation: layers and periods (file form: from the
    // VPEST grid line), columns and rows.
    int NLAYPEST = 1;
    int NPERPEST = 1;
    int NCOLPEST = 0;
    int NROWPEST = 0;
};

// The state of the model being estimated; the names below are its members.
inline ESTIMATION CURRENT;

inline int& PEST_NITER = CURRENT.PEST_NITER;
inline double& PEST_JSTOP = CURRENT.PEST_JSTOP;
inline double& PEST_SENSITIVITY = CURRENT.PEST_SENSITIVITY;
inline int& PEST_NPERIOD = CURRENT.PEST_NPERIOD;
inline int& PEST_NBATCH = CURRENT.PEST_NBATCH;
inline std::array<double, 2>& PEST_ITARGET = CURRENT.PEST_ITARGET;
inline int& PEST_ISCALING = CURRENT.PEST_ISCALING;
inline double& PEST_PADJ = CURRENT.PEST_PADJ;
inline double& PEST_DRES = CURRENT.PEST_DRES;
inline int& PEST_KTYPE = CURRENT.PEST_KTYPE;
inline double& PEST_KRANGE = CURRENT.PEST_KRANGE;
inline int& PEST_NPNT = CURRENT.PEST_NPNT;
inline VESK_VGF::VGFOBJECT& PEST_KMASK = CURRENT.PEST_KMASK;

inline int& PEST_ITER = CURRENT.PEST_ITER;
inline int& PEST_IGRAD = CURRENT.PEST_IGRAD;
inline bool& LGRAD = CURRENT.LGRAD;
inline bool& LLNSRCH = CURRENT.LLNSRCH;
inline bool& LSENS = CURRENT.LSENS;
inline int& PEST_JONLY = CURRENT.PEST_JONLY;
inline int& PEST_ILNSRCH = CURRENT.PEST_ILNSRCH;
inline std::string& PEST_SENSHEADER = CURRENT.PEST_SENSHEADER;

inline int& IUPESTOUT = CURRENT.IUPESTOUT;
inline int& IUPESTRESIDUAL = CURRENT.IUPESTRESIDUAL;
inline int& IUPESTPROGRESS = CURRENT.IUPESTPROGRESS;
inline int& IUPESTEFFICIENCY = CURRENT.IUPESTEFFICIENCY;
inline int& IUPESTSENSITIVITY = CURRENT.IUPESTSENSITIVITY;
inline int& IUPESTRUNFILE = CURRENT.IUPESTRUNFILE;

inline int& NOBS = CURRENT.NOBS;
inline std::vector<std::vector<double>>& RES = CURRENT.RES;
inline std::vector<double>& W = CURRENT.W;
inline std::vector<double>& XOBS = CURRENT.XOBS;
inline std::vector<double>& YOBS = CURRENT.YOBS;
inline std::vector<int>& LAYOBS = CURRENT.LAYOBS;
inline std::vector<std::string>& LABOBS = CURRENT.LABOBS;
inline double& TJ = CURRENT.TJ;
inline double& PEST_TJ_PREV = CURRENT.PEST_TJ_PREV;
inline double& PEST_PLAUS = CURRENT.PEST_PLAUS;

inline std::vector<double>& JQJ = CURRENT.JQJ;
inline std::vector<double>& U = CURRENT.U;
inline double& MARQUARDT = CURRENT.MARQUARDT;

inline std::vector<BATCHREC>& PEST_IBATCH = CURRENT.PEST_IBATCH;
inline std::vector<std::array<std::int64_t, 2>>& PEST_IPERIOD = CURRENT.PEST_IPERIOD;
inline std::vector<PARAMREC>& PARAM = CURRENT.PARAM;
inline bool& PARAM_ALLOCATED = CURRENT.PARAM_ALLOCATED;

inline std::string& ROOTDIR = CURRENT.ROOTDIR;

inline int NPARAM() { return static_cast<int>(PARAM.size()); }
inline PARAMREC& P(int i) { return PARAM[static_cast<std::size_t>(i - 1)]; }

}  // namespace PESTVAR

namespace ZOR_PEST {

// What the estimation needs of the flow model and the partition, handed in by
// the driver before PEST1INIT.
struct Services {
    // The real-array reader of the flow model: NCOL x NROW values (columns
    // fastest) under the name, from unit IN, echo on IOUT.
    std::function<void(std::span<float> a, const std::string& name, int nrow, int ncol, int in, int iout)> read_array;
    // Writes a raster of NCOL x NROW doubles (columns fastest) on the model grid.
    std::function<void(const std::string& fname, std::span<const double> x, int ncol, int nrow, double nodata,
                       int iout)>
        write_raster;
    // Column and row count and extent of this process's part of the grid.
    std::function<void(int& nrow, int& ncol, double& xmin, double& xmax, double& ymin, double& ymax)> own_part;
};
inline Services services;

// Input (file form IFORM 1 with the VPEST file FNAME; translator form 0 with
// the run file open on the translator's unit IURUN). GRID: the model grid
// (translator form) or the grid read (file form, out). NLAY: model layers
// (translator form). IRECORD (translator form): the records of the run file
// read before the block on entry, the last record the block took on return,
// so that a refusal names the run file's own record.
void PEST1INIT(int IFORM, const std::string& FNAME, int IOUT, const std::string& ROOT, const std::string& DUMPDIR,
               VESK_VGF::VGFOBJECT& GRID, int NPAR, int IURUN = 0, int NLAY = 0, int* IRECORD = nullptr);
inline int& NLAYPEST = PESTVAR::CURRENT.NLAYPEST;
inline int& NPERPEST = PESTVAR::CURRENT.NPERPEST;
inline int& NCOLPEST = PESTVAR::CURRENT.NCOLPEST;
inline int& NROWPEST = PESTVAR::CURRENT.NROWPEST;

void PEST1CHK(int IP);
void PESTOPENFILE(int& IU, const std::string& BASE, const std::string& EXT, int IAPPEND, const std::string& ROOT);
void PEST1APPENDLOGFILE(const std::string& ROOT);
void PEST1CLOSELOGFILES();
void PESTPROGRESS();
void PEST_ECHOPARAMETERS(double& VLEN);
void PEST_GETBOUNDARY(int I, int& IBND, double& P1, double& P2, double& PMIN, double& PMAX);
bool PESTUPGRADEVECTOR(double FCT, bool LCHECK, bool* LAMBDARESET = nullptr);
void PESTGRADIENT(const std::string& ROOT);
void PEST1JQJ(std::vector<double>& JQJ, std::vector<double>& EIGW, std::vector<double>& EIGV,
              std::vector<double>& COV, int NP, bool LPRINT, const std::string& ROOT);
bool PESTWRITESTATISTICS_PERROR(int NP, const std::vector<double>& COV, bool LPRINT);
bool PESTNEXT(bool LSS, const std::string& ROOT);
bool PESTNEXTGRAD();
void PEST_GETJ(bool LSS, const std::string& ROOT);
void PEST_BATCHFILES();
void PESTDUMPFCT(const std::string& ROOT, int IOUT, const VESK_VGF::VGFOBJECT& GRID);
// Read the unsaturated zone's files in the current folder and write the
// rewritten ones into OUTDIR (the current folder when blank).
void PEST1ALPHA_VADOREX(int NUMROW, int NUMCOL, bool LPWT, const std::string& OUTDIR = "");
void PEST1_METEO_VADOREX(const std::string& OUTDIR = "");

// Linear algebra kit (matrices by columns, order N, leading dimension NP).
void RED1TRED2_DBL(std::vector<double>& A, int N, int NP, std::vector<double>& D, std::vector<double>& E);
void RED1TQLI_DBL(std::vector<double>& D, std::vector<double>& E, int N, int NP, std::vector<double>& Z);
void RED1EIGSRT_DBL(std::vector<double>& D, std::vector<double>& V, int N, int NP);
float PYTHAG_DBL(double A, double B);
double PEST_FIND_DET(const std::vector<double>& A, int N);
float PEST_GOODNESS_OF_FIT(std::span<const double> X, std::span<const double> Y, int N);

// The factor of a stored value: e^x (LTRANS 1), 10^x (2), x otherwise.
double factor_of(double x, int ltrans);
// The change of the stored value in the run that perturbs parameter p: DELTA
// for a log-transformed parameter, ALPHA(2)(DELTA - 1) for one perturbed by
// multiplication.
double perturbation(int p);
// The default 15-character label: code, ILS and IZONE in 5 digits, group in 3.
std::string default_acronym(const PESTVAR::PARAMREC& p);
// The residual of difference D under the acceptable difference A.
double acceptable(double D, double A);

// Resets the whole estimation state to that of a fresh process (every run of
// the driver starts with it).
void PEST_RESET();

}  // namespace ZOR_PEST
