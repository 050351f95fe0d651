#include "text_fields.hpp"
#include "rdrs_fsplit.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "osd.hpp"
#include "osd_open.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using FSPLITMODULE::FSPLITMODULE_DATA;
using FSPLITMODULE::g;

// The table recorded per grid; a grid's copy and the current table are
// usually the same object.
grid_store::GridStore<FSPLITMODULE_DATA> tables{FSPLITMODULE::g};

void new_table() {
    using namespace FSPLITMODULE;
    FSPLITMODULE_DATA* t = &tables.fresh();
    t->NSPLIT = 0;
    t->SPLUNIT.allocate(MXSPLIT);
    t->SPLFNAME.allocate(MXSPLIT);
    t->SPLFORM.allocate(MXSPLIT);
    t->SPLACCESS.allocate(MXSPLIT);
    t->SPLSTATUS.allocate(MXSPLIT);
    t->SPLACTION.allocate(MXSPLIT);
    t->SPLLIMIT.allocate(MXSPLIT);
    t->SPLCOUNT.allocate(MXSPLIT);
    t->SPLMODE.allocate(MXSPLIT);
    t->SPLNLAY.allocate(MXSPLIT);
    t->SPLLAYSEL.allocate(MXSPLIT, 1);
    t->SPLNOLAYWARNED.allocate(MXSPLIT);
}

using text_fields::iw;

// A line of an error report for the console and the listing: to the listing
// unit when it is open (the stop that follows shows the report on the
// console too, once), else to the console.
void console_and_listing(int IOUT, const std::string& line) {
    vuv7mpiutl::listing_line(IOUT > 0 && fio::is_open(IOUT) ? IOUT : 0, line);
}

// Next integer word of LINE, conversion errors silent (a non-number is 0).
int next_int_silent(std::string& LINE, int& LLOC, int IN) {
    int istart = 0;
    int istop = 0;
    int n = 0;
    float r = 0.0f;
    URWORD(LINE, LLOC, istart, istop, 2, n, r, -1, IN);
    return n;
}

void warn_unit_not_found() { fio::write_line(6, fio::list_record({"WARNING. SAVE BUDGET unit number not found."})); }

}  // namespace

namespace fsplit {

std::string numbered_name(std::string_view FNAME, int N) {
    char num[16];
    std::snprintf(num, sizeof num, ".%03d", N);
    return text_fields::rtrim_pad(FNAME) + num;
}

int unit_mode(int IU) {
    if (g == nullptr) return 0;
    int mode = 0;
    for (int i = 1; i <= g->NSPLIT; ++i) {
        if (g->SPLUNIT(i) == IU) mode = g->SPLMODE(i);
    }
    return mode;
}

}  // namespace fsplit

void FSPLITINIT(int IU, std::string& FNAME, std::string_view FORM, std::string_view ACCESS,
                std::string_view STATUS, std::string_view ACTION, float SPLITSIZE, std::string_view MODE) {
    using namespace FSPLITMODULE;
    if (g == nullptr) new_table();

    // The table has room for MXSPLIT entries; the name file must not ask for more.
    if (g->NSPLIT >= MXSPLIT) {
        USTOP("CANNOT REGISTER FILE " + text_fields::rtrim_pad(FNAME) + " ON UNIT " + std::to_string(IU) +
              ": MORE THAN " + std::to_string(MXSPLIT) + " SPLIT, RASTER OR NC OUTPUT FILES");
    }

    const int n = ++g->NSPLIT;
    g->SPLUNIT(n) = IU;
    g->SPLFNAME(n) = cfn::field(FNAME, LENFNAME);
    g->SPLFORM(n) = cfn::field(FORM, 20);
    g->SPLACCESS(n) = cfn::field(ACCESS, 20);
    g->SPLSTATUS(n) = cfn::field(STATUS, 7);
    g->SPLACTION(n) = cfn::field(ACTION, 20);
    g->SPLLIMIT(n) = SPLITSIZE;
    g->SPLCOUNT(n) = 1;
    g->SPLNLAY(n) = 0;
    g->SPLNOLAYWARNED(n) = 0;

    const std::string_view mode = cfn::text(MODE);
    if (mode == "size") {
        g->SPLMODE(n) = SPLMODE_SIZE;
        const std::string name = fsplit::numbered_name(g->SPLFNAME(n), 1);
        if (static_cast<int>(name.size()) > LENFNAME) {
            USTOP("SPLIT FILE NAME TOO LONG (MORE THAN " + std::to_string(LENFNAME - 4) +
                  " CHARACTERS BEFORE THE PIECE NUMBER): " + name);
        }
        // A blank-padded name field keeps its length; a plain name grows.
        const std::size_t len = std::max(FNAME.size(), name.size());
        FNAME = name;
        FNAME.resize(len, ' ');
    } else if (mode == "vgf") {
        g->SPLMODE(n) = SPLMODE_VGF;
    } else if (mode == "nc") {
        g->SPLMODE(n) = SPLMODE_NC;
    } else {
        g->SPLMODE(n) = 0;
    }
}

void SPLITFILES(int IOUT, int IGRID) {
    using namespace FSPLITMODULE;
    FSPLITPNT(IGRID);
    if (g == nullptr) return;

    for (int i = 1; i <= g->NSPLIT; ++i) {
        if (g->SPLMODE(i) != SPLMODE_SIZE) continue;
        const int iu = g->SPLUNIT(i);
        if (!fio::is_open(iu)) continue;

        // 64-bit size; a failed query leaves -1, which never exceeds a limit.
        std::array<std::int64_t, 13> statb{};
        OSD_FSTAT(iu, statb);
        if (static_cast<double>(statb[7]) <= static_cast<double>(g->SPLLIMIT(i))) continue;

        if (g->SPLCOUNT(i) >= MXSPLCOUNT) {
            console_and_listing(IOUT, "");
            console_and_listing(IOUT, " *** SPLIT FILE " + text_fields::rtrim_pad(g->SPLFNAME(i)) + " ON UNIT " + iw(iu, 5) +
                                          " HAS REACHED ITS LAST PIECE NUMBER " + std::to_string(MXSPLCOUNT));
            console_and_listing(IOUT, "  -- STOP EXECUTION (SPLITFILES)");
            USTOP(" ");
        }

        fio::close(iu);
        g->SPLCOUNT(i) += 1;
        const std::string name = fsplit::numbered_name(g->SPLFNAME(i), g->SPLCOUNT(i));

        // Per-process names in a parallel run, as for the first piece, so no
        // process writes into another's file. The listing unit carries no
        // action word.
        std::string options = text_fields::rtrim_pad(g->SPLSTATUS(i)) + "," + text_fields::rtrim_pad(g->SPLFORM(i)) + "," + text_fields::rtrim_pad(g->SPLACCESS(i));
        if (iu != IOUT) options += "," + text_fields::rtrim_pad(g->SPLACTION(i));
        options += ",MPI";
        const int ios = OSD_OPEN2(iu, 0, name, options);
        if (ios != 0) {
            const std::string action = iu == IOUT ? std::string(20, ' ') : g->SPLACTION(i);
            console_and_listing(IOUT, "");
            console_and_listing(IOUT, " *** ERROR OPENING FILE \"" + cfn::field(name, LENFNAME) + "\" ON UNIT " +
                                          iw(iu, 5));
            console_and_listing(IOUT, "       SPECIFIED FILE STATUS: " + g->SPLSTATUS(i));
            console_and_listing(IOUT, "       SPECIFIED FILE FORMAT: " + g->SPLFORM(i));
            console_and_listing(IOUT, "       SPECIFIED FILE ACCESS: " + g->SPLACCESS(i));
            console_and_listing(IOUT, "       SPECIFIED FILE ACTION: " + action);
            console_and_listing(IOUT, "  -- STOP EXECUTION (FSPLITINIT)");
            USTOP(" ");
        }
    }

    FSPLITPSV(IGRID);
}

void SPLITBUDGET(int /*IDUM1*/, std::string& LINE, int& LLOC, int NLAY, int /*IOUT*/, int /*IDUM2*/, int IN,
                 int IKIND) {
    using namespace FSPLITMODULE;
    int iu = 0;
    if (IKIND == 1) {
        iu = next_int_silent(LINE, LLOC, IN);
    } else if (IKIND == 2) {
        SGWF2BAS7PNT(1);
        iu = GWFBASMODULE::g->IHSVUN;
    }
    if (iu < 1 || g == nullptr) return;

    int idx = 0;
    for (int i = 1; i <= g->NSPLIT; ++i) {
        if (g->SPLUNIT(i) == iu) {
            idx = i;
            break;
        }
    }
    if (idx == 0) {
        warn_unit_not_found();
        return;
    }

    // The layer selection is kept with grid 1's table.
    FSPLITPNT(1);
    if (idx > g->NSPLIT) return;

    bool any_selection = false;
    for (int i = 1; i <= g->NSPLIT; ++i) any_selection = any_selection || g->SPLNLAY(i) != 0;
    if (!any_selection) g->SPLLAYSEL.allocate(g->NSPLIT, std::max(NLAY, 1));
    g->SPLNLAY(idx) = NLAY;

    for (;;) {
        const int k = next_int_silent(LINE, LLOC, IN);
        if (k < 1 || k > NLAY || k > g->SPLLAYSEL.extent(2)) break;
        g->SPLLAYSEL(idx, k) = 1;
    }

    FSPLITPSV(1);
}

void SPLITGETIUIDX(int IU, int& IDX) {
    IDX = 0;
    if (g != nullptr) {
        for (int i = 1; i <= g->NSPLIT; ++i) {
            if (g->SPLUNIT(i) == IU) {
                IDX = i;
                return;
            }
        }
    }
    warn_unit_not_found();
}

void FSPLITPNT(int IGRID) {
    // A grid without a table leaves the current one in place.
    if (tables.held(IGRID)) tables.point(IGRID);
}

void FSPLITPSV(int IGRID) {
    if (FSPLITMODULE::g != nullptr) tables.save(IGRID);
}

void FSPLITNULL(int IGRID) {
    tables.release(IGRID);
    FSPLITMODULE::g = nullptr;
}
