// Streamflow routing input: header and options, reach records, segment
// records, the segment data of a stress period, and the per-grid records of
// the module data.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "layer_cells.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "vesk_pest.hpp"
#include "vuv7mpiutl.hpp"
#include "vesk_int.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;
using namespace sfr_detail;

// Keeps one record per grid and makes GWFSFRMODULE::g point at the current one. Set-up fills the
// record that fresh() hands out and files it under its grid number at the end; the budget step
// selects it again by that number before it touches any module data.
grid_store::GridStore<GWFSFRMODULE_DATA> sfr_records{GWFSFRMODULE::g};


// An optional sign followed by nothing but digits: "12" and "-3" pass, while "", "+" and "1.5"
// fail. read_options takes the first word that passes as the start of item 1. The size of the
// number is not tested here.
bool reads_as_integer(const std::string& w) {
    if (w.empty()) return false;
    std::size_t p = (w[0] == '-' || w[0] == '+') ? 1 : 0;
    if (p >= w.size()) return false;
    for (; p < w.size(); ++p) {
        if (w[p] < '0' || w[p] > '9') return false;
    }
    return true;
}

// Allocates what depends only on the counts of item 1. It runs before settle_unsat_sizes, so an
// array sized by NUZRCH, NUZCOL or NUZWAVE can't be allocated here: those values are not final
// yet.
void allocate_first_group(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    // A network without reaches or segments still gets arrays of one column. The sweeps run to
    // NSTRM and NSS, not to these dimensions, so the spare column is not visited.
    D.NSTRMDIM = std::max(D.NSTRM, 1);
    D.NSSDIM = std::max(D.NSS, 1);
    const int nr = D.NSTRMDIM, ns = D.NSSDIM, nrows = D.NSEGROWS;
    auto zero = [](auto& a, auto... n) {
        a.allocate(n...);
        a.fill(0);
    };
    zero(D.RCHREAL, 31, nr);
    zero(D.RCHINT, 6, nr);
    zero(D.RCHSTGSUB, nr, D.NSUBSTEP);
    zero(D.RCHWIDSUB, nr, D.NSUBSTEP);
    zero(D.RCHPERSUB, nr, D.NSUBSTEP);
    zero(D.SFRUZCELL, G.NUMCOL, G.NUMROW);
    zero(D.SEGREAL, 27, nrows);
    zero(D.SEGINT, 4, nrows);
    zero(D.SEGDIV, 2, nrows);
    zero(D.LKDQTAB, 200, ns);
    zero(D.LKQTAB, 200, ns);
    zero(D.LKSTGTAB, 200, ns);
    // One column for each segment, one for each inflow file and one more: 3 segments and 2 files
    // give 6 columns. MXTABROW is 0 when no TABFILES option was given, hence the lower bound of 1.
    zero(D.TABFLOW, std::max(D.MXTABROW, 1), ns + D.NTABFILE + 1);
    zero(D.TABTIME, std::max(D.MXTABROW, 1), ns + D.NTABFILE + 1);
    zero(D.TABIDX, 3, ns + D.NTABFILE);
    zero(D.SEGOUT, nrows);
    zero(D.RCHFLWSAV, 5, nr);
}

// Needs the sizes that settle_unsat_sizes leaves behind, and has to run before the reach and
// segment records are read, because those go into these arrays. With the unsaturated zone off, the
// arrays sized by NUZRCH hold a single entry.
void allocate_second_group(GWFSFRMODULE_DATA& D) {
    auto zero = [](auto& a, auto... n) {
        a.allocate(n...);
        a.fill(0);
    };
    zero(D.WCSAT, D.NUZRCH);
    zero(D.WCRES, D.NUZRCH);
    zero(D.WCINIT, D.NUZRCH);
    zero(D.BCEPS, D.NUZRCH);
    zero(D.UZKVERT, D.NUZRCH);
    zero(D.XSECT, 16, D.NSEGROWS);
    zero(D.QDWTAB, D.NQDWTAB, D.NSEGROWS);
    zero(D.NSEGDEF, D.NSSDIM);
    zero(D.SEGFLWOUT, D.NSSDIM);
    zero(D.SEGDIVQ, D.NSSDIM);
    // Entries 1 to 3 are cumulative volumes and rely on this zero start: each budget call clears
    // entries 4 to 10 before its sweep, but adds to the volumes of the earlier steps.
    zero(D.SUZBUD, 10);
}

// The per-wave arrays are the large ones: NUZCOL 2, NTRLWAVE 10 and NSFRSETS 30 give 600 rows for
// each reach in every one of them. NUZQDIM must be set before the call, as it sizes FLBTHOLD,
// which the budget step indexes by reach.
void allocate_last_group(GWFSFRMODULE_DATA& D) {
    auto zero = [](auto& a, auto... n) {
        a.allocate(n...);
        a.fill(0);
    };
    const int nc = D.NUZCOL, nu = D.NUZRCH, nw = D.NUZWAVE;
    zero(D.FLBTHOLD, D.NUZQDIM);
    // The arrays of one shape and element type are filled through a list of pointers. Such a list
    // needs a single pointer type, which is why the integer arrays are handled apart from the
    // double ones.
    for (auto* a : {&D.UZCRECH, &D.UZCSTOR, &D.UZCWET, &D.UZCINFIL, &D.UZCDSTOR, &D.UZCOLDQ, &D.UZCWIDTH}) {
        zero(*a, nc, nu);
    }
    zero(D.NUZCWAVE, nc, nu);
    for (auto* a : {&D.WVDEPTH, &D.WVDEPTH0, &D.WVTHETA, &D.WVTHETA0, &D.WVSPEED, &D.WVSPEED0, &D.WVFLUX,
                    &D.WVFLUX0}) {
        zero(*a, nw, nu);
    }
    for (auto* a : {&D.WVLEAD, &D.WVLEAD0, &D.WVNFOL, &D.WVNFOL0}) zero(*a, nw, nu);
    zero(D.UZWVMARK, nw);
    zero(D.SFRUZA, D.SFRUZN, nu);
    zero(D.SFRUZB, D.SFRUZN, nu);
    zero(D.SFRUZC, D.SFRUZN, nu);
    zero(D.RCHLEAK8, D.NSTRMDIM);
    zero(D.RCHRHS8, D.NSTRMDIM);
    zero(D.RCHHOLD, D.NSTRMDIM);
    // One entry more than there are reaches, since a vector counts from 0 and reaches count from
    // 1; entry 0 stays unused.
    D.SWING.assign(static_cast<std::size_t>(D.NSTRMDIM) + 1, GWFSFRMODULE::ReachSwing{});
}

}  // namespace

namespace sfr_detail {


// The edit descriptors of f take the values of v in order, so a value added to a line needs its
// descriptor too. listing_line follows this rule by switching to a longer format whenever it
// appends a column.
std::string fmt(const char* f, const std::vector<fio::FValue>& v) {
    return fio::format_string(fio::cached_format(f), v);
}

// Fills the fields the targets point to from a list-directed read. A nonzero status goes to
// fio::fatal with the reader's own message, or with the general text of the status when that
// message is empty.
void read_list(int in, const std::vector<fio::FTarget>& t) {
    fio::UnitRecordSource src(in);
    std::string err;
    if (const int ios = fio::read_list(src, t, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// The caller writes the particular reason to the listing first; this only adds the closing message
// with the package's name and the input unit.
void stop_input(int in) {
    const auto& G = *GLOBAL::g;
    bnd::stop_reading(G.IOUT, in, "STREAMFLOW-ROUTING INPUT");
}

void stop_blank() { USTOP(" "); }

// Checks the streambed bottom of reach L against the bottom of its cell and returns 1 when it lies
// lower. ierr is read here but not set, so the caller has to carry the result into it between
// reaches; otherwise the table heading is repeated for each bad reach and an early error is
// forgotten at the last one.
int ICHKSTRBOT(int laythd, int L, int& ierr, int iout) {
    const auto& G = *GLOBAL::g;
    const auto& D = *GWFSFRMODULE::g;
    const int k = D.RCHINT(1, L), i = D.RCHINT(2, L), j = D.RCHINT(3, L);
    int result = 0;
    // Reaches in layers with laythd below 1, and in cells that are inactive or have a constant
    // head (IBOUND below 1), pass without a check.
    if (laythd >= 1 && G.IBOUND(j, i, k) >= 1) {
        const float cellbot = G.ZBOT(j, i, G.LAYBOT(k));
        // Equal altitudes pass; the small margin only absorbs rounding. A streambed bottom at 10.0
        // over a cell bottom at 10.5 gives -0.5 and is reported.
        if (D.RCHREAL(4, L) - cellbot < -1.0e-12f) {
            if (ierr == 0) {
                listing_out::line(iout, " ");
                listing_out::line(iout, " REACHES WITH ALTITUDE ERRORS:");
                listing_out::line(iout, "   LAY    ROW    COL    SEG  REACH      STR.ELEV.      CELL-BOT.");
            }
            listing_out::line(iout, fmt("(5I7,2F15.7)", {k, i, j, D.RCHINT(4, L), D.RCHINT(5, L), D.RCHREAL(4, L), cellbot}));
            result = 1;
        }
    }
    // The run ends at the last reach rather than at the first bad one, so that the listing shows
    // every altitude error at once. This works only when the caller visits the reaches up to
    // NSTRM. The last reach's own result is tested as well, since ierr can't include it yet.
    if (L == D.NSTRM && (ierr == 1 || result == 1)) {
        listing_out::line(iout, " MODEL STOPPING DUE TO REACH ALTITUDE ERROR");
        stop_blank();
    }
    return result;
}

}  // namespace sfr_detail

void SGWF2SFR7PSV(int IGRID) { sfr_records.save(IGRID); }
void SGWF2SFR7PNT(int IGRID) { sfr_records.point(IGRID); }
void GWF2SFR7DA(int IGRID, water_link::WaterLink& W) {
    sfr_records.release(IGRID);
    // The link holds pointers to arrays inside the record that has just been released. Clearing it
    // keeps the lakes and the unsaturated-zone package from following them.
    W.segments = {};
}

namespace {

// The option lines before item 1 (and the options of its first line): a
// word that reads as a number starts item 1. True when reaches carry their
// own unsaturated-zone properties (REACHINPUT).
bool read_options(GWFSFRMODULE_DATA& D, std::string& line, int IN, int IOUT, const std::string& label) {
    bool reachinput = false;
    for (;;) {
        // The words are taken afresh on each turn, because URDCOM replaces the text of the line at
        // the end of the loop.
        vuv7mpiutl::Words w{line, IOUT, IN};
        const std::string word = w.next(1);
        if (word == "OPTIONS") {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " PROCESSING " + label + " OPTIONS");
        } else if (word == "REACHINPUT") {
            reachinput = true;
            listing_out::line(IOUT, "  Some stream information will be read by reach. This option replaces NSTRM<0");
            // TRANSROUTE and TABFILES may also follow on the REACHINPUT line itself. The first
            // word that is neither of them ends this scan, and the rest of the line is left
            // unread.
            for (;;) {
                const std::string more = w.next(1);
                if (more == "TRANSROUTE") {
                    D.IROUTKEY = 1;
                    listing_out::line(IOUT, "");
                    listing_out::line(IOUT, " TRANSIENT ROUTING IN STREAMS ");
                    listing_out::line(IOUT, "IS ACTIVE");
                    listing_out::line(IOUT, "");
                } else if (more == "TABFILES") {
                    // Two numbers in a fixed order: "TABFILES 3 100" gives 3 files of at most 100
                    // rows. Negative values count as 0.
                    D.NTABFILE = std::max(w.next_int(), 0);
                    D.MXTABROW = std::max(w.next_int(), 0);
                    listing_out::line(IOUT, fmt("(1X,I10,' Specified inflow files will be read with a maximum of ',I10,"
                                  "' row entries per file')",
                                  {D.NTABFILE, D.MXTABROW}));
                } else {
                    break;
                }
            }
        } else if (word == "TRANSROUTE") {
            D.IROUTKEY = 1;
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " TRANSIENT ROUTING IN STREAMS IS ACTIVE");
            listing_out::line(IOUT, "");
        } else if (word == "TABFILES") {
            D.NTABFILE = std::max(w.next_int(), 0);
            D.MXTABROW = std::max(w.next_int(), 0);
            listing_out::line(IOUT, fmt("(1X,I10,' Specified inflow files will be read with a maximum of ',I10,"
                          "' row entries per file')",
                          {D.NTABFILE, D.MXTABROW}));
        } else if (word == "LOSSFACTOR") {
            listing_out::line(IOUT, "");
            // The budget step multiplies the streambed conductivity of a reach above the
            // unsaturated zone by this factor, and only while the stage stands above the head in
            // the cell.
            D.STRLOSSFAC = w.next_real();
            listing_out::line(IOUT, fmt("('Stream loss will be calculated as a factor of the streambed hydraulic conductivity. '"
                          ",'Multiplication factor is equal to ',E20.10)",
                          {D.STRLOSSFAC}));
        } else if (word == "END") {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " END PROCESSING " + label + " OPTIONS");
            // END has a line of its own, so the next one is read before leaving. On return the
            // line therefore holds item 1, just as it does when a number ends the options.
            URDCOM(IN, IOUT, line);
            break;
        } else if (reads_as_integer(word)) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " END PROCESSING " + label + " OPTIONS");
            // No further line is read here: the number is already the first word of item 1, and
            // read_item1 starts again from the front of the same line.
            break;
        } else {
            package_file::stop_in_file(IN, IOUT, "Invalid " + label + " Option: " + word);
        }
        URDCOM(IN, IOUT, line);
    }
    return reachinput;
}

// Item 1: the counts, the constants and the options of the reaches and of
// routing. Returns the number of segments defined by parameters; iface is
// set when the reach records end in IFACE.
int read_item1(GWFSFRMODULE_DATA& D, std::string& line, int IN, int IOUT, bool bcf, bool reachinput, bool& iface) {
    vuv7mpiutl::Words w{line, IOUT, IN};
    // Kept in a local variable until its sign has been used: a negative count asks for the
    // alternate input, as REACHINPUT does, and NSTRM itself then takes the magnitude.
    int nstrm = w.next_int();
    D.NSS = w.next_int();
    D.NSFRPAR = w.next_int();
    int nparseg = w.next_int();
    D.CMANN = w.next_real();
    D.DLEAK = w.next_real();
    D.ISFRCB = w.next_int();
    D.ISFRLST = w.next_int();
    // The units the package writes to: the leakage's save unit, and the
    // copy of the stream listing, or for a negative value the save of the
    // streamflow out on the unit of its magnitude.
    package_file::check_output_unit(D.ISFRCB, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (ISFRCB)");
    package_file::check_output_unit(D.ISFRLST < 0 ? -static_cast<long long>(D.ISFRLST) : D.ISFRLST, IN, IOUT,
                                    D.ISFRLST < 0 ? "THE FILE OF STREAMFLOW OUT (ISFRLST)"
                                                  : "THE FILE OF THE STREAM LISTING (ISFRLST)");
    // Every reach, segment and parameter takes a line of the file further
    // on: counts beyond it are refused before the arrays are sized by them.
    package_file::check_count_fits(vesk::wide_abs(nstrm), IN, IOUT, "NSTRM");
    package_file::check_count_fits(D.NSS, IN, IOUT, "NSS");
    package_file::check_count_fits(D.NSFRPAR, IN, IOUT, "NSFRPAR");
    package_file::check_count_fits(nparseg, IN, IOUT, "NPARSEG");
    const bool alternate = nstrm < 0 || reachinput;
    D.NSTRM = std::abs(nstrm);
    if (alternate) {
        if (D.NSFRPAR > 0) {
            listing_out::line(IOUT, " ");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, "KEYWORD \"REACHINPUT\" IS SPECIFIED AND NSFRPAR IS GREATER THAN  ZERO ");
            listing_out::line(IOUT, "  ALTERNATE SFR7 OPTIONS DO NOT SUPPORT PARAMETERS--PROGRAM STOPPING ");
            listing_out::line(IOUT, "");
            stop_blank();
        }
        D.ISFROPT = w.next_int();
        // Only options above 1 are followed by the three unsaturated-zone numbers. Reading them
        // for option 0 or 1 would swallow the routing numbers that come next on the line.
        if (D.ISFROPT > 1) {
            D.IUNSAT = 1;
            D.NTRLWAVE = w.next_int();
            D.NUZCOL = w.next_int();
            D.NSFRSETS = w.next_int();
        }
    }
    // IROUTOPT is on the line only when TRANSROUTE was given. The defaults are set first, so a
    // value of 0 or less leaves one sub-step, a weight of 1 and the smallest tolerance.
    if (D.IROUTKEY == 1) {
        D.IROUTOPT = w.next_int();
        D.NSUBSTEP = 1;
        D.WGTSTOR = 1.0f;
        D.FLOWTOL = 1.0e-6f;
        if (D.IROUTOPT > 0) {
            D.NSUBSTEP = std::max(w.next_int(), 1);
            D.WGTSTOR = w.next_real();
            D.FLOWTOL = w.next_real();
            // A weight outside 0 to 1 is replaced by 1 and not by the nearer limit: both 1.2 and
            // -0.1 become 1, while 0.5 stays.
            if (D.WGTSTOR < 0.0f || D.WGTSTOR > 1.0f) D.WGTSTOR = 1.0f;
            D.FLOWTOL = std::max(D.FLOWTOL, 1.0e-6f);
        }
    }
    D.NSS = std::max(D.NSS, 0);
    // Without parameters the count of parameter segments is dropped, whatever the file says, so
    // that it adds no rows to the segment arrays.
    if (D.NSFRPAR < 1) {
        D.NSFRPAR = 0;
        nparseg = 0;
    }
    nparseg = std::max(nparseg, 0);
    // The reach records hold one set of columns per option; an option
    // outside 0 to 5 has none, so it is refused rather than read as nothing.
    if (D.ISFROPT < 0 || D.ISFROPT > 5) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, fmt("(1X,'ISFROPT IS',I6,': IT MUST BE 0 TO 5')", {D.ISFROPT}));
        stop_input(IN);
    }
    // Options 2 and 4 take the vertical conductivity from the layer-flow package, which set-up
    // does only for Lpf and Huf. With Bcf the reach records have to supply it, as under options 3
    // and 5.
    if (bcf && (D.ISFROPT == 2 || D.ISFROPT == 4)) {
        listing_out::line(IOUT, " ");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "If the BCF Package is used and unsaturated flow is active then ISFROPT must equal 3 or 5. "
                  "--PROGRAM STOPPING ");
        listing_out::line(IOUT, "");
        stop_blank();
    }
    // Segments in use and those defined by parameters share the segment arrays: NSS 5 and 3
    // parameter segments give 8 rows.
    D.NSEGROWS = std::max(D.NSS + nparseg, 1);
    {
        // IFACE has to be looked for last, since how many numbers stand before it depends on the
        // options above.
        std::string word = w.next(1);
        if (word == "IFACE") {
            iface = true;
            listing_out::line(IOUT, " IFACE values will be read from reach records");
        }
    }
    D.NQDWTAB = 150;
    if (D.IUNSAT == 1 && (D.NUZCOL < 1 || D.NSFRSETS < 1)) {
        // Both divide the widths and bound the waves of a reach.
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, fmt("(1X,'NUZCOL (',I6,') AND NSFRSETS (',I6,') MUST BE AT LEAST 1')", {D.NUZCOL, D.NSFRSETS}));
        stop_input(IN);
    }
    return nparseg;
}

// The listing of item 1.
void print_item1(const GWFSFRMODULE_DATA& D, int IOUT, int nparseg) {
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, fmt("(' NUMBER OF STREAM REACHES IS',I5)", {D.NSTRM}));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, fmt("(' NUMBER OF STREAM SEGMENTS IS',I5)", {D.NSS}));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, fmt("(' NUMBER OF STREAM PARAMETERS IS',I5)", {D.NSFRPAR}));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, fmt("(' NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS',I15)", {nparseg}));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, fmt("(' MAXIMUM ERROR FOR STREAM LEAKAGE RATES IS',1P,E10.2)", {D.DLEAK}));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, fmt("(' CONSTANT FOR MANNINGS EQUATION IS',1P,E12.4)", {D.CMANN}));
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    if (D.ISFROPT == 1) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " USING DATA INPUT MODIFIED FROM ORIGINAL SFR PROGRAM FOR FARM PACKAGE");
    } else if (D.ISFROPT > 1) {
        // This reports the option as it was read. The listing is printed before
        // settle_unsat_sizes, which may still switch the unsaturated flow off when there are no
        // trailing waves.
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " OPTION FOR UNSATURATED FLOW BENEATH STREAMBEDS IS ACTIVE ");
        listing_out::line(IOUT, "");
    }
    if (D.ISFRCB > 0) listing_out::line(IOUT, fmt("(' FLOW TO AND FROM GROUND WATER FOR EACH STREAM REACH WILL BE SAVED ON UNIT',I5)", {D.ISFRCB}));
    if (D.ISFRLST > 0) listing_out::line(IOUT, fmt("(' STREAM OUTPUT WILL BE WRITTEN TO FILE ON UNIT',I5)", {D.ISFRLST}));
    if (D.IROUTOPT > 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " TRANSIENT STREAMFLOW ROUTING IS ACTIVE");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, fmt("(' NUMBER OF SUB TIME STEPS IS ',I5)", {D.NSUBSTEP}));
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, fmt("(' WEIGHTING FACTOR FOR CHANNEL STORAGE IS ',1P,E12.4)", {D.WGTSTOR}));
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, fmt("(' STREAMFLOW TOLERANCE IS ',1P,E12.4)", {D.FLOWTOL}));
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
    }
}

// The trailing waves and the leakage tolerance made usable, and the sizes
// of the unsaturated zone beneath the reaches (one of each when it is not
// simulated).
void settle_unsat_sizes(GWFSFRMODULE_DATA& D, int IN, int IOUT) {
    if (D.IUNSAT == 1 && D.NTRLWAVE < 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " NUMBER OF TRAILING WAVES IS LESS THAN ZERO--SETTING VALUE TO A POSITIVE VALUE");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        // -2147483648 has no opposite in an int: it stays, and the count of
        // wave slots below refuses it.
        if (D.NTRLWAVE != std::numeric_limits<int>::min()) D.NTRLWAVE = -D.NTRLWAVE;
    }
    // Has to come after the sign change and before the sizes below, so that a run switched off
    // here gets the small arrays.
    if (D.IUNSAT == 1 && D.NTRLWAVE == 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " VERTICAL FLOW THROUGH UNSATURATED ZONE IS ACTIVE AND NUMBER OF TRAILING WAVES IS ZERO--  "
                  "RESETTING UNSATURATED FLOW TO BE INACTIVE ");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        D.IUNSAT = 0;
    }
    if (D.DLEAK <= 0.0f) {
        D.DLEAK = 0.0001f;
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " *** WARNING ***   DLEAK IS LESS THAN OR EQUAL TO ZERO --- DLEAK ASSIGNED A VALUE OF 0.0001");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
    }
    if (D.IUNSAT == 1) {
        // The wave slots of a reach in 64 bits: a product past the int range
        // would wrap round into a table of no size or a negative one.
        const long long slots = static_cast<long long>(D.NUZCOL) * D.NTRLWAVE * D.NSFRSETS;
        if (slots > std::numeric_limits<int>::max() || slots < 1) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " NUZCOL OF " + std::to_string(D.NUZCOL) + ", NTRLWAVE OF " + std::to_string(D.NTRLWAVE) +
                          " AND NSFRSETS OF " + std::to_string(D.NSFRSETS) +
                          " GIVE MORE WAVES THAN THIS PROGRAM HOLDS");
            stop_input(IN);
        }
        D.NUZRCH = D.NSTRM;
        D.NUZWAVE = static_cast<int>(slots);
        D.SFRUZN = 21;
    } else {
        // With one column in each of these arrays, code has to test IUNSAT before it indexes them
        // by reach; the budget step does so through its uzr flag.
        D.NUZRCH = D.NUZWAVE = D.SFRUZN = D.NUZCOL = D.NTRLWAVE = D.NSFRSETS = 1;
    }
}

}  // namespace

// The order of the steps follows from the sizes: item 1 fixes the first group of arrays, the
// settled wave sizes the second, which the reach and segment records then fill, and the last group
// follows once all input has been read.
void GWF2SFR7AR(int& IN, const layer_cells::Cells& FLOW, int IGRID, water_link::WaterLink& W) {
    auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = sfr_records.fresh();
    // Emptied at the start, so the link shows no segments of an earlier set-up if the package
    // turns itself off below.
    W.segments = {};
    const std::string label = "SFR2";
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " SFR7 -- STREAMFLOW ROUTING PACKAGE, VERSION 1.0");
    listing_out::line(IOUT, fmt("(9X,'INPUT READ FROM UNIT',I4)", {IN}));

    // A line of 200 columns, as the header lines are read: the comment
    // reader keeps the length of the line it fills.
    std::string line(200, ' ');
    URDCOM(IN, IOUT, line);
    int npp = 0, mxl = 0;
    UPARLSTAL(IN, IOUT, line, npp, mxl);

    const bool reachinput = read_options(D, line, IN, IOUT, label);
    bool iface = false;
    const int nparseg = read_item1(D, line, IN, IOUT, FLOW.flow == layer_cells::Flow::Bcf, reachinput, iface);
    allocate_first_group(D, G);
    W.size_segment_flows(D.NSSDIM);
    print_item1(D, IOUT, nparseg);
    // Parameters without a segment to define leave nothing to simulate. The caller learns of it
    // through IN, and the zero counts make loops over segments and reaches do nothing. The link
    // stays without segments.
    if (D.NSFRPAR >= 1 && nparseg == 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " NO STREAM SEGMENTS DEFINED BY PARAMETERS--NSFRPAR GT ZERO AND NPARSEG LE ZERO");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " SFR PACKAGE BEING TURNED OFF");
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "");
        IN = 0;
        D.NSS = 0;
        D.NSTRM = 0;
        return;
    }
    settle_unsat_sizes(D, IN, IOUT);
    allocate_second_group(D);

    // Reach records.
    sfr_read_reaches(D, G, IN, iface, FLOW);
    // Without parameters, the segments of the first period follow the reaches directly, preceded
    // by their three counts. With parameters, their definitions stand in the file instead and are
    // read further down.
    if (D.NSFRPAR == 0) {
        read_list(IN, {&D.ISEGCNT, &D.IPRSEGIN, &D.IPRSEGOUT});
        D.NPARUSE = 0;
        SGWF2SFR7RDSEG(D.NSS, 1, IN, 1, 1);
    }
    if (D.IUNSAT == 1) sfr_unsat_by_reach(D, G, FLOW);
    sfr_cell_pass(D, G);
    if (D.NSFRPAR > 0) sfr_read_parameters(D, IN, nparseg);
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    // Set just before the last group is allocated, which uses it. FLBTHOLD needs an entry for each
    // reach only while the unsaturated zone is simulated.
    D.NUZQDIM = D.IUNSAT == 1 ? std::max(D.NSTRM, 1) : 1;
    allocate_last_group(D);
    const bool vertical_k = FLOW.flow == layer_cells::Flow::Lpf || FLOW.flow == layer_cells::Flow::Huf;
    if (vertical_k && (D.ISFROPT == 2 || D.ISFROPT == 4)) SGWF2SFR7UHC(FLOW);
    SGWF2SFR7PSV(IGRID);
    // The lakes and the unsaturated zone, set up after the streams, see
    // the segments through the link.
    W.segments = {.nss = D.NSS,
                  .SEGOUT = &D.SEGOUT,
                  .SEGDIV = &D.SEGDIV,
                  .SEGINT = &D.SEGINT,
                  .SEGREAL = &D.SEGREAL,
                  .LKQTAB = &D.LKQTAB,
                  .LKDQTAB = &D.LKDQTAB,
                  .LKSTGTAB = &D.LKSTGTAB};
}
