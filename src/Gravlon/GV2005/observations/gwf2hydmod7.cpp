// Hydrograph points of heads and drawdowns and the hydrograph file; the
// interbed and stream points have files of their own.
#include "gwf2hydmod7.hpp"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2hydmod7_internal.hpp"
#include "fio_input_place.hpp"
#include "listing_out.hpp"
#include "obs_probe.hpp"
#include "text_fields.hpp"
#include "vuv7mpiutl.hpp"

using HYDBASMODULE::HYDBASMODULE_DATA;

namespace {

using hydmod7::blank;
using hydmod7::hydmod_file;
using hydmod7::hydmod_put;
using hydmod7::kHydmodLine;
using hydmod7::next_line;
using hydmod7::word_at;
using hydmod7::place_point;
using hydmod7::point_label;
using hydmod7::point_record;
using hydmod7::PointPlace;
using hydmod7::PointRecord;
using hydmod7::reject_record;
using hydmod7::warn_ignored;

// Turns the BAS records of the hydrograph input into points of the grid, samples head or drawdown
// there and writes the values as unformatted records. GWF2HYD7BAS7AR locates the points, takes
// their starting heads, saves the record and has GWF2HYD7BAS7SE fill column 2 of HPVAL with the
// initial values. After that, column 1 must be filled by GWF2HYD7BAS7SE before GWF2HYD7BAS7OT
// writes a step. Reading, placing and rejecting a record are split into helpers in namespace
// hydmod7. The cell list built by hydmod_cells fixes the order in which fetched values are read
// back.
grid_store::GridStore<HYDBASMODULE_DATA> hydmod_records{HYDBASMODULE::g};

void hydmod_write_record(int unit, const std::vector<std::byte>& bytes) {
    const int ios = fio::unit(unit).write_unformatted(bytes);
    if (ios != 0) fio::fatal(unit, fio::ios_text(ios));
}

// Copies the bytes as they lie in memory, in the machine's byte order, so it suits plain numbers
// only. Integers are cast to a fixed width by the caller, since the type passed decides the size
// in the file.
template <class T>
void append(std::vector<std::byte>& b, const T& v) {
    const auto* p = reinterpret_cast<const std::byte*>(&v);
    b.insert(b.end(), p, p + sizeof(T));
}

// The cells a point reads: its cell (type C) or the four corners of its
// square (type I), in corner order.
void hydmod_cells(const HYDBASMODULE_DATA& D, std::vector<obs_probe::Cell>& cells) {
    for (int n = 1; n <= D.NHPBAS; ++n) {
        const int c = D.HPBASCELL(1, n);
        const int r = D.HPBASCELL(2, n);
        const int k = D.HPBASCELL(3, n);
        cells.push_back({c, r, k});
        if (D.HPBASINTP(n) == 0) continue;
        // Row numbers grow southwards, so r - 1 is the row to the north. The corners go round from
        // the south-west to south-east, north-east and north-west, the order of the weights from
        // SGWF2HYD7MW. A change of order here must be made there too.
        cells.push_back({c + 1, r, k});
        cells.push_back({c + 1, r - 1, k});
        cells.push_back({c, r - 1, k});
    }
}

// The weighted head of point n from the heads h of its corners. Corners
// without weight stay out, so a point at a cell centre never reads the cells
// beside it.
float hydmod_weighted(const HYDBASMODULE_DATA& D, int n, const double* h) {
    // Summed in double precision and rounded once at the end. A point of type C has weight 1 on
    // its own cell and returns before the other entries of h are looked at, so h may then hold a
    // single value.
    double s = static_cast<double>(D.HPBASWGT(1, n)) * h[0];
    if (D.HPBASINTP(n) == 0) return static_cast<float>(s);
    if (D.HPBASWGT(2, n) > 0.0f) s += static_cast<double>(D.HPBASWGT(2, n)) * h[1];
    if (D.HPBASWGT(3, n) > 0.0f) s += static_cast<double>(D.HPBASWGT(3, n)) * h[2];
    if (D.HPBASWGT(4, n) > 0.0f) s += static_cast<double>(D.HPBASWGT(4, n)) * h[3];
    return static_cast<float>(s);
}

}  // namespace

namespace hydmod7 {

// The next line of the input cut or padded to 80 columns, plus the column
// the word reader keeps for itself; false at the end of the file.
bool next_line(int in, std::string& line) {
    std::string rec;
    const int ios = fio::unit(in).read_record(rec);
    // The end of the file is the normal end of a reading loop; another error status stops the run.
    if (ios == fio::IOS_EOF) return false;
    if (ios != 0) fio::fatal(in, fio::ios_text(ios));
    rec.resize(kHydmodLine, ' ');
    line = rec + ' ';
    return true;
}

// The file takes unformatted records: it must be a binary data file of the
// name file. In a partitioned run the master writes it.
void hydmod_file(const HYDBASMODULE_DATA& D, int IOUT) {
    const fio::Unit* u = fio::find_unit(D.IHPUNIT);
    // A process that writes no files skips the check and does not stop over a unit it may not
    // have.
    if (obs_probe::writes_files() && (u == nullptr || u->form() != fio::Form::Unformatted)) {
        hydmod_put(IOUT, "");
        hydmod_put(IOUT, "(' HYDROGRAPH FILE UNIT',I5,' IS NOT OPEN AS A BINARY DATA FILE OF THE NAME FILE')", {D.IHPUNIT});
        USTOP(" ");
    }
    obs_probe::master_file(D.IHPUNIT);
}

// Goes on from lloc, so the caller must have read the package word first. The words are taken in a
// fixed order: array, type, layer, x, y, label. The array code and the type are read in upper
// case, the label as typed.
PointRecord point_record(std::string& line, int& lloc, bool two, int IOUT, int IN) {
    int istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    PointRecord p;
    URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
    p.arr = two ? word_at(line, istart, istop).substr(0, 2) : word_at(line, istart, istop);
    // Padded to four characters because the code is later compared with "HD  " and "DD  ", blanks
    // included.
    p.arr.resize(4, ' ');
    URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
    p.intyp = word_at(line, istart, istop).substr(0, 1);
    URWORD(line, lloc, istart, istop, 2, p.klay, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 3, n, p.xl, IOUT, IN);
    URWORD(line, lloc, istart, istop, 3, n, p.yl, IOUT, IN);
    URWORD(line, lloc, istart, istop, 0, n, r, IOUT, IN);
    p.word = word_at(line, istart, istop);
    p.word.resize(14, ' ');
    return p;
}

// The point's label: code, type, three digits of the layer, label word.
std::string point_label(const PointRecord& p) {
    std::string lab = p.arr.substr(0, 2) + (p.intyp.empty() ? std::string(" ") : p.intyp);
    // The layer part is three characters in either case, so the label stays 20 long when the code
    // and type are there. HD, C, layer 3 and WELL1 give "HDC003WELL1" and blanks.
    lab += (p.klay >= 0 && p.klay <= 999) ? listing_out::edit("(I3.3)", {p.klay}) : std::string("***");
    return lab + p.word;
}

// The flag only decides whether the listing gets the extra line; the warning of warn_ignored is
// given either way.
void reject_record(int iout, const char* first, const std::string& a80, bool ignored) {
    hydmod_put(iout, first);
    hydmod_put(iout, a80);
    if (ignored) hydmod_put(iout, " Hydrograph Record will be ignored.");
    warn_ignored(iout, first);
}

// A record that names no point the model has gives no hydrograph: the
// listing and the console say which record of which file, once.
void warn_ignored(int iout, std::string_view why) {
    std::string w(text_fields::trim(why));
    while (!w.empty() && w.back() == ':') w.pop_back();
    // Names the record read last, so the warning must be given before the next line is read.
    const fio::InputPlace at = fio::last_input_place();
    const std::string msg = " WARNING: hydrograph record " + std::to_string(at.record) + " of file " + at.file +
                            " is ignored: " + w;
    hydmod_put(iout, msg);
    listing_out::master(msg);
}

// Locates the point of a record in the whole grid; a point outside it, or
// of another type (reported as bad_type), is reported and gives false.
bool place_point(const PointRecord& p, const std::string& a80, const char* bad_type, int IOUT, PointPlace& at) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int gr = obs_probe::grid_rows(G), gc = obs_probe::grid_cols(G);
    int irow = 0, icol = 0, ir1 = 0, ic1 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    SGWF2HYD7GRDLOC(p.xl, p.yl, irow, icol, ir1, ic1, x1, x2, y1, y2);
    if (p.intyp == "C") {
        // GRDLOC gives 0 or one more than the count for a point off the grid, and these bounds
        // catch both.
        if (irow < 1 || irow > gr || icol < 1 || icol > gc) {
            reject_record(IOUT, " Coordinates of the following record are outside of the model grid:", a80);
            return false;
        }
        at = {icol, irow, {1.0f, 0.0f, 0.0f, 0.0f}, false};
        return true;
    }
    if (p.intyp == "I") {
        // The square also needs the column to the right of ic1 and the row above ir1. In a grid of
        // 10 rows and 20 columns ir1 may be 2 to 10 and ic1 1 to 19, so a point in the outer half
        // of an edge cell is refused.
        if (ir1 < 2 || ir1 > gr || ic1 < 1 || ic1 >= gc) {
            reject_record(IOUT, " Coordinates of the following record are outside of the model grid:", a80, false);
            return false;
        }
        at = {ic1, ir1, {}, true};
        // The bounds above must hold first: at the edge of the grid both centres of a direction
        // can be equal, and the weights would divide by zero.
        SGWF2HYD7MW(p.xl, p.yl, x1, x2, y1, y2, at.w[0], at.w[1], at.w[2], at.w[3]);
        return true;
    }
    reject_record(IOUT, bad_type, a80);
    return false;
}

}  // namespace hydmod7

void SGWF2HYD7BAS7PSV(int IGRID) { hydmod_records.save(IGRID); }
void SGWF2HYD7BAS7PNT(int IGRID) { hydmod_records.point(IGRID); }

// Finds two things for a point: the cell that holds it (irow, icol), and the cell whose centre is
// the south-west corner of the square of centres around it (ir1, ic1). X1 to X2 and Y1 to Y2 are
// the sides of that square.
void SGWF2HYD7GRDLOC(float XL, float YL, int& irow, int& icol, int& ir1, int& ic1, float& X1, float& X2, float& Y1,
                     float& Y2) {
    // Points are given in the coordinates of the whole grid.
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = obs_probe::grid_cols(G);
    const int nr = obs_probe::grid_rows(G);
    // Column edges and centres in single precision, as the points are given.
    std::vector<float> edge(static_cast<std::size_t>(nc) + 1, 0.0f);
    for (int j = 1; j <= nc; ++j) {
        edge[static_cast<std::size_t>(j)] =
            static_cast<float>(edge[static_cast<std::size_t>(j - 1)] + obs_probe::col_width(G, j));
    }
    auto ccentre = [&](int j) {
        return static_cast<float>(edge[static_cast<std::size_t>(j - 1)] + obs_probe::col_width(G, j) / 2.0);
    };
    // Starts as "beyond the last column" and stays so if the loop finds no column edge at or past
    // the point.
    icol = nc + 1;
    ic1 = nc + 1;
    X1 = X2 = 0.0f;
    if (XL < 0.0f) {
        icol = 0;
        ic1 = 0;
    } else {
        for (int j = 1; j <= nc; ++j) {
            // A point on an edge belongs to the column on its left. With columns 10 wide, XL 12 is
            // in column 2; it lies left of the centre at 15, so ic1 is 1 and the square runs from
            // 5 to 15.
            if (XL <= edge[static_cast<std::size_t>(j)]) {
                icol = j;
                if (XL >= ccentre(j)) {
                    ic1 = j;
                    X1 = ccentre(j);
                    X2 = j < nc ? ccentre(j + 1) : X1;
                } else {
                    ic1 = j - 1;
                    X1 = j > 1 ? ccentre(j - 1) : ccentre(j);
                    X2 = ccentre(j);
                }
                break;
            }
        }
    }
    // Rows counted upwards from the southern edge of the last row.
    std::vector<float> top(static_cast<std::size_t>(nr) + 2, 0.0f);
    // Heights are added up from the last row, so top(i) is the northern edge of row i and
    // top(nr+1) stays 0 as the southern edge of the grid.
    for (int i = nr; i >= 1; --i) {
        top[static_cast<std::size_t>(i)] =
            static_cast<float>(top[static_cast<std::size_t>(i + 1)] + obs_probe::row_height(G, i));
    }
    auto rcentre = [&](int i) {
        return static_cast<float>(top[static_cast<std::size_t>(i + 1)] + obs_probe::row_height(G, i) / 2.0);
    };
    // Row 0 means north of the grid and is kept when no row edge reaches the point; a negative YL
    // gives nr + 1, south of it.
    irow = 0;
    ir1 = 0;
    Y1 = Y2 = 0.0f;
    if (YL < 0.0f) {
        irow = nr + 1;
        ir1 = nr + 1;
    } else {
        for (int i = nr; i >= 1; --i) {
            if (YL <= top[static_cast<std::size_t>(i)]) {
                irow = i;
                // South of the row's centre the square begins one row further down, which has the
                // higher number. With three rows 10 high, YL 12 is in row 2, below its centre at
                // 15, so ir1 is 3 and the square runs from 5 to 15.
                if (YL < rcentre(i)) {
                    ir1 = i + 1;
                    Y1 = i < nr ? rcentre(i + 1) : rcentre(i);
                    Y2 = rcentre(i);
                } else {
                    ir1 = i;
                    Y1 = rcentre(i);
                    Y2 = i > 1 ? rcentre(i - 1) : Y1;
                }
                break;
            }
        }
    }
}

// Bilinear weights of the four corners, which add up to 1. With dx 0.25 and dy 0.5 they are 0.375,
// 0.125, 0.125 and 0.375. X1 and X2, and Y1 and Y2, must differ.
void SGWF2HYD7MW(float XL, float YL, float X1, float X2, float Y1, float Y2, float& W1, float& W2, float& W3,
                 float& W4) {
    const float dx = (XL - X1) / (X2 - X1);
    const float dy = (YL - Y1) / (Y2 - Y1);
    W1 = 1.0f - dx - dy + dx * dy;
    W2 = dx - dx * dy;
    W3 = dx * dy;
    W4 = dy - dx * dy;
}

// Works on the record HYDBASMODULE::g points at, so the grid must be pointed first. It reads HNEW
// directly, where GWF2HYD7BAS7SE takes its heads through obs_probe::fetch.
float SHYD7WTAVG(int N) {
    const HYDBASMODULE_DATA& D = *HYDBASMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int c = D.HPBASCELL(1, N);
    const int r = D.HPBASCELL(2, N);
    const int k = D.HPBASCELL(3, N);
    // Corners without weight are not read: a point at a cell centre may sit
    // beside a cell whose head is not finite.
    const double h[4] = {G.HNEW(c, r, k), D.HPBASWGT(2, N) > 0.0f ? G.HNEW(c + 1, r, k) : 0.0,
                         D.HPBASWGT(3, N) > 0.0f ? G.HNEW(c + 1, r - 1, k) : 0.0,
                         D.HPBASWGT(4, N) > 0.0f ? G.HNEW(c, r - 1, k) : 0.0};
    return hydmod_weighted(D, N, h);
}

// Goes through the input twice: once to count the records for the array sizes, once to read the
// BAS points.
void GWF2HYD7BAS7AR(int IN, int IGRID) {
    HYDBASMODULE_DATA& D = hydmod_records.fresh(IGRID);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    D.NHPTOT = 0;
    hydmod_put(IOUT, "");
    hydmod_put(IOUT, " HYD -- HYDROGRAPH DATA FOR BAS PACKAGE, VERSION 1.0");
    hydmod_put(IOUT, "(1X,'        INPUT READ FROM UNIT',I3)", {IN});

    fio::unit(IN).rewind();
    std::string line;
    if (!next_line(IN, line)) fio::fatal(IN, "the first line (MAXHP, IHPUNIT, HPDRYVAL) is missing");
    int lloc = 1, istart = 0, istop = 0, n = 0, maxhp = 0;
    float r = 0.0f;
    URWORD(line, lloc, istart, istop, 2, maxhp, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.IHPUNIT, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 3, n, D.HPDRYVAL, IOUT, IN);
    hydmod_put(IOUT, "(1X,'HYDROGRAPH VALUES WILL BE SAVED ON UNIT:',I4,/,1X,'HYDROGRAPH VALUES AT DRY CELLS WILL BE:',G14.5)",
        {D.IHPUNIT, D.HPDRYVAL});

    // Sizes from a count of the records.
    int nhprec = 0;
    int nhpbas = 0;
    // Counts the records of all packages, since HPVAL and HYDLBL have a place for each of them;
    // the HPBAS arrays are sized by the BAS records alone.
    while (next_line(IN, line)) {
        if (blank(line)) continue;
        ++nhprec;
        lloc = 1;
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        if (word_at(line, istart, istop) == "BAS") ++nhpbas;
    }
    // At least one place is allocated, also when the input has no records or none of BAS.
    const int nval = nhprec > 0 ? nhprec : 1;
    D.HPVAL.allocate(nval, 2);
    D.HPVAL.fill(0.0f);
    D.HYDLBL.allocate(nval);
    D.HYDLBL.fill(std::string(20, ' '));
    if (nhprec > 0) {
        hydmod_put(IOUT, "");
        hydmod_put(IOUT, " ARR INTYP  KLAY     XL            YL         HYDLBL");
        hydmod_put(IOUT, " " + std::string(64, '-'));
    }
    const int npt = nhpbas > 0 ? nhpbas : 1;
    D.HPBASCODE.allocate(npt);
    D.HPBASCODE.fill(std::string(4, ' '));
    D.HPBASCELL.allocate(3, npt);
    D.HPBASCELL.fill(0);
    D.HPBASWGT.allocate(4, npt);
    D.HPBASWGT.fill(0.0f);
    D.HPBASINTP.allocate(npt);
    D.HPBASINTP.fill(0);
    D.HPBASREF.allocate(npt);
    D.HPBASREF.fill(0.0f);
    D.NHPBAS = 0;

    if (nhpbas == 0) {
        hydmod_put(IOUT, " NO HYDROGRAPHS FOR BAS PACKAGE");
    } else {
        fio::unit(IN).rewind();
        // Passes over the first line, which was read above and is no point.
        next_line(IN, line);
        while (next_line(IN, line)) {
            lloc = 1;
            URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
            if (word_at(line, istart, istop) != "BAS") continue;
            // The record is kept as text before it is taken apart, to be shown if it is rejected.
            const std::string a80 = line.substr(0, kHydmodLine);
            // The place is taken before the record is checked, and each rejection gives it back.
            // If the second of three records is bad, the third one gets place 2, so the accepted
            // points stay without gaps.
            const int np = ++D.NHPBAS;
            const PointRecord p = point_record(line, lloc, false, IOUT, IN);
            const int klay = p.klay;
            const std::string lab = point_label(p);
            hydmod_put(IOUT, "(1X,A4,1X,A1,I7,1P,E14.5,E14.5,2X,A20)",
                {p.arr, p.intyp.empty() ? std::string(" ") : p.intyp, klay, p.xl, p.yl, p.word + std::string(6, ' ')});
            D.HPBASCODE(np) = p.arr;
            // Only heads and drawdowns can be had from BAS; other array codes are rejected before
            // the point is located.
            if (p.arr != "HD  " && p.arr != "DD  ") {
                reject_record(IOUT, " Invalid array type was found on the following record:", a80);
                --D.NHPBAS;
                continue;
            }
            PointPlace at;
            if (!place_point(p, a80, " Invalid interpolation type was found on the following record:", IOUT, at)) {
                --D.NHPBAS;
                continue;
            }
            D.HPBASCELL(1, np) = at.col;
            D.HPBASCELL(2, np) = at.row;
            if (at.interpolated) {
                for (int c = 1; c <= 4; ++c) D.HPBASWGT(c, np) = at.w[c - 1];
            } else {
                D.HPBASWGT(1, np) = 1.0f;
            }
            D.HPBASINTP(np) = at.interpolated ? 1 : 0;
            // A layer outside the grid has no heads to report.
            if (klay < 1 || klay > G.NLAY) {
                hydmod_put(IOUT, " Layer of the following record is outside of the model grid:");
                hydmod_put(IOUT, a80);
                hydmod_put(IOUT, " Hydrograph Record will be ignored.");
                warn_ignored(IOUT, "Layer of the record is outside of the model grid");
                --D.NHPBAS;
                continue;
            }
            D.HPBASCELL(3, np) = klay;
            D.HYDLBL(np) = lab;
        }
    }
    // Starting heads at the drawdown points, from the cells' owners.
    {
        std::vector<obs_probe::Cell> cells;
        hydmod_cells(D, cells);
        obs_probe::Values v;
        // The last argument asks for the starting heads too; they come back in the order of the
        // cell list.
        obs_probe::fetch(G, cells, v, true);
        std::size_t at = 0;
        for (int np = 1; np <= D.NHPBAS; ++np) {
            const std::size_t i = at;
            at += D.HPBASINTP(np) != 0 ? 4 : 1;
            if (D.HPBASCODE(np) != "DD  ") continue;
            const auto strt = [&](std::size_t k) { return static_cast<float>(v.strt[i + k]); };
            if (D.HPBASINTP(np) == 0) {
                D.HPBASREF(np) = strt(0);
            } else {
                D.HPBASREF(np) = D.HPBASWGT(1, np) * strt(0) + D.HPBASWGT(2, np) * strt(1) +
                                 D.HPBASWGT(3, np) * strt(2) + D.HPBASWGT(4, np) * strt(3);
            }
        }
    }
    D.NHPTOT = D.NHPBAS;
    if (D.NHPTOT > 0) hydmod_file(D, IOUT);
    // Saved before the values are sampled, because GWF2HYD7BAS7SE first points at the grid's saved
    // record.
    SGWF2HYD7BAS7PSV(IGRID);
    // Column 2 keeps the values at the start of the run, which go into the file as the record of
    // time 0.
    if (D.NHPBAS > 0) GWF2HYD7BAS7SE(2, IGRID);
}

// IHYDLOC is the column of HPVAL to fill: 2 for the initial values, 1 for those that
// GWF2HYD7BAS7OT writes at a step.
void GWF2HYD7BAS7SE(int IHYDLOC, int IGRID) {
    SGWF2HYD7BAS7PNT(IGRID);
    HYDBASMODULE_DATA& D = *HYDBASMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // The total starts again from the BAS points on each call, so whatever was added to it before
    // is dropped.
    D.NHPTOT = D.NHPBAS;
    std::vector<obs_probe::Cell> cells;
    hydmod_cells(D, cells);
    obs_probe::Values v;
    obs_probe::fetch(G, cells, v);
    std::size_t at = 0;
    for (int n = 1; n <= D.NHPBAS; ++n) {
        const std::size_t i = at;
        const bool interp = D.HPBASINTP(n) != 0;
        at += interp ? 4 : 1;
        bool dry = v.ibound[i] == 0;
        // One inactive corner makes the whole point dry, whatever its weight; the remaining
        // corners are not weighted anew.
        if (interp) dry = dry || v.ibound[i + 1] == 0 || v.ibound[i + 2] == 0 || v.ibound[i + 3] == 0;
        float val = D.HPDRYVAL;
        if (!dry) {
            const float h = hydmod_weighted(D, n, &v.head[i]);
            // Drawdown is the starting head less the present head, positive when the head has
            // fallen: 100 less 97.5 gives 2.5. Dry points keep HPDRYVAL for heads and drawdowns
            // alike.
            val = D.HPBASCODE(n) == "DD  " ? D.HPBASREF(n) - h : h;
        }
        D.HPVAL(n, IHYDLOC) = val;
    }
}

void GWF2HYD7BAS7OT(int KSTP, int KPER, int IGRID) {
    SGWF2HYD7BAS7PNT(IGRID);
    const HYDBASMODULE_DATA& D = *HYDBASMODULE::g;
    // Without points the file was not checked when the input was read, so nothing may be written
    // to it.
    if (D.NHPTOT <= 0) return;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nh = D.NHPTOT;
    if (KPER == 1 && KSTP == 1) {
        hydmod_put(G.IOUT, "(1X,'A TOTAL OF ',I3,' HYDROGRAPH POINTS HAVE BEEN PREPARED.')", {nh});
    }
    // Every process holds every point's value; the master writes the file.
    if (!obs_probe::writes_files()) return;
    // Three records open the file, once: the number of points with the time unit, the labels, and
    // the initial values. For 3 points the first has 8 bytes and the second 64 characters, "TIME"
    // and three labels of 20.
    if (KPER == 1 && KSTP == 1) {
        std::vector<std::byte> b;
        append(b, static_cast<std::int32_t>(nh));
        append(b, static_cast<std::int32_t>(G.ITMUNI));
        hydmod_write_record(D.IHPUNIT, b);
        b.clear();
        std::string text = "TIME";
        for (int n = 1; n <= nh; ++n) {
            std::string l = D.HYDLBL(n);
            // A reader finds the labels by their position, so each must be exactly 20 characters
            // long.
            l.resize(20, ' ');
            text += l;
        }
        const auto* p = reinterpret_cast<const std::byte*>(text.data());
        b.assign(p, p + text.size());
        hydmod_write_record(D.IHPUNIT, b);
        b.clear();
        // The time is given as a float, since the type of the literal sets the number of bytes in
        // the file.
        append(b, 0.0f);
        for (int n = 1; n <= nh; ++n) append(b, D.HPVAL(n, 2));
        hydmod_write_record(D.IHPUNIT, b);
    }
    std::vector<std::byte> b;
    // Each step gives the time and then the points in the order of the labels.
    append(b, GWFBASMODULE::g->TOTIM);
    for (int n = 1; n <= nh; ++n) append(b, D.HPVAL(n, 1));
    hydmod_write_record(D.IHPUNIT, b);
}

// Also releases the data of the interbed and stream points, so one call per grid ends the whole
// package.
void GWF2HYD7DA(int IGRID) {
    SGWF2HYD7BAS7PNT(IGRID);
    hydmod_records.release(IGRID);
    SGWF2HYD7IBS7DA(IGRID);
    SGWF2HYD7SUB7DA(IGRID);
    SGWF2HYD7SFR7DA(IGRID);
    SGWF2HYD7STR7DA(IGRID);
}
