#include "vdx1ini.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "lusetb.hpp"
#include "osd_open.hpp"
#include "partab.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1sav.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

VDX1INI_T g_vdx1ini;

enum class IniMethod { Saved, RootzonePf, Equilibrium, MeteoInputP, Unknown };

// A line to the master's console (or every process's) and to info_sim.out,
// and with TO_SVAT also to info_svat.out.
void ini_say(int lusim, const std::string& text, bool to_svat, bool every = false) {
    if (every) con_line(text);
    else master_line(text);
    unit_line(lusim, text);
    if (to_svat) unit_line(tvkctrl().LUNINFOSVAT, text);
}

void ini_close(int unit) {
    if (unit > 0 && fio::is_open(unit)) fio::close(unit);
}

// An error the start-up cannot go on from: message to the console and the
// logs, both logs closed.
void ini_fail(int lusim, const std::string& text, int& IERR, bool every = false) {
    ini_say(lusim, text, true, every);
    ini_close(lusim);
    ini_close(tvkctrl().LUNINFOSVAT);
    IERR = -1;
}

// Head in the middle of the root zone when the column is in hydrostatic
// equilibrium with the groundwater.
float ini_equilibrium_head(const VDX1VAR_T& v, int k) { return -v.DPGWSV(k) + 0.5f * v.RZDPRVSV(k); }

// The root-zone table entry of SVAT k nearest to DEPTH among the entries of
// its soil unit; the first of equally near entries wins. 0 when the soil
// unit has none.
int ini_nearest_profile(const VDX1VAR_T& v, int k, float depth) {
    const UNSATB_T& u = unsatb();
    double best = 1.0e6;
    int found = 0;
    for (int e = 1; e <= u.NCNP; ++e) {
        if (u.CNSPU(e) != v.ISOILSV(k)) continue;
        const double d = std::fabs(static_cast<double>(depth) - u.CNDPRZ(e));
        if (d < best) {
            best = d;
            found = e;
        }
    }
    return found;
}

IniMethod ini_method(const std::string& line1) {
    std::string up;
    UPPERCASE(line1, up);
    up.resize(std::max<std::size_t>(up.size(), 11), ' ');
    const std::string key = up.substr(0, 11);
    if (key == "SAVED_STATE") return IniMethod::Saved;
    if (key == "ROOTZONE_PF") return IniMethod::RootzonePf;
    if (key == "EQUILIBRIUM") return IniMethod::Equilibrium;
    if (key == "METEOINPUTP") return IniMethod::MeteoInputP;
    return IniMethod::Unknown;
}

// The table position of a pressure head, kept for the last head asked: the
// boxes of a column, and columns of one soil at one groundwater depth, start
// mostly at the same head.
class HeadPosition {
public:
    void of(float p, int& ip, float& fip) {
        const auto bits = std::bit_cast<std::uint32_t>(p);
        if (!held_ || bits != bits_) {
            VDX1PFTB(p, ip_, fip_);
            bits_ = bits;
            held_ = true;
        }
        ip = ip_;
        fip = fip_;
    }

private:
    bool held_ = false;
    std::uint32_t bits_ = 0;
    int ip_ = 0;
    float fip_ = 0.0f;
};

// Storage-table value of box j of SVAT k at depth row i, fraction f and the
// box's pressure position, scaled by the SVAT's storage factor.
inline float ini_box_storage(const UNSATB_T& u, const VDX1VAR_T& v, int j, int k, int i, float f) {
    const int p = v.IPRZ(j, k), e = v.CNPSV(k);
    const float g = v.FIPRZ(j, k);
    auto at = [&](int pp) {
        const float t0 = u.STORBTB(j, i, pp, e);
        return t0 + (u.STORBTB(j, i + 1, pp, e) - t0) * f;
    };
    const float a = at(p), b = at(p + 1);
    return (a + (b - a) * g) * v.USCLTHSV(k);
}

// The depth row and fraction the storages are read at: a position above the
// first row reads the first row, one at or below the last interval its end.
void ini_storage_row(const VDX1VAR_T& v, int k, int& i, float& f) {
    const UNSATB_T& u = unsatb();
    i = v.IGW(k);
    f = v.FIGW(k);
    if (i >= u.IGMAX) {
        i = u.IGMAX - 1;
        f = 1.0f;
    } else if (i < u.IGMIN) {
        i = u.IGMIN;
        f = 0.0f;
    }
}

// Every index the storage lookup of SVAT k takes must lie in the tables: an
// SVAT whose state points outside them is refused with a message.
bool ini_lookup_ok(const VDX1VAR_T& v, int k, int i, int lusim, int& IERR) {
    const UNSATB_T& u = unsatb();
    const int e = v.CNPSV(k);
    std::string what;
    if (e < 1 || e > u.NCNPTB) what = "root-zone table entry " + std::to_string(e);
    else if (i < -2 || i + 1 > u.IGMAX) what = "groundwater row " + std::to_string(i);
    for (int j = 1; what.empty() && j <= u.NBOX; ++j)
        if (v.IPRZ(j, k) < u.IPMIN || v.IPRZ(j, k) + 1 > u.IPMAX)
            what = "pressure position " + std::to_string(v.IPRZ(j, k)) + " of box " + std::to_string(j);
    if (what.empty()) return true;
    ini_fail(lusim, ld("Initial state outside the soil tables: " + what + ", svat=" + std::to_string(tvkvar().EK(k))),
             IERR, true);
    return false;
}

// Root-zone head at which the steady flux of the root zone, that is its
// unsaturated conductivity, equals the precipitation; the equilibrium head
// when no pressure interval brackets it.
float ini_meteo_head(const VDX1VAR_T& v, int k) {
    const UNSATB_T& u = unsatb();
    const int i = v.IGW(k), e = v.CNPSV(k);
    const float f = v.FIGW(k), scl = v.USCLKSV(k);
    const float q = -v.PSV(k);
    auto kp = [&](int p) { return (u.QSSTB(i, p, e) + (u.QSSTB(i + 1, p, e) - u.QSSTB(i, p, e)) * f) * scl; };
    for (int p = u.IPMIN; p < u.IPMAX; ++p) {
        const float k0 = kp(p), k1 = kp(p + 1);
        if (k0 <= q && q <= k1) {
            const float fip = std::fabs(k0 - k1) <= 1e-6f ? 0.0f : (q - k0) / (k1 - k0);
            return v.PHTB(p) + (v.PHTB(p + 1) - v.PHTB(p)) * fip;
        }
    }
    return ini_equilibrium_head(v, k);
}

// "ROOTZONE_PF", "EQUILIBRIUM", "METEOINPUTP": PH0, the level records, the
// root-zone heads. The unit stands after line 1.
void ini_fresh(IniMethod method, int unit, int NUK, const vesk::Array<int, 1>& SVATACT, int lusim, int& IERR) {
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const UNSATB_T& u = unsatb();
    VDX1INI_T& s = g_vdx1ini;
    std::string line;
    if (method == IniMethod::RootzonePf) {
        int ios = fio::unit(unit).read_record(line);
        std::string err;
        if (ios == 0) ios = fio::read_list(line, {&s.PFRZ}, &err);
        if (ios != 0) {
            stop_reason(input_fault("init_svat.inp", 2,
                                    err.empty() ? std::string("the line of the root-zone pF is missing") : err));
            ini_fail(lusim, ld("Error ios init_svat.inp, ios= " + std::to_string(ios)), IERR);
            return;
        }
        s.PH0 = -std::pow(10.0f, s.PFRZ) * 0.01f;
    } else {
        s.PH0 = method == IniMethod::Equilibrium ? -9999.0f : 0.0f;
    }
    const char* what = method == IniMethod::RootzonePf    ? " -->initialization with root zone pF"
                       : method == IniMethod::Equilibrium ? " -->initialization with eqilibrium profile"
                                                          : " -->initialization with qm = P from meteo";
    ini_say(lusim, what, true);
    if (fio::is_open(lusim)) fio::unit(lusim).flush();

    // Starting groundwater levels up to a blank line or the end of the
    // file. A line that does not read would end the list there, and the
    // SVATs of the lines after it would start from another level: refused.
    while (fio::unit(unit).read_record(line) == 0) {
        int svat = 0;
        float level = 0.0f;
        std::string err;
        const long long rec = fio::unit(unit).record_number();
        const int e = fio::read_list(line, {&svat}, &err);
        if (e == fio::IOS_EOF) break;
        if (e != 0) {
            stop_reason(input_fault("init_svat.inp", rec, err));
            ini_fail(lusim, ld("Error reading init_svat.inp, line " + std::to_string(rec)), IERR, true);
            return;
        }
        if (svat < 1 || svat > t.KMAP.size()) continue;
        const int ks = std::abs(t.KMAP(svat));
        if (ks == 0) continue;
        if (fio::read_list(line, {&svat, &level}, &err) != 0) {
            stop_reason(input_fault("init_svat.inp", rec,
                                    err.empty() ? "SVAT " + std::to_string(svat) + " is given no groundwater level"
                                                : err));
            ini_fail(lusim, ld("Error reading init_svat.inp, line " + std::to_string(rec)), IERR, true);
            return;
        }
        const float d = std::min(v.SURFLSV(ks) - level, v.DBOTSV(ks));
        v.HGW(ks) = v.SURFLSV(ks) - d;
        v.DPGWSV(ks) = d;
        if (VDX1DPGWINRANGE(d) && !VDX1DPGWPOS(d, v.IGW(ks), v.FIGW(ks))) {
            ini_fail(lusim, ld("Groundwater depth outside the depth lookup, svat=" + std::to_string(svat)), IERR, true);
            return;
        }
    }

    for (int k = 1; k <= NUK; ++k) {
        if (SVATACT(k) <= 0) continue;
        float h;
        if (s.PH0 < -9998.0f) {
            h = ini_equilibrium_head(v, k);
        } else if (s.PH0 >= -1e-6f) {
            const int e = v.CNPSV(k);
            if (e < 1 || e > u.NCNPTB || v.IGW(k) < -2 || v.IGW(k) + 1 > u.IGMAX) {
                ini_fail(lusim,
                         ld("Initial state outside the soil tables: groundwater row " + std::to_string(v.IGW(k)) +
                            ", svat=" + std::to_string(t.EK(k))),
                         IERR, true);
                return;
            }
            h = ini_meteo_head(v, k);
        } else {
            h = s.PH0;
        }
        for (int j = 1; j <= u.NBOX; ++j) v.PHRZ(j, k) = h;
        v.SIC(k) = v.SIC_OLD(k) = v.SPD(k) = v.QGRVF(k) = 0.0f;
    }
}

// "SAVED_STATE": the saved-state file in place of init_svat.inp, and what
// the state read implies.
void ini_saved(int NUK, const vesk::Array<int, 1>& SVATACT, int lusim, double TDCUR, double TD_BEGIN,
               const std::string& VERSION, int GWASSIM_OPT, int& IERR) {
    VDX1VAR_T& v = vdx1var();
    const UNSATB_T& u = unsatb();
    const std::string what = " -->initialization with saved state";
    ini_say(lusim, what, true);
    if (fio::is_open(lusim)) fio::unit(lusim).flush();
    if (fio::is_open(tvkctrl().LUNINFOSVAT)) fio::unit(tvkctrl().LUNINFOSVAT).flush();

    // The flow model's heads of this run stay; the file's are only the
    // target of the assimilation.
    const vesk::Array<float, 1> heads = v.HGWGRVF;
    bool bad = false;
    auto per_record = [&](int k) {
        const float hfile = v.HGWGRVF(k);
        v.HGWGRVF(k) = heads(k);
        if (bad) return;
        const int e = ini_nearest_profile(v, k, v.RZDPRVSV(k));
        if (e > 0) v.CNPSV(k) = e;
        const int cn = v.CNPSV(k);
        if (cn >= 1 && cn <= u.NCNP) v.RZTPSV(k) = u.CNRZ(cn);
        if (v.HGW(k) < v.SURFLSV(k) - v.DBOTSV(k)) {
            v.HGW(k) = v.SURFLSV(k) - v.DBOTSV(k);
            v.DPGWSV(k) = v.DBOTSV(k);
            if (!VDX1DPGWPOS(v.DPGWSV(k), v.IGW(k), v.FIGW(k))) bad = true;
        }
        if (GWASSIM_OPT == 1 && std::fabs(v.HGW(k) - hfile) > 0.001f) {
            // The whole profile moves with the flow model's level.
            const float dh = hfile - v.HGW(k);
            v.DPGWSV(k) = v.SURFLSV(k) - v.HGW(k);
            for (int j = 1; j <= u.NBOX; ++j) {
                if (v.PHRZ(j, k) < -9998.0f) v.PHRZ(j, k) = ini_equilibrium_head(v, k);
                v.PHRZ(j, k) += dh;
                v.IPRZ(j, k) = -9999;
            }
            v.HGW(k) = hfile;
            v.DPGWSV(k) = v.SURFLSV(k) - v.HGW(k);
            v.IGW(k) = -9999;
        }
    };
    VDX1RDSAV("init_svat.inp", TD_BEGIN, TDCUR, VERSION, lusim, IERR, per_record);
    if (IERR != 0) return;
    if (bad) {
        ini_fail(lusim, ld("Groundwater depth outside the depth lookup after the saved state"), IERR, true);
        return;
    }
    for (int k = 1; k <= NUK; ++k) {
        v.HGWINI(k) = v.HGW(k);
        if (v.IGW(k) == -9999) {
            if (!VDX1DPGWINRANGE(v.DPGWSV(k)) || !VDX1DPGWPOS(v.DPGWSV(k), v.IGW(k), v.FIGW(k))) {
                const std::string l1 = " Groundwater head out of vdx-range";
                const std::string l2 = fmt_text("(I10,F15.3)", {k, v.HGW(k)});
                con_line(l1);
                con_line(l2);
                unit_line(lusim, l1);
                unit_line(lusim, l2);
                ini_close(lusim);
                IERR = -1;
                return;
            }
        }
        bool moved = false;
        for (int j = 1; j <= u.NBOX; ++j) moved = moved || v.IPRZ(j, k) < -9998;
        if (!moved) continue;
        for (int j = 1; j <= u.NBOX; ++j)
            if (v.IPRZ(j, k) < -9998) VDX1PFTB(v.PHRZ(j, k), v.IPRZ(j, k), v.FIPRZ(j, k));
        int i = 0;
        float f = 0.0f;
        ini_storage_row(v, k, i, f);
        if (!ini_lookup_ok(v, k, i, lusim, IERR)) return;
        for (int j = 1; j <= u.NBOX; ++j) {
            v.SSD(j, k) = v.SBOXOLD(j, k) = ini_box_storage(u, v, j, k, i, f);
            if (j == 1) v.SRZ_OLD(k) = v.SSD(1, k);
        }
    }
    for (int k = 1; k <= NUK; ++k) {
        if (SVATACT(k) <= 0) continue;
        for (int j = 1; j <= u.NBOX; ++j)
            if (v.PHRZ(j, k) < -9998.0f) v.PHRZ(j, k) = ini_equilibrium_head(v, k);
    }
}

// Land use of the current rotation step of every SVAT read.
bool ini_rotation(int lusim, int& IERR) {
    const LUSETB_T& l = lusetb();
    VDX1VAR_T& v = vdx1var();
    if (l.NROTLU <= 0) return true;
    for (int k = 1; k <= tvkvar().NXK; ++k) {
        const int base = v.LUBASESV(k);
        if (base < 1) continue;  // an SVAT no input file gave a land use
        v.IROTSV(k) = std::max(v.IROTSV(k), 1);
        const int pos = v.IROTSV(k);
        const int lu = base <= l.NROTLU && pos <= l.NROT ? l.ILUROTA(base, pos) : -9999;
        if (lu < 1 || lu > l.NLU || l.VGLU(lu) < 1) {
            ini_fail(lusim,
                     ld("Land-use rotation of land use " + std::to_string(base) + " has no land use at position " +
                        std::to_string(pos) + ", k=" + std::to_string(k)),
                     IERR, true);
            return false;
        }
        v.LUSV(k) = lu;
        v.VGSV(k) = l.VGLU(lu);
    }
    return true;
}

// Storage deficit of the saturated zone at the groundwater depth, searched
// upward from the deepest interval of the deficit table.
bool ini_deficit(int NUK, const vesk::Array<int, 1>& SVATACT, int lusim, int& IERR) {
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    for (int k = 1; k <= NUK; ++k) {
        if (SVATACT(k) <= 0 || v.LAYSV(k) < 0) continue;
        const float d = v.DPGWSV(k);
        const int s = v.ISOILSV(k);
        int i = u.NTHLAY - 1;
        while (i >= -1 && !(u.ZTHLAY(i) <= d && d <= u.ZTHLAY(i + 1) + 1e-6f)) --i;
        if (i < -1 || s < 1 || s > u.NSPU) {
            ini_fail(lusim, fmt_text("(A,I10,A,E15.7)", {"Error Sgwdf init, k=", k, "dpgw =", d}), IERR, true);
            return false;
        }
        const float fcp = (d - u.ZTHLAY(i)) / (u.ZTHLAY(i + 1) - u.ZTHLAY(i));
        v.IDPCP(k) = i;
        v.SGW(k) = v.SGW_OLD(k) = u.VTHCUM(s, i) + (u.VTHCUM(s, i + 1) - u.VTHCUM(s, i)) * fcp;
    }
    return true;
}

// Share of the column above the box that holds the groundwater level.
void ini_boxfrac(int NUK) {
    const UNSATB_T& u = unsatb();
    const VDX1VAR_T& v = vdx1var();
    const int unit = IGETUNIT(1001, 10000);
    if (unit < 0 || OSD_OPEN2(unit, 1, "boxfrac_svat.out", "REPLACE,FORMATTED,SEQUENTIAL") != 0) return;
    // One record per SVAT, (I10,F10.3), edited field by field.
    fio::FieldRecord rec;
    fio::Unit& out = fio::unit(unit);
    for (int k = 1; k <= NUK; ++k) {
        int b = 1;
        for (int j = 1; j <= u.NBOX - 1; ++j)
            if (v.HGW(k) < v.SURFLSV(k) + bottom_of_box(u, v, k, j) &&
                v.SURFLSV(k) + bottom_of_box(u, v, k, j + 1) <= v.HGW(k))
                b = j + 1;
        rec.start(out).i(k, 10).f(static_cast<float>(b) / static_cast<float>(u.NBOX), 10, 3);
        rec.put();
    }
    fio::close(unit);
    if (fio::is_open(tvkctrl().LUNINFOSVAT)) fio::unit(tvkctrl().LUNINFOSVAT).flush();
}

// Moisture contents of the root zone at saturation, field capacity and
// wilting point, for the mean groundwater depth and for a deep one.
void ini_fcwp(int NUK, int lusim, int& IERR) {
    if (!fio::exists("FCWP_svat.inp")) return;
    const UNSATB_T& u = unsatb();
    const VDX1VAR_T& v = vdx1var();
    VDX1INI_T& s = g_vdx1ini;
    ini_say(lusim, " Reading file FCWP_svat.inp", false);
    int uin = IGETUNIT(1001, 10000);
    std::string line;
    int ios = uin < 0 ? 1 : OSD_OPEN2(uin, 1, "FCWP_svat.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED");
    if (ios == 0) ios = fio::unit(uin).read_record(line);
    if (ios == 0) ios = fio::read_formatted(line, fio::cached_format("(F6.0,F6.0)"), {&s.PFFC, &s.PFWP});
    if (uin > 0) ini_close(uin);
    if (ios != 0) {
        std::string why = ios == fio::IOS_ERR_DATA ? record_fault("FCWP_svat.inp", 1, line, "(F6.0,F6.0)",
                                                                  {"pF of field capacity", "pF of wilting point"})
                                                   : std::string();
        if (why.empty()) why = input_fault("FCWP_svat.inp", 1, "the record does not read: " + fio::ios_text(ios));
        stop_reason(why);
        ini_fail(lusim, ld("Error ios FCWP_svat.inp, ios= " + std::to_string(ios)), IERR);
        return;
    }
    int ugxg = IGETUNIT(1001, 10000);
    if (ugxg > 0 &&
        OSD_OPEN2(ugxg, 1, "gxg_gg_svat.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED") == 0) {
        ini_say(lusim, " Reading file gxg_gg_svat.inp", false);
    } else {
        ugxg = 0;
        ini_say(lusim, "  -->gxg_gg_svat.inp not available, FC and WP determined for Hgw = 100 m b.s.s.", false);
    }
    const int uout = IGETUNIT(1001, 10000);
    if (uout < 0 || OSD_OPEN2(uout, 1, "FCWP_svat.csv", "REPLACE,FORMATTED,SEQUENTIAL") != 0) {
        ini_close(ugxg);
        ini_fail(lusim, ld("FCWP_svat.csv cannot be opened"), IERR);
        return;
    }
    const fio::Format& fin = fio::cached_format("(I10,1X,F10.0)");
    const fio::Format& fout = fio::cached_format("(I10,5(',',F10.5))");
    auto row = [&](float d, int& i) {
        const int j = static_cast<int>((d + 1e-6f) / u.DGWSTEP);
        if (j < u.IGDLO || j > u.IGDHI) return false;
        i = u.IGDPTB(j);
        return i >= -2 && i <= u.IGMAX;
    };
    const int pfc = static_cast<int>(s.PFFC / u.DPSTEP), pwp = static_cast<int>(s.PFWP / u.DPSTEP);
    int i100 = 0;
    bool ok = row(100.0f, i100) && pfc >= u.IPMIN && pfc <= u.IPMAX && pwp >= u.IPMIN && pwp <= u.IPMAX;
    for (int k = 1; ok && k <= NUK; ++k) {
        float d = 100.0f;
        if (ugxg > 0) {
            int id = 0;
            ios = fio::unit(ugxg).read_record(line);
            if (ios == 0) ios = fio::read_formatted(line, fin, {&id, &d});
            if (ios != 0) {
                std::string why = ios == fio::IOS_ERR_DATA
                                      ? record_fault("gxg_gg_svat.inp", k, line, "(I10,1X,F10.0)",
                                                     {"SVAT number", "mean groundwater depth"})
                                      : std::string();
                if (why.empty())
                    why = input_fault("gxg_gg_svat.inp", k,
                                      "the file holds fewer records than the " + std::to_string(NUK) + " SVATs");
                stop_reason(why);
                ini_close(ugxg);
                ini_close(uout);
                ini_fail(lusim, ld("Error ios gxg_gg_svat.inp, ios= " + std::to_string(ios) + ", k=" + std::to_string(k)),
                         IERR, true);
                return;
            }
        }
        int i = 0;
        const int e = v.CNPSV(k);
        ok = row(d, i) && e >= 1 && e <= u.NCNPTB && v.RZDPRVSV(k) > 0.0f;
        if (!ok) break;
        const float c = v.USCLTHSV(k) / v.RZDPRVSV(k);
        const float ths = u.STOREF(e) * c;
        fio::write_line(uout, fio::format_string(fout, {k, ths, u.STORBTB(1, i, pfc, e) * c + ths,
                                                        u.STORBTB(1, i, pwp, e) * c + ths,
                                                        u.STORBTB(1, i100, pfc, e) * c + ths,
                                                        u.STORBTB(1, i100, pwp, e) * c + ths}));
    }
    ini_close(ugxg);
    ini_close(uout);
    if (!ok) ini_fail(lusim, ld("Field capacity or wilting point outside the soil tables"), IERR, true);
}

}  // namespace

VDX1INI_T& vdx1ini() { return g_vdx1ini; }

bool VDX1DPGWINRANGE(float D) {
    const UNSATB_T& u = unsatb();
    return u.DPGWTB(u.IGMIN - 1) <= D && D <= u.DPGWTB(u.IGMAX);
}

bool VDX1DPGWPOS(float D, int& I, float& F) {
    const UNSATB_T& u = unsatb();
    const int j = static_cast<int>((D + 1e-6f) / u.DGWSTEP);
    if (j < u.IGDLO || j > u.IGDHI) return false;
    int i = u.IGDPTB(j);
    if (D < 0.0f) --i;
    i = std::max(i, u.IGMIN - 1);
    if (i + 1 > u.DPGWTB.ubound(1)) return false;
    I = i;
    F = (D - u.DPGWTB(i)) / (u.DPGWTB(i + 1) - u.DPGWTB(i));
    return true;
}

void VDX1INI(int NUK, const vesk::Array<int, 1>& SVATACT, int LUINFOSIM, double TDCUR, double TD_BEGIN,
             const std::string& VERSION, int SVAT2GW_DTGW, int GWASSIM_OPT, int& IERR) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    const UNSATB_T& u = unsatb();
    const int lusim = LUINFOSIM;

    for (int k = 1; k <= NUK; ++k) {
        if (SVATACT(k) != 1) continue;
        const int e = ini_nearest_profile(v, k, v.RZDACTSV(k));
        if (e == 0) {
            ini_fail(lusim,
                     ld("No root-zone table entry for soil unit " + std::to_string(v.ISOILSV(k)) +
                        ", svat=" + std::to_string(tvkvar().EK(k))),
                     IERR, true);
            return;
        }
        v.CNPSV(k) = e;
        v.RZDPRVSV(k) = u.CNDPRZ(e);
        v.RZTPSV(k) = u.CNRZ(e);
        v.RZDSTOSV(k) = v.RZDACTSV(k);
    }

    int unit = 0;
    bool exists = false;
    OPENFILE(unit, "init_svat.inp", exists);
    if (!exists) {
        ini_fail(lusim, " File init_svat,inp missing", IERR);
        return;
    }
    std::string line1;
    const int ios = fio::unit(unit).read_record(line1);
    const IniMethod method = ios == 0 ? ini_method(line1.substr(0, std::min<std::size_t>(line1.size(), 160)))
                                      : IniMethod::Unknown;
    const bool saved = method == IniMethod::Saved;
    if (method == IniMethod::Unknown) {
        ini_close(unit);
        ini_fail(lusim, " Key word error init_svat.inp", IERR);
        return;
    }
    if (saved) {
        // The saved-state reader opens the file on its own.
        ini_close(unit);
        ini_saved(NUK, SVATACT, lusim, TDCUR, TD_BEGIN, VERSION, GWASSIM_OPT, IERR);
    } else {
        ini_fresh(method, unit, NUK, SVATACT, lusim, IERR);
        ini_close(unit);
    }
    if (IERR != 0) return;

    if (!ini_rotation(lusim, IERR)) return;

    HeadPosition position;
    for (int k = 1; k <= NUK; ++k) {
        if (SVATACT(k) != 1) continue;
        int i = 0;
        float f = 0.0f;
        ini_storage_row(v, k, i, f);
        for (int j = 1; j <= u.NBOX; ++j) position.of(v.PHRZ(j, k), v.IPRZ(j, k), v.FIPRZ(j, k));
        if (!ini_lookup_ok(v, k, i, lusim, IERR)) return;
        for (int j = 1; j <= u.NBOX; ++j)
            if (!saved || v.SSD(j, k) < -9998.0f) v.SSD(j, k) = v.SBOXOLD(j, k) = ini_box_storage(u, v, j, k, i, f);
        v.SRZ(k) = std::min(v.SSD(1, k), 0.0f);
        if (!saved) {
            v.SRZ_OLD(k) = v.SRZ(k);
            for (int j = 1; j <= u.NBOX; ++j) v.SBOXOLD(j, k) = v.SSD(j, k);
        }
        const float d = v.DPGWSV(k);
        if (d >= 0.0f) {
            v.SPONDGW(k) = 0.0f;
            v.SPONDTOP(k) = v.SPD(k);
            v.SPDMIC(k) = std::min(v.SPD(k), v.VXMU(k));
            v.SPDMAC(k) = v.SPD(k) - v.SPDMIC(k);
        } else {
            // Groundwater above the surface: box 1 is full and the water
            // above it ponds.
            v.SSD(1, k) -= d;
            v.SPONDGW(k) = -d;
            v.SPONDTOP(k) = 0.0f;
            v.SPDMIC(k) = std::min(-d, v.VXMU(k));
            v.SPDMAC(k) = -d - v.SPDMIC(k);
        }
        v.SPD(k) = v.SPDMIC(k) + v.SPDMAC(k);
        v.SPONDGWOLD(k) = v.SPONDGW(k);
        v.SPONDTOPOLD(k) = v.SPONDTOP(k);
        v.SPDMICOLDDTGW(k) = v.SPDMIC(k);
        v.SPDMACOLDDTGW(k) = v.SPDMAC(k);
        float suz = 0.0f;
        for (int j = 1; j <= u.NBOX; ++j) suz += v.SSD(j, k);
        // The column total now and at the start of the first step: without
        // it the first step would take the whole column as a change.
        v.SUZ(k) = v.SBOXTOT(k) = v.SBOXTOT_OLD(k) = suz;
    }

    // Column storages by depth row: the rows above the surface hold the
    // ponded depth, the others are filled on demand.
    sgwln_hold_end();
    for (int k = 1; k <= NUK; ++k) {
        sgwln_lay_column(u, v, k, SVATACT(k) == 1);
        VDX1SGWLNKIG(k, u.IGMAX);
    }

    if (SVAT2GW_DTGW == 1 && !ini_deficit(NUK, SVATACT, lusim, IERR)) return;
    ini_boxfrac(NUK);
    ini_fcwp(NUK, lusim, IERR);
}

}  // namespace vdx
