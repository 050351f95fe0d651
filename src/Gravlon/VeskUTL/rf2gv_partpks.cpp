// The partition boxes the translator hands to the parallel solver: one box
// of whole columns and rows per process, from the default process grid or by
// recursive bisection over a load raster.
#include <algorithm>

#include "rf2gv_internal.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_vgf_check.hpp"
#include "vesk_vgf_scale.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part.hpp"

namespace RF2GV_MODULE {

namespace {

[[noreturn]] void partpks_load_error(const std::string& file) {
    VESK_UTL::VESK_UTL_PRINTTEXT("Data Set 5a: could not read LOADFILE " + file, 2);
    vesk::stop(1);
}

}  // namespace

// Caps the loads at 1, then keeps negative values only next to a cell at exactly 1, diagonals
// included, and sets the other negatives to 0. One row of 1, -1, -1 gives y = -2 and ends as 1,
// -2, 0. The vector must hold ncol * nrow values, row by row, and must not be empty.
void partpks_adjust_load(std::vector<float>& load, int ncol, int nrow) {
    for (float& v : load) v = std::min(v, 1.0f);
    float y = *std::min_element(load.begin(), load.end());
    if (y >= 0.0f) return;
    // One below the smallest load, so a marked cell stays distinct from the negatives that came
    // with the raster.
    y -= 1.0f;
    auto at = [&](int c, int r) -> float& {
        return load[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(ncol) + static_cast<std::size_t>(c - 1)];
    };
    for (int r = 1; r <= nrow; ++r) {
        for (int c = 1; c <= ncol; ++c) {
            if (at(c, r) != 1.0f) continue;
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    if ((dr == 0 && dc == 0) || rr < 1 || rr > nrow || cc < 1 || cc > ncol) continue;
                    // Marking during the scan does not disturb it: a marked cell is still
                    // negative, and only cells at 1 spread the mark.
                    if (at(cc, rr) < 0.0f) at(cc, rr) = y;
                }
            }
        }
    }
    for (float& v : load) {
        if (v < 0.0f && v > y) v = 0.0f;
    }
}

// Leaves the boxes untouched unless the solver is switched on and there are at least two
// processes. It takes grid size, cell size and window from the settings, so these must be set
// before the call.
void PARTPKS() {
    Module& m = M();
    VUVREC& v = m.VUV;
    if (!v.LPKS) return;
    int np = 1;
    VUV7MPIGETNRPROC(np);
    if (np < 2) return;
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    VUV7MPISETGNODES(s.NCOL, s.NROW, s.NLAY);
    v.NRPROC = np;
    // A process for which the partitioning returns no entry keeps a box of four zeros.
    v.BOX.assign(static_cast<std::size_t>(np), std::array<int, 4>{0, 0, 0, 0});
    std::vector<int> ic1, ic2, ir1, ir2;
    if (v.PARTOPT == 0) {
        VUV7MPIPARTDEF(ic1, ic2, ir1, ir2);
    } else {
        using namespace VESK_VGF;
        const std::string loadfile = rf2gv_detail::trim(v.LOADFILE);
        if (!VGFREAD(VGFMODULE::VGFSOURCE, loadfile, 0)) partpks_load_error(loadfile);
        VGFCHECKINPUT(VGFMODULE::VGFSOURCE);
        VGFNULLIFY(VGFMODULE::VGFMODEL);
        // The target raster gets the model's own grid here, because the scaling below fills the
        // cells of VGFMODEL that the copy loop then reads.
        VGFMODULE::VGFMODEL.NCOL = s.NCOL;
        VGFMODULE::VGFMODEL.NROW = s.NROW;
        VGFMODULE::VGFMODEL.IEQ = 0;
        VGFMODULE::VGFMODEL.DX = s.CSIZE;
        VGFMODULE::VGFMODEL.DY = s.CSIZE;
        VGFMODULE::VGFMODEL.XMIN = s.MXMIN;
        VGFMODULE::VGFMODEL.YMIN = s.MYMIN;
        VGFMODULE::VGFMODEL.XMAX = s.MXMAX;
        VGFMODULE::VGFMODEL.YMAX = s.MYMAX;
        if (!VGFREADSCALE(VGFMODULE::VGFSOURCE, VGFMODULE::VGFMODEL, SCALE_SUM, 0, std::nullopt, SourceValues::Numbers))
            partpks_load_error(loadfile);
        std::vector<float> load(static_cast<std::size_t>(s.NCOL) * static_cast<std::size_t>(s.NROW));
        for (int r = 1; r <= s.NROW; ++r) {
            for (int c = 1; c <= s.NCOL; ++c) {
                // Stored row by row with 1-based cells shifted to 0: with NCOL = 10, column 3 of
                // row 2 lands at index 12. partpks_adjust_load indexes the same way.
                load[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(s.NCOL) +
                     static_cast<std::size_t>(c - 1)] = static_cast<float>(VGFMODULE::VGFMODEL.X(c, r));
            }
        }
        // Only option 2 reworks the loads; other non-zero options hand them on as scaled.
        if (v.PARTOPT == 2) partpks_adjust_load(load, s.NCOL, s.NROW);
        VGFDEALLOCATE(VGFMODULE::VGFSOURCE);
        VGFDEALLOCATEX(VGFMODULE::VGFMODEL);
        // Without any loaded cell the bisection has nothing to divide.
        if (std::all_of(load.begin(), load.end(), [](float x) { return x == 0.0f; })) {
            VESK_UTL::VESK_UTL_PRINTTEXT("Data Set 5a: LOADFILE " + loadfile +
                                             " holds no load on the model grid",
                                         2);
            vesk::stop(1);
        }
        VUV7MPIPARTRCB(ic1, ic2, ir1, ir2, s.NCOL, s.NROW, load.data(), 0.0f);
    }
    for (int p = 0; p < np && p < static_cast<int>(ic1.size()); ++p) {
        const auto i = static_cast<std::size_t>(p);
        v.BOX[i] = {ic1[i], ic2[i], ir1[i], ir2[i]};
    }
}

}  // namespace RF2GV_MODULE
