// Streamflow routing input: header and options, reach records, segment
// records, the segment data of a stress period, and the per-grid records of
// the module data.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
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

grid_store::GridStore<GWFSFRMODULE_DATA> sfr_records{GWFSFRMODULE::g};

// The words of item 1 and of the option lines.
struct SfrWords {
    std::string& line;
    int iout;
    int in;
    int icol = 1, istart = 0, istop = 0;
    std::string word() {
        int n = 0;
        float r = 0.0f;
        URWORD(line, icol, istart, istop, 1, n, r, iout, in);
        if (istart < 1 || istop < istart || static_cast<std::size_t>(istop) > line.size()) return "";
        return line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1));
    }
    int integer() {
        int n = 0;
        float r = 0.0f;
        URWORD(line, icol, istart, istop, 2, n, r, iout, in);
        return n;
    }
    float real() {
        int n = 0;
        float r = 0.0f;
        URWORD(line, icol, istart, istop, 3, n, r, iout, in);
        return r;
    }
};

bool reads_as_integer(const std::string& w) {
    if (w.empty()) return false;
    std::size_t p = (w[0] == '-' || w[0] == '+') ? 1 : 0;
    if (p >= w.size()) return false;
    for (; p < w.size(); ++p) {
        if (w[p] < '0' || w[p] > '9') return false;
    }
    return true;
}

// Specific yield of the cell beneath a reach, from the flow package that
// runs; false when none keeps it.
bool cell_specific_yield(int j, int i, int k, double& sy) {
    const auto& G = *GLOBAL::g;
    const double area = G.DELR(j) * G.DELC(i);
    if (G.IPKUNIT(M_GV2005_IU::IULPF) > 0 && GWFLPFMODULE::g != nullptr) {
        const auto& L = *GWFLPFMODULE::g;
        const int slice = L.LAYTYP(k);
        if (slice < 1 || L.SY.size() <= 1) return false;
        sy = static_cast<double>(L.SY(j, i, slice)) / area;
        return true;
    }
    if (G.IPKUNIT(M_GV2005_IU::IUBCF6) > 0 && GWFBCFMODULE::g != nullptr) {
        const auto& B = *GWFBCFMODULE::g;
        const int type = B.LAYCODE(k);
        if (type == 0 || type == 1) {
            if (B.SC1.size() <= 1) return false;
            sy = static_cast<double>(B.SC1(j, i, k)) / area;
            return true;
        }
        int n = 0;
        for (int kk = 1; kk <= k; ++kk) {
            if (B.LAYCODE(kk) == 2 || B.LAYCODE(kk) == 3) ++n;
        }
        if (B.SCSEC.size() <= 1) return false;
        sy = static_cast<double>(B.SCSEC(j, i, n)) / area;
        return true;
    }
    return false;
}

void allocate_first_group(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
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
    zero(D.TABFLOW, std::max(D.MXTABROW, 1), ns + D.NTABFILE + 1);
    zero(D.TABTIME, std::max(D.MXTABROW, 1), ns + D.NTABFILE + 1);
    zero(D.TABIDX, 3, ns + D.NTABFILE);
    zero(D.SEGOUT, nrows);
    zero(D.RCHFLWSAV, 5, nr);
}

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
    zero(D.SUZBUD, 10);
}

void allocate_last_group(GWFSFRMODULE_DATA& D) {
    auto zero = [](auto& a, auto... n) {
        a.allocate(n...);
        a.fill(0);
    };
    const int nc = D.NUZCOL, nu = D.NUZRCH, nw = D.NUZWAVE;
    zero(D.FLBTHOLD, D.NUZQDIM);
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
}

}  // namespace

namespace sfr_detail {

void out(int iout, const std::string& s) { listing_out::line(iout, s); }

std::string fmt(const char* f, const std::vector<fio::FValue>& v) {
    return fio::format_string(fio::cached_format(f), v);
}

void read_list(int in, const std::vector<fio::FTarget>& t) {
    fio::UnitRecordSource src(in);
    std::string err;
    if (const int ios = fio::read_list(src, t, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

void stop_input(int in) {
    const auto& G = *GLOBAL::g;
    bnd::stop_reading(G.IOUT, in, "STREAMFLOW-ROUTING INPUT");
}

void stop_blank() { USTOP(" "); }

int ICHKSTRBOT(int laythd, int L, int& ierr, int iout) {
    const auto& G = *GLOBAL::g;
    const auto& D = *GWFSFRMODULE::g;
    const int k = D.RCHINT(1, L), i = D.RCHINT(2, L), j = D.RCHINT(3, L);
    int result = 0;
    if (laythd >= 1 && G.IBOUND(j, i, k) >= 1) {
        const float cellbot = G.ZBOT(j, i, G.LAYBOT(k));
        if (D.RCHREAL(4, L) - cellbot < -1.0e-12f) {
            if (ierr == 0) {
                out(iout, " ");
                out(iout, " REACHES WITH ALTITUDE ERRORS:");
                out(iout, "   LAY    ROW    COL    SEG  REACH      STR.ELEV.      CELL-BOT.");
            }
            out(iout, fmt("(5I7,2F15.7)", {k, i, j, D.RCHINT(4, L), D.RCHINT(5, L), D.RCHREAL(4, L), cellbot}));
            result = 1;
        }
    }
    if (L == D.NSTRM && (ierr == 1 || result == 1)) {
        out(iout, " MODEL STOPPING DUE TO REACH ALTITUDE ERROR");
        stop_blank();
    }
    return result;
}

}  // namespace sfr_detail

void SGWF2SFR7PSV(int IGRID) { sfr_records.save(IGRID); }
void SGWF2SFR7PNT(int IGRID) { sfr_records.point(IGRID); }
void GWF2SFR7DA(int IGRID, water_link::WaterLink& W) {
    sfr_records.release(IGRID);
    W.segments = {};
}

// Reads count record sets into the rows from first on (mode 0: rows of
// parameter instances).
void SGWF2SFR7RDSEG(int NLST, int LSTBEG, int IN, int MODE, int KPER) {
    auto& D = *GWFSFRMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    for (int iqseg = LSTBEG; iqseg < LSTBEG + NLST; ++iqseg) {
        std::string line;
        auto& u = fio::unit(IN);
        if (const int ios = u.read_record(line)) fio::fatal(IN, ios);
        int nseg = 0, icalc = 0, outseg = 0, iupseg = 0;
        {
            std::string err;
            if (const int ios = fio::read_list(line, {&nseg, &icalc, &outseg, &iupseg}, &err)) {
                fio::fatal(IN, err.empty() ? fio::ios_text(ios) : err);
            }
        }
        u.backspace();
        if (nseg == 0 || vesk::wide_abs(nseg) > D.NSS) {
            out(IOUT, " ");
            out(IOUT, fmt("(1X,'SEGMENT NUMBER (NSEG) OUT OF RANGE: ',I6)", {nseg}));
            out(IOUT, fmt("(1X,'READING ENTRY ',I6,A)", {iqseg - LSTBEG + 1, MODE == 0 ? " OF ITEM 4A" : " OF ITEM 6A"}));
            stop_input(IN);
        }
        nseg = std::abs(nseg);
        int n = nseg;
        if (MODE == 0) {
            n = iqseg;
            D.SEGINT(3, n) = nseg;
            D.SEGREAL(1, n) = D.SEGREAL(1, nseg);
        } else {
            D.NSEGDEF(nseg) += 1;
        }
        // ICALC outside 0 to 4 has no layout: the record is refused at once
        // rather than read wrongly.
        if (icalc < 0 || icalc > 4) {
            out(IOUT, " ");
            out(IOUT, fmt("(1X,'ICALC OF SEGMENT',I6,' IS',I6,': IT MUST BE 0 TO 4')", {nseg, icalc}));
            stop_input(IN);
        }
        int dummy = 0;
        std::vector<fio::FTarget> t{&dummy, &D.SEGINT(1, n), &D.SEGOUT(n), &D.SEGDIV(1, n)};
        if (iupseg > 0) t.emplace_back(&D.SEGDIV(2, n));
        if (icalc == 4) t.emplace_back(&D.SEGINT(2, n));
        for (int c = 2; c <= 5; ++c) t.emplace_back(&D.SEGREAL(c, n));
        if (icalc == 1) t.emplace_back(&D.SEGREAL(16, n));
        if (icalc == 2) {
            t.emplace_back(&D.SEGREAL(16, n));
            t.emplace_back(&D.SEGREAL(17, n));
        }
        if (icalc == 3) {
            for (int c : {9, 10, 14, 15}) t.emplace_back(&D.SEGREAL(c, n));
        }
        read_list(IN, t);
        if (iupseg <= 0) D.SEGDIV(2, n) = 0;
        // Upstream and downstream lines.
        const bool first = KPER == 1;
        for (int end = 0; end < 2; ++end) {
            const int o = end == 0 ? 0 : 5;    // 6..10 or 11..15
            const int ou = end == 0 ? 0 : 4;   // 18..21 or 22..25
            std::vector<int> cols;
            switch (D.ISFROPT) {
                case 0:
                    if (icalc == 0) cols = {6, 7, 8, 9, 10};
                    else if (icalc == 1) cols = {6, 7, 8, 9};
                    else cols = {6, 7, 8};
                    break;
                case 1:
                    if (icalc == 0) cols = {9, 10};
                    else if (icalc == 1) cols = {9};
                    break;
                case 2:
                case 3:
                    if (icalc == 0) cols = {9, 10};
                    else if (icalc == 1 && first) cols = {9};
                    break;
                case 4:
                case 5: {
                    const bool five = D.ISFROPT == 5;
                    if (icalc == 0) {
                        cols = {6, 7, 8, 9, 10};
                    } else if (icalc == 1 || icalc == 2) {
                        if (first) {
                            cols = icalc == 1 ? std::vector<int>{6, 7, 8, 9} : std::vector<int>{6, 7, 8};
                            cols.push_back(18);
                            cols.push_back(19);
                            cols.push_back(20);
                            if (five) cols.push_back(21);
                        } else {
                            cols = {6};
                        }
                    } else {
                        cols = {6, 7, 8};
                    }
                    break;
                }
                default:
                    break;
            }
            if (cols.empty()) continue;
            std::vector<fio::FTarget> tt;
            for (int c : cols) tt.emplace_back(&D.SEGREAL(c >= 18 ? c + ou : c + o, n));
            read_list(IN, tt);
        }
        if (icalc == 2 && (KPER == 1 || D.ISFROPT < 2)) {
            std::vector<fio::FTarget> x, z;
            for (int k = 1; k <= 8; ++k) {
                x.emplace_back(&D.XSECT(k, n));
                z.emplace_back(&D.XSECT(8 + k, n));
            }
            read_list(IN, x);
            read_list(IN, z);
        }
        if (icalc == 4) {
            const int npts = D.SEGINT(2, n);
            if (npts < 2) {
                out(IOUT, "");
                out(IOUT, fmt("(1X,'NUMBER OF POINTS USED TO RELATE STREAMFLOW WITH STREAM DEPTH AND WIDTH FOR "
                              "SEGMENT ',I6,' IS LESS THAN TWO')",
                              {nseg}));
                out(IOUT, "");
                out(IOUT, " PROGRAM STOPPING");
                stop_input(IN);
            }
            if (npts > D.NQDWTAB / 3) {
                out(IOUT, "");
                out(IOUT, fmt("(1X,'FOR SEGMENT ',I6,' NUMBER OF POINTSUSED TO RELATE STREAMFLOW WITH DEPTH AND "
                              "WIDTH IS ',I5)",
                              {nseg, npts}));
                out(IOUT, "");
                out(IOUT, " WHICH IS MORE THAN MAXIMUM NUMBER OF 50 POINTS");
                out(IOUT, "");
                out(IOUT, " PROGRAM STOPPING");
                out(IOUT, "");
                out(IOUT, "");
                stop_input(IN);
            }
            for (int part = 0; part < 3; ++part) {
                std::vector<fio::FTarget> tt;
                for (int k = 1; k <= npts; ++k) tt.emplace_back(&D.QDWTAB(part * npts + k, n));
                read_list(IN, tt);
            }
        }
    }
}

// Echoes segment rows to the listing file.
void SGWF2SFR7PRSEG(int NLST, int LSTBEG, int KPER) {
    const auto& D = *GWFSFRMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    const auto label = [&](int n) { return LSTBEG == 1 ? n : D.SEGINT(3, n); };
    out(IOUT, " ");
    out(IOUT, "");
    out(IOUT, std::string(20, ' ') + "INPUT DATA FOR EACH STREAM SEGMENT");
    out(IOUT, " " + std::string(93, '-'));
    out(IOUT, "");
    out(IOUT, " SEGMENT    SEG.     INFLOW   OVERLAND   STREAM    STREAM   ICALC  OUTFLOW  DIVERSION PRIORITY");
    out(IOUT, "    NO.    LENGTH     RATE     RUNOFF      ET       PPT.    METH.  TO SEG.  FROM SEG.    NO.");
    out(IOUT, "");
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        out(IOUT, fmt("(1X,I6,1X,1P,5E10.3,2X,I3,3X,I6,3X,I6,4X,I5)",
                      {label(n), D.SEGREAL(1, n), D.SEGREAL(2, n), D.SEGREAL(3, n), D.SEGREAL(4, n), D.SEGREAL(5, n),
                       D.SEGINT(1, n), D.SEGOUT(n), D.SEGDIV(1, n), D.SEGDIV(2, n)}));
    }
    if (D.ISFROPT < 0 || D.ISFROPT > 5) return;
    out(IOUT, " ");
    out(IOUT, "");
    out(IOUT, std::string(9, ' ') + "STREAMBED PROPERTIES AND STREAM DIMENSIONS");
    out(IOUT, "");
    const bool first = KPER == 1;
    if (LSTBEG != 1) {
        out(IOUT, " SEGMENT  BED HYD. COND. FACTOR  BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF STREAM     "
                  "DEPTH OF STREAM    STREAM ROUGHNESS");
        out(IOUT, "    No.     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER "
                  "    LOWER   CHANNEL      BANK");
    } else if (D.ISFROPT >= 1 && D.ISFROPT <= 3) {
        out(IOUT, " SEGMENT     WIDTH OF STREAM     DEPTH OF STREAM    STREAM ROUGHNESS");
        out(IOUT, "    No.     UPPER     LOWER     UPPER     LOWER     CHANNEL      BANK");
    } else {
        out(IOUT, " SEGMENT     BED HYD. COND.      BED THICKNESS     ELEV.-TOP OF BED     WIDTH OF STREAM     "
                  "DEPTH OF STREAM    STREAM ROUGHNESS" +
                      std::string(D.ISFROPT >= 4 && first ? "    SAT. WATER CONT.    INT. WATER CONT.    "
                                                            "BROOKS/COREY EPS."
                                                          : ""));
        out(IOUT, "    No.     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER     LOWER     UPPER "
                  "    LOWER   CHANNEL      BANK");
    }
    out(IOUT, "");
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        const int icalc = D.SEGINT(1, n);
        const auto cols = [&](std::initializer_list<int> c) {
            std::string s;
            for (int k : c) {
                if (k < 0) {
                    s += std::string(static_cast<std::size_t>(-k), ' ');
                } else {
                    s += fmt("(1P,E10.3)", {D.SEGREAL(k, n)});
                }
            }
            return s;
        };
        const std::string lab = fmt("(I6)", {label(n)});
        const int opt = D.ISFROPT;
        std::string l;
        if (icalc == 0) {
            l = (opt == 0 || opt > 3) ? cols({6, 11, 7, 12, 8, 13, 9, 14, 10, 15}) : cols({9, 14, 10, 15});
            l = lab + " " + l;
        } else if (icalc == 1) {
            if (opt == 0) l = lab + " " + cols({6, 11, 7, 12, 8, 13, 9, 14, -20, 16});
            else if (opt <= 3) l = lab + "   " + cols({9, 14, -21, 16});
            else if (first) l = lab + " " + cols({6, 11, 7, 12, 8, 13, 9, 14, -20, 16, -10, 18, 22, 19, 23, 20, 24});
            else l = lab + " " + cols({6, 11});
        } else if (icalc == 2) {
            if (opt == 0) l = lab + " " + cols({6, 11, 7, 12, 8, 13, -40, 16, 17});
            else if (opt <= 3) l = lab + cols({-40, 16, 17});
            else if (first) l = lab + " " + cols({6, 11, 7, 12, 8, 13, -40, 16, 17, 18, 22, 19, 23, 20, 24});
            else l = lab + " " + cols({6, 11, -80, 16, 17});
        } else if (opt == 0) {
            l = lab + " " + cols({6, 11, 7, 12, 8, 13});
        }
        if (!l.empty()) out(IOUT, l);
    }
    bool head = false;
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        if (D.SEGINT(1, n) != 2) continue;
        if (!head) {
            out(IOUT, " ");
            out(IOUT, "  EIGHT POINT CROSS-SECTION DATA FOR SEGMENTS WITH ICALC = 2");
            out(IOUT, "    X VALUES X VALUES START FROM LEFT SIDE LOOKING DOWNSTREAM");
            out(IOUT, "");
            out(IOUT, "     SEGMENT NO.        X1        X2        X3        X4        X5        X6        X7        X8");
            head = true;
        }
        std::string l = std::string(7, ' ') + fmt("(I6)", {label(n)}) + std::string(5, ' ');
        for (int k = 1; k <= 8; ++k) l += fmt("(1P,E10.3)", {D.XSECT(k, n)});
        out(IOUT, l);
    }
    if (head) {
        out(IOUT, " ");
        out(IOUT, "    Z VALUES ARE RELATIVE TO STREAMBED ELEVATION");
        out(IOUT, "");
        out(IOUT, "     SEGMENT NO.          Z1        Z2        Z3        Z4        Z5        Z6        Z7        Z8");
        for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
            if (D.SEGINT(1, n) != 2) continue;
            std::string l = std::string(7, ' ') + fmt("(I6)", {label(n)}) + std::string(5, ' ');
            for (int k = 9; k <= 16; ++k) l += fmt("(1P,E10.3)", {D.XSECT(k, n)});
            out(IOUT, l);
        }
    }
    head = false;
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        if (D.SEGINT(1, n) != 3) continue;
        if (!head) {
            out(IOUT, "");
            out(IOUT, " STREAMFLOW RELATION WITH DEPTH IS BASED ON EQUATION Q = CDPTH*(DEPTH)**FDPTH");
            out(IOUT, " STREAMFLOW RELATION WITH WIDTH IS BASED ON EQUATION Q = AWDTH*(WIDTH)**BWDTH");
            out(IOUT, "");
            out(IOUT, " SEGMENT NO.      CDPTH     FDPTH    AWDTH     BWDTH");
            out(IOUT, "");
            head = true;
        }
        out(IOUT, fmt("(5X,I6,1P,4E10.3)",
                      {label(n), D.SEGREAL(9, n), D.SEGREAL(10, n), D.SEGREAL(14, n), D.SEGREAL(15, n)}));
    }
    head = false;
    for (int n = LSTBEG; n < LSTBEG + NLST; ++n) {
        if (D.SEGINT(1, n) != 4) continue;
        if (!head) {
            out(IOUT, " ");
            out(IOUT, " STREAMFLOW RELATION WITH DEPTH AND WIDTH IS BASED ON TABULATED VALUES");
            out(IOUT, "");
            out(IOUT, "  SEGMENT NO.   STREAMFLOW       DEPTH       WIDTH");
            out(IOUT, "");
            head = true;
        }
        const int npts = D.SEGINT(2, n);
        for (int k = 1; k <= npts; ++k) {
            out(IOUT, fmt("(5X,I6,2X,1P,3E13.4)",
                          {label(n), D.QDWTAB(k, n), D.QDWTAB(npts + k, n), D.QDWTAB(2 * npts + k, n)}));
        }
    }
}

void GWF2SFR7AR(int& IN, int IUBCF, int IULPF, int IUHUF, int IGRID, water_link::WaterLink& W) {
    auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = sfr_records.fresh();
    W.segments = {};
    const std::string label = "SFR2";
    out(IOUT, " ");
    out(IOUT, " SFR7 -- STREAMFLOW ROUTING PACKAGE, VERSION 1.0");
    out(IOUT, fmt("(9X,'INPUT READ FROM UNIT',I4)", {IN}));

    // A line of 200 columns, as the header lines are read: the comment
    // reader keeps the length of the line it fills.
    std::string line(200, ' ');
    URDCOM(IN, IOUT, line);
    int npp = 0, mxl = 0;
    UPARLSTAL(IN, IOUT, line, npp, mxl);

    bool reachinput = false;
    bool iface = false;
    for (;;) {
        SfrWords w{line, IOUT, IN};
        const std::string word = w.word();
        if (word == "OPTIONS") {
            out(IOUT, "");
            out(IOUT, " PROCESSING " + label + " OPTIONS");
        } else if (word == "REACHINPUT") {
            reachinput = true;
            out(IOUT, "  Some stream information will be read by reach. This option replaces NSTRM<0");
            for (;;) {
                const std::string more = w.word();
                if (more == "TRANSROUTE") {
                    D.IROUTKEY = 1;
                    out(IOUT, "");
                    out(IOUT, " TRANSIENT ROUTING IN STREAMS ");
                    out(IOUT, "IS ACTIVE");
                    out(IOUT, "");
                } else if (more == "TABFILES") {
                    D.NTABFILE = std::max(w.integer(), 0);
                    D.MXTABROW = std::max(w.integer(), 0);
                    out(IOUT, fmt("(1X,I10,' Specified inflow files will be read with a maximum of ',I10,"
                                  "' row entries per file')",
                                  {D.NTABFILE, D.MXTABROW}));
                } else {
                    break;
                }
            }
        } else if (word == "TRANSROUTE") {
            D.IROUTKEY = 1;
            out(IOUT, "");
            out(IOUT, " TRANSIENT ROUTING IN STREAMS IS ACTIVE");
            out(IOUT, "");
        } else if (word == "TABFILES") {
            D.NTABFILE = std::max(w.integer(), 0);
            D.MXTABROW = std::max(w.integer(), 0);
            out(IOUT, fmt("(1X,I10,' Specified inflow files will be read with a maximum of ',I10,"
                          "' row entries per file')",
                          {D.NTABFILE, D.MXTABROW}));
        } else if (word == "LOSSFACTOR") {
            out(IOUT, "");
            D.STRLOSSFAC = w.real();
            out(IOUT, fmt("('Stream loss will be calculated as a factor of the streambed hydraulic conductivity. '"
                          ",'Multiplication factor is equal to ',E20.10)",
                          {D.STRLOSSFAC}));
        } else if (word == "END") {
            out(IOUT, "");
            out(IOUT, " END PROCESSING " + label + " OPTIONS");
            URDCOM(IN, IOUT, line);
            break;
        } else if (reads_as_integer(word)) {
            out(IOUT, "");
            out(IOUT, " END PROCESSING " + label + " OPTIONS");
            break;
        } else {
            package_file::stop_in_file(IN, IOUT, "Invalid " + label + " Option: " + word);
        }
        URDCOM(IN, IOUT, line);
    }

    // Item 1.
    SfrWords w{line, IOUT, IN};
    int nstrm = w.integer();
    D.NSS = w.integer();
    D.NSFRPAR = w.integer();
    int nparseg = w.integer();
    D.CMANN = w.real();
    D.DLEAK = w.real();
    D.ISFRCB = w.integer();
    D.ISFRLST = w.integer();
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
            out(IOUT, " ");
            out(IOUT, "");
            out(IOUT, "KEYWORD \"REACHINPUT\" IS SPECIFIED AND NSFRPAR IS GREATER THAN  ZERO ");
            out(IOUT, "  ALTERNATE SFR7 OPTIONS DO NOT SUPPORT PARAMETERS--PROGRAM STOPPING ");
            out(IOUT, "");
            stop_blank();
        }
        D.ISFROPT = w.integer();
        if (D.ISFROPT > 1) {
            D.IUNSAT = 1;
            D.NTRLWAVE = w.integer();
            D.NUZCOL = w.integer();
            D.NSFRSETS = w.integer();
        }
    }
    if (D.IROUTKEY == 1) {
        D.IROUTOPT = w.integer();
        D.NSUBSTEP = 1;
        D.WGTSTOR = 1.0f;
        D.FLOWTOL = 1.0e-6f;
        if (D.IROUTOPT > 0) {
            D.NSUBSTEP = std::max(w.integer(), 1);
            D.WGTSTOR = w.real();
            D.FLOWTOL = w.real();
            if (D.WGTSTOR < 0.0f || D.WGTSTOR > 1.0f) D.WGTSTOR = 1.0f;
            D.FLOWTOL = std::max(D.FLOWTOL, 1.0e-6f);
        }
    }
    D.NSS = std::max(D.NSS, 0);
    if (D.NSFRPAR < 1) {
        D.NSFRPAR = 0;
        nparseg = 0;
    }
    nparseg = std::max(nparseg, 0);
    // The reach records hold one set of columns per option; an option
    // outside 0 to 5 has none, so it is refused rather than read as nothing.
    if (D.ISFROPT < 0 || D.ISFROPT > 5) {
        out(IOUT, "");
        out(IOUT, fmt("(1X,'ISFROPT IS',I6,': IT MUST BE 0 TO 5')", {D.ISFROPT}));
        stop_input(IN);
    }
    if (IUBCF > 0 && (D.ISFROPT == 2 || D.ISFROPT == 4)) {
        out(IOUT, " ");
        out(IOUT, "");
        out(IOUT, "If the BCF Package is used and unsaturated flow is active then ISFROPT must equal 3 or 5. "
                  "--PROGRAM STOPPING ");
        out(IOUT, "");
        stop_blank();
    }
    D.NSEGROWS = std::max(D.NSS + nparseg, 1);
    {
        std::string word = w.word();
        if (word == "IFACE") {
            iface = true;
            out(IOUT, " IFACE values will be read from reach records");
        }
    }
    D.NQDWTAB = 150;
    if (D.IUNSAT == 1 && (D.NUZCOL < 1 || D.NSFRSETS < 1)) {
        // Both divide the widths and bound the waves of a reach.
        out(IOUT, "");
        out(IOUT, fmt("(1X,'NUZCOL (',I6,') AND NSFRSETS (',I6,') MUST BE AT LEAST 1')", {D.NUZCOL, D.NSFRSETS}));
        stop_input(IN);
    }
    allocate_first_group(D, G);
    W.size_segment_flows(D.NSSDIM);

    out(IOUT, " ");
    out(IOUT, "");
    out(IOUT, fmt("(' NUMBER OF STREAM REACHES IS',I5)", {D.NSTRM}));
    out(IOUT, "");
    out(IOUT, fmt("(' NUMBER OF STREAM SEGMENTS IS',I5)", {D.NSS}));
    out(IOUT, "");
    out(IOUT, fmt("(' NUMBER OF STREAM PARAMETERS IS',I5)", {D.NSFRPAR}));
    out(IOUT, "");
    out(IOUT, fmt("(' NUMBER OF STREAM SEGMENTS DEFINED USING PARAMETERS IS',I15)", {nparseg}));
    out(IOUT, "");
    out(IOUT, fmt("(' MAXIMUM ERROR FOR STREAM LEAKAGE RATES IS',1P,E10.2)", {D.DLEAK}));
    out(IOUT, "");
    out(IOUT, fmt("(' CONSTANT FOR MANNINGS EQUATION IS',1P,E12.4)", {D.CMANN}));
    out(IOUT, "");
    out(IOUT, "");
    if (D.ISFROPT == 1) {
        out(IOUT, "");
        out(IOUT, "");
        out(IOUT, " USING DATA INPUT MODIFIED FROM ORIGINAL SFR PROGRAM FOR FARM PACKAGE");
    } else if (D.ISFROPT > 1) {
        out(IOUT, "");
        out(IOUT, "");
        out(IOUT, " OPTION FOR UNSATURATED FLOW BENEATH STREAMBEDS IS ACTIVE ");
        out(IOUT, "");
    }
    if (D.ISFRCB > 0) out(IOUT, fmt("(' FLOW TO AND FROM GROUND WATER FOR EACH STREAM REACH WILL BE SAVED ON UNIT',I5)", {D.ISFRCB}));
    if (D.ISFRLST > 0) out(IOUT, fmt("(' STREAM OUTPUT WILL BE WRITTEN TO FILE ON UNIT',I5)", {D.ISFRLST}));
    if (D.IROUTOPT > 0) {
        out(IOUT, "");
        out(IOUT, "");
        out(IOUT, " TRANSIENT STREAMFLOW ROUTING IS ACTIVE");
        out(IOUT, "");
        out(IOUT, fmt("(' NUMBER OF SUB TIME STEPS IS ',I5)", {D.NSUBSTEP}));
        out(IOUT, "");
        out(IOUT, fmt("(' WEIGHTING FACTOR FOR CHANNEL STORAGE IS ',1P,E12.4)", {D.WGTSTOR}));
        out(IOUT, "");
        out(IOUT, fmt("(' STREAMFLOW TOLERANCE IS ',1P,E12.4)", {D.FLOWTOL}));
        out(IOUT, "");
        out(IOUT, "");
    }
    if (D.NSFRPAR >= 1 && nparseg == 0) {
        out(IOUT, "");
        out(IOUT, "");
        out(IOUT, " NO STREAM SEGMENTS DEFINED BY PARAMETERS--NSFRPAR GT ZERO AND NPARSEG LE ZERO");
        out(IOUT, "");
        out(IOUT, " SFR PACKAGE BEING TURNED OFF");
        out(IOUT, "");
        out(IOUT, "");
        IN = 0;
        D.NSS = 0;
        D.NSTRM = 0;
        return;
    }
    if (D.IUNSAT == 1 && D.NTRLWAVE < 0) {
        out(IOUT, "");
        out(IOUT, "");
        out(IOUT, " NUMBER OF TRAILING WAVES IS LESS THAN ZERO--SETTING VALUE TO A POSITIVE VALUE");
        out(IOUT, "");
        out(IOUT, "");
        D.NTRLWAVE = -D.NTRLWAVE;
    }
    if (D.IUNSAT == 1 && D.NTRLWAVE == 0) {
        out(IOUT, "");
        out(IOUT, "");
        out(IOUT, " VERTICAL FLOW THROUGH UNSATURATED ZONE IS ACTIVE AND NUMBER OF TRAILING WAVES IS ZERO--  "
                  "RESETTING UNSATURATED FLOW TO BE INACTIVE ");
        out(IOUT, "");
        out(IOUT, "");
        D.IUNSAT = 0;
    }
    if (D.DLEAK <= 0.0f) {
        D.DLEAK = 0.0001f;
        out(IOUT, "");
        out(IOUT, "");
        out(IOUT, " *** WARNING ***   DLEAK IS LESS THAN OR EQUAL TO ZERO --- DLEAK ASSIGNED A VALUE OF 0.0001");
        out(IOUT, "");
        out(IOUT, "");
    }
    if (D.IUNSAT == 1) {
        D.NUZRCH = D.NSTRM;
        D.NUZWAVE = D.NUZCOL * D.NTRLWAVE * D.NSFRSETS;
        D.SFRUZN = 21;
    } else {
        D.NUZRCH = D.NUZWAVE = D.SFRUZN = D.NUZCOL = D.NTRLWAVE = D.NSFRSETS = 1;
    }
    allocate_second_group(D);

    // Reach records.
    sfr_read_reaches(D, G, IN, iface);
    if (D.NSFRPAR == 0) {
        read_list(IN, {&D.ISEGCNT, &D.IPRSEGIN, &D.IPRSEGOUT});
        D.NPARUSE = 0;
        SGWF2SFR7RDSEG(D.NSS, 1, IN, 1, 1);
    }
    if (D.IUNSAT == 1) sfr_unsat_by_reach(D, G);
    sfr_cell_pass(D, G);
    if (D.NSFRPAR > 0) sfr_read_parameters(D, IN, nparseg);
    out(IOUT, "");
    out(IOUT, "");
    D.NUZQDIM = D.IUNSAT == 1 ? std::max(D.NSTRM, 1) : 1;
    allocate_last_group(D);
    if ((IULPF > 0 || IUHUF > 0) && (D.ISFROPT == 2 || D.ISFROPT == 4)) SGWF2SFR7UHC(IULPF);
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

namespace sfr_detail {

void sfr_read_reaches(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int IN, bool iface) {
    const int IOUT = G.IOUT;
    const std::string facelabel = iface ? "   IFACE" : std::string(8, ' ');
    out(IOUT, " ");
    out(IOUT, "");
    out(IOUT, "");
    out(IOUT, "   STREAM NETWORK DESCRIPTION: ");
    out(IOUT, "");
    int rule = 50;
    switch (D.ISFROPT) {
        case 1:
            out(IOUT, "   LAYER    ROW    COL   SEGMENT   REACH     LENGTH     STREAMBED     STREAMBED   STREAMBED     "
                      "STREAMBED");
            out(IOUT, std::string(26, ' ') + "NUMBER   NUMBER    IN CELL    TOP ELEV.       SLOPE     THICKNESS   HYDR. "
                                             "CONDUCT." + facelabel);
            rule = 105;
            break;
        case 2:
            out(IOUT, "   LAYER  ROW   COL SEGMENT  REACH    LENGTH    STREAMBED   STREAMBED   STREAMBED   STREAMBED   "
                      "SATURATED   INITIAL    RESIDUAL    BROOKS/COREY");
            out(IOUT, std::string(20, ' ') + "NUMBER  NUMBER   IN CELL    TOP ELEV.     SLOPE     THICKNESS   HYD. COND.  "
                                             "WAT.CONT.  WAT.CONT.   WAT.CONT.     EPSILON" + facelabel);
            rule = 140;
            break;
        case 3:
            out(IOUT, "   LAYER  ROW   COL SEGMENT  REACH   LENGTH     STREAMBED   STREAMBED   STREAMBED  STREAMBED    "
                      "SATURATED    INITIAL    RESIDUAL  BROOKS/COREY  SAT. VERT.");
            out(IOUT, std::string(20, ' ') + "NUMBER  NUMBER  IN CELL     TOP ELEV.     SLOPE     THICKNESS  HYD. COND.   "
                                             "WAT.CONT.   WAT.CONT.   WAT.CONT.    EPSILON    HYD. COND." + facelabel);
            rule = 151;
            break;
        default:
            out(IOUT, "   LAYER    ROW    COL   SEGMENT   REACH     LENGTH");
            out(IOUT, std::string(26, ' ') + "NUMBER   NUMBER    IN CELL" + facelabel);
            break;
    }
    out(IOUT, "   " + std::string(static_cast<std::size_t>(rule + (iface ? 8 : 0)), '-'));

    int ierr = 0;
    int current = 0, count = 0;
    const int nu = D.IUNSAT == 1 ? 1 : 0;
    for (int L = 1; L <= D.NSTRM; ++L) {
        int k = 0, i = 0, j = 0, seg = 0, rch = 0, face = 0;
        float wcsat = 0, wcinit = 0, eps = 0, kv = 0;
        std::vector<fio::FTarget> t{&k, &i, &j, &seg, &rch, &D.RCHREAL(1, L)};
        if (D.ISFROPT >= 1 && D.ISFROPT <= 3) {
            t.emplace_back(&D.RCHREAL(3, L));
            t.emplace_back(&D.RCHREAL(2, L));
            t.emplace_back(&D.RCHREAL(8, L));
            t.emplace_back(&D.RCHREAL(6, L));
        }
        if (D.ISFROPT == 2 || D.ISFROPT == 3) {
            t.emplace_back(&wcsat);
            t.emplace_back(&wcinit);
            t.emplace_back(&eps);
        }
        if (D.ISFROPT == 3) t.emplace_back(&kv);
        if (iface) t.emplace_back(&face);
        read_list(IN, t);
        // A reach outside the grid would address cells that do not exist.
        if (k < 1 || k > G.NLAY || i < 1 || i > G.NUMROW || j < 1 || j > G.NUMCOL) {
            out(IOUT, "");
            out(IOUT, fmt("(1X,'REACH',I6,' LIES IN CELL (',I5,',',I5,',',I5,') OUTSIDE THE GRID')", {L, k, i, j}));
            stop_input(IN);
        }
        // The segment's gradients and the routing divide by the length.
        if (D.RCHREAL(1, L) <= 0.0f) {
            out(IOUT, "");
            out(IOUT, fmt("(1X,'REACH',I6,' (SEGMENT',I6,', REACH',I6,') HAS LENGTH',1P,E12.4,"
                          "': IT MUST BE GREATER THAN ZERO')",
                          {L, seg, rch, D.RCHREAL(1, L)}));
            stop_input(IN);
        }
        const int ul = nu == 1 ? L : 1;
        if (D.ISFROPT == 2 || D.ISFROPT == 3) {
            D.WCSAT(ul) = wcsat;
            D.WCINIT(ul) = wcinit;
            D.BCEPS(ul) = eps;
        }
        if (D.ISFROPT == 3) D.UZKVERT(ul) = kv;
        D.RCHINT(6, L) = face;
        if (D.ISFROPT >= 1 && D.ISFROPT <= 3) {
            D.RCHREAL(4, L) = D.RCHREAL(3, L) - D.RCHREAL(8, L);
            if (D.RCHREAL(2, L) <= 0.0f) {
                out(IOUT, " ");
                out(IOUT, "");
                out(IOUT, fmt("(' ***ERROR***  SLOPE IS SPECIFIED LESS THAN OR EQUAL TO ZERO FOR SEGMENT',I8,"
                              "' REACH',I8)",
                              {seg, rch}));
                out(IOUT, " PROGRAM IS STOPPING");
                stop_blank();
            }
        }
        if (D.IUNSAT == 1 && G.IBOUND(j, i, k) < 1) {
            out(IOUT, "     **WARNING** CELL BENEATH STREAM REACH IS INACTIVE");
            out(IOUT, "     CELL BELOW MUST HAVE THE SAME SPECIFIC YIELD");
            out(IOUT, "     AND THE TOP ELEVATION OF ACTIVE CELL MUST EQUAL BOTTOM OF INACTIVE CELL");
            out(IOUT, fmt("(5X,'INACTIVE CELL IS BELOW STREAM REACH AND SEGMENT:',2I5)", {rch, seg}));
        }
        if ((D.ISFROPT == 2 || D.ISFROPT == 3) && nu == 1) {
            double sy = 0.0;
            if (G.ISIMTYP == 1 || G.ISIMTYP == -1) {
                if (cell_specific_yield(j, i, k, sy)) D.WCRES(L) = D.WCSAT(L) - sy;
            } else {
                D.WCRES(L) = 0.0;
            }
        }
        if (ierr == 0) {
            std::string row;
            switch (D.ISFROPT) {
                case 1:
                    row = fmt("(2X,I6,2I7,I8,I9,3X,1P,E11.4,4(2X,1P,E11.4))",
                              {k, i, j, seg, rch, D.RCHREAL(1, L), D.RCHREAL(3, L), D.RCHREAL(2, L), D.RCHREAL(8, L),
                               D.RCHREAL(6, L)});
                    break;
                case 2:
                case 3: {
                    const double wres = nu == 1 ? D.WCRES(L) : 0.0;
                    row = fmt("(3(1X,I5),1X,I5,3X,I5,1X,5(1X,1P,E11.4),3(1X,0P,E11.4),1X,1P,E11.4)",
                              {k, i, j, seg, rch, D.RCHREAL(1, L), D.RCHREAL(3, L), D.RCHREAL(2, L), D.RCHREAL(8, L),
                               D.RCHREAL(6, L), wcsat, wcinit, wres, eps});
                    if (D.ISFROPT == 3) row += fmt("(1X,1P,E11.4)", {kv});
                    break;
                }
                default:
                    row = fmt("(2X,I5,2I7,I8,I9,3X,1P,E11.4)", {k, i, j, seg, rch, D.RCHREAL(1, L)});
                    break;
            }
            if (iface) row += fmt("(I8)", {face});
            out(IOUT, row);
        }
        if (seg < 1 || seg > D.NSS) {
            out(IOUT, " SEGMENT MUST BE GREATER THAN 0 AND LESS THAN NSS");
            stop_input(IN);
        }
        if (seg != current) {
            ++current;
            count = 0;
            if (seg != current) {
                out(IOUT, " SEGMENTS MUST BE IN ORDER FROM 1 THROUGH NSS");
                stop_input(IN);
            }
        }
        ++count;
        if (rch != count) {
            out(IOUT, " EACH SEGMENT MUST START WITH REACH 1, AND");
            out(IOUT, " REACHES MUST BE NUMBERED CONSECUTIVELY");
            stop_input(IN);
        }
        D.RCHINT(1, L) = k;
        D.RCHINT(2, L) = i;
        D.RCHINT(3, L) = j;
        D.RCHINT(4, L) = seg;
        D.RCHINT(5, L) = rch;
        D.SEGREAL(1, seg) += D.RCHREAL(1, L);
        D.SEGINT(4, seg) = rch;
        if (D.ISFROPT >= 1 && D.ISFROPT <= 3) {
            if (ICHKSTRBOT(G.LAYTHD(k), L, ierr, IOUT) == 1) ierr = 1;
        }
    }
}

void sfr_unsat_by_reach(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    const int IOUT = G.IOUT;
    int L = 0;
    for (int s = 1; s <= D.NSS; ++s) {
        const int icalc = D.SEGINT(1, s);
        const float ls = D.SEGREAL(1, s);
        float dsat = 0, dini = 0, deps = 0, dkv = 0;
        if (D.ISFROPT == 4 || D.ISFROPT == 5) {
            dsat = (D.SEGREAL(18, s) - D.SEGREAL(22, s)) / ls;
            dini = (D.SEGREAL(19, s) - D.SEGREAL(23, s)) / ls;
            deps = (D.SEGREAL(20, s) - D.SEGREAL(24, s)) / ls;
            if (D.ISFROPT == 5) dkv = (D.SEGREAL(21, s) - D.SEGREAL(25, s)) / ls;
        }
        float dist = 0.0f;
        for (int r = 1; r <= D.SEGINT(4, s); ++r) {
            ++L;
            if (icalc != 1 && icalc != 2) continue;
            const float x = dist + D.RCHREAL(1, L) / 2.0f;
            if (D.ISFROPT == 4 || D.ISFROPT == 5) {
                D.WCSAT(L) = D.SEGREAL(18, s) - dsat * x;
                D.WCINIT(L) = D.SEGREAL(19, s) - dini * x;
                D.BCEPS(L) = D.SEGREAL(20, s) - deps * x;
                if (D.ISFROPT == 5) D.UZKVERT(L) = D.SEGREAL(21, s) - dkv * x;
                double sy = 0.0;
                if (G.ISIMTYP == 1) {
                    if (cell_specific_yield(D.RCHINT(3, L), D.RCHINT(2, L), D.RCHINT(1, L), sy)) {
                        D.WCRES(L) = D.WCSAT(L) - sy;
                    }
                } else {
                    D.WCRES(L) = 0.0;
                }
            }
            if (D.WCSAT(L) <= D.WCRES(L)) {
                out(IOUT, " RESIDUAL WATER CONTENT IS EQUAL OR GREATER THAN SATURATED WATER CONTENT. CHECK INPUT "
                          "DATA FOR SPECIFIC YIELD AND SATURATED WATER CONTENT");
                stop_blank();
            }
            if (D.WCINIT(L) > D.WCSAT(L)) {
                out(IOUT, " INITIAL WATER CONTENT IS GREATER THAN SATURATED WATER CONTENT. CHECK INPUT DATA");
                stop_blank();
            }
            if (D.WCINIT(L) < D.WCRES(L)) {
                out(IOUT, fmt("(' INITIAL WATER CONTENT IS LESS THAN RESIDUAL WATER CONTENT FOR STREAM SEGMENT: ',"
                              "I5,' REACH: ',I5,' INITIAL WATER CONTENT RESET TO RESIDUAL OF ',E12.5)",
                              {D.RCHINT(4, L), D.RCHINT(5, L), D.WCRES(L)}));
                D.WCINIT(L) = D.WCRES(L);
            }
            dist += D.RCHREAL(1, L);
        }
    }
}

void sfr_cell_pass(const GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    const int IOUT = G.IOUT;
    int count = 0;
    for (int L = 1; L <= D.NSTRM; ++L) {
        const int k = D.RCHINT(1, L), i = D.RCHINT(2, L), j = D.RCHINT(3, L);
        const int ib = G.IBOUND(j, i, k);
        if (ib == 0) {
            ++count;
            if (count == 1) {
                out(IOUT, "");
                out(IOUT, fmt("(' *** WARNING *** FIRST OCCURRENCE WHERE A STREAM REACH IS ASSIGNED TO AN INACTIVE "
                              "CELL IS SEGMENT',I5,' REACH NO.',I5)",
                              {D.RCHINT(4, L), D.RCHINT(5, L)}));
                out(IOUT, fmt("('  IBOUND ARRAY VALUE IS',I5,' AT LAYER',I5,'; ROW',I5,'; COLUMN',I5,'.')",
                              {0, k, i, j}));
            }
        } else if (ib < 0) {
            out(IOUT, "");
            out(IOUT, fmt("(' *** WARNING *** STREAM SEGMENT',I5,' REACH NO.',I5,' IS CONNECTED TO A CONSTANT HEAD "
                          "CELL.')",
                          {D.RCHINT(4, L), D.RCHINT(5, L)}));
            out(IOUT, fmt("(' IBOUND ARRAY VALUE IS',I5,' AT LAYER',I5,'; ROW',I5,'; COLUMN',I5,'.')", {ib, k, i, j}));
            out(IOUT, " NO STREAM LEAKAGE WILL BE ALLOWED-- SUGGEST REMOVING STREAM REACH FROM CELL OR CHANGE CELL "
                      "TO VARIABLE HEAD.");
            out(IOUT, "");
        }
    }
    if (count == 1) {
        out(IOUT, "");
        out(IOUT, " *** WARNING *** ONLY 1 STREAM REACH WAS ASSIGNED TO A CELL WHERE THE IBOUND ARRAY WAS ZERO.");
        out(IOUT, " PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN,IF ALL CELLS ARE INACTIVE, STREAM "
                  "LEAKAGE WILL NOT BE ALLOWED. ");
        out(IOUT, "");
    } else if (count > 1) {
        out(IOUT, "");
        out(IOUT, fmt("(' *** WARNING *** A TOTAL OF',I6,'STREAM REACHES WERE ASSIGNED TO CELLS WHERE THE IBOUND "
                      "ARRAY WAS ZERO.')",
                      {count}));
        out(IOUT, " PROGRAM SEARCHES FOR UPPERMOST ACTIVE CELL IN VERTICAL COLUMN FOR ALL OCCURRENCES.");
        out(IOUT, " IF ALL CELLS IN A VERTICAL COLUMN ARE INACTIVE, STREAM LEAKAGE WILL NOT BE ALLOWED FOR ASSOCIATED "
                  "STREAM REACH. ");
        out(IOUT, "");
    }
}

}  // namespace sfr_detail
