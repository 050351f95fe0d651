// Parameter estimation on partitions where a parameter's zone lies wholly in
// one process's box (partition/pestzone: a strip field to a fixed head, two
// transmissivity zones, the first nine cells in the grid's top-left corner).
// A process whose box holds none of the zone still perturbs and adjusts the
// parameter with all others: every process runs the same cycles, and the
// master's logs are the serial run's, run by run.
//
// CTest starts this program once per process count (see tests/CMakeLists.txt);
// it runs veskflux under mpiexec itself.
#include <sstream>

#include "model_case.hpp"

namespace {

using namespace modeltest;

fs::path zone_case(const std::string& tag) {
    const fs::path dir = copy_case("partition/pestzone", tag);
    return dir;
}

// The runs of the progress log: cycle, perturbed parameter, line-search run,
// objective function and both factors.
struct Run {
    int it = 0, gd = 0, ls = 0;
    double tj = 0, f1 = 0, f2 = 0;
};
std::vector<Run> runs(const fs::path& file) {
    std::vector<Run> rows;
    std::istringstream in(read_file(file));
    for (std::string l; std::getline(in, l);) {
        std::istringstream w(l);
        Run r;
        if (w >> r.it >> r.gd >> r.ls >> r.tj >> r.f1 >> r.f2) rows.push_back(r);
    }
    return rows;
}

void expect_serial_estimate(int np) {
    const RunResult serial = run_in(zone_case("pestzone_serial"), "model.nam -vpest model.pst");
    ASSERT_EQ(serial.status, 0) << serial.console;
    const std::vector<Run> a = runs(serial.dir / "results" / "pest" / "log_pest_progress_gv2005.txt");
    // The serial run recovers the factors the measured heads were made with.
    ASSERT_FALSE(a.empty());
    EXPECT_NEAR(a.back().f1, 2.0, 1e-3);
    EXPECT_NEAR(a.back().f2, 0.5, 1e-3);

    const fs::path dir = zone_case("pestzone_np" + std::to_string(np));
    const vesk_test::ProgramRun p = vesk_test::run_program(
        dir, VESK_MPIEXEC, "-n " + std::to_string(np) + " '" + std::string(VESK_EXE) + "' model.nam -vpest model.pst");
    ASSERT_EQ(p.status, 0) << p.console;
    // No process sets the corner zone's parameter aside.
    EXPECT_EQ(p.console.find("No area/zone assigned"), std::string::npos) << p.console;
    EXPECT_NE(p.console.find("Parameter 1 number of locations 9 assigned to ptype= KD"), std::string::npos) << p.console;

    const std::vector<Run> b = runs(dir / "results" / "pest" / "log_pest_progress_gv2005_p000.txt");
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].it, a[i].it) << "run " << i + 1;
        EXPECT_EQ(b[i].gd, a[i].gd) << "run " << i + 1;
        EXPECT_EQ(b[i].ls, a[i].ls) << "run " << i + 1;
        EXPECT_NEAR(b[i].tj, a[i].tj, 1e-6 * std::max(1.0, a[i].tj)) << "run " << i + 1;
        EXPECT_NEAR(b[i].f1, a[i].f1, 1e-6) << "run " << i + 1;
        EXPECT_NEAR(b[i].f2, a[i].f2, 1e-6) << "run " << i + 1;
    }
    // The parameter table and the cycles' covariances and limits.
    EXPECT_EQ(read_file(dir / "results" / "pest" / "log_pest_gv2005_p000.txt"),
              read_file(serial.dir / "results" / "pest" / "log_pest_gv2005.txt"));
}

TEST(PestZoneParts, TwoProcesses) { expect_serial_estimate(2); }
TEST(PestZoneParts, FourProcesses) { expect_serial_estimate(4); }

}  // namespace
