// The crop model's one entry: a task code and a fixed list of arguments.
#include <filesystem>
#include <string>

#include "convt.hpp"
#include "cropreg.hpp"
#include "crop.hpp"
#include "crop_growth.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "vdx1topcrop.hpp"

namespace vdx {

namespace {

// The vegetation type whose parameters the top system's recall put into the
// working variables, 0 once anything else may have changed them. Between
// that recall and the next task of the crop model only the maximum
// respiration factor reads the working variables, and it writes none of
// the parameters: it can then take them as they stand instead of copying
// the whole parameter set once more for every column.
int top_recalled_vg = 0;

}  // namespace

void VGMDLTASK(int vegetation_mdl, int ioind, int task, int year, int month, int day, int hour, int minute,
               int second, float time, float co2, int nvg, int nunit, int nxlvage_dim, int svat_vg_day_csv,
               int svat_vg_per_csv, int nselcsv, const CropIArr& selcsv, const CropIArr& EK,
               const CropRArr& unit_area, const CropRArr& latitude, const CropRArr& temp_mean_day,
               const CropRArr& tmin_day, const CropRArr& tmax_day, const CropRArr& radiation_day,
               const CropRArr& tpot_day, const CropRArr& tact_day, const CropRArr& Trel, const CropRArr& Trel_dry,
               const CropRArr& Trel_wet, const CropRArr& Trel_salt, const CropRArr& unit_manfactor,
               const CropIArr& unit_vg, const CropRArr& unit_array_34, CropRArr& unit_rootzone_depth,
               CropIArr& unit_vegmdl, CropRArr& unit_dprz, CropRArr& unit_lai, CropRArr& unit_slcv,
               CropRArr& unit_htvg, const CropRArr& unit_array_41, CropRArr& unit_max_resp_factor,
               CropRArr& unit_co2_tra_factor, CropRArr& vg_albedo, CropRArr& vg_rsc, CropRArr& vg_rsw,
               CropRArr& vg_kdif, CropRArr& vg_kdir, int& ncropunit, int& nactive, int& ierr) {
    (void)unit_array_34;
    ierr = 0;
    top_recalled_vg = 0;
    // Only a morning leaves the crops as the last morning's starts left them.
    if (task != 5) CORVALINIFORGET();
    CROPINPUT_T& ci = cropinput();
    switch (task) {
    case 0: {
        // A new simulation looks for its crop state file again.
        ci.ini_first = ci.indini_first = true;
        if (ci.info_unit > 0 && fio::is_open(ci.info_unit)) fio::close(ci.info_unit);
        ci.info_unit = 0;
        std::error_code ec;
        std::filesystem::create_directories("crv/info", ec);
        const std::string name = ".\\crv\\info\\info_corval.out";
        const int u = IGETUNIT(1001, 10000);
        if (u < 0 || OSD_OPEN2(u, 1, name, "REPLACE,FORMATTED,SEQUENTIAL") != 0) {
            fio::write_line(6, " The crop model's info file crv/info/info_corval.out cannot be opened");
            ierr = -1;
            return;
        }
        ci.info_unit = u;
        // The crop model's log: a restore that sends the steps back leaves
        // what it says.
        fio::unit(u).leave_group();
        CORVALDF(vegetation_mdl, ci.info_unit, nunit, nvg, unit_vg, unit_vegmdl, vg_albedo, vg_rsc, vg_rsw, vg_kdif,
                 vg_kdir, ncropunit, ierr);
        if (ierr != 0) return;
        CORVALKVARDIM(ncropunit, nxlvage_dim, ierr);
        if (ierr != 0) return;
        CORVALINDKVARDIM(ioind, ncropunit, nxlvage_dim, ierr);
        if (ierr != 0) return;
        CORVALKVARSAVDIM(ncropunit, nxlvage_dim, ierr);
        if (ierr != 0) return;
        CORVALINDKVARSAVDIM(ioind, ncropunit, nxlvage_dim, ierr);
        if (ierr != 0) return;
        // The top system takes the crop's parameters through the crop side.
        cropside().CORVALVGVARRCL = CORVALTOPRECALL;
        cropside().MAXRESPFACTOR = CORVALTOPMAXRESP;
        return;
    }
    case 5:
        if (ioind == 1)
            CORVALINDINI(ci.info_unit, time, co2, nvg, nunit, ncropunit, unit_vg, nxlvage_dim, unit_rootzone_depth);
        CORVALINI(ci.info_unit, ioind, time, co2, nvg, nunit, ncropunit, unit_vg, nxlvage_dim, unit_rootzone_depth,
                  unit_dprz, unit_lai, unit_slcv, unit_htvg, unit_array_41, unit_co2_tra_factor, EK, ierr);
        return;
    case 6:
        nactive = 0;
        if (ioind == 1)
            CORVALINDDAY(ci.info_unit, time, co2, nvg, nunit, nxlvage_dim, latitude, temp_mean_day, tmin_day, tmax_day,
                         radiation_day, Trel, unit_vg, EK, nactive, ioind);
        CORVALDAY(ci.info_unit, time, co2, nvg, nunit, nxlvage_dim, latitude, temp_mean_day, tmin_day, tmax_day,
                  radiation_day, tpot_day, tact_day, Trel, Trel_dry, Trel_wet, Trel_salt, unit_vg, EK, unit_dprz,
                  unit_lai, unit_slcv, unit_htvg, unit_max_resp_factor, unit_co2_tra_factor, nactive, ioind);
        return;
    case 1:
    case 2:
    case 3:
    case 4:
    case 8:
    case 9: {
        const int kind = task == 8 ? 5 : task == 9 ? 6 : task;
        CORVALPRN(kind, ci.info_unit, ioind, year, month, day, hour, minute, second, time, nunit, ncropunit,
                  nxlvage_dim, svat_vg_day_csv, svat_vg_per_csv, nselcsv, selcsv, EK, unit_area, unit_manfactor,
                  unit_vg, ierr);
        return;
    }
    case 7: return;
    case -2:
    case -1: {
        CORVALKVARSAVSTO(task);
        CORVALINDKVARSAVSTO(task, ioind);
        // The per-slot state the registries have no place for goes along.
        CROPSLOTX_T& x = cropslotx();
        if (task == -2) x.sav = x.s;
        else x.s = x.sav;
        return;
    }
    default:
        fio::write_line(6, fio::list_record({"task not defined"}));
        ierr = -1;
        return;
    }
}

double CORVALTOPMAXRESP(int vg, int slot, double temp_mean) {
    if (top_recalled_vg != vg) {
        CORVALVGVARRCL(vg, crop_type_of(vg));
        top_recalled_vg = vg;
    }
    CORVALCURVAR_T& c = corvalcurvar();
    const CropRegistry& r = corvalkvar();
    c.dvs = r(kvar_no::dvs).r(slot);
    c.daycrop = r(kvar_no::daycrop).i(slot);
    c.grasstime = r(kvar_no::daycrop_real).r(slot);
    c.regrowth_day_act = r(kvar_no::regrowth_day_act).i(slot);
    c.wrt = r(kvar_no::wrt).r(slot);
    c.wlv = r(kvar_no::wlv).r(slot);
    c.wst = r(kvar_no::wst).r(slot);
    c.Wstorg_organs_act = r(kvar_no::Wstorg_organs_act).r(slot);
    c.assim_act = r(kvar_no::gross_assim_act).r(slot);
    c.temp_mean = temp_mean;
    // A fixed crop keeps the factor its table gave.
    c.maxrespfactor = r(kvar_no::max_resp_factor).r(slot);
    CORVALMAXRESPFACTOR();
    return c.maxrespfactor;
}

void CORVALTOPRECALL(int vg) {
    CORVALVGVARRCL(vg, crop_type_of(vg));
    top_recalled_vg = vg;
    const CORVALCURVAR_T& c = corvalcurvar();
    CROPSIDE_T& t = cropside();
    t.RDTB.assign(c.rdcumtb.begin(), c.rdcumtb.end());
    t.SALTTHRESH = static_cast<float>(c.saltmax);
    t.SALTSLOPE = static_cast<float>(c.saltslope);
    t.LANAERDUR = c.swWsoNonOx == 1;
    t.LANAERFLAG = c.swWrtNonox == 1;
    t.IAERCOMP = c.nodnonox;
    t.DVSANAER = c.dvsnonox;
    O2CROP_T& o = t.O2;
    o.CROPTYPE = c.croptype;
    o.RDCUMTB.assign(c.rdcumtb.begin(), c.rdcumtb.end());
    o.rdctb.assign(c.rdctb.begin(), c.rdctb.end());
    o.rfsetb.assign(c.rfsetb.begin(), c.rfsetb.end());
    o.q10_root = c.q10_root;
    o.q10_microbial = c.q10_microbial;
    o.q10 = c.q10;
    o.rmr = c.rmr;
    o.c_mroot = c.c_mroot;
    o.f_senes = c.f_senes;
    o.specific_resp_humus = c.specific_resp_humus;
    o.srl = c.srl;
    o.swrootradius = c.swrootradius;
    o.root_radiusO2 = c.root_radiusO2;
    o.dry_mat_cont_roots = c.dry_mat_cont_roots;
    o.air_filled_root_por = c.air_filled_root_por;
    o.spec_weight_root_tissue = c.spec_weight_root_tissue;
    o.var_a = c.var_a;
}

}  // namespace vdx
