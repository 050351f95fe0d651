// What every list package of the flow model shares, one row per package: a
// period without entries still makes the package's budget entry and writes
// no cell-by-cell record; a period with more entries than the package allows
// stops before it reads them, naming what it counts; and the cell-by-cell
// records of a package with a subsystem column come one per subsystem (a run
// of entries with one subsystem number) under the subsystem's label, or as
// one record under the budget label. A new list
// package adds its row to kListPackages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bnd_pkg_fixture.hpp"
#include "gwf2chd7.hpp"
#include "gwf2drn7.hpp"
#include "gwf2ghb7.hpp"
#include "gwf2riv7.hpp"
#include "gwf2wel7.hpp"

namespace {

constexpr int kListUnit = 30;

struct ListPackage {
    const char* key;           // name-file key
    const char* values;        // one entry's values after layer, row and column
    const char* counted;       // what the capacity stop counts
    const char* cap_name;      // the maximum it names
    const char* budget_label;  // its budget entry; null: it has none of its own
    // The option naming a subsystem column whose cell-by-cell records carry
    // the subsystem in their labels (null: one record under the budget
    // label), and those labels' first words.
    const char* subsystem_option;
    const char* record_prefix;
    void (*ar)(int in);
    void (*rp)(int in);
    void (*bd)();
    void (*da)();
    // The package's entries in force and its list.
    int (*active)();
    const vesk::Array<float, 2>& (*list)();
};

void PrintTo(const ListPackage& p, std::ostream* os) { *os << p.key; }

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// clang-format off
const ListPackage kListPackages[] = {
    {"WEL", "-2.0", "WELLS", "MXACTW", "           WELLS", nullptr, nullptr,
     [](int in) { GWF2WEL7AR(in, 1); }, [](int in) { GWF2WEL7RP(in, 1); },
     [] { GWF2WEL7BD(1, 1, 1); }, [] { GWF2WEL7DA(1); },
     [] { return GWFWELMODULE::g->NWELACT; }, []() -> const vesk::Array<float, 2>& { return GWFWELMODULE::g->WELLIST; }},
    {"DRN", "4.0 1.0", "DRAINS", "MXACTD", "          DRAINS", "DSUBSYS", "       DRAINS",
     [](int in) { GWF2DRN7AR(in, 1); }, [](int in) { GWF2DRN7RP(in, 1, 0); },
     [] { GWF2DRN7BD(1, 1, 1); }, [] { GWF2DRN7DA(1); },
     [] { return GWFDRNMODULE::g->NDRNACT; }, []() -> const vesk::Array<float, 2>& { return GWFDRNMODULE::g->DRNLIST; }},
    {"RIV", "7.0 1.0 0.0", "REACHES", "MXACTR", "   RIVER LEAKAGE", "RSUBSYS", "RIV LEAKAGE",
     [](int in) { GWF2RIV7AR(in, 1); }, [](int in) { GWF2RIV7RP(in, 1); },
     [] { GWF2RIV7BD(1, 1, 1); }, [] { GWF2RIV7DA(1); },
     [] { return GWFRIVMODULE::g->NRIVACT; }, []() -> const vesk::Array<float, 2>& { return GWFRIVMODULE::g->RIVLIST; }},
    {"GHB", "7.0 1.0", "GHB CELLS", "MXACTB", " HEAD DEP BOUNDS", nullptr, nullptr,
     [](int in) { GWF2GHB7AR(in, 1); }, [](int in) { GWF2GHB7RP(in, 1); },
     [] { GWF2GHB7BD(1, 1, 1); }, [] { GWF2GHB7DA(1); },
     [] { return GWFGHBMODULE::g->NGHBACT; }, []() -> const vesk::Array<float, 2>& { return GWFGHBMODULE::g->GHBLIST; }},
    {"CHD", "6.0 6.0", "CHD CELLS", "MXACTC", nullptr, nullptr, nullptr,
     [](int in) { GWF2CHD7AR(in, 1); }, [](int in) { GWF2CHD7RP(in, 1); },
     nullptr, [] { GWF2CHD7DA(1); },
     [] { return GWFCHDMODULE::g->NCHDACT; }, []() -> const vesk::Array<float, 2>& { return GWFCHDMODULE::g->CHDLIST; }},
};
// clang-format on

class ListPackages : public bndtest::BndModel, public ::testing::WithParamInterface<ListPackage> {
protected:
    void TearDown() override {
        if (loaded_) GetParam().da();
        BndModel::TearDown();
    }

    // The package file of the header line (the maximum, the cell-by-cell
    // unit of a package that has a budget, options) and the entries of one
    // period, each a cell of the 3 x 2 x 2 grid with its subsystem last when
    // given.
    void load(int max, const std::string& options, const std::vector<std::string>& entries) {
        std::string text = std::to_string(entries.size()) + "\n";
        for (const std::string& e : entries) text += e + "\n";
        load_periods(max, options, text);
    }

    // The header line as load writes it, then the periods' input as given.
    void load_periods(int max, const std::string& options, const std::string& periods) {
        const ListPackage& p = GetParam();
        const std::string text = std::to_string(max) + (p.bd != nullptr ? " 40" : "") + options + "\n" + periods;
        make_model({{p.key, kListUnit, text}});
        p.ar(kListUnit);
        loaded_ = true;
    }

    std::string entry(int k, int i, int j, const std::string& sub = "") const {
        std::string e = std::to_string(k) + " " + std::to_string(i) + " " + std::to_string(j) + " " +
                        GetParam().values;
        return sub.empty() ? e : e + " " + sub;
    }

    bool loaded_ = false;
};

TEST_P(ListPackages, APeriodWithoutEntriesStillMakesTheBudgetEntry) {
    const ListPackage& p = GetParam();
    load(2, "", {});
    p.rp(kListUnit);
    if (p.bd == nullptr) return;  // no budget of its own
    GWFBASMODULE::g->ICBCFL = 1;
    p.bd();
    EXPECT_EQ(GWFBASMODULE::g->NBUDENT, 2) << "one entry added";
    EXPECT_EQ(budnam(1), p.budget_label);
    EXPECT_FLOAT_EQ(budval(3, 1), 0.0f);
    EXPECT_FLOAT_EQ(budval(4, 1), 0.0f);
    EXPECT_TRUE(budget_records().empty()) << "nothing to save without entries";
}

TEST_P(ListPackages, MoreEntriesThanAllowedStopBeforeTheyAreRead) {
    const ListPackage& p = GetParam();
    load(2, "", {entry(1, 1, 1), entry(1, 1, 2), entry(1, 2, 1)});
    EXPECT_TRUE(stops_99([&] { p.rp(kListUnit); }));
    EXPECT_TRUE(bastest::has_line(listing(), std::string(" THE NUMBER OF ACTIVE ") + p.counted +
                                                 " (     3) IS GREATER THAN " + p.cap_name + "(     2)"))
        << p.key;
}

TEST_P(ListPackages, SubsystemRecordsOnePerSubsystemOrOneUnderTheBudgetLabel) {
    const ListPackage& p = GetParam();
    if (p.bd == nullptr) return;
    if (p.subsystem_option != nullptr) {
        load(3, std::string(" AUX S ") + p.subsystem_option + " S",
             {entry(1, 1, 1, "4"), entry(2, 1, 2, "4"), entry(1, 2, 3, "9")});
    } else {
        load(3, "", {entry(1, 1, 1), entry(1, 2, 3), entry(2, 1, 2)});
    }
    p.rp(kListUnit);
    GWFBASMODULE::g->ICBCFL = 1;
    p.bd();
    const auto recs = budget_records();
    std::size_t pos = 0;
    std::vector<bndtest::FullTerm> terms;
    while (pos < recs.size()) terms.push_back(bndtest::full_term(recs, pos));
    if (p.subsystem_option == nullptr) {
        ASSERT_EQ(terms.size(), 1u);
        EXPECT_EQ(terms[0].label, p.budget_label);
        return;
    }
    ASSERT_EQ(terms.size(), 2u) << "subsystems 4 and 9";
    const std::string labels[] = {"4", "9"};
    for (std::size_t t = 0; t < 2; ++t) {
        EXPECT_EQ(terms[t].label.rfind(p.record_prefix, 0), 0u) << terms[t].label;
        EXPECT_EQ(trimmed(terms[t].label.substr(std::string(p.record_prefix).size())), labels[t]);
    }
    // Each entry in the record of its own subsystem, nowhere else.
    EXPECT_NE(terms[0].at(1, 1, 1), 0.0f);
    EXPECT_NE(terms[0].at(2, 1, 2), 0.0f);
    EXPECT_EQ(terms[0].at(3, 2, 1), 0.0f);
    EXPECT_NE(terms[1].at(3, 2, 1), 0.0f);
    EXPECT_EQ(terms[1].at(1, 1, 1), 0.0f);
}

TEST_P(ListPackages, ADerivedListKeepsTheRoomItGrewForTheLaterPeriods) {
    // Room for one entry; period 1 derives an entry for each of the six
    // cells of layer 1, period 2 for the twelve cells of both layers.
    const ListPackage& p = GetParam();
    std::string columns;
    for (std::size_t at = 0; at != std::string::npos; at = std::string(p.values).find(' ', at + 1)) {
        columns += "CONSTANT 3.0\n";
    }
    load_periods(1, "", "1\nGCD\n1\n1 0\n" + columns + "1\nGCD\n2\n1 0\n" + columns + "2 0\n" + columns);
    p.rp(kListUnit);
    ASSERT_EQ(p.active(), 6);
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { p.rp(kListUnit); });
    ASSERT_FALSE(s.stopped) << "status " << s.status;
    ASSERT_EQ(p.active(), 12);
    for (int n = 1; n <= 12; ++n) {
        EXPECT_EQ(p.list()(1, n), n <= 6 ? 1.0f : 2.0f) << "entry " << n;
        EXPECT_EQ(p.list()(4, n), 3.0f) << "entry " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryListPackage, ListPackages, ::testing::ValuesIn(kListPackages),
                         [](const auto& info) { return std::string(info.param.key); });

}  // namespace
