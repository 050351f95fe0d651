// The keyword data-file engine through the typed readers: a file parsed once
// and read by name, whatever its line ends; recovery from the temporary file;
// the engine's checks and reports; the readers' range checks.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kaplex_fixture.hpp"

namespace {

using namespace kaplex_test;

const std::vector<std::string> kCropLines{
    "* c",
    "! c",
    "ISW = 1",
    "TSUM = 1.5e3 ; FLAG = .true.",
    "NAME = 'maize' // '_early'",
    "DATES = 2003-04-15 15-apr-2003_12:30 12:30",
    "SEQ = 3*0.5 2*-",
    "DVS LAI",
    "0.0 0.1",
    "1.0 2.5",
    "2.0 0.5",
    "A, B = 1 2 3 4",
};

std::string read_string(const std::string& name, int len = 20) {
    std::string value(static_cast<std::size_t>(len), ' ');
    RDARGS a;
    a.WHO = "TEST";
    a.XNAME = name;
    a.VARTYP = 'C';
    a.XC = &value;
    a.XCLEN = len;
    RDDATA(5, a);
    return value;
}

std::vector<float> read_reals(const std::string& name, int capacity = 10) {
    std::vector<float> v(static_cast<std::size_t>(capacity), 0.0f);
    RDARGS a;
    a.WHO = "TEST";
    a.XNAME = name;
    a.VARTYP = 'R';
    a.XR = v.data();
    a.ILDECR = capacity;
    RDDATA(6, a);
    v.resize(static_cast<std::size_t>(a.IFND));
    return v;
}

// Every value of the crop-like file, as the crop readers would take them.
void expect_crop_values() {
    int isw = 0;
    RDSINR("ISW", 0, 1, isw);
    EXPECT_EQ(isw, 1);
    double tsum = 0.0;
    RDSDOR("tsum", 0.0, 1e4, tsum);
    EXPECT_EQ(tsum, 1500.0);
    bool flag = false;
    RDSLOG("Flag", flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(read_string("NAME"), vesk_test::padded("maize_early", 20));

    std::array<double, 5> dates{};
    int n = 0;
    RDATIM("DATES", dates.data(), 5, n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(dates[0], 37725.0);
    EXPECT_NEAR(dates[1], 37725.0 + 12.5 / 24.0, 1e-9);
    EXPECT_NEAR(dates[2], 12.5 / 24.0, 1e-9);

    EXPECT_EQ(read_reals("SEQ"), (std::vector<float>{0.5f, 0.5f, 0.5f, -99.99f, -99.99f}));

    std::array<double, 3> dvs{}, lai{};
    RDADOR("DVS", 0.0, 2.0, dvs.data(), 3, n);
    EXPECT_EQ(n, 3);
    RDFDOR("LAI", 0.0, 10.0, lai.data(), 3, 3);
    EXPECT_EQ(dvs, (std::array<double, 3>{0.0, 1.0, 2.0}));
    EXPECT_EQ(lai, (std::array<double, 3>{0.1, 2.5, 0.5}));

    std::array<int, 4> ab{};
    RDAINR("A", 0, 9, ab.data(), 4, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ab[0], 1);
    EXPECT_EQ(ab[1], 3);
    RDAINR("B", 0, 9, ab.data(), 4, n);
    EXPECT_EQ(ab[0], 2);
    EXPECT_EQ(ab[1], 4);
    EXPECT_TRUE(RDINQR("dvs"));
    EXPECT_FALSE(RDINQR("DVSX"));
}

class Engine : public KaplexTest {};

TEST_F(Engine, LineEndsOfEverySystemGiveTheSameValues) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CRLF");
        fresh_library();
        const std::string file = "crop_" + std::to_string(end.size()) + std::to_string(end[0]) + ".inp";
        put(file, joined(kCropLines, end));
        init(file);
        expect_crop_values();
    }
}

TEST_F(Engine, AnErrorOnLineSevenIsReportedOnLineSevenWhateverTheLineEnds) {
    std::vector<std::string> lines = kCropLines;
    lines[6] = "SEQ = 3*0.5 2*- 7";
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        fresh_library();
        const std::string file = "bad_" + std::to_string(end.size()) + std::to_string(end[0]) + ".inp";
        put(file, joined(lines, end));
        const StopOutcome r = run_captured([&] { init(file); });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("\n    7 Inconsistent variable type"), std::string::npos) << r.out;
    }
}

TEST_F(Engine, ASecondInitialisationRecoversTheFileFromItsTemporaryFile) {
    put("crop.inp", joined(kCropLines, "\r\n"));
    const int log = 77;
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    ASSERT_EQ(fio::open(log, "info.log", spec), 0);
    const int u = init("crop.inp", log);
    EXPECT_TRUE(fio::is_open(u));
    EXPECT_TRUE(fio::exists("RD$00001.TMP"));
    // The text may change in between: what was parsed stays in force.
    put("crop.inp", "ISW = 5\n");
    const int u2 = init("crop.inp", log);
    EXPECT_FALSE(fio::is_open(u)) << "the first temporary file's unit is closed first";
    EXPECT_TRUE(fio::is_open(u2));
    expect_crop_values();
    fio::close(log);
    const std::string info = get("info.log");
    EXPECT_NE(info.find(" Data file   CROP.INP with  10 variables parsed by RDINDX\n"), std::string::npos) << info;
    EXPECT_NE(info.find(" Contents of CROP.INP recovered from TMP file\n"), std::string::npos) << info;
    // Parsed again once the temporary file is gone, under a new unit.
    RDARGS a;
    a.IUNIT = GETUN2(10, 90, 1);
    RDDATA(9, a);
    EXPECT_FALSE(fio::exists("RD$00001.TMP"));
    init("crop.inp");
    int isw = 0;
    RDSINR("ISW", 0, 9, isw);
    EXPECT_EQ(isw, 5);
}

}  // namespace
