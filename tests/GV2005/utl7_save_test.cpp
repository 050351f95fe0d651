// Cell-by-cell budget records and layer-array files, read back byte by byte.
#include <string>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "rdrs_fsplit.hpp"
#include "utl7.hpp"
#include "utl7_test_support.hpp"

namespace {

using utl7_test::Items;
using utl7_test::padded;
using utl7_test::RecordParser;
using Lines = std::vector<std::string>;

// Unit on which the budget file is open during each test of this group; the expected messages
// contain it as the number 64.
constexpr int kUtlSaveCbc = 64;

// Fixture for the saver tests. SetUp opens one binary file, the test calls the savers on it, and
// records() closes it and hands back its records for checking in the order in which they were
// written. At the end, at_end() shows that nothing extra was written. Text output goes to a
// separate unit.
class BudgetSave : public utl7_test::ScratchFiles {
protected:
    void SetUp() override {
        ScratchFiles::SetUp();
        open_output(kUtlSaveCbc, "cbc.bin", true);
    }
    // Everything written so far, as records.
    RecordParser records() {
        // The unit is closed first so that everything written is in the file before its bytes are
        // read. Nothing can be saved through it afterwards, so this call belongs after the last
        // saver.
        fio::close(kUtlSaveCbc);
        return RecordParser(bytes_of("cbc.bin"));
    }
    // Checks header H1 of a term.
    static void expect_h1(const std::vector<unsigned char>& rec, int kstp, int kper, const std::string& label,
                          int ncol, int nrow, int nlay) {
        // 36 bytes are two integers, 16 characters and three integers. The layer count also tells
        // the forms apart: UBUDSV stores it as it is, the compact savers store it negated and
        // follow it with the header checked by expect_h2.
        ASSERT_EQ(rec.size(), 36u);
        Items it(rec);
        EXPECT_EQ(it.i4(), kstp);
        EXPECT_EQ(it.i4(), kper);
        EXPECT_EQ(it.text(16), padded(label, 16));
        EXPECT_EQ(it.i4(), ncol);
        EXPECT_EQ(it.i4(), nrow);
        EXPECT_EQ(it.i4(), nlay);
    }
    static void expect_h2(const std::vector<unsigned char>& rec, int method, float delt, float pertim, float totim) {
        // One integer and three reals make 16 bytes. The method number says which records follow:
        // 1 a full array, 2 a list, 3 layer indicators with one layer of values, 4 the top layer
        // alone, 5 a list with auxiliary values.
        ASSERT_EQ(rec.size(), 16u);
        Items it(rec);
        EXPECT_EQ(it.i4(), method);
        EXPECT_EQ(it.r4(), delt);
        EXPECT_EQ(it.r4(), pertim);
        EXPECT_EQ(it.r4(), totim);
    }
};

// 3 columns, 2 rows, 2 layers; values that single precision cannot hold
// exactly, so the rounding of the full form shows.
std::vector<double> term_values() {
    std::vector<double> v(12);
    // Columns vary fastest, then rows, then layers, so elements 0 to 5 are layer 1 and 6 to 11
    // layer 2. Near 0.1 neighbouring floats are about 7e-9 apart, so the 1e-9 taken off survives
    // in a double but not in a float.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.1 * static_cast<double>(i + 1) - 1.0e-9;
    return v;
}

TEST_F(BudgetSave, FullFormRoundsToSinglePrecision) {
    const auto v = term_values();
    UBUDSV(3, 12, "   CONSTANT HEAD", kUtlSaveCbc, v, 3, 2, 2, kLst);
    RecordParser p = records();
    expect_h1(p.next(), 3, 12, "   CONSTANT HEAD", 3, 2, 2);
    const auto data = p.next();
    // Twelve values of four bytes each.
    ASSERT_EQ(data.size(), 48u);
    Items it(data);
    for (double x : v) EXPECT_EQ(it.r4(), static_cast<float>(x));
    EXPECT_TRUE(p.at_end());
    EXPECT_EQ(listing(), (Lines{" UBUDSV SAVING \"   CONSTANT HEAD\" ON UNIT 64 AT TIME STEP  3, STRESS PERIOD   12"}));
}

TEST_F(BudgetSave, CompactArrayFormKeepsDoublePrecision) {
    const auto v = term_values();
    UBDSV1(1, 2, "STORAGE", kUtlSaveCbc, v, 3, 2, 2, kLst, 0.5f, 1.5f, 11.5f);
    UBDSV1(1, 2, "STORAGE", kUtlSaveCbc, v, 3, 2, 2, 0, 0.5f, 1.5f, 11.5f);  // no listing: no message
    RecordParser p = records();
    for (int term = 0; term < 2; ++term) {
        // The second round checks that the call without a listing unit still wrote its records in
        // full.
        expect_h1(p.next(), 1, 2, "STORAGE", 3, 2, -2);
        expect_h2(p.next(), 1, 0.5f, 1.5f, 11.5f);
        const auto data = p.next();
        // Twelve values of eight bytes, which is why they can be compared below without a cast.
        ASSERT_EQ(data.size(), 96u);
        Items it(data);
        for (double x : v) EXPECT_EQ(it.r8(), x);
    }
    EXPECT_TRUE(p.at_end());
    EXPECT_EQ(listing(), (Lines{" UBDSV1 SAVING \"" + padded("STORAGE", 16) + "\" ON UNIT  64 AT TIME STEP  1, STRESS PERIOD   2"}));
}

TEST_F(BudgetSave, CompactListForm) {
    // The count of 2 goes into the file ahead of the entries, so it must equal the number of
    // UBDSVA calls that follow; each of those adds one record.
    UBDSV2(1, 1, "           WELLS", kUtlSaveCbc, 10, 5, 2, 2, kLst, 1.0f, 1.0f, 1.0f);
    UBDSVA(kUtlSaveCbc, 10, 5, 2, 3, 2, -25.5f);
    UBDSVA(kUtlSaveCbc, 10, 5, 10, 5, 1, 3.0f);
    RecordParser p = records();
    expect_h1(p.next(), 1, 1, "           WELLS", 10, 5, -2);
    expect_h2(p.next(), 2, 1.0f, 1.0f, 1.0f);
    const auto n = p.next();
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(Items(n).i4(), 2);
    struct Entry {
        int cell;
        float q;
    };
    // A cell number counts from 1 along columns, rows and layers. Column 2, row 3, layer 2 of a 10
    // by 5 grid gives 1 * 50 + 2 * 10 + 2 = 72, and column 10, row 5, layer 1 gives 4 * 10 + 10 =
    // 50.
    for (const Entry& e : {Entry{72, -25.5f}, Entry{50, 3.0f}}) {
        const auto rec = p.next();
        ASSERT_EQ(rec.size(), 8u);
        Items it(rec);
        EXPECT_EQ(it.i4(), e.cell);
        EXPECT_EQ(it.r4(), e.q);
    }
    EXPECT_TRUE(p.at_end());
    EXPECT_EQ(listing(), (Lines{" UBDSV2 SAVING \"           WELLS\" ON UNIT  64 AT TIME STEP  1, STRESS PERIOD   1"}));
}

TEST_F(BudgetSave, CompactLayerForms) {
    const auto v = term_values();
    const std::vector<int> indicator{1, 2, 2, 1, 1, 2};
    // The argument after the indicators chooses the form: 0 writes them together with the value
    // each one points at (method 3), 1 ignores them and writes layer 1 (method 4).
    UBDSV3(2, 1, "        RECHARGE", kUtlSaveCbc, v, indicator, 0, 3, 2, 2, kLst, 1.0f, 2.0f, 3.0f);
    UBDSV3(2, 1, "        RECHARGE", kUtlSaveCbc, v, indicator, 1, 3, 2, 2, kLst, 1.0f, 2.0f, 3.0f);
    RecordParser p = records();
    expect_h1(p.next(), 2, 1, "        RECHARGE", 3, 2, -2);
    expect_h2(p.next(), 3, 1.0f, 2.0f, 3.0f);
    const auto ind = p.next();
    ASSERT_EQ(ind.size(), 24u);
    Items ii(ind);
    for (int k : indicator) EXPECT_EQ(ii.i4(), k);
    const auto picked = p.next();
    ASSERT_EQ(picked.size(), 48u);
    Items pi(picked);
    for (std::size_t c = 0; c < 6; ++c) {
        // The second cell has indicator 2, so its value comes from element (2 - 1) * 6 + 1 = 7.
        EXPECT_EQ(pi.r8(), v[static_cast<std::size_t>(indicator[c] - 1) * 6 + c]) << "cell " << c;
    }
    expect_h1(p.next(), 2, 1, "        RECHARGE", 3, 2, -2);
    expect_h2(p.next(), 4, 1.0f, 2.0f, 3.0f);
    const auto top = p.next();
    ASSERT_EQ(top.size(), 48u);
    Items ti(top);
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(ti.r8(), v[c]);
    EXPECT_TRUE(p.at_end());
}

TEST_F(BudgetSave, LayerIndicatorOutsideTheGridStops) {
    const auto v = term_values();
    // The third indicator names layer 3 of a two-layer grid. Its element would be 2 * 6 + 2 = 14,
    // beyond the 12 values, so the saver has to stop before using it.
    const std::vector<int> indicator{1, 2, 3, 1, 1, 2};
    const auto s = vesk_test::run_captured(
        [&] { UBDSV3(2, 1, "RECHARGE", kUtlSaveCbc, v, indicator, 0, 3, 2, 2, kLst, 1.0f, 2.0f, 3.0f); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 1);
}

TEST_F(BudgetSave, CompactListWithAuxiliaryValues) {
    const std::vector<std::string> aux{"IFACE", "CONC"};
    UBDSV4(1, 3, "     RIVER LEAKAGE", 2, aux, kUtlSaveCbc, 10, 5, 1, 3, kLst, 1.0f, 2.0f, 3.0f);
    // entry values: layer, row, column, stage, cond, bottom, IFACE, CONC
    const std::vector<std::vector<float>> entries{
        {1, 1, 1, 5, 10, 1, 6, 0.5f}, {1, 2, 3, 5, 10, 1, 4, 1.5f}, {1, 5, 10, 5, 10, 1, 0, 2.5f}};
    for (const auto& e : entries) {
        // The last two arguments are the number of auxiliary values and the position, counted from
        // 1, of the first of them in the entry: position 7 is e[6], IFACE. The flow is passed
        // separately as -e[3] so that it cannot be mistaken for a value from the list.
        UBDSVB(kUtlSaveCbc, 10, 5, static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[0]), -e[3], e, 2, 7);
    }
    UBDSV4(1, 3, "           WELLS", 0, {}, kUtlSaveCbc, 10, 5, 1, 1, 0, 1.0f, 2.0f, 3.0f);
    UBDSVB(kUtlSaveCbc, 10, 5, 4, 2, 1, 9.0f, entries[0], 0, 7);

    RecordParser p = records();
    // The label has 18 characters and the header room for 16, so its last two are cut off.
    expect_h1(p.next(), 1, 3, "     RIVER LEAKA", 10, 5, -1);
    expect_h2(p.next(), 5, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(Items(p.next()).i4(), 3) << "auxiliary count plus 1";
    const auto names = p.next();
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(Items(names).text(32), padded("IFACE", 16) + padded("CONC", 16));
    EXPECT_EQ(Items(p.next()).i4(), 3);
    for (const auto& e : entries) {
        const auto rec = p.next();
        // Cell number, flow and two auxiliary reals, four bytes each. The three cells are 1, 13
        // and 50.
        ASSERT_EQ(rec.size(), 16u);
        Items it(rec);
        EXPECT_EQ(it.i4(), (static_cast<int>(e[1]) - 1) * 10 + static_cast<int>(e[2]));
        EXPECT_EQ(it.r4(), -e[3]);
        EXPECT_EQ(it.r4(), e[6]);
        EXPECT_EQ(it.r4(), e[7]);
    }
    expect_h1(p.next(), 1, 3, "           WELLS", 10, 5, -1);
    expect_h2(p.next(), 5, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(Items(p.next()).i4(), 1) << "no auxiliary values: no name record follows";
    EXPECT_EQ(Items(p.next()).i4(), 1);
    const auto last = p.next();
    ASSERT_EQ(last.size(), 8u);
    Items it(last);
    EXPECT_EQ(it.i4(), 14);
    EXPECT_EQ(it.r4(), 9.0f);
    EXPECT_TRUE(p.at_end());
}

// ---------------------------------------------------------------- layer arrays

TEST_F(BudgetSave, BinaryLayerArrayAndUnitZero) {
    const auto v = term_values();
    ULASAV(v, "            HEAD", 5, 3, 2.5f, 12.5f, 3, 2, 4, kUtlSaveCbc);
    ULASAV(v, "            HEAD", 5, 3, 2.5f, 12.5f, 3, 2, 4, 0);
    RecordParser p = records();
    const auto h = p.next();
    // Two integers, two reals, 16 characters and three integers. The layer number 4 is merely
    // recorded; the values are taken from the start of the array passed in.
    ASSERT_EQ(h.size(), 44u);
    Items it(h);
    EXPECT_EQ(it.i4(), 5);
    EXPECT_EQ(it.i4(), 3);
    EXPECT_EQ(it.r4(), 2.5f);
    EXPECT_EQ(it.r4(), 12.5f);
    EXPECT_EQ(it.text(16), "            HEAD");
    EXPECT_EQ(it.i4(), 3);
    EXPECT_EQ(it.i4(), 2);
    EXPECT_EQ(it.i4(), 4);
    const auto d = p.next();
    ASSERT_EQ(d.size(), 24u);
    Items di(d);
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(di.r4(), static_cast<float>(v[c]));
    EXPECT_TRUE(p.at_end()) << "unit 0 writes nothing";
}

TEST_F(BudgetSave, FormattedLayerArrays) {
    open_output(65, "heads.txt", false);
    std::vector<double> v(25 * 2);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i) + 0.25;
    // The last argument decides whether a header line comes first: 0 here gives values only, 1 in
    // the next call adds one.
    ULASV2(v, "            HEAD", 1, 2, 10.0f, 110.0f, 25, 2, 3, 65, "(10F8.2)", 0);
    const std::vector<int> ib{1, 0, -1, 1, 1, 1};
    ULASV3(ib, "          IBOUND", 1, 2, 10.0f, 110.0f, 3, 2, 3, 65, "(20I4)", 1);
    const Lines got = lines_of("heads.txt", 65);
    ASSERT_EQ(got.size(), 6u + 1u + 2u);
    auto f82 = [&](std::size_t from, std::size_t n) {
        std::string s;
        for (std::size_t i = from; i < from + n; ++i) {
            // Builds what F8.2 prints for i + 0.25, for example three blanks and 12.25 for 12. The
            // fraction is exact in binary, so no rounding enters the comparison.
            const std::string t = std::to_string(static_cast<int>(i)) + ".25";
            s += std::string(8 - t.size(), ' ') + t;
        }
        return s;
    };
    EXPECT_EQ(got[0], f82(0, 10));
    EXPECT_EQ(got[1], f82(10, 10));
    EXPECT_EQ(got[2], f82(20, 5)) << "a row of 25 values takes three lines";
    EXPECT_EQ(got[3], f82(25, 10));
    EXPECT_EQ(got[5], f82(45, 5));
    EXPECT_EQ(got[6], "     1    2   1.000000E+01   1.100000E+02           IBOUND     3     2     3 " +
                          padded("(20I4)", 20));
    // The format has room for 20 values, yet each row of three begins a new line.
    EXPECT_EQ(got[7], "   1   0  -1");
    EXPECT_EQ(got[8], "   1   1   1");
}

// ---------------------------------------------------------------- raster units

class RasterUnits : public BudgetSave {
protected:
    void SetUp() override {
        BudgetSave::SetUp();
        // The savers look at these global pointers, so the old ones are kept and put back in
        // TearDown; otherwise later tests would use tables that no longer exist.
        saved_table_ = FSPLITMODULE::g;
        saved_global_ = GLOBAL::g;
        table_.NSPLIT = 2;
        table_.SPLUNIT.allocate(FSPLITMODULE::MXSPLIT);
        table_.SPLMODE.allocate(FSPLITMODULE::MXSPLIT);
        // Both entries carry the same unit. The first has a mode that does not make it a raster
        // unit, so a search that stops at the first match on the unit would miss the second.
        table_.SPLUNIT(1) = kRaster;
        table_.SPLMODE(1) = FSPLITMODULE::SPLMODE_SIZE;
        table_.SPLUNIT(2) = kRaster;
        table_.SPLMODE(2) = FSPLITMODULE::SPLMODE_VGF;
        FSPLITMODULE::g = &table_;
        grid_.IPKUNIT.allocate(M_GV2005_IU::NIUNIT);
        grid_.IOUT = kLst;
        GLOBAL::g = &grid_;
    }
    void TearDown() override {
        // The pointers are restored while table_ and grid_ still exist, and before the base class
        // cleans up.
        FSPLITMODULE::g = saved_table_;
        GLOBAL::g = saved_global_;
        BudgetSave::TearDown();
    }
    static constexpr int kRaster = kUtlSaveCbc;  // open here only so a wrong write would show
    FSPLITMODULE::FSPLITMODULE_DATA table_;
    GLOBAL::GLOBAL_DATA grid_;
    FSPLITMODULE::FSPLITMODULE_DATA* saved_table_ = nullptr;
    GLOBAL::GLOBAL_DATA* saved_global_ = nullptr;
};

TEST_F(RasterUnits, WithoutTheMetPackageTheSaversStop) {
    const auto v = term_values();
    const auto a = vesk_test::run_captured([&] { UBUDSV(1, 1, "STORAGE", kRaster, v, 3, 2, 2, kLst); });
    const auto b = vesk_test::run_captured([&] { ULASAV(v, "HEAD", 1, 1, 0.0f, 0.0f, 3, 2, 1, kRaster); });
    EXPECT_EQ(a.status, 99);
    EXPECT_EQ(b.status, 99);
    EXPECT_EQ(listing(), (Lines{" ERROR. For using DATA(BINARYVGF) enable MET1 package.",
                                " ERROR. For using DATA(BINARYVGF) enable MET1 package."}))
        << "no UBUDSV SAVING message";
    // The unit is a real open file, so a record written before the stop would be found here.
    EXPECT_TRUE(records().at_end()) << "nothing was written to the unit";
}

TEST_F(RasterUnits, NcUnitAndActiveMetPackage) {
    // Budget terms on an NC unit have no writer: handled, nothing written.
    table_.SPLMODE(2) = FSPLITMODULE::SPLMODE_NC;
    // A nonzero unit number marks the MET package as active, which takes the call past the stop
    // tested above.
    grid_.IPKUNIT(M_GV2005_IU::IUMET) = 30;
    GWFMETMODULE::GWFMETMODULE_DATA met;
    GWFMETMODULE::GWFMETMODULE_DATA* saved = GWFMETMODULE::g;
    GWFMETMODULE::g = &met;
    const auto v = term_values();
    const auto a = vesk_test::run_captured([&] { UBUDSV(1, 1, "STORAGE", kRaster, v, 3, 2, 2, kLst); });
    // met is local to this test, so the global pointer must leave it before the test ends.
    GWFMETMODULE::g = saved;
    EXPECT_FALSE(a.stopped) << a.out;
    EXPECT_TRUE(records().at_end());
}

TEST_F(RasterUnits, CompactFormsAndOtherUnitsAreWrittenAsRecords) {
    const auto v = term_values();
    UBDSV1(1, 1, "STORAGE", kRaster, v, 3, 2, 2, kLst, 1.0f, 1.0f, 1.0f);
    // With the VGF entry moved to unit 77, kRaster is left with its SIZE entry alone, and UBUDSV
    // has to write an ordinary record again.
    table_.SPLUNIT(2) = 77;
    UBUDSV(1, 1, "STORAGE", kRaster, v, 3, 2, 2, kLst);
    RecordParser p = records();
    // Skips the two headers and the data of the UBDSV1 term, whose presence shows that a compact
    // term is not diverted even on a VGF unit. The next header has a positive layer count and
    // belongs to UBUDSV.
    for (int i = 0; i < 3; ++i) p.next();
    expect_h1(p.next(), 1, 1, "STORAGE", 3, 2, 2);
    p.next();
    EXPECT_TRUE(p.at_end());
}

}  // namespace
