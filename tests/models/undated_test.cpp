// Stress periods without date words, the classic form of a period line
// ("10.0 5 1.2 TR"): a blank date word is a period without a date and must
// not stop a run, with or without a MET file and its start time. A date word
// that is there but is no date stops the run while the discretization file
// is read, before the first time step, naming the file and the period.
#include <algorithm>
#include <fstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// One change to a file of the case: FIND replaced by REPLACE.
struct Edit {
    std::string file, find, replace;
};

// Runs the case with DIS put in place as model.dis and, when MET is given,
// that MET file added to the name file; EDITS are made to the copies first
// ("model.dis" names the copy put in place).
RunResult run_undated(const std::string& dis, const std::string& met, const std::vector<Edit>& edits = {}) {
    const fs::path dir = copy_case("undated", "undated_" + fs::path(dis).stem().string() + "_" +
                                                  (met.empty() ? std::string("nomet") : fs::path(met).stem().string()));
    fs::copy_file(dir / dis, dir / "model.dis", fs::copy_options::overwrite_existing);
    if (!met.empty()) {
        std::ofstream(dir / "model.nam", std::ios::app) << "MET          14  " << met << "\n";
    }
    for (const Edit& e : edits) {
        std::string text = read_file(dir / e.file);
        const std::size_t at = text.find(e.find);
        EXPECT_NE(at, std::string::npos) << e.find << " not in " << e.file;
        if (at != std::string::npos) text.replace(at, e.find.size(), e.replace);
        vesk_test::write_file(dir / e.file, text);
    }
    return run_in(dir, "model.nam");
}

void expect_heads_of_dated_run(const std::vector<HeadLayer>& got, const std::vector<HeadLayer>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kper, want[i].kper);
        EXPECT_EQ(got[i].kstp, want[i].kstp);
        EXPECT_FLOAT_EQ(got[i].totim, want[i].totim);
        ASSERT_EQ(got[i].h.size(), want[i].h.size());
        for (std::size_t c = 0; c < got[i].h.size(); ++c) {
            EXPECT_FLOAT_EQ(got[i].h[c], want[i].h[c]) << "record " << i << " cell " << c;
        }
    }
}

TEST(UndatedPeriods, RunToTheEndWithTheHeadsOfTheDatedModel) {
    const char* const mets[] = {"", "nostart.met", "start.met", "computed.met"};
    for (const std::string shape : {"mixed", "transient"}) {
        const RunResult ref = run_undated(shape + "_dated.dis", "");
        ASSERT_EQ(ref.status, 0) << ref.console;
        const std::vector<HeadLayer> want = read_heads(ref.dir / "model.hds");
        // Saved at the end of periods 1 and 3 and at two steps of period 2;
        // the pumping must have drawn the heads down.
        ASSERT_EQ(want.size(), 4u);
        EXPECT_LT(want.back().at(6, 3), want.front().at(6, 3) - 0.1f);
        for (const char* met : mets) {
            SCOPED_TRACE(shape + " periods, MET file '" + met + "'");
            const RunResult r = run_undated(shape + ".dis", met);
            ASSERT_EQ(r.status, 0) << r.console;
            EXPECT_NE(r.console.find("Normal termination of simulation"), std::string::npos) << r.console;
            expect_heads_of_dated_run(read_heads(r.dir / "model.hds"), want);
        }
    }
}

TEST(UndatedPeriods, ADateWordThatIsNoDateStopsBeforeTheFirstTimeStep) {
    struct Case {
        std::string dis, met, find, replace;
        std::vector<std::string> says;
        bool in_listing;  // the date conversion tells only the console
    };
    const std::vector<Case> cases = {
        {"mixed_dated.dis", "", "[20000111] [20000111] [20000131]", "[2000X111]",
         {"Error cannot read date 2000X111 (stress period 3, period dates of file model.dis)"}, true},
        {"mixed_dated.dis", "start.met", "[20000101] [20000101] [20000111]", "[20001311]",
         {"Error converting current date [20001311] into julian data",
          "Occured in file: period dates of file model.dis (stress period 2)"}, false},
        {"transient_dated.dis", "nostart.met", "[20000101] [20000101] [20000106]", "[spring]",
         {"Error cannot read date SPRING (stress period 1, period dates of file model.dis)"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace + " with MET file '" + c.met + "'");
        const RunResult r = run_undated(c.dis, c.met, {{"model.dis", c.find, c.replace}});
        EXPECT_EQ(r.status, 1) << r.console;
        for (const std::string& s : c.says) EXPECT_NE(r.console.find(s), std::string::npos) << r.console;
        if (c.in_listing) {
            EXPECT_NE(r.text("model.lst").find(c.says.front()), std::string::npos) << "the listing tells why it ends";
        }
        EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "no time step may run";
        EXPECT_TRUE(read_heads(r.dir / "model.hds").empty()) << "no heads of a time step";
    }
}

TEST(UndatedPeriods, LabelsThatNothingReadsAsDatesAreNotChecked) {
    // A steady-state period's label is never a date; with SAVEDATE 0 and a
    // start time the MET file computes every date and the labels only name.
    struct Case {
        std::string dis, met, find, replace;
    };
    const std::vector<Case> cases = {
        {"mixed_dated.dis", "", "[STEADY-STATE]", "[whatever]"},
        {"mixed_dated.dis", "computed.met", "[20000111] [20000111] [20000131]", "[spring]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace + " with MET file '" + c.met + "'");
        const RunResult r = run_undated(c.dis, c.met, {{"model.dis", c.find, c.replace}});
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_EQ(read_heads(r.dir / "model.hds").size(), 4u);
    }
}

TEST(UndatedPeriods, RastersOfUndatedPeriodsAreNamedAfterTheirComputedDates) {
    // With a start time the periods have dates even without labels: head
    // rasters of undated periods must not share one name and overwrite
    // each other. The dated model names them after its labels, the same.
    const std::vector<Edit> rasters = {{"model.nam", "DATA(BINARY) 30  model.hds REPLACE", "DATA(BINARYVGF) 30  head"},
                                       {"model.oc", "PERIOD 1 STEP 1\n  SAVE HEAD", "PERIOD 1 STEP 1\n  SAVE HEAD 1"},
                                       {"model.oc", "PERIOD 2 STEP 4\n  SAVE HEAD", "PERIOD 2 STEP 4\n  SAVE HEAD 1"},
                                       {"model.oc", "PERIOD 3 STEP 4\n  PRINT BUDGET\n  SAVE HEAD",
                                        "PERIOD 3 STEP 4\n  PRINT BUDGET\n  SAVE HEAD 1"}};
    for (const std::string dis : {"mixed.dis", "mixed_dated.dis"}) {
        SCOPED_TRACE(dis);
        const RunResult r = run_undated(dis, "start.met", rasters);
        ASSERT_EQ(r.status, 0) << r.console;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(r.dir)) {
            if (e.path().extension() == ".vgf") names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"head_20000101_l1.vgf", "head_20000111_l1.vgf",
                                                   "head_steady-state_l1.vgf"}));
    }
}

}  // namespace
