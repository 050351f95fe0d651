// Stream package: header, parameters and period input; the routing pass
// shared by formulation and budget; budget records and the reach listing.
#include "gwf2str7.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "package_file.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"

namespace {

using GWFSTRMODULE::GWFSTRMODULE_DATA;
using bnd::iw;

// Holds one stream record per grid and is tied to GWFSTRMODULE::g, the pointer to the current
// record. The entry points here first make the record of their grid current with SGWF2STR7PNT and
// then work through g, except GWF2STR7AR, which fills a fresh record, and acts_on, which looks its
// record up.
grid_store::GridStore<GWFSTRMODULE_DATA> str_records{GWFSTRMODULE::g};

// The blanks belong to the labels: both texts are padded to 16 characters, the width of a budget
// text in MODFLOW files, so trimming them would change the records.
const std::string kLeakLabel = "  STREAM LEAKAGE";
const std::string kOutLabel = "STREAM FLOW OUT ";

void str_out(int iout, const std::string& s) { listing_out::line(iout, s); }

std::string str_fmt(const char* f, const std::vector<fio::FValue>& v) {
    return fio::format_string(fio::cached_format(f), v);
}

// A record that cannot be read: a read error naming the file, and the
// reminder that these records are read by columns (free-format input, with
// values that do not sit in their columns, is the usual cause).
[[noreturn]] void str_read_error(int in, int ios, const std::string& err, const char* format) {
    // Prefers the message of the formatted reader and falls back to the general text for the
    // status code when the reader gave none.
    fio::fatal(in, (err.empty() ? fio::ios_text(ios) : err) +
                       "; STR records are fixed-column: each value in its own columns of the format " + format +
                       ", whatever the name file's free-format options");
}

// One fixed-column read from unit in (format reversion goes on to the next
// records); a record that cannot be read is a read error naming the file.
void str_read_fixed(int in, const char* format, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    if (const int ios = fio::read_formatted(src, fio::cached_format(format), targets, &err)) {
        str_read_error(in, ios, err, format);
    }
}

void reach_heading(int iout) {
    str_out(iout, "");
    str_out(iout, "    LAYER   ROW    COL    SEGMENT   REACH   STREAMFLOW      STREAM    STREAMBED     STREAMBED BOT  "
              "STREAMBED TOP");
    str_out(iout, std::string(27, ' ') + "NUMBER   NUMBER                   STAGE   CONDUCTANCE      ELEVATION      "
                                     "ELEVATION");
    str_out(iout, "   " + std::string(110, '-'));
}

void reach_line(int iout, const GWFSTRMODULE_DATA& D, int l) {
    str_out(iout, str_fmt("(2X,I6,2I7,2I9,7X,G11.4,G12.4,G11.4,4X,2G13.4)",
                  {D.STRLOC(1, l), D.STRLOC(2, l), D.STRLOC(3, l), D.STRLOC(4, l), D.STRLOC(5, l), D.STRLIST(1, l),
                   D.STRLIST(2, l), D.STRLIST(3, l), D.STRLIST(4, l), D.STRLIST(5, l)}));
}

// A reach's exchange with its cell in one pass.
enum class StrKind { None, HeadDependent, Fixed };

// Local cell of each active reach, and whether this process owns it.
void locate_reaches(GWFSTRMODULE_DATA& D, const vuv7mpi::Partition& part) {
    // At least one column is allocated, so a period without reaches still has valid arrays. The
    // fill matters because a reach that is skipped below keeps column 0, the mark that later loops
    // test to leave out cells outside this process's box.
    D.STRCELL.allocate(3, std::max(D.NSTRACT, 1));
    D.STRCELL.fill(0);
    D.STRCELLH.assign(static_cast<std::size_t>(2 * std::max(D.NSTRACT, 1)), 0.0);
    for (int L = 1; L <= D.NSTRACT; ++L) {
        int j = D.STRLOC(3, L);
        int i = D.STRLOC(2, L);
        // Turns j and i from whole-grid into local indices in place, so the values stored below
        // are already local.
        if (!part.to_local(j, i)) continue;
        D.STRCELL(1, L) = j;
        D.STRCELL(2, L) = i;
        // A cell can lie in the box without being owned, on the overlap between processes. Such a
        // reach has local indices but flag 0, which keeps its head out of the sum and its flow out
        // of this process's budget rates.
        D.STRCELL(3, L) = part.owns(j, i) ? 1 : 0;
    }
}

// The state and head of every reach's cell. In a partitioned run each
// owner gives those of its cells and all processes take them, so that the
// routing sees the same heads everywhere.
void gather_reach_cells(GWFSTRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const vuv7mpi::Partition& part) {
    for (int L = 1; L <= D.NSTRACT; ++L) {
        double active = 0.0;
        double h = 0.0;
        if (D.STRCELL(3, L) == 1) {
            const int j = D.STRCELL(1, L), i = D.STRCELL(2, L), k = D.STRLOC(1, L);
            active = G.IBOUND(j, i, k) > 0 ? 1.0 : 0.0;
            h = G.HNEW(j, i, k);
        }
        D.STRCELLH[static_cast<std::size_t>(2 * (L - 1))] = active;
        D.STRCELLH[static_cast<std::size_t>(2 * (L - 1) + 1)] = h;
    }
    // The sum acts as a broadcast: a process that does not own the cell contributes 0.0 for state
    // and head, so the total is the owner's value. With heads 0, 12.5 and 0 on three processes,
    // all of them end with 12.5. This is a collective step, so all processes must reach it with
    // the same reach list.
    part.sum(std::span<double>(D.STRCELLH).first(static_cast<std::size_t>(2 * D.NSTRACT)));
}

// The routing pass over the active reaches with the current heads; for
// every reach whose cell is a variable-head cell, term(L, kind, C, Hs, Qlk,
// Qin) is called after its flows are stored.
template <class Term>
void route(GWFSTRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const vuv7mpi::Partition& part, Term&& term) {
    // Has to come first, because the pass below reads cell states and heads from STRCELLH and not
    // from IBOUND and HNEW, which cover just the local box.
    gather_reach_cells(D, G, part);
    auto& S = D.STRLIST;
    const auto& LOC = D.STRLOC;
    for (int L = 1; L <= D.NSTRACT; ++L) {
        const int s = LOC(4, L);
        const int r = LOC(5, L);
        // Within a segment the inflow is simply the outflow of the reach before it in the list. A
        // segment start closes the segment listed before it and then works out its own inflow.
        const bool segment_start = r <= 1;
        float qin = 0.0f;
        int p = 0;
        if (!segment_start) {
            qin = S(9, L - 1);
        } else {
            // Segment 1 opens the list, so no reach stands before it. For the other segments L - 1
            // is the last reach of the segment that just ended.
            if (s != 1) {
                // The segment that just ended serves its diversions in the
                // order of their segment numbers, each in full or not at all.
                p = LOC(4, L - 1);
                const float undiverted = S(9, L - 1);
                D.STRSEGQ(p) = undiverted;
                // Suppose segment 1 ends with 10 and its diversions, segments 2 and 3, ask for 4
                // and 5: STRSEGQ(1) goes from 10 to 6 to 1. If they ask for 4 and 8, the second
                // step would leave -2, so STRSHORT(1) becomes 1, the outflow goes back to 10 and
                // both diversions start with no water.
                for (int j = 1; j <= D.NSTRSEG; ++j) {
                    if (D.STRUPSEG(j) != p) continue;
                    for (int k = 1; k <= D.NSTRACT; ++k) {
                        if (LOC(4, k) != j || LOC(5, k) != 1) continue;
                        const float rest = D.STRSEGQ(p) - S(1, k);
                        if (rest >= 0.0f) {
                            D.STRSEGQ(p) = rest;
                        } else {
                            D.STRSHORT(p) = 1;
                        }
                    }
                }
                // After a shortage no diversion of the segment receives
                // water, so none may be taken from it either: the segment
                // keeps its whole outflow and no water is lost.
                if (D.STRSHORT(p) == 1) D.STRSEGQ(p) = undiverted;
            }
            qin = S(1, L);
            const int up = D.STRUPSEG(s);
            if (up > 0 && D.STRSHORT(up) == 1) qin = 0.0f;
            // A negative specified inflow is a marker for "add up the tributaries". They
            // contribute STRSEGQ, what is left after their diversions, and that value is set when
            // the segment following them in the list begins. A tributary listed later would
            // therefore contribute a value from an earlier pass.
            if (qin < 0.0f) {
                qin = 0.0f;
                for (int t = 1; t <= D.NSTRTRIB; ++t) {
                    const int trib = D.STRTRIB(s, t);
                    if (trib > 0) qin += D.STRSEGQ(trib);
                }
            }
        }

        if (D.IMANSTR > 0) {
            // The flow in the formula is the mean of this pass's inflow and the outflow stored by
            // the previous pass, so the stage trails the flow and settles over the iterations.
            // With inflow 12, stored outflow 8, roughness 0.03, width 5, slope 0.0001 and constant
            // 1, base is 10 * 0.03 / (5 * 0.01) = 6 and the depth is 6 to the power 0.6, about
            // 2.93.
            const float base = (qin + S(9, L)) * 0.5f * S(8, L) / (D.STRMANC * S(6, L) * std::sqrt(S(7, L)));
            float depth = base > 0.0f ? std::pow(base, 0.6f) : 0.0f;
            // Written as a negated comparison so that a NaN also becomes depth 0, which puts the
            // stage at the streambed top.
            if (!(depth > 0.0f)) depth = 0.0f;
            S(2, L) = S(5, L) + depth;
        }

        float qlk = 0.0f;
        StrKind kind = StrKind::None;
        float hs = 0.0f;
        const float c = S(3, L);
        // A reach on a cell that is not variable-head exchanges nothing: qlk stays 0, the inflow
        // passes through unchanged and term is not called.
        if (D.STRCELLH[static_cast<std::size_t>(2 * (L - 1))] > 0.0) {
            // A reach without inflow uses the streambed top as its stage, so it can gain water
            // once the head in the cell rises above that level.
            hs = qin <= 0.0f ? S(5, L) : S(2, L);
            const float h = static_cast<float>(D.STRCELLH[static_cast<std::size_t>(2 * (L - 1) + 1)]);
            const float b = S(4, L);
            // Positive qlk runs from stream to aquifer. With conductance 2, stage 10 and streambed
            // bottom 8, a head of 9 gives 2 * (10 - 9) = 2 and depends on the head. At a head of 5
            // the leakage is 2 * (10 - 8) = 4 and stays there however far the head falls, hence
            // Fixed.
            if (h > b) {
                qlk = c * (hs - h);
                kind = StrKind::HeadDependent;
            } else {
                qlk = c * (hs - b);
                kind = StrKind::Fixed;
            }
            // A stream cannot lose more water than flows into the reach.
            if (qin < qlk) {
                // In the case with leakage 4 and an inflow of 3, the leakage becomes 3 and the
                // outflow 0. It is then Fixed, since a small change of head no longer changes it;
                // passing it on as HeadDependent would give the solver more water than the stream
                // carries.
                qlk = qin;
                kind = StrKind::Fixed;
            }
        }
        // Replaces the stored outflow of the previous segment's last reach by what its diversions
        // left, so that budget records and listing show the flow that continues downstream. It has
        // to follow the use of S(9, L - 1) as the undiverted outflow above.
        if (segment_start && s != 1) S(9, L - 1) = D.STRSEGQ(p);
        S(9, L) = qin - qlk;
        S(10, L) = qin;
        S(11, L) = qlk;
        if (kind != StrKind::None) term(L, kind, c, hs, qlk, qin);
    }
}

// The order rules the routing relies on, and a Manning formula that can be
// evaluated: input that breaks them stops the run naming the file.
void check_period(const GWFSTRMODULE_DATA& D, int in, int iout) {
    const auto bad = [&](const std::string& msg) {
        str_out(iout, "");
        str_out(iout, " " + msg);
        bnd::stop_reading(iout, in, "STREAM INPUT");
    };
    // Segment numbers index STRSEGQ, STRUPSEG, STRTRIB and STRSHORT directly, so one outside the
    // range would make the routing reach beyond those arrays.
    const auto in_range = [&](int seg) { return seg >= 1 && seg <= D.NSTRSEG; };
    for (int L = 1; L <= D.NSTRACT; ++L) {
        const int s = D.STRLOC(4, L), r = D.STRLOC(5, L);
        if (!in_range(s)) bad("REACH " + std::to_string(L) + " HAS SEGMENT NUMBER " + std::to_string(s) +
                              " OUTSIDE 1 TO " + std::to_string(D.NSTRSEG));
        // The routing takes segment 1 as the one with nothing before it. Any other start would
        // make it look up reach L - 1 = 0.
        if (L == 1 && (s != 1 || r > 1)) bad("THE FIRST REACH MUST BE REACH 1 OF SEGMENT 1");
        // Reaches numbered 1, 2, 4 within a segment stop the run at 4, because the routing hands
        // water on by list position and would silently join 2 to 4.
        if (L > 1 && r > 1 && (D.STRLOC(4, L - 1) != s || D.STRLOC(5, L - 1) != r - 1)) {
            bad("REACH " + std::to_string(r) + " OF SEGMENT " + std::to_string(s) +
                " DOES NOT FOLLOW THE REACH BEFORE IT");
        }
    }
}

void check_channels(const GWFSTRMODULE_DATA& D, int in, int iout) {
    for (int L = 1; L <= D.NSTRACT; ++L) {
        // Width and the square root of the slope are divisors in the stage formula. The positive
        // form of the test also turns away NaN.
        if (D.STRLIST(6, L) > 0.0f && D.STRLIST(7, L) > 0.0f) continue;
        str_out(iout, "");
        str_out(iout, " STREAM WIDTH AND SLOPE MUST BE GREATER THAN 0 FOR THE MANNING FORMULA: SEGMENT" +
                      iw(D.STRLOC(4, L), 5) + "  REACH" + iw(D.STRLOC(5, L), 5));
        bnd::stop_reading(iout, in, "CHANNEL RECORDS");
    }
}

void check_links(const GWFSTRMODULE_DATA& D, int in, int iout) {
    for (int s = 1; s <= D.NSTRSEG; ++s) {
        for (int t = 1; t <= D.NSTRTRIB; ++t) {
            const int v = D.STRTRIB(s, t);
            // Zero is allowed and means no tributary; the routing skips it. Other values are used
            // as segment indices, and the same holds for the upstream segment below.
            if (v < 0 || v > D.NSTRSEG) {
                str_out(iout, " TRIBUTARY" + iw(v, 6) + " OF SEGMENT" + iw(s, 6) + " IS NO SEGMENT");
                bnd::stop_reading(iout, in, "TRIBUTARY RECORDS");
            }
        }
        const int u = D.STRUPSEG(s);
        if (u < 0 || u > D.NSTRSEG) {
            str_out(iout, " UPSTREAM SEGMENT" + iw(u, 6) + " OF SEGMENT" + iw(s, 6) + " IS NO SEGMENT");
            bnd::stop_reading(iout, in, "DIVERSION RECORDS");
        }
    }
}

}  // namespace

void SGWF2STR7PSV(int IGRID) { str_records.save(IGRID); }

void SGWF2STR7PNT(int IGRID) { str_records.point(IGRID); }

bool gwf2str7::acts_on(const GLOBAL::GLOBAL_DATA& /*G*/, int igrid, int k, int i, int j, int /*ib*/) {
    const GWFSTRMODULE_DATA* D = str_records.find(igrid);
    if (D == nullptr) return false;
    // STRLOC holds whole-grid cells, so k, i and j must be whole-grid numbers too, not the local
    // ones kept in STRCELL.
    for (int l = 1; l <= D->NSTRACT; ++l) {
        if (D->STRLOC(1, l) == k && D->STRLOC(2, l) == i && D->STRLOC(3, l) == j) return true;
    }
    return false;
}

lmt7::BoundaryGroup LMT7STR7(int IGRID) {
    SGWF2STR7PNT(IGRID);
    const auto& D = *GWFSTRMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    std::vector<lmt7::ListEntry> e;
    for (int l = 1; l <= D.NSTRACT; ++l) {
        // The reach's cell in this process's numbering (0: outside its box).
        const int k = D.STRLOC(1, l), i = D.STRCELL(2, l), j = D.STRCELL(1, l);
        if (!lmt7::in_grid(G, k, i, j)) continue;
        // Does no routing of its own: row 11 is whatever the last routing pass stored, so the
        // budget pass with the final heads has to come first. A reach on a cell that is not
        // variable-head stays in the group with a flow of 0.
        e.push_back({k, i, j, G.IBOUND(j, i, k) > 0 ? D.STRLIST(11, l) : 0.0f});
    }
    return lmt7::list_group("STR", e);
}

void GWF2STR7DA(int IGRID) { str_records.release(IGRID); }

void SGWF2STR7R(int NLIST, int /*MXSTRM*/, vesk::Array<float, 2>& STRM, vesk::Array<int, 2>& ISTRM, int LSTBEG,
                int IN, int IOUT, int NCOL, int NROW, int NLAY, int IECHO) {
    if (IECHO == 0) reach_heading(IOUT);
    for (int ii = LSTBEG; ii < LSTBEG + NLIST; ++ii) {
        int k = 0, i = 0, j = 0;
        // The fields span 80 columns: the five integers take columns 1 to 25, the inflow 26 to 40,
        // then stage, conductance, bottom and top take ten columns apiece. Rows 6 to 11 of STRM
        // are left untouched here.
        str_read_fixed(IN, "(5I5,F15.0,4F10.0)",
                   {&k, &i, &j, &ISTRM(4, ii), &ISTRM(5, ii), &STRM(1, ii), &STRM(2, ii), &STRM(3, ii), &STRM(4, ii),
                    &STRM(5, ii)});
        ISTRM(1, ii) = k;
        ISTRM(2, ii) = i;
        ISTRM(3, ii) = j;
        // The echo comes before the range checks, so a record that stops the run is already in the
        // listing above the message.
        if (IECHO == 0) {
            str_out(IOUT, str_fmt("(2X,I6,2I7,2I9,7X,G11.4,G12.4,G11.4,4X,2G13.4)",
                          {k, i, j, ISTRM(4, ii), ISTRM(5, ii), STRM(1, ii), STRM(2, ii), STRM(3, ii), STRM(4, ii),
                           STRM(5, ii)}));
        }
        const char* msg = nullptr;
        if (k < 1 || k > NLAY) {
            msg = " Layer number in list is outside of the grid";
        } else if (i < 1 || i > NROW) {
            msg = " Row number in list is outside of the grid";
        } else if (j < 1 || j > NCOL) {
            msg = " Column number in list is outside of the grid";
        }
        if (msg != nullptr) {
            str_out(IOUT, msg);
            // Counts from the start of this list and not from slot 1: with LSTBEG 101, slot 103 is
            // reported as reach 3.
            bnd::stop_reading(IOUT, IN, "REACH " + std::to_string(ii - LSTBEG + 1) + " OF THE LIST");
        }
    }
}

namespace {

}  // namespace

// Reaches are read with their cells in the whole grid.
void GWF2STR7AR(int IN, int IGRID, const vuv7mpi::Partition& PART) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = str_records.fresh();

    str_out(IOUT, "");
    str_out(IOUT, " STR7 -- STREAM PACKAGE, VERSION 7, INPUT READ FROM UNIT " + iw(IN, 4));
    D.NSTRACT = 0;

    std::string line(200, ' ');
    URDCOM(IN, IOUT, line);
    int mxpar = 0;
    // The header is decoded from line after this call, which also receives line, so the two steps
    // must keep their order.
    UPARLSTAL(IN, IOUT, line, D.NSTRPAR, mxpar);
    int mxacts = 0;
    {
        std::string err;
        const int ios = fio::read_formatted(line, fio::cached_format("(5I10,F10.0,2I10)"),
                                            {&mxacts, &D.NSTRSEG, &D.NSTRTRIB, &D.IDIVSTR, &D.IMANSTR, &D.STRMANC,
                                             &D.ILKCBSTR, &D.IFOCBSTR},
                                            &err);
        if (ios != 0) str_read_error(IN, ios, err, "(5I10,F10.0,2I10)");
    }
    // Negative counts are treated as zero, so the allocations and loops below need not handle
    // them.
    D.NSTRSEG = std::max(D.NSTRSEG, 0);
    mxacts = std::max(mxacts, 0);
    D.NSTRTRIB = std::max(D.NSTRTRIB, 0);

    str_out(IOUT, " MAXIMUM OF " + iw(mxacts, 6) + " ACTIVE STREAM NODES AT ONE TIME");
    str_out(IOUT, " NUMBER OF STREAM SEGMENTS IS " + iw(D.NSTRSEG, 6));
    str_out(IOUT, " NUMBER OF STREAM TRIBUTARIES IS " + iw(D.NSTRTRIB, 6));
    if (D.IDIVSTR > 0) str_out(IOUT, " DIVERSIONS FROM STREAMS HAVE BEEN SPECIFIED");
    if (D.IMANSTR > 0) {
        str_out(IOUT, str_fmt("(' STREAM STAGES WILL BE CALCULATED USING A CONSTANT OF ',F10.4)", {D.STRMANC}));
        // The constant divides the flow in the Manning formula.
        if (!(D.STRMANC > 0.0f)) {
            str_out(IOUT, " THE MANNING CONSTANT MUST BE GREATER THAN 0");
            bnd::stop_reading(IOUT, IN, "HEADER LINE");
        }
    }
    if (D.ILKCBSTR > 0) {
        str_out(IOUT, " CELL BUDGETS WILL BE SAVED ON UNITS " + iw(D.ILKCBSTR, 4) + " AND " + iw(D.IFOCBSTR, 4));
        package_file::check_budget_unit(D.ILKCBSTR, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (ISTCB1)");
        package_file::check_budget_unit(D.IFOCBSTR, IN, IOUT, "THE FILE OF STREAM FLOWS (ISTCB2)");
    }

    // Slots 1 to mxacts hold the active reaches and the parameter entries follow. With mxacts 100
    // and mxpar 20, parameters occupy slots 101 to 120 and NSTRSLOT is 120. GWF2STR7RP gets the
    // limit back as IPARBSTR - 1.
    D.IPARBSTR = mxacts + 1;
    D.NSTRSLOT = mxacts + mxpar;
    // The arrays get at least one element, while NSTRSLOT and NSTRSEG keep their true values.
    // GWF2STR7RP relies on NSTRSLOT being 0 to return without reading anything.
    const int nslot = std::max(D.NSTRSLOT, 1);
    const int nseg = std::max(D.NSTRSEG, 1);
    D.STRLIST.allocate(11, nslot);
    D.STRLIST.fill(0.0f);
    D.STRLOC.allocate(5, nslot);
    D.STRLOC.fill(0);
    D.STRTRIB.allocate(nseg, std::max(D.NSTRTRIB, 1));
    D.STRTRIB.fill(0);
    D.STRSEGQ.allocate(nseg);
    D.STRSEGQ.fill(0.0f);
    D.STRUPSEG.allocate(nseg);
    D.STRUPSEG.fill(0);
    D.STRSHORT.allocate(nseg);
    D.STRSHORT.fill(0);

    str_out(IOUT, " ");
    str_out(IOUT, "");
    str_out(IOUT, " " + iw(D.NSTRPAR, 5) + " Stream parameters");

    bnd::read_list_parameters(IN, IOUT, D.NSTRPAR, D.IPARBSTR, D.NSTRSLOT, "STR", "STR", 1,
                              [&](int first, int count) {
                                  SGWF2STR7R(count, D.NSTRSLOT, D.STRLIST, D.STRLOC, first, IN, IOUT, PART.grid_cols(G.NUMCOL),
                                             PART.grid_rows(G.NUMROW), G.NLAY, 0);
                              });
    // Comes last, so the record is filed under IGRID with its arrays allocated and its parameters
    // read.
    SGWF2STR7PSV(IGRID);
}

void GWF2STR7RP(int IN, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2STR7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFSTRMODULE::g;
    const int IOUT = G.IOUT;
    if (D.NSTRSLOT < 1) return;

    int nread = 0, iecho = 0;
    // IPRTSTR is replaced even in a period that reuses the reaches, so the listing can be switched
    // without new stream data.
    str_read_fixed(IN, "(3I10)", {&nread, &iecho, &D.IPRTSTR});
    const int mxacts = D.IPARBSTR - 1;
    const auto too_many = [&]() {
        str_out(IOUT, " ");
        str_out(IOUT, " THE NUMBER OF ACTIVE STREAM CELLS (" + iw(D.NSTRACT, 6) + ") IS GREATER THAN MXACTS(" +
                      iw(mxacts, 6) + ")");
        bnd::stop_reading(IOUT, IN, "STRESS PERIOD LINE");
    };

    if (D.NSTRPAR < 1) {
        // Reuse leaves reaches, cells, channels, links and the last computed flows as they are,
        // and no further records are read. This holds just for input without parameters: with
        // parameters a negative count activates none and leaves the period without reaches.
        if (nread < 0) {
            str_out(IOUT, "");
            str_out(IOUT, "REUSING STREAM NODES FROM LAST STRESS PERIOD");
            return;
        }
        D.NSTRACT = nread;
        // Checked before the records are read, because a longer list would run over the parameter
        // entries that begin at IPARBSTR.
        if (D.NSTRACT > mxacts) too_many();
        SGWF2STR7R(D.NSTRACT, D.NSTRSLOT, D.STRLIST, D.STRLOC, 1, IN, IOUT, PART.grid_cols(G.NUMCOL), PART.grid_rows(G.NUMROW), G.NLAY,
                   iecho);
    } else {
        D.NSTRACT = 0;
        PRESET("STR");
        bool headed = false;
        for (int n = 1; n <= nread; ++n) {
            int ibeg = 0, iend = 0;
            float pv = 0.0f;
            UPARLSTLOC(IN, "STR", IOUT, "STR", ibeg, iend, pv);
            const int first = D.NSTRACT + 1;
            // Entries 103 to 105 add 3 reaches. The limit is tested before the copy, which could
            // otherwise overwrite the very entries it reads from.
            D.NSTRACT += iend - ibeg + 1;
            if (D.NSTRACT > mxacts) too_many();
            for (int src = ibeg, dst = first; src <= iend; ++src, ++dst) {
                // The first five rows are all that a definition supplies. Width, slope and
                // roughness are read per active reach further down, and the flow rows are cleared
                // at the end.
                for (int row = 1; row <= 5; ++row) {
                    D.STRLIST(row, dst) = D.STRLIST(row, src);
                    D.STRLOC(row, dst) = D.STRLOC(row, src);
                }
                // Scales the active copy alone: an entry of 40 with parameter value 0.5 gives
                // conductance 20, and the definition keeps 40 for the next period.
                D.STRLIST(3, dst) *= pv;
            }
            if (iecho == 0 && iend >= ibeg) {
                if (!headed) reach_heading(IOUT);
                headed = true;
                for (int l = first; l <= D.NSTRACT; ++l) reach_line(IOUT, D, l);
            }
        }
    }

    str_out(IOUT, " ");
    str_out(IOUT, " " + iw(D.NSTRACT, 6) + " STREAM REACHES");
    // Stands before the return for an empty period, so that STRCELL and STRCELLH match the current
    // list in that case too. With no reaches, the channel, tributary and diversion records are not
    // read either.
    locate_reaches(D, PART);
    if (D.NSTRACT == 0) return;
    check_period(D, IN, IOUT);

    if (D.IMANSTR > 0) {
        if (iecho == 0) {
            str_out(IOUT, "");
            str_out(IOUT, "    LAYER   ROW    COL    SEGMENT   REACH        STREAM             STREAM          ROUGH");
            str_out(IOUT, std::string(27, ' ') + "NUMBER   NUMBER        WIDTH              SLOPE          COEF.");
            str_out(IOUT, "   " + std::string(110, '-'));
        }
        for (int l = 1; l <= D.NSTRACT; ++l) {
            str_read_fixed(IN, "(3F10.0)", {&D.STRLIST(6, l), &D.STRLIST(7, l), &D.STRLIST(8, l)});
            if (iecho == 0) {
                str_out(IOUT, str_fmt("(2X,I6,2I7,2I9,7X,G12.4,4X,G13.4,4X,G12.4)",
                              {D.STRLOC(1, l), D.STRLOC(2, l), D.STRLOC(3, l), D.STRLOC(4, l), D.STRLOC(5, l),
                               D.STRLIST(6, l), D.STRLIST(7, l), D.STRLIST(8, l)}));
            }
        }
        check_channels(D, IN, IOUT);
    }

    if (D.NSTRSEG > 0) {
        // Without this, links of the previous period would survive when the header asks for no
        // tributaries or no diversions.
        D.STRTRIB.fill(0);
        D.STRUPSEG.fill(0);
    }
    if (D.NSTRTRIB > 0) {
        if (iecho == 0) {
            str_out(IOUT, "");
            str_out(IOUT, std::string(30, ' ') + "MAXIMUM NUMBER OF TRIBUTARY STREAMS IS " + iw(D.NSTRTRIB, 6));
            str_out(IOUT, "");
            str_out(IOUT, std::string(21, ' ') + "STREAM SEGMENT" + std::string(15, ' ') + "TRIBUTARY STREAM SEGMENT NUMBERS");
        }
        for (int s = 1; s <= D.NSTRSEG; ++s) {
            std::vector<fio::FTarget> t;
            // One read covers all tributaries of the segment. With 12 of them, the format takes 10
            // from the first record and starts again on the next for the other 2.
            for (int k = 1; k <= D.NSTRTRIB; ++k) t.emplace_back(&D.STRTRIB(s, k));
            str_read_fixed(IN, "(10I5)", t);
            if (iecho == 0) {
                std::string l = std::string(19, ' ') + iw(s, 6) + std::string(20, ' ');
                for (int k = 1; k <= D.NSTRTRIB; ++k) l += iw(D.STRTRIB(s, k), 5);
                str_out(IOUT, l);
            }
        }
    }
    if (D.IDIVSTR > 0) {
        if (iecho == 0) {
            str_out(IOUT, "");
            str_out(IOUT, std::string(10, ' ') + "DIVERSION SEGMENT NUMBER" + std::string(10, ' ') + "UPSTREAM SEGMENT NUMBER");
        }
        for (int s = 1; s <= D.NSTRSEG; ++s) {
            str_read_fixed(IN, "(I10)", {&D.STRUPSEG(s)});
            if (iecho == 0) str_out(IOUT, std::string(19, ' ') + iw(s, 6) + std::string(27, ' ') + iw(D.STRUPSEG(s), 6));
        }
    }
    check_links(D, IN, IOUT);

    for (int l = 1; l <= D.NSTRACT; ++l) {
        // The first pass of the period thus averages its Manning flow with an outflow of 0: an
        // inflow of 10 enters the formula as 5 and nears the true mean in later passes.
        D.STRLIST(9, l) = 0.0f;
        D.STRLIST(10, l) = 0.0f;
        D.STRLIST(11, l) = 0.0f;
    }
}

void GWF2STR7FM(int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2STR7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& D = *GWFSTRMODULE::g;
    if (D.NSTRACT == 0) return;
    // The routing sets these flags but does not clear them, so a shortage met in one iteration
    // would otherwise cut off the diversions in the following ones.
    D.STRSHORT.fill(0);
    route(D, G, PART, [&](int L, StrKind kind, float c, float hs, float qlk, float qin) {
        // A reach without inflow that would lose water adds nothing.
        if (qin <= 0.0f && qlk >= 0.0f) return;
        // Reaches of other processes' boxes were routed, not formed here.
        const int k = D.STRLOC(1, L), i = D.STRCELL(2, L), j = D.STRCELL(1, L);
        if (j == 0) return;
        // The flow into the cell, c * (hs - h), is split into its head coefficient -c and a known
        // part c * hs moved to the right-hand side. With c = 2 and hs = 10, HCOEF falls by 2 and
        // RSIDE by 20. A fixed flow changes the right-hand side alone.
        if (kind == StrKind::HeadDependent) {
            G.HCOEF(j, i, k) -= c;
            G.RSIDE(j, i, k) -= c * hs;
        } else {
            G.RSIDE(j, i, k) -= qlk;
        }
    });
}

void GWF2STR7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2STR7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    auto& D = *GWFSTRMODULE::g;
    float ratin = 0.0f, ratout = 0.0f;
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2STR7BD");
    vesk::Array<double, 3>& cells = *terms;
    // Views the storage of cells without copying, so whatever is filled or added below is what
    // UBUDSV writes.
    const std::span<const double> buf(cells.data(), static_cast<std::size_t>(cells.size()));

    if (D.NSTRACT > 0) {
        const bool save = B.ICBCFL != 0 && D.ILKCBSTR > 0;
        if (save) {
            cells.fill(0.0);
            D.STRSHORT.fill(0);
        }
        // The callback does nothing because the pass already stores its results in STRLIST; the
        // loop below takes the leakage from row 11.
        route(D, G, PART, [](int, StrKind, float, float, float, float) {});
        for (int L = 1; L <= D.NSTRACT; ++L) {
            const int j = D.STRCELL(1, L);
            if (j == 0) continue;
            const float q = D.STRLIST(11, L);
            // Reaches on the overlap count in their owner's budget.
            if (D.STRCELL(3, L) == 1) {
                if (q >= 0.0f) {
                    ratin += q;
                } else {
                    ratout -= q;
                }
            }
            // Adds instead of assigning because several reaches may lie on one cell. Reaches on
            // the overlap are included here, though the rates above leave them out.
            if (save) cells(j, D.STRCELL(2, L), D.STRLOC(1, L)) += static_cast<double>(q);
        }
        if (save) UBUDSV(KSTP, KPER, kLeakLabel, D.ILKCBSTR, buf, G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT);
    }
    // Runs even without reaches, with both rates 0, so the entry is present in the budget of each
    // step.
    gwf2bas7::add_budget_entry(B, G.IOUT, ratin, ratout, kLeakLabel);

    if (B.ICBCFL != 0 && D.IFOCBSTR > 0) {
        // Reuses the array of the leakage record, which must have been written by now.
        cells.fill(0.0);
        for (int L = 1; L <= D.NSTRACT; ++L) {
            const int k = D.STRLOC(1, L), i = D.STRCELL(2, L), j = D.STRCELL(1, L);
            // Testing j first keeps IBOUND from being indexed with 0 for a reach outside the box.
            if (j != 0 && G.IBOUND(j, i, k) > 0) cells(j, i, k) += static_cast<double>(D.STRLIST(9, L));
        }
        UBUDSV(KSTP, KPER, kOutLabel, D.IFOCBSTR, buf, G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT);
    }

    // A negative ILKCBSTR asks for this listing in place of the leakage record, so the two never
    // appear in the same step. The flows come from whole-stream routing, so reaches in other
    // processes' boxes are listed as well.
    if (D.ILKCBSTR < 0 && B.ICBCFL > 0 && D.IPRTSTR <= 0) {
        const bool man = D.IMANSTR > 0;
        str_out(G.IOUT, "");
        str_out(G.IOUT, std::string(12, ' ') + "LAYER      ROW     COLUMN     STREAM    REACH      FLOW INTO     FLOW INTO     "
                                           "FLOW OUT OF" + (man ? "     HEAD IN" : ""));
        str_out(G.IOUT, std::string(42, ' ') + "NUMBER    NUMBER    STREAM REACH    AQUIFER      STREAM REACH" +
                        (man ? "     STREAM" : ""));
        str_out(G.IOUT, "");
        str_out(G.IOUT, "");
        for (int L = 1; L <= D.NSTRACT; ++L) {
            std::string l = str_fmt("(6X,5I10,4X,G14.7,1X,G14.7,1X,G14.7)",
                                {D.STRLOC(1, L), D.STRLOC(2, L), D.STRLOC(3, L), D.STRLOC(4, L), D.STRLOC(5, L),
                                 D.STRLIST(10, L), D.STRLIST(11, L), D.STRLIST(9, L)});
            if (man) l += str_fmt("(2X,F9.2)", {D.STRLIST(2, L)});
            str_out(G.IOUT, l);
        }
    }
}
