#pragma once
// Test fixture of the basic package's output routines: a fresh grid 1 with
// small cell arrays, a listing file on a unit, input files written into a
// scratch folder, and the stops turned into results.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "rdrs_fsplit.hpp"
#include "vesk_test_support.hpp"

namespace basout_test {

namespace fs = std::filesystem;

inline constexpr int kList = 71;  // listing unit of the test grid

class BasOutTest : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    BasOutTest() : vesk_test::ScratchDir("vesk_basout") {}

    void SetUp() override {
        FSPLITNULL(1);
        gwf2bas7::create_grid(1);
        SGWF2BAS7PSV(1);
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kList, path("listing.lst"), spec), 0);
        GLOBAL::g->IOUT = kList;
    }

    void TearDown() override {
        for (int u : opened_) fio::close(u);
        fio::close(kList);
        gwf2bas7::release_grid(1);
        FSPLITNULL(1);
    }

    // Grid of ncol x nrow x nlay cells with one stress period of ntstep steps;
    // heads, IBOUND, starting heads and the output buffer allocated; HREFDD
    // shares STRT.
    void make_grid(int ncol, int nrow, int nlay, int ntstep = 1, int nper = 1) {
        auto& G = *GLOBAL::g;
        G.NUMCOL = ncol;
        G.NUMROW = nrow;
        G.NLAY = nlay;
        G.NPER = nper;
        G.NCELLS = ncol * nrow * nlay;
        G.IPKUNIT.allocate(M_GV2005_IU::NIUNIT);
        G.NTSTEP.allocate(nper);
        G.NTSTEP.fill(ntstep);
        G.HNEW.allocate(ncol, nrow, nlay);
        G.IBOUND.allocate(ncol, nrow, nlay);
        G.IBOUND.fill(1);
        G.BUFCEL.allocate(ncol, nrow, nlay);
        G.STRT.allocate(ncol, nrow, nlay);
        G.HREFDD = &G.STRT;
        GWFBASMODULE::g->NBUDENT = 1;
    }

    // Writes a text file into the scratch folder.
    std::string write_file(const std::string& name, const std::string& content) const { return put(name, content); }

    // Writes the text and opens it for reading on unit iu.
    void open_input(int iu, const std::string& name, const std::string& content) {
        write_file(name, content);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        ASSERT_EQ(fio::open(iu, path(name), spec), 0);
        opened_.push_back(iu);
    }

    // Opens a file for writing on unit iu (unformatted when binary).
    void open_output(int iu, const std::string& name, bool binary) {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.form = binary ? fio::Form::Unformatted : fio::Form::Formatted;
        ASSERT_EQ(fio::open(iu, path(name), spec), 0);
        opened_.push_back(iu);
    }

    // The whole file, with every unit flushed first.
    static std::string read_all(const std::string& p) {
        fio::flush_all();
        return vesk_test::read_file(p);
    }

    std::string listing() const { return read_all(path("listing.lst")); }

    std::vector<std::string> listing_lines() const {
        fio::flush_all();
        return vesk_test::read_lines(path("listing.lst"));
    }

    // Exit status of the stop that fn ends in, or -1 when it returns.
    static int stop_status(const std::function<void()>& fn) { return vesk_test::catch_stop(fn).status; }

    static int count_of(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    std::vector<int> opened_;
    // A stop must never wait for Enter in a test run.
    vesk_test::StdinSwap no_console_;
};

}  // namespace basout_test
