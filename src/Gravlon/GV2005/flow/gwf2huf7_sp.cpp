// Layer property substitution of the HUF2 package: the units' properties at
// every cell column summed into the layers (transmissivities, vertical
// resistances, storage), the wetting and drying of cells, the elimination of
// cells that cannot carry flow, the conductances, and at the set-up call the
// storage capacities and the printed unit grids.
#include <algorithm>
#include <cmath>
#include <string>

#include "gwf2bas7_util.hpp"
#include "gwf2flow7_internal.hpp"
#include "gwf2huf7.hpp"
#include "gwf2huf7_internal.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"
#include "utl7_list_internal.hpp"
#include "vuv7mpiutl.hpp"

using GLOBAL::GLOBAL_DATA;
using GWFHUFMODULE::GWFHUFMODULE_DATA;
using utl7_list::detail::iw;

namespace {

// Recomputes the flow properties of the layers from those of the hydrogeologic units, which may
// cut across layer boundaries. SGWF2HUF7SP runs the steps in a fixed order: wetting check, unit
// sums per column, elimination, vertical conductances, horizontal conductances, and on iteration 0
// storage and printing. The UNT arrays are scratch for one column at a time, while HUFHK, HUFKCOL
// and HUFVK gather the sums over the units. Two arrays change meaning on the way: HUFHK holds
// conductivity times thickness until the layer sweep divides it, and CONDC holds saturated
// thickness until the harmonic means replace it. Later steps read IBOUND and HNEW as earlier ones
// left them, so the order cannot be changed freely.
int huf_grow(int i) { return gwf2bas7_util::global_row(i); }
int huf_gcol(int j) { return gwf2bas7_util::global_col(j); }

// The next surface below layer k: the bottom of layer k+1 (the package takes
// no confining beds).
float huf_next_bot(const GLOBAL_DATA& G, int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k) + 1); }

// The centre intervals a unit crosses at a column: interval
// l lies between the centre of layer l (head-limited in a convertible layer)
// and the centre of layer l+1. False when the unit crosses none.
bool huf_centre_intervals(const GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D, int i, int j, float zutop, float zubot,
                          int& kutop, int& kubot) {
    const int nl = G.NLAY;
    // A single layer has no second centre, so there is no interval and no vertical link to build.
    if (nl < 2) return false;
    auto centre = [&](int k) { return (gwf2huf7::detail::head_limited_top(G, D, j, i, k, true) + gwf2huf7::detail::layer_bot(G, j, i, k)) * 0.5f; };
    auto below = [&](int k) { return (gwf2huf7::detail::layer_bot(G, j, i, k) + huf_next_bot(G, j, i, k)) * 0.5f; };
    bool found = false;
    for (int k = 1; k <= nl - 1; ++k) {
        if (G.IBOUND(j, i, k) == 0 || G.IBOUND(j, i, k + 1) == 0) continue;
        const float c = centre(k);
        // The unit ends above the first usable centre, so it lies outside the intervals between
        // centres and adds no resistance.
        if (zutop > c && zubot >= c) return false;
        // The unit either straddles the centre of layer k or has its top inside the interval below
        // it. With layers 10 to 6, 6 to 2 and 2 to -2 the centres are 8, 4 and 0; a unit from 9 to
        // 3 straddles 8, so kutop is 1.
        if ((zutop > c && c > zubot) || (below(k) <= zutop && zutop <= c)) {
            kutop = k;
            found = true;
            break;
        }
    }
    if (!found) return false;
    for (int l = kutop; l <= nl - 1; ++l) {
        const float c = centre(l);
        const float cb = below(l);
        // In the same example interval 1 ends at 4, above the unit bottom of 3, and interval 2
        // spans 4 to 0, so kubot becomes 2.
        if (c >= zubot && zubot >= cb) {
            kubot = l;
            return true;
        }
        // At the last interval the unit bottom may lie below the lowest centre. A unit that also
        // starts at or below that centre is rejected; otherwise kubot is set to nl, which the
        // caller has to lower by one.
        if (l == nl - 1) {
            if (cb >= zutop && cb > zubot) return false;
            if (cb > zubot) {
                kubot = nl;
                return true;
            }
        }
    }
    return false;
}

// Ends the run where a zero property would become a divisor. It does not return, so callers go
// straight on to the division after their test. Row and column are printed in global numbering.
[[noreturn]] void huf_vka_stop(int iout, const char* what, int i, int j, int u) {
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, std::string("  ") + what + " is zero in row " + iw(huf_grow(i), 3) + " of column " +
                                iw(huf_gcol(j), 3) + " of unit " + iw(u, 3) +
                                " and vertical conductance cannot be calculated (STOP SGWF2HUF7VKA)");
    USTOP(" ");
}

// Vertical share of one unit (SGWF2HUF7VKA): its resistance between the
// layer centres it crosses.
void huf_add_vertical(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, int i, int j, float zutop, float zubot, int u) {
    int kutop = 0;
    int kubot = 0;
    if (!huf_centre_intervals(G, D, i, j, zutop, zubot, kutop, kubot)) return;
    // Interval NLAY does not exist: the loop reads layer l + 1, which would lie past the last
    // layer.
    if (kubot == G.NLAY) kubot = G.NLAY - 1;
    for (int l = kutop; l <= kubot; ++l) {
        // Resistance is summed between two active cells; a pair with an inactive member is passed
        // over, although the unit may cross it.
        if (G.IBOUND(j, i, l) == 0 || G.IBOUND(j, i, l + 1) == 0) continue;
        const float c = (gwf2huf7::detail::head_limited_top(G, D, j, i, l, true) + gwf2huf7::detail::layer_bot(G, j, i, l)) * 0.5f;
        float lower = (gwf2huf7::detail::layer_bot(G, j, i, l) + huf_next_bot(G, j, i, l)) * 0.5f;
        // When the head in convertible layer l + 1 is below the bottom of layer l, the interval is
        // cut at that bottom, so the part within layer l + 1 adds no resistance.
        if (D.LTHUF(l + 1) != 0 && static_cast<double>(gwf2huf7::detail::layer_bot(G, j, i, l)) > G.HNEW(j, i, l + 1)) {
            lower = gwf2huf7::detail::layer_bot(G, j, i, l);
        }
        const float top = std::min(zutop, c);
        const float bot = std::max(zubot, lower);
        // The length of the unit inside this interval. A unit from 9 to 3 with centres 8, 4 and 0
        // gives 8 - 4 = 4 in interval 1 and 4 - 3 = 1 in interval 2.
        const float p = top - bot;
        if (p <= 0.0f) continue;
        // A nonzero HUFVANI means UNTVK holds the ratio of horizontal to vertical conductivity,
        // not a conductivity. Resistance is then length times ratio over horizontal conductivity:
        // 4 * 10 / (1 * 2) = 20, the same as 4 divided by a vertical conductivity of 0.2.
        if (D.HUFVANI(u) != 0.0f) {
            const float m = D.UNTKDEP(u) != 0.0f ? SGWF2HUF7KDEP(D.UNTKDEP(u), top, bot, D.HUFGS(j, i)) : 1.0f;
            if (D.UNTHK(u) == 0.0f) huf_vka_stop(G.IOUT, "Horizontal K", i, j, u);
            if (m == 0.0f) huf_vka_stop(G.IOUT, "MULTKDEP", i, j, u);
            D.HUFVK(j, i, l) += p * D.UNTVK(u) / (m * D.UNTHK(u));
        } else {
            if (D.UNTVK(u) == 0.0f) huf_vka_stop(G.IOUT, "Vertical K", i, j, u);
            D.HUFVK(j, i, l) += p / D.UNTVK(u);
        }
    }
}

// Specific storage of one unit times its thickness in each layer, full
// layer tops.
void huf_add_storage(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, int i, int j, int u) {
    // The elevations are read afresh from HUFGEOM because the caller's copies were already trimmed
    // to the head-limited layer tops.
    float zutop = D.HUFGEOM(j, i, u, 1);
    float zubot = zutop - D.HUFGEOM(j, i, u, 2);
    int kutop = 0;
    int kubot = 0;
    // Zero on entry makes unit_layers work with full layer tops, so storage does not depend on the
    // current head.
    int iusrch = 0;
    gwf2huf7::detail::unit_layers(G, D, i, j, zutop, zubot, kutop, kubot, iusrch);
    if (kutop == kubot) {
        D.HUFSC1(j, i, kutop) += (zutop - zubot) * D.UNTSS(u);
        return;
    }
    // This also catches a failed search: unit_layers then leaves kubot at 0 while kutop is at
    // least 1, which is why iusrch needs no test here.
    if (kubot < kutop) return;
    // The first layer takes the part from the unit top down, the last the part down to the unit
    // bottom, and layers between their full thickness. A unit from 9 to 3 in layers 10 to 6 and 6
    // to 2 gives 3 and 3.
    for (int k = kutop; k <= kubot; ++k) {
        float piece = gwf2huf7::detail::layer_top(G, j, i, k) - gwf2huf7::detail::layer_bot(G, j, i, k);
        if (k == kutop) {
            piece = zutop - gwf2huf7::detail::layer_bot(G, j, i, k);
        } else if (k == kubot) {
            piece = gwf2huf7::detail::layer_top(G, j, i, k) - zubot;
        }
        if (std::fabs(piece) >= 1.0e-4f) D.HUFSC1(j, i, k) += piece * D.UNTSS(u);
    }
}

// Clearing and the per-column unit loop (the heart of the substitution).
void huf_substitute_units(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, int ITERNO, int KSTEPN, int IPERIOD, int INLVDA) {
    const int nl = G.NLAY;
    const bool setup_storage = G.ISIMTYP != 0 && ITERNO == 0;
    D.HUFHK.fill(0.0f);
    D.HUFKCOL.fill(0.0f);
    D.HUFVK.fill(0.0f);
    if (setup_storage) D.HUFSC1.fill(0.0f);
    const bool storage_units = G.ISIMTYP != 0 && ITERNO == 0 && IPERIOD == 0 && KSTEPN == 0;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            // The property arrays belong to one column; without the clearing, a unit lacking a
            // parameter here would keep the value of the previous column.
            D.UNTHK.fill(0.0f);
            D.UNTHANI.fill(0.0f);
            D.UNTVK.fill(0.0f);
            D.UNTSS.fill(0.0f);
            D.UNTKDEP.fill(0.0f);
            if (INLVDA != 0) {
                for (int k = 1; k <= nl; ++k) D.HUFLVDA(j, i, k) = 0.0f;
            }
            UHUF7POP(D.UNTHK, "HK  ", i, j, 0, G.IOUT);
            UHUF7POP(D.UNTHANI, "HANI", i, j, 0, G.IOUT);
            UHUF7POP(D.UNTVK, "VK  ", i, j, 0, G.IOUT);
            // VK and VANI share UNTVK. Which of the two a unit's entry means is decided by HUFVANI
            // when the resistance is formed.
            UHUF7POP(D.UNTVK, "VANI", i, j, 0, G.IOUT);
            UHUF7POP(D.UNTKDEP, "KDEP", i, j, 0, G.IOUT);
            if (INLVDA != 0) UHUF7POPL(D.HUFLVDA, G.NUMCOL, G.NUMROW, nl, i, j);
            if (G.ISIMTYP != 0) UHUF7POP(D.UNTSS, "SS  ", i, j, 0, G.IOUT);
            for (int u = 1; u <= D.NHGU; ++u) {
                // A zero left after the parameters were applied means none supplied a value, so
                // the unit's fixed anisotropy steps in. This must precede the unit loop, which
                // multiplies by these ratios.
                if (D.HUFVANI(u) > 0.0f && D.UNTVK(u) == 0.0f) D.UNTVK(u) = D.HUFVANI(u);
                if (D.HUFHANI(u) > 0.0f && D.UNTHANI(u) == 0.0f) D.UNTHANI(u) = D.HUFHANI(u);
            }
            for (int u = 1; u <= D.NHGU; ++u) {
                float zutop = D.HUFGEOM(j, i, u, 1);
                const float thk = D.HUFGEOM(j, i, u, 2);
                if (std::fabs(thk) < 1.0e-4f) continue;
                float zubot = zutop - thk;
                int kutop = 0;
                int kubot = 0;
                int iusrch = 1;
                // With iusrch at 1 on entry the layer tops are head-limited, and zutop and zubot
                // come back trimmed to the part that counts. A returned 1 means no such part
                // exists.
                gwf2huf7::detail::unit_layers(G, D, i, j, zutop, zubot, kutop, kubot, iusrch);
                if (iusrch == 1) continue;
                gwf2huf7::detail::add_unit_transmissivity(G, D, i, j, zutop, zubot, kutop, kubot, u);
                huf_add_vertical(G, D, i, j, zutop, zubot, u);
                if (storage_units) huf_add_storage(G, D, i, j, u);
            }
        }
    }
}

// The conversions of one layer sweep, five to a line.
gwf2flow7::ConversionList huf_conversions(int iout, int kiter, int k, int kstp, int kper) {
    return gwf2flow7::ConversionList(
        iout, kiter, k, kstp, kper, " ",
        "(1X,'CELL CONVERSIONS FOR ITER.=',I3,'  LAYER=',I3,'  STEP=',I3,'  PERIOD=',I3,'   (ROW,COL)')", false);
}

// Saturated thickness of an active cell (double difference, single result).
float huf_sat_thickness(const GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D, int j, int i, int k, double& tl) {
    const double top = gwf2huf7::detail::layer_top(G, j, i, k);
    const double bot = gwf2huf7::detail::layer_bot(G, j, i, k);
    // In a convertible layer the head caps the top: top 10, bottom 4 and head 7.5 give 3.5, while
    // a layer with LTHUF 0 gives 6 at any head. A head at or below the bottom gives zero or less,
    // which the caller takes as dry.
    tl = D.LTHUF(k) != 0 ? std::min(G.HNEW(j, i, k), top) : top;
    return static_cast<float>(tl - bot);
}

// Dries cell (j,i,k); a constant-head cell stops the run.
void huf_dry(GLOBAL_DATA& G, float hdry, int j, int i, int k, double tl, float sat, int kiter, int kstp, int kper,
             gwf2flow7::ConversionList& conv) {
    conv.add("DRY", i, j);
    G.CONDC(j, i, k) = 0.0f;
    G.HNEW(j, i, k) = hdry;
    // The sign of IBOUND has to be tested before it is cleared below. HNEW is already overwritten
    // by now, so the message prints the saturated top and thickness passed in.
    if (G.IBOUND(j, i, k) < 0) {
        // The pending conversions are written out first, so that they stand ahead of the abort
        // message in the listing.
        conv.flush();
        const int iout = G.IOUT;
        listing_out::line(iout, " ");
        listing_out::line(iout, " CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED");
        listing_out::list(iout, {tl, static_cast<double>(gwf2huf7::detail::layer_bot(G, j, i, k)), sat});
        listing_out::lines(iout,
                           "(1X,'LAYER=',I2,'   ROW=',I3,'   COLUMN=',I3,'   ITERATION=',I3,'   TIME STEP=',I3,"
                           "'   STRESS PERIOD=',I3)",
                           {k, huf_grow(i), huf_gcol(j), kiter, kstp, kper});
        USTOP(" ");
    }
    G.IBOUND(j, i, k) = 0;
}

// The saturated thickness of every active cell of layer k into CONDC; a
// cell without any dries.
void huf_saturated_thickness(GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D, float hdry, int k, int kiter, int kstp,
                             int kper, gwf2flow7::ConversionList& conv) {
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            if (G.IBOUND(j, i, k) == 0) {
                // CONDC serves as the thickness array here, and an inactive cell must not keep an
                // old value in it.
                G.CONDC(j, i, k) = 0.0f;
                continue;
            }
            double tl = 0.0;
            const float sat = huf_sat_thickness(G, D, j, i, k, tl);
            if (sat > 0.0f) {
                G.CONDC(j, i, k) = sat;
            } else {
                huf_dry(G, hdry, j, i, k, tl, sat, kiter, kstp, kper, conv);
            }
        }
    }
}

// Wetting check of layer k: rewetting pass, then the
// saturated thickness of every cell into CONDC, drying the cells without.
void huf_wetting_check(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, float hdry, int k, int kiter, int kstp, int kper) {
    auto conv = huf_conversions(G.IOUT, kiter, k, kstp, kper);
    const int lw = D.LAYWT(k);
    // LAYWT is 0 for a layer without wetting and otherwise the layer's index in HUFWETD. Testing
    // it first also keeps IWETHUF from being used as a divisor for such layers. Iteration 0 passes
    // the modulus test, so the set-up call can wet cells too.
    if (lw != 0 && kiter % D.IWETHUF == 0) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) != 0) continue;
                // A threshold of 0 bars the cell from rewetting. The magnitude is the height above
                // the bottom: bottom 20 and threshold -0.5 give a turn-on head of 20.5. The signed
                // value goes on to the neighbour test.
                const float wd = D.HUFWETD(j, i, lw);
                if (wd == 0.0f) continue;
                const float bot = gwf2huf7::detail::layer_bot(G, j, i, k);
                const float turnon = bot + std::fabs(wd);
                float h = 0.0f;
                if (!gwf2flow7::wetted_by_neighbour(G, j, i, k, wd, turnon, h)) continue;
                conv.add("WET", i, j);
                // The starting head follows either the neighbour's head or the threshold. With
                // bottom 20, WETFHUF 0.5 and h 22 the first form gives 21; with threshold 0.5 the
                // second gives 20.25.
                const float hn = D.IHDWET == 0 ? bot + D.WETFHUF * (h - bot) : bot + D.WETFHUF * std::fabs(wd);
                G.HNEW(j, i, k) = hn;
                G.IBOUND(j, i, k) = gwf2flow7::kJustWetted;
            }
        }
    }
    // This runs after the rewetting so that newly wetted cells get their thickness as well; one
    // whose new head is not above the bottom dries again at once.
    huf_saturated_thickness(G, D, hdry, k, kiter, kstp, kper, conv);
    conv.flush();
    if (lw != 0) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // The marker sets cells wetted in this sweep apart from those already active, so
                // it is turned into an ordinary 1 only when the whole layer is done.
                if (G.IBOUND(j, i, k) == gwf2flow7::kJustWetted) G.IBOUND(j, i, k) = 1;
            }
        }
    }
}

// Cells of no thickness and cells no unit gives a conductivity are taken
// out.
void huf_eliminate(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, float hnoflo) {
    const int iout = G.IOUT;
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // This pass leaves constant-head cells (negative IBOUND) alone; the conductivity
                // pass further down does include them.
                if (G.IBOUND(j, i, k) <= 0 || gwf2huf7::detail::layer_top(G, j, i, k) - gwf2huf7::detail::layer_bot(G, j, i, k) > 0.0f) continue;
                G.IBOUND(j, i, k) = 0;
                G.HNEW(j, i, k) = hnoflo;
                // Clearing the threshold keeps the wetting check from bringing the cell back in a
                // later iteration.
                if (D.LAYWT(k) != 0) D.HUFWETD(j, i, D.LAYWT(k)) = 0.0f;
                listing_out::line(iout, " WARNING: Converting cell to no flow due to 0 thickness (Layer,row,col)" +
                                            iw(k, 4) + "," + iw(huf_grow(i), 4) + "," + iw(huf_gcol(j), 4));
                listing_out::line(iout, " Head at this cell set to HNOFLO. To avoid warning, set IBOUND=0 or thickness>0.");
            }
        }
    }
    bool note = false;
    for (int k = 1; k <= G.NLAY; ++k) {
        const int lw = D.LAYWT(k);
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // HUFHK is still the sum of conductivity times thickness here, so 0 means no unit
                // gave this cell any horizontal flow.
                if (G.IBOUND(j, i, k) == 0 || D.HUFHK(j, i, k) != 0.0f) continue;
                if (lw != 0) {
                    D.HUFWETD(j, i, lw) = 0.0f;
                } else {
                    if (G.NLAY > 1 && D.HUFVK(j, i, k) != 0.0f) continue;
                    if (G.IVHEAD.allocated()) G.IVHEAD(j, i, k) = 0;
                    // The explanation is printed once per call however many cells set the flag;
                    // cells in wettable layers do not set it.
                    note = true;
                }
                G.IBOUND(j, i, k) = 0;
                G.HNEW(j, i, k) = hnoflo;
                listing_out::line(iout, " NODE (LAYER,ROW,COL)" + iw(k, 4) + iw(huf_grow(i), 4) + iw(huf_gcol(j), 4) +
                                            " ELIMINATED BECAUSE ALL HYDRAULIC CONDUCTIVITIES TO NODE ARE 0");
            }
        }
    }
    if (!note) return;
    listing_out::line(iout, "");
    listing_out::line(iout, " Nodes are often elminated for the following reasons:");
    listing_out::line(iout, "");
    listing_out::line(iout, "1) Hydrogeologic units are not continuous throughout the model domain and gaps are present, or");
    listing_out::line(iout, "2) The parameters do not define the hydraulic properties for the entire active model domain.");
    listing_out::line(iout, "");
    listing_out::line(iout, "Check the HGU and parameter definition to make sure there are not problems.");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
}

// Vertical conductances from the resistances.
void huf_vertical_conductances(GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D) {
    // CONDV of layer k links it to layer k + 1, so the last layer gets none.
    for (int k = 1; k <= G.NLAY - 1; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                const float r = D.HUFVK(j, i, k);
                // Zero resistance means no unit spans the interval, not a perfect link, so the
                // conductance becomes 0 instead of a division by 0. The negated comparison also
                // catches a NaN.
                if (G.IBOUND(j, i, k) == 0 || !(r > 0.0f)) {
                    G.CONDV(j, i, k) = 0.0f;
                } else {
                    // Cell area over resistance: 100 by 50 with a resistance of 20 gives 250.
                    G.CONDV(j, i, k) = static_cast<float>(G.DELR(j) * G.DELC(i) / r);
                }
            }
        }
    }
}

// Harmonic-mean conductances of layer k from the conductivities and the
// thicknesses held in CONDC.
void huf_harmonic(GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D, int k) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    // CONDC is replaced in place. Rows and columns must run upward, because a cell reads the
    // thicknesses of its neighbours at j + 1 and i + 1, which have to be still unconverted at that
    // moment.
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            const float kr = D.HUFHK(j, i, k);
            if (G.IBOUND(j, i, k) == 0 || kr == 0.0f) {
                G.CONDR(j, i, k) = 0.0f;
                G.CONDC(j, i, k) = 0.0f;
                continue;
            }
            // The thickness is copied first, since this entry is overwritten with a conductance
            // before the pass leaves the cell.
            const float th = G.CONDC(j, i, k);
            const float t1 = kr * th;
            const float u1 = D.HUFKCOL(j, i, k) * th;
            if (j == nc || G.IBOUND(j + 1, i, k) == 0) {
                G.CONDR(j, i, k) = 0.0f;
            } else {
                const float t2 = D.HUFHK(j + 1, i, k) * G.CONDC(j + 1, i, k);
                // Distance-weighted harmonic mean. Transmissivities 10 and 30, both widths along
                // the row 100 and DELC 50 give 30 * 2 * 10 * 50 / 4000 = 7.5. The test on den
                // turns two zero transmissivities into no link instead of 0 over 0.
                const double den = t1 * G.DELR(j + 1) + t2 * G.DELR(j);
                G.CONDR(j, i, k) = den != 0.0 ? static_cast<float>(t2 * 2.0f * t1 * G.DELC(i) / den) : 0.0f;
            }
            if (i == nr || G.IBOUND(j, i + 1, k) == 0) {
                G.CONDC(j, i, k) = 0.0f;
            } else {
                // The same mean down the column, using the column conductivities and with the
                // roles of DELR and DELC exchanged.
                const float u2 = D.HUFKCOL(j, i + 1, k) * G.CONDC(j, i + 1, k);
                const double den = u1 * G.DELC(i + 1) + u2 * G.DELC(i);
                G.CONDC(j, i, k) = den != 0.0 ? static_cast<float>(u2 * 2.0f * u1 * G.DELR(j) / den) : 0.0f;
            }
        }
    }
}

// Mean conductivities and horizontal conductances, layer by layer.
void huf_horizontal_conductances(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, float hdry, int kiter, int kstp, int kper) {
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) == 0) continue;
                float h = gwf2huf7::detail::layer_top(G, j, i, k);
                if (D.LTHUF(k) != 0 && G.HNEW(j, i, k) < static_cast<double>(h)) h = static_cast<float>(G.HNEW(j, i, k));
                // Dividing by the saturated thickness turns the unit sums into mean
                // conductivities: a sum of 24 over 6 gives 4. huf_harmonic multiplies by the
                // thickness again.
                const float t = h - gwf2huf7::detail::layer_bot(G, j, i, k);
                // A cell without saturated thickness dries below; its
                // conductivity is 0, not a quotient of 0.
                if (t > 0.0f) {
                    D.HUFHK(j, i, k) /= t;
                    D.HUFKCOL(j, i, k) /= t;
                } else {
                    D.HUFHK(j, i, k) = 0.0f;
                    D.HUFKCOL(j, i, k) = 0.0f;
                }
            }
        }
        auto conv = huf_conversions(G.IOUT, kiter, k, kstp, kper);
        // Fills CONDC anew after the elimination, so that cells taken out since the wetting check
        // hold 0 there.
        huf_saturated_thickness(G, D, hdry, k, kiter, kstp, kper, conv);
        conv.flush();
        if (D.LAYWT(k) != 0) {
            for (int i = 1; i <= G.NUMROW; ++i) {
                for (int j = 1; j <= G.NUMCOL; ++j) {
                    if (G.IBOUND(j, i, k) == gwf2flow7::kJustWetted) G.IBOUND(j, i, k) = 1;
                }
            }
        }
        // Needs both the divided conductivities and the thicknesses in CONDC, and consumes the
        // latter.
        huf_harmonic(G, D, k);
    }
}

// The storage capacities of a transient model: the specific yield of the
// SYTP parameters in the top active cells of a model without convertible
// layers, then the capacities of every layer from the cell areas.
void huf_storage_capacities(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D) {
    const auto& P = *PARAMMODULE::g;
    bool sytp = false;
    for (int ip = 1; ip <= P.NPARDEF; ++ip) sytp = sytp || P.PTYPE(ip) == "SYTP";
    bool convertible = false;
    for (int k = 1; k <= G.NLAY; ++k) convertible = convertible || D.LTHUF(k) != 0;
    // Gives the uppermost active layer of a column, or 0 when the column has none; callers must
    // test for 0 before indexing.
    auto top_active = [&](int j, int i) {
        for (int k = 1; k <= G.NLAY; ++k) {
            if (G.IBOUND(j, i, k) != 0) return k;
        }
        return 0;
    };
    if (sytp && !convertible) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // The specific storage summed for this cell is dropped so that the yield replaces
                // it. All columns are cleared before any parameter is applied, because the
                // parameters add up.
                if (const int m = top_active(j, i); m > 0) D.HUFSC1(j, i, m) = 0.0f;
            }
        }
        for (int ip = 1; ip <= P.NPARDEF; ++ip) {
            if (P.PTYPE(ip) != "SYTP") continue;
            for (int ic = P.IPLIST(1, ip); ic <= P.IPLIST(2, ip); ++ic) {
                for (int i = 1; i <= G.NUMROW; ++i) {
                    for (int j = 1; j <= G.NUMCOL; ++j) {
                        float f = 0.0f;
                        UHUF7RMLT(f, j, i, P.ICLSTR(3, ic), P.ICLSTR(2, ic), ic);
                        const int m = top_active(j, i);
                        // Overlapping clusters and parameters accumulate: factors of 1 with values
                        // 0.1 and 0.05 give 0.15. A factor of 0 leaves the cell untouched.
                        if (f != 0.0f && m > 0) D.HUFSC1(j, i, m) += f * P.PVALUE(ip);
                    }
                }
            }
        }
    }
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) == 0) continue;
                // Scales in place, so a second run would multiply by the cell area twice;
                // SGWF2HUF7SP therefore calls this at the set-up alone. Rounding to single
                // precision after each factor is part of the result: 3.0e-4 * 100 * 50 gives 1.5.
                float& s = D.HUFSC1(j, i, k);
                s = static_cast<float>(s * G.DELR(j));
                s = static_cast<float>(s * G.DELC(i));
            }
        }
    }
}

// The unit property grids the print codes ask for.
void huf_print_units(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D) {
    static constexpr const char* kKey[] = {"HK  ", "HANI", "VK  ", "SS  ", "SY  "};
    static constexpr const char* kTitle[] = {"   HYD. COND. ALONG ROWS", "  HORIZ. ANI. (COL./ROW)",
                                             "     VERTICAL HYD. COND.", "        SPECIFIC STORAGE",
                                             "          SPECIFIC YIELD", " HORIZ. TO VERTICAL ANI."};
    for (int u = 1; u <= D.NHGU; ++u) {
        for (int p = 1; p <= 5; ++p) {
            const int code_print = D.HGUPRINT(p, u);
            if (code_print <= 0) continue;
            // The third print slot shows vertical conductivity or, for a unit with positive
            // HUFVANI, the anisotropy ratio; code 6 then picks the matching title and lookup.
            const int code = p == 3 ? (D.HUFVANI(u) > 0.0f ? 6 : 3) : p;
            for (int j = 1; j <= G.NUMCOL; ++j) {
                for (int i = 1; i <= G.NUMROW; ++i) {
                    // UNTHK is borrowed as scratch for whichever property is printed, so its
                    // earlier content for this unit is lost. The substitution refills it column by
                    // column.
                    D.UNTHK(u) = 0.0f;
                    UHUF7POP(D.UNTHK, kKey[p - 1], i, j, u, G.IOUT);
                    if (code == 6) UHUF7POP(D.UNTHK, "VANI", i, j, u, G.IOUT);
                    float v = D.UNTHK(u);
                    // As in the substitution, a cell no parameter reaches shows the unit's fixed
                    // ratio, so the printed grid agrees with what the model uses.
                    if (code == 6 && v == 0.0f) v = D.HUFVANI(u);
                    if (code == 2 && D.HUFHANI(u) > 0.0f && v == 0.0f) v = D.HUFHANI(u);
                    D.HUFUNITHK(j, i, u) = v;
                }
            }
            const std::string title = kTitle[code - 1];
            listing_out::line(G.IOUT, "");
            listing_out::line(G.IOUT, "");
            listing_out::line(G.IOUT, title + " FOR UNIT " + vuv7mpiutl::field(D.HGUNAME(u), 10));
            ULAPRWC(utl7::layer(D.HUFUNITHK, u), G.NUMCOL, G.NUMROW, 0, G.IOUT, code_print, title);
        }
    }
}

}  // namespace

namespace gwf2huf7::detail {

// Horizontal share of one unit.
void add_unit_transmissivity(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, int i, int j, float zutop, float zubot, int kutop,
                        int kubot, int u) {
    const float kdep = D.UNTKDEP(u);
    // HUFGS is read just for a unit with depth decay; the multiplier is 1 otherwise.
    const float gs = kdep != 0.0f ? D.HUFGS(j, i) : 0.0f;
    auto add = [&](int k, float top, float bot) {
        const float m = kdep != 0.0f ? SGWF2HUF7KDEP(kdep, top, bot, gs) : 1.0f;
        // Adds conductivity times thickness, not a mean. Conductivity 5 over 3 with an anisotropy
        // of 0.5 adds 15 along the row and 7.5 along the column; an anisotropy of 0 adds nothing
        // along the column.
        const float c = m * D.UNTHK(u) * (top - bot);
        D.HUFHK(j, i, k) += c;
        D.HUFKCOL(j, i, k) += D.UNTHANI(u) * c;
    };
    if (kutop == kubot) {
        add(kutop, zutop, zubot);
        return;
    }
    for (int k = kutop; k <= kubot; ++k) {
        // Layers between the first and last contribute from their head-limited top to their
        // bottom; the two end layers use the trimmed unit surface instead.
        float top = gwf2huf7::detail::head_limited_top(G, D, j, i, k, true);
        float bot = gwf2huf7::detail::layer_bot(G, j, i, k);
        if (k == kutop) {
            top = zutop;
        } else if (k == kubot) {
            bot = zubot;
        }
        // Drops slivers, and also the negative thickness that arises where the head-limited top
        // falls below the layer bottom.
        if (top - bot < 1.0e-4f) continue;
        add(k, top, bot);
    }
}

// Finds the first and last layer a unit occupies in a column and trims its top and bottom in
// place. On entry a nonzero iusrch asks for head-limited tops; on return 0 means found and 1 means
// nothing usable. After a failure kubot is left as the caller set it, so it must not be relied on.
void unit_layers(const GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D, int i, int j, float& zutop, float& zubot,
                 int& kutop, int& kubot, int& iusrch) {
    const int nl = G.NLAY;
    const bool limit = iusrch != 0;
    if (nl <= 0) {
        kutop = 1;
        iusrch = 1;
        return;
    }
    bool found = false;
    for (int k = 1; k <= nl; ++k) {
        if (G.IBOUND(j, i, k) == 0) continue;
        const float t = gwf2huf7::detail::head_limited_top(G, D, j, i, k, limit);
        if (t >= zutop && zutop > gwf2huf7::detail::layer_bot(G, j, i, k)) {
            kutop = k;
            found = true;
            break;
        }
        // The unit starts above this layer's usable top, because of the head, an inactive layer
        // above or the top of the model, and is cut there. With layer 10 to 6, head 8 and a unit
        // from 9 to 3, zutop becomes 8.
        if (t < zutop) {
            kutop = k;
            zutop = t;
            found = true;
            break;
        }
    }
    if (!found) {
        kutop = nl + 1;
        iusrch = 1;
        return;
    }
    // After the cut nothing may remain: a unit from 9.5 to 8.5 under a usable top of 8 lies wholly
    // above it.
    if (zubot >= zutop) {
        iusrch = 1;
        return;
    }
    for (int k = kutop; k <= nl; ++k) {
        if (G.IBOUND(j, i, k) == 0) continue;
        const float t = gwf2huf7::detail::head_limited_top(G, D, j, i, k, limit);
        const float b = gwf2huf7::detail::layer_bot(G, j, i, k);
        if (t >= zubot && zubot >= b) {
            kubot = k;
            iusrch = 0;
            return;
        }
        // The unit bottom falls in a gap above this layer's usable top, so the unit ends with the
        // layer before. For layers 10 to 6 and 6 to 2 with head 4 in the second, a unit from 9 to
        // 5 gives kubot 1 and zubot 6.
        if (zubot > t) {
            kubot = k - 1;
            zubot = gwf2huf7::detail::layer_top(G, j, i, k);
            iusrch = 0;
            return;
        }
        // The unit reaches below the model and is cut at the bottom of the last layer.
        if (k == nl && b > zubot) {
            kubot = nl;
            zubot = b;
            iusrch = 0;
            return;
        }
    }
    // Reached when the bottom layer is inactive at this column and the unit extends past the
    // active cells; it is then cut at the bottom of the lowest active one. That layer is never
    // above kutop, which is itself active.
    for (int m = nl; m >= 1; --m) {
        if (G.IBOUND(j, i, m) != 0) {
            kubot = m;
            zubot = gwf2huf7::detail::layer_bot(G, j, i, m);
            iusrch = 0;
            return;
        }
    }
    iusrch = 1;
}

}  // namespace gwf2huf7::detail

void SGWF2HUF7SP(int ITERNO, int KSTEPN, int IPERIOD, int INLVDA, const vuv7mpi::Partition& part) {
    GLOBAL_DATA& G = *GLOBAL::g;
    GWFHUFMODULE_DATA& D = *GWFHUFMODULE::g;
    const auto& B = *GWFBASMODULE::g;
    // Every layer is checked before the substitution, because the unit sums depend on which cells
    // are active and on the heads that limit the layer tops.
    for (int k = 1; k <= G.NLAY; ++k) huf_wetting_check(G, D, B.HDRYC, k, ITERNO, KSTEPN, IPERIOD);
    huf_substitute_units(G, D, ITERNO, KSTEPN, IPERIOD, INLVDA);
    // Must follow the unit sums it tests and precede the conductances, which give eliminated cells
    // no links.
    huf_eliminate(G, D, B.HNOFLO);
    huf_vertical_conductances(G, D);
    if (INLVDA == 0) {
        huf_horizontal_conductances(G, D, B.HDRYC, ITERNO, KSTEPN, IPERIOD);
    } else {
        // With variable-direction anisotropy HUFHK and HUFKCOL are rebuilt after the elimination
        // and stay transmissivities, undivided by thickness, since the tensors are formed from
        // them directly. CONDR and CONDC for this case are set in lvda_correction.
        gwf2huf7::detail::lvda_transmissivities(G, D);
        gwf2huf7::detail::lvda_coefficients(G, D, part);
    }
    if (ITERNO != 0) return;
    if (G.ISIMTYP != 0 && KSTEPN == 0 && IPERIOD == 0) huf_storage_capacities(G, D);
    huf_print_units(G, D);
}

// Effective vertical conductivity of one cell: its full thickness over the summed resistance of
// the units in it. Returns 0 for an inactive cell, for one no unit overlaps, and as soon as one
// unit blocks vertical flow. It overwrites the UNT scratch entries of the units it visits.
float gwf2huf7::detail::cell_vertical_k(const GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, int J, int I, int KK) {
    using gwf2huf7::detail::layer_bot;
    using gwf2huf7::detail::layer_top;
    if (G.IBOUND(J, I, KK) == 0) return 0.0f;
    const float ltop = layer_top(G, J, I, KK);
    const float lbot = layer_bot(G, J, I, KK);
    float resistance = 0.0f;
    for (int u = 1; u <= D.NHGU; ++u) {
        const float utop = D.HUFGEOM(J, I, u, 1);
        const float uthk = D.HUFGEOM(J, I, u, 2);
        if (std::fabs(uthk) < 1.0e-4f) continue;
        float zutop = utop;
        float zubot = utop - uthk;
        int kutop = 0;
        int kubot = 0;
        int iusrch = 1;
        gwf2huf7::detail::unit_layers(G, D, I, J, zutop, zubot, kutop, kubot, iusrch);
        // The search decides whether the unit reaches layer KK within the head-limited section;
        // the thickness itself is then measured against the full cell.
        if (iusrch == 1 || KK < kutop || KK > kubot) continue;
        float thk = 0.0f;
        float tint = 0.0f;
        float bint = 0.0f;
        UHUF7THK(ltop, lbot, utop, uthk, thk, tint, bint);
        if (thk == 0.0f) continue;
        D.UNTHK(u) = 0.0f;
        D.UNTVK(u) = 0.0f;
        D.UNTKDEP(u) = 0.0f;
        if (D.HUFVANI(u) != 0.0f) {
            UHUF7POP(D.UNTHK, "HK  ", I, J, u, G.IOUT);
            UHUF7POP(D.UNTVK, "VANI", I, J, u, G.IOUT);
            UHUF7POP(D.UNTKDEP, "KDEP", I, J, u, G.IOUT);
            // The unit's fixed anisotropy when no parameter gives one, as the
            // substitution takes it, so that this conductivity and the
            // model's vertical conductances come from the same units.
            if (D.HUFVANI(u) > 0.0f && D.UNTVK(u) == 0.0f) D.UNTVK(u) = D.HUFVANI(u);
            const float m = D.UNTKDEP(u) != 0.0f ? SGWF2HUF7KDEP(D.UNTKDEP(u), zutop, zubot, D.HUFGS(J, I)) : 1.0f;
            // No horizontal conductivity or a vanished decay multiplier: the
            // unit seals the cell vertically.
            if (D.UNTHK(u) == 0.0f || m == 0.0f) return 0.0f;
            resistance += thk * D.UNTVK(u) / (m * D.UNTHK(u));
        } else {
            UHUF7POP(D.UNTVK, "VK  ", I, J, u, G.IOUT);
            if (D.UNTVK(u) == 0.0f) return 0.0f;
            // Units in series add their resistances: 6 of conductivity 3 and 4 of conductivity 0.5
            // give 2 + 8 = 10, so a cell 10 thick has an effective conductivity of 1.
            resistance += thk / D.UNTVK(u);
        }
    }
    if (!(resistance > 0.0f)) return 0.0f;
    return (ltop - lbot) / resistance;
}
