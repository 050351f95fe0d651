// Raster and polygon input of the array readers (the point files are read
// in rdrs_vpf.cpp).
#include "rdrs_main.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "listing_out.hpp"
#include "osd.hpp"
#include "osd_open.hpp"
#include "rdrs_gen.hpp"
#include "rdrs_zor.hpp"
#include "vesk_clock.hpp"
#include "vesk_array.hpp"
#include "vesk_int.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_tseries.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_check.hpp"
#include "vesk_vgf_scale.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpiutl.hpp"
#include "text_fields.hpp"

using RDRSMODULE::RDRSNODATA;

namespace {

void console(const std::string& text) { listing_out::line(0, text); }

// "_p" and the rank in three digits in a parallel run, empty otherwise.
std::string rdrs_main_part_suffix() {
    std::string s;
    VUV7MPIPARTSTR(s);
    return text_fields::trim(s);
}

// The current grid, resolved by the entry routines that read a raster.
const GLOBAL::GLOBAL_DATA& rdrs_grid() {
    if (GLOBAL::g == nullptr) vesk::stop(1, "Program error: raster input without a model grid");
    return *GLOBAL::g;
}

// The lower-left-corner grid of the model as a raster object.
void describe_model_grid(VESK_VGF::VGFOBJECT& M, const GLOBAL::GLOBAL_DATA& G,
                         const GWFMETMODULE::GWFMETMODULE_DATA& met) {
    VESK_VGF::VGFNULLIFY(M);
    M.NCOL = G.NUMCOL;
    M.NROW = G.NUMROW;
    double width = 0.0;
    for (int j = 1; j <= G.NUMCOL; ++j) width += G.DELR(j);
    double height = 0.0;
    for (int i = 1; i <= G.NUMROW; ++i) height += G.DELC(i);
    M.XMIN = *met.COORD_XLL;
    M.YMIN = *met.COORD_YLL;
    M.XMAX = met.COORD_XUR.value_or(M.XMIN + width);
    M.YMAX = met.COORD_YUR.value_or(M.YMIN + height);
    M.NODATA = static_cast<double>(RDRSNODATA);
    const auto [rmin, rmax] = std::minmax_element(G.DELR.begin(), G.DELR.end());
    const auto [cmin, cmax] = std::minmax_element(G.DELC.begin(), G.DELC.end());
    if (*rmin == *rmax && *cmin == *cmax) {
        M.IEQ = 0;
        M.DX = G.DELR(1);
        M.DY = G.DELC(1);
        return;
    }
    // Equal widths with unequal heights (or the reverse) still need edges.
    M.IEQ = 1;
    if (!VESK_VGF::VGFALLOCATESXY(M)) USTOP("cannot allocate memory for sx and sy vectors");
    M.SX(0) = M.XMIN;
    for (int j = 1; j <= G.NUMCOL; ++j) M.SX(j) = M.SX(j - 1) + G.DELR(j);
    M.SY(0) = M.YMAX;
    for (int i = 1; i <= G.NUMROW; ++i) M.SY(i) = M.SY(i - 1) - G.DELC(i);
    M.DX = *rmin;
    M.DY = *cmin;
}

// The laid-on raster under the debug folder, named after its source.
int write_debug_raster(const std::string& fname, const GWFMETMODULE::GWFMETMODULE_DATA& met) {
    const std::string src = text_fields::trim(fname);
    const std::size_t slash = src.find_last_of("/\\");
    const std::size_t from = slash == std::string::npos ? 0 : slash;
    std::size_t dot = src.rfind('.');
    if (dot == std::string::npos || dot < from) dot = src.size();
    const std::string name = text_fields::trim(met.DEBUGVGFDIR.value_or("")) + src.substr(from, dot - from) + rdrs_main_part_suffix() +
                             ".vgf";
    // The folder need not exist yet: a debug run should not stop for it.
    const std::string norm = fio::normalize_path(name);
    if (const std::size_t cut = norm.find_last_of('/'); cut != std::string::npos && cut > 0) {
        std::error_code ec;
        std::filesystem::create_directories(norm.substr(0, cut), ec);
    }
    if (fio::exists(name)) console(" Warning:  " + name + "  already exists!");
    console(" Writing " + name + " ...");
    const int mode = VESK_VGF::VGFWRITEMODE;
    VESK_VGF::VGFWRITEMODE = 2;
    const bool ok = VESK_VGF::VGFWRITE(VGFMODULE::VGFMODEL, name, 0);
    VESK_VGF::VGFWRITEMODE = mode;
    return ok ? 0 : 1;
}

// An integer operator result must fit an integer: a zone or IBOUND array
// that wraps around would be silently wrong.
int fit_int(long long r, const std::string& fname) {
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max()) {
        USTOP("ERROR. An operator (FCT=, IMP=, DIV=, POW=) makes an integer array value " + std::to_string(r) +
              " of file " + text_fields::trim(fname) + " that does not fit an integer");
    }
    return static_cast<int>(r);
}

// x to the integer power p, truncated toward zero for negative powers.
int int_power(int x, int p, const std::string& fname) {
    if (x == 0) return p > 0 ? 0 : fit_int(p == 0 ? 1 : std::numeric_limits<long long>::max(), fname);
    if (x == 1) return 1;
    if (x == -1) return (p % 2 == 0) ? 1 : -1;
    if (p < 0) return 0;
    long long r = 1;
    for (int k = 0; k < p; ++k) r = fit_int(r * x, fname);
    return static_cast<int>(r);
}

// The power of the last base an array's cells raised: a raster holds runs of
// equal values (zones, rows of one value), and a power costs more than the
// rest of the cell's work. The same base, bit for bit, gives the same power.
class LastPower {
public:
    float operator()(float x, float p) {
        const auto bits = std::bit_cast<std::uint32_t>(x);
        if (!known_ || bits != base_) {
            base_ = bits;
            power_ = std::pow(x, p);
            known_ = true;
        }
        return power_;
    }

private:
    bool known_ = false;
    std::uint32_t base_ = 0;
    float power_ = 0.0f;
};

// The file operators on one value in slot order (a division by 0 is
// skipped). f and v are the caller's own copies: were they the caller's
// arguments, they could be any of the values written and be read again for
// every cell. The exponent v[4] stays the same for every cell given the
// same power.
inline float operated(float x, const std::array<bool, 5>& f, const std::array<float, 5>& v, LastPower& power) {
    if (f[0]) x *= v[0];
    if (f[1]) x += v[1];
    if (f[2]) x += v[2];
    if (f[3] && v[3] != 0.0f) x /= v[3];
    if (f[4]) x = power(x, v[4]);
    return x;
}

// The file operators on a set of values; values equal to the no-data value
// are left alone.
void apply_operators(std::span<float> a, const std::array<bool, 5>& flags, const std::array<float, 5>& values) {
    const std::array<bool, 5> f = flags;
    const std::array<float, 5> v = values;
    const float nodata = RDRSNODATA;
    LastPower power;
    for (float& x : a) {
        if (x != nodata) x = operated(x, f, v, power);
    }
}

void apply_operators(std::span<int> a, const std::array<bool, 5>& flags, const std::array<int, 5>& values,
                     const std::string& fname) {
    const std::array<bool, 5> f = flags;
    const std::array<int, 5> v = values;
    const float nodata = RDRSNODATA;
    for (int& x : a) {
        if (static_cast<float>(x) == nodata) continue;
        long long r = x;
        if (f[0]) r = fit_int(r * v[0], fname);
        if (f[1]) r = fit_int(r + v[1], fname);
        if (f[2]) r = fit_int(r + v[2], fname);
        if (f[3] && v[3] != 0) r = fit_int(r / v[3], fname);
        if (f[4]) r = int_power(static_cast<int>(r), v[4], fname);
        x = static_cast<int>(r);
    }
}

}  // namespace

GCDMODULE::LISTTYPE* rdrs_point_table() {
    using namespace GCDMODULE;
    if (!GCDLISTS.allocated() || IGCD < GCDLISTS.lbound(1) || IGCD > GCDLISTS.ubound(1) ||
        IGCDCOL < GCDLISTS.lbound(2) || IGCDCOL > GCDLISTS.ubound(2)) {
        return nullptr;
    }
    return &GCDLISTS(IGCD, IGCDCOL);
}

// ---------------------------------------------------------------------------

RdrsKind RDRS_KIND(const std::string& FNAME) {
    const std::string name = text_fields::trim(FNAME);
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return RdrsKind::None;
    std::string ext = name.substr(dot + 1);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == "vpf") return RdrsKind::Vpf;
    if (ext == "vgf") return RdrsKind::Vgf;
    if (ext == "gen") return RdrsKind::Gen;
    return RdrsKind::None;
}

namespace {

// The common dispatch of both array types.
int rdrs_dispatch(const std::string& FNAME, int IOUT, int ILAY, const std::function<int()>& read_raster) {
    const RdrsKind kind = RDRS_KIND(FNAME);
    if (kind == RdrsKind::None) return -1;
    int result = 0;
    const char* tag = "";
    const char* what = "";
    if (kind == RdrsKind::Vpf) {
        result = RDRS_RDDATA_VPF(FNAME, IOUT, ILAY);
        tag = " FILE IDENTIFIED AS VPF";
        what = "points";
    } else if (kind == RdrsKind::Vgf) {
        result = read_raster();
        RDRSMODULE::RDRSLASTRASTER = text_fields::trim(FNAME);
        tag = " FILE IDENTIFIED AS VGF";
        what = "a raster on the model grid";
    } else {
        result = RDRS_RDDATA_GEN(text_fields::trim(FNAME), IOUT, ILAY);
        tag = " FILE IDENTIFIED AS GEN";
        what = "lines of line-coded barriers";
    }
    if (result != 0) {
        // The listing names the file, so that a run of many inputs says which
        // one stopped it.
        const std::string name = text_fields::trim(FNAME);
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " FILE " + name + ": cannot be read as " + what);
        listing_out::line(IOUT, " Stopped in routine rdrs_main");
        USTOP(" FILE " + name + ": Stopped in routine rdrs_main");
    }
    listing_out::list(IOUT, {tag});
    return 0;
}

}  // namespace

namespace {

namespace cells4 {
using d2 = double __attribute__((vector_size(16)));
using d4 = double __attribute__((vector_size(32)));
using l2 = long long __attribute__((vector_size(16)));
using f4 = float __attribute__((vector_size(16)));
using i4 = int __attribute__((vector_size(16)));

// Cells p[0..3] of the scaled values as floats, those that hold the
// source's no-data value (as a double, or once made a float) replaced by
// NODATA: the comparisons of vgf_read's cell by cell pass.
inline f4 floats(const double* p, double src_nodata, float src_nodata_f, float NODATA) {
    // The comparisons in pairs, as the double vectors the machine has.
    d2 a;
    d2 b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 2, sizeof b);
    const d2 snd = {src_nodata, src_nodata};
    const f4 sndf = {src_nodata_f, src_nodata_f, src_nodata_f, src_nodata_f};
    const f4 to = {NODATA, NODATA, NODATA, NODATA};
    d4 x;
    std::memcpy(&x, p, sizeof x);
    const f4 v = __builtin_convertvector(x, f4);
    const i4 wide = __builtin_shufflevector(reinterpret_cast<i4>(l2(a == snd)), reinterpret_cast<i4>(l2(b == snd)), 0,
                                            2, 4, 6);
    const i4 missing = wide | (v == sndf);
    return missing ? to : v;
}
}  // namespace cells4

// The scaled values of a raster into a real array when no operator but a
// factor applies (the run-file translator writes fct=1 on every raster):
// what the general loop of vgf_read gives, the same conversions and
// products, four cells per vector operation and no branch per cell.
void store_plain(const double* xs, float* out, std::size_t ncell, double src_nodata, float NODATA,
                 std::optional<float> fct) {
    using cells4::f4;
    const float src_nodata_f = static_cast<float>(src_nodata);
    const float nodata = RDRSNODATA;
    const bool scale = fct.has_value();
    const float k = fct.value_or(1.0f);
    const f4 nd = {nodata, nodata, nodata, nodata};
    const f4 k4 = {k, k, k, k};
    std::size_t at = 0;
    for (; at + 4 <= ncell; at += 4) {
        const f4 v = cells4::floats(xs + at, src_nodata, src_nodata_f, NODATA);
        const f4 w = scale ? v * k4 : v;
        const f4 r = v == nd ? v : w;
        std::memcpy(out + at, &r, sizeof r);
    }
    for (; at < ncell; ++at) {
        const double x = xs[at];
        float v = static_cast<float>(x);
        if (x == src_nodata || v == src_nodata_f) v = NODATA;
        out[at] = v == nodata ? v : scale ? v * k : v;
    }
}

// The scaled values of a raster truncated into an integer array, as the
// cell by cell pass of vgf_read truncates them, four cells per vector
// operation; false, with the array half written, when a value lies outside
// the integers (no number, an infinity, beyond 2^31).
bool store_integers(const double* xs, int* out, std::size_t ncell, double src_nodata, float NODATA) {
    using cells4::f4;
    using cells4::i4;
    const float src_nodata_f = static_cast<float>(src_nodata);
    // A float lies above -2^31 - 1 exactly when it is at least -2^31 (no
    // float lies between), and below 2^31 as a float as it does as a double.
    const f4 lo = {-2147483648.0f, -2147483648.0f, -2147483648.0f, -2147483648.0f};
    const f4 hi = {2147483648.0f, 2147483648.0f, 2147483648.0f, 2147483648.0f};
    const f4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    i4 outside = {0, 0, 0, 0};
    std::size_t at = 0;
    for (; at + 4 <= ncell; at += 4) {
        const f4 v = cells4::floats(xs + at, src_nodata, src_nodata_f, NODATA);
        const i4 bad = ~((v >= lo) & (v < hi));
        outside |= bad;
        // A lane outside the integers is not converted: the pass fails.
        const i4 n = __builtin_convertvector(bad ? zero : v, i4);
        std::memcpy(out + at, &n, sizeof n);
    }
    if ((outside[0] | outside[1] | outside[2] | outside[3]) != 0) return false;
    for (; at < ncell; ++at) {
        const double x = xs[at];
        float v = static_cast<float>(x);
        if (x == src_nodata || v == src_nodata_f) v = NODATA;
        const std::optional<int> n = vesk::int_toward_zero(v);
        if (!n) return false;
        out[at] = *n;
    }
    return true;
}

// The scaled read of a raster onto the layer of grid G.
int vgf_read(const GLOBAL::GLOBAL_DATA& G, const std::string& FNAME, std::span<int> IARR, std::span<float> RARR,
             float NODATA, char TYPE, int IUPS, int IDOWNS, const std::array<bool, 5>& OPFLAGS,
             const std::array<float, 5>& OPVALUES) {
    using VGFMODULE::VGFMODEL;
    using VGFMODULE::VGFSOURCE;
    const GWFMETMODULE::GWFMETMODULE_DATA* met = GWFMETMODULE::g;
    if (met == nullptr || !met->COORD_XLL || !met->COORD_YLL) {
        console(" Error: vgf can only be used with xll and yll");
        return 1;
    }
    const int ncol = G.NUMCOL;
    const int nrow = G.NUMROW;
    const auto ncell = static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow);
    if ((TYPE == 'i' ? IARR.size() : RARR.size()) < ncell) {
        vesk::stop(1, "Program error: the array for raster " + text_fields::trim(FNAME) + " is smaller than the model grid");
    }

    const std::string name = text_fields::trim(FNAME);
    if (!VESK_VGF::VGFREAD(VGFSOURCE, name, 0)) {
        VESK_VGF::VGFDEALLOCATE(VGFSOURCE);
        return 1;
    }
    VESK_VGF::VGFCHECKINPUT(VGFSOURCE);
    describe_model_grid(VGFMODEL, G, *met);

    const double src_nodata = VGFSOURCE.NODATA;
    if (GCDMODULE::LGCDMASK && GCDMODULE::GCDMASK.allocated()) {
        VGFMODEL.IXV = 0;
        if (!VESK_VGF::VGFALLOCATEX(VGFMODEL)) USTOP("cannote allocate memory for x array");
        // Cells the mask excludes hold the source's no-data value, which the
        // scaled read leaves alone; the others hold anything else.
        const double keep = src_nodata == -12345.0 ? 0.0 : -12345.0;
        for (int i = 1; i <= nrow; ++i) {
            for (int j = 1; j <= ncol; ++j) {
                VGFMODEL.X(j, i) = GCDMODULE::GCDMASK(j, i) == RDRSNODATA ? src_nodata : keep;
            }
        }
    }
    // The scaled values lie in file order, as the model's layer does: each
    // row goes into its place as the scaled read finishes it.
    const float src_nodata_f = static_cast<float>(src_nodata);
    const std::array<bool, 5> f = OPFLAGS;
    const std::array<float, 5> ops = OPVALUES;
    const bool plain = !f[1] && !f[2] && !f[3] && !f[4];
    const auto ncol_z = static_cast<std::size_t>(ncol);
    bool refused = false;
    LastPower power;
    const VESK_VGF::RowSink into_array = [&](int i, const double* xs) {
        const std::size_t first = static_cast<std::size_t>(i - 1) * ncol_z;
        if (TYPE != 'i') {
            // The values pass the file operators on their way into the
            // array, as apply_operators would pass them there afterwards.
            float* out = RARR.data() + first;
            if (plain) {
                store_plain(xs, out, ncol_z, src_nodata, NODATA, f[0] ? std::optional<float>(ops[0]) : std::nullopt);
                return true;
            }
            const float nodata = RDRSNODATA;
            for (std::size_t at = 0; at < ncol_z; ++at) {
                const double x = xs[at];
                float v = static_cast<float>(x);
                if (x == src_nodata || v == src_nodata_f) v = NODATA;
                out[at] = v == nodata ? v : operated(v, f, ops, power);
            }
            return true;
        }
        if (store_integers(xs, IARR.data() + first, ncol_z, src_nodata, NODATA)) return true;
        // A value no integer can hold: the cell by cell pass names the first.
        for (int j = 1; j <= ncol; ++j) {
            const double x = xs[j - 1];
            float v = static_cast<float>(x);
            if (x == src_nodata || v == src_nodata_f) v = NODATA;
            const std::optional<int> n = vesk::int_toward_zero(v);
            if (!n) {
                // An infinity or a huge value would otherwise become the
                // most negative integer: in IBOUND a constant-head cell.
                console(" Error: " + name + ": the value " + vesk::real_text(v) + " at column " +
                        std::to_string(gwf2bas7_util::global_col(j)) + ", row " +
                        std::to_string(gwf2bas7_util::global_row(i)) +
                        " of the model grid is no integer of an integer array");
                refused = true;
                return false;
            }
            IARR[first + static_cast<std::size_t>(j - 1)] = *n;
        }
        return true;
    };
    // The debug raster is written from the target's values, which must
    // therefore stay.
    const bool keep_x = met->WRITE_DEBUG_VGF.value_or(false);
    bool ok = false;
    if (keep_x) {
        ok = VESK_VGF::VGFREADSCALE(VGFSOURCE, VGFMODEL, IUPS, IDOWNS, std::nullopt, VESK_VGF::SourceValues::Numbers);
        for (int i = 1; ok && i <= nrow && into_array(i, VGFMODEL.X.data() + static_cast<std::size_t>(i - 1) * ncol_z);
             ++i) {
        }
    } else {
        // A model array read for the first time is fresh memory: its pages
        // come from the system here, not cell by cell inside the read.
        if (TYPE == 'i') {
            vesk::make_present(IARR.data(), ncell * sizeof(int));
        } else {
            vesk::make_present(RARR.data(), ncell * sizeof(float));
        }
        ok = VESK_VGF::VGFREADSCALE_ROWS(VGFSOURCE, VGFMODEL, IUPS, IDOWNS, into_array, std::nullopt,
                                        VESK_VGF::SourceValues::Numbers);
    }
    VESK_VGF::VGFDEALLOCATE(VGFSOURCE);
    if (!ok || refused) {
        VESK_VGF::VGFDEALLOCATEX(VGFMODEL);
        return 1;
    }
    if (TYPE == 'i') {
        std::array<int, 5> iv{};
        for (std::size_t k = 0; k < 5; ++k) {
            const std::optional<int> n = vesk::int_toward_zero(OPVALUES[k]);
            if (!n) {
                console(" Error: " + name + ": the operator value " + vesk::real_text(OPVALUES[k]) +
                        " of an integer array is no integer");
                VESK_VGF::VGFDEALLOCATEX(VGFMODEL);
                return 1;
            }
            iv[k] = *n;
        }
        // Operators that leave every integer as it is (the translator's
        // fct=1) need no pass over the grid.
        const bool identity = (!OPFLAGS[0] || iv[0] == 1) && (!OPFLAGS[1] || iv[1] == 0) &&
                              (!OPFLAGS[2] || iv[2] == 0) && (!OPFLAGS[3] || iv[3] == 1) &&
                              (!OPFLAGS[4] || iv[4] == 1);
        if (!identity) APPLYARITHOPER_INT(FNAME, IARR.first(ncell), ncol, nrow, OPFLAGS, iv);
    }

    int result = 0;
    if (keep_x) result = write_debug_raster(FNAME, *met);
    VESK_VGF::VGFDEALLOCATEX(VGFMODEL);
    return result;
}

}  // namespace

int RDRS_MAIN(const std::string& FNAME, std::span<float> A, int IOUT, int IUPS, int IDOWNS, int ILAY,
              const std::array<bool, 5>& OPFLAGS, const std::array<float, 5>& OPVALUES) {
    return rdrs_dispatch(FNAME, IOUT, ILAY, [&]() {
        // A real array has no integer target: the reader fills A alone.
        return vgf_read(rdrs_grid(), FNAME, std::span<int>(), A, RDRSNODATA, 'r', IUPS, IDOWNS, OPFLAGS, OPVALUES);
    });
}

int RDRS_MAIN(const std::string& FNAME, std::span<int> A, int IOUT, int IUPS, int IDOWNS, int ILAY,
              const std::array<bool, 5>& OPFLAGS, const std::array<int, 5>& OPVALUES) {
    return rdrs_dispatch(FNAME, IOUT, ILAY, [&]() {
        std::array<float, 5> r{};
        for (std::size_t i = 0; i < 5; ++i) r[i] = static_cast<float>(OPVALUES[i]);
        // The scaled values go straight into A: no real grid in between.
        return vgf_read(rdrs_grid(), FNAME, A, std::span<float>(), RDRSNODATA, 'i', IUPS, IDOWNS, OPFLAGS, r);
    });
}

// ---------------------------------------------------------------------------

int VESK_VGFREAD(const std::string& FNAME, std::span<int> IARR, std::span<float> RARR, float NODATA, char TYPE,
                 int IUPS, int IDOWNS, const std::array<bool, 5>& OPFLAGS, const std::array<float, 5>& OPVALUES) {
    return vgf_read(rdrs_grid(), FNAME, IARR, RARR, NODATA, TYPE, IUPS, IDOWNS, OPFLAGS, OPVALUES);
}

// ---------------------------------------------------------------------------

void APPLYARITHOPER(const std::string& FNAME, std::span<float> A, int N1, int N2, const std::array<bool, 5>& OPFLAGS,
                    const std::array<float, 5>& OPVALUES) {
    if (RDRS_KIND(FNAME) == RdrsKind::Vpf) {
        GCDMODULE::LISTTYPE* t = rdrs_point_table();
        if (t == nullptr || !t->PTDATA.allocated()) return;
        std::vector<float> vals(static_cast<std::size_t>(std::max(t->NPTS, 0)));
        for (int p = 1; p <= t->NPTS; ++p) vals[static_cast<std::size_t>(p - 1)] = t->PTDATA(3, p);
        apply_operators(vals, OPFLAGS, OPVALUES);
        for (int p = 1; p <= t->NPTS; ++p) t->PTDATA(3, p) = vals[static_cast<std::size_t>(p - 1)];
        return;
    }
    const auto n = static_cast<std::size_t>(std::max(N1, 0)) * static_cast<std::size_t>(std::max(N2, 0));
    apply_operators(A.first(std::min(n, A.size())), OPFLAGS, OPVALUES);
}

void APPLYARITHOPER_INT(const std::string& FNAME, std::span<int> IA, int N1, int N2,
                        const std::array<bool, 5>& OPFLAGS, const std::array<int, 5>& IOPVALUES) {
    const auto n = static_cast<std::size_t>(std::max(N1, 0)) * static_cast<std::size_t>(std::max(N2, 0));
    apply_operators(IA.first(std::min(n, IA.size())), OPFLAGS, IOPVALUES, FNAME);
}
