#pragma once
// The operating-system layer: command-line arguments, the clock, the current
// folder, folders, renaming and path names.
//
// Linux is the platform (code 2, "/" separators). Path names may still hold
// backslashes (run files written elsewhere): every routine here that touches
// the file system first trims the name (trailing blanks and NULs) and
// normalises it with OSD_S_FILENAME; splitting a path accepts both "/" and
// "\". A name that starts with a drive letter ("d:\...") is an error, not
// guessed: the file-system routines refuse it.
//
// Output fields (std::string&) follow the rule of cfn_string.hpp: their size
// is their declared length (cut or blank-padded), size 0 takes the value as it is.
//
// CFN_GETLUN, OSD_FTELL, OSD_FSEEK and OSD_FSTAT sit on the unit table of the
// file layer (osd_units.cpp). Positions and sizes are 64-bit.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- process arguments ----------------------------------------------------
// main stores the process arguments once; tests set their own. Element 0 is
// the program name.
void OSD_SET_ARGS(int argc, const char* const* argv);
void OSD_SET_ARGS(std::vector<std::string> args);

// Number of arguments after the program name.
int OSD_IARGC();
// ARG receives argument N (0: the program name); blank when N is out of range.
void OSD_GETARG(int N, std::string& ARG);

// ---- platform -------------------------------------------------------------
// Seconds since 1970-01-01 00:00 UTC, read from vesk::clock().
long long OSD_TIME();
// Platform code: 2 (slash separators).
int OSD_GET_OS();
// I/O status of a named condition: "OK" 0, "EOF" -1 (first 4 characters,
// case-insensitive), anything else -9999.
int OSD_IOS(std::string_view NAME);

// ---- folders and files ----------------------------------------------------
// DIR receives the current folder; on failure DIR is blank and the result is
// the platform's error number.
int OSD_GETCWD(std::string& DIR);
// Changes the current folder; 0 or the platform's error number (ENOTDIR for a
// file, ENOENT for a missing folder).
int OSD_CHDIR(std::string_view DIR);
// True when DIR exists as a folder; false also when the inquiry fails.
bool OSD_DIREXISTS(std::string_view DIR);
// Creates DIR and its missing parents; IOS 0 on success or when it already
// exists, -2 when the folder does not exist afterwards.
void OSD_MKDIR(std::string_view DIR, int& IOS);
// Renames FROM to TO, replacing an existing TO; IOS and the result are 0 or
// the platform's error number.
int OSD_RENAME(std::string_view FROM, std::string_view TO, int& IOS);

// ---- path names -----------------------------------------------------------
// Within the text length: a final carriage return becomes a blank, every "\"
// becomes "/". Characters beyond the text length are not touched.
void OSD_S_FILENAME(std::string& FNAME);
// The text of FNAME, normalised as by OSD_S_FILENAME.
std::string OSD_FILENAME(std::string_view FNAME);
// Splits PATH after its last separator ("/" or "\"): DIR up to and including
// it, FILE the rest (blank when PATH ends in a separator). Without a separator
// DIR is "./" and FILE the whole PATH.
void OSD_FSPLIT(std::string_view PATH, std::string& DIR, std::string& FILE);
// The part of the text of PATH after its last separator; when the text of
// SUFFIX is not empty and ends PATH, that ending is removed first.
std::string OSD_BASENAME(std::string_view PATH, std::string_view SUFFIX);
// Start of the last occurrence of SUB in STRING (overlaps counted); 0 when
// absent or when SUB is empty.
int OSD_RINDEX(std::string_view STRING, std::string_view SUB);

// ---- units ----------------------------------------------------------------
// The lowest unit from IFIRST to ILAST that is not open; -1 when all are open
// or ILAST < IFIRST. A negative unit number in the range stops the run.
int CFN_GETLUN(int IFIRST, int ILAST);
// POS receives the exact byte position of the next read or write on unit IU
// (-1 on a console unit). OSD_FSEEK(IU, POS, 0) later resumes at that point.
void OSD_FTELL(int IU, std::int64_t& POS);
// Positions unit IU at OFFSET bytes from WHENCE (0 start of file, 1 current
// position, 2 end of file). A refused seek writes " data is " and the reason
// on the console and stops the run (status 2).
void OSD_FSEEK(int IU, std::int64_t OFFSET, int WHENCE);
// File status of the file on unit IU; every element is -1 unless the query
// fills it. Element 8 (STATB[7]) is the size in bytes; the others follow the
// usual order: device, inode, mode, links, uid, gid, rdev, size, atime, mtime,
// ctime, block size, blocks. Returns 0 or the platform's error number (EBADF
// when IU is not open); prints nothing.
int OSD_FSTAT(int IU, std::array<std::int64_t, 13>& STATB);
