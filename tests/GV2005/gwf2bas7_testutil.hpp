#pragma once
// Test fixture for the basic package: a fresh scratch folder, the package-type
// table of the component interface, a small model written into files, and a
// runner that opens the name file on unit 99 and calls GWF2BAS7AR as the
// component interface does. Stops are caught with vesk_test::run_captured.
// The fixture of the package tests on top of it adds a cell-by-cell file and
// the budget tables.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2met1.hpp"
#include "budget_records.hpp"
#include "gwf2bas7zor.hpp"
#include "gv2005_comp.hpp"
#include "rdrs_fsplit.hpp"
#include "utl7_test_support.hpp"
#include "vesk_test_support.hpp"

namespace bastest {

namespace fs = std::filesystem;

// The component's package-type table (100 four-character keys, blank where unused).
inline std::vector<std::string> package_table() {
    const auto& t = M_GV2005_MAIN::CUNIT();
    return {t.begin(), t.end()};
}

using utl7_test::any_contains;
using utl7_test::has_line;

class BasModel : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    BasModel() : vesk_test::ScratchDir("vesk_bas") {}

    void TearDown() override { release_grids(); }

    // Releases every grid and closes every unit (also between the cases of
    // a table; a package's own data are released by the caller first).
    static void release_grids() {
        for (int g = 1; g <= gwf2bas7::MAXGRID; ++g) {
            if (gwf2bas7::grid_exists(g)) GWF2BAS7DA(g);
            GWF2MET1DA(g);
            FSPLITNULL(g);
        }
        fio::close_all();
    }

    void write_file(const std::string& name, const std::string& text) const { put(name, text); }

    std::string read_file(const std::string& name) const { return get(name); }

    // Lines of a text file; the unit writing it is flushed first.
    std::vector<std::string> lines_of(const std::string& name) const {
        fio::flush_all();
        return vesk_test::read_lines(path(name));
    }

    // The name file of a model whose files are <stem>.lst, .bas, .dis on
    // units base, base+1, base+2, plus any extra entries.
    std::string name_file(const std::string& stem, int base, const std::string& extra = "") const {
        return "# name file of " + stem + "\n" + "LIST " + std::to_string(base) + " " + path(stem + ".lst") +
               "\n" + "BAS6 " + std::to_string(base + 1) + " " + path(stem + ".bas") + "\n" + "DIS " +
               std::to_string(base + 2) + " " + path(stem + ".dis") + "\n" + extra;
    }

    // Opens the name file on unit 99 and initialises grid igrid from it.
    void run_ar(const std::string& namfile, int igrid = 1) {
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        ASSERT_EQ(fio::open(99, path(namfile), spec), 0);
        GWF2BAS7AR(99, table_, "1.0.0", 24, 31, 32, maxunit_, igrid, 12, headng_, 26, "-2005");
    }

    // The model heading handed back by the last GWF2BAS7AR.
    std::array<std::string, 2> headng_;
    int maxunit_ = 0;
    std::vector<std::string> table_ = package_table();
    // A stop waits for Enter only on a terminal; tests never do.
    vesk_test::StdinSwap no_console_;
};

// A model initialised through the name file "m.nam" (listing "m.lst") with
// package files and a cell-by-cell budget file on unit kCbc: the common part
// of the boundary-list and areal package fixtures.
class PackageModel : public BasModel {
protected:
    static constexpr int kCbc = 40;  // cell-by-cell budget file

    // Releases the grid and closes every unit, for the next case of a table
    // (the package's own data are released by the caller first).
    static void reset_model() { release_grids(); }

    static void clear_equations() {
        GLOBAL::g->HCOEF.fill(0.0f);
        GLOBAL::g->RSIDE.fill(0.0f);
    }

    std::vector<std::string> listing() const { return lines_of("m.lst"); }

    std::vector<budget_file::Record> budget_records() const {
        fio::unit(kCbc).flush();
        return budget_file::read_records(path("m.cbc"));
    }

    static float budval(int row, int entry) { return GWFBASMODULE::g->BUDVAL(row, entry); }
    static std::string budnam(int entry) { return GWFBASMODULE::g->BUDNAM(entry); }
};

// A model of 2 layers, 3 rows, 4 columns and two transient periods.
// IBOUND of layer 1: one no-flow cell (2,2) and one constant-head cell (4,2).
inline const char* const kDis =
    "# discretization\n"
    "2 3 4 2 4 2\n"
    "0 0\n"
    "CONSTANT 100.0\n"
    "CONSTANT 50.0\n"
    "CONSTANT 10.0\n"
    "CONSTANT 0.0\n"
    "CONSTANT -10.0\n"
    "10.0 3 2.0 TR [20000101] [20000101] [20000111]\n"
    "7.0 2 1.0 TR\n";

inline const char* const kBas =
    "# heading one\n"
    "# heading two\n"
    "FREE\n"
    "INTERNAL 1 (FREE) -1\n"
    "1 1 1 1\n"
    "1 0 1 -1\n"
    "1 1 1 1\n"
    "CONSTANT 1\n"
    "-999.0\n"
    "INTERNAL 1.0 (FREE) -1\n"
    "1.5 2.5 3.5 4.5\n"
    "5.5 6.5 7.5 8.5\n"
    "9.5 10.5 11.5 12.5\n"
    "CONSTANT 5.0\n";

}  // namespace bastest
