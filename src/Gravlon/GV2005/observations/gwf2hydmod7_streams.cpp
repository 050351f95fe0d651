// Hydrograph points of the stream packages (stage, flow out, flow in and
// leakage of a reach): one implementation for both, valued through the view
// each package gives of its reaches.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2hydmod7.hpp"
#include "gwf2hydmod7_internal.hpp"
#include "vesk_int.hpp"
#include "vuv7mpiutl.hpp"
#include "vuv7mpi_partition.hpp"

namespace hydmod7 {

namespace {

// The number of hydrograph records of one stream package in the file.
int stream_point_count(int IN, int IOUT, std::string_view key) {
    fio::unit(IN).rewind();
    std::string line;
    next_line(IN, line);
    int count = 0;
    while (next_line(IN, line)) {
        if (blank(line)) continue;
        int lloc = 1, istart = 0, istop = 0, n = 0;
        float r = 0.0f;
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        if (word_at(line, istart, istop) == key) ++count;
    }
    return count;
}

struct StreamPoint {
    std::string code;   // the stream array, padded to four characters
    int seg = 0;
    int rch = 0;
    int reach = 0;      // the reach of the package's list
    std::string label;  // the point's hydrograph label
};

// The accepted hydrograph points of one stream package; records naming an
// unknown array, a reach the package does not have or another interpolation
// are reported in the listing and left out.
template <class ReachOf>
std::vector<StreamPoint> stream_points(int IN, int IOUT, std::string_view key, ReachOf reach_of) {
    std::vector<StreamPoint> points;
    fio::unit(IN).rewind();
    std::string line;
    next_line(IN, line);
    while (next_line(IN, line)) {
        if (blank(line)) continue;
        int lloc = 1, istart = 0, istop = 0, n = 0;
        float r = 0.0f;
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        if (word_at(line, istart, istop) != key) continue;
        const std::string a80 = line.substr(0, kHydmodLine);
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        std::string arr = word_at(line, istart, istop).substr(0, 2);
        arr.resize(4, ' ');
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        const std::string intyp = word_at(line, istart, istop).substr(0, 1);
        int klay = 0;
        float xl = 0.0f, yl = 0.0f;
        URWORD(line, lloc, istart, istop, 2, klay, r, IOUT, IN);
        URWORD(line, lloc, istart, istop, 3, n, xl, IOUT, IN);
        URWORD(line, lloc, istart, istop, 3, n, yl, IOUT, IN);
        URWORD(line, lloc, istart, istop, 0, n, r, IOUT, IN);
        std::string lword = word_at(line, istart, istop);
        // Held at the ends of the int range, a number that no int holds
        // names no segment or reach, as any number beyond the network.
        const int seg = vesk::int_saturated(xl), rch = vesk::int_saturated(yl);
        if (arr != "ST  " && arr != "SO  " && arr != "SI  " && arr != "SA  ") {
            hydmod_put(IOUT, " Invalid streamflow array was found on the following record:");
            hydmod_put(IOUT, a80);
            hydmod_put(IOUT, " Hydrograph Record will be ignored.");
            warn_ignored(IOUT, "Invalid streamflow array");
            continue;
        }
        const int found = reach_of(seg, rch);
        if (found == 0) {
            hydmod_put(IOUT, " Hydrograph specified for non-existent stream reach");
            hydmod_put(IOUT, " Hydrograph Record will be ignored.");
            warn_ignored(IOUT, "Hydrograph specified for non-existent stream reach");
            continue;
        }
        if (intyp != "C") {
            hydmod_put(IOUT, " Invalid interpolation type was found on the following record:");
            hydmod_put(IOUT, a80);
            hydmod_put(IOUT, " Hydrograph Record will be ignored.");
            warn_ignored(IOUT, "Invalid interpolation type");
            continue;
        }
        const auto three = [](int v) {
            if (v < 0 || v > 999) return std::string("***");
            std::string s = std::to_string(v);
            return std::string(3 - s.size(), '0') + s;
        };
        lword.resize(12, ' ');
        points.push_back({arr, seg, rch, found, arr.substr(0, 2) + three(seg) + three(rch) + lword});
    }
    return points;
}

using HYDSTREAM::HYDSTREAM_DATA;

grid_store::GridStore<HYDSTREAM_DATA> hydsfr_records{HYDSFRMODULE::g};
grid_store::GridStore<HYDSTREAM_DATA> hydstr_records{HYDSTRMODULE::g};

// Allocate and read: the count of the package's records sizes its points.
void stream_ar(int IN, int IGRID, grid_store::GridStore<HYDSTREAM_DATA>& store, std::string_view word) {
    auto& P = store.fresh(IGRID);
    const int IOUT = GLOBAL::g->IOUT;
    P.NHP = 0;
    const int np = std::max(stream_point_count(IN, IOUT, word), 1);
    P.CODE.allocate(np);
    P.CODE.fill(std::string(4, ' '));
    P.RCH.allocate(np);
    P.RCH.fill(0);
    P.SEG.allocate(2, np);
    P.SEG.fill(0);
    store.save(IGRID);
}

void no_active_streams(int IOUT) {
    hydmod_put(IOUT, " No Active Streams in this Model");
    hydmod_put(IOUT, " Stream hydrograph records will be ignored.");
}

void stream_se(int IHYDLOC, const HYDSTREAM_DATA& P, const hydrograph::StreamReaches& S,
               const vuv7mpi::Partition& PART);

// Period input: the points are read and located in the first period; a
// package whose list is read anew every period relocates them in the later
// ones.
void stream_rp(int IN, int KPER, HYDSTREAM_DATA& P, const hydrograph::StreamReaches& S,
               const vuv7mpi::Partition& PART) {
    auto& H = *HYDBASMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    if (KPER != 1 && S.relists) {
        // The file announced its point count in the first period: the points
        // stay, each on the reach of the current list with its numbers, and
        // a point whose reach is gone takes the dry value.
        if (S.count < 1) no_active_streams(IOUT);
        for (int n = 1; n <= P.NHP; ++n) P.RCH(n) = S.count < 1 ? 0 : S.reach_of(P.SEG(1, n), P.SEG(2, n));
        return;
    }
    if (S.count < 1) {
        no_active_streams(IOUT);
        P.NHP = 0;
        return;
    }
    if (KPER != 1) return;
    const int base = H.NHPTOT;
    const auto points = stream_points(IN, IOUT, S.word, S.reach_of);
    int m = 0;
    for (const StreamPoint& p : points) {
        P.CODE(m + 1) = p.code;
        P.RCH(m + 1) = p.reach;
        P.SEG(1, m + 1) = p.seg;
        P.SEG(2, m + 1) = p.rch;
        H.HYDLBL(base + m + 1) = p.label;
        ++m;
    }
    hydmod_put(IOUT, "(' A total of ',I3,' hydrographs have been added for ',A,' arrays.')", {m, std::string(S.word)});
    P.NHP = m;
    if (m > 0) {
        // The file is checked here when the stream points are its first.
        if (base == 0) hydmod_file(H, IOUT);
        stream_se(2, P, S, PART);
    }
}

// The value step (IHYDLOC 1 the step's column, 2 the values at time zero).
void stream_se(int IHYDLOC, const HYDSTREAM_DATA& P, const hydrograph::StreamReaches& S,
               const vuv7mpi::Partition& PART) {
    using What = hydrograph::StreamReaches::What;
    auto& H = *HYDBASMODULE::g;
    const auto& G = *GLOBAL::g;
    // Whether the cell of each leakage point is inactive, from the process
    // that owns it (every process routes every reach, but holds the cells of
    // its own box only).
    std::vector<double> inactive(static_cast<std::size_t>(P.NHP), 0.0);
    for (int n = 1; n <= P.NHP; ++n) {
        const int i = P.RCH(n);
        if (i < 1 || P.CODE(n) != "SA  ") continue;
        int j = 0, r = 0, k = 0;
        S.cell(i, j, r, k);
        if (!PART.owns(j, r) || !PART.to_local(j, r)) continue;
        inactive[static_cast<std::size_t>(n - 1)] = G.IBOUND(j, r, k) == 0 ? 1.0 : 0.0;
    }
    if (P.NHP > 0) PART.sum(inactive);
    for (int n = 1; n <= P.NHP; ++n) {
        const int i = P.RCH(n);
        const std::string& code = P.CODE(n);
        float v = H.HPDRYVAL;
        if (i >= 1) {
            if (code == "ST  ") v = S.value(i, What::kStage);
            if (code == "SO  ") v = S.value(i, What::kFlowOut);
            if (code == "SI  ") v = S.value(i, What::kFlowIn);
            if (code == "SA  ") {
                v = inactive[static_cast<std::size_t>(n - 1)] > 0.5 ? H.HPDRYVAL : S.value(i, What::kLeakage);
            }
        }
        H.HPVAL(H.NHPTOT + n, IHYDLOC) = v;
    }
    H.NHPTOT += P.NHP;
}

}  // namespace

}  // namespace hydmod7

void SGWF2HYD7SFR7PSV(int IGRID) { hydmod7::hydsfr_records.save(IGRID); }
void SGWF2HYD7SFR7PNT(int IGRID) { hydmod7::hydsfr_records.point(IGRID); }
void SGWF2HYD7SFR7DA(int IGRID) { hydmod7::hydsfr_records.release(IGRID); }
void SGWF2HYD7STR7PSV(int IGRID) { hydmod7::hydstr_records.save(IGRID); }
void SGWF2HYD7STR7PNT(int IGRID) { hydmod7::hydstr_records.point(IGRID); }
void SGWF2HYD7STR7DA(int IGRID) { hydmod7::hydstr_records.release(IGRID); }

void GWF2HYD7SFR7AR(int IN, int IGRID) { hydmod7::stream_ar(IN, IGRID, hydmod7::hydsfr_records, "SFR"); }

void GWF2HYD7STR7AR(int IN, int IGRID) { hydmod7::stream_ar(IN, IGRID, hydmod7::hydstr_records, "STR"); }

void GWF2HYD7SFR7RP(int IN, int KPER, int IGRID, const hydrograph::StreamReaches& SRC) {
    SGWF2HYD7SFR7PNT(IGRID);
    SGWF2HYD7BAS7PNT(IGRID);
    hydmod7::stream_rp(IN, KPER, *HYDSFRMODULE::g, SRC, vuv7mpi::Partition::of_run());
}

void GWF2HYD7STR7RP(int IN, int KPER, int IGRID, const hydrograph::StreamReaches& SRC) {
    SGWF2HYD7STR7PNT(IGRID);
    SGWF2HYD7BAS7PNT(IGRID);
    hydmod7::stream_rp(IN, KPER, *HYDSTRMODULE::g, SRC, vuv7mpi::Partition::of_run());
}

void GWF2HYD7SFR7SE(int IHYDLOC, int IGRID, const hydrograph::StreamReaches& SRC, const vuv7mpi::Partition& PART) {
    SGWF2HYD7SFR7PNT(IGRID);
    SGWF2HYD7BAS7PNT(IGRID);
    hydmod7::stream_se(IHYDLOC, *HYDSFRMODULE::g, SRC, PART);
}

void GWF2HYD7STR7SE(int IHYDLOC, int IGRID, const hydrograph::StreamReaches& SRC, const vuv7mpi::Partition& PART) {
    SGWF2HYD7STR7PNT(IGRID);
    SGWF2HYD7BAS7PNT(IGRID);
    hydmod7::stream_se(IHYDLOC, *HYDSTRMODULE::g, SRC, PART);
}
