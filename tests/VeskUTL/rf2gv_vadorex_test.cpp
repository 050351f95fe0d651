// The unsaturated-zone input of a run file: units formed from hand-set cells
// and counted by hand, their records and the coupling-cell table; the
// parameter and meteorological list conversions; and a whole run file with
// an active unsaturated-zone block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "fio_units.hpp"
#include "rf2gv_vadorex.hpp"
#include "rf2gv_vadorex.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_test_raster.hpp"
#include "vesk_test_support.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_lib.hpp"

namespace {

namespace fs = std::filesystem;
using vesk_test::read_lines;
using namespace ZOR_VADOREX;

// A grid of 3 columns by 2 rows of 100 m cells, three layers; the window of
// interest covers the first two columns.
UnitGrid small_grid() {
    UnitGrid g;
    g.NCOL = 3;
    g.NROW = 2;
    g.NLAY = 3;
    g.XEDGE = {0.0, 100.0, 200.0, 300.0};
    g.YEDGE = {200.0, 100.0, 0.0};
    g.XMIN = 0.0;
    g.XMAX = 200.0;
    g.YMIN = 0.0;
    g.YMAX = 200.0;
    return g;
}

// The small grid cut to its first cell, 100 m square.
UnitGrid one_cell_grid() {
    UnitGrid g = small_grid();
    g.NCOL = 1;
    g.NROW = 1;
    g.XEDGE = {0.0, 100.0};
    g.YEDGE = {100.0, 0.0};
    return g;
}

VDXCELLREC plain_cell() {
    VDXCELLREC c;
    c.BND = 1;
    c.LGN = 3;
    c.SFU = 7;
    c.MET = 260;
    c.RTZ = 30.0;
    c.SEV = 1.25;
    c.PDR = 0.02;
    c.PDU = 0.005;
    c.OFR = 10.0;
    c.OFU = 1.0;
    c.ONR = 20.0;
    c.ONU = 2.0;
    c.QIR = 0.5;
    c.QIU = 0.1;
    c.SFC = 1.0;
    c.CFC = 1.0;
    return c;
}

class VadorexUnits : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    VadorexUnits() : vesk_test::ScratchDir("vesk_vdxunits") {
        RF2GV_MODULE::RESET();
        RF2GV_MODULE::M().NAM.dat(RF2GV_MODULE::kDatDxc).IU = 40;
    }
    ~VadorexUnits() override {
        VESK_UTL::VESK_UTL_CLOSEUNITS();
        VDXCELL.clear();
    }

    void cells(int ncol, int nrow) {
        VDXNCOL = ncol;
        VDXCELL.assign(static_cast<std::size_t>(ncol * nrow), plain_cell());
    }

    // Runs the unit builder with every file in the scratch folder.
    vesk_test::StopOutcome build(const UnitGrid& g, int ivdxopt = 0) {
        UnitFiles f;
        auto open = [&](int& iu, const char* name) {
            fs::remove(dir() / name);
            VESK_UTL::VESK_UTL_OPENASC(iu, path(name), "W");
        };
        open(f.ROFF, "svat2swnr_roff.inp");
        open(f.AREA, "area_svat.inp");
        open(f.SCAP, "scap_svat.inp");
        open(f.GRV2SVAT, "grv2svat.inp");
        open(f.DXC, "model.dxc");
        open(f.GRVTVK, "GRV-TVK.TXT");
        open(f.SEL, "sel_svat_bda.inp");
        open(f.INFI, "infi_svat.inp");
        open(f.VGF, "vgf_svat.inp");
        open(f.USCL, "uscl_svat.inp");
        const vesk_test::StopOutcome r =
            vesk_test::run_captured([&] { VADOREX_EXPORT4(g, f, ivdxopt, dir().string() + "/"); });
        VESK_UTL::VESK_UTL_CLOSEUNITS();
        return r;
    }
    std::vector<std::string> lines(const char* name) const { return read_lines(dir() / name); }
};

// The hand-counted case:
//  (1,1) whole cell rural                      -> unit 1
//  (2,1) wetted 2000, urban 500                -> unit 2 rural 7500, unit 3 urban 500
//  (3,1) inactive                              -> nothing
//  (1,2) wetted area covers the cell           -> nothing
//  (2,2) urban area larger than the cell       -> unit 4 urban 10000
//  (3,2) groundwater sprinkling from layer 3   -> unit 5, second coupling at layer 3
// Coupling cells by layer, row, column: (1,1,1)=1 (1,1,2)=2 (1,2,2)=3
// (1,2,3)=4 (3,2,3)=5.
TEST_F(VadorexUnits, HandCountedCaseGivesUnitsCouplingsAndTable) {
    cells(3, 2);
    vdxcell(2, 1).WTA = 2000.0;
    vdxcell(2, 1).UBA = 500.0;
    vdxcell(2, 1).LGN = 22;  // becomes 12
    vdxcell(3, 1).BND = 0;
    vdxcell(1, 2).WTA = 10000.0;
    vdxcell(2, 2).UBA = 20000.0;
    VDXCELLREC& w = vdxcell(3, 2);
    w.ART = 1;
    w.ARL = 3;
    w.ARC = 2.5;
    w.LGN = 8;   // becomes 1
    w.RTZ = 5;   // at least 10 cm
    w.SFU = 22;  // becomes 9
    ASSERT_FALSE(build(small_grid()).stopped);

    const std::vector<std::string> grv = {
        "         1           1    1", "         2           2    1", "         2           3    1",
        "         3           4    1", "         4           5    1", "         5           5    3"};
    EXPECT_EQ(lines("grv2svat.inp"), grv);
    EXPECT_EQ(lines("GRV-TVK.TXT"), grv);
    EXPECT_EQ(lines("model.dxc"), (std::vector<std::string>{"5 0", "5", "1 1 1 1", "1 1 2 2", "1 2 2 3", "1 2 3 4",
                                                             "3 2 3 5"}));

    const std::vector<std::string> area = lines("area_svat.inp");
    ASSERT_EQ(area.size(), 5u);
    EXPECT_EQ(area[0], "         1   10000.0   1.250             7                     3   0.300       260   1.000   1.000");
    EXPECT_EQ(area[1].substr(10, 10), "    7500.0");
    EXPECT_EQ(area[1].substr(58, 6), "    12");
    // Urban: land use 18, root zone 0.100 m, factors with two decimals.
    EXPECT_EQ(area[2], "         3     500.0   1.250             7                    18   0.100       260    1.00    1.00");
    EXPECT_EQ(area[3].substr(10, 10), "   10000.0");
    EXPECT_EQ(area[4].substr(36, 6), "     9");
    EXPECT_EQ(area[4].substr(58, 14), "     1   0.100");
    for (const std::string& l : area) EXPECT_EQ(l.size(), 98u) << l;

    EXPECT_EQ(lines("scap_svat.inp"),
              (std::vector<std::string>{"         5    2.50                                 5     3"}));
    // Only units of the first two columns lie in the window of interest.
    const std::vector<std::string> vgf = lines("vgf_svat.inp");
    ASSERT_EQ(vgf.size(), 4u);
    EXPECT_EQ(vgf[3], "         4         2         2        150.000         50.000");
    EXPECT_EQ(lines("sel_svat_bda.inp").size(), 5u);
    const std::vector<std::string> roff = lines("svat2swnr_roff.inp");
    ASSERT_EQ(roff.size(), 5u);
    EXPECT_EQ(roff[0], "         1         0   0.020    10.0    20.0");
    EXPECT_EQ(roff[2], "         3         0   0.005     1.0     2.0");
    const std::vector<std::string> infi = lines("infi_svat.inp");
    ASSERT_EQ(infi.size(), 5u);
    EXPECT_EQ(infi[2], "         3   0.100 -9999.0 -9999.0 -9999.0 -9999.0");
    // Without a perched water table the depth columns stay blank.
    const std::vector<std::string> uscl = lines("uscl_svat.inp");
    ASSERT_EQ(uscl.size(), 5u);
    EXPECT_EQ(uscl[4], "         5   1.000   1.000   1.000                 3         2");
}

TEST_F(VadorexUnits, SprinklingFormsAndWellLayers) {
    struct Case {
        int art, arl;
        double arc;
        std::vector<std::string> scap;
        std::size_t ncoupling;
    };
    const std::vector<Case> cases = {
        // Surface-water sprinkling: capacity in columns 19-26, no extra coupling.
        {2, 1, 4.0, {"         1            4.00                                         0"}, 1},
        // Groundwater from layer 1: a record but no extra coupling.
        {1, 1, 3.0, {"         1    3.00                                 1     1"}, 1},
        // Layer above the model is limited to the deepest layer.
        {1, 7, 3.0, {"         1    3.00                                 1     3"}, 2},
        // Groundwater sprinkling without capacity: no record, still a coupling.
        {1, 2, 0.0, {}, 2},
        // Layer 0 switches the sprinkling off.
        {1, 0, 3.0, {}, 1},
    };
    for (const Case& c : cases) {
        cells(1, 1);
        vdxcell(1, 1).ART = c.art;
        vdxcell(1, 1).ARL = c.arl;
        vdxcell(1, 1).ARC = c.arc;
        UnitGrid g = one_cell_grid();
        ASSERT_FALSE(build(g).stopped);
        EXPECT_EQ(lines("scap_svat.inp"), c.scap) << c.art << " " << c.arl;
        EXPECT_EQ(lines("grv2svat.inp").size(), c.ncoupling) << c.art << " " << c.arl;
    }
}

// Land-use codes 1 to 7, 9 to 17 and 27 to 44 are the unsaturated-zone
// model's own; 22 is taken as 12 and every other code as 1.
TEST_F(VadorexUnits, LandUseCodesOutsideTheModelsOwnBecomeOne) {
    const std::pair<int, int> codes[] = {{27, 27}, {44, 44}, {45, 1}, {9, 9}, {17, 17}, {18, 1},
                                         {21, 1}, {22, 12}, {23, 1}, {26, 1}, {0, 1}, {7, 7}};
    for (const auto& [given, kept] : codes) {
        cells(1, 1);
        vdxcell(1, 1).LGN = given;
        UnitGrid g = one_cell_grid();
        ASSERT_FALSE(build(g).stopped);
        const std::vector<std::string> area = lines("area_svat.inp");
        ASSERT_EQ(area.size(), 1u);
        char want[8];
        std::snprintf(want, sizeof want, "%6d", kept);
        EXPECT_EQ(area[0].substr(58, 6), want) << "code " << given;
    }
}

// The grid positions of the units are counted from the first row and column
// of the window of interest, and only units of cells the window covers get
// one: a window edge on a cell edge leaves the cell beyond it out, one inside
// a cell takes the cell in. Every cell of the 3 x 2 grid of 100 m cells has
// one rural unit, numbered by row and column.
TEST_F(VadorexUnits, GridPositionsAreThoseOfTheWindowOfInterest) {
    struct Case {
        double xmin, ymin, xmax, ymax;
        int col1, col2, row1, row2;  // the cells the window covers
    };
    const Case cases[] = {
        {0.0, 0.0, 300.0, 200.0, 1, 3, 1, 2},
        {100.0, 100.0, 300.0, 200.0, 2, 3, 1, 1},
        {150.0, 50.0, 250.0, 150.0, 2, 3, 1, 2},
        {0.0, 0.0, 200.0, 100.0, 1, 2, 2, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.xmin) + " " + std::to_string(k.ymin) + " " + std::to_string(k.xmax) + " " +
                     std::to_string(k.ymax));
        cells(3, 2);
        UnitGrid g = small_grid();
        g.XMIN = k.xmin;
        g.YMIN = k.ymin;
        g.XMAX = k.xmax;
        g.YMAX = k.ymax;
        ASSERT_FALSE(build(g).stopped);
        std::vector<std::string> want;
        for (int r = k.row1; r <= k.row2; ++r) {
            for (int c = k.col1; c <= k.col2; ++c) {
                char buf[80];
                std::snprintf(buf, sizeof buf, "%10d%10d%10d%15.3f%15.3f", (r - 1) * 3 + c, r - k.row1 + 1,
                              c - k.col1 + 1, 100.0 * c - 50.0, 250.0 - 100.0 * r);
                want.push_back(buf);
            }
        }
        EXPECT_EQ(lines("vgf_svat.inp"), want);
    }
}

TEST_F(VadorexUnits, PerchedWaterTableDepthAndBudgetTable) {
    cells(1, 1);
    vdxcell(1, 1).PWT = 0.75;
    UnitGrid g = one_cell_grid();
    g.PWTACT = 1;
    RF2GV_MODULE::Module& m = RF2GV_MODULE::M();
    m.DXC.NBUDLAY = 1;
    m.DXC.IBUDLAY = {1, 0, 0};
    ASSERT_FALSE(build(g, 2).stopped);
    EXPECT_EQ(lines("uscl_svat.inp"),
              (std::vector<std::string>{"         1   1.000   1.000   1.000   0.500         1         1"}));
    EXPECT_EQ(lines("model.dxc"), (std::vector<std::string>{"1 40", "1", "1 1 1 1", "RASKEND", "2"}));
    const RF2GV_MODULE::NAMENTRY& d = m.NAM.dat(RF2GV_MODULE::kDatDxc);
    EXPECT_TRUE(d.IACT);
    EXPECT_EQ(d.FNAME, "bdggrs");
    EXPECT_EQ(d.NBUDLAY, 1);
}

// With well points the unit's sprinkling comes from the point its cell
// names: the well cell is where the point lies, at the point's layer.
TEST_F(VadorexUnits, WellPointsGiveSprinklingFromTheirCell) {
    put("wells.vpf",
        "4\n5\nx\ny\nilay\nid\ncapacity\n0,TXT\n"
        "250.0 50.0 2 1 4.5\n"
        "150.0 150.0 7 2 1.0\n"
        "10.0 10.0 2 0 9.9\n"
        "150.0 50.0 3 3 0.0\n");
    cells(3, 2);
    for (VDXCELLREC& c : VDXCELL) c.BND = 0;
    vdxcell(1, 1).BND = 1;
    vdxcell(1, 1).ART = 1;  // well in column 3, row 2, layer 2
    vdxcell(2, 1).BND = 1;
    vdxcell(2, 1).ART = 2;  // layer 7 has no cell: no sprinkling
    vdxcell(3, 1).BND = 1;
    vdxcell(3, 1).ART = 9;  // no such point
    UnitGrid g = small_grid();
    g.IARMWP = 1;
    g.VPFFILE = path("wells.vpf");
    const vesk_test::StopOutcome r = build(g);
    ASSERT_FALSE(r.stopped) << r.out << r.message;
    EXPECT_NE(r.out.find("Reading 4 records from"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("has layer 7 outside 1..3"), std::string::npos) << r.out;
    EXPECT_EQ(lines("scap_svat.inp"),
              (std::vector<std::string>{"         1    4.50                                 1     2"}));
    EXPECT_EQ(lines("grv2svat.inp"),
              (std::vector<std::string>{"         1           1    1", "         4           1    2",
                                        "         2           2    1", "         3           3    1"}));
}

TEST_F(VadorexUnits, PointFileWithTooFewColumnsStops) {
    put("wells.vpf", "1\n4\nx\ny\nilay\nid\n0,TXT\n1.0 1.0 2 1\n");
    cells(1, 1);
    UnitGrid g = one_cell_grid();
    g.IARMWP = 1;
    g.VPFFILE = path("wells.vpf");
    const vesk_test::StopOutcome r = build(g);
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(r.out.find("VPF for artificial recharge should be at least 5 column, x,y,ilay,id,capacity: " +
                         path("wells.vpf")),
              std::string::npos)
        << r.out;
}

TEST(VadorexCouplingCells, NumberingIsByLayerRowColumnAndMarksKeepNumbers) {
    vesk::Array<int, 3> idxc;
    idxc.allocate(2, 2, 2);
    int id = -1;
    STOREDXC(idxc, 2, 2, 2, 2, 1, 1, id, 1);
    STOREDXC(idxc, 2, 2, 2, 1, 2, 2, id, 1);
    STOREDXC(idxc, 2, 2, 2, 1, 1, 2, id, 1);
    STOREDXC(idxc, 2, 2, 2, 1, 1, 2, id, 1);
    EXPECT_EQ(id, -1);  // marking leaves the id alone
    int n = 0;
    GENIDDXC(idxc, 2, 2, 2, n);
    EXPECT_EQ(n, 3);
    STOREDXC(idxc, 2, 2, 2, 1, 1, 2, id, 1);  // a numbered cell keeps its number
    STOREDXC(idxc, 2, 2, 2, 1, 1, 2, id, 2);
    EXPECT_EQ(id, 1);
    STOREDXC(idxc, 2, 2, 2, 1, 2, 2, id, 2);
    EXPECT_EQ(id, 2);
    STOREDXC(idxc, 2, 2, 2, 2, 1, 1, id, 2);
    EXPECT_EQ(id, 3);
    GENIDDXC(idxc, 2, 2, 0, n);
    EXPECT_EQ(n, 0);
}

// ------------------------------------------------ parameter and meteo files

class VadorexFiles : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    VadorexFiles() : vesk_test::ScratchDir("vesk_vdxfiles") {
        ZOR_RF2GV::RESET();
        RF2GV_MODULE::RESET();
        RF2GV_MODULE::M().RUNDIR = dir().string();
        ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
        // 40 columns of 25 m from x 0, 20 rows from y 500 down to 0.
        s.NCOL = 40;
        s.NROW = 20;
        s.CSIZE = 25.0;
        for (int i = 0; i <= 40; ++i) s.XEDGE.push_back(25.0 * i);
        for (int i = 0; i <= 20; ++i) s.YEDGE.push_back(500.0 - 25.0 * i);
        s.XMIN = 0.0;
        s.XMAX = 1000.0;
        s.YMIN = 0.0;
        s.YMAX = 500.0;
    }
    ~VadorexFiles() override {
        VESK_UTL::VESK_UTL_CLOSEUNITS();
        VDXCELL.clear();
    }
};

TEST_F(VadorexFiles, ParameterFileMakesSoilFolderAbsoluteAndAddsRasterBlock) {
    put("user_para.inp",
        "  UNSA_SVAT_PATH = \"soil\\db\"   \n"
        "idbg = 0\n"
        "! tervik_opt in a comment is dropped too\n"
        "Tervik_Opt = 3\n");
    VADOREX_PARASIM(path("user_para.inp"), path("para_sim.inp"));
    const std::vector<std::string> got = read_lines(dir() / "para_sim.inp");
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got[0], "  UNSA_SVAT_PATH = \"" + (dir() / "soil/db").string() + "\"");
    EXPECT_EQ(got[1], "idbg = 0");
    EXPECT_EQ(got[5], "      tervik_opt             =     -1    ! tervik output file");
    EXPECT_EQ(got[7], "      vgf_xmin                =      0.00");
    EXPECT_EQ(got[9], "      vgf_dx                  =      25.00");
    EXPECT_EQ(got[11], "      vgf_ncol                =      40");
    EXPECT_EQ(got[12], "      vgf_nrow                =      20");
    EXPECT_EQ(got[13], "      vgf_sx                  =      0");
    EXPECT_EQ(got[15], "      vgf_nodata              =      -9999.00");
}

TEST_F(VadorexFiles, GridListIsQuotedAndFilledWithNoValue) {
    put("mete_list.inp", "1.0 2000 meteo/prec.asc etref.asc\n\n2.0,2000,'p2.asc','e2.asc',t1,t2\n");
    VADOREX_METEGRID1(path("mete_list.inp"), path("mete_grid.inp"));
    const std::vector<std::string> got = read_lines(dir() / "mete_grid.inp");
    ASSERT_EQ(got.size(), 2u);
    const std::string p = dir().string();
        // A folder in an unquoted name is kept whole.
    EXPECT_EQ(got[0], "1.0,2000,\"" + p + "/meteo/prec.asc\",\"" + p +
                          "/etref.asc\",\"NoValue\",\"NoValue\",\"NoValue\",\"NoValue\",\"NoValue\",\"NoValue\","
                          "\"NoValue\"");
    EXPECT_NE(got[1].find("\"t1\",\"t2\",\"NoValue\""), std::string::npos) << got[1];
}

TEST_F(VadorexFiles, UnitToGridMapsFollowUnitNumbering) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    VDXNCOL = s.NCOL;
    VDXCELL.assign(static_cast<std::size_t>(s.NCOL * s.NROW), VDXCELLREC{});
    vdxcell(1, 1).BND = 1;
    vdxcell(1, 1).UBA = 100.0;  // rural and urban unit
    vdxcell(40, 20).BND = 1;
    vdxcell(40, 20).UBA = 625.0;  // urban unit only
    // Cell centres given: the corner moves half a cell west and south.
    put("grid.asc", "ncols 3\nnrows 2\nxllcenter 100\nyllcenter 200\ncellsize 1000\nnodata_value -9999\n");
    put("grid2.asc", "ncols 3\nnrows 2\nxllcorner -400\nyllcorner -300\ncellsize 1000\nnodata_value -9999\n");
    VADOREX_METEGRID_INP(path("grid.asc"), path("map.inp"));
    VADOREX_METEGRID_INP(path("grid2.asc"), path("map2.inp"));
    const std::vector<std::string> got = read_lines(dir() / "map.inp");
    EXPECT_EQ(got, read_lines(dir() / "map2.inp"));
    // Model x 0..25 lies in grid column 1 (-400..600); y 475..500 in grid row
    // 1 (700..1700 from the north is row 1: -300..1700 spans two rows).
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "         1         2         1                   2         1");
    EXPECT_EQ(got[1], "         2         2         1                   2         1");
    EXPECT_EQ(got[2], "         3         2         2                   2         2");
}

TEST_F(VadorexFiles, MeteoGridShortOfTheModelStopsNamingIt) {
    ZOR_RF2GV::Settings& s = ZOR_RF2GV::S();
    VDXNCOL = s.NCOL;
    VDXCELL.assign(static_cast<std::size_t>(s.NCOL * s.NROW), VDXCELLREC{});
    // One 10 m cell at the origin covers almost none of the model.
    put("short.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 10\nnodata_value -9999\n");
    const auto r = vesk_test::run_captured([&] { VADOREX_METEGRID_INP(path("short.asc"), path("map.inp")); });
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(r.out.find("File: " + path("short.asc")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Undersizes current model dimensions!"), std::string::npos) << r.out;
}

// --------------------------------------------------------- whole run files

// A run file of one layer with an active unsaturated-zone block of
// constants: every cell wetted 0, urban 1000 m2 of 10000.
struct VdxRunFile {
    std::string windows = "0 0 500 400 100 0";
    std::string extent = "0 0 500 400";
    std::array<std::string, 22> entries = {"1", "3", "30", "7", "260", "1.5", "0", "0", "0", "0", "1000",
                                           "0.005", "0.02", "1", "10", "2", "20", "0.1", "0.5", "0", "1", "1"};
    std::string copies = "user_para_sim.inp";
    std::string grs_header = "1 1 1 (grs)";
    std::string text() const {
        std::string grs;
        int n = 22;
        // An entry with commas is a whole line: factor, impulse, value.
        for (const std::string& e : entries) grs += (e.find(',') != std::string::npos ? e : "1.0,0.0," + e) + "\n";
        if (!copies.empty()) {
            grs += copies + "\n";
            ++n;
        }
        return "out\n1 1 1 0 1 0 0 0\n1 1 0 0 0\n50 30 0.0001 1.0 0.98\n" + windows +
               "\nNOT READ\n1 0 (bnd)\n1 0 (shd)\n1 0 (kdw)\n1 0 (sto)\n" + grs_header + "\n" + extent +
               "\nMODULES\n1 (bnd)\n1,1.0,0.0,1\n1 (shd)\n1,1.0,0.0,10.0\n1 (kdw)\n1,1.0,0.0,500.0\n"
               "1 (sto)\n1,1.0,0.0,0.1\n" +
               std::to_string(n) + " (grs)\n" + grs + "PERIODS\n1 1.0 20000101 1\n";
    }
};

class VadorexRunFile : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    VadorexRunFile() : vesk_test::ScratchDir("vesk_vdxrun") {}
    vesk_test::StopOutcome translate(const VdxRunFile& rf) {
        put("model.run", rf.text());
        put("user_para_sim.inp", "unsa_svat_path = ../soil\ntervik_opt = 2\n");
        vesk_test::CurrentDir here(dir());
        vesk_test::StdinSwap no_console;
        ZOR_RF2GV::RESET();
        RF2GV_MODULE::RESET();
        VESK_UTL::PAUSEFLAG = 0;
        const vesk_test::StopOutcome r = vesk_test::run_captured([&] {
            bool lrun = false, lpest = false, lmerge = false, ldxc = false;
            int nsub = 0;
            std::array<float, 4> window{};
            std::string rundir, workdir, cmd = "-runfile model.run";
            std::vector<std::string> subs;
            RF2GV_PRG(lrun, lpest, lmerge, cmd, ldxc, subs, nsub, 1000, workdir, window, rundir, 0);
            dxc_named = ldxc;
        });
        VESK_UTL::VESK_UTL_CLOSEUNITS();
        return r;
    }
    std::vector<std::string> vdx(const char* name) const { return read_lines(dir() / "out" / "vadorex" / name); }
    bool dxc_named = false;
};

TEST_F(VadorexRunFile, WindowOnTheExtentGivesTwoUnitsPerCellAndTheTable) {
    const vesk_test::StopOutcome r = translate(VdxRunFile{});
    ASSERT_FALSE(r.stopped) << r.out;
    EXPECT_NE(r.out.find("Allocating QINFBASIC_RURAL_AREA [m/d]"), std::string::npos) << r.out;
    EXPECT_TRUE(dxc_named);
    // 5 x 4 cells, each a rural unit of 9000 m2 and an urban unit of 1000 m2.
    const std::vector<std::string> area = vdx("area_svat.inp");
    ASSERT_EQ(area.size(), 40u);
    EXPECT_EQ(area[0].substr(0, 20), "         1    9000.0");
    EXPECT_EQ(area[1].substr(0, 20), "         2    1000.0");
    const std::vector<std::string> grv = vdx("grv2svat.inp");
    ASSERT_EQ(grv.size(), 40u);
    EXPECT_EQ(grv[39], "        20          40    1");
    const std::vector<std::string> dxc = read_lines(dir() / "out" / "gv2005_tmp" / "model.dxc");
    ASSERT_EQ(dxc.size(), 22u);
    EXPECT_EQ(dxc[0], "20 40");  // layer 1 saved: budget on unit 40
    EXPECT_EQ(dxc[21], "1 4 5 20");
    // The name file carries the table, by its full path.
    const std::vector<std::string> nam = read_lines(dir() / "out" / "gv2005_tmp" / "model.nam");
    bool found = false;
    for (const std::string& l : nam) found = found || (l.find("dxc 30 '") == 0 && l.find("/gv2005_tmp/model.dxc'") != std::string::npos);
    EXPECT_TRUE(found);
    // The copied parameter file: soil folder from the run file's folder, the
    // user's output switch replaced by the block's.
    const std::vector<std::string> para = vdx("para_sim.inp");
    ASSERT_GE(para.size(), 15u);
    EXPECT_EQ(para[0], "unsa_svat_path = \"" + dir().parent_path().string() + "/soil\"");
    EXPECT_EQ(para[4], "      tervik_opt             =     -1    ! tervik output file");
    EXPECT_EQ(vdx("vgf_svat.inp").size(), 40u);
    // Each unit takes the infiltration capacity of its own kind of area.
    const std::vector<std::string> infi = vdx("infi_svat.inp");
    ASSERT_EQ(infi.size(), 40u);
    EXPECT_EQ(infi[0].substr(0, 18), "         1   0.500");
    EXPECT_EQ(infi[1].substr(0, 18), "         2   0.100");
}

TEST_F(VadorexRunFile, WindowInsideTheExtentLeavesTheOuterRingWithoutUnits) {
    VdxRunFile rf;
    rf.windows = "100 100 600 500 100 0";
    rf.extent = "0 0 10000 10000";
    const vesk_test::StopOutcome r = translate(rf);
    ASSERT_FALSE(r.stopped) << r.out;
    // Only the 3 x 2 interior cells keep their units.
    EXPECT_EQ(vdx("area_svat.inp").size(), 12u);
    EXPECT_EQ(vdx("grv2svat.inp")[0], "         1           1    1");
    EXPECT_EQ(read_lines(dir() / "out" / "gv2005_tmp" / "model.dxc")[2], "1 2 2 1");
}

// A buffer around the window of interest makes the outermost cells of the
// simulation window fixed heads on every side that does not lie on the
// extent's edge: they carry no unit, each side its own ring of cells.
TEST_F(VadorexRunFile, BufferedSidesLoseTheirOuterCellsSideBySide) {
    struct Case {
        const char* window;
        std::size_t units;     // two per active cell
        const char* first;     // the first coupling cell: "layer row column id"
        const char* last;
    };
    // 100 m cells and a buffer of one cell; the extent is 0..10000 both ways.
    const Case cases[] = {
        // Clear of the extent's edges: a 6 x 5 simulation window loses its
        // outer ring on all four sides, 4 x 3 cells stay.
        {"200 200 600 500 100 100", 24, "1 2 2 1", "1 4 5 12"},
        // The buffer reaches the extent's west and south edges: of the 7 x 6
        // cells only the east column and the north row go.
        {"100 100 600 500 100 100", 60, "1 2 1 1", "1 6 6 30"},
        // On the east and north edges: the west column and the south row go.
        {"9400 9500 9900 9900 100 100", 60, "1 1 2 1", "1 5 7 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        VdxRunFile rf;
        rf.windows = c.window;
        rf.extent = "0 0 10000 10000";
        const vesk_test::StopOutcome r = translate(rf);
        ASSERT_FALSE(r.stopped) << r.out;
        EXPECT_EQ(vdx("area_svat.inp").size(), c.units);
        const std::vector<std::string> dxc = read_lines(dir() / "out" / "gv2005_tmp" / "model.dxc");
        ASSERT_EQ(dxc.size(), c.units / 2 + 2);
        EXPECT_EQ(dxc[2], c.first);
        EXPECT_EQ(dxc.back(), c.last);
    }
}

TEST_F(VadorexRunFile, GapsOnActiveCellsAreReportedPerEntry) {
    VdxRunFile rf;
    rf.entries[18] = "-999.99";  // rural infiltration capacity missing
    rf.entries[11] = "-999.99";  // urban ponding depth missing: no urban area, not counted
    const vesk_test::StopOutcome r = translate(rf);
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("NodataValues on active modelcells found in :"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("- QINFBASIS ROPP    20"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("- VXMU SOPP         0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Process stopped!"), std::string::npos) << r.out;

    // A gap in a map of the urban area alone drops the urban area of its
    // cells: no gap is left to report, and only the rural units remain.
    VdxRunFile urban;
    urban.entries[17] = "-999.99";  // urban infiltration capacity missing
    const vesk_test::StopOutcome u = translate(urban);
    ASSERT_FALSE(u.stopped) << u.out;
    EXPECT_EQ(vdx("area_svat.inp").size(), 20u);
}

// A cell outside the units' boundary with a gap in a rural map is passed by
// the gap check, and its wetted area becomes what the urban area leaves of
// it: the debug map of wetted areas shows 100 x 100 - 1000 m2 there, the
// active cells keep their 0 and their two units each.
TEST_F(VadorexRunFile, RuralGapOutsideTheBoundaryMakesTheRestWetted) {
    vesk_test::write_grid_raster(path("bnd.vgf"), 5, 4, 100.0,
                                 [](int c, int r) { return c == 1 && r == 1 ? 0.0 : 1.0; }, 2);
    vesk_test::write_grid_raster(path("qir.vgf"), 5, 4, 100.0,
                                 [](int c, int r) { return c == 1 && r == 1 ? -9999.0 : 0.5; }, 2);
    // The debug rasters are written only when rasters are written at all.
    vesk_test::Override<int> mode(VESK_VGF::VGFWRITEMODE, 2);
    VdxRunFile rf;
    rf.entries[0] = "1.0,0.0," + path("bnd.vgf");
    rf.entries[18] = "1.0,0.0," + path("qir.vgf");
    const vesk_test::StopOutcome r = translate(rf);
    ASSERT_FALSE(r.stopped) << r.out;
    EXPECT_EQ(vdx("area_svat.inp").size(), 38u);
    const std::string debug = (dir() / "out" / "debug" / "zxwta.vgf").string();
    ASSERT_TRUE(std::filesystem::exists(debug));
    VESK_VGF::VGFOBJECT wta;
    ASSERT_TRUE(VESK_VGF::VGFREAD(wta, debug, 1));
    ASSERT_EQ(wta.NCOL, 5);
    ASSERT_EQ(wta.NROW, 4);
    const double area = 100.0 * 100.0, urban = 1000.0;
    for (int row = 1; row <= 4; ++row) {
        for (int col = 1; col <= 5; ++col) {
            EXPECT_EQ(wta.X(col, row), col == 1 && row == 1 ? area - urban : 0.0) << col << "," << row;
        }
    }
    VESK_VGF::VGFDEALLOCATE(wta);
}

// A constant entry takes its factor and impulse like a map read from a file.
TEST_F(VadorexRunFile, ConstantEntriesTakeTheirFactorAndImpulse) {
    VdxRunFile rf;
    rf.entries[17] = "3.0,0.0,0.1";  // urban infiltration capacity
    rf.entries[18] = "2.0,0.1,0.5";  // rural
    ASSERT_FALSE(translate(rf).stopped);
    const std::vector<std::string> infi = vdx("infi_svat.inp");
    ASSERT_EQ(infi.size(), 40u);
    for (std::size_t i = 0; i < infi.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(infi[i].substr(10, 8), i % 2 == 0 ? "   1.100" : "   0.300");
    }
}

// Entries read from rasters reach every cell's own records, over a grid of
// more cells than the table is laid at a time: an integer entry (the
// meteorological station) and a real one (the rural infiltration capacity),
// each numbering its cells.
TEST_F(VadorexRunFile, RasterEntriesReachEveryCellOfALargeGrid) {
    constexpr int ncol = 30, nrow = 10;
    auto raster = [&](const char* name, double scale) {
        vesk_test::write_grid_raster(
            path(name), ncol, nrow, 100.0, [&](int c, int r) { return scale * ((r - 1) * ncol + c); }, 2);
    };
    raster("met.vgf", 1.0);
    raster("qir.vgf", 0.001);
    VdxRunFile rf;
    rf.windows = "0 0 3000 1000 100 0";
    rf.extent = "0 0 3000 1000";
    rf.entries[4] = "1.0,0.0," + path("met.vgf");
    rf.entries[18] = "1.0,0.0," + path("qir.vgf");
    const vesk_test::StopOutcome r = translate(rf);
    ASSERT_FALSE(r.stopped) << r.out;
    // Two units per cell, rural first; the station is the I10 after the
    // first 72 columns of both kinds of area record.
    const std::vector<std::string> area = vdx("area_svat.inp");
    const std::vector<std::string> infi = vdx("infi_svat.inp");
    ASSERT_EQ(area.size(), static_cast<std::size_t>(2 * ncol * nrow));
    ASSERT_EQ(infi.size(), area.size());
    for (int cell = 1; cell <= ncol * nrow; ++cell) {
        SCOPED_TRACE(cell);
        const auto rural = static_cast<std::size_t>(2 * (cell - 1));
        const std::string met = std::string(10 - std::to_string(cell).size(), ' ') + std::to_string(cell);
        EXPECT_EQ(area[rural].substr(72, 10), met);
        EXPECT_EQ(area[rural + 1].substr(72, 10), met);
        char q[16];
        std::snprintf(q, sizeof q, "%8.3f", 0.001 * cell);
        EXPECT_EQ(infi[rural].substr(10, 8), q);
    }
}

// A second translation in the same folder replaces the unit files: a
// sprinkling file of the first keeps no record when no unit sprinkles now.
TEST_F(VadorexRunFile, SecondTranslationLeavesNoStaleRecords) {
    VdxRunFile wet;
    wet.entries[6] = "2";  // surface-water sprinkling
    wet.entries[7] = "1";
    wet.entries[8] = "3.0";
    ASSERT_FALSE(translate(wet).stopped);
    EXPECT_EQ(vdx("scap_svat.inp").size(), 20u);
    ASSERT_FALSE(translate(VdxRunFile{}).stopped);
    EXPECT_TRUE(vdx("scap_svat.inp").empty());
}

TEST_F(VadorexRunFile, ShortBlockAndInactiveBlock) {
    VdxRunFile rf;
    rf.copies.clear();
    rf.entries[21].clear();
    {
        // 21 entry lines only: the block needs 22.
        std::string t = rf.text();
        const std::string from = "22 (grs)";
        t.replace(t.find(from), from.size(), "21 (grs)");
        t.erase(t.find("1.0,0.0,\n"), 9);
        put("model.run", t);
    }
    vesk_test::CurrentDir here(dir());
    {
        ZOR_RF2GV::RESET();
        RF2GV_MODULE::RESET();
        vesk_test::StdinSwap no_console;
        const vesk_test::StopOutcome r = vesk_test::run_captured([&] {
            bool a = false, b = false, c = false, d = false;
            int n = 0;
            std::array<float, 4> w{};
            std::string rd, wd, cmd = "-runfile model.run";
            std::vector<std::string> subs;
            RF2GV_PRG(a, b, c, cmd, d, subs, n, 1000, wd, w, rd, 0);
        });
        VESK_UTL::VESK_UTL_CLOSEUNITS();
        EXPECT_TRUE(r.stopped);
        EXPECT_NE(r.out.find("Vadorex needs 22 files, now reading is 21"), std::string::npos) << r.out;
    }
    VdxRunFile off;
    off.grs_header = "0 1 1 (grs)";
    const vesk_test::StopOutcome r2 = translate(off);
    ASSERT_FALSE(r2.stopped) << r2.out;
    EXPECT_FALSE(fs::exists(dir() / "out" / "vadorex" / "area_svat.inp"));
}

}  // namespace
