// The component's exchange with the coupled models, the data-exchange
// package and the flow-state snapshots, driven in process on small models
// as the driver drives them.
//
// The model: one layer, one row of five 100 m cells, constant heads 4 m and
// 0 m at the ends, transmissivity 50 m2/d, days.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "cfn_date.hpp"
#include "fio_units.hpp"
#include "gv2005_comp.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2dxc1.hpp"
#include "gwf2riv7.hpp"
#include "sts2.hpp"
#include "tsvar.hpp"
#include "vdfmodule.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using vesk_test::StopOutcome;

constexpr float kGvXchNoData = -99999.0f;
// The state-save file's unit, one that the name files of the tests leave free.
constexpr int kStateUnit = 98;

struct GvXchModel {
    std::string periods = "1.0 1 1.0 SS";
    int nper = 1;
    std::string storage;  // storage array line of a transient model
    std::string extra;    // further name-file entries
};

class Xch : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    Xch() : vesk_test::ScratchDir("vesk_xch"), here_(dir()) {}

    void TearDown() override {
        if (started_) {
            int st = 0;
            vesk_test::run_captured([&] { GV2005_FINISHSIMULATION(st); });
        } else {
            if (gwf2bas7::grid_exists(1)) GWF2BAS7DA(1);
            SGWF2INS1DA(1);
        }
        started_ = false;
        M_STS2::state() = M_STS2::M_STS2_DATA{};
        TSVAR::IIPF = 0;
        TSVAR::TS.clear();
        fio::close_all();
    }

    std::string model(const GvXchModel& m) {
        put("m.dis", "1 1 5 " + std::to_string(m.nper) +
                         " 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n" + m.periods + "\n");
        put("m.bas", "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-999.0\nINTERNAL 1.0 (FREE) 0\n4.0 0.0 0.0 0.0 0.0\n");
        put("m.bcf", "0 -1.0E30 0 1.0 1 0\n0\nCONSTANT 1.0\n" + m.storage + "CONSTANT 50.0\n");
        put("m.pcg", "50 30 1\n1.0E-7 1.0E-5 1.0 2 1 0 1.0\n");
        put("m.nam", "LIST 7 m.lst\nBAS6 8 m.bas\nDIS 9 m.dis\nBCF6 10 m.bcf\nPCG 11 m.pcg\n" + m.extra);
        return "m.nam";
    }

    void start(const std::string& args) {
        int st = -9;
        StopOutcome o = vesk_test::run_captured([&] { GV2005_INITCOMPONENT(args, st); });
        ASSERT_FALSE(o.stopped) << o.out << o.message;
        ASSERT_EQ(st, 0);
        started_ = true;
        GV2005_GETCURRENTTIME(time_, st);
        o = vesk_test::run_captured([&] { GV2005_INITSIMULATION(time_, st); });
        ASSERT_FALSE(o.stopped) << o.out << o.message;
        ASSERT_EQ(st, 0) << o.out;
    }

    // The model with the data-exchange file dxc, started up to the
    // simulation's initialisation, whose outcome it returns (the component's
    // own start must not stop).
    StopOutcome start_with_dxc(const std::string& dxc) {
        put("m.dxc", dxc);
        GvXchModel m;
        m.extra = "DXC 20 m.dxc\n";
        int st = 0;
        StopOutcome o = vesk_test::run_captured([&] { GV2005_INITCOMPONENT(model(m), st); });
        EXPECT_FALSE(o.stopped) << dxc << o.out << o.message;
        started_ = true;
        double t = 0.0;
        GV2005_GETCURRENTTIME(t, st);
        return vesk_test::run_captured([&] { GV2005_INITSIMULATION(t, st); });
    }

    // One time step; around it the state-save calls when the facility is on.
    // Returns the start of the next step.
    double step(double t, bool save = false, int ocunit = 0) {
        int st = 0;
        const StopOutcome o = vesk_test::run_captured([&] {
            bool restore = false;
            STS2SAVERESTORE(t, save, restore, 1, ocunit);
            restored_ = restore;
            if (before_prepare_) before_prepare_();
            GV2005_PREPARETIMESTEP(t, save, st);
            bool perend = false;
            GV2005_INITTIMESTEP(t, st, perend);
            if (in_step_) in_step_();
            bool conv = false;
            bool lim = false;
            do {
                GV2005_PERFORMITER(st, lim);
                GV2005_FINISHITER(conv, st);
            } while (!conv);
            int nnot = 0;
            GV2005_FINISHTIMESTEP(st, lim, nnot);
            STS2SAVERESTORE(t, save, restore, 2, ocunit);
        });
        EXPECT_FALSE(o.stopped) << o.out << o.message;
        out_ += o.out;
        double next = 0.0;
        GV2005_GETBEGINOFNEXTTIMESTEP(next, st);
        return next;
    }

    // Rate in (row 3) of the budget entry named label.
    float budget_in(const std::string& label) const {
        const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
        for (int n = 1; n < B.NBUDENT; ++n) {
            if (B.BUDNAM(n) == label) return B.BUDVAL(3, n);
        }
        ADD_FAILURE() << "no budget entry " << label;
        return 0.0f;
    }
    double head(int col) const { return GLOBAL::g->HNEW(col, 1, 1); }

    vesk_test::CurrentDir here_;
    bool started_ = false;
    double time_ = 0.0;
    bool restored_ = false;
    std::function<void()> before_prepare_;
    // Runs after the step's preparation, where the driver exchanges with
    // the coupled models.
    std::function<void()> in_step_;
    std::string out_;
    vesk_test::StdinSwap no_console_;
};

// ---------------------------------------------------------------- unsaturated zone

TEST_F(Xch, HeadsFluxesAndStorageFactorsThroughTheComponent) {
    GvXchModel m;
    m.periods = "1.0 1 1.0 TR";
    m.storage = "CONSTANT 0.001\n";
    m.extra = "DXC 20 m.dxc\n";
    put("m.dxc", "4 0\n3\n1 1 2 101\n0 1 3 102\n1 1 4 103\n");
    start(model(m));

    int idmin = 0, idmax = 0, n = 0;
    ASSERT_TRUE(GV2005_PUTGRVTVKNUMBEROFIDS(1, idmin, idmax, n));
    EXPECT_EQ(idmin, 101);
    EXPECT_EQ(idmax, 103);
    ASSERT_EQ(n, 3);
    std::vector<int> ids(3), cells(9);
    ASSERT_TRUE(GV2005_PUTGRVTVKIDS(1, ids));
    ASSERT_TRUE(GV2005_PUTGRVTVKCELLS(1, cells));
    EXPECT_EQ(ids, (std::vector<int>{101, 102, 103}));
    EXPECT_EQ(cells, (std::vector<int>{1, 1, 2, 0, 1, 3, 1, 1, 4}));
    bool steady = true;
    ASSERT_TRUE(GV2005_PUTSIMULATIONTYPE(1, steady));
    EXPECT_FALSE(steady);
    int nrow = 0, ncol = 0, nlay = 0;
    ASSERT_TRUE(GV2005_PUTGRIDDIMENSIONS(1, nrow, ncol, nlay));
    EXPECT_EQ(nrow, 1);
    EXPECT_EQ(ncol, 5);
    EXPECT_EQ(nlay, 1);
    bool pwt = true;
    ASSERT_TRUE(GV2005_PUTPWTACTIVE(1, pwt));
    EXPECT_FALSE(pwt);
    ASSERT_TRUE(GV2005_GETPESTFLAG(true));
    EXPECT_EQ(VPESTRUN, M_GV2005_MAIN::LTRUE);
    GV2005_GETPESTFLAG(false);

    // Two units on element 1 (fluxes summed), element 2 has layer 0, all of
    // element 3's values are missing. Storage factors: element 2 (layer 0)
    // in the middle shifts nothing.
    const std::vector<float> flux = {6.0f, 4.0f, kGvXchNoData, 9.0f};
    const std::vector<int> pos = {1, 2, 4, 3};
    const std::vector<int> ends = {2, 3, 4};
    const std::vector<float> sc = {2.0f, 1.5f, kGvXchNoData, 7.0f};
    const std::vector<int> badpos = {1, 0, 4, 3};
    // The checks wait until the step is over: its console is captured.
    bool took_flux = false, took_sc = false, bad_sc = true;
    float dxcflx[3] = {};
    float sc1[3] = {};
    in_step_ = [&] {
        took_flux = GV2005_GETUNSATURATEDZONEFLUX(1, 3, flux, pos, ends, kGvXchNoData);
        for (int i = 0; i < 3; ++i) dxcflx[i] = GWFDXCMODULE::g->DXCFLX(i + 1);
        took_sc = GV2005_GETSTORAGEFACTOR(1, sc, 3, pos, ends, kGvXchNoData);
        SGWF2BCF7PNT(1);
        for (int c = 2; c <= 4; ++c) sc1[c - 2] = GWFBCFMODULE::g->SC1(c, 1, 1);
        bad_sc = GV2005_GETSTORAGEFACTOR(1, sc, 3, badpos, ends, kGvXchNoData);
    };
    step(time_);
    in_step_ = nullptr;
    ASSERT_TRUE(took_flux);
    EXPECT_EQ(dxcflx[0], 10.0f);  // DELT is 1 day
    EXPECT_EQ(dxcflx[1], 9.0f);
    EXPECT_EQ(dxcflx[2], 0.0f);
    ASSERT_TRUE(took_sc);
    EXPECT_EQ(sc1[0], 3.5f);
    EXPECT_EQ(sc1[1], 0.001f * 100.0f * 100.0f);
    EXPECT_EQ(sc1[2], 0.001f * 100.0f * 100.0f);  // only nodata: kept
    EXPECT_FALSE(bad_sc);
    // The flux of each coupled cell enters the budget as it was handed in.
    EXPECT_NEAR(budget_in("      DXC FLUXES"), 10.0f, 1e-6);

    // Under a partition the fluxes of shared elements are summed with the
    // partner processes' after the element sums: the whole array goes out.
    std::size_t handed = 0;
    gwf2dxc1::sum_partner_fluxes = [&](std::span<float> q) {
        handed = q.size();
        q[2] += 0.5f;  // a partner's contribution to element 3
    };
    ASSERT_TRUE(GV2005_GETUNSATURATEDZONEFLUX(1, 3, flux, pos, ends, kGvXchNoData));
    gwf2dxc1::sum_partner_fluxes = nullptr;
    EXPECT_EQ(handed, 3u);
    EXPECT_EQ(GWFDXCMODULE::g->DXCFLX(1), 10.0f);
    EXPECT_EQ(GWFDXCMODULE::g->DXCFLX(3), 0.5f);

    std::vector<float> heads(3, 0.0f);
    ASSERT_TRUE(GV2005_PUTHEADS(1, cells, 3, heads, kGvXchNoData));
    EXPECT_EQ(heads[0], static_cast<float>(head(2)));
    EXPECT_EQ(heads[1], kGvXchNoData);  // layer 0
    EXPECT_EQ(heads[2], static_cast<float>(head(4)));
    const std::vector<int> chd_cell = {1, 1, 1};
    ASSERT_TRUE(GV2005_PUTHEADS(1, chd_cell, 1, heads, kGvXchNoData));
    EXPECT_EQ(heads[0], 4.0f);  // constant heads are handed out

    // A coupling position outside the values stops the process.
    const std::vector<int> outside = {1, 2, 5, 3};
    const StopOutcome o =
        vesk_test::run_captured([&] { GV2005_GETUNSATURATEDZONEFLUX(1, 3, flux, outside, ends, kGvXchNoData); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("Error: coupling node index out of range"), std::string::npos);
}

TEST_F(Xch, AFluxInACellShiftsTheHeadsAsASourceDoes) {
    // With 10 m3/d into cell 3 of the linear profile, the heads of the cells
    // between the constant heads rise by q/T times the distance products.
    GvXchModel m;
    m.extra = "DXC 20 m.dxc\n";
    put("m.dxc", "1 0\n1\n1 1 3 7\n");
    start(model(m));
    const std::vector<float> flux = {10.0f};
    const std::vector<int> pos = {1};
    const std::vector<int> ends = {1};
    bool took = false;
    in_step_ = [&] { took = GV2005_GETUNSATURATEDZONEFLUX(1, 1, flux, pos, ends, kGvXchNoData); };
    step(time_);
    in_step_ = nullptr;
    EXPECT_TRUE(took);
    // Cell 3 lies two cells from each end: rise q * 2 * 2 / (4 T).
    EXPECT_NEAR(head(3), 2.0 + 10.0 * 2.0 * 2.0 / (4.0 * 50.0), 1e-5);
    EXPECT_NEAR(head(2), 3.0 + 10.0 * 1.0 * 2.0 / (4.0 * 50.0), 1e-5);
    EXPECT_NEAR(budget_in("      DXC FLUXES"), 10.0f, 1e-6);
}

// ---------------------------------------------------------------- data-exchange input

TEST_F(Xch, DataExchangeInputTable) {
    struct Case {
        std::string dxc;
        int status;  // 0: read
        std::string text;
    };
    const std::vector<Case> cases = {
        {"2 0\n0\n", 0, "elements found for this model"},
        // Exactly MXDXC records; a record off the grid is dropped but counts
        // for the id range.
        {"2 0\n3\n1 1 1 5\n1 1 9 1\n1 1 5 9\n", 0, ""},
        {"1 0\n2\n1 1 1 5\n1 1 2 6\n", 11, "Not enough elements allocated for DXC package"},
        {"2 0\n1\n2 1 1 5\n", 1, "has layer 2"},
        {"2 0\n1\n1 1\n", 2, "m.dxc"},
        // More surface-water records than the KORVEL section declares.
        {"2 0\n0\nKORVEL\n1\nsw2.txt\n", 1, "holds more records than the 1 declared"},
        {"2 0\n0\nKORVEL\n2\nmissing.txt\n", 2, "missing.txt"},
    };
    put("sw2.txt", "header\n1 1 5 0 0.0\n2 1 6 0 0.0\n");
    for (const Case& c : cases) {
        const StopOutcome o = start_with_dxc(c.dxc);
        EXPECT_EQ(o.stopped ? o.status : 0, c.status) << c.dxc << o.out << o.message;
        if (!c.text.empty()) {
            EXPECT_NE((o.out + o.message + get("m.lst")).find(c.text), std::string::npos) << c.dxc << o.out;
        }
        if (c.status == 0 && c.dxc.rfind("2 0\n3", 0) == 0) {
            const GWFDXCMODULE::GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
            EXPECT_EQ(D.NDXC, 2);
            EXPECT_EQ(D.MNDXCID, 1);
            EXPECT_EQ(D.MXDXCID, 9);
            EXPECT_EQ(D.DXCID(2), 9);
            EXPECT_EQ(D.NKRVREC, 1);
            EXPECT_EQ(D.NKRVLSW, 0);
            EXPECT_EQ(D.NDXCRIV, 1);
        }
        TearDown();
        SetUp();
    }
}

// Element records in every list-directed form: commas, a record split in
// two, repeat counts, tabs, signs and trailing words all read as the items
// they hold, and the records after an unusual one are read in turn. A bad
// item stops the run naming the record it is on.
TEST_F(Xch, DataExchangeElementRecordsReadAsListInput) {
    StopOutcome o =
        start_with_dxc("6 0\n6\n1,1,2,7\n1 1\n3 8\n2*1 4 9\n\t+1 1 5 -10 rest\n+1 1 1 -11 ignored words\n0 1 2 12\n");
    ASSERT_FALSE(o.stopped) << o.out << o.message;
    const GWFDXCMODULE::GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    ASSERT_EQ(D.NDXC, 6);
    const int want[6][4] = {{1, 1, 2, 7}, {1, 1, 3, 8}, {1, 1, 4, 9}, {1, 1, 5, -10}, {1, 1, 1, -11}, {0, 1, 2, 12}};
    for (int e = 1; e <= 6; ++e) {
        const int* w = want[e - 1];
        EXPECT_EQ(D.DXCIL(e), w[0]) << e;
        EXPECT_EQ(D.DXCIR(e), w[1]) << e;
        EXPECT_EQ(D.DXCIC(e), w[2]) << e;
        EXPECT_EQ(D.DXCID(e), w[3]) << e;
    }
    EXPECT_EQ(D.MNDXCID, -11);
    EXPECT_EQ(D.MXDXCID, 12);
    TearDown();
    SetUp();

    o = start_with_dxc("3 0\n3\n1 1 2 7\n1 1 3x 8\n1 1 4 9\n");
    EXPECT_EQ(o.stopped ? o.status : 0, 2) << o.out << o.message;
    EXPECT_NE(o.message.find("record 4"), std::string::npos) << o.message;
    EXPECT_NE(o.message.find("m.dxc"), std::string::npos) << o.message;
}

// Ids shared with partner processes: an id the file holds points to its
// element; an id it lacks gets one appended element, however many partners
// name it, which acts on no cell.
TEST(DataExchangeCrossProcess, SharedIdsPointToOneElementEach) {
    GWFDXCMODULE::GWFDXCMODULE_DATA D;
    D.MXDXC = 6;
    for (auto* a : {&D.DXCID, &D.DXCIC, &D.DXCIR, &D.DXCIL}) a->allocate(D.MXDXC);
    D.NDXC = 2;
    D.DXCID(1) = 5;
    D.DXCID(2) = -3;  // an overlap cell of this process
    for (int e = 1; e <= 2; ++e) {
        D.DXCIC(e) = e;
        D.DXCIR(e) = 1;
        D.DXCIL(e) = 1;
    }
    std::vector<int> ids1 = {3, 7}, ids2 = {7, 12}, ids3 = {5};
    std::vector<int> loc1(2), loc2(2), loc3(1);
    gwf2dxc1::append_cross_process(D, {{ids1, loc1}, {ids2, loc2}, {ids3, loc3}});
    EXPECT_EQ(D.NDXC, 4);
    EXPECT_EQ(loc1, (std::vector<int>{-2, 3}));
    EXPECT_EQ(loc2, (std::vector<int>{3, 4}));
    EXPECT_EQ(loc3, (std::vector<int>{-1}));
    EXPECT_EQ(D.DXCID(3), 7);
    EXPECT_EQ(D.DXCID(4), 12);
    EXPECT_EQ(D.DXCIL(3), 0);
    EXPECT_EQ(D.DXCIC(4), 0);
}

// Several elements with one id (the file may couple an id to more than one
// cell): the first of them in the file answers for the id, however the sort
// of the ids ordered them.
TEST(DataExchangeCrossProcess, ARepeatedIdPointsToItsFirstElement) {
    GWFDXCMODULE::GWFDXCMODULE_DATA D;
    D.MXDXC = 12;
    for (auto* a : {&D.DXCID, &D.DXCIC, &D.DXCIR, &D.DXCIL}) a->allocate(D.MXDXC);
    D.NDXC = 10;
    for (int e = 1; e <= D.NDXC; ++e) {
        D.DXCID(e) = e % 2 == 0 ? 4 : -9;
        D.DXCIC(e) = e;
        D.DXCIR(e) = 1;
        D.DXCIL(e) = 1;
    }
    std::vector<int> ids = {4, 9};
    std::vector<int> loc(2);
    gwf2dxc1::append_cross_process(D, {{ids, loc}});
    EXPECT_EQ(D.NDXC, 10);
    EXPECT_EQ(loc, (std::vector<int>{-2, -1}));
}

// Each element's cell offset addresses the element's own cell of every grid
// array, on a grid whose rows, columns and layers all differ in number; an
// element of layer 0 (also the appended ones) has none.
TEST(DataExchangeCells, OffsetsAddressTheElementsCellsInTheGridArrays) {
    constexpr int kCol = 4, kRow = 3, kLay = 2;
    // (column, row, layer): the corners, the middle, and one element on layer 0.
    const std::vector<std::array<int, 3>> cells = {
        {1, 1, 1}, {4, 1, 1}, {1, 3, 1}, {2, 2, 1}, {1, 1, 2}, {3, 2, 2}, {4, 3, 2}, {3, 2, 0}};
    GWFDXCMODULE::GWFDXCMODULE_DATA D;
    D.MXDXC = static_cast<int>(cells.size());
    for (auto* a : {&D.DXCID, &D.DXCIC, &D.DXCIR, &D.DXCIL}) a->allocate(D.MXDXC);
    D.NDXC = D.MXDXC;
    for (int e = 1; e <= D.NDXC; ++e) {
        const auto& [c, r, l] = cells[static_cast<std::size_t>(e - 1)];
        D.DXCIL(e) = l;
        D.DXCIR(e) = r;
        D.DXCIC(e) = c;
    }
    gwf2dxc1::set_cell_offsets(D, kCol, kRow);
    vesk::Array<float, 3> grid(kCol, kRow, kLay);
    for (int e = 1; e <= D.NDXC; ++e) {
        if (D.DXCIL(e) == 0) {
            EXPECT_EQ(D.DXCCELL(e), -1) << e;
            continue;
        }
        EXPECT_EQ(D.DXCCELL(e), &grid(D.DXCIC(e), D.DXCIR(e), D.DXCIL(e)) - grid.data()) << e;
    }
}

// With variable density the exchanged water is weighed: entering at the
// reference density, leaving at the density of its cell.
TEST_F(Xch, DensityFormsWeighTheFluxByTheDensityOfTheWaterMoved) {
    put("m.dxc", "3 0\n3\n1 1 3 1\n1 1 4 2\n1 1 2 3\n");
    GvXchModel m;
    m.extra = "DXC 20 m.dxc\n";
    start(model(m));
    VDFMODULE::VDFMODULE_DATA V;
    V.DENSE.allocate(5, 1, 1);
    V.DENSE.fill(1025.0f);
    V.DENSE(2, 1, 1) = 1010.0f;
    VDFMODULE::g = &V;
    GWFDXCMODULE::GWFDXCMODULE_DATA& D = *GWFDXCMODULE::g;
    D.DXCFLX(1) = 2.0f;
    D.DXCFLX(2) = -1.0f;
    D.DXCFLX(3) = GWFDXCMODULE::kNoData;
    GLOBAL::g->RSIDE.fill(0.0f);
    VDF2DXC1FM(1);
    EXPECT_EQ(GLOBAL::g->RSIDE(3, 1, 1), -2000.0f);
    EXPECT_EQ(GLOBAL::g->RSIDE(4, 1, 1), 1025.0f);
    EXPECT_EQ(GLOBAL::g->RSIDE(2, 1, 1), 0.0f);
    GWFBASMODULE::g->NBUDENT = 1;
    VDF2DXC1BD(1, 1, 1);
    const GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    ASSERT_EQ(B.NBUDENT, 2);
    EXPECT_EQ(B.BUDNAM(1), "      DXC FLUXES");
    EXPECT_EQ(B.BUDVAL(3, 1), 2000.0f);
    EXPECT_EQ(B.BUDVAL(4, 1), 1025.0f);
    VDFMODULE::g = nullptr;
    // Without the package's data the density forms refuse to run.
    const StopOutcome o = vesk_test::run_captured([] { VDF2DXC1FM(1); });
    EXPECT_TRUE(o.stopped);
    EXPECT_NE(o.message.find("variable-density package holds no data"), std::string::npos) << o.message;

    // The package's data go with the end of the simulation.
    int st = 0;
    vesk_test::run_captured([&] { GV2005_FINISHSIMULATION(st); });
    started_ = false;
    SGWF2DXC1PNT(1);
    EXPECT_EQ(GWFDXCMODULE::g, nullptr);
}

// ---------------------------------------------------------------- surface water

class SurfaceWater : public Xch {
protected:
    // A river reach of subsystem 7 on cell 3 (stage 0.5 m, conductance
    // 20 m2/d, bottom 0.2 m) and one of subsystem 8 on cell 2; a drain on
    // cell 4 at 1.0 m; surface-water records for cells 2, 3 and 4.
    void start_sw(const std::string& keyword = "  korvel section ") {
        put("m.riv", "2 0 AUX S RSUBSYS S\n2\n1 1 3 0.5 20.0 0.2 7\n1 1 2 2.9 0.0 0.2 8\n");
        put("m.drn", "1 0\n1\n1 1 4 1.0 0.0\n");
        put("sw.txt", "col row lsw pv dlev\n3 1 11 0 0.25\n2 1 12 31 0.0\n4 1 13 0 0.0\n");
        put("m.dxc", "1 0\n0\n" + keyword + "\n3\nsw.txt\n");
        GvXchModel m;
        m.extra = "RIV 21 m.riv\nDRN 22 m.drn\nDXC 20 m.dxc\n";
        GV2005_GETDXCROOT(dir().string());
        start(model(m));
    }
};

TEST_F(SurfaceWater, LevelsRaiseStagesAndTheRiverTakesConductanceTimesLevelMinusHead) {
    start_sw();
    int n = 0;
    ASSERT_TRUE(GV2005_PUTGRVKRVNUMBEROFIDS(1, n));
    ASSERT_EQ(n, 3);
    int npv = 0;
    ASSERT_TRUE(GV2005_PUTGRVKRVPVNUMBEROFIDS(1, npv));
    ASSERT_EQ(npv, 1);
    std::vector<int> ids(3), pvids(1), cells(9);
    ASSERT_TRUE(GV2005_PUTGRVKRVIDS(1, ids));
    ASSERT_TRUE(GV2005_PUTGRVKRVPVIDS(1, pvids));
    ASSERT_TRUE(GV2005_PUTGRVKRVCELLS(1, cells));
    EXPECT_EQ(ids, (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(pvids, (std::vector<int>{31}));
    EXPECT_EQ(cells, (std::vector<int>{1, 1, 3, 1, 1, 2, 1, 1, 4}));

    const std::vector<int> skip = {8};
    ASSERT_TRUE(GV2005_PUTGRVKRVRIVERSTOSKIP(1, 1, skip));
    // Record 1 gets two levels (the last wins, one warning), record 2 a
    // surface-water level that its level area replaces, record 3 a level
    // below the drain's elevation.
    const std::vector<float> lev = {9.0f, 6.0f, 3.5f, 0.5f};
    const std::vector<int> pos = {1, 2, 3, 4};
    const std::vector<int> ends = {2, 3, 4};
    StopOutcome o = vesk_test::run_captured([&] { EXPECT_TRUE(GV2005_GETLSWLEVELS(1, lev, 3, pos, ends, kGvXchNoData)); });
    EXPECT_EQ(o.out, "Warning: cell received > 1 levels\n");
    const std::vector<float> pvlev = {3.0f};
    const std::vector<int> pvpos = {1};
    const std::vector<int> pvends = {1};
    ASSERT_TRUE(GV2005_GETPVLEVELS(1, pvlev, 1, pvpos, pvends, kGvXchNoData));

    step(time_);
    SGWF2RIV7PNT(1);
    const GWFRIVMODULE::GWFRIVMODULE_DATA& R = *GWFRIVMODULE::g;
    EXPECT_EQ(R.RIVLIST(4, 1), 6.25f);  // level 6 plus the correction 0.25
    EXPECT_EQ(R.RIVLIST(4, 2), 2.9f);   // subsystem 8 is left alone
    // The river budget of the reach: C (level - h).
    EXPECT_NEAR(budget_in("   RIVER LEAKAGE"), 20.0 * (6.25 - head(3)), 1e-4);
    EXPECT_GT(head(3), 2.0);

    // Hand-outs on the surface-water cells and one cell without a reach.
    const std::vector<int> hcells = {1, 1, 3, 1, 1, 2, 1, 1, 4, 1, 1, 5};
    std::vector<float> out(4);
    const std::vector<int> none;
    ASSERT_TRUE(GV2005_PUTRIVERFLUX(1, out, hcells, 4, kGvXchNoData, 0, none, 0, none, false, false));
    EXPECT_NEAR(out[0], 20.0 * (6.25 - head(3)), 1e-4);
    EXPECT_EQ(out[1], 0.0f);     // reach of conductance 0
    EXPECT_EQ(out[3], kGvXchNoData);  // no reach
    ASSERT_TRUE(GV2005_PUTRIVERFLUX(1, out, hcells, 4, kGvXchNoData, 1, skip, 0, none, true, false));
    EXPECT_NEAR(out[0], 20.0 * (6.25 - head(3)) / 1.0e4, 1e-8);
    EXPECT_EQ(out[1], kGvXchNoData);  // subsystem 8 listed
    ASSERT_TRUE(GV2005_PUTRIVERFLUXSUBSYS(1, out, hcells, 4, kGvXchNoData, false, 7));
    EXPECT_NEAR(out[0], 20.0 * (6.25 - head(3)), 1e-4);
    EXPECT_EQ(out[1], kGvXchNoData);
    EXPECT_FALSE(GV2005_PUTRIVERFLUXSUBSYS(1, out, hcells, 4, kGvXchNoData, false, 0));
    ASSERT_TRUE(GV2005_PUTRIVERSTAGESUBSYS(1, out, hcells, 4, kGvXchNoData, 8));
    EXPECT_EQ(out[1], 2.9f);
    EXPECT_EQ(out[0], kGvXchNoData);
    ASSERT_TRUE(GV2005_PUTDRAINFLUX(1, out, hcells, 4, kGvXchNoData, false));
    EXPECT_EQ(out[2], 0.0f);  // a drain of conductance 0 takes nothing
    EXPECT_EQ(out[0], kGvXchNoData);
    // One layer: no flow below layer 1 was computed.
    ASSERT_TRUE(GV2005_PUTSEEPAGEFLUX(1, out, hcells, 4, kGvXchNoData, false));
    EXPECT_EQ(out[0], kGvXchNoData);
    // Drain subsystems need the DSUBSYS column: the drain file is named.
    o = vesk_test::run_captured([&] { GV2005_PUTDRAINFLUXSUBSYS(1, out, hcells, 4, kGvXchNoData, false, 1); });
    EXPECT_TRUE(o.stopped);
    EXPECT_NE(o.out.find("DSUBSYS in "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("m.drn"), std::string::npos) << o.out;

    // Salt loads need the concentration column: the river file is named.
    const std::vector<int> list7 = {7};
    o = vesk_test::run_captured([&] { GV2005_PUTSALTFLUX(1, out, hcells, 4, kGvXchNoData, 1, list7); });
    EXPECT_TRUE(o.stopped);
    EXPECT_NE(o.out.find("RCONC in "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("m.riv"), std::string::npos) << o.out;

    // More than 100 subsystems to skip are refused.
    const std::vector<int> many(101, 1);
    EXPECT_TRUE(GV2005_PUTGRVKRVRIVERSTOSKIP(1, 100, many));
    EXPECT_FALSE(GV2005_PUTGRVKRVRIVERSTOSKIP(1, 101, many));
}

TEST_F(SurfaceWater, NoLevelLeavesStagesAndWarnsWithoutRiversToSkip) {
    start_sw("KORVEL");
    step(time_);
    SGWF2RIV7PNT(1);
    EXPECT_EQ(GWFRIVMODULE::g->RIVLIST(4, 1), 0.5f);
    EXPECT_NE(out_.find("Warning, no rivers defined to skip."), std::string::npos);
}

TEST_F(Xch, SaltLoadsCountOutflowingReachesWithAConcentration) {
    // Subsystem 7: cell 3 gains from a high stage (no load), cell 4 loses to
    // a low stage (load = concentration x rate); subsystem 8 on cell 2 has
    // concentration 0 and touches nothing.
    put("m.riv", "3 0 AUX SUB AUX CONC RSUBSYS SUB RCONC CONC\n3\n1 1 3 5.0 10.0 0.0 7 2.0\n"
                 "1 1 4 -1.0 10.0 -2.0 7 1.5\n1 1 2 3.0 10.0 0.0 8 0.0\n");
    GvXchModel m;
    m.extra = "RIV 21 m.riv\n";
    start(model(m));
    step(time_);
    SGWF2RIV7PNT(1);
    const GWFRIVMODULE::GWFRIVMODULE_DATA& R = *GWFRIVMODULE::g;
    const float q3 = R.RIVLIST(R.NRIVCOL, 1);
    const float q4 = R.RIVLIST(R.NRIVCOL, 2);
    ASSERT_GT(q3, 0.0f);
    ASSERT_LT(q4, 0.0f);

    const std::vector<int> cells = {1, 1, 2, 1, 1, 3, 1, 1, 4, 1, 1, 5};
    std::vector<float> out(4);
    const std::vector<int> list2 = {7, 8};
    ASSERT_TRUE(GV2005_PUTSALTFLUX(1, out, cells, 4, kGvXchNoData, 2, list2));
    EXPECT_EQ(out[0], kGvXchNoData);  // concentration 0
    EXPECT_EQ(out[1], 0.0f);     // inflow carries no load
    EXPECT_EQ(out[2], 1.5f * q4);
    EXPECT_EQ(out[3], kGvXchNoData);
    // The salt selection of the river flux: subsystems of list 2 that list 1
    // leaves out, with a concentration of 0 or more.
    const std::vector<int> list1 = {8};
    ASSERT_TRUE(GV2005_PUTRIVERFLUX(1, out, cells, 4, kGvXchNoData, 1, list1, 2, list2, false, true));
    EXPECT_EQ(out[0], kGvXchNoData);
    EXPECT_EQ(out[1], q3);
    EXPECT_EQ(out[2], q4);
}

TEST_F(Xch, SeepageNeedsTheBlockCentredFlowPackage) {
    GvXchModel m;
    model(m);
    // The same layer by its properties: hydraulic conductivity 5 m/d over 10 m.
    put("m.lpf", "0 -999.0 0\n0\n0\n1.0\n0\n0\nCONSTANT 5.0\nCONSTANT 1.0\n");
    put("m.nam", "LIST 7 m.lst\nBAS6 8 m.bas\nDIS 9 m.dis\nLPF 10 m.lpf\nPCG 11 m.pcg\n");
    start("m.nam");
    step(time_);
    bool lpf = false;
    ASSERT_TRUE(GV2005_PUTLPFACTIVE(1, lpf));
    EXPECT_TRUE(lpf);
    const std::vector<int> cells = {1, 1, 3};
    std::vector<float> out(1, 0.0f);
    bool ok = true;
    const StopOutcome o = vesk_test::run_captured([&] { ok = GV2005_PUTSEEPAGEFLUX(1, out, cells, 1, kGvXchNoData, true); });
    EXPECT_FALSE(o.stopped);
    EXPECT_FALSE(ok);
    EXPECT_NE(o.out.find("needs the block-centred flow package"), std::string::npos) << o.out;
}

// ---------------------------------------------------------------- snapshots

struct Record {
    std::uint32_t len = 0;
    std::string bytes;
};

// Reads the unformatted records of a file without the program's reader.
std::vector<Record> records_of(const std::string& bytes) {
    std::vector<Record> recs;
    std::size_t p = 0;
    while (p + 4 <= bytes.size()) {
        Record r;
        std::memcpy(&r.len, bytes.data() + p, 4);
        r.bytes = bytes.substr(p + 4, r.len);
        std::uint32_t tail = 0;
        std::memcpy(&tail, bytes.data() + p + 4 + r.len, 4);
        EXPECT_EQ(tail, r.len);
        p += 8 + r.len;
        recs.push_back(r);
    }
    return recs;
}

TEST_F(Xch, ASnapshotIsFourRecordsOfTheStateAtItsTime) {
    vesk_test::run_captured([] { STS2INIT(true, kStateUnit); });
    GvXchModel m;
    m.periods = "2.0 2 1.0 TR\n1.0 1 1.0 TR";
    m.nper = 2;
    m.storage = "CONSTANT 0.001\n";
    start(model(m));
    STS2START(time_);
    const double t2 = step(time_, true);
    step(t2, true);
    fio::unit(kStateUnit).flush();
    const std::vector<Record> recs = records_of(get(M_STS2::kFileName));
    ASSERT_EQ(recs.size(), 8u);
    const std::size_t ncells = 5;
    const std::size_t nper = 2;
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(recs[4 * s].len, 32 + 8 * nper);
        EXPECT_EQ(recs[4 * s + 1].len, 8 * ncells);
        EXPECT_EQ(recs[4 * s + 2].len, 4 * ncells);
        EXPECT_EQ(recs[4 * s + 3].len, 1600u);
    }
    // Snapshot 2 holds the state at the start of step 2: IPERIOD 1, KSTEPN 1,
    // NPER, NTSTEP (2, 1) and the time value last.
    std::int32_t ints[5];
    std::memcpy(ints, recs[4].bytes.data(), sizeof ints);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 1);
    EXPECT_EQ(ints[2], 2);
    EXPECT_EQ(ints[3], 2);
    EXPECT_EQ(ints[4], 1);
    double tv = 0.0;
    std::memcpy(&tv, recs[4].bytes.data() + 32 + 8 * nper - 8, 8);
    EXPECT_EQ(tv, t2);
    // The heads of snapshot 2 are those after step 1.
    double h3 = 0.0;
    std::memcpy(&h3, recs[5].bytes.data() + 2 * 8, 8);
    EXPECT_GT(h3, 0.0);
    std::int32_t ib1 = 0;
    std::memcpy(&ib1, recs[6].bytes.data(), 4);
    EXPECT_EQ(ib1, -1);
    // Snapshot 1 was written before the first period: IPERIOD 0.
    std::memcpy(ints, recs[0].bytes.data(), sizeof ints);
    EXPECT_EQ(ints[0], 0);
}

TEST_F(Xch, ARestoreFromAnotherTimeValueStopsWithStatus11) {
    vesk_test::run_captured([] { STS2INIT(true, kStateUnit); });
    GvXchModel m;
    m.periods = "2.0 2 1.0 TR";
    m.storage = "CONSTANT 0.001\n";
    start(model(m));
    const double t1 = time_;
    vesk_test::run_captured([&] { GV2005_STATESAVE(t1 + 0.5); });
    fio::unit(kStateUnit).rewind();
    const StopOutcome o = vesk_test::run_captured([&] { GV2005_STATERESTORE(t1); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 11);
    EXPECT_NE(o.out.find(" ERROR: restore state of gravlon from wrong timestep: data from timevalue "),
              std::string::npos);
    // Times that round to the same 2^-17 day are the same time value.
    fio::unit(kStateUnit).rewind();
    const StopOutcome same = vesk_test::run_captured([&] { GV2005_STATERESTORE(t1 + 0.5 + 1.0e-7); });
    EXPECT_FALSE(same.stopped) << same.out;
    EXPECT_EQ(GLOBAL::g->HPREV(3, 1, 1), static_cast<float>(GLOBAL::g->HNEW(3, 1, 1)));
}

// A run that goes back in time and repeats steps writes the same heads and
// budgets, byte for byte, as a run that never went back; every input file
// stands where it stood when the step was first run.
TEST_F(Xch, RepeatedStepsWriteTheSameOutputAsARunThatNeverWentBack) {
    auto write_model = [&] {
        put("m.rch", "1 40\n1\nCONSTANT 0.001\n1\nCONSTANT 0.004\n");
        put("m.oc",
            "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n SAVE HEAD\n SAVE BUDGET\nPERIOD 1 STEP 2\n SAVE HEAD\n SAVE BUDGET\n"
            "PERIOD 2 STEP 1\n SAVE HEAD\n SAVE BUDGET\nPERIOD 2 STEP 2\n SAVE HEAD\n SAVE BUDGET\n");
        GvXchModel m;
        m.periods = "2.0 2 1.0 TR\n2.0 2 1.0 TR";
        m.nper = 2;
        m.storage = "CONSTANT 0.001\n";
        m.extra = "OC 12 m.oc\nRCH 14 m.rch\nDATA(BINARY) 30 m.hds REPLACE\nDATA(BINARY) 40 m.cbc REPLACE\n";
        return model(m);
    };

    // Straight through.
    start(write_model());
    double t = time_;
    for (int s = 0; s < 4; ++s) t = step(t);
    TearDown();
    fs::rename(dir() / "m.hds", dir() / "straight.hds");
    fs::rename(dir() / "m.cbc", dir() / "straight.cbc");

    // With state save: every step saved; after step 3 (period 2, step 1)
    // back to its start, then on to the end.
    vesk_test::run_captured([] { STS2INIT(true, kStateUnit); });
    start(write_model());
    STS2START(time_);
    int ocunit = 0;
    GWF2BAS7_GETOC(ocunit);
    std::vector<double> starts;
    std::vector<std::int64_t> rch_at;
    t = time_;
    for (int s = 0; s < 3; ++s) {
        starts.push_back(t);
        rch_at.push_back(fio::unit(14).tell());
        t = step(t, true, ocunit);
    }
    std::int64_t rch_restored = -1;
    before_prepare_ = [&] { rch_restored = fio::unit(14).tell(); };
    t = step(starts[2], true, ocunit);
    before_prepare_ = nullptr;
    EXPECT_TRUE(restored_);
    EXPECT_EQ(rch_restored, rch_at[2]);  // before the period-2 recharge
    EXPECT_NE(out_.find("  RESTORE STATE: GV2005  "), std::string::npos);
    t = step(t, true, ocunit);
    int st = 0;
    double next = 0.0;
    GV2005_GETBEGINOFNEXTTIMESTEP(next, st);
    EXPECT_EQ(st, M_GV2005_MAIN::kLastStep);
    TearDown();
    EXPECT_EQ(get("m.hds"), get("straight.hds"));
    EXPECT_EQ(get("m.cbc"), get("straight.cbc"));
    EXPECT_FALSE(get("m.hds").empty());
}

TEST_F(Xch, StateSaveRefusesPackagesThatKeepTheirOwnState) {
    vesk_test::run_captured([] { STS2INIT(true, kStateUnit); });
    put("m.hob", "# never read\n");
    GvXchModel m;
    m.extra = "HOB 25 m.hob\n";
    int st = 0;
    StopOutcome o = vesk_test::run_captured([&] { GV2005_INITCOMPONENT(model(m), st); });
    ASSERT_FALSE(o.stopped) << o.message;
    started_ = true;
    double t = 0.0;
    GV2005_GETCURRENTTIME(t, st);
    o = vesk_test::run_captured([&] { GV2005_INITSIMULATION(t, st); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("packages that keep their own state: HOB"), std::string::npos) << o.out;
    // Refused before any package was read: only the grid is left to release.
    started_ = false;
}

// ---------------------------------------------------------------- time series

TEST_F(Xch, HeadsAtMeasurementPoints) {
    put("m.met", "COORD_XLL 0.0\nCOORD_YLL 0.0\n");
    GvXchModel m;
    m.extra = "MET 26 m.met\n";
    start(model(m));
    step(time_);
    TSVAR::TS.resize(1);
    auto pt = [](double x, double y, int lay, double w) {
        TSVAR::TSPOINT p;
        p.X = x;
        p.Y = y;
        p.ILAY = lay;
        p.WGHT = w;
        return p;
    };
    // Cells 3 and 2 of the row, a point off the grid, one with weight 0, one
    // on the constant head of column 1, one with a layer beyond the grid.
    TSVAR::TS[0].PNT = {pt(250.0, 50.0, 1, 1.0), pt(150.0, 50.0, 0, 1.0), pt(650.0, 50.0, 1, 1.0),
                        pt(250.0, 50.0, 1, 0.0), pt(50.0, 50.0, 1, 1.0),  pt(250.0, 50.0, 2, 1.0)};
    TSVAR::TS[0].VPFNAME = "pts.vpf";
    TSVAR::TS[0].PNT[4].ID = "west";
    TSVAR::IIPF = 1;
    ASSERT_TRUE(GV2005_TIMESERIEINIT(1, false));
    // The point on the constant head is named in the listing; the others
    // left out are not.
    fio::unit(7).flush();
    const std::string lst = get("m.lst");
    EXPECT_NE(lst.find("\n MEASUREMENT POINT west OF pts.vpf LIES IN A CONSTANT-HEAD CELL (LAYER,ROW,COL):     1     1"
                       "     1\n AND IS LEFT OUT OF THE SERIES\n"),
              std::string::npos)
        << lst;
    EXPECT_EQ(lst.find("MEASUREMENT POINT"), lst.rfind("MEASUREMENT POINT"));
    const auto& P = TSVAR::TS[0].PNT;
    EXPECT_EQ(P[0].ICOL, 3);
    EXPECT_EQ(P[0].IROW, 1);
    EXPECT_TRUE(M_GV2005_MAIN::is_true(P[0].IACT));
    EXPECT_FALSE(M_GV2005_MAIN::is_true(P[2].IACT));
    EXPECT_EQ(P[2].ICOL, 0);
    EXPECT_FALSE(M_GV2005_MAIN::is_true(P[3].IACT));
    EXPECT_FALSE(M_GV2005_MAIN::is_true(P[4].IACT));  // a constant-head cell: IBOUND below 1
    EXPECT_EQ(P[4].ICOL, 1);                          // located all the same
    EXPECT_FALSE(M_GV2005_MAIN::is_true(P[5].IACT));
    ASSERT_TRUE(GV2005_TIMESERIEGETHEAD(1));
    EXPECT_EQ(P[0].HCALC, static_cast<double>(static_cast<float>(head(3))));
    EXPECT_EQ(P[1].HCALC, static_cast<double>(static_cast<float>(head(2))));

    // Interpolated heads: on a linear profile the value at a cell centre is
    // the cell's head.
    TSVAR::IIPF = -1;
    ASSERT_TRUE(GV2005_TIMESERIEGETHEAD(1));
    EXPECT_NEAR(P[0].HCALC, head(3), 1e-5);

    // Without the MET package the points cannot be located.
    TearDown();
    SetUp();
    start(model(GvXchModel{}));
    TSVAR::TS.resize(1);
    TSVAR::TS[0].PNT = {pt(250.0, 50.0, 1, 1.0)};
    TSVAR::IIPF = 1;
    EXPECT_FALSE(GV2005_TIMESERIEINIT(1, false));
    TSVAR::IIPF = 0;
    EXPECT_TRUE(GV2005_TIMESERIEINIT(1, false));
    EXPECT_TRUE(GV2005_TIMESERIEGETHEAD(1));
}

}  // namespace
