#pragma once
// The model input writers: the package records that the run-file translator
// fills, and the writers that turn them into a name file and package files in
// the temporary folder "gv2005_tmp". Package files hold no grid values: every
// layer array is written as an array control line that names a data file or
// gives a constant, which the flow model's array readers load themselves.
#include <array>
#include <string>
#include <vector>

namespace RF2GV_MODULE {

// Systems and line-coded entries one stress period of a list package holds.
inline constexpr int kMaxSystems = 500;
// Recharge arrays summed in one stress period.
inline constexpr int kMaxRechargeArrays = 10;

// One array input of a package file.
struct ARRREAD {
    int ITYPE = 1;  // 1 real values, otherwise integer values
    std::string KEYW = "open/close";
    std::string FNAME;
    std::string FMT = "(free)";
    double CNST = 0.0;
    double FCT = 1.0;
    double IMP = 0.0;
    double POW = 0.0;
    int IPRN = -1;
    int ILAY = 0;
    int IUPSCL = -1;
    int IDWNSCL = -1;
    int LINE = 0;  // the run file's line of a file entry (0: none)
};

// One system of a list package in one stress period, or one line-coded entry.
struct PCKSYS {
    int ILAY = -1;
    int ISYS = -1;
    float RVAL = -1.0f;
    float RVAL2 = -1.0f;
    bool FROMSEG = false, FROMOLF = false, FROMRIV = false, FROMDRN = false;
    bool LACT = true;
    std::vector<ARRREAD> ARR;
};

// One list package in one stress period.
struct PCKPER {
    bool LREUSE = true;
    bool RIVGIVEN = false, SEGGIVEN = false, DRNGIVEN = false, OLFGIVEN = false;
    int NCOUNT = 1;
    bool LGCD = true;
    bool LLCD = false;
    int NARR = -1;
    int NSYS = 0;
    std::vector<PCKSYS> SYS;
    int NLCD = 0;
    std::vector<PCKSYS> LCD;
};

// One entry of the name file.
struct NAMENTRY {
    bool IACT = false;
    std::string FTYPE;
    int IU = 0;
    std::string FNAME;
    std::string SNAME;
    int NBUDLAY = 0;
    std::vector<int> IBUDLAY;
};

// Package slots of the name file (1-based numbers as in the name file).
enum Slot : int {
    kList = 1, kDis, kBas, kBcf, kOc, kMet, kRiv, kDrn, kGhb, kWel, kAni, kHfb, kPcg, kVuv, kRch, kChd, kEvt,
    kScr, kPwt, kCon, kDxc
};
// Raster data entries (1-based).
enum Dat : int { kDatHead = 1, kDatBcf, kDatRiv, kDatDrn, kDatGhb, kDatWel, kDatRch, kDatEvt, kDatScr, kDatDxc };

struct NAMREC {
    std::string TITLE = "Name file";
    std::string FNAME;
    std::array<NAMENTRY, 21> PCK;
    std::array<NAMENTRY, 10> DAT;
    NAMENTRY& pck(int slot) { return PCK[static_cast<std::size_t>(slot - 1)]; }
    NAMENTRY& dat(int k) { return DAT[static_cast<std::size_t>(k - 1)]; }
};

struct DISPER {
    float PERLEN = -1.0f;
    int NSTP = 1;
    float TSMULT = 1.0f;
    std::string SSTR;
    int ISAVE = -1;
    std::string CDATE;
};

struct DISREC {
    std::string TITLE = "Discretization file";
    int NLAY = -1, NROW = -1, NCOL = -1, NPER = -1;
    int ITMUNI = 4;
    int LENUNI = 2;
    std::vector<int> LAYCBD;
    std::vector<float> DELR, DELC;
    bool LTOP = false, LBOT = false;
    std::vector<ARRREAD> TOP, BOT;
    std::vector<DISPER> PER;
};

struct BASREC {
    std::string TITLE = "Basic Package file";
    std::string OPTIONS = "free";
    std::vector<ARRREAD> IBOUND;
    float HNOFLO = 3.4028235e38f;
    std::vector<ARRREAD> STRT;
};

struct BCFREC {
    int NBUDLAY = 0;
    std::vector<int> IBUDLAY;
    bool LLPF = false;
    int IMINKD = 0;
    float MINKD = 0.0f;
    int IMINC = 0;
    float MINC = 0.0f;
    ARRREAD HANISO;
    std::vector<ARRREAD> STO, KDW, VCW, KHV, KVA, KVV;
};

struct HFBREC {
    std::string TITLE = "Horizontal Flow Barrier Package file";
    std::vector<PCKPER> PER;
};

struct SCRREC {
    int NBUDLAY = 0;
    std::vector<int> IBUDLAY;
    int NSCRSYS = 0;
    bool allocated = false;
    std::vector<ARRREAD> SCRGLB;                 // 3
    std::array<std::vector<ARRREAD>, 6> SCRSYS;  // 6 lists of NSCRSYS
    int SCRSEL = 0;
    std::vector<ARRREAD> SCRLAY;  // NLAY
};

struct OCREC {
    int NHEDLAY = 0;
    std::vector<int> IHEDLAY;
    int IUHEDSAV = 31;
};

// One key of the model-description (MET) file.
struct METKEY {
    std::string KEY;
    int ITYPE = 1;  // 1 none, 2 integer, 3 real, 4 text, 5 date
    int IVAL = 0;
    double RVAL = 0.0;
    std::string CVAL;
    int IYR = -1, IMH = -1, IDY = -1, IHR = -1, IMT = -1, ISC = -1;
};

struct RCHPERREC {
    bool LREUSE = true;
    int NRCHARR = 0;
    int INIRCH = -1;
    std::array<ARRREAD, kMaxRechargeArrays> RECH;
};

struct RCHREC {
    std::string TITLE = "Recharge Package file";
    int NRCHOP = 1;
    int NBUDLAY = 0;
    std::vector<int> IBUDLAY;
    std::vector<RCHPERREC> PER;
};

struct EVTPERREC {
    bool LREUSE = true;
    std::array<int, 3> INSW = {-1, -1, -1};  // surface, rate, extinction depth
    ARRREAD SURF, RATE, EXDP;
};

struct EVTREC {
    std::string TITLE = "Evapotranspiration Package file";
    int NEVTOP = 1;
    int NBUDLAY = 0;
    std::vector<int> IBUDLAY;
    std::vector<EVTPERREC> PER;
};

// River, drain, general-head, well and specified-head data share one form.
struct LISTREC {
    std::string TITLE;
    int MXACT = 1;
    int NBUDLAY = 0;
    std::vector<int> IBUDLAY;
    bool LRFCT = true, LISUB = true, LRCNC = false, LRIZOLT = false, LSFT = false;
    bool LICONCHK = false;
    bool LNEGBND = true;
    ARRREAD SFTTHK, SFTPERM;
    std::vector<PCKPER> PER;
};

struct PCGREC {
    std::string TITLE = "Preconditioned Conjugate-Gradient Package";
    int MXITER = 100, ITER1 = 20, NPCOND = 1;
    float HCLOSE = 0.001f, RCLOSE = 100.0f, RELAX = 0.98f;
    int PCGPOLY = 1, PCGPRINT = 1, PCGMUTE = 0;
    float PCGDAMP = 1.0f;
};

// Budget layers of the data-exchange package (the saved-layer list of the
// unsaturated-zone module).
struct DXCREC {
    int NBUDLAY = 0;
    std::vector<int> IBUDLAY;
};

struct VUVREC {
    bool LPKS = false;
    std::string TITLE = "Parallel Krylov Solver Package";
    int MXITER = 100, INNERIT = 20, ISOLVER = 1, NPC = 2;
    float HCLOSEPKS = 0.001f, RCLOSEPKS = 100.0f, RELAX = 0.98f;
    int NRPROC = 0;
    int PARTOPT = 0;
    std::vector<std::array<int, 4>> BOX;
    std::string LOADFILE;
    int PRESSAKEY = 0;
};

// The whole module: what the translator fills and the writers read. Reset()
// brings it back to its initial state (a fresh process).
struct Module {
    std::string MODELNAME = "modelname";
    std::string RESULTDIR;
    std::string SUBMODELNAME;
    std::string RUNDIR;
    std::string WDIRIN;
    bool LWDIR = false;
    std::string DXCFILE;
    int NLAY = 0, NPER = 0;
    int IDEBUG = 0;
    int SDATE = 0;
    NAMREC NAM;
    DISREC DIS;
    BASREC BAS;
    BCFREC BCF;
    std::array<ARRREAD, 6> PWT;
    std::vector<ARRREAD> ANIFCT, ANIANG, CONREC;
    HFBREC HFB;
    SCRREC SCR;
    OCREC OC;
    std::array<METKEY, 16> MET;
    RCHREC RCH;
    EVTREC EVT;
    LISTREC RIV, DRN, GHB, WEL, CHD;
    PCGREC PCG;
    VUVREC VUV;
    DXCREC DXC;
    METKEY& met(const std::string& key);
};

Module& M();
void RESET();

// Allocation routines: 1 sets up, anything else releases.
void ALLOCNAM(int IALLOC);
// The type keys of the package files the translator can list in a name file:
// those of the package slots (not the listing file, not the concentrations,
// which are never listed) and kLpfType, into which the flow slot turns for
// layer-property flow. The flow model must know every one.
std::vector<std::string> package_types();
inline constexpr const char* kLpfType = "lpf";
void ALLOCDIS(int IALLOC);
void ALLOCBAS(int IALLOC);
void ALLOCBCF(int IALLOC);
void ALLOCPWT(int IALLOC);
void ALLOCANI(int IALLOC);
void ALLOCHFB(int IALLOC);
void ALLOCCON(int IALLOC);
void ALLOCSCR(int IALLOC);
void ALLOCOC(int IALLOC);
void ALLOCMET(int IALLOC);
void ALLOCRCH(int IALLOC);
void ALLOCEVT(int IALLOC);
void ALLOCRIV(int IALLOC, int ISFT);
void ALLOCDRN(int IALLOC, int ICONCHK);
void ALLOCGHB(int IALLOC);
void ALLOCWEL(int IALLOC);
void ALLOCCHD(int IALLOC);
void ALLOCPCG(int IALLOC);
void ALLOCPKS(int IALLOC);
void INITPKS();
// IFLAG 1: the data-exchange package on, its budget-layer list made (all 0);
// otherwise the list released.
void ALLOCDXC(int IFLAG);
// The partition boxes of a run on several processes.
void PARTPKS();
// The load adjustment of partition method 2 (loads capped at 1, negative
// loads next to full ones made the heaviest, other negative loads dropped).
void partpks_adjust_load(std::vector<float>& load, int ncol, int nrow);

// The value text of an array control line: full precision for real arrays,
// the truncated integer otherwise.
std::string value_text(double v, int ITYPE);
// A single-precision value in free form.
std::string real_text(float v);
// Writes the array control line of A on unit IU (nothing for an open/close
// record without a file name).
void WRITEARRAYREAD(const ARRREAD& A, int IU);
// Writes the blocks of periods 1..NPER of a list package.
void WRITESPCKSPER(int IU, int NPER, const std::vector<PCKPER>& PER, const std::string& FTYPE);

// The common start of every writer: false when the slot is inactive;
// otherwise the file is opened on IU (and TITLE written when given).
bool OPENPCK(NAMENTRY& slot, int& IU, const std::string* TITLE);

void WRITENAM();
void WRITEDIS();
void WRITEBAS();
void WRITEBCF();
void WRITEPWT();
void WRITEANI();
void WRITEHFB();
void WRITESCR();
void WRITEOC();
void WRITEMET();
void WRITERCH();
void WRITEEVT();
void WRITERIV();
void WRITEDRN();
void WRITEGHB();
void WRITEWEL();
void WRITECHD();
void WRITEPCG();
void WRITEPKS();

// Completes the stress periods in which only one of the two sources of a
// river or drain list was given (exposed for tests).
void COMPLETE_PERIODS(std::vector<PCKPER>& PER, bool river, const std::string& FTYPE);

}  // namespace RF2GV_MODULE
