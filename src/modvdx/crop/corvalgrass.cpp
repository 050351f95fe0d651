// Grassland: two swards (potential and actual) grown side by side, each
// with its own mowing and grazing; the crop given by fixed tables; the
// maximum root-respiration factor handed to the oxygen model.
#include <algorithm>
#include <cmath>
#include <string>

#include "crop_growth.hpp"
#include "cropreg.hpp"
#include "fio_format.hpp"
#include "held_call.hpp"
#include "kaplex.hpp"

namespace vdx {

namespace {

// One sward seen through its own variables.
struct Sward {
    // True for the potential sward, which gets no drought, wetness or salt reduction. The stress
    // terms below test this flag.
    bool pot;
    double &roots, &stems, &leaves, &dead_roots, &dead_stems, &dead_leaves, &above;
    std::array<double, 366>&w, &age, &sla;
    int& n;
    int& reach;  // entries of w, age and sla from here on are 0
    double &lai_leaves, &lai, &lai_exp, &lai_exp_rate, &dprz, &slcv;
    double &root_rate, &root_death, &stem_rate, &stem_death, &leaf_death;
    std::array<int, 36>& seq;
    // seq_index is 1-based. days_in_step counts managed days since the last event, and
    // regrowth_day is the first crop day on which the leaves may grow again.
    int &seq_index, &days_in_step, &harvest_delay, &grazing_days, &regrowth_day;
    bool &harvest_due, &grazing, &rest_after, &harvested, &harvested_before;
    double &event_day, &last_day, &mowing_yield, &grazing_uptake, &harvest_loss, &grazed_cum, &wagpt;
};

// The initialisers are matched to the members of Sward by position, and most are plain double
// references, so two swapped entries would still compile. Keep both lists in the order of the
// declaration.
Sward sward_of(bool pot) {
    CORVALCURVAR_T& c = corvalcurvar();
    if (pot)
        return {true, c.wrtpot, c.wstpot, c.wlvpot, c.dwrtpot, c.dwstpot, c.dwlvpot, c.Wstems_leaves_pot,
                c.leafclass_weight_pot, c.leafclass_age_pot, c.leafclass_sla_pot, c.leafclass_count_pot, c.leafclass_reach_pot,
                c.lai_leaves_pot, c.lai_pot, c.lai_exp_grass, c.lai_exp_rate_grass, c.dprz_pot, c.slcv_pot,
                c.wrtpot_rate, c.dwrtpot_rate, c.wstpot_rate, c.dwstpot_rate, c.dwlvpot_rate, c.SeqGrazMowCur,
                c.harvest_number_pot, c.days_since_harvest_pot, c.harvest_delay_pot, c.grazing_days_pot,
                c.regrowth_day_pot, c.harvest_due_pot, c.grazing_pot, c.sward_reset_pot, c.harvested_pot,
                c.regrowth_back_pot, c.harvest_time_pot, c.regrowth_start_pot, c.harvest_dm_pot, c.grazed_period_pot,
                c.harvest_loss_pot, c.grazed_cum_pot, c.wagptpot};
    return {false, c.wrt, c.wst, c.wlv, c.dwrt, c.dwst, c.dwlv, c.Wstems_leaves_act, c.leafclass_weight_act,
            c.leafclass_age_act, c.leafclass_sla_act, c.leafclass_count_act, c.leafclass_reach_act, c.lai_leaves_act, c.lai_act, c.lai_exp,
            c.lai_exp_rate, c.dprz_act, c.slcv_act, c.wrt_rate, c.dwrt_rate, c.wst_rate, c.dwst_rate, c.dwlv_rate,
            c.SeqGrazMow, c.harvest_number_act, c.days_since_harvest_act, c.harvest_delay_act, c.grazing_days_act,
            c.regrowth_day_act, c.harvest_due_act, c.grazing_act, c.sward_reset_act, c.harvested_act,
            c.regrowth_back_act, c.harvest_time_act, c.regrowth_start_act, c.harvest_dm_act, c.grazed_period_act,
            c.harvest_loss_act, c.grazed_cum_act, c.Wstems_leaves_yld_act};
}

// The working variables stay where they are for the whole run: each sward's
// references are taken once, not every day of every unit.
Sward& gr_sward(bool pot) {
    // The references survive an assignment of a whole new value to the working variables, because
    // the object stays in place. They would dangle if that object were ever moved or recreated.
    static Sward held_pot = sward_of(true), held_act = sward_of(false);
    return pot ? held_pot : held_act;
}

// J is pulled into 1 to N. An empty profile gives 0.0, which the mowing test (head above 0) takes
// as not too wet.
double gr_head(int j) {
    const CROPPROF_T& p = cropprof();
    if (p.N < 1) return 0.0;
    return p.h[static_cast<std::size_t>(std::clamp(j, 1, p.N) - 1)];
}

// The harvest bookkeeping of the day before, closed at the start of a day.
void gr_close(Sward& s, double x) {
    if (s.harvested) {
        // Regrowth counts from the day after the event. A harvest of day 120 is closed on day 121
        // and gives 121, but a grazing found on day 120 to have ended the day before gives 120.
        s.last_day = s.harvested_before ? x - 1.0 : x;
        // Cleared only after a finished event, so the uptake of a grazing period adds up over its
        // days.
        s.mowing_yield = s.grazing_uptake = s.harvest_loss = 0.0;
    }
    s.harvested = s.harvested_before = false;
    if (!s.pot) s.harvest_due = false;
}

// The sward cut back to REST of leaves and stems split as the day's
// fractions; a sward without leaves in its fractions keeps it all as stems.
void gr_cutback(Sward& s, double rest, double x) {
    CORVALCURVAR_T& c = corvalcurvar();
    const double fl = crop_table(c.fltb, 30, x), fs = crop_table(c.fstb, 30, x), sl = crop_table(c.slatb, 30, x);
    double l = 0.0, st = rest;
    if (fl > 0.0) {
        // Solves leaves + stems = REST with stems / leaves = fs / fl. With REST 700, fl 0.6 and fs
        // 0.4 the leaves get 700 / 1.667 = 420 and the stems 280.
        l = rest / (fs / fl + 1.0);
        st = fs / fl * l;
    }
    s.leaves = l;
    s.stems = st;
    // Older classes keep their numbers in the arrays but no longer count, since the loops over the
    // classes stop at n.
    s.n = 1;
    s.reach = std::max(s.reach, 1);
    s.w[0] = l;
    s.age[0] = 0.0;
    s.sla[0] = sl;
    s.dead_leaves = s.dead_stems = 0.0;
    s.lai_leaves = s.lai_exp = l * sl;
    // gr_growth has already set the day's rates for the sward as it stood before the cut. Zeroing
    // them keeps gr_update, which still runs today, from adding growth or death to the stubble.
    s.stem_rate = s.root_rate = s.leaf_death = s.stem_death = s.root_death = 0.0;
    s.days_in_step = s.harvest_delay = 0;
}

// Age death that the shading death leaves (an estimate for the rate).
double gr_agedeath(const Sward& s, double ds, double span) {
    // Classes run from youngest to oldest, so the walk starts at n. With weights 50, 30, 20, ages
    // 0, 20, 40, a span of 30 and DS 5, shading takes 5 of the oldest class and the other 15 are
    // returned.
    double rest = ds;
    int i = s.n;
    while (i > 0 && rest > s.w[static_cast<std::size_t>(i - 1)]) {
        rest -= s.w[static_cast<std::size_t>(i - 1)];
        --i;
    }
    // Shading already takes every leaf, so nothing is left to die of age.
    if (i < 1) return 0.0;
    double death = 0.0;
    if (s.age[static_cast<std::size_t>(i - 1)] > span && rest > 0.0) {
        death = s.w[static_cast<std::size_t>(i - 1)] - rest;
        --i;
    }
    while (i > 0 && s.age[static_cast<std::size_t>(i - 1)] > span) {
        death += s.w[static_cast<std::size_t>(i - 1)];
        --i;
    }
    return death;
}

// The day's growth is worked out before the management and applied after it. This carries the new
// leaf weight, its specific area and the shading or stress death across to gr_leaves.
struct GrassDay {
    double gr = 0.0, gl = 0.0, sla = 0.0, ds = 0.0, P = 0.0;
};

// Sets rates only; the weights change later, in gr_leaves and gr_update. It uses the leaf area of
// the last update, and for the actual sward P has already been reduced by stress.
GrassDay gr_growth(Sward& s, double P, double trel, double x) {
    CORVALCURVAR_T& c = corvalcurvar();
    GrassDay g;
    g.P = P;
    // Both swards of a unit, and the units after it, share the day's
    // temperature factor.
    static HeldPow temperature_factor;
    // Maintenance respiration of the living parts. The temperature exponent is 0 at 25 degrees and
    // -1 at 15 degrees.
    const double m = (c.rmr * s.roots + c.rml * s.leaves + c.rms * s.stems) * crop_table(c.rfsetb, 30, x) *
                     temperature_factor(c.q10, (c.temp_mean - 25.0) / 10.0);
    // Respiration is capped at the assimilates: with P 100 and a demand of 130 growth is 0, never
    // negative, and no reserves are drawn on.
    const double a = P - std::min(P, m);
    const double fr = crop_table(c.frtb, 30, x), fl = crop_table(c.fltb, 30, x), fs = crop_table(c.fstb, 30, x);
    // Shared by both swards; gr_update reads the root fraction back to decide whether the roots
    // may deepen.
    c.partition_roots = fr;
    c.partition_leaves = fl;
    c.partition_stems = fs;
    // The sum reduces to (1 - fr) * (fs + fl - 1), so leaves and stems must share the above-ground
    // part fully, as with 0.6 and 0.4, whatever the root fraction.
    if (s.pot && std::fabs((fs + fl) * (1.0 - fr) + fr - 1.0) > 1e-4) {
        std::string v = fio::format_string(fio::cached_format("(F6.3)"), {x});
        v.erase(0, v.find_first_not_of(' '));
        FATALERR("grass_pot",
                 "The sum of partitioning factors for leaves, stems and storage organs is not equal to one at time " +
                     v + ".");
    }
    // Mean conversion efficiency weighted by where the dry matter goes. If all three organs had
    // 0.7, the result would be 0.7 for any valid partitioning.
    const double cv = 1.0 / ((fl / c.cvl + fs / c.cvs) * (1.0 - fr) + fr / c.cvr);
    const double G = a * cv;
    // The floor of 1e-4 keeps the division defined on a day without assimilates.
    if (std::fabs((P - std::min(P, m) - ((fl + fs) * (1.0 - fr) + fr) * G / cv) / std::max(1e-4, P)) > 1e-4)
        FATALERR(s.pot ? "grass_pot" : "grass_act", "The carbon balance is not correct");
    double gr = fr * G;
    if (!s.pot && c.swrd == 3 && c.rootgrowth_stop) gr = 0.0;
    double dr = s.roots * crop_table(c.rdrrtb, 30, x);
    // Above the maximum root weight, death is at least as large as growth, so the roots cannot
    // gain. Growth 12 with a table death of 5 gives death 12 and a net rate of 0.
    if (c.swrd == 3 && s.roots > c.wrtmax) dr = std::max(gr, dr);
    s.root_rate = gr - dr;
    s.root_death = dr;
    g.gr = gr;
    const double lc = 3.2 / c.kdif;
    // No shading death up to the critical leaf area lc, then a linear rise to 3% of the leaves a
    // day at twice lc. With kdif 0.64 lc is 5, and a leaf area of 6 loses 0.6%.
    double dsh = s.leaves * std::max(0.0, std::min(0.03, 0.03 * (s.lai - lc) / lc));
    // Stress and shading do not add up for leaves: the larger one counts. Trel 0.6 and perdl 0.05
    // give 2% of the leaves.
    if (!s.pot) dsh = std::max((1.0 - trel) * s.leaves * c.perdl, dsh);
    g.ds = dsh;
    s.leaf_death = gr_agedeath(s, dsh, c.span) + dsh;
    const double ga = (1.0 - fr) * G;
    g.gl = fl * ga;
    g.sla = crop_table(c.slatb, 30, x);
    if (s.lai_exp < 6.0) {
        s.lai_exp_rate = s.lai_exp * c.rgrlai * std::max(0.0, c.temp_mean - c.tbase);
        // While the leaf area is still small, temperature limits its expansion. New leaves of 60
        // at 0.0025 would add 0.15; with a limit of 0.1 their specific area falls to 0.00167.
        // Without new leaves the division is skipped.
        if (g.gl > 0.0) g.sla = std::min(s.lai_exp_rate, g.sla * g.gl) / g.gl;
    } else if (s.pot) {
        s.lai_exp_rate = 0.0;
    }
    double dst = s.stems * crop_table(c.rdrstb, 30, x);
    // For stems the stress death comes on top of the table death, unlike the leaves, where the
    // larger is taken.
    if (!s.pot) dst += (1.0 - trel) * s.stems * c.perdl;
    s.stem_rate = fs * ga - dst;
    s.stem_death = dst;
    return g;
}

// Works through the event sequence: 2 is mowing, 1 and 3 are grazing, and 3 can end in a cut to
// dewrest. W is the above-ground weight at the start of the day. The regrowth_day set here tells
// gr_day whether the leaves grow today.
void gr_management(Sward& s, int day_number, double W, double x) {
    CORVALCURVAR_T& c = corvalcurvar();
    ++s.days_in_step;
    // A sequence holds 36 events; beyond it nothing happens.
    const int e = s.seq_index >= 1 && s.seq_index <= 36 ? s.seq[static_cast<std::size_t>(s.seq_index - 1)] : 0;
    if (e == 2) {
        bool due = false;
        if (c.swdmmow == 1) due = W > c.dmharvest || (day_number > c.daylastharvest && W > c.dmlastharvest);
        else if (c.swdmmow == 2)
            due = crop_table(c.dmmowtb, 20, x) < W || (s.days_in_step > c.maxdaymow && s.seq_index > 1);
        const double hm = gr_head(c.nodmow);
        if (due && c.swharv == 1 && hm > 0.0) {
            // A wet soil postpones mowing. With maxharvdelay 3 the first two wet days wait and the
            // third mows anyway. A dry day in between does not reset the count, because it mows if
            // the sward is still due.
            ++s.harvest_delay;
            due = s.harvest_delay >= c.maxharvdelay;
        }
        s.harvest_due = due;
        if (!due) return;
        ++s.seq_index;
        gr_cutback(s, c.mowrest, x);
        const double R = std::max(0.0, W - c.mowrest);
        // The loss fraction depends on the head at the mowing depth. CORVALHCRIT can replace the
        // table's first entry by the value for the soil.
        const double f = c.swlossmow == 1 ? crop_table(c.lossmowtb, 200, hm) : 0.0;
        // With W 4200, mowrest 700 and a loss fraction of 0.1, 3500 is cut, of which 3150 is yield
        // and 350 is lost.
        s.wagpt += (1.0 - f) * R;
        s.mowing_yield = (1.0 - f) * R;
        s.harvest_loss = f * R;
        s.harvested = true;
        s.event_day = x;
        // The delay is cut to whole days, so 2.7 gives 2. A delay of 1 or more already stops the
        // leaf growth of today; with 0 the stubble grows at once.
        s.regrowth_day = c.daycrop + static_cast<int>(crop_table(c.dmmowdelaytb, 200, R));
        return;
    }
    if (e != 1 && e != 3) return;
    bool start = false;
    const double hg = gr_head(c.nodgrz);
    if (!s.grazing) {
        bool due = false;
        if (c.swdmgrz == 1) due = W > c.dmgrazing;
        else if (c.swdmgrz == 2)
            due = crop_table(c.dmgrztb, 20, x) < W || (s.days_in_step > c.maxdaygrz && s.seq_index > 1);
        if (due && c.swharv == 1) {
            if (hg > c.hgrz) {
                ++s.harvest_delay;
                if (s.harvest_delay < c.maxharvdelay) due = false;
            }
            if (due && c.swgrztomow == 1 && W > c.dmgrztomow) {
                due = false;
                s.harvest_delay = 0;
                // The grazing that was about to start has grown too heavy, so the entry itself
                // becomes a mowing. The next managed day then handles it under the mowing rules,
                // with a fresh delay count.
                s.seq[static_cast<std::size_t>(s.seq_index - 1)] = 2;
            }
        }
        start = due;
        if (!start) return;
    }
    const int li = std::clamp(s.seq_index, 1, 100);
    const double D = c.LSDa[static_cast<std::size_t>(li - 1)];
    // Both tables give an amount per unit of D, read at D itself. With D 20 and table values 15
    // and 5, uptake is 300 and the other loss 100.
    const double u = D * crop_table(c.uptgrazingtb, 200, D);
    const double a = D * crop_table(c.lossgrazingtb, 200, D);
    const double f = c.swlossgrz == 1 ? crop_table(c.lossgrztb, 200, hg) : 0.0;
    if (start) {
        s.days_in_step = s.grazing_days = 0;
        s.rest_after = false;
    }
    // A day is grazed only if more than tagprest remains. With W 2000, u 300, a 100 and f 0.05,
    // 500 goes and 1500 is left.
    if (c.tagprest < W - u - (a + f * W)) {
        s.grazed_cum += u;
        s.grazing = true;
        const double X = u + a + f * W;
        // Stems, leaves and dead matter all lose the same share of their weight, 0.25 in a case of
        // 500 out of 2000.
        const double q = W > 0.0 ? X / W : 0.0;
        const double take_leaves = q * s.leaves;
        s.stems -= q * s.stems;
        s.dead_stems -= q * s.dead_stems;
        s.dead_leaves -= q * s.dead_leaves;
        double rest = take_leaves;
        // Within the leaves the oldest classes are eaten first. Emptied classes stay in the table
        // with weight 0 until they age out.
        for (int i = s.n; i >= 1 && rest > 0.0; --i) {
            double& wi = s.w[static_cast<std::size_t>(i - 1)];
            const double t = std::min(wi, rest);
            wi -= t;
            rest -= t;
        }
        s.leaves -= take_leaves;
        s.harvest_loss = f * W;
        s.event_day = x;
        s.grazing_uptake += u;
        s.wagpt += u;
        ++s.grazing_days;
        if (s.grazing_days == static_cast<int>(crop_table(c.daysgrazingtb, 200, D))) {
            s.grazing = false;
            s.harvested = true;
            s.rest_after = e == 3;
            s.days_in_step = s.harvest_delay = 0;
            ++s.seq_index;
        }
    } else if (!start) {
        // A running period ends because too little grass is left, and today is not grazed. A
        // grazing that fails the same test on its first day comes to neither branch and stays at
        // its step.
        s.grazing = false;
        s.harvested = true;
        if (e == 3 && W > c.dewrest) {
            s.rest_after = true;
            s.harvested_before = false;
        } else {
            // The last grazed day was yesterday; gr_close needs this to date the regrowth one day
            // earlier.
            s.harvested_before = true;
        }
        s.days_in_step = s.harvest_delay = 0;
        ++s.seq_index;
    }
    // Leaves keep growing on grazing days. Only a cut to dewrest, just below, puts regrowth off
    // until tomorrow.
    s.regrowth_day = c.daycrop;
    if (s.rest_after) {
        gr_cutback(s, c.dewrest, x);
        s.regrowth_day = c.daycrop + 1;
    }
}

// The order matters: death first, from the oldest class down, then ageing and shifting, and last
// the new class at the front.
void gr_leaves(Sward& s, const GrassDay& g) {
    CORVALCURVAR_T& c = corvalcurvar();
    double rest = g.ds;
    int n = s.n;
    while (rest > 0.0 && n > 0) {
        double& w = s.w[static_cast<std::size_t>(n - 1)];
        if (w <= rest) {
            rest -= w;
            w = 0.0;
            --n;
        } else {
            w -= rest;
            rest = 0.0;
        }
    }
    // All classes age by the same step, so ages never fall towards the end of the table and the
    // loop can stop at the first class younger than the span.
    while (n > 0 && s.age[static_cast<std::size_t>(n - 1)] >= c.span) {
        s.w[static_cast<std::size_t>(n - 1)] = 0.0;
        --n;
    }
    // Ageing per day depends on temperature: 0 at or below tbase, 1 at 35 degrees, and 0.5 at 17.5
    // degrees if tbase is 0.
    const double f = std::max(0.0, (c.temp_mean - c.tbase) / (35.0 - c.tbase));
    if (n >= 366) {
        // A full table folds its oldest class into the next.
        const std::size_t o = 365, y = 364;
        const double w = s.w[y] + s.w[o];
        // The weighted mean keeps the leaf area of the two classes unchanged. The fold also frees
        // the place the shift below needs.
        if (w > 0.0) s.sla[y] = (s.w[y] * s.sla[y] + s.w[o] * s.sla[o]) / w;
        s.w[y] = w;
        s.age[y] = std::max(s.age[y], s.age[o]);
        n = 365;
    }
    // Runs from the oldest class down, so no class is overwritten before it has been moved.
    for (int i = n; i >= 1; --i) {
        const auto a = static_cast<std::size_t>(i - 1);
        s.w[a + 1] = s.w[a];
        s.sla[a + 1] = s.sla[a];
        s.age[a + 1] = s.age[a] + f;
    }
    s.n = n + 1;
    s.reach = std::max(s.reach, s.n);
    s.w[0] = g.gl;
    s.age[0] = 0.0;
    s.sla[0] = g.sla;
    // Leaf weight is summed anew from the classes, so leaf_death does not reduce it; that rate
    // only feeds the dead leaves in gr_update.
    s.leaves = s.lai_leaves = 0.0;
    for (int i = 1; i <= s.n; ++i) {
        s.leaves += s.w[static_cast<std::size_t>(i - 1)];
        s.lai_leaves += s.w[static_cast<std::size_t>(i - 1)] * s.sla[static_cast<std::size_t>(i - 1)];
    }
    s.lai_exp += s.lai_exp_rate;
}

// Runs after gr_leaves, or without it on a day when a cut holds back regrowth. The total left in
// above is the W of the next managed day.
void gr_update(Sward& s, const GrassDay& g, double trel, double x) {
    CORVALCURVAR_T& c = corvalcurvar();
    s.dead_stems += s.stem_death;
    s.roots += s.root_rate;
    s.stems += s.stem_rate;
    s.dead_roots += s.root_death;
    s.dead_leaves += s.leaf_death;
    s.above = s.leaves + s.dead_leaves + s.dead_stems + s.stems;
    s.lai = c.ssa * s.stems + s.lai_leaves;
    if (!s.pot) c.lai_max = std::max(c.lai_act, c.lai_max);
    if (c.swrd == 1) {
        s.dprz = std::min(crop_table(c.rdtb, 22, x), c.dprz_max);
    } else if (c.swrd == 3) {
        // Depth follows the root weight here, so it can shrink when roots die, unlike the stepwise
        // growth below.
        s.dprz = std::min(crop_table(c.rlwtb, 22, s.roots), c.dprz_max);
    } else {
        // The step never passes the maximum depth. It drops to 0 when no dry matter goes to the
        // roots or the assimilates are below 1.
        double inc = std::min(c.dprz_max - s.dprz, c.rri);
        const double ga = s.pot ? c.assim_pot : c.assim_act;
        if (c.partition_roots <= 0.0 || ga < 1.0 || (!s.pot && c.rootgrowth_stop)) inc = 0.0;
        else if (!s.pot && c.swdmi2rd == 1) inc *= trel;
        s.dprz += inc;
    }
    s.slcv = 1.0 - std::exp(-c.kdif * c.kdir * s.lai);
    (void)g;
}

void gr_sumttd(bool initial) {
    CORVALCURVAR_T& c = corvalcurvar();
    CROPSLOTX_T::Slot& x = cropslotx().cur();
    const CROPPROF_T& p = cropprof();
    if (initial) {
        x.sumttd_count = 0;
        x.sumttd_pending = false;
        x.sumttd_comp = 1;
        // Picks the first compartment whose bottom reaches tsumdepth; zbot counts negative
        // downwards. With a depth of 10 and bottoms at -5 and -10 it is the second. If none
        // reaches it, compartment 1 stays.
        for (int j = 1; j <= std::min(p.N, CROPPROF_T::kMax); ++j)
            if (p.zbot[static_cast<std::size_t>(j - 1)] <= -c.tsumdepth) {
                x.sumttd_comp = j;
                break;
            }
        c.grass_growing = false;
        c.tsum_start_status = "undefined  ";
        return;
    }
    const double t = p.N > 0 ? p.T[static_cast<std::size_t>(std::clamp(x.sumttd_comp, 1, p.N) - 1)] : c.temp_mean;
    if (t >= c.tsumtemp) {
        // The first warm day only arms the count. With tsumtime 3 growth starts on the fourth warm
        // day in a row, and one colder day starts it all over.
        x.sumttd_count = x.sumttd_pending ? x.sumttd_count + 1 : 0;
        c.grass_growing = x.sumttd_pending && x.sumttd_count >= c.tsumtime;
        x.sumttd_pending = true;
    } else {
        x.sumttd_count = 0;
        x.sumttd_pending = false;
        c.grass_growing = false;
    }
}

void gr_init() {
    CORVALCURVAR_T& c = corvalcurvar();
    if (c.swrd == 1) {
        c.dprz_max = c.dprz_max_soil;
    } else {
        if (c.swrd == 3) c.rdc = crop_table(c.rlwtb, 22, c.wrtmax);
        c.dprz_max = std::min(c.dprz_max_soil, c.rdc);
    }
    c.rootgrowth_stop = false;
    c.grasstime = 1.0;
    const double fr = crop_table(c.frtb, 30, 1.0), fs = crop_table(c.fstb, 30, 1.0), s1 = crop_table(c.slatb, 30, 1.0);
    c.partition_roots = fr;
    c.partition_leaves = crop_table(c.fltb, 30, 1.0);
    c.partition_stems = fs;
    // The leaf weight that gives the emergence leaf area: 0.5 at a specific area of 0.0025 is 200.
    const double w0 = c.laiem / s1;
    // Each sward starts its sequence and grows from the emergence weights.
    for (bool pot : {true, false}) {
        Sward& s = gr_sward(pot);
        s.seq_index = 1;
        s.grazing = s.harvest_due = s.rest_after = s.harvested = s.harvested_before = false;
        s.n = 1;
        s.reach = std::max(s.reach, 1);
        s.w[0] = w0;
        s.age[0] = 0.0;
        s.sla[0] = s1;
        s.leaves = w0;
        s.roots = fr * c.tdwi;
        s.stems = (1.0 - fr) * fs * c.tdwi;
        s.dead_roots = s.dead_stems = s.dead_leaves = 0.0;
        s.lai_leaves = s.lai_exp = c.laiem;
        s.regrowth_day = 0;
    }
    c.Wstorg_organs_act = c.Wstorg_organs_pot = 0.0;
    c.lai_max = c.laiem;
    c.lai_exp_rate = 0.0;
    // Needs the stem weight set in the loop above. One value serves both swards because they start
    // equal.
    c.lai_act = c.lai_pot = c.laiem + c.ssa * c.wst;
    c.grasstime = c.daycrop;
    double d = 0.0;
    if (c.swrd == 1) d = std::min(crop_table(c.rdtb, 22, c.grasstime), c.dprz_max);
    else if (c.swrd == 2) d = std::min(c.rdi, c.dprz_max);
    else {
        c.rdi = crop_table(c.rlwtb, 22, c.wrt);
        d = std::min(c.rdi, c.dprz_max);
    }
    c.dprz_act = c.dprz_pot = d;
    c.wagptpot = c.Wstems_leaves_yld_act = c.Wstems_leaves_yld_rel = c.Wstorg_organs_yld_act = c.wsopotyld = 0.0;
    c.grazed_cum_pot = c.grazed_cum_act = 0.0;
    c.days_since_harvest_pot = c.days_since_harvest_act = c.harvest_delay_pot = c.harvest_delay_act = 0;
    c.tsum_grass_start = 0.0;
    c.Wstems_leaves_pot = c.Wstems_leaves_act = w0 + c.wst;
    c.tmin_7d.fill(0.0);
    c.tavg_7d.fill(0.0);
    c.grass_growing = false;
    c.assim_cum_act = c.assimloss_dry_cum = c.assimloss_wet_cum = c.assimloss_salt_cum = c.assim_cum_pot = 0.0;
    if (c.swtsum == 2) gr_sumttd(true);
    c.htvg_act = c.htvg_pot = crop_table(c.chtb, 72, c.grasstime);
    c.slcv_act = 1.0 - std::exp(-c.kdif * c.kdir * c.lai_act);
    c.slcv_pot = 1.0 - std::exp(-c.kdif * c.kdir * c.lai_pot);
}

// The potential sward goes first, then the actual one, each closing yesterday's harvest before
// anything else. Until growth has started only the bookkeeping and the temperature sum run.
void gr_day(int day_number, double trel, double trel_dry, double trel_wet, double trel_salt) {
    CORVALCURVAR_T& c = corvalcurvar();
    c.grasstime = c.daycrop;
    const double x = c.grasstime;
    Sward &pot = gr_sward(true), &act = gr_sward(false);
    gr_close(pot, x);
    c.tsum_grass_start += std::max(0.0, c.temp_mean);
    if (!c.grass_growing) {
        // Growth starts once the sum of positive daily mean temperatures reaches 200, for example
        // after 40 days of 5 degrees. Frost days add 0 and do not lower the sum.
        if (c.swtsum == 1) c.grass_growing = c.tsum_grass_start >= 200.0;
        else if (c.swtsum == 2 && c.tsum_start_status.rfind("undefined", 0) == 0) gr_sumttd(false);
        if (c.grass_growing) {
            pot.last_day = x;
            act.last_day = x;
        } else {
            gr_close(act, x);
            return;
        }
    }
    if (c.daycrop >= pot.regrowth_day) {
        const double W = pot.above;
        const GrassDay g = gr_growth(pot, c.assim_pot, 1.0, x);
        gr_management(pot, day_number, W, x);
        // Tested again because the management may just have moved regrowth_day past today.
        if (c.daycrop >= pot.regrowth_day) gr_leaves(pot, g);
        gr_update(pot, g, 1.0, x);
    }
    gr_close(act, x);
    if (c.grass_growing && c.daycrop >= act.regrowth_day) {
        // Each loss is taken from the unreduced assimilates by its own factor, so the three need
        // not add up to the total reduction by Trel.
        c.assimloss_dry_cum += (1.0 - trel_dry) * c.assim_act;
        c.assimloss_wet_cum += (1.0 - trel_wet) * c.assim_act;
        c.assimloss_salt_cum += (1.0 - trel_salt) * c.assim_act;
        c.assim_cum_act += c.assim_act * trel;
        const double W = act.above;
        const GrassDay g = gr_growth(act, c.assim_act * trel, trel, x);
        gr_management(act, day_number, W, x);
        if (c.daycrop >= act.regrowth_day) gr_leaves(act, g);
        gr_update(act, g, trel, x);
    }
}

}  // namespace

// Task 1 must come before the first task 2 of a crop, since it sets the sequence, weights and
// depths the daily step builds on. Other tasks do nothing.
void CORVALGRASSLAND(int task, int, int day_number, double Trel, double Trel_dry, double Trel_wet, double Trel_salt) {
    if (task == 1) gr_init();
    else if (task == 2) gr_day(day_number, Trel, Trel_dry, Trel_wet, Trel_salt);
}

// ---------------------------------------------------------------- fixed crop

namespace {

void fx_tables() {
    CORVALCURVAR_T& c = corvalcurvar();
    const double x = c.dvs;
    c.lai_act = crop_table(c.gctb, 732, x);
    if (c.swgc == 2) c.lai_act *= 3.0;
    c.htvg_act = crop_table(c.chtb, 72, x);
    c.root_weight_fixed = crop_table(c.wrtb, 732, x);
    // The unit's root weight carries it to the oxygen model.
    c.wrt = c.root_weight_fixed;
    c.maxrespfactor = crop_table(c.mrftb, 732, x);
}

}  // namespace

void CROPFIXED(int task, double tpot_day, double tact_day) {
    CORVALCURVAR_T& c = corvalcurvar();
    switch (task) {
    case 0:
        CORVALARABLELANDEMPTYFIELD();
        return;
    case 1:
        c.dprz_max = c.swrd == 1 ? c.dprz_max_soil : std::min(c.dprz_max_soil, c.rdc);
        // The stage must be 0 before fx_tables, which reads its tables at dvs.
        c.dvs = 0.0;
        c.Tsumcrop = 0.0;
        fx_tables();
        // A started crop roots from its initial depth.
        c.dprz_act = c.dprz_pot = std::min(c.swrd == 1 ? crop_table(c.rdtb, 22, 0.0) : c.rdi, c.dprz_max);
        return;
    case 2: return;
    case 3: {
        const double b = std::max(0.0, c.temp_mean - c.tbase);
        if (c.idev == 1) {
            // Counted from the crop days so that the stage reaches 2 on day
            // lcc exactly, whatever the rounding of a daily increment.
            c.dvs = c.lcc > 0 ? std::min(2.0, 2.0 * static_cast<double>(c.daycrop) / c.lcc) : 2.0;
        } else {
            // The stage before today's step picks the temperature sum: tsumea below 1, tsumam from
            // 1 on. With 15 degrees above tbase and tsumea 1000 the stage rises by 0.015.
            const double r = c.dvs < 1.0 ? b / c.tsumea : b / c.tsumam;
            c.dvs = std::min(c.dvs + r, 2.0);
        }
        c.Tsumcrop += b;
        fx_tables();
        if (c.swrd == 1) {
            c.dprz_pot = c.dprz_act = std::min(crop_table(c.rdtb, 22, c.dvs), c.dprz_max);
        } else if (tpot_day >= 1e-7) {
            c.dprz_pot += std::min(c.dprz_max - c.dprz_pot, c.rri);
            double g = c.rootgrowth_stop ? 0.0 : std::min(c.dprz_max - c.dprz_act, c.rri);
            // The test on tpot_day above keeps this division defined. A step of 1.2 with
            // transpiration 3 out of 4 becomes 0.9.
            if (c.swdmi2rd == 1) g *= tact_day / tpot_day;
            c.dprz_act += g;
        }
        return;
    }
    default: FATALERR("CropFixed", "Illegal value for TASK");
    }
}

// Gives the ratio of total to maintenance respiration of the roots. A fixed crop has its factor
// from a table in fx_tables and is left alone.
void CORVALMAXRESPFACTOR() {
    CORVALCURVAR_T& c = corvalcurvar();
    double x = 0.0, wso = 0.0, fo = 0.0, cvo = 1.0;
    if (c.croptype == 2) {
        x = c.dvs;
        wso = c.Wstorg_organs_act;
        fo = crop_table(c.fotb, 30, x);
        cvo = c.cvo;
    } else if (c.croptype == 3) {
        c.maxrespfactor = 1.0;
        // While the actual sward waits for regrowth after a harvest the factor stays 1, that is,
        // without growth respiration.
        if (c.daycrop != 0 && c.daycrop <= c.regrowth_day_act) return;
        x = c.grasstime;
    } else {
        return;
    }
    static HeldPow temperature_factor;
    const double r = crop_table(c.rfsetb, 30, x), te = temperature_factor(c.q10, (c.temp_mean - 25.0) * 0.1);
    const double m = (c.rmr * c.wrt + c.rml * c.wlv + c.rms * c.wst + c.rmo * wso) * r * te;
    const double a = c.assim_act - std::min(c.assim_act, m);
    const double fr = crop_table(c.frtb, 30, x), fl = crop_table(c.fltb, 30, x), fs = crop_table(c.fstb, 30, x);
    double br = fl / c.cvl + fs / c.cvs;
    if (c.croptype == 2) br += fo / cvo;
    const double cv = 1.0 / (br * (1.0 - fr) + fr / c.cvr);
    // Share of the assimilates respired for root growth: fr / cvr * cv is the part sent to the
    // roots, and 1 - cv the part of it lost in conversion.
    const double k = (fr / c.cvr) * cv * (1.0 - cv);
    const double g = k * a;
    const double mr = std::min(k * c.assim_act, c.rmr * c.wrt * r * te);
    // Growth 6 and maintenance 4 give 2.5. Without root maintenance the ratio is undefined and 1
    // is used.
    c.maxrespfactor = mr > 0.0 ? (g + mr) / mr : 1.0;
}

}  // namespace vdx
