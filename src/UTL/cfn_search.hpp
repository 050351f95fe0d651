#pragma once
// Distinct values and searches in ascending lists.
//
// A list is LIST(1..N) (the first N entries of the span; N is clamped to its
// size) in ascending order; positions are 1-based. Numbers compare exactly,
// without tolerance. Texts (_C routines) are fields of LEN characters (an
// element shorter than LEN counts as blank-padded); a text is compared by its
// characters without trailing blanks and NULs, as bytes (CHF_BOOL), so a
// proper prefix orders first. A list that is not sorted gives undefined
// positions, never a crash. Searches need N >= 1; with N < 1 they return 0
// (CFN_IDX_GET_*: count 0, POS 1).
#include <span>
#include <string>
#include <string_view>

// Distinct values: VALUES(1..D) becomes the ascending list of the distinct
// values among VALUES(1..N) that differ from NODATA; returns D (0 for N <= 0).
// Built in place; entries after D are not meaningful.
int CFN_UNIQUE_I(std::span<int> VALUES, int N, int NODATA);
int CFN_UNIQUE_R(std::span<float> VALUES, int N, float NODATA);
int CFN_UNIQUE_D(std::span<double> VALUES, int N, double NODATA);
// Texts: NODATA(1..NODATALEN) is the no-data text; stored elements are
// LEN-character fields.
int CFN_UNIQUE_C(std::span<std::string> VALUES, int LEN, int N, std::string_view NODATA,
                 int NODATALEN);

// Number of entries equal to VALUE and in POS the first of them; when VALUE
// does not occur, 0 and POS the position where it would be inserted (1..N+1).
// The real form checks its result and reports an inconsistent one (an
// unsorted list) on standard output.
int CFN_IDX_GET_I(int VALUE, std::span<const int> LIST, int N, int& POS);
int CFN_IDX_GET_R(float VALUE, std::span<const float> LIST, int N, int& POS);
int CFN_IDX_GET_D(double VALUE, std::span<const double> LIST, int N, int& POS);
int CFN_IDX_GET_C(std::string_view VALUE, int VALUELEN, std::span<const std::string> LIST, int LEN,
                  int N, int& POS);

// First position whose entry equals VALUE; 0 when VALUE does not occur.
int CFN_FIDX_I(int VALUE, std::span<const int> LIST, int N);
int CFN_FIDX_R(float VALUE, std::span<const float> LIST, int N);
// First position whose entry is not less than VALUE; 0 when VALUE > LIST(N).
int CFN_FIDXLOW_R(float VALUE, std::span<const float> LIST, int N);
// Last position whose entry is not greater than VALUE; 0 when VALUE < LIST(1).
int CFN_FIDXUPP_R(float VALUE, std::span<const float> LIST, int N);
// Interval of VALUE: its first position when it occurs, otherwise the last
// position whose entry is less; 0 below LIST(1), N above LIST(N).
int CFN_FIDXINT_R(float VALUE, std::span<const float> LIST, int N);
// Position of the entry nearest to VALUE (distance in single precision; of
// equally near entries the lower position). LIST may also be descending.
int CFN_FIDXNEAR_R(float VALUE, std::span<const float> LIST, int N);
// For a DESCENDING list: first position whose entry equals VALUE, 0 when
// VALUE does not occur.
int CFN_FIDXREV_R(float VALUE, std::span<const float> LIST, int N);
