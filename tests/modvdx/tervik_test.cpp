// The task-code entry: the calling protocol of a coupled run, refusals of
// tasks out of order, stops for error flags, and the in-memory save and
// restore.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convt.hpp"
#include "soil_db_writer.hpp"
#include "tervik.hpp"
#include "tvk_msg.hpp"
#include "lusetb.hpp"
#include "printma.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "crop_units.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1var.hpp"
#include "vdx1vg.hpp"
#include "vdx_fixture.hpp"

using namespace vdx;

namespace {

// The coupled-run driver's handling of a task: a non-zero flag stops the
// process.
void drive(int task, int iter = 0, double dt = 0.0) {
    double tout = 0.0;
    int ierr = 0;
    TERVIK(task, iter, tout, dt, ierr);
    if (ierr != 0) KILL_PROCESS(ierr);
}

std::string mete_line(double day, int year, float prec, float evap = 1.0f) {
    char b[128];
    std::snprintf(b, sizeof b, "%15.7f%5d%10.2f%10.2f%10d%10.2f%10.2f%10.2f\n", day, year, prec, evap, 1, 0.0f,
                  0.0f, 10.0f);
    return b;
}

// The daily table of vegetation type 1: soil cover SC, leaf area 2, no
// interception, crop factors 1, root zone as deep as the soil allows.
std::string fact_svat(float sc) {
    std::string s;
    for (int d = 1; d <= 366; ++d) {
        char b[128];
        std::snprintf(b, sizeof b, "%6d%6d%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f%8s\n", 1, d, sc, 2.0, 0.0, 1.0, 1.0,
                      1.0, 1.0, 0.3, "");
        s += b;
    }
    return s;
}

class Tervik : public VdxDir {
protected:
    Tervik() {
        tervik_protocol_reset();
        put("para_sim.inp",
            std::string("iybg = 2001\ntdbg = 0\ndtgw = 0.5\ndtsw = 0.25\ntervik_opt = 0\nsave&restore_opt = 1\n") +
            db_key);
        // A soil database of two units; every SVAT on unit 1 with the
        // shallower root zone, land use 1 and rain from station 1.
        write_soil(soildb::bulk(2, 4, 10, {0.2f, 0.3f}));
        std::string area, infi;
        for (int k = 1; k <= 3; ++k) {
            char b[128];
            std::snprintf(b, sizeof b, "%10d%10.1f%8.2f%8.2f  %-20s%6d%8.2f%10d\n", k, 100.0, 1.0, 0.0, "   1", 1, 0.2, 1);
            area += b;
            std::snprintf(b, sizeof b, "%10d%8.3f%8.1f%8.1f%8.1f%8.1f\n", k, 0.1, -9999.0, -9999.0, -1.0, -9999.0);
            infi += b;
        }
        put("area_svat.inp", area);
        put("infi_svat.inp", infi);
        put("luse_svat.inp", "     1 grass                   1 1. 1.\n");
        put("fact_svat.inp", fact_svat(0.5f));
        // The columns start in equilibrium with the groundwater.
        put("init_svat.inp", "EQUILIBRIUM\n");
        // SVAT 1 in layers 1 and 2, SVAT 2 only in layer 0, SVAT 3 in layer -1.
        put("grv2svat.inp",
            "        11           1    1\n"
            "        12           1    2\n"
            "        21           2    0\n"
            "        31           3   -1\n");
        put("plot2lsw.csv", "svat,lsw\n1,100\n3,300\n");
        std::string m;
        for (int d = 0; d <= 20; ++d) m += mete_line(d, 2001, static_cast<float>(d + 1));
        put("mete_svat.inp", m);
        char b[64];
        std::string t;
        for (double day : {1.0, 2.0}) {
            std::snprintf(b, sizeof b, "%15.4f%6d%6d%10.4f\n", day, 2001, 7, 1.0);
            t += b;
        }
        put("tiop_sim.inp", t);
    }
    ~Tervik() override { tervik_protocol_reset(); }

    vesk_test::StopOutcome run(const std::function<void()>& fn) {
        auto r = vesk_test::run_captured(fn);
        console += r.out;
        return r;
    }
    // One flow-model step with two outer iterations and the surface-water
    // step end.
    void step(double dt = 0.5) {
        drive(101, 0, dt);
        drive(102, 0, dt);
        outer_iterations(2);
        step_end();
    }
    // Outer iterations 1..N of a flow-model step: the flow model's answer
    // to the columns (task 2) and theirs to it (task 3).
    static void outer_iterations(int n) {
        for (int it = 1; it <= n; ++it) {
            drive(2, it);
            drive(3, it);
        }
    }
    // The tasks that close a flow-model step once its iterations are done.
    static void step_end() {
        drive(4);
        drive(41);
        drive(42);
    }
    // Every SVAT on a cell of layer 1.
    void every_svat_on_layer_1() {
        put("grv2svat.inp",
            "        11           1    1\n"
            "        21           2    1\n"
            "        31           3    1\n");
    }
    // The same rain and evaporation demand (mm/d) on days 0..20.
    void steady_mete(float prec, float evap) {
        std::string m;
        for (int d = 0; d <= 20; ++d) m += mete_line(d, 2001, prec, evap);
        put("mete_svat.inp", m);
    }
    // The flow model's head of every record DEPTH below the surface of the
    // record's SVAT.
    static void heads_below_surface(float depth) {
        auto& t = tvkvar();
        for (int n = 1; n <= t.NGRVREC; ++n)
            t.GRV.HEAD(n) = vdx1var().SURFLSV(std::abs(t.KMAP(t.GRV.SVAT(n)))) - depth;
    }
    // Ten wet days of 10 mm with little evaporation demand, then a dry
    // spell with a high one.
    void wet_then_dry_mete() {
        std::string m;
        for (int d = 0; d <= 40; ++d) m += mete_line(d, 2001, d < 10 ? 10.0f : 0.0f, d < 10 ? 0.5f : 6.0f);
        put("mete_svat.inp", m);
    }
    // The state an initial-state routine leaves: every SVAT's groundwater
    // at row IG of the level table, the boxes at the storage of that level,
    // the root zone of its table set, and the flow model's heads at the
    // same level. The model then skips its own initialisation.
    void equilibrium_state(int ig) {
        auto& c = tvkctrl();
        auto& t = tvkvar();
        auto& x = vdx1var();
        const auto& u = unsatb();
        int ierr = 0;
        VDX1VG(c.LUNINFO, c.EVAPOTRANSPIRATION_MDL, 1, ierr);
        ASSERT_EQ(ierr, 0);
        for (int k = 1; k <= t.NUK; ++k) {
            x.RZDPRVSV(k) = x.DPRZOLD(k) = u.CNDPRZ(x.CNPSV(k));
            x.RZDSTOSV(k) = x.RZDACTSV(k);
            const float d = u.DPGWTB(ig);
            x.DPGWSV(k) = x.DPGW_OLD(k) = d;
            x.HGW(k) = x.HGWOLD(k) = x.HGWGRVF(k) = x.HGWGRVF_OLD(k) = x.SURFLSV(k) - d;
            x.DPGWGRVF(k) = d;
            x.IGW(k) = x.IGW_OLD(k) = ig;
            x.FIGW(k) = 0.0f;
            for (int b = 1; b <= u.NBOX; ++b) {
                x.PHRZ(b, k) = 0.5f * x.RZDPRVSV(k) - d;
                VDX1PFTB(x.PHRZ(b, k), x.IPRZ(b, k), x.FIPRZ(b, k));
                x.SSD(b, k) = SVGWLNFU(b, ig, k);
            }
            x.SRZ(k) = x.SSD(1, k);
        }
        for (int n = 1; n <= t.NGRVREC; ++n) {
            const int k = std::abs(t.KMAP(t.GRV.SVAT(n)));
            if (k != 0) t.GRV.HEAD(n) = x.HGW(k);
        }
        c.LINITDONE = true;
    }
    // The soil database of two units with the same storage records, two
    // root-zone depths of 0.2 and 0.3 m and groundwater rows 0.1 m apart.
    static void write_soil(const std::vector<soildb::Rec>& unit_records) {
        soildb::Db db;
        db.nw = 64;
        for (auto& u : db.units) {
            u.gwcm.clear();
            for (int i = 0; i < 52; ++i) u.gwcm.push_back(-10.0f * static_cast<float>(i));
        }
        soildb::write("db", db, "unsa_svat.bda", std::vector<std::vector<soildb::Rec>>(2, unit_records));
    }
    // The soil database again, with storage tables that behave and a steady
    // flux that vanishes in equilibrium with the groundwater.
    static void equilibrium_soil() { write_soil(soildb::equilibrium_bulk(2, 4, 10, {0.2f, 0.3f})); }
    // The soil database again, with storage tables that behave.
    static void physical_soil() { write_soil(soildb::physical_bulk(2, 4, 10, {0.2f, 0.3f})); }
    std::string console;
    const std::string db_key = "unsa_svat_path = \"db/\"\n";
};

TEST_F(Tervik, StartUpReadsTheCouplingAndSetsTheClock) {
    auto r = run([] { drive(0); });
    ASSERT_FALSE(r.stopped) << r.out << get("vdx/info/info_sim.out");
    const auto& c = tvkctrl();
    const auto& v = tvkvar();
    EXPECT_EQ(v.NXKREC, 3);
    EXPECT_EQ(v.NXK, 3);
    EXPECT_EQ(v.NGRVREC, 4);
    // The soil and land-use tables and the SVAT attributes are read.
    EXPECT_EQ(v.NUK, 3);
    EXPECT_EQ(vdx1var().ISOILSV(3), 1);
    EXPECT_EQ(vdx1var().LUSV(2), 1);
    EXPECT_FLOAT_EQ(vdx1var().AREASV(1), 100.0f);
    EXPECT_EQ(metevar().MSTATSV(2), 1);
    EXPECT_EQ(v.NLSWK, 2);
    EXPECT_EQ(v.NDHGW, 10);
    EXPECT_EQ(v.NLAYMAX, 2);
    EXPECT_EQ(vdx1var().GWCPL(1), 1);
    EXPECT_EQ(vdx1var().GWNODE(1), 11);
    EXPECT_EQ(vdx1var().LAYSV(1), 1);
    EXPECT_EQ(v.IRECLAY(1, 1), 1);
    EXPECT_EQ(v.IRECLAY(1, 2), 2);
    EXPECT_EQ(vdx1var().GWCPL(2), 0);
    EXPECT_EQ(vdx1var().LAYSV(2), 0);
    EXPECT_EQ(vdx1var().LAYSV(3), -1);
    EXPECT_EQ(vdx1var().LPRZUNI(3), 1);
    EXPECT_EQ(v.GRV.LAY(4), 0);
    EXPECT_EQ(v.KRV.LSWID(2), 300);
    EXPECT_FLOAT_EQ(v.KRV.FRAC(1), -9999.0f);
    EXPECT_FLOAT_EQ(v.GRV.QRIV(4, 5), -9999.0f);
    EXPECT_EQ(c.IDAYNR, 1);
    EXPECT_EQ(c.IYEAROUT, 2000);  // the start is the end of 31 December 2000
    EXPECT_EQ(c.IMONTH, 12);
    EXPECT_EQ(c.IDAYMON, 31);
    EXPECT_DOUBLE_EQ(c.TIAC, 0.0);
    EXPECT_DOUBLE_EQ(metevar().TMETENXT, 1.0);
    EXPECT_TRUE(std::filesystem::is_directory("vdx/info"));
    EXPECT_TRUE(std::filesystem::is_directory("crv/info"));
    EXPECT_NE(get("time_sim.inp").find("*TIME           1.0000000 2001"), std::string::npos);
    EXPECT_NE(r.out.find("Vadorex_end, tiac =     0.00"), std::string::npos);
    EXPECT_NE(r.out.find(" --> number of SVATs     coupled to GRAVLON =          1"), std::string::npos);
    double tout = 5.0;
    int ierr = 0;
    TERVIK(10, 0, tout, 0.0, ierr);
    EXPECT_DOUBLE_EQ(tout, 20.0);  // the last meteorological record
}

// The start sets the vegetation of the start day, so that the first step's
// soil evaporation and interception use the day's factors and not the
// missing values the store starts with.
TEST_F(Tervik, StartUpSetsTheVegetationOfTheStartDay) {
    auto r = run([] { drive(0); });
    ASSERT_FALSE(r.stopped) << r.out;
    auto& x = vdx1var();
    const int n = tvkvar().NUK;
    std::vector<float> febs, ft, siccap;
    for (int k = 1; k <= n; ++k) {
        febs.push_back(x.FEBS(k));
        ft.push_back(x.FT(k));
        siccap.push_back(x.SICCAP(k));
    }
    int ierr = 0;
    VDX1VG(tvkctrl().LUNINFO, tvkctrl().EVAPOTRANSPIRATION_MDL, 1, ierr);
    ASSERT_EQ(ierr, 0);
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(febs[static_cast<std::size_t>(k - 1)], -9998.0f);
        EXPECT_FLOAT_EQ(febs[static_cast<std::size_t>(k - 1)], x.FEBS(k));
        EXPECT_FLOAT_EQ(ft[static_cast<std::size_t>(k - 1)], x.FT(k));
        EXPECT_FLOAT_EQ(siccap[static_cast<std::size_t>(k - 1)], x.SICCAP(k));
    }
}

TEST_F(Tervik, TasksInProtocolOrderAdvanceTheModel) {
    auto r = run([&] {
        drive(0);
        equilibrium_state(10);
        for (int s = 0; s < 4; ++s) step();
    });
    ASSERT_FALSE(r.stopped) << r.out << get("vdx/info/info_sim.out");
    const auto& c = tvkctrl();
    EXPECT_DOUBLE_EQ(c.TIAC, 2.0);
    EXPECT_EQ(c.NSTEPGW, 4);
    EXPECT_EQ(c.NSTEPDAY, 2);
    EXPECT_TRUE(c.LDAYEND);
    EXPECT_EQ(c.IHOUR, 24);  // the step ends at midnight
    EXPECT_EQ(c.IDAYMON, 2);
    EXPECT_EQ(c.ITERUR1ACT, 3);  // raised in the first step only
    // The last sub-step, 1.75 to 2.0, lies in the record of day 1 (2 mm).
    EXPECT_NEAR(metevar().METESTCUR[PREC](1), 0.002, 1e-9);
    EXPECT_DOUBLE_EQ(c.TLASTPER, 2.0);  // period output at the option-7 times
    EXPECT_EQ(c.IPEROUT, 0);
    EXPECT_NE(r.out.find(">> DO idtsw=1,nudtsw"), std::string::npos);
    r = run([] { drive(5); });
    ASSERT_FALSE(r.stopped);
    EXPECT_TRUE(std::filesystem::exists("Vadorex.ok"));
    EXPECT_FALSE(std::filesystem::exists("succes.out"));
    std::string log = get("vdx/info/info_sim.out");
    EXPECT_NE(log.find("** I29  Vadorex   **  Number of informative messages ="), std::string::npos);
    EXPECT_NE(log.find("                      I04"), std::string::npos);
    EXPECT_NE(log.find("** I28  tervik   **  E N D   O F   V A D O R E X"), std::string::npos);
    EXPECT_EQ(tervik_phase(), TaskPhase::Finished);
}

TEST_F(Tervik, TasksOutOfOrderStopTheProcess) {
    struct {
        const char* what;
        std::vector<int> tasks;
    } cases[] = {{"a step before the start-up", {101}},
                 {"an iteration before the step start", {0, 2}},
                 {"sub-steps twice", {0, 101, 102, 102}},
                 {"exchange without computation", {0, 101, 102, 3}},
                 {"step end without iteration", {0, 101, 102, 4}},
                 {"restore without save", {0, -1}},
                 {"a second start-up", {0, 0}}};
    for (const auto& c : cases) {
        tervik_protocol_reset();
        open_log();
        auto r = run([&] {
            for (int t : c.tasks) {
                drive(t, 1, 0.5);
            }
        });
        EXPECT_TRUE(r.stopped) << c.what;
        EXPECT_EQ(r.status, 9) << c.what;
        EXPECT_NE(r.out.find("of TERVIK called out of order"), std::string::npos) << c.what;
        EXPECT_NE(r.out.find(" killing process for labelled error condition"), std::string::npos) << c.what;
    }
}

TEST_F(Tervik, ANonZeroFlagStopsWithItsMessage) {
    auto r = run([] {
        drive(0);
        drive(101, 0, 0.0005);  // below one minute
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 9);
    EXPECT_NE(r.out.find(" Attempt to make very small or negative dtgw:      0.0005000"), std::string::npos);

    tervik_protocol_reset();
    put("grv2svat.inp", "        11           9    1\n");
    r = run([] { drive(0); });
    EXPECT_EQ(r.status, 9);
    EXPECT_NE(r.out.find(" Illegal svat-id in grv2svat.inp file, k=          9"), std::string::npos);
}

// A second start in the same process takes the coupling of the file as it
// is then, and nothing of the first. A record that does not read is refused
// at its line: the columns after it would go uncoupled.
TEST_F(Tervik, ASecondStartTakesTheCouplingOfItsOwnFile) {
    auto r = run([] { drive(0); });
    ASSERT_FALSE(r.stopped) << r.out;
    ASSERT_EQ(tvkvar().NGRVREC, 4);

    tervik_protocol_reset();
    put("grv2svat.inp",
        "        41           3    1\n"
        "        42           2    1\n"
        "      abcd           1    1\n"
        "        43           1    1\n");
    r = run([] { drive(0); });
    EXPECT_EQ(r.status, 9);
    EXPECT_EQ(r.message, " Error reading file grv2svat.inp, line 3: the coupling id \"abcd\" in columns 1-10 is no integer");

    tervik_protocol_reset();
    put("grv2svat.inp",
        "        41           3    1\n"
        "        42           2    1\n");
    r = run([] { drive(0); });
    ASSERT_FALSE(r.stopped) << r.out;
    const auto& v = tvkvar();
    const auto& x = vdx1var();
    EXPECT_EQ(v.NGRVREC, 2);
    EXPECT_EQ(v.NLAYMAX, 1);
    EXPECT_EQ(v.GRV.NODE(1), 41);
    EXPECT_EQ(v.GRV.SVAT(2), 2);
    EXPECT_EQ(x.GWCPL(1), 0);
    EXPECT_EQ(x.LAYSV(1), -9999);
    EXPECT_EQ(x.GWNODE(2), 42);
    EXPECT_EQ(x.GWNODE(3), 41);
    EXPECT_EQ(v.IRECLAY(3, 1), 1);
    EXPECT_NE(r.out.find(" --> number of SVATs     coupled to GRAVLON =          2"), std::string::npos);
}

TEST_F(Tervik, KillProcessWording) {
    struct {
        int code;
        const char* line;
    } cases[] = {{-1, " killing process for labelled error condition"},
                 {-25, " killing process for labelled error condition"},
                 {0, " killing process for labelled error condition"},
                 {12, " killing process for failed memory allocation"},
                 {99, ">>> Vadorex inactivated due to no coupling to GRAVLON <<<"}};
    for (auto c : cases) {
        auto r = vesk_test::run_captured([&] { KILL_PROCESS(c.code); });
        EXPECT_EQ(r.status, 9) << c.code;  // never 0, whatever the code
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.code;
    }
}

// What a stretch of steps leaves behind, for comparing two computations.
struct Snapshot {
    double tiac, tday, tnextsw, tdbgsm, tlastper;
    int nstepgw, nstepday, idaynr, imonth, idaymon, ihour, iperout;
    std::vector<float> means;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snap() {
    const auto& c = tvkctrl();
    Snapshot s{c.TIAC, c.TDAY, c.TNEXTSW, c.TDBGSM, c.TLASTPER, c.NSTEPGW, c.NSTEPDAY, c.IDAYNR, c.IMONTH,
               c.IDAYMON, c.IHOUR, c.IPEROUT, {}};
    for (int v = 0; v < NMETEVAR; ++v) s.means.push_back(metevar().METESTCUR[v](1));
    return s;
}

TEST_F(Tervik, RestoreAndComputeAgainGivesTheSameState) {
    std::vector<Snapshot> first, second;
    auto r = run([&] {
        drive(0);
        equilibrium_state(10);
        step();
        int ierr = 0;
        TERVIK_SAVE(ierr);
        ASSERT_EQ(ierr, 0);
        for (int s = 0; s < 5; ++s) {
            step();
            first.push_back(snap());
        }
        drive(-1);
        EXPECT_DOUBLE_EQ(tvkctrl().TIAC, 0.5);
        EXPECT_EQ(tvkctrl().NSTEPGW, 1);
        EXPECT_EQ(tvkctrl().NSTEPDAY, 1);  // the kept value, not 0
        for (int s = 0; s < 5; ++s) {
            step();
            second.push_back(snap());
        }
    });
    ASSERT_FALSE(r.stopped) << r.out;
    ASSERT_EQ(first.size(), 5u);
    EXPECT_TRUE(first == second);
    EXPECT_DOUBLE_EQ(first.back().tiac, 3.0);
    EXPECT_NE(r.out.find("Vadorex_restore_state_end, tiac =     0.50"), std::string::npos);
}

TEST_F(Tervik, SaveAndRestoreRefusedWithoutTheOption) {
    put("para_sim.inp", "iybg = 2001\ntdbg = 0\ndtgw = 0.5\ndtsw = 0.25\n" + db_key);
    auto r = run([] {
        drive(0);
        int ierr = 0;
        TERVIK_SAVE(ierr);
        if (ierr != 0) KILL_PROCESS(ierr);
    });
    EXPECT_EQ(r.status, 9);
    EXPECT_NE(r.out.find(" Save state function requires save&restore=1"), std::string::npos);
}

}  // namespace

namespace {

std::vector<std::string> codes(const std::string& file) {
    std::vector<std::string> out;
    for (const auto& l : vesk_test::read_lines(file)) {
        auto q = l.find(",\"");
        out.push_back(q == std::string::npos ? "?" : l.substr(q + 2, l.size() - q - 3));
    }
    return out;
}

TEST_F(Tervik, RunTimingMarksInPhaseOrder) {
    put("para_sim.inp", "iybg = 2001\ntdbg = 0\ndtgw = 0.5\ndtsw = 0.25\nclocktime = 1\n" + db_key);
    auto r = run([&] {
        drive(0);
        equilibrium_state(10);
        drive(101, 0, 0.5);
        drive(102, 0, 0.5);
        drive(2, 1);
        drive(3, 1);
        drive(4);
        drive(42);
    });
    ASSERT_FALSE(r.stopped) << r.out;
    EXPECT_EQ(codes("vdx/time/Vadorex_realtime.csv"),
              (std::vector<std::string>{"01", "02", "03", "11", "12", "101", "141", "146", "141", "146", "102", "02",
                                        "32", "41", "421", "422", "423", "424", "425", "43", "45", "47", "461",
                                        "463"}));
    EXPECT_EQ(codes("vdx/time/GRAVLON_cputime.csv"), (std::vector<std::string>{"1", "1", "3", "4", "1", "1"}));
    EXPECT_EQ(codes("vdx/time/GRVTVK_total_realtime.csv"), (std::vector<std::string>{"47"}));
}

TEST_F(Tervik, NoTimingFilesWithoutTheClockSwitch) {
    auto r = run([&] {
        drive(0);
        equilibrium_state(10);
        step();
    });
    ASSERT_FALSE(r.stopped);
    EXPECT_TRUE(std::filesystem::is_empty("vdx/time"));
}

}  // namespace

namespace {

TEST_F(Tervik, SurfaceWaterAvailabilitySequence) {
    auto r = run([] {
        drive(0);
    });
    ASSERT_FALSE(r.stopped) << r.out;
    auto& v = tvkvar();
    auto& c = tvkctrl();
    c.DTSW = 0.1;
    v.KRV.FRAC(1) = 0.5f;    // entry 1 couples SVAT 1
    v.KRV.SPRDEM(1) = 1000.0f;
    // A gift far from given, of a land use that gives 1 m in 0.01 d: the
    // demand is the capacity, 3000 m3/d.
    lusetb().GISPLU(1) = 1.0f;
    lusetb().TIGISPLU(1) = 0.01f;
    v.QSPSWMAX(1) = 3000.0f;
    vdx1var().SPGIFT(1) = 1000.0f;
    double expected_avl[] = {-200.0, 0.0, 0.0};
    double expected_f[] = {1.0, 2.0 / 3.0, 0.0};
    for (int sub = 0; sub < 3; ++sub) {
        int ierr = 0;
        r = run([&] { TERVIK_DTSW_KVL(1, 1, ierr); });
        ASSERT_EQ(ierr, 0);
        if (sub == 0) {
            EXPECT_FLOAT_EQ(v.KRV.FRAC(1), -9999.0f);
        }
        EXPECT_NEAR(v.VSPSWDEM(1), -300.0, 1e-9);
        EXPECT_NEAR(v.FSPSWSUP(1), expected_f[sub], 1e-9) << sub;
        EXPECT_NEAR(v.VSPSWAVL(1), expected_avl[sub], 1e-9) << sub;
        EXPECT_NEAR(v.VSPSWSUP(1), 3000.0 * expected_f[sub], 1e-6) << sub;
    }
    // SVAT 2 has no surface-water entry: nothing is available.
    v.QSPSWMAX(2) = 100.0f;
    vdx1var().SPGIFT(2) = 1000.0f;
    int ierr = 0;
    run([&] { TERVIK_DTSW_KVL(1, 1, ierr); });
    EXPECT_EQ(v.FSPSWSUP(2), 0.0);
}

TEST_F(Tervik, NoFractionReceivedMeansUnlimitedSupply) {
    auto r = run([] {
        drive(0);
    });
    ASSERT_FALSE(r.stopped);
    auto& v = tvkvar();
    // Demands of 5000 m3/d: entry 1 couples SVAT 1, whose FRAC is still
    // -9999; entry 2 couples SVAT 3, whose coupling class is -1.
    lusetb().GISPLU(1) = 1.0f;
    lusetb().TIGISPLU(1) = 0.01f;
    for (int k : {1, 3}) {
        v.QSPSWMAX(k) = 5000.0f;
        vdx1var().SPGIFT(k) = 1000.0f;
    }
    int ierr = 0;
    run([&] { TERVIK_DTSW_KVL(1, 1, ierr); });
    EXPECT_NEAR(v.VSPSWAVL(1), static_cast<double>(-1.0e12f) + 5000.0 * tvkctrl().DTSW, 1.0);
    EXPECT_EQ(v.FSPSWSUP(1), 1.0);
    EXPECT_EQ(v.FSPSWSUP(3), 0.0);
}

// Without the surface-water model every demand is supplied in full, here
// that of the last SVAT, the only one with a capacity.
TEST_F(Tervik, LastSvatsSurfaceWaterDemandIsSuppliedWithoutTheSurfaceWaterModel) {
    auto r = run([] {
        drive(0);
    });
    ASSERT_FALSE(r.stopped);
    auto& v = tvkvar();
    tvkctrl().TERVIK_OPT = 1;
    lusetb().GISPLU(1) = 1.0f;
    lusetb().TIGISPLU(1) = 0.01f;
    v.QSPSWMAX(3) = 5000.0f;
    vdx1var().SPGIFT(3) = 1000.0f;
    int ierr = 0;
    run([&] { TERVIK_DTSW_KVL(1, 1, ierr); });
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(v.QSPSWDTSW(3), 5000.0);
    EXPECT_EQ(v.VSPSWSUP(3), 5000.0);
    EXPECT_EQ(v.FSPSWSUP(3), 1.0);
    EXPECT_EQ(v.VSPSWSUP(1), 0.0);
}

}  // namespace

namespace {

TEST_F(Tervik, GroundwaterSprinklingNeedsACouplingRecord) {
    auto r = run([] { drive(0); });
    ASSERT_FALSE(r.stopped);
    auto& v = tvkvar();
    v.NUK = 3;
    // SVAT 1 takes from its own cell in layer 2 (record 2 exists); SVAT 2
    // has a capacity too small to count; SVAT 3 asks for layer 3 of SVAT 1,
    // beyond the largest layer.
    v.QSPGWMAX(1) = 2.0e-4f;
    v.SPGWLAY(1) = 2;
    v.SPGWSVAT(1) = 1;
    v.QSPGWMAX(2) = 5.0e-5f;
    v.QSPGWMAX(3) = 2.0e-4f;
    v.SPGWLAY(3) = 3;
    v.SPGWSVAT(3) = 1;
    int ierr = 0;
    r = run([&] { CHECK_GW_SPRINKLING(ierr); });
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(r.out.find("gw sprinkling of k=         1"), std::string::npos);
    EXPECT_EQ(r.out.find("gw sprinkling of k=         2"), std::string::npos);
    EXPECT_NE(r.out.find("Missing grv2svat-mapping for gw sprinkling of k=         3"), std::string::npos);
    EXPECT_NE(r.out.find(" Terminal error"), std::string::npos);
    v.SPGWLAY(3) = 1;
    r = run([&] { CHECK_GW_SPRINKLING(ierr); });
    EXPECT_EQ(ierr, 0);
}

}  // namespace

namespace {

TEST_F(Tervik, StepEndsAcrossTheYearEnd) {
    put("para_sim.inp", "iybg = 2001\ntdbg = 364\ndtgw = 0.25\ndtsw = 0.25\nsave&restore_opt = 1\n" + db_key);
    std::string m;
    for (int d = 360; d <= 364; ++d) m += mete_line(d, 2001, 1.0f);
    for (int d = 0; d <= 3; ++d) m += mete_line(d, 2002, 2.0f);
    put("mete_svat.inp", m);
    struct Expect {
        int nstepday, ihour, iyearout, imonth, idaymon;
        bool dayend;
    } expect[] = {{1, 6, 2001, 12, 31, false},
                  {2, 12, 2001, 12, 31, false},
                  {3, 18, 2001, 12, 31, false},
                  {4, 24, 2001, 12, 31, true},  // 1 January 00:00 is dated 31 December, hour 24
                  {1, 6, 2002, 1, 1, false}};
    auto r = run([&] {
        drive(0);
        equilibrium_state(10);
        for (const auto& e : expect) {
            step(0.25);
            const auto& c = tvkctrl();
            EXPECT_EQ(c.NSTEPDAY, e.nstepday);
            EXPECT_EQ(c.IHOUR, e.ihour);
            EXPECT_EQ(c.IYEAROUT, e.iyearout);
            EXPECT_EQ(c.IMONTH, e.imonth);
            EXPECT_EQ(c.IDAYMON, e.idaymon);
            EXPECT_EQ(c.LDAYEND, e.dayend);
        }
    });
    ASSERT_FALSE(r.stopped) << r.out;
    EXPECT_DOUBLE_EQ(tvkctrl().TIAC, 365.25);
    EXPECT_EQ(tvkctrl().IYEAR, 2002);
    EXPECT_NEAR(metevar().METESTCUR[PREC](1), 0.002, 1e-9);  // the 2002 record
}

}  // namespace

namespace {

// A month of daily steps driven as the coupled run drives the model, with
// the flow model's heads held at the starting level: ten wet days, then a
// dry spell with a high evaporation demand. Rain enters the columns and
// reaches the flow model, the dry spell draws water up, every step of
// every SVAT closes its balance, and the period records written by task 42
// hold the day's rain.
TEST_F(Tervik, DailyStepsCarryRainIntoTheColumnsAndTheFlowModel) {
    physical_soil();
    put("para_sim.inp", std::string("iybg = 2001\ntdbg = 0\ndtgw = 1.0\ndtsw = 0.25\ntervik_opt = 0\n"
                                    "outputperiod_opt = 0\nsvat_per_csv = 1\nsvat_per_bal_csv = 1\n") +
                            db_key);
    put("sel_svat_csv.inp", "         1\n");
    // Grass that transpires between the usual pressure heads (m) and rates
    // (mm/d), without sprinkling.
    {
        const int w[32] = {6, 3, 3, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 6, 6, 6,
                           8, 8, 8, 8, 8, 8, 6, 8, 8, 8, 8, 8, 8, 8, 8};
        std::vector<std::string> f(32, "0.");
        f[0] = "1";
        f[1] = f[2] = "1.";
        f[3] = "-0.1";
        f[4] = "-0.25";
        f[5] = "-2.";
        f[6] = "-8.";
        f[7] = "-80.";
        f[8] = "5.";
        f[9] = "1.";
        f[23] = "0";
        std::string l = "     1 grass              ";
        for (int i = 0; i < 32; ++i)
            l += std::string(static_cast<std::size_t>(std::max(0, w[i] - static_cast<int>(f[static_cast<std::size_t>(i)].size()))), ' ') +
                 f[static_cast<std::size_t>(i)];
        put("luse_svat.inp", l + "\n");
    }
    every_svat_on_layer_1();
    wet_then_dry_mete();
    constexpr int kDays = 30;
    std::vector<double> unsa(kDays + 1, 0.0), inf(kDays + 1, 0.0), worst(kDays + 1, 0.0);
    auto r = run([&] {
        drive(0);
        equilibrium_state(3);
        auto& t = tvkvar();
        auto& x = vdx1var();
        for (int day = 1; day <= kDays; ++day) {
            drive(101, 0, 1.0);
            drive(102);
            outer_iterations(3);
            // What the flow model receives from SVAT 1 (its layer-1 record).
            unsa[day] = t.GRV.QUNSA(1);
            step_end();
            inf[day] = x.QINFDTGW(1);
            for (int k = 1; k <= t.NUK; ++k)
                if (x.ISVACT(k) > 0) worst[day] = std::max(worst[day], std::fabs(static_cast<double>(x.VCRDTGW(k))));
        }
    });
    ASSERT_FALSE(r.stopped) << r.out;
    for (int day = 1; day <= kDays; ++day) EXPECT_LT(worst[day], 1e-5) << "balance of day " << day;
    // Wet days: infiltration and recharge of the flow model.
    EXPECT_GT(inf[3], 0.0);
    EXPECT_GT(unsa[5], 0.0);
    // Late in the dry spell: nothing infiltrates and the column draws water
    // from the groundwater.
    EXPECT_EQ(inf[kDays], 0.0);
    EXPECT_LT(unsa[kDays], 0.0);
    // One period record per day for SVAT 1: rain 10 mm on the wet days, none
    // on the dry ones, and a closed balance.
    const auto lines = vesk_test::read_lines("vdx/csv/svat_per_0000000001.csv");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDays + 1));
    auto field = [&](int day, int col) {
        std::string l = lines[static_cast<std::size_t>(day)];
        for (int i = 0; i < col; ++i) l = l.substr(l.find(',') + 1);
        return std::stod(l.substr(0, l.find(',')));
    };
    EXPECT_EQ(static_cast<int>(field(3, 0)), 1);
    EXPECT_NEAR(field(3, 4), 10.0, 0.01);
    EXPECT_NEAR(field(kDays, 4), 0.0, 0.01);
    EXPECT_NEAR(field(kDays, 16), 0.0, 0.01);
}

}  // namespace

namespace {

// Sprinkling of a dry root zone over one step of four sub-steps: from
// groundwater at the step's rate from the first sub-step on, booked as an
// abstraction of the source cell; from surface water one sub-step behind
// its decision. Either way the gift still to give counts down.
TEST_F(Tervik, SprinklingFromGroundwaterOrSurfaceWater) {
    put("para_sim.inp", "iybg = 2001\ntdbg = 0\ndtgw = 1.0\ndtsw = 0.25\n" + db_key);
    struct Case {
        const char* what;
        float gwmax, swmax;
        double pgw, psw, gift;
        float crit = -0.01f;  // below 0 a pressure head of box 1, above 0 a dry ratio of the transpiration
        float dry = 0.2f;     // the dry ratio of the transpiration
    } cases[] = {{"groundwater", 1.0f, 0.0f, 0.01, 0.0, 0.01},
                 {"surface water", 0.0f, 1.0f, 0.0, 0.0075, 0.0125},
                 {"groundwater, by the dry ratio", 1.0f, 0.0f, 0.01, 0.0, 0.01, 0.5f},
                 {"no gift, the dry ratio above its criterion", 1.0f, 0.0f, 0.0, 0.0, 0.0, 0.5f, 0.8f}};
    for (const auto& cs : cases) {
        tervik_protocol_reset();
        open_log();
        auto r = run([&] {
            drive(0);
            equilibrium_state(3);
            // Land use 1 sprinkles 20 mm in half a day, at most every five
            // days, all year, when box 1 is drier than -0.01 m (or the dry
            // ratio of the transpiration below 0.5).
            auto& l = lusetb();
            l.SPCRITLU(1) = cs.crit;
            vdx1var().TRELDRY_DTSW(1) = cs.dry;
            l.GISPLU(1) = 0.02f;
            l.TIGISPLU(1) = 0.5f;
            l.DTMINSPLU(1) = 5.0f;
            l.DYBGSPLU(1) = 0.0f;
            l.DYEDSPLU(1) = 365.0f;
            auto& t = tvkvar();
            t.QSPGWMAX(1) = cs.gwmax;
            t.QSPSWMAX(1) = cs.swmax;
            t.SPGWSVAT(1) = 1;
            t.SPGWLAY(1) = 1;
            vdx1var().TSPRK(1) = -10.0f;  // the last gift long ago
            drive(101, 0, 1.0);
            if (cs.gift == 0.0) {
                EXPECT_EQ(t.QSPGWDTGW(1), 0.0) << cs.what;
                EXPECT_EQ(vdx1var().SPGIFT(1), 0.0f) << cs.what;
                return;
            }
            // 1 m3/d on 100 m2, the capacity being the tightest bound.
            EXPECT_NEAR(t.QSPGWDTGW(1), cs.gwmax, 1e-9) << cs.what;
            EXPECT_NEAR(t.QSPGWLAY(1, 1), cs.gwmax, 1e-9) << cs.what;
            EXPECT_NEAR(vdx1var().SPGIFT(1), 0.02f, 1e-7) << cs.what;
            drive(102);
            const auto& x = vdx1var();
            EXPECT_NEAR(x.PGWDTGW(1), cs.pgw, 1e-7) << cs.what;
            EXPECT_NEAR(x.PSWDTGW(1), cs.psw, 1e-7) << cs.what;
            EXPECT_NEAR(x.SPGIFT(1), cs.gift, 1e-7) << cs.what;
            EXPECT_NEAR(x.QSPGWDTGW(1), cs.gwmax / 100.0, 1e-7) << cs.what;
            // The sprinkled water reaches the canopy with the rain.
            EXPECT_NEAR(x.PGROSSDTGW(1) - x.PMDTGW(1), cs.pgw + cs.psw, 1e-7) << cs.what;
            // The next step books the rest of the gift on the source cell
            // afresh: the last step's abstraction is gone from it.
            outer_iterations(2);
            step_end();
            drive(101, 0, 1.0);
            EXPECT_NEAR(t.QSPGWLAY(1, 1), t.QSPGWDTGW(1), 1e-9) << cs.what;
            EXPECT_NEAR(t.QSPGWDTGW(1), cs.gwmax > 0.0f ? 0.01 * 100.0 : 0.0, 1e-9) << cs.what;
        });
        ASSERT_FALSE(r.stopped) << cs.what << r.out;
    }
}

// Groundwater sprinkling books the tightest of three rates: the capacity of
// the well, the gift spread over the step and the gift at its own rate of
// application. In half-day steps the gift of 20 mm on 100 m2 over the step
// is 4 m3/d.
TEST_F(Tervik, GroundwaterSprinklingTakesTheTightestRate) {
    put("para_sim.inp", "iybg = 2001\ntdbg = 0\ndtgw = 0.5\ndtsw = 0.25\n" + db_key);
    struct Case {
        const char* what;
        float gwmax, duration;
        double rate;
    } cases[] = {{"the gift over the step", 10.0f, 0.25f, 0.02 * 100.0 / 0.5},
                 {"the rate of application", 10.0f, 1.0f, 0.02 * 100.0 / 1.0},
                 {"the capacity", 1.5f, 0.25f, 1.5}};
    for (const auto& cs : cases) {
        tervik_protocol_reset();
        open_log();
        auto r = run([&] {
            drive(0);
            equilibrium_state(3);
            auto& l = lusetb();
            l.SPCRITLU(1) = -0.01f;
            l.GISPLU(1) = 0.02f;
            l.TIGISPLU(1) = cs.duration;
            l.DTMINSPLU(1) = 5.0f;
            l.DYBGSPLU(1) = 0.0f;
            l.DYEDSPLU(1) = 365.0f;
            auto& t = tvkvar();
            t.QSPGWMAX(1) = cs.gwmax;
            t.QSPSWMAX(1) = 0.0f;
            t.SPGWSVAT(1) = 1;
            t.SPGWLAY(1) = 1;
            vdx1var().TSPRK(1) = -10.0f;
            drive(101, 0, 0.5);
            EXPECT_NEAR(vdx1var().SPGIFT(1), 0.02f, 1e-7) << cs.what;
            EXPECT_NEAR(t.QSPGWDTGW(1), cs.rate, 1e-6) << cs.what;
            EXPECT_NEAR(t.QSPGWLAY(1, 1), cs.rate, 1e-6) << cs.what;
        });
        ASSERT_FALSE(r.stopped) << cs.what << r.out;
    }
}

// A sub-step that fails ends the step's sub-steps: a growing crop on SVAT 1
// without the post-processor's soil profile stops the first one.
TEST_F(Tervik, FailingSubStepEndsTheLoop) {
    put("para_sim.inp", "iybg = 2001\ntdbg = 0\ndtgw = 1.0\ndtsw = 0.25\n" + db_key);
    auto r = run([&] {
        drive(0);
        equilibrium_state(3);
        crop_test::set_crop_units({}, {1, 0, 0});
        crop_test::kvar(kvar_no::in_crop_period).set_l(1, true);
        vdx1var().IVGKIND(1) = 2;
        drive(101, 0, 1.0);
        drive(102);
    });
    cropside() = CROPSIDE_T{};
    crop_test::clear_crop_units();
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(r.out.find("No soil profile or crop slot for the crop model"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Vadorex_dtsw_begin"), std::string::npos);
    EXPECT_EQ(r.out.find("Vadorex_dtsw_end"), std::string::npos);
    EXPECT_EQ(vdx1var().PMDTGW(1), vdx1var().PSV(1));  // one sub-step's rain only, not yet a mean
}

// The flow model's river and drain fluxes of a step become the drainage
// volumes and the drainage flux of the SVAT of each layer-1 record; a
// record of another layer adds nothing, and the fluxes are marked as used.
TEST_F(Tervik, DrainageVolumesFromTheFlowModel) {
    auto r = run([&] {
        drive(0);
        equilibrium_state(3);
        step(0.5);
        auto& t = tvkvar();
        auto& x = vdx1var();
        drive(101, 0, 0.5);
        drive(102);
        drive(2, 1);
        drive(3, 1);
        for (int sy = 1; sy <= 5; ++sy) {
            t.GRV.QRIV(1, sy) = sy == 1 ? -0.002f : (sy == 2 ? 0.001f : 0.0f);
            t.GRV.SRIV(1, sy) = sy <= 2 ? 0.5f + 0.1f * sy : -9999.0f;
            t.GRV.QRIV(2, sy) = -1.0f;  // layer 2
        }
        const float qgrvf = x.QGRVF(1);
        drive(4);
        EXPECT_TRUE(t.DRNVOLSET);  // the drainage sums take volumes from now on
        // 100 m2 and a step of half a day: the flow model hands the step's
        // mean flux per area (m/d), which the SVAT takes as the rate it is
        // (volumes in m3/d, the drainage flux in m/d), whatever the step's
        // length.
        EXPECT_NEAR(t.DRNVOLOUT(1, 1, 1), -0.002 * 100.0, 1e-6);
        EXPECT_EQ(t.DRNVOLIN(1, 1, 1), 0.0);
        EXPECT_NEAR(t.DRNVOLIN(1, 2, 1), 0.001 * 100.0, 1e-6);
        EXPECT_EQ(t.DRNVOLOUT(1, 2, 1), 0.0);
        EXPECT_EQ(t.DRNVOLOUT(1, 3, 1), 0.0);
        EXPECT_NEAR(x.QDRDTGW(1), -0.001, 1e-7);
        EXPECT_NEAR(x.QGRVF(1), qgrvf + 0.001f, 1e-6);
        EXPECT_FLOAT_EQ(x.HSW(1), 0.7f);  // the last system with a level
        EXPECT_FLOAT_EQ(t.GRV.QRIV(1, 1), -9999.0f);
    });
    ASSERT_FALSE(r.stopped) << r.out;
    EXPECT_NE(r.out.find(" Drainage volumes from GRAVLON are available"), std::string::npos);
}

}  // namespace

namespace {

// The resistance between the flow model's head and the ponding of an
// inundated SVAT, set at each step start from the SVAT's infiltration,
// exfiltration and additional resistances.
TEST_F(Tervik, InundationResistanceAtTheStepStart) {
    struct Case {
        const char* what;
        float hgw, hgwgrvf, cin, cex, cadd, expect;
    } cases[] = {{"groundwater below the surface", 0.9f, 0.8f, 5.0f, 7.0f, 2.0f, -9999.0f},
                 {"infiltrating", 1.2f, 1.1f, 5.0f, 7.0f, -9999.0f, 5.0f},
                 {"exfiltrating, plus the additional one", 1.2f, 1.3f, 5.0f, 7.0f, 2.0f, 9.0f},
                 {"no own resistance: the additional one", 1.2f, 1.1f, -9999.0f, 7.0f, 2.0f, 2.0f}};
    for (const auto& cs : cases) {
        tervik_protocol_reset();
        open_log();
        float got = 0.0f;
        auto r = run([&] {
            drive(0);
            equilibrium_state(3);
            auto& x = vdx1var();
            x.HGW(1) = cs.hgw;  // the surface lies at 1 m
            x.HGWGRVF(1) = cs.hgwgrvf;
            x.CTOP_DN(1) = cs.cin;
            x.CTOP_UP(1) = cs.cex;
            x.CTOP_ADD(1) = cs.cadd;
            drive(101, 0, 0.5);
            got = x.RGWPD(1);
        });
        ASSERT_FALSE(r.stopped) << cs.what << r.out;
        EXPECT_FLOAT_EQ(got, cs.expect) << cs.what;
    }
}

}  // namespace

namespace {

// Without the flow model (tervik_opt 1) the steps run on the step length
// of para_sim.inp, no layer takes abstractions, and the rain infiltrates.
TEST_F(Tervik, StandAloneStepsWithoutTheFlowModel) {
    put("para_sim.inp", "iybg = 2001\ntdbg = 0\ndtgw = 1.0\ndtsw = 0.25\ntervik_opt = 1\n" + db_key);
    physical_soil();
    auto r = run([&] {
        drive(0);
        equilibrium_state(3);
        for (int s = 0; s < 3; ++s) step(0.3);  // the step length given is not read
    });
    ASSERT_FALSE(r.stopped) << r.out;
    EXPECT_DOUBLE_EQ(tvkctrl().TIAC, 3.0);
    EXPECT_EQ(vdx1var().QSPGWDTGW(1), 0.0f);
    EXPECT_GT(vdx1var().QINFDTGW(1), 0.0f);
}

}  // namespace

namespace {

// A column that starts from init_svat.inp in equilibrium with the flow
// model's head and gets neither rain nor evaporation keeps its level, its
// storage and hands the flow model nothing, step after step, and the first
// step's balance closes like every other: the start leaves the column total
// the step starts from in place. The soil's steady flux vanishes in
// equilibrium; with one that drains the root zone there (physical_soil) the
// column dries by that flux, as it should.
TEST_F(Tervik, EquilibriumStartWithoutForcingStaysStill) {
    equilibrium_soil();
    put("para_sim.inp",
        std::string("iybg = 2001\ntdbg = 0\ndtgw = 1.0\ndtsw = 0.25\ntervik_opt = 0\n") + db_key);
    every_svat_on_layer_1();
    steady_mete(0.0f, 0.0f);
    constexpr int kSteps = 8;
    std::vector<std::vector<double>> level(kSteps + 1), storage(kSteps + 1), unsa(kSteps + 1), vcr(kSteps + 1);
    auto r = run([&] {
        drive(0);
        auto& t = tvkvar();
        auto& x = vdx1var();
        heads_below_surface(0.3f);
        for (int s = 1; s <= kSteps; ++s) {
            drive(101, 0, 1.0);
            // The start state, which task 101 of the first step sets.
            if (s == 1) {
                for (int k = 1; k <= t.NUK; ++k) {
                    double sum = 0.0;
                    for (int b = 1; b <= unsatb().NBOX; ++b) sum += x.SSD(b, k);
                    storage[0].push_back(sum);
                }
            }
            drive(102);
            outer_iterations(3);
            for (int n = 1; n <= t.NGRVREC; ++n) unsa[s].push_back(t.GRV.QUNSA(n));
            step_end();
            for (int k = 1; k <= t.NUK; ++k) {
                level[s].push_back(x.HGW(k));
                double sum = 0.0;
                for (int b = 1; b <= unsatb().NBOX; ++b) sum += x.SSD(b, k);
                storage[s].push_back(sum);
                vcr[s].push_back(x.VCRDTGW(k));
            }
        }
    });
    ASSERT_FALSE(r.stopped) << r.out;
    EXPECT_TRUE(tvkctrl().LINITDONE);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(level[1][k], 1.0 - 0.3, 1e-5);  // surface at 1 m
        EXPECT_LT(storage[1][k], 0.0);
        EXPECT_NEAR(storage[1][k], storage[0][k], 1e-6);
        for (int s = 1; s <= kSteps; ++s) {
            EXPECT_NEAR(level[s][k], level[1][k], 1e-5) << "step " << s;
            EXPECT_NEAR(storage[s][k], storage[1][k], 1e-6) << "step " << s;
            EXPECT_NEAR(vcr[s][k], 0.0, 1e-6) << "step " << s;
            EXPECT_NEAR(unsa[s][k], 0.0, 1e-4) << "step " << s;
        }
    }
}

}  // namespace

namespace {

// A bare wet column under rain and a small evaporation demand: the lowest
// admissible root-zone storage lies below what the root zone holds, so the
// bare-soil evaporation of the step stays as the top system computed it,
// leaves the column, and the balance closes.
TEST_F(Tervik, BareSoilEvaporationLeavesAWetColumn) {
    equilibrium_soil();
    put("para_sim.inp",
        std::string("iybg = 2001\ntdbg = 0\ndtgw = 1.0\ndtsw = 1.0\ntervik_opt = 0\n") + db_key);
    every_svat_on_layer_1();
    steady_mete(4.0f, 0.5f);
    constexpr int kSteps = 3;
    std::vector<double> ebs_top(kSteps + 1), ebs(kSteps + 1), recharge(kSteps + 1), vcr(kSteps + 1);
    auto r = run([&] {
        drive(0);
        auto& x = vdx1var();
        heads_below_surface(0.8f);
        for (int s = 1; s <= kSteps; ++s) {
            drive(101, 0, 1.0);
            drive(102);
            ebs_top[s] = x.EBSDTSW(1);
            ebs[s] = x.EBSDTGW(1);
            outer_iterations(3);
            recharge[s] = x.RECHASL(1);
            step_end();
            vcr[s] = x.VCRDTGW(1);
        }
    });
    ASSERT_FALSE(r.stopped) << r.out;
    for (int s = 1; s <= kSteps; ++s) {
        SCOPED_TRACE(s);
        EXPECT_GT(ebs_top[s], 0.0);
        EXPECT_NEAR(ebs[s], ebs_top[s], 1e-9);
        // Rain 4 mm in, the evaporation out.
        EXPECT_NEAR(recharge[s], 0.004 - ebs[s], 1e-7);
        EXPECT_NEAR(vcr[s], 0.0, 1e-6);
    }
}

}  // namespace

namespace {

// Everything of the columns that a step carries to the next or hands out:
// the state, the step's fluxes, the period sums and what the flow model
// receives, as raw bit patterns so that the comparison is exact.
// Each value with its name, so that a difference says where it lies.
struct ColumnBits {
    std::vector<std::uint64_t> bits;
    std::vector<std::string> names;
    bool operator==(const ColumnBits& o) const { return bits == o.bits; }
};

// The names of the values that differ between A and B.
std::string column_diff(const ColumnBits& a, const ColumnBits& b) {
    std::string r;
    for (std::size_t i = 0; i < a.bits.size() && i < b.bits.size(); ++i)
        if (a.bits[i] != b.bits[i] && r.find(a.names[i]) == std::string::npos) r += a.names[i] + " ";
    return r;
}

// STEP_VALUES adds what a step computes afresh (its fluxes, sums and what
// the flow model receives) to the state the steps carry; EXTENDED the state
// the extended save keeps, which the plain restore rebuilds its own way.
ColumnBits column_bits(bool step_values = true, bool extended = true) {
    const auto& t = tvkvar();
    const auto& x = vdx1var();
    ColumnBits c;
    auto& r = c.bits;
    const char* name = "";
    auto f = [&](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        r.push_back(b);
        c.names.emplace_back(name);
    };
    auto d = [&](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        r.push_back(b);
        c.names.emplace_back(name);
    };
    auto i = [&](int v) {
        r.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)));
        c.names.emplace_back(name);
    };
    for (int k = 1; k <= t.NUK; ++k) {
#define COLBITS_R(n, ...) name = #n; f(x.n(k));
#define COLBITS_I(n, ...) name = #n; i(x.n(k));
#define COLBITS_D(n, ...) name = #n; d(x.n(k));
#define COLBITS_B(n, ...) \
    name = #n; for (int b = 1; b <= unsatb().NBOX; ++b) f(x.n(b, k));
        VDX1_G1_REAL(COLBITS_R)
        VDX1_G1_INT(COLBITS_I)
        VDX1_G1_BOX(COLBITS_B)
        VDX1_SAVST_REAL(COLBITS_R)
        VDX1_SAVST_INT(COLBITS_I)
        VDX1_SAVST_BOX(COLBITS_B)
        if (extended) {
            VDX1_SAVEXT_REAL(COLBITS_R)
        }
        if (!step_values) continue;
        VDX1_STEP_REAL(COLBITS_R)
        VDX1_STEP_DBL(COLBITS_D)
        VDX1_G2_DBL(COLBITS_D)
#undef COLBITS_R
#undef COLBITS_I
#undef COLBITS_D
#undef COLBITS_B
        name = "VSPSWSUP";
        d(t.VSPSWSUP(k));
    }
    for (int n = 1; n <= t.NGRVREC && step_values; ++n) {
        name = "QUNSA";
        f(t.GRV.QUNSA(n));
        name = "SC1 of the record";
        f(t.GRV.SC1(n));
    }
    return c;
}

// Every file the model wrote in its output folder, by name; its logs aside,
// which tell what the run did (the restore and the days computed twice
// among it) and are opened once per process.
std::map<std::string, std::string> model_files() {
    fio::flush_all();
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator("vdx")) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name == "info_sim.out" || name == "info_sgwln.out" || name == "info_svgwln.out")
            continue;
        files[e.path().generic_string()] = vesk_test::read_file(e.path());
    }
    return files;
}

// Rain for ten days, then a dry spell: the save falls in the wet days and
// the repeated steps carry the columns into the dry ones.
TEST_F(Tervik, RepeatedStepsGiveTheColumnsAndOutputsOfARunWithoutTheRepeat) {
    physical_soil();
    // With the post-processor on, the soil units are read from its files.
    for (const auto& e : std::filesystem::recursive_directory_iterator("db"))
        if (e.path().filename() == "unsa_svat.bda")
            std::filesystem::copy_file(e.path(), e.path().parent_path() / "unsa_post.bda");
    every_svat_on_layer_1();
    wet_then_dry_mete();
    constexpr int kDays = 14, kSave = 8, kRepeat = 3;
    // The post-processor sees every hand-off: its task, time and the length
    // of the interval it is handed.
    struct Call {
        int task;
        float time, length;
    };
    std::vector<Call> calls;
    postvdxside().postvdx = [&](int task, int, float time, float, int, int, int, int, int, int, bool, float,
                                int& ierr) {
        calls.push_back({task, time, postvdxin().DTPVDX});
        ierr = 0;
    };
    struct Unhook {
        ~Unhook() { postvdxside() = POSTVDXSIDE{}; }
    } unhook;
    // The csv records of every SVAT.
    put("sel_svat_csv.inp", "         1\n         2\n         3\n");
    for (int option : {1, 2}) {
        SCOPED_TRACE(option);
        put("para_sim.inp", "iybg = 2001\ntdbg = 0\ndtgw = 1.0\ndtsw = 0.25\ntervik_opt = 0\nsvat2gw_dtgw = 1\n"
                            "postvdx_opt = 1\nsvat_dtgw_csv = 1\nsave&restore_opt = " + std::to_string(option) + "\n" +
                            db_key);
        // One simulation; with REPEAT the steps after the save are computed,
        // thrown away and computed again.
        std::string restored = "not restored";
        auto simulate = [&](bool repeat, std::vector<ColumnBits>& days) {
            tervik_protocol_reset();
            days.assign(kDays + 1, {});
            auto r = run([&] {
                drive(0);
                equilibrium_state(3);
                auto day = [&] {
                    drive(101, 0, 1.0);
                    drive(102);
                    outer_iterations(3);
                    step_end();
                };
                for (int s = 1; s <= kDays; ++s) {
                    day();
                    days[static_cast<std::size_t>(s)] = column_bits();
                    if (repeat && s == kSave) {
                        int ierr = 0;
                        const ColumnBits at_save = column_bits(false, option == 2);
                        TERVIK_SAVE(ierr);
                        ASSERT_EQ(ierr, 0);
                        for (int j = 0; j < kRepeat; ++j) day();
                        drive(-1);
                        ASSERT_EQ(tvkctrl().NSTEPGW, kSave);
                        restored = column_diff(column_bits(false, option == 2), at_save);
                    }
                }
                drive(5);
            });
            ASSERT_FALSE(r.stopped) << r.message << r.out;
        };
        std::vector<ColumnBits> plain, repeated;
        calls.clear();
        simulate(false, plain);
        const std::vector<Call> calls_plain = calls;
        calls.clear();
        const std::string db_plain = get("vdx/bda/svat2gw_dtgw.bda"), tim_plain = get("vdx/bda/svat2gw_dtgw.tim");
        const std::string end_plain = get("vdx/init/init_svat.out");
        const std::map<std::string, std::string> files_plain = model_files();
        simulate(true, repeated);
        ASSERT_FALSE(db_plain.empty());
        // The restore puts the columns back as they were saved.
        EXPECT_EQ(restored, "");
        for (int s = 1; s <= kDays; ++s)
            EXPECT_EQ(column_diff(plain[static_cast<std::size_t>(s)], repeated[static_cast<std::size_t>(s)]), "")
                << "day " << s;
        EXPECT_EQ(get("vdx/bda/svat2gw_dtgw.bda"), db_plain);
        EXPECT_EQ(get("vdx/bda/svat2gw_dtgw.tim"), tim_plain);
        EXPECT_EQ(get("vdx/init/init_svat.out"), end_plain);
        // So does every other file the model wrote, its csv records among
        // them: nothing of the thrown-away days stays in any.
        const std::map<std::string, std::string> files_repeated = model_files();
        ASSERT_GT(files_plain.count("vdx/csv/svat_dtgw_0000000001.csv"), 0u);
        EXPECT_EQ(files_repeated.size(), files_plain.size());
        for (const auto& [name, text] : files_plain) {
            const auto it = files_repeated.find(name);
            ASSERT_NE(it, files_repeated.end()) << name;
            EXPECT_TRUE(it->second == text) << name << " differs from the run without the repeat";
        }
        // The repeated days really changed the columns before the restore.
        EXPECT_FALSE(plain[kSave] == plain[kSave + kRepeat]);
        // Set-up and first interval at the start, one interval a day, the
        // finish; the repeat adds the restore and the thrown-away days, and
        // every interval after the restore is measured from the restored
        // time.
        ASSERT_EQ(calls_plain.size(), static_cast<std::size_t>(kDays + 3));
        EXPECT_EQ(calls_plain.front().task, 1);
        EXPECT_EQ(calls_plain.back().task, 3);
        ASSERT_EQ(calls.size(), calls_plain.size() + kRepeat + 1);
        const std::size_t at = 2 + kSave + kRepeat;  // the restore's call
        EXPECT_EQ(calls[at].task, -1);
        EXPECT_EQ(calls[at].time, static_cast<float>(kSave));
        for (std::size_t i = 0; i < calls_plain.size(); ++i) {
            const Call& a = calls_plain[i];
            const Call& b = calls[i < at - kRepeat ? i : i + kRepeat + 1];
            EXPECT_EQ(a.task, b.task) << i;
            EXPECT_EQ(a.time, b.time) << i;
            if (a.task == 2 && i >= 2) {
                EXPECT_EQ(a.length, 1.0f) << i;
                EXPECT_EQ(b.length, 1.0f) << i;
            }
        }
    }
}

// What a step leaves in its sums, its recharge and its drainage flux
// reaches no later step: each step starts them where it first fills them.
// Other values put into them between the steps, different in every column,
// give the columns and the fluxes handed to the flow model of a run without
// them, bit for bit.
TEST_F(Tervik, LeftoverStepSumsReachNoLaterStep) {
    physical_soil();
    put("para_sim.inp", "iybg = 2001\ntdbg = 0\ndtgw = 1.0\ndtsw = 0.25\ntervik_opt = 0\n" + db_key);
    every_svat_on_layer_1();
    wet_then_dry_mete();
    constexpr int kDays = 12;
    auto simulate = [&](bool leftovers, std::vector<ColumnBits>& days) {
        tervik_protocol_reset();
        days.assign(kDays + 1, {});
        auto r = run([&] {
            drive(0);
            equilibrium_state(3);
            auto& x = vdx1var();
            for (int s = 1; s <= kDays; ++s) {
                for (int k = 1; k <= tvkvar().NUK && leftovers; ++k)
                    for (auto* a : {&x.RECHASL,    &x.QDRDTGW,   &x.PMDTGW,     &x.PGWDTGW,    &x.PSWDTGW,
                                    &x.PGROSSDTGW, &x.PNETDTGW,  &x.ESPDTGW,    &x.EICDTGW,    &x.EPDDTGW,
                                    &x.ETREFDTGW,  &x.TPOTDTGW,  &x.TACTDTGW,   &x.TREL,       &x.TRELDRY,
                                    &x.TRELWET,    &x.TRELSALT,  &x.EBSPOTDTGW, &x.EBSDTGW,    &x.HGDTGW,
                                    &x.QINFDTGW,   &x.QINFCCDTGW})
                        (*a)(k) = 1000.0f + static_cast<float>(k);
                drive(101, 0, 1.0);
                drive(102);
                outer_iterations(3);
                step_end();
                days[static_cast<std::size_t>(s)] = column_bits();
            }
            drive(5);
        });
        ASSERT_FALSE(r.stopped) << r.message << r.out;
    };
    std::vector<ColumnBits> plain, leftovers;
    simulate(false, plain);
    simulate(true, leftovers);
    for (int s = 1; s <= kDays; ++s)
        EXPECT_EQ(column_diff(plain[static_cast<std::size_t>(s)], leftovers[static_cast<std::size_t>(s)]), "")
            << "day " << s;
    // The columns took up rain and handed recharge to the flow model.
    EXPECT_FALSE(plain[1] == plain[kDays]);
}

}  // namespace

namespace {

// A kept head above the top of the depth table cannot be placed in it: the
// restore stops with the SVAT's numbers rather than read outside the table.
TEST_F(Tervik, RestoredHeadOutsideTheDepthTableStops) {
    auto r = run([&] {
        drive(0);
        equilibrium_state(10);
        step();
        int ierr = 0;
        TERVIK_SAVE(ierr);
        ASSERT_EQ(ierr, 0);
        auto& x = vdx1var();
        x.SAV.HGWGRVF(1) = x.SURFLSV(1) + 2000.0f;
        step();
        drive(-1);
    });
    EXPECT_EQ(r.status, 9);
    const std::string l = get("vdx/info/info_sim.out");
    EXPECT_NE(l.find(" Gravlon head out of range after restore:"), std::string::npos);
    EXPECT_NE(l.find("- SVAT unit                   :         1"), std::string::npos);
    EXPECT_NE(l.find("- gravlon head       (m bss)  :  -0.200000E+04"), std::string::npos) << l;
}

}  // namespace

namespace {

// The surface water the surface-water model grants reaches the SVATs whose
// groundwater link is layer 1 or a layer-0 record; an SVAT held at a fixed
// pressure head (layer -1) draws none.
TEST_F(Tervik, GrantedSurfaceWaterReachesLayer0And1Svats) {
    put("plot2lsw.csv", "svat,lsw\n1,100\n2,200\n3,300\n");
    auto r = run([] { drive(0); });
    ASSERT_FALSE(r.stopped) << r.out;
    auto& v = tvkvar();
    ASSERT_EQ(v.NLSWK, 3);
    for (int j = 1; j <= 3; ++j) {
        ASSERT_EQ(v.KRV.REC(j), j);
        v.KRV.FRAC(j) = 0.5f;
        v.KRV.SPRDEM(j) = 1000.0f * static_cast<float>(j);
    }
    int ierr = 0;
    r = run([&] { TERVIK_DTSW_KVL(1, 1, ierr); });
    ASSERT_EQ(ierr, 0) << r.out;
    // Layer 1, layer 0, layer -1: half the demand of the first two.
    EXPECT_EQ(v.VSPSWAVL(1), -500.0);
    EXPECT_EQ(v.VSPSWAVL(2), -1000.0);
    EXPECT_EQ(v.VSPSWAVL(3), 0.0);
}

}  // namespace

namespace {

// The surface-water sprinkling asked for over a flow-model step is the mean
// of its sub-steps' rates, at most one application and at most what the
// application's rate gives over the step.
TEST_F(Tervik, StepDemandOnSurfaceWaterIsTheMeanOfItsSubSteps) {
    auto r = run([] { drive(0); });
    ASSERT_FALSE(r.stopped) << r.out;
    ASSERT_EQ(tvkctrl().NDTSW, 2);
    // 20 mm in a day: 10 mm over the step of half a day.
    lusetb().GISPLU(1) = 0.02f;
    lusetb().TIGISPLU(1) = 1.0f;
    struct Case {
        float capacity;  // m3/d on 100 m2
        double demand;   // m/d
    };
    const Case cases[] = {{0.1f, 0.001}, {0.5f, 0.005}, {3.0f, 0.01}};  // the last one at the step's bound
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        auto& x = vdx1var();
        tvkvar().QSPSWMAX(1) = c.capacity;
        x.SPGIFT(1) = 1000.0f;
        x.PSSWDEMDTGW(1) = 0.0f;
        for (int sub = 1; sub <= 2; ++sub) {
            int ierr = 0;
            run([&] { TERVIK_DTSW_KVL(1, sub, ierr); });
            ASSERT_EQ(ierr, 0);
        }
        EXPECT_NEAR(x.PSSWDEMDTGW(1), c.demand, 1e-8);
    }
}

}  // namespace
