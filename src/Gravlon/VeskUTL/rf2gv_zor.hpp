#pragma once
// The run-file translator: its settings (ZOR_RF2GV), the section readers of
// a run file and the entry RF2GV_PRG that the driver calls with the flow
// command.
#include <array>
#include <string>
#include <vector>

#include "vesk_vgf_lib.hpp"

namespace ZOR_RF2GV {

inline constexpr int kModules = 21;
inline constexpr int kPackages = 9;

// Module numbers (table order).
enum Mod : int {
    GRS = 1, BND, SHD, KDW, VCW, STO, PWT, ANI, HFB, TOP, BOT, CON, KHV, KVV, IBS, PST, KVA, SFT, CPP, SSC, SCR
};
// Package numbers (table order).
enum Pck : int { WEL = 1, DRN, RIV, EVT, GHB, RCH, OLF, CHD, VSG };

struct Row {
    std::string KEY;
    std::string NAME;  // long name, blank padded to 24
    int NTOPICS = 0;
    int ACT = 0;
    int HDR = 0;
    std::vector<int> LAY;  // element 0 the count, 1..n the layers
    int LINE = 0;          // run-file line of its block's heading read last (for messages)
};

// One measurement point file of the header.
struct TSREC {
    int VPFTYPE = 0, IXCOL = 0, IYCOL = 0, ILCOL = 0, IMCOL = 0, IVCOL = 0;
    std::string VPFNAME;
};

struct Settings {
    // The run file.
    std::string RUNFILE;
    int IURUN = 0;
    int LINENO = 0;  // records read from the run file (for messages)
    std::string LINE;
    std::string OUTDIR;
    std::string SCENFILE;
    // Line 2 and dataset 4.
    int NLAY = 0, MXNLAY = 0, NPER = 0, SDATE = 0, NSCL = 0, ICHECK = 0, ICONCHK = 0, IIPF = 0, RIZOLT = 0,
        IARMWP = 0;
    bool LUNIFORM = false;
    int NMULT = 0, IDEBUG = 0, SAVEDOUBLE = 0, ISCEN = 0, ISUBSYSDEF = 0;
    double MINKD = 0.0, MINC = 0.0;
    std::vector<TSREC> TS;
    // Window and grid.
    int IACT = 0, ISUB = 0;
    double XMIN = 0, YMIN = 0, XMAX = 0, YMAX = 0, CSIZE = 0, MAXCSIZE = 0;
    std::array<double, 4> BUFFER{};
    std::string SUBMODELNAME, SUBMODELDIR, BNDFILE;
    double MXMIN = 0, MYMIN = 0, MXMAX = 0, MYMAX = 0;
    int NCOL = 0, NROW = 0;
    std::array<int, 4> IBNDEDGE{};
    std::vector<double> XEDGE, YEDGE;
    int IULOG = 0;
    // Tables.
    std::vector<Row> MDL, PCK;  // 1-based: element 0 unused
    int NLINES = 0;
    // Stress periods.
    int KPER = 0, IPER = 0, ISAVE = 0, IPERSUB = 0, ISS = 0;
    float DELT = 0.0f;
    std::string CDATE;
    std::string STARTDATE = "20000101";
    bool LSAVENB = false, LSAVEALL = false;
    std::string LASTDATE;  // date of the last transient period read, and its number
    int LASTDATEPER = 0;
    bool LSTARTSET = false;

    Row& mdl(int k) { return MDL[static_cast<std::size_t>(k)]; }
    Row& pck(int k) { return PCK[static_cast<std::size_t>(k)]; }
    bool mact(int k) { return mdl(k).ACT == 1; }
    bool pact(int k) { return pck(k).ACT == 1; }
};

Settings& S();
// Back to a fresh process (tests translate several run files in one process).
void RESET();

// Switches of the whole process.
inline int ISUBMODEL = 0;
inline VESK_VGF::VGFOBJECT GRIDDEF;
// Reads the estimation block of the run file ("PST") from the run-file unit:
// the estimation lives above this library, so the driver hands it in.
// Arguments: run-file unit, records of the run file read so far (advanced by
// the block's records), model grid, parameter lines, layers, result folder.
inline void (*read_estimation_block)(int IURUN, int& LINENO, VESK_VGF::VGFOBJECT& GRID, int NPAR, int NLAY,
                                     const std::string& ROOT) = nullptr;

// ---- reading helpers (rf2gv_prg.cpp) ----------------------------------------
// Reads the next record of the run file into LINE (cut at 256); false at the
// end of the file.
bool READLINE(std::string& line, std::size_t maxlen = 256);
// Steps back one record.
void BACKLINE();
// An input error: the message and where in the run file, one line, then
// the stop (status 1). RFERROR names the line read last, RFERROR_AT the
// line given.
[[noreturn]] void RFERROR(const std::string& msg);
[[noreturn]] void RFERROR_AT(const std::string& msg, int line);
// A value that is legal but most likely not meant: "Warning: " and the
// message with the run file's line, on the console and in the summary log.
void RFWARNING(const std::string& msg, int line);

// ---- sections ---------------------------------------------------------------
void RF2GV_DATASET2();
void RF2GV_DATASET3();
void RF2GV_DATASET4(bool& LMERGE);
void RF2GV_DATASET5();
void RF2GV_EXTENT(VESK_VGF::VGFOBJECT& GRIDDEF);
void RF2GV_SCALE1DELRC(VESK_VGF::VGFOBJECT& GRIDDEF);
void RF2GV_SCALE1RESULTS(const std::vector<int>& IA, std::vector<float>& DEL, int NNEW, int N);
void RF2GV_INIT_ALLOCATE();
void RF2GV_DATASET7(const std::string& DXCFILE);
void RF2GV_PERIODDEFINITION();

// Block finder and key lookup.
int RF2GV_UTL_FIND_KEYWORD(const std::string& line);
// The three-letter keys of a run file's module and package tables, in table
// order (the module and package numbers less one). They are the run file's
// own; those that name a package of the flow model are held against its
// table's keys by the table's tests.
std::vector<std::string> module_keys();
std::vector<std::string> package_keys();
bool RF2GV_UTL_READNLINES(int IKIND, int& JMODPCK);

// Entry lines.
struct Entry {
    double FCT = 1.0, IMP = 0.0, CNST = 0.0;
    int ILAY = 0;
    std::string WORD;
    int IOS = 0;  // 0 constant, otherwise a file
};
void RF2GV_READ_VGF(std::string line, int IKIND, int JMODPCK, Entry& e);
void RF2GV_READ1MAIN(int JMODPCK, int IKIND);
// True when the whole word is one real number (a constant, not a file).
bool is_constant_word(const std::string& word, double& value);

}  // namespace ZOR_RF2GV

namespace ZOR_RF2GV_MAIN {
// The whole translation of one run file (every submodel).
void RF2GV_GRAVLON(const std::string& RUNFILE, std::string& DXCFILE, std::vector<std::string>& SUBMODEL,
                   int& NSUBMODEL, int MXSUBMODEL, bool& LPEST, bool& LMERGE, std::string& RUNDIR, int IVDXOPT);
void RF2GV(const std::string& RUNFILE, std::string& DXCFILE, std::vector<std::string>& SUBMODEL, int& NSUBMODEL,
           int MXSUBMODEL, bool& LPEST, bool& LMERGE, std::string& RUNDIR, int IVDXOPT, const int* IPAUSE,
           const int* IONLY);
}  // namespace ZOR_RF2GV_MAIN

// The entry of the translator: parses the flow command CMD, translates a run
// file, and gives back the name-file command the flow model starts with.
void RF2GV_PRG(bool& LRUNFILE, bool& LPEST, bool& LMERGE, std::string& CMD, bool& LDXC,
               std::vector<std::string>& SUBMODEL, int& NSUBMODEL, int MXSUBMODEL, std::string& WORKDIR,
               std::array<float, 4>& WINDOW, std::string& RUNDIR, int IVDXOPT);
