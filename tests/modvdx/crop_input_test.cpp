// The crop input read through the keyword data-file library from the files
// of the coupled crop cases: what each vegetation type keeps in the
// parameter registry, what the unsaturated zone gets per vegetation type,
// the crop slots and the critical heads per soil unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "afgen.hpp"
#include "crop_units.hpp"
#include "cropreg.hpp"
#include "crop.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vesk_test::read_file;

std::string case_crop_file(const std::string& name) {
    return read_file(fs::path(VESK_TEST_DATA_DIR).parent_path().parent_path() / "models" / "crop" / name);
}

class CropInput : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    CropInput() : ScratchDir("crop_input"), here_(dir()) {
        crop_test::clear_crop_units();
        for (const char* f : {"fixed.crp", "arable.crp", "grass.crp"}) put(f, case_crop_file(f));
        // Vegetation type 1 table vegetation, 2 fixed, 3 arable with its
        // field work, 4 grassland; 5 listed with crop type 0.
        put("vg2crp_svat.inp",
            "2 'fixed.crp' 100.0 300.0 1 1\n3 'arable.crp' 100.0 300.0 2 2\n4 'grass.crp' 100.0 300.0 3 1\n"
            "5 'fixed.crp' 100.0 300.0 0 1\n");
        // Soil ABC has heads for types 1, 3 and 4 (its code written with
        // two characters for type 4); soil XY only for type 1.
        put("hcrit_svat.inp", "       ABC         1    -100.0    -100.0    -100.0    -100.0    -100.0\n"
                              "       ABC         3     -90.0     -95.0     -80.0     -70.0     -60.0\n"
                              "        AB         4     -91.0     -96.0     -81.0     -71.0     -61.0\n"
                              "        XY         1     -50.0     -50.0     -50.0     -50.0     -50.0\n");
        vdx::UNSATB_T& u = vdx::unsatb();
        saved_ = u;
        u.NSPU = 2;
        u.SPUCODE = {"ABC", "XY "};
        rzd_saved_ = vdx::vdx1var().RZDSV;
    }
    ~CropInput() override {
        vdx::unsatb() = saved_;
        vdx::vdx1var().RZDSV = rzd_saved_;
        crop_test::clear_crop_units();
    }

    // CORVALDF for six units of vegetation types 1 to 5 and 3 again, their
    // root zones 0.10 m but the arable unit 0.30 m.
    int read(int vegetation_mdl) {
        const int nunit = 6, nvg = 5;
        unit_vg.allocate(nunit);
        const int vgs[] = {1, 2, 3, 4, 5, 3};
        for (int k = 1; k <= nunit; ++k) unit_vg(k) = vgs[k - 1];
        vegmdl.allocate(nunit);
        auto& rz = vdx::vdx1var().RZDSV;
        rz.allocate(nunit);
        rz.fill(0.10f);
        rz(3) = 0.30f;
        for (auto* a : {&albedo, &rsc, &rsw, &kdif, &kdir}) {
            a->allocate(nvg);
            a->fill(-1.0f);
        }
        int ierr = 0;
        vdx::CORVALDF(vegetation_mdl, 0, nunit, nvg, unit_vg, vegmdl, albedo, rsc, rsw, kdif, kdir, ncropunit, ierr);
        return ierr;
    }

    vdx::CropIArr unit_vg, vegmdl;
    vdx::CropRArr albedo, rsc, rsw, kdif, kdir;
    int ncropunit = -1;

private:
    vesk_test::CurrentDir here_;
    vdx::UNSATB_T saved_;
    vesk::Array<float, 1> rzd_saved_;
};

// The parameters of each vegetation type come from its own crop file: the
// cumulative root density of the arable crop's rdctb (0,1, 0.5,1, 1,0),
// the germination coefficients of its field-work keys, the reference
// surface of a crop without heights (swcf 1), and every type keeps its
// own tables.
TEST_F(CropInput, EachVegetationTypeKeepsItsOwnCropFile) {
    ASSERT_EQ(read(2), 0);
    const vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();

    vdx::CORVALVGVARRCL(3, 2);
    const struct {
        double depth, cum;
    } cum[] = {{0.25, 0.333333}, {0.5, 0.666667}, {0.75, 0.916667}, {1.0, 1.0}};
    for (const auto& p : cum)
        EXPECT_NEAR(vdx::AFGEN(c.rdcumtb.data(), c.rdcumtb.size(), 202, p.depth), p.cum, 1e-6) << p.depth;
    // hdrygerm -500, hwetgerm -20, agerm 15, tsumemeopt 120.
    // The registry keeps them in 4 bytes.
    EXPECT_EQ(c.bgerm, static_cast<double>(static_cast<float>(15.0 * std::log10(500.0) - 120.0)));
    EXPECT_NEAR(c.bgerm, -79.5154, 1e-4);
    EXPECT_NEAR(c.cgerm, 139.515, 1e-3);
    EXPECT_EQ(c.initcrp, 2);

    // The fixed crop (swcf 1) transpires as the reference crop; its roots
    // come from its own rdtb and its rdctb is uniform.
    EXPECT_FLOAT_EQ(albedo(2), 0.23f);
    EXPECT_FLOAT_EQ(rsc(2), 70.0f);
    EXPECT_FLOAT_EQ(rsw(2), 0.0f);
    vdx::CORVALVGVARRCL(2, 1);
    EXPECT_NEAR(vdx::AFGEN(c.rdcumtb.data(), c.rdcumtb.size(), 202, 0.5), 0.5, 1e-6);
    EXPECT_EQ(c.rdtb[1], 10.0);
    EXPECT_EQ(c.rdtb[3], 30.0);
    // No salt threshold in a fixed crop file: none carries over.
    EXPECT_EQ(c.saltmax, 0.0);

    // After the grass file, the arable type still has its own tables.
    vdx::CORVALVGVARRCL(4, 3);
    EXPECT_NEAR(vdx::AFGEN(c.rdcumtb.data(), c.rdcumtb.size(), 202, 0.5), 0.5, 1e-6);
    vdx::CORVALVGVARRCL(3, 2);
    EXPECT_EQ(c.rdtb[1], 0.0);
    EXPECT_NEAR(vdx::AFGEN(c.rdcumtb.data(), c.rdcumtb.size(), 202, 0.5), 0.666667, 1e-6);

    // Table vegetation has no crop parameters for the unsaturated zone.
    EXPECT_FALSE(albedo(1) > -9999.0f);
    EXPECT_EQ(vdx::crop_type_of(5), 0);
}

// Units with a dynamic crop get slots in unit order and the vegetation
// model of the run; with vegetation_mdl 3 their root zone is at least
// 0.15 m, with 2 it stays.
TEST_F(CropInput, CropUnitsGetSlotsAndRootZones) {
    for (const int mdl : {2, 3}) {
        SCOPED_TRACE(mdl);
        ASSERT_EQ(read(mdl), 0);
        EXPECT_EQ(ncropunit, 4);
        const int slot[] = {0, 1, 2, 3, 0, 4}, want_mdl[] = {1, mdl, mdl, mdl, 1, mdl};
        for (int k = 1; k <= 6; ++k) {
            EXPECT_EQ(vdx::crop_slot_of(k), slot[k - 1]) << k;
            EXPECT_EQ(vegmdl(k), want_mdl[k - 1]) << k;
            if (slot[k - 1] > 0) {
                EXPECT_EQ(vdx::cropmap().unit_of_crop_slot(slot[k - 1]), k);
            }
        }
        const auto& rz = vdx::vdx1var().RZDSV;
        EXPECT_FLOAT_EQ(rz(1), 0.10f);
        EXPECT_FLOAT_EQ(rz(2), mdl == 3 ? 0.15f : 0.10f);
        EXPECT_FLOAT_EQ(rz(3), 0.30f);
        EXPECT_FLOAT_EQ(rz(5), 0.10f);
    }
}

// The critical heads of hcrit_svat.inp replace the crop file's where a
// record applies (a two-character code matches by its last two places);
// where none does the crop file's value stays.
TEST_F(CropInput, CriticalHeadsReplaceTheCropFileWhereGiven) {
    ASSERT_EQ(read(2), 0);
    const vdx::CROPINPUT_T& ci = vdx::cropinput();
    EXPECT_FLOAT_EQ(ci.hprep_soil_vg(1, 3), -90.0f);
    EXPECT_FLOAT_EQ(ci.hlossgrz_soil_vg(1, 4), -61.0f);
    EXPECT_FLOAT_EQ(ci.hprep_soil_vg(2, 1), -50.0f);
    EXPECT_FLOAT_EQ(ci.hprep_soil_vg(2, 3), -9999.0f);

    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    vdx::CORVALVGVARRCL(3, 2);
    const double file_hprep = c.hPrep, file_hsow = c.hSow;
    vdx::CORVALHCRIT(1, 3);
    EXPECT_EQ(c.hPrep, -90.0);
    EXPECT_EQ(c.hSow, -95.0);
    vdx::CORVALVGVARRCL(3, 2);
    vdx::CORVALHCRIT(2, 3);
    EXPECT_EQ(c.hPrep, file_hprep);
    EXPECT_EQ(c.hSow, file_hsow);
}

// Vegetation types 2 and 5 share fixed.crp, which the library parses once
// and keeps on a temporary file: once the list is read no such file is
// left in the working folder, and a value out of range names the crop file
// it came from, not only the key.
TEST_F(CropInput, TemporaryFilesGoAndARangeErrorNamesTheCropFile) {
    ASSERT_EQ(read(2), 0);
    for (const auto& e : fs::directory_iterator(dir()))
        EXPECT_NE(e.path().filename().string().rfind("RD$", 0), 0u) << e.path();

    std::string bad = case_crop_file("arable.crp");
    const std::size_t at = bad.find("rsc = 60.0");
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, 10, "rsc = -6.0");
    put("arable.crp", bad);
    const vesk_test::StopOutcome r = vesk_test::run_captured([&] { read(2); });
    ASSERT_TRUE(r.stopped);
    EXPECT_NE(r.out.find("Range error of identifier 'rsc'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("in data file arable.crp"), std::string::npos) << r.out;
}

}  // namespace
