// Grids by depth: the layer table comp_post_vgf.csv, the thickness-weighted
// layer values in each unit's cell and the rasters written per date; and the
// solute model's driver, whose model is not there yet.
#include <gtest/gtest.h>

#include <cmath>

#include "dekanto.hpp"
#include "post_fixture.hpp"
#include "vesk_test_support.hpp"
#include "vesk_vgf_lib.hpp"

namespace {

namespace fs = std::filesystem;

// One unit (number 1) in the one cell of a 100 m grid, two compartments of
// 0.1 and 0.2 m holding moisture 0.30 and 0.20 and pressure heads -1 and
// -2 m.
class PostGrids : public PostDir {
protected:
    PostGrids() {
        vdx::tvkvar().NUK = 1;
        auto& p = postvdx::postvdxvar();
        auto& sel = postvdx::pvdxselect();
        p.NUKP = 1;
        p.NCP = 2;
        p.DZAGG.allocate({0, 2});
        p.DZAGG(1) = 0.1f;
        p.DZAGG(2) = 0.2f;
        int ierr = 0;
        postvdx::POSTVDX1AL(ierr);
        EXPECT_EQ(ierr, 0);
        p.THETAAGG(1, 1) = 0.30;
        p.THETAAGG(1, 2) = 0.20;
        p.HAGG(1, 1) = -1.0f;
        p.HAGG(1, 2) = -2.0f;
        sel.EM.allocate(1);
        sel.EM(1) = 1;
        sel.MISON.allocate(1);
        sel.MISON(1) = 1;
        sel.PVDX_VGF_IXE.allocate({0, 1});
        sel.PVDX_VGF_IYE.allocate({0, 1});
        sel.PVDX_VGF_IXE(1) = sel.PVDX_VGF_IYE(1) = 1;
        sel.VGFNCOL = sel.VGFNROW = 1;
        sel.VGFSX.allocate(1);
        sel.VGFSY.allocate(1);
        sel.VGFSX(1) = sel.VGFSY(1) = 100.0;
        sel.VGFNODATA = -9999.0;
        sel.PVDX_VGF_VARIXIY.allocate(1, 1);
    }
    int vgf(int task) {
        int ierr = -5;
        postvdx::POSTVDX_VGF(task, 2001, 3, 1, 0, 0, 0, 1, ierr);
        return ierr;
    }
    double value(const fs::path& file) {
        VESK_VGF::VGFOBJECT v;
        VESK_VGF::VGFNULLIFY(v);
        EXPECT_TRUE(fs::exists(file)) << file;
        if (!fs::exists(file) || !VESK_VGF::VGFREAD(v, file.string(), 1)) return std::nan("");
        const double x = v.X(1, 1);
        VESK_VGF::VGFDEALLOCATEX(v);
        return x;
    }
};

}  // namespace

// A layer of 0.1 m at 0.30 over 0.2 m at 0.20 holds 0.233333; the pressure
// heads are written too when only they are asked for, in metres.
TEST_F(PostGrids, LayerMeansInEachUnitsCell) {
    auto& s = postvdx::postvdxswitch();
    s.VGF_PHEAD = true;
    s.VGF_PHEAD_PER = s.VGF_PHEAD_PER_LB = 1;
    put("comp_post_vgf.csv", "layer,dz,z\n1,0.3,0\n");
    ASSERT_EQ(vgf(1), 0);
    EXPECT_FALSE(fs::exists(dir_.dir() / "post_theta_0001"));
    ASSERT_EQ(vgf(2), 0);
    const fs::path head = dir_.dir() / "post_phead_0001" / "post_phead_0001_20010301.VGF";
    EXPECT_NEAR(value(head), (-1.0 * 0.1 - 2.0 * 0.2) / 0.3, 1e-6);
    EXPECT_NE(vesk_test::read_file(head).find("Units:m"), std::string::npos);

    s.VGF_THETA = true;
    s.VGF_THETA_PER = s.VGF_THETA_PER_LB = 1;
    ASSERT_EQ(vgf(1), 0);
    ASSERT_EQ(vgf(2), 0);
    const fs::path theta = dir_.dir() / "post_theta_0001" / "post_theta_0001_20010301.VGF";
    EXPECT_NEAR(value(theta), 0.233333, 1e-6);
    EXPECT_NE(vesk_test::read_file(theta).find("Parameter:.\\post_theta_0001\r\nUnits:m3.m-3"), std::string::npos);
    // A unit that is not processed leaves its cell at no-data.
    postvdx::pvdxselect().MISON(1) = 0;
    ASSERT_EQ(vgf(2), 0);
    EXPECT_EQ(value(theta), -9999.0);
}

TEST_F(PostGrids, LayerTablesThatDoNotFitStopTheSetup) {
    auto& s = postvdx::postvdxswitch();
    s.VGF_THETA = true;
    s.VGF_THETA_PER = 2;
    s.VGF_THETA_PER_LB = 1;
    struct Case {
        const char* what;
        std::string table;
        const char* says;
    };
    const std::vector<Case> cases{
        {"layers beyond the table", "h\n1,0.3,0\n",
         " The grid layers 1 to 2 of para_post.inp lie beyond the 1 layers of comp_post_vgf.csv"},
        {"a bottom inside a compartment", "h\n1,0.15,0\n2,0.15,0\n", " Comp_post_vgf.inp not agregation of comp_post"},
        {"a profile left over", "h\n1,0.1,0\n", " Comp_post_vgf.inp not agregation of comp_post"},
        {"a layer of no thickness", "h\n1,0.1,0\n2,0.0,0\n3,0.2,0\n", " Comp_post_vgf.inp not agregation of comp_post"},
        {"a blank line", "h\n1,0.1,0\n\n2,0.2,0\n", " Error in file comp_post_vgf.csv, record 3: a blank line"},
        {"two values", "h\n1,0.1\n2,0.2,0\n", " Error in file comp_post_vgf.csv, record 2: three values expected"},
        {"no file", "", "Missing file comp_post_vgf.csv needed for vgf output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(dir_.dir() / "comp_post_vgf.csv", ec);
        if (!c.table.empty()) put("comp_post_vgf.csv", c.table);
        int ierr = 0;
        const vesk_test::StopOutcome r = vesk_test::run_captured([&] { ierr = vgf(1); });
        EXPECT_FALSE(r.stopped) << r.message;
        EXPECT_EQ(ierr, -1);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// The solute model's driver does nothing for a task it does not know;
// set-up reads the number of solute compartments, and then finds no solute
// model to drive.
TEST_F(PostGrids, SoluteDriverWithoutTheSoluteModel) {
    int ierr = -5;
    for (int task : {0, 2, 4}) {
        postvdx::DEKANTO(task, 9999, 9999, false, 2001, 1, 1, 0, 0, 0, ierr);
        EXPECT_EQ(ierr, 0) << task;
    }
    postvdx::DEKANTO(-1, 9999, 9999, false, 2001, 1, 1, 0, 0, 0, ierr);
    EXPECT_EQ(ierr, 0) << "nothing to restore";
    struct Case {
        const char* what;
        std::string file;
        const char* says;
    };
    for (const Case& c : {Case{"no file", "", " Cannot open solute_param_ranges.inp, needed for Dekanto"},
                          Case{"no number", "many\n", " Error in file solute_param_ranges.inp, record 1"},
                          Case{"a number", "12 compartments\n", " The solute model Dekanto is not available"}}) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(dir_.dir() / "solute_param_ranges.inp", ec);
        if (!c.file.empty()) put("solute_param_ranges.inp", c.file);
        const vesk_test::StopOutcome r =
            vesk_test::run_captured([&] { postvdx::DEKANTO(1, 9999, 9999, false, 2001, 1, 1, 0, 0, 0, ierr); });
        EXPECT_EQ(ierr, -1);
        EXPECT_NE(post_log().find(c.says), std::string::npos) << post_log();
    }
    EXPECT_EQ(postvdx::DEKANTO_NUCP(), 12);
}
