// Saved state of the unsaturated zone: the in-memory copies of the coupled
// run's step repeat and the saved-state file a later run starts from, read
// back by the file's own reader and by column.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "uz_column.hpp"
#include "vdx1gwln.hpp"
#include "vdx1sav.hpp"

namespace {

class SavedState : public UzColumn {
protected:
    SavedState() : UzColumn(3) {
        auto& t = vdx::tvkvar();
        t.KMAP.allocate(3);
        for (int k = 1; k <= 3; ++k) t.KMAP(k) = t.EK(k) = k;
        auto& v = vdx::vdx1var();
        vdx::unsatb().PINCODE = 0.1234567f;
        for (int k = 1; k <= 3; ++k) {
            const float f = static_cast<float>(k);
            v.HGW(k) = 9.25f - 0.125f * f;
            v.IGW(k) = 3 + k;
            v.FIGW(k) = 0.25f * f;
            v.IROTSV(k) = k;
            v.SUMEA(k) = 0.0015f * f;
            v.SUMEP(k) = 0.0031f * f;
            v.TREL(k) = 0.875f;
            v.SPGIFT(k) = 0.02f;
            v.TSPRK(k) = 95.5f;
            v.VSPSWSUPST(k) = 1234.5f;
            v.RZDPRVSV(k) = 0.5f;
            v.DPRZOLD(k) = 0.4f;
            v.RZDACTSV(k) = 0.45f;
            v.RZDSTOSV(k) = 0.44f;
            for (int b = 1; b <= 3; ++b) {
                v.PHRZ(b, k) = -0.5f * static_cast<float>(b) - 0.1f * f;
                v.SSD(b, k) = -0.01f * static_cast<float>(b) * f;
                v.SBOXOLD(b, k) = -0.011f * static_cast<float>(b) * f;
            }
            v.SSD(3, 1) = -0.05f;
            v.SRZ(k) = v.SSD(1, k);
            v.SIC(k) = 0.0004f;
            v.SPD(k) = 0.003f * f;
            v.QINFDTGW(k) = 0.0021f;
            v.QGRVF(k) = -0.0007f * f;
            v.HGWGRVF(k) = 9.1f;
            v.DQGRVFDH(k) = -0.02f;
            v.EBS_OLD(k) = 0.0006f;
            v.TACT_OLD(k) = 0.0022f;
            v.VXMU(k) = 0.002f;
            v.USCLTHSV(k) = 1.0f;
            v.USCLKSV(k) = 1.5f;
            v.USCL3SV(k) = 1.0f;
            v.USCL5SV(k) = 2.0f;
        }
    }
    template <class A>
    static bool same_bytes(const A& a, const A& b) {
        return a.allocated() && b.allocated() && a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), sizeof(*a.data()) * static_cast<std::size_t>(a.size())) == 0;
    }
    // Runs F with the console lines kept from the test output; returns them.
    template <class F>
    static std::string quiet(F&& f) {
        testing::internal::CaptureStdout();
        try {
            f();
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> r;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) r.push_back(l);
        return r;
    }
};

TEST_F(SavedState, MemoryCopiesComeBackByteForByte) {
    auto& v = vdx::vdx1var();
    // The day's sums so far, which a restore within the day takes up again.
    const std::vector<vesk::Array<float, 1>*> day_sums{&v.TACT_DAY, &v.TPOT_DAY,    &v.TREL_DAY,  &v.TRELDRY_DAY,
                                                       &v.TRELWET_DAY, &v.TRELSALT_DAY, &v.RADSUMSV};
    for (std::size_t i = 0; i < day_sums.size(); ++i)
        for (int k = 1; k <= 3; ++k) (*day_sums[i])(k) = 0.001f * static_cast<float>(k) + static_cast<float>(i);
    quiet([&] { vdx::VDX1SAV(1, 0.0, "veskflux01"); });
    const vdx::VDX1VAR_T kept = v;
    // The step that is repeated changes the state, then goes back.
    for (auto* a : {&v.HGW, &v.SPGIFT, &v.SUMEA, &v.SPD, &v.SRZ, &v.QGRVF, &v.TACT_OLD, &v.FIGW})
        a->fill(-3.0f);
    for (auto* a : day_sums) a->fill(-3.0f);
    v.SSD.fill(-7.0f);
    v.PHRZ.fill(-9.0f);
    v.SBOXOLD.fill(-1.0f);
    v.IGW.fill(0);
    int ierr = 1;
    quiet([&] { vdx::VDX1INISAV(3, v.ISVACT, vdx::tvkctrl().LUNINFO, 1, ierr); });
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(same_bytes(v.HGW, kept.HGW));
    EXPECT_TRUE(same_bytes(v.SPGIFT, kept.SPGIFT));
    EXPECT_TRUE(same_bytes(v.SUMEA, kept.SUMEA));
    EXPECT_TRUE(same_bytes(v.SPD, kept.SPD));
    EXPECT_TRUE(same_bytes(v.SRZ, kept.SRZ));
    EXPECT_TRUE(same_bytes(v.SSD, kept.SSD));
    EXPECT_TRUE(same_bytes(v.PHRZ, kept.PHRZ));
    EXPECT_TRUE(same_bytes(v.SBOXOLD, kept.SBOXOLD));
    EXPECT_TRUE(same_bytes(v.QGRVF, kept.QGRVF));
    EXPECT_TRUE(same_bytes(v.TACT_OLD, kept.TACT_OLD));
    EXPECT_TRUE(same_bytes(v.IGW, kept.IGW));
    EXPECT_TRUE(same_bytes(v.FIGW, kept.FIGW));
    EXPECT_TRUE(same_bytes(v.TACT_DAY, kept.TACT_DAY));
    EXPECT_TRUE(same_bytes(v.TPOT_DAY, kept.TPOT_DAY));
    EXPECT_TRUE(same_bytes(v.TREL_DAY, kept.TREL_DAY));
    EXPECT_TRUE(same_bytes(v.TRELDRY_DAY, kept.TRELDRY_DAY));
    EXPECT_TRUE(same_bytes(v.TRELWET_DAY, kept.TRELWET_DAY));
    EXPECT_TRUE(same_bytes(v.TRELSALT_DAY, kept.TRELSALT_DAY));
    EXPECT_TRUE(same_bytes(v.RADSUMSV, kept.RADSUMSV));
    for (int k = 1; k <= 3; ++k) {
        // Derived on restore: the depth, the previous-step copies, the
        // column storage and the ponding split at the micro-relief.
        EXPECT_FLOAT_EQ(v.DPGWSV(k), v.SURFLSV(k) - v.HGW(k));
        EXPECT_EQ(v.HGWOLD(k), v.HGW(k));
        EXPECT_EQ(v.QINF_OLD(k), v.QINFDTGW(k));
        EXPECT_FLOAT_EQ(v.SUZ(k), v.SSD(1, k) + v.SSD(2, k) + v.SSD(3, k));
        EXPECT_FLOAT_EQ(v.SPDMIC(k), std::min(v.SPD(k), 0.002f));
        EXPECT_FLOAT_EQ(v.SPDMAC(k), v.SPD(k) - v.SPDMIC(k));
        EXPECT_FLOAT_EQ(vdx::VDX1PHPOS(v.IPRZ(1, k), v.FIPRZ(1, k)), v.PHRZ(1, k));
    }
    // A second restore goes back to the same state again.
    v.HGW.fill(1.0f);
    quiet([&] { vdx::VDX1INISAV(3, v.ISVACT, vdx::tvkctrl().LUNINFO, 1, ierr); });
    EXPECT_TRUE(same_bytes(v.HGW, kept.HGW));
}

TEST_F(SavedState, ExtendedCopiesKeepTheSavedDepth) {
    auto& v = vdx::vdx1var();
    v.DPGWSV.fill(0.77f);
    v.SUZ.fill(-0.5f);
    quiet([&] { vdx::VDX1SAV(2, 0.0, "veskflux01"); });
    v.DPGWSV.fill(0.1f);
    v.SUZ.fill(0.0f);
    int ierr = 1;
    quiet([&] { vdx::VDX1INISAV(3, v.ISVACT, vdx::tvkctrl().LUNINFO, 2, ierr); });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v.DPGWSV(2), 0.77f);  // option 2 keeps it, option 1 would rebuild it
    EXPECT_EQ(v.SUZ(3), -0.5f);
}

TEST_F(SavedState, FileLayoutReadsBackToTheSameBytes) {
    auto& v = vdx::vdx1var();
    vdx::tvkvar().KMAP(2) = 0;  // another process's SVAT: no record
    quiet([&] { vdx::VDX1SAV(0, 45.25, "veskflux01"); });
    const std::string first = get("vdx/init/init_svat.out");
    const auto rec = lines(first);
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0], "Saved_State,   tdac=  45.2500000,   version=veskflux01, unsacode=0.1234567");
    // SVAT 1: number, level, rotation step and level row in their columns;
    // 26 + 3 x 3 values of 15 columns after column 40.
    EXPECT_EQ(rec[1].substr(0, 10), "         1");
    EXPECT_EQ(rec[1].substr(10, 15), "   9.125000    ");
    EXPECT_EQ(rec[1].substr(25, 15), "         1    4");
    EXPECT_EQ(rec[1].size(), 40u + 15u * (23 + 9));
    EXPECT_EQ(rec[2].substr(0, 10), "         3");
    // The storage of box 3 of SVAT 1 (-0.05) goes out with its sign turned.
    const auto value = [&](const std::string& r, int n) { return r.substr(25 + 15 * n, 15); };
    EXPECT_EQ(value(rec[1], 14 + 2 * 3), "  0.5000000E-01");
    EXPECT_EQ(value(rec[1], 13), " -0.6000000    ");  // pressure head of box 1
    EXPECT_EQ(value(rec[1], 23 + 3 * 3), "  0.2200000E-02");  // TACT_OLD
    // The constants between the values: the box-inversion flag (false)
    // after the level row's four values, and a conductivity per box, none
    // known, between QINFDTGW and QGRVF.
    EXPECT_EQ(value(rec[1], 5), "   0.000000    ");
    EXPECT_EQ(value(rec[1], 24), "  0.2100000E-02");  // QINFDTGW
    for (int b = 0; b < 3; ++b) EXPECT_EQ(value(rec[1], 25 + b), "  -9999.000    ") << "box " << b + 1;
    EXPECT_EQ(value(rec[1], 28), " -0.7000000E-03");  // QGRVF
    EXPECT_EQ(get("vdx/info/uscl_svat.out").substr(0, 42), "             1.000   1.500   1.000   2.000");

    // A later run starts from it: the same state is written again.
    const vdx::VDX1VAR_T written = v;
    for (auto* a : {&v.HGW, &v.SPGIFT, &v.SUMEA, &v.SPD, &v.SRZ, &v.TSPRK, &v.EBS_OLD}) a->fill(0.0f);
    v.SSD.fill(0.0f);
    v.SBOXOLD.fill(0.0f);
    v.PHRZ.fill(0.0f);
    put("init_svat.inp", first);
    int ierr = 1;
    quiet([&] { vdx::VDX1RDSAV("init_svat.inp", 45.25, 45.25 + 10.0 * 365.0, "veskflux02", vdx::tvkctrl().LUNINFO, ierr); });
    ASSERT_EQ(ierr, 0) << log();
    EXPECT_EQ(v.SPD(1), written.SPD(1));
    EXPECT_EQ(v.SSD(3, 1), -0.05f);
    EXPECT_EQ(v.TSPRK(3), written.TSPRK(3));
    EXPECT_EQ(v.HGW(2), 0.0f);  // not in the file
    EXPECT_FLOAT_EQ(v.DPGWSV(1), v.SURFLSV(1) - v.HGW(1));
    quiet([&] { vdx::VDX1SAV(0, 45.25, "veskflux01"); });
    EXPECT_EQ(get("vdx/init/init_svat.out"), first);
}

TEST_F(SavedState, HeaderThatDoesNotFitTheRunIsRefused) {
    struct Case {
        double td_begin;
        const char* version;
        float pincode;
        int ierr;
        const char* text;
    };
    const Case cases[] = {
        {45.25, "veskflux01", 0.1234567f, 0, ""},
        {45.25 + 0.9e-5, "vesk_other", 0.1234567f, 0, ""},  // four characters of the tag count
        {45.26, "veskflux01", 0.1234567f, -1, "is not the same as starting time of simulation"},
        {45.25, "vask", 0.1234567f, -1, "TERVIK version tag of init_svat.inp file is not"},
        {45.25, "veskflux01", 0.2f, -1, "Database pincode of init_svat.inp file is not"},
    };
    quiet([&] { vdx::VDX1SAV(0, 45.25, "veskflux01"); });
    put("init_svat.inp", get("vdx/init/init_svat.out"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        open_log();
        vdx::unsatb().PINCODE = c.pincode;
        int ierr = 1;
        quiet([&] { vdx::VDX1RDSAV("init_svat.inp", c.td_begin, 100.0, c.version, vdx::tvkctrl().LUNINFO, ierr); });
        EXPECT_EQ(ierr, c.ierr);
        if (c.ierr != 0) {
            EXPECT_NE(get("info_sim.out").find(c.text), std::string::npos);
        }
    }
    // A file from a database of code 0 fits any database.
    std::string head = get("vdx/init/init_svat.out");
    head.replace(65, 9, "0.0000000");
    put("init_svat.inp", head);
    int ierr = 1;
    quiet([&] { vdx::VDX1RDSAV("init_svat.inp", 45.25, 90.0, "veskflux01", vdx::tvkctrl().LUNINFO, ierr); });
    EXPECT_EQ(ierr, 0);
    // A gift that would have started after the present time is dropped.
    EXPECT_EQ(vdx::vdx1var().TSPRK(1), -1.0e6f);
}

TEST_F(SavedState, FileNamesFollowTheTask) {
    const std::string out = quiet([&] {
        vdx::VDX1SAV(-1, 1.0, "veskflux01");
        vdx::VDX1SAV(-3, 3.0, "veskflux01");
        vdx::VDX1SAV(vdx::VDX1SAV_FIRSTSTEP, 1.0, "veskflux01");
        vdx::VDX1SAV(-2004, 0.0, "veskflux01");
    });
    for (const char* f : {"vdx/init/init_svat_idtgw2.out", "vdx/init/init_svat_0003.out",
                          "vdx/init/init_svat_0001.out", "vdx/init/init_svat_2004.out"})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_EQ(get("init_sav.txt"), "2004\n");
    EXPECT_FALSE(std::filesystem::exists("vdx/info/uscl_svat.out"));
    EXPECT_NE(out.find(" vdx1sav_begin\n"), std::string::npos);
}

}  // namespace

namespace {

// The ponding of a restored column is the groundwater's share when the
// level stands above the surface and the top system's otherwise; either
// fills the micro-relief (2 mm) first, and the step after the restore
// starts from it without a change.
TEST_F(SavedState, RestoredPondingFollowsTheLevelAgainstTheSurface) {
    auto& v = vdx::vdx1var();
    struct Case {
        int k;
        float hgw;                // the surface lies at 10 m
        float gw, top, mic, mac;  // ponding parts (m)
    };
    const Case cases[] = {
        {1, 10.01f, 0.01f, 0.0f, 0.002f, 0.008f},  // 1 cm of groundwater above the surface
        {2, 10.0f, 0.0f, 0.006f, 0.002f, 0.004f},  // level at the surface: the top system's 6 mm
        {3, 9.0f, 0.0f, 0.009f, 0.002f, 0.007f},   // level below the surface
    };
    for (const Case& c : cases) v.HGW(c.k) = c.hgw;
    quiet([&] { vdx::VDX1SAV(1, 0.0, "veskflux01"); });
    for (auto* a : {&v.SPONDGW, &v.SPONDTOP, &v.SPDMIC, &v.SPDMAC, &v.SPDMICOLDDTGW, &v.SPDMACOLDDTGW})
        a->fill(-1.0f);
    int ierr = 1;
    quiet([&] { vdx::VDX1INISAV(3, v.ISVACT, vdx::tvkctrl().LUNINFO, 1, ierr); });
    ASSERT_EQ(ierr, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_NEAR(v.SPONDGW(c.k), c.gw, 1e-6f);
        EXPECT_NEAR(v.SPONDTOP(c.k), c.top, 1e-6f);
        EXPECT_NEAR(v.SPDMIC(c.k), c.mic, 1e-6f);
        EXPECT_NEAR(v.SPDMAC(c.k), c.mac, 1e-6f);
        EXPECT_EQ(v.SPDMICOLDDTGW(c.k), v.SPDMIC(c.k));
        EXPECT_EQ(v.SPDMACOLDDTGW(c.k), v.SPDMAC(c.k));
    }
}

}  // namespace

namespace {

// A run that starts from a saved-state file takes the previous-step storage
// of the file as the start of its first step's storage change in box 1,
// not the storage it holds now.
TEST_F(SavedState, ReadStateKeepsThePreviousStorageOfTheTopBox) {
    auto& v = vdx::vdx1var();
    const vdx::VDX1VAR_T written = v;
    quiet([&] { vdx::VDX1SAV(0, 45.25, "veskflux01"); });
    put("init_svat.inp", get("vdx/init/init_svat.out"));
    v.SRZ_OLD.fill(0.0f);
    v.SBOXOLD.fill(0.0f);
    int ierr = 1;
    quiet([&] { vdx::VDX1RDSAV("init_svat.inp", 45.25, 100.0, "veskflux01", vdx::tvkctrl().LUNINFO, ierr); });
    ASSERT_EQ(ierr, 0) << log();
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(v.SRZ_OLD(k), written.SBOXOLD(1, k));
        EXPECT_FLOAT_EQ(v.SRZ(k), written.SSD(1, k));
        EXPECT_NE(v.SRZ_OLD(k), v.SRZ(k));
    }
}

}  // namespace
