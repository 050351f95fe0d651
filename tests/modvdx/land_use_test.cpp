// Land-use input: luse_svat.inp, lurota_svat.inp, fact_svat.inp,
// area_svat.inp, cn2_svat.inp with lusecn_svat.inp, and infi_svat.inp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "afgen.hpp"
#include "lusetb.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

// Right-aligns each text in its field width.
std::string land_use_rec(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string s;
    for (const auto& [w, t] : fields) s += std::string(static_cast<std::size_t>(std::max(0, w - static_cast<int>(t.size()))), ' ') + t;
    return s + "\n";
}

// A luse_svat.inp record; mods replace fields by their position after the
// vegetation type (0 VGLU, 1 ALPHAWETCRITLU, ... 31 EMEANLU).
std::string luse(int lu, int vg, std::vector<std::pair<int, std::string>> mods = {}) {
    static const int w[32] = {6, 3, 3, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 6, 6, 6,
                              8, 8, 8, 8, 8, 8, 6, 8, 8, 8, 8, 8, 8, 8, 8};
    std::vector<std::string> f(32, "0.");
    f[0] = std::to_string(vg);
    f[1] = "0.8";
    f[2] = "0.5";
    f[8] = "5.";    // TPOTHLU mm/d
    f[9] = "1.";    // TPOTLLU mm/d
    f[12] = "20.";  // GISPLU mm
    f[13] = "0.5";  // TIGISPLU d
    f[23] = "0";
    f[24] = "0.2";  // VXICLAILU mm
    f[25] = "0.3";  // FEICLU
    for (auto& [i, t] : mods) f[static_cast<std::size_t>(i)] = t;
    std::string s = std::string(6 - std::to_string(lu).size(), ' ') + std::to_string(lu) + " " + "grass              ";
    for (int i = 0; i < 32; ++i) {
        const auto& t = f[static_cast<std::size_t>(i)];
        s += std::string(static_cast<std::size_t>(std::max(0, w[i] - static_cast<int>(t.size()))), ' ') + t;
    }
    return s + "\n";
}

// 366 fact_svat.inp records of one vegetation type; day 100 may differ.
std::string fact(int vg, const std::string& day100 = "", const std::string& rzd = "") {
    std::string s;
    for (int d = 1; d <= 366; ++d) {
        if (d == 100 && !day100.empty()) {
            s += day100;
            continue;
        }
        s += land_use_rec({{6, std::to_string(vg)}, {6, std::to_string(d)}, {8, "0.5"}, {8, "2.0"}, {8, "0.001"},
                  {8, "1.1"}, {8, "1.0"}, {8, "0.9"}, {8, "1.2"}, {8, "0.3"}, {8, rzd}});
    }
    return s;
}

std::string fact_rec(int vg, int dy, const std::string& sc, const std::string& lai, const std::string& ic,
                     const std::string& pd, const std::string& rzd) {
    return land_use_rec({{6, std::to_string(vg)}, {6, std::to_string(dy)}, {8, sc}, {8, lai}, {8, ic}, {8, "1.1"},
                {8, "1.0"}, {8, "0.9"}, {8, pd}, {8, "0.3"}, {8, rzd}});
}

std::string area(int nr, const std::string& soil, int lu, const std::string& a = "100.") {
    return land_use_rec({{10, std::to_string(nr)}, {10, a}, {8, "2.5"}, {8, "7."}, {2, ""}}) .substr(0, 36) + "  " + soil +
           std::string(20 - soil.size(), ' ') + land_use_rec({{6, std::to_string(lu)}, {8, "0.3"}});
}

std::string infi(int nr, const std::string& q = "0.1", const std::string& dn = "-9999.", const std::string& up = "-9999.",
                 const std::string& sc2 = "-9999.") {
    return land_use_rec({{10, std::to_string(nr)}, {8, q}, {8, dn}, {8, up}, {8, "-1."}, {8, sc2}, {8, "0."}, {8, "0."}});
}

class LandUse : public VdxDir {
protected:
    // SVAT numbers 1..n; mark 0 leaves an SVAT to another process.
    void svats(std::vector<int> marks) {
        auto& tv = tvkvar();
        tv.NXKREC = static_cast<int>(marks.size());
        tv.KMAP.allocate(tv.NXKREC);
        tv.NXK = 0;
        for (int s = 1; s <= tv.NXKREC; ++s)
            if (marks[static_cast<std::size_t>(s - 1)] != 0) tv.KMAP(s) = ++tv.NXK;
        unsatb().NBOX = 3;
        int ierr = 0;
        VDX1AL(0, ierr);
        ASSERT_EQ(ierr, 0);
    }
    // A valid model of three SVATs on land uses 1 and 2.
    void basic() {
        svats({1, 1, 1});
        put("luse_svat.inp", luse(1, 1) + luse(2, 2, {{25, "0.7"}}));
        put("fact_svat.inp", fact(1) + fact(2));
        put("area_svat.inp", area(1, "  12", 1) + area(2, "   3", 2) + area(3, "sandy loam         x", 1));
        put("infi_svat.inp", infi(1) + infi(3, "0.2", "10.", "20.", "0.1") + infi(2));
    }
    int run(int veg = 1) {
        int ierr = 0;
        out_ = vesk_test::run_captured([&] { VDX1DFLUSE(veg, tvkctrl().LUNINFO, ierr); }).out;
        return ierr;
    }
    // The fatal message is on the console and in the log.
    void expect_stop(const std::string& text) {
        EXPECT_EQ(run(), -1);
        EXPECT_NE(out_.find(text), std::string::npos) << out_;
        EXPECT_NE(log().find(text), std::string::npos) << log();
    }
    std::string out_;
};

TEST_F(LandUse, ReadsEveryTableOfAValidModel) {
    basic();
    ASSERT_EQ(run(), 0) << out_;
    const auto& t = lusetb();
    const auto& v = vdx1var();
    EXPECT_EQ(t.NLU, 2);
    EXPECT_EQ(t.NVG, 2);
    EXPECT_EQ(t.LULAST, 2);
    EXPECT_FLOAT_EQ(t.ALPHAWETCRITLU(1), 0.8f);
    EXPECT_FLOAT_EQ(t.TPOTHLU(1), 0.005f);  // mm/d to m/d
    EXPECT_FLOAT_EQ(t.TPOTLLU(1), 0.001f);
    EXPECT_FLOAT_EQ(t.GISPLU(1), 0.02f);
    EXPECT_FLOAT_EQ(t.VXICLAILU(1), 0.0002f);
    EXPECT_FLOAT_EQ(t.TIGISPLU(1), 0.5f);
    EXPECT_EQ(t.NRECVG(1), 366);
    EXPECT_FLOAT_EQ(t.VXSCVG(2, 366), 0.5f);
    EXPECT_FLOAT_EQ(t.VXFPDVG(1, 1), 1.2f);
    EXPECT_FLOAT_EQ(t.VXRZDVG(1, 1), -9999.0f);  // blank: keep the depth of area_svat.inp
    EXPECT_FLOAT_EQ(t.KDIFVG(1), -9999.0f);
    EXPECT_FALSE(t.LRZDYN);
    EXPECT_EQ(tvkvar().NUK, 3);
    EXPECT_EQ(v.ISOILSV(1), 12);
    EXPECT_EQ(v.ISOILSV(2), 3);
    EXPECT_EQ(v.ISOILSV(3), -9999);  // a soil name, found later by name
    EXPECT_EQ(v.SOILCODESV[2], "sandy loam         x");
    EXPECT_EQ(v.LUSV(2), 2);
    EXPECT_EQ(v.VGSV(2), 2);
    EXPECT_FLOAT_EQ(v.FEICSV(2), 0.7f);
    EXPECT_FLOAT_EQ(v.FEICSV(1), 0.3f);
    EXPECT_FLOAT_EQ(v.AREASV(1), 100.0f);
    EXPECT_FLOAT_EQ(v.SURFLSV(1), 2.5f);
    EXPECT_FLOAT_EQ(v.RZDSV(1), 0.3f);
    EXPECT_EQ(v.IROTSV(1), -9999);  // no rotation
    EXPECT_FLOAT_EQ(v.QINFSV(3), 0.2f);
    EXPECT_FLOAT_EQ(v.QINF0SV(3), 0.2f);
    EXPECT_FLOAT_EQ(v.CTOP_DN(3), 10.0f);
    EXPECT_FLOAT_EQ(v.CTOP_UP(3), 20.0f);
    EXPECT_FLOAT_EQ(v.CTOP_ADD(3), -1.0f);
    EXPECT_FLOAT_EQ(v.SC2(3), 0.1f);
    EXPECT_FALSE(t.CN2TB.allocated());  // no curve numbers without cn2_svat.inp
    EXPECT_FALSE(t.TLCN1LU.allocated());
    EXPECT_NE(log().find("  -->max. value of land use   index in luse_svat.inp=   2"), std::string::npos);
}

// No input gives the root density of table vegetation: each reading of the
// land use sets roots spread evenly over the root zone, whatever a previous
// simulation left, so that every tenth of the root zone holds a tenth of
// the roots, and says so once in the log.
TEST_F(LandUse, TableVegetationTakesAUniformRootDensity) {
    const std::string line =
        " No root-density table of table vegetation: a uniform root density over the root zone is used";
    lusetb().RDTBLU.assign(202, 0.5);
    basic();
    for (int pass = 1; pass <= 2; ++pass) {
        open_log();
        ASSERT_EQ(run(), 0) << out_;
        const std::vector<double>& rd = lusetb().RDTBLU;
        ASSERT_EQ(rd.size(), 202u);
        for (const double x : {0.0, 0.05, 0.333, 0.5, 0.99, 1.0})
            EXPECT_NEAR(AFGEN(rd.data(), rd.size(), 202, x), x, 1e-12) << x;
        for (int i = 1; i <= 10; ++i)
            EXPECT_NEAR(AFGEN(rd.data(), rd.size(), 202, i / 10.0) - AFGEN(rd.data(), rd.size(), 202, (i - 1) / 10.0),
                        0.1, 1e-12);
        const std::string text = log();
        std::size_t n = 0;
        for (std::size_t p = text.find(line); p != std::string::npos; p = text.find(line, p + 1)) ++n;
        EXPECT_EQ(n, 1u) << text;
        EXPECT_EQ(out_.find(line), std::string::npos) << "a line of the log only";
    }
}

TEST_F(LandUse, LandUseRecordsAreCheckedAndConverted) {
    basic();
    // Land uses 5, 1 (blank critical values), 2 twice, 3 with a gift but no
    // duration; 4 has no record.
    put("luse_svat.inp", luse(5, 1, {{2, "1.2"}}) + luse(1, 1, {{1, ""}, {2, ""}}) + luse(2, 1, {{25, "0.1"}}) +
                             luse(2, 2, {{25, "0.6"}}) + luse(3, 1, {{13, ""}}) + "\n");
    ASSERT_EQ(run(), 0) << out_;
    const auto& t = lusetb();
    EXPECT_EQ(t.NLU, 5);
    EXPECT_EQ(t.LULAST, 3);
    EXPECT_FLOAT_EQ(t.ALPHADRYCRITLU(5), 1.0f);
    EXPECT_NE(out_.find(" Illegal value of alphadrycritlu set to 1.0:  1.200"), std::string::npos) << out_;
    EXPECT_FLOAT_EQ(t.ALPHAWETCRITLU(1), 1.0f);
    EXPECT_FLOAT_EQ(t.ALPHADRYCRITLU(1), 1.0f);
    EXPECT_NE(log().find(" Illegal value of alphadrycritlu=0. set to 1.0 "), std::string::npos);
    EXPECT_EQ(t.VGLU(2), 2);  // the later record holds
    EXPECT_FLOAT_EQ(t.FEICLU(2), 0.6f);
    EXPECT_FLOAT_EQ(t.TIGISPLU(3), 1.0f);
    EXPECT_NE(log().find("tigisplu set to 1.0 for landuse      3"), std::string::npos);
    EXPECT_EQ(t.VGLU(4), -9999);  // no record: marked, never used
}

TEST_F(LandUse, LandUseFileErrorsStop) {
    basic();
    put("luse_svat.inp", luse(1, 1) + luse(2, 1, {{10, "abc"}}));
    EXPECT_EQ(run(), -1);
    EXPECT_NE(out_.find(" Read error luse_svat.inp. Check that you are"), std::string::npos);
    EXPECT_NE(out_.find("Fatal error luse_svat.inp"), std::string::npos);
    EXPECT_NE(log().find(" using the new format with extra fields for"), std::string::npos);

    open_log();
    put("luse_svat.inp", luse(1, 1) + luse(-2, 1));
    expect_stop(" Land-use index below 1 in luse_svat.inp, record 2");

    open_log();
    std::filesystem::remove("luse_svat.inp");
    expect_stop("File luse_svat.inp missing");
}

TEST_F(LandUse, CropFactorRangeChecks) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {fact_rec(1, 100, "1.5", "1.", "0.", "1.", ""), " Soil cover out of range, fact_svat.inp"},
        {fact_rec(1, 100, "0.5", "1.", "0.6", "1.", ""), " Interception cap out of range, fact_svat.inp"},
        {fact_rec(1, 100, "0.", "1.", "0.1", "1.", ""), " Non-zero vxicvg requires non-zero soil cover"},
        {fact_rec(1, 100, "0.5", "1.", "0.", "", ""), " Ponding factor out of range, fact_svat.inp"},
        {fact_rec(1, 100, "0.5", "1.", "0.", "1.", "21."), " Root zone depth out of range, fact_svat.inp"},
        {fact_rec(1, 0, "0.5", "1.", "0.", "1.", ""), " Day of the year out of 1-366 in fact_svat.inp, record 100"},
        {"", "  -->Error in fact_svat.inp; number of records for vg =   1 is  365"},
    };
    for (const auto& [day100, msg] : cases) {
        SCOPED_TRACE(msg);
        basic();
        open_log();
        std::string f = fact(1, day100.empty() ? std::string("\n") : day100) + fact(2);
        put("fact_svat.inp", f);
        expect_stop(msg);
    }
}

// An index far past the tables the other files define is a damaged record:
// it is refused before it sizes a table (a six-digit vegetation type would
// ask for gigabytes of daily values).
TEST_F(LandUse, IndicesFarBeyondTheOtherTablesNameFileAndRecord) {
    struct Case {
        const char* file;
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"fact_svat.inp", fact(1) + fact(2) + "999999999 999999999\n",
         " Vegetation index 999999 far beyond the 2 types of luse_svat.inp in fact_svat.inp, record 733"},
        {"fact_svat.inp", fact_rec(900, 1, "0.", "1.", "0.", "1.", "") + fact(1) + fact(2),
         " Vegetation index 900 far beyond the 2 types of luse_svat.inp in fact_svat.inp, record 1"},
        // A land use's own type far past the others: six digits of it would
        // size the daily tables for a million types.
        {"luse_svat.inp", luse(1, 1) + luse(2, 999999),
         " Vegetation index 999999 far beyond the 2 types of fact_svat.inp and the 2 records of luse_svat.inp in "
         "luse_svat.inp, record 2"},
        {"lurota_svat.inp", "2 2 1\n999999999 999999999 1\n",
         " Land-use index 999999999 far beyond the 2 land uses of luse_svat.inp in lurota_svat.inp, record 2"},
        {"lurota_svat.inp", "1 2 2\n1 999999999 2\n",
         " Rotation step 999999999 far beyond the steps given in lurota_svat.inp, record 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        basic();
        open_log();
        put(c.file, c.text);
        expect_stop(c.message);
        std::filesystem::remove("lurota_svat.inp");
    }
}

TEST_F(LandUse, CropFactorBoundariesPassAndBlanksHaveMeanings) {
    basic();
    // Exact limits pass; a blank leaf area index is missing; a root-zone
    // depth makes the depths dynamic; vegetation type 3 is used by no land
    // use and may have any number of records.
    put("fact_svat.inp", fact(1, fact_rec(1, 100, "1.", "", "0.5", "10.", "20.")) +
                             fact(2, fact_rec(2, 100, "0.", "1.", "0.", "0.01", "0.5")) + fact_rec(3, 1, "0.", "1.", "0.", "1.", ""));
    ASSERT_EQ(run(), 0) << out_;
    const auto& t = lusetb();
    EXPECT_EQ(t.NVG, 3);
    EXPECT_EQ(t.NRECVG(3), 1);
    EXPECT_FLOAT_EQ(t.VXLAIVG(1, 100), -9999.0f);
    EXPECT_FLOAT_EQ(t.VXRZDVG(1, 100), 20.0f);
    EXPECT_FLOAT_EQ(t.VXRZDVG(2, 100), 0.5f);
    EXPECT_TRUE(t.LRZDYN);
}

TEST_F(LandUse, SvatAttributesKeepTheirProcessAndOrder) {
    basic();
    // Records 1, 2, 4, 3, or an SVAT twice: the reading would end there and
    // the SVATs after it would have no land use. Refused at that record.
    svats({1, 1, 1, 1});
    put("infi_svat.inp", infi(1) + infi(2) + infi(3) + infi(4));
    put("area_svat.inp", area(1, "   1", 1) + area(2, "   1", 2) + area(4, "   1", 2) + area(3, "   1", 1));
    expect_stop(" Error reading file area_svat.inp, line 3: SVAT 4 comes before SVAT 3: the records give the SVATs "
                "once each, in the order of their numbers");
    open_log();
    put("area_svat.inp", area(1, "   1", 1) + area(2, "   1", 2) + area(2, "   1", 2) + area(3, "   1", 1));
    expect_stop(" Error reading file area_svat.inp, line 3: SVAT 2 is given a second time");
    open_log();
    put("area_svat.inp", area(1, "   1", 1) + area(2, "   1", 2) + area(3, "   1", 2) + area(4, "   1", 1));
    ASSERT_EQ(run(), 0) << out_;
    EXPECT_EQ(tvkvar().NUK, 4);
    EXPECT_EQ(vdx1var().LUSV(4), 1);

    // Two processes: this one holds SVATs 2 and 4 as local 1 and 2.
    open_log();
    svats({0, 1, 0, 1});
    put("area_svat.inp", area(1, "   1", 1) + area(2, "   7", 2) + area(3, "   1", 1) + area(4, "   8", 1));
    ASSERT_EQ(run(), 0) << out_;
    EXPECT_EQ(tvkvar().NUK, 2);
    EXPECT_EQ(vdx1var().ISOILSV(1), 7);
    EXPECT_EQ(vdx1var().ISOILSV(2), 8);
    EXPECT_EQ(vdx1var().LUSV(1), 2);

    // All SVATs elsewhere: a warning only.
    open_log();
    svats({0, 0, 0, 0});
    ASSERT_EQ(run(), 0) << out_;
    EXPECT_NE(out_.find(" Warning reading of area_svat.inp: nuk=0 "), std::string::npos);
}

TEST_F(LandUse, SvatLandUseOutsideTheTableStops) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Landuse index <= 0"}, {3, "Landuse index beyond table of luse_svat.inp"},
        {2, "Landuse index without record in luse_svat.inp"}};
    for (const auto& [lu, msg] : cases) {
        SCOPED_TRACE(msg);
        basic();
        open_log();
        if (lu == 2) put("luse_svat.inp", luse(1, 1) + luse(3, 1));
        put("area_svat.inp", area(1, "   1", 1) + area(2, "   1", lu));
        EXPECT_EQ(run(), -1);
        const std::string full = "** I31  readvar  ** read error of file  area_svat.inp    " + msg;
        EXPECT_NE(log().find(full), std::string::npos) << log();
        EXPECT_NE(log().find(" record 2"), std::string::npos);
        EXPECT_NE(out_.find(full), std::string::npos);
    }
    basic();
    open_log();
    put("area_svat.inp", area(1, "   1", 1) + area(9, "   1", 1));
    expect_stop(" Error reading file area_svat.inp, line 2: the SVAT number 9 is not one of 1 to 3, the count of the "
                "file's records");
    basic();
    open_log();
    put("area_svat.inp", area(1, "   1", 1) + area(2, "   1", 1) + "       1.5\n");
    expect_stop(" Error reading file area_svat.inp, line 3: the SVAT number \"1.5\" in columns 1-10 is no integer");
    // A code that ends in a blank names its soil unit by number: one that
    // holds none stops the run.
    basic();
    open_log();
    put("area_svat.inp", area(1, "  12", 1) + area(2, "x1", 1));
    expect_stop(" Error reading file area_svat.inp, line 2: the soil code \"x1  \" in columns 39-42 is no soil unit number");
}

// A letter in a field of a record would end the reading there: the SVAT of
// that record and every one after it would go without a land use, and the
// run would end normally with them dropped. Each field is refused naming
// the file, the line, its columns and its text.
TEST_F(LandUse, ARecordThatDoesNotReadIsRefusedNamingItsField) {
    struct Case {
        const char* file;
        std::string text;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"area_svat.inp", area(1, "   1", 1) + area(2, "   1", 2, "1x0.") + area(3, "   1", 1),
         " Error reading file area_svat.inp, line 2: the area \"1x0.\" in columns 11-20 is no number"},
        {"area_svat.inp", area(1, "   1", 1).replace(62, 2, "1x"),
         " Error reading file area_svat.inp, line 1: the land-use index \"1x\" in columns 59-64 is no integer"},
        {"infi_svat.inp", infi(1) + infi(2, "0.x") + infi(3),
         " Error reading file infi_svat.inp, line 2: the infiltration capacity \"0.x\" in columns 11-18 is no number"},
        {"fact_svat.inp", fact(1, fact_rec(1, 100, "0.5", "2.0", "0.0o1", "1.2", "")) + fact(2),
         " Error reading file fact_svat.inp, line 100: the interception capacity \"0.0o1\" in columns 29-36 is no "
         "number"},
        {"fact_svat.inp", fact(1) + "    x2     1\n" + fact(2),
         " Error reading file fact_svat.inp, line 367: the vegetation type \"x2\" in columns 1-6 is no integer"},
        {"luse_svat.inp", luse(1, 1) + luse(2, 2, {{4, "-0.2x"}}),
         " Error reading file luse_svat.inp, line 2: the h2 \"-0.2x\" in columns 47-54 is no number"},
        {"lurota_svat.inp", "1 1 2\n1 2 x\n2 1 1\n",
         " Error reading file lurota_svat.inp, line 2: Bad INTEGER value \"x\" for item 3 in list input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        basic();
        open_log();
        put(c.file, c.text);
        expect_stop(c.says);
    }
}

TEST_F(LandUse, RotationStartsEverySvatOnItsFirstStep) {
    svats({1, 1, 1});
    std::string lu;
    for (int i = 1; i <= 9; ++i) lu += luse(i, i <= 5 ? 1 : 2, {{25, i == 7 ? "0.9" : "0.3"}});
    put("luse_svat.inp", lu);
    put("fact_svat.inp", fact(1) + fact(2));
    // Land use 5 rotates 7, 9, 5; land use 3 has steps 1 and 3 only; a record
    // with step 0 is passed over.
    put("lurota_svat.inp", "5 1 7\n5,2,9\n5 3\n5\n3 3 4\n2 0 8\n");
    put("area_svat.inp", area(1, "   1", 5) + area(2, "   1", 3) + area(3, "   1", 2));
    put("infi_svat.inp", infi(1) + infi(2) + infi(3));
    ASSERT_EQ(run(), 0) << out_;
    const auto& t = lusetb();
    const auto& v = vdx1var();
    EXPECT_EQ(t.NROTLU, 9);
    EXPECT_EQ(t.NROT, 3);
    EXPECT_EQ(t.ILUROTA(5, 1), 7);
    EXPECT_EQ(t.ILUROTA(5, 2), 9);
    EXPECT_EQ(t.ILUROTA(5, 3), 5);
    EXPECT_EQ(t.ILUROTA(3, 1), 3);
    EXPECT_EQ(t.ILUROTA(3, 2), -9999);
    EXPECT_EQ(t.ILUROTA(3, 3), 4);
    EXPECT_EQ(t.ILUROTA(2, 1), 2);
    EXPECT_EQ(t.ILUROTA(4, 2), -9999);  // no record
    EXPECT_EQ(v.IROTSV(1), 1);
    EXPECT_EQ(v.LUBASESV(1), 5);
    EXPECT_EQ(v.LUSV(1), 7);
    EXPECT_EQ(v.VGSV(1), 2);
    EXPECT_FLOAT_EQ(v.FEICSV(1), 0.9f);
    EXPECT_EQ(v.LUSV(2), 3);
}

TEST_F(LandUse, CurveNumbersFollowFromCn2) {
    basic();
    auto cn2 = [](int t1, int t2, int hc, const std::string& a, const std::string& b) {
        return land_use_rec({{6, std::to_string(t1)}, {6, std::to_string(t2)}, {6, std::to_string(hc)}, {46, "grass"},
                    {8, "0.2"}, {8, "0.8"}, {8, a}, {8, b}, {8, "70."}, {8, "100."}});
    };
    put("cn2_svat.inp", cn2(12, 0, 2, "80.", "60.") + "\n" + cn2(1, 1, 1, "90.", "90.") +
                            "     2     0     1\n");  // t1 in column 6 alone: skipped
    put("lusecn_svat.inp", land_use_rec({{26, "grass"}, {6, "12"}, {6, "0"}}) + land_use_rec({{26, "none"}, {6, "0"}, {6, "0"}}));
    ASSERT_EQ(run(), 0) << out_;
    const auto& t = lusetb();
    EXPECT_EQ(t.NTLCN1, 12);
    EXPECT_EQ(t.NTLCN2, 1);
    EXPECT_EQ(t.NHCCN, 2);
    EXPECT_EQ(t.SGCN, "ABCD");
    EXPECT_NEAR(t.CN1TB(12, 0, 2, 1), 63.0f, 0.05f);
    EXPECT_NEAR(t.CN3TB(12, 0, 2, 1), 91.5f, 0.05f);
    EXPECT_NEAR(t.SCN1TB(12, 0, 2, 1), 149.2f, 0.1f);
    EXPECT_NEAR(t.SCN2TB(12, 0, 2, 1), 63.5f, 1e-4f);
    EXPECT_NEAR(t.SCN3TB(12, 0, 2, 1), 23.5f, 0.1f);
    EXPECT_FLOAT_EQ(t.CN1TB(12, 0, 2, 4), 100.0f);
    EXPECT_FLOAT_EQ(t.CN3TB(12, 0, 2, 4), 100.0f);
    EXPECT_FLOAT_EQ(t.SCN1TB(12, 0, 2, 4), 0.0f);
    EXPECT_FLOAT_EQ(t.CNSCMAXTB(12, 0, 2), 0.8f);
    EXPECT_FLOAT_EQ(t.CN2TB(2, 0, 1, 1), -9999.0f);  // the skipped record
    EXPECT_EQ(t.TLCN1LU(1), 12);
    EXPECT_EQ(t.TLCN1LU(2), 0);
}

// The dry curve number is at least 0.4 times the average one: a CN2 of 30
// gives 30 - 1400 / (70 + e^-1.919) = 10.04 by the curve and keeps 12, a
// CN2 of 20 keeps 8, while a CN2 of 50 keeps its own 30.207 and 70 its
// 51.172; the retention follows from the number kept.
TEST_F(LandUse, TheDryCurveNumberIsAtLeastFourTenthsOfTheAverageOne) {
    basic();
    put("cn2_svat.inp", land_use_rec({{6, "10"}, {6, "0"}, {6, "1"}, {46, "poor"}, {8, "0.2"}, {8, "0.8"},
                                      {8, "30."}, {8, "20."}, {8, "50."}, {8, "70."}}));
    put("lusecn_svat.inp", land_use_rec({{26, "grass"}, {6, "10"}, {6, "0"}}) + land_use_rec({{26, "none"}, {6, "0"}, {6, "0"}}));
    ASSERT_EQ(run(), 0) << out_;
    const auto& t = lusetb();
    const float want[4] = {12.0f, 8.0f, 30.207f, 51.172f};
    for (int g = 1; g <= 4; ++g) {
        SCOPED_TRACE(g);
        const float cn1 = want[g - 1];
        EXPECT_NEAR(t.CN1TB(10, 0, 1, g), cn1, 0.01f);
        EXPECT_NEAR(t.SCN1TB(10, 0, 1, g), (100.0f / cn1 - 1.0f) * 254.0f, 2e-3f * (100.0f / cn1 - 1.0f) * 254.0f);
    }
}

TEST_F(LandUse, CurveNumberErrorsStop) {
    auto cn2 = [](const std::string& t1, const std::string& a) {
        return land_use_rec({{6, t1}, {6, "0"}, {6, "1"}, {46, ""}, {8, "0.2"}, {8, "0.8"}, {8, a}, {8, "70."}, {8, "70."},
                    {8, "70."}});
    };
    const std::string lusecn = land_use_rec({{26, ""}, {6, "10"}, {6, "0"}}) + land_use_rec({{26, ""}, {6, "0"}, {6, "0"}});
    struct Case {
        std::string cn2, lusecn, msg;
    };
    const std::vector<Case> cases = {
        {cn2("10", ""), lusecn, " Curve number CN2 not above 0 for soil group A in cn2_svat.inp, record 1"},
        {cn2("10", "70."), "", "File lusecn_svat missing"},
        {cn2("10", "70."), land_use_rec({{26, ""}, {6, "11"}, {6, "0"}}) + lusecn,
         " Curve-number class out of the table of cn2_svat.inp in lusecn_svat.inp, record 1"},
        {cn2("10", "70."), land_use_rec({{26, ""}, {6, "10"}, {6, "0"}}), " Read error in lusecn_svat.inp, record 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        basic();
        open_log();
        put("cn2_svat.inp", c.cn2);
        if (!c.lusecn.empty()) put("lusecn_svat.inp", c.lusecn);
        else std::filesystem::remove("lusecn_svat.inp");
        expect_stop(c.msg);
    }
}

TEST_F(LandUse, InfiltrationChecks) {
    struct Case {
        std::string infi2, msg;
    };
    const std::vector<Case> cases = {
        {"", "In infi_svat.inp record missing for k="},
        {infi(2, "-1."), "In infi_svat.inp record missing for k="},
        {infi(2, "0.1", ""), "Illegal ctop_dn(k) for k="},
        {infi(2, "0.1", "4.99"), "Illegal ctop_dn(k) for k="},
        {infi(2, "0.1", "5.", ""), "Illegal ctop_up(k) for k="},
        {infi(2, "0.1", "5.", "-9999.", "0."), "Illegal sc2(k) for k="},
        {infi(2, "0.1", "5.", "-9999.", "0.00001"), ""},
        {infi(2, "0.1", "-9999.", "-9999.", "-1."), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.infi2 + c.msg);
        basic();
        open_log();
        put("infi_svat.inp", infi(1) + c.infi2 + infi(3));
        if (c.msg.empty()) {
            EXPECT_EQ(run(), 0) << out_;
            continue;
        }
        expect_stop(c.msg);
        EXPECT_NE(out_.find(c.msg + "           2"), std::string::npos) << out_;  // k on the same line
        if (c.msg.find("Illegal") != std::string::npos) {
            EXPECT_NE(log().find("blank fields not allowed"), std::string::npos);
        }
    }
    basic();
    open_log();
    std::filesystem::remove("infi_svat.inp");
    expect_stop(" File infi_svat.inp missing");
}

}  // namespace

namespace {

// A land use that lurota_svat.inp does not name is a rotation of itself, up
// to the last land use of luse_svat.inp.
TEST_F(LandUse, LandUsesWithoutRotationRecordsKeepThemselves) {
    svats({1, 1, 1});
    put("luse_svat.inp", luse(1, 1) + luse(2, 2) + luse(3, 1));
    put("fact_svat.inp", fact(1) + fact(2));
    put("lurota_svat.inp", "1 1 2\n1 2 1\n");
    put("area_svat.inp", area(1, "   1", 1) + area(2, "   1", 2) + area(3, "   1", 3));
    put("infi_svat.inp", infi(1) + infi(2) + infi(3));
    ASSERT_EQ(run(), 0) << out_;
    const auto& t = lusetb();
    const auto& v = vdx1var();
    ASSERT_EQ(t.NLU, 3);
    for (int lu : {2, 3}) EXPECT_EQ(t.ILUROTA(lu, 1), lu) << lu;
    const int lusv[3] = {2, 2, 3}, vgsv[3] = {2, 2, 1};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(v.LUSV(k), lusv[k - 1]) << k;
        EXPECT_EQ(v.VGSV(k), vgsv[k - 1]) << k;
    }
}

}  // namespace
