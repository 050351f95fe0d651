// Merge of per-process rasters: the parts that two processes wrote of one
// raster give back the raster of the serial run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vesk_test_support.hpp"
#include "vesk_vgf_lib.hpp"
#include "vuv_vesk_utl.hpp"

namespace {

using VESK_VGF::VGFOBJECT;

class RasterMerge : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    vesk_test::Override<int> mode{VESK_VGF::VGFWRITEMODE, 2};
    vesk_test::Override<int> merge{VESK_VGF::VGFMERGEMODE};

    // Columns c1..c2 of the 6 x 4 serial raster (cell 10 wide, value 10 r + c);
    // `stale` columns hold what an overlap holds before an exchange.
    void write_part(const std::string& f, int c1, int c2, int stale = 0) {
        std::vector<double> x;
        for (int r = 1; r <= 4; ++r)
            for (int c = c1; c <= c2; ++c) x.push_back(c == stale ? -5.0 : 10.0 * r + c);
        ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(c2 - c1 + 1, 4, x, std::vector<double>{10.0},
                                               std::vector<double>{10.0}, 10.0 * (c1 - 1), 0.0, -99.0, "", f));
    }
};

TEST_F(RasterMerge, PartsGiveTheSerialRaster) {
    // Rank 0 owns columns 1-3 and holds column 4 as overlap (stale here);
    // rank 1 owns 4-6 with overlap column 3 (refreshed): where they overlap
    // the higher rank wins.
    write_part(path("Heads_L1_p000.vgf"), 1, 4, 4);
    write_part(path("Heads_L1_p001.vgf"), 3, 6);
    const std::string list = put("pksvgfout.txt", "2\n# parts\n\n" + path("Heads_L1_p000.vgf") + "\n");
    const auto out = vesk_test::run_captured([&] { VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE(list, 1); });
    ASSERT_FALSE(out.stopped) << out.out;
    EXPECT_NE(out.out.find("Done merging VUV output VGF files"), std::string::npos);

    // The merged raster keeps the case of its name; the parts are gone once
    // it is written.
    VGFOBJECT m;
    ASSERT_TRUE(VESK_VGF::VGFREAD(m, path("Heads_L1.vgf"), 1));
    EXPECT_EQ(m.NCOL, 6);
    EXPECT_EQ(m.NROW, 4);
    EXPECT_EQ(m.IEQ, 0);
    EXPECT_EQ(m.DX, 10.0);
    EXPECT_EQ(m.XMIN, 0.0);
    EXPECT_EQ(m.XMAX, 60.0);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 6; ++c) EXPECT_EQ(m.X(c, r), 10.0 * r + c) << c << "," << r;
    EXPECT_FALSE(std::filesystem::exists(path("Heads_L1_p000.vgf")));
    EXPECT_FALSE(std::filesystem::exists(path("Heads_L1_p001.vgf")));
}

TEST_F(RasterMerge, UpperCasePartsAreMergedAndDeleted) {
    // The unsaturated zone names its parts ".VGF"; the merge looks for
    // "_pNNN.vgf" and finds them whatever the case and deletes those it
    // read. The merged raster carries no comment, whatever its parts hold.
    std::vector<double> x(8, 1.5);
    for (int p = 0; p < 2; ++p) {
        const std::string f = path("Area_L1_p00" + std::to_string(p) + ".VGF");
        ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(2, 4, x, std::vector<double>{10.0}, std::vector<double>{10.0},
                                               20.0 * p, 0.0, -99.0, "soil area", f));
    }
    const std::string list = put("pksvgfout.txt", "2\n" + path("Area_L1_p000.VGF") + "\n");
    const auto out = vesk_test::run_captured([&] { VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE(list, 1); });
    ASSERT_FALSE(out.stopped) << out.out;
    VGFOBJECT m;
    ASSERT_TRUE(VESK_VGF::VGFREAD(m, path("Area_L1.vgf"), 1));
    EXPECT_EQ(m.NCOL, 4);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(m.X(c, r), 1.5) << c << "," << r;
    EXPECT_FALSE(m.COMMENT.allocated());
    EXPECT_FALSE(std::filesystem::exists(path("Area_L1_p000.VGF")));
    EXPECT_FALSE(std::filesystem::exists(path("Area_L1_p001.VGF")));
}

TEST_F(RasterMerge, MissingPartLeavesNoData) {
    write_part(path("h_p000.vgf"), 1, 2);
    write_part(path("h_p002.vgf"), 5, 6);
    const std::string list = put("list.txt", "3\n\"" + path("h_p000.vgf") + "\"\n");
    const auto out = vesk_test::run_captured([&] { VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE(list, 0); });
    ASSERT_FALSE(out.stopped) << out.out;
    VGFOBJECT m;
    ASSERT_TRUE(VESK_VGF::VGFREAD(m, path("h.vgf"), 1));
    // The extent is that of the parts found; the gap between them has no
    // part and no inner edges, so it is one wide column of no data and the
    // merged grid is not equidistant.
    EXPECT_EQ(m.NCOL, 5);
    EXPECT_EQ(m.IEQ, 1);
    EXPECT_EQ(m.X(3, 1), -99.0);
    EXPECT_EQ(m.X(4, 1), 15.0);
    EXPECT_TRUE(std::filesystem::exists(path("h_p000.vgf")));
}

TEST_F(RasterMerge, ListErrors) {
    auto out = vesk_test::run_captured([&] { VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE(path("none.txt"), 0); });
    EXPECT_TRUE(out.stopped);
    EXPECT_NE(out.out.find("does not exist"), std::string::npos) << out.out;
    out = vesk_test::run_captured([&] { VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE(put("e.txt", "2\n"), 0); });
    EXPECT_FALSE(out.stopped);
    EXPECT_NE(out.out.find("Done merging"), std::string::npos);
    out = vesk_test::run_captured([&] { VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE(put("n.txt", "2\nx_p000.vgf\n"), 0); });
    EXPECT_TRUE(out.stopped);
    EXPECT_NE(out.out.find("NOTHING TO MERGE"), std::string::npos);
}

TEST_F(RasterMerge, MasterWritesTheList) {
    vesk_test::FakeRank rank(0, 2);
    VUV_VESK_UTL::VUV_VESK_UTL_VGFMERGE_INIT();
    EXPECT_EQ(VESK_VGF::VGFMERGEMODE, 1);
    VESK_VGF::VGFNAMELIST.allocate(2);
    VESK_VGF::VGFNAMELIST(1) = "out/a_p000.vgf";
    VESK_VGF::VGFNAMELIST(2) = "out\\b_p000.vgf";
    VESK_VGF::NVGFNAMES = 2;
    std::string list;
    VUV_VESK_UTL::VUV_VESK_UTL_WRITE_VGFMERGEFILE(dir().string() + "   ", list);
    EXPECT_EQ(list, path("pksvgfout.txt"));
    EXPECT_EQ(get("pksvgfout.txt"), "2\nout/a_p000.vgf\nout/b_p000.vgf\n");
    EXPECT_EQ(VESK_VGF::NVGFNAMES, 0);
    // Not the master: nothing.
    vesk_test::FakeRank other(1, 2);
    std::string untouched = "x";
    VUV_VESK_UTL::VUV_VESK_UTL_WRITE_VGFMERGEFILE(dir().string(), untouched);
    EXPECT_EQ(untouched, "x");
}

}  // namespace
