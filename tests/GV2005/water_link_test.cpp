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
    // Every part of the link has a writer and a reader among the rows and is
    // written in some phase, and no row declares a bit that is no part: a
    // use the check of the orders would not see.
    unsigned parts = 0;
    for (const water_link::Part& p : water_link::kParts) {
        parts |= p.kind;
        std::vector<std::string> writers, readers;
        for (const PackageRow& r : gv2005_comp::package_table()) {
            if ((r.water_use.writes & p.kind) != 0) writers.emplace_back(r.key);
            if (((r.water_use.reads | r.water_use.reads_earlier) & p.kind) != 0) readers.emplace_back(r.key);
        }
        EXPECT_FALSE(writers.empty()) << p.name << " has no writer";
        EXPECT_FALSE(readers.empty()) << p.name << " has no reader";
        EXPECT_FALSE(gv2005_comp::water_written_in(p.kind).empty()) << p.name;
    }
    for (const PackageRow& r : gv2005_comp::package_table()) {
        EXPECT_EQ((r.water_use.writes | r.water_use.reads | r.water_use.reads_earlier) & ~parts, 0u) << r.key;
    }
}

TEST(WaterLink, APartIsWrittenInThePhasesItsDeclarationNames) {
    using water_link::Kind;
    const std::map<Kind, std::vector<Phase>> cases = {
        {water_link::kSegments, {Phase::AllocateRead, Phase::PeriodRead}},
        {water_link::kLakeStages, {Phase::Advance, Phase::Formulate}},
        {water_link::kStreamToLake, {Phase::Formulate, Phase::Budget}},
    };
    for (const auto& [part, phases] : cases) EXPECT_EQ(gv2005_comp::water_written_in(part), phases) << part;
    // A bit that is no part is written nowhere.
    EXPECT_TRUE(gv2005_comp::water_written_in(static_cast<Kind>(1u << 30)).empty());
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

TEST(WaterLink, ASegmentTakesTheRunoffRoutedToItAndNothingWithoutIt) {
    water_link::WaterLink w;
    EXPECT_EQ(w.to_segment(1), 0.0f);
    vesk::Array<float, 1> runoff;
    runoff.allocate(2);
    runoff(1) = 0.25f;
    runoff(2) = 3.0f;
    w.runoff.to_segment = &runoff;
    EXPECT_EQ(w.to_segment(1), 0.25f);
    EXPECT_EQ(w.to_segment(2), 3.0f);
    // Segments beyond those the unsaturated zone knew of take nothing.
    EXPECT_EQ(w.to_segment(3), 0.0f);
}

TEST(WaterLink, AGridsSetUpStartsFromAnEmptyLink) {
    // A model that stopped in this process released nothing: its views and
    // flows must not reach the packages of the next model on the grid.
    vesk::Array<float, 1> runoff;
    runoff.allocate(1);
    runoff(1) = 7.0f;
    vesk::Array<double, 1> stages;
    stages.allocate(1);
    water_link::WaterLink w;
    w.runoff.to_segment = &runoff;
    w.lakes.LAKSTG = &stages;
    w.segments.nss = 4;
    w.size_segment_flows(4);
    M_GV2005_MAIN::RunState state;
    GLOBAL::GLOBAL_DATA grid;
    grid.IPKUNIT.allocate(M_GV2005_IU::NIUNIT);
    grid.IPKUNIT.fill(0);
    gv2005_comp::run_phase(Phase::AllocateRead, {9, state, grid, vuv7mpi::Partition::of_run(), w});
    EXPECT_EQ(w.runoff.to_segment, nullptr);
    EXPECT_EQ(w.lakes.LAKSTG, nullptr);
    EXPECT_EQ(w.segments.nss, 0);
    EXPECT_FALSE(w.SEGLKQ.allocated());
    EXPECT_EQ(w.to_segment(1), 0.0f);
}

}  // namespace
