// The crop input: which crop file each vegetation type has (vg2crp_svat.inp),
// the crop files themselves, the crop slots of the units and the critical
// pressure heads per soil unit and vegetation type (hcrit_svat.inp).
#include <algorithm>
#include <climits>
#include <string>

#include "convt.hpp"
#include "cropreg.hpp"
#include "crop.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "kaplex.hpp"
#include "osd_open.hpp"
#include "text_fields.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

void info(int info_unit, const std::string& text) {
    if (info_unit > 0 && fio::is_open(info_unit)) fio::write_line(info_unit, text);
}

void master(const std::string& text) {
    if (VUV7MPIMASTERWRITE()) fio::write_line(6, text);
}

// An input error of one of the crop input files: in the info file, and the
// reason the stop of the model shows on the console once.
void input_error(int info_unit, const std::string& text, int& ierr) {
    if (info_unit != tvkctrl().LUNINFO) info(info_unit, " " + text);
    stop_reason(" " + text);
    ierr = -1;
}

std::string record_of(const char* file, long long rec) {
    return std::string("in ") + file + ", record " + std::to_string(rec);
}

// One record of vg2crp_svat.inp; false at the end of the file or after a
// reported error (ierr -1).
struct Vg2crp {
    int vg = 0;
    std::string file;
    float start = 0.0f, end = 0.0f;
    int croptype = 0, initcrp = 0;
};

bool next_vg2crp(fio::ListReader& lr, fio::UnitRecordSource& src, int nvg, int info_unit, Vg2crp& r, int& ierr) {
    r = Vg2crp{};
    r.vg = INT_MIN;
    std::string why;
    const int st = lr.read({&r.vg, &r.file, &r.start, &r.end, &r.croptype, &r.initcrp}, &why);
    if (st == fio::IOS_EOF && r.vg == INT_MIN) return false;
    const char* f = "vg2crp_svat.inp";
    if (st != 0) {
        input_error(info_unit, "Unreadable record " + record_of(f, src.record_number()) +
                                   (st == fio::IOS_EOF ? ": it ends before its six values" : ": " + why),
                    ierr);
        return false;
    }
    if (r.vg < 1 || r.vg > nvg) {
        input_error(info_unit, "Vegetation type " + std::to_string(r.vg) + " outside 1 to " + std::to_string(nvg) +
                                   " " + record_of(f, src.record_number()),
                    ierr);
        return false;
    }
    if (r.croptype < 0 || r.croptype > 3) {
        input_error(info_unit, "Crop type " + std::to_string(r.croptype) + " outside 0 to 3 " +
                                   record_of(f, src.record_number()),
                    ierr);
        return false;
    }
    return true;
}

// Opens an input file of the crop model on a free unit; -1 when it cannot.
int open_input(const char* name) {
    const int u = IGETUNIT(1001, 10000);
    if (u < 0) return -1;
    if (OSD_OPEN2(u, 1, name, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return -1;
    return u;
}

// The crop file of every vegetation type listed in vg2crp_svat.inp, read
// by its crop type and stored with the type.
void corvaldf_crop_files(int u, int nvg, int info_unit, CropArray& croptype, int& ierr) {
    CORVALCURVAR_T& c = corvalcurvar();
    fio::UnitRecordSource src(u);
    fio::ListReader lr(src);
    Vg2crp r;
    while (next_vg2crp(lr, src, nvg, info_unit, r, ierr)) {
        // A crop file sets its own parameters only: what another file
        // left in the working variables must not reach this one.
        if (r.croptype >= 1) c = CORVALCURVAR_T{};
        croptype.set_i(r.vg, r.croptype);
        c.crop_file = r.file;
        c.cropstart = r.start;
        c.cropend = r.end;
        c.initcrp = r.initcrp;
        if (r.croptype == 1) {
            READCROPFIXED(info_unit, ierr);
        } else if (r.croptype == 2) {
            READCORVAL(info_unit, ierr);
            if (ierr == 0 && r.initcrp == 2) CORVALFIELDWORK(info_unit, ierr);
        } else if (r.croptype == 3) {
            READGRASS(info_unit);
            if (c.swharvest == 2) {
                std::string name = r.file;
                name.resize(std::max<std::size_t>(name.size(), 256), ' ');
                const std::string lines[] = {"",
                                             " The file  \"" + name + ".crp\" contains swharvest = 2,",
                                             " option with specified harvest dates. This is only",
                                             " needed for Humex tests on field data. The option is not",
                                             " enabled in Vadorex"};
                for (const std::string& l : lines) master(l);
                info(info_unit, "");
                info(info_unit, " The file  \"" + text_fields::rtrim(r.file) + ".crp\" contains swharvest = 2,");
                for (std::size_t i = 2; i < 5; ++i) info(info_unit, lines[i]);
                ierr = -1;
            }
        }
        if (ierr != 0) break;
        c.saltmax = c.saltmaxin;
        c.saltslope = c.saltslopein;
        CORVALVGVARSTO(r.vg, r.croptype);
    }
}

// Critical heads per soil unit and vegetation type from hcrit_svat.inp;
// every soil unit needs them.
void corvaldf_critical_heads(int nvg, int info_unit, int& ierr) {
    const UNSATB_T& us = unsatb();
    const int ns = std::max(us.NSPU, 0);
    CROPINPUT_T& ci = cropinput();
    for (auto* t : {&ci.hprep_soil_vg, &ci.hsow_soil_vg, &ci.hharv_soil_vg, &ci.hlossmow_soil_vg, &ci.hlossgrz_soil_vg}) {
        t->allocate(ns, std::max(nvg, 0));
        t->fill(-9999.0f);
    }
    const int u = open_input("hcrit_svat.inp");
    if (u < 0) {
        master(" Missing file hcrit");
        info(info_unit, " Missing file hcrit_svat.inp");
        ierr = -1;
        return;
    }
    {
        fio::UnitRecordSource src(u);
        fio::FormattedReader fr(src);
        const fio::Format& fmt = fio::cached_format("(7X,A3,I10,5F10.0)");
        for (;;) {
            std::string code;
            int vg = 0;
            float h[5] = {};
            std::string why;
            const int st = fr.read(fmt, {&code, &vg, &h[0], &h[1], &h[2], &h[3], &h[4]}, &why);
            if (st == fio::IOS_EOF) break;
            if (st != 0) {
                input_error(info_unit, "Unreadable record " + record_of("hcrit_svat.inp", src.record_number()) + ": " + why,
                            ierr);
                break;
            }
            if (vg < 1 || vg > nvg) {
                input_error(info_unit, "Vegetation type " + std::to_string(vg) + " outside 1 to " +
                                           std::to_string(nvg) + " " + record_of("hcrit_svat.inp", src.record_number()),
                            ierr);
                break;
            }
            code.resize(3, ' ');
            for (int sp = 1; sp <= ns; ++sp) {
                std::string sc = us.SPUCODE[static_cast<std::size_t>(sp - 1)];
                sc.resize(3, ' ');
                if (sc != code && sc.compare(0, 2, code, 1, 2) != 0) continue;
                ci.hprep_soil_vg(sp, vg) = h[0];
                ci.hsow_soil_vg(sp, vg) = h[1];
                ci.hharv_soil_vg(sp, vg) = h[2];
                ci.hlossmow_soil_vg(sp, vg) = h[3];
                ci.hlossgrz_soil_vg(sp, vg) = h[4];
            }
        }
    }
    fio::close(u);
    if (ierr != 0) return;
    for (int sp = 1; sp <= ns && nvg >= 1; ++sp) {
        if (ci.hprep_soil_vg(sp, 1) < -1000.0f) {
            master(" Error hcrit");
            info(info_unit, " Missing hcrits for soil " + std::to_string(sp) + " in hcrit_svat.inp");
            ierr = -1;
            return;
        }
    }
}

}  // namespace

void CORVALDF(int vegetation_mdl, int info_unit, int nunit, int nvg, const CropIArr& unit_vg, CropIArr& unit_vegmdl,
              CropRArr& vg_albedo, CropRArr& vg_rsc, CropRArr& vg_rsw, CropRArr& vg_kdif, CropRArr& vg_kdir,
              int& ncropunit, int& ierr) {
    ierr = 0;
    ncropunit = 0;
    CORVALVGVARDIM(nvg, ierr);
    if (ierr != 0) return;
    CropRegistry& p = corvalvgvar();
    CropArray& croptype = p(vgvar_no::croptype);
    for (int vg = 1; vg <= nvg; ++vg) croptype.set_i(vg, 0);

    const int u = open_input("vg2crp_svat.inp");
    if (u < 0) {
        master(" Missing file vg2crp");
        info(info_unit, " Missing file vg2crp_svat.inp");
        ierr = -1;
        return;
    }
    corvaldf_crop_files(u, nvg, info_unit, croptype, ierr);
    fio::close(u);
    // Vegetation types that share a crop file read it back from its parsed
    // copy; with every file read, those copies would only litter the
    // working folder.
    {
        RDARGS del;
        del.WHO = "CORVALDF";
        del.IUNIT = GETUN2(10, 90, 2);
        RDDATA(9, del);
    }
    if (ierr != 0) return;

    // Units with a dynamic crop, their vegetation model and root zone.
    VDX1VAR_T& v = vdx1var();
    for (int k = 1; k <= nunit; ++k) {
        const int t = crop_type_of(unit_vg(k));
        if (t != 0) {
            ++ncropunit;
            unit_vegmdl(k) = vegetation_mdl;
        } else {
            unit_vegmdl(k) = 1;
        }
        if (unit_vegmdl(k) > 2) v.RZDSV(k) = std::max(v.RZDSV(k), 0.15f);
    }
    CROPMAP_T& m = cropmap();
    m.ncropunit = ncropunit;
    m.crop_slot_of_unit.allocate(std::max(nunit, 0));
    m.crop_slot_of_unit.fill(0);
    m.unit_of_crop_slot.allocate(ncropunit);
    int s = 0;
    for (int k = 1; k <= nunit; ++k) {
        if (crop_type_of(unit_vg(k)) <= 0) continue;
        ++s;
        m.crop_slot_of_unit(k) = s;
        m.unit_of_crop_slot(s) = k;
    }
    for (int vg = 1; vg <= nvg; ++vg) {
        vg_albedo(vg) = p(vgvar_no::albedo).r(vg);
        vg_rsc(vg) = p(vgvar_no::rsc).r(vg);
        vg_rsw(vg) = p(vgvar_no::rsw).r(vg);
        vg_kdif(vg) = p(vgvar_no::kdif).r(vg);
        vg_kdir(vg) = p(vgvar_no::kdir).r(vg);
    }

    corvaldf_critical_heads(nvg, info_unit, ierr);
}

void CORVALHCRIT(int soil, int vg) {
    const CROPINPUT_T& ci = cropinput();
    if (soil < 1 || soil > ci.hprep_soil_vg.extent(1) || vg < 1 || vg > ci.hprep_soil_vg.extent(2)) return;
    CORVALCURVAR_T& c = corvalcurvar();
    // A head that no record gives keeps the crop file's value.
    auto take = [](float h, double& x) {
        if (h > -9999.0f) x = h;
    };
    take(ci.hprep_soil_vg(soil, vg), c.hPrep);
    take(ci.hsow_soil_vg(soil, vg), c.hSow);
    take(ci.hharv_soil_vg(soil, vg), c.hharv);
    take(ci.hlossmow_soil_vg(soil, vg), c.lossmowtb[0]);
    take(ci.hlossgrz_soil_vg(soil, vg), c.lossgrztb[0]);
}

}  // namespace vdx
