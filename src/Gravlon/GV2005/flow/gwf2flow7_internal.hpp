#pragma once
// Pieces the two layer-property flow packages (BCF and LPF) share: reading
// the number after an option word and the options both take, the list of
// converted cells, and the storage terms of a transient step.
// Not a public interface of the library.

#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "rf2gv_origin.hpp"
#include "utl7.hpp"
#include "vesk_array.hpp"
#include "vesk_stop.hpp"
#include "vdfmodule.hpp"

namespace gwf2flow7 {

// A storage coefficient below 0 would give water back as the head rises and
// take it as the head falls: no layer holds one. LAYER is layer K of the
// array WHAT just read from the package file on unit IN; only the cells of
// the model count (a raster's cells outside it hold its no-data value).
inline void refuse_negative_storage(int in, int iout, const GLOBAL::GLOBAL_DATA& G, std::span<const float> layer,
                                    int k, const char* what) {
    const auto nc = static_cast<std::size_t>(G.NUMCOL);
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const float v = layer[static_cast<std::size_t>(i - 1) * nc + static_cast<std::size_t>(j - 1)];
            if (!(v < 0.0f) || G.IBOUND(j, i, k) == 0) continue;
            char text[32];
            std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
            const std::string msg = std::string(what) + " OF LAYER " + std::to_string(k) + " IS " + text + " AT ROW " +
                                    std::to_string(gwf2bas7_util::global_row(i)) + ", COLUMN " +
                                    std::to_string(gwf2bas7_util::global_col(j)) +
                                    ": A STORAGE COEFFICIENT CANNOT BE NEGATIVE";
            // An array the run-file translator wrote is the user's entry of
            // the run file: that line and its raster are named, not the
            // translated file.
            fio::Unit* u = fio::find_unit(in);
            if (const auto from = rf2gv_origin::of(fio::unit_name(in), u != nullptr ? u->record_number() : 0)) {
                const std::string where =
                    " GIVEN BY FILE " + from->source + " (run file " + from->runfile + ", line " + std::to_string(from->line) + ")";
                listing_out::line(iout, " " + msg);
                listing_out::line(iout, where);
                USTOP(msg + "\n" + where);
            }
            package_file::stop_in_file(in, iout, msg);
        }
    }
}

// A failed read of package input is a run-time read error naming the file.
inline void check_read(int in, int ios, const std::string& err) {
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// Columns istart to istop (from 1) of line; empty where URWORD found none.
inline std::string word_of(const std::string& line, int istart, int istop) {
    if (istart < 1 || istop < istart) return std::string();
    return line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1));
}

// The number after an option word; a missing or malformed one is a read
// error naming the file, not a silent 0.
inline float option_value(std::string& line, int& lloc, int in, int iout) {
    int istart = 0;
    int istop = 0;
    int n = 0;
    float r = 0.0f;
    URWORD(line, lloc, istart, istop, 0, n, r, iout, in);
    float value = 0.0f;
    std::string err;
    const int ios = fio::read_list(word_of(line, istart, istop), {&value}, &err);
    check_read(in, ios, err);
    return value;
}

// The options both packages take after their first items: a least
// transmissivity (MINKD) or vertical conductance (MINC), each with its
// value, and the chloride correction, which is only acknowledged. False for
// any other word.
template <class Data>
bool minimum_option(const std::string& w, std::string& line, int& lloc, int in, int iout, Data& D) {
    if (w == "MINKD") {
        D.IMINKD = 1;
        D.MINKD = option_value(line, lloc, in, iout);
        listing_out::line(iout, fio::list_record({"MINKD ACTIVE, VALUE ", D.MINKD}));
    } else if (w == "MINC") {
        D.IMINC = 1;
        D.MINC = option_value(line, lloc, in, iout);
        listing_out::line(iout, fio::list_record({"MINC ACTIVE, VALUE ", D.MINC}));
    } else if (w == "CHLORIDE") {
        listing_out::line(iout, fio::list_record({"CHLORIDE CORRECTION ACTIVE"}));
    } else {
        return false;
    }
    return true;
}

// The cells that converted in one layer sweep, printed five to a line under
// a header written before the first of them. The packages differ only in the
// header's blank line and format; wide: row and column numbers of five
// digits, for grids of 1000 rows or columns or more.
class ConversionList {
public:
    ConversionList(int iout, int kiter, int k, int kstp, int kper, const char* blank, const char* header_format,
                   bool wide)
        : iout_(iout),
          kiter_(kiter),
          k_(k),
          kstp_(kstp),
          kper_(kper),
          blank_(blank),
          header_format_(header_format),
          wide_(wide) {}

    void add(const char* word, int i, int j) {
        // Rows and columns of the whole grid, as the input numbers them.
        entries_[static_cast<std::size_t>(count_)] = {word, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j)};
        if (++count_ == 5) flush();
    }

    void flush() {
        if (count_ == 0) return;
        if (!header_) {
            listing_out::line(iout_, blank_);
            listing_out::lines(iout_, header_format_, {kiter_, k_, kstp_, kper_});
            header_ = true;
        }
        std::string line = wide_ ? "   " : "    ";
        const fio::Format& fmt = fio::cached_format(wide_ ? "(A,'(',I5,',',I5,')')" : "(A,'(',I3,',',I3,')   ')");
        for (int n = 0; n < count_; ++n) {
            const Entry& e = entries_[static_cast<std::size_t>(n)];
            line += fio::format_string(fmt, {e.word, e.i, e.j});
        }
        listing_out::line(iout_, line);
        count_ = 0;
    }

private:
    struct Entry {
        const char* word = "";
        int i = 0;
        int j = 0;
    };
    int iout_;
    int kiter_;
    int k_;
    int kstp_;
    int kper_;
    const char* blank_;
    const char* header_format_;
    bool wide_;
    std::array<Entry, 5> entries_{};
    int count_ = 0;
    bool header_ = false;
};

// Adds the storage of layer k over a transient step (rdelt = 1 / DELT) to
// HCOEF and RSIDE. A confined layer (ns 0) stores by its primary capacity;
// in a convertible one (secondary plane ns) a cell stores below its top by
// the secondary capacity, above it by the primary one, judged separately for
// the start and the end of the step.
inline void add_layer_storage(GLOBAL::GLOBAL_DATA& G, int k, float rdelt, const vesk::Array<float, 3>& primary,
                              const vesk::Array<float, 3>& secondary, int ns) {
    const long long npl = static_cast<long long>(G.NUMCOL) * G.NUMROW;
    if (G.NUMCOL < 1 || G.NUMROW < 1) return;
    // The layer's plane of each array, its cells in memory order (row by
    // row, columns fastest).
    const int* ib = &G.IBOUND(1, 1, k);
    const float* hprev = &G.HPREV(1, 1, k);
    const float* s1c = &primary(1, 1, k);
    float* hc = &G.HCOEF(1, 1, k);
    float* rs = &G.RSIDE(1, 1, k);
    if (ns == 0) {
        for (long long n = 0; n < npl; ++n) {
            if (ib[n] <= 0) continue;
            const float s = s1c[n] * rdelt;
            hc[n] -= s;
            rs[n] -= s * hprev[n];
        }
        return;
    }
    const float* ztop = &G.ZBOT(1, 1, G.LAYBOT(k) - 1);
    const float* s2c = &secondary(1, 1, ns);
    const double* hnew = &G.HNEW(1, 1, k);
    for (long long n = 0; n < npl; ++n) {
        if (ib[n] <= 0) continue;
        const float hp = hprev[n];
        const float top = ztop[n];
        const float s1 = s1c[n] * rdelt;
        const float s2 = s2c[n] * rdelt;
        const float so = hp <= top ? s2 : s1;
        const float sn = static_cast<float>(hnew[n]) <= top ? s2 : s1;
        hc[n] -= sn;
        rs[n] = rs[n] - so * (hp - top) - sn * top;
    }
}

// A wetted cell carries this IBOUND until its layer's sweep is done, so it
// cannot wet other cells in the same sweep.
inline constexpr int kJustWetted = 30000;

// Whether dry cell (j,i,K) is wetted by the cell below it or, when its
// wetting flag is positive, by a side neighbour that was not itself wetted
// in this sweep: the neighbour's head must reach turnon. hq gets the head of
// the cell that wets it. With variable density (vdf set) the heads compared
// are the neighbours' own-fluid heads.
inline bool wetted_by_neighbour(const GLOBAL::GLOBAL_DATA& G, int j, int i, int K, float wd, float turnon,
                                float& hq, const VDFMODULE::VDFMODULE_DATA* vdf = nullptr) {
    auto qualifies = [&](int jj, int ii, int kk, bool side) {
        const int ib = G.IBOUND(jj, ii, kk);
        if (ib <= 0 || (side && ib == kJustWetted)) return false;
        const float h = vdf != nullptr ? VDFMODULE::SALTHEAD(G.HNEW(jj, ii, kk), vdf->DENSE(jj, ii, kk),
                                                             vdf->ZCELL(jj, ii, kk), vdf->DENSEREF)
                                       : static_cast<float>(G.HNEW(jj, ii, kk));
        if (h < turnon) return false;
        hq = h;
        return true;
    };
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    if (K < G.NLAY && qualifies(j, i, K + 1, false)) return true;
    if (wd <= 0.0f) return false;
    return (j > 1 && qualifies(j - 1, i, K, true)) || (j < nc && qualifies(j + 1, i, K, true)) ||
           (i > 1 && qualifies(j, i - 1, K, true)) || (i < nr && qualifies(j, i + 1, K, true));
}

}  // namespace gwf2flow7
