#pragma once
// Fixture of the recharge, well and evapotranspiration package tests: a
// small model initialised through the name file (2 layers, 2 rows, 3
// columns; column widths 10, 20, 30 and row widths 5, 7, so that a mix-up of
// rows and columns shows in every area), the package files named in it, a
// cell-by-cell file, and readers of the listing and of budget records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_testutil.hpp"
#include "gwf2bas7zor.hpp"

namespace arealtest {

using budget_file::read_records;
using budget_file::Record;

// Column widths and row widths of the model.
inline constexpr double kDelr[3] = {10.0, 20.0, 30.0};
inline constexpr double kDelc[2] = {5.0, 7.0};
inline double area(int j, int i) { return kDelr[j - 1] * kDelc[i - 1]; }

class ArealModel : public bastest::PackageModel {
protected:
    static constexpr int kPkg = 30;   // unit of the package file
    static constexpr int kPkg2 = 31;  // unit of a second package file

    // Initialises grid 1 with the package file (key RCH, WEL or EVT) holding
    // text, and optionally a second package file. Every cell is a
    // variable-head cell; heads 60 in layer 1 and 40 in layer 2; DELT 1.
    void make_model(const std::string& key, const std::string& text, const std::string& key2 = "",
                    const std::string& text2 = "") {
        write_file("m.dis",
                   "# discretization\n"
                   "2 2 3 1 4 2\n"
                   "0 0\n"
                   "INTERNAL 1.0 (FREE) -1\n10.0 20.0 30.0\n"
                   "INTERNAL 1.0 (FREE) -1\n5.0 7.0\n"
                   "CONSTANT 100.0\n"
                   "CONSTANT 50.0\n"
                   "CONSTANT 0.0\n"
                   "1.0 1 1.0 SS\n");
        write_file("m.bas",
                   "# heading\n"
                   "FREE\n"
                   "CONSTANT 1\n"
                   "CONSTANT 1\n"
                   "-999.0\n"
                   "CONSTANT 60.0\n"
                   "CONSTANT 40.0\n");
        write_file("m.pkg", text);
        std::string entries = key + " " + std::to_string(kPkg) + " " + path("m.pkg") + "\n" + "DATA(BINARY) " +
                              std::to_string(kCbc) + " " + path("m.cbc") + "\n";
        if (!key2.empty()) {
            write_file("m2.pkg", text2);
            entries += key2 + " " + std::to_string(kPkg2) + " " + path("m2.pkg") + "\n";
        }
        write_file("m.nam", name_file("m", 20, entries));
        run_ar("m.nam");
        ASSERT_NE(GLOBAL::g, nullptr);
        GWFBASMODULE::g->DELT = 1.0f;
        GWFBASMODULE::g->NBUDENT = 1;
    }

    // An input-error case: reading the period stops (status 99) with message
    // in the listing, as a whole line or as part of a line that then must be
    // accompanied by the name of the package file.
    struct StopCase {
        std::string name;
        std::string text;
        std::string message;
        bool whole_line;
    };
    // Runs every case on a fresh model: load(text), then rp(); da() releases
    // the package before the next case.
    template <class Load, class Rp, class Da>
    void expect_input_stops(const std::vector<StopCase>& cases, Load load, Rp rp, Da da) {
        for (const StopCase& c : cases) {
            SCOPED_TRACE(c.name);
            const vesk_test::StopOutcome s = vesk_test::run_captured([&] {
                load(c.text);
                rp();
            });
            EXPECT_TRUE(s.stopped);
            EXPECT_EQ(s.status, 99);
            const auto lines = listing();
            if (c.whole_line) {
                EXPECT_TRUE(bastest::has_line(lines, c.message)) << c.message;
            } else {
                EXPECT_TRUE(bastest::any_contains(lines, c.message)) << c.message;
                EXPECT_TRUE(bastest::any_contains(lines, "m.pkg"));
            }
            da();
            reset_model();
        }
    }

    // Sets IBOUND of layer k from rows of values (row 1 first).
    static void set_ibound(int k, const std::vector<std::vector<int>>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t j = 0; j < rows[i].size(); ++j) {
                GLOBAL::g->IBOUND(static_cast<int>(j + 1), static_cast<int>(i + 1), k) = rows[i][j];
            }
        }
    }
};

}  // namespace arealtest
