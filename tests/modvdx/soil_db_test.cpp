// Reading the soil physical database: key information, unit key records,
// the derived node, layer and box tables, the distribution table and the
// key file, on small databases the tests write themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "afgen.hpp"
#include "soil_db_writer.hpp"
#include "unsatb.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx_fixture.hpp"

namespace {

class SoilDb : public VdxDir {
protected:
    SoilDb() { vdx::unsatb() = vdx::UNSATB_T{}; }
    ~SoilDb() override { vdx::unsatb() = vdx::UNSATB_T{}; }

    int run(int task, int igstep = 1, int ipstep = 1, int postvdx = 0, const std::string& path = "db/") {
        int ierr = 99;
        vdx::VDX1DFUNSA(task, 1.0f, 0, 1, postvdx, 0, 0, igstep, ipstep, vdx::tvkctrl().LUNINFO, 1.0f, path, ierr);
        return ierr;
    }
    std::filesystem::path db_ = std::filesystem::path("db");
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        v.push_back(text.substr(p, e - p));
        p = e + 1;
    }
    return v;
}

TEST_F(SoilDb, KeyInformationAndUnitTablesOfTwoUnits) {
    soildb::Db db;
    db.units[1].name = "";
    db.units[1].humex_line2 = "starAAA starBBB";
    db.units[1].dpbox2 = 0.04f;
    db.units[1].laybot = {3, 10};
    soildb::write(db_, db);
    ASSERT_EQ(run(0), 0);
    const auto& u = vdx::unsatb();
    EXPECT_EQ(u.NSPU, 2);
    EXPECT_EQ(u.NSPUDB, 2);
    EXPECT_EQ(u.NW, 16);
    EXPECT_FLOAT_EQ(u.PINCODE, 0.1234567f);
    ASSERT_EQ(u.NNODE, 10);
    EXPECT_FLOAT_EQ(u.DZNODE(1), 0.1f);  // cm as read, m after task 0
    EXPECT_FLOAT_EQ(u.DZNODE(10), 0.5f);
    EXPECT_FLOAT_EQ(u.KEYHDR[7], 8.0f);
    EXPECT_EQ(u.SPUNAME[0], "loam                ");
    EXPECT_EQ(u.SPUNAME[1], std::string(20, 'X'));
    EXPECT_EQ(u.SPUCODE[0], "ABC");
    EXPECT_EQ(u.SPUCODE[1], "BBB");  // the later marker wins
    EXPECT_FLOAT_EQ(u.DPCCIN(1), 0.75f);
    EXPECT_FLOAT_EQ(u.DPCC(2), 1.25f);
    EXPECT_EQ(u.NLAYSPU(1), 2);
    EXPECT_EQ(u.LAYBOT(1, 2), 10);
    EXPECT_FLOAT_EQ(u.LAYPAR(1, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(u.LAYPAR(11, 2, 2), 31.0f);
    EXPECT_FLOAT_EQ(u.LAYPAR1(1, 2), 21.0f);
    EXPECT_FLOAT_EQ(u.LAYPAR2(1, 2), 22.0f);
    EXPECT_EQ(u.LAYNAME[1], "subsoil             ");
    ASSERT_EQ(u.NDPRZTB, 2);
    EXPECT_FLOAT_EQ(u.DPRZTB(2), 0.3f);
    EXPECT_EQ(u.IGMAX, 11);
    EXPECT_EQ(u.IGMIN, -1);
    EXPECT_EQ(u.IPMIN, -10);
    EXPECT_EQ(u.IPMAX, 42);
    EXPECT_FLOAT_EQ(u.GWDBTB(11), 110.0f);
    EXPECT_FLOAT_EQ(u.DPGWTB(0), 0.0f);
    EXPECT_FLOAT_EQ(u.DPGWTB(3), -0.3f);
    EXPECT_FLOAT_EQ(u.AUXLIST1(2), 1.5f);
    EXPECT_FLOAT_EQ(u.AUXLIST2(1), 2.25f);
    ASSERT_EQ(u.NBOX, 4);
    EXPECT_FLOAT_EQ(u.DPBOX2(2), 0.04f);
    EXPECT_FLOAT_EQ(u.DPBOXTB(1, 3), -1.0f);
    EXPECT_FLOAT_EQ(u.DPBOXTB(1, 0), 0.0f);
    // last key record: the key information, then the unit block of
    // 1 + 1 + 2 + 2*11 + 1 + 2 + 1 + 12 + 1 + 2 + 1 + 1 + 1 + 1 + 1 + 2 records
    std::int64_t nkey = soildb::key_records(db);
    EXPECT_EQ(u.IRECSPU(1), nkey + 52);
    EXPECT_EQ(u.IRECSPU(2), u.IRECSPU(1));
    EXPECT_GT(u.IUNSPU(1), 0);  // stays open for the table pass

    // nodes to layers
    EXPECT_EQ(u.NODLAY(1, 4), 1);
    EXPECT_EQ(u.NODLAY(1, 5), 2);
    EXPECT_EQ(u.NODLAY(2, 4), 2);

    // boxes, worked by hand: root zone to node 2 (0.2 m) or 3 (0.3 m); box 2
    // of unit 1 ends where the sum below the root zone comes closest to
    // 0.22 m; box 3 ends above the node that crosses 1.0 m; the last box
    // ends at the last node. Unit 2's box 2 is thinner than half the next
    // node and stays empty.
    const int expect[2][2][5] = {{{0, 2, 4, 7, 10}, {0, 3, 5, 7, 10}}, {{0, 2, 2, 7, 10}, {0, 3, 3, 7, 10}}};
    for (int isp = 1; isp <= 2; ++isp)
        for (int k = 1; k <= 2; ++k)
            for (int c = 0; c <= 4; ++c)
                EXPECT_EQ(u.BOXBOT(isp, k, c), expect[isp - 1][k - 1][c]) << isp << " " << k << " " << c;
    EXPECT_EQ(u.NODBOX(1, 1, 3), 2);
    EXPECT_EQ(u.NODBOX(1, 1, 7), 3);
    EXPECT_EQ(u.NODBOX(1, 1, 8), 4);
    EXPECT_EQ(u.NODBOX(2, 2, 4), 3);  // empty box 2: node 4 belongs to box 3

    std::vector<std::string> key = lines_of(get("PreVadorex.key"));
    ASSERT_GE(key.size(), 10u);
    EXPECT_EQ(key[0], "0.1234567");
    EXPECT_EQ(key[1], "       10");
    EXPECT_EQ(key[2], "   10.000   10.000   10.000   10.000   10.000   20.000   20.000   20.000");
    EXPECT_EQ(key[3], "   50.000   50.000");
    EXPECT_EQ(key[4], "      1.0      2.0      3.0      4.0      5.0      6.0      7.0      8.0");
    EXPECT_EQ(key[5], "        2");
    EXPECT_EQ(key[6], "      0.0      1.0      1.0      1.0");
    EXPECT_EQ(key[7], "        2");  // NSPU
    EXPECT_EQ(key[8].substr(0, 71), "        1  loam                     1.500     2.500     0.750     1.250");
    EXPECT_EQ(key[9].substr(0, 9), "        2");  // layer count
    EXPECT_EQ(key[10], "        4       10");
    EXPECT_EQ(key[11], "   1.0000   2.0000   3.0000   4.0000   5.0000   6.0000   7.0000     8.0  9.0 10.0 11.0  topsoil             ");
}

}  // namespace

namespace {

TEST_F(SoilDb, FolderSearchStopsAtTheFirstGap) {
    soildb::Db db;
    db.units = {soildb::Unit{}, soildb::Unit{}, soildb::Unit{}, soildb::Unit{}};
    soildb::write(db_, db);
    std::filesystem::remove(db_ / "3" / "unsa_svat.bda");
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(vdx::unsatb().NSPU, 2);
    // No separator is inserted after the path; every separator is a "/".
    EXPECT_EQ(vdx::SPUFOLDER("D:\\db", 1), "D:/db1/");
    EXPECT_EQ(vdx::SPUFOLDER(".\\unsa\\", 3), "./unsa/3/");
    EXPECT_EQ(vdx::SPUFOLDER("db/  ", 12), "db/12/");
    EXPECT_EQ(vdx::SPUFOLDER("", 100), "100/");
}

TEST_F(SoilDb, PostFilesAreReadButTheExistenceTestAsksForTheModelFile) {
    soildb::Db db;
    soildb::Db post = db;
    post.pincode = 0.5f;
    soildb::write(db_, db);
    soildb::write(db_, post, "unsa_post.bda");
    ASSERT_EQ(run(0, 1, 1, 1), 0);
    EXPECT_FLOAT_EQ(vdx::unsatb().PINCODE, 0.5f);

    // only the post file in folder 1: the database counts as missing
    std::filesystem::remove(db_ / "1" / "unsa_svat.bda");
    EXPECT_EQ(run(0, 1, 1, 1), -1);
    EXPECT_NE(log().find("This version requires a distributed unsa database"), std::string::npos);
}

TEST_F(SoilDb, OtherTaskCodesOnlyTestExistence) {
    soildb::write(db_, soildb::Db{});
    EXPECT_EQ(run(5), 0);
    EXPECT_EQ(vdx::unsatb().NSPU, 0);
    EXPECT_FALSE(std::filesystem::exists("PreVadorex.key"));
    EXPECT_EQ(run(5, 1, 1, 0, "nowhere/"), -1);
}

TEST_F(SoilDb, GroundwaterRowsFollowTheStep) {
    struct Case {
        int m, igstep, igmax;
        std::vector<float> rows;  // positions 1.. of the values kept
    };
    const std::vector<Case> cases{
        {12, 5, 3, {1, 6, 11, 12}},
        {52, 3, 17, {1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 49, 52}},
        {4, 1, 3, {1, 2, 3, 4}},
        {1, 2, 0, {1}},
    };
    for (const Case& c : cases) {
        soildb::Db db;
        db.units.resize(1);
        db.units[0].gwcm.clear();
        for (int i = 1; i <= c.m; ++i) db.units[0].gwcm.push_back(static_cast<float>(i));
        std::filesystem::remove_all(db_);
        soildb::write(db_, db);
        vdx::unsatb() = vdx::UNSATB_T{};
        ASSERT_EQ(run(0, c.igstep), 0) << c.m << " " << c.igstep;
        const auto& u = vdx::unsatb();
        EXPECT_EQ(u.IGMAX, c.igmax);
        EXPECT_FLOAT_EQ(u.DGWSTEP, 0.1f * static_cast<float>(c.igstep));
        for (int r = 0; r <= c.igmax; ++r) EXPECT_FLOAT_EQ(u.GWDBTB(r), c.rows[static_cast<std::size_t>(r)]);
        // the rest of the unit block is still found after the skipped values
        EXPECT_FLOAT_EQ(u.DPBOXTB(1, 4), -3.0f);
    }
}

TEST_F(SoilDb, PressureAxisFollowsTheStep) {
    const int steps[][3] = {{1, -10, 42}, {2, -5, 21}, {3, -3, 14}, {6, -2, 7}};
    soildb::Db db;
    db.units.resize(1);
    soildb::write(db_, db);
    for (const auto& s : steps) {
        ASSERT_EQ(run(0, 1, s[0]), 0);
        EXPECT_EQ(vdx::unsatb().IPMIN, s[1]) << s[0];
        EXPECT_EQ(vdx::unsatb().IPMAX, s[2]) << s[0];
    }
}

TEST_F(SoilDb, LayerCountIsLimited) {
    for (int nlay : {100, 101}) {
        soildb::Db db;
        db.dzcm.assign(100, 1.0f);
        soildb::Unit u;
        u.rzcm = {10};
        u.dpboxtb = {-0.5f, -0.9f};
        u.laybot.clear();
        u.laypar.clear();
        u.layname.clear();
        for (int i = 1; i <= nlay; ++i) {
            u.laybot.push_back(std::min(i, 100));
            u.laypar.push_back(std::vector<float>(11, static_cast<float>(i)));
            u.layname.push_back("l" + std::to_string(i));
        }
        db.units = {u};
        std::filesystem::remove_all(db_);
        soildb::write(db_, db);
        open_log();
        if (nlay == 100) {
            ASSERT_EQ(run(0), 0);
            EXPECT_EQ(vdx::unsatb().NLAYSPU(1), 100);
            EXPECT_FLOAT_EQ(vdx::unsatb().LAYPAR(5, 1, 100), 100.0f);
        } else {
            testing::internal::CaptureStdout();
            EXPECT_EQ(run(0), -1);
            EXPECT_NE(testing::internal::GetCapturedStdout().find("Error dimensioning, contact Velmara"),
                      std::string::npos);
        }
    }
}

TEST_F(SoilDb, RootZoneDepthMustBeANodeBoundary) {
    soildb::Db db;
    db.units.resize(1);
    db.units[0].rzcm = {20.05f};  // within 0.001 m of the bottom of node 2
    soildb::write(db_, db);
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(vdx::unsatb().BOXBOT(1, 1, 1), 2);

    db.units[0].rzcm = {25.0f};
    std::filesystem::remove_all(db_);
    soildb::write(db_, db);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(0), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" Root zone depth that does not fit node"), std::string::npos);
    EXPECT_NE(out.find(" Terminal error, contact Velmara"), std::string::npos);
    EXPECT_NE(log().find(" Root zone depth that does not fit node"), std::string::npos);
}

// Units whose counts differ from the first unit's, and files cut short, are
// refused with the file and record named instead of overrunning the tables.
TEST_F(SoilDb, BadUnitBlocksNameFileAndRecord) {
    struct Case {
        const char* what;
        void (*spoil)(soildb::Db&);
        const char* message;
    };
    const std::vector<Case> cases{
        {"more boxes in unit 2", [](soildb::Db& d) { d.units[1].nbox = 5; d.units[1].dpboxtb.push_back(-4.0f); },
         "number of boxes = 5 differs from soil unit 1 (4)"},
        {"more groundwater rows in unit 2", [](soildb::Db& d) { d.units[1].gwcm.push_back(120.0f); },
         "number of groundwater rows = 12 differs from soil unit 1 (11)"},
        {"more root-zone depths in unit 2", [](soildb::Db& d) { d.units[1].rzcm.push_back(40.0f); },
         "number of root-zone depths = 3 differs from soil unit 1 (2)"},
        {"layer bottom beyond the profile", [](soildb::Db& d) { d.units[0].laybot = {4, 11}; },
         "bottom node of layer 2 out of order or beyond NNODE"},
        {"too many groundwater rows", [](soildb::Db& d) { d.units[0].gwcm.assign(54, 1.0f); d.units[1].gwcm.assign(54, 1.0f); },
         "53 groundwater rows, at most 52"},
    };
    for (const Case& c : cases) {
        soildb::Db db;
        c.spoil(db);
        std::filesystem::remove_all(db_);
        soildb::write(db_, db);
        open_log();
        EXPECT_EQ(run(0), -1) << c.what;
        EXPECT_NE(log().find(c.message), std::string::npos) << c.what << "\n" << log();
    }

    // a unit file cut short inside its layer records
    soildb::Db db;
    std::filesystem::remove_all(db_);
    soildb::write(db_, db);
    std::filesystem::resize_file(db_ / "2" / "unsa_svat.bda", 4u * 16u * 40u);
    open_log();
    EXPECT_EQ(run(0), -1);
    EXPECT_NE(log().find(" Error reading file db/2/unsa_svat.bda, record 41"), std::string::npos) << log();
}

TEST_F(SoilDb, MissingDatabaseFailures) {
    EXPECT_EQ(run(0), -1);
    EXPECT_NE(log().find(" or else the directory path is wrong"), std::string::npos);

    // record 1 of unit 1 unreadable
    soildb::write(db_, soildb::Db{});
    std::filesystem::resize_file(db_ / "1" / "unsa_svat.bda", 0);
    open_log();
    EXPECT_EQ(run(0), -1);
    EXPECT_NE(log().find(" File unsa_svat.bda is via given path not available"), std::string::npos);
}

TEST_F(SoilDb, FirstWordThatIsNoRecordLengthNamesTheFile) {
    // The bits of Inf and NaN read as a word count, a count past the file,
    // and counts below 1.
    const std::vector<std::uint32_t> words{0x7F800000u, 0x7FC00000u, 0xFFC00000u, 1000000u, 0u};
    for (const std::uint32_t w : words) {
        std::filesystem::remove_all(db_);
        soildb::write(db_, soildb::Db{});
        {
            std::fstream f(db_ / "1" / "unsa_svat.bda", std::ios::in | std::ios::out | std::ios::binary);
            f.write(reinterpret_cast<const char*>(&w), 4);
        }
        open_log();
        EXPECT_EQ(run(0), -1) << std::hex << w;
        EXPECT_NE(log().find(" Error in file db/1/unsa_svat.bda, record 1: the record length " +
                             std::to_string(static_cast<std::int32_t>(w))),
                  std::string::npos)
            << log();
    }
}

TEST(Afgen, WalksPairsAndNeverPastTheTable) {
    const double t[] = {0.0, 1.0, 1.0, 3.0, 2.0, 5.0, 1.5, 9.0};
    const std::size_t n = sizeof t / sizeof t[0];
    struct Case {
        int nval;
        double x, y;
    };
    const std::vector<Case> cases{
        {8, -1.0, 1.0},  {8, 0.0, 1.0}, {8, 0.5, 2.0},  {8, 1.5, 4.0},
        {8, 1.9, 4.8},   {8, 2.5, 5.0},  // next x is smaller: current y
        {4, 5.0, 3.0},                   // beyond the last pair used
        {22, 1.5, 4.0},                  // told of more values than the table holds
    };
    for (const Case& c : cases) EXPECT_NEAR(vdx::AFGEN(t, n, c.nval, c.x), c.y, 1e-12) << c.nval << " " << c.x;
}

// The lookup that goes on from where the last one stopped gives AFGEN's value
// bit for bit, whatever the arguments do: rise, fall, repeat, jump past a
// fall in the table or the table's end, or are not numbers.
TEST(Afgen, RisingLookupsEqualTheWalkFromTheStart) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Table {
        const char* name;
        std::vector<double> t;
        int nval;
    };
    const std::vector<Table> tables{
        {"rising", {0.0, 0.0, 0.25, 0.4, 0.5, 0.7, 0.75, 0.9, 1.0, 1.0}, 10},
        {"a fall ends it", {0.0, 1.0, 1.0, 3.0, 2.0, 5.0, 1.5, 9.0, 3.0, 11.0}, 10},
        {"equal xs", {0.0, 0.0, 0.5, 0.2, 0.5, 0.6, 1.0, 1.0}, 8},
        {"padded tail", {0.0, 0.0, 0.5, 0.5, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0}, 10},
        {"told of more than it holds", {0.1, 0.0, 0.6, 0.3, 1.0, 1.0}, 22},
        {"odd count", {0.0, 0.0, 0.5, 0.5, 1.0}, 5},
        {"one pair", {0.3, 0.7}, 2},
    };
    const std::vector<std::vector<double>> runs{
        {-1.0, 0.0, 0.1, 0.25, 0.3, 0.5, 0.6, 0.75, 0.99, 1.0, 1.5, 2.0, 2.5, 3.0, 7.0, inf},
        {0.9, 0.8, 0.55, 0.5, 0.2, 0.0, -inf},
        {0.3, 0.3, 0.6, 0.6, 0.1, 0.7, 2.5, 0.2, 1.75, 1.75},
        {0.2, nan, 0.4, 0.9, nan, nan, 0.1, 5.0, 0.6},
        {2.5, 0.3, 0.4},
    };
    for (const Table& tb : tables) {
        for (std::size_t r = 0; r < runs.size(); ++r) {
            vdx::AfgenRising rising;
            for (const double x : runs[r]) {
                const double want = vdx::AFGEN(tb.t.data(), tb.t.size(), tb.nval, x);
                const double got = rising(tb.t.data(), tb.t.size(), tb.nval, x);
                EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
                    << tb.name << ", run " << r << ", x " << x << ": " << got << " instead of " << want;
            }
        }
    }
}

// Spans down a column give AFGEN(bottom) - AFGEN(top) bit for bit, whether
// a top lies at the very depth of the bottom before it (its value is taken
// over), a hair's breadth above or below it (looked up anew), or elsewhere.
TEST(Afgen, SpansDownAColumnEqualTheDifferencesOfTheirLookups) {
    // Steep and curved, so that a neighbouring depth gives other bits.
    std::vector<double> t;
    for (int i = 0; i <= 100; ++i) {
        t.push_back(0.01 * i);
        t.push_back(std::sqrt(0.01 * i) * 3.7);
    }
    struct Run {
        const char* name;
        std::vector<std::pair<double, double>> spans;  // top, bottom
    };
    const double b1 = 0.1 * 3.0, b2 = 0.0537 + 0.4;
    const std::vector<Run> runs{
        {"tops at the bottoms", {{0.0, 0.2}, {0.2, b1}, {b1, b2}, {b2, 0.9}, {0.9, 1.0}}},
        {"tops a hair off", {{0.0, b1}, {std::nextafter(b1, 1.0), b2}, {std::nextafter(b2, 0.0), 0.8}}},
        {"gaps and overlaps", {{0.05, 0.25}, {0.3, 0.45}, {0.4, 0.7}, {0.1, 0.2}, {0.2, 1.5}}},
        {"table vegetation", {{0.0, 0.1}, {0.1, 0.2}, {0.2, 3.0 / 10}, {3.0 / 10, 4.0 / 10}}},
    };
    for (const Run& r : runs) {
        vdx::AfgenSpans spans;
        for (std::size_t row = 0; row < r.spans.size(); ++row) {
            const auto& [top, bottom] = r.spans[row];
            const double want = vdx::AFGEN(t.data(), t.size(), 202, bottom) - vdx::AFGEN(t.data(), t.size(), 202, top);
            const double got = spans(t.data(), t.size(), 202, row, top, bottom);
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
                << r.name << ", span " << top << " to " << bottom << ": " << got << " instead of " << want;
        }
    }
}

// Spans kept row by row from column to column give AFGEN(bottom) -
// AFGEN(top) bit for bit whatever the next column holds: the same rows,
// rows that keep only the top or only the bottom of the same row of the
// column before, a deeper or a shallower root zone (each row's lookups then
// step back or go on), fewer or more rows, in tables that rise, hold equal
// xs or fall.
TEST(Afgen, SpansOfColumnAfterColumnEqualTheDifferencesOfTheirLookups) {
    std::vector<double> curve;
    for (int i = 0; i <= 100; ++i) {
        curve.push_back(0.01 * i);
        curve.push_back(std::sqrt(0.01 * i) * 3.7);
    }
    const std::vector<double> steps{0.0, 0.0, 0.2, 0.1, 0.2, 0.3, 0.5, 0.4, 0.5, 0.8, 1.0, 1.0};
    const std::vector<double> falls{0.0, 0.0, 0.3, 0.4, 0.6, 0.7, 0.45, 0.9, 1.0, 1.0};
    // A column of n rows over a root zone of relative depth d.
    auto column = [](int n, double d) {
        std::vector<std::pair<double, double>> c;
        for (int i = 0; i < n; ++i) c.emplace_back(i * d / n, (i + 1) * d / n);
        return c;
    };
    const std::vector<std::vector<std::pair<double, double>>> columns{
        column(5, 1.0), column(5, 1.0), {{0.1, 0.2}, {0.2, 0.4}, {0.5, 0.6}, {0.6, 0.7}, {0.8, 1.0}},
        column(5, 1.0), column(5, 1.3), column(5, 0.4), column(3, 0.9),
        column(8, 1.0), column(5, 1.0), {{0.0, 0.25}, {0.3, 0.2}, {0.1, 0.95}}, column(5, 0.6)};
    for (const std::vector<double>* t : {&std::as_const(curve), &steps, &falls}) {
        const int nval = static_cast<int>(t->size());
        vdx::AfgenSpans spans;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            spans.column();
            for (std::size_t row = 0; row < columns[c].size(); ++row) {
                const auto& [top, bottom] = columns[c][row];
                const double want =
                    vdx::AFGEN(t->data(), t->size(), nval, bottom) - vdx::AFGEN(t->data(), t->size(), nval, top);
                const double got = spans(t->data(), t->size(), nval, row, top, bottom);
                EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "table of " << nval << " values, column " << c
                                                                     << ", row " << row << ": " << got
                                                                     << " instead of " << want;
            }
        }
    }
}

TEST_F(SoilDb, DistributionTables) {
    struct Case {
        std::vector<float> dist;
        double f30, cum50;
    };
    const std::vector<Case> cases{
        {{0, 1, 1, 1}, 1.0, 0.5},
        {{0, 0, 0.5f, 2, 1, 0}, 1.2, 0.5},
        // points 12 and later are ignored: the 11th point's f holds beyond
        {{0, 1, 0.1f, 1, 0.2f, 1, 0.3f, 1, 0.4f, 1, 0.5f, 1, 0.6f, 1, 0.7f, 1, 0.8f, 1, 0.9f, 1, 1, 1, 1, 50},
         1.0, 0.5},
        // fewer points ending below 1: the last f holds
        {{0, 2, 0.5f, 2}, 2.0, 0.5},
    };
    for (const Case& c : cases) {
        soildb::Db db;
        db.units.resize(1);
        db.dist = c.dist;
        std::filesystem::remove_all(db_);
        soildb::write(db_, db);
        ASSERT_EQ(run(0), 0);
        const auto& u = vdx::unsatb();
        ASSERT_EQ(u.DISTTB.size(), static_cast<vesk::index_t>(c.dist.size()));
        EXPECT_NEAR(u.DISTSM(61), 0.3, 1e-12);
        EXPECT_NEAR(u.DISTSM(62), c.f30, 1e-6);
        EXPECT_NEAR(u.DISTCU(102), c.cum50, 1e-6);
        EXPECT_EQ(u.DISTCU(2), 0.0);
        EXPECT_NEAR(u.DISTCU(202), 1.0, 1e-15);
        // shares of n sub-steps add up to the whole
        double sum = 0.0;
        for (int k = 1; k <= 7; ++k)
            sum += vdx::AFGEN(&u.DISTCU(1), 202, 202, static_cast<float>(k) / 7.0f) -
                   vdx::AFGEN(&u.DISTCU(1), 202, 202, static_cast<float>(k - 1) / 7.0f);
        EXPECT_NEAR(sum, 1.0, 1e-9);
    }
    // a density without weight cannot be normalised
    soildb::Db db;
    db.units.resize(1);
    db.dist = {0, 0, 1, 0};
    std::filesystem::remove_all(db_);
    soildb::write(db_, db);
    open_log();
    EXPECT_EQ(run(0), -1);
    EXPECT_NE(log().find("the distribution table has no weight"), std::string::npos);
}

}  // namespace

namespace {

class Horizons : public SoilDb {
protected:
    int run_o2() {
        int ierr = 99;
        vdx::VDX1DFUNSA(0, 1.0f, 0, 2, 0, 0, 0, 1, 1, vdx::tvkctrl().LUNINFO, 1.0f, "db/", ierr);
        return ierr;
    }
    void write_db() {
        soildb::Db db;
        db.units[0].layname = {"topsoil", "sub soil"};
        soildb::write(db_, db);
        put("db/1/hznpar_humex.csv", "name,par\ntop soil            ,1\nsubsoil\n");
        put("db/1/topsoil_sptab.csv", "1 -100 0.20 0.01 0.001 0.0001\n2 -10 0.30 0.1 0.01 0.001\n"
                                      "3,-1,0.35,0.5,0.05,0.005\n4 -0.05 0.40 1.0 0.1 0.01\n");
        put("db/1/subsoil_sptab.csv", "1 -0.8 0.1 1 0 0\n2 -0.7 0.2 1 0 0\n3 -0.5002 0.3 1 0 0\n4 -0.5001 0.4 1 0 0\n");
        put("db/1/hzncebs_humex.csv", "name value\ntopsoil 0.35\n");
    }
};

TEST_F(Horizons, TablesAndClassIndex) {
    write_db();
    ASSERT_EQ(run_o2(), 0) << log();
    const auto& u = vdx::unsatb();
    ASSERT_EQ(u.NHZN, 2);
    EXPECT_EQ(u.HZNNAME[0], "topsoil             ");  // inner blank removed
    EXPECT_EQ(u.NSPTAB, 4);
    EXPECT_DOUBLE_EQ(u.SPTAB(1, 1, 3), -1.0);
    EXPECT_DOUBLE_EQ(u.SPTAB(5, 1, 1), 0.0001);
    EXPECT_DOUBLE_EQ(u.SPTAB(2, 2, 2), 0.2);
    // row 4 lies above -0.1 and sits in entry 0; every class points at the
    // nearest row at or beyond it; classes past the last row stay 0
    const int cls[][2] = {{0, 4}, {1, 3}, {1000, 3}, {1001, 3}, {1500, 2}, {2001, 2}, {2500, 1}, {3001, 1}, {3002, 0}};
    for (const auto& c : cls) EXPECT_EQ(u.SPTABIX(1, c[0]), c[1]) << c[0];
    // rows 3 and 4 of horizon 2 share class 700: the later row is indexed
    EXPECT_EQ(u.SPTABIX(2, 700), 4);
    EXPECT_EQ(u.SPTABIX(2, 846), 2);
    EXPECT_EQ(u.SPTABIX(2, 2), 4);
    EXPECT_FLOAT_EQ(u.HZNCEBS(1), 0.35f);
    EXPECT_FLOAT_EQ(u.HZNCEBS(2), -9999.0f);  // file shorter than the list
    EXPECT_EQ(u.LAYHZN(1, 1), 1);
    EXPECT_EQ(u.LAYHZN(1, 2), 0);  // "sub soil" keeps its blank in the database
}

TEST_F(Horizons, NotReadWithoutTheOptionsAndMissingTablesStop) {
    write_db();
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(vdx::unsatb().NHZN, 0);

    std::filesystem::remove(db_ / "1" / "topsoil_sptab.csv");
    EXPECT_EQ(run_o2(), -1);
    EXPECT_EQ(vdx::pending_stop_reason(), "For o2stress/new ebsmdl sptabs needed in unsa 1");
}

// The rows are counted up to the end of the table: a row that does not
// read would end every table there, and is refused at its line rather than
// when the physics first uses the table; a table of one row cannot be
// interpolated.
TEST_F(Horizons, AFirstTableOfFewerThanTwoRowsIsRefusedAtTheLineThatEndsIt) {
    struct Case {
        std::string rows, says;
    };
    for (const Case& c :
         {Case{"1 -100 0.20 0.01 0.001 0.0001\n1e30 -10 0.30 0.1 0.01 0.001\n",
               "topsoil_sptab.csv, line 2: Bad INTEGER value \"1e30\""},
          Case{"x -100 0.20 0.01 0.001 0.0001\n", "topsoil_sptab.csv, line 1: Bad INTEGER value \"x\""},
          Case{"1 -100 0.20 0.01 0.001 0.0001\n", "topsoil_sptab.csv, record 2: a soil function table needs at least 2 rows"}}) {
        SCOPED_TRACE(c.rows);
        write_db();
        vdx::clear_stop_reason();
        put("db/1/topsoil_sptab.csv", c.rows);
        EXPECT_EQ(run_o2(), -1);
        EXPECT_NE(vdx::pending_stop_reason().find(c.says), std::string::npos) << vdx::pending_stop_reason();
    }
}

}  // namespace
