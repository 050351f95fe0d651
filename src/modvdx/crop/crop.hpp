#pragma once
// The crop model: its one entry VGMDLTASK, which the unsaturated-zone model
// calls with a task code and one fixed list of arguments, the crop input
// (vg2crp_svat.inp, hcrit_svat.inp and the crop files) and the crop-period
// bookkeeping of every morning. The crop parameters and states live in the
// registries of cropreg.hpp.
#include <string>

#include "vesk_array.hpp"
#include "vesk_module_state.hpp"

namespace vdx {

using CropIArr = vesk::Array<int, 1>;
using CropRArr = vesk::Array<float, 1>;

// Module data of the crop input.
struct CROPINPUT_T {
    int info_unit = 0;  // the info file .\crv\info\info_corval.out
    // Critical pressure heads (cm) per soil unit and vegetation type from
    // hcrit_svat.inp; -9999 where no record gives one.
    vesk::Array<float, 2> hprep_soil_vg, hsow_soil_vg, hharv_soil_vg, hlossmow_soil_vg, hlossgrz_soil_vg;
    // The first calls of the morning bookkeeping look for a crop state file.
    bool ini_first = true, indini_first = true;
    // Grassland units whose start on a morning repeats one made before take
    // that start's slot (off: every unit starts in full), and how many did.
    bool copy_starts = true;
    long starts_copied = 0;
};
VESK_MODULE_STATE CROPINPUT_T cropinput_instance;
inline CROPINPUT_T& cropinput() { return cropinput_instance; }

// The name of the crop state file a simulation may start from.
inline constexpr const char* kCropStartFile = "init_svatvg.inp";

// The crop model's task entry. Tasks: 0 crop input and registries; 1 to 4,
// 8 and 9 the crop output; 5 the crop-period bookkeeping of a morning; 6
// the day's growth; 7 nothing; -2 and -1 save and restore the crop state.
// IERR: 0, -1 after a reported error, or the status of a failed allocation.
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
               CropRArr& vg_kdif, CropRArr& vg_kdir, int& ncropunit, int& nactive, int& ierr);

// Crop input: the parameter registry, vg2crp_svat.inp and the crop files,
// the crop slots, the five parameters handed to the unsaturated zone per
// vegetation type, hcrit_svat.inp. Raises the root-zone depth of the
// unsaturated zone's crop units to 0.15 m at least.
void CORVALDF(int vegetation_mdl, int info_unit, int nunit, int nvg, const CropIArr& unit_vg, CropIArr& unit_vegmdl,
              CropRArr& vg_albedo, CropRArr& vg_rsc, CropRArr& vg_rsw, CropRArr& vg_kdif, CropRArr& vg_kdir,
              int& ncropunit, int& ierr);

// Readers of the three kinds of crop file, of the file named in the working
// variable crop_file; an error in the file stops the run.
void READCROPFIXED(int info_unit, int& ierr);
void READCORVAL(int info_unit, int& ierr);
void READGRASS(int info_unit);
// The preparation, sowing and germination keys of an arable crop file.
void CORVALFIELDWORK(int info_unit, int& ierr);
// The cumulative root density table rdcumtb from rdctb; a table without
// roots is refused in the name of reader WHO.
void CORVALRDCUMTB(const char* who);

// Crop-period bookkeeping of a morning; the first call may take the crop
// state of every unit from kCropStartFile.
void CORVALINI(int info_unit, int ioind, float time, float co2, int nvg, int nunit, int ncropunit,
               const CropIArr& unit_vg, int nxlvage_dim, const CropRArr& unit_rootzone_depth, CropRArr& unit_dprz,
               CropRArr& unit_lai, CropRArr& unit_slcv, CropRArr& unit_htvg, const CropRArr& unit_array_41,
               CropRArr& unit_co2_tra_factor, const CropIArr& EK, int& ierr);
// Forgets the crop starts of the last morning: a morning after this starts
// its crops in full.
void CORVALINIFORGET();
void CORVALINDINI(int info_unit, float time, float co2, int nvg, int nunit, int ncropunit, const CropIArr& unit_vg,
                  int nxlvage_dim, const CropRArr& unit_rootzone_depth);

// The CO2 factors of the day from co2_concentration.
void FACCO2();

// The critical heads of soil unit `soil` and vegetation type vg replace the
// crop file's hPrep, hSow, hharv and the first heads of the loss tables,
// where hcrit_svat.inp gives them.
void CORVALHCRIT(int soil, int vg);

// Fills the crop side of the unsaturated zone's top system with the crop
// parameters of vegetation type vg.
void CORVALTOPRECALL(int vg);
// The maximum root-respiration factor the oxygen steps ask for: the crop of
// vegetation type vg in crop slot slot, at the day's mean air temperature.
double CORVALTOPMAXRESP(int vg, int slot, double temp_mean);

}  // namespace vdx
