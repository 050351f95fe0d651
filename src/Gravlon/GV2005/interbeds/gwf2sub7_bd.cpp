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

// These texts name the package's two terms both in the cell-by-cell file and in the volumetric
// budget. Each is exactly 16 characters long, so a changed label should keep that width.
constexpr const char* kSubNoDelayLabel = "INST. IB STORAGE";
constexpr const char* kSubDelayLabel = "DELAY IB STORAGE";

// A view of the whole array without a copy; it must not be used after the array is gone.
std::span<const double> sub_whole(const vesk::Array<double, 3>& a) {
    return std::span<const double>(a.data(), static_cast<std::size_t>(a.size()));
}

std::span<const float> sub_all(const vesk::Array<float, 1>& a) {
    return std::span<const float>(a.data(), static_cast<std::size_t>(a.size()));
}

}  // namespace

// Turns the final heads of a step into releases, compaction and budget entries, then moves the
// preconsolidation heads. It adds to running totals and replaces the old heads, so it must run
// exactly once per step, after the last formulate and before GWF2SUB7OT prints what it
// accumulated.
void GWF2SUB7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2SUB7PNT(IGRID);
    GWFSUBMODULE_DATA& D = *GWFSUBMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const bool transient = G.ISSPER(KPER) == 0;
    // Zero in a steady period, where storage gives no flow; the budget entries below are still
    // made, with zero rates.
    const float T = transient ? 1.0f / B.DELT : 0.0f;
    const bool cbc = B.ICBCFL != 0 && D.SUBCBUNIT > 0;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;

    if (D.LNDBON) {
        const auto terms = GLOBAL::take_cell_terms(G, "SUB");
        vesk::Array<double, 3>& buf = *terms;
        // The array is shared scratch space, so it is cleared before the additions below. Without
        // a cell-by-cell save nothing here reads it and the clearing is skipped.
        if (cbc) buf.fill(0.0);
        double vin = 0.0;
        double vout = 0.0;
        if (G.ISSPER(KPER) != 1) {
            for (int s = 1; s <= D.NSYSND; ++s) {
                const int k = D.LAYND(s);
                for (int i = 1; i <= nr; ++i) {
                    for (int j = 1; j <= nc; ++j) {
                        // Only variable-head cells exchange water with their interbeds; GWF2SUB7FM
                        // skips the same cells, which keeps the budget in line with the solved
                        // equations.
                        if (G.IBOUND(j, i, k) <= 0) continue;
                        const int n = gwf2sub7::cell(s, i, j, nc, nr);
                        const float h = static_cast<float>(G.HNEW(j, i, k));
                        const float se = D.NDSKE(n);
                        const float hc = D.NDHCRIT(n);
                        // The storage is inelastic only strictly below the preconsolidation head,
                        // the same test as in GWF2SUB7FM. A head equal to it stays elastic.
                        const float sc = h < hc ? D.NDSKV(n) : se;
                        // Volume released over the step, positive into the aquifer: elastic from
                        // the old head to hc, then sc from hc to the new head. With se = 1,
                        // inelastic 100, hc = 50 and a head falling from 52 to 49, q = 50*99 + 52
                        // - 4900 = 102, which is 1*2 + 100*1.
                        const float q = hc * (sc - se) + G.HPREV(j, i, k) * se - sc * h;
                        // Volume over cell area gives a thickness. A rising head makes q negative
                        // and takes compaction back. This comes before the ownership test so that
                        // overlap cells keep their compaction up to date too.
                        D.NDCOMP(n) = static_cast<float>(D.NDCOMP(n) + q / (G.DELR(j) * G.DELC(i)));
                        // Several systems may lie in one layer, so their rates add up in the cell.
                        if (cbc) buf(j, i, k) += T * q;
                        // Overlap cells are held by more than one process; counting only owned
                        // cells keeps them from entering the totals twice.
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
        // vin and vout are volumes of the step; the factor T makes them rates here.
        gwf2bas7::add_budget_entry(B, G.IOUT, T * vin, T * vout, kSubNoDelayLabel);
        // The preconsolidation heads move only after the releases are formed, since q needs their
        // values from the start of the step. If hc = 50 and the head ended at 49, hc becomes 49,
        // and a later recovery is elastic. This also runs in steady periods.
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
            // Starts one string before the first node, so that the first delay cell brings it to
            // 1. With 10 nodes per string it goes -9, 1, 11, 21.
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
                        // The node position moves on before the IBOUND test because inactive delay
                        // cells own nodes as well. Skipping the step for them would shift every
                        // later cell onto another cell's string.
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
                        // The last node is flagged because it lies on the mid-plane and stands for
                        // half a node of storage, as in the string matrix of SGWF2SUB7A.
                        for (int m = 0; m < nn; ++m) {
                            Qd += gwf2sub7::node_release(D.DBHEAD(p0 + m), D.DBHEADOLD(p0 + m), D.DBHCRIT(p0 + m),
                                                         m == nn - 1, sse, ssv, D.DZ(n), D.RNB(n));
                        }
                        const auto Q = static_cast<float>(Qd);
                        D.DBCOMP(n) += Q;
                        // Q is a length, so the cell area turns it into a volume, and T then turns
                        // that into a rate.
                        const float v = static_cast<float>(G.DELR(j) * G.DELC(i)) * Q;
                        const float r = v * T;
                        if (cbc) buf(j, i, k) += r;
                        if (!PART.owns(j, i)) continue;
                        V += v;
                        // The boundary flow takes the opposite sign of the storage release, so
                        // that the two cancel in the SUM columns of the delay budget.
                        Bf -= r;
                        if (r > 0.0f) {
                            rin += r;
                        } else {
                            rout -= r;
                        }
                    }
                }
                // Each system has two neighbouring places, volume then boundary flow: system 3
                // uses indices 4 and 5.
                sums[static_cast<std::size_t>(2 * (s - 1))] = V;
                sums[static_cast<std::size_t>(2 * (s - 1) + 1)] = Bf;
            }
            // One call for all systems, outside the cell loops, so a process that owns no delay
            // cell still takes part with zeros.
            PART.sum(sums);
            for (int s = 1; s <= D.NSYSD; ++s) {
                const auto V = static_cast<float>(sums[static_cast<std::size_t>(2 * (s - 1))]);
                const auto Bf = static_cast<float>(sums[static_cast<std::size_t>(2 * (s - 1) + 1)]);
                // Columns 1 and 2 accumulate volumes over the run, hence the DELT on the boundary
                // rate; columns 3 and 4 are overwritten with the rates of this step.
                D.DBBUDGET(s, 1) += V;
                D.DBBUDGET(s, 2) += B.DELT * Bf;
                D.DBBUDGET(s, 3) = V * T;
                D.DBBUDGET(s, 4) = Bf;
            }
        }
        if (cbc) UBUDSV(KSTP, KPER, kSubDelayLabel, D.SUBCBUNIT, sub_whole(buf), nc, nr, G.NLAY, G.IOUT);
        gwf2bas7::add_budget_entry(B, G.IOUT, rin, rout, kSubDelayLabel);
        // Closes the step for every node, and must follow the release sums, which need the old
        // heads and old preconsolidation heads. The heads stored here are the starting heads of
        // the next step's strings. Nodes of inactive cells pass through as well.
        for (int p = 1; p <= D.NDBNODE; ++p) {
            D.DBHCRIT(p) = std::min(D.DBHEAD(p), D.DBHCRIT(p));
            D.DBHEADOLD(p) = D.DBHEAD(p);
        }
    }
}

namespace {

// What every array of a time step's output needs: the step, its column of
// output flags and the grid's shape.
struct SubOutStep {
    // The two references refer to the current grid's data, so an object of this type serves one
    // output call and is not kept.
    GWFSUBMODULE_DATA& D;
    GLOBAL::GLOBAL_DATA& G;
    int KSTP;
    int KPER;
    int column;
    int nc;
    int nr;
    std::size_t nrc;

    // Flags come in pairs, odd to print and even to save: 1-2 subsidence, 3-4 layer compaction,
    // 5-6 system compaction, 7-8 displacement, 9-10 no-delay and 11-12 delay critical heads. Flag
    // 13 asks for the delay budget.
    bool flag(int f) const { return D.SUBOCFLG(f, column) != 0; }
    // The entry e, from 1 to 6, picks the print format here and the save unit in save(), so both
    // use the same number for one kind of array.
    void print(std::span<const double> a, const char* label, int layer, int e) const {
        interbed_output::print_array(a, label, KSTP, KPER, layer, D.SUBPRFMT(e), G);
    }
    void save(std::span<const double> a, const char* label, int layer, int e) const {
        interbed_output::save_array(a, label, KSTP, KPER, layer, D.SUBSVUNIT(e), G);
    }
    // The offset counts from zero: on a grid of 200 cells per layer, system 3 starts at 400.
    std::span<const double> block(const vesk::Array<float, 1>& a, int s) const {
        return interbed_output::widened(sub_all(a), static_cast<std::size_t>(s - 1) * nrc, nrc);
    }
    void system_header(int s, const char* kind) const {
        listing_out::line(G.IOUT, "");
        listing_out::line(G.IOUT, "  SYSTEM" + iw(s, 4) + kind);
    }
};

// The subsidence: the compaction of every system of both kinds summed.
void sub_write_subsidence(const SubOutStep& o, vesk::Array<double, 3>& buf) {
    const GWFSUBMODULE_DATA& D = o.D;
    buf.fill(0.0);
    auto add_systems = [&](const vesk::Array<float, 1>& a, int nsys) {
        for (int s = 1; s <= nsys; ++s) {
            for (int i = 1; i <= o.nr; ++i) {
                // Layer 1 of the buffer serves as a plain map here. There is no IBOUND test, so a
                // cell that has gone dry still shows the compaction it gathered before.
                for (int j = 1; j <= o.nc; ++j) buf(j, i, 1) += a(gwf2sub7::cell(s, i, j, o.nc, o.nr));
            }
        }
    };
    if (D.LNDBON) add_systems(D.NDCOMP, D.NSYSND);
    if (D.LDBON) add_systems(D.DBCOMP, D.NSYSD);
    if (o.flag(1)) o.print(utl7::layer(std::as_const(buf), 1), "      SUBSIDENCE", 1, 1);
    if (o.flag(2)) o.save(utl7::layer(std::as_const(buf), 1), "      SUBSIDENCE", 1, 1);
}

// The compaction of each system, no-delay systems first.
void sub_write_system_compaction(const SubOutStep& o) {
    const GWFSUBMODULE_DATA& D = o.D;
    if (D.LNDBON) {
        for (int s = 1; s <= D.NSYSND; ++s) {
            if (o.flag(5)) {
                o.system_header(s, " OF NO-DELAY BEDS:");
                o.print(o.block(D.NDCOMP, s), "NDSYS COMPACTION", D.LAYND(s), 3);
            }
            if (o.flag(6)) o.save(o.block(D.NDCOMP, s), "NDSYS COMPACTION", D.LAYND(s), 3);
        }
    }
    if (D.LDBON) {
        for (int s = 1; s <= D.NSYSD; ++s) {
            if (o.flag(5)) {
                o.system_header(s, " OF DELAY BEDS:");
                o.print(o.block(D.DBCOMP, s), " DSYS COMPACTION", D.LAYD(s), 3);
            }
            if (o.flag(6)) o.save(o.block(D.DBCOMP, s), " DSYS COMPACTION", D.LAYD(s), 3);
        }
    }
}

// The compaction of each layer that holds a system, and the vertical
// displacement: each layer's compaction plus that of all layers below.
void sub_write_layer_compaction(const SubOutStep& o, vesk::Array<double, 3>& buf) {
    GWFSUBMODULE_DATA& D = o.D;
    const int nlay = o.G.NLAY;
    // Here 1 marks a layer that holds a system; the critical-head output uses the same work array
    // with its own meaning, so each sets it anew.
    D.LAYSUBFLG.fill(0);
    buf.fill(0.0);
    auto add_layers = [&](const vesk::Array<float, 1>& a, const vesk::Array<int, 1>& lay, int nsys) {
        for (int s = 1; s <= nsys; ++s) {
            const int L = lay(s);
            D.LAYSUBFLG(L) = 1;
            for (int i = 1; i <= o.nr; ++i) {
                for (int j = 1; j <= o.nc; ++j) buf(j, i, L) += a(gwf2sub7::cell(s, i, j, o.nc, o.nr));
            }
        }
    };
    if (D.LNDBON) add_layers(D.NDCOMP, D.LAYND, D.NSYSND);
    if (D.LDBON) add_layers(D.DBCOMP, D.LAYD, D.NSYSD);
    // Layer compaction must be written before the summation below, which overwrites the buffer
    // with displacement.
    for (int K = 1; K <= nlay; ++K) {
        if (o.flag(3) && D.LAYSUBFLG(K) != 0) o.print(utl7::layer(std::as_const(buf), K), "LAYER COMPACTION", K, 2);
    }
    for (int K = 1; K <= nlay; ++K) {
        if (o.flag(4) && D.LAYSUBFLG(K) != 0) o.save(utl7::layer(std::as_const(buf), K), "LAYER COMPACTION", K, 2);
    }
    if (!o.flag(7) && !o.flag(8)) return;
    // Works upward from the second-lowest layer, so the layer below already holds its full sum.
    // Compactions of 1, 2 and 3 from top to bottom become 6, 5 and 3.
    for (int K = nlay - 1; K >= 1; --K) {
        for (int i = 1; i <= o.nr; ++i) {
            for (int j = 1; j <= o.nc; ++j) buf(j, i, K) += buf(j, i, K + 1);
        }
    }
    // All layers are written, because a layer without interbeds still moves with the compaction
    // below it.
    for (int K = 1; K <= nlay; ++K) {
        if (o.flag(7)) o.print(utl7::layer(std::as_const(buf), K), "  Z DISPLACEMENT", K, 4);
    }
    for (int K = 1; K <= nlay; ++K) {
        if (o.flag(8)) o.save(utl7::layer(std::as_const(buf), K), "  Z DISPLACEMENT", K, 4);
    }
}

// The no-delay critical heads, once per layer: the first system of a layer
// stands for all systems in it, which the header lists.
void sub_write_no_delay_critical_heads(const SubOutStep& o) {
    GWFSUBMODULE_DATA& D = o.D;
    // Here 1 means the layer has not been written yet; it drops to 0 once its first system has
    // been handled.
    D.LAYSUBFLG.fill(1);
    for (int s = 1; s <= D.NSYSND; ++s) {
        const int L = D.LAYND(s);
        if (D.LAYSUBFLG(L) == 0) continue;
        int m = 1;
        D.NDSYSLIST(1) = s;
        // Gathers the later systems of the same layer. With systems in layers 2, 1, 2, system 1
        // lists 1 and 3, system 2 lists itself, and system 3 is skipped.
        for (int t = s + 1; t <= D.NSYSND; ++t) {
            if (D.LAYND(t) == L) D.NDSYSLIST(++m) = t;
        }
        D.LAYSUBFLG(L) = 0;
        if (o.flag(9)) {
            // At most 20 system numbers go on a line: 45 systems take three lines, the last with
            // 5.
            for (int first = 1; first <= m; first += 20) {
                std::string l = "  SYSTEM OR SYSTEMS OF NO-DELAY BEDS:";
                for (int q = first; q <= std::min(m, first + 19); ++q) l += iw(D.NDSYSLIST(q), 3);
                listing_out::line(o.G.IOUT, "");
                listing_out::line(o.G.IOUT, l);
            }
            o.print(o.block(D.NDHCRIT, s), "ND CRITICAL HEAD", L, 5);
        }
        if (o.flag(10)) o.save(o.block(D.NDHCRIT, s), "ND CRITICAL HEAD", L, 5);
    }
}

// The delay critical heads: the head of each delay cell's last node.
void sub_write_delay_critical_heads(const SubOutStep& o, vesk::Array<double, 3>& buf) {
    const GWFSUBMODULE_DATA& D = o.D;
    int p = 0;
    for (int s = 1; s <= D.NSYSD; ++s) {
        const int L = D.LAYD(s);
        for (int i = 1; i <= o.nr; ++i) {
            for (int j = 1; j <= o.nc; ++j) {
                // Cells without delay beds show zero.
                buf(j, i, 1) = 0.0;
                if (D.RNB(gwf2sub7::cell(s, i, j, o.nc, o.nr)) < 1.0f) continue;
                // Adding a full string lands on the cell's last node: with 10 nodes, 10 for the
                // first delay cell and 20 for the second. The count runs on across systems and
                // over inactive cells, as the node numbering does.
                p += D.NN;
                buf(j, i, 1) = D.DBHCRIT(p);
            }
        }
        if (o.flag(11)) {
            o.system_header(s, " OF DELAY BEDS:");
            o.print(utl7::layer(std::as_const(buf), 1), " D CRITICAL HEAD", L, 6);
        }
        if (o.flag(12)) o.save(utl7::layer(std::as_const(buf), 1), " D CRITICAL HEAD", L, 6);
    }
}

// The volumes and rates of the delay systems, each system and their totals.
void sub_write_delay_budget(const GWFSUBMODULE_DATA& D, int IOUT, int KSTP, int KPER) {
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
    // Imbalance in percent of the storage change, taken as zero when there is none to divide by. A
    // change of 200 against a flow of -199 gives 0.5.
    auto pct = [](float a, float b) { return a == 0.0f ? 0.0f : 100.0f * (a + b) / a; };
    for (int s = 1; s <= D.NSYSD; ++s) {
        const float v1 = D.DBBUDGET(s, 1), v2 = D.DBBUDGET(s, 2), v3 = D.DBBUDGET(s, 3), v4 = D.DBBUDGET(s, 4);
        t[0] += v1;
        t[1] += v2;
        t[2] += v3;
        t[3] += v4;
        listing_out::lines(IOUT, "(I7,8G15.5)", {s, v1, v2, v1 + v2, pct(v1, v2), v3, v4, v3 + v4, pct(v3, v4)});
    }
    // With a single system the totals would only repeat its line.
    if (D.NSYSD > 1) {
        listing_out::line(IOUT, sep);
        listing_out::lines(IOUT, "(' TOTALS:',8G15.5)",
                           {t[0], t[1], t[0] + t[1], pct(t[0], t[1]), t[2], t[3], t[2] + t[3], pct(t[2], t[3])});
    }
}

}  // namespace

void GWF2SUB7OT(int KSTP, int KPER, int /*IN*/, int IGRID) {
    SGWF2SUB7PNT(IGRID);
    GWFSUBMODULE_DATA& D = *GWFSUBMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // The flags of all steps of the run lie side by side, so the column is the steps before this
    // period plus KSTP: after a first period of 10 steps, step 3 of period 2 reads column 13.
    const SubOutStep o{D,     G, KSTP, KPER, D.KSTPOFF(KPER) + KSTP, G.NUMCOL, G.NUMROW,
                       static_cast<std::size_t>(G.NUMCOL) * static_cast<std::size_t>(G.NUMROW)};
    // The delay budget appears at the last step of a period even when not asked for, but not in a
    // steady period, where no release is computed.
    const bool budget = (KSTP == G.NTSTEP(KPER) || o.flag(13)) && G.ISSPER(KPER) != 1;
    bool any_array = false;
    for (int f = 1; f <= 12; ++f) any_array = any_array || o.flag(f);
    // The scratch array is taken only when some array is due. The writers that use it clear or
    // overwrite what they read, so none depends on what an earlier one left there.
    if (any_array) {
        const auto terms = GLOBAL::take_cell_terms(G, "SUB");
        vesk::Array<double, 3>& buf = *terms;
        if (o.flag(1) || o.flag(2)) sub_write_subsidence(o, buf);
        if (o.flag(5) || o.flag(6)) sub_write_system_compaction(o);
        if (o.flag(3) || o.flag(4) || o.flag(7) || o.flag(8)) sub_write_layer_compaction(o, buf);
        if ((o.flag(9) || o.flag(10)) && D.LNDBON) sub_write_no_delay_critical_heads(o);
        if ((o.flag(11) || o.flag(12)) && D.LDBON) sub_write_delay_critical_heads(o, buf);
    }
    if (D.LDBON && budget) sub_write_delay_budget(D, G.IOUT, KSTP, KPER);
}
