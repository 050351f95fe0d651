// List blocks of the boundary packages (redirection, count and scale
// records, free and fixed forms, auxiliary values, the echo, bad cells and
// the room of the list) and the subsystem index over a list.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "grid_fixture.hpp"
#include "utl7_list.hpp"
#include "utl7_test_support.hpp"
#include "vesk_int.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace {

using utl7_test::any_contains;
using utl7_test::has_line;
using utl7_test::padded;
using utl7_test::rjust;
using Lines = std::vector<std::string>;

// Index of the first line equal to line, -1 when none.
int utl_list_index_of(const Lines& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) return static_cast<int>(i);
    }
    return -1;
}

constexpr float kUntouched = -7.0f;
const std::string kUtlListLabel = "REACH NO.  LAYER   ROW   COL     STAGE      CONDUCTANCE     BOTTOM EL.";

// One entry's echo line: number, layer, row, column (I6, 3I7), values as
// G16.4 texts, the RFCT flag.
std::string echo(int n, int k, int i, int j, const std::vector<std::string>& g16, const std::string& flag = " ") {
    std::string s = " " + rjust(std::to_string(n), 6) + rjust(std::to_string(k), 7) + rjust(std::to_string(i), 7) +
                    rjust(std::to_string(j), 7);
    for (const auto& g : g16) s += g;
    return s + flag;
}

// A river-like list: layer, row, column, stage, conductance, bottom, the
// stored rate (not read), then room for auxiliary values.
class ListRead : public utl7_test::ScratchFiles {
protected:
    void make_list(int ldim, int slots) {
        rlist.allocate(ldim, slots);
        rlist.fill(kUntouched);
    }

    // ULSTRD on the package file kIn into a 5-column, 4-row, 2-layer grid.
    void read(int& nlist, int ldim, int mxlist, int ial, int ifree, int iloc1, int iloc2, int lstbeg = 1,
              int naux = 0) {
        ULSTRD(nlist, rlist, lstbeg, ldim, mxlist, ial, kIn, kLst, kUtlListLabel, aux, naux, ifree, 5, 4, 2, iloc1, iloc2, 1,
               isubs);
    }

    // Runs f and returns the status of the stop it ends with (-1 for none).
    template <class F>
    int stop_status(F&& f) {
        vesk_test::StopOutcome r = vesk_test::run_captured(std::forward<F>(f));
        console = std::move(r.out);
        return r.status;
    }

    vesk::Array<float, 2> rlist;
    vesk::Array<int, 1> isubs;
    std::vector<std::string> aux = std::vector<std::string>(20, std::string(16, ' '));
    std::string console;
    vesk_test::StdinSwap no_console_;  // a stop never waits for Enter
};

TEST_F(ListRead, CountZeroReadsNothingAndReleasesTheDerivedTable) {
    open_input(kIn, "pkg.txt", "1 1 1 5.0 6.0 7.0\n");
    make_list(7, 3);
    isubs.allocate(4);
    int n = 0;
    read(n, 7, 3, 1, 1, 5, 5);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(isubs.allocated());
    EXPECT_EQ(next_line(kIn), "1 1 1 5.0 6.0 7.0");
    EXPECT_EQ(rlist(1, 1), kUntouched);
}

TEST_F(ListRead, FreeFormStoresScalesAndEchoesEntries) {
    // Scale factor on fields 4-5: stage and conductance are doubled, the
    // bottom is not, and the stored rate (not read) is left alone.
    open_input(kIn, "pkg.txt", "sfac 2.0\n1 2 3 10.0 2.0 3.0\n2,4,5,0.25,1.5,-1.0\nNEXT\n");
    make_list(7, 3);
    int n = 2;
    read(n, 7, 3, 1, 1, 4, 5);
    ASSERT_EQ(n, 2);
    const std::vector<std::vector<float>> want{{1, 2, 3, 20, 4, 3, kUntouched}, {2, 4, 5, 0.5f, 3, -1, kUntouched}};
    for (int e = 1; e <= 2; ++e) {
        for (int f = 1; f <= 7; ++f) EXPECT_FLOAT_EQ(rlist(f, e), want[e - 1][f - 1]) << "entry " << e << " field " << f;
    }
    EXPECT_EQ(rlist(1, 3), kUntouched);
    EXPECT_EQ(next_line(kIn), "NEXT");

    const Lines lst = listing();
    EXPECT_TRUE(has_line(lst, " LIST SCALING FACTOR=  2.0000    "));
    EXPECT_TRUE(has_line(lst, " (THE SCALE FACTOR WAS APPLIED TO FIELDS 4- 5)"));
    const int head = utl_list_index_of(lst, " " + kUtlListLabel + std::string(9, ' '));
    ASSERT_GE(head, 1);
    EXPECT_EQ(lst[static_cast<std::size_t>(head - 1)], "");
    EXPECT_EQ(lst[static_cast<std::size_t>(head + 1)], " " + std::string(kUtlListLabel.size() + 9, '-'));
    EXPECT_EQ(lst[static_cast<std::size_t>(head + 2)],
              echo(1, 1, 2, 3, {"       20.00    ", "       4.000    ", "       3.000    "}));
    EXPECT_EQ(lst[static_cast<std::size_t>(head + 3)],
              echo(2, 2, 4, 5, {"      0.5000    ", "       3.000    ", "      -1.000    "}));
}

TEST_F(ListRead, ScaleFactorOfOneFieldAndMissingFactor) {
    open_input(kIn, "pkg.txt", "SFAC 3\n1 1 1 1.0 1.0 1.0\n");
    make_list(7, 1);
    int n = 1;
    read(n, 7, 1, 1, 1, 5, 5);
    EXPECT_FLOAT_EQ(rlist(4, 1), 1.0f);
    EXPECT_FLOAT_EQ(rlist(5, 1), 3.0f);
    EXPECT_TRUE(has_line(listing(), " (THE SCALE FACTOR WAS APPLIED TO FIELD 5)"));

    // A record without its number must not zero the list.
    restart_listing();
    open_input(kIn, "pkg2.txt", "SFAC\n1 1 1 4.0 5.0 6.0\n");
    n = 1;
    read(n, 7, 1, 1, 1, 4, 6);
    EXPECT_FLOAT_EQ(rlist(4, 1), 4.0f);
    EXPECT_FLOAT_EQ(rlist(5, 1), 5.0f);
    EXPECT_FLOAT_EQ(rlist(6, 1), 6.0f);
}

TEST_F(ListRead, OpenCloseReadsTheFileOnUnit99AndClosesIt) {
    write_file("riv.txt", "1 1 1 5.0 1.0 4.0\n2 3 4 6.0 2.0 5.0\n");
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + path("riv.txt") + "\nAFTER REDIRECTION\n");
    make_list(7, 2);
    int n = 2;
    read(n, 7, 2, 1, 1, 5, 5);
    ASSERT_EQ(n, 2);
    EXPECT_FLOAT_EQ(rlist(4, 2), 6.0f);
    EXPECT_FLOAT_EQ(rlist(2, 2), 3.0f);
    EXPECT_FALSE(fio::is_open(99));
    EXPECT_EQ(next_line(kIn), "AFTER REDIRECTION");
    const Lines lst = listing();
    const int at = utl_list_index_of(lst, " OPENING FILE ON UNIT   99:");
    ASSERT_GE(at, 1);
    EXPECT_EQ(lst[static_cast<std::size_t>(at - 1)], "");
    EXPECT_EQ(lst[static_cast<std::size_t>(at + 1)], " " + path("riv.txt"));
}

TEST_F(ListRead, ExternalUnitStaysOpenAfterItsEntries) {
    open_input(65, "ext.txt", "1 1 2 5.0 1.0 4.0\nFOLLOWING\n");
    open_input(kIn, "pkg.txt", "external 65\nAFTER\n");
    make_list(7, 1);
    int n = 1;
    read(n, 7, 1, 1, 1, 5, 5);
    ASSERT_EQ(n, 1);
    EXPECT_FLOAT_EQ(rlist(3, 1), 2.0f);
    EXPECT_TRUE(has_line(listing(), " Reading list on unit   65"));
    EXPECT_EQ(next_line(kIn), "AFTER");
    EXPECT_EQ(next_line(65), "FOLLOWING");
}

TEST_F(ListRead, ScdCountReplacesTheCallersCount) {
    open_input(kIn, "pkg.txt", "SCD\n3\n1 1 1 1 1 1\n1 1 2 2 2 2\n1 1 3 3 3 3\nAFTER\n");
    make_list(7, 5);
    int n = 1;
    read(n, 7, 5, 1, 1, 5, 5);
    EXPECT_EQ(n, 3);
    EXPECT_FLOAT_EQ(rlist(4, 3), 3.0f);
    EXPECT_EQ(next_line(kIn), "AFTER");
    EXPECT_TRUE(has_line(listing(), "  FILE IDENTIFIED AS SCD"));
}

TEST_F(ListRead, ScdFollowedByScaleFactor) {
    open_input(kIn, "pkg.txt", "SCD\n2\nSFAC 10\n1 1 1 1 1 1\n1 1 2 2 2 2\n");
    make_list(7, 2);
    int n = 1;
    read(n, 7, 2, 1, 1, 5, 5);
    ASSERT_EQ(n, 2);
    EXPECT_FLOAT_EQ(rlist(5, 1), 10.0f);
    EXPECT_FLOAT_EQ(rlist(5, 2), 20.0f);
    EXPECT_FLOAT_EQ(rlist(4, 2), 2.0f);
}

TEST_F(ListRead, ScdOfZeroAtTheEndOfItsFileIsAnEmptyList) {
    write_file("empty.txt", "SCD\n0\n");
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + path("empty.txt") + "\n");
    make_list(7, 2);
    int n = 4;
    read(n, 7, 2, 1, 1, 5, 5);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(rlist(1, 1), kUntouched);
    EXPECT_FALSE(fio::is_open(99));
}

TEST_F(ListRead, CountBeyondTheRoomOfTheListStops) {
    // Slots 1-2 may be filled; slot 3 (the first parameter slot of a package)
    // must survive an SCD count of 3.
    open_input(kIn, "pkg.txt", "SCD\n3\n1 1 1 1 1 1\n1 1 2 2 2 2\n1 1 3 3 3 3\n");
    make_list(7, 3);
    int n = 1;
    EXPECT_EQ(stop_status([&] { read(n, 7, 2, 1, 1, 5, 5); }), 99);
    for (int f = 1; f <= 7; ++f) EXPECT_EQ(rlist(f, 3), kUntouched);
    EXPECT_TRUE(any_contains(listing(), " THE LIST READ FROM FILE " + path("pkg.txt") +
                                            " HAS MORE ENTRIES (3) THAN THE LIST CAN HOLD (2)"));

    // The same with a list that begins after slot 1.
    restart_listing();
    open_input(kIn, "pkg2.txt", "1 1 1 1 1 1\n1 1 2 2 2 2\n");
    rlist.fill(kUntouched);
    n = 2;
    EXPECT_EQ(stop_status([&] { read(n, 7, 2, 1, 1, 5, 5, 2); }), 99);
    EXPECT_FLOAT_EQ(rlist(3, 2), 1.0f);
    EXPECT_EQ(rlist(1, 3), kUntouched);
    EXPECT_TRUE(any_contains(listing(), "THAN THE LIST CAN HOLD (1)"));
}

TEST_F(ListRead, EntriesFromALaterSlotAreNumberedFromOne) {
    open_input(kIn, "pkg.txt", "1 2 3 1.0 2.0 3.0\n2 3 4 4.0 5.0 6.0\n");
    make_list(7, 6);
    int n = 2;
    read(n, 7, 6, 1, 1, 5, 5, 4);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(rlist(1, 3), kUntouched);
    EXPECT_FLOAT_EQ(rlist(6, 5), 6.0f);
    EXPECT_EQ(rlist(1, 6), kUntouched);
    EXPECT_TRUE(has_line(listing(), echo(2, 2, 3, 4, {"       4.000    ", "       5.000    ", "       6.000    "})));
}

TEST_F(ListRead, FixedFormWithAnAuxiliaryValue) {
    // R = 6 with one auxiliary value: fields 4 and 5 in columns 31-50, the
    // auxiliary value a word from column 51 on. A blank field reads as 0.
    const std::string l1 = rjust("1", 10) + rjust("3", 10) + rjust("4", 10) + rjust("12.5", 10) + rjust("", 10) +
                           "  7.25 ignored";
    const std::string l2 = rjust("2", 10) + rjust("1", 10) + rjust("1", 10) + rjust("1.", 10) + rjust("-3.0", 10) + "1";
    // The last digit of field 5 in column 50 belongs to that field only.
    const std::string l3 = rjust("1", 10) + rjust("2", 10) + rjust("2", 10) + rjust("4.", 10) + rjust("-2.5", 10) + " 6";
    open_input(kIn, "pkg.txt", l1 + "\n" + l2 + "\n" + l3 + "\n");
    make_list(7, 3);
    aux[0] = padded("IFACE", 16);
    int n = 3;
    read(n, 7, 3, 1, 0, 4, 4, 1, 1);
    ASSERT_EQ(n, 3);
    const std::vector<std::vector<float>> want{{1, 3, 4, 12.5f, 0, 7.25f, kUntouched},
                                               {2, 1, 1, 1, -3, 1, kUntouched},
                                               {1, 2, 2, 4, -2.5f, 6, kUntouched}};
    for (int e = 1; e <= 3; ++e) {
        for (int f = 1; f <= 7; ++f) EXPECT_FLOAT_EQ(rlist(f, e), want[e - 1][f - 1]) << "entry " << e << " field " << f;
    }
    EXPECT_TRUE(has_line(listing(), " " + kUtlListLabel + std::string(9, ' ') + padded("IFACE", 16)));
}

TEST_F(ListRead, NegativeRfctIsFlaggedAndStoredPositive) {
    open_input(kIn, "pkg.txt", "1 1 1 5.0 1.0 4.0 -0.5 3\n1 1 2 5.0 1.0 4.0 0.5 3\n");
    make_list(9, 2);
    aux[0] = padded("RFCT", 16);
    aux[1] = padded("RSUB", 16);
    int n = 2;
    read(n, 9, 2, 1, 1, 5, 5, 1, 2);
    EXPECT_FLOAT_EQ(rlist(7, 1), 0.5f);
    EXPECT_FLOAT_EQ(rlist(7, 2), 0.5f);
    EXPECT_FLOAT_EQ(rlist(8, 1), 3.0f);
    EXPECT_EQ(rlist(9, 1), kUntouched);
    const Lines lst = listing();
    const std::vector<std::string> common{"       5.000    ", "       1.000    ", "       4.000    "};
    auto with = [&](const std::string& rf) {
        std::vector<std::string> v = common;
        v.push_back(rf);
        v.push_back("       3.000    ");
        return v;
    };
    EXPECT_TRUE(has_line(lst, echo(1, 1, 1, 1, with("     -0.5000    "), "*")));
    EXPECT_TRUE(has_line(lst, echo(2, 1, 1, 2, with("      0.5000    "), " ")));
}

TEST_F(ListRead, CellOutsideTheGridStopsAfterItsEcho) {
    struct Case {
        std::string entry;
        std::string message;
    };
    // A list-directed line: one blank before the message's own.
    const std::vector<Case> cases{
        {"0 1 1 1 1 1", "  Layer number in list is outside of the grid           0"},
        {"3 1 1 1 1 1", "  Layer number in list is outside of the grid           3"},
        {"1 5 1 1 1 1", "  Row number in list is outside of the grid           5"},
        {"1 0 9 1 1 1", "  Row number in list is outside of the grid           0"},
        {"1 1 6 1 1 1", "  Column number in list is outside of the grid           6"},
        {"1 1 -1 1 1 1", "  Column number in list is outside of the grid          -1"},
    };
    make_list(7, 3);
    for (const Case& c : cases) {
        restart_listing();
        open_input(kIn, "pkg.txt", "1 1 1 1 1 1\n" + c.entry + "\n");
        int n = 2;
        EXPECT_EQ(stop_status([&] { read(n, 7, 3, 1, 1, 5, 5); }), 99) << c.entry;
        const Lines lst = listing();
        const int at = utl_list_index_of(lst, c.message);
        ASSERT_GE(at, 1) << c.entry;
        EXPECT_EQ(lst[static_cast<std::size_t>(at - 1)].substr(0, 7), "      2") << "echo comes first";
        EXPECT_EQ(lst[static_cast<std::size_t>(at + 1)], " ENTRY 2 OF THE LIST READ FROM FILE " + path("pkg.txt"));
    }
}

TEST_F(ListRead, DerivedInputFromAnOpenCloseFile) {
    // Conductance 2 and stage 3 over every cell of the 5 x 4 grid: 20
    // entries in layer 1, stage before conductance in the list.
    gridtest::MemoryGrid grid(5, 4, 2, 10.0, 10.0);
    write_file("gcd.txt", "GCD\n1\n1 1\nCONSTANT 2.0\nCONSTANT 3.0\n");
    open_input(kIn, "pkg.txt", "OPEN/CLOSE " + path("gcd.txt") + "\n");
    make_list(7, 25);
    int n = 1;
    read(n, 7, 25, 2, 1, 5, 5);
    ASSERT_EQ(n, 20);
    EXPECT_EQ(rlist(1, 20), 1.0f);
    EXPECT_EQ(rlist(2, 20), 4.0f);
    EXPECT_EQ(rlist(3, 20), 5.0f);
    EXPECT_EQ(rlist(4, 20), 3.0f);
    EXPECT_EQ(rlist(5, 20), 2.0f);
    EXPECT_EQ(rlist(6, 20), kUntouched) << "fields not read are left alone";
    const Lines lst = listing();
    EXPECT_TRUE(has_line(lst, "  DATA IDENTIFIED AS GCD"));
    EXPECT_TRUE(any_contains(lst, path("gcd.txt")));
    EXPECT_FALSE(fio::is_open(99));
}

TEST_F(ListRead, UnreadableInputStopsWithAReadError) {
    make_list(7, 2);
    // A fixed-form field that is no number, and a list shorter than its count.
    open_input(kIn, "pkg.txt", rjust("1", 10) + rjust("1", 10) + rjust("x", 10) + "\n");
    int n = 1;
    EXPECT_EQ(stop_status([&] { read(n, 7, 2, 1, 0, 5, 5); }), 2);
    open_input(kIn, "pkg2.txt", "1 1 1 1 1 1\n");
    n = 2;
    EXPECT_EQ(stop_status([&] { read(n, 7, 2, 1, 1, 5, 5); }), 2);
}

TEST_F(ListRead, HeadingAloneWithAuxiliaryNames) {
    aux[0] = padded("RFCT", 16);
    aux[1] = padded("ISUB", 16);
    ULSTLB(kLst, "WELL NO.", aux, 2);
    const Lines lst = listing();
    ASSERT_EQ(lst.size(), 2u);
    EXPECT_EQ(lst[0], " WELL NO." + std::string(9, ' ') + padded("RFCT", 16) + padded("ISUB", 16));
    EXPECT_EQ(lst[1], " " + std::string(8 + 9 + 32, '-'));
}

// ---------------------------------------------------------------- subsystems

TEST(SubsystemIndex, EveryEntryBelongsToExactlyOneSubsystemOfItsOwnNumber) {
    struct Case {
        std::vector<float> values;  // subsystem field of entries 1..n
        std::vector<int> ids;
        std::vector<std::pair<int, int>> ranges;
    };
    const std::vector<Case> cases{
        {{1, 1, 2, 2, 3}, {1, 2, 3}, {{1, 2}, {3, 4}, {5, 5}}},
        // a number that comes back forms a subsystem of its own
        {{1, 1, 2, 2, 1}, {1, 2, 1}, {{1, 2}, {3, 4}, {5, 5}}},
        // numbers of derived rivers and drains are negative; gaps are kept
        {{-3, -3, 5, 7, 7}, {-3, 5, 7}, {{1, 2}, {3, 3}, {4, 5}}},
        // equal magnitudes of opposite sign are different subsystems
        {{-2, 2}, {-2, 2}, {{1, 1}, {2, 2}}},
        // whole numbers stored as reals, truncated toward zero
        {{2.0f, 2.7f, -0.5f}, {2, 0}, {{1, 2}, {3, 3}}},
        {{4}, {4}, {{1, 1}}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.values.size());
        vesk::Array<float, 2> list(8, n + 2);
        for (int l = 1; l <= n; ++l) list(8, l) = c.values[static_cast<std::size_t>(l - 1)];
        list(8, n + 1) = 99.0f;  // beyond the active entries
        int nsub = 0;
        USUBSCNT(list, 8, n, 8, nsub);
        ASSERT_EQ(nsub, static_cast<int>(c.ids.size())) << "case starting " << c.values[0];
        vesk::Array<int, 2> idx;
        vesk::Array<int, 1> ids;
        USUBSIDX(list, 8, n, 8, idx, nsub, ids);
        int covered = 0;
        for (int s = 1; s <= nsub; ++s) {
            EXPECT_EQ(ids(s), c.ids[static_cast<std::size_t>(s - 1)]);
            EXPECT_EQ(idx(s, 1), c.ranges[static_cast<std::size_t>(s - 1)].first);
            EXPECT_EQ(idx(s, 2), c.ranges[static_cast<std::size_t>(s - 1)].second);
            // The ranges follow one another without gap or overlap.
            EXPECT_EQ(idx(s, 1), covered + 1);
            covered = idx(s, 2);
            for (int l = idx(s, 1); l <= idx(s, 2); ++l) EXPECT_EQ(static_cast<int>(list(8, l)), ids(s));
        }
        EXPECT_EQ(covered, n);
    }
}

TEST(SubsystemIndex, ANumberNoIntegerHoldsStops) {
    // Read as reals, such numbers once became the most negative integer.
    for (const float v : {3e38f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        vesk::Array<float, 2> list(6, 3);
        list(6, 1) = 1.0f;
        list(6, 2) = v;
        list(6, 3) = 1.0f;
        int nsub = 0;
        const auto s = vesk_test::run_captured([&] { USUBSCNT(list, 6, 3, 6, nsub); });
        EXPECT_TRUE(s.stopped) << v;
        EXPECT_EQ(s.status, 99) << v;
        EXPECT_NE(s.out.find(" SUBSYSTEM NUMBER " + vesk::real_text(v) + " OF LIST ENTRY 2 IS NO INTEGER"),
                  std::string::npos)
            << s.out;
    }
}

TEST(SubsystemIndex, WithoutSubsystemFieldOrEntries) {
    vesk::Array<float, 2> list(6, 7);
    for (int l = 1; l <= 7; ++l) list(6, l) = static_cast<float>(l);
    int nsub = 0;
    vesk::Array<int, 2> idx;
    vesk::Array<int, 1> ids;
    USUBSCNT(list, 6, 7, 0, nsub);
    ASSERT_EQ(nsub, 1);
    USUBSIDX(list, 6, 7, 0, idx, nsub, ids);
    EXPECT_EQ(idx(1, 1), 1);
    EXPECT_EQ(idx(1, 2), 7);
    EXPECT_EQ(ids(1), 1);

    // A subsystem field but no active entries: one subsystem without entries.
    USUBSCNT(list, 6, 0, 6, nsub);
    ASSERT_EQ(nsub, 1);
    USUBSIDX(list, 6, 0, 6, idx, nsub, ids);
    EXPECT_EQ(idx(1, 1), 0);
    EXPECT_EQ(idx(1, 2), 0);
    EXPECT_EQ(ids(1), 1);
}

}  // namespace
