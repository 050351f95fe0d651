// The crop registries: allocation with retries, store and recall of a unit,
// save and restore, the state record and the parameters per vegetation
// type.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crop_growth.hpp"
#include "crop_units.hpp"
#include "cropreg.hpp"
#include "vesk_test_support.hpp"

namespace {

using vdx::CropArray;
using vdx::CropRef;
using vdx::CropRegistry;
namespace kno = vdx::kvar_no;
namespace ino = vdx::indkvar_no;

class CropRegistryTest : public ::testing::Test {
protected:
    CropRegistryTest() { crop_test::clear_crop_units(); }
    ~CropRegistryTest() override {
        vdx::crop_alloc_fault = nullptr;
        crop_test::clear_crop_units();
    }
    // Registries for `slots` crop slots, one per unit, every one allocated
    // with the IND run on.
    static void allocate(int slots, int nx, int ioind = 1) {
        std::vector<int> units(static_cast<std::size_t>(slots));
        for (int k = 1; k <= slots; ++k) units[static_cast<std::size_t>(k - 1)] = k;
        crop_test::set_crop_units({2}, units, nx);
        int ierr = 0;
        vdx::CORVALINDKVARDIM(ioind, slots, nx, ierr);
        vdx::CORVALKVARSAVDIM(slots, nx, ierr);
        vdx::CORVALINDKVARSAVDIM(ioind, slots, nx, ierr);
    }
};

int allocated_count(const CropRegistry& r) {
    int n = 0;
    for (const CropArray& a : r.a) n += a.allocated ? 1 : 0;
    return n;
}

// Every working variable set to a value of its kind that no registry
// starts with.
void fill_working(vdx::CORVALCURVAR_T& c) {
    for (const vdx::KvarRow& r : vdx::kvar_rows()) {
        if (r.work == nullptr) continue;
        const CropRef w = r.work(c);
        for (int i = 0; i < w.n; ++i) {
            switch (w.kind) {
            case CropRef::D: static_cast<double*>(w.p)[i] = 7.25 + r.k; break;
            case CropRef::I: static_cast<int*>(w.p)[i] = 7 + r.k; break;
            case CropRef::L: static_cast<bool*>(w.p)[i] = true; break;
            case CropRef::T: *static_cast<std::string*>(w.p) = "undefined  "; break;
            default: break;
            }
        }
    }
    c.leafclass_count_act = c.leafclass_count_pot = 5;
}

// The registries count as the crop model's tables say: 182 and 86 arrays,
// saved copies of all but the two relative transpirations, a store that
// writes 169 arrays, a recall that reads 170, an IND store and recall that
// move 84, and a state record of 351 + 9 nxlvage_dim values.
TEST_F(CropRegistryTest, RegistriesHaveTheirCounts) {
    allocate(2, 10);
    EXPECT_EQ(allocated_count(vdx::corvalkvar()), 182);
    EXPECT_EQ(allocated_count(vdx::corvalindkvar()), 86);
    EXPECT_EQ(allocated_count(vdx::corvalkvar_sav()), 181);
    EXPECT_EQ(allocated_count(vdx::corvalindkvar_sav()), 85);
    EXPECT_FALSE(vdx::corvalkvar_sav()(kno::Trel).allocated);
    EXPECT_FALSE(vdx::corvalindkvar_sav()(ino::Trel_ind).allocated);

    // The store: every array whose slot-1 column changed from a value that
    // no store writes.
    for (CropRegistry* r : {&vdx::corvalkvar(), &vdx::corvalindkvar()})
        for (CropArray& a : r->a) {
            a.fill_words(0x5A5A5A5Au);
            std::fill(a.t.begin(), a.t.end(), std::string(11, 'z'));
        }
    CropRegistry before = vdx::corvalkvar(), ind_before = vdx::corvalindkvar();
    fill_working(vdx::corvalcurvar());
    vdx::CORVALKVARSTO(1, 10);
    vdx::CORVALINDKVARSTO(1, 10);
    auto changed = [](const CropRegistry& a, const CropRegistry& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.a.size(); ++i) n += (a.a[i].words() != b.a[i].words() || a.a[i].t != b.a[i].t) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(changed(before, vdx::corvalkvar()), 169);
    EXPECT_EQ(changed(ind_before, vdx::corvalindkvar()), 84);
    // Slot 2 was not touched.
    for (std::size_t i = 0; i < before.a.size(); ++i) {
        const CropArray& a = vdx::corvalkvar().a[i];
        if (a.has_words()) {
            EXPECT_EQ(a.w[a.at(2)], before.a[i].w[before.a[i].at(2)]) << "array " << i + 1;
        }
    }

    // The recall: every working variable that a value of the registry
    // reaches.
    for (const vdx::KvarRow& r : vdx::kvar_rows()) {
        CropArray& a = vdx::corvalkvar()(r.k);
        const std::uint32_t v = r.type == vdx::CropElem::R ? std::bit_cast<std::uint32_t>(3.5f) : 3u;
        a.fill_words(v);
    }
    vdx::corvalkvar()(18).set_i(1, 4);  // leaf class counts
    vdx::corvalkvar()(21).set_i(1, 4);
    vdx::corvalkvar()(54).set_i(1, 3);  // a grassland sequence
    vdx::corvalkvar()(55).set_i(1, 3);
    vdx::corvalcurvar() = vdx::CORVALCURVAR_T{};
    vdx::CORVALKVARRCL(1, 10);
    int recalled = 0;
    for (const vdx::KvarRow& r : vdx::kvar_rows()) {
        if (r.work == nullptr) continue;
        const CropRef w = r.work(vdx::corvalcurvar());
        bool got = false;
        if (w.kind == CropRef::D) got = static_cast<double*>(w.p)[0] == 3.5;
        if (w.kind == CropRef::I) got = static_cast<int*>(w.p)[0] != 0;
        if (w.kind == CropRef::L) got = static_cast<bool*>(w.p)[0];
        if (w.kind == CropRef::T) got = true;  // the text arrays hold blanks, as the working text does
        recalled += got ? 1 : 0;
    }
    EXPECT_EQ(recalled, 170);

    EXPECT_EQ(vdx::crop_record_values(10), 441);
    EXPECT_EQ(vdx::crop_record_values(0), 351);
    EXPECT_EQ(vdx::crop_record_values(150), 351 + 9 * 150);
    EXPECT_EQ(vdx::vgvar_rows().size(), 201u);
    int own = 0;
    for (const vdx::ParRow& r : vdx::vgvar_rows()) own += r.n <= 194 ? 1 : 0;
    EXPECT_EQ(own, 194);
}

// Each value of a unit's state goes to its own element of its own array in
// the unit's slot, and comes back from there into its own variable, in both
// registries: the slots of the neighbouring units and the neighbouring
// variables of the working state keep their own.
TEST_F(CropRegistryTest, EveryValueMovesBetweenItsOwnVariableAndItsOwnElement) {
    allocate(3, 10);
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    struct Move {
        const vdx::KvarRow* row;
        CropArray* a;
        CropRef w;
    };
    // Only a value of its own in every element shows a value that went to a
    // neighbour's place: the element j of row k holds k * 100 + j + base.
    auto value = [](const Move& m, int j, int base) { return m.row->k * 100 + j + base; };
    auto moves = [&](bool ind, bool store) {
        std::vector<Move> v;
        for (const vdx::KvarRow& r : vdx::kvar_rows()) {
            if (r.work == nullptr || r.shape == vdx::CropShape::LEAF) continue;
            const bool moved = ind ? r.ind_copied : (store ? r.stored : r.recalled);
            if (!moved) continue;
            const CropRef w = r.work(c);
            if (w.kind == CropRef::T) continue;
            v.push_back({&r, ind ? &vdx::corvalindkvar()(r.ind) : &vdx::corvalkvar()(r.k), w});
        }
        return v;
    };
    for (const bool ind : {false, true})
        for (const int s : {2, 3}) {
            SCOPED_TRACE(std::string(ind ? "IND" : "unit") + " registry, slot " + std::to_string(s));
            c = vdx::CORVALCURVAR_T{};
            const std::vector<Move> stores = moves(ind, true);
            for (const Move& m : stores)
                for (int j = 0; j < m.w.n; ++j) {
                    const int x = value(m, j, s);
                    if (m.w.kind == CropRef::D) static_cast<double*>(m.w.p)[j] = x + 0.5;
                    if (m.w.kind == CropRef::I) static_cast<int*>(m.w.p)[j] = x;
                    if (m.w.kind == CropRef::L) static_cast<bool*>(m.w.p)[j] = x % 2 == 0;
                }
            c.leafclass_count_act = c.leafclass_count_pot = 3;
            if (ind) vdx::CORVALINDKVARSTO(s, 10);
            else vdx::CORVALKVARSTO(s, 10);
            for (const Move& m : stores) {
                if (m.w.p == &c.leafclass_count_act || m.w.p == &c.leafclass_count_pot) continue;
                for (int j = 0; j < m.w.n; ++j) {
                    const int x = value(m, j, s);
                    const int row = j + 1;
                    if (m.w.kind == CropRef::D) {
                        EXPECT_EQ(m.a->r(s, row), x + 0.5f) << m.row->name << " " << j;
                    }
                    if (m.w.kind == CropRef::I) {
                        EXPECT_EQ(m.a->i(s, row), x) << m.row->name << " " << j;
                    }
                    if (m.w.kind == CropRef::L) {
                        EXPECT_EQ(m.a->l(s, row), x % 2 == 0) << m.row->name << " " << j;
                    }
                }
            }

            const std::vector<Move> recalls = moves(ind, false);
            for (const Move& m : recalls)
                for (int j = 0; j < m.w.n; ++j) {
                    const int x = value(m, j, 50 + s);
                    if (m.w.kind == CropRef::D) m.a->set_r(s, x + 0.25f, j + 1);
                    if (m.w.kind == CropRef::I) m.a->set_i(s, x, j + 1);
                    if (m.w.kind == CropRef::L) m.a->set_l(s, x % 2 == 0, j + 1);
                }
            // The leaf class counts: 18 and 21, the IND twin 17.
            for (CropArray* a : ind ? std::vector<CropArray*>{&vdx::corvalindkvar()(17)}
                                    : std::vector<CropArray*>{&vdx::corvalkvar()(18), &vdx::corvalkvar()(21)})
                a->set_i(s, 3);
            c = vdx::CORVALCURVAR_T{};
            if (ind) vdx::CORVALINDKVARRCL(s, 10);
            else vdx::CORVALKVARRCL(s, 10);
            for (const Move& m : recalls) {
                if (m.w.p == &c.leafclass_count_act || m.w.p == &c.leafclass_count_pot) continue;
                for (int j = 0; j < m.w.n; ++j) {
                    const int x = value(m, j, 50 + s);
                    if (m.w.kind == CropRef::D) {
                        EXPECT_EQ(static_cast<double*>(m.w.p)[j], x + 0.25) << m.row->name << " " << j;
                    }
                    if (m.w.kind == CropRef::I) {
                        EXPECT_EQ(static_cast<int*>(m.w.p)[j], x) << m.row->name << " " << j;
                    }
                    if (m.w.kind == CropRef::L) {
                        EXPECT_EQ(static_cast<bool*>(m.w.p)[j], x % 2 == 0) << m.row->name << " " << j;
                    }
                }
            }
        }
}

// Each allocation routine announces its tries; a failed allocation starts
// the try again from the first array, and ten failures give up with the
// status of the last one.
TEST_F(CropRegistryTest, AllocationRetriesAndGivesUpAfterTenTries) {
    static int calls = 0;
    struct Case {
        const char* what;
        int (*fault)(const char*, int);
        std::vector<std::string> cycles;
        bool ok;
    };
    const Case cases[] = {
        {"first try", nullptr, {"1"}, true},
        {"fifth array of the first try",
         [](const char*, int n) { return n == 5 && ++calls == 1 ? 41 : 0; }, {"1", "2"}, true},
        {"nine failures",
         [](const char*, int n) { return n == 1 && ++calls <= 9 ? 41 : 0; },
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, true},
        {"every try", [](const char*, int) { return 41; },
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls = 0;
        vdx::corvalkvar() = CropRegistry{};
        vdx::crop_alloc_fault = c.fault;
        int ierr = -5;
        const auto r = vesk_test::run_captured([&] { vdx::CORVALKVARDIM(3, 4, ierr); });
        vdx::crop_alloc_fault = nullptr;
        std::vector<std::string> got;
        std::istringstream in(r.out);
        for (std::string l; std::getline(in, l);) {
            const std::string t = " cycle of corvalkvardim=";
            if (l.rfind(t, 0) == 0 && l.find("failed") == std::string::npos) {
                std::string v = l.substr(t.size());
                got.push_back(v.substr(v.find_first_not_of(' ')));
            }
        }
        EXPECT_EQ(got, c.cycles) << r.out;
        if (c.ok) {
            EXPECT_EQ(ierr, 0);
            EXPECT_NE(r.out.find(" allocation and init of corvalkvardim successful"), std::string::npos);
            EXPECT_EQ(allocated_count(vdx::corvalkvar()), 182);
            EXPECT_EQ(vdx::corvalkvar()(kno::daycrop).i(3), -9999);
        } else {
            EXPECT_EQ(ierr, 41);
            EXPECT_NE(r.out.find(" cycle of corvalkvardim failed 10 ten times"), std::string::npos);
            EXPECT_EQ(r.out.find("successful"), std::string::npos);
        }
    }
}

// What every registry holds after its allocation, the arrays left undefined
// by the crop model's own tables at 0; with the IND run off only its two
// reference yields exist.
TEST_F(CropRegistryTest, AllocationGivesTheInitialValues) {
    allocate(2, 3);
    const CropRegistry& k = vdx::corvalkvar();
    EXPECT_EQ(k(kno::daycrop).i(2), -9999);
    EXPECT_EQ(k(kno::dvs).r(2), -9999.0f);
    EXPECT_EQ(k(26).r(1), -999999.0f);  // dhsow
    EXPECT_EQ(k(23).r(1), 0.0f);        // dhprep
    EXPECT_EQ(k(kno::in_crop_period_prev).w[0], 0xFFFFFFFFu);
    EXPECT_FALSE(k(kno::in_crop_period).l(1));
    EXPECT_EQ(k(161).t[1], std::string(11, ' '));  // season_status
    EXPECT_EQ(k(2).w[0], 0u);                        // day_length_photo: left undefined there
    EXPECT_EQ(k(19).rows, 3);                        // a leaf table of nxlvage_dim classes
    EXPECT_EQ(k(3).rows, 7);
    EXPECT_EQ(k(54).rows, 36);
    const CropRegistry& i = vdx::corvalindkvar();
    EXPECT_EQ(i(18).r(1), -999999.0f);  // dhprep_ind
    EXPECT_EQ(i(ino::in_crop_period_prev_ind).w[i(ino::in_crop_period_prev_ind).at(2)], 0xFFFFFFFFu);
    const CropRegistry& s = vdx::corvalkvar_sav();
    EXPECT_EQ(s(23).r(1), -9999.0f);  // the saved dhprep starts otherwise than its registry array
    EXPECT_EQ(s(kno::in_crop_period).w[0], 0u);  // saved copies that only the first save would make exist

    crop_test::clear_crop_units();
    allocate(2, 3, 0);
    const CropRegistry& off = vdx::corvalindkvar();
    for (int n = 1; n <= vdx::kIndKvarCount; ++n) {
        const bool yield = n == ino::wsoindyld || n == ino::wagptind;
        EXPECT_EQ(off(n).allocated, yield) << n;
        EXPECT_EQ(vdx::corvalindkvar_sav()(n).allocated, yield) << n;
    }
    EXPECT_EQ(off(ino::wsoindyld).r(2), 0.0f);
}

// A block laid out anew starts from zero words wherever its arrays start at
// zero, also where the heap hands back the memory of a block just let go.
TEST_F(CropRegistryTest, ANewBlockHoldsNothingOfTheOneBefore) {
    allocate(3, 4);
    std::vector<std::vector<std::uint32_t>> first;
    for (const CropArray& a : vdx::corvalkvar().a) first.push_back(a.words());
    for (CropRegistry* r : {&vdx::corvalkvar(), &vdx::corvalindkvar(), &vdx::corvalvgvar()})
        std::fill(r->block.begin(), r->block.end(), 0xA5A5A5A5u);
    crop_test::clear_crop_units();
    allocate(3, 4);
    const CropRegistry& k = vdx::corvalkvar();
    ASSERT_EQ(k.a.size(), first.size());
    for (std::size_t n = 0; n < first.size(); ++n) EXPECT_EQ(k.a[n].words(), first[n]) << "array " << n + 1;
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(k(2).w[k(2).at(s)], 0u) << s;          // day_length_photo
        EXPECT_EQ(k(23).r(s), 0.0f) << s;                 // dhprep
        for (int row = 1; row <= k(19).rows; ++row) EXPECT_EQ(k(19).w[k(19).at(s, row)], 0u) << s;  // a leaf table
    }
}

// A model without crop units (an empty crop list) makes unit registries of
// no columns: every array is allocated and holds no words, and the next
// allocation for units starts from zero as ever.
TEST_F(CropRegistryTest, RegistriesOfNoCropUnitsHoldNoWords) {
    allocate(0, 10);
    for (const CropRegistry* r : {&vdx::corvalkvar(), &vdx::corvalindkvar()}) {
        EXPECT_TRUE(r->block.empty());
        for (std::size_t n = 0; n < r->a.size(); ++n) {
            const CropArray& a = r->a[n];
            if (!a.allocated) continue;
            EXPECT_EQ(a.cols, 0) << "array " << n + 1;
            EXPECT_FALSE(a.has_words()) << "array " << n + 1;
            EXPECT_TRUE(a.words().empty()) << "array " << n + 1;
        }
    }
    EXPECT_EQ(allocated_count(vdx::corvalkvar()), 182);
    crop_test::clear_crop_units();
    allocate(2, 10);
    const CropRegistry& k = vdx::corvalkvar();
    for (int s = 1; s <= 2; ++s) EXPECT_EQ(k(23).r(s), 0.0f) << s;  // dhprep
}

// A store rounds to single precision and a recall widens exactly; leaf
// classes beyond nxlvage_dim are kept as bin sums and spread back as means.
TEST_F(CropRegistryTest, StoreAndRecallOfAUnit) {
    allocate(1, 150);
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    c.dvs = 0.1;
    c.leafclass_count_pot = 366;
    for (int j = 0; j < 366; ++j) c.leafclass_weight_pot[static_cast<std::size_t>(j)] = j + 1;
    vdx::CORVALKVARSTO(1, 150);
    const CropArray& w = vdx::corvalkvar()(81);  // leaf_class_weight_pot
    EXPECT_EQ(w.r(1, 1), 1.0f + 2.0f + 3.0f);
    EXPECT_EQ(w.r(1, 122), 364.0f + 365.0f + 366.0f);
    for (int j = 123; j <= 150; ++j) EXPECT_EQ(w.r(1, j), 0.0f) << j;
    c = vdx::CORVALCURVAR_T{};
    vdx::CORVALKVARRCL(1, 150);
    EXPECT_EQ(c.dvs, 0.100000001490116119384765625);
    EXPECT_EQ(c.leafclass_count_pot, 366);
    EXPECT_EQ(c.leafclass_weight_pot[0], 2.0);
    EXPECT_EQ(c.leafclass_weight_pot[2], 2.0);
    EXPECT_EQ(c.leafclass_weight_pot[365], 365.0);

    // Seven classes in six bins: width 2, four bins, the last alone.
    allocate(1, 6);
    c = vdx::CORVALCURVAR_T{};
    c.leafclass_count_act = 7;
    for (int j = 0; j < 7; ++j) c.leafclass_sla_act[static_cast<std::size_t>(j)] = 10.0 * (j + 1);
    vdx::CORVALKVARSTO(1, 6);
    const CropArray& s = vdx::corvalkvar()(16);
    const float bins[] = {30.0f, 70.0f, 110.0f, 70.0f, 0.0f, 0.0f};
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(s.r(1, j), bins[j - 1]) << j;
    c = vdx::CORVALCURVAR_T{};
    vdx::CORVALKVARRCL(1, 6);
    const double spread[] = {15, 15, 35, 35, 55, 55, 70, 0};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(c.leafclass_sla_act[static_cast<std::size_t>(j)], spread[j]) << j;

    // The grassland sequences come back only once a unit has one.
    c.SeqGrazMow.fill(2);
    vdx::CORVALKVARRCL(1, 6);
    EXPECT_EQ(c.SeqGrazMow[0], 2);
    vdx::corvalkvar()(54).set_i(1, 1);
    vdx::CORVALKVARRCL(1, 6);
    EXPECT_EQ(c.SeqGrazMow[0], 1);
    EXPECT_EQ(c.SeqGrazMow[1], 0);
}

// A bin is the sum of its classes from 0 in single precision, and a recalled
// class its bin's mean, whether a bin holds one class or several: -0 sums
// to +0, a class of a double rounds once, and the rounding of the bin count
// (from 256 classes on a bin count in single precision can come out one
// above the classes) adds a bin of 0 and spreads nothing more. Entries past
// the classes in use are never summed.
TEST_F(CropRegistryTest, LeafBinsAreTheSumsOfTheirClassesAtAnyWidth) {
    struct Case {
        int count, nx;
    };
    // The same counts come back at another nxlvage_dim: their bins go by it.
    const Case cases[] = {{1, 6},     {3, 6},     {6, 6},     {7, 6},   {150, 150},
                          {255, 300}, {299, 300}, {366, 150}, {7, 300}, {366, 300}};
    for (const Case& k : cases) {
        allocate(1, k.nx);
        vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
        c = vdx::CORVALCURVAR_T{};
        c.leafclass_count_act = k.count;
        // Past the classes in use: what a longer table left there.
        for (int j = 0; j < 366; ++j)
            c.leafclass_sla_act[static_cast<std::size_t>(j)] = j >= k.count ? 5.0 : j == 0 ? -0.0 : 0.1 * j;
        const int width = static_cast<int>(std::trunc(static_cast<float>(k.count - 1) / static_cast<float>(k.nx) + 1.0f));
        const int bins = static_cast<int>(std::trunc(static_cast<float>(k.count) / static_cast<float>(width) + 0.99999f));
        std::vector<float> sum(static_cast<std::size_t>(bins), 0.0f);
        for (int j = 0; j < k.count; ++j) {
            float& b = sum[static_cast<std::size_t>(j / width)];
            b = static_cast<float>(static_cast<double>(b) + c.leafclass_sla_act[static_cast<std::size_t>(j)]);
        }
        vdx::CORVALKVARSTO(1, k.nx);
        const CropArray& a = vdx::corvalkvar()(16);  // leaf_class_sla_act
        for (int g = 0; g < std::min(bins, k.nx); ++g)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.r(1, g + 1)), std::bit_cast<std::uint32_t>(sum[static_cast<std::size_t>(g)]))
                << k.count << " classes in " << k.nx << ", bin " << g + 1;
        c.leafclass_sla_act.fill(7.0);
        vdx::CORVALKVARRCL(1, k.nx);
        for (int j = 0; j < 366; ++j) {
            const int g = j / width, lo = g * width, hi = std::min(lo + width, k.count);
            const double want =
                j < k.count ? static_cast<double>(sum[static_cast<std::size_t>(g)] / static_cast<float>(hi - lo)) : 0.0;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(c.leafclass_sla_act[static_cast<std::size_t>(j)]),
                      std::bit_cast<std::uint64_t>(want))
                << k.count << " classes in " << k.nx << ", class " << j + 1;
        }
    }
}

// A table that fills its slot's every bin (256 classes and more, one per bin,
// or an exact multiple of its bins) stays within its column: the values
// beside it, the other slot's and the recall are their own.
TEST_F(CropRegistryTest, AFullLeafTableStaysWithinItsColumn) {
    struct Case {
        int count, nx;
    };
    const Case cases[] = {{6, 6}, {150, 150}, {256, 256}, {300, 300}, {366, 366}, {300, 150}, {366, 183}};
    for (const Case& k : cases) {
        allocate(2, k.nx);
        vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
        c = vdx::CORVALCURVAR_T{};
        const CropArray& s = vdx::corvalkvar()(16);  // leaf_class_sla_act
        c.leafclass_count_act = k.count;
        for (int j = 0; j < k.count; ++j) c.leafclass_sla_act[static_cast<std::size_t>(j)] = 2.0 * (j + 1);
        vdx::CORVALKVARSTO(2, k.nx);
        const float first = s.r(2, 1);
        for (int j = 0; j < k.count; ++j) c.leafclass_sla_act[static_cast<std::size_t>(j)] = 3.0 * (j + 1);
        vdx::CORVALKVARSTO(1, k.nx);
        EXPECT_EQ(s.r(2, 1), first) << k.count << " classes in " << k.nx;
        vdx::CORVALKVARRCL(2, k.nx);
        const int width = (k.count + k.nx - 1) / k.nx;
        EXPECT_EQ(c.leafclass_sla_act[0], static_cast<double>(first / static_cast<float>(width)))
            << k.count << " classes in " << k.nx;
    }
}

// Units share the working tables: a unit whose leaf table is shorter than
// the one stored before it, or recalled after a longer one, keeps none of
// the other's classes, neither in its bins nor in the working table.
TEST_F(CropRegistryTest, AShorterLeafTableLeavesNothingOfALongerOne) {
    allocate(2, 6);
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    const CropArray& s = vdx::corvalkvar()(16);  // leaf_class_sla_act
    c.leafclass_count_act = 7;
    for (int j = 0; j < 7; ++j) c.leafclass_sla_act[static_cast<std::size_t>(j)] = 10.0 * (j + 1);
    vdx::CORVALKVARSTO(1, 6);
    vdx::CORVALKVARSTO(2, 6);
    c.leafclass_count_act = 3;
    vdx::CORVALKVARSTO(2, 6);
    const float bins[] = {10.0f, 20.0f, 30.0f, 0.0f, 0.0f, 0.0f};
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(s.r(2, j), bins[j - 1]) << j;
    EXPECT_EQ(s.r(1, 4), 70.0f);  // the other slot keeps its own

    c.leafclass_sla_act.fill(-1.0);
    vdx::CORVALKVARRCL(1, 6);
    EXPECT_EQ(c.leafclass_sla_act[6], 70.0);
    vdx::CORVALKVARRCL(2, 6);
    EXPECT_EQ(c.leafclass_count_act, 3);
    for (int j = 0; j < 366; ++j)
        EXPECT_EQ(c.leafclass_sla_act[static_cast<std::size_t>(j)], j < 3 ? 10.0 * (j + 1) : 0.0) << j;
}

// The actual and the potential crop keep leaf tables of their own lengths:
// every table is stored by its own group's count and recalled with the tail
// past that count cleared, whichever group is longer and in whatever order
// units come, in the registry and in its IND twin.
TEST_F(CropRegistryTest, EachLeafGroupGoesByItsOwnCount) {
    struct Unit {
        int act, pot;
    };
    const Unit units[] = {{7, 3}, {3, 7}, {0, 5}, {5, 0}};
    const int n = static_cast<int>(std::size(units));
    allocate(n, 10);
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    c = vdx::CORVALCURVAR_T{};
    auto act_of = [](int k, int j) { return 1000.0 * k + 10.0 * (j + 1); };
    auto pot_of = [](int k, int j) { return 1000.0 * k + 20.0 * (j + 1) + 0.5; };
    for (int k = 1; k <= n; ++k) {
        const Unit& u = units[k - 1];
        c.leafclass_count_act = u.act;
        c.leafclass_count_pot = u.pot;
        for (int j = 0; j < 366; ++j) {
            const auto i = static_cast<std::size_t>(j);
            c.leafclass_sla_act[i] = c.leafclass_age_act[i] = c.leafclass_weight_act[i] = j < u.act ? act_of(k, j) : 0.0;
            c.leafclass_sla_pot[i] = c.leafclass_age_pot[i] = c.leafclass_weight_pot[i] = j < u.pot ? pot_of(k, j) : 0.0;
        }
        vdx::CORVALKVARSTO(k, 10);
        vdx::CORVALINDKVARSTO(k, 10);
    }
    auto check = [&](const char* what, int k, bool act, const std::array<double, 366>& t) {
        const Unit& u = units[k - 1];
        const int count = act ? u.act : u.pot;
        for (int j = 0; j < 366; ++j)
            ASSERT_EQ(t[static_cast<std::size_t>(j)], j < count ? (act ? act_of(k, j) : pot_of(k, j)) : 0.0)
                << what << " of unit " << k << ", class " << j + 1;
    };
    // Each unit after a longer and a shorter one of either group.
    for (const int k : {1, 2, 3, 4, 1, 4, 2}) {
        vdx::CORVALKVARRCL(k, 10);
        EXPECT_EQ(c.leafclass_count_act, units[k - 1].act);
        EXPECT_EQ(c.leafclass_count_pot, units[k - 1].pot);
        check("sla act", k, true, c.leafclass_sla_act);
        check("age act", k, true, c.leafclass_age_act);
        check("weight act", k, true, c.leafclass_weight_act);
        check("sla pot", k, false, c.leafclass_sla_pot);
        check("age pot", k, false, c.leafclass_age_pot);
        check("weight pot", k, false, c.leafclass_weight_pot);
    }
    for (const int k : {2, 1, 3, 2}) {
        c.leafclass_count_pot = 9;
        c.leafclass_sla_pot.fill(0.0);
        vdx::CORVALINDKVARRCL(k, 10);
        EXPECT_EQ(c.leafclass_count_pot, units[k - 1].pot);
        check("IND sla pot", k, false, c.leafclass_sla_pot);
        check("IND weight pot", k, false, c.leafclass_weight_pot);
    }
}

// Bins past a unit's own table reach its slot not only by a longer store
// of its own: a state record read into it, a restore of the saved copies
// or a write by index put them there too. The next store of a shorter
// table clears them all the same.
TEST_F(CropRegistryTest, AStoreClearsBinsThatCameInOtherwise) {
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    auto store = [&](int count) {
        c.leafclass_count_act = count;
        for (int j = 0; j < count; ++j) c.leafclass_sla_act[static_cast<std::size_t>(j)] = 10.0 * (j + 1);
        vdx::CORVALKVARSTO(1, 6);
    };
    struct Case {
        const char* how;
        std::function<void()> put;
    };
    const Case cases[] = {
        {"a state record", [&] {
             store(6);
             const std::vector<std::uint32_t> rec = vdx::crop_record_of(1, 1, 6);
             store(2);
             vdx::crop_record_into(1, rec, 6);
         }},
        {"a restore", [&] {
             store(6);
             vdx::CORVALKVARSAVSTO(-2);
             store(2);
             vdx::CORVALKVARSAVSTO(-1);
         }},
        {"a write by index", [&] {
             store(2);
             vdx::corvalkvar()(16).set_r(1, 50.0f, 5);
         }},
        // Before the slot's first store: its tables are fresh.
        {"a write by index into a fresh slot", [&] { vdx::corvalkvar()(16).set_r(1, 50.0f, 5); }},
        {"the state record of another slot into a fresh slot", [&] {
             c.leafclass_count_act = 6;
             for (int j = 0; j < 6; ++j) c.leafclass_sla_act[static_cast<std::size_t>(j)] = 10.0 * (j + 1);
             vdx::CORVALKVARSTO(2, 6);
             vdx::crop_record_into(1, vdx::crop_record_of(2, 2, 6), 6);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        allocate(2, 6);
        k.put();
        const CropArray& s = vdx::corvalkvar()(16);  // leaf_class_sla_act
        ASSERT_EQ(s.r(1, 5), 50.0f);
        store(2);
        for (int j = 1; j <= 6; ++j) EXPECT_EQ(s.r(1, j), j <= 2 ? 10.0f * static_cast<float>(j) : 0.0f) << j;
    }
}

// A grazing and mowing sequence is its events up to the last nonzero one,
// zeros inside it included. However a longer sequence reached a slot (a
// store, a state record, a restore, a write by index), a recall hands it
// back whole; the next store of a shorter one leaves nothing of it in the
// slot, and its recall clears whatever the working tables held past it.
TEST_F(CropRegistryTest, ASequenceComesBackWithNothingPastItsEvents) {
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    std::array<int, 36> longer{}, shorter{};
    for (int j = 0; j < 30; ++j) longer[static_cast<std::size_t>(j)] = j == 5 || j == 17 ? 0 : 1 + j % 3;
    shorter[0] = 1;
    shorter[3] = 2;
    auto store = [&](int k, const std::array<int, 36>& seq) {
        c.SeqGrazMow = c.SeqGrazMowCur = seq;
        vdx::CORVALKVARSTO(k, 6);
    };
    auto recall = [&](int k) {
        c.SeqGrazMow.fill(3);
        c.SeqGrazMowCur.fill(3);
        vdx::CORVALKVARRCL(k, 6);
    };
    auto words = [](int no) {
        std::array<int, 36> v{};
        for (int j = 1; j <= 36; ++j) v[static_cast<std::size_t>(j - 1)] = vdx::corvalkvar()(no).i(1, j);
        return v;
    };
    struct Case {
        const char* how;
        std::function<void()> put;
    };
    const Case cases[] = {
        {"a store", [&] { store(1, longer); }},
        {"a state record", [&] {
             store(1, longer);
             const std::vector<std::uint32_t> rec = vdx::crop_record_of(1, 1, 6);
             store(1, shorter);
             vdx::crop_record_into(1, rec, 6);
         }},
        {"a restore", [&] {
             store(1, longer);
             vdx::CORVALKVARSAVSTO(-2);
             store(1, shorter);
             vdx::CORVALKVARSAVSTO(-1);
         }},
        {"a write by index", [&] {
             store(1, shorter);
             for (const int no : {54, 55})
                 for (int j = 1; j <= 36; ++j) vdx::corvalkvar()(no).set_i(1, longer[static_cast<std::size_t>(j - 1)], j);
         }},
        {"the state record of another slot into a fresh slot", [&] {
             store(2, longer);
             vdx::crop_record_into(1, vdx::crop_record_of(2, 2, 6), 6);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        allocate(2, 6);
        k.put();
        recall(1);
        EXPECT_EQ(c.SeqGrazMow, longer);
        EXPECT_EQ(c.SeqGrazMowCur, longer);
        store(1, shorter);
        EXPECT_EQ(words(54), shorter);
        EXPECT_EQ(words(55), shorter);
        recall(1);
        EXPECT_EQ(c.SeqGrazMow, shorter);
        EXPECT_EQ(c.SeqGrazMowCur, shorter);
    }
}

// A unit without a crop slot and a leaf class count beyond the 366 days of
// the working tables stop the store and the recall with a message.
TEST_F(CropRegistryTest, StoreAndRecallRefuseWhatTheyCannotHold) {
    crop_test::set_crop_units({2}, {0, 1}, 5);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* says;
    };
    const Case cases[] = {
        {"no slot", [] { vdx::CORVALKVARSTO(1, 5); }, "unit 1 has no crop slot"},
        {"no slot, recall", [] { vdx::CORVALKVARRCL(1, 5); }, "unit 1 has no crop slot"},
        {"too many classes",
         [] {
             vdx::corvalcurvar().leafclass_count_act = 367;
             vdx::CORVALKVARSTO(2, 5);
         },
         "leaf class count 367 outside 0 to 366"},
    };
    for (const Case& c : cases) {
        const auto r = vesk_test::run_captured(c.call);
        EXPECT_TRUE(r.stopped) << c.what;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << r.out;
    }
}

// However a registry lays its slots out, every value of every slot has a
// word of its own: writing each one a different word leaves all of them
// readable, in the registries, their saved copies and a copy of each.
TEST_F(CropRegistryTest, EveryValueOfEverySlotHasAWordOfItsOwn) {
    for (const int slots : {1, 3, 5})
        for (const int nx : {1, 4, 10}) {
            SCOPED_TRACE(std::to_string(slots) + " slots, " + std::to_string(nx) + " leaf bins");
            allocate(slots, nx);
            for (CropRegistry* r : {&vdx::corvalkvar(), &vdx::corvalindkvar(), &vdx::corvalkvar_sav(),
                                    &vdx::corvalindkvar_sav()}) {
                auto each = [&](CropRegistry& reg, auto&& f) {
                    for (std::size_t i = 0; i < reg.a.size(); ++i) {
                        CropArray& a = reg.a[i];
                        for (int c = 1; c <= (a.has_words() ? a.cols : 0); ++c)
                            for (int e = 1; e <= a.rows; ++e)
                                f(a.w[a.at(c, e)], static_cast<std::uint32_t>((i + 1) << 20 | c << 10 | e));
                    }
                };
                each(*r, [](std::uint32_t& w, std::uint32_t v) { w = v; });
                CropRegistry copy = *r;
                for (CropRegistry* x : {r, &copy}) {
                    int wrong = 0;
                    each(*x, [&](std::uint32_t& w, std::uint32_t v) { wrong += w != v ? 1 : 0; });
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
}

// Save, change every array, restore: the registries are back bit for bit
// but for the relative transpirations, which the day writes anew; with the
// IND run off its registry moves only the two reference yields.
TEST_F(CropRegistryTest, SaveAndRestoreBitForBit) {
    for (const int ioind : {1, 0}) {
        SCOPED_TRACE(ioind);
        allocate(3, 4, 1);
        auto mark = [](CropRegistry& r, std::uint32_t salt) {
            for (std::size_t i = 0; i < r.a.size(); ++i) {
                CropArray& a = r.a[i];
                for (int c = 1; c <= (a.has_words() ? a.cols : 0); ++c)
                    for (int e = 1; e <= a.rows; ++e) {
                        const auto j = static_cast<std::size_t>((c - 1) * a.rows + e - 1);
                        a.w[a.at(c, e)] = static_cast<std::uint32_t>(1000 * i + j) ^ salt;
                    }
                for (std::string& t : a.t) t = salt == 0 ? "undefined  " : "changed    ";
            }
        };
        mark(vdx::corvalkvar(), 0);
        mark(vdx::corvalindkvar(), 0);
        const CropRegistry k0 = vdx::corvalkvar(), i0 = vdx::corvalindkvar();
        vdx::CORVALKVARSAVSTO(-2);
        vdx::CORVALINDKVARSAVSTO(-2, ioind);
        mark(vdx::corvalkvar(), 0xABCDu);
        mark(vdx::corvalindkvar(), 0xABCDu);
        const CropRegistry k1 = vdx::corvalkvar(), i1 = vdx::corvalindkvar();
        for (int task : {-1, -1}) {
            vdx::CORVALKVARSAVSTO(task);
            vdx::CORVALINDKVARSAVSTO(task, ioind);
        }
        for (int n = 1; n <= vdx::kKvarCount; ++n) {
            const CropArray& want = n == kno::Trel ? k1(n) : k0(n);
            EXPECT_EQ(vdx::corvalkvar()(n).words(), want.words()) << n;
            EXPECT_EQ(vdx::corvalkvar()(n).t, want.t) << n;
        }
        for (int n = 1; n <= vdx::kIndKvarCount; ++n) {
            const bool moves = n != ino::Trel_ind && (ioind == 1 || n == ino::wsoindyld || n == ino::wagptind);
            EXPECT_EQ(vdx::corvalindkvar()(n).words(), moves ? i0(n).words() : i1(n).words()) << n;
        }
    }
}

// A restore before any save hands the registry the saved copies' initial
// values, among them those of the copies made at allocation.
TEST_F(CropRegistryTest, RestoreBeforeASaveGivesTheSavedInitialValues) {
    allocate(2, 2);
    vdx::corvalkvar()(kno::in_crop_period).set_l(1, true);
    vdx::corvalkvar()(54).set_i(2, 3, 7);
    vdx::CORVALKVARSAVSTO(-1);
    EXPECT_EQ(vdx::corvalkvar()(23).r(2), -9999.0f);  // dhprep
    EXPECT_FALSE(vdx::corvalkvar()(kno::in_crop_period).l(1));
    EXPECT_EQ(vdx::corvalkvar()(54).i(2, 7), 0);
}

// The state record holds the unit's number and every array of both
// registries but three, in its own order, and reads back into the slot.
TEST_F(CropRegistryTest, StateRecordRoundTrip) {
    allocate(2, 10);
    for (CropRegistry* r : {&vdx::corvalkvar(), &vdx::corvalindkvar()})
        for (std::size_t i = 0; i < r->a.size(); ++i)
            for (int c = 1; c <= (r->a[i].has_words() ? r->a[i].cols : 0); ++c)
                for (int e = 1; e <= r->a[i].rows; ++e) {
                    const auto j = static_cast<std::size_t>((c - 1) * r->a[i].rows + e - 1);
                    r->a[i].w[r->a[i].at(c, e)] = static_cast<std::uint32_t>(7 * i + j + 1);
                }
    const std::vector<std::uint32_t> rec = vdx::crop_record_of(2, 1234, 10);
    ASSERT_EQ(rec.size(), 441u);
    EXPECT_EQ(rec[0], 1234u);
    // Field 2 is day_length_photo, field 3 its IND twin, field 4 Trel.
    EXPECT_EQ(rec[1], vdx::corvalkvar()(2).w[vdx::corvalkvar()(2).at(2)]);
    EXPECT_EQ(rec[2], vdx::corvalindkvar()(2).w[vdx::corvalindkvar()(2).at(2)]);
    EXPECT_EQ(rec[3], vdx::corvalkvar()(kno::Trel).w[vdx::corvalkvar()(kno::Trel).at(2)]);
    const CropRegistry k = vdx::corvalkvar(), i = vdx::corvalindkvar();
    allocate(2, 10);
    vdx::crop_record_into(1, rec, 10);
    int same = 0;
    for (std::size_t n = 0; n < k.a.size(); ++n) {
        const CropArray& a = vdx::corvalkvar().a[n];
        if (a.rows == 0 || k.a[n].t.size()) continue;
        bool eq = true;
        for (int e = 1; e <= a.rows; ++e) eq = eq && a.w[a.at(1, e)] == k.a[n].w[k.a[n].at(2, e)];
        same += eq ? 1 : 0;
    }
    EXPECT_EQ(same, 181);  // all but the text
    EXPECT_EQ(vdx::corvalindkvar()(18).r(1), -999999.0f);  // dhprep_ind is not in the record
    EXPECT_EQ(vdx::corvalindkvar()(17).i(1), i(17).i(2));
}

// Parameters per vegetation type: doubles come back as their nearest single
// value, the harvest stage exactly; the grassland arrays move with crop type
// 3 only.
TEST_F(CropRegistryTest, ParametersPerVegetationType) {
    int ierr = 0;
    vdx::CORVALVGVARDIM(3, ierr);
    ASSERT_EQ(ierr, 0);
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    c.rgrlai = 0.1;
    c.dvsharv = 0.1;
    c.cropstart = 0.1f;
    c.mowrest = 700.0;
    c.dmharvest = 4000.0;
    c.rdctb[1] = 0.3;
    vdx::CORVALVGVARSTO(1, 3);
    c = vdx::CORVALCURVAR_T{};
    c.rdctb[1] = 0.7;
    c.mowrest = 1.0;
    vdx::CORVALVGVARSTO(2, 2);

    c = vdx::CORVALCURVAR_T{};
    c.dmharvest = 5.0;
    vdx::CORVALVGVARRCL(1, 3);
    EXPECT_EQ(c.rgrlai, 0.100000001490116119384765625);
    EXPECT_EQ(c.dvsharv, 0.1);
    EXPECT_EQ(c.cropstart, 0.1f);
    EXPECT_EQ(c.mowrest, 700.0);
    EXPECT_EQ(c.dmharvest, 4000.0);
    EXPECT_EQ(c.rdctb[1], static_cast<double>(0.3f));
    EXPECT_EQ(c.croptype, 3);
    EXPECT_EQ(c.icrop, 1);

    c.dmharvest = 5.0;
    vdx::CORVALVGVARRCL(2, 2);
    EXPECT_EQ(c.dmharvest, 5.0);      // a grassland-only value stays as it was
    EXPECT_EQ(c.mowrest, -9999.0);    // never stored for an arable type
    EXPECT_EQ(c.rdctb[1], static_cast<double>(0.7f));  // each type its own root density
    EXPECT_EQ(c.croptype, 2);
    vdx::CORVALVGVARRCL(3, 0);
    EXPECT_EQ(c.rgrlai, -9999.0);  // a type no record named
}

}  // namespace

namespace {

// The records of a crop state file: each framed by its byte count.
std::vector<std::vector<std::uint32_t>> framed_records(const std::string& bytes) {
    std::vector<std::vector<std::uint32_t>> out;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint32_t n = 0, m = 0;
        std::memcpy(&n, bytes.data() + at, 4);
        if (at + 8 + n > bytes.size()) break;
        std::memcpy(&m, bytes.data() + at + 4 + n, 4);
        EXPECT_EQ(m, n) << "record at " << at;
        std::vector<std::uint32_t> rec(n / 4);
        std::memcpy(rec.data(), bytes.data() + at + 4, n);
        out.push_back(std::move(rec));
        at += 8 + n;
    }
    EXPECT_EQ(at, bytes.size());
    return out;
}

}  // namespace

// The crop state file of a save is named after the year that begins, with
// as many digits as that year has; the one of the run's end has no year.
// Each holds one record per crop unit, of 1764 bytes with 10 leaf classes,
// the unit's number first. Without the IND run there is no file.
TEST_F(CropRegistryTest, StateFileIsNamedAfterTheYearThatBegins) {
    vesk_test::ScratchDir scratch("crop_state_file");
    vesk_test::CurrentDir here(scratch.dir());
    allocate(2, 10);
    vdx::CropIArr ek, vg, sel;
    vdx::CropRArr area, manfac;
    ek.allocate(2);
    vg.allocate(2);
    sel.allocate(1);
    area.allocate(2);
    manfac.allocate(2);
    for (int k = 1; k <= 2; ++k) {
        ek(k) = 100 + k;
        vg(k) = 1;
    }
    struct Case {
        int year;
        const char* name;
    };
    for (const Case c : {Case{0, "init_svatvg.out"}, Case{98, "init_svatvg_99.out"}, Case{999, "init_svatvg_1000.out"},
                         Case{2003, "init_svatvg_2004.out"}, Case{9999, "init_svatvg_10000.out"}}) {
        SCOPED_TRACE(c.name);
        int ierr = 0;
        vdx::CORVALPRN(5, 0, 1, c.year, c.year ? 12 : 0, c.year ? 31 : 0, c.year ? 24 : 0, 0, 0, 0.0f, 2, 2, 10, 0, 0, 0,
                       sel, ek, area, manfac, vg, ierr);
        EXPECT_EQ(ierr, 0);
        const auto recs = framed_records(scratch.get(std::string("crv/init/") + c.name));
        ASSERT_EQ(recs.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(recs[k].size() * 4, 1764u);
            EXPECT_EQ(recs[k][0], 101u + k);
        }
    }
    std::filesystem::remove_all(scratch.dir() / "crv");
    int ierr = 0;
    vdx::CORVALPRN(5, 0, 0, 2003, 12, 31, 24, 0, 0, 0.0f, 2, 2, 10, 0, 0, 0, sel, ek, area, manfac, vg, ierr);
    EXPECT_FALSE(std::filesystem::exists(scratch.dir() / "crv" / "init" / "init_svatvg_2004.out"));
}

namespace {

// A task of the crop model that does nothing (7): it stands for any task
// the unsaturated zone runs between two sub-steps.
void crop_task_between() {
    vdx::CropIArr ia;
    vdx::CropRArr ra;
    int ncropunit = 0, nactive = 0, ierr = 0;
    vdx::VGMDLTASK(3, 0, 7, 2001, 1, 1, 0, 0, 0, 1.0f, 380.0f, 2, 2, 0, 0, 0, 0, ia, ia, ra, ra, ra, ra, ra, ra,
                   ra, ra, ra, ra, ra, ra, ra, ia, ra, ra, ia, ra, ra, ra, ra, ra, ra, ra, ra, ra, ra, ra, ra,
                   ncropunit, nactive, ierr);
    EXPECT_EQ(ierr, 0);
}

}  // namespace

// The oxygen steps ask for the maximum root-respiration factor of each crop
// column right after the top system recalled the parameters of the
// column's vegetation type. The factor is that of the column's own type and
// state whatever was recalled or changed before: another type, or a crop
// task that left other values in the working variables.
TEST_F(CropRegistryTest, TheRespirationFactorIsTheTypesWhateverRanBefore) {
    crop_test::set_crop_units({3, 3}, {1, 2});
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    const auto grass = [&c](double q10, double rmr) {
        c = vdx::CORVALCURVAR_T{};
        c.q10 = q10;
        c.rmr = rmr;
        c.rml = 0.03;
        c.rms = 0.015;
        c.cvl = 0.68;
        c.cvs = 0.66;
        c.cvr = 0.69;
        c.rfsetb[1] = c.rfsetb[3] = 1.0;
        c.frtb[1] = c.frtb[3] = 0.3;
        c.fltb[1] = c.fltb[3] = 0.5;
        c.fstb[1] = c.fstb[3] = 0.2;
        for (auto* t : {&c.rfsetb, &c.frtb, &c.fltb, &c.fstb}) (*t)[2] = 366.0;
    };
    grass(2.0, 0.015);
    vdx::CORVALVGVARSTO(1, 3);
    grass(1.5, 0.03);
    vdx::CORVALVGVARSTO(2, 3);
    CropRegistry& r = vdx::corvalkvar();
    for (int s = 1; s <= 2; ++s) {
        r(kno::wrt).set_r(s, 900.0f + 100.0f * s);
        r(kno::wlv).set_r(s, 800.0f);
        r(kno::wst).set_r(s, 500.0f);
        r(kno::gross_assim_act).set_r(s, 150.0f);
        r(kno::daycrop).set_i(s, 0);
        r(kno::daycrop_real).set_r(s, 20.0f);
    }
    const auto factor = [](int vg, int slot) { return vdx::CORVALTOPMAXRESP(vg, slot, 12.0); };
    const auto fresh = [&factor](int vg, int slot) {
        crop_task_between();
        return factor(vg, slot);
    };
    const double f11 = fresh(1, 1), f12 = fresh(1, 2), f21 = fresh(2, 1);
    EXPECT_GT(f11, 1.0);
    EXPECT_NE(f11, f12);
    EXPECT_NE(f11, f21);

    // The top system's order: a type's recall, then its columns.
    crop_task_between();
    vdx::CORVALTOPRECALL(1);
    EXPECT_EQ(factor(1, 1), f11);
    EXPECT_EQ(factor(1, 2), f12);
    vdx::CORVALTOPRECALL(2);
    EXPECT_EQ(factor(2, 1), f21);
    EXPECT_EQ(factor(1, 1), f11);  // a type other than the one recalled last

    // The crop model's day changes working parameters after the recall.
    vdx::CORVALTOPRECALL(1);
    c.q10 = 4.0;
    c.rmr = 0.5;
    crop_task_between();
    EXPECT_EQ(factor(1, 1), f11);
}

// The crop keys shown as rasters: without sel_key_crv_per.inp every key, and
// with it the flag in column 30 of each key's line (a blank 0, an unknown
// key ignored). Without the IND run the eleven keys of the IND state are off
// whatever the file says; the two damage shares whose names also end in _ind
// belong to the actual crop and stay.
TEST_F(CropRegistryTest, CropKeySelectionLeavesTheIndKeysToTheIndRun) {
    vesk_test::ScratchDir scratch("crop_key_selection");
    vesk_test::CurrentDir here(scratch.dir());
    const auto& keys = vdx::crop_key_table();
    const std::vector<std::string> ind_keys{"dhprep_ind", "dhsow_ind", "dtempsow_ind", "jdaygerm_ind",
                                            "Tsumgerm_ind", "htvg_ind", "lai_ind", "slcv_ind", "dprz_ind",
                                            "Wstems_leaves_ind", "Wstorg_organs_ind"};
    auto is_ind = [&](const std::string& name) {
        return std::find(ind_keys.begin(), ind_keys.end(), name) != ind_keys.end();
    };
    auto select = [&](int ioind) {
        vdx::CropIArr ia;
        vdx::CropRArr ra;
        int ierr = -1;
        vdx::CORVALPRN(1, 0, ioind, 2001, 1, 1, 0, 0, 0, 0.0f, 0, 0, 10, 0, 0, 0, ia, ia, ra, ra, ia, ierr);
        EXPECT_EQ(ierr, 0);
        return vdx::sel_key_flags();
    };
    for (const std::string& k : ind_keys)
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const auto& e) { return k == e.name; })) << k;
    for (const int ioind : {0, 1}) {
        SCOPED_TRACE(ioind);
        const auto f = select(ioind);
        for (int m = 1; m <= vdx::kCropKeys; ++m) {
            const std::string name = keys[static_cast<std::size_t>(m - 1)].name;
            EXPECT_EQ(f[static_cast<std::size_t>(m - 1)], ioind == 0 && is_ind(name) ? 0 : 1) << name;
        }
    }

    // A file selecting IND keys and their actual counterparts, a damage
    // share of the actual crop, one key with a blank flag and one name that
    // is no key.
    auto line = [](const std::string& key, char flag) { return vesk_test::padded(key, 29) + flag + "\n"; };
    scratch.put("sel_key_crv_per.inp", line("lai_ind", '1') + line("lai_act", '1') + line("dvs", ' ') +
                                           line("no_such_key", '1') + line("Wstorg_organs_ind", '2') +
                                           line("Wstorg_organs_yld_dam_ind", '1'));
    for (const int ioind : {0, 1}) {
        SCOPED_TRACE(ioind);
        const auto f = select(ioind);
        for (int m = 1; m <= vdx::kCropKeys; ++m) {
            const std::string name = keys[static_cast<std::size_t>(m - 1)].name;
            int want = 0;
            if (name == "lai_act" || name == "Wstorg_organs_yld_dam_ind") want = 1;
            if (ioind == 1 && name == "lai_ind") want = 1;
            if (ioind == 1 && name == "Wstorg_organs_ind") want = 2;
            EXPECT_EQ(f[static_cast<std::size_t>(m - 1)], want) << name;
        }
    }
}
