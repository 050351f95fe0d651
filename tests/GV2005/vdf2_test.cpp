// The equation of state and the two head forms of variable-density flow.
#include <gtest/gtest.h>

#include <array>

#include "grid_fixture.hpp"
#include "vdf2.hpp"
#include "vdfmodule.hpp"

namespace {

// Densities of the linear equation of state, computed in single precision
// with the slope nearest to 1.316.
TEST(VariableDensityState, DensityFromConcentration) {
    VDFMODULE::VDFMODULE_DATA V;
    V.IEOSSP.allocate(1);
    V.EOSSLP.allocate(1);
    V.EOSCREF.allocate(1);
    V.IEOSSP(1) = 1;
    V.EOSSLP(1) = 1.316f;
    V.EOSCREF(1) = 0.0f;
    VDFMODULE::VDFMODULE_DATA* saved = VDFMODULE::g;
    VDFMODULE::g = &V;
    struct Case {
        float conc;
        float rho;
    };
    const std::array<Case, 4> cases{{{0.0f, 1000.0f}, {17.5f, 1023.03f}, {35.0f, 1046.06f}, {19.0f, 1025.004f}}};
    for (const Case& c : cases) {
        EXPECT_NEAR(CALCDENS(1, 1, 1, std::span<const float>(&c.conc, 1)), c.rho, 1e-3) << c.conc;
    }
    // The slope is the single-precision number, not the decimal one.
    const float c = 35.0f;
    EXPECT_EQ(CALCDENS(1, 1, 1, std::span<const float>(&c, 1)), 1000.0f + 35.0f * 1.31599998f);
    VDFMODULE::g = saved;
}

// FEHEAD = rho h / 1000 - (rho - 1000) / 1000 z and its inverse SALTHEAD.
TEST(VariableDensityState, HeadForms) {
    struct Case {
        double h;
        float rho, z;
        double fresh;
    };
    const std::array<Case, 4> cases{{{10.0, 1025.0f, -50.0f, 11.5},
                                     {10.0, 1025.0f, -20.0f, 10.75},
                                     {10.0, 1025.0f, 0.0f, 10.25},
                                     {3.0, 1000.0f, -7.0f, 3.0}}};
    for (const Case& c : cases) {
        EXPECT_NEAR(VDFMODULE::FEHEAD(c.h, c.rho, c.z, 1000.0f), c.fresh, 1e-5) << c.rho << " " << c.z;
        EXPECT_NEAR(VDFMODULE::SALTHEAD(c.fresh, c.rho, c.z, 1000.0f), c.h, 1e-5) << c.rho << " " << c.z;
    }
}

// The buoyancy term of a face between two rows (or two columns) 10 and 30
// m wide, densities 1000 and 1025, centres at 5 and 2 m, conductance 1,
// equal heads: the face density weighs each cell by its own half width,
// (15 x 1025 + 5 x 1000) / 20 = 1018.75, and what leaves one cell enters
// the other, (1018.75 - 1000) / 1000 x 3 m x 1000 = 56.25 each way.
TEST(VariableDensityFlow, FaceBetweenCellsOfUnequalWidthWeighsEachByItsHalfWidth) {
    for (const bool along_row : {false, true}) {
        SCOPED_TRACE(along_row ? "two columns" : "two rows");
        const int nc = along_row ? 2 : 1, nr = along_row ? 1 : 2;
        gridtest::MemoryGrid grid{nc, nr, 1};
        auto& w = along_row ? grid.G.DELR : grid.G.DELC;
        w(1) = 10.0;
        w(2) = 30.0;
        (along_row ? grid.G.CONDR : grid.G.CONDC)(1, 1, 1) = 1.0f;
        VDFMODULE::VDFMODULE_DATA V;
        for (auto* a : {&V.DENSE, &V.ZCELL, &V.DCR, &V.DCC, &V.DCV}) a->allocate(nc, nr, 1);
        const int j2 = along_row ? 2 : 1, i2 = along_row ? 1 : 2;
        V.DENSE(1, 1, 1) = 1000.0f;
        V.DENSE(j2, i2, 1) = 1025.0f;
        V.ZCELL(1, 1, 1) = 5.0f;
        V.ZCELL(j2, i2, 1) = 2.0f;
        VDFMODULE::VDFMODULE_DATA* saved = VDFMODULE::g;
        VDFMODULE::g = &V;
        VDF2FM(0, 1, 0);
        VDFMODULE::g = saved;
        EXPECT_NEAR(grid.G.RSIDE(1, 1, 1), 56.25f, 1e-3f);
        EXPECT_NEAR(grid.G.RSIDE(j2, i2, 1), -56.25f, 1e-3f);
    }
}

// The density-weighted conductance of a face takes the density of the
// water that moves through it. Two rows (or columns) 10 and 30 m wide of
// cells 100 m long the other way, densities 1000 and 1025, centres at 5 and
// 2 m, conductance 1 and a head 0.045 higher in the second: the head
// difference alone would carry the second cell's water into the first, but
// the buoyancy at the face density (15 x 1025 + 5 x 1000) / 20 = 1018.75,
// 18.75 / 1000 x -3 m = -0.05625, turns the flow round, so the fresh water
// moves and the face takes 1 x 1000. A face density from the other
// direction's widths (1012.5, buoyancy -0.0375) or from the two widths
// swapped (1006.25) leaves the flow as the heads drive it, and 1025.
TEST(VariableDensityFlow, AFaceConductanceTakesTheDensityOfTheWaterThatMoves) {
    for (const bool along_row : {false, true}) {
        SCOPED_TRACE(along_row ? "two columns" : "two rows");
        gridtest::MemoryGrid grid{2, 2, 1};
        auto& w = along_row ? grid.G.DELR : grid.G.DELC;
        auto& l = along_row ? grid.G.DELC : grid.G.DELR;
        w(1) = 10.0;
        w(2) = 30.0;
        l.fill(100.0);
        const int j2 = along_row ? 2 : 1, i2 = along_row ? 1 : 2;
        // Only the two cells of the face take part.
        grid.G.IBOUND.fill(0);
        grid.G.IBOUND(1, 1, 1) = 1;
        grid.G.IBOUND(j2, i2, 1) = 1;
        (along_row ? grid.G.CONDR : grid.G.CONDC)(1, 1, 1) = 1.0f;
        grid.G.HNEW(j2, i2, 1) = 0.045;
        VDFMODULE::VDFMODULE_DATA V;
        for (auto* a : {&V.DENSE, &V.ZCELL, &V.DCR, &V.DCC, &V.DCV}) a->allocate(2, 2, 1);
        V.DENSE.fill(1000.0f);
        V.DENSE(j2, i2, 1) = 1025.0f;
        V.ZCELL(1, 1, 1) = 5.0f;
        V.ZCELL(j2, i2, 1) = 2.0f;
        VDFMODULE::VDFMODULE_DATA* saved = VDFMODULE::g;
        VDFMODULE::g = &V;
        VDF2FM(0, 1, 0);
        VDFMODULE::g = saved;
        EXPECT_FLOAT_EQ((along_row ? V.DCR : V.DCC)(1, 1, 1), 1000.0f);
        // With the heads alone driving it the saline water moves.
        grid.G.HNEW(j2, i2, 1) = 0.1;
        VDFMODULE::g = &V;
        VDF2FM(0, 1, 0);
        VDFMODULE::g = saved;
        EXPECT_FLOAT_EQ((along_row ? V.DCR : V.DCC)(1, 1, 1), 1025.0f);
    }
}

// The equation of state about a reference concentration other than 0.
TEST(VariableDensityState, DensityAboutAReferenceConcentration) {
    VDFMODULE::VDFMODULE_DATA V;
    V.IEOSSP.allocate(1);
    V.EOSSLP.allocate(1);
    V.EOSCREF.allocate(1);
    V.IEOSSP(1) = 1;
    V.EOSSLP(1) = 0.5f;
    V.EOSCREF(1) = 10.0f;
    VDFMODULE::VDFMODULE_DATA* saved = VDFMODULE::g;
    VDFMODULE::g = &V;
    const float c = 30.0f;
    EXPECT_NEAR(CALCDENS(1, 1, 1, std::span<const float>(&c, 1)), 1000.0f + (30.0f - 10.0f) * 0.5f, 1e-3f);
    VDFMODULE::g = saved;
}

}  // namespace
