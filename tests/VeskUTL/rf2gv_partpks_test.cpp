// The partition boxes of the translator: the default process grid for a
// simulated process count, and the load adjustment of the weighted method.
#include <gtest/gtest.h>

#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part.hpp"

namespace {

using PksBox = std::array<int, 4>;

class PartitionBoxes : public ::testing::Test {
protected:
    PartitionBoxes() {
        par_ = PKSMPI_ZOR::MPIPAR;
        np_ = PKSMPI_ZOR::NRPROC;
        ZOR_RF2GV::RESET();
        RF2GV_MODULE::RESET();
        ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
        s.NCOL = 100;
        s.NROW = 100;
        s.NLAY = 1;
        RF2GV_MODULE::M().VUV.LPKS = true;
    }
    ~PartitionBoxes() override {
        PKSMPI_ZOR::MPIPAR = par_;
        PKSMPI_ZOR::NRPROC = np_;
        RF2GV_MODULE::RESET();
        ZOR_RF2GV::RESET();
    }
    std::vector<PksBox> boxes(int np) {
        PKSMPI_ZOR::MPIPAR = np > 1 ? 2 : 0;
        PKSMPI_ZOR::NRPROC = np;
        vesk_test::StdoutCapture quiet;
        RF2GV_MODULE::PARTPKS();
        return RF2GV_MODULE::M().VUV.BOX;
    }
    int par_ = 0, np_ = 0;
};

TEST_F(PartitionBoxes, DefaultProcessGrid) {
    EXPECT_TRUE(boxes(1).empty());
    EXPECT_EQ(RF2GV_MODULE::M().VUV.NRPROC, 0);
    EXPECT_EQ(boxes(4), (std::vector<PksBox>{{1, 50, 1, 50}, {51, 100, 1, 50}, {1, 50, 51, 100}, {51, 100, 51, 100}}));
    EXPECT_EQ(RF2GV_MODULE::M().VUV.NRPROC, 4);
    EXPECT_EQ(boxes(3), (std::vector<PksBox>{{1, 33, 1, 100}, {34, 66, 1, 100}, {67, 100, 1, 100}}));
}

TEST(PartitionLoad, CapNeighboursOfFullCellsAndDropOtherNegatives) {
    struct Case {
        std::vector<float> in, out;
        int ncol, nrow;
    };
    const std::vector<Case> cases = {
        // 3 and -5 side by side; a far negative cell becomes 0.
        {{3.0f, -5.0f, 0.5f, -2.0f}, {1.0f, -6.0f, 0.5f, 0.0f}, 4, 1},
        // Corners count as neighbours.
        {{1.0f, 0.2f, 0.2f, -1.0f}, {1.0f, 0.2f, 0.2f, -2.0f}, 2, 2},
        // Without negative loads only the cap applies.
        {{7.0f, 0.25f, 0.0f}, {1.0f, 0.25f, 0.0f}, 3, 1},
    };
    for (const Case& c : cases) {
        std::vector<float> load = c.in;
        RF2GV_MODULE::partpks_adjust_load(load, c.ncol, c.nrow);
        EXPECT_EQ(load, c.out);
    }
}

}  // namespace
