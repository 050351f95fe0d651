#pragma once
// Value-type classification of words, typed array copies, a character-set
// test, a percentile, and the coarse layout of model columns or rows.
#include <span>
#include <string>
#include <string_view>

// Type codes of a word.
inline constexpr int CFN_TYPE_INTEGER = 1;  // [], [+], [12], [-3]
inline constexpr int CFN_TYPE_REAL = 2;     // [.], [1.], [.5], [1.5e-3], [2D0], [1e]
inline constexpr int CFN_TYPE_QUOTED = 4;   // ['abc'] (not a number, quotes at both ends)
inline constexpr int CFN_TYPE_TEXT = 5;     // anything else: [abc], [1,5], [ 1], [1 2]

// Type code of the text of STRING (trailing blanks and NULs dropped).
int CFN_DETERM_TYPE(std::string_view STRING);
// Type code of STRING(1..N) as it stands (a blank among the first N
// characters, trailing ones included, makes it text; positions beyond the end
// of STRING count as blanks).
int CFN_DETERM_TYPE2(std::string_view STRING, int N);

// Classifies the text of STRING like CFN_DETERM_TYPE (ITYPE) and converts it:
//  - integer and real: ISNUM true, CSTR the text; IVAL and RVAL the number
//    (a real word gives IVAL truncated toward zero, an integer word RVAL =
//    IVAL; integers beyond the 32-bit range are clamped in IVAL). A word that
//    holds no digit to convert ([], [-.], [.e5]) gives 0; a missing exponent
//    ([1e], [1e+]) counts as 0.
//  - quoted text and text: ISNUM false, IVAL = RVAL = 0, CSTR the text
//    without leading blanks; a quoted word loses its enclosing quotes, each
//    doubled quote inside becomes one, and IVAL is the length of the result.
void CFN_DETERM(std::string_view STRING, int& IVAL, float& RVAL, bool& ISNUM, std::string& CSTR,
                int& ITYPE);

// DST(i) = SRC(i), i = 1..N (N clamped to both sizes; nothing for N <= 0),
// converted from the first type letter to the second (I int, R float,
// D double): to double exact, to float rounded to nearest, to int truncated
// toward zero (clamped to the int range, NaN to 0).
void CFN_CP_I2I(std::span<const int> SRC, std::span<int> DST, int N);
void CFN_CP_I2R(std::span<const int> SRC, std::span<float> DST, int N);
void CFN_CP_I2D(std::span<const int> SRC, std::span<double> DST, int N);
void CFN_CP_R2I(std::span<const float> SRC, std::span<int> DST, int N);
void CFN_CP_R2R(std::span<const float> SRC, std::span<float> DST, int N);
void CFN_CP_R2D(std::span<const float> SRC, std::span<double> DST, int N);
void CFN_CP_D2I(std::span<const double> SRC, std::span<int> DST, int N);
void CFN_CP_D2R(std::span<const double> SRC, std::span<float> DST, int N);
void CFN_CP_D2D(std::span<const double> SRC, std::span<double> DST, int N);

namespace cfn {
// The first min(src.size(), dst.size()) doubles of src rounded to the
// nearest floats into dst, four at a time (the same values as a cast of
// each): whole grids of heads are narrowed every step.
void to_floats(std::span<const double> src, std::span<float> dst);
// The first min(src.size(), dst.size()) floats of src widened into dst, four
// at a time (exact, as a cast of each): rasters of 4-byte values are read
// into double grids.
void to_doubles(std::span<const float> src, std::span<double> dst);
}  // namespace cfn

// True when CH equals one of CHARS(1..N); false for N <= 0.
bool CFN_EEN_VAN(char CH, std::string_view CHARS, int N);

// PERC-th percentile (0..100) of the ascending VALUES(1..N) by linear
// interpolation, in single precision. 0 for N < 1.
float CFN_PERC_R(std::span<const float> VALUES, int N, float PERC);

// Coarse layout of NFINE fine cells: IDS(i) (i = 1..NFINE, IDS[i-1]) becomes
// the coarse cell of fine cell i. The zone ILO..IHI is cut in blocks of NZONE
// fine cells; outwards from it blocks grow by the factor t, starting at
// FINIT and multiplied by FINIT + FCOEF * S^FEXP after each block (S the
// fine cells laid so far on that side), up to NMAX fine cells. With LBND the
// first and last coarse cells are one fine cell wide. NCOARSE: number of
// coarse cells; JLO, JHI: coarse cells of ILO and IHI. Needs NZONE, NMAX >= 1,
// FINIT >= 0.5, 1 <= ILO, IHI <= NFINE and IDS of at least NFINE entries.
void MODELLHS1(std::span<int> IDS, int NFINE, int& NCOARSE, int ILO, int IHI, int& JLO, int& JHI,
               float FINIT, double FCOEF, float FEXP, int NZONE, int NMAX, bool LBND);
