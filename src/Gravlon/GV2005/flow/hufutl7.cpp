// Unit parameters of the HUF2 package: the reader of one parameter
// definition, the factor of a cluster at a cell, the sums of parameter
// values per unit and per layer angle, a unit's thickness in an interval,
// the depth-decay factor, the per-grid records of the module data and what
// the package shows other packages of its cells.
#include <algorithm>
#include <cmath>
#include <string>

#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2huf7.hpp"
#include "gwf2huf7_internal.hpp"
#include "fio_input_place.hpp"
#include "layer_cells.hpp"
#include "listing_out.hpp"
#include "utl7_list_internal.hpp"
#include "vuv7mpiutl.hpp"

using utl7_list::detail::iw;
using utl7_list::detail::read_line;
using utl7_list::detail::Words;

namespace {

// Reads HUF2 parameter definitions into the shared parameter tables and evaluates them at cells,
// next to the store of the package's per-grid records. A definition claims a range of clusters,
// and each cluster names a unit or layer, a multiplier and a zone array. UHUF7POP and UHUF7POPL
// later walk those ranges and add factor times parameter value, taking the factor from UHUF7RMLT.
// An unusable unit or layer is only noted while reading; stop_on_bad_cluster must run before the
// stored index is used and before the next definition is read, which clears the note.
grid_store::GridStore<GWFHUFMODULE::GWFHUFMODULE_DATA> huf_data_records{GWFHUFMODULE::g};

// Names are compared after this step, so case does not matter and both sides have the same
// 10-character form.
std::string huf_up10(const std::string& s) {
    std::string k = vuv7mpiutl::field(s, 10);
    UPCASE(k);
    return k;
}

// Strips blanks only; an all-blank name comes back empty, which is how a free parameter slot is
// recognised.
std::string huf_rtrim(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// The first cluster of the parameter being read that the property routines
// could not use: the callers check the parameter's type first, then stop on
// it, naming the parameter, the file and the line.
struct BadCluster {
    bool found = false;
    std::string why;
    std::string file;
    long long record = 0;
};
BadCluster huf_bad_cluster;

// Must be called while the cluster's line is still the last one read, because the place is taken
// from the input reader. Later notes are ignored, so the first bad cluster is the one reported.
void note_bad_cluster(const std::string& why) {
    if (huf_bad_cluster.found) return;
    const fio::InputPlace at = fio::last_input_place();
    huf_bad_cluster = {true, why, at.file, at.record};
}

}  // namespace

void GWF2HUF7PSV(int KGRID) { huf_data_records.save(KGRID); }

void SGWF2HUF7PNT(int KGRID) { huf_data_records.point(KGRID); }

const GWFHUFMODULE::GWFHUFMODULE_DATA& SGWF2HUF7REC(int KGRID) { return gwf2huf7::detail::grid_record(KGRID); }

void GWF2HUF7DA(int IGRIDNUM) { huf_data_records.release(IGRIDNUM); }

namespace gwf2huf7::detail {

GWFHUFMODULE::GWFHUFMODULE_DATA& fresh_grid(int KGRID) { return huf_data_records.fresh(KGRID); }

// Uses the current record when the store has none for the grid, so g must be set in that case.
GWFHUFMODULE::GWFHUFMODULE_DATA& grid_record(int KGRID) {
    GWFHUFMODULE::GWFHUFMODULE_DATA* d = huf_data_records.find(KGRID);
    return d != nullptr ? *d : *GWFHUFMODULE::g;
}

// Returns without effect when nothing was noted; otherwise it ends the run.
void stop_on_bad_cluster(int IOUT, int IP) {
    if (!huf_bad_cluster.found) return;
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " ERROR IN A CLUSTER OF PARAMETER " + huf_rtrim(PARAMMODULE::g->PNAME(IP)) + ": " +
                                huf_bad_cluster.why);
    listing_out::line(IOUT, " LINE " + std::to_string(huf_bad_cluster.record) + " OF FILE " + huf_bad_cluster.file +
                                " (STOP UHUF7PARRP)");
    USTOP(" ");
}

}  // namespace gwf2huf7::detail

namespace {

// The slot of parameter pn: the one of that name, or the first free slot,
// which takes the name and the value.
void parameter_slot(int IOUT, int& IP, const std::string& pn, float value, int IDUPCHK) {
    auto& P = *PARAMMODULE::g;
    // Slots fill from 1 on; the first blank name is the first free slot.
    IP = 0;
    bool found = false;
    for (int n = 1; n <= PARAMMODULE::MXPAR; ++n) {
        // The slot must be reserved before its name is looked at.
        P.reserve_params(n);
        // A known name keeps its stored value, so a value set earlier wins over the one in the
        // package file; only a newly taken slot receives the file's value.
        if (huf_up10(P.PNAME(n)) == pn) {
            IP = n;
            found = true;
            break;
        }
        if (huf_rtrim(P.PNAME(n)).empty()) {
            IP = n;
            P.PNAME(n) = pn;
            P.PVALUE(n) = value;
            P.NPARDEF += 1;
            break;
        }
    }
    if (IP == 0) {
        listing_out::line(IOUT, " The number of parameters has exceeded the maximum");
        USTOP(" ");
    }
    // A known name with a blank type has a value but no definition yet, and may be defined now.
    // Only a name that already has a type counts as a duplicate.
    if (found && !huf_rtrim(P.PTYPE(IP)).empty() && IDUPCHK == 1) {
        listing_out::list(IOUT, {" Duplicate parameter name"});
        USTOP(" ");
    }
}

// Claims nclu clusters for parameter IP in the cluster list.
void claim_clusters(int IOUT, int IP, int nclu, const std::string& pn) {
    auto& P = *PARAMMODULE::g;
    // A negative count would hand this parameter clusters that others hold.
    if (nclu < 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " NEGATIVE NUMBER OF CLUSTERS (" + std::to_string(nclu) + ") FOR PARAMETER " +
                                    huf_rtrim(pn) + " (STOP UHUF7PARRP)");
        USTOP(" ");
    }
    // The last cluster is counted wide: a count near the int range would
    // wrap the running total below the space check.
    long long last = P.IPLIST(2, IP);
    // A first entry of 0 means the parameter holds no clusters yet. With 7 clusters used and 3
    // asked for, it gets 8 to 10. A count of 0 gives the empty range 8 to 7. A parameter that
    // already has a range keeps it, whatever nclu says.
    if (P.IPLIST(1, IP) == 0) {
        last = static_cast<long long>(P.NCLUSED) + nclu;
        P.IPLIST(1, IP) = P.NCLUSED + 1;
        // Clamped to the int range, so the message below can still print the entry.
        P.IPLIST(2, IP) = static_cast<int>(std::min<long long>(last, 2147483647LL));
        if (last <= PARAMMODULE::MXCLST) P.NCLUSED = static_cast<int>(last);
    }
    P.IPACTV(IP) = 0;
    if (last > PARAMMODULE::MXCLST) {
        listing_out::line(IOUT, " " + iw(P.IPLIST(2, IP), 5) + " CLUSTERS WERE SPECIFIED, BUT THERE IS SPACE FOR ONLY" +
                                    iw(PARAMMODULE::MXCLST, 5));
        listing_out::list(IOUT, {IP, nclu});
        listing_out::line(IOUT, P.PNAME(IP));
        for (int n = 1; n <= P.NPARDEF; ++n) listing_out::lines(IOUT, "(2I10)", {P.IPLIST(1, n), P.IPLIST(2, n)});
        USTOP(" ");
    }
}

void report_parameter(int IOUT, int IP, const std::string& PTYP, int nclu, float value) {
    const auto& P = *PARAMMODULE::g;
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " PARAMETER NAME:" + vuv7mpiutl::field(P.PNAME(IP), 10) + "   TYPE:" + PTYP +
                                " UNITS:" + iw(nclu, 4));
    listing_out::lines(IOUT, "(1X,'The parameter value from the package file is:',1P,G13.5)", {value});
    // Exact comparison is enough, since a newly taken slot was given this very value.
    if (P.PVALUE(IP) != value) {
        listing_out::lines(IOUT,
                           "(1X,'This parameter value has been replaced by the',' value from the',/,1X,"
                           "'Parameter Value file:',1P,G13.5)",
                           {P.PVALUE(IP)});
    }
}

// What a cluster applies to: a model layer (LVDA), nothing (SYTP) or a
// hydrogeologic unit named by the first word.
void cluster_unit(int IN, int IOUT, int ic, const std::string& type, std::string& cl, Words& c, int NHGU) {
    auto& P = *PARAMMODULE::g;
    const auto& H = *GWFHUFMODULE::g;
    const int nlay = GLOBAL::g->NLAY;
    if (type == "LVDA") {
        Words q{cl, -1, IN};
        // The number is read by a second reader on the same line, so the position is handed back
        // to c; otherwise the multiplier name would be taken from the wrong place.
        const int lay = q.next_int();
        c.icol = q.icol;
        // The angles are kept per model layer.
        if (lay < 1 || lay > nlay) {
            note_bad_cluster("LAYER " + std::to_string(lay) + " IS NOT A LAYER OF THE MODEL (1 TO " +
                             std::to_string(nlay) + ")");
        }
        // A layer outside the model is stored all the same and is not fit for indexing; the note
        // makes the later check stop the run.
        P.ICLSTR(1, ic) = lay;
    } else if (type == "SYTP") {
        Words q{cl, -1, IN};
        (void)q.next_int();
        c.icol = q.icol;
        // The number on the line is read only to step over it; 1 is stored whatever it was.
        P.ICLSTR(1, ic) = 1;
    } else {
        const std::string word = huf_up10(c.next(1));
        int unit = 0;
        for (int n = 1; n <= NHGU; ++n) {
            if (huf_up10(H.HGUNAME(n)) == word) {
                unit = n;
                break;
            }
        }
        // A cluster must name one of the units the property routines
        // index by it.
        if (unit == 0) note_bad_cluster("UNIT " + huf_rtrim(word) + " IS NOT A HYDROGEOLOGIC UNIT");
        // Stores 0 when no unit matched, which is not a valid unit index either.
        P.ICLSTR(1, ic) = unit;
        if (unit != 0) listing_out::line(IOUT, "UNIT " + vuv7mpiutl::field(word, 10) + "CORRESPONDS TO UNIT NO. " + iw(unit, 5));
    }
}

// The multiplier and zone arrays a cluster names, with its zone values.
void cluster_arrays(int IOUT, int ic, const std::string& mlt, const std::string& zon) {
    auto& P = *PARAMMODULE::g;
    if (huf_up10(mlt) == huf_up10("NONE")) {
        // Number 0 stands for no multiplier array and makes UHUF7RMLT use 1.
        P.ICLSTR(2, ic) = 0;
    } else {
        int m = 0;
        for (int n = 1; n <= P.NMULT; ++n) {
            if (huf_up10(P.MLTNMS(n)) == huf_up10(mlt)) {
                m = n;
                break;
            }
        }
        if (m == 0) {
            listing_out::line(IOUT, " Multiplier array has not been defined");
            USTOP(" ");
        }
        P.ICLSTR(2, ic) = m;
    }
    if (huf_up10(zon) == huf_up10("ALL")) {
        // Number 0 stands for the whole grid, and any zone values on the line are then left
        // unused.
        P.ICLSTR(3, ic) = 0;
        return;
    }
    // Row 4 holds the last row in use and the zone values start in row 5, so 4 means there are
    // none.
    if (P.ICLSTR(4, ic) == 4) {
        listing_out::line(IOUT, " There were no zone values specified in the cluster");
        listing_out::line(IOUT, " At least one zone must be specified");
        USTOP(" ");
    }
    std::string zl = " " + std::string("               ZONE VALUES:");
    for (int row = 5; row <= P.ICLSTR(4, ic); ++row) zl += iw(P.ICLSTR(row, ic), 5);
    listing_out::line(IOUT, zl);
    int z = 0;
    for (int n = 1; n <= P.NZONE; ++n) {
        if (huf_up10(P.ZONNMS(n)) == huf_up10(zon)) {
            z = n;
            break;
        }
    }
    if (z == 0) {
        listing_out::line(IOUT, " Zone array has not been defined");
        USTOP(" ");
    }
    P.ICLSTR(3, ic) = z;
}

// Cluster ic of the parameter: its line, what it applies to, its
// multiplier, zone array and zone values.
void read_cluster(int IN, int IOUT, int ic, const std::string& type, int NHGU) {
    auto& P = *PARAMMODULE::g;
    std::string cl;
    read_line(IN, cl);
    Words c{cl, IOUT, IN};
    cluster_unit(IN, IOUT, ic, type, cl, c, NHGU);
    const std::string mlt = c.next(1);
    const std::string zon = c.next(1);
    // Zone values follow the two array names, so this reader starts where c stopped.
    Words zw{cl, -1, IN, c.icol};
    // Ten zone values fit, in rows 5 to 14. The first 0 ends the list: values 3, 7, 0 leave 6 in
    // row 4. Zone 0 can therefore not be selected.
    P.ICLSTR(4, ic) = 14;
    for (int row = 5; row <= 14; ++row) {
        const int z = zw.next_int();
        P.ICLSTR(row, ic) = z;
        if (z == 0) {
            P.ICLSTR(4, ic) = row - 1;
            break;
        }
    }
    listing_out::line(IOUT, " " + std::string("               UNIT:") + iw(P.ICLSTR(1, ic), 3) +
                                "   MULTIPLIER:" + huf_rtrim(mlt) + "   ZONE:" + huf_rtrim(zon));
    // Has to come after the zone values, because it looks at row 4 to refuse a zone array without
    // any.
    cluster_arrays(IOUT, ic, mlt, zon);
}

}  // namespace

// Reads the definition line, finds or takes a slot, claims the clusters and then reads one line
// for each cluster in the parameter's range. IP and PTYP are handed back to the caller, which
// should check the type before it stops on a noted cluster.
void UHUF7PARRP(int IN, int IOUT, int& IP, std::string& PTYP, int IDUPCHK, int NHGU) {
    huf_bad_cluster = {};
    auto& P = *PARAMMODULE::g;
    std::string line;
    read_line(IN, line);
    Words w{line, IOUT, IN};
    const std::string pn = vuv7mpiutl::field(w.next(1), 10);
    PTYP = vuv7mpiutl::field(w.next(1), 4);
    const float value = w.next_real();
    parameter_slot(IOUT, IP, pn, value, IDUPCHK);
    // The type is set only after the slot search, whose duplicate test needs the old one.
    P.PTYPE(IP) = PTYP;
    const int nclu = w.next_int();
    claim_clusters(IOUT, IP, nclu, pn);
    report_parameter(IOUT, IP, PTYP, nclu, value);

    const std::string type = PTYP;
    // The cluster table must be large enough before the lines are stored; an empty range needs no
    // space.
    if (P.IPLIST(2, IP) >= P.IPLIST(1, IP)) P.reserve_clusters(P.IPLIST(2, IP));
    for (int ic = P.IPLIST(1, IP); ic <= P.IPLIST(2, IP); ++ic) read_cluster(IN, IOUT, ic, type, NHGU);
}

// Gives the factor of cluster ICL at column J, row I. Without a zone array the factor is the
// multiplier, or 1 if there is none. With one it is 0 unless the cell's zone is among the
// cluster's values: for zones 3 and 7 and a multiplier of 0.5, a cell in zone 7 gets 0.5 and one
// in zone 4 gets 0.
void UHUF7RMLT(float& RMLT0, int J, int I, int NZ, int NM, int ICL) {
    const auto& P = *PARAMMODULE::g;
    if (NZ <= 0) {
        RMLT0 = NM > 0 ? P.RMULTS(J, I, NM) : 1.0f;
        return;
    }
    RMLT0 = 0.0f;
    const int z = P.IZONES(J, I, NZ);
    for (int row = 5; row <= P.ICLSTR(4, ICL); ++row) {
        if (P.ICLSTR(row, ICL) == z) {
            RMLT0 = NM > 0 ? P.RMULTS(J, I, NM) : 1.0f;
            return;
        }
    }
}

// Adds to HUFARR without clearing it, so the caller must start from zeros. Parameters of one type
// are summed per unit: value 10 with factor 0.5 and value 2 with factor 1 give 7. A positive NU
// limits the work to that unit.
void UHUF7POP(vesk::Array<float, 1>& HUFARR, const std::string& PTYP, int I, int J, int NU, int IOUT) {
    const auto& P = *PARAMMODULE::g;
    const auto& H = *GWFHUFMODULE::g;
    const bool vani = PTYP == "VANI";
    for (int ip = 1; ip <= P.NPARDEF; ++ip) {
        if (P.PTYPE(ip) != PTYP) continue;
        for (int ic = P.IPLIST(1, ip); ic <= P.IPLIST(2, ip); ++ic) {
            const int u = P.ICLSTR(1, ic);
            if (NU > 0 && u != NU) continue;
            float f = 0.0f;
            UHUF7RMLT(f, J, I, P.ICLSTR(3, ic), P.ICLSTR(2, ic), ic);
            const float t = H.HUFGEOM(J, I, u, 2);
            // A unit with no thickness at this cell contributes nothing, and neither does a
            // cluster whose zones leave the cell out.
            if (!(t * f > 0.0f)) continue;
            // VANI is a ratio and may not be summed. A nonzero entry means an earlier cluster has
            // already set it, which holds only if the array started at zero.
            if (vani && f != 0.0f && HUFARR(u) != 0.0f) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, "Additive VANI parameters not allowed! STOP EXECUTION(UHUF7POP)");
                USTOP(" ");
            }
            HUFARR(u) += f * P.PVALUE(ip);
        }
    }
}

void UHUF7POPL(vesk::Array<float, 3>& ARR, int NUMCOL, int NUMROW, int NLAY, int I, int J) {
    (void)NUMCOL;
    (void)NUMROW;
    (void)NLAY;
    const auto& P = *PARAMMODULE::g;
    for (int ip = 1; ip <= P.NPARDEF; ++ip) {
        if (P.PTYPE(ip) != "LVDA") continue;
        for (int ic = P.IPLIST(1, ip); ic <= P.IPLIST(2, ip); ++ic) {
            float f = 0.0f;
            UHUF7RMLT(f, J, I, P.ICLSTR(3, ic), P.ICLSTR(2, ic), ic);
            // Layer angles are summed per model layer, with no thickness test. The layer number
            // indexes ARR directly, so it must have passed the check made at reading, and ARR must
            // start from zeros.
            ARR(J, I, P.ICLSTR(1, ic)) += f * P.PVALUE(ip);
        }
    }
}

// Intersects the interval TOP to BOT with the unit. Top 50 and bottom 20 against a unit from 40
// down to 10 give the piece 40 to 20 with thickness 20. Intervals that merely touch count as
// disjoint, and all three results are then 0.
void UHUF7THK(float TOP, float BOT, float TOPU, float THKU, float& THK, float& TOPINT, float& BOTINT) {
    const float botu = TOPU - THKU;
    if (BOT >= TOPU || botu >= TOP) {
        THK = 0.0f;
        TOPINT = 0.0f;
        BOTINT = 0.0f;
        return;
    }
    TOPINT = TOP < TOPU ? TOP : TOPU;
    BOTINT = BOT > botu ? BOT : botu;
    THK = TOPINT - BOTINT;
    if (BOTINT != 0.0f) {
        // Drops slivers that are small against the elevation, where the float subtraction carries
        // little precision: at elevation 1000, anything thinner than 0.1 becomes 0. TOPINT and
        // BOTINT keep their values.
        if (std::fabs(THK / BOTINT) < 1.0e-4f) THK = 0.0f;
    } else if (TOPINT != 0.0f) {
        if (std::fabs(THK / TOPINT) < 1.0e-4f) THK = 0.0f;
    } else if (std::fabs(THK) < 1.0e-4f) {
        THK = 0.0f;
    }
}

// Mean of 10^(-lambda * depth) between the depths of TOP and BOT below GS, from the integral
// divided by the depth range; 2.3025851 is the natural logarithm of 10. With lambda 0.01 and
// depths 0 to 100 it is (0.1 - 1) / -2.3025851, about 0.39.
float SGWF2HUF7KDEP(float lambda, float TOP, float BOT, float GS) {
    const float d1 = GS - BOT;
    const float d2 = GS - TOP;
    // A piece of no depth range (or one whose relative range vanishes) has
    // the factor 1; the ratio is not formed when the depths sum to 0.
    if (d1 == d2) return 1.0f;
    const float sum = d2 + d1;
    if (sum != 0.0f && std::fabs((d1 - d2) * 2.0f / sum) < 1.0e-6f) return 1.0f;
    const float den = -(lambda * 2.3025851f * (d1 - d2));
    // Reached with lambda 0, where nothing decays and the factor is 1.
    if (den == 0.0f) return 1.0f;
    return (std::pow(10.0f, -(lambda * d1)) - std::pow(10.0f, -(lambda * d2))) / den;
}

namespace {

const GWFHUFMODULE::GWFHUFMODULE_DATA& huf_cells_record(int igrid) { return SGWF2HUF7REC(igrid); }

constexpr layer_cells::Reads kHufCells{
    .layer_type = [](int igrid, int k) { return huf_cells_record(igrid).LTHUF(k); },
    .hk = [](int igrid, int c, int r, int k) { return huf_cells_record(igrid).HUFHK(c, r, k); },
    .anisotropy = [](int igrid, int c, int r, int k) {
        const auto& H = huf_cells_record(igrid);
        const double hk = H.HUFHK(c, r, k);
        // The ratio of column to row conductivity is given as 0 where the row value is 0, which
        // avoids the division.
        return hk != 0.0 ? static_cast<double>(H.HUFKCOL(c, r, k)) / hk : 0.0;
    },
    .vk = [](int igrid, int c, int r, int k) {
        // Computes the value from the current global grid together with igrid's record, so the two
        // must belong together.
        return gwf2huf7::detail::cell_vertical_k(*GLOBAL::g, gwf2huf7::detail::grid_record(igrid), c, r, k);
    },
    .specific_yield = [](int igrid, int c, int r, int, double& sy) {
        // One value per row and column serves all layers, so the layer argument is ignored.
        sy = huf_cells_record(igrid).HUFSYTOP(c, r);
        return true;
    },
    .storage = [](int igrid, int c, int r, int k) { return huf_cells_record(igrid).HUFSC1(c, r, k); },
    .bed_vk = [](int, int, int, int) { return 0.0f; },
    .keeps_vertical_conductance = [](int) { return false; },
    .vertical_conductance = [](int, int, int, int) { return 0.0f; },
    .vertical_resistance = [](int igrid, int c, int r, int k) { return huf_cells_record(igrid).HUFVK(c, r, k); },
    .last_unit_vani = [](int igrid) {
        const auto& H = huf_cells_record(igrid);
        return H.HUFVANI(H.NHGU);
    },
};

}  // namespace

// The readers table has static storage, so the pointer in the result stays valid for the whole
// run.
layer_cells::Cells GWF2HUF7CELLS(int KGRID) { return {layer_cells::Flow::Huf, KGRID, &kHufCells}; }
