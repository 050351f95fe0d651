#include "vesk_utl_vgfcell.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <span>
#include <string_view>

#include "fio_units.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_polint.hpp"
#include "vesk_utl_units.hpp"
#include "text_fields.hpp"
#include "stop_exchange.hpp"

namespace VESK_UTL {

namespace {

void console_lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (std::string_view l : lines) {
        out.append(l);
        out += '\n';
    }
    // The report of a stop: once on the console of a partitioned run.
    mpi_stop::hold(out);
}

// An unreadable raster ends the run: its report goes to the console and to
// the run's listing, so that the listing does not just break off.
[[noreturn]] void vgfcell_stop(std::initializer_list<std::string_view> lines) {
    console_lines(lines);
    const int lu = fio::listing_unit();
    if (fio::Unit* u = lu > 0 ? fio::find_unit(lu) : nullptr; u != nullptr && !u->is_console()) {
        for (std::string_view l : lines) {
            if (!l.empty() && u->write_record(l) != 0) break;
        }
        u->flush();
    }
    vesk::stop(1);
}

// INT((d)/cs) + 1 when the remainder of d by cs is not 0: the equidistant
// cell count of a distance from the first edge. A cell size of 0 or a
// quotient beyond the integers finds no cell.
int cell_count(double d, double cs) {
    const double q = d / cs;
    if (!std::isfinite(q) || q >= static_cast<double>(INT_MAX) || q <= static_cast<double>(INT_MIN)) return 0;
    int n = static_cast<int>(q);
    if (std::fmod(d, cs) != 0.0) ++n;
    return n;
}

// Equidistant location with 0.001 map units of slack.
void locate_equidistant(double X, double Y, double XMIN, double XMAX, double YMIN, double YMAX, double DX,
                        double DY, int NCOL, int NROW, int& IROW, int& ICOL) {
    IROW = 0;
    ICOL = 0;
    if (X + 0.001 > XMIN && XMAX > X - 0.001) ICOL = cell_count(X - XMIN, DX);
    if (Y + 0.001 > YMIN && YMAX > Y - 0.001) IROW = cell_count(YMAX - Y, DY);
    ICOL = std::min(ICOL, NCOL);
    IROW = std::min(IROW, NROW);
}

// Bisection in the edges E(0..N); 0 outside.
int locate_edges(std::span<const double> E, int N, double V) {
    if (N < 0 || E.size() < static_cast<std::size_t>(N) + 1) return 0;
    int j = 0;
    VESK_UTL_POL1LOCATED(E, N + 1, V, j);
    return (j < 0 || j > N) ? 0 : j;
}

std::span<const double> cell_edges(const vesk::Array<double, 1>& a) {
    if (!a.allocated()) return {};
    return {a.data(), static_cast<std::size_t>(a.size())};
}

}  // namespace

int UTL_PUTRECORDLENGTH(int IPREC) { return 256 * IPREC + 247; }

int UTL_GETRECORDLENGTH(const std::string& FNAME) {
    const std::string name = text_fields::rtrim_pad(FNAME);
    const int iu = VESK_UTL_GETUNIT(20);
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.form = fio::Form::Unformatted;
    spec.access = fio::Access::Stream;
    spec.action = fio::Action::Read;
    if (fio::open(iu, name, spec) != 0) {
        // An unreadable raster is an error: the run must not end as a success.
        vgfcell_stop({"", "Cannot read file: " + name + " to get the recordlength", ""});
    }
    std::int32_t word = 0;
    int length = 0;
    // In 64 bits: the word of a damaged file may be any 4 bytes.
    if (fio::unit(iu).stream_get(word) == 0)
        length = static_cast<int>((static_cast<std::int64_t>(word) - 247) / 256);
    fio::close(iu);
    if (length < 1) {
        vgfcell_stop({"", "ERROR", "", name, "Error reading record length in VGF/VSG.",
                      "See Vesk Manual for appropriate record-lengths", ""});
    }
    return length;
}

bool VESK_UTL_GETVGFTYPE(int IU) {
    fio::Unit* u = fio::find_unit(IU);
    if (u == nullptr) return false;
    std::int32_t word = 0;
    const int e = u->read_direct(1, std::as_writable_bytes(std::span<std::int32_t, 1>(&word, 1)));
    fio::close(IU);
    return e == 0 && word == 1271;
}

void UTL_VGFGETLOC(const VESK_VGF::VGFOBJECT& VGF, int IROW, int ICOL, double& X, double& Y) {
    if (VGF.IEQ == 0) {
        X = (static_cast<double>(ICOL - 1) * VGF.DX + VGF.XMIN) + 0.5 * VGF.DX;
        Y = (VGF.YMAX - static_cast<double>(IROW - 1) * VGF.DY) - 0.5 * VGF.DY;
    } else if (VGF.IEQ == 1) {
        X = (VGF.SX(ICOL - 1) + VGF.SX(ICOL)) * 0.5;
        Y = (VGF.SY(IROW - 1) + VGF.SY(IROW)) * 0.5;
    }
}

void UTL_VGFIROWICOL(const VESK_VGF::VGFOBJECT& VGF, int& IROW, int& ICOL, double X, double Y) {
    IROW = 0;
    ICOL = 0;
    if (VGF.IEQ == 0) {
        locate_equidistant(X, Y, VGF.XMIN, VGF.XMAX, VGF.YMIN, VGF.YMAX, VGF.DX, VGF.DY, VGF.NCOL, VGF.NROW,
                           IROW, ICOL);
    } else if (VGF.IEQ == 1) {
        ICOL = locate_edges(cell_edges(VGF.SX), VGF.NCOL, X);
        IROW = locate_edges(cell_edges(VGF.SY), VGF.NROW, Y);
    }
}

void VESK_UTL_GETICIR(double X, double Y, int& ICOL, int& IROW, int NCOL, int NROW,
                      std::span<const double> XEDGE, std::span<const double> YEDGE, double CS, int IEQ) {
    IROW = 0;
    ICOL = 0;
    if (IEQ == 0) {
        if (NCOL < 0 || NROW < 0 || XEDGE.size() < static_cast<std::size_t>(NCOL) + 1 ||
            YEDGE.size() < static_cast<std::size_t>(NROW) + 1)
            return;
        locate_equidistant(X, Y, XEDGE[0], XEDGE[static_cast<std::size_t>(NCOL)],
                           YEDGE[static_cast<std::size_t>(NROW)], YEDGE[0], CS, CS, NCOL, NROW, IROW, ICOL);
    } else {
        ICOL = locate_edges(XEDGE, NCOL, X);
        IROW = locate_edges(YEDGE, NROW, Y);
    }
}

void VESK_UTL_GETRCL(int NODE, int NROW, int NCOL, int& ILAY, int& IROW, int& ICOL) {
    const std::int64_t n = static_cast<std::int64_t>(NROW) * NCOL;
    if (n <= 0 || NCOL <= 0) {
        // No cells: no layer, row or column to give.
        ILAY = IROW = ICOL = 0;
        return;
    }
    const std::int64_t node = NODE;
    std::int64_t lay = node / n;
    if (std::fmod(static_cast<double>(node), static_cast<double>(n)) != 0.0) ++lay;
    const std::int64_t p = node - (lay - 1) * n;
    std::int64_t row = p / NCOL;
    if (p % NCOL != 0) ++row;
    ILAY = static_cast<int>(lay);
    IROW = static_cast<int>(row);
    ICOL = static_cast<int>(p - (row - 1) * NCOL);
}

}  // namespace VESK_UTL
