// Named work arrays: a lease records its holder and gives the array back,
// checking builds refuse a second holder, and each array has the shape its
// users need.
#include <gtest/gtest.h>

#include "gwf2bas7zor.hpp"
#include "scratch.hpp"
#include "vesk_stop.hpp"

namespace {

GLOBAL::GLOBAL_DATA& grid(GLOBAL::GLOBAL_DATA& G, int nc, int nr, int nl) {
    G.NUMCOL = nc;
    G.NUMROW = nr;
    G.NLAY = nl;
    G.NCELLS = nc * nr * nl;
    G.BUFCEL.allocate(nc, nr, nl);
    return G;
}

TEST(Scratch, LeaseHoldsTheNameUntilItEnds) {
    GLOBAL::GLOBAL_DATA G;
    grid(G, 3, 2, 1);
    {
        const auto terms = GLOBAL::take_cell_terms(G, "budget A");
        EXPECT_EQ(&*terms, &G.BUFCEL);
        EXPECT_STREQ(G.work.holders.holder(scratch::Name::CellTerms), "budget A");
        // Other names stay free.
        EXPECT_EQ(G.work.holders.holder(scratch::Name::SaturatedThickness), nullptr);
    }
    EXPECT_EQ(G.work.holders.holder(scratch::Name::CellTerms), nullptr);
    // Taken again after it was given back: no complaint.
    const auto again = GLOBAL::take_cell_terms(G, "budget B");
    EXPECT_STREQ(G.work.holders.holder(scratch::Name::CellTerms), "budget B");
}

#ifdef VESK_BOUNDS_CHECK
TEST(Scratch, SecondHolderStopsNamingBoth) {
    GLOBAL::GLOBAL_DATA G;
    grid(G, 2, 2, 1);
    const auto first = GLOBAL::take_thickness(G, "SGWF2BCF7H");
    try {
        const auto second = GLOBAL::take_thickness(G, "other user");
        ADD_FAILURE() << "second holder accepted";
    } catch (const vesk::VeskStop& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("saturated thickness"), std::string::npos) << msg;
        EXPECT_NE(msg.find("SGWF2BCF7H"), std::string::npos) << msg;
        EXPECT_NE(msg.find("other user"), std::string::npos) << msg;
    }
}
#endif

TEST(Scratch, ResidualsAreClearedAndSizedToTheCells) {
    GLOBAL::GLOBAL_DATA G;
    grid(G, 4, 3, 2);
    {
        auto r = GLOBAL::take_residual(G, "solver");
        ASSERT_EQ(r->size(), 24);
        (*r)(5) = 3.5f;
    }
    auto r = GLOBAL::take_residual(G, "solver");
    for (const float v : *r) EXPECT_EQ(v, 0.0f);
    // The residuals never share storage with the cell terms.
    EXPECT_NE(static_cast<const void*>(r->data()), static_cast<const void*>(G.BUFCEL.data()));
}

TEST(Scratch, ThicknessesKeepTheirValuesBetweenLeasesAndFollowTheGrid) {
    GLOBAL::GLOBAL_DATA G;
    grid(G, 2, 2, 2);
    {
        auto t = GLOBAL::take_thickness(G, "writer");
        (*t)(2, 1, 2) = 6.0;
    }
    {
        const auto t = GLOBAL::take_thickness(G, "reader");
        EXPECT_EQ((*t)(2, 1, 2), 6.0);
    }
    grid(G, 3, 1, 1);
    const auto t = GLOBAL::take_thickness(G, "other grid shape");
    EXPECT_EQ(t->extent(1), 3);
    EXPECT_EQ(t->extent(3), 1);
}

}  // namespace
