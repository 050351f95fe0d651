// Run mode 3 end to end: veskflux (with stand-ins for the unsaturated-zone
// and solute sides) and a stand-in for the surface-water model run at the
// same time in one folder and take turns through the signal files. Each run
// is bounded by `timeout`, so a protocol that hangs fails instead.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

struct CoupledRun {
    int host = -1;
    int standin = -1;
    std::string console;
    std::string standin_out;
    fs::path dir;
};

fs::path swc_copy(const std::string& tag) { return copy_case("swcoupled", tag); }

int status_in(const fs::path& p) {
    const std::string s = read_file(p);
    return s.empty() ? -1 : std::atoi(s.c_str());
}

// Starts the stand-in with STEPS in the background and veskflux in front;
// LAUNCH (empty or "mpiexec -n 2") starts veskflux.
CoupledRun run_coupled(const fs::path& dir, const std::string& steps, int units, const std::string& launch = "") {
    const std::string cmd = "cd '" + dir.string() + "' && ( timeout 60 '" VESK_SWC_STANDIN "' . " +
                            std::to_string(units) + " " + steps +
                            " > standin.txt 2>&1 & timeout 60 " + launch + " '" VESK_SWC_HOST
                            "' -components model.cmp > console.txt 2>&1 < /dev/null; echo $? > host.status; "
                            "wait $!; echo $? > standin.status )";
    std::system(cmd.c_str());
    CoupledRun r;
    r.dir = dir;
    r.host = status_in(dir / "host.status");
    r.standin = status_in(dir / "standin.status");
    r.console = read_file(dir / "console.txt");
    r.standin_out = read_file(dir / "standin.txt");
    return r;
}

// The fields of a result line after the id, as numbers.
std::vector<double> fields(const std::string& line) {
    std::vector<double> v;
    std::stringstream in(line.substr(10));
    std::string f;
    while (std::getline(in, f, ',')) {
        if (!f.empty()) v.push_back(std::stod(f));
    }
    return v;
}

const HeadLayer& last_heads(const std::vector<HeadLayer>& h) { return h.back(); }

TEST(SurfaceWaterCoupling, RepeatsEachPeriodFromItsSavedStateAndAnswersEveryStep) {
    const fs::path dir = swc_copy("repeat");
    const CoupledRun r =
        run_coupled(dir, "D:20000101:1.0 A:20000101:1.0 D:20000102:1.0 A:20000102:1.0", 2);
    ASSERT_EQ(r.host, 0) << r.console;
    ASSERT_EQ(r.standin, 0) << r.standin_out;
    EXPECT_NE(r.console.find("kv: korvel finished simulation"), std::string::npos);
    EXPECT_NE(r.console.find("Running mode: GRAVLON-Vadorex-Dekanto-Korvel"), std::string::npos);

    // Demand file of step 1: per second over one day; the stand-in sides
    // give LSW 5 run-on -17.28 and sprinkling -8.64, LSW 6 no run-off and
    // sprinkling -17.28, and 0.002 of salt per record.
    const std::vector<std::string> d = vesk_test::read_lines(dir / "result_1.kvx");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1].substr(0, 10), "         5");
    EXPECT_EQ(d[2].substr(0, 10), "         6");
    const std::vector<double> u5 = fields(d[1]);
    const std::vector<double> u6 = fields(d[2]);
    ASSERT_EQ(u5.size(), 9u);
    ASSERT_EQ(u6.size(), 9u);
    EXPECT_NEAR(u5[4], 2.0e-4, 1e-9);  // cuflroff
    EXPECT_EQ(u5[5], 0.0);             // cuflron
    EXPECT_NEAR(u5[6], 1.0e-4, 1e-9);  // cuflsp
    EXPECT_NEAR(u5[7], 4.0, 1e-5);     // cuNaCl: two records of 0.002, in grams
    EXPECT_EQ(u6[4], 0.0);
    EXPECT_NEAR(u6[6], 2.0e-4, 1e-9);
    EXPECT_NEAR(u6[7], 2.0, 1e-5);
    // The river of LSW 5 and the drain of LSW 6 exchange water with the
    // aquifer: drainage is written positive, infiltration negative.
    EXPECT_GE(u5[0], 0.0);
    EXPECT_LE(u5[1], 0.0);
    EXPECT_NE(u5[0] + u5[1], 0.0);
    EXPECT_GE(u6[0], 0.0);
    // Per second: the river's leakage of the day, from the budget file,
    // divided by 86400 (infiltration into the aquifer written negative).
    const std::vector<BudgetTerm> cbc = read_budget_file(dir / "model.cbc");
    const BudgetTerm* leak = find_term(cbc, "RIV LEAKAGE", 1, 1);
    ASSERT_NE(leak, nullptr);
    EXPECT_GT(leak->at(3), 0.0f);
    // (E12.5 keeps five digits.)
    EXPECT_NEAR(u5[1], -leak->at(3) / 86400.0, 2e-5 * leak->at(3) / 86400.0);

    // The answer of step 2 (phase A) has no sprinkling column and, since the
    // step repeats step 1 from its saved state, the same river fluxes.
    const std::vector<std::string> a = vesk_test::read_lines(dir / "result_2.kvx");
    ASSERT_EQ(a.size(), 3u);
    const std::vector<double> a5 = fields(a[1]);
    ASSERT_EQ(a5.size(), 8u);
    EXPECT_NEAR(a5[0], u5[0], 1e-6 * std::abs(u5[0]) + 1e-12);
    EXPECT_NEAR(a5[1], u5[1], 1e-6 * std::abs(u5[1]) + 1e-12);

    // The unsaturated-zone side saw a save at the first flow step of each
    // period and a restore at its repeat; fractions only in phase A.
    const std::string log = read_file(dir / "sides.log");
    EXPECT_EQ(count_of(log, "save\n"), 2u) << log;
    EXPECT_EQ(count_of(log, "restore\n"), 2u) << log;
    EXPECT_EQ(count_of(log, "fraction record 1 -9999\n"), 2u) << log;
    EXPECT_EQ(count_of(log, "fraction record 1 0.25\n"), 2u) << log;
    EXPECT_EQ(count_of(log, "fraction record 2 0.5\n"), 2u) << log;
    EXPECT_EQ(count_of(log, "salt record 1 1.5\n"), 4u) << log;

    // The same periods without the repeats give the same heads.
    const fs::path once = swc_copy("once");
    const CoupledRun o = run_coupled(once, "D:20000101:1.0 D:20000102:1.0", 2);
    ASSERT_EQ(o.host, 0) << o.console;
    ASSERT_EQ(o.standin, 0) << o.standin_out;
    const std::vector<HeadLayer> hr = read_heads(dir / "model.hds");
    const std::vector<HeadLayer> ho = read_heads(once / "model.hds");
    ASSERT_FALSE(hr.empty());
    ASSERT_FALSE(ho.empty());
    const HeadLayer& lr = last_heads(hr);
    const HeadLayer& lo = last_heads(ho);
    EXPECT_EQ(lr.kstp, 2);
    EXPECT_EQ(lo.kstp, 2);
    ASSERT_EQ(lr.h.size(), lo.h.size());
    for (std::size_t k = 0; k < lr.h.size(); ++k) EXPECT_NEAR(lr.h[k], lo.h[k], 1e-6) << "column " << k + 1;
    // The heads did move in the second step, so a repeat that started from
    // the wrong state would show.
    EXPECT_GT(std::abs(lr.h[2] - hr.front().h[2]), 1e-4);
}

// Levels that arrive within a stress period: three daily surface-water
// steps, the first two sending LSW 5 (the river's cell, correction 0.1)
// 3.5 and 4.5 and level area 7 (the drain's cell) 2.5 and 1.0, the third
// no level at all. Each day's flow step takes its day's levels whether the
// days are one period of three steps or three periods of one: the river's
// stage is 3.6, 4.6 and, without a level, the 3.0 of its input, and the
// drain's elevation 2.5, 1.0 and the 0.5 of its input. The river then
// brings 10 m2/d x (stage - head) and the drain takes 20 m2/d x (head -
// elevation) above it, with each day's own head, and both forms of the
// model give the same heads and exchange.
TEST(SurfaceWaterCoupling, LevelsWithinAPeriodReachTheNextFlowStep) {
    const double stage[3] = {3.6, 4.6, 3.0};
    const double elevation[3] = {2.5, 1.0, 0.5};
    const std::string oc_steps[2] = {"PERIOD 1 STEP 1\nPERIOD 1 STEP 2\nPERIOD 1 STEP 3\n",
                                     "PERIOD 1 STEP 1\nPERIOD 2 STEP 1\nPERIOD 3 STEP 1\n"};
    std::vector<HeadLayer> heads[2];
    std::vector<BudgetTerm> cbc[2];
    for (int form = 0; form < 2; ++form) {
        const bool one_period = form == 0;
        SCOPED_TRACE(one_period ? "one period of three days" : "three periods of a day");
        const fs::path dir = swc_copy(one_period ? "levels3" : "levels111");
        const int periods = one_period ? 1 : 3;
        std::string dis = "1 1 5 " + std::to_string(periods) + " 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                          "CONSTANT 10.0\nCONSTANT 0.0\n";
        dis += one_period ? "3.0 3 1.0 TR 20000101\n" : "1.0 1 1.0 TR 20000101\n1.0 1 1.0 TR 20000102\n1.0 1 1.0 TR 20000103\n";
        std::ofstream(dir / "model.dis") << dis;
        std::string riv = "1 40 AUX SUB AUX CONC RSUBSYS sub RCONC conc\n", drn = "1 40\n";
        for (int p = 0; p < periods; ++p) {
            riv += "1\n1 1 3 3.0 10.0 0.0 1 0.0\n";
            drn += "1\n1 1 4 0.5 20.0\n";
        }
        std::ofstream(dir / "model.riv") << riv;
        std::ofstream(dir / "model.drn") << drn;
        // A full aquifer, so that the drain runs from the first day.
        std::ofstream(dir / "model.bas") << "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-999.0\nINTERNAL 1.0 (FREE) 0\n"
                                             "4.0 4.0 4.0 4.0 0.0\n";
        std::string oc = "HEAD SAVE UNIT 30\n";
        std::istringstream steps(oc_steps[form]);
        for (std::string line; std::getline(steps, line);) oc += line + "\n  SAVE HEAD\n  SAVE BUDGET\n";
        std::ofstream(dir / "model.oc") << oc;
        std::ofstream(dir / "levels_1.kvx") << "lsw,pv,level\n5,0,3.5\n6,7,2.5\n";
        std::ofstream(dir / "levels_2.kvx") << "lsw,pv,level\n5,0,4.5\n6,7,1.0\n";
        std::ofstream(dir / "levels_3.kvx") << "lsw,pv,level\n";
        const CoupledRun r = run_coupled(dir, "D:20000101:1.0 D:20000102:1.0 D:20000103:1.0", 2);
        ASSERT_EQ(r.host, 0) << r.console;
        ASSERT_EQ(r.standin, 0) << r.standin_out;
        heads[form] = read_heads(dir / "model.hds");
        cbc[form] = read_budget_file(dir / "model.cbc");
        ASSERT_EQ(heads[form].size(), 3u);
        for (int day = 1; day <= 3; ++day) {
            SCOPED_TRACE("day " + std::to_string(day));
            const HeadLayer& h = heads[form][static_cast<std::size_t>(day - 1)];
            const int kstp = one_period ? day : 1, kper = one_period ? 1 : day;
            const BudgetTerm* riv_q = find_term(cbc[form], "RIV LEAKAGE", kstp, kper);
            const BudgetTerm* drn_q = find_term(cbc[form], "DRAINS", kstp, kper);
            ASSERT_NE(riv_q, nullptr);
            ASSERT_NE(drn_q, nullptr);
            const double s = stage[day - 1], e = elevation[day - 1];
            EXPECT_NEAR(riv_q->at(3), 10.0 * (s - h.at(3)), 1e-4);
            ASSERT_GT(h.at(4), e) << "the drain runs";
            EXPECT_NEAR(drn_q->at(4), -20.0 * (h.at(4) - e), 1e-4);
        }
    }
    for (std::size_t d = 0; d < 3; ++d)
        for (int c = 1; c <= 5; ++c) EXPECT_NEAR(heads[0][d].at(c), heads[1][d].at(c), 1e-5) << d + 1 << " " << c;
}

// The flow model of a case solved by the parallel Krylov solver, which a
// partitioned run needs; the serial run it is compared with uses it too.
void use_parallel_solver(const fs::path& dir) {
    std::string nam = read_file(dir / "model.nam");
    const std::size_t at = nam.find("PCG          11  model.pcg");
    ASSERT_NE(at, std::string::npos);
    nam.replace(at, std::string("PCG          11  model.pcg").size(), "VUV          11  model.vuv");
    std::ofstream(dir / "model.nam") << nam;
    std::ofstream(dir / "model.vuv") << "PARTOPT 0\nNOVLAPIMPSOL 1\nSTENIMPSOL 1\nGNCOL 5\nGNROW 1\nGDELR\n100.0\n"
                                        "GDELC\n100.0\nMXITER 50\nINNERIT 200\nISOLVER 1\nNPC 2\n"
                                        "HCLOSEPKS 1.0E-10\nRCLOSEPKS 1.0E-8\nEND\n";
}

// The same exchange on two processes: both read each signal, rank 0 alone
// deletes it, sums the fluxes of both and answers, so the surface-water
// model sees the files of a serial run.
TEST(SurfaceWaterCoupling, TwoProcessesAnswerAsOne) {
    const std::string steps = "D:20000101:1.0 A:20000101:1.0 D:20000102:1.0 A:20000102:1.0";
    const fs::path serial = swc_copy("np1");
    use_parallel_solver(serial);
    const CoupledRun s = run_coupled(serial, steps, 2);
    ASSERT_EQ(s.host, 0) << s.console;
    const fs::path dir = swc_copy("np2");
    use_parallel_solver(dir);
    const CoupledRun r = run_coupled(dir, steps, 2, std::string("'") + VESK_SWC_MPIEXEC + "' -n 2");
    ASSERT_EQ(r.host, 0) << r.console;
    ASSERT_EQ(r.standin, 0) << r.standin_out;
    EXPECT_EQ(count_of(r.console, "kv: read from signal file: "), 8u);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "result_" + std::to_string(k) + ".kvx";
        const std::vector<std::string> a = vesk_test::read_lines(serial / name);
        const std::vector<std::string> b = vesk_test::read_lines(dir / name);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 1; i < a.size(); ++i) {
            EXPECT_EQ(a[i].substr(0, 10), b[i].substr(0, 10));
            const std::vector<double> fa = fields(a[i]);
            const std::vector<double> fb = fields(b[i]);
            ASSERT_EQ(fa.size(), fb.size());
            for (std::size_t j = 0; j < fa.size(); ++j) EXPECT_NEAR(fa[j], fb[j], 2e-5 * std::abs(fa[j]) + 1e-12);
        }
    }
}

// A third step of a period has no phase: the run stops instead of writing.
TEST(SurfaceWaterCoupling, AThirdStepWithoutANewPeriodStops) {
    const fs::path dir = swc_copy("third");
    const CoupledRun r = run_coupled(dir, "D:20000101:1.0 A:20000101:1.0 A:20000102:1.0", 2);
    EXPECT_EQ(r.host, 1) << r.console;
    EXPECT_NE(r.console.find("Error korvel_finishTimeStep"), std::string::npos) << r.console;
    EXPECT_NE(r.standin, 0);
}

// Input that cannot start a coupled run stops it with a message and a
// non-zero status, without waiting for the surface-water model.
TEST(SurfaceWaterCoupling, BadStartsStopWithAMessage) {
    struct Case {
        const char* what;
        const char* file;
        const char* content;  // nullptr: the file is removed
        const char* message;
    };
    const Case cases[] = {
        {"stale finished file", "finished", "", "kv: error, finished file finished exists before the first signal"},
        {"missing id file", "lsw.csv", nullptr, "kv: error, file lsw.csv does not exist"},
        {"id outside the tables", "lsw.csv", "5\n2000000\n", "outside 1 ... 1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = swc_copy("bad");
        if (c.content == nullptr) {
            fs::remove(dir / c.file);
        } else {
            vesk_test::write_file(dir / c.file, c.content);
        }
        const vesk_test::ProgramRun r =
            vesk_test::run_program(dir, "timeout", "30 '" VESK_SWC_HOST "' -components model.cmp");
        EXPECT_NE(r.status, 0) << r.console;
        EXPECT_NE(r.status, 124) << "timed out: " << r.console;
        EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
    }
}

// veskflux runs its own unsaturated-zone and solute models in run mode 3
// (solute_e2e has those cases); without their input it stops before the
// surface-water exchange starts, and answers nothing.
TEST(SurfaceWaterCoupling, VeskfluxStopsWithoutTheUnsaturatedZonesInput) {
    const fs::path dir = swc_copy("refused");
    const RunResult r = run_in(dir, "-components model.cmp");
    EXPECT_NE(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("para_sim.inp"), std::string::npos) << r.console;
    EXPECT_FALSE(fs::exists(dir / "sig.out"));
    EXPECT_FALSE(fs::exists(dir / "demand.kvx"));
}

}  // namespace
