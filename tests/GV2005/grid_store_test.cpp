// Per-grid records: a grid's record survives switching, release frees it
// everywhere, records made elsewhere are kept without being owned, and grid
// numbers outside the table stop the run.
#include <gtest/gtest.h>

#include "grid_store.hpp"
#include "vesk_stop.hpp"

namespace {

struct Rec {
    int value = 0;
};

TEST(GridStore, RecordsFollowTheGridThroughSwitching) {
    Rec* current = nullptr;
    grid_store::GridStore<Rec> store(current);
    store.fresh(1).value = 1;
    store.fresh().value = 2;  // not yet any grid's
    EXPECT_FALSE(store.held(2));
    store.save(2);
    store.point(1);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->value, 1);
    store.point(2);
    EXPECT_EQ(current->value, 2);
    EXPECT_EQ(store.find(1)->value, 1);
    store.point(3);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(store.find(0), nullptr);
    EXPECT_EQ(store.find(grid_store::kMaxGrid + 1), nullptr);
}

TEST(GridStore, ReleaseForgetsTheRecordUnderEveryGridAndAsCurrent) {
    Rec* current = nullptr;
    grid_store::GridStore<Rec> store(current);
    store.fresh(1).value = 7;
    store.save(4);  // the same record under a second grid
    store.release(1);
    EXPECT_FALSE(store.held(1));
    EXPECT_FALSE(store.held(4));
    EXPECT_EQ(current, nullptr);
    // A fresh record of a grid replaces the old one.
    store.fresh(2).value = 3;
    store.fresh(2);
    store.point(2);
    EXPECT_EQ(current->value, 0);  // a new, empty record
}

TEST(GridStore, ForeignRecordIsRecordedNotOwned) {
    Rec* current = nullptr;
    grid_store::GridStore<Rec> store(current);
    Rec mine{42};
    current = &mine;
    store.save(5);
    current = nullptr;
    store.point(5);
    EXPECT_EQ(current, &mine);
    store.release(5);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(mine.value, 42);  // still there: the store never owned it
}

TEST(GridStore, GridNumberOutsideTheTableStops) {
    Rec* current = nullptr;
    grid_store::GridStore<Rec> store(current);
    for (int igrid : {0, -1, grid_store::kMaxGrid + 1}) {
        try {
            store.save(igrid);
            ADD_FAILURE() << igrid;
        } catch (const vesk::VeskStop& e) {
            EXPECT_EQ(e.status(), 1);
            EXPECT_NE(std::string(e.what()).find("Grid number " + std::to_string(igrid)), std::string::npos);
        }
    }
}

}  // namespace
