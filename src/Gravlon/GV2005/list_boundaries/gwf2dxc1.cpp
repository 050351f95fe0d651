// Data-exchange package: input, surface-water levels to river stages and
// drain elevations, exchange fluxes in the cell equations and the budget.
#include "gwf2dxc1.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cfn_search.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2bnd_loop.hpp"
#include "listing_out.hpp"
#include "osd.hpp"
#include "text_fields.hpp"
#include "vdfmodule.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_sort.hpp"
#include "vuv7mpiutl.hpp"

using GWFDXCMODULE::GWFDXCMODULE_DATA;

namespace {

grid_store::GridStore<GWFDXCMODULE_DATA> dxc_records{GWFDXCMODULE::g};

constexpr const char* kDxcBudLabel = "      DXC FLUXES";

[[noreturn]] void input_stop(int in, const std::string& what) {
    vesk::stop(1, "Error in data-exchange input " + fio::unit_name(in) + ": " + what);
}

// One list-directed read from unit in; a failed read ends the run naming
// the file and the record.
void read_items(int in, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    const int ios = fio::read_list(src, targets);
    if (ios != 0) fio::fatal(in, ios);
}

// A record already taken from unit in, then the unit's further records: a
// list-directed read that starts on a record read ahead.
class ReadAheadSource final : public fio::RecordSource {
public:
    ReadAheadSource(int in, std::string_view first) : unit_(in), first_(first) {}
    int next_record(std::string& line) override {
        if (used_) return unit_.next_record(line);
        used_ = true;
        line.assign(first_);
        return fio::IOS_OK;
    }
    std::string source_name() const override { return unit_.source_name(); }
    long long record_number() const override { return unit_.record_number(); }

private:
    fio::UnitRecordSource unit_;
    std::string_view first_;
    bool used_ = false;
};

// The leading items of a record when they are plain integers of at most
// nine digits, each ending at a blank or the record's end: what a
// list-directed read makes of them (the rest of the record is dropped).
// False for anything else, which the list-directed read itself must judge.
bool plain_ints(std::string_view rec, std::span<int> out) {
    std::size_t p = 0;
    for (int& v : out) {
        while (p < rec.size() && rec[p] == ' ') ++p;
        bool neg = false;
        if (p < rec.size() && (rec[p] == '-' || rec[p] == '+')) neg = rec[p++] == '-';
        const std::size_t b = p;
        int x = 0;
        while (p < rec.size() && rec[p] >= '0' && rec[p] <= '9' && p - b < 9) x = 10 * x + (rec[p++] - '0');
        if (p == b || (p < rec.size() && rec[p] != ' ')) return false;
        v = neg ? -x : x;
    }
    return true;
}

// One exchange element (layer, row, column, id): a list-directed read from
// unit in (open on UNIT), with the common record of four plain integers
// decoded directly where the record stands in the unit's buffer (SPILL
// holds one the buffer does not hold whole).
void read_element(fio::Unit& unit, int in, std::string& spill, int& lay, int& row, int& col, int& id) {
    std::string_view rec;
    if (const int ios = unit.read_record_view(rec, spill); ios != 0) fio::fatal(in, ios);
    std::array<int, 4> v{};
    if (plain_ints(rec, v)) {
        lay = v[0];
        row = v[1];
        col = v[2];
        id = v[3];
        return;
    }
    ReadAheadSource src(in, rec);
    if (const int ios = fio::read_list(src, {&lay, &row, &col, &id}); ios != 0) fio::fatal(in, ios);
}

// The cells of a grid as the elements' serving cells read them.
struct GridCells {
    const int* ib;
    int plane, size;
    explicit GridCells(const GLOBAL::GLOBAL_DATA& G)
        : ib(G.IBOUND.data()), plane(G.NUMCOL * G.NUMROW), size(G.NUMCOL * G.NUMROW * G.NLAY) {}
    int serving(int o) const { return gwf2dxc1::serving_offset(ib, o, plane, size); }
};

// The exchange element as a source of its serving cell (its own cell, or
// the highest active one below it): the flux handed in, whatever the head.
// The serving cell lies in the element's column, so the element's row and
// column (cell) still say which process books it.
struct ExchangeTerm {
    const GWFDXCMODULE_DATA& D;
    GridCells grid;
    // Views taken once: read through D, an element that skips its flux
    // would leave the flux array's address to be read again by the next.
    vesk::Array<int, 1>::ConstView cells = D.DXCCELL.view();
    vesk::Array<float, 1>::ConstView flx = D.DXCFLX.view();
    bool out_of_service(int l) const { return cells(l) < 0 || flx(l) == GWFDXCMODULE::kNoData; }
    bnd::Cell cell(int l) const { return {D.DXCIL(l), D.DXCIR(l), D.DXCIC(l)}; }
    vesk::index_t offset(int l) const { return grid.serving(cells(l)); }
    bnd::Coef coef(int l, double) const { return {0.0f, flx(l)}; }
    double rate(int l, double) const { return static_cast<double>(flx(l)); }
};

// The global cell (col, row) as a cell of this process's grid; false when it
// lies outside this process's box and its overlap. Every process reads the
// whole file and keeps its own part.
bool dxc_local_cell(const GLOBAL::GLOBAL_DATA& G, const vuv7mpi::Partition& part, int& col, int& row) {
    return part.to_local(col, row) && col >= 1 && col <= G.NUMCOL && row >= 1 && row <= G.NUMROW;
}

// The exchange element with variable density: the flux as a mass rate.
struct DensityExchangeTerm {
    const GWFDXCMODULE_DATA& D;
    const VDFMODULE::VDFMODULE_DATA& V;
    GridCells grid;
    bool out_of_service(int l) const { return D.DXCCELL(l) < 0 || D.DXCFLX(l) == GWFDXCMODULE::kNoData; }
    bnd::Cell cell(int l) const { return {D.DXCIL(l), D.DXCIR(l), D.DXCIC(l)}; }
    vesk::index_t offset(int l) const { return grid.serving(D.DXCCELL(l)); }
    float density(int l) const {
        return D.DXCFLX(l) >= 0.0f ? V.DENSEREF : V.DENSE.data()[offset(l)];
    }
    bnd::Coef coef(int l, double) const { return {0.0f, D.DXCFLX(l) * density(l)}; }
    double rate(int l, double) const { return static_cast<double>(D.DXCFLX(l)) * static_cast<double>(density(l)); }
};

// The density forms run only with the variable-density package set up.
const VDFMODULE::VDFMODULE_DATA& dxc_density_data(const char* routine) {
    if (VDFMODULE::g == nullptr) {
        vesk::stop(1, std::string(routine) + ": the variable-density package holds no data");
    }
    return *VDFMODULE::g;
}

// The surface-water cell file of the KORVEL section.
void read_surface_water_cells(GWFDXCMODULE_DATA& D, int in, const GLOBAL::GLOBAL_DATA& G,
                              const vuv7mpi::Partition& part) {
    std::string name;
    if (const int ios = fio::unit(in).read_record(name); ios != 0) fio::fatal(in, ios);
    name.erase(name.find_last_not_of(" \t") + 1);
    name.erase(0, name.find_first_not_of(" \t"));
    std::string root = GWFDXCMODULE::DXCROOT;
    root.erase(root.find_last_not_of(' ') + 1);
    if (!root.empty() && name.front() != '/' && name.front() != '\\') {
        VESK_UTL::VESK_UTL_REL_TO_ABS(root, name);
        if (name.rfind("./", 0) != 0 && name.rfind("../", 0) != 0 && name.front() != '/') name = root + "/" + name;
    }

    const int lun = CFN_GETLUN(10, 99);
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    if (const int ios = fio::open(lun, name, spec); ios != 0) {
        vesk::stop(2, "Error opening surface-water cell file " + name + " named in " + fio::unit_name(in) + ": " +
                          fio::ios_text(ios));
    }
    std::string header;
    if (const int ios = fio::unit(lun).read_record(header); ios != 0) fio::fatal(lun, ios);

    for (;;) {
        int icol = 0;
        int irow = 0;
        int lswid = 0;
        int pvid = 0;
        float dlev = 0.0f;
        fio::UnitRecordSource src(lun);
        if (fio::read_list(src, {&icol, &irow, &lswid, &pvid, &dlev}) != 0) break;
        // Records outside this process's box and its overlap (in a serial
        // run: off the grid) belong to no cell here.
        if (!dxc_local_cell(G, part, icol, irow)) continue;
        if (D.NKRVLSW >= D.NKRVREC) {
            fio::close(lun);
            input_stop(in, "the surface-water cell file " + name + " holds more records than the " +
                               std::to_string(D.NKRVREC) + " declared");
        }
        D.NKRVLSW += 1;
        D.KRVLSWIC(D.NKRVLSW) = icol;
        D.KRVLSWIR(D.NKRVLSW) = irow;
        D.KRVLSWID(D.NKRVLSW) = lswid;
        D.KRVDLEV(D.NKRVLSW) = dlev;
        if (pvid > 0) {
            D.NKRVPV += 1;
            D.KRVPVIC(D.NKRVPV) = icol;
            D.KRVPVIR(D.NKRVPV) = irow;
            D.KRVPVID(D.NKRVPV) = pvid;
        }
    }
    fio::close(lun);
    D.KRVLEV.allocate(G.NUMCOL, G.NUMROW);
    D.KRVLEV.fill(GWFDXCMODULE::kNoData);
}

}  // namespace

void SGWF2DXC1PSV(int IGRID) { dxc_records.save(IGRID); }
void SGWF2DXC1PNT(int IGRID) { dxc_records.point(IGRID); }

namespace {

// Line 1: the largest number of elements and the budget unit.
void read_first_line(int IN, int IOUT, GWFDXCMODULE_DATA& D) {
    std::string line(256, ' ');
    {
        std::string rec;
        if (const int ios = fio::unit(IN).read_record(rec); ios != 0) fio::fatal(IN, ios);
        line = vuv7mpiutl::field(rec, 256);
    }
    int lloc = 1;
    int i1 = 0;
    int i2 = 0;
    float r = 0.0f;
    URWORD(line, lloc, i1, i2, 2, D.MXDXC, r, IOUT, IN);
    URWORD(line, lloc, i1, i2, 2, D.IDXCCB, r, IOUT, IN);
    // The word reader gives 0 for a word that is not there: a line 1 of one
    // number would save no budget, and a lost line 1 would take the count
    // of elements for the largest number of them.
    if (i1 >= static_cast<int>(line.size())) {
        input_stop(IN, "line 1 gives the largest number of elements but no budget unit (IDXCCB): " +
                           text_fields::trim(line));
    }
}

}  // namespace

void GWF2DXC1AR(int IN, int IGRID, const vuv7mpi::Partition& PART, const sw_levels::Levels& RIVERS) {
    SGWF2BAS7PNT(IGRID);
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;

    listing_out::line(G.IOUT, "");
    listing_out::line(G.IOUT, listing_out::edit("(9X,A,I4)", {" DXC -- Data eXChange PACKAGE, VERSION 1, 29 june 2011 INPUT READ FROM UNIT", IN}));

    GWFDXCMODULE_DATA& D = dxc_records.fresh(IGRID);
    read_first_line(IN, G.IOUT, D);

    // The elements appended for ids held by partner processes need room
    // beyond the file's own records.
    std::vector<gwf2dxc1::PartnerList> partners;
    if (gwf2dxc1::partner_lists) partners = gwf2dxc1::partner_lists();
    const int file_cap = D.MXDXC;
    for (const gwf2dxc1::PartnerList& p : partners) D.MXDXC += static_cast<int>(p.ids.size());

    const int cap = std::max(D.MXDXC, 0);
    D.DXCID.allocate(cap);
    D.DXCIC.allocate(cap);
    D.DXCIR.allocate(cap);
    D.DXCIL.allocate(cap);

    int n = 0;
    read_items(IN, {&n});
    std::string rec;
    fio::Unit& in_unit = fio::unit(IN);
    for (int e = 1; e <= n; ++e) {
        int lay = 0;
        int row = 0;
        int col = 0;
        int id = 0;
        read_element(in_unit, IN, rec, lay, row, col, id);
        if (e == 1) {
            D.MNDXCID = id;
            D.MXDXCID = id;
        } else {
            D.MNDXCID = std::min(D.MNDXCID, id);
            D.MXDXCID = std::max(D.MXDXCID, id);
        }
        // A layer beyond the grid would put the flux in no cell at all (or
        // in memory that is no cell).
        if (lay < 0 || lay > G.NLAY) {
            input_stop(IN, "element " + std::to_string(e) + " has layer " + std::to_string(lay) + ", outside 0 to " +
                               std::to_string(G.NLAY));
        }
        // A cell outside this process's box and overlap (off the grid in a
        // serial run) is dropped; a kept one in the overlap is marked by its
        // negated id: its own process books it.
        if (!dxc_local_cell(G, PART, col, row)) continue;
        if (!PART.owns(col, row)) id = -id;
        // The first value of line 1 bounds the file's records; the room
        // added for partner ids is theirs.
        if (D.NDXC >= file_cap) {
            listing_out::line(G.IOUT, " ERROR, Not enough elements allocated for DXC package.");
            vesk::stop(11, "ERROR, Not enough elements allocated for DXC package (" + fio::unit_name(IN) + ")",
                       {fio::unit_name(IN)});
        }
        D.NDXC += 1;
        D.DXCIC(D.NDXC) = col;
        D.DXCIR(D.NDXC) = row;
        D.DXCIL(D.NDXC) = lay;
        D.DXCID(D.NDXC) = id;
    }
    const std::string count = fio::list_record({D.NDXC, "elements found for this model"});
    listing_out::line(G.IOUT, count);
    VESK_UTL::VESK_UTL_PRINTTEXT(count, 1);

    if (!partners.empty()) gwf2dxc1::append_cross_process(D, partners);
    gwf2dxc1::set_cell_offsets(D, G.NUMCOL, G.NUMROW);

    // No flux has been handed in yet: every element is skipped until one is.
    D.DXCFLX.allocate(std::max(D.NDXC, 1));
    D.DXCFLX.fill(GWFDXCMODULE::kNoData);
    D.NKRVREC = 1;
    D.NDXCRIV = 1;
    D.NKRVLSW = 0;
    D.NKRVPV = 0;
    if (RIVERS.present) RIVERS.take_correction({});

    bool korvel = false;
    bool raskend = false;
    {
        std::string key;
        if (fio::unit(IN).read_record(key) == 0) {
            CFN_TOKEN(key, "TPU");
            key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
            if (key.find("KORVEL") != std::string::npos) {
                korvel = true;
                read_items(IN, {&D.NKRVREC});
            } else if (key.find("RASKEND") != std::string::npos) {
                if (!RIVERS.present) input_stop(IN, "a RASKEND section needs the river package");
                D.NDXCRIV = std::max(RIVERS.capacity, 1);
                raskend = true;
            }
        }
    }

    D.DXCRIVQ.allocate(D.NDXCRIV);
    D.DXCRIVQ.fill(GWFDXCMODULE::kNoData);
    const int nrec = std::max(D.NKRVREC, 0);
    // Nine tables of the declared count: refused before they are made when
    // together they pass the machine's memory (the count is of another
    // file's records, which is read later).
    bnd::check_table_size(G.IOUT, IN, {9, nrec}, 4,
                          std::to_string(nrec) + " surface-water cells of the KORVEL section", "KORVEL SECTION");
    D.KRVLSWIC.allocate(nrec);
    D.KRVLSWIR.allocate(nrec);
    D.KRVLSWID.allocate(nrec);
    D.KRVDLEV.allocate(nrec);
    D.KRVPVIC.allocate(nrec);
    D.KRVPVIR.allocate(nrec);
    D.KRVPVID.allocate(nrec);
    D.KRVLSWLEV.allocate(nrec);
    D.KRVPVLEV.allocate(nrec);
    D.KRVLSWLEV.fill(GWFDXCMODULE::kNoData);
    D.KRVPVLEV.fill(GWFDXCMODULE::kNoData);
    D.NRIVSKIP = 0;
    D.RIVSKIP.allocate(GWFDXCMODULE::kMaxRivSkip);
    if (raskend) {
        RIVERS.take_correction(std::span<const float>(D.DXCRIVQ.data(), static_cast<std::size_t>(D.NDXCRIV)));
    }

    if (korvel) read_surface_water_cells(D, IN, G, PART);
    SGWF2DXC1PSV(IGRID);
}

namespace {

// The level map of the surface-water records: a level area's level over the
// local unit's, then each record's correction.
void fill_level_map(GWFDXCMODULE_DATA& D) {
    D.KRVLEV.fill(GWFDXCMODULE::kNoData);
    for (int i = 1; i <= D.NKRVLSW; ++i) D.KRVLEV(D.KRVLSWIC(i), D.KRVLSWIR(i)) = D.KRVLSWLEV(i);
    for (int i = 1; i <= D.NKRVPV; ++i) D.KRVLEV(D.KRVPVIC(i), D.KRVPVIR(i)) = D.KRVPVLEV(i);
    for (int i = 1; i <= D.NKRVLSW; ++i) {
        float& lev = D.KRVLEV(D.KRVLSWIC(i), D.KRVLSWIR(i));
        if (lev != GWFDXCMODULE::kNoData) lev += D.KRVDLEV(i);
    }
}

// Stages and drain elevations from the level map, each from what the
// period's input gave: a reach not skipped is raised to its cell's level
// (never below its bottom), a drain to its cell's level (never below its
// elevation of the period); without a level both keep the period's value.
// The same levels give the same stages whenever and however often this
// runs within a period.
void levels_to_stages(const GWFDXCMODULE_DATA& D, const sw_levels::Levels& RW, const sw_levels::Levels& DR) {
    int col = 0, row = 0;
    for (int r = 1; r <= RW.count; ++r) {
        const int s = RW.subsystem(r);
        bool skip = false;
        for (int k = 1; k <= D.NRIVSKIP && !skip; ++k) skip = D.RIVSKIP(k) == s;
        if (skip) continue;
        RW.cell(r, col, row);
        const float lev = D.KRVLEV(col, row);
        RW.set_level(r, lev != GWFDXCMODULE::kNoData ? std::max(lev, RW.floor(r)) : D.RIVSTAGEPER(r));
    }
    for (int d = 1; d <= DR.count; ++d) {
        DR.cell(d, col, row);
        const float lev = D.KRVLEV(col, row);
        DR.set_level(d, lev != GWFDXCMODULE::kNoData ? std::max(lev, DR.floor(d)) : DR.floor(d));
    }
}

}  // namespace

void GWF2DXC1RP(int IGRID, const sw_levels::Levels& RIVERS, const sw_levels::Levels& DRAINS) {
    SGWF2DXC1PNT(IGRID);
    GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    if (D.NKRVLSW == 0 && D.NKRVPV == 0) return;
    if (D.NRIVSKIP == 0) VESK_UTL::VESK_UTL_PRINTTEXT("Warning, no rivers defined to skip.", 1);

    fill_level_map(D);

    if (!RIVERS.present) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Error: no rivers set.", 1);
        USTOP(" ");
    }
    if (!RIVERS.subsystems) {
        SGWF2BAS7PNT(IGRID);
        VESK_UTL::VESK_UTL_PRINTTEXT("Error: no river subsystems found.", 1);
        VESK_UTL::VESK_UTL_PRINTTEXT(
            " The river input " + fio::unit_name(GLOBAL::g->IPKUNIT(M_GV2005_IU::IURIV)) + " has no RSUBSYS column",
            1);
        USTOP(" ");
    }
    if (!DRAINS.present) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Error: no drains set.", 1);
        USTOP(" ");
    }
    if (!D.RIVSTAGEPER.allocated() || D.RIVSTAGEPER.size() < std::max(RIVERS.count, 1)) {
        D.RIVSTAGEPER.deallocate();
        D.RIVSTAGEPER.allocate(std::max(RIVERS.count, 1));
    }
    for (int r = 1; r <= RIVERS.count; ++r) D.RIVSTAGEPER(r) = RIVERS.level(r);
    levels_to_stages(D, RIVERS, DRAINS);
    D.LEVELSNEW = false;
}

void GWF2DXC1AD(int IGRID, const sw_levels::Levels& RIVERS, const sw_levels::Levels& DRAINS) {
    SGWF2DXC1PNT(IGRID);
    GWFDXCMODULE_DATA* D = GWFDXCMODULE::g;
    if (D == nullptr || !D->LEVELSNEW || (D->NKRVLSW == 0 && D->NKRVPV == 0)) return;
    // The period step has checked that rivers with subsystems and drains
    // exist, and kept the stages of the period.
    if (!RIVERS.present || !DRAINS.present || !D->RIVSTAGEPER.allocated()) return;
    fill_level_map(*D);
    levels_to_stages(*D, RIVERS, DRAINS);
    D->LEVELSNEW = false;
}

void GWF2DXC1FM(int IGRID) {
    SGWF2DXC1PNT(IGRID);
    SGWF2BAS7PNT(IGRID);
    const GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    bnd::formulate(*GLOBAL::g, D.NDXC, ExchangeTerm{D, GridCells(*GLOBAL::g)});
}

void GWF2DXC1BD(int KSTP, int KPER, int IGRID) {
    SGWF2DXC1PNT(IGRID);
    SGWF2BAS7PNT(IGRID);
    const GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    bnd::budget_cells(*GLOBAL::g, *GWFBASMODULE::g, kDxcBudLabel, D.IDXCCB, D.NDXC,
                      ExchangeTerm{D, GridCells(*GLOBAL::g)}, KSTP, KPER, "GWF2DXC1BD");
}

void VDF2DXC1FM(int IGRID) {
    SGWF2DXC1PNT(IGRID);
    SGWF2BAS7PNT(IGRID);
    const GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    bnd::formulate(*GLOBAL::g, D.NDXC,
                  DensityExchangeTerm{D, dxc_density_data("VDF2DXC1FM"), GridCells(*GLOBAL::g)});
}

void VDF2DXC1BD(int KSTP, int KPER, int IGRID) {
    SGWF2DXC1PNT(IGRID);
    SGWF2BAS7PNT(IGRID);
    const GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    bnd::budget_cells(*GLOBAL::g, *GWFBASMODULE::g, kDxcBudLabel, D.IDXCCB, D.NDXC,
                      DensityExchangeTerm{D, dxc_density_data("VDF2DXC1BD"), GridCells(*GLOBAL::g)}, KSTP, KPER,
                      "VDF2DXC1BD");
}

void GWF2DXC1DA(int IGRID, const sw_levels::Levels& RIVERS) {
    const GWFDXCMODULE_DATA* D = dxc_records.find(IGRID);
    if (D != nullptr && RIVERS.forget_correction != nullptr) RIVERS.forget_correction(D->DXCRIVQ.data());
    dxc_records.release(IGRID);
}

void gwf2dxc1::set_cell_offsets(GWFDXCMODULE_DATA& D, int NUMCOL, int NUMROW) {
    D.DXCCELL.allocate_for_overwrite(std::max(D.NDXC, 1));
    const int* const lay = D.DXCIL.data();
    const int* const row = D.DXCIR.data();
    const int* const col = D.DXCIC.data();
    int* const cell = D.DXCCELL.data();
    for (int e = 0; e < D.NDXC; ++e) cell[e] = cell_offset(NUMCOL, NUMROW, lay[e], row[e], col[e]);
}

void gwf2dxc1::append_cross_process(GWFDXCMODULE_DATA& D, const std::vector<PartnerList>& partners) {
    // The file's elements by absolute id (overlap elements carry negated
    // ids), each id carrying its element number through the sort.
    const int n = D.NDXC;
    std::vector<int> own(static_cast<std::size_t>(std::max(n, 0)));
    std::vector<int> element(own.size());
    for (int e = 1; e <= n; ++e) {
        own[static_cast<std::size_t>(e - 1)] = std::abs(D.DXCID(e));
        element[static_cast<std::size_t>(e - 1)] = e;
    }
    VESK_UTL::VESK_UTL_QKSORT3(own, element);

    // The partners' ids once each (partner ids are positive: 0 is no id).
    std::vector<int> distinct;
    for (const PartnerList& p : partners) distinct.insert(distinct.end(), p.ids.begin(), p.ids.end());
    std::vector<int> unused(distinct.size(), 0);
    VESK_UTL::VESK_UTL_QKSORT3(distinct, unused);
    const int nd = CFN_UNIQUE_I(distinct, static_cast<int>(distinct.size()), 0);
    std::vector<int> appended(static_cast<std::size_t>(std::max(nd, 0)), 0);

    for (const PartnerList& p : partners) {
        for (std::size_t k = 0; k < p.ids.size(); ++k) {
            const int id = p.ids[k];
            int pos = 0;
            if (const int count = CFN_IDX_GET_I(id, own, n, pos); count > 0) {
                // The sort leaves equal ids in no particular order: of
                // several elements with this id the first one in the file
                // takes the partner's values, whatever the sort did.
                int e = element[static_cast<std::size_t>(pos - 1)];
                for (int j = pos + 1; j < pos + count; ++j) e = std::min(e, element[static_cast<std::size_t>(j - 1)]);
                p.loc[k] = -e;
                continue;
            }
            if (CFN_IDX_GET_I(id, distinct, nd, pos) == 0) {
                vesk::stop(99, "Program error: cross-process id " + std::to_string(id) +
                           " is not among the partners' ids");
            }
            int& slot = appended[static_cast<std::size_t>(pos - 1)];
            if (slot == 0) {
                // Room for every partner id was added to MXDXC, so this
                // cannot overflow unless the lists changed since.
                if (D.NDXC >= D.MXDXC) {
                    vesk::stop(11, "ERROR, Not enough elements allocated for DXC package (cross-process ids)");
                }
                D.NDXC += 1;
                D.DXCID(D.NDXC) = id;
                D.DXCIC(D.NDXC) = 0;
                D.DXCIR(D.NDXC) = 0;
                D.DXCIL(D.NDXC) = 0;
                slot = D.NDXC;
            }
            p.loc[k] = slot;
        }
    }
}
