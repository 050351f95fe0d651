// Lake package: the lake configuration of a period (the interfaces of each
// lake with the aquifer, its bottom, its stage-volume-area table, the lake
// systems) and the stream segments each lake exchanges water with.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2lak7.hpp"
#include "gwf2lak7_internal.hpp"
#include "listing_out.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_int.hpp"

namespace {

using GWFLAKMODULE::GWFLAKMODULE_DATA;
using GWFLAKMODULE::kTableRows;
using gwf2lak7::lak_read;
using gwf2lak7::lak_refuse;
using text_fields::iw;

// ---------------------------------------------------------------- interfaces

void lak_list_interface(const GWFLAKMODULE_DATA& D, int iout, int n) {
    listing_out::lines(iout, "(5I10,12X,1P,E10.3)",
         {D.LKFACE(1, n), D.LKFACE(2, n), D.LKFACE(3, n), D.LKFACE(4, n), D.LKFACE(5, n), D.FACELEAK(n)});
}

// Appends an interface; a full table stops the run naming the cell.
void lak_add_interface(GWFLAKMODULE_DATA& D, int iout, int in, int& n, int k, int i, int j, int lake, int type,
                   float leak) {
    if (n + 1 > D.MXLKND) {
        listing_out::lines(iout,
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
    listing_out::lines(iout, "(/7X,'LOCATIONS, LAKE #, INTERFACE TYPE FOR GRID CELLS',' ADJACENT TO LAKES:',5X,/5X,71('-'))", {});
    listing_out::lines(iout, "(5X,'LAYER #',4X,'ROW #',4X,'COLUMN #',3X,'LAKE #',2X,'INTERFACE TYPE',2X,'LAKEBED LEAKANCE')", {});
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
    listing_out::lines(iout, "(/5X,'NUMBER OF LAKE-AQUIFER CELL INTERFACES = ',I5)", {n});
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
    listing_out::lines(iout, "(//1X,'STAGE/VOLUME RELATION FOR LAKE',I3,//6X,'STAGE',8X,'VOLUME',8X,'AREA',/)", {lake});
}

void lak_table_row(const GWFLAKMODULE_DATA& D, int iout, int r, int l) {
    listing_out::lines(iout, "(3(1X,1P,E13.5))", {D.TABSTAGE(r, l), D.TABVOL(r, l), D.TABAREA(r, l)});
}

// A column of lake cells: the bottom of its lowest lake cell and its area.
struct LakeStack {
    float bottom;
    double area;
};

// The stacks of lake l: at each (J, I) the lake's first cell and the lake
// cells below it (a cell of another lake directly below continues the stack).
std::vector<LakeStack> lake_stacks(const GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int l) {
    std::vector<LakeStack> v;
    const int nlay = G.NLAY;
    for (int j = 1; j <= G.NUMCOL; ++j) {
        for (int i = 1; i <= G.NUMROW; ++i) {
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
            v.push_back({G.ZBOT(j, i, G.LAYBOT(kb - 1)), G.DELR(j) * G.DELC(i)});
        }
    }
    return v;
}

// The stages of the 151 rows: steps of dz from the lake bottom, except that
// the row nearest to a stack bottom between the first and the last row moves
// onto it (the nearest bottom where several share a row). The volume between
// rows then grows linearly, as the lookups interpolate it, and a lake that
// reaches a bottom stands at it.
std::vector<float> table_stages(const std::vector<LakeStack>& stacks, float bottom, float dz) {
    std::vector<float> t(kTableRows + 1);
    float s = bottom;
    for (int r = 1; r <= kTableRows; ++r) {
        t[static_cast<std::size_t>(r)] = s;
        s += dz;
    }
    const std::vector<float> grid = t;
    std::vector<float> off(kTableRows + 1, dz);
    for (const LakeStack& c : stacks) {
        const float b = c.bottom;
        if (!(grid[1] < b && b < grid[kTableRows])) continue;
        std::size_t near = 2;
        for (std::size_t q = 3; q < kTableRows; ++q) {
            if (std::fabs(b - grid[q]) < std::fabs(b - grid[near])) near = q;
        }
        const float d = std::fabs(b - grid[near]);
        if (d > 0.0f && d < off[near]) {
            off[near] = d;
            t[near] = b;
        }
    }
    return t;
}

// The stage-volume-area table of every lake from the grid: 151 rows from the
// lake bottom to the top of layer 1 over it, at least 40 above the bottom.
// A row holds the volume below its stage: a cell already under water at the
// row before adds the height between the two rows, one whose bottom lies
// between them only the height of the row's stage above its bottom.
void build_tables(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int iss) {
    const int iout = G.IOUT;
    for (int l = 1; l <= D.NLAKES; ++l) {
        lak_table_heading(iout, l);
        for (int r = 1; r <= kTableRows; ++r) D.TABAREA(r, l) = 0.0;
        float top = D.LKBOTTOM(l) + 40.0f;
        for (int j = 1; j <= G.NUMCOL; ++j) {
            for (int i = 1; i <= G.NUMROW; ++i) {
                if (D.LKARR(j, i, 1) == l) top = std::max(G.ZBOT(j, i, 0), top);
            }
        }
        const float dz = (top - D.LKBOTTOM(l)) / 150.0f;
        const std::vector<LakeStack> stacks = lake_stacks(D, G, l);
        const std::vector<float> grid = table_stages({}, D.LKBOTTOM(l), dz);
        const std::vector<float> t = table_stages(stacks, D.LKBOTTOM(l), dz);
        for (int r = 1; r <= kTableRows; ++r) {
            const auto q = static_cast<std::size_t>(r);
            const float s = t[q];
            if (r >= 2) D.TABVOL(r, l) = D.TABVOL(r - 1, l);
            // Between two rows of the plain steps the height is the step.
            const double step = r >= 2 && t[q] == grid[q] && t[q - 1] == grid[q - 1]
                                    ? static_cast<double>(dz)
                                    : static_cast<double>(s) - static_cast<double>(r >= 2 ? t[q - 1] : s);
            for (const LakeStack& c : stacks) {
                const float b = c.bottom;
                if (r == 1) {
                    if (b < s + 0.001f) {
                        D.TABAREA(1, l) += c.area;
                        D.TABSTAGE(1, l) = s;
                    }
                } else if (s - b > 0.0f) {
                    D.TABAREA(r, l) += c.area;
                    D.TABSTAGE(r, l) = s;
                    D.TABVOL(r, l) += (b <= t[q - 1] ? step : static_cast<double>(s - b)) * c.area;
                }
            }
            lak_table_row(D, iout, r, l);
        }
        listing_out::line(iout, "");
        if (iss == 0) {
            D.SSMINSTG(l) = D.LKBOTTOM(l);
            D.SSMAXSTG(l) = grid[kTableRows] + dz;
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
    listing_out::lines(iout, "(/1X,'NUMBER OF CONNECTED LAKE SYSTEMS IN SIMULATION IS ',I3)", {ns});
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
        listing_out::lines(iout,
             "(/10X,'SYSTEM',I3,//1X,'NUMBER OF LAKES IN SYSTEM',I5,'  CENTER LAKE NUMBER',I5,//1X,'SUBLAKE "
             "NUMBER',3X,'SILL ELEVATION',/)",
             {s, n, D.LKSYSLAK(s, 1)});
        for (int k = 2; k <= n; ++k) listing_out::lines(iout, "(8X,I2,8X,F10.2)", {D.LKSYSLAK(s, k), D.LKSILLEL(s, k - 1)});
    }
    if (ns >= 1) {
        D.NLKSYS = ns;
        listing_out::lines(iout, "(/1X,'READ DATA FOR',I5,' LAKE SYSTEMS',/)", {D.NLKSYS});
    }
}

// ---------------------------------------------------------------- streams

void lak_list_segments(int iout, int lake, const std::vector<int>& segs) {
    std::vector<fio::FValue> v = {lake};
    for (const int s : segs) v.emplace_back(s);
    listing_out::lines(iout, "(5X,I5,14X,100I5)", v);
}

}  // namespace

namespace gwf2lak7 {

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

// A new lake configuration: the lake ID and lakebed leakance arrays, the
// interfaces, bottoms and tables that follow from them, the lake systems.
void read_configuration(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int in, int iss, int unitsfr) {
    const int iout = G.IOUT;
    const int nlay = G.NLAY, nc = G.NUMCOL, nr = G.NUMROW;
    for (int l = 1; l <= D.NLAKES; ++l) D.LKCELLAREA(l) = 0.0f;
    for (int k = 1; k <= nlay; ++k) U2DINT(utl7::layer(D.LKARR, k), "           LAKE ID ARRAY", nr, nc, k, in, iout);
    for (int k = 1; k <= nlay; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (D.LKARR(j, i, k) < 1 || D.LKARR(j, i, k) > D.NLAKES) D.LKARR(j, i, k) = 0;
            }
        }
    }
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    for (int k = 1; k <= nlay; ++k) {
        for (int j = 1; j <= nc; ++j) {
            for (int i = 1; i <= nr; ++i) {
                if (D.LKARR(j, i, k) > 0 && G.IBOUND(j, i, k) != 0) {
                    listing_out::lines(iout,
                         "(7X,'*** WARNING: IBOUND = ',I2,' & LKARR = ',I2,' at CELL I=',I3,', J=',I3,', K=',I3,"
                         "' ***')",
                         {G.IBOUND(j, i, k), D.LKARR(j, i, k), j, i, k});
                }
            }
        }
    }
    listing_out::line(iout, "");
    listing_out::line(iout, "");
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
    if (unitsfr <= 0) {
        D.MXOUTSEG = 0;
        D.MXINSEG = 0;
    }
    D.MXSYSLK = 0;
    D.NLKSYS = 0;
    read_systems(D, G, in);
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
        listing_out::line(iout, " STREAM SEGMENT" + iw(s, 6) + " FLOWS " + how + " LAKE" + lake + ", BUT THE LAKES ARE 1 TO" +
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
    listing_out::line(iout, "      LAKE     INFLOWING STREAM SEGMENT");
    for (int l = 1; l <= D.NLAKES; ++l) {
        std::vector<int> segs;
        for (int k = 1; k <= D.NLKSEGS(1, l); ++k) segs.push_back(D.LKINSEG(l, k));
        if (!segs.empty()) lak_list_segments(iout, l, segs);
    }
    listing_out::lines(iout, "(/1X,'MAXIMUM NUMBER OF STREAMS INFLOWING TO A',' LAKE IS',I5,/)", {D.MXINSEG});
    listing_out::line(iout, "      LAKE     OUTFLOWING STREAM SEGMENT");
    for (int l = 1; l <= D.NLAKES; ++l) {
        std::vector<int> segs;
        for (int k = 1; k <= D.NLKSEGS(2, l); ++k) segs.push_back(D.LKOUTSEG(l, k));
        if (!segs.empty()) lak_list_segments(iout, l, segs);
    }
    for (int s = 1; s <= S.NSS; ++s) {
        if (S.SEGDIV(1, s) >= 0 || S.SEGINT(1, s) >= 1 || S.SEGREAL(2, s) > 0.0f) continue;
        listing_out::lines(iout,
             "(/1X,'WARNING****  OUTFLOWING STREAM SEGMENT',I6,' FROM LAKE',I6,' HAS AN ICALC VALUE OF',I6,' AND "
             "FLOW INTO THE SEGMENT IS',1PE12.4/1X,'NO OUTFLOW FROM THE LAKE INTO ','SEGMENT WILL BE SIMULATED'/1X,"
             "'SUGGEST CHANGING ICALC TO ANOTHER OPTION')",
             {s, -S.SEGDIV(1, s), S.SEGINT(1, s), S.SEGREAL(2, s)});
    }
    listing_out::lines(iout, "(/1X,'MAXIMUM NUMBER OF STREAMS OUTFLOWING',' FROM A LAKE IS',I5,/)", {D.MXOUTSEG});
}

}  // namespace gwf2lak7
