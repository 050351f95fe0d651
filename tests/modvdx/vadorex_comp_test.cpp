// The component layer of the unsaturated-zone model, through its Put and Get
// routines over hand-set coupling records: which head a record takes, what
// a table of the wrong size gives, the no-data translations, and the
// surface-water side without records.
#include <gtest/gtest.h>

#include "tvk_data.hpp"
#include "vadorex_comp.hpp"
#include "vesk_test_support.hpp"

namespace {

using namespace vdx;

constexpr float kNoData = -99999.0f;

class VadorexComp : public ::testing::Test {
protected:
    VadorexComp() {
        tvkvar() = TVKVAR_T{};
        TVKVAR_T& v = tvkvar();
        v.NGRVREC = 3;
        v.GRV.NODE.allocate(3);
        v.GRV.SVAT.allocate(3);
        v.GRV.HEAD.allocate(3);
        v.GRV.QUNSA.allocate(3);
        v.GRV.SC1.allocate(3);
        for (int i = 1; i <= 3; ++i) {
            v.GRV.NODE(i) = 10 * i;
            v.GRV.SVAT(i) = i;
            v.GRV.HEAD(i) = -1.0f;
            v.GRV.QUNSA(i) = 0.5f * static_cast<float>(i);
            v.GRV.SC1(i) = 0.1f * static_cast<float>(i);
        }
    }
    ~VadorexComp() override { tvkvar() = TVKVAR_T{}; }
};

TEST_F(VadorexComp, IdsFluxesAndStorageFactorsPerRecord) {
    int n = 0;
    ASSERT_TRUE(VADOREX_PUTGRVTVKNUMBEROFIDS(n));
    EXPECT_EQ(n, 3);
    std::vector<int> ids(3);
    ASSERT_TRUE(VADOREX_PUTGRVTVKIDS(ids.data()));
    EXPECT_EQ(ids, (std::vector<int>{10, 20, 30}));
    // Serial run: every factor is 1, so the flux goes unchanged.
    std::vector<float> q(3), sc(3);
    ASSERT_TRUE(VADOREX_PUTGRVTVKUNSATURATEDZONEFLUX(q.data(), kNoData));
    EXPECT_EQ(q, (std::vector<float>{0.5f, 1.0f, 1.5f}));
    ASSERT_TRUE(VADOREX_PUTSTORAGEFACTOR(sc.data(), kNoData));
    EXPECT_FLOAT_EQ(sc[2], 0.3f);
}

TEST_F(VadorexComp, HeadsLastSourceWinsAndUnmatchedRecordKeepsItsHead) {
    // Record 1 takes elements 2 then 4, record 2 none, record 3 element 1
    // (the no-data value of an inactive cell, taken unchanged).
    const std::vector<float> heads0 = {kNoData, 5.0f, 6.0f, 7.0f};
    std::vector<float> heads = heads0;
    const std::vector<int> map = {2, 4, 1};
    const std::vector<int> off = {2, 2, 3};
    vesk_test::StdoutCapture cap;
    EXPECT_TRUE(VADOREX_GETHEADS(heads.data(), 3, map.data(), off.data(), kNoData));
    const std::string out = cap.take();
    EXPECT_EQ(tvkvar().GRV.HEAD(1), 7.0f);
    EXPECT_EQ(tvkvar().GRV.HEAD(2), -1.0f);
    EXPECT_EQ(tvkvar().GRV.HEAD(3), kNoData);
    // The warning once for the record with two sources.
    const auto first = out.find("Warning: svat received >1 heads");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("Warning: svat received >1 heads", first + 1), std::string::npos) << out;
    EXPECT_EQ(heads, heads0);  // no exchange in a serial run
}

TEST_F(VadorexComp, HeadTablesOfTheWrongSizeOrWithBadPositionsAreRefused) {
    std::vector<float> heads = {1.0f, 2.0f};
    // Fewer targets than records: the heads are taken, the result is false.
    const std::vector<int> map1 = {2};
    const std::vector<int> off1 = {1, 1};
    EXPECT_FALSE(VADOREX_GETHEADS(heads.data(), 2, map1.data(), off1.data(), kNoData));
    EXPECT_EQ(tvkvar().GRV.HEAD(1), 2.0f);
    // More targets than records would write past them: nothing is taken.
    tvkvar().GRV.HEAD(1) = -1.0f;
    const std::vector<int> off4 = {1, 1, 1, 1};
    EXPECT_FALSE(VADOREX_GETHEADS(heads.data(), 4, map1.data(), off4.data(), kNoData));
    EXPECT_EQ(tvkvar().GRV.HEAD(1), -1.0f);
    // A source position below 1 stops the walk at once.
    const std::vector<int> map0 = {1, 0, 2};
    const std::vector<int> off3 = {1, 2, 3};
    EXPECT_FALSE(VADOREX_GETHEADS(heads.data(), 3, map0.data(), off3.data(), kNoData));
    EXPECT_EQ(tvkvar().GRV.HEAD(1), 1.0f);
    EXPECT_EQ(tvkvar().GRV.HEAD(3), -1.0f);
}

TEST_F(VadorexComp, SurfaceWaterSideTranslatesMissingValues) {
    int n = -1;
    EXPECT_FALSE(VADOREX_PUTGRVKRVNUMBEROFIDS(n));
    std::vector<float> v(2, 0.0f);
    EXPECT_FALSE(VADOREX_PUTCUMRUNONFLUXES(v.data(), kNoData));

    TVKVAR_T& t = tvkvar();
    t.NLSWK = 2;
    t.KRV.REC.allocate(2);
    t.KRV.LSWID.allocate(2);
    t.KRV.SPRDEM.allocate(2);
    t.KRV.RUNON.allocate(2);
    t.KRV.FRAC.allocate(2);
    t.KRV.REC(1) = 3;
    t.KRV.REC(2) = 1;
    t.KRV.LSWID(1) = 501;
    t.KRV.LSWID(2) = 502;
    t.KRV.SPRDEM(1) = -9999.0f;
    t.KRV.SPRDEM(2) = 4.0f;
    t.KRV.RUNON(1) = 2.0f;
    ASSERT_TRUE(VADOREX_PUTGRVKRVNUMBEROFIDS(n));
    EXPECT_EQ(n, 2);
    ASSERT_TRUE(VADOREX_PUTCUMSWSPRINKLINGDEMANDFLUXES(v.data(), kNoData));
    EXPECT_EQ(v, (std::vector<float>{kNoData, 4.0f}));
    ASSERT_TRUE(VADOREX_PUTTVKKRVUNSATURATEDZONEFLUX(v.data()));
    EXPECT_EQ(v, (std::vector<float>{1.5f, 0.5f}));

    const std::vector<float> frac = {kNoData, -9999.0f};
    const std::vector<int> map = {1, 2};
    const std::vector<int> off = {1, 2};
    ASSERT_TRUE(VADOREX_GETFRACTIONS(frac.data(), 2, map.data(), off.data(), kNoData));
    EXPECT_EQ(t.KRV.FRAC(1), -9999.0f);
    EXPECT_EQ(t.KRV.FRAC(2), -9999.0f);
}

TEST_F(VadorexComp, IterationCounterAndComponentSwitch) {
    int iter = 0;
    VADOREX_PREPAREITER(iter);
    VADOREX_PREPAREITER(iter);
    EXPECT_EQ(iter, 2);
    tvkctrl().LVADOREXCOMP = false;
    VADOREX_INITCOMPONENT();
    EXPECT_TRUE(tvkctrl().LVADOREXCOMP);
    tvkctrl().LVADOREXCOMP = false;
}

}  // namespace
