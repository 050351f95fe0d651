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

}  // namespace
