// Array and list parameters: definitions with clusters and instances, the
// arrays they build, their activation per stress period, the copied list
// entries, values from the parameter-value file, and the stops on bad input.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "parutl7.hpp"
#include "utl7_list.hpp"
#include "utl7_test_support.hpp"
#include "vesk_stop.hpp"

namespace {

using utl7_test::has_line;
using utl7_test::padded;
using utl7_test::rjust;
using Lines = std::vector<std::string>;

// Gives the zero-based position of the first line equal to the whole text, or -1 when there is
// none. Tests that look at the neighbours of the found line assert a position of at least 1 first,
// so that at - 1 stays inside the listing.
int parutl_index_of(const Lines& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) return static_cast<int>(i);
    }
    return -1;
}

constexpr int kCol = 4;
constexpr int kRow = 3;
constexpr int kCells = kCol * kRow;

// Zone array ZON1 and multiplier array MULT1 of a 4 x 3 grid, rows north to
// south. The multiplier of column j, row i is 10 i + j.
const int kParutlZone[kRow][kCol] = {{1, 1, 2, 2}, {1, 3, 3, 2}, {0, 0, 3, 2}};
// The cell number c is zero-based and runs along the rows, so c / kCol is the row and c % kCol the
// column, both less one. For c = 6 this gives 10 * (1 + 1) + 2 + 1 = 23, the multiplier of row 2,
// column 3.
float mult(int c) { return static_cast<float>(10 * (c / kCol + 1) + c % kCol + 1); }
int zone(int c) { return kParutlZone[c / kCol][c % kCol]; }

// The parameter tables of a fresh grid with one zone and one multiplier
// array, as the basic package leaves them.
class Params : public utl7_test::ScratchFiles {
protected:
    void SetUp() override {
        utl7_test::ScratchFiles::SetUp();
        fresh_grid();
    }
    void TearDown() override {
        gwf2bas7::release_grid(1);
        utl7_test::ScratchFiles::TearDown();
    }

    // Besides SetUp, the loops over bad definitions call this before each case: they reuse names
    // such as X and Q1, and a parameter left from the case before could stop the next one as a
    // duplicate.
    void fresh_grid() {
        gwf2bas7::create_grid(1);
        auto& P = *PARAMMODULE::g;
        P.NCLUSED = 0;
        P.NPARDEF = 0;
        // INSTNXT is the next free one-based position in INSTNM, so a parameter with two instances
        // moves it from 1 to 3.
        P.INSTNXT = 1;
        P.NZONE = 1;
        P.NMULT = 1;
        P.IZONES.allocate(kCol, kRow, 1);
        P.RMULTS.allocate(kCol, kRow, 1);
        for (int c = 0; c < kCells; ++c) {
            // The model arrays are indexed column first, then row, then layer, each from 1,
            // whereas kParutlZone is indexed row first from 0. Swapping the two subscripts would
            // run past the 3 rows.
            P.IZONES(c % kCol + 1, c / kCol + 1, 1) = zone(c);
            P.RMULTS(c % kCol + 1, c / kCol + 1, 1) = mult(c);
        }
        P.ZONNMS.allocate(1);
        P.ZONNMS(1) = padded("ZON1", 10);
        P.MLTNMS.allocate(1);
        // The name is in mixed case on purpose of the lookups: definitions below write mult1 and
        // MULT1, and both have to find this array.
        P.MLTNMS(1) = padded("Mult1", 10);
    }

    // A parameter named in the parameter-value file (slot 1, no type yet).
    void pval_entry(const std::string& name, float value) {
        auto& P = *PARAMMODULE::g;
        // The slot has to exist before PNAME(1) and PVALUE(1) are written.
        P.reserve_params(1);
        P.PNAME(1) = padded(name, 10);
        P.PVALUE(1) = value;
        P.NPVAL = 1;
        // The entry counts as a defined parameter although its type is still blank. A later
        // definition of the same name is expected to take over slot 1 and leave this count at 1.
        P.NPARDEF = 1;
    }

    // Defines the array parameters of the text (one after the other).
    std::vector<int> define(const std::string& text, int count, int ilflg = 0, int instok = 1, int iact = 0) {
        open_input(kIn, "def.txt", text);
        std::vector<int> slots;
        for (int n = 0; n < count; ++n) {
            int ip = 0;
            std::string ptyp;
            UPARARRRP(kIn, kLst, ip, ilflg, ptyp, 1, instok, iact);
            slots.push_back(ip);
        }
        return slots;
    }

    // Runs the call under capture and returns its status: the tests expect 99 when the routine
    // stopped and -1 when it came back normally. The listing can still be read afterwards, which
    // is how the messages are checked.
    template <class F>
    int stop_status(F&& f) {
        return vesk_test::run_captured(std::forward<F>(f)).status;
    }

    PARAMMODULE::PARAMMODULE_DATA& P() { return *PARAMMODULE::g; }
    // The start value -1 is one that no expected result contains, so a cell that a routine failed
    // to clear or fill shows up.
    std::vector<float> zz = std::vector<float>(kCells, -1.0f);
    vesk_test::StdinSwap no_console_;  // a stop never waits for Enter
};

// ---------------------------------------------------------------- array parameters

TEST_F(Params, ClustersAddValueTimesMultiplierOverTheirZones) {
    // The zone list of the first cluster ends at the 0, so the 5 after it is not taken. The second
    // cluster has neither multiplier nor zones and adds the plain value 2.0 to the whole grid.
    const auto ip = define("RCH1 rch 2.0 2\nmult1 zon1 1 2 0 5\nNONE ALL\n", 1);
    ASSERT_EQ(ip[0], 1);
    EXPECT_EQ(P().NPARDEF, 1);
    EXPECT_EQ(P().PTYPE(1), "RCH ");
    EXPECT_EQ(P().NCLUSED, 2);
    // Rows 1 and 2 of IPLIST hold the first and last cluster of the parameter, row 3 its number of
    // instances, which is 0 when the definition has none.
    EXPECT_EQ(P().IPLIST(1, 1), 1);
    EXPECT_EQ(P().IPLIST(2, 1), 2);
    EXPECT_EQ(P().IPLIST(3, 1), 0);
    // For a cluster, ICLSTR holds the multiplier array in row 2, the zone array in row 3 and the
    // position of the last zone value in row 4. Zone values start at row 5, so two of them end at
    // 6. An index of 0 stands for NONE or ALL.
    EXPECT_EQ(P().ICLSTR(2, 1), 1);
    EXPECT_EQ(P().ICLSTR(3, 1), 1);
    EXPECT_EQ(P().ICLSTR(4, 1), 6);
    EXPECT_EQ(P().ICLSTR(3, 2), 0);

    int nsub = 0;
    // Layer 0 selects the clusters defined without a layer number, and the 1 after it clears the
    // array first. nsub returns the number of contributions made, not of cells touched.
    USUB2D(zz, kCol, kRow, 1, 0, 1, nsub);
    int inzone = 0;
    for (int c = 0; c < kCells; ++c) {
        const bool in = zone(c) == 1 || zone(c) == 2;
        inzone += in ? 1 : 0;
        // Cell 0 lies in zone 1 and gets 2 * 11 + 2 = 24; cell 5 lies in zone 3 and gets only the
        // 2 of the second cluster.
        EXPECT_FLOAT_EQ(zz[static_cast<std::size_t>(c)], (in ? 2.0f * mult(c) : 0.0f) + 2.0f) << "cell " << c;
    }
    // Seven cells lie in zone 1 or 2 and the second cluster reaches all 12, so 19 contributions
    // are counted.
    EXPECT_EQ(nsub, inzone + kCells);

    // Without clearing, contributions add to what the array holds; a layer
    // that no cluster names adds nothing.
    USUB2D(zz, kCol, kRow, 1, 0, 0, nsub);
    EXPECT_FLOAT_EQ(zz[0], 2.0f * (2.0f * mult(0) + 2.0f));
    // The clearing happens even though no cluster matches layer 3, hence the zero in a cell that
    // held a value before.
    USUB2D(zz, kCol, kRow, 1, 3, 1, nsub);
    EXPECT_EQ(nsub, 0);
    EXPECT_FLOAT_EQ(zz[5], 0.0f);

    const Lines lst = listing();
    const int at = parutl_index_of(lst, " PARAMETER NAME:RCH1         TYPE:RCH    CLUSTERS:   2");
    ASSERT_GE(at, 1);
    EXPECT_EQ(lst[static_cast<std::size_t>(at - 1)], "");
    EXPECT_EQ(lst[static_cast<std::size_t>(at + 1)], " Parameter value from package file is:    2.0000    ");
    EXPECT_EQ(lst[static_cast<std::size_t>(at + 2)], std::string(16, ' ') + "MULTIPLIER ARRAY: mult1    ZONE ARRAY: zon1");
    EXPECT_EQ(lst[static_cast<std::size_t>(at + 3)], std::string(16, ' ') + "ZONE VALUES:    1    2");
    EXPECT_EQ(lst[static_cast<std::size_t>(at + 4)], std::string(16, ' ') + "MULTIPLIER ARRAY: NONE    ZONE ARRAY: ALL");
    EXPECT_EQ(lst.size(), static_cast<std::size_t>(at + 5)) << "ALL prints no zone values";
}

// A zone list ends at a zero, at a word that is no number, at the end of the line or after ten
// values. The cases take these in turn, and the last one shows that repeated numbers are kept as
// written.
TEST_F(Params, ZoneNumbersOfAClusterLine) {
    struct Case {
        std::string zones;
        std::vector<int> want;
    };
    const std::vector<Case> cases{
        {"1 2 0 5", {1, 2}},
        {"1 x 3", {1}},
        {"1 2 3 4 5 6 7 8 9 10 11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"3 3", {3, 3}},
    };
    std::string text;
    for (std::size_t n = 0; n < cases.size(); ++n) text += "P" + std::to_string(n) + " RCH 1.0 1\nNONE ZON1 " + cases[n].zones + "\n";
    const auto ips = define(text, static_cast<int>(cases.size()));
    for (std::size_t n = 0; n < cases.size(); ++n) {
        // Each parameter here has a single cluster, so its first cluster is the one to look at.
        const int e = P().IPLIST(1, ips[n]);
        const auto& want = cases[n].want;
        // The end position is 4 plus the number of zones kept: 6 for the first case, 14 for the
        // line of eleven numbers, whose last one is dropped.
        ASSERT_EQ(P().ICLSTR(4, e), 4 + static_cast<int>(want.size())) << cases[n].zones;
        for (std::size_t z = 0; z < want.size(); ++z) EXPECT_EQ(P().ICLSTR(5 + static_cast<int>(z), e), want[z]);
    }
    // A zone listed twice adds twice.
    int nsub = 0;
    USUB2D(zz, kCol, kRow, ips[3], 0, 1, nsub);
    for (int c = 0; c < kCells; ++c) EXPECT_FLOAT_EQ(zz[static_cast<std::size_t>(c)], zone(c) == 3 ? 2.0f : 0.0f);
    // Three cells lie in zone 3 and each is added to twice.
    EXPECT_EQ(nsub, 6);
}

TEST_F(Params, InstancesSelectedPerStressPeriod) {
    // The count of 1 is the clusters per instance, so two instances take two clusters in all. Each
    // instance name stands on a line of its own before its clusters.
    const auto ip = define("RCH2 RCH 1.5 1 instances 2\nwinter\nNONE ZON1 1\nSummer\nMULT1 ALL\n", 1);
    const int s = ip[0];
    EXPECT_EQ(P().IPLIST(3, s), 2);
    // Row 4 of IPLIST is the position in INSTNM of the parameter's first instance name; the others
    // follow it directly.
    EXPECT_EQ(P().IPLIST(4, s), 1);
    EXPECT_EQ(P().INSTNXT, 3);
    EXPECT_EQ(P().INSTNM(1), padded("winter", 10));
    EXPECT_EQ(P().INSTNM(2), padded("Summer", 10));
    EXPECT_EQ(P().IPACTV(s), 0);
    const Lines def = listing();
    EXPECT_TRUE(has_line(def, "   NUMBER OF INSTANCES:    2"));
    EXPECT_TRUE(has_line(def, "   INSTANCE:  winter"));

    restart_listing();
    // The three lines are used up by three separate calls on the same open unit, one line each, so
    // the order of the calls below has to match them.
    open_input(kIn, "per.txt", "rch2 SUMMER 5\nRCH2 Winter E\nRCH2 WINTER junk\n");
    int iprn = -1;
    PRESET("RCH");
    UPARARRSUB2(zz, kCol, kRow, 0, 1, kIn, kLst, "RCH", "RECHARGE", "RCH", iprn);
    // IPACTV holds the number of the chosen instance, here 2 for Summer. The names match although
    // their case differs from the definition.
    EXPECT_EQ(P().IPACTV(s), 2);
    EXPECT_EQ(iprn, 5);
    // The array still held -1 in each cell before the call, so this also shows that it is cleared
    // before the parameter is added.
    for (int c = 0; c < kCells; ++c) EXPECT_FLOAT_EQ(zz[static_cast<std::size_t>(c)], 1.5f * mult(c));
    const Lines lst = listing();
    EXPECT_TRUE(has_line(lst, " Parameter:  rch2"));
    EXPECT_TRUE(has_line(lst, "   Instance:  SUMMER"));

    for (const int want_iprn : {5, 0}) {
        // Without this reset the second use of RCH2 would stop, since a parameter may be activated
        // only once in a stress period.
        PRESET("RCH");
        EXPECT_EQ(P().IPACTV(s), 0);
        UPARARRSUB2(zz, kCol, kRow, 0, 1, kIn, kLst, "RCH", "RECHARGE", "RCH", iprn);
        EXPECT_EQ(P().IPACTV(s), 1);
        EXPECT_EQ(iprn, want_iprn) << "E keeps the print code, a word that is no number gives 0";
        for (int c = 0; c < kCells; ++c) EXPECT_FLOAT_EQ(zz[static_cast<std::size_t>(c)], zone(c) == 1 ? 1.5f : 0.0f);
    }
}

TEST_F(Params, ValueFromTheParameterValueFileIsKept) {
    pval_entry("Rch1", 9.0f);
    const auto ip = define("RCH1 RCH 2.0 1\nNONE ALL\n", 1);
    // The name matches apart from case, so the definition fills in the entry already in slot 1 and
    // is not refused as a duplicate. The value 9.0 wins over the 2.0 of the package file, but the
    // type and the clusters come from the definition.
    EXPECT_EQ(ip[0], 1);
    EXPECT_EQ(P().NPARDEF, 1);
    EXPECT_FLOAT_EQ(P().PVALUE(1), 9.0f);
    EXPECT_EQ(P().PTYPE(1), "RCH ");
    const Lines lst = listing();
    EXPECT_TRUE(has_line(lst, " This value has been changed to:" + std::string(7, ' ') + "   9.0000    , as read from"));
    EXPECT_TRUE(has_line(lst, " the Parameter Value file"));
    int nsub = 0;
    USUB2D(zz, kCol, kRow, 1, 0, 1, nsub);
    EXPECT_FLOAT_EQ(zz[7], 9.0f);
}

// Each case names the lines that must be in the listing; they are looked for anywhere, so their
// order is not checked. Instance and parameter names count as duplicates even when they differ
// only in case, as A and a or K1 and k1 do.
TEST_F(Params, BadDefinitionsStopWithTheirMessages) {
    struct Case {
        std::string text;
        int count;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"X RCH 1.0 0\n", 1,
         {" ERROR:  DEFINITION FOR PARAMETER \"X\" INCLUDES NO CLUSTERS", "   -- STOP EXECUTION (UPARARRRP)"}},
        {"X RCH 1.0 1 INSTANCES 0\n", 1,
         {" *** ERROR: NUMINST SPECIFIED LESS THAN 1 FOR PARAMETER \"X\"",
          "            OF TYPE \"RCH\" -- STOP EXECUTION (UPARARRRP)"}},
        {"X RCH 1.0 1\nNOPE ALL\n", 1, {" Multiplier array has not been defined"}},
        {"X RCH 1.0 1\nNONE NOPE 1\n", 1, {" Zone array has not been defined"}},
        {"X RCH 1.0 1\nNONE ZON1\n", 1,
         {" There were no zone values specified in the cluster", " At least one zone must be specified"}},
        {"X RCH 1.0 1 INSTANCES 2\nA\nNONE ALL\na\nNONE ALL\n", 1,
         {" *** ERROR: \"A\" IS A DUPLICATE INSTANCE NAME FOR THIS PARAMETER", " -- STOP EXECUTION (UINSRP)"}},
        {"K1 RCH 1.0 1\nNONE ALL\nk1 RCH 2.0 1\nNONE ALL\n", 2, {" Duplicate parameter name: K1"}},
    };
    for (const Case& c : cases) {
        fresh_grid();
        restart_listing();
        EXPECT_EQ(stop_status([&] { define(c.text, c.count); }), 99) << c.text;
        const Lines lst = listing();
        for (const auto& l : c.lines) EXPECT_TRUE(has_line(lst, l)) << c.text << " lacks: " << l;
    }
}

TEST_F(Params, LayerArraysFromAllParametersOfAType) {
    // Here each cluster line begins with its layer, instances are not allowed and the parameters
    // start active. HK1 has one cluster in each layer, HK2 one in layer 2 only.
    define("HK1 HK 3.0 2\n1 NONE ALL\n2 MULT1 ZON1 2\nHK2 HK 0.5 1\n2 NONE ZON1 1 3\n", 2, 1, 0, -1);
    EXPECT_EQ(P().IPACTV(1), -1);
    EXPECT_EQ(P().ICLSTR(1, 2), 2);
    restart_listing();

    UPARARRSUB1(zz, kCol, kRow, 1, "HK", kLst, "HYD. COND. ALONG ROWS", -1);
    for (float v : zz) EXPECT_FLOAT_EQ(v, 3.0f);
    Lines lst = listing();
    const int at = parutl_index_of(lst, " HYD. COND. ALONG ROWS is defined by the following parameters:");
    ASSERT_GE(at, 1);
    EXPECT_EQ(lst[static_cast<std::size_t>(at + 1)], " HK1       ");
    EXPECT_FALSE(has_line(lst, " HK2       ")) << "HK2 has no cluster in layer 1";

    restart_listing();
    UPARARRSUB1(zz, kCol, kRow, 2, "HK", kLst, "HYD. COND. ALONG ROWS", -1);
    for (int c = 0; c < kCells; ++c) {
        // The zones of the two parameters do not overlap, so no cell gets both. Row 1, column 3 is
        // in zone 2 with multiplier 13 and becomes 39; the two cells of zone 0 are reached by
        // neither and stay at the cleared value 0.
        const float want = zone(c) == 2 ? 3.0f * mult(c) : (zone(c) == 1 || zone(c) == 3 ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(zz[static_cast<std::size_t>(c)], want) << "cell " << c;
    }
    lst = listing();
    EXPECT_TRUE(has_line(lst, " HK1       "));
    EXPECT_TRUE(has_line(lst, " HK2       "));

    // A type without parameters leaves the array as it was.
    std::vector<float> before = zz;
    UPARARRSUB1(zz, kCol, kRow, 1, "VK", kLst, "VERTICAL K", -1);
    EXPECT_EQ(zz, before);
}

TEST_F(Params, CoverageCheckReportsEveryUndefinedActiveCell) {
    // Layer 1 is covered completely, while layer 2 leaves out zone 0, which is row 3, columns 1
    // and 2.
    define("HK1 HK 3.0 2\n1 NONE ALL\n2 MULT1 ZON1 1 2 3\n", 1, 1, 0, -1);
    // Both layers lie one after the other, so a cell of layer 2 has its number in the layer plus
    // kCells.
    std::vector<int> ibound(static_cast<std::size_t>(kCells * 2), 1);
    std::vector<double> work(kCells);
    ibound[static_cast<std::size_t>(kCells + 8)] = 0;  // layer 2, row 3, column 1: zone 0, inactive
    restart_listing();
    EXPECT_EQ(stop_status([&] { UPARARRCK(work, ibound, kLst, 1, kCol, 2, kRow, "HK"); }), -1);
    EXPECT_EQ(stop_status([&] { UPARARRCK(work, ibound, kLst, 2, kCol, 2, kRow, "HK"); }), 99);
    const Lines lst = listing();
    EXPECT_TRUE(has_line(lst, " ROW:     3, COLUMN:     2 IN LAYER   2 NOT DEFINED FOR PARAMETER TYPE HK"));
    EXPECT_FALSE(has_line(lst, " ROW:     3, COLUMN:     1 IN LAYER   2 NOT DEFINED FOR PARAMETER TYPE HK"));
    // The stop comes as the last line, after the cells have been listed, so one run shows all gaps
    // of the layer.
    EXPECT_EQ(lst.back(), " PARAMETER DEFINITIONS INCOMPLETE -- STOP EXECUTION (UPARARRCK)");
    // The same layer passes for HK above, so this stop is due to the blank type alone.
    EXPECT_EQ(stop_status([&] { UPARARRCK(work, ibound, kLst, 1, kCol, 2, kRow, " "); }), 99);
}

// A fixed-head cell is in the model: its property must come from a
// parameter of the checked type as an active cell's does, whatever the
// parameters of other types cover; only inactive cells go without.
TEST_F(Params, CoverageCheckCountsFixedHeadCellsAndOnlyItsOwnType) {
    define("HK1 HK 3.0 1\n1 NONE ZON1 1\nVK1 VK 1.0 1\n1 NONE ALL\n", 2, 1, 0, -1);
    std::vector<int> ibound(static_cast<std::size_t>(kCells), 0);
    for (int c = 0; c < kCells; ++c) {
        // Zone 1 becomes active and zone 2 fixed-head, with the rest inactive. HK1 covers zone 1
        // only, so just the four cells of zone 2 may be reported. VK1 covers the whole grid and
        // would hide them if its type were counted too.
        if (zone(c) == 1) ibound[static_cast<std::size_t>(c)] = 1;
        if (zone(c) == 2) ibound[static_cast<std::size_t>(c)] = -1;
    }
    std::vector<double> work(kCells);
    restart_listing();
    EXPECT_EQ(stop_status([&] { UPARARRCK(work, ibound, kLst, 1, kCol, 1, kRow, "HK"); }), 99);
    const Lines lst = listing();
    for (int c = 0; c < kCells; ++c) {
        const std::string line = " ROW: " + rjust(std::to_string(c / kCol + 1), 5) + ", COLUMN: " +
                                 rjust(std::to_string(c % kCol + 1), 5) + " IN LAYER   1 NOT DEFINED FOR PARAMETER TYPE HK";
        EXPECT_EQ(has_line(lst, line), zone(c) == 2) << "cell " << c;
    }
}

TEST_F(Params, StressPeriodLinesThatStop) {
    // These definitions serve all the cases, so the loop resets only the activation and does not
    // build a fresh grid. KX has another type to provoke the conflict.
    define("RCH2 RCH 1.5 1 INSTANCES 2\nwinter\nNONE ALL\nsummer\nNONE ALL\nKX HK 1.0 1\nNONE ALL\n", 2, 0, 1, 0);
    struct Case {
        std::string text;
        int np;
        std::vector<std::string> lines;
    };
    // The already-activated case needs two lines in one call and names two different instances:
    // the limit holds for the parameter, not for each instance. The two quotes give an empty word,
    // which is how a blank name can be read from a line that is not blank.
    const std::vector<Case> cases{
        {"NOPE\n", 1, {" Parameter:  NOPE", " Error in RCH file:", " The above parameter must be defined prior to its use"}},
        {"KX\n", 1,
         {" Parameter type conflict:", " Named parameter:KX was defined as type:HK  ",
          " However, this parameter is used in the RCH file, so it should be type:RCH"}},
        {"RCH2\n", 1, {" Blank instance name in the RCH file for parameter RCH2"}},
        {"RCH2 spring\n", 1, {" The RCH file specifies undefined instance \"SPRING\" for parameter RCH2"}},
        {"RCH2 winter\nrch2 summer\n", 2,
         {" *** ERROR: PARAMETER \"rch2\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD",
          " -- STOP EXECUTION (UPARARRSUB2)"}},
        {"''\n", 1, {"  Blank parameter name in the RCH file."}},
    };
    for (const Case& c : cases) {
        restart_listing();
        PRESET("RCH");
        open_input(kIn, "per.txt", c.text);
        int iprn = 0;
        EXPECT_EQ(stop_status([&] { UPARARRSUB2(zz, kCol, kRow, 0, c.np, kIn, kLst, "RCH", "RECHARGE", "RCH", iprn); }),
                  99)
            << c.text;
        const Lines lst = listing();
        for (const auto& l : c.lines) EXPECT_TRUE(has_line(lst, l)) << c.text << " lacks: " << l;
    }

    // No parameter lines: the array is printed as it is.
    restart_listing();
    std::fill(zz.begin(), zz.end(), 4.0f);
    int iprn = 0;
    UPARARRSUB2(zz, kCol, kRow, 0, 0, kIn, kLst, "RCH", "RECHARGE", "RCH", iprn);
    for (float v : zz) EXPECT_FLOAT_EQ(v, 4.0f);
    EXPECT_FALSE(listing().empty());
}

TEST_F(Params, FindByNameChecksTheType) {
    // The type is free text to the definition, so a package type other than RCH can be put through
    // the same routine.
    define("SK1 SFR 1.0 1\nNONE ALL\n", 1);
    int ip = 0;
    UPARFIND("sk1", "SFR", "SFR", ip, kLst);
    EXPECT_EQ(ip, 1);
    EXPECT_EQ(stop_status([&] { UPARFIND("SK9", "SFR", "SFR", ip, kLst); }), 99);
    EXPECT_TRUE(has_line(listing(), " Parameter for SFR Package has not been defined"));
    EXPECT_EQ(stop_status([&] { UPARFIND("SK1", "HK", "LPF", ip, kLst); }), 99);
    EXPECT_TRUE(has_line(listing(), " Parameter type conflict:"));
}

TEST_F(Params, ParameterCountLines) {
    struct Case {
        std::string line;
        int np;
        std::string line_after;
        std::string report;
    };
    // The keyword is recognised in any case; the line is then used up and replaced by the next one
    // of the file. A line without it is handed back for the package to read, but with its first
    // word in capitals, as the change from free to FREE shows.
    const std::vector<Case> cases{
        {"PARAMETER 3", 3, "NEXT LINE", "     3 Named Parameters     "},
        {"parameter 2", 2, "NEXT LINE", "     2 Named Parameters     "},
        {"free 3", 0, "FREE 3", " No named parameters"},
    };
    for (const Case& c : cases) {
        restart_listing();
        open_input(kIn, "pkg.txt", "NEXT LINE\n");
        std::string line = padded(c.line, 200);
        // A negative start shows that the routine sets the count itself, also to 0 when the
        // keyword is missing.
        int np = -5;
        UPARARRAL(kIn, kLst, line, np);
        EXPECT_EQ(np, c.np) << c.line;
        EXPECT_EQ(line, padded(c.line_after, 200));
        EXPECT_EQ(listing().back(), c.report);
    }
    // Without an input unit the count given is only reported.
    restart_listing();
    std::string line = padded("x", 200);
    int np = 4;
    UPARARRAL(-1, kLst, line, np);
    EXPECT_EQ(np, 4);
    EXPECT_EQ(listing().back(), "     4 Named Parameters     ");
}

// ---------------------------------------------------------------- list parameters

// A river-like list: layer, row, column, stage, conductance, bottom, rate;
// three active slots, the parameter blocks after them.
class ListParams : public Params {
protected:
    static constexpr int kLdim = 7;
    static constexpr int kActive = 3;
    // The three active slots and the four slots for parameter entries fill the list exactly, so a
    // parameter block starts at slot 4 and may end at slot 7 at the latest.
    static constexpr int kCap = 7;
    const std::string kLabel = "REACH NO.  LAYER   ROW   COL     STAGE    STRESS FACTOR     BOTTOM EL.";

    void SetUp() override {
        Params::SetUp();
        rlist.allocate(kLdim, kCap);
        // The value -7 marks what no routine has written; later checks use it to show that a field
        // or slot was left alone.
        rlist.fill(-7.0f);
    }

    // Header and entries of one list parameter, as a package reads them.
    int read_parameter(int& lstsum) {
        int ip = 0;
        int numinst = 0;
        UPARLSTRP(lstsum, kCap, kIn, kLst, ip, "RIV", "RIV", 1, numinst);
        const int first = P().IPLIST(1, ip);
        // The block holds all instances, so its length is divided by their number. Slots 4 to 7
        // with two instances give (7 - 4 + 1) / 2 = 2 entries each. A parameter without instances
        // has a count of 0, which std::max turns into a divisor of 1.
        const int nent = (P().IPLIST(2, ip) - first + 1) / std::max(numinst, 1);
        for (int i = 1; i <= std::max(numinst, 1); ++i) {
            // The instance name precedes its entries in the file, so it has to be read before
            // them.
            if (numinst > 0) UINSRP(i, kIn, kLst, ip, 1);
            int n = nent;
            int cap = kCap;
            // Instance i starts (i - 1) * nent slots into the block: with two entries each, the
            // second instance starts at slot 4 + 2 = 6.
            ULSTRD(n, rlist, first + (i - 1) * nent, kLdim, cap, 1, kIn, kLst, kLabel, aux, 0, 1, 5, 5, 2, 5, 5, 1,
                   isubs);
        }
        return ip;
    }

    // Reads one activation line and appends the entries to the active part of the list, raising
    // ntot. Only the first kLdim - 1 fields are copied; fields ipvl1 to ipvl2 are multiplied by
    // the parameter value. A negative iout keeps the entries out of the listing.
    void activate(int& ntot, int iout = kLst, int ipvl1 = 5, int ipvl2 = 5) {
        UPARLSTSUB(kIn, "RIV", iout, "RIV", rlist, kLdim, kCap, kLdim - 1, kActive, ntot, ipvl1, ipvl2, kLabel, aux, 0);
    }

    vesk::Array<float, 2> rlist;
    vesk::Array<int, 1> isubs;
    std::vector<std::string> aux = std::vector<std::string>(20, std::string(16, ' '));
};

TEST_F(ListParams, CountLine) {
    struct Case {
        std::string line;
        int np, mxl;
        std::string line_after;
        std::string report;
    };
    const std::vector<Case> cases{
        {"PARAMETER 2 12", 2, 12, "NEXT", " " + rjust("2", 10) + " Named Parameters     " + rjust("12", 10) + " List entries"},
        {"Parameter -1 -5", 0, 0, "NEXT", " " + rjust("0", 10) + " Named Parameters     " + rjust("0", 10) + " List entries"},
        {"10 0 aux x", 0, 0, "10 0 aux x", " No named parameters"},
    };
    for (const Case& c : cases) {
        restart_listing();
        open_input(kIn, "pkg.txt", "NEXT\n");
        std::string line = padded(c.line, 200);
        int np = -1;
        int mxl = -1;
        UPARLSTAL(kIn, kLst, line, np, mxl);
        EXPECT_EQ(np, c.np) << c.line;
        EXPECT_EQ(mxl, c.mxl) << c.line;
        EXPECT_EQ(line, padded(c.line_after, 200));
        EXPECT_EQ(listing().back(), c.report);
    }
}

TEST_F(ListParams, InstancesAreCopiedScaledAndReactivatedAfterPreset) {
    open_input(kIn, "riv.txt",
               "RP1 riv 2.0 2 INSTANCES 2\nA\n1 1 1 10 1 5\n1 1 2 10 2 5\nb\n1 2 1 11 3 6\n1 2 2 11 4 6\n"
               "RP1 B\nrp1 a\nrp1 A\n");
    int lstsum = kActive + 1;
    const int ip = read_parameter(lstsum);
    // Two entries in each of two instances move the next free slot from 4 to 8.
    EXPECT_EQ(lstsum, 8);
    EXPECT_EQ(P().IPLIST(1, ip), 4);
    EXPECT_EQ(P().IPLIST(2, ip), 7);
    EXPECT_EQ(P().IPLIST(3, ip), 2);
    EXPECT_EQ(P().PTYPE(ip), "RIV ");
    EXPECT_EQ(P().IPACTV(ip), 0);
    EXPECT_FLOAT_EQ(rlist(5, 6), 3.0f);
    const Lines def = listing();
    EXPECT_TRUE(has_line(def, " PARAMETER NAME:" + padded("RP1", 10) + "   TYPE:RIV "));
    EXPECT_TRUE(has_line(def, "   NUMBER OF ENTRIES:      2"));
    EXPECT_TRUE(has_line(def, "   NUMBER OF INSTANCES:    2"));

    // Period 1: one entry read directly, then instance B appended.
    restart_listing();
    // Slot 1 stands for an entry the package read itself; with ntot at 1, the parameter's entries
    // must go to slots 2 and 3 and leave it in place.
    for (int f = 1; f <= kLdim; ++f) rlist(f, 1) = 1.0f;
    int ntot = 1;
    PRESET("RIV");
    activate(ntot);
    EXPECT_EQ(ntot, 3);
    EXPECT_EQ(P().IPACTV(ip), 2);
    // Only the conductance, field 5, is scaled by the parameter value 2.0: 3 becomes 6 and 4
    // becomes 8, while stage and bottom stay as read.
    const std::vector<std::vector<float>> b{{1, 2, 1, 11, 6, 6}, {1, 2, 2, 11, 8, 6}};
    for (int j = 0; j < 2; ++j) {
        for (int f = 1; f <= 6; ++f) EXPECT_FLOAT_EQ(rlist(f, 2 + j), b[static_cast<std::size_t>(j)][static_cast<std::size_t>(f - 1)]);
        EXPECT_FLOAT_EQ(rlist(7, 2 + j), -7.0f) << "the stored rate is not copied";
    }
    EXPECT_FLOAT_EQ(rlist(5, 6), 3.0f) << "the parameter's own slots stay as read";
    const Lines lst = listing();
    const int at = parutl_index_of(lst, " Parameter:  RP1");
    ASSERT_GE(at, 1);
    EXPECT_EQ(lst[static_cast<std::size_t>(at - 1)], "");
    EXPECT_EQ(lst[static_cast<std::size_t>(at + 1)], "   Instance:  B");
    EXPECT_EQ(lst[static_cast<std::size_t>(at + 2)], " " + kLabel + std::string(9, ' '));
    // The entry number printed is the place in the active list, so the first copied entry is
    // number 2.
    EXPECT_EQ(lst[static_cast<std::size_t>(at + 4)],
              "      2      1      2      1       11.00           6.000           6.000    ");

    // The same parameter again in the same period stops.
    EXPECT_EQ(stop_status([&] { activate(ntot); }), 99);
    EXPECT_TRUE(has_line(listing(), " *** ERROR: PARAMETER \"rp1\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD"));
    EXPECT_TRUE(has_line(listing(), " -- STOP EXECUTION (UPARLSTSUB)"));

    // Period 2: after PRESET the other instance, echo suppressed.
    PRESET("RIV");
    // A new period starts its list again from slot 1, overwriting the copies of the period before.
    ntot = 0;
    restart_listing();
    activate(ntot, -kLst);
    EXPECT_EQ(ntot, 2);
    EXPECT_EQ(P().IPACTV(ip), 1);
    EXPECT_FLOAT_EQ(rlist(5, 1), 2.0f);
    EXPECT_FLOAT_EQ(rlist(5, 2), 4.0f);
    EXPECT_EQ(parutl_index_of(listing(), " " + kLabel + std::string(9, ' ')), -1);
}

TEST_F(ListParams, ValueFileScalesAndUnscaledCopies) {
    pval_entry("Q1", 5.0f);
    open_input(kIn, "riv.txt", "Q1 RIV 2.0 1\n1 1 1 10 2 5\nQ1\nQ1\n");
    int lstsum = kActive + 1;
    const int ip = read_parameter(lstsum);
    EXPECT_EQ(ip, 1);
    EXPECT_FLOAT_EQ(P().PVALUE(1), 5.0f);
    int ntot = 0;
    PRESET("RIV");
    activate(ntot);
    // The parameter file's 5.0 replaces the 2.0 of the definition, so the conductance 2 becomes
    // 10.
    EXPECT_FLOAT_EQ(rlist(5, 1), 10.0f);
    PRESET("RIV");
    ntot = 0;
    activate(ntot, kLst, 5, 4);  // last scaled value before the first: nothing scaled
    for (int f = 1; f <= 6; ++f) EXPECT_FLOAT_EQ(rlist(f, 1), rlist(f, 4));
}

TEST_F(ListParams, LocateOnlyActivatesAndReturnsTheRows) {
    open_input(kIn, "riv.txt", "RP1 RIV 3.0 1 INSTANCES 2\nA\n1 1 1 10 1 5\nB\n1 1 2 10 2 5\nrp1 b\nRP1 A\n");
    int lstsum = kActive + 1;
    const int ip = read_parameter(lstsum);
    restart_listing();
    PRESET("RIV");
    int ibeg = 0;
    int iend = 0;
    float pv = 0.0f;
    // Gives back the slots of the chosen instance and the parameter value, and leaves copying and
    // scaling to the caller. The block starts at slot 4 with one entry for each instance, so b is
    // slot 5 alone.
    UPARLSTLOC(kIn, "RIV", kLst, "RIV", ibeg, iend, pv);
    EXPECT_EQ(ibeg, 5);
    EXPECT_EQ(iend, 5);
    EXPECT_FLOAT_EQ(pv, 3.0f);
    EXPECT_EQ(P().IPACTV(ip), 2);
    EXPECT_FLOAT_EQ(rlist(1, 1), -7.0f);
    EXPECT_EQ(listing().front(), " Parameter:  rp1");
    // The remaining line names instance A, and it stops because the parameter is already active
    // with B.
    EXPECT_EQ(stop_status([&] { UPARLSTLOC(kIn, "RIV", kLst, "RIV", ibeg, iend, pv); }), 99);
    EXPECT_TRUE(has_line(listing(), " -- STOP EXECUTION (UPARLSTLOC)"));
}

TEST_F(ListParams, BadHeadersStop) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"Q1 DRN 1.0 1\n", {" PARAMETER NAME:" + padded("Q1", 10) + "   TYPE:DRN ", " Parameter type must be:RIV in the RIV Package"}},
        {"Q1 RIV 1.0 3 INSTANCES 2\n",
         {" EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:", "     9 list entries have been specified",
          " The maximum number of list entries is    7"}},
        // Counts whose sum passes the largest int: the count as it is, not
        // one wrapped round below the room.
        {"Q1 RIV 1.0 2147483647\n",
         {" EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:", " 2147483650 list entries have been specified"}},
        {"Q1 RIV 1.0 2 INSTANCES 1073741824\n",
         {" EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:", " 2147483651 list entries have been specified"}},
        {"Q1 RIV 1.0 0\n", {" ERROR:  DEFINITION FOR PARAMETER \"Q1\" INCLUDES NO CELLS", "   -- STOP EXECUTION (UPARLSTRP)"}},
        {"Q1 RIV 1.0 2 instances 0\n", {"            OF TYPE \"RIV\" -- STOP EXECUTION (UPARLSTRP)"}},
        {"Q1 RIV 1.0 1\n1 1 1 1 1 1\nq1 RIV 1.0 1\n", {" Duplicate parameter name: Q1"}},
    };
    for (const Case& c : cases) {
        fresh_grid();
        restart_listing();
        open_input(kIn, "riv.txt", c.text);
        int lstsum = kActive + 1;
        EXPECT_EQ(stop_status([&] {
                      read_parameter(lstsum);
                      // Only the duplicate case gets as far as this second header; the others stop
                      // in the first call.
                      read_parameter(lstsum);
                  }),
                  99)
            << c.text;
        const Lines lst = listing();
        for (const auto& l : c.lines) EXPECT_TRUE(has_line(lst, l)) << c.text << " lacks: " << l;
    }
}

TEST_F(ListParams, BadPeriodLinesStop) {
    open_input(kIn, "def.txt", "RP1 RIV 2.0 2 INSTANCES 2\nA\n1 1 1 1 1 1\n1 1 2 1 1 1\nB\n1 1 3 1 1 1\n1 1 4 1 1 1\n"
                               "D1 DRN 1.0 1\n");
    int lstsum = kActive + 1;
    read_parameter(lstsum);
    {
        int ip = 0;
        int ni = 0;
        // The other type gets its own range of slots and only its header is read, so nothing is
        // written to the river list. D1 is needed just as a name of the wrong type.
        int sum = 20;
        UPARLSTRP(sum, 30, kIn, kLst, ip, "DRN", "DRN", 1, ni);
    }
    struct Case {
        std::string text;
        int ntot;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"NOPE\n", 0, {"  The RIV file specifies an undefined parameter: NOPE"}},
        {"RP1 spring\n", 0, {" The RIV file specifies undefined instance \"SPRING\" for parameter RP1"}},
        {"RP1\n", 0, {" Blank instance name in the RIV file for parameter RP1"}},
        {"D1\n", 0, {" Parameter type conflict:"}},
        {"RP1 A\n", 2, {" THE NUMBER OF ACTIVE LIST ENTRIES (     4)", " IS GREATER THAN THE MAXIMUM ALLOWED (     3)"}},
    };
    for (const Case& c : cases) {
        restart_listing();
        // The definitions are kept from case to case, so the activation has to be cleared, or a
        // later use of RP1 might stop as already active instead of with the message under test.
        PRESET("RIV");
        open_input(kIn, "per.txt", c.text);
        int ntot = c.ntot;
        EXPECT_EQ(stop_status([&] { activate(ntot); }), 99) << c.text;
        const Lines lst = listing();
        for (const auto& l : c.lines) EXPECT_TRUE(has_line(lst, l)) << c.text << " lacks: " << l;
    }
}

}  // namespace
