// Period means of point time series and the layer shares of well screens.
#include "vesk_utl_tseries.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_test_support.hpp"

namespace {

using namespace VESK_UTL;

using vesk_test::run_captured;
using vesk_test::StopOutcome;

class ReadVpf : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    ReadVpf() : ScratchDir("vesk_vpf") {}
    // A series file of its own for each text; returns its path.
    std::string put(const std::string& text) {
        return ScratchDir::put("series" + std::to_string(++n_) + ".txt", text);
    }
    // The file's unit must be closed again on every way out.
    static void expect_no_unit_open(const std::string& name) { EXPECT_EQ(fio::unit_of(name), -1) << name; }

    int n_ = 0;
};

// Header of a series with a date column and one value column whose no-data
// value is -9999.
const std::string kHead = "date -999\nhead -9999\n";

TEST_F(ReadVpf, PlainMeanCountsNoDataAsZero) {
    const std::string f = put("3\n2\n" + kHead + "20200101 1\n20200102 -9999\n20200103,5\n");
    float x = -1;
    VESK_UTL_READVPF(0, 0, x, f, 1);
    EXPECT_FLOAT_EQ(x, 2.0f);  // (1 + 0 + 5) / 3
    expect_no_unit_open(f);
}

TEST_F(ReadVpf, TimeWeightedMeansOverAPeriod) {
    const std::int64_t jan1 = 20200101000000;
    const std::int64_t jan11 = 20200111000000;
    struct Case {
        std::string what;
        std::string records;
        std::int64_t sdate;
        std::int64_t edate;
        float mean;
    };
    const std::vector<Case> cases{
        // Value 2 holds from before the period to 6 January, then 4.
        {"value from before the period", "2\n2\n" + kHead + "20191225 2\n20200106 4\n", jan1, jan11, 3.0f},
        // Time before the first record counts as 0, as does a no-data value.
        {"gap before the first record", "2\n2\n" + kHead + "20200106 4\n20200108 -9999\n", jan1, jan11, 0.8f},
        // A record after the end of the period only ends the last value.
        {"record after the end", "3\n2\n" + kHead + "20200101 2\n20200105 4\n20200120 6\n", 20200103000000,
         20200107000000, 3.0f},
        // Times of day: 0 for the first half of the day, 1 for the second.
        {"times of day", "2\n3\n" + kHead + "level -1\n20200101000000 0 7\n20200101120000 1 7\n", jan1,
         20200102000000, 0.5f},
        {"single record after the period", "1\n2\n" + kHead + "20200201 5\n", jan1, jan11, 0.0f},
    };
    for (const Case& c : cases) {
        const std::string f = put(c.records);
        float x = -1;
        VESK_UTL_READVPF(c.sdate, c.edate, x, f, 2);
        EXPECT_NEAR(x, c.mean, 1e-5) << c.what;
        expect_no_unit_open(f);
    }
}

TEST_F(ReadVpf, PeriodOfNoLengthGivesTheValueInForce) {
    const std::string f = put("3\n2\n" + kHead + "20200101 2\n20200106 4\n20200110 8\n");
    struct Case {
        std::int64_t at;
        float value;
    };
    const std::vector<Case> cases{
        {20200107000000, 4.0f},  // between two records: the earlier one holds
        {20200106000000, 4.0f},  // a record takes effect at its own date
        {20200105235959, 2.0f},
        {20200115000000, 8.0f},  // after the last record it holds on
        {20191231000000, 0.0f},  // before the first record there is nothing
    };
    for (const Case& c : cases) {
        float x = -1;
        VESK_UTL_READVPF(c.at, c.at, x, f, 2);
        EXPECT_TRUE(std::isfinite(x)) << c.at;
        EXPECT_FLOAT_EQ(x, c.value) << c.at;
    }
}

TEST_F(ReadVpf, EmptySeriesGivesZero) {
    const std::string f = put("0\n");
    for (int type : {1, 2}) {
        float x = -1;
        VESK_UTL_READVPF(20200101000000, 20200111000000, x, f, type);
        EXPECT_EQ(x, 0.0f);
    }
    expect_no_unit_open(f);
}

TEST_F(ReadVpf, BadFilesStop) {
    struct Case {
        std::string what;
        std::string text;  // empty: no file at all
        int type;
        int status;
        std::string expect;  // in the console output or the stop message
    };
    const std::vector<Case> cases{
        {"missing file", "", 1, 2, "Error opening file"},
        {"no row count", "rows\n", 1, 1, "Can not read number of rows in "},
        {"no column count", "2\n", 1, 1, "Can not read number of columns in "},
        {"no value column", "2\n1\ndate -999\n", 1, 1, "Can not read number of columns in "},
        {"bad column line", "2\n2\ndate -999\nhead none\n", 1, 1, "Can not read attribute 2 in "},
        {"value not a number", "1\n2\n" + kHead + "20200101 wet\n", 1, 2, "series"},
        {"fewer records than counted", "3\n2\n" + kHead + "20200101 1\n", 2, 2, "End of file"},
        {"unknown type", "1\n2\n" + kHead + "20200101 1\n", 3, 1, "Unknown type 3"},
    };
    for (const Case& c : cases) {
        const std::string f = c.text.empty() ? path("absent.txt") : put(c.text);
        float x = -1;
        const StopOutcome r = run_captured([&] { VESK_UTL_READVPF(20200101000000, 20200111000000, x, f, c.type); });
        EXPECT_TRUE(r.stopped) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        const std::string said = r.out + r.message;
        EXPECT_NE(said.find(c.expect), std::string::npos) << c.what << ": " << said;
        if (c.status == 1 && c.type != 3) {
            EXPECT_NE(said.find(f), std::string::npos) << c.what << ": " << said;
        }
        expect_no_unit_open(f);
    }
}

// ---------------------------------------------------------------- screens

struct Layers {
    std::vector<float> top;
    std::vector<float> bot;
    std::vector<float> kh;
};

std::vector<float> shares(const Layers& l, float z1, float z2, float minkd = 0.0f) {
    std::vector<float> tlp(l.top.size(), -1.0f);
    VESK_UTL_ST1CREATEVPF_GETTLP(static_cast<int>(l.top.size()), tlp, l.kh, l.top, l.bot, z1, z2, minkd);
    return tlp;
}

void expect_shares(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-6) << what << ", layer " << k + 1;
}

TEST(ScreenShares, ScreensOverLayers) {
    const Layers two{{10, 5}, {5, 0}, {1, 1}};
    const Layers gap{{10, 3}, {5, 0}, {1, 1}};
    const Layers one{{10}, {0}, {1}};
    struct Case {
        std::string what;
        Layers layers;
        float z1;
        float z2;
        std::vector<float> tlp;
    };
    const std::vector<Case> cases{
        {"whole screen over two equal layers", two, 10, 0, {0.5f, 0.5f}},
        {"conductivity weighs", {{10, 5}, {5, 0}, {3, 1}}, 10, 0, {0.75f, 0.25f}},
        {"off-centre part in one layer is normalised", one, 8, 6, {1.0f}},
        // Lengths 4 and 2 weigh 2:1; the parts lie off their layers' centres
        // by a third and a half of the half thickness (factors 2/3 and 1/2).
        {"position correction", {{10, 4}, {4, 0}, {1, 1}}, 8, 2, {8.0f / 11.0f, 3.0f / 11.0f}},
        {"screen in the gap between layers", gap, 4.5f, 4, {1.0f, 0.0f}},
        {"point screen on a layer boundary", two, 5, 5, {1.0f, 0.0f}},
        {"point screen in layer 2", two, 2, 2, {0.0f, 1.0f}},
        {"screen above the model", two, 15, 12, {1.0f, 0.0f}},
        {"screen below the model", two, -1, -5, {0.0f, 0.0f}},
        {"no conductivity anywhere", {{10, 5}, {5, 0}, {0, 0}}, 9, 6, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) expect_shares(shares(c.layers, c.z1, c.z2), c.tlp, c.what);
}

TEST(ScreenShares, SharesSumToOneOverTheScreenedLayersOnly) {
    const Layers four{{20, 15, 9, 4}, {15, 9, 4, 0}, {2, 5, 1, 7}};
    const std::vector<float> tlp = shares(four, 17, 6);
    EXPECT_NEAR(std::accumulate(tlp.begin(), tlp.end(), 0.0f), 1.0f, 1e-6);
    EXPECT_GT(tlp[0], 0.0f);
    EXPECT_GT(tlp[1], tlp[0]);  // fully screened and most conductive
    EXPECT_GT(tlp[2], 0.0f);
    EXPECT_EQ(tlp[3], 0.0f);
}

TEST(ScreenShares, MinimumTransmissivityDropsThinLayers) {
    // Transmissivities 5 and 50.
    const Layers l{{10, 5}, {5, 0}, {1, 10}};
    const std::vector<float> none = shares(l, 10, 0);
    EXPECT_NEAR(none[0], 1.0f / 11.0f, 1e-6);
    expect_shares(shares(l, 10, 0, 10), {0.0f, 1.0f}, "layer 1 below the minimum");
    // When every layer drops out the fallbacks still place the screen.
    expect_shares(shares(l, 12, 0, 100), {1.0f, 0.0f}, "all below the minimum, screen top above the model");
}

}  // namespace
