#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "kaplex.hpp"

namespace {

constexpr std::array<int, 12> kDaysBefore{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::int64_t kDay0 = 693594;         // 31 Dec 1899 counted from 1 Jan 0001
constexpr double kAfterLastDay = 2958465.0;     // 1 Jan 10000

// Days from 1 Jan 0001 to the first day of year y, minus one. In 64 bits:
// a year of any int the lexer can hold is counted without overflow and
// then refused by the value's upper bound.
std::int64_t days_before_year(std::int64_t y) {
    const std::int64_t p = y - 1;
    return 365 * p + p / 4 - p / 100 + p / 400 - 1;
}

int month_days(int year, int month) {
    return kMonthDays[static_cast<std::size_t>(month - 1)] + (month == 2 && DTLEAP(year) ? 1 : 0);
}

bool to_value(const DtComponents& c, float fsec, double& value, std::string& msg) {
    const int y = c[0], m = c[1], d = c[2], hh = c[3], mm = c[4], ss = c[5];
    if (!((y != 0 && m != 0 && d != 0) || (y == 0 && m == 0 && d == 0))) {
        msg = "year 0 or partial date not allowed";
        return false;
    }
    std::int64_t g;
    if (y >= 1)
        g = days_before_year(y);
    else if (y == 0)
        g = kDay0;
    else {
        msg = "illegal year";
        return false;
    }
    if (m != 0) {
        if (m < 1 || m > 12) {
            msg = "month invalid";
            return false;
        }
        g += kDaysBefore[static_cast<std::size_t>(m - 1)] + (DTLEAP(y) && m > 2 ? 1 : 0);
    }
    if (d != 0) {
        if (d < 1 || m < 1 || d > month_days(y, m)) {
            msg = "day invalid";
            return false;
        }
        g += d;
    }
    if (hh < 0) {
        msg = "hour invalid";
        return false;
    }
    if (mm < 0 || mm > 59) {
        msg = "minute invalid";
        return false;
    }
    if (ss < 0 || ss > 59) {
        msg = "seconds invalid";
        return false;
    }
    if (!(fsec >= 0.0f && fsec < 1.0f)) {
        msg = "fractional seconds invalid";
        return false;
    }
    const double v = static_cast<double>(g - kDay0) + hh / 24.0 + mm / 1440.0 + ss / 86400.0 +
                     static_cast<double>(fsec) / 86400.0;
    if (v >= kAfterLastDay) {
        msg = "year above 9999";
        return false;
    }
    value = v;
    return true;
}

bool to_components(double value, DtComponents& c, float& fsec, std::string& msg) {
    // Checked before any conversion to an integer: beyond the calendar (and
    // a NaN) no day number exists.
    if (value >= kAfterLastDay) {
        msg = "year above 9999";
        return false;
    }
    if (!(value >= -static_cast<double>(kDay0))) {
        msg = "date before 1-jan-0001";
        return false;
    }
    std::int64_t d = static_cast<std::int64_t>(std::floor(value));
    // The day's fraction is taken in single precision, as the fraction of a
    // second that comes out: a value a hair below midnight is midnight.
    const double secs = static_cast<double>(static_cast<float>(value - static_cast<double>(d))) * 86400.0;
    std::int64_t s = static_cast<std::int64_t>(secs);
    double r = secs - static_cast<double>(s);
    if (r > 0.999999) {
        ++s;
        r = 0.0;
    }
    if (s == 86400) {
        s = 0;
        ++d;
    }
    const std::int64_t n = d + kDay0;
    const std::int64_t q400 = n / 146097;
    std::int64_t r4 = n % 146097;
    const std::int64_t q100 = std::min<std::int64_t>(r4 / 36524, 3);
    r4 -= 36524 * q100;
    const std::int64_t q4 = r4 / 1461;
    r4 -= 1461 * q4;
    const std::int64_t q1 = std::min<std::int64_t>(r4 / 365, 3);
    const int year = static_cast<int>(400 * q400 + 100 * q100 + 4 * q4 + q1 + 1);
    int day = static_cast<int>(n - (days_before_year(year) + 1) + 1);
    int month = 1;
    while (month < 12 && day > month_days(year, month)) {
        day -= month_days(year, month);
        ++month;
    }
    c = {year, month, day, static_cast<int>(s / 3600), static_cast<int>((s % 3600) / 60), static_cast<int>(s % 60)};
    fsec = static_cast<float>(r);
    return true;
}

}  // namespace

void DTSYS(int ITASK, DtComponents& IDATE, float& FSEC, double& DTIME, bool& ERR, std::string& MESSAG) {
    ERR = false;
    MESSAG.clear();
    if (ITASK == 1)
        ERR = !to_value(IDATE, FSEC, DTIME, MESSAG);
    else if (ITASK == 2)
        ERR = !to_components(DTIME, IDATE, FSEC, MESSAG);
    else
        FATALERR("DTSYS", "unknown task");
}
