// The flow model's side of the coupling with the unsaturated-zone model:
// grid and coupled cells handed out, heads handed out, fluxes and storage
// factors taken in.
#include <span>
#include <string>

#include "gv2005_comp.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2dxc1.hpp"
#include "gwf2lpf7.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"

namespace gv2005_comp {

void coupling_position_out_of_range() {
    VESK_UTL::VESK_UTL_PRINTTEXT("Error: coupling node index out of range", 1);
    vesk::stop(1);
}

}  // namespace gv2005_comp

bool GV2005_PUTGRIDDIMENSIONS(int IGRID, int& NROW, int& NCOL, int& NLAY) {
    SGWF2BAS7PNT(IGRID);
    const GLOBAL::GLOBAL_DATA* G = GLOBAL::g;
    if (G == nullptr || G->NUMROW <= 0 || G->NUMCOL <= 0) return false;
    NROW = G->NUMROW;
    NCOL = G->NUMCOL;
    NLAY = G->NLAY;
    return true;
}

bool GV2005_PUTGRVTVKNUMBEROFIDS(int IGRID, int& IDMIN, int& IDMAX, int& N) {
    SGWF2DXC1PNT(IGRID);
    const GWFDXCMODULE::GWFDXCMODULE_DATA* D = GWFDXCMODULE::g;
    if (D == nullptr) return false;
    IDMIN = D->MNDXCID;
    IDMAX = D->MXDXCID;
    N = D->NDXC;
    return true;
}

bool GV2005_PUTGRVTVKIDS(int IGRID, std::span<int> IDS) {
    SGWF2DXC1PNT(IGRID);
    const GWFDXCMODULE::GWFDXCMODULE_DATA* D = GWFDXCMODULE::g;
    if (D == nullptr || !D->DXCID.allocated()) return false;
    for (int i = 1; i <= D->NDXC; ++i) IDS[static_cast<std::size_t>(i - 1)] = D->DXCID(i);
    return true;
}

bool GV2005_PUTGRVTVKCELLS(int IGRID, std::span<int> CELLS) {
    SGWF2DXC1PNT(IGRID);
    const GWFDXCMODULE::GWFDXCMODULE_DATA* D = GWFDXCMODULE::g;
    if (D == nullptr || !D->DXCIL.allocated() || !D->DXCIR.allocated() || !D->DXCIC.allocated()) return false;
    for (int i = 1; i <= D->NDXC; ++i) {
        const auto o = static_cast<std::size_t>(3 * (i - 1));
        CELLS[o] = D->DXCIL(i);
        CELLS[o + 1] = D->DXCIR(i);
        CELLS[o + 2] = D->DXCIC(i);
    }
    return true;
}

bool GV2005_PUTPWTACTIVE(int IGRID, bool& LACTIVE) {
    SGWF2BAS7PNT(IGRID);
    LACTIVE = GLOBAL::g != nullptr && GLOBAL::g->IPKUNIT.allocated() && GLOBAL::g->IPKUNIT(M_GV2005_IU::IUPWT) > 0;
    return true;
}

bool GV2005_GETPESTFLAG(bool LPEST) {
    VPESTRUN = LPEST ? M_GV2005_MAIN::LTRUE : M_GV2005_MAIN::LFALSE;
    return true;
}

bool GV2005_PUTHEADS(int IGRID, std::span<const int> CELLS, int N, std::span<float> HEADS, float NODATA) {
    if (N <= 0) return true;
    SGWF2BAS7PNT(IGRID);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // Both arrays are the grid's (NUMCOL,NUMROW,NLAY): one offset reads both.
    const int* const ib = G.IBOUND.data();
    const double* const hnew = G.HNEW.data();
    const int nc = G.NUMCOL, nr = G.NUMROW, plane = nc * nr, size = plane * G.NLAY;
    for (int i = 1; i <= N; ++i) {
        const auto o = static_cast<std::size_t>(3 * (i - 1));
        // The head where the cell's flux goes: the cell itself, or the
        // highest cell below it that is not inactive.
        const int n = gwf2dxc1::serving_offset(ib, gwf2dxc1::cell_offset(nc, nr, CELLS[o], CELLS[o + 1], CELLS[o + 2]),
                                               plane, size);
        float h = NODATA;
        if (n >= 0 && ib[n] != 0) h = static_cast<float>(hnew[n]);
        HEADS[static_cast<std::size_t>(i - 1)] = h;
    }
    return true;
}

bool GV2005_GETUNSATURATEDZONEFLUX(int IGRID, int N, std::span<const float> VALUES, std::span<const int> POSITIONS,
                                   std::span<const int> ENDS, float NODATA) {
    SGWF2BAS7PNT(IGRID);
    SGWF2DXC1PNT(IGRID);
    GWFDXCMODULE::GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    const float delt = GWFBASMODULE::g->DELT;
    D.DXCFLX.fill(0.0f);
    // Each window starts after the end of the one before; the sum is kept
    // in a register, from the same 0 the element starts at.
    int first = 1;
    for (int i = 1; i <= N; ++i) {
        const int last = ENDS[static_cast<std::size_t>(i - 1)];
        float q = 0.0f;
        for (int j = first; j <= last; ++j) {
            const int p = gv2005_comp::coupling_position(POSITIONS, j, VALUES.size());
            const float v = VALUES[static_cast<std::size_t>(p - 1)];
            if (v != NODATA) q += v / delt;
        }
        D.DXCFLX(i) = q;
        first = last + 1;
    }
    // Values of other processes' units arrive through the cross-process
    // exchange of the partitioned run; a serial run has none.
    if (gwf2dxc1::sum_partner_fluxes) {
        gwf2dxc1::sum_partner_fluxes(std::span<float>(D.DXCFLX.data(), static_cast<std::size_t>(D.DXCFLX.size())));
    }
    SGWF2DXC1PSV(IGRID);
    return true;
}

namespace {

bool take_storage(vesk::Array<float, 3>& SC1, const GLOBAL::GLOBAL_DATA& G, std::span<const float> VALUES, int N,
                  std::span<const int> POSITIONS, std::span<const int> ENDS, float NODATA) {
    // An all-steady model keeps no storage per cell; a transient one keeps
    // it in the grid's cell order, which the elements' cell offsets follow.
    if (SC1.size() < static_cast<long long>(G.NUMCOL) * G.NUMROW * G.NLAY) return false;
    GWFDXCMODULE::GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    float* const sc1 = SC1.data();
    // The storage goes where the flux goes and the head comes from: to the
    // serving cell of an element whose own cell is inactive, whose storage
    // is then the column's while it serves; cells that served one in the
    // last call first get their own storage back.
    for (const auto& [cell, own] : D.LENTSTORAGE) sc1[cell] = own;
    D.LENTSTORAGE.clear();
    const int* const ib = G.IBOUND.data();
    const int plane = G.NUMCOL * G.NUMROW, size = plane * G.NLAY;
    int first = 1;  // each window starts after the end of the one before
    for (int i = 1; i <= N; ++i) {
        const int last = ENDS[static_cast<std::size_t>(i - 1)];
        const int start = first;
        first = last + 1;
        const int own_cell = D.DXCCELL(i);
        if (own_cell < 0) continue;
        const int cell = gwf2dxc1::serving_offset(ib, own_cell, plane, size);
        float s = NODATA;
        for (int j = start; j <= last; ++j) {
            const int p = j >= 1 && static_cast<std::size_t>(j) <= POSITIONS.size() ? POSITIONS[static_cast<std::size_t>(j - 1)] : 0;
            if (p < 1 || static_cast<std::size_t>(p) > VALUES.size()) return false;
            const float v = VALUES[static_cast<std::size_t>(p - 1)];
            if (v == NODATA) continue;
            if (s == NODATA) s = 0.0f;
            s += v;
        }
        if (s == NODATA) continue;
        if (cell != own_cell) {
            bool lent = false;
            for (const auto& e : D.LENTSTORAGE) lent = lent || e.first == cell;
            if (!lent) D.LENTSTORAGE.emplace_back(cell, sc1[cell]);
        }
        sc1[cell] = s;
    }
    return true;
}

}  // namespace

bool GV2005_GETSTORAGEFACTORLPF(int IGRID, std::span<const float> VALUES, int N, std::span<const int> POSITIONS,
                                std::span<const int> ENDS, float NODATA) {
    SGWF2LPF7PNT(IGRID);
    SGWF2DXC1PNT(IGRID);
    SGWF2BAS7PNT(IGRID);
    if (GWFLPFMODULE::g == nullptr || GWFDXCMODULE::g == nullptr) return false;
    if (!take_storage(GWFLPFMODULE::g->SS, *GLOBAL::g, VALUES, N, POSITIONS, ENDS, NODATA)) return false;
    GWF2LPF7PSV(IGRID);
    return true;
}

bool GV2005_GETSTORAGEFACTOR(int IGRID, std::span<const float> VALUES, int N, std::span<const int> POSITIONS,
                             std::span<const int> ENDS, float NODATA) {
    SGWF2BCF7PNT(IGRID);
    SGWF2DXC1PNT(IGRID);
    SGWF2BAS7PNT(IGRID);
    if (GWFBCFMODULE::g == nullptr) {
        // A transient coupling hands the storage of the unsaturated zone to
        // a flow package that keeps storage per cell.
        VESK_UTL::VESK_UTL_PRINTTEXT("Error: gv2005_GetStorageFactor needs the BCF6 or the LPF package", 1);
        return false;
    }
    if (GWFDXCMODULE::g == nullptr) return false;
    if (!take_storage(GWFBCFMODULE::g->SC1, *GLOBAL::g, VALUES, N, POSITIONS, ENDS, NODATA)) return false;
    SGWF2BCF7PSV(IGRID);
    return true;
}
