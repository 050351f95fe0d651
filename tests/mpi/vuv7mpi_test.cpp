#include "vuv7mpi.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../../src/UTL/mpi/vesk_stop.hpp"

namespace {

struct NameCase {
    std::string in;
    int rank;
    std::string out;
};

// Rank r of a four-process run unless the case says otherwise.
const std::vector<NameCase> kNameCases = {
    {"heads_l1.vgf", 2, "heads_l1_p002.vgf"},
    {"HEADS.VGF", 2, "HEADS_p002.vgf"},   // extension written lower case
    {"x.TXT", 2, "x_p002.txt"},
    {"budget.txt", 2, "budget_p002.txt"},
    {"out.list", 2, "out_p002.list"},
    {"MODEL.DAT", 0, "MODEL_p000.dat"},
    {".dat", 2, "_p002.dat"},             // nothing before the dot
    {"run.lst", 2, "run.lst.p002"},       // no known extension: rank appended
    {"results", 3, "results.p003"},
    {"data.txt.gz", 2, "data.txt_p002.txt"},    // extension inside: base ends at the last dot
    {"a.listing", 1, "a_p001.list"},
    {"mix.txt.vgf", 2, "mix.txt_p002.vgf"},     // .vgf is looked for before .txt
    {"both.vgf.txt", 2, "both.vgf_p002.vgf"},
    {"out.d/heads.vgf", 2, "out.d/heads_p002.vgf"},
    {"heads.vgf   ", 2, "heads_p002.vgf"},      // blank padding of a fixed field
    {"run.lst   ", 2, "run.lst.p002"},
};

TEST(Vuv7MpiFname, ParallelNamesFollowTheRule) {
    for (const auto& c : kNameCases) {
        std::string name = c.in;
        const std::size_t used = c.in.find_last_not_of(' ') + 1;
        int nlen = static_cast<int>(used);
        vuv7mpi_detail::per_process_name(name, nlen, c.rank, 4);
        EXPECT_EQ(name, c.out) << "input '" << c.in << "'";
        // The used length stays the length of the name, also when the
        // extension was not at the end.
        EXPECT_EQ(nlen, static_cast<int>(c.out.size())) << "input '" << c.in << "'";
    }
}

TEST(Vuv7MpiFname, RanksFromThousandKeepAllDigits) {
    std::string a = "heads.vgf";
    std::string b = "heads.vgf";
    int na = 9;
    int nb = 9;
    vuv7mpi_detail::per_process_name(a, na, 1000, 1200);
    vuv7mpi_detail::per_process_name(b, nb, 100, 1200);
    EXPECT_EQ(a, "heads_p1000.vgf");
    EXPECT_NE(a, b);
    EXPECT_EQ(na, 15);
}

TEST(Vuv7MpiFname, SerialRunLeavesNamesAlone) {
    for (const auto& c : kNameCases) {
        std::string name = c.in;
        int nlen = 3;
        vuv7mpi_detail::per_process_name(name, nlen, 0, 1);
        EXPECT_EQ(name, c.in);
        EXPECT_EQ(nlen, 3);
    }
    // Before start-up the run counts as serial as well.
    std::string name = "heads.vgf";
    int nlen = 9;
    VUV7MPIFNAME(name, nlen);
    EXPECT_EQ(name, "heads.vgf");
    EXPECT_EQ(nlen, 9);
}

// Without a running MPI the call layer answers as the only process of a run,
// so the layers above can be tested without starting MPI.
TEST(Vuv7MpiWrp, WithoutMpiActsAsOneProcess) {
    const float times[3] = {1.5f, 2.5f, 3.5f};
    float gathered[5] = {0, 0, 0, 0, 0};
    const int counts[1] = {3};
    const int displs[1] = {2};
    VUV7MPIWRPGATHERVR(times, 3, gathered, counts, displs, 0);
    EXPECT_EQ(gathered[1], 0.0f);
    EXPECT_EQ(gathered[2], 1.5f);
    EXPECT_EQ(gathered[4], 3.5f);

    double x[2] = {4.0, -1.0};
    double w[2] = {0.0, 0.0};
    VUV7MPIWRPALLSUMD(x, w, 2);
    EXPECT_EQ(w[0], 4.0);  // the work array holds the sum, as on many processes
    EXPECT_EQ(x[1], -1.0);
    int m[2] = {3, 9};
    VUV7MPIWRPALLMAXI(m, 2);
    EXPECT_EQ(m[0], 3);
    EXPECT_EQ(m[1], 9);

    EXPECT_EQ(VUV7MPIWRPCOMM_SIZE(PKSMPIWRP_ZOR::MPICOMM), 1);
    EXPECT_EQ(VUV7MPIWRPCOMM_RANK(PKSMPIWRP_ZOR::MPICOMM), 0);
    VUV7MPIWRPBARRIER();

    // A message to another process cannot be delivered: a stop, not a hang.
    int req = 0;
    const int one = 1;
    EXPECT_THROW(VUV7MPIWRPISENDI(&one, 1, 1, 0, PKSMPIWRP_ZOR::MPICOMM, req), vesk::VeskStop);
}

TEST(Vuv7MpiWrp, LauncherIsRecognisedByItsEnvironment) {
    struct Case {
        std::vector<const char*> env;
        bool launched;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{"HOME=/root", "PATH=/usr/bin", "OMP_NUM_THREADS=2"}, false},
        {{"PMI_RANKING=1", "XPMI_RANK=0", "MPI_LOCALNRANK=2"}, false},  // near misses
        {{"PMI_RANK"}, false},                                         // no value part: not a variable
        {{"HOME=/root", "PMI_RANK=0", "PMI_SIZE=1"}, true},            // hydra's process manager
        {{"PMI_FD=6"}, true},
        {{"PMIX_RANK=3"}, true},
        {{"OMPI_COMM_WORLD_SIZE=4"}, true},
        {{"MPI_LOCALNRANKS=1"}, true},
        {{"HYDRA_CONTROL_FD=9"}, true},
        {{"PATH=/bin", "PMI_SIZE="}, true},                             // set, even if empty
    };
    for (const Case& c : cases) {
        std::vector<const char*> env = c.env;
        env.push_back(nullptr);
        const std::string shown = c.env.empty() ? "(empty)" : c.env.back();
        EXPECT_EQ(vuv7mpiwrp_detail::started_by_launcher(env.data()), c.launched) << shown;
    }
    EXPECT_FALSE(vuv7mpiwrp_detail::started_by_launcher(nullptr));
}

// A one-process MPI run: start-up, the roles of the only process, and the end.
// MPI can be started once per process, so the whole life cycle is one test.
TEST(Vuv7MpiRoles, OneProcessRunIsSerial) {
    VUV7MPIFINALIZE();  // before start-up: nothing to finalise
    EXPECT_FALSE(VUV7MPIWRPFINALIZED());

    bool lserial = false;
    VUV7MPIINI1(lserial);
    EXPECT_TRUE(lserial);
    EXPECT_TRUE(PKSMPI_ZOR::LMPIINIT);
    EXPECT_EQ(PKSMPI_ZOR::MPIPAR, 0);
    EXPECT_EQ(PKSMPI_ZOR::NRPROC, 1);
    EXPECT_EQ(PKSMPI_ZOR::MYRANK, 0);
    EXPECT_EQ(PKSMPI_ZOR::MYPROC, 1);

    bool lpar = true;
    VUV7MPIACTIVE(lpar);
    EXPECT_FALSE(lpar);
    int n = 0;
    int r = -1;
    VUV7MPIGETNRPROC(n);
    VUV7MPIGETMYRANK(r);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(VUV7MPIMASTERWRITE());
    EXPECT_TRUE(VUV7MPIMASTER());
    EXPECT_TRUE(VUV7MPIMASTERWRITEOBS());

    VUV7MPISETSERFLG(true);
    EXPECT_FALSE(PKSMPI_ZOR::SERFLG);

    VUV7MPIBARRIER();
    float t[2] = {3.0f, 1.0f};
    VUV7MPILGXCHTIMING(t, 2);
    EXPECT_EQ(t[0], 3.0f);
    EXPECT_EQ(t[1], 1.0f);

    std::string name = "heads.vgf";
    int nlen = 9;
    VUV7MPIFNAME(name, nlen);
    EXPECT_EQ(name, "heads.vgf");

    // Without a launcher the library stays untouched; the processor name
    // comes from it, so it stays empty.
    if (!vuv7mpiwrp_detail::started_by_launcher(environ)) {
        std::string host = "unset";
        VUV7MPIWRPGET_PROCESSOR_NAME(host);
        EXPECT_EQ(host, "");
    }

    VUV7MPIFINALIZE();
    EXPECT_TRUE(VUV7MPIWRPFINALIZED());
    VUV7MPIFINALIZE();  // a second end (a stop after the driver's own end) is harmless
    VUV7MPIWRPFINALIZE();
}

}  // namespace
