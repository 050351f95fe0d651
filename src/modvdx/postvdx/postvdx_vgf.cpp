/*
 * Writes rasters of moisture, pressure head and solute concentration, averaged over layers that
 * each combine whole compartments. Task 1 of POSTVDX_VGF reads the layer table, ties each layer to
 * its compartments and creates the folders; task 2 fills one raster per kind and layer and hands
 * it to PVDX_PRNVGFWRITE. That routine also serves the solute kinds 1 to 3, and expects the raster
 * ready in PVDX_VGF_VARIXIY. The compartments in postvdxvar() must be known before task 1, and the
 * layer table and folder names it leaves in pvdxselect() are needed by task 2.
 */
#include <cmath>
#include <filesystem>
#include <new>
#include <span>
#include <string>

#include "convt.hpp"
#include "dekanto.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx.hpp"
#include "pvdx_util.hpp"
#include "tvk_data.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_vgf_lib.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part.hpp"

namespace postvdx {

namespace {

std::string vgf_trim(const std::string& s) {
    const std::size_t e = s.find_last_not_of(' ');
    // Only trailing blanks go; a string of blanks becomes empty.
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// The raster library writes on a process that holds units; the master of
// a parallel run records the name for the merge of the processes' rasters,
// also when it has no units itself.
void vgf_write_mode() {
    bool par = false;
    VUV7MPIACTIVE(par);
    // On the master of a parallel run the sign of the mode tells whether it has units: positive
    // with units, negative when it only takes part in the merge. Elsewhere the mode is 2 with
    // units and 0 without.
    const bool has = vdx::tvkvar().NUK != 0;
    if (par && VUV7MPIMASTERWRITE())
        VESK_VGF::VGFWRITEMODE = has ? VESK_VGF::VGFMERGEMODE : -VESK_VGF::VGFMERGEMODE;
    else
        VESK_VGF::VGFWRITEMODE = has ? 2 : 0;
}

void vgf_fail(const std::string& text, int& IERR) {
    detail::plog(text);
    detail::pcon_all(text);
    // The log is closed here, so this has to be the last message before the caller returns.
    detail::plog_close();
    IERR = -1;
}

// The layer table comp_post_vgf.csv: a header, then per layer its number,
// thickness and a value that is replaced by the layer's bottom.
bool vgf_layer_table(int& IERR) {
    PVDXSELECT_T& sel = pvdxselect();
    const POSTVDXVAR_T& p = postvdxvar();
    const std::string file = "comp_post_vgf.csv";
    const int u = vdx::IGETUNIT(1001, 10000);
    if (u <= 0 || OSD_OPEN2(u, 1, file, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
        const std::string l = "Missing file comp_post_vgf.csv needed for vgf output";
        detail::pcon(l);
        detail::plog(l);
        detail::plog_close();
        IERR = -1;
        return false;
    }
    std::vector<float> dz;
    const std::string fault = detail::read_thickness_table(u, file, true, false, 0, dz);
    if (!fault.empty()) {
        vgf_fail(fault, IERR);
        return false;
    }
    const int n = static_cast<int>(dz.size());
    sel.NUVGF = n;
    sel.DZVGF.allocate(n);
    sel.ZVGF.allocate(n);
    // Column 1 is the first compartment of a layer, column 2 the last.
    sel.NODEVGF.allocate(n, 2);
    float z = 0.0f;
    for (int i = 1; i <= n; ++i) {
        sel.DZVGF(i) = dz[static_cast<std::size_t>(i - 1)];
        z += sel.DZVGF(i);
        sel.ZVGF(i) = z;
    }
    // Every layer ends on a compartment bottom, the last one on the bottom
    // of the profile.
    int j = 1;
    // Compares the running depth of the compartments with the bottom of the current layer.
    // Compartments of 0.1, 0.1, 0.2 and 0.2 with layers of 0.2 and 0.4 match at compartments 2 and
    // 4. The walk moves to the next layer only on a match, so one layer that fits nowhere leaves
    // all later ones unmatched.
    float s = 0.0f;
    for (int ic = 1; ic <= p.NCP && j <= n; ++ic) {
        s += p.DZAGG(ic);
        if (std::fabs(sel.ZVGF(j) - s) < 1.0e-4f) {
            sel.NODEVGF(j, 2) = ic;
            ++j;
        }
    }
    // The order of the tests matters: the last entry of NODEVGF is read only when every layer has
    // found its bottom. The thicknesses must be positive because the layer mean is divided by
    // them.
    bool fits = n >= 1 && j == n + 1 && sel.NODEVGF(n, 2) == p.NCP;
    for (int i = 1; i <= n && fits; ++i)
        if (!(sel.DZVGF(i) > 0.0f)) fits = false;
    if (!fits) {
        vgf_fail(" Comp_post_vgf.inp not agregation of comp_post", IERR);
        return false;
    }
    sel.NODEVGF(1, 1) = 1;
    // A layer starts right below the previous one, so no compartment is skipped or counted twice.
    for (int i = 2; i <= n; ++i) sel.NODEVGF(i, 1) = sel.NODEVGF(i - 1, 2) + 1;
    return true;
}

struct VgfKind {
    int kind;  // 4 moisture, 5 pressure head, 6 concentration
    bool on;
    int lb, per;
    const char* prefix;
    // Points to the list in pvdxselect(), so the names task 1 stores through it are still there
    // when PVDX_PRNVGFWRITE looks them up.
    std::vector<std::string>* folders;
};

std::vector<VgfKind> vgf_kinds() {
    // Built anew at each call, so it follows the current switches.
    const POSTVDXSWITCH_T& s = postvdxswitch();
    PVDXSELECT_T& sel = pvdxselect();
    return {{4, s.VGF_THETA, s.VGF_THETA_PER_LB, s.VGF_THETA_PER, ".\\post_theta_", &sel.PVDX_THETA_NADIRVAR},
            {5, s.VGF_PHEAD, s.VGF_PHEAD_PER_LB, s.VGF_PHEAD_PER, ".\\post_phead_", &sel.PVDX_PHEAD_NADIRVAR},
            {6, s.VGF_SOLCON, s.VGF_SOLCON_PER_LB, s.VGF_SOLCON_PER, ".\\dekanto_solcon_", &sel.PVDX_SOLCON_NADIRVAR}};
}

}  // namespace

void PVDX_PRNVGFWRITE(int KIND, int INDEX, int YEAR, int MONTH, int DAY, int& IERR) {
    IERR = 0;
    PVDXSELECT_T& sel = pvdxselect();
    static std::string name, units;
    auto entry = [INDEX](const std::vector<std::string>& t) {
        // An index outside the list gives an empty name, which later ends the call without a file
        // and without an error.
        return INDEX >= 1 && INDEX <= static_cast<int>(t.size()) ? t[static_cast<std::size_t>(INDEX - 1)] : std::string();
    };
    if (KIND == 4) {
        name = entry(sel.PVDX_THETA_NADIRVAR);
        units = sel.UNIT_THETA;
    } else if (KIND == 5) {
        name = entry(sel.PVDX_PHEAD_NADIRVAR);
        units = sel.UNIT_PHEAD;
    } else if (KIND == 6) {
        name = entry(sel.PVDX_SOLCON_NADIRVAR);
        units = sel.UNIT_SOLCON;
    } else if (KIND == 1 && INDEX == 100) {
        // Index 100 of kind 1 has a name and unit of its own, so it is tested before the general
        // case of that kind.
        name = sel.SOLDIRCONRZ;
        units = sel.SOLUNITCONRZ;
    } else if (KIND == 1) {
        name = entry(sel.SOLDIRCON);
        units = sel.SOLUNITCON;
    } else if (KIND == 2) {
        name = entry(sel.SOLDIRBAL);
        units = sel.SOLUNITBAL;
    } else if (KIND == 3) {
        name = entry(sel.SOLDIRFRT);
        units = sel.SOLUNITFRT;
    }
    name = vgf_trim(name);
    if (name.size() < 2) return;
    const std::string date = detail::fline("(I4.4,I2.2,I2.2)", {YEAR, MONTH, DAY});
    const std::string comment = "Parameter:" + name + "\r\nUnits:" + vgf_trim(units);
    std::string folder = name;
    VESK_UTL::VESK_UTL_ABS_PATH(folder);
    std::string part;
    VUV7MPIPARTSTR(part);
    part = vgf_trim(part);
    // Dropping the leading dot of the name leaves its separator to follow the folder. For
    // .\post_theta_0003 and year 2001, month 1, day 31 the folder is followed by
    // \post_theta_0003_20010131, the process part and .VGF.
    const std::string file = folder + name.substr(1) + "_" + date + part + ".VGF";
    // Has to precede the write, since the library takes its mode from this setting.
    vgf_write_mode();
    // The spans look into the arrays of pvdxselect() without copying them.
    const std::span<const double> x(sel.PVDX_VGF_VARIXIY.data(), static_cast<std::size_t>(sel.PVDX_VGF_VARIXIY.size()));
    const std::span<const double> sx(sel.VGFSX.data(), static_cast<std::size_t>(sel.VGFSX.size()));
    const std::span<const double> sy(sel.VGFSY.data(), static_cast<std::size_t>(sel.VGFSY.size()));
    if (!VESK_VGF::VGFWRITE_WRAPPER(sel.VGFNCOL, sel.VGFNROW, x, sx, sy, sel.VGFXMIN, sel.VGFYMIN, sel.VGFNODATA,
                                    comment, file)) {
        detail::pcon_all(fio::list_record({std::string("Error in writing VGF")}));
        IERR = -1;
    }
}

void POSTVDX_VGF(int TASK, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND, int NSVAT, int& IERR) {
    (void)HOUR;
    (void)MINUTE;
    (void)SECOND;
    PVDXSELECT_T& sel = pvdxselect();
    const POSTVDXVAR_T& p = postvdxvar();
    IERR = 0;
    if (TASK == 1) {
        if (!vgf_layer_table(IERR)) return;
        for (const VgfKind& k : vgf_kinds()) {
            if (!k.on) continue;
            // A layer range beyond the table would write grids of no layer.
            if (k.per > sel.NUVGF) {
                // Testing the upper layer is enough: the reading of para_post.inp keeps the lower
                // number from exceeding it.
                vgf_fail(" The grid layers " + std::to_string(k.lb) + " to " + std::to_string(k.per) +
                             " of para_post.inp lie beyond the " + std::to_string(sel.NUVGF) +
                             " layers of comp_post_vgf.csv",
                         IERR);
                return;
            }
            // The list covers every layer of the table, so a layer number is also its position;
            // layers outside the chosen range keep an empty name.
            k.folders->assign(static_cast<std::size_t>(sel.NUVGF), std::string());
            for (int L = k.lb; L <= k.per; ++L) {
                const std::string dir = k.prefix + detail::fline("(I4.4)", {L});
                (*k.folders)[static_cast<std::size_t>(L - 1)] = dir;
                std::error_code ec;
                // With the error code form a folder that cannot be created raises no exception
                // here.
                std::filesystem::create_directories(fio::normalize_path(dir), ec);
            }
        }
        return;
    }
    if (TASK != 2) return;
    for (const VgfKind& k : vgf_kinds()) {
        if (!k.on) continue;
        const auto& conc = dekantoside().concentration;
        // Concentrations come from the solute side; while it offers no source for them, the kind
        // is passed over.
        if (k.kind == 6 && !conc) continue;
        for (int L = k.lb; L <= k.per; ++L) {
            // Refilled for each layer, because cells without a unit would otherwise keep the
            // values of the raster before.
            sel.PVDX_VGF_VARIXIY.fill(sel.VGFNODATA);
            for (int i = 1; i <= NSVAT; ++i) {
                if (sel.MISON(i) != 1) continue;
                const int u = sel.EM(i);
                // A unit number outside the index table, or with row 0, has no cell in the raster.
                if (!sel.PVDX_VGF_IYE.allocated() || u > sel.PVDX_VGF_IYE.ubound(1) || u < 0 || sel.PVDX_VGF_IYE(u) == 0)
                    continue;
                // Sums value times thickness, and the division below makes it a mean weighted by
                // thickness. Moisture 0.30 over 0.1 and 0.20 over 0.3 give 0.09 / 0.4 = 0.225.
                float sum = 0.0f;
                for (int ic = sel.NODEVGF(L, 1); ic <= sel.NODEVGF(L, 2); ++ic) {
                    if (k.kind == 4)
                        sum += static_cast<float>(p.THETAAGG(i, ic) * static_cast<double>(p.DZAGG(ic)));
                    else if (k.kind == 6)
                        sum += conc(i, ic) * p.DZAGG(ic);
                    else
                        sum += p.HAGG(i, ic) * p.DZAGG(ic);
                }
                sel.PVDX_VGF_VARIXIY(sel.PVDX_VGF_IXE(u), sel.PVDX_VGF_IYE(u)) = sum / sel.DZVGF(L);
            }
            int ierr = 0;
            PVDX_PRNVGFWRITE(k.kind, L, YEAR, MONTH, DAY, ierr);
            if (ierr != 0) return;
        }
    }
}

}  // namespace postvdx
