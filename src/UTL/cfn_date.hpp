#pragma once
// Julian and modified Julian dates of model time.
//
// Model time is a modified Julian date in double precision (MJD = JD -
// 2400000.5; 1858-11-17 00:00 is MJD 0, 2000-01-01 12:00 is JD 2451545).
// Calendar dates are integers yyyymmdd on the Gregorian calendar (extended
// backwards, no switch to the Julian calendar), clock times whole hours,
// minutes and seconds.
//
// No-data: the time CFN_JD_NODATA() (-9.9998e307, the same for JD and MJD)
// and the integer CFN_IDATE_NODATA for dates and clock parts; both are
// compared by exact equality and pass through every conversion.
//
// Turning a time back into a clock truncates to the whole second, but a time
// that lies within a millisecond below a whole second counts as that second,
// so a whole-second time survives the round trip through a double.
#include <cstdint>

// Integer no-data date (the smallest 32-bit integer plus 2).
inline constexpr int CFN_IDATE_NODATA = -2147483646;

// JD of the date and time; the no-data time when IDATE is CFN_IDATE_NODATA.
// Out-of-range months, days and clock values are not checked.
void CFN_DATEHMS2JD(int IDATE, int IH, int IM, int IS, double& JD);
// Date and time of JD; all four are CFN_IDATE_NODATA when JD is the no-data time.
void CFN_JD2DATEHMS(double JD, int& IDATE, int& IH, int& IM, int& IS);
// The same for modified Julian dates.
void CFN_DATEHMS2MJD(int IDATE, int IH, int IM, int IS, double& MJD);
void CFN_MJD2DATEHMS(double MJD, int& IDATE, int& IH, int& IM, int& IS);

// Seconds to hours, minutes and seconds (truncating division).
void CFN_ITIMETOGDATE(std::int64_t ITIME, int& IH, int& IM, int& IS);

// Rounding to 2^-17 day (about 0.66 s), halves away from zero; no-data
// passes unchanged. CFN_MJD_ROUND rounds through the JD of the time.
double CFN_JD_ROUND(double JD);
double CFN_MJD_ROUND(double MJD);
// JD1 - JD2 (or MJD1 - MJD2) in days after rounding both to 2^-17 day; the
// no-data time when either is no-data.
double CFN_JD_DELTA(double JD1, double JD2);
double CFN_MJD_DELTA(double MJD1, double MJD2);

// The no-data time.
double CFN_JD_NODATA();
double CFN_MJD_NODATA();

// Century day of IDATE (1 January 1900 is day 1); six-digit dates yymmdd are
// dates of the 1900s. -999999999 for an invalid month or day. Exact for dates
// from 1898 through 2100.
int CFN_DAT2CEN(int IDATE);
