// The level search: the groundwater level of each column from its storage,
// between the rows of its table whose sums bracket it.
#include "vdx1gwln.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1lanes.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

// Row IG of column K, summed first when it is still empty.
inline __attribute__((always_inline)) float gwint_row(VDX1VAR_T& v, int K, int IG) {
    if (std::fabs(v.SGWLN(IG, K)) < 1e-6f) VDX1SGWLNKIG(K, IG);
    return v.SGWLN(IG, K);
}

// The report of a column storage SC above the top row TTOP of column K's
// table (TBOT its deepest row): to the console and the SVAT log, which is
// closed then, as the run ends.
__attribute__((noinline, cold)) void gwint_above_table(const VDX1VAR_T& v, int K, float sc, float ttop, float tbot) {
    const int lus = tvkctrl().LUNINFOSVAT;
    auto both = [&](std::string_view f, std::initializer_list<fio::FValue> vals) {
        fmt_con(f, vals);
        fmt_unit(lus, f, vals);
    };
    both("(' The groundwater level has jumped to the sky',/,' Check water balance terms, k=',I10)", {K});
    both("(' Rechasl =',F15.3,' qinf =',F15.3,' Tact =',F15.3,' Ebs =',F15.3)",
         {v.RECHASL(K), v.QINFDTGW(K), v.TACTDTGW(K), v.EBSDTGW(K)});
    both("(' qdr =',F15.3,' qspgw =',F15.3,' qgrvf =',F15.3)", {v.QDRDTGW(K), v.QSPGWDTGW(K), v.QGRVF(K)});
    both("(' Sarg =',F15.3,' sgwln_nlig-1 =',F15.3,' sgwln_nuig =',F15.3)", {sc, ttop, tbot});
    if (lus > 0 && fio::is_open(lus)) fio::close(lus);
}

// The level search of VDX1GWINT over the columns c0..c1. Guarded, it takes
// the column storages as they stand and stops before a column whose search
// would need a row sum (which may write a line or stop the run) or ends in
// an error, leaving that column as it was.
template <bool Guard>
int gwint_columns(vesk::Array<float, 1>& S, vesk::Array<float, 1>& HGW, vesk::Array<int, 1>& IGV,
                  vesk::Array<float, 1>& FIGV, int c0, int c1, const vesk::Array<int, 1>& KIND, bool LSTORE,
                  int& IERR) {
    IERR = 0;
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const int top = -2, bot = u.IGMAX;
    // The columns' arrays one pointer each (Sweep, entry c - c0 of column
    // c), the end rows' copies as the boxes 1 and 2 of each column: a
    // column reads none of these arrays' descriptors.
    if (c0 > c1) return c1 + 1;
    const Sweep at{c0, c1};
    float *const sv = at(S), *const hgwv = at(HGW), *const figv = at(FIGV);
    int* const igv = at(IGV);
    const int* const kind = at(KIND);
    const float *const surf = at(v.SURFLSV), *const qnet = at(v.QGWNET);
    const SweepBoxes<float> ends = at.boxes(v.SGWLNENDS);
    for (int c = c0; c <= c1; ++c) {
        const std::ptrdiff_t i = c - c0;
        if (kind[i] != 1 && kind[i] != 2) continue;
        bool missing = false;
        // The reads and searches below are forced inline: called from
        // several places they were made calls, one or more per column.
        auto row = [&](int a) __attribute__((always_inline)) {
            if constexpr (Guard) {
                if (!sgwln_ready(v, c, a)) missing = true;
                return v.SGWLN(a, c);
            } else {
                return gwint_row(v, c, a);
            }
        };
        // An end row as row(a) reads it, from its copy (E 1 the top, 2 the
        // deepest row).
        const float* const endc = ends[i];
        auto end = [&](int a, int e) __attribute__((always_inline)) {
            if constexpr (Guard) {
                if (!sgwln_ready(v, c, a, endc[e - 1])) missing = true;
            } else {
                if (std::fabs(endc[e - 1]) < 1e-6f) VDX1SGWLNKIG(c, a);
            }
            return endc[e - 1];
        };
        const float sc = sv[i];
        // Both ends of the table are filled when still empty: an entry never
        // computed would read as a saturated column.
        const float ttop = end(top, 1);
        const float tbot = end(bot, 2);
        if (missing) return c;
        // The range test in double: at the top of the table (a storage of
        // about 1000 m) the tolerance vanishes in single precision, and a
        // storage at the top would be taken for one below the bottom.
        const double scd = sc, ttopd = ttop, tbotd = tbot;
        if (!(ttopd > scd && scd > tbotd - 1.1e-5)) {
            if (scd > ttopd - 1.1e-5) {
                if constexpr (Guard) return c;
                gwint_above_table(v, c, sc, ttop, tbot);
                IERR = -1;
                return c;
            }
            sv[i] = tbot;
            hgwv[i] = surf[i] - u.DPGWTB(bot);
            figv[i] = 1.0f;
            igv[i] = bot - 1;
            continue;
        }
        // Rows a with a bracket between a and a + 1.
        const int w = std::min(std::max(top, igv[i]), bot - 1);
        // Whether rows a and a + 1 bracket the storage, ra() and rb() reading
        // them; the rows of the last bracket tried stay in t0 and t1.
        float t0 = 0.0f, t1 = 0.0f;
        auto brackets = [&](auto&& ra, auto&& rb) __attribute__((always_inline)) {
            t0 = ra();
            if (!(sc <= t0 + 1e-6f)) return false;
            t1 = rb();
            return sc >= t1 - 1e-6f;
        };
        // Row a read once more. Guarded, a read takes the row as it stands
        // and so gives what the one before gave; unguarded, it may fill it.
        auto again = [&](int a, float before) __attribute__((always_inline)) {
            if constexpr (Guard) {
                (void)a;
                return before;
            } else {
                return row(a);
            }
        };
        auto down = [&](int& r) __attribute__((always_inline)) {
            for (int a = w; a <= bot - 1; ++a) {
                const float ra = row(a);
                if (ra + 1e-6f < sc) return false;
                if (brackets([&]() __attribute__((always_inline)) { return again(a, ra); },
                             [&]() __attribute__((always_inline)) { return row(a + 1); })) {
                    r = a;
                    return true;
                }
            }
            return false;
        };
        auto up = [&](int& r) __attribute__((always_inline)) {
            for (int a = w; a >= top; --a) {
                const float rb = row(a + 1);
                if (rb - 1e-6f > sc) return false;
                if (brackets([&]() __attribute__((always_inline)) { return row(a); },
                             [&]() __attribute__((always_inline)) { return again(a + 1, rb); })) {
                    r = a;
                    return true;
                }
            }
            return false;
        };
        int a = 0;
        const bool upfirst = qnet[i] >= 0.0f;
        bool found = upfirst ? (up(a) || down(a)) : (down(a) || up(a));
        if (missing) return c;
        if (!found) {
            // Only a storage within the tolerance below the deepest row can
            // escape both searches on a table that does not increase with
            // depth: it sits at the bottom.
            if (sc <= end(bot, 2) + 1.1e-5f) {
                a = bot - 1;
            } else {
                if constexpr (Guard) return c;
                con_line(ld("No groundwater level found for the column storage, k=" + std::to_string(c)));
                KILL_PROCESS(-1);
            }
        }
        // Guarded, a found bracket's rows are those just read: reading them
        // again would give the same. Unguarded, a read may fill its row.
        if (!Guard || !found) {
            t0 = row(a);
            t1 = row(a + 1);
        }
        if (missing) return c;
        const float dlt = t1 - t0;
        float fr = std::fabs(dlt) > 1e-6f ? (sc - t0) / dlt : 0.0f;
        if (!found) fr = 1.0f;
        const float depth = u.DPGWTB(a) + fr * (u.DPGWTB(a + 1) - u.DPGWTB(a));
        hgwv[i] = surf[i] - depth;
        if (LSTORE) {
            igv[i] = a;
            figv[i] = fr;
        }
    }
    return c1 + 1;
}

}  // namespace

int gwint_range(vesk::Array<float, 1>& S, vesk::Array<float, 1>& HGW, vesk::Array<int, 1>& IGV,
                vesk::Array<float, 1>& FIGV, int C0, int C1, const vesk::Array<int, 1>& KIND, bool LSTORE, bool GUARD,
                int& IERR) {
    return GUARD ? gwint_columns<true>(S, HGW, IGV, FIGV, C0, C1, KIND, LSTORE, IERR)
                 : gwint_columns<false>(S, HGW, IGV, FIGV, C0, C1, KIND, LSTORE, IERR);
}

void VDX1GWINT(vesk::Array<float, 1>& S, vesk::Array<float, 1>& HGW, vesk::Array<int, 1>& IGV,
               vesk::Array<float, 1>& FIGV, int N, const vesk::Array<int, 1>& KIND, bool LSTORE, int& IERR) {
    gwint_columns<false>(S, HGW, IGV, FIGV, 1, N, KIND, LSTORE, IERR);
}

}  // namespace vdx
