// Reservoir package: input and tables, stages of a step, leakage terms and
// budget.
#include "gwf2res7.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "package_file.hpp"
#include "utl7.hpp"

namespace {

using GWFRESMODULE::GWFRESMODULE_DATA;
using bnd::iw;

// Simulates leakage between reservoirs and the aquifer through a bed below the reservoir floor.
// Set-up reads the location, layer, land surface and bed arrays, then replaces the bed values with
// a conductance and a bottom elevation that the later phases rely on. Each period supplies a
// starting and an ending stage per reservoir, and each step interpolates them into RSVHEAD before
// the equations and the budget use it. Formulation and budget walk the same cells through
// each_leaking_cell, while the transport group repeats that choice of cells in its own loops. The
// phases after set-up first make the grid's record current, because they all work through the
// module pointer.
grid_store::GridStore<GWFRESMODULE_DATA> res_records{GWFRESMODULE::g};

const std::string kResBudLabel = " RESERV. LEAKAGE";

void res_out(int iout, const std::string& s) { listing_out::line(iout, s); }

std::string res_fmt(const char* f, const std::vector<fio::FValue>& v) {
    return fio::format_string(fio::cached_format(f), v);
}

// Lets the array readers fill a two-dimensional array in place: the span covers the array's own
// storage and is valid only as long as that storage is.
template <class T>
std::span<T> res_span(vesk::Array<T, 2>& a) {
    return std::span<T>(a.data(), static_cast<std::size_t>(a.size()));
}

// One fixed-column record of unit in; a record that cannot be read is a
// read error naming the file.
void res_read_fixed(int in, const char* format, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    if (const int ios = fio::read_formatted(src, fio::cached_format(format), targets, &err)) {
        fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
    }
}

// Location values outside 1 to NRSV mean no reservoir. The test also guards RSVHEAD(n), which has
// exactly NRSV entries.
inline bool in_reservoir(const GWFRESMODULE_DATA& D, int n) { return n >= 1 && n <= D.NRSV; }

// Flooded area and stored volume of reservoir n at stage s: the cells whose
// land surface lies strictly below the stage. A reservoir may spread over
// several processes' boxes: each sums the cells it owns, and every process
// takes the sums of all (so every process calls this at the same point).
void area_volume(const GWFRESMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const vuv7mpi::Partition& part, int n,
                 float s, float& area, float& volume) {
    area = 0.0f;
    volume = 0.0f;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            // A cell whose land surface equals the stage counts as dry. A 100 by 50 cell with land
            // at 10 and stage 12 adds 5000 to the area and 10000 to the volume; at stage 10 it
            // adds nothing.
            if (D.RSVCELL(j, i) != n || !(D.RSVLAND(j, i) < s) || !part.owns(j, i)) continue;
            const float a = static_cast<float>(G.DELR(j) * G.DELC(i));
            area += a;
            volume += a * (s - D.RSVLAND(j, i));
        }
    }
    double a = area;
    double v = volume;
    part.sum(a, v);
    area = static_cast<float>(a);
    volume = static_cast<float>(v);
}

// The layer connected to reservoir cell (j, i), 0 when the cell does not
// take part now.
inline int connected_layer(const GWFRESMODULE_DATA& D, const vesk::Array<int, 3>& ibound, int nlay, int j, int i) {
    // Under option 2 RSVLAY is used as an index without a test here, and set-up checks it for
    // reservoir cells only, so callers must rule out other cells first.
    switch (D.RSVOPT) {
        case 1:
            return ibound(j, i, 1) > 0 ? 1 : 0;
        case 2: {
            const int k = D.RSVLAY(j, i);
            return ibound(j, i, k) > 0 ? k : 0;
        }
        default:
            for (int k = 1; k <= nlay; ++k) {
                const int ib = ibound(j, i, k);
                if (ib > 0) return k;
                // A constant-head cell ends the search, so nothing below it is connected. IBOUND
                // values 0, 0, 1 down a column give layer 3, but 0, -1, 1 give 0.
                if (ib < 0) return 0;
            }
            return 0;
    }
}

// Visits every leaking cell: f(j, i, k, conductance, stage, bottom).
template <class F>
void each_leaking_cell(const GWFRESMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, F&& f) {
    // Ownership is not tested here, so cells of the overlap between processes are visited too; a
    // caller that sums rates must leave those out itself.
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int n = D.RSVCELL(j, i);
            if (!in_reservoir(D, n)) continue;
            const int k = connected_layer(D, G.IBOUND, G.NLAY, j, i);
            if (k == 0) continue;
            const float s = D.RSVHEAD(n);
            // A cell that the stage does not cover exchanges no water in either direction, even
            // when the aquifer head stands above its land surface.
            if (!(D.RSVLAND(j, i) < s)) continue;
            f(j, i, k, D.RSVCOND(j, i), s, D.RSVBOT(j, i));
        }
    }
}

void print_tables(const GWFRESMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const vuv7mpi::Partition& part,
                  int iout) {
    for (int n = 1; n <= D.NRSV; ++n) {
        // A process that owns no cell of the reservoir keeps these extreme starting values, which
        // then lose against the real elevations of the others.
        float lo = 9.99E+10f, hi = -9.99E+10f;
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (D.RSVCELL(j, i) != n || !part.owns(j, i)) continue;
                lo = std::min(lo, D.RSVLAND(j, i));
                hi = std::max(hi, D.RSVLAND(j, i));
            }
        }
        // The land surface range over the boxes of all processes.
        double neg_lo = -static_cast<double>(lo);
        double dhi = hi;
        part.max(neg_lo, dhi);
        lo = static_cast<float>(-neg_lo);
        hi = static_cast<float>(dhi);
        res_out(iout, " STAGE-VOLUME TABLE FOR RESERVOIR" + iw(n, 2));
        res_out(iout, "      STAGE       VOLUME         AREA");
        res_out(iout, "   " + std::string(36, '-'));
        res_out(iout, res_fmt("(1X,G12.5,2(11X,'0.0'))", {lo}));
        // Leaving here also keeps the step below from dividing by a zero point count.
        if (D.RSVNPT < 1) continue;
        // Land from 100 to 110 with 5 points gives a step of 2 and rows at 102, 104, 106, 108 and
        // 110. A flat floor gives a step of 0, and every row then shows zero area and volume
        // because the land is never strictly below the stage.
        const float step = (hi - lo) / static_cast<float>(D.RSVNPT);
        float stage = lo;
        for (int p = 1; p <= D.RSVNPT; ++p) {
            stage += step;
            float area = 0.0f, volume = 0.0f;
            area_volume(D, G, part, n, stage, area, volume);
            res_out(iout, res_fmt("(1X,G12.5,2G14.5)", {stage, volume, area}));
        }
        res_out(iout, "  ");
    }
}

}  // namespace

void SGWF2RES7PSV(int IGRID) { res_records.save(IGRID); }

void SGWF2RES7PNT(int IGRID) { res_records.point(IGRID); }

void GWF2RES7DA(int IGRID) { res_records.release(IGRID); }

void GWF2RES7AR(int IN, int IGRID, const vuv7mpi::Partition& PART) {
    auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = res_records.fresh();
    const int nc = G.NUMCOL, nr = G.NUMROW;

    res_out(IOUT, "");
    res_out(IOUT, "RES1 -- RESERVOIR PACKAGE, VERSION 7, INPUT READ FROM UNIT" + iw(IN, 3));
    // Five fields of ten columns each, and their order here is the input order: reservoir count,
    // budget unit, layer option, print flag, table points.
    res_read_fixed(IN, "(5I10)", {&D.NRSV, &D.RSVCBU, &D.RSVOPT, &D.RSVPRT, &D.RSVNPT});

    if (D.NRSV < 1) {
        res_out(IOUT, " ABORTING, NUMBER OF RESERVOIRS LESS THAN 1...");
        bnd::stop_reading(IOUT, IN, "LINE 1");
    }
    res_out(IOUT, " TOTAL NUMBER OF RESERVOIRS: " + iw(D.NRSV, 3));
    if (D.RSVCBU > 0) res_out(IOUT, " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT" + iw(D.RSVCBU, 3));
    package_file::check_budget_unit(D.RSVCBU, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (IRESCB)");
    if (D.RSVOPT == 1) {
        res_out(IOUT, " OPTION 1 -- RESERVOIR CONNECTED TO TOP LAYER");
    } else if (D.RSVOPT == 2) {
        res_out(IOUT, " OPTION 2 -- RESERVOIR CONNECTED TO ONE SPECIFIED NODE IN EACH VERTICAL COLUMN");
    } else if (D.RSVOPT == 3) {
        res_out(IOUT, " OPTION 3 -- RESERVOIR CONNECTED TO HIGHEST ACTIVE NODE IN EACH VERTICAL COLUMN");
    } else {
        res_out(IOUT, " ILLEGAL OPTION CODE. SIMULATION ABORTING");
        bnd::stop_reading(IOUT, IN, "LINE 1");
    }
    if (D.RSVPRT > 0) res_out(IOUT, " RESERVOIR HEADS, AREAS, AND VOLUMES WILL BE PRINTED EACH TIME STEP");
    if (D.RSVNPT < 1) {
        res_out(IOUT, fio::list_record({" Table of reservoir areas and volumes will not be calculated."}));
    } else {
        res_out(IOUT, iw(D.RSVNPT, 5) + " points will be used in constructing table of reservoir areas and volumes.");
    }

    // Every reservoir needs a cell of the layer, so a count beyond the cells
    // is a damaged first line; it would size the reservoir tables before the
    // location array could tell.
    if (static_cast<long long>(D.NRSV) > static_cast<long long>(nc) * nr) {
        res_out(IOUT, " ABORTING, NUMBER OF RESERVOIRS (" + std::to_string(D.NRSV) + ") EXCEEDS THE " +
                      std::to_string(static_cast<long long>(nc) * nr) + " CELLS OF A LAYER");
        bnd::stop_reading(IOUT, IN, "LINE 1");
    }

    D.RSVCELL.allocate(nc, nr);
    D.RSVLAY.allocate(nc, nr);
    // Only option 2 reads this array, so the other options leave it at zero.
    D.RSVLAY.fill(0);
    D.RSVLAND.allocate(nc, nr);
    D.RSVCOND.allocate(nc, nr);
    D.RSVBOT.allocate(nc, nr);
    D.RSVHEAD.allocate(D.NRSV);
    D.RSVHEAD.fill(0.0f);
    D.RSVSTG.allocate(2, D.NRSV);
    D.RSVSTG.fill(0.0f);

    U2DINT(res_span(D.RSVCELL), "      RESERVOIR LOCATION", nr, nc, 1, IN, IOUT);
    // A column whose top cell is not a variable-head cell at set-up never
    // belongs to a reservoir.
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            // This holds for all three layer options: a column with an inactive or constant-head
            // top cell is dropped even if its connected layer would lie deeper. The location is
            // cleared once, so the column stays out if its top cell becomes active later.
            if (G.IBOUND(j, i, 1) <= 0) D.RSVCELL(j, i) = 0;
        }
    }
    // Cells of each reservoir over the whole grid: each process counts the
    // cells it owns.
    std::vector<double> counts(static_cast<std::size_t>(D.NRSV), 0.0);
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            const int n = D.RSVCELL(j, i);
            if (in_reservoir(D, n) && PART.owns(j, i)) counts[static_cast<std::size_t>(n - 1)] += 1.0;
        }
    }
    // After the sum each process holds the same totals, so they all reach the same decision about
    // an empty reservoir below.
    PART.sum(counts);
    for (int n = 1; n <= D.NRSV; ++n) {
        const int count = static_cast<int>(counts[static_cast<std::size_t>(n - 1)]);
        res_out(IOUT, " NUMBER OF CELLS IN RESERVOIR " + iw(n, 2) + ":" + iw(count, 6));
        if (count == 0) {
            res_out(IOUT, " NO ACTIVE CELLS FOUND FOR RESERVOIR " + iw(n, 2) + ".  ABORTING...");
            bnd::stop_reading(IOUT, IN, "ARRAY RESERVOIR LOCATION");
        }
    }
    if (D.RSVOPT == 2) {
        U2DINT(res_span(D.RSVLAY), "   RESERVOIR LAYER INDEX", nr, nc, 0, IN, IOUT);
        // A layer the grid does not have cannot be connected.
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const int k = D.RSVLAY(j, i);
                // Layer numbers outside the reservoirs are never used and may hold anything, so
                // they are not checked.
                if (!in_reservoir(D, D.RSVCELL(j, i)) || (k >= 1 && k <= G.NLAY)) continue;
                res_out(IOUT, " INVALID LAYER NUMBER IN RSVLAY FOR COLUMN" + iw(PART.grid_col(j), 4) + "  ROW" +
                              iw(PART.grid_row(i), 4) + "  :" +
                              iw(k, 4));
                bnd::stop_reading(IOUT, IN, "ARRAY RESERVOIR LAYER INDEX");
            }
        }
    }
    U2DREL(res_span(D.RSVLAND), "RESERVOIR LAND SURF ELEV", nr, nc, 1, IN, IOUT);
    U2DREL(res_span(D.RSVCOND), "  RES. BED VERT HYD COND", nr, nc, 1, IN, IOUT);
    U2DREL(res_span(D.RSVBOT), " RESERVOIR BED THICKNESS", nr, nc, 1, IN, IOUT);

    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            if (!in_reservoir(D, D.RSVCELL(j, i))) continue;
            // The conductance divides by the thickness: a bed without
            // thickness has none.
            if (!(D.RSVBOT(j, i) > 0.0f)) {
                res_out(IOUT, " RESERVOIR BED THICKNESS MUST BE GREATER THAN 0 IN RESERVOIR CELLS: COLUMN" +
                              iw(PART.grid_col(j), 4) + "  ROW" + iw(PART.grid_row(i), 4));
                bnd::stop_reading(IOUT, IN, "ARRAY RESERVOIR BED THICKNESS");
            }
            // Vertical conductivity times cell area over bed thickness: 0.1 x 50 x 100 / 2 gives
            // 250. From here on RSVCOND is a conductance.
            D.RSVCOND(j, i) = static_cast<float>(static_cast<double>(D.RSVCOND(j, i)) * G.DELC(i) * G.DELR(j) /
                                                 static_cast<double>(D.RSVBOT(j, i)));
            // RSVBOT changes from a thickness to the elevation of the bed's bottom: land at 100
            // and a thickness of 2 give 98. This has to follow the conductance, which still needs
            // the thickness.
            D.RSVBOT(j, i) = D.RSVLAND(j, i) - D.RSVBOT(j, i);
        }
    }

    // The stage of a step is interpolated with the step's share of its
    // period: a period without length has none.
    for (int k = 1; k <= G.PERLEN.extent(1); ++k) {
        if (G.PERLEN(k) > 0.0f) continue;
        res_out(IOUT, " STRESS PERIOD" + iw(k, 5) + " HAS NO LENGTH: RESERVOIR STAGES CANNOT BE INTERPOLATED");
        bnd::stop_reading(IOUT, IN, "RESERVOIR INPUT");
    }

    print_tables(D, G, PART, IOUT);
    SGWF2RES7PSV(IGRID);
}

void GWF2RES7RP(int IN, int IGRID) {
    SGWF2RES7PNT(IGRID);
    auto& D = *GWFRESMODULE::g;
    // One record per reservoir in number order, holding the stage at the start and at the end of
    // the period. Every period reads a full set; there is no reuse of the previous one.
    for (int n = 1; n <= D.NRSV; ++n) res_read_fixed(IN, "(2F10.0)", {&D.RSVSTG(1, n), &D.RSVSTG(2, n)});
}

void GWF2RES7AD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2RES7PNT(IGRID);
    auto& D = *GWFRESMODULE::g;
    const auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    // With TPERIOD 5 in a period of 20 the fraction is 0.25, so stages of 100 and 104 give 101.
    // Set-up has refused periods without length, which keeps this division defined.
    const float frac = B.TPERIOD / G.PERLEN(KPER);
    for (int n = 1; n <= D.NRSV; ++n) {
        D.RSVHEAD(n) = D.RSVSTG(1, n) + (D.RSVSTG(2, n) - D.RSVSTG(1, n)) * frac;
    }
    // The stages are already set at this point; only the printed table is skipped. The areas and
    // volumes below are summed over all processes, so all of them must take the same way here.
    if (D.RSVPRT <= 0) return;
    res_out(G.IOUT, "");
    res_out(G.IOUT, res_fmt("(1X,'RESERVOIR CONDITIONS FOR STRESS PERIOD ',I3,', STEP ',I3,' TIME ',G12.5)",
                    {KPER, KSTP, B.TOTIM}));
    res_out(G.IOUT, "  RESERVOIR   HEAD         AREA        VOLUME");
    res_out(G.IOUT, "  " + std::string(46, '-'));
    for (int n = 1; n <= D.NRSV; ++n) {
        float area = 0.0f, volume = 0.0f;
        area_volume(D, G, PART, n, D.RSVHEAD(n), area, volume);
        res_out(G.IOUT, res_fmt("(3X,I5,3X,3G12.5)", {n, D.RSVHEAD(n), area, volume}));
    }
}

void GWF2RES7FM(int IGRID) {
    SGWF2RES7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& D = *GWFRESMODULE::g;
    each_leaking_cell(D, G, [&](int j, int i, int k, float c, float s, float b) {
        // The head is narrowed to single precision here and in the budget, so both choose the same
        // branch for the same head.
        const float h = static_cast<float>(G.HNEW(j, i, k));
        if (h > b) {
            // The inflow c x (s - h) is split into a known part on the right-hand side and a
            // head-dependent part in HCOEF. With c 250, s 105 and h 101, RSIDE falls by 26250 and
            // HCOEF by 250, which stands for an inflow of 1000.
            G.RSIDE(j, i, k) -= c * s;
            G.HCOEF(j, i, k) -= c;
        } else {
            // With the head at or below the bed's bottom the leakage no longer depends on it: c
            // 250, s 105 and b 98 give a constant 1750. Both forms agree at h = b, so the rate
            // does not jump there.
            G.RSIDE(j, i, k) -= c * (s - b);
        }
    });
}

void GWF2RES7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2RES7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const auto& D = *GWFRESMODULE::g;
    const bool save = B.ICBCFL != 0 && D.RSVCBU > 0;
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2RES7BD");
    vesk::Array<double, 3>& cells = *terms;
    if (save) cells.fill(0.0);
    float ratin = 0.0f, ratout = 0.0f;
    each_leaking_cell(D, G, [&](int j, int i, int k, float c, float s, float b) {
        const float h = static_cast<float>(G.HNEW(j, i, k));
        // Positive means water entering the aquifer. The two cases must match those of the
        // formulation, or the budget would not balance the solved equations.
        const float q = h > b ? (s - h) * c : c * (s - b);
        // Stored before the ownership test, so the saved array also holds the cells of the
        // overlap.
        if (save) cells(j, i, k) += static_cast<double>(q);
        // Cells of the overlap count in their owner's budget.
        if (!PART.owns(j, i)) return;
        if (q > 0.0f) {
            ratin += q;
        } else if (q < 0.0f) {
            ratout -= q;
        }
    });
    if (save) {
        UBUDSV(KSTP, KPER, kResBudLabel, D.RSVCBU,
               std::span<const double>(cells.data(), static_cast<std::size_t>(cells.size())), G.NUMCOL, G.NUMROW,
               G.NLAY, G.IOUT);
    }
    // The budget entry is made whether or not cell-by-cell flows are saved.
    gwf2bas7::add_budget_entry(B, G.IOUT, ratin, ratout, kResBudLabel);
}

lmt7::BoundaryGroup LMT7RES7(int IGRID) {
    SGWF2RES7PNT(IGRID);
    const auto& D = *GWFRESMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    auto buf = GLOBAL::take_cell_terms(G, "LMT7RES7");
    vesk::Array<double, 3>& B = *buf;
    B.fill(0.0);
    for (int i = 1; i <= G.NUMROW; ++i)
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int r = D.RSVCELL(j, i);
            if (r < 1 || r > D.NRSV) continue;
            int l = 0;
            // The same layer choice as connected_layer, written out; a change to the options there
            // has to be made here too.
            if (D.RSVOPT == 1) {
                l = 1;
            } else if (D.RSVOPT == 2) {
                l = D.RSVLAY(j, i);
            } else {
                for (int k = 1; k <= G.NLAY; ++k) {
                    if (G.IBOUND(j, i, k) < 0) break;
                    if (G.IBOUND(j, i, k) > 0) {
                        l = k;
                        break;
                    }
                }
            }
            // Keeps l inside the grid before IBOUND is indexed, and drops columns where the search
            // found no layer or the cell is not variable-head.
            if (l < 1 || l > G.NLAY || G.IBOUND(j, i, l) <= 0) continue;
            const float stage = D.RSVHEAD(r);
            if (stage > D.RSVLAND(j, i)) {
                float hc = static_cast<float>(G.HNEW(j, i, l));
                // Raising the head to the bed's bottom merges both leakage cases into one formula:
                // a head of 95 over a bottom of 98 with stage 105 and conductance 250 gives 1750,
                // as in the formulation.
                if (hc <= D.RSVBOT(j, i)) hc = D.RSVBOT(j, i);
                B(j, i, l) += (stage - hc) * D.RSVCOND(j, i);
            }
        }
    std::vector<lmt7::ListEntry> e;
    // Entries are listed by layer, then row, then column, not in the order in which the reservoirs
    // were visited.
    for (int k = 1; k <= G.NLAY; ++k)
        for (int i = 1; i <= G.NUMROW; ++i)
            for (int j = 1; j <= G.NUMCOL; ++j) {
                const float q = static_cast<float>(B(j, i, k));
                // Cells without leakage are left out, including reservoir cells whose head equals
                // the stage.
                if (G.IBOUND(j, i, k) > 0 && q != 0.0f) e.push_back({k, i, j, q});
            }
    return lmt7::list_group("RES", e);
}
