// Budgets of the BCF package: storage, constant-head flows and the flows
// through cell faces.
//
// Cell values are single precision (a double head difference is narrowed
// before it meets a conductance); the in and out sums are double.
#include <span>
#include <string>

#include "listing_out.hpp"
#include "fio_format.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "utl7.hpp"

namespace {

using gwf2bcf7::detail::convertible;

// The labels are padded with blanks to 16 characters; keep that width when changing one.
constexpr const char* kStorage = "         STORAGE";
constexpr const char* kConstantHead = "   CONSTANT HEAD";
// Picked by IDIR - 1, so the order must stay right, front, lower.
constexpr const char* kFaceLabel[] = {"FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "};

// A view without a copy: it is valid only as long as the array it was made from.
std::span<const double> whole(const vesk::Array<double, 3>& a) {
    return std::span<const double>(a.data(), static_cast<std::size_t>(a.size()));
}

// The head of a convertible cell counts no lower than its top where it
// exchanges water with the layer above it.
inline double head_or_top(double h, int laycode, float top) {
    // The head is narrowed only for the comparison. A head above the top comes back in full double
    // precision.
    if (convertible(laycode) && static_cast<float>(h) < top) return top;
    return h;
}

}  // namespace

// Works out the water each active cell gains from or loses to storage over the time step. A
// falling head gives a positive rate, which counts as inflow to the model. In a steady-state
// period the rates are skipped.
void GWF2BCF7BDS(int KSTP, int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const auto& D = *GWFBCFMODULE::g;
    double rin = 0.0;
    double rout = 0.0;

    if (G.ISSPER(KPER) == 0) {
        const float rdelt = 1.0f / B.DELT;
        // Rates are saved only for a positive unit: 1 writes the plain array, 2 the form that
        // carries the times as well, and 0 writes nothing.
        const int mode = D.BCFCBUNIT > 0 ? B.ICBCFL : 0;
        const auto terms = GLOBAL::take_cell_terms(G, "GWF2BCF7BDS");
        vesk::Array<double, 3>& buf = *terms;
        buf.fill(0.0);
        int ns = 0;
        for (int k = 1; k <= G.NLAY; ++k) {
            const bool sec = convertible(D.LAYCODE(k));
            // SCSEC has slices for convertible layers only, so ns counts those and not all layers.
            // With layer codes 1, 3, 0, 2, layer 2 uses slice 1 and layer 4 uses slice 2. The
            // count must advance before the cells of the layer are visited.
            if (sec) ++ns;
            // The elevation one place above the layer's bottom in ZBOT is used as its top.
            const int ktop = G.LAYBOT(k) - 1;
            for (int i = 1; i <= G.NUMROW; ++i) {
                for (int j = 1; j <= G.NUMCOL; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float hn = static_cast<float>(G.HNEW(j, i, k));
                    const float hp = G.HPREV(j, i, k);
                    float rate = 0.0f;
                    if (!sec) {
                        const float a = D.SC1(j, i, k) * rdelt;
                        // With a = 2 and a head falling from 10 to 9 the rate is 20 - 18 = 2, an
                        // inflow.
                        rate = a * hp - a * hn;
                    } else {
                        const float top = G.ZBOT(j, i, ktop);
                        const float p = D.SC1(j, i, k) * rdelt;
                        const float s = D.SCSEC(j, i, ns) * rdelt;
                        // The old and the new head choose their storage factor separately, so a
                        // cell may cross its top within the step.
                        const float sold = hp > top ? p : s;
                        const float snew = hn > top ? p : s;
                        // Splits the change at the top of the cell. With top 10, p = 0.1, s = 2
                        // and a head falling from 12 to 9, the part above the top gives 0.1 * 2 =
                        // 0.2 and the part below gives 2 * 10 - 2 * 9 = 2, together 2.2.
                        rate = sold * (hp - top) + snew * top - snew * hn;
                    }
                    buf(j, i, k) = rate;
                    if (rate >= 0.0f) {
                        rin += rate;
                    } else {
                        rout -= rate;
                    }
                }
            }
        }
        if (mode == 1) {
            UBUDSV(KSTP, KPER, kStorage, D.BCFCBUNIT, whole(buf), G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT);
        } else if (mode == 2) {
            UBDSV1(KSTP, KPER, kStorage, D.BCFCBUNIT, whole(buf), G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT, B.DELT,
                   B.TPERIOD, B.TOTIM);
        }
    }

    // Stands outside the transient branch, so a steady-state period still adds its storage entry,
    // with zero rates.
    gwf2bas7::add_budget_entry(B, G.IOUT, static_cast<float>(rin), static_cast<float>(rout), kStorage);
}

// Sums the flows between each constant-head cell and its neighbours. Flow leaving such a cell is
// positive and counts as inflow to the model, since the cell acts as a source.
void GWF2BCF7BDCH(int KSTP, int KPER, int IGRID) {
    SGWF2BCF7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const auto& D = *GWFBCFMODULE::g;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    int mode = 0;
    if (D.BCFCBUNIT > 0) {
        mode = B.ICBCFL;
    } else if (D.BCFCBUNIT < 0 && B.ICBCFL != 0) {
        // A negative unit sends the rates to the listing file instead of a budget file, provided
        // ICBCFL is not zero.
        mode = -1;
    }
    double rin = 0.0;
    double rout = 0.0;
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2BCF7BDCH");
    vesk::Array<double, 3>& buf = *terms;
    buf.fill(0.0);

    const bool ani = G.IPKUNIT(M_GV2005_IU::IUANI) > 0;
    if (ani) {
        // The service gets the zeroed buffer before any face flow is in it, so the sums below take
        // in its part alone; the cell loop then adds the face flows on top.
        gwf2bcf7::services.ani_chd_flows(IGRID, buf);
        for (const double v : buf) {
            if (v >= 0.0) {
                rin += v;
            } else {
                rout -= v;
            }
        }
    }

    if (mode == 2) {
        int nch = 0;
        // The number of cells is needed before the first one is written. The test matches the one
        // in the cell loop, so the count agrees with the number of UBDSVA calls.
        for (const int ib : G.IBOUND) {
            if (ib < 0) ++nch;
        }
        UBDSV2(KSTP, KPER, kConstantHead, D.BCFCBUNIT, nc, nr, nl, nch, G.IOUT, B.DELT, B.TPERIOD, B.TOTIM);
    }

    bool header = false;
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (G.IBOUND(j, i, k) >= 0) continue;
                const double h = G.HNEW(j, i, k);
                // Flows to the six neighbours; only variable-head
                // neighbours exchange water with a constant-head cell.
                float x[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                if (j > 1 && G.IBOUND(j - 1, i, k) > 0) {
                    // CONDR(j, ...) belongs to the face between columns j and j + 1. The left face
                    // therefore takes the neighbour's entry and the right face the cell's own;
                    // CONDC and CONDV follow the same pattern for rows and layers.
                    x[0] = G.CONDR(j - 1, i, k) * static_cast<float>(h - G.HNEW(j - 1, i, k));
                }
                if (j < nc && G.IBOUND(j + 1, i, k) > 0) {
                    x[1] = G.CONDR(j, i, k) * static_cast<float>(h - G.HNEW(j + 1, i, k));
                }
                if (i > 1 && G.IBOUND(j, i - 1, k) > 0) {
                    x[2] = G.CONDC(j, i - 1, k) * static_cast<float>(h - G.HNEW(j, i - 1, k));
                }
                if (i < nr && G.IBOUND(j, i + 1, k) > 0) {
                    x[3] = G.CONDC(j, i, k) * static_cast<float>(h - G.HNEW(j, i + 1, k));
                }
                if (k > 1 && G.IBOUND(j, i, k - 1) > 0) {
                    // Upwards it is this cell's own head that is held at its top; for the lower
                    // face below it is the head of the cell underneath.
                    const double hu = head_or_top(h, D.LAYCODE(k), G.ZBOT(j, i, G.LAYBOT(k) - 1));
                    x[4] = G.CONDV(j, i, k - 1) * static_cast<float>(hu - G.HNEW(j, i, k - 1));
                }
                if (k < nl && G.IBOUND(j, i, k + 1) > 0) {
                    const double hl =
                        head_or_top(G.HNEW(j, i, k + 1), D.LAYCODE(k + 1), G.ZBOT(j, i, G.LAYBOT(k + 1) - 1));
                    x[5] = G.CONDV(j, i, k) * static_cast<float>(h - hl);
                }
                float rate = 0.0f;
                // Each face goes to the in or out sum by its own sign, not by the net of the cell:
                // faces of +5 and -3 add 5 to the inflow and 3 to the outflow, while the cell's
                // rate is 2.
                for (const float f : x) {
                    if (f >= 0.0f) {
                        rin += f;
                    } else {
                        rout -= f;
                    }
                    rate += f;
                }
                if (ani) {
                    buf(j, i, k) += rate;
                } else {
                    buf(j, i, k) = rate;
                }
                if (mode == -1) {
                    // The heading waits for the first constant-head cell, so a grid without any
                    // prints none.
                    if (!header) {
                        listing_out::line(G.IOUT, " ");
                        listing_out::lines(G.IOUT, "(1X,A,'   PERIOD',I3,'   STEP',I3)", {kConstantHead, KPER, KSTP});
                        header = true;
                    }
                    listing_out::lines(G.IOUT, "(1X,'LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1PG15.6)", {k, i, j, rate});
                } else if (mode == 2) {
                    UBDSVA(D.BCFCBUNIT, nc, nr, j, i, k, rate);
                }
            }
        }
    }

    if (mode == 1) UBUDSV(KSTP, KPER, kConstantHead, D.BCFCBUNIT, whole(buf), nc, nr, nl, G.IOUT);

    gwf2bas7::add_budget_entry(B, G.IOUT, static_cast<float>(rin), static_cast<float>(rout), kConstantHead);
}

// Computes the flow through one kind of cell face: IDIR 1 is the right face, 2 the front face and
// 3 the lower face. Positive flow runs towards the higher index. The row and column limits affect
// only the seepage array; the saved flows cover the whole grid.
void GWF2BCF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1,
                   int IL2, int IGRID) {
    (void)IL1;
    (void)IL2;
    SGWF2BCF7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    auto& D = *GWFBCFMODULE::g;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;

    // A pair exchanges water when one of them is variable head, or, with
    // the CHTOCH option, when neither is inactive.
    const bool chtoch = B.ICHTOCH != 0;
    auto pair_passes = [chtoch](int ibc, int ibn) {
        // Two constant-head neighbours, -1 and -1, are passed over without the option and exchange
        // water with it.
        return chtoch ? (ibc != 0 && ibn != 0) : (ibc > 0 || ibn > 0);
    };
    // Flow through the lower face of (j,i,k); a convertible lower cell
    // whose head is below its top takes water at its top.
    auto lower_flow = [&G, &D](int j, int i, int k) {
        // With an upper head of 8, a lower cell top of 5 and a lower head of 3, the driving
        // difference is 8 - 5 = 3, not 5.
        const double hl = head_or_top(G.HNEW(j, i, k + 1), D.LAYCODE(k + 1), G.ZBOT(j, i, G.LAYBOT(k + 1) - 1));
        return static_cast<float>(G.HNEW(j, i, k) - hl) * G.CONDV(j, i, k);
    };

    // Seepage below the top layer, refreshed on every lower-face call.
    if (IDIR == 3 && nl > 1) {
        // Cells outside the given window, or whose pair does not pass, keep this mark instead of a
        // flow or an older value.
        D.SEEPFLUX.fill(GWFBCFMODULE::SEEPFLUX_NODATA);
        for (int i = IR1; i <= IR2; ++i) {
            for (int j = IC1; j <= IC2; ++j) {
                if (pair_passes(G.IBOUND(j, i, 1), G.IBOUND(j, i, 2))) D.SEEPFLUX(j, i) = lower_flow(j, i, 1);
            }
        }
        SGWF2BCF7PSV(IGRID);
    }

    const int mode = D.BCFCBUNIT > 0 ? B.ICBCFL : 0;
    // A nonzero IBDRET asks for the flows even when they are not to be saved.
    if (mode == 0 && IBDRET == 0) return;
    // A grid one cell thick in this direction has no inner face, so no record is written.
    if ((IDIR == 1 && nc == 1) || (IDIR == 2 && nr == 1) || (IDIR == 3 && nl == 1)) return;

    const auto terms = GLOBAL::take_cell_terms(G, "GWF2BCF7BDADJ");
    vesk::Array<double, 3>& buf = *terms;
    buf.fill(0.0);
    // For IDIR 1 to 3 just one of these offsets is 1, so one loop serves all directions.
    // Shortening the loop by the offset keeps the neighbour inside the grid, and the last column,
    // row or layer stays at zero.
    const int jn = IDIR == 1 ? 1 : 0;
    const int in = IDIR == 2 ? 1 : 0;
    const int kn = IDIR == 3 ? 1 : 0;
    for (int k = 1; k <= nl - kn; ++k) {
        for (int i = 1; i <= nr - in; ++i) {
            for (int j = 1; j <= nc - jn; ++j) {
                if (!pair_passes(G.IBOUND(j, i, k), G.IBOUND(j + jn, i + in, k + kn))) continue;
                float q = 0.0f;
                if (IDIR == 1) {
                    q = static_cast<float>(G.HNEW(j, i, k) - G.HNEW(j + 1, i, k)) * G.CONDR(j, i, k);
                } else if (IDIR == 2) {
                    q = static_cast<float>(G.HNEW(j, i, k) - G.HNEW(j, i + 1, k)) * G.CONDC(j, i, k);
                } else {
                    q = lower_flow(j, i, k);
                }
                buf(j, i, k) = q;
            }
        }
    }

    // Only the lateral faces have such a part; it is applied to the complete buffer before that is
    // written.
    if (IDIR != 3 && G.IPKUNIT(M_GV2005_IU::IUANI) > 0) gwf2bcf7::services.ani_face_flows(IGRID, IDIR, buf);

    const char* label = kFaceLabel[IDIR - 1];
    if (mode == 1) {
        UBUDSV(KSTP, KPER, label, D.BCFCBUNIT, whole(buf), nc, nr, nl, G.IOUT);
    } else if (mode == 2) {
        UBDSV1(KSTP, KPER, label, D.BCFCBUNIT, whole(buf), nc, nr, nl, G.IOUT, B.DELT, B.TPERIOD, B.TOTIM);
    }
}
