// Couplings of land units to cells of another process: the per-process
// tables the translator writes (a two-process partition simulated in this
// process), reading them back, and the id states and unit selection of a
// process built on them.
#include <gtest/gtest.h>

#include "fio_units.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_test_support.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_ms.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"

namespace {

namespace fs = std::filesystem;
using vesk_test::read_lines;

// Process 0 holds columns 1-2, process 1 columns 3-4 of a 4 x 2 grid.
class IarmwpTables : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    IarmwpTables() : vesk_test::ScratchDir("vesk_iarmwp") {
        saved_par_ = PKSMPI_ZOR::MPIPAR;
        saved_np_ = PKSMPI_ZOR::NRPROC;
        saved_rank_ = PKSMPI_ZOR::MYRANK;
        PKSMPI_ZOR::MPIPAR = 2;
        PKSMPI_ZOR::NRPROC = 2;
        RF2GV_MODULE::RESET();
        RF2GV_MODULE::M().VUV.BOX = {{1, 2, 1, 2}, {3, 4, 1, 2}};
        idxc_.allocate(4, 2, 3);
        idxc_(4, 1, 3) = 7;  // SVAT in column 1 draws from column 4, layer 3
        idxc_(2, 2, 2) = 3;  // both cells inside process 0's reach
        idxc_(3, 1, 2) = 4;  // both cells in the overlap of both processes
        idxc_(1, 1, 1) = 1;
    }
    ~IarmwpTables() override {
        PKSMPI_ZOR::MPIPAR = saved_par_;
        PKSMPI_ZOR::NRPROC = saved_np_;
        PKSMPI_ZOR::MYRANK = saved_rank_;
        VUV_IARMWP::LIARMWPXCH = false;
        VUV_IARMWP::XCHNB.clear();
        VUV_IARMWP::NXCHNB = 0;
        VUV_IARMWP::XCHPROC.clear();
        PKSMPIMS_ZOR::NIDSTAT = 0;
        PKSMPIMS_ZOR::IDSTAT.clear();
        PKSMPIMS_ZOR::NGSVAT = 0;
        PKSMPIMS_ZOR::GSVATID.deallocate();
        VESK_UTL::VESK_UTL_CLOSEUNITS();
        RF2GV_MODULE::RESET();
    }

    void store_all() {
        for (int pass = 1; pass <= 2; ++pass) {
            VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_STORE(1, 1, 3, 1, 4, idxc_, 4, 2, 3, pass);
            VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_STORE(1, 2, 2, 2, 2, idxc_, 4, 2, 3, pass);
            VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_STORE(2, 3, 2, 1, 3, idxc_, 4, 2, 3, pass);
        }
    }

    vesk::Array<int, 3> idxc_;
    int saved_par_ = 0, saved_np_ = 0, saved_rank_ = 0;
};

TEST_F(IarmwpTables, OnlyCouplingsReachingAcrossTheOverlapArePaired) {
    vesk_test::StdoutCapture quiet;
    store_all();
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_WRITE(idxc_, 4, 2, 3, 7, dir().string() + "/");
    EXPECT_TRUE(VUV_IARMWP::XCHPROC.empty());
    EXPECT_EQ(read_lines(dir() / "vuv_xch_iarmwp.p000"), (std::vector<std::string>{"1", "1 1", "7 3 1 4"}));
    EXPECT_EQ(read_lines(dir() / "vuv_xch_iarmwp.p001"), (std::vector<std::string>{"1", "0 1", "7 3 1 4"}));
}

TEST_F(IarmwpTables, ProcessWithoutNeighboursGetsZeroAndSerialRunWritesNothing) {
    vesk_test::StdoutCapture quiet;
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_STORE(1, 2, 2, 2, 2, idxc_, 4, 2, 3, 1);
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_STORE(1, 2, 2, 2, 2, idxc_, 4, 2, 3, 2);
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_WRITE(idxc_, 4, 2, 3, 7, dir().string() + "/");
    EXPECT_EQ(read_lines(dir() / "vuv_xch_iarmwp.p000"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(read_lines(dir() / "vuv_xch_iarmwp.p001"), (std::vector<std::string>{"0"}));
    fs::remove(dir() / "vuv_xch_iarmwp.p000");
    PKSMPI_ZOR::MPIPAR = 0;
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_STORE(1, 1, 3, 1, 4, idxc_, 4, 2, 3, 1);
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_WRITE(idxc_, 4, 2, 3, 7, dir().string() + "/");
    EXPECT_FALSE(fs::exists(dir() / "vuv_xch_iarmwp.p000"));
    float x[2] = {1.0f, 2.0f};
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH(x, "q");
    EXPECT_EQ(x[0], 1.0f);
}

TEST_F(IarmwpTables, IdOutsideTheTableStopsTheWrite) {
    store_all();
    const vesk_test::StopOutcome r = vesk_test::run_captured(
        [&] { VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_WRITE(idxc_, 4, 2, 3, 5, dir().string() + "/"); });
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("Program error, stopping"), std::string::npos) << r.out;
    VUV_IARMWP::XCHPROC.clear();
}

// Process 1 reads its table back; its ids get their states, and the units of
// a small coupling list are selected by where their cells lie.
TEST_F(IarmwpTables, TableReadBackGivesSharedStatesAndUnitSelection) {
    store_all();
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_WRITE(idxc_, 4, 2, 3, 7, dir().string() + "/");
    PKSMPI_ZOR::MYRANK = 1;
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_INIT(1);
    ASSERT_TRUE(VUV_IARMWP::LIARMWPXCH);
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_READ(dir().string());
    ASSERT_EQ(VUV_IARMWP::NXCHNB, 1);
    EXPECT_EQ(VUV_IARMWP::XCHNB[0].NBRANK, 0);
    EXPECT_EQ(VUV_IARMWP::XCHNB[0].NBID, std::vector<int>{7});
    EXPECT_EQ(VUV_IARMWP::XCHNB[0].NBIJK[0], (std::array<int, 3>{3, 1, 4}));
    EXPECT_EQ(VUV_IARMWP::NXCHBUF, 1);

    // Process 1's exchange elements: 4 own, 7 own, 5 in the halo, 6 in the
    // halo; id 7 is shared with process 0.
    std::vector<int> ids = {4, 7, -5, -6};
    VUV7MPIMSSETIDS(ids.data(), 4, 0, 8);
    EXPECT_EQ(ids, (std::vector<int>{4, 7, 5, 6}));
    EXPECT_EQ(PKSMPIMS_ZOR::IDSTAT, (std::vector<int>{0, 0, 0, 1, 2, 2, 3, 0}));

    // SVAT 1 top cell 4 (own); SVAT 2 top cell 5 (halo) and deeper cell 7
    // (shared); SVAT 3 top cell 1 (elsewhere); SVAT 4 only a deeper record.
    const std::string grv = path("grv2svat.inp");
    put("grv2svat.inp",
        "         4           1    1\n"
        "         5           2    1\n"
        "         7           2    3\n"
        "         1           3    1\n"
        "         6           4    2\n");
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, grv, "R");
    int nrec = -1;
    VUV7MPIMSGSVAT2ID(iu, nrec);
    EXPECT_EQ(nrec, 3);
    EXPECT_EQ(PKSMPIMS_ZOR::NGSVAT, 4);
    fio::close(iu);

    put("area_svat.inp", "         1\n         2\n         3\n         4\n         9\n");
    VESK_UTL::VESK_UTL_OPENASC(iu, path("area_svat.inp"), "R");
    std::vector<int> map(4, -1);
    VUV7MPIMSG2LSVAT(iu, map.data(), 4);
    fio::close(iu);
    EXPECT_EQ(map, (std::vector<int>{1, 2, 0, 0}));

    float f = -1.0f;
    VUV7MPIMSIARMWPMASK(0, 1, f);
    EXPECT_EQ(f, 1.0f);
    VUV7MPIMSIARMWPMASK(0, 2, f);
    EXPECT_EQ(f, 0.0f);  // halo top cell: counted by its owner only
    VUV_IARMWP::LIARMWPXCH = false;
    VUV7MPIMSIARMWPMASK(0, 2, f);
    EXPECT_EQ(f, 1.0f);

    bool present = true, unmasked = true;
    const vesk_test::StopOutcome r = vesk_test::run_captured([&] { VUV7MPIMSID(9, present, unmasked); });
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(r.out.find("vuv7mpimsid: error, ID out of range"), std::string::npos) << r.out;
}

// The start-up reads grv2svat.inp and area_svat.inp once and hands their
// records on: the selection from those records is the one read from the
// files, and the records end where the file's reading ends, at the first
// record that cannot be read (a record beyond it would select SVAT 3).
TEST_F(IarmwpTables, SelectionFromRecordsReadOnceEqualsTheFilesOwn) {
    std::vector<int> ids = {4, -5, 7};
    VUV7MPIMSSETIDS(ids.data(), 3, 0, 8);
    put("grv2svat.inp",
        "         4           1    1\n"
        "         5           2    1\n"
        "         7           2    3\n"
        "         x           9    1\n"
        "         7           3    1\n");
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, path("grv2svat.inp"), "R");
    const std::vector<PKSMPIMS_ZOR::GrvRecord> recs = PKSMPIMS_ZOR::read_grv_records(iu);
    ASSERT_EQ(recs.size(), 3U);
    EXPECT_EQ(recs[2].id, 7);
    EXPECT_EQ(recs[2].svat, 2);
    EXPECT_EQ(recs[2].lay, 3);

    int nrec_file = -1, nrec_kept = -1;
    VUV7MPIMSGSVAT2ID(iu, nrec_file);
    fio::close(iu);
    const std::vector<int> from_file(PKSMPIMS_ZOR::GSVATID.data(),
                                     PKSMPIMS_ZOR::GSVATID.data() + PKSMPIMS_ZOR::GSVATID.size());
    const int ngsvat_file = PKSMPIMS_ZOR::NGSVAT;
    VUV7MPIMSGSVAT2ID(recs, nrec_kept);
    const std::vector<int> from_kept(PKSMPIMS_ZOR::GSVATID.data(),
                                     PKSMPIMS_ZOR::GSVATID.data() + PKSMPIMS_ZOR::GSVATID.size());
    EXPECT_EQ(nrec_file, 3);
    EXPECT_EQ(nrec_kept, nrec_file);
    EXPECT_EQ(ngsvat_file, 2);
    EXPECT_EQ(PKSMPIMS_ZOR::NGSVAT, ngsvat_file);
    EXPECT_EQ(from_kept, from_file);

    put("area_svat.inp", "         1\n         2\n         3\n");
    VESK_UTL::VESK_UTL_OPENASC(iu, path("area_svat.inp"), "R");
    std::vector<int> map_file(3, -1), map_kept(3, -1);
    VUV7MPIMSG2LSVAT(iu, map_file.data(), 3);
    fio::close(iu);
    VUV7MPIMSG2LSVAT(std::vector<int>{1, 2, 3}, map_kept.data(), 3);
    EXPECT_EQ(map_file, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(map_kept, map_file);
}

TEST_F(IarmwpTables, DeeperCellMissingFromTheProcessStops) {
    std::vector<int> ids = {4, -5};
    VUV7MPIMSSETIDS(ids.data(), 2, 0, 8);
    put("grv2svat.inp", "         4           1    1\n         8           1    2\n");
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, path("grv2svat.inp"), "R");
    int nrec = 0;
    const vesk_test::StopOutcome r = vesk_test::run_captured([&] { VUV7MPIMSGSVAT2ID(iu, nrec); });
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(r.out.find("Error, gravlon cell for layer > 1 does not belong to this partition!"), std::string::npos)
        << r.out;
}

TEST_F(IarmwpTables, TableOfAnotherProcessIsRefused) {
    PKSMPI_ZOR::MYRANK = 1;
    VUV_IARMWP::LIARMWPXCH = true;
    for (const std::string& table : {std::string("1\n1 1\n7 3 1 4\n"), std::string("1\n5 1\n7 3 1 4\n"),
                                     std::string("1\n0 2\n7 3 1 4\n4 1 1 3\n")}) {
        put("vuv_xch_iarmwp.p001", table);
        const vesk_test::StopOutcome r =
            vesk_test::run_captured([&] { VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH_READ(dir().string()); });
        EXPECT_TRUE(r.stopped) << table;
        EXPECT_NE(r.out.find("Error in "), std::string::npos) << r.out;
        VESK_UTL::VESK_UTL_CLOSEUNITS();
    }
}

TEST(IarmwpSerial, EveryUnitSimulatedAndEveryFactorOne) {
    ASSERT_EQ(PKSMPI_ZOR::MPIPAR, 0);
    std::vector<int> map(3, 0);
    VUV7MPIMSG2LSVAT(0, map.data(), 3);
    EXPECT_EQ(map, (std::vector<int>{1, 1, 1}));
    float f = 0.0f;
    VUV7MPIMSIARMWPMASK(1, 1, f);
    EXPECT_EQ(f, 1.0f);
    bool present = false, unmasked = false;
    VUV7MPIMSID(12345, present, unmasked);
    EXPECT_TRUE(present);
    EXPECT_TRUE(unmasked);
}

}  // namespace
