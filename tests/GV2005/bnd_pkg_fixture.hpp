#pragma once
// Fixture of the boundary list package tests (rivers, drains, general heads,
// drain returns, specified heads): a small model initialised through the
// name file (2 layers, 2 rows, 3 columns, two transient periods of length
// 10), the package files named in it, a cell-by-cell file, and readers of
// the listing and of budget records. Heads are set by each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_testutil.hpp"
#include "gwf2bas7zor.hpp"

namespace bndtest {

// One unformatted record of a budget file.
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
    std::string text(std::size_t at, std::size_t n) const {
        return std::string(reinterpret_cast<const char*>(bytes.data() + at), n);
    }
};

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

// A full cell-by-cell term of the 3 x 2 x 2 grid: header and values.
struct FullTerm {
    int kstp = 0;
    int kper = 0;
    std::string label;
    int ncol = 0;
    int nrow = 0;
    int nlay = 0;
    std::vector<float> values;  // column fastest
    float at(int j, int i, int k) const { return values[static_cast<std::size_t>(((k - 1) * nrow + i - 1) * ncol + j - 1)]; }
};

// Parses records [pos, pos+2) as a full term and moves pos past it.
inline FullTerm full_term(const std::vector<Record>& recs, std::size_t& pos) {
    FullTerm t;
    const Record& h = recs.at(pos);
    EXPECT_EQ(h.bytes.size(), 36u);
    t.kstp = h.i32(0);
    t.kper = h.i32(4);
    t.label = h.text(8, 16);
    t.ncol = h.i32(24);
    t.nrow = h.i32(28);
    t.nlay = h.i32(32);
    const Record& v = recs.at(pos + 1);
    EXPECT_EQ(v.bytes.size(), static_cast<std::size_t>(4 * t.ncol * t.nrow * t.nlay));
    for (std::size_t b = 0; b + 4 <= v.bytes.size(); b += 4) t.values.push_back(v.f32(b));
    pos += 2;
    return t;
}

// One entry of a compact list term.
struct CompactEntry {
    int cell = 0;
    float q = 0.0f;
    std::vector<float> aux;
};

// A compact list term with auxiliary values (list type 5).
struct CompactTerm {
    int kstp = 0;
    int kper = 0;
    std::string label;
    int ncol = 0;
    int nrow = 0;
    int nlay = 0;  // negative in compact terms
    int type = 0;
    float delt = 0.0f;
    float pertim = 0.0f;
    float totim = 0.0f;
    std::vector<std::string> auxnames;
    std::vector<CompactEntry> entries;
};

// Parses a compact term that starts at recs[pos] and moves pos past it.
inline CompactTerm compact_term(const std::vector<Record>& recs, std::size_t& pos) {
    CompactTerm t;
    const Record& h1 = recs.at(pos++);
    EXPECT_EQ(h1.bytes.size(), 36u);
    t.kstp = h1.i32(0);
    t.kper = h1.i32(4);
    t.label = h1.text(8, 16);
    t.ncol = h1.i32(24);
    t.nrow = h1.i32(28);
    t.nlay = h1.i32(32);
    const Record& h2 = recs.at(pos++);
    EXPECT_EQ(h2.bytes.size(), 16u);
    t.type = h2.i32(0);
    t.delt = h2.f32(4);
    t.pertim = h2.f32(8);
    t.totim = h2.f32(12);
    EXPECT_EQ(recs.at(pos).bytes.size(), 4u);
    const int nvals = recs.at(pos++).i32(0);
    const int naux = nvals - 1;
    if (naux > 0) {
        const Record& names = recs.at(pos++);
        EXPECT_EQ(names.bytes.size(), static_cast<std::size_t>(16 * naux));
        for (int a = 0; a < naux; ++a) t.auxnames.push_back(names.text(static_cast<std::size_t>(16 * a), 16));
    }
    EXPECT_EQ(recs.at(pos).bytes.size(), 4u);
    const int n = recs.at(pos++).i32(0);
    for (int e = 0; e < n; ++e) {
        const Record& r = recs.at(pos++);
        EXPECT_EQ(r.bytes.size(), static_cast<std::size_t>(8 + 4 * naux));
        CompactEntry ce;
        ce.cell = r.i32(0);
        ce.q = r.f32(4);
        for (int a = 0; a < naux; ++a) ce.aux.push_back(r.f32(static_cast<std::size_t>(8 + 4 * a)));
        t.entries.push_back(ce);
    }
    return t;
}

// Cell number of a compact record on the 3 x 2 x 2 grid.
inline int cellno(int j, int i, int k) { return ((k - 1) * 2 + i - 1) * 3 + j; }

class BndModel : public bastest::BasModel {
protected:
    static constexpr int kCbc = 40;  // cell-by-cell budget file

    struct PackageFile {
        std::string key;
        int unit;
        std::string text;
    };

    // Initialises grid 1 with the package files. Every cell is a
    // variable-head cell; free-format input; heads 5 everywhere.
    void make_model(const std::vector<PackageFile>& files) {
        write_file("m.dis",
                   "# discretization\n"
                   "2 2 3 2 4 2\n"
                   "0 0\n"
                   "CONSTANT 10.0\n"
                   "CONSTANT 5.0\n"
                   "CONSTANT 20.0\n"
                   "CONSTANT 10.0\n"
                   "CONSTANT 0.0\n"
                   "10.0 2 1.0 TR\n"
                   "10.0 2 1.0 TR\n");
        write_file("m.bas",
                   "# heading\n"
                   "FREE\n"
                   "CONSTANT 1\n"
                   "CONSTANT 1\n"
                   "-999.0\n"
                   "CONSTANT 5.0\n"
                   "CONSTANT 5.0\n");
        std::string entries = "DATA(BINARY) " + std::to_string(kCbc) + " " + path("m.cbc") + "\n";
        for (const auto& f : files) {
            const std::string name = "m_" + std::to_string(f.unit) + ".pkg";
            write_file(name, f.text);
            entries += f.key + " " + std::to_string(f.unit) + " " + path(name) + "\n";
        }
        write_file("m.nam", name_file("m", 20, entries));
        run_ar("m.nam");
        ASSERT_NE(GLOBAL::g, nullptr);
        auto& B = *GWFBASMODULE::g;
        B.DELT = 1.0f;
        B.TPERIOD = 1.0f;
        B.TOTIM = 1.0f;
        B.NBUDENT = 1;
        B.ICBCFL = 0;
        B.ISVAUX = 0;
    }

    // Releases the grid and closes every unit, for the next case of a table
    // (the package's own data are released by the caller first).
    static void reset_model() {
        for (int g = 1; g <= gwf2bas7::MAXGRID; ++g) {
            if (gwf2bas7::grid_exists(g)) GWF2BAS7DA(g);
            GWF2MET1DA(g);
            FSPLITNULL(g);
        }
        fio::close_all();
    }

    static void set_head(int j, int i, int k, double h) { GLOBAL::g->HNEW(j, i, k) = h; }

    static void clear_equations() {
        GLOBAL::g->HCOEF.fill(0.0f);
        GLOBAL::g->RSIDE.fill(0.0f);
    }

    static float hcoef(int j, int i, int k) { return GLOBAL::g->HCOEF(j, i, k); }
    static float rside(int j, int i, int k) { return GLOBAL::g->RSIDE(j, i, k); }

    std::vector<std::string> listing() const { return lines_of("m.lst"); }

    std::vector<Record> budget_records() const {
        fio::unit(kCbc).flush();
        return read_records(path("m.cbc"));
    }

    static float budval(int row, int entry) { return GWFBASMODULE::g->BUDVAL(row, entry); }
    static std::string budnam(int entry) { return GWFBASMODULE::g->BUDNAM(entry); }

    // Runs f expecting a stop; returns whether it stopped with status 99.
    template <class F>
    static bool stops_99(F&& f) {
        const bastest::Stopped s = bastest::run_capturing(std::forward<F>(f));
        return s.stopped && s.status == 99;
    }
};

}  // namespace bndtest
