// Partition options of the VUV file, distributed reading of global input, the
// load table and the stops of unsupported features.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi_gxch.hpp"
#include "vuv7mpi_part_testutil.hpp"

namespace {

using namespace PKSMPI_ZOR;

constexpr int kIn = 61;
constexpr int kLst = 62;

class VuvInput : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    part_test::Roles roles;
    vesk_test::StdinSwap no_console;

    ~VuvInput() override {
        fio::close(kIn);
        fio::close(kLst);
        MPIPAR = 0;
    }
    void open_input(const std::string& text) {
        ASSERT_EQ(fio::open(kIn, put("model.vuv", text)), 0);
    }
    void open_listing() { ASSERT_EQ(fio::open(kLst, path("list.lst")), 0); }
    std::string listing() {
        fio::close(kLst);
        return get("list.lst");
    }
    vesk_test::StopOutcome read(const std::string& text, int nproc = 4, int rank = 0) {
        open_input(text);
        MPIPAR = nproc > 1 ? 2 : 0;
        NRPROC = nproc;
        MYRANK = rank;
        MYPROC = rank + 1;
        return vesk_test::run_captured([] { VUV7MPIINI2(kIn, 0); });
    }
};

TEST_F(VuvInput, DefaultsAndKeywordsInAnyCase) {
    auto out = read("END\n");
    EXPECT_FALSE(out.stopped);
    EXPECT_EQ(PARTOPT, 0);
    EXPECT_EQ(NOVLAPIMPSOL, 1);
    EXPECT_EQ(NOVL, 1);
    EXPECT_EQ(STENIMPSOL, 2);
    EXPECT_EQ(VERBOSE, 0);
    fio::close(kIn);

    // Comments and blank lines skipped in every pass; lower-case keywords;
    // solver keywords ignored; the file is left rewound for the solver.
    out = read("# partition\n\n  partopt -3\n! more\nnovlapimpsol 2\n// c\nstenimpsol 1\nINNERIT 50\n"
               "PARTDATA\n4\n1 5 1 3\n6 10 1 3\n1 5 4 6\n6 10 4 6\ngncol 10\nGNROW 6\ngdelr\n100.\n"
               "GDELCS\n1 2 3\n4 5 6\nEND\n");
    EXPECT_FALSE(out.stopped) << out.out;
    EXPECT_EQ(PARTOPT, -3);
    EXPECT_EQ(NOVL, 2);
    EXPECT_EQ(STENIMPSOL, 1);
    EXPECT_EQ(PARTBOX(1, 2), 6);
    EXPECT_EQ(PARTBOX(4, 4), 6);
    EXPECT_EQ(GDELR, std::vector<float>{100.0f});
    EXPECT_EQ(GDELC, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    std::string first;
    ASSERT_EQ(fio::unit(kIn).read_record(first), 0);
    EXPECT_EQ(first, "# partition");
}

TEST_F(VuvInput, UserStartsAreEchoed) {
    const auto out = read("PARTOPT 1\nPARTDATA\n2 2\n1 51\n1 41\nEND\n");
    EXPECT_FALSE(out.stopped) << out.out;
    EXPECT_EQ(NRPROC_COL, (std::vector<int>{1, 51, 0}));
    EXPECT_EQ(NRPROC_ROW, (std::vector<int>{1, 41, 0}));
    EXPECT_NE(out.out.find(" partop = 1:"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("nrproc_col:"), std::string::npos);
}

TEST_F(VuvInput, WidthsWithoutGlobalSizeAreIgnored) {
    GDELR.clear();
    const auto out = read("GNCOL 3\nGDELR\n5.\nEND\n");
    EXPECT_FALSE(out.stopped);
    EXPECT_TRUE(GDELR.empty());
}

TEST_F(VuvInput, RefusedOptions) {
    struct Row {
        const char* text;
        int nproc;
        const char* message;
    };
    const Row rows[] = {
        {"PARTOPT 6\nEND\n", 4, "STOP. wrong partopt."},
        // No method exists for 4 and 5: refused here rather than failing later.
        {"PARTOPT 4\nEND\n", 4, "STOP. wrong partopt: 4 and 5 have no partition method"},
        {"VERBOSE 2\nEND\n", 4, "STOP. wrong verbose option (0/1)."},
        {"PARTOPT 2\nPARTDATA\n3 1\nEND\n", 4, "STOP. wrong nrproc_ncol and/or nrproc_nrow."},
        // A file written for four processes, run serially.
        {"PARTOPT 3\nPARTDATA\n4\n1 1 1 1\n1 1 1 1\n1 1 1 1\n1 1 1 1\nEND\n", 1, "does not match for paropt 3."},
        {"GNCOL 3\nGNROW 2\nGDELRS\n1. x 3.\nEND\n", 4, "error reading gdelr"},
        // A count of columns no grid can have sized the widths before any
        // was read: the processes were killed at the machine's memory.
        {"GNCOL 2147483647\nGNROW 24\nGDELRS\n30*10.0\nEND\n", 4,
         "STOP. a layer of gncol x gnrow = 2147483647 x 24 cells in file "},
        {"GNCOL 65536\nGNROW 32768\nGDELR\n10.0\nGDELC\n10.0\nEND\n", 4, "needs more memory than this machine has"},
    };
    for (const Row& row : rows) {
        const auto out = read(row.text, row.nproc);
        fio::close(kIn);
        EXPECT_TRUE(out.stopped) << row.text;
        EXPECT_NE(out.status, 0) << row.text;
        EXPECT_NE(out.out.find(row.message), std::string::npos) << row.text << out.out;
    }
}

// A value the run cannot take is named with the line that gave it (the
// file is rewound by then: the record read last would be 0), on one
// process as on four; a file that ends before its END line names the file
// and the record that is not there.
TEST_F(VuvInput, StopsNameTheLineAndTheValue) {
    struct Row {
        const char* text;
        int nproc;
        int status;
        const char* last;  // the stop's message, after the file's name where it names one
    };
    const Row rows[] = {
        {"# options\n\nPARTOPT 9\nEND\n", 1, 1, " PARTOPT 9 IN LINE 3 OF FILE "},
        {"PARTOPT 0\n! given twice: the later counts\nPARTOPT -5\nEND\n", 4, 1, " PARTOPT -5 IN LINE 3 OF FILE "},
        {"NOVLAPIMPSOL -1\nEND\n", 4, 1, " NOVLAPIMPSOL -1 IN LINE 1 OF FILE "},
        {"PARTOPT 0\nVERBOSE 2\nEND\n", 4, 1, " VERBOSE 2 IN LINE 2 OF FILE "},
        {"", 4, 2, "Error reading file "},
        {"PARTOPT 0\n# no end\n", 1, 2, "Error reading file "},
    };
    for (const Row& row : rows) {
        const auto out = read(row.text, row.nproc);
        fio::close(kIn);
        SCOPED_TRACE(row.text);
        EXPECT_TRUE(out.stopped);
        EXPECT_EQ(out.status, row.status);
        EXPECT_EQ(out.message.rfind(row.last, 0), 0u) << out.message;
        EXPECT_NE(out.message.find("model.vuv"), std::string::npos) << out.message;
        EXPECT_EQ(out.message.find("RECORD 0"), std::string::npos) << out.message;
    }
    // The end of the file is named by its record: the first of an empty
    // file, the one after the last line of a file without END.
    EXPECT_NE(read("", 4).message.find("model.vuv, record 1: end of file before the END line"), std::string::npos);
    fio::close(kIn);
    EXPECT_NE(read("PARTOPT 0\n# no end\n", 4).message.find("model.vuv, record 3: end of file"), std::string::npos);
}

// Rank 1 of two on a 6 x 4 grid split in two column strips: columns 4-6 own,
// local columns 3-6.
class Distributed : public VuvInput {
protected:
    void SetUp() override { part_test::build(part_test::Case{6, 4, 2, 1, 2, 0}, 2, 1); }
};

TEST_F(Distributed, WindowOfGlobalArray) {
    ASSERT_EQ(PARTIC1(2, 2), 3);
    open_input("1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16 17 18\n19 20 21 22 23 24\nnext\n");
    std::vector<float> a(4 * 4);
    VUV7MPISETU2DREL(0, kIn, "(FREE)", a.data(), 4, 4);
    EXPECT_EQ(a[0], 3.0f);
    EXPECT_EQ(a[3], 6.0f);
    EXPECT_EQ(a[15], 24.0f);
    // The whole array was read: the next record follows it.
    std::string rest;
    ASSERT_EQ(fio::unit(kIn).read_record(rest), 0);
    EXPECT_EQ(rest, "next");
    fio::close(kIn);

    open_input("  1  2  3  4  5  6\n  7  8  9 10 11 12\n 13 14 15 16 17 18\n 19 20 21 22 23 24\n");
    std::vector<int> ia(4 * 4);
    VUV7MPISETU2DINT(0, kIn, "(6I3)", ia.data(), 4, 4);
    EXPECT_EQ(ia[1], 4);
    EXPECT_EQ(ia[12], 21);
}

// A box below the first rows of the grid keeps its rows only; the rows
// before and after it are read through, also when a row of a free format
// file takes more than one record.
TEST_F(VuvInput, WindowOfRowsNotAlignedToRecords) {
    part_test::build(part_test::Case{4, 6, 1, 1, 2, 0}, 2, 1);
    ASSERT_EQ(PARTIC1(2, 2), 1);
    ASSERT_EQ(PARTNCOL(2, 2), 4);
    const int r1 = PARTIR1(2, 2);
    const int nrow = PARTNROW(2, 2);
    ASSERT_GT(r1, 1);
    std::string text;
    for (int v = 1; v <= 24; ++v) text += std::to_string(v) + (v % 4 == 3 || v % 4 == 0 ? "\n" : " ");
    text += "next\n";
    open_input(text);
    std::vector<float> a(static_cast<std::size_t>(4 * nrow), -1.0f);
    VUV7MPISETU2DREL(0, kIn, "(FREE)", a.data(), nrow, 4);
    for (int i = 1; i <= nrow; ++i) {
        for (int j = 1; j <= 4; ++j) {
            EXPECT_EQ(a[static_cast<std::size_t>((j - 1) + 4 * (i - 1))], static_cast<float>(j + 4 * (r1 + i - 2)))
                << i << " " << j;
        }
    }
    std::string rest;
    ASSERT_EQ(fio::unit(kIn).read_record(rest), 0);
    EXPECT_EQ(rest, "next");
    fio::close(kIn);
}

TEST_F(Distributed, WidthsOfTheBox) {
    GDELR = {1, 2, 3, 4, 5, 6};
    GDELC = {7, 7, 7, 7};
    open_listing();
    std::vector<double> delr(4), delc(4);
    VUV7MPISETDELRDELC(delr.data(), delc.data(), 4, 4, 0, kLst);
    EXPECT_EQ(delr, (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(delc, (std::vector<double>{7, 7, 7, 7}));
    const std::string lst = listing();
    EXPECT_NE(lst.find("variable delr"), std::string::npos) << lst;
    EXPECT_NE(lst.find("constant delc="), std::string::npos) << lst;
    // Without widths in the VUV file there is nothing to cut from.
    GDELR.clear();
    const auto out = vesk_test::run_captured([&] { VUV7MPISETDELRDELC(delr.data(), delc.data(), 4, 4, 0, 0); });
    EXPECT_TRUE(out.stopped);
    EXPECT_NE(out.status, 0);
}

TEST_F(Distributed, AnisotropyCornersOfTheOwnBox) {
    std::vector<int> ib(4 * 4 * 2, 1);
    VUV7MPIANICLEAN(ib.data(), 4, 4, 2);
    // Rank 1 owns the grid's north-east and south-east corners.
    EXPECT_EQ(ib[3], 0);
    EXPECT_EQ(ib[15], 0);
    EXPECT_EQ(ib[16 + 3], 0);
    EXPECT_EQ(ib[0], 1);
    EXPECT_EQ(ib[12], 1);
}

TEST_F(Distributed, LoadTable) {
    open_listing();
    std::vector<int> ib(static_cast<std::size_t>(PARTNODES(2, 2)), 1);
    MYRANK = 0;
    MYPROC = 1;
    VUV7MPIAR(kLst, ib.data(), static_cast<int>(ib.size()));
    const std::string lst = listing();
    EXPECT_NE(lst.find("solution by massive parallel processing method"), std::string::npos) << lst;
    EXPECT_NE(lst.find(" implicit solver: overlap of  1 cells using a  9-point communication stencil"),
              std::string::npos)
        << lst;
    // Without MPI running the gather gives this process's own count only.
    EXPECT_NE(lst.find(" p000 :   3   4      24    1    3    1    4 |   4   4      32    1    4    1    4  100.00  50.00"),
              std::string::npos)
        << lst;
    EXPECT_NE(lst.find(" Load inbalance:  100.00 %"), std::string::npos) << lst;
    // A negative option ends every rank after the table, without an error.
    PARTOPT = -1;
    open_listing();
    const auto out = vesk_test::run_captured([&] { VUV7MPIAR(kLst, ib.data(), static_cast<int>(ib.size())); });
    PARTOPT = 0;
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.collective);
    EXPECT_NE(out.out.find("STOP. partopt < 0, running in load-balancing mode"), std::string::npos);
}

TEST_F(Distributed, NoActiveCellsGiveNoShares) {
    std::vector<int> ib(static_cast<std::size_t>(PARTNODES(2, 2)), 0);
    MYRANK = 0;
    VUV7MPILOADEST(ib.data(), static_cast<int>(ib.size()));
    EXPECT_EQ(PLOAD, (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(Distributed, DebugDumpWithGlobalNumbers) {
    vesk_test::CurrentDir here(dir());
    const std::vector<double> v = {1.5, 2.5};
    vesk_test::run_captured([&] { VUV7MPIWRITEDBG(v.data(), 2); });
    const auto lines = vesk_test::read_lines(dir() / "dval.p001");
    ASSERT_EQ(lines.size(), 3u);
    // Rank 1's local cell 1 is the overlap cell of global column 3.
    EXPECT_NE(lines[1].find("-3"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("2.5"), std::string::npos) << lines[2];
}

TEST_F(Distributed, UnsupportedFeaturesStopParallelRunsOnly) {
    struct Row {
        const char* type;
        int unit;
        bool stops;
    };
    MYRANK = 0;  // the rank that reports
    const Row rows[] = {{"adv", 1, true}, {"ADV", 0, false}, {"hss", 0, true}, {"SIP", 5, true}, {"PCG", 5, false}};
    for (const Row& row : rows) {
        std::string t = row.type;
        const auto out = vesk_test::run_captured([&] { VUV7MPICHECK(t, row.unit); });
        EXPECT_EQ(out.stopped, row.stops) << row.type;
        if (row.stops) {
            EXPECT_NE(out.status, 0);
            // The refusal is the stop's message, which main writes once on
            // the console and in every listing; nothing before it.
            EXPECT_EQ(out.message.rfind(" Unsupported MPP feature:", 0), 0u) << out.message;
            EXPECT_EQ(out.out, "");
        }
    }
    auto out = vesk_test::run_captured([] { VUV7MPINOTSUPPORTED("UZF package   "); });
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.message, " Unsupported VUV feature : UZF package");
    STENIMPSOL = 1;
    out = vesk_test::run_captured([] { VUV7MPICHECKANI(); });
    STENIMPSOL = 2;
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.message, " Error, 9-point stencil required for ANI.");
    MPIPAR = 0;
    EXPECT_FALSE(vesk_test::run_captured([] { VUV7MPINOTSUPPORTED("UZF package"); }).stopped);
}

}  // namespace

namespace {

class PerProcessFiles : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    vesk_test::FakeRank rank{0, 2};
    ~PerProcessFiles() override {
        PKSMPI_ZOR::LUNTAB.clear();
        fio::close(kIn);
    }
};

TEST_F(PerProcessFiles, OwnCopyTakenWhenItExists) {
    put("data.txt", "shared\n");
    put("data_p000.txt", "own\n");
    std::string name = path("data.txt");
    int nc = static_cast<int>(name.size());
    std::string option = "MPPLOC(1)";
    VUV7MPISTORELUN(kIn, nc, name, "FORMATTED", "sequential", "OLD", "READ", option);
    EXPECT_EQ(name, path("data_p000.txt"));
    EXPECT_EQ(nc, static_cast<int>(name.size()));
    ASSERT_EQ(PKSMPI_ZOR::LUNTAB.size(), 1u);
    EXPECT_EQ(PKSMPI_ZOR::LUNTAB[0].ACCESS, "SEQUENTIAL");
    bool found = false;
    VUV7MPICHKREAD(kIn, "MPPLOC  ", found);
    EXPECT_TRUE(found);
    VUV7MPICHKREAD(kIn + 1, "MPPLOC", found);
    EXPECT_FALSE(found);

    // Without its own copy the shared file stays, with a warning.
    std::string other = path("other.txt");
    int nc2 = static_cast<int>(other.size());
    std::string opt2 = "MPPLOC(2) X";
    const auto out = vesk_test::run_captured([&] {
        VUV7MPISTORELUN(kIn + 1, nc2, other, "FORMATTED", "SEQUENTIAL", "OLD", "READ", opt2);
    });
    EXPECT_NE(out.out.find("Warning, ignoring MPPLOC for " + path("other.txt")), std::string::npos) << out.out;
    EXPECT_EQ(other, path("other.txt"));
    EXPECT_EQ(opt2, "MPPLOC     ");
}

TEST_F(PerProcessFiles, AppendReopensUnderOwnName) {
    const std::string shared = put("out.dat", "");
    ASSERT_EQ(fio::open(kIn, shared), 0);
    std::string name = shared;
    int nc = static_cast<int>(name.size());
    std::string option = " ";
    VUV7MPISTORELUN(kIn, nc, name, "FORMATTED", "SEQUENTIAL", "UNKNOWN", "WRITE", option);
    VUV7MPIAPPENDDATA(kIn, 0);
    fio::write_line(kIn, "rank 0");
    fio::close(kIn);
    EXPECT_FALSE(std::filesystem::exists(shared));
    EXPECT_EQ(get("out_p000.dat"), "rank 0\n");

    // A reopen that fails reports the file and stops.
    PKSMPI_ZOR::LUNTAB.clear();
    std::string missing = path("none.dat");
    int nm = static_cast<int>(missing.size());
    VUV7MPISTORELUN(kIn, nm, missing, "FORMATTED", "SEQUENTIAL", "OLD", "READ", option);
    const auto out = vesk_test::run_captured([&] { VUV7MPIAPPENDDATA(kIn, 0); });
    EXPECT_TRUE(out.stopped);
    EXPECT_NE(out.status, 0);
    EXPECT_NE(out.out.find("*** ERROR OPENING FILE \"" + path("none_p000.dat") + "\" ON UNIT"), std::string::npos)
        << out.out;
    EXPECT_NE(out.out.find("-- STOP EXECUTION (vuv7mpiappenddata)"), std::string::npos);
}

}  // namespace
