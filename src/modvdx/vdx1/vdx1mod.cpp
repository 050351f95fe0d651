/*
 * Fills the soil parameters per SVAT and per soil unit from fixed-column text files, after giving
 * nearly all of them a default. VDX1SOILMOD takes the files in turn and stops at the first error.
 * Files per soil unit go through locate and read_units, which match records to units by position;
 * files per SVAT go through read_svats, which takes the SVAT number from the start of each line
 * and skips SVATs of other processes. Results land in the shared state behind unsatb() and
 * vdx1var().
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

// A record as the file holds it, for a message (80 columns at most).
std::string mod_text(std::string_view rec) {
    const std::size_t e = rec.find_last_not_of(" \t\r");
    // e is the index of the last character kept, so e + 1 is the length: a 100-column record is
    // cut to 80, and a blank one gives "", which read_svats uses to choose its message.
    return e == std::string_view::npos ? std::string() : std::string(rec.substr(0, std::min<std::size_t>(e + 1, 80)));
}

// Gives the unit number, or -1 both when no unit is free and when the open fails, so callers test
// only the sign.
int mod_open_in(const std::string& name) {
    int iu = IGETUNIT(1001, 10000);
    if (iu < 0 || OSD_OPEN2(iu, 1, name, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return -1;
    return iu;
}

// The working folder's copy wins over the first soil unit's; "" when neither.
std::string locate(const std::string& name) {
    if (fio::exists(name)) return name;
    // Only the first soil unit's folder is searched, and nothing is put between folder and name:
    // the folder has to end in its own separator. Trailing blanks are stripped first, since they
    // would end up inside the path.
    std::string dir = unsatb().SPUDIR.empty() ? std::string() : unsatb().SPUDIR[0];
    while (!dir.empty() && dir.back() == ' ') dir.pop_back();
    if (!dir.empty() && fio::exists(dir + name)) return dir + name;
    return "";
}

// Reads the per-soil-unit values of FILE, line s for unit s, with FORMAT
// into the targets TARGETS(s).
template <class F>
bool read_units(const std::string& file, std::string_view format, int LOGUNIT, int& IERR, F targets) {
    int iu = mod_open_in(file);
    if (iu < 0) {
        error_return(LOGUNIT, " File " + file + " cannot be opened", IERR);
        return false;
    }
    // The record's position alone decides its unit; a number in the first ten columns is skipped
    // by the formats used here and not compared with s. Records past NSPU are not read.
    for (int s = 1; s <= unsatb().NSPU; ++s) {
        std::string rec;
        const int e = fio::unit(iu).read_record(rec);
        if (e != 0 || fio::read_formatted(rec, fio::cached_format(format), targets(s)) != 0) {
            fio::close(iu);
            // A record that was read but did not convert first gets the specific message of
            // record_fault; the general text is used when that finds nothing or when the file
            // ended early.
            std::string why = e == 0 ? record_fault(file, s, rec, format, {}) : std::string();
            if (why.empty())
                why = input_fault(file, s,
                                  e == 0 ? "the record [" + mod_text(rec) + "] does not read"
                                         : "the file ends before the record of soil unit " + std::to_string(s) +
                                               " of the " + std::to_string(unsatb().NSPU));
            error_return(LOGUNIT, why, IERR);
            return false;
        }
    }
    fio::close(iu);
    return true;
}

// Local index of the SVAT named at the start of LINE; 0 for another
// process's SVAT, -1 for a line that names no SVAT of the model.
int svat_of(std::string_view line) {
    int n = 0;
    if (fio::read_list(line, {&n}) != 0) return -1;
    const TVKVAR_T& tv = tvkvar();
    // The range test has to come before the lookup, as n is taken straight from the file.
    if (n < 1 || n > tv.NXKREC || !tv.KMAP.allocated() || n > tv.KMAP.size()) return -1;
    // The sign in KMAP is dropped: an entry of -3 still means local SVAT 3.
    return std::abs(tv.KMAP(n));
}

// Per-SVAT lines: READ(k, line) for the SVATs of this process. The line is
// seen in the unit's buffer and cut to 50 columns; the field readers take
// the columns past its end as blanks.
template <class F>
bool read_svats(const std::string& file, int LOGUNIT, int& IERR, F read) {
    int iu = mod_open_in(file);
    if (iu < 0) return true;
    auto& f = fio::unit(iu);
    std::string spill;
    std::string_view line;
    // The file needs one record for every SVAT of the whole model, not just of this process,
    // though in any order. If a SVAT is named twice, the later line wins.
    for (int i = 1; i <= tvkvar().NXKREC; ++i) {
        int k = -1;
        if (f.read_record_view(line, spill) == 0) {
            k = svat_of(line);
            line = line.substr(0, 50);
        }
        // k = 0 passes without calling read, so a line of another process is checked only for its
        // SVAT number.
        if (k < 0 || (k > 0 && !read(k, line))) {
            // The text is copied before the close because line may still point into the unit's
            // buffer.
            const std::string text = mod_text(line);
            fio::close(iu);
            error_return(LOGUNIT,
                         input_fault(file, i,
                                     text.empty() ? "the file holds " + std::to_string(i - 1) +
                                                        " records where area_svat.inp gives " +
                                                        std::to_string(tvkvar().NXKREC) + " SVATs"
                                                  : "the record [" + text + "] does not read, or names no SVAT of "
                                                                          "area_svat.inp"),
                         IERR);
            return false;
        }
    }
    fio::close(iu);
    return true;
}

}  // namespace

// Returns false once an error has been reported through IERR, leaving what was already read in
// place. The soil tables, NSPU, the SVAT mapping and the per-SVAT arrays of vdx1var() must be set
// up beforehand: they are filled and indexed here, not allocated.
bool VDX1SOILMOD(int OXYGENSTRESS_MDL, int SALTSTRESS_MDL, int INFILTRATION_MDL, int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const int nxk = std::max(tvkvar().NXK, 0), ns = std::max(u.NSPU, 0);

    // Defaults first: SVATs without a line keep defined values.
    v.USCLTHSV.fill(1.0f);
    v.USCLKSV.fill(1.0f);
    v.USCL3SV.fill(1.0f);
    v.USCLDPSV.fill(-9999.0f);
    v.USCL5SV.fill(1.0f);
    u.LUSCL = fio::exists("uscl_svat.inp");
    const fio::Format& f4 = fio::cached_format("(10X,4F8.0)");
    const fio::Format& f5 = fio::cached_format("(42X,F8.0)");
    if (u.LUSCL && !read_svats("uscl_svat.inp", LOGUNIT, IERR, [&](int k, std::string_view l) {
            // A blank fourth field leaves the depth undefined.
            const bool three = ISBL(l, 35, 42);
            // Ten skipped columns and three fields of eight end at column 34, so the fourth field
            // is columns 35 to 42 and the fifth 43 to 50, the last ones read_svats keeps.
            const int e = three ? fio::read_formatted(l, f4, {&v.USCLTHSV(k), &v.USCLKSV(k), &v.USCL3SV(k)})
                                : fio::read_formatted(l, f4,
                                                      {&v.USCLTHSV(k), &v.USCLKSV(k), &v.USCL3SV(k), &v.USCLDPSV(k)});
            if (e != 0) return false;
            // Set again, along with USCL5SV below, so that an earlier line for the same SVAT
            // leaves nothing behind.
            if (three) v.USCLDPSV(k) = -9999.0f;
            v.USCL5SV(k) = 1.0f;
            if (!ISBL(l, 43, 50) &&
                fio::read_formatted(l, f5, {&v.USCL5SV(k)}) != 0)
                return false;
            return true;
        }))
        return false;

    // Allocated and zeroed even without their files, so every soil unit has a defined value.
    for (auto* a : {&u.FPRZ0, &u.FPRZ50, &u.FPRZ100, &u.FBYPASS}) {
        a->allocate(ns);
        a->fill(0.0f);
    }
    std::string f = locate("fprzuni_svat.inp");
    if (!f.empty() && !read_units(f, "(10X,3F10.0)", LOGUNIT, IERR, [&](int s) {
            return std::vector<fio::FTarget>{&u.FPRZ0(s), &u.FPRZ50(s), &u.FPRZ100(s)};
        }))
        return false;

    f = locate("fksatga_svat.inp");
    // The file is compulsory only for infiltration model 1; otherwise FKSATGA keeps the values it
    // came with.
    if (f.empty() && INFILTRATION_MDL == 1) {
        error_return(LOGUNIT, " Missing file fksatga_svat.inp", IERR);
        return false;
    }
    // With 3 entries and 5 soil units, the array grows to 5, the first 3 are copied and the rest
    // are 0. This must precede the read, which writes up to entry NSPU.
    if (!f.empty()) {
        // One entry per soil unit, which may outnumber the SVATs.
        if (v.FKSATGA.size() < ns) {
            vesk::Array<float, 1> wider(ns);
            wider.fill(0.0f);
            for (int i = 1; i <= v.FKSATGA.size(); ++i) wider(i) = v.FKSATGA(i);
            v.FKSATGA = std::move(wider);
        }
        if (!read_units(f, "(10X,F10.0)", LOGUNIT, IERR,
                        [&](int s) { return std::vector<fio::FTarget>{&v.FKSATGA(s)}; }))
            return false;
    }

    f = locate("fbypass_svat.inp");
    if (!f.empty() && !read_units(f, "(10X,F10.0)", LOGUNIT, IERR,
                                  [&](int s) { return std::vector<fio::FTarget>{&u.FBYPASS(s)}; }))
        return false;

    if (OXYGENSTRESS_MDL >= 2 || SALTSTRESS_MDL > 0) {
        master_line("");
        int iu = fio::exists("comp_post.csv") ? mod_open_in("comp_post.csv") : -1;
        if (iu < 0) {
            error_return(LOGUNIT, "Missing file comp_post.csv for o2stress=2 & salt", IERR);
            return false;
        }
        auto& cf = fio::unit(iu);
        std::string line;
        std::vector<float> z;
        // The first record is taken as a header and dropped.
        if (cf.read_record(line) == 0) {
            while (cf.read_record(line) == 0) {
                // Blank lines at the end hold no compartment.
                if (line.find_first_not_of(" \t,") == std::string::npos) continue;
                int id = 0;
                float zz = 0.0f;
                std::string err;
                // A record that does not read would end the compartments
                // there, and the soil below them would have none.
                if (fio::read_list(std::string_view(line), {&id, &zz}, &err) != 0) {
                    const long long rec = cf.record_number();
                    fio::close(iu);
                    error_return(LOGUNIT,
                                 input_fault("comp_post.csv", rec,
                                             err.empty() ? "the record [" + mod_text(line) +
                                                               "] gives no compartment number and thickness"
                                                         : err),
                                 IERR);
                    return false;
                }
                // The compartment number must be readable but is not used: compartments are
                // numbered by their order in the file.
                z.push_back(zz);
            }
        }
        fio::close(iu);
        u.NCOMPPOST = static_cast<int>(z.size());
        u.ZCOMPPOST.allocate(u.NCOMPPOST);
        for (int i = 1; i <= u.NCOMPPOST; ++i) u.ZCOMPPOST(i) = z[static_cast<std::size_t>(i - 1)];
        // The second dimension starts at 0, giving one more entry per SVAT than there are
        // compartments; the factor arrays below start at 1 and default to 1, which changes nothing
        // in a product.
        u.POSTCP0.allocate({1, nxk}, {0, u.NCOMPPOST});
        u.POSTCPF1.allocate(nxk, u.NCOMPPOST);
        u.POSTCPF1.fill(1.0f);
        u.POSTCPF2.allocate(nxk, u.NCOMPPOST);
        u.POSTCPF2.fill(1.0f);
    }

    // One below the deepest entry used of the groundwater-depth table, serving as both default and
    // upper limit.
    const float dbotmax = u.DPGWTB(u.IGMAX) - 1.0f;
    v.SCBOTSV.fill(0.18f);
    v.DBOTSV.fill(dbotmax);
    const fio::Format& fdbot = fio::cached_format("(10X,2F10.0)");
    if (fio::exists("dbot_svat.inp") &&
        !read_svats("dbot_svat.inp", LOGUNIT, IERR, [&](int k, std::string_view l) {
            if (fio::read_formatted(l, fdbot, {&v.DBOTSV(k), &v.SCBOTSV(k)}) != 0)
                return false;
            // With dbotmax at 49, a depth of 60 becomes 49 and one of 5 becomes 10. SCBOTSV is
            // taken as read.
            v.DBOTSV(k) = std::max(std::min(v.DBOTSV(k), dbotmax), 10.0f);
            return true;
        }))
        return false;
    return true;
}

}  // namespace vdx
