// Reading the soil physical database: key information, unit key records,
// the derived node, layer and box tables, the distribution table and the
// key file, on small databases the tests write themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
