// Groups of units: the files a part of the program opens while its group is
// current, their lengths kept at a save and the files cut back to them.
#include "fio_units.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fio_open_options.hpp"
#include "vesk_test_support.hpp"

namespace {

using fio_test::spec;

constexpr int kGroup = 7;

class FioGroups : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    FioGroups() : ScratchDir("fio_groups_test") {}
    void TearDown() override { fio::close_all(); }
    static std::vector<std::byte> bytes(const std::string& s) {
        std::vector<std::byte> b(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) b[i] = static_cast<std::byte>(s[i]);
        return b;
    }
    // The unformatted sequential record of TEXT as the file holds it.
    static std::string unformatted(const std::string& text) {
        const std::uint32_t n = static_cast<std::uint32_t>(text.size());
        std::string count(reinterpret_cast<const char*>(&n), 4);
        return count + text + count;
    }
};

// Every kind of file of the group goes back to what it held at the keep and
// takes the next record after it; a log outside the group, a file opened
// since, a unit opened again and an input read meanwhile keep what they have.
TEST_F(FioGroups, FilesOfTheGroupGoBackToTheirLengthsAtTheKeep) {
    put("input.txt", "a\nb\nc\n");
    put("again.txt", "");
    {
        const fio::UnitGroup group(kGroup);
        ASSERT_EQ(fio::open(41, path("seq.txt"), spec(fio::Status::Replace)), 0);
        ASSERT_EQ(fio::open(42, path("unf.bin"), spec(fio::Status::Replace, fio::Form::Unformatted)), 0);
        ASSERT_EQ(fio::open(43, path("dir.bin"),
                            spec(fio::Status::Replace, fio::Form::Unformatted, fio::Access::Direct, 4)),
                  0);
        ASSERT_EQ(fio::open(44, path("str.bin"), spec(fio::Status::Replace, fio::Form::Unformatted, fio::Access::Stream)),
                  0);
        ASSERT_EQ(fio::open(45, path("input.txt"), spec(fio::Status::Old)), 0);
        ASSERT_EQ(fio::open(46, path("again.txt"), spec(fio::Status::Old)), 0);
        ASSERT_EQ(fio::open(47, path("log.txt"), spec(fio::Status::Replace)), 0);
        fio::unit(47).leave_group();
    }
    ASSERT_EQ(fio::open(48, path("other.txt"), spec(fio::Status::Replace)), 0);
    // TAG of four letters as the next record of each, record REC of the
    // direct file.
    auto write_all = [&](const std::string& tag, int rec) {
        for (int u : {41, 47, 48}) fio::write_line(u, tag);
        ASSERT_EQ(fio::unit(42).write_unformatted(bytes(tag)), 0);
        ASSERT_EQ(fio::unit(43).write_direct(rec, bytes(tag)), 0);
        ASSERT_EQ(fio::unit(44).stream_write(bytes(tag)), 0);
    };
    write_all("head", 1);
    std::string line;
    ASSERT_EQ(fio::unit(45).read_record(line), 0);
    std::vector<fio::KeptLength> kept;
    int bad = -1;
    ASSERT_EQ(fio::keep_lengths(kGroup, kept, bad), 0);
    EXPECT_EQ(bad, 0);
    write_all("lost", 2);
    ASSERT_EQ(fio::unit(45).read_record(line), 0);
    {
        const fio::UnitGroup group(kGroup);
        ASSERT_EQ(fio::open(49, path("late.txt"), spec(fio::Status::Replace)), 0);
        // The same file on its unit again: another connection.
        ASSERT_EQ(fio::open(46, path("again.txt"), spec(fio::Status::Old)), 0);
    }
    for (int u : {46, 49}) fio::write_line(u, "late");

    ASSERT_EQ(fio::cut_back(kept, bad), 0);
    EXPECT_EQ(bad, 0);
    write_all("next", 2);
    for (int u : {46, 49}) fio::write_line(u, "after");
    // The input reads on where it stood.
    ASSERT_EQ(fio::unit(45).read_record(line), 0);
    EXPECT_EQ(line, "c");
    fio::close_all();

    EXPECT_EQ(get("seq.txt"), "head\nnext\n");
    EXPECT_EQ(get("unf.bin"), unformatted("head") + unformatted("next"));
    EXPECT_EQ(get("dir.bin"), "headnext");
    EXPECT_EQ(get("str.bin"), "headnext");
    EXPECT_EQ(get("log.txt"), "head\nlost\nnext\n");
    EXPECT_EQ(get("other.txt"), "head\nlost\nnext\n");
    EXPECT_EQ(get("late.txt"), "late\nafter\n");
    EXPECT_EQ(get("again.txt"), "late\nafter\n");
    EXPECT_EQ(get("input.txt"), "a\nb\nc\n");
}

// A group is current while its scope lasts, the one outside it again after;
// lengths added later join those kept, and a second cut back goes to the
// same lengths.
TEST_F(FioGroups, NestedGroupsAndLengthsAddedLater) {
    EXPECT_EQ(fio::current_unit_group(), 0);
    {
        const fio::UnitGroup outer(3);
        {
            const fio::UnitGroup inner(kGroup);
            EXPECT_EQ(fio::current_unit_group(), kGroup);
            ASSERT_EQ(fio::open(51, path("inner.txt"), spec(fio::Status::Replace)), 0);
        }
        EXPECT_EQ(fio::current_unit_group(), 3);
        ASSERT_EQ(fio::open(52, path("outer.txt"), spec(fio::Status::Replace)), 0);
    }
    EXPECT_EQ(fio::current_unit_group(), 0);
    EXPECT_EQ(fio::unit(51).group(), kGroup);
    EXPECT_EQ(fio::unit(52).group(), 3);

    std::vector<fio::KeptLength> kept;
    int bad = 0;
    ASSERT_EQ(fio::keep_lengths(kGroup, kept, bad), 0);
    ASSERT_EQ(kept.size(), 1u);
    {
        const fio::UnitGroup inner(kGroup);
        ASSERT_EQ(fio::open(53, path("setup.txt"), spec(fio::Status::Replace)), 0);
    }
    fio::write_line(53, "header");
    ASSERT_EQ(fio::keep_new_lengths(kGroup, kept, bad), 0);
    ASSERT_EQ(kept.size(), 2u);
    for (int round = 1; round <= 2; ++round) {
        for (int u : {51, 52, 53}) fio::write_line(u, "step " + std::to_string(round));
        ASSERT_EQ(fio::cut_back(kept, bad), 0);
    }
    fio::write_line(53, "again");
    fio::close_all();
    EXPECT_EQ(get("inner.txt"), "");
    EXPECT_EQ(get("outer.txt"), "step 1\nstep 2\n");
    EXPECT_EQ(get("setup.txt"), "header\nagain\n");
}

// A file only read, or the console, is not cut.
TEST_F(FioGroups, CutRefusesWhatCannotBeWritten) {
    put("input.txt", "a\n");
    fio::OpenSpec s = spec(fio::Status::Old);
    s.action = fio::Action::Read;
    ASSERT_EQ(fio::open(55, path("input.txt"), s), 0);
    EXPECT_EQ(fio::unit(55).cut_at(0), fio::IOS_WRONG_ACCESS);
    EXPECT_NE(fio::unit(6).cut_at(0), 0);
    fio::close_all();
    EXPECT_EQ(get("input.txt"), "a\n");
}

}  // namespace
