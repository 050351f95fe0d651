// Period rasters of the unsaturated-zone model: the grid clipped to the
// SVATs' cells, area shares, folders, and the area, value, volume and crop
// rasters read back with the raster library.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "keytab.hpp"
#include "prnvgf.hpp"
#include "readnx.hpp"
#include "readsel.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"
#include "vesk_vgf_lib.hpp"

using namespace vdx;
namespace fs = std::filesystem;

namespace {

// Drives the raster output from key selection to finished files and checks what lands on disk. The
// fixture fills the shared global state with a small grid and its SVATs; select() then loads a key
// table and key_setup() runs PRNVGFKEY, which clips the grid, forms the area shares and makes the
// folders. That order matters, because the writers called afterwards (PRNVGF, PRNVGFWRITE,
// PRNVGFPERBDA, PRNVGFCROP) build on the clipped grid, shares and folders. Files are found by
// relative name and read back through read(), so values are checked as stored.
constexpr double kNoData = -9999.0;

// Four local SVATs (numbers 1..4) and one of another process (5):
//   1, 2  row 3, column 5, layer 1, areas 100 and 300; 1 grows crops
//   3     row 4, column 7, layer 0, area 50
//   4     row 0: in no cell
//   5     not local
// The box is columns 5..7 and rows 3..4 of a 10 x 8 grid of 25 m cells.
class UzRasters : public VdxDir {
protected:
    UzRasters() {
        auto& tv = tvkvar();
        tv.NXKREC = 5;
        tv.NXK = tv.NUK = 4;
        int ierr = 0;
        TVKALLOC(4, 5, ierr);
        // Five numbers but four local SVATs: number 5 gets no local index below, which is what
        // makes it belong to another process.
        tv.KMAP.allocate(5);
        tv.EK.allocate(4);
        for (int k = 1; k <= 4; ++k) {
            tv.KMAP(k) = k;
            tv.EK(k) = k;
        }
        unsatb() = UNSATB_T{};
        // The period test fills DECSPER for boxes 1 and 2, so two boxes are needed.
        unsatb().NBOX = 2;
        VDX1AL(0, ierr);
        auto& x = vdx1var();
        const float area[] = {100.0f, 300.0f, 50.0f, 70.0f};
        const int lay[] = {1, 1, 0, 1};
        for (int k = 1; k <= 4; ++k) {
            x.AREASV(k) = area[k - 1];
            x.LAYSV(k) = lay[k - 1];
            // An infiltration capacity above zero is what gives a SVAT a place in the crop
            // rasters, so SVAT 1 alone qualifies.
            x.QINFSV(k) = k == 1 ? 0.01f : 0.0f;
        }
        auto& c = tvkctrl();
        c.VGF_PER = 1;
        c.VGFNCOL = 10;
        c.VGFNROW = 8;
        c.VGFSX.allocate(1);
        c.VGFSX(1) = 25.0;
        c.VGFSY.allocate(1);
        c.VGFSY(1) = 25.0;
        c.VGFXMIN = 1000.0;
        c.VGFYMIN = 2000.0;
        c.VGFNODATA = kNoData;
        // A step of a whole day gives raster names that end in the date, here 20010405, without a
        // time.
        c.DTGW = 1.0;
        c.IYEAROUT = 2001;
        c.IMONTH = 4;
        c.IDAYMON = 5;
        c.IHOUR = 24;
        // These tables are global and outlive a test, so selections and folders left by an earlier
        // test must be cleared here.
        prnvgf() = PRNVGF_T{};
        keytab() = KEYTAB_T{};
        // Each record holds SVAT number, row and column in fields ten characters wide. SVAT 5 sits
        // in the far corner (row 8, column 10), so the clipped window would stretch to columns
        // 5..10 and rows 3..8 if it were counted by mistake.
        put("vgf_svat.inp", "         1         3         5\n         2         3         5\n"
                            "         3         4         7\n         4         0         0\n"
                            "         5         8        10\n");
    }
    // Key table with the given selections (name, value); the others 0.
    void select(std::initializer_list<std::pair<const char*, int>> sel) {
        // Writes the selection as a file and loads it with READSELSVAT, so the real reader fills
        // the key table. Must run before key_setup(), which takes its folders from that table.
        std::string text;
        for (const auto& [n, v] : sel) {
            std::string l = n;
            // The name is padded to 19 characters and the value follows: "Hgw" becomes three
            // letters, 16 blanks and "1".
            l.resize(19, ' ');
            text += l + std::to_string(v) + "\n";
        }
        // An empty selection still gets one record, a name with value 0, so that the file is not
        // empty.
        if (sel.size() == 0) text = "none               0\n";
        put("sel_key_svat_per.inp", text);
        bool ex = false;
        int ierr = 0;
        READSELSVAT(ex, ierr);
        ASSERT_EQ(ierr, 0);
    }
    // Returns the 1-based position PRNVGF and PRNVGFWRITE expect, or 0 for an unknown name. Stored
    // names are blank-padded to 15 characters, so the argument is padded likewise before
    // comparing.
    int key(const std::string& name) {
        std::string k = name;
        k.resize(15, ' ');
        for (int i = 0; i < keytab().NKEYVAR; ++i)
            if (keytab().KEYVAR[static_cast<std::size_t>(i)] == k) return i + 1;
        return 0;
    }
    // A missing or unreadable file fails the test without ending it, since ASSERT macros cannot be
    // used in a function that returns a value. The object then comes back without data, so callers
    // should check X.allocated() before indexing where a missing raster is plausible.
    static VESK_VGF::VGFOBJECT read(const std::string& f) {
        VESK_VGF::VGFOBJECT r;
        EXPECT_TRUE(fs::exists(f)) << f;
        if (fs::exists(f)) {
            EXPECT_TRUE(VESK_VGF::VGFREAD(r, f, 1));
        }
        return r;
    }
    // The comment is stored in pieces of four characters, joined here into one string; a raster
    // without a comment gives an empty string.
    static std::string comment(const VESK_VGF::VGFOBJECT& r) {
        std::string s;
        if (!r.COMMENT.allocated()) return s;
        for (int i = 1; i <= r.COMMENT.size(); ++i) s.append(r.COMMENT(i).data(), 4);
        return s;
    }
    // PRNVGFKEY reports bad input by stopping the program, so it runs captured: the outcome tells
    // whether it stopped and what it printed.
    vesk_test::StopOutcome key_setup() {
        return vesk_test::run_captured([] { PRNVGFKEY(); });
    }
};

TEST_F(UzRasters, GridIsClippedToTheCellsOfTheSvats) {
    select({{"Hgw", 1}});
    ASSERT_FALSE(key_setup().stopped);
    const auto& c = tvkctrl();
    const auto& g = prnvgf();
    EXPECT_EQ(c.VGFNCOL, 3);
    EXPECT_EQ(c.VGFNROW, 2);
    EXPECT_DOUBLE_EQ(c.VGFXMIN, 1000.0 + 4 * 25.0);
    // Rows count from the top, so the lower edge rises by the rows below the window: rows 5 to 8
    // at 25 m move it from 2000 to 2100.
    EXPECT_DOUBLE_EQ(c.VGFYMIN, 2000.0 + (8 - 4) * 25.0);
    // Cell indices count within the clipped window: old column 5 becomes 1 and old row 3 becomes
    // 1.
    EXPECT_EQ(g.VGF_IXE(1), 1);
    EXPECT_EQ(g.VGF_IYE(1), 1);
    EXPECT_EQ(g.VGF_IXE(3), 3);
    EXPECT_EQ(g.VGF_IYE(3), 2);
    EXPECT_EQ(g.VGF_IYE(4), 0);
    EXPECT_EQ(g.VGF_IYE(5), 0) << "a SVAT of another process is left out";
    EXPECT_NE(g.VGF_CRPE(1), 0);
    EXPECT_EQ(g.VGF_CRPE(2), 0) << "no infiltration capacity: no crop raster";
    // SVATs 1 and 2 share this cell, 100 + 300 m2; the shares below are 100/400 and 300/400.
    EXPECT_FLOAT_EQ(g.VGF_AREA(1, 1, 1), 400.0f);
    EXPECT_FLOAT_EQ(g.VGF_AREA(3, 2, 0), 50.0f);
    // The crop area counts SVAT 1 alone, which therefore has a crop share of 1 although its share
    // of the whole cell is 0.25.
    EXPECT_FLOAT_EQ(g.VGF_AREAC(1, 1, 1), 100.0f);
    EXPECT_FLOAT_EQ(g.VGF_FRAC(1), 0.25f);
    EXPECT_FLOAT_EQ(g.VGF_FRAC(2), 0.75f);
    EXPECT_FLOAT_EQ(g.VGF_FRAC(3), 1.0f);
    EXPECT_FLOAT_EQ(g.VGF_FRAC(4), 0.0f);
    EXPECT_FLOAT_EQ(g.VGF_FRACC(1), 1.0f);
}

TEST_F(UzRasters, NonUniformWidthsAreTakenOverFromTheOldColumns) {
    auto& c = tvkctrl();
    c.VGFSX.allocate(10);
    // Every width differs, so a window shifted by one column or row would show up in the sums and
    // copied widths below.
    for (int i = 1; i <= 10; ++i) c.VGFSX(i) = i;
    c.VGFSY.allocate(8);
    for (int i = 1; i <= 8; ++i) c.VGFSY(i) = 10.0 * i;
    select({{"Hgw", 1}});
    ASSERT_FALSE(key_setup().stopped);
    EXPECT_DOUBLE_EQ(c.VGFXMIN, 1000.0 + 1 + 2 + 3 + 4);
    // The rows below the window, 5 to 8, add 260 to the lower edge, while the left edge gains
    // columns 1 to 4, which is 10.
    EXPECT_DOUBLE_EQ(c.VGFYMIN, 2000.0 + 50 + 60 + 70 + 80);
    EXPECT_DOUBLE_EQ(c.VGFSX(1), 5.0);
    EXPECT_DOUBLE_EQ(c.VGFSX(3), 7.0);
    EXPECT_DOUBLE_EQ(c.VGFSY(1), 30.0);
    EXPECT_DOUBLE_EQ(c.VGFSY(2), 40.0);
    // The area raster carries the clipped widths.
    const auto r = read("vdx_Hgw/area_L1.VGF");
    EXPECT_EQ(r.NCOL, 3);
    EXPECT_NEAR(r.XMIN, 1010.0, 1e-6);
    EXPECT_NEAR(r.XMAX, 1010.0 + 5 + 6 + 7, 1e-6);
    EXPECT_NEAR(r.YMIN, 2260.0, 1e-6);
}

TEST_F(UzRasters, StartUpStopsOnBadInput) {
    struct Case {
        std::string file, expect;
    };
    // The grid has 8 rows and 10 columns, so row 9 and column 11 are just outside. Row 0 means "in
    // no cell" and is valid, hence the row message says below 0 but the column message below 1.
    // The two-record case shows that the record number is the place in the file, not the SVAT
    // number.
    const Case cases[] = {
        {"", " File vgf_svat.inp needed for vgf_par=1"},
        {"         1         9         5\n", " vgf-ROW-id of svat=          1 is greater than vgf_nrow"},
        {"         1         3        11\n", " vgf-COL-id of svat=          1 is greater than vgf_ncol"},
        // Below the grid: the window of the rasters would start before it.
        {"         1         3         0\n",
         " vgf-COL-id of svat=          1 is below 1 in a row of the grid, in vgf_svat.inp, record 1"},
        {"         2         3         5\n         1         3        -4\n",
         " vgf-COL-id of svat=          1 is below 1 in a row of the grid, in vgf_svat.inp, record 2"},
        {"         1        -2         5\n", " vgf-ROW-id of svat=          1 is below 0, in vgf_svat.inp, record 1"},
    };
    select({{"Hgw", 1}});
    for (const auto& cs : cases) {
        fs::remove("vgf_svat.inp");
        if (!cs.file.empty()) put("vgf_svat.inp", cs.file);
        const auto s = key_setup();
        EXPECT_TRUE(s.stopped) << cs.expect;
        EXPECT_NE(s.out.find(cs.expect), std::string::npos) << s.out;
    }
    // A SVAT without infiltration capacity is not checked against the grid.
    fs::remove("vgf_svat.inp");
    put("vgf_svat.inp", "         2         3        11\n         1         3         5\n");
    EXPECT_FALSE(key_setup().stopped);
}

TEST_F(UzRasters, FoldersAndAreaRastersFollowTheSelection) {
    // The value picks the kinds of raster: 1 the value folder, 2 the volume folder with suffix m3,
    // 3 both, 0 none.
    select({{"Hgw", 1}, {"qinf", 2}, {"Pm", 3}, {"Hpd", 0}});
    ASSERT_FALSE(key_setup().stopped);
    EXPECT_TRUE(fs::is_directory("vdx_Hgw"));
    EXPECT_FALSE(fs::exists("vdx_Hgwm3"));
    EXPECT_FALSE(fs::exists("vdx_qinf"));
    EXPECT_TRUE(fs::is_directory("vdx_qinfm3"));
    EXPECT_TRUE(fs::is_directory("bdgPm")) << "water-balance variables go to bdg folders";
    EXPECT_TRUE(fs::is_directory("bdgPmm3"));
    EXPECT_FALSE(fs::exists("vdx_Hpd"));
    // VGF_DIR counts from 0 and key() from 1, hence the shift.
    EXPECT_EQ(prnvgf().VGF_DIR[static_cast<std::size_t>(key("Pm") - 1)], "./bdgPm");

    const auto a = read("vdx_qinfm3/area_L1.VGF");
    ASSERT_TRUE(a.X.allocated());
    EXPECT_DOUBLE_EQ(a.X(1, 1), 400.0);
    EXPECT_DOUBLE_EQ(a.X(3, 2), 0.0) << "area rasters show layer 1 only";
    EXPECT_DOUBLE_EQ(a.X(2, 1), 0.0);
    // The area raster in the m3 folder still carries the plain variable name, without the suffix,
    // as its parameter.
    EXPECT_NE(comment(a).find("Parameter:./vdx_qinf\r\nUnits:m2"), std::string::npos) << comment(a);
    EXPECT_TRUE(fs::exists("bdgPm/area_L1.VGF"));
    EXPECT_TRUE(fs::exists("bdgPmm3/area_L1.VGF"));
}

TEST_F(UzRasters, ValueAndVolumeRastersHoldAreaWeightedMeans) {
    select({{"Hgw", 1}, {"qinf", 3}});
    ASSERT_FALSE(key_setup().stopped);
    vesk::Array<float, 1> v(4);
    v(1) = 2.0f;
    v(2) = 4.0f;
    v(3) = 7.0f;
    // SVAT 4 lies in no cell, so this large value must not turn up in any raster.
    v(4) = 100.0f;
    const int k = key("qinf");
    // Selection 3 asks for both the value and the volume raster in one call; the 4 is the number
    // of SVATs in v.
    PRNVGF(1, k, 3, 4, v);
    const auto d = read("vdx_qinf/vdx_qinf_20010405_L1.VGF");
    const auto m3 = read("vdx_qinfm3/vdx_qinfm3_20010405_L1.VGF");
    ASSERT_TRUE(d.X.allocated());
    ASSERT_TRUE(m3.X.allocated());
    EXPECT_DOUBLE_EQ(d.X(1, 1), 0.25 * 2.0 + 0.75 * 4.0);
    EXPECT_DOUBLE_EQ(d.X(3, 2), 7.0) << "layer 0 adds to layer 1";
    EXPECT_DOUBLE_EQ(d.X(2, 1), kNoData);
    EXPECT_DOUBLE_EQ(d.X(1, 2), kNoData);
    // The volume is the cell mean times the layer-1 area: 3.5 times 400 gives 1400.
    EXPECT_DOUBLE_EQ(m3.X(1, 1), 3.5 * 400.0);
    EXPECT_DOUBLE_EQ(m3.X(3, 2), 0.0) << "volumes use the layer-1 area";
    // An empty cell holds 0 in the volume raster but the no-data value in the value raster.
    EXPECT_DOUBLE_EQ(m3.X(2, 1), 0.0);
    EXPECT_NE(comment(d).find("Parameter:./vdx_qinf\r\nUnits:m3/m2"), std::string::npos);

    // A selection of 0 writes nothing.
    fs::remove_all("vdx_Hgw");
    // The writer makes a missing folder again, as the date test relies on, so a folder that stays
    // away shows that nothing was written.
    PRNVGF(1, key("Hgw"), 0, 4, v);
    EXPECT_FALSE(fs::exists("vdx_Hgw"));
}

TEST_F(UzRasters, DateOfTheNameFollowsTheStepLength) {
    select({{"Hgw", 1}});
    ASSERT_FALSE(key_setup().stopped);
    auto& c = tvkctrl();
    c.IHOUR = 12;
    c.IMIN = 3;
    c.ISEC = 9;
    const struct {
        double dtgw;
        const char* file;
    } cases[] = {{0.5, "vdx_Hgw/vdx_Hgw_20010405120309_L1.VGF"},
                 {0.9999, "vdx_Hgw/vdx_Hgw_20010405_L1.VGF"},
                 {1.0, "vdx_Hgw/vdx_Hgw_20010405_L1.VGF"}};
    for (const auto& cs : cases) {
        // The last two cases expect the same file name, so the folder is emptied each round to
        // keep an old file from passing the check.
        fs::remove_all("vdx_Hgw");
        c.DTGW = cs.dtgw;
        // Calls the writer directly, without filling a raster first, because just the file name is
        // under test. A half-day step adds hour, minute and second; 0.9999 day already counts as a
        // full day.
        PRNVGFWRITE(1, key("Hgw"), 1);
        EXPECT_TRUE(fs::exists(cs.file)) << cs.dtgw;
    }
}

TEST_F(UzRasters, VariableWithoutFolderGivesAWarning) {
    select({{"Hgw", 1}});
    ASSERT_FALSE(key_setup().stopped);
    // Hpd is a known key but was not selected, so the set-up gave it no folder. The run must go on
    // after the warning.
    const int k = key("Hpd");
    const auto s = vesk_test::run_captured([&] { PRNVGFWRITE(1, k, 1); });
    EXPECT_FALSE(s.stopped);
    EXPECT_NE(s.out.find("Warning, could not write VGF for variable"), std::string::npos);
    EXPECT_NE(log().find("Warning, could not write VGF for variable"), std::string::npos);
    EXPECT_FALSE(fs::exists("vdx_Hpd"));
}

TEST_F(UzRasters, PeriodWalkFormsTheDerivedVariables) {
    select({{"Trel", 1}, {"Treldry", 1}, {"decStot", 1}, {"grv2rskdef", 1}, {"htvg", 1}});
    ASSERT_FALSE(key_setup().stopped);
    auto& c = tvkctrl();
    c.TIAC = 40.0;
    c.TLASTPER = 30.0;  // a 10-day period
    auto& x = vdx1var();
    for (int i = 1; i <= 4; ++i) {
        x.TACTPER(i) = 0.002;
        // SVAT 2 has no potential transpiration, so its ratio cannot be formed and becomes -0.01
        // instead; the others get 0.002 / 0.004 = 0.5.
        x.TPOTPER(i) = i == 2 ? 0.0 : 0.004;
        x.TRELDRYPER(i) = 5.0;
        x.DECSICPER(i) = 0.001;
        x.DECSPER(1, i) = 0.002;
        x.DECSPER(2, i) = 0.004;
        x.GRV2RSKDEF(i) = 8.0;
        x.SLCV(i) = 0.5f;
        // Each height equals the SVAT number, so the result shows which SVAT was used: 2 means
        // SVAT 2 replaced SVAT 1, whereas an area mean would give 1.75.
        x.HTVG(i) = static_cast<float>(i);
    }
    PRNVGFPERBDA(false);
    EXPECT_DOUBLE_EQ(x.TRELPER(1), 0.5);
    EXPECT_DOUBLE_EQ(x.TRELPER(2), -0.01) << "no potential transpiration";
    const auto trel = read("vdx_Trel/vdx_Trel_20010405_L1.VGF");
    EXPECT_NEAR(trel.X(1, 1), 0.25 * 0.5 + 0.75 * -0.01, 1e-6);
    const auto dry = read("vdx_Treldry/vdx_Treldry_20010405_L1.VGF");
    // The sum is divided by the 10 days: 5.0 becomes 0.5 for SVAT 1. For SVAT 2 the -0.01 takes
    // the place of the sum before the division, so it counts as -0.001 here.
    EXPECT_NEAR(dry.X(1, 1), 0.25 * 0.5 + 0.75 * (-0.01 / 10.0), 1e-6);
    const auto dec = read("bdgdecStot/bdgdecStot_20010405_L1.VGF");
    // The interception term and both boxes are added and the sign is turned: -(0.001 + 0.002 +
    // 0.004). This sum is not divided by the period length.
    EXPECT_NEAR(dec.X(1, 1), -0.007, 1e-6);
    // The deficit volumes are summed over the cell, not averaged.
    const auto def = read("vdx_grv2rskdef/vdx_grv2rskdef_20010405_L1.VGF");
    EXPECT_NEAR(def.X(1, 1), 16.0, 1e-4);
    EXPECT_NEAR(def.X(3, 2), 8.0, 1e-5);
    // Vegetation height: the later SVAT of the cell, not a mean.
    const auto ht = read("vdx_htvg/vdx_htvg_20010405_L1.VGF");
    EXPECT_DOUBLE_EQ(ht.X(1, 1), 2.0);
    EXPECT_DOUBLE_EQ(ht.X(3, 2), 3.0);
}

TEST_F(UzRasters, PeriodWalkChecksTheKeyCount) {
    select({});
    ASSERT_FALSE(key_setup().stopped);
    // The walk compares the number of variables it handles with NKEYVAR and stops on a difference.
    // A key added to the table therefore also needs its step in the walk.
    keytab().NKEYVAR += 1;
    const auto s = vesk_test::run_captured([] { PRNVGFPERBDA(false); });
    EXPECT_TRUE(s.stopped);
    EXPECT_NE(s.out.find(" Number of keys incorrect, programming error"), std::string::npos);
}

TEST_F(UzRasters, CropRastersOnlyAtDayEndsForCropSvats) {
    auto& c = tvkctrl();
    c.VEGETATION_MDL = 2;
    // VGF_CRPSEL counts from 0, so entry 16 is variable 17, the number the source below receives.
    // It must be set before key_setup(), which makes the crop folders.
    prnvgf().VGF_CRPSEL[16] = 1;  // dhharv
    prnvgf().VGF_CRPSEL[20] = 1;  // htvg_act
    select({});
    ASSERT_FALSE(key_setup().stopped);
    EXPECT_TRUE(fs::is_directory("crv_dhharv"));
    auto& x = vdx1var();
    for (int i = 1; i <= 4; ++i) x.IVGKIND(i) = 2;
    // Stands in for the crop model: the variable number picks the value and the SVAT is ignored,
    // so differences between cells come from the raster code.
    vgfcropsource().entry = [](int m, int) -> float {
        if (m == 17) return 125.0f;  // dhharv, cm
        if (m == 21) return 80.0f;   // htvg_act
        return 0.0f;                 // lai_act 0
    };
    PRNVGFCROP(false);
    EXPECT_TRUE(fs::is_empty("crv_dhharv")) << "a period ending within a day";
    PRNVGFCROP(true);
    const auto h = read("crv_dhharv/crv_dhharv_20010405_L1.VGF");
    ASSERT_TRUE(h.X.allocated());
    EXPECT_NEAR(h.X(1, 1), 1.25, 1e-6);
    EXPECT_DOUBLE_EQ(h.X(3, 2), kNoData) << "no crop-raster SVAT in the cell";
    EXPECT_NE(comment(h).find("Units:m"), std::string::npos);
    const auto ht = read("crv_htvg_act/crv_htvg_act_20010405_L1.VGF");
    // The source gives a height of 80, but its leaf area of 0 makes the raster show 0.
    EXPECT_DOUBLE_EQ(ht.X(1, 1), 0.0) << "no leaves, no height";

    // Crop SVATs that do not run the crop model leave the cell without data.
    x.IVGKIND(1) = 1;
    // Both calls write the same file name, so the old raster has to go before the check.
    fs::remove_all("crv_dhharv");
    PRNVGFCROP(true);
    EXPECT_DOUBLE_EQ(read("crv_dhharv/crv_dhharv_20010405_L1.VGF").X(1, 1), kNoData);
    // The source is global; without this reset it would stay in place for later tests.
    vgfcropsource() = VGFCROPSOURCE{};
}

TEST_F(UzRasters, MeteorologicalRastersNeedTheirModels) {
    select({{"Rad", 1}, {"Nrel", 1}, {"TempC", 1}});
    ASSERT_FALSE(key_setup().stopped);
    auto& c = tvkctrl();
    c.TIAC = 10.0;
    c.TLASTPER = 0.0;
    auto& x = vdx1var();
    for (int i = 1; i <= 4; ++i) {
        x.RADPER(i) = 20000.0;
        x.NRELPER(i) = 5.0;
        // The no-data mark of SVAT 2 must not enter the mean. SVAT 1 then counts for the whole
        // cell, 100 / 10 days = 10, not a quarter of it.
        x.TEMPCPER(i) = i == 2 ? -9999.0 : 100.0;
    }
    PRNVGFPERBDA(false);
    const auto rad = read("vdx_Rad/vdx_Rad_20010405_L1.VGF");
    EXPECT_DOUBLE_EQ(rad.X(1, 1), kNoData) << "no model uses the radiation";
    EXPECT_DOUBLE_EQ(rad.X(3, 2), kNoData);
    // Without its model Nrel gets no file at all, unlike Rad, whose raster is written and filled
    // with no-data.
    EXPECT_FALSE(fs::exists("vdx_Nrel/vdx_Nrel_20010405_L1.VGF"));
    // A SVAT without temperature is left out of its cell's mean.
    const auto t = read("vdx_TempC/vdx_TempC_20010405_L1.VGF");
    EXPECT_NEAR(t.X(1, 1), 10.0, 1e-5);
    EXPECT_NEAR(t.X(3, 2), 10.0, 1e-5);

    c.EVAPOTRANSPIRATION_MDL = 2;
    fs::remove_all("vdx_Rad");
    PRNVGFPERBDA(false);
    const auto rad2 = read("vdx_Rad/vdx_Rad_20010405_L1.VGF");
    // 20000 kJ over 10 days, times 0.001, gives 2 MJ per day.
    EXPECT_NEAR(rad2.X(1, 1), 2.0, 1e-6) << "kJ to MJ per day";
    // The layer-0 SVAT alone in its cell: its mean, not the no-data value
    // plus the mean.
    EXPECT_NEAR(rad2.X(3, 2), 2.0, 1e-6);
    EXPECT_NEAR(read("vdx_Nrel/vdx_Nrel_20010405_L1.VGF").X(1, 1), 0.5, 1e-6);
}

// The weather means of a period as area-weighted cell means per day, the
// energy terms from kJ to MJ: radiation, humidity and wind for either model
// that uses them, net radiation and the ground heat only for the
// evapotranspiration model.
TEST_F(UzRasters, WeatherMeansTakeTheirUnitsAndTheirModels) {
    select({{"Rad", 1}, {"Hum", 1}, {"Wind", 1}, {"Rnt", 1}, {"HG", 1}});
    ASSERT_FALSE(key_setup().stopped);
    auto& c = tvkctrl();
    c.TIAC = 10.0;
    c.TLASTPER = 0.0;  // a 10-day period
    auto& x = vdx1var();
    // Ties a key to its period sum, the factor to the shown unit, and whether the
    // evapotranspiration model is required.
    struct Case {
        const char* key;
        vesk::Array<double, 1>* sum;
        double to_shown;
        bool et_only;
    };
    const Case cases[] = {
        {"Rad", &x.RADPER, 0.001, false}, {"Hum", &x.HUMPER, 1.0, false},  {"Wind", &x.WINDPER, 1.0, false},
        {"Rnt", &x.RNTPER, 0.001, true},  {"HG", &x.HGPER, 0.001, true},
    };
    // SVATs 1 and 2 share cell (1,1) by 100 to 300 m2.
    const double v[] = {0.0, 12000.0, 28000.0, 5000.0, 7000.0};
    for (const Case& k : cases)
        for (int i = 1; i <= 4; ++i) (*k.sum)(i) = v[i];
    // Switches on one model at a time: first vegetation alone (1, 2), then evapotranspiration
    // alone (2, 1).
    for (const auto& [et, veg] : {std::pair{1, 2}, std::pair{2, 1}}) {
        c.EVAPOTRANSPIRATION_MDL = et;
        c.VEGETATION_MDL = veg;
        for (const Case& k : cases) fs::remove_all(std::string("vdx_") + k.key);
        PRNVGFPERBDA(false);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.key) + " with models " + std::to_string(et) + ", " + std::to_string(veg));
            const auto r = read(std::string("vdx_") + k.key + "/vdx_" + k.key + "_20010405_L1.VGF");
            ASSERT_TRUE(r.X.allocated());
            // With the vegetation model alone these rasters are still written, but hold no data.
            if (k.et_only && et < 2) {
                EXPECT_DOUBLE_EQ(r.X(1, 1), kNoData);
                continue;
            }
            // For Rad the weighted sum is 0.25 * 12000 + 0.75 * 28000 = 24000, which shows as 2.4;
            // Hum, with factor 1, shows 2400.
            EXPECT_NEAR(r.X(1, 1), (0.25 * v[1] + 0.75 * v[2]) * k.to_shown / 10.0, 1e-5);
        }
    }
}

TEST_F(UzRasters, ProcessWithoutSvatsWritesNoRaster) {
    select({{"Hgw", 1}});
    // Set after select(), so the key table is loaded as usual and the set-up alone sees a process
    // without SVATs.
    tvkvar().NUK = 0;
    ASSERT_FALSE(key_setup().stopped);
    // With no cell to clip to, the window falls back to two by two cells and keeps the left edge
    // of the full grid.
    EXPECT_EQ(tvkctrl().VGFNCOL, 2);
    EXPECT_EQ(tvkctrl().VGFNROW, 2);
    EXPECT_DOUBLE_EQ(tvkctrl().VGFXMIN, 1000.0);
    EXPECT_TRUE(fs::is_directory("vdx_Hgw"));
    EXPECT_FALSE(fs::exists("vdx_Hgw/area_L1.VGF"));
}

}  // namespace
