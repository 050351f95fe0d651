#pragma once
// Module data of the keyword data-file library, shared between its routines,
// and the small text helpers they all use. Each block of data belongs to the
// routine named with it, whose source defines its accessor.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text_fields.hpp"

namespace kaplex {

inline constexpr int ILNDAT = 400;   // names of a data file
inline constexpr int INFDEC = 100;   // data files remembered in a run
inline constexpr int ILNREP = 100;   // names of a rerun set
inline constexpr int ILPREP = 15000; // occurrences of a rerun file held in memory
inline constexpr int NCOLMX = 40;    // names of one statement
inline constexpr int NAMLEN = 31;    // characters of a name
inline constexpr int MAXREC = 1023;  // characters of a record
inline constexpr int MAXSTACK = 500; // tokens of a record
inline constexpr int RECBYTES = 128; // value bytes of a temporary-file record
inline constexpr int RECL = 132;     // the record with its link

// ---------------------------------------------------------------- text helpers (kaplex_text.cpp)

// Length without trailing blanks (NULs count as blanks: names come from
// zero-filled buffers too).
int len_trim(std::string_view s);
std::string_view trimmed(std::string_view s);
// s cut or blank-padded to n characters.
std::string fixed(std::string_view s, std::size_t n);
std::string upper(std::string_view s);
// v right-aligned in w columns: asterisks when it does not fit (iw), wider
// when it needs more (iw_min).
using text_fields::iw;
using text_fields::iw_min;
// v in the general edit Gw.d.
std::string gw(double v, int w, int d);
// A line on the console.
void screen_line(std::string_view text);
// A line on a log unit when it is open.
void log_line(int unit, std::string_view text);

// ---------------------------------------------------------------- record and lexer (rdlex.cpp)

struct Token {
    int start = 0;
    int end = 0;
    int kind = -1;
    char type = ' ';
    int ival = 0;
    double rval = 0.0;
    bool lval = false;
    double tval = 0.0;
};

// The record being parsed: filled by RDSCTB, prepared and cut into tokens by
// RDLEX. Positions are 1-based; position reclen holds the end-of-record mark
// once the record is prepared.
struct LexState {
    std::string file;  // the file being parsed, for messages
    std::array<char, MAXREC + 3> rec{};
    std::array<unsigned char, MAXREC + 3> cls{};
    int reclen = 0;
    int lineno = 0;
    bool trunc = false;
    Token cur;
    std::vector<Token> stack;  // reserved to MAXSTACK
    int count = 0;
    int readpos = 0;
};
LexState& lexstate();
// An integer of the record's positions IP1..IP2 (sign and digits); "Integer
// value too large" is reported at the current token and gives 0.
int decode_integer(int IP1, int IP2);

// ---------------------------------------------------------------- statement (rdsctb.cpp)

struct ColumnTable {
    std::array<std::string, NCOLMX + 1> name;  // 1-based
    std::array<char, NCOLMX + 1> type{};
    std::array<int, NCOLMX + 1> line{};
    std::array<int, NCOLMX + 1> pos{};
    int ncol = 0;
    int ncount = 0;
    long long nval = 0;
    char shape = 's';
    bool stmt_err = false;
    bool name_err = false;
    int namelim = NAMLEN;
    int repeat = 1;
    int indexing = 0;  // the column RDINDX is working on (for RDERR task 4)
};
ColumnTable& columns();

// ---------------------------------------------------------------- parse-error report (rderr.cpp)

struct ErrState {
    std::string file;
    int logunit = 0;
    bool toscr = true;
    bool tolog = false;
    int nerr = 0;
    int nwarn = 0;
};
ErrState& errstate();
// A line of the parse-error report: to the console and the log as the
// report's switches say (the log opened as RDINDX.LOG when its unit is not).
void report_line(const std::string& text);

// ---------------------------------------------------------------- value writer (rdtmp1.cpp)

struct ColBuf {
    std::array<double, 16> w{};
    int rec = 0;
    int fill = 0;  // bytes
};
struct Tmp1State {
    int unit = 0;
    std::string name;
    int last_task = 0;
    int last_rec = 0;
    std::array<ColBuf, 101> col;  // 1-based
    int ncol = 0;
    int cur = 0;
};
Tmp1State& tmp1state();
// Writes one temporary-file record: 16 words and the link.
void write_tmp_record(int unit, int rec, const std::array<double, 16>& w, int link);

// ---------------------------------------------------------------- overflow arrays (swpi4.cpp)

struct SwapArray {
    std::string name;
    int unit = 0;
    int ildec = 0;
    int high = 0;
};
std::array<SwapArray, 10>& swaparrays();

// ---------------------------------------------------------------- engine (rddata.cpp)

// One temporary file being read: its unit and name, and the last record read.
struct TmpReader {
    int unit = 0;
    std::string name;
    int nrec = 0;  // records of value streams (NREC), for the checks of the chain
    int rec = 0;   // record in the cache, 0 = none
    std::array<double, 16> w{};
    int link = 0;
};

// Module data of RDDATA; a default-made one is the state at the start of a
// run (default missing values, no data file, no rerun file).
struct EngineState {
    // missing values
    std::string CNMIS = fixed("- MISSING -", 80);
    double DNMIS = -99.99;
    float RNMIS = -99.99f;
    int INMIS = -99;
    bool LNMIS = false;
    double TNMIS = -99.99;
    // active data file
    bool active = false;
    int unit = 0;
    std::string filnam;  // upper case, trimmed, at most 80 characters
    std::string datfil;  // the name as given, for the messages of the readers
    std::string tmpfil;
    int NNDAT = 0;
    std::vector<std::string> NAMDAT = std::vector<std::string>(ILNDAT);
    std::vector<char> TYPDAT = std::vector<char>(ILNDAT, ' ');
    std::vector<char> SHPDAT = std::vector<char>(ILNDAT, ' ');
    std::vector<int> IARDAT = std::vector<int>(ILNDAT);
    std::vector<int> IPTDAT = std::vector<int>(ILNDAT);
    TmpReader dat;
    bool log = false;
    int logunit = 0;
    bool toscr = true;
    // remembered data files
    int NFDEC = 0;
    std::vector<std::string> FILDEC = std::vector<std::string>(INFDEC);
    std::vector<std::string> TMPDEC = std::vector<std::string>(INFDEC);
    bool fullmsg = false;
    // rerun file
    bool rerun = false;
    int runit = 0;
    std::string rfilnam;
    std::string rtmpfil;
    int NNREP = 0;
    int NSETS = 0;
    std::vector<std::string> NAMREP = std::vector<std::string>(ILNREP);
    std::vector<char> TYPREP = std::vector<char>(ILNREP, ' ');
    std::vector<char> SHPREP = std::vector<char>(ILNREP, ' ');
    std::vector<int> IARREP = std::vector<int>(ILPREP);
    std::vector<int> IPTREP = std::vector<int>(ILPREP);
    int ISET = 0;
    std::vector<int> IUSED = std::vector<int>(ILNREP);
    bool rlog = false;
    int rlogunit = 0;
    TmpReader rep;
    bool overwrite_heading = false;
};
EngineState& engine();

// The five header integers of a temporary file.
struct TmpHeader {
    int nrec = 0;
    int bytes = 0;
    int intsize = 0;
    int nname = 0;
    int nsets = 0;
};

// Reads the header of the temporary file on unit; a damaged one stops.
TmpHeader read_tmp_header(int unit);
// Stops the run for a temporary file whose content cannot be right.
[[noreturn]] void damaged_tmp(int unit, std::string_view what);

}  // namespace kaplex
