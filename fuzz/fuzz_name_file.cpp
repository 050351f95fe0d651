// The name file: every line parsed, the listing and data files opened, the
// package units assigned. The package files the corpus names exist (empty);
// the outputs a run creates are removed after it. Inputs naming a file
// outside the scratch folder are passed over, so a run never touches
// anything else.
#include <filesystem>
#include <vector>

#include "fuzz_support.hpp"
#include "gv2005_comp.hpp"
#include "gwf2bas7.hpp"

namespace {
constexpr int kNam = 99;

const char* const kInputs[] = {"m.bas", "m.dis", "m.bcf", "m.pcg", "m.oc", "m.wel", "m.riv", "in.txt", "m.nam"};

void reset_folder() {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    for (const char* n : kInputs) fuzz::write_file(n, "");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    const std::string_view text = fuzz::as_text(data, size);
    if (text.find_first_of("/\\") != std::string_view::npos || text.find("..") != std::string_view::npos) return 0;
    static const std::vector<std::string> table = [] {
        const auto& t = M_GV2005_MAIN::CUNIT();
        return std::vector<std::string>(t.begin(), t.end());
    }();
    reset_folder();
    fuzz::write_file("m.nam", text);
    fuzz::run([&] {
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        if (fio::open(kNam, "m.nam", spec) != 0) std::abort();
        int iout = 0, inbas = 0, maxunit = 0;
        vesk::Array<int, 1> iunit;
        SGWF2BAS7OPEN(kNam, iout, iunit, table, static_cast<int>(table.size()), "1.0.0", inbas, maxunit, "-2005");
    });
    fio::set_listing_unit(0);
    return 0;
}
