#pragma once
// Folder and file names of run files and command lines: separators of the
// selected operating-system code (IOSCODE), full-path test, folder test and
// creation, names relative to a root folder, absolute folder paths, a file
// extension test and folder listings.
//
// Names may come blank-padded; the routines work on the name without its
// trailing blanks, and names they give back (in/out arguments) are plain texts
// without padding. No name is cut to a fixed length. No routine runs a
// command through a shell: folders are made and read with the file system.
#include <string>
#include <string_view>
#include <vector>

namespace VESK_UTL {

// Separators converted as VESK_UTL_SWAPSLASH, leading blanks removed.
void VESK_UTL_FILENAME(std::string& FNAME);
// DIR keeps its part up to and including its last separator ("/" or "\");
// a name without one becomes empty.
void VESK_UTL_GETDIR(std::string& DIR);
// Accepts a full path (IOSCODE 1: a ":" anywhere; IOSCODE 2: first character
// "/" or "\"); otherwise an error message and the error stop.
void VESK_UTL_CHECKPATH(std::string_view PATH);
// True when the folder DIR exists.
bool VESK_UTL_DIREXIST(std::string_view DIR);
// Makes DIR and its missing parents unless it exists; the error stop
// ("Could not create directory: ...") when it still does not exist.
void VESK_UTL_CREATEDIR(std::string_view DIR);
// Makes DIR and its missing parents; no test, no message.
void VESK_UTL_IOSDIRMAKE(std::string_view DIR);
// Deletes the regular files in the folder DIR (not the folder, not its
// subfolders); no test, no message.
void VESK_UTL_IOSDELDIR(std::string_view DIR);
// True when the extension of FNAME (after its last ".", compared in lower
// case) begins with EXT; pass EXT in lower case ("vgf").
bool VESK_UTL_HAS_EXT(std::string_view FNAME, std::string_view EXT);
// Resolves the leading "./" and "../" steps of FNAME against ROOT (both
// with separators converted; ROOT loses a final separator). A blank FNAME
// changes nothing; other names keep their text.
void VESK_UTL_REL_TO_ABS(std::string& ROOT, std::string& FNAME);
// Makes sure the folder DIR exists (as VESK_UTL_CREATEDIR) and replaces DIR by
// its absolute path without a final separator.
void VESK_UTL_ABS_PATH(std::string& DIR);
// LISTNAME receives the names in folder DIR that match the wildcard WC ("*"
// any run, "?" one character, letter case ignored, "*.*" also matching
// names without a dot), sorted by name. FT "F" lists files, "D" folders
// (either case); another FT is an error. A missing folder gives an empty
// list. Always true.
bool VESK_UTL_DIRINFO(std::string_view DIR, std::string_view WC,
                      std::vector<std::string>& LISTNAME, std::string_view FT);

}  // namespace VESK_UTL
