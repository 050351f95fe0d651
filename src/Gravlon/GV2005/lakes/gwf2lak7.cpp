// Lake package: allocation and header, stress-period input, lake-aquifer
// interfaces, stage-volume-area tables from the grid and the interface
// conductances.
#include "gwf2lak7.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2lak7_internal.hpp"
#include "listing_out.hpp"
#include "parutl7.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"
#include "vesk_int.hpp"
#include "package_file.hpp"

namespace gwf2lak7 {

// Where a bad record of the lake input stops: the message, then the file and
// record.
[[noreturn]] void lak_refuse(int iout, int in, const std::string& message) {
    listing_out::line(iout, message);
    // The unit may not be connected, in which case no record is known and the message falls back
    // to record 0.
    fio::Unit* u = fio::find_unit(in);
    const long long rec = u != nullptr ? u->record_number() : 0;
    bnd::stop_reading(iout, in, "RECORD " + std::to_string(rec));
}

// One record of the lake input: list-directed in free format (a record may
// go on over further lines), else by the fixed format.
void lak_read(int in, int ifree, const char* fixed, const std::vector<fio::FTarget>& targets) {
    // The source hands over as many lines of the unit as the targets need, so one call takes one
    // logical record, and the next call starts after it.
    fio::UnitRecordSource src(in);
    std::string err;
    // The fixed format is looked at only when ifree is 0; in free format the number and order of
    // the targets alone decide what is taken.
    const int ios = ifree != 0 ? fio::read_list(src, targets, &err)
                               : fio::read_formatted(src, fio::cached_format(fixed), targets, &err);
    // Any nonzero status ends the run here, so callers use their targets without a check of their
    // own. The reader's own text is preferred, and the general text for the status stands in when
    // it gave none.
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

}  // namespace gwf2lak7

namespace {

using GWFLAKMODULE::GWFLAKMODULE_DATA;
using GWFLAKMODULE::kTableRows;
using text_fields::iw;

// Holds one record per grid and is bound to GWFLAKMODULE::g, the pointer through which the other
// phases reach the current grid's lakes.
grid_store::GridStore<GWFLAKMODULE_DATA> lak_records{GWFLAKMODULE::g};

using gwf2lak7::lak_read;
using gwf2lak7::lak_refuse;

// Takes one line as plain text without converting anything, so that the caller can parse the same
// line more than once. Unlike lak_read it never goes on to a further line.
void lak_read_line(int in, std::string& line) {
    line.clear();
    if (const int ios = fio::unit(in).read_record(line)) fio::fatal(in, ios);
}

// Length of the text without its trailing blanks: "AB  " gives 2, and an empty or wholly blank
// text gives 0. Only the space character counts as blank.
std::size_t lak_trimmed(const std::string& s) {
    const std::size_t n = s.find_last_not_of(' ');
    return n == std::string::npos ? 0 : n + 1;
}

// ---------------------------------------------------------------- header

void lak_header(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in) {
    const int iout = G.IOUT;
    listing_out::line(iout, "");
    listing_out::line(iout, " LAK7 -- LAKE PACKAGE, VERSION 7, INPUT READ FROM UNIT" + iw(in, 3));
    std::string line;
    URDCOM(in, iout, line);
    int np = 0, mxl = 0;
    UPARLSTAL(in, iout, line, np, mxl);
    int lloc = 1, istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    URWORD(line, lloc, istart, istop, 1, n, r, iout, in);
    // istart and istop are 1-based and inclusive, hence the shift by one: 1 and 10 give substr(0,
    // 10), the ten letters of the keyword.
    if (line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1)) ==
        "TABLEINPUT") {
        // The keyword has a line to itself, which is now used up, so the lake count comes from the
        // next record.
        D.TABLEINPUT = 1;
        listing_out::line(iout, "  Stage, volume and area relationship specified based on an external tabular input file");
    } else {
        // Without the keyword the line just read is already the one with the lake count. It is put
        // back so that the read below, which both branches share, finds it again.
        fio::unit(in).backspace();
        listing_out::line(iout, " Model grid will be used to develop ");
        listing_out::line(iout, " volume and area relationship. ");
    }
    lak_read(in, G.IFREE, "(2I10)", {&D.NLAKES, &D.ILKCBU});
    // Every lake takes a line of stages further on.
    package_file::check_count_fits(D.NLAKES, in, G.IOUT, "NLAKES");
    package_file::check_output_unit(D.ILKCBU, in, G.IOUT, "THE CELL-BY-CELL FLOW FILE (ILKCB)");
    const bool steady = G.ISIMTYP < 1;
    if (steady) {
        // A steady-state run must give all three values, whereas a transient run gives THETA alone
        // and leaves NSSITR and SSCNCR at 0 for the defaults below to fill.
        lak_read(in, G.IFREE, "(F10.2,I10,F10.2)", {&D.THETA, &D.NSSITR, &D.SSCNCR});
    } else {
        lak_read(in, G.IFREE, "(F10.2)", {&D.THETA});
    }
    if (D.THETA >= 0.0f) {
        // A count of 0 replaces the closure too, even one that was read: a steady-state record of
        // 0.5, 0, 0.01 ends with 100 iterations and a closure of 0.00001.
        if (D.NSSITR == 0) {
            D.NSSITR = 100;
            D.SSCNCR = 0.00001f;
        }
    } else {
        // Item 4 again with the solution settings and the ramp depth: the
        // line alone, so that a missing ramp depth does not swallow the
        // initial stages that follow.
        D.THETA = std::fabs(D.THETA);
        // The sign of THETA was only a flag and has just been dropped, so -0.7 now stands as 0.7.
        // The record is stepped back over to be taken again as text.
        fio::unit(in).backspace();
        lak_read_line(in, line);
        // Receives the fields that are already known, THETA above all, so that the fields behind
        // them can be reached.
        float skip = 0.0f;
        std::string err;
        if (G.IFREE != 0) {
            // These three fields are required, so a line that ends before SSCNCR stops the run.
            if (const int ios = fio::read_list(line, {&skip, &D.NSSITR, &D.SSCNCR}, &err)) {
                fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
            }
            // A second pass over the same text looks for the optional fourth value, and its
            // failure is not an error. From "-0.5 50 0.001 2.0" the first pass takes 50 and 0.001
            // and this one takes 2.0; without the 2.0 RAMPDEPTH keeps its value of 0.
            float ramp = 0.0f;
            if (fio::read_list(line, {&skip, &skip, &skip, &ramp}) == 0) D.RAMPDEPTH = ramp;
        } else {
            // The fixed layout has four fields of ten columns: THETA, NSSITR, SSCNCR and the ramp
            // depth in columns 31 to 40. Anything beyond column 40 is cut off so that a remark
            // there is not mistaken for a ramp depth.
            const std::string head = line.substr(0, std::min<std::size_t>(line.size(), 40));
            // Text that reaches past column 30 means the fourth field is filled. A line whose last
            // character is in column 28 is read with the three-field format and leaves RAMPDEPTH
            // alone.
            const bool four = lak_trimmed(head) > 30;
            const int ios = four ? fio::read_formatted(head, fio::cached_format("(10X,I10,2F10.5)"),
                                                       {&D.NSSITR, &D.SSCNCR, &D.RAMPDEPTH}, &err)
                                 : fio::read_formatted(head, fio::cached_format("(10X,I10,F10.5)"),
                                                       {&D.NSSITR, &D.SSCNCR}, &err);
            if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
        }
        // No iterations would leave every stage where it starts: the default
        // count takes its place.
        if (D.NSSITR == 0) {
            D.NSSITR = 100;
            listing_out::line(iout, " WARNING: NSSITR OF 0 READ FOR THE LAKE STAGE SOLUTION; THE DEFAULT OF 100 IS USED");
        }
    }
    // Runs after the sign is gone, so both input forms get the same limits: 1.3 becomes 1.0, 0.3
    // and -0.3 become 0, and values from 0.5 to 1.0 stay. Afterwards THETA is either 0 or within
    // 0.5 to 1.
    if (D.THETA > 1.0f) {
        D.THETA = 1.0f;
    } else if (D.THETA < 0.5f) {
        D.THETA = 0.0f;
    }
    // A negative iteration count would drop every lake term, and a closure
    // of 0 or less is never reached.
    if (D.NSSITR < 0 || !(D.SSCNCR > 0.0f)) {
        // The closure is tested as "not greater than 0" rather than "at most 0", so a NaN is
        // refused as well.
        listing_out::line(iout, listing_out::edit("(1X,'NSSITR = ',I6,' AND SSCNCR = ',1PE13.6,' CANNOT SOLVE THE LAKE STAGES:',"
                                    "' NSSITR MUST NOT BE NEGATIVE AND SSCNCR MUST BE GREATER THAN 0')",
                                    {D.NSSITR, D.SSCNCR}));
        bnd::stop_reading(iout, in, "ITEM 4");
    }
}

// Only writes to the listing. It prints the settings as they will be used, so it has to run after
// lak_header has limited THETA and filled the defaults, and after MXLKND is set.
void lak_notices(const GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    const int iout = G.IOUT;
    listing_out::lines(iout, "(1X,'SPACE ALLOCATION FOR',I7,' GRID CELL FACES ADJACENT TOLAKES'/1X,'MAXIMUM NUMBER OF LAKES IS',I3,"
               "' FOR THIS SIMULATION')",
         {D.MXLKND, D.NLAKES});
    if (D.ILKCBU > 0) {
        listing_out::lines(iout, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I5)", {D.ILKCBU});
    } else {
        listing_out::line(iout, " CELL-BY-CELL SEEPAGES WILL NOT BE PRINTED OR SAVED");
    }
    if (G.ISIMTYP < 1) {
        listing_out::lines(iout,
             "(//1X,'NEWTON ITERATION METHOD FOR COMPUTING LAKE STAGE ','DURING STEADY-STATE STRESS PERIODS HAS "
             "BEEN MODIFIED:'/1X,'SPECIFIED THETA OF ',F6.3,' WILL BE AUTOMATICALLY CHANGED TO ','1.0 FOR ALL "
             "STEADY STATE STRESS PERIODS.'/1X,'MAXIMUM NUMBER OF STEADY-STATE ITERATIONS (NSSITR) = ',I5/1X,"
             "'CLOSURE CRITERIA FOR STEADY-STATE LAKE STAGE (SSCNCR) = ',1PE13.6//)",
             {D.THETA, D.NSSITR, D.SSCNCR});
        return;
    }
    listing_out::lines(iout,
         "(/1X,'THETA = ',F6.3/1X,'THETA IS THE TIME WEIGHTING ','FACTOR FOR COMPUTING LAKE STAGE DURING "
         "TRANSIENT GRAVLON ','TIME STEPS AND ITS DEFINITION HAS BEEN MODIFIED.'/1X,'A THETA ','OF LESS THEN 0.5 IS "
         "AUTOMATICALLY SET TO 0 AND LAKE STAGE IS ','EQUAL TO THE STAGE AT THE END OF THE PREVIOUS TIME STEP. '/1X,"
         "'TRANSIENT SIMULATIONS OF LAKE STAGE WITH THE CURRENT TIME STEP ','REQUIRES A THETA BETWEEN 0.5 AND 1.0. "
         "'/1X,'VALUES GREATER ','THAN 1.0 ARE AUTOMATICALLY RESET TO  1.0 AND VALUES LESS ','THAN 0.5 ARE RESET TO "
         "0.0.'/1X,'A THETA OF 0.5 REPRESENTS THE ','AVERAGE LAKE STAGE DURING A TIME STEP.'/1X,'A THETA OF 1.0 ',"
         "'REPRESENTS THE LAKE STAGE AT THE END OF THE TIME STEP.'//)",
         {D.THETA});
    // The default closure is the one the closure line prints.
    listing_out::lines(iout,
         "(//1X,'LAKE PACKAGE HAS BEEN MODIFIED TO ITERATIVELY ','SOLVE FOR LAKE STAGE DURING TRANSIENT STRESS "
         "PERIODS:'/1X,'MAXIMUM NUMBER OF ITERATIONS (NSSITR) = ',I5/1X,'CLOSURE CRITERIA FOR LAKE STAGE (SSCNCR) = "
         "',1PE13.6/1X,'DEFAULT VALUES FOR TRANSIENT ONLY SIMULATIONS ARE: ','NSSITR = 100 AND SSCNCR = 0.00001'/1X,"
         "'VALUES OTHER THAN ','DEFAULT CAN BE READ BY SPECIFYING A THETA LESS THAN ZERO ','THEN ADDING NSSITR AND "
         "SSCNCR PER ORIGINAL INSTRUCTIONS.'/1X,'NEGATIVE THETA MUST BE LESS THAN ZERO BUT NOT MORE THAN ','ONE. "
         "THETA IS CONVERTED TO A POSITIVE VALUE.'/1X,'MINIMUM AND MAXIMUM LAKE STAGES FOR TRANSIENT ','SIMULATIONS "
         "ARE SET TO BOTTOM AND TOP ELEVATIONS USED TO ','COMPUTE LAKE VOLUME, RESPECTIVELY.'//)",
         {D.NSSITR, D.SSCNCR});
}

// Gives every array that depends on the number of lakes, interfaces, solutes or segments its
// extents. NLAKES must be at least 1 and MXLKND, NSOL and NLKDIM must be final, because the
// extents are taken from them here.
void allocate_lakes(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int nssd) {
    const int nl = D.NLAKES;
    const int nc = G.NUMCOL, nr = G.NUMROW, nlay = G.NLAY;
    D.NLKINSYS.allocate(nl);
    D.LKCNVFLG.allocate(nl);
    // Has an entry per lake only with table input; otherwise a single element, so it may be
    // indexed by lake only after a test of TABLEINPUT.
    D.LKTABUNIT.allocate(D.TABLEINPUT == 1 ? nl : 1);
    // MXLKND is 0 on a grid of one cell, and the lower limit of 1 here and below keeps the
    // interface arrays from having no elements.
    D.LKFACE.allocate(5, std::max(D.MXLKND, 1));
    // Square because the grouping is not known yet: one system may hold all the lakes, or each
    // lake may be a system of its own.
    D.LKSYSLAK.allocate(nl, nl);
    D.NLKSEGS.allocate(2, nl);
    D.LKARR.allocate(nc, nr, nlay);
    D.LKDQDS.allocate(nl);
    D.LKPRECIP.allocate(nl);
    D.LKEVAP.allocate(nl);
    D.FACELEAK.allocate(std::max(D.MXLKND, 1));
    D.FACECOND.allocate(std::max(D.MXLKND, 1));
    D.FACEKR.allocate(std::max(D.MXLKND, 1));
    for (auto* a : {&D.FACEHCOND, &D.FACEHREF, &D.FACERATE}) a->allocate(std::max(D.MXLKND, 1));
    // The pointers in one such list must all have the same type, so the float arrays are gathered
    // here and the double arrays in the list after it. An array added to the wrong list does not
    // compile.
    for (auto* a : {&D.LKWITHDR, &D.LKRUNOFF, &D.CUMRUNOFF, &D.CUMPRECIP, &D.CUMEVAP, &D.CUMGWIN, &D.CUMUZFINF,
                    &D.CUMGWOUT, &D.CUMSWIN, &D.CUMSWOUT, &D.CUMWITHDR, &D.CUMLKFLX, &D.LKVOLINIT, &D.LKBOTTOM,
                    &D.LKCELLAREA, &D.SSMINSTG, &D.SSMAXSTG, &D.CUMVOLCHG, &D.CUMPCTERR, &D.LKTOTOUT, &D.LKPCTERR,
                    &D.LKVOLCHG, &D.LKTOTIN, &D.LKSWIN, &D.LKSWOUT, &D.LKSUMCOND, &D.LKSUPPLY, &D.LKFLXIN,
                    &D.LKVOLBEGS, &D.LKGWIN, &D.LKGWOUT, &D.LKDSTG, &D.CUMDSTG, &D.LKSILL, &D.LKSTGCOR}) {
        a->allocate(nl);
    }
    for (auto* a : {&D.LKEVAPQ, &D.LKPRECQ, &D.LKEVAPQD, &D.LKPRECQD, &D.LKAVLH, &D.LKAVLHD, &D.LKSEEPQ,
                    &D.LKSEEPQD, &D.LKUZFINF, &D.LKWITHDRQ, &D.LKSTGAREA}) {
        a->allocate(nl);
    }
    D.CRNF.allocate(nl, D.NSOL);
    D.CAUG.allocate(nl, D.NSOL);
    D.CPPT.allocate(nl, D.NSOL);
    D.LKSILLEL.allocate(nl, nl);
    D.LKBEDLEAK.allocate(nc, nr, nlay);
    D.LKGCONC.allocate(nl, 1);
    D.LKGCONC0.allocate(nl, 1);
    D.LKGCONCS.allocate(nl, 1);
    D.LKDRYCELL.allocate(std::max(G.NCELLS, 1));
    for (auto* a : {&D.SETMARK, &D.SETFLAG, &D.SETLAKES, &D.NLKINSET}) a->allocate(nl);
    D.LKSETLAK.allocate(nl, nl);
    // The second extent is the number of stream segments, so that a single lake can be joined to
    // all of them.
    D.LKINSEG.allocate(nl, std::max(nssd, 1));
    D.LKOUTSEG.allocate(nl, std::max(nssd, 1));
    D.LAKUZRO.allocate(D.NLKDIM);
    D.CUMUZRO.allocate(D.NLKDIM);
    D.TABSTAGE.allocate(kTableRows, nl);
    D.TABAREA.allocate(kTableRows, nl);
    D.TABVOL.allocate(kTableRows, nl);
}

}  // namespace

void SGWF2LAK7PSV(int IGRID) { lak_records.save(IGRID); }

void SGWF2LAK7PNT(int IGRID) { lak_records.point(IGRID); }

// The link holds addresses of members of this grid's record, so it is emptied together with the
// release and no other package can follow them afterwards.
void GWF2LAK7DA(int /*UNITLAK*/, int IGRID, water_link::WaterLink& W) {
    lak_records.release(IGRID);
    W.lakes = {};
}

// Builds the grid's record in two stages. The stage arrays come first and exist even without a
// lake file; the interface, balance and table arrays follow only when there is one. The lakes are
// published in W at the very end, when everything the link points at has been allocated.
void GWF2LAK7AR(int UNITLAK, int UNITSFR, int /*UNITGWT*/, int /*UNITUZF*/, int NSOL, int IGRID, water_link::WaterLink& W) {
    const auto& G = *GLOBAL::g;
    auto& D = lak_records.fresh();
    D.NSOL = std::max(NSOL, 1);
    if (UNITLAK > 0) lak_header(D, G, UNITLAK);
    // Without lakes NLKDIM keeps its initial 1, which gives the stage arrays below one element
    // instead of none.
    if (D.NLAKES > 0) D.NLKDIM = D.NLAKES;
    D.LAKSTG.allocate(D.NLKDIM);
    D.LAKSTGI.allocate(D.NLKDIM);
    D.LKSTGPREV.allocate(D.NLKDIM);
    D.LKVOLBEG.allocate(D.NLKDIM);
    D.LKVOLUME.allocate(D.NLKDIM);
    D.LKSEEPMAP.allocate(G.NUMCOL, G.NUMROW);
    // Saved before the early return, so that a grid without a lake file also has a record to be
    // made current. Its MXLKND stays 0, which is how GWF2LAK7RP knows that there is nothing to do.
    SGWF2LAK7PSV(IGRID);
    // Emptied first, so that a grid without lakes does not keep an earlier entry in the link.
    W.lakes = {};
    if (UNITLAK <= 0) return;
    D.LKSTGIN.allocate(D.NLKDIM);
    D.LKCONCINIT.allocate(D.NLKDIM, D.NSOL);
    // The product is formed in 64 bits and halved before it is narrowed: 2000 by 2000 by 1000
    // cells give 4,000,000,000, too large for an int, while the half, 2,000,000,000, fits. An odd
    // count rounds down, 27 cells giving 13 interfaces.
    D.MXLKND = static_cast<int>(static_cast<long long>(G.NUMCOL) * G.NUMROW * G.NLAY / 2);
    if (D.NLAKES < 1) {
        listing_out::line(G.IOUT, "  NUMBER OF LAKES=0,  SO LAKE PACKAGE IS BEING TURNED OFF");
        // A lake file without lakes is a damaged file: the run ends with a
        // status that says so.
        vesk::stop(99, "nlakes dimension problem in lak7 " + std::to_string(D.NLAKES));
    }
    lak_notices(D, G);
    // Without streams, or with no segments in the link, one column is still kept for the segment
    // lists.
    int nssd = 1;
    if (UNITSFR > 0) nssd = std::max(W.segments.nss, 1);
    allocate_lakes(D, G, nssd);
    // Saved a second time, now that the record is complete.
    SGWF2LAK7PSV(IGRID);
    // What streams and the unsaturated zone (set up after the lakes, which
    // routes runoff to them and finds the columns beneath them) see of the
    // lakes.
    W.lakes = {.nlakes = D.NLAKES, .LKARR = &D.LKARR, .LAKSTG = &D.LAKSTG, .LAKSTGI = &D.LAKSTGI, .THETA = &D.THETA};
}

namespace {

// The initial stage of every lake (and its steady-state range), read with
// the first period.
void read_initial_stages(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in, int iss) {
    const int iout = G.IOUT;
    listing_out::lines(iout, "(//1X,'LAKE PACKAGE ACTIVE:  CALCULATED LAKE STAGE FOR EACH TIME STEP WILL BE STORED IN HNEW "
               "ARRAY.')",
         {});
    if (iss == 1) {
        listing_out::lines(iout, "(///1X,'INITIAL LAKE STAGE:  LAKE    STAGE    SS MIN    SS MAX',/)", {});
    } else {
        listing_out::lines(iout, "(/1X,'INITIAL LAKE STAGE:  LAKE    STAGE',/)", {});
    }
    for (int l = 1; l <= D.NLAKES; ++l) {
        // The targets are collected in the order of the columns in the record, so each addition
        // here has to match the format chosen below. A steady-state first period with table input
        // has four: stage, lower limit, upper limit and table unit, read with (3F10.4,I5).
        std::vector<fio::FTarget> t = {&D.LKSTGIN(l)};
        if (iss == 1) {
            t.emplace_back(&D.SSMINSTG(l));
            t.emplace_back(&D.SSMAXSTG(l));
        }
        if (D.TABLEINPUT == 1) t.emplace_back(&D.LKTABUNIT(l));
        const char* fixed = iss == 1 ? (D.TABLEINPUT == 1 ? "(3F10.4,I5)" : "(3F10.4)")
                                     : (D.TABLEINPUT == 1 ? "(F10.4,I5)" : "(F10.4)");
        lak_read(in, G.IFREE, fixed, t);
        if (iss == 1) {
            listing_out::lines(iout, "(22X,I3,3F10.3)", {l, D.LKSTGIN(l), D.SSMINSTG(l), D.SSMAXSTG(l)});
        } else {
            // Only two values are given to a format with room for four; output ends at the first
            // field without a value, so the two limit columns stay out.
            listing_out::lines(iout, "(22X,I3,3F10.3)", {l, D.LKSTGIN(l)});
        }
    }
}

// The rain, evaporation, runoff and withdrawal of every lake for the
// period (and its steady-state range after the first period), listed.
void read_lake_rates(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in, int iss, int pernum) {
    const int iout = G.IOUT;
    // In the first period the limits came with the initial stages, so the rate records carry them
    // only in steady-state periods from the second on.
    const bool ssminmax = iss == 1 && pernum >= 2;
    if (ssminmax) {
        listing_out::lines(iout,
             "(/1X,'LAKE',7X,'PRECIP',5X,'EVAP',5X,'RUNOFF',3X,'WITHDRAW',3X,'BOTTOM',5X,'AREA',5X,'SS "
             "MIN',3X,'SS MAX',/90('-'))",
             {});
    } else {
        listing_out::lines(iout,
             "(/1X,'LAKE',7X,'PRECIP',5X,'EVAP',5X,'RUNOFF',3X,'WITHDRAW',3X,'BOTTOM',5X,'AREA',5X,/70('-'))",
             {});
    }
    for (int l = 1; l <= D.NLAKES; ++l) {
        std::vector<fio::FTarget> t = {&D.LKPRECIP(l), &D.LKEVAP(l), &D.LKRUNOFF(l), &D.LKWITHDR(l)};
        if (ssminmax) {
            t.emplace_back(&D.SSMINSTG(l));
            t.emplace_back(&D.SSMAXSTG(l));
        }
        // One format serves both cases: with four targets the last two fields are simply not used.
        lak_read(in, G.IFREE, "(6F10.4)", t);
        // The bottom and the area are not in this record. They are listed from the arrays as they
        // stand, which is why a new configuration has to be read before the rates.
        std::vector<fio::FValue> v = {l, D.LKPRECIP(l), D.LKEVAP(l), D.LKRUNOFF(l), D.LKWITHDR(l),
                                      D.LKBOTTOM(l), D.LKCELLAREA(l)};
        if (ssminmax) {
            v.emplace_back(D.SSMINSTG(l));
            v.emplace_back(D.SSMAXSTG(l));
        }
        listing_out::lines(iout, "(1X,I3,4X,1P,3E10.3,1X,5E10.3)", v);
    }
    listing_out::line(iout, "");
    listing_out::line(iout, "");
}

// The volumes at the initial stages and the cumulative terms from zero, at
// the first period.
void start_volumes(GWFLAKMODULE_DATA& D) {
    for (int l = 1; l <= D.NLAKES; ++l) {
        // VOLTERP is given no record and looks the lake up in the current grid's, so D must be
        // that same record. The volume is narrowed to float once and stored as both current and
        // reference volume, so the two start out exactly equal.
        const float v = static_cast<float>(VOLTERP(static_cast<double>(D.LKSTGIN(l)), l));
        D.LKVOLUME(l) = v;
        D.LKVOLINIT(l) = v;
    }
    for (auto* a : {&D.CUMPRECIP, &D.CUMEVAP, &D.CUMRUNOFF, &D.CUMWITHDR, &D.CUMGWIN, &D.CUMGWOUT, &D.CUMSWIN,
                    &D.CUMSWOUT, &D.CUMLKFLX}) {
        a->fill(0.0f);
    }
}

}  // namespace

// Reads one period in the order of the file: initial stages (first period only), the flags, the
// configuration, then the rates. The first flag renews the interfaces when above 0, keeps them
// when below 0 and leaves none when 0. Interface conductances and stream links are worked out
// afterwards, from whatever configuration is then in force.
void GWF2LAK7RP(int UNITLAK, const layer_cells::Cells& FLOW, int /*UNITGWT*/, int UNITSFR, int /*UNITUZF*/,
                int PERNUM, int /*NSOL*/, int /*IOUTS*/, int IGRID, const water_link::WaterLink& W) {
    SGWF2LAK7PNT(IGRID);
    auto& D = *GWFLAKMODULE::g;
    const auto& G = *GLOBAL::g;
    // MXLKND is set only when there is a lake file, so this leaves grids without one before
    // anything is read.
    if (D.MXLKND < 1) return;
    const int in = UNITLAK;
    const int iout = G.IOUT;
    const int iss = G.ISSPER(PERNUM);

    if (PERNUM == 1) read_initial_stages(D, G, in, iss);
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::lines(iout,
         "(//1X,'If any subsequent steady-state stress periods, min. and max. stages for each lake will be read in "
         "Record 9a.',//)",
         {});
    // Has to follow the initial stages, whose records carry the unit number of each lake's table
    // file.
    if (PERNUM == 1 && D.TABLEINPUT == 1) gwf2lak7::read_table_files(D, G, in);

    int conf = 0, rates = 0;
    lak_read(in, G.IFREE, "(3I10)", {&conf, &rates, &D.LKNOPRT});
    // Nothing has been read before the first period that could be reused.
    if (PERNUM == 1 && (conf < 0 || rates < 0)) {
        // When both flags are negative the message names the configuration.
        lak_refuse(iout, in,
                   " STRESS PERIOD 1 CANNOT REUSE LAKE " +
                       std::string(conf < 0 ? "CONFIGURATION DATA" : "RATES") + ": NONE HAVE BEEN READ");
    }
    bool read_rates = conf != 0;
    if (conf < 0) {
        listing_out::lines(iout, "(' ','REUSING LAKE CONFIGURATION DATA FROM LAST STRESS PERIOD',/)", {});
    } else {
        // The interface table is emptied by resetting its count. A flag above 0 has it filled
        // again below; with 0 it stays empty for the period.
        D.NLKFACE = 0;
    }
    if (conf > 0) gwf2lak7::read_configuration(D, G, in, iss, UNITSFR);
    // A flag of 0 also means that no rate records follow, whatever the second flag says: 0 and 5
    // read nothing more, while -1 and 5 keep the interfaces and read new rates.
    if (conf != 0) {
        if (rates < 0) {
            listing_out::lines(iout, "('0','REUSING RECH,ET,WITHDRAWAL RATES FROM LAST STRESS PERIOD',/)", {});
            read_rates = false;
        } else {
            read_lake_rates(D, G, in, iss, PERNUM);
        }
        // Comes after the configuration and any table files, since the volumes are looked up at
        // the initial stages just read.
        if (PERNUM == 1 && read_rates) start_volumes(D);
    }
    // Done in every period, also when the configuration is reused. Exactly one of the three
    // layer-flow packages supplies the aquifer side of the conductances, and any other choice ends
    // the run.
    if (FLOW.flow == layer_cells::Flow::Bcf) {
        gwf2lak7::bcf_conductances(D, G, FLOW);
    } else if (FLOW.flow == layer_cells::Flow::Lpf) {
        gwf2lak7::lpf_conductances(D, G, FLOW);
    } else if (FLOW.flow == layer_cells::Flow::Huf) {
        gwf2lak7::huf_conductances(D, G);
    } else {
        listing_out::list(iout, {"LAK Package requires BCF, LPF, or HUF"});
        USTOP(" ");
    }
    // Left to the end because it joins the segments in the link to the lakes in force for this
    // period; without a stream unit there is nothing to join.
    if (UNITSFR > 0) gwf2lak7::link_streams(D, G, W.segments, UNITSFR);
}
