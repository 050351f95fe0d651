#pragma once
// The keyword data-file library: the crop files of the crop model are
// keyword data files (name = value assignments and tables), parsed once per
// run into an index and a temporary direct-access file and then read by name
// with type, shape, count and range checks. With it come the fatal stop that
// the whole unsaturated-zone side shares, file opening with its checks, free
// unit numbers, string helpers and date-time conversion.
//
// Texts passed in are fixed-length fields in the old sense: trailing blanks
// do not count, leading blanks do. Where a routine fills a text "in its
// declared length", the declared length is the size of the std::string the
// caller hands in.
//
// Every error stops the run through FATALERR (status 1); no routine returns
// an error code.
#include <array>
#include <span>
#include <string>
#include <string_view>

// ---------------------------------------------------------------- messages

// Writes " ERROR in <SUBNAM>: <MESSAG>" and " Press <Enter>", or " Fatal
// execution error in <SUBNAM>, press <Enter>" without a message, or " Fatal
// execution error, press <Enter>" when both are blank (after a report of the
// caller's own); flushes every unit, waits for Enter where the console is a
// terminal, and stops the run with status 1.
[[noreturn]] void FATALERR(std::string_view SUBNAM, std::string_view MESSAG);
// The same, with the reason the console shows last: the file at fault and
// what is wrong with it, where the lines above are the library's report.
[[noreturn]] void FATALERR(std::string_view SUBNAM, std::string_view MESSAG, const std::string& REASON);
// One console line " WARNING from <SUBNAM>: <MESSAG>"; returns.
void WARNING(std::string_view SUBNAM, std::string_view MESSAG);
// One console line " <SUBNAM>: <MESSAG>"; returns.
void MESSWRT(std::string_view SUBNAM, std::string_view MESSAG);
// The library's message switches: console on, no library-wide log.
void MESSINQ(bool& TOSCR, bool& TOLOG, int& IUNLOG);

// ---------------------------------------------------------------- strings and console

// Letters a-z of STRING become A-Z (other bytes stay).
void UPPERC(std::string& STRING);
// Letters A-Z of STRING become a-z.
void LOWERC(std::string& STRING);
// Position (1-based) of the first non-blank character, 0 for a blank text.
int ISTART(std::string_view STRING);
// Index of NAME in NAMLIS(IBEG..IEND) (1-based, searching downwards when
// IBEG > IEND), 0 when absent. Elements match when their trimmed texts are
// equal, case-sensitive. ILDEC is the list's declared length.
int IFINDC(std::span<const std::string> NAMLIS, int ILDEC, int IBEG, int IEND, std::string_view NAME);
// TARGET (declared length TARGET.size()) receives SOURCE, cut or padded; OK
// tells whether it fitted.
void STR_COPY(std::string_view SOURCE, std::string& TARGET, bool& OK);
// Writes INUM with the edit descriptor FORM (e.g. "I5.5") at positions
// SLEN+1.. of STRING and advances SLEN.
void ADDINF(std::string& STRING, int& SLEN, int INUM, std::string_view FORM);
// Appends the non-blank part of TEXT at positions SLEN+1.. and advances SLEN.
void ADDSTR(std::string& STRING, int& SLEN, std::string_view TEXT);
// FILEOU = FILEIN with its extension replaced by NEWEXT (or added), upper
// case. ICHECK non-zero refuses a new extension equal to the old one.
void EXTENS(std::string_view FILEIN, std::string_view NEWEXT, int ICHECK, std::string& FILEOU);
// Task 1 stores ICODE under KEYNAM (first 6 characters, any case), task 2
// returns it (0 for a key never stored).
void AMBUSY(int ITASK, std::string_view KEYNAM, int& ICODE);
// Console entry: asks QUEST with the default DEFLT in brackets; an empty
// answer gives DEFLT.
void ENTDCH(std::string_view QUEST, std::string_view DEFLT, std::string& X);
void ENTHLP(std::string_view QUEST, std::string_view DEFLT, std::string& X);
// Writes QUEST right-aligned in 50 columns and ": ", reads one line into X.
// The end of the console input stops the run.
void ENTCHA(std::string_view QUEST, std::string& X);

// ---------------------------------------------------------------- files and units

// Opens FILNAM on unit IUNIT (10..999). STATUS "OLD", "NEW" or "RDO"
// (read-only old); TYPE one form letter (F formatted, U unformatted) and one
// access letter (S sequential, D direct) in any order; IRECL the record
// length of a direct file (bytes when unformatted), 0 when sequential; PRIV
// for a NEW file that exists: "DEL" replace it, "NOD" refuse, "UNK" ask.
// Any failure reports the call's arguments and stops.
void FOPENG(int IUNIT, std::string_view FILNAM, std::string_view STATUS, std::string_view TYPE, int IRECL,
            std::string_view PRIV);
// FOPENG for a formatted sequential file.
void FOPENS(int IUNIT, std::string_view FILNAM, std::string_view STATUS, std::string_view PRIV);
// The argument report of a failed FOPENG; stops.
[[noreturn]] void FOPERR(int IUNIT, std::string_view FILNAM, std::string_view STATUS, std::string_view TYPE,
                         int IRECL, std::string_view PRIV, int IOS);
// True when the file exists (looked up as an input name).
bool FLEXIST(std::string_view FILNAM);
// The platform's file-name convention, in place: separators become slashes.
// Names keep their case: input files are found by the file layer's lookup
// that ignores case, and built names are used as built.
void FLNAME(std::string& STRING);
// First unit of a block of NUM consecutive units, from IBEG up to (not
// including) IEND, none of which is open.
int GETUN2(int IBEG, int IEND, int NUM);

// ---------------------------------------------------------------- records and dates

// Opens a text file on IUNIT to be read record by record as a byte stream.
void RECREAD_INIT(int IUNIT, std::string_view FILNAM);
// The next record, without its end and its trailing blanks: a carriage
// return, a line feed or the pair CR LF ends a record. LENGTH is at most
// MAXLEN; TRUNC tells that the record was longer; ENDF that the file is
// exhausted (RECORD blank). After ENDF the reader must be opened again.
void RECREAD(std::string& RECORD, int MAXLEN, int& LENGTH, bool& ENDF, bool& TRUNC);
void RECREAD_TERM();

// Date and time components of DTSYS: year, month, day, hour, minute, second.
using DtComponents = std::array<int, 6>;
// Task 1: DTIME (days since 31 Dec 1899, 1 Jan 1900 = 1) from IDATE and the
// fraction of a second FSEC; task 2: IDATE and FSEC from DTIME. On an error
// ERR is true, MESSAG holds the reason and the outputs stay unchanged.
void DTSYS(int ITASK, DtComponents& IDATE, float& FSEC, double& DTIME, bool& ERR, std::string& MESSAG);
bool DTLEAP(int IYEAR);

// ---------------------------------------------------------------- parsing

// Parse-error report of the file being parsed.
void RDERRI(std::string_view FILNAM, int IULOG, bool TOSCR, bool TOLOG);
// Task 2 an error, task 3 a warning at the lexer's current token; task 4 an
// error on the name of the column being indexed.
void RDERR(int ITASK, std::string_view MESSAG);
// Lexer: 1 initialise, 2 prepare the record just read, 3 next token, 4 step
// back one token, 5 rewind to the record's first token.
void RDLEX(int ITASK);
// Value decoders of the current token (positions in the record, 1-based).
void RDDECI(int IP1, int IP2);
void RDDECD(int IP1, int IP2);
void RDDECL(int IP1, int IP2);
void RDDECT(int IP1, int IP2);
// Parses the next statement into the column table; EOFF at the end.
void RDSCTB(bool& EOFF);
// Parses DATFIL (read on IUNIT+1) into the temporary file TMPFIL (on IUNIT)
// and the index. Arrays: names, type and shape letters (ILDEC entries), the
// value count and stream position of every occurrence (IARPT entries kept in
// memory; a rerun file keeps the rest in overflow arrays).
void RDINDX(int& IERR, int IUNIT, bool IRERUN, bool TOSCR, bool TOLOG, int IULOG, std::string_view DATFIL,
            std::string_view TMPFIL, std::span<std::string> NAMES, std::span<char> TYPES, std::span<char> SHAPES,
            int ILDEC, std::span<int> IARRAY, std::span<int> IPOINT, int IARPT, int& NNAME, int& NSETS);
// Writer of the value streams: 1 open (IARG unit, CARG name), 2 start a
// statement, 4 next column (IARG out: its stream position), 6 write the
// current token with repeat count IARG, 7 append the current string, 8 end
// the statement, 9 close.
void RDTMP1(int ITASK, int& IARG, std::string_view CARG);
// Task 1 appends the index to the open temporary file on IUNIT, task 2 reads
// it back.
void RDTMP2(int ITASK, int IUNIT, std::span<std::string> NAMES, std::span<char> TYPES, std::span<char> SHAPES,
            std::span<int> IARRAY, std::span<int> IPOINT, int& NNAME, int& NSETS);
// Integer arrays whose elements beyond ILDEC live on a scratch file: task 1
// stores IVAL at IP, task 2 fetches it, task 3 forgets the array.
void SWPI4(int ITASK, std::string_view IANAME, int IUNIT, int ILDEC, int IP, int& IVAL);

// ---------------------------------------------------------------- engine

// The argument list of RDDATA. A reader fills what its task uses; arrays
// left null are dummies of declared length 1.
struct RDARGS {
    std::string WHO;
    int IUNIT = 0;
    int IULOG = 0;
    std::string DATFIL;
    int IS = 0;
    std::string XNAME;
    char VARTYP = ' ';
    double* XD = nullptr;
    float* XR = nullptr;
    int* XI = nullptr;
    std::string* XC = nullptr;
    int XCLEN = 1;  // declared length of each element of XC
    bool* XL = nullptr;
    int ILDECD = 1;
    int ILDECR = 1;
    int ILDECI = 1;
    int ILDECC = 1;
    int ILDECL = 1;
    int IFND = 0;
    double XDM = 0.0;
    float XRM = 0.0f;
    int XIM = 0;
    std::string XCM;
    bool XLM = false;
};

// Tasks: 1 open/close a rerun file, 2 select a rerun set, 3 initialise a data
// file (recovered from its temporary file when possible), 4 initialise it
// (always parsed), 5 read a scalar, 6 read an array of any length, 7 read an
// array of exactly IFND values, 8 look a name up, 9 delete the temporary
// files, 10 set a missing value, 11 reset the missing values.
void RDDATA(int ITASK, RDARGS& A);

// ---------------------------------------------------------------- readers

// Makes DATFIL the active data file: its temporary file on IUNIT, its text
// read on IUNIT+1, reports to IULOG (when 1 or more).
void RDINIT(int IUNIT, int IULOG, std::string_view DATFIL);
// True when the active data file holds XNAME.
bool RDINQR(std::string_view XNAME);
void RDSINR(std::string_view XNAME, int XMIN, int XMAX, int& X);
void RDSDOR(std::string_view XNAME, double XMIN, double XMAX, double& X);
void RDSLOG(std::string_view XNAME, bool& X);
void RDADOR(std::string_view XNAME, double XMIN, double XMAX, double* X, int ILDEC, int& IFND);
void RDADOU(std::string_view XNAME, double* X, int ILDEC, int& IFND);
void RDAINR(std::string_view XNAME, int IXMIN, int IXMAX, int* IX, int ILDEC, int& IFND);
void RDATIM(std::string_view XNAME, double* X, int ILDEC, int& IFND);
void RDFDOR(std::string_view XNAME, double XMIN, double XMAX, double* X, int ILDEC, int IVALS);
