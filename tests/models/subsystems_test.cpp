// River and drain subsystems in the cell-by-cell budget file, in the full
// and in the compact form. The river heads stay below the riverbed bottoms,
// so every reach leaks exactly C (stage - bottom), a value known to the bit;
// the drain rates follow from the saved heads. The expected files are built
// here record by record and must equal the written files byte for byte:
// labels with the subsystem number in characters 14-16, one record (or
// compact list) per subsystem, entries grouped by subsystem, the reach on an
// inactive cell written with rate 0 in the compact list only, and the
// auxiliary names and values.
#include <cstring>

#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr int kSubsystemsNcol = 9;

// Unformatted sequential records as the program writes them.
class Writer {
public:
    Writer& i32(std::int32_t v) { return raw(&v, 4); }
    Writer& f32(float v) { return raw(&v, 4); }
    Writer& text(const std::string& s) { return raw(s.data(), s.size()); }
    // Closes the record begun at the last end().
    void end() {
        const auto n = static_cast<std::uint32_t>(rec_.size());
        out_.append(reinterpret_cast<const char*>(&n), 4).append(rec_).append(reinterpret_cast<const char*>(&n), 4);
        rec_.clear();
    }
    const std::string& bytes() const { return out_; }

private:
    Writer& raw(const void* p, std::size_t n) {
        rec_.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string rec_, out_;
};

struct Entry {
    int col;
    float rate;
    std::vector<float> aux;
};

struct Subsystem {
    std::string label;
    std::vector<Entry> entries;  // active and inactive cells alike
};

std::string pad16(const std::string& s) { return s + std::string(16 - s.size(), ' '); }

TEST(SubsystemBudgets, FullAndCompactRecordsHoldOneTermPerSubsystem) {
    const RunResult full = run_case("subsystems", "full.nam");
    ASSERT_EQ(full.status, 0) << full.console;
    // The second run shares the scratch folder; its files have names of their own.
    const RunResult compact = run_in(full.dir, "compact.nam");
    ASSERT_EQ(compact.status, 0) << compact.console;

    // Drain rates from the saved heads: C (elevation - h).
    const auto heads = read_heads(full.dir / "full.hds");
    ASSERT_EQ(heads.size(), 1u);
    struct Drain {
        int col;
        float elev, cond;
    };
    const Drain drains[] = {{6, 10.0f, 1.0f}, {7, 12.0f, 3.0f}, {8, 8.0f, 1.0f}};
    const auto terms = read_budget_file(full.dir / "full.cbc");
    ASSERT_EQ(terms.size(), 4u);
    float drain_rate[kSubsystemsNcol + 1] = {};
    for (const Drain& d : drains) {
        const BudgetTerm& t = terms[d.col == 6 ? 0 : 1];
        drain_rate[d.col] = t.at(d.col);
        EXPECT_NEAR(t.at(d.col), d.cond * (d.elev - heads[0].at(d.col)), 2e-5) << "drain in column " << d.col;
        EXPECT_LT(t.at(d.col), 0.0f);
    }
    for (int j = 1; j <= 3; ++j) EXPECT_LT(heads[0].at(j), 1.0f) << "river heads must stay below the bottoms";

    const std::vector<Subsystem> subsystems = {
        {"       DRAINS  1", {{6, drain_rate[6], {1.0f}}}},
        {"       DRAINS  2", {{7, drain_rate[7], {2.0f}}, {8, drain_rate[8], {2.0f}}}},
        {"RIV LEAKAGE    1", {{1, 2.0f * (5.0f - 3.0f), {1.0f, 0.25f}}, {2, 1.5f * (4.0f - 2.0f), {1.0f, 0.5f}}}},
        {"RIV LEAKAGE    2", {{3, 0.5f * (6.0f - 1.0f), {2.0f, 0.75f}}, {5, 0.0f, {2.0f, 1.0f}}}},
    };
    const std::vector<std::string> drain_aux = {"DSUB"};
    const std::vector<std::string> river_aux = {"SUB", "CONC"};

    Writer fw;
    Writer cw;
    for (const Subsystem& s : subsystems) {
        const bool river = s.label[0] == 'R';
        fw.i32(1).i32(1).text(s.label).i32(kSubsystemsNcol).i32(1).i32(1).end();
        std::vector<float> grid(kSubsystemsNcol, 0.0f);
        for (const Entry& e : s.entries) {
            if (e.col != 5) grid[static_cast<std::size_t>(e.col - 1)] = e.rate;
        }
        for (float v : grid) fw.f32(v);
        fw.end();

        const auto& aux = river ? river_aux : drain_aux;
        cw.i32(1).i32(1).text(s.label).i32(kSubsystemsNcol).i32(1).i32(-1).end();
        cw.i32(5).f32(1.0f).f32(1.0f).f32(1.0f).end();
        cw.i32(static_cast<std::int32_t>(aux.size()) + 1).end();
        for (const std::string& a : aux) cw.text(pad16(a));
        cw.end();
        cw.i32(static_cast<std::int32_t>(s.entries.size())).end();
        for (const Entry& e : s.entries) {
            cw.i32(e.col).f32(e.rate);
            for (float a : e.aux) cw.f32(a);
            cw.end();
        }
    }
    EXPECT_TRUE(full.text("full.cbc") == fw.bytes()) << "full budget file differs";
    EXPECT_TRUE(compact.text("compact.cbc") == cw.bytes()) << "compact budget file differs";

    // One budget-table entry per package, whatever the number of subsystems.
    for (const RunResult* r : {&full, &compact}) {
        const std::string lst = r == &full ? "full.lst" : "compact.lst";
        const auto tables = read_budget_tables(r->dir / lst);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].in.at("RIVER LEAKAGE"), 9.5, 1e-4);
        EXPECT_NEAR(tables[0].out.at("DRAINS"), -(drain_rate[6] + drain_rate[7] + drain_rate[8]), 1e-3);
        EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    }
}

}  // namespace
