/*
 * Opens the listing before each test and gives the tests helpers that read back what was written.
 * Text comes back through lines_of(), which flushes an open unit before it reads the file.
 * Unformatted output goes from bytes_of() to a RecordParser, which strips the length markers, and
 * each payload then to Items, which takes values out in the order they were written.
 */
#pragma once
// Scratch folder, listing unit and file helpers of the array input/output tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_test_support.hpp"

namespace utl7_test {

namespace fs = std::filesystem;

// Longer text is kept whole, not cut: width 3 turns "7" into two blanks and the 7, but leaves
// "1234" as it is.
inline std::string rjust(const std::string& s, std::size_t w) {
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}
using vesk_test::padded;

// Whether one of the lines is exactly line.
inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) return true;
    }
    return false;
}

// Whether one of the lines holds part.
inline bool any_contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines) {
        if (l.find(part) != std::string::npos) return true;
    }
    return false;
}

class ScratchFiles : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    static constexpr int kLst = 71;
    static constexpr int kIn = 72;

    ScratchFiles() : vesk_test::ScratchDir("vesk_utl7") {}

    // A fatal failure here makes googletest skip the test body, so no test runs without its
    // listing.
    void SetUp() override {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kLst, path("list.lst"), spec), 0);
    }
    void TearDown() override {
        // Includes units the fixture does not open itself, so a test that ends early leaves none
        // of these open for the next one.
        for (int u : {kLst, kIn, 63, 64, 65, 99}) fio::close(u);
    }

    // Empties the listing file (for tables of cases).
    void restart_listing() const {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kLst, path("list.lst"), spec), 0);
    }

    void write_file(const std::string& name, const std::string& text) const { put(name, text); }
    // The file is written first because status Old expects it to exist. A failed ASSERT_EQ leaves
    // only this helper, not the calling test.
    void open_input(int unit, const std::string& name, const std::string& text) const {
        write_file(name, text);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        ASSERT_EQ(fio::open(unit, path(name), spec), 0);
    }
    void open_output(int unit, const std::string& name, bool binary) const {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.form = binary ? fio::Form::Unformatted : fio::Form::Formatted;
        ASSERT_EQ(fio::open(unit, path(name), spec), 0);
    }
    std::vector<std::string> listing() const { return lines_of("list.lst", kLst); }
    std::vector<std::string> lines_of(const std::string& name, int unit) const {
        // Records still buffered in an open unit would be missing from the file.
        if (fio::is_open(unit)) fio::unit(unit).flush();
        return vesk_test::read_lines(path(name));
    }
    std::vector<unsigned char> bytes_of(const std::string& name) const {
        const std::string b = get(name);
        return std::vector<unsigned char>(b.begin(), b.end());
    }
    std::string next_line(int unit) const {
        std::string rec;
        // ASSERT_EQ cannot be used in a function that returns a value, so a failed read is
        // reported and the test goes on.
        EXPECT_EQ(fio::unit(unit).read_record(rec), 0);
        return rec;
    }
};

// Reads the records of an unformatted sequential file straight from its bytes:
// 4-byte little-endian length, payload, the same length again.
class RecordParser {
public:
    explicit RecordParser(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    bool at_end() const { return pos_ == bytes_.size(); }

    // The next record's payload; fails the test on a damaged frame.
    std::vector<unsigned char> next() {
        std::vector<unsigned char> out;
        if (pos_ + 4 > bytes_.size()) {
            ADD_FAILURE() << "no record left at byte " << pos_;
            return out;
        }
        const std::uint32_t n = u32(pos_);
        // A frame takes 8 + n bytes: with 12 payload bytes at position 0 the markers lie at 0 and
        // 16, and the next record starts at 20. Both early returns leave pos_ where it was.
        if (pos_ + 8 + n > bytes_.size()) {
            ADD_FAILURE() << "record of " << n << " bytes overruns the file";
            return out;
        }
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + 4),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + 4 + n));
        EXPECT_EQ(u32(pos_ + 4 + n), n) << "trailing length marker";
        pos_ += 8 + n;
        return out;
    }

private:
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    }
    std::vector<unsigned char> bytes_;
    std::size_t pos_ = 0;
};

// Items of a record payload, taken in order.
class Items {
public:
    // Keeps only a reference, so the payload must be a named vector that outlives this object.
    explicit Items(const std::vector<unsigned char>& p) : p_(p) {}
    std::int32_t i4() { return take<std::int32_t>(); }
    float r4() { return take<float>(); }
    double r8() { return take<double>(); }
    std::string text(std::size_t n) {
        std::string s;
        if (pos_ + n <= p_.size()) s.assign(reinterpret_cast<const char*>(p_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    std::size_t left() const { return p_.size() > pos_ ? p_.size() - pos_ : 0; }

private:
    template <class T>
    T take() {
        T v{};
        // A value that does not fit comes back as zero, yet pos_ still moves on: with 6 bytes, a
        // second i4() gives 0, pos_ becomes 8 and left() gives 0.
        if (pos_ + sizeof(T) <= p_.size()) std::memcpy(&v, p_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    const std::vector<unsigned char>& p_;
    std::size_t pos_ = 0;
};

}  // namespace utl7_test
