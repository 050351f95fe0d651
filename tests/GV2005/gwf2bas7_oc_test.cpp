// Output control: default mode, numeric form, word form with its look-ahead,
// layer lists, the forced budget table and the grammar errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bas_out_fixture.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "package_file.hpp"

namespace {

using basout_test::BasOutTest;
using basout_test::kList;

constexpr int kOc = 22;

// Drives output control the way a run does: setup() reads the options, then step() is called once
// per time step in model order, since each call may read on in the same file. The results are left
// in GWFBASMODULE::g, where column() and flags() pick them up after each step.
class OutputControl : public BasOutTest {
protected:
    // Grid of nlay layers, one or two periods of ntstep steps, and the
    // output-control set-up on the given file (none when text is empty).
    void setup(int nlay, int ntstep, const std::string& text, int ifree = 0, int nper = 1) {
        make_grid(2, 1, nlay, ntstep, nper);
        open_save_units();
        GLOBAL::g->IFREE = ifree;
        int inoc = 0;
        if (!text.empty()) {
            open_input(kOc, "model.oc", text);
            inoc = kOc;
        }
        // The unit goes both into the package slot, from which GWF2BAS7_GETOC hands it out, and
        // straight into the set-up call. Unit 0, from an empty text, selects default output
        // control.
        GLOBAL::g->IPKUNIT(M_GV2005_IU::IUOC) = inoc;
        SGWF2BAS7I(nlay, inoc, kList, ifree, 100);
        inoc_ = inoc;
    }
    // Uses the unit remembered by setup(), so default mode and file input go through the same
    // call. A test that sets up by hand must call GWF2BAS7OC itself, because inoc_ is then still
    // 0.
    void step(int kstp, int kper, int icnvg = 1) { GWF2BAS7OC(kstp, kper, icnvg, inoc_, 1); }
    // The save units the files of these cases name, open as a name file
    // would open them: a save unit that no file is open on is refused when
    // the output control is set up.
    void open_save_units() {
        for (int u : {3, 30, 31, 32}) open_output(u, "save" + std::to_string(u) + ".bin", true);
    }

    // Returns one flag per layer for column c of IOFLG: 1 prints heads, 2 prints drawdown, 3 saves
    // heads, 4 saves drawdown and 5 saves IBOUND.
    static std::vector<int> column(int c) {
        std::vector<int> v;
        const auto& B = *GWFBASMODULE::g;
        for (int k = 1; k <= B.IOFLG.extent(1); ++k) v.push_back(B.IOFLG(k, c));
        return v;
    }
    // The order is the head/drawdown printout flag, the budget printout flag and the cell-by-cell
    // flow flag. Expected vectors throughout the tests rely on it.
    static std::vector<int> flags() {
        const auto& B = *GWFBASMODULE::g;
        return {B.IHDOUT, B.IPRBUD, B.ICBCFL};
    }

    // The listing line after the first line equal to text, trailing blanks removed.
    std::string line_after(const std::string& text) const {
        // The loop stops one short of the end so that a following line exists. A following line of
        // blanks gives an empty string, because npos + 1 wraps to 0. If the text is not found, the
        // marker returned below appears in the failed comparison.
        const auto lines = listing_lines();
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] != text) continue;
            const std::string& l = lines[i + 1];
            return l.substr(0, l.find_last_not_of(' ') + 1);
        }
        return "<no line '" + text + "'>";
    }

    int inoc_ = 0;
};

TEST_F(OutputControl, DefaultModePrintsHeadsAndBudgetAtPeriodEndAndOnFailure) {
    setup(2, 3, "");
    const auto& B = *GWFBASMODULE::g;
    EXPECT_EQ(B.CBSVFM, "(20I4)              ");
    EXPECT_EQ(B.CHSVFM, std::string(20, ' '));
    EXPECT_EQ(B.IBUDOPT, 1);
    // The layer flags are fixed at set-up, before any step: heads are printed for both layers and
    // nothing else is selected. The steps below then switch printing on and off through the three
    // overall flags.
    EXPECT_EQ(column(1), (std::vector<int>{1, 1}));
    for (int c = 2; c <= 5; ++c) EXPECT_EQ(column(c), (std::vector<int>{0, 0})) << "column " << c;
    EXPECT_NE(listing().find("\n DEFAULT OUTPUT CONTROL\n THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS "
                             "PERIOD:\n TOTAL VOLUMETRIC BUDGET\n           HEAD\n"),
              std::string::npos);

    struct Case {
        int kstp;
        int icnvg;
        std::vector<int> expect;  // IHDOUT, IPRBUD, ICBCFL
    };
    // The period has three steps. Step 1 prints nothing when it converges, but the same step
    // prints heads and budget when it fails; step 3 prints because it ends the period. Calling
    // step 1 twice is harmless, as default mode has no records to use up.
    const std::vector<Case> cases = {
        {1, 1, {0, 0, 0}},
        {1, 0, {1, 1, 0}},
        {3, 1, {1, 1, 0}},
    };
    for (const auto& c : cases) {
        step(c.kstp, 1, c.icnvg);
        EXPECT_EQ(flags(), c.expect) << "step " << c.kstp << " convergence " << c.icnvg;
    }
}

TEST_F(OutputControl, NumericFixedFormReadsFlagsAndReusesLayerFlags) {
    // Fields are ten columns wide. The first record holds two print formats and two save units.
    // Each step then starts with a layer code, the head/drawdown flag, the budget flag and the
    // cell-by-cell flag. Code 0 is followed by one layer record, and -1 by none, which keeps the
    // earlier layer flags.
    setup(3, 2,
          "# numeric output control\n"
          "         0         0        30         0\n"
          "         0         1         0         1\n"
          "         1         0         1         0\n"
          "        -1         0         0         0\n");
    const auto& B = *GWFBASMODULE::g;
    EXPECT_EQ(B.IHSVUN, 30);
    // The value -1 marks the numeric form. Word form keeps the period and step of the next block
    // in these two fields instead.
    EXPECT_EQ(B.KPEROC, -1);
    EXPECT_EQ(B.KSTPOC, -1);

    step(1, 1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1}));
    // Layer code 0 reads the single record "1 0 1 0" and copies it to all three layers.
    EXPECT_EQ(column(1), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(column(3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(column(5), (std::vector<int>{0, 0, 0}));

    // Last step of the period: the budget table is forced, the layer flags kept.
    step(2, 1);
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(column(3), (std::vector<int>{1, 1, 1}));

    const std::string lst = listing();
    EXPECT_NE(lst.find(" # numeric output control\n"), std::string::npos);
    EXPECT_NE(lst.find("\n OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP\n"
                       " HEAD PRINT FORMAT CODE IS   0    DRAWDOWN PRINT FORMAT CODE IS   0\n"
                       " HEADS WILL BE SAVED ON UNIT   30    DRAWDOWNS WILL BE SAVED ON UNIT    0\n"),
              std::string::npos);
    EXPECT_NE(lst.find("\n HEAD/DRAWDOWN PRINTOUT FLAG = 1     TOTAL BUDGET PRINTOUT FLAG = 0\n"
                       " CELL-BY-CELL FLOW TERM FLAG = 1\n"),
              std::string::npos);
    EXPECT_NE(lst.find("\n OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:\n"
                       "   HEAD    DRAWDOWN  HEAD  DRAWDOWN\n"
                       " PRINTOUT  PRINTOUT  SAVE    SAVE\n"
                       " ----------------------------------\n"
                       "     1         0       1       0\n"),
              std::string::npos);
    EXPECT_NE(lst.find(" REUSING PREVIOUS VALUES OF IOFLG\n"), std::string::npos);
}

TEST_F(OutputControl, NumericFreeFormReadsPerLayerRecordsFromFirst52Columns) {
    // Free form accepts commas or blanks, and text after the four numbers is ignored. Layer code 1
    // asks for one record per layer, here two. In the last record "-1 0 0 " takes 7 columns and
    // the 45 blanks bring it to 52, so the final 1 stands just outside the part that is read.
    setup(2, 2,
          "2,0 31 0\n"
          "1 1 1 1   comment after the numbers\n"
          "1 0 0 0\n"
          "0 0 1 0\n"
          "-1 0 0 " + std::string(45, ' ') + "1\n",
          1);
    EXPECT_EQ(GWFBASMODULE::g->IHPRFM, 2);
    EXPECT_EQ(GWFBASMODULE::g->IHSVUN, 31);

    step(1, 1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(column(1), (std::vector<int>{1, 0}));
    EXPECT_EQ(column(3), (std::vector<int>{0, 1}));
    EXPECT_NE(listing().find("\n OUTPUT FLAGS FOR EACH LAYER:\n"
                             "          HEAD    DRAWDOWN  HEAD  DRAWDOWN\n"
                             " LAYER  PRINTOUT  PRINTOUT  SAVE    SAVE\n"
                             " -----------------------------------------\n"
                             "    1       1         0       0       0\n"
                             "    2       0         0       1       0\n"),
              std::string::npos);

    // The fourth number stands in column 53: the record holds only three.
    EXPECT_EQ(stop_status([&] { step(2, 1); }), 2);
}

TEST_F(OutputControl, NumericCrossSectionReadsOneLayerRecord) {
    // setup() makes the grid and reads the options in one call, so its steps are written out here
    // to set ICROSS in between.
    make_grid(2, 1, 3, 2);
    GLOBAL::g->ICROSS = 1;
    open_input(kOc, "model.oc",
               "         0         0         0         0\n"
               "         1         1         0         0\n"
               "         1         0         0         0\n"
               "        -1         0         1         0\n");
    SGWF2BAS7I(3, kOc, kList, 0, 100);
    GWF2BAS7OC(1, 1, 1, kOc, 1);
    // Layer code 1 would normally call for three layer records on this grid. A cross section reads
    // just one, which goes to layer 1 and leaves the other layers at 0.
    EXPECT_EQ(column(1), (std::vector<int>{1, 0, 0}));
    // The next record is the flag record of step 2, not a second layer.
    GWF2BAS7OC(2, 1, 1, kOc, 1);
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0}));
    EXPECT_NE(listing().find("\n OUTPUT FLAGS FOR CROSS SECTION:\n"
                             "          HEAD    DRAWDOWN  HEAD  DRAWDOWN\n"
                             "        PRINTOUT  PRINTOUT  SAVE    SAVE\n"
                             " -----------------------------------------\n"
                             "            1         0       0       0\n"),
              std::string::npos)
        << listing();
}

TEST_F(OutputControl, WordFormOptionsAndBlocksWithLookAhead) {
    // Blank lines are skipped among the options and inside a block, and keywords match in any
    // case. A repeated option replaces the earlier one, so the print format ends as 6 rather than
    // 5, and surplus words after it are ignored.
    setup(3, 3,
          "# word form\n"
          "HEAD PRINT FORMAT 5\n"
          "\n"
          "HEAD SAVE UNIT 30\n"
          "head save format (10f8.3) label\n"
          "drawdown save format '(5E12.4,1X,5E12.4,2X)'\n"
          "COMPACT BUDGET AUX\n"
          "IBOUND SAVE UNIT 32\n"
          "HEAD PRINT FORMAT 6 ignored words\n"
          "PERIOD 1 STEP 1\n"
          "  PRINT HEAD 2\n"
          "  SAVE HEAD\n"
          "\n"
          "  PRINT BUDGET\n"
          "  SAVE BUDGET\n"
          "period 1 step 3 ddreference\n"
          "  save drawdown 2 0 3\n");
    auto& B = *GWFBASMODULE::g;
    EXPECT_EQ(B.IHPRFM, 6);
    EXPECT_EQ(B.IHSVUN, 30);
    EXPECT_EQ(B.CHSVFM, "(10f8.3)            ");
    EXPECT_EQ(B.LHSVLB, 1);
    EXPECT_EQ(B.CDSVFM, "(5E12.4,1X,5E12.4,2X");  // case kept, cut to 20
    EXPECT_EQ(B.LDSVLB, 0);
    // COMPACT BUDGET raises this from the 1 of default mode to 2, and the same 2 shows up in
    // ICBCFL when a block asks for SAVE BUDGET.
    EXPECT_EQ(B.IBUDOPT, 2);
    EXPECT_EQ(B.ISVAUX, 1);
    EXPECT_EQ(B.IBSVUN, 32);
    // Set-up ends by reading the first PERIOD line, so the header of the first block is already
    // held here before any step is run.
    EXPECT_EQ(B.KPEROC, 1);
    EXPECT_EQ(B.KSTPOC, 1);
    EXPECT_EQ(B.IDDRNEW, 0);

    step(1, 1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 2}));
    // "PRINT HEAD 2" selects that layer alone, while "SAVE HEAD" without a list selects every
    // layer.
    EXPECT_EQ(column(1), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(column(3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(column(4), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(B.KSTPOC, 3);  // the next block's header is already read
    // A block ends where the next PERIOD line begins, so step 1 has also read the DDREFERENCE of
    // step 3. It waits in IDDRNEW and must not reach IDDRST, which belongs to the current step,
    // until step 3 takes up its block.
    EXPECT_EQ(B.IDDRNEW, 1);
    EXPECT_EQ(B.IDDRST, 0);

    // No block names step 2, so the flags and the layer selections of step 1 are cleared, and the
    // header of step 3 stays in waiting.
    step(2, 1);
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(column(3), (std::vector<int>{0, 0, 0}));
    // Not converged: the budget table is forced although no block applies.
    step(2, 1, 0);
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0}));

    step(3, 1);
    // The block asks for no budget, but step 3 ends the period and the table is forced. Saving
    // drawdown alone is enough to set the head/drawdown flag. In "2 0 3" the 0 ends the list, so
    // layer 3 is not selected.
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(column(4), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(B.IDDRST, 1);
    // At the end of the file 9999 is stored for both, a period and step that no later time step
    // here can match.
    EXPECT_EQ(B.KPEROC, 9999);
    EXPECT_EQ(B.KSTPOC, 9999);

    const std::string lst = listing();
    EXPECT_NE(lst.find("\n OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS FOR WHICH OUTPUT IS DESIRED\n"
                       " HEADS WILL BE SAVED WITH FORMAT: (10f8.3)            \n"
                       " SAVED HEADS WILL BE LABELED\n"
                       " DRAWDOWN WILL BE SAVED WITH FORMAT: (5E12.4,1X,5E12.4,2X\n"
                       " COMPACT CELL-BY-CELL BUDGET FILES WILL BE WRITTEN\n"
                       " AUXILIARY DATA WILL BE SAVED IN CELL-BY-CELL BUDGET FILES\n"
                       " IBOUND WILL BE SAVED ON UNIT   32\n"
                       " HEAD PRINT FORMAT CODE IS   6    DRAWDOWN PRINT FORMAT CODE IS   0\n"
                       " HEADS WILL BE SAVED ON UNIT   30    DRAWDOWNS WILL BE SAVED ON UNIT    0\n"),
              std::string::npos);
    EXPECT_NE(lst.find("\n OUTPUT CONTROL FOR STRESS PERIOD    1   TIME STEP   1\n"
                       "    PRINT HEAD FOR LAYERS:   2\n"
                       "    SAVE HEAD FOR ALL LAYERS\n"
                       "    PRINT BUDGET\n"
                       "    SAVE BUDGET\n"),
              std::string::npos);
    // Step 2 was run twice above, converged and not converged, and each call lists the message.
    EXPECT_EQ(count_of(lst, "\n NO OUTPUT CONTROL FOR STRESS PERIOD    1   TIME STEP   2\n"), 2);
    EXPECT_NE(lst.find("\n OUTPUT CONTROL FOR STRESS PERIOD    1   TIME STEP   3\n"
                       " Drawdown Reference will be reset at the end of this time step\n"
                       "    SAVE DRAWDOWN FOR LAYERS:   2\n"),
              std::string::npos);
}

TEST_F(OutputControl, BlockForNonexistentStepIsAppliedToTheNextStep) {
    // Each period has only two steps, so the header for period 1 step 3 matches nothing in period
    // 1. At period 2 step 1 the model has passed it, and the block is applied there with a
    // warning.
    setup(1, 2,
          "PERIOD 1 STEP 3\n"
          "PRINT HEAD\n"
          "PERIOD 2 STEP 2\n"
          "SAVE HEAD\n",
          0, 2);
    step(1, 1);
    step(2, 1);
    EXPECT_EQ(column(1), (std::vector<int>{0}));
    step(1, 2);
    EXPECT_EQ(column(1), (std::vector<int>{1}));
    // Applying the late block also read the next header, so the block for period 2 step 2 is now
    // waiting in its proper place.
    EXPECT_EQ(GWFBASMODULE::g->KSTPOC, 2);

    const std::string lst = listing();
    EXPECT_EQ(count_of(lst, " NO OUTPUT CONTROL FOR STRESS PERIOD"), 2);
    EXPECT_NE(lst.find("\n OUTPUT CONTROL WAS SPECIFIED FOR A NONEXISTENT TIME STEP\n"
                       " OR OUTPUT CONTROL DATA ARE NOT ENTERED IN ASCENDING ORDER\n"
                       " OUTPUT CONTROL STRESS PERIOD    1   TIME STEP   3\n"
                       " MODEL STRESS PERIOD    2   TIME STEP   1\n"
                       " APPLYING THE SPECIFIED OUTPUT CONTROL TO THE CURRENT TIME STEP\n"
                       "\n OUTPUT CONTROL FOR STRESS PERIOD    2   TIME STEP   1\n"),
              std::string::npos);
}

TEST_F(OutputControl, BlocksForTheCurrentStepsAreAppliedWithoutAWarning) {
    // The header of step 2 is read while step 1 is handled. Meeting its own step exactly must not
    // count as being passed, or the warning would appear for correct input.
    setup(1, 2, "PERIOD 1 STEP 1\nPRINT HEAD\nPERIOD 1 STEP 2\nSAVE HEAD\n", 0, 2);
    step(1, 1);
    EXPECT_EQ(column(1), (std::vector<int>{1}));
    step(2, 1);
    const std::string lst = listing();
    EXPECT_EQ(lst.find("NONEXISTENT TIME STEP"), std::string::npos) << lst;
    EXPECT_NE(lst.find("\n OUTPUT CONTROL FOR STRESS PERIOD    1   TIME STEP   2\n"), std::string::npos) << lst;
}

TEST_F(OutputControl, DescendingBlocksApplyTheLaterOneAtTheNextStep) {
    // The header for period 2 step 1 waits through all of period 1. Once it is applied, the next
    // header names period 1 step 2, already behind the model, so that block is applied at the very
    // next step, period 2 step 2.
    setup(1, 2, "PERIOD 2 STEP 1\nPRINT HEAD\nPERIOD 1 STEP 2\nSAVE HEAD\n", 0, 2);
    step(1, 1);
    step(2, 1);
    step(1, 2);
    EXPECT_EQ(column(1), (std::vector<int>{1}));
    step(2, 2);
    EXPECT_EQ(column(3), (std::vector<int>{1}));
    // The head printout chosen by the first block is cleared when the second is applied; layer
    // selections do not carry over from block to block in word form.
    EXPECT_EQ(column(1), (std::vector<int>{0}));
    EXPECT_NE(listing().find(" OUTPUT CONTROL STRESS PERIOD    1   TIME STEP   2\n"
                             " MODEL STRESS PERIOD    2   TIME STEP   2\n"),
              std::string::npos);
}

TEST_F(OutputControl, OptionLinesWithoutPeriodLineGiveNoOutputControl) {
    // The file ends before any PERIOD line, so no block is waiting and the summary of the options
    // is not listed. The one step still prints the budget, because it ends the period.
    setup(1, 1, "HEAD SAVE UNIT 30\n");
    EXPECT_EQ(GWFBASMODULE::g->KPEROC, 9999);
    step(1, 1);
    EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0}));
    const std::string lst = listing();
    EXPECT_EQ(lst.find("HEAD PRINT FORMAT CODE IS"), std::string::npos);
    EXPECT_NE(lst.find(" NO OUTPUT CONTROL FOR STRESS PERIOD    1   TIME STEP   1"), std::string::npos);
}

TEST_F(OutputControl, LayerListsSelectAndEcho) {
    std::string twenty = "PRINT DRAWDOWN";
    for (int k = 1; k <= 20; ++k) twenty += " " + std::to_string(k);
    // A 0 ends a layer list, so layer 3 is not saved. A repeated layer sets its flag once but is
    // echoed twice. Twenty numbers show how the echo wraps, with fifteen on the first line.
    setup(20, 1,
          "PERIOD 1 STEP 1\n"
          "SAVE HEAD 2 0 3\n"
          "PRINT HEAD 1 1\n"
          "SAVE IBOUND x 4\n" +
              twenty + "\n");
    step(1, 1);
    std::vector<int> only2(20, 0);
    only2[1] = 1;
    EXPECT_EQ(column(3), only2);
    std::vector<int> only1(20, 0);
    only1[0] = 1;
    EXPECT_EQ(column(1), only1);
    EXPECT_EQ(column(5), std::vector<int>(20, 1));  // a word that is not a number: all layers
    EXPECT_EQ(column(2), std::vector<int>(20, 1));

    const std::string lst = listing();
    EXPECT_NE(lst.find("    SAVE HEAD FOR LAYERS:   2\n"), std::string::npos);
    EXPECT_NE(lst.find("    PRINT HEAD FOR LAYERS:   1  1\n"), std::string::npos);
    EXPECT_NE(lst.find("    SAVE IBOUND FOR ALL LAYERS\n"), std::string::npos);
    EXPECT_NE(lst.find("    PRINT DRAWDOWN FOR LAYERS:   1  2  3  4  5  6  7  8  9 10 11 12 13 14 15\n"
                       "  16 17 18 19 20\n"),
              std::string::npos);
}

// A save unit that no file is open on would stop the run at its first save,
// after the first step was solved: it is refused when the output control is
// set up, naming the file and the record, but only when the file asks for
// that save at some step (a model may name a unit it never writes). A
// period or step below 1 is refused at its own line: a negative period
// would switch the reading to the numeric form and blame the next line.
TEST_F(OutputControl, UnopenedSaveUnitsAndPeriodsBelowOneAreRefusedAtTheirRecord) {
    struct Case {
        const char* text;
        int ifree;
        const char* says;  // "" for no refusal
    };
    // Units 40 and 41 are not among those opened by open_save_units(). The cases come in near
    // pairs: the same unit is refused when a step saves heads and accepted when the step only
    // prints them.
    const std::vector<Case> cases = {
        {"HEAD SAVE UNIT 40\nPERIOD 1 STEP 1\nSAVE HEAD\n", 0,
         " THE HEAD SAVE UNIT (IHEDUN) IS UNIT 40, WHICH IS NOT OPEN: NO ENTRY OF THE NAME FILE OPENS IT (FILE "},
        {"HEAD SAVE UNIT 40\nPERIOD 1 STEP 1\nPRINT HEAD\n", 0, ""},
        {"DRAWDOWN SAVE UNIT 41\nPERIOD 1 STEP 1\n  save drawdown 1\n", 0,
         " THE DRAWDOWN SAVE UNIT (IDDNUN) IS UNIT 41, WHICH IS NOT OPEN"},
        // Numeric form: the head unit of the first record, saved by the
        // layer flags of a step, or never.
        {"0 0 40 0\n0 1 0 0\n1 0 1 0\n", 1, " THE HEAD SAVE UNIT (IHEDUN) IS UNIT 40, WHICH IS NOT OPEN"},
        {"0 0 40 0\n0 1 0 0\n1 0 0 0\n", 1, ""},
        {"PERIOD 1 STEP 1\nPRINT HEAD\nPERIOD -2 STEP 10\nPRINT HEAD\n", 0,
         " THE STRESS PERIOD -2 OF RECORD 3 OF FILE "},
        {"PERIOD 1 STEP 0\nPRINT HEAD\n", 0, " THE TIME STEP 0 OF RECORD 1 OF FILE "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TearDown();
        SetUp();
        // Drops units that the preceding case left waiting. One still held would be refused by the
        // call below and blamed on this case's text.
        package_file::pending_units().clear();
        // The capture spans set-up, the check of the units and the first step, so a stop in any of
        // them is caught. The check has to come before the step, as it must act before anything is
        // solved.
        const auto s = vesk_test::catch_stop([&] {
            setup(1, 1, c.text, c.ifree);
            // The component refuses the units once every package has read
            // its input.
            package_file::refuse_pending_units();
            step(1, 1);
        });
        if (std::string(c.says).empty()) {
            EXPECT_FALSE(s.stopped) << listing();
            continue;
        }
        EXPECT_EQ(s.status, 99);
        EXPECT_NE(listing().find(c.says), std::string::npos) << listing();
        EXPECT_NE(listing().find("model.oc"), std::string::npos) << listing();
    }
}

TEST_F(OutputControl, GrammarErrorsStopWithTheOffendingLine) {
    struct Case {
        const char* text;
        const char* bad_line;
    };
    // Comment lines are accepted only ahead of the first option, so a later one is read as data
    // and refused, although blank lines are skipped. "SAVE HEAD" belongs inside a block and is no
    // option before a PERIOD line. Unit 3 is open, so the unit itself cannot be the cause of a
    // stop.
    const std::vector<Case> cases = {
        {"HEAD PRINT 5\n", " HEAD PRINT 5"},
        {"HEAD SAVE FILE 5\n", " HEAD SAVE FILE 5"},
        {"DRAWDOWN FORMAT 5\n", " DRAWDOWN FORMAT 5"},
        {"COMPACT FLOWS\n", " COMPACT FLOWS"},
        {"IBOUND PRINT UNIT 3\n", " IBOUND PRINT UNIT 3"},
        {"HEAD SAVE UNIT 3\n# late comment\n", " # late comment"},
        {"PERIOD 1 STP 1\n", " PERIOD 1 STP 1"},
        {"HEAD SAVE UNIT 3\nSAVE HEAD\n", " SAVE HEAD"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        make_grid(2, 1, 1, 1);
        open_save_units();
        open_input(kOc, "model.oc", c.text);
        // Only the set-up call runs inside the capture: these errors must show before any time
        // step, and the grid and units have to be in place by then.
        EXPECT_EQ(stop_status([&] { SGWF2BAS7I(1, kOc, kList, 0, 100); }), 99) << c.text;
        EXPECT_EQ(line_after(" ERROR READING OUTPUT CONTROL INPUT DATA:"), c.bad_line) << c.text;
    }
}

TEST_F(OutputControl, RecordBlockErrorsStopAtTheTimeStep) {
    // The four records are an unknown item for PRINT, an unknown item for SAVE, an unknown first
    // word, and a word with nothing after it.
    const std::vector<std::string> records = {"PRINT HEADS", "SAVE FLOWS", "WRITE HEAD", "PRINT"};
    for (const auto& rec : records) {
        TearDown();
        SetUp();
        // Set-up lies outside the capture and has to get through, since the PERIOD line itself is
        // valid. The bad record is met when step 1 reads its block.
        setup(1, 1, "PERIOD 1 STEP 1\n" + rec + "\n");
        EXPECT_EQ(stop_status([&] { step(1, 1); }), 99) << rec;
        EXPECT_EQ(line_after(" ERROR READING OUTPUT CONTROL INPUT DATA:"), " " + rec) << rec;
    }
}

TEST_F(OutputControl, DdreferenceMustBeTheFifthWord) {
    // In the second header DDREFERENCE is the sixth word, behind PRINT. It is passed over without
    // an error, and IDDRST falls back to 0 instead of keeping the 1 from step 1.
    setup(1, 2, "PERIOD 1 STEP 1 DDREFERENCE\nPRINT HEAD\nPERIOD 1 STEP 2 PRINT DDREFERENCE\n");
    step(1, 1);
    EXPECT_EQ(GWFBASMODULE::g->IDDRST, 1);
    step(2, 1);
    EXPECT_EQ(GWFBASMODULE::g->IDDRST, 0);
}

TEST_F(OutputControl, GetocMakesGridOneCurrent) {
    make_grid(1, 1, 1);
    GLOBAL::g->IPKUNIT(M_GV2005_IU::IUOC) = 22;
    GLOBAL::GLOBAL_DATA* grid1 = GLOBAL::g;
    // Both module pointers are cleared so that the call has to restore them itself before it can
    // look up the unit.
    GLOBAL::g = nullptr;
    GWFBASMODULE::g = nullptr;
    // The starting value differs from the 22 stored in the slot, so a call that left the argument
    // untouched would fail the comparison.
    int iu = -1;
    GWF2BAS7_GETOC(iu);
    EXPECT_EQ(iu, 22);
    EXPECT_EQ(GLOBAL::g, grid1);
    EXPECT_NE(GWFBASMODULE::g, nullptr);
}

}  // namespace
