// The morning bookkeeping of the crops: a crop period that ends on the call
// that starts the next crop.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crop.hpp"
#include "crop_growth.hpp"
#include "cropreg.hpp"
#include "crop_units.hpp"

namespace {

using crop_test::kvar;

// Everything the morning leaves behind that a later step can see: the
// words and texts of the unit registry, the working variable of every
// registry array bit for bit, the hand-back arrays.
struct Outcome {
    std::vector<std::vector<std::uint32_t>> words;
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<unsigned char>> work;
    std::vector<std::string> work_texts;
    std::vector<std::uint32_t> handed;
    int reach_act = 0, reach_pot = 0, ierr = 0;
};

Outcome outcome(const std::vector<const vdx::CropRArr*>& handed, int ierr) {
    Outcome o;
    for (int n = 1; n <= vdx::kKvarCount; ++n) {
        o.words.push_back(kvar(n).words());
        o.texts.push_back(kvar(n).t);
    }
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    for (const vdx::KvarRow& r : vdx::kvar_rows()) {
        if (r.work == nullptr) continue;
        const vdx::CropRef w = r.work(c);
        if (w.kind == vdx::CropRef::T) {
            o.work_texts.push_back(*static_cast<const std::string*>(w.p));
            continue;
        }
        const std::size_t size = w.kind == vdx::CropRef::D   ? sizeof(double)
                                 : w.kind == vdx::CropRef::L ? sizeof(bool)
                                 : w.kind == vdx::CropRef::F ? sizeof(float)
                                                             : sizeof(int);
        std::vector<unsigned char> b(size * static_cast<std::size_t>(w.n));
        std::memcpy(b.data(), w.p, b.size());
        o.work.push_back(std::move(b));
    }
    for (const vdx::CropRArr* a : handed)
        for (int k = 1; k <= a->size(); ++k) o.handed.push_back(std::bit_cast<std::uint32_t>((*a)(k)));
    o.reach_act = c.leafclass_reach_act;
    o.reach_pot = c.leafclass_reach_pot;
    o.ierr = ierr;
    return o;
}

// How the slot of the one crop unit looks when the morning comes.
enum class Slot {
    FRESH,        // as allocated
    ODD_WORDS,    // a signalling NaN, logicals of other bits than -1, a text, leaf classes in bins of their own
    SHARED_BINS,  // the same, with more leaf classes than bins
};

struct Case {
    const char* name;
    int croptype;
    Slot slot;
    float time;  // the crop starts on day 120
};

void set_slot(Slot slot, int nx) {
    if (slot == Slot::FRESH) return;
    constexpr std::uint32_t kSignallingNan = 0x7FA00001u;
    kvar(vdx::kvar_no::dvs).w[kvar(vdx::kvar_no::dvs).at(1)] = kSignallingNan;
    kvar(vdx::kvar_no::co2_tra_factor).w[kvar(vdx::kvar_no::co2_tra_factor).at(1)] = kSignallingNan;
    kvar(47).w[kvar(47).at(1)] = 1u;  // prep_done
    kvar(43).w[kvar(43).at(1)] = 2u;  // crop_failed
    kvar(vdx::kvar_no::in_crop_period_prev).w[kvar(vdx::kvar_no::in_crop_period_prev).at(1)] = 3u;
    kvar(vdx::kvar_no::lai_act).set_r(1, 1.7f);
    kvar(161).t[0] = "undefined  ";  // season_status
    const int act = slot == Slot::SHARED_BINS ? 6 * nx - 1 : nx - 1, pot = slot == Slot::SHARED_BINS ? 6 * nx : 2;
    kvar(vdx::kvar_no::leaf_class_count_act).set_i(1, act);
    kvar(vdx::kvar_no::leaf_class_count_pot).set_i(1, pot);
    // Bin sums whose sixths, added up again in single precision, give sums
    // whose sixths differ from the first ones.
    constexpr float kSums[] = {0.1533f, 0.1585f, 0.1637f, 0.1689f, 0.1741f};
    for (const int table : {16, 17, 19, 20, 79, 81})
        for (int b = 1; b <= nx; ++b) kvar(table).set_r(1, kSums[(b - 1) % 5], b);
}

// Runs the morning for unit 1 (slot 1) of vegetation type 1; with
// `by_hand`, the end of the period (recall, task 0, store) is done first,
// step by step, and the morning then finds the period ended already.
Outcome morning(const Case& k, bool by_hand, std::vector<std::uint32_t>* slot_after = nullptr) {
    constexpr int kNx = 5;
    crop_test::set_crop_units({k.croptype}, {1, 0}, kNx);
    vdx::cropinput().ini_first = false;
    vdx::CropRegistry& p = vdx::corvalvgvar();
    p(2).set_r(1, 120.0f);  // cropstart
    p(3).set_r(1, 200.0f);  // cropend
    for (int j = 1; j <= 36; ++j) p(115).set_i(1, j % 4, j);  // SeqGrazMow, recalled with the parameters
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    c = vdx::CORVALCURVAR_T{};
    // Working leaf tables of the unit before, beyond what their reach says
    // is left.
    c.leafclass_weight_act.fill(0.0);
    c.leafclass_reach_act = c.leafclass_reach_pot = 0;
    c.SeqGrazMowCur.fill(7);
    set_slot(k.slot, kNx);
    vdx::CropIArr vg, ek;
    vdx::CropRArr rzd, dprz, lai, slcv, htvg, a41, co2f;
    for (auto* a : {&vg, &ek}) a->allocate(2);
    for (auto* a : {&rzd, &dprz, &lai, &slcv, &htvg, &a41, &co2f}) a->allocate(2);
    vg(1) = 1;
    vg(2) = 0;
    ek(1) = 11;
    ek(2) = 12;
    rzd(1) = 0.8f;
    if (by_hand) {
        vdx::CORVALVGVARRCL(1, k.croptype);
        vdx::cropslotx().current = 1;
        vdx::CORVALKVARRCL(1, kNx);
        if (k.croptype == 1) vdx::CROPFIXED(0, 0.0, 0.0);
        else if (k.croptype == 2) vdx::CORVALARABLELAND(0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0);
        else vdx::CORVALGRASSLAND(0, 0, 0, 0.0, 0.0, 0.0, 0.0);
        vdx::CORVALKVARSTO(1, kNx);
        kvar(vdx::kvar_no::in_crop_period_prev).set_l(1, false);
    }
    int ierr = 0;
    vdx::CORVALINI(0, 0, k.time, 380.0f, 1, 2, 1, vg, kNx, rzd, dprz, lai, slcv, htvg, a41, co2f, ek, ierr);
    Outcome o = outcome({&dprz, &lai, &slcv, &htvg, &co2f}, ierr);
    if (slot_after != nullptr)
        for (const int n : {vdx::kvar_no::dvs, 47, 43}) slot_after->push_back(kvar(n).w[kvar(n).at(1)]);
    crop_test::clear_crop_units();
    return o;
}

// Grassland's task 0 changes nothing, so where the next crop starts on the
// same morning the end of the period may go without its own recall and
// store; whatever the slot holds and whatever the crop, the morning leaves
// the registry, the working variables and the hand-back arrays exactly as
// the end of the period done step by step before it does.
TEST(CropMorning, PeriodEndingOnTheStartDayLeavesWhatItsStepsLeave) {
    const Case cases[] = {
        {"fresh grassland", 3, Slot::FRESH, 120.0f},
        {"grassland of odd words", 3, Slot::ODD_WORDS, 120.0f},
        {"grassland of shared bins", 3, Slot::SHARED_BINS, 120.0f},
        {"grassland just within its start day", 3, Slot::ODD_WORDS, 120.0005f},
        {"fixed crop", 1, Slot::ODD_WORDS, 120.0f},
        {"arable crop", 2, Slot::ODD_WORDS, 120.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Outcome got = morning(k, false), want = morning(k, true);
        EXPECT_EQ(got.ierr, 0);
        EXPECT_EQ(got.ierr, want.ierr);
        for (std::size_t n = 0; n < want.words.size(); ++n) {
            EXPECT_EQ(got.words[n], want.words[n]) << "registry array " << n + 1;
            EXPECT_EQ(got.texts[n], want.texts[n]) << "registry array " << n + 1;
        }
        ASSERT_EQ(got.work.size(), want.work.size());
        for (std::size_t n = 0; n < want.work.size(); ++n) EXPECT_EQ(got.work[n], want.work[n]) << "working variable " << n;
        EXPECT_EQ(got.work_texts, want.work_texts);
        EXPECT_EQ(got.handed, want.handed);
        EXPECT_EQ(got.reach_act, want.reach_act);
        EXPECT_EQ(got.reach_pot, want.reach_pot);
    }
}

// On a morning that starts no crop, a grassland period that has ended is
// still recalled and stored: its reals come back as their recall gives them
// (a signalling NaN quiet) and its logicals as -1 or 0.
TEST(CropMorning, PeriodEndingBeforeTheStartDayStoresItsRecalledState) {
    std::vector<std::uint32_t> words;
    morning({"grassland before its start", 3, Slot::ODD_WORDS, 119.0f}, false, &words);
    EXPECT_EQ(words, (std::vector<std::uint32_t>{0x7FE00001u, 0xFFFFFFFFu, 0u}));
}

// The start-up and the first step both hold the morning of the first day.
// The second morning may take its crop starts from the first; the words
// and texts of the unit registry and the hand-back arrays it leaves must be
// those of a second morning that starts its crops in full, whether the root
// zone raised between the mornings is handed back, a unit's soil root zone
// has changed, the crop's period ended on the first morning, or an arable
// crop starts from its own initial state.
struct AgainCase {
    const char* name;
    int croptype;
    Slot slot;
    int initcrp;
    bool rezoned;  // unit 2's root zone of the soil changes between the mornings
};

Outcome two_mornings(const AgainCase& k, bool full) {
    constexpr int kNx = 5;
    crop_test::set_crop_units({k.croptype}, {1, 2}, kNx);
    vdx::cropinput().ini_first = false;
    vdx::CropRegistry& p = vdx::corvalvgvar();
    p(2).set_r(1, 120.0f);    // cropstart
    p(3).set_r(1, 200.0f);    // cropend
    p(10).set_i(1, k.initcrp);
    p(160).set_i(1, 2);       // swrd: from the initial depth, at most the soil's
    p(65).set_r(1, 1000.0f);  // rdc
    p(88).set_r(1, 1000.0f);  // rdi
    for (int j = 1; j <= 36; ++j) p(115).set_i(1, j % 4, j);
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    c = vdx::CORVALCURVAR_T{};
    c.leafclass_weight_act.fill(0.0);
    c.leafclass_reach_act = c.leafclass_reach_pot = 0;
    set_slot(k.slot, kNx);
    vdx::CropIArr vg, ek;
    vdx::CropRArr rzd, dprz, lai, slcv, htvg, a41, co2f;
    for (auto* a : {&vg, &ek}) a->allocate(2);
    for (auto* a : {&rzd, &dprz, &lai, &slcv, &htvg, &a41, &co2f}) a->allocate(2);
    vg(1) = vg(2) = 1;
    ek(1) = 11;
    ek(2) = 12;
    // Depths whose root zone in cm, rounded to single precision, hands
    // back another depth in m than the unrounded one.
    rzd(1) = 0.456f;
    rzd(2) = 0.789f;
    int ierr = 0;
    vdx::CORVALINI(0, 0, 120.0f, 380.0f, 1, 2, 2, vg, kNx, rzd, dprz, lai, slcv, htvg, a41, co2f, ek, ierr);
    dprz(1) = 0.15f;  // a shallow root zone raised by the start-up
    if (k.rezoned) rzd(2) = 0.5f;
    if (full) vdx::CORVALINIFORGET();
    vdx::CORVALINI(0, 0, 120.0f, 380.0f, 1, 2, 2, vg, kNx, rzd, dprz, lai, slcv, htvg, a41, co2f, ek, ierr);
    Outcome o = outcome({&dprz, &lai, &slcv, &htvg, &co2f}, ierr);
    crop_test::clear_crop_units();
    return o;
}

TEST(CropMorning, SecondMorningOfAStartLeavesWhatAFullOneLeaves) {
    const AgainCase cases[] = {
        {"fresh grassland", 3, Slot::FRESH, 0, false},
        {"grassland of odd words", 3, Slot::ODD_WORDS, 0, false},
        {"grassland of shared bins", 3, Slot::SHARED_BINS, 0, false},
        {"grassland whose root zone changed", 3, Slot::ODD_WORDS, 0, true},
        {"fixed crop", 1, Slot::ODD_WORDS, 0, false},
        {"fixed crop whose root zone changed", 1, Slot::FRESH, 0, true},
        {"arable crop", 2, Slot::ODD_WORDS, 0, false},
        {"arable crop from its initial state", 2, Slot::ODD_WORDS, 1, false},
    };
    for (const AgainCase& k : cases) {
        SCOPED_TRACE(k.name);
        const Outcome got = two_mornings(k, false), want = two_mornings(k, true);
        EXPECT_EQ(got.ierr, 0);
        for (std::size_t n = 0; n < want.words.size(); ++n) {
            EXPECT_EQ(got.words[n], want.words[n]) << "registry array " << n + 1;
            EXPECT_EQ(got.texts[n], want.texts[n]) << "registry array " << n + 1;
        }
        EXPECT_EQ(got.handed, want.handed);
    }
}

// A morning that starts many grassland units, several of them holding the
// same state, may give a unit the slot of an equal start made before it.
// Whatever the units hold, it must leave the registry, the working
// variables and the hand-back arrays exactly as a morning that starts every
// unit in full: units alike but for their root zone, a unit of other words,
// units alike that follow a unit whose own grazing and mowing sequences
// came back with its recall (so that the working sequences they store are
// no longer those of the units before), and units that all differ.
enum class Units { MIXED, ALL_DIFFERENT };

Outcome many_starts(Units units, bool copies, long* copied) {
    constexpr int kNx = 5, kUnits = 12;
    std::vector<int> slots(kUnits);
    for (int k = 1; k <= kUnits; ++k) slots[static_cast<std::size_t>(k - 1)] = k;
    crop_test::set_crop_units({3}, slots, kNx);
    vdx::cropinput().ini_first = false;
    vdx::cropinput().copy_starts = copies;
    vdx::CropRegistry& p = vdx::corvalvgvar();
    p(2).set_r(1, 120.0f);  // cropstart
    p(3).set_r(1, 200.0f);  // cropend
    for (int j = 1; j <= 36; ++j) p(115).set_i(1, j % 4, j);
    vdx::CORVALCURVAR_T& c = vdx::corvalcurvar();
    c = vdx::CORVALCURVAR_T{};
    c.leafclass_reach_act = c.leafclass_reach_pot = 0;
    if (units == Units::MIXED) {
        // Unit 4 holds other words; unit 6 its own sequences.
        kvar(vdx::kvar_no::lai_act).set_r(4, 1.7f);
        kvar(161).t[3] = "undefined  ";  // season_status
        for (int j = 1; j <= 36; ++j) {
            kvar(54).set_i(6, 1 + j % 3, j);  // SeqGrazMow
            kvar(55).set_i(6, 2 + j % 5, j);  // seqgrazmow_copy
        }
    } else {
        for (int k = 1; k <= kUnits; ++k) kvar(vdx::kvar_no::wrt).set_r(k, 10.0f * static_cast<float>(k));
    }
    vdx::CropIArr vg, ek;
    vdx::CropRArr rzd, dprz, lai, slcv, htvg, a41, co2f;
    for (auto* a : {&vg, &ek}) a->allocate(kUnits);
    for (auto* a : {&rzd, &dprz, &lai, &slcv, &htvg, &a41, &co2f}) a->allocate(kUnits);
    for (int k = 1; k <= kUnits; ++k) {
        vg(k) = 1;
        ek(k) = 10 + k;
        rzd(k) = units == Units::MIXED && k == 5 ? 0.35f : 0.8f;
    }
    const long before = vdx::cropinput().starts_copied;
    int ierr = 0;
    vdx::CORVALINI(0, 0, 120.0f, 380.0f, 1, kUnits, kUnits, vg, kNx, rzd, dprz, lai, slcv, htvg, a41, co2f, ek, ierr);
    Outcome o = outcome({&dprz, &lai, &slcv, &htvg, &co2f}, ierr);
    *copied = vdx::cropinput().starts_copied - before;
    crop_test::clear_crop_units();
    return o;
}

TEST(CropMorning, GrasslandStartsTakenFromEqualOnesLeaveWhatFullStartsLeave) {
    const struct {
        const char* name;
        Units units;
        long copies;
    } cases[] = {
        // Units 2 and 3 repeat unit 1's start, units 8 to 12 unit 7's;
        // unit 4's words, unit 5's root zone and unit 6's sequences are
        // their own, and unit 7 stores unit 6's.
        {"mixed units", Units::MIXED, 7},
        {"units that all differ", Units::ALL_DIFFERENT, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        long copied = 0, none = 0;
        const Outcome got = many_starts(k.units, true, &copied), want = many_starts(k.units, false, &none);
        EXPECT_EQ(none, 0);
        EXPECT_EQ(copied, k.copies);
        EXPECT_EQ(got.ierr, 0);
        for (std::size_t n = 0; n < want.words.size(); ++n) {
            EXPECT_EQ(got.words[n], want.words[n]) << "registry array " << n + 1;
            EXPECT_EQ(got.texts[n], want.texts[n]) << "registry array " << n + 1;
        }
        ASSERT_EQ(got.work.size(), want.work.size());
        for (std::size_t n = 0; n < want.work.size(); ++n)
            EXPECT_EQ(got.work[n], want.work[n]) << "working variable " << n;
        EXPECT_EQ(got.work_texts, want.work_texts);
        EXPECT_EQ(got.handed, want.handed);
        EXPECT_EQ(got.reach_act, want.reach_act);
        EXPECT_EQ(got.reach_pot, want.reach_pot);
    }
}

// A crop period over the turn of the year, day 300 to day 120, takes both
// its first and its last day; the IND period of the same crop begins a day
// later. Mornings in turn on one arable unit.
TEST(CropMorning, PeriodOverTheTurnOfTheYearKeepsItsFirstAndLastDays) {
    crop_test::set_crop_units({2}, {1}, 5);
    int ierr = 0;
    vdx::CORVALINDKVARDIM(1, 1, 5, ierr);
    ASSERT_EQ(ierr, 0);
    vdx::cropinput().ini_first = vdx::cropinput().indini_first = false;
    vdx::CropRegistry& p = vdx::corvalvgvar();
    p(2).set_r(1, 300.0f);  // cropstart
    p(3).set_r(1, 120.0f);  // cropend
    vdx::corvalcurvar() = vdx::CORVALCURVAR_T{};
    vdx::CropIArr vg, ek;
    vdx::CropRArr rzd, dprz, lai, slcv, htvg, a41, co2f;
    for (auto* a : {&vg, &ek}) a->allocate(1);
    for (auto* a : {&rzd, &dprz, &lai, &slcv, &htvg, &a41, &co2f}) a->allocate(1);
    vg(1) = 1;
    ek(1) = 11;
    rzd(1) = 0.8f;
    const struct {
        float time;
        bool in, in_ind;
    } days[] = {{10.0f, true, true},    {120.0f, true, true},  {121.0f, false, false}, {200.0f, false, false},
                {299.0f, false, false}, {300.0f, true, false}, {301.0f, true, true},   {365.0f, true, true}};
    for (const auto& d : days) {
        vdx::CORVALINDINI(0, d.time, 380.0f, 1, 1, 1, vg, 5, rzd);
        vdx::CORVALINI(0, 0, d.time, 380.0f, 1, 1, 1, vg, 5, rzd, dprz, lai, slcv, htvg, a41, co2f, ek, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(kvar(vdx::kvar_no::in_crop_period).l(1), d.in) << "day " << d.time;
        EXPECT_EQ(vdx::corvalindkvar()(vdx::indkvar_no::in_crop_period_ind).l(1), d.in_ind) << "day " << d.time;
    }
    crop_test::clear_crop_units();
}

}  // namespace
