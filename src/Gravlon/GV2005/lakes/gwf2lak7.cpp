// Lake package: allocation and header, stress-period input, lake-aquifer
// interfaces, stage-volume-area tables from the grid and the interface
// conductances.
#include "gwf2lak7.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2lak7_internal.hpp"
#include "gwf2lpf7.hpp"
#include "parutl7.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"
#include "vesk_int.hpp"
#include "package_file.hpp"

namespace {

// The closing words of the notes on how lakebed conductances were formed.
constexpr const char* kLakebedData = "LAKEBED SPECIFI" "CATION";

using GWFLAKMODULE::GWFLAKMODULE_DATA;
using GWFLAKMODULE::kTableRows;
using gwf2lak7::out;
using gwf2lak7::outf;
using text_fields::iw;

grid_store::GridStore<GWFLAKMODULE_DATA> lak_records{GWFLAKMODULE::g};

// Where a bad record of the lake input stops: the message, then the file and
// record.
[[noreturn]] void lak_refuse(int iout, int in, const std::string& message) {
    out(iout, message);
    fio::Unit* u = fio::find_unit(in);
    const long long rec = u != nullptr ? u->record_number() : 0;
    bnd::stop_reading(iout, in, "RECORD " + std::to_string(rec));
}

// One record of the lake input: list-directed in free format (a record may
// go on over further lines), else by the fixed format.
void lak_read(int in, int ifree, const char* fixed, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    const int ios = ifree != 0 ? fio::read_list(src, targets, &err)
                               : fio::read_formatted(src, fio::cached_format(fixed), targets, &err);
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

void lak_read_line(int in, std::string& line) {
    line.clear();
    if (const int ios = fio::unit(in).read_record(line)) fio::fatal(in, ios);
}

std::size_t lak_trimmed(const std::string& s) {
    const std::size_t n = s.find_last_not_of(' ');
    return n == std::string::npos ? 0 : n + 1;
}

// ---------------------------------------------------------------- header

void lak_header(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in) {
    const int iout = G.IOUT;
    out(iout, "");
    out(iout, " LAK7 -- LAKE PACKAGE, VERSION 7, INPUT READ FROM UNIT" + iw(in, 3));
    std::string line;
    URDCOM(in, iout, line);
    int np = 0, mxl = 0;
    UPARLSTAL(in, iout, line, np, mxl);
    int lloc = 1, istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    URWORD(line, lloc, istart, istop, 1, n, r, iout, in);
    if (line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1)) ==
        "TABLEINPUT") {
        D.TABLEINPUT = 1;
        out(iout, "  Stage, volume and area relationship specified based on an external tabular input file");
    } else {
        fio::unit(in).backspace();
        out(iout, " Model grid will be used to develop ");
        out(iout, " volume and area relationship. ");
    }
    lak_read(in, G.IFREE, "(2I10)", {&D.NLAKES, &D.ILKCBU});
    // Every lake takes a line of stages further on.
    package_file::check_count_fits(D.NLAKES, in, G.IOUT, "NLAKES");
    package_file::check_output_unit(D.ILKCBU, in, G.IOUT, "THE CELL-BY-CELL FLOW FILE (ILKCB)");
    const bool steady = G.ISIMTYP < 1;
    if (steady) {
        lak_read(in, G.IFREE, "(F10.2,I10,F10.2)", {&D.THETA, &D.NSSITR, &D.SSCNCR});
    } else {
        lak_read(in, G.IFREE, "(F10.2)", {&D.THETA});
    }
    if (D.THETA >= 0.0f) {
        if (D.NSSITR == 0) {
            D.NSSITR = 100;
            D.SSCNCR = 0.00001f;
        }
    } else {
        // Item 4 again with the solution settings and the ramp depth: the
        // line alone, so that a missing ramp depth does not swallow the
        // initial stages that follow.
        D.THETA = std::fabs(D.THETA);
        fio::unit(in).backspace();
        lak_read_line(in, line);
        float skip = 0.0f;
        std::string err;
        if (G.IFREE != 0) {
            if (const int ios = fio::read_list(line, {&skip, &D.NSSITR, &D.SSCNCR}, &err)) {
                fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
            }
            float ramp = 0.0f;
            if (fio::read_list(line, {&skip, &skip, &skip, &ramp}) == 0) D.RAMPDEPTH = ramp;
        } else {
            const std::string head = line.substr(0, std::min<std::size_t>(line.size(), 40));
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
            out(iout, " WARNING: NSSITR OF 0 READ FOR THE LAKE STAGE SOLUTION; THE DEFAULT OF 100 IS USED");
        }
    }
    if (D.THETA > 1.0f) {
        D.THETA = 1.0f;
    } else if (D.THETA < 0.5f) {
        D.THETA = 0.0f;
    }
    // A negative iteration count would drop every lake term, and a closure
    // of 0 or less is never reached.
    if (D.NSSITR < 0 || !(D.SSCNCR > 0.0f)) {
        out(iout, listing_out::edit("(1X,'NSSITR = ',I6,' AND SSCNCR = ',1PE13.6,' CANNOT SOLVE THE LAKE STAGES:',"
                                    "' NSSITR MUST NOT BE NEGATIVE AND SSCNCR MUST BE GREATER THAN 0')",
                                    {D.NSSITR, D.SSCNCR}));
        bnd::stop_reading(iout, in, "ITEM 4");
    }
}

void lak_notices(const GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    const int iout = G.IOUT;
    outf(iout, "(1X,'SPACE ALLOCATION FOR',I7,' GRID CELL FACES ADJACENT TOLAKES'/1X,'MAXIMUM NUMBER OF LAKES IS',I3,"
               "' FOR THIS SIMULATION')",
         {D.MXLKND, D.NLAKES});
    if (D.ILKCBU > 0) {
        outf(iout, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I5)", {D.ILKCBU});
    } else {
        out(iout, " CELL-BY-CELL SEEPAGES WILL NOT BE PRINTED OR SAVED");
    }
    if (G.ISIMTYP < 1) {
        outf(iout,
             "(//1X,'NEWTON ITERATION METHOD FOR COMPUTING LAKE STAGE ','DURING STEADY-STATE STRESS PERIODS HAS "
             "BEEN MODIFIED:'/1X,'SPECIFIED THETA OF ',F6.3,' WILL BE AUTOMATICALLY CHANGED TO ','1.0 FOR ALL "
             "STEADY STATE STRESS PERIODS.'/1X,'MAXIMUM NUMBER OF STEADY-STATE ITERATIONS (NSSITR) = ',I5/1X,"
             "'CLOSURE CRITERIA FOR STEADY-STATE LAKE STAGE (SSCNCR) = ',1PE13.6//)",
             {D.THETA, D.NSSITR, D.SSCNCR});
        return;
    }
    outf(iout,
         "(/1X,'THETA = ',F6.3/1X,'THETA IS THE TIME WEIGHTING ','FACTOR FOR COMPUTING LAKE STAGE DURING "
         "TRANSIENT GRAVLON ','TIME STEPS AND ITS DEFINITION HAS BEEN MODIFIED.'/1X,'A THETA ','OF LESS THEN 0.5 IS "
         "AUTOMATICALLY SET TO 0 AND LAKE STAGE IS ','EQUAL TO THE STAGE AT THE END OF THE PREVIOUS TIME STEP. '/1X,"
         "'TRANSIENT SIMULATIONS OF LAKE STAGE WITH THE CURRENT TIME STEP ','REQUIRES A THETA BETWEEN 0.5 AND 1.0. "
         "'/1X,'VALUES GREATER ','THAN 1.0 ARE AUTOMATICALLY RESET TO  1.0 AND VALUES LESS ','THAN 0.5 ARE RESET TO "
         "0.0.'/1X,'A THETA OF 0.5 REPRESENTS THE ','AVERAGE LAKE STAGE DURING A TIME STEP.'/1X,'A THETA OF 1.0 ',"
         "'REPRESENTS THE LAKE STAGE AT THE END OF THE TIME STEP.'//)",
         {D.THETA});
    // The default closure is the one the closure line prints.
    outf(iout,
         "(//1X,'LAKE PACKAGE HAS BEEN MODIFIED TO ITERATIVELY ','SOLVE FOR LAKE STAGE DURING TRANSIENT STRESS "
         "PERIODS:'/1X,'MAXIMUM NUMBER OF ITERATIONS (NSSITR) = ',I5/1X,'CLOSURE CRITERIA FOR LAKE STAGE (SSCNCR) = "
         "',1PE13.6/1X,'DEFAULT VALUES FOR TRANSIENT ONLY SIMULATIONS ARE: ','NSSITR = 100 AND SSCNCR = 0.00001'/1X,"
         "'VALUES OTHER THAN ','DEFAULT CAN BE READ BY SPECIFYING A THETA LESS THAN ZERO ','THEN ADDING NSSITR AND "
         "SSCNCR PER ORIGINAL INSTRUCTIONS.'/1X,'NEGATIVE THETA MUST BE LESS THAN ZERO BUT NOT MORE THAN ','ONE. "
         "THETA IS CONVERTED TO A POSITIVE VALUE.'/1X,'MINIMUM AND MAXIMUM LAKE STAGES FOR TRANSIENT ','SIMULATIONS "
         "ARE SET TO BOTTOM AND TOP ELEVATIONS USED TO ','COMPUTE LAKE VOLUME, RESPECTIVELY.'//)",
         {D.NSSITR, D.SSCNCR});
}

void allocate_lakes(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int nssd) {
    const int nl = D.NLAKES;
    const int nc = G.NUMCOL, nr = G.NUMROW, nlay = G.NLAY;
    D.NLKINSYS.allocate(nl);
    D.LKCNVFLG.allocate(nl);
    D.LKTABUNIT.allocate(D.TABLEINPUT == 1 ? nl : 1);
    D.LKFACE.allocate(5, std::max(D.MXLKND, 1));
    D.LKSYSLAK.allocate(nl, nl);
    D.NLKSEGS.allocate(2, nl);
    D.LKARR.allocate(nc, nr, nlay);
    D.LKDQDS.allocate(nl);
    D.LKPRECIP.allocate(nl);
    D.LKEVAP.allocate(nl);
    D.FACELEAK.allocate(std::max(D.MXLKND, 1));
    D.FACECOND.allocate(std::max(D.MXLKND, 1));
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
    D.LKINSEG.allocate(nl, std::max(nssd, 1));
    D.LKOUTSEG.allocate(nl, std::max(nssd, 1));
    D.LAKUZRO.allocate(D.NLKDIM);
    D.CUMUZRO.allocate(D.NLKDIM);
    D.TABSTAGE.allocate(kTableRows, nl);
    D.TABAREA.allocate(kTableRows, nl);
    D.TABVOL.allocate(kTableRows, nl);
}

// ---------------------------------------------------------------- interfaces

void lak_list_interface(const GWFLAKMODULE_DATA& D, int iout, int n) {
    outf(iout, "(5I10,12X,1P,E10.3)",
         {D.LKFACE(1, n), D.LKFACE(2, n), D.LKFACE(3, n), D.LKFACE(4, n), D.LKFACE(5, n), D.FACELEAK(n)});
}

// Appends an interface; a full table stops the run naming the cell.
void lak_add_interface(GWFLAKMODULE_DATA& D, int iout, int in, int& n, int k, int i, int j, int lake, int type,
                   float leak) {
    if (n + 1 > D.MXLKND) {
        outf(iout,
             "(/1X,'MAXIMUM NUMBER OF GRID CELLS ADJACENT TO LAKES HAS BEEN EXCEEDED WITH CELL ',3I5,'  REDEFINE "
             "VARIABLE MXLKND TO A LARGER VALUE IN MODULE GWF2LAK7AR')",
             {j, i, k});
        bnd::stop_reading(iout, in, "LAKE ID ARRAY");
    }
    ++n;
    D.LKFACE(1, n) = k;
    D.LKFACE(2, n) = i;
    D.LKFACE(3, n) = j;
    D.LKFACE(4, n) = lake;
    D.LKFACE(5, n) = type;
    D.FACELEAK(n) = leak;
    lak_list_interface(D, iout, n);
}

void build_interfaces(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in) {
    const int iout = G.IOUT;
    const int nc = G.NUMCOL, nr = G.NUMROW, nlay = G.NLAY;
    outf(iout, "(/7X,'LOCATIONS, LAKE #, INTERFACE TYPE FOR GRID CELLS',' ADJACENT TO LAKES:',5X,/5X,71('-'))", {});
    outf(iout, "(5X,'LAYER #',4X,'ROW #',4X,'COLUMN #',3X,'LAKE #',2X,'INTERFACE TYPE',2X,'LAKEBED LEAKANCE')", {});
    int n = 0;
    for (int j = 1; j <= nc; ++j) {
        for (int i = 1; i <= nr; ++i) {
            int ks = 1;
            if (D.LKARR(j, i, 1) != 0) {
                int k0 = 1;
                if (nlay > 1) {
                    k0 = nlay;
                    for (int k = 2; k <= nlay; ++k) {
                        if (D.LKARR(j, i, k) == 0) {
                            k0 = k;
                            break;
                        }
                    }
                }
                int lake = D.LKARR(j, i, 1);
                float leak = D.LKBEDLEAK(j, i, 1);
                if (k0 > 1) {
                    lake = D.LKARR(j, i, k0) != 0 ? D.LKARR(j, i, k0) : D.LKARR(j, i, k0 - 1);
                    leak = D.LKBEDLEAK(j, i, k0 - 1);
                }
                // A lake down to the bottom has no aquifer cell below it.
                if (k0 == nlay && D.LKARR(j, i, k0) != 0) leak = 0.0f;
                D.LKCELLAREA(lake) =
                    static_cast<float>(static_cast<double>(D.LKCELLAREA(lake)) + G.DELR(j) * G.DELC(i));
                lak_add_interface(D, iout, in, n, k0, i, j, lake, 6, leak);
                if (D.LKARR(j, i, k0) != 0) continue;
                ks = k0;
            }
            for (int k = ks; k <= nlay; ++k) {
                bool lake_above = false;
                for (int kk = 1; kk < k; ++kk) lake_above = lake_above || D.LKARR(j, i, kk) != 0;
                const float leak = k == 1 || !lake_above ? D.LKBEDLEAK(j, i, 1) : D.LKBEDLEAK(j, i, k);
                const struct {
                    bool there;
                    int jj, ii, type;
                } nb[] = {{j > 1, j - 1, i, 1}, {j < nc, j + 1, i, 2}, {i > 1, j, i - 1, 4}, {i < nr, j, i + 1, 3}};
                for (const auto& b : nb) {
                    if (!b.there || D.LKARR(b.jj, b.ii, k) == 0) continue;
                    lak_add_interface(D, iout, in, n, k, i, j, D.LKARR(b.jj, b.ii, k), b.type, leak);
                }
            }
        }
    }
    outf(iout, "(/5X,'NUMBER OF LAKE-AQUIFER CELL INTERFACES = ',I5)", {n});
    D.NLKFACE = n;
}

void find_bottoms(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    for (int l = 1; l <= D.NLAKES; ++l) D.LKBOTTOM(l) = 999999.0f;
    for (int n = 1; n <= D.NLKFACE; ++n) {
        if (gwf2lak7::face_class(D.LKFACE(5, n)) != 0) continue;
        const int k = D.LKFACE(1, n), i = D.LKFACE(2, n), j = D.LKFACE(3, n), l = D.LKFACE(4, n);
        float e = 0.0f;
        if (k == 1) {
            e = G.ZBOT(j, i, G.LAYBOT(1));
        } else if (k == G.NLAY && D.LKARR(j, i, G.NLAY) > 0) {
            e = G.ZBOT(j, i, G.LAYBOT(G.NLAY));
        } else {
            e = G.ZBOT(j, i, G.LAYBOT(k - 1));
        }
        D.LKBOTTOM(l) = std::min(e, D.LKBOTTOM(l));
    }
}

void lak_table_heading(int iout, int lake) {
    outf(iout, "(//1X,'STAGE/VOLUME RELATION FOR LAKE',I3,//6X,'STAGE',8X,'VOLUME',8X,'AREA',/)", {lake});
}

void lak_table_row(const GWFLAKMODULE_DATA& D, int iout, int r, int l) {
    outf(iout, "(3(1X,1P,E13.5))", {D.TABSTAGE(r, l), D.TABVOL(r, l), D.TABAREA(r, l)});
}

// The stage-volume-area table of every lake from the grid: 151 rows from the
// lake bottom to the top of layer 1 over it, at least 40 above the bottom.
void build_tables(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int iss) {
    const int iout = G.IOUT;
    const int nc = G.NUMCOL, nr = G.NUMROW, nlay = G.NLAY;
    for (int l = 1; l <= D.NLAKES; ++l) {
        lak_table_heading(iout, l);
        for (int r = 1; r <= kTableRows; ++r) D.TABAREA(r, l) = 0.0;
        float top = D.LKBOTTOM(l) + 40.0f;
        for (int j = 1; j <= nc; ++j) {
            for (int i = 1; i <= nr; ++i) {
                if (D.LKARR(j, i, 1) == l) top = std::max(G.ZBOT(j, i, 0), top);
            }
        }
        const float dz = (top - D.LKBOTTOM(l)) / 150.0f;
        float s = D.LKBOTTOM(l);
        for (int r = 1; r <= kTableRows; ++r) {
            if (r >= 2) D.TABVOL(r, l) = D.TABVOL(r - 1, l);
            for (int j = 1; j <= nc; ++j) {
                for (int i = 1; i <= nr; ++i) {
                    int kf = 0;
                    for (int k = 1; k <= nlay && kf == 0; ++k) {
                        if (D.LKARR(j, i, k) == l) kf = k;
                    }
                    if (kf == 0) continue;
                    int kb = nlay + 1;
                    for (int k = kf + 1; k <= nlay; ++k) {
                        if (D.LKARR(j, i, k) <= 0) {
                            kb = k;
                            break;
                        }
                    }
                    const float b = G.ZBOT(j, i, G.LAYBOT(kb - 1));
                    const double a = G.DELR(j) * G.DELC(i);
                    if (r == 1) {
                        if (b < s + 0.001f) {
                            D.TABAREA(1, l) += a;
                            D.TABSTAGE(1, l) = s;
                        }
                    } else if (s - b > 0.0f) {
                        D.TABAREA(r, l) += a;
                        D.TABSTAGE(r, l) = s;
                        if (s - b > 0.0001f) D.TABVOL(r, l) += static_cast<double>(dz) * a;
                    }
                }
            }
            lak_table_row(D, iout, r, l);
            s += dz;
        }
        out(iout, "");
        if (iss == 0) {
            D.SSMINSTG(l) = D.LKBOTTOM(l);
            D.SSMAXSTG(l) = s;
        }
    }
}

// The tables of the TABLEINPUT files, each from its lake's own unit, which
// the name file opened.
void read_table_files(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in) {
    const int iout = G.IOUT;
    for (int l = 1; l <= D.NLAKES; ++l) {
        lak_table_heading(iout, l);
        const int u = D.LKTABUNIT(l);
        if (u <= 0 || !fio::is_open(u)) {
            lak_refuse(iout, in,
                       " THE STAGE-VOLUME-AREA TABLE OF LAKE" + iw(l, 4) + " IS TO BE READ FROM UNIT" + iw(u, 5) +
                           ", WHICH THE NAME FILE DID NOT OPEN");
        }
        for (int r = 1; r <= kTableRows; ++r) {
            lak_read(u, 1, "", {&D.TABSTAGE(r, l), &D.TABVOL(r, l), &D.TABAREA(r, l)});
            // The lookups search for the first row above a stage: the stages
            // must rise from row to row.
            if (r > 1 && !(D.TABSTAGE(r, l) > D.TABSTAGE(r - 1, l))) {
                lak_refuse(iout, u,
                           listing_out::edit("(1X,'STAGE ',1P,E13.5,' OF ROW',I4,' OF THE TABLE OF LAKE',I4,"
                                             "' DOES NOT RISE ABOVE THE STAGE OF THE ROW BEFORE')",
                                             {D.TABSTAGE(r, l), r, l}));
            }
            lak_table_row(D, iout, r, l);
        }
    }
}

// ---------------------------------------------------------------- systems

// The integers of item 8b: N and then N lake numbers, over as many lines as
// they take (16 fields of 5 columns per line in fixed format).
std::vector<int> read_system(int in, int ifree, int iout, int nlakes) {
    std::vector<int> v;
    std::size_t need = 1;
    std::string line;
    while (v.size() < need) {
        line.clear();
        const int ios = fio::unit(in).read_record(line);
        if (ios != 0) {
            lak_refuse(iout, in, " THE INPUT ENDS WITHIN THE LAKES OF A CONNECTED LAKE SYSTEM (ITEM 8B)");
        }
        if (ifree != 0) {
            std::size_t p = 0;
            while (p < line.size()) {
                while (p < line.size() && (line[p] == ' ' || line[p] == ',' || line[p] == '\t')) ++p;
                if (p >= line.size() || line[p] == '/') break;
                std::size_t e = p;
                while (e < line.size() && line[e] != ' ' && line[e] != ',' && line[e] != '\t') ++e;
                int x = 0;
                const auto res = std::from_chars(line.data() + p, line.data() + e, x);
                if (res.ec != std::errc() || res.ptr != line.data() + e) {
                    fio::fatal(in, "bad integer \"" + line.substr(p, e - p) + "\" in the lakes of a system");
                }
                v.push_back(x);
                p = e;
            }
        } else {
            std::vector<int> f(16, 0);
            std::vector<fio::FTarget> t;
            for (int& x : f) t.emplace_back(&x);
            std::string err;
            if (fio::read_formatted(line, fio::cached_format("(16I5)"), t, &err) != 0) fio::fatal(in, err);
            v.insert(v.end(), f.begin(), f.end());
        }
        if (!v.empty() && need == 1) {
            if (v[0] < 1 || v[0] > nlakes) {
                lak_refuse(iout, in,
                           " A CONNECTED LAKE SYSTEM OF" + iw(v[0], 6) + " LAKES: IT MUST HOLD 1 TO" + iw(nlakes, 4) +
                               " LAKES");
            }
            need = 1 + static_cast<std::size_t>(v[0]);
        }
    }
    v.resize(need);
    return v;
}

void read_systems(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in) {
    const int iout = G.IOUT;
    int ns = 0;
    lak_read(in, G.IFREE, "(I5)", {&ns});
    outf(iout, "(/1X,'NUMBER OF CONNECTED LAKE SYSTEMS IN SIMULATION IS ',I3)", {ns});
    if (ns > D.NLAKES) {
        lak_refuse(iout, in,
                   " " + std::to_string(ns) + " CONNECTED LAKE SYSTEMS: THERE CAN BE NO MORE THAN THE" +
                       iw(D.NLAKES, 4) + " LAKES");
    }
    for (int s = 1; s <= ns; ++s) {
        const std::vector<int> v = read_system(in, G.IFREE, iout, D.NLAKES);
        const int n = v[0];
        for (int k = 1; k <= n; ++k) {
            const int lake = v[static_cast<std::size_t>(k)];
            if (lake < 1 || lake > D.NLAKES) {
                lak_refuse(iout, in,
                           " LAKE NUMBER" + iw(lake, 6) + " OF CONNECTED LAKE SYSTEM" + iw(s, 4) +
                               " IS OUTSIDE 1 TO" + iw(D.NLAKES, 4));
            }
            D.LKSYSLAK(s, k) = lake;
        }
        D.NLKINSYS(s) = n;
        D.MXSYSLK = std::max(D.MXSYSLK, n);
        std::vector<float> sills(static_cast<std::size_t>(n - 1), 0.0f);
        std::vector<fio::FTarget> t;
        for (float& x : sills) t.emplace_back(&x);
        lak_read(in, G.IFREE, "(100F10.2)", t);
        for (int k = 2; k <= n; ++k) D.LKSILLEL(s, k - 1) = sills[static_cast<std::size_t>(k - 2)];
        outf(iout,
             "(/10X,'SYSTEM',I3,//1X,'NUMBER OF LAKES IN SYSTEM',I5,'  CENTER LAKE NUMBER',I5,//1X,'SUBLAKE "
             "NUMBER',3X,'SILL ELEVATION',/)",
             {s, n, D.LKSYSLAK(s, 1)});
        for (int k = 2; k <= n; ++k) outf(iout, "(8X,I2,8X,F10.2)", {D.LKSYSLAK(s, k), D.LKSILLEL(s, k - 1)});
    }
    if (ns >= 1) {
        D.NLKSYS = ns;
        outf(iout, "(/1X,'READ DATA FOR',I5,' LAKE SYSTEMS',/)", {D.NLKSYS});
    }
}

// ---------------------------------------------------------------- conductances

std::string lak_at_column(std::string s, int col, std::string_view text) {
    const std::size_t p = static_cast<std::size_t>(col - 1);
    if (s.size() < p + text.size()) s.resize(p + text.size(), ' ');
    s.replace(p, text.size(), text);
    return s;
}

void conductance_heading(int iout) {
    out(iout, "");
    out(iout, "");
    out(iout, lak_at_column(lak_at_column("", 10, "C"), 26, "INTERFACE CONDUCTANCES BETWEEN LAKE AND AQUIFER CELLS"));
    out(iout, lak_at_column(lak_at_column(lak_at_column("", 4, "L"), 10, "O"), 21,
                        "(IF TYPE = 6, CONDUCTANCE (L^2/T) IS BETWEEN AQUIFER CELL AND OVERLYING LAKE CELL.)"));
    std::string l3 = lak_at_column(lak_at_column(lak_at_column(lak_at_column("", 4, "A"), 10, "L"), 13, "L"), 16, "T");
    out(iout, lak_at_column(l3, 21, "(IF TYPE = 1 TO 4, CONDUCTANCES ARE PER UNIT SATURATED THICKNESS (L/T).)"));
    out(iout, lak_at_column(lak_at_column(lak_at_column(lak_at_column(lak_at_column("", 4, "Y"), 7, "R"), 10, "U"), 13, "A"), 16, "Y"));
    std::string l5 = lak_at_column(lak_at_column(lak_at_column(lak_at_column(lak_at_column("", 4, "E"), 7, "O"), 10, "M"), 13, "K"), 16, "P");
    out(iout, lak_at_column(lak_at_column(l5, 41, "LAKEBED"), 54, "C O N D U C T A N C E S"));
    std::string l6 = lak_at_column(lak_at_column(lak_at_column(lak_at_column(lak_at_column("", 4, "R"), 7, "W"), 10, "N"), 13, "E"), 16, "E");
    l6 = lak_at_column(lak_at_column(lak_at_column(l6, 22, "DELTA Y"), 32, "DELTA X"), 41, "LEAKANCE");
    out(iout, lak_at_column(lak_at_column(lak_at_column(l6, 52, "LAKEBED"), 62, "AQUIFER"), 71, "COMBINED"));
    out(iout, " " + std::string(79, '_'));
}

void conductance_line(const GWFLAKMODULE_DATA& D, int iout, int n, double w, double d, float b, float cb,
                      const float* ca, float cond) {
    std::vector<fio::FValue> v = {D.LKFACE(1, n), D.LKFACE(2, n), D.LKFACE(3, n), D.LKFACE(4, n), D.LKFACE(5, n),
                                  static_cast<float>(w), static_cast<float>(d), b, cb};
    if (ca != nullptr) {
        v.emplace_back(*ca);
        v.emplace_back(cond);
        outf(iout, "(1X,5I3,2X,1P,5E10.2,E11.3)", v);
    } else {
        v.emplace_back(cond);
        outf(iout, "(1X,5I3,2X,1P,4E10.2,10X,E11.3)", v);
    }
}

inline float lak_series(float ca, float cb) { return 1.0f / (1.0f / ca + 1.0f / cb); }

// Whether interface n is the bottom-layer case: a lake cell in the lowest
// layer with no aquifer below it.
inline bool lake_to_bottom(const GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int n) {
    const int k = D.LKFACE(1, n);
    return k == G.NLAY && D.LKARR(D.LKFACE(3, n), D.LKFACE(2, n), k) > 0;
}

void bcf_conductances(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int igrid) {
    const auto& B = SGWF2BCF7REC(igrid);
    const int iout = G.IOUT;
    conductance_heading(iout);
    bool confined = false, vertical = false;
    for (int n = 1; n <= D.NLKFACE; ++n) {
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n);
        const int cls = gwf2lak7::face_class(D.LKFACE(5, n));
        const double w = G.DELC(r), d = G.DELR(c);
        const float b = D.FACELEAK(n);
        D.FACECOND(n) = 0.0f;
        if (cls != 0) {
            const float cb = static_cast<float>(cls == 1 ? b * w : b * d);
            if (G.LAYTHD(k) == 0) {
                D.FACECOND(n) = cb;
                confined = true;
                conductance_line(D, iout, n, w, d, b, cb, nullptr, cb);
                continue;
            }
            int slice = 0;
            for (int kk = 1; kk <= k; ++kk) slice += G.LAYTHD(kk) != 0 ? 1 : 0;
            const double kh = B.HKROW(c, r, slice);
            const float ca = static_cast<float>(cls == 1 ? 2.0 * kh * w / d : 2.0 * B.TRPY(k) * kh * d / w);
            if (cb > 0.0f && ca > 0.0f) D.FACECOND(n) = lak_series(ca, cb);
            conductance_line(D, iout, n, w, d, b, cb, &ca, D.FACECOND(n));
            continue;
        }
        float cb = 0.0f;
        float ca = 0.0f;
        if (!lake_to_bottom(D, G, n) && b > 0.0f) {
            vertical = true;
            cb = static_cast<float>(b * d * w);
            if (B.IWETTING == 0) {
                D.FACECOND(n) = cb;
            } else {
                const float cv = k >= 2 ? B.CONDVWET(c, r, k - 1) : 0.0f;
                ca = 2.0f * cv;
                if (cv > 0.0f && cb > 0.0f) D.FACECOND(n) = 1.0f / (0.5f / cv + 1.0f / cb);
            }
        }
        if (!lake_to_bottom(D, G, n) && B.IWETTING != 0 && k >= 2) ca = 2.0f * B.CONDVWET(c, r, k - 1);
        conductance_line(D, iout, n, w, d, b, cb, B.IWETTING != 0 ? &ca : nullptr, D.FACECOND(n));
    }
    if (!confined && !vertical) return;
    out(iout, "");
    out(iout, "");
    out(iout, "     NOTE: INFORMATION ABOUT CALCULATED LAKE/AQUIFER CONDUCTANCES WHEN USING BCF PACKAGE FOLLOWS: ");
    out(iout, "");
    if (confined) {
        out(iout, " NODE(S) ADJACENT TO LAKE IN CONFINED LAYER:");
        out(iout, std::string(" LAKE/AQUIFER CONDUCTANCES BASED SOLELY ON ") + kLakebedData);
        out(iout, "");
    }
    if (vertical) {
        out(iout, " IF WETDRY FLAG NOT TURNED ON, VERTICAL LEAKANCES ARE NOT SAVED:");
        out(iout, std::string(" THEREFORE, LAKE/AQUIFER CONDUCTANCES ARE BASED SOLELY ON ") + kLakebedData);
        out(iout, "");
    }
    out(iout, "");
    out(iout, "");
    out(iout, "");
}

void lpf_conductances(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int igrid) {
    const auto& P = SGWF2LPF7REC(igrid);
    const int iout = G.IOUT;
    conductance_heading(iout);
    for (int n = 1; n <= D.NLKFACE; ++n) {
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n);
        const int cls = gwf2lak7::face_class(D.LKFACE(5, n));
        const double w = G.DELC(r), d = G.DELR(c);
        const float b = D.FACELEAK(n);
        D.FACECOND(n) = 0.0f;
        if (cls != 0) {
            float cb = 0.0f, ca = 0.0f;
            if (cls == 1) {
                cb = static_cast<float>(b * w);
                ca = static_cast<float>(2.0 * P.HK(c, r, k) * w / d);
            } else {
                const double kc = P.CHANI(k) > 0.0f
                                      ? static_cast<double>(P.CHANI(k)) * P.HK(c, r, k)
                                      : static_cast<double>(P.HANI(c, r, static_cast<int>(-P.CHANI(k)))) * P.HK(c, r, k);
                cb = static_cast<float>(b * d);
                ca = static_cast<float>(2.0 * kc * d / w);
            }
            if (cb > 0.0f && ca > 0.0f) D.FACECOND(n) = lak_series(ca, cb);
            conductance_line(D, iout, n, w, d, b, cb, &ca, D.FACECOND(n));
            continue;
        }
        float cb = 0.0f, ca = 0.0f;
        if (lake_to_bottom(D, G, n) || !(b > 0.0f)) {
            conductance_line(D, iout, n, w, d, b, cb, &ca, 0.0f);
            continue;
        }
        cb = static_cast<float>(b * d * w);
        const float kv = P.LAYVKA(k) == 0 ? P.VKA(c, r, k) : P.HK(c, r, k) / P.VKA(c, r, k);
        if (!(kv > 0.0f)) continue;
        const float top = G.ZBOT(c, r, G.LAYBOT(k) - 1);
        const float bot = G.ZBOT(c, r, G.LAYBOT(k));
        ca = static_cast<float>(kv * d * w / (0.5 * static_cast<double>(top - bot)));
        const int bed = k >= 2 ? G.ICBDLAY(k - 1) : 0;
        if (bed > 0) {
            if (!(P.VKCB(c, r, bed) > 0.0f)) continue;
            const float cbed =
                static_cast<float>(P.VKCB(c, r, bed) * d * w / static_cast<double>(G.ZBOT(c, r, G.LAYBOT(k - 1)) - top));
            ca = lak_series(ca, cbed);
        }
        D.FACECOND(n) = lak_series(ca, cb);
        conductance_line(D, iout, n, w, d, b, cb, &ca, D.FACECOND(n));
    }
}

void huf_conductances(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    const int iout = G.IOUT;
    conductance_heading(iout);
    for (int n = 1; n <= D.NLKFACE; ++n) {
        const int r = D.LKFACE(2, n), c = D.LKFACE(3, n);
        const int cls = gwf2lak7::face_class(D.LKFACE(5, n));
        const double w = G.DELC(r), d = G.DELR(c);
        const float b = D.FACELEAK(n);
        D.FACECOND(n) = 0.0f;
        float cb = 0.0f;
        if (cls == 1) {
            cb = static_cast<float>(b * w);
            D.FACECOND(n) = cb;
        } else if (cls == 2) {
            cb = static_cast<float>(b * d);
            D.FACECOND(n) = cb;
        } else if (!lake_to_bottom(D, G, n) && b > 0.0f) {
            cb = static_cast<float>(b * d * w);
            D.FACECOND(n) = cb;
        }
        conductance_line(D, iout, n, w, d, b, cb, nullptr, D.FACECOND(n));
    }
    out(iout, "");
    out(iout, "");
    out(iout, "     NOTE: INFORMATION ABOUT CALCULATED LAKE/AQUIFER CONDUCTANCES WHEN USING HUF PACKAGE FOLLOWS: ");
    out(iout, "");
    out(iout, " FOR ALL NODE(S) ADJACENT TO LAKE: ");
    out(iout, std::string(" COMBINED LAKE/AQUIFER CONDUCTANCES BASED SOLELY ON LAKEBED LEAKANCE ") + (kLakebedData + 8));
    out(iout, "");
    out(iout, "");
    out(iout, "");
    out(iout, "");
}

// ---------------------------------------------------------------- streams

void lak_list_segments(int iout, int lake, const std::vector<int>& segs) {
    std::vector<fio::FValue> v = {lake};
    for (const int s : segs) v.emplace_back(s);
    outf(iout, "(5X,I5,14X,100I5)", v);
}

// The segments that flow into and out of each lake, from the stream input
// of the period.
void link_streams(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const water_link::Segments& W, int unitsfr) {
    const struct {
        int NSS;
        const vesk::Array<int, 1>& SEGOUT;
        const vesk::Array<int, 2>& SEGDIV;
        const vesk::Array<int, 2>& SEGINT;
        const vesk::Array<float, 2>& SEGREAL;
    } S{W.nss, *W.SEGOUT, *W.SEGDIV, *W.SEGINT, *W.SEGREAL};
    const int iout = G.IOUT;
    if (G.NCELLS < 2 * D.NLAKES) {
        listing_out::list(iout, {"***NLAKES too large for BUFF in Subroutine GWF2LAK7SFR7RPS***  STOP EXECUTION"});
        USTOP(" ");
    }
    D.NLKSEGS.fill(0);
    D.LKINSEG.fill(0);
    D.LKOUTSEG.fill(0);
    D.MXINSEG = 0;
    D.MXOUTSEG = 0;
    // A lake number out of range would index past the lake lists.
    // The link is the negated lake number; it is checked before it is
    // negated, since the most negative int has no positive counterpart.
    auto check = [&](int s, int link, const char* how) {
        if (link <= -1 && link >= -D.NLAKES) return;
        std::string lake = std::to_string(vesk::wide_abs(link));
        if (lake.size() < 6) lake.insert(0, 6 - lake.size(), ' ');
        out(iout, " STREAM SEGMENT" + iw(s, 6) + " FLOWS " + how + " LAKE" + lake + ", BUT THE LAKES ARE 1 TO" +
                      iw(D.NLAKES, 4));
        bnd::stop_reading(iout, unitsfr, "SEGMENT DATA OF THE STRESS PERIOD");
    };
    for (int s = 1; s <= S.NSS; ++s) {
        if (S.SEGOUT(s) < 0) {
            check(s, S.SEGOUT(s), "INTO");
            const int l = -S.SEGOUT(s);
            D.LKINSEG(l, ++D.NLKSEGS(1, l)) = s;
            D.MXINSEG = std::max(D.MXINSEG, D.NLKSEGS(1, l));
        }
        if (S.SEGDIV(1, s) < 0) {
            check(s, S.SEGDIV(1, s), "OUT OF");
            const int l = -S.SEGDIV(1, s);
            D.LKOUTSEG(l, ++D.NLKSEGS(2, l)) = s;
            D.MXOUTSEG = std::max(D.MXOUTSEG, D.NLKSEGS(2, l));
        }
    }
    out(iout, "      LAKE     INFLOWING STREAM SEGMENT");
    for (int l = 1; l <= D.NLAKES; ++l) {
        std::vector<int> segs;
        for (int k = 1; k <= D.NLKSEGS(1, l); ++k) segs.push_back(D.LKINSEG(l, k));
        if (!segs.empty()) lak_list_segments(iout, l, segs);
    }
    outf(iout, "(/1X,'MAXIMUM NUMBER OF STREAMS INFLOWING TO A',' LAKE IS',I5,/)", {D.MXINSEG});
    out(iout, "      LAKE     OUTFLOWING STREAM SEGMENT");
    for (int l = 1; l <= D.NLAKES; ++l) {
        std::vector<int> segs;
        for (int k = 1; k <= D.NLKSEGS(2, l); ++k) segs.push_back(D.LKOUTSEG(l, k));
        if (!segs.empty()) lak_list_segments(iout, l, segs);
    }
    for (int s = 1; s <= S.NSS; ++s) {
        if (S.SEGDIV(1, s) >= 0 || S.SEGINT(1, s) >= 1 || S.SEGREAL(2, s) > 0.0f) continue;
        outf(iout,
             "(/1X,'WARNING****  OUTFLOWING STREAM SEGMENT',I6,' FROM LAKE',I6,' HAS AN ICALC VALUE OF',I6,' AND "
             "FLOW INTO THE SEGMENT IS',1PE12.4/1X,'NO OUTFLOW FROM THE LAKE INTO ','SEGMENT WILL BE SIMULATED'/1X,"
             "'SUGGEST CHANGING ICALC TO ANOTHER OPTION')",
             {s, -S.SEGDIV(1, s), S.SEGINT(1, s), S.SEGREAL(2, s)});
    }
    outf(iout, "(/1X,'MAXIMUM NUMBER OF STREAMS OUTFLOWING',' FROM A LAKE IS',I5,/)", {D.MXOUTSEG});
}

}  // namespace

void SGWF2LAK7PSV(int IGRID) { lak_records.save(IGRID); }

void SGWF2LAK7PNT(int IGRID) { lak_records.point(IGRID); }

void GWF2LAK7DA(int /*UNITLAK*/, int IGRID, water_link::WaterLink& W) {
    lak_records.release(IGRID);
    W.lakes = {};
}

void GWF2LAK7AR(int UNITLAK, int UNITSFR, int /*UNITGWT*/, int /*UNITUZF*/, int NSOL, int IGRID, water_link::WaterLink& W) {
    const auto& G = *GLOBAL::g;
    auto& D = lak_records.fresh();
    D.NSOL = std::max(NSOL, 1);
    if (UNITLAK > 0) lak_header(D, G, UNITLAK);
    if (D.NLAKES > 0) D.NLKDIM = D.NLAKES;
    D.LAKSTG.allocate(D.NLKDIM);
    D.LAKSTGI.allocate(D.NLKDIM);
    D.LKSTGPREV.allocate(D.NLKDIM);
    D.LKVOLBEG.allocate(D.NLKDIM);
    D.LKVOLUME.allocate(D.NLKDIM);
    D.LKSEEPMAP.allocate(G.NUMCOL, G.NUMROW);
    SGWF2LAK7PSV(IGRID);
    W.lakes = {};
    if (UNITLAK <= 0) return;
    D.LKSTGIN.allocate(D.NLKDIM);
    D.LKCONCINIT.allocate(D.NLKDIM, D.NSOL);
    D.MXLKND = static_cast<int>(static_cast<long long>(G.NUMCOL) * G.NUMROW * G.NLAY / 2);
    if (D.NLAKES < 1) {
        out(G.IOUT, "  NUMBER OF LAKES=0,  SO LAKE PACKAGE IS BEING TURNED OFF");
        // A lake file without lakes is a damaged file: the run ends with a
        // status that says so.
        vesk::stop(99, "nlakes dimension problem in lak7 " + std::to_string(D.NLAKES));
    }
    lak_notices(D, G);
    int nssd = 1;
    if (UNITSFR > 0) nssd = std::max(W.segments.nss, 1);
    allocate_lakes(D, G, nssd);
    SGWF2LAK7PSV(IGRID);
    // What streams and the unsaturated zone (set up after the lakes, which
    // routes runoff to them and finds the columns beneath them) see of the
    // lakes.
    W.lakes = {.nlakes = D.NLAKES, .LKARR = &D.LKARR, .LAKSTG = &D.LAKSTG, .LAKSTGI = &D.LAKSTGI, .THETA = &D.THETA};
}

void GWF2LAK7RP(int UNITLAK, int UNITBCF, int /*UNITGWT*/, int UNITLPF, int UNITHUF, int UNITSFR, int /*UNITUZF*/,
                int PERNUM, int /*NSOL*/, int /*IOUTS*/, int IGRID, const water_link::WaterLink& W) {
    SGWF2LAK7PNT(IGRID);
    auto& D = *GWFLAKMODULE::g;
    const auto& G = *GLOBAL::g;
    if (D.MXLKND < 1) return;
    const int in = UNITLAK;
    const int iout = G.IOUT;
    const int iss = G.ISSPER(PERNUM);
    const int nlay = G.NLAY, nc = G.NUMCOL, nr = G.NUMROW;

    if (PERNUM == 1) {
        outf(iout, "(//1X,'LAKE PACKAGE ACTIVE:  CALCULATED LAKE STAGE FOR EACH TIME STEP WILL BE STORED IN HNEW "
                   "ARRAY.')",
             {});
        if (iss == 1) {
            outf(iout, "(///1X,'INITIAL LAKE STAGE:  LAKE    STAGE    SS MIN    SS MAX',/)", {});
        } else {
            outf(iout, "(/1X,'INITIAL LAKE STAGE:  LAKE    STAGE',/)", {});
        }
        for (int l = 1; l <= D.NLAKES; ++l) {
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
                outf(iout, "(22X,I3,3F10.3)", {l, D.LKSTGIN(l), D.SSMINSTG(l), D.SSMAXSTG(l)});
            } else {
                outf(iout, "(22X,I3,3F10.3)", {l, D.LKSTGIN(l)});
            }
        }
    }
    out(iout, "");
    out(iout, "");
    outf(iout,
         "(//1X,'If any subsequent steady-state stress periods, min. and max. stages for each lake will be read in "
         "Record 9a.',//)",
         {});
    if (PERNUM == 1 && D.TABLEINPUT == 1) read_table_files(D, G, in);

    int conf = 0, rates = 0;
    lak_read(in, G.IFREE, "(3I10)", {&conf, &rates, &D.LKNOPRT});
    // Nothing has been read before the first period that could be reused.
    if (PERNUM == 1 && (conf < 0 || rates < 0)) {
        lak_refuse(iout, in,
                   " STRESS PERIOD 1 CANNOT REUSE LAKE " +
                       std::string(conf < 0 ? "CONFIGURATION DATA" : "RATES") + ": NONE HAVE BEEN READ");
    }
    bool read_rates = conf != 0;
    if (conf < 0) {
        outf(iout, "(' ','REUSING LAKE CONFIGURATION DATA FROM LAST STRESS PERIOD',/)", {});
    } else {
        D.NLKFACE = 0;
    }
    if (conf > 0) {
        for (int l = 1; l <= D.NLAKES; ++l) D.LKCELLAREA(l) = 0.0f;
        for (int k = 1; k <= nlay; ++k) U2DINT(utl7::layer(D.LKARR, k), "           LAKE ID ARRAY", nr, nc, k, in, iout);
        for (int k = 1; k <= nlay; ++k) {
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    if (D.LKARR(j, i, k) < 1 || D.LKARR(j, i, k) > D.NLAKES) D.LKARR(j, i, k) = 0;
                }
            }
        }
        out(iout, "");
        out(iout, "");
        for (int k = 1; k <= nlay; ++k) {
            for (int j = 1; j <= nc; ++j) {
                for (int i = 1; i <= nr; ++i) {
                    if (D.LKARR(j, i, k) > 0 && G.IBOUND(j, i, k) != 0) {
                        outf(iout,
                             "(7X,'*** WARNING: IBOUND = ',I2,' & LKARR = ',I2,' at CELL I=',I3,', J=',I3,', K=',I3,"
                             "' ***')",
                             {G.IBOUND(j, i, k), D.LKARR(j, i, k), j, i, k});
                    }
                }
            }
        }
        out(iout, "");
        out(iout, "");
        for (int k = 1; k <= nlay; ++k) {
            U2DREL(utl7::layer(D.LKBEDLEAK, k), "  LAKEBED LEAKANCE ARRAY", nr, nc, k, in, iout);
        }
        build_interfaces(D, G, in);
        find_bottoms(D, G);
        // A lake needs a cell in layer 1: its bottom, area and table come
        // from the stacks that begin there.
        for (int l = 1; l <= D.NLAKES; ++l) {
            if (D.LKBOTTOM(l) == 999999.0f) {
                lak_refuse(iout, in, " LAKE" + iw(l, 4) + " HAS NO CELL IN LAYER 1 OF ITS LAKE ID ARRAY");
            }
        }
        if (D.TABLEINPUT != 1) build_tables(D, G, iss);
        if (UNITSFR <= 0) {
            D.MXOUTSEG = 0;
            D.MXINSEG = 0;
        }
        D.MXSYSLK = 0;
        D.NLKSYS = 0;
        read_systems(D, G, in);
    }
    if (conf != 0) {
        if (rates < 0) {
            outf(iout, "('0','REUSING RECH,ET,WITHDRAWAL RATES FROM LAST STRESS PERIOD',/)", {});
            read_rates = false;
        } else {
            const bool ssminmax = iss == 1 && PERNUM >= 2;
            if (ssminmax) {
                outf(iout,
                     "(/1X,'LAKE',7X,'PRECIP',5X,'EVAP',5X,'RUNOFF',3X,'WITHDRAW',3X,'BOTTOM',5X,'AREA',5X,'SS "
                     "MIN',3X,'SS MAX',/90('-'))",
                     {});
            } else {
                outf(iout,
                     "(/1X,'LAKE',7X,'PRECIP',5X,'EVAP',5X,'RUNOFF',3X,'WITHDRAW',3X,'BOTTOM',5X,'AREA',5X,/70('-'))",
                     {});
            }
            for (int l = 1; l <= D.NLAKES; ++l) {
                std::vector<fio::FTarget> t = {&D.LKPRECIP(l), &D.LKEVAP(l), &D.LKRUNOFF(l), &D.LKWITHDR(l)};
                if (ssminmax) {
                    t.emplace_back(&D.SSMINSTG(l));
                    t.emplace_back(&D.SSMAXSTG(l));
                }
                lak_read(in, G.IFREE, "(6F10.4)", t);
                std::vector<fio::FValue> v = {l, D.LKPRECIP(l), D.LKEVAP(l), D.LKRUNOFF(l), D.LKWITHDR(l),
                                              D.LKBOTTOM(l), D.LKCELLAREA(l)};
                if (ssminmax) {
                    v.emplace_back(D.SSMINSTG(l));
                    v.emplace_back(D.SSMAXSTG(l));
                }
                outf(iout, "(1X,I3,4X,1P,3E10.3,1X,5E10.3)", v);
            }
            out(iout, "");
            out(iout, "");
        }
        if (PERNUM == 1 && read_rates) {
            for (int l = 1; l <= D.NLAKES; ++l) {
                const float v = static_cast<float>(VOLTERP(static_cast<double>(D.LKSTGIN(l)), l));
                D.LKVOLUME(l) = v;
                D.LKVOLINIT(l) = v;
            }
            for (auto* a : {&D.CUMPRECIP, &D.CUMEVAP, &D.CUMRUNOFF, &D.CUMWITHDR, &D.CUMGWIN, &D.CUMGWOUT,
                            &D.CUMSWIN, &D.CUMSWOUT, &D.CUMLKFLX}) {
                a->fill(0.0f);
            }
        }
    }
    if (UNITBCF > 0) {
        bcf_conductances(D, G, IGRID);
    } else if (UNITLPF > 0) {
        lpf_conductances(D, G, IGRID);
    } else if (UNITHUF > 0) {
        huf_conductances(D, G);
    } else {
        listing_out::list(iout, {"LAK Package requires BCF, LPF, or HUF"});
        USTOP(" ");
    }
    if (UNITSFR > 0) link_streams(D, G, W.segments, UNITSFR);
}
