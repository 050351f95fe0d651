// Lake package: connected lakes. Lakes of a system that stand above the
// sills between them share one level; the stages and volumes of such a set
// are corrected at the end of each step.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2lak7.hpp"
#include "gwf2lak7_internal.hpp"
#include "listing_out.hpp"

namespace {

using GWFLAKMODULE::GWFLAKMODULE_DATA;
using gwf2lak7::kTol9;
using gwf2lak7::lak_printing;

// Working state of one call. The marks in state last from set to set, while area is rebuilt for
// each set and shrinks as its lakes stop at sills.
struct LakeSetWork {
    vesk::Array<int, 2> state;  // (NLKSYS,MXSYSLK) 0 free, 1 in the set being formed, 2 taken
    float area = 0.0f;
};

// Sublakes of system s joined to centre c in the set being formed.
void connect_sublakes(GWFLAKMODULE_DATA& D, LakeSetWork& w, int s, int c) {
    // Position 1 of a system is its centre, so sublakes start at 2 and the sill of sublake p is in
    // column p - 1. The first lake number below 1 ends the list.
    for (int p = 2; p <= D.NLKINSYS(s); ++p) {
        const int b = D.LKSYSLAK(s, p);
        if (b < 1) break;
        const float h = D.LKSILLEL(s, p - 1);
        // Either lake standing above the sill is enough to join them. With a sill at 10, a centre
        // at 10.5 joins a sublake at 9, but two lakes exactly at 10 stay apart.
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
    // Two lakes of constant area 100 and 300 at stages 10 and 12 show the result: the first gets
    // (12 - 10) * 300 / 400 = 1.5, the second (10 - 12) * 100 / 400 = -0.5, and both come to 11.5.
    float sum = 0.0f;
    for (int q = 1; q <= n; ++q) {
        const int j = D.SETLAKES(q);
        if (j == k) continue;
        if (after_sills && D.SETMARK(j) == 0) continue;
        // A stopped lake gives the rest only what it lost on the way down to its sill. If the
        // second lake in that example stops at 11.8, it yields 0.2 * 300 = 60, and the first rises
        // by 60 / 100 = 0.6.
        if (after_sills && D.SETFLAG(j) == 1) {
            sum += static_cast<float>(-static_cast<double>(D.LKSTGCOR(j)) * D.LKSTGAREA(j));
        } else {
            sum += static_cast<float>(VOLTERP(D.LAKSTG(j), j) - VOLTERP(D.LAKSTG(k), j));
        }
    }
    return sum / w.area;
}

// Fixes lake b at level h and takes it out of the free part of the set. SETFLAG keeps it from
// being corrected again, and mark 2 tells the sublakes of a system that their centre has stopped.
void stop_at_sill(GWFLAKMODULE_DATA& D, LakeSetWork& w, int iout, int b, float h, int owner, bool print) {
    D.SETFLAG(b) = 1;
    D.SETMARK(b) = 2;
    // The flux and the correction both need the old stage, so they come before the stage is
    // overwritten. LKSTGCOR now holds the move actually made, which set_correction and the final
    // table rely on.
    D.LKFLXIN(b) = static_cast<float>(VOLTERP(h, b) - VOLTERP(D.LAKSTG(b), b));
    D.LKSTGCOR(b) = static_cast<float>(h - D.LAKSTG(b));
    D.LAKSTG(b) = h;
    D.LKVOLUME(b) += D.LKFLXIN(b);
    // The remaining area must cover free lakes only, as it divides the water shared among them.
    w.area -= static_cast<float>(D.LKSTGAREA(b));
    if (print) {
        listing_out::lines(iout, "(1X,'READJUST STAGE OF LAKE ',I3,' TO LAKE ',I3,' SILL ELEVATION BY ',F5.2,' TO ',F7.2)",
             {b, owner, D.LKSTGCOR(b), D.LAKSTG(b)});
    }
}

// The centre of system s feeds the sublakes that stand below their sills
// only while it stands above them: where its corrected stage would fall
// below such a sill it stops there (at the highest of them), and what it
// holds above the sill goes to the rest of the set.
bool hold_centre(GWFLAKMODULE_DATA& D, LakeSetWork& w, int iout, int s, bool print) {
    const int c = D.LKSYSLAK(s, 1);
    // A centre that has already stopped, or that is not in the present set, has nothing to hold.
    if (D.SETFLAG(c) == 1 || D.SETMARK(c) == 0) return false;
    const float corrected = static_cast<float>(D.LKSTGCOR(c) + D.LAKSTG(c));
    int owner = 0;
    float h = 0.0f;
    for (int p = 2; p <= D.NLKINSYS(s); ++p) {
        const int b = D.LKSYSLAK(s, p);
        if (b < 1) break;
        if (D.SETMARK(b) == 0) continue;
        const float sill = D.LKSILL(b);
        // Only a sublake still below its sill counts, with the centre at or above that sill now
        // and below it once corrected.
        if (!(D.LAKSTG(b) < sill && sill <= D.LAKSTG(c) && corrected < sill)) continue;
        // A falling centre meets the highest sill first. From 12 with a corrected stage of 10.8
        // and sills at 11 and 11.5, it stops at 11.5. Lake numbers start at 1, so owner 0 means
        // none was found.
        if (owner == 0 || sill > h) {
            owner = b;
            h = sill;
        }
    }
    if (owner == 0) return false;
    stop_at_sill(D, w, iout, c, h, owner, print);
    return true;
}

}  // namespace

namespace gwf2lak7 {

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
        // Lakes joined in the preceding set become taken, so that state 1 in these rows refers to
        // the set now being formed.
        for (int s2 = s; s2 <= D.NLKSYS; ++s2) {
            for (int p = 1; p <= D.MXSYSLK; ++p) {
                if (w.state(s2, p) == 1) w.state(s2, p) = 2;
            }
        }
        // This system was already absorbed by an earlier set, and correcting it again would move
        // its water twice.
        if (w.state(s, 1) == 2) continue;
        w.state(s, 1) = 1;
        const int c = D.LKSYSLAK(s, 1);
        D.SETMARK(c) = 1;
        // The centre that starts a set has no sill towards a parent. The very low value keeps the
        // sill test after the recalculation from holding for it at ordinary stages.
        D.LKSILL(c) = -99999.0f;
        connect_sublakes(D, w, s, c);
        for (int s2 = s + 1; s2 <= D.NLKSYS; ++s2) {
            if (w.state(s2, 1) == 2) continue;
            const int c2 = D.LKSYSLAK(s2, 1);
            bool joins = false;
            // A later system joins when its centre is a sublake already joined in a system before
            // it. If system 1 joins lake 2 and system 2 is centred on lake 2, the sublakes of
            // system 2 are tried as well. Systems are visited once in ascending order, so a chain
            // is followed only towards higher system numbers.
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
            // The set is written to the column after the last counted one. NLKSETS advances only
            // when at least two lakes are found, so a lone lake's column is reused by the next
            // candidate.
            D.LKSETLAK(n, D.NLKSETS + 1) = l;
        }
        D.NLKINSET(D.NLKSETS + 1) = n;
        if (n <= 1) continue;
        ++D.NLKSETS;
        if (print) {
            listing_out::lines(iout,
                 "(/1X,80('-'),/1X,'TIME STEP ',I3,5X,'NUMBER OF CONNECTED LAKES IS',I3,5X,'TOTAL AREA = ',D16.9,/)",
                 {stepnum, n, static_cast<double>(w.area)});
        }
        // The corrections are all worked out from uncorrected stages; no stage moves until a lake
        // stops at a sill or the final loop applies them.
        for (int q = 1; q <= n; ++q) {
            const int k = D.SETLAKES(q);
            D.LKSTGCOR(k) = set_correction(D, w, n, k, false);
        }
        // Each pass stops the lakes whose correction would carry them below a sill, then shares
        // the water again among the rest. A further pass needs at least one new stop, and a
        // stopped lake is never taken up again, so the loop ends.
        for (;;) {
            bool stopped = false;
            for (int p = 2; p <= D.NLKINSYS(s); ++p) {
                const int b = D.LKSYSLAK(s, p);
                if (b < 1) break;
                if (D.SETFLAG(b) == 1 || D.SETMARK(b) == 0) continue;
                // Only a sublake at or above its sill can be stopped here; one below it is being
                // filled and may end below the sill.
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
                    // Where the centre has itself stopped and its sill is the higher, that sill
                    // governs. With the sublake's sill at 8, the centre's at 9 and a corrected
                    // stage of 8.5, the sublake stops at 9 and the listing names the centre as
                    // owner.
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
            if (hold_centre(D, w, iout, s, print)) stopped = true;
            for (int s2 = s + 1; s2 <= D.NLKSYS; ++s2) {
                // State 1 restricts this to the later systems that joined the present set.
                if (w.state(s2, 1) == 1 && hold_centre(D, w, iout, s2, print)) stopped = true;
            }
            if (!stopped) break;
            bool again = false;
            for (int q = 1; q <= n; ++q) {
                const int k = D.SETLAKES(q);
                if (D.SETMARK(k) == 0 || D.SETFLAG(k) == 1) continue;
                // Corrections can be replaced one by one, as set_correction reads LKSTGCOR only of
                // stopped lakes and the stages of the free ones are still unchanged.
                D.LKSTGCOR(k) = set_correction(D, w, n, k, true);
                if (D.LKSTGCOR(k) + D.LAKSTG(k) < D.LKSILL(k)) again = true;
            }
            if (!again) break;
        }
        if (print) {
            listing_out::lines(iout,
                 "(//11X,'SURFACE',7X,'SILL',3X,'WATER BUDGET',2X,'STAGE',2X,'CORRECTED',3X,'LAKE VOLUME',/2X,"
                 "'LAKE',7X,'AREA',6X,'ELEVATION',3X,'STAGE',3X,'CORRECTION',2X,'STAGE',5X,'CORRECTION')",
                 {});
        }
        setvol = 0.0;
        for (int q = 1; q <= n; ++q) {
            const int k = D.SETLAKES(q);
            double wbstage = D.LAKSTG(k);
            if (D.SETFLAG(k) == 1) {
                // A stopped lake has moved already, so its stage before correction is recovered
                // for the table by taking the move back off.
                wbstage = D.LAKSTG(k) - D.LKSTGCOR(k);
            } else {
                const double h = D.LAKSTG(k) + D.LKSTGCOR(k);
                // Free lakes move only now. The flux is the table volume at the new stage less
                // that at the old one, so it must be taken before LAKSTG changes.
                D.LKFLXIN(k) = static_cast<float>(VOLTERP(h, k) - VOLTERP(D.LAKSTG(k), k));
                D.LAKSTG(k) = h;
                D.LKVOLUME(k) += D.LKFLXIN(k);
                listing_out::line(iout, " " + std::string(80, '-'));
                listing_out::line(iout, "");
            }
            setvol += D.LKVOLUME(k);
            if (print) {
                listing_out::lines(iout, "(1X,I3,1X,G15.5,4F10.2,G15.5)",
                     {k, D.LKSTGAREA(k), D.LKSILL(k), wbstage, D.LKSTGCOR(k), D.LAKSTG(k), D.LKFLXIN(k)});
            }
        }
        // In a transient period the step and cumulative stage changes are formed from the
        // corrected stages, for the lakes of this set only.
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
        listing_out::lines(iout, "(/10X,'WARNING -- SUM OF INTERLAKE FLUXES ',F10.0,' EXCEEDS10**6 OF THE TOTAL VOLUME',/)", {sum});
    }
}

}  // namespace gwf2lak7
