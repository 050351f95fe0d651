#pragma once
// The records of an unformatted sequential file (cell-by-cell budget files),
// read straight from its bytes so that a fault in the writers shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace budget_file {

// One unformatted record: its payload bytes.
struct Record {
    std::vector<unsigned char> bytes;
    std::int32_t i32(std::size_t at) const {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    float f32(std::size_t at) const {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    double f64(std::size_t at) const {
        double v;
        std::memcpy(&v, bytes.data() + at, 8);
        return v;
    }
    std::string text(std::size_t at, std::size_t n) const {
        return std::string(reinterpret_cast<const char*>(bytes.data() + at), n);
    }
};

// Splits a file into its records (4-byte length markers before and after
// each payload; the two must agree).
inline std::vector<Record> read_records(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<Record> out;
    std::int32_t n = 0;
    while (in.read(reinterpret_cast<char*>(&n), 4)) {
        Record r;
        r.bytes.resize(static_cast<std::size_t>(n));
        in.read(reinterpret_cast<char*>(r.bytes.data()), n);
        std::int32_t tail = 0;
        in.read(reinterpret_cast<char*>(&tail), 4);
        EXPECT_EQ(tail, n);
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace budget_file
