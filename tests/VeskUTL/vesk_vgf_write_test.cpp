// Writing rasters: write modes and the list of names, failed writes, the
// standard comment, and the writer of plain arrays.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "timing.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_testutil.hpp"

namespace {

using namespace vgftest;
using VESK_VGF::VGFOBJECT;

// Sets an environment variable (or unsets it with nullptr) for one scope.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
        ::tzset();
    }
    ~EnvGuard() {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
        ::tzset();
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// Limits the size of files this process may write, so that a write fails
// part-way as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

std::vector<std::string> recorded() {
    std::vector<std::string> names;
    for (int i = 1; i <= VESK_VGF::NVGFNAMES; ++i) names.push_back(VESK_VGF::VGFNAMELIST(i));
    return names;
}

class VgfWrite : public Scratch {};

TEST_F(VgfWrite, WriteModeDecidesFileAndRecordedName) {
    struct Case {
        int mode;
        bool file;
        bool recorded;
    };
    const Case cases[] = {{0, false, false}, {1, true, true}, {-1, false, true}, {2, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        reset_state();
        VESK_VGF::VGFWRITEMODE = c.mode;
        VGFOBJECT v = make_raster(2, 1, 4, false, false);
        const std::string f = path("mode" + std::to_string(c.mode + 1) + ".vgf");
        EXPECT_TRUE(VESK_VGF::VGFWRITE(v, f));
        EXPECT_EQ(fs::exists(f), c.file);
        EXPECT_EQ(recorded(), c.recorded ? std::vector<std::string>{f} : std::vector<std::string>{});
    }
}

TEST_F(VgfWrite, NameListKeepsEveryRequestAndGrowsByHundreds) {
    VESK_VGF::VGFWRITEMODE = -1;
    VGFOBJECT v;
    for (int i = 1; i <= 101; ++i) VESK_VGF::VGFWRITE(v, "n" + std::to_string(i) + ".vgf   ");
    ASSERT_EQ(VESK_VGF::NVGFNAMES, 101);
    EXPECT_EQ(VESK_VGF::VGFNAMELIST.size(), 200);
    for (int i = 1; i <= 101; ++i) EXPECT_EQ(VESK_VGF::VGFNAMELIST(i), "n" + std::to_string(i) + ".vgf");

    // Written twice under mode 1, recorded twice.
    reset_state();
    VESK_VGF::VGFWRITEMODE = 1;
    VGFOBJECT r = make_raster(1, 1, 4, false, false);
    ASSERT_TRUE(VESK_VGF::VGFWRITE(r, path("twice.vgf")));
    ASSERT_TRUE(VESK_VGF::VGFWRITE(r, path("twice.vgf")));
    EXPECT_EQ(recorded(), (std::vector<std::string>{path("twice.vgf"), path("twice.vgf")}));
    // After the MPI layer releases the list, a new one starts.
    VESK_VGF::VGFNAMELIST.deallocate();
    ASSERT_TRUE(VESK_VGF::VGFWRITE(r, path("again.vgf")));
    EXPECT_EQ(recorded(), (std::vector<std::string>{path("again.vgf")}));
}

TEST_F(VgfWrite, FlagsAreNormalisedAndAllNodataKeepsTheRange) {
    VESK_VGF::VGFWRITEMODE = 2;
    VGFOBJECT v = make_raster(2, 2, 4, true, false);
    v.IEQ = 5;
    v.ITB = -1;
    v.X.fill(v.NODATA);
    v.VMIN = -7.0;
    v.VMAX = 77.0;
    ASSERT_TRUE(VESK_VGF::VGFWRITE(v, path("flags.vgf")));
    EXPECT_EQ(v.IEQ, 1);
    EXPECT_EQ(v.ITB, 0);
    const Decoded d = decode(file_bytes(path("flags.vgf")), 4);
    EXPECT_EQ(d.ieq, 1);
    EXPECT_EQ(d.itb, 0);
    EXPECT_EQ(d.vmin, -7.0);
    EXPECT_EQ(d.vmax, 77.0);
}

TEST_F(VgfWrite, FailedHeaderWriteLeavesNoFileAndNoName) {
    VESK_VGF::VGFWRITEMODE = 1;
    VGFOBJECT v = make_raster(3, 2, 4, false, false);
    const std::string f = path("full.vgf");
    bool ok = true;
    {
        FileSizeLimit limit(30);  // the header alone needs 52 bytes
        ok = VESK_VGF::VGFWRITE(v, f);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(f));
    EXPECT_EQ(VESK_VGF::NVGFNAMES, 0);
    EXPECT_EQ(v.IU, 0);
}

TEST_F(VgfWrite, FailedValueWriteDeletesThePartialFileAndStops) {
    VESK_VGF::VGFWRITEMODE = 1;
    VGFOBJECT v = make_raster(3, 2, 4, false, false);
    const std::string f = path("partial.vgf");
    const StopOutcome o = run_captured([&] {
        FileSizeLimit limit(60);  // header (52 bytes) fits, the values do not
        VESK_VGF::VGFWRITE(v, f);
    });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 2);
    EXPECT_FALSE(fs::exists(f));
    EXPECT_EQ(VESK_VGF::NVGFNAMES, 0);
}

TEST_F(VgfWrite, FailedOpenRecordsNoName) {
    VESK_VGF::VGFWRITEMODE = 1;
    VGFOBJECT v = make_raster(1, 1, 4, false, false);
    bool ok = true;
    const StopOutcome o = run_captured([&] { ok = VESK_VGF::VGFWRITE(v, path("missing/dir/x.vgf")); });
    EXPECT_FALSE(ok);
    EXPECT_NE(o.out.find("Error opening"), std::string::npos);
    EXPECT_EQ(VESK_VGF::NVGFNAMES, 0);
}

TEST_F(VgfWrite, RasterWithoutItsValueArrayIsNotWritten) {
    VESK_VGF::VGFWRITEMODE = 2;
    VGFOBJECT v = make_raster(2, 2, 4, false, false);
    v.X.deallocate();
    EXPECT_FALSE(VESK_VGF::VGFWRITE(v, path("novalues.vgf")));
    EXPECT_FALSE(fs::exists(path("novalues.vgf")));
}

TEST_F(VgfWrite, CommentWordsAndStandardComment) {
    VGFOBJECT v;
    VESK_VGF::VGFFILLCOMMENT2(v, "0123456789");
    ASSERT_EQ(v.COMMENT.size(), 3);
    EXPECT_EQ(comment_text(v), "0123456789  ");

    EnvGuard tz("TZ", "UTC");
    ClockGuard clock;  // Tue Dec 15 16:03:30 2026 UTC
    {
        EnvGuard u1("USERNAME", nullptr);
        EnvGuard u2("USER", nullptr);
        VESK_VGF::VGFFILLCOMMENT(v, "ab  ");
        // The caller's trailing blanks count; 78 characters fill 20 words.
        EXPECT_EQ(comment_text(v), "User :\r\nVeskflux Version 2005: \r\nCreation Date: Tue Dec 15 16:03:30 2026\r\nab  " +
                                       std::string(2, ' '));
        EXPECT_EQ(v.COMMENT.size(), 20);
    }
    {
        // Without USERNAME the login name of this platform is used.
        EnvGuard u1("USERNAME", nullptr);
        EnvGuard u2("USER", "alice");
        clock.clock().now = 1767596889.0;  // a single-digit day is padded
        VESK_VGF::VGFFILLCOMMENT(v, "");
        // 79 characters: the last word is padded with one blank.
        EXPECT_EQ(comment_text(v),
                  "User :alice\r\nVeskflux Version 2005: \r\nCreation Date: Mon Jan  5 07:08:09 2026\r\n ");
    }
    {
        EnvGuard u1("USERNAME", "bob");
        EXPECT_EQ(VESK_VGF::VGFGETENV("USERNAME"), "bob" + std::string(47, ' '));
        std::string dt(10, '*');
        VESK_VGF::VGFFILLCOMMENT_DATETIME(dt);
        EXPECT_EQ(dt, "Mon Jan  5");
    }
}

class VgfWrapper : public Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        VESK_VGF::VGFWRITEMODE = 2;
    }
};

TEST_F(VgfWrapper, EquidistantArrayBecomesARaster) {
    std::vector<double> x(12);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) x[static_cast<std::size_t>((r - 1) * 4 + c - 1)] = 100.0 * r + c;
    const std::string f = path("out/deeper/eq.vgf");  // folders are made
    ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(4, 3, x, std::vector<double>{25.0}, std::vector<double>{25.0}, 1000.0,
                                           2000.0, -1.0, "extra text", f));
    VGFOBJECT r;
    ASSERT_TRUE(VESK_VGF::VGFREAD(r, f, 1));
    EXPECT_EQ(r.IPREC, 4);
    EXPECT_EQ(r.IEQ, 0);
    EXPECT_EQ(r.XMAX, 1100.0);
    EXPECT_EQ(r.YMAX, 2075.0);
    EXPECT_EQ(r.DX, 25.0);
    EXPECT_EQ(r.X(1, 1), 101.0);
    EXPECT_EQ(r.X(4, 1), 104.0);
    EXPECT_EQ(r.X(1, 3), 301.0);
    EXPECT_EQ(r.VMIN, 101.0);
    EXPECT_EQ(r.VMAX, 304.0);
    const std::string text = comment_text(r);
    EXPECT_EQ(text.rfind("User :", 0), 0u);
    EXPECT_NE(text.find("\r\nextra text"), std::string::npos);
    // The object's arrays are gone after the call.
    EXPECT_FALSE(VESK_VGF::VGFWRITEOBJ.X.allocated());
    EXPECT_FALSE(VESK_VGF::VGFWRITEOBJ.COMMENT.allocated());
}

// Rasters of more cells than one conversion block, written one after the
// other as a run writes its head rasters: every value lands, the second
// raster holds none of the first's.
TEST_F(VgfWrapper, LargeRastersOneAfterAnotherKeepEveryValue) {
    const int nc = 301, nr = 257;  // 77357 cells: more than a block, not a multiple of one
    std::vector<double> x(static_cast<std::size_t>(nc) * nr);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < x.size(); ++k) x[k] = pass == 0 ? 0.5 * static_cast<double>(k) : -1.0 - k % 7;
        const std::string f = path("big" + std::to_string(pass) + ".vgf");
        ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(nc, nr, x, std::vector<double>{10.0}, std::vector<double>{10.0}, 0.0,
                                               0.0, -9999.0, "", f));
        VGFOBJECT r;
        ASSERT_TRUE(VESK_VGF::VGFREAD(r, f, 1));
        ASSERT_EQ(r.NCOL, nc);
        ASSERT_EQ(r.NROW, nr);
        int wrong = 0;
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                const double want = static_cast<float>(x[static_cast<std::size_t>(i - 1) * nc + (j - 1)]);
                if (r.X(j, i) != want) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "pass " << pass;
        VESK_VGF::VGFDEALLOCATE(r);
    }
}

TEST_F(VgfWrapper, WidthsAndHeightsGiveANonEquidistantDoubleRaster) {
    const std::vector<double> x = {1, 2, 3, 4, 5, 6.000000001};
    const std::string f = path("ne.vgf");
    ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(3, 2, x, std::vector<double>{10, 20, 30}, std::vector<double>{5, 5}, 0.0,
                                           0.0, -9999.0, "", f, 8));
    VGFOBJECT r;
    ASSERT_TRUE(VESK_VGF::VGFREAD(r, f, 1));
    EXPECT_EQ(r.IPREC, 8);
    EXPECT_EQ(r.IEQ, 1);
    EXPECT_EQ(r.YMAX, 10.0);
    const std::vector<double> sx = {0, 10, 30, 60};
    const std::vector<double> sy = {10, 5, 0};
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(r.SX(i), sx[static_cast<std::size_t>(i)]);
    for (int i = 0; i <= 2; ++i) EXPECT_EQ(r.SY(i), sy[static_cast<std::size_t>(i)]);
    EXPECT_EQ(r.X(3, 2), 6.000000001);
}

TEST_F(VgfWrapper, RangeOfAnEarlierCallDoesNotLeakIntoTheNext) {
    const std::vector<double> one = {1.0};
    ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(2, 1, std::vector<double>{3.0, 8.0}, one, one, 0, 0, -1.0, "",
                                           path("first.vgf")));
    ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(2, 1, std::vector<double>{-1.0, -1.0}, one, one, 0, 0, -1.0, "",
                                           path("empty.vgf")));
    const Decoded d = decode(file_bytes(path("empty.vgf")), 4);
    EXPECT_EQ(d.vmin, 0.0);
    EXPECT_EQ(d.vmax, 0.0);
}

// The range of a written array: only its first NCOL x NROW values count
// (the caller's array may be longer), and no-data values count nowhere,
// also not before the first value that has data.
TEST_F(VgfWrapper, RangeCoversTheRastersOwnValuesWithData) {
    const std::vector<double> one = {1.0};
    struct Case {
        const char* what;
        int ncol;
        std::vector<double> x;
        double vmin, vmax;
    };
    const std::vector<Case> cases = {
        {"no data first", 5, {-1.0, 5.0, -1.0, -2.0, 7.0}, -2.0, 7.0},
        {"no data last", 3, {4.0, 2.0, -1.0}, 2.0, 4.0},
        {"one value with data", 3, {-1.0, -1.0, 3.5}, 3.5, 3.5},
        {"longer array", 2, {6.0, 9.0, 1000.0, -1000.0}, 6.0, 9.0},
    };
    for (const Case& c : cases) {
        const std::string f = path("range.vgf");
        ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(c.ncol, 1, c.x, one, one, 0, 0, -1.0, "", f)) << c.what;
        const Decoded d = decode(file_bytes(f), 4);
        EXPECT_EQ(d.vmin, c.vmin) << c.what;
        EXPECT_EQ(d.vmax, c.vmax) << c.what;
        VGFOBJECT r;
        ASSERT_TRUE(VESK_VGF::VGFREAD(r, f, 1)) << c.what;
        for (int j = 1; j <= c.ncol; ++j) EXPECT_EQ(r.X(j, 1), c.x[static_cast<std::size_t>(j - 1)]) << c.what;
        VESK_VGF::VGFDEALLOCATE(r);
    }
}

// The range as one reads it off the values one by one: the least and the
// greatest value with data, each replaced only by a value strictly beyond
// it, so that of equal values (zeros of both signs) the first is kept.
VESK_VGF::VGFRANGE range_one_by_one(const std::vector<double>& x, double nodata) {
    VESK_VGF::VGFRANGE r;
    for (double v : x) {
        if (v == nodata) continue;
        if (!r.ANY) {
            r = {true, v, v, {}};
            continue;
        }
        if (v < r.VMIN) r.VMIN = v;
        if (r.VMAX < v) r.VMAX = v;
    }
    return r;
}

// A head raster takes its range in the pass that looks for dry cells: the
// range must be the plain one, and a dry value must be seen wherever it
// lies, before the first value with data, as the last value, or as the
// no-data value itself.
TEST(VgfValueRange, MarkedValueIsSeenWhereverItLies) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> x;
        double mark;
        bool marked;
    };
    const std::vector<Case> cases = {
        {"mark last", {-1.0, 5.0, -1.0, 2.0, 7.0}, 7.0, true},
        {"mark is the first value with data", {-1.0, 3.0, -1.0, 4.0}, 3.0, true},
        {"no mark", {-1.0, -1.0, 5.0, 6.0}, 8.0, false},
        {"mark is the no-data value, all no data", {-1.0, -1.0, -1.0}, -1.0, true},
        {"mark is the no-data value after data", {2.0, 3.0, -1.0}, -1.0, true},
        {"no number first", {nan, 1.0, 2.0}, 2.0, true},
        {"empty", {}, 1.0, false},
    };
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool marked = !c.marked;
        const VESK_VGF::VGFRANGE r = VESK_VGF::VGFVALUERANGE(c.x, -1.0, c.mark, marked);
        const VESK_VGF::VGFRANGE plain = VESK_VGF::VGFVALUERANGE(c.x, -1.0);
        const VESK_VGF::VGFRANGE want = range_one_by_one(c.x, -1.0);
        EXPECT_EQ(marked, c.marked);
        for (const VESK_VGF::VGFRANGE& got : {r, plain}) {
            EXPECT_EQ(got.ANY, want.ANY);
            EXPECT_TRUE(same(got.VMIN, want.VMIN)) << got.VMIN << " " << want.VMIN;
            EXPECT_TRUE(same(got.VMAX, want.VMAX)) << got.VMAX << " " << want.VMAX;
        }
    }
}

// The same on mixes of no data, marks, zeros of both signs, no numbers and
// large values, at every position of the two-cell steps and their tail:
// both forms' range bit for bit as the one-by-one range, mark as a search
// finds it.
TEST(VgfValueRange, AgreesWithTheOneByOneRangeOnAnyMix) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> palette = {-1.0, 8.0, 0.0, -0.0, nan, 1.5, -2.25, 1e300, -1e300, inf, 3.0, 3.0};
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::uint32_t seed = 12345u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (std::size_t len = 0; len <= 23; ++len) {
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<double> x(len);
            // Some mixes draw from a few values only, so that runs of zeros
            // or of no data come up as often as scattered ones.
            const std::size_t kinds = 2 + next() % (palette.size() - 1);
            const std::size_t from = next() % (palette.size() - kinds + 1);
            for (double& v : x) v = palette[from + next() % kinds];
            for (double mark : {8.0, -1.0, 0.0}) {
                bool marked = false;
                const VESK_VGF::VGFRANGE r = VESK_VGF::VGFVALUERANGE(x, -1.0, mark, marked);
                const VESK_VGF::VGFRANGE plain = VESK_VGF::VGFVALUERANGE(x, -1.0);
                const VESK_VGF::VGFRANGE want = range_one_by_one(x, -1.0);
                const bool found = std::find(x.begin(), x.end(), mark) != x.end();
                ASSERT_EQ(marked, found) << "length " << len << " trial " << trial << " mark " << mark;
                for (const VESK_VGF::VGFRANGE& got : {r, plain}) {
                    ASSERT_EQ(got.ANY, want.ANY) << "length " << len << " trial " << trial;
                    ASSERT_TRUE(same(got.VMIN, want.VMIN) && same(got.VMAX, want.VMAX))
                        << "length " << len << " trial " << trial << ": " << got.VMIN << " " << got.VMAX
                        << " against " << want.VMIN << " " << want.VMAX;
                }
            }
        }
    }
}

TEST_F(VgfWrapper, TimerIsStoppedOnEveryWayOut) {
    TIMING_MODULE::reset();
    TIMING_MODULE::LTIMING = true;
    const std::vector<double> x = {1, 2, 3};
    // Too few widths for 3 columns: false without writing.
    bool ok = true;
    const StopOutcome o = run_captured([&] {
        ok = VESK_VGF::VGFWRITE_WRAPPER(3, 1, x, std::vector<double>{1, 1}, std::vector<double>{1, 1}, 0, 0, -1.0,
                                        "", path("short.vgf"));
        // Starting the timer again would stop the run if it were still running.
        VESK_VGF::VGFWRITE_WRAPPER(3, 1, x, std::vector<double>{1}, std::vector<double>{1}, 0, 0, -1.0, "",
                                   path("ok.vgf"));
    });
    TIMING_MODULE::LTIMING = false;
    EXPECT_FALSE(o.stopped) << o.out;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(path("short.vgf")));
    EXPECT_TRUE(fs::exists(path("ok.vgf")));
    for (const auto& p : TIMING_MODULE::PRIM)
        for (const auto& s : p.sec) EXPECT_FALSE(s.running) << p.name << "/" << s.name;
    TIMING_MODULE::reset();
}

TEST_F(VgfWrapper, WriteModesAndNameWithoutFolder) {
    const std::vector<double> one = {1.0};
    const std::vector<double> x = {1.0, 2.0};
    VESK_VGF::VGFWRITEMODE = 0;
    EXPECT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(2, 1, x, one, one, 0, 0, -1.0, "", path("m0.vgf")));
    EXPECT_FALSE(fs::exists(path("m0.vgf")));
    VESK_VGF::VGFWRITEMODE = -1;
    EXPECT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(2, 1, x, one, one, 0, 0, -1.0, "", path("m1.vgf")));
    EXPECT_FALSE(fs::exists(path("m1.vgf")));
    EXPECT_EQ(recorded(), std::vector<std::string>{path("m1.vgf")});

    VESK_VGF::VGFWRITEMODE = 2;
    bool ok = false;
    {
        const vesk_test::CurrentDir in_scratch(dir());
        ok = VESK_VGF::VGFWRITE_WRAPPER(2, 1, x, one, one, 0, 0, -1.0, "", "plain.vgf");
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fs::exists(dir() / "plain.vgf"));
}

}  // namespace

// A raster written to many files has its range taken and its values
// converted once: the writer given them makes the very bytes of the writer
// that does both itself, an all-NODATA raster included.
TEST_F(VgfWrapper, RangeTakenBeforehandWritesTheSameFile) {
    ClockGuard clock;
    const std::vector<double> one = {25.0};
    const std::vector<std::vector<double>> rasters = {
        {-1.0, 5.0, -1.0, -2.0, 7.0, 0.25}, {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0}, {3.0, 3.0, 3.0, -1.0, 8.5, 1e-9}};
    for (std::size_t k = 0; k < rasters.size(); ++k) {
        const std::vector<double>& x = rasters[k];
        ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(3, 2, x, one, one, 10.0, 20.0, -1.0, "Units:m2", path("plain.vgf")));
        const VESK_VGF::VGFRANGE range = VESK_VGF::VGFVALUERANGE(x, -1.0);
        EXPECT_EQ(range.ANY, k != 1);
        ASSERT_TRUE(
            VESK_VGF::VGFWRITE_WRAPPER(range, 3, 2, x, one, one, 10.0, 20.0, -1.0, "Units:m2", path("ranged.vgf")));
        EXPECT_EQ(file_bytes(path("ranged.vgf")), file_bytes(path("plain.vgf"))) << k;
        const std::vector<float> f4(x.begin(), x.end());
        VESK_VGF::VGFRANGE converted = range;
        converted.F4 = f4;
        ASSERT_TRUE(VESK_VGF::VGFWRITE_WRAPPER(converted, 3, 2, x, one, one, 10.0, 20.0, -1.0, "Units:m2",
                                               path("converted.vgf")));
        EXPECT_EQ(file_bytes(path("converted.vgf")), file_bytes(path("plain.vgf"))) << k;
    }
}
