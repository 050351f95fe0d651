// Lake package: table lookups, lakebed seepage of an interface, the advance
// step, the cell switching around recharge and evapotranspiration, and the
// stage solution with its seepage terms.
#include <algorithm>
#include <cmath>

#include "gwf2bas7zor.hpp"
#include "gwf2lak7.hpp"
#include "gwf2lak7_internal.hpp"
#include "listing_out.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using GWFLAKMODULE::GWFLAKMODULE_DATA;
using GWFLAKMODULE::kTableRows;
using gwf2lak7::kDelH;
using gwf2lak7::kTol7;
using gwf2lak7::kTol9;

// The row search shared by the three lake lookups: x against column X, the
// result from column Y. A value matching a row takes that row; one between
// two rows is interpolated (the top pair included); one below the first row
// takes the first row. Values above the last row are the caller's.
double lake_search(const vesk::Array<double, 2>& X, const vesk::Array<double, 2>& Y, int lake, double x,
                   bool single_match) {
    for (int r = 1; r < kTableRows; ++r) {
        const double dx = std::fabs(x - X(r, lake));
        const bool match = single_match ? static_cast<float>(dx) <= 1.0E-7f : dx <= kTol7;
        if (match) return Y(r, lake);
        if (X(r, lake) < x && x < X(r + 1, lake)) {
            const double m = (Y(r + 1, lake) - Y(r, lake)) / (X(r + 1, lake) - X(r, lake));
            return Y(r + 1, lake) + m * (x - X(r + 1, lake));
        }
    }
    if (x < X(1, lake)) return Y(1, lake);
    return Y(kTableRows, lake);
}

// Water available A that a term x may take: what it takes is gone from A.
inline void lak_limit(double& x, double& a) {
    if (x < a) {
        a -= x;
    } else {
        x = a;
        a = 0.0;
    }
}

inline void lak_term(GLOBAL::GLOBAL_DATA& G, int j, int i, int k, double rside, double hcoef) {
    G.RSIDE(j, i, k) = static_cast<float>(static_cast<double>(G.RSIDE(j, i, k)) + rside);
    G.HCOEF(j, i, k) = static_cast<float>(static_cast<double>(G.HCOEF(j, i, k)) + hcoef);
}

}  // namespace

double VOLTERP(double STAGE, int LAKE) {
    const auto& D = *GWFLAKMODULE::g;
    if (STAGE > D.TABSTAGE(kTableRows, LAKE)) {
        return D.TABVOL(kTableRows, LAKE) + (STAGE - D.TABSTAGE(kTableRows, LAKE)) * D.TABAREA(kTableRows, LAKE);
    }
    return std::max(lake_search(D.TABSTAGE, D.TABVOL, LAKE, STAGE, false), kTol7);
}

double STGTERP(double VOLUME, int LAKE) {
    const auto& D = *GWFLAKMODULE::g;
    if (VOLUME > D.TABVOL(kTableRows, LAKE)) {
        return D.TABSTAGE(kTableRows, LAKE) + (VOLUME - D.TABVOL(kTableRows, LAKE)) / D.TABAREA(kTableRows, LAKE);
    }
    return lake_search(D.TABVOL, D.TABSTAGE, LAKE, VOLUME, true);
}

double FINTERP(double STAGE, int LAKE) {
    const auto& D = *GWFLAKMODULE::g;
    if (STAGE > D.TABSTAGE(kTableRows, LAKE)) return D.TABAREA(kTableRows, LAKE);
    return lake_search(D.TABSTAGE, D.TABAREA, LAKE, STAGE, false);
}

double FXLKOT_TERP(double STAGE, double OUTELEV, double SPECFLOW, double& DQDH) {
    const double d = STAGE - OUTELEV;
    if (d <= 0.0) {
        DQDH = 0.0;
        return 0.0;
    }
    if (d - 2.0 > static_cast<double>(-1.0E-14f)) {
        DQDH = 0.0;
        return SPECFLOW;
    }
    DQDH = SPECFLOW * (1.0 - d / 2.0);
    return SPECFLOW * (d - d * d / 4.0);
}

namespace {

// The segment's lake-outflow table at a stage: T is the outflow or its
// derivative, E the closeness of a stage to a row.
double lak_outflow_table(const vesk::Array<double, 2>& T, const vesk::Array<double, 2>& S, double e, double stage,
                         int seg) {
    constexpr int kRows = 200;
    if (stage >= S(kRows, seg)) return T(kRows, seg);
    for (int r = 1; r < kRows; ++r) {
        if (std::fabs(stage - S(r, seg)) <= e) return T(r, seg);
        if (stage < S(1, seg)) return 0.0;
        if (S(r, seg) < stage && stage < S(r + 1, seg)) {
            const double m = (T(r + 1, seg) - T(r, seg)) / (S(r + 1, seg) - S(r, seg));
            return T(r + 1, seg) + m * (stage - S(r + 1, seg));
        }
    }
    return 0.0;
}

}  // namespace

double OUTFLWTERP(double STAGE, int SEGNO, const water_link::Segments& W) {
    return lak_outflow_table(*W.LKQTAB, *W.LKSTGTAB, kTol9, STAGE, SEGNO);
}

double DERIVTERP(double STAGE, int SEGNO, const water_link::Segments& W) {
    return lak_outflow_table(*W.LKDQTAB, *W.LKSTGTAB, kTol7, STAGE, SEGNO);
}

void GET_FLOBOT(int IC, int IR, int IL, int ICLASS, int& LIMFLAG, double& COND, double& SEEP, double& SEEPD,
                double DELH, double TOL, double& HEAD, double THETA, int LAKE, int IPASS, double RAMPDEPTH,
                double /*CELLAREA*/, int /*UNITUZF*/, double BEDELEV, double CELLBOT) {
    auto& D = *GWFLAKMODULE::g;
    const auto& G = *GLOBAL::g;
    const double s0 = D.LAKSTGI(LAKE);
    const double s = D.LAKSTG(LAKE);
    if (ICLASS == 0) {
        const double c = COND;
        double h = HEAD;
        if (HEAD < BEDELEV) {
            h = BEDELEV;
            LIMFLAG = 1;
        }
        auto ramped = [&](double z) {
            if (!(RAMPDEPTH > TOL)) return c;
            double v = c - (c / RAMPDEPTH) * (BEDELEV + RAMPDEPTH - z);
            if (v > c) v = c;
            if (!(v > 0.0)) v = 0.0;
            return v;
        };
        const double ch = ramped(h);
        double c0 = ramped(s0);
        double c1 = ramped(s);
        const double hr = h - BEDELEV > TOL ? h : BEDELEV;
        if (s0 <= h) c0 = ch;
        const double q0 = s0 - BEDELEV <= TOL ? (BEDELEV - hr) * c0 : (s0 - hr) * c0;
        if (s <= h) c1 = ch;
        double q = 0.0, qd = 0.0;
        if (s - BEDELEV <= TOL) {
            q = (BEDELEV - hr) * c1;
            qd = (BEDELEV + DELH - hr) * c1;
        } else {
            q = (s - hr) * c1;
            qd = (s + DELH - hr) * c1;
        }
        COND = c1;
        SEEP = THETA * q + (1.0 - THETA) * q0;
        SEEPD = THETA * qd + (1.0 - THETA) * q0;
    } else {
        if (G.IBOUND(IC, IR, IL) <= 0) return;
        double top = G.ZBOT(IC, IR, G.LAYBOT(IL) - 1);
        if (G.LAYTHD(IL) > 0) top = std::min(top, HEAD);
        COND = std::max(top - CELLBOT, 0.0) * COND;
        const double bot = G.ZBOT(IC, IR, G.LAYBOT(IL));
        if (HEAD < bot) HEAD = bot;
        double q0 = 0.0;
        if (s0 - CELLBOT > TOL) {
            q0 = (s0 - HEAD) * COND;
        } else if (HEAD - CELLBOT > TOL) {
            q0 = (CELLBOT - HEAD) * COND;
        }
        double q = 0.0, qd = 0.0;
        if (s - CELLBOT > TOL) {
            q = (s - HEAD) * COND;
            qd = (s + DELH - HEAD) * COND;
        } else if (HEAD - CELLBOT > TOL) {
            q = (CELLBOT - HEAD) * COND;
            qd = (CELLBOT + DELH - HEAD) * COND;
        } else {
            qd = CELLBOT <= s + DELH ? (s + DELH - HEAD) * COND : 0.0;
        }
        SEEP = THETA * q + (1.0 - THETA) * q0;
        SEEPD = THETA * qd + (1.0 - THETA) * q0;
        D.LKSUMCOND(LAKE) += static_cast<float>(COND);
    }
    if (IPASS == 1) {
        if (SEEP < 0.0) D.LKAVLH(LAKE) -= SEEP;
        if (SEEPD < 0.0) D.LKAVLHD(LAKE) -= SEEPD;
    } else if (IPASS == 2) {
        auto limit = [&](double& q, double& a) {
            if (!(q > TOL)) return;
            if (q < a) {
                a -= q;
            } else {
                q = a;
                a = 0.0;
                LIMFLAG = 1;
            }
        };
        limit(SEEP, D.LKAVLH(LAKE));
        limit(SEEPD, D.LKAVLHD(LAKE));
    }
}

void GWF2LAK7AD(int PERNUM, int STEPNUM, int /*UNITGWT*/, int IGRID, const water_link::WaterLink& W) {
    SGWF2LAK7PNT(IGRID);
    auto& D = *GWFLAKMODULE::g;
    for (int l = 1; l <= D.NLAKES; ++l) {
        if (PERNUM == 1 && STEPNUM == 1) {
            D.LAKSTGI(l) = D.LKSTGIN(l);
            D.LKVOLBEG(l) = VOLTERP(D.LAKSTGI(l), l);
            D.LKVOLBEGS(l) = static_cast<float>(D.LKVOLBEG(l));
            D.LKVOLINIT(l) = static_cast<float>(D.LKVOLBEG(l));
            D.LAKSTG(l) = D.LKSTGIN(l);
        } else {
            D.LAKSTGI(l) = D.LAKSTG(l);
            D.LKVOLBEG(l) = VOLTERP(D.LAKSTGI(l), l);
            D.LKVOLBEGS(l) = static_cast<float>(D.LKVOLBEG(l));
        }
        // A stream leaving below the lake bottom would drain a lake the
        // stage solution holds at its bottom.
        for (int k = 1; k <= D.MXOUTSEG; ++k) {
            const int s = D.LKOUTSEG(l, k);
            if (s <= 0 || !((*W.segments.LKSTGTAB)(1, s) < D.LKBOTTOM(l))) continue;
            const int iout = GLOBAL::g->IOUT;
            listing_out::lines(iout,
                           "(1X,' BOTTOM ELEVATION OF LAKE ',I5,' IS ',F10.2,' AND IS ABOVE OUTLET ELEVATION OF ',"
                           "F10.2,' FOR STREAM SEGMENT ',I5/1X,' THIS WILL CAUSE PROBLEMS IN COMPUTING LAKE',' STAGE "
                           "USING THE NEWTON METHOD. '/1X,' ELEVATION OF STREAM OUTLET MUST BE GREATER',' THAN OR "
                           "EQUAL TO THE LOWEST ELEVATION OF THE',' LAKE.'/1X,'*****PROGRAM STOPPING'/)",
                           {l, D.LKBOTTOM(l), (*W.segments.LKSTGTAB)(1, s), s});
            USTOP(" ");
        }
    }
}

void GWF2LAK7ST(int IFLAG, int IGRID) {
    SGWF2LAK7PNT(IGRID);
    const auto& D = *GWFLAKMODULE::g;
    auto& G = *GLOBAL::g;
    for (int n = 1; n <= D.NLKFACE; ++n) {
        if (gwf2lak7::face_class(D.LKFACE(5, n)) != 0) continue;
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n), l = D.LKFACE(4, n);
        const int kx = k <= 1 ? k : k - 1;
        if (IFLAG == 1) {
            G.IBOUND(c, r, kx) = 0;
        } else {
            const double top = G.ZBOT(c, r, G.LAYBOT(k) - 1);
            G.IBOUND(c, r, kx) = D.LAKSTGI(l) > top ? -7 : 0;
        }
    }
}

namespace {

// What holds for every lake and interface of one formulate call.
struct LakeSolve {
    GWFLAKMODULE_DATA& D;
    GLOBAL::GLOBAL_DATA& G;
    double delt;
    int iss, nl, unituzf;
    water_link::WaterLink* streams;
    double theta = 0.0;

    double uzro(int l) const { return unituzf > 0 ? static_cast<double>(D.LAKUZRO(l)) : 0.0; }
    // What a lake can give in a step: its inflows and its volume at the
    // start.
    float supply(int l) const {
        return static_cast<float>(D.LKSWIN(l) + gwf2lak7::runoff(D, l) + uzro(l) + VOLTERP(D.LAKSTGI(l), l) / delt);
    }
};

// The inflows of the call: the unsaturated zone's runoff, the stages at the
// first outer iteration and the streams' inflows, and what each lake can
// give.
void lake_inflows(LakeSolve& c, int OUTERIT, const water_link::WaterLink& W) {
    auto& D = c.D;
    const int nl = c.nl;
    // The overland runoff the unsaturated zone routed to each lake in this
    // iteration; the budget step books the last iteration's.
    if (c.unituzf > 0 && W.runoff.to_lake != nullptr) {
        const auto& ro = *W.runoff.to_lake;
        for (int l = 1; l <= nl; ++l) D.LAKUZRO(l) = l <= ro.extent(1) ? ro(l) : 0.0f;
    }
    for (int l = 1; l <= nl; ++l) {
        if (OUTERIT == 1) {
            D.LAKSTG(l) = D.LAKSTGI(l);
            D.LKSTGPREV(l) = D.LAKSTGI(l);
        }
        D.LKCNVFLG(l) = 0;
        D.LKSWIN(l) = 0.0f;
        D.LKDQDS(l) = 0.0f;
        D.LKSWOUT(l) = 0.0f;
    }
    if (c.streams != nullptr) {
        for (int l = 1; l <= nl; ++l) {
            for (int k = 1; k <= D.MXINSEG; ++k) {
                const int s = D.LKINSEG(l, k);
                if (s > 0) D.LKSWIN(l) += c.streams->SEGLKQ(s);
            }
        }
    }
    for (int l = 1; l <= nl; ++l) D.LKSUPPLY(l) = c.supply(l);
}

// The cell's share of an interface's seepage once the stage is settled:
// head-dependent, cond (elev - head), where the cell's head stands above the
// lakebed (vertical) or above the cell bottom (sides); otherwise the
// seepage the lake itself books, as a rate. A lake above a cell whose head
// lies at or below the cell's bottom thus still drains into it: the water the
// lake loses reaches the aquifer.
struct FaceTerm {
    double cond = 0.0, elev = 0.0, rate = 0.0;  // cond > 0: head-dependent
};

FaceTerm seepage_term(int cls, int limflag, double cond, double seep, double head, double stheta, double bedelev,
                      double cellbot) {
    const double base = cls == 0 ? bedelev : cellbot;
    const bool above = cls == 0 ? bedelev < head : head - cellbot > kTol9;
    if (limflag != 1 && above && cond > 0.0) return {cond, stheta - base <= kTol9 ? base : stheta, 0.0};
    return {0.0, 0.0, seep};
}

// Puts an interface's term into the cell's equation and keeps it for the
// budget step.
void add_seepage_term(GWFLAKMODULE_DATA& D, GLOBAL::GLOBAL_DATA& G, int n, int ic, int ir, int il,
                      const FaceTerm& t) {
    if (t.cond > 0.0) {
        lak_term(G, ic, ir, il, -t.elev * t.cond, -t.cond);
    } else {
        lak_term(G, ic, ir, il, -t.rate, 0.0);
    }
    D.FACEKR(n) = il;
    D.FACEHCOND(n) = t.cond;
    D.FACEHREF(n) = t.elev;
    D.FACERATE(n) = t.rate;
}

// Seepage through every lake interface in two passes (the second finds the
// limits the first left); at the final iteration also the cell terms.
void interface_seepage(LakeSolve& c, bool final) {
    auto& D = c.D;
    auto& G = c.G;
    if (final) {
        for (int n = 1; n <= D.NLKFACE; ++n) D.FACEKR(n) = 0;
    }
    for (int ipass = 1; ipass <= 2; ++ipass) {
        for (int n = 1; n <= D.NLKFACE; ++n) {
            const int k = D.LKFACE(1, n), ir = D.LKFACE(2, n), ic = D.LKFACE(3, n), l = D.LKFACE(4, n);
            const int cls = gwf2lak7::face_class(D.LKFACE(5, n));
            if (c.iss == 1) D.LAKSTGI(l) = D.LAKSTG(l);
            const double stheta = (1.0 - c.theta) * D.LAKSTGI(l) + c.theta * D.LAKSTG(l);
            const double cellarea = G.DELR(ic) * G.DELC(ir);
            const double cellbot = G.ZBOT(ic, ir, G.LAYBOT(k));
            double bedelev = k >= 2 ? static_cast<double>(G.ZBOT(ic, ir, G.LAYBOT(k - 1))) : cellbot;
            if (k == G.NLAY && D.FACECOND(n) == 0.0f) bedelev = cellbot;
            int il = k;
            if (cls == 0) {
                il = G.NLAY;
                for (int kk = k; kk <= G.NLAY; ++kk) {
                    if (G.IBOUND(ic, ir, kk) > 0) {
                        il = kk;
                        break;
                    }
                }
            }
            double cond = G.IBOUND(ic, ir, il) < 1 ? 0.0 : static_cast<double>(D.FACECOND(n));
            if (cond <= 0.0) continue;
            double head = G.HNEW(ic, ir, il);
            int limflag = 0;
            double seep = 0.0, seepd = 0.0;
            GET_FLOBOT(ic, ir, il, cls, limflag, cond, seep, seepd, kDelH, kTol9, head, c.theta, l, ipass,
                       D.RAMPDEPTH, cellarea, c.unituzf, bedelev, cellbot);
            if (ipass != 2) continue;
            if (final) {
                add_seepage_term(D, G, n, ic, ir, il,
                                 seepage_term(cls, limflag, cond, seep, head, stheta, bedelev, cellbot));
            }
            D.LKSEEPQ(l) -= seep;
            D.LKSEEPQD(l) -= seepd;
        }
    }
}

// The outflows of lake l into its stream segments at the stage of the
// previous internal iteration; a lake with no water left feeds no stream.
void lake_outflows(LakeSolve& c, int l) {
    auto& D = c.D;
    auto* streams = c.streams;
    const bool water = D.LKAVLH(l) > kTol9;
    const double hp = D.LKSTGPREV(l);
    for (int k = 1; k <= D.MXOUTSEG; ++k) {
        const int s = D.LKOUTSEG(l, k);
        if (s <= 0) continue;
        if (!water) {
            streams->SEGLKA(s) = 0.0f;
            streams->SEGLKB(s) = 0.0f;
            continue;
        }
        double dq = 0.0;
        const auto& segreal = *streams->segments.SEGREAL;
        if (segreal(2, s) > 1.0E-6f) {
            const double q = FXLKOT_TERP(hp, segreal(8, s), segreal(2, s), dq);
            streams->SEGLKA(s) = 0.0f;
            streams->SEGLKB(s) = static_cast<float>(q);
        } else {
            dq = DERIVTERP(hp, s, streams->segments);
            streams->SEGLKA(s) = static_cast<float>(OUTFLWTERP(hp, s, streams->segments));
            streams->SEGLKB(s) = 0.0f;
        }
        D.LKDQDS(l) = static_cast<float>(D.LKDQDS(l) + dq);
        D.LKSWOUT(l) += streams->SEGLKA(s) + streams->SEGLKB(s);
        if (D.LKSWOUT(l) < 1.0E-9f) D.LKSWOUT(l) = 0.0f;
    }
}

// The balance of lake l at its stage and a little above it, and from them
// the next stage: explicitly where theta is zero, else a Newton step.
void lake_stage(LakeSolve& c, int l, int iter, bool final) {
    auto& D = c.D;
    const double theta = c.theta, delt = c.delt;
    if (theta <= kTol9) {
        D.LKSTGPREV(l) = D.LAKSTGI(l);
    } else if (iter < D.NSSITR) {
        D.LKSTGPREV(l) = D.LAKSTG(l);
    }
    const double h = D.LAKSTG(l);
    const double hd = h + kDelH;
    D.LKSTGAREA(l) = FINTERP(h, l);
    D.LKEVAPQ(l) = D.LKEVAP(l) * D.LKSTGAREA(l);
    D.LKPRECQ(l) = D.LKPRECIP(l) * D.LKSTGAREA(l);
    D.LKAVLH(l) += D.LKPRECQ(l);
    const double aread = FINTERP(hd, l);
    D.LKEVAPQD(l) = D.LKEVAP(l) * aread;
    D.LKPRECQD(l) = D.LKPRECIP(l) * aread;
    D.LKAVLHD(l) += D.LKPRECQD(l);
    lak_limit(D.LKWITHDRQ(l), D.LKAVLH(l));
    double wd = D.LKWITHDRQ(l);
    lak_limit(wd, D.LKAVLHD(l));
    lak_limit(D.LKEVAPQ(l), D.LKAVLH(l));
    lak_limit(D.LKEVAPQD(l), D.LKAVLHD(l));
    D.LKDQDS(l) = 0.0f;
    D.LKSWOUT(l) = 0.0f;
    if (c.streams != nullptr) lake_outflows(c, l);
    const double ro = gwf2lak7::runoff(D, l);
    const double common = ro + c.uzro(l) + D.LKSWIN(l);
    if (theta <= kTol9) {
        const double v = D.LKVOLBEG(l) + delt * (D.LKPRECQ(l) - D.LKEVAPQ(l) + common - D.LKWITHDRQ(l) -
                                                 D.LKSWOUT(l) + D.LKSEEPQ(l));
        D.LAKSTG(l) = std::max(STGTERP(v, l), static_cast<double>(D.LKBOTTOM(l)));
        return;
    }
    if (final) return;
    D.LKSUPPLY(l) = c.supply(l);
    double f1 = D.LKPRECQ(l) - D.LKEVAPQ(l) + common - D.LKWITHDRQ(l) - D.LKSWOUT(l) + D.LKSEEPQ(l);
    if (c.iss == 0) f1 -= (VOLTERP(h, l) - D.LKVOLBEG(l)) / delt;
    const double od = D.LKSWOUT(l) + static_cast<double>(D.LKDQDS(l)) * kDelH;
    if (od < 0.0) D.LKSWOUT(l) = 0.0f;
    double f2 = D.LKPRECQD(l) - D.LKEVAPQD(l) + common - wd - od + D.LKSEEPQD(l);
    if (c.iss == 0) f2 -= (VOLTERP(hd, l) - D.LKVOLBEG(l)) / delt;
    double dstage = 0.0;
    if (f2 == f1) {
        D.LAKSTG(l) = STGTERP(std::max(f1, 0.0), l);
        dstage = D.LAKSTG(l) - D.LKSTGPREV(l);
        D.LKCNVFLG(l) = 1;
    } else {
        dstage = f1 / ((f2 - f1) / kDelH);
        D.LAKSTG(l) = D.LKSTGPREV(l) - dstage;
    }
    D.LAKSTG(l) = std::max(D.LAKSTG(l), static_cast<double>(D.LKBOTTOM(l)));
    if (std::fabs(dstage) <= static_cast<double>(D.SSCNCR)) D.LKCNVFLG(l) = 1;
}

}  // namespace

void GWF2LAK7FM(int OUTERIT, int PERNUM, int /*STEPNUM*/, int UNITSFR, int UNITUZF, int IGRID, water_link::WaterLink& W) {
    SGWF2LAK7PNT(IGRID);
    auto& D = *GWFLAKMODULE::g;
    auto& G = *GLOBAL::g;
    if (D.NLKFACE < 1) return;
    LakeSolve c{D, G, GWFBASMODULE::g->DELT, G.ISSPER(PERNUM), D.NLAKES, UNITUZF, UNITSFR > 0 ? &W : nullptr};
    const int nl = c.nl;
    lake_inflows(c, OUTERIT, W);
    double theta = c.iss == 1 ? 1.0 : static_cast<double>(D.THETA);
    if (theta - 0.5 < -kTol9) theta = 0.0;
    c.theta = theta;
    const bool explicit_update = theta < kTol9;
    const int niter = explicit_update ? 0 : D.NSSITR;

    int iter = 0;
    for (;;) {
        ++iter;
        bool any = false;
        for (int l = 1; l <= nl; ++l) any = any || D.LKCNVFLG(l) == 0;
        const bool final = iter > niter || explicit_update || !any;
        for (int l = 1; l <= nl; ++l) {
            D.LKSUMCOND(l) = 0.0f;
            D.LKEVAPQ(l) = D.LKPRECQ(l) = D.LKSEEPQ(l) = D.LKSEEPQD(l) = D.LKUZFINF(l) = D.LKSTGAREA(l) = 0.0;
            D.LKWITHDRQ(l) = D.LKWITHDR(l);
            D.LKAVLH(l) = D.LKAVLHD(l) = c.iss == 1 ? 1.0E10 : static_cast<double>(D.LKSUPPLY(l));
        }
        interface_seepage(c, final);
        for (int l = 1; l <= nl; ++l) lake_stage(c, l, iter, final);
        if (final) break;
    }
    if (D.NSSITR <= iter) {
        for (int l = 1; l <= nl; ++l) {
            if (D.LKCNVFLG(l) != 0) continue;
            listing_out::lines(G.IOUT,
                           "(1X,'ITERATION ',I4,2X,'LAKE ',I4,2X,'NEW STAGE ',1PE15.8,'  DID NOT CONVERGE-- PREVIOUS "
                           "INTERNAL ITERATION STAGE  ',1PE15.8,/)",
                           {OUTERIT, l, D.LAKSTG(l), D.LKSTGPREV(l)});
        }
    }
}
