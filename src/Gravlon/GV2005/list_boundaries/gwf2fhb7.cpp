// Flow-and-head boundary package: the whole input at set-up, the values of
// every time step, formulation and budget.
#include "gwf2fhb7.hpp"
#include "vesk_pest.hpp"

#include <algorithm>
#include <limits>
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
#include "text_fields.hpp"
#include "utl7.hpp"

namespace {

using GWFFHBMODULE::GWFFHBMODULE_DATA;
using bnd::iw;

// GWF2FHB7AR fills a record of its own and puts it here at the end; the time-step routines then
// reach it through GWFFHBMODULE::g after SGWF2FHB7PNT.
grid_store::GridStore<GWFFHBMODULE_DATA> fhb_records{GWFFHBMODULE::g};

const std::string kFhbBudLabel = " SPECIFIED FLOWS";
// Applies to each kind separately: slots 1 to 5 of the names and weights belong to flows and 6 to
// 10 to heads.
constexpr int kFhbMaxAux = 5;

std::string fhb_fmt(const char* f, const std::vector<fio::FValue>& v) {
    return fio::format_string(fio::cached_format(f), v);
}

void fhb_out(int iout, const std::string& s) { listing_out::line(iout, s); }

// One list-directed read from unit in; a short or bad record is a read error
// naming the file.
void read_values(int in, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    // The reader's own message is preferred when it gives one; otherwise the status code is turned
    // into text.
    if (const int ios = fio::read_list(src, targets, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// A control record: the unit the values come from, their multiplier and
// the print flag. The unit must be open.
struct FhbControl {
    int unit = 0;
    float mult = 0.0f;
    int print = 0;
};

FhbControl read_control(int in, int iout) {
    FhbControl c;
    // Example: a record with 15, 2.0 and 1 says that the values are on unit 15, are doubled after
    // reading and are printed. The unit may differ from the package file, so later errors in the
    // list are reported against that unit.
    read_values(in, {&c.unit, &c.mult, &c.print});
    // The console units are open from the start, but no data come from
    // them: unit 0 was read as the standard error stream.
    if (!fio::is_open(c.unit) || fio::unit(c.unit).is_console()) {
        fhb_out(iout, " UNIT " + iw(c.unit, 4) + " OF A CONTROL RECORD IS NOT OPEN");
        bnd::stop_reading(iout, in, "CONTROL RECORD");
    }
    return c;
}

// Name and weight lines of the auxiliary variables of one kind into slots
// first ... first + n - 1.
void read_aux_names(int in, int iout, GWFFHBMODULE_DATA& D, int n, int first, const std::string& kind) {
    // Written even for a count of zero, so the listing states that there are none.
    fhb_out(iout, " " + iw(n, 2) + " AUXILIARY VARIABLES FOR " + kind + " CELLS WILL");
    fhb_out(iout, "  BE DEFINED BY FHB FOR USE BY OTHER PACKAGES.");
    if (n <= 0) return;
    fhb_out(iout, "       NAME      WEIGHTING FACTOR");
    fhb_out(iout, " " + std::string(32, '-'));
    for (int i = 0; i < n; ++i) {
        std::string line;
        if (const int ios = fio::unit(in).read_record(line)) fio::fatal(in, ios);
        // Brings the record to a fixed 80 characters, padding a short line and cutting a longer
        // one, before URWORD searches it.
        line.resize(80, ' ');
        int lloc = 1, istart = 0, istop = 0, ival = 0;
        float r = 0.0f;
        // Code 1 asks for a word in upper case. URWORD gives its bounds as columns counted from 1,
        // hence the subtraction when the text is taken out.
        URWORD(line, lloc, istart, istop, 1, ival, r, iout, in);
        const int slot = first + i;
        D.FHBAUXNAME[static_cast<std::size_t>(slot - 1)] =
            bnd::field(std::string_view(line).substr(static_cast<std::size_t>(istart - 1),
                                                     static_cast<std::size_t>(istop - istart + 1)),
                       16);
        // Code 3 asks for a real number. The search goes on from where the first call left lloc,
        // so the name must be taken before the weight.
        URWORD(line, lloc, istart, istop, 3, ival, r, iout, in);
        D.FHBWEIGHT(slot) = r;
        fhb_out(iout, fhb_fmt("(1X,A16,F11.2)", {D.FHBAUXNAME[static_cast<std::size_t>(slot - 1)], r}));
        // The weight places the value within a time step, 0 at its start and 1 at its end, so a
        // number outside that range would refer to a time outside the step. GWF2FHB7AD makes use
        // of it.
        if (r < 0.0f || r > 1.0f) {
            fhb_out(iout, " Aborting. Weights for Auxiliary variables cannot");
            fhb_out(iout, " be less than 0.0 or greater than 1.0.");
            bnd::stop_reading(iout, in, "AUXILIARY VARIABLE LINE");
        }
    }
}

// The width follows the values on the first line: 2 times give 43 dashes and 5 give 79. More times
// add no width, because print_cell then goes on to further lines.
std::string dashes(int nt) { return " " + std::string(static_cast<std::size_t>(std::min(12 * nt + 19, 79)), '-'); }

// A cell line: layer, row, column, IAUX and the nt values, five per line.
void print_cell(int iout, const vesk::Array<int, 2>& cell, int i, const vesk::Array<float, 2>& val, int row0,
                int nt) {
    // row0 is the number of table rows before the wanted block: 0 for the flows or heads
    // themselves, j x nt for auxiliary variable j.
    std::vector<fio::FValue> v{cell(1, i), cell(2, i), cell(3, i), cell(4, i)};
    for (int k = 1; k <= nt; ++k) v.emplace_back(val(row0 + k, i));
    for (const std::string& rec : fio::format_records(fio::cached_format("(1X,I4,3I5,5G12.4:/(20X,5G12.4))"), v)) {
        fhb_out(iout, rec);
    }
}

// How the listing heads a list of cells: the unit line's text before and
// after the unit, the multiplier's format and the column heading.
struct FhbListHeading {
    const char* before_unit;
    const char* after_unit;
    const char* multiplied;
    const char* columns;
};

// Reads the control record of a list of n cells and the cells (layer, row,
// column, IAUX, nt values) from its unit, under the list's heading; a cell
// outside the grid stops the run naming the file.
FhbControl read_cells(int in, int iout, const FhbListHeading& h, int n, int nt, vesk::Array<int, 2>& cell,
                      vesk::Array<float, 2>& val, const GLOBAL::GLOBAL_DATA& G) {
    // The control record comes from the package file, the cells from the unit it names. The caller
    // gets the record back and prints the cells itself, after it has worked on them.
    const FhbControl c = read_control(in, iout);
    fhb_out(iout, "");
    fhb_out(iout, h.before_unit + iw(c.unit, 4) + h.after_unit);
    fhb_out(iout, fhb_fmt(h.multiplied, {c.mult}));
    if (c.print > 0) {
        fhb_out(iout, h.columns);
        fhb_out(iout, dashes(nt));
    }
    // Raw values land in this buffer and are multiplied as they are copied, so the table holds
    // scaled values only. Its size stays fixed, which keeps the pointers to its elements valid.
    std::vector<float> v(static_cast<std::size_t>(nt));
    for (int i = 1; i <= n; ++i) {
        std::vector<fio::FTarget> t{&cell(1, i), &cell(2, i), &cell(3, i), &cell(4, i)};
        for (float& x : v) t.emplace_back(&x);
        read_values(c.unit, t);
        for (int k = 1; k <= nt; ++k) val(k, i) = v[static_cast<std::size_t>(k - 1)] * c.mult;
        const int l = cell(1, i), r = cell(2, i), col = cell(3, i);
        // Checked before any caller uses the numbers to index IBOUND or the heads, where they
        // would reach outside the arrays.
        if (l < 1 || l > G.NLAY || r < 1 || r > G.NUMROW || col < 1 || col > G.NUMCOL) {
            fhb_out(iout, " CELL" + iw(i, 5) + " (LAYER" + iw(l, 5) + ", ROW" + iw(r, 5) + ", COLUMN" + iw(col, 5) +
                          ") IS OUTSIDE THE GRID");
            bnd::stop_reading(iout, c.unit, "CELL RECORD");
        }
    }
    return c;
}

// The values of auxiliary variable j of n cells, rows j*nt+1 ... j*nt+nt.
void read_aux_values(int iout, const FhbControl& c, int n, int nt, int j, const std::string& name,
                     const std::string& kind, const vesk::Array<int, 2>& cell, vesk::Array<float, 2>& val) {
    fhb_out(iout, "");
    fhb_out(iout, " " + name + "FOR " + kind + " CELLS WILL BE READ ON UNIT" + iw(c.unit, 4) + ".");
    fhb_out(iout, fhb_fmt("(' VALUES WILL BE MULTIPLIED BY',G12.4,'.')", {c.mult}));
    if (c.print > 0) {
        fhb_out(iout, " LAYER  ROW  COL IAUX  " + name);
        fhb_out(iout, dashes(nt));
    }
    std::vector<float> v(static_cast<std::size_t>(nt));
    for (int i = 1; i <= n; ++i) {
        std::vector<fio::FTarget> t;
        for (float& x : v) t.emplace_back(&x);
        read_values(c.unit, t);
        // Each variable has its own block of nt rows below the main values: with 3 times, variable
        // 1 fills rows 4 to 6 and variable 2 rows 7 to 9.
        for (int k = 1; k <= nt; ++k) val(j * nt + k, i) = v[static_cast<std::size_t>(k - 1)] * c.mult;
        if (c.print > 0) print_cell(iout, cell, i, val, j * nt, nt);
    }
}

// The naux auxiliary variables of a list of n cells, each under its own
// control record; names holds their names in order.
void read_aux_lists(int in, int iout, int naux, const std::string* names, const std::string& kind, int n, int nt,
                    const vesk::Array<int, 2>& cell, vesk::Array<float, 2>& val) {
    for (int j = 1; j <= naux; ++j) {
        // A separate control record for each variable lets every one have its own unit, multiplier
        // and print flag.
        const FhbControl a = read_control(in, iout);
        read_aux_values(iout, a, n, nt, j, names[j - 1], kind, cell, val);
    }
}

// The cell and value tables, refused before allocation when the first
// record's counts make them larger than memory or an index can hold.
void fhb_ar_allocate(int IN, int IOUT, GWFFHBMODULE_DATA& D) {
    const int NT = D.NFHBTIME;
    // A kind without cells still gets one column, so its tables exist with a size of at least one.
    const int nf = std::max(D.NFHBFLOW, 1);
    const int nh = std::max(D.NFHBHEAD, 1);
    // The value tables hold every listed time of every cell: counts from a
    // damaged or mistyped first record must be refused before they are
    // allocated, and a table's rows must stay within an int.
    const long long flow_rows = static_cast<long long>(NT) * (D.NFHBAUXF + 1);
    // One block of rows for the heads and one for each auxiliary variable: 10 times with 2
    // variables need 10 x 3 = 30 rows. The product is formed in long long so that it can be
    // compared with the int limit below.
    const long long head_rows = static_cast<long long>(NT) * (D.NFHBAUXH + 1);
    bnd::check_table_size(IOUT, IN, {flow_rows, nf}, static_cast<int>(sizeof(float)),
                          std::to_string(NT) + " times of " + std::to_string(D.NFHBFLOW) + " specified-flow cells",
                          "FIRST RECORD");
    bnd::check_table_size(IOUT, IN, {head_rows, nh}, static_cast<int>(sizeof(float)),
                          std::to_string(NT) + " times of " + std::to_string(D.NFHBHEAD) + " specified-head cells",
                          "FIRST RECORD");
    // The allocations below form the same products in int, so they may run only after this test.
    if (flow_rows > std::numeric_limits<int>::max() || head_rows > std::numeric_limits<int>::max()) {
        fhb_out(IOUT, " Error: " + std::to_string(NT) + " times of up to 6 values per cell are more than a table can index");
        bnd::stop_reading(IOUT, IN, "FIRST RECORD");
    }
    // Every listed time is a value of the file further on (and so is each
    // of every cell's values): a count beyond its bytes would size tables
    // that each fit the memory but not all together.
    package_file::check_count_fits(NT, IN, IOUT, "NFHBTIME");
    D.FHBFCELL.allocate(4, nf);
    D.FHBFVAL.allocate(D.NFHBFLOW > 0 ? NT * (D.NFHBAUXF + 1) : 1, nf);
    // Row 1 is the rate of the current step, row 2 the rate that the budget used, and the
    // auxiliary values start at row 3, hence the two extra rows.
    D.FHBFCUR.allocate(D.NFHBFLOW > 0 ? D.NFHBAUXF + 2 : 1, nf);
    D.FHBHCELL.allocate(4, nh);
    D.FHBHVAL.allocate(D.NFHBHEAD > 0 ? NT * (D.NFHBAUXH + 1) : 1, nh);
    // Holds auxiliary values alone; the specified heads go straight into the grid's head arrays.
    D.FHBHAUX.allocate(D.NFHBHEAD > 0 ? std::max(D.NFHBAUXH, 1) : 1, nh);
    D.FHBTIME.allocate(NT);
    D.FHBFCELL.fill(0);
    D.FHBFVAL.fill(0.0f);
    D.FHBFCUR.fill(0.0f);
    D.FHBHCELL.fill(0);
    D.FHBHVAL.fill(0.0f);
    D.FHBHAUX.fill(0.0f);
    // Counted from 0, unlike the tables, so cell i has its mark at i - 1.
    D.head_ignored.assign(static_cast<std::size_t>(nh), 0);
}

// The times of the values, which start at zero and increase.
void fhb_ar_times(int IN, int IOUT, GWFFHBMODULE_DATA& D) {
    const int NT = D.NFHBTIME;
    const FhbControl c = read_control(IN, IOUT);
    fhb_out(IOUT, " TIMES FOR SPECIFIED-FLOW AND HEAD VALUES WILL BE READ ON UNIT" + iw(c.unit, 4) + " AND");
    fhb_out(IOUT, fhb_fmt("(' MULTIPLIED BY',G12.4,'.')", {c.mult}));
    // All the times are taken by a single read, in contrast to the cell lists with one read for
    // each cell.
    std::vector<fio::FTarget> t;
    for (int k = 1; k <= NT; ++k) t.emplace_back(&D.FHBTIME(k));
    read_values(c.unit, t);
    // Scaled before the listing and the tests, so both see the times that the simulation will use.
    for (int k = 1; k <= NT; ++k) D.FHBTIME(k) *= c.mult;
    if (c.print > 0) {
        fhb_out(IOUT, " " + iw(NT, 5) + " TIMES FOR SPECIFYING FLOWS AND HEADS:");
        std::vector<fio::FValue> nums, times;
        for (int k = 1; k <= NT; ++k) {
            nums.emplace_back(k);
            times.emplace_back(D.FHBTIME(k));
        }
        for (const auto& r : fio::format_records(fio::cached_format("(16X,I8,4I12)"), nums)) fhb_out(IOUT, r);
        // Five columns of 12 characters make 60, the widest line of times.
        fhb_out(IOUT, std::string(17, ' ') + std::string(static_cast<std::size_t>(std::min(12 * NT, 60)), '-'));
        for (const auto& r : fio::format_records(fio::cached_format("(17X,5G12.4)"), times)) fhb_out(IOUT, r);
    }
    // Collected in a flag so that a list with both errors gets both messages before the run stops.
    bool bad = false;
    if (D.FHBTIME(1) != 0.0f) {
        fhb_out(IOUT, " STARTING TIME FOR SPECIFIED FLOWS AND HEADS MUST BE ZERO. ABORTING.");
        bad = true;
    }
    for (int k = 2; k <= NT; ++k) {
        // Equal times are refused as well as falling ones, since the values are taken between
        // neighbouring times and need an interval of some length.
        if (D.FHBTIME(k) <= D.FHBTIME(k - 1)) {
            fhb_out(IOUT, " TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING.");
            bad = true;
            break;
        }
    }
    if (bad) bnd::stop_reading(IOUT, c.unit, "TIMES");
}

// Specified-flow cells with their rates and auxiliary values.
void fhb_ar_flow_cells(int IN, int IOUT, GLOBAL::GLOBAL_DATA& G, GWFFHBMODULE_DATA& D) {
    const int NT = D.NFHBTIME;
    static constexpr FhbListHeading kFlows{" CELL INDICIES AND SPECIFIED-FLOW RATES WILL BE READ ON UNIT", ". RATES WILL",
                                           "(' BE MULTIPLIED BY',G12.4,'.')",
                                           " LAYER  ROW  COL IAUX              FLOW RATES"};
    const FhbControl c = read_cells(IN, IOUT, kFlows, D.NFHBFLOW, NT, D.FHBFCELL, D.FHBFVAL, G);
    // Comes before the printing, so the listing shows the rates as they stand after this step.
    PEST1ALPHA_FLOWS(D.FHBFCELL, D.FHBFVAL, D.NFHBFLOW, NT, IOUT);
    if (c.print > 0) {
        for (int i = 1; i <= D.NFHBFLOW; ++i) print_cell(IOUT, D.FHBFCELL, i, D.FHBFVAL, 0, NT);
    }
    // The auxiliary lists follow the flow list in the file, so they are read after it whether or
    // not the cells were printed.
    read_aux_lists(IN, IOUT, D.NFHBAUXF, &D.FHBAUXNAME[0], "SPECIFIED-FLOW", D.NFHBFLOW, NT, D.FHBFCELL, D.FHBFVAL);
}

// Specified-head cells with their heads and auxiliary values; they become
// constant-head cells, except in inactive cells, where they are ignored.
void fhb_ar_head_cells(int IN, int IOUT, GLOBAL::GLOBAL_DATA& G, GWFFHBMODULE_DATA& D) {
    const int NT = D.NFHBTIME;
    static constexpr FhbListHeading kHeads{" CELL INDICIES AND SPECIFIED-HEAD VALUES WILL BE READ ON UNIT",
                                           ". HEAD VALUES", "(' WILL BE MULTIPLIED BY',G12.4,'.')",
                                           " LAYER  ROW  COL IAUX             HEAD VALUES"};
    const FhbControl c = read_cells(IN, IOUT, kHeads, D.NFHBHEAD, NT, D.FHBHCELL, D.FHBHVAL, G);
    for (int i = 1; i <= D.NFHBHEAD; ++i) {
        const int l = D.FHBHCELL(1, i), r = D.FHBHCELL(2, i), col = D.FHBHCELL(3, i);
        // A reference, so the change of sign below is made in the grid's IBOUND itself.
        int& ib = G.IBOUND(col, r, l);
        if (ib == 0) {
            fhb_out(IOUT, " SPECIFIED-HEAD VALUE IGNORED AT ROW" + iw(r, 5) + ", COLUMN" + iw(col, 5) + ", AND LAYER" +
                          iw(l, 5) + ".");
            // The mark makes GWF2FHB7AD pass this cell over, so that no head is written into an
            // inactive cell. Its values stay in the table and keep the numbering of the list.
            D.head_ignored[static_cast<std::size_t>(i - 1)] = 1;
            continue;
        }
        // Keeps the size of the number and forces the sign: 3 becomes -3, and -3 stays as it is,
        // so a cell listed twice or already of constant head is unharmed.
        ib = -std::abs(ib);
        if (c.print > 0) print_cell(IOUT, D.FHBHCELL, i, D.FHBHVAL, 0, NT);
    }
    // The heads' auxiliary names follow the five places of the flows'.
    read_aux_lists(IN, IOUT, D.NFHBAUXH, &D.FHBAUXNAME[5], "SPECIFIED-HEAD", D.NFHBHEAD, NT, D.FHBHCELL, D.FHBHVAL);
}

}  // namespace

void SGWF2FHB7PSV(int IGRID) { fhb_records.save(IGRID); }

void SGWF2FHB7PNT(int IGRID) { fhb_records.point(IGRID); }

void GWF2FHB7DA(int IGRID) { fhb_records.release(IGRID); }

// Reads the whole input into a local record and stores it at the very end. The unit is passed by
// reference because a file without cells switches the package off by setting it to zero.
void GWF2FHB7AR(int& IUNIT, int IGRID) {
    auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    const int IN = IUNIT;
    GWFFHBMODULE_DATA D;
    // Ten places, five for flows and five for heads, whatever number the file defines.
    D.FHBWEIGHT.allocate(10);
    D.FHBWEIGHT.fill(0.0f);
    D.FHBAUXNAME.fill(std::string(16, ' '));

    fhb_out(IOUT, "");
    fhb_out(IOUT, " FHB1 -- FLOW AND HEAD BOUNDARY PACKAGE, VERSION 1, INPUT READ FROM" + iw(IN, 3));
    read_values(IN, {&D.NFHBTIME, &D.NFHBFLOW, &D.NFHBHEAD, &D.IFHBSTEADY, &D.IFHBSAVE, &D.NFHBAUXF, &D.NFHBAUXH});

    if (D.NFHBFLOW < 1 && D.NFHBHEAD < 1) {
        fhb_out(IOUT, " SPECIFIED FLOW AND HEAD BOUNDARY OPTION CANCELLED.");
        fhb_out(IOUT, " NO BOUNDARY CELLS WERE SPECIFIED.");
        // Returns before anything is stored for this grid, so the caller must look at the unit
        // before it calls the other routines of the package.
        IUNIT = 0;
        return;
    }
    const int NT = D.NFHBTIME;
    // At least one time is required, because element 1 of the times and values is used without a
    // further test.
    if (NT < 1) {
        fhb_out(IOUT, " SIMULATION ABORTING.  NOT ENOUGH TIMES SPECIFIED FOR FHB1 PACKAGE.");
        bnd::stop_reading(IOUT, IN, "FIRST RECORD");
    }
    if (NT == 1) {
        fhb_out(IOUT, "  SPECIFIED FLOW AND HEAD VALUES WILL REMAIN CONSTANT FOR ENTIRE SIMULATION.");
    } else {
        fhb_out(IOUT, " TOTAL OF" + iw(NT, 5) + " TIMES WILL BE USED TO DEFINE VARIATIONS IN FLOW AND HEAD.");
    }
    fhb_out(IOUT, " FLOW WILL BE SPECIFIED AT A TOTAL OF" + iw(D.NFHBFLOW, 5) + " CELLS.");
    fhb_out(IOUT, " HEAD WILL BE SPECIFIED AT A TOTAL OF" + iw(D.NFHBHEAD, 5) + " CELLS.");
    if (G.ISIMTYP != 0) {
        fhb_out(IOUT, " FHB STEADY-STATE OPTION FLAG WILL BE IGNORED,");
        fhb_out(IOUT, " AT LEAST ONE STRESS PERIOD IS TRANSIENT.");
    } else if (D.IFHBSTEADY == 0) {
        fhb_out(IOUT, " FLOW, HEAD, AND AUX VARIABLES AT TIME=0 WILL BE ");
        fhb_out(IOUT, " USED IN STEADY-STATE SIMULATIONS.");
    } else {
        fhb_out(IOUT, " FLOW, HEAD, AND AUX VARIABLES WILL BE INTERPOLATED");
        fhb_out(IOUT, " IN SIMULATIONS.");
    }
    if (D.IFHBSAVE > 0) fhb_out(IOUT, " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT" + iw(D.IFHBSAVE, 3));
    package_file::check_budget_unit(D.IFHBSAVE, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (IFHBCB)");
    if (D.IFHBSAVE < 0) fhb_out(IOUT, " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0");
    // The auxiliary tables have room for five variables of each kind; a
    // negative count would size them below nothing.
    if (D.NFHBAUXF > kFhbMaxAux || D.NFHBAUXH > kFhbMaxAux || D.NFHBAUXF < 0 || D.NFHBAUXH < 0) {
        fhb_out(IOUT, " ABORTING. A MAXIMUM OF 5 AUXILIARY VARIABLES CAN BE DEFINED BY FHB.");
        bnd::stop_reading(IOUT, IN, "FIRST RECORD");
    }
    // The name lines of flows come before those of heads in the file. Heads begin at slot 6 even
    // when fewer than five flow variables are defined.
    read_aux_names(IN, IOUT, D, D.NFHBAUXF, 1, "SPECIFIED-FLOW");
    read_aux_names(IN, IOUT, D, D.NFHBAUXH, 6, "SPECIFIED-HEAD");

    // Needs the counts checked above and must precede the reads below, which write straight into
    // these tables.
    fhb_ar_allocate(IN, IOUT, D);

    fhb_ar_times(IN, IOUT, D);

    // A kind without cells has no list in the file, so not even its control record may be read.
    if (D.NFHBFLOW > 0) fhb_ar_flow_cells(IN, IOUT, G, D);

    if (D.NFHBHEAD > 0) fhb_ar_head_cells(IN, IOUT, G, D);

    // Moved rather than copied, which hands over the tables without duplicating them.
    fhb_records.fresh() = std::move(D);
    SGWF2FHB7PSV(IGRID);
}

// Sets the rates, heads and auxiliary values of the coming step. Formulate and budget only use
// what is stored here, so this must run for a step before they do.
void GWF2FHB7AD(int IGRID) {
    SGWF2FHB7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    auto& D = *GWFFHBMODULE::g;
    const int NT = D.NFHBTIME;
    const auto T = [&](int k) { return D.FHBTIME(k); };

    // Without variation in time the first listed value serves every step. This holds for a single
    // time and for an all-steady run whose flag asks for the values at time zero.
    if ((G.ISIMTYP == 0 && D.IFHBSTEADY == 0) || NT == 1) {
        for (int i = 1; i <= D.NFHBFLOW; ++i) {
            D.FHBFCUR(1, i) = D.FHBFVAL(1, i);
            // The first time of variable j stands in row j x NT + 1: with 4 times, variable 2
            // starts at row 9. Row 2 of the current values is skipped, as it is filled by the
            // budget.
            for (int j = 1; j <= D.NFHBAUXF; ++j) D.FHBFCUR(j + 2, i) = D.FHBFVAL(j * NT + 1, i);
        }
        for (int i = 1; i <= D.NFHBHEAD; ++i) {
            if (D.head_ignored[static_cast<std::size_t>(i - 1)] == 0) {
                const int l = D.FHBHCELL(1, i), r = D.FHBHCELL(2, i), c = D.FHBHCELL(3, i);
                // New and previous head get the same value, so the two arrays agree at this cell
                // when the step begins.
                G.HNEW(c, r, l) = static_cast<double>(D.FHBHVAL(1, i));
                G.HPREV(c, r, l) = D.FHBHVAL(1, i);
            }
            // Auxiliary values are set for ignored heads too, which keeps one column for each
            // listed cell.
            for (int j = 1; j <= D.NFHBAUXH; ++j) D.FHBHAUX(j, i) = D.FHBHVAL(j * NT + 1, i);
        }
        return;
    }

    const float te = B.TOTIM;
    // The step runs from tb to te: a total time of 30 with a length of 10 gives 20 to 30.
    const float tb = B.TOTIM - B.DELT;
    for (int i = 1; i <= D.NFHBFLOW; ++i) {
        // A flow is formed from the whole interval tb to te, while a head below is taken at its
        // end te.
        D.FHBFCUR(1, i) = gwf2fhb7::step_mean(T, [&](int k) { return D.FHBFVAL(k, i); }, NT, tb, te, B.DELT);
    }
    for (int j = 1; j <= D.NFHBAUXF && D.NFHBFLOW > 0; ++j) {
        // Example: with the step from 10 to 20, a weight of 0 gives x = 10, 0.5 gives 15 and 1
        // gives 20.
        const float x = B.TOTIM - (1.0f - D.FHBWEIGHT(j)) * B.DELT;
        // The position in the list of times depends on x alone, so it is found once and used for
        // all the cells.
        const int k2 = gwf2fhb7::upper_index(T, NT, x);
        for (int i = 1; i <= D.NFHBFLOW; ++i) {
            D.FHBFCUR(j + 2, i) = gwf2fhb7::value_at(T, [&](int k) { return D.FHBFVAL(j * NT + k, i); }, k2, x);
        }
    }
    if (D.NFHBHEAD > 0) {
        const int k2 = gwf2fhb7::upper_index(T, NT, te);
        for (int i = 1; i <= D.NFHBHEAD; ++i) {
            if (D.head_ignored[static_cast<std::size_t>(i - 1)] != 0) continue;
            const float h = gwf2fhb7::value_at(T, [&](int k) { return D.FHBHVAL(k, i); }, k2, te);
            const int l = D.FHBHCELL(1, i), r = D.FHBHCELL(2, i), c = D.FHBHCELL(3, i);
            G.HNEW(c, r, l) = static_cast<double>(h);
            G.HPREV(c, r, l) = h;
        }
        for (int j = 1; j <= D.NFHBAUXH; ++j) {
            // The weights of the head variables start at slot 6, so variable 2 uses slot 7.
            const float x = B.TOTIM - (1.0f - D.FHBWEIGHT(j + 5)) * B.DELT;
            const int kx = gwf2fhb7::upper_index(T, NT, x);
            for (int i = 1; i <= D.NFHBHEAD; ++i) {
                D.FHBHAUX(j, i) = gwf2fhb7::value_at(T, [&](int k) { return D.FHBHVAL(j * NT + k, i); }, kx, x);
            }
        }
    }
}

void GWF2FHB7FM(int IGRID) {
    SGWF2FHB7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& D = *GWFFHBMODULE::g;
    for (int i = 1; i <= D.NFHBFLOW; ++i) {
        const int l = D.FHBFCELL(1, i), r = D.FHBFCELL(2, i), c = D.FHBFCELL(3, i);
        // A positive rate is an inflow and is subtracted: 5 into the cell lowers RSIDE by 5. It
        // does not depend on the head, so HCOEF is untouched. A cell listed twice receives both
        // rates.
        if (G.IBOUND(c, r, l) > 0) G.RSIDE(c, r, l) -= D.FHBFCUR(1, i);
    }
}

void GWF2FHB7BD(int KSTP, int KPER, int IGRID) {
    SGWF2FHB7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    auto& D = *GWFFHBMODULE::g;
    const bnd::Save mode = bnd::saving_mode(D.IFHBSAVE, B.ICBCFL);
    if (mode == bnd::Save::Compact) {
        // This header announces one record for each listed flow cell, so the loop below must write
        // exactly that many, with a zero for cells that take no flow.
        UBDSV2(KSTP, KPER, kFhbBudLabel, D.IFHBSAVE, G.NUMCOL, G.NUMROW, G.NLAY, D.NFHBFLOW, G.IOUT, B.DELT, B.TPERIOD,
               B.TOTIM);
    }
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2FHB7BD");
    vesk::Array<double, 3>& cells = *terms;
    cells.fill(0.0);
    double ratin = 0.0, ratout = 0.0;
    for (int i = 1; i <= D.NFHBFLOW; ++i) {
        const int l = D.FHBFCELL(1, i), r = D.FHBFCELL(2, i), c = D.FHBFCELL(3, i);
        float q = 0.0f;
        if (G.IBOUND(c, r, l) > 0) {
            q = D.FHBFCUR(1, i);
            if (mode == bnd::Save::List) {
                fhb_out(G.IOUT, fhb_fmt("('0',A,'   PERIOD',I3,'   STEP',I3,' SEQ NO',I4,'   LAYER',I3,'   ROW ',I4,"
                                "'   COL',I4,'   RATE',G15.7)",
                                {kFhbBudLabel, KPER, KSTP, i, l, r, c, q}));
            }
            // Added rather than assigned because a cell may appear more than once in the list.
            // Entries of 5 and -2 in one cell leave 3 here but count as 5 in and 2 out in the
            // totals.
            cells(c, r, l) += static_cast<double>(q);
            if (q >= 0.0f) {
                ratin += static_cast<double>(q);
            } else {
                ratout -= static_cast<double>(q);
            }
        }
        // Stands outside the test of IBOUND so that skipped cells are written too and the number
        // of records matches the header.
        if (mode == bnd::Save::Compact) UBDSVA(D.IFHBSAVE, G.NUMCOL, G.NUMROW, c, r, l, q);
        // Keeps the rate that was really applied, which is zero in a cell that is not of variable
        // head, beside the specified rate in row 1.
        D.FHBFCUR(2, i) = q;
    }
    // The full array can be written only after the loop, when all entries of each cell have been
    // added up.
    if (mode == bnd::Save::Full && D.NFHBFLOW > 0) {
        UBUDSV(KSTP, KPER, kFhbBudLabel, D.IFHBSAVE,
               std::span<const double>(cells.data(), static_cast<std::size_t>(cells.size())), G.NUMCOL, G.NUMROW,
               G.NLAY, G.IOUT);
    }
    // Reached even when the package has heads but no flows; the entry then carries zero totals.
    gwf2bas7::add_budget_entry(B, G.IOUT, ratin, ratout, kFhbBudLabel);
}

lmt7::BoundaryGroup LMT7FHB7(int IGRID) {
    SGWF2FHB7PNT(IGRID);
    const auto& D = *GWFFHBMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    std::vector<lmt7::ListEntry> e;
    for (int l = 1; l <= D.NFHBFLOW; ++l) {
        const int k = D.FHBFCELL(1, l), i = D.FHBFCELL(2, l), j = D.FHBFCELL(3, l);
        if (!lmt7::in_grid(G, k, i, j)) continue;
        // A flow cell that is no longer of variable head stays in the group with a rate of zero,
        // so the entries keep their number and order. The rates are those set by the last
        // GWF2FHB7AD call.
        e.push_back({k, i, j, G.IBOUND(j, i, k) > 0 ? D.FHBFCUR(1, l) : 0.0f});
    }
    return lmt7::list_group("FHB", e);
}
