// The soil-temperature step of single units: the initial temperatures from
// init_svattemp.inp, a profile of one compartment, and the state file.
#include <gtest/gtest.h>

#include <string>

#include "post_fixture.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using postvdx::postvdxvar;
using postvdx::pvdxselect;

// NUKP local units (numbers given) over NCP compartments of thickness h of
// one soil layer saturated with water: porosity 0.40, solids all non-clay
// minerals.
class PostTemperature : public PostDir {
protected:
    void units(const std::vector<int>& numbers, int ncp, float h) {
        auto& p = postvdxvar();
        auto& sel = pvdxselect();
        p.NUKP = static_cast<int>(numbers.size());
        p.NCP = ncp;
        p.NSOILU = 1;
        sel.NSVATMAX_P = 0;
        for (int n : numbers) sel.NSVATMAX_P = std::max(sel.NSVATMAX_P, n);
        sel.EM.allocate(p.NUKP);
        sel.ME.allocate(sel.NSVATMAX_P);
        sel.ME.fill(0);
        for (int i = 1; i <= p.NUKP; ++i) {
            sel.EM(i) = numbers[static_cast<std::size_t>(i - 1)];
            sel.ME(sel.EM(i)) = i;
        }
        sel.MISON.allocate(p.NUKP);
        sel.MISON.fill(1);
        sel.ILASTSEL_P = p.NUKP;
        p.DZAGG.allocate({0, ncp});
        p.DZCAGG.allocate(ncp);
        for (int k = 1; k <= ncp; ++k) {
            p.DZAGG(k) = h;
            p.DZCAGG(k) = k == 1 ? 0.5f * h : h;
        }
        for (vesk::Array<float, 2>* a : {&p.THETASLAY, &p.FMINALAY, &p.FMINBLAY, &p.FCLAYLAY, &p.FORGLAY, &p.VFMINLAY,
                                          &p.VFCLAYLAY, &p.VFORGLAY, &p.BDLAY})
            a->allocate(1, 1);
        p.THETASLAY(1, 1) = 0.40f;
        p.FMINALAY(1, 1) = 1.0f;
        p.NLAYSOIL.allocate(1);
        p.NLAYSOIL(1) = 1;
        int ierr = 0;
        postvdx::POSTVDX1AL(ierr);
        ASSERT_EQ(ierr, 0);
        for (int k = 1; k <= ncp; ++k) {
            p.ZAGG(k) = h * static_cast<float>(k);
            p.LAYAGG(1, k) = 1;
            p.THETASAGG(1, k) = 0.40f;
        }
        for (int i = 1; i <= p.NUKP; ++i) {
            p.ISOIL_M(i) = 1;
            p.XI_THETA_M(i) = 1.0f;
            for (int k = 1; k <= ncp; ++k) p.THETAAGG(i, k) = p.THETAOLDAGG(i, k) = 0.40;
        }
        p.TEMPC.fill(-9999.0f);
    }
    int temp(int task, int k = 9999) {
        int ierr = -5;
        postvdx::POSTVDXTEMP(task, k, 2001, 6, 1, 0, 0, 0, ierr);
        return ierr;
    }
};

}  // namespace

// Every process reads the whole file and keeps the lines of its own units,
// however many lines come before them and however long they are; missing
// temperatures start from the boundaries.
TEST_F(PostTemperature, InitialFileGivesOwnUnitsTheirProfiles) {
    constexpr int kComp = 500;  // lines of more than 5120 characters
    units({7, 3}, kComp, 0.01f);
    std::string text = "unit and temperatures\n";
    for (int n : {1, 2, 3, 5, 6}) {
        text += std::to_string(n);
        for (int j = 1; j <= kComp; ++j) text += "," + std::to_string(n) + "." + std::to_string(j % 10);
        text += ",\n";
    }
    put("init_svattemp.inp", text);
    ASSERT_EQ(temp(0), 0);
    const auto& p = postvdxvar();
    EXPECT_FLOAT_EQ(p.TEMPC(2, 1), 3.1f);
    EXPECT_FLOAT_EQ(p.TEMPC(2, kComp), 3.0f);
    EXPECT_EQ(p.TEMPC(1, 1), -9999.0f) << "unit 7 has no line";
    auto& pm = postvdxvar();
    pm.TTOP_M(1) = 12.0f;
    pm.TBOT_M(1) = 4.0f;
    ASSERT_EQ(temp(1, 1), 0);
    EXPECT_EQ(p.TEMPC(1, 1), 12.0f);
    EXPECT_EQ(p.TEMPC(1, 2), 4.0f);
    EXPECT_EQ(p.TEMPC(1, kComp), 4.0f);
}

TEST_F(PostTemperature, ShortInitialLineStopsNamingFileAndRecord) {
    units({2}, 3, 0.1f);
    put("init_svattemp.inp", "header\n1,5,5,5\n2,6,6\n");
    const vesk_test::StopOutcome r = vesk_test::run_captured([&] { temp(0); });
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.message.find("init_svattemp.inp"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("record 3"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("fewer than 3 temperatures"), std::string::npos) << r.message;
}

// A profile of one compartment keeps both boundaries: between the surface
// at 10 and the bottom at 0 degrees, each half a compartment away, it
// settles at 5. The final state file holds it, and reads back.
TEST_F(PostTemperature, OneCompartmentFeelsBothBoundaries) {
    units({4}, 1, 0.2f);
    ASSERT_EQ(temp(0), 0);
    auto& p = postvdxvar();
    p.TTOP_M(1) = 10.0f;
    p.TBOT_M(1) = 0.0f;
    ASSERT_EQ(temp(1, 1), 0);
    EXPECT_EQ(p.TEMPC(1, 1), 10.0f);
    postvdx::pvdxdriver().DT = 1.0f;
    for (int step = 0; step < 200; ++step) ASSERT_EQ(temp(2, 1), 0);
    EXPECT_NEAR(p.TEMPC(1, 1), 5.0f, 1e-4f);
    EXPECT_NEAR(p.TEMPCOLD(1, 1), 5.0f, 1e-4f);
    fs::create_directories(dir_.dir() / "post" / "init");
    ASSERT_EQ(temp(3), 0);
    const std::vector<std::string> state = vesk_test::read_lines(dir_.dir() / "post" / "init" / "init_svattemp.out");
    ASSERT_EQ(state.size(), 2u);
    EXPECT_EQ(state[0], "         k,         1,");
    EXPECT_EQ(state[1], "         4,      5.00,");
    p.TEMPC.fill(-9999.0f);
    put("init_svattemp.inp", vesk_test::read_file(dir_.dir() / "post" / "init" / "init_svattemp.out"));
    ASSERT_EQ(temp(0), 0);
    EXPECT_EQ(p.TEMPC(1, 1), 5.0f);
}

// A uniform profile at both boundary temperatures stays as it is.
TEST_F(PostTemperature, UniformProfileAtTheBoundaryTemperatureStays) {
    units({1}, 4, 0.1f);
    auto& p = postvdxvar();
    ASSERT_EQ(temp(0), 0);
    p.TTOP_M(1) = p.TBOT_M(1) = 7.5f;
    ASSERT_EQ(temp(1, 1), 0);
    for (double dt : {1.0 / 288.0, 1.0, 30.0}) {
        postvdx::pvdxdriver().DT = static_cast<float>(dt);
        ASSERT_EQ(temp(2, 1), 0);
        for (int k = 1; k <= 4; ++k) EXPECT_NEAR(p.TEMPC(1, k), 7.5f, 1e-5f) << dt;
    }
}

// The volume fractions of a soil layer from its porosity, the shares of the
// mineral volume and the organic share of the solids' mass: the organic
// volume is the one whose mass at 1.4 against the minerals at 2.7 gives that
// share, all fractions fill the volume, and the dry bulk density is the mass
// of both.
TEST_F(PostTemperature, LayerFractionsKeepTheOrganicShareOfTheMass) {
    struct Case {
        float por, fmina, fminb, fclay, forg;
    };
    const Case cases[] = {
        {0.40f, 1.0f, 0.0f, 0.0f, 0.0f},   {0.45f, 0.5f, 0.2f, 0.3f, 0.05f},
        {0.80f, 0.6f, 0.0f, 0.4f, 0.60f}, {0.50f, 0.0f, 0.0f, 1.0f, 0.20f},
    };
    units({1}, 2, 0.1f);
    auto& p = postvdxvar();
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "porosity " << k.por << ", organic share " << k.forg);
        p.THETASLAY(1, 1) = k.por;
        p.FMINALAY(1, 1) = k.fmina;
        p.FMINBLAY(1, 1) = k.fminb;
        p.FCLAYLAY(1, 1) = k.fclay;
        p.FORGLAY(1, 1) = k.forg;
        int ierr = -5;
        const vesk_test::StopOutcome r =
            vesk_test::run_captured([&] { postvdx::POSTVDXTEMP(0, 1, 2001, 6, 1, 0, 0, 0, ierr); });
        ASSERT_FALSE(r.stopped);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(r.out.find("Problem with BD fractions"), std::string::npos) << r.out;
        const double o = p.VFORGLAY(1, 1), m = 1.0 - k.por - o;
        const double organic_mass = o * 1.4, mineral_mass = m * 2.7;
        EXPECT_NEAR(organic_mass / (organic_mass + mineral_mass), k.forg, 1e-6);
        EXPECT_NEAR(p.VFMINLAY(1, 1), (k.fmina + k.fminb) * m, 1e-6);
        EXPECT_NEAR(p.VFCLAYLAY(1, 1), k.fclay * m, 1e-6);
        EXPECT_NEAR(p.VFMINLAY(1, 1) + p.VFCLAYLAY(1, 1) + o + k.por, 1.0, 1e-6);
        EXPECT_NEAR(p.BDLAY(1, 1), organic_mass + mineral_mass, 1e-6);
    }
}
