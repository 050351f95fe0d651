#pragma once
// The crop model's working variables: one set per process, zero at program
// start. The crop model computes one vegetation type, and within it one
// unit, at a time on this set: the parameter part is recalled from the
// parameter registry before the units of a vegetation type, the state part
// from the unit registries before each unit (cropreg.hpp).
//
// A parameter read from a crop file bears its key as it is written there;
// a state variable bears the name under which the crop output shows it.
// Reals are double precision here and single precision in the registries.
#include <array>
#include <string>

#include "vesk_module_state.hpp"

namespace vdx {

struct CORVALCURVAR_T {
    // ---- parameters kept per vegetation type, in the order of the
    // parameter registry. croptype is the current crop type (the crop-type
    // list has one element, icrop is always 1).
    int croptype = {};
    float cropstart = {};
    float cropend = {};
    int swcf = {};
    int idsl = {};
    int initcrp = {};
    double hmow = {};
    double hgrz = {};
    double zmow = {};
    double zgrz = {};
    int nodmow = {};
    int nodgrz = {};
    int SwPrep = {};
    double zPrep = {};
    double hPrep = {};
    int MaxPrepDelay = {};
    int SwSow = {};
    double zSow = {};
    double hSow = {};
    double zTempSow = {};
    double TempSow = {};
    int MaxSowDelay = {};
    int SwGerm = {};
    double zgerm = {};
    double dvsharv = {};
    int swharv = {};
    double zharv = {};
    double hharv = {};
    int swWsoNonOx = {};
    std::array<double, 30> tnonoxtb = {};
    double dvsnonox = {};
    double znonox = {};
    int nodnonox = {};
    int swWrtNonox = {};
    double tsumemeopt = {};
    double tbasem = {};
    double teffmx = {};
    double hdrygerm = {};
    double hwetgerm = {};
    double agerm = {};
    double bgerm = {};
    double cgerm = {};
    double dlo = {};
    double dlc = {};
    double tsumea = {};
    double tsumam = {};
    std::array<double, 30> dtsmtb = {};
    double dvsend = {};
    double tdwi = {};
    double rgrlai = {};
    std::array<double, 30> slatb = {};
    double spa = {};
    double ssa = {};
    double span = {};
    double tbase = {};
    double albedo = {};
    double rsc = {};
    double rsw = {};
    double kdif = {};
    double kdir = {};
    double rdc = {};
    double eff = {};
    std::array<double, 30> amaxtb = {};
    std::array<double, 30> tmpftb = {};
    std::array<double, 30> tmnftb = {};
    double cvl = {};
    double cvo = {};
    double cvr = {};
    double cvs = {};
    double q10 = {};
    int swrd = {};
    double rml = {};
    double rmo = {};
    double rmr = {};
    double rms = {};
    std::array<double, 30> rfsetb = {};
    std::array<double, 30> frtb = {};
    std::array<double, 30> fltb = {};
    std::array<double, 30> fstb = {};
    std::array<double, 30> fotb = {};
    double perdl = {};
    std::array<double, 30> rdrrtb = {};
    std::array<double, 30> rdrstb = {};
    double rdi = {};
    double rri = {};
    std::array<double, 202> rdcumtb = {};
    int swdmi2rd = {};
    std::array<double, 72> chtb = {};
    double spare93 = {};
    bool flsalinity = {};
    double saltmax = {};
    double saltslope = {};
    double spare97 = {};
    double spare98 = {};
    int swtsum = {};
    double laiem = {};
    std::array<double, 22> rlwtb = {};
    int swharvest = {};
    double dmharvest = {};
    int daylastharvest = {};
    double dmlastharvest = {};
    double wrtmax = {};
    double tsumtemp = {};
    int tsumtime = {};
    double tsumdepth = {};
    int swpotrelmf = {};
    double relmf = {};
    double FraDeceasedLvToSoil = {};
    std::array<int, 36> SeqGrazMow = {};
    std::array<int, 36> SeqGrazMowCur = {};
    int maxdaymow = {};
    std::array<double, 1000> dateharvest = {};
    double dmgrazing = {};
    std::array<double, 100> LSDa = {};
    std::array<double, 100> LSDb = {};
    std::array<double, 20> dmmowtb = {};
    double mowrest = {};
    double dewrest = {};
    double tagprest = {};
    bool spare126 = {};
    std::array<double, 200> dmmowdelaytb = {};
    std::array<double, 200> daysgrazingtb = {};
    std::array<double, 200> uptgrazingtb = {};
    std::array<double, 200> lossgrazingtb = {};
    std::array<double, 200> lossmowtb = {};
    std::array<double, 200> lossgrztb = {};
    int swlossmow = {};
    int swlossgrz = {};
    int swgrztomow = {};
    double dmgrztomow = {};
    int swdmmow = {};
    int swdmgrz = {};
    int maxdaygrz = {};
    int maxharvdelay = {};
    std::array<double, 20> dmgrztb = {};
    int swsoybean = {};
    double mg = {};
    double dvsi = {};
    double dvrmax1 = {};
    double dvrmax2 = {};
    double tmaxdvr = {};
    double tmindvr = {};
    double toptdvr = {};
    bool flrfphotoveg = {};
    double rfphoto = {};
    double rftemp = {};
    bool flphenodayl = {};
    double POPT = {};
    double PCRT = {};
    int idev = {};
    int lcc = {};
    int swgc = {};
    std::array<double, 732> gctb = {};
    std::array<double, 732> wrtb = {};
    std::array<double, 732> mrftb = {};
    int swco2 = {};
    bool flco2 = {};
    double facco2amax = {};
    double facco2eff = {};
    double facco2tra = {};
    std::array<double, 30> CO2AMAXTB = {};
    std::array<double, 30> CO2EFFTB = {};
    std::array<double, 30> CO2TRATB = {};
    double verndvs = {};
    double vernsat = {};
    double vernbase = {};
    std::array<double, 30> verntb = {};
    int swbulb = {};
    std::array<double, 30> fbltb = {};
    double plwti = {};
    int swoxygen = {};
    int swoxygentype = {};
    int SwTopSub = {};
    int NrStaring = {};
    std::array<double, 6> o2soiltb1 = {};
    std::array<double, 6> o2soiltb2 = {};
    int swrootradius = {};
    double root_radiusO2 = {};
    double air_filled_root_por = {};
    double q10_microbial = {};
    double q10_root = {};
    double spec_weight_root_tissue = {};
    double specific_resp_humus = {};
    double srl = {};
    double var_a = {};
    double wrtfix = {};

    // ---- parameters kept per vegetation type beside the registry's own
    // (each crop file gives its own, so no vegetation type takes them from
    // the file read before it)
    std::array<double, 732> rdtb = {};
    std::array<double, 22> rdctb = {};
    double dry_mat_cont_roots = {};
    double c_mroot = {};
    double f_senes = {};

    // ---- values of the crop input not kept per vegetation type
    int icrop = 1;
    double saltmaxin = {};
    double saltslopein = {};
    double hlim1 = {};
    double hlim2u = {};
    double hlim2l = {};
    double aeratecrit = {};
    int schedule = {};
    std::string crop_file;  // the crop file of the record being read
    int crop_file_unit = 0;

    // ---- unit state, in the order of the unit registry (pld, remoc,
    // SeqGrazMow, SeqGrazMowCur and facco2tra are parameters kept per unit
    // as well; the leaf age-class tables hold one entry per day of leaf
    // formation)
    double daylength = {};
    std::array<double, 7> tmin_7d = {};
    std::array<double, 7> tavg_7d = {};
    double dprz_max_soil = {};
    double dprz_max = {};
    double dprz_act = {};
    double dprz_pot = {};
    int daycrop = {};
    double dvs = {};
    bool anthesis_reached = {};
    double partition_roots = {};
    double partition_leaves = {};
    double partition_stems = {};
    double partition_storg = {};
    std::array<double, 366> leafclass_sla_act = {};
    std::array<double, 366> leafclass_age_act = {};
    int leafclass_count_act = {};
    std::array<double, 366> leafclass_sla_pot = {};
    std::array<double, 366> leafclass_age_pot = {};
    int leafclass_count_pot = {};
    // The entry from which on the three leaf tables of the actual and of
    // the potential crop hold nothing but 0 (366: not known). A recall
    // clears its tables up to it instead of to their ends; a routine that
    // lengthens a table raises it.
    int leafclass_reach_act = 366;
    int leafclass_reach_pot = 366;
    int prep_counter = {};
    double dhprep = {};
    int jdayprep = {};
    int sow_counter = {};
    double dhsow = {};
    double dtempsow = {};
    int jdaysow = {};
    int jdaygerm = {};
    int jdayharv = {};
    double dhharv = {};
    double Wstorg_organs_yld_act = {};
    double wsopotyld = {};
    double Wabove_ground_total_yld_act = {};
    double Wabove_ground_total_yld_pot = {};
    double harvest_aux_1 = {};
    double harvest_aux_2 = {};
    double Wabove_ground_total_harv_pot = {};
    double Wabove_ground_total_harv_act = {};
    double Wstorg_organs_harv_pot = {};
    double Wstorg_organs_harv_act = {};
    double nonox_days = {};
    bool nonox_failed = {};
    bool rootgrowth_stop = {};
    bool incropperiod = {};
    bool incropperiod_prev = {};
    bool prepdone = {};
    bool sowdone = {};
    bool germdone = {};
    bool cropgrowing = {};
    bool cropended = {};
    bool aux_flag_2 = {};
    bool vernalised = {};
    double vernalisation_days = {};
    double Tsumgerm = {};
    double Tsumcrop = {};
    double htvg_act = {};
    double htvg_pot = {};
    double wrt = {};
    double wrtpot = {};
    double Wabove_ground_act = {};
    double Wabove_ground_pot = {};
    double wst = {};
    double wstpot = {};
    double Wstorg_organs_act = {};
    double Wstorg_organs_pot = {};
    double Wabove_ground_total_act = {};
    double Wabove_ground_total_pot = {};
    double wlv = {};
    double wlvpot = {};
    std::array<double, 366> leafclass_weight_act = {};
    double dwlv_rate = {};
    std::array<double, 366> leafclass_weight_pot = {};
    double dwlvpot_rate = {};
    double lai_leaves_act = {};
    double lai_leaves_pot = {};
    double lai_exp = {};
    double lai_exp_rate = {};
    double lai_max = {};
    double lai_act = {};
    double lai_pot = {};
    double Siccap = {};
    double slcv_act = {};
    double slcv_pot = {};
    double wrt_rate = {};
    double wrtpot_rate = {};
    double dwrt = {};
    double dwrtpot = {};
    double dwlv = {};
    double dwlv_kept = {};
    double dwlv_soil = {};
    double dwlvpot = {};
    double wst_rate = {};
    double wstpot_rate = {};
    double dwst = {};
    double dwstpot = {};
    double dwst_rate = {};
    double dwstpot_rate = {};
    double dwrt_rate = {};
    double dwrtpot_rate = {};
    double Wstems_leaves_act = {};
    double Wstems_leaves_pot = {};
    double Wstems_leaves_yld_act = {};
    double wagptpot = {};
    double Wstems_leaves_yld_rel = {};
    double assim_pot = {};
    double assim_act = {};
    double bulbdeath_rate_act = {};
    double bulbdeath_rate_pot = {};
    double Wbulbs_dead_act = {};
    double Wbulbs_dead_pot = {};
    double partition_bulbs = {};
    double bulb_reserve = {};
    double Wbulbs_act = {};
    double Wbulbs_pot = {};
    double pld = {};
    double wst_initial = {};
    double remoc = {};
    double assim_cum_act = {};
    double assimloss_dry_cum = {};
    double assimloss_wet_cum = {};
    double assimloss_salt_cum = {};
    double assim_cum_pot = {};
    double mainresp_cum_act = {};
    double mainresp_cum_pot = {};
    int harvest_date_index = {};
    int harvest_date_index_2 = {};
    bool harvest_due_act = {};
    bool harvest_due_pot = {};
    bool grazing_act = {};
    bool grazing_pot = {};
    int grass_aux_1 = {};
    int grass_aux_2 = {};
    int days_since_harvest_act = {};
    int days_since_harvest_pot = {};
    int harvest_delay_act = {};
    int harvest_delay_pot = {};
    int grazing_days_act = {};
    int grazing_days_pot = {};
    double grazed_cum_act = {};
    double grazed_cum_pot = {};
    double tsum_grass_start = {};
    bool grass_growing = {};
    bool sward_reset_act = {};
    bool sward_reset_pot = {};
    int harvest_number_act = {};
    int harvest_number_pot = {};
    std::string tsum_start_status = std::string(11, ' ');
    double regrowth_start_pot = {};
    double harvest_time_pot = {};
    double regrowth_start_act = {};
    double harvest_time_act = {};
    bool harvested_pot = {};
    bool regrowth_back_pot = {};
    bool harvested_act = {};
    bool regrowth_back_act = {};
    double harvest_dm_pot = {};
    double harvest_dm_act = {};
    double grazed_period_pot = {};
    double grazed_period_act = {};
    double harvest_loss_pot = {};
    double harvest_loss_act = {};
    double grasstime = {};
    int regrowth_day_act = {};
    int regrowth_day_pot = {};
    double lai_exp_grass = {};
    double lai_exp_rate_grass = {};
    double maxrespfactor = {};

    // ---- values of the day
    double co2_concentration = {};
    int day_number = {};
    double temp_mean = {};
    double temp_daytime = {};
    double tmin_mean7 = {};
    double tmean_mean7 = {};
    double day_length = {};          // astronomical, h
    double dev_temp_factor = {};
    double photoperiod_factor = {};
    // Root dry weight of a crop given by fixed tables on the day; the daily
    // step keeps it in the unit's root weight, which the oxygen model reads.
    double root_weight_fixed = {};
};

VESK_MODULE_STATE CORVALCURVAR_T corvalcurvar_instance;
inline CORVALCURVAR_T& corvalcurvar() { return corvalcurvar_instance; }

}  // namespace vdx
