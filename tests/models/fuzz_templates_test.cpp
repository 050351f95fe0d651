// The model folders the whole-model fuzz targets start from (fuzz/models):
// each must run to a normal end as stored, or the fuzzer would spend its
// runs on a model that is refused whatever it is given. The coupled ones
// must still reach the crop model, the post-processor and the solute model
// whose input files they are there to damage.
#include "model_case.hpp"

namespace {

using namespace modeltest;

fs::path fuzz_models_dir() { return cases_dir().parent_path().parent_path() / "fuzz" / "models"; }

RunResult run_template(const std::string& name, const std::string& args) {
    const fs::path dir = scratch("fuzz_" + name);
    for (const auto& e : fs::directory_iterator(fuzz_models_dir() / name))
        fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
    return run_in(dir, args);
}

TEST(FuzzTemplates, EveryTemplateRunsToANormalEnd) {
    struct Template {
        const char* name;
        const char* args;
        std::vector<std::string> reaches;  // what the run must show that it went through
    };
    const std::vector<Template> templates = {
        {"uzcrop", "-components model.cmp", {"  -->number of units simulated with CORVAL =        3", "POSTVDX_end_task1"}},
        {"uzsalt", "-components model.cmp", {"POSTVDX_end_task1", "Reading file dqsat_svat.inp"}},
        {"pstrun", "strip.run", {"Succesfully TRANSLATED"}},
    };
    for (const Template& t : templates) {
        SCOPED_TRACE(t.name);
        const RunResult r = run_template(t.name, t.args);
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_NE(r.console.find("Normal termination"), std::string::npos) << r.console;
        for (const std::string& line : t.reaches) EXPECT_NE(r.console.find(line), std::string::npos) << line;
    }
}

// Inputs the fuzz targets found, each run on its template with the one file
// damaged: refused with the status of a labelled error, naming the file and
// record, where they once ended in a signal.
TEST(FuzzTemplates, DamagedPostInputsAreRefusedNamingTheirFile) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* says;
    };
    const std::vector<Case> cases = {
        // A grid cell with its row but column 0: the output window started
        // before the grid and the run ended corrupting the heap.
        {"vgf_svat_col0", "vgf_svat.inp", "         1         1           0         1         3\n",
         "vgf-COL-id of svat=          1 is 0 in a row of the grid, in vgf_svat.inp, record 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = scratch(std::string("fuzz_found_") + c.name);
        for (const auto& e : fs::directory_iterator(fuzz_models_dir() / "uzsalt"))
            fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
        vesk_test::write_file(dir / "vdx" / c.file, c.text);
        const RunResult r = run_in(dir, "-components model.cmp");
        EXPECT_EQ(r.status, 9) << r.console;
        EXPECT_NE(r.console.find(c.says), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
    }
}

}  // namespace
