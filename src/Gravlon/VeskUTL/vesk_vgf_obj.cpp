// The raster object: reset, allocation, copy and release, and the list of
// written raster names.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <new>
#include <stdexcept>

#include "fio_units.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_vgf_internal.hpp"
#include "vesk_vgf_lib.hpp"
#include "stop_exchange.hpp"

namespace VESK_VGF {

namespace vgf_detail {

std::string trim(std::string_view s) {
    const std::size_t n = s.find_last_not_of(" \0", std::string_view::npos, 2);
    return n == std::string_view::npos ? std::string{} : std::string(s.substr(0, n + 1));
}

void print_line(std::string_view text) {
    std::string line = " ";
    line.append(text);
    line += '\n';
    // The raster library's messages are mostly the report of a stop that
    // every process of a partitioned run meets, reading the same raster.
    mpi_stop::hold(line);
}

void record_name(std::string_view FNAME) {
    constexpr vesk::index_t kGrow = 100;
    if (!VGFNAMELIST.allocated()) {
        VGFNAMELIST.allocate(kGrow);
        NVGFNAMES = 0;
    } else if (NVGFNAMES >= VGFNAMELIST.size()) {
        // resize keeps the recorded names in order.
        VGFNAMELIST.resize(VGFNAMELIST.size() + kGrow);
    }
    ++NVGFNAMES;
    std::string name = trim(FNAME);
    if (name.size() > 1024) name.resize(1024);
    VGFNAMELIST(NVGFNAMES) = std::move(name);
}

}  // namespace vgf_detail

namespace {

using vgf_detail::print_line;

// The value arrays of the last raster objects released. Rasters of the
// model grid are read, scaled and written once per array and period: their
// storage is taken again instead of mapping and zeroing fresh pages each time.
struct SpareX {
    static constexpr std::size_t kSlots = 2;
    std::array<vesk::Array<double, 2>, kSlots> slot;
    std::size_t next = 0;

    void keep(vesk::Array<double, 2>& x) {
        if (!x.allocated()) return;
        slot[next] = std::move(x);
        x.deallocate();
        next = (next + 1) % kSlots;
    }
    bool take(vesk::Array<double, 2>& x, vesk::index_t nc, vesk::index_t nr) {
        for (auto& s : slot) {
            if (s.allocated() && s.extent(1) == nc && s.extent(2) == nr) {
                x = std::move(s);
                s.deallocate();
                return true;
            }
        }
        return false;
    }
};
thread_local SpareX g_spare_x;

std::string obj_itos(int i) { return vgf_detail::trim(VESK_UTL::ITOS(i)); }

// A grid whose values do not fit in memory: the object is left without
// values and the reason said; false for the caller to return.
bool no_memory_for(VGFOBJECT& VGF) {
    VGFDEALLOCATEX(VGF);
    print_line("Can not allocate enough memory to store entire VGF (ncol=" + obj_itos(VGF.NCOL) + ";nrow=" +
               obj_itos(VGF.NROW));
    return false;
}

}  // namespace

void VGFNULLIFY(VGFOBJECT& VGF) {
    // The object owns its arrays, so marking them absent releases them.
    VGFDEALLOCATEX(VGF);
    VGF.IEQ = 0;
    VGF.ITB = 0;
    VGF.IXV = 0;
    VGF.JULDATE = 0;
    VGF.ILAY = 0;
    VGF.NPAIRS = 0;
    VGF.TOP = 0.0;
    VGF.BOT = 0.0;
    VGF.DAYFRACTION = 1.0;
    VGF.IPREC = 4;
}

bool VGFALLOCATEX(VGFOBJECT& VGF) {
    const vesk::index_t nc = std::max(VGF.NCOL, 0);
    const vesk::index_t nr = std::max(VGF.NROW, 0);
    // 64-bit: a large grid must not wrap around to a small allocation.
    const vesk::index_t n = nc * nr;
    try {
        switch (VGF.IXV) {
            case 0:
                if (VGF.X.allocated() && VGF.X.extent(1) == nc && VGF.X.extent(2) == nr) return true;
                g_spare_x.keep(VGF.X);
                if (g_spare_x.take(VGF.X, nc, nr)) {
                    VGF.X.fill(0.0);  // as a fresh allocation reads
                } else {
                    VGF.X.allocate(nc, nr);
                }
                return true;
            case 1:
                if (VGF.V.allocated() && VGF.V.extent(1) == n) return true;
                VGF.V.deallocate();
                VGF.V.allocate(n);
                return true;
            case 2:
                if (VGF.PAIRS.allocated() && VGF.PAIRS.extent(1) == 2 && VGF.PAIRS.extent(2) == n) return true;
                VGF.PAIRS.deallocate();
                VGF.PAIRS.allocate(2, n);
                return true;
            default:
                VGFDEALLOCATEX(VGF);
                print_line("Can not recognize ixv variable within VGF-object");
                return false;
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return no_memory_for(VGF);
}

bool vgf_detail::allocate_x_for_overwrite(VGFOBJECT& VGF) {
    const vesk::index_t nc = std::max(VGF.NCOL, 0);
    const vesk::index_t nr = std::max(VGF.NROW, 0);
    VGF.IXV = 0;
    if (VGF.X.allocated() && VGF.X.extent(1) == nc && VGF.X.extent(2) == nr) return true;
    g_spare_x.keep(VGF.X);
    if (g_spare_x.take(VGF.X, nc, nr)) return true;
    try {
        VGF.X.allocate_for_overwrite(nc, nr);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return no_memory_for(VGF);
}

bool VGFALLOCATESXY(VGFOBJECT& VGF) {
    VGF.SX.deallocate();
    VGF.SY.deallocate();
    bool ok = true;
    // Both are attempted; one that got allocated stays.
    try {
        VGF.SX.allocate({0, VGF.NCOL});
    } catch (const std::bad_alloc&) {
        ok = false;
    } catch (const std::length_error&) {
        ok = false;
    }
    try {
        VGF.SY.allocate({0, VGF.NROW});
    } catch (const std::bad_alloc&) {
        ok = false;
    } catch (const std::length_error&) {
        ok = false;
    }
    if (!ok) print_line("Can not allocate enough memory to store sx/sy data");
    return ok;
}

void VGFDEALLOCATEX(VGFOBJECT& VGF) {
    VGF.SX.deallocate();
    VGF.SY.deallocate();
    g_spare_x.keep(VGF.X);
    VGF.V.deallocate();
    VGF.PAIRS.deallocate();
    VGF.COMMENT.deallocate();
}

void VGFDEALLOCATE(std::span<VGFOBJECT> VGF, int NVGF) {
    const std::size_t n = NVGF > 0 ? std::min(static_cast<std::size_t>(NVGF), VGF.size()) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        VGFOBJECT& v = VGF[i];
        VGFDEALLOCATEX(v);
        if (v.IU > 0) {
            if (fio::is_open(v.IU)) fio::close(v.IU);
            v.IU = 0;
        }
    }
}

bool VGFCOPY(const VGFOBJECT& VGF1, VGFOBJECT& VGF2) {
    VGF2.NCOL = VGF1.NCOL;
    VGF2.NROW = VGF1.NROW;
    VGF2.XMIN = VGF1.XMIN;
    VGF2.XMAX = VGF1.XMAX;
    VGF2.YMIN = VGF1.YMIN;
    VGF2.YMAX = VGF1.YMAX;
    VGF2.DX = VGF1.DX;
    VGF2.DY = VGF1.DY;
    VGF2.IXV = VGF1.IXV;
    VGF2.ITB = VGF1.ITB;
    VGF2.IEXTRA = VGF1.IEXTRA;
    VGF2.IEQ = VGF1.IEQ;
    VGF2.NODATA = 0.0;
    VGF2.VMIN = 0.0;
    VGF2.VMAX = 1.0;
    if (!VGFALLOCATESXY(VGF2)) return false;
    if (VGF2.IEQ == 1) {
        // Only the edges VGF1 holds; a source without edges leaves them unfilled.
        if (VGF1.SX.allocated()) {
            const vesk::index_t hi = std::min<vesk::index_t>(VGF1.NCOL, VGF1.SX.ubound(1));
            for (vesk::index_t i = 0; i <= hi; ++i) VGF2.SX(i) = VGF1.SX(i);
        }
        if (VGF1.SY.allocated()) {
            const vesk::index_t hi = std::min<vesk::index_t>(VGF1.NROW, VGF1.SY.ubound(1));
            for (vesk::index_t i = 0; i <= hi; ++i) VGF2.SY(i) = VGF1.SY(i);
        }
    }
    const bool ok = VGFALLOCATEX(VGF2);
    if (ok && VGF2.IXV == 2) VGF2.NPAIRS = 0;
    return ok;
}

}  // namespace VESK_VGF
