// What the layer-flow packages show other packages of their cells: each
// answers from the record of the view's grid, whichever record is current,
// and takes the arrays it keeps for some layers only at the layer's slice.
#include <gtest/gtest.h>

#include "grid_fixture.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "gwf2huf7.hpp"
#include "gwf2huf7_internal.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2lpf7_internal.hpp"
#include "layer_cells.hpp"

namespace {

// Two columns of 10 by 5 (cells of 50), one row.
constexpr double kArea = 50.0;

// Fills a three-dimensional array with 100 * slice + column.
void fill_slices(vesk::Array<float, 3>& a, int ncol, int nslice) {
    a.allocate(ncol, 1, nslice);
    for (int s = 1; s <= nslice; ++s) {
        for (int c = 1; c <= ncol; ++c) a(c, 1, s) = 100.0f * s + c;
    }
}

// Block-centred layers of the four types: the conductivity along rows is
// kept for types 1 and 3 (slices 1 and 2), the secondary storage for types
// 2 and 3 (slices 1 and 2); layers of types 0 and 1 take their specific
// yield from the primary storage.
TEST(LayerCells, BlockCentredCellsReadTheSliceOfTheirLayerType) {
    gridtest::MemoryGrid grid(2, 1, 4, 10.0, 5.0);
    GWFBCFMODULE::GWFBCFMODULE_DATA* saved = GWFBCFMODULE::g;
    auto& B = gwf2bcf7::detail::fresh_grid(2);
    B.LAYCODE.allocate(4);
    for (int k = 1; k <= 4; ++k) B.LAYCODE(k) = k - 1;
    B.TRPY.allocate(4);
    for (int k = 1; k <= 4; ++k) B.TRPY(k) = 0.25 * k;
    fill_slices(B.HKROW, 2, 2);
    fill_slices(B.SCSEC, 2, 2);
    fill_slices(B.SC1, 2, 4);
    for (float& v : B.SC1) v += 0.5f;
    B.IWETTING = 1;
    fill_slices(B.CONDVWET, 2, 3);
    // Another grid's record is current: the view reads grid 2's.
    auto& other = gwf2bcf7::detail::fresh_grid(1);
    other.LAYCODE.allocate(4);
    other.LAYCODE.fill(0);
    const layer_cells::Cells F = GWF2BCF7CELLS(2);
    EXPECT_EQ(GWFBCFMODULE::g, &other);
    EXPECT_EQ(F.flow, layer_cells::Flow::Bcf);
    struct Case {
        int k;
        float hk;
        double sy;
    };
    for (const Case e : {Case{1, 0.0f, 100.5 + 2}, Case{2, 102.0f, 200.5 + 2}, Case{3, 0.0f, 102.0},
                         Case{4, 202.0f, 202.0}}) {
        SCOPED_TRACE(e.k);
        EXPECT_EQ(F.layer_type(e.k), e.k - 1);
        EXPECT_EQ(F.hk(2, 1, e.k), e.hk);
        EXPECT_EQ(F.anisotropy(2, 1, e.k), 0.25 * e.k);
        double sy = -1.0;
        ASSERT_TRUE(F.specific_yield(2, 1, e.k, sy));
        EXPECT_DOUBLE_EQ(sy, e.sy / kArea);
        EXPECT_EQ(F.vk(2, 1, e.k), 0.0f);
    }
    EXPECT_EQ(F.storage(1, 1, 3), 301.5f);
    EXPECT_TRUE(F.keeps_vertical_conductance());
    EXPECT_EQ(F.vertical_conductance(1, 1, 3), 301.0f);
    // A steady model keeps no storage: no specific yield.
    B.SC1.allocate(1, 1, 1);
    B.SCSEC.allocate(1, 1, 1);
    double sy = -1.0;
    EXPECT_FALSE(F.specific_yield(1, 1, 1, sy));
    EXPECT_FALSE(F.specific_yield(1, 1, 4, sy));
    B.IWETTING = 0;
    EXPECT_FALSE(F.keeps_vertical_conductance());
    GWF2BCF7DA(1);
    GWF2BCF7DA(2);
    GWFBCFMODULE::g = saved;
}

// Layer-property layers: a confined one with its own anisotropy and a
// vertical conductivity, a convertible one (the first, slice 1) whose
// anisotropy is an array and whose vertical array holds the ratio of
// horizontal to vertical conductivity.
TEST(LayerCells, LayerPropertyCellsTakeTheirLayersOptions) {
    gridtest::MemoryGrid grid(2, 1, 2, 10.0, 5.0);
    GWFLPFMODULE::GWFLPFMODULE_DATA* saved = GWFLPFMODULE::g;
    auto& L = gwf2lpf7::detail::fresh_grid(2);
    L.LAYTYP.allocate(2);
    L.LAYTYP(1) = 0;
    L.LAYTYP(2) = 1;
    L.CHANI.allocate(2);
    L.CHANI(1) = 2.0f;
    L.CHANI(2) = -1.0f;
    L.LAYVKA.allocate(2);
    L.LAYVKA(1) = 0;
    L.LAYVKA(2) = 1;
    fill_slices(L.HK, 2, 2);
    fill_slices(L.VKA, 2, 2);
    for (float& v : L.VKA) v = v / 100.0f;
    fill_slices(L.HANI, 2, 1);
    fill_slices(L.SY, 2, 1);
    fill_slices(L.SS, 2, 2);
    fill_slices(L.VKCB, 2, 1);
    auto& other = gwf2lpf7::detail::fresh_grid(1);
    other.LAYTYP.allocate(2);
    other.LAYTYP.fill(0);
    const layer_cells::Cells F = GWF2LPF7CELLS(2);
    EXPECT_EQ(GWFLPFMODULE::g, &other);
    EXPECT_EQ(F.flow, layer_cells::Flow::Lpf);
    EXPECT_EQ(F.hk(1, 1, 2), 201.0f);
    EXPECT_EQ(F.anisotropy(1, 1, 1), 2.0);
    EXPECT_EQ(F.anisotropy(2, 1, 2), 102.0);
    EXPECT_EQ(F.vk(1, 1, 1), L.VKA(1, 1, 1));
    EXPECT_EQ(F.vk(1, 1, 2), L.HK(1, 1, 2) / L.VKA(1, 1, 2));
    double sy = -1.0;
    EXPECT_FALSE(F.specific_yield(1, 1, 1, sy)) << "a confined layer keeps no specific yield";
    ASSERT_TRUE(F.specific_yield(2, 1, 2, sy));
    EXPECT_DOUBLE_EQ(sy, 102.0 / kArea);
    EXPECT_EQ(F.storage(2, 1, 2), 202.0f);
    EXPECT_EQ(F.bed_vk(1, 1, 1), 101.0f);
    EXPECT_FALSE(F.keeps_vertical_conductance());
    GWF2LPF7DA(1);
    GWF2LPF7DA(2);
    GWFLPFMODULE::g = saved;
}

// Hydrogeologic units: the column's specific yield whatever the layer, not
// divided by the area; no anisotropy where the units give no conductivity
// along rows; the vertical value the units keep per cell and the last
// unit's vertical flag as they stand.
TEST(LayerCells, HydrogeologicUnitCellsShowTheUnitsValues) {
    gridtest::MemoryGrid grid(2, 1, 2, 10.0, 5.0);
    GWFHUFMODULE::GWFHUFMODULE_DATA* saved = GWFHUFMODULE::g;
    auto& H = gwf2huf7::detail::fresh_grid(2);
    H.NHGU = 2;
    H.HUFVANI.allocate(2);
    H.HUFVANI(1) = 0.0f;
    H.HUFVANI(2) = 5.0f;
    H.LTHUF.allocate(2);
    H.LTHUF(1) = 1;
    H.LTHUF(2) = 0;
    fill_slices(H.HUFHK, 2, 2);
    H.HUFHK(1, 1, 2) = 0.0f;
    fill_slices(H.HUFKCOL, 2, 2);
    fill_slices(H.HUFVK, 2, 2);
    fill_slices(H.HUFSC1, 2, 2);
    H.HUFSYTOP.allocate(2, 1);
    H.HUFSYTOP(2, 1) = 0.15f;
    auto& other = gwf2huf7::detail::fresh_grid(1);
    other.NHGU = 1;
    const layer_cells::Cells F = GWF2HUF7CELLS(2);
    EXPECT_EQ(GWFHUFMODULE::g, &other);
    EXPECT_EQ(F.flow, layer_cells::Flow::Huf);
    EXPECT_EQ(F.layer_type(1), 1);
    EXPECT_EQ(F.anisotropy(2, 1, 1), 102.0 / 102.0);
    EXPECT_EQ(F.anisotropy(1, 1, 2), 0.0);
    for (int k = 1; k <= 2; ++k) {
        double sy = -1.0;
        ASSERT_TRUE(F.specific_yield(2, 1, k, sy));
        EXPECT_EQ(sy, static_cast<double>(0.15f));
    }
    EXPECT_EQ(F.vertical_resistance(2, 1, 2), 202.0f);
    EXPECT_EQ(F.last_unit_vani(), 5.0f);
    EXPECT_EQ(F.storage(1, 1, 1), 101.0f);
    GWF2HUF7DA(1);
    GWF2HUF7DA(2);
    GWFHUFMODULE::g = saved;
}

}  // namespace
