// The flow model's side of the coupling with the surface-water and solute
// models: the surface-water cell tables, the levels taken in, and the river,
// drain, salt and seepage quantities handed out per coupled cell.
#include <span>
#include <string>

#include "fio_units.hpp"
#include "gv2005_comp.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2dxc1.hpp"
#include "gwf2drn7.hpp"
#include "gwf2riv7.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"

using GWFDXCMODULE::GWFDXCMODULE_DATA;

bool GV2005_GETDXCROOT(const std::string& ROOT) {
    std::string r = ROOT;
    // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased. The result is then padded or cut to 1024 characters.
    r.erase(r.find_last_not_of(' ') + 1);
    r.resize(1024, ' ');
    GWFDXCMODULE::DXCROOT = r;
    return true;
}

bool GV2005_PUTGRVKRVRIVERSTOSKIP(int IGRID, int N, std::span<const int> LIST) {
    // Checked before anything is stored, so a list that is too long leaves the previous one in
    // force. N = 0 empties the list, since NRIVSKIP says how many entries count.
    if (N > GWFDXCMODULE::kMaxRivSkip) return false;
    SGWF2DXC1PNT(IGRID);
    GWFDXCMODULE_DATA* D = GWFDXCMODULE::g;
    if (D == nullptr) return false;
    D->NRIVSKIP = N;
    for (int i = 1; i <= N; ++i) D->RIVSKIP(i) = LIST[static_cast<std::size_t>(i - 1)];
    SGWF2DXC1PSV(IGRID);
    return true;
}

bool GV2005_PUTGRVKRVNUMBEROFIDS(int IGRID, int& N) {
    SGWF2DXC1PNT(IGRID);
    if (GWFDXCMODULE::g == nullptr) return false;
    N = GWFDXCMODULE::g->NKRVLSW;
    // A grid without such cells gives false here, whereas GV2005_PUTGRVKRVPVNUMBEROFIDS accepts a
    // count of 0.
    return N > 0;
}

bool GV2005_PUTGRVKRVPVNUMBEROFIDS(int IGRID, int& N) {
    SGWF2DXC1PNT(IGRID);
    if (GWFDXCMODULE::g == nullptr) return false;
    N = GWFDXCMODULE::g->NKRVPV;
    return true;
}

// IDS must have room for the count that GV2005_PUTGRVKRVNUMBEROFIDS reports; the span is indexed
// without a bounds check.
bool GV2005_PUTGRVKRVIDS(int IGRID, std::span<int> IDS) {
    SGWF2DXC1PNT(IGRID);
    const GWFDXCMODULE_DATA* D = GWFDXCMODULE::g;
    if (D == nullptr || !D->KRVLSWID.allocated()) return false;
    for (int i = 1; i <= D->NKRVLSW; ++i) IDS[static_cast<std::size_t>(i - 1)] = D->KRVLSWID(i);
    return true;
}

// IDS must have room for the count from GV2005_PUTGRVKRVPVNUMBEROFIDS.
bool GV2005_PUTGRVKRVPVIDS(int IGRID, std::span<int> IDS) {
    SGWF2DXC1PNT(IGRID);
    const GWFDXCMODULE_DATA* D = GWFDXCMODULE::g;
    if (D == nullptr || !D->KRVPVID.allocated()) return false;
    for (int i = 1; i <= D->NKRVPV; ++i) IDS[static_cast<std::size_t>(i - 1)] = D->KRVPVID(i);
    return true;
}

bool GV2005_PUTGRVKRVCELLS(int IGRID, std::span<int> CELLS) {
    SGWF2DXC1PNT(IGRID);
    const GWFDXCMODULE_DATA* D = GWFDXCMODULE::g;
    if (D == nullptr || !D->KRVLSWIR.allocated() || !D->KRVLSWIC.allocated()) return false;
    for (int i = 1; i <= D->NKRVLSW; ++i) {
        // Three numbers per cell, in the order layer, row, column, the layer being 1. Cell 2 fills
        // elements 3, 4 and 5. CELLS therefore needs three times the number of ids, and the
        // hand-outs below read their cells in the same layout.
        const auto o = static_cast<std::size_t>(3 * (i - 1));
        CELLS[o] = 1;
        CELLS[o + 1] = D->KRVLSWIR(i);
        CELLS[o + 2] = D->KRVLSWIC(i);
    }
    return true;
}

namespace {

// Fills one level per coupled cell. ENDS(i) is the last index into POSITIONS that belongs to cell
// i, and POSITIONS gives the 1-based place in VALUES. The caller's NODATA is translated into the
// module's own kNoData.
bool take_levels(vesk::Array<float, 1>& level, std::span<const float> VALUES, int N, std::span<const int> POSITIONS,
                 std::span<const int> ENDS, float NODATA) {
    // A cell whose window is empty is not touched by the loop, so it must hold kNoData beforehand
    // and not the level of an earlier exchange.
    level.fill(GWFDXCMODULE::kNoData);
    for (int i = 1; i <= N; ++i) {
        const int first = gv2005_comp::coupling_window_start(ENDS, i);
        const int last = ENDS[static_cast<std::size_t>(i - 1)];
        // Both ends are inclusive, so a difference above 0 means several values. They are not
        // averaged: a window 2..3 leaves the value of index 3.
        if (last - first > 0) VESK_UTL::VESK_UTL_PRINTTEXT("Warning: cell received > 1 levels", 1);
        for (int j = first; j <= last; ++j) {
            const int p = gv2005_comp::coupling_position(POSITIONS, j, VALUES.size());
            const float v = VALUES[static_cast<std::size_t>(p - 1)];
            level(i) = v == NODATA ? GWFDXCMODULE::kNoData : v;
        }
    }
    return true;
}

}  // namespace

bool GV2005_GETLSWLEVELS(int IGRID, std::span<const float> VALUES, int N, std::span<const int> POSITIONS,
                         std::span<const int> ENDS, float NODATA) {
    SGWF2DXC1PNT(IGRID);
    if (GWFDXCMODULE::g == nullptr) return false;
    take_levels(GWFDXCMODULE::g->KRVLSWLEV, VALUES, N, POSITIONS, ENDS, NODATA);
    // Raised for these levels and for those of GV2005_GETPVLEVELS alike, so the flag does not tell
    // which of the two arrays changed.
    GWFDXCMODULE::g->LEVELSNEW = true;
    SGWF2DXC1PSV(IGRID);
    return true;
}

bool GV2005_GETPVLEVELS(int IGRID, std::span<const float> VALUES, int N, std::span<const int> POSITIONS,
                        std::span<const int> ENDS, float NODATA) {
    SGWF2DXC1PNT(IGRID);
    if (GWFDXCMODULE::g == nullptr) return false;
    take_levels(GWFDXCMODULE::g->KRVPVLEV, VALUES, N, POSITIONS, ENDS, NODATA);
    GWFDXCMODULE::g->LEVELSNEW = true;
    SGWF2DXC1PSV(IGRID);
    return true;
}

// ------------------------------------------------------------- hand-outs

namespace {

// The layer-1 plane of BUFCEL collects one value per column and row, nodata
// where no selected entry lies.
class Plane {
public:
    Plane(GLOBAL::GLOBAL_DATA& G, float nodata, const char* user)
        : G_(G), cells_(GLOBAL::take_cell_terms(G, user)), nodata_(nodata) {
        // Every float is exactly representable as a double, so the equality tests against nodata
        // in add and empty are exact.
        cells_->fill(static_cast<double>(nodata));
    }
    // Column first, then row, the reverse of the row, column order in the cell triplets.
    double& at(int c, int r) { return (*cells_)(c, r, 1); }
    // Turns the cell from nodata into 0, then adds v. Entries on overlap
    // cells are left to their owner: the surface-water side sums the
    // hand-outs of all processes, which would count them twice.
    void add(int c, int r, double v) {
        if (!G_.own(c, r)) return;
        double& x = at(c, r);
        // Nodata must be a value that no sum reaches, because a sum equal to it would start again
        // from 0.
        if (x == static_cast<double>(nodata_)) x = 0.0;
        x += v;
    }
    bool empty(int c, int r) { return at(c, r) == static_cast<double>(nodata_); }
    // out(i) for the requested cells, per area when asked.
    void hand_out(std::span<float> out, std::span<const int> cells, int n, bool perarea) {
        // The layer in the triplet is not looked at, since the plane is that of layer 1. A cell
        // without an entry passes nodata on undivided; otherwise a flux of 50 on a cell of 25 by
        // 20 becomes 0.1 per area. The same cell may be requested more than once.
        for (int i = 1; i <= n; ++i) {
            const auto o = static_cast<std::size_t>(3 * (i - 1));
            const int r = cells[o + 1];
            const int c = cells[o + 2];
            float v = static_cast<float>(at(c, r));
            if (v != nodata_ && perarea) v = static_cast<float>(v / (G_.DELR(c) * G_.DELC(r)));
            out[static_cast<std::size_t>(i - 1)] = v;
        }
    }

private:
    GLOBAL::GLOBAL_DATA& G_;
    GLOBAL::CellLease cells_;
    float nodata_;
};

// The count n decides, not the size of the span: with n = 0 nothing matches.
bool in_list(int s, int n, std::span<const int> list) {
    for (int k = 0; k < n; ++k) {
        if (list[static_cast<std::size_t>(k)] == s) return true;
    }
    return false;
}

// Entries of a list without the column the hand-out selects by would all
// read column 0: the input must have it.
[[noreturn]] void missing_column(const GLOBAL::GLOBAL_DATA& G, int slot, const std::string& option,
                                 const std::string& routine) {
    // The unit number of the package leads to the name of its input file, so the message names the
    // file in which the option has to be added.
    const std::string file = fio::unit_name(G.IPKUNIT(slot));
    VESK_UTL::VESK_UTL_PRINTTEXT("Error: " + routine + " needs option " + option + " in " + file, 1);
    vesk::stop(1);
}

// Points the grid and river data at IGRID and stops the run if the package or a column asked for
// is absent. Callers can therefore index by IRSUBCOL, and by IRCONCCOL if requested, without
// testing for 0. The grid pointer set here is also the one they build their Plane on.
GWFRIVMODULE::GWFRIVMODULE_DATA& rivers(int IGRID, bool subsystems, bool concentration, const char* routine) {
    SGWF2BAS7PNT(IGRID);
    SGWF2RIV7PNT(IGRID);
    if (GWFRIVMODULE::g == nullptr) {
        VESK_UTL::VESK_UTL_PRINTTEXT(std::string("Error: ") + routine + " needs the river package", 1);
        vesk::stop(1);
    }
    GWFRIVMODULE::GWFRIVMODULE_DATA& R = *GWFRIVMODULE::g;
    if (subsystems && R.IRSUBCOL == 0) missing_column(*GLOBAL::g, M_GV2005_IU::IURIV, "RSUBSYS", routine);
    if (concentration && R.IRCONCCOL == 0) missing_column(*GLOBAL::g, M_GV2005_IU::IURIV, "RCONC", routine);
    return R;
}

// The drain counterpart of rivers: the subsystem column is demanded only if the caller selects by
// it.
GWFDRNMODULE::GWFDRNMODULE_DATA& drains(int IGRID, bool subsystems, const char* routine) {
    SGWF2BAS7PNT(IGRID);
    SGWF2DRN7PNT(IGRID);
    if (GWFDRNMODULE::g == nullptr) {
        VESK_UTL::VESK_UTL_PRINTTEXT(std::string("Error: ") + routine + " needs the drain package", 1);
        vesk::stop(1);
    }
    GWFDRNMODULE::GWFDRNMODULE_DATA& D = *GWFDRNMODULE::g;
    if (subsystems && D.IDSUBCOL == 0) missing_column(*GLOBAL::g, M_GV2005_IU::IUDRN, "DSUBSYS", routine);
    return D;
}

// The package lists hold rows, columns and subsystem numbers as floats; the cast drops any
// fraction.
int ival(const vesk::Array<float, 2>& list, int v, int e) { return static_cast<int>(list(v, e)); }

}  // namespace

// Sums the river flux per cell over a choice of subsystems. Without SALT these are the reaches in
// neither list; with SALT, those in LIST2 but not in LIST1 whose concentration is not negative.
// With LIST1 = 3 and LIST2 = 7, subsystem 5 is taken without SALT, 7 with SALT and 3 in neither
// case.
bool GV2005_PUTRIVERFLUX(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA, int NLIST1,
                         std::span<const int> LIST1, int NLIST2, std::span<const int> LIST2, bool PERAREA, bool SALT) {
    GWFRIVMODULE::GWFRIVMODULE_DATA& R = rivers(IGRID, true, SALT, "gv2005_PutRiverFlux");
    Plane plane(*GLOBAL::g, NODATA, "GV2005_PUTRIVERFLUX");
    for (int e = 1; e <= R.NRIVACT; ++e) {
        const int s = ival(R.RIVLIST, R.IRSUBCOL, e);
        const bool in1 = in_list(s, NLIST1, LIST1);
        const bool in2 = in_list(s, NLIST2, LIST2);
        const bool selected = SALT ? (in2 && !in1 && R.RIVLIST(R.IRCONCCOL, e) >= 0.0f) : (!in1 && !in2);
        if (!selected) continue;
        // Columns 2 and 3 of the list are the row and the column of the reach, and its last
        // column, NRIVCOL, holds the flux.
        plane.add(ival(R.RIVLIST, 3, e), ival(R.RIVLIST, 2, e), static_cast<double>(R.RIVLIST(R.NRIVCOL, e)));
    }
    plane.hand_out(OUT, CELLS, N, PERAREA);
    return true;
}

bool GV2005_PUTDRAINFLUX(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                         bool PERAREA) {
    GWFDRNMODULE::GWFDRNMODULE_DATA& D = drains(IGRID, false, "gv2005_PutDrainFlux");
    Plane plane(*GLOBAL::g, NODATA, "GV2005_PUTDRAINFLUX");
    for (int e = 1; e <= D.NDRNACT; ++e) {
        // Every active drain counts, whatever its subsystem, so the DSUBSYS option is not required
        // here. Several drains in a cell are added up.
        plane.add(ival(D.DRNLIST, 3, e), ival(D.DRNLIST, 2, e), static_cast<double>(D.DRNLIST(D.NDRNCOL, e)));
    }
    plane.hand_out(OUT, CELLS, N, PERAREA);
    return true;
}

// Sums concentration times flux over the reaches whose subsystem is in LIST2. Unlike the other
// river hand-outs it accepts a model without rivers or subsystems: all cells then get NODATA and
// the result is still true.
bool GV2005_PUTSALTFLUX(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA, int NLIST2,
                        std::span<const int> LIST2) {
    SGWF2BAS7PNT(IGRID);
    SGWF2RIV7PNT(IGRID);
    const GWFRIVMODULE::GWFRIVMODULE_DATA* RP = GWFRIVMODULE::g;
    // Without subsystems or without a list no reach is selected.
    const bool any = RP != nullptr && RP->IRSUBCOL != 0 && NLIST2 > 0;
    // The concentration column is required only if reaches can be selected at all.
    if (any && RP->IRCONCCOL == 0) missing_column(*GLOBAL::g, M_GV2005_IU::IURIV, "RCONC", "gv2005_PutSaltFlux");
    Plane plane(*GLOBAL::g, NODATA, "GV2005_PUTSALTFLUX");
    if (any) {
        const GWFRIVMODULE::GWFRIVMODULE_DATA& R = *RP;
        for (int e = 1; e <= R.NRIVACT; ++e) {
            const float s = R.RIVLIST(R.IRSUBCOL, e);
            bool in2 = false;
            // Compared as floats, without the truncation of ival: a subsystem stored as 2.5 does
            // not match 2.
            for (int k = 0; k < NLIST2 && !in2; ++k) in2 = s == static_cast<float>(LIST2[static_cast<std::size_t>(k)]);
            if (!in2) continue;
            const float conc = R.RIVLIST(R.IRCONCCOL, e);
            // A reach without a positive concentration is passed over before add, so on its own it
            // leaves the cell at nodata and not at 0.
            if (conc <= 0.0f) continue;
            const float q = R.RIVLIST(R.NRIVCOL, e);
            // Only a negative flux, water leaving the aquifer, carries salt: concentration 2 and
            // flux -3 give -6. Any other flux adds 0, which still turns the cell from nodata into
            // 0.
            plane.add(ival(R.RIVLIST, 3, e), ival(R.RIVLIST, 2, e), q < 0.0f ? static_cast<double>(conc * q) : 0.0);
        }
    }
    plane.hand_out(OUT, CELLS, N, false);
    return true;
}

bool GV2005_PUTRIVERFLUXSUBSYS(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                               bool PERAREA, int ISUB) {
    // Subsystem numbers start at 1. A smaller number is refused before the package is looked at,
    // and OUT is left as it was.
    if (ISUB < 1) return false;
    GWFRIVMODULE::GWFRIVMODULE_DATA& R = rivers(IGRID, true, false, "gv2005_PutRiverFluxSubsys");
    Plane plane(*GLOBAL::g, NODATA, "GV2005_PUTRIVERFLUXSUBSYS");
    for (int e = 1; e <= R.NRIVACT; ++e) {
        if (ival(R.RIVLIST, R.IRSUBCOL, e) != ISUB) continue;
        plane.add(ival(R.RIVLIST, 3, e), ival(R.RIVLIST, 2, e), static_cast<double>(R.RIVLIST(R.NRIVCOL, e)));
    }
    plane.hand_out(OUT, CELLS, N, PERAREA);
    return true;
}

bool GV2005_PUTDRAINFLUXSUBSYS(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                               bool PERAREA, int ISUB) {
    if (ISUB < 1) return false;
    // Needs DSUBSYS, unlike GV2005_PUTDRAINFLUX, because column 0 would be read if the option were
    // absent.
    GWFDRNMODULE::GWFDRNMODULE_DATA& D = drains(IGRID, true, "gv2005_PutDrainFluxSubsys");
    Plane plane(*GLOBAL::g, NODATA, "GV2005_PUTDRAINFLUXSUBSYS");
    for (int e = 1; e <= D.NDRNACT; ++e) {
        if (ival(D.DRNLIST, D.IDSUBCOL, e) != ISUB) continue;
        plane.add(ival(D.DRNLIST, 3, e), ival(D.DRNLIST, 2, e), static_cast<double>(D.DRNLIST(D.NDRNCOL, e)));
    }
    plane.hand_out(OUT, CELLS, N, PERAREA);
    return true;
}

// Hands out the stage of subsystem ISUB. Stages cannot be added like fluxes, so each cell should
// have one reach of the subsystem at most; the return value tells whether that held.
bool GV2005_PUTRIVERSTAGESUBSYS(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                                int ISUB) {
    if (ISUB < 1) return false;
    GWFRIVMODULE::GWFRIVMODULE_DATA& R = rivers(IGRID, true, false, "gv2005_PutRiverStageSubsys");
    Plane plane(*GLOBAL::g, NODATA, "GV2005_PUTRIVERSTAGESUBSYS");
    bool ok = true;
    for (int e = 1; e <= R.NRIVACT; ++e) {
        if (ival(R.RIVLIST, R.IRSUBCOL, e) != ISUB) continue;
        const int c = ival(R.RIVLIST, 3, e);
        const int r = ival(R.RIVLIST, 2, e);
        // The first reach in list order keeps the cell. Two reaches with stages 1.2 and 1.5 give
        // 1.2 and a result of false, but OUT is filled all the same.
        if (plane.empty(c, r)) {
            plane.at(c, r) = static_cast<double>(R.RIVLIST(4, e));
        } else {
            ok = false;
        }
    }
    plane.hand_out(OUT, CELLS, N, false);
    return ok;
}

// Reads the seepage straight from the flow package, without a Plane, so the shared cell array is
// not taken.
bool GV2005_PUTSEEPAGEFLUX(int IGRID, std::span<float> OUT, std::span<const int> CELLS, int N, float NODATA,
                           bool PERAREA) {
    SGWF2BAS7PNT(IGRID);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // The flow below layer 1 is kept by the block-centred flow package only.
    if (G.IPKUNIT(M_GV2005_IU::IUBCF6) <= 0) {
        VESK_UTL::VESK_UTL_PRINTTEXT(
            "Error: gv2005_PutSeepageFlux needs the block-centred flow package (BCF6), which this model does not use",
            1);
        return false;
    }
    // Must come after the package test above: the module pointer is dereferenced next without a
    // null check.
    SGWF2BCF7PNT(IGRID);
    const GWFBCFMODULE::GWFBCFMODULE_DATA& B = *GWFBCFMODULE::g;
    for (int i = 1; i <= N; ++i) {
        const auto o = static_cast<std::size_t>(3 * (i - 1));
        const int l = CELLS[o];
        const int r = CELLS[o + 1];
        const int c = CELLS[o + 2];
        float v = NODATA;
        // Cells below layer 1, and all cells as long as seepage_known is false, get the caller's
        // NODATA. The package's own marker has to be caught before the division by area, after
        // which it could no longer be recognised.
        if (l == 1 && B.seepage_known && B.SEEPFLUX(c, r) != GWFBCFMODULE::SEEPFLUX_NODATA) {
            v = B.SEEPFLUX(c, r);
            if (PERAREA) v = static_cast<float>(v / (G.DELR(c) * G.DELC(r)));
        }
        OUT[static_cast<std::size_t>(i - 1)] = v;
    }
    return true;
}
