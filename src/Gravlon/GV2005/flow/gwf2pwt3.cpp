// Perched-water-table correction: input of the PWT cells and the correction
// of transmissivity, vertical conductance and storage in every outer
// iteration of a transient period.
#include "gwf2pwt3.hpp"

#include <algorithm>
#include <string>

#include "fio_format.hpp"
#include "grid_store.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2lpf7.hpp"
#include "listing_out.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_int.hpp"
#include "vuv7mpiutl.hpp"

namespace {

// Reads the perched cells once and then reworks the flow package's coefficients in each outer
// iteration of a transient period. The input step turns the arrays into one PWTLIST column per
// cell and keeps uncorrected transmissivities in PWTKD. The iteration step first restores storage,
// vertical conductance and transmissivity from those two, then applies the correction for the
// present heads, so corrections do not pile up. It runs after the flow package has formed its
// conductances, because it overwrites CONDR, CONDC and parts of CONDV, using CONDC for
// transmissivities on the way.
grid_store::GridStore<GWFPWTMODULE::GWFPWTMODULE_DATA> pwt_records{GWFPWTMODULE::g};

constexpr float kNoData = -9999.0f;
// Keeps the resistance divisor above zero and leaves a trace of vertical conductance where the
// correction would remove it.
constexpr float kPwtTiny = 1.0E-20f;

const char* const kLabels[6] = {"pwt model layer         ", "pwt storage top aquifer ", "pwt top aquitard        ",
                                "pwt thick. aquitard     ", "pwt thick. top aquifer  ", "pwt resis. aquitard     "};

// What the correction takes from the active flow package of the grid.
struct FlowPackage {
    // The floors count only when their flag is 1, except that the perched-cell correction applies
    // MINKD without asking the flag.
    int IMINKD = 0;
    int IMINC = 0;
    float MINKD = 0.0f;
    float MINC = 0.0f;
    vesk::Array<float, 3>* storage = nullptr;  // primary storage capacity per cell
    const vesk::Array<int, 1>* layer_type = nullptr;
    const vesk::Array<int, 1>* layavg = nullptr;
    // Exactly one of lpf and bcf is set by flow_package; the rebuild of the conductances uses that
    // to find the anisotropy.
    const GWFLPFMODULE::GWFLPFMODULE_DATA* lpf = nullptr;  // for the horizontal anisotropy
    const GWFBCFMODULE::GWFBCFMODULE_DATA* bcf = nullptr;
};

// Makes the chosen package's grid current as a side effect. The pointers refer to the live record,
// so a write through storage changes what the flow package itself uses, and they must not outlive
// that record.
FlowPackage flow_package(int IGRID, int IBCFUN) {
    FlowPackage f;
    if (IBCFUN >= 1) {
        SGWF2BCF7PNT(IGRID);
        auto& D = *GWFBCFMODULE::g;
        f = {D.IMINKD, D.IMINC, D.MINKD, D.MINC, &D.SC1, &D.LAYCODE, &D.LAYAVG, nullptr, &D};
    } else {
        SGWF2LPF7PNT(IGRID);
        auto& D = *GWFLPFMODULE::g;
        f = {D.IMINKD, D.IMINC, D.MINKD, D.MINC, &D.SS, &D.LAYTYP, &D.LAYAVG, &D, nullptr};
    }
    return f;
}

// The storage capacity of a cell; all-steady models keep no storage.
float* storage_at(const FlowPackage& f, const GLOBAL::GLOBAL_DATA& G, int j, int i, int k) {
    vesk::Array<float, 3>& s = *f.storage;
    // Storage that was not allocated for the full grid is recognised by its extents; callers must
    // handle the null result.
    if (s.extent(1) != G.NUMCOL || s.extent(2) != G.NUMROW || s.extent(3) != G.NLAY) return nullptr;
    return &s(j, i, k);
}

// Does not return, and the callers count on it: after the bottom-layer test, for example, layer
// k+1 is used without another check.
[[noreturn]] void pwt_refuse(int IOUT, int INUNIT, const std::string& message) {
    listing_out::master(message);
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, message);
    bnd::stop_reading(IOUT, INUNIT, "PWT INPUT");
}

// Harmonic conductances of layer K from the transmissivities in CONDC with an
// anisotropy per cell along columns (layers whose anisotropy the LPF input
// gives cell by cell), each transmissivity first raised to the floor.
void harmonic_per_cell(GLOBAL::GLOBAL_DATA& G, const GWFLPFMODULE::GWFLPFMODULE_DATA& D, int K, bool floor_on,
                       float floor) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nh = static_cast<int>(-D.CHANI(K));
    auto t = [&](int j, int i) { return floor_on ? std::max(G.CONDC(j, i, K), floor) : G.CONDC(j, i, K); };
    // Rows and columns must run upwards, because CONDC is overwritten in place: the neighbours at
    // j+1 and i+1 must still hold transmissivities when they are read. For the same reason CONDR
    // of a cell is formed before its CONDC.
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            const float t1 = t(j, i);
            if (t1 == 0.0f) {
                G.CONDR(j, i, K) = 0.0f;
                continue;
            }
            if (j < nc) {
                const float t2 = t(j + 1, i);
                // Transmissivities 100 and 300 in square cells of 50 give 2*100*300*50 / (100*50 +
                // 300*50) = 150.
                G.CONDR(j, i, K) = static_cast<float>(2.0 * static_cast<double>(t1) * t2 * G.DELC(i) /
                                                      (t1 * G.DELR(j + 1) + t2 * G.DELR(j)));
            }
            if (i < nr) {
                const float a1 = t1 * D.HANI(j, i, nh);
                const float a2 = t(j, i + 1) * D.HANI(j, i + 1, nh);
                // Along columns the transmissivities are first scaled by each cell's own
                // anisotropy. The test on the sum avoids dividing zero by zero. The last row is
                // not converted here and still holds transmissivities.
                G.CONDC(j, i, K) = a1 + a2 > 0.0f
                                       ? static_cast<float>(2.0 * static_cast<double>(a1) * a2 * G.DELR(j) /
                                                            (a1 * G.DELC(i + 1) + a2 * G.DELC(i)))
                                       : 0.0f;
            }
        }
    }
}

}  // namespace

void SGWF2PWT3PSV(int IGRID) { pwt_records.save(IGRID); }
void SGWF2PWT3PNT(int IGRID) { pwt_records.point(IGRID); }
void GWF2PWT3DA(int IGRID) { pwt_records.release(IGRID); }

void GWF2PWT3AR(int INUNIT, int IBCFUN, int IGRID, int IOUT) {
    auto& G = *GLOBAL::g;
    // The correction works on the conductances and storage of a flow
    // package; without one there is nothing to correct.
    if (IBCFUN < 1 && G.IPKUNIT(M_GV2005_IU::IULPF) < 1) {
        pwt_refuse(IOUT, INUNIT, " Error, PWT package needs the BCF or the LPF package");
    }
    auto& P = pwt_records.fresh(IGRID);
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    listing_out::line(IOUT, "");
    listing_out::lines(IOUT, "(1X,'PWT -- PERCHED WATER TABLE, INPUT READ FROM UNIT ',I4)", {INUNIT});
    P.PWTKD.allocate(nc, nr, nl);
    // Layer 1 of PWTKD serves as the read buffer for the input arrays, so the real
    // transmissivities may be copied in only after the last array has been read.
    std::span<float> scratch = utl7::layer(P.PWTKD, 1);
    auto at = [&](int j, int i) { return scratch[static_cast<std::size_t>((i - 1) * nc + (j - 1))]; };

    U2DREL(scratch, kLabels[0], nr, nc, 1, INUNIT, IOUT);
    // The first pass counts the cells so that PWTLIST can be sized, and the second fills it. Both
    // apply the same tests in the same order, so the count matches the entries. With one layer
    // number per row and column, a column of the grid holds at most one PWT cell.
    for (int pass = 1; pass <= 2; ++pass) {
        int n = 0;
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const float v = at(j, i);
                if (v == kNoData) continue;
                // A layer that no int holds lies outside the grid as well.
                const int k = vesk::int_saturated(v);
                if (k < 1 || k > nl || G.IBOUND(j, i, k) <= 0) continue;
                // The correction acts on the layer below the cell, which a
                // cell of the bottom layer does not have.
                if (k == nl) {
                    pwt_refuse(IOUT, INUNIT,
                           " Error PWT: a PWT cell lies in the bottom layer (icol,irow) =" +
                               text_fields::iw(gwf2bas7_util::global_col(j), 6) + "," +
                               text_fields::iw(gwf2bas7_util::global_row(i), 6));
                }
                ++n;
                if (pass == 2) {
                    // The indices are stored as floats beside the real data; whole numbers of grid
                    // size survive this exactly and are cast back when used.
                    P.PWTLIST(1, n) = static_cast<float>(k);
                    P.PWTLIST(2, n) = static_cast<float>(i);
                    P.PWTLIST(3, n) = static_cast<float>(j);
                }
            }
        }
        if (pass == 1) {
            P.NPWTCEL = n;
            // At least one column is allocated, so the array exists even when no cell qualifies.
            P.PWTLIST.allocate(9, std::max(n, 1));
        }
    }
    // Array e lands in row e + 2, so the second array fills row 4 and the sixth row 8. The arrays
    // are read even when there are no PWT cells.
    for (int e = 2; e <= 6; ++e) {
        U2DREL(scratch, kLabels[e - 1], nr, nc, 1, INUNIT, IOUT);
        for (int n = 1; n <= P.NPWTCEL; ++n) {
            const int i = static_cast<int>(P.PWTLIST(2, n));
            const int j = static_cast<int>(P.PWTLIST(3, n));
            const float v = at(j, i);
            // A missing value is an error only at a listed cell; elsewhere the arrays may hold the
            // no-data value.
            if (v == kNoData) {
                pwt_refuse(IOUT, INUNIT,
                       std::string(" Error PWT: reading nodata for ") + text_fields::rtrim(kLabels[e - 1]) +
                           " (icol,irow) =" + text_fields::iw(gwf2bas7_util::global_col(j), 6) + "," +
                           text_fields::iw(gwf2bas7_util::global_row(i), 6));
            }
            P.PWTLIST(e + 2, n) = v;
        }
    }

    const FlowPackage f = flow_package(IGRID, IBCFUN);
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            // Overwrites the read buffer, and needs TCELL to hold the layer transmissivities
            // already.
            for (int j = 1; j <= nc; ++j) P.PWTKD(j, i, k) = G.TCELL(j, i, k);
        }
    }
    for (int n = 1; n <= P.NPWTCEL; ++n) {
        const int k = static_cast<int>(P.PWTLIST(1, n));
        const int i = static_cast<int>(P.PWTLIST(2, n));
        const int j = static_cast<int>(P.PWTLIST(3, n));
        const float area = static_cast<float>(G.DELR(j) * G.DELC(i));
        if (f.IMINC == 1) P.PWTLIST(8, n) = std::max(P.PWTLIST(8, n), f.MINC);
        // Row 8 changes from resistance to conductance here, after the floor was applied to the
        // resistance: 200 over an area of 10000 becomes 50.
        P.PWTLIST(8, n) = (1.0f / (P.PWTLIST(8, n) + kPwtTiny)) * area;
        P.PWTLIST(4, n) = P.PWTLIST(4, n) * area;
        // Remembers the storage capacity of the layer below, because the iterations replace it in
        // the flow package's own array and must be able to put it back.
        const float* s = storage_at(f, G, j, i, k + 1);
        P.PWTLIST(9, n) = s != nullptr ? *s : 0.0f;
        if (k > 1) {
            float sum = 0.0f;
            for (int l = 1; l <= k; ++l) sum += P.PWTKD(j, i, l);
            // The perched cell takes over the transmissivity of the layers above it: 5, 10 and 20
            // with k = 3 give 35 in layer 3. The layers above drop to MINKD only when that floor
            // is switched on.
            P.PWTKD(j, i, k) = sum;
            if (f.IMINKD == 1) {
                for (int l = 1; l <= k - 1; ++l) P.PWTKD(j, i, l) = f.MINKD;
            }
        }
    }
    listing_out::lines(IOUT, "(1X,I8,' PWT CELLS')", {P.NPWTCEL});
    SGWF2PWT3PSV(IGRID);
}

void GWF2PWT3FM(int ITNO, int PERNO, int IGRID, int IBCFUN) {
    (void)ITNO;
    SGWF2PWT3PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& P = *GWFPWTMODULE::g;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const FlowPackage f = flow_package(IGRID, IBCFUN);
    for (int k = 1; k <= nl; ++k) {
        // The correction starts from the fixed transmissivities in PWTKD, so layers of another
        // type are refused. This check and the next one run before the steady-state return and so
        // apply to steady periods too.
        if ((*f.layer_type)(k) != 0) {
            listing_out::master(fio::list_record({"Error, PWT package can only be used", " with confined layers."}));
            USTOP(" ");
        }
    }
    for (int k = 1; k <= nl; ++k) {
        if ((*f.layavg)(k) != 0) {
            listing_out::master(fio::list_record(
                {"Error, PWT package can only be used", " with horizontal harmonic weighed transmissivities."}));
            USTOP(" ");
        }
    }
    if (G.ISSPER(PERNO) != 0) return;

    // Activity is tested anew in each iteration. Both ends of the vertical link must be
    // variable-head cells, since a constant-head cell has a negative IBOUND.
    auto active = [&](int n, int& k, int& i, int& j) {
        k = static_cast<int>(P.PWTLIST(1, n));
        i = static_cast<int>(P.PWTLIST(2, n));
        j = static_cast<int>(P.PWTLIST(3, n));
        return G.IBOUND(j, i, k) > 0 && G.IBOUND(j, i, k + 1) > 0;
    };
    for (int n = 1; n <= P.NPWTCEL; ++n) {
        int k = 0, i = 0, j = 0;
        if (!active(n, k, i, j)) continue;
        // Undoes the previous iteration's correction before the heads are judged again, so a cell
        // whose lower head has recovered gets its normal values back.
        if (float* s = storage_at(f, G, j, i, k + 1)) *s = P.PWTLIST(9, n);
        G.CONDV(j, i, k) = P.PWTLIST(8, n);
    }
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) G.CONDC(j, i, k) = P.PWTKD(j, i, k);
        }
    }
    // The marker map of the perched cells lives in RSIDE, which the basic
    // package has just cleared; it is cleared again below.
    auto& mark = G.RSIDE;
    mark.fill(kNoData);
    for (int n = 1; n <= P.NPWTCEL; ++n) {
        int k = 0, i = 0, j = 0;
        if (!active(n, k, i, j)) continue;
        const float t5 = P.PWTLIST(5, n);
        const float t6 = P.PWTLIST(6, n);
        const float t7 = P.PWTLIST(7, n);
        const float hk = G.HPREV(j, i, k);
        const float hb = G.HPREV(j, i, k + 1);
        mark(j, i, k) = t5;
        // Storage switches only once the lower head is under the aquitard bottom, t5 - t6, whereas
        // the vertical conductance below already changes under the aquitard top, t5.
        if (hb < t5 - t6) {
            if (float* s = storage_at(f, G, j, i, k + 1)) *s = P.PWTLIST(4, n);
        }
        // Scales the transmissivity by the saturated share: with aquitard top 10, upper head 12,
        // thickness 8 and transmissivity 400 it becomes 100. A head under the aquitard top makes
        // the share negative, and MINKD takes over.
        G.CONDC(j, i, k) = std::max(f.MINKD, ((hk - t5) / t7) * G.CONDC(j, i, k));
        if (hb < t5) {
            const float c = G.CONDV(j, i, k);
            const float d = (hk - hb) * c;
            const float gh = std::max(0.0f, hk - t5);
            // Reduces the conductance so that, multiplied by the full head difference, it gives
            // the flow driven by gh alone. Heads 12 and 5 with aquitard top 10 give fac = 2/7, and
            // 2/7 * c * 7 = 2c.
            const float fac = d <= 0.0f ? 0.0f : (gh * c) / d;
            G.CONDV(j, i, k) = std::max(kPwtTiny, fac) * c;
        }
    }
    for (int k = 1; k <= nl; ++k) {
        // The horizontal anisotropy of the layer stays in the rebuilt
        // conductances along columns.
        if (f.lpf != nullptr && f.lpf->CHANI(k) <= 0.0f) {
            harmonic_per_cell(G, *f.lpf, k, f.IMINKD == 1, f.MINKD);
        } else {
            const double anis = f.lpf != nullptr ? f.lpf->CHANI(k) : f.bcf->TRPY(k);
            gwf2bcf7::detail::harmonic(G, k, f.IMINKD, f.MINKD, anis);
        }
    }
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const float t = mark(j, i, k);
                if (t == kNoData) continue;
                const int in = std::max(i - 1, 1), jn = std::min(j + 1, nc), is = std::min(i + 1, nr),
                          jw = std::max(j - 1, 1);
                // A neighbour that is not perched and whose head is below this cell's aquitard top
                // exchanges no water sideways with it. At the grid edge the clamped index is the
                // cell itself, which is marked and therefore never cut.
                auto cut = [&](int jj, int ii) { return mark(jj, ii, k) == kNoData && G.HPREV(jj, ii, k) < t; };
                // A conductance belongs to the cell with the lower index, so the links to the
                // previous row and column are cleared in the neighbour's entry and the other two
                // in this cell's own.
                if (cut(j, in)) G.CONDC(j, in, k) = 0.0f;
                if (cut(jn, i)) G.CONDR(j, i, k) = 0.0f;
                if (cut(j, is)) G.CONDC(j, i, k) = 0.0f;
                if (cut(jw, i)) G.CONDR(jw, i, k) = 0.0f;
            }
        }
    }
    mark.fill(0.0f);
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                // The rebuild above did not look at IBOUND, so links to inactive cells are removed
                // here.
                if (j < nc && (G.IBOUND(j, i, k) == 0 || G.IBOUND(j + 1, i, k) == 0)) G.CONDR(j, i, k) = 0.0f;
                if (i < nr && (G.IBOUND(j, i, k) == 0 || G.IBOUND(j, i + 1, k) == 0)) G.CONDC(j, i, k) = 0.0f;
            }
            // The last column and row have no further neighbour; without these zeros, the last row
            // of CONDC could keep bare transmissivities.
            G.CONDR(nc, i, k) = 0.0f;
        }
        for (int j = 1; j <= nc; ++j) G.CONDC(j, nr, k) = 0.0f;
    }
    SGWF2BAS7PSV(IGRID);
}

namespace gwf2pwt3 {

const GWFPWTMODULE::GWFPWTMODULE_DATA* data_of(int igrid) { return pwt_records.find(igrid); }

}  // namespace gwf2pwt3
