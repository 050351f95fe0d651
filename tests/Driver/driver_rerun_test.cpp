// Runs of the driver one after another in one process (as the whole-model
// fuzz targets and the in-process tests run it): each run reads its own
// input from a clean start and is refused or run as it would be alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& rerun_root() {
    static const fs::path root = fs::path(VESK_TEST_DATA_DIR).parent_path().parent_path().parent_path();
    return root;
}

struct RerunOutcome {
    int status = -1;
    std::string console;
};

// One run of the driver in this process, in dir, with the given arguments.
RerunOutcome rerun_driver(const fs::path& dir, const std::vector<std::string>& args) {
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    RerunOutcome r;
    {
        const vesk_test::StdinSwap no_console;
        vesk_test::StdoutCapture cap;
        std::vector<std::string> argv{"veskflux"};
        argv.insert(argv.end(), args.begin(), args.end());
        OSD_SET_ARGS(argv);
        r.status = vesk_run_guarded([] { return DRIVER(); });
        fio::close_all();
        r.console = cap.take();
    }
    fs::current_path(here);
    return r;
}

// A run file whose estimation block has a damaged parameter line (record 23,
// found by the run-file fuzz target) is refused naming the run file and that
// record, alone and after a good run of the same model in the process. The
// second form once went on: the reader took the first run's parameters as
// already read, left the block's lines to the translator and solved the
// damaged file's model of 400000 cells.
TEST(DriverRepeatedRuns, ADamagedEstimationBlockIsRefusedAfterAGoodRunAsAlone) {
    const fs::path model = rerun_root() / "fuzz" / "models" / "pstrun";
    const fs::path finding = rerun_root() / "fuzz" / "corpus" / "fuzz_runfile_pst" / "after_a_good_run.run";
    ASSERT_TRUE(fs::exists(finding)) << finding;
    // The damaged value of the record is named as the line holds it.
    const std::string refusal = "(item 5 of the line) is no number (file damaged.run, record 23)";
    for (const bool good_run_first : {false, true}) {
        SCOPED_TRACE(good_run_first ? "after a good run" : "alone");
        const vesk_test::ScratchDir scratch("vesk_driver_rerun");
        for (const auto& e : fs::directory_iterator(model)) fs::copy(e.path(), scratch.dir() / e.path().filename());
        fs::copy_file(finding, scratch.dir() / "damaged.run");
        if (good_run_first) {
            const RerunOutcome good = rerun_driver(scratch.dir(), {"strip.run"});
            ASSERT_EQ(good.status, 0) << good.console;
            ASSERT_NE(good.console.find("Normal termination"), std::string::npos) << good.console;
        }
        const RerunOutcome bad = rerun_driver(scratch.dir(), {"damaged.run"});
        EXPECT_EQ(bad.status, 1) << bad.console;
        EXPECT_NE(bad.console.find(refusal), std::string::npos) << bad.console;
        EXPECT_NE(bad.console.find("The initial value (INI) \"1."), std::string::npos) << bad.console;
        EXPECT_EQ(bad.console.find("Normal termination"), std::string::npos) << bad.console;
    }
}

// A good estimation run after the same one in the process translates the
// same files and estimates the same: the estimation input is read again,
// not taken over from the first run.
TEST(DriverRepeatedRuns, AGoodEstimationRunAfterAnotherEstimatesTheSame) {
    const fs::path model = rerun_root() / "fuzz" / "models" / "pstrun";
    const vesk_test::ScratchDir scratch("vesk_driver_rerun");
    std::vector<fs::path> dirs;
    for (const char* name : {"first", "second"}) {
        const fs::path dir = scratch.dir() / name;
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(model)) fs::copy(e.path(), dir / e.path().filename());
        const RerunOutcome r = rerun_driver(dir, {"strip.run"});
        ASSERT_EQ(r.status, 0) << name << "\n" << r.console;
        dirs.push_back(dir);
    }
    for (const char* file : {"out/pest/log_pest_progress_gv2005.txt", "out/pest/log_pest_gv2005.txt",
                             "out/gv2005_tmp/strip.nam", "out/PARAM_DUMP_VPEST.DAT"}) {
        SCOPED_TRACE(file);
        const std::string a = vesk_test::read_file(dirs[0] / file);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(vesk_test::read_file(dirs[1] / file), a);
    }
}

}  // namespace
