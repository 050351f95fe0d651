// The steady 6 x 6 model of the raster case with its three river reaches
// given once as a list and once as a river-segment file set: a river along
// column 5 from the north edge of row 2 to the south edge of row 4, stage 4,
// bottom 3 and a bed of 12 days, so that every 10 m piece has the list's
// conductance of 10 * (1 + 5) / 12 = 5. Both runs give the same heads.
#include "../GV2005/vsg_set_writer.hpp"
#include "model_case.hpp"

namespace {

using namespace modeltest;

TEST(RiverSegments, ModelWithASegmentFileSetMatchesTheSameReachesAsAList) {
    const fs::path dir = copy_case("rasters", "vsgriver");

    vsgtest::Segment s;
    s.name = "canal";
    s.pts = {{1045.0, 2050.0}, {1045.0, 2020.0}};
    for (double d : {0.0, 30.0}) {
        vsgtest::Node n;
        n.dist = d;
        n.recs.push_back({20000101, {4.0, 3.0, 12.0, 0.5}});
        s.nodes.push_back(n);
    }
    vsgtest::SetWriter(8).write((dir / "canal").string(), {s});
    vesk_test::write_file(dir / "vsg.riv",
                          "# the reaches of internal.riv from a river-segment file set\n"
                          "3 0 AUX RFCT AUX ISUB RFACT RFCT\n"
                          "1\n"
                          "GCD\n"
                          "1\n"
                          "1 0\n"
                          "OPEN/CLOSE canal.vsg\n");
    std::string nam = read_file(dir / "internal.nam");
    for (auto [from, to] : {std::pair<std::string, std::string>{"internal.lst", "vsg.lst"},
                            {"internal.riv", "vsg.riv"}, {"internal.hds", "vsg.hds"}, {"internal.cbc", "vsg.cbc"}})
        nam.replace(nam.find(from), from.size(), to);
    vesk_test::write_file(dir / "vsg.nam", nam);

    const RunResult in = run_in(dir, "internal.nam");
    ASSERT_EQ(in.status, 0) << in.console;
    const RunResult sg = run_in(dir, "vsg.nam");
    ASSERT_EQ(sg.status, 0) << sg.console << sg.text("vsg.lst");
    EXPECT_NE(sg.console.find("Finished gridding 2d cross-sections, no. of vsg elements 3"), std::string::npos)
        << sg.console;
    EXPECT_NE(sg.text("vsg.lst").find("      3 RIVER REACHES"), std::string::npos);

    const std::vector<HeadLayer> a = read_heads(dir / "internal.hds");
    const std::vector<HeadLayer> b = read_heads(dir / "vsg.hds");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(a[0].h.size(), b[0].h.size());
    for (std::size_t n = 0; n < a[0].h.size(); ++n) EXPECT_NEAR(b[0].h[n], a[0].h[n], 1e-5f) << "cell " << n;
}

}  // namespace
