#include "cfn_date.hpp"

#include <bit>
#include <cmath>

namespace {

// The no-data time, fixed by its bit pattern so that every build compares
// against exactly the same double.
constexpr double kNoDataTime = std::bit_cast<double>(0xFFE1CCDC3108ABCFull);

constexpr double kResolution = 131072.0;  // steps of 2^-17 day
constexpr double kMjdOffset = 2400000.5;

// Julian day number of the civil date (y, m, d): the day whose noon has JD
// equal to the result. Out-of-range months and days enter the formula as
// they are.
long long day_number(int idate) {
    const long long y = idate / 10000;
    const long long m = idate / 100 - 100 * y;
    const long long d = idate - 100 * (idate / 100);
    const long long a = (14 - m) / 12;
    const long long yy = y + 4800 - a;
    const long long mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Civil date yyyymmdd of a Julian day number.
int date_of_day_number(long long jdn) {
    const long long a = jdn + 32044;
    const long long b = (4 * a + 3) / 146097;
    const long long c = a - (146097 * b) / 4;
    const long long d = (4 * c + 3) / 1461;
    const long long e = c - (1461 * d) / 4;
    const long long f = (5 * e + 2) / 153;
    const long long day = e - (153 * f + 2) / 5 + 1;
    const long long month = f + 3 - 12 * (f / 10);
    const long long year = 100 * b + d - 4800 + f / 10;
    return static_cast<int>(10000 * year + 100 * month + day);
}

// Splits a time given as a whole day number plus a fraction of a day (from
// midnight) into date and clock. The clock is truncated to the second, but a
// fraction that lies within a millisecond below a whole second (what is left
// of an exact second after the round trip through a double) counts as that
// second; a carry past midnight moves to the next day.
void split_day(long long jdn, double frac, int& idate, int& ih, int& im, int& is) {
    long long s = static_cast<long long>(std::floor(frac * 86400.0 + 1.0e-3));
    if (s >= 86400) {
        s -= 86400;
        ++jdn;
    } else if (s < 0) {
        s = 0;
    }
    idate = date_of_day_number(jdn);
    ih = static_cast<int>(s / 3600);
    im = static_cast<int>((s % 3600) / 60);
    is = static_cast<int>(s % 60);
}

// A time of 1e30 days (a period length far outside its range), NaN or an
// infinity has no calendar date: its day number would pass every integer.
bool has_date(double whole_days) { return std::fabs(whole_days) < 1.0e15; }

void set_nodata(int& idate, int& ih, int& im, int& is) {
    idate = CFN_IDATE_NODATA;
    ih = CFN_IDATE_NODATA;
    im = CFN_IDATE_NODATA;
    is = CFN_IDATE_NODATA;
}

double round_steps(double x) { return std::round(x * kResolution); }

}  // namespace

void CFN_DATEHMS2JD(int IDATE, int IH, int IM, int IS, double& JD) {
    if (IDATE == CFN_IDATE_NODATA) {
        JD = kNoDataTime;
        return;
    }
    // The clock part is summed on its own so that the day number, which is
    // large, is added only once.
    const double clock = (IH - 12) / 24.0 + IM / 1440.0 + IS / 86400.0;
    JD = static_cast<double>(day_number(IDATE)) + clock;
}

void CFN_DATEHMS2MJD(int IDATE, int IH, int IM, int IS, double& MJD) {
    if (IDATE == CFN_IDATE_NODATA) {
        MJD = kNoDataTime;
        return;
    }
    // MJD day 0 starts at the midnight that begins Julian day number 2400001.
    const double clock = IH / 24.0 + IM / 1440.0 + IS / 86400.0;
    MJD = static_cast<double>(day_number(IDATE) - 2400001) + clock;
}

void CFN_JD2DATEHMS(double JD, int& IDATE, int& IH, int& IM, int& IS) {
    if (JD == kNoDataTime) {
        set_nodata(IDATE, IH, IM, IS);
        return;
    }
    // Civil days start half a day after the Julian day.
    const double x = JD + 0.5;
    const double whole = std::floor(x);
    if (!has_date(whole)) {
        set_nodata(IDATE, IH, IM, IS);
        return;
    }
    split_day(static_cast<long long>(whole), x - whole, IDATE, IH, IM, IS);
}

void CFN_MJD2DATEHMS(double MJD, int& IDATE, int& IH, int& IM, int& IS) {
    if (MJD == kNoDataTime) {
        set_nodata(IDATE, IH, IM, IS);
        return;
    }
    // Working on the MJD itself keeps the fraction of the day exact to far
    // below a second.
    const double whole = std::floor(MJD);
    if (!has_date(whole)) {
        set_nodata(IDATE, IH, IM, IS);
        return;
    }
    split_day(static_cast<long long>(whole) + 2400001, MJD - whole, IDATE, IH, IM, IS);
}

void CFN_ITIMETOGDATE(std::int64_t ITIME, int& IH, int& IM, int& IS) {
    IH = static_cast<int>(ITIME / 3600);
    IM = static_cast<int>((ITIME % 3600) / 60);
    IS = static_cast<int>(ITIME % 60);
}

double CFN_JD_ROUND(double JD) {
    if (JD == kNoDataTime) return JD;
    return round_steps(JD) / kResolution;
}

double CFN_MJD_ROUND(double MJD) {
    if (MJD == kNoDataTime) return MJD;
    return CFN_JD_ROUND(MJD + kMjdOffset) - kMjdOffset;
}

double CFN_JD_DELTA(double JD1, double JD2) {
    if (JD1 == kNoDataTime || JD2 == kNoDataTime) return kNoDataTime;
    // Both step counts are whole numbers far below 2^53, so the difference is exact.
    return (round_steps(JD1) - round_steps(JD2)) / kResolution;
}

double CFN_MJD_DELTA(double MJD1, double MJD2) { return CFN_JD_DELTA(MJD1, MJD2); }

double CFN_JD_NODATA() { return kNoDataTime; }

double CFN_MJD_NODATA() { return kNoDataTime; }

int CFN_DAT2CEN(int IDATE) {
    constexpr int kInvalid = -999999999;
    static constexpr int kCommon[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    static constexpr int kLeap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

    const int idate = IDATE < 1000000 ? IDATE + 19000000 : IDATE;
    const int year = idate / 10000;
    const int month = idate / 100 - 100 * year;
    const int day = idate - 10000 * year - 100 * month;
    if (month < 1 || month > 12) return kInvalid;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int* cum = leap ? kLeap : kCommon;
    if (day < 1 || day > cum[month] - cum[month - 1]) return kInvalid;
    // The year term is kept in single precision: the factor 365.251 makes the
    // truncation land on whole day counts for 1898 through 2100.
    const float years = static_cast<float>(year - 1901) * 365.251f + 365.0f;
    return day + cum[month - 1] + static_cast<int>(std::trunc(years));
}
