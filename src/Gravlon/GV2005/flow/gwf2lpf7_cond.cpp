// LPF conductances, wetting and drying, the advance step and the
// formulation of the LPF terms of the cell equations.
//
// Widths: conductivities, thicknesses and their products are single
// precision; the cell sizes enter in double precision and the result is
// stored single.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "flow_budget.hpp"
#include "fio_format.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2flow7_internal.hpp"
#include "gwf2lpf7_internal.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi_xch.hpp"
#include "vuv7mpiutl.hpp"
#include "vuv7mpi_partition.hpp"

namespace {

using gwf2flow7::kJustWetted;
// Vertical conductivity that MINC gives to a layer without one: its part of
// the resistance then counts as nothing.
constexpr float kLpfCondTiny = 1.0E-20f;

using gwf2flow7::ConversionList;

// Dry cells of wettable layer K whose neighbour below, or (for a positive
// WETDRY) a side neighbour, has risen to the cell's threshold become active.
void wet_sweep(GLOBAL::GLOBAL_DATA& G, const GWFLPFMODULE::GWFLPFMODULE_DATA& D, int K, ConversionList& list) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int w = D.LAYWET(K);
    const int kbot = G.LAYBOT(K);
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            if (G.IBOUND(j, i, K) != 0) continue;
            const float wd = D.WETDRY(j, i, w);
            if (wd == 0.0f) continue;
            const float bot = G.ZBOT(j, i, kbot);
            const float turnon = bot + std::fabs(wd);
            float hn = 0.0f;
            if (!gwf2flow7::wetted_by_neighbour(G, j, i, K, wd, turnon, hn)) continue;
            list.add("WET", i, j);
            G.HNEW(j, i, K) = D.IHDWET == 0 ? bot + D.WETFACTOR * (hn - bot) : bot + D.WETFACTOR * std::fabs(wd);
            G.IBOUND(j, i, K) = kJustWetted;
        }
    }
}

// Logarithmic mean of two values of cell (J,I,K) and a neighbour. A negative
// value (a saturated thickness kept below zero by MINKD) has no logarithmic
// mean: stop rather than carry NaN into the equations.
float log_mean_checked(const GLOBAL::GLOBAL_DATA& G, float a, float b, int K, int I, int J) {
    if (a < 0.0f || b < 0.0f) {
        listing_out::line(G.IOUT, "");
        listing_out::lines(G.IOUT, "(1X,'NEGATIVE VALUE IN LOGARITHMIC MEAN AT (LAYER,ROW,COL)',I4,',',I5,',',I5)",
                           {K, gwf2bas7_util::global_row(I), gwf2bas7_util::global_col(J)});
        listing_out::line(G.IOUT, fio::list_record({" VALUES:", a, b}));
        USTOP(" ");
    }
    return flow_budget::log_mean(a, b);
}

// Interblock conductances of layer K from the saturated thicknesses held in
// CONDC. Cells are visited row by row, so the neighbours to the right and in
// front still hold thicknesses when they are read.
void averaging(GLOBAL::GLOBAL_DATA& G, const GWFLPFMODULE::GWFLPFMODULE_DATA& D, int K) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int avg = D.LAYAVG(K);
    const bool layer_ani = D.CHANI(K) > 0.0f;
    const int nh = layer_ani ? 0 : static_cast<int>(-D.CHANI(K));
    auto ani = [&](int j, int i) { return layer_ani ? D.CHANI(K) : D.HANI(j, i, nh); };
    const bool floor = D.IMINKD == 1;
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            if (G.IBOUND(j, i, K) == 0 || D.HK(j, i, K) == 0.0f) {
                G.CONDR(j, i, K) = 0.0f;
                G.CONDC(j, i, K) = 0.0f;
                continue;
            }
            const float thk1 = G.CONDC(j, i, K);
            const float hk1 = D.HK(j, i, K);
            float t1 = hk1 * thk1;
            // Right face.
            if (j < nc && G.IBOUND(j + 1, i, K) != 0) {
                const float thk2 = G.CONDC(j + 1, i, K);
                const float hk2 = D.HK(j + 1, i, K);
                float t2 = hk2 * thk2;
                double c = 0.0;
                if (avg == 0) {
                    if (floor) {
                        t1 = std::max(t1, D.MINKD);
                        t2 = std::max(t2, D.MINKD);
                    }
                    if (t1 + t2 > 0.0f) {
                        c = 2.0 * static_cast<double>(t1) * t2 * G.DELC(i) /
                            (static_cast<double>(t1) * G.DELR(j + 1) + static_cast<double>(t2) * G.DELR(j));
                    }
                } else if (avg == 1) {
                    c = 2.0 * G.DELC(i) * log_mean_checked(G, t1, t2, K, i, j) / (G.DELR(j + 1) + G.DELR(j));
                } else {
                    c = static_cast<double>(log_mean_checked(G, hk1, hk2, K, i, j)) * G.DELC(i) *
                        static_cast<double>(thk1 + thk2) / (G.DELR(j + 1) + G.DELR(j));
                }
                G.CONDR(j, i, K) = static_cast<float>(c);
            } else {
                G.CONDR(j, i, K) = 0.0f;
            }
            // Front face: the anisotropy applies along columns.
            if (i < nr && G.IBOUND(j, i + 1, K) != 0) {
                const float thk2 = G.CONDC(j, i + 1, K);
                const float hk2 = D.HK(j, i + 1, K);
                const float a1 = ani(j, i);
                const float a2 = ani(j, i + 1);
                double c = 0.0;
                if (avg == 0) {
                    float t1a = t1 * a1;
                    float t2a = hk2 * thk2 * a2;
                    if (floor) {
                        t1a = std::max(t1a, D.MINKD);
                        t2a = std::max(t2a, D.MINKD);
                    }
                    if (t1a + t2a > 0.0f) {
                        c = 2.0 * static_cast<double>(t1a) * t2a * G.DELR(j) /
                            (static_cast<double>(t1a) * G.DELC(i + 1) + static_cast<double>(t2a) * G.DELC(i));
                    }
                } else if (avg == 1) {
                    c = 2.0 * G.DELR(j) * log_mean_checked(G, t1 * a1, hk2 * thk2 * a2, K, i, j) /
                        (G.DELC(i + 1) + G.DELC(i));
                } else {
                    c = static_cast<double>(log_mean_checked(G, hk1 * a1, hk2 * a2, K, i, j)) * G.DELR(j) *
                        static_cast<double>(thk1 + thk2) / (G.DELC(i + 1) + G.DELC(i));
                }
                G.CONDC(j, i, K) = static_cast<float>(c);
            } else {
                G.CONDC(j, i, K) = 0.0f;
            }
        }
    }
}

void negative_thickness(const GLOBAL::GLOBAL_DATA& G, int K, int I, int J, const char* what, float top, float bot) {
    listing_out::line(G.IOUT, "");
    listing_out::lines(G.IOUT, "(1X,'Negative cell thickness at (layer,row,col)',I4,',',I5,',',I5)",
                       {K, gwf2bas7_util::global_row(I), gwf2bas7_util::global_col(J)});
    listing_out::lines(G.IOUT, "(1X,A,2G13.5)", {what, top, bot});
    USTOP(" ");
}

}  // namespace

namespace gwf2lpf7::detail {

void hcond(GLOBAL::GLOBAL_DATA& G, GWFLPFMODULE::GWFLPFMODULE_DATA& D, float hdry, int K, int KITER, int KSTP,
           int KPER, bool may_wet) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const vuv7mpi::Partition& part = vuv7mpi::Partition::of_run();
    const int whole_rows = part.grid_rows(nr);
    const int whole_cols = part.grid_cols(nc);
    ConversionList list(G.IOUT, KITER, K, KSTP, KPER, "",
                        "(1X,'CELL CONVERSIONS FOR ITER.=',I3,'  LAYER=',I3,'  STEP=',I3,'  PERIOD=',I4,"
                        "'   (ROW,COL)')",
                        // Laid out for the whole grid, whose numbers a
                        // partitioned run prints for the cells of its box.
                        !(whole_rows < 1000 && whole_cols < 1000));
    if (may_wet && D.LAYWET(K) != 0 && KITER % D.IWETINTV == 0) wet_sweep(G, D, K, list);

    // Saturated thickness of every cell into CONDC.
    const int kbot = G.LAYBOT(K);
    const bool convertible = D.LAYTYP(K) != 0;
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            if (G.IBOUND(j, i, K) == 0) {
                G.CONDC(j, i, K) = 0.0f;
                continue;
            }
            const float bot = G.ZBOT(j, i, kbot);
            const float topz = G.ZBOT(j, i, kbot - 1);
            float top = topz;
            if (D.LAYTHKSTRT(K) == 0) {
                if (top < bot) negative_thickness(G, K, i, j, "Top elevation, bottom elevation:", top, bot);
            } else {
                top = std::min(G.STRT(j, i, K), topz);
                if (top < bot) negative_thickness(G, K, i, j, "Initial head, bottom elevation:", top, bot);
            }
            const float sat = convertible ? std::min(top, static_cast<float>(G.HNEW(j, i, K))) : top;
            const float thick = sat - bot;
            G.CONDC(j, i, K) = thick;
            if (thick > 0.0f || D.IMINKD == 1) continue;
            // No saturated thickness left: the cell goes dry.
            list.add("DRY", i, j);
            G.HNEW(j, i, K) = hdry;
            G.CONDC(j, i, K) = 0.0f;
            if (G.IBOUND(j, i, K) < 0) {
                listing_out::line(G.IOUT, "");
                listing_out::line(G.IOUT, " CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED");
                listing_out::line(G.IOUT, fio::list_record({sat, bot, thick}));
                listing_out::lines(G.IOUT,
                                   "(1X,'LAYER=',I3,' ROW=',I5,' COLUMN=',I5,' ITERATION=',I3,' TIME STEP=',I3,"
                                   "' STRESS PERIOD=',I4)",
                                   {K, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j), KITER, KSTP, KPER});
                USTOP(" ");
            }
            G.IBOUND(j, i, K) = 0;
        }
    }
    list.flush();

    if (D.LAYWET(K) != 0) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (G.IBOUND(j, i, K) == kJustWetted) G.IBOUND(j, i, K) = 1;
            }
        }
    }
    averaging(G, D, K);
}

void vcond(GLOBAL::GLOBAL_DATA& G, const GWFLPFMODULE::GWFLPFMODULE_DATA& D, int K) {
    if (K >= G.NLAY) return;
    const bool minc = D.IMINC == 1;
    auto vk_of = [&](int j, int i, int l) {
        float v = D.LAYVKA(l) == 0 ? D.VKA(j, i, l) : D.HK(j, i, l) / D.VKA(j, i, l);
        if (minc) v = std::max(v, kLpfCondTiny);
        return v;
    };
    auto top_of = [&](int j, int i, int l) {
        float t = G.ZBOT(j, i, G.LAYBOT(l) - 1);
        if (D.LAYTHKSTRT(l) == 1 && G.STRT(j, i, l) <= t) t = G.STRT(j, i, l);
        return t;
    };
    const int bed = G.ICBDLAY(K);
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            G.CONDV(j, i, K) = 0.0f;
            if (G.IBOUND(j, i, K) == 0 || G.IBOUND(j, i, K + 1) == 0) continue;
            const float vk1 = vk_of(j, i, K);
            if (!(vk1 > 0.0f)) continue;
            const float vk2 = vk_of(j, i, K + 1);
            if (!(vk2 > 0.0f)) continue;

            const float top1 = top_of(j, i, K);
            double hh = top1;
            if (D.LAYTYP(K) != 0 && D.ICONSTCV == 0) hh = std::min(G.HNEW(j, i, K), static_cast<double>(top1));
            float r1 = static_cast<float>((hh - G.ZBOT(j, i, G.LAYBOT(K))) * 0.5 / vk1);

            const float top2 = top_of(j, i, K + 1);
            double r2d = (static_cast<double>(top2) - G.ZBOT(j, i, G.LAYBOT(K + 1))) * 0.5;
            // The cell below, unsaturated at its top, takes water there:
            // its half of the resistance does not count.
            if (D.LAYTYP(K + 1) != 0 && D.INOCVCORR == 0 && D.ICONSTCV == 0 && G.HNEW(j, i, K + 1) < top2) r2d = 0.0;
            float r2 = static_cast<float>(r2d / vk2);

            float c = 0.0f;
            if (bed == 0) {
                if (vk1 == kLpfCondTiny) r1 = 0.0f;
                if (vk2 == kLpfCondTiny) r2 = 0.0f;
                c = r1 + r2;
            } else {
                float vkb = D.VKCB(j, i, bed);
                if (minc) vkb = std::max(vkb, kLpfCondTiny);
                if (!(vkb > 0.0f)) continue;
                const float bbot = G.ZBOT(j, i, G.LAYBOT(K));
                const float btop_next = G.ZBOT(j, i, G.LAYBOT(K) + 1);
                const float bt = bbot - btop_next;
                if (bt < 0.0f) {
                    listing_out::line(G.IOUT, "");
                    listing_out::lines(G.IOUT,
                                       "(1X,'Negative confining bed thickness below cell (Layer,row,col)',I4,',',I5,"
                                       "',',I5)",
                                       {K, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j)});
                    listing_out::lines(G.IOUT, "(1X,'Top elevation, bottom elevation:',2G13.5)", {bbot, btop_next});
                    USTOP(" ");
                }
                float rb = bt / vkb;
                if (vk1 == kLpfCondTiny) r1 = 0.0f;
                if (vk2 == kLpfCondTiny) r2 = 0.0f;
                if (vkb == kLpfCondTiny) rb = 0.0f;
                c = (r1 + rb) + r2;
            }
            if (minc) c = std::max(c, D.MINC);
            if (!(c > 0.0f)) {
                // No resistance between two active cells: the pair cannot
                // be given a conductance. Stop with an error status.
                listing_out::master(fio::list_record({"ERROR C IS ", c}));
                listing_out::master(fio::list_record({"FOR ILAY-IROW-ICOL", K, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j)}));
                listing_out::line(G.IOUT, fio::list_record({"ERROR C IS ", c}));
                listing_out::line(G.IOUT, fio::list_record({"FOR ILAY-IROW-ICOL", K, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j)}));
                vesk::stop(1, " VERTICAL CONDUCTANCE FROM THE ARRAYS OF FILE " +
                                  package_file::of_slot(&G, M_GV2005_IU::IULPF));
            }
            G.CONDV(j, i, K) = static_cast<float>(G.DELR(j) * G.DELC(i) / c);
        }
    }
}

}  // namespace gwf2lpf7::detail

void SGWF2LPF7HCOND(int K, int KITER, int KSTP, int KPER) {
    gwf2lpf7::detail::hcond(*GLOBAL::g, *GWFLPFMODULE::g, GWFBASMODULE::g->HDRYC, K, KITER, KSTP, KPER);
}

void SGWF2LPF7VCOND(int K) { gwf2lpf7::detail::vcond(*GLOBAL::g, *GWFLPFMODULE::g, K); }

void GWF2LPF7AD(int KPER, int IGRID) {
    SGWF2LPF7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& D = *GWFLPFMODULE::g;
    if (G.ISSPER(KPER) != 0) return;
    // A cell that wets during the step stores from its bottom up.
    for (int k = 1; k <= G.NLAY; ++k) {
        const int w = D.LAYWET(k);
        if (w == 0) continue;
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) == 0 && D.WETDRY(j, i, w) != 0.0f) G.HPREV(j, i, k) = G.ZBOT(j, i, G.LAYBOT(k));
            }
        }
    }
}

void gwf2lpf7::detail::conductances(GLOBAL::GLOBAL_DATA& G, GWFLPFMODULE::GWFLPFMODULE_DATA& D,
                                     const GWFBASMODULE::GWFBASMODULE_DATA& B, int KITER, int KSTP, int KPER) {
    const int nl = G.NLAY;
    bool wets = false;
    for (int k = 1; k <= nl; ++k) {
        if (D.LAYTYP(k) != 0) gwf2lpf7::detail::hcond(G, D, B.HDRYC, k, KITER, KSTP, KPER);
        wets = wets || (D.LAYTYP(k) != 0 && D.LAYWET(k) != 0);
    }
    if (wets && gwf2bas7_util::parallel_run()) {
        // Whether an overlap cell wets depends on neighbours beyond this
        // process's grid: its owner decided it. Take the owners' cell states
        // and heads, then form the conductances again from them.
        const int ioff[1] = {1};
        VUV7MPILXCHI(G.IBOUND.data(), ioff, 1, 2);
        VUV7MPILXCHD(G.HNEW.data(), ioff, 1, 2);
        for (int k = 1; k <= nl; ++k) {
            if (D.LAYTYP(k) != 0) gwf2lpf7::detail::hcond(G, D, B.HDRYC, k, KITER, KSTP, KPER, false);
        }
    }
    for (int k = 1; k <= nl - 1; ++k) {
        if (D.LAYTYP(k) != 0 || D.LAYTYP(k + 1) != 0) gwf2lpf7::detail::vcond(G, D, k);
    }
}

void GWF2LPF7FM(int KITER, int KSTP, int KPER, int IGRID) {
    SGWF2LPF7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& D = *GWFLPFMODULE::g;
    const auto& B = *GWFBASMODULE::g;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    gwf2lpf7::detail::conductances(G, D, B, KITER, KSTP, KPER);

    if (G.ISSPER(KPER) == 0) {
        const float rdelt = 1.0f / B.DELT;
        for (int k = 1; k <= nl; ++k) {
            // LAYTYP of a convertible layer is its plane of SY.
            gwf2flow7::add_layer_storage(G, k, rdelt, D.SS, D.SY, D.LAYTYP(k));
        }
    }

    // Flow into a convertible cell whose head lies below its top is driven
    // by the upper head and that top, not by the lower head.
    if (D.INOVFC == 1) return;
    for (int k = 1; k <= nl - 1; ++k) {
        if (D.LAYTYP(k + 1) == 0) continue;
        const int ktop = G.LAYBOT(k + 1) - 1;
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (G.IBOUND(j, i, k) <= 0) continue;
                const float h = static_cast<float>(G.HNEW(j, i, k + 1));
                const float top = G.ZBOT(j, i, ktop);
                if (h < top) G.RSIDE(j, i, k) -= G.CONDV(j, i, k) * (top - h);
            }
        }
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (G.IBOUND(j, i, k + 1) <= 0) continue;
                const float h = static_cast<float>(G.HNEW(j, i, k + 1));
                const float top = G.ZBOT(j, i, ktop);
                if (h < top) G.RSIDE(j, i, k + 1) += G.CONDV(j, i, k) * (top - h);
            }
        }
    }
}
