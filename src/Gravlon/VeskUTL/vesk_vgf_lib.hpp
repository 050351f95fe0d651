#pragma once
// The raster library: the raster object VGFOBJECT, the process-wide write
// mode and list of written names, and reading and writing of VGF raster files.
//
// A VGF file is a sequence of fixed-size records of IPREC bytes (4: float,
// 8: double), little-endian, no record markers:
//
//   1        header word 256*IPREC+247 (1271 or 2295)
//   2, 3     NCOL, NROW                                  (integers)
//   4..10    XMIN, XMAX, YMIN, YMAX, VMIN, VMAX, NODATA   (reals)
//   11       bytes IEQ, ITB, 0, 0 (8-byte files: then the header word again)
//   IEQ = 0: DX, DY;  ITB = 1: TOP, BOT;  IEQ = 1: NCOL widths, NROW heights
//   NCOL*NROW values, row by row from the top row
//   optional comment: flag 1, count N, N words of 4 characters
//
// An integer in an 8-byte record fills its first 4 bytes, the other 4 are 0.
// Comment words are packed 4 bytes each, so an 8-byte file with an odd word
// count ends 4 bytes after its last word.
//
// Messages of the library go to standard output; none of the routines here
// stops the program except through the file layer's fatal I/O report (a
// failed write of values or comment) and the record-length probe (a file
// whose header word cannot be read).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vesk_array.hpp"

namespace VESK_VGF {

// One word of a raster's comment: 4 characters, the last word of a text
// blank-padded.
using VGFWORD = std::array<char, 4>;

// One raster: grid definition, values, the date and layer of its file name
// and a free comment. Arrays are owned by the object; an array that is not
// allocated is "absent".
struct VGFOBJECT {
    int IPREC = 4;   // value size in bytes of the raster's file: 4 or 8
    int IU = 0;      // unit of the connected file; 0 when none
    int NCOL = 0;
    int NROW = 0;
    int IEQ = 0;     // 0 equidistant (DX, DY); 1 edges in SX, SY
    int ITB = 0;     // 1 when the raster carries TOP and BOT
    int IXV = 0;     // storage of the values: 0 in X, 1 in V, 2 PAIRS
    int JULDATE = 0; // Julian day number of the date in the file name; 0 none
    int IDY = 0;
    int IMH = 0;
    int IYR = 0;
    int IHR = 0;
    int IMT = 0;
    int ISEC = 0;
    double DAYFRACTION = 1.0;  // 0..1 date and time, -1 date only, 1.0 no date
    int ILAY = 0;              // layer number of the file name; 0 none
    int IEXTRA = 0;            // carried over by VGFCOPY, no meaning here
    double XMIN = 0.0;
    double YMIN = 0.0;
    double XMAX = 0.0;
    double YMAX = 0.0;
    double DX = 0.0;  // non-equidistant from a file: the smallest width
    double DY = 0.0;  // non-equidistant from a file: the smallest height
    double TOP = 0.0;
    double BOT = 0.0;
    double NODATA = 0.0;
    double VMIN = 0.0;  // smallest value other than NODATA
    double VMAX = 0.0;  // largest value other than NODATA
    vesk::Array<double, 1> SX;           // 0..NCOL column edges, ascending from XMIN
    vesk::Array<double, 1> SY;           // 0..NROW row edges, descending from YMAX
    vesk::Array<double, 2> X;            // X(ICOL, IROW), row 1 the top row
    vesk::Array<double, 1> V;            // V((IROW-1)*NCOL+ICOL), file order
    vesk::Array<std::int16_t, 2> PAIRS;  // (2, NCOL*NROW); kept, never interpreted here
    vesk::Array<VGFWORD, 1> COMMENT;     // comment text in 4-character words
    int NPAIRS = 0;
    std::string VGFNAME;  // file the raster was read from (at most 256 characters)
};

// --- Process-wide state (each MPI process has its own) ---------------------

// Governs every raster write: 0 nothing is written and the write reports
// success; 1 the file is written and, once written, its name recorded; -1 the
// name is recorded and nothing written; any other value (2) the file is
// written and its name not recorded.
inline int VGFWRITEMODE = 0;
// The write mode result writers copy into VGFWRITEMODE on the master of a
// parallel run; the MPI layer sets it to 1 there.
inline int VGFMERGEMODE = 0;
// Recorded names VGFNAMELIST(1..NVGFNAMES), in the order of the writes. The
// list grows by 100 entries at a time; the MPI layer writes it out and
// releases it (VGFNAMELIST.deallocate()), and the next recording starts a new
// list. Names are kept without trailing blanks, at most 1024 characters.
inline int NVGFNAMES = 0;
inline vesk::Array<std::string, 1> VGFNAMELIST;

// The raster object of VGFWRITE_WRAPPER; its arrays exist only during a call.
inline VGFOBJECT VGFWRITEOBJ;

// --- Raster object ---------------------------------------------------------

// Resets: IPREC 4, DAYFRACTION 1.0, IEQ, ITB, IXV, JULDATE, ILAY, NPAIRS, TOP
// and BOT 0, every array absent. IU, grid, NODATA, range, date parts, IEXTRA
// and VGFNAME are kept.
void VGFNULLIFY(VGFOBJECT& VGF);
// Allocates the value array IXV selects (X(NCOL,NROW), V(NCOL*NROW) or
// PAIRS(2,NCOL*NROW)); an array already of that shape is kept with its values.
// False, with a message and every array released, for an unknown IXV or when
// memory runs out.
bool VGFALLOCATEX(VGFOBJECT& VGF);
// Allocates SX(0:NCOL) and SY(0:NROW), unfilled. False with a message when
// memory runs out.
bool VGFALLOCATESXY(VGFOBJECT& VGF);
// Releases SX, SY, X, V, PAIRS and COMMENT; scalars (IU included) are kept.
void VGFDEALLOCATEX(VGFOBJECT& VGF);
// Releases the arrays of the first NVGF objects and closes their files (IU 0).
void VGFDEALLOCATE(std::span<VGFOBJECT> VGF, int NVGF);
inline void VGFDEALLOCATE(VGFOBJECT& VGF, int NVGF = 1) {
    VGFDEALLOCATE(std::span<VGFOBJECT>(&VGF, 1), NVGF < 1 ? NVGF : 1);
}
// Gives VGF2 the grid of VGF1 (NCOL, NROW, extent, DX, DY, IXV, ITB, IEXTRA,
// IEQ and, when IEQ = 1, the edges), NODATA 0, VMIN 0, VMAX 1, and allocates
// its edge and value arrays (values unfilled). False when allocation fails.
bool VGFCOPY(const VGFOBJECT& VGF1, VGFOBJECT& VGF2);

// --- Reading ---------------------------------------------------------------

// Reads FNAME into VGF. IACCESS 1: stream read of everything, the file is
// closed and X holds the values; 0 (default): header only, the file stays
// open read-only on IU for cell access; -1: as 0 but read-write. A file that
// does not exist yet is waited for (a check every 10 seconds on the
// replaceable clock). Date and layer come from the file's own name.
bool VGFREAD(VGFOBJECT& VGF, const std::string& FNAME, int IACCESS = 0);
// Opens FNAME on a new unit IU (0 on failure). ACTION "R..." reads an existing
// file ("RW" read-write), "W..." creates or replaces it; IBIN 1 stream, 0
// direct access with records of IPREC bytes. A read sets IPREC from the header
// word. IQUESTION 1 asks on the console before an existing file is replaced.
// Another raster's connection to the same file is never closed or taken over:
// when it writes the file (or this open would), the open fails.
bool VGFOPEN(int& IU, const std::string& FNAME, VGFOBJECT& VGF, std::string_view ACTION, int IBIN,
             std::optional<int> IQUESTION = std::nullopt);
// Header records 2..11 and the cell sizes, top and bottom, and (IEQ = 1) the
// edges rebuilt from widths and heights. Checks the counts against the file
// size before allocating.
bool VGFREADDIM(int IBIN, VGFOBJECT& VGF);
// Stream mode: allocates and reads all values; direct mode reads nothing.
bool VGFREADDATA(int IBIN, VGFOBJECT& VGF);
// Reads the comment block when there is one; COMMENT stays absent otherwise.
void VGFGETCOMMENT(VGFOBJECT& VGF, int IBIN);
// One real (widened to double from a 4-byte file) or one 4-byte integer: the
// next item in stream mode (IBIN 1), record IREC in direct mode (IBIN 0).
bool VGFREADREAL(int IBIN, int IU, const VGFOBJECT& VGF, std::int64_t IREC, double& RVAL);
bool VGFREADINTEGER(int IBIN, int IU, const VGFOBJECT& VGF, std::int64_t IREC, int& IVAL);
// ILAY from the file's own name: the integer between its last "L" and its
// last ".VGF" (case ignored); 0 when there is none.
void VGFGETILAY(VGFOBJECT& VGF, std::string_view FNAME);

// --- Writing ---------------------------------------------------------------

// Writes VGF as FNAME under VGFWRITEMODE (header, values, comment). True when
// the file was written or the mode asked for no file. A file that could not
// be written completely is deleted. IU is 0 afterwards; VMIN, VMAX, IEQ and
// ITB are brought in line with what was written.
bool VGFWRITE(VGFOBJECT& VGF, const std::string& FNAME, std::optional<int> IQUESTION = std::nullopt);
// Header records, cell sizes, top and bottom, widths and heights; computes
// VMIN and VMAX from the values first. False when a header record could not
// be written.
bool VGFWRITEDIM(int IBIN, VGFOBJECT& VGF);
// All values in one write (stream mode only). A write error deletes the file
// and stops the program with the I/O error report. False only when the
// object holds no value array of NCOL*NROW values to write.
bool VGFWRITEDATA(int IBIN, const VGFOBJECT& VGF);
// The comment block, when COMMENT is allocated. A write error deletes the
// file and stops the program with the I/O error report.
void VGFWRITECOMMENT(const VGFOBJECT& VGF, int IBIN);
// One real as IPREC bytes (rounded to nearest float for 4) or one 4-byte
// integer (followed by 4 zero bytes in an 8-byte stream file).
bool VGFWRITEREAL(int IBIN, int IU, const VGFOBJECT& VGF, std::int64_t IREC, double RVAL);
bool VGFWRITEINTEGER(int IBIN, int IU, const VGFOBJECT& VGF, std::int64_t IREC, int IVAL);
// COMMENT = "User :<USERNAME>\r\nVeskflux Version 2005: \r\nCreation Date:
// <date>\r\n" followed by STR with all its characters, in 4-character words.
void VGFFILLCOMMENT(VGFOBJECT& VGF, std::string_view STR);
// COMMENT = STR in 4-character words, the last one blank-padded.
void VGFFILLCOMMENT2(VGFOBJECT& VGF, std::string_view STR);
// The current local time in the 24-character calendar form
// "Tue Dec 15 16:03:30 2026", taken from the replaceable clock. A DATETIME
// that comes in non-empty keeps its length (blank-padded or cut).
void VGFFILLCOMMENT_DATETIME(std::string& DATETIME);
// The value of environment variable NAME in 50 characters (blank when unset).
std::string VGFGETENV(std::string_view NAME);

// Writes the array X (NCOL*NROW values, column index fastest, row 1 the top
// row) as a raster: DELR/DELC of one element give an equidistant grid,
// otherwise the column widths and row heights. The standard comment is
// followed by TEXT; FNAME's folder is created. Result as VGFWRITE; false also
// when the arrays cannot be allocated.
bool VGFWRITE_WRAPPER(int NCOL, int NROW, std::span<const double> X, std::span<const double> DELR,
                      std::span<const double> DELC, double XMIN, double YMIN, double NODATA,
                      std::string_view TEXT, const std::string& FNAME, std::optional<int> IPREC = std::nullopt);

// The range of a raster's values other than NODATA (ANY false when every
// value is NODATA), as the writers put it in the header; F4 may hold the
// values converted to 4-byte reals once, for a raster of 4-byte values
// written to many files.
struct VGFRANGE {
    bool ANY = false;
    double VMIN = 0.0;
    double VMAX = 0.0;
    std::span<const float> F4;
};
VGFRANGE VGFVALUERANGE(std::span<const double> X, double NODATA);
// The same range, and in MARKED whether any value of X equals MARK, in one
// pass (a head raster looks for dry cells while it takes its range).
VGFRANGE VGFVALUERANGE(std::span<const double> X, double NODATA, double MARK, bool& MARKED);
// The writer above for values whose range RANGE was taken beforehand by
// VGFVALUERANGE over the first NCOL*NROW values of X with this NODATA: a
// raster written to many files is scanned once.
bool VGFWRITE_WRAPPER(const VGFRANGE& RANGE, int NCOL, int NROW, std::span<const double> X,
                      std::span<const double> DELR, std::span<const double> DELC, double XMIN, double YMIN,
                      double NODATA, std::string_view TEXT, const std::string& FNAME,
                      std::optional<int> IPREC = std::nullopt);

}  // namespace VESK_VGF

// The shared raster objects of the scaled read's callers.
namespace VGFMODULE {
inline VESK_VGF::VGFOBJECT VGFSOURCE;  // the raster as read from its file
inline VESK_VGF::VGFOBJECT VGFMODEL;   // the raster laid on the model grid
}  // namespace VGFMODULE
