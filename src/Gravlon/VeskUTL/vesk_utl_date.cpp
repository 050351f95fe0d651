/*
 * Converts between packed dates yyyymmdd, packed times yyyymmddhhmmss and Julian day numbers, and
 * finds dates in file names. Arithmetic on days goes through the day number: a packed date is
 * split, converted, shifted or subtracted, and packed again, which leaves month lengths and leap
 * years to the calendar formulas. Bad input is met in different ways: the checked conversion stops
 * the run, the fault test returns a text, the reader of d/m/y clamps or returns 0, and the plain
 * splitters check nothing. No state is kept between calls.
 */
#include "vesk_utl_date.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_str.hpp"

namespace VESK_UTL {

namespace {

// Seconds of the day of a time yyyymmddhhmmss.
long long second_of_day(std::int64_t t) {
    int iy = 0, im = 0, id = 0, ih = 0, imt = 0, is = 0;
    VESK_UTL_ITIMETOGDATE(t, iy, im, id, ih, imt, is);
    return static_cast<long long>(ih) * 3600 + imt * 60 + is;
}

// For a string of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
// is erased.
std::string date_trim_blanks(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Needs the form with a time: 20200131063000 gives 20200131, whereas a bare 20200131 would give
// 20.
int date_part(std::int64_t t) { return static_cast<int>(t / 1000000); }

// One free-format integer; false when the text holds none.
bool read_int(std::string_view text, int& value) {
    int v = INT_MIN;  // a null item leaves it untouched
    if (fio::read_list(text, {fio::FTarget(&v)}) != 0 || v == INT_MIN) return false;
    value = v;
    return true;
}

// Does not test the characters; callers pass positions inside a run that digit_run has found.
int digits_value(std::string_view s, std::size_t pos, std::size_t n) {
    int v = 0;
    for (std::size_t k = 0; k < n; ++k) v = v * 10 + (s[pos + k] - '0');
    return v;
}

// Start of the first run of at least n digits in s, npos when there is none.
std::size_t digit_run(std::string_view s, std::size_t n) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            // Stops as soon as the run is long enough, so a longer run yields its first n digits.
            // In "ab20200131" with n = 8 the count is reached at i = 9 and the start returned is
            // 2.
            if (++run == n) return i + 1 - n;
        } else {
            run = 0;
        }
    }
    return std::string_view::npos;
}

}  // namespace

int VESK_UTL_JD(int IY, int IM, int ID) {
    const long long iy = IY;
    const long long im = IM;
    // Relies on division truncating toward zero: t is -1 for January and February and 0 for the
    // other months. Those two months thus count with the year before, which puts the leap day at
    // the end of the counted year. The formula gives 2451545 for 1 January 2000; its
    // multiplications must stay ahead of the divisions.
    const long long t = (im - 14) / 12;
    const long long jd = ID - 32075 + 1461 * (iy + 4800 + t) / 4 + 367 * (im - 2 - 12 * t) / 12 -
                         3 * ((iy + 4900 + t) / 100) / 4;
    return static_cast<int>(jd);
}

int JD(int IY, int IM, int ID) { return VESK_UTL_JD(IY, IM, ID); }

// The inverse of VESK_UTL_JD, again in truncating integer steps whose order matters. n counts
// centuries, i years within the century and j months with March as 1. For January and February j
// is 11 or 12, so j / 11 becomes 1, which takes 12 off the month and adds one to the year.
void VESK_UTL_GDATE(int JD, int& IY, int& IM, int& ID) {
    long long l = static_cast<long long>(JD) + 68569;
    const long long n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const long long i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const long long j = 80 * l / 2447;
    ID = static_cast<int>(l - 2447 * j / 80);
    l = j / 11;
    IM = static_cast<int>(j + 2 - 12 * l);
    IY = static_cast<int>(100 * (n - 49) + i + l);
}

// Does no check, so a day past the month's end runs on into the next month: 20200230 gives the day
// number of 1 March 2020.
int IDATETOJDATE(int IDATE) {
    int iy = 0, im = 0, id = 0;
    VESK_UTL_IDATETOGDATE(IDATE, iy, im, id);
    return VESK_UTL_JD(iy, im, id);
}

int VESK_UTL_IDATETOJDATE(int IDATE, const std::optional<std::string>& FNAME) {
    int iy = 0, im = 0, id = 0;
    VESK_UTL_IDATETOGDATE(IDATE, iy, im, id);
    // The month is tested first because the day count of an unknown month is a plain 30. FNAME
    // serves only the message.
    if (im < 1 || im > 12 || id < 1 || id > VESK_UTL_DATEDAYSINMONTH(iy, im)) {
        VESK_UTL_PRINTTEXT("", 0);
        VESK_UTL_PRINTTEXT("Error converting current date [" + date_trim_blanks(VESK_UTL_ITOS(IDATE)) + "] into julian data", 0);
        if (FNAME) VESK_UTL_PRINTTEXT("Occured in file: " + date_trim_blanks(*FNAME), 0);
        VESK_UTL_PRINTTEXT("", 2);  // does not return
    }
    return VESK_UTL_JD(iy, im, id);
}

int VESK_UTL_JDATETOIDATE(int JD) {
    int iy = 0, im = 0, id = 0;
    VESK_UTL_GDATE(JD, iy, im, id);
    return iy * 10000 + im * 100 + id;
}

std::string VESK_UTL_JDATETOGDATE(int JD) {
    int iy = 0, im = 0, id = 0;
    VESK_UTL_GDATE(JD, iy, im, id);
    return std::to_string(id) + "/" + std::to_string(im) + "/" + std::to_string(iy);
}

int VESK_UTL_GDATETOJDATE(std::string_view CDATE) {
    const std::size_t first = CDATE.find('/');
    const std::size_t last = CDATE.rfind('/');
    // Fewer than two slashes means that there are no three parts; 0 is the answer for text that is
    // no date.
    if (first == std::string_view::npos || first == last) return 0;
    int id = 0, im = 0, iy = 0;
    if (!read_int(CDATE.substr(0, first), id) || !read_int(CDATE.substr(first + 1, last - first - 1), im) ||
        !read_int(CDATE.substr(last + 1), iy)) {
        return 0;
    }
    // The month is clamped before the day, whose limit depends on it: 31/2/2021 becomes 28
    // February 2021 instead of failing.
    im = std::clamp(im, 1, 12);
    id = std::clamp(id, 1, VESK_UTL_DATEDAYSINMONTH(iy, im));
    return VESK_UTL_JD(iy, im, id);
}

std::string VESK_UTL_DATEFAULT(std::int64_t DATE) {
    if (DATE <= 0) return "a date yyyymmdd is a positive number";
    // Values of up to eight digits are dates, longer ones times. A time without its seconds,
    // 202001310630, is therefore split as day part 202001, and is refused because that gives month
    // 20.
    const bool time = DATE >= 100000000;
    if (DATE >= 100000000000000LL) return "it has more digits than a time yyyymmddhhmmss";
    const std::int64_t day = time ? DATE / 1000000 : DATE;
    const int iy = static_cast<int>(day / 10000);
    const int im = static_cast<int>(day / 100 % 100);
    const int id = static_cast<int>(day % 100);
    if (iy < 1) return "there is no year " + std::to_string(iy);
    if (im < 1 || im > 12) return "there is no month " + std::to_string(im);
    if (id < 1 || id > VESK_UTL_DATEDAYSINMONTH(iy, im)) {
        return "month " + std::to_string(im) + " of " + std::to_string(iy) + " has no day " + std::to_string(id);
    }
    if (!time) return {};
    const int ih = static_cast<int>(DATE / 10000 % 100);
    const int imt = static_cast<int>(DATE / 100 % 100);
    const int is = static_cast<int>(DATE % 100);
    if (ih > 23 || imt > 59 || is > 59) return "there is no time of a day " + std::to_string(DATE % 1000000) + " (hhmmss)";
    return {};
}

int VESK_UTL_DATEDAYSINMONTH(int IY, int IM) {
    switch (IM) {
        case 1: case 3: case 5: case 7: case 8: case 10: case 12:
            return 31;
        case 4: case 6: case 9: case 11:
            return 30;
        case 2: {
            // Century years are leap years only when divisible by 400: 2000 has 29 days in
            // February, 1900 has 28.
            const bool leap = (IY % 4 == 0 && IY % 100 != 0) || IY % 400 == 0;
            return leap ? 29 : 28;
        }
        default:
            return 30;
    }
}

void VESK_UTL_IDATETOGDATE(int IDATE, int& IY, int& IM, int& ID) {
    IY = IDATE / 10000;
    IM = (IDATE % 10000) / 100;
    ID = IDATE % 100;
}

void VESK_UTL_ITIMETOGDATE(std::int64_t ITIME, int& IY, int& IM, int& ID, int& IH, int& IMT, int& IS) {
    IY = static_cast<int>(ITIME / 10000000000LL);
    IM = static_cast<int>((ITIME / 100000000LL) % 100);
    ID = static_cast<int>((ITIME / 1000000LL) % 100);
    IH = static_cast<int>((ITIME / 10000LL) % 100);
    IMT = static_cast<int>((ITIME / 100LL) % 100);
    IS = static_cast<int>(ITIME % 100);
}

// Hours are not wrapped at a day: 90000 seconds give 25:00:00.
void VESK_UTL_ITIMETOGTIME(int NSEC, int& IH, int& IM, int& IS) {
    IH = NSEC / 3600;
    IM = (NSEC % 3600) / 60;
    IS = NSEC % 60;
}

float UTL_DIFFTIME(std::int64_t T1, std::int64_t T2) {
    const int j1 = VESK_UTL_IDATETOJDATE(date_part(T1));
    const int j2 = VESK_UTL_IDATETOJDATE(date_part(T2));
    const float f1 = static_cast<float>(second_of_day(T1)) / 86400.0f;
    const float f2 = static_cast<float>(second_of_day(T2)) / 86400.0f;
    if (j1 == j2) return f2 - f1;
    // The whole days between the two, plus the rest of the first day and the elapsed part of the
    // second. From 20200131180000 to 20200201060000 this is 0 + (1 - 0.75) + 0.25 = 0.5. When T2
    // is earlier the same sum comes out negative.
    return static_cast<float>(j2 - j1 - 1) + ((1.0f - f1) + f2);
}

void VESK_UTL_STIMETOETIME(std::int64_t T1, float DT, std::int64_t& T2) {
    const long long j1 = VESK_UTL_IDATETOJDATE(date_part(T1));
    // Whole seconds throughout: the duration is taken to the nearest second
    // (a day fraction held in a float rarely is a whole number of seconds),
    // and days carry by floor division so that a negative duration that
    // crosses midnight lands on the previous day.
    const long long nd = static_cast<long long>(DT);  // whole days, toward zero
    const float frac = DT - static_cast<float>(nd);
    const long long total = std::llround(static_cast<double>(frac) * 86400.0) + second_of_day(T1);
    long long days = total / 86400;
    long long sod = total % 86400;
    // C++ division truncates toward zero, so a negative remainder has to borrow a day. With T1 =
    // 20200301060000 and DT = -0.5, total is -21600; sod becomes 64800 and days -1, giving
    // 20200229180000.
    if (sod < 0) {
        sod += 86400;
        --days;
    }
    const int idate = VESK_UTL_JDATETOIDATE(static_cast<int>(j1 + nd + days));
    T2 = static_cast<std::int64_t>(idate) * 1000000 + (sod / 3600) * 10000 + ((sod % 3600) / 60) * 100 + sod % 60;
}

int UTL_VGFGETDATE(std::string_view FNAME, double* DAYFRACTION, int* IYR, int* IMH, int* IDY, int* IHR, int* IMT,
                   int* ISEC) {
    // The name after its last folder separator, without trailing blanks:
    // digits in folder names are not a date.
    std::string_view name = FNAME;
    const std::size_t end = name.find_last_not_of(' ');
    name = end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
    const std::size_t sep = name.find_last_of("/\\");
    if (sep != std::string_view::npos) name = name.substr(sep + 1);

    // Fourteen digits are looked for first, so a full time wins even over a run of eight that
    // stands earlier in the name. The digits are not tested against the calendar.
    std::size_t j = digit_run(name, 14);
    const bool with_time = j != std::string_view::npos;
    if (!with_time) j = digit_run(name, 8);
    // Returning 0 here leaves every output argument as the caller set it.
    if (j == std::string_view::npos) return 0;

    const int idate = digits_value(name, j, 8);
    int hr = 0, mt = 0, sc = 0;
    if (with_time) {
        hr = digits_value(name, j + 8, 2);
        mt = digits_value(name, j + 10, 2);
        sc = digits_value(name, j + 12, 2);
    }
    // A fraction of -1 tells a name without a time from one at midnight, which gives 0.
    if (DAYFRACTION != nullptr) {
        *DAYFRACTION = -1.0;
        if (with_time) {
            const float secs = static_cast<float>(hr * 3600 + mt * 60 + sc);
            *DAYFRACTION = std::clamp(static_cast<double>(secs) / 86400.0, 0.0, 1.0);
        }
    }
    if (IYR != nullptr) *IYR = digits_value(name, j, 4);
    if (IMH != nullptr) *IMH = digits_value(name, j + 4, 2);
    if (IDY != nullptr) *IDY = digits_value(name, j + 6, 2);
    if (IHR != nullptr) *IHR = hr;
    if (IMT != nullptr) *IMT = mt;
    if (ISEC != nullptr) *ISEC = sc;
    return idate;
}

}  // namespace VESK_UTL
