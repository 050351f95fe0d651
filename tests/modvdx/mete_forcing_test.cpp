// Forcing of a surface-water sub-step: each SVAT gets its station's or grid
// cell's values times its factors, and the potential rates of the four
// surfaces.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "lusetb.hpp"
#include "readnx.hpp"
#include "tervik_dtsw_mete.hpp"
#include "unsatb.hpp"
#include "vdx1prep.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

class MeteForcing : public VdxDir {
protected:
    // Three SVATs: 1 and 3 at station 2, 2 at station 1; SVAT 3 inactive.
    // Any further SVATs (n above 3) are as SVAT 1.
    explicit MeteForcing(int n = 3) {
        auto& tv = tvkvar();
        tv.NXKREC = tv.NXK = tv.NUK = n;
        int ierr = 0;
        TVKALLOC(n, n, ierr);
        tv.EK.allocate(n);
        for (int k = 1; k <= n; ++k) tv.EK(k) = k;
        unsatb().NBOX = 1;
        VDX1AL(0, ierr);
        auto& m = metevar();
        m.NMSTAT = 2;
        for (int s = 1; s <= 2; ++s) {
            m.METELAT(s) = 50.8f;
            m.METEALT(s) = 100.0f;
            m.METEZMEASW(s) = 10.0f;
        }
        auto set = [&](int var, float s1, float s2) {
            m.METESTCUR[static_cast<std::size_t>(var)](1) = s1;
            m.METESTCUR[static_cast<std::size_t>(var)](2) = s2;
        };
        set(PREC, 0.004f, 0.010f);
        set(EVGR, 0.002f, 0.003f);
        set(TEMP, 12.0f, 15.0f);
        set(TEMPMN, 8.0f, 9.0f);
        set(TEMPMX, 16.0f, 21.0f);
        m.MSTATSV(1) = 2;
        m.MSTATSV(2) = 1;
        m.MSTATSV(3) = 2;
        m.PFACSV(1) = 1.2f;
        m.PFACSV(2) = 1.0f;
        m.PFACSV(3) = 1.0f;
        m.ETFACSV(1) = 0.9f;
        m.ETFACSV(2) = 1.1f;
        m.ETFACSV(3) = 1.0f;
        for (int k = 4; k <= n; ++k) {
            m.MSTATSV(k) = 2;
            m.PFACSV(k) = 1.2f;
            m.ETFACSV(k) = 0.9f;
        }
        auto& x = vdx1var();
        x.ISVACT(3) = 0;
        for (int k = 1; k <= n; ++k) {
            x.FT(k) = 0.8f;
            x.FEIC(k) = 1.5f;
            x.FEBS(k) = 0.4f;
            x.FEPD(k) = 1.25f;
            x.LUSV(k) = 1;
        }
        auto& lu = lusetb();
        lu.ALBEDOLU.allocate(1);
        lu.RSOILLU.allocate(1);
        lu.KDIFLU.allocate(1);
        lu.KDIRLU.allocate(1);
        lu.RSCLU.allocate(1);
        lu.RSWLU.allocate(1);
        auto& c = tvkctrl();
        c.EVAPOTRANSPIRATION_MDL = 1;
        c.VEGETATION_MDL = 1;
        c.NDTSW = 2;
        c.DTSW = 0.5;
        c.IYEAR = 2001;
        c.TDAY = 100.25;
        c.IDAYNR = 101;
        int u = 1500;
        OSD_OPEN2(u, 1, "info_mete.out", "REPLACE,FORMATTED,SEQUENTIAL");
        c.LUNINFOMETE = u;
    }
    // The stations' net radiation, radiation, humidity and wind.
    static void full_weather() {
        auto& m = metevar();
        for (auto [v, s1, s2] :
             {std::tuple{NREL, 0.5f, 0.6f}, {RAD, 15.0f, 18.0f}, {HUM, 1.2f, 1.4f}, {WIND, 2.0f, 3.0f}}) {
            m.METESTCUR[static_cast<std::size_t>(v)](1) = s1;
            m.METESTCUR[static_cast<std::size_t>(v)](2) = s2;
        }
    }
    void run(int idtsw = 1) {
        int ierr = 1;
        TERVIK_DTSW_METE(idtsw, ierr);
        EXPECT_EQ(ierr, 0);
    }
};

TEST_F(MeteForcing, StationValuesTimesFactors) {
    run();
    const auto& x = vdx1var();
    EXPECT_FLOAT_EQ(x.PSV(1), 0.012f);  // 1.2 x 0.010 of station 2
    EXPECT_FLOAT_EQ(x.PINSV(1), 0.012f);
    EXPECT_FLOAT_EQ(x.ETREFSV(1), 0.0027f);
    EXPECT_FLOAT_EQ(x.PSV(2), 0.004f);
    EXPECT_FLOAT_EQ(x.ETREFSV(2), 0.0022f);
    EXPECT_FLOAT_EQ(x.TPOTSV(2), 0.8f * 0.0022f);
    EXPECT_FLOAT_EQ(x.EICPOTSV(2), 1.5f * 0.0022f);
    EXPECT_FLOAT_EQ(x.EBSPOTSV(1), 0.4f * 0.0027f);
    EXPECT_FLOAT_EQ(x.EPDPOTSV(1), 1.25f * 0.0027f);
    EXPECT_FLOAT_EQ(x.TEMPSV(1), 15.0f);
    EXPECT_FLOAT_EQ(x.TEMPGWSV(1), 7.5f);  // mean over two sub-steps so far
    EXPECT_FLOAT_EQ(x.TEMPSUMSV(2), 6.0f);
    EXPECT_FLOAT_EQ(x.TMINSV(1), 0.0f);  // not read with both models at 1
    EXPECT_FLOAT_EQ(x.TMINDSV(1), 0.0f);
    EXPECT_FLOAT_EQ(x.PSV(3), 0.0f);  // inactive: untouched
    EXPECT_FLOAT_EQ(x.ETREFSV(3), -9.999f);
}

TEST_F(MeteForcing, NegativeInputIsReportedAndZeroed) {
    auto& m = metevar();
    m.METESTCUR[PREC](2) = -0.1f;
    m.METESTCUR[EVGR](1) = -0.5f;
    m.METESTCUR[PREC](1) = -0.000005f;
    run();
    const auto& x = vdx1var();
    EXPECT_EQ(x.PSV(1), 0.0f);
    EXPECT_EQ(x.PINSV(1), 0.0f);
    EXPECT_FLOAT_EQ(x.PSV(2), -0.000005f);  // within the tolerance
    EXPECT_EQ(x.ETREFSV(2), 0.0f);
    EXPECT_EQ(x.TPOTSV(2), 0.0f);
    EXPECT_EQ(x.EPDPOTSV(2), 0.0f);
    fio::close(tvkctrl().LUNINFOMETE);
    EXPECT_EQ(get("info_mete.out"),
              "iyac= 2001  tdac= 100.2  k=         1  P= -0.120000\n"
              "iyac= 2001  tdac= 100.2  k=         2  E=     -0.55\n");
}

// The reports come SVAT by SVAT, each SVAT's in the order it reads its
// input: precipitation, then reference evapotranspiration.
TEST_F(MeteForcing, ReportsComeSvatBySvat) {
    auto& m = metevar();
    m.METESTCUR[EVGR](2) = -0.5f;
    m.METESTCUR[PREC](1) = -0.1f;
    m.METESTCUR[PREC](2) = -0.2f;
    run();
    fio::close(tvkctrl().LUNINFOMETE);
    EXPECT_EQ(get("info_mete.out"),
              "iyac= 2001  tdac= 100.2  k=         1  P= -0.240000\n"
              "iyac= 2001  tdac= 100.2  k=         1  E=     -0.45\n"
              "iyac= 2001  tdac= 100.2  k=         2  P= -0.100000\n");
}

// Many SVATs go block by block: each SVAT as SVAT 1 takes its forcing once,
// whichever block it falls in, and the inactive one none.
class MeteForcingMany : public MeteForcing {
protected:
    static constexpr int kSvats = 2600;
    MeteForcingMany() : MeteForcing(kSvats) {}
};

TEST_F(MeteForcingMany, EverySvatTakesItsForcingOnce) {
    run();
    const auto& x = vdx1var();
    EXPECT_FLOAT_EQ(x.PSV(1), 0.012f);
    EXPECT_FLOAT_EQ(x.TEMPGWSV(1), 7.5f);
    const vesk::Array<float, 1>* forcing[] = {&x.PSV,     &x.PINSV,    &x.ETREFSV,  &x.TPOTSV, &x.EICPOTSV,
                                              &x.EBSPOTSV, &x.EPDPOTSV, &x.TEMPSV,   &x.TEMPGWSV, &x.TEMPSUMSV,
                                              &x.TMINDSV,  &x.TMAXDSV};
    for (int k = 4; k <= kSvats; ++k)
        for (const auto* a : forcing) ASSERT_EQ((*a)(k), (*a)(1)) << "SVAT " << k;
    EXPECT_EQ(x.PSV(3), 0.0f);
    EXPECT_EQ(x.TEMPGWSV(3), 0.0f);
}

TEST_F(MeteForcing, GridCellsOfTheSvats) {
    auto& m = metevar();
    m.METEGRID = 1;
    for (auto v : {PREC, EVGR, TEMP})
        m.METEGRCUR[static_cast<std::size_t>(v)].allocate(2, 3);
    m.METEGRCUR[PREC](2, 3) = 0.02f;
    m.METEGRCUR[EVGR](1, 2) = 0.005f;
    m.METEGRCUR[TEMP](1, 2) = 4.0f;
    m.PRECROW(1) = 2;
    m.PRECCOL(1) = 3;
    m.ETREFROW(1) = 1;
    m.ETREFCOL(1) = 2;
    m.PRECROW(2) = m.PRECCOL(2) = m.ETREFROW(2) = m.ETREFCOL(2) = 1;
    run();
    const auto& x = vdx1var();
    EXPECT_FLOAT_EQ(x.PSV(1), 1.2f * 0.02f);
    EXPECT_FLOAT_EQ(x.ETREFSV(1), 0.9f * 0.005f);
    EXPECT_FLOAT_EQ(x.TEMPSV(1), 4.0f);
    EXPECT_FLOAT_EQ(x.PSV(2), 0.0f);
}

TEST_F(MeteForcing, HourlyStepsMakeTheDayExtremes) {
    auto& c = tvkctrl();
    c.NDTSW = 24;
    c.DTSW = 1.0 / 24.0;
    c.VEGETATION_MDL = 2;
    auto& m = metevar();
    m.METESTCUR[TEMPMN](2) = -9999.0f;
    for (int h = 1; h <= 24; ++h) {
        m.METESTCUR[TEMP](2) = 10.0f + static_cast<float>((h * 7) % 13);
        run(h);
    }
    const auto& x = vdx1var();
    EXPECT_FLOAT_EQ(x.TMINDSV(1), 10.0f);
    EXPECT_FLOAT_EQ(x.TMAXDSV(1), 22.0f);
    EXPECT_FLOAT_EQ(x.TMINSV(1), x.TEMPSV(1));
    // SVAT 2's station gives its minimum and maximum: they are the day's.
    EXPECT_FLOAT_EQ(x.TMINDSV(2), 8.0f);
    EXPECT_FLOAT_EQ(x.TMAXDSV(2), 16.0f);
}

// With the crop model the day's extremes are the station's minimum and
// maximum of each sub-step.
TEST_F(MeteForcing, CropModelTakesTheStationsExtremesEachSubStep) {
    tvkctrl().VEGETATION_MDL = 2;
    run(1);
    auto& m = metevar();
    m.METESTCUR[TEMPMN](2) = 7.0f;
    m.METESTCUR[TEMPMX](1) = 25.0f;
    run(2);
    const auto& x = vdx1var();
    EXPECT_EQ(x.TMINDSV(1), 7.0f);
    EXPECT_EQ(x.TMAXDSV(1), 21.0f);
    EXPECT_EQ(x.TMINDSV(2), 8.0f);
    EXPECT_EQ(x.TMAXDSV(2), 25.0f);
    EXPECT_EQ(x.TMINDSV(3), 0.0f);  // inactive: untouched
}

// The full weather's step sums that the sub-steps took start from +0 again
// at the next step.
TEST_F(MeteForcing, TheStepStartClearsTheFullWeathersSums) {
    tvkctrl().EVAPOTRANSPIRATION_MDL = 2;
    full_weather();
    run();
    auto& x = vdx1var();
    for (const auto* a : {&x.NRELGWSV, &x.RADGWSV, &x.HUMGWSV, &x.WINDGWSV})
        for (int k = 1; k <= 2; ++k) ASSERT_GT((*a)(k), 0.0f) << k;
    VDX1INIDTGW();
    for (const auto* a : {&x.NRELGWSV, &x.RADGWSV, &x.HUMGWSV, &x.WINDGWSV, &x.RNTGWSV})
        for (int k = 1; k <= 2; ++k) EXPECT_EQ(std::bit_cast<std::uint32_t>((*a)(k)), 0u) << k;
}

TEST_F(MeteForcing, PenmanMonteithRoutes) {
    auto& c = tvkctrl();
    c.EVAPOTRANSPIRATION_MDL = 3;
    c.VEGETATION_MDL = 3;
    c.RCSOIL = 0.15f;
    full_weather();
    auto& m = metevar();
    m.METESTCUR[EVGR](2) = -9999.0f;  // no measured reference value at station 2
    auto& lu = lusetb();
    auto& x = vdx1var();
    // SVAT 2 on a land use of its own with albedo 0.25, LAI 2 and kdif x kdir 0.5.
    lu.ALBEDOLU.allocate(2);
    for (auto* a : {&lu.RSOILLU, &lu.KDIFLU, &lu.KDIRLU, &lu.RSCLU, &lu.RSWLU}) a->allocate(2);
    lu.ALBEDOLU(2) = 0.25f;
    lu.KDIFLU(2) = 1.0f;
    lu.KDIRLU(2) = 0.5f;
    lu.RSCLU(2) = 60.0f;
    lu.RSWLU(2) = 0.0f;
    lu.RSOILLU(2) = 150.0f;
    x.LUSV(2) = 2;
    x.LAI(2) = 2.0f;
    x.HTVG(2) = 0.5f;
    x.FTCROPSV(2) = 0.5f;
    run();
    EXPECT_NEAR(x.SLCV(2), 1.0f - std::exp(-1.0f), 1e-6f);
    EXPECT_FLOAT_EQ(x.ALBEDOSV(2), 0.25f);
    EXPECT_FLOAT_EQ(x.RSCSV(2), 60.0f);
    EXPECT_FLOAT_EQ(x.ALBSOILSV(2), 0.15f);
    EXPECT_FLOAT_EQ(x.RADSV(2), 15.0e6f);  // MJ to J
    EXPECT_GT(x.TPOTSV(2), 0.0f);
    // The crop model's factor scales the land use's potential transpiration.
    const float tpot_crop = x.TPOTSV(2);
    c.VEGETATION_MDL = 2;
    run();
    EXPECT_NEAR(tpot_crop, 0.5f * x.TPOTSV(2), 1e-9f);
    c.VEGETATION_MDL = 3;
    // SVAT 1 on the reference route: its missing reference value is the
    // computed one times its factor, and the crop factors apply to it.
    EXPECT_FLOAT_EQ(x.ALBEDOSV(1), 0.23f);
    EXPECT_GT(x.ETREFSV(1), 0.0f);
    EXPECT_FLOAT_EQ(x.TPOTSV(1), 0.8f * x.ETREFSV(1));
    EXPECT_FLOAT_EQ(x.EICPOTSV(1), 1.5f * x.ETREFSV(1));
    EXPECT_EQ(x.LPMSV(3), 0);  // inactive
    // LAI below 0 leaves the soil cover as it was.
    x.LAI(2) = -1.0f;
    x.SLCV(2) = 0.3f;
    run(2);
    EXPECT_FLOAT_EQ(x.SLCV(2), 0.3f);
}

}  // namespace
