// Output control and array output of the compaction packages.
#include "interbed_output.hpp"

#include <algorithm>
#include <vector>

#include "gwf2bnd_list.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"
#include "vuv7mpiutl.hpp"

namespace interbed_output {

namespace {

constexpr std::size_t kIbLine = 200;

int ib_int_word(std::string& line, int& loc, int iout, int in) {
    int istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    URWORD(line, loc, istart, istop, 2, n, r, iout, in);
    return n;
}

}  // namespace

vesk::Array<int, 1> step_offsets(const GLOBAL::GLOBAL_DATA& G) {
    vesk::Array<int, 1> off;
    off.allocate(std::max(G.NPER, 1));
    for (int k = 2; k <= G.NPER; ++k) off(k) = off(k - 1) + G.NTSTEP(k - 1);
    return off;
}

int total_steps(const GLOBAL::GLOBAL_DATA& G) {
    int n = 0;
    for (int k = 1; k <= G.NPER; ++k) n += G.NTSTEP(k);
    return n;
}

void read_formats(int in, int iout, std::span<const char* const> texts, vesk::Array<int, 1>& fmt,
                  vesk::Array<int, 1>& unit) {
    const int narr = static_cast<int>(texts.size() / 2);
    std::string line(kIbLine, ' ');
    URDCOM(in, iout, line);
    int loc = 1;
    for (int a = 1; a <= narr; ++a) {
        fmt(a) = ib_int_word(line, loc, iout, in);
        unit(a) = ib_int_word(line, loc, iout, in);
    }
    listing_out::line(iout, "");
    for (int a = 1; a <= narr; ++a) {
        const auto at = static_cast<std::size_t>(2 * (a - 1));
        listing_out::line(iout, std::string(texts[at]) + bnd::iw(fmt(a), 4));
        listing_out::line(iout, std::string(texts[at + 1]) + bnd::iw(unit(a), 4));
    }
}

void read_flag_records(int in, int iout, int nrec, const GLOBAL::GLOBAL_DATA& G, const vesk::Array<int, 1>& offsets,
                       vesk::Array<int, 2>& flags) {
    const int nflags = static_cast<int>(flags.extent(1));
    std::vector<int> f(static_cast<std::size_t>(nflags));
    std::string line(kIbLine, ' ');
    for (int r = 1; r <= nrec; ++r) {
        URDCOM(in, iout, line);
        int loc = 1;
        int p1 = ib_int_word(line, loc, iout, in);
        int p2 = ib_int_word(line, loc, iout, in);
        int t1 = ib_int_word(line, loc, iout, in);
        int t2 = ib_int_word(line, loc, iout, in);
        for (int& v : f) v = ib_int_word(line, loc, iout, in);
        p1 = std::clamp(p1, 1, G.NPER);
        p2 = std::clamp(p2, 1, G.NPER);
        p1 = std::min(p1, p2);
        t1 = std::max(t1, 1);
        t2 = std::max(t2, 1);
        for (int k = p1; k <= p2; ++k) {
            const int last = std::min(t2, G.NTSTEP(k));
            const int first = std::min({t1, G.NTSTEP(k), last});
            for (int t = first; t <= last; ++t) {
                for (int n = 1; n <= nflags; ++n) {
                    const int v = f[static_cast<std::size_t>(n - 1)];
                    if (v > 0) flags(n, offsets(k) + t) = 1;
                    if (v == 0) flags(n, offsets(k) + t) = 0;
                }
            }
        }
    }
}

void print_array(std::span<const double> a, const std::string& label, int kstp, int kper, int layer, int fmt,
                 const GLOBAL::GLOBAL_DATA& G) {
    if (fmt < 0) {
        ULAPRS(a, label, kstp, kper, G.NUMCOL, G.NUMROW, layer, -fmt, G.IOUT);
    } else {
        ULAPRW(a, label, kstp, kper, G.NUMCOL, G.NUMROW, layer, fmt, G.IOUT);
    }
}

void save_array(std::span<const double> a, const std::string& label, int kstp, int kper, int layer, int unit,
                const GLOBAL::GLOBAL_DATA& G) {
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    ULASAV(a, label, kstp, kper, B.TPERIOD, B.TOTIM, G.NUMCOL, G.NUMROW, layer, unit);
}

std::span<const double> widened(std::span<const float> values, std::size_t first, std::size_t n) {
    // Kept between calls: the arrays are written every step they are asked
    // for.
    static std::vector<double> work;
    work.resize(n);
    std::transform(values.begin() + static_cast<std::ptrdiff_t>(first),
                   values.begin() + static_cast<std::ptrdiff_t>(first + n), work.begin(),
                   [](float v) { return static_cast<double>(v); });
    return work;
}

}  // namespace interbed_output
