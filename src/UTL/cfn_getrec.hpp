#pragma once
// Logical records of text files, word lookup in a list, and the debug level.
//
// A logical record is built from physical lines: the text after a comment
// character (outside single quotes) is dropped, blank and comment-only lines
// before a record are skipped, leading blanks of every line are removed, and
// a line whose last character is the continuation character goes on with the
// next line (joined directly: a blank separates the two only when the line
// had one before its continuation character). An empty or comment-only
// continuation line ends the record.
//
// REC is an output field (see cfn_string.hpp): its size is the record's
// capacity and it comes back blank-padded; a REC of size 0 has no limit and
// receives the record's text. An empty record (CFN_LENGTH 0) means the file
// is exhausted or a read failed. Messages go to standard output.
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace cfn {
// The comment and continuation characters of the last record read.
inline char GETREC_CCOMMENT = ' ';
inline char GETREC_CCONT = ' ';
// Debug level: n >= 0 switches on levels 0..n, -n switches on level n alone.
inline int IDEBUG = 0;

// The stream the record reader uses for units 0 and below (standard input
// unless replaced). Passing nullptr restores standard input; returns the
// previous stream.
std::istream* set_getrec_console(std::istream* in);
}  // namespace cfn

// Reads the next logical record from unit IU (0 or below: standard input).
void CFN_GETREC(int IU, std::string& REC, char CCOMMENT, char CCONT);
// The same; IOS is the status of the last read (0 also at the end of the
// file), LREC the record's text length when IOS is 0, else 0.
void CFN_GETREC2(int IU, std::string& REC, int& IOS, int& LREC, char CCOMMENT, char CCONT);

// IFOUND: index (1-based) of the only word of WORDS(1..NWORDS) of which WORD
// is an abbreviation (letter case ignored); -1 when several match, 0 when
// none. A blank WORD matches every word.
void CFN_FINDWORD(std::span<const std::string> WORDS, int NWORDS, std::string_view WORD,
                  int& IFOUND);
// The same for whole words only.
void CFN_FINDWORDX(std::span<const std::string> WORDS, int NWORDS, std::string_view WORD,
                   int& IFOUND);

// Sets the debug level from the integer after OPTION: in the command-line
// string (LSTRING true; option and value are then removed from it) or on
// the process command line. A missing option or a bad value gives level 0.
void CFN_DEBUG_INI(std::string_view OPTION, bool LSTRING);
// True when debug level LEVEL is switched on.
bool CFN_DEBUG(int LEVEL);
