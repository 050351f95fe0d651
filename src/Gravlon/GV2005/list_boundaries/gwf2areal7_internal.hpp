#pragma once
// Helpers shared by the recharge, well and evapotranspiration packages (not a
// public interface of the library): listing output, the reading of period
// lines, array parameters and layer arrays. Per-grid records and the budget
// helpers come from the boundary list helpers (gwf2bnd_list.hpp).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text_fields.hpp"
#include "listing_out.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bnd_list.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_internal.hpp"
#include "vesk_array.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"
#include "sts2.hpp"

namespace gwf2areal7 {

// Length of the package input lines.
inline constexpr std::size_t kLine = 200;
// Only this many characters of a free-format period line are read.
inline constexpr std::size_t kFreePeriodChars = 52;

using text_fields::rtrim;

// The next record of unit IN; the end of the file or a read error is a
// run-time read error naming the file.
inline void read_line(int in, std::string& line) {
    line.clear();
    if (const int ios = fio::unit(in).read_record(line)) fio::fatal(in, ios);
}

// The integers of a period line: fields of 10 columns in fixed format (blank
// fields read as 0). In free format they are list-directed from the first 52
// characters of the line, or, where the package lets them run on
// (spans_lines), from the file over as many lines as they take. Too few
// values is a read error naming the file.
inline void period_values(int in, int ifree, std::vector<int>& vals, bool spans_lines = false) {
    std::vector<fio::FTarget> targets;
    targets.reserve(vals.size());
    for (int& v : vals) targets.emplace_back(&v);
    std::string err;
    int ios = 0;
    if (spans_lines) {
        fio::UnitRecordSource src(in);
        if (ifree == 0) {
            ios = fio::read_formatted(src, fio::cached_format("(" + std::to_string(vals.size()) + "I10)"), targets, &err);
        } else {
            ios = fio::read_list(src, targets, &err);
        }
    } else {
        std::string line;
        read_line(in, line);
        if (ifree == 0) {
            ios = fio::read_formatted(line, fio::cached_format("(" + std::to_string(vals.size()) + "I10)"), targets,
                                      &err);
        } else {
            ios = fio::read_list(std::string_view(line).substr(0, std::min(line.size(), kFreePeriodChars)), targets,
                                 &err);
        }
    }
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// Tells the state-save facility whether the period reads new arrays from
// unit in (some flag 0 or more) or reuses the last period's.
inline void mark_period(int in, const std::vector<int>& flags) {
    bool fresh = false;
    for (int f : flags) fresh = fresh || f >= 0;
    if (fresh) {
        STS2DATA(in);
    } else {
        STS2NODATA(in);
    }
}

// The stop of a package that has written its own message lines.
[[noreturn]] inline void stop_run() { USTOP(" "); }

using utl7::detail::file_of;

// A two-dimensional array as the span the array readers fill.
template <class T>
std::span<T> whole(vesk::Array<T, 2>& a) {
    return std::span<T>(a.data(), static_cast<std::size_t>(a.size()));
}

// A period asked to reuse an array that no period has given yet.
[[noreturn]] inline void reuse_before_read(int in, int iout, const std::string& what) {
    listing_out::line(iout, "");
    listing_out::line(iout, " " + what + " CANNOT BE REUSED: NO " + what + " HAS BEEN READ YET FROM FILE " + file_of(in));
    stop_run();
}

// A period that keeps the array of the last one (defined: some period has
// read it).
inline void reusing(int in, int iout, const std::string& what, bool defined) {
    if (!defined) reuse_before_read(in, iout, what);
    listing_out::line(iout, "");
    listing_out::line(iout, " REUSING " + what + " FROM LAST STRESS PERIOD");
}

// The layer of column (c, r) that an evapotranspiration option takes, 0 for
// none: 1 the top layer, 2 the layer array, 3 the first layer whose cell is
// not inactive (layer 1 when all are). The caller still tests that cell for
// being a variable-head cell.
inline int et_layer(int option, const vesk::Array<int, 2>& layers, const vesk::Array<int, 3>& ibound, int nlay, int c,
                    int r) {
    switch (option) {
        case 1:
            return 1;
        case 2:
            return layers(c, r);
        default:
            for (int l = 1; l <= nlay; ++l) {
                if (ibound(c, r, l) != 0) return l;
            }
            return 1;
    }
}

// Whether an areal package with layer option op (1 top layer, 2 the layer
// of its layer array, 3 the highest cell that is not inactive) reaches layer
// k of column (j, i), for the listing of the cells the solver eliminates:
// the cells above an eliminated cell are inactive when it was the highest
// (the eliminated cell itself is inactive by then, so et_layer no longer
// finds it).
inline bool reaches_layer(const vesk::Array<int, 3>& ibound, int op, const vesk::Array<int, 2>& layer, int k, int i,
                          int j) {
    switch (op) {
        case 1:
            return k == 1;
        case 2:
            return layer.allocated() && layer(j, i) == k;
        default:
            for (int l = 1; l < k; ++l) {
                if (ibound(j, i, l) != 0) return false;
            }
            return true;
    }
}

// Reads the definitions of np array parameters of the package file on in;
// each must be of type ptype.
inline void read_array_parameters(int in, int iout, int np, const std::string& ptype) {
    for (int k = 1; k <= np; ++k) {
        int ip = 0;
        std::string ptyp;
        UPARARRRP(in, iout, ip, 0, ptyp, 1, 1, 0);
        if (rtrim(ptyp) != ptype) {
            listing_out::line(iout, " Parameter type must be " + ptype);
            stop_run();
        }
    }
}

// A period of a package with array parameters that names none of them.
[[noreturn]] inline void no_parameter_named(int iout, int in, const std::string& pack, const std::string& routine) {
    listing_out::line(iout, " ERROR: When parameters are defined for the " + pack + " Package, at least one parameter");
    listing_out::line(iout, " must be specified each stress period -- STOP EXECUTION (" + routine + ")");
    bnd::stop_reading(iout, in, "STRESS PERIOD LINE");
}

// Every value of a layer array just read must be a layer of the grid (or 0,
// no layer, where the package allows it: lowest 0); the first that is not
// (rows in order, columns within a row) stops the run.
inline void check_layer_array(const vesk::Array<int, 2>& layers, int nlay, int iout, int in, const std::string& name,
                              int lowest = 1) {
    for (int i = 1; i <= layers.extent(2); ++i) {
        for (int j = 1; j <= layers.extent(1); ++j) {
            const int l = layers(j, i);
            if (l >= lowest && l <= nlay) continue;
            listing_out::line(iout, "");
            listing_out::line(iout, " INVALID LAYER NUMBER IN " + name + " FOR COLUMN" + bnd::iw(j, 4) + "  ROW" + bnd::iw(i, 4) +
                          "  :" + bnd::iw(l, 4));
            bnd::stop_reading(iout, in, "ARRAY " + name);
        }
    }
}

// The echo of an evapotranspiration option line: the option taken (option3:
// the words for option 3) and the unit the cell flows go to.
inline void echo_et_option(int iout, int option, const std::string& option3, int ibud) {
    if (option == 1) {
        listing_out::line(iout, " OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER");
    } else if (option == 2) {
        listing_out::line(iout, " OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED NODE IN EACH VERTICAL COLUMN");
    } else {
        listing_out::line(iout, option3);
    }
    if (ibud > 0) listing_out::line(iout, " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT " + bnd::iw(ibud, 4));
}

// Reads the rate array of a period: directly when the package has no array
// parameters (returns true), else as the sum of the parameters the period
// names (pack: the parameter type; routine: named in the stop message).
inline bool read_rate_array(vesk::Array<float, 2>& a, int npar, int irdflag, int in, int iout, const std::string& label,
                            const std::string& name, const std::string& pack, const std::string& routine, int& iprint) {
    const int nc = a.extent(1);
    const int nr = a.extent(2);
    if (npar == 0) {
        U2DREL(whole(a), label, nr, nc, 0, in, iout);
        return true;
    }
    PRESET(pack);
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, " " + name + " array defined by the following parameters:");
    if (irdflag == 0) no_parameter_named(iout, in, pack, routine);
    UPARARRSUB2(whole(a), nc, nr, 0, irdflag, in, iout, pack, label, pack, iprint);
    return false;
}

// A rate per unit area made a volume rate of each cell.
template <class Grid>
void scale_by_cell_area(vesk::Array<float, 2>& a, const Grid& G) {
    const int nc = a.extent(1);
    const int nr = a.extent(2);
    if (nc < 1 || nr < 1) return;
    // Four cells at a time: per cell the same two products in double and
    // the same rounding to float as one by one.
    using f4 = float __attribute__((vector_size(16)));
    using d4 = double __attribute__((vector_size(32)));
    const double* delr = &G.DELR(1);
    for (int i = 1; i <= nr; ++i) {
        const double delc = G.DELC(i);
        const d4 delc4 = {delc, delc, delc, delc};
        float* row = &a(1, i);
        int j = 0;
        for (; j + 4 <= nc; j += 4) {
            f4 v;
            d4 w;
            std::memcpy(&v, row + j, sizeof v);
            std::memcpy(&w, delr + j, sizeof w);
            const f4 r = __builtin_convertvector(__builtin_convertvector(v, d4) * w * delc4, f4);
            std::memcpy(row + j, &r, sizeof r);
        }
        for (; j < nc; ++j) row[j] = static_cast<float>(static_cast<double>(row[j]) * delr[j] * delc);
    }
}

// Saves the cell flows of a one-layer-per-column package as the budget
// asks (mode 1 the full array, 2 the layer array form) and adds its inflow
// and outflow to the budget.
template <class Grid, class Bas>
void save_column_budget(int kstp, int kper, const std::string& label, int unit, int mode,
                        const vesk::Array<double, 3>& cells, const vesk::Array<int, 2>& layers, int option,
                        const Grid& G, Bas& B, double ratin, double ratout) {
    const std::span<const double> buf(cells.data(), static_cast<std::size_t>(cells.size()));
    if (mode == 1) {
        UBUDSV(kstp, kper, label, unit, buf, G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT);
    } else if (mode == 2) {
        UBDSV3(kstp, kper, label, unit, buf,
               std::span<const int>(layers.data(), static_cast<std::size_t>(layers.size())), option, G.NUMCOL,
               G.NUMROW, G.NLAY, G.IOUT, B.DELT, B.TPERIOD, B.TOTIM);
    }
    gwf2bas7::add_budget_entry(B, G.IOUT, ratin, ratout, label);
}

}  // namespace gwf2areal7
