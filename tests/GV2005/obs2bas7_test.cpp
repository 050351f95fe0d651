// Placement of observation times in the time steps, the observation save
// file, the interpolation weights of head observations and the location of
// hydrograph points.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "grid_fixture.hpp"
#include "gwf2hydmod7.hpp"
#include "obs2bas7.hpp"
#include "obs2flow7.hpp"
#include "vesk_test_support.hpp"

namespace {

// Stress periods as parallel columns: element i of every vector describes period i + 1, so all
// four need the same length. The test passes the length of perlen as the number of periods.
struct Periods {
    std::vector<float> perlen;
    std::vector<int> nstp;
    std::vector<float> tsmult;
    std::vector<int> issper;  // 1 steady
};

// The inputs of one placement, then what is expected of it. When stops is true the three expected
// numbers are not compared, only the exit status and the message.
struct Placement {
    const char* what;
    Periods p;
    int isimtyp;
    int irefsp;
    float toffset;
    int nofirst;
    bool stops;
    int nstpobs;
    float tsfrac;
    float obstim;
    const char* message;  // part of the output, "" for none
};

// Copies a zero-based vector into a one-based array, so v[0] becomes a(1).
template <class T>
vesk::Array<T, 1> array_of(const std::vector<T>& v) {
    vesk::Array<T, 1> a(static_cast<vesk::index_t>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<vesk::index_t>(i + 1)) = v[i];
    return a;
}

TEST(ObservationTime, IsPlacedInItsTimeStep) {
    // The growing period of 7 has three steps, each twice the last: 1, 2 and 4, ending at 1, 3 and
    // 7. Offset 2 lies halfway through the second, hence one step before it and a fraction of 0.5.
    // Time 10 in the two-period run has two valid placements: the end of period 1 (no step before,
    // fraction 1) or the start of period 2 (one step before, fraction 0), chosen by the reference
    // period.
    const Periods one{{10.0f}, {1}, {1.0f}, {0}};
    const Periods two{{10.0f, 10.0f}, {1, 1}, {1.0f, 1.0f}, {0, 0}};
    const Periods growing{{7.0f}, {3}, {2.0f}, {0}};
    const Periods steady{{10.0f}, {2}, {1.0f}, {1}};
    const char* kSteady = "Observation within a steady-state time step has been moved to the end of the time step.";
    const char* kFirst = "The observation is being moved to the end of the time step.";
    const Placement cases[] = {
        {"end of the only step", one, 1, 1, 10.0f, 0, false, 0, 1.0f, 10.0f, ""},
        {"just after the end", one, 1, 1, 10.0f + 5.0e-6f, 0, false, 0, 1.0f, 10.000005f, ""},
        {"after the end", one, 1, 1, 10.0f + 2.0e-5f, 0, true, 0, 0, 0, "IS AFTER END OF SIMULATION"},
        {"start of period 2", two, 1, 2, 0.0f, 0, false, 1, 0.0f, 10.0f, ""},
        {"end of period 1", two, 1, 1, 10.0f, 0, false, 0, 1.0f, 10.0f, ""},
        {"growing steps", growing, 1, 1, 2.0f, 0, false, 1, 0.5f, 2.0f, ""},
        {"inside a steady step", steady, 0, 1, 2.0f, 0, false, 0, 1.0f, 2.0f, kSteady},
        {"end of a steady step", steady, 0, 1, 5.0f, 0, false, 0, 1.0f, 5.0f, ""},
        {"start of a transient run", one, 1, 1, 0.0f, 0, true, 0, 0, 0, "beginning of the simulation"},
        {"start, no first step", one, 1, 1, 0.0f, 1, false, 0, 1.0f, 0.0f, kFirst},
        {"inside the first step", one, 1, 1, 2.5f, 0, false, 0, 0.25f, 2.5f, ""},
        {"period 0", two, 1, 0, 1.0f, 0, true, 0, 0, 0, "WAS SPECIFIED AS     0, BUT IT MUST BE"},
        {"period NPER+1", two, 1, 3, -1.0f, 0, true, 0, 0, 0, "WAS SPECIFIED AS     3, BUT IT MUST BE"},
        {"negative offset", two, 1, 2, -1.0f, 0, true, 0, 0, 0, "TOFFSET IS NEGATIVE FOR OBSERVATION \"name\""},
    };
    vesk_test::StdinSwap no_console;
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.what);
        const auto issper = array_of(c.p.issper);
        const auto nstp = array_of(c.p.nstp);
        const auto perlen = array_of(c.p.perlen);
        const auto tsmult = array_of(c.p.tsmult);
        // No case expects -1, so an output that is left unset fails the comparison.
        int nstpobs = -1;
        float tsfrac = -1.0f;
        float obstim = -1.0f;
        const vesk_test::StopOutcome s = vesk_test::run_captured([&] {
            UOBSTI("name        ", 0, issper, c.isimtyp, static_cast<int>(c.p.perlen.size()), nstp, c.irefsp, nstpobs,
                   perlen, tsfrac, c.toffset, 1.0f, tsmult, c.nofirst, obstim);
        });
        EXPECT_EQ(s.stopped, c.stops) << s.out;
        if (c.stops) {
            EXPECT_EQ(s.status, 99);
        } else {
            EXPECT_EQ(nstpobs, c.nstpobs);
            EXPECT_FLOAT_EQ(tsfrac, c.tsfrac);
            EXPECT_FLOAT_EQ(obstim, c.obstim);
        }
        // Checked for runs that go on as well, since moving an observation to the end of its step
        // is reported without stopping. The move changes the fraction but not the time: offset 2
        // in a steady step of 5 gives fraction 1 and still time 2.
        if (*c.message != '\0') {
            EXPECT_NE(s.out.find(c.message), std::string::npos) << s.out;
        } else {
            EXPECT_EQ(s.out.find("Observation"), std::string::npos) << s.out;
        }
    }
}

TEST(ObservationSaveFile, HeaderAndOneLinePerObservation) {
    namespace fs = std::filesystem;
    // The process number keeps test processes that run at the same time out of each other's
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("vesk_uobssv_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto eq = array_of(std::vector<float>{1.5f, -0.1f});
    const auto ob = array_of(std::vector<float>{2.0f, 0.0f});
    const auto names = array_of(std::vector<std::string>{"first", "a_long_name_cut"});
    // Names fill exactly 12 characters, padded or cut. The count n may be smaller than the arrays,
    // and with n = 0 the header still stands alone. The value -0.1 shows its single-precision
    // digits because it is stored as a float.
    const struct {
        int unit, n, header;
        std::vector<std::string> lines;
    } cases[] = {
        {41, 2, 1,
         {"\"SIMULATED EQUIVALENT\"   \"OBSERVED VALUE\"    \"OBSERVATION NAME\"",
          "   1.50000000000E+00   2.00000000000E+00  first       ",
          "  -1.00000001490E-01   0.00000000000E+00  a_long_name_"}},
        {42, 0, 1, {"\"SIMULATED EQUIVALENT\"   \"OBSERVED VALUE\"    \"OBSERVATION NAME\""}},
        {43, 1, 0, {"   1.50000000000E+00   2.00000000000E+00  first       "}},
    };
    for (const auto& c : cases) {
        const fs::path f = dir / ("s" + std::to_string(c.unit));
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        ASSERT_EQ(fio::open(c.unit, f.string(), spec), 0);
        UOBSSV(c.unit, c.n, eq, ob, names, c.header);
        // Closed before reading back, so that buffered lines are in the file.
        fio::close(c.unit);
        EXPECT_EQ(vesk_test::read_lines(f), c.lines);
    }
    UOBSSV(0, 2, eq, ob, names, 1);  // no unit: nothing, and no stop
    fs::remove_all(dir);
}

TEST(HeadObservationWeights, FollowTheOffsetsAndTheActiveNeighbours) {
    gridtest::MemoryGrid m(3, 3, 1, 100.0, 100.0);
    // The weights belong to the cell itself, its column neighbour, its row neighbour and the
    // diagonal one; ir, ic and id say which neighbours are active. With all active, offsets 0.25
    // and 0.5 give 0.75 * 0.5 = 0.375 for the cell. With the column neighbour inactive a plane
    // through the other three is used: 1 - 0.25 = 0.75, 0.25 - 0.5 = -0.25 and 0.5, so a negative
    // weight is valid. With one offset zero, two pairs share the weights: 0.8 and 0.2 become 0.4
    // and 0.1 twice.
    const struct {
        const char* what;
        float rowoff, coloff;
        int ir, ic, id;
        float w[4];
        int rowdir, coldir;
    } cases[] = {
        {"centre", 0.0f, 0.0f, 1, 1, 1, {0.25f, 0.25f, 0.25f, 0.25f}, 0, 0},
        {"bilinear", 0.25f, 0.5f, 1, 1, 1, {0.375f, 0.375f, 0.125f, 0.125f}, 1, 1},
        {"column neighbour inactive", 0.25f, 0.5f, 1, 0, 1, {0.75f, 0.0f, -0.25f, 0.5f}, 1, 1},
        {"along the row only", 0.0f, 0.2f, 0, 1, 0, {0.4f, 0.1f, 0.4f, 0.1f}, 0, 1},
        {"along the column only", -0.5f, 0.0f, 1, 0, 0, {0.25f, 0.25f, 0.25f, 0.25f}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A zero offset passes the next higher neighbour here, yet the direction returned must be
        // 0.
        const obs2bas7::Interp p = obs2bas7::weights(m.G, c.rowoff, c.coloff, 2, 2, 2 + (c.rowoff < 0 ? -1 : 1),
                                                     2 + (c.coloff < 0 ? -1 : 1), c.ir, c.ic, c.id);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(p.w[k], c.w[k], 1e-6f) << k;
        EXPECT_EQ(p.irowdir, c.rowdir);
        EXPECT_EQ(p.icoldir, c.coldir);
        // The sum must stay 1, or a uniform head would not be reproduced.
        EXPECT_NEAR(p.w[0] + p.w[1] + p.w[2] + p.w[3], 1.0f, 1e-6f);
    }
}

TEST(HydrographPoint, IsLocatedByItsCoordinates) {
    // Columns of 100 m, rows of 100 m; y counts from the southern edge.
    gridtest::MemoryGrid m(3, 3, 1, 100.0, 100.0);
    // row and col name the cell that holds the point; r1 and c1 name corner 1, the south-west one
    // of the four cell centres around it. For (120, 280) the cell is row 1, column 2, but x lies
    // west of that column's centre at 150, so corner 1 is in column 1. Indices 0 and 4 lie just
    // outside the grid.
    const struct {
        float x, y;
        int row, col, r1, c1;
    } cases[] = {
        {150.0f, 150.0f, 2, 2, 2, 2},  // a cell centre: the cell is corner 1
        {100.0f, 100.0f, 3, 1, 3, 1},  // edges belong to the west and south cells
        {0.0f, 0.0f, 3, 1, 4, 0},      // outer half of a border cell
        {120.0f, 280.0f, 1, 2, 1, 1},
        {-1.0f, 10.0f, 3, 0, 4, 0},    // west of the grid
        {310.0f, 10.0f, 3, 4, 4, 4},   // east of the grid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        int row = 0, col = 0, r1 = 0, c1 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        SGWF2HYD7GRDLOC(c.x, c.y, row, col, r1, c1, x1, x2, y1, y2);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(r1, c.r1);
        EXPECT_EQ(c1, c.c1);
    }
    float w1 = 0, w2 = 0, w3 = 0, w4 = 0;
    // The point is a quarter of the way along both sides of the square: 0.75 * 0.75 = 0.5625 for
    // corner 1 and 0.25 * 0.25 = 0.0625 for corner 3. The corners run around the square, so the
    // third is opposite the first, unlike the head weights, where the diagonal cell comes last.
    SGWF2HYD7MW(175.0f, 175.0f, 150.0f, 250.0f, 150.0f, 250.0f, w1, w2, w3, w4);
    EXPECT_FLOAT_EQ(w1, 0.5625f);
    EXPECT_FLOAT_EQ(w2, 0.1875f);
    EXPECT_FLOAT_EQ(w3, 0.0625f);
    EXPECT_FLOAT_EQ(w4, 0.1875f);
}

// The flow out of a constant-head cell in the middle of a 3 x 3 grid with one
// neighbour open at a time: the head difference times the conductance of the
// face between them. Each face has its own conductance in the row and the
// column direction, so a face that took the wrong one shows.
TEST(FlowObservation, ConstantHeadFlowUsesEachFacesConductance) {
    struct Face {
        const char* what;
        int j, i;
        double cond;
    };
    gridtest::MemoryGrid m(3, 3, 1);
    GLOBAL::GLOBAL_DATA& G = m.G;
    // Every cell starts inactive, so that the loop alone decides which neighbour can carry flow.
    G.IBOUND.fill(0);
    G.IBOUND(2, 2, 1) = -1;
    G.HNEW(2, 2, 1) = 10.0;
    G.HNEW(1, 2, 1) = 7.0;
    G.HNEW(3, 2, 1) = 6.0;
    G.HNEW(2, 1, 1) = 5.0;
    G.HNEW(2, 3, 1) = 4.0;
    // A conductance is stored with the lower-numbered cell of its face, so the west and north
    // faces of cell (2, 2) are found at column 1 and row 1.
    G.CONDR(1, 2, 1) = 0.5f;  // west face
    G.CONDR(2, 2, 1) = 0.25f;  // east face
    G.CONDC(2, 1, 1) = 2.0f;  // north face
    G.CONDC(2, 2, 1) = 4.0f;  // south face
    for (const Face& f : {Face{"west", 1, 2, 0.5}, Face{"east", 3, 2, 0.25}, Face{"north", 2, 1, 2.0},
                         Face{"south", 2, 3, 4.0}}) {
        G.IBOUND(f.j, f.i, 1) = 1;
        double flow = 0.0;
        SOBS2CHD7FFLW(2, 2, 1, flow);
        // Flow out of the cell is positive. The expected values are 1.5, 1, 10 and 24, all
        // different, so a mixed-up face or head cannot pass by chance.
        EXPECT_DOUBLE_EQ(flow, (10.0 - G.HNEW(f.j, f.i, 1)) * f.cond) << f.what;
        // Closes the neighbour again; otherwise its flow would be added to the next face's.
        G.IBOUND(f.j, f.i, 1) = 0;
    }
}

}  // namespace
