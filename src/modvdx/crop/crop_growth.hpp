#pragma once
// The crop model's daily computations: the soil profile of the unit being
// computed, field work (preparation, sowing, germination), the three kinds
// of crop, the canopy assimilation and the crop output. All routines work
// on the working crop variables of one unit at a time (corvalcurvar.hpp).
#include <array>
#include <vector>

#include "afgen.hpp"
#include "crop.hpp"
#include "vesk_module_state.hpp"

namespace vdx {

// AFGEN over a whole crop table (x, y pairs), of which the first n values
// are used.
template <std::size_t N>
double crop_table(const std::array<double, N>& t, int n, double x) {
    return AFGEN(t.data(), t.size(), n, x);
}

// The soil profile of the unit being computed, filled by the daily step:
// thickness and bottom depth (cm, negative downwards), pressure head (cm)
// and temperature (oC) of every compartment 1..N ([j-1]).
struct CROPPROF_T {
    static constexpr int kMax = 2500;
    int N = 0;
    std::vector<double> dz, zbot, h, T;
};
VESK_MODULE_STATE CROPPROF_T cropprof_instance;
inline CROPPROF_T& cropprof() { return cropprof_instance; }
// Fills it for the unit of external number EK; the compartment
// temperatures are the soil's when SOIL_TEMP, else the seven-day mean.
void CORVALPROFILE(int ek, bool soil_temp);

// State that the crop state registries have no place for, kept per crop
// slot: the soil-temperature test of the grass season and the compartment
// of the non-oxic test depth. The crop step sets `current` to the slot of
// the unit it computes.
struct CROPSLOTX_T {
    struct Slot {
        int sumttd_comp = 1, sumttd_count = 0;
        bool sumttd_pending = false;
        int nonox_comp = 1;
    };
    std::vector<Slot> s, sav;  // [slot-1]
    int current = 0;
    Slot& cur();
};
VESK_MODULE_STATE CROPSLOTX_T cropslotx_instance;
inline CROPSLOTX_T& cropslotx() { return cropslotx_instance; }

// Field work of an arable crop; the IND twins test the profile shifted by
// DH (cm).
void CORVALARABLELANDPREP(int info_unit);
void CORVALINDARABLELANDPREP(int info_unit, double dh_ind);
void CORVALARABLELANDSOW(int info_unit);
void CORVALINDARABLELANDSOW(int info_unit, double dh_ind);
void CORVALARABLELANDGERM(int task, int info_unit);
void CORVALINDARABLELANDGERM(int task, int info_unit, double offset);
void CORVALGRASSLANDNODMOW(int info_unit);

// Arable crop: task 0 empties the field, 1 initialises at emergence, 2 one
// day, 3 ends the crop.
void CORVALARABLELAND(int task, int info_unit, int day_number, double latitude, double Trel, double Trel_dry,
                      double Trel_wet, double Trel_salt);
void CORVALARABLELANDEMPTYFIELD();
void CORVALHARVPAR();
void CORVALINDARABLELAND(int task, int info_unit, int day_number, double latitude, double Trel);
void INITIALIZECROP();

// The day's gross assimilation of the potential and the actual canopy.
void CORVALASSIMILATION(int day_number, double tmin_mean7, double radiation, double latitude);
void ASTRO(int day, double latitude, double radiation, double& day_length, double& day_length_photo,
           double& sin_product, double& cos_product, double& diffuse_coef, double& clearness,
           double& sine_integral_eff);

// Grassland: task 1 sets up the sward, 2 one day.
void CORVALGRASSLAND(int task, int info_unit, int day_number, double Trel, double Trel_dry, double Trel_wet,
                     double Trel_salt);
// Crop given by fixed tables: 0 empty field, 1 start, 2 nothing, 3 one day.
void CROPFIXED(int task, double tpot_day, double tact_day);
// Maximum root-respiration factor of the unit's crop from its state.
void CORVALMAXRESPFACTOR();

// The daily steps (task 6).
void CORVALDAY(int info_unit, float time, float co2, int nvg, int nunit, int nxlvage_dim, const CropRArr& latitude,
               const CropRArr& temp_mean_day, const CropRArr& tmin_day, const CropRArr& tmax_day,
               const CropRArr& radiation_day, const CropRArr& tpot_day, const CropRArr& tact_day,
               const CropRArr& Trel, const CropRArr& Trel_dry, const CropRArr& Trel_wet, const CropRArr& Trel_salt,
               const CropIArr& unit_vg, const CropIArr& EK, CropRArr& unit_dprz, CropRArr& unit_lai,
               CropRArr& unit_slcv, CropRArr& unit_htvg, CropRArr& unit_max_resp_factor,
               CropRArr& unit_co2_tra_factor, int& nactive, int ioind);
void CORVALINDDAY(int info_unit, float time, float co2, int nvg, int nunit, int nxlvage_dim, const CropRArr& latitude,
                  const CropRArr& temp_mean_day, const CropRArr& tmin_day, const CropRArr& tmax_day,
                  const CropRArr& radiation_day, const CropRArr& Trel, const CropIArr& unit_vg, const CropIArr& EK,
                  int& nactive, int ioind);

// Crop output: kinds 1 and 2 open the day and period csv files (kind 1
// also reads sel_key_crv_per.inp), 3 and 4 write rows, 5 the crop state
// file, 6 closes the csv files.
void CORVALPRN(int kind, int info_unit, int ioind, int year, int month, int day, int hour, int minute, int second,
               float time, int nunit, int ncropunit, int nxlvage_dim, int svat_vg_day_csv, int svat_vg_per_csv,
               int nselcsv, const CropIArr& selcsv, const CropIArr& EK, const CropRArr& unit_area,
               const CropRArr& unit_manfactor, const CropIArr& unit_vg, int& ierr);

// The 50 crop output keys: name, unit text, and the flags of
// sel_key_crv_per.inp (1 selected).
struct CROPKEY_T {
    const char* name;
    const char* unit;
};
inline constexpr int kCropKeys = 50;
const std::array<CROPKEY_T, kCropKeys>& crop_key_table();
std::array<int, kCropKeys>& sel_key_flags();
// The registry value behind key m (1..50) of crop slot s, in the unit the
// registry holds it (the raster writer converts cm to m).
float crop_key_value(int m, int s, int vg);

}  // namespace vdx
