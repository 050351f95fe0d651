// GEN polygon and line input: both file forms, cut into the cells of the
// line-coded barrier grid.
#include "rdrs_gen.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "listing_out.hpp"
#include "rdrs_lcd.hpp"
#include "vesk_utl_isect.hpp"
#include "vesk_utl_units.hpp"
#include "text_fields.hpp"
#include "vesk_int.hpp"

namespace {

// Shape type that RDRS_RDDATA_GEN_BINAIR accepts; shapes of another type are read past and add
// nothing to the table.
constexpr int kBinaryLineType = 1028;

struct Point {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Cells of the table under construction.
struct Table {
    std::vector<std::array<int, 5>> cells;
    // Starts with a 0 and gains one cumulative count per shape: shapes with 3 and 2 cells give 0,
    // 3, 5. The last entry equals the size of cells.
    std::vector<int> shape_end{0};
};

// Adds the cells that the shape's segments cross, in line order. False when
// a level (in cm) of a line with levels holds no integer; BAD is then that
// level in metres.
bool rasterise(const std::vector<Point>& pts, int ILAY, Table& t, double& bad) {
    using namespace LCDMODULE;
    // Taken before the push, the size is the 1-based shape number. The new count starts as a copy
    // of the previous one, so a shape that crosses no cell keeps an empty range.
    const int s = static_cast<int>(t.shape_end.size());
    t.shape_end.push_back(t.shape_end.back());
    // The intersection routines put the pieces of one segment in these shared arrays; the first n
    // entries have to be used before the next segment is cut.
    auto& X = VESK_UTL::ISECT;
    for (std::size_t p = 0; p + 1 < pts.size(); ++p) {
        const Point& a = pts[p];
        const Point& b = pts[p + 1];
        int n = 0;
        if (LCDIEQ) {
            VESK_UTL::VESK_UTL_INTERSECT_EQUI(LCDXMIN, LCDXMAX, LCDYMIN, LCDYMAX, LCDCS, LCDCS, a.x, b.x, a.y, b.y, n,
                                              true);
        } else {
            VESK_UTL::VESK_UTL_INTERSECT_NONEQUI(
                std::span<const double>(LCDXEDGE.data(), static_cast<std::size_t>(LCDNCOL + 1)),
                std::span<const double>(LCDYEDGE.data(), static_cast<std::size_t>(LCDNROW + 1)), LCDNROW, LCDNCOL,
                a.x, b.x, a.y, b.y, n, true);
        }
        double slope = 0.0;
        // The level runs linearly over the summed length of the pieces. From 10 to 20 over pieces
        // of 4 and 6 the slope is 1, the midpoints lie at 2 and 7, and the levels 12 and 17 are
        // stored as 1200 and 1700. A segment without length would divide by zero and is passed
        // over.
        if (ILAY == 0) {
            double len = 0.0;
            for (int k = 0; k < n; ++k) len += X.PLEN[static_cast<std::size_t>(k)];
            if (len <= 0.0) continue;
            slope = (b.z - a.z) / len;
        }
        double along = 0.0;
        for (int k = 0; k < n; ++k) {
            const auto u = static_cast<std::size_t>(k);
            const double m = along + 0.5 * X.PLEN[u];
            along += X.PLEN[u];
            const int col = X.PCOL[u];
            const int row = X.PROW[u];
            // This check comes after along has moved on, so a piece outside the grid adds no cell
            // but still counts in the levels of the pieces behind it.
            if (col < 1 || col > LCDNCOL || row < 1 || row > LCDNROW) continue;
            int level = 0;
            if (ILAY == 0) {
                const double z = a.z + slope * m;
                // Levels become whole cm, cut toward zero: -1.239 gives -123.
                const std::optional<int> cm = vesk::int_toward_zero(z * 100.0);
                if (!cm) {
                    bad = z;
                    return false;
                }
                level = *cm;
            }
            t.cells.push_back({col, row, s, static_cast<int>(X.PCORNER[u]), level});
            ++t.shape_end.back();
        }
    }
    return true;
}

// For the binary form shape is the position in the file, for the text form the id read from it, so
// it can differ from the shape number in the table.
void level_error(const std::string& FNAME, int shape, double z) {
    listing_out::master(" ERROR. Level " + vesk::real_text(z) + " of line " + std::to_string(shape) + " in " +
                        text_fields::trim(FNAME) + " is beyond the integers in cm");
}

// Replaces the table of the previous file. The readers call it after their loop, so one that
// returns false leaves the earlier table as it was. GENSHAPEIDX gets at least its entry 0, also
// when no cell was found.
void store(const Table& t) {
    using namespace RDRS_GEN;
    GENCELLS = vesk::Array<int, 2>();
    GENSHAPEIDX = vesk::Array<int, 1>();
    if (!t.cells.empty()) {
        GENCELLS.allocate(static_cast<int>(t.cells.size()), 5);
        for (std::size_t c = 0; c < t.cells.size(); ++c) {
            for (int v = 0; v < 5; ++v) GENCELLS(static_cast<int>(c) + 1, v + 1) = t.cells[c][static_cast<std::size_t>(v)];
        }
    }
    const int nshapes = static_cast<int>(t.shape_end.size()) - 1;
    GENSHAPEIDX.allocate({0, nshapes});
    for (int s = 0; s <= nshapes; ++s) GENSHAPEIDX(s) = t.shape_end[static_cast<std::size_t>(s)];
}

}  // namespace

// Tells the two forms apart by content. The file is opened as a byte stream for the test, then
// closed and reopened on the same unit, which puts the reader back at the start. After true the
// caller has to close the unit.
bool POLYGON_UTL_OPENGEN(const std::string& FNAME, int& ITEXT, int& IU) {
    IU = VESK_UTL::VESK_UTL_GETUNIT();
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    spec.form = fio::Form::Unformatted;
    spec.access = fio::Access::Stream;
    if (fio::open(IU, FNAME, spec) != 0) return false;
    // The binary form is a header record and a record of two integers, each
    // between equal length markers. The markers are checked against the
    // file's size before anything is read by them: the bytes of a text file
    // taken as a length must not size a buffer.
    std::error_code ec;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(fio::unit(IU).name(), ec));
    std::int64_t at = 0;
    auto record = [&](std::int64_t min_len) {
        fio::URecordReader rec;
        std::int32_t n = 0, m = 0;
        if (ec || at + 4 > size || rec.read_stream(IU, 4) != 0 || rec.get(n) != 0) return false;
        // The sum is 64-bit, so a large marker cannot wrap it. Text that begins with "1111" gives
        // the marker 825307441, more than a short file holds; a negative marker falls below
        // min_len.
        if (n < min_len || at + 8 + n > size) return false;
        if (rec.read_stream(IU, static_cast<std::size_t>(n)) != 0) return false;
        if (rec.read_stream(IU, 4) != 0 || rec.get(m) != 0 || m != n) return false;
        // A record is its data plus two markers of 4 bytes: one of 32 bytes at the start moves the
        // position to 40.
        at += 8 + n;
        return true;
    };
    const bool binary = record(0) && record(8);
    fio::close(IU);
    spec.access = fio::Access::Sequential;
    ITEXT = binary ? 0 : 1;
    spec.form = binary ? fio::Form::Unformatted : fio::Form::Formatted;
    if (fio::open(IU, FNAME, spec) != 0) {
        listing_out::master("Vesk cannot open/read " + FNAME);
        return false;
    }
    return true;
}

// The records come in a fixed order: header, counts, two more if there are labels, then per shape
// its point count and type, a label record if there are labels, one record that is passed over,
// and the coordinates. rec holds the last record read, so a read added or dropped shifts
// everything after it.
bool RDRS_RDDATA_GEN_BINAIR(const std::string& FNAME, int IU, int IOUT, int ILAY) {
    (void)IOUT;
    Table t;
    fio::URecordReader rec;
    std::int32_t nshapes = 0, nlabels = 0;
    bool ok = rec.read(IU) == 0 && rec.read(IU) == 0 && rec.get(nshapes) == 0 && rec.get(nlabels) == 0;
    if (ok && nlabels > 0) ok = rec.read(IU) == 0 && rec.read(IU) == 0;
    for (int s = 1; ok && s <= nshapes; ++s) {
        std::int32_t npoints = 0, itype = 0;
        ok = rec.read(IU) == 0 && rec.get(npoints) == 0 && rec.get(itype) == 0;
        if (ok && nlabels > 0) ok = rec.read(IU) == 0;
        ok = ok && rec.read(IU) == 0 && rec.read(IU) == 0;
        // Another type is left here, after its coordinate record was read, so the next pass starts
        // at the next shape.
        if (!ok || itype != kBinaryLineType) continue;
        const int per = ILAY == 0 ? 3 : 2;
        // Coordinates are interleaved, x y z for ILAY 0 and x y otherwise: 5 points with levels
        // are 15 values, the second point starting at index 3. A negative count is taken as no
        // points.
        std::vector<double> v(static_cast<std::size_t>(std::max(npoints, 0) * per));
        if (rec.get_array(v.data(), v.size()) != 0) break;
        std::vector<Point> pts(static_cast<std::size_t>(std::max(npoints, 0)));
        for (std::size_t p = 0; p < pts.size(); ++p) {
            pts[p].x = v[p * per];
            pts[p].y = v[p * per + 1];
            if (per == 3) pts[p].z = v[p * per + 2];
        }
        if (double z = 0.0; !rasterise(pts, ILAY, t, z)) {
            level_error(FNAME, s, z);
            return false;
        }
    }
    store(t);
    return true;
}

// A shape is a line with its id, its point lines and an "end"; a further "end" where an id is
// expected closes the file. The word counts anywhere in the first 256 characters, in upper or
// lower case.
bool RDRS_RDDATA_GEN_ASCII(const std::string& FNAME, int IU, int IOUT, int ILAY) {
    (void)IOUT;
    Table t;
    std::string line;
    // A file that ends without its closing "end" ends where it ends.
    while (fio::unit(IU).read_record(line) == 0) {
        if (line.size() > 256) line.resize(256);
        if (text_fields::lower_case(line).find("end") != std::string::npos) break;
        int id = 0;
        // A line that gives no integer id ends the reading without an error and keeps the shapes
        // before it, whereas a bad point line fails the whole file.
        if (fio::read_list(line, {&id}) != 0) break;
        std::vector<Point> pts;
        while (fio::unit(IU).read_record(line) == 0) {
            if (line.size() > 256) line.resize(256);
            if (text_fields::lower_case(line).find("end") != std::string::npos) break;
            Point p;
            const int ios = ILAY == 0 ? fio::read_list(line, {&p.x, &p.y, &p.z}) : fio::read_list(line, {&p.x, &p.y});
            if (ios != 0) {
                listing_out::master(fio::list_record({"ERROR. Reading ", FNAME}));
                return false;
            }
            pts.push_back(p);
        }
        if (double z = 0.0; !rasterise(pts, ILAY, t, z)) {
            level_error(FNAME, id, z);
            return false;
        }
    }
    store(t);
    return true;
}

int RDRS_RDDATA_GEN(const std::string& FNAME, int IOUT, int ILAY) {
    // INITLCD clears LCDFIRST and sets the grid edges that rasterise cuts with, so it has to run
    // before this.
    if (LCDMODULE::LCDFIRST) return -20;
    int itext = 0;
    int iu = 0;
    if (!POLYGON_UTL_OPENGEN(FNAME, itext, iu)) return -20;
    const bool ok = itext == 1 ? RDRS_RDDATA_GEN_ASCII(FNAME, iu, IOUT, ILAY) : RDRS_RDDATA_GEN_BINAIR(FNAME, iu, IOUT, ILAY);
    fio::close(iu);
    VESK_UTL::INTERSECT_DEALLOCATE();
    return ok ? 0 : -14;
}
