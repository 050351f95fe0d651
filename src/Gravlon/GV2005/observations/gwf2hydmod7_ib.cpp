// Hydrograph points of the interbed packages (critical head, compaction and
// subsidence), read from the hydrograph file and valued through the view
// each package gives of its own arrays.
#include <algorithm>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2hydmod7.hpp"
#include "gwf2hydmod7_internal.hpp"
#include "obs_probe.hpp"
#include "vuv7mpiutl.hpp"

namespace hydmod7 {

namespace {

using HYDBASMODULE::HYDBASMODULE_DATA;
using HYDINTERBED::HYDINTERBED_DATA;

// Turns one interbed package's records in the hydrograph file into stored points and writes a
// value for each into the shared HPVAL table. Both packages run the same two functions and differ
// in the record store and the source view passed in. Reading locates and checks the points, files
// their labels and computes their values at time zero; the value step repeats that computation for
// a chosen column. Rows in HPVAL and HYDLBL follow from the running count NHPTOT, so the packages
// must be called in the same order when reading and when valuing.
grid_store::GridStore<HYDINTERBED_DATA> hydibs_records{HYDIBSMODULE::g};
grid_store::GridStore<HYDINTERBED_DATA> hydsub_records{HYDSUBMODULE::g};

using InterbedSource = hydrograph::Interbeds;

// The value step of the points of one package (IHYDLOC 1 the step's
// column, 2 the values at time zero). In a partitioned run every process
// takes each corner's value and cell status from the corner's owner.
void hydib_values(const HYDINTERBED_DATA& P, const InterbedSource& src, int IHYDLOC) {
    HYDBASMODULE_DATA& H = *HYDBASMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    std::vector<obs_probe::Cell> cells;
    for (int n = 1; n <= P.NHP; ++n) {
        const int c = P.CELL(1, n), r = P.CELL(2, n), k = P.CELL(3, n);
        // A subsidence point has no dry test, so layer 1 merely fills the place of a layer and the
        // status fetched for it goes unused. For the other codes k was checked against src.count
        // when read, which keeps this lookup in range.
        const int lay = P.CHK(n) != 0 ? src.layer(k) : 1;
        // A point of one cell reads that cell in each of its four places.
        const bool i = P.INTP(n) != 0;
        cells.push_back({c, r, lay});
        // Corners follow the order of the weights: south-west, south-east, north-east, north-west.
        // Row numbers grow southwards, hence r - 1 for the northern pair.
        cells.push_back({i ? c + 1 : c, r, lay});
        cells.push_back({i ? c + 1 : c, i ? r - 1 : r, lay});
        cells.push_back({c, i ? r - 1 : r, lay});
    }
    obs_probe::Values v;
    obs_probe::fetch(G, cells, v);
    // Corner values from their owners: each process fills the corners it
    // owns, everyone else adds zero.
    std::vector<double> val(cells.size(), 0.0);
    for (std::size_t q = 0; q < cells.size(); ++q) {
        // Four entries in a row belong to one point: q = 5 gives n = 2 and its second corner. For
        // a point of one cell the last three entries stay zero.
        const int n = static_cast<int>(q / 4) + 1;
        if (P.INTP(n) == 0 && q % 4 != 0) continue;
        int lc = 0, lr = 0;
        if (!obs_probe::owned(G, cells[q].col, cells[q].row, lc, lr)) continue;
        const int k = P.CELL(3, n);
        if (P.CODE(n) == "SB  ") {
            // Index 3 gives the sum of entries 1, 2 and 3; an index below 1 leaves the sum at
            // zero.
            float s = 0.0f;
            for (int j = 1; j <= k; ++j) s += src.value(false, lc, lr, j);
            val[q] = s;
        } else {
            val[q] = src.value(P.CODE(n) == "HC  ", lc, lr, k);
        }
    }
    // Every process has to reach this call, even one that owns no corner, because the totals are
    // put together from all of them.
    obs_probe::sum(val);
    for (int n = 1; n <= P.NHP; ++n) {
        const std::size_t q = static_cast<std::size_t>(4 * (n - 1));
        bool dry = false;
        if (P.CHK(n) != 0) {
            dry = v.ibound[q] == 0;
            // One corner with zero status makes the whole point dry, whatever its weight.
            if (P.INTP(n) != 0) dry = dry || v.ibound[q + 1] == 0 || v.ibound[q + 2] == 0 || v.ibound[q + 3] == 0;
        }
        float x = 0.0f;
        for (int c = 0; c < 4; ++c) x += P.WGT(c + 1, n) * static_cast<float>(val[q + static_cast<std::size_t>(c)]);
        // With NHPTOT at 5, the second point of this package goes to row 7.
        H.HPVAL(H.NHPTOT + n, IHYDLOC) = dry ? H.HPDRYVAL : x;
    }
    // Advanced after the loop, since the rows above count from the old total; the next package
    // then starts behind these points.
    H.NHPTOT += P.NHP;
}

void hydib_read(int IN, int IGRID, grid_store::GridStore<HYDINTERBED_DATA>& store, const InterbedSource& src) {
    SGWF2HYD7BAS7PNT(IGRID);
    HYDBASMODULE_DATA& H = *HYDBASMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    HYDINTERBED_DATA& P = store.fresh(IGRID);
    const std::string word = src.word;
    std::string line;
    int lloc = 1, istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    fio::unit(IN).rewind();
    // The first pass counts the package's records, an upper bound for the arrays because some may
    // be rejected later. The first line of the file holds no point and is skipped in both passes.
    int count = 0;
    if (next_line(IN, line)) {
        while (next_line(IN, line)) {
            if (blank(line)) continue;
            lloc = 1;
            URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
            if (word_at(line, istart, istop) == word) ++count;
        }
    }
    const int npt = std::max(count, 1);
    P.CODE.allocate(npt);
    P.CODE.fill(std::string(4, ' '));
    P.CELL.allocate(3, npt);
    P.WGT.allocate(4, npt);
    P.CHK.allocate(npt);
    P.INTP.allocate(npt);
    P.NHP = 0;
    if (count == 0) {
        hydmod_put(IOUT, " NO HYDROGRAPHS FOR " + word + " PACKAGE");
        // The empty record is saved too, so a later value step finds zero points and leaves NHPTOT
        // unchanged.
        store.save(IGRID);
        return;
    }
    fio::unit(IN).rewind();
    next_line(IN, line);
    while (next_line(IN, line)) {
        lloc = 1;
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        if (word_at(line, istart, istop) != word) continue;
        const std::string a80 = line.substr(0, kHydmodLine);
        const PointRecord p = point_record(line, lloc, true, IOUT, IN);
        const std::string& arr = p.arr;
        const int klay = p.klay;
        // The label carries the layer number as read, which for a subsidence point can differ from
        // the index stored below.
        const std::string lab = point_label(p);
        int index = klay;
        bool check = true;
        if (arr == "SB  ") {
            index = src.sb_index(klay);
            check = false;
        } else if (arr != "HC  " && arr != "CP  ") {
            reject_record(IOUT, " Invalid array type was found on the following record:", a80);
            continue;
        }
        hydmod_put(IOUT, "(1X,A4,1X,A1,I7,1P,E14.5,E14.5,2X,A20)",
                   {arr, p.intyp.empty() ? std::string(" ") : p.intyp, index, p.xl, p.yl, p.word + std::string(6, ' ')});
        // The slot is filled provisionally: NHP grows once all checks have passed, so the next
        // record overwrites a rejected one.
        const int np = P.NHP + 1;
        PointPlace at;
        if (!place_point(p, a80, " Invalid interpolation type was found on the following hydrograph record:", IOUT, at)) {
            continue;
        }
        P.CELL(1, np) = at.col;
        P.CELL(2, np) = at.row;
        for (int c = 1; c <= 4; ++c) P.WGT(c, np) = at.w[c - 1];
        P.INTP(np) = at.interpolated ? 1 : 0;
        // A critical head or compaction needs an interbed layer or system
        // that exists: it also names the layer of the dry test.
        if (check && (index < 1 || index > src.count)) {
            reject_record(IOUT, " Coordinates of the following record are outside of the model grid:", a80);
            continue;
        }
        P.NHP = np;
        P.CODE(np) = arr;
        P.CELL(3, np) = index;
        P.CHK(np) = check ? 1 : 0;
        // NHPTOT is still the total before this package, so the label lands in the row where
        // hydib_values puts the point's value.
        H.HYDLBL(H.NHPTOT + np) = lab;
    }
    if (P.NHP > 0) {
        hydmod_put(IOUT, "(' A total of ',I3,' points have been added ','for the hydrographs of ',A,' arrays.')",
                   {P.NHP, word});
    }
    store.save(IGRID);
    if (P.NHP > 0) {
        hydmod_file(H, IOUT);
        // Besides filling column 2, this call moves NHPTOT past the new points, so it must come
        // after the labels are stored.
        hydib_values(P, src, 2);
    }
}

}  // namespace

}  // namespace hydmod7

void SGWF2HYD7IBS7PSV(int IGRID) { hydmod7::hydibs_records.save(IGRID); }
void SGWF2HYD7IBS7PNT(int IGRID) { hydmod7::hydibs_records.point(IGRID); }
void SGWF2HYD7SUB7PSV(int IGRID) { hydmod7::hydsub_records.save(IGRID); }
void SGWF2HYD7SUB7PNT(int IGRID) { hydmod7::hydsub_records.point(IGRID); }
void SGWF2HYD7IBS7DA(int IGRID) { hydmod7::hydibs_records.release(IGRID); }
void SGWF2HYD7SUB7DA(int IGRID) { hydmod7::hydsub_records.release(IGRID); }

void GWF2HYD7IBS7AR(int IN, int IGRID, const hydrograph::Interbeds& SRC) {
    hydmod7::hydib_read(IN, IGRID, hydmod7::hydibs_records, SRC);
}

void GWF2HYD7SUB7AR(int IN, int IGRID, const hydrograph::Interbeds& SRC) {
    hydmod7::hydib_read(IN, IGRID, hydmod7::hydsub_records, SRC);
}

void GWF2HYD7IBS7SE(int IHYDLOC, int IGRID, const hydrograph::Interbeds& SRC) {
    // Both the shared table and the package's points must be switched to this grid first, as
    // hydib_values works through the current pointers.
    SGWF2HYD7BAS7PNT(IGRID);
    SGWF2HYD7IBS7PNT(IGRID);
    hydmod7::hydib_values(*HYDIBSMODULE::g, SRC, IHYDLOC);
}

void GWF2HYD7SUB7SE(int IHYDLOC, int IGRID, const hydrograph::Interbeds& SRC) {
    SGWF2HYD7BAS7PNT(IGRID);
    SGWF2HYD7SUB7PNT(IGRID);
    hydmod7::hydib_values(*HYDSUBMODULE::g, SRC, IHYDLOC);
}
