#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gwf2bas7.hpp"
#include "gwf2bas7_testutil.hpp"
#include "vuv7mpiutl.hpp"

using namespace bastest;

namespace {

class BasAr : public BasModel {
protected:
    void write_model(const std::string& stem, int base, const std::string& dis, const std::string& bas,
                     const std::string& extra = "") {
        write_file(stem + ".nam", name_file(stem, base, extra));
        write_file(stem + ".dis", dis);
        write_file(stem + ".bas", bas);
    }
    // The name-file line of the solver that numbers its unknowns by the
    // mask of variable heads (its options file holds only the end of the
    // partition options, which the basic package reads).
    std::string mask_reader() const {
        write_file("s.vuv", "END\n");
        return "VUV 22 " + path("s.vuv") + "\n";
    }
};

TEST_F(BasAr, ListingFileHeadAndEchoOfTheBasicPackage) {
    write_model("m", 7, kDis, kBas);
    run_ar("m.nam");
    const auto lst = lines_of("m.lst");

    ASSERT_GE(lst.size(), 45u);
    // The identification block: 40 lines of 79 characters, framed.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(lst[static_cast<std::size_t>(i)].size(), 79u) << "line " << i + 1;
    EXPECT_EQ(lst[0], std::string(79, '*'));
    EXPECT_EQ(lst[39], std::string(79, '*'));
    EXPECT_TRUE(has_line(lst, " LIST FILE: " + path("m.lst")));
    EXPECT_TRUE(has_line(lst, std::string(25, ' ') + "UNIT    7"));
    EXPECT_TRUE(any_contains(lst, "VERSION 1.0.0"));

    // Files opened, discretization and basic package echoed.
    EXPECT_TRUE(has_line(lst, " OPENING " + path("m.bas")));
    EXPECT_TRUE(has_line(lst, " FILE TYPE:BAS6   UNIT    8   STATUS:OLD"));
    EXPECT_TRUE(has_line(lst, " FORMAT:FORMATTED   ACCESS:SEQUENTIAL"));
    EXPECT_TRUE(has_line(lst, " DISCRETIZATION INPUT DATA READ FROM UNIT    9"));
    EXPECT_TRUE(any_contains(lst, " INPUT READ FROM UNIT    8"));
    EXPECT_TRUE(has_line(lst, " # heading one"));
    EXPECT_TRUE(has_line(lst, " # heading two"));
    EXPECT_TRUE(has_line(lst, " THE FREE FORMAT OPTION HAS BEEN SELECTED"));
    EXPECT_TRUE(has_line(lst, " AQUIFER HEAD WILL BE SET TO  -999.00     AT ALL NO-FLOW NODES (IBOUND=0)."));
    EXPECT_EQ(headng_[0], vuv7mpiutl::field("# heading one", 80));
    EXPECT_EQ(headng_[1], vuv7mpiutl::field("# heading two", 80));

    // The name file is closed once it has been read: unit 99 serves the
    // OPEN/CLOSE files of the packages.
    EXPECT_FALSE(fio::is_open(99));
    EXPECT_EQ(maxunit_, 9);
}

TEST_F(BasAr, StartingHeadsMaskAndStateLeftForTheRun) {
    write_model("m", 7, kDis, kBas, mask_reader());
    run_ar("m.nam");
    const auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;

    EXPECT_EQ(G.NCELLS, 24);
    EXPECT_EQ(G.MXITER, 1);
    EXPECT_EQ(G.IFREE, 1);
    EXPECT_EQ(G.ICROSS, 0);
    EXPECT_FLOAT_EQ(B.HNOFLO, -999.0f);
    EXPECT_FLOAT_EQ(B.HDRYC, 1.0e30f);
    EXPECT_FLOAT_EQ(B.TOTIM, 0.0f);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 4; ++j) {
            const float strt1 = 1.5f + static_cast<float>((i - 1) * 4 + (j - 1));
            const bool noflow = (j == 2 && i == 2);
            const bool chd = (j == 4 && i == 2);
            EXPECT_DOUBLE_EQ(G.HNEW(j, i, 1), noflow ? -999.0 : static_cast<double>(strt1)) << j << "," << i;
            EXPECT_EQ(G.IVHEAD(j, i, 1), (noflow || chd) ? 0 : 1) << j << "," << i;
            EXPECT_EQ(G.IBOUND(j, i, 1), noflow ? 0 : (chd ? -1 : 1));
            EXPECT_DOUBLE_EQ(G.HNEW(j, i, 2), 5.0);
        }
    }
    // The drawdown reference is the starting-head array itself.
    EXPECT_TRUE(G.hrefdd_shares_strt());
    GLOBAL::g->STRT(3, 3, 2) = 42.0f;
    EXPECT_FLOAT_EQ((*GLOBAL::g->HREFDD)(3, 3, 2), 42.0f);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(G.LAYTHD(k), -1);
        EXPECT_EQ(G.LAYSHD(k), -1);
    }
    // Output control and the budget table are set up for every layer.
    EXPECT_EQ(GWFBASMODULE::g->IOFLG.extent(1), 2);
    EXPECT_EQ(GWFBASMODULE::g->IOFLG.extent(2), 5);
    for (float v : GWFBASMODULE::g->BUDVAL) EXPECT_EQ(v, 0.0f);
    // Parameter tables start empty; zone and multiplier arrays exist.
    auto& P = *PARAMMODULE::g;
    EXPECT_EQ(P.NPARDEF, 0);
    EXPECT_EQ(P.NCLUSED, 0);
    EXPECT_EQ(P.INSTNXT, 1);
    EXPECT_EQ(P.NPVAL, 0);
    EXPECT_TRUE(P.IZONES.allocated());
    EXPECT_TRUE(P.RMULTS.allocated());
    EXPECT_EQ(P.PNAME(1), std::string(10, ' '));
    EXPECT_EQ(P.PTYPE(1), std::string(4, ' '));

    // The tables grow on demand: entries already written stay, new slots get
    // the defaults of the allocate step, and the limits are those of the tables.
    P.PNAME(1) = "HK_1      ";
    P.IPLIST(1, 1) = 5;
    P.PVALUE(1) = 2.5f;
    P.reserve_params(5000);
    EXPECT_EQ(P.PNAME(1), "HK_1      ");
    EXPECT_EQ(P.IPLIST(1, 1), 5);
    EXPECT_FLOAT_EQ(P.PVALUE(1), 2.5f);
    EXPECT_EQ(P.PNAME(5000), std::string(10, ' '));
    EXPECT_EQ(P.PTYPE(5000), std::string(4, ' '));
    EXPECT_EQ(P.IPLIST(2, 5000), 0);
    EXPECT_EQ(P.IPACTV(5000), 0);
    P.reserve_clusters(3000);
    EXPECT_GE(P.ICLSTR.extent(2), 3000);
    EXPECT_EQ(P.ICLSTR.extent(1), 14);
    P.reserve_instances(2000);
    EXPECT_EQ(P.INSTNM(2000), std::string(10, ' '));
    EXPECT_THROW(P.reserve_params(PARAMMODULE::MXPAR + 1), vesk::VeskStop);
    EXPECT_THROW(P.reserve_clusters(PARAMMODULE::MXCLST + 1), vesk::VeskStop);
}

TEST_F(BasAr, OptionsInAnyOrderAndCaseWithCrossSection) {
    const std::string dis =
        "3 1 4 1 4 2\n"
        "0 0 0\n"
        "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 30.0\nCONSTANT 20.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
        "1.0 1 1.0 SS\n";
    // No heading lines; XSECTION reads IBOUND and heads as layers x columns.
    const std::string bas =
        "free  StopError 2.5 unknownword xsection chtoch PRINTTIME\n"
        "INTERNAL 1 (FREE) -1\n"
        "1 1 1 1\n"
        "0 1 1 1\n"
        "1 1 1 -1\n"
        "-1.0\n"
        "INTERNAL 1.0 (FREE) -1\n"
        "11 12 13 14\n"
        "21 22 23 24\n"
        "31 32 33 34\n";
    write_model("x", 7, dis, bas);
    run_ar("x.nam");
    const auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    EXPECT_EQ(G.IFREE, 1);
    EXPECT_EQ(G.ICROSS, 1);
    EXPECT_EQ(B.ICHTOCH, 1);
    EXPECT_EQ(B.IPRTIME, 1);
    EXPECT_FLOAT_EQ(B.STOPERR, 2.5f);
    EXPECT_EQ(headng_[0], std::string(80, ' '));
    EXPECT_EQ(G.IBOUND(1, 1, 2), 0);
    EXPECT_EQ(G.IBOUND(4, 1, 3), -1);
    EXPECT_DOUBLE_EQ(G.HNEW(3, 1, 3), 33.0);
    EXPECT_DOUBLE_EQ(G.HNEW(1, 1, 2), -1.0);

    // Messages in the order of the words; cross section and CHTOCH after the line.
    const auto lst = lines_of("x.lst");
    std::vector<std::string> order = {" THE FREE FORMAT OPTION HAS BEEN SELECTED",
                                      " When solver convergence criteria are not met,",
                                      " discrepancy is greater than:    2.5000",
                                      " THE PRINTTIME OPTION HAS BEEN SELECTED",
                                      " CROSS SECTION OPTION IS SPECIFIED",
                                      " CALCULATE FLOW BETWEEN ADJACENT CONSTANT-HEAD CELLS"};
    std::size_t at = 0;
    for (const std::string& want : order) {
        while (at < lst.size() && lst[at] != want) ++at;
        EXPECT_LT(at, lst.size()) << "missing or out of order: " << want;
    }
}

TEST_F(BasAr, AnisotropyCornersAndTopBottomCheck) {
    // TBCHECK: the bottom of layer 1 lies 1 above its top in cell (1,1) and
    // the bottom of layer 1 below the top of the bed... in cell (2,1); the
    // inactive cell (3,1) of layer 1 is not checked.
    const std::string dis =
        "2 2 3 1 4 2 TBCHECK\n"
        "1 0\n"
        "CONSTANT 1.0\nCONSTANT 1.0\n"
        "CONSTANT 10.0\n"
        "INTERNAL 1.0 (FREE) -1\n"
        "11.0 5.0 11.0\n5.0 5.0 5.0\n"
        "INTERNAL 1.0 (FREE) -1\n"
        "4.0 6.0 4.0\n4.0 4.0 4.0\n"
        "CONSTANT 0.0\n"
        "1.0 1 1.0 SS\n";
    const std::string bas =
        "FREE\n"
        "INTERNAL 1 (FREE) -1\n"
        "1 1 0\n-1 1 1\n"
        "CONSTANT 1\n"
        "0.0\n"
        "CONSTANT 8.0\n"
        "CONSTANT 3.0\n";
    write_file("a.ani", "anisotropy input\n");
    write_model("t", 7, dis, bas, "ANI 20 " + path("a.ani") + "\n" + mask_reader());
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { run_ar("t.nam"); });
    ASSERT_FALSE(s.stopped) << s.out;
    const auto& G = *GLOBAL::g;
    EXPECT_EQ(G.LAYBOT(1), 1);
    EXPECT_EQ(G.LAYBOT(2), 3);
    // (1,1): top 10 below bottom 11 -> bottom 10 (aquifer). (2,1): bottom 5
    // below the bed bottom 6 -> bed bottom 5 (aquitard). (3,1) inactive.
    EXPECT_FLOAT_EQ(G.ZBOT(1, 1, 1), 10.0f);
    EXPECT_FLOAT_EQ(G.ZBOT(2, 1, 2), 5.0f);
    EXPECT_FLOAT_EQ(G.ZBOT(3, 1, 1), 11.0f);
    EXPECT_NE(s.out.find("Top/bot consistency check applied         1 cells adjusted for aquifers and "
                             "         1 for aquitards"),
              std::string::npos)
        << s.out;
    // The four corners of every layer leave the model, whatever IBOUND said.
    for (int k = 1; k <= 2; ++k) {
        for (auto [j, i] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 2}, std::pair{3, 2}}) {
            EXPECT_EQ(G.IBOUND(j, i, k), 0) << j << "," << i << "," << k;
            EXPECT_EQ(G.IVHEAD(j, i, k), 0);
            EXPECT_DOUBLE_EQ(G.HNEW(j, i, k), 0.0) << "no-flow head at the removed corners";
        }
        EXPECT_EQ(G.IVHEAD(2, 1, k), 1);
    }
}

TEST_F(BasAr, TopBottomCheckTakesSpecifiedHeadCellsAlong) {
    // Every bottom lies above its top: 11 under a top of 10 in layer 1 and
    // 12 under the 11 left in column 3 of layer 2. Specified-head cells take
    // part in the flow like variable-head ones, so only the no-flow cell
    // (3,1,1) keeps its surfaces.
    const std::string dis =
        "2 1 3 1 4 2 TBCHECK\n"
        "0 0\n"
        "CONSTANT 1.0\nCONSTANT 1.0\n"
        "CONSTANT 10.0\n"
        "CONSTANT 11.0\n"
        "INTERNAL 1.0 (FREE) -1\n"
        "0.0 0.0 12.0\n"
        "1.0 1 1.0 SS\n";
    const std::string bas =
        "FREE\n"
        "INTERNAL 1 (FREE) -1\n"
        "-1 1 0\n"
        "INTERNAL 1 (FREE) -1\n"
        "1 1 -1\n"
        "0.0\n"
        "CONSTANT 8.0\n"
        "CONSTANT 3.0\n";
    write_model("t", 7, dis, bas);
    const vesk_test::StopOutcome s = vesk_test::run_captured([&] { run_ar("t.nam"); });
    ASSERT_FALSE(s.stopped) << s.out;
    const auto& G = *GLOBAL::g;
    EXPECT_FLOAT_EQ(G.ZBOT(1, 1, 1), 10.0f);  // specified head
    EXPECT_FLOAT_EQ(G.ZBOT(2, 1, 1), 10.0f);
    EXPECT_FLOAT_EQ(G.ZBOT(3, 1, 1), 11.0f);  // no flow
    EXPECT_FLOAT_EQ(G.ZBOT(1, 1, 2), 0.0f);
    EXPECT_FLOAT_EQ(G.ZBOT(3, 1, 2), 11.0f);  // specified head below the no-flow cell
    EXPECT_NE(s.out.find("Top/bot consistency check applied         3 cells adjusted for aquifers and "
                         "         0 for aquitards"),
              std::string::npos)
        << s.out;
}

// The mask of unknowns is made for the solver that reads it and for no
// other; the heads are the same either way.
TEST_F(BasAr, MaskOfUnknownsOnlyForTheSolverThatReadsIt) {
    write_model("n", 7, kDis, kBas);
    write_model("r", 17, kDis, kBas, mask_reader());
    run_ar("n.nam", 1);
    run_ar("r.nam", 2);
    for (const int igrid : {1, 2}) {
        SCOPED_TRACE(igrid == 2 ? "with the mask's reader" : "without it");
        SGWF2BAS7PNT(igrid);
        const auto& G = *GLOBAL::g;
        EXPECT_EQ(G.IVHEAD.allocated(), igrid == 2);
        EXPECT_DOUBLE_EQ(G.HNEW(2, 2, 1), -999.0);
        EXPECT_DOUBLE_EQ(G.HNEW(4, 2, 1), 1.5 + 7.0);
        if (igrid == 2) { EXPECT_EQ(G.IVHEAD(4, 2, 1), 0); }
    }
}

TEST_F(BasAr, TwoGridsKeepSeparateData) {
    write_model("a", 7, kDis, kBas);
    const std::string dis_b =
        "1 2 2 1 1 1\n"
        "0\n"
        "CONSTANT 3.0\nCONSTANT 4.0\nCONSTANT 1.0\nCONSTANT 0.0\n"
        "5.0 1 1.0 TR\n";
    write_model("b", 17, dis_b, "\nCONSTANT 1\n  -77.0\nCONSTANT 0.25\n");
    run_ar("a.nam", 1);
    run_ar("b.nam", 2);

    SGWF2BAS7PNT(1);
    EXPECT_EQ(GLOBAL::g->NUMCOL, 4);
    EXPECT_EQ(GLOBAL::g->IOUT, 7);
    EXPECT_FLOAT_EQ(GWFBASMODULE::g->HNOFLO, -999.0f);
    SGWF2BAS7PNT(2);
    EXPECT_EQ(GLOBAL::g->NUMCOL, 2);
    EXPECT_EQ(GLOBAL::g->IOUT, 17);
    EXPECT_FLOAT_EQ(GWFBASMODULE::g->HNOFLO, -77.0f);
    EXPECT_DOUBLE_EQ(GLOBAL::g->DELR(1), 3.0);

    // A value written through the current members survives switching away.
    GLOBAL::g->HNEW(2, 2, 1) = 123.0;
    PARAMMODULE::g->NPARDEF = 7;
    SGWF2BAS7PNT(1);
    EXPECT_DOUBLE_EQ(GLOBAL::g->HNEW(2, 2, 1), -999.0);
    EXPECT_EQ(PARAMMODULE::g->NPARDEF, 0);
    SGWF2BAS7PNT(2);
    EXPECT_DOUBLE_EQ(GLOBAL::g->HNEW(2, 2, 1), 123.0);
    EXPECT_EQ(PARAMMODULE::g->NPARDEF, 7);

    // The clock runs per grid.
    GWF2BAS7ST(1, 2);
    GWF2BAS7AD(1, 1, 2);
    EXPECT_FLOAT_EQ(GWFBASMODULE::g->TOTIM, 5.0f);
    SGWF2BAS7PNT(1);
    EXPECT_FLOAT_EQ(GWFBASMODULE::g->TOTIM, 0.0f);

    // Releasing grid 2 closes its listing file and leaves grid 1 alone.
    GWF2BAS7DA(2);
    EXPECT_FALSE(fio::is_open(17));
    EXPECT_TRUE(fio::is_open(7));
    SGWF2BAS7PNT(2);
    EXPECT_EQ(GLOBAL::g, nullptr);
    SGWF2BAS7PNT(1);
    EXPECT_EQ(GLOBAL::g->NUMROW, 3);
}

// Bad input stops the run with a message naming the file; what was written
// before stays readable.
TEST_F(BasAr, BadInputStopsWithAMessageNamingTheFile) {
    struct Case {
        std::string name;
        std::string nam;        // name file text ("" = the standard one)
        std::string dis;        // discretization text
        std::string bas;        // basic-package text
        std::string console;    // part of the console output
        std::string listing;    // part of a listing line ("" = not checked)
    };
    const std::string lst = path("m.lst");
    const std::string std_nam = name_file("m", 7, "DATA 30 " + path("keep.dat") + " OLD\n");
    const std::vector<Case> cases = {
        {"missing file", name_file("m", 7, "DATA 30 " + path("keep.dat") + " OLD\nRCH 31 " + path("none.rch") + "\n"),
         kDis, kBas, "*** ERROR OPENING FILE \"" + path("none.rch") + "\" ON UNIT    31",
         "*** ERROR OPENING FILE \"" + path("none.rch") + "\""},
        {"first entry not LIST", "BAS6 8 " + path("m.bas") + "\nLIST 7 " + lst + "\n", kDis, kBas,
         " FIRST ENTRY IN NAME FILE MUST BE \"LIST\".\n", ""},
        {"unit used twice",
         name_file("m", 7, "DATA 30 " + path("keep.dat") + " OLD\nDATA 8 " + path("other.dat") + "\n"), kDis,
         kBas, " CANNOT OPEN " + path("other.dat") + " ON UNIT   8 BECAUSE UNIT IS ALREADY BEING USED\n",
         " CANNOT OPEN " + path("other.dat") + " ON UNIT   8 BECAUSE UNIT IS ALREADY BEING USED"},
        {"illegal type", name_file("m", 7, "DATA 30 " + path("keep.dat") + " OLD\nlmg 31 " + path("keep.dat") + "\n"),
         kDis, kBas, " ILLEGAL FILE TYPE IN NAME FILE: LMG\n", " ILLEGAL FILE TYPE IN NAME FILE: LMG"},
        {"blank discretization line", std_nam, "\n0\n", kBas,
         "NUMBER OF LAYERS (NLAY) MUST BE AT LEAST 1, BUT IS 0 IN FILE " + path("m.dis"),
         " NUMBER OF LAYERS (NLAY) MUST BE AT LEAST 1, BUT IS 0 IN FILE " + path("m.dis")},
        {"no columns", std_nam, "1 3 0 1 4 2\n", kBas,
         "NUMBER OF COLUMNS (NCOL) MUST BE AT LEAST 1, BUT IS 0 IN FILE " + path("m.dis"), ""},
        {"no periods", std_nam, "1 3 4 -1 4 2\n", kBas,
         "NUMBER OF STRESS PERIODS (NPER) MUST BE AT LEAST 1, BUT IS -1 IN FILE " + path("m.dis"), ""},
        {"cross section of three rows", std_nam, kDis, "XSECTION\n",
         "XSECTION OPTION NEEDS A GRID OF ONE ROW, BUT THE DISCRETIZATION HAS 3 ROWS (BASIC PACKAGE FILE " +
             path("m.bas") + ")",
         ""},
        {"bad SS flag", std_nam,
         "1 1 1 1 4 2\n0\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\nCONSTANT 0\n10 5 1.2 XX [a]\n", kBas,
         "Error in discretization file " + path("m.dis"),
         " SSFLAG MUST BE EITHER \"SS\" OR \"TR\" -- STOP EXECUTION (SGWF2BAS7ARDIS)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("m.nam", c.nam);
        write_file("m.dis", c.dis);
        write_file("m.bas", c.bas);
        write_file("keep.dat", "data written before the run\n");
        const vesk_test::StopOutcome s = vesk_test::run_captured([&] { run_ar("m.nam"); });
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 99);
        EXPECT_NE(s.out.find(c.console), std::string::npos) << s.out;
        const auto lines = lines_of("m.lst");
        if (c.name != "first entry not LIST") {
            // The listing file keeps its head and ends with the message.
            EXPECT_TRUE(has_line(lines, " LIST FILE: " + lst));
            if (!c.listing.empty()) {
                EXPECT_TRUE(any_contains(lines, c.listing));
            }
        }
        EXPECT_EQ(read_file("keep.dat"), "data written before the run\n");
        // Clean up as main would after a stop.
        for (int g = 1; g <= gwf2bas7::MAXGRID; ++g) {
            if (gwf2bas7::grid_exists(g)) gwf2bas7::release_grid(g);
        }
        fio::close_all();
    }
}

TEST_F(BasAr, NameFileEndsWithoutEntriesOrWithoutBasicPackage) {
    write_file("e.nam", "# only a comment\n\n");
    vesk_test::StopOutcome s = vesk_test::run_captured([&] { run_ar("e.nam"); });
    EXPECT_EQ(s.status, 99);
    EXPECT_NE(s.out.find(" NAME FILE IS EMPTY."), std::string::npos) << s.out;
    fio::close_all();

    write_file("l.nam", "LIST 7 " + path("l.lst") + "\n# after the listing file\n");
    s = vesk_test::run_captured([&] { run_ar("l.nam"); });
    EXPECT_EQ(s.status, 99);
    const auto lines = lines_of("l.lst");
    EXPECT_TRUE(has_line(lines, " BAS PACKAGE FILE HAS NOT BEEN OPENED."));
    EXPECT_TRUE(any_contains(lines, "# after the listing file")) << "comments after LIST are copied";
}

}  // namespace
