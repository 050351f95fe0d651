#pragma once
// Character data of explicit length: comparisons, wildcard matching and
// buffer copies.
//
// A text is (characters, length): the first N characters of S count (N below
// 0 is 0, N beyond S's size is clamped to it). Characters are bytes compared
// as unsigned values; case matters; a blank is an ordinary character. These
// texts are NUL-padded, not blank-padded: when two texts agree over their
// common length, the longer equals the shorter when all its extra characters
// are NUL, and orders after it as soon as one is anything else.
#include <string>
#include <string_view>

bool CHF_EQ(std::string_view S1, int N1, std::string_view S2, int N2);
bool CHF_NE(std::string_view S1, int N1, std::string_view S2, int N2);
bool CHF_LT(std::string_view S1, int N1, std::string_view S2, int N2);
bool CHF_LE(std::string_view S1, int N1, std::string_view S2, int N2);
bool CHF_GT(std::string_view S1, int N1, std::string_view S2, int N2);
bool CHF_GE(std::string_view S1, int N1, std::string_view S2, int N2);
// Three-way comparison: exactly one of LT, EQ, GT becomes true.
void CHF_BOOL(std::string_view S1, int N1, std::string_view S2, int N2, bool& LT, bool& EQ,
              bool& GT);

// True when the whole of S(1..NS) matches the pattern P(1..NP): "*" matches
// any run of characters (also none), "?" exactly one character, anything else
// the same byte. CHF_LK places the "*"-free segments left to right; an empty
// pattern matches nothing. CHF_LK0 decides by backtracking to the last "*";
// an empty pattern matches exactly the empty string.
bool CHF_LK(std::string_view P, int NP, std::string_view S, int NS);
bool CHF_LK0(std::string_view P, int NP, std::string_view S, int NS);
// True when the "*"-free pattern block P(P1..P2) matches the beginning of the
// string block S(S1..S2), WILD matching any character (1-based, inclusive
// positions; an empty pattern block matches).
bool CHF_LK_BLK(std::string_view P, int P1, int P2, std::string_view S, int S1, int S2, char WILD);

// DST(1..NDST) receives the first min(NSRC, NDST) characters of SRC, the rest
// blanks (DST is first blank-padded to NDST when shorter). Always false.
bool CHF_COPY(std::string_view SRC, int NSRC, std::string& DST, int NDST);
// DST holds LEN characters of which the first POS are in use: writes
// SRC(1..k), k = min(N, LEN - POS), at DST(POS+1..POS+k) and blanks after it
// up to LEN; returns false. When k <= 0 nothing changes and the result is
// true. POS is not advanced (the caller adds k).
bool CHF_APPEND(std::string& DST, int POS, int LEN, std::string_view SRC, int N);
