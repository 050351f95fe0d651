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

// Settings.
inline int PEST_NITER = 0;
inline double PEST_JSTOP = 0.0;
inline double PEST_SENSITIVITY = 0.0;
inline int PEST_NPERIOD = 0;
inline int PEST_NBATCH = 0;
inline std::array<double, 2> PEST_ITARGET{1.0, 0.0};
inline int PEST_ISCALING = 0;
inline double PEST_PADJ = 0.0;
inline double PEST_DRES = 0.0;
inline int PEST_KTYPE = 3;
inline double PEST_KRANGE = 0.0;
inline int PEST_NPNT = 10;
inline VESK_VGF::VGFOBJECT PEST_KMASK;

// Run state.
inline int PEST_ITER = 0;
inline int PEST_IGRAD = 0;
inline bool LGRAD = true;
inline bool LLNSRCH = false;
inline bool LSENS = false;
inline int PEST_JONLY = 0;
inline int PEST_ILNSRCH = 0;
inline std::string PEST_SENSHEADER;

// Log units (0 = closed).
inline int IUPESTOUT = 0;
inline int IUPESTRESIDUAL = 0;
inline int IUPESTPROGRESS = 0;
inline int IUPESTEFFICIENCY = 0;
inline int IUPESTSENSITIVITY = 0;
inline int IUPESTRUNFILE = 0;

// Observations of the latest simulation. RES[r][n-1] is the residual n of the
// run that perturbed parameter r (row 0: base or line-search run).
inline int NOBS = 0;
inline std::vector<std::vector<double>> RES;
inline std::vector<double> W, XOBS, YOBS;
inline std::vector<int> LAYOBS;
inline std::vector<std::string> LABOBS;
inline double TJ = 0.0;
inline double PEST_TJ_PREV = 0.0;
inline double PEST_PLAUS = 0.0;

// Marquardt step.
inline std::vector<double> JQJ;  // NP x NP by columns
inline std::vector<double> U;
inline double MARQUARDT = 0.001;

inline std::vector<BATCHREC> PEST_IBATCH;
inline std::vector<std::array<std::int64_t, 2>> PEST_IPERIOD;
inline std::vector<PARAMREC> PARAM;  // parameter p is PARAM[p-1]
inline bool PARAM_ALLOCATED = false;

// Result folder of the estimation and the submodel whose series it reads.
inline std::string ROOTDIR;
inline std::string SUBMODEL;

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
// Number of model layers (file form: from the VPEST grid line).
inline int NLAYPEST = 1;
inline int NPERPEST = 1;
inline int NCOLPEST = 0;
inline int NROWPEST = 0;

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
