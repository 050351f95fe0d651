// Land-use input of the unsaturated-zone model: luse_svat.inp, the rotation
// of lurota_svat.inp and the daily tables of fact_svat.inp; the SVAT
// attributes of area_svat.inp and the curve-number and infiltration tables
// are read by vdx1dfluse_svat.cpp.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "lusetb.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1dfluse_detail.hpp"
#include "vesk_int.hpp"
#include "vdx1alloc.hpp"
#include "vdx1var.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

using dfluse_detail::blank;
using dfluse_detail::close_log;
using dfluse_detail::Ctx;
using dfluse_detail::fatal;
using dfluse_detail::flush_log;
using dfluse_detail::i31;
using dfluse_detail::kLayoutVersion;
using dfluse_detail::log_only;
using dfluse_detail::next_text;
using dfluse_detail::NO_RECORD;
using dfluse_detail::open_old;
using dfluse_detail::record_text;

// ------------------------------------------------------------ luse_svat.inp

const char* const kLuseFmt = "(I6,1X,19X,I6,2F3.0,11F8.0,3F6.0,6F8.0,I6,10F8.0)";

// The fields of a record of luse_svat.inp by name, for a message on one
// that does not read: the tables' names without their suffix.
std::vector<std::string> luse_field_names() {
    std::vector<std::string> n{"land-use index", "vegetation type"};
    const auto add = [&](const char* table) {
        std::string s(table);
        if (s.size() > 2 && s.compare(s.size() - 2, 2, "LU") == 0) s.resize(s.size() - 2);
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        n.push_back(s);
    };
#define LUSE_NAME(x) add(#x);
    LUSETB_LU_REAL(LUSE_NAME)
    n.emplace_back("interception model");
    LUSETB_LU_INTERC(LUSE_NAME)
#undef LUSE_NAME
    return n;
}

bool luse_dimensions(const Ctx& c, int& u) {
    LUSETB_T& t = lusetb();
    master_line(ld("Reading file fact_svat.inp"));
    int maxvg = 0;
    long long nrecvg = 0, maxrec = 0;  // records that name a vegetation type; the record of maxvg
    if (int f = open_old("fact_svat.inp"); f > 0) {
        std::string line;
        while (next_text(f, line, 84) == 0) {
            int vg = 0;
            // A record that does not read would end the table there: every
            // day after it would be missing.
            if (fio::read_formatted(std::string_view(line).substr(0, 6), fio::cached_format("(I6)"), {&vg}) != 0) {
                const long long rec = fio::unit(f).record_number();
                fio::close(f);
                fatal(c, {record_fault("fact_svat.inp", rec, line, "(I6)", {"vegetation type"})});
                return false;
            }
            if (vg > 0) ++nrecvg;
            if (vg > maxvg) {
                maxvg = vg;
                maxrec = fio::unit(f).record_number();
            }
        }
        fio::close(f);
    }
    t.NVG = maxvg;
    std::string l = "  -->max. value of vegetation index in fact_svat.inp=" + fmt1("I4", maxvg);
    log_only(c, l);
    flush_log(c);
    master_line(l);

    master_line(ld("Reading file luse_svat.inp"));
    u = open_old("luse_svat.inp");
    if (u < 0) {
        // The model cannot run without its land uses.
        fatal(c, {ld("File luse_svat.inp missing")});
        return false;
    }
    int maxlu = 0;
    t.NVGLU = 0;
    long long nreclu = 0, maxreclu = 0;  // records of luse_svat.inp; the record of NVGLU
    fio::UnitRecordSource src(u);
    int e = 0;
    for (;;) {
        int lu = 0, vg = 0;
        e = fio::read_formatted(src, fio::cached_format("(I6,1X,19X,I6)"), {&lu, &vg});
        if (e != 0) break;
        ++nreclu;
        maxlu = std::max(maxlu, lu);
        if (vg > t.NVGLU) {
            t.NVGLU = vg;
            maxreclu = fio::unit(u).record_number();
        }
    }
    if (e != fio::IOS_EOF) {
        for (const auto& m : i31("luse_svat.inp", "Exit before reaching end of file"))
            log_only(c, m);
        log_only(c, std::string(20, ' ') + " Program is discontinued; check that increment of k is 1");
        std::string rec;
        const long long at = nreclu + 1;
        fio::unit(u).backspace();
        if (fio::unit(u).read_record(rec) != 0) rec.clear();
        std::string why = record_fault("luse_svat.inp", at, rec, "(I6,1X,19X,I6)", {"land-use index", "vegetation type"});
        if (why.empty()) why = input_fault("luse_svat.inp", at, fio::ios_text(e));
        log_only(c, why);
        close_log(c);
        con_line(ld("Error luse_svat.inp"));
        con_line(why);
        fio::close(u);
        c.IERR = -1;
        return false;
    }
    t.NLU = maxlu;
    // The land uses reach vegetation types 1 to NVGLU. Types above it serve
    // no SVAT, yet a shared file may hold some; each needs a record of its
    // own, so they reach at most NVGLU plus the file's record count. An index
    // beyond that is a damaged record, and sizing the daily tables (366 days
    // of nine values per type) by it would take gigabytes for a six-digit
    // index.
    if (maxvg > t.NVGLU + nrecvg) {
        fio::close(u);
        fatal(c, {" Vegetation index " + std::to_string(maxvg) + " far beyond the " + std::to_string(t.NVGLU) +
                      " types of luse_svat.inp in fact_svat.inp," + record_text(maxrec)});
        return false;
    }
    // The same bound the other way round: each land use names one
    // vegetation type, so the types above those of fact_svat.inp reach at
    // most its largest index plus the land uses' record count.
    if (t.NVGLU > maxvg + nreclu) {
        fio::close(u);
        fatal(c, {" Vegetation index " + std::to_string(t.NVGLU) + " far beyond the " + std::to_string(maxvg) +
                      " types of fact_svat.inp and the " + std::to_string(nreclu) +
                      " records of luse_svat.inp in luse_svat.inp," + record_text(maxreclu)});
        return false;
    }
    t.NVG = std::max(t.NVG, t.NVGLU);
    for (const std::string& m : {"  -->max. value of vegetation index in luse_svat.inp=" + fmt1("I4", t.NVGLU),
                                 "  -->max. value of land use   index in luse_svat.inp=" + fmt1("I4", t.NLU)}) {
        log_only(c, m);
        flush_log(c);
        master_line(m);
    }
    master_line(ld("<< Reading array dimensions END"));
    return true;
}

void luse_allocate(const Ctx& c) {
    LUSETB_T& t = lusetb();
    Allocator al{c.IERR};
    const vesk::index_t nlu = std::max(t.NLU, 0), nvg = std::max(t.NVG, 0);
    al(t.VGLU, nlu);
#define LUSE_AL(n) al(t.n, nlu);
    LUSETB_LU_REAL(LUSE_AL)
    al(t.ICMDLLU, nlu);
    LUSETB_LU_INTERC(LUSE_AL)
#undef LUSE_AL
    al(t.NRECVG, nvg);
#define LUSE_AL_DAY(n) al(t.n, nvg, vesk::index_t{366});
    LUSETB_VG_DAY(LUSE_AL_DAY)
#undef LUSE_AL_DAY
#define LUSE_AL_VG(n) al(t.n, nvg);
    LUSETB_VG_PM(LUSE_AL_VG)
#undef LUSE_AL_VG
    if (c.IERR != 0) return;
    t.NRECVG.fill(0);
#define LUSE_FILL_DAY(n) t.n.fill(-9999.0f);
    LUSETB_VG_DAY(LUSE_FILL_DAY)
#undef LUSE_FILL_DAY
    t.KDIFVG.fill(-9999.0f);
    t.KDIRVG.fill(-9999.0f);
    // Land uses without a record get defined values and a marker, so that an
    // SVAT that names one is refused instead of computing with garbage.
    t.VGLU.fill(NO_RECORD);
    t.ALPHAWETCRITLU.fill(1.0f);
    t.ALPHADRYCRITLU.fill(1.0f);
    t.TIGISPLU.fill(1.0f);
}

bool luse_read(const Ctx& c, int u) {
    LUSETB_T& t = lusetb();
    fio::unit(u).rewind();
    fio::UnitRecordSource src(u);
    t.LULAST = 0;
    std::string line;
    for (;;) {
        if (fio::unit(u).read_record(line) != 0) break;
        const long long rec = fio::unit(u).record_number();
        if (line.find_first_not_of(' ') == std::string::npos) continue;  // a blank line names no land use
        int lu = 0, vg = 0, icm = 0;
        float r[22] = {}, ic[8] = {};
        std::vector<fio::FTarget> tg{&lu, &vg};
        for (float& x : r) tg.emplace_back(&x);
        tg.emplace_back(&icm);
        for (float& x : ic) tg.emplace_back(&x);
        if (fio::read_formatted(line, fio::cached_format(kLuseFmt), tg) != 0) {
            const std::string l3 = std::string(" version >= ") + kLayoutVersion + ". ";
            for (const std::string& m : {std::string(" Read error luse_svat.inp. Check that you are"),
                                         std::string(" using the new format with extra fields for"), l3})
                con_line(m);
            for (const std::string& m : {std::string(" Read error luse_svat.inp. Check that you are"),
                                         std::string(" using the new format with extra fields for"), l3})
                log_only(c, m);
            const std::string why = record_fault("luse_svat.inp", rec, line, kLuseFmt, luse_field_names());
            log_only(c, why);
            close_log(c);
            con_line(ld("Fatal error luse_svat.inp"));
            con_line(why);
            fio::close(u);
            c.IERR = -1;
            return false;
        }
        if (lu > t.NLU) {
            fatal(c, {" dimension of lu exceeded"});
            fio::close(u);
            return false;
        }
        if (lu < 1) {
            fatal(c, {" Land-use index below 1 in luse_svat.inp," + record_text(rec)});
            fio::close(u);
            return false;
        }
        t.VGLU(lu) = vg;
        t.ICMDLLU(lu) = icm;
        int i = 0;
#define LUSE_STORE(n) t.n(lu) = r[i++];
        LUSETB_LU_REAL(LUSE_STORE)
#undef LUSE_STORE
        i = 0;
#define LUSE_STORE_IC(n) t.n(lu) = ic[i++];
        LUSETB_LU_INTERC(LUSE_STORE_IC)
#undef LUSE_STORE_IC
        if (t.ALPHADRYCRITLU(lu) > 1.0f) {
            std::string m = " Illegal value of alphadrycritlu set to 1.0: " + fmt1("F6.3", t.ALPHADRYCRITLU(lu));
            con_line(m);
            log_only(c, m);
            t.ALPHADRYCRITLU(lu) = 1.0f;
            flush_log(c);
        }
        if (t.ALPHAWETCRITLU(lu) < 1.0e-6f) t.ALPHAWETCRITLU(lu) = 1.0f;
        if (t.ALPHADRYCRITLU(lu) < 1.0e-6f) {
            const std::string m = " Illegal value of alphadrycritlu=0. set to 1.0 ";
            con_line(m);
            log_only(c, m);
            flush_log(c);
            t.ALPHADRYCRITLU(lu) = 1.0f;
        }
        t.TPOTHLU(lu) *= 0.001f;
        t.GISPLU(lu) *= 0.001f;
        t.VXICLAILU(lu) *= 0.001f;
        t.TPOTLLU(lu) *= 0.001f;
        if (!(t.TIGISPLU(lu) > 1.0e-6f)) {
            t.TIGISPLU(lu) = 1.0f;
            if (t.GISPLU(lu) > 1.0e-6f) {
                log_only(c, "tigisplu set to 1.0 for landuse " + fmt1("I6", lu));
                flush_log(c);
            }
        }
        t.LULAST = lu;
    }
    fio::close(u);
    return true;
}

// ------------------------------------------------------- lurota_svat.inp

bool rotation(const Ctx& c) {
    LUSETB_T& t = lusetb();
    VDX1VAR_T& v = vdx1var();
    const int nxk = tvkvar().NXK;
    if (!fio::exists("lurota_svat.inp")) {
        t.NROTLU = 0;
        for (int k = 1; k <= nxk; ++k) v.IROTSV(k) = -9999;
        return true;
    }
    master_line(ld("Reading file lurota_svat.inp"));
    int u = open_old("lurota_svat.inp");
    // A table of at least one step for every land use, also when the file
    // gives nothing usable: every land use is then its own rotation.
    t.NROTLU = std::max(t.NLU, 0);
    t.NROT = 1;
    // Indices below 1 cannot be table positions; such records are passed over.
    std::string bad;  // the refusal of a record that does not read
    auto pass = [&](auto&& use) {
        if (u < 0) return;
        fio::unit(u).rewind();
        fio::UnitRecordSource src(u);
        fio::ListReader rd(src);
        for (;;) {
            int lu = 0, step = 0, to = 0;
            std::string err;
            const int e = rd.read({&lu, &step, &to}, &err);
            // A record that does not read would end the table there, and
            // every rotation after it would be lost.
            if (e == fio::IOS_ERR_DATA) {
                bad = input_fault("lurota_svat.inp", fio::unit(u).record_number(), err);
                return;
            }
            if (e != 0) break;
            if (lu >= 1 && step >= 1) use(lu, step, to, fio::unit(u).record_number());
        }
    };
    const auto refused = [&] {
        if (bad.empty()) return false;
        fio::close(u);
        fatal(c, {bad});
        return true;
    };
    long long nrec = 0, lurec = 0, steprec = 0;  // records; those of the largest land use and step
    pass([&](int lu, int step, int, long long rec) {
        ++nrec;
        if (lu > t.NROTLU) lurec = rec;
        if (step > t.NROT) steprec = rec;
        t.NROTLU = std::max(t.NROTLU, lu);
        t.NROT = std::max(t.NROT, step);
    });
    if (refused()) return false;
    // Rows above NLU are never reached, and a step is reached only through
    // records for all steps before it. Each needs records of this file, so
    // an index past what they can describe is a damaged record, not a
    // table of gigabytes to make.
    if (t.NROTLU > t.NLU + nrec || t.NROT > nrec + 1) {
        const bool row = t.NROTLU > t.NLU + nrec;
        fio::close(u);
        fatal(c, {std::string(row ? " Land-use index " + std::to_string(t.NROTLU) + " far beyond the " +
                                        std::to_string(t.NLU) + " land uses of luse_svat.inp"
                                  : " Rotation step " + std::to_string(t.NROT) + " far beyond the steps given") +
                      " in lurota_svat.inp," + record_text(row ? lurec : steprec)});
        return false;
    }
    Allocator al{c.IERR};
    al(t.ILUROTA, t.NROTLU, t.NROT);
    if (c.IERR != 0) {
        if (u > 0) fio::close(u);
        return false;
    }
    t.ILUROTA.fill(-9999);
    for (int lu = 1; lu <= t.NLU; ++lu) t.ILUROTA(lu, 1) = lu;
    pass([&](int lu, int step, int to, long long) { t.ILUROTA(lu, step) = to; });
    if (u > 0) fio::close(u);
    return true;
}

// --------------------------------------------------------- fact_svat.inp

bool fact(const Ctx& c, int VEGETATION_MDL) {
    LUSETB_T& t = lusetb();
    master_line(ld("Reading file fact_svat.inp"));
    int u = open_old("fact_svat.inp");
    if (u > 0) {
        std::string line;
        while (next_text(u, line, 84) == 0) {
            const long long rec = fio::unit(u).record_number();
            int vg = 0;
            // The dimension pass has read the first field of every record.
            if (fio::read_formatted(std::string_view(line).substr(0, 6), fio::cached_format("(I6)"), {&vg}) != 0) break;
            if (vg <= 0) continue;
            if (vg > t.NVG) {
                fio::close(u);
                fatal(c, {" dimension of vg exceeded; columns vg and dy in", " wrong order in file fact_svat.inp ?"});
                return false;
            }
            int dy = 0;
            float f[9] = {};
            std::vector<fio::FTarget> tg{&vg, &dy};
            for (float& x : f) tg.emplace_back(&x);
            static constexpr const char* kFactFormat = "(2I6,9F8.0)";
            if (fio::read_formatted(line, fio::cached_format(kFactFormat), tg) != 0) {
                fio::close(u);
                fatal(c, {record_fault("fact_svat.inp", rec, line, kFactFormat,
                                       {"vegetation type", "day of the year", "soil cover", "leaf area index",
                                        "interception capacity", "factor 4", "factor 5", "factor 6",
                                        "ponding factor", "factor 8", "root-zone depth"})});
                return false;
            }
            ++t.NRECVG(vg);
            if (dy < 1 || dy > 366) {
                fio::close(u);
                fatal(c, {" Day of the year out of 1-366 in fact_svat.inp," + record_text(rec),
                          input_fault("fact_svat.inp", rec, "the day of the year " + std::to_string(dy) +
                                                                " is not one of 1 to 366")});
                return false;
            }
            if (blank(line, 21, 28)) f[1] = -9999.0f;
            if (blank(line, 77, 84)) {
                f[8] = -9999.0f;
            } else if (VEGETATION_MDL <= 2) {
                t.LRZDYN = true;
            }
            int i = 0;
#define FACT_STORE(n) t.n(vg, dy) = f[i++];
            LUSETB_VG_DAY(FACT_STORE)
#undef FACT_STORE
            const float sc = f[0], icap = f[2], pd = f[6], rzd = f[8];
            const char* bad = nullptr;
            if (sc < 0.0f || sc > 1.0f)
                bad = " Soil cover out of range, fact_svat.inp";
            else if (icap < 0.0f || icap > 0.5f)
                bad = " Interception cap out of range, fact_svat.inp";
            else if (icap > 0.0f && sc < 1.0e-6f)
                bad = " Non-zero vxicvg requires non-zero soil cover";
            else if (pd < 0.01f || pd > 10.0f)
                bad = " Ponding factor out of range, fact_svat.inp";
            else if (rzd > 20.0f)
                bad = " Root zone depth out of range, fact_svat.inp";
            if (bad != nullptr) {
                fio::close(u);
                fatal(c, {bad, input_fault("fact_svat.inp", rec,
                                           "the record of vegetation type " + std::to_string(vg) + ", day " +
                                               std::to_string(dy) + " (soil cover " + vesk::real_text(sc) +
                                               ", interception capacity " + vesk::real_text(icap) +
                                               ", ponding factor " + vesk::real_text(pd) + ", root-zone depth " +
                                               vesk::real_text(rzd) + ")")});
                return false;
            }
        }
        fio::close(u);
    }
    for (int vg = 1; vg <= t.NVGLU; ++vg) {
        if (t.NRECVG(vg) > 0 && t.NRECVG(vg) != 366) {
            fatal(c, {"  -->Error in fact_svat.inp; number of records for vg = " + fmt1("I3", vg) + " is " +
                          fmt1("I4", t.NRECVG(vg)),
                      "      this should be 366", "     Problem is possibly due to wrong order vg,dy in file"});
            return false;
        }
    }
    return true;
}

// ------------------------------------------------ root density of vegetation

// No input file gives the root density of table vegetation, and without one
// no vegetated unit could transpire: the roots are spread evenly over the
// root zone, so that the cumulative root fraction equals the relative depth
// (101 pairs, depth 0 to 1 in steps of 0.01). Said once per run in the log.
void uniform_roots(const Ctx& c) {
    std::vector<double>& rd = lusetb().RDTBLU;
    rd.clear();
    rd.reserve(202);
    for (int i = 0; i <= 100; ++i) {
        const double z = 0.01 * i;
        rd.push_back(z);
        rd.push_back(z);
    }
    log_only(c, " No root-density table of table vegetation: a uniform root density over the root zone is used");
    flush_log(c);
}

}  // namespace

void VDX1DFLUSE(int VEGETATION_MDL, int LOGUNIT, int& IERR) {
    IERR = 0;
    Ctx c{LOGUNIT, IERR};
    VDX1VAR_T& v = vdx1var();
    LUSETB_T& t = lusetb();
    for (int k = 1; k <= tvkvar().NXK; ++k) v.QGRVF(k) = 0.0f;
    t.LRZDYN = VEGETATION_MDL >= 2;

    int u = -1;
    if (!luse_dimensions(c, u)) return;
    luse_allocate(c);
    if (IERR != 0) {
        fio::close(u);
        return;
    }
    if (!luse_read(c, u)) return;
    if (!rotation(c)) return;
    if (!fact(c, VEGETATION_MDL)) return;
    if (!dfluse_detail::area(c)) return;
    if (fio::exists("cn2_svat.inp") && !dfluse_detail::curve_numbers(c)) return;
    if (!dfluse_detail::infiltration(c)) return;
    uniform_roots(c);
}

}  // namespace vdx
