#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gwf2bas7.hpp"
#include "gwf2bas7_testutil.hpp"
#include "rdrs_fsplit.hpp"
#include "sts2.hpp"

using namespace bastest;

namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

class NameFile : public BasModel {
protected:
    vesk_test::StopOutcome open_names(const std::string& text) {
        write_file("n.nam", text);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        EXPECT_EQ(fio::open(99, path("n.nam"), spec), 0);
        return vesk_test::run_captured(
            [&] { SGWF2BAS7OPEN(99, iout_, iunit_, table_, 100, "2.0", inbas_, maxunit_, "-2005"); });
    }
    std::string head() const { return "LIST 7 " + path("n.lst") + "\nBAS6 8 " + path("b.bas") + "\n"; }

    void SetUp() override {
        BasModel::SetUp();
        write_file("b.bas", "bas\n");
        write_file("p.oc", "oc input\n");
    }

    int iout_ = -1;
    int inbas_ = -1;
    vesk::Array<int, 1> iunit_;
};

TEST_F(NameFile, PackagesGoToTheirSlotsInAnyCase) {
    const vesk_test::StopOutcome s = open_names(
        "# before the listing file\n"
        "\n" +
        head() +
        "# a comment after it\n"
        "oc 12 " + path("p.oc") + " replace\n"
        "Data 30 " + path("d.txt") + "\n");
    ASSERT_FALSE(s.stopped) << s.out;
    EXPECT_EQ(iout_, 7);
    EXPECT_EQ(inbas_, 8);
    EXPECT_EQ(iunit_(12), 12);
    int used = 0;
    for (int v : iunit_) used += v != 0 ? 1 : 0;
    EXPECT_EQ(used, 1) << "only the OC slot";
    EXPECT_EQ(maxunit_, 30);
    EXPECT_FALSE(fio::is_open(99)) << "the name file is closed";
    EXPECT_TRUE(fio::is_open(30));
    // A package file always opens OLD for reading: its content stays.
    EXPECT_EQ(read_file("p.oc"), "oc input\n");
    const auto lst = lines_of("n.lst");
    EXPECT_FALSE(any_contains(lst, "before the listing file"));
    EXPECT_TRUE(any_contains(lst, "# a comment after it"));
    EXPECT_TRUE(has_line(lst, " FILE TYPE:OC   UNIT   12   STATUS:OLD"));
    EXPECT_TRUE(has_line(lst, " FILE TYPE:DATA   UNIT   30   STATUS:UNKNOWN"));
}

// The driver opens the state-save file on unit 8 before the name file is
// read; a name file that puts the basic package on unit 8 must still run,
// with the state-save file moved to a free unit and still registered.
TEST_F(NameFile, StateSaveFileGivesItsUnitUpToTheModel) {
    vesk_test::CurrentDir here(dir());
    vesk_test::run_captured([] { STS2INIT(true, 8); });
    int before = 0;
    STS2GETLUN(before);
    ASSERT_EQ(before, 8);
    const vesk_test::StopOutcome s = open_names(head());
    ASSERT_FALSE(s.stopped) << s.out;
    EXPECT_EQ(inbas_, 8);
    EXPECT_EQ(fio::unit_name(8), fio::normalize_path(path("b.bas")));
    int after = 0;
    STS2GETLUN(after);
    EXPECT_NE(after, 8);
    EXPECT_NE(after, 7);
    ASSERT_TRUE(fio::is_open(after));
    EXPECT_EQ(std::filesystem::path(fio::unit_name(after)).filename(), "StateSaveBin.dat");
    EXPECT_EQ(fio::unit(after).form(), fio::Form::Unformatted);
    // Its positions are still kept: the moved unit is registered, unit 8 once
    // (as the basic package's file), not twice.
    const M_STS2::M_STS2_DATA& S = M_STS2::state();
    int n_after = 0;
    int n8 = 0;
    for (const M_STS2::UnitRecord& r : S.STSUNIT) {
        n_after += r.LUN == after ? 1 : 0;
        n8 += r.LUN == 8 ? 1 : 0;
    }
    EXPECT_EQ(n_after, 1);
    EXPECT_EQ(n8, 1);
    vesk_test::run_captured([] { STS2INIT(false, 0); });
}

TEST_F(NameFile, StatusWordsOfDataFiles) {
    write_file("old.bin", "previous content");
    write_file("keep.bin", "previous content");
    const vesk_test::StopOutcome s = open_names(head() + "DATA(BINARY) 31 " + path("old.bin") + " REPLACE\n" +
                                 "DATA(BINARY) 32 " + path("keep.bin") + "\n" + "DATA 33 " + path("new.txt") +
                                 " old\n");
    // A DATA file with status OLD that does not exist cannot be opened.
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(s.out.find("*** ERROR OPENING FILE \"" + path("new.txt") + "\" ON UNIT    33"),
              std::string::npos)
        << s.out;
    EXPECT_NE(s.out.find("       SPECIFIED FILE STATUS: OLD"), std::string::npos);
    EXPECT_EQ(count_of(s.out, "  -- STOP EXECUTION (SGWF2BAS7OPEN)"), 1u) << s.out;
    EXPECT_TRUE(has_line(lines_of("n.lst"), "  -- STOP EXECUTION (SGWF2BAS7OPEN)"));
    EXPECT_EQ(fio::unit(31).form(), fio::Form::Unformatted);
    EXPECT_EQ(fio::unit(31).status(), fio::Status::Replace);
    EXPECT_EQ(fio::unit(32).status(), fio::Status::Unknown);
    fio::flush_all();
    EXPECT_EQ(read_file("old.bin"), "") << "REPLACE starts the file anew";
    EXPECT_EQ(read_file("keep.bin"), "previous content") << "UNKNOWN keeps an existing file";
}

TEST_F(NameFile, SplitAndRasterOutputFiles) {
    const vesk_test::StopOutcome s = open_names(head() + "SPLITFILE 1.0E9 DATA(BINARY) 40 " + path("cbc.bin") + "\n" +
                                 "splitfile 5000 OC 12 " + path("p.oc") + "\n" + "DATA(BINARYVGF) 41 " +
                                 path("heads") + "\n");
    ASSERT_FALSE(s.stopped) << s.out;
    // The split file is opened under its first numbered name.
    EXPECT_EQ(fio::unit_name(40), path("cbc.bin.001"));
    EXPECT_TRUE(std::filesystem::exists(path("cbc.bin.001")));
    EXPECT_EQ(fsplit::unit_mode(40), FSPLITMODULE::SPLMODE_SIZE);
    int idx = 0;
    SPLITGETIUIDX(40, idx);
    ASSERT_GT(idx, 0);
    EXPECT_FLOAT_EQ(FSPLITMODULE::g->SPLLIMIT(idx), 1.0e9f);
    // A package file ignores the split.
    EXPECT_EQ(fio::unit_name(12), path("p.oc"));
    EXPECT_EQ(fsplit::unit_mode(12), 0);
    // Raster output is registered, not opened.
    EXPECT_FALSE(fio::is_open(41));
    EXPECT_EQ(fsplit::unit_mode(41), FSPLITMODULE::SPLMODE_VGF);
    const auto lst = lines_of("n.lst");
    EXPECT_FALSE(any_contains(lst, "OPENING " + path("heads")));
    EXPECT_TRUE(has_line(lst, " OPENING " + path("cbc.bin.001")));
}

TEST_F(NameFile, EntriesThatStopTheRun) {
    struct Case {
        std::string name;
        std::string entry;
        std::string listing;
    };
    const std::vector<Case> cases = {
        {"type longer than a key", "OCXX 12 " + path("p.oc"), " ILLEGAL FILE TYPE IN NAME FILE: OCXX"},
        {"lower-case key of the table", "gwt 12 " + path("p.oc"), " ILLEGAL FILE TYPE IN NAME FILE: GWT"},
        {"indented comment", "   # not a comment", ""},
        {"unit of the listing file", "DATA 7 " + path("x.txt"),
         " CANNOT OPEN " + path("x.txt") + " ON UNIT   7 BECAUSE UNIT IS ALREADY BEING USED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vesk_test::StopOutcome s = open_names(head() + c.entry + "\n");
        EXPECT_TRUE(s.stopped);
        EXPECT_NE(s.status, 0);
        if (!c.listing.empty()) {
            // The reason is in the listing, and on the console once; the
            // stop names the name file's record that was refused.
            EXPECT_TRUE(has_line(lines_of("n.lst"), c.listing));
            EXPECT_EQ(count_of(s.out, c.listing + "\n"), 1u) << s.out;
            EXPECT_EQ(s.message, " STOPPED AFTER READING RECORD 3 OF FILE " + path("n.nam"));
        }
        fio::close_all();
    }
    // Before the listing file is open the unit message goes to the console.
    const vesk_test::StopOutcome s = open_names("LIST 99 " + path("n.lst") + "\n");
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(s.out.find(" CANNOT OPEN " + path("n.lst") + " ON UNIT  99 BECAUSE UNIT IS ALREADY BEING USED"),
              std::string::npos)
        << s.out;
}

}  // namespace
