// Lake package: the budget of a time step, connected lakes, the lake listing
// tables and the lake gages.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2lak7.hpp"
#include "gwf2lak7_internal.hpp"
#include "utl7.hpp"

namespace {

using GWFLAKMODULE::GWFLAKMODULE_DATA;
using gwf2lak7::kDelH;
using gwf2lak7::kTol9;
using gwf2lak7::out;
using gwf2lak7::outf;

const std::string kLakBudLabel = "   LAKE  SEEPAGE";

inline bool lak_printing(const GWFLAKMODULE_DATA& D, const GWFBASMODULE::GWFBASMODULE_DATA& B) {
    return D.LKNOPRT <= 0 && B.ICBCFL > 0;
}

// ---------------------------------------------------------------- connected lakes

struct LakeSetWork {
    vesk::Array<int, 2> state;  // (NLKSYS,MXSYSLK) 0 free, 1 in the set being formed, 2 taken
    float area = 0.0f;
};

// Sublakes of system s joined to centre c in the set being formed.
void connect_sublakes(GWFLAKMODULE_DATA& D, LakeSetWork& w, int s, int c) {
    for (int p = 2; p <= D.NLKINSYS(s); ++p) {
        const int b = D.LKSYSLAK(s, p);
        if (b < 1) break;
        const float h = D.LKSILLEL(s, p - 1);
        if (h < D.LAKSTG(c) || h < D.LAKSTG(b)) {
            D.SETMARK(b) = 1;
            w.state(s, p) = 1;
            D.LKSILL(b) = h;
        }
    }
}

// The correction of lake k: the water the other free lakes of the set hold
// above k's stage (or give up at their sills), over the free area.
float set_correction(GWFLAKMODULE_DATA& D, const LakeSetWork& w, int n, int k, bool after_sills) {
    float sum = 0.0f;
    for (int q = 1; q <= n; ++q) {
        const int j = D.SETLAKES(q);
        if (j == k) continue;
        if (after_sills && D.SETMARK(j) == 0) continue;
        if (after_sills && D.SETFLAG(j) == 1) {
            sum += static_cast<float>(-static_cast<double>(D.LKSTGCOR(j)) * D.LKSTGAREA(j));
        } else {
            sum += static_cast<float>(VOLTERP(D.LAKSTG(j), j) - VOLTERP(D.LAKSTG(k), j));
        }
    }
    return sum / w.area;
}

void stop_at_sill(GWFLAKMODULE_DATA& D, LakeSetWork& w, int iout, int b, float h, int owner, bool print) {
    D.SETFLAG(b) = 1;
    D.SETMARK(b) = 2;
    D.LKFLXIN(b) = static_cast<float>(VOLTERP(h, b) - VOLTERP(D.LAKSTG(b), b));
    D.LKSTGCOR(b) = static_cast<float>(h - D.LAKSTG(b));
    D.LAKSTG(b) = h;
    D.LKVOLUME(b) += D.LKFLXIN(b);
    w.area -= static_cast<float>(D.LKSTGAREA(b));
    if (print) {
        outf(iout, "(1X,'READJUST STAGE OF LAKE ',I3,' TO LAKE ',I3,' SILL ELEVATION BY ',F5.2,' TO ',F7.2)",
             {b, owner, D.LKSTGCOR(b), D.LAKSTG(b)});
    }
}

void connected_lakes(GWFLAKMODULE_DATA& D, const GWFBASMODULE::GWFBASMODULE_DATA& B, int iout, int stepnum,
                     int iss) {
    const bool print = lak_printing(D, B);
    LakeSetWork w;
    w.state.allocate(D.NLKSYS, std::max(D.MXSYSLK, 1));
    D.NLKSETS = 0;
    double setvol = 0.0;
    for (int s = 1; s <= D.NLKSYS; ++s) {
        for (int l = 1; l <= D.NLAKES; ++l) {
            D.LKSILL(l) = 0.0f;
            D.SETFLAG(l) = 0;
            D.SETMARK(l) = 0;
        }
        for (int s2 = s; s2 <= D.NLKSYS; ++s2) {
            for (int p = 1; p <= D.MXSYSLK; ++p) {
                if (w.state(s2, p) == 1) w.state(s2, p) = 2;
            }
        }
        if (w.state(s, 1) == 2) continue;
        w.state(s, 1) = 1;
        const int c = D.LKSYSLAK(s, 1);
        D.SETMARK(c) = 1;
        D.LKSILL(c) = -99999.0f;
        connect_sublakes(D, w, s, c);
        for (int s2 = s + 1; s2 <= D.NLKSYS; ++s2) {
            if (w.state(s2, 1) == 2) continue;
            const int c2 = D.LKSYSLAK(s2, 1);
            bool joins = false;
            for (int s1 = 1; s1 < s2 && !joins; ++s1) {
                for (int p = 2; p <= D.NLKINSYS(s1); ++p) {
                    if (D.LKSYSLAK(s1, p) == c2 && w.state(s1, p) == 1) joins = true;
                }
            }
            if (!joins) continue;
            w.state(s2, 1) = 1;
            D.SETMARK(c2) = 1;
            connect_sublakes(D, w, s2, c2);
        }
        int n = 0;
        w.area = 0.0f;
        for (int l = 1; l <= D.NLAKES; ++l) {
            if (D.SETMARK(l) != 1) continue;
            D.SETLAKES(++n) = l;
            w.area += static_cast<float>(D.LKSTGAREA(l));
            D.LKSETLAK(n, D.NLKSETS + 1) = l;
        }
        D.NLKINSET(D.NLKSETS + 1) = n;
        if (n <= 1) continue;
        ++D.NLKSETS;
        if (print) {
            outf(iout,
                 "(/1X,80('-'),/1X,'TIME STEP ',I3,5X,'NUMBER OF CONNECTED LAKES IS',I3,5X,'TOTAL AREA = ',D16.9,/)",
                 {stepnum, n, static_cast<double>(w.area)});
        }
        for (int q = 1; q <= n; ++q) {
            const int k = D.SETLAKES(q);
            D.LKSTGCOR(k) = set_correction(D, w, n, k, false);
        }
        for (;;) {
            bool stopped = false;
            for (int p = 2; p <= D.NLKINSYS(s); ++p) {
                const int b = D.LKSYSLAK(s, p);
                if (b < 1) break;
                if (D.SETFLAG(b) == 1 || D.SETMARK(b) == 0) continue;
                if (D.LKSILL(b) <= D.LAKSTG(b) &&
                    static_cast<float>(D.LKSTGCOR(b) + D.LAKSTG(b)) < D.LKSILL(b)) {
                    stop_at_sill(D, w, iout, b, D.LKSILL(b), b, true);
                    stopped = true;
                }
            }
            for (int s2 = s + 1; s2 <= D.NLKSYS; ++s2) {
                const int c2 = D.LKSYSLAK(s2, 1);
                if (D.SETMARK(c2) == 0 || D.NLKINSYS(s2) < 2) continue;
                for (int p = 2; p <= D.NLKINSYS(s2); ++p) {
                    const int b = D.LKSYSLAK(s2, p);
                    if (b < 1) break;
                    if (D.SETFLAG(b) == 1 || D.SETMARK(b) == 0 || !(D.LKSILL(b) <= D.LAKSTG(b))) continue;
                    float h = D.LKSILL(b);
                    int owner = b;
                    if (D.SETMARK(c2) == 2 && D.LKSILL(c2) > h) {
                        h = D.LKSILL(c2);
                        owner = c2;
                    }
                    if (static_cast<float>(D.LKSTGCOR(b) + D.LAKSTG(b)) < h) {
                        stop_at_sill(D, w, iout, b, h, owner, print);
                        stopped = true;
                    }
                }
            }
            if (!stopped) break;
            bool again = false;
            for (int q = 1; q <= n; ++q) {
                const int k = D.SETLAKES(q);
                if (D.SETMARK(k) == 0 || D.SETFLAG(k) == 1) continue;
                D.LKSTGCOR(k) = set_correction(D, w, n, k, true);
                if (D.LKSTGCOR(k) + D.LAKSTG(k) < D.LKSILL(k)) again = true;
            }
            if (!again) break;
        }
        if (print) {
            outf(iout,
                 "(//11X,'SURFACE',7X,'SILL',3X,'WATER BUDGET',2X,'STAGE',2X,'CORRECTED',3X,'LAKE VOLUME',/2X,"
                 "'LAKE',7X,'AREA',6X,'ELEVATION',3X,'STAGE',3X,'CORRECTION',2X,'STAGE',5X,'CORRECTION')",
                 {});
        }
        setvol = 0.0;
        for (int q = 1; q <= n; ++q) {
            const int k = D.SETLAKES(q);
            double wbstage = D.LAKSTG(k);
            if (D.SETFLAG(k) == 1) {
                wbstage = D.LAKSTG(k) - D.LKSTGCOR(k);
            } else {
                const double h = D.LAKSTG(k) + D.LKSTGCOR(k);
                D.LKFLXIN(k) = static_cast<float>(VOLTERP(h, k) - VOLTERP(D.LAKSTG(k), k));
                D.LAKSTG(k) = h;
                D.LKVOLUME(k) += D.LKFLXIN(k);
                out(iout, " " + std::string(80, '-'));
                out(iout, "");
            }
            setvol += D.LKVOLUME(k);
            if (print) {
                outf(iout, "(1X,I3,1X,G15.5,4F10.2,G15.5)",
                     {k, D.LKSTGAREA(k), D.LKSILL(k), wbstage, D.LKSTGCOR(k), D.LAKSTG(k), D.LKFLXIN(k)});
            }
        }
        if (iss == 0) {
            for (int q = 1; q <= n; ++q) {
                const int k = D.SETLAKES(q);
                D.LKDSTG(k) = static_cast<float>(D.LAKSTG(k) - static_cast<float>(D.LAKSTGI(k)));
                D.CUMDSTG(k) = static_cast<float>(D.LAKSTG(k) - D.LKSTGIN(k));
            }
        }
    }
    float sum = 0.0f;
    for (int l = 1; l <= D.NLAKES; ++l) sum += D.LKFLXIN(l);
    if (print && sum >= setvol * 1.0E-6) {
        outf(iout, "(/10X,'WARNING -- SUM OF INTERLAKE FLUXES ',F10.0,' EXCEEDS10**6 OF THE TOTAL VOLUME',/)", {sum});
    }
}

// ---------------------------------------------------------------- listing

void dry_sections(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B) {
    int ndry = 0;
    for (int n = 1; n <= D.NLKFACE; ++n) {
        if (gwf2lak7::face_class(D.LKFACE(5, n)) != 0) continue;
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n), l = D.LKFACE(4, n);
        // An active cell under the lake is dry from its top, an inactive
        // one from its bottom; a specified-head cell counts as active.
        const double e = G.IBOUND(c, r, k) != 0 ? G.ZBOT(c, r, G.LAYBOT(k) - 1) : G.ZBOT(c, r, G.LAYBOT(k));
        if (D.LAKSTG(l) <= e) D.LKDRYCELL(++ndry) = n;
    }
    if (!lak_printing(D, B)) return;
    const int iout = G.IOUT;
    if (ndry == 0) {
        outf(iout, "(//1X,I5,2X,'LAKE CELLS ARE DRY.')", {0});
        return;
    }
    outf(iout,
         "(/5X,'SECTIONS OF THE LAKE BOTTOM HAVE BECOME DRY.  THE DRYSECTIONS',/5X,'LIE ABOVE THE FOLLOWING',I3,"
         "' AQUIFER CELLS (LAYER,ROW,COLUMN):')",
         {ndry});
    std::vector<fio::FValue> v;
    for (int q = 1; q <= ndry; ++q) {
        const int n = D.LKDRYCELL(q);
        v.emplace_back(D.LKFACE(1, n));
        v.emplace_back(D.LKFACE(2, n));
        v.emplace_back(D.LKFACE(3, n));
    }
    outf(iout, "(5X,5('(',I3,',',I3,',',I3,')',2X))", v);
}

struct LakeStepVolumes {
    std::vector<float> pv, ev, uv, rv, zv, gi, go, si, so, wu;
};

// The sums of the step and the cumulative volumes of every lake, with the
// percent discrepancies; connected-lake influx is an exchange, not an error.
LakeStepVolumes lake_sums(GWFLAKMODULE_DATA& D, float dt, int iss, int unituzf) {
    const int nl = D.NLAKES;
    LakeStepVolumes s;
    for (auto* v : {&s.pv, &s.ev, &s.uv, &s.rv, &s.zv, &s.gi, &s.go, &s.si, &s.so, &s.wu}) {
        v->assign(static_cast<std::size_t>(nl) + 1, 0.0f);
    }
    for (int l = 1; l <= nl; ++l) {
        const auto i = static_cast<std::size_t>(l);
        s.pv[i] = static_cast<float>(dt * D.LKPRECQ(l));
        s.ev[i] = static_cast<float>(dt * D.LKEVAPQ(l));
        s.uv[i] = static_cast<float>(dt * D.LKUZFINF(l));
        s.rv[i] = static_cast<float>(dt * gwf2lak7::runoff(D, l));
        s.zv[i] = unituzf > 0 ? dt * D.LAKUZRO(l) : 0.0f;
        D.CUMPRECIP(l) += s.pv[i];
        D.CUMEVAP(l) += s.ev[i];
        D.CUMRUNOFF(l) += s.rv[i];
        D.CUMUZFINF(l) += s.uv[i];
        if (unituzf > 0) D.CUMUZRO(l) += s.zv[i];
        D.LKVOLCHG(l) = iss == 0 ? D.LKVOLUME(l) - D.LKVOLBEGS(l) : 0.0f;
        if (iss != 0) D.LKVOLINIT(l) = D.LKVOLUME(l);
    }
    auto divisor = [](float in, float outv, float chg) {
        if (in > outv) return in;
        return outv == 0.0f ? std::fabs(chg) : outv;
    };
    for (int l = 1; l <= nl; ++l) {
        const auto i = static_cast<std::size_t>(l);
        s.gi[i] = D.LKGWIN(l) * dt;
        s.go[i] = D.LKGWOUT(l) * dt;
        s.si[i] = D.LKSWIN(l) * dt;
        s.so[i] = D.LKSWOUT(l) * dt;
        s.wu[i] = static_cast<float>(dt * D.LKWITHDRQ(l));
        D.CUMGWIN(l) += s.gi[i];
        D.CUMGWOUT(l) += s.go[i];
        D.CUMSWIN(l) += s.si[i];
        D.CUMSWOUT(l) += s.so[i];
        D.LKTOTIN(l) = s.pv[i] + s.rv[i] + s.zv[i] + s.gi[i] + s.si[i];
        D.LKTOTOUT(l) = s.ev[i] + s.wu[i] + s.go[i] + s.so[i] + s.uv[i];
        const float q = divisor(D.LKTOTIN(l), D.LKTOTOUT(l), D.LKVOLCHG(l));
        D.LKPCTERR(l) = std::fabs(q) <= 1.0E-9f
                            ? 0.0f
                            : (D.LKTOTIN(l) - D.LKTOTOUT(l) - D.LKVOLCHG(l) + D.LKFLXIN(l)) * 100.0f / q;
    }
    for (int l = 1; l <= nl; ++l) {
        D.CUMWITHDR(l) += static_cast<float>(dt * D.LKWITHDRQ(l));
        D.CUMLKFLX(l) += D.LKFLXIN(l);
        D.CUMVOLCHG(l) = iss == 0 ? D.LKVOLUME(l) - D.LKVOLINIT(l) : 0.0f;
        D.LKTOTIN(l) = D.CUMPRECIP(l) + D.CUMRUNOFF(l) + D.CUMGWIN(l) + D.CUMSWIN(l) + D.CUMUZRO(l);
        D.LKTOTOUT(l) = D.CUMEVAP(l) + D.CUMWITHDR(l) + D.CUMGWOUT(l) + D.CUMSWOUT(l) + D.CUMUZFINF(l);
        const float q = divisor(D.LKTOTIN(l), D.LKTOTOUT(l), D.CUMVOLCHG(l));
        D.CUMPCTERR(l) = q == 0.0f
                             ? 0.0f
                             : (D.LKTOTIN(l) - D.LKTOTOUT(l) - D.CUMVOLCHG(l) + D.CUMLKFLX(l)) * 100.0f / q;
    }
    return s;
}

void lake_tables(const GWFLAKMODULE_DATA& D, const LakeStepVolumes& s, int iout, int pernum, int stepnum, int iss,
                 bool uzf) {
    const auto& B = *GWFBASMODULE::g;
    const int nl = D.NLAKES;
    outf(iout,
         "(/1X,'PERIOD ',I5,5X,'TIME STEP ',I5,5X,'TIME STEP LENGTH ',1PE11.4,/1X,'PERIOD TIME ',E11.4,5X,'TOTAL "
         "SIMULATION TIME ',E11.4)",
         {pernum, stepnum, B.DELT, B.TPERIOD, B.TOTIM});
    outf(iout,
         "(//17X,'HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES',/5X,'(ALL FLUID FLUXES ARE VOLUMES ADDED TO THE "
         "LAKE DURING',' PRESENT TIME STEP)',/5X,88('-'))",
         {});
    if (uzf) {
        outf(iout,
             "(' LAKE',4X,'STAGE',9X,'VOLUME',5X,'VOL. CHANGE',6X,'PRECIP',5X,'EVAPORATION',3X,' SPECIFIED "
             "RUNOFF',5X,'COMPUTED RUNOFF',4X,'TOTAL RUNOFF')",
             {});
    } else {
        outf(iout, "(1X,'LAKE',4X,'STAGE',9X,'VOLUME',5X,'VOL. CHANGE',6X,'PRECIP',5X,'EVAPORATION',8X,'RUNOFF')", {});
    }
    for (int l = 1; l <= nl; ++l) {
        const auto i = static_cast<std::size_t>(l);
        if (!uzf) {
            if (iss == 0) {
                outf(iout, "(1X,I3,1P,6(1X,E13.6))",
                     {l, D.LAKSTG(l), D.LKVOLUME(l), D.LKVOLCHG(l), s.pv[i], s.ev[i], s.rv[i]});
            } else {
                outf(iout, "(1X,I3,1P,2(1X,E13.6),'     N/A (SS) ',3(1X,E13.6))",
                     {l, D.LAKSTG(l), D.LKVOLUME(l), s.pv[i], s.ev[i], s.rv[i]});
            }
        } else if (iss == 0) {
            outf(iout, "(I4,1P,5(1X,E13.6),2X,E13.6,9X,E13.6,5X,E13.6)",
                 {l, D.LAKSTG(l), D.LKVOLUME(l), D.LKVOLCHG(l), s.pv[i], s.ev[i], s.rv[i], s.zv[i],
                  s.rv[i] + s.zv[i]});
        } else {
            outf(iout, "(1X,I3,1P,2(1X,E13.6),'     N/A (SS) ',2(1X,E13.6),2X,E13.6,9X,E13.6,5X,E13.6)",
                 {l, D.LAKSTG(l), D.LKVOLUME(l), s.pv[i], s.ev[i], s.rv[i], s.zv[i], s.rv[i] + s.zv[i]});
        }
    }
    if (uzf) {
        outf(iout,
             "(/12X,'GROUND WATER',12X,'SURFACE WATER',8X,'WATER',10X,'UZF INFIL.'/1X,'LAKE',4X,'INFLOW',5X,"
             "'OUTFLOW',6X,'INFLOW',5X,'OUTFLOW',7X,'USE',8X,'FROM LAKE')",
             {});
    } else {
        outf(iout,
             "(/12X,'GROUND WATER',12X,'SURFACE WATER',8X,'WATER'/1X,'LAKE',4X,'INFLOW',5X,'OUTFLOW',6X,'INFLOW',"
             "5X,'OUTFLOW',7X,'USE')",
             {});
    }
    for (int l = 1; l <= nl; ++l) {
        const auto i = static_cast<std::size_t>(l);
        std::vector<fio::FValue> v = {l, s.gi[i], s.go[i], s.si[i], s.so[i], s.wu[i]};
        if (uzf) v.emplace_back(s.uv[i]);
        outf(iout, uzf ? "(1X,I3,1P,5E12.4,5X,E12.4)" : "(1X,I3,1P,5E12.4)", v);
    }
    outf(iout,
         "(/6X,'CONNECTED LAKE',3X,'TIME-STEP',9X,'STAGE-CHANGE',10X,'PERCENT',/1X,'LAKE',4X,'INFLUX',6X,'SURFACE "
         "AREA',3X,'TIME STEP',2X,'CUMULATIVE',4X,'DISCREPANCY')",
         {});
    for (int l = 1; l <= nl; ++l) {
        if (iss == 0) {
            outf(iout, "(1X,I3,1P,E13.4,2X,E13.4,E13.4,E12.4,3X,0P,F9.3)",
                 {l, D.LKFLXIN(l), D.LKSTGAREA(l), D.LKDSTG(l), D.CUMDSTG(l), D.LKPCTERR(l)});
        } else {
            outf(iout, "(1X,I3,1P,E13.4,2X,E13.4,'     N/A (SS) ','  N/A (SS) ',3X,0P,F9.3)",
                 {l, D.LKFLXIN(l), D.LKSTGAREA(l), D.LKPCTERR(l)});
        }
    }
    outf(iout, "(1X,80('-'),/)", {});
    outf(iout,
         "(//12X,'CUMULATIVE HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES',/5X,'(ALL FLUID FLUXES ARE SUMS OF "
         "VOLUMES ADDED TO THE',' LAKE SINCE INITIAL TIME)',/5X,75('-'))",
         {});
    if (uzf) {
        outf(iout,
             "(1X,'LAKE',7X,'PRECIP',7X,'EVAP',5X,'SPECIFIED RUNOFF',3X,'COMPUTED RUNOFF',3X,'TOTAL RUNOFF')", {});
    } else {
        outf(iout, "(1X,'LAKE',7X,'PRECIP',7X,'EVAP',7X,'RUNOFF')", {});
    }
    for (int l = 1; l <= nl; ++l) {
        if (uzf) {
            outf(iout, "(1X,I3,3X,1P,2E12.4,5X,E12.4,5X,E12.4,5X,E12.4)",
                 {l, D.CUMPRECIP(l), D.CUMEVAP(l), D.CUMRUNOFF(l), D.CUMUZRO(l), D.CUMRUNOFF(l) + D.CUMUZRO(l)});
        } else {
            outf(iout, "(1X,I3,3X,1P,3E12.4)", {l, D.CUMPRECIP(l), D.CUMEVAP(l), D.CUMRUNOFF(l)});
        }
    }
    if (uzf) {
        outf(iout,
             "(/12X,'GROUND WATER',12X,'SURFACE WATER',7X,'UZF INFIL.'/1X,'LAKE',4X,'INFLOW',5X,'OUTFLOW',6X,"
             "'INFLOW',5X,'OUTFLOW',5X,'FROM LAKE')",
             {});
    } else {
        outf(iout,
             "(/12X,'GROUND WATER',12X,'SURFACE WATER'/1X,'LAKE',4X,'INFLOW',5X,'OUTFLOW',6X,'INFLOW',5X,'OUTFLOW')",
             {});
    }
    for (int l = 1; l <= nl; ++l) {
        std::vector<fio::FValue> v = {l, D.CUMGWIN(l), D.CUMGWOUT(l), D.CUMSWIN(l), D.CUMSWOUT(l)};
        if (uzf) v.emplace_back(D.CUMUZFINF(l));
        outf(iout, uzf ? "(1X,I3,1P,4E12.4,2X,E12.4)" : "(1X,I3,1P,4E12.4)", v);
    }
    outf(iout,
         "(/9X,'WATER',4X,'CONNECTED LAKE',3X,'CHANGE',7X,'PERCENT',/1X,'LAKE',5X,'USE',9X,'INFLUX',7X,'IN VOL.',"
         "4X,'DISCREPANCY')",
         {});
    for (int l = 1; l <= nl; ++l) {
        if (iss == 0) {
            outf(iout, "(1X,I3,1P,3E13.4,2X,0P,F9.3)",
                 {l, D.CUMWITHDR(l), D.CUMLKFLX(l), D.CUMVOLCHG(l), D.CUMPCTERR(l)});
        } else {
            outf(iout, "(1X,I3,1P,2E13.4,'    N/A (SS)   ',0P,F9.3)",
                 {l, D.CUMWITHDR(l), D.CUMLKFLX(l), D.CUMPCTERR(l)});
        }
    }
    outf(iout, "(1X,80('-'),/)", {});
    if (D.NLKSETS >= 1) {
        if (D.NLKSETS == 1) {
            outf(iout, "(/1X,I3,' CONNECTED LAKE SET',/)", {1});
        } else {
            outf(iout, "(/1X,I3,' CONNECTED LAKE SETS',/)", {D.NLKSETS});
        }
        for (int t = 1; t <= D.NLKSETS; ++t) {
            std::vector<fio::FValue> v = {D.NLKINSET(t)};
            for (int q = 1; q <= D.NLKINSET(t); ++q) v.emplace_back(D.LKSETLAK(q, t));
            outf(iout, "(1X,I3,' LAKES:  ',25I3)", v);
        }
    }
}

// ---------------------------------------------------------------- gages

std::string gage_e(double v) { return listing_out::edit("(1PE14.7)", {static_cast<float>(v)}); }

std::string gage_title(int outtype, bool uzf) {
    const std::string head = "    \"DATA: Time       Stage(H)         Volume";
    std::string budget = uzf ? "        Precip.          Evap.     LAK-Runoff     UZF-Runoff       GW-Inflw      "
                               " GW-Outflw     LAK-to-UZF       SW-Inflw      SW-Outflw     Withdrawal     "
                               "Lake-Inflx    Total-Cond."
                             : "        Precip.          Evap.         Runoff       GW-Inflw      GW-Outflw      "
                               " SW-Inflw      SW-Outflw     Withdrawal     Lake-Inflx    Total-Cond.";
    const std::string changes = "       Del-H-TS       Del-V-TS      Del-H-Cum      Del-V-Cum  Cum-Prcnt-Err \"";
    switch (outtype) {
        case 0:
            return head + " \"";
        case 1:
            return head + budget + "    Percent-Err \"";
        case 2:
            return head + changes;
        case 3:
            return head + budget + changes;
        default:
            break;
    }
    if (uzf) return head + "     Vol.Change" + budget + "    Percent-Err \"";
    return head +
           "     Vol.Change        Precip.          Evap.         Runoff       GW-Inflw      GW-Outflw       "
           "SW-Inflw      SW-Outflw     Withdrawal     Lake-Inflx     Total-Cond    Percent-Err \"";
}

// The values after the volume of a record: the budget columns of types 1,
// 3 and 4 and the change columns of types 2 and 3.
std::vector<double> gage_values(const GWFLAKMODULE_DATA& D, int m, int outtype, bool uzf, float delt) {
    std::vector<double> v;
    const bool rates = outtype == 4;
    const double dt = delt;
    auto per_step = [&](double q) { return rates ? q : static_cast<double>(static_cast<float>(q * dt)); };
    if (outtype == 4) v.push_back((static_cast<double>(D.LKVOLUME(m)) - D.LKVOLBEGS(m)) / dt);
    if (outtype == 1 || outtype == 3 || outtype == 4) {
        v.push_back(per_step(D.LKPRECQ(m)));
        v.push_back(per_step(D.LKEVAPQ(m)));
        v.push_back(per_step(gwf2lak7::runoff(D, m)));
        if (uzf) v.push_back(per_step(D.LAKUZRO(m)));
        v.push_back(per_step(D.LKGWIN(m)));
        v.push_back(per_step(D.LKGWOUT(m)));
        if (uzf) v.push_back(per_step(D.LKUZFINF(m)));
        v.push_back(per_step(D.LKSWIN(m)));
        v.push_back(per_step(D.LKSWOUT(m)));
        v.push_back(per_step(D.LKWITHDRQ(m)));
        v.push_back(rates ? D.LKFLXIN(m) / dt : D.LKFLXIN(m));
        v.push_back(D.LKSUMCOND(m));
        if (outtype != 3) v.push_back(D.LKPCTERR(m));
    }
    if (outtype == 2 || outtype == 3) {
        v.push_back(D.LKDSTG(m));
        v.push_back(D.LKVOLCHG(m));
        v.push_back(D.CUMDSTG(m));
        v.push_back(static_cast<double>(D.LKVOLUME(m)) - D.LKVOLINIT(m));
        v.push_back(D.CUMPCTERR(m));
    }
    return v;
}

void gage_record(int unit, float time, double stage, float volume, const std::vector<double>& values) {
    std::string line = "    " + gage_e(time) + " " + listing_out::edit("(F14.7)", {stage}) + " " + gage_e(volume);
    for (const double x : values) line += " " + gage_e(x);
    fio::write_line(std::abs(unit), line);
}

}  // namespace

void SGWF2LAK7GAGESET(const std::vector<LakeGage>& GAGES) { GWFLAKMODULE::g->GAGES = GAGES; }

void SGWF2LAK7GAGEHEAD(const LakeGage& GAGE, bool LAKES_ACTIVE, int UNITUZF, int IOUT) {
    const int u = std::abs(GAGE.unit);
    const int m = GAGE.lake;
    if (!LAKES_ACTIVE || GWFLAKMODULE::g == nullptr || m < 1 || m > GWFLAKMODULE::g->NLAKES) {
        outf(IOUT,
             LAKES_ACTIVE ? "(/2X,'*** WARNING ***   GAGE ',I3,' NOT LOCATED ON ACTIVE',' LAKE'/10X,'NO DATA WILL BE "
                            "WRITTEN TO UNIT ',I3/)"
                          : "(/2X,'*** WARNING ***   GAGE ',I3,' SPECIFIED, YET LAKES',' NOT ACTIVE'/10X,'NO DATA WILL "
                            "BE WRITTEN TO UNIT ',I3/)",
             {GAGE.number, u});
        return;
    }
    const auto& D = *GWFLAKMODULE::g;
    fio::write_line(u, listing_out::edit("(1X,'\"GAGE No.',I3,':  Lake No. = ',I3,1X,'\"')", {GAGE.number, m}));
    if (GAGE.outtype < 0 || GAGE.outtype > 4) return;
    const bool uzf = UNITUZF > 0;
    fio::write_line(u, gage_title(GAGE.outtype, uzf));
    static constexpr int kZeros[5][2] = {{0, 0}, {11, 13}, {5, 5}, {15, 17}, {12, 14}};
    const std::vector<double> zeros(static_cast<std::size_t>(kZeros[GAGE.outtype][uzf ? 1 : 0]), 0.0);
    gage_record(u, 0.0f, D.LKSTGIN(m), D.LKVOLUME(m), zeros);
}

void SGWF2LAK7GAGEREC(const LakeGage& GAGE, int UNITUZF, float TIME, float DELT) {
    const auto& D = *GWFLAKMODULE::g;
    const int m = GAGE.lake;
    if (m < 1 || m > D.NLAKES || GAGE.outtype < 0 || GAGE.outtype > 4) return;
    gage_record(GAGE.unit, TIME, D.LAKSTG(m), D.LKVOLUME(m), gage_values(D, m, GAGE.outtype, UNITUZF > 0, DELT));
}

void GWF2LAK7BD(int STEPNUM, int PERNUM, int UNITGWT, int UNITGAGE, int UNITSFR, int UNITUZF, int /*NSOL*/,
                int IGRID, const water_link::WaterLink& W) {
    SGWF2LAK7PNT(IGRID);
    auto& D = *GWFLAKMODULE::g;
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const int iout = G.IOUT;
    const int iss = G.ISSPER(PERNUM);
    const int nl = D.NLAKES;
    const float delt = B.DELT;
    D.LKSEEPMAP.fill(0.0f);
    D.LKDRYCELL.fill(0);
    const int mode = D.ILKCBU > 0 ? B.ICBCFL : 0;
    if (mode == 2) {
        const std::string aux[] = {"IFACE           "};
        UBDSV4(STEPNUM, PERNUM, kLakBudLabel, 1, aux, D.ILKCBU, G.NUMCOL, G.NUMROW, G.NLAY, D.NLKFACE, iout, delt,
               B.TPERIOD, B.TOTIM);
    }
    double ratin = 0.0, ratout = 0.0;
    if (D.NLKFACE == 0) {
        gwf2bas7::add_budget_entry(B, iout, ratin, ratout, kLakBudLabel);
        return;
    }
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2LAK7BD");
    vesk::Array<double, 3>& cells = *terms;
    cells.fill(0.0);
    for (int l = 1; l <= nl; ++l) {
        D.LKFLXIN(l) = 0.0f;
        D.LKSWIN(l) = 0.0f;
        D.LKGCONC(l, 1) = D.LKGCONCS(l, 1) = D.LKGCONC0(l, 1) = 0.0f;
        if (UNITSFR <= 0) continue;
        for (int k = 1; k <= D.MXINSEG; ++k) {
            const int s = D.LKINSEG(l, k);
            if (s > 0) D.LKSWIN(l) += W.SEGLKQ(s);
        }
    }
    double theta = iss == 1 ? 1.0 : static_cast<double>(D.THETA);
    if (theta - 0.5 < -kTol9) theta = 0.0;
    auto uzro = [&](int l) { return UNITUZF > 0 ? static_cast<double>(D.LAKUZRO(l)) : 0.0; };
    for (int l = 1; l <= nl; ++l) {
        D.LKSUMCOND(l) = 0.0f;
        D.LKEVAPQ(l) = D.LKPRECQ(l) = D.LKSEEPQ(l) = D.LKUZFINF(l) = D.LKSTGAREA(l) = 0.0;
        D.LKVOLUME(l) = 0.0f;
        D.LKGWIN(l) = D.LKGWOUT(l) = 0.0f;
        D.LKWITHDRQ(l) = D.LKWITHDR(l);
        D.LKSUPPLY(l) = iss == 1 ? 1.0E10f
                                 : static_cast<float>(D.LKSWIN(l) + gwf2lak7::runoff(D, l) + uzro(l) +
                                                      VOLTERP(D.LAKSTGI(l), l) / delt);
        D.LKAVLH(l) = D.LKSUPPLY(l);
    }
    const bool list_seepage = D.ILKCBU < 0 && B.ICBCFL != 0;
    if (list_seepage) {
        out(iout, "");
        out(iout, "");
    }
    for (int ipass = 1; ipass <= 2; ++ipass) {
        // Each lateral interface counts once in the lake's total conductance.
        if (ipass == 2) {
            for (int l = 1; l <= nl; ++l) D.LKSUMCOND(l) = 0.0f;
        }
        for (int n = 1; n <= D.NLKFACE; ++n) {
            const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n), l = D.LKFACE(4, n);
            const int type = D.LKFACE(5, n);
            const int cls = gwf2lak7::face_class(type);
            if (iss == 1) D.LAKSTGI(l) = D.LAKSTG(l);
            const double cellarea = G.DELR(c) * G.DELC(r);
            const double cellbot = G.ZBOT(c, r, G.LAYBOT(k));
            double bedelev = k >= 2 ? static_cast<double>(G.ZBOT(c, r, G.LAYBOT(k - 1))) : cellbot;
            if (k == G.NLAY && D.FACECOND(n) == 0.0f) bedelev = cellbot;
            int kr = k;
            if (cls == 0) {
                kr = G.NLAY;
                for (int kk = k; kk <= G.NLAY; ++kk) {
                    if (G.IBOUND(c, r, kk) > 0) {
                        kr = kk;
                        break;
                    }
                }
            }
            double cond = G.IBOUND(c, r, kr) < 1 ? 0.0 : static_cast<double>(D.FACECOND(n));
            double seep = 0.0, seepd = 0.0;
            if (cond > 0.0) {
                int limflag = 0;
                double head = G.HNEW(c, r, kr);
                GET_FLOBOT(c, r, kr, cls, limflag, cond, seep, seepd, kDelH, kTol9, head, theta, l, ipass,
                           D.RAMPDEPTH, cellarea, UNITUZF, bedelev, cellbot);
            }
            if (ipass != 2) continue;
            if (cond > 0.0) {
                D.LKSEEPQ(l) -= seep;
                if (list_seepage) {
                    outf(iout,
                         "(1X,A16,'   PERIOD',I3,'   STEP',I3,'   NODE',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,"
                         "'   RATE',G15.7)",
                         {kLakBudLabel, PERNUM, STEPNUM, n, k, r, c, static_cast<float>(seep)});
                }
                cells(c, r, kr) += seep;
                D.LKSEEPMAP(c, r) += static_cast<float>(seep);
                if (seep > 0.0) {
                    ratin += seep;
                    D.LKGWOUT(l) += static_cast<float>(seep);
                } else if (seep < 0.0) {
                    ratout -= seep;
                    D.LKGWIN(l) -= static_cast<float>(seep);
                }
            }
            if (mode == 2) {
                const float aux[] = {static_cast<float>(type)};
                UBDSVB(D.ILKCBU, G.NUMCOL, G.NUMROW, c, r, kr, static_cast<float>(seep), aux, 1, 1);
            }
        }
    }
    for (int l = 1; l <= nl; ++l) {
        const double a = FINTERP(D.LAKSTG(l), l);
        D.LKEVAPQ(l) = D.LKEVAP(l) * a;
        D.LKPRECQ(l) = D.LKPRECIP(l) * a;
        D.LKSUPPLY(l) += static_cast<float>(D.LKPRECQ(l));
        for (double* term : {&D.LKWITHDRQ(l), &D.LKEVAPQ(l)}) {
            if (*term - D.LKSUPPLY(l) > 1.0E-4) {
                *term = D.LKSUPPLY(l);
                D.LKSUPPLY(l) = 0.0f;
            } else {
                D.LKSUPPLY(l) = static_cast<float>(D.LKSUPPLY(l) - *term);
            }
        }
    }
    for (int l = 1; l <= nl; ++l) {
        if (iss == 0) {
            double v = (D.LKPRECQ(l) - D.LKEVAPQ(l) - D.LKWITHDRQ(l) + gwf2lak7::runoff(D, l) + uzro(l) +
                        D.LKSWIN(l) - D.LKSWOUT(l) + D.LKGWIN(l) - D.LKGWOUT(l)) *
                           delt +
                       D.LKVOLBEG(l);
            if (v < 0.0) v = 0.0;
            D.LKVOLUME(l) = static_cast<float>(v);
            D.LAKSTG(l) = STGTERP(v, l);
        } else {
            const double v = VOLTERP(D.LAKSTG(l), l);
            D.LKVOLUME(l) = v > 0.0 ? static_cast<float>(v) : 0.0f;
        }
        D.LKSTGAREA(l) = FINTERP(D.LAKSTG(l), l);
        if (D.LAKSTG(l) - D.LKBOTTOM(l) >= kTol9) {
            if (D.LKVOLUME(l) <= 0.0f) outf(iout, "(1X,'..........LAKE',I3,' JUST GONE DRY..........')", {l});
            if (iss == 1) {
                if (PERNUM == 1) D.LKSTGIN(l) = static_cast<float>(D.LAKSTG(l));
                D.LKDSTG(l) = 0.0f;
                D.CUMDSTG(l) = 0.0f;
            } else {
                D.LKDSTG(l) = static_cast<float>(D.LAKSTG(l) - static_cast<float>(D.LAKSTGI(l)));
                D.CUMDSTG(l) = static_cast<float>(D.LAKSTG(l) - D.LKSTGIN(l));
            }
        } else {
            outf(iout, "(1X,'..........LAKE',I3,' IS DRY..........')", {l});
        }
    }
    D.NLKSETS = 0;
    if (D.NLKSYS > 0) connected_lakes(D, B, iout, STEPNUM, iss);
    dry_sections(D, G, B);
    for (int l = 1; l <= nl; ++l) {
        if (D.LAKSTG(l) <= D.LKBOTTOM(l)) {
            D.LAKSTG(l) = D.LKBOTTOM(l);
            D.LKVOLUME(l) = 0.0f;
        }
    }
    if (iss == 1) {
        for (int l = 1; l <= nl; ++l) {
            if (D.SSMINSTG(l) > D.LAKSTG(l)) {
                outf(iout,
                     "(/1X,'WARNING-- COMPUTED STAGE OF ',F10.2,' IS LESS THAN SPECIFIED MINIMUM ',F10.2,' FOR LAKE "
                     "',I5)",
                     {D.LAKSTG(l), D.SSMINSTG(l), l});
            } else if (D.SSMAXSTG(l) < D.LAKSTG(l)) {
                outf(iout,
                     "(/1X,'WARNING-- COMPUTED STAGE OF ',F10.2,' IS GREATER THAN SPECIFIED MAXIMUM ',F10.2,' FOR "
                     "LAKE ',I5)",
                     {D.LAKSTG(l), D.SSMAXSTG(l), l});
            }
        }
    }
    const LakeStepVolumes sums = lake_sums(D, delt, iss, UNITUZF);
    if (lak_printing(D, B)) lake_tables(D, sums, iout, PERNUM, STEPNUM, iss, UNITUZF > 0);
    if (UNITGWT < 1 && UNITGAGE > 0) {
        for (const LakeGage& gage : D.GAGES) SGWF2LAK7GAGEREC(gage, UNITUZF, B.TOTIM, delt);
    }
    if (mode == 1) {
        UBUDSV(STEPNUM, PERNUM, kLakBudLabel, D.ILKCBU,
               std::span<const double>(cells.data(), static_cast<std::size_t>(cells.size())), G.NUMCOL, G.NUMROW,
               G.NLAY, iout);
    }
    gwf2bas7::add_budget_entry(B, iout, ratin, ratout, kLakBudLabel);
    // The end-of-step stage stands in the lake cells over every vertical
    // interface; cells above the water surface are dry.
    for (int n = 1; n <= D.NLKFACE; ++n) {
        if (gwf2lak7::face_class(D.LKFACE(5, n)) != 0) continue;
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n), l = D.LKFACE(4, n);
        const double s = D.LAKSTG(l);
        const int ib = G.IBOUND(c, r, k);
        if (ib < 0) continue;
        const int top = ib > 0 ? k - 1 : k;
        if (top < 1) continue;
        if (G.ZBOT(c, r, G.LAYBOT(top)) < s) G.HNEW(c, r, top) = s;
        for (int kk = 1; kk < top; ++kk) G.HNEW(c, r, kk) = s <= G.ZBOT(c, r, G.LAYBOT(kk)) ? B.HDRYC : s;
    }
}
