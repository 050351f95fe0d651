// The multiplier hooks of the parameter estimation: grid arrays scaled by
// zone parameters (keeping each cell's base part from the first simulation)
// and by kriged pilot-point factors, boundary lists scaled entry by entry,
// and the phase line and release around each simulation.
#include "vesk_pest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "text_fields.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_kriging.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_str.hpp"
#include "vuv7mpi.hpp"

using PESTVAR::PARAMREC;

namespace {

std::string est_itos(long long v) { return std::to_string(v); }
std::string est_f7(double v) { return text_fields::trim(VESK_UTL::VESK_UTL_DTOS(v, "F", 7)); }
// Prints the message and then stops with code 1. Being noreturn, it can end a branch in functions
// and lambdas that must return a value.
[[noreturn]] void est_fail(const std::string& t) {
    VESK_UTL::VESK_UTL_PRINTTEXT(t, 2);
    vesk::stop(1, t);
}

// Gate of the scaling hooks. Only the lowest bit of VPESTRUN counts: 1 and 3 switch them on, 2
// does not. The parameter table must be allocated as well.
bool est_on() { return (VPESTRUN & 1) != 0 && PESTVAR::PARAM_ALLOCATED; }

// The hooks take no grid: the flow model's grid is grid 1.
std::string est_result_dir() {
    const GWFMETMODULE::GWFMETMODULE_DATA* M = gwf2met1::record_of(1);
    if (M != nullptr && M->RESULTDIR) return text_fields::rtrim(*M->RESULTDIR);
    return PESTVAR::ROOTDIR;
}

// Creates the folder on each call. PESTALPHA_PPOINT reads the cycle number back from the digits
// after "cycle", so the name must keep ending that way.
std::string est_cycle_folder() {
    std::string f = est_result_dir() + "/pest/parameters_cycle" + est_itos(PESTVAR::PEST_ITER);
    VESK_UTL::VESK_UTL_CREATEDIR(f);
    return f;
}

// An integer date word, dates without time at midnight; false when it does not read.
bool est_date(const std::string& word, std::int64_t& v) {
    const std::string t = text_fields::trim(word);
    if (t.empty()) return false;
    if (fio::read_list(t, {&v}) != 0) return false;
    // A date of eight digits gets six zeros for the time: 20200115 becomes 20200115000000. A value
    // that already has fourteen digits stays as it is, so both kinds compare as plain integers.
    if (v < 99999999LL) v *= 1000000LL;
    return true;
}

// Whether parameter p applies in the current stress period.
bool est_window(const PARAMREC& p) {
    const std::string sd = text_fields::trim(p.SDATE);
    const std::string ed = text_fields::trim(p.EDATE);
    // A window needs both dates; with either one empty the parameter applies in every period.
    if (sd.empty() || ed.empty()) return true;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int kper = std::max(vesk_pest::current_period, 1);
    // Without period dates, or beyond the last dated period, a parameter with a window does not
    // apply.
    if (!G.PERDATE.allocated() || kper > G.PERDATE.extent(1)) return false;
    const std::string label = text_fields::trim(G.PERDATE(kper, 1));
    if (sd == "STEADY-STATE" && ed == "STEADY-STATE") return label == "STEADY-STATE";
    std::int64_t from = 0, to = 0, s = 0, e = 0;
    if (!est_date(G.PERDATE(kper, 2), from) || !est_date(G.PERDATE(kper, 3), to) || !est_date(sd, s) || !est_date(ed, e)) {
        return false;
    }
    // The two ends are treated differently: a window that ends exactly where the period starts
    // does not count, while one that starts exactly at the period's end does.
    return from < e && s <= to;
}

// How a grid code is scaled. Linear and Reciprocal skip cells with IBOUND 0, while Areal takes
// every zone cell. Reciprocal scales its part of the inverse of the value. Angle acts only where
// the anisotropy factor is below 1. None marks a code that is no grid array.
enum class EstGroup { Linear, Areal, Reciprocal, Angle, None };

EstGroup est_group(const std::string& c) {
    if (c == "KD" || c == "KH" || c == "KV" || c == "VA" || c == "SC" || c == "AF" || c == "EP" || c == "SY") {
        return EstGroup::Linear;
    }
    if (c == "RE" || c == "ER" || c == "ED") return EstGroup::Areal;
    if (c == "VC") return EstGroup::Reciprocal;
    if (c == "AA") return EstGroup::Angle;
    return EstGroup::None;
}

// Zero-based position in a flat array from one-based column, row and layer. With 10 columns and 5
// rows, column 3, row 2, layer 2 gives 2 + 10*(1 + 5*1) = 62.
std::size_t est_idx(int c, int r, int k, int ncol, int nrow) {
    return static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(ncol) *
                                                 (static_cast<std::size_t>(r - 1) + static_cast<std::size_t>(nrow) * static_cast<std::size_t>(k - 1));
}

std::string est_logline(int i, const PARAMREC& p, const char* nname, double f, int ils) {
    std::string l = "Param. " + est_itos(i) + "[";
    if (!text_fields::trim(p.ACRONYM).empty()) l += text_fields::trim(p.ACRONYM) + ",";
    l += p.PTYPE + "," + nname + est_itos(p.NODES) + ",f=" + est_f7(f) + ",ils=" + est_itos(ils) + "]";
    return l;
}

}  // namespace

// Works in a fixed order: base parts of all zones, overlap check, zone factors, pilot-point
// factors, rasters. The base parts must all be taken before the first factor changes A, and the
// pilot points multiply what the zones have left.
void PEST1ALPHA_GRID(const std::string& PTYPE, std::span<float> A, int NROW, int NCOL, int NLAY, int IOUT,
                     std::optional<std::span<const float>> ANIFCT) {
    if (!est_on()) return;
    if (NCOL < 0 || NROW < 0 || NLAY < 0) {
        est_fail(fio::format_string(fio::cached_format("(6I10)"), {NCOL, NCOL, NROW, NROW, NLAY, NLAY}) +
                " array a dimensions incorrect");
    }
    if (NLAY == 0) return;
    const std::string code = text_fields::trim(PTYPE);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const EstGroup grp = est_group(code);
    auto ibound = [&](int c, int r, int k) { return G.IBOUND(c, r, k); };
    // Decides whether a zone cell is scaled. The base pass and the scaling pass both ask it, so a
    // cell is scaled only if its base part was stored. The range checks come first, because ILS,
    // column and row index IBOUND and the arrays directly.
    auto takes_part = [&](const PARAMREC& p, int c, int r) {
        if (p.ILS < 1 || p.ILS > NLAY) est_fail("Parameter " + p.PTYPE + ": ILS " + est_itos(p.ILS) + " lies outside the layers of its array");
        if (c < 1 || c > NCOL || r < 1 || r > NROW) est_fail("A zone cell of parameter " + p.PTYPE + " lies outside the grid");
        // The array may have more layers than the grid; those beyond it use the IBOUND of the last
        // grid layer.
        const int klay = std::min(p.ILS, G.NLAY);
        switch (grp) {
            case EstGroup::Linear:
            case EstGroup::Reciprocal:
                return ibound(c, r, klay) != 0;
            case EstGroup::Areal:
                return true;
            case EstGroup::Angle:
                return ibound(c, r, klay) != 0 && (*ANIFCT)[est_idx(c, r, p.ILS, NCOL, NROW)] < 1.0f;
            default:
                return false;
        }
    };
    bool any = false;
    for (const PARAMREC& p : PESTVAR::PARAM) any = any || text_fields::trim(p.PTYPE) == code;
    // Without a parameter of this code the array stays untouched, and no folder or raster is made.
    if (!any) return;
    if (grp == EstGroup::None) est_fail("Something went wrong for PEST, missing parameter " + code);
    // takes_part reads ANIFCT without testing it, so a missing one must stop the run here.
    if (grp == EstGroup::Angle && !ANIFCT) est_fail("Cannot apply PEST scaling factor for anisotrophy angle");

    // Base parts, formed at every call from the array as just read, before
    // any parameter of the code scales it: an array read again each period
    // is scaled from that period's values, and no factor is ever applied to
    // an already scaled value.
    std::vector<float> fsum(PESTVAR::PEST_ITER == 0 ? A.size() : 0, 0.0f);
    for (PARAMREC& p : PESTVAR::PARAM) {
        // Only zones have base parts. The time window is not looked at here, so a zone outside its
        // window still gets its base part and counts in the overlap check.
        if (text_fields::trim(p.PTYPE) != code || p.ZTYPE != 0) continue;
        p.ORGVAL.assign(static_cast<std::size_t>(p.NODES), 0.0f);
        p.ORGVAL_SET = true;
        for (int j = 0; j < p.NODES; ++j) {
            const int c = p.ICOL[static_cast<std::size_t>(j)];
            const int r = p.IROW[static_cast<std::size_t>(j)];
            if (!takes_part(p, c, r)) continue;
            const std::size_t n = est_idx(c, r, p.ILS, NCOL, NROW);
            const double f = p.ZFRAC[static_cast<std::size_t>(j)];
            // Share of the value that belongs to this zone. A value of 10 with fraction 0.25 gives
            // 2.5, or 0.25/10 = 0.025 for a reciprocal array, where inverses are what add up. The
            // tiny addend keeps a zero value from dividing by zero.
            p.ORGVAL[static_cast<std::size_t>(j)] =
                grp == EstGroup::Reciprocal ? static_cast<float>(f / (static_cast<double>(A[n]) + 1e-20))
                                           : static_cast<float>(static_cast<double>(A[n]) * f);
            // fsum has elements only in the first simulation; it sums the fractions that all zones
            // of the code claim in a cell.
            if (!fsum.empty()) fsum[n] += static_cast<float>(f);
        }
    }
    // Overlapping zones are looked for once, in the first simulation.
    if (PESTVAR::PEST_ITER == 0) {
        int nbad = 0;
        std::vector<std::string> rows;
        for (int k = 1; k <= NLAY; ++k) {
            for (int r = 1; r <= NROW; ++r) {
                for (int c = 1; c <= NCOL; ++c) {
                    const float s = fsum[est_idx(c, r, k, NCOL, NROW)];
                    // The margin lets fractions such as 0.4 and 0.6 pass when their sum lands just
                    // above 1 by rounding; 0.7 and 0.5 sum to 1.2 and are reported.
                    if (s <= 1.0f + 1e-6f) continue;
                    ++nbad;
                    // Lists the first ten cells only, while nbad goes on counting for the closing
                    // line.
                    if (nbad <= 10) {
                        rows.push_back(fio::format_string(fio::cached_format("(4I10,F10.2)"), {nbad, c, r, k, s}));
                    }
                }
            }
        }
        if (nbad > 0) {
            VESK_UTL::VESK_UTL_PRINTTEXT("", 0);
            VESK_UTL::VESK_UTL_PRINTTEXT("Multiple definitions (fraction > 1) on these locations", 0);
            VESK_UTL::VESK_UTL_PRINTTEXT("", 0);
            VESK_UTL::VESK_UTL_PRINTTEXT(fio::format_string(fio::cached_format("(5A10)"), {"i", "icol", "irow", "ilay", "count"}), 0);
            for (const std::string& l : rows) VESK_UTL::VESK_UTL_PRINTTEXT(l, 0);
            if (nbad > 10) VESK_UTL::VESK_UTL_PRINTTEXT("11 --> " + fio::format_string(fio::cached_format("(I10)"), {nbad}), 0);
            VESK_UTL::VESK_UTL_PRINTTEXT("", 0);
            VESK_UTL::VESK_UTL_PRINTTEXT("Check your zones as similar zone numbers appear on identical locations", 0);
            VESK_UTL::VESK_UTL_PRINTTEXT("", 0);
            vesk::stop(99, "Check your zones as similar zone numbers appear on identical locations");
        }
    }
    const std::string folder = est_cycle_folder();
    for (int i = 1; i <= PESTVAR::NPARAM(); ++i) {
        PARAMREC& p = PESTVAR::P(i);
        // Pilot points are left for the interpolation below.
        if (text_fields::trim(p.PTYPE) != code || p.ZTYPE == 1) continue;
        if (!est_window(p)) continue;
        const double F = ZOR_PEST::factor_of(p.ALPHA[0], p.LTRANS);
        for (int j = 0; j < p.NODES; ++j) {
            const int c = p.ICOL[static_cast<std::size_t>(j)];
            const int r = p.IROW[static_cast<std::size_t>(j)];
            if (!takes_part(p, c, r)) continue;
            const std::size_t n = est_idx(c, r, p.ILS, NCOL, NROW);
            const double B = p.ORGVAL[static_cast<std::size_t>(j)];
            // The current value is read, not the base value, so zones sharing a cell each replace
            // only their own part. With value 10, fractions 0.4 and 0.6 and factors 2 and 3, the
            // parts are 4 and 6: 10 - 4 + 8 = 14, then 14 - 6 + 18 = 26.
            const double a = A[n];
            if (grp == EstGroup::Reciprocal) {
                // Replaces the zone's part of the inverse and inverts back. With value 100,
                // fraction 0.5 and factor 2, the part is 0.005, so the result is 1/(0.01 - 0.005 +
                // 0.01), about 66.7. A larger factor thus lowers the value.
                A[n] = static_cast<float>(1.0 / ((1.0 / (a + 1e-20) - B) + B * F + 1e-20));
            } else {
                A[n] = static_cast<float>(a - B + B * F);
            }
            // A value that is no longer a number would only show up as a
            // solver failure far from its cause.
            if (!std::isfinite(A[n])) {
                est_fail("Parameter " + est_itos(i) + " (" + code + ", ils=" + est_itos(p.ILS) + ", zone=" +
                        est_itos(p.IZONE) + ") with factor " + est_f7(F) + " turns the value " +
                        text_fields::trim(VESK_UTL::VESK_UTL_DTOS(a, "G", 7)) + " of the " + code + " array at column " +
                        est_itos(c) + ", row " + est_itos(r) + ", layer " + est_itos(p.ILS) + " into " +
                        (std::isnan(A[n]) ? "a value that is not a number" : "an infinite value"));
            }
        }
        ++p.NAPPLIED;
        VESK_UTL::VESK_UTL_PRINTTEXT(est_logline(i, p, "n=", F, p.ILS), 0);
    }
    // Pilot points.
    for (PARAMREC& p : PESTVAR::PARAM) p.ZTYPE = std::abs(p.ZTYPE);
    std::vector<double> ppfct(static_cast<std::size_t>(NCOL) * static_cast<std::size_t>(NROW), 0.0);
    for (int k = 1; k <= NLAY; ++k) {
        if (!PESTALPHA_PPOINT(k, code, ppfct, NCOL, NROW, folder, IOUT, 1)) continue;
        for (int r = 1; r <= NROW; ++r) {
            for (int c = 1; c <= NCOL; ++c) {
                // These cells hold the nodata value in ppfct, because the call above passes IBCHK
                // 1. Multiplying by it would ruin the array, so this test has to match the one in
                // PESTALPHA_PPOINT.
                if (G.IBOUND(c, r, std::min(k, G.NLAY)) == 0) continue;
                const std::size_t n = est_idx(c, r, k, NCOL, NROW);
                A[n] = static_cast<float>(static_cast<double>(A[n]) * ppfct[static_cast<std::size_t>((r - 1) * NCOL + (c - 1))]);
            }
        }
    }
    for (PARAMREC& p : PESTVAR::PARAM) p.ZTYPE = std::abs(p.ZTYPE);
    // Rasters of the base run of the cycle.
    if (PESTVAR::PEST_IGRAD == 0) {
        // For these two codes the last layer gets no raster, and an array of one layer gets none
        // at all.
        const int nl = code == "VC" || code == "KV" ? NLAY - 1 : NLAY;
        std::vector<double> buf(static_cast<std::size_t>(NCOL) * static_cast<std::size_t>(NROW));
        for (int k = 1; k <= std::max(nl, 0); ++k) {
            std::string name = folder + "/" + code + "_l" + est_itos(k) + ".vgf";
            int len = static_cast<int>(name.size());
            VUV7MPIFNAME(name, len);
            for (int r = 1; r <= NROW; ++r) {
                for (int c = 1; c <= NCOL; ++c) buf[static_cast<std::size_t>((r - 1) * NCOL + (c - 1))] = A[est_idx(c, r, k, NCOL, NROW)];
            }
            MET1WRTVGF(name, buf, NCOL, NROW, -999.0, IOUT);
        }
    }
}

// Builds one factor field from all pilot-point parameters of a code and layer together. It returns
// false, with PPFCT unchanged, when they have no points. Otherwise PPFCT holds a factor per cell,
// row by row, and the field is also saved as a raster.
bool PESTALPHA_PPOINT(int ILAY, const std::string& PTYPE, std::span<double> PPFCT, int NCOL, int NROW,
                      const std::string& FOLDER, int IOUT, int IBCHK) {
    const std::string code = text_fields::trim(PTYPE);
    long long n = 0;
    for (const PARAMREC& p : PESTVAR::PARAM) {
        if (text_fields::trim(p.PTYPE) == code && p.ZTYPE == 1 && p.ILS == ILAY) n += p.NODES;
    }
    if (n == 0) return false;
    std::vector<double> xd, yd, zd;
    int ltrans = 0;
    for (PARAMREC& p : PESTVAR::PARAM) {
        if (text_fields::trim(p.PTYPE) != code || p.ZTYPE != 1 || p.ILS != ILAY) continue;
        // Marks the parameter as used, so that the loop in PEST1ALPHA_LIST does not interpolate
        // the same group again for its next member. The caller restores the sign.
        p.ZTYPE = -1;
        ++p.NAPPLIED;
        if (p.LTRANS == 1) {
            VESK_UTL::VESK_UTL_PRINTTEXT(" * Module " + p.PTYPE + " adjusted (" + est_itos(p.NODES) +
                                             ") location(s) as PILOTPOINT with (LN) alpha=" + est_f7(std::exp(p.ALPHA[0])),
                                         0);
        } else if (p.LTRANS == 2) {
            VESK_UTL::VESK_UTL_PRINTTEXT(" * Module " + p.PTYPE + " adjusted (" + est_itos(p.NODES) +
                                             ") location(s) as PILOTPOINT with (LOG10) alpha=" +
                                             est_f7(std::pow(10.0, p.ALPHA[0])),
                                         0);
        }
        for (const auto& xy : p.XY) {
            xd.push_back(xy[0]);
            yd.push_back(xy[1]);
            // The untransformed-back ALPHA is interpolated, so with a log transform the kriging
            // works on logarithms; the cells are converted to factors afterwards.
            zd.push_back(p.ALPHA[0]);
        }
        // The last parameter's transform is used for the whole field, so parameters of one code
        // and layer must share the same LTRANS.
        ltrans = p.LTRANS;
    }
    const double nodata = -999.99;
    std::fill(PPFCT.begin(), PPFCT.end(), nodata);
    if (PESTVAR::PEST_NPNT < 2) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Nearest Neighbour is applied", 0);
    } else if (PESTVAR::PEST_KRANGE <= 0.0) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Kriging applied Range Automatically", 0);
    } else {
        VESK_UTL::VESK_UTL_PRINTTEXT("Kriging applied Range:" + text_fields::trim(VESK_UTL::VESK_UTL_DTOS(PESTVAR::PEST_KRANGE, "F", 2)) + " meter", 0);
    }
    const GWFMETMODULE::GWFMETMODULE_DATA& M = *gwf2met1::record_of(1);
    const VESK_VGF::VGFOBJECT& K = PESTVAR::PEST_KMASK;
    // The spans set below only refer to the mask's coordinate arrays, so PEST_KMASK must stay
    // unchanged during the kriging. An array that is not allocated leaves its span empty.
    VESK_UTL::KrigingZones zones;
    zones.NCOL = K.NCOL;
    zones.NROW = K.NROW;
    zones.IEQ = K.IEQ;
    zones.XMIN = K.XMIN;
    zones.YMIN = K.YMIN;
    zones.XMAX = K.XMAX;
    zones.YMAX = K.YMAX;
    zones.DX = K.DX;
    zones.DY = K.DY;
    if (K.SX.allocated()) zones.SX = std::span<const double>(K.SX.data(), K.SX.size());
    if (K.SY.allocated()) zones.SY = std::span<const double>(K.SY.data(), K.SY.size());
    if (K.X.allocated()) zones.X = std::span<const double>(K.X.data(), K.X.size());
    VESK_UTL::UTL_KRIGING_MAIN(static_cast<int>(xd.size()), xd, yd, zd,
                               std::span<const double>(M.XEDGE.data(), M.XEDGE.size()),
                               std::span<const double>(M.YEDGE.data(), M.YEDGE.size()), NROW, NCOL, PPFCT, nodata,
                               PESTVAR::PEST_KRANGE, PESTVAR::PEST_KTYPE, zones, PESTVAR::PEST_NPNT);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    for (int r = 1; r <= NROW; ++r) {
        for (int c = 1; c <= NCOL; ++c) {
            double& v = PPFCT[static_cast<std::size_t>((r - 1) * NCOL + (c - 1))];
            // Sets nodata and leaves the cell before the back-transform, which would turn -999.99
            // into a factor of about zero.
            if (IBCHK == 1 && G.IBOUND(c, r, std::min(std::max(ILAY, 1), G.NLAY)) == 0) {
                v = nodata;
                continue;
            }
            const bool masked = K.X.allocated() && c <= K.NCOL && r <= K.NROW && K.X(c, r) <= 0.0;
            // Zero is the neutral value before the back-transform: exp(0) and 10 to the power 0
            // both give 1. Without a transform the last test below turns the 0 into 1, so masked
            // cells keep their values.
            if (masked) v = 0.0;
            if (ltrans == 1) v = std::exp(v);
            if (ltrans == 2) v = std::pow(10.0, v);
            if (v == 0.0) v = 1.0;
        }
    }
    // FOLDER ends in "parameters_cycle<n>": the rasters go beside it.
    const std::size_t cyc = FOLDER.rfind("cycle");
    // Skips the five letters of "cycle". A folder ending in pest/parameters_cycle3 gives number 3
    // and base pest, so the raster goes into pest/FACTORS3.
    const std::string num = cyc == std::string::npos ? std::string("0") : FOLDER.substr(cyc + 5);
    const std::size_t cut = FOLDER.find_last_of("/\\");
    const std::string base = cut == std::string::npos ? std::string(".") : FOLDER.substr(0, cut);
    std::string name = base + "/FACTORS" + text_fields::trim(num) + "/KRIGING_" + code + "_L" + est_itos(ILAY) + ".VGF";
    VESK_UTL::VESK_UTL_CREATEDIR(base + "/FACTORS" + text_fields::trim(num));
    int len = static_cast<int>(name.size());
    VUV7MPIFNAME(name, len);
    MET1WRTVGF(name, std::span<const double>(PPFCT.data(), PPFCT.size()), NCOL, NROW, nodata, IOUT);
    return true;
}

// Multiplies one column of a boundary list for every parameter of the code, matching entries by
// cell and subsystem. No base values are kept: the factors act on whatever LIST holds, so a second
// call on the same list scales it again, and two parameters matching one entry both multiply it.
void PEST1ALPHA_LIST(const std::string& PTYPE, int NLIST, vesk::Array<float, 2>& LIST, int LDIM, int ISUBCOL,
                     int IFACCOL, int IOUT, int FIRST) {
    if (!est_on()) return;
    const std::string code = text_fields::trim(PTYPE);
    bool any = false;
    for (const PARAMREC& p : PESTVAR::PARAM) any = any || text_fields::trim(p.PTYPE) == code;
    if (!any) return;
    // The code selects the field of LIST to scale. The refusal text is used when that code needs a
    // subsystem column, or an infiltration factor column, that the package does not have.
    int col = 0;
    bool negate = false;
    bool needs_sub = true;
    std::string refusal;
    if (code == "RC" || code == "IC") {
        col = 5;
        refusal = "Cannot apply PEST scaling factor for river/vsg conductance";
    } else if (code == "RL" || code == "IL") {
        col = 4;
        refusal = "Cannot apply PEST scaling factor for river/vsg levels";
    } else if (code == "RB" || code == "IB") {
        col = 6;
        refusal = "Cannot apply PEST scaling factor for river/vsg bottom levels";
    } else if (code == "RI" || code == "II") {
        col = IFACCOL;
        refusal = "Cannot apply PEST scaling factor for river/vsg infiltration factor";
        if (IFACCOL == 0) est_fail(refusal);
    } else if (code == "DC") {
        col = 5;
        refusal = "Cannot apply PEST scaling factor for drain conductance";
    } else if (code == "DL") {
        col = 4;
        refusal = "Cannot apply PEST scaling factor for drain level";
    } else if (code == "GC") {
        col = 5;
        refusal = "Cannot apply PEST scaling factor for general conductance";
    } else if (code == "QR" || code == "FQ") {
        col = 4;
        refusal = "Cannot apply PEST scaling factor for well rates";
    } else if (code == "SF") {
        col = 4;
        needs_sub = false;
    } else if (code == "MQ") {
        col = 3;
        needs_sub = false;
    } else if (code == "HF") {
        col = 6;
        if (ISUBCOL != 1) est_fail("Cannot apply PEST scaling factor for horizontal flow barrier");
        needs_sub = false;
    } else {
        // Any other code, such as that of a grid array, leaves the list as it is.
        return;
    }
    // Entries for these four codes carry the negated subsystem: ILS 2 matches a list value of -2.
    // This keeps them apart from the R codes, which scale the same columns.
    negate = code == "IC" || code == "IL" || code == "IB" || code == "II";
    if (needs_sub && ISUBCOL == 0) est_fail(refusal);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int ncol = G.NUMCOL, nrow = G.NUMROW;
    for (PARAMREC& p : PESTVAR::PARAM) p.ZTYPE = std::abs(p.ZTYPE);
    std::vector<double> ppfct;
    std::vector<char> mask(static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow), 0);
    for (int i = 1; i <= PESTVAR::NPARAM(); ++i) {
        PARAMREC& p = PESTVAR::P(i);
        // Already covered by the field of an earlier pilot-point parameter with the same code and
        // layer.
        if (text_fields::trim(p.PTYPE) != code || p.ZTYPE == -1) continue;
        if (!est_window(p)) continue;
        const int ils = negate ? -p.ILS : p.ILS;
        const bool pilot = p.ZTYPE == 1;
        if (pilot) {
            if (code == "HF") est_fail("Pilot points cannot scale horizontal flow barriers (parameter " + est_itos(i) + ")");
            ppfct.assign(static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow), 0.0);
            const std::string folder = est_cycle_folder();
            // IBCHK 2 leaves out the IBOUND test, so inactive cells get a factor rather than
            // nodata.
            if (!PESTALPHA_PPOINT(p.ILS, code, ppfct, ncol, nrow, folder, IOUT, 2)) continue;
            // The factor field covers the whole grid, so the subsystem alone decides which entries
            // are scaled.
            std::fill(mask.begin(), mask.end(), 1);
        } else {
            std::fill(mask.begin(), mask.end(), 0);
            for (int j = 0; j < p.NODES; ++j) {
                const int c = p.ICOL[static_cast<std::size_t>(j)];
                const int r = p.IROW[static_cast<std::size_t>(j)];
                // Zone cells outside the grid are passed over here, whereas PEST1ALPHA_GRID stops
                // on them.
                if (c >= 1 && c <= ncol && r >= 1 && r <= nrow) mask[static_cast<std::size_t>((r - 1) * ncol + (c - 1))] = 1;
            }
            // Counted for zones only, as PESTALPHA_PPOINT has already counted the pilot-point
            // parameters.
            ++p.NAPPLIED;
        }
        const double F = ZOR_PEST::factor_of(p.ALPHA[0], p.LTRANS);
        for (int e = FIRST; e < FIRST + NLIST; ++e) {
            int r = 0, c = 0;
            if (code == "HF") {
                // Barriers are matched on field 7 alone, not by cell. Row and column stay 0, which
                // is harmless because pilot points are refused for this code and the factor is
                // then F.
                if (static_cast<int>(LIST(7, e)) != ils) continue;
            } else {
                // Entries of this code start with row and column; the other cell-based lists have
                // them in fields 2 and 3.
                if (code == "MQ") {
                    r = static_cast<int>(LIST(1, e));
                    c = static_cast<int>(LIST(2, e));
                    if (r <= 0 || c <= 0) continue;
                } else {
                    r = static_cast<int>(LIST(2, e));
                    c = static_cast<int>(LIST(3, e));
                }
                if (c < 1 || c > ncol || r < 1 || r > nrow) continue;
                if (!mask[static_cast<std::size_t>((r - 1) * ncol + (c - 1))]) continue;
                if (code == "FQ") {
                    // Flow lists hold the layer in field 1, so ILS is compared with the layer
                    // instead of a subsystem column.
                    if (static_cast<int>(LIST(1, e)) != ils) continue;
                } else if (needs_sub && static_cast<int>(LIST(ISUBCOL, e)) != ils) {
                    continue;
                }
            }
            const double m = pilot ? ppfct[static_cast<std::size_t>((r - 1) * ncol + (c - 1))] : F;
            double v = static_cast<double>(LIST(col, e)) * m;
            // An infiltration factor may not exceed 1: 0.8 times 1.5 gives 1.2 and is stored as 1.
            if (code == "RI" || code == "II") v = std::min(v, 1.0);
            LIST(col, e) = static_cast<float>(v);
        }
        VESK_UTL::VESK_UTL_PRINTTEXT(est_logline(i, p, "n_adjusted=", F, ils), 0);
    }
    for (PARAMREC& p : PESTVAR::PARAM) p.ZTYPE = std::abs(p.ZTYPE);
    (void)LDIM;
}

void PEST1ALPHA_PACKAGE(const std::string& PACK, int NLIST, vesk::Array<float, 2>& LIST, int LDIM, int ISUBCOL,
                        int IFACCOL, int IOUT, int FIRST) {
    // An empty list returns before the check on infiltration codes below, so that refusal needs at
    // least one entry.
    if (!est_on() || NLIST <= 0) return;
    std::vector<const char*> codes;
    if (PACK == "RIV") {
        codes = {"RC", "RL", "RB", "IC", "IL", "IB"};
        if (IFACCOL > 0) {
            codes.push_back("RI");
            codes.push_back("II");
        }
    } else if (PACK == "DRN") {
        codes = {"DC", "DL"};
    } else if (PACK == "GHB") {
        codes = {"GC"};
    } else if (PACK == "WEL") {
        codes = {"QR"};
    }
    // Runs the codes one after another on the same list. A package name not handled above leaves
    // codes empty, and nothing is scaled.
    for (const char* c : codes) PEST1ALPHA_LIST(c, NLIST, LIST, LDIM, ISUBCOL, IFACCOL, IOUT, FIRST);
    // A river code whose column the package lacks is refused, not ignored.
    if (PACK == "RIV" && IFACCOL == 0) {
        for (const PARAMREC& p : PESTVAR::PARAM) {
            if (p.PTYPE == "RI" || p.PTYPE == "II") est_fail("Cannot apply PEST scaling factor for river/vsg infiltration factor");
        }
    }
}

// Scales prescribed flows by building a small boundary list for each time and sending it through
// PEST1ALPHA_LIST. Any time window is tested against the current stress period, not against time
// k, so a parameter applies to all NT times or to none.
void PEST1ALPHA_FLOWS(const vesk::Array<int, 2>& CELLS, vesk::Array<float, 2>& VALUES, int N, int NT, int IOUT) {
    if (!est_on() || N <= 0) return;
    // One list per time: layer, row, column and the flow, the layer serving
    // as the parameter's subsystem.
    vesk::Array<float, 2> list(4, N);
    for (int k = 1; k <= NT; ++k) {
        for (int i = 1; i <= N; ++i) {
            for (int v = 1; v <= 3; ++v) list(v, i) = static_cast<float>(CELLS(v, i));
            list(4, i) = VALUES(k, i);
        }
        PEST1ALPHA_LIST("FQ", N, list, 4, 1, 0, IOUT);
        // Only the flow is copied back; layer, row and column serve just for matching.
        for (int i = 1; i <= N; ++i) VALUES(k, i) = list(4, i);
    }
}

void PEST1LOG() {
    auto say = [](const std::string& t) {
        // With a unit for the estimation output the lines go there, otherwise to the default
        // output of the message routine.
        if (PESTVAR::IUPESTOUT > 0) {
            VESK_UTL::VESK_UTL_PRINTTEXT(t, -1, PESTVAR::IUPESTOUT);
        } else {
            VESK_UTL::VESK_UTL_PRINTTEXT(t, 0);
        }
    };
    say("");
    if (PESTVAR::LGRAD) {
        // Cycle 0 is the plain first run; later ones name the gradient run by PEST_IGRAD.
        if (PESTVAR::PEST_ITER == 0) {
            say("Initial simulation");
        } else {
            say("Cycle " + est_itos(PESTVAR::PEST_IGRAD) + ": Derivatives by Forward Finite-Difference");
        }
    }
    if (PESTVAR::LLNSRCH) say("Line Search");
}

void PEST1_DEALLOCATE() {
    // Does nothing unless PEST_JONLY is set, so otherwise the zone data stays for the next
    // simulation.
    if (!est_on() || PESTVAR::PEST_JONLY == 0) return;
    VESK_UTL::VESK_UTL_PRINTTEXT(" release memory", 0);
    // Empties the cell lists but leaves NODES as it was. The hooks index these vectors up to
    // NODES, so the lists must be filled again before another one runs.
    for (PARAMREC& p : PESTVAR::PARAM) {
        p.IROW.clear();
        p.ICOL.clear();
        p.ZFRAC.clear();
        p.ORGVAL.clear();
        p.ORGVAL_SET = false;
        p.XY.clear();
    }
}
