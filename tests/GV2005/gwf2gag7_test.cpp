// Gage package: what it writes of stream and lake gages from the views the
// stream and lake packages give it; here the views are the test's own, with
// no stream or lake data behind them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fio_units.hpp"
#include "grid_fixture.hpp"
#include "gwf2gag7.hpp"
#include "vesk_test_support.hpp"

namespace {

using What = gage::StreamReaches::What;

// Two segments of one reach each; segment 2 is diverted from segment 1,
// which leaves 6 after its diversions; segment 2 asks for 0.25 and takes in
// 8; reach r stands at stage 100 + r.
struct Network {
    static inline int iprior = -2;
    static inline std::function<void(float, bool, int)> writer;
    static int reach_of(int seg, int rch) { return rch == 1 && (seg == 1 || seg == 2) ? seg : 0; }
    static void cell(int r, int& lay, int& row, int& col) {
        lay = 1;
        row = 2;
        col = r + 3;
    }
    static float value(int r, What w) {
        if (w == What::kStage) return 100.0f + static_cast<float>(r);
        if (w == What::kFlowIn) return 4.0f * static_cast<float>(r);
        if (w == What::kFlowOut) return 3.0f * static_cast<float>(r);
        return 0.0f;
    }
    static void diversion(int seg, int& from, int& ip) {
        from = seg == 2 ? 1 : 0;
        ip = seg == 2 ? iprior : 0;
    }
    static float segment_outflow(int seg) { return seg == 1 ? 6.0f : 0.0f; }
    static float segment_flow(int seg) { return seg == 2 ? 0.25f : 0.0f; }
    static int leakage_saved() { return 0; }
    static void set_writer(std::function<void(float, bool, int)> w) { writer = std::move(w); }
    static gage::StreamReaches view() {
        return {.count = 2,
                .reach_of = reach_of,
                .cell = cell,
                .value = value,
                .diversion = diversion,
                .segment_outflow = segment_outflow,
                .segment_flow = segment_flow,
                .leakage_saved = leakage_saved,
                .set_writer = set_writer};
    }
};

// What the lake view was asked.
struct LakeCalls {
    static inline std::vector<std::pair<int, bool>> heads;  // lake, lakes active
    static inline std::vector<int> kept;                    // lakes of the kept gages
    static inline bool keep_called = false;
    static void head(const LakeGage& g, bool active, int, int) { heads.emplace_back(g.lake, active); }
    static void keep(const std::vector<LakeGage>& gages) {
        keep_called = true;
        for (const LakeGage& g : gages) kept.push_back(g.lake);
    }
};

struct GageFiles : ::testing::Test {
    gridtest::MemoryGrid grid{1, 1, 1};
    GWFGAGMODULE::GWFGAGMODULE_DATA D;
    GWFGAGMODULE::GWFGAGMODULE_DATA* saved = nullptr;
    std::filesystem::path dir;
    static constexpr int kList = 70;
    void SetUp() override {
        saved = GWFGAGMODULE::g;
        dir = std::filesystem::temp_directory_path() / ("vesk_gage_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ASSERT_EQ(fio::open(kList, (dir / "list.txt").string()), 0);
        grid.G.IOUT = kList;
        Network::writer = nullptr;
        LakeCalls::heads.clear();
        LakeCalls::kept.clear();
        LakeCalls::keep_called = false;
    }
    void TearDown() override {
        GWF2GAG7DA(1);
        fio::close_all();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        GWFGAGMODULE::g = saved;
    }
    // Gages as read: segment (negative: lake), reach, unit, output type.
    void gages(const std::vector<std::array<int, 4>>& rows) {
        D.NUMGAGE = static_cast<int>(rows.size());
        D.IGAGEREC.allocate(4, D.NUMGAGE);
        for (int n = 1; n <= D.NUMGAGE; ++n) {
            for (int c = 1; c <= 4; ++c) D.IGAGEREC(c, n) = rows[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(c - 1)];
        }
        GWFGAGMODULE::g = &D;
        SGWF2GAG7PSV(1);
    }
    std::string text(int unit, const char* name) {
        fio::close(unit);
        return vesk_test::read_file(dir / name);
    }
    static std::vector<std::string> lines(const std::string& t) {
        std::istringstream in(t);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    static std::vector<double> numbers(const std::string& line) {
        std::istringstream in(line);
        std::vector<double> v;
        for (std::string w; in >> w;) v.push_back(std::stod(w));
        return v;
    }
};

TEST_F(GageFiles, ADiversionGageRecordsTheRateItsRuleAllows) {
    // The maximum rate of a diversion: the flow asked for, a fraction of the
    // upstream flow (-2) or what the upstream flow leaves above it (-3).
    // Upstream flow: the segment's own inflow plus the outflow of the
    // segment it is diverted from.
    struct Case {
        int iprior;
        double maxrate;
    };
    for (const Case c : {Case{-1, 0.25}, Case{-2, 0.25 * 14.0}, Case{-3, 14.0 - 0.25}}) {
        SCOPED_TRACE(c.iprior);
        Network::iprior = c.iprior;
        const int u = 71;
        const std::string name = "div" + std::to_string(-c.iprior) + ".txt";
        ASSERT_EQ(fio::open(u, (dir / name).string()), 0);
        gages({{2, 1, u, 5}});
        GWF2GAG7RP(0, 0, 1, Network::view(), {});
        ASSERT_TRUE(Network::writer);
        Network::writer(10.0f, true, 99);
        // A stream budget without a gage unit writes nothing.
        Network::writer(20.0f, true, 0);
        const auto l = lines(text(u, name.c_str()));
        ASSERT_EQ(l.size(), 4u);
        EXPECT_EQ(l[0], " \"GAGE No.  1:  K,I,J Coord. =   1,  2,  5;  STREAM SEGMENT =   2;  REACH =   1 \"");
        EXPECT_EQ(l[1], " \"STREAM SEGMENT   2 IS DIVERTED FROM SEGMENT   1 DIVERSION TYPE IS IPRIOR OF " +
                            std::string(c.iprior == -1 ? " -1" : c.iprior == -2 ? " -2" : " -3") + " \"");
        const std::vector<double> rec = numbers(l[3]);
        ASSERT_EQ(rec.size(), 5u);
        EXPECT_DOUBLE_EQ(rec[0], 10.0);
        EXPECT_DOUBLE_EQ(rec[1], 102.0);
        EXPECT_NEAR(rec[2], c.maxrate, 1e-5);
        EXPECT_DOUBLE_EQ(rec[3], 8.0);
        EXPECT_DOUBLE_EQ(rec[4], 14.0);
        GWF2GAG7DA(1);
        EXPECT_FALSE(Network::writer) << "the package's release clears the stream budget's writer";
    }
}

TEST_F(GageFiles, GagesOffTheNetworkAreWarnedAboutAndTheOthersGoOn) {
    // A gage on no reach, a diversion gage on a segment that is no
    // diversion, and a plain one.
    const int ua = 72, ub = 73, uc = 74;
    ASSERT_EQ(fio::open(ua, (dir / "a.txt").string()), 0);
    ASSERT_EQ(fio::open(ub, (dir / "b.txt").string()), 0);
    ASSERT_EQ(fio::open(uc, (dir / "c.txt").string()), 0);
    gages({{3, 1, ua, 0}, {1, 1, ub, 5}, {1, 1, uc, 0}});
    GWF2GAG7RP(0, 0, 1, Network::view(), {});
    ASSERT_TRUE(Network::writer);
    Network::writer(5.0f, true, 99);
    EXPECT_TRUE(text(ua, "a.txt").empty());
    const auto b = lines(text(ub, "b.txt"));
    ASSERT_EQ(b.size(), 6u);
    EXPECT_NE(b[2].find("GAGE   2 ON STREAM SEGMENT   1 NOT A DIVERSION"), std::string::npos) << b[2];
    EXPECT_EQ(b[3], "           RESETTING OUTTYPE FROM 5 TO 0");
    // Reset to type 0: time, stage, flow out.
    EXPECT_EQ(numbers(b[5]), (std::vector<double>{5.0, 101.0, 3.0}));
    const auto c = lines(text(uc, "c.txt"));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(numbers(c[2]), (std::vector<double>{5.0, 101.0, 3.0}));
    const std::string list = text(kList, "list.txt");
    EXPECT_NE(list.find("  *** WARNING ***   GAGE   1 NOT LOCATED ON ACTIVE STREAM REACH\n"
                        "          NO DATA WILL BE WRITTEN TO UNIT  72\n"),
              std::string::npos)
        << list;
}

TEST_F(GageFiles, WithoutStreamsNoWriterIsSetAndLakeGagesGoToTheLakes) {
    // No stream package offers reaches: the stream gage is warned about and
    // no writer is left in any stream budget. The lake gages go to the lake
    // view; the lakes keep those on their lakes, and only while the lake
    // package runs.
    const int us = 75;
    ASSERT_EQ(fio::open(us, (dir / "s.txt").string()), 0);
    const gage::Lakes lakes{.active = true, .count = 1, .head = LakeCalls::head, .keep = LakeCalls::keep};
    gages({{1, 1, us, 0}, {-1, 0, 76, 0}, {-2, 0, 77, 0}});
    GWF2GAG7RP(9, 0, 1, {}, lakes);
    EXPECT_FALSE(Network::writer);
    EXPECT_TRUE(text(us, "s.txt").empty());
    EXPECT_EQ(LakeCalls::heads, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
    EXPECT_TRUE(LakeCalls::keep_called);
    EXPECT_EQ(LakeCalls::kept, std::vector<int>{1});

    LakeCalls::heads.clear();
    LakeCalls::kept.clear();
    LakeCalls::keep_called = false;
    gages({{-1, 0, 76, 0}});
    GWF2GAG7RP(0, 0, 1, {}, lakes);
    EXPECT_EQ(LakeCalls::heads, (std::vector<std::pair<int, bool>>{{1, false}}));
    EXPECT_FALSE(LakeCalls::keep_called);
}

}  // namespace
