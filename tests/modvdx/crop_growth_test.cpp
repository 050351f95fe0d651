// The crop model's daily computations on the working crop variables: the
// crop given by fixed tables, field work of an arable crop, the astronomy
// and canopy assimilation, the start of a grass sward.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "crop_growth.hpp"
#include "cropreg.hpp"
#include "crop_units.hpp"
#include "prnvgf.hpp"
#include "vdx1topcrop.hpp"

namespace {

template <std::size_t N>
void set_table(std::array<double, N>& t, std::initializer_list<double> v) {
    t.fill(0.0);
    std::size_t i = 0;
    for (double x : v) t[i++] = x;
}

vdx::CORVALCURVAR_T& fresh() {
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    c = vdx::CORVALCURVAR_T{};
    vdx::cropprof() = vdx::CROPPROF_T{};
    return c;
}

// Uniform profile of n compartments of dz cm at head h (cm) and temperature t.
void profile(int n, double dz, double h, double t) {
    vdx::CROPPROF_T& p = vdx::cropprof();
    p.N = n;
    p.dz.assign(static_cast<std::size_t>(n), dz);
    p.h.assign(static_cast<std::size_t>(n), h);
    p.T.assign(static_cast<std::size_t>(n), t);
    p.zbot.resize(static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j) p.zbot[static_cast<std::size_t>(j - 1)] = -dz * j;
}

// Crop day n of a fixed crop of 64 days has the stage n/32; leaf area,
// height and rooting depth follow their tables; it starts rooted at the
// table's first depth.
TEST(CropGrowth, FixedCropFollowsItsTablesByDays) {
    vdx::CORVALCURVAR_T& c = fresh();
    c.idev = 1;
    c.lcc = 64;
    c.swgc = 1;
    set_table(c.gctb, {0.0, 0.5, 1.0, 4.0, 2.0, 2.0});
    set_table(c.chtb, {0.0, 10.0, 1.0, 80.0, 2.0, 100.0});
    c.swrd = 1;
    set_table(c.rdtb, {0.0, 10.0, 2.0, 50.0});
    c.dprz_max_soil = 60.0;
    c.temp_mean = 15.0;
    vdx::CROPFIXED(1, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(c.dvs, 0.0);
    EXPECT_DOUBLE_EQ(c.dprz_act, 10.0) << "a started crop roots from its first depth";
    struct Row {
        int day;
        double lai, htvg, dprz;
    };
    const Row rows[] = {{16, 2.25, 45.0, 20.0}, {32, 4.0, 80.0, 30.0}, {48, 3.0, 90.0, 40.0}, {64, 2.0, 100.0, 50.0}};
    std::size_t r = 0;
    for (int d = 1; d <= 70; ++d) {
        c.daycrop = d;
        vdx::CROPFIXED(3, 2.0, 2.0);
        EXPECT_NEAR(c.dvs, std::min(2.0, d / 32.0), 1e-12) << d;
        if (r < 4 && rows[r].day == d) {
            EXPECT_NEAR(c.lai_act, rows[r].lai, 1e-9) << d;
            EXPECT_NEAR(c.htvg_act, rows[r].htvg, 1e-9) << d;
            EXPECT_NEAR(c.dprz_act, rows[r].dprz, 1e-9) << d;
            ++r;
        }
    }
    // A cycle of 100 days reaches stage 2 on day 100, not a day later.
    c.lcc = 100;
    c.daycrop = 99;
    vdx::CROPFIXED(3, 2.0, 2.0);
    EXPECT_LT(c.dvs, 2.0);
    c.daycrop = 100;
    vdx::CROPFIXED(3, 2.0, 2.0);
    EXPECT_DOUBLE_EQ(c.dvs, 2.0);
}

// Unsaturated top soil and heads of 0: prepared and sown on day 1; at 15 oC
// germination adds 10 degree-days a day and completes on day 10.
TEST(CropGrowth, FieldWorkPreparesSowsAndGerminates) {
    vdx::CORVALCURVAR_T& c = fresh();
    profile(20, 5.0, -50.0, 15.0);
    c.zPrep = c.zSow = -10.0;
    c.hPrep = c.hSow = 0.0;
    c.MaxPrepDelay = c.MaxSowDelay = 30;
    c.zTempSow = -5.0;
    c.TempSow = 0.0;
    c.tsumemeopt = 100.0;
    c.tbasem = 5.0;
    c.teffmx = 30.0;
    c.hdrygerm = -1000.0;
    c.hwetgerm = -0.01;
    c.zgerm = -10.0;
    c.agerm = 15.0;
    c.temp_mean = 15.0;
    c.Tsumgerm = -9999.0;
    int germ_day = 0;
    for (int d = 1; d <= 12 && germ_day == 0; ++d) {
        c.daycrop = d;
        if (!c.prepdone) vdx::CORVALARABLELANDPREP(0);
        if (c.prepdone && !c.sowdone) {
            vdx::CORVALARABLELANDSOW(0);
            if (c.sowdone) vdx::CORVALARABLELANDGERM(1, 0);
        }
        if (c.prepdone && c.sowdone) {
            vdx::CORVALARABLELANDGERM(2, 0);
            if (c.germdone) germ_day = d;
        }
    }
    EXPECT_EQ(c.jdayprep, 1);
    EXPECT_EQ(c.jdaysow, 1);
    EXPECT_EQ(germ_day, 10);
    EXPECT_EQ(c.jdaygerm, 10);
    EXPECT_NEAR(c.Tsumgerm, 100.0, 1e-9);
    // A wet top compartment holds preparation back until the delay runs out.
    fresh();
    profile(20, 5.0, 5.0, 15.0);
    c.zPrep = -10.0;
    c.hPrep = 0.0;
    c.MaxPrepDelay = 3;
    for (int d = 1; d <= 4; ++d) {
        c.daycrop = d;
        vdx::CORVALARABLELANDPREP(0);
        EXPECT_EQ(c.prepdone, d > 3) << d;
    }
}

// Day lengths of the astronomy: at 52 N around midsummer and the
// equinox, and at the equator.
TEST(CropGrowth, AstronomyGivesDayLengths) {
    struct Case {
        int day;
        double lat, length, photo;
    };
    for (const Case k : {Case{172, 52.0, 16.4964, 17.6988}, Case{81, 0.0, 12.0, 12.5333},
                         Case{81, 52.0, 11.9833, 12.8506}}) {
        double dl = 0, dlp = 0, a = 0, b = 0, dif = 0, tau = 0, se = 0;
        vdx::ASTRO(k.day, k.lat, 2.0e7, dl, dlp, a, b, dif, tau, se);
        EXPECT_NEAR(dl, k.length, 5e-5) << k.day << " " << k.lat;
        EXPECT_NEAR(dlp, k.photo, 5e-5) << k.day << " " << k.lat;
    }
}

// A fresh crop at development stage 1 with a flat assimilation table (amax)
// and no temperature, CO2 or management reduction, on a day of 17.5 degrees:
// the canopy of the assimilation tests, its leaf area left to each.
vdx::CORVALCURVAR_T& summer_canopy(double amax = 40.0) {
    vdx::CORVALCURVAR_T& c = fresh();
    c.croptype = 2;
    c.dvs = 1.0;
    set_table(c.amaxtb, {0.0, amax, 2.0, amax});
    set_table(c.tmpftb, {0.0, 1.0, 50.0, 1.0});
    set_table(c.tmnftb, {-50.0, 1.0, 50.0, 1.0});
    c.eff = 0.45;
    c.kdif = 0.72;
    c.facco2amax = c.facco2eff = 1.0;
    c.relmf = 1.0;
    c.swpotrelmf = 1;
    c.temp_daytime = 17.5;
    return c;
}

// A canopy of leaf area 3 (and 1) on day number 171 at 52 N under 2.0e7
// J/m2 of radiation.
TEST(CropGrowth, CanopyAssimilationOfADay) {
    for (const auto& [lai, expected] : {std::pair{3.0, 454.329}, std::pair{1.0, 234.330}}) {
        vdx::CORVALCURVAR_T& c = summer_canopy();
        c.lai_pot = c.lai_act = lai;
        vdx::CORVALASSIMILATION(171, 10.0, 2.0e7, 52.0);
        EXPECT_NEAR(c.daylength, 17.6988, 5e-5);
        EXPECT_NEAR(c.assim_pot, expected, 5e-4) << lai;
        EXPECT_NEAR(c.assim_act, expected, 5e-4) << lai;
    }
}

// The sun of a day is shared by the units that follow each other under one
// weather station: a unit at another place, on another day or under other
// radiation assimilates as if it came first. Each case is computed once
// after a unit elsewhere and once after the unit before it in the list; a
// kept sun that ignores the day, the latitude or the radiation shows as a
// difference. The day lengths must follow the place and the day too.
TEST(CropGrowth, EachUnitAssimilatesUnderItsOwnSun) {
    struct Case {
        int day;
        double lat, rad;
    };
    const Case cases[] = {{171, 52.0, 2.0e7}, {171, 52.0, 1.0e7}, {171, 10.0, 1.0e7},
                          {172, 10.0, 1.0e7}, {172, 10.0, 1.0e7}, {80, -30.0, 1.5e7}};
    struct Day {
        double dl, dlp, pot;
    };
    auto day = [](const Case& k) {
        vdx::CORVALCURVAR_T& c = summer_canopy();
        c.lai_pot = c.lai_act = 3.0;
        vdx::CORVALASSIMILATION(k.day, 10.0, k.rad, k.lat);
        return Day{c.day_length, c.daylength, c.assim_pot};
    };
    std::vector<Day> after_list;
    for (const Case& k : cases) after_list.push_back(day(k));
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& k = cases[n];
        day({k.day + 100, k.lat > 0.0 ? -60.0 : 60.0, 3.0e6});
        const Day first = day(k);
        SCOPED_TRACE(std::to_string(k.day) + " " + std::to_string(k.lat) + " " + std::to_string(k.rad));
        EXPECT_EQ(after_list[n].dl, first.dl);
        EXPECT_EQ(after_list[n].dlp, first.dlp);
        EXPECT_EQ(after_list[n].pot, first.pot);
        const Case& b = cases[n > 0 ? n - 1 : 0];
        if (n > 0 && (k.day != b.day || k.lat != b.lat || k.rad != b.rad)) {
            EXPECT_NE(after_list[n].pot, after_list[n - 1].pot);
        }
    }
}

// Units of one crop grown alike share the day's canopy assimilation: a unit
// whose canopy differs from the one before it in amax, light use,
// extinction or either leaf area, if only in the last bit, assimilates as
// if it came first. Each case is computed after the base canopy and after
// an unrelated one on the same day; a clear change must also move a rate.
TEST(CropGrowth, EachCanopyAssimilatesByItsOwnLeavesAndLight) {
    struct Canopy {
        double amax, eff, kdif, lai_pot, lai_act;
    };
    struct Rates {
        double pot, act;
    };
    auto day = [](const Canopy& k) {
        vdx::CORVALCURVAR_T& c = summer_canopy(k.amax);
        c.eff = k.eff;
        c.kdif = k.kdif;
        c.lai_pot = k.lai_pot;
        c.lai_act = k.lai_act;
        vdx::CORVALASSIMILATION(171, 10.0, 2.0e7, 52.0);
        return Rates{c.assim_pot, c.assim_act};
    };
    auto up = [](double x) { return std::nextafter(x, 2.0 * x); };
    const Canopy base{40.0, 0.45, 0.72, 3.0, 1.0}, other{25.0, 0.4, 0.6, 2.0, 0.5};
    struct Case {
        const char* what;
        Canopy k;
        bool moves;
    };
    const Case cases[] = {
        {"the same canopy", base, false},
        {"amax", {30.0, 0.45, 0.72, 3.0, 1.0}, true},
        {"amax by a bit", {up(40.0), 0.45, 0.72, 3.0, 1.0}, false},
        {"light use", {40.0, 0.5, 0.72, 3.0, 1.0}, true},
        {"light use by a bit", {40.0, up(0.45), 0.72, 3.0, 1.0}, false},
        {"extinction", {40.0, 0.45, 0.8, 3.0, 1.0}, true},
        {"extinction by a bit", {40.0, 0.45, up(0.72), 3.0, 1.0}, false},
        {"potential leaf area", {40.0, 0.45, 0.72, 2.5, 1.0}, true},
        {"potential leaf area by a bit", {40.0, 0.45, 0.72, up(3.0), 1.0}, false},
        {"actual leaf area", {40.0, 0.45, 0.72, 3.0, 1.5}, true},
        {"actual leaf area by a bit", {40.0, 0.45, 0.72, 3.0, up(1.0)}, false},
        {"no stress", {40.0, 0.45, 0.72, 3.0, 3.0}, true},
    };
    const Rates b = day(base);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        day(base);
        const Rates after_base = day(k.k);
        day(other);
        const Rates alone = day(k.k);
        EXPECT_EQ(after_base.pot, alone.pot);
        EXPECT_EQ(after_base.act, alone.act);
        if (k.moves) {
            EXPECT_TRUE(after_base.pot != b.pot || after_base.act != b.act);
        }
    }
}

// A stressed canopy whose actual leaf area (1) lags its potential one (3)
// assimilates by each: the potential rate of leaf area 3 and the actual rate
// of leaf area 1 of the day above.
TEST(CropGrowth, ActualAssimilationFollowsTheActualLeafArea) {
    vdx::CORVALCURVAR_T& c = summer_canopy();
    c.lai_pot = 3.0;
    c.lai_act = 1.0;
    vdx::CORVALASSIMILATION(171, 10.0, 2.0e7, 52.0);
    EXPECT_NEAR(c.assim_pot, 454.329, 5e-4);
    EXPECT_NEAR(c.assim_act, 234.330, 5e-4);
}

// Below an amax of 2 kg/ha/h the light-use scale of the leaf rates stays at
// 2, so the shaded rate is proportional to amax and the sunlit rate is amax
// less amax squared times a factor of the light alone: the day's total is
// amax P - amax^2 Q. P and Q from amax 2 and 1 predict the total at 0.5; a
// scale that followed amax below 2 breaks the relation.
TEST(CropGrowth, WeakCanopyKeepsTheLightScaleOfTwo) {
    auto day = [](double amax) {
        vdx::CORVALCURVAR_T& c = summer_canopy(amax);
        c.lai_pot = c.lai_act = 3.0;
        vdx::CORVALASSIMILATION(171, 10.0, 2.0e7, 52.0);
        return c.assim_pot;
    };
    const double a2 = day(2.0), a1 = day(1.0), ah = day(0.5);
    const double q = (2.0 * a1 - a2) / 2.0, p = a1 + q;
    ASSERT_GT(q, 0.0);
    EXPECT_NEAR(ah, 0.5 * p - 0.25 * q, 1e-9 * a2);
    EXPECT_GT(a1, 0.0);
}

// A potential growth day of 100 kg/ha assimilated without maintenance:
// roots take fr = 0.4 of the dry matter dvf * 100, dvf = 1 / ((fl / cvl +
// fs / cvs)(1 - fr) + fr / cvr), and lose 2 % of their 50 kg/ha. Past the
// largest root weight (rooting by weight) they die as fast as they grow.
TEST(CropGrowth, PotentialRootsGrowLessTheirDeath) {
    struct Case {
        const char* what;
        int swrd;
        double wrtmax;
        bool capped;
    };
    const double fr = 0.4, dvf = 1.0 / ((0.5 / 0.7 + 0.5 / 0.7) * (1.0 - fr) + fr / 0.72), root = fr * dvf * 100.0;
    for (const Case k : {Case{"growing", 0, 0.0, false}, Case{"past the largest weight", 3, 40.0, true}}) {
        vdx::CORVALCURVAR_T& c = fresh();
        c.dvs = 0.5;
        c.dvsend = 2.0;
        c.tsumea = 1000.0;
        set_table(c.dtsmtb, {0.0, 10.0, 50.0, 10.0});
        c.temp_mean = 25.0;
        c.q10 = 2.0;
        set_table(c.frtb, {0.0, fr, 2.0, fr});
        set_table(c.fltb, {0.0, 0.5, 2.0, 0.5});
        set_table(c.fstb, {0.0, 0.5, 2.0, 0.5});
        set_table(c.rfsetb, {0.0, 1.0, 2.0, 1.0});
        set_table(c.rdrrtb, {0.0, 0.02, 2.0, 0.02});
        set_table(c.slatb, {0.0, 0.002, 2.0, 0.002});
        c.cvl = c.cvs = c.cvo = 0.7;
        c.cvr = 0.72;
        c.kdif = 0.72;
        c.span = 35.0;
        c.lai_exp = 10.0;
        c.assim_pot = 100.0;
        c.wrtpot = 50.0;
        c.swrd = k.swrd;
        c.wrtmax = k.wrtmax;
        vdx::CORVALINDARABLELAND(2, 0, 171, 52.0, 1.0);
        const double death = k.capped ? root : 1.0;
        EXPECT_NEAR(c.dwrtpot_rate, death, 1e-9) << k.what;
        EXPECT_NEAR(c.wrtpot_rate, root - death, 1e-9) << k.what;
        EXPECT_NEAR(c.wrtpot, 50.0 + root - death, 1e-9) << k.what;
    }
}

// A sward set up from laiem 0.2, sla 0.002 and 1000 kg/ha: 310 kg/ha above
// ground and leaf area 0.284; its season starts once 200 degree-days are
// summed, on crop day 14 at 15 oC.
// The sward parameters of the grassland cases.
void grass_parameters(vdx::CORVALCURVAR_T& c) {
    c.croptype = 3;
    c.swtsum = 1;
    c.laiem = 0.2;
    set_table(c.slatb, {0.0, 0.002, 365.0, 0.002});
    c.tdwi = 1000.0;
    set_table(c.frtb, {0.0, 0.3, 365.0, 0.3});
    set_table(c.fltb, {0.0, 0.7, 365.0, 0.7});
    set_table(c.fstb, {0.0, 0.3, 365.0, 0.3});
    set_table(c.rfsetb, {0.0, 1.0, 365.0, 1.0});
    c.ssa = 0.0004;
    c.kdif = 0.6;
    c.kdir = 1.0;
    c.cvl = c.cvs = c.cvr = 0.7;
    c.q10 = 2.0;
    c.span = 30.0;
    c.swrd = 2;
    c.rdi = 10.0;
    c.rri = 1.0;
    c.rdc = 50.0;
    c.dprz_max_soil = 60.0;
    c.temp_mean = 15.0;
    c.relmf = 1.0;
    c.SeqGrazMow.fill(0);
    c.SeqGrazMowCur.fill(0);
}

TEST(CropGrowth, GrassSwardStartsAndWaitsForItsSeason) {
    vdx::CORVALCURVAR_T& c = fresh();
    grass_parameters(c);
    vdx::CORVALGRASSLAND(1, 0, 0, 0, 0, 0, 0);
    EXPECT_NEAR(c.Wstems_leaves_act, 310.0, 1e-9);
    EXPECT_NEAR(c.lai_act, 0.284, 1e-12);
    int start = 0;
    for (int d = 1; d <= 20 && start == 0; ++d) {
        c.daycrop = d;
        c.assim_pot = c.assim_act = 0.0;
        vdx::CORVALGRASSLAND(2, 0, d, 1.0, 1.0, 1.0, 1.0);
        if (c.grass_growing) start = d;
        else EXPECT_NEAR(c.Wstems_leaves_act, 310.0, 1e-9) << d;
    }
    EXPECT_EQ(start, 14);
}

// Units share the working leaf tables, and a recall clears them only as far
// as the routines that lengthen a table report: a sward set up and grown day
// by day, its classes dying past their life span, leaves nothing in the
// tables of the unit recalled after it, neither right after its set-up nor
// on any day of its growth, nor after a day that drops several classes.
TEST(CropGrowth, ASwardLeavesNothingInTheTablesOfTheNextUnit) {
    crop_test::set_crop_units({3}, {1, 2}, 150);
    vdx::CORVALCURVAR_T& c = fresh();
    grass_parameters(c);
    const std::array<std::array<double, 366>*, 6> tables = {&c.leafclass_weight_act, &c.leafclass_age_act,
                                                            &c.leafclass_sla_act,    &c.leafclass_weight_pot,
                                                            &c.leafclass_age_pot,    &c.leafclass_sla_pot};
    auto nothing_left = [&](const std::string& when) {
        EXPECT_EQ(c.leafclass_count_act, 0) << when;
        EXPECT_EQ(c.leafclass_count_pot, 0) << when;
        for (std::size_t t = 0; t < tables.size(); ++t)
            for (std::size_t j = 0; j < 366; ++j) ASSERT_EQ((*tables[t])[j], 0.0) << when << ", table " << t << " entry " << j;
    };
    // Unit 2 has no leaves; recalled first, it leaves the tables known empty.
    vdx::CORVALKVARSTO(2, 150);
    vdx::CORVALKVARRCL(2, 150);
    nothing_left("first recall");
    vdx::CORVALGRASSLAND(1, 0, 0, 0, 0, 0, 0);
    vdx::CORVALKVARSTO(1, 150);
    vdx::CORVALKVARRCL(2, 150);
    nothing_left("after the set-up");
    int most = 0, fewer = 0;
    for (int d = 1; d <= 100; ++d) {
        vdx::CORVALKVARRCL(1, 150);
        const int before = c.leafclass_count_act;
        c.daycrop = d;
        // Cool days put the classes close in age, warm ones then age
        // several past their span on one day.
        c.temp_mean = d <= 50 ? 10.0 : 34.0;
        c.assim_pot = c.assim_act = 200.0;
        vdx::CORVALGRASSLAND(2, 0, d, 1.0, 1.0, 1.0, 1.0);
        most = std::max(most, c.leafclass_count_act);
        if (c.leafclass_count_act < before) ++fewer;
        vdx::CORVALKVARSTO(1, 150);
        vdx::CORVALKVARRCL(2, 150);
        nothing_left("day " + std::to_string(d));
    }
    // The sward grew classes and lost some.
    EXPECT_GT(most, 20);
    EXPECT_GT(fewer, 0) << most;
    crop_test::clear_crop_units();
}

// The grassland cases' sward grown by days with no assimilation, so that
// only the season start and the ageing of the leaf classes change it; the
// season starts on day 14 at 15 oC.
void grass_days(vdx::CORVALCURVAR_T& c, int from, int to) {
    for (int d = from; d <= to; ++d) {
        c.daycrop = d;
        c.assim_pot = c.assim_act = 0.0;
        vdx::CORVALGRASSLAND(2, 0, d, 1.0, 1.0, 1.0, 1.0);
    }
}

// Leaf classes age by (T - tbase) / (35 - tbase) physiological days a day:
// after n growing days class j is (j - 1) days of that rate old, for a base
// temperature other than 0, where the span of the scale is not 35 degrees.
TEST(CropGrowth, LeafClassesAgeOnTheScaleAboveTheBaseTemperature) {
    for (const double tbase : {5.0, -3.0}) {
        vdx::CORVALCURVAR_T& c = fresh();
        grass_parameters(c);
        c.tbase = tbase;
        vdx::CORVALGRASSLAND(1, 0, 0, 0, 0, 0, 0);
        grass_days(c, 1, 16);
        ASSERT_TRUE(c.grass_growing);
        const double rate = (c.temp_mean - tbase) / (35.0 - tbase);
        // Growing days 14, 15 and 16 gave three new classes after the first.
        ASSERT_EQ(c.leafclass_count_act, 4) << tbase;
        ASSERT_EQ(c.leafclass_count_pot, 4) << tbase;
        for (int j = 1; j <= 4; ++j) {
            EXPECT_NEAR(c.leafclass_age_act[static_cast<std::size_t>(j - 1)], (j - 1) * rate, 1e-12)
                << "tbase " << tbase << ", class " << j;
            EXPECT_NEAR(c.leafclass_age_pot[static_cast<std::size_t>(j - 1)], (j - 1) * rate, 1e-12)
                << "tbase " << tbase << ", class " << j;
        }
    }
}

// The csv header and the raster writer take the crop model's one key table.
TEST(CropGrowth, RasterNamesAreTheCropKeys) {
    for (int m = 1; m <= vdx::kCropKeys; ++m)
        EXPECT_EQ(vdx::VGF_CROPNAME(m), vdx::crop_key_table()[static_cast<std::size_t>(m - 1)].name) << m;
    EXPECT_EQ(vdx::VGF_CROPNAME(34), "Wstems_leaves_yld_act");
}

// The day's step of unit 1, an arable crop of vegetation type 1 outside its
// crop period, over a post-processor profile of compartments dz (m) at
// heads h (cm): the harvest zone reaches down to zharv (cm), the harvest
// head is hharv (cm). The unit has been in its crop for daycrop days, with
// the mean temperatures last7 (newest first) before this day's tmean.
struct CropDay {
    double dhharv = 0.0;       // as stored for the unit
    std::vector<double> T;     // compartment temperatures of the day's profile
};

CropDay crop_day(const std::vector<double>& dz, const std::vector<float>& h, double zharv, double hharv, int daycrop,
                 const std::array<float, 7>& last7, float tmean) {
    crop_test::set_crop_units({2}, {1}, 0);
    vdx::CropRegistry& p = vdx::corvalvgvar();
    p(31).set_r(1, static_cast<float>(zharv));  // zharv
    p(32).set_r(1, static_cast<float>(hharv));  // hharv
    crop_test::kvar(vdx::kvar_no::daycrop).set_i(1, daycrop);
    for (int k = 1; k <= 7; ++k)  // tmean_last7
        crop_test::kvar(4).set_r(1, last7[static_cast<std::size_t>(k - 1)], k);
    vdx::POSTPROF_T prof;
    const int n = static_cast<int>(dz.size());
    prof.ME = {1};
    prof.DZAGG = dz;
    prof.HAGGCM.allocate(1, n);
    for (int j = 1; j <= n; ++j) prof.HAGGCM(1, j) = h[static_cast<std::size_t>(j - 1)];
    vdx::cropside().PROF = &prof;
    vdx::CropRArr lat, tm, tmin, tmax, rad, tpot, tact, trel, tdry, twet, tsalt, dprz, lai, slcv, htvg, resp, co2f;
    for (auto* a : {&lat, &tm, &tmin, &tmax, &rad, &tpot, &tact, &trel, &tdry, &twet, &tsalt, &dprz, &lai, &slcv,
                    &htvg, &resp, &co2f}) {
        a->allocate(1);
        (*a)(1) = 1.0f;
    }
    lat(1) = 52.0f;
    tm(1) = tmean;
    tmin(1) = tmean - 5.0f;
    tmax(1) = tmean + 5.0f;
    vdx::CropIArr vg, ek;
    vg.allocate(1);
    ek.allocate(1);
    vg(1) = 1;
    ek(1) = 1;
    int nactive = 0;
    vdx::CORVALDAY(0, 100.0f, 380.0f, 1, 1, 0, lat, tm, tmin, tmax, rad, tpot, tact, trel, tdry, twet, tsalt, vg, ek,
                   dprz, lai, slcv, htvg, resp, co2f, nactive, 1);
    CropDay out;
    out.dhharv = crop_test::kvar(31).r(1);
    const vdx::CROPPROF_T& c = vdx::cropprof();
    out.T.assign(c.T.begin(), c.T.begin() + c.N);
    vdx::cropside().PROF = nullptr;
    crop_test::clear_crop_units();
    return out;
}

// The harvest zone holds the first compartment and every further one whose
// top lies above the zone's depth; the harvest wetness is the largest head
// in it above the harvest head. Compartments of 5 cm from the surface have
// their tops at 0, 5, 10, 15 and 20 cm.
TEST(CropGrowth, HarvestWetnessIsTheWettestCompartmentOfTheZone) {
    const std::vector<double> dz{0.05, 0.05, 0.05, 0.05, 0.10};
    const std::vector<float> h{-300.0f, -250.0f, -200.0f, -100.0f, -40.0f};
    const std::array<float, 7> last7{10, 10, 10, 10, 10, 10, 10};
    struct Zone {
        double zharv;
        int compartments;
    };
    for (const Zone& z : {Zone{-1.0, 1}, Zone{-5.0, 1}, Zone{-5.01, 2}, Zone{-15.0, 3}, Zone{-15.01, 4},
                          Zone{-20.0, 4}, Zone{-60.0, 5}}) {
        SCOPED_TRACE("zone down to " + std::to_string(z.zharv) + " cm");
        const CropDay d = crop_day(dz, h, z.zharv, -50.0, 3, last7, 10.0f);
        double wettest = h[0];
        for (int j = 1; j < z.compartments; ++j) wettest = std::max(wettest, static_cast<double>(h[j]));
        EXPECT_EQ(d.dhharv, wettest + 50.0);
    }
}

// Without soil temperatures the profile takes the mean air temperature of
// the crop's days, at most the last seven: the day's and those before it.
TEST(CropGrowth, ProfileTakesTheMeanTemperatureOfTheCropsLastDays) {
    const std::array<float, 7> last7{20, 30, 40, 50, 60, 70, 80};
    for (const int daycrop : {0, 2, 6, 10}) {
        SCOPED_TRACE("crop day " + std::to_string(daycrop));
        const CropDay d = crop_day({0.1, 0.1}, {-100.0f, -100.0f}, -10.0, -50.0, daycrop, last7, 11.0f);
        const int n = std::min(daycrop + 1, 7);
        double sum = 11.0;
        for (int k = 0; k + 1 < n; ++k) sum += last7[static_cast<std::size_t>(k)];
        ASSERT_EQ(d.T.size(), 2u);
        for (const double t : d.T) EXPECT_NEAR(t, sum / n, 1e-12);
    }
}

}  // namespace
