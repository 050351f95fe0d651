#pragma once
// Expression variables: named text values kept inside the caller's array of
// fixed-length text records.
//
// The set is EVA(1..NREC), every record LREC characters (std::string of size
// LREC; EVA[0] is record 1). Numbers in it are raw bytes 0..255.
//  Record 1, the header: "EVA", NREC (2 bytes, high first), NUSED (2 bytes,
//  high first; records in use including the header, 1 when empty), MAXNAME
//  (1 byte, the longest name allowed).
//  From record 2 on, entries packed without gaps; an entry of NR records
//  (1..127) holds, read across its records as one byte sequence: NR, a type
//  byte 0, the name (upper case), NUL, the value, NUL, filler. The index of a
//  variable is the record number at which its entry starts.
// An array that does not start with "EVA", whose header does not fit the
// array, or whose records differ in length is not a set.
//
// Names: letters, digits and "_", starting with a letter, case-insensitive
// (stored in upper case); leading blanks are dropped, trailing blanks and
// NULs ignored. Names are taken whole, however long (within MAXNAME).
//
// Error codes: -1 not a set or empty name; -2 name longer than MAXNAME
// (EVA_CHK_VAR); -3 a character other than a letter, digit or "_"; -4 not
// starting with a letter; -10 no room for a new variable; -11 the variable
// would need more than 127 records; -12 no room to enlarge a variable; -15
// name longer than MAXNAME (EVA_DEF_VAR, on the name as given).
#include <span>
#include <string>
#include <string_view>
#include <vector>

// 0 and the header numbers (LREC is the record length); -1 for an array that
// is not a set, the outputs then untouched.
int EVA_GET_SET(std::span<const std::string> EVA, int& LREC, int& NREC, int& MAXNAME, int& NUSED);

// Checks NAME and normalises it in place (left-adjusted, upper case, the
// field keeps its size); returns the name's length or an error code.
int EVA_CHK_VAR(std::span<const std::string> EVA, std::string& NAME);

// Index of the variable NAME, 0 when it does not exist, or an error code.
int EVA_FND_VAR(std::span<const std::string> EVA, std::string_view NAME);

// Makes sure variable NAME exists with room for a value of LVAL characters
// (a new one starts with an empty value; an existing one that is too small is
// enlarged and the entries after it move up) and returns its index, or an
// error code.
int EVA_DEF_VAR(std::span<std::string> EVA, std::string_view NAME, int LVAL);

// Stores VALUE(1..LVAL) (blanks beyond the end of VALUE) as the value of the
// variable at index IVAR: 0 done, 1 the value does not fit the entry (or IVAR
// is not the index of a variable; nothing written), -1 not a set.
int EVA_PUT_STR(std::span<std::string> EVA, int IVAR, std::string_view VALUE, int LVAL);

// Define NAME and store a value; IERR is the code of EVA_DEF_VAR when that
// failed, otherwise the result of EVA_PUT_STR (0 stored).
// EVA_PUT_C stores all of VALUE, trailing blanks included.
void EVA_PUT_C(std::span<std::string> EVA, std::string_view NAME, std::string_view VALUE, int& IERR);
// The integer as decimal text ([42]).
void EVA_PUT_I(std::span<std::string> EVA, std::string_view NAME, int IVAL, int& IERR);
// The real in exponent form with 7 digits after the point ([0.1500000E+01]).
void EVA_PUT_R(std::span<std::string> EVA, std::string_view NAME, float RVAL, int& IERR);

// Takes every argument name=value of virtual command line IVCL into the set
// (an empty value is allowed; [a=b=c], [-wd] and quoted [='x=1'] are not such
// arguments); with LDEL those arguments are removed from the line, whether or
// not the definition succeeded. Results of the definitions are not reported.
void CFN_VCL_EVA(int IVCL, std::span<std::string> EVA, bool LDEL);

namespace cfn {

// A new empty set of NREC records of LREC characters (NREC 1..65535, LREC of
// at least 8, MAXNAME 0..255); the records after the header are blank.
std::vector<std::string> eva_new_set(int nrec, int lrec, int maxname);

// Reads back the value of the variable at index ivar: 0 and the value, 1 when
// ivar is not the index of a variable, -1 not a set.
int eva_get_str(std::span<const std::string> eva, int ivar, std::string& value);

}  // namespace cfn
