// Wetting and drying of convertible layers, the advance step and the
// formulation of the BCF terms of the cell equations.
#include <array>
#include <cmath>
#include <string>

#include "listing_out.hpp"
#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "gwf2flow7_internal.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"
#include "gwf2bas7_util.hpp"
#include "vuv7mpi_xch.hpp"

namespace {

using gwf2bcf7::detail::convertible;
using gwf2bcf7::detail::head_dependent;

using gwf2flow7::kJustWetted;

using gwf2flow7::ConversionList;

}  // namespace

namespace gwf2bcf7::detail {

// Sweeps layer K (slice L of HKROW and WETDRY) cell by cell: a dry cell may wet, a wet one gets
// its transmissivity in CONDC or goes dry. Only after the whole sweep does the averaging method
// chosen by LAYAVG run, because a face needs the values of both its cells.
void wet_dry(GLOBAL::GLOBAL_DATA& G, GWFBCFMODULE::GWFBCFMODULE_DATA& D, float hdry, int K, int L, int KITER,
             int KSTP, int KPER, vesk::Array<double, 3>& thickness, bool may_wet,
             const VDFMODULE::VDFMODULE_DATA* vdf) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const int type = D.LAYCODE(K);
    const int avg = D.LAYAVG(K);
    const int kbot = G.LAYBOT(K);
    // Wetting is tried only in iterations that are a multiple of IWETINTV: with 3, in iterations
    // 3, 6 and 9. IWETTING is tested first, so the interval is not used as a divisor when wetting
    // is off.
    const bool wetting = may_wet && D.IWETTING != 0 && KITER % D.IWETINTV == 0;
    ConversionList conversions(G.IOUT, KITER, K, KSTP, KPER, " ",
                               "(1X,'CELL CONVERSIONS FOR ITER.=',I3,'  LAYER=',I3,'  STEP=',I3,'  PERIOD=',I3,"
                               "'   (ROW,COL)')",
                               false);

    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            const float bot = G.ZBOT(j, i, kbot);
            if (G.IBOUND(j, i, K) == 0) {
                bool wets = false;
                // A WETDRY of 0 marks a cell that stays dry. Otherwise its size is the rise above
                // the bottom a neighbour's head must reach, and its sign tells whether side
                // neighbours count too.
                if (wetting && D.WETDRY(j, i, L) != 0.0f) {
                    const float wd = D.WETDRY(j, i, L);
                    const float turnon = bot + std::fabs(wd);
                    float hq = 0.0f;  // head of the neighbour that wets the cell
                    wets = gwf2flow7::wetted_by_neighbour(G, j, i, K, wd, turnon, hq, vdf);
                    if (wets) {
                        // With bottom 10, neighbour head 14, WETDRY -2 and WETFACTOR 0.5, the new
                        // head is 12 when IHDWET is 0 and 11 otherwise.
                        const float hnew = D.IHDWET == 0 ? bot + D.WETFACTOR * (hq - bot)
                                                         : bot + D.WETFACTOR * std::fabs(wd);
                        G.HNEW(j, i, K) = hnew;
                        // Drying set the vertical conductances of the cell to 0, so they are taken
                        // back from the copy in CONDVWET. CONDV of layer K joins K to K + 1, that
                        // of K - 1 joins it to the layer above. A link to an inactive neighbour is
                        // left alone.
                        if (K < nl && G.IBOUND(j, i, K + 1) != 0) G.CONDV(j, i, K) = D.CONDVWET(j, i, K);
                        if (K > 1 && G.IBOUND(j, i, K - 1) != 0) G.CONDV(j, i, K - 1) = D.CONDVWET(j, i, K - 1);
                        // The marker is positive, so the cell counts as active from here on and
                        // goes through the thickness step below like one that was wet already.
                        G.IBOUND(j, i, K) = kJustWetted;
                        if (vdf != nullptr) {
                            VDFMODULE::VDFMODULE_DATA& V = *VDFMODULE::g;
                            V.HSALT(j, i, K) = VDFMODULE::SALTHEAD(G.HNEW(j, i, K), V.DENSE(j, i, K), V.ZCELL(j, i, K));
                        }
                        conversions.add("WET", i, j);
                    }
                }
                if (!wets) {
                    // A cell that stays dry must leave no transmissivity from an earlier iteration
                    // for the averaging to pick up.
                    G.CONDC(j, i, K) = 0.0f;
                    if (avg == 30) thickness(j, i, K) = 0.0;
                    continue;
                }
            }

            // Saturated thickness from the head, limited by the top in a
            // confined/unconfined layer.
            // With variable density the cell's own-fluid head sets its
            // saturated thickness.
            double hd = vdf != nullptr
                            ? VDFMODULE::SALTHEAD(G.HNEW(j, i, K), vdf->DENSE(j, i, K), vdf->ZCELL(j, i, K), vdf->DENSEREF)
                            : G.HNEW(j, i, K);
            // Layers of type 3 are limited by their top: with top 20, bottom 5 and head 30 the
            // thickness is 15, not 25. The top is the ZBOT surface just before the layer's own
            // bottom.
            if (type == 3) {
                const float top = G.ZBOT(j, i, kbot - 1);
                if (top < bot) {
                    listing_out::lines(G.IOUT, "(1X,'Negative cell thickness at (Layer,row,col)',I4,',',I4,',',I4)",
                                       {K, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j)});
                    USTOP(" ");
                }
                if (static_cast<float>(hd) > top) hd = top;
            }
            const float thick = static_cast<float>(hd - bot);
            // With a least transmissivity in force a cell does not go dry, even when its head is
            // below the bottom: a thickness of -1 times a conductivity of 5 gives -5, which IMINKD
            // 1 raises to MINKD. With variable density the limit is ignored and such a cell dries.
            const bool minkd = D.IMINKD != 0 && vdf == nullptr;
            if (thick > 0.0f || minkd) {
                if (avg == 30) {
                    // For method 30 CONDC carries the bare conductivity and the thickness travels
                    // in its own array; the other methods get the product of the two.
                    G.CONDC(j, i, K) = D.HKROW(j, i, L);
                    thickness(j, i, K) = thick;
                } else {
                    float t = thick * D.HKROW(j, i, L);
                    if (minkd && D.IMINKD == 1 && t < D.MINKD) t = D.MINKD;
                    G.CONDC(j, i, K) = t;
                }
                continue;
            }

            // No saturated thickness left: the cell goes dry.
            conversions.add("DRY", i, j);
            G.HNEW(j, i, K) = hdry;
            G.CONDC(j, i, K) = 0.0f;
            // The sign of IBOUND must be tested before it is set to 0 below, or a constant-head
            // cell could no longer be told apart. HNEW already holds the dry value here, so the
            // message prints the head from hd.
            if (G.IBOUND(j, i, K) < 0) {
                listing_out::line(G.IOUT, " ");
                listing_out::line(G.IOUT, " CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED");
                listing_out::lines(G.IOUT,
                     "(1X,'LAYER=',I2,'   ROW=',I3,'   COLUMN=',I3,'   ITERATION=',I3,'   TIME STEP=',I3,"
                     "'   STRESS PERIOD=',I3)",
                     {K, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j), KITER, KSTP, KPER});
                listing_out::line(G.IOUT, fio::list_record({static_cast<double>(bot), hd}));
                USTOP(" ");
            }
            G.IBOUND(j, i, K) = 0;
            // Both vertical links are cut, to the layer below and to the one above, so no flow
            // term is left to a cell without an equation.
            if (K < nl) G.CONDV(j, i, K) = 0.0f;
            if (K > 1) G.CONDV(j, i, K - 1) = 0.0f;
        }
    }
    // Prints the last conversions, fewer than five, that add has not yet written.
    conversions.flush();

    // The marker is turned into an ordinary active cell once the sweep is over. If it stayed, side
    // neighbours would go on refusing this cell as a source of wetting in later sweeps.
    if (D.IWETTING != 0) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (G.IBOUND(j, i, K) == kJustWetted) G.IBOUND(j, i, K) = 1;
            }
        }
    }

    if (avg == 0) {
        harmonic(G, K, vdf != nullptr ? 0 : D.IMINKD, vdf != nullptr ? 0.0f : D.MINKD, D.TRPY(K));
    } else if (avg == 10) {
        arithmetic(G, D, K);
    } else if (avg == 20) {
        logarithmic(G, D, K);
    } else {
        unconfined(G, D, K, thickness);
    }
}

}  // namespace gwf2bcf7::detail

void SGWF2BCF7H(int K, int L, int KITER, int KSTP, int KPER) {
    auto& G = *GLOBAL::g;
    auto thick = GLOBAL::take_thickness(G, "SGWF2BCF7H");
    gwf2bcf7::detail::wet_dry(G, *GWFBCFMODULE::g, GWFBASMODULE::g->HDRYC, K, L, KITER, KSTP, KPER, *thick);
}

void GWF2BCF7AD(int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    gwf2bcf7::detail::advance(*GLOBAL::g, *GWFBCFMODULE::g, KPER);
}

void GWF2BCF7FM(int KITER, int KSTP, int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    gwf2bcf7::detail::formulate(*GLOBAL::g, *GWFBCFMODULE::g, *GWFBASMODULE::g, KITER, KSTP, KPER);
}

namespace gwf2bcf7::detail {

void advance(GLOBAL::GLOBAL_DATA& G, const GWFBCFMODULE::GWFBCFMODULE_DATA& D, int KPER) {
    // Steady periods have no storage term, so the previous head needs no change there.
    if (D.IWETTING == 0 || G.ISSPER(KPER) != 0) return;
    // A cell that wets during the step stores from its bottom up.
    int l = 0;
    for (int k = 1; k <= G.NLAY; ++k) {
        if (!head_dependent(D.LAYCODE(k))) continue;
        // l counts head-dependent layers only, since WETDRY keeps slices for just those. It must
        // be raised before any use of the slice.
        ++l;
        const int kbot = G.LAYBOT(k);
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) == 0 && D.WETDRY(j, i, l) != 0.0f) G.HPREV(j, i, k) = G.ZBOT(j, i, kbot);
            }
        }
    }
}

void convertible_layers(GLOBAL::GLOBAL_DATA& G, GWFBCFMODULE::GWFBCFMODULE_DATA& D,
                        const GWFBASMODULE::GWFBASMODULE_DATA& B, int KITER, int KSTP, int KPER,
                        const VDFMODULE::VDFMODULE_DATA* vdf) {
    const int nl = G.NLAY;
    {
        // One thickness array serves all the layers, since each wet_dry call fills and uses its
        // own layer K.
        auto thick = GLOBAL::take_thickness(G, "GWF2BCF7FM");
        int l = 0;
        for (int k = 1; k <= nl; ++k) {
            if (!head_dependent(D.LAYCODE(k))) continue;
            ++l;
            wet_dry(G, D, B.HDRYC, k, l, KITER, KSTP, KPER, *thick, true, vdf);
        }
        if (D.IWETTING != 0 && l > 0 && gwf2bas7_util::parallel_run()) {
            // Whether an overlap cell wets depends on neighbours beyond this
            // process's grid: its owner decided it. Take the owners' cell
            // states and heads, then form the conductances again from them.
            const int ioff[1] = {1};
            VUV7MPILXCHI(G.IBOUND.data(), ioff, 1, 2);
            VUV7MPILXCHD(G.HNEW.data(), ioff, 1, 2);
            VUV7MPILXCHR(G.CONDV.data(), ioff, 1, 2);
            // The slice count starts again for the second pass. Wetting is off in it, so a dry
            // state received from the owner is kept, while the conductances are formed anew.
            l = 0;
            for (int k = 1; k <= nl; ++k) {
                if (!head_dependent(D.LAYCODE(k))) continue;
                ++l;
                wet_dry(G, D, B.HDRYC, k, l, KITER, KSTP, KPER, *thick, false, vdf);
            }
        }
    }
}

void formulate(GLOBAL::GLOBAL_DATA& G, GWFBCFMODULE::GWFBCFMODULE_DATA& D, const GWFBASMODULE::GWFBASMODULE_DATA& B,
               int KITER, int KSTP, int KPER) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const bool transient = G.ISSPER(KPER) == 0;
    const float rdelt = transient ? 1.0f / B.DELT : 0.0f;
    // This has to come first: the storage and vertical terms below read the cell states, heads and
    // CONDV that wetting and drying may change.
    convertible_layers(G, D, B, KITER, KSTP, KPER, nullptr);

    if (transient) {
        // SCSEC has planes for convertible layers only. With LAYCODE 0, 2, 3 the calls get 0, 1
        // and 2, where 0 means storing by SC1 alone.
        int ns = 0;
        for (int k = 1; k <= nl; ++k) {
            const bool sec = convertible(D.LAYCODE(k));
            if (sec) ++ns;
            gwf2flow7::add_layer_storage(G, k, rdelt, D.SC1, D.SCSEC, sec ? ns : 0);
        }
    }

    // Flow into a convertible cell whose head lies below its top does not
    // depend on that head: move the lower head's share to the right side.
    for (int k = 1; k <= nl; ++k) {
        if (k > 1 && convertible(D.LAYCODE(k))) {
            const int ktop = G.LAYBOT(k) - 1;
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float h = static_cast<float>(G.HNEW(j, i, k));
                    const float top = G.ZBOT(j, i, ktop);
                    // With top 50, head 45 and conductance 2, the matrix has the cell receive 10
                    // too much from above, and adding 10 to the right side takes that back.
                    if (h < top) G.RSIDE(j, i, k) += (top - h) * G.CONDV(j, i, k - 1);
                }
            }
        }
        if (k < nl && convertible(D.LAYCODE(k + 1))) {
            const int ktop = G.LAYBOT(k + 1) - 1;
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float h = static_cast<float>(G.HNEW(j, i, k + 1));
                    const float top = G.ZBOT(j, i, ktop);
                    // The same face seen from the upper cell: it loses 10 less than the matrix
                    // says, so its right side falls by 10. Both sides must use the same CONDV and
                    // top, or the two corrections would not cancel in the water balance.
                    if (h < top) G.RSIDE(j, i, k) -= (top - h) * G.CONDV(j, i, k);
                }
            }
        }
    }
}

}  // namespace gwf2bcf7::detail
