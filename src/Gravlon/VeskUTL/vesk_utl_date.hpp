#pragma once
// Calendar dates and times of the model utilities.
//
// Days are integer Julian day numbers on the Gregorian calendar extended
// backwards (JD 2451545 is 1 January 2000). Dates are integers yyyymmdd,
// times 8-byte integers yyyymmddhhmmss. The tested conversion
// VESK_UTL_IDATETOJDATE, and through it UTL_DIFFTIME and
// VESK_UTL_STIMETOETIME, stop the run on an invalid month or day with an
// error message (VESK_UTL_PRINTTEXT type 2, exit status 1).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace VESK_UTL {

// Day number of a date (no test of the date).
int VESK_UTL_JD(int IY, int IM, int ID);
int JD(int IY, int IM, int ID);
// Year, month and day of a day number.
void VESK_UTL_GDATE(int JD, int& IY, int& IM, int& ID);

// Day number of a date yyyymmdd without a test: month 13 counts on into the
// next year.
int IDATETOJDATE(int IDATE);
// Day number of a date yyyymmdd after testing month and day; an invalid date
// stops the run, naming FNAME (the file the date came from) when given.
int VESK_UTL_IDATETOJDATE(int IDATE, const std::optional<std::string>& FNAME = std::nullopt);
// yyyymmdd of a day number.
int VESK_UTL_JDATETOIDATE(int JD);
// "d/m/yyyy" of a day number, numbers without leading zeros (5/3/2021).
std::string VESK_UTL_JDATETOGDATE(int JD);
// Day number of a text day/month/year; month and then day are clamped into
// range; 0 when the text has fewer than two "/" or a part does not read as
// an integer.
int VESK_UTL_GDATETOJDATE(std::string_view CDATE);
// Days of the month (Gregorian leap years); 30 for a month outside 1..12.
int VESK_UTL_DATEDAYSINMONTH(int IY, int IM);
// What makes DATE, a date yyyymmdd (below 100000000) or a time
// yyyymmddhhmmss, no day of the calendar or time of a day, as a message
// says it ("there is no month 13"); empty when it is one.
std::string VESK_UTL_DATEFAULT(std::int64_t DATE);

// Parts of a date yyyymmdd, of a time yyyymmddhhmmss, and of a number of
// seconds.
void VESK_UTL_IDATETOGDATE(int IDATE, int& IY, int& IM, int& ID);
void VESK_UTL_ITIMETOGDATE(std::int64_t ITIME, int& IY, int& IM, int& ID, int& IH, int& IMT,
                           int& IS);
void VESK_UTL_ITIMETOGTIME(int NSEC, int& IH, int& IM, int& IS);

// T2 - T1 in days (single precision).
float UTL_DIFFTIME(std::int64_t T1, std::int64_t T2);
// T2 = T1 + DT (DT in days, may be negative), to the nearest second.
void VESK_UTL_STIMETOETIME(std::int64_t T1, float DT, std::int64_t& T2);

// Date yyyymmdd found in the file name FNAME (searched after its last path
// separator, "/" or "\"): the first run of 14 digits (yyyymmddhhmmss), else
// the first run of 8 digits (yyyymmdd); 0 when there is neither, and then
// nothing else is changed. When a run is found, every argument given
// receives its part; DAYFRACTION becomes the time of day as a share of a day
// (0..1) for a 14-digit run and -1 for an 8-digit one. The digits are not
// tested as a calendar date.
int UTL_VGFGETDATE(std::string_view FNAME, double* DAYFRACTION = nullptr, int* IYR = nullptr,
                   int* IMH = nullptr, int* IDY = nullptr, int* IHR = nullptr, int* IMT = nullptr,
                   int* ISEC = nullptr);

}  // namespace VESK_UTL
