// The shared formulate and budget loops of the list packages, driven through
// their own interface with grid data built here and small terms: active
// cells, entries out of service, receivers of a return flow, subsystems and
// the three saving modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bnd_pkg_fixture.hpp"
#include "gwf2bnd_loop.hpp"

namespace {

using bndtest::cellno;
using bndtest::compact_term;
using bndtest::full_term;
using budget_file::read_records;

constexpr int kBndLoopLst = 61;
constexpr int kBndLoopCbc = 62;
const std::string kBndLoopLabel = "      TEST TERMS";

// Values of an entry: 1-3 the cell, 4 conductance, 5 outside head, 6 an
// auxiliary value (used by the receiver terms as the receiver's column in
// row 1 of layer 1; 0 for none), 7 the returned rate, 8 the stored rate.
constexpr int kNcol = 8;

// Flow through a conductance to an outside head.
struct HeadTerm {
    const vesk::Array<float, 2>& list;
    bnd::Coef coef(int l, double) const { return {list(4, l), list(4, l) * list(5, l)}; }
    double rate(int l, double h) const {
        return static_cast<double>(list(4, l) * list(5, l)) - static_cast<double>(list(4, l)) * h;
    }
};

// Every rate counts as outflow.
struct OutflowTerm : HeadTerm {
    static constexpr bool kOutflowOnly = true;
};

// A negative conductance takes the entry out of service.
struct ServiceTerm : HeadTerm {
    bool out_of_service(int l) const { return list(4, l) < 0.0f; }
};

// Half of what leaves a cell (head above the outside head) returns to a
// receiver.
struct ReturnTerm : HeadTerm {
    bool receiver(int l, bnd::Cell& c) const {
        const int j = bnd::cell_index(list(6, l));
        if (j == 0) return false;
        c = {1, 1, j};
        return true;
    }
    bool returned_rhs(int l, double h, float& rhs) const {
        if (h <= static_cast<double>(list(5, l))) return false;
        rhs = 0.5f * list(4, l) * (static_cast<float>(h) - list(5, l));
        return true;
    }
    float returned_rate(int l, double h) const {
        if (h <= static_cast<double>(list(5, l))) return 0.0f;
        return static_cast<float>(-0.5 * rate(l, h));
    }
};

struct Entry {
    int k, i, j;
    float cond, head, aux;
};

class ListLoop : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    ListLoop() : vesk_test::ScratchDir("vesk_bndloop") {}

    void SetUp() override {
        G.NUMCOL = 3;
        G.NUMROW = 2;
        G.NLAY = 2;
        G.NCELLS = 12;
        G.IOUT = kBndLoopLst;
        G.IBOUND.allocate(3, 2, 2);
        G.IBOUND.fill(1);
        G.HNEW.allocate(3, 2, 2);
        G.HNEW.fill(5.0);
        G.HCOEF.allocate(3, 2, 2);
        G.HCOEF.fill(0.0f);
        G.RSIDE.allocate(3, 2, 2);
        G.RSIDE.fill(0.0f);
        G.BUFCEL.allocate(3, 2, 2);
        G.BUFCEL.fill(-7.0);  // left over from an earlier user
        B.BUDVAL.allocate(4, GWFBASMODULE::NBUDMAX);
        B.BUDVAL.fill(0.0f);
        B.BUDNAM.allocate(GWFBASMODULE::NBUDMAX);
        B.NBUDENT = 1;
        B.DELT = 2.0f;
        B.TPERIOD = 2.0f;
        B.TOTIM = 2.0f;
        fio::OpenSpec lst;
        lst.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kBndLoopLst, path("loop.lst"), lst), 0);
        fio::OpenSpec cbc;
        cbc.status = fio::Status::Replace;
        cbc.form = fio::Form::Unformatted;
        ASSERT_EQ(fio::open(kBndLoopCbc, path("loop.cbc"), cbc), 0);
    }
    void TearDown() override { fio::close_all(); }

    void entries(const std::vector<Entry>& es) {
        list.allocate(kNcol, static_cast<int>(es.size()) + 1);
        list.fill(99.0f);  // stale rates of an earlier budget
        int l = 0;
        for (const Entry& e : es) {
            ++l;
            list(1, l) = static_cast<float>(e.k);
            list(2, l) = static_cast<float>(e.i);
            list(3, l) = static_cast<float>(e.j);
            list(4, l) = e.cond;
            list(5, l) = e.head;
            list(6, l) = e.aux;
        }
        nact = l;
    }

    bnd::ListState state(int ibud) { return {list, ibud, kNcol, nact, aux, 1, 6}; }

    template <class Term>
    void budget(int ibud, int icbcfl, const bnd::Subsystems* subs = nullptr) {
        B.ICBCFL = icbcfl;
        const bnd::ListState s = state(ibud);
        bnd::budget(G, B, kWords, s, Term{list}, 3, 2, subs);
    }

    std::vector<budget_file::Record> records() {
        fio::flush_all();
        return read_records(path("loop.cbc"));
    }
    std::vector<std::string> listing() {
        fio::flush_all();
        return vesk_test::read_lines(path("loop.lst"));
    }

    const bnd::BudgetWords kWords{kBndLoopLabel, "TERM", "   RATE ", "ListLoop"};
    GLOBAL::GLOBAL_DATA G;
    GWFBASMODULE::GWFBASMODULE_DATA B;
    vesk::Array<float, 2> list;
    int nact = 0;
    std::vector<std::string> aux{"AUXVALUE        "};
};

TEST_F(ListLoop, FormulateAddsTheTermsOfEntriesOnActiveCellsInService) {
    entries({{1, 1, 1, 2.0f, 10.0f, 0.0f},
             {1, 1, 1, 1.0f, 4.0f, 0.0f},     // second entry on the same cell adds to it
             {1, 2, 2, 3.0f, 1.0f, 0.0f},     // inactive cell
             {2, 1, 3, -4.0f, 1.0f, 0.0f}});  // out of service
    G.IBOUND(2, 2, 1) = -1;
    bnd::formulate(G, list, nact, ServiceTerm{list});
    EXPECT_EQ(G.HCOEF(1, 1, 1), -3.0f);
    EXPECT_EQ(G.RSIDE(1, 1, 1), -24.0f);
    EXPECT_EQ(G.HCOEF(2, 2, 1), 0.0f);
    EXPECT_EQ(G.RSIDE(2, 2, 1), 0.0f);
    EXPECT_EQ(G.HCOEF(3, 1, 2), 0.0f);
    EXPECT_EQ(G.RSIDE(3, 1, 2), 0.0f);
    // Only the first nact entries take part.
    G.HCOEF.fill(0.0f);
    bnd::formulate(G, list, 1, ServiceTerm{list});
    EXPECT_EQ(G.HCOEF(1, 1, 1), -2.0f);
}

TEST_F(ListLoop, FormulateGivesReceiversTheirShareWhileTheyAreActive) {
    // Heads 5: the entries on (1,1,1) and (1,2,1) drain to outside head 1.
    entries({{1, 2, 1, 2.0f, 1.0f, 3.0f},    // receiver (1,1,3)
             {1, 2, 2, 2.0f, 1.0f, 2.0f},    // receiver (1,1,2) inactive
             {1, 2, 3, 2.0f, 9.0f, 3.0f}});  // head below the outside head: no return
    G.IBOUND(2, 1, 1) = 0;
    bnd::formulate(G, list, nact, ReturnTerm{list});
    EXPECT_EQ(G.RSIDE(3, 1, 1), -4.0f);
    EXPECT_EQ(G.RSIDE(2, 1, 1), 0.0f);
    EXPECT_EQ(G.HCOEF(3, 1, 1), 0.0f);
    EXPECT_EQ(G.RSIDE(1, 2, 1), -2.0f);
    EXPECT_EQ(G.HCOEF(1, 2, 1), -2.0f);
}

TEST_F(ListLoop, BudgetSumsStoresGathersAndMakesOneEntry) {
    struct Case {
        const char* name;
        bool outflow_only;
        float ratin;
        float ratout;
    };
    const Case cases[] = {{"in and out", false, 10.0f, 4.0f}, {"outflow only", true, 0.0f, -6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entries({{1, 1, 1, 2.0f, 10.0f, 0.0f},   // q = 20 - 10 = 10
                 {1, 1, 2, 1.0f, 1.0f, 0.0f},    // q = 1 - 5 = -4
                 {2, 2, 3, 1.0f, 1.0f, 0.0f}});  // inactive: 0
        G.IBOUND(3, 2, 2) = 0;
        B.NBUDENT = 1;
        B.BUDVAL.fill(0.0f);
        G.BUFCEL.fill(7.0);
        if (c.outflow_only) {
            budget<OutflowTerm>(0, 1);
        } else {
            budget<HeadTerm>(0, 1);
        }
        EXPECT_EQ(list(kNcol, 1), 10.0f);
        EXPECT_EQ(list(kNcol, 2), -4.0f);
        EXPECT_EQ(list(kNcol, 3), 0.0f);
        // A term without receivers leaves the value before the rate alone.
        EXPECT_EQ(list(kNcol - 1, 1), 99.0f);
        // Without a full record the cell terms are not gathered: the
        // buffer is left as it was found.
        for (const double v : G.BUFCEL) EXPECT_EQ(v, 7.0);
        EXPECT_EQ(B.NBUDENT, 2);
        EXPECT_EQ(B.BUDNAM(1), kBndLoopLabel);
        EXPECT_FLOAT_EQ(B.BUDVAL(3, 1), c.ratin);
        EXPECT_FLOAT_EQ(B.BUDVAL(4, 1), c.ratout);
        EXPECT_FLOAT_EQ(B.BUDVAL(1, 1), 2.0f * c.ratin);
        EXPECT_FLOAT_EQ(B.BUDVAL(2, 1), 2.0f * c.ratout);
        // No cell-by-cell flag: nothing is saved or printed.
        EXPECT_TRUE(records().empty());
    }
    // The cell terms were given back.
    EXPECT_EQ(G.work.holders.holder(scratch::Name::CellTerms), nullptr);
}

TEST_F(ListLoop, SubsystemsGiveOneFullRecordEachAndOneBudgetEntry) {
    entries({{1, 1, 1, 2.0f, 10.0f, 0.0f}, {1, 1, 2, 1.0f, 1.0f, 0.0f}, {1, 1, 1, 1.0f, 6.0f, 0.0f}});
    vesk::Array<int, 2> index;
    index.allocate(3, 2);
    index(1, 1) = 1;
    index(1, 2) = 2;
    index(2, 1) = 0;  // a number no entry carries
    index(2, 2) = 0;
    index(3, 1) = 3;
    index(3, 2) = 3;
    vesk::Array<int, 1> ids;
    ids.allocate(3);
    ids(1) = 1;
    ids(2) = 2;
    ids(3) = 3;
    const bnd::Subsystems subs{3, &index, &ids, "TEST"};
    budget<HeadTerm>(kBndLoopCbc, 1, &subs);

    const auto recs = records();
    std::size_t pos = 0;
    const bndtest::FullTerm t1 = full_term(recs, pos);
    const bndtest::FullTerm t2 = full_term(recs, pos);
    const bndtest::FullTerm t3 = full_term(recs, pos);
    EXPECT_EQ(pos, recs.size());
    EXPECT_EQ(t1.label, "TEST           1");
    EXPECT_EQ(t2.label, "TEST           2");
    EXPECT_EQ(t3.label, "TEST           3");
    EXPECT_EQ(t1.at(1, 1, 1), 10.0f);
    EXPECT_EQ(t1.at(2, 1, 1), -4.0f);
    for (float v : t2.values) EXPECT_EQ(v, 0.0f);
    // Each subsystem starts from clear cell terms.
    EXPECT_EQ(t3.at(1, 1, 1), 1.0f);
    EXPECT_EQ(t3.at(2, 1, 1), 0.0f);
    EXPECT_EQ(B.NBUDENT, 2);
    EXPECT_EQ(B.BUDNAM(1), kBndLoopLabel);
    EXPECT_FLOAT_EQ(B.BUDVAL(3, 1), 11.0f);
    EXPECT_FLOAT_EQ(B.BUDVAL(4, 1), 4.0f);

    // Without a prefix every subsystem takes the budget label.
    fio::close(kBndLoopCbc);
    fio::OpenSpec cbc;
    cbc.status = fio::Status::Replace;
    cbc.form = fio::Form::Unformatted;
    ASSERT_EQ(fio::open(kBndLoopCbc, path("loop.cbc"), cbc), 0);
    const bnd::Subsystems plain{1, &index, &ids, ""};
    budget<HeadTerm>(kBndLoopCbc, 1, &plain);
    const auto again = records();
    pos = 0;
    EXPECT_EQ(full_term(again, pos).label, kBndLoopLabel);
}

TEST_F(ListLoop, AnEmptyListSavesByItsShape) {
    // (subsystems, ICBCFL, records written)
    struct Case {
        bool subsystems;
        int icbcfl;
        std::size_t nrecords;
    };
    // One list: a compact header announcing 0 entries (header, type record,
    // value count, names, entry count), no full record. With subsystems:
    // nothing.
    const Case cases[] = {{false, 2, 5}, {false, 1, 0}, {true, 2, 0}, {true, 1, 0}};
    vesk::Array<int, 2> index;
    index.allocate(1, 2);
    index.fill(0);
    vesk::Array<int, 1> ids;
    ids.allocate(1);
    ids(1) = 1;
    const bnd::Subsystems subs{1, &index, &ids, ""};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.subsystems) + " " + std::to_string(c.icbcfl));
        fio::close(kBndLoopCbc);
        fio::OpenSpec cbc;
        cbc.status = fio::Status::Replace;
        cbc.form = fio::Form::Unformatted;
        ASSERT_EQ(fio::open(kBndLoopCbc, path("loop.cbc"), cbc), 0);
        entries({});
        B.NBUDENT = 1;
        B.ISVAUX = 1;
        budget<HeadTerm>(kBndLoopCbc, c.icbcfl, c.subsystems ? &subs : nullptr);
        const auto recs = records();
        EXPECT_EQ(recs.size(), c.nrecords);
        if (c.nrecords > 0) {
            std::size_t pos = 0;
            const bndtest::CompactTerm t = compact_term(recs, pos);
            EXPECT_EQ(t.label, kBndLoopLabel);
            EXPECT_TRUE(t.entries.empty());
        }
        EXPECT_EQ(B.NBUDENT, 2);
        EXPECT_EQ(B.BUDVAL(3, 1), 0.0f);
        EXPECT_EQ(B.BUDVAL(4, 1), 0.0f);
    }
}

TEST_F(ListLoop, CompactHeaderCountsTheRecordsThatFollow) {
    entries({{1, 1, 1, 2.0f, 10.0f, 0.0f},    // in service, no receiver
             {1, 2, 1, -1.0f, 1.0f, 0.0f},    // out of service: no record
             {1, 2, 2, 2.0f, 1.0f, 3.0f}});   // receiver (1,1,3)
    G.IBOUND(1, 1, 1) = -1;                   // written with rate 0
    B.ISVAUX = 1;
    struct Both : ServiceTerm {
        bool receiver(int l, bnd::Cell& c) const { return ReturnTerm{list}.receiver(l, c); }
        bool returned_rhs(int l, double h, float& rhs) const { return ReturnTerm{list}.returned_rhs(l, h, rhs); }
        float returned_rate(int l, double h) const { return ReturnTerm{list}.returned_rate(l, h); }
    };
    budget<Both>(kBndLoopCbc, 2);
    const auto recs = records();
    std::size_t pos = 0;
    const bndtest::CompactTerm t = compact_term(recs, pos);
    EXPECT_EQ(pos, recs.size());
    ASSERT_EQ(t.entries.size(), 3u);
    EXPECT_EQ(t.entries[0].cell, cellno(1, 1, 1));
    EXPECT_EQ(t.entries[0].q, 0.0f);
    EXPECT_EQ(t.entries[1].cell, cellno(2, 2, 1));
    EXPECT_EQ(t.entries[1].q, -8.0f);
    EXPECT_EQ(t.entries[2].cell, cellno(3, 1, 1));
    EXPECT_EQ(t.entries[2].q, 4.0f);
    EXPECT_EQ(t.entries[2].aux, std::vector<float>{3.0f});
    // The entry out of service stores rate 0, not an earlier budget's.
    EXPECT_EQ(list(kNcol, 2), 0.0f);
    EXPECT_EQ(list(kNcol, 3), -8.0f);
    EXPECT_EQ(list(kNcol - 1, 3), 4.0f);
    EXPECT_FLOAT_EQ(B.BUDVAL(3, 1), 4.0f);
    EXPECT_FLOAT_EQ(B.BUDVAL(4, 1), 8.0f);

    // An inactive receiver is neither counted nor written.
    G.IBOUND(3, 1, 1) = 0;
    fio::close(kBndLoopCbc);
    fio::OpenSpec cbc;
    cbc.status = fio::Status::Replace;
    cbc.form = fio::Form::Unformatted;
    ASSERT_EQ(fio::open(kBndLoopCbc, path("loop.cbc"), cbc), 0);
    budget<Both>(kBndLoopCbc, 2);
    const auto again = records();
    pos = 0;
    EXPECT_EQ(compact_term(again, pos).entries.size(), 2u);
    EXPECT_EQ(pos, again.size());
    EXPECT_EQ(list(kNcol - 1, 3), 0.0f);
}

TEST_F(ListLoop, ListModePrintsOneHeadingAndTheActiveEntries) {
    entries({{1, 1, 1, 2.0f, 10.0f, 0.0f}, {1, 1, 2, 1.0f, 1.0f, 3.0f}, {1, 2, 3, 1.0f, 1.0f, 0.0f}});
    G.IBOUND(3, 2, 1) = 0;
    vesk::Array<int, 2> index;
    index.allocate(2, 2);
    index(1, 1) = 1;
    index(1, 2) = 1;
    index(2, 1) = 2;
    index(2, 2) = 3;
    vesk::Array<int, 1> ids;
    ids.allocate(2);
    ids(1) = 1;
    ids(2) = 2;
    const bnd::Subsystems subs{2, &index, &ids, "TEST"};
    budget<ReturnTerm>(-1, 1, &subs);
    const std::vector<std::string> lines = listing();
    const std::vector<std::string> expect = {
        "",
        " " + kBndLoopLabel + "   PERIOD    2   STEP   3",
        " TERM      1   LAYER   1   ROW     1   COL     1   RATE     10.0000    ",
        " TERM      2   LAYER   1   ROW     1   COL     2   RATE    -4.00000    ",
        " TERM      2 RETURN:  LAYER   1   ROW     1   COL     3   RATE     2.00000    ",
    };
    EXPECT_EQ(lines, expect);
    EXPECT_TRUE(records().empty());
}

// A term that names its cells, as the exchange elements do: entry l takes a
// fixed flux (Entry::cond) whatever the head; a negative Entry::head takes
// it out of service.
struct NamedCellTerm {
    const std::vector<Entry>& es;
    const Entry& at(int l) const { return es[static_cast<std::size_t>(l - 1)]; }
    bool out_of_service(int l) const { return at(l).head < 0.0f; }
    bnd::Cell cell(int l) const { return {at(l).k, at(l).i, at(l).j}; }
    double rate(int l, double) const { return static_cast<double>(at(l).cond); }
};

// The same with each cell also given as its offset in the grid arrays.
struct OffsetCellTerm : NamedCellTerm {
    const GLOBAL::GLOBAL_DATA& G;
    vesk::index_t offset(int l) const { return &G.IBOUND(at(l).j, at(l).i, at(l).k) - G.IBOUND.data(); }
};

TEST_F(ListLoop, CellBudgetSumsTheOwnCellsAndSavesEveryCellOnlyWhenAsked) {
    const std::vector<Entry> es = {{1, 1, 1, 10.0f, 0.0f, 0.0f},
                                   {1, 1, 1, -4.0f, 0.0f, 0.0f},   // same cell: its sum is 6
                                   {2, 2, 3, 3.0f, 0.0f, 0.0f},    // column 3: overlap of a box of columns 1-2
                                   {1, 2, 2, 5.0f, 0.0f, 0.0f},    // inactive cell
                                   {2, 1, 2, 7.0f, -1.0f, 0.0f}};  // out of service
    struct Case {
        bool offsets;
        bool whole;  // the process owns the whole grid, else columns 1-2
        int ibud;
        int icbcfl;
    };
    const Case cases[] = {{false, true, kBndLoopCbc, 1}, {true, true, kBndLoopCbc, 1}, {false, false, kBndLoopCbc, 1},
                          {true, false, kBndLoopCbc, 1}, {true, true, kBndLoopCbc, 0},  {true, false, 0, 1},
                          {false, false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offsets) + " " + std::to_string(c.whole) + " " + std::to_string(c.ibud) + " " +
                     std::to_string(c.icbcfl));
        fio::close(kBndLoopCbc);
        fio::OpenSpec cbc;
        cbc.status = fio::Status::Replace;
        cbc.form = fio::Form::Unformatted;
        ASSERT_EQ(fio::open(kBndLoopCbc, path("loop.cbc"), cbc), 0);
        G.IBOUND.fill(1);
        G.IBOUND(2, 2, 1) = 0;
        G.OWNC2 = c.whole ? G.NUMCOL : 2;
        G.BUFCEL.fill(7.0);
        B.NBUDENT = 1;
        B.BUDVAL.fill(0.0f);
        B.ICBCFL = c.icbcfl;
        const int n = static_cast<int>(es.size());
        if (c.offsets) {
            bnd::budget_cells(G, B, kBndLoopLabel, c.ibud, n, OffsetCellTerm{{es}, G}, 3, 2, "ListLoop");
        } else {
            bnd::budget_cells(G, B, kBndLoopLabel, c.ibud, n, NamedCellTerm{es}, 3, 2, "ListLoop");
        }
        ASSERT_EQ(B.NBUDENT, 2);
        EXPECT_EQ(B.BUDNAM(1), kBndLoopLabel);
        EXPECT_EQ(B.BUDVAL(3, 1), c.whole ? 13.0f : 10.0f);
        EXPECT_EQ(B.BUDVAL(4, 1), 4.0f);
        const auto recs = records();
        if (c.ibud > 0 && c.icbcfl != 0) {
            // Every cell's terms, overlap cells too; cells without any are 0.
            std::size_t pos = 0;
            const bndtest::FullTerm t = full_term(recs, pos);
            EXPECT_EQ(pos, recs.size());
            EXPECT_EQ(t.label, kBndLoopLabel);
            for (int k = 1; k <= 2; ++k) {
                for (int i = 1; i <= 2; ++i) {
                    for (int j = 1; j <= 3; ++j) {
                        const float want = j == 1 && i == 1 && k == 1 ? 6.0f : j == 3 && i == 2 && k == 2 ? 3.0f : 0.0f;
                        EXPECT_EQ(t.at(j, i, k), want) << j << " " << i << " " << k;
                    }
                }
            }
        } else {
            // Nothing saved: the cell terms are not gathered at all.
            EXPECT_TRUE(recs.empty());
            for (const double v : G.BUFCEL) EXPECT_EQ(v, 7.0);
        }
        EXPECT_EQ(G.work.holders.holder(scratch::Name::CellTerms), nullptr);
    }
}

}  // namespace
