// The solute model's output: the records of a step and the state written at
// the end of a run, which the next run starts from.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "dekanto_data.hpp"
#include "postvdx_data.hpp"
#include "pvdx_util.hpp"
#include "vesk_test_support.hpp"

namespace {

// Per unit its number and each compartment's concentration as 1PE12.4,
// whatever the units before it held in the same compartment: the same
// value, another value of the same text, the other zero, NaN.
TEST(SoluteState, EachUnitsConcentrationsAsTheirOwnFields) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> conc = {
        {0.0f, 1.0f, 0.5f, 0.0f},
        {0.0f, 1.0f, 0.25f, -0.0f},
        {0.0f, 1.00000012f, 0.25f, -0.0f},
        {nan, 1.0f, 3.0e-20f, 0.0f},
        {nan, -2.5f, 3.0e-20f, 0.0f},
    };
    const int n = static_cast<int>(conc.size()), last = 3;
    vesk_test::ScratchDir dir("solstate");
    vesk_test::CurrentDir cd(dir.dir());
    std::filesystem::create_directories("dekanto/init");
    postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    dekanto::DEKANTOVAR_T& v = dekanto::dekantovar();
    p.NUKP = n;
    p.NCP = last;
    p.ZAGG.allocate({0, last});
    p.DZAGG.allocate({0, last});
    sel.EM.allocate(n);
    v.NUCP = last;
    v.COLIII_M.allocate(n, {0, last + 1});
    for (int k = 1; k <= n; ++k) {
        sel.EM(k) = 100 + k;
        for (int i = 0; i <= last; ++i) v.COLIII_M(k, i) = conc[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i)];
        v.COLIII_M(k, last + 1) = 7.0f;  // the groundwater below is not part of the state
    }
    int ierr = 0;
    dekanto::PUTSOLUTE(3, n, 0, false, 2000, 1, 1, 0, 0, 0, ierr);
    EXPECT_EQ(ierr, 0);
    std::istringstream got(dir.get("dekanto/init/solute_coliii.csv.out"));
    std::string line;
    std::getline(got, line);
    EXPECT_EQ(line, "       5");
    std::getline(got, line);  // the depths
    for (int k = 1; k <= n; ++k) {
        std::vector<fio::FValue> values = {100 + k};
        for (const float c : conc[static_cast<std::size_t>(k - 1)]) values.emplace_back(c);
        ASSERT_TRUE(std::getline(got, line));
        EXPECT_EQ(line, postvdx::detail::fline("(I8,4(',',1PE12.4))", values)) << "unit " << k;
    }
    EXPECT_FALSE(std::getline(got, line));
    p = postvdx::POSTVDXVAR_T{};
    sel = postvdx::PVDXSELECT_T{};
    v = dekanto::DEKANTOVAR_T{};
}

}  // namespace

namespace {

// The numbers of a time-stamped record after its stamp, unit and time.
std::vector<double> record_values(const std::string& text, int n) {
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i <= n; ++i)
        if (!std::getline(in, line)) return {};
    std::vector<double> r;
    std::istringstream cells(line);
    std::string cell;
    for (int i = 0; std::getline(cells, cell, ','); ++i)
        if (i >= 3) r.push_back(std::stod(cell));
    return r;
}

// A step's per-unit records, the area-weighted balance and the salt loads of
// two units of four compartments of 0.1 m: the root-zone mean over the part
// of the compartments inside the root zone, the front depths interpolated
// between compartment centres, and loads in kg from the units' areas.
TEST(SoluteOutput, RootZoneMeanFrontDepthsAndLoadsOfAStep) {
    struct Case {
        int crz;
        double corz;
    };
    // Root zone 0.25 m over concentrations 1, 2, 4 (and 8): method 1 weighs
    // the thickness inside it, method 2 the water (0.3, 0.4, 0.5) too.
    const Case cases[] = {
        {1, (0.1 * 1 + 0.1 * 2 + 0.05 * 4) / 0.25},
        {2, (0.1 * 0.3 * 1 + 0.1 * 0.4 * 2 + 0.05 * 0.5 * 4) / (0.1 * 0.3 + 0.1 * 0.4 + 0.05 * 0.5)},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.crz);
        vesk_test::ScratchDir dir("solout");
        vesk_test::CurrentDir cd(dir.dir());
        using namespace dekanto;
        DEKANTO_RESET();
        const int n = 2, last = 4;
        int st = 0;
        DEKANTO_ALLOCATE(n, last, st);
        ASSERT_EQ(st, 0);
        postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
        postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
        postvdx::POSTVDXSWITCH_T& sw = postvdx::postvdxswitch();
        DEKANTOVAR_T& v = dekantovar();
        sw.SVAT_DEKANTO_PER_CSV = true;
        sw.CRZ_OPT = cs.crz;
        p.NUKP = n;
        p.NCP = last;
        p.ZAGG.allocate({0, last});
        p.DZAGG.allocate({0, last});
        p.AREA_M.allocate(n);
        p.THETAAGG.allocate(n, {0, last});
        for (int i = 1; i <= last; ++i) {
            p.ZAGG(i) = 0.1f * static_cast<float>(i);
            p.DZAGG(i) = 0.1f;
            dekantocol().DZ[static_cast<std::size_t>(i)] = 0.1f;
            for (int k = 1; k <= n; ++k) p.THETAAGG(k, i) = 0.2 + 0.1 * i;
        }
        sel.NSVATMAX_P = n;
        sel.EM.allocate(n);
        sel.ME.allocate(n);
        sel.MISON.allocate(n);
        for (int k = 1; k <= n; ++k) {
            sel.EM(k) = 100 + k;
            sel.MISON(k) = 1;
        }
        // Unit numbers 1 and 2 of the coupling records are local units 2 and 1.
        sel.ME(1) = 2;
        sel.ME(2) = -1;
        sel.NSELCSV = 1;
        sel.MSELCSV.allocate(1);
        sel.MSELCSV(1) = 1;
        p.AREA_M(1) = 250.0f;
        p.AREA_M(2) = 100.0f;
        const float conc[] = {0.0f, 1.0f, 2.0f, 4.0f, 8.0f, 9.0f};
        // Unit 2 climbs to its groundwater 10 through 0.2, 1, 6 and 9.8.
        const float conc2[] = {0.0f, 0.2f, 1.0f, 6.0f, 9.8f, 10.0f};
        for (int i = 0; i <= last + 1; ++i) {
            v.COLIII_M(1, i) = conc[i];
            v.COLIII_M(2, i) = conc2[i];
        }
        for (int k = 1; k <= n; ++k) {
            v.ZROOT_M(k) = 0.25f;
            v.NODEQSAT_M(k) = last;
        }
        v.CONGW_M(1) = 8.0f;
        v.CONGW_M(2) = 10.0f;
        v.AMDRRU_M(1) = 0.002f;
        v.AMDRRU_M(2) = 0.003f;
        DKTKRVSALT_T& x = dktkrvsalt();
        x.NSALTREC = 2;
        x.SVATSALT_K.allocate(2);
        x.SALTLOAD_K.allocate(2);
        x.SVATSALT_K(1) = 1;
        x.SVATSALT_K(2) = 2;
        int ierr = 1;
        PUTSOLUTE(1, n, -9999, true, 2000, 6, 1, 0, 0, 0, ierr);
        ASSERT_EQ(ierr, 0);
        PUTSOLUTE(2, n, -9999, true, 2000, 6, 1, 0, 0, 0, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_NEAR(v.CROOT_M(1), cs.corz, 1e-5 * cs.corz);
        // Fronts of unit 2 at 5, 16, 50, 84 and 95 % of 10, between the
        // centres 0.05, 0.15, 0.25 and 0.35 m.
        const double z05 = 0.05 + 0.1 * (0.5 - 0.2) / (1.0 - 0.2), z16 = 0.15 + 0.1 * (1.6 - 1.0) / (6.0 - 1.0),
                     z50 = 0.15 + 0.1 * (5.0 - 1.0) / (6.0 - 1.0), z84 = 0.25 + 0.1 * (8.4 - 6.0) / (9.8 - 6.0),
                     z95 = 0.25 + 0.1 * (9.5 - 6.0) / (9.8 - 6.0);
        EXPECT_NEAR(v.FRTZ05_M(2), z05, 1e-6);
        EXPECT_NEAR(v.FRTZ16_M(2), z16, 1e-6);
        EXPECT_NEAR(v.FRTZ50_M(2), z50, 1e-6);
        EXPECT_NEAR(v.FRTZ84_M(2), z84, 1e-6);
        EXPECT_NEAR(v.FRTZ95_M(2), z95, 1e-6);
        EXPECT_NEAR(v.FRT95MIN5_M(2), z95 - z05, 1e-6);
        EXPECT_NEAR(v.FRTSIGX2_M(2), z84 - z16, 1e-6);
        // Unit 1 starts above 5 % of its groundwater 8: 0.4 is never
        // crossed, and without that front the spread of 5 to 95 % keeps
        // its no-data value.
        EXPECT_EQ(v.FRTZ05_M(1), kNoData);
        EXPECT_NEAR(v.FRTZ95_M(1), 0.25 + 0.1 * (7.6 - 4.0) / (8.0 - 4.0), 1e-6);
        EXPECT_EQ(v.FRT95MIN5_M(1), kNoData);
        // The loads in kg of the records: unit number 1 is local unit 2.
        EXPECT_NEAR(x.SALTLOAD_K(1), 0.003 * 100.0, 1e-7);
        EXPECT_NEAR(x.SALTLOAD_K(2), 0.002 * 250.0, 1e-7);
        PUTSOLUTE(3, n, -9999, true, 2000, 6, 1, 0, 0, 0, ierr);
        const std::vector<double> corz = record_values(dir.get("dekanto/csv/svat_solcorz_per_0000000101.csv"), 1);
        ASSERT_EQ(corz.size(), 2u);
        EXPECT_NEAR(corz[0], 0.25, 1e-6);
        EXPECT_NEAR(corz[1], cs.corz, 1e-4 * cs.corz);
        const std::vector<double> frt = record_values(dir.get("dekanto/csv/svat_solcon_frt_per_0000000101.csv"), 1);
        ASSERT_EQ(frt.size(), 3u);
        // 4 is both the bottom of the pair 2..4 and the top of 4..8: the
        // centre 0.25 m either way.
        EXPECT_NEAR(frt[0], 0.15 + 0.1 * (4.0 - 2.0) / (4.0 - 2.0), 1e-4);
        // The area-weighted drainage load of the two units.
        const std::vector<double> ave = record_values(dir.get("dekanto/sol/solute_balance_avewt.csv"), 1);
        ASSERT_EQ(ave.size(), 16u);
        EXPECT_NEAR(ave[4], (250.0 * 0.002 + 100.0 * 0.003) / 350.0, 1e-4 * 0.0023);
        p = postvdx::POSTVDXVAR_T{};
        sel = postvdx::PVDXSELECT_T{};
        sw = postvdx::POSTVDXSWITCH_T{};
        DEKANTO_RESET();
        x = DKTKRVSALT_T{};
    }
}

}  // namespace
