// The daily crop step: every crop unit grows by one day on the day's
// weather, transpiration ratios and soil profile, and hands rooting depth,
// leaf area, soil cover, height and the factors of the soil physics back.
#include <algorithm>
#include <cmath>
#include <string>

#include "crop_growth.hpp"
#include "cropreg.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1var.hpp"
#include "vdx1wc2pf.hpp"
#include "vesk_stop.hpp"

namespace vdx {

// The unit's soil profile from the post-processor's compartments: every
// compartment, so that each test of the day reads the unit's own values.
void CORVALPROFILE(int ek, bool soil_temp) {
    CROPPROF_T& p = cropprof();
    const CORVALCURVAR_T& c = corvalcurvar();
    const POSTPROF_T* src = cropside().PROF;
    // The length is zeroed first, so a call that returns early leaves an empty profile. The
    // readers rely on that: day_dhharv then returns its start value, and the storage-organ test of
    // the arable step skips on N of 0.
    p.N = 0;
    if (src == nullptr || src->DZAGG.empty()) return;
    const int n = static_cast<int>(src->DZAGG.size());
    if (n > CROPPROF_T::kMax)
        vesk::stop(1, " The soil profile of the crop model holds " + std::to_string(n) +
                          " compartments, more than the " + std::to_string(CROPPROF_T::kMax) + " it has room for");
    // The sign of ME is dropped and only its size serves as the row number. An ek outside the list
    // leaves me at 0, which the next test turns into a unit without a soil column.
    int me = 0;
    if (ek >= 1 && ek <= static_cast<int>(src->ME.size())) me = std::abs(src->ME[static_cast<std::size_t>(ek - 1)]);
    const bool has = me >= 1 && src->HAGGCM.allocated() && me <= src->HAGGCM.extent(1);
    // Every entry is written below: the buffers only take the length.
    for (auto* b : {&p.dz, &p.zbot, &p.h, &p.T}) b->resize(static_cast<std::size_t>(n));
    // The depth runs from 0 at the surface downwards and is negative: compartments of 0.1 and 0.2
    // in DZAGG give thicknesses 10 and 20 and bottoms at -10 and -30.
    double z = 0.0;
    for (int j = 1; j <= n; ++j) {
        const auto a = static_cast<std::size_t>(j - 1);
        p.dz[a] = 100.0 * src->DZAGG[a];
        z -= p.dz[a];
        p.zbot[a] = z;
        // A unit without a column gets head 0 throughout rather than the values of the unit before
        // it, since the buffers are shared.
        p.h[a] = has ? src->HAGGCM(me, j) : 0.0;
        // The fallback is the running mean of the air temperature, so day_memory, or the marker
        // that stands in for it, has to be set for this unit before the profile is made.
        p.T[a] = soil_temp && has && src->TEMPC.allocated() ? src->TEMPC(me, j) : c.tmean_mean7;
    }
    p.N = n;
}

namespace {

// The largest excess of the head over the harvest head in the harvest zone.
double day_dhharv() {
    const CORVALCURVAR_T& c = corvalcurvar();
    const CROPPROF_T& p = cropprof();
    // The start value is what an empty profile returns: a head far below any harvest limit.
    double best = -99999.0, top = 0.0;
    for (int j = 1; j <= p.N; ++j) {
        // top is the thickness above compartment j and zharv counts negative downwards. With zharv
        // -20 and compartments of 10, the second is tested (10 < 20) and the third is not (20 < 20
        // fails). A compartment that begins inside the zone counts whole, and the first one counts
        // whatever zharv is.
        if (j > 1 && !(top < -c.zharv)) break;
        best = j == 1 ? p.h[0] - c.hharv : std::max(best, p.h[static_cast<std::size_t>(j - 1)] - c.hharv);
        top += p.dz[static_cast<std::size_t>(j - 1)];
    }
    return best;
}

// Moves the seven-day memory on by one day and takes the means over its newest nmax days. nmax
// must lie between 1 and 7: zero would divide by zero, and more would read past the memory. A crop
// with daycrop 2 passes 3, so older entries from before the crop stay out of the mean.
void day_memory(double tmin, double tmean, int nmax) {
    CORVALCURVAR_T& c = corvalcurvar();
    // From the oldest entry down, so that each value moves one place. Running upwards would copy
    // today's predecessor into every place.
    for (int k = 6; k >= 1; --k) {
        c.tmin_7d[static_cast<std::size_t>(k)] = c.tmin_7d[static_cast<std::size_t>(k - 1)];
        c.tavg_7d[static_cast<std::size_t>(k)] = c.tavg_7d[static_cast<std::size_t>(k - 1)];
    }
    c.tmin_7d[0] = tmin;
    c.tavg_7d[0] = tmean;
    double a = 0.0, b = 0.0;
    for (int k = 0; k < nmax; ++k) {
        a += c.tmin_7d[static_cast<std::size_t>(k)];
        b += c.tavg_7d[static_cast<std::size_t>(k)];
    }
    c.tmin_mean7 = a / nmax;
    c.tmean_mean7 = b / nmax;
}

// The yield block of one organ group at an arable harvest, into the
// registry of slot s.
void day_yield(int s, int ioind, double A, double P, int ref_no, int rel_no, double dry, double wet, double salt) {
    CropRegistry& r = corvalkvar();
    CropRegistry& ri = corvalindkvar();
    // In run 0 the crop's own potential yield becomes the reference and is then read back. In
    // other runs the stored reference stays as it is and P is measured against it.
    if (ioind == 0) ri(ref_no).set_r(s, static_cast<float>(P));
    const double R = ri(ref_no).r(s);
    double v[6] = {0, 0, 0, 0, 0, 0};
    // Without a reference yield worth dividing by, all six results stay zero.
    if (R > 0.01) {
        v[0] = A / R;
        v[1] = std::max(R - A, 0.0) / R * 100.0;
        v[2] = std::max(R - P, 0.0) / R * 100.0;
        // The loss of the actual crop beyond the loss the potential crop already has. With R 10, P
        // 9 and A 6 the losses are 4 and 1, so D is 3. Stress sums dry 2, wet 1 and salt 1 split
        // its 30 percent into 15, 7.5 and 7.5, which together with the potential crop's 10 percent
        // make up the 40 percent of v[1].
        const double D = std::max(std::max(R - A, 0.0) - std::max(R - P, 0.0), 0.0);
        const double S = dry + wet + salt;
        if (S > 0.01) {
            v[3] = D / R * 100.0 * dry / S;
            v[4] = D / R * 100.0 * wet / S;
            v[5] = D / R * 100.0 * salt / S;
        }
    }
    // The six results go to consecutive registry numbers from rel_no on, so the order of v must
    // match the order of those entries.
    for (int k = 0; k < 6; ++k) r(rel_no + k).set_r(s, static_cast<float>(v[k]));
}

// Grass is measured against its own potential yield of the same run, not against a stored
// reference, so the third value, the loss of the potential crop, stays zero. With P 8 and A 6 the
// ratio is 0.75 and the loss 25 percent, shared out over dry, wet and salt by the sums in registry
// entries 133 to 135.
void day_grass_yield(int s) {
    CropRegistry& r = corvalkvar();
    const CORVALCURVAR_T& c = corvalcurvar();
    const double A = c.Wstems_leaves_yld_act, P = c.wagptpot;
    double v[6] = {0, 0, 0, 0, 0, 0};
    if (P > 0.01) {
        v[0] = A / P;
        v[1] = (P - A) / P * 100.0;
        const double D = std::max(P - A, 0.0);
        const double dry = r(133).r(s), wet = r(134).r(s), salt = r(135).r(s), S = dry + wet + salt;
        if (S > 0.01) {
            v[3] = D / P * 100.0 * dry / S;
            v[4] = D / P * 100.0 * wet / S;
            v[5] = D / P * 100.0 * salt / S;
        }
    }
    for (int k = 0; k < 6; ++k) r(kvar_no::Wstems_leaves_yld_rel + k).set_r(s, static_cast<float>(v[k]));
    // Grass has no storage organs here: their block is written as zeros, so that no earlier values
    // remain in the slot.
    for (int k = 0; k < 6; ++k) r(kvar_no::Wstorg_organs_yld_rel + k).set_r(s, 0.0f);
}

// The day counts as the end within a small tolerance, because time is a float and an exact
// comparison could miss it.
bool day_crop_ends(float time) {
    const CORVALCURVAR_T& c = corvalcurvar();
    return std::fabs(c.cropend - time) < 0.001f;
}

// One day of a dynamic arable crop on crop slot S: a crop that ended
// leaves an empty field; otherwise field preparation, sowing and
// germination, then growth until the crop is harvested.
void corvalday_arable(CORVALCURVAR_T& c, int info_unit, float time, int s, int ioind, float radiation,
                      float latitude, double f1, double f2, double f3, double f4, int& nactive) {
    // cropended was set by the harvest of an earlier step, so the harvest day still hands back the
    // full crop and the field is cleared a day later. Setting daycrop to -1 makes the next step's
    // increment arrive at 0.
    if (c.cropended) {
        CORVALARABLELAND(3, info_unit, c.day_number, latitude, f1, f2, f3, f4);
        c.cropended = false;
        c.daycrop = -1;
    } else {
        ++c.daycrop;
        // Units still waiting for preparation, sowing or germination are counted too; only a step
        // that clears the field is not.
        ++nactive;
        bool grow = c.initcrp == 1;
        if (c.initcrp == 2) {
            // This test stands before the field work, so it sees a germination completed on an
            // earlier day. One that completes further down starts the crop here on the next step.
            if (!c.cropgrowing && c.prepdone && c.sowdone && c.germdone) c.cropgrowing = true;
            if (!c.cropgrowing) {
                if (!c.prepdone) {
                    // The values -3, -2 and -1 mark the stages before emergence: preparation,
                    // sowing and germination. The tests below follow one another instead of
                    // excluding each other, so a field prepared today can also be sown and begin
                    // germinating today.
                    c.dvs = -3.0;
                    CORVALARABLELANDPREP(info_unit);
                }
                // Remembers that germination was started in this step, so that the start for
                // unsimulated sowing below cannot start it a second time.
                bool germ_started = false;
                if (c.prepdone && !c.sowdone) {
                    c.dvs = -2.0;
                    CORVALARABLELANDSOW(info_unit);
                    if (c.sowdone) {
                        c.dvs = -1.0;
                        CORVALARABLELANDGERM(1, info_unit);
                        germ_started = true;
                    }
                }
                // Sowing not simulated: germination starts once
                // the field is prepared and sown.
                if (!germ_started && c.prepdone && c.sowdone && !c.germdone && c.Tsumgerm <= -9998.0) {
                    // Tsumgerm at its missing marker means germination has not begun. Once a sum
                    // is running this branch is closed, or the sum would be started afresh daily.
                    c.dvs = -1.0;
                    CORVALARABLELANDGERM(1, info_unit);
                }
                if (c.prepdone && c.sowdone) {
                    // Task 2 is the daily step and also runs on the day task 1 started the
                    // germination. When it completes, task 1 of CORVALARABLELAND sets up the crop
                    // before any day of growth.
                    CORVALARABLELANDGERM(2, info_unit);
                    if (c.germdone) CORVALARABLELAND(1, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0);
                }
            }
            grow = c.prepdone && c.sowdone && c.cropgrowing;
        }
        if (grow) {
            // Assimilation comes before growth, so that assim_pot and assim_act belong to this day
            // and this unit when the growth step runs.
            CORVALASSIMILATION(c.day_number, c.tmin_mean7, radiation, latitude);
            CORVALARABLELAND(2, info_unit, c.day_number, latitude, f1, f2, f3, f4);
            c.Wstems_leaves_pot = c.Wabove_ground_total_pot - c.Wstorg_organs_pot;
            c.Wstems_leaves_act = c.Wabove_ground_total_act - c.Wstorg_organs_act;
            const CROPPROF_T& p = cropprof();
            // The temperature is that of compartment nodnonox, held within the profile:
            // compartment 12 of a profile of 10 reads the tenth. The test on N comes first,
            // because an empty profile would give index -1. Nothing here clears nonox_failed once
            // it is set.
            if (c.swWsoNonOx == 1 && c.dvs > c.dvsnonox && p.N > 0 &&
                c.nonox_days > crop_table(c.tnonoxtb, 30,
                                     p.T[static_cast<std::size_t>(std::min(c.nodnonox, p.N) - 1)]))
                c.nonox_failed = true;
            // The crop ends by development or by the calendar, whichever comes first.
            // CORVALHARVPAR runs before the yield blocks take their values, and both blocks use
            // the same stress sums, so they divide their losses in the same proportions.
            if (c.dvs >= c.dvsend || day_crop_ends(time)) {
                CORVALHARVPAR();
                day_yield(s, ioind, c.Wstorg_organs_yld_act, c.wsopotyld, indkvar_no::wsoindyld,
                          kvar_no::Wstorg_organs_yld_rel, c.assimloss_dry_cum, c.assimloss_wet_cum,
                          c.assimloss_salt_cum);
                day_yield(s, ioind, c.Wstems_leaves_yld_act, c.wagptpot, indkvar_no::wagptind,
                          kvar_no::Wstems_leaves_yld_rel, c.assimloss_dry_cum, c.assimloss_wet_cum,
                          c.assimloss_salt_cum);
                c.cropgrowing = false;
                c.cropended = true;
            }
        }
    }
}

}  // namespace

// Runs the units grouped by vegetation, so that a crop's parameters are recalled once for all its
// units. The day's work goes through the one shared set of current variables: a unit's state is
// recalled into it, stepped and stored again before the next unit begins. Units without a crop
// slot are passed over and their outputs are not written.
void CORVALDAY(int info_unit, float time, float co2, int nvg, int nunit, int nxlvage_dim, const CropRArr& latitude,
               const CropRArr& temp_mean_day, const CropRArr& tmin_day, const CropRArr& tmax_day,
               const CropRArr& radiation_day, const CropRArr& tpot_day, const CropRArr& tact_day,
               const CropRArr& Trel, const CropRArr& Trel_dry, const CropRArr& Trel_wet, const CropRArr& Trel_salt,
               const CropIArr& unit_vg, const CropIArr& EK, CropRArr& unit_dprz, CropRArr& unit_lai,
               CropRArr& unit_slcv, CropRArr& unit_htvg, CropRArr& unit_max_resp_factor,
               CropRArr& unit_co2_tra_factor, int& nactive, int ioind) {
    CORVALCURVAR_T& c = corvalcurvar();
    CropRegistry& r = corvalkvar();
    CropRegistry& vgr = corvalvgvar();
    const VDX1VAR_T& x = vdx1var();
    const POSTPROF_T* prof = cropside().PROF;
    const bool soil_temp = prof != nullptr && prof->DOTEMPR;
    nactive = 0;
    for (int vg = 1; vg <= nvg; ++vg) {
        const int type = crop_type_of(vg);
        CORVALVGVARRCL(vg, type);
        if (type <= 0) continue;
        // The crop file's critical heads, restored before each unit.
        const double hprep = c.hPrep, hsow = c.hSow, hharv = c.hharv, hmow = c.lossmowtb[0], hgrz = c.lossgrztb[0];
        for (int i = 1; i <= nunit; ++i) {
            if (unit_vg(i) != vg) continue;
            const int s = crop_slot_of(i);
            if (s < 1) continue;
            // Selects the slot that cropslotx().cur() refers to further down, so it has to be set
            // before the unit's state is recalled.
            cropslotx().current = s;
            c.hPrep = hprep;
            c.hSow = hsow;
            c.hharv = hharv;
            c.lossmowtb[0] = hmow;
            c.lossgrztb[0] = hgrz;
            // Runs after the heads are back at the crop file's values, so that what it does for
            // one unit's soil does not carry over to the next. Without soil numbers it gets 0.
            CORVALHCRIT(x.ISOILSV.allocated() ? x.ISOILSV(i) : 0, vg);
            CORVALKVARRCL(i, nxlvage_dim);
            // Compartments count from 1, so a slot that holds none yet starts at the first.
            c.nodnonox = std::max(cropslotx().cur().nonox_comp, 1);
            c.day_number = static_cast<int>(time);
            c.temp_mean = temp_mean_day(i);
            // The daytime temperature leans towards the maximum: 8 and 20 degrees give 2 + 15 =
            // 17.
            c.temp_daytime = 0.25 * tmin_day(i) + 0.75 * tmax_day(i);
            double f1 = 1.0, f2 = 1.0, f3 = 1.0, f4 = 1.0;
            // The stress factors count only once daycrop has reached 1. Before that the unit runs
            // with factors of 1 and the registry shows the missing marker.
            if (c.daycrop >= 1) {
                f1 = Trel(i);
                f2 = Trel_dry(i);
                f3 = Trel_wet(i);
                f4 = Trel_salt(i);
                r(kvar_no::Trel).set_r(s, Trel(i));
            } else {
                r(kvar_no::Trel).set_r(s, -9999.0f);
            }
            c.co2_concentration = co2;
            // The mean covers only the days the crop has had: one at daycrop 0, and the full seven
            // from daycrop 6 on. Without a crop both means hold the missing marker.
            if (c.daycrop >= 0) day_memory(tmin_day(i), temp_mean_day(i), std::min(c.daycrop + 1, 7));
            else c.tmin_mean7 = c.tmean_mean7 = -9999.0;
            CORVALPROFILE(EK(i), soil_temp);
            c.dhharv = type == 2 ? day_dhharv() : -99999.0;
            FACCO2();
            // Outside the crop period nothing is stepped, but the unit's present values are still
            // handed back and stored below.
            if (c.incropperiod) {
                if (type == 1) {
                    if (c.cropended) {
                        CORVALARABLELANDEMPTYFIELD();
                        c.cropended = c.cropgrowing = false;
                        c.daycrop = -1;
                    } else {
                        ++c.daycrop;
                        CROPFIXED(3, tpot_day(i), tact_day(i));
                        if (day_crop_ends(time)) {
                            c.cropgrowing = false;
                            c.cropended = true;
                        }
                    }
                } else if (type == 2) {
                    corvalday_arable(c, info_unit, time, s, ioind, radiation_day(i), latitude(i), f1, f2, f3, f4,
                                     nactive);
                } else if (type == 3) {
                    if (c.daycrop == 0) {
                        // Replaces the missing marker written above, because a grass crop already
                        // grows on its day 0.
                        r(kvar_no::Trel).set_r(s, 1.0f);
                        f1 = 1.0;
                    }
                    ++c.daycrop;
                    if (c.swharv == 1) CORVALGRASSLANDNODMOW(info_unit);
                    CORVALASSIMILATION(c.day_number, c.tmin_mean7, radiation_day(i), latitude(i));
                    CORVALGRASSLAND(2, info_unit, c.day_number, f1, f2, f3, f4);
                    day_grass_yield(s);
                }
            }
            // Depth and height are divided by 100 on the way out, the reverse of the profile's
            // conversion: 45 becomes 0.45.
            unit_dprz(i) = static_cast<float>(0.01 * c.dprz_act);
            unit_lai(i) = static_cast<float>(c.lai_act);
            unit_slcv(i) = static_cast<float>(c.slcv_act);
            unit_htvg(i) = static_cast<float>(0.01 * c.htvg_act);
            unit_max_resp_factor(i) = static_cast<float>(c.maxrespfactor);
            unit_co2_tra_factor(i) = static_cast<float>(c.facco2tra);
            cropslotx().cur().nonox_comp = std::max(c.nodnonox, 1);
            // These entries belong to the vegetation, so with several units the last one's
            // compartments remain. The unit's own nodnonox is kept in its slot.
            vgr(vgvar_no::nodnonox).set_i(vg, c.nodnonox);
            vgr(vgvar_no::nodmow).set_i(vg, c.nodmow);
            vgr(vgvar_no::nodgrz).set_i(vg, c.nodgrz);
            CORVALKVARSTO(i, nxlvage_dim);
        }
    }
    // No slot is selected outside the loop.
    cropslotx().current = 0;
}

// The day of the IND twin of each arable crop. It follows the same stages as the actual run but
// keeps its state in its own registry, recalled and stored per unit, and takes the one factor Trel
// without its dry, wet and salt parts. Its field work gets the difference in head between the
// reference and the actual profile.
void CORVALINDDAY(int info_unit, float time, float co2, int nvg, int nunit, int nxlvage_dim, const CropRArr& latitude,
                  const CropRArr& temp_mean_day, const CropRArr& tmin_day, const CropRArr& tmax_day,
                  const CropRArr& radiation_day, const CropRArr& Trel, const CropIArr& unit_vg, const CropIArr& EK,
                  int& nactive, int ioind) {
    CORVALCURVAR_T& c = corvalcurvar();
    CropRegistry& ri = corvalindkvar();
    VDX1VAR_T& x = vdx1var();
    nactive = 0;
    // The IND run tests the profile the root zone would have with the
    // groundwater 1 m below the surface: the unsaturated zone finds that
    // reference head for the arable units it is asked about.
    const int nk = std::min(nunit, x.LCRPIND.allocated() ? static_cast<int>(x.LCRPIND.size()) : 0);
    if (ioind == 1) {
        for (int k = 1; k <= nk; ++k) {
            const int vg = unit_vg(k);
            // Flags the arable units for the call below, and resets the others to 0 so that no
            // request from an earlier day remains.
            x.LCRPIND(k) = vg >= 1 && vg <= nvg && crop_type_of(vg) == 2 ? 1 : 0;
        }
        int status = 0;
        VDX1QMV2PF(2, status);
    } else {
        // Reference and actual head are made equal, so that dh_ind becomes 0 and the field work is
        // tested on the actual profile.
        for (int k = 1; k <= nk; ++k) x.PRZGW1M(k) = x.PHRZ(1, k);
    }
    // Without the soil-temperature model the columns hold no temperature
    // (-9999): the IND run then takes the air's, as the actual run does, so
    // that it does not wait for a warm soil that never comes.
    const POSTPROF_T* prof = cropside().PROF;
    const bool soil_temp = prof != nullptr && prof->DOTEMPR;
    for (int vg = 1; vg <= nvg; ++vg) {
        if (crop_type_of(vg) != 2) continue;
        CORVALVGVARRCL(vg, 2);
        const double hprep = c.hPrep, hsow = c.hSow, hharv = c.hharv;
        for (int i = 1; i <= nunit; ++i) {
            if (unit_vg(i) != vg) continue;
            const int s = crop_slot_of(i);
            if (s < 1) continue;
            cropslotx().current = s;
            c.hPrep = hprep;
            c.hSow = hsow;
            c.hharv = hharv;
            CORVALHCRIT(x.ISOILSV.allocated() ? x.ISOILSV(i) : 0, vg);
            CORVALINDKVARRCL(i, nxlvage_dim);
            // Never positive: the reference head is at most as wet as the
            // actual one.
            const double dh_ind = i <= nk ? static_cast<double>(100.0f * (x.PRZGW1M(i) - x.PHRZ(1, i))) : 0.0;
            // Kept aside and put back before the state is stored, so that the IND step does not
            // move this compartment.
            const int nonox = c.nodnonox;
            c.day_number = static_cast<int>(time);
            c.temp_mean = temp_mean_day(i);
            c.temp_daytime = 0.25 * tmin_day(i) + 0.75 * tmax_day(i);
            const double f1 = c.daycrop >= 1 ? Trel(i) : 1.0;
            ri(indkvar_no::Trel_ind).set_r(s, c.daycrop >= 1 ? Trel(i) : -9999.0f);
            c.co2_concentration = co2;
            // The twin averages over all seven places whatever its daycrop is, unlike the actual
            // run, so its memory has to hold usable values from the start.
            day_memory(tmin_day(i), temp_mean_day(i), 7);
            CORVALPROFILE(EK(i), soil_temp);
            c.dhharv = day_dhharv();
            FACCO2();
            // On day 1 the yields are set to zero, so that a harvest of the preceding period does
            // not stay in them.
            if (std::fabs(time - 1.0f) < 0.001f) c.wsopotyld = c.wagptpot = c.Wstems_leaves_yld_rel = 0.0;
            // The twin has its own crop period in the registry; the incropperiod of the actual run
            // is not consulted.
            if (ri(indkvar_no::in_crop_period_ind).l(s)) {
                if (c.cropended) {
                    CORVALINDARABLELAND(3, info_unit, c.day_number, latitude(i), f1);
                    c.cropended = false;
                    c.daycrop = -1;
                } else {
                    ++c.daycrop;
                    if (c.initcrp == 1 && !c.cropgrowing && c.dvs < -9998.0) {
                        // A crop that emerges on its start day: so does its
                        // IND twin, whose field work no key describes.
                        c.prepdone = c.sowdone = c.germdone = true;
                        // Set up before the test below, which then finds all three stages done and
                        // lets the crop grow on this same day.
                        CORVALARABLELAND(1, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0);
                    }
                    if (!c.cropgrowing && c.prepdone && c.sowdone && c.germdone) c.cropgrowing = true;
                    if (!c.cropgrowing) {
                        if (!c.prepdone) {
                            c.dvs = -3.0;
                            CORVALINDARABLELANDPREP(info_unit, dh_ind);
                        }
                        if (c.prepdone && !c.sowdone) {
                            c.dvs = -2.0;
                            CORVALINDARABLELANDSOW(info_unit, dh_ind);
                            if (c.sowdone) {
                                c.dvs = -1.0;
                                CORVALINDARABLELANDGERM(1, info_unit, 0.0);
                            }
                        }
                        // Reached on the day of sowing as well, so germination gets its first
                        // daily step at once; the crop set up here starts growing on the next
                        // step.
                        if (c.prepdone && c.sowdone) {
                            CORVALINDARABLELANDGERM(2, info_unit, dh_ind);
                            if (c.germdone) CORVALARABLELAND(1, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0);
                        }
                    }
                    if (c.prepdone && c.sowdone && c.cropgrowing) {
                        CORVALASSIMILATION(c.day_number, c.tmin_mean7, radiation_day(i), latitude(i));
                        CORVALINDARABLELAND(2, info_unit, c.day_number, latitude(i), f1);
                        c.Wstems_leaves_pot = c.Wabove_ground_total_pot - c.Wstorg_organs_pot;
                        // The same two ways to end as in the actual run, but no relative yields
                        // are worked out here. The flags leave the clearing of the field to the
                        // next step.
                        if (c.dvs >= c.dvsend || day_crop_ends(time)) {
                            CORVALHARVPAR();
                            c.cropgrowing = false;
                            c.cropended = true;
                        }
                    }
                }
            }
            c.nodnonox = nonox;
            CORVALINDKVARSTO(i, nxlvage_dim);
        }
    }
    cropslotx().current = 0;
}

}  // namespace vdx
