// End-of-step output: the volumetric budget table and its discrepancy, head,
// drawdown and IBOUND output (printed, binary and formatted), the
// drawdown-reference reset and what a step without output writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bas_out_fixture.hpp"
#include "cfn_string.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"

namespace {

using basout_test::BasOutTest;
using basout_test::kList;

// ---------------------------------------------------------------- budget

class BudgetTable : public BasOutTest {
protected:
    // Every budget test starts from one cell with BUDVAL cleared, so the totals printed contain
    // only what the test itself enters.
    void SetUp() override {
        BasOutTest::SetUp();
        make_grid(1, 1, 1);
        SGWF2BAS7I(1, 0, kList, 0, 100);
        GWFBASMODULE::g->BUDVAL.fill(0.0f);
    }
    // One entry with the given cumulative and rate values.
    static void entry(int n, const std::string& name, float cin, float cout, float rin, float rout) {
        // Rows 1 and 2 hold the cumulative volumes in and out, rows 3 and 4 the rates in and out
        // of the current step. The name is padded to the 16 characters that BUDNAM holds.
        auto& B = *GWFBASMODULE::g;
        B.BUDVAL(1, n) = cin;
        B.BUDVAL(2, n) = cout;
        B.BUDVAL(3, n) = rin;
        B.BUDVAL(4, n) = rout;
        B.BUDNAM(n) = cfn::field(name, 16);
    }
    float print(int nentries) {
        // The start value -1 is never an expected result, so a returned 0 proves that the table
        // routine set it. That routine takes the number of the next free entry, not the count: two
        // entries are passed as 3, and an empty table as 1.
        float pct = -1.0f;
        const auto& B = *GWFBASMODULE::g;
        SGWF2BAS7V(nentries + 1, B.BUDNAM, B.BUDVAL, 3, 2, kList, pct);
        return pct;
    }
    // The listing line that starts with the given text.
    std::string line_starting(const std::string& start) const {
        // rfind with position 0 matches only at the start of a line. The first match wins, so for
        // a budget entry this is its row in the IN block, which is printed before the OUT block.
        // The text returned when nothing matches makes a failed comparison readable.
        for (const auto& l : listing_lines()) {
            if (l.rfind(start, 0) == 0) return l;
        }
        return "<no line starting with '" + start + "'>";
    }
};

TEST_F(BudgetTable, LayoutAndDiscrepancy) {
    entry(1, "           WELLS", 20.0f, 0.0f, 10.0f, 0.0f);
    entry(2, "          DRAINS", 0.0f, 19.8f, 0.0f, 9.9f);
    const float pct = print(2);
    // 0.1 * 100 / 9.95, returned unrounded.
    EXPECT_NEAR(pct, 1.0050251f, 1e-5f);

    // The left half of each line shows the cumulative volumes and the right half the rates. Every
    // entry appears in both blocks, with zero on the side where it has no flow. The discrepancy
    // comes back unrounded but is printed with two decimals, so 1.0050251 appears as 1.01.
    const std::vector<std::string> expect = {
        "1",
        "  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP  3 IN STRESS PERIOD   2",
        "  " + std::string(78, '-'),
        "",
        "     CUMULATIVE VOLUMES      L**3       RATES FOR THIS TIME STEP      L**3/T",
        "     " + std::string(18, '-') + std::string(17, ' ') + std::string(24, '-'),
        "",
        "           IN:                                      IN:",
        "           ---                                      ---",
        "               WELLS =          20.0000                 WELLS =          10.0000",
        "              DRAINS =           0.0000                DRAINS =           0.0000",
        "",
        "            TOTAL IN =          20.0000              TOTAL IN =          10.0000",
        "",
        "          OUT:                                     OUT:",
        "          ----                                     ----",
        "               WELLS =           0.0000                 WELLS =           0.0000",
        "              DRAINS =          19.8000                DRAINS =           9.9000",
        "",
        "           TOTAL OUT =          19.8000             TOTAL OUT =           9.9000",
        "",
        "            IN - OUT =           0.2000              IN - OUT =           0.1000",
        "",
        " PERCENT DISCREPANCY =           1.01     PERCENT DISCREPANCY =           1.01",
        "",
        "",
        "",
    };
    const auto lines = listing_lines();
    ASSERT_GE(lines.size(), expect.size());
    // Only the end of the listing is compared, so lines written while the fixture was set up do
    // not matter, but the table must be the last thing written.
    const std::vector<std::string> tail(lines.end() - static_cast<long>(expect.size()), lines.end());
    EXPECT_EQ(tail, expect);
}

TEST_F(BudgetTable, ValueRuleSwitchesBetweenFixedAndScientific) {
    struct Case {
        float value;
        const char* text;  // 17 columns
    };
    // Zero and values from 0.1 up to a bound below 1.0E12 are printed with four decimals, the rest
    // in scientific form. 549755813888 is 2 to the power 39, exact in single precision, and fills
    // all 17 columns. The test on an entry is signed: -3 lies below 0.1 and so becomes
    // -3.0000E+00.
    const std::vector<Case> cases = {
        {0.0f, "           0.0000"},    {0.05f, "       5.0000E-02"}, {123.456f, "         123.4560"},
        {1.0E12f, "       1.0000E+12"}, {0.1f, "           0.1000"},  {549755813888.0f, "549755813888.0000"},
        {-3.0f, "      -3.0000E+00"},
    };
    for (const auto& c : cases) {
        // The fixture is restarted for each case because line_starting returns the first match; in
        // a listing with several tables it would keep finding the row of the first case.
        TearDown();
        SetUp();
        entry(1, "           WELLS", c.value, 0.0f, 0.0f, 0.0f);
        print(1);
        const std::string l = line_starting("               WELLS =");
        // The label up to the equals sign takes 22 characters, so the cumulative value fills
        // columns 22 to 38, counted from 0. The second label takes 24 more, which puts the rate at
        // column 63.
        EXPECT_EQ(l.substr(22, 17), c.text) << c.value;
    }
}

TEST_F(BudgetTable, InMinusOutTestsTheMagnitudeWithTheLowerBound) {
    // The cumulative difference is 0 - 0.05 = -0.05, whose magnitude is below 0.1. The rate
    // difference is 2.0E11, which is above the upper bound for differences but still below the
    // larger bound for totals. The same number is therefore scientific in the IN - OUT line and
    // fixed in the TOTAL IN line.
    entry(1, "           WELLS", 0.0f, 0.05f, 2.0E11f, 0.0f);
    print(1);
    const std::string l = line_starting("            IN - OUT =");
    EXPECT_EQ(l.substr(22, 17), "      -5.0000E-02");
    EXPECT_EQ(l.substr(63, 17), "       2.0000E+11");
    // 2.0E11 in single precision is 199999995904.
    EXPECT_EQ(line_starting("            TOTAL IN =").substr(63, 17), "199999995904.0000");
}

TEST_F(BudgetTable, EmptyTableWritesNothingAndZeroRatesGiveZeroDiscrepancy) {
    EXPECT_EQ(print(0), 0.0f);
    EXPECT_EQ(listing().find("VOLUMETRIC BUDGET FOR ENTIRE MODEL"), std::string::npos);

    // With nothing flowing in or out, the average of the two totals is zero and the quotient would
    // be 0/0. The discrepancy has to come out as 0 instead of a NaN, and the table is still
    // printed.
    entry(1, "           WELLS", 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(print(1), 0.0f);
    EXPECT_EQ(line_starting(" PERCENT DISCREPANCY ="),
              " PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.00");
}

TEST_F(BudgetTable, EntriesAccumulateAndOverflowStops) {
    auto& B = *GWFBASMODULE::g;
    B.DELT = 2.0f;
    for (int step = 0; step < 2; ++step) {
        // NBUDENT goes back to 1 at the start of each step so that the entries, added in the same
        // order, land in the same slots and their volumes build up there.
        B.NBUDENT = 1;
        gwf2bas7::add_budget_entry(3.0f, 1.5f, "   RIVER LEAKAGE");
        gwf2bas7::add_budget_entry(0.0f, 4.0f, "ET");
    }
    // Two entries leave NBUDENT at 3, the next free slot. Volumes add up as rate times DELT: 3.0 *
    // 2 in each of two steps gives 12, 1.5 gives 6 and 4.0 gives 16. The rates in rows 3 and 4 are
    // replaced at each step, so they stay 3 and 4.
    EXPECT_EQ(B.NBUDENT, 3);
    EXPECT_EQ(B.BUDVAL(1, 1), 12.0f);
    EXPECT_EQ(B.BUDVAL(2, 1), 6.0f);
    EXPECT_EQ(B.BUDVAL(3, 1), 3.0f);
    EXPECT_EQ(B.BUDVAL(4, 2), 4.0f);
    EXPECT_EQ(B.BUDVAL(2, 2), 16.0f);
    EXPECT_EQ(B.BUDNAM(2), "ET              ");

    // Slot 100 is the last one and still accepts an entry. That moves NBUDENT to 101, and the next
    // call stops with status 99 after writing its message.
    B.NBUDENT = 100;
    gwf2bas7::add_budget_entry(1.0f, 0.0f, "LAST");
    EXPECT_EQ(stop_status([] { gwf2bas7::add_budget_entry(1.0f, 0.0f, "ONE TOO MANY"); }), 99);
    EXPECT_NE(listing().find("VOLUMETRIC BUDGET TABLE IS FULL"), std::string::npos);

    // A table filled past its room by other means is refused when printed.
    float pct = 0.0f;
    // 102 as the next free entry means 101 entries, one more than the table holds.
    EXPECT_EQ(stop_status([&] { SGWF2BAS7V(102, B.BUDNAM, B.BUDVAL, 1, 1, kList, pct); }), 99);
}

// ---------------------------------------------------------------- heads

// Independent reader of a binary layer-array file: 4-byte markers around
// each record, a 44-byte header and NCOL*NROW single-precision values.
struct LayerRecord {
    int kstp = 0, kper = 0;
    float pertim = 0, totim = 0;
    std::string label;
    int ncol = 0, nrow = 0, ilay = 0;
    std::vector<float> values;
};

std::vector<LayerRecord> parse_layer_file(const std::string& bytes) {
    std::vector<LayerRecord> out;
    std::size_t p = 0;
    // memcpy reads the four bytes at any offset without alignment or aliasing trouble, in the byte
    // order of the machine running the test.
    auto i32 = [&](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto f32 = [&](std::size_t at) {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    while (p < bytes.size()) {
        LayerRecord r;
        // The header holds two integers, two reals, a 16-character label and three integers: 8 + 8
        // + 16 + 12 = 44 bytes. Its opening marker is at offset 0 and its closing marker at 48, so
        // the data record begins at 52.
        if (i32(p) != 44 || i32(p + 48) != 44) throw std::runtime_error("bad header record markers");
        r.kstp = i32(p + 4);
        r.kper = i32(p + 8);
        r.pertim = f32(p + 12);
        r.totim = f32(p + 16);
        r.label = bytes.substr(p + 20, 16);
        r.ncol = i32(p + 36);
        r.nrow = i32(p + 40);
        r.ilay = i32(p + 44);
        p += 52;
        const auto n = static_cast<std::size_t>(r.ncol * r.nrow);
        // Both markers of the data record hold its length in bytes. For 3 columns and 2 rows that
        // is 6 values or 24 bytes, and the record takes 32 bytes with its markers.
        if (i32(p) != static_cast<std::int32_t>(4 * n) || i32(p + 4 + 4 * n) != static_cast<std::int32_t>(4 * n))
            throw std::runtime_error("bad data record markers");
        for (std::size_t i = 0; i < n; ++i) r.values.push_back(f32(p + 4 + 4 * i));
        p += 8 + 4 * n;
        out.push_back(r);
    }
    return out;
}

class HeadOutput : public BasOutTest {
protected:
    // 3 columns, 2 rows, nlay layers; head of cell (j,i,k) = 100k + 10i + j + 0.123456789.
    void SetUp() override {
        // The fixture builds two layers of two rows; a test that needs another shape calls grid
        // again, which replaces the model and its flags.
        BasOutTest::SetUp();
        grid(2);
    }
    void grid(int nlay, int nrow = 2) {
        make_grid(3, nrow, nlay, 1);
        SGWF2BAS7I(nlay, 0, kList, 0, 100);
        // IOFLG has one row per layer. Columns 1 and 2 ask for printed heads and drawdown, 3 and 4
        // for saved heads and drawdown, and 5 for saved IBOUND. All start at 0, so a test gets
        // only the output it flags.
        GWFBASMODULE::g->IOFLG.fill(0);
        auto& G = *GLOBAL::g;
        for (int k = 1; k <= nlay; ++k)
            for (int i = 1; i <= nrow; ++i)
                for (int j = 1; j <= 3; ++j) {
                    // Each cell has its own head, so a swapped index shows up at once. The long
                    // fraction does not fit single precision, which separates values kept in
                    // double from values narrowed on output. STRT lies about 0.877 above the head:
                    // in cell (1,1,1) it is 112 against 111.123456789.
                    G.HNEW(j, i, k) = 100.0 * k + 10.0 * i + j + 0.123456789;
                    G.STRT(j, i, k) = static_cast<float>(100 * k + 10 * i + j + 1);
                }
        auto& B = *GWFBASMODULE::g;
        // The period time and the total time differ so that an exchange of the two header fields
        // would be noticed.
        B.TPERIOD = 1.5f;
        B.TOTIM = 11.5f;
    }
};

TEST_F(HeadOutput, BinaryHeadSaveParsesWithTheRecordLayout) {
    auto& B = *GWFBASMODULE::g;
    open_output(30, "heads.bin", true);
    B.IHSVUN = 30;
    B.IOFLG(1, 3) = 1;
    B.IOFLG(2, 3) = 1;
    int ipflg = 0;
    SGWF2BAS7H(4, 2, ipflg, 1);
    EXPECT_EQ(ipflg, 0);  // saved, not printed

    const auto recs = parse_layer_file(read_all(path("heads.bin")));
    ASSERT_EQ(recs.size(), 2u);
    for (int k = 1; k <= 2; ++k) {
        const auto& r = recs[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(r.kstp, 4);
        EXPECT_EQ(r.kper, 2);
        EXPECT_EQ(r.pertim, 1.5f);
        EXPECT_EQ(r.totim, 11.5f);
        EXPECT_EQ(r.label, "            HEAD");
        EXPECT_EQ(r.ncol, 3);
        EXPECT_EQ(r.nrow, 2);
        EXPECT_EQ(r.ilay, k);
        ASSERT_EQ(r.values.size(), 6u);
        // The values are stored row by row with the column running fastest, so column 2 of row 2
        // is at index 4. Heads are narrowed to single precision when saved, so the comparison with
        // the narrowed head can be exact.
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_EQ(r.values[static_cast<std::size_t>((i - 1) * 3 + j - 1)],
                          static_cast<float>(GLOBAL::g->HNEW(j, i, k)));
    }
    const std::string lst = listing();
    // Two layers are saved, but the message is written once for the step.
    EXPECT_EQ(count_of(lst, "HEAD WILL BE SAVED"), 1);
    EXPECT_NE(lst.find("\n\n HEAD WILL BE SAVED ON UNIT   30 AT END OF TIME STEP   4, STRESS PERIOD    2\n"),
              std::string::npos);
}

TEST_F(HeadOutput, FormattedHeadSaveUsesTheSaveFormatAndLabel) {
    auto& B = *GWFBASMODULE::g;
    open_output(31, "heads.txt", false);
    B.IHSVUN = 31;
    // The format puts two values on a line, so a row of three wraps onto a second line. With
    // LHSVLB at 1, a label line with the columns, rows, layer and format comes before the array.
    B.CHSVFM = cfn::field("(2F10.3)", 20);
    B.LHSVLB = 1;
    B.IOFLG(2, 3) = 1;
    int ipflg = 0;
    SGWF2BAS7H(1, 1, ipflg, 1);
    std::vector<std::string> lines;
    std::istringstream in(read_all(path("heads.txt")));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 5u);  // label line, then each row of 3 values on 2 lines
    EXPECT_NE(lines[0].find("            HEAD     3     2     2 (2F10.3)"), std::string::npos);
    EXPECT_EQ(lines[1], "   211.123   212.123");
    EXPECT_EQ(lines[2], "   213.123");
    EXPECT_EQ(lines[3], "   221.123   222.123");
    // The save message comes once, before layer 2 (the first saved layer).
    EXPECT_EQ(count_of(listing(), "HEAD WILL BE SAVED ON UNIT   31"), 1);
}

TEST_F(HeadOutput, SaveNeedsAUnitAndTheMessageShowsAsterisksForLargeSteps) {
    auto& B = *GWFBASMODULE::g;
    B.IOFLG(1, 3) = 1;
    int ipflg = 0;
    SGWF2BAS7H(1, 1, ipflg, 1);  // unit 0: nothing saved, no message
    EXPECT_EQ(listing().find("WILL BE SAVED"), std::string::npos);

    open_output(30, "heads.bin", true);
    B.IHSVUN = 30;
    // The step number has a field of three columns. 1000 does not fit, so the field is filled with
    // asterisks as in Fortran output.
    SGWF2BAS7H(1000, 1, ipflg, 1);
    EXPECT_NE(listing().find(" HEAD WILL BE SAVED ON UNIT   30 AT END OF TIME STEP ***, STRESS PERIOD    1"),
              std::string::npos);
}

TEST_F(HeadOutput, PrintCodeChoosesWrappedOrStripForm) {
    // 25 columns with code 1 (11 values per line): wrapped rows under one
    // title, or three strips with a title each.
    make_grid(25, 1, 1);
    // The new grid replaces the one from the fixture, so the output settings have to be made after
    // this call.
    SGWF2BAS7I(1, 0, kList, 0, 100);
    auto& B = *GWFBASMODULE::g;
    B.IOFLG(1, 1) = 1;
    B.IHPRFM = 1;
    int ipflg = 0;
    SGWF2BAS7H(1, 1, ipflg, 1);
    EXPECT_EQ(ipflg, 1);
    EXPECT_EQ(count_of(listing(), "HEAD IN LAYER   1"), 1);
    // A negative code selects strips: columns 1 to 11, 12 to 22 and 23 to 25, each under its own
    // title. The listing still holds the title of the wrapped print, so the count becomes 1 + 3 =
    // 4.
    B.IHPRFM = -1;
    SGWF2BAS7H(1, 1, ipflg, 1);
    EXPECT_EQ(count_of(listing(), "HEAD IN LAYER   1"), 4);
}

TEST_F(HeadOutput, SolveFlagZeroSuppressesPrintingButNotSaving) {
    auto& B = *GWFBASMODULE::g;
    open_output(30, "heads.bin", true);
    B.IHSVUN = 30;
    B.IOFLG(1, 1) = 1;
    B.IOFLG(1, 3) = 1;
    int ipflg = 0;
    // The last argument is the solve flag. With 0 the heads are still copied to BUFCEL and saved,
    // but nothing is printed and ipflg stays 0.
    SGWF2BAS7H(1, 1, ipflg, 0);
    EXPECT_EQ(ipflg, 0);
    EXPECT_EQ(listing().find("HEAD IN LAYER"), std::string::npos);
    EXPECT_EQ(parse_layer_file(read_all(path("heads.bin"))).size(), 1u);
    EXPECT_EQ(GLOBAL::g->BUFCEL(2, 1, 1), GLOBAL::g->HNEW(2, 1, 1));
}

TEST_F(HeadOutput, DrawdownOfInactiveCellIsItsHead) {
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    // Only an IBOUND of 0 counts as inactive. The constant-head cell with -1 gets a true drawdown
    // of 113 - 113 = 0; treated as inactive, it would show its head of 113 instead.
    G.IBOUND(1, 1, 1) = 0;
    G.IBOUND(2, 1, 1) = -1;
    G.HNEW(2, 1, 1) = G.STRT(2, 1, 1);  // constant head unchanged since the reference
    B.IOFLG(1, 4) = 1;
    int ipflg = 0;
    SGWF2BAS7D(1, 1, ipflg, 1);
    EXPECT_EQ(G.BUFCEL(1, 1, 1), G.HNEW(1, 1, 1));
    EXPECT_EQ(G.BUFCEL(2, 1, 1), 0.0);
    // The reference is widened to double before the subtraction: 124 - 123.123456789 gives about
    // 0.8765. The exact comparison depends on the same order of operations.
    EXPECT_EQ(G.BUFCEL(3, 2, 1), static_cast<double>(G.STRT(3, 2, 1)) - G.HNEW(3, 2, 1));
    EXPECT_EQ(G.BUFCEL(3, 2, 2), 0.0);  // layer 2 not selected: untouched
}

TEST_F(HeadOutput, CrossSectionPrintsAndSavesOneArray) {
    // Three layers of a single row make up the section, which is handled as one array of 3 by 3
    // with the layers as its rows.
    grid(3, 1);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    G.ICROSS = 1;
    open_output(30, "heads.bin", true);
    B.IHSVUN = 30;
    // Only the flags of layer 1 are set, yet all three layers are loaded, printed and saved,
    // because the section is one array.
    B.IOFLG(1, 1) = 1;
    B.IOFLG(1, 3) = 1;
    int ipflg = 0;
    SGWF2BAS7H(2, 1, ipflg, 1);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(G.BUFCEL(3, 1, k), G.HNEW(3, 1, k)) << k;
    EXPECT_EQ(count_of(listing(), "HEAD FOR CROSS SECTION AT END OF TIME STEP  2"), 1);
    const auto recs = parse_layer_file(read_all(path("heads.bin")));
    ASSERT_EQ(recs.size(), 1u);
    // The header gives the number of layers as rows and the layer number -1, which marks a cross
    // section. Index 8 is column 3 of layer 3: (3 - 1) * 3 + 3 - 1.
    EXPECT_EQ(recs[0].nrow, 3);
    EXPECT_EQ(recs[0].ilay, -1);
    EXPECT_EQ(recs[0].values[8], static_cast<float>(G.HNEW(3, 1, 3)));
}

TEST_F(HeadOutput, IboundSaveIsFormattedOnce) {
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    G.IBOUND(2, 1, 2) = 0;
    G.IBOUND(3, 2, 2) = -1;
    open_output(32, "ibound.txt", false);
    B.IBSVUN = 32;
    B.IOFLG(2, 5) = 1;
    // Only layer 2 is flagged. Each of its rows becomes one line, with four columns per value
    // under the default format.
    SGWF2BAS7IB(1, 1);
    EXPECT_EQ(read_all(path("ibound.txt")), "   1   0   1\n   1   1  -1\n");
    EXPECT_NE(listing().find("\n IBOUND WILL BE SAVED ON UNIT   32 AT END OF TIME STEP   1, STRESS PERIOD    1\n"),
              std::string::npos);

    // A blank IBOUND format falls back to the default one.
    B.CBSVFM = std::string(20, ' ');
    // The unit is still open, so the second save is added after the first and the file holds the
    // same layer twice.
    SGWF2BAS7IB(1, 1);
    EXPECT_EQ(read_all(path("ibound.txt")), "   1   0   1\n   1   1  -1\n   1   0   1\n   1   1  -1\n");
}

// ---------------------------------------------------------------- end of step

class EndOfStep : public HeadOutput {
protected:
    // icnvg 0 stands for a step that did not converge and isa 0 for one without a flow equation.
    // The start value -1 shows whether the output routine set the discrepancy.
    float run(int icnvg = 1, int isa = 1) {
        float pct = -1.0f;
        GWF2BAS7OT(1, 1, icnvg, isa, 1, pct);
        return pct;
    }
};

TEST_F(EndOfStep, NothingAskedWritesNothing) {
    const std::size_t before = listing().size();
    // 1.0E30 is the value handed back when no budget table was due, which keeps it apart from a
    // true discrepancy of 0.
    EXPECT_EQ(run(), 1.0E30f);
    EXPECT_EQ(listing().size(), before);
}

TEST_F(EndOfStep, BudgetOnlyStepWritesTableSummaryAndPageMark) {
    auto& B = *GWFBASMODULE::g;
    B.IPRBUD = 1;
    B.NBUDENT = 1;
    // The entry must be added after NBUDENT is set to 1, since it goes into that slot. 10.0 in and
    // 9.9 out give the discrepancy 100 * 0.1 / 9.95. DELT has no part in it because the returned
    // value comes from the rates.
    gwf2bas7::add_budget_entry(10.0f, 9.9f, "         STORAGE");
    const float pct = run();
    EXPECT_NEAR(pct, 1.0050251f, 1e-5f);
    const std::string lst = listing();
    EXPECT_EQ(lst.find("HEAD IN LAYER"), std::string::npos);
    const auto table = lst.find("VOLUMETRIC BUDGET FOR ENTIRE MODEL");
    const auto summary = lst.find("TIME SUMMARY AT END OF TIME STEP");
    ASSERT_NE(table, std::string::npos);
    ASSERT_NE(summary, std::string::npos);
    EXPECT_LT(table, summary);
    EXPECT_EQ(lst.substr(lst.size() - 2), "1\n");
}

TEST_F(EndOfStep, FailedStepOutputsHeadsAsFlaggedEvenWithoutIhdout) {
    auto& B = *GWFBASMODULE::g;
    B.IOFLG(2, 1) = 1;
    // IHDOUT at 0 would hold back the head output of a converged step. After a failed step the
    // layer flags alone decide, so layer 2 is printed, after the failure message and before the
    // time summary.
    B.IHDOUT = 0;
    B.IPRBUD = 1;
    B.NBUDENT = 1;
    const float pct = run(0);
    EXPECT_EQ(pct, 0.0f);  // a due table without entries
    const std::string lst = listing();
    const auto failed = lst.find("\n           ****FAILED TO MEET SOLVER CONVERGENCE CRITERIA IN TIME STEP  1 OF STRESS "
                                 "PERIOD    1****\n");
    const auto head = lst.find("HEAD IN LAYER   2");
    const auto summary = lst.find("TIME SUMMARY");
    ASSERT_NE(failed, std::string::npos);
    ASSERT_NE(head, std::string::npos);
    ASSERT_NE(summary, std::string::npos);
    EXPECT_LT(failed, head);
    EXPECT_LT(head, summary);
}

TEST_F(EndOfStep, NoFlowEquationIsReported) {
    auto& B = *GWFBASMODULE::g;
    B.IHDOUT = 1;
    B.IOFLG(1, 1) = 1;
    // Head output is asked for here, but without a flow equation the message takes the place of
    // the heads. The time summary is still written.
    run(1, 0);
    const std::string lst = listing();
    EXPECT_NE(lst.find("\n           NO FLOW EQUATION TO SOLVE IN TIME STEP  1 OF STRESS PERIOD  1\n ALL HEADS ARE 0.0\n"),
              std::string::npos);
    EXPECT_EQ(lst.find("HEAD IN LAYER"), std::string::npos);
    EXPECT_NE(lst.find("TIME SUMMARY"), std::string::npos);
}

TEST_F(EndOfStep, DrawdownReferenceResetTakesEffectAtTheNextStep) {
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const float strt = G.STRT(1, 1, 1);
    B.IHDOUT = 1;
    B.IOFLG(1, 2) = 1;
    // The reset is carried out after this step's drawdown and the flag then returns to 0, so it
    // works once. The new reference gets its own storage, which leaves STRT unchanged.
    B.IDDRST = 1;
    run();
    // This step's drawdown still uses the starting heads.
    EXPECT_EQ(G.BUFCEL(1, 1, 1), static_cast<double>(strt) - G.HNEW(1, 1, 1));
    EXPECT_FALSE(G.hrefdd_shares_strt());
    EXPECT_EQ(G.STRT(1, 1, 1), strt);
    EXPECT_EQ(B.IDDRST, 0);
    const std::string lst = listing();
    EXPECT_NE(lst.find(" Drawdown Reference has been reset to the end of this time step\n"), std::string::npos);

    // The record of grid 1 follows the new storage.
    GLOBAL::g = nullptr;
    // Dropping the pointer and selecting grid 1 again shows that the saved record was updated too.
    // If it still pointed HREFDD at STRT, the next selection of the grid would undo the reset.
    SGWF2BAS7PNT(1);
    ASSERT_NE(GLOBAL::g, nullptr);
    EXPECT_EQ(GLOBAL::g->HREFDD, &GLOBAL::g->hrefdd_own);

    const double reset_head = G.HNEW(1, 1, 1);
    // The head drops by 0.5 after the reset, so the drawdown is about 0.5 instead of the 1.377
    // that the starting heads would give. The reference is stored in single precision, hence the
    // cast in the expected value.
    G.HNEW(1, 1, 1) = reset_head - 0.5;
    B.IDDRST = 0;
    run();
    EXPECT_EQ(G.BUFCEL(1, 1, 1), static_cast<double>(static_cast<float>(reset_head)) - G.HNEW(1, 1, 1));
}

}  // namespace
