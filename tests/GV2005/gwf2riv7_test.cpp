// River package: options and their auxiliary columns, stress-period lists
// and parameters, leakage terms with the infiltration factor, budgets and
// the subsystem records of the cell-by-cell file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bnd_pkg_fixture.hpp"
#include "gwf2riv7.hpp"

namespace {

using bndtest::cellno;

// Drives the river package through one simulated grid: text registered under a unit number is
// allocated and read by AR, a stress period is read by RP, and FM or BD then turns the stored
// reaches into equation terms or budgets. The package state is global and is released by DA, so a
// second model within one test needs DA and a model reset first. Tests change heads flags, time
// data or stored rates only after loading, because AR and RP set up the arrays being changed.
// Results are read back from the river list, the listing, the budget table and the cell-by-cell
// records.
constexpr int kRivRiv = 30;

class River : public bndtest::BndModel {
protected:
    // Runs even after a test that has already called DA and reset the model in its own loop, so DA
    // has to accept a repeated call. The correction flux is a namespace variable that outlives the
    // fixture; without the reset it would carry over into the next test.
    void TearDown() override {
        GWF2RIV7DA(1);
        gwf2riv7::correction_flux = {};
        BndModel::TearDown();
    }

    // Stops after AR, which leaves the unit positioned at the first stress period; successive RP
    // calls in a test read on from there.
    void load(const std::string& text) {
        make_model({{"RIV", kRivRiv, text}});
        GWF2RIV7AR(kRivRiv, 1);
    }

    // Follows the global pointer at each call instead of keeping a reference, since the tests that
    // loop release and rebuild the data. Valid only once AR has run.
    static GWFRIVMODULE::GWFRIVMODULE_DATA& riv() { return *GWFRIVMODULE::g; }
    // The list is indexed by column first, then reach. Its last column holds the rate that BD
    // stores, so its position moves with the number of auxiliaries.
    static float rate(int l) { return riv().RIVLIST(riv().NRIVCOL, l); }
};

// ------------------------------------------------------------------ input

struct OptionCase {
    // The option line, followed by the values expected from it. A column of 0 means that the
    // option was not given.
    const char* line;
    int naux;
    int factor_col;
    int subsys_col;
    int conc_col;
    int print;
};

TEST_F(River, OptionsLocateTheirAuxiliaryColumnsWhereverDeclared) {
    const OptionCase cases[] = {
        // Two equal names: the last one counts.
        {"3 0 AUX A AUX A RFACT a", 2, 8, 0, 0, 1},
        // Declared after the option, in lower case.
        {"3 0 rsubsys sub aux SUB", 1, 0, 7, 0, 1},
        {"3 0 aux x aux y rconc Y RFACT x NOPRINT", 2, 7, 0, 8, 0},
        {"3 0 SFT_NOT_AN_OPTION AUX A RFACT A", 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        load(std::string("# rivers\n") + c.line + "\n");
        // Six input columns (layer, row, column, stage, conductance, bottom) and the rate make 7,
        // and the auxiliaries sit between them. The first auxiliary is therefore column 7 and the
        // second column 8, so RFACT a with two names A gives 8 out of 9 columns.
        EXPECT_EQ(riv().NRIVCOL, 7 + c.naux);
        EXPECT_EQ(riv().IRFACTCOL, c.factor_col);
        EXPECT_EQ(riv().IRSUBCOL, c.subsys_col);
        EXPECT_EQ(riv().IRCONCCOL, c.conc_col);
        EXPECT_EQ(riv().IRIVPRT, c.print);
        // With no parameters, the three active reaches fill the whole capacity, and parameter
        // definitions would start just behind them at 4.
        EXPECT_EQ(riv().IRIVPAR1, 4);
        EXPECT_EQ(riv().NRIVCAP, 3);
        GWF2RIV7DA(1);
        reset_model();
    }
}

TEST_F(River, ColumnOptionNamingNoAuxiliaryStops) {
    const char* const lines[] = {"3 0 RFACT F", "3 0 AUX G RSUBSYS S", "3 0 RCONC C"};
    const char* const words[] = {"ERROR RFACT variable F", "ERROR RSUBSYS variable S", "ERROR rconc variable C"};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(lines[n]);
        make_model({{"RIV", kRivRiv, std::string(lines[n]) + "\n"}});
        EXPECT_TRUE(stops_99([] { GWF2RIV7AR(kRivRiv, 1); }));
        // The name is printed in a field of 16, hence one letter and 15 blanks. The keyword rconc
        // is expected in lower case, unlike the other two.
        EXPECT_TRUE(bastest::any_contains(listing(), std::string(words[n]) +
                                                         std::string(15, ' ') + " not defined as an auxiliary variable."));
        GWF2RIV7DA(1);
        reset_model();
    }
}

// Twenty names are kept. RFACT N21 then refers to a column that does not exist, so the run stops
// just as for a name that was not declared.
TEST_F(River, TwentyFirstAuxiliaryNameIsDropped) {
    std::string line = "1 0";
    for (int n = 1; n <= 21; ++n) line += " AUX N" + std::to_string(n);
    make_model({{"RIV", kRivRiv, line + " RFACT N21\n"}});
    EXPECT_TRUE(stops_99([] { GWF2RIV7AR(kRivRiv, 1); }));
}

TEST_F(River, SftReadsTwoArraysBeforeTheParameters) {
    load("2 0 SFT\nCONSTANT 1.5\nCONSTANT 0.25\n");
    ASSERT_EQ(riv().ISFT, 1);
    // The last index selects the array in the order read: 1 for the 1.5 array, 2 for the 0.25
    // array.
    EXPECT_FLOAT_EQ(riv().RIVSFT(3, 2, 1), 1.5f);
    EXPECT_FLOAT_EQ(riv().RIVSFT(1, 1, 2), 0.25f);
    EXPECT_TRUE(bastest::any_contains(listing(), "SFT ACTIVE"));
}

TEST_F(River, PeriodListsReuseAndCapacity) {
    load("2 0\n2\n1 1 1 8.0 2.0 4.0\n2 2 3 9.0 1.0 2.0\n-1\n3\n");
    GWF2RIV7RP(kRivRiv, 1);
    ASSERT_EQ(riv().NRIVACT, 2);
    EXPECT_FLOAT_EQ(riv().RIVLIST(4, 2), 9.0f);
    EXPECT_EQ(riv().RIVLIST(1, 2), 2.0f);

    GWF2RIV7RP(kRivRiv, 1);  // period 2 reuses the reaches
    EXPECT_EQ(riv().NRIVACT, 2);
    EXPECT_TRUE(bastest::has_line(listing(), " REUSING NON-PARAMETER RIVER REACHES FROM LAST STRESS PERIOD"));

    // No reach lines follow the 3 in the input, so the stop must come from the count alone, before
    // any reach is stored past the end of the list.
    EXPECT_TRUE(stops_99([] { GWF2RIV7RP(kRivRiv, 1); }));  // 3 reaches, room for 2
    EXPECT_TRUE(bastest::has_line(listing(), " THE NUMBER OF ACTIVE REACHES (     3) IS GREATER THAN MXACTR(     2)"));
}

TEST_F(River, ParameterReachesAreAppendedWithScaledConductance) {
    load("PARAMETER 1 2\n"
         "3 0\n"
         "rp1 RIV 2.5 2\n"
         "1 1 2 6.0 1.0 1.0\n"
         "2 1 3 7.0 2.0 1.0\n"
         "1 1\n"
         "1 1 1 8.0 4.0 3.0\n"
         "RP1\n"
         "0 0\n");
    GWF2RIV7RP(kRivRiv, 1);
    // One listed reach plus the two of the parameter. RP1 finds the definition rp1, so names match
    // whatever their case.
    ASSERT_EQ(riv().NRIVACT, 3);
    EXPECT_FLOAT_EQ(riv().RIVLIST(5, 1), 4.0f);
    // Column 5 is the conductance: 1.0 and 2.0 times the parameter value 2.5 give 2.5 and 5.0,
    // while the listed reach before them keeps its 4.0.
    EXPECT_FLOAT_EQ(riv().RIVLIST(5, 2), 2.5f);
    EXPECT_FLOAT_EQ(riv().RIVLIST(5, 3), 5.0f);
    EXPECT_FLOAT_EQ(riv().RIVLIST(4, 3), 7.0f);
    // The stored definitions keep their factors for later periods.
    EXPECT_EQ(riv().IRIVPAR1, 4);
    // The second definition still reads 2.0, not 5.0: scaling is applied to the active copy.
    // Scaling in place would multiply the factor again in each period that uses the parameter.
    EXPECT_FLOAT_EQ(riv().RIVLIST(5, riv().IRIVPAR1 + 1), 2.0f);

    GWF2RIV7RP(kRivRiv, 1);  // period 2: no reaches, no parameters
    EXPECT_EQ(riv().NRIVACT, 0);
    EXPECT_TRUE(bastest::has_line(listing(), "      0 RIVER REACHES"));
}

// ------------------------------------------------------------------ terms

// Reaches on the 3 x 2 x 2 grid, every head 5, infiltration factor column F.
const char* const kTermRivers =
    "7 0 AUX F RFACT F\n"
    "7\n"
    "1 1 1 8.0 2.0 4.0 0.5\n"   // h <= s, h > b: factor, head-dependent
    "1 1 2 3.0 2.0 1.0 0.5\n"   // h > s: full conductance (drains into the river)
    "1 1 3 8.0 2.0 6.0 0.5\n"   // h < b: factor, head-independent
    "1 2 1 5.0 2.0 1.0 0.5\n"   // h = s: factor applies
    "1 2 2 8.0 2.0 5.0 0.5\n"   // h = b: head-independent
    "2 1 1 8.0 2.0 4.0 0.5\n"   // specified-head cell: nothing
    "2 2 3 9.0 4.0 1.0 0.0\n";  // factor 0: no infiltration at all

TEST_F(River, LeakageTermsFollowBottomAndInfiltrationFactor) {
    load(kTermRivers);
    GWF2RIV7RP(kRivRiv, 1);
    GLOBAL::g->IBOUND(1, 1, 2) = -1;
    // FM subtracts from what the arrays already hold, so they must start at zero for the values
    // below to be its contribution alone.
    clear_equations();
    GWF2RIV7FM(1);
    // HCOEF -= Ce and RSIDE -= Ce*s above the bottom; RSIDE -= Ce*(s-b) below.
    EXPECT_FLOAT_EQ(hcoef(1, 1, 1), -1.0f);
    EXPECT_FLOAT_EQ(rside(1, 1, 1), -8.0f);
    EXPECT_FLOAT_EQ(hcoef(2, 1, 1), -2.0f);
    EXPECT_FLOAT_EQ(rside(2, 1, 1), -6.0f);
    EXPECT_FLOAT_EQ(hcoef(3, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(rside(3, 1, 1), -2.0f);
    EXPECT_FLOAT_EQ(hcoef(1, 2, 1), -1.0f);
    EXPECT_FLOAT_EQ(rside(1, 2, 1), -5.0f);
    EXPECT_FLOAT_EQ(hcoef(2, 2, 1), 0.0f);
    EXPECT_FLOAT_EQ(rside(2, 2, 1), -3.0f);
    EXPECT_FLOAT_EQ(hcoef(1, 1, 2), 0.0f);
    EXPECT_FLOAT_EQ(rside(1, 1, 2), 0.0f);
    EXPECT_FLOAT_EQ(hcoef(3, 2, 2), 0.0f);
    EXPECT_FLOAT_EQ(rside(3, 2, 2), 0.0f);
}

TEST_F(River, BudgetStoresRatesAndFillsOneEntry) {
    load(kTermRivers);
    GWF2RIV7RP(kRivRiv, 1);
    GLOBAL::g->IBOUND(1, 1, 2) = -1;
    // A value no reach can produce here, so a rate that BD skips, such as that of the
    // specified-head reach, shows up as 99 instead of passing for 0.
    for (int l = 1; l <= 7; ++l) riv().RIVLIST(riv().NRIVCOL, l) = 99.0f;
    GWFBASMODULE::g->DELT = 2.0f;
    GWF2RIV7BD(1, 1, 1);
    // With head 5: 1*(8-5) = 3, 2*(3-5) = -4, 1*(8-6) = 2, and for reach 5, with its bottom at the
    // head, 1*(8-5) = 3.
    const float expected[] = {3.0f, -4.0f, 2.0f, 0.0f, 3.0f, 0.0f, 0.0f};
    for (int l = 1; l <= 7; ++l) EXPECT_FLOAT_EQ(rate(l), expected[l - 1]) << "reach " << l;
    EXPECT_EQ(budnam(1), "   RIVER LEAKAGE");
    // Entries 3 and 4 are the rates in and out, 3+2+3 = 8 and 4. Entries 1 and 2 are the volumes,
    // which are those rates times the step length of 2.
    EXPECT_FLOAT_EQ(budval(3, 1), 8.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 4.0f);
    EXPECT_FLOAT_EQ(budval(1, 1), 16.0f);
    EXPECT_FLOAT_EQ(budval(2, 1), 8.0f);
    EXPECT_EQ(GWFBASMODULE::g->NBUDENT, 2);
}

// Saving is requested on unit 40, yet with zero reaches nothing is written there, while the budget
// table still gets its line with zero rates.
TEST_F(River, NoActiveReachesStillMakeABudgetEntry) {
    load("2 40\n0\n");
    GWF2RIV7RP(kRivRiv, 1);
    GWFBASMODULE::g->ICBCFL = 1;
    GWF2RIV7BD(1, 1, 1);
    EXPECT_EQ(budnam(1), "   RIVER LEAKAGE");
    EXPECT_FLOAT_EQ(budval(3, 1), 0.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 0.0f);
    EXPECT_TRUE(budget_records().empty());
}

TEST_F(River, CorrectionFluxEntersTheBudgetOnly) {
    load("2 0\n2\n1 1 1 7.0 1.0 0.0\n1 1 2 7.0 1.0 0.0\n");
    GWF2RIV7RP(kRivRiv, 1);
    // The second reach has the no-data mark, so it must keep its plain rate of 1*(7-5) = 2 and not
    // have the mark added to it.
    const std::vector<float> corr = {1.5f, gwf2riv7::kNoData};
    gwf2riv7::correction_flux = corr;
    riv().IRIVCORR = 1;
    clear_equations();
    GWF2RIV7FM(1);
    // Still -Ce*s = -7 with the correction switched on, so the solved equations do not see it. The
    // budget below does: 2 + 1.5 = 3.5.
    EXPECT_FLOAT_EQ(rside(1, 1, 1), -7.0f);
    GWF2RIV7BD(1, 1, 1);
    EXPECT_FLOAT_EQ(rate(1), 3.5f);
    EXPECT_FLOAT_EQ(rate(2), 2.0f);
    EXPECT_FLOAT_EQ(budval(3, 1), 5.5f);
}

TEST_F(River, ListModePrintsEachRateUnderOneHeader) {
    // The negative unit asks for rates in the listing instead of a file. The two reaches lie in
    // different subsystems, which must not make the header print twice.
    load("2 -1 AUX S RSUBSYS S\n2\n1 1 1 7.0 1.0 0.0 1\n1 2 3 3.0 2.0 0.0 2\n");
    GWF2RIV7RP(kRivRiv, 1);
    GWFBASMODULE::g->ICBCFL = 1;
    GWF2RIV7BD(2, 3, 1);
    const auto lines = listing();
    int headers = 0;
    std::vector<std::string> rates;
    for (const auto& l : lines) {
        if (l == "    RIVER LEAKAGE   PERIOD    3   STEP   2") ++headers;
        if (l.rfind(" REACH ", 0) == 0 && l.find("RATE") != std::string::npos) rates.push_back(l);
    }
    EXPECT_EQ(headers, 1);
    ASSERT_EQ(rates.size(), 2u);
    const std::string head2 = " REACH      2   LAYER   1   ROW     2   COL     3   RATE";
    ASSERT_EQ(rates[1].substr(0, head2.size()), head2);
    EXPECT_EQ(rates[1].size(), head2.size() + 15);
    // The prefix has fixed-width numbers, so its length also locates the rate in the line of reach
    // 1. The rate itself is 2*(3-5) = -4.
    EXPECT_FLOAT_EQ(std::stof(rates[1].substr(head2.size())), -4.0f);
    EXPECT_FLOAT_EQ(std::stof(rates[0].substr(head2.size())), 2.0f);
}

// ------------------------------------------------------------------ subsystems

// Subsystem numbers -2, -2, 5, 1: none of the runs is numbered by its
// position, and every reach must still be budgeted exactly once.
const char* const kSubsystemRivers =
    "4 40 AUX S RSUBSYS S\n"
    "4\n"
    "1 1 1 7.0 1.0 0.0 -2\n"  // q =  2
    "1 1 2 3.0 2.0 0.0 -2\n"  // q = -4
    "1 2 1 6.0 3.0 0.0 5\n"   // q =  3
    "2 2 3 9.0 0.5 0.0 1\n";  // q =  2

TEST_F(River, FullSubsystemRecordsCoverEveryReachOnce) {
    load(kSubsystemRivers);
    GWF2RIV7RP(kRivRiv, 1);
    // Subsystems are runs of equal neighbouring numbers: -2 twice, then 5, then 1.
    ASSERT_EQ(riv().NRIVSUB, 3);
    for (int l = 1; l <= 4; ++l) riv().RIVLIST(riv().NRIVCOL, l) = 99.0f;
    GWFBASMODULE::g->ICBCFL = 1;
    GWF2RIV7BD(2, 1, 1);

    const auto recs = budget_records();
    ASSERT_EQ(recs.size(), 6u);
    std::size_t pos = 0;
    // Each call moves pos past one term of two records, so the three calls must stay in this
    // order.
    const bndtest::FullTerm t1 = bndtest::full_term(recs, pos);
    const bndtest::FullTerm t2 = bndtest::full_term(recs, pos);
    const bndtest::FullTerm t3 = bndtest::full_term(recs, pos);
    EXPECT_EQ(t1.label, "RIV LEAKAGE   -2");
    EXPECT_EQ(t2.label, "RIV LEAKAGE    5");
    EXPECT_EQ(t3.label, "RIV LEAKAGE    1");
    EXPECT_EQ(t1.kstp, 2);
    EXPECT_EQ(t1.kper, 1);
    EXPECT_EQ(t1.ncol, 3);
    EXPECT_EQ(t1.nrow, 2);
    EXPECT_EQ(t1.nlay, 2);
    EXPECT_FLOAT_EQ(t1.at(1, 1, 1), 2.0f);
    EXPECT_FLOAT_EQ(t1.at(2, 1, 1), -4.0f);
    EXPECT_FLOAT_EQ(t2.at(1, 2, 1), 3.0f);
    EXPECT_FLOAT_EQ(t3.at(3, 2, 2), 2.0f);
    // Each reach appears in exactly one record.
    float total = 0.0f;
    for (const auto* t : {&t1, &t2, &t3}) {
        // Absolute values keep the -4 from cancelling other rates: 2+4+3+2 = 11. A reach written
        // twice or left out would change the sum.
        for (float v : t->values) total += std::fabs(v);
    }
    EXPECT_FLOAT_EQ(total, 11.0f);
    const float expected[] = {2.0f, -4.0f, 3.0f, 2.0f};
    for (int l = 1; l <= 4; ++l) EXPECT_FLOAT_EQ(rate(l), expected[l - 1]);
    EXPECT_FLOAT_EQ(budval(3, 1), 7.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 4.0f);
    EXPECT_EQ(budnam(1), "   RIVER LEAKAGE");
}

TEST_F(River, CompactSubsystemRecordsCarryCellsRatesAndAuxiliaries) {
    load(kSubsystemRivers);
    GWF2RIV7RP(kRivRiv, 1);
    GLOBAL::g->IBOUND(2, 1, 1) = 0;  // reach 2 inactive: written with rate 0
    auto& B = *GWFBASMODULE::g;
    // 2 selects the compact form, where 1 gave full arrays. ISVAUX adds the auxiliary values to
    // it.
    B.ICBCFL = 2;
    B.ISVAUX = 1;
    B.DELT = 2.0f;
    B.TPERIOD = 4.0f;
    B.TOTIM = 14.0f;
    GWF2RIV7BD(2, 2, 1);

    const auto recs = budget_records();
    std::size_t pos = 0;
    const bndtest::CompactTerm t1 = bndtest::compact_term(recs, pos);
    const bndtest::CompactTerm t2 = bndtest::compact_term(recs, pos);
    const bndtest::CompactTerm t3 = bndtest::compact_term(recs, pos);
    EXPECT_EQ(pos, recs.size());
    EXPECT_EQ(t1.label, "RIV LEAKAGE   -2");
    EXPECT_EQ(t1.kstp, 2);
    EXPECT_EQ(t1.kper, 2);
    // The layer count is written negative to mark a compact record, and type 5 is the list form
    // that carries auxiliary values.
    EXPECT_EQ(t1.nlay, -2);
    EXPECT_EQ(t1.type, 5);
    EXPECT_FLOAT_EQ(t1.delt, 2.0f);
    EXPECT_FLOAT_EQ(t1.pertim, 4.0f);
    EXPECT_FLOAT_EQ(t1.totim, 14.0f);
    ASSERT_EQ(t1.auxnames.size(), 1u);
    EXPECT_EQ(t1.auxnames[0], "S               ");
    ASSERT_EQ(t1.entries.size(), 2u);
    EXPECT_EQ(t1.entries[0].cell, cellno(1, 1, 1));
    EXPECT_FLOAT_EQ(t1.entries[0].q, 2.0f);
    EXPECT_FLOAT_EQ(t1.entries[0].aux[0], -2.0f);
    EXPECT_EQ(t1.entries[1].cell, cellno(2, 1, 1));
    // An inactive cell keeps its place in the list with rate 0, so the entry count stays equal to
    // the number of reaches in the run.
    EXPECT_FLOAT_EQ(t1.entries[1].q, 0.0f);
    EXPECT_EQ(t2.label, "RIV LEAKAGE    5");
    ASSERT_EQ(t2.entries.size(), 1u);
    EXPECT_EQ(t2.entries[0].cell, cellno(1, 2, 1));
    EXPECT_FLOAT_EQ(t2.entries[0].q, 3.0f);
    EXPECT_EQ(t3.label, "RIV LEAKAGE    1");
    ASSERT_EQ(t3.entries.size(), 1u);
    EXPECT_EQ(t3.entries[0].cell, cellno(3, 2, 2));
    EXPECT_FLOAT_EQ(t3.entries[0].aux[0], 1.0f);
    EXPECT_FLOAT_EQ(budval(3, 1), 7.0f);
    // The only outflow, -4, belonged to the reach made inactive.
    EXPECT_FLOAT_EQ(budval(4, 1), 0.0f);
}

TEST_F(River, WithoutSubsystemColumnOneRecordUnderTheBudgetLabel) {
    load("3 40\n3\n1 1 1 7.0 1.0 0.0\n1 1 2 3.0 2.0 0.0\n1 2 1 6.0 3.0 0.0\n");
    GWF2RIV7RP(kRivRiv, 1);
    GWFBASMODULE::g->ICBCFL = 2;
    GWF2RIV7BD(1, 1, 1);
    const auto recs = budget_records();
    std::size_t pos = 0;
    const bndtest::CompactTerm t = bndtest::compact_term(recs, pos);
    EXPECT_EQ(pos, recs.size());
    EXPECT_EQ(t.label, "   RIVER LEAKAGE");
    EXPECT_TRUE(t.auxnames.empty());
    ASSERT_EQ(t.entries.size(), 3u);
    EXPECT_FLOAT_EQ(t.entries[1].q, -4.0f);
}

}  // namespace
