// Hand-off of the SVATs to the post-processor: the input table, the task
// calls with their times and dates, the interval lengths, and the error
// returns, with a recording post-processor in place of the real one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keytab.hpp"
#include "printma.hpp"
#include "readsel.hpp"
#include "tvk_data.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"
#include "vdx_output_model.hpp"

using namespace vdx;

namespace {

struct PostCall {
    int task, opt;
    float time, tinyear;
    int year, month, day, hour, minute, second;
    bool ldekanto;
    float code;
    // The table as the post-processor saw it when called.
    int nsvat;
    float dt;
};

// Three SVATs (numbers 101..103), SVAT 102 an overlap SVAT of this process;
// a run that starts on day 90.25 of 2001 (1 April) with half-day steps.
class PostHandoff : public VdxDir {
protected:
    PostHandoff() {
        three_svat_output_model();
        postvdxin() = POSTVDXIN_T{};
        postvdxside() = POSTVDXSIDE{};
        auto& t = tvkvar();
        t.KMAP.allocate(103);
        for (int k = 1; k <= 3; ++k) t.KMAP(100 + k) = k == 2 ? -k : k;
        auto& x = vdx1var();
        const float area[] = {2500.0f, 1000.0f, 400.0f};
        const int soil[] = {3, 7, 11};
        const float scl_theta[] = {1.0f, 0.9f, 1.2f};
        const float scl_cond[] = {1.0f, 2.0f, 0.5f};
        for (int k = 1; k <= 3; ++k) {
            x.AREASV(k) = area[k - 1];
            x.ISOILSV(k) = soil[k - 1];
            x.USCLTHSV(k) = scl_theta[k - 1];
            x.USCLKSV(k) = scl_cond[k - 1];
        }
        select({3, -1, 2});
        unsatb().PINCODE = 12.5f;
        auto& c = tvkctrl();
        c.POSTVDX_OPT = 1;
        c.TDBG = 90.25;
        c.DTGW = 0.5;
        c.IYBG = 2001;
        c.IYEAROUT = 2001;
        c.IMONTH = 4;
        c.IDAYMON = 1;
        c.IHOUR = 6;
        c.LDEKANTO = true;
        // What the driver sets at start-up.
        c.TLASTPVDX = static_cast<float>(c.TDBG);
        postvdxside().postvdx = [this](int task, int opt, float time, float tinyear, int y, int mo, int d, int h,
                                       int mi, int s, bool ldek, float code, int& ierr) {
            calls_.push_back({task, opt, time, tinyear, y, mo, d, h, mi, s, ldek, code, postvdxin().NPVDXSVAT,
                              postvdxin().DTPVDX});
            for (const auto& [t, e] : fail_)
                if (t == task) ierr = e;
        };
    }
    ~PostHandoff() override {
        postvdxside() = POSTVDXSIDE{};
        postvdxin() = POSTVDXIN_T{};
    }
    static void select(std::vector<int> sel) {
        auto& t = tvkvar();
        t.NSVATPER = static_cast<int>(sel.size());
        for (int i = 1; i <= t.NSVATPER; ++i) t.SELSVATOUT(i) = sel[static_cast<std::size_t>(i - 1)];
    }
    // The driver's clock at the end of a step at time TIAC (days since
    // 1 January 2001), by default on 1 April 2001.
    static void clock(double tiac, int hour, double tday = -1.0, int year = 2001, int month = 4, int day = 1) {
        auto& c = tvkctrl();
        c.TIAC = tiac;
        c.TDAY = tday < 0.0 ? tiac : tday;
        c.TDAYF = static_cast<float>(c.TDAY);
        c.IYEAROUT = year;
        c.IMONTH = month;
        c.IDAYMON = day;
        c.IHOUR = hour;
        c.IMIN = 0;
        c.ISEC = 0;
    }
    // What the driver does after a successful interval hand-off.
    static void handed_off() { tvkctrl().TLASTPVDX = static_cast<float>(tvkctrl().TIAC); }
    static int prnma(int task) {
        int ierr = 99;
        PRNMA(task, ierr);
        return ierr;
    }
    std::vector<int> tasks() const {
        std::vector<int> r;
        for (const auto& c : calls_) r.push_back(c.task);
        return r;
    }

    std::vector<PostCall> calls_;
    std::vector<std::pair<int, int>> fail_;  // (task, error flag) the post-processor returns
};

TEST_F(PostHandoff, SetUpFillsTheTableInSelectionOrderThenSetsUpAndRunsTheFirstInterval) {
    ASSERT_EQ(prnma(0), 0);
    const auto& p = postvdxin();
    ASSERT_EQ(p.NPVDXSVAT, 3);
    ASSERT_EQ(p.PVDXAREA.size(), 3);
    // Selection 3, -1, 2: the sign of an entry is dropped.
    const int k[] = {3, 1, 2};
    const float area[] = {400.0f, 2500.0f, 1000.0f};
    const int soil[] = {11, 3, 7};
    const float th[] = {1.2f, 1.0f, 0.9f};
    const float kc[] = {0.5f, 1.0f, 2.0f};
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.PVDXKSVAT(i), k[i - 1]);
        EXPECT_EQ(p.PVDXAREA(i), area[i - 1]);
        EXPECT_EQ(p.PVDXSOIL(i), soil[i - 1]);
        EXPECT_EQ(p.PVDXSCLTHETA(i), th[i - 1]);
        EXPECT_EQ(p.PVDXSCLCOND(i), kc[i - 1]);
    }
    ASSERT_EQ(tasks(), (std::vector<int>{1, 2}));
    for (const auto& c : calls_) {
        SCOPED_TRACE(c.task);
        EXPECT_EQ(c.opt, 1);
        // Both times are the start time; the clock of the day starts at 0
        // whatever the hour field holds.
        EXPECT_EQ(c.time, 90.25f);
        EXPECT_EQ(c.tinyear, 90.25f);
        EXPECT_EQ(c.year, 2001);
        EXPECT_EQ(c.month, 4);
        EXPECT_EQ(c.day, 1);
        EXPECT_EQ(c.hour, 0);
        EXPECT_EQ(c.minute, 0);
        EXPECT_EQ(c.second, 0);
        EXPECT_TRUE(c.ldekanto);
        EXPECT_EQ(c.code, 12.5f);
        EXPECT_EQ(c.nsvat, 3);  // the table is complete before the set-up
    }
    EXPECT_EQ(tvkctrl().TDBGR, 90.25f);
    EXPECT_EQ(tvkctrl().DTGWR, 0.5f);
}

TEST_F(PostHandoff, SelectionReaderHandsOverEverySvatInLocalOrder) {
    select({});
    keytab() = KEYTAB_T{};
    bool exists = false;
    int ierr = 0;
    READSELSVAT(exists, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(prnma(0), 0);
    const auto& p = postvdxin();
    ASSERT_EQ(p.NPVDXSVAT, 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(p.PVDXKSVAT(i), i);
    EXPECT_EQ(p.PVDXAREA(2), 1000.0f);
    EXPECT_EQ(p.PVDXSOIL(3), 11);
}

TEST_F(PostHandoff, IntervalsMeasureFromThePreviousHandOff) {
    ASSERT_EQ(prnma(0), 0);
    calls_.clear();
    struct Step {
        double tiac, tday;
        int year, month, day, hour;
        float dt;  // hand computed: days since the previous hand-off
    };
    // The first interval runs from the start (90.25); the last one crosses
    // into 2002 (day 35.5 of the year: 5 February, noon).
    const Step steps[] = {{91.75, 91.75, 2001, 4, 1, 18, 1.5f},
                          {93.75, 93.75, 2001, 4, 3, 18, 2.0f},
                          {94.0, 94.0, 2001, 4, 4, 24, 0.25f},
                          {400.5, 35.5, 2002, 2, 5, 12, 306.5f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tiac);
        clock(s.tiac, s.hour, s.tday, s.year, s.month, s.day);
        ASSERT_EQ(prnma(1), 0);
        handed_off();
        EXPECT_FLOAT_EQ(postvdxin().DTPVDX, s.dt);
        ASSERT_FALSE(calls_.empty());
        const PostCall& c = calls_.back();
        EXPECT_EQ(c.task, 2);
        EXPECT_EQ(c.time, static_cast<float>(s.tiac));
        EXPECT_EQ(c.tinyear, static_cast<float>(s.tday));
        EXPECT_EQ(c.year, s.year);
        EXPECT_EQ(c.month, s.month);
        EXPECT_EQ(c.day, s.day);
        EXPECT_EQ(c.hour, s.hour);
        EXPECT_FLOAT_EQ(c.dt, s.dt);  // set before the post-processor runs
    }
    EXPECT_EQ(tasks(), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(tvkctrl().TIACR, 400.5f);
}

TEST_F(PostHandoff, IntervalLengthIsSinglePrecision) {
    // A late start in a long run: 0.1 day is not exactly representable, and
    // the difference of the single-precision times is what the
    // post-processor gets.
    tvkctrl().TDBG = 3650.1;
    tvkctrl().TLASTPVDX = static_cast<float>(3650.1);
    ASSERT_EQ(prnma(0), 0);
    clock(3650.3, 7);
    ASSERT_EQ(prnma(1), 0);
    // 3650.3 and 3650.1 round to 3650.300048828125 and 3650.10009765625;
    // their difference is exact in single precision (a double difference
    // would round to 0.2000000030).
    EXPECT_EQ(postvdxin().DTPVDX, 0.199951171875f);
}

TEST_F(PostHandoff, OnlyTheScalingFactorsAreRefreshed) {
    ASSERT_EQ(prnma(0), 0);
    auto& x = vdx1var();
    x.USCLTHSV(1) = 0.75f;
    x.USCLKSV(2) = 3.0f;
    x.AREASV(1) = 1.0f;
    x.ISOILSV(2) = 99;
    clock(91.0, 18);
    ASSERT_EQ(prnma(1), 0);
    const auto& p = postvdxin();
    // SVAT 1 is entry 2 and SVAT 2 entry 3 of the selection.
    EXPECT_EQ(p.PVDXSCLTHETA(2), 0.75f);
    EXPECT_EQ(p.PVDXSCLCOND(3), 3.0f);
    EXPECT_EQ(p.PVDXSCLTHETA(1), 1.2f);
    EXPECT_EQ(p.PVDXAREA(2), 2500.0f);
    EXPECT_EQ(p.PVDXSOIL(3), 7);
    EXPECT_EQ(p.PVDXKSVAT(3), 2);
}

TEST_F(PostHandoff, OptionOffFillsTheTableWithoutCallingThePostProcessor) {
    tvkctrl().POSTVDX_OPT = 0;
    ASSERT_EQ(prnma(0), 0);
    EXPECT_EQ(postvdxin().NPVDXSVAT, 3);
    EXPECT_EQ(postvdxin().PVDXSOIL(1), 11);
    EXPECT_EQ(tvkctrl().TDBGR, 0.0f);  // the set-up values are not needed
    vdx1var().USCLKSV(3) = 4.0f;
    clock(92.25, 6);
    ASSERT_EQ(prnma(1), 0);
    EXPECT_EQ(postvdxin().PVDXSCLCOND(1), 4.0f);
    EXPECT_FLOAT_EQ(postvdxin().DTPVDX, 2.0f);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(PostHandoff, ProcessWithoutSvatsStillRunsThePostProcessor) {
    select({});
    ASSERT_EQ(prnma(0), 0);
    const auto& p = postvdxin();
    EXPECT_EQ(p.NPVDXSVAT, 0);
    for (const auto* a : {&p.PVDXAREA, &p.PVDXSCLTHETA, &p.PVDXSCLCOND}) {
        EXPECT_TRUE(a->allocated());
        EXPECT_EQ(a->size(), 0);
    }
    EXPECT_TRUE(p.PVDXKSVAT.allocated());
    EXPECT_TRUE(p.PVDXSOIL.allocated());
    clock(91.0, 18);
    ASSERT_EQ(prnma(1), 0);
    EXPECT_EQ(tasks(), (std::vector<int>{1, 2, 2}));
}

TEST_F(PostHandoff, SecondSetUpRefillsTheTable) {
    ASSERT_EQ(prnma(0), 0);
    select({2});
    vdx1var().AREASV(2) = 640.0f;
    ASSERT_EQ(prnma(0), 0);
    const auto& p = postvdxin();
    ASSERT_EQ(p.NPVDXSVAT, 1);
    EXPECT_EQ(p.PVDXAREA.size(), 1);
    EXPECT_EQ(p.PVDXKSVAT(1), 2);
    EXPECT_EQ(p.PVDXAREA(1), 640.0f);
    EXPECT_EQ(tasks(), (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(PostHandoff, PostProcessorFailuresComeBackUnchanged) {
    struct Case {
        int fail_task, fail_flag, itask;
        std::vector<int> tasks;
    };
    // A failed set-up skips the first interval.
    const Case cases[] = {
        {1, 7, 0, {1}},
        {2, -3, 0, {1, 2}},
        {2, 5, 1, {2}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(std::to_string(cs.fail_task) + " in task " + std::to_string(cs.itask));
        fail_.clear();
        if (cs.itask == 1) {
            ASSERT_EQ(prnma(0), 0);
        }
        calls_.clear();
        fail_.push_back({cs.fail_task, cs.fail_flag});
        clock(91.0, 18);
        EXPECT_EQ(prnma(cs.itask), cs.fail_flag);
        EXPECT_EQ(tasks(), cs.tasks);
    }
}

TEST_F(PostHandoff, OtherTasksDoNothing) {
    ASSERT_EQ(prnma(0), 0);
    calls_.clear();
    vdx1var().USCLTHSV(3) = 5.0f;
    clock(95.0, 24);
    for (int task : {2, 3, -1, 41}) {
        SCOPED_TRACE(task);
        EXPECT_EQ(prnma(task), 0);
    }
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(postvdxin().PVDXSCLTHETA(1), 1.2f);
    EXPECT_EQ(postvdxin().DTPVDX, 0.0f);
}

TEST_F(PostHandoff, SelectionOutsideTheSvatsStopsWithAMessage) {
    struct Case {
        const char* name;
        int itask;
        std::vector<int> sel;
        int nsel;  // 0: the selection's length
        const char* message;
    };
    const Case cases[] = {
        {"local index past the SVATs", 0, {1, 4}, 0, "points to local SVAT 4"},
        {"zero entry", 0, {0}, 0, "points to local SVAT 0"},
        {"count past the list", 0, {1, 2, 3}, 5, "has no entry 4"},
        {"interval before the set-up", 1, {1, 2}, 0, "post-processor input table has no entry 1"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        open_log();
        calls_.clear();
        postvdxin() = POSTVDXIN_T{};
        select(cs.sel);
        if (cs.nsel > 0) tvkvar().NSVATPER = cs.nsel;
        EXPECT_EQ(prnma(cs.itask), -1);
        EXPECT_TRUE(calls_.empty());
        EXPECT_NE(log().find(cs.message), std::string::npos) << log();
    }
}

TEST_F(PostHandoff, MapThatDoesNotLeadBackIsRefused) {
    tvkvar().KMAP(101) = 2;  // SVAT 101 claims local index 2
    EXPECT_EQ(prnma(0), -1);
    EXPECT_NE(log().find("local SVAT 1 (number 101) is not mapped back to itself"), std::string::npos) << log();
    EXPECT_TRUE(calls_.empty());
}

TEST_F(PostHandoff, WithoutPostProcessorTheEntriesSucceedAndDoNothing) {
    postvdxside() = POSTVDXSIDE{};
    int ierr = 4;
    POSTVDX(3, 1, 1.0f, 1.0f, 2001, 1, 1, 0, 0, 0, false, 0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    VDX2POSTVDXDIVDRA();
    EXPECT_EQ(prnma(0), 0);
    EXPECT_EQ(postvdxin().NPVDXSVAT, 3);

    // The driver's own calls (finish, restore, drainage split) reach the
    // post-processor with their arguments.
    int splits = 0;
    postvdxside().divdra = [&] { ++splits; };
    std::vector<int> seen;
    postvdxside().postvdx = [&](int task, int, float time, float, int, int, int, int, int, int, bool, float,
                                int& e) {
        seen.push_back(task);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(time, 400.5f);
        e = task == -1 ? 2 : 0;
    };
    VDX2POSTVDXDIVDRA();
    EXPECT_EQ(splits, 1);
    ierr = 9;
    POSTVDX(3, 1, 400.5f, 35.5f, 2002, 2, 5, 12, 0, 0, false, 0.0f, ierr);
    EXPECT_EQ(ierr, 0);
    POSTVDX(-1, 1, 400.5f, 35.5f, 2002, 2, 5, 12, 0, 0, false, 0.0f, ierr);
    EXPECT_EQ(ierr, 2);
    EXPECT_EQ(seen, (std::vector<int>{3, -1}));
}

}  // namespace
