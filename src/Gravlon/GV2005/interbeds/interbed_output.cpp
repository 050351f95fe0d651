// Output control and array output of the compaction packages.
#include "interbed_output.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "gwf2bnd_list.hpp"
#include "gwf2met1.hpp"
#include "interbed_stress.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_int.hpp"
#include "vuv7mpiutl.hpp"

namespace interbed_output {

// Turns output-control records into a table of flags and writes the compaction arrays whose flags
// are on. The table has a row for each flag and a column for each time step of the run;
// step_offsets says where a period's columns begin, both for read_flag_records and for the caller
// of write_compaction_arrays. Array i owns rows 2i - 1 (print) and 2i (save), and read_formats
// takes formats and units in the same array order, so a change of numbering has to be made in all
// of these places.
vesk::Array<int, 1> step_offsets(const GLOBAL::GLOBAL_DATA& G) {
    vesk::Array<int, 1> off;
    off.allocate(std::max(G.NPER, 1));
    long long before = 0;
    for (int k = 2; k <= G.NPER; ++k) {
        // Periods of 10, 5 and 8 steps get the offsets 0, 10 and 15. The sum is kept in 64 bits
        // and narrowed only on storing.
        before += G.NTSTEP(k - 1);
        off(k) = vesk::int_held(before);
    }
    return off;
}

// Gives the number of columns of the flag table, after making sure that nflags values for each
// step can be held.
int total_steps(const GLOBAL::GLOBAL_DATA& G, int in, int iout, int nflags) {
    long long n = 0;
    for (int k = 1; k <= G.NPER; ++k) n += G.NTSTEP(k);
    // The steps are those of the periods of the discretization file.
    const std::string what = std::to_string(n) + " time steps (NSTP of file " +
                             package_file::of_slot(&G, M_GV2005_IU::IUDIS) + ") of " + std::to_string(nflags) +
                             " values each";
    // This test must come before the cast at the end, which would otherwise cut the count down to
    // a wrong number.
    if (n > std::numeric_limits<int>::max()) {
        listing_out::line(iout, " Error: " + what + " need more memory than this machine has");
        bnd::stop_reading(iout, in, "OUTPUT CONTROL");
    }
    bnd::check_table_size(iout, in, {nflags, n}, static_cast<int>(sizeof(int)), what, "OUTPUT CONTROL");
    return static_cast<int>(n);
}

void read_formats(int in, int iout, std::span<const char* const> texts, vesk::Array<int, 1>& fmt,
                  vesk::Array<int, 1>& unit) {
    // Two texts belong to an array, so 26 texts mean 13 format and unit pairs, all taken from one
    // record.
    const int narr = static_cast<int>(texts.size() / 2);
    std::string line = interbed_stress::next_line(in, iout);
    vuv7mpiutl::Words w{line, iout, in};
    for (int a = 1; a <= narr; ++a) {
        fmt(a) = w.next_int();
        unit(a) = w.next_int();
    }
    listing_out::line(iout, "");
    for (int a = 1; a <= narr; ++a) {
        const auto at = static_cast<std::size_t>(2 * (a - 1));
        listing_out::line(iout, std::string(texts[at]) + bnd::iw(fmt(a), 4));
        listing_out::line(iout, std::string(texts[at + 1]) + bnd::iw(unit(a), 4));
    }
    // Units are checked only after the whole list is echoed, so the listing shows what was read
    // even if a check stops the run.
    for (int a = 1; a <= narr; ++a) {
        std::string what = text_fields::trim(texts[static_cast<std::size_t>(2 * a - 1)]);
        // Makes a heading fit for a message: "UNIT FOR SAVING THICKNESS IS" loses its last three
        // characters. The size is tested first because the subtraction would wrap on a shorter
        // text.
        if (what.size() > 3 && what.compare(what.size() - 3, 3, " IS") == 0) what.resize(what.size() - 3);
        package_file::check_output_unit(unit(a), in, iout, "THE " + what);
    }
}

// Records apply in the order read, so a later one overrides an earlier one where their periods and
// steps overlap.
void read_flag_records(int in, int iout, int nrec, const GLOBAL::GLOBAL_DATA& G, const vesk::Array<int, 1>& offsets,
                       vesk::Array<int, 2>& flags) {
    const int nflags = static_cast<int>(flags.extent(1));
    std::vector<int> f(static_cast<std::size_t>(nflags));
    for (int r = 1; r <= nrec; ++r) {
        std::string line = interbed_stress::next_line(in, iout);
        vuv7mpiutl::Words w{line, iout, in};
        int p1 = w.next_int();
        int p2 = w.next_int();
        int t1 = w.next_int();
        int t2 = w.next_int();
        for (int& v : f) v = w.next_int();
        p1 = std::clamp(p1, 1, G.NPER);
        p2 = std::clamp(p2, 1, G.NPER);
        // Ranges out of bounds are pulled in, not refused. With 3 periods, a range from 5 to 2
        // becomes 3 to 2 and then 2 to 2.
        p1 = std::min(p1, p2);
        t1 = std::max(t1, 1);
        t2 = std::max(t2, 1);
        for (int k = p1; k <= p2; ++k) {
            const int last = std::min(t2, G.NTSTEP(k));
            // Each period in the range keeps at least its last allowed step. In a period of 5
            // steps, a range from 8 to 100 gives step 5 alone, and a range from 4 to 2 gives step
            // 2 alone.
            const int first = std::min({t1, G.NTSTEP(k), last});
            for (int t = first; t <= last; ++t) {
                for (int n = 1; n <= nflags; ++n) {
                    const int v = f[static_cast<std::size_t>(n - 1)];
                    // A positive value switches the output on and zero switches it off; a negative
                    // one leaves what earlier records set.
                    if (v > 0) flags(n, offsets(k) + t) = 1;
                    if (v == 0) flags(n, offsets(k) + t) = 0;
                }
            }
        }
    }
}

void print_array(std::span<const double> a, const std::string& label, int kstp, int kper, int layer, int fmt,
                 const GLOBAL::GLOBAL_DATA& G) {
    ULAPRCODE(a, label, kstp, kper, G.NUMCOL, G.NUMROW, layer, fmt, G.IOUT);
}

void save_array(std::span<const double> a, const std::string& label, int kstp, int kper, int layer, int unit,
                const GLOBAL::GLOBAL_DATA& G) {
    // The times come from the grid GWFBASMODULE::g points to, which must be the one G belongs to.
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    ULASAV(a, label, kstp, kper, B.TPERIOD, B.TOTIM, G.NUMCOL, G.NUMROW, layer, unit);
}

void save_system_array(std::span<const double> a, const std::string& label, int kstp, int kper, int system,
                       int layer, int unit, const GLOBAL::GLOBAL_DATA& G) {
    bool raster = false;
    MET1ULASAV(label, unit, a, G.NUMCOL, G.NUMROW, layer, raster, system);
    // When MET1ULASAV has not taken the array as a raster, it goes to the ordinary file with the
    // system number in the layer's place, which tells apart systems lying in one layer.
    if (!raster) save_array(a, label, kstp, kper, system, unit, G);
}

// The result looks into a single buffer and holds only until the next call, so it has to be used
// up at once, as write_compaction_arrays does by passing it straight to a writer.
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

namespace interbed_output {

void write_compaction_arrays(const CompactionArrays& a, const CompactionTexts& t, int kstp, int kper,
                             GLOBAL::GLOBAL_DATA& G) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nlay = G.NLAY;
    const auto nrc = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr);
    auto on = [&](int row) { return a.flags(row, a.column) != 0; };
    auto pr = [&](int i) { return on(2 * i - 1); };
    auto sv = [&](int i) { return on(2 * i); };
    // Relies on the column index running fastest with no gaps, so that the nrc values from (1, 1,
    // k) on are one whole plane.
    auto plane = [&](const vesk::Array<float, 3>& x, int k) {
        return widened(std::span<const float>(&x(1, 1, k), nrc), 0, nrc);
    };
    auto system_line = [&](int s) {
        listing_out::line(G.IOUT, "");
        listing_out::line(G.IOUT, std::string(" ") + t.system_before + bnd::iw(s, 4) + t.system_after);
    };
    bool any = false;
    for (int r = 1; r <= 26; ++r) any = any || on(r);
    // Steps without output leave before the shared buffer is taken.
    if (!any) return;
    const auto terms = GLOBAL::take_cell_terms(G, "compaction output");
    vesk::Array<double, 3>& buf = *terms;
    auto bufl = [&](int k) { return utl7::layer(std::as_const(buf), k); };
    // The empty first entry lets the array number serve as the index.
    static const char* const kLabel[14] = {"",
                                           "      SUBSIDENCE", "LAYER COMPACTION", "SYSTM COMPACTION",
                                           "  Z DISPLACEMENT", "PRECONSOL STRESS", "CHANGE IN PCSTRS",
                                           "GEOSTATIC STRESS", "CHANGE IN G-STRS", "EFFECTIVE STRESS",
                                           "CHANGE IN EFF-ST", "      VOID RATIO", "       THICKNESS",
                                           "CENTER ELEVATION"};
    auto print = [&](int i, std::span<const double> v, int layer) {
        print_array(v, kLabel[i], kstp, kper, layer, a.fmt(i), G);
    };
    auto save = [&](int i, std::span<const double> v, int layer) {
        save_array(v, kLabel[i], kstp, kper, layer, a.unit(i), G);
    };
    // Subsidence.
    if (pr(1) || sv(1)) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                double s = 0.0;
                for (int n = 1; n <= a.nsys; ++n) s += a.compaction(j, i, n);
                buf(j, i, 1) = s;
            }
        }
        if (pr(1)) {
            listing_out::line(G.IOUT, t.subsidence);
            print(1, bufl(1), 1);
        }
        if (sv(1)) save(1, bufl(1), 1);
    }
    // Per-system arrays.
    auto per_system = [&](int i, const vesk::Array<float, 3>& x) {
        if (!pr(i) && !sv(i)) return;
        for (int n = 1; n <= a.nsys; ++n) {
            if (pr(i)) {
                system_line(n);
                print(i, plane(x, n), a.syslay(n));
            }
            if (sv(i)) save_system_array(plane(x, n), kLabel[i], kstp, kper, n, a.syslay(n), a.unit(i), G);
        }
    };
    per_system(3, a.compaction);
    // Layer compaction, then the displacement summed upward from it.
    if (pr(2) || sv(2) || pr(4) || sv(4)) {
        // Marks the layers that hold a system: layer compaction is written for these only,
        // displacement for all layers.
        std::vector<char> held(static_cast<std::size_t>(nlay) + 1, 0);
        // Layers are summed by adding, and the first plane may still hold the subsidence from
        // above.
        buf.fill(0.0);
        for (int n = 1; n <= a.nsys; ++n) {
            const int k = a.syslay(n);
            held[static_cast<std::size_t>(k)] = 1;
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) buf(j, i, k) += a.compaction(j, i, n);
            }
        }
        for (int k = 1; k <= nlay && pr(2); ++k) {
            if (held[static_cast<std::size_t>(k)]) print(2, bufl(k), k);
        }
        for (int k = 1; k <= nlay && sv(2); ++k) {
            if (held[static_cast<std::size_t>(k)]) save(2, bufl(k), k);
        }
        if (pr(4) || sv(4)) {
            // The sum is formed in place from the bottom up, so layer compaction has to be written
            // before it. Compactions of 0.1, 0 and 0.3 in layers 1 to 3 become displacements of
            // 0.4, 0.3 and 0.3.
            for (int k = nlay - 1; k >= 1; --k) {
                for (int i = 1; i <= nr; ++i) {
                    for (int j = 1; j <= nc; ++j) buf(j, i, k) += buf(j, i, k + 1);
                }
            }
            for (int k = 1; k <= nlay && pr(4); ++k) print(4, bufl(k), k);
            for (int k = 1; k <= nlay && sv(4); ++k) save(4, bufl(k), k);
        }
    }
    auto per_layer = [&](int i, const vesk::Array<float, 3>& x) {
        if (!pr(i) && !sv(i)) return;
        // Starts at 1, so layer 0 of the geostatic stress is not written.
        for (int k = 1; k <= nlay; ++k) {
            if (pr(i)) print(i, plane(x, k), k);
            if (sv(i)) save(i, plane(x, k), k);
        }
    };
    auto change = [&](int i, const vesk::Array<float, 3>& x, const vesk::Array<float, 3>& x0) {
        if (!pr(i) && !sv(i)) return;
        for (int k = 1; k <= nlay; ++k) {
            for (int r = 1; r <= nr; ++r) {
                for (int j = 1; j <= nc; ++j) {
                    // Before the starting values exist, the change is written as zero.
                    buf(j, r, k) = a.references ? static_cast<double>(x(j, r, k) - x0(j, r, k)) : 0.0;
                }
            }
        }
        for (int k = 1; k <= nlay; ++k) {
            if (pr(i)) print(i, bufl(k), k);
            if (sv(i)) save(i, bufl(k), k);
        }
    };
    // The order of these calls is the order of the records where arrays share a unit: 1, 3, 2, 4,
    // then 5 to 13.
    per_layer(5, a.pcs);
    change(6, a.pcs, a.pcs0);
    per_layer(7, a.gs);
    change(8, a.gs, a.gs0);
    per_layer(9, a.es);
    change(10, a.es, a.es0);
    per_system(11, a.voidr);
    per_system(12, a.thickness);
    per_layer(13, a.zc);
}

}  // namespace interbed_output
