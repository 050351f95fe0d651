// The start of the unsaturated-zone model's first time step: the state every
// SVAT starts from. It lives with the driver because it ends with the
// driver's in-memory state save.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "partab.hpp"
#include "tervik.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1ini.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"
#include "vdx1vg.hpp"

namespace vdx {

namespace {

void tervik_ini_both(const std::string& text) {
    master_line(text);
    log_line(text);
}

// The flow model's heads of the coupling records as the groundwater levels
// the SVATs start from; of several records of one SVAT the last one counts.
void tervik_ini_heads(bool saved) {
    const TVKVAR_T& t = tvkvar();
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    tervik_ini_both(ld("Processing of initial Gravlon heads BEGIN"));
    for (int r = 1; r <= t.NGRVREC; ++r) {
        const int svat = t.GRV.SVAT(r);
        if (svat < 1 || svat > t.KMAP.size()) continue;
        const int ks = std::abs(t.KMAP(svat));
        if (ks == 0 || t.GRV.LAY(r) != 1 || v.ISVACT(ks) <= 0) continue;
        float h = t.GRV.HEAD(r);
        if (h == t.HEADNODATA) {
            // No active cell of the flow model under the column: it starts
            // as a column without a groundwater link does and exchanges no
            // water until a cell takes it (task 3).
            const std::string l = " Column (SVAT)" + fmt1("I10", t.EK(ks)) + " has no active cell under coupling id" +
                                  fmt1("I10", t.GRV.NODE(r)) +
                                  ": it exchanges no water with the flow model while it has none";
            log_line(l);
            con_line(l);
            v.IGWSTAT(ks) = kIgwstatNoCell;
            const float surf = v.SURFLSV(ks);
            if (!saved) {
                v.HGW(ks) = v.HGWOLD(ks) = v.HGWOLD2(ks) = v.HGWINI(ks) = surf;
                v.DPGWSV(ks) = v.DPGW_OLD(ks) = 0.0f;
                v.IGW(ks) = 0;
                v.FIGW(ks) = 0.0f;
            }
            v.HGWGRVF(ks) = v.HGWGRVF_OLD(ks) = v.HGW(ks);
            v.DPGWGRVF(ks) = surf - v.HGW(ks);
            if (VDX1DPGWINRANGE(v.DPGWGRVF(ks))) VDX1DPGWPOS(v.DPGWGRVF(ks), v.IGWGRVF(ks), v.FIGWGRVF(ks));
            continue;
        }
        if (h < -9998.0f) {
            log_line(ld("Initial groundwater level illegal:"));
            log_line(fmt_text("(' Mapped unit (GRV2VDX file)=',I10,' External id of SVAT, ek(k)=',I10,' Level =',E15.6,'m')",
                              {r, t.EK(ks), h}));
        }
        const float surf = v.SURFLSV(ks);
        h = std::max(h, surf - v.DBOTSV(ks));
        h = std::min(h, surf - u.DPGWTB(u.IGMIN - 1) - 1.0f);
        v.HGWGRVF(ks) = v.HGWGRVF_OLD(ks) = h;
        v.DPGWGRVF(ks) = surf - h;
        const bool coupled = v.GWCPL(ks) != 0;
        if (!saved && coupled) {
            v.HGWOLD2(ks) = v.HGWOLD(ks);
            v.HGW(ks) = v.HGWOLD(ks) = v.HGWINI(ks) = h;
            v.DPGWSV(ks) = v.DPGW_OLD(ks) = surf - h;
        }
        if (VDX1DPGWINRANGE(v.DPGWGRVF(ks)) && VDX1DPGWPOS(v.DPGWGRVF(ks), v.IGWGRVF(ks), v.FIGWGRVF(ks))) {
            v.IGW(ks) = coupled ? v.IGWGRVF(ks) : 0;
            v.FIGW(ks) = coupled ? v.FIGWGRVF(ks) : 0.0f;
        }
    }
    tervik_ini_both(ld("Processing of initial Gravlon heads END"));
}

}  // namespace

void TERVIK_INI(int& IERR) {
    IERR = 0;
    TVKCTRL_T& c = tvkctrl();
    TVKVAR_T& t = tvkvar();
    VDX1VAR_T& v = vdx1var();
    if (!fio::exists("init_svat.inp")) {
        const std::string m = ld("File init_svat.inp missing");
        tervik_ini_both(m);
        unit_line(c.LUNINFOSVAT, m);
        if (c.LUNINFOSVAT > 0 && fio::is_open(c.LUNINFOSVAT)) fio::close(c.LUNINFOSVAT);
        IERR = -1;
        return;
    }
    int unit = 0;
    bool exists = false;
    std::string line1;
    OPENFILE(unit, "init_svat.inp", exists);
    if (exists) {
        if (fio::unit(unit).read_record(line1) != 0) line1.clear();
        fio::close(unit);
    }
    std::string up;
    UPPERCASE(line1.substr(0, std::min<std::size_t>(line1.size(), 160)), up);
    const bool saved = up.compare(0, 11, "SAVED_STATE") == 0;

    if (!saved) {
        // Uncoupled columns start with the groundwater at the surface until
        // a level record says otherwise.
        for (int k = 1; k <= t.NUK; ++k) {
            if (v.GWCPL(k) != 0) continue;
            v.HGW(k) = v.HGWOLD(k) = v.HGWOLD2(k) = v.HGWINI(k) = v.SURFLSV(k);
            v.DPGWSV(k) = v.DPGW_OLD(k) = 0.0f;
            v.IGW(k) = 0;
            v.FIGW(k) = 0.0f;
            v.HGWGRVF(k) = -9999.0f;
        }
    }
    if (c.TERVIK_OPT < 1) tervik_ini_heads(saved);

    VDX1INI(t.NUK, v.ISVACT, c.LUNINFO, c.TIAC, c.TDBG, kVadorexVersion, c.SVAT2GW_DTGW, c.GWASSIM_OPT, IERR);
    if (IERR != 0) return;
    VDX1VGRZWC(c.NSTEPGW, c.LUNINFO, IERR);
    if (IERR != 0) return;
    for (int k = 1; k <= t.NUK && k <= t.VSPSWSUP.size(); ++k) t.VSPSWSUP(k) = v.VSPSWSUPST(k);
    if (c.SAVERESTORE_OPT > 0) {
        TERVIK_SAVE(IERR);
        if (IERR != 0) return;
    }
    c.LINITDONE = true;
    log_flush();
}

}  // namespace vdx
