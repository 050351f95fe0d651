// Branch conductances between cells and the one-time initialisation of
// conductances and storage capacities.
//
// Widths: transmissivities, conductivities, their sums, products and means
// are single precision; the cell sizes enter in double precision and the
// result is stored single. The anisotropy factor of a layer is rounded to
// single precision once.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "flow_budget.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "text_fields.hpp"
#include "vesk_stop.hpp"

namespace {

using gwf2bcf7::detail::convertible;
using gwf2bcf7::detail::head_dependent;

using flow_budget::log_mean;

// Visits the cells of layer K row by row with the floored values of the
// cell (t1), its right neighbour (t2) and its front neighbour (t3), and lets
// the method fill CONDR and CONDC. A cell whose own value is 0 gets CONDR 0
// and keeps its CONDC. Every read of CONDC happens before the write of the
// same cell, and the neighbours are visited later, so they still hold their
// entry values.
template <class RowFace, class ColFace>
void sweep(GLOBAL::GLOBAL_DATA& G, int K, bool floor_on, float floor, RowFace row_face, ColFace col_face,
           std::size_t done = 0) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const auto plane = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr);
    const auto ncz = static_cast<std::size_t>(nc);
    float* const cc = G.CONDC.data() + static_cast<std::size_t>(K - 1) * plane;
    float* const cr = G.CONDR.data() + static_cast<std::size_t>(K - 1) * plane;
    auto value = [floor_on, floor](float t) { return floor_on ? std::max(t, floor) : t; };
    for (int i = 1; i <= nr; ++i) {
        float* const c = cc + static_cast<std::size_t>(i - 1) * ncz;
        float* const r = cr + static_cast<std::size_t>(i - 1) * ncz;
        // The next row still holds its entry values.
        const float* const front = i < nr ? c + ncz : nullptr;
        const int first = front != nullptr ? static_cast<int>(done) + 1 : 1;
        for (int j = first; j <= nc; ++j) {
            const auto at = static_cast<std::size_t>(j - 1);
            const float t1 = value(c[at]);
            if (t1 == 0.0f) {
                r[at] = 0.0f;
                continue;
            }
            if (j < nc) r[at] = row_face(j, i, t1, value(c[at + 1]));
            if (front != nullptr) c[at] = col_face(j, i, t1, value(front[at]));
        }
    }
}

}  // namespace

void SGWF2BCF7C(int K, int IFLAG, float FLOOR, double ANIS) { gwf2bcf7::detail::harmonic(*GLOBAL::g, K, IFLAG, FLOOR, ANIS); }

void SGWF2BCF7A(int K) { gwf2bcf7::detail::arithmetic(*GLOBAL::g, *GWFBCFMODULE::g, K); }

void SGWF2BCF7L(int K) { gwf2bcf7::detail::logarithmic(*GLOBAL::g, *GWFBCFMODULE::g, K); }

void SGWF2BCF7U(int K) {
    auto& G = *GLOBAL::g;
    const auto thick = GLOBAL::take_thickness(G, "SGWF2BCF7U");
    gwf2bcf7::detail::unconfined(G, *GWFBCFMODULE::g, K, *thick);
}

void SGWF2BCF7N(int ISS) { gwf2bcf7::detail::initialise(*GLOBAL::g, *GWFBCFMODULE::g, GWFBASMODULE::g->HNOFLO, ISS); }

namespace gwf2bcf7::detail {

void harmonic(GLOBAL::GLOBAL_DATA& G, int K, int IFLAG, float FLOOR, double ANIS) {
    // A non-positive anisotropy would give zero or negative conductances
    // along columns; the harmonic form cannot run with it.
    // The stop text names the value too: a negative one is no zero.
    if (!(ANIS > 0.0)) {
        vesk::stop(99, std::string(ANIS == 0.0 ? "TRPY.EQ.0\n" : "") + " TRPY OF LAYER " + std::to_string(K) + " IS " +
                           text_fields::ltrim(listing_out::edit("(1P,E15.7)", {ANIS})) +
                           ", NOT ABOVE 0, READ FROM FILE " + package_file::of_slot(&G, M_GV2005_IU::IUBCF6));
    }
    const float anis2 = static_cast<float>(2.0 * ANIS);
    const bool floor_on = IFLAG == 1;
    // Two cells per vector operation where both have a right and a front
    // neighbour: each lane takes the very operations of the cell by cell
    // faces below, and a cell whose value is 0 keeps its CONDC and gets CONDR
    // 0 as sweep gives them. The rest of the layer goes through sweep.
    using f2 = float __attribute__((vector_size(8)));
    using d2 = double __attribute__((vector_size(16)));
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const auto ncz = static_cast<std::size_t>(std::max(nc, 0));
    const std::size_t plane = ncz * static_cast<std::size_t>(std::max(nr, 0));
    float* const cc = G.CONDC.data() + static_cast<std::size_t>(K - 1) * plane;
    float* const cr = G.CONDR.data() + static_cast<std::size_t>(K - 1) * plane;
    const double* const delr = G.DELR.data();
    const f2 fl = {FLOOR, FLOOR};
    const auto floored = [floor_on, fl](f2 t) { return floor_on ? (t < fl ? fl : t) : t; };
    const auto load_f2 = [](const float* p) {
        f2 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const auto load_d2 = [](const double* p) {
        d2 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    // The columns the pairs covered in each row but the last.
    const std::size_t paired = nc >= 3 ? (ncz - 1) / 2 * 2 : 0;
    for (int i = 1; i < nr; ++i) {
        float* const c = cc + static_cast<std::size_t>(i - 1) * ncz;
        float* const r = cr + static_cast<std::size_t>(i - 1) * ncz;
        const float* const front = c + ncz;
        const double dc = G.DELC(i);
        const double dcn = G.DELC(i + 1);
        for (std::size_t j = 0; j < paired; j += 2) {
            const f2 raw = load_f2(c + j);
            const f2 t1 = floored(raw);
            const f2 t2 = floored(load_f2(c + j + 1));
            const f2 t3 = floored(load_f2(front + j));
            const d2 d1 = __builtin_convertvector(t1, d2);
            const d2 dr = load_d2(delr + j);
            const d2 drn = load_d2(delr + j + 1);
            const f2 rnum = 2.0f * t1 * t2;
            const d2 rv = __builtin_convertvector(rnum, d2) * dc / (d1 * drn + __builtin_convertvector(t2, d2) * dr);
            const f2 cnum = anis2 * t1 * t3;
            const d2 cv = __builtin_convertvector(cnum, d2) * dr / (d1 * dcn + __builtin_convertvector(t3, d2) * dc);
            const auto none = t1 == 0.0f;
            const f2 zero = {0.0f, 0.0f};
            const f2 rout = none ? zero : __builtin_convertvector(rv, f2);
            const f2 cout = none ? raw : __builtin_convertvector(cv, f2);
            std::memcpy(r + j, &rout, sizeof rout);
            std::memcpy(c + j, &cout, sizeof cout);
        }
    }
    sweep(
        G, K, floor_on, FLOOR,
        [&G](int j, int i, float t1, float t2) {
            const float num = 2.0f * t1 * t2;
            return static_cast<float>(static_cast<double>(num) * G.DELC(i) /
                                      (t1 * G.DELR(j + 1) + t2 * G.DELR(j)));
        },
        [&G, anis2](int j, int i, float t1, float t3) {
            const float num = anis2 * t1 * t3;
            return static_cast<float>(static_cast<double>(num) * G.DELR(j) /
                                      (t1 * G.DELC(i + 1) + t3 * G.DELC(i)));
        },
        paired);
}

void arithmetic(GLOBAL::GLOBAL_DATA& G, const GWFBCFMODULE::GWFBCFMODULE_DATA& D, int K) {
    const float anis = static_cast<float>(D.TRPY(K));
    sweep(
        G, K, D.IMINKD == 1, D.MINKD,
        [&G](int j, int i, float t1, float t2) {
            if (t2 == 0.0f) return 0.0f;
            return static_cast<float>(static_cast<double>(t1 + t2) * G.DELC(i) / (G.DELR(j + 1) + G.DELR(j)));
        },
        [&G, anis](int j, int i, float t1, float t3) {
            if (t3 == 0.0f) return 0.0f;
            return static_cast<float>(static_cast<double>(anis * (t1 + t3)) * G.DELR(j) /
                                      (G.DELC(i + 1) + G.DELC(i)));
        });
}

void logarithmic(GLOBAL::GLOBAL_DATA& G, const GWFBCFMODULE::GWFBCFMODULE_DATA& D, int K) {
    const float anis2 = static_cast<float>(2.0 * D.TRPY(K));
    sweep(
        G, K, D.IMINKD == 1, D.MINKD,
        [&G](int j, int i, float t1, float t2) {
            if (t2 == 0.0f) return 0.0f;
            const float m = log_mean(t1, t2);
            return static_cast<float>(2.0 * G.DELC(i) * m / (G.DELR(j + 1) + G.DELR(j)));
        },
        [&G, anis2](int j, int i, float t1, float t3) {
            if (t3 == 0.0f) return 0.0f;
            const float m = log_mean(t1, t3);
            return static_cast<float>(static_cast<double>(anis2 * m) * G.DELR(j) / (G.DELC(i + 1) + G.DELC(i)));
        });
}

void unconfined(GLOBAL::GLOBAL_DATA& G, const GWFBCFMODULE::GWFBCFMODULE_DATA& D, int K,
                const vesk::Array<double, 3>& thickness) {
    const float anis = static_cast<float>(D.TRPY(K));
    const auto& T = thickness;
    sweep(
        G, K, D.IMINKD == 1, D.MINKD,
        [&G, &T, K](int j, int i, float t1, float t2) {
            if (t2 == 0.0f) return 0.0f;
            const float m = log_mean(t1, t2);
            const float thick = static_cast<float>(T(j, i, K)) + static_cast<float>(T(j + 1, i, K));
            return static_cast<float>(G.DELC(i) * static_cast<double>(m * thick) / (G.DELR(j + 1) + G.DELR(j)));
        },
        [&G, &T, K, anis](int j, int i, float t1, float t3) {
            if (t3 == 0.0f) return 0.0f;
            const float m = log_mean(t1, t3);
            const float thick = static_cast<float>(T(j, i, K)) + static_cast<float>(T(j, i + 1, K));
            return static_cast<float>(static_cast<double>(anis * m * thick) * G.DELR(j) /
                                      (G.DELC(i + 1) + G.DELC(i)));
        });
}

void initialise(GLOBAL::GLOBAL_DATA& G, GWFBCFMODULE::GWFBCFMODULE_DATA& D, float hnoflo, int ISS) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    // The sweeps run over each layer in memory order (column fastest), the
    // cell's row and column sizes taken along.
    const auto ncz = static_cast<std::size_t>(nc);
    const std::size_t plane = ncz * static_cast<std::size_t>(nr);
    const double* const delr = G.DELR.data();
    const double* const delc = G.DELC.data();
    const auto layer = [plane](auto& a, int k) { return a.data() + static_cast<std::size_t>(k - 1) * plane; };

    // Leakances to vertical conductances. MINC bounds the resistance from
    // below; the cap keeps the matrix from being dominated by one term.
    if (nl > 1) {
        const bool minc_on = D.IMINC == 1;
        const float minc = D.MINC;
        for (int k = 1; k <= nl - 1; ++k) {
            float* const cvk = layer(G.CONDV, k);
            for (int i = 1; i <= nr; ++i) {
                const double dc = delc[i - 1];
                float* const row = cvk + static_cast<std::size_t>(i - 1) * ncz;
                for (std::size_t j = 0; j < ncz; ++j) {
                    float cv = row[j];
                    if (minc_on) {
                        float r = 1.0f / (cv + 1.0E-20f);
                        r = std::max(r, minc);
                        cv = static_cast<float>(delr[j] * dc / r);
                    } else {
                        cv = static_cast<float>(static_cast<double>(cv) * delr[j] * dc);
                    }
                    row[j] = std::min(cv, 1.0E6f);
                }
            }
        }
        // Conductances to give back to a cell when it wets again.
        if (D.IWETTING != 0) std::copy_n(G.CONDV.data(), plane * static_cast<std::size_t>(nl - 1), D.CONDVWET.data());
    }

    // Inactive cells conduct nothing.
    for (int k = 1; k <= nl; ++k) {
        const int* const ib = layer(G.IBOUND, k);
        float* const cck = layer(G.CONDC, k);
        float* const below = k < nl ? layer(G.CONDV, k) : nullptr;
        float* const above = k > 1 ? layer(G.CONDV, k - 1) : nullptr;
        for (std::size_t c = 0; c < plane; ++c) {
            if (ib[c] != 0) continue;
            cck[c] = 0.0f;
            if (below != nullptr) below[c] = 0.0f;
            if (above != nullptr) above[c] = 0.0f;
        }
    }

    // Cells that no conductance can ever reach would make the equations
    // singular: take them out.
    struct Vertical {
        const float* below;  // the conductances below the layer, none in the last
        const float* above;  // those above it, none in the first
    };
    const auto vertical = [nl, plane](const vesk::Array<float, 3>& cv, int k) {
        const float* const p = cv.data();
        return Vertical{k < nl ? p + static_cast<std::size_t>(k - 1) * plane : nullptr,
                        k > 1 ? p + static_cast<std::size_t>(k - 2) * plane : nullptr};
    };
    const auto cut_off = [](const Vertical& v, std::size_t c) {
        return (v.below == nullptr || v.below[c] == 0.0f) && (v.above == nullptr || v.above[c] == 0.0f);
    };
    int l = 0;
    for (int k = 1; k <= nl; ++k) {
        const int type = D.LAYCODE(k);
        const bool hd = head_dependent(type);
        if (hd) ++l;
        const bool wetting = hd && D.IWETTING != 0;
        const Vertical cv = vertical(G.CONDV, k);
        const Vertical cvwet = wetting ? vertical(D.CONDVWET, k) : Vertical{nullptr, nullptr};
        int* const ib = layer(G.IBOUND, k);
        const float* const cck = layer(G.CONDC, k);
        const float* const hk = hd ? layer(D.HKROW, l) : nullptr;
        float* const wd = wetting ? layer(D.WETDRY, l) : nullptr;
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const std::size_t c = static_cast<std::size_t>(i - 1) * ncz + static_cast<std::size_t>(j - 1);
                bool eliminate = false;
                if (hd) {
                    if (wetting && wd[c] != 0.0f) {
                        eliminate = cut_off(cvwet, c) && hk[c] == 0.0f;
                    } else {
                        eliminate = ib[c] != 0 && cut_off(cv, c) && hk[c] == 0.0f;
                    }
                } else {
                    eliminate = ib[c] != 0 && cck[c] == 0.0f && cut_off(cv, c);
                }
                if (!eliminate) continue;
                ib[c] = 0;
                G.HNEW(j, i, k) = hnoflo;
                if (hd) {
                    if (D.IWETTING != 0) wd[c] = 0.0f;
                } else if (G.IVHEAD.allocated()) {
                    G.IVHEAD(j, i, k) = 0;
                }
                listing_out::lines(
                    G.IOUT, "(1X,'NODE (LAYER,ROW,COL)',3I4,' ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0')",
                    {k, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j)});
            }
        }
    }

    // Layers of constant transmissivity get their conductances once.
    for (int k = 1; k <= nl; ++k) {
        if (head_dependent(D.LAYCODE(k))) continue;
        if (D.LAYAVG(k) == 0) {
            harmonic(G, k, D.IMINKD, D.MINKD, D.TRPY(k));
        } else if (D.LAYAVG(k) == 10) {
            arithmetic(G, D, k);
        } else {
            logarithmic(G, D, k);
        }
    }

    // Storage coefficients to capacities per cell.
    if (ISS == 0) {
        int ns = 0;
        for (int k = 1; k <= nl; ++k) {
            const bool sec = convertible(D.LAYCODE(k));
            if (sec) ++ns;
            float* const sc1 = layer(D.SC1, k);
            float* const scsec = sec ? layer(D.SCSEC, ns) : nullptr;
            for (int i = 1; i <= nr; ++i) {
                const double dc = delc[i - 1];
                const std::size_t row = static_cast<std::size_t>(i - 1) * ncz;
                for (std::size_t j = 0; j < ncz; ++j) {
                    sc1[row + j] = static_cast<float>(static_cast<double>(sc1[row + j]) * delr[j] * dc);
                    if (sec) scsec[row + j] = static_cast<float>(static_cast<double>(scsec[row + j]) * delr[j] * dc);
                }
            }
        }
    }
}

}  // namespace gwf2bcf7::detail
