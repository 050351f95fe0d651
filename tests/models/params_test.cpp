// Recharge built from an array parameter with two instances of two clusters
// each (zone and multiplier arrays), and wells from a list parameter with two
// instances whose value the parameter-value file replaces. The cell-by-cell
// budget holds each cell's recharge and well rate, which must be the hand
// computation of the clusters and instances; a period naming what no
// definition gives stops the run with its message and the file's name.
#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr int kParamsNcol = 9;
constexpr double kArea = 100.0 * 100.0;  // m2 per cell
constexpr double kRech = 0.001;          // value of RECH, m/d
constexpr double kQw = -8.0;             // value of QW from the parameter-value file, m3/d

// Zone array ZN and multiplier array M2 per column.
constexpr int kZone[kParamsNcol] = {1, 1, 2, 2, 2, 3, 3, 3, 3};
constexpr double kMult[kParamsNcol] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(Parameters, ClustersAndInstancesGiveTheHandComputedRates) {
    const RunResult r = run_case("params");
    ASSERT_EQ(r.status, 0) << r.console;

    // WET: NONE on zone 1, M2 on zone 2. DRY: NONE on zone 3, M2 everywhere.
    double rech[2][kParamsNcol] = {};
    double wells[2][kParamsNcol] = {};
    for (int j = 0; j < kParamsNcol; ++j) {
        rech[0][j] = kRech * kArea * ((kZone[j] == 1 ? 1.0 : 0.0) + (kZone[j] == 2 ? kMult[j] : 0.0));
        rech[1][j] = kRech * kArea * ((kZone[j] == 3 ? 1.0 : 0.0) + kMult[j]);
    }
    // A well of its own in column 1 (kept in period 2); instance A puts
    // factor 1 in column 7, instance B factor 2 in column 9.
    wells[0][0] = wells[1][0] = -4.0;
    wells[0][6] = 1.0 * kQw;
    wells[1][8] = 2.0 * kQw;

    const auto terms = read_budget_file(r.dir / "model.cbc");
    const auto tables = read_budget_tables(r.dir / "model.lst");
    ASSERT_EQ(tables.size(), 2u);
    for (int kper = 1; kper <= 2; ++kper) {
        SCOPED_TRACE("period " + std::to_string(kper));
        const BudgetTerm* rt = find_term(terms, "RECHARGE", 1, kper);
        const BudgetTerm* wt = find_term(terms, "WELLS", 1, kper);
        ASSERT_NE(rt, nullptr);
        ASSERT_NE(wt, nullptr);
        double rin = 0.0;
        double wout = 0.0;
        for (int j = 1; j <= kParamsNcol; ++j) {
            const double re = rech[kper - 1][j - 1];
            const double we = wells[kper - 1][j - 1];
            EXPECT_NEAR(rt->at(j), re, 1e-6 * (1.0 + re)) << "recharge, column " << j;
            EXPECT_NEAR(wt->at(j), we, 1e-6) << "well, column " << j;
            rin += re;
            wout -= we;
        }
        EXPECT_NEAR(tables[kper - 1].in.at("RECHARGE"), rin, 1e-3);
        EXPECT_NEAR(tables[kper - 1].out.at("WELLS"), wout, 1e-3);
        EXPECT_LT(std::fabs(tables[kper - 1].discrepancy()), 0.001);
    }
}

TEST(Parameters, WhatNoDefinitionGivesStopsTheRunNamingTheFile) {
    struct Case {
        std::string nam, file;
        std::vector<std::string> lines;  // in the listing
        std::size_t steps;               // finished before the stop
    };
    const std::vector<Case> cases = {
        {"undefined_list", "undefined.wel", {"The WEL file specifies an undefined parameter: QX"}, 0},
        {"undefined_array",
         "undefined.rch",
         {" Parameter:  RECX", " The above parameter must be defined prior to its use"},
         0},
        {"undefined_instance",
         "instance.rch",
         {" The RCH file specifies undefined instance \"MOIST\" for parameter RECH"},
         1},
        {"twice_list", "twice.wel", {" *** ERROR: PARAMETER \"QW\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD"}, 0},
        {"inactive_array",
         "inactive.rch",
         {" ERROR: When parameters are defined for the RCH Package, at least one parameter",
          " must be specified each stress period -- STOP EXECUTION (GWF2RCH7RPLL)"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("params", c.nam + ".nam");
        EXPECT_EQ(r.status, 99) << r.console;
        const std::string lst = r.text(c.nam + ".lst");
        for (const std::string& l : c.lines) EXPECT_NE(lst.find(l), std::string::npos) << l << "\n" << lst;
        EXPECT_NE(lst.find("FILE " + c.file), std::string::npos) << lst.substr(lst.size() > 600 ? lst.size() - 600 : 0);
        EXPECT_EQ(count_of(lst, "VOLUMETRIC BUDGET"), c.steps);
    }
}

TEST(Parameters, AValueForAParameterNoPackageDefinesStopsTheRun) {
    // The check waits until every package has read its definitions, that is
    // the start of the second period.
    const RunResult r = run_case("params", "undefined_value.nam");
    EXPECT_EQ(r.status, 99) << r.console;
    const std::string lst = r.text("undefined_value.lst");
    EXPECT_NE(lst.find(" PARAMETER \"QZ        \" IN PARAMETER INPUT FILE HAS NOT BEEN DEFINED"), std::string::npos)
        << lst;
    EXPECT_EQ(count_of(lst, "VOLUMETRIC BUDGET"), 1u);
}

}  // namespace
