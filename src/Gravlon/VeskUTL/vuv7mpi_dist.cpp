// Global input read by every process, of which each keeps the part that
// covers its box with overlap.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_stop.hpp"
#include "vuv7mpiutl.hpp"
#include "text_fields.hpp"

namespace {

using namespace PKSMPI_ZOR;

bool dist_parallel() { return MPIPAR != 0; }

// Reads NROW rows, row i (from 1) into the span ROW_AT(i); KEEP(i, row)
// gets each row as soon as it is read.
template <class RowAt, class Keep>
void read_rows(int IN, const std::string& FMT, int nrow, RowAt row_at, Keep keep) {
    fio::UnitRecordSource src(IN);
    std::string err;
    if (text_fields::rtrim(FMT) == "(FREE)") {
        fio::ListReader rd(src);
        for (int i = 1; i <= nrow; ++i) {
            auto row = row_at(i);
            if (int e = rd.read_array(row, &err)) fio::fatal(IN, err.empty() ? fio::ios_text(e) : err);
            keep(i, row);
        }
    } else {
        const fio::Format& fmt = fio::cached_format(text_fields::rtrim(FMT));
        fio::FormattedReader rd(src);
        for (int i = 1; i <= nrow; ++i) {
            auto row = row_at(i);
            if (int e = rd.read_array(fmt, row, &err)) fio::fatal(IN, err.empty() ? fio::ios_text(e) : err);
            keep(i, row);
        }
    }
}

template <class T>
void window_read(int IN, const std::string& FMT, T* A, int NROW, int NCOL) {
    const auto ncol = static_cast<std::size_t>(NCOL);
    if (!dist_parallel() || SERFLG || NRPROC < 2) {
        read_rows(
            IN, FMT, NROW, [&](int i) { return std::span<T>(A + static_cast<std::size_t>(i - 1) * ncol, ncol); },
            [](int, std::span<T>) {});
        return;
    }
    // Every process reads the whole array, but holds one global row at a
    // time: a whole-grid buffer on every process would cost each of them the
    // memory and first touch of the whole grid.
    std::vector<T> row(static_cast<std::size_t>(GNCOL));
    const int oc = PARTIC1(MYPROC, 2);
    const int orr = PARTIR1(MYPROC, 2);
    // Never past the global array: a caller's grid larger than the box with
    // overlap would otherwise read outside it.
    const int nr = std::min(NROW, GNROW - orr + 1);
    const int nc = std::min(NCOL, GNCOL - oc + 1);
    read_rows(
        IN, FMT, GNROW, [&](int) { return std::span<T>(row); },
        [&](int gi, std::span<T> r) {
            const int i = gi - orr + 1;
            if (i < 1 || i > nr) return;
            for (int j = 1; j <= nc; ++j) {
                A[(j - 1) + static_cast<std::size_t>(i - 1) * ncol] = r[static_cast<std::size_t>(oc + j - 2)];
            }
        });
}

// Widths of the local box from the global list; a list of one value, or of
// equal values, is a constant width.
void local_widths(const std::vector<float>& g, int first, int count, int nglobal, double* out, int IOUT,
                  const char* name) {
    if (g.empty() || (g.size() != 1 && static_cast<int>(g.size()) < nglobal)) {
        // Without the global widths there is nothing to cut the box's widths
        // from: the partitioned grid would get arbitrary geometry.
        // The file to mend is the VUV file, not the one read last.
        vuv7mpi_stop::refuse(std::string(" STOP. the VUV file ") + (VUVFILE.empty() ? "" : VUVFILE + " ") +
                             "gives no g" + name + " (with gncol and gnrow) for a partitioned run.");
    }
    const auto [lo, hi] = std::minmax_element(g.begin(), g.end());
    if (*lo == *hi) {
        for (int j = 0; j < count; ++j) out[j] = static_cast<double>(g[0]);
        if (IOUT > 0) vuv7mpiutl::listing_line(IOUT, fio::list_record({std::string("constant ") + name + "= ", g[0]}));
        return;
    }
    for (int j = 0; j < count; ++j) out[j] = static_cast<double>(g[static_cast<std::size_t>(first + j - 1)]);
    if (IOUT > 0) {
        vuv7mpiutl::listing_line(IOUT, fio::list_record({std::string("variable ") + name}));
        std::vector<fio::FValue> v;
        for (float x : g) v.emplace_back(x);
        vuv7mpiutl::listing_line(IOUT, fio::list_record(v));
    }
}

// A width as short as it can be written and still read back as itself.
template <class T>
std::string shortest_text(T v) {
    std::array<char, 32> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return std::string(buf.data(), r.ptr);
}

// The VUV file's widths G (one for all lines, or one per line) against the
// discretization's FILE, line by line: the first that differs by more than
// single precision holds stops the run, naming both values and where each
// was read. FILE is empty when the discretization was not read for them.
void refuse_widths_unlike(const std::vector<float>& g, const std::vector<double>& file, const char* option,
                          const char* what, const char* lines, long long line, int IN) {
    if (g.empty()) return;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const float mine = g.size() == 1 ? g[0] : (i < g.size() ? g[i] : g.back());
        const double theirs = file[i];
        const double scale = std::max(std::fabs(static_cast<double>(mine)), std::fabs(theirs));
        if (std::fabs(static_cast<double>(mine) - theirs) <= 1.0e-6 * scale) continue;
        const std::string n = std::to_string(i + 1);
        const std::string vuv = VUVFILE.empty() ? std::string("the VUV file") : VUVFILE;
        const std::string at = line > 0 ? " LINE " + std::to_string(line) + " OF FILE " + vuv : " FILE " + vuv;
        const std::string given = g.size() == 1 ? " " + std::string(option) + " " + shortest_text(mine) + " IN" + at
                                                : " " + std::string(option) + "S VALUE " + n + " (" +
                                                      shortest_text(mine) + ") OF THE LIST FROM" + at;
        vuv7mpi_stop::refuse(given + " DIFFERS FROM THE " + what + " " + shortest_text(theirs) + " OF " + lines + " " +
                             n + " IN FILE " + fio::unit_name(IN));
    }
}

}  // namespace

void VUV7MPISETDELRDELC(double* DELR, double* DELC, int NCOL, int NROW, int IN, int IOUT,
                        std::vector<double>* FILE_DELR, std::vector<double>* FILE_DELC) {
    if (!dist_parallel()) return;
    local_widths(GDELR, PARTIC1(MYPROC, 2), std::min(NCOL, PARTNCOL(MYPROC, 2)), GNCOL, DELR, IOUT, "delr");
    local_widths(GDELC, PARTIR1(MYPROC, 2), std::min(NROW, PARTNROW(MYPROC, 2)), GNROW, DELC, IOUT, "delc");
    if (IN > 0) {
        U1DRELDUM(IN, GNCOL, FILE_DELR);
        U1DRELDUM(IN, GNROW, FILE_DELC);
    }
}

void VUV7MPICHECKDELRDELC(const std::vector<double>& FILE_DELR, const std::vector<double>& FILE_DELC, int IN) {
    if (!dist_parallel()) return;
    refuse_widths_unlike(GDELR, FILE_DELR, "GDELR", "WIDTH (DELR)", "COLUMN", VUVLINE.GDELR, IN);
    refuse_widths_unlike(GDELC, FILE_DELC, "GDELC", "HEIGHT (DELC)", "ROW", VUVLINE.GDELC, IN);
}

void VUV7MPISETU2DREL(int, int IN, const std::string& FMT, float* A, int NROW, int NCOL) {
    window_read(IN, FMT, A, NROW, NCOL);
}

void VUV7MPISETU2DINT(int, int IN, const std::string& FMT, int* A, int NROW, int NCOL) {
    window_read(IN, FMT, A, NROW, NCOL);
}

void VUV7MPIANICLEAN(int* IA, int NCOL, int NROW, int NLAY) {
    if (!dist_parallel()) return;
    auto at = [&](int c, int r, int k) -> int& {
        return IA[(c - 1) + static_cast<std::size_t>(r - 1) * NCOL + static_cast<std::size_t>(k - 1) * NCOL * NROW];
    };
    auto owned = [&](int gc, int gr) {
        return VUV7MPIGNODEINPART(gc, gr, PARTIC1(MYPROC, 1), PARTIC2(MYPROC, 1), PARTIR1(MYPROC, 1),
                                  PARTIR2(MYPROC, 1));
    };
    for (int k = 1; k <= NLAY; ++k) {
        if (owned(1, 1)) at(1, 1, k) = 0;
        if (owned(GNCOL, 1)) at(NCOL, 1, k) = 0;
        if (owned(1, GNROW)) at(1, NROW, k) = 0;
        if (owned(GNCOL, GNROW)) at(NCOL, NROW, k) = 0;
    }
}
