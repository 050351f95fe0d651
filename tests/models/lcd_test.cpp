// Barriers drawn as polylines over a 6 x 6 grid of 10 m cells with its
// lower-left corner at (0,0). Each line becomes the staircase of cell faces
// between the grid nodes nearest to its pieces:
//   y = 30 from x = 12 to 38 (along a row edge): the south faces of cells
//     (2,3), (3,3) and (4,3);
//   (12,48) to (28,32) (a diagonal through the node (20,40)): the east face
//     of (1,2), the south face of (2,2), the east face of (2,3) and the
//     south face of (3,3), which the first line has already;
//   y = 25 from x = 45 to 75 (leaving the grid): the south face of (6,3);
//     nothing beyond the east edge.
// Faces are listed by row, column, east face before south face, with the
// value and the number of the entry (line file) that set them, and the
// export files give back the same faces.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

struct Face {
    char side;  // 'E' east face, 'S' south face of cell (col,row)
    int col, row;
    double value;
    int system;
    bool operator==(const Face& o) const {
        return side == o.side && col == o.col && row == o.row && value == o.value && system == o.system;
    }
};

const std::vector<Face> kFaces = {{'E', 1, 2, 100, 1}, {'S', 2, 2, 100, 1}, {'E', 2, 3, 100, 1}, {'S', 2, 3, 100, 1},
                                  {'S', 3, 3, 100, 1}, {'S', 4, 3, 100, 1}, {'S', 6, 3, 50, 2}};

std::string echo_line(int n, const Face& f) {
    const int r2 = f.side == 'S' ? f.row + 1 : f.row;
    const int c2 = f.side == 'E' ? f.col + 1 : f.col;
    char buf[80];
    std::snprintf(buf, sizeof buf, " %6d%5d%5d%5d%5d%5d", n, 1, f.row, f.col, r2, c2);
    return buf;
}

TEST(LineCodedBarriers, LandOnTheFacesTheLinesCross) {
    const RunResult r = run_case("lcd");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string lst = r.text("model.lst");
    EXPECT_NE(lst.find("  DATA IDENTIFIED AS LCD"), std::string::npos);
    std::size_t at = 0;
    for (std::size_t n = 0; n < kFaces.size(); ++n) {
        at = lst.find(echo_line(static_cast<int>(n + 1), kFaces[n]), at);
        ASSERT_NE(at, std::string::npos) << "barrier " << n + 1 << ": " << echo_line(static_cast<int>(n + 1), kFaces[n])
                                         << "\n" << lst;
    }
    EXPECT_NE(lst.find(echo_line(8, kFaces[0]).substr(0, 7)), at) << "one barrier too many";
    EXPECT_NE(lst.find("\n      7 HFB BARRIERS\n"), std::string::npos);
}

TEST(LineCodedBarriers, TheExportFilesReadBackToTheSameFaces) {
    const RunResult r = run_case("lcd");
    ASSERT_EQ(r.status, 0) << r.console;
    // Polylines: per face its number, two points on the face, "end"; a last
    // "end" closes the file.
    std::istringstream gen(r.text("hfb_l0001.gen"));
    std::vector<Face> faces;
    std::string line;
    while (std::getline(gen, line) && trim(line) != "end") {
        double x1, y1, x2, y2;
        std::string p1, p2, e;
        ASSERT_TRUE(std::getline(gen, p1) && std::getline(gen, p2) && std::getline(gen, e));
        ASSERT_EQ(trim(e), "end");
        ASSERT_EQ(std::sscanf(p1.c_str(), "%lf,%lf", &x1, &y1), 2);
        ASSERT_EQ(std::sscanf(p2.c_str(), "%lf,%lf", &x2, &y2), 2);
        EXPECT_EQ(std::atoi(line.c_str()), static_cast<int>(faces.size()) + 1);
        if (x1 == x2) {
            faces.push_back({'E', static_cast<int>(x1 / 10), static_cast<int>((60 - std::max(y1, y2)) / 10) + 1, 0, 0});
        } else {
            ASSERT_EQ(y1, y2);
            faces.push_back({'S', static_cast<int>(std::min(x1, x2) / 10) + 1, static_cast<int>((60 - y1) / 10), 0, 0});
        }
    }
    EXPECT_EQ(trim(line), "end");
    // Attributes: a header, then number, covered and layer value, fraction
    // and system per face.
    std::istringstream dat(r.text("hfb_l0001.dat"));
    std::getline(dat, line);
    EXPECT_EQ(line, "no,confined_resis,unconfined_resis,fraction,system");
    for (Face& f : faces) {
        int no = 0;
        double vc = 0, vl = 0, fr = 0;
        ASSERT_TRUE(dat >> no >> vc >> vl >> fr >> f.system);
        f.value = vl;
        EXPECT_EQ(vc, vl);
        EXPECT_EQ(fr, 1.0);
    }
    ASSERT_EQ(faces.size(), kFaces.size());
    for (std::size_t n = 0; n < faces.size(); ++n) {
        EXPECT_TRUE(faces[n] == kFaces[n]) << "face " << n + 1 << ": " << faces[n].side << faces[n].col << ","
                                           << faces[n].row << " " << faces[n].value << " " << faces[n].system;
    }
    // Layers without faces leave no files.
    EXPECT_FALSE(fs::exists(r.dir / "hfb_l0002.gen"));
}

}  // namespace

namespace {

// A barrier between 10 m and 7.5 m (two lines on one face, at both levels),
// assigned by depth: it covers half of layer 1 (10 to 5 m) and nothing of
// layer 2. The covered part keeps the resistance 100, the open half counts
// as 1: 1 / (0.5/100 + 0.5) = 1.980198, the face drawn as a vertical
// polygon from 7.5 to 10 m.
TEST(LineCodedBarriers, ByDepthCoverThePartOfTheLayerTheirRangeSpans) {
    const RunResult r = run_case("lcd", "depth.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.text("depth.lst").find("      1    1    3    3    4    3  1.980    \n"), std::string::npos)
        << r.text("depth.lst");
    EXPECT_EQ(r.text("hfb_l0001.dat"),
              "no,confined_resis,unconfined_resis,fraction,system\n"
              "         1   0.1000000E+03   0.1980198E+01   0.5000000E+00         1\n");
    EXPECT_EQ(r.text("hfb_l0001.gen"),
              "         1\n"
              "         20.000,         30.000,         10.000\n"
              "         30.000,         30.000,         10.000\n"
              "         30.000,         30.000,          7.500\n"
              "         20.000,         30.000,          7.500\n"
              "         20.000,         30.000,         10.000\n"
              "end\n"
              "end\n");
    EXPECT_FALSE(fs::exists(r.dir / "hfb_l0002.dat"));
}

}  // namespace

namespace {

// An entry whose layer lies below the grid lays no barrier in any layer,
// also when the layer is the last int (its layers were once counted past
// it, without end): the run keeps the first entry's six faces.
TEST(LineCodedBarriers, AnEntryBelowTheGridLaysNone) {
    for (const char* layer : {"3", "2147483647"}) {
        SCOPED_TRACE(layer);
        const fs::path dir = copy_case("lcd", std::string("lcd_below_") + layer);
        std::string hfb = read_file(dir / "model.hfb");
        const std::size_t at = hfb.find("1 50.0");
        ASSERT_NE(at, std::string::npos);
        hfb.replace(at, 1, layer);
        std::ofstream(dir / "model.hfb", std::ios::binary) << hfb;
        const RunResult r = run_in(dir, "model.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text("model.lst");
        EXPECT_NE(lst.find("\n      6 HFB BARRIERS\n"), std::string::npos) << lst;
        for (std::size_t n = 0; n + 1 < kFaces.size(); ++n) {
            EXPECT_NE(lst.find(echo_line(static_cast<int>(n + 1), kFaces[n])), std::string::npos) << n + 1;
        }
    }
}

}  // namespace

namespace {

// Line files of several entries on one face, the south face of cell (3,3)
// (y = 30 from x = 20 to 30). An entry with an explicit layer draws one
// line; one assigned by depth (layer 0) draws it at two levels, the top and
// the bottom of its barrier. Layer 1 lies between 10 and 5 m.
struct Entry {
    int layer;
    double value;
    double top = 0.0, bottom = 0.0;
};

// One face of the attribute file: covered and layer value, fraction of the
// layer covered and system.
struct Merged {
    double vc = 0.0, vl = 0.0, fraction = 0.0;
    int system = 0;
};

RunResult run_entries(const std::string& tag, const std::vector<Entry>& entries) {
    const fs::path dir = copy_case("lcd", tag);
    std::string hfb = "# barriers crossing one face\n0 0 1 HFBRESIS\nLCD\n" + std::to_string(entries.size()) + "\n";
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const Entry& x = entries[e];
        const std::string gen = "entry" + std::to_string(e + 1) + ".gen";
        std::string text;
        if (x.layer == 0) {
            for (const double z : {x.top, x.bottom}) {
                char line[160];
                std::snprintf(line, sizeof line, "%d\n20.0,30.0,%.2f\n30.0,30.0,%.2f\nend\n", z == x.top ? 1 : 2, z, z);
                text += line;
            }
        } else {
            text = "1\n20.0,30.0\n30.0,30.0\nend\n";
        }
        vesk_test::write_file(dir / gen, text + "end\n");
        char entry[80];
        std::snprintf(entry, sizeof entry, "%d %.3f\n", x.layer, x.value);
        hfb += entry + ("OPEN/CLOSE " + gen + " 1.0 (FREE) -1\n");
    }
    vesk_test::write_file(dir / "model.hfb", hfb);
    return run_in(dir, "model.nam");
}

std::vector<Merged> merged_faces(const RunResult& r) {
    std::istringstream dat(r.text("hfb_l0001.dat"));
    std::string header;
    std::getline(dat, header);
    std::vector<Merged> out;
    int no = 0;
    Merged m;
    while (dat >> no >> m.vc >> m.vl >> m.fraction >> m.system) out.push_back(m);
    return out;
}

// Line files with explicit layers that cross the same face leave it the
// largest of their values and the system of the first entry that carries
// it: an entry merged after the face is covered still counts, one of an
// equal value does not take the face over, and a value of 0 hands it to the
// next entry.
TEST(LineCodedBarriers, ExplicitLayersKeepTheLargestValueAndItsFirstSystem) {
    struct Case {
        const char* tag;
        std::vector<double> values;
        double value;
        int system;
    };
    const Case cases[] = {
        {"rising", {100.0, 150.0, 150.0}, 150.0, 2},
        {"equal", {100.0, 100.0}, 100.0, 1},
        {"zero_first", {0.0, 50.0}, 50.0, 2},
        {"falling", {50.0, 0.0, 20.0}, 50.0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        std::vector<Entry> entries;
        for (const double v : k.values) entries.push_back({1, v});
        const RunResult r = run_entries(std::string("lcd_explicit_") + k.tag, entries);
        ASSERT_EQ(r.status, 0) << r.console;
        const std::vector<Merged> faces = merged_faces(r);
        ASSERT_EQ(faces.size(), 1u) << r.text("hfb_l0001.dat");
        EXPECT_EQ(faces[0].vc, k.value);
        EXPECT_EQ(faces[0].vl, k.value);
        EXPECT_EQ(faces[0].fraction, 1.0);
        EXPECT_EQ(faces[0].system, k.system);
    }
}

// Barriers assigned by depth share a layer in series, each over the part of
// the layer that is still open: two barriers that each cover 3 of its 5 m
// (0.6) weigh 0.6 and 0.4, and a third finds the layer covered and leaves
// the value as it is. A later barrier takes the system when its value lies
// above the covered value so far. The face spans the highest top and the
// lowest bottom of them all.
TEST(LineCodedBarriers, DepthAssignedBarriersShareTheOpenPartOfTheLayer) {
    struct Case {
        const char* tag;
        std::vector<Entry> entries;
        int system;
    };
    const Case cases[] = {
        {"lower_second", {{0, 100.0, 10.0, 7.0}, {0, 50.0, 8.0, 5.0}, {0, 1.0, 9.0, 6.0}}, 1},
        {"higher_second", {{0, 100.0, 10.0, 7.0}, {0, 200.0, 8.0, 5.0}}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        const RunResult r = run_entries(std::string("lcd_depth_") + k.tag, k.entries);
        ASSERT_EQ(r.status, 0) << r.console;
        const double f1 = 0.6, w2 = std::min(0.6, 1.0 - f1);
        const double covered = (f1 + w2) / (f1 / k.entries[0].value + w2 / k.entries[1].value);
        const std::vector<Merged> faces = merged_faces(r);
        ASSERT_EQ(faces.size(), 1u) << r.text("hfb_l0001.dat");
        EXPECT_NEAR(faces[0].vc, covered, 1e-5 * covered);
        EXPECT_NEAR(faces[0].vl, covered, 1e-5 * covered);
        EXPECT_EQ(faces[0].fraction, 1.0);
        EXPECT_EQ(faces[0].system, k.system);
        std::istringstream gen(r.text("hfb_l0001.gen"));
        double top = -1.0e30, bottom = 1.0e30;
        for (std::string line; std::getline(gen, line);) {
            double x = 0, y = 0, z = 0;
            if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &x, &y, &z) != 3) continue;
            top = std::max(top, z);
            bottom = std::min(bottom, z);
        }
        EXPECT_EQ(top, 10.0);
        EXPECT_EQ(bottom, 5.0);
        EXPECT_FALSE(fs::exists(r.dir / "hfb_l0002.dat"));
    }
}

}  // namespace
