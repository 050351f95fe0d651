// Block-centred flow package: input, conductances, wetting and drying,
// formulation and budgets, driven on small grids set up through the module
// data and small BCF files.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2ani3.hpp"
#include "gwf2bas7zor.hpp"
#include "budget_records.hpp"
#include "gwf2bcf7.hpp"
#include "vesk_pest.hpp"
#include "utl7_test_support.hpp"
#include "vesk_stop.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kBcfLst = 81;
constexpr int kIn = 82;
constexpr int kBcfCbc = 83;
constexpr float kHnoflo = -999.0f;

using utl7_test::any_contains;
using utl7_test::has_line;
using vesk_test::catch_stop;
using vesk_test::StopOutcome;

using budget_file::read_records;
using budget_file::Record;

// A grid of the flow model set up directly in the module data: layer k
// spans 10*(NLAY-k) to 10*(NLAY-k+1), all cells variable head, heads at
// the layer middles.
class Bcf : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    Bcf() : vesk_test::ScratchDir("vesk_bcf") {}

    void SetUp() override {
        restart_listing();
    }

    void TearDown() override {
        for (int g = 1; g <= 2; ++g) {
            GWF2BCF7DA(g);
            if (gwf2bas7::grid_exists(g)) gwf2bas7::release_grid(g);
        }
        for (int u : {kBcfLst, kIn, kBcfCbc}) fio::close(u);
    }

    // A fresh, empty listing file (for tables of cases).
    void restart_listing() const {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(kBcfLst, path("bcf.lst"), spec), 0);
    }

    void make_grid(int nc, int nr, int nl, bool transient, double delr = 1.0, double delc = 1.0, int igrid = 1) {
        gwf2bas7::create_grid(igrid);
        auto& G = *GLOBAL::g;
        G.NUMCOL = nc;
        G.NUMROW = nr;
        G.NLAY = nl;
        G.NPER = 1;
        G.NUMBOT = nl;
        G.NUMCBD = 0;
        G.ISIMTYP = transient ? 1 : 0;
        G.IFREE = 1;
        G.IOUT = kBcfLst;
        G.IPKUNIT.allocate(100);
        G.LAYBOT.allocate(nl);
        G.ICBDLAY.allocate(nl);
        G.LAYTHD.allocate(nl);
        G.LAYTHD.fill(-1);
        G.LAYSHD.allocate(nl);
        G.LAYVFC.allocate(nl);
        for (int k = 1; k <= nl; ++k) G.LAYBOT(k) = k;
        G.ISSPER.allocate(1);
        G.ISSPER(1) = transient ? 0 : 1;
        G.DELR.allocate(nc);
        G.DELR.fill(delr);
        G.DELC.allocate(nr);
        G.DELC.fill(delc);
        G.ZBOT.allocate(nc, nr, {0, nl});
        for (int k = 0; k <= nl; ++k) {
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) G.ZBOT(j, i, k) = 10.0f * static_cast<float>(nl - k);
            }
        }
        for (auto* a : {&G.HPREV, &G.CONDR, &G.CONDC, &G.TCELL, &G.CONDV, &G.HCOEF, &G.RSIDE, &G.STRT}) {
            a->allocate(nc, nr, nl);
        }
        G.HNEW.allocate(nc, nr, nl);
        G.BUFCEL.allocate(nc, nr, nl);
        G.IBOUND.allocate(nc, nr, nl);
        G.IBOUND.fill(1);
        G.IVHEAD.allocate(nc, nr, nl);
        G.IVHEAD.fill(1);
        for (int k = 1; k <= nl; ++k) {
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    G.HNEW(j, i, k) = 10.0 * (nl - k) + 5.0;
                    G.HPREV(j, i, k) = static_cast<float>(G.HNEW(j, i, k));
                }
            }
        }
        auto& B = *GWFBASMODULE::g;
        B.BUDVAL.allocate(4, 100);
        B.BUDNAM.allocate(100);
        B.BUDNAM.fill(std::string(16, ' '));
        B.NBUDENT = 1;
        B.DELT = 1.0f;
        B.TPERIOD = 1.0f;
        B.TOTIM = 1.0f;
        B.HNOFLO = kHnoflo;
        B.HDRYC = 1.0e30f;
    }

    // Writes a BCF file and reads it for the grid.
    void read_bcf(const std::string& text, int igrid = 1) {
        const std::string name = "grid" + std::to_string(igrid) + ".bcf";
        put(name, text);
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        ASSERT_EQ(fio::open(kIn, path(name), spec), 0);
        GWF2BCF7AR(kIn, igrid);
        fio::close(kIn);
    }

    void open_budget_file() {
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.form = fio::Form::Unformatted;
        ASSERT_EQ(fio::open(kBcfCbc, path("bcf.cbc"), spec), 0);
    }

    std::vector<Record> budget_records() {
        fio::close(kBcfCbc);
        return read_records(path("bcf.cbc"));
    }

    std::vector<std::string> listing() const {
        fio::flush_all();
        return vesk_test::read_lines(path("bcf.lst"));
    }

    // A stop never waits for Enter in a test run.
    vesk_test::StdinSwap no_console_;
};

// ------------------------------------------------------------------ input

struct CodeCase {
    std::string code;
    int type;
    int avg;
    const char* method;
    int laythd;
    int layshd;
};

TEST_F(Bcf, LayerCodesSplitIntoTypeAndInterblockMethod) {
    const CodeCase cases[] = {
        {"0", 0, 0, "HARMONIC    ", 0, 0},    {"30", 0, 20, "LOGARITHMIC ", 0, 0},
        {"31", 1, 30, "*UNCONFINED*", 1, 0}, {"32", 2, 20, "LOGARITHMIC ", 0, 1},
        {"13", 3, 10, "ARITHMETIC  ", 1, 1}, {"33", 3, 30, "*UNCONFINED*", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + c.code);
        make_grid(2, 1, 1, false);
        read_bcf("0 -888. 0 0 0 0\n" + c.code + "\nCONSTANT 1.0\nCONSTANT 5.0\n");
        const auto& D = *GWFBCFMODULE::g;
        EXPECT_EQ(D.LAYCODE(1), c.type);
        EXPECT_EQ(D.LAYAVG(1), c.avg);
        EXPECT_EQ(GLOBAL::g->LAYTHD(1), c.laythd);
        EXPECT_EQ(GLOBAL::g->LAYSHD(1), c.layshd);
        char echo[80];
        std::snprintf(echo, sizeof echo, " %9d%13d%11d -- %s", 1, c.type, c.avg, c.method);
        EXPECT_TRUE(has_line(listing(), echo)) << echo;
        GWF2BCF7DA(1);
        restart_listing();
    }
}

TEST_F(Bcf, InvalidLayerCodesStopWithTheirMessage) {
    struct Bad {
        std::string codes;
        int nlay;
        std::string message;
    };
    const Bad cases[] = {
        {"40", 1, " INVALID INTERBLOCK T CODE:  40"},
        {"-5", 1, " INVALID LAYER TYPE:  -5"},
        {"0 1", 2, " LAYER TYPE 1 IS ONLY ALLOWED IN TOP LAYER"},
        {"1 1", 2, " LAYER TYPE 1 IS ONLY ALLOWED IN TOP LAYER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("codes " + c.codes);
        make_grid(1, 1, c.nlay, false);
        const StopOutcome s = catch_stop([&] { read_bcf("0 -888. 0 0 0 0\n" + c.codes + "\n"); });
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 99);
        EXPECT_TRUE(has_line(listing(), c.message));
        GWF2BCF7DA(1);
        restart_listing();
    }
    // The interblock code is refused before its layer is echoed.
    make_grid(1, 1, 1, false);
    catch_stop([&] { read_bcf("0 -888. 0 0 0 0\n40\n"); });
    const auto lst = listing();
    ASSERT_GE(lst.size(), 2u);
    EXPECT_EQ(lst[lst.size() - 2], "      " + std::string(44, '-'));
    EXPECT_EQ(lst.back(), " INVALID INTERBLOCK T CODE:  40");
}

TEST_F(Bcf, FirstLineValuesAndOptionWords) {
    struct OptCase {
        int ifree;
        std::string line;
        int cbc;
        float hdry;
        int iwetting;
        int iwetintv;
        int iminkd;
        float minkd;
        int iminc;
        float minc;
        std::string echo;
    };
    const OptCase cases[] = {
        {1, "12 -1.5 0 0.5 -3 1 minkd 0.5", 12, -1.5f, 0, -3, 1, 0.5f, 0, 0.0f, " MINKD ACTIVE, VALUE "},
        {1, "0,2.0,0,0,0,0 MINC 2.5 CHLORIDE", 0, 2.0f, 0, 0, 0, 0.0f, 1, 2.5f, " CHLORIDE CORRECTION ACTIVE"},
        {1, "0 2.0 0 0 0 0 STORAGECOEFFICIENT", 0, 2.0f, 0, 0, 0, 0.0f, 0, 0.0f, " WETTING CAPABILITY IS NOT ACTIVE"},
        {0, "        12      -1.5         1       0.5        -3          MINKD 1.0", 12, -1.5f, 1, 1, 1, 1.0f, 0,
         0.0f, " WETTING CAPABILITY IS ACTIVE"},
        {0, "       -40", -40, 0.0f, 0, 0, 0, 0.0f, 0, 0.0f,
         " CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL IS NOT 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        make_grid(1, 1, 1, false);
        GLOBAL::g->IFREE = c.ifree;
        read_bcf(c.line + "\n" + (c.ifree == 0 ? " 0" : "0") + "\nCONSTANT 1.0\nCONSTANT 1.0\n");
        const auto& D = *GWFBCFMODULE::g;
        EXPECT_EQ(D.BCFCBUNIT, c.cbc);
        EXPECT_FLOAT_EQ(GWFBASMODULE::g->HDRYC, c.hdry);
        EXPECT_EQ(D.IWETTING, c.iwetting);
        EXPECT_EQ(D.IWETINTV, c.iwetintv);
        EXPECT_EQ(D.IMINKD, c.iminkd);
        EXPECT_FLOAT_EQ(D.MINKD, c.minkd);
        EXPECT_EQ(D.IMINC, c.iminc);
        EXPECT_FLOAT_EQ(D.MINC, c.minc);
        EXPECT_TRUE(any_contains(listing(), c.echo));
        GWF2BCF7DA(1);
        restart_listing();
    }
}

TEST_F(Bcf, MissingOptionValueOrShortFreeLineIsAReadError) {
    for (const std::string line : {"0 -888. 0 0 0 0 MINKD", "0 -888. 0 0 0 0 MINC x1", "0 -888. 0 0"}) {
        SCOPED_TRACE(line);
        make_grid(1, 1, 1, false);
        const StopOutcome s = catch_stop([&] { read_bcf(line + "\n0\nCONSTANT 1.0\nCONSTANT 1.0\n"); });
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 2);
        GWF2BCF7DA(1);
    }
}

TEST_F(Bcf, ArraysNotNeededKeepExtentOne) {
    // Expected third extent of a full (2 x 2 x n) array, 0 for (1,1,1).
    struct Shape {
        bool transient;
        std::string codes;
        int nlay;
        int wet;
        int sc1, scsec, hkrow, wetdry, condvwet;
    };
    const Shape cases[] = {
        {false, "0 2", 2, 1, 0, 0, 0, 0, 1},    // steady, nothing head-dependent
        {true, "3 2", 2, 1, 2, 2, 1, 1, 1},     // transient, all convertible
        {true, "3", 1, 1, 1, 1, 1, 1, 0},       // one layer: no vertical copy
        {true, "1 0 3", 3, 0, 3, 1, 2, 0, 0},   // wetting off
    };
    auto check = [](const vesk::Array<float, 3>& a, int n, const char* name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(a.extent(1), n == 0 ? 1 : 2);
        EXPECT_EQ(a.extent(2), n == 0 ? 1 : 2);
        EXPECT_EQ(a.extent(3), n == 0 ? 1 : n);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        make_grid(2, 2, c.nlay, c.transient);
        std::string f = "0 -888. " + std::to_string(c.wet) + " 1.0 1 0\n" + c.codes + "\nCONSTANT 1.0\n";
        std::istringstream codes(c.codes);
        int code = 0;
        for (int k = 1; codes >> code; ++k) {
            if (c.transient) f += "CONSTANT 0.001\n";
            f += "CONSTANT 2.0\n";
            if (k < c.nlay) f += "CONSTANT 0.1\n";
            if ((code == 2 || code == 3) && c.transient) f += "CONSTANT 0.2\n";
            if ((code == 1 || code == 3) && c.wet != 0) f += "CONSTANT 1.0\n";
        }
        read_bcf(f);
        const auto& D = *GWFBCFMODULE::g;
        check(D.SC1, c.sc1, "SC1");
        check(D.SCSEC, c.scsec, "SCSEC");
        check(D.HKROW, c.hkrow, "HKROW");
        check(D.WETDRY, c.wetdry, "WETDRY");
        check(D.CONDVWET, c.condvwet, "CONDVWET");
        // No flow computed yet anywhere: no seepage to hand out.
        EXPECT_TRUE(D.SEEPFLUX.allocated());
        EXPECT_FALSE(D.seepage_known);
        GWF2BCF7DA(1);
    }
}

TEST_F(Bcf, WettableCellsStayUnknownsOfTheSolver) {
    make_grid(3, 1, 1, false);
    GLOBAL::g->IVHEAD.fill(0);
    read_bcf("0 -888. 1 1.0 1 0\n1\nCONSTANT 1.0\nCONSTANT 2.0\nINTERNAL 1.0 (FREE) -1\n0.0 -0.5 1.0\n");
    const auto& G = *GLOBAL::g;
    EXPECT_EQ(G.IVHEAD(1, 1, 1), 0);
    EXPECT_EQ(G.IVHEAD(2, 1, 1), 1);
    EXPECT_EQ(G.IVHEAD(3, 1, 1), 1);
}

// Without a solver that numbers its unknowns by the mask there is no mask:
// wettable cells and eliminated ones change what they change elsewhere and
// leave the missing mask alone.
TEST_F(Bcf, WettingAndEliminationWithoutTheMaskOfUnknowns) {
    make_grid(3, 1, 1, false);
    GLOBAL::g->IVHEAD.deallocate();
    read_bcf("0 -888. 1 1.0 1 0\n1\nCONSTANT 1.0\nCONSTANT 2.0\nINTERNAL 1.0 (FREE) -1\n0.0 -0.5 1.0\n");
    EXPECT_FALSE(GLOBAL::g->IVHEAD.allocated());
    EXPECT_EQ(GWFBCFMODULE::g->WETDRY(2, 1, 1), -0.5f);
    GWF2BCF7DA(1);

    make_grid(3, 1, 2, false);
    auto& G = *GLOBAL::g;
    G.IVHEAD.deallocate();
    read_bcf("0 -888. 0 1.0 1 0\n0 0\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n1 0 1\nINTERNAL 1.0 (FREE) -1\n1 0 1\n"
             "CONSTANT 1.0\n");
    EXPECT_FALSE(G.IVHEAD.allocated());
    EXPECT_EQ(G.IBOUND(2, 1, 1), 0);
    EXPECT_EQ(G.HNEW(2, 1, 1), kHnoflo);
    EXPECT_EQ(G.IBOUND(1, 1, 1), 1);
    GWF2BCF7DA(1);
}

// Mixed layer types in a transient model are ordinary; only while parameter
// factors apply must every layer be convertible. The factors scale the
// package's arrays as they are read: the primary storage of every layer, the
// secondary storage of every layer once all are convertible.
class BcfEstimation : public Bcf {
protected:
    void SetUp() override {
        Bcf::SetUp();
        saved_root_ = PESTVAR::ROOTDIR;
        PESTVAR::ROOTDIR = path("est");
        PESTVAR::PEST_IGRAD = 1;  // no rasters of the factors
        PESTVAR::PARAM_ALLOCATED = true;
    }
    void TearDown() override {
        VPESTRUN = 0;
        PESTVAR::PARAM.clear();
        PESTVAR::PARAM_ALLOCATED = false;
        PESTVAR::PEST_IGRAD = 0;
        PESTVAR::ROOTDIR = saved_root_;
        Bcf::TearDown();
    }
    // A zone parameter of factor 2 on cell (c, 1) of layer k.
    static void doubling(const std::string& code, int c, int k) {
        PESTVAR::PARAMREC p;
        p.PTYPE = code;
        p.ILS = k;
        p.NODES = 1;
        p.ICOL = {static_cast<std::int16_t>(c)};
        p.IROW = {1};
        p.ZFRAC = {1.0f};
        p.ALPHA = {2.0, 2.0};
        PESTVAR::PARAM.push_back(p);
    }
    std::string saved_root_;
};

TEST_F(BcfEstimation, MixedLayerTypesRunUnlessEstimationNeedsEveryLayerConvertible) {
    const std::string file =
        "0 -888. 0 0 0 0\n0 3\nCONSTANT 1.0\n"
        "CONSTANT 0.001\nCONSTANT 5.0\nCONSTANT 0.1\n"
        "CONSTANT 0.001\nCONSTANT 2.0\nCONSTANT 0.2\n";
    make_grid(2, 1, 2, true);
    const StopOutcome plain = catch_stop([&] { read_bcf(file); });
    EXPECT_FALSE(plain.stopped);
    EXPECT_EQ(GWFBCFMODULE::g->SCSEC.extent(3), 1);
    const float sc = GWFBCFMODULE::g->SC1(1, 1, 1);
    GWF2BCF7DA(1);

    // Estimation off: a parameter scales nothing.
    doubling("SC", 1, 1);
    make_grid(2, 1, 2, true);
    read_bcf(file);
    EXPECT_EQ(GWFBCFMODULE::g->SC1(1, 1, 1), sc);
    GWF2BCF7DA(1);

    VPESTRUN = -1;
    make_grid(2, 1, 2, true);
    const StopOutcome est = catch_stop([&] { read_bcf(file); });
    EXPECT_TRUE(est.stopped);
    EXPECT_EQ(est.status, 99);
    EXPECT_EQ(est.message, "NTOP need to be equal to nlay");
    EXPECT_EQ(GWFBCFMODULE::g->SC1(1, 1, 1), 2.0f * sc) << "the primary storage is scaled before the check";
    EXPECT_EQ(GWFBCFMODULE::g->SC1(2, 1, 1), sc);
    GWF2BCF7DA(1);

    // All layers convertible: the secondary factors apply to every layer.
    const std::string convertible = "0 -888. 0 0 0 0\n2 3\nCONSTANT 1.0\n"
                                    "CONSTANT 0.001\nCONSTANT 5.0\nCONSTANT 0.1\nCONSTANT 0.2\n"
                                    "CONSTANT 0.001\nCONSTANT 2.0\nCONSTANT 0.2\n";
    VPESTRUN = 0;
    make_grid(2, 1, 2, true);
    read_bcf(convertible);
    const float sy = GWFBCFMODULE::g->SCSEC(2, 1, 2);
    GWF2BCF7DA(1);
    VPESTRUN = -1;
    doubling("SY", 2, 2);
    make_grid(2, 1, 2, true);
    read_bcf(convertible);
    EXPECT_EQ(GWFBCFMODULE::g->SCSEC(2, 1, 2), 2.0f * sy);
    EXPECT_EQ(GWFBCFMODULE::g->SCSEC(1, 1, 2), sy);
}

TEST_F(Bcf, MinimumTransmissivityRaisesAndCountsCells) {
    make_grid(4, 1, 1, false);
    read_bcf("0 -888. 0 0 0 0 MINKD 0.5\n0\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n0.2 1.0 0.5 1.0\n");
    const auto& G = *GLOBAL::g;
    EXPECT_FLOAT_EQ(G.TCELL(1, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(G.TCELL(2, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(G.TCELL(3, 1, 1), 0.5f);
    EXPECT_TRUE(has_line(listing(), " No. of corrections        1"));
    GWF2BCF7DA(1);

    // A head-dependent layer has no transmissivity yet: all its cells count.
    restart_listing();
    make_grid(4, 1, 2, false);
    read_bcf("0 -888. 0 0 0 0 MINKD 0.5\n0 3\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n0.2 1.0 0.5 1.0\n"
             "CONSTANT 0.1\nCONSTANT 2.0\n");
    EXPECT_TRUE(has_line(listing(), " No. of corrections        5"));
    EXPECT_FLOAT_EQ(GLOBAL::g->TCELL(3, 1, 2), 0.5f);
}

TEST_F(Bcf, NegativeConductancesClearedOnlyForPerchedOrAnisotropicModels) {
    for (const int pwt : {0, 30}) {
        SCOPED_TRACE(pwt);
        make_grid(1, 1, 2, false);
        GLOBAL::g->IPKUNIT(M_GV2005_IU::IUPWT) = pwt;
        read_bcf("0 -888. 0 0 0 0\n0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT -0.5\nCONSTANT 1.0\n");
        if (pwt > 0) {
            EXPECT_EQ(GLOBAL::g->CONDV(1, 1, 1), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(GLOBAL::g->CONDV(1, 1, 1), -0.5f);
        }
        GWF2BCF7DA(1);
    }
}

// ------------------------------------------------------------ conductances

struct MethodCase {
    int code;
    double condr21;
    double condc21;
};

// 3 columns x 2 rows, DELR (100,200,100), DELC (50,150), TRPY 0.5,
// transmissivities 10 20 40 / 30 30 30.
TEST_F(Bcf, BranchConductancesOfEachMethod) {
    const double ln2 = std::log(2.0);
    const double ln15 = std::log(1.5);
    const MethodCase cases[] = {
        // 2*T1*T2*DELC/(T1*DELR2+T2*DELR1), 2*TRPY*T1*T3*DELR/(T1*DELC2+T3*DELC1)
        {0, 2.0 * 20 * 40 * 50 / (20 * 100.0 + 40 * 200.0), 2.0 * 0.5 * 20 * 30 * 200 / (20 * 150.0 + 30 * 50.0)},
        // (T1+T2)*DELC/(DELR1+DELR2), TRPY*(T1+T3)*DELR/(DELC1+DELC2)
        {10, (20 + 40) * 50 / 300.0, 0.5 * (20 + 30) * 200 / 200.0},
        // 2*DELC*M/(DELR1+DELR2), 2*TRPY*DELR*M/(DELC1+DELC2), M logarithmic mean
        {20, 2 * 50 * (20 / ln2) / 300.0, 2 * 0.5 * 200 * (10 / ln15) / 200.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        make_grid(3, 2, 1, false);
        auto& G = *GLOBAL::g;
        G.DELR(1) = 100;
        G.DELR(2) = 200;
        G.DELR(3) = 100;
        G.DELC(1) = 50;
        G.DELC(2) = 150;
        read_bcf("0 -888. 0 0 0 0\n" + std::to_string(c.code) +
                 "\nCONSTANT 0.5\nINTERNAL 1.0 (FREE) -1\n10 20 40\n30 30 30\n");
        EXPECT_NEAR(G.CONDR(2, 1, 1), c.condr21, 1e-5 * c.condr21);
        EXPECT_NEAR(G.CONDC(2, 1, 1), c.condc21, 1e-5 * c.condc21);
        // The last row keeps its transmissivity, the last column has no face.
        EXPECT_FLOAT_EQ(G.CONDC(2, 2, 1), 30.0f);
        EXPECT_EQ(G.CONDR(3, 1, 1), 0.0f);
        GWF2BCF7DA(1);
    }
    // Harmonic first face by hand: 2*10*20*50/(10*200+20*100) = 5.
    make_grid(3, 2, 1, false);
    auto& G = *GLOBAL::g;
    G.DELR(2) = 200;
    G.DELC(1) = 50;
    G.DELC(2) = 150;
    G.DELR(1) = G.DELR(3) = 100;
    read_bcf("0 -888. 0 0 0 0\n0\nCONSTANT 0.5\nINTERNAL 1.0 (FREE) -1\n10 20 40\n30 30 30\n");
    EXPECT_FLOAT_EQ(G.CONDR(1, 1, 1), 5.0f);
    EXPECT_FLOAT_EQ(G.CONDC(1, 1, 1), 10.0f);
}

// A cell's harmonic conductances depend on its own and its neighbours'
// transmissivities and sizes only, not on where in the row it lies: every
// cell of a wide layer equals, bit for bit, the first cell of a 2 x 2 layer
// made of the same four cells. Cells of 0 lie beside and in front of other
// cells of 0, where a face computed anyway would be no number.
TEST_F(Bcf, HarmonicConductancesAreTheSameAnywhereInTheRow) {
    constexpr int kNc = 7;
    constexpr int kNr = 3;
    const double delr[kNc] = {100, 250, 75, 300, 120, 60, 210};
    const double delc[kNr] = {50, 175, 90};
    const float t[kNr][kNc] = {{12.5f, 0, 33, 7.25f, 90, 41, 3}, {5, 18, 0, 0, 64, 2.5f, 11}, {27, 9, 45, 0, 0, 8, 70}};
    const auto layer_text = [](int nc, int nr, const auto& value) {
        std::string f = "0 -888. 0 0 0 0\n0\nCONSTANT 0.75\nINTERNAL 1.0 (FREE) -1\n";
        char num[32];
        for (int i = 0; i < nr; ++i) {
            for (int j = 0; j < nc; ++j) {
                std::snprintf(num, sizeof num, "%.9g ", static_cast<double>(value(j, i)));
                f += num;
            }
            f += "\n";
        }
        return f;
    };
    make_grid(kNc, kNr, 1, false);
    for (int j = 1; j <= kNc; ++j) GLOBAL::g->DELR(j) = delr[j - 1];
    for (int i = 1; i <= kNr; ++i) GLOBAL::g->DELC(i) = delc[i - 1];
    read_bcf(layer_text(kNc, kNr, [&t](int j, int i) { return t[i][j]; }));
    std::vector<float> wide_r;
    std::vector<float> wide_c;
    for (int i = 1; i < kNr; ++i) {
        for (int j = 1; j < kNc; ++j) {
            wide_r.push_back(GLOBAL::g->CONDR(j, i, 1));
            wide_c.push_back(GLOBAL::g->CONDC(j, i, 1));
        }
    }
    GWF2BCF7DA(1);
    std::size_t n = 0;
    for (int i = 1; i < kNr; ++i) {
        for (int j = 1; j < kNc; ++j, ++n) {
            SCOPED_TRACE(std::to_string(j) + "," + std::to_string(i));
            make_grid(2, 2, 1, false);
            auto& G = *GLOBAL::g;
            G.DELR(1) = delr[j - 1];
            G.DELR(2) = delr[j];
            G.DELC(1) = delc[i - 1];
            G.DELC(2) = delc[i];
            read_bcf(layer_text(2, 2, [&t, i, j](int jj, int ii) { return t[i - 1 + ii][j - 1 + jj]; }));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(G.CONDR(1, 1, 1)), std::bit_cast<std::uint32_t>(wide_r[n]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(G.CONDC(1, 1, 1)), std::bit_cast<std::uint32_t>(wide_c[n]));
            GWF2BCF7DA(1);
        }
    }
}

TEST_F(Bcf, LogarithmicMeanTurnsArithmeticForCloseValues) {
    make_grid(2, 1, 1, false);
    read_bcf("0 -888. 0 0 0 0\n20\nCONSTANT 1.0\nCONSTANT 1.0\n");
    auto& G = *GLOBAL::g;
    // On unit cells 2*DELC*M/(DELR1+DELR2) is the mean M itself.
    auto mean_with = [&G](float t2) {
        G.CONDC(1, 1, 1) = 10.0f;
        G.CONDC(2, 1, 1) = t2;
        SGWF2BCF7L(1);
        return G.CONDR(1, 1, 1);
    };
    // Ratios within 0.995..1.005: the arithmetic mean, exactly.
    for (const float t2 : {10.04f, 9.96f, 10.0f}) {
        SCOPED_TRACE(t2);
        EXPECT_EQ(mean_with(t2), (10.0f + t2) * 0.5f);
    }
    // Outside: (T2-T1)/ln(T2/T1).
    for (const double t2 : {20.0, 5.0}) {
        SCOPED_TRACE(t2);
        const double m = (t2 - 10.0) / std::log(t2 / 10.0);
        EXPECT_NEAR(mean_with(static_cast<float>(t2)), m, 1e-6 * m);
    }
    for (const float t2 : {10.1f, 9.94f}) {
        SCOPED_TRACE(t2);
        EXPECT_NE(mean_with(t2), (10.0f + t2) * 0.5f);
        EXPECT_NEAR(mean_with(t2), (t2 - 10.0) / std::log(t2 / 10.0), 1e-4);
    }
}

TEST_F(Bcf, ZeroTransmissivityCellIsCutOffUnlessFloored) {
    for (const std::string opt : {"", " MINKD 0.5"}) {
        SCOPED_TRACE(opt);
        make_grid(3, 2, 1, false);
        read_bcf("0 -888. 0 0 0 0" + opt + "\n10\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n5 0 5\n5 5 5\n");
        const auto& G = *GLOBAL::g;
        if (opt.empty()) {
            EXPECT_EQ(G.CONDR(1, 1, 1), 0.0f);
            EXPECT_EQ(G.CONDR(2, 1, 1), 0.0f);
            EXPECT_EQ(G.CONDC(2, 1, 1), 0.0f);
            EXPECT_FLOAT_EQ(G.CONDC(1, 1, 1), 5.0f);  // (5+5)/2 towards the next row
        } else {
            EXPECT_FLOAT_EQ(G.CONDR(1, 1, 1), 2.75f);  // (5+0.5)/2
            EXPECT_FLOAT_EQ(G.CONDC(2, 1, 1), 2.75f);
        }
        GWF2BCF7DA(1);
    }
}

TEST_F(Bcf, AnisotropyZeroStopsOnlyTheHarmonicMethod) {
    make_grid(2, 2, 1, false);
    GLOBAL::g->IPKUNIT.allocate(100);
    GLOBAL::g->IPKUNIT.fill(0);
    GLOBAL::g->IPKUNIT(M_GV2005_IU::IUBCF6) = kIn;
    const StopOutcome s = catch_stop([&] { read_bcf("0 -888. 0 0 0 0\n0\nCONSTANT 0.0\nCONSTANT 3.0\n"); });
    fio::close(kIn);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 99);
    // The stop text, and the layer, value and file it came from.
    EXPECT_EQ(s.message.rfind("TRPY.EQ.0\n TRPY OF LAYER 1 IS 0.0000000E+00, NOT ABOVE 0, READ FROM FILE ", 0), 0u)
        << s.message;
    EXPECT_NE(s.message.find(".bcf"), std::string::npos) << s.message;
    GWF2BCF7DA(1);

    make_grid(2, 2, 1, false);
    read_bcf("0 -888. 0 0 0 0\n10\nCONSTANT 0.0\nCONSTANT 3.0\n");
    EXPECT_EQ(GLOBAL::g->CONDC(1, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(GLOBAL::g->CONDC(1, 2, 1), 3.0f);
    EXPECT_FLOAT_EQ(GLOBAL::g->CONDR(1, 1, 1), 3.0f);
}

TEST_F(Bcf, UnconfinedMethodUsesMeanSaturatedThickness) {
    make_grid(2, 2, 1, false);
    read_bcf("0 -888. 0 0 0 0\n31\nCONSTANT 2.0\nCONSTANT 1.0\n");
    auto& G = *GLOBAL::g;
    G.CONDC(1, 1, 1) = 4.0f;  // conductivities
    G.CONDC(2, 1, 1) = 4.0f;
    G.CONDC(1, 2, 1) = 4.0f;
    {
        const auto thick = GLOBAL::take_thickness(G, "test");
        (*thick)(1, 1, 1) = 3.0;  // thicknesses
        (*thick)(2, 1, 1) = 5.0;
        (*thick)(1, 2, 1) = 1.0;
    }
    SGWF2BCF7U(1);
    // DELC*M*(S1+S2)/(DELR1+DELR2) and TRPY*DELR*M*(S1+S3)/(DELC1+DELC2)
    EXPECT_FLOAT_EQ(G.CONDR(1, 1, 1), 4.0f * 8.0f / 2.0f);
    EXPECT_FLOAT_EQ(G.CONDC(1, 1, 1), 2.0f * 4.0f * 4.0f / 2.0f);
}

TEST_F(Bcf, VerticalConductanceFromLeakanceWithCapAndMinimumResistance) {
    struct VCase {
        std::string opt;
        std::string leak;
        double delr, delc;
        double expected;
    };
    const VCase cases[] = {
        {"", "0.001", 100, 50, 5.0},
        {"", "2.0E6", 1, 1, 1.0e6},
        {" MINC 10", "1.0", 100, 50, 500.0},     // resistance 1 raised to 10
        {" MINC 10", "0.01", 100, 50, 50.0},     // resistance 100 stays
        {" MINC 10", "0.0", 100, 50, 5000 / 1e20},  // never cut off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opt + " " + c.leak);
        make_grid(1, 1, 2, false, c.delr, c.delc);
        read_bcf("0 -888. 0 0 0 0" + c.opt + "\n0 0\nCONSTANT 1.0\nCONSTANT 0.0\nCONSTANT " + c.leak +
                 "\nCONSTANT 1.0\n");
        EXPECT_NEAR(GLOBAL::g->CONDV(1, 1, 1), c.expected, 1e-6 * c.expected);
        // Transmissivity 0 in layer 1: kept only by its vertical link.
        EXPECT_EQ(GLOBAL::g->IBOUND(1, 1, 1), 1);
        GWF2BCF7DA(1);
    }
}

TEST_F(Bcf, CellsWithoutAnyConductanceAreEliminated) {
    struct ElimCase {
        std::string name;
        std::string code;
        bool wetting;
        int ivhead;
    };
    const ElimCase cases[] = {
        {"confined", "0", false, 0},
        {"head dependent", "3", false, 1},
        {"dry wettable", "3", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_grid(3, 1, 2, false);
        auto& G = *GLOBAL::g;
        if (c.wetting) G.IBOUND(2, 1, 1) = 0;
        std::string f = "0 -888. " + std::string(c.wetting ? "1" : "0") + " 1.0 1 0\n" + c.code +
                        " 0\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n1 0 1\nINTERNAL 1.0 (FREE) -1\n1 0 1\n";
        if (c.wetting) f += "CONSTANT 2.0\n";
        f += "CONSTANT 1.0\n";
        read_bcf(f);
        EXPECT_EQ(G.IBOUND(2, 1, 1), 0);
        EXPECT_EQ(G.IVHEAD(2, 1, 1), c.ivhead);
        EXPECT_EQ(G.HNEW(2, 1, 1), kHnoflo);
        EXPECT_EQ(G.IBOUND(2, 1, 2), 1);
        EXPECT_EQ(G.IBOUND(1, 1, 1), 1);
        if (c.wetting) {
            EXPECT_EQ(GWFBCFMODULE::g->WETDRY(2, 1, 1), 0.0f);
        }
        EXPECT_TRUE(has_line(listing(),
                             " NODE (LAYER,ROW,COL)   1   1   2 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0"));
        GWF2BCF7DA(1);
        restart_listing();
    }
}

// A dry wettable cell has no links of its own while it is dry, but the
// copy kept for rewetting still joins it to the layer below: it stays in the
// model and wettable, even without conductivity along its layer.
TEST_F(Bcf, DryWettableCellJoinedBelowStaysForRewetting) {
    make_grid(3, 1, 2, false);
    auto& G = *GLOBAL::g;
    G.IBOUND(2, 1, 1) = 0;
    read_bcf("0 -888. 1 1.0 1 0\n3 0\nCONSTANT 1.0\nINTERNAL 1.0 (FREE) -1\n1 0 1\nCONSTANT 0.5\nCONSTANT 2.0\n"
             "CONSTANT 1.0\n");
    EXPECT_EQ(G.CONDV(2, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(GWFBCFMODULE::g->CONDVWET(2, 1, 1), 0.5f);
    EXPECT_EQ(GWFBCFMODULE::g->WETDRY(2, 1, 1), 2.0f);
    EXPECT_NE(G.HNEW(2, 1, 1), kHnoflo);
    EXPECT_FALSE(any_contains(listing(), "ELIMINATED"));
}

// Two columns, three rows and three confined layers, every column and row of
// its own size: each cell's conductances and capacities take its own column
// width and row height, an inactive cell clears the links of its own layer
// and of both its vertical neighbours, and a cell without transmissivity is
// taken out only when the links above and below it are both 0.
TEST_F(Bcf, EveryCellTakesItsOwnSizesAndItsOwnVerticalNeighbours) {
    make_grid(2, 3, 3, true);
    auto& G = *GLOBAL::g;
    const double delr[] = {10.0, 20.0};
    const double delc[] = {1.0, 2.0, 4.0};
    for (int j = 1; j <= 2; ++j) G.DELR(j) = delr[j - 1];
    for (int i = 1; i <= 3; ++i) G.DELC(i) = delc[i - 1];
    G.IBOUND(2, 2, 3) = 0;
    // Per layer: storage, transmissivity, leakance to the next layer (rows
    // top to bottom, two columns each).
    const char* sf[] = {"0.1 0.2\n0.3 0.4\n0.5 0.6", "1 2\n3 4\n5 6", "0.01 0.02\n0.03 0.04\n0.05 0.06"};
    const char* tran[] = {"5 5\n5 5\n5 5", "7 0\n0 7\n7 0", "9 9\n9 9\n9 9"};
    const char* vcont[] = {"0.5 0.25\n0 0.125\n2 0", "1 0\n0 3\n4 5"};
    std::string f = "0 -888. 0 0 0 0\n0 0 0\nCONSTANT 1.0\n";
    for (int k = 0; k < 3; ++k) {
        f += std::string("INTERNAL 1.0 (FREE) -1\n") + sf[k] + "\nINTERNAL 1.0 (FREE) -1\n" + tran[k] + "\n";
        if (k < 2) f += std::string("INTERNAL 1.0 (FREE) -1\n") + vcont[k] + "\n";
    }
    read_bcf(f);
    const float sfv[3][3][2] = {{{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}},
                                {{1, 2}, {3, 4}, {5, 6}},
                                {{0.01f, 0.02f}, {0.03f, 0.04f}, {0.05f, 0.06f}}};
    const float vcv[2][3][2] = {{{0.5f, 0.25f}, {0, 0.125f}, {2, 0}}, {{1, 0}, {0, 3}, {4, 5}}};
    for (int k = 1; k <= 3; ++k) {
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 2; ++j) {
                SCOPED_TRACE(std::to_string(j) + "," + std::to_string(i) + "," + std::to_string(k));
                const double area = delr[j - 1] * delc[i - 1];
                EXPECT_FLOAT_EQ(GWFBCFMODULE::g->SC1(j, i, k), static_cast<float>(sfv[k - 1][i - 1][j - 1] * area));
                if (k == 3) continue;
                // The link below the inactive cell (2,2,3) is cleared.
                const float v = j == 2 && i == 2 && k == 2 ? 0.0f : vcv[k - 1][i - 1][j - 1];
                EXPECT_FLOAT_EQ(G.CONDV(j, i, k), static_cast<float>(v * area));
            }
        }
    }
    // Without transmissivity in layer 2: (1,2) has no link above or below,
    // (2,1) has one above, (2,3) one below; (2,2) keeps its own.
    EXPECT_EQ(G.IBOUND(1, 2, 2), 0);
    EXPECT_EQ(G.HNEW(1, 2, 2), kHnoflo);
    EXPECT_EQ(G.IVHEAD(1, 2, 2), 0);
    for (const auto& [j, i] : {std::pair{2, 1}, std::pair{2, 3}, std::pair{1, 1}, std::pair{1, 3}, std::pair{2, 2}}) {
        EXPECT_EQ(G.IBOUND(j, i, 2), 1) << j << "," << i;
    }
    EXPECT_EQ(G.CONDC(2, 2, 3), 0.0f);
    EXPECT_EQ(G.CONDR(2, 2, 3), 0.0f);
    EXPECT_TRUE(has_line(listing(),
                         " NODE (LAYER,ROW,COL)   2   2   1 ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0"));
    int eliminated = 0;
    for (const std::string& line : listing()) eliminated += line.find("ELIMINATED") != std::string::npos ? 1 : 0;
    EXPECT_EQ(eliminated, 1);
    // Rows and columns of their own sizes in the harmonic mean of layer 1
    // (T 5 everywhere): CONDR = T DELC / DELR-mean, CONDC = T DELR / DELC-mean.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(G.CONDR(1, i, 1), static_cast<float>(2.0 * 5.0 * 5.0 * delc[i - 1] / (5.0 * 20.0 + 5.0 * 10.0)));
    }
    for (int j = 1; j <= 2; ++j) {
        for (int i = 1; i <= 2; ++i) {
            EXPECT_FLOAT_EQ(G.CONDC(j, i, 1),
                            static_cast<float>(2.0 * 5.0 * 5.0 * delr[j - 1] / (5.0 * delc[i] + 5.0 * delc[i - 1])));
        }
    }
}

TEST_F(Bcf, StorageCoefficientsBecomeCapacities) {
    make_grid(2, 1, 1, true, 100, 50);
    read_bcf("0 -888. 0 0 0 0\n2\nCONSTANT 1.0\nCONSTANT 0.001\nCONSTANT 1.0\nCONSTANT 0.2\n");
    EXPECT_FLOAT_EQ(GWFBCFMODULE::g->SC1(2, 1, 1), 5.0f);
    EXPECT_FLOAT_EQ(GWFBCFMODULE::g->SCSEC(2, 1, 1), 1000.0f);
}

// ----------------------------------------------------- wetting and drying

// Three columns, two layers of 10 m cells (DELR = DELC = 10): layer 1
// (10..20) of type 3 with K 2, layer 2 (0..10) confined with T 50, leakance
// 0.1 (CONDV 10). WETDRY of layer 1 per cell as given.
class BcfWet : public Bcf {
protected:
    void build(const std::string& wetdry, int ihdwet = 0, float factor = 0.5f, int interval = 1) {
        make_grid(3, 1, 2, false, 10.0, 10.0);
        char first[80];
        std::snprintf(first, sizeof first, "0 -888. 1 %g %d %d\n", factor, interval, ihdwet);
        read_bcf(std::string(first) + "3 0\nCONSTANT 1.0\nCONSTANT 2.0\nCONSTANT 0.1\nINTERNAL 1.0 (FREE) -1\n" +
                 wetdry + "\nCONSTANT 50.0\n");
    }
    void heads(double h1, double h2, double h3, double below) {
        auto& G = *GLOBAL::g;
        G.HNEW(1, 1, 1) = h1;
        G.HNEW(2, 1, 1) = h2;
        G.HNEW(3, 1, 1) = h3;
        for (int j = 1; j <= 3; ++j) G.HNEW(j, 1, 2) = below;
    }
    void dry_middle() {
        auto& G = *GLOBAL::g;
        G.IBOUND(2, 1, 1) = 0;
        G.CONDV(2, 1, 1) = 0.0f;
    }
};

TEST_F(BcfWet, CellBelowItsBottomGoesDry) {
    build("1 1 1");
    heads(15, 9, 15, 5);
    GWF2BCF7FM(1, 1, 1, 1);
    const auto& G = *GLOBAL::g;
    EXPECT_EQ(G.IBOUND(2, 1, 1), 0);
    EXPECT_EQ(G.HNEW(2, 1, 1), -888.0);
    EXPECT_EQ(G.CONDV(2, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(G.CONDV(1, 1, 1), 10.0f);
    EXPECT_EQ(G.CONDR(1, 1, 1), 0.0f);
    EXPECT_EQ(G.CONDR(2, 1, 1), 0.0f);
    // The other cells: thickness 5 times K 2; the last row keeps it.
    EXPECT_FLOAT_EQ(G.CONDC(1, 1, 1), 10.0f);
    const auto lst = listing();
    EXPECT_TRUE(has_line(lst, " CELL CONVERSIONS FOR ITER.=  1  LAYER=  1  STEP=  1  PERIOD=  1   (ROW,COL)"));
    EXPECT_TRUE(has_line(lst, "    DRY(  1,  2)   "));
}

TEST_F(BcfWet, NegativeWetdryWetsOnlyFromBelow) {
    build("1 -0.5 1");
    dry_middle();
    heads(15, -888, 15, 10.4);  // sides far above, below short of 10.5
    GWF2BCF7FM(1, 1, 1, 1);
    auto& G = *GLOBAL::g;
    EXPECT_EQ(G.IBOUND(2, 1, 1), 0);

    heads(15, -888, 15, 10.5);  // exactly at the threshold
    GWF2BCF7FM(2, 1, 1, 1);
    EXPECT_EQ(G.IBOUND(2, 1, 1), 1);
    EXPECT_DOUBLE_EQ(G.HNEW(2, 1, 1), 10.25);  // 10 + 0.5*(10.5-10)
    EXPECT_FLOAT_EQ(G.CONDV(2, 1, 1), 10.0f);  // restored
    // Thickness 0.25 -> T 0.5: 2*10*0.5*10/(10*10+0.5*10)
    EXPECT_NEAR(G.CONDR(1, 1, 1), 100.0 / 105.0, 1e-6);
    EXPECT_TRUE(has_line(listing(), "    WET(  1,  2)   "));
}

TEST_F(BcfWet, PositiveWetdryWetsFromASideAtTheThreshold) {
    struct SideCase {
        std::string name;
        int ihdwet;
        int left_ibound;
        double left_head;
        double expected;  // head after wetting, 0 when it stays dry
    };
    const SideCase cases[] = {
        {"exactly at the threshold", 0, 1, 11.0, 10.5},  // 10 + 0.5*(11-10)
        {"from the neighbour's head", 0, 1, 12.0, 11.0},
        {"from the threshold", 1, 1, 12.0, 10.5},       // 10 + 0.5*1.0
        {"constant-head side", 0, -1, 12.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build("1 1.0 1", c.ihdwet);
        dry_middle();
        auto& G = *GLOBAL::g;
        G.IBOUND(1, 1, 1) = c.left_ibound;
        G.IBOUND(3, 1, 1) = 0;
        heads(c.left_head, -888, -888, 5);
        GWF2BCF7FM(1, 1, 1, 1);
        if (c.expected == 0.0) {
            EXPECT_EQ(G.IBOUND(2, 1, 1), 0);
        } else {
            EXPECT_EQ(G.IBOUND(2, 1, 1), 1);
            EXPECT_DOUBLE_EQ(G.HNEW(2, 1, 1), c.expected);
        }
        GWF2BCF7DA(1);
    }
    // A constant-head cell below does not wet either (the sides never wet).
    build("0 1.0 0");
    dry_middle();
    GLOBAL::g->IBOUND(2, 1, 2) = -1;
    GLOBAL::g->IBOUND(1, 1, 1) = 0;
    GLOBAL::g->IBOUND(3, 1, 1) = 0;
    heads(-888, -888, -888, 20);
    GWF2BCF7FM(1, 1, 1, 1);
    EXPECT_EQ(GLOBAL::g->IBOUND(2, 1, 1), 0);
}

TEST_F(BcfWet, JustWettedCellWetsNoOtherInTheSameSweep) {
    build("1 1 1", 0, 1.0f);
    auto& G = *GLOBAL::g;
    G.IBOUND(2, 1, 1) = 0;
    G.IBOUND(3, 1, 1) = 0;
    heads(15, -888, -888, 5);
    GWF2BCF7FM(1, 1, 1, 1);
    EXPECT_EQ(G.IBOUND(2, 1, 1), 1);
    EXPECT_DOUBLE_EQ(G.HNEW(2, 1, 1), 15.0);
    EXPECT_EQ(G.IBOUND(3, 1, 1), 0);
    GWF2BCF7FM(2, 1, 1, 1);
    EXPECT_EQ(G.IBOUND(3, 1, 1), 1);
    EXPECT_DOUBLE_EQ(G.HNEW(3, 1, 1), 15.0);
}

TEST_F(BcfWet, WettingOnlyInIterationsOfTheInterval) {
    build("1 1 1", 0, 0.5f, 3);
    dry_middle();
    auto& G = *GLOBAL::g;
    for (int iter = 1; iter <= 3; ++iter) {
        heads(15, G.HNEW(2, 1, 1), 15, 5);
        GWF2BCF7FM(iter, 1, 1, 1);
        EXPECT_EQ(G.IBOUND(2, 1, 1), iter == 3 ? 1 : 0) << iter;
    }
}

TEST_F(BcfWet, DryingAndRewettingRestoreVerticalConductances) {
    // Three layers, the middle one of type 3: drying cuts both links,
    // wetting gives them back from the kept copy.
    make_grid(1, 1, 3, false, 10.0, 10.0);
    read_bcf("0 -888. 1 1.0 1 0\n0 3 0\nCONSTANT 1.0\n"
             "CONSTANT 5.0\nCONSTANT 0.1\nCONSTANT 2.0\nCONSTANT 0.2\nCONSTANT -1.0\nCONSTANT 5.0\n");
    auto& G = *GLOBAL::g;
    G.HNEW(1, 1, 2) = 9.0;  // layer 2 spans 10..20
    GWF2BCF7FM(1, 1, 1, 1);
    EXPECT_EQ(G.IBOUND(1, 1, 2), 0);
    EXPECT_EQ(G.CONDV(1, 1, 1), 0.0f);
    EXPECT_EQ(G.CONDV(1, 1, 2), 0.0f);
    G.HNEW(1, 1, 3) = 12.0;  // at least 1 above the bottom
    GWF2BCF7FM(2, 1, 1, 1);
    EXPECT_EQ(G.IBOUND(1, 1, 2), 1);
    EXPECT_FLOAT_EQ(G.CONDV(1, 1, 1), 10.0f);
    EXPECT_FLOAT_EQ(G.CONDV(1, 1, 2), 20.0f);
}

TEST_F(Bcf, SixConversionsPrintOneFullLineAndOneShort) {
    make_grid(6, 1, 1, false);
    read_bcf("0 -888. 0 0 0 0\n1\nCONSTANT 1.0\nCONSTANT 1.0\n");
    for (int j = 1; j <= 6; ++j) GLOBAL::g->HNEW(j, 1, 1) = -1.0;
    GWF2BCF7FM(4, 2, 1, 1);
    const auto lst = listing();
    std::string five = "    ";
    for (int j = 1; j <= 5; ++j) five += "DRY(  1,  " + std::to_string(j) + ")   ";
    EXPECT_TRUE(has_line(lst, five));
    EXPECT_TRUE(has_line(lst, "    DRY(  1,  6)   "));
    int headers = 0;
    for (const auto& l : lst) headers += l.find("CELL CONVERSIONS FOR ITER.=  4  LAYER=  1  STEP=  2  PERIOD=  1") !=
                                         std::string::npos;
    EXPECT_EQ(headers, 1);
}

TEST_F(Bcf, TransmissivityFollowsTheHeadOfConvertibleLayers) {
    struct TCase {
        std::string opt;
        std::string code;
        double head;
        float expected;  // CONDC of the single row: the cell's transmissivity
    };
    // The layer spans 0..10, K 2.
    const TCase cases[] = {
        {"", "3", 14.0, 20.0f},        // above the top: full thickness
        {"", "3", 4.0, 8.0f},
        {"", "1", 14.0, 28.0f},        // no top in the top layer
        {" MINKD 0.5", "3", -1.0, 0.5f},  // stays wet at the floor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + " " + std::to_string(c.head));
        make_grid(2, 1, 1, false);
        read_bcf("0 -888. 0 0 0 0" + c.opt + "\n" + c.code + "\nCONSTANT 1.0\nCONSTANT 2.0\n");
        GLOBAL::g->HNEW(1, 1, 1) = c.head;
        GWF2BCF7FM(1, 1, 1, 1);
        EXPECT_EQ(GLOBAL::g->IBOUND(1, 1, 1), 1);
        EXPECT_FLOAT_EQ(GLOBAL::g->CONDC(1, 1, 1), c.expected);
        GWF2BCF7DA(1);
    }
}

TEST_F(Bcf, FatalConversionsStopTheRun) {
    // A constant-head cell cannot go dry.
    make_grid(2, 1, 1, false);
    read_bcf("0 -888. 0 0 0 0\n1\nCONSTANT 1.0\nCONSTANT 1.0\n");
    GLOBAL::g->IBOUND(2, 1, 1) = -1;
    GLOBAL::g->HNEW(2, 1, 1) = -2.0;
    StopOutcome s = catch_stop([] { GWF2BCF7FM(1, 1, 1, 1); });
    EXPECT_EQ(s.status, 99);
    auto lst = listing();
    EXPECT_TRUE(has_line(lst, " CONSTANT-HEAD CELL WENT DRY -- SIMULATION ABORTED"));
    EXPECT_TRUE(has_line(lst, " LAYER= 1   ROW=  1   COLUMN=  2   ITERATION=  1   TIME STEP=  1   STRESS PERIOD=  1"));
    GWF2BCF7DA(1);

    // A convertible cell whose top lies below its bottom.
    make_grid(2, 1, 1, false);
    read_bcf("0 -888. 0 0 0 0\n3\nCONSTANT 1.0\nCONSTANT 1.0\n");
    GLOBAL::g->ZBOT(2, 1, 0) = -1.0f;
    s = catch_stop([] { GWF2BCF7FM(1, 1, 1, 1); });
    EXPECT_EQ(s.status, 99);
    EXPECT_TRUE(has_line(listing(), " Negative cell thickness at (Layer,row,col)   1,   1,   2"));
}

TEST_F(Bcf, AdvanceStartsDryWettableCellsAtTheirBottom) {
    for (const bool transient : {true, false}) {
        SCOPED_TRACE(transient);
        make_grid(2, 1, 1, transient);
        std::string f = "0 -888. 1 1.0 1 0\n3\nCONSTANT 1.0\n";
        if (transient) f += "CONSTANT 0.1\n";
        f += "CONSTANT 1.0\n";
        if (transient) f += "CONSTANT 0.2\n";
        f += "INTERNAL 1.0 (FREE) -1\n1 0\n";
        read_bcf(f);
        auto& G = *GLOBAL::g;
        G.IBOUND(1, 1, 1) = 0;
        G.IBOUND(2, 1, 1) = 0;
        G.HPREV.fill(7.0f);
        GWF2BCF7AD(1, 1);
        EXPECT_EQ(G.HPREV(1, 1, 1), transient ? 0.0f : 7.0f);
        EXPECT_EQ(G.HPREV(2, 1, 1), 7.0f);  // cannot wet
        GWF2BCF7DA(1);
    }
}

// One column of two 10 m layers (DELR = DELC = 10): layer 1 confined,
// layer 2 convertible (top 10), leakance 0.01 (CONDV 1), primary 0.001
// (capacity 0.1), secondary 0.2 (capacity 20), DELT 2.
TEST_F(Bcf, FormulateAddsStorageAndVerticalCorrection) {
    for (const bool transient : {true, false}) {
        SCOPED_TRACE(transient);
        make_grid(1, 1, 2, transient, 10.0, 10.0);
        std::string f = "0 -888. 0 0 0 0\n0 2\nCONSTANT 1.0\n";
        f += transient ? "CONSTANT 0.001\nCONSTANT 5.0\nCONSTANT 0.01\nCONSTANT 0.001\nCONSTANT 5.0\nCONSTANT 0.2\n"
                       : "CONSTANT 5.0\nCONSTANT 0.01\nCONSTANT 5.0\n";
        read_bcf(f);
        auto& G = *GLOBAL::g;
        GWFBASMODULE::g->DELT = 2.0f;
        G.HPREV(1, 1, 1) = 12.0f;
        G.HPREV(1, 1, 2) = 11.0f;  // above the top at the start
        G.HNEW(1, 1, 1) = 12.0;
        G.HNEW(1, 1, 2) = 9.0;  // below it at the end
        GWF2BCF7FM(1, 1, 1, 1);
        if (transient) {
            EXPECT_FLOAT_EQ(G.HCOEF(1, 1, 1), -0.05f);
            EXPECT_FLOAT_EQ(G.RSIDE(1, 1, 1), -0.6f - 1.0f);
            EXPECT_FLOAT_EQ(G.HCOEF(1, 1, 2), -10.0f);
            // -0.05*(11-10) - 10*10, then +1*(10-9)
            EXPECT_FLOAT_EQ(G.RSIDE(1, 1, 2), -0.05f - 100.0f + 1.0f);
        } else {
            EXPECT_EQ(G.HCOEF(1, 1, 1), 0.0f);
            EXPECT_EQ(G.HCOEF(1, 1, 2), 0.0f);
            EXPECT_FLOAT_EQ(G.RSIDE(1, 1, 1), -1.0f);
            EXPECT_FLOAT_EQ(G.RSIDE(1, 1, 2), 1.0f);
        }
        GWF2BCF7DA(1);
    }
}

// ----------------------------------------------------------------- budgets

// Five cells in a row, 100 m wide, T 10, constant heads 10 and 6 at the
// ends and the linear solution between: every face carries T*dh/L*width =
// 10*(1/100)*100 = 10.
class Bcf1D : public Bcf {
protected:
    void build(int cbc, int icbcfl) {
        make_grid(5, 1, 1, false, 100.0, 100.0);
        auto& G = *GLOBAL::g;
        G.IBOUND(1, 1, 1) = -1;
        G.IBOUND(5, 1, 1) = -1;
        for (int j = 1; j <= 5; ++j) G.HNEW(j, 1, 1) = 11.0 - j;
        read_bcf(std::to_string(cbc) + " -888. 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 10.0\n");
        GWFBASMODULE::g->ICBCFL = icbcfl;
        GWFBASMODULE::g->NBUDENT = 1;
    }
    void finish_step() {
        GWF2BCF7BDS(1, 1, 1);
        GWF2BCF7BDCH(1, 1, 1);
        for (int dir = 1; dir <= 3; ++dir) GWF2BCF7BDADJ(1, 1, dir, 0, 1, 5, 1, 1, 1, 1, 1);
    }
};

TEST_F(Bcf1D, ExactFlowsInBudgetAndSavedFaceFlows) {
    open_budget_file();
    build(kBcfCbc, 1);
    finish_step();
    const auto& B = *GWFBASMODULE::g;
    EXPECT_EQ(B.NBUDENT, 3);
    EXPECT_EQ(B.BUDNAM(1), "         STORAGE");
    EXPECT_EQ(B.BUDNAM(2), "   CONSTANT HEAD");
    EXPECT_EQ(B.BUDVAL(3, 1), 0.0f);
    EXPECT_EQ(B.BUDVAL(4, 1), 0.0f);
    EXPECT_FLOAT_EQ(B.BUDVAL(3, 2), 10.0f);
    EXPECT_FLOAT_EQ(B.BUDVAL(4, 2), 10.0f);
    EXPECT_FLOAT_EQ(B.BUDVAL(1, 2), 10.0f);  // DELT 1

    // Steady: no storage record; one row and one layer: no front or lower face.
    const auto recs = budget_records();
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].text(8, 16), "   CONSTANT HEAD");
    EXPECT_FLOAT_EQ(recs[1].f32(0), 10.0f);
    EXPECT_FLOAT_EQ(recs[1].f32(16), -10.0f);
    EXPECT_EQ(recs[2].text(8, 16), "FLOW RIGHT FACE ");
    EXPECT_EQ(recs[2].i32(24), 5);
    EXPECT_EQ(recs[2].i32(28), 1);
    EXPECT_EQ(recs[2].i32(32), 1);
    ASSERT_EQ(recs[3].bytes.size(), 20u);
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(recs[3].f32(4 * j), 10.0f) << j;
    EXPECT_EQ(recs[3].f32(16), 0.0f);  // no face beyond the last column
}

TEST_F(Bcf1D, ConstantHeadListingAndCompactList) {
    build(-1, 1);
    GWF2BCF7BDCH(3, 2, 1);
    auto lst = listing();
    EXPECT_TRUE(has_line(lst, "    CONSTANT HEAD   PERIOD  2   STEP  3"));
    EXPECT_TRUE(has_line(lst, " LAYER  1   ROW   1   COL   1   RATE    10.0000    "));
    EXPECT_TRUE(has_line(lst, " LAYER  1   ROW   1   COL   5   RATE   -10.0000    "));
    GWF2BCF7DA(1);

    // Printing needs a budget step.
    restart_listing();
    build(-1, 0);
    GWF2BCF7BDCH(1, 1, 1);
    EXPECT_FALSE(any_contains(listing(), "RATE"));
    GWF2BCF7DA(1);

    open_budget_file();
    build(kBcfCbc, 2);
    GWFBASMODULE::g->DELT = 2.5f;
    GWF2BCF7BDCH(1, 1, 1);
    const auto recs = budget_records();
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[0].i32(32), -1);           // minus the layers: compact
    EXPECT_EQ(recs[1].i32(0), 2);             // list form
    EXPECT_FLOAT_EQ(recs[1].f32(4), 2.5f);
    EXPECT_EQ(recs[2].i32(0), 2);             // constant-head cells
    EXPECT_EQ(recs[3].i32(0), 1);
    EXPECT_FLOAT_EQ(recs[3].f32(4), 10.0f);
    EXPECT_EQ(recs[4].i32(0), 5);
    EXPECT_FLOAT_EQ(recs[4].f32(4), -10.0f);
}

TEST_F(Bcf1D, NothingSavedWithoutUnitOrBudgetStep) {
    for (const auto& [cbc, icbcfl] : {std::pair{0, 1}, std::pair{kBcfCbc, 0}}) {
        SCOPED_TRACE(cbc);
        open_budget_file();
        build(cbc, icbcfl);
        GLOBAL::g->BUFCEL.fill(7.0);
        GWF2BCF7BDADJ(1, 1, 1, 0, 1, 5, 1, 1, 1, 1, 1);
        EXPECT_EQ(GLOBAL::g->BUFCEL(2, 1, 1), 7.0);
        GWF2BCF7BDS(1, 1, 1);
        EXPECT_EQ(GLOBAL::g->BUFCEL(2, 1, 1), 7.0);  // steady: storage untouched
        GWF2BCF7BDCH(1, 1, 1);
        EXPECT_TRUE(budget_records().empty());
        GWF2BCF7DA(1);
    }
}

// Two layers of three columns (DELR = DELC = 10, DELT 2): layer 1 confined
// with capacity 0.1, layer 2 convertible (top 10) with 0.1 and 20; column 3
// of layer 1 inactive.
TEST_F(Bcf, TransientStorageBudgetByCapacityAboveAndBelowTheTop) {
    open_budget_file();
    make_grid(3, 1, 2, true, 10.0, 10.0);
    auto& G = *GLOBAL::g;
    G.IBOUND(3, 1, 1) = 0;
    read_bcf(std::to_string(kBcfCbc) +
             " -888. 0 0 0 0\n0 2\nCONSTANT 1.0\n"
             "CONSTANT 0.001\nCONSTANT 5.0\nCONSTANT 0.01\n"
             "CONSTANT 0.001\nCONSTANT 5.0\nCONSTANT 0.2\n");
    auto& B = *GWFBASMODULE::g;
    B.DELT = 2.0f;
    B.TPERIOD = 4.0f;
    B.TOTIM = 6.0f;
    B.ICBCFL = 2;
    const float hp[2][2] = {{12, 11}, {11, 10}};  // [layer][column]
    const double hn[2][2] = {{11, 12}, {9, 10.5}};
    for (int k = 1; k <= 2; ++k) {
        for (int j = 1; j <= 2; ++j) {
            G.HPREV(j, 1, k) = hp[k - 1][j - 1];
            G.HNEW(j, 1, k) = hn[k - 1][j - 1];
        }
    }
    G.BUFCEL.fill(99.0);
    for (int step = 1; step <= 2; ++step) {
        B.NBUDENT = 1;
        GWF2BCF7BDS(step, 1, 1);
    }
    // Confined: 0.05*12 - 0.05*11 released, then the reverse stored.
    EXPECT_NEAR(G.BUFCEL(1, 1, 1), 0.05, 1e-6);
    EXPECT_NEAR(G.BUFCEL(2, 1, 1), -0.05, 1e-6);
    EXPECT_EQ(G.BUFCEL(3, 1, 1), 0.0);
    // Falling through the top: 0.05*(11-10) + 10*10 - 10*9.
    EXPECT_NEAR(G.BUFCEL(1, 1, 2), 10.05, 1e-4);
    // Starting at the top counts as below it: 10*0 + 0.05*10 - 0.05*10.5.
    EXPECT_NEAR(G.BUFCEL(2, 1, 2), -0.025, 1e-5);
    EXPECT_EQ(B.BUDNAM(1), "         STORAGE");
    EXPECT_NEAR(B.BUDVAL(3, 1), 10.1, 1e-4);
    EXPECT_NEAR(B.BUDVAL(4, 1), 0.075, 1e-6);
    EXPECT_NEAR(B.BUDVAL(1, 1), 2 * 2 * 10.1, 1e-3);  // two steps of DELT 2
    EXPECT_NEAR(B.BUDVAL(2, 1), 2 * 2 * 0.075, 1e-5);

    const auto recs = budget_records();
    ASSERT_EQ(recs.size(), 6u);
    EXPECT_EQ(recs[0].text(8, 16), "         STORAGE");
    EXPECT_EQ(recs[0].i32(32), -2);
    EXPECT_EQ(recs[1].i32(0), 1);
    EXPECT_FLOAT_EQ(recs[1].f32(4), 2.0f);
    EXPECT_FLOAT_EQ(recs[1].f32(8), 4.0f);
    EXPECT_FLOAT_EQ(recs[1].f32(12), 6.0f);
    ASSERT_EQ(recs[2].bytes.size(), 6u * 8u);
    EXPECT_NEAR(recs[2].f64(3 * 8), 10.05, 1e-4);
}

TEST_F(Bcf, ConvertibleCellsExchangeWaterAtTheirTop) {
    // Column of two cells, CONDV 1: layer 1 head 15, layer 2 head 8 (top 10).
    struct TopCase {
        std::string codes;
        int ch_layer;
        bool bed;       // a confining bed from 12 down to the top at 10
        double face;    // flow through the lower face of layer 1
        double chrate;  // rate of the constant-head cell
    };
    const TopCase cases[] = {
        {"0 2", 1, false, 5.0, 5.0},   // lower cell counts with its top
        {"0 0", 1, false, 7.0, 7.0},   // confined: plain difference
        {"0 3", 2, false, 5.0, -5.0},  // constant head below its top counts with it
        {"0 2", 1, true, 5.0, 5.0},    // the top lies below the bed, not at layer 1's bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes + " ch " + std::to_string(c.ch_layer) + (c.bed ? " bed" : ""));
        open_budget_file();
        make_grid(1, 1, 2, false);
        auto& G = *GLOBAL::g;
        if (c.bed) {
            G.NUMCBD = 1;
            G.NUMBOT = 3;
            G.ICBDLAY(1) = 1;
            G.LAYBOT(2) = 3;
            G.ZBOT.allocate(1, 1, {0, 3});
            const float z[] = {20, 12, 10, 0};
            for (int n = 0; n <= 3; ++n) G.ZBOT(1, 1, n) = z[n];
        }
        G.IBOUND(1, 1, c.ch_layer) = -1;
        G.HNEW(1, 1, 1) = 15.0;
        G.HNEW(1, 1, 2) = 8.0;
        read_bcf(std::to_string(kBcfCbc) + " -888. 0 0 0 0\n" + c.codes +
                 "\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n");
        GWFBASMODULE::g->ICBCFL = 1;
        GWFBASMODULE::g->NBUDENT = 1;
        GWF2BCF7BDCH(1, 1, 1);
        EXPECT_FLOAT_EQ(G.BUFCEL(1, 1, c.ch_layer), static_cast<float>(c.chrate));
        GWF2BCF7BDADJ(1, 1, 3, 0, 1, 1, 1, 1, 1, 2, 1);
        EXPECT_FLOAT_EQ(G.BUFCEL(1, 1, 1), static_cast<float>(c.face));
        EXPECT_FLOAT_EQ(GWFBCFMODULE::g->SEEPFLUX(1, 1), static_cast<float>(c.face));
        const auto recs = budget_records();
        ASSERT_EQ(recs.size(), 4u);
        EXPECT_EQ(recs[2].text(8, 16), "FLOW LOWER FACE ");
        EXPECT_EQ(recs[3].f32(4), 0.0f);  // nothing below the last layer
        GWF2BCF7DA(1);
    }
}

TEST_F(Bcf, FacePairsByConstantHeadOption) {
    // Columns: constant head 10, constant head 8, variable 7, inactive 0;
    // CONDR set to 10 on every face.
    for (const int chtoch : {0, 1}) {
        SCOPED_TRACE(chtoch);
        make_grid(4, 1, 1, false);
        read_bcf(std::to_string(kBcfCbc) + " -888. 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0\n");
        open_budget_file();
        auto& G = *GLOBAL::g;
        const int ib[] = {-1, -1, 1, 0};
        const double h[] = {10, 8, 7, 0};
        for (int j = 1; j <= 4; ++j) {
            G.IBOUND(j, 1, 1) = ib[j - 1];
            G.HNEW(j, 1, 1) = h[j - 1];
            G.CONDR(j, 1, 1) = 10.0f;
        }
        GWFBASMODULE::g->ICHTOCH = chtoch;
        GWFBASMODULE::g->ICBCFL = 1;
        GWF2BCF7BDADJ(1, 1, 1, 0, 1, 4, 1, 1, 1, 1, 1);
        EXPECT_EQ(G.BUFCEL(1, 1, 1), chtoch ? 20.0 : 0.0);
        EXPECT_EQ(G.BUFCEL(2, 1, 1), 10.0);
        EXPECT_EQ(G.BUFCEL(3, 1, 1), chtoch ? 0.0 : 70.0);
        GWF2BCF7DA(1);
        fio::close(kBcfCbc);
    }
}

TEST_F(Bcf, SeepageBelowTheTopLayerIsRefreshedWithoutSaving) {
    // Columns: down 12 over 10, both inactive, up 9 over 11, both constant head.
    make_grid(4, 1, 2, false);
    read_bcf("0 -888. 0 0 0 0\n0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n");
    auto& G = *GLOBAL::g;
    const double top[] = {12, 0, 9, 5};
    const double bot[] = {10, 0, 11, 4};
    for (int j = 1; j <= 4; ++j) {
        G.HNEW(j, 1, 1) = top[j - 1];
        G.HNEW(j, 1, 2) = bot[j - 1];
    }
    G.IBOUND(2, 1, 1) = G.IBOUND(2, 1, 2) = 0;
    G.IBOUND(4, 1, 1) = G.IBOUND(4, 1, 2) = -1;
    G.CONDV(2, 1, 1) = 1.0f;
    G.CONDV(4, 1, 1) = 1.0f;
    G.BUFCEL.fill(7.0);
    GWF2BCF7BDADJ(1, 1, 3, 0, 1, 4, 1, 1, 1, 2, 1);
    const auto& D = *GWFBCFMODULE::g;
    EXPECT_FLOAT_EQ(D.SEEPFLUX(1, 1), 2.0f);
    EXPECT_EQ(D.SEEPFLUX(2, 1), GWFBCFMODULE::SEEPFLUX_NODATA);
    EXPECT_FLOAT_EQ(D.SEEPFLUX(3, 1), -2.0f);
    EXPECT_EQ(D.SEEPFLUX(4, 1), GWFBCFMODULE::SEEPFLUX_NODATA);
    EXPECT_EQ(G.BUFCEL(1, 1, 1), 7.0);  // no save, no face flows
    GWF2BCF7DA(1);

    // A single layer has no seepage; the array keeps what it held.
    make_grid(2, 1, 1, false);
    read_bcf("0 -888. 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0\n");
    GWFBCFMODULE::g->SEEPFLUX(1, 1) = 3.0f;
    GWF2BCF7BDADJ(1, 1, 3, 0, 1, 2, 1, 1, 1, 1, 1);
    EXPECT_EQ(GWFBCFMODULE::g->SEEPFLUX(1, 1), 3.0f);
}

TEST_F(Bcf, SingleColumnGridSavesNoRightFace) {
    open_budget_file();
    make_grid(1, 2, 2, false);
    read_bcf(std::to_string(kBcfCbc) + " -888. 0 0 0 0\n0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n");
    GWFBASMODULE::g->ICBCFL = 2;
    for (int dir = 1; dir <= 3; ++dir) GWF2BCF7BDADJ(1, 1, dir, 0, 1, 1, 1, 2, 1, 2, 1);
    const auto recs = budget_records();
    ASSERT_EQ(recs.size(), 6u);
    EXPECT_EQ(recs[0].text(8, 16), "FLOW FRONT FACE ");
    EXPECT_EQ(recs[3].text(8, 16), "FLOW LOWER FACE ");
}

// Cross terms of the anisotropy package, from couplings set in its record:
// each against the flow of its cell's one face (cell 1 gives 10 through its
// right face and 3 less by its coupling with cell 2, cell 5 takes 10 through
// its left one and 1 less by its coupling with cell 4), as the cross terms
// of a factor below 1 are.
TEST_F(Bcf1D, AnisotropicCrossTermsJoinEveryCellsFlowInTheTableTheListingAndTheFile) {
    make_grid(5, 1, 1, false, 100.0, 100.0);
    auto& G = *GLOBAL::g;
    G.IPKUNIT(M_GV2005_IU::IUANI) = 40;
    G.IBOUND(1, 1, 1) = -1;
    G.IBOUND(5, 1, 1) = -1;
    for (int j = 1; j <= 5; ++j) G.HNEW(j, 1, 1) = 11.0 - j;
    read_bcf("-1 -888. 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 10.0\n");
    GWFANIMODULE::GWFANIMODULE_DATA* saved_ani = GWFANIMODULE::g;
    GWFANIMODULE::GWFANIMODULE_DATA ani;
    gwf2ani3::allocate(ani, 5, 1, 1);
    ani.ANIFCT.fill(0.5f);
    ani.ANICE(1, 1, 1) = -3.0f;
    ani.ANICE(4, 1, 1) = -1.0f;
    GWFANIMODULE::g = &ani;
    SGWF2ANI3PSV(1);
    auto& B = *GWFBASMODULE::g;
    B.ICBCFL = 1;
    B.NBUDENT = 2;
    GWF2BCF7BDCH(1, 1, 1);
    EXPECT_FLOAT_EQ(G.BUFCEL(1, 1, 1), 7.0f);
    EXPECT_FLOAT_EQ(G.BUFCEL(5, 1, 1), -9.0f);
    // Each cell is booked with its cross term: 10 - 3 in, 10 - 1 out (apart,
    // they would give 10 + 1 in and 10 + 3 out).
    EXPECT_FLOAT_EQ(B.BUDVAL(3, 2), 7.0f);
    EXPECT_FLOAT_EQ(B.BUDVAL(4, 2), 9.0f);
    // The listing shows the same whole-cell flows.
    EXPECT_TRUE(has_line(listing(), " LAYER  1   ROW   1   COL   1   RATE    7.00000    "));
    EXPECT_TRUE(has_line(listing(), " LAYER  1   ROW   1   COL   5   RATE   -9.00000    "));

    // So does the compact record: its cells are those of the full array.
    GWFBCFMODULE::g->BCFCBUNIT = kBcfCbc;
    B.ICBCFL = 2;
    B.NBUDENT = 2;
    open_budget_file();
    GWF2BCF7BDCH(1, 1, 1);
    const auto recs = budget_records();
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[0].text(8, 16), "   CONSTANT HEAD");
    EXPECT_EQ(recs[2].i32(0), 2);
    EXPECT_EQ(recs[3].i32(0), 1);
    EXPECT_FLOAT_EQ(recs[3].f32(4), 7.0f);
    EXPECT_EQ(recs[4].i32(0), 5);
    EXPECT_FLOAT_EQ(recs[4].f32(4), -9.0f);
    EXPECT_FLOAT_EQ(B.BUDVAL(3, 2), 7.0f);
    EXPECT_FLOAT_EQ(B.BUDVAL(4, 2), 9.0f);

    B.ICBCFL = 1;
    open_budget_file();
    GWF2BCF7BDADJ(1, 1, 1, 0, 1, 5, 1, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(G.BUFCEL(1, 1, 1), 7.0f);
    EXPECT_FLOAT_EQ(G.BUFCEL(2, 1, 1), 10.0f);
    EXPECT_FLOAT_EQ(G.BUFCEL(4, 1, 1), 9.0f);
    GWF2ANI3DA(1);
    GWFANIMODULE::g = saved_ani;
}

// ---------------------------------------------------------------- per grid

TEST_F(Bcf, GridsKeepTheirOwnDataAcrossSwitchingAndRelease) {
    make_grid(2, 1, 1, false, 1.0, 1.0, 1);
    read_bcf("0 -888. 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 4.0\n", 1);
    SGWF2BAS7PSV(1);
    auto* grid1 = GWFBCFMODULE::g;
    make_grid(3, 1, 1, false, 1.0, 1.0, 2);
    read_bcf("0 -888. 0 0 0 0\n10\nCONSTANT 2.0\nCONSTANT 4.0\n", 2);
    auto* grid2 = GWFBCFMODULE::g;
    EXPECT_NE(grid1, grid2);

    SGWF2BCF7PNT(1);
    EXPECT_EQ(GWFBCFMODULE::g, grid1);
    EXPECT_EQ(GWFBCFMODULE::g->LAYAVG(1), 0);
    SGWF2BCF7PNT(2);
    EXPECT_EQ(GWFBCFMODULE::g->LAYAVG(1), 10);

    SGWF2BCF7PNT(1);
    GWF2BCF7DA(2);
    EXPECT_EQ(GWFBCFMODULE::g, grid1);
    EXPECT_DOUBLE_EQ(GWFBCFMODULE::g->TRPY(1), 1.0);
    SGWF2BCF7PNT(2);
    EXPECT_EQ(GWFBCFMODULE::g, nullptr);
}

}  // namespace
