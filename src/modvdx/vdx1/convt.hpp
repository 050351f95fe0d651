#pragma once
// Calendar of the unsaturated-zone model: model time in days from 00:00 on
// 1 January of the start year IYBG, calendar years and day numbers (days
// since 00:00 on 1 January of the year), months and days of month.
#include <string>
#include <string_view>
#include <vector>

namespace vdx {

// Task 1: model time TIME from year IY and day number TD; task 2: IY and TD
// from TIME; any other task does nothing. Task 1 warns (E10) about a day
// number beyond its year and still converts; task 2 stops the run when the
// time lies outside years 1 to 9999.
void CONVT(int ITASK, double& TD, int& IY, double& TIME);
// Length of the year in days: 366.0 for a Gregorian leap year, else 365.0.
double DYFUYR(int IY);
// True when positions I1..I2 (1-based) of S are all blanks, or I2 < I1.
bool ISBL(std::string_view S, int I1, int I2);
// Month and day of month of the calendar day number IDNR (1 = 1 January).
void NRTODA(int IY, int IDNR, int& IMONTH, int& IDAY);
// Calendar day number of a date.
void DATONR(int IY, int IMONTH, int IDAY, int& IDNR);
// Letters a..z of SRC upper-cased into DST (the same string may be passed).
void UPPERCASE(const std::string& SRC, std::string& DST);

// First free unit of ILO..IHI, or -1.
int IGETUNIT(int ILO, int IHI);
// Order (1-based, INDX(1..N)) that sorts KEYS(1..N) ascending (heap sort).
// Both arrays are indexed from 1: element 0 is not used.
void INDEXX(int N, const std::vector<int>& KEYS, std::vector<int>& INDX);

}  // namespace vdx
