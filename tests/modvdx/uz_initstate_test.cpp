// Initial state of the unsaturated zone: the four start-up methods of
// init_svat.inp on the three-SVAT column, the levels from the flow model's
// heads, the diagnostic files read back, and the failures of the start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lusetb.hpp"
#include "tervik.hpp"
#include "tvk_msg.hpp"
#include "osd_open.hpp"
#include "uz_column.hpp"
#include "vdx1gwln.hpp"
#include "vdx1ini.hpp"
#include "vdx1sav.hpp"

namespace {

constexpr const char* kIniVersion = "veskflux01";

class InitState : public UzColumn {
protected:
    InitState() : UzColumn(3) {
        auto& t = vdx::tvkvar();
        t.KMAP.allocate(3);
        for (int k = 1; k <= 3; ++k) t.KMAP(k) = t.EK(k) = k;
        t.VSPSWSUP.allocate(3);
        t.VSPSWSUP.fill(0.0);
        auto& u = vdx::unsatb();
        u.PINCODE = 0.1234567f;
        // Two root-zone depths of the one soil unit.
        u.NCNP = 2;
        u.CNSPU.allocate(2);
        u.CNRZ.allocate(2);
        u.CNDPRZ.allocate(2);
        u.STOREF.allocate(2);
        u.CNSPU.fill(1);
        u.CNRZ(1) = 1;
        u.CNRZ(2) = 2;
        u.CNDPRZ(1) = 0.4f;
        u.CNDPRZ(2) = 0.8f;
        u.STOREF(1) = 0.2f;
        u.STOREF(2) = 0.35f;
        // Depth lookup down to 100 m, the deepest row below 2 m.
        u.IGDHI = 1001;
        u.IGDPTB.allocate({u.IGDLO, u.IGDHI});
        for (int j = u.IGDLO; j <= u.IGDHI; ++j) u.IGDPTB(j) = j < -1 ? -2 : (j == -1 ? -1 : std::min(j / 2, IGMAX));
        // Saturated-zone deficit table: 0 at 0.5 m, -0.1 at 1 m, -0.3 at 2 m.
        u.NTHLAY = 3;
        u.ZTHLAY.allocate({-1, 3});
        u.VTHCUM.allocate({1, 1}, {-1, 3});
        const float z[] = {0.5f, 1.0f, 2.0f, 3.0f, 50.0f}, s[] = {0.0f, -0.1f, -0.3f, -0.5f, -5.0f};
        for (int i = -1; i <= 3; ++i) {
            u.ZTHLAY(i) = z[i + 1];
            u.VTHCUM(1, i) = s[i + 1];
        }
        auto& v = vdx::vdx1var();
        for (int p = 1; p <= 42; ++p) v.PHTB(p) = -0.01f * std::pow(10.0f, static_cast<float>(p) * u.DPSTEP);
        for (int k = 1; k <= 3; ++k) {
            v.RZDACTSV(k) = 0.45f;  // nearest table depth 0.4
            v.DBOTSV(k) = 1.9f;
            v.VXMU(k) = 0.002f;
            v.LAYSV(k) = 1;
            v.HGWGRVF(k) = -9999.0f;
        }
        int u2 = 2001;
        OSD_OPEN2(u2, 1, "vdx/info/info_svat.out", "REPLACE,FORMATTED,SEQUENTIAL");
        vdx::tvkctrl().LUNINFOSVAT = u2;
        vdx::lusetb() = vdx::LUSETB_T{};
    }
    ~InitState() override { vdx::lusetb() = vdx::LUSETB_T{}; }

    // VDX1INI as the driver calls it; the console lines kept from the output.
    int ini(double tdcur = 100.0, double td_begin = 45.25, int svat2gw = 0, int assim = 0) {
        int ierr = 1;
        testing::internal::CaptureStdout();
        vdx::VDX1INI(3, vdx::vdx1var().ISVACT, vdx::tvkctrl().LUNINFO, tdcur, td_begin, kIniVersion, svat2gw, assim,
                     ierr);
        console_ = testing::internal::GetCapturedStdout();
        return ierr;
    }
    std::string svat_log() {
        const int u = vdx::tvkctrl().LUNINFOSVAT;
        if (fio::is_open(u)) fio::unit(u).flush();
        return get("vdx/info/info_svat.out");
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> r;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) r.push_back(l);
        return r;
    }
    // Root-zone steady flux of the fixture at a fractional pressure position.
    static float fixture_flux(int g, float pos) { return -0.002f * static_cast<float>(g) + 0.0001f * pos; }
    static float position_of(float h) {
        int ip = 0;
        float f = 0.0f;
        vdx::VDX1PFTB(h, ip, f);
        return static_cast<float>(ip) + f;
    }

    std::string console_;
};

TEST_F(InitState, EquilibriumIsHydrostaticAndStoresTheTableValue) {
    // SVAT 1 at 1.2 m (row 6), SVAT 2 at 0.6 m (row 3) in box 2, SVAT 3
    // below the deepest depth allowed, raised to it; an SVAT number of no
    // SVAT is skipped.
    put("init_svat.inp", "equilibrium   text after the keyword\n1 8.8\n99 5.0\n2 9.4\n3 7.0\n");
    ASSERT_EQ(ini(), 0) << log();
    auto& v = vdx::vdx1var();
    EXPECT_NE(console_.find(" -->initialization with eqilibrium profile"), std::string::npos);
    EXPECT_NE(svat_log().find(" -->initialization with eqilibrium profile"), std::string::npos);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(v.CNPSV(k), 1);
        EXPECT_FLOAT_EQ(v.RZDPRVSV(k), 0.4f);
        EXPECT_FLOAT_EQ(v.RZDSTOSV(k), 0.45f);
    }
    EXPECT_FLOAT_EQ(v.HGW(3), 8.1f);
    EXPECT_FLOAT_EQ(v.DPGWSV(3), 1.9f);
    EXPECT_EQ(v.IGW(3), 9);
    EXPECT_NEAR(v.FIGW(3), 0.5f, 1e-5f);
    // The pressure head of the root zone's middle above the groundwater,
    // the same position for every box.
    const float depth[] = {1.2f, 0.6f, 1.9f};
    for (int k = 1; k <= 3; ++k)
        for (int b = 1; b <= 3; ++b) EXPECT_NEAR(v.PHRZ(b, k), -(depth[k - 1] - 0.2f), 1e-6f) << k << "," << b;
    // Storage: the table at the groundwater row and the head's position.
    EXPECT_NEAR(v.SUZ(1), -0.01f * 6.0f * 6.0f * 1.3f, 2e-6f);
    const float p2 = std::log10(40.0f) / 0.1f;
    EXPECT_NEAR(v.SUZ(2), -0.01f * 6.0f * 3.0f * (1.0f + 0.01f * (p2 + 10.0f)), 2e-6f);
    EXPECT_NEAR(v.SSD(3, 1), 3.0f * v.SSD(1, 1), 1e-6f);
    EXPECT_EQ(v.SRZ(1), v.SSD(1, 1));
    EXPECT_EQ(v.SRZ_OLD(1), v.SRZ(1));
    EXPECT_EQ(v.SBOXOLD(2, 2), v.SSD(2, 2));
    // The column storage of the deepest row is there, the others on demand.
    EXPECT_LT(v.SGWLN(IGMAX, 1), 0.0f);
    EXPECT_EQ(v.SGWLN(3, 1), 0.0f);
    EXPECT_EQ(v.SGWLN(-1, 1), 0.1f);
    // Box bottoms at 0.4, 0.7 and 3 m: the level of SVAT 2 is in box 2.
    EXPECT_EQ(get("boxfrac_svat.out"), "         1     1.000\n         2     0.667\n         3     1.000\n");
    EXPECT_FALSE(std::filesystem::exists("FCWP_svat.csv"));
}

TEST_F(InitState, EquilibriumColumnHoldsItsOwnLevel) {
    // The column storage of the start is the one the storage tables give
    // for the starting level, so the level found back from it is the same:
    // without forcing nothing moves. Levels on rows give it exactly, one
    // between rows to the table's resolution. (Levels above the top of the
    // deepest box are left out: there the synthetic tables still hold a
    // deficit for a box below the groundwater.)
    put("init_svat.inp", "EQUILIBRIUM\n1 8.8\n2 8.6\n3 8.5\n");
    ASSERT_EQ(ini(), 0) << log();
    auto& v = vdx::vdx1var();
    vesk::Array<float, 1> s(3), h(3), fg(3);
    vesk::Array<int, 1> ig(3), kind(3);
    kind.fill(1);
    for (int k = 1; k <= 3; ++k) {
        s(k) = v.SUZ(k);
        ig(k) = v.IGW(k);
    }
    int ierr = 1;
    vdx::VDX1GWINT(s, h, ig, fg, 3, kind, true, ierr);
    ASSERT_EQ(ierr, 0);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(h(k), v.HGW(k), k == 3 ? 2e-3f : 1e-5f);
        EXPECT_EQ(ig(k), v.IGW(k));
        EXPECT_NEAR(fg(k), v.FIGW(k), k == 3 ? 1e-2f : 1e-4f);
    }
}

TEST_F(InitState, RootzonePfSetsTheHeadAndFallsBackByItsValue) {
    struct Case {
        const char* pf;
        float head;  // 0: the method's own fallback, checked below
    };
    const Case cases[] = {{"2.0", -1.0f}, {"1.0", -0.1f}, {"6.5", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pf);
        open_log();
        put("init_svat.inp", std::string("ROOTZONE_PF\n") + c.pf + "\n1 8.8\n2 8.8\n3 8.8\n");
        ASSERT_EQ(ini(), 0) << log();
        const auto& v = vdx::vdx1var();
        EXPECT_NE(log().find(" -->initialization with root zone pF"), std::string::npos);
        // A pF past 5.99991 is a head below -9998: the equilibrium profile.
        const float want = c.head != 0.0f ? c.head : -1.0f;
        for (int k = 1; k <= 3; ++k)
            for (int b = 1; b <= 3; ++b) EXPECT_NEAR(v.PHRZ(b, k), want, 1e-5f);
        if (c.head != 0.0f) {
            EXPECT_NEAR(position_of(v.PHRZ(1, 1)), static_cast<float>(std::atof(c.pf)) / 0.1f, 1e-4f);
        }
        EXPECT_EQ(v.SIC(1), 0.0f);
        EXPECT_EQ(v.QGRVF(2), 0.0f);
    }
    // A pF below -4 is a head of about 0: the precipitation search.
    put("init_svat.inp", "ROOTZONE_PF\n-5\n1 9.8\n2 9.8\n3 9.8\n");
    auto& v = vdx::vdx1var();
    v.PSV.fill(0.0005f);
    ASSERT_EQ(ini(), 0);
    EXPECT_NEAR(v.PHRZ(1, 1), v.PHTB(15), 1e-5f);
}

TEST_F(InitState, MeteoInputPutsTheRootZoneConductivityAtThePrecipitation) {
    put("init_svat.inp", "METEOINPUTP\n1 9.8\n2 9.8\n3 8.8\n");
    auto& v = vdx::vdx1var();
    v.PSV(1) = 0.0005f;
    v.PSV(2) = 0.0010f;
    v.USCLKSV(2) = 2.0f;  // the scaled conductivity meets twice the rain
    v.PSV(3) = 0.0005f;   // at row 6 no pressure position drains so slowly
    ASSERT_EQ(ini(), 0) << log();
    EXPECT_NE(console_.find(" -->initialization with qm = P from meteo"), std::string::npos);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(v.PHRZ(1, k), v.PHTB(15), 1e-5f);
        EXPECT_EQ(v.PHRZ(3, k), v.PHRZ(1, k));
        const float q = fixture_flux(1, position_of(v.PHRZ(1, k))) * v.USCLKSV(k);
        EXPECT_NEAR(q, -v.PSV(k), 2e-7f);
    }
    EXPECT_NEAR(v.PHRZ(1, 3), -1.0f, 1e-6f);
}

TEST_F(InitState, SavedStateComesBackAsWritten) {
    auto& v = vdx::vdx1var();
    for (int k = 1; k <= 3; ++k) {
        const float f = static_cast<float>(k);
        v.HGW(k) = 9.0f - 0.25f * f;
        v.DPGWSV(k) = 10.0f - v.HGW(k);
        vdx::VDX1DPGWPOS(v.DPGWSV(k), v.IGW(k), v.FIGW(k));
        v.RZDPRVSV(k) = 0.4f;
        v.DPRZOLD(k) = 0.4f;
        v.RZDSTOSV(k) = 0.45f;
        v.SUMEA(k) = 0.001f * f;
        v.TSPRK(k) = 50.5f;
        v.SPGIFT(k) = 0.01f;
        for (int b = 1; b <= 3; ++b) {
            v.PHRZ(b, k) = -0.7f - 0.1f * static_cast<float>(b) * f;
            v.SSD(b, k) = -0.02f * static_cast<float>(b) * f;
            v.SBOXOLD(b, k) = -0.021f * static_cast<float>(b) * f;
        }
        v.SRZ(k) = v.SSD(1, k);
        v.SIC(k) = 0.0003f;
        v.SPD(k) = 0.001f * f;
        v.QINFDTGW(k) = 0.002f;
        v.QGRVF(k) = -0.0004f * f;
        v.HGWGRVF(k) = v.HGW(k);
        v.EBS_OLD(k) = 0.0005f;
        v.TACT_OLD(k) = 0.001f;
    }
    testing::internal::CaptureStdout();
    vdx::VDX1SAV(0, 45.25, kIniVersion);
    testing::internal::GetCapturedStdout();
    const std::string first = get("vdx/init/init_svat.out");
    put("init_svat.inp", first);
    const vdx::VDX1VAR_T written = v;
    for (auto* a : {&v.HGW, &v.SUMEA, &v.SPD, &v.SRZ, &v.TSPRK, &v.SIC, &v.QGRVF, &v.TACT_OLD}) a->fill(-5.0f);
    v.SSD.fill(-5.0f);
    v.SBOXOLD.fill(-5.0f);
    v.PHRZ.fill(-5.0f);
    ASSERT_EQ(ini(), 0) << log();
    EXPECT_NE(log().find(" -->initialization with saved state"), std::string::npos);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // Heads differ from box to box and repeat across SVATs: each box's
        // table position is its own head's.
        for (int b = 1; b <= 3; ++b) {
            int ip = 0;
            float f = 0.0f;
            vdx::VDX1PFTB(v.PHRZ(b, k), ip, f);
            EXPECT_EQ(v.IPRZ(b, k), ip) << b;
            EXPECT_EQ(v.FIPRZ(b, k), f) << b;
        }
        EXPECT_EQ(v.HGW(k), written.HGW(k));
        EXPECT_EQ(v.HGWINI(k), written.HGW(k));
        EXPECT_EQ(v.IGW(k), written.IGW(k));
        EXPECT_EQ(v.SPD(k), written.SPD(k));
        EXPECT_EQ(v.SPDMIC(k), std::min(written.SPD(k), 0.002f));
        for (int b = 1; b <= 3; ++b) {
            EXPECT_EQ(v.PHRZ(b, k), written.PHRZ(b, k));
            // The file holds seven digits.
            EXPECT_FLOAT_EQ(v.SSD(b, k), written.SSD(b, k));
            EXPECT_FLOAT_EQ(v.SBOXOLD(b, k), written.SBOXOLD(b, k));
        }
    }
    testing::internal::CaptureStdout();
    vdx::VDX1SAV(0, 45.25, kIniVersion);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(get("vdx/init/init_svat.out"), first);

    // Assimilation: the flow model's level of the file lies 0.3 m above the
    // saved level of SVAT 2, so its whole profile rises with it; the other
    // SVATs differ by less than a millimetre and stay.
    std::string moved = first;
    const auto rec = lines(first);
    const std::size_t at = first.find(rec[2]) + 25 + 15 * 29;  // the record's flow-model head
    moved.replace(at, 15, vdx::fmt1("G15.7", written.HGW(2) + 0.3f));
    put("init_svat.inp", moved);
    v.PHRZ.fill(-5.0f);
    open_log();
    ASSERT_EQ(ini(100.0, 45.25, 0, 1), 0) << log();
    EXPECT_NEAR(v.HGW(2), written.HGW(2) + 0.3f, 1e-5f);
    EXPECT_NEAR(v.DPGWSV(2), written.DPGWSV(2) - 0.3f, 1e-5f);
    int ig = 0;
    float fg = 0.0f;
    vdx::VDX1DPGWPOS(v.DPGWSV(2), ig, fg);
    EXPECT_EQ(v.IGW(2), ig);
    for (int b = 1; b <= 3; ++b) EXPECT_NEAR(v.PHRZ(b, 2), written.PHRZ(b, 2) + 0.3f, 1e-5f);
    EXPECT_EQ(v.HGW(1), written.HGW(1));
    EXPECT_EQ(v.PHRZ(1, 1), written.PHRZ(1, 1));
    // The flow model's own head of this run is kept.
    EXPECT_EQ(v.HGWGRVF(2), written.HGWGRVF(2));
}

TEST_F(InitState, ReceivedHeadsSetTheStartingLevels) {
    auto& t = vdx::tvkvar();
    auto& v = vdx::vdx1var();
    t.NGRVREC = 5;
    for (auto* a : {&t.GRV.SVAT, &t.GRV.LAY}) a->allocate(5);
    t.GRV.HEAD.allocate(5);
    const int svat[] = {1, 1, 2, 3, 3}, lay[] = {1, 1, 2, 1, 1};
    const float head[] = {9.0f, 8.5f, 5.0f, -9999.5f, 5.0f};
    for (int r = 1; r <= 5; ++r) {
        t.GRV.SVAT(r) = svat[r - 1];
        t.GRV.LAY(r) = lay[r - 1];
        t.GRV.HEAD(r) = head[r - 1];
    }
    v.GWCPL(2) = 0;  // no layer-1 record: its groundwater stays at the surface
    put("init_svat.inp", "EQUILIBRIUM\n");
    int ierr = 1;
    testing::internal::CaptureStdout();
    vdx::TERVIK_INI(ierr);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(ierr, 0) << log();
    EXPECT_TRUE(vdx::tvkctrl().LINITDONE);
    EXPECT_NE(out.find(" Processing of initial Gravlon heads BEGIN"), std::string::npos);
    // The last of two records wins.
    EXPECT_FLOAT_EQ(v.HGW(1), 8.5f);
    EXPECT_FLOAT_EQ(v.HGWINI(1), 8.5f);
    EXPECT_FLOAT_EQ(v.HGWGRVF(1), 8.5f);
    EXPECT_FLOAT_EQ(v.DPGWGRVF(1), 1.5f);
    EXPECT_EQ(v.IGW(1), 7);
    EXPECT_NEAR(v.FIGW(1), 0.5f, 1e-5f);
    EXPECT_NEAR(v.PHRZ(2, 1), -1.3f, 1e-6f);
    EXPECT_FLOAT_EQ(v.HGW(2), 10.0f);
    EXPECT_EQ(v.DPGWSV(2), 0.0f);
    EXPECT_EQ(v.HGWGRVF(2), -9999.0f);
    // An illegal head is reported and, like any head below the column,
    // raised to the deepest level allowed.
    const std::string l = log();
    EXPECT_NE(l.find(" Initial groundwater level illegal:\n Mapped unit (GRV2VDX file)=         4"), std::string::npos);
    EXPECT_FLOAT_EQ(v.HGW(3), 8.1f);
    EXPECT_FLOAT_EQ(v.HGWGRVF_OLD(3), 8.1f);
}

TEST_F(InitState, FieldCapacityAndWiltingPointReadBack) {
    put("init_svat.inp", "EQUILIBRIUM\n1 8.8\n2 8.8\n3 8.8\n");
    put("FCWP_svat.inp", "   2.0   4.0\n");
    ASSERT_EQ(ini(), 0) << log();
    // Without the mean depths, both pairs are those of 100 m (row 10).
    EXPECT_NE(log().find("  -->gxg_gg_svat.inp not available, FC and WP determined for Hgw = 100 m b.s.s."),
              std::string::npos);
    auto rows = lines(get("FCWP_svat.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "         1,   0.50000,   0.17500,   0.12500,   0.17500,   0.12500");
    EXPECT_EQ(vdx::vdx1ini().PFFC, 2.0f);

    put("gxg_gg_svat.inp", "         1       1.2\n         2       0.4\n         3       1.2\n");
    vdx::vdx1var().USCLTHSV(3) = 2.0f;
    ASSERT_EQ(ini(), 0) << log();
    rows = lines(get("FCWP_svat.csv"));
    ASSERT_EQ(rows.size(), 3u);
    // theta_s = 0.2 / 0.4; at row 6 the table holds -0.078 (pF 2) and
    // -0.09 (pF 4) over 0.4 m.
    EXPECT_EQ(rows[0], "         1,   0.50000,   0.30500,   0.27500,   0.17500,   0.12500");
    EXPECT_EQ(rows[1], "         2,   0.50000,   0.43500,   0.42500,   0.17500,   0.12500");
    EXPECT_EQ(rows[2], "         3,   1.00000,   0.61000,   0.55000,   0.35000,   0.25000");
}

TEST_F(InitState, StorageDeficitAndPondingFromTheLevel) {
    // SVAT 1 at 1.5 m; SVAT 2 with its level 5 cm above the surface; SVAT 3
    // without a coupling class.
    put("init_svat.inp", "EQUILIBRIUM\n1 8.5\n2 10.05\n3 8.5\n");
    auto& v = vdx::vdx1var();
    v.LAYSV(3) = -9999;
    v.SGW(3) = 7.0f;
    vdx::unsatb().ZTHLAY(-1) = -1.0f;
    ASSERT_EQ(ini(100.0, 45.25, 1), 0) << log();
    EXPECT_EQ(v.IDPCP(1), 0);
    EXPECT_NEAR(v.SGW(1), -0.2f, 1e-6f);
    EXPECT_EQ(v.SGW_OLD(1), v.SGW(1));
    EXPECT_EQ(v.SGW(3), 7.0f);
    EXPECT_NEAR(v.SPONDGW(2), 0.05f, 1e-6f);
    EXPECT_NEAR(v.SPDMIC(2), 0.002f, 1e-6f);
    EXPECT_NEAR(v.SPDMAC(2), 0.048f, 1e-6f);
    EXPECT_NEAR(v.SPD(2), 0.05f, 1e-6f);
    EXPECT_EQ(v.SPONDTOP(2), 0.0f);
    EXPECT_NEAR(v.SSD(1, 2), v.SRZ(2) + 0.05f, 1e-6f);
    EXPECT_EQ(v.SPONDGWOLD(2), v.SPONDGW(2));
}

TEST_F(InitState, FailuresAreReportedWhereTheyBelong) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no init_svat.inp
        int svat2gw, assim;
        const char* text;
        bool in_svat_log, closes_sim;
    };
    const std::string saved_hdr = "Saved_State,   tdac=  45.2500000,   version=veskflux01, unsacode=0.1234567\n";
    const std::string bad_time = "Saved_State,   tdac=  46.2500000,   version=veskflux01, unsacode=0.1234567\n";
    const std::string bad_version = "Saved_State,   tdac=  45.2500000,   version=vask-01   , unsacode=0.1234567\n";
    const std::string bad_code = "Saved_State,   tdac=  45.2500000,   version=veskflux01, unsacode=0.7654321\n";
    const std::string bad_record = saved_hdr + "         1   9.0000000         1    5  not a number\n";
    const Case cases[] = {
        {"missing", nullptr, 0, 0, " File init_svat,inp missing", true, true},
        {"keyword", "EQUILIBRIUN\n", 0, 0, " Key word error init_svat.inp", true, true},
        {"time", bad_time.c_str(), 0, 0, "is not the same as starting time of simulation", false, true},
        {"version", bad_version.c_str(), 0, 0, "TERVIK version tag of init_svat.inp file is not", false, true},
        {"database", bad_code.c_str(), 0, 0, " unsacode_init  =  0.7654321", false, true},
        {"record", bad_record.c_str(), 0, 0, "Error ios init_svat.inp, ios= ", false, false},
        {"deficit", "EQUILIBRIUM\n1 9.8\n", 1, 0, "Error Sgwdf init, k=         1dpgw =", true, true},
        // A level 8.2e13 m above the surface gives a head whose table
        // position no int holds: refused by the table's range, where its
        // conversion was undefined.
        {"level far above", "EQUILIBRIUM\n2 82000000000000\n", 0, 0,
         " Initial state outside the soil tables: pressure position", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_log();
        int u2 = vdx::tvkctrl().LUNINFOSVAT;
        if (!fio::is_open(u2)) OSD_OPEN2(u2, 1, "vdx/info/info_svat.out", "REPLACE,FORMATTED,SEQUENTIAL");
        std::filesystem::remove("init_svat.inp");
        if (c.file) put("init_svat.inp", c.file);
        EXPECT_EQ(ini(100.0, 45.25, c.svat2gw, c.assim), -1);
        EXPECT_EQ(fio::is_open(vdx::tvkctrl().LUNINFO), !c.closes_sim);
        EXPECT_NE(log().find(c.text), std::string::npos) << log();
        EXPECT_EQ(svat_log().find(c.text) != std::string::npos, c.in_svat_log);
        EXPECT_NE(console_.find(c.text), std::string::npos);
    }

    // A saved state whose flow-model head lies below the depth table.
    open_log();
    auto& v = vdx::vdx1var();
    v.HGW.fill(9.0f);
    v.HGWGRVF.fill(9.0f);
    v.IGW.fill(5);
    testing::internal::CaptureStdout();
    vdx::VDX1SAV(0, 45.25, kIniVersion);
    testing::internal::GetCapturedStdout();
    std::string deep = get("vdx/init/init_svat.out");
    const std::size_t at = deep.find('\n') + 1 + 25 + 15 * 29;
    deep.replace(at, 15, vdx::fmt1("G15.7", 5.0f));
    put("init_svat.inp", deep);
    EXPECT_EQ(ini(100.0, 45.25, 0, 1), -1);
    EXPECT_NE(get("info_sim.out").find(" Groundwater head out of vdx-range\n         1          5.000"),
              std::string::npos);

    // The driver's start-up: no keyword file, and a save that fails leaves
    // the state not initialised.
    std::filesystem::remove("init_svat.inp");
    open_log();
    int u2 = vdx::tvkctrl().LUNINFOSVAT;
    OSD_OPEN2(u2, 1, "vdx/info/info_svat.out", "REPLACE,FORMATTED,SEQUENTIAL");
    int ierr = 0;
    testing::internal::CaptureStdout();
    vdx::TERVIK_INI(ierr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(log().find(" File init_svat.inp missing"), std::string::npos);
    EXPECT_NE(get("vdx/info/info_svat.out").find(" File init_svat.inp missing"), std::string::npos);
    EXPECT_FALSE(vdx::tvkctrl().LINITDONE);
    // The keyword file's own errors end the driver's start-up too.
    put("init_svat.inp", "NOTHING\n");
    open_log();
    testing::internal::CaptureStdout();
    vdx::TERVIK_INI(ierr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, -1);
    EXPECT_FALSE(vdx::tvkctrl().LINITDONE);
    // With save&restore on, a state save the driver refuses (no simulation
    // started) is the start-up's failure.
    put("init_svat.inp", "EQUILIBRIUM\n");
    open_log();
    vdx::tvkctrl().SAVERESTORE_OPT = 1;
    vdx::tervik_protocol_reset();
    testing::internal::CaptureStdout();
    vdx::TERVIK_INI(ierr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, -1);
    EXPECT_FALSE(vdx::tvkctrl().LINITDONE);

    // An active SVAT whose soil unit has no root-zone profile.
    open_log();
    vdx::unsatb().CNSPU.fill(2);
    EXPECT_EQ(ini(), -1);
    EXPECT_NE(log().find("No root-zone table entry for soil unit 1, svat=1"), std::string::npos);
}

}  // namespace
