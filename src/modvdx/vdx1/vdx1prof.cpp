/*
 * Numbers the pairs of soil unit and root-zone table depth that the active SVATs use, and gives
 * SVATs the number of their profile. Soil units are settled first, since the later passes index by
 * them; then profiles are made from slcn_svat.inp if it exists, from the root-zone depths walked
 * through the year, and from the table depths within each SVAT's root zone. The passes share the
 * tables of unsatb, where a pair already marked as used is looked up instead of numbered again.
 * Once the numbering is complete, each profile's boxes are placed in the groundwater rows.
 */
#include <cmath>
#include <string>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "lusetb.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1var.hpp"
#include "vesk_int.hpp"

namespace vdx {

namespace {

// Records the link both ways: from the pair to its number in CNPROF, and from the number back to
// the pair in CNRZ and CNSPU. It does not test whether the pair already has a number, so a caller
// that can meet a pair twice must test CNUSED first.
int new_profile(int isp, int j) {
    UNSATB_T& u = unsatb();
    ++u.NCNP;
    u.CNPROF(isp, j) = u.NCNP;
    u.CNUSED(isp, j) = 1;
    u.CNRZ(u.NCNP) = j;
    u.CNSPU(u.NCNP) = isp;
    u.CNDPRZ(u.NCNP) = u.DPRZTB(j);
    u.SPUUSED(isp) = 1;
    return u.NCNP;
}

// The SVAT number of local index K, for messages.
int prof_svat(int k) {
    const TVKVAR_T& tv = tvkvar();
    return tv.EK.allocated() && k >= 1 && k <= tv.EK.size() ? tv.EK(k) : k;
}

// Searches the numbers given so far in order; 0 means the pair has none, as numbering starts at 1.
int find_profile(int isp, int j) {
    const UNSATB_T& u = unsatb();
    for (int p = 1; p <= u.NCNP; ++p)
        if (u.CNSPU(p) == isp && u.CNRZ(p) == j) return p;
    return 0;
}

// The soil unit of every active SVAT, looked up by name where the number is
// missing; the units in use are marked.
void assign_soil_units(int LOGUNIT) {
    UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const int nuk = tvkvar().NUK, ns = u.NSPU;
    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        if (v.ISOILSV(k) == -9999) {
            // The search runs on after a match, so of two equal names the later unit is taken. A
            // name that matches none leaves -9999: that is reported but does not stop the run
            // here, and the later passes pass over such an SVAT.
            for (int j = 1; j <= std::min(u.NSPUDB, ns); ++j)
                if (v.SOILCODESV[static_cast<std::size_t>(k - 1)] == u.SPUNAME[static_cast<std::size_t>(j - 1)])
                    v.ISOILSV(k) = j;
            if (v.ISOILSV(k) == -9999) {
                std::string l1 = " Soil name not found, k=" + fmt1("I10", k);
                std::string l2 = "slname=" + fmt1("A20", v.SOILCODESV[static_cast<std::size_t>(k - 1)].str());
                for (const auto& l : {l1, l2}) {
                    master_line(l);
                    unit_line(LOGUNIT, l);
                }
                if (LOGUNIT > 0 && fio::is_open(LOGUNIT)) fio::unit(LOGUNIT).flush();
            }
        }
        if (v.ISOILSV(k) >= 1 && v.ISOILSV(k) <= ns) u.SPUUSED(v.ISOILSV(k)) = 1;
    }
}

// slcn_svat.inp, when present: one root-zone depth per soil unit whose
// profile every used unit gets first.
bool read_unit_profiles(int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    const int ns = u.NSPU, nrz = u.NDPRZTB;
    u.SLCNID.allocate(ns);
    u.SLCNID.fill(0);
    u.SLCNDP.allocate(ns);
    u.SLCNDP.fill(0.0f);
    u.SLCNP.allocate(ns);
    u.SLCNP.fill(0);
    master_line("Reading file slcn_svat.inp");
    int iu = IGETUNIT(1001, 10000);
    if (iu < 0 || OSD_OPEN2(iu, 1, "slcn_svat.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
        error_return(LOGUNIT, " File slcn_svat.inp cannot be opened", IERR);
        return false;
    }
    // Record i belongs to soil unit i by its position; the id read from it is stored but not
    // compared with i.
    for (int i = 1; i <= std::min(u.NSPUDB, ns); ++i) {
        std::string rec;
        const int e = fio::unit(iu).read_record(rec);
        if (e != 0 || fio::read_formatted(rec, fio::cached_format("(6X,I6,F8.0)"), {&u.SLCNID(i), &u.SLCNDP(i)}) != 0) {
            fio::close(iu);
            std::string why = e == 0 ? record_fault("slcn_svat.inp", i, rec, "(6X,I6,F8.0)",
                                                    {"profile id", "root-zone depth"})
                                     : input_fault("slcn_svat.inp", i,
                                                   "the file ends before the record of soil unit " + std::to_string(i));
            if (why.empty()) why = input_fault("slcn_svat.inp", i, "the record does not read");
            unit_line(LOGUNIT, " Error reading file slcn_svat.inp, record " + std::to_string(i));
            error_return(LOGUNIT, why, IERR);
            return false;
        }
        // Tested only after the read, because the record of an unused unit must still be consumed
        // to keep the records in step with the units.
        if (!u.SPUUSED(i)) continue;
        bool any = false;
        for (int j = 1; j <= nrz; ++j)
            if (std::fabs(u.SLCNDP(i) - u.DPRZTB(j)) < 0.001f) {
                u.SLCNP(i) = new_profile(i, j);
                any = true;
            }
        if (!any) {
            fio::close(iu);
            error_return(LOGUNIT,
                         " Specified depth CN profile not in dprztb,sl=" + fmt1("I3", i) +
                             " (slcn_svat.inp, record " + std::to_string(i) + ": the depth " +
                             vesk::real_text(u.SLCNDP(i)) + " is no root-zone depth of the soil tables)",
                         IERR);
            return false;
        }
    }
    fio::close(iu);
    return true;
}

// The profiles of the daily root-zone depths of every SVAT with vegetation:
// each new depth takes the table depth nearest to it. done marks the soil
// unit and vegetation pairs whose yearly course has been walked.
bool daily_root_zone_profiles(vesk::Array<int, 2>& done, int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const LUSETB_T& lu = lusetb();
    const int nuk = tvkvar().NUK, ns = u.NSPU, nrz = u.NDPRZTB, nvg = std::max(lu.NVG, 0);
    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) < 1) continue;
        const int isp = v.ISOILSV(k);
        if (isp > ns) {
            error_return(LOGUNIT,
                         " Soil phys. unit not in unsa,spu =" + fmt1("I10", isp) + " (the soil code of SVAT " +
                             std::to_string(prof_svat(k)) + " in area_svat.inp; the soil database holds units 1 to " +
                             std::to_string(ns) + ")",
                         IERR);
            return false;
        }
        // An SVAT without a soil unit has no profile to give.
        if (isp < 1) continue;
        // These kinds have no yearly course to walk; deepest_root_zone_profiles gives them their
        // profile.
        if (v.IVGKIND(k) >= 3) continue;
        const int vg = v.VGSV(k);
        if (vg < 1 || vg > nvg) {
            error_return(LOGUNIT,
                         " Vegetation type out of the land-use tables, k=" + fmt1("I10", k) + " (SVAT " +
                             std::to_string(prof_svat(k)) + ", vegetation type " + std::to_string(vg) + ")",
                         IERR);
            return false;
        }
        float prev = 0.0f;
        // Pass 1 takes the SVAT's own depth RZDSV, and passes 2 to 367 take days 1 to 366 of its
        // vegetation type.
        for (int j = 1; j <= 367; ++j) {
            float d = j == 1 ? v.RZDSV(k) : lu.VXRZDVG(vg, std::min(j - 1, 366));
            // The first pass is exempt because RZDSV can differ between SVATs of the same pair,
            // while the yearly course is the same for them and is walked once. The course ends at
            // its first depth that is not above zero.
            if (j > 1 && (!(d > 0.0f) || done(isp, vg))) break;
            v.RZDPRVSV(k) = d;
            // Without this test the nearest-depth search below would quietly settle on the deepest
            // table depth.
            if (d > u.DPRZTB(nrz) + 0.001f) {
                error_return(LOGUNIT,
                             " Root zone depth beyond table, k=" + fmt1("I10", k) + "dprz=" + fmt1("F10.2", d) +
                                 " (SVAT " + std::to_string(prof_svat(k)) + ": the root-zone depth " +
                                 vesk::real_text(d) + (j == 1 ? " of area_svat.inp" : " of fact_svat.inp") +
                                 " is beyond the deepest of the soil tables, " + vesk::real_text(u.DPRZTB(nrz)) + ")",
                             IERR);
                return false;
            }
            // A depth that stays the same from day to day needs no new search. As prev starts at
            // 0, a first depth under 0.001 gives no profile either.
            if (std::fabs(d - prev) < 0.001f) continue;
            prev = d;
            int rztp = 0;
            float dist = 1e6f;
            // With table depths 0.10, 0.20 and 0.30 and d = 0.24 the distances are 0.14, 0.04 and
            // 0.06, so rztp becomes 2.
            for (int i = 1; i <= nrz; ++i) {
                float e = std::fabs(u.DPRZTB(i) - d);
                if (e < dist) {
                    dist = e;
                    rztp = i;
                }
                if (e < 0.001f) break;
            }
            v.RZTPSV(k) = rztp;
            if (!u.CNUSED(isp, rztp)) {
                v.CNPSV(k) = new_profile(isp, rztp);
            } else {
                int p = find_profile(isp, rztp);
                if (p == 0) {
                    error_return(LOGUNIT, " Error processing soil database", IERR);
                    return false;
                }
                v.CNPSV(k) = p;
            }
        }
        v.RZDPRVSV(k) = 0.0f;
        // Set only after the whole course, as the loop above tests it on every day.
        done(isp, vg) = 1;
    }
    return true;
}

// The profile of the deepest table depth within each SVAT's root zone, for
// SVATs whose vegetation has no yearly course of depths.
bool deepest_root_zone_profiles(int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const LUSETB_T& lu = lusetb();
    const int nuk = tvkvar().NUK, ns = u.NSPU, nrz = u.NDPRZTB, nvg = std::max(lu.NVG, 0);
    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) < 1) continue;
        const int isp = v.ISOILSV(k);
        if (isp < 1 || isp > ns) continue;
        // Vegetation with a negative depth on day 1 keeps what the daily pass gave it from RZDSV.
        if (v.IVGKIND(k) < 3 && v.VGSV(k) >= 1 && v.VGSV(k) <= nvg && lu.VXRZDVG(v.VGSV(k), 1) < 0.0f) continue;
        // Every table depth not beyond RZDSV gets a profile, not just the deepest, and CNPSV keeps
        // the last one. With depths 0.10, 0.20 and 0.30 and RZDSV = 0.25, the first two get a
        // profile and CNPSV ends on that of 0.20. This relies on DPRZTB increasing with j.
        for (int j = 1; j <= nrz; ++j) {
            if (!(v.RZDSV(k) >= u.DPRZTB(j))) continue;
            if (u.CNUSED(isp, j)) {
                int p = find_profile(isp, j);
                if (p == 0) {
                    error_return(LOGUNIT, " Error processing soil database", IERR);
                    return false;
                }
                v.CNPSV(k) = p;
            } else {
                v.CNPSV(k) = new_profile(isp, j);
            }
        }
    }
    return true;
}

// For each profile and box, the groundwater row of the tables whose depth
// range holds the box's bottom.
void box_groundwater_rows() {
    UNSATB_T& u = unsatb();
    const int ns = u.NSPU, nrz = u.NDPRZTB;
    u.BOXWORK.fill(0);
    for (int isp = 1; isp <= ns; ++isp)
        for (int j = 1; j <= nrz; ++j) {
            const int p = u.CNPROF(isp, j);
            if (p <= 0) continue;
            for (int c = 1; c <= u.NBOX; ++c) {
                // Heights are negative below the surface. The bottoms of the first two boxes
                // follow from the root-zone depth and DPBOX2; those of deeper boxes come from
                // DPBOXTB, which is used with the sign it has.
                float z = c == 1 ? -u.DPRZTB(j) : (c == 2 ? -u.DPRZTB(j) - u.DPBOX2(isp) : u.DPBOXTB(isp, c));
                // A bottom on the border of two rows fits both, and the later one stays: with
                // DPGWTB(4) = 1.00 and z = -1.00, m = 3 stores 4 and then m = 4 stores 5. A box
                // that fits no row keeps 0.
                for (int m = 0; m <= u.IGMAX - 1; ++m)
                    if (-u.DPGWTB(m) >= z - 1e-6f && z + 1e-6f >= -u.DPGWTB(m + 1)) u.BOXWORK(p, c) = m + 1;
            }
        }
}

}  // namespace

// Returns false as soon as a pass fails, which leaves NCNPTB, the box rows and NODEWK as they
// were.
bool VDX1PROFILES(int POSTVDX_OPT, int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    const LUSETB_T& lu = lusetb();
    const int ns = u.NSPU, nrz = u.NDPRZTB, nvg = std::max(lu.NVG, 0);
    vesk::Array<int, 2> done(std::max(ns, 0), nvg);
    done.fill(0);
    u.CNUSED.fill(0);
    u.SPUUSED.fill(0);
    u.CNPROF.fill(-9999);

    // Must come after SPUUSED is cleared and before slcn_svat.inp is read, which makes profiles
    // only for units marked here.
    assign_soil_units(LOGUNIT);
    u.NCNP = 0;
    if (fio::exists("slcn_svat.inp") && !read_unit_profiles(LOGUNIT, IERR)) return false;
    if (!daily_root_zone_profiles(done, LOGUNIT, IERR) || !deepest_root_zone_profiles(LOGUNIT, IERR)) return false;
    u.NCNPTB = u.NCNP;
    box_groundwater_rows();

    // The node count follows from the bottom of box 3 for the last soil unit and the last
    // root-zone depth; otherwise NNODE keeps its value. The tests on ns, nrz and NBOX keep the
    // index within the table.
    if (lu.LRZDYN && POSTVDX_OPT == 0 && ns >= 1 && nrz >= 1 && u.NBOX >= 3) u.NNODE = u.BOXBOT(ns, nrz, 3) + 1;
    u.NODEWK.allocate(std::max(u.NNODE, 0));
    u.NODEWK.fill(0.0f);
    return true;
}

}  // namespace vdx
