// Coupling tables: which sources each target receives, in which order, and
// the stop when the pairs outgrow the map.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "driver_xch.hpp"
#include "vesk_test_support.hpp"

namespace {

using vesk_test::run_captured;

// off holds running totals: the sources of target t (from 0) are the map entries from off[t-1], or
// 0 for the first target, up to but not including off[t]. The entries are source positions counted
// from 1. With off {1, 1, 2} and map {2, 1}, the first target gets source 2, the second none and
// the third source 1.
struct Table {
    std::vector<int> map, off;
};

Table table(const std::vector<int>& targets, const std::vector<int>& sources, int capacity) {
    Table t;
    DRIVER_MODULE::MAPIDS(t.map, capacity, t.off, targets.data(), static_cast<int>(targets.size()), sources.data(),
                          static_cast<int>(sources.size()));
    return t;
}

// The map entries actually written.
std::vector<int> used(const Table& t) {
    // The last running total is the number of pairs; map may be longer than that. Without targets
    // off is empty and back() must not be called.
    const int n = t.off.empty() ? 0 : t.off.back();
    return {t.map.begin(), t.map.begin() + n};
}

TEST(CouplingTables, TargetsReceiveEverySourceWithTheirIdInSourceOrder) {
    struct Case {
        const char* what;
        std::vector<int> targets, sources;
        std::vector<int> off, map;
    };
    const Case cases[] = {
        {"one-to-one with a target left out", {3, 1, 2}, {2, 3}, {1, 1, 2}, {2, 1}},
        {"repeated source ids in ascending position", {5}, {5, 7, 5}, {2}, {1, 3}},
        {"repeated target ids share the source", {4, 4}, {4}, {1, 2}, {1, 1}},
        {"negative ids match only themselves", {-3, 3}, {3, -3}, {1, 2}, {2, 1}},
        {"empty source list", {1, 2}, {}, {0, 0}, {}},
        {"ids on one side only", {9}, {8}, {0}, {}},
        {"ascending ids on both sides with a gap", {1, 2, 3}, {1, 3}, {1, 1, 2}, {1, 2}},
        {"ascending targets, sources in reverse", {1, 2, 3}, {3, 2, 1}, {1, 2, 3}, {3, 2, 1}},
        {"ascending targets with a repeat", {2, 2, 6}, {6, 2}, {1, 2, 3}, {2, 2, 1}},
        {"many repeats, more than the sort orders by insertion", {7, 5}, {7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5},
         {6, 12}, {1, 3, 5, 7, 9, 11, 2, 4, 6, 8, 10, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A capacity of 16 leaves room for the largest case, which has 12 pairs, so the capacity
        // stop stays out of this test.
        const Table t = table(c.targets, c.sources, 16);
        EXPECT_EQ(std::vector<int>(t.off.begin(), t.off.begin() + static_cast<long>(c.targets.size())), c.off);
        EXPECT_EQ(used(t), c.map);
    }
    const Table none = table({}, {1, 2}, 2);
    EXPECT_TRUE(none.off.empty());
}

// Every target's sources by a plain scan of the source list.
Table scanned(const std::vector<int>& targets, const std::vector<int>& sources) {
    Table t;
    for (int id : targets) {
        for (std::size_t s = 0; s < sources.size(); ++s)
            if (sources[s] == id) t.map.push_back(static_cast<int>(s) + 1);
        // The total is stored for a target without sources too; it then repeats the one before,
        // which marks an empty range.
        t.off.push_back(static_cast<int>(t.map.size()));
    }
    return t;
}

TEST(CouplingTables, IdsNumberedCloseOrSpreadWideGiveTheSameTable) {
    // Ids numbered from 1 are filed by their value, ids spread over the
    // int range go by the sorted walk: both as a scan finds them.
    std::mt19937 rng(64);
    // Target ids reach past the source ids at both ends (-5 to 0 and 301 to 320), so there can be
    // targets that find nothing below and above the sources.
    std::uniform_int_distribution<int> src_id(1, 300), tgt_id(-5, 320);
    std::vector<int> sources(2000), targets(1500);
    for (int& id : sources) id = src_id(rng);
    for (int& id : targets) id = tgt_id(rng);
    // Multiplying keeps order and equality of the ids, so the table of the close ids holds for the
    // spread ones as well. The largest product, 320 * 6000000 = 1920000000, still fits an int; ids
    // above 357 would overflow.
    auto spread = [](std::vector<int> ids) {
        for (int& id : ids) id = id * 6000000;
        return ids;
    };
    const Table want = scanned(targets, sources);
    // A map just large enough for every pair.
    const int cap = static_cast<int>(want.map.size());
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "spread wide" : "numbered close");
        const Table t = wide ? table(spread(targets), spread(sources), cap) : table(targets, sources, cap);
        EXPECT_EQ(std::vector<int>(t.off.begin(), t.off.begin() + static_cast<long>(targets.size())), want.off);
        EXPECT_EQ(used(t), want.map);
    }
    // Ids at both ends of the int range.
    const int hi = std::numeric_limits<int>::max(), lo = std::numeric_limits<int>::min();
    // The distance between such ids does not fit an int, so arithmetic on their range would
    // overflow. In the first row hi is found at sources 2 and 3, hi - 1 at source 1 and 7 nowhere:
    // off {2, 3, 3}, map {2, 3, 1}.
    const struct {
        std::vector<int> targets, sources;
    } edges[] = {{{hi, hi - 1, 7}, {hi - 1, hi, hi}}, {{lo, hi, 0}, {hi, 0, lo, lo}}, {{lo + 1, lo}, {lo, lo + 1}}};
    for (const auto& e : edges) {
        const Table want_e = scanned(e.targets, e.sources);
        const Table t = table(e.targets, e.sources, 8);
        EXPECT_EQ(std::vector<int>(t.off.begin(), t.off.begin() + static_cast<long>(e.targets.size())), want_e.off);
        EXPECT_EQ(used(t), want_e.map);
    }
}

TEST(CouplingTables, MorePairsThanTheMapHoldsStop) {
    struct Case {
        std::vector<int> targets, sources;
        int capacity;
        const char* message;
    };
    // A target of several sources and one of a single source each name their
    // own check.
    const Case cases[] = {{{1, 1}, {1, 1}, 2, "Program error: 8"}, {{1, 2}, {1, 2}, 1, "Program error: 6"}};
    for (const Case& c : cases) {
        const vesk_test::StopOutcome s = run_captured([&] { table(c.targets, c.sources, c.capacity); });
        ASSERT_TRUE(s.stopped) << c.message;
        EXPECT_EQ(s.status, 99);
        EXPECT_NE(s.out.find(c.message), std::string::npos) << s.out;
    }
}

TEST(CouplingTables, FindIdGivesTheRunOfEqualIds) {
    const int list[] = {1, 2, 2, 3};
    int pos = 1, first = 0, last = 0;
    // pos is both the place where the search starts, counted from 1, and the place where the next
    // one can go on. The 2s stand at 2 to 3, so pos moves to 4, just past them.
    DRIVER_MODULE::FINDID(list, 4, 2, pos, first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(pos, 4);
    // The call before moved pos, so it is set back. An id that is not found gives -1 for both ends
    // and leaves pos where it was.
    pos = 1;
    DRIVER_MODULE::FINDID(list, 4, 4, pos, first, last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(pos, 1);
}

}  // namespace
