#include "vdx1sav.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <filesystem>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

constexpr const char* kSavHeaderFmt = "('Saved_State,   tdac=',F12.7,',   version=',A10,', unsacode=',F9.7)";
// A box conductivity has no table to come from; the file marks it undefined.
constexpr float kSavNoConductivity = -9999.0f;

std::string sav_version10(const std::string& v) {
    std::string s = v.substr(0, std::min<std::size_t>(v.size(), 10));
    s.resize(10, ' ');
    return s;
}

std::string sav_file_name(int TASK) {
    if (TASK == 0) return "vdx/init/init_svat.out";
    if (TASK == -1) return "vdx/init/init_svat_idtgw2.out";
    if (TASK == VDX1SAV_FIRSTSTEP) return "vdx/init/init_svat_0001.out";
    if (TASK >= -366) return "vdx/init/init_svat_" + fmt1("I4.4", -TASK) + ".out";
    return "vdx/init/init_svat_" + fmt1("I4", -TASK) + ".out";
}

int sav_open(const std::string& name) {
    const int u = IGETUNIT(1001, 10000);
    if (u < 0) return 0;
    // The status is not examined: a write to a unit that failed to open
    // stops the run in the file layer.
    OSD_OPEN2(u, 1, name, "REPLACE,FORMATTED,SEQUENTIAL");
    return u;
}

// The record of SVAT e (k within the process) in the layout
// (I10,G15.7,5X,2I5,150G15.7), edited field by field into rec: a dump holds
// one such record per SVAT, and going through the format interpreter with a
// list of values for each was most of its time. The storages go out with
// their sign turned, so they read as positive deficits. The box-inversion
// flag is not kept by this model (it reads back false) and a box
// conductivity has no table to come from: both go out as their constants.
// The 150 general fields are gathered first and edited in one run.
void sav_record(const VDX1VAR_T& v, int nl, int e, int k, fio::FieldRecord& rec) {
    std::array<float, 150> run;
    std::size_t n = 0;
    auto put = [&](float x) { run[n++] = x; };
    rec.i(e, 10);
    rec.g(v.HGW(k), 15, 7);
    rec.x(5).i(v.IROTSV(k), 5).i(v.IGW(k), 5);
    for (float x : {v.FIGW(k), v.SUMEA(k), v.SUMEP(k), v.TREL(k)}) put(x);
    put(0.0f);
    for (float x : {v.SPGIFT(k), v.TSPRK(k), v.VSPSWSUPST(k), v.RZDPRVSV(k), v.DPRZOLD(k), v.RZDACTSV(k), v.RZDSTOSV(k)})
        put(x);
    for (int b = 1; b <= nl; ++b) put(v.PHRZ(b, k));
    put(v.SIC(k));
    put(v.SPD(k));
    put(-v.SRZ(k));
    for (int b = 2; b <= nl; ++b) put(-v.SSD(b, k));
    for (int b = 1; b <= 3; ++b) put(-(b <= nl ? v.SBOXOLD(b, k) : 0.0f));
    put(v.QINFDTGW(k));
    for (int b = 1; b <= nl; ++b) put(kSavNoConductivity);
    for (float x : {v.QGRVF(k), v.HGWGRVF(k), v.DQGRVFDH(k), v.EBS_OLD(k), v.TACT_OLD(k)}) put(x);
    rec.g(std::span<const float>(run.data(), n), 15, 7);
}

void sav_file(int TASK, double TDAC, const std::string& VERSION) {
    const VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const int nl = unsatb().NBOX;
    if (nl > 42) {
        // Past 42 boxes the record would wrap onto a second line that no
        // reader of saved states expects.
        con_line(ld("Saved state holds at most 42 boxes, the soil tables have " + std::to_string(nl)));
        KILL_PROCESS(-1);
    }
    if (TASK < -366 && TASK != VDX1SAV_FIRSTSTEP) {
        const int u = sav_open("init_sav.txt");
        if (u > 0) {
            fio::write_line(u, fmt1("I4", -TASK));
            fio::close(u);
        }
    }
    const std::string name = sav_file_name(TASK);
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    const int u = sav_open(name);
    if (u <= 0) return;
    fio::write_line(u, fio::format_string(fio::cached_format(kSavHeaderFmt),
                                          {TDAC, sav_version10(VERSION), unsatb().PINCODE}));
    fio::FieldRecord rec;
    fio::Unit& out = fio::unit(u);
    for (int k = 1; k <= t.NUK; ++k) {
        const int e = t.EK(k);
        if (e < 1 || e > t.KMAP.size() || t.KMAP(e) <= 0) continue;
        sav_record(v, nl, e, k, rec.start(out));
        rec.put();
    }
    fio::close(u);
    if (TASK == 0) {
        std::filesystem::create_directories("vdx/info");
        // The unit stays open to the end of the run; a later end-of-run save
        // of the same process replaces the file.
        const int held = fio::unit_of("vdx/info/uscl_svat.out");
        if (held > 0) fio::close(held);
        const int us = sav_open("vdx/info/uscl_svat.out");
        if (us <= 0) return;
        // One record per SVAT, (10X,4F8.3), edited field by field.
        fio::FieldRecord line;
        fio::Unit& out = fio::unit(us);
        for (int k = 1; k <= t.NUK; ++k) {
            line.start(out).x(10);
            for (float x : {v.USCLTHSV(k), v.USCLKSV(k), v.USCL3SV(k), v.USCL5SV(k)}) line.f(x, 8, 3);
            line.put();
        }
        out.flush();
    }
}

// Working array and saved copy take each other's shape and contents: an
// unallocated source leaves the target unallocated.
template <class A>
void sav_copy(A& to, const A& from) {
    if (from.allocated()) to = from;
    else if (to.allocated()) to.deallocate();
}

void sav_memory(bool restore, bool extended) {
    VDX1VAR_T& v = vdx1var();
    VDX1STATE_T& c = v.SAV;
    auto mv = [&](auto& work, auto& copy) {
        if (restore) sav_copy(work, copy);
        else sav_copy(copy, work);
    };
    auto is_ext = [](const char* n) {
        const std::string s(n);
#define VDX1SAV_EXT(x) if (s == #x) return true;
        VDX1_G1_EXTENDED(VDX1SAV_EXT)
#undef VDX1SAV_EXT
        return false;
    };
#define VDX1SAV_BASE(n, ...) if (extended || !is_ext(#n)) mv(v.n, c.n);
    VDX1_G1_REAL(VDX1SAV_BASE)
    VDX1_G1_INT(VDX1SAV_BASE)
    VDX1_G1_BOX(VDX1SAV_BASE)
#undef VDX1SAV_BASE
#define VDX1SAV_ALWAYS(n) mv(v.n, c.n);
    VDX1_SAVST_REAL(VDX1SAV_ALWAYS)
    VDX1_SAVST_INT(VDX1SAV_ALWAYS)
    VDX1_SAVST_BOX(VDX1SAV_ALWAYS)
    if (extended) {
        VDX1_SAVEXT_REAL(VDX1SAV_ALWAYS)
        VDX1_SAVEXT_BOX(VDX1SAV_ALWAYS)
        VDX1_SAVEXT_IBOX(VDX1SAV_ALWAYS)
    }
#undef VDX1SAV_ALWAYS
}

// Ponding of SVAT k split into the part the groundwater forms above the
// surface and the part the top system holds, each of those at the
// micro-relief; the previous-step copies start equal.
void sav_split_ponding(VDX1VAR_T& v, int k) {
    const float d = v.DPGWSV(k);
    const float p = d >= 0.0f ? v.SPD(k) : -d;
    v.SPONDTOP(k) = d >= 0.0f ? v.SPD(k) : 0.0f;
    v.SPONDGW(k) = d >= 0.0f ? 0.0f : -d;
    v.SPDMIC(k) = std::min(v.VXMU(k), p);
    v.SPDMAC(k) = p - v.SPDMIC(k);
    v.SPDMICOLDDTGW(k) = v.SPDMIC(k);
    v.SPDMACOLDDTGW(k) = v.SPDMAC(k);
    v.SPONDGWOLD(k) = v.SPONDGW(k);
    v.SPONDTOPOLD(k) = v.SPONDTOP(k);
}

}  // namespace

void VDX1SAV(int TASK, double TDAC, const std::string& VERSION) {
    master_line(fmt1("A14", std::string("vdx1sav_begin")));
    if (TASK > 0) sav_memory(false, TASK == 2);
    else sav_file(TASK, TDAC, VERSION);
    master_line(fmt1("A12", std::string("vdx1sav_end")));
}

void VDX1INISAV(int NUK, const vesk::Array<int, 1>& SVATACT, int LOGUNIT, int TASK, int& IERR) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    const UNSATB_T& u = unsatb();
    if (TASK > 0) sav_memory(true, TASK == 2);
    const int nl = u.NBOX;
    for (int k = 1; k <= NUK; ++k) {
        v.QINF_OLD(k) = v.QINFIT(k) = v.QINFDTGW(k);
        v.SIC_OLD(k) = v.SICOLDDTGW(k) = v.SIC(k);
        v.HGWOLD(k) = v.HGW(k);
        if (TASK != 2) v.DPGWSV(k) = v.SURFLSV(k) - v.HGW(k);
    }
    if (TASK != 2) {
        for (int k = 1; k <= NUK; ++k) {
            if (SVATACT(k) != 1) continue;
            for (int b = 1; b <= nl; ++b) VDX1PFTB(v.PHRZ(b, k), v.IPRZ(b, k), v.FIPRZ(b, k));
            sav_split_ponding(v, k);
            float suz = 0.0f;
            for (int b = 1; b <= nl; ++b) suz += v.SSD(b, k);
            v.SUZ(k) = suz;
        }
    }
    // The column storages by groundwater row are filled again on demand;
    // the rows above the surface hold the ponded depth.
    sgwln_hold_end();
    for (int k = 1; k <= NUK; ++k) {
        sgwln_lay_column(u, v, k, SVATACT(k) == 1);
        VDX1SGWLNKIG(k, u.IGMAX);
    }
    // Storage of the saturated zone at the groundwater depth, searched
    // upward from the deepest interval.
    if (!u.ZTHLAY.allocated()) return;
    for (int k = 1; k <= NUK; ++k) {
        // A column whose bottom takes a fixed pressure head has no
        // groundwater level, so no saturated zone either (as at the start).
        if (SVATACT(k) <= 0 || v.LAYSV(k) < 0) continue;
        const float x = v.DPGWSV(k);
        int ig = u.NTHLAY - 1;
        while (ig >= -1 && !(u.ZTHLAY(ig) <= x && x <= u.ZTHLAY(ig + 1) + 1e-6f)) --ig;
        const int s = v.ISOILSV(k);
        if (ig < -1 || s < 1 || s > u.NSPU) {
            const std::string l = ld("Error Sgwdf init");
            unit_line(LOGUNIT, l);
            con_line(l);
            fio::close(LOGUNIT);
            IERR = -1;
            return;
        }
        const float f = (x - u.ZTHLAY(ig)) / (u.ZTHLAY(ig + 1) - u.ZTHLAY(ig));
        v.IDPCP(k) = ig;
        v.SGW(k) = v.SGW_OLD(k) = u.VTHCUM(s, ig) + f * (u.VTHCUM(s, ig + 1) - u.VTHCUM(s, ig));
    }
}

void VDX1RDSAV(const std::string& FILE, double TD_BEGIN, double TDCUR, const std::string& VERSION, int LUMSG,
               int& IERR, const std::function<void(int)>& ON_RECORD) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const UNSATB_T& us = unsatb();
    const int nl = us.NBOX;
    auto fail = [&](std::initializer_list<std::string> lines, bool close_log) {
        for (const auto& l : lines) {
            con_line(l);
            unit_line(LUMSG, l);
        }
        if (close_log) fio::close(LUMSG);
        IERR = -1;
    };
    const int u = IGETUNIT(1001, 10000);
    if (u < 0 || OSD_OPEN2(u, 1, FILE, "OLD,FORMATTED,SEQUENTIAL") != 0) {
        fail({ld("File " + FILE + " missing")}, true);
        return;
    }
    struct Closer {
        int u;
        ~Closer() { fio::close(u); }
    } closer{u};
    std::string head;
    if (fio::unit(u).read_record(head) != 0) {
        fail({ld("Error ios init_svat.inp, ios= -1")}, false);
        return;
    }
    head.resize(160, ' ');
    double tdinit = 0.0;
    float code = 0.0f;
    std::string sversion = head.substr(44, 10);
    fio::read_formatted(head.substr(20, 12), fio::cached_format("(F12.0)"), {&tdinit});
    fio::read_formatted(head.substr(65, 9), fio::cached_format("(F9.0)"), {&code});
    const std::string mine = sav_version10(VERSION);
    if (std::fabs(tdinit - TD_BEGIN) > 1e-5) {
        fail({"", "Time stamp (Julian day) of init_svat.inp file ", "is not the same as starting time of simulation",
              " td_begin  = " + fmt1("F12.7", TD_BEGIN), " td_init   = " + fmt1("F12.7", tdinit)},
             true);
        return;
    }
    if (sversion.substr(0, 4) != mine.substr(0, 4)) {
        fail({"", "TERVIK version tag of init_svat.inp file is not", "the same as the version of the used executable:",
              " sversion       = " + mine, " sversion_init  = " + sversion},
             true);
        return;
    }
    if (std::fabs(code - us.PINCODE) > 1e-7f && code > 1e-7f) {
        fail({"", "Database pincode of init_svat.inp file is not", "the same as the database for this run",
              " unsacode       = " + fmt1("F10.7", us.PINCODE), " unsacode_init  = " + fmt1("F10.7", code)},
             true);
        return;
    }
    const fio::Format& rf = fio::cached_format("(I10,G15.0,5X,2I5,150G15.0)");
    std::string rec;
    const int nval = 23 + 3 * nl;
    std::vector<float> val(static_cast<std::size_t>(nval), 0.0f);
    while (fio::unit(u).read_record(rec) == 0) {
        int svat = 0;
        if (fio::read_list(rec, {&svat}) != 0) {
            fail({ld("Error ios init_svat.inp, ios= 1")}, false);
            return;
        }
        if (svat < 1 || svat > t.KMAP.size()) continue;
        const int k = std::abs(t.KMAP(svat));
        if (k == 0) continue;
        int ek = 0, rot = 0, ig = 0;
        float hgw = 0.0f;
        std::vector<fio::FTarget> tg{&ek, &hgw, &rot, &ig};
        for (auto& x : val) tg.emplace_back(&x);
        if (fio::read_formatted(rec, rf, tg) != 0) {
            fail({ld("Error ios init_svat.inp, ios= 1")}, false);
            return;
        }
        v.HGW(k) = hgw;
        v.IROTSV(k) = rot;
        v.IGW(k) = ig;
        std::size_t n = 0;
        for (float* x : {&v.FIGW(k), &v.SUMEA(k), &v.SUMEP(k), &v.TREL(k)}) *x = val[n++];
        ++n;  // the box-inversion flag
        for (float* x : {&v.SPGIFT(k), &v.TSPRK(k), &v.VSPSWSUPST(k), &v.RZDPRVSV(k), &v.DPRZOLD(k), &v.RZDACTSV(k),
                         &v.RZDSTOSV(k)})
            *x = val[n++];
        for (int b = 1; b <= nl; ++b) v.PHRZ(b, k) = val[n++];
        v.SIC(k) = val[n++];
        v.SPD(k) = val[n++];
        v.SRZ(k) = std::min(-val[n++], 0.0f);
        v.SSD(1, k) = v.SRZ(k);
        for (int b = 2; b <= nl; ++b) v.SSD(b, k) = std::min(-val[n++], 0.0f);
        for (int b = 1; b <= 3; ++b) {
            const float s = std::min(-val[n++], 0.0f);
            if (b <= nl) v.SBOXOLD(b, k) = s;
        }
        for (int b = 4; b <= nl; ++b) v.SBOXOLD(b, k) = v.SSD(b, k);
        v.SRZ_OLD(k) = nl >= 1 ? v.SBOXOLD(1, k) : 0.0f;
        v.QINFDTGW(k) = val[n++];
        n += static_cast<std::size_t>(nl);  // box conductivities: no table here to hold them
        v.QGRVF(k) = val[n++];
        v.HGWGRVF(k) = val[n++];
        v.DQGRVFDH(k) = val[n++];
        v.EBS_OLD(k) = val[n++];
        v.TACT_OLD(k) = val[n++];
        // A sprinkling gift that started after the present time cannot have.
        if (v.TSPRK(k) > TDCUR) v.TSPRK(k) = -1.0e6f;
        if (ON_RECORD) ON_RECORD(k);
    }
    for (int k = 1; k <= t.NUK; ++k) {
        v.QINF_OLD(k) = v.QINFIT(k) = v.QINFDTGW(k);
        v.QGRVFOLD(k) = v.QGRVF(k);
        v.SIC_OLD(k) = v.SICOLDDTGW(k) = v.SIC(k);
        v.HGWOLD(k) = v.HGW(k);
        v.DPGWSV(k) = v.DPGW_OLD(k) = v.SURFLSV(k) - v.HGW(k);
    }
}

}  // namespace vdx
