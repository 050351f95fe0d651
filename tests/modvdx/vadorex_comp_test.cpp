// The component layer of the unsaturated-zone model, through its Put and Get
// routines over hand-set coupling records: which head a record takes, what
// a table of the wrong size gives, the no-data translations, and the
// surface-water side without records.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <gtest/gtest.h>

#include <vector>

#include "tervik.hpp"
#include "tvk_data.hpp"
#include "vdx1var.hpp"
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
    // A process without surface-water records reports none and hands
    // nothing over, without failing the run.
    int n = -1;
    EXPECT_TRUE(VADOREX_PUTGRVKRVNUMBEROFIDS(n));
    EXPECT_EQ(n, 0);
    std::vector<float> v(2, 0.0f);
    EXPECT_TRUE(VADOREX_PUTCUMRUNONFLUXES(v.data(), kNoData));
    EXPECT_EQ(v, std::vector<float>(2, 0.0f));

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
    t.NXK = t.NXKREC = 3;
    t.KMAP.allocate(3);
    for (int s = 1; s <= 3; ++s) t.KMAP(s) = s;
    ASSERT_TRUE(VADOREX_PUTTVKKRVUNSATURATEDZONEFLUX(v.data()));
    EXPECT_EQ(v, (std::vector<float>{1.5f, 0.5f}));

    const std::vector<float> frac = {kNoData, -9999.0f};
    const std::vector<int> map = {1, 2};
    const std::vector<int> off = {1, 2};
    ASSERT_TRUE(VADOREX_GETFRACTIONS(frac.data(), 2, map.data(), off.data(), kNoData));
    EXPECT_EQ(t.KRV.FRAC(1), -9999.0f);
    EXPECT_EQ(t.KRV.FRAC(2), -9999.0f);
}

// A surface-water entry names its SVAT by number, not a coupling record:
// the flux handed for it is the sum over that SVAT's coupling records (here
// SVAT 12 has two, in two layers), wherever they stand in the list.
TEST_F(VadorexComp, SurfaceWaterEntryTakesTheFluxOfItsSvatsRecords) {
    TVKVAR_T& t = tvkvar();
    t.GRV.SVAT(1) = 12;
    t.GRV.SVAT(2) = 11;
    t.GRV.SVAT(3) = 12;
    t.NXK = 2;
    t.NXKREC = 12;
    t.KMAP.allocate(12);
    t.KMAP.fill(0);
    t.KMAP(11) = 1;
    t.KMAP(12) = 2;
    t.NLSWK = 3;
    t.KRV.REC.allocate(3);
    t.KRV.REC(1) = 11;
    t.KRV.REC(2) = 12;
    t.KRV.REC(3) = 5;  // a SVAT without a coupling record here
    std::vector<float> v(3, -1.0f);
    ASSERT_TRUE(VADOREX_PUTTVKKRVUNSATURATEDZONEFLUX(v.data()));
    EXPECT_EQ(v, (std::vector<float>{1.0f, 2.0f, 0.0f}));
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

// Three SVATs behind five coupling records: SVAT 1 with a layer-1 and a
// layer-2 record (abstractions from layer 2), SVAT 2 with two layer-1
// records and no storage coefficient computed yet, SVAT 3 inactive with an
// abstraction from layer 1. SVAT 1's unsaturated boxes keep 0.6 mm of its
// recharge and it holds 0.1 mm beyond its flow model's head; SVAT 2's boxes
// give up 0.2 mm.
class VadorexHandout : public ::testing::Test {
protected:
    VadorexHandout() {
        tvkvar() = TVKVAR_T{};
        TVKVAR_T& v = tvkvar();
        TVKCTRL_T& c = tvkctrl();
        saved_ctrl_ = c;
        c.DTGW = 0.5;
        c.QDR_FIX = 0.001f;
        c.SUBIRRIGATION_MDL = 0;
        v.NUK = v.NXK = v.NXKREC = 3;
        v.NLAYMAX = 2;
        v.KMAP.allocate(3);
        for (int s = 1; s <= 3; ++s) v.KMAP(s) = s;
        v.NGRVREC = 5;
        for (auto* a : {&v.GRV.NODE, &v.GRV.SVAT, &v.GRV.LAY}) a->allocate(5);
        for (auto* a : {&v.GRV.HEAD, &v.GRV.QUNSA, &v.GRV.SC1}) a->allocate(5);
        const int svat[5] = {1, 1, 2, 2, 3}, lay[5] = {1, 2, 1, 1, 1};
        for (int n = 1; n <= 5; ++n) {
            v.GRV.NODE(n) = n;
            v.GRV.SVAT(n) = svat[n - 1];
            v.GRV.LAY(n) = lay[n - 1];
            v.GRV.QUNSA(n) = 77.0f;  // last iteration's values are replaced
            v.GRV.SC1(n) = 77.0f;
        }
        grv_columns(v);
        for (auto* a : {&v.QSPGWLAY, &v.QLAYFLEX, &v.CUMLAY1, &v.CUMLAY2}) a->allocate(3, 2);
        v.QSPGWLAY(1, 2) = 3.0;
        v.QLAYFLEX(1, 2) = 1.0;
        v.QSPGWLAY(3, 1) = 2.0;
        v.QLAYSET = true;
        VDX1VAR_T& x = vdx1var();
        for (auto* a : {&x.ISVACT}) a->allocate(3);
        for (auto* a : {&x.RECHASL, &x.QPFM, &x.QDRDTGW, &x.AREASV, &x.SC1, &x.DSGWLN, &x.QSIMCORRGVDTGW})
            a->allocate(3);
        const int act[3] = {1, 1, 0};
        const float rech[3] = {0.004f, -0.002f, 0.5f}, area[3] = {100.0f, 50.0f, 10.0f},
                    sc1[3] = {0.2f, -9999.0f, 0.3f}, kept[3] = {0.0006f, -0.0002f, 0.7f},
                    excess[3] = {0.0001f, 0.0f, 0.7f};
        for (int k = 1; k <= 3; ++k) {
            x.ISVACT(k) = act[k - 1];
            x.RECHASL(k) = rech[k - 1];
            x.AREASV(k) = area[k - 1];
            x.SC1(k) = sc1[k - 1];
            x.QDRDTGW(k) = 0.003f;
            x.DSGWLN(k) = kept[k - 1];
            x.QSIMCORRGVDTGW(k) = excess[k - 1];
        }
    }
    ~VadorexHandout() override {
        tvkvar() = TVKVAR_T{};
        vdx1var() = VDX1VAR_T{};
        tvkctrl() = saved_ctrl_;
    }
    static std::vector<float> handed_flux() {
        std::vector<float> q(5);
        EXPECT_TRUE(VADOREX_PUTGRVTVKUNSATURATEDZONEFLUX(q.data(), kNoData));
        return q;
    }
    static std::vector<float> handed_storage() {
        std::vector<float> sc(5);
        EXPECT_TRUE(VADOREX_PUTSTORAGEFACTOR(sc.data(), kNoData));
        return sc;
    }
    TVKCTRL_T saved_ctrl_;
};

TEST_F(VadorexHandout, RecordsCarryTheColumnRechargeAndStorageOfTheirSvat) {
    // Per record on layer 1: what reaches the groundwater, (recharge + fixed
    // drainage) x step less what the boxes kept plus the storage beyond the
    // head, times the area; less the step's abstractions from the record's
    // layer; storage coefficient x area on layer 1 only, none while the
    // coefficient is not computed.
    const float flux[5] = {((0.004f + 0.001f) * 0.5f - 0.0006f + 0.0001f) * 100.0f, -(0.5f * 3.0f + 0.5f * 1.0f),
                           ((-0.002f + 0.001f) * 0.5f + 0.0002f) * 50.0f, ((-0.002f + 0.001f) * 0.5f + 0.0002f) * 50.0f,
                           -0.5f * 2.0f};
    const float storage[5] = {0.2f * 100.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int iter : {1, 2}) {
        GRV_HANDOUT(iter);
        const auto q = handed_flux();
        const auto sc = handed_storage();
        for (int n = 0; n < 5; ++n) {
            EXPECT_NEAR(q[static_cast<std::size_t>(n)], flux[n], 1e-6) << "record " << n + 1 << " iteration " << iter;
            EXPECT_NEAR(sc[static_cast<std::size_t>(n)], storage[n], 1e-5) << "record " << n + 1;
        }
    }
    // The inactive SVAT hands no recharge; the abstractions count once per step.
    EXPECT_EQ(vdx1var().QPFM(3), 0.0f);
    EXPECT_FLOAT_EQ(vdx1var().QPFM(1), 0.004f);
    EXPECT_DOUBLE_EQ(tvkvar().CUMLAY1(1, 2), 1.5);
    EXPECT_DOUBLE_EQ(tvkvar().CUMLAY2(1, 2), 0.5);
    EXPECT_DOUBLE_EQ(tvkvar().CUMLAY1(3, 1), 1.0);
}

// A step's fluxes are what its first iteration set; the coefficients the
// later iterations compute are handed out anew at every one of them.
TEST_F(VadorexHandout, LaterIterationsRenewTheStorageAndKeepTheFluxes) {
    GRV_HANDOUT(1);
    const auto first = handed_flux();
    const auto first_qpfm = vdx1var().QPFM;
    vdx1var().SC1(1) = 0.4f;
    vdx1var().SC1(2) = 0.1f;
    GRV_HANDOUT(2);
    EXPECT_EQ(handed_flux(), first);
    EXPECT_EQ(std::memcmp(vdx1var().QPFM.data(), first_qpfm.data(), 3 * sizeof(float)), 0);
    const auto sc = handed_storage();
    EXPECT_FLOAT_EQ(sc[0], 0.4f * 100.0f);
    EXPECT_FLOAT_EQ(sc[2], 0.1f * 50.0f);
    EXPECT_FLOAT_EQ(sc[3], 0.1f * 50.0f);
    EXPECT_EQ(sc[1], 0.0f) << "a record of layer 2 hands out no storage";
    EXPECT_EQ(sc[4], 0.0f) << "an inactive SVAT hands out no storage";
}

TEST_F(VadorexHandout, ControlledDrainageReplacesTheFixedDrainage) {
    tvkctrl().SUBIRRIGATION_MDL = 1;
    GRV_HANDOUT(1);
    const auto q = handed_flux();
    EXPECT_NEAR(q[0], ((0.004f + 0.003f) * 0.5f - 0.0006f + 0.0001f) * 100.0f, 1e-6);
    EXPECT_NEAR(q[2], ((-0.002f + 0.003f) * 0.5f + 0.0002f) * 50.0f, 1e-6);
}

// Handed out SVAT by SVAT (the records of each in turn, a layer-2 record
// among them), the records carry what the whole hand-out gives them, and
// the abstraction totals grow by the same amounts.
TEST_F(VadorexHandout, PartsBySvatHandOutAsTheWhole) {
    const TVKVAR_T start = tvkvar();
    const VDX1VAR_T cols = vdx1var();
    struct Handed {
        std::vector<float> q, sc, qpfm;
        std::vector<double> cum1, cum2;
    };
    auto handed = [] {
        const TVKVAR_T& v = tvkvar();
        const VDX1VAR_T& x = vdx1var();
        return Handed{{v.GRV.QUNSA.data(), v.GRV.QUNSA.data() + 5},
                      {v.GRV.SC1.data(), v.GRV.SC1.data() + 5},
                      {x.QPFM.data(), x.QPFM.data() + 3},
                      {v.CUMLAY1.data(), v.CUMLAY1.data() + 6},
                      {v.CUMLAY2.data(), v.CUMLAY2.data() + 6}};
    };
    for (int iter : {1, 2}) {
        for (const std::vector<int>& ends : {std::vector<int>{1, 2, 3}, std::vector<int>{2, 3}, std::vector<int>{1, 3}}) {
            tvkvar() = start;
            vdx1var() = cols;
            GRV_HANDOUT(iter);
            const Handed whole = handed();
            tvkvar() = start;
            vdx1var() = cols;
            int n = 1, k0 = 1;
            for (int k1 : ends) {
                n = grv_handout_part(iter, k0, k1, n);
                k0 = k1 + 1;
            }
            EXPECT_EQ(n, 6);
            const Handed parts = handed();
            EXPECT_EQ(parts.q, whole.q) << "iteration " << iter << ", " << ends.size() << " parts";
            EXPECT_EQ(parts.sc, whole.sc) << "iteration " << iter;
            EXPECT_EQ(parts.qpfm, whole.qpfm) << "iteration " << iter;
            EXPECT_EQ(parts.cum1, whole.cum1) << "iteration " << iter;
            EXPECT_EQ(parts.cum2, whole.cum2) << "iteration " << iter;
        }
    }
}

// Each record's column as the walks over the records take it: the local
// SVAT on layer 1, negated on a deeper layer (or layer 0), none for a
// record left empty or a SVAT another process holds.
TEST(GrvColumns, RecordsTakeTheirLocalSvatSignedByLayer) {
    TVKVAR_T& v = tvkvar();
    v = TVKVAR_T{};
    v.NXKREC = 5;
    v.KMAP.allocate(5);
    const int kmap[5] = {2, -1, 0, 3, 4};
    for (int s = 1; s <= 5; ++s) v.KMAP(s) = kmap[s - 1];
    struct Case {
        int svat, lay, col;
    };
    const Case cases[] = {{1, 1, 2}, {2, 1, 1}, {2, 2, -1}, {4, 0, -3}, {3, 1, 0}, {3, 2, 0}, {0, 0, 0}, {5, 3, -4}};
    v.NGRVREC = static_cast<int>(std::size(cases));
    for (auto* a : {&v.GRV.SVAT, &v.GRV.LAY}) a->allocate(v.NGRVREC);
    for (int n = 1; n <= v.NGRVREC; ++n) {
        v.GRV.SVAT(n) = cases[n - 1].svat;
        v.GRV.LAY(n) = cases[n - 1].lay;
    }
    grv_columns(v);
    for (int n = 1; n <= v.NGRVREC; ++n) EXPECT_EQ(v.GRV.COL(n), cases[n - 1].col) << "record " << n;
    v = TVKVAR_T{};
}

// With no layer flux booked the tables hold zeros that the hand-out need
// not read: each record carries the very bits it carries when those zeros
// are taken off, a flux of -0 included, and the totals stay as they were.
TEST_F(VadorexHandout, NothingBookedHandsOutTheBitsOfZerosTakenOff) {
    TVKVAR_T& v = tvkvar();
    VDX1VAR_T& x = vdx1var();
    for (auto* a : {&v.QSPGWLAY, &v.QLAYFLEX}) a->fill(0.0);
    v.CUMLAY1(2, 1) = 4.25;
    // A column whose recharge, drainage and storage beyond its head are all
    // -0, and whose boxes keep +0, hands out -0.
    x.RECHASL(2) = -0.0f;
    tvkctrl().QDR_FIX = -0.0f;
    x.DSGWLN(2) = 0.0f;
    x.QSIMCORRGVDTGW(2) = -0.0f;
    auto bits = [] {
        std::vector<std::uint32_t> b(5);
        std::memcpy(b.data(), tvkvar().GRV.QUNSA.data(), sizeof(float) * b.size());
        return b;
    };
    const TVKVAR_T start = v;
    GRV_HANDOUT(1);
    const auto taken = bits();
    const TVKVAR_T booked = tvkvar();
    tvkvar() = start;
    tvkvar().QLAYSET = false;
    GRV_HANDOUT(1);
    EXPECT_EQ(bits(), taken);
    EXPECT_TRUE(std::signbit(tvkvar().GRV.QUNSA(3))) << "the -0 of SVAT 2's record";
    for (int k = 1; k <= 3; ++k)
        for (int L = 1; L <= 2; ++L) {
            EXPECT_EQ(tvkvar().CUMLAY1(k, L), booked.CUMLAY1(k, L)) << k << " " << L;
            EXPECT_EQ(tvkvar().CUMLAY2(k, L), booked.CUMLAY2(k, L)) << k << " " << L;
        }
}

}  // namespace
