// Flow observations of drains, rivers, general heads and streams: the input
// and end-of-run comparison of every member, and the simulated equivalents at
// the end of each time step of the members that observe a package's list or
// reaches.
#include "obs2flow7.hpp"

#include <optional>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "obs2bas7.hpp"
#include "obs2flow7_internal.hpp"
#include "obs_probe.hpp"
#include "package_file.hpp"
#include "text_fields.hpp"
#include "vesk_int.hpp"
#include "vuv7mpiutl.hpp"

using obs2flow7::FLOWOBS_DATA;
using obs2flow7::Member;
using obs2flow7::ObsFlowKind;
using obs2flow7::index_of;
using obs2flow7::member;

void obs2flow7::put(int iout, std::string_view text) { listing_out::line(iout, text); }
void obs2flow7::put(int iout, std::string_view fmt, const std::vector<fio::FValue>& v) { listing_out::lines(iout, fmt, v); }

// FLOCELL holds layer, row, column, segment and reach numbers as floats next to the factor, so
// they pass through here before they are compared or used as an index.
int obs2flow7::index_of(float v) { return vesk::int_saturated(v); }

namespace {

void obs_flow_put(int iout, std::string_view text) { obs2flow7::put(iout, text); }
void obs_flow_put(int iout, std::string_view fmt, const std::vector<fio::FValue>& v) { obs2flow7::put(iout, fmt, v); }

std::string obs_flow_name12(std::string s) {
    // Both pads and cuts, so names longer than 12 characters are stored, listed and saved without
    // their tail.
    s.resize(12, ' ');
    return s;
}

void obs_flow_read_free(int in, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    // A failed read ends the run through fio::fatal, so callers use their targets without a test.
    // The text of the status code stands in when the reader leaves no message of its own.
    const int ios = fio::read_list(src, targets, &err);
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// One store of per-grid records for each kind, tied to the data pointer of that kind's module. The
// member table below holds the addresses of these stores, which is how the shared code reaches the
// right records.
grid_store::GridStore<FLOWOBS_DATA> obs_drn_records{OBSDRNMODULE::g};
grid_store::GridStore<FLOWOBS_DATA> obs_riv_records{OBSRIVMODULE::g};
grid_store::GridStore<FLOWOBS_DATA> obs_ghb_records{OBSGHBMODULE::g};
grid_store::GridStore<FLOWOBS_DATA> obs_str_records{OBSSTRMODULE::g};
grid_store::GridStore<FLOWOBS_DATA> obs_chd_records{OBSCHDMODULE::g};

}  // namespace

const Member& obs2flow7::member(ObsFlowKind k) {
    // The entries are built once and live until the program ends, so callers may keep the returned
    // reference. The initialisers are positional: a new field must be added to every entry at the
    // same place, and two neighbouring texts that change places would still compile.
    static const Member drn{ObsFlowKind::Drain,
                            " OBS2DRN7 -- OBSERVATION PROCESS (DRAIN FLOW OBSERVATIONS)",
                            " DRAIN PACKAGE OF GWF IS NOT OPEN",
                            "DRAIN",
                            "DRAIN FLOW",
                            " -- STOP EXECUTION (OBS2DRN7RP)",
                            " -- STOP EXECUTION (OBS2DRN7RP)",
                            "  -- STOP EXECUTION (OBS2DRN7SE)",
                            "DRAIN FLOW OBSERVATIONS",
                            "DRN",
                            "NFLOTIM",
                            {" HEADS AT DRAIN CELLS ARE BELOW THE BOTTOM OF THE DRAIN BED AT THE CELLS LISTED",
                             " BELOW.  THESE CONDITIONS DIMINISH THE IMPACT OF THE OBSERVATION ON ESTIMATES OF",
                             " ALL PARAMETERS EXCEPT THOSE THAT CONTROL THE HYDRAULIC CONDUCTIVITY OF THE",
                             " DRAIN BED.  (SEE TEXT FOR MORE INFORMATION)."},
                            &obs_drn_records};
    static const Member riv{ObsFlowKind::River,
                            " OBS2RIV7 -- OBSERVATION PROCESS (RIVER FLOW OBSERVATIONS)",
                            " RIVER PACKAGE OF GWF IS NOT OPEN",
                            "RIVER",
                            "RIVER FLOW",
                            " -- STOP EXECUTION (OBS2RIV7AR)",
                            " -- STOP EXECUTION (OBS2RIV7)",
                            "  -- STOP EXECUTION (OBS2RIV7SE)",
                            "RIVER FLOW OBSERVATIONS",
                            "RIV",
                            "NFLOTIM",
                            {" HEADS AT RIVER CELLS ARE BELOW THE BOTTOM OF THE RIVER BED AT THE CELLS LISTED",
                             " BELOW.  THESE CONDITIONS DIMINISH THE IMPACT OF THE OBSERVATION ON ESTIMATES OF",
                             " ALL PARAMETERS EXCEPT THOSE THAT CONTROL THE HYDRAULIC CONDUCTIVITY OF THE",
                             " RIVER BED.  (SEE TEXT FOR MORE INFORMATION)."},
                            &obs_riv_records};
    // The explanation is empty here. simulate prints those lines only once a cell counts as
    // affected, which for a member with a list takes a bed column.
    static const Member ghb{ObsFlowKind::Ghb,
                            " OBS2GHB7 -- OBSERVATION PROCESS (GHB FLOW OBSERVATIONS)",
                            " GHB PACKAGE OF GWF IS NOT OPEN",
                            "GHB",
                            "GHB FLOW",
                            " -- STOP EXECUTION (OBS2GHB7AR)",
                            " -- STOP EXECUTION (OBS2GHB7AR)",
                            "  -- STOP EXECUTION (OBS2GHB7SE)",
                            "GHB FLOW OBSERVATIONS",
                            "GHB",
                            "NFLOTIM",
                            {},
                            &obs_ghb_records};
    // Streams name their cells by segment and reach, which no grid bounds,
    // so they have no row or column stops.
    static const Member str{ObsFlowKind::Stream,
                            " OBS2STR7 -- OBSERVATION PROCESS (STREAMFLOW OBSERVATIONS)",
                            " STREAMFLOW PACKAGE OF GWF IS NOT OPEN",
                            "STREAM",
                            "STREAMFLOW",
                            "",
                            "",
                            "  -- STOP EXECUTION (OBS2STR7SE)",
                            "STREAMFLOW OBSERVATIONS",
                            "STR",
                            "NFLOTIM",
                            {"For the cells listed below, one of two conditions exist, as indicated by the",
                             " absence or presence of an asterisk (*). If the observation is being used for",
                             " parameter estimation, these conditions can diminish the impact of the",
                             " observation for some parameters.",
                             "  No *: Aquifer head at the stream cell is below, the bottom of the streambed.",
                             "  *   : Seepage to the aquifer is limited by available streamflow."},
                            &obs_str_records};
    // read_input writes its own closing error text for this kind, so the final stop text stays
    // empty; only the stop text for an invalid cell number is filled in.
    static const Member chd{ObsFlowKind::ConstantHead,
                            " OBS2CHD7 -- CONSTANT-HEAD BOUNDARY FLOW OBSERVATIONS",
                            "",
                            "CONSTANT-HEAD",
                            "BOUNDARY FLOW",
                            " -- STOP EXECUTION (OBS2CHD7AR)",
                            "",
                            "",
                            "CONSTANT HEAD FLOW OBSERVATIONS",
                            "CHD",
                            "NQTCH",
                            {},
                            &obs_chd_records};
    switch (k) {
        case ObsFlowKind::Drain:
            return drn;
        case ObsFlowKind::River:
            return riv;
        case ObsFlowKind::Ghb:
            return ghb;
        case ObsFlowKind::Stream:
            return str;
        case ObsFlowKind::ConstantHead:
            // Leaves the switch for the return below, so that the function ends in a return for
            // any value of k.
            break;
    }
    return chd;
}

namespace {

// The group counts must stay within the declared totals, which size the
// arrays, and must fill them: a group that reaches past them would write
// beyond the arrays, and observations left without input would be reported
// as if they had been read.
[[noreturn]] void count_error(int iout, const std::string& text) {
    obs_flow_put(iout, "");
    obs_flow_put(iout, " ERROR: " + text + " -- STOP EXECUTION");
    // The message is already in the listing, so USTOP gets a blank text. The callers go on as if
    // this call cannot return: the array writes after their checks rely on it.
    USTOP(" ");
}

void allocate(FLOWOBS_DATA& D) {
    // A negative total counts as 0 here and sizes an empty array. The totals in D keep their
    // values as read, and the checks in read_input compare with those.
    const int nt = D.NFLOTIM > 0 ? D.NFLOTIM : 0;
    const int nc = D.NFLOCEL > 0 ? D.NFLOCEL : 0;
    const int ng = D.NFLOGRP > 0 ? D.NFLOGRP : 0;
    D.NGRPTIM.allocate(ng);
    D.NGRPTIM.fill(0);
    D.NGRPCEL.allocate(ng);
    D.NGRPCEL.fill(0);
    D.FLOSTEP.allocate(nt);
    D.FLOSTEP.fill(0);
    D.FLOSIM.allocate(nt);
    // The zeros matter: simulate adds to FLOSIM cell by cell and does not clear it first.
    D.FLOSIM.fill(0.0f);
    D.FLOMEAS.allocate(nt);
    D.FLOMEAS.fill(0.0f);
    D.FLOINTP.allocate(nt);
    D.FLOINTP.fill(0.0f);
    D.FLOTIME.allocate(nt);
    D.FLOTIME.fill(0.0f);
    D.FLONAME.allocate(nt);
    D.FLONAME.fill(std::string(12, ' '));
    // Each column is one cell: layer, row, column and factor, or for streams segment, reach, 0 and
    // factor.
    D.FLOCELL.allocate(4, nc);
    D.FLOCELL.fill(0.0f);
}

// The first record of a member's input: the counts of groups, cells and
// observation times and the save unit, echoed and checked; sizes the arrays.
void obs_flow_read_totals(const GLOBAL::GLOBAL_DATA& G, const Member& m, int IN, FLOWOBS_DATA& D) {
    const int IOUT = G.IOUT;
    const bool chd = m.kind == ObsFlowKind::ConstantHead;
    const std::string word = m.word;
    std::string line(200, ' ');
    URDCOM(IN, IOUT, line);
    // lloc carries the position in the line from one URWORD call to the next, so the order of the
    // four calls is the order of the numbers in the record. r only fills the argument for a real
    // value.
    int lloc = 1, istart = 0, istop = 0;
    float r = 0.0f;
    URWORD(line, lloc, istart, istop, 2, D.NFLOGRP, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.NFLOCEL, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.NFLOTIM, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.IFLOSAVE, r, IOUT, IN);
    obs_flow_put(IOUT, "");
    if (chd) {
        obs_flow_put(IOUT, "(' NUMBER OF FLOW-OBSERVATION CONSTANT-HEAD-CELL GROUPS:',I5,/,"
                  "'   NUMBER OF CELLS IN CONSTANT-HEAD-CELL GROUPS......:',I5,/,"
                  "'   NUMBER OF CONSTANT-HEAD-CELL FLOWS................:',I5)",
            {D.NFLOGRP, D.NFLOCEL, D.NFLOTIM});
        if (D.NFLOTIM < 1) {
            obs_flow_put(IOUT, "  NQTCH LESS THAN OR EQUAL TO 0");
            USTOP(" ");
        }
        // The same limit as in UOBSSV, which writes nothing for a unit of 0 or below, so this
        // message and the later output agree.
        if (D.IFLOSAVE < 1) {
            obs_flow_put(IOUT, " CH OBSERVATIONS WILL NOT BE SAVED IN A FILE");
        } else {
            obs_flow_put(IOUT, "(1X,'CH OBSERVATIONS WILL BE SAVED ON UNIT...............:',I5)", {D.IFLOSAVE});
        }
    } else {
        obs_flow_put(IOUT, "(' NUMBER OF FLOW-OBSERVATION ',A,'-CELL GROUPS.....: ',I6,/,'   NUMBER OF CELLS IN ',A,"
                  "'-CELL GROUPS...........: ',I6,/,'   NUMBER OF ',A,'-CELL FLOWS.....................: ',I6)",
            {word, D.NFLOGRP, word, D.NFLOCEL, word, D.NFLOTIM});
        if (D.NFLOTIM < 1) {
            obs_flow_put(IOUT, "  NUMBER OF OBSERVATIONS LESS THAN OR EQUAL TO 0");
            USTOP(" ");
        }
        if (D.IFLOSAVE < 1) {
            obs_flow_put(IOUT, " " + word + " OBSERVATIONS WILL NOT BE SAVED IN A FILE");
        } else {
            obs_flow_put(IOUT, "(1X,A,' OBSERVATIONS WILL BE SAVED ON UNIT.........:',I7)", {word, D.IFLOSAVE});
        }
    }
    // Each group, observation time and cell takes numbers of the file
    // further on: a count beyond its bytes would only size arrays for
    // records that are not there.
    package_file::check_count_fits(D.NFLOGRP, IN, IOUT, "NFLOGRP");
    package_file::check_count_fits(D.NFLOCEL, IN, IOUT, "NFLOCEL");
    package_file::check_count_fits(D.NFLOTIM, IN, IOUT, m.count_name);
    // Comes after the checks, so that no array is sized from a count that has not passed them.
    allocate(D);
}

}  // namespace

void obs2flow7::read_input(const GLOBAL::GLOBAL_DATA& G, const Member& m, int IN, int IGRID, int IUPKG) {
    // The record is filled in place while the input is read and saved under the grid number at the
    // end, once the checks have passed.
    FLOWOBS_DATA& D = m.store->fresh(IGRID);
    // The two file names serve only the message of cell_not_listed, which tells the user where the
    // observation and the list come from.
    if (const fio::Unit* u = fio::find_unit(IN)) D.obs_file = u->name();
    if (const fio::Unit* u = IUPKG > 0 ? fio::find_unit(IUPKG) : nullptr) D.list_file = u->name();
    const int IOUT = G.IOUT;
    const bool chd = m.kind == ObsFlowKind::ConstantHead;
    const std::string word = m.word;
    obs_flow_read_totals(G, m, IN, D);

    float toffmult = 0.0f;
    // One multiplier applies to the time offsets of all groups, so it is read ahead of them: with
    // 86400 an offset of 2 becomes 172800.
    obs_flow_read_free(IN, {&toffmult});
    obs_flow_put(IOUT, "");
    obs_flow_put(IOUT, "(' OBSERVED ',A,'-CELL FLOW DATA',/,' -- TIME OFFSETS ARE MULTIPLIED BY: ',G12.5)",
        {word, toffmult});

    bool error = false;
    // n and c run on across the groups, so each group's observations and cells lie side by side in
    // the arrays. simulate finds them again from NGRPTIM and NGRPCEL alone and must walk the
    // groups in the same order.
    int n = 0;
    int c = 0;
    for (int g = 1; g <= D.NFLOGRP; ++g) {
        int ntim = 0, ncel = 0;
        obs_flow_read_free(IN, {&ntim, &ncel});
        D.NGRPTIM(g) = ntim;
        D.NGRPCEL(g) = ncel;
        obs_flow_put(IOUT, "");
        // Printed before the counts are checked, so that a stop below leaves the counts as given
        // in the listing.
        obs_flow_put(IOUT,
            chd ? "('   GROUP NUMBER: ',I3,'   BOUNDARY TYPE: ',A,'   NUMBER OF CELLS IN GROUP: ',I5,/,"
                  "'   NUMBER OF FLOW OBSERVATIONS: ',I5,//,40X,'OBSERVED',/,20X,'REFER.',12X,A,/,7X,"
                  "'OBSERVATION',2X,'STRESS',4X,'TIME',5X,'GAIN (-) OR',/,2X,'OBS#    NAME',6X,'PERIOD   OFFSET',5X,"
                  "'LOSS (+)')"
                : "('   GROUP NUMBER: ',I6,'   BOUNDARY TYPE: ',A,'   NUMBER OF CELLS IN GROUP: ',I6,/,"
                  "'   NUMBER OF FLOW OBSERVATIONS: ',I6,//,40X,'OBSERVED',/,20X,'REFER.',13X,A,/,7X,"
                  "'OBSERVATION',2X,'STRESS',4X,'TIME',5X,'GAIN (-) OR',14X,/,2X,'OBS#    NAME',6X,"
                  "'PERIOD   OFFSET',5X,'LOSS (+)')",
            {g, std::string(m.btype), ncel, ntim, std::string(m.title)});
        // Held in 64 bits until they are known to fit the totals: the
        // magnitude of the most negative count, or a count added to those
        // before it, passes every int.
        const bool marked = ncel < 0;
        const long long cells = marked ? -static_cast<long long>(ncel) : ncel;
        if (ntim < 0) {
            count_error(IOUT, "GROUP " + std::to_string(g) + " GIVES A NEGATIVE NUMBER OF OBSERVATION TIMES");
        }
        // Tested before the loops write. With a total of 5 and two groups of 3, the second group
        // gives 3 + 3 = 6 and stops the run while the arrays are still untouched by it.
        if (static_cast<long long>(n) + ntim > D.NFLOTIM) {
            count_error(IOUT, "THE GROUPS HOLD MORE OBSERVATION TIMES THAN " + std::string(m.count_name) + " (" +
                                  std::to_string(D.NFLOTIM) + ")");
        }
        if (c + cells > D.NFLOCEL) {
            count_error(IOUT, "THE GROUPS HOLD MORE CELLS THAN NFLOCEL (" + std::to_string(D.NFLOCEL) + ")");
        }
        // The sign is dropped only now that the count is known to fit an int. From here on NGRPCEL
        // is a plain length, as simulate needs it for its loop bounds and its test for dry cells.
        if (marked) D.NGRPCEL(g) = ncel = static_cast<int>(cells);
        for (int t = 1; t <= ntim; ++t) {
            ++n;
            std::string name;
            int irefsp = 0;
            float toffset = 0.0f;
            obs_flow_read_free(IN, {&name, &irefsp, &toffset, &D.FLOMEAS(n)});
            D.FLONAME(n) = obs_flow_name12(name);
            obs_flow_put(IOUT, chd ? "(1X,I5,1X,A12,2X,I4,2X,G11.4,1X,G11.4)" : "(I6,1X,A12,2X,I4,2X,G11.4,1X,G11.4)",
                {n, D.FLONAME(n), irefsp, toffset, D.FLOMEAS(n)});
            // The argument 1 is NOFIRST, which moves an observation in a transient first step to
            // the end of that step. FLOSTEP receives the number of steps before the observation's
            // step and FLOINTP its position in that step; both must be set before simulate asks
            // which observations are due.
            UOBSTI(D.FLONAME(n), IOUT, G.ISSPER, G.ISIMTYP, G.NPER, G.NTSTEP, irefsp, D.FLOSTEP(n), G.PERLEN,
                   D.FLOINTP(n), toffset, toffmult, G.TSMULT, 1, D.FLOTIME(n));
        }
        obs_flow_put(IOUT, "");
        if (m.kind == ObsFlowKind::Stream) {
            obs_flow_put(IOUT, "     SEGMENT  REACH    FACTOR");
            for (int k = 1; k <= ncel; ++k) {
                ++c;
                // A stream cell has three numbers in the input: segment, reach and factor. The
                // factor goes to row 4, where the other members have it too, so simulate can apply
                // it without regard to the kind.
                obs_flow_read_free(IN, {&D.FLOCELL(1, c), &D.FLOCELL(2, c), &D.FLOCELL(4, c)});
                // The factor is still read from the record, and then replaced.
                if (marked) D.FLOCELL(4, c) = 1.0f;
                obs_flow_put(IOUT, "(4X,F8.0,F6.0,F9.2)", {D.FLOCELL(1, c), D.FLOCELL(2, c), D.FLOCELL(4, c)});
                // Row 3 has no meaning for a stream, but simulate converts it along with the
                // others, so it holds a defined value.
                D.FLOCELL(3, c) = 0.0f;
            }
            continue;
        }
        obs_flow_put(IOUT, "       LAYER  ROW  COLUMN    FACTOR");
        for (int k = 1; k <= ncel; ++k) {
            ++c;
            obs_flow_read_free(IN, {&D.FLOCELL(1, c), &D.FLOCELL(2, c), &D.FLOCELL(3, c), &D.FLOCELL(4, c)});
            // For constant heads a factor of 0 is taken as 1. For the other members a 0 stays, and
            // the cell then adds nothing to the simulated flow.
            if (marked || (chd && D.FLOCELL(4, c) == 0.0f)) D.FLOCELL(4, c) = 1.0f;
            obs_flow_put(IOUT, "(4X,F8.0,F6.0,F7.0,F9.2)", {D.FLOCELL(1, c), D.FLOCELL(2, c), D.FLOCELL(3, c), D.FLOCELL(4, c)});
            const int lay = index_of(D.FLOCELL(1, c));
            const int row = index_of(D.FLOCELL(2, c));
            const int col = index_of(D.FLOCELL(3, c));
            // Rows and columns are held against the bounds from obs_probe, since the input gives
            // numbers of the whole grid. The layer is checked only for constant heads; for the
            // list members a wrong layer finds no entry in simulate and stops the run there.
            const bool bad = col < 1 || col > obs_probe::grid_cols(G) || row < 1 || row > obs_probe::grid_rows(G) ||
                             (chd && (lay < 1 || lay > G.NLAY));
            if (bad) {
                obs_flow_put(IOUT, "");
                obs_flow_put(IOUT, std::string(" ROW OR COLUMN NUMBER INVALID") + m.rc_stop);
                obs_flow_put(IOUT, "");
                // Reading goes on after a bad cell, so that one run lists all of them; the stop
                // follows after the last group.
                error = true;
            }
        }
    }
    // Too many were stopped inside the loop, so a difference here means that the groups hold fewer
    // than declared. As NFLOTIM is at least 1, input without any group ends here as well.
    if (n != D.NFLOTIM) {
        count_error(IOUT, "THE GROUPS HOLD " + std::to_string(n) + " OBSERVATION TIMES, BUT " +
                              std::string(m.count_name) + " IS " + std::to_string(D.NFLOTIM));
    }
    if (c != D.NFLOCEL) {
        count_error(IOUT, "THE GROUPS HOLD " + std::to_string(c) + " CELLS, BUT NFLOCEL IS " +
                              std::to_string(D.NFLOCEL));
    }
    if (error) {
        obs_flow_put(IOUT, "");
        if (chd) {
            obs_flow_put(IOUT, " ERROR:  SEE ABOVE FOR ERROR MESSAGE AND \"STOP EXECUTION\" (OBS2CHD7AR)");
        } else {
            obs_flow_put(IOUT, " ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)");
            obs_flow_put(IOUT, m.final_stop);
        }
        USTOP(" ");
    }
    // Reached only with accepted input.
    obs_probe::master_file(D.IFLOSAVE);
    m.store->save(IGRID);
}

namespace {

void allocate_read(const GLOBAL::GLOBAL_DATA& G, ObsFlowKind k, int IN, int IUPKG, int IGRID) {
    const Member& m = member(k);
    const int IOUT = G.IOUT;
    obs_flow_put(IOUT, "");
    obs_flow_put(IOUT, m.banner);
    obs_flow_put(IOUT, " VERSION 1.0");
    obs_flow_put(IOUT, "(' INPUT READ FROM UNIT ',I4)", {IN});
    // Unit 0 means that the observed package is not in use. The test comes before any input is
    // read, because there would be no list or reaches to compare the cells with.
    if (IUPKG == 0) {
        obs_flow_put(IOUT, "");
        obs_flow_put(IOUT, m.off);
        USTOP(" ");
    }
    read_input(G, m, IN, IGRID, IUPKG);
}

// The stop of an observation cell that the package's list does not hold:
// the listing has the table above; the console names the observation, its
// file and the file of the list.
[[noreturn]] void cell_not_listed(const Member& m, const FLOWOBS_DATA& D, int n, const std::string& cell) {
    USTOP("OBSERVATION " + text_fields::trim(D.FLONAME(n)) + " OF FILE " + D.obs_file + ": " + cell + " IS NOT IN THE " +
          m.word + " LIST OF FILE " + D.list_file);
}

// The stream reach of an observation cell, found from the search position p
// on (as the list members do); stops the run when no active reach matches.
int obs_flow_find_reach(const flow_obs::StreamReaches& S, const Member& m, const FLOWOBS_DATA& D, int IOUT, int c,
                        int g, int n, int& p) {
    const int seg = index_of(D.FLOCELL(1, c));
    const int rch = index_of(D.FLOCELL(2, c));
    // The search is circular and tries each reach at most once. With 5 reaches and p = 3 the order
    // is 4, 5, 1, 2, 3; a p of 0 begins at reach 1. With no reaches the loop is skipped and the
    // run stops below.
    for (int step = 1; step <= S.count; ++step) {
        p = p + 1 > S.count ? 1 : p + 1;
        int s = 0, r = 0;
        S.numbers(p, s, r);
        // p is also updated for the caller, so the search for the next cell begins behind this
        // reach.
        if (s == seg && r == rch) return p;
    }
    obs_flow_put(IOUT, "(' CELL ',I6,' OF ',A,' OBSERVATION CELL GROUP',I5,/,' NOT FOUND IN CELLS LISTED FOR ',"
              "A,' PACKAGE',/,' OBSERVATION NAME:',A,/,' STREAM SEGMENT AND REACH:',2I8,/,A)",
        {c, std::string(m.word), g, std::string(m.word), D.FLONAME(n), seg, rch, std::string(m.nf_stop)});
    cell_not_listed(m, D, n, "SEGMENT " + std::to_string(seg) + ", REACH " + std::to_string(rch));
}

// How a cell's flow came about, for the report of affected cells.
enum class ObsFlowAffected { No, BelowBed, LimitedByStreamflow };

// Flow from reach p into its cell with head h, from the flows the stream
// budget of this step left in the reach: the seepage the head drives
// through the bed, held at the bed bottom, unless the reach loses all that
// flows into it.
float obs_flow_reach_seepage(const flow_obs::StreamReaches& S, int p, double h, ObsFlowAffected& why) {
    using W = flow_obs::StreamReaches;
    const float qin = S.value(p, W::kFlowIn);
    const float leak = S.value(p, W::kLeakage);
    // Covers a reach with no flow too: with qin = 0 and leak = 0 the result is 0, and the cell is
    // reported as limited by streamflow.
    if (leak >= qin) {
        why = ObsFlowAffected::LimitedByStreamflow;
        return qin;
    }
    const double cond = S.value(p, W::kConductance);
    const double bot = S.value(p, W::kBedBottom);
    // A reach with no inflow gets this far only when it gains water, that is when leak is
    // negative. The top of the bed then takes the place of the stage.
    const double stage = qin > 0.0f ? S.value(p, W::kStage) : S.value(p, W::kBedTop);
    // Once the head is at or below the bed bottom it no longer changes the flow. With conductance
    // 2, stage 10, bottom 8 and head 5 the flow is 2 x (10 - 8) = 4, not 2 x (10 - 5) = 10.
    if (h <= bot) {
        why = ObsFlowAffected::BelowBed;
        return static_cast<float>(cond * (stage - bot));
    }
    why = ObsFlowAffected::No;
    // Positive from the stream to the aquifer: with conductance 2 and stage 10, a head of 9 gives
    // 2 and a head of 12 gives -4.
    return static_cast<float>(cond * (stage - h));
}

// Simulated equivalents of the observations due at the end of this step.
// B is the observed list of a list member, S the reaches of the stream
// member.
void simulate(const GLOBAL::GLOBAL_DATA& G, ObsFlowKind k, int IGRID, const flow_obs::BoundaryList& b,
              const flow_obs::StreamReaches& S) {
    const Member& m = member(k);
    const bool stream = k == ObsFlowKind::Stream;
    // The record must exist by now, which takes an earlier read_input for this grid: the result of
    // find is used without a test.
    m.store->point(IGRID);
    FLOWOBS_DATA& D = *m.store->find(IGRID);
    if (D.NFLOGRP < 1) return;
    const int IOUT = G.IOUT;
    // The count must already include the step that just ended, so the head observations'
    // end-of-step call has to come before this one.
    const int s = obs2bas7::steps_done();
    // In a partitioned run each process adds the cells it owns; whether all
    // cells of an observation are dry is known once the processes' counts
    // are added, after the walk.
    const bool par = obs_probe::partitioned();
    std::vector<double> dry_counts;
    std::vector<int> dry_groups;
    bool explained = false;
    // Last observation and last cell of the groups before g. If the first group has 2 times and 4
    // cells, the second starts at observation 3 and cell 5.
    int n0 = 0;
    int c0 = 0;
    for (int g = 1; g <= D.NFLOGRP; ++g) {
        for (int n = n0 + 1; n <= n0 + D.NGRPTIM(g); ++n) {
            const std::optional<float> due = time_weight(D, n, s);
            // An empty result means that this step does not contribute to the observation, so its
            // cells are not walked at all.
            if (!due) continue;
            const float w = *due;
            // Starts anew for each observation, so the first search begins at entry 1; within the
            // observation it carries over from cell to cell.
            int p = 0;
            int naffected = 0;
            int ndry = 0;
            for (int c = c0 + 1; c <= c0 + D.NGRPCEL(g); ++c) {
                const int id1 = index_of(D.FLOCELL(1, c));
                const int id2 = index_of(D.FLOCELL(2, c));
                const int id3 = index_of(D.FLOCELL(3, c));
                int lay = id1;
                int row = 0;
                int col = 0;
                if (stream) {
                    // Every process routes the whole stream; the reach's
                    // owner adds its flow.
                    obs_flow_find_reach(S, m, D, IOUT, c, g, n, p);
                    if (!S.cell(p, lay, col, row)) continue;
                } else {
                    // A cell of another process is that process's to add;
                    // the list and the grid hold this process's own columns
                    // and rows.
                    if (!obs_probe::owned(G, id3, id2, col, row)) continue;
                    // The search goes on from the entry after the previous
                    // cell's, so cells listed in list order cost one
                    // comparison.
                    bool found = false;
                    for (int step = 1; step <= b.nact; ++step) {
                        // Since the search moves on before it compares, a cell named twice in a
                        // row can match two entries: if the list holds it at 2 and 4, the first
                        // search finds 2 and the second 4.
                        p = p + 1 > b.nact ? 1 : p + 1;
                        const auto& L = *b.list;
                        if (static_cast<int>(L(1, p)) == lay && static_cast<int>(L(2, p)) == row &&
                            static_cast<int>(L(3, p)) == col) {
                            found = true;
                            break;
                        }
                    }
                    if (!found) {
                        obs_flow_put(IOUT, "(' CELL ',I6,' OF ',A,' OBSERVATION CELL GROUP',I5,/,' NOT FOUND IN CELLS LISTED FOR ',"
                                  "A,' PACKAGE',/,' OBSERVATION NAME:',A,/,' CELL LAYER, ROW, AND COLUMN:',3I8,/,A)",
                            {c, std::string(m.word), g, std::string(m.word), D.FLONAME(n), lay, id2, id3,
                             std::string(m.nf_stop)});
                        cell_not_listed(m, D, n,
                                        "CELL (" + std::to_string(lay) + "," + std::to_string(id2) + "," +
                                            std::to_string(id3) + ")");
                    }
                }
                // An inactive cell adds no flow and is only counted. The test has to wait until
                // the search is done, so that a cell absent from the list stops the run even when
                // it is dry.
                if (G.IBOUND(col, row, lay) == 0) {
                    ++ndry;
                    continue;
                }
                ObsFlowAffected why = ObsFlowAffected::No;
                float q = 0.0f;
                if (stream) {
                    q = obs_flow_reach_seepage(S, p, G.HNEW(col, row, lay), why);
                } else {
                    // List members take the rate the package left in its list, so the budget of
                    // this step must have been computed. The comparison with the bed only marks
                    // the cell for the report and does not change q.
                    q = (*b.list)(b.rate_col, p);
                    if (b.bed_col > 0 && G.HNEW(col, row, lay) <= static_cast<double>((*b.list)(b.bed_col, p))) {
                        why = ObsFlowAffected::BelowBed;
                    }
                }
                // Adds one cell's share for this step: a flow of -6 with time weight 0.25 and
                // factor 0.5 contributes -0.75. Since it is a sum over cells and calls, a second
                // call for the same step would count the flow twice.
                D.FLOSIM(n) += q * w * D.FLOCELL(4, c);
                if (why == ObsFlowAffected::No) continue;
                // The rest of the loop only reports. The explanation appears once per call, ahead
                // of the first affected cell, and the observation's own heading once per
                // observation, so steps without affected cells print nothing.
                if (!explained) {
                    obs_flow_put(IOUT, "");
                    for (const char* l : m.explanation) obs_flow_put(IOUT, l);
                    explained = true;
                }
                if (naffected == 0) {
                    obs_flow_put(IOUT, "");
                    obs_flow_put(IOUT, "(' OBS# ',I6,', ID ',A,', TIME STEP ',I5)", {n, D.FLONAME(n), s});
                    obs_flow_put(IOUT, stream ? "   SEGMENT REACH" : "    LAYER   ROW  COLUMN");
                }
                ++naffected;
                if (!stream) {
                    obs_flow_put(IOUT, "(3I7)", {lay, id2, id3});
                } else if (why == ObsFlowAffected::LimitedByStreamflow) {
                    obs_flow_put(IOUT, "(' *',I5,I7)", {id1, id2});
                } else {
                    obs_flow_put(IOUT, "(2I7)", {id1, id2});
                }
            }
            if (naffected > 0) {
                obs_flow_put(IOUT, "(I7,' OF THE',I7,' CELLS USED TO SIMULATE THE GAIN OR LOSS ARE',/,22X,'AFFECTED.')",
                    {naffected, D.NGRPCEL(g)});
            }
            if (par) {
                // Added for each due observation, even when ndry is 0. Which observations are due
                // follows from input that all processes share, so the vectors have the same length
                // and order everywhere and can be summed entry by entry.
                dry_counts.push_back(ndry);
                dry_groups.push_back(g);
            } else if (ndry == D.NGRPCEL(g)) {
                obs_flow_put(IOUT, " ALL CELLS INCLUDED IN THIS OBSERVATION ARE DRY");
            }
        }
        // Moved on only after all times of the group, because each of its observations uses the
        // same cells.
        n0 += D.NGRPTIM(g);
        c0 += D.NGRPCEL(g);
    }
    // Stands outside the loops so that all processes take part, including those that own none of
    // the cells. In a run that is not partitioned the vector is empty and the messages were
    // written above.
    obs_probe::sum(dry_counts);
    for (std::size_t i = 0; i < dry_counts.size(); ++i) {
        // With counts of 2 and 1 from two processes and a group of 3 cells, the sum 3 shows that
        // the whole group is dry, which neither process could tell alone.
        if (static_cast<int>(dry_counts[i]) == D.NGRPCEL(dry_groups[i])) {
            obs_flow_put(IOUT, " ALL CELLS INCLUDED IN THIS OBSERVATION ARE DRY");
        }
    }
}

}  // namespace

void obs2flow7::report(const GLOBAL::GLOBAL_DATA& G, ObsFlowKind k, int IGRID) {
    const Member& m = member(k);
    m.store->point(IGRID);
    // FLOSIM is summed in place below, so the report belongs after the last simulate call and
    // before release.
    FLOWOBS_DATA& D = *m.store->find(IGRID);
    const int IOUT = G.IOUT;
    // Each process holds the sums of its own cells.
    obs_probe::sum(D.FLOSIM);
    obs_flow_put(IOUT, " ");
    obs_flow_put(IOUT, std::string(" ") + m.table);
    obs_flow_put(IOUT, " OBSERVATION       OBSERVED           SIMULATED");
    obs_flow_put(IOUT, std::string(" ") + "  NAME              VALUE              VALUE" + "             DIFFERENCE");
    obs_flow_put(IOUT, " " + std::string(68, '-'));
    double sum = 0.0;
    for (int n = 1; n <= D.NFLOTIM; ++n) {
        // Observed minus simulated, so a positive difference means that the simulated value is too
        // low. The square is formed in single precision and only the sum is kept in double.
        const float d = D.FLOMEAS(n) - D.FLOSIM(n);
        sum += static_cast<double>(d * d);
        obs_flow_put(IOUT, "(1X,A,1P3G20.11)", {D.FLONAME(n), D.FLOMEAS(n), D.FLOSIM(n), d});
    }
    obs_flow_put(IOUT, " ");
    obs_flow_put(IOUT, "(1X,'SUM OF SQUARED DIFFERENCE:',1PE15.5)", {sum});
    // The last argument leaves out the header line. The file has the simulated value first and the
    // observed one second, the reverse of the table above.
    if (obs_probe::writes_files()) UOBSSV(D.IFLOSAVE, D.NFLOTIM, D.FLOSIM, D.FLOMEAS, D.FLONAME, 0);
}

void obs2flow7::release(ObsFlowKind k, int IGRID) { member(k).store->release(IGRID); }

void OBS2DRN7AR(int IN, int IUPKG, int IGRID) { allocate_read(*GLOBAL::g, ObsFlowKind::Drain, IN, IUPKG, IGRID); }
// The empty reaches are a placeholder: simulate reads them only for the stream kind. For rivers
// and general heads it is the same.
void OBS2DRN7SE(int IGRID, const flow_obs::BoundaryList& LIST) {
    simulate(*GLOBAL::g, ObsFlowKind::Drain, IGRID, LIST, {});
}
void OBS2DRN7OT(int IGRID) { report(*GLOBAL::g, ObsFlowKind::Drain, IGRID); }
// Must come last for a grid, since the end-of-step and report calls both need the record.
void OBS2DRN7DA(int IGRID) { release(ObsFlowKind::Drain, IGRID); }
void OBS2RIV7AR(int IN, int IUPKG, int IGRID) { allocate_read(*GLOBAL::g, ObsFlowKind::River, IN, IUPKG, IGRID); }
void OBS2RIV7SE(int IGRID, const flow_obs::BoundaryList& LIST) {
    simulate(*GLOBAL::g, ObsFlowKind::River, IGRID, LIST, {});
}
void OBS2RIV7OT(int IGRID) { report(*GLOBAL::g, ObsFlowKind::River, IGRID); }
void OBS2RIV7DA(int IGRID) { release(ObsFlowKind::River, IGRID); }
void OBS2GHB7AR(int IN, int IUPKG, int IGRID) { allocate_read(*GLOBAL::g, ObsFlowKind::Ghb, IN, IUPKG, IGRID); }
void OBS2GHB7SE(int IGRID, const flow_obs::BoundaryList& LIST) {
    simulate(*GLOBAL::g, ObsFlowKind::Ghb, IGRID, LIST, {});
}
void OBS2GHB7OT(int IGRID) { report(*GLOBAL::g, ObsFlowKind::Ghb, IGRID); }
void OBS2GHB7DA(int IGRID) { release(ObsFlowKind::Ghb, IGRID); }
void OBS2STR7AR(int IN, int IUPKG, int IGRID) { allocate_read(*GLOBAL::g, ObsFlowKind::Stream, IN, IUPKG, IGRID); }
// The reverse of the list members: the boundary list is empty here, and simulate does not look at
// it for streams.
void OBS2STR7SE(int IGRID, const flow_obs::StreamReaches& REACHES) {
    simulate(*GLOBAL::g, ObsFlowKind::Stream, IGRID, {}, REACHES);
}
void OBS2STR7OT(int IGRID) { report(*GLOBAL::g, ObsFlowKind::Stream, IGRID); }
void OBS2STR7DA(int IGRID) { release(ObsFlowKind::Stream, IGRID); }

