// The water link of streams, lakes and the unsaturated zone: the rows'
// declarations of what they write and read, and the check of the phase
// orders against them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gv2005_packages.hpp"
#include "water_link.hpp"

namespace {

using gv2005_comp::PackageRow;
using gv2005_comp::Phase;
using gv2005_comp::PhaseCall;

void entry(const PhaseCall&) {}

std::vector<const PackageRow*> table_order(Phase p) { return gv2005_comp::phase_order(p); }

TEST(WaterLink, TheTableOrdersAgreeWithTheRowsDeclarations) {
    EXPECT_EQ(gv2005_comp::check_water_order(table_order), "");
    // Every part a row reads has a writer in the table, and only the three
    // packages that exchange water use the link.
    unsigned written = 0, read = 0;
    std::vector<std::string> users;
    for (const PackageRow& r : gv2005_comp::package_table()) {
        written |= r.water_use.writes;
        read |= r.water_use.reads | r.water_use.reads_earlier;
        if ((r.water_use.writes | r.water_use.reads | r.water_use.reads_earlier) != 0) users.emplace_back(r.key);
    }
    EXPECT_EQ(read & ~written, 0u);
    for (const water_link::Kind p : water_link::kKinds) {
        EXPECT_NE(written & p, 0u) << "part " << p << " has no writer";
        EXPECT_FALSE(gv2005_comp::water_written_in(p).empty()) << "part " << p;
    }
    EXPECT_EQ(users, (std::vector<std::string>{"SFR", "LAK", "UZF"}));
}

TEST(WaterLink, AReaderAheadOfItsWriterInAPhaseOfThePartIsAFault) {
    // Three rows like the runoff exchange: the unsaturated zone writes the
    // runoff in its formulate step, streams and lakes read it in the same
    // iteration; the lakes also read the streams' inflow.
    const PackageRow uzf{.key = "UZF", .formulate = entry, .water_use = {.writes = water_link::kRunoff}};
    const PackageRow sfr{.key = "SFR",
                         .formulate = entry,
                         .water_use = {.writes = water_link::kStreamToLake, .reads = water_link::kRunoff}};
    const PackageRow lak{.key = "LAK",
                         .formulate = entry,
                         .water_use = {.reads = water_link::kStreamToLake | water_link::kRunoff}};
    struct Case {
        std::vector<const PackageRow*> formulate;
        std::string fault;  // names the reader first, then the writer; empty: none
    };
    const Case cases[] = {
        {{&uzf, &sfr, &lak}, ""},
        {{&sfr, &uzf, &lak}, "SFR reads in its formulate step what UZF writes"},
        {{&uzf, &lak, &sfr}, "LAK reads in its formulate step what SFR writes"},
        {{&lak, &uzf, &sfr}, "LAK reads in its formulate step what UZF writes"},
    };
    for (const Case& c : cases) {
        const std::string got = gv2005_comp::check_water_order([&](Phase p) {
            return p == Phase::Formulate ? c.formulate : std::vector<const PackageRow*>{};
        });
        if (c.fault.empty()) {
            EXPECT_EQ(got, "");
        } else {
            EXPECT_EQ(got.rfind(c.fault, 0), 0u) << got;
        }
    }
}

TEST(WaterLink, AnEarlierReadOrAPhaseThePartIsNotWrittenInIsNoFault) {
    // The streams take the lakes' outflow of the previous iteration: they
    // may come first. The lake cells are written at set-up only, so a
    // reader ahead of the lakes in the formulate phase is no fault either.
    const PackageRow sfr{.key = "SFR",
                         .formulate = entry,
                         .water_use = {.reads_earlier = water_link::kLakeToStream}};
    const PackageRow uzf{.key = "UZF", .formulate = entry, .water_use = {.reads = water_link::kLakeCells}};
    const PackageRow lak{.key = "LAK",
                         .formulate = entry,
                         .water_use = {.writes = water_link::kLakeToStream | water_link::kLakeCells}};
    const std::vector<const PackageRow*> fm{&sfr, &uzf, &lak};
    EXPECT_EQ(gv2005_comp::check_water_order(
                  [&](Phase p) { return p == Phase::Formulate ? fm : std::vector<const PackageRow*>{}; }),
              "");
    // The same reader of the lake cells ahead of the lakes at set-up is.
    EXPECT_NE(gv2005_comp::check_water_order(
                  [&](Phase p) { return p == Phase::AllocateRead ? fm : std::vector<const PackageRow*>{}; }),
              "");
}

TEST(WaterLink, EachGridHasItsOwnLinkAndTheSegmentFlowsStartAtZero) {
    water_link::WaterLink& a = gv2005_comp::water_link_of(1);
    water_link::WaterLink& b = gv2005_comp::water_link_of(2);
    EXPECT_NE(&a, &b);
    EXPECT_EQ(&a, &gv2005_comp::water_link_of(1));
    // A phase call of a grid carries that grid's link.
    M_GV2005_MAIN::RunState state;
    GLOBAL::GLOBAL_DATA grid;
    const PhaseCall call{2, state, grid};
    EXPECT_EQ(&call.water, &b);

    water_link::WaterLink w;
    w.SEGLKA.allocate(1);
    w.SEGLKA(1) = 5.0f;
    w.size_segment_flows(3);
    for (auto* f : {&w.SEGLKQ, &w.SEGLKA, &w.SEGLKB}) {
        ASSERT_EQ(f->extent(1), 3);
        for (int s = 1; s <= 3; ++s) EXPECT_EQ((*f)(s), 0.0f);
    }
    EXPECT_FALSE(w.lakes.ready());
    EXPECT_FALSE(w.segments.ready());
}

}  // namespace
