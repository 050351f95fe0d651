// Subsidence package: input file, restart records, per-grid records.
#include "gwf2sub7.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2sub7_internal.hpp"
#include "interbed_output.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"
#include "vesk_array.hpp"
#include "vuv7mpiutl.hpp"

using GWFSUBMODULE::GWFSUBMODULE_DATA;
using bnd::iw;

namespace {

grid_store::GridStore<GWFSUBMODULE_DATA> sub_records{GWFSUBMODULE::g};

constexpr std::size_t kSubLine = 200;

void sub_out(int iout, const std::string& s) { listing_out::line(iout, s); }

// One-line messages written list-directed: a blank, then the pieces.
void sub_list_out(int iout, const std::string& s) { listing_out::line(iout, " " + s); }

[[noreturn]] void sub_stop() { USTOP(" "); }

// The values of one line, all of which must be there (the layers of the
// systems).
void sub_read_layers(int in, int iout, vesk::Array<int, 1>& lay, int n) {
    std::string line(kSubLine, ' ');
    URDCOM(in, iout, line);
    std::vector<fio::FTarget> t;
    for (int s = 1; s <= n; ++s) t.emplace_back(&lay(s));
    std::string err;
    // A slash would end the read early and leave layers unset.
    int ios = fio::read_list(line, t, &err);
    if (ios == 0 && line.find('/') != std::string::npos) ios = fio::IOS_EOF;
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

void sub_echo_layers(int iout, const vesk::Array<int, 1>& lay, int n) {
    std::vector<fio::FValue> v;
    for (int s = 1; s <= n; ++s) v.emplace_back(lay(s));
    listing_out::lines(iout, "(1X,25I4)", v);
}

bool sub_layers_ok(const vesk::Array<int, 1>& lay, int n, int nlay) {
    for (int s = 1; s <= n; ++s) {
        if (lay(s) < 1 || lay(s) > nlay) return false;
    }
    return true;
}

// The layers of the no-delay or delay systems, when the package has them;
// an inactive kind keeps an array of one.
void sub_layer_assignments(int IN, int IOUT, bool on, int n, const char* kind, int nlay, vesk::Array<int, 1>& lay) {
    if (!on) {
        lay.allocate(1);
        return;
    }
    lay.allocate(n);
    sub_out(IOUT, "");
    sub_out(IOUT, " MODEL LAYER ASSIGNMENTS FOR EACH OF" + iw(n, 3) + " " + kind + " SYSTEMS OF INTERBEDS:");
    sub_read_layers(IN, IOUT, lay, n);
    sub_echo_layers(IOUT, lay, n);
    if (!sub_layers_ok(lay, n, nlay)) {
        sub_out(IOUT, "");
        sub_out(IOUT, std::string(" IMPROPER LAYER ASSIGNMENT FOR ") + kind + " SYSTEM OF INTERBEDS.");
        sub_out(IOUT, " ABORTING...");
        sub_stop();
    }
}

void sub_system_header(int iout, int s, const char* kind) {
    sub_out(iout, "");
    sub_out(iout, "  SYSTEM" + iw(s, 4) + kind);
}

// A restart unit must be a binary data file of the name file.
void sub_check_restart_unit(int iout, int unit, const char* use) {
    const fio::Unit* u = fio::find_unit(unit);
    if (u != nullptr && u->form() == fio::Form::Unformatted) return;
    sub_out(iout, "");
    sub_out(iout, " RESTART UNIT" + iw(unit, 5) + " FOR " + use +
                      " IS NOT OPEN AS A BINARY DATA FILE (DATA(BINARY)) OF THE NAME FILE");
    sub_stop();
}

constexpr const char* kSubFormatTexts[] = {
    "             SUBSIDENCE PRINT FORMAT IS NUMBER", "                 UNIT FOR SAVING SUBSIDENCE IS",
    "    COMPACTION BY LAYER PRINT FORMAT IS NUMBER", "        UNIT FOR SAVING COMPACTION BY LAYER IS",
    "   COMPACTION BY SYSTEM PRINT FORMAT IS NUMBER", "       UNIT FOR SAVING COMPACTION BY SYSTEM IS",
    "  VERTICAL DISPLACEMENT PRINT FORMAT IS NUMBER", "      UNIT FOR SAVING VERTICAL DISPLACEMENT IS",
    " NO-DELAY CRITICAL HEAD PRINT FORMAT IS NUMBER", "     UNIT FOR SAVING NO-DELAY CRITICAL HEAD IS",
    "    DELAY CRITICAL HEAD PRINT FORMAT IS NUMBER", "        UNIT FOR SAVING DELAY CRITICAL HEAD IS"};

// Reads the restart records on unit `unit` into the node heads and
// preconsolidation heads of the delay cells this process keeps.
void sub_read_restart(GWFSUBMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const vuv7mpi::Partition& part, int unit) {
    int ntotal = 0;
    const std::vector<int> starts = gwf2sub7::whole_grid_nodes(D, G, part, ntotal);
    fio::URecordReader rec;
    if (int e = rec.read(unit)) fio::fatal(unit, e);
    std::int32_t n = 0;
    if (int e = rec.get(n)) fio::fatal(unit, e);
    if (n != ntotal) {
        sub_out(G.IOUT, " HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS CANNOT BE READ FROM RESTART RECORDS");
        sub_out(G.IOUT, " SIMULATION ABORTING");
        sub_stop();
    }
    sub_out(G.IOUT, " HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS ARE BEING READ FROM RESTART RECORDS");
    std::vector<float> whole(static_cast<std::size_t>(ntotal));
    for (vesk::Array<float, 1>* target : {&D.DBHEAD, &D.DBHCRIT}) {
        if (int e = rec.read(unit)) fio::fatal(unit, e);
        if (rec.size() != whole.size() * sizeof(float)) {
            fio::fatal(unit, "restart record of " + std::to_string(rec.size()) + " bytes where " +
                                 std::to_string(whole.size() * sizeof(float)) + " belong");
        }
        if (int e = rec.get_array(whole.data(), whole.size())) fio::fatal(unit, e);
        int p = 0;
        for (const int first : starts) {
            for (int m = 0; m < D.NN; ++m) (*target)(++p) = whole[static_cast<std::size_t>(first + m)];
        }
    }
    for (int p = 1; p <= D.NDBNODE; ++p) D.DBHEADOLD(p) = D.DBHEAD(p);
}

}  // namespace

namespace gwf2sub7 {

std::vector<int> whole_grid_nodes(const GWFSUBMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G,
                                  const vuv7mpi::Partition& part, int& ntotal) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nrc = nc * nr;
    std::vector<int> starts;
    if (!D.LDBON) {
        ntotal = 0;
        return starts;
    }
    if (!part.split()) {
        for (int n = 1; n <= D.NSYSD * nrc; ++n) {
            if (D.RNB(n) >= 1.0f) starts.push_back(static_cast<int>(starts.size()) * D.NN);
        }
        ntotal = static_cast<int>(starts.size()) * D.NN;
        return starts;
    }
    // Each process marks the delay cells it owns in an array of the whole
    // grid; the sum over the processes marks them all, in serial order.
    const int gc = part.grid_cols(nc);
    const int gr = part.grid_rows(nr);
    const std::size_t gnrc = static_cast<std::size_t>(gc) * static_cast<std::size_t>(gr);
    std::vector<double> mark(gnrc * static_cast<std::size_t>(D.NSYSD), 0.0);
    auto whole_index = [&](int s, int i, int j) {
        return static_cast<std::size_t>(s - 1) * gnrc +
               static_cast<std::size_t>(part.grid_row(i) - 1) * static_cast<std::size_t>(gc) +
               static_cast<std::size_t>(part.grid_col(j) - 1);
    };
    for (int s = 1; s <= D.NSYSD; ++s) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (part.owns(j, i) && D.RNB(gwf2sub7::cell(s, i, j, nc, nr)) >= 1.0f) mark[whole_index(s, i, j)] = 1.0;
            }
        }
    }
    part.sum(mark);
    std::vector<int> first(mark.size(), -1);
    int count = 0;
    for (std::size_t c = 0; c < mark.size(); ++c) {
        if (mark[c] > 0.5) first[c] = D.NN * count++;
    }
    ntotal = count * D.NN;
    for (int s = 1; s <= D.NSYSD; ++s) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (D.RNB(gwf2sub7::cell(s, i, j, nc, nr)) >= 1.0f) starts.push_back(first[whole_index(s, i, j)]);
            }
        }
    }
    return starts;
}

}  // namespace gwf2sub7

void SGWF2SUB7PSV(int IGRID) { sub_records.save(IGRID); }
void SGWF2SUB7PNT(int IGRID) { sub_records.point(IGRID); }
void GWF2SUB7DA(int IGRID) { sub_records.release(IGRID); }

void GWF2SUB72D1D(const float* layer, int NUMCOL, int NUMROW, vesk::Array<float, 1>& target, int first) {
    for (int i = 1; i <= NUMROW; ++i) {
        for (int j = 1; j <= NUMCOL; ++j) target(first + (i - 1) * NUMCOL + j - 1) = layer[(i - 1) * NUMCOL + j - 1];
    }
}

namespace {

// A run whose periods after the first include a steady one cannot carry
// compaction from step to step.
void sub_reject_steady_periods(const GLOBAL::GLOBAL_DATA& G, int IOUT) {
    for (int k = 2; k <= G.NPER; ++k) {
        if (G.ISSPER(k) == 0) continue;
        sub_out(IOUT, " SUBSIDENCE CANNOT BE USED IN SIMULATIONS IN WHICH STRESS PERIODS OTHER THAN THE ");
        sub_out(IOUT, "  FIRST ARE STEADY-STATE. SIMULATION ABORTED.");
        sub_stop();
    }
}

// The two counts of line 1 that are not kept once the file is read.
struct SubLineOne {
    int nsubocrec = 0;
    int irstread = 0;
};

// Line 1, and the switches of the two kinds of system it implies.
SubLineOne sub_read_line_one(int IN, int IOUT, GWFSUBMODULE_DATA& D) {
    SubLineOne one;
    std::string line(kSubLine, ' ');
    URDCOM(IN, IOUT, line);
    vuv7mpiutl::Words w{line, IOUT, IN};
    D.SUBCBUNIT = w.next_int();
    one.nsubocrec = w.next_int();
    D.NSYSND = w.next_int();
    D.NSYSD = w.next_int();
    D.NMATZONE = w.next_int();
    D.NN = w.next_int();
    D.DBHDFAC = w.next_real();
    D.DBRELAX = w.next_real();
    D.NITDBMIN = w.next_int();
    D.IRSTSAVE = w.next_int();
    one.irstread = w.next_int();
    // Each system takes arrays of the file of its own further on.
    package_file::check_count_fits(D.NSYSND, IN, IOUT, "NNDB");
    package_file::check_count_fits(D.NSYSD, IN, IOUT, "NDB");
    package_file::check_count_fits(one.nsubocrec, IN, IOUT, "ISUBOC");
    if (D.DBRELAX == 0.0f) D.DBRELAX = 1.0f;
    D.LDBON = true;
    D.LNDBON = true;
    if (D.NSYSND < 1) {
        D.LNDBON = false;
        D.NSYSND = 0;
    }
    if (D.NSYSD < 1) {
        D.LDBON = false;
        D.NSYSD = 0;
        D.NMATZONE = 0;
        D.NN = 0;
    }
    // With delay beds, each material zone is a record of the file.
    if (D.LDBON) package_file::check_count_fits(D.NMATZONE, IN, IOUT, "NMATZONE");
    return one;
}

// The echo of line 1 and the checks on it, before any array is read.
void sub_echo_and_check_line_one(int IN, int IOUT, GWFSUBMODULE_DATA& D, const SubLineOne& one) {
    sub_out(IOUT, "");
    sub_out(IOUT, "         NUMBER OF SYSTEMS OF NO-DELAYED INTERBEDS:" + iw(D.NSYSND, 3));
    sub_out(IOUT, "              NUMBER OF SYSTEMS OF DELAY INTERBEDS:" + iw(D.NSYSD, 3));
    sub_out(IOUT, "                          NUMBER OF MATERIAL ZONES:" + iw(D.NMATZONE, 3));
    sub_out(IOUT, "                    NUMBER OF NODES IN EACH STRING:" + iw(D.NN, 3));
    if (D.IRSTSAVE < 1) {
        sub_out(IOUT, " RESTART INFORMATION WILL NOT BE SAVED FOR DELAY INTERBEDS");
    } else {
        sub_out(IOUT, " RESTART INFORMATION WILL BE SAVED ON UNIT " + iw(D.IRSTSAVE, 5) + " FOR DELAY INTERBEDS");
    }
    if (one.irstread < 1) {
        sub_out(IOUT, " RESTART INFORMATION WILL NOT BE READ FOR DELAY INTERBEDS");
    } else {
        sub_out(IOUT, " RESTART INFORMATION WILL BE READ FROM UNIT " + iw(one.irstread, 5) + " FOR DELAY INTERBEDS");
    }
    if (!D.LNDBON && !D.LDBON) {
        sub_out(IOUT, " NO LAYERS WITH INTERBED STORAGE OF EITHER TYPE WERE SPECIFIED IN INPUT.");
        sub_out(IOUT, " SIMULATION ABORTED.");
        sub_stop();
    }
    if (D.LDBON && D.NMATZONE < 1) {
        sub_list_out(IOUT, " STOPPING-- At least one property zone must be specified for delay beds.");
        sub_stop();
    }
    if (D.LDBON && D.NN < 2) {
        sub_list_out(IOUT, " STOPPING-- Number of nodes in strings for delay beds (NN) should be at least 2.");
        sub_stop();
    }
    // A negative factor turns every correction around: the node heads would
    // run away from the solution instead of towards it.
    if (D.LDBON && D.DBRELAX < 0.0f) {
        sub_out(IOUT, "");
        sub_out(IOUT, listing_out::edit("(' FACTOR ON NODE-HEAD CORRECTIONS (DBRELAX) IS NEGATIVE:',G15.5)", {D.DBRELAX}));
        sub_out(IOUT, " SIMULATION ABORTED.");
        sub_stop();
    }
    // Units are checked before anything is computed, so that a run whose
    // restart state could not be kept stops at once.
    if (D.LDBON && one.irstread > 0) sub_check_restart_unit(IOUT, one.irstread, "READING");
    if (D.LDBON && D.IRSTSAVE > 0) sub_check_restart_unit(IOUT, D.IRSTSAVE, "SAVING");
    if (D.LDBON) package_file::check_output_unit(D.IRSTSAVE, IN, IOUT, "THE RESTART FILE FOR SAVING (ISUBSV)");
    package_file::check_output_unit(D.SUBCBUNIT, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (ISUBCB)");
    if (D.SUBCBUNIT > 0) sub_out(IOUT, " CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT" + iw(D.SUBCBUNIT, 3));
    if (one.nsubocrec > 0) sub_out(IOUT, " OUTPUT CONTROL RECORDS FOR SUB PACKAGE WILL BE READ EACH TIME STEP.");
}

// The number of beds of every delay system, which fixes the node count:
// nodes are kept only for the delay cells.
void sub_read_bed_counts(int IN, int IOUT, GWFSUBMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G,
                         const vuv7mpi::Partition& PART, std::span<float> work) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nrc = nc * nr;
    D.NDBNODE = 0;
    if (!D.LDBON) {
        D.RNB.allocate(1);
        return;
    }
    D.RNB.allocate(D.NSYSD * nrc);
    double owned = 0.0;
    double kept = 0.0;
    for (int s = 1; s <= D.NSYSD; ++s) {
        sub_system_header(IOUT, s, " OF DELAY BEDS:");
        U2DREL(work, "NUMBER OF BEDS IN SYSTEM", nr, nc, D.LAYD(s), IN, IOUT);
        GWF2SUB72D1D(work.data(), nc, nr, D.RNB, (s - 1) * nrc + 1);
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (D.RNB(gwf2sub7::cell(s, i, j, nc, nr)) < 1.0f) continue;
                kept += 1.0;
                if (PART.owns(j, i)) owned += 1.0;
            }
        }
    }
    // Every delay cell keeps a string of NN nodes (three values each): a
    // count no memory holds is refused here, before the arrays are made.
    const double nodes = kept * static_cast<double>(D.NN);
    if (nodes > static_cast<double>(std::numeric_limits<int>::max()) ||
        nodes * 3.0 * sizeof(double) > static_cast<double>(vesk::physical_memory_bytes())) {
        package_file::stop_in_file(IN, IOUT,
                                   "NN OF " + std::to_string(D.NN) + " NODES IN EACH OF " +
                                       std::to_string(static_cast<long long>(kept)) +
                                       " DELAY CELLS NEEDS MORE MEMORY THAN THIS MACHINE HAS");
    }
    D.NDBNODE = static_cast<int>(nodes);
    // Delay cells of the whole grid: a box may hold none.
    double spare = 0.0;
    PART.sum(owned, spare);
    if (owned < 1.0) {
        sub_list_out(IOUT, " STOPPING-- Delay beds were not found in  array specifying numbers of delay beds (RNB).");
        sub_stop();
    }
}

// The per-system, per-node and per-zone arrays; a kind the package lacks
// keeps arrays of one.
void sub_allocate_arrays(GWFSUBMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int nsteps, int nrc) {
    D.SUBOCFLG.allocate(13, std::max(nsteps, 1));
    D.LAYSUBFLG.allocate(G.NLAY);
    const int ndsize = D.LNDBON ? D.NSYSND * nrc : 1;
    D.NDHCRIT.allocate(ndsize);
    D.NDSKE.allocate(ndsize);
    D.NDSKV.allocate(ndsize);
    D.NDCOMP.allocate(ndsize);
    D.NDSYSLIST.allocate(D.LNDBON ? D.NSYSND : 1);
    const int dsize = D.LDBON ? D.NSYSD * nrc : 1;
    D.DBZONE.allocate(dsize);
    D.DZ.allocate(dsize);
    D.DBCOMP.allocate(dsize);
    const int nnode = D.LDBON ? std::max(D.NDBNODE, 1) : 1;
    D.DBHEAD.allocate(nnode);
    D.DBHEADOLD.allocate(nnode);
    D.DBHCRIT.allocate(nnode);
    D.DBZONEPROP.allocate(D.LDBON ? D.NMATZONE : 1, 3);
    D.DBBUDGET.allocate(D.LDBON ? D.NSYSD : 1, 4);
    D.DBMDIAG.allocate(D.LDBON ? D.NN : 1);
    D.DBMOFF.allocate(D.LDBON ? D.NN : 1);
    D.DBMRHS.allocate(D.LDBON ? D.NN : 1);
}

// The four arrays of every no-delay system; storage becomes per cell and no
// preconsolidation head starts above the starting head.
void sub_read_no_delay_systems(int IN, int IOUT, GWFSUBMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G,
                               std::span<float> work) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nrc = nc * nr;
    static constexpr const char* kNdNames[] = {"   PRECONSOLIDATION HEAD", "ELASTIC INTERBED STORAGE",
                                               " VIRGIN INTERBED STORAGE", "     STARTING COMPACTION"};
    vesk::Array<float, 1>* targets[] = {&D.NDHCRIT, &D.NDSKE, &D.NDSKV, &D.NDCOMP};
    for (int s = 1; s <= D.NSYSND; ++s) {
        for (int a = 0; a < 4; ++a) {
            sub_system_header(IOUT, s, " OF NO-DELAY BEDS:");
            U2DREL(work, kNdNames[a], nr, nc, D.LAYND(s), IN, IOUT);
            GWF2SUB72D1D(work.data(), nc, nr, *targets[a], (s - 1) * nrc + 1);
        }
    }
    for (int s = 1; s <= D.NSYSND; ++s) {
        const int k = D.LAYND(s);
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const int n = gwf2sub7::cell(s, i, j, nc, nr);
                const float area = static_cast<float>(G.DELR(j) * G.DELC(i));
                D.NDSKE(n) = D.NDSKE(n) * area;
                D.NDSKV(n) = D.NDSKV(n) * area;
                if (G.HNEW(j, i, k) < static_cast<double>(D.NDHCRIT(n))) D.NDHCRIT(n) = static_cast<float>(G.HNEW(j, i, k));
            }
        }
    }
}

// The material zones of the delay beds: read, echoed and checked.
void sub_read_material_zones(int IN, int IOUT, GWFSUBMODULE_DATA& D) {
    sub_out(IOUT, "");
    sub_out(IOUT, " MATERIAL PROPERTIES OF INTERBEDS WITH DELAY PROPERTIES");
    sub_out(IOUT, "");
    sub_out(IOUT, "   ZONE        HYDRAULIC           ELASTIC            INELASTIC       ");
    sub_out(IOUT, "  NUMBER      CONDUCTIVITY     SPECIFIC STORAGE    SPECIFIC STORAGE   ");
    sub_out(IOUT, " " + std::string(69, '-'));
    {
        fio::UnitRecordSource src(IN);
        for (int z = 1; z <= D.NMATZONE; ++z) {
            fio::ListReader rd(src);
            std::string err;
            if (const int ios = rd.read({&D.DBZONEPROP(z, 1), &D.DBZONEPROP(z, 2), &D.DBZONEPROP(z, 3)}, &err)) {
                fio::fatal(IN, err.empty() ? fio::ios_text(ios) : err);
            }
        }
    }
    for (int z = 1; z <= D.NMATZONE; ++z) {
        sub_out(IOUT, listing_out::edit("(I5,4X,G15.5,5X,G15.5,5X,G15.5)",
                                        {z, D.DBZONEPROP(z, 1), D.DBZONEPROP(z, 2), D.DBZONEPROP(z, 3)}));
    }
    // A zone that stores and conducts nothing gives a string matrix
    // without pivots, and negative properties make its strings unstable.
    for (int z = 1; z <= D.NMATZONE; ++z) {
        const float kv = D.DBZONEPROP(z, 1), sse = D.DBZONEPROP(z, 2), ssv = D.DBZONEPROP(z, 3);
        if (kv >= 0.0f && sse >= 0.0f && ssv >= 0.0f && (kv > 0.0f || (sse > 0.0f && ssv > 0.0f))) continue;
        sub_out(IOUT, "");
        sub_out(IOUT, " MATERIAL ZONE" + iw(z, 4) +
                          " IS INVALID: PROPERTIES MUST NOT BE NEGATIVE, AND A ZONE WITHOUT HYDRAULIC");
        sub_out(IOUT, " CONDUCTIVITY NEEDS POSITIVE ELASTIC AND INELASTIC SPECIFIC STORAGE. SIMULATION ABORTED.");
        sub_stop();
    }
}

// The starting and preconsolidation heads of system s's nodes, from the
// package file; p counts the nodes across systems.
void sub_read_delay_heads(int IN, int IOUT, GWFSUBMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int s, int& p,
                          std::span<float> work) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nrc = nc * nr;
    const int b = (s - 1) * nrc + 1;
    sub_system_header(IOUT, s, " OF DELAY BEDS:");
    U2DREL(work, "     DELAY STARTING HEAD", nr, nc, D.LAYD(s), IN, IOUT);
    int q = p;
    for (int c = 0; c < nrc; ++c) {
        if (D.RNB(b + c) < 1.0f) continue;
        for (int m = 0; m < D.NN; ++m) {
            ++q;
            D.DBHEAD(q) = work[static_cast<std::size_t>(c)];
            D.DBHEADOLD(q) = work[static_cast<std::size_t>(c)];
        }
    }
    sub_system_header(IOUT, s, " OF DELAY BEDS:");
    U2DREL(work, "   DELAY PRECOLSOL. HEAD", nr, nc, D.LAYD(s), IN, IOUT);
    for (int c = 0; c < nrc; ++c) {
        if (D.RNB(b + c) < 1.0f) continue;
        for (int m = 0; m < D.NN; ++m) {
            ++p;
            D.DBHCRIT(p) = std::min(work[static_cast<std::size_t>(c)], D.DBHEAD(p));
        }
    }
}

// Thickness to node spacing for every cell of system s; a delay cell needs
// a bed and a zone among those read.
void sub_check_delay_cells(int IOUT, GWFSUBMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G,
                           const vuv7mpi::Partition& PART, int s) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const float factor = 0.5f / (static_cast<float>(D.NN) - 0.5f);
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            const int n = gwf2sub7::cell(s, i, j, nc, nr);
            if (D.RNB(n) >= 1.0f && D.DZ(n) <= 0.0f) {
                sub_out(IOUT, " A VALUE OF ZERO WAS FOUND IN THE DZ ARRAY WHERE DELAY INTERBEDS OCCUR.");
                sub_out(IOUT, " MAKE SURE THAT DZ IS GREATER THAN 0.0 AT ALL CELLS WHERE RNB ");
                sub_out(IOUT, " IS 1.0 OR MORE. SIMULATION ABORTING");
                sub_stop();
            }
            // A delay cell's zone picks its properties: one outside
            // the zones read has none.
            if (D.RNB(n) >= 1.0f && (D.DBZONE(n) < 1 || D.DBZONE(n) > D.NMATZONE)) {
                sub_out(IOUT, "");
                sub_out(IOUT, " MATERIAL ZONE" + iw(D.DBZONE(n), 6) + " OF DELAY SYSTEM" + iw(s, 4) + " AT ROW" +
                                  iw(PART.grid_row(i), 6) + ", COLUMN" + iw(PART.grid_col(j), 6) +
                                  " IS OUTSIDE THE ZONES 1 TO" + iw(D.NMATZONE, 4) + ". SIMULATION ABORTING");
                sub_stop();
            }
            D.DZ(n) = D.DZ(n) * factor;
        }
    }
}

// The arrays of every delay system: heads unless a restart file gave them,
// then compaction, thickness and zones.
void sub_read_delay_systems(int IN, int IOUT, GWFSUBMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G,
                            const vuv7mpi::Partition& PART, int irstread, std::span<float> work) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nrc = nc * nr;
    std::vector<int> iwork(static_cast<std::size_t>(nrc));
    int p = 0;
    for (int s = 1; s <= D.NSYSD; ++s) {
        const int b = (s - 1) * nrc + 1;
        if (irstread < 1) sub_read_delay_heads(IN, IOUT, D, G, s, p, work);
        sub_system_header(IOUT, s, " OF DELAY BEDS:");
        U2DREL(work, "DELAY INITIAL COMPACTION", nr, nc, D.LAYD(s), IN, IOUT);
        GWF2SUB72D1D(work.data(), nc, nr, D.DBCOMP, b);
        sub_system_header(IOUT, s, " OF DELAY BEDS:");
        U2DREL(work, "DELAY INTERBED THICKNESS", nr, nc, D.LAYD(s), IN, IOUT);
        GWF2SUB72D1D(work.data(), nc, nr, D.DZ, b);
        sub_system_header(IOUT, s, " OF DELAY BEDS:");
        U2DINT(std::span<int>(iwork), "   MATERIAL ZONE INDICES", nr, nc, D.LAYD(s), IN, IOUT);
        for (int c = 0; c < nrc; ++c) D.DBZONE(b + c) = iwork[static_cast<std::size_t>(c)];
        sub_check_delay_cells(IOUT, D, G, PART, s);
        for (int c = 1; c <= 4; ++c) D.DBBUDGET(s, c) = 0.0f;
    }
}

}  // namespace

void GWF2SUB7AR(int IN, int IGRID, const vuv7mpi::Partition& PART) {
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    const int nrc = G.NUMCOL * G.NUMROW;
    GWFSUBMODULE_DATA& D = sub_records.fresh(IGRID);
    D.SUBPRFMT.allocate(6);
    D.SUBSVUNIT.allocate(6);

    sub_out(IOUT, "");
    sub_out(IOUT, "SUB7 -- SUBSIDENCE PACKAGE, VERSION 7, 03/01/2025 INPUT READ FROM UNIT" + iw(IN, 3));
    sub_reject_steady_periods(G, IOUT);
    const int nsteps = interbed_output::total_steps(G, IN, IOUT, 13);
    D.KSTPOFF = interbed_output::step_offsets(G);

    const SubLineOne one = sub_read_line_one(IN, IOUT, D);
    sub_echo_and_check_line_one(IN, IOUT, D, one);
    sub_layer_assignments(IN, IOUT, D.LNDBON, D.NSYSND, "NO-DELAY", G.NLAY, D.LAYND);
    sub_layer_assignments(IN, IOUT, D.LDBON, D.NSYSD, "DELAY", G.NLAY, D.LAYD);

    std::vector<float> work(static_cast<std::size_t>(nrc));
    sub_read_bed_counts(IN, IOUT, D, G, PART, work);
    sub_allocate_arrays(D, G, nsteps, nrc);
    if (D.LDBON && one.irstread > 0) sub_read_restart(D, G, PART, one.irstread);
    if (D.LNDBON) sub_read_no_delay_systems(IN, IOUT, D, G, work);
    if (D.LDBON) {
        sub_read_material_zones(IN, IOUT, D);
        sub_read_delay_systems(IN, IOUT, D, G, PART, one.irstread, work);
    }

    if (one.nsubocrec > 0) {
        interbed_output::read_formats(IN, IOUT, kSubFormatTexts, D.SUBPRFMT, D.SUBSVUNIT);
        interbed_output::read_flag_records(IN, IOUT, one.nsubocrec, G, D.KSTPOFF, D.SUBOCFLG);
    }
    SGWF2SUB7PSV(IGRID);
}

void GWF2SUB7SV(int IGRID, const vuv7mpi::Partition& PART, bool WRITER) {
    SGWF2SUB7PNT(IGRID);
    const GWFSUBMODULE_DATA& D = *GWFSUBMODULE::g;
    if (D.IRSTSAVE < 1 || !D.LDBON) return;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    int ntotal = 0;
    const std::vector<int> starts = gwf2sub7::whole_grid_nodes(D, G, PART, ntotal);
    // Every process puts the nodes of the delay cells it owns into arrays of
    // the whole grid; the sums over the processes hold every node once.
    std::vector<double> head(static_cast<std::size_t>(ntotal), 0.0);
    std::vector<double> crit(static_cast<std::size_t>(ntotal), 0.0);
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    std::size_t cellno = 0;
    int p = 0;
    for (int s = 1; s <= D.NSYSD; ++s) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (D.RNB(gwf2sub7::cell(s, i, j, nc, nr)) < 1.0f) continue;
                const int first = starts[cellno++];
                const bool own = PART.owns(j, i);
                for (int m = 0; m < D.NN; ++m) {
                    ++p;
                    if (!own) continue;
                    head[static_cast<std::size_t>(first + m)] = D.DBHEAD(p);
                    crit[static_cast<std::size_t>(first + m)] = D.DBHCRIT(p);
                }
            }
        }
    }
    PART.sum(head);
    PART.sum(crit);
    if (!WRITER) return;
    fio::URecordWriter w1;
    w1.put<std::int32_t>(ntotal);
    if (int e = w1.write(D.IRSTSAVE)) fio::fatal(D.IRSTSAVE, e);
    for (const std::vector<double>* v : {&head, &crit}) {
        std::vector<float> f(v->begin(), v->end());
        fio::URecordWriter w;
        w.put_array(f.data(), f.size());
        if (int e = w.write(D.IRSTSAVE)) fio::fatal(D.IRSTSAVE, e);
    }
}
