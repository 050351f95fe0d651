// Land-use input of the unsaturated-zone model: luse_svat.inp, the rotation
// of lurota_svat.inp, the daily tables of fact_svat.inp, the SVAT attributes
// of area_svat.inp, and the curve-number and infiltration tables.
#include <algorithm>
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
#include "vdx1alloc.hpp"
#include "vdx1var.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

// The model version that introduced the current luse_svat.inp layout and
// refuses blank resistances in infi_svat.inp.
constexpr const char* kLayoutVersion = "vdx-1.00";
// Marks a land use that luse_svat.inp gives no record.
constexpr int NO_RECORD = -9999;

struct Ctx {
    int LOGUNIT;
    int& IERR;
};

void log_only(const Ctx& c, const std::string& text) { unit_line(c.LOGUNIT, text); }
void flush_log(const Ctx& c) {
    if (c.LOGUNIT > 0 && fio::is_open(c.LOGUNIT)) fio::unit(c.LOGUNIT).flush();
}
void close_log(const Ctx& c) {
    if (c.LOGUNIT > 0 && fio::is_open(c.LOGUNIT)) fio::close(c.LOGUNIT);
}

// A fatal input error: its lines to the console (every process), then to the
// log, which is closed.
void fatal(const Ctx& c, std::initializer_list<std::string> lines) {
    for (const auto& l : lines) con_line(l);
    for (const auto& l : lines) log_only(c, l);
    close_log(c);
    c.IERR = -1;
}

// The labelled read-error message of the land-use and SVAT files.
std::vector<std::string> i31(const std::string& file, const std::string& text) {
    std::string field = file;
    field.resize(24, ' ');  // the name field of the open, of which A16 shows the start
    return {"", "** I31  readvar  ** read error of file  " + fmt1("A16", field) + " " + text};
}

int open_old(const std::string& name) {
    int u = IGETUNIT(1001, 10000);
    if (u < 0 || OSD_OPEN2(u, 1, name, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return -1;
    return u;
}

std::string record_text(long long n) { return " record " + std::to_string(n); }

// Reads the next line as a text of w columns (cut or padded).
int next_text(int u, std::string& line, std::size_t w) {
    int e = fio::unit(u).read_record(line);
    if (e == 0) line.resize(w, ' ');
    return e;
}

bool blank(const std::string& s, std::size_t i1, std::size_t i2) { return ISBL(s, static_cast<int>(i1), static_cast<int>(i2)); }

// ------------------------------------------------------------ luse_svat.inp

const char* const kLuseFmt = "(I6,1X,19X,I6,2F3.0,11F8.0,3F6.0,6F8.0,I6,10F8.0)";

bool luse_dimensions(const Ctx& c, int& u) {
    LUSETB_T& t = lusetb();
    master_line(ld("Reading file fact_svat.inp"));
    int maxvg = 0;
    long long nrecvg = 0, maxrec = 0;  // records that name a vegetation type; the record of maxvg
    if (int f = open_old("fact_svat.inp"); f > 0) {
        std::string line;
        while (next_text(f, line, 84) == 0) {
            int vg = 0;
            if (fio::read_formatted(std::string_view(line).substr(0, 6), fio::cached_format("(I6)"), {&vg}) != 0) break;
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
        close_log(c);
        con_line(ld("Error luse_svat.inp"));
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
            close_log(c);
            con_line(ld("Fatal error luse_svat.inp"));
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
    auto pass = [&](auto&& use) {
        if (u < 0) return;
        fio::unit(u).rewind();
        fio::UnitRecordSource src(u);
        fio::ListReader rd(src);
        for (;;) {
            int lu = 0, step = 0, to = 0;
            if (rd.read({&lu, &step, &to}) != 0) break;
            if (lu >= 1 && step >= 1) use(lu, step, to, fio::unit(u).record_number());
        }
    };
    long long nrec = 0, lurec = 0, steprec = 0;  // records; those of the largest land use and step
    pass([&](int lu, int step, int, long long rec) {
        ++nrec;
        if (lu > t.NROTLU) lurec = rec;
        if (step > t.NROT) steprec = rec;
        t.NROTLU = std::max(t.NROTLU, lu);
        t.NROT = std::max(t.NROT, step);
    });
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
            const bool failed = fio::read_formatted(line, fio::cached_format("(2I6,9F8.0)"), tg) != 0;
            ++t.NRECVG(vg);
            if (failed) break;  // the record counts; the count check reports the missing days
            if (dy < 1 || dy > 366) {
                fio::close(u);
                fatal(c, {" Day of the year out of 1-366 in fact_svat.inp," + record_text(rec)});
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
                fatal(c, {bad});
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

// --------------------------------------------------------- area_svat.inp

bool area(const Ctx& c) {
    LUSETB_T& t = lusetb();
    VDX1VAR_T& v = vdx1var();
    TVKVAR_T& tv = tvkvar();
    const int nxk = tv.NXK;
    master_line(ld("Reading file area_svat.inp"));
    int u = open_old("area_svat.inp");
    tv.NUK = 0;
    for (int k = 1; k <= nxk; ++k) v.ISOILSV(k) = -9999;
    // A land-use error in the labelled form, with the record that has it.
    auto lu_error = [&](const std::string& text, long long rec) {
        for (const auto& m : i31("area_svat.inp", text)) log_only(c, m);
        log_only(c, std::string(20, ' ') + record_text(rec));
        close_log(c);
        for (const auto& m : i31("area_svat.inp", text)) con_line(m);
        con_line(std::string(20, ' ') + record_text(rec));
        c.IERR = -1;
    };
    int status = u < 0 ? fio::IOS_ERR_DATA : 0;
    std::string line;
    while (status == 0) {
        status = next_text(u, line, 72);
        if (status != 0) break;
        const long long rec = fio::unit(u).record_number();
        int nr = 0;
        if (fio::read_formatted(std::string_view(line).substr(0, 10), fio::cached_format("(I10)"), {&nr}) != 0) {
            fio::close(u);
            fatal(c, {" SVAT number is not an integer in area_svat.inp," + record_text(rec)});
            return false;
        }
        if (nr < 1 || nr > tv.NXKREC) {
            fio::close(u);
            fatal(c, {" SVAT number out of 1 to the record count in area_svat.inp," + record_text(rec)});
            return false;
        }
        const int k = std::abs(tv.KMAP(nr));
        if (k == 0) continue;
        if (k > nxk) {
            fio::close(u);
            fatal(c, {" dimension of k exceeded"});
            return false;
        }
        int nr2 = 0, lu = 0;
        float a = 0, s = 0, pv = 0, rzd = 0;
        std::string code;
        // A record that does not decode ends the reading; none of it is kept.
        if (fio::read_formatted(line, fio::cached_format("(I10,F10.0,2F8.0,2X,A20,I6,F8.0)"),
                                {&nr2, &a, &s, &pv, &code, &lu, &rzd}) != 0)
            break;
        code.resize(20, ' ');
        v.AREASV(k) = a;
        v.SURFLSV(k) = s;
        v.POSTVALSV(k) = pv;
        v.SOILCODESV[static_cast<std::size_t>(k - 1)] = code;
        v.LUSV(k) = lu;
        v.RZDSV(k) = rzd;
        if (code[19] == ' ') {
            int isp = 0;
            if (fio::read_formatted(std::string_view(code).substr(0, 4), fio::cached_format("(I4)"), {&isp}) != 0) {
                fio::close(u);
                fatal(c, {" Soil code is not a soil unit number in area_svat.inp," + record_text(rec)});
                return false;
            }
            v.ISOILSV(k) = isp;
        }
        if (lu > t.NLU) {
            fio::close(u);
            lu_error("Landuse index beyond table of luse_svat.inp", rec);
            return false;
        }
        if (lu < 1) {
            fio::close(u);
            lu_error("Landuse index <= 0", rec);
            return false;
        }
        if (t.VGLU(lu) == NO_RECORD) {
            fio::close(u);
            lu_error("Landuse index without record in luse_svat.inp", rec);
            return false;
        }
        v.VGSV(k) = t.VGLU(lu);
        v.RZDACTSV(k) = 0.0f;
        v.RZDPRVSV(k) = 0.0f;
        v.RZDSTOSV(k) = 0.0f;
        if (k != tv.NUK + 1) break;
        tv.NUK = k;
    }
    if (status != 0 && status != fio::IOS_EOF && status != 24) {
        for (const auto& m : i31("area_svat.inp", "Exit before reaching end of file")) log_only(c, m);
        log_only(c, std::string(20, ' ') + " Program is discontinued; check that increment of k is 1");
        close_log(c);
        con_line(ld("Error area_svat.inp"));
        if (u > 0) fio::close(u);
        c.IERR = -1;
        return false;
    }
    if (tv.NUK == 0) {
        const std::string m = ld("Warning reading of area_svat.inp: nuk=0 ");
        log_only(c, m);
        flush_log(c);
        con_line(m);
    }
    if (u > 0) fio::close(u);

    if (t.NROTLU > 0) {
        // SVATs that were not read have no land use to start a rotation from.
        for (int k = 1; k <= nxk; ++k) v.IROTSV(k) = 1;
        for (int k = 1; k <= tv.NUK; ++k) {
            v.LUBASESV(k) = v.LUSV(k);
            const int to = t.ILUROTA(v.LUBASESV(k), 1);
            if (to < 1 || to > t.NLU || t.VGLU(to) == NO_RECORD) {
                fatal(c, {" First rotation step of land use " + std::to_string(v.LUBASESV(k)) +
                          " in lurota_svat.inp is no land use of luse_svat.inp"});
                return false;
            }
            v.LUSV(k) = to;
            v.VGSV(k) = t.VGLU(to);
        }
    }
    for (int k = 1; k <= tv.NUK; ++k) v.FEICSV(k) = t.FEICLU(v.LUSV(k));
    return true;
}

// ------------------------------------------- cn2_svat.inp, lusecn_svat.inp

bool curve_numbers(const Ctx& c) {
    LUSETB_T& t = lusetb();
    master_line(ld("Reading file cn2_svat.inp"));
    int u = open_old("cn2_svat.inp");
    t.NTLCN1 = t.NTLCN2 = t.NHCCN = 0;
    std::string line;
    if (u > 0) {
        while (next_text(u, line, 112) == 0) {
            int t1 = 0, t2 = 0, hc = 0;
            if (fio::read_formatted(line, fio::cached_format("(3I6)"), {&t1, &t2, &hc}) != 0) break;
            t.NTLCN1 = std::max(t.NTLCN1, t1);
            t.NTLCN2 = std::max(t.NTLCN2, t2);
            t.NHCCN = std::max(t.NHCCN, hc);
        }
    }
    t.NSGCN = 4;
    Allocator al{c.IERR};
    const vesk::Extent e1(std::max(t.NTLCN1, 0)), e2(0, std::max(t.NTLCN2, -1)), e3(std::max(t.NHCCN, 0)), e4(4);
    al(t.CNSCMINTB, e1, e2, e3);
    al(t.CNSCMAXTB, e1, e2, e3);
    for (auto* a : {&t.CN1TB, &t.CN2TB, &t.CN3TB, &t.SCN1TB, &t.SCN2TB, &t.SCN3TB}) al(*a, e1, e2, e3, e4);
    if (c.IERR != 0) {
        if (u > 0) fio::close(u);
        return false;
    }
    t.CNSCMINTB.fill(-9999.0f);
    t.CNSCMAXTB.fill(-9999.0f);
    for (auto* a : {&t.CN1TB, &t.CN2TB, &t.CN3TB, &t.SCN1TB, &t.SCN2TB, &t.SCN3TB}) a->fill(-9999.0f);
    if (u > 0) {
        fio::unit(u).rewind();
        while (next_text(u, line, 112) == 0) {
            const long long rec = fio::unit(u).record_number();
            int first = 0;
            if (fio::read_formatted(std::string_view(line).substr(0, 5), fio::cached_format("(I5)"), {&first}) != 0)
                break;
            if (first == 0) continue;
            int t1 = 0, t2 = 0, hc = 0;
            float scmin = 0, scmax = 0, cn2[4] = {};
            if (fio::read_formatted(line, fio::cached_format("(3I6,46X,6F8.0)"),
                                    {&t1, &t2, &hc, &scmin, &scmax, &cn2[0], &cn2[1], &cn2[2], &cn2[3]}) != 0)
                break;
            if (t1 < 1 || t2 < 0 || hc < 1) {
                fio::close(u);
                fatal(c, {" Class number out of the table in cn2_svat.inp," + record_text(rec)});
                return false;
            }
            for (int g = 0; g < 4; ++g) {
                // The retention is 254 (100/CN - 1) mm: a curve number of 0
                // (a blank field) has no retention.
                if (!(cn2[g] > 0.0f)) {
                    fio::close(u);
                    fatal(c, {" Curve number CN2 not above 0 for soil group " + std::string(1, "ABCD"[g]) +
                              " in cn2_svat.inp," + record_text(rec)});
                    return false;
                }
            }
            t.CNSCMINTB(t1, t2, hc) = scmin;
            t.CNSCMAXTB(t1, t2, hc) = scmax;
            for (int g = 1; g <= 4; ++g) {
                const float v2 = cn2[g - 1], d = 100.0f - v2;
                float v1 = v2 - 20.0f * d / (d + std::exp(2.533f - 0.0636f * d));
                v1 = std::max(v1, 0.4f * v2);
                const float v3 = v2 * std::exp(0.006729f * d);
                t.CN2TB(t1, t2, hc, g) = v2;
                t.CN1TB(t1, t2, hc, g) = v1;
                t.CN3TB(t1, t2, hc, g) = v3;
                t.SCN1TB(t1, t2, hc, g) = (100.0f / v1 - 1.0f) * 254.0f;
                t.SCN2TB(t1, t2, hc, g) = (100.0f / v2 - 1.0f) * 254.0f;
                t.SCN3TB(t1, t2, hc, g) = (100.0f / v3 - 1.0f) * 254.0f;
            }
        }
        fio::close(u);
    }
    t.SGCN = "ABCD";

    al(t.TLCN1LU, std::max(t.NLU, 0));
    al(t.TLCN2LU, std::max(t.NLU, 0));
    if (c.IERR != 0) return false;
    // Land uses after the last record of luse_svat.inp take no part.
    t.TLCN1LU.fill(0);
    t.TLCN2LU.fill(0);
    if (!fio::exists("lusecn_svat.inp")) {
        fatal(c, {ld("File lusecn_svat missing")});
        return false;
    }
    master_line(ld("Reading file lusecn_svat.inp"));
    u = open_old("lusecn_svat.inp");
    if (u < 0) {
        fatal(c, {ld("File lusecn_svat.inp cannot be opened")});
        return false;
    }
    fio::UnitRecordSource src(u);
    for (int lu = 1; lu <= t.LULAST; ++lu) {
        int c1 = 0, c2 = 0;
        std::string err;
        if (fio::read_formatted(src, fio::cached_format("(26X,2I6)"), {&c1, &c2}, &err) != 0) {
            fio::close(u);
            fatal(c, {" Read error in lusecn_svat.inp," + record_text(lu)});
            return false;
        }
        if (c1 < 0 || c1 > t.NTLCN1 || (c1 > 0 && (c2 < 0 || c2 > t.NTLCN2))) {
            fio::close(u);
            fatal(c, {" Curve-number class out of the table of cn2_svat.inp in lusecn_svat.inp," + record_text(lu)});
            return false;
        }
        t.TLCN1LU(lu) = c1;
        t.TLCN2LU(lu) = c2;
    }
    fio::close(u);
    return true;
}

// --------------------------------------------------------- infi_svat.inp

bool infiltration(const Ctx& c) {
    VDX1VAR_T& v = vdx1var();
    TVKVAR_T& tv = tvkvar();
    int u = open_old("infi_svat.inp");
    for (int k = 1; k <= tv.NXK; ++k) v.QINFSV(k) = -9999.0f;
    if (u < 0) {
        fatal(c, {ld(" File infi_svat.inp missing")});
        return false;
    }
    const std::string hdr = ld("Reading file infi_svat.inp");
    master_line(hdr);
    log_only(c, hdr);
    flush_log(c);
    std::string line;
    while (next_text(u, line, 66) == 0) {
        const long long rec = fio::unit(u).record_number();
        int nr = 0;
        if (fio::read_formatted(std::string_view(line).substr(0, 10), fio::cached_format("(I10)"), {&nr}) != 0 ||
            nr < 1 || nr > tv.NXKREC) {
            fio::close(u);
            fatal(c, {" SVAT number out of 1 to the record count of area_svat.inp in infi_svat.inp," +
                      record_text(rec)});
            return false;
        }
        const int k = std::abs(tv.KMAP(nr));
        if (k == 0) continue;
        float unused1 = 0, unused2 = 0;
        if (fio::read_formatted(line, fio::cached_format("(I10,7F8.0)"),
                                {&nr, &v.QINFSV(k), &v.CTOP_DN(k), &v.CTOP_UP(k), &v.CTOP_ADD(k), &v.SC2(k), &unused1,
                                 &unused2}) != 0)
            break;
    }
    fio::close(u);
    for (int k = 1; k <= tv.NXK; ++k) v.QINF0SV(k) = v.QINFSV(k);
    const std::string blanks = std::string("From version ") + kLayoutVersion + " blank fields not allowed";
    for (int k = 1; k <= tv.NUK; ++k) {
        if (v.QINFSV(k) < 0.0f) {
            fatal(c, {fio::list_record({"In infi_svat.inp record missing for k=", k})});
            return false;
        }
        if (v.CTOP_DN(k) >= 0.0f && v.CTOP_DN(k) < 5.0f) {
            fatal(c, {fio::list_record({"Illegal ctop_dn(k) for k=", k}), ld(blanks)});
            return false;
        }
        if (v.CTOP_UP(k) >= 0.0f && v.CTOP_UP(k) < 5.0f) {
            fatal(c, {fio::list_record({"Illegal ctop_up(k) for k=", k}), ld(blanks)});
            return false;
        }
        if (v.SC2(k) >= 0.0f && v.SC2(k) < 1.0e-5f) {
            fatal(c, {fio::list_record({"Illegal sc2(k) for k=", k}), ld(blanks)});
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
    if (!area(c)) return;
    if (fio::exists("cn2_svat.inp") && !curve_numbers(c)) return;
    if (!infiltration(c)) return;
    uniform_roots(c);
}

}  // namespace vdx
