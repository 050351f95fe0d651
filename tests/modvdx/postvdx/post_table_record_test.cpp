// The records of the tables of numbers per unit (the solute model's tables,
// the drainage and lower-boundary files): those written as the tables are
// come through the short reader, to the very values the list-directed read
// gives; every other record is left to that read.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "post_fixture.hpp"
#include "pvdx_util.hpp"

namespace {

struct Record {
    const char* line;
    int values;
    bool short_read;  // the short reader takes it
};

// Each record in turn through the short reader: whether it takes it, and
// then the very values and unit number the list-directed read gives.
template <std::size_t N>
void expect_as_the_list_read(const Record (&records)[N]) {
    for (const Record& r : records) {
        SCOPED_TRACE(r.line);
        int n = -77;
        std::vector<float> got(static_cast<std::size_t>(r.values), -77.0f);
        const bool taken = postvdx::detail::read_table_record(r.line, n, got);
        EXPECT_EQ(taken, r.short_read);
        if (!taken) {
            // Left as they were for the list-directed read.
            EXPECT_EQ(n, -77);
            for (float v : got) EXPECT_EQ(v, -77.0f);
            continue;
        }
        int want_n = 0;
        std::vector<float> want(got.size());
        std::vector<fio::FTarget> t{&want_n};
        for (float& x : want) t.emplace_back(&x);
        ASSERT_EQ(fio::read_list(r.line, t), 0);
        EXPECT_EQ(n, want_n);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i])) << "value " << i;
    }
}

TEST(TableRecord, ShortReaderTakesPlainRecordsAsTheListReadDoesAndNoOther) {
    const Record records[] = {
        // As the tables are written.
        {"1,0.050000,0.000000", 2, true},
        {"11000,0.000000,1.000000,1.000000,1.000000,1.000000", 5, true},
        {"7,-0.0,-2.5", 2, true},
        {"+7,.5,5.", 2, true},
        {"-3,0.1,0.2,0.3", 3, true},
        {"12,16777216,0.0000000001", 2, true},
        {"12,1.5,2.5,anything after", 2, true},
        {"12,1.5,2.5 9", 2, true},
        {"12,1.5,2.5/", 2, true},
        {" 1,0.5,0.25", 2, true},
        {"1 1 1 1 1 1 10 10 10 10 10", 10, true},
        {"   42   0.5000\t 7.25 ", 2, true},
        {"1 0.5 0.25,", 2, true},
        // Other separators, or both kinds in one record.
        {"1, 0.5, 0.25", 2, false},
        {"1 ,0.5 ,0.25", 2, false},
        {"1,0.5 0.25", 2, false},
        {"1 0.5,0.25", 2, false},
        {"1,0.5\t0.25", 2, false},
        {"1;0.5;0.25", 2, false},
        // Repeats, null values, a slash.
        {"1,2*0.5", 2, false},
        {"1,0.5,,0.25", 2, false},
        {"1,,0.5", 2, false},
        {"1,0.5/", 2, false},
        {"1 0.5 / 0.25", 2, false},
        {"1 2*0.5", 2, false},
        // Missing fields.
        {"1,0.5", 2, false},
        {"1", 1, false},
        {"1 0.5", 2, false},
        {"   ", 1, false},
        {"", 1, false},
        // Bad numbers.
        {"1,0.5x,0.25", 2, false},
        {"1,0.5,0.25x", 2, false},
        {"1,1.2.3,0.25", 2, false},
        {"1,abc,0.25", 2, false},
        {"1,-,0.25", 2, false},
        {"1,.,0.25", 2, false},
        {"1.5,0.5,0.25", 2, false},
        {"x,0.5,0.25", 2, false},
        {"1234567890,0.5,0.25", 2, false},
        {"9999999999,0.5,0.25", 2, false},
        {"-111111111111111111111,0.5,0.25", 2, false},
        // Numbers the short reader leaves to the full conversion.
        {"1,1.0e5,0.25", 2, false},
        {"1,1.0d5,0.25", 2, false},
        {"1,16777217,0.25", 2, false},
        {"1,0.00000000001,0.25", 2, false},
        {"1,0.1234567890123456789,0.25", 2, false},
    };
    expect_as_the_list_read(records);
}

// A record that repeats the one before it but for its unit number takes
// that one's values and its own number; one read for another count of
// values, or differing in any character after the number, is read anew.
TEST(TableRecord, RepeatedRecordsTakeTheirOwnNumberAndTheValuesTheirTextGives) {
    const Record records[] = {
        {"1 0.5 0.25", 2, true},
        {"2 0.5 0.25", 2, true},
        {"-3 0.5 0.25", 2, true},
        {"+44 0.5 0.25", 2, true},
        {"5 0.5 0.25", 1, true},
        {"6 0.5 0.25", 3, false},
        {"7 0.5 0.25", 2, true},
        {"8 0.5 0.250", 2, true},
        {"9 0.5 0.26", 2, true},
        {"10 0.5 0.26x", 2, false},
        {"11 0.5 0.26", 2, true},
        {"12,0.5,0.26", 2, true},
        {"13 ,0.5,0.26", 2, false},
        {"14,0.5,0.26", 2, true},
        {"15,0.5,0.26", 1, true},
        {"16,0.5,0.26", 2, true},
        {"17", 2, false},
    };
    expect_as_the_list_read(records);
}

// Every decimal of up to seven places over a range comes out as the list
// read gives it, bit for bit.
TEST(TableRecord, ShortReaderRoundsAsTheListReadDoes) {
    for (int i = 0; i < 4000; ++i) {
        const int places = i % 8;
        std::string number = std::to_string(1 + i * 7919 % 99991);
        if (places > 0) {
            number.insert(number.size() > static_cast<std::size_t>(places) ? number.size() - places : 0, ".");
            if (number[0] == '.') number.insert(0, "0");
        }
        const std::string line = std::to_string(i) + "," + number + ",-" + number;
        int n = 0, want_n = 0;
        std::vector<float> got(2), want(2);
        ASSERT_TRUE(postvdx::detail::read_table_record(line, n, got)) << line;
        ASSERT_EQ(fio::read_list(line, {&want_n, &want[0], &want[1]}), 0) << line;
        EXPECT_EQ(n, want_n);
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want[k])) << line;
    }
}

class TableFile : public PostDir {};

// Read from a unit, every record comes out as the list-directed read of the
// unit gives it: the plain ones, a repeat, a record whose values go on in
// the next record, a bad record (the same message, naming its record) and
// the end of the file.
TEST_F(TableFile, RecordsFromAUnitAsTheListReadGivesThem) {
    put("table.inp", "1 0.5 0.25\n2 2*0.75\n3 0.5\n0.125\n4,1.0,2.0\n5 x 1\n");
    int a = 3001, b = 3002;
    ASSERT_EQ(OSD_OPEN2(a, 1, "table.inp", "OLD,FORMATTED,SEQUENTIAL"), 0);
    ASSERT_EQ(OSD_OPEN2(b, 1, "table.inp", "OLD,FORMATTED,SEQUENTIAL"), 0);
    fio::UnitRecordSource sa(a), sb(b);
    fio::ListReader ra(sa), rb(sb);
    int na = 0, nb = 0;
    std::vector<float> va(2), vb(2);
    const std::vector<fio::FTarget> ta{&na, &va[0], &va[1]}, tb{&nb, &vb[0], &vb[1]};
    std::string line;
    // The third read takes two records.
    for (int r = 1; r <= 5; ++r) {
        SCOPED_TRACE(r);
        std::string ea, eb;
        const int got = postvdx::detail::read_table_record(ra, a, line, na, va, ta, &ea);
        const int want = rb.read(tb, &eb);
        EXPECT_EQ(got, want);
        EXPECT_EQ(ea, eb);
        EXPECT_EQ(na, nb);
        EXPECT_EQ(va, vb);
        EXPECT_EQ(fio::unit(a).record_number(), fio::unit(b).record_number());
        if (r == 3) {
            EXPECT_EQ(vb, (std::vector<float>{0.5f, 0.125f}));
        }
        if (r == 4) {
            EXPECT_EQ(nb, 4);
        }
        EXPECT_EQ(want != 0, r == 5);
    }
    fio::close(a);
    fio::close(b);
    put("short.inp", "1 0.5 0.25\n");
    ASSERT_EQ(OSD_OPEN2(a, 1, "short.inp", "OLD,FORMATTED,SEQUENTIAL"), 0);
    ASSERT_EQ(OSD_OPEN2(b, 1, "short.inp", "OLD,FORMATTED,SEQUENTIAL"), 0);
    for (int r = 1; r <= 2; ++r) {
        std::string ea, eb;
        const int got = postvdx::detail::read_table_record(ra, a, line, na, va, ta, &ea);
        const int want = rb.read(tb, &eb);
        EXPECT_EQ(got, want) << r;
        EXPECT_EQ(ea, eb) << r;
        if (r == 2) {
            EXPECT_EQ(want, fio::IOS_EOF);
        }
    }
}

}  // namespace
