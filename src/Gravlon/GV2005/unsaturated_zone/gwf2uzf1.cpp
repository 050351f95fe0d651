// Unsaturated-zone flow package: per-grid records and the allocate-and-read
// phase (options, the first item, the areal extent and the members; the
// soil arrays and gages come from their own files).
#include "gwf2uzf1.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "fio_input_place.hpp"
#include "grid_store.hpp"
#include "gwf2areal7_internal.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2uzf1_internal.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "parutl7.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_int.hpp"

namespace {

using GWFUZFMODULE::GWFUZFMODULE_DATA;
using gwf2uzf1::input_stop;
using gwf2uzf1::say;
using gwf2uzf1::uzf_plane;
using text_fields::iw;

// The store is built on GWFUZFMODULE::g, the pointer through which the rest of the package and
// outside users reach the current grid's record, so this file gets, saves, selects and releases
// records only through it.
grid_store::GridStore<GWFUZFMODULE_DATA> uzf_records{GWFUZFMODULE::g};

}  // namespace

namespace gwf2uzf1 {

// Receiving layer of a column as the formulate and budget steps find it: 0
// for none. With NUZTOP 1 the top layer takes the water in both steps.
int receiving_layer(const GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, int c, int r) {
    // IUZEXT carries a sign: options 1 and 2 accept a negative entry as well as a positive one. A
    // cell takes water only with IBOUND above 0, so a constant-head cell (below 0) gives 0.
    const int v = U.IUZEXT(c, r);
    if (U.NUZTOP == 1) return (v != 0 && G.IBOUND(c, r, 1) > 0) ? 1 : 0;
    if (U.NUZTOP == 2) {
        const int a = std::abs(v);
        // The range test stands before the IBOUND lookup, so a layer number of 0 or beyond NLAY
        // never indexes the array. An entry of -3 in a grid of 5 layers looks at layer 3.
        return (a >= 1 && a <= G.NLAY && G.IBOUND(c, r, a) > 0) ? a : 0;
    }
    if (U.NUZTOP == 3) {
        // Option 3 ignores IUZEXT and walks down from the top. Inactive cells (0) are passed over,
        // but a constant head ends the search: IBOUND 0, 0, 1 gives layer 3, while 0, -1, 1 gives
        // 0.
        for (int l = 1; l <= G.NLAY; ++l) {
            const int ib = G.IBOUND(c, r, l);
            if (ib > 0) return l;
            if (ib < 0) return 0;
        }
    }
    return 0;
}

}  // namespace gwf2uzf1

void SGWF2UZF1PSV(int IGRID) { uzf_records.save(IGRID); }

void SGWF2UZF1PNT(int IGRID) { uzf_records.point(IGRID); }

void GWF2UZF1DA(int IGRID, water_link::WaterLink& W) {
    uzf_records.release(IGRID);
    // connect_runoff put the addresses of the record's own UZSEGRO and UZLAKRO into the link. They
    // must go together with the record, or the link would keep pointing at released arrays.
    W.runoff = {};
}

void INITARRAY(int N, float VALUE, std::span<double> ARRAY) {
    // Both N and the span's size bound the loop, so a count larger than the array writes no
    // further than its end, and a count of 0 or less writes nothing.
    for (int i = 0; i < N && i < static_cast<int>(ARRAY.size()); ++i) ARRAY[static_cast<std::size_t>(i)] = VALUE;
}

namespace {

// Tries the option word at the position reached; a word that does not match
// leaves the position where it was.
bool uzf_option(std::string& line, int& lloc, const std::string& word, int in, int iout) {
    // URWORD advances the position it is given, so it works on a copy; lloc takes the new position
    // only after a match, which lets the next option be tried on the same word.
    int at = lloc;
    int istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    URWORD(line, at, istart, istop, 1, n, r, iout, in);
    // istart and istop are 1-based and inclusive, so a word in columns 1 to 10 starts at offset 0
    // with length 10. The bounds are tested first because an empty word has no valid substring.
    if (istop >= istart && istart >= 1 &&
        line.compare(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1), word) == 0 &&
        static_cast<std::size_t>(istop - istart + 1) == word.size()) {
        lloc = at;
        return true;
    }
    return false;
}

// The options line (SPECIFYTHTR, SPECIFYTHTI, NOSURFLEAK) before the first
// item; returns the line that holds the first item.
std::string read_options(GWFUZFMODULE_DATA& U, int IN, int iout) {
    std::string line(gwf2areal7::kLine, ' ');
    URDCOM(IN, iout, line);
    int np = 0, mxl = 0;
    UPARLSTAL(IN, iout, line, np, mxl);

    // The options are tried in one fixed order, each from where the last match ended. SPECIFYTHTI
    // NOSURFLEAK sets both; in the reverse order the word after NOSURFLEAK is not looked at.
    int lloc = 1;
    bool any = false;
    if (uzf_option(line, lloc, "SPECIFYTHTR", IN, iout)) {
        // With this flag read_water_contents reads THTR, and read_areal_arrays leaves out the step
        // that derives it from the specific yield.
        U.ITHTROPT = 1;
        any = true;
        say(iout, "");
        say(iout, " RESIDUAL WATER CONTENT (THTR) WILL BE READ ");
        say(iout, " AND USED FOR THE FIRST TRANSIENT STRESS PERIOD");
        say(iout, "");
    } else {
        lloc = 1;
        say(iout, "");
        say(iout, " RESIDUAL WATER CONTENT (THTR) WILL BE ");
        say(iout, " CALCULATED AS THE DIFFERENCE BETWEEN THTS AND SY");
        say(iout, "");
    }
    if (uzf_option(line, lloc, "SPECIFYTHTI", IN, iout)) {
        U.ITHTIOPT = 1;
        any = true;
        say(iout, "");
        say(iout, " INITIAL WATER CONTENT (THTI) WILL BE READ ");
        say(iout, " FOR THE FIRST SS OR TR STRESS PERIOD");
        say(iout, "");
    } else {
        say(iout, "");
        say(iout, " INITIAL WATER CONTENT (THTI) WILL BE ");
        say(iout, " CALCULATED BASED ON THE SS INFILTRATION RATE");
        say(iout, "");
    }
    if (uzf_option(line, lloc, "NOSURFLEAK", IN, iout)) {
        U.INOSURF = 1;
        any = true;
        say(iout, "");
        say(iout, " SURFACE LEAKAGE WILL NOT BE SIMULATED ");
        say(iout, "");
    }
    // A matched option means this line was an options line, so the first item is on the next one.
    // Without a match the line already is the first item and must be returned as it is, or its
    // values would be lost.
    if (any) URDCOM(IN, iout, line);
    return line;
}

// The first item: recharge option, flow and runoff options, budget units,
// the wave counts, the gage count and the depression depth.
void read_first_item(GWFUZFMODULE_DATA& U, std::string& line, int IN, int iout) {
    vuv7mpiutl::Words h{line, iout, IN};
    U.NUZTOP = h.next_int();
    U.IUZFOPT = h.next_int();
    U.IRUNOPT = h.next_int();
    U.IETOPT = h.next_int();
    U.IUZBUD1 = h.next_int();
    U.IUZBUD2 = h.next_int();
    U.IUZBUD2IN = U.IUZBUD2;
    U.IUZBUD1IN = U.IUZBUD1;
    // The two wave counts stand in the file only when IUZFOPT is above 0; otherwise the gage count
    // follows IUZBUD2 directly. The value 1 also carries such a run past the zero-wave test in
    // first_item_usable.
    U.NTRAIL = 1;
    U.NSETS2 = 1;
    if (U.IUZFOPT > 0) {
        U.NTRAIL = h.next_int();
        U.NSETS2 = h.next_int();
    }
    U.NUZGAGES = h.next_int();
    U.DEPRDEPTH = h.next_real();
    // A depth of zero, a negative one or a tiny one is raised to 1e-6, so later steps find a
    // positive depression depth.
    if (U.DEPRDEPTH < 1.0e-6f) U.DEPRDEPTH = 1.0e-6f;
    // Every gage takes a line of the file further on.
    package_file::check_count_fits(U.NUZGAGES, IN, iout, "NUZGAGES");
    package_file::check_output_unit(U.IUZBUD1, IN, iout, "THE UZF BUDGET FILE (IUZFCB1)");
    package_file::check_output_unit(U.IUZBUD2, IN, iout, "THE UZF BUDGET FILE (IUZFCB2)");
}

// Whether the first item leaves the package active; an unusable one says
// why in the listing and switches the package off.
bool first_item_usable(GWFUZFMODULE_DATA& U, bool bcf, int iout) {
    // Writes the reasons between blank lines and returns false, so each refusal below is a single
    // return; GWF2UZF1AR then sets the unit number to 0.
    auto off = [&](std::initializer_list<std::string> lines) {
        say(iout, "");
        for (const std::string& l : lines) say(iout, l);
        say(iout, "");
        return false;
    };
    if (U.IUZFOPT > 2) {
        return off({" VERTICAL FLOW IN VADOSE ZONE IS ACTIVE AND IUZFOPT IS NOT 1 OR 2 ",
                    " PLEASE CHECK INPUT  --  SETTING UZF PACKAGE TO INACTIVE"});
    }
    // This case only informs and carries on: without unsaturated flow the package still handles
    // recharge, so it is not switched off here.
    if (U.IUZFOPT <= 0) {
        say(iout, "");
        say(iout, " UNSATURATED FLOW IN VADOSE ZONE IS IGNORED ");
        say(iout, "RECHARGE TO GROUND WATER IS EQUAL TO SPECIFIED INFILTRATION RATE MINUS REJECTED RECHARGE");
        say(iout, "***WARNING*** IUZFOPT IS ZERO. UNSATURATED  ");
        say(iout, "VARIABLES, EPS, THTS, and THTI ARE NOT READ. ");
        say(iout, "IF ET IS ACTIVE EXTWC IS NOT READ.");
        say(iout, "");
    }
    // The absolute value matters because -2 passes both tests above. With 2 the vertical
    // conductivity is taken from LPF or HUF cells, which a BCF run does not have.
    if (std::abs(U.IUZFOPT) == 2 && bcf) {
        return off({"BCF PACKAGE IS ACTIVE AND IUZFOPT = " + iw(U.IUZFOPT, 5) + " -- ",
                    " ABSOLUTE VALUE OF IUZFOPT MUST EQUAL 1 FOR BCF  --  SETTING UZF PACKAGE TO INACTIVE"});
    }
    if (U.NTRAIL < 0) {
        say(iout, "");
        say(iout, " NUMBER OF TRAILING WAVES IS LESS THAN ZERO");
        say(iout, " --SETTING NTRAIL TO A POSITIVE VALUE");
        say(iout, "");
        // -2147483648 has no opposite in an int: it stays, and the count of
        // waves below refuses it (where it is used).
        if (U.NTRAIL != std::numeric_limits<int>::min()) U.NTRAIL = -U.NTRAIL;
    }
    if (U.NTRAIL == 0) {
        return off({" VERTICAL FLOW IN VADOSE ZONE IS ACTIVE AND NUMBER OF TRAILING WAVES IS ZERO  -- ",
                    " PLEASE CHECK INPUT  --  SETTING UZF PACKAGE TO INACTIVE"});
    }
    // The floor has to be applied before read_extent, which sizes the wave lists from NSETS2.
    if (U.IUZFOPT > 0 && U.NSETS2 < 20) {
        say(iout, "");
        say(iout, " VERTICAL FLOW THROUGH UNSATURATED ZONE IS ACTIVE AND NUMBER OF WAVE SETS IS LESS THAN 20--  "
                  "RESETTING THE NUMBER OF WAVE SETS TO BE 20");
        say(iout, "");
        U.NSETS2 = 20;
    }
    return true;
}

// The areal extent (IUZEXT) and the sizes it gives the wave lists.
void read_extent(GWFUZFMODULE_DATA& U, int IN, int iout) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    U.IUZEXT.allocate(nc, nr);
    U.IUZEXT.fill(0);
    U2DINT(uzf_plane(U.IUZEXT), " AREAL EXTENT OF UZ FLOW", nr, nc, 0, IN, iout);
    // Taken directly after the array is read, while the last input place is still that of IUZEXT;
    // both stops below report it.
    const fio::InputPlace ext_at = fio::last_input_place();

    const bool waves = U.IUZFOPT == 1 || U.IUZFOPT == 2;
    if (waves) {
        U.NUZACT = 0;
        // Only positive entries count as columns with a wave list: extents 2, 0, -1, 1 give NUZACT
        // 2.
        for (const int v : U.IUZEXT) U.NUZACT += v > 0 ? 1 : 0;
        // Widened to 64 bits before the addition and the product. 20 sets with 15 trailing waves
        // give 21 * 15 = 315, but 50000 of each give 2500050000, which an int cannot hold and
        // which stops the run.
        const long long waves_max = (static_cast<long long>(U.NSETS2) + 1) * U.NTRAIL;
        if (waves_max > 2147483647LL || waves_max < -2147483647LL) {
            input_stop(iout, "NSETS OF " + std::to_string(U.NSETS2) + " AND NTRAIL OF " + std::to_string(U.NTRAIL) +
                                 " GIVE MORE WAVES THAN THIS PROGRAM HOLDS", ext_at);
        }
        U.NWAVMAX = static_cast<int>(waves_max);
        U.NUZCOL = nc;
        U.NUZROW = nr;
    } else {
        // Without waves the soil and wave arrays shrink to a single column. That holds because
        // read_areal_arrays reads the water contents as full planes only when IUZFOPT is above 0.
        U.NUZACT = 1;
        U.NWAVMAX = 1;
        U.NUZCOL = 1;
        U.NUZROW = 1;
    }
    U.NUZGAGDIM = std::max(U.NUZGAGES, 1);

    // A layer number beyond the grid names no layer at all.
    if (U.NUZTOP == 1 || U.NUZTOP == 2 || U.NUZTOP == 3) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                // The sign is dropped in a wider type, since the lowest int has no positive
                // counterpart. With 3 layers, -3 passes and -4 stops the run. An illegal NUZTOP
                // skips this check and is stopped later by report_recharge_option.
                if (vesk::wide_abs(U.IUZEXT(c, r)) > G.NLAY) {
                    const std::string msg = "IUZEXT OF " + std::to_string(U.IUZEXT(c, r)) + " AT ROW " +
                                            std::to_string(r) + ", COLUMN " + std::to_string(c) +
                                            " NAMES NO LAYER OF THE GRID (" + std::to_string(G.NLAY) + " LAYERS)";
                    input_stop(iout, msg, ext_at);
                }
            }
        }
    }
}

// Every other member, with its extents.
void allocate_members(GWFUZFMODULE_DATA& U, int nc, int nr) {
    const int nw = U.NWAVMAX + 1;
    // At least one list is allocated even when no column has a positive extent, so the arrays
    // never have a zero extent.
    const int nact = std::max(U.NUZACT, 1);
    U.CATCHTIME.allocate(nw);
    U.CATCHMARK.allocate(nw);
    U.IWAVWK.allocate(nw);
    U.IWAVWK.fill(0);
    U.IUZGAGE.allocate(4, U.NUZGAGDIM);
    U.IUZGAGE.fill(0);
    U.NWAVES.allocate(U.NUZCOL, U.NUZROW);
    U.NWAVES.fill(1);
    U.IUZCELL.allocate(2, U.NUZCELL);
    for (int r = 1; r <= nr; ++r) {
        for (int c = 1; c <= nc; ++c) {
            // Cells are numbered along the rows: with 5 columns, row 2, column 3 is cell (2 - 1) *
            // 5 + 3 = 8. The table's size, NUZCELL, must be set before this call.
            const int i = (r - 1) * nc + c;
            U.IUZCELL(1, i) = r;
            U.IUZCELL(2, i) = c;
        }
    }
    for (auto* a : {&U.UZWTRAILF, &U.UZWTRAILN}) {
        a->allocate(nw, nact);
        a->fill(0);
    }
    for (auto* a : {&U.WTRAILF, &U.WTRAILN}) {
        a->allocate(nw);
        a->fill(0);
    }
    for (auto* a : {&U.UZSEEP, &U.UZEXCESS, &U.UZVKS, &U.UZREJECT, &U.UZETDEM, &U.UZEXTDEP, &U.UZFLBOT, &U.UZETVOL,
                    &U.UZGWET}) {
        a->allocate(nc, nr);
        a->fill(0.0f);
    }
    // The soil arrays follow NUZCOL and NUZROW, unlike the full-grid arrays above, so they may be
    // indexed by grid column and row only when the wave option is on.
    for (auto* a : {&U.EPS, &U.THTS, &U.THTI, &U.THTR, &U.EXTWC}) {
        a->allocate(U.NUZCOL, U.NUZROW);
        a->fill(0.0f);
    }
    U.UZBUDCUM.allocate(5);
    U.UZBUDCUM.fill(0.0);
    U.UZBUDSTEP.allocate(7);
    U.UZBUDSTEP.fill(0.0);
    for (auto* a : {&U.UZRECH, &U.UZINFOLD, &U.UZWTOLD}) {
        a->allocate(nc, nr);
        a->fill(0.0);
    }
    for (auto* a : {&U.UZSTORE, &U.UZSTCHG}) {
        a->allocate(U.NUZCOL, U.NUZROW);
        a->fill(0.0);
    }
    for (auto* a : {&U.UZWDEPTH, &U.UZWTHETA, &U.UZWSPEED, &U.UZWFLUX}) {
        a->allocate(nw, nact);
        a->fill(0.0);
    }
    for (auto* a : {&U.WDEPTH, &U.WTHETA, &U.WSPEED, &U.WFLUX}) {
        a->allocate(nw);
        a->fill(0.0);
    }
    U.UZCELLCUM.allocate(nc, nr, 7);
    U.UZCELLCUM.fill(0.0);
    U.UZTOTRO = 0.0f;
}

void report_recharge_option(const GWFUZFMODULE_DATA& U, int iout) {
    if (U.NUZTOP == 1) {
        say(iout, " OPTION 1 -- RECHARGE IN UZF TO TOP LAYER ONLY ");
    } else if (U.NUZTOP == 2) {
        say(iout, " OPTION 2 -- RECHARGE IN UZF TO SPECIFIED NODE IN EACH VERTICAL COLUMN");
    } else if (U.NUZTOP == 3) {
        say(iout, " OPTION 3 -- RECHARGE IN UZF TO HIGHEST ACTIVE NODE IN EACH VERTICAL COLUMN");
    } else {
        say(iout, "ILLEGAL RECHARGE OPTION CODE IN UZF (NUZTOP = " + iw(U.NUZTOP, 5) + ") -- SIMULATION ABORTING");
        USTOP(" ");
    }
}

// Runoff reaches the segments and lakes that the stream and lake packages
// of the grid declared; other targets would lose it.
void connect_runoff(GWFUZFMODULE_DATA& U, water_link::WaterLink& W, int iout) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const struct {
        int nss, nlakes;
    } t{W.segments.nss, W.lakes.nlakes};
    // Sized for at least one target, so both arrays exist and can be published even in a grid
    // without streams or lakes.
    U.UZSEGRO.allocate(std::max(t.nss, 1));
    U.UZSEGRO.fill(0.0f);
    U.UZLAKRO.allocate(std::max(t.nlakes, 1));
    U.UZLAKRO.fill(0.0f);
    W.runoff = {.to_segment = &U.UZSEGRO, .to_lake = &U.UZLAKRO};
    // The guard is needed for the indexing too: IUZRUN covers the grid only when runoff is routed,
    // and is a single element otherwise.
    if (U.IRUNOPT > 0) {
        int lost = 0;
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                const int tg = U.IUZRUN(c, r);
                if (U.IUZEXT(c, r) == 0) continue;
                // With 4 segments a target of 5 is lost, and so is any segment when the stream
                // package has no unit. Lakes are negative: -3 is lost with 2 lakes. Target 0 names
                // nothing and is not counted. The entries themselves stay unchanged.
                if (tg > 0 && (tg > t.nss || G.IPKUNIT(M_GV2005_IU::IUSFR) <= 0)) ++lost;
                if (tg < 0 && (tg < -t.nlakes || G.IPKUNIT(M_GV2005_IU::IULAK) <= 0)) ++lost;
            }
        }
        if (lost > 0) {
            say(iout, "");
            say(iout, " ***WARNING*** " + std::to_string(lost) +
                          " COLUMN(S) ROUTE OVERLAND RUNOFF TO A STREAM SEGMENT OR LAKE THAT DOES NOT EXIST;");
            say(iout, " THEIR RUNOFF LEAVES THE MODEL");
        }
    }
}

}  // namespace

// The order of the calls matters: the first item gives the options, read_extent turns them into
// sizes, allocate_members uses those sizes, and the areal arrays are then read into the allocated
// members.
void GWF2UZF1AR(int& IN, const layer_cells::Cells& FLOW, int IGRID, water_link::WaterLink& W) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    GWFUZFMODULE_DATA& U = uzf_records.fresh();
    U.IUZLAY.allocate(nc, nr);
    U.NUZCELL = nc * nr;
    U.NUZNODES = nc * nr * G.NLAY;

    say(iout, "");
    say(iout, " UZF1 -- UNSATURATED FLOW PACKAGE, VERSION 1.4");
    say(iout, "         INPUT READ FROM UNIT" + iw(IN, 3));

    std::string line = read_options(U, IN, iout);
    read_first_item(U, line, IN, iout);
    if (!first_item_usable(U, FLOW.flow == layer_cells::Flow::Bcf, iout)) {
        // IN is a reference, so the caller sees the package switched off. The return comes before
        // the runoff is published and the record is saved under the grid.
        IN = 0;
        return;
    }
    read_extent(U, IN, iout);
    allocate_members(U, nc, nr);
    report_recharge_option(U, iout);
    gwf2uzf1::read_areal_arrays(U, IN, FLOW);
    if (U.NUZGAGES > 0) gwf2uzf1::read_gages(U, IN);

    if (G.ITMUNI == 0 || G.LENCODE == 0) {
        listing_out::list(iout, {"****Units are undefined. This may cause unfortunate results when using Portek****"});
    }

    const bool vertical_k = FLOW.flow == layer_cells::Flow::Lpf || FLOW.flow == layer_cells::Flow::Huf;
    // With IUZFOPT 1 the conductivity read from the package's own file stands. The call can set
    // IUZEXT to 0 in columns without conductivity, so it precedes connect_runoff, which skips
    // those columns in its count.
    if (vertical_k && U.IUZFOPT != 1 && U.IUZFOPT != -1) gwf2uzf1::SGWF2UZF1VKS(U, FLOW);
    connect_runoff(U, W, iout);

    SGWF2UZF1PSV(IGRID);
}
