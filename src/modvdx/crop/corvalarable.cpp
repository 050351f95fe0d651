// Arable crop growth: a potential and an actual run side by side on one
// development stage, leaves kept in daily age classes; the IND run grows
// the potential crop alone.
#include <algorithm>
#include <cmath>
#include <string>

#include "crop_growth.hpp"
#include "cropreg.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "held_call.hpp"
#include "kaplex.hpp"
#include "vdx1tabfun.hpp"

namespace vdx {

namespace {

// One run's table of leaf age classes ([i-1], class 1 the youngest).
struct LeafTable {
    // The members are references into the shared crop state, so a function that takes a const
    // LeafTable& still changes the weights, ages and counters behind it.
    std::array<double, 366>& w;
    std::array<double, 366>& age;
    std::array<double, 366>& sla;
    int& n;
    int& reach;  // entries from here on are 0
};

// Ageing death of the classes that the stress death leaves: ORSAME counts a
// partly eaten class whose age equals the life span as well.
double leaf_deatha(const LeafTable& t, double stress, double span, bool orsame) {
    // Only reads the table, so it must run before leaf_lvdth takes the same stress out. With
    // weights 100, 50, 20 (youngest first) and stress 30, the 20 goes whole and 10 is left for the
    // class of 50; if that class is past its span, the remaining 40 is ageing death, and stress
    // plus age come to 70.
    double rest = stress;
    int i = t.n;
    while (i > 0 && rest > t.w[static_cast<std::size_t>(i - 1)]) {
        rest -= t.w[static_cast<std::size_t>(i - 1)];
        --i;
    }
    double death = 0.0;
    // When the stress exceeds all leaves, i is 0 here; the index is held at class 1 so that the
    // read stays inside the array, and the test on i below then returns no ageing death.
    const double a = t.age[static_cast<std::size_t>(std::max(i, 1) - 1)];
    if (rest > 0.0 && (orsame ? a >= span : a > span)) {
        if (i < 1) return 0.0;
        death = t.w[static_cast<std::size_t>(i - 1)] - rest;
        --i;
    }
    // Ages rise with the class number, so the walk can stop at the first class still within its
    // life span.
    while (i > 0 && t.age[static_cast<std::size_t>(i - 1)] > span) {
        death += t.w[static_cast<std::size_t>(i - 1)];
        --i;
    }
    return death;
}

// Removes the stress death from the oldest class on, then the classes past
// the life span (ORSAME: also those of exactly the life span).
void leaf_lvdth(const LeafTable& t, double stress, double span, bool orsame) {
    double rest = stress;
    int n = t.n;
    while (rest > 0.0 && n > 0) {
        double& w = t.w[static_cast<std::size_t>(n - 1)];
        // A class eaten exactly is removed as well, so no empty class stays at the old end of the
        // table.
        if (rest >= w) {
            rest -= w;
            w = 0.0;
            --n;
        } else {
            w -= rest;
            break;
        }
    }
    while (n > 0 && (orsame ? t.age[static_cast<std::size_t>(n - 1)] >= span
                            : t.age[static_cast<std::size_t>(n - 1)] > span)) {
        t.w[static_cast<std::size_t>(n - 1)] = 0.0;
        --n;
    }
    // Only the weights of dead classes were cleared; their ages and specific leaf areas remain,
    // which is why n drops here while reach stays.
    t.n = n;
}

// One day older, and the day's leaves as the new youngest class. A table
// that is full folds its oldest class into the next: weights added, leaf
// area kept, the older age.
void leaf_lvshft(const LeafTable& t, double increment, double growth, double sla_new) {
    int n = std::max(t.n, 0);
    if (n >= 366) {
        const std::size_t o = 365, y = 364;
        // The two oldest classes merge at a weighted mean, so weight times specific leaf area is
        // preserved: 10 at 0.002 with 30 at 0.001 gives 40 at 0.00125, an area of 0.05 before and
        // after. With no weight in either there is no mean to take, and the value stands.
        const double w = t.w[y] + t.w[o];
        if (w > 0.0) t.sla[y] = (t.w[y] * t.sla[y] + t.w[o] * t.sla[o]) / w;
        t.w[y] = w;
        t.age[y] = std::max(t.age[y], t.age[o]);
        t.w[o] = t.age[o] = t.sla[o] = 0.0;
        // One slot is now free, so the shift below writes index 365 at the furthest, the last of
        // the array.
        n = 365;
    }
    // Runs from the oldest class down, so each class is copied before its slot is overwritten.
    for (int i = n; i >= 1; --i) {
        const auto a = static_cast<std::size_t>(i - 1);
        t.w[a + 1] = t.w[a];
        t.sla[a + 1] = t.sla[a];
        t.age[a + 1] = t.age[a] + increment;
    }
    t.n = n + 1;
    // A high-water mark: it grows with n but does not shrink when classes die, and only ar_reset,
    // which clears the arrays too, sets it back to 0.
    t.reach = std::max(t.reach, t.n);
    t.w[0] = growth;
    t.sla[0] = sla_new;
    t.age[0] = 0.0;
}

// Weight and leaf area are summed afresh from the classes and not carried by rates, so the run's
// leaf weight cannot drift away from its table.
void leaf_lvwgli(const LeafTable& t, double& weight, double& area) {
    weight = area = 0.0;
    for (int i = 1; i <= t.n; ++i) {
        const auto a = static_cast<std::size_t>(i - 1);
        weight += t.w[a];
        area += t.w[a] * t.sla[a];
    }
}

double leaf_shading(double leaves, double lai, double kdif) {
    // Shading death starts at the leaf area index lc and reaches its ceiling of 3% of the leaves
    // per day at twice lc. With kdif 0.8, lc is 4, and an index of 6 gives 0.03 * 2 / 4 = 0.015.
    // kdif must be above zero.
    const double lc = 3.2 / kdif;
    return leaves * std::clamp(0.03 * (lai - lc) / lc, 0.0, 0.03);
}

void ar_chckprt(double dvs, double fr, double fl, double fs, double fo, double fb) {
    // Zero when the above-ground fractions add up to 1, whatever the root fraction. With fr 0.4
    // and a sum of 0.99, f is 0.99 * 0.6 + 0.4 - 1 = -0.006, which is past the tolerance and stops
    // with an error.
    const double f = (fb + fl + fs + fo) * (1.0 - fr) + fr - 1.0;
    if (std::fabs(f) > 0.0001) {
        std::string m = fio::list_record({" error in partitioning functions, dvs= ", dvs, " fcheck = ", f, " fr = ", fr,
                                          " fl = ", fl, " fs = ", fs, " fo = ", fo});
        if (m.size() > 300) m.resize(300);
        FATALERR("corval", m);
    }
}

void ar_chckcbl(double dvs, double dvf, double dmi, double fr, double fl, double fs, double fb, double fo,
                double gass, double mres) {
    // The imbalance is relative to gross assimilation; the floor of 0.0001 avoids dividing by zero
    // on a day without any. dmi / dvf turns the dry matter back into the assimilates it was made
    // from.
    const double cc =
        (gass - mres - ((fb + fl + fs + fo) * (1.0 - fr) + fr) * dmi / dvf) / std::max(0.0001, gass);
    if (std::fabs(cc) > 0.0001) {
        std::string m = fio::list_record({" carbon flows nog balanced on day ", dvs, " ccheck = ", cc, " gass = ", gass,
                                          " mres = ", mres, " fr,fbl,l,s,o = ", fr, fb, fl, fs, fo, " dmi = ", dmi,
                                          " dvf = ", dvf});
        if (m.size() > 300) m.resize(300);
        FATALERR("corval", m);
    }
}

double MGTEMPRF(double t, double topt, double tmin, double tmax) {
    // This exponent makes the curve 1 at topt and 0 at both tmin and tmax, and needs tmin < topt <
    // tmax. For 0, 20 and 40 degrees it is 1, and a temperature of 10 gives (2 * 10 * 20 - 100) /
    // 400 = 0.75.
    const double a = std::log(2.0) / std::log((tmax - tmin) / (topt - tmin));
    // Must come before the powers: below tmin the base is negative, and a fractional power of it
    // is NaN.
    if (t < tmin || t > tmax) return 0.0;
    return (2.0 * std::pow(t - tmin, a) * std::pow(topt - tmin, a) - std::pow(t - tmin, 2.0 * a)) /
           std::pow(topt - tmin, 2.0 * a);
}

double MGPHOTOPRF(double mg, int day_number, double latitude, double& popt, double& pcrt, bool flphenodayl) {
    // Solar declination in radians for the day of the year; 0.0174533 converts degrees to radians.
    const double d = -std::asin(std::sin(23.45 * 0.0174533) * std::cos(2.0 * 3.1415926 * (day_number + 10) / 365.0));
    const double x = std::sin(0.0174533 * latitude) * std::sin(d) / (std::cos(0.0174533 * latitude) * std::cos(d));
    // Beyond 1 or -1 the sun does not set or does not rise; taking 24 or 0 hours there also keeps
    // asin within its domain. At the equator x is 0 and the day is 12 hours.
    const double daylp = x > 1.0 ? 24.0 : x < -1.0 ? 0.0 : 12.0 * (1.0 + 2.0 * std::asin(x) / 3.1415926);
    if (!flphenodayl) {
        // Both limits are passed by reference, so the values derived from mg replace those in the
        // crop state. For mg 2 they become 11.751 and 26.025 hours. With flphenodayl set, the
        // caller's own values are used.
        popt = 12.759 - 0.388 * mg - 0.058 * mg * mg;
        pcrt = 27.275 - 0.493 * mg - 0.066 * mg * mg;
    }
    if (daylp < popt) return 1.0;
    if (daylp > pcrt) return 0.0;
    // Joins the two limits without a jump: 1 at popt, 0 at pcrt. With limits 12 and 18 and a day
    // of 15 hours, b is 2, the inner value is 0.25 * 2 = 0.5, and the outer power lifts it to
    // about 0.65.
    const double b = (pcrt - popt) / 3.0;
    return std::pow(std::pow((pcrt - daylp) / (pcrt - popt), b) * ((daylp - popt) / 3.0 + 1.0),
                    std::log(2.0) / std::log(b + 1.0));
}

// Steps 1 to 4 of a day: development rate, anthesis, the temperature
// factor of maintenance and the day's leaf ageing.
struct DayRates {
    double dti = 0.0, dvr = 0.0, vernrate = 0.0, mtf = 1.0, ageinc = 0.0;
};

// Works out the rate from the stage at the start of the day but does not advance the stage; the
// caller adds dvr once the day's growth is done. It does change state in other ways: the
// vernalised flag, the anthesis flag with the stage reset, and the soybean factors.
DayRates ar_development(int day_number, double latitude) {
    CORVALCURVAR_T& c = corvalcurvar();
    DayRates r;
    r.dti = crop_table(c.dtsmtb, 30, c.temp_mean);
    if (c.swsoybean == 0 && c.dvs < 1.0) {
        double dlf = 1.0;
        // Rises linearly from 0 at a day length of dlc to 1 at dlo: with 8 and 16 hours, a day of
        // 12 gives 0.5. The two must differ.
        if (c.idsl >= 1) dlf = std::clamp((c.daylength - c.dlc) / (c.dlo - c.dlc), 0.0, 1.0);
        double vf = 1.0;
        if (c.idsl == 2 && !c.vernalised) {
            if (c.dvs < c.verndvs) {
                r.vernrate = crop_table(c.verntb, 30, c.temp_mean);
                vf = INTERPOL(0.0, 1.0, (c.vernalisation_days - c.vernbase) / (c.vernsat - c.vernbase));
            } else {
                // Reaching stage verndvs ends the vernalisation brake even if the required days
                // were not met; ar_vernalisation reports that case.
                c.vernalised = true;
            }
        }
        // Temperature sum over the sum required up to stage 1, slowed by both factors: 15
        // degree-days of 1000 at a day-length factor of 0.5 advance the stage by 0.0075.
        r.dvr = vf * dlf * r.dti / c.tsumea;
    } else if (c.swsoybean == 0) {
        r.dvr = r.dti / c.tsumam;
    } else {
        c.dev_temp_factor = MGTEMPRF(c.temp_mean, c.toptdvr, c.tmindvr, c.tmaxdvr);
        c.photoperiod_factor = MGPHOTOPRF(c.mg, day_number, latitude, c.POPT, c.PCRT, c.flphenodayl);
        if (c.dvs < 1.0) {
            // Before stage 1 day length slows soybean only when flrfphotoveg is set; from stage 1
            // on it applies in either case.
            r.dvr = c.dev_temp_factor * c.dvrmax1;
            if (c.flrfphotoveg) r.dvr *= c.photoperiod_factor;
        } else {
            r.dvr = c.dev_temp_factor * c.dvrmax2 * c.photoperiod_factor;
        }
    }
    // A step that overshoots stage 1, say to 1.03, is set back to exactly 1 a single time, so the
    // tables are read at anthesis itself. The flag keeps later days from being reset.
    if (c.dvs >= 1.0 && !c.anthesis_reached) {
        c.anthesis_reached = true;
        c.dvs = 1.0;
    }
    static HeldPow temperature_factor;
    // The exponent is 0 at 25 degrees, the reference temperature of the maintenance coefficients,
    // and changes by 1 for every 10 degrees.
    r.mtf = temperature_factor(c.q10, (c.temp_mean - 25.0) / 10.0);
    // Leaves age by physiological days: 0 at tbase or colder, 1 at 35 degrees. With tbase 5, a day
    // of 20 degrees counts 0.5, so a span of 30 lasts 60 such days.
    r.ageinc = std::max(0.0, (c.temp_mean - c.tbase) / (35.0 - c.tbase));
    return r;
}

// Fractions at the current development stage, checked.
void ar_fractions() {
    // The fractions are left in the shared state, where ar_growth, ar_bulb_growth and the rooting
    // depth steps read them. Both runs see the same ones, because the stage does not move between
    // them.
    CORVALCURVAR_T& c = corvalcurvar();
    c.partition_roots = crop_table(c.frtb, 30, c.dvs);
    c.partition_leaves = crop_table(c.fltb, 30, c.dvs);
    c.partition_stems = crop_table(c.fstb, 30, c.dvs);
    c.partition_storg = crop_table(c.fotb, 30, c.dvs);
    if (c.swbulb == 1) c.partition_bulbs = crop_table(c.fbltb, 30, c.dvs);
    ar_chckprt(c.dvs, c.partition_roots, c.partition_leaves, c.partition_stems, c.partition_storg,
               c.swbulb == 1 ? c.partition_bulbs : 0.0);
}

// Growth of one run for one day before any organ death; bulb stays 0 until ar_bulb_growth fills
// it.
struct RunGrowth {
    double gass = 0.0, mres = 0.0, dmi = 0.0, root = 0.0, above = 0.0, leaf = 0.0, stem = 0.0, storg = 0.0,
           bulb = 0.0;
};

RunGrowth ar_growth(double gass, double wrt, double wlv, double wst, double wso, double wbulb, double mtf) {
    CORVALCURVAR_T& c = corvalcurvar();
    RunGrowth g;
    g.gass = gass;
    double m = c.rmr * wrt + c.rml * wlv + c.rms * wst + c.rmo * wso;
    if (c.swbulb == 1) m += c.rms * wbulb;
    // Maintenance is paid first and capped at the day's assimilation, so on a poor day growth
    // falls to 0 but cannot turn negative.
    g.mres = std::min(gass, m * crop_table(c.rfsetb, 30, c.dvs) * mtf);
    const double avail = gass - g.mres;
    ar_fractions();
    const double fr = c.partition_roots, fl = c.partition_leaves, fs = c.partition_stems, fo = c.partition_storg;
    const double fb = c.swbulb == 1 ? c.partition_bulbs : 0.0;
    double br = fl / c.cvl + fs / c.cvs + fo / c.cvo;
    if (c.swbulb == 1) br += fb / c.cvs;
    // Dry matter made per unit of assimilate, averaged over the organs by their share. With half
    // to the roots, the rest to leaves, and both conversions 0.8, dvf is 0.8: 100 available gives
    // 80, of which 40 root and 40 leaf.
    const double dvf = 1.0 / (br * (1.0 - fr) + fr / c.cvr);
    g.dmi = dvf * avail;
    ar_chckcbl(c.dvs, dvf, g.dmi, fr, fl, fs, fb, fo, gass, g.mres);
    g.root = fr * g.dmi;
    g.above = (1.0 - fr) * g.dmi;
    g.leaf = fl * g.above;
    g.stem = fs * g.above;
    g.storg = fo * g.above;
    return g;
}

LeafTable ar_pot_table(CORVALCURVAR_T& c) {
    return {c.leafclass_weight_pot, c.leafclass_age_pot, c.leafclass_sla_pot, c.leafclass_count_pot, c.leafclass_reach_pot};
}
LeafTable ar_act_table(CORVALCURVAR_T& c) {
    return {c.leafclass_weight_act, c.leafclass_age_act, c.leafclass_sla_act, c.leafclass_count_act, c.leafclass_reach_act};
}

// One run of the crop, the potential or the actual, seen through its own
// weights (kg/ha), rates (kg/ha/d) and leaf areas.
struct ArableRun {
    // Filled by position in ar_pot_run and ar_act_run. Every member is a double reference, so a
    // changed order here that is not repeated in both would still compile and mix up the organs.
    double &wlv, &lai_leaves, &lai;
    double &wst, &wst_rate, &dwst, &dwst_rate;
    double &wrt, &wrt_rate, &dwrt, &dwrt_rate;
    double &dwlv, &dwlv_rate;
    double &storg;
    double &bulbs, &bulbs_dead, &bulbdeath_rate;
    double &above, &above_total;
};

ArableRun ar_pot_run(CORVALCURVAR_T& c) {
    return {c.wlvpot,          c.lai_leaves_pot,    c.lai_pot,
            c.wstpot,          c.wstpot_rate,       c.dwstpot,         c.dwstpot_rate,
            c.wrtpot,          c.wrtpot_rate,       c.dwrtpot,         c.dwrtpot_rate,
            c.dwlvpot,         c.dwlvpot_rate,
            c.Wstorg_organs_pot,
            c.Wbulbs_pot,      c.Wbulbs_dead_pot,   c.bulbdeath_rate_pot,
            c.Wabove_ground_pot, c.Wabove_ground_total_pot};
}
ArableRun ar_act_run(CORVALCURVAR_T& c) {
    return {c.wlv,             c.lai_leaves_act,    c.lai_act,
            c.wst,             c.wst_rate,          c.dwst,            c.dwst_rate,
            c.wrt,             c.wrt_rate,          c.dwrt,            c.dwrt_rate,
            c.dwlv,            c.dwlv_rate,
            c.Wstorg_organs_act,
            c.Wbulbs_act,      c.Wbulbs_dead_act,   c.bulbdeath_rate_act,
            c.Wabove_ground_act, c.Wabove_ground_total_act};
}

// The bulbs' share of the day's growth of a run: from development stage 1
// on, none, and the bulbs die at once. The net growth of the bulbs.
double ar_bulb_growth(const CORVALCURVAR_T& c, const ArableRun& w, RunGrowth& g) {
    // Needs ar_growth to have run for the same day, as it uses the bulb fraction and the
    // above-ground growth. From stage 1 on, bulbs of 500 return -500: ar_add_day then brings the
    // living weight to 0 and moves the 500 to the dead bulbs.
    if (c.swbulb == 1) {
        if (c.dvs >= 1.0) {
            w.bulbdeath_rate = w.bulbs;
            g.bulb = 0.0;
        } else {
            g.bulb = c.partition_bulbs * g.above;
        }
    }
    return g.bulb - w.bulbdeath_rate;
}

// The end of a run's day: the leaf classes die, age and take the new
// leaves at specific leaf area sla; the organs add their rates, gbulb the
// bulbs' net growth; the totals and the leaf area follow.
void ar_add_day(const CORVALCURVAR_T& c, const ArableRun& w, const LeafTable& t, double stress, double ageinc,
                const RunGrowth& g, double sla, double gbulb) {
    // Death comes before the shift because the death rates were computed on today's ages and
    // classes; after it, older ages would push more classes past the span than were booked as
    // dead.
    leaf_lvdth(t, stress, c.span, false);
    leaf_lvshft(t, ageinc, g.leaf, sla);
    leaf_lvwgli(t, w.wlv, w.lai_leaves);
    w.storg += g.storg;
    // The root and stem rates are already net of death, so the dead weights added further down are
    // not subtracted again.
    w.wrt += w.wrt_rate;
    w.wst += w.wst_rate;
    if (c.swbulb == 1) w.bulbs += gbulb;
    w.above = w.wlv + w.wst + w.storg + (c.swbulb == 1 ? w.bulbs : 0.0);
    w.dwrt += w.dwrt_rate;
    w.dwlv += w.dwlv_rate;
    w.dwst += w.dwst_rate;
    if (c.swbulb == 1) w.bulbs_dead += w.bulbdeath_rate;
    w.above_total = w.wlv + w.dwlv + w.wst + w.dwst + w.storg + (c.swbulb == 1 ? w.bulbs + w.bulbs_dead : 0.0);
    // Stems and storage organs count as green area too, through ssa and spa, so this index can
    // exceed that of the leaves alone.
    w.lai = c.ssa * w.wst + w.lai_leaves + c.spa * w.storg;
}

// Step 5 of a day, the potential run; also the IND run's day.
void ar_potential(const DayRates& r) {
    CORVALCURVAR_T& c = corvalcurvar();
    RunGrowth g = ar_growth(c.assim_pot, c.wrtpot, c.wlvpot, c.wstpot, c.Wstorg_organs_pot, c.Wbulbs_pot, r.mtf);
    c.dwrtpot_rate = c.wrtpot * crop_table(c.rdrrtb, 30, c.dvs);
    // Above the maximum root weight, death at least equals growth, so the weight rises no further.
    // At a death of 62 and a growth of 80, death becomes 80 and the net rate 0.
    if (c.swrd == 3 && c.wrtpot > c.wrtmax) c.dwrtpot_rate = std::max(c.dwrtpot_rate, g.root);
    c.wrtpot_rate = g.root - c.dwrtpot_rate;
    const LeafTable t = ar_pot_table(c);
    // The potential run has no water stress, so shading is its only stress death.
    const double stress = leaf_shading(c.wlvpot, c.lai_pot, c.kdif);
    const double age = leaf_deatha(t, stress, c.span, false);
    c.dwlvpot_rate = stress + age;
    double sla = crop_table(c.slatb, 30, c.dvs);
    // While the crop is small, temperature and not assimilate limits leaf expansion. With lai_exp
    // 0.5, rgrlai 0.01 and 10 degrees above tbase, the area may grow by 0.05; 50 kg of leaf at
    // 0.002 would give 0.1, so sla drops to 0.001. Without leaf growth the division is skipped.
    if (c.lai_exp < 6.0) {
        c.lai_exp_rate = c.lai_exp * c.rgrlai * std::max(0.0, c.temp_mean - c.tbase);
        if (g.leaf > 0.0) sla = std::min(c.lai_exp_rate, sla * g.leaf) / g.leaf;
    }
    const double sla_pot = sla;
    c.dwstpot_rate = crop_table(c.rdrstb, 30, c.dvs) * c.wstpot;
    c.wstpot_rate = g.stem - c.dwstpot_rate;
    const ArableRun w = ar_pot_run(c);
    const double gwblpot = ar_bulb_growth(c, w, g);
    ar_add_day(c, w, t, stress, r.ageinc, g, sla_pot, gwblpot);
    c.lai_exp += c.lai_exp_rate;
    c.assim_cum_pot += g.gass;
    c.mainresp_cum_pot += g.mres;
}

void ar_vernalisation(double vernrate) {
    CORVALCURVAR_T& c = corvalcurvar();
    if (c.idsl != 2) return;
    c.vernalisation_days += vernrate;
    if (!c.vernalised) {
        // Normal completion leaves the day count at vernsat or above. Only a flag forced by
        // ar_development at stage verndvs can meet the branch below with too few days.
        if (c.vernalisation_days >= c.vernsat) c.vernalised = true;
    } else if (c.vernalisation_days < c.vernsat) {
        fio::write_line(6, fio::list_record({" critical DVS,", " for vernalised reached, daycrop = ", c.daycrop,
                                             " but vernalization requirements not yet filfilled ",
                                             " forcing vernalization now"}));
    }
}

void ar_pot_depth() {
    CORVALCURVAR_T& c = corvalcurvar();
    if (c.swrd == 2) {
        // Roots deepen by at most rri a day and stop at dprz_max; they also stand still when no
        // dry matter goes to roots or assimilation is below 1.
        if (c.partition_roots > 0.0 && c.assim_pot >= 1.0) c.dprz_pot += std::min(c.dprz_max - c.dprz_pot, c.rri);
    } else if (c.swrd == 3) {
        c.dprz_pot = std::min(crop_table(c.rlwtb, 22, c.wrtpot), c.dprz_max);
    }
}

void ar_init() {
    CORVALCURVAR_T& c = corvalcurvar();
    // With depth tied to root weight, the maximum depth follows from the maximum weight, and must
    // be known before dprz_max is taken from it.
    if (c.swrd == 3) c.rdc = crop_table(c.rlwtb, 22, c.wrtmax);
    c.dprz_max = std::min(c.dprz_max_soil, c.rdc);
    c.dvs = 0.0;
    c.anthesis_reached = false;
    c.Tsumcrop = 0.0;
    c.partition_roots = crop_table(c.frtb, 30, c.dvs);
    c.partition_leaves = crop_table(c.fltb, 30, c.dvs);
    c.partition_stems = crop_table(c.fstb, 30, c.dvs);
    c.partition_storg = crop_table(c.fotb, 30, c.dvs);
    c.partition_bulbs = 0.0;
    if (c.swbulb == 1) {
        c.partition_bulbs = crop_table(c.fbltb, 30, c.dvs);
        c.bulb_reserve = c.plwti;
    }
    const double sla0 = crop_table(c.slatb, 30, c.dvs);
    c.leafclass_sla_act[0] = c.leafclass_sla_pot[0] = sla0;
    c.leafclass_age_act[0] = c.leafclass_age_pot[0] = 0.0;
    c.leafclass_count_act = c.leafclass_count_pot = 1;
    c.leafclass_reach_act = std::max(c.leafclass_reach_act, 1);
    c.leafclass_reach_pot = std::max(c.leafclass_reach_pot, 1);
    // The initial dry weight is split by the fractions at stage 0, so those are read first. With
    // tdwi 100, a root share of 0.4 and a leaf share of 0.5, roots get 40, the shoot 60 and leaves
    // 30.
    c.wrt = c.partition_roots * c.tdwi;
    const double a = (1.0 - c.partition_roots) * c.tdwi;
    c.Wabove_ground_act = a;
    c.wst = c.partition_stems * a;
    c.Wstorg_organs_act = c.partition_storg * a;
    c.wlv = c.partition_leaves * a;
    c.wrtpot = c.wrt;
    c.Wabove_ground_pot = a;
    c.wstpot = c.wst;
    c.Wstorg_organs_pot = c.Wstorg_organs_act;
    c.wlvpot = c.wlv;
    double lai0 = 0.0;
    if (c.swbulb == 1) {
        lai0 = c.laiem;
        // Chosen so that the first class's weight times its specific leaf area gives back laiem;
        // the initial leaf weight must not be 0.
        c.leafclass_sla_act[0] = c.laiem / c.wlv;
        c.Wbulbs_act = c.Wbulbs_pot = c.partition_bulbs * a;
        c.wst_initial = c.wst;
    } else {
        lai0 = c.wlv * sla0;
        c.laiem = lai0;
    }
    c.leafclass_weight_act[0] = c.leafclass_weight_pot[0] = c.wlv;
    c.lai_leaves_act = c.lai_leaves_pot = c.lai_exp = c.lai_max = lai0;
    c.lai_exp_rate = 0.0;
    if (c.swbulb == 1) {
        // wst_initial was just set to wst, so the stems add nothing here and a bulb crop starts
        // from the given laiem.
        c.lai_act = c.ssa * (c.wst - c.wst_initial) + c.lai_leaves_act + c.spa * c.Wstorg_organs_act;
        c.Wbulbs_dead_act = c.Wbulbs_dead_pot = 0.0;
    } else {
        c.lai_act = c.ssa * c.wst + c.lai_leaves_act + c.spa * c.Wstorg_organs_act;
    }
    c.lai_pot = c.lai_act;
    c.dwrt = c.dwrtpot = c.dwlv = c.dwlvpot = c.dwst = c.dwstpot = 0.0;
    c.dwlv_kept = c.dwlv_soil = 0.0;
    c.Wstems_leaves_act = c.Wstems_leaves_pot = c.Wstems_leaves_yld_act = c.wagptpot = c.Wstems_leaves_yld_rel = 0.0;
    if (c.swrd == 3) c.rdi = crop_table(c.rlwtb, 22, c.wrt);
    c.dprz_act = std::min(c.rdi, c.dprz_max);
    c.dprz_pot = c.dprz_act;
    c.assim_cum_act = c.assimloss_dry_cum = c.assimloss_wet_cum = c.assimloss_salt_cum = 0.0;
    c.assim_cum_pot = c.mainresp_cum_act = c.mainresp_cum_pot = 0.0;
    c.Wabove_ground_total_act = c.Wabove_ground_total_pot = 0.0;
    c.vernalisation_days = 0.0;
    c.vernalised = false;
    c.htvg_act = c.htvg_pot = crop_table(c.chtb, 72, c.dvs);
    c.slcv_act = 1.0 - std::exp(-c.kdif * c.kdir * c.lai_act);
    c.slcv_pot = 1.0 - std::exp(-c.kdif * c.kdir * c.lai_pot);
    // The compartment of the non-oxic test depth, per unit; the first one
    // at least, so that a temperature is always read from the profile.
    int comp = 1;
    // znonox is a negative height, turned into a depth and counted down through the layers. At -25
    // with layers of 10, what is left goes 15, 5, -5, giving compartment 3; a depth on a boundary
    // belongs to the layer above, and one below the profile gives the last.
    if (c.swWsoNonOx == 1) {
        const CROPPROF_T& p = cropprof();
        double d = -c.znonox;
        for (int j = 1; j <= p.N && d > 0.0; ++j) {
            d -= p.dz[static_cast<std::size_t>(j - 1)];
            comp = j;
        }
    }
    c.nodnonox = comp;
    cropslotx().cur().nonox_comp = comp;
}

void ar_day(int day_number, double latitude, double trel, double trel_dry, double trel_wet, double trel_salt) {
    CORVALCURVAR_T& c = corvalcurvar();
    const DayRates r = ar_development(day_number, latitude);
    // The potential run goes first: it leaves its new leaf class on top of its table, and the
    // actual run reads that class's specific leaf area below.
    ar_potential(r);
    ar_vernalisation(r.vernrate);
    // The actual run.
    RunGrowth g = ar_growth(c.assim_act * trel, c.wrt, c.wlv, c.wst, c.Wstorg_organs_act, c.Wbulbs_act, r.mtf);
    // Each loss is taken separately against the unreduced assimilation and only accumulated;
    // growth itself uses trel alone.
    const double loss_dry = (1.0 - trel_dry) * c.assim_act, loss_wet = (1.0 - trel_wet) * c.assim_act,
                 loss_salt = (1.0 - trel_salt) * c.assim_act;
    // The roots' share is dropped and not handed to the other organs.
    if (c.swrd == 3 && c.rootgrowth_stop) g.root = 0.0;
    const LeafTable t = ar_act_table(c);
    // Water stress and shading do not add up; the larger one counts. With trel 0.7, 1000 kg of
    // leaves and perdl 0.03, drought takes 9 kg.
    const double stress = std::max((1.0 - trel) * c.wlv * c.perdl, leaf_shading(c.wlv, c.lai_act, c.kdif));
    c.dwlv_rate = stress + leaf_deatha(t, stress, c.span, true);
    c.dwst_rate = c.wst * crop_table(c.rdrstb, 30, c.dvs);
    c.dwrt_rate = c.wrt * crop_table(c.rdrrtb, 30, c.dvs);
    if (c.swrd == 3 && c.wrt > c.wrtmax) c.dwrt_rate = std::max(c.dwrt_rate, g.root);
    c.wrt_rate = g.root - c.dwrt_rate;
    c.wst_rate = g.stem - c.dwst_rate;
    const ArableRun w = ar_act_run(c);
    const double gwbl = ar_bulb_growth(c, w, g);
    double sla = std::min(crop_table(c.slatb, 30, c.dvs), crop_table(c.slatb, 30, c.dvs));
    {
        // The potential run's new specific leaf area limits the actual one.
        double slapot = crop_table(c.slatb, 30, c.dvs);
        if (c.leafclass_count_pot >= 1) slapot = c.leafclass_sla_pot[0];
        sla = std::min(sla, slapot);
    }
    if (c.lai_exp < 6.0 && g.leaf > 0.0)
        sla = std::min(trel * c.lai_exp * c.rgrlai * std::max(0.0, c.temp_mean - c.tbase), sla * g.leaf) / g.leaf;
    // Moves only after the partitioning, death and leaf-area tables were read, so the whole day's
    // growth belongs to one stage. The crop height below already uses the new stage.
    c.dvs = std::min(c.dvs + r.dvr, c.dvsend);
    c.Tsumcrop += r.dti;
    ar_add_day(c, w, t, stress, r.ageinc, g, sla, gwbl);
    c.dwlv_kept += (1.0 - c.FraDeceasedLvToSoil) * c.dwlv_rate;
    c.dwlv_soil += c.FraDeceasedLvToSoil * c.dwlv_rate;
    c.assim_cum_act += g.gass;
    c.assimloss_dry_cum += loss_dry;
    c.assimloss_wet_cum += loss_wet;
    c.assimloss_salt_cum += loss_salt;
    c.mainresp_cum_act += g.mres;
    c.lai_max = std::max(c.lai_max, c.lai_act);
    // Rooting depths.
    if (c.swrd == 2) {
        ar_pot_depth();
        double inc = std::min(c.dprz_max - c.dprz_act, c.rri);
        // The test on assim_act also protects the division in the next branch. There g.gass /
        // assim_act equals trel, so an rri of 1.2 at trel 0.5 deepens the roots by 0.6.
        if (c.partition_roots <= 0.0 || c.assim_act < 1.0 || c.rootgrowth_stop) inc = 0.0;
        else if (c.swdmi2rd == 1) inc *= g.gass / c.assim_act;
        c.dprz_act += inc;
    } else if (c.swrd == 3) {
        ar_pot_depth();
        c.dprz_act = std::min(crop_table(c.rlwtb, 22, c.wrt), c.dprz_max);
    }
    c.slcv_act = 1.0 - std::exp(-c.kdif * c.kdir * c.lai_act);
    c.slcv_pot = 1.0 - std::exp(-c.kdif * c.kdir * c.lai_pot);
    c.htvg_act = c.htvg_pot = crop_table(c.chtb, 72, c.dvs);
}

void ar_end_weights() {
    CORVALCURVAR_T& c = corvalcurvar();
    c.Wstorg_organs_act = c.Wstorg_organs_pot = c.wrt = c.wrtpot = c.wlv = c.wlvpot = 0.0;
    c.dwstpot = c.dwlvpot = c.dwlv = c.Wstems_leaves_act = c.Wstems_leaves_pot = 0.0;
}

// The resets of an emptied field; INITIALIZECROP leaves five of them alone
// and starts the stage at 0.
void ar_reset(bool ind) {
    CORVALCURVAR_T& c = corvalcurvar();
    c.prepdone = c.sowdone = c.germdone = false;
    c.prep_counter = c.sow_counter = 0;
    c.jdayprep = c.jdaysow = c.jdaygerm = -9999;
    c.dhprep = c.dhsow = -999999.0;
    c.dtempsow = c.Tsumgerm = -9999.0;
    c.Tsumcrop = 0.0;
    c.tmin_7d.fill(0.0);
    c.tavg_7d.fill(0.0);
    if (!ind) c.cropgrowing = false;
    c.cropended = false;
    c.daycrop = 0;
    c.aux_flag_2 = false;
    c.Wabove_ground_total_yld_act = c.Wabove_ground_total_yld_pot = c.nonox_days = 0.0;
    c.nonox_failed = c.rootgrowth_stop = false;
    c.harvest_due_act = c.harvest_due_pot = c.grazing_act = c.grazing_pot = false;
    c.days_since_harvest_act = c.days_since_harvest_pot = c.harvest_delay_act = c.harvest_delay_pot = 0;
    c.grazed_cum_act = c.grazed_cum_pot = 0.0;
    // The stage -9999 marks a field without a crop.
    c.dvs = ind ? 0.0 : -9999.0;
    c.partition_bulbs = c.htvg_act = c.Wabove_ground_total_act = c.Wabove_ground_total_pot = 0.0;
    if (!ind) c.htvg_pot = c.lai_act = c.slcv_act = c.slcv_pot = 0.0;
    c.lai_pot = c.dprz_act = c.dprz_pot = 0.0;
    c.Wbulbs_act = c.Wbulbs_pot = c.Wbulbs_dead_act = c.Wbulbs_dead_pot = c.bulb_reserve = 0.0;
    c.wrt = c.wrtpot = c.wst = c.wstpot = c.wlv = c.wlvpot = c.Wstorg_organs_act = c.Wstorg_organs_pot = 0.0;
    c.dwst = c.dwrt = c.dwlv_kept = c.dwlv_soil = c.Wstems_leaves_act = c.Wstems_leaves_pot = 0.0;
    c.assim_cum_act = c.assimloss_dry_cum = c.assimloss_wet_cum = c.assimloss_salt_cum = c.assim_cum_pot = 0.0;
    c.mainresp_cum_pot = 0.0;
    c.anthesis_reached = false;
    for (auto* a : {&c.leafclass_weight_act, &c.leafclass_age_act, &c.leafclass_sla_act, &c.leafclass_weight_pot,
                    &c.leafclass_age_pot, &c.leafclass_sla_pot})
        a->fill(0.0);
    // Valid only because the arrays were just cleared. The class counts are not reset here;
    // ar_init sets them to 1 for the next crop.
    c.leafclass_reach_act = c.leafclass_reach_pot = 0;
}

}  // namespace

void CORVALARABLELANDEMPTYFIELD() { ar_reset(false); }
void INITIALIZECROP() { ar_reset(true); }

void CORVALARABLELAND(int task, int, int day_number, double latitude, double Trel, double Trel_dry, double Trel_wet,
                      double Trel_salt) {
    switch (task) {
    case 0: CORVALARABLELANDEMPTYFIELD(); return;
    case 1: ar_init(); return;
    case 2: ar_day(day_number, latitude, Trel, Trel_dry, Trel_wet, Trel_salt); return;
    case 3:
        ar_end_weights();
        CORVALARABLELANDEMPTYFIELD();
        return;
    default: return;
    }
}

void CORVALINDARABLELAND(int task, int, int day_number, double latitude, double) {
    CORVALCURVAR_T& c = corvalcurvar();
    // The same order as ar_day without the actual run: rates, growth, vernalisation, then the
    // stage. Tasks other than 2 and 3 do nothing here.
    if (task == 2) {
        const DayRates r = ar_development(day_number, latitude);
        ar_potential(r);
        ar_vernalisation(r.vernrate);
        c.dvs = std::min(c.dvs + r.dvr, c.dvsend);
        c.Tsumcrop += r.dti;
        ar_pot_depth();
        c.slcv_pot = 1.0 - std::exp(-c.kdif * c.kdir * c.lai_pot);
        c.htvg_pot = crop_table(c.chtb, 72, c.dvs);
    } else if (task == 3) {
        ar_end_weights();
        // Leaves the stage at 0 and some values untouched, so the lines after it finish the job
        // and have to follow it: the stage goes to -9999, and the growing flag, cover and height
        // are cleared.
        INITIALIZECROP();
        c.dprz_pot = c.dprz_act = 0.0;
        c.cropgrowing = c.cropended = false;
        c.daycrop = 0;
        c.dvs = -9999.0;
        c.lai_act = c.lai_pot = c.slcv_act = c.slcv_pot = c.htvg_act = c.htvg_pot = 0.0;
    }
}

void CORVALHARVPAR() {
    // Must run before task 3, which sets the weights copied here to 0.
    CORVALCURVAR_T& c = corvalcurvar();
    c.Wabove_ground_total_harv_pot = c.Wabove_ground_total_pot;
    c.Wstorg_organs_harv_pot = c.Wstorg_organs_pot;
    c.Wabove_ground_total_harv_act = c.Wabove_ground_total_act;
    // A crop that failed from lack of oxygen yields no storage organs, but its total weight is
    // kept, so their weight then counts under stems and leaves.
    c.Wstorg_organs_harv_act = c.nonox_failed ? 0.0 : c.Wstorg_organs_act;
    c.Wabove_ground_total_yld_pot = c.Wabove_ground_total_harv_pot;
    c.Wabove_ground_total_yld_act = c.Wabove_ground_total_harv_act;
    c.wsopotyld = c.Wstorg_organs_harv_pot;
    c.Wstorg_organs_yld_act = c.Wstorg_organs_harv_act;
    c.jdayharv = c.daycrop;
    c.wagptpot = c.Wabove_ground_total_yld_pot - c.wsopotyld;
    c.Wstems_leaves_yld_act = c.Wabove_ground_total_yld_act - c.Wstorg_organs_yld_act;
    // Actual over potential, for instance 4000 / 5000 = 0.8; with next to no potential weight the
    // ratio is set to 0 to avoid dividing by it.
    c.Wstems_leaves_yld_rel =
        c.wagptpot > static_cast<double>(0.001f) ? c.Wstems_leaves_yld_act / c.wagptpot : 0.0;
}

}  // namespace vdx
