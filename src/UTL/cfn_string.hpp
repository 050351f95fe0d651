#pragma once
// Text fields and their elements.
//
// Every text in the program is a fixed-length, blank-padded field. Here a
// field is a std::string whose size() is the field's declared length:
//  - the text length of a field is the position of its last character that is
//    neither a blank nor NUL (CFN_LENGTH); NUL counts as padding;
//  - a missing or empty element is delivered as the NUL marker: a NUL ('\0')
//    followed by blanks up to the field's length (a one-character "\0" when
//    the output field has no length of its own, see below);
//  - an output field (std::string&) keeps its size: what is written is cut to
//    it or padded with blanks. An output field of size 0 has no declared
//    length and takes the size of what it receives.
// Positions are 1-based throughout. Routines that take a count N ("2" forms)
// work on the first N characters of their field; N larger than the field is
// clamped to the field.
//
// The splitting rule (CFN_ELEM_BE and friends) is the one definition of a word
// or element: SEPS holds one-character separators (the first NSEP characters
// of SEPS count); when SEPS[0] is a blank, a run of blanks is one separator;
// the apostrophe quotes, and quoted separators are text.
#include <span>
#include <string>
#include <string_view>

// ---- elements of separated strings ---------------------------------------

// Begin IB and end IE of element IELEM of STRING(1..LSTR); IELEM below 1 is
// taken as 1. An empty element has IE = IB - 1; no such element: IB = IE = 0.
void CFN_ELEM_BE(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING, int LSTR,
                 int& IB, int& IE);

// Number of elements of STRING(1..LSTR); 0 when LSTR <= 0.
int CFN_N_ELEM2(std::string_view SEPS, int NSEP, std::string_view STRING, int LSTR);

// CFN_N_ELEM2 over the text length of STRING (a blank or all-NUL field has 0).
int CFN_N_ELEM(std::string_view SEPS, int NSEP, std::string_view STRING);

// Records begin and end of elements 1, 2, ... (at most NMAX, and at most the
// sizes of IB and IE) and returns how many. A separator in the last position
// adds one more, empty, element at IB = LSTR + 1. Entries beyond the count are
// left as they were.
int CFN_ELEM_POS(int NMAX, std::string_view SEPS, int NSEP, std::string_view STRING, int LSTR,
                 std::span<int> IB, std::span<int> IE);

// Text of element IELEM in a field of LEN characters (the element cut or
// blank-padded; the NUL marker when it is missing or empty). CFN_ELEM works on
// the whole of STRING, CFN_ELEM2 on STRING(1..LSTR).
std::string CFN_ELEM(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING,
                     std::size_t LEN);
std::string CFN_ELEM2(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING,
                      int LSTR, std::size_t LEN);
// The same, delivered in the output field ELEM.
void CFN_S_ELEM(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING,
                std::string& ELEM);
void CFN_S_ELEM2(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING, int LSTR,
                 std::string& ELEM);

// ---- lengths and positions ------------------------------------------------

// Position of the last character that is neither blank nor NUL (0 if none).
int CFN_LENGTH(std::string_view STRING);
// The same over the first N characters; 0 when N <= 0.
int CFN_LENGTH2(std::string_view STRING, int N);
// N less the NULs that end STRING(1..N); blanks count as text. N <= 0 is returned as is.
int CFN_LENGTH0(std::string_view STRING, int N);
// Characters before the first NUL, at most N.
int CFN_LENGTH10(std::string_view STRING, int N);
// Start of the last occurrence of SUBSTRING (all of it, trailing blanks
// included) in STRING, overlapping occurrences counted; 0 when absent or when
// SUBSTRING is empty.
int CFN_LINDEX(std::string_view STRING, std::string_view SUBSTRING);

// ---- field operations -----------------------------------------------------
// Functions return a new field (whole-field forms: the argument's length;
// "2" forms: length N, the first N characters of STRING blank-padded to N).
// S_ routines change their argument in place (the "2" forms only its first N
// characters).

// Left adjust: leading blanks (only blanks) removed, the field keeps its length.
std::string CFN_TRIM(std::string_view STRING);
std::string CFN_TRIM2(std::string_view STRING, int N);
void CFN_S_TRIM(std::string& STRING);
void CFN_S_TRIM2(std::string& STRING, int N);
void CFN_TRIM2S(std::string& STRING, int N);

// Case conversion of the letters a-z / A-Z only; other bytes unchanged.
std::string CFN_UPCASE(std::string_view STRING);
std::string CFN_UPCASE2(std::string_view STRING, int N);
void CFN_S_UPCASE(std::string& STRING);
void CFN_S_UPCASE2(std::string& STRING, int N);
std::string CFN_LOWCASE(std::string_view STRING);
std::string CFN_LOWCASE2(std::string_view STRING, int N);
void CFN_S_LOWCASE(std::string& STRING);
void CFN_S_LOWCASE2(std::string& STRING, int N);

// Compress: leading blanks/NULs dropped, each run of them shrunk to its first
// character, freed end blank.
std::string CFN_COMPRESS(std::string_view STRING);
std::string CFN_COMPRESS2(std::string_view STRING, int N);
void CFN_S_COMPRESS(std::string& STRING, int N);

// Collapse: every blank and NUL removed, freed end blank.
std::string CFN_COLLAPSE(std::string_view STRING);
std::string CFN_COLLAPSE2(std::string_view STRING, int N);
void CFN_S_COLLAPSE2(std::string& STRING, int N);

// Left-adjusts and removes one pair of enclosing single quotes (a doubled
// quote inside becomes one); returns the new text length.
int CFN_UNQUOTE(std::string& STRING);
int CFN_UNQUOTE2(std::string& STRING, int N);

// Applies the letter codes of CODES in order to the text of STRING:
// C collapse, L lower case, P compress, Q unquote, T left adjust, U upper case
// (either case; other letters do nothing).
void CFN_TOKEN(std::string& STRING, std::string_view CODES);

// Takes the first word off LINE into WORD; SEPFOUND receives the separator
// that ended it (a blank when only blanks follow, NUL when the word reached
// the end of LINE). WORD and LINE are fields (their sizes are their lengths;
// a WORD of size 0 takes the word's size).
void CFN_PAR_EXT(std::string& WORD, std::string& LINE, std::string_view SEPS, int NSEP,
                 char& SEPFOUND);
// The same on WORD(1..NWORD) and LINE(1..NLINE); a field shorter than its
// count is first blank-padded to it.
void CFN_PAR_EXT2(std::string& WORD, int NWORD, std::string& LINE, int NLINE,
                  std::string_view SEPS, int NSEP, char& SEPFOUND);

namespace cfn {

// TEXT cut or blank-padded to a field of LEN characters.
std::string field(std::string_view text, std::size_t len);

// The text of a field: its first CFN_LENGTH(s) characters.
inline std::string_view text(std::string_view s) {
    return s.substr(0, static_cast<std::size_t>(CFN_LENGTH(s)));
}

// Writes VALUE into the output field OUT by the rule above (cut or padded to
// OUT's size; a size-0 OUT takes VALUE as it is).
void assign_field(std::string& out, std::string_view value);

}  // namespace cfn
