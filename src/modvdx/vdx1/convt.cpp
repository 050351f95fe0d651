/*
 * Converts between model time and calendar dates by adding or subtracting whole year lengths from
 * the start year in tvkctrl(), and by looking up the first day of a month in a table for common
 * and leap years. CONVT and the month routines share one leap-year rule. The other routines stand
 * apart: a blank test, upper-casing, a search for a free unit and a heap sort of indexes.
 */
#include "convt.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"

namespace vdx {

namespace {
// Day number of the first of each month, common years in row 0 and leap years in row 1; column 0
// is a filler so that months index from 1.
constexpr int kFirstDay[2][13] = {{0, 1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
                                  {0, 1, 32, 61, 92, 122, 153, 183, 214, 245, 275, 306, 336}};
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The single-precision 1.0E-4 widened: the threshold of task 2.
const double kTiny = static_cast<double>(1.0e-4f);
// A year field of a damaged file may lie two thousand million years from
// the start year, which summed year by year took seconds (minutes in a
// checked build). Beyond the first ten thousand years the span is crossed
// in whole 400-year cycles of 146097 days, after which the calendar
// repeats; the spans of real input are still summed year by year, as
// before.
void skip_cycles(int& y, int to, double& t, double sign) {
    constexpr long long kYearsSummed = 10000;
    const long long span = static_cast<long long>(to) - y;
    if (span <= kYearsSummed) return;
    // A span of 10500 years gives one cycle, leaving 10100 years for the caller's loop.
    const long long cycles = (span - kYearsSummed) / 400;
    t += sign * 146097.0 * static_cast<double>(cycles);
    y = static_cast<int>(y + 400 * cycles);
}
}  // namespace

double DYFUYR(int IY) { return leap(IY) ? 366.0 : 365.0; }

void CONVT(int ITASK, double& TD, int& IY, double& TIME) {
    const int iybg = tvkctrl().IYBG;
    if (ITASK == 1) {
        if (TD > DYFUYR(IY)) {
            count_msg('E', 10);
            log_line("");
            log_line("** E10  convt    ** " + std::string(" Day number ") + fmt1("F6.2", TD) + " of year " +
                     fmt1("I4", IY) + " does not exist");
        }
        double t = TD;
        // The years between the start year and IY are added, or subtracted when IY lies before it:
        // start year 2000 and day 10 of 2001 give 366 + 10 = 376.
        if (IY > iybg) {
            int y = iybg;
            skip_cycles(y, IY, t, 1.0);
            for (; y < IY; ++y) t += DYFUYR(y);
        } else if (IY < iybg) {
            int y = IY;
            skip_cycles(y, iybg, t, -1.0);
            for (; y < iybg; ++y) t -= DYFUYR(y);
        }
        TIME = t;
    } else if (ITASK == 2) {
        const double T = TIME;
        double s = 0.0;
        // A time less than 1.0E-4 day below zero still counts as the start year, so rounding does
        // not move it into the year before; TD is then slightly negative.
        if (T > -kTiny) {
            for (int y = iybg; y <= 9999; ++y) {
                double L = DYFUYR(y);
                if (s + L > T) {
                    IY = y;
                    TD = T - s;
                    return;
                }
                s += L;
            }
        } else {
            for (int y = iybg - 1; y >= 1; --y) {
                double L = DYFUYR(y);
                if (s + L > std::fabs(T)) {
                    IY = y;
                    // Days are counted back from the end of the year: start year 2001 and T = -1
                    // give year 2000 and TD = 366 - 1 = 365.
                    TD = L - (std::fabs(T) - s);
                    return;
                }
                s += L;
            }
        }
        con_line(ld("Error in time definition"));
        KILL_PROCESS(-1);
    }
}

bool ISBL(std::string_view S, int I1, int I2) {
    // Columns outside the text count as blanks.
    const long first = std::max(I1, 1);
    const long last = std::min(static_cast<long>(I2), static_cast<long>(S.size()));
    if (first > last) return true;
    const char* p = S.data() + (first - 1);
    std::size_t n = static_cast<std::size_t>(last - first + 1);
    // Eight columns at a time: the fields tested are mostly that wide.
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, 8);
        if (w != kBlanks) return false;
    }
    for (; n > 0; ++p, --n)
        if (*p != ' ') return false;
    return true;
}

void NRTODA(int IY, int IDNR, int& IMONTH, int& IDAY) {
    const int* t = kFirstDay[leap(IY) ? 1 : 0];
    int m = 1;
    // Finds the last month that begins on or before IDNR: day 60 is 1 March in a common year, but
    // 29 February in a leap year, where March begins at 61.
    for (int k = 12; k >= 1; --k) {
        if (t[k] <= IDNR) {
            m = k;
            break;
        }
    }
    IMONTH = m;
    IDAY = IDNR - t[m] + 1;
}

void DATONR(int IY, int IMONTH, int IDAY, int& IDNR) {
    IDNR = kFirstDay[leap(IY) ? 1 : 0][IMONTH] + IDAY - 1;
}

void UPPERCASE(const std::string& SRC, std::string& DST) {
    std::string r = SRC;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    DST = r;
}

int IGETUNIT(int ILO, int IHI) {
    if (IHI < ILO) return -1;
    // The unit is only found, not reserved: open it before the next call, or the same number comes
    // back.
    for (int u = ILO; u <= IHI; ++u)
        if (!fio::is_open(u)) return u;
    return -1;
}

void INDEXX(int N, const std::vector<int>& KEYS, std::vector<int>& INDX) {
    if (N < 1) return;
    if (static_cast<int>(INDX.size()) < N + 1) INDX.resize(static_cast<std::size_t>(N) + 1);
    auto key = [&](int j) { return KEYS[static_cast<std::size_t>(j)]; };
    auto& o = INDX;
    for (int j = 1; j <= N; ++j) o[static_cast<std::size_t>(j)] = j;
    if (N == 1) return;
    // While L > 1 the parents from N/2 down are sifted into a heap with the largest key on top;
    // after that each pass moves the top to position R and shortens the heap by one.
    int L = N / 2 + 1, R = N;
    for (;;) {
        int T, Q;
        if (L > 1) {
            --L;
            T = o[static_cast<std::size_t>(L)];
            Q = key(T);
        } else {
            T = o[static_cast<std::size_t>(R)];
            Q = key(T);
            o[static_cast<std::size_t>(R)] = o[1];
            --R;
            if (R <= 1) {
                o[1] = T;
                return;
            }
        }
        int I = L, J = 2 * L;
        while (J <= R) {
            // The larger child is followed, and it moves up only while its key exceeds Q.
            if (J < R && key(o[static_cast<std::size_t>(J)]) < key(o[static_cast<std::size_t>(J + 1)])) ++J;
            if (Q < key(o[static_cast<std::size_t>(J)])) {
                o[static_cast<std::size_t>(I)] = o[static_cast<std::size_t>(J)];
                I = J;
                J = 2 * J;
            } else {
                J = R + 1;
            }
        }
        o[static_cast<std::size_t>(I)] = T;
    }
}

}  // namespace vdx
