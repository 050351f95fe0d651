#pragma once
// Numbers to fixed-width text, clean-up of lines read from files, path
// separators, case conversion, one substring replacement, a free-format real
// and the split of an integer into bits and back.
//
// Function results are fields of the width given per routine: the text is
// left-adjusted and blank-padded to that width (callers trim it where they
// build names or messages). In-place routines keep the size of their argument.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace VESK_UTL {

// I written as "I10", left-adjusted in 10 characters; a value that does not
// fit (below -999999999) gives ten asterisks.
std::string ITOS(std::int32_t I);
// The same text as ITOS.
std::string VESK_UTL_ITOS(std::int32_t I);
// I written as "I20", left-adjusted in 20 characters.
std::string VESK_UTL_DBL_ITOS(std::int64_t I);

// X written with the edit "(<F><24>.<NDEC as two digits>)" (F: only its first
// character counts, e.g. "F", "G", "E"), or in free format when F starts with
// "*"; left-adjusted in 24 characters. An impossible edit (NDEC outside 0..99,
// a letter that is no real edit) gives "error"; a value too wide for the field
// gives the asterisks of the edit.
std::string VESK_UTL_RTOS(float X, std::string_view F, int NDEC);
// As VESK_UTL_RTOS with the width 15 ("(F15.03)", "(G15.07)"), and only the
// first 15 characters of the left-adjusted text are returned.
std::string VESK_UTL_DTOS(double X, std::string_view F, int NDEC);

// The first NUL and then the first carriage return become blanks (only the
// first of each).
void VESK_UTL_STRING(std::string& LINE);
// The first NUL becomes a blank.
void VESK_UTL_DELNULCHAR(std::string& LINE);
// The first carriage return becomes a blank.
void VESK_UTL_DELCONTROLM(std::string& LINE);

// IOSCODE 1: every "/" becomes "\"; IOSCODE 2: every "\" becomes "/"; any
// other code leaves LINE alone.
void VESK_UTL_SWAPSLASH(std::string& LINE);
// SLASH receives the separator of IOSCODE ("\" for 1, else "/"), blank-padded
// to SLASH's size (an empty SLASH becomes the one character).
void VESK_UTL_GETSLASH(std::string& SLASH);

// Case conversion in place: CODE "L"/"l" lower case, "U"/"u" upper case
// (compared as whole texts, trailing blanks ignored; any other code changes
// nothing). Only the ASCII letters change.
void VESK_UTL_S_CAP(std::string& STR, std::string_view CODE);
void VESK_UTL_CAP(std::string& STR, std::string_view CODE);
// STR cut or blank-padded to 256 characters, with its case converted.
std::string VESK_UTL_CAPF(std::string_view STR, std::string_view CODE);

// STR (in 256 characters) with its first occurrence of S1 (all of S1,
// trailing blanks included) replaced by S2 without its trailing blanks; the
// rest of STR resumes right after the text of S1 (blank-trimmed).
std::string VESK_UTL_SUBST(std::string_view STR, std::string_view S1, std::string_view S2);

// The first item of STR read as a real in free format; IOS 0 on success,
// otherwise the read status and the result 0.
double VESK_UTL_GETREAL(std::string_view STR, int& IOS);

// IB(i) = bit i-1 of IP for i = 1..NP (IB[0] is bit 0); every element is 0
// for a negative IP; NP <= 0 leaves IB untouched. At most IB.size() elements
// are written.
void VESK_UTL_FILLARRAY(std::span<int> IB, int NP, int IP);
// IP = sum of 2^(i-1) over the elements i = 1..NP with IB(i) > 0; element 32
// is the sign bit, elements beyond 32 add nothing; NP <= 0 gives 0.
void VESK_UTL_READARRAY(std::span<const int> IB, int NP, int& IP);

}  // namespace VESK_UTL
