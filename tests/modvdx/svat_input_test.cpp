// Per-SVAT input read at the end of the start-up: sprinkling capacities,
// drainage subsystems and flexible drainage, meteo stations and output
// selections.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "readnx.hpp"
#include "keytab.hpp"
#include "readscap.hpp"
#include "readsel.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

// Each field is a width and a text, and the text is set flush right: {10, "5."} gives eight blanks
// and "5.". An empty text leaves the whole column blank. The max keeps the padding from going
// negative, so a text wider than its field is written in full and moves later fields to the right.
std::string svat_input_rec(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string s;
    for (const auto& [w, t] : fields)
        s += std::string(static_cast<std::size_t>(std::max(0, w - static_cast<int>(t.size()))), ' ') + t;
    return s + "\n";
}

// Fixture for the readers of per-SVAT files. A test calls svats first to set up numbering and
// arrays, writes its file with put, runs the reader inside quiet, and then checks the shared
// records behind tvkvar(), vdx1var(), metevar() and keytab() as well as the log.
class SvatInput : public VdxDir {
protected:
    // SVAT numbers 1..n; mark 0 leaves an SVAT to another process. Every
    // local SVAT counts as read and has an area of 10000 m2.
    void svats(std::vector<int> marks, int nbox = 3) {
        // The accessor gives a reference, so what is set here is what the readers and the checks
        // in the test bodies see.
        auto& tv = tvkvar();
        tv.NXKREC = static_cast<int>(marks.size());
        tv.KMAP.allocate(tv.NXKREC);
        tv.NXK = 0;
        // Marked SVATs get consecutive local numbers in file order: marks 1, 1, 0, 1, 1 give SVATs
        // 1, 2, 4 and 5 the local numbers 1, 2, 3 and 4. Results are indexed by local number and
        // input records by SVAT number, so the two differ after the first 0.
        for (int s = 1; s <= tv.NXKREC; ++s)
            if (marks[static_cast<std::size_t>(s - 1)] != 0) tv.KMAP(s) = ++tv.NXK;
        tv.NUK = tv.NXK;
        int ierr = 0;
        TVKALLOC(tv.NXK, tv.NXKREC, ierr);
        // ASSERT_EQ returns from the enclosing function when it fails, so svats has to return
        // void.
        ASSERT_EQ(ierr, 0);
        // The box count is set ahead of VDX1AL; the selection tests then index KSELQM and KSELPHRZ
        // by box, up to this count.
        unsatb().NBOX = nbox;
        VDX1AL(0, ierr);
        ASSERT_EQ(ierr, 0);
        // With this area 1 mm of water is 10 m3, which is the factor between the capacities in mm
        // and the volumes expected in the sprinkling tests.
        vdx1var().AREASV.fill(10000.0f);
    }
    template <class F>
    std::string quiet(F&& f) {
        // Only the captured console text is returned. Messages in the log file are checked
        // separately through log().
        return vesk_test::run_captured(f).out;
    }
};

// ------------------------------------------------------------ scap_svat.inp

std::string scap(const std::string& nr, const std::string& mmgw, const std::string& mmsw, const std::string& fxgw,
                 const std::string& fxsw, const std::string& src, const std::string& lay, const std::string& irr) {
    // The widths put the layer in columns 53-58, leave 59-68 blank and end the irrigation type in
    // column 74. A number that is flush right therefore lies outside columns 69-72.
    return svat_input_rec({{10, nr}, {8, mmgw}, {8, mmsw}, {8, fxgw}, {8, fxsw}, {10, src}, {6, lay}, {10, ""}, {6, irr}});
}

// Local numbers are 1, 2, 3 and 4 for SVATs 1, 2, 4 and 5, so the checks on index 3 and 4 belong
// to the records of SVATs 4 and 5.
TEST_F(SvatInput, SprinklingCapacitiesAndTheirDefaults) {
    svats({1, 1, 0, 1, 1});
    msgcnt().MSGPRINT = true;
    put("scap_svat.inp", "* header\n *second comment\n" +
                             scap("1", "5.", "", "", "", "", "2", "1") +      // 5 mm over 10000 m2
                             scap("2", "5.", "3.", "70.", "", "4", "", "") +  // fixed volume wins
                             scap("1", "", "", "", "", "", "2", "1") +        // same layer again: accepted
                             scap("4", "1500.", "", "", "", "", "", "") +     // out of range: used, W09
                             "         5" + std::string(58, ' ') + "1\n" +  // type left in 69-72: 0
                             "\n" + scap("5", "9.", "", "", "", "", "", ""));  // after the blank line
    // Both flags start at the opposite of the expected result, so the checks fail if READSCAP
    // leaves either one untouched.
    bool exists = false, error = true;
    quiet([&] { READSCAP(exists, error); });
    EXPECT_TRUE(exists);
    EXPECT_FALSE(error) << log();
    const auto& v = tvkvar();
    const auto& x = vdx1var();
    // 5 mm over 10000 m2 is 50 m3. The second record for SVAT 1 has blank capacities and does not
    // wipe this value.
    EXPECT_FLOAT_EQ(v.QSPGWMAX(1), 50.0f);
    EXPECT_EQ(v.SPGWLAY(1), 2);
    EXPECT_EQ(x.IRRTYPE(1), 1);
    // The 5 mm for groundwater would give 50, but the fixed 70 takes its place. Surface water has
    // no fixed volume, so its 3 mm becomes 30.
    EXPECT_FLOAT_EQ(v.QSPGWMAX(2), 70.0f);
    EXPECT_FLOAT_EQ(v.QSPSWMAX(2), 30.0f);
    EXPECT_EQ(v.SPGWSVAT(2), 3);  // SVAT 4 is local 3
    EXPECT_EQ(v.SPGWLAY(2), 1);   // not given: the default layer
    EXPECT_FLOAT_EQ(v.QSPGWMAX(3), 15000.0f);
    EXPECT_NE(log().find("W09"), std::string::npos);
    EXPECT_EQ(x.IRRTYPE(4), 0);
    EXPECT_FLOAT_EQ(v.QSPGWMAX(4), 0.0f);  // its record after the blank line is not read
    // Without a source SVAT in the input, an SVAT draws from itself, given as its local number.
    EXPECT_EQ(v.SPGWSVAT(4), 4);
}

// Five records with four kinds of mistake are read in a single call. The messages of all of them
// must turn up, so reading has to go on after each rejected record.
TEST_F(SvatInput, RejectedSprinklingRecordsAreAllListed) {
    svats({1, 1, 0});
    put("scap_svat.inp", scap("1", "", "", "", "", "3", "", "") +  // abstraction SVAT of another process
                             scap("2", "", "", "", "", "", "2", "") + scap("2", "", "", "", "", "", "3", "") +
                             scap("1", "", "", "", "", "", "", "7") + scap("2", "x", "", "", "", "", "", ""));
    bool exists = false, error = false;
    quiet([&] { READSCAP(exists, error); });
    EXPECT_TRUE(error);
    const std::string l = log();
    EXPECT_NE(l.find("Error scap_svat.inp:abstraction non-existent         1         0"), std::string::npos) << l;
    EXPECT_NE(l.find("Conflict of sprinkling extraction layer in SVAT         2         3"), std::string::npos);
    EXPECT_EQ(tvkvar().SPGWLAY(2), 2);  // the first layer stays
    EXPECT_NE(l.find("Irrigation application type=     7; must be 0 or 1"), std::string::npos);
    // The unreadable capacity "x" is in the fifth record, and the message counts records from 1.
    EXPECT_NE(l.find("Error reading scap_svat.inp, line 5"), std::string::npos);

    std::filesystem::remove("scap_svat.inp");
    // A missing file is no error. The flags are still true from the call before, so READSCAP must
    // clear both, and it must put back layer 1 and the SVAT itself as source.
    quiet([&] { READSCAP(exists, error); });
    EXPECT_FALSE(exists);
    EXPECT_FALSE(error);
    EXPECT_EQ(tvkvar().SPGWLAY(1), 1);
    EXPECT_EQ(tvkvar().SPGWSVAT(2), 2);
}

// ------------------------------------------- grvsub_svat.inp, flexdsub_svat.inp

// lvbt, rdrn, ifact of subsystems 4, 3 and 2.
std::string grvsub(int nr, const std::string& lvtarl, const std::string& lvtarh, std::vector<std::string> drn,
                   const std::string& node = "0", const std::string& lay = "0") {
    // These seven fields fill columns 1-70, and the drainage values follow from column 71 in steps
    // of ten, three for each subsystem.
    std::string s = svat_input_rec({{10, std::to_string(nr)}, {10, "7"}, {10, "0.002"}, {10, node}, {10, lay}, {10, lvtarl},
                         {10, lvtarh}});
    // The newline added by svat_input_rec is taken off so that the drainage values land on the
    // same record.
    s.pop_back();
    // The subtraction is unsigned, so each text may have at most ten characters.
    for (const auto& d : drn) s += std::string(10 - d.size(), ' ') + d;
    return s + "\n";
}

// SVAT 3 is local 2 here. Its arrays show the defaults, because the file has records for SVAT 1
// and for SVAT 2, which another process handles.
TEST_F(SvatInput, DrainageSubsystemsAreStoredAndChecked) {
    svats({1, 0, 1});
    auto& v = tvkvar();
    v.NGRVREC = 2;
    v.GRV.NODE.allocate(2);
    v.GRV.SVAT.allocate(2);
    v.GRV.LAY.allocate(2);
    // Only the first coupling entry is filled: node 55 in layer 2 belongs to SVAT 3. The last
    // rejected case asks for node 56 and finds no match.
    v.GRV.NODE(1) = 55;
    v.GRV.SVAT(1) = 3;
    v.GRV.LAY(1) = 2;
    // A level of -9999. marks subsystem 3 as absent. Its resistance 0.5 and factor 0. would be too
    // low for a subsystem that is present, yet the record is accepted.
    const std::vector<std::string> ok = {"-1.5", "100.", "1.", "-9999.", "0.5", "0.", "-1.0", "50.", "0.5"};
    put("grvsub_svat.inp", "* comment\n" + grvsub(1, "-1.2", "-0.8", ok, "55", "2") + grvsub(2, "-1.2", "-0.8", ok));
    bool exists = false, error = true;
    quiet([&] { READGRVSUB(exists, error); });
    EXPECT_TRUE(exists);
    EXPECT_FALSE(error) << log();
    const auto& x = vdx1var();
    EXPECT_EQ(x.WCTRL(1), 7);
    EXPECT_FLOAT_EQ(x.ICAP0(1), 0.002f);
    EXPECT_EQ(v.NNAB(1), 2);  // node 55 in layer 2 is SVAT 3, local 2
    EXPECT_EQ(v.NLAB(1), 2);
    EXPECT_FLOAT_EQ(x.LVTARL(1), -1.2f);
    EXPECT_FLOAT_EQ(x.LVBT(1, 4), -1.5f);
    EXPECT_FLOAT_EQ(x.RDRN(1, 4), 100.0f);
    EXPECT_FLOAT_EQ(x.RDRN(1, 3), 0.5f);  // absent subsystem: its resistance is not checked
    EXPECT_FLOAT_EQ(x.IFACT(1, 2), 0.5f);
    EXPECT_FLOAT_EQ(x.LVBT(1, 1), 9999.0f);  // entry 1 is never read
    // The record of SVAT 2 must not end up at local index 2, which belongs to SVAT 3.
    EXPECT_FLOAT_EQ(x.LVBT(2, 4), 9999.0f);
    EXPECT_EQ(v.NNAB(2), -9999);

    // Each case changes the valid record in one respect. The first drops the last of the nine
    // values; the sixth gives subsystem 3 the level 0., so that its resistance of 0.5, accepted
    // above, now counts and falls below 1.0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {grvsub(1, "-1.2", "-0.8", {"-1.5", "100.", "1.", "-9999.", "0.5", "0.", "-1.0", "50."}),
         "File grvsub_svat.inp is not compatible, RTM"},
        {"\n", "File grvsub_svat.inp is not compatible, RTM"},
        {grvsub(1, "-1.2", "-0.8", {"-1.5", "abc", "1.", "-9999.", "0.5", "0.", "-1.0", "50.", "0.5"}),
         "File grvsub_svat.inp is incorrect, RTM"},
        {grvsub(1, "-1.2", "-0.8", {"-9999.", "1.", "1.", "-9999.", "1.", "1.", "-9999.", "1.", "1."}),
         "All lvbt are Nodata, k=         1"},
        {grvsub(1, "1.2", "1.0", ok), "Low target level is higher than high one"},
        {grvsub(1, "-1.2", "-0.8", {"-1.5", "100.", "1.", "0.", "0.5", "0.", "-1.0", "50.", "0.5"}),
         "rdrn3 less than 1.0, k=         1"},
        {grvsub(1, "-1.2", "-0.8", {"-1.5", "100.", "0.001", "-9999.", "0.5", "0.", "-1.0", "50.", "0.5"}),
         "ifact4 less than 0.01, k=         1"},
        {grvsub(1, "-1.2", "-0.8", ok, "56", "2"), "Subirrigation node of grvsub_svat.inp not coupled"},
    };
    // Every message has to appear both on the console and in the log.
    for (const auto& [file, msg] : cases) {
        SCOPED_TRACE(msg);
        put("grvsub_svat.inp", file);
        std::string out = quiet([&] { READGRVSUB(exists, error); });
        EXPECT_TRUE(error);
        EXPECT_NE(out.find(msg), std::string::npos) << out;
        EXPECT_NE(log().find(msg), std::string::npos);
    }
}

TEST_F(SvatInput, FlexibleDrainagePerLandUse) {
    // Six SVATs are set up, with which land use 5 still fits the tables and 7 does not.
    svats({1, 1, 1, 1, 1, 1});
    auto flex = [](const std::string& lu, const std::string& last) {
        return svat_input_rec({{10, lu}, {10, "100."}, {10, "200."}, {10, "250."}, {10, "300."}, {10, "90."}, {10, "240."},
                    {10, "0.1"}, {10, "0.8"}, {10, "1"}, {10, last}});
    };
    put("flexdsub_svat.inp", "* lu\n" + flex("5", "-1.5"));
    bool exists = false, error = true;
    quiet([&] { READPGDSUB(exists, error); });
    EXPECT_FALSE(error);
    const auto& x = vdx1var();
    EXPECT_FLOAT_EQ(x.T1_H2L_TARLU(5), 100.0f);
    EXPECT_FLOAT_EQ(x.TENDICAPSUBLU(5), 240.0f);
    EXPECT_FLOAT_EQ(x.TRELWETSUBLU(5), 0.8f);
    EXPECT_EQ(x.IOPTNOJ(5), 1);
    EXPECT_FLOAT_EQ(x.DPGWCMSUBLU(5), -1.5f);
    // Land use 4 has no record, so these are the values READPGDSUB fills in itself.
    EXPECT_FLOAT_EQ(x.T1_H2L_TARLU(4), 366.0f);
    EXPECT_FLOAT_EQ(x.DHPREPCMLU(4), 9999.0f);
    EXPECT_FLOAT_EQ(x.TRELWETSUBLU(4), 1.0f);
    EXPECT_FLOAT_EQ(x.DPGWCMSUBLU(4), -9999.0f);

    // A blank last field counts as a record that is too short, which gives a different message
    // from a value that cannot be used.
    put("flexdsub_svat.inp", flex("5", ""));
    std::string out = quiet([&] { READPGDSUB(exists, error); });
    EXPECT_TRUE(error);
    EXPECT_NE(log().find("File flexdsub_svat.inp is not compatible, RTM"), std::string::npos);
    for (const char* lu : {"7", "0", "x"}) {  // beyond the tables, below 1, no number
        put("flexdsub_svat.inp", flex(lu, "1."));
        out = quiet([&] { READPGDSUB(exists, error); });
        EXPECT_TRUE(error) << lu;
        EXPECT_NE(out.find("File flexdsub_svat.inp not correct, RTM"), std::string::npos);
        EXPECT_EQ(log().find("not correct"), std::string::npos);  // console only
    }
}

// ----------------------------------------------------------- meteo stations

std::string area_mete(int nr, const std::string& stat, const std::string& pf, const std::string& ef) {
    // The blank filler of 62 puts the station in columns 73-82, the range named in the error
    // message, and the two factors in 83-90 and 91-98.
    return svat_input_rec({{10, std::to_string(nr)}, {62, ""}, {10, stat}, {8, pf}, {8, ef}});
}

TEST_F(SvatInput, StationsAndFactorsOfTheSvats) {
    svats({1, 0, 1, 1});
    auto& m = metevar();
    m.NMSTAT = 3;
    m.MSTATNR.allocate(3);
    // MSTATSV holds the position in this list and not the station number: 344 is stored as 3, 270
    // as 2 and 260 as 1.
    m.MSTATNR(1) = 260;
    m.MSTATNR(2) = 270;
    m.MSTATNR(3) = 344;
    put("area_svat.inp", area_mete(1, "344", "", "") + area_mete(2, "999", "", "") +  // SVAT 2 elsewhere: unchecked
                             area_mete(3, "270", "-0.5", "0.0") + area_mete(4, "260", "1.2", "0.8"));
    bool exists = false, error = false;
    quiet([&] { READMETESTAT(exists, error); });
    EXPECT_TRUE(exists);
    EXPECT_FALSE(error);
    EXPECT_EQ(m.MSTATSV(1), 3);
    EXPECT_FLOAT_EQ(m.PFACSV(1), 1.0f);
    EXPECT_FLOAT_EQ(m.ETFACSV(1), 1.0f);
    EXPECT_EQ(m.MSTATSV(2), 2);
    EXPECT_FLOAT_EQ(m.PFACSV(2), 1.0f);  // negative: 1
    // Zero is a valid factor and is kept; a blank or negative one becomes 1.
    EXPECT_FLOAT_EQ(m.ETFACSV(2), 0.0f);
    EXPECT_FLOAT_EQ(m.PFACSV(3), 1.2f);
    EXPECT_EQ(log().find("E15"), std::string::npos);

    // A station not in the list: E15, and an error unless the forcing is gridded.
    put("area_svat.inp", area_mete(1, "345", "", "") + area_mete(3, "270", "", ""));
    // An unknown station makes the SVAT fall back on the first of the list in both runs. Only the
    // error flag depends on METEGRID.
    for (int grid : {0, 1}) {
        SCOPED_TRACE(grid);
        m.METEGRID = grid;
        error = false;
        quiet([&] { READMETESTAT(exists, error); });
        EXPECT_EQ(error, grid == 0);
        EXPECT_EQ(m.MSTATSV(1), 1);
        EXPECT_EQ(m.MSTATSV(2), 2);  // reading went on
        // The check names the record the station came from.
        EXPECT_NE(log().find(" Check input on line     1 of file area_svat.inp"), std::string::npos) << log();
    }
    put("area_svat.inp", area_mete(1, "x", "", ""));
    error = false;
    std::string out = quiet([&] { READMETESTAT(exists, error); });
    EXPECT_TRUE(error);
    EXPECT_NE(out.find(" Error reading file area_svat.inp, line 1: the meteo station \"x\" in columns 73-82 is no integer"),
              std::string::npos)
        << out;
    // A record without an SVAT number ends the reading and is named; the
    // records before it count.
    put("area_svat.inp", area_mete(1, "344", "", "") + "       abc\n" + area_mete(3, "270", "", ""));
    error = false;
    out = quiet([&] { READMETESTAT(exists, error); });
    EXPECT_TRUE(error);
    EXPECT_NE(out.find(" Error reading file area_svat.inp, line 2: the SVAT number \"abc\" in columns 1-10 is no integer"),
              std::string::npos)
        << out;
    EXPECT_EQ(m.MSTATSV(1), 3);
    // Station 270 would give 2. Its record comes after the unreadable one, so local SVAT 2 has the
    // first station, the value for an SVAT without a record.
    EXPECT_EQ(m.MSTATSV(2), 1);

    std::filesystem::remove("area_svat.inp");
    quiet([&] { READMETESTAT(exists, error); });
    EXPECT_FALSE(exists);
}

// -------------------------------------------------------- output selections

int key_index(const std::string& key) {
    // Table entries are padded with blanks to 15 characters, so the key is padded likewise before
    // comparing. The result counts from 1, and 0 means that the key is absent; callers subtract 1
    // to index the vectors.
    const auto& t = keytab();
    std::string k = key;
    k.resize(15, ' ');
    for (int i = 0; i < t.NKEYVAR; ++i)
        if (t.KEYVAR[static_cast<std::size_t>(i)] == k) return i + 1;
    return 0;
}

// The key count is 76 plus 5 per box: 81 for 1 box, 91 for 3 and 496 for 84. The decS keys start
// at position 4, one per box, so Pm moves to 4 plus the box count.
TEST_F(SvatInput, KeyTableFollowsTheBoxCount) {
    struct Case {
        int nbox, nkey;
    };
    for (Case c : {Case{1, 81}, Case{3, 91}, Case{84, 496}}) {
        SCOPED_TRACE(c.nbox);
        svats({1, 1}, c.nbox);
        // Period output has to be on, since without it READSELSVAT selects nothing.
        tvkctrl().VGF_PER = 1;
        int ierr = 1;
        bool exists = true;
        quiet([&] { READSELSVAT(exists, ierr); });
        EXPECT_EQ(ierr, 0);
        EXPECT_FALSE(exists);
        const auto& t = keytab();
        EXPECT_EQ(t.NKEYVAR, c.nkey);
        EXPECT_EQ(key_index("decSic"), 1);
        EXPECT_EQ(key_index("decS01"), 4);
        EXPECT_EQ(key_index("Pm"), 4 + c.nbox);
        EXPECT_EQ(key_index("grv2rskdef"), c.nkey);
        EXPECT_EQ(key_index("qm02") != 0, c.nbox >= 2);
        EXPECT_EQ(key_index("qmrcc"), key_index("qmr") + 1);
        EXPECT_EQ(t.KEYUNIT[static_cast<std::size_t>(key_index("sc1") - 1)], "m3/m2/m        ");
        EXPECT_EQ(t.KEYUNIT[static_cast<std::size_t>(key_index("qsubikc") - 1)], "m3/s           ");
        // No selection file: every key and switch selected.
        EXPECT_EQ(t.KSELSUZ, 1);
        EXPECT_EQ(vdx1var().KSELPHRZ(c.nbox), 1);
        EXPECT_EQ(tvkvar().NSVATPER, 2);
    }
    // By the same count 85 boxes need 501 keys. READSELSVAT refuses this with -1, while the 496
    // keys of 84 boxes still fit.
    svats({1}, 85);
    open_log();
    int ierr = 0;
    bool exists = false;
    std::string out = quiet([&] { READSELSVAT(exists, ierr); });
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(out.find("Problem with dimensioning of key vars in readsel"), std::string::npos);
    EXPECT_NE(log().find("Problem with dimensioning of key vars in readsel"), std::string::npos);
}

TEST_F(SvatInput, KeySelectionsAndSwitches) {
    svats({1, 1, 1}, 2);
    tvkctrl().VGF_PER = 1;
    // The key starts in column 1 and its value is in column 20. Keys are case-sensitive, so
    // "etref" does not replace the 3 of "ETref", and an unknown key such as "nokey" is passed over
    // without an error.
    put("sel_key_svat_per.inp", "ETref              3\nHgw                2\nsc1                2\netref              1\n"
                                " Suz               1\nqsubikc            3\nqm02               2\nPm                 1\n"
                                "Pm                 0\nphrz02             1\nnokey              1\n");
    int ierr = 0;
    bool exists = false;
    quiet([&] { READSELSVAT(exists, ierr); });
    ASSERT_EQ(ierr, 0);
    const auto& t = keytab();
    const auto& x = vdx1var();
    // The key must be in the table, because key_index gives 0 for an unknown one and the index
    // would then wrap around.
    auto sel = [&](const char* k) { return t.KEYSEL[static_cast<std::size_t>(key_index(k) - 1)]; };
    EXPECT_EQ(t.KSELETREF, 3);
    EXPECT_EQ(sel("ETref"), 3);
    EXPECT_EQ(t.KSELHGW, 2);  // the switch as read
    EXPECT_EQ(sel("Hgw"), 1);  // "m": no volume rasters
    EXPECT_EQ(t.KSELSC1, 2);
    EXPECT_EQ(sel("sc1"), 2);
    EXPECT_EQ(t.KSELSUZ, 0);  // leading blank: no key
    EXPECT_EQ(t.KSELQSUBIKC, 1);
    EXPECT_EQ(t.KSELPM, 0);  // the last record holds
    // The box number in the key is the array index: "qm02" sets entry 2 and leaves entry 1 at 0.
    EXPECT_EQ(x.KSELQM(2), 2);
    EXPECT_EQ(x.KSELQM(1), 0);
    EXPECT_EQ(x.KSELPHRZ(2), 1);
    // Once a selection file exists, a key that it does not name stays off, whereas without a file
    // everything is selected.
    EXPECT_EQ(t.KSELTACT, 0);

    tvkctrl().VGF_PER = 0;
    // The table is emptied first so that the 3 from the previous call cannot linger. The selection
    // file is still there, so the 0 comes from VGF_PER.
    keytab() = KEYTAB_T{};
    quiet([&] { READSELSVAT(exists, ierr); });
    EXPECT_EQ(keytab().KSELETREF, 0);  // without period rasters nothing is selected
}

TEST_F(SvatInput, CsvSvatList) {
    svats({1, 0, 1, 1});  // SVATs 1, 3, 4 are local 1, 2, 3
    // A negative entry is skipped in the list just as a 0 is, without an error. Of the SVATs 3, 2,
    // 4 and 1 in the file, only 3 and 1 remain.
    tvkvar().KMAP(4) = -3;  // handled here, not its own
    put("sel_svat_csv.inp", "         3\n         2\n         4\n         1\n");
    int ierr = 0;
    bool exists = false;
    quiet([&] { READSELSVAT(exists, ierr); });
    EXPECT_TRUE(exists);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(tvkvar().NSVATCSV, 2);
    // The list keeps the order of the file and holds local numbers: SVAT 3 comes first as 2, then
    // SVAT 1 as 1.
    EXPECT_EQ(tvkvar().SELSVATCSV(1), 2);
    EXPECT_EQ(tvkvar().SELSVATCSV(2), 1);

    struct Case {
        std::string file, msg;
    };
    // Numbers must lie from 1 to 4, the count of SVATs set up. The illegal-number message shows
    // the SVAT number as read, but the double-entry message shows the local one, so a repeated
    // SVAT 3 is reported as 2.
    for (const Case& c : {Case{"         1\n         5\n", "  Illegal k in sel_svat_csv.inp           5"},
                          Case{"         0\n", "  Illegal k in sel_svat_csv.inp           0"},
                          Case{"         3\n         1\n         3\n", " Double entry in sel_svat_csv.inp:            2"},
                          Case{"         1\n         1\n         1\n         1\n",
                               " Double entry in sel_svat_csv.inp:            1"}}) {
        SCOPED_TRACE(c.msg);
        open_log();
        put("sel_svat_csv.inp", c.file);
        std::string out = quiet([&] { READSELSVAT(exists, ierr); });
        EXPECT_EQ(ierr, -1);
        EXPECT_NE(out.find(c.msg), std::string::npos) << out;
        EXPECT_NE(log().find(c.msg), std::string::npos);
    }
    // An empty file is valid and selects no SVATs. The code must go back from -1 to 0 and the
    // count to 0.
    put("sel_svat_csv.inp", "");
    open_log();
    quiet([&] { READSELSVAT(exists, ierr); });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(tvkvar().NSVATCSV, 0);
}

}  // namespace
