#pragma once
// Point time series and well screens: the mean of a time-series file over a
// period, and the share of each model layer in a well screen.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace VESK_UTL {

// X = the mean of the second column of the time-series file FNAME:
//   NROW, NCOL, then NCOL lines "label nodata", then NROW records
//   "date value ...", dates yyyymmdd or yyyymmddhhmmss.
// ITYPE 1: the plain mean of all records. ITYPE 2: the time-weighted mean
// over SDATE..EDATE (yyyymmddhhmmss), each value holding from its record's
// date to the next one's; time before the first record and no-data values
// count as 0. For a period of length 0 the result is the value in force at
// SDATE (the last record dated at or before it, 0 when there is none).
// A file with NROW <= 0 gives 0. Unreadable counts or column lines, a file
// without a value column and an ITYPE other than 1 and 2 stop the run with an
// error message (status 1); a missing file or an unreadable record is a
// fatal input error (status 2).
void VESK_UTL_READVPF(std::int64_t SDATE, std::int64_t EDATE, float& X, const std::string& FNAME, int ITYPE);

// Shares TLP(1..NLAY) of the layers in a screen from level Z1 (top) down to
// Z2 (bottom), layer k spanning BOT(k)..TOP(k) from the top layer down:
// screened length times KH, lowered for a screened part off the layer's
// centre, then normalised so that the shares sum to 1. With MINKD > 0 layers
// whose transmissivity (TOP-BOT)*KH is below MINKD drop out. A point screen
// (Z1 = Z2) goes to the first layer that holds it, a screen above the model
// to layer 1, a screen in the gap between two layers to the upper one;
// otherwise (e.g. below the model) every share is 0. The last two arguments
// are not used.
void VESK_UTL_ST1CREATEVPF_GETTLP(int NLAY, std::span<float> TLP, std::span<const float> KH,
                                  std::span<const float> TOP, std::span<const float> BOT, float Z1, float Z2,
                                  float MINKD, int IDUMMY = 0, std::string_view CDUMMY = {});

}  // namespace VESK_UTL
