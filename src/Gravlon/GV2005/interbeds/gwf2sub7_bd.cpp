// Subsidence package: budget and output of a time step.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2sub7.hpp"
#include "gwf2sub7_internal.hpp"
#include "interbed_output.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"

using GWFSUBMODULE::GWFSUBMODULE_DATA;
using bnd::iw;

namespace {

constexpr const char* kSubNoDelayLabel = "INST. IB STORAGE";
constexpr const char* kSubDelayLabel = "DELAY IB STORAGE";

std::span<const double> sub_whole(const vesk::Array<double, 3>& a) {
    return std::span<const double>(a.data(), static_cast<std::size_t>(a.size()));
}

std::span<const float> sub_all(const vesk::Array<float, 1>& a) {
    return std::span<const float>(a.data(), static_cast<std::size_t>(a.size()));
}

}  // namespace

void GWF2SUB7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2SUB7PNT(IGRID);
    GWFSUBMODULE_DATA& D = *GWFSUBMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const bool transient = G.ISSPER(KPER) == 0;
    const float T = transient ? 1.0f / B.DELT : 0.0f;
    const bool cbc = B.ICBCFL != 0 && D.SUBCBUNIT > 0;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;

    if (D.LNDBON) {
        const auto terms = GLOBAL::take_cell_terms(G, "SUB");
        vesk::Array<double, 3>& buf = *terms;
        if (cbc) buf.fill(0.0);
        double vin = 0.0;
        double vout = 0.0;
        if (G.ISSPER(KPER) != 1) {
            for (int s = 1; s <= D.NSYSND; ++s) {
                const int k = D.LAYND(s);
                for (int i = 1; i <= nr; ++i) {
                    for (int j = 1; j <= nc; ++j) {
                        if (G.IBOUND(j, i, k) <= 0) continue;
                        const int n = gwf2sub7::cell(s, i, j, nc, nr);
                        const float h = static_cast<float>(G.HNEW(j, i, k));
                        const float se = D.NDSKE(n);
                        const float hc = D.NDHCRIT(n);
                        const float sc = h < hc ? D.NDSKV(n) : se;
                        const float q = hc * (sc - se) + G.HPREV(j, i, k) * se - sc * h;
                        D.NDCOMP(n) = static_cast<float>(D.NDCOMP(n) + q / (G.DELR(j) * G.DELC(i)));
                        if (cbc) buf(j, i, k) += T * q;
                        if (!PART.owns(j, i)) continue;
                        if (q > 0.0f) {
                            vin += q;
                        } else {
                            vout -= q;
                        }
                    }
                }
            }
        }
        if (cbc) UBUDSV(KSTP, KPER, kSubNoDelayLabel, D.SUBCBUNIT, sub_whole(buf), nc, nr, G.NLAY, G.IOUT);
        gwf2bas7::add_budget_entry(B, G.IOUT, T * vin, T * vout, kSubNoDelayLabel);
        for (int s = 1; s <= D.NSYSND; ++s) {
            const int k = D.LAYND(s);
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const int n = gwf2sub7::cell(s, i, j, nc, nr);
                    D.NDHCRIT(n) = std::min(static_cast<float>(G.HNEW(j, i, k)), D.NDHCRIT(n));
                }
            }
        }
    }

    if (D.LDBON) {
        const auto terms = GLOBAL::take_cell_terms(G, "SUB");
        vesk::Array<double, 3>& buf = *terms;
        if (cbc) buf.fill(0.0);
        double rin = 0.0;
        double rout = 0.0;
        if (G.ISSPER(KPER) != 1) {
            const int nn = D.NN;
            int p0 = 1 - nn;
            // Volumes and boundary flows of every system, over the cells
            // each process owns.
            std::vector<double> sums(static_cast<std::size_t>(2 * D.NSYSD), 0.0);
            for (int s = 1; s <= D.NSYSD; ++s) {
                const int k = D.LAYD(s);
                float V = 0.0f;
                float Bf = 0.0f;
                for (int i = 1; i <= nr; ++i) {
                    for (int j = 1; j <= nc; ++j) {
                        const int n = gwf2sub7::cell(s, i, j, nc, nr);
                        if (D.RNB(n) < 1.0f) continue;
                        p0 += nn;
                        if (G.IBOUND(j, i, k) <= 0) continue;
                        const int z = D.DBZONE(n);
                        const float sse = D.DBZONEPROP(z, 2);
                        const float ssv = D.DBZONEPROP(z, 3);
                        // The step's compaction of the cell is one sum, added
                        // to the compaction once: added node by node, the
                        // rounding of many small additions to a larger
                        // total would build up over a long run.
                        double Qd = 0.0;
                        for (int m = 0; m < nn; ++m) {
                            Qd += gwf2sub7::node_release(D.DBHEAD(p0 + m), D.DBHEADOLD(p0 + m), D.DBHCRIT(p0 + m),
                                                         m == nn - 1, sse, ssv, D.DZ(n), D.RNB(n));
                        }
                        const auto Q = static_cast<float>(Qd);
                        D.DBCOMP(n) += Q;
                        const float v = static_cast<float>(G.DELR(j) * G.DELC(i)) * Q;
                        const float r = v * T;
                        if (cbc) buf(j, i, k) += r;
                        if (!PART.owns(j, i)) continue;
                        V += v;
                        Bf -= r;
                        if (r > 0.0f) {
                            rin += r;
                        } else {
                            rout -= r;
                        }
                    }
                }
                sums[static_cast<std::size_t>(2 * (s - 1))] = V;
                sums[static_cast<std::size_t>(2 * (s - 1) + 1)] = Bf;
            }
            PART.sum(sums);
            for (int s = 1; s <= D.NSYSD; ++s) {
                const auto V = static_cast<float>(sums[static_cast<std::size_t>(2 * (s - 1))]);
                const auto Bf = static_cast<float>(sums[static_cast<std::size_t>(2 * (s - 1) + 1)]);
                D.DBBUDGET(s, 1) += V;
                D.DBBUDGET(s, 2) += B.DELT * Bf;
                D.DBBUDGET(s, 3) = V * T;
                D.DBBUDGET(s, 4) = Bf;
            }
        }
        if (cbc) UBUDSV(KSTP, KPER, kSubDelayLabel, D.SUBCBUNIT, sub_whole(buf), nc, nr, G.NLAY, G.IOUT);
        gwf2bas7::add_budget_entry(B, G.IOUT, rin, rout, kSubDelayLabel);
        for (int p = 1; p <= D.NDBNODE; ++p) {
            D.DBHCRIT(p) = std::min(D.DBHEAD(p), D.DBHCRIT(p));
            D.DBHEADOLD(p) = D.DBHEAD(p);
        }
    }
}

void GWF2SUB7OT(int KSTP, int KPER, int /*IN*/, int IGRID) {
    SGWF2SUB7PNT(IGRID);
    GWFSUBMODULE_DATA& D = *GWFSUBMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const auto nrc = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr);
    const int c = D.KSTPOFF(KPER) + KSTP;
    auto flag = [&](int f) { return D.SUBOCFLG(f, c) != 0; };
    const bool budget = (KSTP == G.NTSTEP(KPER) || flag(13)) && G.ISSPER(KPER) != 1;
    auto print = [&](std::span<const double> a, const char* label, int layer, int e) {
        interbed_output::print_array(a, label, KSTP, KPER, layer, D.SUBPRFMT(e), G);
    };
    auto save = [&](std::span<const double> a, const char* label, int layer, int e) {
        interbed_output::save_array(a, label, KSTP, KPER, layer, D.SUBSVUNIT(e), G);
    };
    auto block = [&](const vesk::Array<float, 1>& a, int s) {
        return interbed_output::widened(sub_all(a), static_cast<std::size_t>(s - 1) * nrc, nrc);
    };
    bool any_array = false;
    for (int f = 1; f <= 12; ++f) any_array = any_array || flag(f);
    if (any_array) {
        const auto terms = GLOBAL::take_cell_terms(G, "SUB");
        vesk::Array<double, 3>& buf = *terms;
        if (flag(1) || flag(2)) {
            buf.fill(0.0);
            auto add_systems = [&](const vesk::Array<float, 1>& a, int nsys) {
                for (int s = 1; s <= nsys; ++s) {
                    for (int i = 1; i <= nr; ++i) {
                        for (int j = 1; j <= nc; ++j) buf(j, i, 1) += a(gwf2sub7::cell(s, i, j, nc, nr));
                    }
                }
            };
            if (D.LNDBON) add_systems(D.NDCOMP, D.NSYSND);
            if (D.LDBON) add_systems(D.DBCOMP, D.NSYSD);
            if (flag(1)) print(utl7::layer(std::as_const(buf), 1), "      SUBSIDENCE", 1, 1);
            if (flag(2)) save(utl7::layer(std::as_const(buf), 1), "      SUBSIDENCE", 1, 1);
        }
        if (flag(5) || flag(6)) {
            if (D.LNDBON) {
                for (int s = 1; s <= D.NSYSND; ++s) {
                    if (flag(5)) {
                        listing_out::line(IOUT, "");
                        listing_out::line(IOUT, "  SYSTEM" + iw(s, 4) + " OF NO-DELAY BEDS:");
                        print(block(D.NDCOMP, s), "NDSYS COMPACTION", D.LAYND(s), 3);
                    }
                    if (flag(6)) save(block(D.NDCOMP, s), "NDSYS COMPACTION", D.LAYND(s), 3);
                }
            }
            if (D.LDBON) {
                for (int s = 1; s <= D.NSYSD; ++s) {
                    if (flag(5)) {
                        listing_out::line(IOUT, "");
                        listing_out::line(IOUT, "  SYSTEM" + iw(s, 4) + " OF DELAY BEDS:");
                        print(block(D.DBCOMP, s), " DSYS COMPACTION", D.LAYD(s), 3);
                    }
                    if (flag(6)) save(block(D.DBCOMP, s), " DSYS COMPACTION", D.LAYD(s), 3);
                }
            }
        }
        if (flag(3) || flag(4) || flag(7) || flag(8)) {
            D.LAYSUBFLG.fill(0);
            buf.fill(0.0);
            auto add_layers = [&](const vesk::Array<float, 1>& a, const vesk::Array<int, 1>& lay, int nsys) {
                for (int s = 1; s <= nsys; ++s) {
                    const int L = lay(s);
                    D.LAYSUBFLG(L) = 1;
                    for (int i = 1; i <= nr; ++i) {
                        for (int j = 1; j <= nc; ++j) buf(j, i, L) += a(gwf2sub7::cell(s, i, j, nc, nr));
                    }
                }
            };
            if (D.LNDBON) add_layers(D.NDCOMP, D.LAYND, D.NSYSND);
            if (D.LDBON) add_layers(D.DBCOMP, D.LAYD, D.NSYSD);
            for (int K = 1; K <= G.NLAY; ++K) {
                if (flag(3) && D.LAYSUBFLG(K) != 0) print(utl7::layer(std::as_const(buf), K), "LAYER COMPACTION", K, 2);
            }
            for (int K = 1; K <= G.NLAY; ++K) {
                if (flag(4) && D.LAYSUBFLG(K) != 0) save(utl7::layer(std::as_const(buf), K), "LAYER COMPACTION", K, 2);
            }
            if (flag(7) || flag(8)) {
                for (int K = G.NLAY - 1; K >= 1; --K) {
                    for (int i = 1; i <= nr; ++i) {
                        for (int j = 1; j <= nc; ++j) buf(j, i, K) += buf(j, i, K + 1);
                    }
                }
                for (int K = 1; K <= G.NLAY; ++K) {
                    if (flag(7)) print(utl7::layer(std::as_const(buf), K), "  Z DISPLACEMENT", K, 4);
                }
                for (int K = 1; K <= G.NLAY; ++K) {
                    if (flag(8)) save(utl7::layer(std::as_const(buf), K), "  Z DISPLACEMENT", K, 4);
                }
            }
        }
        if ((flag(9) || flag(10)) && D.LNDBON) {
            D.LAYSUBFLG.fill(1);
            for (int s = 1; s <= D.NSYSND; ++s) {
                const int L = D.LAYND(s);
                if (D.LAYSUBFLG(L) == 0) continue;
                int m = 1;
                D.NDSYSLIST(1) = s;
                for (int t = s + 1; t <= D.NSYSND; ++t) {
                    if (D.LAYND(t) == L) D.NDSYSLIST(++m) = t;
                }
                D.LAYSUBFLG(L) = 0;
                if (flag(9)) {
                    for (int first = 1; first <= m; first += 20) {
                        std::string l = "  SYSTEM OR SYSTEMS OF NO-DELAY BEDS:";
                        for (int q = first; q <= std::min(m, first + 19); ++q) l += iw(D.NDSYSLIST(q), 3);
                        listing_out::line(IOUT, "");
                        listing_out::line(IOUT, l);
                    }
                    print(block(D.NDHCRIT, s), "ND CRITICAL HEAD", L, 5);
                }
                if (flag(10)) save(block(D.NDHCRIT, s), "ND CRITICAL HEAD", L, 5);
            }
        }
        if ((flag(11) || flag(12)) && D.LDBON) {
            int p = 0;
            for (int s = 1; s <= D.NSYSD; ++s) {
                const int L = D.LAYD(s);
                for (int i = 1; i <= nr; ++i) {
                    for (int j = 1; j <= nc; ++j) {
                        buf(j, i, 1) = 0.0;
                        if (D.RNB(gwf2sub7::cell(s, i, j, nc, nr)) < 1.0f) continue;
                        p += D.NN;
                        buf(j, i, 1) = D.DBHCRIT(p);
                    }
                }
                if (flag(11)) {
                    listing_out::line(IOUT, "");
                    listing_out::line(IOUT, "  SYSTEM" + iw(s, 4) + " OF DELAY BEDS:");
                    print(utl7::layer(std::as_const(buf), 1), " D CRITICAL HEAD", L, 6);
                }
                if (flag(12)) save(utl7::layer(std::as_const(buf), 1), " D CRITICAL HEAD", L, 6);
            }
        }
    }

    if (D.LDBON && budget) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, std::string(31, ' ') + "VOLUMETRIC BUDGET FOR SYSTEMS OF DELAY INTERBEDS");
        listing_out::line(IOUT, std::string(42, ' ') + "AT END OF TIME STEP" + iw(KSTP, 3) + " IN STRESS PERIOD" + iw(KPER, 3));
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "          |   C U M U L A T I V E   V O L U M E S   L**3           | R A T E S   F O R  T H I S"
                                "  T I M E  S T E P   L**3/T  |");
        listing_out::line(IOUT, "   SYSTEM |    CHANGE IN     BOUNDARY                    PERCENT   |    CHANGE IN  "
                                "   BOUNDARY                    PERCENT   |");
        listing_out::line(IOUT, "   NUMBER |     STORAGE        FLOW           SUM      DISCREPANCY |   "
                                "  STORAGE        FLOW           SUM      DISCREPANCY |");
        const std::string sep = "  " + std::string(8, '-') + "|" + std::string(56, '-') + "|" + std::string(56, '-') + "|";
        listing_out::line(IOUT, sep);
        float t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        auto pct = [](float a, float b) { return a == 0.0f ? 0.0f : 100.0f * (a + b) / a; };
        for (int s = 1; s <= D.NSYSD; ++s) {
            const float v1 = D.DBBUDGET(s, 1), v2 = D.DBBUDGET(s, 2), v3 = D.DBBUDGET(s, 3), v4 = D.DBBUDGET(s, 4);
            t[0] += v1;
            t[1] += v2;
            t[2] += v3;
            t[3] += v4;
            listing_out::lines(IOUT, "(I7,8G15.5)", {s, v1, v2, v1 + v2, pct(v1, v2), v3, v4, v3 + v4, pct(v3, v4)});
        }
        if (D.NSYSD > 1) {
            listing_out::line(IOUT, sep);
            listing_out::lines(IOUT, "(' TOTALS:',8G15.5)",
                               {t[0], t[1], t[0] + t[1], pct(t[0], t[1]), t[2], t[3], t[2] + t[3], pct(t[2], t[3])});
        }
    }
}
