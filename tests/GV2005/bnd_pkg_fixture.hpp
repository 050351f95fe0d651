#pragma once
// Fixture of the boundary list package tests (rivers, drains, general heads,
// drain returns, specified heads): a small model initialised through the
// name file (2 layers, 2 rows, 3 columns, two transient periods of length
// 10), the package files named in it, a cell-by-cell file, and readers of
// the listing and of budget records. Heads are set by each test.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_testutil.hpp"
#include "gwf2bas7zor.hpp"

namespace bndtest {

using budget_file::read_records;
using budget_file::Record;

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

class BndModel : public bastest::PackageModel {
protected:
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

    static void set_head(int j, int i, int k, double h) { GLOBAL::g->HNEW(j, i, k) = h; }

    static float hcoef(int j, int i, int k) { return GLOBAL::g->HCOEF(j, i, k); }
    static float rside(int j, int i, int k) { return GLOBAL::g->RSIDE(j, i, k); }

    // Runs f expecting a stop; returns whether it stopped with status 99.
    template <class F>
    static bool stops_99(F&& f) {
        const vesk_test::StopOutcome s = vesk_test::run_captured(std::forward<F>(f));
        return s.stopped && s.status == 99;
    }
};

}  // namespace bndtest
